#include "console/TDRecLst.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rtl/strings.h"

namespace console {

namespace {
constexpr rtl::Integer kMaxBytes = 2147483647;
}

TtdRecordList::TtdRecordList(rtl::Integer elementSize) : actElemSize_(elementSize) {
  if (elementSize < 1 || elementSize > kMaxBytes - 3)
    throw EtdException(u"TtdRecordList: the element size must lie between 1 and 2147483644");
  elementSize_ = (elementSize + 3) & ~3;
  maxElemCount_ = kMaxBytes / elementSize_;
}

TtdRecordList::~TtdRecordList() { std::free(array_); }

void TtdRecordList::Fail(Error kind, const char* method, rtl::Integer index) const {
  static const char16_t* const patterns[] = {
      u"%s.%s.%s: index out of bounds (list \"%s\", index %d)",
      u"%s.%s.%s: nil record (list \"%s\", index %d)",
      u"%s.%s.%s: the list is at its maximum capacity (list \"%s\", %d)",
      u"%s.%s.%s: capacity above the maximum (list \"%s\", %d)",
  };
  if (name_.empty()) name_ = "-unnamed-";
  throw EtdArrayException(rtl::Format(patterns[static_cast<int>(kind)],
                                      {rtl::String(u"TDRecLst"), rtl::String(u"TtdRecordList"),
                                       rtl::AnsiToString(method), rtl::AnsiToString(name_), rtl::Int64(index)}));
}

void TtdRecordList::CheckIndex(rtl::Integer index, const char* method) const {
  if (index < 0 || index >= count_) Fail(Error::IndexOutOfBounds, method, index);
}

void TtdRecordList::SetName(const rtl::AnsiString& name) { name_ = name.substr(0, 31); }

rtl::Integer TtdRecordList::Add(const void* item) {
  Insert(count_, item);
  return count_ - 1;
}

void TtdRecordList::Insert(rtl::Integer index, const void* item) {
  if (!item) Fail(Error::NilItem, "Insert", index);
  if (index < 0 || index > count_) Fail(Error::IndexOutOfBounds, "Insert", index);
  if (count_ == capacity_) Expand();
  if (index < count_) std::memmove(At(index + 1), At(index), static_cast<std::size_t>(count_ - index) * elementSize_);
  std::memcpy(At(index), item, actElemSize_);
  isSorted_ = count_ == 0;
  ++count_;
}

void* TtdRecordList::AddSpace() {
  if (count_ == capacity_) Expand();
  isSorted_ = count_ == 0;
  return At(count_++);
}

void* TtdRecordList::AddSpace(rtl::Integer n) {
  if (n < 0) Fail(Error::IndexOutOfBounds, "AddSpace", n);
  if (n > maxElemCount_ - count_) Fail(Error::AtMaxCapacity, "rlExpand", 0);
  // Grown by the steps single additions take, so the list ends as large as it would.
  while (capacity_ - count_ < n) Expand();
  if (n > 0) isSorted_ = count_ == 0 && n == 1;
  void* first = At(count_);
  count_ += n;
  return first;
}

void* TtdRecordList::rlGetItem(rtl::Integer index) const {
  CheckIndex(index, "rlGetItem");
  return At(index);
}

void* TtdRecordList::Last() const { return count_ ? At(count_ - 1) : nullptr; }

void TtdRecordList::Delete(rtl::Integer index) {
  CheckIndex(index, "Delete");
  --count_;
  if (index < count_) std::memmove(At(index), At(index + 1), static_cast<std::size_t>(count_ - index) * elementSize_);
  if (count_ <= 1) isSorted_ = true;
}

void TtdRecordList::Clear() {
  count_ = 0;
  isSorted_ = true;
}

void TtdRecordList::Move(rtl::Integer from, rtl::Integer to) {
  CheckIndex(from, "Move");
  CheckIndex(to, "Move");
  if (from == to) return;
  std::vector<std::byte> saved(At(from), At(from) + elementSize_);
  Delete(from);
  Insert(to, saved.data());
  isSorted_ = false;
}

void TtdRecordList::Exchange(rtl::Integer i, rtl::Integer j) {
  CheckIndex(i, "Exchange");
  CheckIndex(j, "Exchange");
  std::swap_ranges(At(i), At(i) + elementSize_, At(j));
  isSorted_ = false;
}

void TtdRecordList::Expand() {
  if (capacity_ == maxElemCount_) Fail(Error::AtMaxCapacity, "rlExpand", 0);
  rtl::Integer next = capacity_ == 0 ? 4 : capacity_ <= 63 ? capacity_ + 16 : capacity_ + capacity_ / 4;
  SetCapacity(next > maxElemCount_ ? maxElemCount_ : next);
}

void TtdRecordList::SetCapacity(rtl::Integer v) {
  if (v == capacity_) return;
  // Deliberate: a negative capacity is none a block can have: refused as one above the maximum is.
  if (v < 0 || v > maxElemCount_) Fail(Error::CapacityTooLarge, "rlSetCapacity", 0);
  if (v == 0) {
    std::free(array_);
    array_ = nullptr;
  } else {
    void* grown = std::realloc(array_, static_cast<std::size_t>(v) * elementSize_);
    if (!grown) throw rtl::EOutOfMemory(u"Out of memory");
    array_ = static_cast<std::byte*>(grown);
  }
  if (v < capacity_ && v < count_) count_ = v;
  capacity_ = v;
}

void TtdRecordList::SetCount(rtl::Integer v) {
  if (v == count_) return;
  // Deliberate: a negative count is none a list can have: refused as an index out of its range, before anything
  // changes.
  if (v < 0) Fail(Error::IndexOutOfBounds, "SetCount", v);
  if (v > capacity_) SetCapacity(v);
  if (v > count_) {
    std::memset(At(count_), 0, static_cast<std::size_t>(v - count_) * elementSize_);
    isSorted_ = false;
  }
  count_ = v;
}

}  // namespace console
