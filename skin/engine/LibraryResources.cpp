#include "skin/engine/LibraryResources.h"

#include "platform/rtl/resources.h"

namespace skin {

std::span<const std::uint8_t> LibraryResource(const rtl::String& Name) {
  RegisterLibraryResources();
  win::HRSRC r = win::FindResourceW(nullptr, Name.c_str(), win::RT_RCDATA);
  if (!r) return {};
  const auto* data = static_cast<const std::uint8_t*>(win::LockResource(win::LoadResource(nullptr, r)));
  return {data, data ? win::SizeofResource(nullptr, r) : 0};
}

}  // namespace skin
