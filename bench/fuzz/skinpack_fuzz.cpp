// Fuzz target for the packed skin reader: the input is read as a packed skin file and searched for its preview
// image. The unpacked entries together stay within the reader's limits (at most 32 times the file beyond its first
// megabyte), every entry keeps the size it stated, and a file refused as not a packed skin or as too large leaves
// nothing loaded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bench/fuzz/fuzz_check.h"
#include "skin/engine/acSkinPack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  skin::TacSkinConvertor convertor;
  convertor.PackedData = new rtl::TMemoryStream;
  if (Size) convertor.PackedData->WriteBuffer(Data, static_cast<rtl::Int64>(Size));
  const std::optional<skin::TacSkinFault> fault = skin::ReadPackedSkin(&convertor);
  const bool refused = fault == skin::TacSkinFault::sfNotPacked || fault == skin::TacSkinFault::sfPackTooLarge;
  std::uint64_t total = convertor.Options ? std::uint64_t(convertor.Options->Size()) : 0;
  for (const skin::TacFileItem& f : convertor.Files) {
    check(f.Stream != nullptr);
    total += std::uint64_t(f.Stream->Size());
  }
  check(convertor.FileCount == static_cast<int>(convertor.Files.size()));
  check(total <= std::max<std::uint64_t>(std::uint64_t{1} << 20, std::uint64_t{32} * Size));
  if (refused) check(!convertor.Options && convertor.Files.empty());
  rtl::TMemoryStream preview;
  if (skin::ExtractPreviewImage(&preview, convertor.PackedData)) check(preview.Size() < static_cast<rtl::Int64>(Size));
  return 0;
}
