// The edit controls' text: selection, limits, undo, moves, line breaks, wrapping and the clipboard.
#include <gtest/gtest.h>

#include "platform/forms/editbuf.h"
#include "platform/rtl/strings.h"

namespace forms {
namespace {

using rtl::Char;
using rtl::String;

TEST(TextBuffer, SelectionAndReplace) {
  TextBuffer b;
  b.SetText(u"hello world");
  b.SetSel(0, -1);
  EXPECT_EQ(b.SelText(), u"hello world");
  b.SetSel(6, 999);  // an end past the text is the end
  EXPECT_EQ(b.SelText(), u"world");
  b.SetSel(-1, 0);   // start -1 deselects, caret stays
  EXPECT_EQ(b.SelLength(), 0);
  EXPECT_EQ(b.Caret(), 11);
  // A reversed selection keeps the caret at the end given last; Shift+move extends from the anchor.
  b.SetSel(5, 0);
  EXPECT_EQ(b.Caret(), 0);
  EXPECT_EQ(b.SelText(), u"hello");
  b.MoveTo(2, true);
  EXPECT_EQ(b.SelText(), u"llo");
  ASSERT_TRUE(b.ReplaceSel(u"LLO"));
  EXPECT_EQ(b.Text(), u"heLLO world");
  EXPECT_EQ(b.Caret(), 5);
  // Nothing selected and nothing to insert changes nothing.
  EXPECT_FALSE(b.ReplaceSel(u""));
}

TEST(TextBuffer, MaxLengthCutsInsertedText) {
  TextBuffer b;
  b.SetMaxLength(5);
  b.SetText(u"abcdefg");  // the program may set a longer text; only editing is limited
  EXPECT_EQ(b.Text(), u"abcdefg");
  b.SetText(u"abc");
  b.MoveTo(3, false);
  EXPECT_TRUE(b.ReplaceSel(u"12345"));
  EXPECT_EQ(b.Text(), u"abc12");
  EXPECT_FALSE(b.ReplaceSel(u"x", true));  // full: refused
  b.SetSel(0, 2);                           // a selection frees its room
  EXPECT_TRUE(b.ReplaceSel(u"XYZ"));
  EXPECT_EQ(b.Text(), u"XYc12");
  // A multi-line edit never keeps half of a CR LF.
  TextBuffer m(LineBreaks::CrLf);
  m.SetMaxLength(3);
  EXPECT_TRUE(m.ReplaceSel(u"ab\r\ncd"));
  EXPECT_EQ(m.Text(), u"ab");
}

TEST(TextBuffer, SingleLinePasteStopsAtBreak) {
  TextBuffer b;
  EXPECT_TRUE(b.ReplaceSel(u"first\r\nsecond"));
  EXPECT_EQ(b.Text(), u"first");
}

TEST(TextBuffer, UndoIsOneStepAndRedoesWhenRepeated) {
  TextBuffer b;
  b.SetText(u"x");
  b.MoveTo(1, false);
  EXPECT_FALSE(b.CanUndo());
  for (Char c : String(u"abc")) b.ReplaceSel(String(1, c), true);  // one run of typing is one step
  EXPECT_EQ(b.Text(), u"xabc");
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Text(), u"x");
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Text(), u"xabc");
  EXPECT_EQ(b.Caret(), 4);
  // A caret move ends the run: the next typing is its own step.
  b.MoveTo(0, false);
  b.ReplaceSel(u"1", true);
  b.ReplaceSel(u"2", true);
  b.Backspace();
  EXPECT_EQ(b.Text(), u"1xabc");
  b.Undo();
  EXPECT_EQ(b.Text(), u"12xabc");
}

TEST(TextBuffer, MovesOverWordsAndBreaks) {
  TextBuffer b(LineBreaks::CrLf);
  b.SetText(u"one  two\r\nthree");
  struct Case {
    int from, wordRight, wordLeft, charRight, charLeft;
  } cases[] = {
      {0, 5, 0, 1, 0},
      {1, 5, 0, 2, 0},
      {5, 8, 0, 6, 4},
      {8, 10, 5, 10, 7},  // at the line end: the break is one step
      {10, 15, 8, 11, 8},
      {15, 15, 10, 15, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(b.WordRight(c.from), c.wordRight);
    EXPECT_EQ(b.WordLeft(c.from), c.wordLeft);
    EXPECT_EQ(b.CharRight(c.from), c.charRight);
    EXPECT_EQ(b.CharLeft(c.from), c.charLeft);
  }
  // Backspace after a break removes the whole pair.
  b.MoveTo(10, false);
  b.Backspace();
  EXPECT_EQ(b.Text(), u"one  twothree");
}

TEST(TextBuffer, LinesOfMemoAndRichEdit) {
  TextBuffer memo(LineBreaks::CrLf);
  memo.SetText(u"a\r\nbb\rc\n\r\n");
  EXPECT_EQ(memo.LineCount(), 3);  // lone CR and LF are characters in the memo
  EXPECT_EQ(memo.Line(1), u"bb\rc\n");
  EXPECT_EQ(memo.LineIndex(2), 10);
  EXPECT_EQ(memo.Line(2), u"");
  EXPECT_EQ(memo.LineIndex(3), -1);
  EXPECT_EQ(memo.LineFromChar(2), 0);  // between CR and LF: still the first line
  EXPECT_EQ(memo.LineFromChar(3), 1);
  EXPECT_EQ(memo.LineFromChar(99), 2);

  TextBuffer rich(LineBreaks::Any);
  rich.SetText(u"a\rb\nc\r\nd");  // every kind of break shows as one, and reads back as CR LF
  EXPECT_EQ(rich.Text(), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(rich.LineCount(), 4);
  rich.MoveTo(rich.Length(), false);
  rich.ReplaceSel(u"\re");
  EXPECT_EQ(rich.Line(4), u"e");
}

TEST(TextBuffer, WrapsAtBlanks) {
  const auto measure = [](const String& s) { return static_cast<int>(s.size()) * 10; };  // 10 px a character
  TextBuffer b(LineBreaks::CrLf);
  b.SetText(u"aaa bbb cccccccc\r\n\r\ndd");
  auto lines = LayoutLines(b, 75, measure);
  std::vector<String> got;
  for (auto l : lines) got.push_back(b.Text().substr(l.start, l.length));
  EXPECT_EQ(got, (std::vector<String>{u"aaa bbb", u"ccccccc", u"c", u"", u"dd"}));
  // Without a width every logical line is one visual line; a width below one character still advances.
  EXPECT_EQ(LayoutLines(b, 0, measure).size(), 3u);
  EXPECT_EQ(LayoutLines(b, 1, measure).size(), 17u);  // 14 letters, the empty line, "dd"
}

TEST(TextBuffer, ClipboardRoundTrip) {
  ASSERT_TRUE(SetClipboardText(nullptr, u"копия\r\nтекста"));
  EXPECT_EQ(GetClipboardText(nullptr), String(u"копия\r\nтекста"));
}

}  // namespace
}  // namespace forms
