#pragma once
// Containers and windowless decorations of the class library: labels, panels with bevels, group boxes, radio
// groups (one radio button per item), bevels, shapes, scroll boxes whose bars follow their children, and
// splitters that resize the control beside them.
#include "platform/forms/buttons.h"
#include "platform/forms/forms.h"

namespace forms {

// ---- TLabel ------------------------------------------------------------------------------------------------------
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout Value);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool Value);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool Value);
  bool Transparent() const { return !ControlStyle().Contains(TControlStyleFlag::csOpaque); }
  void SetTransparent(bool Value);
  bool ShowAccelChar() const { return show_accel_char_; }
  void SetShowAccelChar(bool Value);
  // Alt plus the caption's accelerator focuses this control.
  TWinControl* FocusControl() const { return focus_control_; }
  void SetFocusControl(TWinControl* Value);
  // With AutoSize, the bounds follow the caption (the width too unless KeepsWidth).
  void AdjustBounds();
  // Scaled with its window, an auto-sized label measures its caption again.
  void ChangeScale(int M, int D) override;

 protected:
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  win::UINT TextFormat() const;
  // Draws the caption into Rect on the canvas, or with DT_CALCRECT in Flags measures it into Rect: painting and
  // auto-size both go through it, so a label that draws its caption otherwise is sized by the same rules.
  virtual void DoDrawText(TRect& Rect, win::UINT Flags);
  // Whether auto-size keeps the width it has: so for a wrapped caption, which wraps within that width. A label
  // whose wrapping only sets a limit answers false and narrows to its widest line.
  virtual bool KeepsWidth() const { return word_wrap_; }

 private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
  TTextLayout layout_ = TTextLayout::tlTop;
  bool auto_size_ = true, word_wrap_ = false, show_accel_char_ = true;
  TWinControl* focus_control_ = nullptr;
};

// ---- Bevels and panels -------------------------------------------------------------------------------------------
enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TPanelBevel BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TPanelBevel Value);
  TPanelBevel BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TPanelBevel Value);
  int BevelWidth() const { return bevel_width_; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int Value);
  TBorderStyle BorderStyle() const { return BorderStyleOfControl(); }
  void SetBorderStyle(TBorderStyle Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TVerticalAlignment VerticalAlignment() const { return vertical_alignment_; }
  void SetVerticalAlignment(TVerticalAlignment Value);
  bool ShowCaption() const { return show_caption_; }
  void SetShowCaption(bool Value);

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;

 private:
  void Relayout();
  TPanelBevel bevel_inner_ = TPanelBevel::bvNone, bevel_outer_ = TPanelBevel::bvRaised;
  int bevel_width_ = 1, border_width_ = 0;
  TAlignment alignment_ = TAlignment::taCenter;
  TVerticalAlignment vertical_alignment_ = TVerticalAlignment::taVerticalCenter;
  bool show_caption_ = true;
};
class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
};

// The raised/lowered frame of a rectangle with a bevel width (Frame3D of the class library); r shrinks inside it.
void Frame3D(win::HDC dc, TRect& r, TColor TopColor, TColor BottomColor, int Width);

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape Value);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape shape_ = TBevelShape::bsBox;
  TBevelStyle style_ = TBevelStyle::bsLowered;
};

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType Value);
  TPen* Pen() const { return pen_; }
  void SetPen(TPen* Value) { pen_->Assign(Value); }
  TBrush* Brush() const { return brush_; }
  void SetBrush(TBrush* Value) { brush_->Assign(Value); }

 protected:
  void Paint() override;

 private:
  TShapeType shape_ = TShapeType::stRectangle;
  TPen* pen_;
  TBrush* brush_;
};

// ---- Group boxes -------------------------------------------------------------------------------------------------
class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Dispatch(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};
class TGroupBox : public TCustomGroupBox {
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

class TRadioGroup : public TCustomGroupBox {
 public:
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;
  rtl::TStrings* Items() const { return items_; }
  void SetItems(rtl::TStrings* Value) { items_->Assign(Value); }
  // -1: no button checked. Other values are clamped to the items; a change checks the button, which fires OnClick.
  int ItemIndex() const { return item_index_; }
  void SetItemIndex(int Value);
  int Columns() const { return columns_; }
  void SetColumns(int Value);
  // The radio button of an item (nullptr out of range).
  TRadioButton* Buttons(int Index) const;

 protected:
  void Dispatch(TMessage& Message) override;
  // False refuses a change of the checked button by the user.
  virtual bool CanModify() { return true; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TGroupButton;
  void ItemsChanged();
  void ArrangeButtons();
  void ButtonClick(TRadioButton* Button);
  rtl::TStringList* items_;
  std::vector<TRadioButton*> buttons_;
  int item_index_ = -1, columns_ = 1;
  bool updating_ = false;
};

// ---- Scroll box --------------------------------------------------------------------------------------------------

class TScrollBox : public TScrollingWinControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  TBorderStyle BorderStyle() const { return BorderStyleOfControl(); }
  void SetBorderStyle(TBorderStyle Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
};

// ---- Splitter ----------------------------------------------------------------------------------------------------
enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  // The smallest size of the control being resized; AutoSnap collapses it to 0 below that.
  int MinSize() const { return min_size_; }
  void SetMinSize(int Value) { min_size_ = Value < 1 ? 1 : Value; }
  bool AutoSnap() const { return auto_snap_; }
  void SetAutoSnap(bool Value) { auto_snap_ = Value; }
  TResizeStyle ResizeStyle() const { return resize_style_; }
  void SetResizeStyle(TResizeStyle Value) { resize_style_ = Value; }
  // The control the splitter resizes (found when dragging starts), nullptr when none.
  TControl* ResizeControl() const { return control_; }
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  // Called when the splitter has painted its face, to draw over it.
  TNotifyEvent OnPaint;

 protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Paint() override;
  void RequestAlign() override;
  virtual bool CanResize(int& NewSize);
  // The size the running drag gives its control when it ends; nothing without a drag.
  void SetNewSize(int Value) {
    if (dragging_) new_size_ = Value;
  }
  // Gives Control the size NewSize at once, as a finished drag does (OnMoved included).
  void ResizeControlTo(TControl* Control, int NewSize);
  // Where the mouse went down for the last drag, in client coordinates.
  TPoint DownPos() const { return down_pos_; }

 private:
  TControl* FindControl() const;
  // Works out the size the mouse at X, Y gives; Live applies it at once when the style updates as it goes.
  void UpdateSize(int X, int Y, bool Live);
  void Apply();
  void DrawLine();
  void StopSizing(bool Apply);
  bool Horizontal() const { return Align() == TAlign::alTop || Align() == TAlign::alBottom; }
  TControl* control_ = nullptr;
  int min_size_ = 30, max_size_ = 0, old_size_ = 0, new_size_ = 0, split_ = 0;
  TPoint down_pos_{};
  bool auto_snap_ = true, dragging_ = false, line_visible_ = false;
  TResizeStyle resize_style_ = TResizeStyle::rsPattern;
};

}  // namespace forms
