#include "platform/rtl/scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtl {

namespace {

// Eight code units as one vector. Comparisons are always of two vectors, never of a vector with a scalar: the
// distribution's clang 14 crashes on the latter form.
using Units = std::int16_t __attribute__((vector_size(16)));

Units Splat(char16_t c) {
  const auto u = static_cast<std::int16_t>(c);
  return Units{u, u, u, u, u, u, u, u};
}

Units Load(const char16_t* p) {
  Units u;
  std::memcpy(&u, p, sizeof u);
  return u;
}

// The first lane of a comparison's result (all ones where it held) that is set, or -1: the lanes narrowed to a byte
// each, one word tells whether any held and, by its lowest set byte, which is the first.
int FirstLane(Units found) {
  using Flags = std::int8_t __attribute__((vector_size(8)));
  const Flags narrow = __builtin_convertvector(found, Flags);
  std::uint64_t flags;
  std::memcpy(&flags, &narrow, sizeof flags);
  if (flags == 0) return -1;
  if constexpr (std::endian::native == std::endian::little)
    return std::countr_zero(flags) / 8;  // lane i is byte i of the word
  else
    return std::countl_zero(flags) / 8;
}

// Steps over whole blocks of p..end until Match (eight units to a comparison's result) holds in one: the unit where
// it first holds, or the start of the tail shorter than a block, which the caller's plain twin finishes.
template <class Match>
const char16_t* FirstMatch(const char16_t* p, const char16_t* end, Match match) {
#if defined(__SSE2__)
  // Sixteen units a step where the processor has a mask of a block's bytes: the results of two blocks of eight
  // packed into sixteen bytes, whose mask's lowest set bit is the first unit found.
  for (; end - p >= 16; p += 16) {
    const __m128i a = std::bit_cast<__m128i>(match(Load(p))), b = std::bit_cast<__m128i>(match(Load(p + 8)));
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b))))
      return p + std::countr_zero(mask);
  }
#endif
  for (; end - p >= 8; p += 8)
    if (const int lane = FirstLane(match(Load(p))); lane >= 0) return p + lane;
  return p;
}

}  // namespace

namespace plain {

const char16_t* FindUnit(const char16_t* p, const char16_t* end, char16_t C) { return std::find(p, end, C); }

const char16_t* NextLineBreak(const char16_t* p, const char16_t* end, char16_t Also) {
  return std::find_if(p, end, [Also](char16_t c) { return c == u'\r' || c == u'\n' || c == Also; });
}

std::size_t CountLineEnds(std::u16string_view Text) {
  std::size_t ends = 0;
  for (std::size_t i = 0; i < Text.size(); ++i)
    ends += Text[i] == u'\r' || (Text[i] == u'\n' && (i == 0 || Text[i - 1] != u'\r'));
  return ends;
}

}  // namespace plain

const char16_t* FindUnit(const char16_t* p, const char16_t* end, char16_t C) {
  const Units c = Splat(C);
  return plain::FindUnit(FirstMatch(p, end, [c](Units u) { return u == c; }), end, C);
}

std::size_t FindUnit(std::u16string_view Text, char16_t C, std::size_t From) {
  if (From >= Text.size()) return std::u16string_view::npos;
  const char16_t* const end = Text.data() + Text.size();
  const char16_t* const at = FindUnit(Text.data() + From, end, C);
  return at == end ? std::u16string_view::npos : std::size_t(at - Text.data());
}

const char16_t* NextLineBreak(const char16_t* p, const char16_t* end, char16_t Also) {
  const Units cr = Splat(u'\r'), lf = Splat(u'\n'), also = Splat(Also);
  return plain::NextLineBreak(FirstMatch(p, end, [&](Units u) { return (u == cr) | (u == lf) | (u == also); }), end,
                              Also);
}

std::size_t CountLineEnds(std::u16string_view Text) {
  const char16_t* const p = Text.data();
  const std::size_t n = Text.size();
  if (n == 0) return 0;
  const Units cr = Splat(u'\r'), lf = Splat(u'\n');
  std::size_t ends = p[0] == u'\r' || p[0] == u'\n';
  std::size_t i = 1;  // each block is read beside the one unit before it
  while (i + 8 <= n) {
    // Each lane counts down by one a line end (a comparison that holds is all ones), at most 4,096 of them before
    // the lanes are added up.
    Units sum{};
    for (const std::size_t stop = std::min(n - 7, i + 8 * 4096); i < stop; i += 8) {
      const Units c = Load(p + i), before = Load(p + i - 1);
      sum += (c == cr) | ((c == lf) & (before != cr));
    }
    for (int k = 0; k < 8; ++k) ends += static_cast<std::size_t>(-sum[k]);
  }
  return ends + plain::CountLineEnds(Text.substr(i - 1)) - (p[i - 1] == u'\r' || p[i - 1] == u'\n');
}

}  // namespace rtl
