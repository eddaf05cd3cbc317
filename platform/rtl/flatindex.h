#pragma once
// Where each name is among names held elsewhere (an ini file's sections and keys, a skin's sections and the names a
// load makes): positions kept in an open-addressed array by a hash of their names, at most half full. Each slot keeps
// its name's hash beside the position, so a probe looks at a name only when the hashes agree and growing never reads
// a name again. The names themselves stay with their holder, which gives the name at a position when asked: the
// index is one block however many names it holds, and an index with none holds no block at all.
//
// Names compare unit for unit, or with ASCII letters alike in either case (the ini file's names, as its platform
// compares them). The hash follows the same rule: names the rule tells apart hash apart but for chance, so names
// made to collide cost no more than names that are equal. Nor can names be made to collide: the hash starts from a
// seed drawn once per process, so names that share their slots in one run (an options file made so that every
// probe walks all the names before it) are spread in the next.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace rtl {

enum class NameCase : std::uint8_t {
  Exact,      // every unit as it is
  AsciiAlike  // 'a'..'z' alike with 'A'..'Z'; every other unit as it is
};

// Whether two names are equal under the rule: the units compared as bytes first, many at a time; names equal but
// for case are then told unit by unit, which stops at the first unit of names that differ.
bool SameName(std::u16string_view A, std::u16string_view B, NameCase Case);

class FlatIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  explicit FlatIndex(NameCase Case = NameCase::Exact) : case_(Case) {}

  // Eight bytes at a time, the high half of a last product: every bit of the name has a part in the low bits that
  // choose the slot. Names equal under Case hash alike. Seed 0 gives the same hash in every process.
  static std::uint32_t Hash(std::u16string_view Name, NameCase Case, std::uint64_t Seed = ProcessSeed());
  // The seed this process's indexes hash by, drawn from the system's random source at its first use.
  static std::uint64_t ProcessSeed();

  NameCase Case() const { return case_; }
  // Empties the index and sets the rule its names are found by.
  void Reset(NameCase Case) {
    Clear();
    case_ = Case;
  }
  void Clear() { slots_.reset(), size_ = used_ = 0; }
  bool Empty() const { return used_ == 0; }
  std::size_t Count() const { return used_; }
  // Room for Count names in all, so that adding them grows the index no more.
  void Reserve(std::size_t Count);

  // The position of the name equal to Name, npos for none. Names(position) gives the name at a position.
  template <class NameAt>
  std::size_t Find(std::u16string_view Name, NameAt&& Names) const {
    if (used_ == 0) return npos;
    const std::uint32_t hash = Hash(Name, case_);
    for (std::size_t i = hash & (size_ - 1); slots_[i].at; i = (i + 1) & (size_ - 1))
      if (slots_[i].hash == hash && SameName(Names(slots_[i].at - 1), Name, case_)) return slots_[i].at - 1;
    return npos;
  }
  // Position At for Name, which the caller knows is not in the index yet.
  void Add(std::u16string_view Name, std::size_t At) { Place(Hash(Name, case_), At); }
  // Position At for Name unless a name equal to it is there already (the first of a name stays): the position the
  // index holds for the name after, found and placed by one probe.
  template <class NameAt>
  std::size_t AddFirst(std::u16string_view Name, std::size_t At, NameAt&& Names) {
    Room();
    const std::uint32_t hash = Hash(Name, case_);
    std::size_t i = hash & (size_ - 1);
    for (; slots_[i].at; i = (i + 1) & (size_ - 1))
      if (slots_[i].hash == hash && SameName(Names(slots_[i].at - 1), Name, case_)) return slots_[i].at - 1;
    Take(i, hash, At);
    return At;
  }

 private:
  struct Slot {
    std::uint32_t hash, at;  // at: the position + 1, 0 for a free slot
  };
  // Room for one more name: at most half the slots taken, so that every probe ends at a free slot.
  void Room() {
    if ((used_ + 1) * 2 > size_) Renew(size_ ? size_ * 2 : kLeastSlots);
  }
  void Place(std::uint32_t Hash, std::size_t At);
  void Take(std::size_t Slot, std::uint32_t Hash, std::size_t At);
  void Renew(std::size_t Size);  // Size slots (a power of two), the positions held placed again

  static constexpr std::size_t kLeastSlots = 16;
  std::unique_ptr<Slot[]> slots_;
  std::size_t size_ = 0, used_ = 0;
  NameCase case_;
};

}  // namespace rtl
