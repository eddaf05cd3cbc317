#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/rtl/scan.h"

namespace {

using rtl::plain::CountLineEnds;

// Texts of every length up to a few blocks, made of the units the searches look for and of units that share a byte
// with them (a search that compared bytes instead of units would stop at U+0D00 or U+0A0D).
std::vector<std::u16string> Texts() {
  const char16_t alphabet[] = {u'a', u'\r', u'\n', u'=', u'.', u'\u0D00', u'\u0A0D', u'\uFFFF', u'Ж', u'\u0D0D'};
  std::mt19937 random(7);
  std::vector<std::u16string> texts;
  for (std::size_t length = 0; length <= 70; ++length)
    for (int round = 0; round < 12; ++round) {
      std::u16string t(length, u'a');
      // sparse texts keep finds deep inside blocks, dense ones put several in one block
      const unsigned every = round < 6 ? 29 : 3;
      for (auto& c : t)
        if (random() % every == 0) c = alphabet[random() % std::size(alphabet)];
      texts.push_back(t);
    }
  return texts;
}

TEST(Scan, TheSearchesByBlocksAgreeWithTheirPlainTwinsFromEveryStart) {
  for (const std::u16string& t : Texts()) {
    const char16_t* const end = t.data() + t.size();
    for (std::size_t from = 0; from <= t.size(); ++from) {
      const char16_t* p = t.data() + from;
      for (char16_t c : {u'\r', u'.', u'\uFFFF', u'\u0D00'})
        ASSERT_EQ(rtl::FindUnit(p, end, c), rtl::plain::FindUnit(p, end, c)) << from << " in a text of " << t.size();
      for (char16_t also : {u'\n', u'='})
        ASSERT_EQ(rtl::NextLineBreak(p, end, also), rtl::plain::NextLineBreak(p, end, also))
            << from << " in a text of " << t.size();
      ASSERT_EQ(rtl::CountLineEnds(std::u16string_view(t).substr(from)),
                CountLineEnds(std::u16string_view(t).substr(from)))
          << from << " in a text of " << t.size();
    }
  }
}

TEST(Scan, PlainTwinsGiveTheAnswersTheirNamesSay) {
  const std::u16string_view t = u"ab.c\u0D00=\r\nx\n\ry\n";
  EXPECT_EQ(rtl::plain::FindUnit(t.data(), t.data() + t.size(), u'.'), t.data() + 2);
  EXPECT_EQ(rtl::plain::FindUnit(t.data(), t.data() + t.size(), u'z'), t.data() + t.size());
  EXPECT_EQ(rtl::plain::NextLineBreak(t.data(), t.data() + t.size(), u'='), t.data() + 5);
  EXPECT_EQ(rtl::plain::NextLineBreak(t.data(), t.data() + t.size()), t.data() + 6);
  EXPECT_EQ(CountLineEnds(t), 4u);  // CR LF, LF, CR, LF
  EXPECT_EQ(CountLineEnds(u"\n\n"), 2u);
  EXPECT_EQ(CountLineEnds(u""), 0u);
  EXPECT_EQ(rtl::FindUnit(t, u'x'), 8u);
  EXPECT_EQ(rtl::FindUnit(t, u'x', 9), std::u16string_view::npos);
  EXPECT_EQ(rtl::FindUnit(t, u'a', t.size()), std::u16string_view::npos);
}

TEST(Scan, LineEndsAreCountedAcrossTheCountersRefill) {
  // The block count adds its lanes up after 4,096 blocks: a long text of line ends crosses that many times.
  std::u16string t;
  for (int i = 0; i < 50000; ++i) t += i % 3 ? u"\r\n" : u"a\n";
  EXPECT_EQ(rtl::CountLineEnds(t), 50000u);
  EXPECT_EQ(rtl::CountLineEnds(t), CountLineEnds(t));
}

}  // namespace
