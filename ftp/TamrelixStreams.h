#pragma once
// A file stream with one block-aligned read/write buffer in front of the file handle. The file is touched
// only when the position leaves the buffered block, on Flush, SetSize and destruction; the stream keeps the
// file size itself.
#include <cstdint>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/streams.h"

namespace tmx {

class EBufferedStreamError : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EBufferedStreamError"; }
};

class TTmxBufferedFileStream : public rtl::TStream {
 public:
  // Mode: fmCreate (0xFF00) with the share mode in the low byte, or fmOpen* with share bits; write-only
  // access is opened read-write, since a block is read before it is written into. The buffer size is
  // rounded down to a multiple of 128 within 128..65536. Raise EFCreateError / EFOpenError.
  TTmxBufferedFileStream(const rtl::String& FileName, rtl::Word Mode, rtl::Integer BufferSize);
  TTmxBufferedFileStream(const rtl::String& FileName, rtl::Word Mode, rtl::Cardinal Rights, rtl::Integer BufferSize);
  ~TTmxBufferedFileStream() override;

  rtl::Integer Read(void* Buffer, rtl::Integer Count) override;
  rtl::Integer Write(const void* Buffer, rtl::Integer Count) override;
  using rtl::TStream::Seek;
  rtl::Int64 Seek(rtl::Int64 Offset, rtl::TSeekOrigin Origin) override;
  rtl::Int64 Size() override { return FFileSize; }
  void SetSize(rtl::Int64 NewSize) override;
  void Flush();

  rtl::Int64 FastSize() const { return FFileSize; }
  rtl::Word Mode() const { return FMode; }
  rtl::Integer BufferSize() const { return FBufSize; }

 private:
  void InitBuffer(rtl::Integer BufferSize);
  rtl::Int64 ReadFileSize();
  void FillBuffer();
  void FlushBuffer();
  // Copies into the buffer at FBufPos; bytes between the valid end and FBufPos become zeros.
  rtl::Integer CopyIn(const std::uint8_t* src, rtl::Integer count);

  rtl::THandle FHandle = rtl::INVALID_FILE_HANDLE;
  rtl::Int64 FFileSize = 0;
  rtl::Int64 FFileOffset = 0;  // file offset of the buffer's first byte, a multiple of FBufSize
  std::vector<std::uint8_t> FBuf;
  rtl::Integer FBufSize = 0;
  rtl::Integer FBufCount = 0;  // valid bytes in the buffer
  rtl::Integer FBufPos = 0;    // position relative to FFileOffset
  bool FDirty = false;
  rtl::Word FMode = 0;
};

}  // namespace tmx
