// The classic look: edges and frame controls checked at characteristic pixels.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "support/gdi_fixture.h"

using namespace win;
using gdi_test::Canvas32;

namespace {
std::uint32_t Sys(int index) { return gdi::PixelFromColor(GetSysColor(index)); }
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

  // A check box draws a 13 x 13 box centred in the rectangle: here at (3, 3).
  cv.fill(0x00123456);
  r = RECT{0, 0, 19, 19};
  DrawFrameControl(cv.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_EQ(cv.at(2, 2), 0x00123456u);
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

TEST(DrawFrameControl, CheckBoxBitmapIsAFourByThreeGrid) {
  HBITMAP b = LoadBitmap(nullptr, MAKEINTRESOURCEW(OBM_CHECKBOXES));
  ASSERT_NE(b, nullptr);
  BITMAP bm;
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth / 4, 13);
  EXPECT_EQ(bm.bmHeight / 3, 13);
  DeleteObject(b);
  EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}
