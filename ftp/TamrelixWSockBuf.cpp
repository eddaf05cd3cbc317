#include "ftp/TamrelixWSockBuf.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace tmx {

TTmxBuffer::TTmxBuffer(std::int32_t nSize) { SetBufSize(nSize); }

void TTmxBuffer::SetBufSize(std::int32_t Value) {
  if (Value <= 0) Value = kDefaultBufSize;
  if (Value == FBufSize) return;
  Value = std::max(Value, WrCount);  // written bytes are kept
  auto fresh = std::make_unique<std::uint8_t[]>(Value);
  if (WrCount > 0) std::memcpy(fresh.get(), Buf.get(), WrCount);
  Buf = std::move(fresh);
  FBufSize = Value;
}

std::int32_t TTmxBuffer::Write(const void* Data, std::int32_t Offset, std::int32_t Len) {
  std::int32_t n = std::min(Len, FBufSize - WrCount);
  if (n <= 0) return 0;
  std::memcpy(Buf.get() + WrCount, static_cast<const std::uint8_t*>(Data) + Offset, n);
  WrCount += n;
  return n;
}

std::int32_t TTmxBuffer::Read(void* Data, std::int32_t Len) {
  std::int32_t n = std::min(Len, DataCount());
  if (n <= 0) return 0;
  std::memcpy(Data, Buf.get() + RdCount, n);
  return Remove(n);
}

const std::uint8_t* TTmxBuffer::Peek(std::int32_t& Len) const {
  Len = DataCount();
  return Len > 0 ? Buf.get() + RdCount : nullptr;
}

std::int32_t TTmxBuffer::Remove(std::int32_t Len) {
  std::int32_t n = std::max(0, std::min(Len, DataCount()));
  RdCount += n;
  if (RdCount >= WrCount) RdCount = WrCount = 0;  // all consumed: the whole capacity is free again
  return n;
}

TTmxBufferLinkedList::~TTmxBufferLinkedList() {
  while (TTmxBuffer* b = RemoveFromListHead()) delete b;
}

void TTmxBufferLinkedList::AddToListHead(TTmxBuffer* Buffer) {
  Buffer->FPrev = nullptr;
  Buffer->FNext = Head;
  if (Head)
    Head->FPrev = Buffer;
  else
    Tail = Buffer;
  Head = Buffer;
}

void TTmxBufferLinkedList::AddToListTail(TTmxBuffer* Buffer) {
  Buffer->FNext = nullptr;
  Buffer->FPrev = Tail;
  if (Tail)
    Tail->FNext = Buffer;
  else
    Head = Buffer;
  Tail = Buffer;
}

TTmxBuffer* TTmxBufferLinkedList::RemoveFromListHead() {
  TTmxBuffer* b = Head;
  if (!b) return nullptr;
  Head = b->FNext;
  if (Head)
    Head->FPrev = nullptr;
  else
    Tail = nullptr;
  b->FNext = b->FPrev = nullptr;
  return b;
}

TTmxBufferHandler::TTmxBufferHandler(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

void TTmxBufferHandler::Write(const void* Data, std::int32_t Offset, std::int32_t Len) {
  TTmxBuffer* target = FInUseList.Tail;
  for (;;) {
    if (!target) {
      target = FFreeList.RemoveFromListHead();
      if (!target) target = new TTmxBuffer(FBufSize);
      FInUseList.AddToListTail(target);
    }
    std::int32_t n = target->Write(Data, Offset, Len);
    if (n >= Len) return;
    Len -= n;
    Offset += n;
    target = nullptr;
  }
}

const std::uint8_t* TTmxBufferHandler::Peek(std::int32_t& Len) const {
  if (!FInUseList.Head) {
    Len = 0;
    return nullptr;
  }
  return FInUseList.Head->Peek(Len);
}

std::int32_t TTmxBufferHandler::Remove(std::int32_t Len) {
  if (Len < 0) throw rtl::Exception(u"TTmxBufferHandler.Remove: Invalid Len " + rtl::IntToStr(Len));
  TTmxBuffer* head = FInUseList.Head;
  if (!head) throw rtl::Exception(u"TTmxBufferHandler.Remove: nothing to remove");
  std::int32_t n = head->Remove(Len);
  if (head->DataCount() == 0) FFreeList.AddToListHead(FInUseList.RemoveFromListHead());
  return n;
}

void TTmxBufferHandler::DeleteAllData() {
  while (TTmxBuffer* b = FInUseList.RemoveFromListHead()) {
    b->RdCount = b->WrCount = 0;
    FFreeList.AddToListHead(b);
  }
}

std::int32_t TTmxBufferHandler::UniformBlockSize() const {
  if (FInUseList.Head) return 0;
  const std::int32_t size = FBufSize > 0 ? FBufSize : kDefaultBufSize;  // as a new TTmxBuffer takes it
  if (FSizeChanged)  // only then can a free buffer differ: the free list is not walked on every send
    for (const TTmxBuffer* b = FFreeList.Head; b; b = b->FNext)
      if (b->BufSize() != size) return 0;
  return size;
}

bool TTmxBufferHandler::IsEmpty() const { return !FInUseList.Head || FInUseList.Head->DataCount() == 0; }

}  // namespace tmx
