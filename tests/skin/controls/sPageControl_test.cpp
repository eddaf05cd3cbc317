// The skinned page control and its tab sheets: tab rectangles, sections and padding; the cached face with and
// without a skin; page changes by mouse and keys with their events and refusals; close buttons; tab fades on the
// virtual clock; the sheets' background answers and the page margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sPageControl.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;
using forms::TColor;

namespace {

// Tab colours of the fixture's skin (TColor, 0xBBGGRR): normal, hot, active; and the page frame's.
constexpr TColor kTab0 = 0x0000A0, kTab1 = 0x00A000, kTab2 = 0xA00000, kPage = 0x808000;
// A plain section a sheet can ask for its page area.
constexpr TColor kSheet = 0x306090;

std::string Num(TColor c) { return std::to_string(static_cast<long>(c)); }

class PageControlTest : public controltest::SkinnedForm {
 protected:
  // The standard skin with plain-coloured tab and page sections. TabKeys come first among the top tabs' keys (the
  // first of a key counts); Extra options are appended (a section named again gets the keys it lacked).
  static testskin::Skin TabsSkin(const std::string& Extra = "", const std::string& TabKeys = "") {
    // The standard skin's top tabs have a border image; these tests want plain colours per state.
    testskin::Skin s = testskin::StandardSkin();
    const std::string old =
        "[TABTOP]\r\nTABSCOVERING=2\r\nBORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^01\r\n";
    const std::string now = "[TABTOP]\r\n" + TabKeys +
                            "TABSCOVERING=2\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + Num(kTab0) +
                            "\r\nHOTCOLOR=" + Num(kTab1) + "\r\nCOLOR2=" + Num(kTab2) +
                            "\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=0\r\nFONTCOLOR2=0\r\n";
    s.options = controltest::detail::Replace(s.options, old, now);
    s.options += "[PAGECONTROL]\r\nCOLOR=" + Num(kPage) + "\r\n[SHEETAREA]\r\nCOLOR=" + Num(kSheet) + "\r\n" + Extra;
    return s;
  }
  // Active: the manager takes TabsSkin (Extra, TabKeys), written as "Tabs" into skinDir.
  void StartWith(bool Active, const std::string& Extra = "", const std::string& TabKeys = "") {
    if (!Active) {
      Start(false);
      form->SetBounds(0, 0, 400, 260);
      return;
    }
    skinDir = TempFolder();
    testskin::WriteFolder(TabsSkin(Extra, TabKeys), rtl::StringToUtf8(skinDir), "Tabs");
    manager = NewManager();
    manager->SetSkinDirectory(skinDir);
    manager->SetSkinName(u"Tabs");
    ASSERT_TRUE(manager->IsActive());
    form = new forms::TForm(forms::Application);
    form->SetBounds(0, 0, 400, 260);
    form->Show();
  }
  TsPageControl* NewPages(int n, const TRect& R = {10, 10, 370, 210}) {
    auto* pc = new TsPageControl(form);
    pc->SetParent(form);
    pc->SetBoundsRect(R);
    pc->AfterConstruction();
    pc->HandleNeeded();
    for (int i = 0; i < n; ++i) {
      auto* s = new TsTabSheet(pc);
      s->SetCaption(u"Tab" + rtl::IntToStr(i));
      s->SetPageControl(pc);
    }
    pc->SetActivePageIndex(0);
    pc->UpdateCloseBtnSize();
    Pump();
    return pc;
  }
  static TPoint Centre(const TRect& R) { return TPoint{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }
  void Click(TsPageControl* pc, const TPoint& P) {
    win::SendMessageW(pc->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(P.x, P.y));
    win::SendMessageW(pc->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(P.x, P.y));
  }
  // The cursor goes there too, so the window's leave tracking sees it inside.
  void MoveTo(TsPageControl* pc, const TPoint& P) {
    const TPoint at = pc->ClientToScreen(P);
    win::SetCursorPos(at.x, at.y);
    win::SendMessageW(pc->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(P.x, P.y));
  }
  // The centre of a page's tab in client coordinates.
  static TPoint TabCentre(TsPageControl* pc, int Page) {
    return Centre(pc->GetItemRect(pc->GetPage(Page)->TabIndex()));
  }
  // What the window shows at a point of its window rectangle.
  static TColor WindowPixel(forms::TWinControl* c, int x, int y) {
    win::HDC dc = win::GetWindowDC(c->Handle());
    const TColor p = static_cast<TColor>(win::GetPixel(dc, x, y)) & 0xFFFFFF;
    win::ReleaseDC(c->Handle(), dc);
    return p;
  }
  // A point inside a tab's painted rectangle that no caption covers.
  static TPoint QuietPoint(const TRect& R) { return TPoint{R.left + 3, R.top + 3}; }
  // The up-down section of the arrows in one plain colour (grey-free, so that it reads the same as TColor and RGB).
  static std::string ArrowsSection(TColor Face) {
    return "[UPDOWNBTN]\r\nCOLOR=" + Num(Face) + "\r\nHOTCOLOR=" + Num(Face) + "\r\n";
  }
  // The face of the scroll arrows as they paint themselves now.
  TColor ArrowsFace(win::HWND Arrows) {
    win::RedrawWindow(Arrows, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
    Pump();
    win::RECT r{};
    win::GetClientRect(Arrows, &r);
    const win::HDC dc = win::GetDC(Arrows);
    const TColor face = static_cast<TColor>(win::GetPixel(dc, r.right / 4, 2)) & 0xFFFFFF;
    win::ReleaseDC(Arrows, dc);
    return face;
  }
  // The parent's background that the control's cache is laid over, at a point of the cache.
  static TColor BackgroundPixel(TsPageControl* pc, int x, int y) {
    TCacheInfo ci;
    QueryParentBackground(pc->SkinData(), ci);
    return ci.Ready && ci.Bmp ? Pixel(ci.Bmp, ci.X + x, ci.Y + y) : ci.FillColor;
  }

  std::u16string skinDir;
};

// ---- Geometry ----------------------------------------------------------------------------------------------------

TEST(PageGeometry, HighDensityGrowsTheActiveTabAllRoundAndTheOthersAcrossTheStrip) {
  const TRect r{10, 2, 60, 22};
  struct Case {
    int ppi;
    bool active, side;
    TRect want;
  } cases[] = {
      {96, true, false, r},
      {144, true, false, r},
      {192, true, false, {8, 0, 62, 24}},
      {192, false, false, {10, 0, 60, 24}},
      {192, false, true, {8, 2, 62, 22}},
      {240, false, false, {10, -2, 60, 26}},
      {288, true, false, {4, -4, 66, 28}},
      {288, false, false, {10, -4, 60, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppi);
    EXPECT_EQ(GrowItemRectForPPI(r, c.active, c.side, c.ppi), c.want);
  }
}

// A panel that refuses to be put on a page.
class RefusingPanel : public forms::TPanel {
 public:
  using forms::TPanel::TPanel;
  void SetParent(forms::TWinControl* AParent) override {
    if (dynamic_cast<forms::TTabSheet*>(AParent)) throw rtl::Exception(u"refused");
    forms::TPanel::SetParent(AParent);
  }
};

// A control docked into the page control gets a new page of its own, captioned with its text when it is a form,
// active when the control is visible and hidden with it otherwise, and fills the page; one already on a page of it
// moves that page to the end; a control that cannot be put on the page leaves no page behind.
// A panel that records the library commands it gets, with their parameter.
class CommandPanel : public forms::TPanel {
 public:
  explicit CommandPanel(forms::TComponent* Owner) : forms::TPanel(Owner) {}
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == SM_ALPHACMD) Commands.emplace_back(AlphaCmdOf(Message), Message.WParam & 0xFFFF);
    forms::TPanel::WndProc(Message);
  }
  std::vector<std::pair<int, win::WPARAM>> Commands;
};

// A page control whose background follows its width, widened: the controls of the active page are asked to check
// their background, though the page's own section is plain; those of a hidden page are not.
TEST_F(PageControlTest, WideningAPageControlAsksTheActivePagesControlsToCheckTheirBackground) {
  StartWith(true, "[PAGECONTROL]\r\nGRADIENTPERCENT=100\r\nGRADIENTDATA=255;0;50;1;0;16711680;0;50;1;0\r\n");
  TsPageControl* pc = NewPages(2);
  CommandPanel* shown = nullptr;
  CommandPanel* hidden = nullptr;
  for (int i = 0; i < 2; ++i) {
    TsTabSheet* page = pc->GetPage(i);
    page->SkinData()->SetSkinSection(u"SHEETAREA");
    auto* child = new CommandPanel(form);
    child->SetParent(page);
    child->SetBounds(5, 5, 40, 20);
    (i == 0 ? shown : hidden) = child;
  }
  Pump();
  ASSERT_NE(pc->SkinData()->BGType & BGT_WIDTHDEPENDENT, 0);
  shown->Commands.clear();
  hidden->Commands.clear();
  pc->SetBounds(10, 10, 380, 200);
  const std::pair<int, win::WPARAM> check{skcCheckRepaint, 1};
  EXPECT_NE(std::find(shown->Commands.begin(), shown->Commands.end(), check), shown->Commands.end());
  EXPECT_EQ(std::find(hidden->Commands.begin(), hidden->Commands.end(), check), hidden->Commands.end());
}

TEST_F(PageControlTest, DockedControlsGetPagesOfTheirOwn) {
  StartWith(false);
  TsPageControl* pc = NewPages(1);
  struct Case {
    const char* name;
    forms::TControl* control;
    bool visible;
    const char16_t* caption;
  };
  auto* shown = new forms::TPanel(form);
  shown->SetCaption(u"Панель");
  auto* hidden = new forms::TPanel(form);
  hidden->SetVisible(false);
  auto* log = new forms::TForm(forms::Application);
  log->SetCaption(u"Журнал");
  const Case cases[] = {
      {"panel", shown, true, u""}, {"hidden panel", hidden, false, u""}, {"form not shown", log, false, u"Журнал"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = pc->PageCount();
    forms::TTabSheet* active = pc->ActivePage();
    ASSERT_TRUE(c.control->ManualDock(pc));
    ASSERT_EQ(pc->PageCount(), before + 1);
    auto* page = dynamic_cast<TsTabSheet*>(pc->Pages(before));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(c.control->Parent(), page);
    EXPECT_EQ(c.control->HostDockSite(), pc);
    EXPECT_EQ(page->Caption(), c.caption);
    EXPECT_EQ(page->TabVisible(), c.visible);
    EXPECT_EQ(pc->ActivePage(), c.visible ? page : active);
    EXPECT_EQ(c.control->Align(), forms::TAlign::alClient);
  }
  // Docked again, the first docked control's page moves to the end.
  forms::TTabSheet* first = pc->Pages(1);
  ASSERT_TRUE(shown->ManualDock(pc));
  EXPECT_EQ(pc->PageCount(), 4);
  EXPECT_EQ(pc->Pages(3), first);
  // An exception while docking frees the new page and reaches the caller.
  auto* refusing = new RefusingPanel(form);
  refusing->SetParent(form);
  EXPECT_THROW(refusing->ManualDock(pc), rtl::Exception);
  EXPECT_EQ(pc->PageCount(), 4);
  EXPECT_EQ(refusing->HostDockSite(), nullptr);
  EXPECT_EQ(refusing->Parent(), form);
  log->Free();
}

TEST_F(PageControlTest, TabRectanglesFollowEnlargingCoveringAndButtonTabs) {
  StartWith(true);
  TsPageControl* pc = NewPages(4);
  pc->GetPage(2)->SetTabType(TacTabType::ttButton);
  pc->GetPage(3)->SetTabType(TacTabType::ttButton);
  const int c = manager->CommonSkinData()->TabsCovering;
  ASSERT_EQ(c, 2);
  ASSERT_GE(manager->SkinCommonInfo.Version, 13.0);
  auto item = [&](int page) { return pc->GetItemRect(pc->GetPage(page)->TabIndex()); };
  const TRect i0 = item(0), i1 = item(1), i2 = item(2), i3 = item(3);
  // Enlarged active tab: grown by up to 2 (less at the control's edge), 1 back towards the page, then widened to
  // the left by the covering.
  const int gx = std::min<int>(i0.left, 2), gy = std::min<int>(i0.top, 2);
  EXPECT_EQ(pc->GetTabRect(0, true), (TRect{i0.left - gx - 2 * c, i0.top - gy, i0.right + gx, i0.bottom + gy - 1}));
  EXPECT_EQ(pc->GetTabRect(1, false), (TRect{i1.left - 2 * c, i1.top, i1.right, i1.bottom}));
  // Button tabs leave room to the tab before them and are narrowed: 2 on the left, 3 on the right.
  EXPECT_EQ(pc->GetTabRect(2, false), (TRect{i2.left + c + 1 + 2, i2.top, i2.right - 3, i2.bottom}));
  EXPECT_EQ(pc->GetTabRect(3, false), (TRect{i3.left + 1 + 2, i3.top, i3.right - 3, i3.bottom}));
  // Not enlarged: covering widens to the right; the active one stands 2 higher and 1 lower; a left edge within
  // 0..4 goes to 0.
  pc->SetActiveTabEnlarged(false);
  EXPECT_EQ(pc->GetTabRect(0, true), (TRect{0, i0.top - 2, i0.right + 2 * c, i0.bottom + 1}));
  EXPECT_EQ(pc->GetTabRect(1, false), (TRect{i1.left, i1.top, i1.right + 2 * c, i1.bottom}));
  // Hidden tabs and indexes out of range have no rectangle.
  pc->GetPage(1)->SetTabVisible(false);
  EXPECT_EQ(pc->GetTabRect(1, false), (TRect{0, 0, 0, 0}));
  EXPECT_EQ(pc->GetTabRect(9, false), (TRect{0, 0, 0, 0}));
}

TEST_F(PageControlTest, EverySideAndMultiLineRowsFindTheirTabs) {
  StartWith(true);
  TsPageControl* pc = NewPages(8, TRect{10, 10, 250, 200});
  struct Case {
    forms::TTabPosition pos;
    TacSide side;
  } cases[] = {{forms::TTabPosition::tpTop, TacSide::asTop},
               {forms::TTabPosition::tpBottom, TacSide::asBottom},
               {forms::TTabPosition::tpLeft, TacSide::asLeft},
               {forms::TTabPosition::tpRight, TacSide::asRight}};
  pc->SetMultiLine(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pos));
    pc->SetTabPosition(c.pos);
    Pump();
    EXPECT_EQ(pc->TabSide(), c.side);
    const TRect area = pc->GetTabsAreaRect(), frame = pc->GetPageFrameRect();
    // The strip lies on its side of the page frame.
    switch (c.side) {
      case TacSide::asTop: EXPECT_LE(area.bottom, frame.top + 1); break;
      case TacSide::asBottom: EXPECT_GE(area.top, frame.bottom - 1); break;
      case TacSide::asLeft: EXPECT_LE(area.right, frame.left + 1); break;
      case TacSide::asRight: EXPECT_GE(area.left, frame.right - 1); break;
    }
    if (c.side == TacSide::asTop) {
      EXPECT_GT(pc->RowCount(), 1);
    }
    // The face is painted for every side; this skin has top tabs only, so other sides keep the background there.
    ASSERT_TRUE(pc->PreparePageCache());
    const TRect act = pc->GetTabRect(pc->ActivePageIndex(), true);
    const int x = std::max<int>(act.left, 0) + 3;  // the covering may reach left of the control
    EXPECT_EQ(Pixel(pc->SkinData()->CacheBmp(), x, act.top + 3) == kTab2, c.side == TacSide::asTop);
    // Every tab is found at its centre, in every row.
    for (int i = 0; i < 8; ++i) {
      const TRect r = pc->GetItemRect(i);
      EXPECT_TRUE(r.right > r.left && r.bottom > r.top);
      EXPECT_EQ(pc->GetTabUnderMouse(Centre(r)), i) << "page " << i;
    }
    // An inactive side tab without enlarging loses a pixel towards the page.
    pc->SetActiveTabEnlarged(false);
    const TRect item = pc->GetItemRect(1), tab = pc->GetTabRect(1, false);
    if (c.side == TacSide::asLeft) {
      EXPECT_EQ(tab, (TRect{item.left, item.top, item.right - 1, item.bottom}));
    }
    if (c.side == TacSide::asRight) {
      EXPECT_EQ(tab, (TRect{item.left + 1, item.top, item.right, item.bottom}));
    }
    pc->SetActiveTabEnlarged(true);
  }
}

TEST_F(PageControlTest, ButtonTabsNeverBecomeTheActivePage) {
  StartWith(false);
  TsPageControl* pc = NewPages(3);
  pc->SetActivePageIndex(1);
  // The page that becomes a button tab hands the activity to the nearest ordinary tab before it.
  pc->GetPage(1)->SetTabType(TacTabType::ttButton);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  pc->SetActivePageIndex(1);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  pc->SetActivePage(pc->GetPage(1));
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  // Its section defaults to the speed button; a menu tab's to the menu button; an ordinary tab clears it.
  EXPECT_EQ(pc->GetPage(1)->TabSkin(), u"SPEEDBUTTON");
  pc->GetPage(2)->SetTabType(TacTabType::ttMenu);
  EXPECT_EQ(pc->GetPage(2)->TabSkin(), u"MENUBTN");
  pc->GetPage(2)->SetTabType(TacTabType::ttTab);
  EXPECT_EQ(pc->GetPage(2)->TabSkin(), u"");
  pc->GetPage(2)->SetTabSkin(u"MYTAB");
  pc->GetPage(2)->SetTabType(TacTabType::ttMenu);
  pc->GetPage(2)->SetTabType(TacTabType::ttTab);
  EXPECT_EQ(pc->GetPage(2)->TabSkin(), u"");
}

TEST_F(PageControlTest, TabSectionsByLayoutFallBackToTheSingleTabSection) {
  StartWith(true, "[TABTOPFIRST]\r\nCOLOR=255\r\n[TABTOPLAST]\r\nCOLOR=65280\r\n");
  TsPageControl* pc = NewPages(4);
  TacSkinData* sd = manager->CommonSkinData();
  const int single = sd->SectionIndex(u"TABTOP"), first = sd->SectionIndex(u"TABTOPFIRST"),
            last = sd->SectionIndex(u"TABTOPLAST");
  ASSERT_GE(first, 0);
  EXPECT_EQ(pc->GetTabSection(0), first);
  EXPECT_EQ(pc->GetTabSection(1), single);  // no middle section in this skin
  EXPECT_EQ(pc->GetTabSection(3), last);
  // A hidden first tab makes the next one first; a button tab does not count as a neighbour.
  pc->GetPage(0)->SetTabVisible(false);
  EXPECT_EQ(pc->GetTabLayout(1), TacTabLayout::tlFirst);
  pc->GetPage(3)->SetTabType(TacTabType::ttButton);
  EXPECT_EQ(pc->GetTabLayout(2), TacTabLayout::tlLast);
  EXPECT_EQ(pc->GetTabSection(3), sd->SectionIndex(u"SPEEDBUTTON"));
  // Button styles take the button sections.
  pc->SetStyle(forms::TTabStyle::tsFlatButtons);
  EXPECT_EQ(pc->GetTabSection(1), manager->SkinCommonInfo.Sections[static_cast<int>(TacSection::ssToolButton)]);
}

TEST_F(PageControlTest, SkinWithoutFirstTabSectionPaintsEveryTabWithTheSingleSection) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  const int single = manager->CommonSkinData()->SectionIndex(u"TABTOP");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pc->GetTabLayout(i), TacTabLayout::tlSingle);
    EXPECT_EQ(pc->GetTabSection(i), single);
  }
}

TEST_F(PageControlTest, PaddingAddsBoldCaptionsAndImagesBeforeTheDivision) {
  StartWith(true);
  TsPageControl* pc = NewPages(2);
  // Margins (0 + 3) * 2 + 6, and twice the skin's covering of 2.
  const int base = (3 * 2 + 6) + 2 * 2;
  EXPECT_EQ(pc->TabPaddingValue(), base / 2);
  pc->SetActiveIsBold(true);
  EXPECT_EQ(pc->TabPaddingValue(), (base + 18) / 2);
  auto* images = new forms::TCustomImageList(16, 16, form);
  pc->SetImages(images);
  // With images: the spacing beyond 2 joins in, and the total is divided by 3.
  EXPECT_EQ(pc->TabPaddingValue(), (base + 18 + 6 - 2) / 3);
  // The tab control takes it: a wider padding gives wider tabs.
  pc->SetImages(nullptr);
  const int bold = forms::TRect(pc->GetItemRect(0)).right - pc->GetItemRect(0).left;
  pc->SetActiveIsBold(false);
  const int plain = pc->GetItemRect(0).right - pc->GetItemRect(0).left;
  EXPECT_EQ(bold - plain, 2 * ((base + 18) / 2 - base / 2));
}

// ---- The cached face -------------------------------------------------------------------------------------------

TEST_F(PageControlTest, SkinnedFaceHasThePageSectionAndTabsInTheirStates) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  pc->SetActivePageIndex(1);
  ASSERT_TRUE(pc->SkinData()->Skinned());
  // The default section follows the tab position.
  EXPECT_EQ(pc->SkinData()->SkinIndex, manager->GetSkinIndex(u"PAGECONTROL"));
  EXPECT_EQ(pc->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0),
            manager->GetSkinIndex(u"PAGECONTROL") + 1);
  // A side without its own section takes the top one (this skin has none for the bottom).
  pc->SetTabPosition(forms::TTabPosition::tpBottom);
  EXPECT_EQ(pc->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0),
            manager->GetSkinIndex(u"PAGECONTROL") + 1);
  EXPECT_TRUE(pc->SkinData()->Skinned());
  pc->SetTabPosition(forms::TTabPosition::tpTop);
  ASSERT_TRUE(pc->PreparePageCache());
  TBitmap* cache = pc->SkinData()->CacheBmp();
  ASSERT_EQ(cache->Width(), pc->Width());
  const TRect f = pc->GetPageFrameRect();
  EXPECT_EQ(Pixel(cache, (f.left + f.right) / 2, f.bottom - 3), kPage);
  // The inactive tab's right part: its left part lies under the active tab.
  const TRect nr = pc->GetTabRect(2, false);
  const TPoint a = QuietPoint(pc->GetTabRect(1, true)), n{nr.right - 3, nr.top + 3};
  EXPECT_EQ(Pixel(cache, a.x, a.y), kTab2);
  EXPECT_EQ(Pixel(cache, n.x, n.y), kTab0);
  // The active tab lies over its neighbours: its covering part on the left is its own colour.
  const TRect ar = pc->GetTabRect(1, true);
  EXPECT_EQ(Pixel(cache, ar.left + 1, (ar.top + ar.bottom) / 2), kTab2);
  // Painting shows the cache in the window.
  pc->Repaint();
  Pump();
  EXPECT_EQ(WindowPixel(pc, a.x, a.y), kTab2);
}

// A page chosen with the tab control's own keys (Up, Down, Home, End) shows its tab as the active one and the tab
// it left as an ordinary one, skinned or in the standard look.
class KeyChosenPage : public PageControlTest, public testing::WithParamInterface<bool> {};

TEST_P(KeyChosenPage, ShowsItsTabActive) {
  const bool skinned = GetParam();
  StartWith(skinned);
  TsPageControl* pc = NewPages(4);
  pc->SetActivePageIndex(1);
  pc->Repaint();
  Pump();
  // Whether the window shows a page's tab as the active one: in its active colour, or (standard look) grown by 2,
  // the inner line of its raised edge above the row.
  auto shownActive = [&](int Page) {
    if (skinned) {
      const TPoint p = QuietPoint(pc->GetTabRect(Page, true));
      return WindowPixel(pc, p.x, p.y) == kTab2;
    }
    const TRect item = pc->GetItemRect(pc->GetPage(Page)->TabIndex());
    return WindowPixel(pc, (item.left + item.right) / 2, item.top - 1) ==
           static_cast<TColor>(forms::ColorToRGB(forms::clBtnHighlight));
  };
  ASSERT_TRUE(shownActive(1));
  ASSERT_FALSE(shownActive(3));
  win::SendMessageW(pc->Handle(), win::WM_KEYDOWN, win::VK_END, 0);
  Pump();
  ASSERT_EQ(pc->ActivePageIndex(), 3);
  EXPECT_TRUE(shownActive(3));
  EXPECT_FALSE(shownActive(1));
}

INSTANTIATE_TEST_SUITE_P(SkinnedAndStandard, KeyChosenPage, testing::Bool());

// The active tab joins its page over the parent's background: where its image lets the background through, the page
// frame's edge under it does not show.
TEST_F(PageControlTest, ActiveTabJoinsItsPageOverTheParentsBackground) {
  StartWith(true, "[TABTOP]\r\nTRANSPARENCY2=100\r\n");
  TsPageControl* pc = NewPages(3);
  ASSERT_TRUE(pc->PreparePageCache());
  TBitmap* cache = pc->SkinData()->CacheBmp();
  const TRect f = pc->GetPageFrameRect(), tab = pc->GetTabRect(0, true);
  ASSERT_GT(tab.bottom, f.top);
  const int x = std::max<int>(tab.left, 0) + 3;
  for (int y = f.top; y < tab.bottom; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Pixel(cache, x, y), BackgroundPixel(pc, x, y));
  }
  // Beside the tabs the frame is whole.
  EXPECT_EQ(Pixel(cache, f.right - 10, f.top + 1), kPage);
}

// Tabs reaching past the client area stay out of the padding around it.
TEST_F(PageControlTest, TabsStayOutOfThePadding) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  pc->Padding()->SetLeft(10);
  Pump();
  ASSERT_EQ(pc->FAddedPadding.left, 10);
  const TRect tab = pc->GetTabRect(0, true);
  ASSERT_LT(tab.left, 0);  // its covering reaches left of the client area
  ASSERT_TRUE(pc->PreparePageCache());
  const int y = tab.top + 3;
  EXPECT_EQ(Pixel(pc->SkinData()->CacheBmp(), 9, y), BackgroundPixel(pc, 9, y));
  EXPECT_EQ(Pixel(pc->SkinData()->CacheBmp(), 10, y), kTab2);
}

// A tab section with fewer states than the tab's paints the tab in its last state: the caption too takes that state's
// colour (here the active tab of a two-state section is hot).
TEST_F(PageControlTest, ASectionOfFewerStatesPaintsTheCaptionInItsLastState) {
  constexpr TColor kHotText = 0xFFFFFF, kActiveText = 0x00FFFF;  // blue only in the hot caption
  StartWith(true, "", "STATES=2\r\nHOTFONTCOLOR=" + Num(kHotText) + "\r\nFONTCOLOR2=" + Num(kActiveText) + "\r\n");
  TsPageControl* pc = NewPages(3);
  ASSERT_TRUE(pc->PreparePageCache());
  TBitmap* cache = pc->SkinData()->CacheBmp();
  const TRect tab = pc->GetTabRect(0, true);
  EXPECT_EQ(Pixel(cache, std::max<int>(tab.left, 0) + 3, tab.top + 3), kTab1);
  int blue = 0;
  for (int y = tab.top; y < tab.bottom; ++y)
    for (int x = std::max(0, tab.left); x < tab.right; ++x) blue += (Pixel(cache, x, y) >> 16) > 0x80 ? 1 : 0;
  EXPECT_GT(blue, 0);
}

// The content of a side tab that covers its neighbour keeps off the covering at both ends, as a top tab's does: its
// caption is centred on the tab.
TEST_F(PageControlTest, SideTabContentKeepsOffTheCovering) {
  StartWith(true, "[TABLEFT]\r\nSTATES=3\r\nCOLOR=" + Num(kTab0) + "\r\nHOTCOLOR=" + Num(kTab1) +
                      "\r\nCOLOR2=" + Num(kTab2) + "\r\nFONTCOLOR=16777215\r\nHOTFONTCOLOR=16777215\r\n");
  TsPageControl* pc = NewPages(3);
  pc->SetTabPosition(forms::TTabPosition::tpLeft);
  Pump();
  ASSERT_TRUE(pc->PreparePageCache());
  TBitmap* cache = pc->SkinData()->CacheBmp();
  const TRect tab = pc->GetTabRect(1, false);
  ASSERT_GT(tab.bottom, pc->GetItemRect(1).bottom);  // the covering
  int top = tab.bottom, bottom = tab.top;
  for (int y = tab.top; y < tab.bottom; ++y)
    for (int x = tab.left; x < tab.right; ++x)
      if ((Pixel(cache, x, y) >> 16) > 0x40) {  // the white caption on the blue-free tab
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  ASSERT_LT(top, bottom);
  EXPECT_LE(std::abs((top + bottom) - (tab.top + tab.bottom)), 3);
}

// A disabled tab is faded once, glyph and all, by its blend over the strip.
TEST_F(PageControlTest, ADisabledTabsGlyphIsFadedOnce) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  // The library's list: the platform's own takes no fade.
  auto* images = new TsAlphaImageList(form);
  images->AfterConstruction();
  images->SetWidth(16);
  images->SetHeight(16);
  std::unique_ptr<TBitmap> square(FilledBitmap(16, 16, forms::clRed));
  FillAlphaRect(square.get(), TRect{0, 0, 16, 16}, 255);
  ASSERT_EQ(images->Add(square.get(), nullptr), 0);
  pc->SetImages(images);
  pc->GetPage(2)->SetImageIndex(0);
  ASSERT_TRUE(pc->PreparePageCache());
  TBitmap* cache = pc->SkinData()->CacheBmp();
  const TRect tab = pc->GetTabRect(2, false);
  TPoint red{-1, -1};
  for (int y = tab.top; y < tab.bottom && red.x < 0; ++y)
    for (int x = tab.left; x < tab.right && red.x < 0; ++x)
      if ((Pixel(cache, x, y) & 0xFF) > 0xF0) red = TPoint{x, y};
  ASSERT_GE(red.x, 0);
  const TColor glyph = Pixel(cache, red.x, red.y);
  pc->GetPage(2)->SetEnabled(false);
  ASSERT_TRUE(pc->PreparePageCache());
  // The red glyph blended once over the strip under it.
  std::unique_ptr<TBitmap> once(FilledBitmap(1, 1, glyph)), under(FilledBitmap(1, 1, Pixel(pc->TabsBG, red.x, red.y)));
  BlendBitmapRectKeyed(once.get(), 0, 0, 0xFF00FF, DisabledBlendValue, TRect{0, 0, 1, 1}, under.get());
  EXPECT_EQ(Pixel(pc->SkinData()->CacheBmp(), red.x, red.y), Pixel(once.get(), 0, 0));
}

// The page frame's border image shows in its second state.
TEST_F(PageControlTest, PageFrameBorderShowsItsSecondState) {
  StartWith(true, "[PAGECONTROL]\r\nBORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^01\r\n");
  TsPageControl* pc = NewPages(3);
  ASSERT_TRUE(pc->PreparePageCache());
  const TRect f = pc->GetPageFrameRect();
  // The image's frames (10 pixels wide each, one colour) from (64, 16) of the master bitmap.
  const std::uint32_t rgb = testskin::MasterPixel(64 + 10, 16);
  const auto second = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
  EXPECT_EQ(Pixel(pc->SkinData()->CacheBmp(), f.left, (f.top + f.bottom) / 2), second);
}

TEST_F(PageControlTest, SkinSwitchedOffAndOnRepaintsTheFace) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  const TRect f = pc->GetPageFrameRect();
  const TPoint mid{(f.left + f.right) / 2, f.bottom - 3};
  manager->SetActive(false);
  Pump();
  EXPECT_FALSE(pc->SkinData()->Skinned());
  pc->Repaint();
  Pump();
  EXPECT_EQ(WindowPixel(pc, f.left, f.bottom - 10), forms::ColorToRGB(forms::cl3DLight));
  manager->SetActive(true);
  Pump();
  EXPECT_TRUE(pc->SkinData()->Skinned());
  pc->Repaint();
  Pump();
  EXPECT_EQ(WindowPixel(pc, mid.x, mid.y), kPage);
}

TEST_F(PageControlTest, StandardLookWithoutSkinRaisesFrameAndJoinsActiveTabToThePage) {
  StartWith(false);
  TsPageControl* pc = NewPages(3);
  ASSERT_FALSE(pc->SkinData()->Skinned());
  ASSERT_TRUE(pc->PreparePageCache());
  TBitmap* cache = pc->SkinData()->CacheBmp();
  const TColor light = forms::ColorToRGB(forms::cl3DLight), face = forms::ColorToRGB(forms::clBtnFace),
               highlight = forms::ColorToRGB(forms::clBtnHighlight);
  const TRect f = pc->GetPageFrameRect();
  EXPECT_EQ(Pixel(cache, f.left, f.bottom - 10), light);
  EXPECT_EQ(Pixel(cache, f.left + 1, f.bottom - 10), highlight);
  // The active tab is 2 larger all round and covers the frame's top line: no edge between tab and page.
  const TRect item = pc->GetItemRect(0);
  EXPECT_EQ(Pixel(cache, item.left - 2, item.top + 3), light);
  EXPECT_EQ(Pixel(cache, (item.left + item.right) / 2, f.top), face);
  // An inactive tab keeps the frame's line under it.
  const TRect other = pc->GetItemRect(2);
  EXPECT_EQ(Pixel(cache, other.left, other.top + 3), light);
  EXPECT_EQ(Pixel(cache, (other.left + other.right) / 2 + 20, f.top), light);
  pc->Repaint();
  Pump();
  EXPECT_EQ(WindowPixel(pc, f.left, f.bottom - 10), light);

  // An erase fills the page frame with the control's colour and leaves the tab strip alone.
  pc->SetColor(0x123456);
  std::unique_ptr<TBitmap> erased(FilledBitmap(pc->Width(), pc->Height(), 0x00FF00));
  EXPECT_EQ(pc->Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(erased->Canvas()->Handle()), 0), 1);
  EXPECT_EQ(Pixel(erased.get(), (f.left + f.right) / 2, (f.top + f.bottom) / 2), 0x123456);
  EXPECT_EQ(Pixel(erased.get(), pc->Width() - 3, 2), 0x00FF00);
}

// ---- Page changes ------------------------------------------------------------------------------------------------

TEST_F(PageControlTest, ClickChangesPageWithTheTabControlsEventsAndCanBeRefused) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  std::vector<std::string> log;
  pc->OnPageChanging = [&](rtl::TObject*, TsTabSheet* p, bool& allow) {
    log.push_back("page changing " + std::to_string(p->PageIndex()));
    allow = p->PageIndex() != 2;
  };
  pc->OnChanging = [&](rtl::TObject*, bool&) { log.push_back("changing"); };
  pc->OnChange = [&](rtl::TObject*) { log.push_back("change " + std::to_string(pc->ActivePageIndex())); };
  pc->GetPage(1)->OnShow = [&](rtl::TObject*) { log.push_back("show 1"); };
  Click(pc, TabCentre(pc, 1));
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"page changing 1", "changing", "show 1", "change 1"}));
  // Refused by OnPageChanging: nothing else is asked and nothing changes.
  log.clear();
  Click(pc, TabCentre(pc, 2));
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"page changing 2"}));
  // Refused by the tab control's OnChanging: the frozen image of the page change is given up.
  pc->OnChanging = [&](rtl::TObject*, bool& allow) { allow = false; };
  Click(pc, TabCentre(pc, 0));
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  EXPECT_EQ(OutputWindow(), nullptr);
  EXPECT_FALSE(pc->SkinData()->FUpdating);
  // A disabled page is reached only while disabled pages are accessible.
  pc->OnChanging = nullptr;
  pc->OnPageChanging = nullptr;
  pc->GetPage(0)->SetEnabled(false);
  pc->SetAccessibleDisabledPages(false);
  Click(pc, TabCentre(pc, 0));
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  pc->SetAccessibleDisabledPages(true);
  Click(pc, TabCentre(pc, 0));
  EXPECT_EQ(pc->ActivePageIndex(), 0);
}

TEST_F(PageControlTest, ButtonTabClicksWithoutChangingThePage) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  pc->GetPage(2)->SetTabType(TacTabType::ttButton);
  int clicks = 0;
  pc->GetPage(2)->OnClickBtn = [&](rtl::TObject* s) { clicks += s == pc->GetPage(2) ? 1 : 100; };
  const TPoint p = TabCentre(pc, 2);
  win::SendMessageW(pc->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(p.x, p.y));
  EXPECT_EQ(pc->FPressedBtnIndex, 2);
  win::SendMessageW(pc->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(p.x, p.y));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(pc->FPressedBtnIndex, -1);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  // The tab control's own End key lands on the button tab: the active page and the selected tab stay.
  win::SendMessageW(pc->Handle(), win::WM_KEYDOWN, win::VK_END, 0);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  EXPECT_EQ(pc->TabIndex(), 0);
}

TEST_F(PageControlTest, ArrowKeysSkipHiddenTabsAndStopAtARefusedPage) {
  StartWith(false);
  TsPageControl* pc = NewPages(5);
  pc->GetPage(1)->SetTabVisible(false);
  pc->OnPageChanging = [&](rtl::TObject*, TsTabSheet* p, bool& allow) { allow = p->PageIndex() != 3; };
  auto key = [&](int vk) { win::SendMessageW(pc->Handle(), win::WM_KEYDOWN, static_cast<win::WPARAM>(vk), 0); };
  key(win::VK_RIGHT);
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  key(win::VK_RIGHT);
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  key(win::VK_LEFT);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  key(win::VK_LEFT);  // nothing before the first page
  EXPECT_EQ(pc->ActivePageIndex(), 0);
}

// Ctrl+Tab (and Ctrl+PgDn) goes to the page control the focus is in, not to the first one of the form that the key is
// offered to.
TEST_F(PageControlTest, CtrlTabSwitchesThePageControlTheFocusIsIn) {
  StartWith(false);
  TsPageControl* first = NewPages(3, TRect{10, 10, 190, 200});
  TsPageControl* second = NewPages(3, TRect{200, 10, 390, 200});
  const struct {
    int next, back;
    unsigned backMods;
  } keys[] = {{win::VK_TAB, win::VK_TAB, display::kControl | display::kShift},
              {win::VK_NEXT, win::VK_PRIOR, display::kControl}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.next);
    second->SetActivePageIndex(0);
    second->SetFocus();
    Pump();
    ASSERT_TRUE(second->Focused());
    formstest::InjectKey(k.next, display::kControl);
    Pump();
    EXPECT_EQ(second->ActivePageIndex(), 1);
    EXPECT_EQ(first->ActivePageIndex(), 0);
    // The other way it goes back, from the first page to the last.
    formstest::InjectKey(k.back, k.backMods);
    formstest::InjectKey(k.back, k.backMods);
    Pump();
    EXPECT_EQ(second->ActivePageIndex(), 2);
    EXPECT_EQ(first->ActivePageIndex(), 0);
  }
}

// ---- Close buttons -----------------------------------------------------------------------------------------------

TEST_F(PageControlTest, CloseButtonsCloseTheRightTabAndKeepTheRightPageActive) {
  StartWith(true);
  TsPageControl* pc = NewPages(4);
  pc->SetShowCloseBtns(true);
  auto* p0 = pc->GetPage(0);
  auto* p2 = pc->GetPage(2);
  auto* p3 = pc->GetPage(3);
  pc->SetActivePage(p2);
  ASSERT_FALSE(pc->CloseRectOnControl(0).right <= pc->CloseRectOnControl(0).left);
  // Closing a tab left of the active one leaves the same page active.
  Click(pc, Centre(pc->CloseRectOnControl(0)));
  ASSERT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->ActivePage(), p2);
  (void)p0;
  // Closing the active tab activates the ordinary tab now at its former index.
  Click(pc, Centre(pc->CloseRectOnControl(1)));
  ASSERT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePage(), p3);
  // The handler may refuse or only hide the tab.
  pc->OnCloseBtnClick = [](rtl::TComponent*, int, bool& can, TacCloseAction&) { can = false; };
  Click(pc, Centre(pc->CloseRectOnControl(1)));
  EXPECT_EQ(pc->PageCount(), 2);
  int closed = -1;
  pc->OnCloseBtnClick = [&](rtl::TComponent*, int i, bool&, TacCloseAction& a) {
    closed = i;
    a = TacCloseAction::acaHide;
  };
  Click(pc, Centre(pc->CloseRectOnControl(1)));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_FALSE(pc->GetPage(1)->TabVisible());
  EXPECT_EQ(pc->ActivePageIndex(), 0);
}

// A close button drawn from a section of its own carries a red cross over the section.
TEST_F(PageControlTest, CloseButtonOfItsOwnSectionCarriesARedCross) {
  StartWith(true, "[CLOSEBTN]\r\nCOLOR=8421504\r\n");
  TsPageControl* pc = NewPages(2);
  pc->SetCloseBtnSkin(u"CLOSEBTN");
  pc->UpdateCloseBtnSize();
  ASSERT_EQ(pc->BtnWidth, 15);
  std::unique_ptr<TBitmap> b(NewBitmap32(15, 15));
  pc->PaintCloseButton(b->Canvas()->Handle(), TRect{0, 0, 15, 15}, pc->GetPage(0), 0);
  auto at = [&](int X, int Y) { return GetPixel32(b.get(), X, Y) & 0xFFFFFF; };
  EXPECT_EQ(at(7, 1), 0x808080u);
  EXPECT_EQ(at(5, 5), 0xFF0000u) << "the falling stroke";
  EXPECT_EQ(at(9, 5), 0xFF0000u) << "the rising stroke";
}

TEST_F(PageControlTest, HoverOnlyCloseButtonsReserveNoRoom) {
  StartWith(false);
  TsPageControl* pc = NewPages(2);
  pc->SetShowCloseBtns(true);
  std::unique_ptr<TBitmap> b(NewBitmap32(1, 1));
  b->Canvas()->Font()->Assign(pc->Font());
  const TRect r{0, 0, 120, 20};
  const TacTabContentLayout always = pc->CalcTabLayout(b->Canvas(), pc->GetPage(1), false, 0, r);
  EXPECT_TRUE(always.CloseShown);
  EXPECT_EQ(always.Close.right, 120 - 4);
  pc->SetCloseBtnVisibility(TacCloseBtnVisibility::cvMouseHovered);
  const TacTabContentLayout idle = pc->CalcTabLayout(b->Canvas(), pc->GetPage(1), false, 0, r);
  EXPECT_FALSE(idle.CloseShown);
  EXPECT_TRUE(idle.Close.right <= idle.Close.left);
  // Under the mouse the button gets its place, and the caption is cut at it.
  const TacTabContentLayout hot = pc->CalcTabLayout(b->Canvas(), pc->GetPage(1), false, 1, r);
  EXPECT_TRUE(hot.CloseShown);
  EXPECT_EQ(hot.Close, always.Close);
  EXPECT_LE(hot.Text.right, hot.Close.left);
  // Right to left, the close button lies at the left of the tab.
  pc->SetCloseBtnVisibility(TacCloseBtnVisibility::cvAlways);
  pc->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  const TacTabContentLayout rtl = pc->CalcTabLayout(b->Canvas(), pc->GetPage(1), false, 0, r);
  EXPECT_EQ(rtl.Close.left, 4);
}

TEST_F(PageControlTest, GlyphsStandLeftOfOrAboveTheCaption) {
  StartWith(false);
  TsPageControl* pc = NewPages(2);
  auto* images = new forms::TCustomImageList(16, 16, form);
  std::unique_ptr<forms::TBitmap> bmp(new forms::TBitmap);
  bmp->SetSize(16, 16);
  images->Add(bmp.get(), nullptr);
  pc->SetImages(images);
  TsTabSheet* s = pc->GetPage(1);
  s->SetImageIndex(0);
  std::unique_ptr<TBitmap> b(NewBitmap32(1, 1));
  b->Canvas()->Font()->Assign(pc->Font());
  const TRect r{0, 0, 120, 60};
  TacTabContentLayout l = pc->CalcTabLayout(b->Canvas(), s, false, 0, r);
  EXPECT_EQ(l.Image.right - l.Image.left, 16);
  EXPECT_EQ(l.Text.left, l.Image.right + pc->TabSpacing());
  EXPECT_EQ(l.Image.top, (60 - 16) / 2);
  // Centred as a block: image, spacing and caption.
  const int block = l.Text.right - l.Image.left;
  EXPECT_LE(std::abs((l.Image.left - 0) - (120 - (l.Image.left + block))), 1);
  pc->SetGlyphLayout(TacGlyphLayout::glTop);
  l = pc->CalcTabLayout(b->Canvas(), s, false, 0, r);
  EXPECT_EQ(l.Text.top, l.Image.bottom + pc->TabSpacing());
  EXPECT_EQ(l.Image.left, (r.right - 4 - 16) / 2);
  // Without a caption no spacing is added.
  s->SetCaption(u"");
  pc->SetGlyphLayout(TacGlyphLayout::glLeft);
  l = pc->CalcTabLayout(b->Canvas(), s, false, 0, r);
  EXPECT_EQ(l.Text.left, l.Image.right);
}

// A caption wider than its tab is measured whole but laid out only in the tab's room, so it ends with its ellipsis
// there instead of running over the tab's edge.
TEST_F(PageControlTest, CaptionWiderThanItsTabIsCutAtTheTabsEdge) {
  StartWith(false);
  TsPageControl* pc = NewPages(2);
  TsTabSheet* s = pc->GetPage(1);
  s->SetCaption(u"Управление скважинами");
  std::unique_ptr<TBitmap> b(NewBitmap32(1, 1));
  b->Canvas()->Font()->Assign(pc->Font());
  const int whole = CanvasTextWidth(b->Canvas(), s->Caption());
  const TRect r{0, 0, 40, 20};
  for (TacGlyphLayout layout : {TacGlyphLayout::glLeft, TacGlyphLayout::glTop}) {
    SCOPED_TRACE(static_cast<int>(layout));
    pc->SetGlyphLayout(layout);
    const TacTabContentLayout l = pc->CalcTabLayout(b->Canvas(), s, false, 0, r);
    EXPECT_EQ(l.TextWidth, whole);
    EXPECT_GE(l.Text.left, 0);
    EXPECT_LE(l.Text.right, 40 - 4);
    EXPECT_GT(l.Text.right, l.Text.left);
  }
}

// A word-wrapped caption is measured in the room the margins leave on both sides of the (empty) arrow: a caption
// wider than that wraps.
TEST_F(PageControlTest, WrappedCaptionsAreMeasuredInsideTheMargins) {
  StartWith(false);
  TsPageControl* pc = NewPages(2);
  pc->SetWordWrap(true);
  TsTabSheet* s = pc->GetPage(1);
  s->SetCaption(u"Ab Cd");
  std::unique_ptr<TBitmap> b(NewBitmap32(1, 1));
  b->Canvas()->Font()->Assign(pc->Font());
  const int whole = CanvasTextWidth(b->Canvas(), s->Caption());
  const int line = CanvasTextHeight(b->Canvas(), s->Caption());
  // The room: the tab less 4 at its end, a margin (3) on each side of the arrow and one before the caption.
  const struct { int width, lines; } cases[] = {{whole + 4 + 9, 1}, {whole + 4 + 8, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const TacTabContentLayout l = pc->CalcTabLayout(b->Canvas(), s, false, 0, TRect{0, 0, c.width, 40});
    EXPECT_EQ(l.TextHeight, c.lines * line);
  }
}

// ---- Fades -------------------------------------------------------------------------------------------------------

TEST_F(PageControlTest, HoverFadesInOverSixTicksAndOutOverEighteen) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  pc->Repaint();
  Pump();
  TsTabSheet* s = pc->GetPage(1);
  // The tab's right part: its left part lies under the active tab.
  const TRect r = pc->GetTabRect(1, false);
  const TPoint q{r.right - 3, r.top + 3};
  MoveTo(pc, TabCentre(pc, 1));
  EXPECT_EQ(pc->FCurItem, 1);
  ASSERT_NE(s->AnimTimer, nullptr);
  EXPECT_EQ(s->AnimTimer->State, 1);
  EXPECT_EQ(s->AnimTimer->Iterations, 6);
  EXPECT_EQ(s->AnimTimer->Iteration, 1);  // the first frame is drawn at once
  const TColor first = WindowPixel(pc, q.x, q.y);
  EXPECT_NE(first, kTab0);
  EXPECT_NE(first, kTab1);
  RunFor(12 * 4 + 6);
  EXPECT_TRUE(s->AnimTimer->Enabled());
  RunFor(12);
  EXPECT_FALSE(s->AnimTimer->Enabled());
  EXPECT_EQ(WindowPixel(pc, q.x, q.y), kTab1);
  // Leaving fades out over 18 ticks.
  MoveTo(pc, TPoint{pc->ClientWidth() - 5, pc->ClientHeight() - 5});
  EXPECT_EQ(pc->FCurItem, -1);
  EXPECT_EQ(s->AnimTimer->State, 0);
  EXPECT_EQ(s->AnimTimer->Iterations, 18);
  RunFor(12 * 16 + 6);
  EXPECT_TRUE(s->AnimTimer->Enabled());
  RunFor(12);
  EXPECT_FALSE(s->AnimTimer->Enabled());
  EXPECT_EQ(WindowPixel(pc, q.x, q.y), kTab0);
}

TEST_F(PageControlTest, LeavingAHalfFadedTabGoesOnFromTheEquivalentPoint) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  TsTabSheet* s = pc->GetPage(2);
  MoveTo(pc, TabCentre(pc, 2));
  RunFor(12 * 2 + 6);
  ASSERT_TRUE(s->AnimTimer->Enabled());
  const int done = s->AnimTimer->Iteration;
  ASSERT_EQ(done, 3);
  MoveTo(pc, TPoint{pc->ClientWidth() - 5, pc->ClientHeight() - 5});
  EXPECT_EQ(s->AnimTimer->State, 0);
  // 12 - 2 x steps done, plus the frame drawn at once.
  EXPECT_EQ(s->AnimTimer->Iteration, 12 - 2 * done + 1);
}

// The tab events of mouse moves and presses, with and without close buttons. Moving from another tab onto the active
// one leaves no tab hot (the handler sees -1 entered) and the next move enters it; a tab left for the page area is
// left, the active one too; beside close buttons a press reports only on a page that may become the active one.
TEST_F(PageControlTest, TabEventsOfMovesAndPresses) {
  StartWith(true);
  struct Case {
    const char* name;
    bool closeButtons;
    const char* steps;  // m<tab> moves onto a tab's centre, p to the page area, d<tab> presses and lets go
    std::vector<std::string> log;
    int hot;
    bool moves = false;  // the control's own mouse moves are logged too
  } cases[] = {
      {"onto the active tab",
       false,
       "m0 m1 m0 m0",
       {"enter 0", "leave 0", "enter 1", "leave 1", "enter -1", "enter 0"},
       0},
      {"onto the active tab beside close buttons",
       true,
       "m0 m1 m0 m0",
       {"enter 0", "leave 0", "enter 1", "leave 1", "enter -1", "enter 0"},
       0},
      {"to the page area and back",
       false,
       "m1 p m1 m0 m0 p m0",
       {"enter 1", "leave 1", "enter 1", "leave 1", "enter -1", "enter 0", "leave 0", "enter 0"},
       0},
      {"presses", false, "d2 d1", {"down", "ask 2", "down", "ask 1"}, -1},
      {"presses beside close buttons", true, "d2 d1", {"ask 2", "ask 1", "down"}, -1},
      {"a move is the control's before it enters or leaves a tab",
       false,
       "m1 m2",
       {"move", "enter 1", "move", "leave 1", "enter 2"},
       2,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsPageControl* pc = NewPages(3);
    pc->SetShowCloseBtns(c.closeButtons);
    Pump();
    std::vector<std::string> log;
    pc->OnTabMouseEnter = [&](rtl::TComponent*, int i) { log.push_back("enter " + std::to_string(i)); };
    pc->OnTabMouseLeave = [&](rtl::TComponent*, int i) { log.push_back("leave " + std::to_string(i)); };
    pc->OnMouseDown = [&](rtl::TObject*, forms::TMouseButton, forms::TShiftState, int, int) { log.push_back("down"); };
    if (c.moves) pc->OnMouseMove = [&](rtl::TObject*, forms::TShiftState, int, int) { log.push_back("move"); };
    pc->OnPageChanging = [&](rtl::TObject*, TsTabSheet* p, bool& allow) {
      log.push_back("ask " + std::to_string(p->PageIndex()));
      allow = p->PageIndex() != 2;
    };
    for (const char* step = c.steps; *step; ++step) {
      if (*step == ' ') continue;
      const char what = *step;
      const TPoint at =
          what == 'p' ? TPoint{pc->ClientWidth() / 2, pc->ClientHeight() / 2} : TabCentre(pc, *++step - '0');
      if (what == 'd')
        Click(pc, at);
      else
        MoveTo(pc, at);
    }
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(pc->FCurItem, c.hot);
    pc->Free();
  }
}

// The mouse leaving the window takes the hot tab back.
TEST_F(PageControlTest, LeavingTheWindowLeavesTheHotTab) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  std::vector<int> left;
  pc->OnTabMouseLeave = [&](rtl::TComponent*, int i) { left.push_back(i); };
  MoveTo(pc, TabCentre(pc, 2));
  EXPECT_EQ(pc->FCurItem, 2);
  const TPoint away = form->ClientToScreen(TPoint{form->ClientWidth() - 2, form->ClientHeight() - 2});
  display::Event e;
  e.kind = display::EventKind::MouseMove;
  e.x = away.x;
  e.y = away.y;
  display::Headless().Inject(e);
  Pump();
  EXPECT_EQ(pc->FCurItem, -1);
  EXPECT_EQ(left, std::vector<int>{2});
}

TEST_F(PageControlTest, PressingACloseButtonFadesFast) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  pc->SetShowCloseBtns(true);
  const TPoint p = Centre(pc->CloseRectOnControl(1));
  MoveTo(pc, p);
  EXPECT_EQ(pc->FHoveredBtnIndex, 1);
  EXPECT_EQ(pc->GetTabAnimState(1), 3);
  win::SendMessageW(pc->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(p.x, p.y));
  EXPECT_EQ(pc->GetTabAnimState(1), 4);
  EXPECT_EQ(pc->GetPage(1)->AnimTimer->Iterations, 3);
}

// ---- Dragging tabs and the page list ------------------------------------------------------------------------------

TEST_F(PageControlTest, CtrlDragDropsOnTheSecondHalfOfATabAfterIt) {
  StartWith(true);
  TsPageControl* pc = NewPages(4);
  pc->SetAllowTabsDrag(true);
  TsTabSheet* dragged = pc->GetPage(3);
  std::vector<std::pair<int, int>> drops;
  pc->OnTabDrop = [&](rtl::TComponent*, int from, int to, bool&) { drops.push_back({from, to}); };
  // A plain click selects.
  Click(pc, TabCentre(pc, 3));
  EXPECT_EQ(pc->ActivePage(), dragged);
  EXPECT_EQ(pc->DraggedItem, -1);
  pc->SetActivePageIndex(0);
  // Ctrl+press starts a drag candidate; moving starts the drag; the release with Ctrl drops.
  const TPoint from = TabCentre(pc, 3);
  win::SendMessageW(pc->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON | win::MK_CONTROL,
                    win::MAKELPARAM(from.x, from.y));
  EXPECT_EQ(pc->DraggedItem, 3);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  const TRect t1 = pc->GetItemRect(1);
  const TPoint over = pc->ClientToScreen(TPoint{t1.right - 3, (t1.top + t1.bottom) / 2});
  win::SetCursorPos(over.x, over.y);
  MoveTo(pc, pc->ScreenToClient(over));
  EXPECT_TRUE(pc->acDragging);
  EXPECT_EQ(pc->GetDropIndex(), 2);
  win::SendMessageW(pc->Handle(), win::WM_LBUTTONUP, win::MK_CONTROL, win::MAKELPARAM(from.x, from.y));
  EXPECT_FALSE(pc->acDragging);
  EXPECT_EQ(drops, (std::vector<std::pair<int, int>>{{3, 2}}));
  EXPECT_EQ(dragged->PageIndex(), 2);
  // The first half of a tab right of the dragged one puts it before that tab; its own tab is no target.
  pc->DraggedItem = 0;
  const TRect t2 = pc->GetItemRect(2);
  TPoint p = pc->ClientToScreen(TPoint{t2.left + 3, (t2.top + t2.bottom) / 2});
  win::SetCursorPos(p.x, p.y);
  EXPECT_EQ(pc->GetDropIndex(), 1);
  const TRect t0 = pc->GetItemRect(0);
  p = pc->ClientToScreen(TPoint{t0.left + 3, (t0.top + t0.bottom) / 2});
  win::SetCursorPos(p.x, p.y);
  EXPECT_EQ(pc->GetDropIndex(), -1);
  pc->DraggedItem = -1;
}

TEST_F(PageControlTest, DropDownButtonShowsWhileTabsOverflowAndListsOrdinaryVisibleTabs) {
  StartWith(false);
  TsPageControl* pc = NewPages(6, TRect{10, 10, 170, 150});
  ASSERT_TRUE(pc->TabsOverflow());
  ASSERT_NE(pc->DropBtn, nullptr);
  EXPECT_TRUE(pc->DropBtn->Visible());
  // Beside the scroll arrows: a square of their height, left of them.
  const win::HWND arrows = win::FindWindowExW(pc->Handle(), nullptr, u"msctls_updown32", nullptr);
  ASSERT_NE(arrows, nullptr);
  win::RECT ar{};
  win::GetWindowRect(arrows, &ar);
  win::MapWindowPoints(nullptr, pc->Handle(), reinterpret_cast<win::POINT*>(&ar), 2);
  EXPECT_EQ(pc->DropBtn->Width(), ar.bottom - ar.top);
  EXPECT_EQ(pc->DropBtn->Left(), ar.left - (ar.bottom - ar.top));
  // Without the arrows: 22 pixels at the right end.
  pc->SetShowNextPrev(false);
  pc->CheckUpDown();
  ASSERT_NE(pc->DropBtn, nullptr);
  EXPECT_EQ(pc->DropBtn->Left(), pc->ClientWidth() - 22 - 1);
  EXPECT_EQ(pc->DropBtn->Width(), 22);
  // The row's view then reaches the button over the arrows' room, where no empty band stays.
  EXPECT_LE(pc->TabRow().end, pc->DropBtn->Left());
  EXPECT_GE(pc->TabRow().end, pc->DropBtn->Left() - 2);
  EXPECT_FALSE(pc->DropBtn->CanFocus());
  pc->GetPage(1)->SetTabVisible(false);
  pc->GetPage(2)->SetTabType(TacTabType::ttButton);
  pc->GetPage(3)->SetEnabled(false);
  pc->SetActivePageIndex(4);
  auto items = [&]() {
    std::vector<std::string> out;
    forms::TMenuItem* root = pc->DropBtn->Menu->Items();
    for (int i = 0; i < root->Count(); ++i) {
      forms::TMenuItem* it = root->Items(i);
      out.push_back(rtl::StringToUtf8(it->Caption()) + ":" + std::to_string(it->Tag()) +
                    (it->Checked() ? " checked" : "") + (it->Enabled() ? "" : " grey"));
    }
    return out;
  };
  pc->DropBtn->FillPageList();
  EXPECT_EQ(items(), (std::vector<std::string>{"Tab0:0", "Tab3:3", "Tab4:4 checked", "Tab5:5"}));
  pc->SetAccessibleDisabledPages(false);
  pc->DropBtn->FillPageList();
  EXPECT_EQ(items()[1], "Tab3:3 grey");
  // Choosing an item makes its page active, unless the page change is refused as a click on its tab would be.
  pc->DropBtn->ItemClick(pc->DropBtn->Menu->Items()->Items(3));
  EXPECT_EQ(pc->ActivePageIndex(), 5);
  pc->OnPageChanging = [](rtl::TObject*, TsTabSheet*, bool& allow) { allow = false; };
  pc->DropBtn->ItemClick(pc->DropBtn->Menu->Items()->Items(0));
  EXPECT_EQ(pc->ActivePageIndex(), 5);
  pc->OnPageChanging = nullptr;
  // Tabs that fit need no button; neither does a control that does not want one.
  pc->SetBounds(10, 10, 380, 150);
  Pump();
  EXPECT_EQ(pc->DropBtn, nullptr);
  pc->SetBounds(10, 10, 150, 150);
  Pump();
  EXPECT_NE(pc->DropBtn, nullptr);
  pc->SetShowDropDownBtn(false);
  pc->CheckUpDown();
  EXPECT_EQ(pc->DropBtn, nullptr);
  // Arrows destroyed while they were not wanted come back when they are wanted again.
  ASSERT_EQ(win::FindWindowExW(pc->Handle(), nullptr, u"msctls_updown32", nullptr), nullptr);
  pc->SetShowNextPrev(true);
  Pump();
  ASSERT_TRUE(pc->TabsOverflow());
  EXPECT_NE(win::FindWindowExW(pc->Handle(), nullptr, u"msctls_updown32", nullptr), nullptr);
}

// A row that scrolls ends its view where the page list's button begins: the arrows clicked until the row stops bring
// the last tab wholly into view before the button, where a click finds it, and a tab that does not fit whole before
// the row's end shows nothing of itself, there or beside or below the button and the arrows. In both looks.
class ScrollingRow : public PageControlTest, public testing::WithParamInterface<bool> {};

TEST_P(ScrollingRow, EndsAtThePageListsButton) {
  const bool skinned = GetParam();
  StartWith(skinned);
  TsPageControl* pc = NewPages(6, TRect{10, 10, 190, 150});
  const win::HWND arrows = pc->TabRow().arrows;
  ASSERT_TRUE(arrows && win::IsWindowVisible(arrows));
  ASSERT_TRUE(pc->DropBtn && pc->DropBtn->Visible());
  const int end = pc->TabRow().end;
  EXPECT_EQ(end, pc->DropBtn->Left());
  // The first tabs in view, the next one not whole before the row's end: the strip from the last whole tab's end on
  // holds only its background.
  const auto shownWhole = [&](int i) {
    const TRect r = pc->GetItemRect(i);
    return r.right > r.left && r.right <= end;
  };
  int whole = 0;
  while (whole + 1 < pc->PageCount() && shownWhole(whole + 1)) ++whole;
  ASSERT_LT(whole + 1, pc->PageCount()) << "every tab fits";
  const int wholeEnd = pc->GetItemRect(whole).right;
  ASSERT_TRUE(pc->PreparePageCache());
  const TRect strip = pc->GetTabsAreaRect();
  int tabPixels = 0;
  for (int y = strip.top; y < strip.bottom; ++y)
    for (int x = wholeEnd; x < pc->ClientWidth(); ++x)
      if (Pixel(pc->SkinData()->CacheBmp(), x, y) !=
          (skinned ? BackgroundPixel(pc, x, y) : static_cast<TColor>(forms::ColorToRGB(pc->Color()))))
        ++tabPixels;
  EXPECT_EQ(tabPixels, 0) << "a piece of a tab shows after the last whole one";
  // The right arrow clicked until the row stops.
  win::RECT a{};
  win::GetClientRect(arrows, &a);
  const win::LPARAM right = win::MAKELPARAM(a.right - 3, a.bottom / 2);
  for (int i = 0; i < pc->PageCount(); ++i) {
    win::SendMessageW(arrows, win::WM_LBUTTONDOWN, win::MK_LBUTTON, right);
    win::SendMessageW(arrows, win::WM_LBUTTONUP, 0, right);
  }
  const int last = pc->VisiblePageCount() - 1;
  const TRect r = pc->GetItemRect(last);
  EXPECT_GT(r.right, r.left) << "the last tab is out of view";
  EXPECT_LE(r.right, pc->TabRow().end) << "the last tab runs under the page list's button";
  Click(pc, Centre(r));
  EXPECT_EQ(pc->ActivePageIndex(), last);
}
INSTANTIATE_TEST_SUITE_P(SkinnedOrNot, ScrollingRow, testing::Bool());

// The up-down child that scrolls overflowing tabs is painted from the skin's up-down section while the control is
// skinned, and its handler goes with the skin.
TEST_F(PageControlTest, ScrollArrowsOfOverflowingTabsAreSkinnedWithTheControl) {
  constexpr TColor kArrowFace = 0x2080C0;
  StartWith(true, ArrowsSection(kArrowFace));
  TsPageControl* pc = NewPages(8, TRect{10, 10, 170, 150});
  ASSERT_TRUE(pc->TabsOverflow());
  const win::HWND arrows = win::FindWindowExW(pc->Handle(), nullptr, u"msctls_updown32", nullptr);
  ASSERT_NE(arrows, nullptr);
  ASSERT_NE(pc->SpinWnd, nullptr);
  EXPECT_EQ(pc->SpinWnd->CtrlHandle, arrows);
  EXPECT_EQ(pc->SpinWnd->OwnerWnd, pc);
  EXPECT_TRUE(pc->SpinWnd->Skinned);
  EXPECT_EQ(ArrowsFace(arrows), kArrowFace);
  manager->SetActive(false);
  Pump();
  EXPECT_EQ(pc->SpinWnd, nullptr);
}

// Right to left, the arrows' handler places them itself, and their painting has the control check them again: a
// check that placed them anew every time would have them paint and check again without end.
TEST_F(PageControlTest, RightToLeftScrollArrowsSettleAfterAResize) {
  StartWith(true);
  TsPageControl* pc = NewPages(6, TRect{10, 10, 190, 150});
  pc->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  Pump();
  ASSERT_TRUE(pc->TabsOverflow());
  ASSERT_NE(pc->SpinWnd, nullptr);
  pc->SetBounds(10, 10, 191, 150);
  int handled = 0;
  win::MSG msg{};
  for (; handled < 1000 && win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE); ++handled)
    win::DispatchMessageW(&msg);
  EXPECT_LT(handled, 1000) << "the messages never run out";
}

// A skin switched to while the arrows show reaches their handler: it paints them with the new skin's sections.
TEST_F(PageControlTest, ScrollArrowsTakeTheSectionsOfASkinSwitchedTo) {
  constexpr TColor kOldFace = 0x2080C0, kNewFace = 0xC08020;
  StartWith(true, ArrowsSection(kOldFace));
  TsPageControl* pc = NewPages(8, TRect{10, 10, 170, 150});
  ASSERT_NE(pc->SpinWnd, nullptr);
  const int old_index = manager->GetSkinIndex(u"UPDOWNBTN");
  // In the new skin the arrows' section comes later.
  testskin::WriteFolder(TabsSkin("[SPARE]\r\nCOLOR=0\r\n" + ArrowsSection(kNewFace)), rtl::StringToUtf8(skinDir),
                        "Tabs2");
  manager->SetSkinName(u"Tabs2");
  Pump();
  ASSERT_TRUE(manager->IsActive());
  ASSERT_NE(manager->GetSkinIndex(u"UPDOWNBTN"), old_index);
  ASSERT_NE(pc->SpinWnd, nullptr);
  EXPECT_EQ(pc->SpinWnd->SkinData->SkinIndex, manager->GetSkinIndex(u"UPDOWNBTN"));
  EXPECT_EQ(ArrowsFace(pc->TabRow().arrows), kNewFace);
}

// Printing the control shows its scroll arrows where they stand, inside the padding of the window image.
TEST_F(PageControlTest, PrintingShowsTheScrollArrows) {
  constexpr TColor kArrowFace = 0x2080C0;
  StartWith(true, ArrowsSection(kArrowFace));
  for (const int pad : {0, 40}) {
    SCOPED_TRACE(pad);
    TsPageControl* pc = NewPages(8, TRect{10, 10, 170, 150});
    pc->Padding()->SetLeft(pad);
    pc->Padding()->SetTop(pad);
    Pump();
    const win::HWND arrows = win::FindWindowExW(pc->Handle(), nullptr, u"msctls_updown32", nullptr);
    ASSERT_TRUE(arrows && win::IsWindowVisible(arrows));
    win::RECT r{};
    win::GetWindowRect(arrows, &r);
    win::MapWindowPoints(nullptr, pc->Handle(), reinterpret_cast<win::POINT*>(&r), 2);
    forms::TBitmap* shot = FilledBitmap(pc->Width(), pc->Height(), 0x123456);
    win::SendMessageW(pc->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(shot->Canvas()->Handle()),
                      win::PRF_CLIENT | win::PRF_NONCLIENT);
    EXPECT_EQ(Pixel(shot, pad + r.left + (r.right - r.left) / 4, pad + r.top + 2), kArrowFace);
    shot->Free();
    pc->Free();
  }
}

// A page's hint shows at the cursor, half a cursor down and right, when the mouse moves onto its tab from another
// one; a tab whose page has no hint leaves the control's own.
TEST_F(PageControlTest, TabHintsArePagesHintsAtTheCursor) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  pc->SetHint(u"Pages");
  pc->SetShowHint(true);
  pc->GetPage(1)->SetHint(u"Second page");
  pc->GetPage(2)->SetHint(u"Third page");
  struct Case {
    int tab;
    const char16_t* hint;
  } cases[] = {{1, u"Second page"}, {2, u"Third page"}, {0, u"Pages"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    const TPoint at = TabCentre(pc, c.tab);
    forms::THintInfo info;
    info.HintControl = pc;
    info.CursorPos = at;
    info.HintStr = u"Pages";
    EXPECT_EQ(pc->Perform(forms::CM_HINTSHOW, 0, reinterpret_cast<win::LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, c.hint);
    if (c.tab > 0) {
      const TPoint screen = pc->ClientToScreen(at);
      EXPECT_EQ(info.HintPos, (TPoint{screen.x + win::GetSystemMetrics(win::SM_CXCURSOR) / 2,
                                      screen.y + win::GetSystemMetrics(win::SM_CYCURSOR) / 2}));
    }
  }
  // The mouse moving from the first tab to the second shows the second page's hint at once.
  MoveTo(pc, TabCentre(pc, 0));
  MoveTo(pc, TabCentre(pc, 1));
  forms::THintWindow* hint = forms::Application->HintWindow();
  ASSERT_TRUE(hint && hint->HandleAllocated());
  EXPECT_EQ(hint->Caption(), u"Second page");
  const TPoint screen = pc->ClientToScreen(TabCentre(pc, 1));
  EXPECT_EQ(hint->Left(), screen.x + win::GetSystemMetrics(win::SM_CXCURSOR) / 2);
  forms::Application->CancelHint();
}

// A page control with no hint of its own shows a page's hint after the pause when the mouse comes straight onto the
// page's tab from outside the control.
TEST_F(PageControlTest, APagesHintShowsAfterThePauseOnAControlWithoutAHint) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  pc->SetShowHint(true);
  pc->GetPage(1)->SetHint(u"Second page");
  win::SetCursorPos(0, 0);
  RunFor(10);
  const TPoint at = pc->ClientToScreen(TabCentre(pc, 1));
  win::SetCursorPos(at.x, at.y);
  RunFor(static_cast<unsigned>(forms::Application->HintPause()) + 50);
  forms::THintWindow* hint = forms::Application->HintWindow();
  ASSERT_TRUE(hint && hint->HandleAllocated());
  EXPECT_EQ(hint->Caption(), u"Second page");
  forms::Application->CancelHint();
}

// A page that comes while the manager skins standard controls has the form skin the controls that came with it.
TEST_F(PageControlTest, ANewPageHasItsStandardControlsSkinned) {
  StartWith(true);
  TsPageControl* pc = NewPages(1);
  std::vector<win::LPARAM> adapted;
  forms::TWndMethod own = form->WindowProc;
  form->WindowProc = [&](forms::TMessage& m) {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcAdaptControl) adapted.push_back(m.LParam);
    own(m);
  };
  for (const bool thirdParty : {false, true}) {
    SCOPED_TRACE(thirdParty);
    manager->SetSkinningRules(thirdParty ? TacSkinningRules{TacSkinningRule::srThirdParty} : TacSkinningRules{});
    adapted.clear();
    auto* s = new TsTabSheet(pc);
    s->SetPageControl(pc);
    Pump();
    EXPECT_EQ(adapted,
              thirdParty ? std::vector<win::LPARAM>{reinterpret_cast<win::LPARAM>(pc)} : std::vector<win::LPARAM>{});
  }
  form->WindowProc = own;
}

// A standard control made on a page later than the page itself is skinned as it comes, by its page.
TEST_F(PageControlTest, AControlMadeOnAPageIsSkinnedByItsPage) {
  StartWith(true);
  TsPageControl* pc = NewPages(1);
  TsTabSheet* sheet = pc->GetPage(0);
  std::vector<win::LPARAM> adapted;
  forms::TWndMethod own = form->WindowProc;
  form->WindowProc = [&](forms::TMessage& m) {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcAdaptControl) adapted.push_back(m.LParam);
    own(m);
  };
  auto* edit = new forms::TEdit(form);
  edit->SetParent(sheet);
  edit->HandleNeeded();
  Pump();
  EXPECT_EQ(adapted, std::vector<win::LPARAM>{reinterpret_cast<win::LPARAM>(sheet)});
  form->WindowProc = own;
}

// Sized while its form is hidden (the window manager cut the window to the screen, or a denser desktop's font came
// before the scaled size), the control shows for the size it has when the form shows again: with every tab fitting,
// no scroll arrows and no page list button over a caption, and the active page over the area below the tabs.
TEST_F(PageControlTest, TabsThatFitAfterAChangeWhileHiddenShowNoArrowsAndThePage) {
  StartWith(true);
  for (const bool skinned : {true, false}) {
    SCOPED_TRACE(skinned ? "skinned" : "standard look");
    manager->SetActive(skinned);
    Pump();
    TsPageControl* pc = NewPages(6, TRect{10, 10, 170, 150});
    pc->SetActivePageIndex(5);
    ASSERT_TRUE(pc->TabsOverflow());
    ASSERT_NE(pc->DropBtn, nullptr);
    form->Hide();
    Pump();
    pc->SetBounds(10, 10, 380, 200);
    form->Show();
    Pump();
    ASSERT_FALSE(pc->TabsOverflow());
    const win::HWND arrows = win::FindWindowExW(pc->Handle(), nullptr, u"msctls_updown32", nullptr);
    EXPECT_FALSE(arrows && win::IsWindowVisible(arrows)) << "arrows over tabs that fit";
    EXPECT_FALSE(pc->DropBtn && pc->DropBtn->Showing()) << "the page list button over tabs that fit";
    TsTabSheet* page = pc->ActivePage();
    ASSERT_EQ(page, pc->GetPage(5));
    EXPECT_TRUE(page->Showing());
    EXPECT_EQ(page->BoundsRect(), pc->DisplayRect());
    pc->Free();
  }
}

// A form whose header changes state tells its controls to wait, then its own paint tells them it is done: the page
// control then paints what changed meanwhile (here the active page) instead of waiting on for good.
TEST_F(PageControlTest, AControlToldToWaitPaintsOnceItsFormIsDone) {
  StartWith(true);
  TsPageControl* pc = NewPages(3);
  const TRect inactive = pc->GetTabRect(1, false);
  const TPoint second{inactive.right - 3, inactive.top + 3};  // clear of the active tab's covering
  ASSERT_EQ(WindowPixel(pc, second.x, second.y), kTab0);
  pc->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSetUpdating, 1), 0);
  pc->SetActivePageIndex(1);
  Pump();
  RefreshChildControls(form);
  Pump();
  EXPECT_FALSE(pc->SkinData()->FUpdating);
  EXPECT_EQ(WindowPixel(pc, second.x, second.y), kTab2);
}

// ---- Sheets and margins -------------------------------------------------------------------------------------------

TEST_F(PageControlTest, SheetWithItsOwnSectionAnswersWithThePageControlsImage) {
  StartWith(true);
  TsPageControl* pc = NewPages(2);
  TsTabSheet* s = pc->GetPage(0);
  s->SkinData()->SetSkinSection(u"SHEETAREA");
  ASSERT_TRUE(pc->PreparePageCache());
  TBitmap* cache = pc->SkinData()->CacheBmp();
  EXPECT_EQ(Pixel(cache, s->Left() + 5, s->Top() + 5), kSheet);
  TacBackgroundQuery q;
  s->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBackground), reinterpret_cast<win::LPARAM>(&q));
  EXPECT_EQ(q.AnswerType, 2);
  EXPECT_EQ(q.Bmp, cache);
  EXPECT_EQ(q.X, s->Left());
  EXPECT_EQ(q.Y, s->Top());
  // The sheet's erased background is that image at its place.
  pc->Repaint();
  s->Repaint();
  Pump();
  EXPECT_EQ(WindowPixel(s, 5, 5), kSheet);
}

TEST_F(PageControlTest, HiddenSheetsLetTheirChildrensPicturesGoOnlyWhenMemoryIsSaved) {
  StartWith(true);
  TsPageControl* pc = NewPages(2);
  auto* panel = new TsPanel(form);
  panel->SetParent(pc->GetPage(0));
  panel->SetBounds(10, 10, 80, 40);
  panel->AfterConstruction();
  Pump();
  auto picture = [&] { return panel->SkinData()->CacheBmp()->Width(); };
  ASSERT_EQ(picture(), 80);
  // By default the pictures stay while their page is hidden.
  pc->SetActivePageIndex(1);
  Pump();
  EXPECT_EQ(picture(), 80);
  pc->SetActivePageIndex(0);
  Pump();
  // Saving memory, the page's children let them go when it is hidden and paint them again when it shows.
  manager->Options()->SetOptimizingPriority(TacOptimizingPriority::opMemory);
  pc->SetActivePageIndex(1);
  Pump();
  EXPECT_EQ(picture(), 0);
  pc->SetActivePageIndex(0);
  Pump();
  EXPECT_EQ(picture(), 80);
  // Without page-change fades, a sheet shown again is painted at once, its children with it.
  pc->SetAllowAnimSwitching(false);
  pc->GetPage(0)->SetVisible(false);
  Pump();
  ASSERT_EQ(picture(), 0);
  pc->GetPage(0)->SetVisible(true);
  EXPECT_EQ(picture(), 80);
  Pump();
  EXPECT_EQ(WindowPixel(panel, 40, 20), Pixel(panel->SkinData()->CacheBmp(), 40, 20));
}

TEST_F(PageControlTest, PaddingMovesSheetsAndTheirBackgroundInTheCache) {
  StartWith(true);
  TsPageControl* pc = NewPages(2);
  TsTabSheet* s = pc->GetPage(0);
  s->SkinData()->SetSkinSection(u"SHEETAREA");
  const int left = s->Left(), top = s->Top();
  pc->Padding()->SetLeft(6);
  pc->Padding()->SetTop(4);
  Pump();
  EXPECT_EQ(pc->FAddedPadding, (TRect{6, 4, 0, 0}));
  ASSERT_TRUE(pc->PreparePageCache());
  TacBackgroundQuery q;
  s->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBackground), reinterpret_cast<win::LPARAM>(&q));
  EXPECT_EQ(q.X, s->Left() + 6);
  EXPECT_EQ(q.Y, s->Top() + 4);
  EXPECT_EQ(Pixel(pc->SkinData()->CacheBmp(), s->Left() + 6 + 2, s->Top() + 4 + 2), kSheet);
  (void)left;
  (void)top;
  // A sheet's border: its client area moves in, and so does what its children are given.
  s->SetBorderWidth(3);
  Pump();
  EXPECT_EQ(s->ClientWidth(), s->Width() - 6);
  TacBackgroundQuery inner;
  s->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBackground), reinterpret_cast<win::LPARAM>(&inner));
  EXPECT_EQ(inner.X, s->Left() + 3 + 6);
  EXPECT_EQ(inner.Y, s->Top() + 3 + 4);
  // The border shows the page control's image at the padded place.
  s->Perform(win::WM_NCPAINT, 1, 0);
  EXPECT_EQ(WindowPixel(s, 1, 1), kSheet);
}

// A sheet's picture in a bitmap (for an animation, say) has its children where the sheet shows them: inside its
// border.
class BorderedSheetPicture : public PageControlTest, public testing::WithParamInterface<bool> {};

TEST_P(BorderedSheetPicture, HasTheChildrenInsideTheBorder) {
  constexpr TColor kChild = 0x2040E0;
  StartWith(GetParam());
  TsTabSheet* s = NewPages(1)->GetPage(0);
  s->SetBorderWidth(5);
  auto* child = new forms::TPanel(s);
  child->SetParent(s);
  child->SetBevelOuter(forms::TPanelBevel::bvNone);
  child->SetColor(kChild);
  child->SetBounds(0, 0, 20, 10);
  Pump();
  std::unique_ptr<TBitmap> bmp(NewBitmap32(s->Width(), s->Height()));
  PaintControlToBitmap(bmp.get(), s, 0, 0);
  EXPECT_EQ(Pixel(bmp.get(), 5, 5), kChild);
  EXPECT_EQ(Pixel(bmp.get(), 24, 14), kChild);
  EXPECT_NE(Pixel(bmp.get(), 4, 4), kChild);
  EXPECT_NE(Pixel(bmp.get(), 25, 15), kChild);
}
INSTANTIATE_TEST_SUITE_P(SkinnedOrNot, BorderedSheetPicture, testing::Bool());

TEST_F(PageControlTest, PageMarginsMoveThePageArea) {
  StartWith(false);
  TsPageControl* pc = NewPages(2);
  TsTabSheet* s = pc->GetPage(0);
  const int top = s->Top(), left = s->Left(), height = s->Height();
  pc->PageMargins()->SetOffsetTop(10);
  Pump();
  EXPECT_EQ(s->Top(), top + 10);
  EXPECT_EQ(s->Left(), left);
  EXPECT_EQ(s->Height(), height - 10);
  TacPageMargins copy(nullptr);
  pc->PageMargins()->AssignTo(&copy);
  EXPECT_EQ(copy.OffsetTop(), 10);
}

}  // namespace
