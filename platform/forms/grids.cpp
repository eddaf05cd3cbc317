#include "platform/forms/grids.h"

#include <algorithm>

#include "platform/win/scrollbar.h"

namespace forms {

// ---- TGridAxis ---------------------------------------------------------------------------------------------------

int TGridAxis::Size(int i) const {
  if (i < 0 || i >= count) return 0;
  if (i < static_cast<int>(sizes.size()) && sizes[static_cast<std::size_t>(i)] >= 0)
    return sizes[static_cast<std::size_t>(i)];
  return default_size;
}

void TGridAxis::SetSize(int i, int size) {
  if (i < 0 || i >= count) return;
  if (static_cast<int>(sizes.size()) <= i) sizes.resize(static_cast<std::size_t>(count), -1);
  sizes[static_cast<std::size_t>(i)] = std::max(size, 0);
}

void TGridAxis::SetCount(int n) {
  count = n;
  if (static_cast<int>(sizes.size()) > n) sizes.resize(static_cast<std::size_t>(n));
}

int TGridAxis::FixedExtent() const {
  int x = 0;
  for (int k = 0; k < fixed && k < count; ++k) x += Size(k) + line;
  return x;
}

int TGridAxis::Start(int i, int first) const {
  if (i < 0 || i >= count) return -1;
  int x = 0;
  if (i < fixed) {
    for (int k = 0; k < i; ++k) x += Size(k) + line;
    return x;
  }
  if (i < first) return -1;
  x = FixedExtent();
  for (int k = first; k < i; ++k) x += Size(k) + line;
  return x;
}

int TGridAxis::CellAt(int pixel, int first) const {
  if (pixel < 0) return -1;
  int x = 0;
  for (int k = 0; k < fixed && k < count; ++k) {
    x += Size(k) + line;
    if (pixel < x) return k;
  }
  for (int k = std::max(first, fixed); k < count; ++k) {
    x += Size(k) + line;
    if (pixel < x) return k;
  }
  return -1;
}

int TGridAxis::VisibleCount(int first, int extent) const {
  int x = FixedExtent(), n = 0;
  for (int k = first; k < count; ++k) {
    if (x + Size(k) > extent) break;
    x += Size(k) + line;
    ++n;
  }
  return n == 0 && first < count ? 1 : n;
}

int TGridAxis::MaxFirst(int extent) const {
  int room = extent - FixedExtent(), x = 0, first = count - 1;
  for (int k = count - 1; k >= fixed; --k) {
    if (x + Size(k) > room) break;
    x += Size(k) + line;
    first = k;
  }
  return std::max(first, fixed);
}

// ---- TCustomGrid -------------------------------------------------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // OnClick comes from moving the current cell, not from every click.
  SetControlStyle({TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csOpaque, TControlStyleFlag::csDoubleClicks});
  SetColor(clWindow);
  SetTabStop(true);
  SetBorderStyleOfControl(TBorderStyle::bsSingle);
  SetBounds(0, 0, 320, 120);
}

void TCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.WindowClass.style &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBars();
}

void TCustomGrid::ChangeSize(int NewColCount, int NewRowCount) {
  int old_cols = cols_.count, old_rows = rows_.count;
  NewColCount = std::max(NewColCount, 1);
  NewRowCount = std::max(NewRowCount, 1);
  cols_.SetCount(NewColCount);
  rows_.SetCount(NewRowCount);
  cols_.fixed = std::min(cols_.fixed, NewColCount - 1);
  rows_.fixed = std::min(rows_.fixed, NewRowCount - 1);
  cur_.X = std::clamp(cur_.X, cols_.fixed, NewColCount - 1);
  cur_.Y = std::clamp(cur_.Y, rows_.fixed, NewRowCount - 1);
  anchor_.X = std::clamp(anchor_.X, cols_.fixed, NewColCount - 1);
  anchor_.Y = std::clamp(anchor_.Y, rows_.fixed, NewRowCount - 1);
  top_left_.X = std::clamp(top_left_.X, cols_.fixed, NewColCount - 1);
  top_left_.Y = std::clamp(top_left_.Y, rows_.fixed, NewRowCount - 1);
  SizeChanged(old_cols, old_rows);
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetColCount(int Value) {
  if (Value != cols_.count) ChangeSize(Value, rows_.count);
}
void TCustomGrid::SetRowCount(int Value) {
  if (Value != rows_.count) ChangeSize(cols_.count, Value);
}

// A new number of fixed columns or rows starts the view and the current cell at the first scrolling one.
void TCustomGrid::SetFixedCols(int Value) {
  if (Value < 0 || Value >= cols_.count)
    throw EInvalidGridOperation(u"Число фиксированных столбцов должно быть меньше числа столбцов");
  cols_.fixed = Value;
  top_left_.X = cur_.X = anchor_.X = Value;
  ChangeSize(cols_.count, rows_.count);
}

void TCustomGrid::SetFixedRows(int Value) {
  if (Value < 0 || Value >= rows_.count)
    throw EInvalidGridOperation(u"Число фиксированных строк должно быть меньше числа строк");
  rows_.fixed = Value;
  top_left_.Y = cur_.Y = anchor_.Y = Value;
  ChangeSize(cols_.count, rows_.count);
}

// The cells grow with the grid and its font: at a higher density the text would not fit cells of the design's size.
void TCustomGrid::ChangeScale(int M, int D) {
  TCustomControl::ChangeScale(M, D);
  if (M == D) return;
  for (TGridAxis* a : {&cols_, &rows_}) {
    a->default_size = MulDiv(a->default_size, M, D);
    for (int& size : a->sizes)
      if (size >= 0) size = MulDiv(size, M, D);
  }
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(int Value) {
  cols_.default_size = std::max(Value, 0);
  cols_.sizes.clear();
  UpdateScrollBars();
  Invalidate();
}
void TCustomGrid::SetDefaultRowHeight(int Value) {
  rows_.default_size = std::max(Value, 0);
  rows_.sizes.clear();
  UpdateScrollBars();
  Invalidate();
}
void TCustomGrid::SetColWidths(int Index, int Value) {
  cols_.SetSize(Index, Value);
  UpdateScrollBars();
  Invalidate();
}
void TCustomGrid::SetRowHeights(int Index, int Value) {
  rows_.SetSize(Index, Value);
  UpdateScrollBars();
  Invalidate();
}
void TCustomGrid::SetGridLineWidth(int Value) {
  cols_.line = rows_.line = std::max(Value, 0);
  UpdateScrollBars();
  Invalidate();
}
void TCustomGrid::SetOptions(TGridOptions Value) {
  options_ = Value;
  if (options_.Contains(TGridOption::goRowSelect)) cur_.X = cols_.fixed;
  Invalidate();
}
void TCustomGrid::SetScrollBars(TScrollStyle Value) {
  scroll_bars_ = Value;
  UpdateScrollBars();
}
void TCustomGrid::SetFixedColor(TColor Value) {
  fixed_color_ = Value;
  Invalidate();
}
void TCustomGrid::SetDrawingStyle(TGridDrawingStyle Value) {
  drawing_style_ = Value;
  Invalidate();
}
void TCustomGrid::SetGradientStartColor(TColor Value) {
  gradient_start_ = Value;
  Invalidate();
}
void TCustomGrid::SetGradientEndColor(TColor Value) {
  gradient_end_ = Value;
  Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
  if (Value == BorderStyleOfControl()) return;
  SetBorderStyleOfControl(Value);
  RecreateWnd();
}

TGridRect TCustomGrid::Selection() const {
  TGridRect r{std::min(cur_.X, anchor_.X), std::min(cur_.Y, anchor_.Y), std::max(cur_.X, anchor_.X),
              std::max(cur_.Y, anchor_.Y)};
  if (options_.Contains(TGridOption::goRowSelect)) r.Left = cols_.fixed, r.Right = cols_.count - 1;
  return r;
}

int TCustomGrid::VisibleColCount() { return cols_.VisibleCount(top_left_.X, ClientWidth()); }
int TCustomGrid::VisibleRowCount() { return rows_.VisibleCount(top_left_.Y, ClientHeight()); }

TRect TCustomGrid::CellRect(int ACol, int ARow) {
  int x = cols_.Start(ACol, top_left_.X), y = rows_.Start(ARow, top_left_.Y);
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) return {0, 0, 0, 0};
  return {x, y, x + cols_.Size(ACol), y + rows_.Size(ARow)};
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) {
  ACol = cols_.CellAt(X, top_left_.X);
  ARow = rows_.CellAt(Y, top_left_.Y);
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) {
  TGridCoord c;
  MouseToCell(X, Y, c.X, c.Y);
  return c;
}

bool TCustomGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

bool TCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show) {
  if (ACol < 0 || ARow < 0 || ACol >= cols_.count || ARow >= rows_.count)
    throw EInvalidGridOperation(u"Индекс сетки вне допустимого диапазона");
  if (options_.Contains(TGridOption::goRowSelect)) ACol = cols_.fixed;
  if (!SelectCell(ACol, ARow)) return false;
  cur_ = {ACol, ARow};
  if (MoveAnchor || !options_.Contains(TGridOption::goRangeSelect)) anchor_ = cur_;
  if (Show) ClampInView(ACol, ARow);
  Invalidate();
  return true;
}

void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
  if (MoveCurrent(ACol, ARow, MoveAnchor, true)) Click();
}

void TCustomGrid::ClampInView(int ACol, int ARow) {
  int left = top_left_.X, top = top_left_.Y;
  auto clamp = [](const TGridAxis& a, int i, int first, int extent) {
    if (i < a.fixed) return first;
    if (i < first) return i;
    int max_first = a.MaxFirst(extent);
    while (first < i && first < max_first && a.Start(i, first) + a.Size(i) > extent) ++first;
    return first;
  };
  left = clamp(cols_, ACol, left, ClientWidth());
  top = clamp(rows_, ARow, top, ClientHeight());
  MoveTopLeft(left, top);
}

void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
  ALeft = std::clamp(ALeft, cols_.fixed, std::max(cols_.MaxFirst(ClientWidth()), cols_.fixed));
  ATop = std::clamp(ATop, rows_.fixed, std::max(rows_.MaxFirst(ClientHeight()), rows_.fixed));
  if (ALeft == top_left_.X && ATop == top_left_.Y) return;
  top_left_ = {ALeft, ATop};
  UpdateScrollBars();
  Invalidate();
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TCustomGrid::UpdateScrollBars() {
  if (!HandleAllocated() || updating_bars_) return;
  if (painting_) {
    bars_pending_ = true;  // after the paint: changing the bars repaints
    return;
  }
  updating_bars_ = true;
  // A bar that shows narrows the other direction: two rounds settle both. Only changes reach the window, so an
  // unchanged grid causes no further painting.
  for (int round = 0; round < 2; ++round) {
    for (bool vertical : {false, true}) {
      const TGridAxis& a = vertical ? rows_ : cols_;
      int extent = vertical ? ClientHeight() : ClientWidth();
      bool allowed = scroll_bars_ == TScrollStyle::ssBoth ||
                     scroll_bars_ == (vertical ? TScrollStyle::ssVertical : TScrollStyle::ssHorizontal);
      int first = vertical ? top_left_.Y : top_left_.X;
      bool need = allowed && (a.MaxFirst(extent) > a.fixed || first > a.fixed);
      int bar = vertical ? win::SB_VERT : win::SB_HORZ;
      bool shown = win::GetWindowLongPtrW(Handle(), win::GWL_STYLE) & (vertical ? win::WS_VSCROLL : win::WS_HSCROLL);
      win::SCROLLINFO si, old;
      si.fMask = old.fMask = win::SIF_ALL;
      if (need) {
        si.nMax = a.count - a.fixed - 1;
        si.nPage = static_cast<win::UINT>(a.VisibleCount(first, extent));
        si.nPos = first - a.fixed;
      }
      win::GetScrollInfo(Handle(), bar, &old);
      if (old.nMin != si.nMin || old.nMax != si.nMax || old.nPage != si.nPage || old.nPos != si.nPos)
        win::SetScrollInfo(Handle(), bar, &si, win::TRUE);
      if (shown != need) win::ShowScrollBar(Handle(), bar, need);
    }
  }
  updating_bars_ = false;
  // A larger client area may leave room above the first rows.
  MoveTopLeft(top_left_.X, top_left_.Y);
}

void TCustomGrid::ScrollMessage(bool Vertical, win::WPARAM WParam) {
  const TGridAxis& a = Vertical ? rows_ : cols_;
  int first = Vertical ? top_left_.Y : top_left_.X;
  int extent = Vertical ? ClientHeight() : ClientWidth();
  int page = std::max(a.VisibleCount(first, extent), 1);
  int code = static_cast<int>(WParam & 0xFFFF);
  switch (code) {
    case win::SB_LINEUP: --first; break;
    case win::SB_LINEDOWN: ++first; break;
    case win::SB_PAGEUP: first -= page; break;
    case win::SB_PAGEDOWN: first += page; break;
    case win::SB_THUMBTRACK:
    case win::SB_THUMBPOSITION:
      if (code == win::SB_THUMBPOSITION || options_.Contains(TGridOption::goThumbTracking)) {
        win::SCROLLINFO si;
        si.fMask = win::SIF_TRACKPOS;
        win::GetScrollInfo(Handle(), Vertical ? win::SB_VERT : win::SB_HORZ, &si);
        first = si.nTrackPos + a.fixed;
      }
      break;
    case win::SB_TOP: first = a.fixed; break;
    case win::SB_BOTTOM: first = a.count; break;
    default: return;
  }
  if (Vertical)
    MoveTopLeft(top_left_.X, first);
  else
    MoveTopLeft(first, top_left_.Y);
}

int TCustomGrid::SizingLine(bool Vertical, int X, int Y) {
  const TGridAxis& a = Vertical ? rows_ : cols_;
  const TGridAxis& other = Vertical ? cols_ : rows_;
  int across = Vertical ? X : Y, along = Vertical ? Y : X;
  if (across >= other.FixedExtent()) return -1;  // only in the fixed band
  int first = Vertical ? top_left_.Y : top_left_.X;
  for (int i = 0; i < a.count; ++i) {
    int start = a.Start(i, first);
    if (start < 0) continue;
    int edge = start + a.Size(i);
    if (along >= edge - 2 && along <= edge + a.line + 1) return i;
  }
  return -1;
}

void TCustomGrid::KeyDown(win::WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (!Key) return;
  int c = cur_.X, r = cur_.Y;
  bool ctrl = Shift.Contains(TShiftStateFlag::ssCtrl), row_select = options_.Contains(TGridOption::goRowSelect);
  int page = std::max(VisibleRowCount(), 1);
  switch (Key) {
    case win::VK_UP: --r; break;
    case win::VK_DOWN: ++r; break;
    case win::VK_LEFT:
      if (row_select) {
        MoveTopLeft(top_left_.X - 1, top_left_.Y);
        return;
      }
      --c;
      break;
    case win::VK_RIGHT:
      if (row_select) {
        MoveTopLeft(top_left_.X + 1, top_left_.Y);
        return;
      }
      ++c;
      break;
    case win::VK_PRIOR:
      r -= page;
      MoveTopLeft(top_left_.X, top_left_.Y - page);
      break;
    case win::VK_NEXT:
      r += page;
      MoveTopLeft(top_left_.X, top_left_.Y + page);
      break;
    case win::VK_HOME:
      if (ctrl || row_select) r = rows_.fixed;
      if (!row_select) c = cols_.fixed;
      break;
    case win::VK_END:
      if (ctrl || row_select) r = rows_.count - 1;
      if (!row_select) c = cols_.count - 1;
      break;
    case win::VK_TAB:
      if (!options_.Contains(TGridOption::goTabs)) return;
      if (Shift.Contains(TShiftStateFlag::ssShift)) {
        if (--c < cols_.fixed) c = cols_.count - 1, --r;
      } else if (++c >= cols_.count) {
        c = cols_.fixed, ++r;
      }
      break;
    default: return;
  }
  c = std::clamp(c, cols_.fixed, cols_.count - 1);
  r = std::clamp(r, rows_.fixed, rows_.count - 1);
  bool extend = Shift.Contains(TShiftStateFlag::ssShift) && Key != win::VK_TAB;
  if (c != cur_.X || r != cur_.Y || (!extend && (anchor_.X != cur_.X || anchor_.Y != cur_.Y))) FocusCell(c, r, !extend);
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    for (bool vertical : {false, true}) {
      if (!options_.Contains(vertical ? TGridOption::goRowSizing : TGridOption::goColSizing)) continue;
      int line = SizingLine(vertical, X, Y);
      if (line < 0) continue;
      sizing_index_ = line;
      sizing_rows_ = vertical;
      sizing_start_ = vertical ? Y : X;
      sizing_origin_ = (vertical ? rows_ : cols_).Size(line);
      TCustomControl::MouseDown(Button, Shift, X, Y);
      return;
    }
    if (Shift.Contains(TShiftStateFlag::ssDouble)) {
      // The grid's style has no click events: the double click is its own.
      DblClick();
      TCustomControl::MouseDown(Button, Shift, X, Y);
      return;
    }
    int c = -1, r = -1;
    MouseToCell(X, Y, c, r);
    if (c >= cols_.fixed && r >= rows_.fixed) {
      FocusCell(c, r, !Shift.Contains(TShiftStateFlag::ssShift));
      selecting_ = options_.Contains(TGridOption::goRangeSelect);
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  if (selecting_ && Shift.Contains(TShiftStateFlag::ssLeft)) {
    // Dragging extends the range to the cell under the mouse (held inside the scrollable cells).
    int c = -1, r = -1;
    MouseToCell(std::clamp(X, 0, std::max(ClientWidth() - 1, 0)), std::clamp(Y, 0, std::max(ClientHeight() - 1, 0)), c,
                r);
    if (c < 0) c = cols_.count - 1;
    if (r < 0) r = rows_.count - 1;
    c = std::max(c, cols_.fixed);
    r = std::max(r, rows_.fixed);
    if (c != cur_.X || r != cur_.Y) MoveCurrent(c, r, false, true);
  } else if (sizing_index_ >= 0) {
    int size = std::max(sizing_origin_ + (sizing_rows_ ? Y : X) - sizing_start_, 0);
    if (sizing_rows_)
      SetRowHeights(sizing_index_, size);
    else
      SetColWidths(sizing_index_, size);
  } else {
    bool col_line = options_.Contains(TGridOption::goColSizing) && SizingLine(false, X, Y) >= 0;
    bool row_line = options_.Contains(TGridOption::goRowSizing) && SizingLine(true, X, Y) >= 0;
    SetCursor(col_line ? crHSplit : row_line ? crVSplit : crDefault);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  sizing_index_ = -1;
  selecting_ = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_GETDLGCODE:
      m.Result = win::DLGC_WANTARROWS | (options_.Contains(TGridOption::goTabs) ? win::DLGC_WANTTAB : 0);
      return;
    case win::WM_HSCROLL:
    case win::WM_VSCROLL:
      if (m.LParam == 0) {
        ScrollMessage(m.Msg == win::WM_VSCROLL, m.WParam);
        return;
      }
      break;
    case win::WM_MOUSEWHEEL:
      // The wheel scrolls the rows, three a notch, and leaves the current cell where the user put it; a grid
      // whose rows all show leaves the wheel to what holds it. An OnMouseWheel handler comes first.
      if (!OnMouseWheel && rows_.MaxFirst(ClientHeight()) > rows_.fixed) {
        MoveTopLeft(top_left_.X, top_left_.Y - 3 * win::GET_WHEEL_DELTA_WPARAM(m.WParam) / win::WHEEL_DELTA);
        m.Result = 1;
        return;
      }
      break;
    case win::WM_SIZE:
      TCustomControl::Dispatch(m);
      UpdateScrollBars();
      return;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
    case CM_ENABLEDCHANGED: Invalidate(); break;
    case win::WM_CANCELMODE:
      sizing_index_ = -1;
      selecting_ = false;
      break;
  }
  TCustomControl::Dispatch(m);
}

void TCustomGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

void TCustomGrid::Paint() {
  painting_ = true;
  TCanvas* c = Canvas();
  win::HDC dc = c->Handle();
  TRect client = ClientRect();
  // A disabled grid shows no selection and greys its text, as the other controls do.
  const bool enabled = IsEnabledInParents();
  bool focused = Focused(), row_select = options_.Contains(TGridOption::goRowSelect);
  TColor line_color = ColorToRGB(Color()) == ColorToRGB(clSilver) ? clGray : clSilver;
  c->Brush()->SetColor(Color());
  c->FillRect(client);
  auto draw_line = [&](int x1, int y1, int x2, int y2, TColor color) {
    win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(color));
    win::RECT r{x1, y1, x2, y2};
    win::FillRect(dc, &r, b);
    win::DeleteObject(b);
  };
  {
    rtl::ScopeExit painted([this] { painting_ = false; });
    // Counts are read afresh for every cell: the drawing code may change them.
    for (int r = 0; r < rows_.count; r = r + 1 < rows_.fixed ? r + 1 : std::max(r + 1, top_left_.Y)) {
      int y = rows_.Start(r, top_left_.Y);
      if (y < 0) continue;
      if (y >= client.bottom) break;
      for (int col = 0; col < cols_.count; col = col + 1 < cols_.fixed ? col + 1 : std::max(col + 1, top_left_.X)) {
        int x = cols_.Start(col, top_left_.X);
        if (x < 0) continue;
        if (x >= client.right) break;
        TRect rect{x, y, x + cols_.Size(col), y + rows_.Size(r)};
        bool fixed = col < cols_.fixed || r < rows_.fixed;
        TGridRect sel = Selection();
        bool selected = enabled && !fixed && col >= sel.Left && col <= sel.Right && r >= sel.Top && r <= sel.Bottom;
        bool is_current = col == cur_.X && r == cur_.Y;
        TGridDrawState state;
        if (fixed) state.Include(TGridDrawStateFlag::gdFixed);
        if (selected) state.Include(TGridDrawStateFlag::gdSelected);
        if (focused && is_current) state.Include(TGridDrawStateFlag::gdFocused);
        c->Font()->Assign(Font());
        if (!enabled) c->Font()->SetColor(clGrayText);
        if (fixed) {
          c->Brush()->SetColor(fixed_color_);
        } else if (selected &&
                   (row_select || !focused || !is_current || options_.Contains(TGridOption::goDrawFocusSelected))) {
          c->Brush()->SetColor(clHighlight);
          c->Font()->SetColor(clHighlightText);
        } else {
          c->Brush()->SetColor(Color());
        }
        bool gradient = fixed && drawing_style_ == TGridDrawingStyle::gdsGradient;
        if (default_drawing_ && gradient) {
          win::COLORREF a = ColorToRGB(gradient_start_), b = ColorToRGB(gradient_end_);
          auto channel = [](win::COLORREF v, int shift) {
            return static_cast<win::COLOR16>(((v >> shift) & 0xFF) << 8);
          };
          win::TRIVERTEX v[2];
          v[0] = {rect.left, rect.top, channel(a, 0), channel(a, 8), channel(a, 16), 0};
          v[1] = {rect.right, rect.bottom, channel(b, 0), channel(b, 8), channel(b, 16), 0};
          win::GRADIENT_RECT g{0, 1};
          win::GradientFill(dc, v, 2, &g, 1, win::GRADIENT_FILL_RECT_V);
          c->Brush()->SetStyle(TBrushStyle::bsClear);  // the text goes over the gradient
        } else if (default_drawing_) {
          c->FillRect(rect);
        }
        DrawCell(col, r, rect, state);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        if (default_drawing_ && fixed && !gradient) {
          win::RECT e = rect;
          win::DrawEdge(dc, &e, win::BDR_RAISEDINNER, win::BF_RECT);
        }
        int line = cols_.line;
        bool vert =
            fixed ? options_.Contains(TGridOption::goFixedVertLine) : options_.Contains(TGridOption::goVertLine);
        bool horz =
            fixed ? options_.Contains(TGridOption::goFixedHorzLine) : options_.Contains(TGridOption::goHorzLine);
        TColor color = fixed ? clBlack : line_color;
        if (line > 0 && vert) draw_line(rect.right, rect.top, rect.right + line, rect.bottom + line, color);
        if (line > 0 && horz) draw_line(rect.left, rect.bottom, rect.right + line, rect.bottom + line, color);
        if (default_drawing_ && focused && is_current && !row_select) {
          win::RECT f = rect;
          win::DrawFocusRect(dc, &f);
        }
      }
    }
    if (default_drawing_ && focused && row_select && cur_.Y < rows_.count) {
      int y = rows_.Start(cur_.Y, top_left_.Y);
      if (y >= 0) {
        int x = cols_.Start(cols_.fixed, top_left_.X);
        win::RECT f{std::max(x, cols_.FixedExtent()), y, client.right, y + rows_.Size(cur_.Y)};
        win::DrawFocusRect(dc, &f);
      }
    }
  }
  if (bars_pending_) {
    bars_pending_ = false;
    UpdateScrollBars();
  }
}

// ---- TStringGrid -------------------------------------------------------------------------------------------------

String TStringGrid::Cells(int ACol, int ARow) const {
  auto it = cells_.find({ACol, ARow});
  return it == cells_.end() ? String() : it->second.text;
}

void TStringGrid::SetCells(int ACol, int ARow, const String& Value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
  cells_[{ACol, ARow}].text = Value;
  Invalidate();
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  auto it = cells_.find({ACol, ARow});
  return it == cells_.end() ? nullptr : it->second.object;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
  cells_[{ACol, ARow}].object = Value;
}

void TStringGrid::SizeChanged(int, int) {
  // Cells that fell outside are gone, as on the platform: growing again shows them empty.
  for (auto it = cells_.begin(); it != cells_.end();)
    it = (it->first.first >= ColCount() || it->first.second >= RowCount()) ? cells_.erase(it) : std::next(it);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (DefaultDrawing()) Canvas()->TextRect(ARect, ARect.left + 2, ARect.top + 2, Cells(ACol, ARow));
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

}  // namespace forms
