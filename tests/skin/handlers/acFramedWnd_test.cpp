// Foreign windows of skinned dialogs with a skinned border: a container's client area comes from the cache on
// WM_PAINT with or without a client edge, and only a window with a client edge gets the skinned frame.
#include <gtest/gtest.h>

#include "skin/handlers/acFramedWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

std::uint32_t Rgb(win::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
std::uint32_t WindowPixel(win::HWND h, int x, int y, bool Client) {
  win::HDC dc = Client ? win::GetDC(h) : win::GetWindowDC(h);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(h, dc);
  return Rgb(c);
}

class FramedWndTest : public handlertest::HandlerForm {
 protected:
};

TEST_F(FramedWndTest, ContainerClientFromTheCacheFrameOnlyWithAClientEdge) {
  Start(true);
  const std::uint32_t panelRgb = Rgb(static_cast<win::COLORREF>(controltest::kPanelColor));
  for (bool edge : {false, true}) {
    SCOPED_TRACE(edge);
    win::HWND w =
        win::CreateWindowExW(edge ? win::WS_EX_CLIENTEDGE : 0, u"Static", u"", win::WS_CHILD | win::WS_VISIBLE, 10,
                             edge ? 80 : 10, 120, 40, form->Handle(), nullptr, nullptr, nullptr);
    TacSkinParams p;
    p.SkinSection = u"PANEL";
    p.UseSkinColor = true;
    auto* h = NewWndHandler<TacContainerWnd>(w, nullptr, manager, p, true);
    handlers.push_back(h);
    win::RedrawWindow(w, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
    EXPECT_EQ(WindowPixel(w, 30, 15, true), panelRgb);
    ASSERT_TRUE(h->SkinData->FCacheBmp);
    if (edge) {
      EXPECT_GT(h->BorderWidth, 0);
      EXPECT_EQ(WindowPixel(w, 0, 20, false), GetPixel32(h->SkinData->FCacheBmp, 0, 20) & 0xFFFFFF);
    } else {
      EXPECT_EQ(h->BorderWidth, 0);
    }
  }
}

}  // namespace
