#include "platform/rtl/flatindex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include "platform/rtl/charcase.h"

namespace rtl {

namespace {
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

// The four units of Word with 'a'..'z' made capitals and every other unit as it was. In each unit its low fifteen
// bits plus a bias set the top bit when they reach a bound ('a', and one past 'z'); no sum carries into the next
// unit. Clearing only the letters' case bit, rather than bit 5 of every unit, keeps '@' apart from '`', digits from
// control units and so on: names that differ there must not all hash alike.
std::uint64_t AsciiUpper4(std::uint64_t Word) {
  constexpr std::uint64_t kLow = 0x7FFF7FFF7FFF7FFFull, kTop = 0x8000800080008000ull;
  constexpr std::uint64_t kFromA = 0x7F9F7F9F7F9F7F9Full;  // 0x8000 - 'a' in each unit
  constexpr std::uint64_t kPastZ = 0x7F857F857F857F85ull;  // 0x8000 - ('z' + 1)
  const std::uint64_t low = Word & kLow;
  const std::uint64_t lower = (low + kFromA) & ~(low + kPastZ) & ~Word & kTop;
  return Word ^ (lower >> 10);  // the top bit of a unit moved to its bit 5, the case bit of a letter
}

// Both halves of the full product, folded: every bit of either factor reaches every bit of the result.
std::uint64_t FoldedProduct(std::uint64_t A, std::uint64_t B) {
  const unsigned __int128 p = static_cast<unsigned __int128>(A) * B;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

template <bool Fold>
std::uint32_t HashUnits(std::u16string_view Name, std::uint64_t Seed) {
  // The seed is in every step's factor, not only in the start: a word made to cancel what the words before it left
  // (the state they leave is known for a known seed) cancels nothing under another.
  const std::uint64_t factor = kMul ^ Seed;
  std::uint64_t h = FoldedProduct(Name.size() ^ Seed, factor);
  const char16_t* p = Name.data();
  std::size_t left = Name.size();
  const auto mix = [&h, factor](std::uint64_t word) {
    if constexpr (Fold) word = AsciiUpper4(word);
    h = FoldedProduct(h ^ word, factor);
  };
  for (; left >= 4; p += 4, left -= 4) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    mix(word);
  }
  if (left) {  // the last units as one word
    std::uint64_t word = 0;
    std::memcpy(&word, p, left * sizeof(char16_t));
    mix(word);
  }
  return static_cast<std::uint32_t>(((h ^ (h >> 32)) * kMul) >> 32);
}
}  // namespace

bool SameName(std::u16string_view A, std::u16string_view B, NameCase Case) {
  if (A.size() != B.size()) return false;
  if (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0) return true;
  if (Case == NameCase::Exact) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (AsciiUpper(A[i]) != AsciiUpper(B[i])) return false;
  return true;
}

std::uint32_t NameRule::Hash(Key Name) const { return FlatIndex::Hash(Name, Case); }

std::uint32_t FlatIndex::Hash(std::u16string_view Name, NameCase Case, std::uint64_t Seed) {
  return Case == NameCase::Exact ? HashUnits<false>(Name, Seed) : HashUnits<true>(Name, Seed);
}

std::uint64_t FlatIndex::ProcessSeed() {
  static const std::uint64_t seed = [] {
    std::uint64_t drawn = 0;
    // Without the random source (an old kernel, a sandbox) the clock, the process and where its stack lies: not
    // secret, but not known before the process starts either.
    if (::getrandom(&drawn, sizeof drawn, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof drawn)) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      drawn = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
              (static_cast<std::uint64_t>(::getpid()) << 40) ^ reinterpret_cast<std::uintptr_t>(&drawn);
    }
    return drawn;
  }();
  return seed;
}

void FlatSlots::Reserve(std::size_t Count) {
  if (Count * 2 <= size_) return;
  Renew(std::bit_ceil(std::max(kLeastSlots, Count * 2)));
}

void FlatSlots::Place(std::uint32_t Hash, std::size_t At) {
  Room();
  std::size_t i = Hash & (size_ - 1);
  while (slots_[i].at) i = (i + 1) & (size_ - 1);
  Take(i, Hash, At);
}

void FlatSlots::Take(std::size_t Slot, std::uint32_t Hash, std::size_t At) {
  // A slot holds a position in 32 bits, the half of it that keeps slots small.
  if (At >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("flat index: position out of range");
  slots_[Slot] = {Hash, static_cast<std::uint32_t>(At + 1)};
  ++used_;
}

void FlatSlots::Renew(std::size_t Size) {
  const std::unique_ptr<Slot[]> old = std::exchange(slots_, std::make_unique<Slot[]>(Size));
  const std::size_t oldSize = std::exchange(size_, Size);
  used_ = 0;
  for (std::size_t i = 0; i < oldSize; ++i)
    if (old[i].at) {
      std::size_t s = old[i].hash & (size_ - 1);
      while (slots_[s].at) s = (s + 1) & (size_ - 1);
      slots_[s] = old[i];
      ++used_;
    }
}

}  // namespace rtl
