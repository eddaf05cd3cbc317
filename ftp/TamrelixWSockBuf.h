#pragma once
// The send queue of a socket: a chain of fixed-size buffers in use, with emptied buffers kept in a free list for
// reuse. The handler's operations do not lock: the caller holds Lock()/UnLock() around each use.
#include <cstdint>
#include <memory>

#include "ftp/TamrelixUtils.h"
#include "platform/rtl/classes.h"

namespace tmx {

constexpr std::int32_t kDefaultBufSize = 1460;

class TTmxBuffer {
 public:
  explicit TTmxBuffer(std::int32_t nSize);
  std::int32_t BufSize() const { return FBufSize; }
  void SetBufSize(std::int32_t Value);
  std::int32_t Write(const void* Data, std::int32_t Len) { return Write(Data, 0, Len); }
  std::int32_t Write(const void* Data, std::int32_t Offset, std::int32_t Len);
  std::int32_t Read(void* Data, std::int32_t Len);
  const std::uint8_t* Peek(std::int32_t& Len) const;
  std::int32_t Remove(std::int32_t Len);
  std::int32_t DataCount() const { return WrCount - RdCount; }

  std::unique_ptr<std::uint8_t[]> Buf;
  std::int32_t FBufSize = 0;
  std::int32_t WrCount = 0;
  std::int32_t RdCount = 0;
  TTmxBuffer* FNext = nullptr;
  TTmxBuffer* FPrev = nullptr;
};

class TTmxBufferLinkedList {
 public:
  ~TTmxBufferLinkedList();
  void AddToListHead(TTmxBuffer* Buffer);
  void AddToListTail(TTmxBuffer* Buffer);
  TTmxBuffer* RemoveFromListHead();
  TTmxBuffer* Head = nullptr;
  TTmxBuffer* Tail = nullptr;
};

class TTmxBufferHandler : public rtl::TComponent {
 public:
  explicit TTmxBufferHandler(rtl::TComponent* AOwner);
  void Lock() { FCritSect.Enter(); }
  void UnLock() { FCritSect.Leave(); }
  void Write(const void* Data, std::int32_t Len) { Write(Data, 0, Len); }
  void Write(const void* Data, std::int32_t Offset, std::int32_t Len);
  const std::uint8_t* Peek(std::int32_t& Len) const;
  std::int32_t Remove(std::int32_t Len);
  void DeleteAllData();
  bool IsEmpty() const;
  // The capacity of every buffer the next Write would fill, or 0 when they are not all alike: data already queued,
  // or a free buffer of another capacity (kept from before a change of BufSize).
  std::int32_t UniformBlockSize() const;
  std::int32_t BufSize() const { return FBufSize; }
  void SetBufSize(std::int32_t Value) {
    if (Value != FBufSize && (FInUseList.Head || FFreeList.Head)) FSizeChanged = true;
    FBufSize = Value;
  }
  const TTmxBufferLinkedList& InUse() const { return FInUseList; }
  const TTmxBufferLinkedList& FreeList() const { return FFreeList; }

 private:
  TTmxBufferLinkedList FInUseList;
  TTmxBufferLinkedList FFreeList;
  std::int32_t FBufSize = kDefaultBufSize;
  bool FSizeChanged = false;  // buffers may exist of a size made before the last change
  TTmxCriticalSection FCritSect;
};

}  // namespace tmx
