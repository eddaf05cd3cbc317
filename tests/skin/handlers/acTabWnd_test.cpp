// The tab-control handler with the generated test skin: the page section chosen by the side of the tabs (or kept
// when set otherwise, or see-through without tabs), the tabs in the cache and the selected one drawn last over
// the page frame, an up-down child given its own handler, and the standard look while the manager is off.
#include <gtest/gtest.h>

#include "platform/forms/comctl.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/handlers/acTabWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

// Page sections by side and the see-through section, plain colours (TColor).
constexpr TColor kPageTop = 0x303090, kPageBottom = 0x309030;
constexpr std::uint32_t kPageTopRgb = 0x903030;
// The test skin's TABTOP border image: the first frame for normal tabs, the third for the selected one (0xRRGGBB).
constexpr std::uint32_t kTabRgb = 0x2080F0, kActiveTabRgb = 0x0080F0;
const std::string kSections = "[PAGECONTROL]\r\nCOLOR=" + std::to_string(kPageTop) +
                              "\r\n[PAGECONTROLBOTTOM]\r\nCOLOR=" + std::to_string(kPageBottom) +
                              "\r\n[PAGECONTROLLEFT]\r\nCOLOR=1\r\n[PAGECONTROLRIGHT]\r\nCOLOR=2\r\n"
                              "[TRANSPARENT]\r\nTRANSPARENCY=100\r\n[UPDOWNBTN]\r\nCOLOR=3\r\n";

using controltest::ClientPixel;

class TabWndTest : public handlertest::HandlerForm {
 protected:
  win::HWND MakeTabs(win::DWORD Style, int Tabs, int Y = 10) {
    win::HWND h = win::CreateWindowExW(0, u"SysTabControl32", u"", win::WS_CHILD | win::WS_VISIBLE | Style, 10, Y, 200,
                                       70, form->Handle(), nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    for (int i = 0; i < Tabs; ++i) {
      std::u16string text = u"Tab " + rtl::IntToStr(i);
      forms::TCITEMW item;
      item.mask = forms::TCIF_TEXT;
      item.pszText = text.data();
      win::SendMessageW(h, forms::TCM_INSERTITEMW, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(&item));
    }
    return h;
  }
  TacTabControlWnd* Attach(win::HWND h, const String& Section = u"") {
    TacSkinParams p;
    p.SkinSection = Section;
    p.UseSkinColor = p.UseSkinFontColor = true;
    auto* r = NewWndHandler<TacTabControlWnd>(h, nullptr, manager, p, true);
    handlers.push_back(r);
    return r;
  }
  void Repaint(win::HWND h) {
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
  }
};

TEST_F(TabWndTest, PageSectionFollowsTheSideOfTheTabs) {
  Start(true, kSections);
  struct Case {
    win::DWORD style;
    int tabs;
    const char16_t* given;
    const char16_t* expected;
  } cases[] = {
      {0, 2, u"", u"PAGECONTROL"},
      {forms::TCS_BOTTOM, 2, u"", u"PAGECONTROLBOTTOM"},
      {forms::TCS_VERTICAL | forms::TCS_MULTILINE, 2, u"", u"PAGECONTROLLEFT"},
      {forms::TCS_VERTICAL | forms::TCS_RIGHT | forms::TCS_MULTILINE, 2, u"", u"PAGECONTROLRIGHT"},
      {forms::TCS_BOTTOM, 2, u"PANEL", u"PANEL"},  // a section set otherwise is kept
      {0, 0, u"", u"TRANSPARENT"},                 // no tabs: one see-through area
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.expected));
    win::HWND h = MakeTabs(c.style, c.tabs);
    TacTabControlWnd* t = Attach(h, c.given);
    Repaint(h);
    EXPECT_EQ(t->SkinData->SkinIndex, manager->GetSkinIndex(c.expected));
    win::DestroyWindow(h);
  }
}

TEST_F(TabWndTest, SelectedTabIsDrawnLastOverThePageFrame) {
  Start(true, kSections);
  win::HWND h = MakeTabs(0, 3);
  win::SendMessageW(h, forms::TCM_SETCURSEL, 1, 0);
  TacTabControlWnd* t = Attach(h);
  Repaint(h);
  const TRect page = t->PageRect();
  EXPECT_EQ(ClientPixel(h, 100, page.bottom - 10), kPageTopRgb);
  // Another tab is in the cache; the selected one only on the window.
  const TRect other = t->TabRect(0, false);
  EXPECT_EQ(GetPixel32(t->SkinData->FCacheBmp, other.left + 1, (other.top + other.bottom) / 2) & 0xFFFFFF, kTabRgb);
  const TRect sel = t->TabRect(1, true);
  const int mid = (sel.top + sel.bottom) / 2;
  EXPECT_NE(GetPixel32(t->SkinData->FCacheBmp, sel.left + 1, mid) & 0xFFFFFF, kActiveTabRgb);
  EXPECT_EQ(ClientPixel(h, sel.left + 1, mid), kActiveTabRgb);
  // Selecting another tab moves the drawing.
  win::SendMessageW(h, forms::TCM_SETCURSEL, 0, 0);
  Repaint(h);
  EXPECT_EQ(GetPixel32(t->SkinData->FCacheBmp, t->TabRect(1, false).left + 1, mid) & 0xFFFFFF, kTabRgb);
}

TEST_F(TabWndTest, TabsCoveringWidensAndShiftsTheTabs) {
  Start(true, kSections);
  ASSERT_EQ(manager->CommonSkinData()->TabsCovering, 2);
  win::HWND h = MakeTabs(0, 3);
  TacTabControlWnd* t = Attach(h);
  win::RECT item{};
  win::SendMessageW(h, forms::TCM_GETITEMRECT, 1, reinterpret_cast<win::LPARAM>(&item));
  const TRect r = t->TabRect(1, false);
  // Inactive: one pixel narrower first, then moved 2 right and 2 wider on each side.
  EXPECT_EQ(r.left, item.left);
  EXPECT_EQ(r.right, item.right - 1 + 4);
  EXPECT_EQ(r.bottom, item.bottom + 4);
  EXPECT_EQ(t->TabRect(7, false).right, 0);  // out of range: empty
}

TEST_F(TabWndTest, UpDownChildGetsItsHandler) {
  Start(true, kSections);
  win::HWND h = MakeTabs(0, 3);
  TacTabControlWnd* t = Attach(h);
  Repaint(h);
  EXPECT_EQ(t->BtnSW, nullptr);
  win::HWND ud = win::CreateWindowExW(0, u"msctls_updown32", u"", win::WS_CHILD | win::WS_VISIBLE, 160, 2, 30, 18, h,
                                      nullptr, nullptr, nullptr);
  ASSERT_NE(ud, nullptr);
  win::SendMessageW(h, win::WM_SIZE, 0, win::MAKELPARAM(200, 70));
  ASSERT_NE(t->BtnSW, nullptr);
  EXPECT_EQ(t->BtnSW->CtrlHandle, ud);
  EXPECT_EQ(t->BtnSW->SkinData->SkinSection(), u"UPDOWNBTN");
}

TEST_F(TabWndTest, StandardLookWhileTheManagerIsOff) {
  Start(true, kSections);
  win::HWND plain = MakeTabs(0, 3, 10);
  win::HWND h = MakeTabs(0, 3, 90);
  Attach(h);
  manager->SetActive(false);
  Pump();
  Repaint(plain);
  Repaint(h);
  int differ = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 200; ++x)
      if (ClientPixel(plain, x, y) != ClientPixel(h, x, y)) ++differ;
  EXPECT_EQ(differ, 0);
}

}  // namespace
