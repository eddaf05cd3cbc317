#pragma once
// The kernel's time, synchronisation and thread functions with the platform's names, records and numbers.
// Time comes from rtl::clock (virtual under tests); waits and handles from the kernel object table of syncobjs.h.
#include <cstdint>
#include <mutex>

#include "platform/rtl/wintypes.h"

namespace win {

using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LPCWSTR = const WCHAR*;

struct SYSTEMTIME {
  WORD wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
// 100-nanosecond intervals since 1601-01-01 UTC, split in two halves.
struct FILETIME {
  DWORD dwLowDateTime = 0, dwHighDateTime = 0;
};
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
struct SECURITY_ATTRIBUTES {
  DWORD nLength = 0;
  LPVOID lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};

// Time.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD ms);  // Sleep(0) yields the rest of the time slice
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);  // 10 MHz
void GetSystemTimeAsFileTime(FILETIME* ft);
void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);

// Critical sections: re-entrant locks owned by a thread.
struct CRITICAL_SECTION {
  alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Kernel objects. Handles are never reused within a run; a thread's handle is signalled when the thread ends.
// Failures set the thread's last error (rtl::GetLastError in files.h); opening an existing named object sets
// ERROR_ALREADY_EXISTS.
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);  // FALSE (ERROR_NOT_OWNER) when the calling thread does not own it
BOOL CloseHandle(HANDLE object);
// WAIT_OBJECT_0 + i, WAIT_ABANDONED + i (a mutex whose owner ended), WAIT_TIMEOUT or WAIT_FAILED (a bad handle).
DWORD WaitForSingleObject(HANDLE object, DWORD ms);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD ms);

// Atomic operations on 32-bit values; each returns what the platform's does.
LONG InterlockedIncrement(volatile LONG* target);                                       // the new value
LONG InterlockedDecrement(volatile LONG* target);                                       // the new value
LONG InterlockedExchange(volatile LONG* target, LONG value);                            // the old value
LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);                         // the old value
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);  // the old value

// Threads and process.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
BOOL SwitchToThread();

}  // namespace win
