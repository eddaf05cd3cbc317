#pragma once
// Grids of the class library: a scrolling table of cells with fixed rows and columns, per-column widths and
// per-row heights, a current cell moved by keys and mouse (asking OnSelectCell), row selection, owner drawing
// through OnDrawCell with the cell's state, column and row sizing by mouse, and its own scroll bars. The string
// grid keeps a text per cell. RowCount and ColCount may change while cells are painted (OnDrawCell does it).
#include <map>
#include <vector>

#include "platform/forms/edits.h"  // TScrollStyle, shared with the memo
#include "platform/forms/stdpaint.h"

namespace forms {

LTR_EXCEPTION_CLASS(EInvalidGridOperation, Exception);

// One direction of a grid: the cell sizes, the fixed cells at the start and the first scrolled cell shown.
// Positions are in client pixels; a grid line of `line` pixels follows every cell.
struct TGridAxis {
  int count = 5, fixed = 1, default_size = 24, line = 1;
  std::vector<int> sizes;  // sizes of the cells that differ from default_size (-1 = default)

  int Size(int i) const;
  void SetSize(int i, int size);
  void SetCount(int n);
  // Start of cell i when `first` is the first scrolled cell shown; -1 for a scrolled cell hidden before first.
  int Start(int i, int first) const;
  // The cell at a pixel (-1 beyond the last cell); scrolled cells before `first` are not reachable.
  int CellAt(int pixel, int first) const;
  // Pixels the fixed cells take.
  int FixedExtent() const;
  // Scrolled cells from `first` that fit whole into `extent` pixels (at least 1 when any remains).
  int VisibleCount(int first, int extent) const;
  // The largest useful first cell: from it on the last cells fill the extent.
  int MaxFirst(int extent) const;
};

enum class TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
using TGridOptions = TSet<TGridOption>;
enum class TGridDrawStateFlag { gdSelected, gdFocused, gdFixed, gdHotTrack, gdPressed };
using TGridDrawState = TSet<TGridDrawStateFlag>;
// Themes are off in this system: gdsThemed paints as gdsClassic; gdsGradient fills the fixed cells with a
// vertical gradient.
enum class TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };
struct TGridCoord {
  int X = 0, Y = 0;
};
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TCustomGrid : public TCustomControl {
 public:
  explicit TCustomGrid(TComponent* AOwner);
  void ChangeScale(int M, int D) override;

  int ColCount() const { return cols_.count; }
  void SetColCount(int Value);
  int RowCount() const { return rows_.count; }
  void SetRowCount(int Value);
  int FixedCols() const { return cols_.fixed; }
  void SetFixedCols(int Value);
  int FixedRows() const { return rows_.fixed; }
  void SetFixedRows(int Value);
  int DefaultColWidth() const { return cols_.default_size; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return rows_.default_size; }
  void SetDefaultRowHeight(int Value);
  int ColWidths(int Index) const { return cols_.Size(Index); }
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const { return rows_.Size(Index); }
  void SetRowHeights(int Index, int Value);
  int GridLineWidth() const { return cols_.line; }
  void SetGridLineWidth(int Value);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions Value);
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle Value);
  bool DefaultDrawing() const { return default_drawing_; }
  void SetDefaultDrawing(bool Value) { default_drawing_ = Value; }
  TColor FixedColor() const { return fixed_color_; }
  void SetFixedColor(TColor Value);
  TBorderStyle BorderStyle() const { return BorderStyleOfControl(); }
  void SetBorderStyle(TBorderStyle Value);
  TGridDrawingStyle DrawingStyle() const { return drawing_style_; }
  void SetDrawingStyle(TGridDrawingStyle Value);
  TColor GradientStartColor() const { return gradient_start_; }
  void SetGradientStartColor(TColor Value);
  TColor GradientEndColor() const { return gradient_end_; }
  void SetGradientEndColor(TColor Value);

  // The current cell. Setting from code asks OnSelectCell but fires no OnClick.
  int Col() const { return cur_.X; }
  void SetCol(int Value) { MoveCurrent(Value, cur_.Y, true, true); }
  int Row() const { return cur_.Y; }
  void SetRow(int Value) { MoveCurrent(cur_.X, Value, true, true); }
  // The current cell, or with goRangeSelect the cells from the anchor (where Shift or a drag started) to it.
  TGridRect Selection() const;
  int TopRow() const { return top_left_.Y; }
  void SetTopRow(int Value) { MoveTopLeft(top_left_.X, Value); }
  int LeftCol() const { return top_left_.X; }
  void SetLeftCol(int Value) { MoveTopLeft(Value, top_left_.Y); }
  int VisibleColCount();
  int VisibleRowCount();
  // The cell's rectangle in client coordinates; empty when it is not in view.
  TRect CellRect(int ACol, int ARow);
  void MouseToCell(int X, int Y, int& ACol, int& ARow);
  TGridCoord MouseCoord(int X, int Y);

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
  virtual bool SelectCell(int ACol, int ARow);
  virtual void SizeChanged(int OldColCount, int OldRowCount) {}
  // Moves the current cell as the user does (then OnClick); MoveAnchor false extends a range selection.
  void FocusCell(int ACol, int ARow, bool MoveAnchor = true);
  bool MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
  void MoveTopLeft(int ALeft, int ATop);

 private:
  void ChangeSize(int NewColCount, int NewRowCount);
  void UpdateScrollBars();
  void ClampInView(int ACol, int ARow);
  void ScrollMessage(bool Vertical, win::WPARAM WParam);
  // The grid line under a point of the fixed band for sizing (-1 when none).
  int SizingLine(bool Vertical, int X, int Y);
  TGridAxis cols_{5, 1, 64, 1, {}};
  TGridAxis rows_{5, 1, 24, 1, {}};
  TGridCoord cur_{1, 1}, anchor_{1, 1}, top_left_{1, 1};
  bool selecting_ = false;  // a drag extends the selection
  TGridOptions options_{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine, TGridOption::goVertLine,
                        TGridOption::goHorzLine, TGridOption::goRangeSelect};
  TScrollStyle scroll_bars_ = TScrollStyle::ssBoth;
  bool default_drawing_ = true, updating_bars_ = false, painting_ = false, bars_pending_ = false;
  TColor fixed_color_ = clBtnFace;
  TGridDrawingStyle drawing_style_ = TGridDrawingStyle::gdsThemed;
  TColor gradient_start_ = clWhite, gradient_end_ = clBtnFace;
  // Sizing by mouse: the column or row being sized and where the drag started.
  int sizing_index_ = -1, sizing_start_ = 0, sizing_origin_ = 0;
  bool sizing_rows_ = false;
};

class TDrawGrid : public TCustomGrid {
 public:
  using TCustomGrid::TCustomGrid;
};

class TStringGrid : public TDrawGrid {
 public:
  using TDrawGrid::TDrawGrid;
  // Text of a cell; cells outside the grid read as empty and ignore writes.
  String Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const String& Value);
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Value);

 protected:
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  struct Cell {
    String text;
    TObject* object = nullptr;
  };
  std::map<std::pair<int, int>, Cell> cells_;
};

}  // namespace forms
