#pragma once
// Builds PNG files for the reader's tests: any colour type and bit depth, Adam7, every row filter, chunks in any
// order and letter case. Samples are given per pixel and channel at the image's bit depth.
#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

struct Chunk {
  std::string type;
  std::string data;
};

struct Image {
  int width = 0, height = 0;
  int colorType = 6;  // 0 grey, 2 RGB, 3 indexed, 4 grey + alpha, 6 RGBA
  int depth = 8;
  bool interlaced = false;
  std::vector<unsigned> samples;  // width * height * Channels()
  std::vector<Chunk> before;      // chunks between IHDR and IDAT (PLTE, tRNS, gAMA, bKGD, ...)
  int idatChunks = 1;             // the compressed data split over this many IDAT chunks
  std::string idatName = "IDAT";

  int Channels() const;
  unsigned& At(int x, int y, int c) { return samples[(static_cast<std::size_t>(y) * width + x) * Channels() + c]; }
};

// Deterministic samples filling the whole range of the depth.
Image Pattern(int width, int height, int colorType, int depth, bool interlaced);
// The zlib stream of the filtered rows (filter type = row number mod 5, each pass starting again at None).
std::string ImageData(const Image& image);
std::string ChunkBytes(const std::string& type, const std::string& data);
std::string Ihdr(int width, int height, int depth, int colorType, int interlace, int compression = 0);
// Signature, IHDR, the extra chunks, IDAT chunks, IEND.
std::string Encode(const Image& image);
std::string Signature();
std::string BigEndian(std::uint32_t v, int bytes = 4);

}  // namespace testpng
