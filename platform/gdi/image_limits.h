#pragma once
// The limits every image reader holds to (PNG, JPEG, BMP and icons): no skin, glyph, icon or hint image comes near
// them, and a header that asks for more is damaged or hostile and is refused before any pixel is made.
#include <cstdint>

namespace win::gdi {

constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 24;  // 16 M pixels: 64 MB as a 32-bit bitmap
constexpr std::uint64_t kMaxImageBytes = kMaxImagePixels * 4;

}  // namespace win::gdi
