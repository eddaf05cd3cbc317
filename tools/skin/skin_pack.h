#pragma once
// Writes the packed skin file the skin manager reads: "ASzf", the entry count, then each entry as its name's
// length, the name, the unpacked size and a zlib stream, and an optional preview block. The skin generator packs
// its skin with it; the engine's tests build good and damaged packed files with it.
#include <cstdint>
#include <string>
#include <vector>

namespace skinpack {

// One entry; a stated size other than -1 replaces the real unpacked size (for damaged files).
struct PackEntry {
  std::string name;
  std::string data;
  std::int64_t statedSize = -1;
};

std::string LE32(std::uint32_t v);
std::string Zlib(const std::string& data);
// "ASzf", the count (the number of entries unless given), the entries, then the preview block when given.
std::string PackEntries(const std::vector<PackEntry>& entries, const std::string* preview = nullptr,
                        std::int64_t statedCount = -1);

}  // namespace skinpack
