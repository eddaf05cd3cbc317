#include "ftp/TamrelixZlibHigh.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace tmx {

const int ZlibStreamWindowBits[4] = {15, 31, -15, 0};

namespace {

constexpr int kBufferSize = 65536;
constexpr int kMethod = Z_DEFLATED, kMemLevel = 9, kStrategy = Z_DEFAULT_STRATEGY;
constexpr uInt kMaxChunk = 1u << 30;  // zlib counts in 32 bits; larger memory sources are fed in pieces

voidpf ZAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void ZFree(voidpf, voidpf address) { std::free(address); }

void ZeroStream(z_stream& s) {
  std::memset(&s, 0, sizeof s);
  s.zalloc = ZAlloc;
  s.zfree = ZFree;
}

rtl::TCustomMemoryStream* AsMemory(rtl::TStream* s) { return dynamic_cast<rtl::TCustomMemoryStream*>(s); }

// ---- compression ---------------------------------------------------------------------------------------

class CompressOutput {
 public:
  CompressOutput(rtl::TStream* out, bool direct) : out_(out), direct_(direct) {
    if (!direct_) buffer_.resize(kBufferSize);
  }
  bool Direct() const { return direct_; }

  // Hands over what zlib produced since the previous call and gives it fresh room.
  void Flush(z_stream& z) {
    std::int64_t produced = std::int64_t(room_) - z.avail_out;
    if (direct_) {
      if (z.avail_out == 0) GrowMemoryStream(out_, out_->Size() + kBufferSize);
      out_->Seek(produced, rtl::soCurrent);
      std::int64_t count;
      z.next_out = StreamDirectMemory(out_, count);
      z.avail_out = uInt(std::min<std::int64_t>(count, kMaxChunk));
    } else {
      if (room_ > 0 && produced > 0) out_->WriteBuffer(buffer_.data(), produced);
      z.next_out = buffer_.data();
      z.avail_out = kBufferSize;
    }
    room_ = z.avail_out;
  }

 private:
  rtl::TStream* out_;
  bool direct_;
  std::vector<Bytef> buffer_;
  uInt room_ = 0;
};

// ---- decompression -------------------------------------------------------------------------------------

struct InflateWork {
  rtl::TStream* in;
  rtl::TStream* out;
  void* obj;
  const TZlibProgress* progress;
  std::int64_t total = 0;
  Bytef* direct = nullptr;
  std::int64_t directLeft = 0;
  std::vector<Bytef> buffer = std::vector<Bytef>(kBufferSize);
  std::vector<Bytef> window = std::vector<Bytef>(32768);
  bool cancelled = false;
  std::exception_ptr error;  // an exception of a callback, raised again once zlib has returned
  int format = zsRaw;        // zsZLib or zsGZip when a header was found
  uLong check = 0;           // Adler-32 or CRC-32 of the output
  std::uint64_t outSize = 0;

  // Adds count to the total and asks the progress callback; false when it cancels.
  bool Report(std::int64_t count) {
    if (!*progress) return true;
    total += count;
    bool cancel = false;
    (*progress)(obj, cancel, total);
    cancelled = cancel;
    return !cancel;
  }
};

unsigned InflateBackReadInput(void* desc, z_const unsigned char** buf) {
  auto* w = static_cast<InflateWork*>(desc);
  if (w->cancelled || w->error) return 0;
  try {
    unsigned n;
    if (w->direct) {
      n = unsigned(std::min<std::int64_t>(w->directLeft, kMaxChunk));
      *buf = w->direct;
      w->direct += n;
      w->directLeft -= n;
      w->in->Seek(std::int64_t(n), rtl::soCurrent);
    } else {
      int got = w->in->Read(w->buffer.data(), kBufferSize);
      n = got > 0 ? unsigned(got) : 0;
      *buf = w->buffer.data();
    }
    return w->Report(n) ? n : 0;
  } catch (...) {
    w->error = std::current_exception();
    return 0;
  }
}

int InflateBackWriteOutput(void* desc, unsigned char* buf, unsigned len) {
  auto* w = static_cast<InflateWork*>(desc);
  try {
    if (w->out->Write(buf, rtl::Integer(len)) != rtl::Integer(len)) return 1;
    w->check = w->format == zsGZip ? crc32(w->check, buf, len) : adler32(w->check, buf, len);
    w->outSize += len;
    return w->Report(len) ? 0 : 1;
  } catch (...) {
    w->error = std::current_exception();
    return 1;
  }
}

// True when a header of the given type starts the input; the header is then consumed.
bool ProbeInflateHeader(z_stream& z, std::uint8_t type) {
  z_stream probe;
  ZeroStream(probe);
  if (InflateInitByType(probe, type) != Z_OK) return false;
  Bytef dummy;
  probe.next_in = z.next_in;
  probe.avail_in = z.avail_in;
  probe.next_out = &dummy;
  probe.avail_out = 0;
  int r = inflate(&probe, Z_BLOCK);
  bool found = (r == Z_OK || r == Z_BUF_ERROR) && probe.total_in > 0 && probe.msg == nullptr &&
               (probe.data_type & 128) != 0;  // stopped at a block boundary, right after the header
  inflateEnd(&probe);
  if (found) {
    z.next_in = probe.next_in;
    z.avail_in = probe.avail_in;
  }
  return found;
}

int DetectZlibStreamType(z_stream& z) {
  if (ProbeInflateHeader(z, zsZLib)) return zsZLib;
  if (ProbeInflateHeader(z, zsGZip)) return zsGZip;
  return zsRaw;
}

std::uint32_t BigEndian32(const Bytef* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint32_t LittleEndian32(const Bytef* p) { return std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0]; }

// Compares the zlib or gzip trailer with the output and leaves the source before it. Decoding alone would take a
// damaged transfer whose deflate data still parses for the file: the check value is what tells it apart, so a
// mismatch fails the decompression ("Data error") and the download with it.
void CheckTrailer(InflateWork& w, z_stream& z) {
  std::size_t need = w.format == zsZLib ? 4 : 8;
  Bytef trailer[8];
  std::size_t have = std::min<std::size_t>(z.avail_in, need);
  std::memcpy(trailer, z.next_in, have);
  std::int64_t extra = 0;
  if (have < need) extra = std::max(0, w.in->Read(trailer + have, rtl::Integer(need - have)));
  w.in->Seek(-(std::int64_t(z.avail_in) + extra), rtl::soCurrent);
  if (have + std::size_t(extra) < need) throw EDecompressionError(ZlibErrorText(Z_BUF_ERROR));
  bool ok = w.format == zsZLib ? BigEndian32(trailer) == std::uint32_t(w.check)
                               : LittleEndian32(trailer) == std::uint32_t(w.check) &&
                                     LittleEndian32(trailer + 4) == std::uint32_t(w.outSize & 0xFFFFFFFFu);
  if (!ok) throw EDecompressionError(ZlibErrorText(Z_DATA_ERROR));
}

}  // namespace

// Deliberate: the version text and record size handed to zlib are those of the zlib linked in, not fixed ones: zlib
// refuses a record size other than its own, and the record is larger in a 64-bit build.
int DeflateInitByType(z_stream& Stream, int Level, std::uint8_t StreamType) {
  return deflateInit2_(&Stream, Level, kMethod, ZlibStreamWindowBits[StreamType & 3], kMemLevel, kStrategy,
                       ZLIB_VERSION, int(sizeof(z_stream)));
}

int InflateInitByType(z_stream& Stream, std::uint8_t StreamType) {
  return inflateInit2_(&Stream, ZlibStreamWindowBits[StreamType & 3], ZLIB_VERSION, int(sizeof(z_stream)));
}

int InflateBackInitVersioned(z_stream& Stream, int WindowBits, unsigned char* Window) {
  return inflateBackInit_(&Stream, WindowBits, Window, ZLIB_VERSION, int(sizeof(z_stream)));
}

rtl::String ZlibErrorText(int Code) {
  switch (Code) {
    case Z_OK: return u"No error";
    case Z_STREAM_END: return u"Stream end";
    case Z_NEED_DICT: return u"Need dictionary";
    case Z_ERRNO: return u"Errno";
    case Z_STREAM_ERROR: return u"Stream error";
    case Z_DATA_ERROR: return u"Data error";
    case Z_MEM_ERROR: return u"Memory error";
    case Z_BUF_ERROR: return u"Buffer error";
    case Z_VERSION_ERROR: return u"Version error";
    default: {
      std::string n = std::to_string(Code);
      return u"Unknown error " + rtl::String(n.begin(), n.end());
    }
  }
}

int CheckCompressResult(int Code) {
  if (Code < 0) throw ECompressionError(ZlibErrorText(Code));
  return Code;
}

int CheckDecompressResult(int Code) {
  if (Code < 0) throw EDecompressionError(ZlibErrorText(Code));
  return Code;
}

std::uint8_t* StreamDirectMemory(rtl::TStream* Stream, std::int64_t& Count) {
  Count = 0;
  auto* m = AsMemory(Stream);
  if (!m) return nullptr;
  std::int64_t pos = m->Position(), size = m->Size();
  if (pos > size) return nullptr;
  Count = size - pos;
  return static_cast<std::uint8_t*>(m->Memory()) + pos;
}

// Deliberate: only a growable memory stream counts, not every memory stream: one laid over a fixed block cannot take
// more bytes, and writing the output straight into it would run past its end.
bool StreamCanGrowInPlace(rtl::TStream* Stream) { return dynamic_cast<rtl::TMemoryStream*>(Stream) != nullptr; }

void GrowMemoryStream(rtl::TStream* Stream, std::int64_t NewSize) {
  Stream->SetSize(NewSize);
  if (auto* m = dynamic_cast<rtl::TMemoryStream*>(Stream)) m->SetSize(m->Capacity());
}

void DeflateStreamToStream(rtl::TStream* InStream, rtl::TStream* OutStream, int Level, const TZlibProgress& Progress,
                           void* Obj, bool UseDirectOut, std::uint8_t StreamType) {
  z_stream z;
  ZeroStream(z);
  rtl::ScopeExit end([&z] { deflateEnd(&z); });  // also after a failure, so zlib's memory is returned
  std::int64_t directLeft = 0;
  Bytef* direct = StreamDirectMemory(InStream, directLeft);
  std::vector<Bytef> inBuffer(direct ? 0 : kBufferSize);
  CompressOutput out(OutStream, UseDirectOut && StreamCanGrowInPlace(OutStream));
  int r = DeflateInitByType(z, Level, StreamType);
  if (r < 0) end.Dismiss();  // nothing to end
  CheckCompressResult(r);
  for (;;) {
    if (z.avail_in == 0) {
      if (direct) {
        z.next_in = direct;
        z.avail_in = uInt(std::min<std::int64_t>(directLeft, kMaxChunk));
        direct += z.avail_in;
        directLeft -= z.avail_in;
      } else {
        z.next_in = inBuffer.data();
        z.avail_in = uInt(std::max(0, InStream->Read(inBuffer.data(), kBufferSize)));
      }
      if (z.avail_in == 0) break;
    }
    if (z.avail_out == 0) out.Flush(z);
    CheckCompressResult(deflate(&z, Z_NO_FLUSH));
    if (Progress) {
      bool cancel = false;
      Progress(Obj, cancel, std::int64_t(z.total_in + z.total_out));
      if (cancel) break;
    }
  }
  do {
    if (z.avail_out == 0) out.Flush(z);
    r = CheckCompressResult(deflate(&z, Z_FINISH));
    out.Flush(z);
  } while (r != Z_STREAM_END);
  if (out.Direct()) OutStream->SetSize(OutStream->Position());
  if (inBuffer.empty())
    InStream->Seek(std::int64_t(z.total_in), rtl::soCurrent);
  else
    InStream->Seek(-std::int64_t(z.avail_in), rtl::soCurrent);
  end.Dismiss();
  CheckCompressResult(deflateEnd(&z));
}

void InflateStreamToStream(rtl::TStream* InStream, rtl::TStream* OutStream, void* Obj, const TZlibProgress& Progress) {
  z_stream z;
  ZeroStream(z);
  auto w = std::make_unique<InflateWork>();
  w->in = InStream;
  w->out = OutStream;
  w->obj = Obj;
  w->progress = &Progress;
  w->direct = StreamDirectMemory(InStream, w->directLeft);
  z_const unsigned char* first = nullptr;
  z.avail_in = InflateBackReadInput(w.get(), &first);
  z.next_in = const_cast<Bytef*>(first);
  if (w->error) std::rethrow_exception(w->error);
  w->format = DetectZlibStreamType(z);
  w->check = w->format == zsGZip ? crc32(0, nullptr, 0) : adler32(0, nullptr, 0);
  CheckDecompressResult(InflateBackInitVersioned(z, 15, w->window.data()));
  int r = inflateBack(&z, InflateBackReadInput, w.get(), InflateBackWriteOutput, w.get());
  int endResult = inflateBackEnd(&z);
  if (w->error) std::rethrow_exception(w->error);
  CheckDecompressResult(r);
  CheckDecompressResult(endResult);
  if (w->format == zsRaw)
    InStream->Seek(-std::int64_t(z.avail_in), rtl::soCurrent);
  else
    CheckTrailer(*w, z);
}

}  // namespace tmx
