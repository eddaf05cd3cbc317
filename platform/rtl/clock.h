#pragma once
// The one platform clock. Every tick count, timer, Sleep, Now and time-out reads it. A test switches it to
// virtual time: the clock then stands still until advanced, and a wait that would block instead jumps the
// clock to its deadline (or to the next due timer, once the message loop registers its hook).
#include <cstdint>
#include <functional>

#include "platform/rtl/types.h"

namespace rtl::clock {

// Milliseconds since the clock started, monotonic, 64-bit.
std::uint64_t NowMs();
// The platform's 32-bit tick count: NowMs() plus the tick offset, wrapping after 49.7 days.
std::uint32_t TickCount();
// Local wall-clock time as TDateTime (virtual time: the set epoch plus elapsed virtual time).
TDateTime LocalNow();

// Blocks the calling thread for ms (virtual time: advances the clock instead).
void Sleep(std::uint32_t ms);

// Virtual time for tests. Enabling it freezes the clock at its current reading.
void UseVirtualTime(bool on);
bool IsVirtual();
void Advance(std::uint64_t ms);                 // moves virtual time forward, waking waiters whose deadline passed
void SetTickOffset(std::uint32_t offset);       // start offset of TickCount (to test wrap-around)
void SetVirtualLocalTime(TDateTime start);      // wall-clock reading at the current virtual instant

}  // namespace rtl::clock
