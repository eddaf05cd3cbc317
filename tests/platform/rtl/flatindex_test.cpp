#include "platform/rtl/flatindex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using rtl::FlatIndex;
using rtl::NameCase;

// Names held as a caller holds them, with the number of names the index has asked for.
struct Names {
  std::vector<std::u16string> held;
  mutable std::size_t asked = 0;
  auto At() const {
    return [this](std::size_t at) {
      ++asked;
      return std::u16string_view(held[at]);
    };
  }
  // Adds Name unless an equal one is there: the position of the name after.
  std::size_t Add(FlatIndex& index, std::u16string_view name) {
    const std::size_t at = index.AddFirst(name, held.size(), At());
    if (at == held.size()) held.emplace_back(name);
    return at;
  }
};

// Every length up to a few words, so that a name's last units (taken as a short word) are held too.
TEST(FlatIndex, NamesEqualUnderTheRuleHashAlikeAndOthersApart) {
  const struct {
    std::u16string a, b;
    NameCase rule;
    bool same;
  } cases[] = {
      {u"Section", u"Section", NameCase::Exact, true},
      {u"Section", u"SECTION", NameCase::Exact, false},
      {u"Section", u"SECTION", NameCase::AsciiAlike, true},
      {u"azAZ09_", u"AZaz09_", NameCase::AsciiAlike, true},
      {u"a", u"A", NameCase::AsciiAlike, true},
      {u"abcdefghi", u"ABCDEFGHI", NameCase::AsciiAlike, true},
      // units that differ from a letter's case in the same bit are not letters
      {u"@[\\]^", u"`{|}~", NameCase::AsciiAlike, false},
      {u"key0", u"key\x10", NameCase::AsciiAlike, false},
      {u"\u0416", u"\u0436", NameCase::AsciiAlike, false},  // only ASCII letters are alike
      {u"\u0141", u"\u0161", NameCase::AsciiAlike, false},  // a high byte beside a letter's low byte
      {u"name", u"name ", NameCase::AsciiAlike, false},
      {u"", u"", NameCase::AsciiAlike, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " / " + std::string(c.b.begin(), c.b.end()));
    EXPECT_EQ(rtl::SameName(c.a, c.b, c.rule), c.same);
    EXPECT_EQ(FlatIndex::Hash(c.a, c.rule) == FlatIndex::Hash(c.b, c.rule), c.same);
  }
  for (std::size_t length = 1; length <= 13; ++length) {
    std::u16string lower(length, u'a'), upper(length, u'A');
    for (std::size_t i = 0; i < length; ++i) lower[i] = static_cast<char16_t>(u'a' + i), upper[i] = u'A' + i;
    EXPECT_EQ(FlatIndex::Hash(lower, NameCase::AsciiAlike), FlatIndex::Hash(upper, NameCase::AsciiAlike)) << length;
    EXPECT_NE(FlatIndex::Hash(lower, NameCase::Exact), FlatIndex::Hash(upper, NameCase::Exact)) << length;
  }
}

TEST(FlatIndex, FindsTheFirstOfEachNameAsItGrows) {
  for (const NameCase rule : {NameCase::Exact, NameCase::AsciiAlike}) {
    SCOPED_TRACE(rule == NameCase::Exact ? "exact" : "ASCII letters alike");
    FlatIndex index(rule);
    Names names;
    EXPECT_EQ(index.Find(u"none", names.At()), FlatIndex::npos);
    EXPECT_EQ(names.asked, 0u);
    for (int i = 0; i < 3000; ++i) {
      const std::u16string name =
          u"Key" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + std::u16string(i / 26 + 1, u'x');
      ASSERT_EQ(names.Add(index, name), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(index.Count(), 3000u);
    for (std::size_t i = 0; i < 3000; ++i) {
      std::u16string upper = names.held[i];
      for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? c - 32 : c;
      ASSERT_EQ(index.Find(names.held[i], names.At()), i);
      // The same name in capitals: the first name when the rule takes them alike, else a name of its own.
      const std::size_t again = names.Add(index, upper);
      ASSERT_EQ(again, rule == NameCase::Exact ? names.held.size() - 1 : i);
    }
    EXPECT_EQ(index.Find(u"Keyb", names.At()), FlatIndex::npos);
    // Emptied with its block kept: nothing found, and a name added again is found.
    index.Forget();
    EXPECT_TRUE(index.Empty());
    EXPECT_EQ(index.Find(names.held[5], names.At()), FlatIndex::npos);
    EXPECT_EQ(index.AddFirst(names.held[5], 5, names.At()), 5u);
    EXPECT_EQ(index.Find(names.held[5], names.At()), 5u);
    EXPECT_EQ(index.Find(names.held[6], names.At()), FlatIndex::npos);
    index.Reset(NameCase::Exact);
    EXPECT_TRUE(index.Empty());
    EXPECT_EQ(index.Find(names.held[0], names.At()), FlatIndex::npos);
  }
}

// Names made to agree in all but the units a careless rule takes alike: each has a hash of its own, so adding and
// finding them asks for no name but the one found.
TEST(FlatIndex, NamesMadeToCollideCostNoMoreThanOthers) {
  const struct {
    const char* what;
    char16_t one, other;
    NameCase rule;
  } cases[] = {
      {"'@' and '`' with letters alike", u'@', u'`', NameCase::AsciiAlike},
      {"digits and control units with letters alike", u'0', u'\x10', NameCase::AsciiAlike},
      {"a letter in either case, exact", u'a', u'A', NameCase::Exact},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlatIndex index(c.rule);
    Names names;
    constexpr int kBits = 12;
    for (int n = 0; n < 1 << kBits; ++n) {
      std::u16string name(kBits, c.one);
      for (int b = 0; b < kBits; ++b)
        if (n >> b & 1) name[b] = c.other;
      ASSERT_EQ(names.Add(index, name), static_cast<std::size_t>(n));
    }
    names.asked = 0;
    for (std::size_t i = 0; i < names.held.size(); ++i) ASSERT_EQ(index.Find(names.held[i], names.At()), i);
    // One name asked for each found, and a few more where hashes agree by chance.
    EXPECT_LT(names.asked, names.held.size() + 16);
  }
}

// Names made to collide in the hash's own steps, as one who knows the seed can make them: of two words each, the
// second undoing what the first put in, so that after it every name leaves the same state and all hash alike under
// seed 0, the same in every process. The index hashes by its process's seed: they spread, and adding and finding
// them asks for about one name each, not for every name before it.
TEST(FlatIndex, NamesMadeToCollideUnderAKnownSeedSpread) {
  const auto step = [](std::uint64_t h, std::uint64_t word) {  // one step of the hash for seed 0
    const unsigned __int128 p = static_cast<unsigned __int128>(h ^ word) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
  };
  const auto after_first = [&](std::uint64_t word) { return step(step(8, 0), word); };  // for 8 units
  const auto lower = [](std::uint64_t word) {  // whether a unit is a small ASCII letter, which the fold changes
    for (int i = 0; i < 4; ++i)
      if (const auto unit = word >> (16 * i) & 0xFFFF; unit >= u'a' && unit <= u'z') return true;
    return false;
  };
  for (const NameCase rule : {NameCase::Exact, NameCase::AsciiAlike}) {
    SCOPED_TRACE(rule == NameCase::Exact ? "exact" : "ASCII letters alike");
    std::vector<std::u16string> made;
    for (std::uint64_t n = 0; made.size() < 4000; ++n) {
      const std::uint64_t first =
          0x0030003000300030ull + (n % 10) + (n / 10 % 10 << 16) + (n / 100 % 10 << 32) + (n / 1000 % 10 << 48);
      const std::uint64_t second = after_first(first) ^ 0x004B00450059005Full;
      if (lower(second)) continue;
      std::u16string name(8, u'\0');
      std::memcpy(name.data(), &first, 8);
      std::memcpy(name.data() + 4, &second, 8);
      made.push_back(name);
    }
    for (const std::u16string& name : made)
      ASSERT_EQ(FlatIndex::Hash(name, rule, 0), FlatIndex::Hash(made[0], rule, 0));
    FlatIndex index(rule);
    Names names;
    for (std::size_t i = 0; i < made.size(); ++i) ASSERT_EQ(names.Add(index, made[i]), i);
    EXPECT_LT(names.asked, made.size()) << "names asked while adding";
    names.asked = 0;
    for (std::size_t i = 0; i < made.size(); ++i) ASSERT_EQ(index.Find(made[i], names.At()), i);
    EXPECT_LT(names.asked, made.size() + 16) << "names asked while finding";
  }
}

}  // namespace
