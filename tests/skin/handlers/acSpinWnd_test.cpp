// The up-down handler with the generated test skin: the two buttons painted in their own states from where the
// cursor is, the swapped halves of a right-to-left horizontal up-down, the columns left to the owner, the owner's
// right-to-left layout pinning the up-down to x = 0, and the window's own look while the handler is not skinned.
#include <gtest/gtest.h>

#include <memory>

#include "platform/display/headless/headless.h"
#include "platform/forms/containers.h"
#include "platform/forms/stdctl.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

// The section of up-down buttons with three distinct state colours (grey values read alike as TColor and RGB).
constexpr std::uint32_t kNormal = 0xE0E0E0, kHot = 0xFFFFFF, kPressed = 0x808080;
std::string UpDownSection(std::uint32_t FontColor) {
  const std::string font = std::to_string(FontColor);
  return "[UPDOWNBTN]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + std::to_string(kNormal) +
         "\r\nHOTCOLOR=" + std::to_string(kHot) + "\r\nCOLOR2=" + std::to_string(kPressed) + "\r\nFONTCOLOR=" + font +
         "\r\nHOTFONTCOLOR=" + font + "\r\nFONTCOLOR2=" + font + "\r\n";
}
constexpr win::DWORD kUdsHorz = 0x0040;

std::uint32_t WindowPixel(win::HWND h, int x, int y) {
  win::HDC dc = win::GetWindowDC(h);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(h, dc);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class SpinWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(spin);
    controltest::SkinnedForm::TearDown();
  }
  void Make(win::DWORD Style, int W, int H, const std::string& Extra = "", std::uint32_t FontColor = 0) {
    Start(true, UpDownSection(FontColor) + Extra);
    wnd = win::CreateWindowExW(0, u"msctls_updown32", u"", win::WS_CHILD | win::WS_VISIBLE | Style, 20, 20, W, H,
                               form->Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    TacSkinParams p;
    spin = NewWndHandler<TacSpinWnd>(wnd, nullptr, manager, p, true);
    spin->Skinned = true;
  }
  // Moves the cursor to a point of the window (window coordinates; far away when X is negative) and repaints.
  void CursorAt(int X, int Y) {
    win::RECT r{};
    win::GetWindowRect(wnd, &r);
    display::Event e;
    e.kind = display::EventKind::MouseMove;
    e.x = X < 0 ? 1000 : r.left + X;
    e.y = X < 0 ? 1000 : r.top + Y;
    display::Headless().Inject(e);
    Pump();
    win::RedrawWindow(wnd, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
    Pump();
  }
  win::HWND wnd = nullptr;
  TacSpinWnd* spin = nullptr;
};

TEST_F(SpinWndTest, VerticalButtonsTakeTheirStatesFromTheCursor) {
  Make(0, 20, 40);
  spin->bMousePressed = true;
  CursorAt(10, 5);
  EXPECT_EQ(spin->Btn1State, 2);
  EXPECT_EQ(spin->Btn2State, 0);
  EXPECT_EQ(WindowPixel(wnd, 10, 3), kPressed);
  EXPECT_EQ(WindowPixel(wnd, 10, 37), kNormal);
  spin->bMousePressed = false;
  CursorAt(10, 35);
  EXPECT_EQ(WindowPixel(wnd, 10, 3), kNormal);
  EXPECT_EQ(WindowPixel(wnd, 10, 37), kHot);
  CursorAt(-1, 0);
  EXPECT_EQ(spin->Btn1State + spin->Btn2State, 0);
  EXPECT_EQ(WindowPixel(wnd, 10, 3), kNormal);
  EXPECT_EQ(WindowPixel(wnd, 10, 37), kNormal);
  // Each button carries a drawn arrow in the section's font colour.
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) dark += WindowPixel(wnd, x, y) == 0;
  EXPECT_GT(dark, 3);
}

TEST_F(SpinWndTest, DrawnArrowsTakeTheSectionsFontColourAsItIs) {
  // Red as the skin gives it (TColor order): the arrow pixels must read red, not blue.
  constexpr std::uint32_t kRedTColor = 0x0000FF;
  Make(0, 20, 20, "", kRedTColor);
  for (const win::DWORD style : {win::DWORD{0}, kUdsHorz}) {
    SCOPED_TRACE(style);
    win::SetWindowLongW(wnd, win::GWL_STYLE, static_cast<win::LONG>(win::WS_CHILD | win::WS_VISIBLE | style));
    CursorAt(-1, 0);
    int red = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const std::uint32_t p = WindowPixel(wnd, x, y);
        red += (p >> 16) >= 0xF0 && (p & 0xFF) < 0x40;  // the smoothed arrow's pixels lie near pure red
      }
    EXPECT_GT(red, 3);
  }
}

TEST_F(SpinWndTest, TheUpDownSectionsOwnGlyphImageIsTheArrow) {
  // The master bitmap's 16 x 16 navy square as the section's glyph, centred in each 20 x 20 button.
  Make(0, 20, 40, "GLYPHMASK=@0000@0000@0016@0016@1@0\r\n");
  CursorAt(-1, 0);
  EXPECT_EQ(WindowPixel(wnd, 10, 10), testskin::MasterPixel(8, 8));
  EXPECT_EQ(WindowPixel(wnd, 10, 30), testskin::MasterPixel(8, 8));
  EXPECT_EQ(WindowPixel(wnd, 1, 1), kNormal);
}

TEST_F(SpinWndTest, HorizontalButtonsShowTheSkinsArrowWhereverItLiesInTheImageTable) {
  Make(kUdsHorz, 40, 20, "GLYPHMASK=@0000@0000@0016@0016@1@0\r\n");
  TacSkinData* sd = spin->SkinData->CommonSkinData();
  ASSERT_NE(sd, nullptr);
  const int glyph = SpinArrowGlyph(sd, TacSide::asLeft);
  ASSERT_GE(glyph, 0);
  ASSERT_EQ(sd->ma[static_cast<size_t>(glyph)].Bmp, nullptr);  // a piece of the master bitmap: copies own nothing
  // The same image again past the end of a table that holds more images than the skin has sections.
  const size_t images = sd->ma.size();
  while (sd->ma.size() <= sd->gd.size()) sd->ma.push_back(sd->ma[static_cast<size_t>(glyph)]);
  const auto last = static_cast<int>(sd->ma.size()) - 1;
  for (TacSide side : {TacSide::asLeft, TacSide::asRight}) sd->UpDownBtns[static_cast<size_t>(side)].GlyphIndex = last;
  CursorAt(-1, 0);
  EXPECT_EQ(WindowPixel(wnd, 10, 10), testskin::MasterPixel(8, 8));
  EXPECT_EQ(WindowPixel(wnd, 30, 10), testskin::MasterPixel(8, 8));
  for (TacSide side : {TacSide::asLeft, TacSide::asRight}) sd->UpDownBtns[static_cast<size_t>(side)].GlyphIndex = glyph;
  sd->ma.resize(images);
}

TEST_F(SpinWndTest, RightToLeftHorizontalSwapsTheHalves) {
  Make(kUdsHorz, 40, 20);
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    spin->RTL = rtl;
    CursorAt(5, 10);
    EXPECT_EQ(spin->Btn1State, rtl ? 0 : 1);
    EXPECT_EQ(spin->Btn2State, rtl ? 1 : 0);
  }
  spin->SetRTL(true);
  EXPECT_TRUE(win::GetWindowLongW(wnd, win::GWL_EXSTYLE) & 0x00400000);
}

TEST_F(SpinWndTest, ColumnsLeftToTheOwnerAreNeverPainted) {
  Make(0, 20, 40);
  spin->lOffset = 3;
  win::HDC dc = win::GetWindowDC(wnd);
  FillRectWithColor(dc, TRect{0, 0, 20, 40}, 0x00FF00);
  win::ReleaseDC(wnd, dc);
  CursorAt(-1, 0);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(WindowPixel(wnd, x, 20), 0x00FF00u) << x;
  EXPECT_EQ(WindowPixel(wnd, 10, 3), kNormal);
}

TEST_F(SpinWndTest, RightToLeftOwnerKeepsTheUpDownAtTheLeftEdge) {
  Make(0, 20, 40);
  auto* owner = new forms::TPanel(form);
  owner->SetParent(form);
  owner->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  spin->OwnerWnd = owner;
  for (const bool skinned : {true, false}) {
    spin->Skinned = skinned;
    win::SetWindowPos(wnd, nullptr, 50, 20, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    win::RECT r{};
    win::GetWindowRect(wnd, &r);
    win::POINT p{r.left, r.top};
    win::ScreenToClient(form->Handle(), &p);
    EXPECT_EQ(p.x, 0) << skinned;
  }
}

TEST_F(SpinWndTest, UnskinnedHandlerLeavesTheWindowItsOwnLook) {
  Make(0, 20, 40);
  spin->Skinned = false;
  CursorAt(10, 5);
  EXPECT_EQ(spin->Btn1State, 0);
  EXPECT_NE(WindowPixel(wnd, 10, 3), kHot);
  EXPECT_NE(WindowPixel(wnd, 10, 3), kNormal);
}

}  // namespace
