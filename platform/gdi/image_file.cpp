// BMP and ICO reading and writing, and the PNG writer for snapshots.
#include "platform/gdi/image_file.h"

#include <zlib.h>

#include <cstring>
#include <fstream>

#include "platform/gdi/bitmap_format.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/image_limits.h"

namespace win::gdi {
namespace {

template <class T>
bool ReadAt(std::span<const std::uint8_t> data, std::size_t offset, T* out) {
  if (offset > data.size() || data.size() - offset < sizeof(T)) return false;
  std::memcpy(out, data.data() + offset, sizeof(T));
  return true;
}

template <class T>
void Append(std::vector<std::uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof(T));
}

// Parses a BITMAPINFO at `offset` with pixels at `bits` (or right after the info block when `bitsFollowInfo`).
// ICO images give twice the height (colour rows, then the mask). `end` receives the offset after the pixels.
// Everything is copied out of `data` after a bounds check, so short or lying files cannot be over-read.
std::unique_ptr<BitmapObject> ParseDib(std::span<const std::uint8_t> data, std::size_t offset, std::size_t bits,
                                       bool bitsFollowInfo, bool icoHeight, std::size_t* end = nullptr) {
  BITMAPINFOHEADER h;
  if (!ReadAt(data, offset, &h) || h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return nullptr;
  if (h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return nullptr;
  if (icoHeight) {
    if (h.biHeight < 0 || h.biHeight % 2) return nullptr;
    h.biHeight /= 2;
  }
  const std::size_t absHeight = static_cast<std::size_t>(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
  if (std::uint64_t(h.biWidth) * absHeight > kMaxImagePixels) return nullptr;
  if (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount)) return nullptr;
  // The info block as the platform lays it out in memory: header, then masks or colour table.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD) + 256 * sizeof(RGBQUAD), 0);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader = h;
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  const std::size_t extra = InfoSize(*bmi, DIB_RGB_COLORS) - sizeof(BITMAPINFOHEADER);
  // Newer, longer headers carry the masks inside themselves.
  std::size_t from = offset + h.biSize, after = from + extra;
  if (h.biCompression == BI_BITFIELDS && h.biSize >= 52) from = offset + 40, after = offset + h.biSize;
  if (from > data.size() || data.size() - from < extra) return nullptr;
  std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), data.data() + from, extra);
  auto b = std::make_unique<BitmapObject>();
  if (!DescribeDib(bmi, DIB_RGB_COLORS, nullptr, *b)) return nullptr;
  if (bitsFollowInfo) bits = after;
  const std::size_t need = b->stride * b->height;
  if (bits > data.size() || data.size() - bits < need) return nullptr;
  b->storage.assign(data.data() + bits, data.data() + bits + need);
  if (end) *end = bits + need;
  return b;
}

std::vector<std::uint8_t> DibBytes(const BitmapObject& b, bool withFileHeader, int heightFactor,
                                   std::size_t extraBytes) {
  std::vector<std::uint8_t> out;
  const std::size_t table = b.bitCount <= 8 ? (std::size_t(1) << b.bitCount) * sizeof(RGBQUAD) : 0;
  BITMAPINFOHEADER h;
  h.biWidth = b.width;
  h.biHeight = b.height * heightFactor;
  h.biBitCount = static_cast<WORD>(b.bitCount);
  h.biCompression = b.bitCount == 16 ? BI_BITFIELDS : BI_RGB;
  const std::size_t masks = b.bitCount == 16 ? 12 : 0;
  h.biSizeImage = static_cast<DWORD>(b.stride * b.height + extraBytes);
  if (withFileHeader) {
    BITMAPFILEHEADER f;
    f.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof h + masks + table);
    f.bfSize = static_cast<DWORD>(f.bfOffBits + b.stride * b.height);
    Append(out, f);
  }
  Append(out, h);
  if (masks) Append(out, b.masks);
  if (table) {
    std::vector<RGBQUAD> colors = b.colors;
    colors.resize(std::size_t(1) << b.bitCount);
    for (const RGBQUAD& q : colors) Append(out, q);
  }
  for (int y = b.height - 1; y >= 0; --y) out.insert(out.end(), b.Row(y), b.Row(y) + b.stride);  // bottom-up
  return out;
}

}  // namespace

HBITMAP ReadBmp(std::span<const std::uint8_t> data) {
  BITMAPFILEHEADER f;
  if (!ReadAt(data, 0, &f) || f.bfType != 0x4D42) return nullptr;
  auto b = ParseDib(data, sizeof f, f.bfOffBits, false, false);
  return b ? AddBitmap(std::move(b)) : nullptr;
}

std::vector<std::uint8_t> WriteBmp(HBITMAP bmp) {
  const auto* b = Find<BitmapObject>(bmp);
  if (!b) return {};
  return DibBytes(*b, true, 1, 0);
}

HICON ReadIco(std::span<const std::uint8_t> data) {
  struct Dir {
    WORD reserved, type, count;
  };
  struct Entry {
    BYTE w, h, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes, offset;
  };
  static_assert(sizeof(Dir) == 6 && sizeof(Entry) == 16);
  Dir dir;
  if (!ReadAt(data, 0, &dir) || dir.reserved != 0 || (dir.type != 1 && dir.type != 2) || dir.count == 0) return nullptr;
  for (std::size_t i = 0; i < dir.count; ++i) {
    Entry e;
    if (!ReadAt(data, 6 + i * sizeof(Entry), &e)) return nullptr;
    if (e.offset > data.size() || data.size() - e.offset < e.bytes) return nullptr;
    const auto image = data.subspan(e.offset, e.bytes);
    if (image.size() >= 4 && image[0] == 0x89 && image[1] == 'P') continue;  // PNG-compressed image
    std::size_t maskAt = 0;
    auto color = ParseDib(image, 0, 0, true, true, &maskAt);
    if (!color) return nullptr;
    // The AND mask follows the colour rows: 1 bit per pixel, rows DWORD aligned, in the same row order.
    const std::size_t maskStride = ((std::size_t(color->width) + 31) / 32) * 4;
    if (image.size() - maskAt < maskStride * color->height) return nullptr;
    auto mask = std::make_unique<BitmapObject>();
    mask->width = color->width, mask->height = color->height, mask->bitCount = 1, mask->topDown = color->topDown;
    mask->colors = DefaultColorTable(1);
    mask->stride = maskStride;
    mask->storage.assign(image.data() + maskAt, image.data() + maskAt + maskStride * color->height);
    auto icon = std::make_unique<IconObject>();
    icon->isIcon = dir.type == 1;
    icon->hotspot = dir.type == 2 ? POINT{e.planes, e.bitCount} : POINT{color->width / 2, color->height / 2};
    if (color->bitCount == 1 && color->colors.size() == 2 && color->colors[0].rgbRed == 0 &&
        color->colors[1].rgbRed == 255) {
      // A monochrome icon: AND mask above the XOR image in one double-height mask.
      auto both = std::make_unique<BitmapObject>();
      both->width = color->width, both->height = color->height * 2, both->bitCount = 1, both->topDown = true;
      both->colors = DefaultColorTable(1), both->stride = maskStride;
      for (int y = 0; y < mask->height; ++y)
        both->storage.insert(both->storage.end(), mask->Row(y), mask->Row(y) + maskStride);
      for (int y = 0; y < color->height; ++y)
        both->storage.insert(both->storage.end(), color->Row(y), color->Row(y) + maskStride);
      icon->mask = std::move(both);
    } else {
      icon->color = std::move(color);
      icon->mask = std::move(mask);
    }
    return AddIcon(std::move(icon));
  }
  return nullptr;
}

std::vector<std::uint8_t> WriteIco(HICON h) {
  IconObject* icon = FindIcon(h);
  if (!icon) return {};
  const SIZE size = icon->Size();
  // The colour image as 32 bits; without an alpha channel, opacity comes from the mask.
  auto color = std::make_unique<BitmapObject>();
  color->width = size.cx, color->height = size.cy, color->bitCount = 32, color->dib = true, color->topDown = true;
  color->stride = std::size_t(size.cx) * 4;
  color->storage.resize(color->stride * size.cy, 0);
  std::vector<std::uint32_t> maskPx(std::size_t(icon->mask->width) * icon->mask->height);
  ReadBitmapPixels(*icon->mask, maskPx.data());
  std::vector<std::uint32_t> px(std::size_t(size.cx) * size.cy);
  if (icon->color)
    ReadBitmapPixels(*icon->color, px.data());
  else
    std::copy(maskPx.begin() + px.size(), maskPx.end(), px.begin());  // XOR half
  bool alpha = false;
  for (auto p : px) alpha |= (p >> 24) != 0;
  for (std::size_t i = 0; i < px.size(); ++i)
    if (!alpha) px[i] = (px[i] & 0xFFFFFF) | ((maskPx[i] & 0xFFFFFF) ? 0 : 0xFF000000u);
  WriteBitmapPixels(*color, px.data());
  const std::size_t maskStride = ((std::size_t(size.cx) + 31) / 32) * 4;
  std::vector<std::uint8_t> maskRows;
  for (int y = size.cy - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(maskStride, 0);
    for (int x = 0; x < size.cx; ++x)
      if (maskPx[std::size_t(y) * size.cx + x] & 0xFFFFFF) row[x / 8] |= 0x80 >> (x % 8);
    maskRows.insert(maskRows.end(), row.begin(), row.end());
  }
  std::vector<std::uint8_t> image = DibBytes(*color, false, 2, maskRows.size());
  image.insert(image.end(), maskRows.begin(), maskRows.end());
  std::vector<std::uint8_t> out;
  const WORD dir[3] = {0, 1, 1};
  Append(out, dir);
  const BYTE dims[4] = {BYTE(size.cx >= 256 ? 0 : size.cx), BYTE(size.cy >= 256 ? 0 : size.cy), 0, 0};
  Append(out, dims);
  const WORD planes[2] = {1, 32};
  Append(out, planes);
  const DWORD where[2] = {static_cast<DWORD>(image.size()), 6 + 16};
  Append(out, where);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::vector<std::uint8_t> EncodePng(const Surface& s, bool withAlpha) {
  auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int k = 24; k >= 0; k -= 8) v.push_back(static_cast<std::uint8_t>(x >> k));
  };
  auto chunk = [&](std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    be32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    be32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  };
  std::vector<std::uint8_t> raw;
  const int channels = withAlpha ? 4 : 3;
  raw.reserve(std::size_t(s.height) * (1 + std::size_t(s.width) * channels));
  for (int y = 0; y < s.height; ++y) {
    raw.push_back(0);  // no filter
    const std::uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      raw.push_back((row[x] >> 16) & 0xFF), raw.push_back((row[x] >> 8) & 0xFF), raw.push_back(row[x] & 0xFF);
      if (withAlpha) raw.push_back(row[x] >> 24);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  packed.resize(packedSize);
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, static_cast<std::uint32_t>(s.width));
  be32(ihdr, static_cast<std::uint32_t>(s.height));
  ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(withAlpha ? 6 : 2), 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

bool WritePngFile(const std::string& path, const Surface& s, bool withAlpha) {
  const std::vector<std::uint8_t> png = EncodePng(s, withAlpha);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return !png.empty() && f.good();
}

}  // namespace win::gdi
