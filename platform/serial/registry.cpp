#include "platform/serial/registry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/serial/port_table.h"
#include "platform/serial/winserial.h"

namespace win {
namespace {

struct Value {
  rtl::String name, data;
};

// Open keys: each holds the port list as it was when the key was opened.
std::mutex keys_mutex;
std::map<std::uintptr_t, std::vector<Value>> keys;
std::uintptr_t next_key = 1;

bool FindKey(HKEY key, std::vector<Value>& values) {
  std::lock_guard g(keys_mutex);
  auto it = keys.find(reinterpret_cast<std::uintptr_t>(key));
  if (it == keys.end()) return false;
  values = it->second;
  return true;
}

// Copies the value's data as a zero-terminated REG_SZ.
LSTATUS PutData(const Value& v, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (type) *type = REG_SZ;
  DWORD need = static_cast<DWORD>((v.data.size() + 1) * sizeof(WCHAR));
  if (!dataSize) return data ? static_cast<LSTATUS>(rtl::ERROR_INVALID_PARAMETER) : 0;
  DWORD room = *dataSize;
  *dataSize = need;
  if (!data) return 0;
  if (room < need) return ERROR_MORE_DATA;
  std::memcpy(data, v.data.c_str(), need);
  return 0;
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return rtl::ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (key != HKEY_LOCAL_MACHINE || !subKey || !rtl::SameText(subKey, u"HARDWARE\\DEVICEMAP\\SERIALCOMM"))
    return rtl::ERROR_FILE_NOT_FOUND;
  std::vector<Value> values;
  auto ports = serial::Ports();
  for (std::size_t i = 0; i < ports.size(); ++i)
    values.push_back({u"\\Device\\Serial" + rtl::IntToStr(static_cast<int>(i)), ports[i].name});
  std::lock_guard g(keys_mutex);
  std::uintptr_t id = next_key++ * 4;
  keys.emplace(id, std::move(values));
  *result = reinterpret_cast<HKEY>(id);
  return 0;
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  std::vector<Value> values;
  if (!FindKey(key, values)) return rtl::ERROR_INVALID_HANDLE;
  if (!name || !nameSize) return rtl::ERROR_INVALID_PARAMETER;
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = values[index];
  if (*nameSize < v.name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(name, v.name.c_str(), (v.name.size() + 1) * sizeof(WCHAR));
  *nameSize = static_cast<DWORD>(v.name.size());
  return PutData(v, type, data, dataSize);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  std::vector<Value> values;
  if (!FindKey(key, values)) return rtl::ERROR_INVALID_HANDLE;
  for (const Value& v : values)
    if (name && rtl::SameText(v.name, name)) return PutData(v, type, data, dataSize);
  return rtl::ERROR_FILE_NOT_FOUND;
}

LSTATUS RegCloseKey(HKEY key) {
  std::lock_guard g(keys_mutex);
  return keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? 0 : static_cast<LSTATUS>(rtl::ERROR_INVALID_HANDLE);
}

}  // namespace win
