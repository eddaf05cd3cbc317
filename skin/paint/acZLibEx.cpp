#include "skin/paint/acZLibEx.h"

#include <algorithm>
#include <cstdlib>

namespace skin {

namespace {

const String kInvalidOperation = u"Invalid ZStream operation!";
constexpr int kSkipBlock = 16384;

}  // namespace

voidpf ZMemAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }

void ZMemFree(voidpf, voidpf block) { std::free(block); }

String ZErrorText(int code) {
  switch (code) {
    case Z_NEED_DICT: return u"need dictionary";
    case Z_STREAM_END: return u"stream end";
    case Z_OK: return u"ok";
    case Z_ERRNO: return u"file error";
    case Z_STREAM_ERROR: return u"stream error";
    case Z_DATA_ERROR: return u"data error";
    case Z_MEM_ERROR: return u"insufficient memory";
    case Z_BUF_ERROR: return u"buffer error";
    case Z_VERSION_ERROR: return u"incompatible version";
    default: return String();
  }
}

EZLibError::EZLibError(int code, int) : Exception(ZErrorText(code)), error_code_(code) {}

EZLibError::EZLibError(TZError error, int) : EZLibError(-1 - static_cast<int>(error)) {}

int ZCheckDecompress(int code) {
  if (code < 0) throw EZDecompressionError(code);
  return code;
}

void InflateInitDefault(TZStreamRec& stream) {
  stream.zalloc = ZMemAlloc;
  stream.zfree = ZMemFree;
  ZCheckDecompress(inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof(TZStreamRec))));
}

void InflateInitWindow(TZStreamRec& stream, int windowBits) {
  stream.zalloc = ZMemAlloc;
  stream.zfree = ZMemFree;
  ZCheckDecompress(inflateInit2_(&stream, windowBits, ZLIB_VERSION, static_cast<int>(sizeof(TZStreamRec))));
}

TCustomZStream::TCustomZStream(TStream* source)
    : FStream(source), FStreamPos(source->Position()), FStartPos(FStreamPos), FBuffer(new Byte[kBufferSize]) {}

TZDecompressionStream::TZDecompressionStream(TStream* source) : TCustomZStream(source) {
  FZStream.next_in = FBuffer.get();
  FZStream.avail_in = 0;
  InflateInitDefault(FZStream);
}

TZDecompressionStream::TZDecompressionStream(TStream* source, int windowBits) : TCustomZStream(source) {
  FZStream.next_in = FBuffer.get();
  FZStream.avail_in = 0;
  InflateInitWindow(FZStream, windowBits);
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&FZStream); }

Integer TZDecompressionStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  FZStream.next_out = static_cast<Bytef*>(Buffer);
  FZStream.avail_out = static_cast<uInt>(Count);
  // Another reader of the source may have moved it since our last refill.
  if (FStream->Position() != FStreamPos) FStream->SetPosition(FStreamPos);

  bool sourceEnded = false;
  while (FZStream.avail_out > 0 && last_result_ != Z_STREAM_END) {
    if (FZStream.avail_in == 0 && !sourceEnded) {
      Integer got = FStream->Read(FBuffer.get(), kBufferSize);
      if (got <= 0) {
        sourceEnded = true;
      } else {
        FZStream.next_in = FBuffer.get();
        FZStream.avail_in = static_cast<uInt>(got);
        FStreamPos = FStream->Position();
        if (OnProgress) OnProgress(this);
      }
    }
    // With the source taken whole, zlib may still hold output decoded from it (the end of raw deflate data has
    // no trailer left to read); it is drained until it can make no more progress.
    last_result_ = inflate(&FZStream, Z_NO_FLUSH);
    if (sourceEnded && last_result_ == Z_BUF_ERROR) break;
    ZCheckDecompress(last_result_);
    // A preset dictionary is something this stream cannot supply: nothing more can be produced.
    if (last_result_ == Z_NEED_DICT) throw EZDecompressionError(Z_NEED_DICT);
  }

  // Leave the source just after the compressed data so that what follows can be read.
  if (last_result_ == Z_STREAM_END && FZStream.avail_in > 0) {
    FStream->Seek(-static_cast<Int64>(FZStream.avail_in), rtl::soCurrent);
    FStreamPos = FStream->Position();
    FZStream.avail_in = 0;
  }
  return Count - static_cast<Integer>(FZStream.avail_out);
}

Integer TZDecompressionStream::Write(const void*, Integer) {
  throw EZDecompressionError(Z_STREAM_ERROR, kInvalidOperation);
}

Int64 TZDecompressionStream::Seek(Int64 Offset, rtl::TSeekOrigin Origin) {
  const Int64 total = static_cast<Int64>(FZStream.total_out);
  if (Offset == 0 && Origin == rtl::soBeginning) {
    ZCheckDecompress(inflateReset(&FZStream));
    last_result_ = Z_OK;
    FZStream.next_in = FBuffer.get();
    FZStream.avail_in = 0;
    // Back to the start of the compressed data, which need not be the start of the source (a packed file's entry).
    FStream->SetPosition(FStartPos);
    FStreamPos = FStartPos;
  } else if ((Offset >= 0 && Origin == rtl::soCurrent) || (Origin == rtl::soBeginning && Offset >= total)) {
    Int64 distance = Origin == rtl::soCurrent ? Offset : Offset - total;
    Byte block[kSkipBlock];
    for (; distance > 0; distance -= kSkipBlock) ReadBuffer(block, std::min<Int64>(distance, kSkipBlock));
  } else if (Offset == 0 && Origin == rtl::soEnd) {
    Byte block[kSkipBlock];
    while (Read(block, kSkipBlock) != 0) {
    }
  } else {
    throw EZDecompressionError(Z_STREAM_ERROR, kInvalidOperation);
  }
  return static_cast<Int64>(FZStream.total_out);
}

}  // namespace skin
