// The stand-alone scroll-bar handler over a class-library scroll bar: part geometry, painting of page areas,
// arrows and thumb from the skin in their states, the square filler, the disabled look, thumb dragging through
// hit tests, the handler's copy of the scroll values and the library commands it answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/display/headless/headless.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/forms.h"
#include "skin/handlers/acScrollBarWnd.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;
using forms::TColor;

namespace {

constexpr TColor kPageBefore = 0x0000F0, kPageBeforeHot = 0x000090, kPageBeforePressed = 0x000050,
                 kPageAfter = 0x00F000, kPageAfterHot = 0x009000, kButton = 0xF00000, kButtonHot = 0xF0F000,
                 kButtonPressed = 0x800000, kThumb = 0x00F0F0, kThumbHot = 0x808000, kThumbPressed = 0x404000;

std::string ScrollSections() {
  auto d = [](TColor c) { return std::to_string(static_cast<long>(c)); };
  auto section = [&](const char* n, TColor c, TColor hot, TColor pressed) {
    return std::string("[") + n + "]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + d(c) + "\r\nHOTCOLOR=" + d(hot) +
           "\r\nCOLOR2=" + d(pressed) + "\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=0\r\nFONTCOLOR2=0\r\n";
  };
  std::string s;
  for (const char* n : {"SCROLLBAR1H", "SCROLLBAR1V"}) s += section(n, kPageBefore, kPageBeforeHot, kPageBeforePressed);
  for (const char* n : {"SCROLLBAR2H", "SCROLLBAR2V"}) s += section(n, kPageAfter, kPageAfterHot, kPageAfterHot);
  for (const char* n : {"SCROLLBTNLEFT", "SCROLLBTNTOP", "SCROLLBTNRIGHT", "SCROLLBTNBOTTOM"})
    s += section(n, kButton, kButtonHot, kButtonPressed);
  for (const char* n : {"SCROLLSLIDERH", "SCROLLSLIDERV"}) s += section(n, kThumb, kThumbHot, kThumbPressed);
  return s;
}

class SBWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(sb);
    controltest::SkinnedForm::TearDown();
  }
  // A bar whose track (length less both arrows) is Track pixels long.
  void Make(bool Vertical, int Track = 200, int Thick = 17, bool Active = true) {
    Start(Active, ScrollSections());
    bar = new forms::TScrollBar(form);
    bar->SetParent(form);
    if (Vertical) bar->SetKind(forms::TScrollBarKind::sbVertical);
    const int L = Active ? manager->GetScrollWidth(96) : 17;
    if (Vertical)
      bar->SetBounds(10, 10, Thick, Track + 2 * L);
    else
      bar->SetBounds(10, 10, Track + 2 * L, Thick);
    bar->SetParams(0, 0, 100);
    bar->SetPageSize(10);
    bar->HandleNeeded();
    TacSkinParams p;
    p.Control = bar;
    sb = NewWndHandler<TacSBWnd>(bar->Handle(), nullptr, Active ? manager : nullptr, p, true);
    Redraw();
  }
  void Redraw() {
    win::RedrawWindow(bar->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
    Pump();
  }
  // What the handler paints into a given DC.
  std::unique_ptr<forms::TBitmap> Snapshot() {
    std::unique_ptr<forms::TBitmap> b(FilledBitmap(bar->Width(), bar->Height(), 0x123456));
    win::SendMessageW(bar->Handle(), win::WM_PAINT, reinterpret_cast<win::WPARAM>(b->Canvas()->Handle()), 0);
    return b;
  }
  // SBM_SETSCROLLINFO with these values, as a program sends it to the bar.
  void SendScrollInfo(win::UINT Mask, int Min, int Max, unsigned Page, int Pos) {
    win::SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = Mask;
    si.nMin = Min;
    si.nMax = Max;
    si.nPage = Page;
    si.nPos = Pos;
    win::SendMessageW(bar->Handle(), win::SBM_SETSCROLLINFO, win::TRUE, reinterpret_cast<win::LPARAM>(&si));
  }
  // A hit test at a client point (the mouse moving over the bar).
  void HoverAt(int X, int Y) {
    win::POINT pt{X, Y};
    win::ClientToScreen(bar->Handle(), &pt);
    win::SendMessageW(bar->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(pt.x, pt.y));
  }
  forms::TScrollBar* bar = nullptr;
  TacSBWnd* sb = nullptr;
};

TEST_F(SBWndTest, GeometryFollowsRangePageAndPosition) {
  Make(false);
  const int L = sb->ButtonLength();
  EXPECT_EQ(sb->TrackLength(), 200);
  EXPECT_EQ(sb->ThumbLength(), 20);  // Round(200 * 10 / 101)
  EXPECT_EQ(sb->Btn1Rect(), (TRect{0, 0, L, 17}));
  EXPECT_EQ(sb->Btn2Rect(), (TRect{200 + L, 0, 200 + 2 * L, 17}));
  // Position 0: the thumb starts right after the first arrow; the page areas meet at its centre.
  EXPECT_EQ(sb->ThumbRect(), (TRect{L, 0, L + 20, 17}));
  EXPECT_EQ(sb->Bar1Rect().right, L + 10);
  EXPECT_EQ(sb->Bar2Rect().left, L + 10);
  // Halfway: centre L + 10 + Round(180 / 91 * 45) = L + 10 + 89.
  bar->SetPosition(45);
  EXPECT_EQ(sb->FCurrPos, 45);
  EXPECT_EQ(sb->ThumbCentre(), L + 99);
  EXPECT_EQ(sb->PositionAt(TPoint{L + 10 + 89, 5}), 45);
  // A horizontal bar at its last position computes the thumb from its centre.
  bar->SetPosition(91);
  EXPECT_EQ(sb->FCurrPos, 91);
  EXPECT_EQ(sb->ThumbRect().right, L + 200);
  // Nothing to scroll: the thumb centre sits in the middle of the bar.
  bar->SetPageSize(101);
  EXPECT_EQ(sb->FSI.nPage, 101u);
  EXPECT_EQ(sb->ThumbCentre(), (200 + 2 * L) / 2);
}

TEST_F(SBWndTest, VerticalBarAtItsEndPutsTheThumbBeforeTheSecondArrow) {
  Make(true, 150);
  const int L = sb->ButtonLength();
  bar->SetPosition(90);  // Max - PageSize
  const TRect t = sb->ThumbRect();
  EXPECT_EQ(t.bottom, sb->Btn2Rect().top);
  EXPECT_EQ(t.bottom - t.top, sb->ThumbLength());
  EXPECT_EQ(sb->Btn2Rect(), (TRect{0, 150 + L, 17, 150 + 2 * L}));
}

TEST_F(SBWndTest, PaintsPartsFromTheSkinInTheirStates) {
  Make(false);
  const int L = sb->ButtonLength();
  auto b = Snapshot();
  EXPECT_EQ(Pixel(b.get(), 1, 1), kButton);
  EXPECT_EQ(Pixel(b.get(), 200 + L + 1, 1), kButton);
  EXPECT_EQ(Pixel(b.get(), L + 10, 8), kThumb);
  EXPECT_EQ(Pixel(b.get(), L + 40, 8), kPageAfter);
  // Over the first arrow: the arrow hot, both page areas hot.
  HoverAt(3, 8);
  b = Snapshot();
  EXPECT_EQ(sb->FBtn1State, 1);
  EXPECT_EQ(Pixel(b.get(), 1, 1), kButtonHot);
  EXPECT_EQ(Pixel(b.get(), L + 40, 8), kPageAfterHot);
  EXPECT_EQ(Pixel(b.get(), L + 10, 8), kThumb);
}

// The native control runs its own loop for a press and takes the release itself; the handler sees the press and
// then the loss of capture.
TEST_F(SBWndTest, ClickOnThePageAreaScrollsNativelyAndEndsNormal) {
  Make(false);
  const int L = sb->ButtonLength();
  bar->SetLargeChange(10);
  bar->SetPosition(45);
  win::POINT pt{200 + L - 5, 8};
  win::ClientToScreen(bar->Handle(), &pt);
  for (display::EventKind k :
       {display::EventKind::MouseMove, display::EventKind::ButtonDown, display::EventKind::ButtonUp}) {
    display::Event e;
    e.kind = k;
    e.x = pt.x;
    e.y = pt.y;
    e.button = display::Button::Left;
    display::Headless().Inject(e);
  }
  Pump();
  EXPECT_EQ(bar->Position(), 55);
  EXPECT_EQ(sb->FCurrPos, 55);
  EXPECT_EQ(sb->ScrollCode, 8);
  EXPECT_NE(sb->FBar2State, 2);
  EXPECT_EQ(sb->FBtn1State, 0);
  EXPECT_EQ(sb->FLockCount, 0);
}

TEST_F(SBWndTest, SquareBarIsFilledWithThePageColourOnly) {
  Make(false, 200, 17);
  bar->SetBounds(10, 10, 17, 17);
  auto b = Snapshot();
  for (int x : {0, 8, 16})
    for (int y : {0, 8, 16}) EXPECT_EQ(Pixel(b.get(), x, y), kPageBefore) << x << "," << y;
}

TEST_F(SBWndTest, DisabledBarShowsNoThumbAndIsBlendedTowardTheParent) {
  Make(false);
  const int L = sb->ButtonLength();
  bar->SetEnabled(false);
  HoverAt(L + 10, 8);  // no hover for a disabled bar
  EXPECT_EQ(sb->FSliderState, 0);
  auto b = Snapshot();
  const TColor thumbPlace = Pixel(b.get(), L + 10, 8), page = Pixel(b.get(), L + 60, 8);
  EXPECT_EQ(thumbPlace, page);  // no thumb drawn
  EXPECT_NE(page, kPageAfter);  // faded
  EXPECT_NE(page, manager->GetGlobalColor());
  EXPECT_EQ(sb->PositionAt(TPoint{L + 100, 8}), 0);
}

TEST_F(SBWndTest, DraggingTheThumbKeepsTheGrabOffset) {
  Make(false);
  bar->SetPosition(20);
  const TRect t = sb->ThumbRect();
  const int grabX = t.left + 3;
  sb->MouseDown(TPoint{grabX, 8});
  EXPECT_EQ(sb->ScrollCode, 5);
  EXPECT_EQ(sb->FSliderState, 2);
  EXPECT_EQ(sb->MouseOffset, sb->PositionAt(TPoint{grabX, 8}) - 20);
  HoverAt(grabX + 30, 8);
  EXPECT_EQ(bar->Position(), sb->PositionAt(TPoint{grabX + 30, 8}) - sb->MouseOffset);
  EXPECT_GT(bar->Position(), 20);
  // Leaving the bar while dragging keeps the thumb pressed; the arrows return to normal.
  bar->Perform(forms::CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(sb->FSliderState, 2);
  // Releasing over the thumb leaves it hot.
  const TRect now = sb->ThumbRect();
  sb->MouseUp(TPoint{now.left + 2, 8});
  EXPECT_EQ(sb->FSliderState, 1);
  EXPECT_EQ(sb->ScrollCode, 8);
}

// The handler's copy of the scroll values is clamped like the bar's; a new range sent together with a position is
// handed to the class-library control as well (range and page), also when it lies wholly above the old one.
TEST_F(SBWndTest, ScrollValuesAreKeptClampedAndHandedToTheControl) {
  Make(false);
  struct Case {
    const char* name;
    win::UINT mask;
    int min, max;
    unsigned page;
    int pos;
    int wantMin, wantMax;
    unsigned wantPage;
    int wantPos;
    int controlMin, controlMax, controlPage;
  };
  const Case cases[] = {
      {"range below its start stores 0..0", win::SIF_RANGE, 50, 10, 0, 0, 0, 0, 1, 0, 0, 100, 10},
      {"page beyond the range shrinks to it", win::SIF_RANGE | win::SIF_PAGE, 0, 9, 30, 0, 0, 9, 10, 0, 0, 100, 10},
      {"position past the last page", win::SIF_ALL, 0, 100, 10, 500, 0, 100, 10, 91, 0, 100, 10},
      {"position below the start", win::SIF_ALL, 20, 100, 10, 5, 20, 100, 10, 20, 20, 100, 10},
      {"a range wholly above the old one", win::SIF_ALL, 200, 400, 50, 250, 200, 400, 50, 250, 200, 400, 50},
      {"a range that ends below the page", win::SIF_ALL, 0, 5, 10, 0, 0, 5, 6, 0, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar->SetParams(0, 0, 100);
    bar->SetPageSize(10);
    sb->FSI = win::SCROLLINFO{};
    sb->FSI.nMax = 100;
    sb->FSI.nPage = 1;
    const int lock = sb->FLockCount;
    SendScrollInfo(c.mask, c.min, c.max, c.page, c.pos);
    EXPECT_EQ(sb->FSI.nMin, c.wantMin);
    EXPECT_EQ(sb->FSI.nMax, c.wantMax);
    EXPECT_EQ(sb->FSI.nPage, c.wantPage);
    EXPECT_EQ(sb->FSI.nPos, c.wantPos);
    EXPECT_EQ(sb->FCurrPos, c.wantPos);
    EXPECT_EQ(sb->FLockCount, lock);  // the redraw lock is given back
    EXPECT_EQ(bar->Min(), c.controlMin);
    EXPECT_EQ(bar->Max(), c.controlMax);
    EXPECT_EQ(bar->PageSize(), c.controlPage);
  }
}

TEST_F(SBWndTest, AnswersLibraryCommands) {
  Make(false);
  EXPECT_EQ(win::SendMessageW(bar->Handle(), SM_ALPHACMD, static_cast<win::WPARAM>(7) << 16, 0), 1);
  EXPECT_EQ(win::SendMessageW(bar->Handle(), SM_ALPHACMD, static_cast<win::WPARAM>(60) << 16, 0),
            reinterpret_cast<win::LRESULT>(forms::Application));
  EXPECT_FALSE(bar->TabStop());
  EXPECT_EQ(sb->SkinData->SkinSection(), u"TRANSPARENT");
}

TEST_F(SBWndTest, InactiveManagerLeavesTheStandardLook) {
  Make(false);
  manager->SetActive(false);
  auto b = Snapshot();
  // Nothing of the skin is drawn into the given DC.
  EXPECT_EQ(Pixel(b.get(), 1, 1), static_cast<TColor>(0x123456));
  EXPECT_EQ(Pixel(b.get(), sb->ButtonLength() + 10, 8), static_cast<TColor>(0x123456));
}

}  // namespace
