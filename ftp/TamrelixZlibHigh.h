#pragma once
// Stream-to-stream compression and decompression with zlib, reporting progress to a callback that can
// cancel. Memory streams are handed to zlib in place; other streams go through 65536-byte buffers.
#include <cstdint>
#include <functional>

#include <zlib.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace tmx {

class EZlibError : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EZlibError"; }
};
class ECompressionError : public EZlibError {
 public:
  using EZlibError::EZlibError;
  const char* ClassName() const override { return "ECompressionError"; }
};
class EDecompressionError : public EZlibError {
 public:
  using EZlibError::EZlibError;
  const char* ClassName() const override { return "EDecompressionError"; }
};

// Stream types, the index into ZlibStreamWindowBits: zlib format, gzip format, raw deflate, and
// header-decided (inflate takes the window size from the zlib header).
enum TZStreamType : std::uint8_t { zsZLib = 0, zsGZip = 1, zsRaw = 2, zsDefault = 3 };
extern const int ZlibStreamWindowBits[4];

// Called with the caller's object, Cancel (false on entry) and the running byte count.
using TZlibProgress = std::function<void(void* Obj, bool& Cancel, std::int64_t Count)>;

// Compresses from InStream's position to its end into OutStream at its position. The progress count is the
// bytes consumed plus the bytes produced so far; a cancelled compression still ends a complete stream.
void DeflateStreamToStream(rtl::TStream* InStream, rtl::TStream* OutStream, int Level, const TZlibProgress& Progress,
                           void* Obj, bool UseDirectOut, std::uint8_t StreamType);
// Decompresses zlib, gzip or raw deflate data from InStream's position into OutStream. The zlib and gzip
// check values are compared; InStream ends just after the deflate data. Corrupt input raises
// EDecompressionError "Data error", truncated or cancelled work "Buffer error".
void InflateStreamToStream(rtl::TStream* InStream, rtl::TStream* OutStream, void* Obj, const TZlibProgress& Progress);

int DeflateInitByType(z_stream& Stream, int Level, std::uint8_t StreamType);
int InflateInitByType(z_stream& Stream, std::uint8_t StreamType);
int InflateBackInitVersioned(z_stream& Stream, int WindowBits, unsigned char* Window);

rtl::String ZlibErrorText(int Code);
int CheckCompressResult(int Code);    // raises ECompressionError for a negative code
int CheckDecompressResult(int Code);  // raises EDecompressionError for a negative code

// A memory stream's bytes at its position (Count = size - position); nil and 0 for any other stream.
std::uint8_t* StreamDirectMemory(rtl::TStream* Stream, std::int64_t& Count);
bool StreamCanGrowInPlace(rtl::TStream* Stream);
void GrowMemoryStream(rtl::TStream* Stream, std::int64_t NewSize);  // then up to the whole capacity

}  // namespace tmx
