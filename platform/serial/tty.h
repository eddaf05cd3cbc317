#pragma once
// The tty calls of the serial stand-in (termios2 and the modem, queue and error ioctls), kept in one file
// because the kernel's termios2 headers cannot share a translation unit with the C library's termios.
#include <cstdint>

#include "platform/serial/winserial.h"

namespace serial::tty {

// Applies rate, data bits, parity, stop bits and flow control in raw binary mode; false with errno set when the
// device refuses. The DCB is checked by the caller.
bool ApplyLine(int fd, const win::DCB& dcb);
// Fills the rate, sizes and flow fields from the device.
bool ReadLine(int fd, win::DCB& dcb);
// Whether the device is in raw mode: no line editing, echo, signals or output processing.
bool IsRaw(int fd);
int InQueue(int fd);   // bytes the tty holds unread, 0 when unknown
int OutQueue(int fd);  // bytes the tty has not sent yet, 0 when unknown
// The modem lines as MS_* bits; false when the device has no modem lines (a pseudo-terminal).
bool ModemStatus(int fd, win::DWORD& status);
// Raises or drops DTR (dtr) or RTS; a device without modem lines accepts it.
bool SetLine(int fd, bool dtr, bool on);
bool SetBreak(int fd, bool on);
bool SetFlow(int fd, bool stopped);  // XOFF / XON sent as if received
bool Flush(int fd, bool input, bool output);
bool Exclusive(int fd, bool on);  // TIOCEXCL / TIOCNXCL

// Receive error counters of a UART; false when the device keeps none.
struct Counters {
  std::uint32_t frame = 0, parity = 0, overrun = 0, brk = 0, bufOverrun = 0;
};
bool ErrorCounters(int fd, Counters& c);

}  // namespace serial::tty
