#include "platform/rtl/resources.h"

#include <deque>
#include <mutex>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace {

struct Registry {
  std::mutex lock;
  std::deque<rtl::TResourceEntry> entries;  // a found entry's address is its handle: it must not move
};

// Made on first use: the registration units of a program run their static initialisers in no set order.
Registry& Resources() {
  static Registry registry;
  return registry;
}

bool SameName(const char16_t* a, const char16_t* b) { return rtl::CompareText(a, b) == 0; }

}  // namespace

namespace rtl {

void RegisterResources(std::span<const TResourceEntry> Entries) {
  Registry& r = Resources();
  std::lock_guard lk(r.lock);
  r.entries.insert(r.entries.end(), Entries.begin(), Entries.end());
}

TResourceStream::TResourceStream(win::HINSTANCE Instance, const String& ResName, win::LPCWSTR ResType) {
  win::HRSRC res = win::FindResourceW(Instance, ResName.c_str(), ResType);
  if (!res) throw EResNotFound(u"Ресурс " + ResName + u" не найден");
  const auto* bytes = static_cast<const Byte*>(win::LockResource(win::LoadResource(Instance, res)));
  data_.assign(bytes, bytes + win::SizeofResource(Instance, res));
  size_ = static_cast<Int64>(data_.size());
}

Integer TResourceStream::Write(const void*, Integer) {
  throw EStreamError(u"Запись в поток ресурса невозможна: он только для чтения");
}

}  // namespace rtl

namespace win {

HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
  // Only the main module has resources, and they are all RCDATA with names.
  if ((module && module != rtl::HInstance) || !name || IS_INTRESOURCE(name)) {
    rtl::SetLastError(rtl::ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (type != RT_RCDATA) {
    rtl::SetLastError(rtl::ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  Registry& r = Resources();
  std::lock_guard lk(r.lock);
  for (const rtl::TResourceEntry& e : r.entries)
    if (SameName(e.Name, name)) return reinterpret_cast<HRSRC>(const_cast<rtl::TResourceEntry*>(&e));
  rtl::SetLastError(rtl::ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
  return resource ? const_cast<unsigned char*>(reinterpret_cast<const rtl::TResourceEntry*>(resource)->Data) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HINSTANCE, HRSRC resource) {
  return resource ? static_cast<DWORD>(reinterpret_cast<const rtl::TResourceEntry*>(resource)->Size) : 0;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

}  // namespace win
