// Skinned labels: text colours from the skin (palette, the parent's section, disabled mixing), the section painted
// behind a label, the mouse passing through, auto-size growing to the left for right-aligned captions, the class
// library's label without a skin, captions shortened with an ellipsis; HTML labels (styled runs, links followed by
// the mouse and opened by the desktop's opener, the plain caption, wrapping at the width) and the edit label of a
// bound label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/edits.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sLabel.h"
#include "tests/skin/controls/support/opener_stub.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TColor;
using rtl::String;

namespace {

constexpr TColor kUnder = 0x00FF00;

class SkinnedLabel : public controltest::SkinnedForm {
 protected:
  template <class L = skin::TsLabel>
  L* NewLabel(const char16_t* Caption, int X = 10, int Y = 10) {
    auto* l = new L(form);
    l->SetParent(form);
    l->SetLeft(X);
    l->SetTop(Y);
    l->SetCaption(Caption);
    return l;
  }
  forms::TBitmap* Painted(forms::TControl* C) {
    forms::TBitmap* bmp = FilledBitmap(C->Width(), C->Height(), kUnder);
    C->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  }
  static bool Has(forms::TBitmap* Bmp, TColor C) {
    for (int y = 0; y < Bmp->Height(); ++y)
      for (int x = 0; x < Bmp->Width(); ++x)
        if (Pixel(Bmp, x, y) == C) return true;
    return false;
  }
};

TEST_F(SkinnedLabel, DisabledTextIsMixedTowardsTheParentsBackground) {
  Start(true);
  constexpr TColor c = 0x20C080;
  form->SetColor(c);
  skin::TsLabel* l = NewLabel(u"Порт");
  l->Font()->SetColor(0x414141);
  l->SetUseSkinColor(false);
  EXPECT_EQ(l->CurrentFontColor(), 0x414141);
  l->SetEnabled(false);
  auto mix = [](int text, int bg) { return (text * 100 + bg * 155) >> 8; };
  const TColor expected = mix(0x41, c & 0xFF) | mix(0x41, (c >> 8) & 0xFF) << 8 | mix(0x41, (c >> 16) & 0xFF) << 16;
  EXPECT_EQ(l->CurrentFontColor(), expected);
}

TEST_F(SkinnedLabel, ColourComesFromTheSkinWhileOneIsActive) {
  Start(true);
  skin::TsCustomLabel* custom = NewLabel<skin::TsCustomLabel>(u"A");
  custom->Font()->SetColor(0x414141);
  EXPECT_EQ(custom->CurrentFontColor(), manager->GetGlobalFontColor());

  skin::TsLabel* onPanel = NewLabel(u"B");
  onPanel->Font()->SetColor(0x414141);
  onPanel->SetSkinSection(u"HINT");  // the label paints the hint section and takes its font colour
  EXPECT_EQ(onPanel->CurrentSkinIndex(), manager->GetSkinIndex(u"HINT"));
  EXPECT_EQ(onPanel->CurrentFontColor(), 0x404040);

  manager->SetActive(false);
  EXPECT_EQ(onPanel->CurrentSkinIndex(), -1);
  EXPECT_EQ(onPanel->CurrentFontColor(), 0x414141);
  EXPECT_EQ(custom->CurrentFontColor(), 0x414141);
}

TEST_F(SkinnedLabel, OwnSectionIsPaintedBehindTheText) {
  Start(true);
  skin::TsLabel* l = NewLabel(u"Текст");
  l->SetSkinSection(u"GROUPBOX");
  forms::TBitmap* bmp = Painted(l);
  EXPECT_EQ(Pixel(bmp, 0, 0), controltest::kGroupBoxColor);
  EXPECT_FALSE(Has(bmp, kUnder));
  bmp->Free();

  l->SetSkinSection(u"");
  bmp = Painted(l);
  EXPECT_EQ(Pixel(bmp, 0, 0), kUnder);  // transparent: what lies under it stays
  bmp->Free();
}

TEST_F(SkinnedLabel, MousePassesThroughWhenAsked) {
  Start(false);
  skin::TsLabel* l = NewLabel(u"Сквозная метка", 20, 20);
  EXPECT_EQ(form->ControlAtPos({22, 22}, false), l);
  l->SetTransparentForMouse(true);
  EXPECT_EQ(form->ControlAtPos({22, 22}, false), nullptr);
}

TEST_F(SkinnedLabel, AutoSizedRightAlignedLabelGrowsToTheLeft) {
  Start(true);
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    manager->SetActive(active);
    skin::TsLabel* l = NewLabel(u"ab", 100, 10);
    l->SetAlignment(forms::TAlignment::taRightJustify);
    const int right = l->Left() + l->Width();
    l->SetCaption(u"a much longer caption");
    EXPECT_GT(l->Width(), 30);
    EXPECT_EQ(l->Left() + l->Width(), right);
  }
}

TEST_F(SkinnedLabel, WithoutSkinPaintsAsTheClassLibrarysLabel) {
  Start(false);
  skin::TsLabel* mine = NewLabel(u"Связь &есть");
  auto* theirs = new forms::TLabel(form);
  theirs->SetParent(form);
  theirs->SetCaption(u"Связь &есть");
  theirs->SetTransparent(true);  // as the skinned label is by default
  for (forms::TControl* c : {static_cast<forms::TControl*>(mine), static_cast<forms::TControl*>(theirs)})
    c->Font()->SetColor(0x414141);
  forms::TBitmap* a = Painted(mine);
  forms::TBitmap* b = Painted(theirs);
  ASSERT_EQ(a->Width(), b->Width());
  for (int y = 0; y < a->Height(); ++y)
    for (int x = 0; x < a->Width(); ++x) ASSERT_EQ(Pixel(a, x, y), Pixel(b, x, y)) << x << "," << y;
  a->Free();
  b->Free();
}

// Disabled without a skin, the label is not etched: its text is drawn in its font colour mixed with the parent's
// background, 100 of 255 for the font colour.
TEST_F(SkinnedLabel, DisabledWithoutSkinIsDrawnInTheColourMixedWithTheParent) {
  Start(false);
  constexpr TColor c = 0x20C080;
  form->SetColor(c);
  skin::TsLabel* l = NewLabel(u"ШШШ");
  l->Font()->SetColor(0x414141);
  l->Font()->SetSize(14);
  l->SetEnabled(false);
  auto mix = [](int text, int bg) { return (text * 100 + bg * 155) >> 8; };
  const TColor expected = mix(0x41, c & 0xFF) | mix(0x41, (c >> 8) & 0xFF) << 8 | mix(0x41, (c >> 16) & 0xFF) << 16;
  EXPECT_EQ(l->CurrentFontColor(), expected);
  forms::TBitmap* b = Painted(l);
  EXPECT_TRUE(Has(b, expected)) << "the text's solid strokes";
  EXPECT_FALSE(Has(b, forms::ColorToRGB(forms::clBtnHighlight))) << "no etched highlight";
  EXPECT_FALSE(Has(b, forms::ColorToRGB(forms::clBtnShadow))) << "no etched shadow";
  b->Free();
}

// Right to left, a label's left and right alignment are swapped (centred text stays); a mode that keeps the
// alignment keeps it. The class library's label does the same.
TEST_F(SkinnedLabel, RightToLeftLabelMirrorsItsAlignment) {
  Start(false);
  struct Case {
    forms::TBiDiMode mode;
    forms::TAlignment alignment;
    int side;  // where the ink is: -1 the left third, 0 the middle one, 1 the right one
  } cases[] = {{forms::TBiDiMode::bdLeftToRight, forms::TAlignment::taLeftJustify, -1},
               {forms::TBiDiMode::bdRightToLeft, forms::TAlignment::taLeftJustify, 1},
               {forms::TBiDiMode::bdRightToLeft, forms::TAlignment::taRightJustify, -1},
               {forms::TBiDiMode::bdRightToLeft, forms::TAlignment::taCenter, 0},
               {forms::TBiDiMode::bdRightToLeftNoAlign, forms::TAlignment::taLeftJustify, -1},
               {forms::TBiDiMode::bdRightToLeftReadingOnly, forms::TAlignment::taRightJustify, 1}};
  for (const Case& c : cases)
    for (bool skinned : {true, false}) {
      SCOPED_TRACE(static_cast<int>(c.mode) * 10 + static_cast<int>(c.alignment) + (skinned ? 100 : 0));
      forms::TLabel* l = skinned ? NewLabel(u"Порт") : new forms::TLabel(form);
      if (!skinned) {
        l->SetParent(form);
        l->SetCaption(u"Порт");
        l->SetTransparent(true);
      }
      l->SetAutoSize(false);
      l->SetWidth(240);
      l->SetAlignment(c.alignment);
      l->SetBiDiMode(c.mode);
      forms::TBitmap* b = Painted(l);
      int ink[3] = {0, 0, 0};
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) ink[x * 3 / b->Width()] += Pixel(b, x, y) != kUnder;
      EXPECT_GT(ink[c.side + 1], 0);
      for (int third = 0; third < 3; ++third) {
        if (third != c.side + 1) {
          EXPECT_EQ(ink[third], 0) << third;
        }
      }
      b->Free();
      l->Free();
    }
}

// ---- Ellipsis -------------------------------------------------------------------------------------------------------

TColor At(forms::TBitmap* Bmp, int X, int Y) {
  return static_cast<TColor>(win::GetPixel(Bmp->Canvas()->Handle(), X, Y)) & 0xFFFFFF;
}

// The painted pixels of two labels agree.
void ExpectSamePixels(forms::TBitmap* A, forms::TBitmap* B) {
  ASSERT_EQ(A->Width(), B->Width());
  ASSERT_EQ(A->Height(), B->Height());
  for (int y = 0; y < A->Height(); ++y)
    for (int x = 0; x < A->Width(); ++x) ASSERT_EQ(At(A, x, y), At(B, x, y)) << x << "," << y;
}

TEST_F(SkinnedLabel, CaptionThatDoesNotFitIsShortenedWithAnEllipsis) {
  Start(false);
  // One line: the end of the caption gives way to the dots, drawn inside the label.
  skin::TsLabel* line = NewLabel(u"Соединение с контроллером установлено");
  line->SetAutoSize(false);
  line->SetBounds(10, 10, 90, 20);
  forms::TBitmap* cut = Painted(line);
  line->SetEllipsisPosition(skin::TEllipsisPosition::epEndEllipsis);
  forms::TBitmap* dotted = Painted(line);
  int differing = 0;
  for (int y = 0; y < cut->Height(); ++y)
    for (int x = 0; x < cut->Width(); ++x) differing += Pixel(cut, x, y) != Pixel(dotted, x, y);
  EXPECT_GT(differing, 0);
  cut->Free();
  dotted->Free();

  // Wrapped into one line's height: cut at word ends until what is left fits, as if written so.
  skin::TsLabel* wrapped = NewLabel(u"alpha beta gamma delta epsilon", 10, 40);
  skin::TsLabel* same = NewLabel(u"alpha beta...", 10, 70);
  for (skin::TsLabel* l : {wrapped, same}) {
    l->SetAutoSize(false);
    l->SetWordWrap(true);
  }
  wrapped->SetBounds(10, 40, wrapped->Canvas()->TextWidth(u"alpha beta gamma...") + 2, 16);
  same->SetBounds(10, 70, wrapped->Width(), 16);
  wrapped->SetEllipsisPosition(skin::TEllipsisPosition::epEndEllipsis);
  forms::TBitmap* a = Painted(wrapped);
  forms::TBitmap* b = Painted(same);
  ExpectSamePixels(a, b);
  a->Free();
  b->Free();
}

// ---- HTML labels --------------------------------------------------------------------------------------------------

constexpr TColor kWhite = 0xFFFFFF;

// Pixels of the label's text: those that differ from the white it was painted on.
int InkCount(forms::TBitmap* Bmp, TColor Background = kWhite) {
  int n = 0;
  for (int y = 0; y < Bmp->Height(); ++y)
    for (int x = 0; x < Bmp->Width(); ++x) n += At(Bmp, x, y) != Background;
  return n;
}

TEST_F(SkinnedLabel, HtmlCaptionIsPaintedInItsStyledRuns) {
  Start(false);
  auto* plain = NewLabel<skin::TsHTMLLabel>(u"WWWW");
  auto* bold = NewLabel<skin::TsHTMLLabel>(u"<b>WWWW</b>", 10, 40);
  auto* red = NewLabel<skin::TsHTMLLabel>(u"WW<font color=\"#FF0000\">WW</font>", 10, 70);
  for (auto* l : {plain, bold, red}) l->Font()->SetColor(0);
  EXPECT_GT(bold->Width(), plain->Width());  // measured as drawn: bold is wider

  auto paint = [&](forms::TControl* C) {
    forms::TBitmap* bmp = FilledBitmap(C->Width(), C->Height(), kWhite);
    C->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  };
  forms::TBitmap* p = paint(plain);
  forms::TBitmap* b = paint(bold);
  EXPECT_GT(InkCount(b), InkCount(p) * 5 / 4);
  // The coloured run is red, and only in the right half of the caption.
  forms::TBitmap* r = paint(red);
  int redLeft = 0, redRight = 0, dark = 0;
  for (int y = 0; y < r->Height(); ++y)
    for (int x = 0; x < r->Width(); ++x) {
      const TColor c = Pixel(r, x, y);
      const int R = c & 0xFF, G = (c >> 8) & 0xFF, B = (c >> 16) & 0xFF;
      if (R > 200 && G < 60 && B < 60) (x < r->Width() / 2 ? redLeft : redRight)++;
      if (R < 60 && G < 60 && B < 60) ++dark;
    }
  EXPECT_EQ(redLeft, 0);
  EXPECT_GT(redRight, 10);
  EXPECT_GT(dark, 10);
  for (forms::TBitmap* bmp : {p, b, r}) bmp->Free();
}

TEST(HtmlLabelCaption, PlainCaptionDropsEveryTag) {
  struct Case {
    const char16_t* caption;
    const char16_t* plain;
  };
  for (const Case& c : {Case{u"Порт <b>COM1</b> открыт", u"Порт COM1 открыт"},
                        Case{u"<a href=\"x\">ссылка</a>", u"ссылка"}, Case{u"a < b", u"a < b"},  // no '>' after the '<'
                        Case{u"a <", u"a <"}, Case{u"<>x<i>y", u"xy"}, Case{u"", u""}}) {
    skin::TsHTMLLabel l(nullptr);
    l.SetCaption(c.caption);
    EXPECT_EQ(rtl::StringToUtf8(l.PlainCaption()), rtl::StringToUtf8(c.plain));
  }
}

TEST_F(SkinnedLabel, FitToWidthWrapsAnAutoSizedCaptionAtItsWidth) {
  Start(false);
  auto* l = NewLabel<skin::TsHTMLLabel>(u"один два <b>три</b> четыре пять шесть семь");
  const int oneLine = l->Height();
  EXPECT_GT(l->Width(), 120);
  l->SetWidth(80);
  l->SetFitToWidth(true);
  EXPECT_LE(l->Width(), 80);
  EXPECT_GE(l->Height(), 3 * oneLine);
  l->SetFitToWidth(false);
  EXPECT_GT(l->Width(), 120);
  EXPECT_EQ(l->Height(), oneLine);
}

TEST_F(SkinnedLabel, LinkFollowsTheMouseAndAClickHandsItsAddressToTheOpenerWhole) {
  Start(false);
  controlstest::OpenerStub opener(rtl::StringToUtf8(TempFolder()));
  const std::string url = "https://host.test/a b;c|d&e$(touch x)`id`*?";
  auto* l = NewLabel<skin::TsHTMLLabel>(rtl::Utf8ToString("Журнал: <a href=\"" + url + "\">открыть</a> сейчас").c_str(),
                                        20, 30);
  form->Repaint();
  Pump();
  ASSERT_EQ(l->LinkList().size(), 1u);
  const forms::TRect link = l->LinkList()[0].Bounds;
  ASSERT_GT(link.right - link.left, 10);
  EXPECT_EQ(l->LinkList()[0].URL, rtl::Utf8ToString(url));

  auto send = [&](display::EventKind Kind, int X, int Y) {
    win::POINT p{l->Left() + X, l->Top() + Y};
    win::ClientToScreen(form->Handle(), &p);
    display::Event e;
    e.kind = Kind;
    e.x = p.x;
    e.y = p.y;
    if (Kind != display::EventKind::MouseMove) e.button = display::Button::Left;
    display::Headless().Inject(e);
    Pump();
  };
  const int cx = (link.left + link.right) / 2, cy = (link.top + link.bottom) / 2;
  send(display::EventKind::MouseMove, 1, cy);  // over the label, off the link
  EXPECT_EQ(l->HotLinkIndex(), -1);
  EXPECT_EQ(l->Cursor(), forms::crDefault);
  send(display::EventKind::MouseMove, cx, cy);
  EXPECT_EQ(l->HotLinkIndex(), 0);
  EXPECT_EQ(l->Cursor(), forms::crHandPoint);
  send(display::EventKind::ButtonDown, cx, cy);
  EXPECT_EQ(l->PressedLinkIndex(), 0);
  // Pressed links are red, hot ones blue: the pressed colour is on the link now.
  forms::TBitmap* bmp = FilledBitmap(l->Width(), l->Height(), kWhite);
  l->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
  int red = 0;
  for (int y = link.top; y < link.bottom; ++y)
    for (int x = link.left; x < link.right; ++x) red += Pixel(bmp, x, y) == forms::clRed;
  EXPECT_GT(red, 5);
  bmp->Free();
  send(display::EventKind::ButtonUp, cx, cy);
  EXPECT_EQ(l->PressedLinkIndex(), -1);
  const std::vector<std::string> args = opener.Arguments();
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], url);
}

TEST_F(SkinnedLabel, LinkClickHandlerMayDeclineOrChangeTheAddress) {
  Start(false);
  controlstest::OpenerStub opener(rtl::StringToUtf8(TempFolder()));
  auto* l = NewLabel<skin::TsHTMLLabel>(u"<a href=\"https://host.test/\">x</a>");
  form->Repaint();
  Pump();
  ASSERT_EQ(l->LinkList().size(), 1u);
  std::vector<String> seen;
  l->OnLinkClick = [&](const rtl::TObject*, String& Link, bool& Default) {
    seen.push_back(Link);
    Default = false;
  };
  l->DoClick(0);
  l->OnLinkClick = [](const rtl::TObject*, String& Link, bool&) { Link.clear(); };
  l->DoClick(0);
  l->DoClick(7);  // no such link
  EXPECT_EQ(seen, std::vector<String>{u"https://host.test/"});
  // None of these started the opener, so the one started now is the first to arrive.
  l->OnLinkClick = [](const rtl::TObject*, String& Link, bool&) { Link = u"file:///tmp/other file"; };
  l->DoClick(0);
  EXPECT_EQ(opener.Arguments(), std::vector<std::string>{"file:///tmp/other file"});
}

// An edit that hands its messages to its bound label, as the skinned edits do.
class BoundEdit : public forms::TEdit {
 public:
  explicit BoundEdit(rtl::TComponent* AOwner) : forms::TEdit(AOwner), Bound(this, nullptr) {}
  void WndProc(forms::TMessage& M) override {
    forms::TEdit::WndProc(M);
    Bound.HandleOwnerMsg(M, this);
  }
  skin::TsBoundLabel Bound;
};

TEST_F(SkinnedLabel, EditLabelOfABoundLabelMovesWithItsEdit) {
  Start(true);
  auto* edit = new BoundEdit(form);
  edit->SetName(u"Port");
  edit->SetParent(form);
  edit->SetBounds(120, 40, 100, 22);
  edit->Bound.SetCaption(u"Порт:");
  edit->Bound.SetActive(true);
  auto* l = dynamic_cast<skin::TsEditLabel*>(edit->Bound.TheLabel());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->BoundLabel, &edit->Bound);
  EXPECT_EQ(l->Parent(), form);
  EXPECT_EQ(l->SkinManager(), manager);
  EXPECT_LT(l->Left() + l->Width(), edit->Left());  // left of the edit, the default layout
  // Laid out wrapping within a wide limit, the label still takes the width of its text, not the limit.
  auto* text = NewLabel<skin::TsHTMLLabel>(u"Порт:");
  ASSERT_GT(text->Width(), 0);
  const int gap = edit->Left() - (l->Left() + l->Width()), dy = l->Top() - edit->Top();
  edit->SetBounds(160, 90, 100, 22);
  EXPECT_EQ(l->Width(), text->Width());
  EXPECT_EQ(l->Left(), edit->Left() - gap - text->Width());
  EXPECT_GE(l->Left(), 0);
  EXPECT_EQ(l->Top() - edit->Top(), dy);
  // A maximum width holds a longer caption, which wraps onto more lines.
  edit->Bound.SetMaxWidth(text->Width());
  edit->Bound.SetCaption(u"Порт: Порт:");
  EXPECT_LE(l->Width(), text->Width());
  EXPECT_GT(l->Height(), text->Height());
  EXPECT_EQ(l->Left() + l->Width(), edit->Left() - gap);
  // Freed with its parent, the label leaves the bound label without a dangling pointer.
  l->Free();
  EXPECT_EQ(edit->Bound.TheLabel(), nullptr);
  EXPECT_FALSE(edit->Bound.Active());
}

}  // namespace
