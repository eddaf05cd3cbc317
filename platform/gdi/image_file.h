#pragma once
// Image files the platform's graphics classes read and write: BMP, ICO, and PNG snapshots of surfaces.
// Readers take untrusted bytes: anything malformed, truncated or absurdly large gives a null handle.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

// A DIB section in the file's own depth (1, 4, 8, 16, 24 or 32 bits), rows in the file's order.
HBITMAP ReadBmp(std::span<const std::uint8_t> data);
// The bitmap in its own depth (device bitmaps as 32-bit, monochrome ones as 1-bit), rows bottom-up.
std::vector<std::uint8_t> WriteBmp(HBITMAP bmp);

// The first icon image stored as a bitmap (images stored as PNG are passed over).
HICON ReadIco(std::span<const std::uint8_t> data);
// One 32-bit image with its mask.
std::vector<std::uint8_t> WriteIco(HICON icon);

// RGB (or RGBA when `withAlpha`) PNG of a surface, for test snapshots.
std::vector<std::uint8_t> EncodePng(const Surface& s, bool withAlpha = false);
bool WritePngFile(const std::string& path, const Surface& s, bool withAlpha = false);

}  // namespace win::gdi
