#include "tools/skin/skin_pack.h"

#include <zlib.h>

#include <stdexcept>

namespace skinpack {

std::string LE32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string Zlib(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 9) != Z_OK)
    throw std::runtime_error("zlib compression failed");
  out.resize(size);
  return out;
}

std::string PackEntries(const std::vector<PackEntry>& entries, const std::string* preview, std::int64_t statedCount) {
  std::string out = "ASzf" + LE32(static_cast<std::uint32_t>(statedCount >= 0 ? statedCount : entries.size()));
  for (const PackEntry& e : entries) {
    out += LE32(static_cast<std::uint32_t>(e.name.size())) + e.name;
    out += LE32(static_cast<std::uint32_t>(e.statedSize >= 0 ? e.statedSize : e.data.size()));
    out += Zlib(e.data);
  }
  if (preview) out += "previewimg" + LE32(static_cast<std::uint32_t>(preview->size())) + *preview;
  return out;
}

}  // namespace skinpack
