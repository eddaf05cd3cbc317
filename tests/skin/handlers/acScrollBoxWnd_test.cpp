// Handlers of plain containers, static texts and split buttons: the scroll box paints its section under its
// children and hands new children to the form's control adapter, a static text takes its section from its bevels,
// and a split button keeps a strip for its arrow with the caption moved left of it.
#include <gtest/gtest.h>

#include "platform/forms/containers.h"
#include "platform/forms/typinfo.h"
#include "skin/handlers/acScrollBoxWnd.h"
#include "skin/handlers/acSplitBtnWnd.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

// A static-text control of another library publishing its bevels.
class TProbeStaticText : public forms::TWinControl {
 public:
  using forms::TWinControl::TWinControl;
  int kind = 0, outer = 0, inner = 0;
};

void RegisterBevels() {
  static bool done = false;
  if (done) return;
  done = true;
  using K = forms::TTypeKind;
  forms::RegisterOrdProp<TProbeStaticText>(
      u"BevelKind", K::tkEnumeration, [](TProbeStaticText* t) { return t->kind; },
      [](TProbeStaticText* t, std::int64_t v) { t->kind = static_cast<int>(v); },
      {u"bkNone", u"bkTile", u"bkSoft", u"bkFlat"});
  const std::vector<String> bevels{u"bvNone", u"bvLowered", u"bvRaised", u"bvSpace"};
  forms::RegisterOrdProp<TProbeStaticText>(
      u"BevelOuter", K::tkEnumeration, [](TProbeStaticText* t) { return t->outer; },
      [](TProbeStaticText* t, std::int64_t v) { t->outer = static_cast<int>(v); }, bevels);
  forms::RegisterOrdProp<TProbeStaticText>(
      u"BevelInner", K::tkEnumeration, [](TProbeStaticText* t) { return t->inner; },
      [](TProbeStaticText* t, std::int64_t v) { t->inner = static_cast<int>(v); }, bevels);
}

class ScrollBoxWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(handler);
    controltest::SkinnedForm::TearDown();
  }
  template <class H>
  H* Attach(win::HWND Wnd, forms::TControl* Control) {
    TacSkinParams p;
    p.Control = Control;
    p.UseSkinColor = p.UseSkinFontColor = true;
    H* h = NewWndHandler<H>(Wnd, nullptr, manager, p, true);
    handler = h;
    return h;
  }
  TacMainWnd* handler = nullptr;
};

TEST(StaticTextSection, ChosenByTheBevels) {
  RegisterBevels();
  struct Case {
    int kind, outer, inner;
    const char16_t* section;
  };
  const Case cases[] = {
      {3, 1, 2, u"GROUPBOX"},     // flat kind, lowered outside, raised inside
      {0, 1, 2, u"TRANSPARENT"},  // no bevel kind
      {3, 1, 0, u"PANEL_LOW"},   {3, 2, 1, u"GROUPBOX"},    {3, 2, 0, u"PANEL"},
      {3, 3, 0, u"TRANSPARENT"}, {3, 0, 0, u"TRANSPARENT"},
  };
  TProbeStaticText t(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 100 + c.outer * 10 + c.inner);
    t.kind = c.kind;
    t.outer = c.outer;
    t.inner = c.inner;
    EXPECT_EQ(StaticTextSection(&t), c.section);
  }
  forms::TWinControl plain(nullptr);
  EXPECT_EQ(StaticTextSection(&plain), u"TRANSPARENT");
}

TEST_F(ScrollBoxWndTest, ScrollBoxPaintsItsSectionAndHandsNewChildrenToTheAdapter) {
  Start(true);
  auto* box = new forms::TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 160, 100);
  box->HandleNeeded();
  std::vector<win::LPARAM> adapted;
  forms::TWndMethod own = form->WindowProc;
  form->WindowProc = [&](forms::TMessage& m) {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcAdaptControl) adapted.push_back(m.LParam);
    own(m);
  };
  auto* h = Attach<TacScrollBoxWnd>(box->Handle(), box);
  EXPECT_EQ(h->SkinData->SkinSection(), u"PANEL_LOW");
  forms::TBitmap* shot = FilledBitmap(160, 100, 0x123456);
  win::SendMessageW(box->Handle(), win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(shot->Canvas()->Handle()), 0);
  EXPECT_EQ(Pixel(shot, 40, 40), controltest::kPanelLowColor);
  shot->Free();

  auto* child = new forms::TPanel(form);
  child->SetParent(box);
  child->HandleNeeded();
  Pump();
  EXPECT_NE(std::find(adapted.begin(), adapted.end(), reinterpret_cast<win::LPARAM>(box)), adapted.end());
  form->WindowProc = own;
}

TEST_F(ScrollBoxWndTest, OnlyASkinnedScrollBoxRepaintsItsFrameWhenItMoves) {
  Start(true);
  auto* box = new forms::TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 160, 100);
  box->HandleNeeded();
  auto* h = Attach<TacScrollBoxWnd>(box->Handle(), box);
  int framePaints = 0;
  forms::TWndMethod own = box->WindowProc;
  box->WindowProc = [&](forms::TMessage& m) {
    if (m.Msg == win::WM_NCPAINT) ++framePaints;
    own(m);
  };
  for (const bool skinned : {true, false}) {
    SCOPED_TRACE(skinned);
    if (!skinned) {
      forms::TMessage removed{SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager), 0};
      h->acWndProc(removed);
      ASSERT_FALSE(h->SkinData->Skinned());
    }
    Pump();
    framePaints = 0;
    win::WINDOWPOS wp{box->Handle(), nullptr, 15, 10, 160, 100, win::SWP_NOZORDER | win::SWP_NOACTIVATE};
    forms::TMessage changing{win::WM_WINDOWPOSCHANGING, 0, reinterpret_cast<win::LPARAM>(&wp), 0};
    h->acWndProc(changing);
    EXPECT_EQ(framePaints, skinned ? 1 : 0);
  }
  box->WindowProc = own;
}

TEST_F(ScrollBoxWndTest, SplitButtonKeepsAStripForItsArrow) {
  Start(true);
  win::HWND b = win::CreateWindowExW(0, u"Button", u"Split", win::WS_CHILD | win::WS_VISIBLE | win::BS_PUSHBUTTON, 10,
                                     10, 80, 26, form->Handle(), nullptr, nullptr, nullptr);
  auto* split = Attach<TacSplitBtnWnd>(b, nullptr);
  win::RedrawWindow(b, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
  Pump();
  ASSERT_TRUE(split->SkinData->FCacheBmp);
  const TRect arrow = split->ArrowRect();
  EXPECT_EQ(arrow.left, 58);
  EXPECT_EQ(arrow.right, 80);
  EXPECT_EQ(arrow.bottom, 26);
  const TRect caption = split->CaptionRect();
  const TRect plain = split->TacBtnWnd::CaptionRect();
  EXPECT_EQ(caption.left, plain.left - 8);
  EXPECT_EQ(caption.right, plain.right - 8);
  // The arrow is drawn in the section's font colour (black) inside the strip.
  int dark = 0;
  for (int y = 0; y < 26; ++y)
    for (int x = arrow.left; x < arrow.right; ++x) dark += Pixel(split->SkinData->FCacheBmp, x, y) == 0 ? 1 : 0;
  EXPECT_GT(dark, 0);
}

}  // namespace
