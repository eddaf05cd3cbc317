// Tab geometry, page controls with sheet OnShow/OnHide, status-bar panels, track-bar keys and scroll-bar controls.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/forms/comctrls.h"
#include "platform/forms/containers.h"
#include "platform/forms/toolbar.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

using ctltest::ClickAt;
using ctltest::MouseAt;

class ComCtrls : public ctltest::ControlTest {};

TEST(TabGeometry, RowsArrowsAndMirroring) {
  TabLayoutInput in;
  in.widths = {50, 60, 70};
  in.client_width = 300;
  in.client_height = 200;
  in.tab_height = 20;
  in.selected = 0;
  TabLayout l = LayoutTabs(in);
  EXPECT_FALSE(l.arrows);
  EXPECT_EQ(l.rows, 1);
  EXPECT_EQ(l.tabs[1].left, l.tabs[0].right);
  EXPECT_EQ(l.frame.top, l.strip.bottom);

  // One row that does not fit: arrows, and scrolling moves the first tab; never past the last useful one.
  in.client_width = 180;
  l = LayoutTabs(in);
  EXPECT_TRUE(l.arrows);
  EXPECT_EQ(l.last_first, 1);  // 60 + 70 fit beside the arrows, 50 + 60 + 70 do not
  EXPECT_LT(l.tabs[0].right, l.arrow_left.right);
  // The row shows whole tabs only: the one that would reach past the view's end has no place, as a scrolled-out one.
  EXPECT_LE(l.tabs[1].right, l.row_end);
  EXPECT_EQ(l.tabs[2].right, l.tabs[2].left);
  in.first = 5;
  l = LayoutTabs(in);
  EXPECT_EQ(l.tabs[0].right, l.tabs[0].left);  // scrolled out
  EXPECT_EQ(l.tabs[1].left, 2);
  // Room its owner keeps before the arrows ends the row's view there: only 70 fits before it.
  EXPECT_EQ(l.row_end, l.arrow_left.left);
  in.end_room = 20;
  l = LayoutTabs(in);
  EXPECT_EQ(l.row_end, l.arrow_left.left - 20);
  EXPECT_EQ(l.last_first, 2);
  EXPECT_LE(l.tabs[2].right, l.row_end);
  // Arrows their owner took away leave their room to the row: its view ends before the owner's room only.
  in.no_arrows = true;
  l = LayoutTabs(in);
  EXPECT_EQ(l.row_end, in.client_width - 2 - 20);
  EXPECT_EQ(l.arrow_left.right, l.arrow_left.left);
  EXPECT_EQ(l.arrow_right.right, l.arrow_right.left);
  in.no_arrows = false;
  in.end_room = 0;
  // A row twice as high (its font at a denser screen) has arrows at least twice as wide, not a sliver.
  const int arrow = l.arrow_right.right - l.arrow_right.left;
  in.tab_height = 40;
  l = LayoutTabs(in);
  EXPECT_GE(l.arrow_right.right - l.arrow_right.left, 2 * arrow);
  EXPECT_EQ(l.arrow_left.right, l.arrow_right.left);
  in.tab_height = 20;

  // Several rows: the selection's row touches the page; full rows stretch to the width.
  in.multiline = true;
  in.first = 0;
  in.widths = {60, 60, 60, 60, 60};
  in.client_width = 150;
  in.selected = 0;
  l = LayoutTabs(in);
  EXPECT_EQ(l.rows, 3);
  EXPECT_EQ(l.tabs[0].bottom, l.strip.bottom);
  EXPECT_EQ(l.tabs[1].right, 148);
  in.selected = 4;
  l = LayoutTabs(in);
  EXPECT_EQ(l.tabs[4].bottom, l.strip.bottom);
  EXPECT_LT(l.tabs[0].bottom, l.tabs[4].top + 1);
  in.ragged = true;
  l = LayoutTabs(in);
  EXPECT_EQ(l.tabs[1].right, 122);

  // Tabs at the bottom: the same layout upside down.
  in.bottom = true;
  l = LayoutTabs(in);
  EXPECT_EQ(l.tabs[4].top, l.strip.top);
  EXPECT_EQ(l.strip.bottom, 200);
  EXPECT_EQ(l.frame.top, 0);

  // Tabs down the left side: columns instead of rows, always several when needed.
  in.bottom = false;
  in.vertical = true;
  in.multiline = false;
  in.ragged = false;
  in.client_width = 200;
  in.client_height = 150;
  in.selected = 0;
  l = LayoutTabs(in);
  EXPECT_EQ(l.rows, 3);
  EXPECT_FALSE(l.arrows);
  EXPECT_EQ(l.tabs[0].right, l.strip.right);  // the selection's column touches the page
  EXPECT_EQ(l.tabs[1].top, l.tabs[0].bottom);
  EXPECT_EQ(l.frame.left, l.strip.right);
  EXPECT_EQ(l.frame.bottom, 150);
}

struct Sheets {
  TPageControl* pc;
  TTabSheet* sheet[3];
  std::vector<std::string> events;
};

void Build(TForm* form, Sheets& s) {
  s.pc = ctltest::ControlTest::Put<TPageControl>(form, 10, 10, 300, 200);
  const char16_t* names[] = {u"First", u"Second", u"Third"};
  for (int i = 0; i < 3; ++i) {
    auto* sh = new TTabSheet(form);
    sh->SetCaption(names[i]);
    sh->SetPageControl(s.pc);
    std::string n(1, static_cast<char>('A' + i));
    sh->OnShow = [&s, n](TObject*) { s.events.push_back("show " + n); };
    sh->OnHide = [&s, n](TObject*) { s.events.push_back("hide " + n); };
    s.sheet[i] = sh;
  }
  s.pc->OnChanging = [&s](TObject*, bool&) { s.events.push_back("changing"); };
  s.pc->OnChange = [&s](TObject*) { s.events.push_back("change"); };
}

TEST_F(ComCtrls, TabSwitchShowsTheNewSheetAndHidesTheOld) {
  TForm* form = NewForm(400, 300);
  Sheets s;
  Build(form, s);
  Pump();
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[0]);
  EXPECT_TRUE(s.sheet[0]->Showing());
  EXPECT_FALSE(s.sheet[1]->Showing());
  TRect display = s.pc->DisplayRect();
  EXPECT_EQ(s.sheet[0]->BoundsRect().top, display.top);
  EXPECT_GT(display.top, 10);

  s.events.clear();
  TRect tab = s.pc->TabRect(1);
  ClickAt(s.pc, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  EXPECT_EQ(s.events, (std::vector<std::string>{"changing", "show B", "hide A", "change"}));
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[1]);
  EXPECT_EQ(s.pc->TabIndex(), 1);

  // A refusal keeps the sheet.
  s.pc->OnChanging = [&s](TObject*, bool& allow) {
    s.events.push_back("refused");
    allow = false;
  };
  s.events.clear();
  tab = s.pc->TabRect(2);
  ClickAt(s.pc, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  EXPECT_EQ(s.events, std::vector<std::string>{"refused"});
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[1]);
  EXPECT_EQ(s.pc->TabIndex(), 1);
  s.pc->OnChanging = nullptr;

  // Code switches without OnChanging/OnChange; keys go through them.
  s.events.clear();
  s.pc->SetActivePage(s.sheet[2]);
  EXPECT_EQ(s.events, (std::vector<std::string>{"show C", "hide B"}));
  EXPECT_EQ(s.pc->TabIndex(), 2);
  s.events.clear();
  s.pc->SetFocus();
  Pump();
  Key(win::VK_LEFT);
  EXPECT_EQ(s.events, (std::vector<std::string>{"show B", "hide C", "change"}));
  s.events.clear();
  Key(win::VK_TAB, display::kControl);
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[2]);
  EXPECT_EQ(s.events, (std::vector<std::string>{"show C", "hide B", "change"}));
  Key(win::VK_TAB, display::kControl);  // wraps
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[0]);
  Key(win::VK_TAB, display::kControl | display::kShift);
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[2]);
}

TEST_F(ComCtrls, FocusFollowsTheSheet) {
  TForm* form = NewForm(400, 300);
  Sheets s;
  Build(form, s);
  auto* first = new TCheckBox(form);
  first->SetParent(s.sheet[0]);
  auto* second = new TCheckBox(form);
  second->SetParent(s.sheet[1]);
  Pump();
  first->SetFocus();
  Pump();
  ASSERT_TRUE(first->Focused());
  s.pc->SetActivePage(s.sheet[1]);
  Pump();
  EXPECT_TRUE(second->Focused());  // not left on a hidden sheet
  EXPECT_EQ(form->ActiveControl(), second);
}

// Ctrl+Tab and Ctrl+PgDn turn to the next sheet, Ctrl+Shift+Tab and Ctrl+PgUp to the one before, round the
// control, from a control on the sheet as from the tabs; the focus goes to the new sheet's control.
TEST_F(ComCtrls, CtrlKeysTurnTheSheetsFromAControlOnThem) {
  TForm* form = NewForm(400, 300);
  Sheets s;
  Build(form, s);
  TCheckBox* boxes[3];
  for (int i = 0; i < 3; ++i) {
    boxes[i] = new TCheckBox(form);
    boxes[i]->SetParent(s.sheet[i]);
  }
  Pump();
  boxes[0]->SetFocus();
  Pump();
  const struct {
    int vk;
    unsigned mods;
    int sheet;
  } steps[] = {{win::VK_NEXT, display::kControl, 1},
               {win::VK_NEXT, display::kControl, 2},
               {win::VK_NEXT, display::kControl, 0},
               {win::VK_PRIOR, display::kControl, 2},
               {win::VK_PRIOR, display::kControl, 1},
               {win::VK_TAB, display::kControl, 2},
               {win::VK_TAB, display::kControl | display::kShift, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.vk) + " to " + std::to_string(step.sheet));
    Key(step.vk, step.mods);
    Pump();
    EXPECT_EQ(s.pc->ActivePage(), s.sheet[step.sheet]);
    EXPECT_TRUE(boxes[step.sheet]->Focused());
  }
  // PgDn alone is the control's own.
  Key(win::VK_NEXT);
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[1]);
}

TEST_F(ComCtrls, TabsOnEverySide) {
  TForm* form = NewForm(400, 300);
  Sheets s;
  Build(form, s);
  Pump();
  TRect top = s.pc->DisplayRect();
  struct Case {
    TTabPosition pos;
    bool left, right, above, below;  // which side of the page moved in by the tabs
  } cases[] = {{TTabPosition::tpBottom, false, false, false, true},
               {TTabPosition::tpLeft, true, false, false, false},
               {TTabPosition::tpRight, false, true, false, false}};
  for (const Case& c : cases) {
    s.pc->SetTabPosition(c.pos);
    Pump();
    TRect d = s.pc->DisplayRect();
    EXPECT_EQ(d.left > top.left, c.left) << static_cast<int>(c.pos);
    EXPECT_EQ(d.right < top.right, c.right) << static_cast<int>(c.pos);
    EXPECT_EQ(d.bottom < top.bottom, c.below) << static_cast<int>(c.pos);
    EXPECT_EQ(s.sheet[0]->BoundsRect().left, d.left);
    // A click on the second tab still switches the sheet.
    s.pc->SetActivePage(s.sheet[0]);
    TRect tab = s.pc->TabRect(1);
    ClickAt(s.pc, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    EXPECT_EQ(s.pc->ActivePage(), s.sheet[1]) << static_cast<int>(c.pos);
  }
}

TEST_F(ComCtrls, PageListChanges) {
  TForm* form = NewForm(400, 300);
  Sheets s;
  Build(form, s);
  Pump();
  s.sheet[1]->SetTabVisible(false);
  EXPECT_EQ(win::SendMessageW(s.pc->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(s.sheet[2]->TabIndex(), 1);
  EXPECT_EQ(s.sheet[1]->TabIndex(), -1);
  s.pc->SetActivePage(s.sheet[2]);
  EXPECT_EQ(win::SendMessageW(s.pc->Handle(), TCM_GETCURSEL, 0, 0), 1);
  // Freeing the active sheet activates the next one.
  s.events.clear();
  s.sheet[2]->Free();
  EXPECT_EQ(s.pc->PageCount(), 2);
  EXPECT_EQ(s.pc->ActivePage(), s.sheet[0]);
  EXPECT_EQ(s.events, (std::vector<std::string>{"show A", "hide C"}));
  s.sheet[1]->SetPageIndex(0);
  EXPECT_EQ(s.pc->Pages(0), s.sheet[1]);
  // The tab text follows the caption.
  s.sheet[0]->SetCaption(u"Renamed");
  char16_t buf[32] = {};
  TCITEMW item;
  item.mask = TCIF_TEXT;
  item.pszText = buf;
  item.cchTextMax = 32;
  win::SendMessageW(s.pc->Handle(), TCM_GETITEMW, 0, reinterpret_cast<win::LPARAM>(&item));
  EXPECT_EQ(String(buf), u"Renamed");
}

TEST_F(ComCtrls, OverflowingTabsScrollWithTheArrows) {
  TForm* form = NewForm(400, 300);
  auto* tabs = Put<TTabControl>(form, 10, 10, 160, 100);
  for (const char16_t* t : {u"Alpha alpha", u"Beta beta", u"Gamma gamma", u"Delta delta"}) tabs->Tabs()->Add(t);
  Pump();
  EXPECT_EQ(tabs->TabIndex(), 0);  // the first tab is selected as it arrives
  TRect first = tabs->TabRect(0);
  EXPECT_GT(first.right, first.left);
  // The arrows are an up-down child window at the right end of the row, where owners that skin them look.
  const win::HWND arrows = win::FindWindowExW(tabs->Handle(), nullptr, u"msctls_updown32", nullptr);
  ASSERT_NE(arrows, nullptr);
  EXPECT_EQ(win::GetDlgCtrlID(arrows), 1);
  EXPECT_TRUE(win::IsWindowVisible(arrows));
  ClickAt(tabs, 160 - 2 - 8, first.top + 5);  // its right arrow
  TRect after = tabs->TabRect(0);
  EXPECT_EQ(after.right, after.left);  // scrolled out
  EXPECT_EQ(tabs->TabRect(1).left, 2);
  // Selecting a tab out of view brings it into view.
  tabs->SetTabIndex(0);
  EXPECT_GT(tabs->TabRect(0).right, tabs->TabRect(0).left);
  // Owner drawing: OnDrawTab paints the inside of each shown tab, the selected one active.
  std::vector<std::pair<int, bool>> drawn;
  tabs->SetOwnerDraw(true);
  tabs->OnDrawTab = [&](TCustomTabControl*, int index, const TRect& r, bool active) {
    drawn.push_back({index, active});
    EXPECT_GT(r.right, r.left);
  };
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(tabs->TabIndex(), 0);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), std::make_pair(0, true));  // the selected tab is drawn last, over the others
  tabs->SetOwnerDraw(false);
  // Several rows instead.
  tabs->SetMultiLine(true);
  Pump();
  EXPECT_GT(tabs->RowCount(), 1);
  EXPECT_GT(tabs->DisplayRect().top, first.bottom);
  EXPECT_FALSE(win::IsWindowVisible(arrows));
}

// A row that scrolls draws only the tabs it shows whole: past the last of them to the row's end the strip holds the
// control's face alone, and a click there finds no tab. The tab that did not fit comes into view whole when it is
// selected, and stays whole when the control is made narrower under it.
TEST_F(ComCtrls, AScrollingRowDrawsOnlyWholeTabs) {
  TForm* form = NewForm(500, 300);
  auto* pc = Put<TPageControl>(form, 10, 10, 250, 150);
  for (const char16_t* name : {u"Settings", u"Statistics", u"Counters", u"Control", u"Adjustment"}) {
    auto* sheet = new TTabSheet(form);
    sheet->SetCaption(name);
    sheet->SetPageControl(pc);
  }
  Pump();
  TCROWINFO row = pc->TabRow();
  ASSERT_TRUE(row.scrolls);
  ASSERT_NE(row.arrows, nullptr);
  win::RECT a{};
  win::GetWindowRect(row.arrows, &a);
  win::MapWindowPoints(nullptr, pc->Handle(), reinterpret_cast<win::POINT*>(&a), 2);
  EXPECT_EQ(row.end, a.left) << "the view ends where the arrows begin";
  const auto shownWhole = [&](int i) {
    const TRect r = pc->TabRect(i);
    return r.right > r.left && r.right <= row.end;
  };
  int whole = 0;
  while (whole + 1 < pc->PageCount() && shownWhole(whole + 1)) ++whole;
  ASSERT_LT(whole + 1, pc->PageCount()) << "every tab fits";
  const TRect last = pc->TabRect(whole);
  ASSERT_LT(last.right + 4, row.end) << "the next tab would show no piece of itself";
  win::UpdateWindow(form->Handle());
  win::HDC dc = win::GetDC(pc->Handle());
  int drawn = 0;
  for (int y = last.top; y < last.bottom; ++y)
    for (int x = last.right; x < row.end; ++x) drawn += win::GetPixel(dc, x, y) != win::GetSysColor(win::COLOR_BTNFACE);
  win::ReleaseDC(pc->Handle(), dc);
  EXPECT_EQ(drawn, 0) << "a piece of the next tab shows before the arrows";
  EXPECT_EQ(pc->IndexOfTabAt((last.right + row.end) / 2, (last.top + last.bottom) / 2), -1);
  // Selected, the next tab scrolls in whole; the control made narrower than the row ending there keeps it whole.
  pc->SetActivePageIndex(whole + 1);
  TRect r = pc->TabRect(whole + 1);
  EXPECT_GT(r.right, r.left);
  EXPECT_LE(r.right, pc->TabRow().end);
  pc->SetBounds(10, 10, pc->Width() - (pc->TabRow().end - r.right) - 10, 150);
  Pump();
  r = pc->TabRect(whole + 1);
  EXPECT_GT(r.right, r.left) << "narrowed, the row leaves the selected tab out";
  EXPECT_LE(r.right, pc->TabRow().end);
}

// A page control whose window exists before its form is shown may be scaled (a denser desktop) or sized (by the
// window manager) meanwhile, through a moment where its tabs overflow (the larger font at the old width, or a
// narrower window). Shown, it is laid out for the size it has: no scroll arrows while every tab fits, each tab
// whole, and the active page over the whole area below the tabs.
TEST_F(ComCtrls, APageControlScaledOrSizedBeforeItIsShownShowsEveryTabAndItsPage) {
  const struct {
    const char* name;
    std::function<void(TForm*)> meanwhile;
  } cases[] = {
      // A denser desktop: the font of its density first, the bounds scaled after.
      {"scaled",
       [](TForm* form) {
         form->Font()->SetHeight(form->Font()->Height() * 2);
         form->ChangeScale(2, 1);
         form->Font()->SetHeight(form->Font()->Height() / 2);
       }},
      {"narrowed and widened again",
       [](TForm* form) {
         form->SetClientWidth(120);
         form->SetClientWidth(400);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* form = new TForm(nullptr);
    form->SetBounds(10, 10, 100, 100);
    form->SetClientWidth(400);
    form->SetClientHeight(240);
    auto* pc = new TPageControl(form);
    pc->SetParent(form);
    pc->SetAlign(TAlign::alClient);
    for (const char16_t* name : {u"Settings", u"Statistics", u"Counters", u"Control", u"Adjustment"}) {
      auto* sheet = new TTabSheet(form);
      sheet->SetCaption(name);
      sheet->SetPageControl(pc);
    }
    pc->SetActivePageIndex(4);
    pc->HandleNeeded();
    c.meanwhile(form);
    form->Show();
    Pump();
    ASSERT_TRUE(pc->Showing());
    const TRect last = pc->TabRect(4);
    ASSERT_GT(last.right, last.left);
    ASSERT_LT(last.right, pc->ClientWidth()) << "the tabs fit";
    const win::HWND arrows = win::FindWindowExW(pc->Handle(), nullptr, u"msctls_updown32", nullptr);
    EXPECT_FALSE(arrows && win::IsWindowVisible(arrows)) << "arrows over the tabs that fit";
    for (int i = 0; i < 5; ++i) {
      const TRect r = pc->TabRect(i);
      EXPECT_EQ(pc->IndexOfTabAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), i) << "tab " << i;
    }
    TTabSheet* page = pc->ActivePage();
    ASSERT_EQ(page, pc->Pages(4));
    EXPECT_TRUE(page->Showing());
    EXPECT_EQ(page->BoundsRect(), pc->DisplayRect());
    EXPECT_GT(page->Height(), pc->ClientHeight() / 2);
    form->Free();
  }
}

// A page control given less room than a page's content keeps its tab row and scrolls the page on its own: what
// stretches between the page's edges lays out to the page down to its least size (here the panel's child), only the
// way that lacks room scrolls, and room given back lays the content out to the page again, without bars.
TEST_F(ComCtrls, APageNarrowerThanItsContentScrollsOnItsOwnOnlyTheWayThatLacksRoom) {
  TForm* form = NewForm(500, 300);
  auto* pc = Put<TPageControl>(form, 0, 0, 420, 200);
  auto* page = new TTabSheet(form);
  page->SetCaption(u"Settings");
  page->SetPageControl(pc);
  Pump();
  auto* panel = new TPanel(form);
  panel->SetParent(page);
  panel->SetBounds(10, 10, page->ClientWidth() - 20, 40);
  panel->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight});
  auto* button = new TButton(form);
  button->SetParent(panel);
  button->SetBounds(150, 5, 50, 25);
  EXPECT_LT(pc->LeastSize().cx, 200) << "the page control gives way down to its tab row and a page's bars";
  const struct {
    int width;
    bool across;
  } cases[] = {{200, true}, {420, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    pc->SetWidth(c.width);
    Pump();
    EXPECT_EQ(page->BoundsRect(), pc->DisplayRect());
    EXPECT_LE(button->Left() + button->Width(), panel->ClientWidth()) << "the panel cuts its button";
    if (!c.across) {
      EXPECT_EQ(panel->Width(), page->ClientWidth() - 20) << "the panel does not lay out to the page";
    }
    EXPECT_EQ(page->HorzScrollBar()->IsScrollBarVisible(), c.across);
    EXPECT_GE(page->HorzScrollBar()->Range(), c.across ? panel->Left() + panel->Width() + 10 : 0);
    EXPECT_FALSE(page->VertScrollBar()->IsScrollBarVisible()) << "its content fits in height";
  }
}

TEST_F(ComCtrls, StatusBarPanels) {
  TForm* form = NewForm(400, 300);
  auto* bar = new TStatusBar(form);
  bar->SetParent(form);
  for (int w : {100, 80, 50}) bar->Panels()->Add()->SetWidth(w);
  bar->Panels()->Items(0)->SetText(u"Ready");
  bar->Panels()->Items(1)->SetAlignment(TAlignment::taRightJustify);
  bar->Panels()->Items(1)->SetText(u"12");
  bar->Panels()->Items(2)->SetStyle(TStatusPanelStyle::psOwnerDraw);
  std::vector<int> drawn;
  bar->OnDrawPanel = [&](TStatusBar*, TStatusPanel* p, const TRect& r) {
    drawn.push_back(p->Index());
    EXPECT_GT(r.right, r.left);
  };
  auto* lamp = new TShape(form);
  lamp->SetParent(bar);
  lamp->SetShape(TShapeType::stCircle);
  lamp->SetBounds(185, 3, 12, 12);
  Pump();
  win::HWND h = bar->Handle();
  EXPECT_EQ(bar->Top() + bar->Height(), form->ClientHeight());  // aligned to the bottom
  int parts[4] = {};
  EXPECT_EQ(win::SendMessageW(h, SB_GETPARTS, 4, reinterpret_cast<win::LPARAM>(parts)), 3);
  EXPECT_EQ(parts[0], 100);
  EXPECT_EQ(parts[1], 180);
  EXPECT_EQ(parts[2], -1);
  char16_t text[32] = {};
  win::LRESULT r = win::SendMessageW(h, SB_GETTEXTW, 1, reinterpret_cast<win::LPARAM>(text));
  EXPECT_EQ(String(text), u"\t\t12");
  EXPECT_EQ(r & 0xFFFF, 4);
  EXPECT_EQ(bar->PanelRect(1).left, 102);
  EXPECT_EQ(bar->PanelRect(2).right, bar->ClientWidth() - win::GetSystemMetrics(win::SM_CXVSCROLL));
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(drawn, std::vector<int>{2});
  // The size grip sizes the form.
  win::POINT corner{bar->ClientWidth() - 2, bar->ClientHeight() - 2};
  win::ClientToScreen(h, &corner);
  EXPECT_EQ(win::SendMessageW(h, win::WM_NCHITTEST, 0, static_cast<win::LPARAM>((corner.y << 16) | corner.x)),
            win::HTBOTTOMRIGHT);
  bar->SetSizeGrip(false);
  EXPECT_EQ(
      win::SendMessageW(bar->Handle(), win::WM_NCHITTEST, 0, static_cast<win::LPARAM>((corner.y << 16) | corner.x)),
      win::HTCLIENT);
  // The simple mode shows one text.
  bar->SetSimpleText(u"Busy");
  bar->SetSimplePanel(true);
  EXPECT_EQ(win::SendMessageW(bar->Handle(), SB_ISSIMPLE, 0, 0), 1);
  EXPECT_EQ(bar->Panels()->Count(), 3);
  // An icon in a part.
  win::HICON icon = win::LoadIconW(nullptr, win::IDI_INFORMATION);
  EXPECT_TRUE(win::SendMessageW(bar->Handle(), SB_SETICON, 0, reinterpret_cast<win::LPARAM>(icon)));
  EXPECT_EQ(win::SendMessageW(bar->Handle(), SB_GETICON, 0, 0), reinterpret_cast<win::LRESULT>(icon));
  EXPECT_FALSE(win::SendMessageW(bar->Handle(), SB_SETICON, 40, reinterpret_cast<win::LPARAM>(icon)));
  // Bad part numbers from outside are refused.
  EXPECT_EQ(win::SendMessageW(bar->Handle(), SB_SETPARTS, 0, 0), 0);
  EXPECT_EQ(win::SendMessageW(bar->Handle(), SB_SETTEXTW, 9, reinterpret_cast<win::LPARAM>(u"x")), 0);
  // A border keeps a band of the bar's colour around the panels, outside the client area.
  bar->SetBorderWidth(4);
  EXPECT_EQ(bar->ClientWidth(), bar->Width() - 8);
  EXPECT_EQ(bar->ClientHeight(), bar->Height() - 8);
  win::HDC dc = win::GetWindowDC(bar->Handle());
  const win::RECT all{0, 0, bar->Width(), bar->Height()};
  win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
  win::SendMessageW(bar->Handle(), win::WM_NCPAINT, 1, 0);
  EXPECT_EQ(win::GetPixel(dc, 3, 3), win::GetSysColor(win::COLOR_BTNFACE));
  EXPECT_EQ(win::GetPixel(dc, bar->Width() - 1, 0), win::GetSysColor(win::COLOR_BTNFACE));
  EXPECT_EQ(win::GetPixel(dc, 4, 4), win::RGB(0, 0, 0)) << "the client area is left alone";
  win::ReleaseDC(bar->Handle(), dc);
}

TEST_F(ComCtrls, TrackBarKeys) {
  TForm* form = NewForm(400, 300);
  auto* track = Put<TTrackBar>(form, 10, 10, 200, 40);
  track->SetRange(0, 20);
  track->SetPageSize(5);
  track->SetPosition(10);
  int changes = 0;
  track->OnChange = [&](TObject*) { ++changes; };
  Pump();
  track->SetFocus();
  Pump();
  struct Case {
    int vk, pos;
  } cases[] = {{win::VK_RIGHT, 11}, {win::VK_LEFT, 10}, {win::VK_UP, 9},     {win::VK_NEXT, 14},
               {win::VK_PRIOR, 9},  {win::VK_END, 20},  {win::VK_RIGHT, 20}, {win::VK_HOME, 0}};
  for (const Case& c : cases) {
    Key(c.vk);
    EXPECT_EQ(track->Position(), c.pos) << c.vk;
  }
  EXPECT_EQ(changes, 7);  // not at the end already
  // A click beside the thumb moves a page.
  win::RECT thumb{};
  win::SendMessageW(track->Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<win::LPARAM>(&thumb));
  ClickAt(track, thumb.right + 40, (thumb.top + thumb.bottom) / 2);
  EXPECT_EQ(track->Position(), 5);
  // Dragging the thumb to the far end.
  win::SendMessageW(track->Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<win::LPARAM>(&thumb));
  Drag(track, thumb.left + 3, (thumb.top + thumb.bottom) / 2, 400, (thumb.top + thumb.bottom) / 2);
  EXPECT_EQ(track->Position(), 20);
}

TEST_F(ComCtrls, TrackBarChannelOfAVerticalBarComesInHorizontalTerms) {
  TForm* form = NewForm(400, 300);
  auto* across = Put<TTrackBar>(form, 10, 10, 200, 40);
  auto* down = Put<TTrackBar>(form, 10, 60, 200, 40);
  down->SetOrientation(TTrackBarOrientation::trVertical);  // turns the bar to 40 x 200
  Pump();
  win::RECT h{}, v{};
  win::SendMessageW(across->Handle(), TBM_GETCHANNELRECT, 0, reinterpret_cast<win::LPARAM>(&h));
  win::SendMessageW(down->Handle(), TBM_GETCHANNELRECT, 0, reinterpret_cast<win::LPARAM>(&v));
  EXPECT_GT(h.right - h.left, h.bottom - h.top);
  // The long side of the vertical bar's channel is reported along x.
  EXPECT_GT(v.right - v.left, v.bottom - v.top);
  EXPECT_GT(v.right, 150);
}

TEST_F(ComCtrls, ScrollBarControl) {
  TForm* form = NewForm(400, 300);
  auto* bar = Put<TScrollBar>(form, 10, 10, 200, 17);
  bar->SetParams(0, 0, 50);
  bar->SetLargeChange(10);
  std::vector<int> changes;
  bar->OnChange = [&](TObject*) { changes.push_back(bar->Position()); };
  Pump();
  bar->SetPosition(5);
  win::SendMessageW(form->Handle(), win::WM_HSCROLL, win::SB_PAGEDOWN, reinterpret_cast<win::LPARAM>(bar->Handle()));
  win::SendMessageW(form->Handle(), win::WM_HSCROLL, win::SB_BOTTOM, reinterpret_cast<win::LPARAM>(bar->Handle()));
  win::SendMessageW(form->Handle(), win::WM_HSCROLL, win::SB_LINEDOWN, reinterpret_cast<win::LPARAM>(bar->Handle()));
  EXPECT_EQ(changes, (std::vector<int>{5, 15, 50}));
  EXPECT_EQ(win::GetScrollPos(bar->Handle(), win::SB_CTL), 50);
  bar->SetPageSize(10);
  bar->SetPosition(50);  // the last page starts at 41
  EXPECT_EQ(bar->Position(), 41);
  EXPECT_THROW(bar->SetParams(0, 10, 5), rtl::EInvalidOperation);
  // Turned upright: a vertical bar of the same size turned, keeping its position.
  bar->SetKind(TScrollBarKind::sbVertical);
  EXPECT_EQ(win::GetWindowLongPtrW(bar->Handle(), win::GWL_STYLE) & win::SBS_VERT, win::SBS_VERT);
  EXPECT_EQ(bar->Width(), 17);
  EXPECT_EQ(bar->Height(), 200);
  EXPECT_EQ(win::GetScrollPos(bar->Handle(), win::SB_CTL), 41);
}

TEST_F(ComCtrls, ToolBarButtons) {
  TForm* form = NewForm(400, 300);
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  TToolButton* b[5];
  for (int i = 0; i < 5; ++i) {
    b[i] = new TToolButton(form);
    b[i]->SetLeft(1000 + i);  // placed after the previous ones
    b[i]->SetParent(bar);
  }
  b[2]->SetStyle(TToolButtonStyle::tbsSeparator);
  for (int i : {3, 4}) {
    b[i]->SetStyle(TToolButtonStyle::tbsCheck);
    b[i]->SetGrouped(true);
  }
  int clicks = 0;
  b[0]->OnClick = [&](TObject*) { ++clicks; };
  Pump();
  EXPECT_EQ(win::SendMessageW(bar->Handle(), TB_BUTTONCOUNT, 0, 0), 5);
  win::RECT r{};
  ASSERT_TRUE(win::SendMessageW(bar->Handle(), TB_GETITEMRECT, 3, reinterpret_cast<win::LPARAM>(&r)));
  EXPECT_EQ(r.left, 2 * 23 + 8);
  EXPECT_EQ(b[1]->Left(), 23);

  b[0]->Perform(CM_MOUSEENTER);         // what the application's idle sends under the mouse
  EXPECT_TRUE(b[0]->MouseInControl());  // the flat button's hot look
  b[0]->Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(b[0]->MouseInControl());
  ClickAt(b[0], 5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b[0]->Down());
  ClickAt(b[3], 5, 5);
  EXPECT_TRUE(b[3]->Down());
  ClickAt(b[4], 5, 5);
  EXPECT_TRUE(b[4]->Down());
  EXPECT_FALSE(b[3]->Down());
  ClickAt(b[4], 5, 5);  // the group keeps one down
  EXPECT_TRUE(b[4]->Down());
  TBBUTTON info;
  ASSERT_TRUE(win::SendMessageW(bar->Handle(), TB_GETBUTTON, 4, reinterpret_cast<win::LPARAM>(&info)));
  EXPECT_EQ(info.fsStyle, BTNS_CHECK | BTNS_GROUP);
  EXPECT_EQ(info.fsState, TBSTATE_CHECKED | TBSTATE_ENABLED);
  EXPECT_FALSE(win::SendMessageW(bar->Handle(), TB_GETBUTTON, 9, reinterpret_cast<win::LPARAM>(&info)));
  // A button held down under the mouse reports itself pressed until the release.
  b[0]->Perform(CM_MOUSEENTER);
  b[0]->Perform(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  ASSERT_TRUE(win::SendMessageW(bar->Handle(), TB_GETBUTTON, 0, reinterpret_cast<win::LPARAM>(&info)));
  EXPECT_EQ(info.fsState, TBSTATE_PRESSED | TBSTATE_ENABLED);
  b[0]->Perform(win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  ASSERT_TRUE(win::SendMessageW(bar->Handle(), TB_GETBUTTON, 0, reinterpret_cast<win::LPARAM>(&info)));
  EXPECT_EQ(info.fsState, TBSTATE_ENABLED);
  EXPECT_EQ(clicks, 2);

  // A button parented without a position goes first.
  auto* first = new TToolButton(form);
  first->SetParent(bar);
  EXPECT_EQ(first->Index(), 0);
  EXPECT_EQ(b[0]->Index(), 1);
  first->Free();
  EXPECT_EQ(b[0]->Index(), 0);
  EXPECT_EQ(b[0]->Left(), 0);
  // A narrow bar wraps its buttons onto a second row.
  bar->SetAlign(TAlign::alNone);
  bar->SetWidth(60);
  EXPECT_EQ(b[2]->Top(), b[0]->Top());
  EXPECT_GT(b[3]->Top(), b[0]->Top());
  EXPECT_EQ(b[3]->Left(), 0);
}

TEST_F(ComCtrls, ToolBarCustomDrawAndEdges) {
  TForm* form = NewForm(400, 300);
  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  TToolButton* b[2];
  for (int i = 0; i < 2; ++i) {
    b[i] = new TToolButton(form);
    b[i]->SetLeft(1000 + i);
    b[i]->SetParent(bar);
  }
  b[1]->SetStyle(TToolButtonStyle::tbsCheck);
  b[1]->SetDown(true);
  // The default edges: an etched line along the top, outside the client area.
  Pump();
  EXPECT_EQ(bar->ClientHeight(), bar->Height() - 2);
  bar->SetEdgeBorders({TEdgeBorder::ebLeft, TEdgeBorder::ebTop, TEdgeBorder::ebRight, TEdgeBorder::ebBottom});
  bar->SetBorderWidth(1);
  EXPECT_EQ(bar->ClientWidth(), bar->Width() - 6);

  std::vector<std::string> seen;
  bool skip_second = true;
  bar->OnAdvancedCustomDraw = [&](TToolBar* sender, const TRect& r, TCustomDrawStage stage, bool&) {
    EXPECT_EQ(sender, bar);
    EXPECT_EQ(r.right, bar->ClientWidth());
    seen.push_back(stage == TCustomDrawStage::cdPrePaint ? "bar pre" : "bar post");
  };
  bar->OnAdvancedCustomDrawButton = [&](TToolBar*, TToolButton* btn, TCustomDrawState st, TCustomDrawStage stage,
                                        TTBCustomDrawFlags&, bool& def) {
    std::string name = btn == b[0] ? "b0" : "b1";
    seen.push_back(name + (stage == TCustomDrawStage::cdPrePaint ? " pre" : " post") +
                   (st.Contains(TCustomDrawStateFlag::cdsChecked) ? " checked" : ""));
    if (btn == b[1] && stage == TCustomDrawStage::cdPrePaint && skip_second) {
      // Drawn by the handler in bar coordinates: the button's own place.
      bar->Canvas()->Brush()->SetColor(clRed);
      bar->Canvas()->FillRect(btn->BoundsRect());
      def = false;
    }
  };
  bar->Invalidate();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(seen, (std::vector<std::string>{"bar pre", "b0 pre", "b0 post", "b1 pre checked", "b1 post checked",
                                            "bar post"}));
  win::HDC dc = win::GetDC(bar->Handle());
  TPoint mid{(b[1]->Left() + b[1]->Width() / 2), (b[1]->Top() + b[1]->Height() / 2)};
  EXPECT_EQ(win::GetPixel(dc, mid.x, mid.y), win::RGB(255, 0, 0));  // no default painting over it
  win::ReleaseDC(bar->Handle(), dc);
}

}  // namespace
