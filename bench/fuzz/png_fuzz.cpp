// Fuzz target for the PNG reader: the input is read as a PNG into a bitmap and then into the library's 32-bit
// alpha bitmap, as skins and image lists load them. Only the reader's own errors may escape, and a loaded
// bitmap keeps within the reader's limits. The custom mutator repairs every chunk's CRC after mutating, so that
// mutations reach the chunk contents and the inflate stream instead of stopping at the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bench/fuzz/fuzz_check.h"
#include "platform/forms/graphics.h"
#include "platform/rtl/exceptions.h"
#include "skin/paint/acPNG.h"

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* Data, size_t Size, size_t MaxSize);

namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* Data, size_t Size, size_t MaxSize, unsigned int) {
  Size = LLVMFuzzerMutate(Data, Size, MaxSize);
  // Chunks from after the signature: length, type, data, CRC over type and data.
  for (size_t at = 8; Size - at >= 12 && at < Size;) {
    const std::uint32_t length = BigEndian32(Data + at);
    if (length > Size - at - 12) break;
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, Data + at + 4, length + 4));
    for (int i = 0; i < 4; ++i) Data[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + size_t{length};
  }
  return Size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  rtl::TMemoryStream stream;
  if (Size) stream.WriteBuffer(Data, static_cast<rtl::Int64>(Size));
  stream.SetPosition(0);
  forms::TBitmap bitmap;
  try {
    skin::LoadBitmapFromPngStream(&bitmap, &stream);
  } catch (const rtl::Exception&) {
    return 0;
  }
  check(bitmap.Width() <= 16384 && bitmap.Height() <= 16384);
  check(std::uint64_t(bitmap.Width()) * std::uint64_t(bitmap.Height()) <= (std::uint64_t{1} << 26));
  return 0;
}
