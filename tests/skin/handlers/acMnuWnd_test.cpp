// The popup-menu window handler with the generated test skin: background and frame from the menu section while
// the skinned menus show their items, invisible until the first frame paint and then shown at the menu opacity,
// left to the scroll-window procedure while the skinned menus are not showing, and the menu handlers freed when
// the last menu window goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win/host.h"
#include "platform/win/menu.h"
#include "skin/handlers/acMnuWnd.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;

namespace {

constexpr forms::TColor kMenuColor = 0x336699;  // "MAINMENU"

std::uint32_t Rgb(win::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
win::COLORREF ClientPixel(win::HWND h, int x, int y) {
  win::HDC dc = win::GetDC(h);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(h, dc);
  return c;
}
bool Layered(win::HWND h) { return (win::GetWindowLongW(h, win::GWL_EXSTYLE) & win::WS_EX_LAYERED) != 0; }
int Alpha(win::HWND h) {
  win::BYTE a = 255;
  win::DWORD flags = 0;
  if (!win::GetLayeredWindowAttributes(h, nullptr, &a, &flags) || !(flags & win::LWA_ALPHA)) return -1;
  return a;
}

class MnuWndTest : public controltest::SkinnedForm {
 protected:
  void SetUp() override {
    controltest::SkinnedForm::SetUp();
    Start(true, "[MAINMENU]\r\nCOLOR=" + std::to_string(kMenuColor) + "\r\n");
  }
  void TearDown() override {
    for (win::HWND w : windows)
      if (win::IsWindow(w)) win::DestroyWindow(w);
    FreeMenuWnds();
    acSkinnedMenuShowing = false;
    controltest::SkinnedForm::TearDown();
  }
  // A hidden popup-menu window with its handler, made as the dialog hook makes them.
  TacMnuWnd* NewMenuWindow(int X = 50) {
    win::HWND w = win::CreateWindowExW(win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST, win::MAKEINTATOM(32768), u"",
                                       win::WS_POPUP, X, 60, 120, 80, nullptr, nullptr, nullptr, nullptr);
    windows.push_back(w);
    TacSkinParams p;
    p.SkinSection = u"MAINMENU";
    auto* h = NewWndHandler<TacMnuWnd>(w, nullptr, manager, p, false);
    h->CtrlHandle = w;
    MenuWnds.push_back(h);
    return h;
  }
  void Show(win::HWND w) {
    win::ShowWindow(w, win::SW_SHOWNOACTIVATE);
    win::UpdateWindow(w);
    Pump();
  }
  std::vector<win::HWND> windows;
};

TEST_F(MnuWndTest, ShownSkinnedMenuTakesTheSectionBackgroundAndItsOpacityAtTheFirstFramePaint) {
  struct Case {
    std::uint8_t alpha;
    bool layered;
  };
  for (const Case c : {Case{255, false}, Case{200, true}}) {
    SCOPED_TRACE(c.alpha);
    manager->MenuSupport()->SetAlphaBlend(c.alpha);
    acSkinnedMenuShowing = true;
    TacMnuWnd* h = NewMenuWindow();
    win::HWND w = h->CtrlHandle;
    // Made see-through as it is about to show, before any frame paint.
    win::SetWindowPos(w, nullptr, 0, 0, 0, 0,
                      win::SWP_SHOWWINDOW | win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE |
                          win::SWP_NOZORDER | win::SWP_NOREDRAW);
    EXPECT_FALSE(Layered(w)) << "a move without redraw leaves the window as it is";
    win::ShowWindow(w, win::SW_HIDE);
    win::SendMessageW(w, win::WM_WINDOWPOSCHANGING, 0, 0);  // no position record: nothing happens
    win::WINDOWPOS pos{w, nullptr, 0, 0, 0, 0, win::SWP_SHOWWINDOW};
    win::SendMessageW(w, win::WM_WINDOWPOSCHANGING, 0, reinterpret_cast<win::LPARAM>(&pos));
    EXPECT_TRUE(Layered(w));
    EXPECT_EQ(Alpha(w), 0);
    Show(w);
    EXPECT_TRUE(h->Shown);
    EXPECT_EQ(Layered(w), c.layered);
    if (c.layered) {
      EXPECT_EQ(Alpha(w), c.alpha);
    }
    EXPECT_EQ(Rgb(ClientPixel(w, 20, 20)), Rgb(kMenuColor)) << "the background is the menu section";
    win::DestroyWindow(w);
  }
}

TEST_F(MnuWndTest, WithoutSkinnedItemsTheWindowKeepsItsOwnLookButIsNeverLeftInvisible) {
  acSkinnedMenuShowing = true;
  TacMnuWnd* h = NewMenuWindow();
  win::HWND w = h->CtrlHandle;
  win::WINDOWPOS pos{w, nullptr, 0, 0, 0, 0, win::SWP_SHOWWINDOW};
  win::SendMessageW(w, win::WM_WINDOWPOSCHANGING, 0, reinterpret_cast<win::LPARAM>(&pos));
  ASSERT_EQ(Alpha(w), 0);
  // The flag goes before the first frame paint (a form initialised a popup that is not skinned).
  acSkinnedMenuShowing = false;
  Show(w);
  EXPECT_FALSE(Layered(w));
  EXPECT_EQ(ClientPixel(w, 20, 20), win::GetSysColor(win::COLOR_MENU));
  // Skin commands are still answered by the handler.
  EXPECT_EQ(win::SendMessageW(w, SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  EXPECT_EQ(win::SendMessageW(w, SM_ALPHACMD, AlphaCmdWParam(skcGetApplication), 0),
            reinterpret_cast<win::LRESULT>(forms::Application));
}

TEST_F(MnuWndTest, RegionMarkIsSetOnlyForAVisibleWindowAndClearedByTheNextBackground) {
  acSkinnedMenuShowing = true;
  TacMnuWnd* h = NewMenuWindow();
  win::HWND w = h->CtrlHandle;
  win::SendMessageW(w, SM_ALPHACMD, AlphaCmdWParam(skcMenuBorderDrawn), 0);
  EXPECT_EQ(win::SendMessageW(w, SM_ALPHACMD, AlphaCmdWParam(skcSetUpdating), 0), 0);
  Show(w);
  win::SendMessageW(w, SM_ALPHACMD, AlphaCmdWParam(skcMenuBorderDrawn), 0);
  EXPECT_EQ(win::SendMessageW(w, SM_ALPHACMD, AlphaCmdWParam(skcSetUpdating), 0), 1);
  win::RedrawWindow(w, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
  EXPECT_EQ(h->RgnChanged, 0);
}

TEST_F(MnuWndTest, ClosingASubmenuRedrawsTheParentAndTheLastMenuFreesAllHandlers) {
  acSkinnedMenuShowing = true;
  TacMnuWnd* parent = NewMenuWindow(20);
  TacMnuWnd* sub = NewMenuWindow(200);
  Show(parent->CtrlHandle);
  Show(sub->CtrlHandle);
  win::HWND pw = parent->CtrlHandle;
  win::trace::Enable(true);
  win::trace::Clear();
  win::DestroyWindow(sub->CtrlHandle);
  auto seen = win::trace::Take();
  win::trace::Enable(false);
  EXPECT_TRUE(sub->Destroyed);
  EXPECT_EQ(MenuWnds.size(), 2u) << "handlers stay while a menu window is open";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [pw](const win::trace::Entry& e) {
    return e.hwnd == pw && e.message == win::WM_NCPAINT;
  })) << "the parent menu's frame is painted again at once";
  EXPECT_FALSE(acSkinnedMenuShowing);
  acSkinnedMenuShowing = true;
  win::DestroyWindow(pw);
  EXPECT_TRUE(MenuWnds.empty());
  EXPECT_FALSE(acSkinnedMenuShowing);
}

}  // namespace
