// Fuzz target for the inflate stream the skin reader and the image readers read through. The first byte chooses
// the framing (zlib, raw deflate, gzip, automatic) and the size of each read; the rest is the compressed source.
// What the stream gives must be what zlib itself inflates from the same bytes, and when the compressed data ends
// the source stands at the first byte after it. Only the library's own errors may escape. Output is read up to
// 4 MB, so that a small bomb costs bounded time.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_check.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "skin/paint/acZLibEx.h"

namespace {

constexpr std::size_t kMaxOutput = std::size_t{1} << 22;

// zlib on its own: the inflated bytes (at most kMaxOutput), whether the data ended, and the bytes it took.
struct Reference {
  std::string out;
  bool ended = false;
  std::size_t consumed = 0;
};

Reference Inflate(const std::uint8_t* data, std::size_t size, int windowBits) {
  Reference r;
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return r;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  char chunk[16384];
  while (r.out.size() < kMaxOutput) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    const int result = inflate(&z, Z_NO_FLUSH);
    r.out.append(chunk, sizeof chunk - z.avail_out);
    if (result == Z_STREAM_END) r.ended = true;
    if (result != Z_OK) break;
  }
  r.consumed = z.total_in;
  inflateEnd(&z);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const int windows[] = {15, -15, 31, 47};
  static const int reads[] = {1, 7, 4096, 1 << 18};
  const int windowBits = windows[data[0] & 3];
  const int readSize = reads[data[0] >> 2 & 3];
  rtl::TMemoryStream source;
  if (size > 1) source.WriteBuffer(data + 1, static_cast<rtl::Int64>(size - 1));
  source.SetPosition(0);
  std::string out;
  bool raised = false;
  try {
    skin::TZDecompressionStream z(&source, windowBits);
    std::string buffer(static_cast<std::size_t>(readSize), '\0');
    while (out.size() < kMaxOutput) {
      const rtl::Integer n = z.Read(buffer.data(), readSize);
      check(n >= 0 && n <= readSize);
      out.append(buffer.data(), static_cast<std::size_t>(n));
      if (n < readSize) break;
    }
  } catch (const rtl::Exception&) {
    raised = true;
  }
  const Reference ref = Inflate(data + 1, size - 1, windowBits);
  const std::size_t common = std::min(out.size(), ref.out.size());
  check(out.compare(0, common, ref.out, 0, common) == 0);
  if (ref.ended && ref.out.size() < kMaxOutput) {
    check(!raised && out == ref.out);
    check(source.Position() == static_cast<rtl::Int64>(ref.consumed));
  }
  return 0;
}
