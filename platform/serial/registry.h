#pragma once
// The registry functions the console needs, answering from the serial port table (port_table.h): the key
// HKEY_LOCAL_MACHINE "HARDWARE\DEVICEMAP\SERIALCOMM" lists one REG_SZ value per port ("\Device\Serial0" =
// "COM1", ...). Every other key is absent (ERROR_FILE_NOT_FOUND). The functions return their error code.
#include "platform/rtl/wintypes.h"

namespace win {

struct HKEY__;
using HKEY = HKEY__*;
using LSTATUS = LONG;
using REGSAM = DWORD;
using LPCWSTR = const WCHAR*;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001, KEY_ENUMERATE_SUB_KEYS = 0x0008, KEY_NOTIFY = 0x0010, KEY_READ = 0x20019;
constexpr DWORD REG_NONE = 0, REG_SZ = 1;

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, HKEY* result);
// Value index of the key: name (size in characters, with room for the terminating zero; on return the length
// without it) and data (size in bytes, the terminating zero included). ERROR_MORE_DATA when a buffer is too
// small, ERROR_NO_MORE_ITEMS past the last value.
LSTATUS RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegCloseKey(HKEY key);

}  // namespace win
