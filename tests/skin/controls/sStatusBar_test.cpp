// The skinned status bar: panel order and places, the cache painted from the bar's section with owner-drawn
// panels left to their handler, painting held back while a window image is captured, and the class library's bar
// without a skin.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "skin/controls/sStatusBar.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TColor;
using forms::TRect;

namespace {

// A bar that counts the non-client paints it is sent.
class NcCountingBar : public skin::TsStatusBar {
 public:
  using skin::TsStatusBar::TsStatusBar;
  void WndProc(forms::TMessage& Message) override {
    ncPaints += Message.Msg == win::WM_NCPAINT;
    skin::TsStatusBar::WndProc(Message);
  }
  int ncPaints = 0;
};

class SkinnedStatusBar : public controltest::SkinnedForm {
 protected:
  template <class Bar = skin::TsStatusBar>
  Bar* NewBar(std::vector<std::pair<const char16_t*, int>> Panels) {
    auto* b = new Bar(form);
    b->SetParent(form);
    b->SetBounds(0, 150, 300, 22);
    for (auto [text, width] : Panels) {
      forms::TStatusPanel* p = b->Panels()->Add();
      p->SetText(text);
      p->SetWidth(width);
    }
    b->HandleNeeded();
    b->AfterConstruction();
    return b;
  }
  forms::TBitmap* Painted(skin::TsStatusBar* Bar) {
    forms::TBitmap* bmp = FilledBitmap(Bar->Width(), Bar->Height(), 0xFF00FF);
    Bar->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  }
};

TEST_F(SkinnedStatusBar, ReflectPanelsReversesTheirOrder) {
  Start(false);
  skin::TsStatusBar* b = NewBar({{u"A", 10}, {u"B", 20}, {u"C", 30}});
  b->ReflectPanels();
  EXPECT_EQ(b->Panels()->Items(0)->Text(), u"C");
  EXPECT_EQ(b->Panels()->Items(0)->Width(), 30);
  EXPECT_EQ(b->Panels()->Items(1)->Text(), u"B");
  EXPECT_EQ(b->Panels()->Items(2)->Text(), u"A");
  EXPECT_EQ(b->Panels()->Items(2)->Width(), 10);
}

TEST_F(SkinnedStatusBar, PanelsFollowEachOtherAndTheLastEndsBeforeTheGrip) {
  Start(false);
  skin::TsStatusBar* b = NewBar({{u"A", 50}, {u"B", 70}, {u"C", 40}});
  EXPECT_EQ(b->SkinnedPanelRect(0), (TRect{0, 0, 50, 22}));
  EXPECT_EQ(b->SkinnedPanelRect(1), (TRect{50, 0, 120, 22}));
  const int w = b->Width();  // the bar lies along the form's bottom
  EXPECT_EQ(b->SkinnedPanelRect(2), (TRect{120, 0, w - 18, 22}));
  b->SetSizeGrip(false);
  EXPECT_EQ(b->SkinnedPanelRect(2), (TRect{120, 0, w, 22}));
  EXPECT_EQ(b->SkinnedPanelRect(3), (TRect{}));
  b->SetSimplePanel(true);
  EXPECT_EQ(b->SkinnedPanelRect(0), (TRect{0, 1, w - 1, 21}));
}

TEST_F(SkinnedStatusBar, CacheShowsTheSectionWithTextsButNotInOwnerDrawnPanels) {
  Start(true);
  skin::TsStatusBar* b = NewBar({{u"WWWW", 80}, {u"WWWW", 80}, {u"", 40}});
  ASSERT_TRUE(b->SkinData()->Skinned());
  EXPECT_EQ(b->SkinData()->SkinIndex, manager->GetSkinIndex(u"STATUSBAR"));
  std::vector<TRect> drawn;
  b->OnDrawPanel = [&](forms::TStatusBar*, forms::TStatusPanel*, const TRect& R) { drawn.push_back(R); };
  b->Panels()->Items(1)->SetStyle(forms::TStatusPanelStyle::psOwnerDraw);
  b->SkinData()->SetBGChanged(true);
  forms::TBitmap* bmp = Painted(b);
  EXPECT_EQ(Pixel(bmp, 2, 2), controltest::kStatusBarColor);
  EXPECT_GT(Differing(bmp, {1, 1, 79, 21}, controltest::kStatusBarColor), 0);    // the text of panel 0
  EXPECT_EQ(Differing(bmp, {81, 1, 159, 21}, controltest::kStatusBarColor), 0);  // left to its handler
  ASSERT_FALSE(drawn.empty());                                                   // once per cache rebuild
  for (const TRect& r : drawn) EXPECT_EQ(r, (TRect{81, 1, 159, 21}));
  bmp->Free();
}

TEST_F(SkinnedStatusBar, PanelImageCornersKeyedOutShowTheBar) {
  // The panel image: one unmasked frame of the test skin's master bitmap whose four corner pixels are magenta.
  Start(true, "STATUSPANELMASK=^0000^0016^0020^0036^0003^0003^0003^0003^1^0^04\r\n");
  skin::TsStatusBar* b = NewBar({{u"", 80}, {u"", 80}});
  b->SetSizeGrip(false);
  b->SkinData()->SetBGChanged(true);
  forms::TBitmap* bmp = Painted(b);
  for (int i = 0; i < 2; ++i) {
    TRect r = b->SkinnedPanelRect(i);
    win::InflateRect(&r, -1, -1);
    for (const auto& [x, y] :
         {std::pair{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}})
      EXPECT_EQ(Pixel(bmp, x, y), controltest::kStatusBarColor) << i << ": " << x << "," << y;
    EXPECT_EQ(Pixel(bmp, r.left + 1, r.top), 0x806040);  // the frame's own pixels next to the corner
  }
  bmp->Free();
}

// A bar along its parent's bottom counts as half visible and is asked to rebuild on every paint; it keeps its cache
// while the background under it stays the same, and a change of that background still shows on the next paint.
TEST_F(SkinnedStatusBar, HalfVisibleBarRepaintsWhenTheBackgroundUnderItChanges) {
  Start(true, "TRANSPARENCY=50\r\n");
  auto* parent = new controltest::ImageParent(form);
  parent->SetParent(form);
  parent->SetBounds(0, 0, 300, 100);
  parent->image = FilledBitmap(300, 100, 0x808080);
  skin::TsStatusBar* b = NewBar({{u"", 80}});
  b->SetParent(parent);
  b->SetSizeGrip(false);
  ASSERT_EQ(b->Top() + b->Height(), parent->ClientHeight());
  forms::TBitmap* first = Painted(b);
  ASSERT_TRUE(b->SkinData()->HalfVisible);
  const TColor overGrey = Pixel(first, 40, 10);
  first->Free();

  // Nothing changed: the cache is what is shown (a mark put into it stays).
  win::SetPixel(b->SkinData()->FCacheBmp->Canvas()->Handle(), 40, 10, 0x123456);
  forms::TBitmap* kept = Painted(b);
  EXPECT_EQ(Pixel(kept, 40, 10), 0x123456);
  kept->Free();

  // The parent's image under the bar turned white without the bar being told: the bar shows it.
  const TRect under = b->BoundsRect();
  win::HBRUSH white = win::CreateSolidBrush(0xFFFFFF);
  win::FillRect(parent->image->Canvas()->Handle(), &under, white);
  win::DeleteObject(white);
  forms::TBitmap* after = Painted(b);
  EXPECT_NE(Pixel(after, 40, 10), 0x123456);
  EXPECT_NE(Pixel(after, 40, 10), overGrey);
  // Exactly what a rebuild asked for paints.
  b->SkinData()->SetBGChanged(true);
  forms::TBitmap* rebuilt = Painted(b);
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) ASSERT_EQ(Pixel(after, x, y), Pixel(rebuilt, x, y)) << x << "," << y;
  after->Free();
  rebuilt->Free();
  delete b;
  parent->image->Free();
}

// A bar with a border: its cache covers the whole window with the grip inside the border; the client area shows the
// cache from inside the border, the border strips are copied from it, a print gives the whole cache, and a new size
// repaints the border.
TEST_F(SkinnedStatusBar, BorderIsPaintedFromTheCacheAroundTheClientArea) {
  constexpr int kBorder = 3, kGrip = 10;
  testskin::Skin s = testskin::StandardSkin();
  s.options = controltest::detail::Replace(s.options, "TITLEHEIGHT=24\r\n",
                                           "TITLEHEIGHT=24\r\nGRIPIMAGE=@0064@0016@0074@0026@1@0\r\n");
  s.options += "[STATUSBAR]\r\nCOLOR=" + controltest::detail::Decimal(controltest::kStatusBarColor) + "\r\n";
  StartWith(s);
  auto* b = NewBar<NcCountingBar>({{u"WWWW", 80}, {u"WWWW", 80}});
  b->SetBorderWidth(kBorder);
  const int w = b->Width(), h = b->Height();
  ASSERT_EQ(b->ClientWidth(), w - 2 * kBorder);
  ASSERT_EQ(b->ClientHeight(), h - 2 * kBorder);
  b->SkinData()->SetBGChanged(true);
  forms::TBitmap* client = FilledBitmap(b->ClientWidth(), b->ClientHeight(), 0xFF00FF);
  b->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(client->Canvas()->Handle()), 0);
  forms::TBitmap* cache = b->SkinData()->CacheBmp();
  ASSERT_EQ(cache->Width(), w);
  // The grip's colour from the master bitmap, which holds it as RGB.
  const std::uint32_t rgb = testskin::MasterPixel(64, 16) & 0xFFFFFF;
  const TColor grip = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  EXPECT_EQ(Pixel(cache, w - kBorder - kGrip, h - kBorder - kGrip), grip);
  EXPECT_NE(Pixel(cache, w - kBorder, h - kBorder - 1), grip) << "the grip stays inside the border";
  for (int y = 0; y < b->ClientHeight(); ++y)
    for (int x = 0; x < b->ClientWidth(); ++x)
      ASSERT_EQ(Pixel(client, x, y), Pixel(cache, x + kBorder, y + kBorder)) << x << "," << y;
  client->Free();

  // Printed: the whole cache, but for a black shape on the bar, which reaches past the client area into the border
  // and shows only inside.
  auto* shape = new forms::TShape(form);
  shape->Brush()->SetColor(0);
  shape->Pen()->SetColor(0);
  shape->SetParent(b);
  shape->SetBounds(b->ClientWidth() - 10, 2, 30, 8);
  const TRect inClient{b->ClientWidth() - 10 + kBorder, 2 + kBorder, w - kBorder, 10 + kBorder};
  forms::TBitmap* printed = FilledBitmap(w, h, 0xFF00FF);
  b->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(printed->Canvas()->Handle()), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(
          Pixel(printed, x, y),
          x >= inClient.left && x < inClient.right && y >= inClient.top && y < inClient.bottom ? 0 : Pixel(cache, x, y))
          << x << "," << y;
  printed->Free();
  shape->Free();

  // The window's border: paint it over, and the non-client paint brings the cache's strips back.
  win::HDC dc = win::GetWindowDC(b->Handle());
  win::HBRUSH black = win::CreateSolidBrush(0);
  const win::RECT all{0, 0, w, h};
  win::FillRect(dc, &all, black);
  win::DeleteObject(black);
  win::ReleaseDC(b->Handle(), dc);
  b->Perform(win::WM_NCPAINT, 1, 0);
  dc = win::GetWindowDC(b->Handle());
  for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, h / 2}, {w / 2, h - 1}, {kBorder - 1, kBorder - 1}})
    EXPECT_EQ(static_cast<TColor>(win::GetPixel(dc, x, y) & 0xFFFFFF), Pixel(cache, x, y)) << x << "," << y;
  win::ReleaseDC(b->Handle(), dc);

  // A new size paints the border again; without a border there is none to paint.
  for (int border : {kBorder, 0}) {
    SCOPED_TRACE(border);
    b->SetBorderWidth(border);
    b->ncPaints = 0;
    b->Perform(win::WM_SIZE, 0, win::MAKELPARAM(b->ClientWidth(), b->ClientHeight()));
    EXPECT_EQ(b->ncPaints, border ? 1 : 0);
  }
}

TEST_F(SkinnedStatusBar, NothingIsPaintedWhileAWindowImageIsCaptured) {
  Start(true);
  skin::TsStatusBar* b = NewBar({{u"A", 80}});
  skin::WindowAnimationActive = true;
  forms::TBitmap* bmp = Painted(b);
  skin::WindowAnimationActive = false;
  EXPECT_EQ(Differing(bmp, {0, 0, b->Width(), b->Height()}, 0xFF00FF), 0);
  bmp->Free();
}

TEST_F(SkinnedStatusBar, WithoutSkinPaintsAsTheClassLibrarysBar) {
  Start(false);
  skin::TsStatusBar* b = NewBar({{u"Связь", 80}, {u"COM1", 60}});
  auto* plain = new forms::TStatusBar(form);
  plain->SetParent(form);
  plain->SetBounds(0, 120, 300, 22);
  for (const char16_t* t : {u"Связь", u"COM1"}) plain->Panels()->Add()->SetText(t);
  plain->Panels()->Items(0)->SetWidth(80);
  plain->Panels()->Items(1)->SetWidth(60);
  plain->HandleNeeded();
  ASSERT_EQ(plain->Width(), b->Width());
  EXPECT_FALSE(b->SkinData()->Skinned());
  const int w = b->Width();
  forms::TBitmap* mine = FilledBitmap(w, 22, 0);
  forms::TBitmap* theirs = FilledBitmap(w, 22, 0);
  skin::PaintControlToBitmap(mine, b, 0, 0);
  skin::PaintControlToBitmap(theirs, plain, 0, 0);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(Pixel(mine, x, y), Pixel(theirs, x, y)) << x << "," << y;
  mine->Free();
  theirs->Free();
}

}  // namespace
