#include "platform/serial/tty.h"

#include <asm/ioctls.h>
#include <asm/termios.h>
#include <linux/serial.h>

#include <cerrno>
#include <iterator>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace serial::tty {
namespace {

// Modem-line calls on a device without lines fail with one of these.
bool NoLines() { return errno == ENOTTY || errno == EINVAL; }

struct Rate {
  win::DWORD rate;
  unsigned code;
};
constexpr Rate kRates[] = {{50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
                           {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                           {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                           {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

}  // namespace

bool ApplyLine(int fd, const win::DCB& dcb) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // Raw binary mode: no line editing, echo, signals or character translation.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK | IUCLC);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | (CBAUD << IBSHIFT));
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;

  unsigned code = BOTHER;
  for (const Rate& r : kRates)
    if (r.rate == dcb.BaudRate) code = r.code;
  t.c_cflag |= code;
  t.c_ispeed = t.c_ospeed = dcb.BaudRate;

  static constexpr unsigned kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[dcb.ByteSize - 5];
  switch (dcb.Parity) {
    case win::ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case win::EVENPARITY: t.c_cflag |= PARENB; break;
    case win::MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case win::SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (dcb.fParity && dcb.Parity != win::NOPARITY) t.c_iflag |= INPCK;
  if (dcb.StopBits == win::TWOSTOPBITS) t.c_cflag |= CSTOPB;
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == win::RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  if (dcb.fOutX) t.c_iflag |= IXON;
  if (dcb.fInX) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<unsigned char>(dcb.XonChar);
  t.c_cc[VSTOP] = static_cast<unsigned char>(dcb.XoffChar);
  return ioctl(fd, TCSETS2, &t) == 0;
}

bool ReadLine(int fd, win::DCB& dcb) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  dcb.BaudRate = t.c_ospeed;
  for (const Rate& r : kRates)
    if ((t.c_cflag & CBAUD) == r.code) dcb.BaudRate = r.rate;
  switch (t.c_cflag & CSIZE) {
    case CS5: dcb.ByteSize = 5; break;
    case CS6: dcb.ByteSize = 6; break;
    case CS7: dcb.ByteSize = 7; break;
    default: dcb.ByteSize = 8; break;
  }
  if (!(t.c_cflag & PARENB))
    dcb.Parity = win::NOPARITY;
  else if (t.c_cflag & CMSPAR)
    dcb.Parity = (t.c_cflag & PARODD) ? win::MARKPARITY : win::SPACEPARITY;
  else
    dcb.Parity = (t.c_cflag & PARODD) ? win::ODDPARITY : win::EVENPARITY;
  dcb.StopBits = (t.c_cflag & CSTOPB) ? win::TWOSTOPBITS : win::ONESTOPBIT;
  dcb.fParity = (t.c_iflag & INPCK) ? 1 : 0;
  dcb.fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
  dcb.fOutX = (t.c_iflag & IXON) ? 1 : 0;
  dcb.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  return true;
}

bool IsRaw(int fd) {
  termios2 t{};
  return ioctl(fd, TCGETS2, &t) == 0 && !(t.c_lflag & (ECHO | ICANON | ISIG)) && !(t.c_oflag & OPOST) &&
         !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON));
}

int InQueue(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

int OutQueue(int fd) {
  int n = 0;
  return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : 0;
}

bool ModemStatus(int fd, win::DWORD& status) {
  int bits = 0;
  status = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) return false;
  if (bits & TIOCM_CTS) status |= win::MS_CTS_ON;
  if (bits & TIOCM_DSR) status |= win::MS_DSR_ON;
  if (bits & TIOCM_RI) status |= win::MS_RING_ON;
  if (bits & TIOCM_CD) status |= win::MS_RLSD_ON;
  return true;
}

bool SetLine(int fd, bool dtr, bool on) {
  int bit = dtr ? TIOCM_DTR : TIOCM_RTS;
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || NoLines();
}

bool SetBreak(int fd, bool on) { return ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0 || NoLines(); }

bool SetFlow(int fd, bool stopped) { return ioctl(fd, TCXONC, stopped ? TCOOFF : TCOON) == 0; }

bool Flush(int fd, bool input, bool output) {
  if (!input && !output) return true;
  return ioctl(fd, TCFLSH, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH) == 0;
}

bool Exclusive(int fd, bool on) { return ioctl(fd, on ? TIOCEXCL : TIOCNXCL) == 0; }

bool ErrorCounters(int fd, Counters& c) {
  serial_icounter_struct ic{};
  if (ioctl(fd, TIOCGICOUNT, &ic) != 0) return false;
  c = {static_cast<std::uint32_t>(ic.frame), static_cast<std::uint32_t>(ic.parity),
       static_cast<std::uint32_t>(ic.overrun), static_cast<std::uint32_t>(ic.brk),
       static_cast<std::uint32_t>(ic.buf_overrun)};
  return true;
}

}  // namespace serial::tty
