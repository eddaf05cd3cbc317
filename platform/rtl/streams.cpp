#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/rtl/strings.h"

namespace rtl {

// ---- TStream ---------------------------------------------------------------------------------------------

namespace {
constexpr Int64 kPiece = 0x40000000;
}  // namespace

void ReadError() { throw EReadError(u"Ошибка чтения из потока"); }

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  for (Int64 done = 0; done < Count;) {
    auto n = static_cast<Integer>(std::min(Count - done, kPiece));
    if (Read(static_cast<char*>(Buffer) + done, n) != n) ReadError();
    done += n;
  }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  for (Int64 done = 0; done < Count;) {
    auto n = static_cast<Integer>(std::min(Count - done, kPiece));
    if (Write(static_cast<const char*>(Buffer) + done, n) != n) throw EWriteError(u"Ошибка записи в поток");
    done += n;
  }
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  constexpr Integer kChunk = 0xF000;
  std::vector<Byte> buffer(static_cast<size_t>(std::min<Int64>(std::max<Int64>(Count, 0), kChunk)));
  Int64 copied = 0;
  while (copied < Count) {
    auto n = static_cast<Integer>(std::min<Int64>(Count - copied, kChunk));
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    copied += n;
  }
  return copied;
}

Integer TStream::Seek(Integer Offset, Word Origin) {
  return static_cast<Integer>(Seek(static_cast<Int64>(Offset), static_cast<TSeekOrigin>(Origin)));
}

Int64 TStream::Position() { return Seek(Int64(0), soCurrent); }

Int64 TStream::Size() {
  Int64 pos = Seek(Int64(0), soCurrent);
  Int64 size = Seek(Int64(0), soEnd);
  Seek(pos, soBeginning);
  return size;
}

// ---- THandleStream / TFileStream -------------------------------------------------------------------------

Integer THandleStream::Read(void* Buffer, Integer Count) {
  Integer n = FileRead(handle_, Buffer, Count);
  return n < 0 ? 0 : n;
}

Integer THandleStream::Write(const void* Buffer, Integer Count) {
  Integer n = FileWrite(handle_, Buffer, Count);
  return n < 0 ? 0 : n;
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) { return FileSeek(handle_, Offset, Origin); }

void THandleStream::SetSize(Int64 NewSize) {
  if (!FileSetSize(handle_, NewSize)) RaiseLastOSError();
  Seek(NewSize, soBeginning);
}

TFileStream::TFileStream(const String& AFileName, Word Mode)
    : THandleStream(INVALID_FILE_HANDLE), file_name_(AFileName) {
  bool create = (Mode & fmCreate) == fmCreate;
  if (create) {
    Cardinal share = Mode & 0xFF;
    handle_ = FileCreate(AFileName, share == 0xFF ? fmShareExclusive : share);
  } else {
    handle_ = FileOpen(AFileName, Mode);
  }
  if (handle_ != INVALID_FILE_HANDLE) return;
  String reason = SysErrorMessage(GetLastError());
  if (create) throw EFCreateError(Format(u"Невозможно создать файл \"%s\". %s", {ExpandFileName(AFileName), reason}));
  throw EFOpenError(Format(u"Невозможно открыть файл \"%s\". %s", {ExpandFileName(AFileName), reason}));
}

TFileStream::~TFileStream() {
  if (handle_ != INVALID_FILE_HANDLE) FileClose(handle_);
}

// ---- memory streams --------------------------------------------------------------------------------------

void TStreamBlock::resize(std::size_t n) {
  if (n == 0) {
    bytes_.reset();
  } else {
    auto* grown = static_cast<Byte*>(std::realloc(bytes_.get(), n));
    if (!grown) throw std::bad_alloc();
    (void)bytes_.release();
    bytes_.reset(grown);
  }
  size_ = n;
}

void TStreamBlock::assign(const Byte* first, const Byte* last) {
  resize(static_cast<std::size_t>(last - first));
  if (first != last) std::memcpy(data(), first, size_);
}

Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0 || position_ < 0 || position_ >= size_) return 0;
  auto n = static_cast<Integer>(std::min<Int64>(Count, size_ - position_));
  std::memcpy(Buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: position_ = Offset; break;
    case soCurrent: position_ += Offset; break;
    case soEnd: position_ = size_ + Offset; break;
  }
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) { Stream->WriteBuffer(data_.data(), size_); }

void TCustomMemoryStream::SaveToFile(const String& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToStream(&stream);
}

namespace {
constexpr Int64 kMemoryDelta = 0x2000;
Int64 RoundToDelta(Int64 n) { return (n + kMemoryDelta - 1) & ~(kMemoryDelta - 1); }
}  // namespace

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  if (NewCapacity > 0 && NewCapacity != size_) NewCapacity = RoundToDelta(NewCapacity);
  Reallocate(std::max(NewCapacity, size_));
}

void TMemoryStream::Reallocate(Int64 NewCapacity) {
  if (NewCapacity != Capacity()) data_.resize(static_cast<size_t>(NewCapacity));
}

// Growth by at least half the capacity: a stream written block by block copies each byte a bounded number of
// times in all, where growing to each new end would copy the whole stream on every block.
void TMemoryStream::GrowFor(Int64 End) {
  if (End > Capacity()) Reallocate(RoundToDelta(std::max(End, Capacity() + Capacity() / 2)));
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) NewSize = 0;
  GrowFor(NewSize);
  if (NewSize > size_) std::memset(data_.data() + size_, 0, static_cast<size_t>(NewSize - size_));
  size_ = NewSize;
  if (position_ > NewSize) position_ = NewSize;
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0 || position_ < 0) return 0;
  Int64 end = position_ + Count;
  if (end > size_) {
    GrowFor(end);
    // A gap left by a seek past the end reads as zeros; the written bytes need no filling.
    if (position_ > size_) std::memset(data_.data() + size_, 0, static_cast<size_t>(position_ - size_));
    size_ = end;
  }
  std::memcpy(data_.data() + position_, Buffer, Count);
  position_ = end;
  return Count;
}

void TMemoryStream::Clear() {
  size_ = 0;
  position_ = 0;
  data_.resize(0);
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  ReadFrom(Stream, Stream->Size());
}

void TMemoryStream::ReadFrom(TStream* Stream, Int64 Count) {
  Count = std::max<Int64>(Count, 0);
  // Read straight into the block, not cleared first: every byte below the new size is then read. A read that fails
  // leaves the stream as the new size's zeros would.
  GrowFor(Count);
  try {
    Stream->ReadBuffer(data_.data(), Count);
  } catch (...) {
    std::memset(data_.data(), 0, static_cast<size_t>(Count));
    size_ = Count;
    position_ = std::min(position_, Count);
    throw;
  }
  size_ = Count;
  position_ = std::min(position_, Count);
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

TBytesStream::TBytesStream(const TBytes& ABytes) {
  SetSize(static_cast<Int64>(ABytes.size()));
  std::copy(ABytes.begin(), ABytes.end(), data_.data());
}

TBytes TBytesStream::Bytes() const { return TBytes(data_.data(), data_.data() + size_); }

TStringStream::TStringStream(const AnsiString& AString) : TBytesStream(TBytes(AString.begin(), AString.end())) {}

AnsiString TStringStream::DataString() const {
  return AnsiString(reinterpret_cast<const char*>(data_.data()), static_cast<size_t>(size_));
}

AnsiString TStringStream::ReadString(Integer Count) {
  AnsiString s(static_cast<size_t>(std::max(0, Count)), '\0');
  s.resize(static_cast<size_t>(Read(s.data(), Count)));
  return s;
}

void TStringStream::WriteString(const AnsiString& AString) {
  WriteBuffer(AString.data(), static_cast<Int64>(AString.size()));
}

}  // namespace rtl
