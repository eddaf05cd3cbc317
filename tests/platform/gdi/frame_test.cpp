// The classic look: edges and frame controls checked at characteristic pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "support/gdi_fixture.h"

using namespace win;
using gdi_test::Canvas32;

namespace {
std::uint32_t Sys(int index) { return gdi::PixelFromColor(GetSysColor(index)); }

// The smallest rectangle holding the pixels of one value.
RECT Extent(Canvas32& cv, std::uint32_t v) {
  RECT e{cv.width, cv.height, 0, 0};
  for (int y = 0; y < cv.height; ++y)
    for (int x = 0; x < cv.width; ++x)
      if (cv.at(x, y) == v)
        e = RECT{std::min<int>(e.left, x), std::min<int>(e.top, y), std::max<int>(e.right, x + 1),
                 std::max<int>(e.bottom, y + 1)};
  return e;
}
}  // namespace

TEST(DrawEdge, RingsCornersAndAdjust) {
  struct Case {
    UINT edge;
    std::uint32_t outerTL, outerBR, innerTL, innerBR;
  };
  const Case cases[] = {
      {EDGE_RAISED, Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW)},
      {EDGE_SUNKEN, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT)},
      {EDGE_ETCHED, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW)},
  };
  for (const Case& c : cases) {
    Canvas32 cv(6, 6);
    cv.fill(0x00123456);
    RECT r{0, 0, 6, 6};
    ASSERT_TRUE(DrawEdge(cv.dc, &r, c.edge, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(r, (RECT{2, 2, 4, 4}));
    EXPECT_EQ(cv.at(0, 0), c.outerTL) << c.edge;
    EXPECT_EQ(cv.at(0, 4), c.outerTL) << c.edge;
    EXPECT_EQ(cv.at(5, 0), c.outerBR) << c.edge;  // far corners belong to the bottom-right colour
    EXPECT_EQ(cv.at(0, 5), c.outerBR) << c.edge;
    EXPECT_EQ(cv.at(1, 1), c.innerTL) << c.edge;
    EXPECT_EQ(cv.at(4, 4), c.innerBR) << c.edge;
    EXPECT_EQ(cv.at(2, 3), Sys(COLOR_BTNFACE)) << c.edge;
  }
  Canvas32 cv(4, 4);
  RECT r{0, 0, 4, 4};
  DrawEdge(cv.dc, &r, BDR_RAISEDOUTER, BF_TOP);  // one side only
  EXPECT_EQ(cv.at(1, 0), Sys(COLOR_3DLIGHT));
  EXPECT_EQ(cv.at(0, 1), 0x00FFFFFFu);
  EXPECT_EQ(cv.at(3, 3), 0x00FFFFFFu);
}

TEST(DrawFrameControl, ButtonsAndBoxes) {
  Canvas32 cv(20, 20);
  RECT r{0, 0, 20, 20};
  DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  EXPECT_EQ(r, (RECT{2, 2, 18, 18}));
  EXPECT_EQ(cv.at(0, 0), Sys(COLOR_3DLIGHT));
  EXPECT_EQ(cv.at(19, 19), Sys(COLOR_3DDKSHADOW));
  EXPECT_EQ(cv.at(10, 10), Sys(COLOR_BTNFACE));
  r = RECT{0, 0, 20, 20};
  DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  EXPECT_EQ(cv.at(0, 0), Sys(COLOR_BTNSHADOW));

  // A check box is drawn in the largest square centred in the rectangle: a 13-pixel one here at (3, 3).
  cv.fill(0x00123456);
  r = RECT{0, 0, 19, 13};
  OffsetRect(&r, 0, 3);
  DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_EQ(cv.at(2, 3), 0x00123456u);
  EXPECT_EQ(cv.at(3, 3), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(cv.at(5, 5), Sys(COLOR_WINDOW));
  EXPECT_EQ(cv.at(9, 10), 0u);  // the tick passes through the middle
  EXPECT_EQ(cv.at(15, 15), Sys(COLOR_BTNHIGHLIGHT));
  DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE);
  EXPECT_EQ(cv.at(9, 10), Sys(COLOR_BTNFACE));

  cv.fill(0x00123456);
  r = RECT{0, 0, 12, 12};
  DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
  EXPECT_EQ(cv.at(0, 0), 0x00123456u);  // outside the circle
  EXPECT_EQ(cv.at(6, 0), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(cv.at(6, 11), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(cv.at(6, 6), 0u);  // the dot
  EXPECT_EQ(cv.at(3, 6), Sys(COLOR_WINDOW));
}

// Boxes, ticks and dots drawn for a denser desktop are as large as the square given, so they match the text beside
// them; the edges stay two pixels.
TEST(DrawFrameControl, BoxesFillTheSquareGiven) {
  for (const int side : {13, 20, 26}) {
    SCOPED_TRACE(side);
    Canvas32 cv(side + 10, side + 4);
    cv.fill(0x00123456);
    RECT r{0, 2, side + 10, side + 2};
    DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    const RECT box = Extent(cv, Sys(COLOR_BTNSHADOW)), far = Extent(cv, Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(far.right - box.left, side);
    EXPECT_EQ(far.bottom - box.top, side);
    EXPECT_EQ(cv.at(box.left + 2, box.top + 2), Sys(COLOR_WINDOW));  // inside the two-pixel edge
    // The tick spans over half the box either way, as the 7 pixels of a 13-pixel box do.
    const RECT tick = Extent(cv, 0);
    EXPECT_GT(2 * (tick.right - tick.left), side);
    EXPECT_GT(2 * (tick.bottom - tick.top), side);

    cv.fill(0x00123456);
    r = RECT{0, 0, side, side};
    DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    const RECT upper = Extent(cv, Sys(COLOR_BTNSHADOW)), lower = Extent(cv, Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_GE(lower.bottom - upper.top, side - (side + 12) / 13);  // the circle loses a pixel in 13 at most
    EXPECT_GE(lower.right - upper.left, side - (side + 12) / 13);
    const RECT dot = Extent(cv, 0);
    EXPECT_GE(3 * (dot.right - dot.left), side - 2);

    // A menu's tick in its 16-pixel cell at 96 ppi, in a cell as much larger as the menu is.
    const int cell = side * 16 / 13;
    Canvas32 menu(cell, cell);
    r = RECT{0, 0, cell, cell};
    DrawFrameControl(menu.dc, &r, DFC_MENU, DFCS_MENUCHECK);
    const RECT mark = Extent(menu, 0);
    EXPECT_GT(9 * (mark.right - mark.left), 4 * side);
  }
}

TEST(DrawFrameControl, ArrowsAndCaptionGlyphs) {
  Canvas32 cv(16, 16);
  RECT r{0, 0, 16, 16};
  DrawFrameControl(cv.dc, &r, DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_EQ(cv.at(8, 8), Sys(COLOR_BTNTEXT));  // arrow body in the middle
  EXPECT_EQ(cv.at(8, 3), Sys(COLOR_BTNFACE));
  EXPECT_EQ(cv.at(4, 8), Sys(COLOR_BTNFACE));  // narrows towards the tip
  DrawFrameControl(cv.dc, &r, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE);
  EXPECT_EQ(cv.at(8, 8), Sys(COLOR_BTNSHADOW));

  DrawFrameControl(cv.dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  EXPECT_EQ(cv.at(4, 4), Sys(COLOR_BTNTEXT));  // both diagonals
  EXPECT_EQ(cv.at(11, 4), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(cv.at(8, 4), Sys(COLOR_BTNFACE));
  DrawFrameControl(cv.dc, &r, DFC_CAPTION, DFCS_CAPTIONMIN);
  EXPECT_EQ(cv.at(4, 11), Sys(COLOR_BTNTEXT));
  EXPECT_EQ(cv.at(4, 4), Sys(COLOR_BTNFACE));
  EXPECT_FALSE(DrawFrameControl(cv.dc, &r, 99, 0));

  // Menu glyphs are black masks on white.
  cv.fill(0x00123456);
  DrawFrameControl(cv.dc, &r, DFC_MENU, DFCS_MENUCHECK);
  EXPECT_EQ(cv.at(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(cv.at(7, 8), 0u);
  DrawFrameControl(cv.dc, &r, DFC_MENU, DFCS_MENUARROW);
  EXPECT_EQ(cv.at(8, 8), 0u);
  EXPECT_EQ(cv.at(8, 3), 0x00FFFFFFu);
}

// The bitmap's size tells callers the check box's size at the screen's density.
TEST(DrawFrameControl, CheckBoxBitmapIsAFourByThreeGrid) {
  for (const auto& [ppi, side] : {std::pair{96, 13}, {144, 20}, {192, 26}}) {
    gdi::SetDesktopPpi(ppi);
    HBITMAP b = LoadBitmap(nullptr, MAKEINTRESOURCEW(OBM_CHECKBOXES));
    ASSERT_NE(b, nullptr);
    BITMAP bm;
    GetObject(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth / 4, side) << ppi;
    EXPECT_EQ(bm.bmHeight / 3, side) << ppi;
    DeleteObject(b);
  }
  gdi::SetDesktopPpi(0);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}
