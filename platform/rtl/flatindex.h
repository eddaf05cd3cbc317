#pragma once
// Where each key is among keys held elsewhere, in a list or table that gives the key at each position: positions kept
// in an open-addressed array by a hash of their keys, at most half full. Each slot keeps its key's hash beside the
// position, so a probe looks at a key only when the hashes agree and growing never reads a key again. The keys
// themselves stay with their holder, which gives the key at a position when asked: the index is one block however many
// keys it holds, and an index with none holds no block at all. A rule (`BasicFlatIndex<Rule>`) says how a key hashes
// and when two keys are the same; `FlatIndex` finds names by `NameRule`.
//
// Names compare unit for unit, or with ASCII letters alike in either case (the ini file's names, as its platform
// compares them). The hash follows the same rule: names the rule tells apart hash apart but for chance, so names
// made to collide cost no more than names that are equal. Nor can names be made to collide: the hash starts from a
// seed drawn once per process, so names that share their slots in one run (an options file made so that every
// probe walks all the names before it) are spread in the next.
#include <algorithm>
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

// The block of slots an index keeps, whatever its keys: a position and its key's hash in each.
class FlatSlots {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  void Clear() { slots_.reset(), size_ = used_ = 0; }
  // Empties the index but keeps its block: for an index that is filled again at once to about the same size.
  void Forget() {
    if (used_) std::fill_n(slots_.get(), size_, Slot{}), used_ = 0;
  }
  bool Empty() const { return used_ == 0; }
  std::size_t Count() const { return used_; }
  // Room for Count keys in all, so that adding them grows the index no more.
  void Reserve(std::size_t Count);

 protected:
  struct Slot {
    std::uint32_t hash, at;  // at: the position + 1, 0 for a free slot
  };
  // Room for one more key: at most half the slots taken, so that every probe ends at a free slot.
  void Room() {
    if ((used_ + 1) * 2 > size_) Renew(size_ ? size_ * 2 : kLeastSlots);
  }
  void Place(std::uint32_t Hash, std::size_t At);
  void Take(std::size_t Slot, std::uint32_t Hash, std::size_t At);
  void Renew(std::size_t Size);  // Size slots (a power of two), the positions held placed again

  static constexpr std::size_t kLeastSlots = 16;
  std::unique_ptr<Slot[]> slots_;
  std::size_t size_ = 0, used_ = 0;
};

// An index of keys by Rule: `Rule::Key`, `std::uint32_t Rule::Hash(const Key&) const` (keys the rule calls the same
// hash alike) and `bool Rule::Same(const Key&, const Key&) const`. A finder's KeyAt(position) gives the key held at a
// position.
template <class Rule>
class BasicFlatIndex : public FlatSlots {
 public:
  using Key = typename Rule::Key;
  explicit BasicFlatIndex(Rule R = {}) : rule_(R) {}

  // The position of the key the same as K, npos for none.
  template <class KeyAt>
  std::size_t Find(const Key& K, KeyAt&& Keys) const {
    if (used_ == 0) return npos;
    const std::uint32_t hash = rule_.Hash(K);
    for (std::size_t i = hash & (size_ - 1); slots_[i].at; i = (i + 1) & (size_ - 1))
      if (slots_[i].hash == hash && rule_.Same(Keys(slots_[i].at - 1), K)) return slots_[i].at - 1;
    return npos;
  }
  // Position At for K, which the caller knows is not in the index yet.
  void Add(const Key& K, std::size_t At) { Place(rule_.Hash(K), At); }
  // Position At for K unless a key the same as it is there already (the first of a key stays): the position the
  // index holds for the key after, found and placed by one probe.
  template <class KeyAt>
  std::size_t AddFirst(const Key& K, std::size_t At, KeyAt&& Keys) {
    Room();
    const std::uint32_t hash = rule_.Hash(K);
    std::size_t i = hash & (size_ - 1);
    for (; slots_[i].at; i = (i + 1) & (size_ - 1))
      if (slots_[i].hash == hash && rule_.Same(Keys(slots_[i].at - 1), K)) return slots_[i].at - 1;
    Take(i, hash, At);
    return At;
  }

 protected:
  Rule rule_;
};

// Names under a case rule, hashed from the process's seed.
struct NameRule {
  using Key = std::u16string_view;
  NameCase Case = NameCase::Exact;
  std::uint32_t Hash(Key Name) const;
  bool Same(Key A, Key B) const { return SameName(A, B, Case); }
};

class FlatIndex : public BasicFlatIndex<NameRule> {
 public:
  explicit FlatIndex(NameCase Case = NameCase::Exact) : BasicFlatIndex(NameRule{Case}) {}

  // Eight bytes at a time, the high half of a last product: every bit of the name has a part in the low bits that
  // choose the slot. Names equal under Case hash alike. Seed 0 gives the same hash in every process.
  static std::uint32_t Hash(std::u16string_view Name, NameCase Case, std::uint64_t Seed = ProcessSeed());
  // The seed this process's indexes hash by, drawn from the system's random source at its first use.
  static std::uint64_t ProcessSeed();

  NameCase Case() const { return rule_.Case; }
  // Empties the index and sets the rule its names are found by.
  void Reset(NameCase Case) {
    Clear();
    rule_.Case = Case;
  }
};

}  // namespace rtl
