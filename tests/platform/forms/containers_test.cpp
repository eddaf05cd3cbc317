// Splitters dragged by the mouse, scroll boxes whose bars follow their children, panels' client areas.
#include <gtest/gtest.h>

#include "platform/forms/comctrls.h"
#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

using ctltest::ClickAt;
using ctltest::MouseAt;

class Containers : public ctltest::ControlTest {};

TEST_F(Containers, SplitterDragKeepsMinSizeAndCollapses) {
  TForm* form = NewForm(400, 200);
  auto* left = new TPanel(form);
  left->SetParent(form);
  left->SetAlign(TAlign::alLeft);
  left->SetWidth(100);
  auto* splitter = new TSplitter(form);
  splitter->SetParent(form);
  splitter->SetLeft(100);
  splitter->SetMinSize(40);
  auto* rest = new TPanel(form);
  rest->SetParent(form);
  rest->SetAlign(TAlign::alClient);
  int moved = 0;
  splitter->OnMoved = [&](TObject*) { ++moved; };
  Pump();
  ASSERT_EQ(splitter->Left(), 100);

  struct Case {
    bool snap;
    int start, dx, width;
  } cases[] = {
      {true, 100, 50, 150},   // wider
      {true, 150, -80, 70},   // narrower, above MinSize
      {false, 70, -60, 40},   // held at MinSize
      {true, 80, -60, 0},     // collapses at MinSize
      {true, 100, 1000, -1},  // the rest keeps MinSize beside the left strips (panel and splitter)
  };
  for (const Case& c : cases) {
    left->SetWidth(c.start);
    Pump();
    splitter->SetAutoSnap(c.snap);
    Drag(splitter, 1, 50, 1 + c.dx, 50);
    int want = c.width >= 0 ? c.width : form->ClientWidth() - 40 - splitter->Width();
    EXPECT_EQ(left->Width(), want) << c.dx;
    EXPECT_EQ(splitter->Left(), want) << c.dx;
  }
  EXPECT_EQ(moved, 5);
  EXPECT_EQ(rest->Width(), 40);

  // Dragging a collapsed neighbour out again.
  left->SetWidth(0);
  Pump();
  Drag(splitter, 1, 50, 81, 50);
  EXPECT_EQ(left->Width(), 80);

  // Esc drops a drag: no new size, no OnMoved.
  int moved_before = moved;
  MouseAt(display::EventKind::ButtonDown, splitter, 1, 50);
  MouseAt(display::EventKind::MouseMove, splitter, 31, 50, display::Button::None);
  Key(win::VK_ESCAPE);
  MouseAt(display::EventKind::ButtonUp, splitter, 31, 50);
  EXPECT_EQ(left->Width(), 80);
  EXPECT_EQ(moved, moved_before);

  // Live resizing follows each move.
  splitter->SetResizeStyle(TResizeStyle::rsUpdate);
  MouseAt(display::EventKind::ButtonDown, splitter, 1, 50);
  MouseAt(display::EventKind::MouseMove, splitter, 21, 50, display::Button::None);
  EXPECT_EQ(left->Width(), 100);
  MouseAt(display::EventKind::ButtonUp, splitter, 1, 50);
}

TEST_F(Containers, SplitterAboveABottomPanel) {
  TForm* form = NewForm(400, 300);
  auto* logs = new TPanel(form);
  logs->SetParent(form);
  logs->SetAlign(TAlign::alBottom);
  logs->SetHeight(150);
  auto* splitter = new TSplitter(form);
  splitter->SetParent(form);
  splitter->SetAlign(TAlign::alBottom);
  splitter->SetBounds(0, 100, 400, 3);  // above the panel
  auto* top = new TPanel(form);
  top->SetParent(form);
  top->SetAlign(TAlign::alClient);
  Pump();
  ASSERT_EQ(splitter->Top() + splitter->Height(), logs->Top());
  EXPECT_EQ(splitter->Cursor(), crVSplit);
  Drag(splitter, 50, 1, 50, -29);  // up by 30: the bottom panel grows
  EXPECT_EQ(logs->Height(), 180);
  EXPECT_EQ(splitter->Top() + splitter->Height(), logs->Top());
  Drag(splitter, 50, 1, 50, 500);  // far down: MinSize, then collapsed
  EXPECT_EQ(logs->Height(), 0);
}

// A control that gets the focus is scrolled into the view of the scroll box around it, also from inside a panel
// of the box, whichever way it lies out of view; one already in view moves nothing.
TEST_F(Containers, FocusScrollsTheControlIntoTheBoxsView) {
  TForm* form = NewForm(400, 300);
  auto* box = Put<TScrollBox>(form, 10, 10, 200, 150);
  auto* panel = Put<TPanel>(box, 0, 200, 600, 300);
  auto* below = Put<TEdit>(panel, 400, 60, 80, 20);  // 260 down and 400 right in the content
  auto* top = Put<TEdit>(box, 4, 4, 80, 20);
  auto* elsewhere = Put<TEdit>(form, 250, 10, 80, 20);  // outside the box
  Pump();
  ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  auto inView = [&](TControl* c) {
    const TPoint p = c->Parent()->ClientToScreen({c->Left(), c->Top()}), b = box->ClientToScreen({0, 0});
    return p.x >= b.x && p.y >= b.y && p.x + c->Width() <= b.x + box->ClientWidth() &&
           p.y + c->Height() <= b.y + box->ClientHeight();
  };
  ASSERT_FALSE(inView(below));
  below->SetFocus();
  Pump();
  EXPECT_TRUE(inView(below));
  const int v = box->VertScrollBar()->Position(), h = box->HorzScrollBar()->Position();
  elsewhere->SetFocus();
  Pump();
  EXPECT_EQ(box->VertScrollBar()->Position(), v);
  EXPECT_EQ(box->HorzScrollBar()->Position(), h);
  top->SetFocus();
  Pump();
  EXPECT_TRUE(inView(top));
}

// A form smaller than its pages: a change of page with the focus on a field of the old one (Ctrl+Tab, or a click
// on a tab) passes the focus to the new page and its first field, and the tab row stays where it was. A control
// larger than the view, out of it, is brought in with its top and left edges first.
TEST_F(Containers, AChangeOfPageInAScrolledFormKeepsTheTabsInView) {
  TForm* form = NewForm(400, 300);
  form->SetAutoScroll(true);
  auto* pc = Put<TPageControl>(form, 0, 0, 600, 700);
  TEdit* field[3];
  for (int i = 0; i < 3; ++i) {
    auto* sheet = new TTabSheet(form);
    sheet->SetCaption(u"Page");
    sheet->SetPageControl(pc);
    field[i] = Put<TEdit>(sheet, 8, 200, 80, 20);
  }
  auto* below = Put<TPanel>(form, 20, 900, 500, 400);  // larger than the view, wholly under it
  Pump();
  ASSERT_TRUE(form->VertScrollBar()->IsScrollBarVisible());
  auto tabTop = [&] { return pc->ClientToScreen({0, pc->TabRect(0).top}).y - form->ClientToScreen({0, 0}).y; };
  const int top = tabTop();
  field[0]->SetFocus();
  Pump();
  Key(win::VK_TAB, display::kControl);
  Pump();
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  EXPECT_TRUE(field[1]->Focused());
  EXPECT_EQ(tabTop(), top);
  const TRect tab = pc->TabRect(2);
  ClickAt(pc, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  Pump();
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  EXPECT_EQ(tabTop(), top);

  form->ScrollInView(below);
  Pump();
  EXPECT_EQ(below->Top(), 0);
  EXPECT_EQ(below->Left(), 0);
}

// Drawn for a denser screen, a wheel notch scrolls as far through the content as it does at 96.
TEST_F(Containers, AWheelNotchScrollsTheSamePartOfTheContentAtAnyDensity) {
  for (const int ppi : {96, 144, 192}) {
    SCOPED_TRACE(ppi);
    TForm* form = NewForm(400, 300);
    auto* box = Put<TScrollBox>(form, 10, 10, 200, 150);
    auto* child = new TPanel(form);
    child->SetParent(box);
    child->SetBounds(0, 0, 100, 1000);
    box->ChangeScale(ppi, 96);
    Pump();
    const int before = box->VertScrollBar()->Position();
    win::SendMessageW(child->Handle(), win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(-win::WHEEL_DELTA) << 16, 0);
    EXPECT_EQ(box->VertScrollBar()->Position() - before, 3 * 8 * ppi / 96);
    delete form;
  }
}

// The least extent a caller asks of a scroll box stays through every layout, also of one whose content finds its own
// least extent at each: the content is laid out in the larger of the two, and the bars reach it.
TEST_F(Containers, AnAskedLeastExtentSurvivesTheContentsLayouts) {
  struct Box : TScrollBox {
    using TScrollBox::TScrollBox;
    using TScrollingWinControl::SetLeastExtent, TScrollingWinControl::AskedLeastExtent,
        TScrollingWinControl::SetLeastFromContent;
  };
  TForm* form = NewForm(400, 300);
  auto* box = Put<Box>(form, 10, 10, 200, 150);
  box->SetLeastFromContent(true);
  auto* fill = Put<TPanel>(box, 0, 0, 10, 10);
  fill->SetAlign(TAlign::alClient);
  fill->SetBevelOuter(TPanelBevel::bvNone);
  Put<TPanel>(fill, 0, 0, 260, 20);  // the content gives way down to 260 across, not down
  box->SetLeastExtent({100, 300});
  for (const int height : {150, 120}) {
    SCOPED_TRACE(height);
    box->SetBounds(10, 10, 200, height);  // laid out again
    Pump();
    EXPECT_EQ(box->AskedLeastExtent().cx, 100);
    EXPECT_EQ(box->AskedLeastExtent().cy, 300);
    EXPECT_EQ(fill->Width(), 260);
    EXPECT_EQ(fill->Height(), 300);
    EXPECT_EQ(box->HorzScrollBar()->Range(), 260);
    EXPECT_EQ(box->VertScrollBar()->Range(), 300);
  }
}

TEST_F(Containers, ScrollBoxBarsFollowTheChildren) {
  TForm* form = NewForm(400, 300);
  auto* box = Put<TScrollBox>(form, 10, 10, 200, 150);
  auto* child = new TPanel(form);
  child->SetParent(box);
  child->SetBounds(0, 0, 100, 100);
  Pump();
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  int full_width = box->ClientWidth();

  child->SetTop(300);  // beyond the bottom: a vertical bar that narrows the client area
  Pump();
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->VertScrollBar()->Range(), 400);
  EXPECT_LT(box->ClientWidth(), full_width);
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  win::GetScrollInfo(box->Handle(), win::SB_VERT, &si);
  EXPECT_EQ(si.nMax, 399);

  // Scrolling moves the children; the range stays in content coordinates.
  win::SendMessageW(box->Handle(), win::WM_VSCROLL, win::SB_PAGEDOWN, 0);
  int pos = box->VertScrollBar()->Position();
  EXPECT_EQ(pos, box->ClientHeight());
  EXPECT_EQ(child->Top(), 300 - pos);
  win::SendMessageW(box->Handle(), win::WM_VSCROLL, win::SB_BOTTOM, 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 400 - box->ClientHeight());
  EXPECT_EQ(box->VertScrollBar()->Range(), 400);
  win::SendMessageW(box->Handle(), win::WM_VSCROLL, win::SB_TOP, 0);
  EXPECT_EQ(child->Top(), 300);

  // The wheel over a child scrolls the box.
  win::SendMessageW(box->Handle(), win::WM_VSCROLL, win::SB_BOTTOM, 0);
  int bottom = box->VertScrollBar()->Position();
  // (the wheel message goes to the child's window and bubbles up from it)
  win::SendMessageW(child->Handle(), win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(win::WHEEL_DELTA) << 16, 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), bottom - 3 * box->VertScrollBar()->Increment());
  win::SendMessageW(box->Handle(), win::WM_VSCROLL, win::SB_TOP, 0);

  // Moving the child back in removes the bar.
  child->SetTop(0);
  Pump();
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->ClientWidth(), full_width);

  // AutoScroll off: no bars whatever the children do.
  box->SetAutoScroll(false);
  box->VertScrollBar()->SetRange(0);
  child->SetTop(500);
  Pump();
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
}

TEST_F(Containers, PanelClientAreaInsideBevelsAndBorder) {
  TForm* form = NewForm();
  auto* panel = Put<TPanel>(form, 0, 0, 200, 100);
  panel->SetBevelInner(TPanelBevel::bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(3);
  auto* inner = new TPanel(form);
  inner->SetParent(panel);
  inner->SetAlign(TAlign::alClient);
  Pump();
  EXPECT_EQ(inner->BoundsRect().left, 7);
  EXPECT_EQ(inner->BoundsRect().bottom, 93);
  auto* group = Put<TGroupBox>(form, 0, 110, 200, 100);
  group->SetCaption(u"Group");
  auto* in_group = new TPanel(form);
  in_group->SetParent(group);
  in_group->SetAlign(TAlign::alTop);
  Pump();
  EXPECT_GT(in_group->Top(), 8);  // below the caption
}

}  // namespace
