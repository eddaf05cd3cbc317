#pragma once
// The platform's serial communication API over Linux tty devices: opening a port by its COM name, the line
// settings (DCB), time-outs, buffer sizes, event masks with overlapped waits, overlapped and blocking reads and
// writes, purging, error and queue queries, modem lines. Handles live in the kernel object table (syncobjs.h)
// and are closed with CloseHandle; waits on the OVERLAPPED events go through WaitForSingleObject and friends.
//
// How the platform's driver is emulated:
//  - one service thread runs every open port with poll(): it reads incoming bytes eagerly into the port's own
//    input queue (sized by SetupComm, as the driver's buffer is; a full queue leaves further bytes in the tty),
//    writes queued output as the device accepts it, and completes pending operations;
//  - EV_TXEMPTY fires when the queued writes are done and the tty's output queue (TIOCOUTQ) is empty,
//    EV_RX80FULL when the input queue reaches 80 % of its size, line and error events by sampling the modem
//    lines and the error counters of devices that have them (pseudo-terminals have neither: their lines read
//    as off and changing them succeeds);
//  - exclusivity is TIOCEXCL plus an flock on the device, so a second opener gets ERROR_ACCESS_DENIED even as
//    root;
//  - a device that hangs up or fails (a USB adapter pulled out, the peer of a pseudo-terminal gone) fails
//    pending and later operations with ERROR_GEN_FAILURE.
#include "platform/rtl/winbase.h"
#include "platform/rtl/wintypes.h"

namespace win {

using LPCWSTR = const WCHAR*;

// Error codes beyond those of files.h.
constexpr DWORD ERROR_BAD_COMMAND = 22;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;

// CreateFileW.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

constexpr ULONG_PTR STATUS_PENDING = 0x103;

struct OVERLAPPED {
  ULONG_PTR Internal = 0;      // the operation's status: STATUS_PENDING while it runs
  ULONG_PTR InternalHigh = 0;  // bytes transferred
  DWORD Offset = 0;
  DWORD OffsetHigh = 0;
  HANDLE hEvent = nullptr;  // reset when the operation starts, set when it ends
};
inline bool HasOverlappedIoCompleted(const OVERLAPPED* ov) {
  return __atomic_load_n(&ov->Internal, __ATOMIC_ACQUIRE) != STATUS_PENDING;
}

// Line settings.
constexpr DWORD CBR_110 = 110, CBR_300 = 300, CBR_600 = 600, CBR_1200 = 1200, CBR_2400 = 2400, CBR_4800 = 4800,
                CBR_9600 = 9600, CBR_14400 = 14400, CBR_19200 = 19200, CBR_38400 = 38400, CBR_56000 = 56000,
                CBR_57600 = 57600, CBR_115200 = 115200, CBR_128000 = 128000, CBR_256000 = 256000;
constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
constexpr DWORD DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2, RTS_CONTROL_TOGGLE = 3;

struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
  DWORD fBinary : 1 = 0;
  DWORD fParity : 1 = 0;
  DWORD fOutxCtsFlow : 1 = 0;
  DWORD fOutxDsrFlow : 1 = 0;
  DWORD fDtrControl : 2 = 0;
  DWORD fDsrSensitivity : 1 = 0;
  DWORD fTXContinueOnXoff : 1 = 0;
  DWORD fOutX : 1 = 0;
  DWORD fInX : 1 = 0;
  DWORD fErrorChar : 1 = 0;
  DWORD fNull : 1 = 0;
  DWORD fRtsControl : 2 = 0;
  DWORD fAbortOnError : 1 = 0;
  DWORD fDummy2 : 17 = 0;
  WORD wReserved = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 0;
  BYTE Parity = 0;
  BYTE StopBits = 0;
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;
};

// All in milliseconds. Reads: interval MAXDWORD with both totals 0 returns at once with what is there;
// interval MAXDWORD with multiplier MAXDWORD and a constant returns as soon as a byte is there or at the
// constant; otherwise a read ends when full, when the total (multiplier * bytes + constant, none when both are
// 0) passes, or when the interval passes between two bytes after the first. Writes end short (successfully)
// when their total passes.
constexpr DWORD MAXDWORD = 0xFFFFFFFF;
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
  DWORD fCtsHold : 1 = 0;
  DWORD fDsrHold : 1 = 0;
  DWORD fRlsdHold : 1 = 0;
  DWORD fXoffHold : 1 = 0;
  DWORD fXoffSent : 1 = 0;
  DWORD fEof : 1 = 0;
  DWORD fTxim : 1 = 0;
  DWORD fReserved : 25 = 0;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
};

constexpr DWORD BAUD_USER = 0x10000000;
constexpr DWORD PST_RS232 = 1;
struct COMMPROP {
  WORD wPacketLength = 0;
  WORD wPacketVersion = 0;
  DWORD dwServiceMask = 0;
  DWORD dwReserved1 = 0;
  DWORD dwMaxTxQueue = 0;
  DWORD dwMaxRxQueue = 0;
  DWORD dwMaxBaud = 0;
  DWORD dwProvSubType = 0;
  DWORD dwProvCapabilities = 0;
  DWORD dwSettableParams = 0;
  DWORD dwSettableBaud = 0;
  WORD wSettableData = 0;
  WORD wSettableStopParity = 0;
  DWORD dwCurrentTxQueue = 0;
  DWORD dwCurrentRxQueue = 0;
  DWORD dwProvSpec1 = 0;
  DWORD dwProvSpec2 = 0;
  WCHAR wcProvChar[1] = {};
};

// Events.
constexpr DWORD EV_RXCHAR = 0x0001, EV_RXFLAG = 0x0002, EV_TXEMPTY = 0x0004, EV_CTS = 0x0008, EV_DSR = 0x0010,
                EV_RLSD = 0x0020, EV_BREAK = 0x0040, EV_ERR = 0x0080, EV_RING = 0x0100, EV_RX80FULL = 0x0400;
// Errors of ClearCommError.
constexpr DWORD CE_RXOVER = 0x0001, CE_OVERRUN = 0x0002, CE_RXPARITY = 0x0004, CE_FRAME = 0x0008, CE_BREAK = 0x0010,
                CE_TXFULL = 0x0100, CE_PTO = 0x0200, CE_IOE = 0x0400, CE_DNS = 0x0800, CE_OOP = 0x1000,
                CE_MODE = 0x8000;
// PurgeComm.
constexpr DWORD PURGE_TXABORT = 0x0001, PURGE_RXABORT = 0x0002, PURGE_TXCLEAR = 0x0004, PURGE_RXCLEAR = 0x0008;
// GetCommModemStatus.
constexpr DWORD MS_CTS_ON = 0x0010, MS_DSR_ON = 0x0020, MS_RING_ON = 0x0040, MS_RLSD_ON = 0x0080;
// EscapeCommFunction.
constexpr DWORD SETXOFF = 1, SETXON = 2, SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6, RESETDEV = 7, SETBREAK = 8,
                CLRBREAK = 9;

// Opens "\\.\COMn" or "COMn" (any case) from the port table (port_table.h): ERROR_FILE_NOT_FOUND for a name
// that is not there or a device that is gone, ERROR_ACCESS_DENIED when it is open already (here or elsewhere).
// Other paths are not served here (ERROR_FILE_NOT_FOUND). Returns INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

BOOL GetCommState(HANDLE file, DCB* dcb);
// ERROR_INVALID_PARAMETER for 1.5 stop bits, 5 data bits with 2 stop bits, sizes outside 5..8, an unknown
// parity or a rate of 0; DTR/RTS follow fDtrControl/fRtsControl at once.
BOOL SetCommState(HANDLE file, const DCB* dcb);
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
BOOL GetCommProperties(HANDLE file, COMMPROP* properties);
BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE file, const COMMTIMEOUTS* timeouts);
// Changing the mask completes a pending WaitCommEvent with an empty mask and forgets the events seen so far.
BOOL SetCommMask(HANDLE file, DWORD mask);
BOOL GetCommMask(HANDLE file, DWORD* mask);
// Events seen since the last wait complete it at once; otherwise with an OVERLAPPED it returns FALSE with
// ERROR_IO_PENDING and stores the events and sets the event at completion; without one it blocks. A second
// pending wait is refused (ERROR_INVALID_PARAMETER).
BOOL WaitCommEvent(HANDLE file, DWORD* eventMask, OVERLAPPED* overlapped);
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);
// ERROR_IO_INCOMPLETE while running and not waiting; ERROR_OPERATION_ABORTED for a purged, cancelled or
// closed operation; ERROR_GEN_FAILURE when the device failed. With wait, the main thread keeps serving
// Synchronize meanwhile (kernel waits).
BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait);
// Aborts the pending operations that the calling thread started on the handle.
BOOL CancelIo(HANDLE file);
BOOL PurgeComm(HANDLE file, DWORD flags);
BOOL ClearCommError(HANDLE file, DWORD* errors, COMSTAT* stat);
BOOL GetCommModemStatus(HANDLE file, DWORD* modemStat);
BOOL EscapeCommFunction(HANDLE file, DWORD function);

}  // namespace win
