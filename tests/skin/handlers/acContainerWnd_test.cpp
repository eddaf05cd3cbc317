// The container handlers with the generated test skin: a group box's frame starting half a caption band down
// with the caption over the parent's background, the section a panel takes from its bevels, a panel's caption,
// the size grip's hit test, and a plain container showing the parent's skin background.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/containers.h"
#include "platform/win/dialog.h"
#include "platform/win/scrollbar.h"
#include "skin/handlers/acContainerWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

using handlertest::CachePixel;
using handlertest::Rgb;
using controltest::WindowPixel;

class ContainerWndTest : public handlertest::HandlerForm {
 protected:
  win::HWND MakeWindow(const char16_t* Class, const char16_t* Text, win::DWORD Style, int W, int H) {
    win::HWND h = win::CreateWindowExW(0, Class, Text, win::WS_CHILD | win::WS_VISIBLE | Style, 10, 10, W, H,
                                       form->Handle(), nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  template <class T>
  T* Attach(win::HWND h, forms::TControl* Control = nullptr) {
    TacSkinParams p;
    p.Control = Control;
    p.UseSkinColor = true;  // as the control adapter hands it: the window takes the skin's colour
    T* r = NewWndHandler<T>(h, nullptr, manager, p, true);
    handlers.push_back(r);
    return r;
  }
  void Redraw(win::HWND h) {
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
  }
  std::uint32_t FormBackground() {
    TacBackgroundQuery q;
    QueryWindowBackground(q, form->Handle(), false);
    return Rgb(q.Color);
  }
};

TEST_F(ContainerWndTest, GroupBoxFrameStartsHalfACaptionBandDown) {
  Start(true);
  const std::uint32_t frame = Rgb(controltest::kGroupBoxColor);
  // Without caption the band is 6 pixels high: the frame starts at y = 3.
  TacGroupBoxWnd* empty = Attach<TacGroupBoxWnd>(MakeWindow(u"Button", u"", win::BS_GROUPBOX, 120, 60));
  EXPECT_EQ(empty->SkinData->SkinSection(), u"GROUPBOX");
  Redraw(empty->CtrlHandle);
  EXPECT_EQ(CachePixel(empty, 60, 2), FormBackground());
  EXPECT_EQ(CachePixel(empty, 60, 3), frame);
  EXPECT_EQ(CachePixel(empty, 60, 30), frame);
  EXPECT_EQ(WindowPixel(empty->CtrlHandle, 60, 30), frame);
  EXPECT_EQ(win::SendMessageW(empty->CtrlHandle, SM_ALPHACMD, static_cast<win::WPARAM>(skcGetCaptionHeight) << 16, 0),
            6);

  // With a caption the band is the text's height plus 2; the caption sits on the parent's background.
  TacGroupBoxWnd* g = Attach<TacGroupBoxWnd>(MakeWindow(u"Button", u"Group", win::BS_GROUPBOX, 120, 60));
  Redraw(g->CtrlHandle);
  const TRect cr = g->CaptionRect();
  EXPECT_EQ(cr.left, 6);
  EXPECT_GT(cr.bottom, 8);
  EXPECT_EQ(CachePixel(g, cr.left + 1, cr.bottom / 2), FormBackground());
  EXPECT_EQ(CachePixel(g, cr.right + 4, cr.bottom / 2 + 1), frame);
  int ink = 0;
  for (int x = cr.left; x < cr.right; ++x)
    for (int y = cr.top; y < cr.bottom; ++y) ink += CachePixel(g, x, y) != FormBackground();
  EXPECT_GT(ink, 10);
}

TEST_F(ContainerWndTest, NarrowGroupBoxCutsItsCaptionAtTheRightEdge) {
  Start(true);
  TacGroupBoxWnd* g = Attach<TacGroupBoxWnd>(MakeWindow(u"Button", u"A rather long caption", win::BS_GROUPBOX, 40, 40));
  Redraw(g->CtrlHandle);
  EXPECT_EQ(g->CaptionRect().right, 39);
}

TEST_F(ContainerWndTest, PanelTakesItsSectionFromItsBevels) {
  Start(true);
  using forms::TPanelBevel;
  struct Case {
    TPanelBevel outer, inner;
    forms::TBorderStyle border;
    const char16_t* section;
  };
  const Case cases[] = {
      {TPanelBevel::bvLowered, TPanelBevel::bvRaised, forms::TBorderStyle::bsNone, u"GROUPBOX"},
      {TPanelBevel::bvLowered, TPanelBevel::bvNone, forms::TBorderStyle::bsNone, u"PANEL_LOW"},
      {TPanelBevel::bvRaised, TPanelBevel::bvLowered, forms::TBorderStyle::bsNone, u"GROUPBOX"},
      {TPanelBevel::bvRaised, TPanelBevel::bvNone, forms::TBorderStyle::bsNone, u"PANEL"},
      {TPanelBevel::bvNone, TPanelBevel::bvNone, forms::TBorderStyle::bsNone, u"TRANSPARENT"},
      {TPanelBevel::bvNone, TPanelBevel::bvNone, forms::TBorderStyle::bsSingle, u"PANEL_LOW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.section));
    auto* p = new forms::TPanel(form);
    p->SetParent(form);
    p->SetBevelOuter(c.outer);
    p->SetBevelInner(c.inner);
    p->SetBorderStyle(c.border);
    p->HandleNeeded();
    TacPanelWnd* h = Attach<TacPanelWnd>(p->Handle(), p);
    EXPECT_EQ(h->Panel, p);
    EXPECT_EQ(h->SkinData->SkinSection(), c.section);
  }
}

TEST_F(ContainerWndTest, PanelShowsItsSectionAndCaptionUnlessTaggedNoCaption) {
  Start(true);
  const std::uint32_t panel = Rgb(controltest::kPanelColor);
  for (int tag : {0, 999}) {
    SCOPED_TRACE(tag);
    auto* p = new forms::TPanel(form);
    p->SetParent(form);
    p->SetBounds(10, 10, 120, 40);
    p->SetBevelOuter(forms::TPanelBevel::bvRaised);
    p->SetBevelInner(forms::TPanelBevel::bvNone);
    p->SetCaption(u"Panel");
    p->SetTag(tag);
    p->HandleNeeded();
    TacPanelWnd* h = Attach<TacPanelWnd>(p->Handle(), p);
    h->SkinData->SetBGChanged(true);
    ASSERT_TRUE(h->PrepareCache());
    int ink = 0;
    for (int x = 0; x < 120; ++x)
      for (int y = 0; y < 40; ++y) ink += CachePixel(h, x, y) != panel;
    EXPECT_EQ(CachePixel(h, 5, 20), panel);
    if (tag == 999)
      EXPECT_EQ(ink, 0);
    else
      EXPECT_GT(ink, 10);
    FreeWndHandler(h);
    handlers.pop_back();
    delete p;
  }
}

TEST_F(ContainerWndTest, MovedPanelRebuildsItsBackgroundWhenItsSectionIsSeeThroughAtAll) {
  Start(true,
        "[SEE0]\r\nCOLOR=255\r\n[SEE30]\r\nCOLOR=255\r\nTRANSPARENCY=30\r\n"
        "[SEE100]\r\nCOLOR=255\r\nTRANSPARENCY=100\r\n");
  const std::pair<const char16_t*, bool> cases[] = {{u"SEE0", false}, {u"SEE30", true}, {u"SEE100", true}};
  for (const auto& [section, rebuilt] : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(section));
    auto* p = new forms::TPanel(form);
    p->SetParent(form);
    p->SetBounds(10, 10, 120, 40);
    p->HandleNeeded();
    TacPanelWnd* h = Attach<TacPanelWnd>(p->Handle(), p);
    h->SkinData->SetSkinSection(section);
    Redraw(p->Handle());
    h->SkinData->SetBGChanged(false);
    p->SetBounds(30, 20, 120, 40);
    EXPECT_EQ(h->SkinData->BGChanged, rebuilt);
    FreeWndHandler(h);
    handlers.pop_back();
    delete p;
  }
}

// A panel that must repaint when moved (a disabled one always must) and was painted partly clipped may have cached
// a background its parent had only partly drawn: the next paint, clipped or not, builds the cache again.
TEST_F(ContainerWndTest, PanelPaintedPartlyBuildsItsCacheAgainAtTheNextPaint) {
  Start(true);
  auto* p = new forms::TPanel(form);
  p->SetParent(form);
  p->SetBounds(10, 10, 120, 40);
  p->SetEnabled(false);
  p->HandleNeeded();
  TacPanelWnd* h = Attach<TacPanelWnd>(p->Handle(), p);
  h->SkinData->SetBGChanged(true);
  std::unique_ptr<TBitmap> target(NewBitmap32(120, 40));
  const win::HDC dc = target->Canvas()->Handle();
  const int saved = win::SaveDC(dc);
  win::IntersectClipRect(dc, 0, 0, 60, 40);
  h->PaintPanel(dc);
  win::RestoreDC(dc, saved);
  const std::uint32_t section = CachePixel(h, 90, 20);
  // What the partial paint left in the cache stands for a background the parent had not finished.
  const forms::TColor stale = static_cast<forms::TColor>(0x00FF00);
  ASSERT_NE(Rgb(stale), section);
  h->SkinData->FCacheBmp->Canvas()->Brush()->SetColor(stale);
  h->SkinData->FCacheBmp->Canvas()->FillRect(TRect{0, 0, 120, 40});
  h->PaintPanel(dc);
  EXPECT_EQ(GetPixel32(target.get(), 90, 20) & 0xFFFFFF, section);
  FreeWndHandler(h);
  handlers.pop_back();
  delete p;
}

TEST_F(ContainerWndTest, SizeGripAlwaysHitsTheBottomRightCorner) {
  Start(true);
  TacSizerWnd* s = Attach<TacSizerWnd>(MakeWindow(u"ScrollBar", u"", win::SBS_SIZEGRIP, 16, 16));
  EXPECT_EQ(s->SkinData->SkinSection(), u"TRANSPARENT");
  win::RECT r{};
  win::GetWindowRect(s->CtrlHandle, &r);
  for (const auto& [x, y] : {std::pair{r.left + 1, r.top + 1}, std::pair{r.left + 8, r.top + 8}})
    EXPECT_EQ(win::SendMessageW(s->CtrlHandle, win::WM_NCHITTEST, 0, win::MAKELPARAM(x, y)), win::HTBOTTOMRIGHT);
}

TEST_F(ContainerWndTest, CarrierWindowShowsTheParentsSkinBackground) {
  Start(true);
  win::HWND h = MakeWindow(u"Static", u"", 0, 100, 50);
  TacTransPanelWnd* t = Attach<TacTransPanelWnd>(h);
  Redraw(h);
  EXPECT_EQ(t->SkinData->SkinSection(), u"TRANSPARENT");
  EXPECT_EQ(WindowPixel(h, 50, 25), FormBackground());
  EXPECT_EQ(WindowPixel(h, 0, 0), FormBackground());
}

}  // namespace
