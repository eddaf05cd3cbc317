// The mask language: parsing, typing, Text with and without literals, assignment and validation.
#include "platform/forms/mask.h"

#include <gtest/gtest.h>

#include "platform/rtl/strings.h"

namespace forms {

using rtl::Char;
using rtl::String;
namespace {

// Plays keys into an empty edit with the caret at the start: '\b' is Backspace, '\x7f' Delete, '\x01' Home,
// '\x02' one position left; anything else is typed. Returns the number of refused keys.
int Play(const EditMask& m, MaskEditState& s, const String& keys) {
  int refused = 0;
  for (Char k : keys) {
    bool ok = true;
    if (k == u'\b')
      ok = m.Backspace(s);
    else if (k == 0x7F)
      ok = m.Delete(s);
    else if (k == 1)
      s.selStart = 0;
    else if (k == 2)
      s.selStart = std::max(0, s.selStart - 1);
    else
      ok = m.TypeChar(s, k);
    refused += ok ? 0 : 1;
  }
  return refused;
}

struct TypingCase {
  const char16_t* mask;
  const char16_t* keys;
  const char16_t* editText;
  const char16_t* text;
  int refused;
};

TEST(EditMask, TypingTable) {
  const TypingCase cases[] = {
      // Ten digits of a telephone number: the leading literals are stepped over, Text keeps digits only.
      {u"!\\8\\(999\\)999-99-99;0;*", u"9161234567", u"8(916)123-45-67", u"9161234567", 0},
      // Typing the literal "8" first steps over it instead of being refused.
      {u"!\\8\\(999\\)999-99-99;0;*", u"89161234567", u"8(916)123-45-67", u"9161234567", 0},
      {u"!\\8\\(999\\)999-99-99;0;*", u"91a6", u"8(916)***-**-**", u"916", 1},
      // Level masks: the comma is a literal the digits skip over; Text is the digits alone.
      {u",000;0;*", u"123", u",123", u"123", 0},
      {u",000;0;*", u",123", u",123", u"123", 0},
      {u"0,00;0;*", u"125", u"1,25", u"125", 0},
      {u"0,00;0;*", u"1,25", u"1,25", u"125", 0},
      {u"00,0;0;*", u"123", u"12,3", u"123", 0},
      {u"000,;0;*", u"1234", u"123,", u"123", 1},
      {u"00,00;0;*", u"1234", u"12,34", u"1234", 0},
      {u"9,99;0;*", u"1", u"1,**", u"1", 0},
      // Unfilled places at the end are dropped, inner ones read as blanks.
      {u"999;0;*", u"12", u"12*", u"12", 0},
      {u"999;0;*", u"1\x7f\x01\x7f", u"***", u"", 0},
      {u"99;0;*", u"15\x01\x7f", u"*5", u" 5", 0},
      // Backspace blanks the previous editable place, stepping back over literals.
      {u"0,00;0;*", u"12\b\b3", u"3,**", u"3", 0},
      {u"0,00;0;*", u"\b", u"*,**", u"", 1},
      // '#' takes a sign; 'C' anything; the console's limit mask.
      {u"#9CCC;0;*", u"-12.3", u"-12.3", u"-12.3", 0},
      {u"#9CCC;0;*", u"x", u"*****", u"", 1},
      // Letters, case conversion, alphanumerics; Cyrillic letters count as letters.
      {u">LL<ll;0;_", u"abCD", u"ABcd", u"ABcd", 0},
      {u">L<>l;0;_", u"жЖ", u"ЖЖ", u"ЖЖ", 0},
      {u"Aa;0;_", u"1-", u"1_", u"1", 1},
      // Saved literals: Text is the whole edit text with blanks as spaces.
      {u"\\(999\\)99;1;_", u"12", u"(12_)__", u"(12 )", 0},
      {u"99-99", u"1234", u"12-34", u"12-34", 0},
      // Typing past the end is refused; a separator right after the caret skipped it is taken quietly.
      {u"99;0;*", u"123", u"12", u"12", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(rtl::String(c.mask) + u" / " + c.keys));
    const EditMask m(c.mask);
    MaskEditState s{m.EmptyText(), 0, 0};
    EXPECT_EQ(Play(m, s, c.keys), c.refused);
    EXPECT_EQ(s.text, String(c.editText));
    EXPECT_EQ(m.TextFromEdit(s.text), String(c.text));
  }
}

TEST(EditMask, ParsesFields) {
  const EditMask phone(u"!\\8\\(999\\)999-99-99;0;*");
  EXPECT_TRUE(phone.IsMasked());
  EXPECT_FALSE(phone.SaveLiterals());
  EXPECT_EQ(phone.Blank(), u'*');
  EXPECT_EQ(phone.EmptyText(), u"8(***)***-**-**");

  const EditMask defaults(u"00");
  EXPECT_TRUE(defaults.SaveLiterals());
  EXPECT_EQ(defaults.Blank(), u'_');

  // An escaped ';' belongs to the positions; time and date separators come from the format settings.
  const EditMask escaped(u"0\\;0:0/0;0;#");
  EXPECT_EQ(escaped.EmptyText(), u"#;#:#.#");
  EXPECT_EQ(escaped.Blank(), u'#');

  EXPECT_FALSE(EditMask(u"").IsMasked());
  EXPECT_FALSE(EditMask(u"--;0;*").IsMasked());
  EXPECT_FALSE(EditMask(u"\\").IsMasked());
}

TEST(EditMask, AssignedTextPutsLiteralsBack) {
  struct Case {
    const char16_t* mask;
    const char16_t* text;
    const char16_t* editText;
  } cases[] = {
      {u"99,9;0;*", u"816", u"81,6"},
      {u"9,99;0;*", u"102", u"1,02"},
      {u"999;0;*", u"12", u"12*"},
      {u"999;0;*", u"", u"***"},
      {u"999;0;*", u"12345", u"123"},  // extra characters are dropped
      {u"999;0;*", u"1x3", u"1*3"},    // a character the place refuses becomes a blank
      {u"999;0;*", u"1 3", u"1*3"},
      {u"!\\8\\(999\\)999-99-99;0;*", u"9161234567", u"8(916)123-45-67"},
      {u"!999;0;*", u"12", u"*12"},  // '!' fills from the right
      {u"\\(999\\)99;1;_", u"(12 )34", u"(12_)34"},
      {u"\\(999\\)99;1;_", u"12", u"(12_)__"},
      {u">LLL;0;_", u"abc", u"ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(rtl::String(c.mask) + u" / " + c.text));
    const EditMask m(c.mask);
    EXPECT_EQ(m.EditFromText(c.text), String(c.editText));
  }
  // Round trip of a full value.
  const EditMask m(u"00,00;0;*");
  EXPECT_EQ(m.TextFromEdit(m.EditFromText(u"1234")), u"1234");
  // A right-aligned value reads back without its leading blanks.
  const EditMask right(u"!999;0;*");
  EXPECT_EQ(right.TextFromEdit(right.EditFromText(u"12")), u"12");
}

TEST(EditMask, ValidationOfRequiredPlaces) {
  const EditMask limit(u"#9CCC;0;*");
  EXPECT_EQ(limit.FirstInvalid(u"-12.3"), std::nullopt);
  EXPECT_EQ(limit.FirstInvalid(u"**1.3"), std::nullopt);  // '#' and '9' may stay blank
  EXPECT_EQ(limit.FirstInvalid(u"-12*3"), 3);
  EXPECT_EQ(limit.FirstInvalid(u"-1"), 2);  // a short text leaves the rest blank
  EXPECT_NO_THROW(limit.Validate(u"+01.5"));
  try {
    limit.Validate(u"+0***");
    FAIL() << "no error";
  } catch (const EDBEditError& e) {
    EXPECT_EQ(e.Message().substr(0, 21), u"Недопустимое значение");
  }
  // Optional digits never fail.
  EXPECT_EQ(EditMask(u"999;0;*").FirstInvalid(u"***"), std::nullopt);
}

TEST(EditMask, SelectionIsBlankedBeforeTyping) {
  const EditMask m(u"!\\8\\(999\\)999-99-99;0;*");
  MaskEditState s{m.EditFromText(u"9161234567"), 2, 3};  // "916" selected
  ASSERT_TRUE(m.TypeChar(s, u'5'));
  EXPECT_EQ(s.text, u"8(5**)123-45-67");
  EXPECT_EQ(s.selStart, 3);
  EXPECT_EQ(s.selLength, 0);

  MaskEditState d{m.EditFromText(u"9161234567"), 0, 15};
  ASSERT_TRUE(m.Delete(d));
  EXPECT_EQ(d.text, m.EmptyText());

  // Pasting types each character; what a place refuses is skipped.
  MaskEditState p{m.EmptyText(), 0, 0};
  EXPECT_TRUE(m.Paste(p, u"8 (916) 123-45-67"));
  EXPECT_EQ(m.TextFromEdit(p.text), u"9161234567");
  // A caret beyond the text (from outside) is refused, not read past the end.
  MaskEditState far{u"8(", 40, 0};
  EXPECT_FALSE(m.TypeChar(far, u'1'));
  EXPECT_EQ(far.text, m.EmptyText());
}

}  // namespace
}  // namespace forms
