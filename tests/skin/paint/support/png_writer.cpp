#include "tests/skin/paint/support/png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

namespace testpng {

int Image::Channels() const {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

Image Pattern(int width, int height, int colorType, int depth, bool interlaced) {
  Image im;
  im.width = width, im.height = height, im.colorType = colorType, im.depth = depth, im.interlaced = interlaced;
  im.samples.resize(static_cast<std::size_t>(width) * height * im.Channels());
  const unsigned range = depth == 16 ? 65536u : 1u << depth;
  for (std::size_t i = 0; i < im.samples.size(); ++i)
    im.samples[i] = static_cast<unsigned>((i * 2654435761u >> 7) + i * 13) % range;
  return im;
}

std::string BigEndian(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string Signature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

std::string ChunkBytes(const std::string& type, const std::string& data) {
  std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return BigEndian(static_cast<std::uint32_t>(data.size())) + body + BigEndian(static_cast<std::uint32_t>(crc));
}

std::string Ihdr(int width, int height, int depth, int colorType, int interlace, int compression) {
  std::string d = BigEndian(width) + BigEndian(height);
  d += static_cast<char>(depth), d += static_cast<char>(colorType), d += static_cast<char>(compression);
  d += '\0', d += static_cast<char>(interlace);
  return ChunkBytes("IHDR", d);
}

namespace {

// Packs samples of one row (the given pixel columns) at the image's depth, big-endian for 16 bits.
std::string PackRow(const Image& im, int y, int x0, int step) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (int x = x0; x < im.width; x += step)
    for (int c = 0; c < im.Channels(); ++c) {
      const unsigned v = im.samples[(static_cast<std::size_t>(y) * im.width + x) * im.Channels() + c];
      if (im.depth == 16) {
        out += static_cast<char>(v >> 8), out += static_cast<char>(v & 0xFF);
      } else {
        acc = (acc << im.depth) | v;
        bits += im.depth;
        if (bits == 8) out += static_cast<char>(acc), acc = 0, bits = 0;
      }
    }
  if (bits) out += static_cast<char>(acc << (8 - bits));
  return out;
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

std::string Filter(int type, const std::string& row, const std::string& prev, std::size_t bpp) {
  std::string out(1, static_cast<char>(type));
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int x = static_cast<unsigned char>(row[i]);
    const int a = i >= bpp ? static_cast<unsigned char>(row[i - bpp]) : 0;
    const int b = static_cast<unsigned char>(prev[i]);
    const int c = i >= bpp ? static_cast<unsigned char>(prev[i - bpp]) : 0;
    const int pred = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? Paeth(a, b, c) : 0;
    out += static_cast<char>((x - pred) & 0xFF);
  }
  return out;
}

}  // namespace

std::string ImageData(const Image& im) {
  static const int kPass[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                  {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
  const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(im.Channels() * im.depth / 8));
  std::string raw;
  for (int p = 0; p < (im.interlaced ? 7 : 1); ++p) {
    const int r0 = im.interlaced ? kPass[p][0] : 0, c0 = im.interlaced ? kPass[p][1] : 0;
    const int rs = im.interlaced ? kPass[p][2] : 1, cs = im.interlaced ? kPass[p][3] : 1;
    if (c0 >= im.width) continue;
    std::string prev;
    for (int y = r0, n = 0; y < im.height; y += rs, ++n) {
      const std::string row = PackRow(im, y, c0, cs);
      if (prev.empty()) prev.assign(row.size(), '\0');
      raw += Filter((p * 3 + n) % 5, row, prev, bpp);
      prev = row;
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK)
    throw std::runtime_error("compress");
  out.resize(size);
  return out;
}

std::string Encode(const Image& im) {
  std::string png = Signature() + Ihdr(im.width, im.height, im.depth, im.colorType, im.interlaced ? 1 : 0);
  for (const auto& c : im.before) png += ChunkBytes(c.type, c.data);
  const std::string data = ImageData(im);
  const std::size_t part = data.size() / im.idatChunks + 1;
  for (std::size_t at = 0; at < data.size(); at += part) png += ChunkBytes(im.idatName, data.substr(at, part));
  return png + ChunkBytes("IEND", "");
}

}  // namespace testpng
