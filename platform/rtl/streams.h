#pragma once
// Streams with the platform's semantics: TStream and its handle, file, memory, bytes and 8-bit string
// streams. Seeking is 64-bit; a seek past the end is allowed and a later write fills the gap with zeros.
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/files.h"

namespace rtl {

using TBytes = std::vector<Byte>;

// Raises the EReadError of a stream that holds less than its reader needs ("Ошибка чтения из потока"): also
// for counts read from a stream that promise more than it holds.
[[noreturn]] void ReadError();

class TStream : public TObject {
 public:
  // The number of bytes moved (0 at the end or on failure).
  virtual Integer Read(void* Buffer, Integer Count) = 0;
  virtual Integer Write(const void* Buffer, Integer Count) = 0;
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;
  // The 32-bit form: the 64-bit Seek with the offset sign-extended. A class overriding only one of the two
  // brings the other into scope with `using TStream::Seek;`.
  virtual Integer Seek(Integer Offset, Word Origin);

  // Raise EReadError (ReadError) / EWriteError "Ошибка записи в поток" on a short transfer. Counts beyond the
  // range of Read and Write are moved in pieces.
  void ReadBuffer(void* Buffer, Int64 Count);
  void WriteBuffer(const void* Buffer, Int64 Count);
  // Copies Count bytes from Source's position; Count 0 copies all of Source from its start.
  Int64 CopyFrom(TStream* Source, Int64 Count);

  Int64 Position();
  void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize) {}
};

// A stream over a file handle it does not own.
class THandleStream : public TStream {
 public:
  explicit THandleStream(THandle AHandle) : handle_(AHandle) {}
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  using TStream::Seek;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;  // EOSError on failure; leaves the position at NewSize
  THandle Handle() const { return handle_; }

 protected:
  THandle handle_;
};

// Opens (fmOpenRead/Write/ReadWrite with share bits) or creates (fmCreate | share bits, | fmExclusive for a new
// file only) the file; raises EFCreateError "Невозможно создать файл \"%s\". %s" or EFOpenError "Невозможно
// открыть файл \"%s\". %s" with the expanded name and the system's text.
class TFileStream : public THandleStream {
 public:
  TFileStream(const String& AFileName, Word Mode);
  ~TFileStream() override;
  const String& FileName() const { return file_name_; }

 private:
  String file_name_;
};

// The block of a memory stream; its size is the stream's capacity. Resizing keeps the bytes below the new size and
// leaves the rest uncleared (the stream writes or zero-fills every byte below its own size before it is read), and
// a large block grows in place where the allocator can remap it: a stream written block by block neither clears
// nor copies its whole length at each growth.
class TStreamBlock {
 public:
  Byte* data() { return bytes_.get(); }
  const Byte* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  void resize(std::size_t n);  // std::bad_alloc when the memory is not there, the block unchanged
  void assign(const Byte* first, const Byte* last);

 private:
  struct Free {
    void operator()(Byte* p) const { std::free(p); }
  };
  std::unique_ptr<Byte, Free> bytes_;
  std::size_t size_ = 0;
};

class TCustomMemoryStream : public TStream {
 public:
  Integer Read(void* Buffer, Integer Count) override;
  using TStream::Seek;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return size_; }
  void* Memory() { return data_.data(); }
  void SaveToStream(TStream* Stream);
  void SaveToFile(const String& FileName);

 protected:
  TStreamBlock data_;
  Int64 size_ = 0;
  Int64 position_ = 0;
};

class TMemoryStream : public TCustomMemoryStream {
 public:
  Integer Write(const void* Buffer, Integer Count) override;
  void SetSize(Int64 NewSize) override;  // new bytes are zero
  void Clear();
  Int64 Capacity() const { return static_cast<Int64>(data_.size()); }
  void SetCapacity(Int64 NewCapacity);   // rounded up to 8 KB steps; writing past it grows it by half or more
  void LoadFromStream(TStream* Stream);  // all of Stream, from its start
  // Count bytes of Stream from its position, in place of the contents (the position kept within them).
  void ReadFrom(TStream* Stream, Int64 Count);
  void LoadFromFile(const String& FileName);

 private:
  void Reallocate(Int64 NewCapacity);
  void GrowFor(Int64 End);
};

class TBytesStream : public TMemoryStream {
 public:
  TBytesStream() = default;
  explicit TBytesStream(const TBytes& ABytes);
  TBytes Bytes() const;  // the first Size bytes
};

// 8-bit bytes (no conversion).
class TStringStream : public TBytesStream {
 public:
  TStringStream() = default;
  explicit TStringStream(const AnsiString& AString);
  AnsiString DataString() const;
  AnsiString ReadString(Integer Count);
  void WriteString(const AnsiString& AString);
};

}  // namespace rtl
