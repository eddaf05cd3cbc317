// The status-bar handler with the generated test skin: panels framed by the section's panel image or separated by
// dividers (none after the last panel), owner-drawn panels painted into the cache, the simple mode's text, and the
// standard look while the manager is off.
#include <gtest/gtest.h>

#include "platform/forms/comctl.h"
#include "platform/forms/comctrls.h"
#include "skin/handlers/acStatusWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

// The fixture's STATUSBAR colour as 0xRRGGBB; the test skin's first button frame and its edit frame.
constexpr std::uint32_t kBarRgb = 0x40A040, kDividerRgb = 0x406080, kPanelFrameRgb = 0x808080;
const std::string kPanelMask = "STATUSPANELMASK=^0064^0000^0070^0012^0001^0001^0001^0001^1^1^00\r\n";
const std::string kDivider = "[DIVIDER]\r\nBORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n";

using handlertest::CachePixel;
using controltest::WindowPixel;

class StatusWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(handler);
    controltest::SkinnedForm::TearDown();
  }
  forms::TStatusBar* MakeBar(int Panels, int Top = 100) {
    auto* bar = new forms::TStatusBar(form);
    bar->SetParent(form);
    bar->SetAlign(forms::TAlign::alNone);
    bar->SetSizeGrip(false);
    bar->SetBounds(0, Top, 300, 22);
    for (int i = 0; i < Panels; ++i) bar->Panels()->Add()->SetWidth(80);
    bar->HandleNeeded();
    return bar;
  }
  TacStatusBarWnd* Attach(forms::TStatusBar* bar) {
    TacSkinParams p;
    p.Control = bar;
    p.UseSkinColor = true;  // as the control adapter hands it: the bar takes the skin's colour
    handler = NewWndHandler<TacStatusBarWnd>(bar->Handle(), nullptr, manager, p, true);
    return handler;
  }
  void Repaint(win::HWND h) {
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
  }
  static TRect PartRect(win::HWND h, int i) {
    win::RECT r{};
    win::SendMessageW(h, forms::SB_GETRECT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(&r));
    return TRect{r.left, r.top, r.right, r.bottom};
  }
  TacStatusBarWnd* handler = nullptr;
};

TEST_F(StatusWndTest, PanelsAreFramedByThePanelImage) {
  Start(true, kPanelMask + kDivider);
  forms::TStatusBar* bar = MakeBar(3);
  TacStatusBarWnd* h = Attach(bar);
  EXPECT_EQ(h->SkinData->SkinSection(), u"STATUSBAR");
  EXPECT_EQ(h->StatusBar, bar);
  Repaint(bar->Handle());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TRect r = PartRect(bar->Handle(), i);
    const int mid = (r.top + r.bottom) / 2;
    EXPECT_EQ(CachePixel(h, r.left + 1, mid), kPanelFrameRgb);
    EXPECT_EQ(WindowPixel(bar->Handle(), r.left + 1, mid), kPanelFrameRgb);
    EXPECT_NE(CachePixel(h, r.right - 2, mid), kDividerRgb);  // the image replaces the dividers
  }
}

TEST_F(StatusWndTest, PanelImageCornersKeyedOutShowTheBar) {
  // The panel image: one unmasked frame of the test skin's master bitmap whose four corner pixels are magenta.
  Start(true, "STATUSPANELMASK=^0000^0016^0020^0036^0003^0003^0003^0003^1^0^04\r\n");
  forms::TStatusBar* bar = MakeBar(2);
  TacStatusBarWnd* h = Attach(bar);
  Repaint(bar->Handle());
  for (int i = 0; i < 2; ++i) {
    const TRect r = PartRect(bar->Handle(), i);
    const TRect in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    for (const auto& [x, y] : {std::pair{in.left, in.top},
                               {in.right - 1, in.top},
                               {in.left, in.bottom - 1},
                               {in.right - 1, in.bottom - 1}}) {
      EXPECT_EQ(CachePixel(h, x, y), kBarRgb) << i << ": " << x << "," << y;
      if (i == 0) {  // the last panel reaches the window's edge, where the bar's border lies over it
        EXPECT_EQ(WindowPixel(bar->Handle(), x, y), kBarRgb) << x << "," << y;
      }
    }
    EXPECT_EQ(CachePixel(h, in.left + 1, in.top), 0x406080u);  // the frame's own pixels next to the corner
  }
}

TEST_F(StatusWndTest, WithoutPanelImageDividersSeparateThePanelsButNotAfterTheLast) {
  Start(true, kDivider);
  forms::TStatusBar* bar = MakeBar(3);
  TacStatusBarWnd* h = Attach(bar);
  Repaint(bar->Handle());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TRect r = PartRect(bar->Handle(), i);
    const int mid = (r.top + r.bottom) / 2;
    EXPECT_EQ(CachePixel(h, r.right - 1 - 2, mid), i < 2 ? kDividerRgb : kBarRgb);
    EXPECT_EQ(CachePixel(h, r.left + 10, mid), kBarRgb);  // the panel itself shows the bar
  }
}

TEST_F(StatusWndTest, TheBarTakesTheColourFiltersOfItsSkinData) {
  Start(true);
  forms::TStatusBar* bar = MakeBar(1);
  TacStatusBarWnd* h = Attach(bar);
  auto filtered = [](TPixelProc Filter, int Param) {
    std::uint32_t px = 0xFF000000u | kBarRgb;
    Filter(px, Param);
    return px & 0xFFFFFF;
  };
  struct Case {
    const char* name;
    TColor tone;
    int hue;
    std::uint32_t expected;
  } cases[] = {
      {"none", forms::clNone, 0, kBarRgb},
      {"red tone", 0x0000FF, 0, filtered(TonePixelFilter, 0x0000FF)},
      {"hue turned", forms::clNone, 120, filtered(HuePixelFilter, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h->SkinData->FColorTone = c.tone;
    h->SkinData->FHUEOffset = c.hue;
    h->SkinData->SetBGChanged(true);
    Repaint(bar->Handle());
    const TRect r = PartRect(bar->Handle(), 0);
    EXPECT_EQ(CachePixel(h, r.left + 10, (r.top + r.bottom) / 2), c.expected);
  }
  EXPECT_NE(filtered(TonePixelFilter, 0x0000FF), kBarRgb);
}

TEST_F(StatusWndTest, ABarHandledWithItsOwnColourShowsIt) {
  Start(true);
  forms::TStatusBar* bar = MakeBar(1);
  bar->SetColor(0x3366AA);
  TacSkinParams p;
  p.Control = bar;
  p.UseSkinColor = false;
  handler = NewWndHandler<TacStatusBarWnd>(bar->Handle(), nullptr, manager, p, true);
  ASSERT_TRUE(handler->SkinData->CustomColor());
  Repaint(bar->Handle());
  const TRect r = PartRect(bar->Handle(), 0);
  EXPECT_EQ(CachePixel(handler, r.left + 10, (r.top + r.bottom) / 2), 0xAA6633u);
}

TEST_F(StatusWndTest, OwnerDrawnPanelIsDrawnIntoTheCache) {
  Start(true, kDivider);
  forms::TStatusBar* bar = MakeBar(2);
  bar->Panels()->Items(1)->SetStyle(forms::TStatusPanelStyle::psOwnerDraw);
  TRect drawn{};
  bar->OnDrawPanel = [&](forms::TStatusBar* b, forms::TStatusPanel* p, const TRect& r) {
    EXPECT_EQ(p, b->Panels()->Items(1));
    drawn = r;
    b->Canvas()->Brush()->SetColor(0x0000FF);
    b->Canvas()->FillRect(r);
  };
  TacStatusBarWnd* h = Attach(bar);
  Repaint(bar->Handle());
  ASSERT_GT(drawn.right, drawn.left);
  const int mid = (drawn.top + drawn.bottom) / 2;
  EXPECT_EQ(CachePixel(h, drawn.left + 3, mid), 0xFF0000u);
  EXPECT_EQ(WindowPixel(bar->Handle(), drawn.left + 3, mid), 0xFF0000u);
  EXPECT_EQ(CachePixel(h, 10, mid), kBarRgb);  // the first panel is not owner-drawn
}

TEST_F(StatusWndTest, PanelTexts) {
  Start(true);
  forms::TStatusBar* bar = MakeBar(2);
  bar->Panels()->Items(0)->SetText(u"first");
  bar->Panels()->Items(1)->SetText(u"second");
  TacStatusBarWnd* h = Attach(bar);
  EXPECT_FALSE(h->IsSimple());
  EXPECT_EQ(h->PanelText(0), u"first");
  EXPECT_EQ(h->PanelText(1), u"second");
  EXPECT_EQ(h->PanelText(5), u"");

  // The simple mode shows the window's text across the bar.
  bar->SetSimplePanel(true);
  win::SetWindowTextW(bar->Handle(), u"Ready");
  EXPECT_TRUE(h->IsSimple());
  EXPECT_EQ(h->PanelText(-1), u"Ready");
}

TEST_F(StatusWndTest, StandardLookWhileTheManagerIsOff) {
  Start(true, kDivider);
  forms::TStatusBar* plain = MakeBar(3, 40);
  forms::TStatusBar* bar = MakeBar(3, 100);
  Attach(bar);
  manager->SetActive(false);
  Pump();
  Repaint(plain->Handle());
  Repaint(bar->Handle());
  int differ = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 300; ++x)
      if (WindowPixel(plain->Handle(), x, y) != WindowPixel(bar->Handle(), x, y)) ++differ;
  EXPECT_EQ(differ, 0);
}

}  // namespace
