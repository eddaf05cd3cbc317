// The tool-bar handler with the generated test skin: buttons in the tool-button section by state (normal, hot,
// disabled and faded toward the bar), a pressed button's image shifted by one pixel, separators only with the
// divider section's border image, and the standard look while the manager is off.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/imglist.h"
#include "platform/forms/toolbar.h"
#include "skin/handlers/acToolBarWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

// The bar's own section and the tool-button section's colours (TOOLBUTTON inherits BUTTON's), as 0xRRGGBB.
constexpr TColor kBarColor = 0x804020;
constexpr std::uint32_t kBarRgb = 0x204080, kButtonRgb = 0xE0E0E0, kHotRgb = 0xFFFFFF, kDividerRgb = 0x406080;
constexpr std::uint32_t kImageRgb = 0x00FF00;
const std::string kBar = "[BAR]\r\nCOLOR=" + std::to_string(kBarColor) + "\r\n";
const std::string kDivider = "[DIVIDER]\r\nBORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n";

using controltest::ClientPixel;

class ToolBarWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(handler);
    controltest::SkinnedForm::TearDown();
  }
  forms::TToolBar* MakeBar(int Buttons, int Top = 10) {
    auto* bar = new forms::TToolBar(form);
    bar->SetParent(form);
    bar->SetAlign(forms::TAlign::alNone);
    bar->SetBounds(0, Top, 280, 30);
    for (int i = 0; i < Buttons; ++i) {
      auto* b = new forms::TToolButton(form);
      b->SetLeft(1000 + i);
      b->SetParent(bar);
    }
    bar->HandleNeeded();
    return bar;
  }
  void GiveImages(forms::TToolBar* bar) {
    auto* images = new forms::TImageList(form);
    images->SetSize(8, 8);
    std::unique_ptr<TBitmap> img(controltest::SkinnedForm::FilledBitmap(8, 8, 0x00FF00));
    images->Add(img.get(), nullptr);
    bar->SetImages(images);
    for (int i = 0; i < bar->ButtonCount(); ++i) bar->Buttons(i)->SetImageIndex(0);
  }
  TacToolBarWnd* Attach(forms::TToolBar* bar, const String& Section = u"BAR") {
    TacSkinParams p;
    p.Control = bar;
    p.SkinSection = Section;
    p.UseSkinColor = p.UseSkinFontColor = true;
    handler = NewWndHandler<TacToolBarWnd>(bar->Handle(), nullptr, manager, p, true);
    return handler;
  }
  void Repaint(win::HWND h) {
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
  }
  static TRect ItemRect(forms::TToolBar* bar, int i) {
    win::RECT r{};
    win::SendMessageW(bar->Handle(), forms::TB_GETITEMRECT, static_cast<win::WPARAM>(i),
                      reinterpret_cast<win::LPARAM>(&r));
    return TRect{r.left, r.top, r.right, r.bottom};
  }
  // The top-left pixel of the image colour inside R, or (-1, -1).
  static TPoint ImageAt(win::HWND h, const TRect& R) {
    for (int y = R.top; y < R.bottom; ++y)
      for (int x = R.left; x < R.right; ++x)
        if (ClientPixel(h, x, y) == kImageRgb) return TPoint{x, y};
    return TPoint{-1, -1};
  }
  TacToolBarWnd* handler = nullptr;
};

TEST_F(ToolBarWndTest, ButtonsByStateAndDisabledButtonsFaded) {
  Start(true, kBar + kDivider);
  forms::TToolBar* bar = MakeBar(3);
  bar->Buttons(2)->SetEnabled(false);
  win::SetCursorPos(-100, -100);
  Attach(bar);
  Repaint(bar->Handle());
  const TRect r0 = ItemRect(bar, 0), r2 = ItemRect(bar, 2);
  const int cy = (r0.top + r0.bottom) / 2;
  EXPECT_EQ(ClientPixel(bar->Handle(), (r0.left + r0.right) / 2, cy), kButtonRgb);
  EXPECT_EQ(ClientPixel(bar->Handle(), r2.right + 20, cy), kBarRgb);  // beyond the buttons: the bar's section
  // The disabled button lies between its normal look and the bar.
  const std::uint32_t faded = ClientPixel(bar->Handle(), (r2.left + r2.right) / 2, cy);
  EXPECT_NE(faded, kButtonRgb);
  EXPECT_NE(faded, kBarRgb);
  EXPECT_LT(faded & 0xFF, kButtonRgb & 0xFF);
  EXPECT_GT(faded & 0xFF, kBarRgb & 0xFF);

  // The button under the cursor is hot at the next paint.
  win::POINT p{(r0.left + r0.right) / 2, cy};
  win::ClientToScreen(bar->Handle(), &p);
  win::SetCursorPos(p.x, p.y);
  Repaint(bar->Handle());
  EXPECT_EQ(ClientPixel(bar->Handle(), (r0.left + r0.right) / 2, cy), kHotRgb);
  win::SetCursorPos(-100, -100);
}

TEST_F(ToolBarWndTest, PressedButtonShiftsItsImage) {
  Start(true, kBar);
  forms::TToolBar* bar = MakeBar(1);
  GiveImages(bar);
  Attach(bar);
  Repaint(bar->Handle());
  const TRect r = ItemRect(bar, 0);
  const TPoint normal = ImageAt(bar->Handle(), r);
  ASSERT_GE(normal.x, 0);
  forms::TToolButton* b = bar->Buttons(0);
  b->Perform(forms::CM_MOUSEENTER);
  b->Perform(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  Repaint(bar->Handle());
  const TPoint pressed = ImageAt(bar->Handle(), r);
  EXPECT_EQ(pressed.x, normal.x + 1);
  EXPECT_EQ(pressed.y, normal.y + 1);
  b->Perform(win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
}

// A bar that answers WM_GETFONT with a font of its own, as a system tool bar does.
class FontedBar : public forms::TToolBar {
 public:
  using forms::TToolBar::TToolBar;
  win::HFONT font = nullptr;
  void Dispatch(forms::TMessage& Message) override {
    if (Message.Msg == win::WM_GETFONT) {
      Message.Result = reinterpret_cast<win::LRESULT>(font);
      return;
    }
    forms::TToolBar::Dispatch(Message);
  }
};

TEST_F(ToolBarWndTest, ButtonTextsLeaveTheBarsFontAlive) {
  Start(true, kBar);
  auto* bar = new FontedBar(form);
  win::LOGFONTW lf{};
  lf.lfHeight = -12;
  bar->font = win::CreateFontIndirectW(&lf);
  bar->SetParent(form);
  bar->SetAlign(forms::TAlign::alNone);
  bar->SetBounds(0, 10, 280, 40);
  bar->SetShowCaptions(true);
  for (const char16_t* text : {u"Open", u"Save"}) {
    auto* b = new forms::TToolButton(form);
    b->SetParent(bar);
    b->SetCaption(text);
  }
  bar->HandleNeeded();
  Attach(bar);
  Repaint(bar->Handle());
  Repaint(bar->Handle());
  win::LOGFONTW got{};
  EXPECT_EQ(win::GetObjectW(bar->font, sizeof got, &got), static_cast<int>(sizeof got));
  FreeWndHandler(handler);
  handler = nullptr;
  delete bar;
}

class ToolBarSeparatorTest : public ToolBarWndTest, public testing::WithParamInterface<bool> {};

TEST_P(ToolBarSeparatorTest, SeparatorNeedsTheDividerImage) {
  const bool withDivider = GetParam();
  Start(true, kBar + (withDivider ? kDivider : std::string()));
  forms::TToolBar* bar = MakeBar(3);
  bar->Buttons(1)->SetStyle(forms::TToolButtonStyle::tbsSeparator);
  Attach(bar);
  Repaint(bar->Handle());
  const TRect r = ItemRect(bar, 1);
  const int w = r.right - r.left;
  // The strip in the middle of the separator.
  const std::uint32_t p = ClientPixel(bar->Handle(), r.left + w / 2 + 1, (r.top + r.bottom) / 2);
  const std::uint32_t want = withDivider ? kDividerRgb : kBarRgb;
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 2);
}
INSTANTIATE_TEST_SUITE_P(WithAndWithoutDivider, ToolBarSeparatorTest, testing::Bool());

// Printing the bar (its base turns WM_PRINT into WM_PAINT with the DC) draws the skinned bar into the given DC.
TEST_F(ToolBarWndTest, PrintedBarIsDrawnIntoThePrintersDC) {
  Start(true, kBar);
  forms::TToolBar* bar = MakeBar(2);
  Attach(bar);
  Repaint(bar->Handle());
  const TRect r1 = ItemRect(bar, 1);
  const int cy = (r1.top + r1.bottom) / 2;
  std::unique_ptr<TBitmap> print(NewBitmap32(280, 30));
  win::SendMessageW(bar->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(print->Canvas()->Handle()),
                    win::PRF_CLIENT);
  EXPECT_EQ(GetPixel32(print.get(), (r1.left + r1.right) / 2, cy) & 0xFFFFFF, kButtonRgb);
  EXPECT_EQ(GetPixel32(print.get(), r1.right + 20, cy) & 0xFFFFFF, kBarRgb);
}

TEST_F(ToolBarWndTest, StandardLookWhileTheManagerIsOff) {
  Start(true, kBar + kDivider);
  forms::TToolBar* plain = MakeBar(3, 10);
  forms::TToolBar* bar = MakeBar(3, 60);
  Attach(bar);
  manager->SetActive(false);
  Pump();
  Repaint(plain->Handle());
  Repaint(bar->Handle());
  win::RECT cr{};
  win::GetClientRect(bar->Handle(), &cr);
  int differ = 0;
  for (int y = 0; y < cr.bottom; ++y)
    for (int x = 0; x < cr.right; ++x)
      if (ClientPixel(plain->Handle(), x, y) != ClientPixel(bar->Handle(), x, y)) ++differ;
  EXPECT_EQ(differ, 0);
}

}  // namespace
