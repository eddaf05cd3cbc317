#pragma once
// A list of fixed-size records held by value in one contiguous block. Records are copied in, addressed by
// index and copied out; the list never interprets their bytes. The console's in-memory model is built from
// such lists, so their growth steps and strides are part of its behaviour.
#include <span>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace console {

class EtdException : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EtdException"; }
};

// Raised for every misuse of a record list; the list is left unchanged.
class EtdArrayException : public EtdException {
 public:
  using EtdException::EtdException;
  const char* ClassName() const override { return "EtdArrayException"; }
};

class TtdRecordList {
 public:
  explicit TtdRecordList(rtl::Integer elementSize);
  ~TtdRecordList();
  TtdRecordList(const TtdRecordList&) = delete;
  TtdRecordList& operator=(const TtdRecordList&) = delete;

  rtl::Integer Add(const void* item);
  // Adds a record at the end as Add does and returns it, for the caller to write whole: a caller that knows the
  // record's type copies it in fewer steps than Add, which knows only its size.
  void* AddSpace();
  // Adds n records at the end at once and returns the first of them, for the caller to write every one.
  void* AddSpace(rtl::Integer n);
  void Insert(rtl::Integer index, const void* item);
  void Delete(rtl::Integer index);
  void Clear();
  void Move(rtl::Integer from, rtl::Integer to);
  void Exchange(rtl::Integer i, rtl::Integer j);
  void* rlGetItem(rtl::Integer index) const;
  void* First() const { return array_; }
  void* Last() const;  // nil for an empty list

  // Typed view of an element; T must be the record the list was created for.
  template <class T>
  T& Item(rtl::Integer index) const {
    return *static_cast<T*>(rlGetItem(index));
  }
  // All records as a typed range, for scans; T's size must be the list's stride.
  template <class T>
  std::span<T> Items() const {
    static_assert(sizeof(T) % 4 == 0);
    if (sizeof(T) != static_cast<std::size_t>(elementSize_)) throw EtdException(u"TtdRecordList: wrong record type");
    return {reinterpret_cast<T*>(array_), static_cast<std::size_t>(count_)};
  }

  rtl::Integer Count() const { return count_; }
  void SetCount(rtl::Integer v);
  rtl::Integer Capacity() const { return capacity_; }
  void SetCapacity(rtl::Integer v);
  rtl::Integer ElementSize() const { return elementSize_; }
  rtl::Integer ActualElementSize() const { return actElemSize_; }
  rtl::Integer MaxElementCount() const { return maxElemCount_; }
  bool IsSorted() const { return isSorted_; }
  const rtl::AnsiString& Name() const { return name_; }
  void SetName(const rtl::AnsiString& name);  // kept to 31 characters

 private:
  enum class Error { IndexOutOfBounds, NilItem, AtMaxCapacity, CapacityTooLarge };
  [[noreturn]] void Fail(Error kind, const char* method, rtl::Integer index) const;
  void CheckIndex(rtl::Integer index, const char* method) const;
  void Expand();
  std::byte* At(rtl::Integer index) const { return array_ + static_cast<std::size_t>(index) * elementSize_; }

  rtl::Integer actElemSize_;
  std::byte* array_ = nullptr;
  rtl::Integer count_ = 0;
  rtl::Integer capacity_ = 0;
  rtl::Integer elementSize_;
  bool isSorted_ = true;
  rtl::Integer maxElemCount_;
  mutable rtl::AnsiString name_;
};

}  // namespace console
