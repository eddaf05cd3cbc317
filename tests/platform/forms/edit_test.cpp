// The edit controls' text: selection, limits, undo, moves, line breaks, wrapping and the clipboard.
#include <gtest/gtest.h>

#include <random>

#include "platform/forms/editbuf.h"
#include "platform/forms/edits.h"
#include "platform/forms/menus.h"
#include "platform/rtl/strings.h"
#include "platform/win/clipboard.h"
#include "platform/win/menu.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/forms/support/ctlfixture.h"
#include "tests/platform/forms/support/inject.h"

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
  b.SetSel(-1, 0);  // start -1 deselects, caret stays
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
  b.SetSel(0, 2);                          // a selection frees its room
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
      {0, 5, 0, 1, 0},    {1, 5, 0, 2, 0},
      {5, 8, 0, 6, 4},    {8, 10, 5, 10, 7},  // at the line end: the break is one step
      {10, 15, 8, 11, 8}, {15, 15, 10, 15, 14},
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
  const auto measure = [](std::u16string_view s, std::vector<int>& extents) {  // 10 px a character
    for (std::size_t i = 1; i <= s.size(); ++i) extents.push_back(static_cast<int>(i) * 10);
  };
  TextBuffer b(LineBreaks::CrLf);
  b.SetText(u"aaa bbb cccccccc\r\n\r\ndd");
  auto lines = LayoutLines(b, 75, measure);
  std::vector<String> got;
  for (auto l : lines) got.emplace_back(b.Text().substr(l.start, l.length));
  EXPECT_EQ(got, (std::vector<String>{u"aaa bbb", u"ccccccc", u"c", u"", u"dd"}));
  // Without a width every logical line is one visual line; a width below one character still advances.
  EXPECT_EQ(LayoutLines(b, 0, measure).size(), 3u);
  EXPECT_EQ(LayoutLines(b, 1, measure).size(), 17u);  // 14 letters, the empty line, "dd"
}

// Wrapping as a table of cases: each text laid out at a width gives these lines (as the layout gave them when it
// measured every prefix it tried). The widths are made up so that blanks, narrow and wide letters fall at and beside
// the cut.
int TestWidth(Char c) {
  switch (c) {
    case u'i':
    case u'l': return 4;
    case u'm':
    case u'w':
    case u'Ш': return 12;
    case u' ': return 5;
    case u'\t': return 20;
    case u'-': return 6;
    default: return 8;
  }
}

void TestExtents(std::u16string_view run, std::vector<int>& extents) {
  int x = 0;
  for (Char c : run) extents.push_back(x += TestWidth(c));
}

std::vector<String> Wrapped(const TextBuffer& b, int width) {
  std::vector<String> got;
  for (const VisualLine& l : LayoutLines(b, width, TestExtents))
    got.emplace_back(b.Text().substr(static_cast<std::size_t>(l.start), static_cast<std::size_t>(l.length)));
  return got;
}

TEST(TextBuffer, WrapsLinesAsATableOfCases) {
  const struct Case {
    const char16_t* text;
    int width;
    std::vector<String> lines;
  } cases[] = {
      {u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 100, {u"xxxxxxxxxxxx", u"xxxxxxxxxxxx", u"xxxxxx"}},
      {u"alpha beta-gamma\tdelta  epsilon---zeta",
       60,
       {u"alpha", u"beta-ga", u"mma", u"delta", u"epsilon--", u"-zeta"}},
      {u"one-two-three-four-five", 50, {u"one-tw", u"o-thre", u"e-four", u"-five"}},
      {u"a\tb\t\tc d", 30, {u"a", u"b", u"c d"}},
      {u"first line here\r\nsecond\r\n\r\nthird part long",
       40,
       {u"first", u"line", u"here", u"secon", u"d", u"", u"third", u"part", u"long"}},
      {u"ab\rcd\nef gh", 30, {u"ab\r", u"cd\n", u"ef", u"gh"}},
      {u"ab cd  e", 9, {u"a", u"b", u"c", u"d", u"e"}},
      {u"mi a  b\r\n c", 1, {u"m", u"i", u"a", u"b", u"", u"c"}},
      {u"   lead and trail   ", 40, {u"", u"lead", u"and", u"trail"}},
      {u"aaaa bbbb cccc", 32, {u"aaaa", u"bbbb", u"cccc"}},
      {u"aaaa bbbb cccc", 37, {u"aaaa", u"bbbb", u"cccc"}},
      {u"aaaa bbbb cccc\r\n", 0, {u"aaaa bbbb cccc", u""}},
      {u"      ", 10, {u""}},
      {u"mmmmiiii wwww lll", 50, {u"mmmm", u"iiii", u"wwww", u"lll"}},
      {u"Шшш ШШШШШШ шш", 40, {u"Шшш", u"ШШШ", u"ШШШ", u"шш"}},
      {u"", 10, {u""}},
      {u"\r\n\r\n", 10, {u"", u"", u""}},
      {u"aaaa    bbbb", 40, {u"aaaa", u"bbbb"}},
      {u"aaaa bb cc ddddddddddddd e", 50, {u"aaaa", u"bb cc", u"dddddd", u"dddddd", u"d e"}},
      {u"x-y z\tw\r\nmm-mm mm\t\tii\r\n\r\n-- --",
       30,
       {u"x-y", u"z", u"w", u"mm-", u"mm", u"mm", u"ii", u"", u"-- --"}},
      {u"wwwwwwwwww", 11, {u"w", u"w", u"w", u"w", u"w", u"w", u"w", u"w", u"w", u"w"}},
  };
  for (const Case& c : cases) {
    TextBuffer b(LineBreaks::CrLf);
    b.SetText(c.text);
    EXPECT_EQ(Wrapped(b, c.width), c.lines) << rtl::StringToUtf8(c.text) << " at " << c.width;
  }
  // A long line without a blank is cut at the width, every piece as long as fits.
  TextBuffer b(LineBreaks::CrLf);
  b.SetText(String(10001, u'x'));
  const std::vector<String> got = Wrapped(b, 100);
  ASSERT_EQ(got.size(), 834u);
  EXPECT_EQ(got.front(), String(12, u'x'));
  EXPECT_EQ(got.back(), String(5, u'x'));
}

// Laying out again only around each change gives what laying out the whole text gives, whatever the changes:
// lines appended and dropped as a log does (the first visual line of a long wrapped one too), characters put in or
// taken out at a wrap, breaks made and unmade from lone CRs and LFs, several changes before one layout.
TEST(TextBuffer, LayingOutAroundAChangeGivesTheWholeLayout) {
  std::mt19937 random(50);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const String letters = u"aaamiilw -\t\r\n";
  for (int width : {0, 1, 30, 75}) {
    TextBuffer b(LineBreaks::CrLf);
    b.SetText(u"10:14:00 first\r\n");
    std::vector<VisualLine> lines = LayoutLines(b, width, TestExtents);
    b.TakeChange();
    for (int step = 0; step < 2000; ++step) {
      for (int edits = 1 + below(3); edits > 0; --edits) {
        String s(static_cast<std::size_t>(below(4) == 0 ? 300 : below(30)), u'w');  // now and then a long word
        for (Char& c : s)
          if (s.size() < 300) c = letters[static_cast<std::size_t>(below(static_cast<int>(letters.size())))];
        const int at = below(b.Length() + 1), length = below(8);
        switch (below(5)) {
          case 0:  // a log line added, its break after it or before it
            b.SetSel(b.Length(), b.Length());
            s = below(2) ? s + u"\r\n" : u"\r\n" + s;
            break;
          case 1: b.SetSel(0, b.LineIndex(1) < 0 ? b.Length() : b.LineIndex(1)), s.clear(); break;  // dropped
          case 2: b.SetSel(0, lines.size() > 1 ? lines[1].start : b.Length()), s.clear(); break;    // visual one
          case 3: b.SetSel(at, at + length); break;
          default: b.SetSel(at, at + length), s = s.substr(0, 1); break;
        }
        b.ReplaceSel(s, false, false);
      }
      if (b.Length() > 2000) b.SetText(String(b.Text().substr(1000)));
      const std::optional<TextChange> change = b.TakeChange();
      if (!change) continue;  // nothing to put in and nothing selected
      RelayoutLines(lines, b, *change, width, TestExtents);
      ASSERT_EQ(lines, LayoutLines(b, width, TestExtents)) << "width " << width << ", step " << step;
    }
  }
}

// A log drops its oldest line for every line it adds: the text stays what a plain string would hold through many
// drops, edits inside it, and the undo of a drop, which brings the line back.
TEST(TextBuffer, DroppingLinesFromTheStartKeepsTheText) {
  TextBuffer b(LineBreaks::CrLf);
  String model;
  for (int i = 0; i < 400; ++i) {
    const String line = u"12:00:00 line " + rtl::IntToStr(i) + u"\r\n";
    b.SetSel(b.Length(), b.Length());
    ASSERT_TRUE(b.ReplaceSel(line));
    model += line;
    if (i % 7 == 3) {  // an edit inside the text
      b.SetSel(2, 4);
      ASSERT_TRUE(b.ReplaceSel(u"x"));
      model.replace(2, 2, u"x");
    }
    if (b.LineCount() > 20) {
      const int next = b.LineIndex(1);
      b.SetSel(0, next);
      ASSERT_TRUE(b.ReplaceSel(u""));
      const String dropped = model.substr(0, static_cast<std::size_t>(next));
      model.erase(0, static_cast<std::size_t>(next));
      if (i % 50 == 0) {
        ASSERT_TRUE(b.Undo());
        ASSERT_EQ(b.Text(), dropped + model) << "line " << i;
        ASSERT_TRUE(b.Undo());  // and dropped again
      }
    }
    ASSERT_EQ(b.Text(), model) << "line " << i;
    ASSERT_EQ(b.Length(), static_cast<int>(model.size()));
    ASSERT_EQ(b.Line(0), model.substr(0, model.find(u"\r\n")));
  }
}

TEST(TextBuffer, ClipboardRoundTrip) {
  ASSERT_TRUE(SetClipboardText(nullptr, u"копия\r\nтекста"));
  EXPECT_EQ(GetClipboardText(nullptr), String(u"копия\r\nтекста"));
}

// ---- the edit windows and their class-library wrappers ------------------------------------------------------------

using ctltest::Press;
using ctltest::Type;
using display::kControl;
using display::kShift;

class EditControls : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    form = ShownForm(100, 100, 320, 240);
  }
  TForm* form = nullptr;
};

TEST_F(EditControls, TypingSelectionClipboardAndUndo) {
  auto* e = Put<TEdit>(form, 8, 8, 150, 21);
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  e->SetFocus();
  Type(u"hello world");
  EXPECT_EQ(e->Text(), u"hello world");
  EXPECT_EQ(changes, 11);
  EXPECT_TRUE(e->Modified());
  // Ctrl+Shift+Left selects the last word; Ctrl+C copies it; End and Ctrl+V paste it.
  Press(win::VK_LEFT, kControl | kShift);
  EXPECT_EQ(e->SelText(), u"world");
  Press('C', kControl, u"\x03");
  Press(win::VK_END);
  Press('V', kControl, u"\x16");
  EXPECT_EQ(e->Text(), u"hello worldworld");
  // Undo takes the paste back; a second undo brings it again.
  Press('Z', kControl, u"\x1a");
  EXPECT_EQ(e->Text(), u"hello world");
  Press('Z', kControl, u"\x1a");
  EXPECT_EQ(e->Text(), u"hello worldworld");
  // Home, Shift+Right twice, Delete; Backspace at the start does nothing.
  Press(win::VK_HOME);
  Press(win::VK_RIGHT, kShift);
  Press(win::VK_RIGHT, kShift);
  Press(win::VK_DELETE);
  EXPECT_EQ(e->Text(), u"llo worldworld");
  Press(win::VK_BACK, 0, u"\b");
  EXPECT_EQ(e->Text(), u"llo worldworld");
  // Ctrl+X cuts the selection to the clipboard.
  e->SetSelStart(0);
  e->SetSelLength(4);
  Press('X', kControl, u"\x18");
  EXPECT_EQ(e->Text(), u"worldworld");
  EXPECT_EQ(GetClipboardText(nullptr), String(u"llo "));
}

TEST_F(EditControls, LimitsReadOnlyPasswordAndKeyEvents) {
  auto* e = Put<TEdit>(form, 8, 8, 150, 21);
  e->SetMaxLength(4);
  e->SetFocus();
  Type(u"123456");
  EXPECT_EQ(e->Text(), u"1234");

  e->SetText(u"");
  e->SetReadOnly(true);
  Type(u"ab");
  Press(win::VK_BACK, 0, u"\b");
  EXPECT_EQ(e->Text(), u"");
  e->SetReadOnly(false);

  // OnKeyPress may discard a key (the console's digits-only edits) or change it.
  e->OnKeyPress = [](TObject*, Char& k) {
    if (k == u'x') k = 0;
    if (k == u'a') k = u'b';
  };
  Type(u"xa1");
  EXPECT_EQ(e->Text(), u"b1");
  e->OnKeyPress = nullptr;

  // The password character hides the text and keeps it off the clipboard.
  SetClipboardText(nullptr, u"before");
  e->SetPasswordChar(u'*');
  e->SelectAll();
  e->CopyToClipboard();
  EXPECT_EQ(GetClipboardText(nullptr), String(u"before"));
  EXPECT_EQ(e->Text(), u"b1");
}

TEST_F(EditControls, TextFromCodeFiresOnChangeOnce) {
  auto* e = Put<TEdit>(form, 8, 8, 150, 21);
  std::vector<String> seen;
  e->OnChange = [&](TObject*) { seen.push_back(e->Text()); };
  e->SetText(u"abc");
  e->SetText(u"abc");  // unchanged: no event
  e->Clear();
  EXPECT_EQ(seen, (std::vector<String>{u"abc", u""}));
  EXPECT_FALSE(e->Modified());
}

TEST_F(EditControls, MouseSelectsAndAutoSelectOnTab) {
  auto* a = Put<TEdit>(form, 8, 8, 150, 21);
  auto* b = Put<TEdit>(form, 8, 40, 150, 21);
  a->SetText(u"first");
  b->SetText(u"second value");
  a->SetFocus();
  Press(win::VK_TAB);
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(b->SelText(), u"second value");  // entering by Tab selects all
  // A click places the caret; dragging selects; a double click takes the word.
  ctltest::ClickAt(a, 2, 8);
  EXPECT_TRUE(a->Focused());
  EXPECT_EQ(a->SelStart(), 0);
  EXPECT_EQ(a->SelLength(), 0);
  ctltest::MouseAt(display::EventKind::ButtonDown, b, 2, 8);
  ctltest::MouseAt(display::EventKind::MouseMove, b, 140, 8, display::Button::None);
  ctltest::MouseAt(display::EventKind::ButtonUp, b, 140, 8);
  EXPECT_EQ(b->SelText(), u"second value");
  ctltest::ClickAt(b, 140, 8);
  ctltest::ClickAt(b, 140, 8);
  EXPECT_EQ(b->SelText(), u"value");
}

TEST_F(EditControls, MaskedTypingAndValidation) {
  auto* phone = Put<TMaskEdit>(form, 8, 8, 150, 21);
  auto* other = Put<TEdit>(form, 8, 40, 150, 21);
  phone->SetEditMask(u"!\\8\\(999\\)999-99-99;0;*");
  EXPECT_EQ(phone->EditText(), u"8(***)***-**-**");
  int changes = 0;
  phone->OnChange = [&](TObject*) { ++changes; };
  phone->SetFocus();
  Type(u"916a1234567");  // the letter is refused with a beep
  EXPECT_EQ(phone->Text(), u"9161234567");
  EXPECT_EQ(phone->EditText(), u"8(916)123-45-67");
  EXPECT_EQ(changes, 10);
  Press(win::VK_BACK, 0, u"\b");
  EXPECT_EQ(phone->Text(), u"916123456");
  // Text set by code gets the literals back.
  phone->SetText(u"4951112233");
  EXPECT_EQ(phone->EditText(), u"8(495)111-22-33");

  // Leaving an incomplete required mask raises the mask error and keeps the focus.
  auto* limit = Put<TMaskEdit>(form, 8, 70, 150, 21);
  limit->SetEditMask(u"#9CCC;0;*");
  limit->SetFocus();
  Type(u"+1");
  std::vector<String> errors;
  Application->OnException = [&](TObject*, const rtl::Exception& ex) { errors.push_back(ex.Message()); };
  other->SetFocus();
  Pump();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, 21), u"Недопустимое значение");
  EXPECT_TRUE(limit->Focused());
  EXPECT_EQ(limit->EditText(), u"+1***");
  // Esc abandons the typing since the focus came back; the unchanged edit may be left.
  Type(u"2");
  Press(win::VK_ESCAPE);
  EXPECT_EQ(limit->EditText(), u"+1***");
  other->SetFocus();
  Pump();
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(other->Focused());
}

TEST_F(EditControls, RunTimeMaskChangeKeepsTheValue) {
  auto* e = Put<TMaskEdit>(form, 8, 8, 150, 21);
  e->SetEditMask(u"9,99;0;*");
  e->SetText(u"102");
  EXPECT_EQ(e->EditText(), u"1,02");
  e->SetEditMask(u"99,9;0;*");
  EXPECT_EQ(e->EditText(), u"10,2");
  EXPECT_EQ(e->Text(), u"102");
  e->SetAlignment(TAlignment::taRightJustify);  // a recreated window keeps literals and value
  EXPECT_EQ(e->EditText(), u"10,2");
  EXPECT_EQ(e->Text(), u"102");
  e->Clear();
  EXPECT_EQ(e->EditText(), u"**,*");
  EXPECT_EQ(e->Text(), u"");
}

TEST_F(EditControls, MemoLinesAndTheViewAtTheEnd) {
  auto* m = Put<TMemo>(form, 8, 8, 200, 80);
  m->SetScrollBars(TScrollStyle::ssVertical);
  m->Lines()->Add(u"one");
  m->Lines()->Add(u"two");
  EXPECT_EQ(m->Text(), u"one\r\ntwo\r\n");
  EXPECT_EQ(m->Lines()->Count(), 2);
  m->SetText(u"a\r\nb");
  m->Lines()->Add(u"c");
  EXPECT_EQ(m->Text(), u"a\r\nb\r\nc");
  m->Lines()->Delete(0);
  EXPECT_EQ(m->Lines()->Text(), u"b\r\nc");  // the memo's own text
  m->Lines()->SetStrings(0, u"B");
  EXPECT_EQ(m->Lines()->Strings(0), u"B");
  EXPECT_THROW(m->Lines()->Strings(5), rtl::EStringListError);

  // A log: every new line is shown, also once the oldest ones are dropped.
  m->Clear();
  for (int i = 0; i < 40; ++i) {
    m->Lines()->Add(u"line " + rtl::IntToStr(i));
    if (m->Lines()->Count() > 30) m->Lines()->Delete(0);
    const auto first = static_cast<int>(win::SendMessageW(m->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
    const int visible = 80 / 13;  // at most this many lines fit
    ASSERT_GE(first + visible, m->Lines()->Count() - 1) << i;
  }
  EXPECT_EQ(m->Lines()->Count(), 30);
  EXPECT_EQ(m->Lines()->Strings(29), u"line 39");
  EXPECT_GT(win::SendMessageW(m->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// A log's scroll bar matches its lines and its view once lines are added, one by one or many while its redraw is
// held: the bar is set when redraw is back rather than at every line.
TEST_F(EditControls, MemoLinesAddedSetTheScrollBarOnceRedrawIsBack) {
  auto* m = Put<TMemo>(form, 8, 8, 200, 80);
  m->SetScrollBars(TScrollStyle::ssVertical);
  const win::HWND h = m->Handle();
  for (const int lines : {3, 40, 41}) {
    for (bool update : {false, true}) {
      m->Clear();
      if (update) m->Lines()->BeginUpdate();
      for (int i = 0; i < lines; ++i) m->Lines()->Add(u"line " + rtl::IntToStr(i));
      if (update) m->Lines()->EndUpdate();
      win::SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = win::SIF_ALL;
      ASSERT_TRUE(win::GetScrollInfo(h, win::SB_VERT, &si));
      EXPECT_EQ(si.nMax, win::SendMessageW(h, EM_GETLINECOUNT, 0, 0) - 1) << lines << " " << update;
      EXPECT_EQ(si.nPos, win::SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0)) << lines << " " << update;
    }
  }
}

// Lines dropped in one go are those that as many single deletions drop, also at the end of the text, and a caret at
// the end stays there.
TEST_F(EditControls, MemoDropsARangeOfLinesAsThatManyDeletions) {
  auto* m = Put<TMemo>(form, 8, 8, 200, 80);
  struct Case {
    String text;
    int index, number;
    String left;
  };
  const Case cases[] = {
      {u"a\r\nb\r\nc\r\nd", 0, 2, u"c\r\nd"},
      {u"a\r\nb\r\nc\r\nd", 1, 2, u"a\r\nd"},
      {u"a\r\nb\r\nc\r\nd", 2, 5, u"a\r\nb\r\n"},  // past the last line: to its end
      {u"a\r\nb\r\n", 0, 2, u""},                  // with the final break
      {u"a\r\nb", 0, 0, u"a\r\nb"},
      {u"a\r\nb", 4, 1, u"a\r\nb"},
  };
  for (const Case& c : cases) {
    for (bool once : {true, false}) {
      m->SetText(c.text);
      const auto end = static_cast<win::LPARAM>(c.text.size());
      win::SendMessageW(m->Handle(), EM_SETSEL, static_cast<win::WPARAM>(end), end);
      if (once)
        m->Lines()->DeleteRange(c.index, c.number);
      else
        for (int i = 0; i < c.number; ++i) m->Lines()->Delete(c.index);
      const String label = c.text + u" " + rtl::IntToStr(c.index) + u"+" + rtl::IntToStr(c.number);
      EXPECT_EQ(m->Text(), c.left) << rtl::StringToUtf8(label) << (once ? " at once" : " one by one");
      win::DWORD from = 0, to = 0;
      win::SendMessageW(m->Handle(), EM_GETSEL, reinterpret_cast<win::WPARAM>(&from),
                        reinterpret_cast<win::LPARAM>(&to));
      EXPECT_EQ(to, c.left.size()) << rtl::StringToUtf8(label);
    }
  }
}

// A log scrolled to its end keeps showing its last lines, the view full, whatever sizes it passes through: the
// wrapped lines are numbered anew at every width, and a narrow or low memo scrolls further down than a wide one can.
TEST_F(EditControls, MemoAtItsEndKeepsItsLastLinesAcrossResizes) {
  struct Size {
    int width, height;
  };
  const std::vector<std::vector<Size>> paths = {
      {{120, 80}, {300, 80}},            // narrowed (lines wrap) and widened again
      {{6, 80}, {300, 80}},              // a width where every character wraps, as a client-aligned memo passes
      {{300, 14}, {300, 80}},            // one line high, then higher
      {{120, 40}, {6, 14}, {300, 200}},  // shrunk both ways, then larger than before
      {{300, 200}, {300, 80}},           // taller than the text, then lower
  };
  for (std::size_t k = 0; k < paths.size(); ++k) {
    auto* m = Put<TMemo>(form, 8, 8, 300, 80);
    m->SetScrollBars(TScrollStyle::ssVertical);
    for (int i = 1; i <= 40; ++i)
      m->Lines()->Add(u"10:14:00 event " + rtl::IntToStr(i) + u": polling unit 00" + rtl::IntToStr(i % 7));
    for (const Size& s : paths[k]) m->SetBounds(8, 8, s.width, s.height);
    ctltest::Pump();
    const win::HWND h = m->Handle();
    const auto y = [h](int pos) {
      return static_cast<int>(static_cast<short>(win::HIWORD(win::SendMessageW(h, EM_POSFROMCHAR, pos, 0))));
    };
    const auto lineStart = [h](int line) { return static_cast<int>(win::SendMessageW(h, EM_LINEINDEX, line, 0)); };
    win::RECT fr{};
    win::SendMessageW(h, EM_GETRECT, 0, reinterpret_cast<win::LPARAM>(&fr));
    const int first = static_cast<int>(win::SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int lines = static_cast<int>(win::SendMessageW(h, EM_GETLINECOUNT, 0, 0));
    const int lineHeight = y(lineStart(1)) - y(lineStart(0));
    ASSERT_GT(lineHeight, 0) << k;
    const int fit = std::max(1, static_cast<int>(fr.bottom - fr.top) / lineHeight);
    // The first visible line is the one that puts the last line (empty, after the last break) on the bottom row.
    EXPECT_EQ(first, std::max(0, lines - fit)) << "path " << k << ", " << lines << " lines, " << fit << " fit";
    EXPECT_EQ(y(lineStart(first)), fr.top) << k;
    EXPECT_EQ(m->Lines()->Strings(39), u"10:14:00 event 40: polling unit 005") << k;
    delete m;
  }
}

TEST_F(EditControls, MemoWrapsAndTypesBreaks) {
  auto* m = Put<TMemo>(form, 8, 8, 60, 80);
  m->SetText(u"aaaa bbbb cccc dddd");
  EXPECT_GT(m->Lines()->Count(), 1);  // wrapped lines are lines of the memo
  m->SetWordWrap(false);
  EXPECT_EQ(m->Lines()->Count(), 1);
  m->SetFocus();
  Press(win::VK_END, kControl);
  Press(win::VK_RETURN, 0, u"\r");
  Type(u"x");
  EXPECT_EQ(m->Text(), u"aaaa bbbb cccc dddd\r\nx");
  Press(win::VK_UP);
  Press(win::VK_HOME);
  EXPECT_EQ(m->SelStart(), 0);
}

TEST_F(EditControls, ClassicLook) {
  form->SetBounds(100, 100, 260, 218);
  auto* e = Put<TEdit>(form, 8, 8, 110, 21);
  e->SetText(u"Selected text");
  auto* off = Put<TEdit>(form, 126, 8, 110, 21);
  off->SetText(u"Disabled");
  off->SetEnabled(false);
  auto* mask = Put<TMaskEdit>(form, 8, 36, 110, 21);
  mask->SetEditMask(u"!\\8\\(999\\)999-99-99;0;*");
  mask->SetText(u"9161234567");
  auto* pass = Put<TEdit>(form, 126, 36, 110, 21);
  pass->SetPasswordChar(u'*');
  pass->SetText(u"secret");
  auto* hint = Put<TEdit>(form, 8, 64, 110, 21);
  hint->SetTextHint(u"Hint");
  auto* right = Put<TEdit>(form, 126, 64, 110, 21);
  right->SetAlignment(TAlignment::taRightJustify);
  right->SetText(u"42");
  auto* memo = Put<TMemo>(form, 8, 92, 228, 80);
  memo->SetScrollBars(TScrollStyle::ssVertical);
  for (int i = 1; i <= 8; ++i) memo->Lines()->Add(u"Memo line " + rtl::IntToStr(i));
  e->SetFocus();
  e->SetSelStart(0);
  e->SetSelLength(8);
  EXPECT_TRUE(ctltest::MatchesGolden(form->Handle(), "edits"));
}

TEST_F(EditControls, RichEditTakesLoneBreaks) {
  auto* r = Put<TRichEdit>(form, 8, 8, 200, 80);
  int changes = 0;
  r->OnChange = [&](TObject*) { ++changes; };
  r->SetText(u"first\rsecond\nthird");
  EXPECT_EQ(r->Lines()->Count(), 3);
  EXPECT_EQ(r->Lines()->Strings(1), u"second");
  EXPECT_EQ(r->Text(), u"first\r\nsecond\r\nthird");
  EXPECT_EQ(changes, 1);
  r->Clear();
  EXPECT_EQ(r->Text(), u"");
}

// The context menu of an edit, as its window shows it: the items, each enabled as the field's state allows
// ("+" enabled, "-" grey, in the order undo, cut, copy, paste, delete, select all), and the item chosen by its
// mnemonic doing its job through the field (a masked field pastes through its mask). The menu opens from a right
// click, or from the menu key at the caret; a control's own popup menu comes first.
TEST_F(EditControls, ContextMenuItemsFollowTheFieldAndAct) {
  enum class Kind { Edit, ReadOnly, Password, Masked, Memo, OwnMenu };
  struct Case {
    const char* what;
    Kind kind;
    const char16_t* text;
    int selStart, selLength;
    const char16_t* typed;      // typed after the text is set (something to undo)
    const char16_t* clipboard;  // nullptr: empty
    bool keyboard;              // opened with the menu key
    const char* enabled;
    Char choose;  // the item's mnemonic
    const char16_t* wantText;
    const char16_t* wantClipboard;  // nullptr: empty
    const char16_t* wantSel;
  };
  const Case cases[] = {
      {"cut", Kind::Edit, u"hello world", 0, 5, nullptr, u"clip", false, "-++++ +", u'р', u" world", u"hello", u""},
      {"copy", Kind::Edit, u"hello world", 0, 5, nullptr, u"clip", false, "-++++ +", u'к', u"hello world", u"hello",
       u"hello"},
      {"paste", Kind::Edit, u"hello world", 0, 5, nullptr, u"clip", false, "-++++ +", u'а', u"clip world", u"clip",
       u""},
      {"delete", Kind::Edit, u"hello world", 0, 5, nullptr, u"clip", false, "-++++ +", u'у', u" world", u"clip", u""},
      {"select all", Kind::Edit, u"hello world", 2, 0, nullptr, u"clip", false, "---+- +", u'в', u"hello world",
       u"clip", u"hello world"},
      {"undo, nothing on the clipboard", Kind::Edit, u"", 0, 0, u"ab", nullptr, false, "+---- +", u'о', u"", nullptr,
       u""},
      {"empty field", Kind::Edit, u"", 0, 0, nullptr, u"clip", true, "---+- -", u'а', u"clip", u"clip", u""},
      {"read-only copies only", Kind::ReadOnly, u"hello world", 0, 5, nullptr, u"clip", false, "--+-- +", u'к',
       u"hello world", u"hello", u"hello"},
      {"password neither copies nor cuts", Kind::Password, u"secret", 0, 6, nullptr, u"clip", true, "---++ +", u'у',
       u"", u"clip", u""},
      {"masked paste keeps to the mask", Kind::Masked, u"", 0, 0, nullptr, u"9a16", false, "---+- +", u'а', u"916",
       u"9a16", u""},
      {"memo", Kind::Memo, u"one\r\ntwo", 0, 0, nullptr, u"clip", true, "---+- +", u'в', u"one\r\ntwo", u"clip",
       u"one\r\ntwo"},
  };
  const std::vector<String> items{u"Отменить", u"",        u"Вырезать", u"Копировать",
                                  u"Вставить", u"Удалить", u"",         u"Выделить все"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCustomEdit* e = c.kind == Kind::Memo     ? static_cast<TCustomEdit*>(Put<TMemo>(form, 8, 8, 200, 80))
                     : c.kind == Kind::Masked ? static_cast<TCustomEdit*>(Put<TMaskEdit>(form, 8, 8, 200, 21))
                                              : static_cast<TCustomEdit*>(Put<TEdit>(form, 8, 8, 200, 21));
    if (c.kind == Kind::Masked) static_cast<TMaskEdit*>(e)->SetEditMask(u"!\\8\\(999\\)999-99-99;0;*");
    if (c.kind == Kind::Password) e->SetPasswordChar(u'*');
    e->SetText(c.text);
    e->SetFocus();
    if (c.typed) Type(c.typed);
    e->SetSelStart(c.selStart);
    e->SetSelLength(c.selLength);
    if (c.kind == Kind::ReadOnly) e->SetReadOnly(true);
    if (c.clipboard) {
      SetClipboardText(nullptr, c.clipboard);
    } else {
      win::OpenClipboard(nullptr);
      win::EmptyClipboard();
      win::CloseClipboard();
    }
    std::vector<String> shown;
    std::string enabled;
    win::RECT menuAt{};
    TWndMethod old = e->WindowProc;
    e->WindowProc = [&, old](TMessage& m) {
      if (m.Msg == win::WM_ENTERIDLE && shown.empty()) {
        const auto wnd = reinterpret_cast<win::HWND>(m.LParam);
        win::GetWindowRect(wnd, &menuAt);
        const auto menu = reinterpret_cast<win::HMENU>(win::SendMessageW(wnd, win::MN_GETHMENU, 0, 0));
        for (int i = 0; i < win::GetMenuItemCount(menu); ++i) {
          Char text[64] = {};
          win::GetMenuStringW(menu, static_cast<win::UINT>(i), text, 64, win::MF_BYPOSITION);
          String plain;
          for (const Char* t = text; *t; ++t)
            if (*t != u'&') plain += *t;
          shown.push_back(plain);
          const win::UINT state = win::GetMenuState(menu, static_cast<win::UINT>(i), win::MF_BYPOSITION);
          if (!(state & win::MF_SEPARATOR)) enabled += (state & win::MF_GRAYED) ? '-' : '+';
          if ((state & win::MF_SEPARATOR) && i > 1) enabled += ' ';
        }
        // Into the menu's loop, which reads it next.
        formstest::InjectKey(c.choose, 0, String(1, c.choose));
      }
      old(m);
    };
    if (c.keyboard) {
      Press(win::VK_APPS);
    } else {
      ctltest::ClickAt(e, 150, 10, 0, display::Button::Right);
    }
    Pump();
    e->WindowProc = old;
    EXPECT_EQ(shown, items);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(e->Text(), c.wantText);
    EXPECT_EQ(GetClipboardText(nullptr), c.wantClipboard ? std::optional<String>(c.wantClipboard) : std::nullopt);
    EXPECT_EQ(e->SelText(), c.wantSel);
    if (c.kind == Kind::Masked) {
      EXPECT_EQ(static_cast<TMaskEdit*>(e)->EditText(), u"8(916)***-**-**");
    }
    // At the pointer, or below the caret's line inside the field.
    const win::POINT field = e->ClientToScreen({0, 0});
    if (c.keyboard) {
      EXPECT_GE(menuAt.left, field.x);
      EXPECT_LE(menuAt.left, field.x + e->Width());
      EXPECT_GT(menuAt.top, field.y);
      EXPECT_LE(menuAt.top, field.y + e->Height());
    } else {
      EXPECT_EQ(menuAt.left, field.x + 150);
      EXPECT_EQ(menuAt.top, field.y + 10);
    }
    delete e;
  }
  // A control's own popup menu is shown instead.
  auto* e = Put<TEdit>(form, 8, 8, 200, 21);
  e->SetText(u"text");
  TPopupMenu own(nullptr);
  auto* item = new TMenuItem(&own);
  item->SetCaption(u"Своё");
  own.Items()->Add(item);
  e->SetPopupMenu(&own);
  bool ownShown = false, standardShown = false;
  own.OnPopup = [&](TObject*) {
    ownShown = true;
    formstest::InjectKey(win::VK_ESCAPE);
  };
  TWndMethod old = e->WindowProc;
  e->WindowProc = [&, old](TMessage& m) {
    if (m.Msg == win::WM_ENTERIDLE && !standardShown) {
      standardShown = true;
      formstest::InjectKey(win::VK_ESCAPE);
    }
    old(m);
  };
  ctltest::ClickAt(e, 20, 10, 0, display::Button::Right);
  Pump();
  e->WindowProc = old;
  EXPECT_TRUE(ownShown);
  EXPECT_FALSE(standardShown);
  delete e;
}

}  // namespace
}  // namespace forms
