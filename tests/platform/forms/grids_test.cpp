// Grid layout, string-grid drawing with cell states, OnSelectCell, row selection, scrolling and sizing.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/forms/grids.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

using ctltest::ClickAt;
using ctltest::MouseAt;

class Grids : public ctltest::ControlTest {
 protected:
  TStringGrid* NewGrid(TForm* form, int cols, int rows) {
    auto* g = Put<TStringGrid>(form, 10, 10, 300, 150);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    return g;
  }
  // Client point inside a cell.
  static TPoint In(TCustomGrid* g, int col, int row) {
    TRect r = g->CellRect(col, row);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST(GridAxis, PositionsAndScrolling) {
  TGridAxis a{6, 1, 20, 1, {}};
  a.SetSize(2, 40);
  a.SetSize(9, 5);  // outside: ignored
  struct Case {
    int cell, first, start;
  } starts[] = {{0, 1, 0}, {1, 1, 21}, {2, 1, 42}, {3, 1, 83}, {3, 3, 21}, {2, 3, -1}, {6, 1, -1}};
  for (const Case& c : starts) EXPECT_EQ(a.Start(c.cell, c.first), c.start) << c.cell << " " << c.first;
  struct Hit {
    int pixel, first, cell;
  } hits[] = {{0, 1, 0}, {20, 1, 0}, {21, 1, 1}, {82, 1, 2}, {83, 1, 3}, {25, 3, 3}, {500, 1, -1}, {-1, 1, -1}};
  for (const Hit& h : hits) EXPECT_EQ(a.CellAt(h.pixel, h.first), h.cell) << h.pixel;
  EXPECT_EQ(a.VisibleCount(1, 100), 2);  // 20 and 40 fit after the fixed 21 pixels, the next 20 does not
  EXPECT_EQ(a.VisibleCount(5, 10), 1);   // never less than one
  EXPECT_EQ(a.MaxFirst(100), 3);         // 3, 4, 5 fill 63 of 79
  EXPECT_EQ(a.MaxFirst(1000), 1);
  a.SetCount(3);
  EXPECT_EQ(a.Size(4), 0);
  EXPECT_EQ(a.Size(2), 40);
}

TEST_F(Grids, DrawCellStatesAndRowCountChangedWhileDrawing) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 3, 4);
  g->SetCells(1, 1, u"x");
  std::set<std::tuple<int, int, std::uint64_t>> seen;
  bool grow = false;
  g->OnDrawCell = [&](TObject*, int c, int r, const TRect& rect, TGridDrawState s) {
    EXPECT_EQ(rect.right - rect.left, g->ColWidths(c));
    seen.insert({c, r, s.Bits()});
    if (grow && r == 3) g->SetRowCount(2);  // as a drawing routine may do
  };
  g->SetFocus();
  Pump();
  win::UpdateWindow(form->Handle());
  using F = TGridDrawStateFlag;
  EXPECT_TRUE(seen.count({0, 0, TGridDrawState{F::gdFixed}.Bits()}));
  EXPECT_TRUE(seen.count({1, 1, TGridDrawState{F::gdSelected, F::gdFocused}.Bits()}));
  EXPECT_TRUE(seen.count({2, 3, TGridDrawState{}.Bits()}));
  EXPECT_EQ(seen.size(), 12u);

  grow = true;
  seen.clear();
  g->Invalidate();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(g->RowCount(), 2);
  grow = false;
  seen.clear();
  g->Invalidate();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(seen.size(), 6u);
  // Shrinking dropped the cells beyond; writes outside are ignored.
  g->SetRowCount(4);
  g->SetCells(7, 7, u"lost");
  EXPECT_EQ(g->Cells(7, 7), u"");
  EXPECT_EQ(g->Cells(1, 1), u"x");
  g->SetCells(2, 3, u"y");
  g->SetRowCount(3);
  g->SetRowCount(4);
  EXPECT_EQ(g->Cells(2, 3), u"");
}

TEST_F(Grids, SelectCellByMouseAndKeys) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 4, 4);
  std::vector<std::pair<int, int>> asked;
  bool allow = true;
  int clicks = 0;
  g->OnSelectCell = [&](TObject*, int c, int r, bool& can) {
    asked.push_back({c, r});
    can = allow;
  };
  g->OnClick = [&](TObject*) { ++clicks; };
  Pump();
  TPoint p = In(g, 2, 3);
  ClickAt(g, p.x, p.y);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 3}}));
  EXPECT_EQ(g->Col(), 2);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_EQ(clicks, 1);
  int double_clicks = 0;
  g->OnDblClick = [&](TObject*) { ++double_clicks; };
  ClickAt(g, p.x, p.y);  // the second click of a double click
  EXPECT_EQ(double_clicks, 1);
  EXPECT_EQ(clicks, 1);
  asked.clear();

  struct Case {
    int vk;
    unsigned mods;
    int col, row;
  } keys[] = {{win::VK_UP, 0, 2, 2},   {win::VK_LEFT, 0, 1, 2},
              {win::VK_LEFT, 0, 1, 2},  // stops at the fixed column
              {win::VK_END, 0, 3, 2},  {win::VK_HOME, display::kControl, 1, 1},
              {win::VK_DOWN, 0, 1, 2}};
  for (const Case& k : keys) {
    Key(k.vk, k.mods);
    EXPECT_EQ(g->Col(), k.col) << k.vk;
    EXPECT_EQ(g->Row(), k.row) << k.vk;
  }
  // A refusal keeps the cell; clicks on fixed cells select nothing.
  allow = false;
  asked.clear();
  clicks = 0;
  Key(win::VK_DOWN);
  p = In(g, 0, 3);
  ClickAt(g, p.x, p.y);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(clicks, 0);
  // Code asks OnSelectCell but fires no OnClick; out of range is an error.
  allow = true;
  g->SetRow(3);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_EQ(clicks, 0);
  EXPECT_THROW(g->SetRow(4), EInvalidGridOperation);
  EXPECT_THROW(g->SetFixedCols(4), EInvalidGridOperation);
}

TEST_F(Grids, RowSelectAndScrolling) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 3, 50);
  g->SetOptions(g->Options() + TGridOptions{TGridOption::goRowSelect});
  Pump();
  TGridRect sel = g->Selection();
  EXPECT_EQ(sel.Left, 1);
  EXPECT_EQ(sel.Right, 2);
  EXPECT_EQ(sel.Top, 1);
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  ASSERT_TRUE(win::GetScrollInfo(g->Handle(), win::SB_VERT, &si));
  EXPECT_EQ(si.nMax, 48);
  EXPECT_EQ(static_cast<int>(si.nPage), g->VisibleRowCount());

  g->SetFocus();
  Pump();
  Key(win::VK_END);
  EXPECT_EQ(g->Row(), 49);
  EXPECT_EQ(g->Selection().Top, 49);
  EXPECT_GT(g->TopRow(), 1);
  TRect last = g->CellRect(1, 49);
  EXPECT_LE(last.bottom, g->ClientHeight());  // brought into view
  EXPECT_GT(last.bottom, last.top);
  Key(win::VK_HOME);
  EXPECT_EQ(g->TopRow(), 1);
  // The wheel scrolls three rows a notch (towards the user: down) and leaves the current row.
  win::SendMessageW(g->Handle(), win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(-win::WHEEL_DELTA) << 16, 0);
  EXPECT_EQ(g->TopRow(), 4);
  win::SendMessageW(g->Handle(), win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(win::WHEEL_DELTA) << 16, 0);
  EXPECT_EQ(g->TopRow(), 1);
  EXPECT_EQ(g->Row(), 1);
  win::SendMessageW(g->Handle(), win::WM_VSCROLL, win::SB_PAGEDOWN, 0);
  EXPECT_EQ(g->TopRow(), 1 + g->VisibleRowCount());
  EXPECT_EQ(g->Row(), 1);  // scrolling leaves the current row alone
  win::SendMessageW(g->Handle(), win::WM_VSCROLL, win::SB_BOTTOM, 0);
  EXPECT_EQ(g->TopRow() + g->VisibleRowCount(), 50);
  // Few rows: no bar, and the view returns to the top.
  g->SetRowCount(3);
  EXPECT_EQ(g->TopRow(), 1);
  EXPECT_FALSE(win::GetWindowLongPtrW(g->Handle(), win::GWL_STYLE) & win::WS_VSCROLL);
}

TEST_F(Grids, RangeSelection) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 5, 6);
  Pump();
  auto sel = [&] {
    TGridRect r = g->Selection();
    return std::vector<int>{r.Left, r.Top, r.Right, r.Bottom};
  };
  TPoint p = In(g, 1, 1);
  ClickAt(g, p.x, p.y);
  p = In(g, 3, 2);
  ctltest::ClickAt(g, p.x, p.y, display::kShift);
  EXPECT_EQ(sel(), (std::vector<int>{1, 1, 3, 2}));
  Key(win::VK_DOWN, display::kShift);
  EXPECT_EQ(sel(), (std::vector<int>{1, 1, 3, 3}));
  Key(win::VK_LEFT);  // a plain move drops the range
  EXPECT_EQ(sel(), (std::vector<int>{2, 3, 2, 3}));
  Drag(g, In(g, 1, 1).x, In(g, 1, 1).y, In(g, 2, 4).x, In(g, 2, 4).y);
  EXPECT_EQ(sel(), (std::vector<int>{1, 1, 2, 4}));
  // Every cell of the range is drawn selected.
  std::vector<std::pair<int, int>> selected;
  g->OnDrawCell = [&](TObject*, int c, int r, const TRect&, TGridDrawState s) {
    if (s.Contains(TGridDrawStateFlag::gdSelected)) selected.push_back({c, r});
  };
  g->Invalidate();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(selected.size(), 8u);
  // Without goRangeSelect Shift moves the cell alone.
  g->SetOptions(g->Options() - TGridOptions{TGridOption::goRangeSelect});
  Key(win::VK_UP, display::kShift);
  EXPECT_EQ(sel(), (std::vector<int>{2, 3, 2, 3}));
}

// A grid whose rows come from a model at every paint: the drawing code sets the row count and draws each cell
// itself on the grid's canvas (a framed rectangle and the text).
TEST_F(Grids, RowsFromTheModelAtEveryPaint) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 2, 100);
  g->SetFixedCols(0);
  g->SetFixedRows(0);
  g->SetDefaultColWidth(145);
  g->SetDefaultRowHeight(24);
  std::vector<String> model{u"one", u"two", u"three"};
  int painted = 0;
  g->OnDrawCell = [&](TObject*, int c, int r, const TRect& rect, TGridDrawState) {
    g->SetRowCount(model.empty() ? 2 : static_cast<int>(model.size()));
    if (r >= static_cast<int>(model.size())) return;
    TCanvas* cv = g->Canvas();
    cv->Font()->SetColor(clBlack);
    cv->Brush()->SetColor(c == 0 ? clWhite : clRed);
    cv->Rectangle(rect);
    cv->TextOut(rect.left + 3, rect.top + 4, model[static_cast<std::size_t>(r)]);
    ++painted;
  };
  int double_clicks = 0;
  g->OnDblClick = [&](TObject*) { ++double_clicks; };
  Pump();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(g->RowCount(), 3);
  painted = 0;
  g->Invalidate();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(painted, 6);  // no repaint loop, every cell once
  model.clear();
  g->Invalidate();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(g->RowCount(), 2);
  TPoint p = In(g, 0, 1);
  ClickAt(g, p.x, p.y);
  ClickAt(g, p.x, p.y);
  EXPECT_EQ(double_clicks, 1);
}

// Changing the number of fixed rows or columns scrolls to the first scrolling one: a grid that holds more rows
// than fit shows its row 0 first once it has no fixed row.
TEST_F(Grids, ChangingTheFixedCountShowsTheFirstScrollingRowAndColumn) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 10, 100);
  struct Case {
    int fixedCols, fixedRows;
  } cases[] = {{0, 0}, {2, 3}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    g->SetFixedCols(c.fixedCols);
    g->SetFixedRows(c.fixedRows);
    win::UpdateWindow(form->Handle());
    EXPECT_EQ(g->TopRow(), c.fixedRows) << c.fixedRows;
    EXPECT_EQ(g->LeftCol(), c.fixedCols) << c.fixedCols;
    EXPECT_EQ(g->Row(), c.fixedRows);
    EXPECT_EQ(g->Col(), c.fixedCols);
    EXPECT_EQ(g->CellRect(c.fixedCols, c.fixedRows).top, (g->DefaultRowHeight() + g->GridLineWidth()) * c.fixedRows);
  }
}

// A grid scaled with its form for a higher density grows its cells as its font: the default sizes and a column
// sized on its own, scaled from 96 to 192 and on to 144 pixels per inch.
TEST_F(Grids, CellsGrowWithTheFormsScale) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 3, 4);
  g->SetDefaultColWidth(145);
  g->SetDefaultRowHeight(24);
  g->SetColWidths(1, 61);
  const struct { int m, d, colWidth, rowHeight, sized; } steps[] = {{192, 96, 290, 48, 122}, {144, 192, 218, 36, 92}};
  for (const auto& s : steps) {
    g->ChangeScale(s.m, s.d);
    EXPECT_EQ(g->DefaultColWidth(), s.colWidth) << s.m;
    EXPECT_EQ(g->DefaultRowHeight(), s.rowHeight) << s.m;
    EXPECT_EQ(g->ColWidths(0), s.colWidth) << s.m;
    EXPECT_EQ(g->ColWidths(1), s.sized) << s.m;
    EXPECT_EQ(g->RowHeights(3), s.rowHeight) << s.m;
  }
}

TEST_F(Grids, GradientFixedCells) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 3, 3);
  g->SetDrawingStyle(TGridDrawingStyle::gdsGradient);
  g->SetGradientStartColor(clWhite);
  g->SetGradientEndColor(clBlack);
  g->SetDefaultRowHeight(40);
  Pump();
  win::UpdateWindow(form->Handle());
  TRect head = g->CellRect(1, 0);
  win::HDC dc = win::GetDC(g->Handle());
  auto grey = [&](int y) { return static_cast<int>(win::GetPixel(dc, head.right - 3, y) & 0xFF); };
  EXPECT_GT(grey(head.top + 1), 200);    // near the start colour
  EXPECT_LT(grey(head.bottom - 2), 60);  // near the end colour
  win::ReleaseDC(g->Handle(), dc);
}

TEST_F(Grids, ColumnSizingByMouse) {
  TForm* form = NewForm();
  TStringGrid* g = NewGrid(form, 4, 4);
  g->SetOptions(g->Options() + TGridOptions{TGridOption::goColSizing});
  Pump();
  TRect head = g->CellRect(1, 0);
  Drag(g, head.right, 5, head.right + 30, 5);
  EXPECT_EQ(g->ColWidths(1), 64 + 30);
  Drag(g, g->CellRect(1, 0).right, 5, 0, 5);
  EXPECT_EQ(g->ColWidths(1), 0);
  // Without the option a drag in the header moves nothing.
  g->SetColWidths(1, 64);
  g->SetOptions(g->Options() - TGridOptions{TGridOption::goColSizing});
  Drag(g, head.right, 5, head.right + 30, 5);
  EXPECT_EQ(g->ColWidths(1), 64);
}

}  // namespace
