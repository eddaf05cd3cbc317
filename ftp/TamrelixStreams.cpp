#include "ftp/TamrelixStreams.h"

#include <algorithm>
#include <cstring>

namespace tmx {
namespace {

rtl::String OpenErrorText(const char16_t* pattern, const rtl::String& fileName) {
  rtl::String text = pattern;
  auto quote = text.find(u"%s");
  text.replace(quote, 2, rtl::ExpandFileName(fileName));
  text.replace(text.find(u"%s"), 2, rtl::SysErrorMessage(rtl::GetLastError()));
  return text;
}

}  // namespace

TTmxBufferedFileStream::TTmxBufferedFileStream(const rtl::String& FileName, rtl::Word Mode, rtl::Integer BufferSize)
    : TTmxBufferedFileStream(FileName, Mode, 0, BufferSize) {}

TTmxBufferedFileStream::TTmxBufferedFileStream(const rtl::String& FileName, rtl::Word Mode, rtl::Cardinal /*Rights*/,
                                               rtl::Integer BufferSize) {
  if ((Mode & rtl::fmCreate) == rtl::fmCreate) {
    rtl::Word share = Mode & 0xFF;
    FHandle = rtl::FileCreate(FileName, share == 0xFF ? rtl::fmShareExclusive : share);
    if (FHandle == rtl::INVALID_FILE_HANDLE)
      throw rtl::EFCreateError(OpenErrorText(u"Cannot create file \"%s\". %s", FileName));
  } else {
    if ((Mode & 3) == rtl::fmOpenWrite) Mode = rtl::Word((Mode & ~3) | rtl::fmOpenReadWrite);
    FHandle = rtl::FileOpen(FileName, Mode);
    if (FHandle == rtl::INVALID_FILE_HANDLE)
      throw rtl::EFOpenError(OpenErrorText(u"Cannot open file \"%s\". %s", FileName));
  }
  FMode = Mode;
  rtl::ScopeExit unopened([this] { rtl::FileClose(FHandle); });  // the destructor does not run for a failed constructor
  InitBuffer(BufferSize);
  unopened.Dismiss();
}

TTmxBufferedFileStream::~TTmxBufferedFileStream() {
  if (FHandle == rtl::INVALID_FILE_HANDLE) return;
  try {
    if (FDirty) FlushBuffer();
  } catch (const rtl::Exception&) {
    // A destructor cannot report; the bytes that could not be written are lost with the stream.
  }
  rtl::FileClose(FHandle);
}

void TTmxBufferedFileStream::InitBuffer(rtl::Integer BufferSize) {
  FBufSize = BufferSize < 128 ? 128 : BufferSize > 65536 ? 65536 : BufferSize / 128 * 128;
  FBuf.assign(static_cast<std::size_t>(FBufSize), 0);
  FFileSize = ReadFileSize();
  FBufCount = 0;
  FFileOffset = 0;
  FBufPos = 0;
  FDirty = false;
}

rtl::Int64 TTmxBufferedFileStream::ReadFileSize() {
  rtl::Int64 here = rtl::FileSeek(FHandle, 0, rtl::soCurrent);
  rtl::Int64 size = rtl::FileSeek(FHandle, 0, rtl::soEnd);
  rtl::FileSeek(FHandle, here, rtl::soBeginning);
  if (size < 0) throw EBufferedStreamError(u"Cannot determine correct file size");
  return size;
}

void TTmxBufferedFileStream::FillBuffer() {
  if (rtl::FileSeek(FHandle, FFileOffset, rtl::soBeginning) != FFileOffset)
    throw EBufferedStreamError(u"Seek before read from file failed");
  rtl::Integer got = rtl::FileRead(FHandle, FBuf.data(), FBufSize);
  if (got < 0) {
    FBufCount = 0;
    throw EBufferedStreamError(rtl::SysErrorMessage(rtl::GetLastError()));
  }
  FBufCount = got;
}

void TTmxBufferedFileStream::FlushBuffer() {
  if (rtl::FileSeek(FHandle, FFileOffset, rtl::soBeginning) != FFileOffset)
    throw EBufferedStreamError(u"Seek before write to file failed");
  if (rtl::FileWrite(FHandle, FBuf.data(), FBufCount) != FBufCount)
    throw EBufferedStreamError(u"Could not write to file");  // stays dirty: a later flush tries again
  FDirty = false;
}

void TTmxBufferedFileStream::Flush() {
  if (FDirty && FHandle != rtl::INVALID_FILE_HANDLE && !FBuf.empty()) FlushBuffer();
}

rtl::Integer TTmxBufferedFileStream::Read(void* Buffer, rtl::Integer Count) {
  // Deliberate: a count of 0 or less, or a position at or past the end, reads nothing and answers 0, never a
  // negative count that a caller would take for bytes read or an error.
  if (FHandle == rtl::INVALID_FILE_HANDLE || Count <= 0) return 0;
  rtl::Int64 left = FFileSize - (FFileOffset + FBufPos);
  if (left <= 0) return 0;
  if (Count > left) Count = static_cast<rtl::Integer>(left);
  auto dst = static_cast<std::uint8_t*>(Buffer);
  if (FBufCount == 0) FillBuffer();
  rtl::Integer n = std::clamp(FBufCount - FBufPos, 0, Count);
  std::memcpy(dst, FBuf.data() + FBufPos, static_cast<std::size_t>(n));
  FBufPos += n;
  rtl::Integer done = n;
  while (done < Count) {
    if (FDirty) FlushBuffer();
    FBufPos = 0;
    FFileOffset += FBufSize;
    FillBuffer();
    n = std::min(Count - done, FBufCount);
    if (n <= 0) break;
    std::memcpy(dst + done, FBuf.data(), static_cast<std::size_t>(n));
    FBufPos = n;
    done += n;
  }
  return done;
}

rtl::Integer TTmxBufferedFileStream::CopyIn(const std::uint8_t* src, rtl::Integer count) {
  rtl::Integer n = std::min(count, FBufSize - FBufPos);
  if (FBufPos > FBufCount)  // a gap after a seek past the end reads back as zeros
    std::memset(FBuf.data() + FBufCount, 0, static_cast<std::size_t>(FBufPos - FBufCount));
  std::memcpy(FBuf.data() + FBufPos, src, static_cast<std::size_t>(n));
  FDirty = true;
  FBufPos += n;
  if (FBufPos > FBufCount) {
    FBufCount = FBufPos;
    FFileSize = std::max(FFileSize, FFileOffset + FBufCount);
  }
  return n;
}

rtl::Integer TTmxBufferedFileStream::Write(const void* Buffer, rtl::Integer Count) {
  if (FHandle == rtl::INVALID_FILE_HANDLE) return 0;
  if (Count <= 0) return Count;
  auto src = static_cast<const std::uint8_t*>(Buffer);
  if (FBufCount == 0 && FFileOffset <= FFileSize) FillBuffer();  // keep the file's bytes around the write
  rtl::Integer done = CopyIn(src, Count);
  while (done < Count) {
    FlushBuffer();
    FBufPos = 0;
    FFileOffset += FBufSize;
    if (FFileOffset < FFileSize)
      FillBuffer();
    else
      FBufCount = 0;
    done += CopyIn(src + done, Count - done);
  }
  return Count;
}

rtl::Int64 TTmxBufferedFileStream::Seek(rtl::Int64 Offset, rtl::TSeekOrigin Origin) {
  if (FHandle == rtl::INVALID_FILE_HANDLE) return 0;
  rtl::Int64 pos;
  switch (Origin) {
    case rtl::soBeginning: pos = Offset; break;
    case rtl::soCurrent: pos = FFileOffset + FBufPos + Offset; break;
    case rtl::soEnd: pos = FFileSize + Offset; break;
    default: return -1;
  }
  if (pos < 0) return -1;
  rtl::Int64 block = pos / FBufSize * FBufSize;
  if (block != FFileOffset) {
    if (FDirty) FlushBuffer();
    FFileOffset = block;
    FBufCount = 0;
  }
  FBufPos = static_cast<rtl::Integer>(pos - FFileOffset);
  return pos;
}

void TTmxBufferedFileStream::SetSize(rtl::Int64 NewSize) {
  if (FHandle == rtl::INVALID_FILE_HANDLE) return;
  Seek(NewSize, rtl::soBeginning);
  if (!rtl::FileSetSize(FHandle, NewSize)) throw EBufferedStreamError(u"Error setting stream size");
  FFileSize = NewSize;
  // The loaded block follows the new end: bytes past it would otherwise be written back by the next flush,
  // and bytes the file gained read as zeros.
  if (FBufCount > 0) {
    auto count = static_cast<rtl::Integer>(std::clamp<rtl::Int64>(NewSize - FFileOffset, 0, FBufSize));
    if (count > FBufCount) std::memset(FBuf.data() + FBufCount, 0, static_cast<std::size_t>(count - FBufCount));
    FBufCount = count;
  }
}

}  // namespace tmx
