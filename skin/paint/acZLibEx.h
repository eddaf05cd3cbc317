#pragma once
// A read-only, forward-only stream that inflates zlib data from a source stream, and the zlib error mapping.
// The source is read in large blocks; when the compressed data ends, the source is put back to the first byte
// after it, so that a caller can go on reading whatever follows.
#include <zlib.h>

#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace skin {

using rtl::Byte;
using rtl::Int64;
using rtl::Integer;
using rtl::String;
using rtl::TStream;

// The installed zlib's own stream record.
using TZStreamRec = z_stream;

enum class TZError { zeError, zeStreamError, zeDataError, zeMemoryError, zeBufferError, zeVersionError };

// zlib's allocation hooks (items * size bytes from the memory manager).
voidpf ZMemAlloc(voidpf opaque, uInt items, uInt size);
void ZMemFree(voidpf opaque, voidpf block);

// zlib's text for a result code ("stream end", "data error", ...); empty for an unknown code.
String ZErrorText(int code);

class EZLibError : public rtl::Exception {
 public:
  // The message is zlib's text for the code; the code is kept.
  explicit EZLibError(int code, int dummy = 0);
  // zeError .. zeVersionError stand for the codes -1 .. -6.
  explicit EZLibError(TZError error, int dummy = 0);
  EZLibError(int code, String message) : Exception(std::move(message)), error_code_(code) {}
  int ErrorCode() const { return error_code_; }
  const char* ClassName() const override { return "EZLibError"; }

 private:
  int error_code_;
};

class EZDecompressionError : public EZLibError {
 public:
  using EZLibError::EZLibError;
  const char* ClassName() const override { return "EZDecompressionError"; }
};

// Initialises inflate with the installed zlib's version and record size; a negative result raises
// EZDecompressionError.
void InflateInitDefault(TZStreamRec& stream);
// windowBits as zlib defines it: 8..15 zlib framing, -8..-15 raw deflate, +16 gzip, +32 automatic.
void InflateInitWindow(TZStreamRec& stream, int windowBits);
// Raises EZDecompressionError for a negative zlib result; returns the result otherwise.
int ZCheckDecompress(int code);

class TCustomZStream : public TStream {
 public:
  static constexpr int kBufferSize = 131072;
  // Called after each refill of the input buffer.
  rtl::TNotifyEvent OnProgress;

 protected:
  explicit TCustomZStream(TStream* source);

  TStream* FStream;  // not owned
  Int64 FStreamPos;  // where in the source the next compressed bytes are
  Int64 FStartPos;   // where in the source the compressed data starts
  TZStreamRec FZStream{};
  std::unique_ptr<Byte[]> FBuffer;
};

class TZDecompressionStream : public TCustomZStream {
 public:
  explicit TZDecompressionStream(TStream* source);
  TZDecompressionStream(TStream* source, int windowBits);
  ~TZDecompressionStream() override;

  // The bytes produced; fewer than Count only at the end of the data (or of the source).
  Integer Read(void* Buffer, Integer Count) override;
  // Always raises EZDecompressionError "Invalid ZStream operation!".
  Integer Write(const void* Buffer, Integer Count) override;
  // Only forward moves (by reading and discarding), a restart at 0, and a seek to the end; anything else raises
  // "Invalid ZStream operation!". Returns the position in the inflated data.
  using TStream::Seek;
  Int64 Seek(Int64 Offset, rtl::TSeekOrigin Origin) override;
  // The compressed data has ended: everything it holds was read.
  bool Ended() const { return last_result_ == Z_STREAM_END; }

 private:
  int last_result_ = Z_OK;
};

}  // namespace skin
