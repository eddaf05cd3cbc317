#pragma once
// Between the kernel waits (syncobjs.cpp) and the main-thread bridge (threads.cpp); not for other layers.
#include <condition_variable>
#include <cstdint>

namespace rtl::kernel::detail {

std::condition_variable& Condition();  // the condition of the kernel lock
// threads.cpp: with the kernel lock held, whether Synchronize/Queue calls wait for the main thread.
bool SyncPendingLocked();
// threads.cpp: the message loop's wait of the main thread, when installed (SetMainThreadWait).
bool HasMainThreadWait();
void MainThreadWait(std::uint64_t deadline);
void WakeMainThread();

}  // namespace rtl::kernel::detail
