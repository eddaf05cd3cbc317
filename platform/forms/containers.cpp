#include "platform/forms/containers.h"

#include <algorithm>
#include <optional>

namespace forms {
namespace {

void FillColor(win::HDC dc, const TRect& r, TColor color) {
  win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(color));
  win::FillRect(dc, &r, b);
  win::DeleteObject(b);
}

void Line(win::HDC dc, int x1, int y1, int x2, int y2, TColor color) {
  FillColor(dc, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1}, color);
}

}  // namespace

void Frame3D(win::HDC dc, TRect& r, TColor TopColor, TColor BottomColor, int Width) {
  for (int i = 0; i < Width && r.right - r.left > 0 && r.bottom - r.top > 0; ++i) {
    Line(dc, r.left, r.top, r.right - 1, r.top, TopColor);
    Line(dc, r.left, r.top, r.left, r.bottom - 1, TopColor);
    Line(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, BottomColor);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, BottomColor);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
}

// ---- TLabel ------------------------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csOpaque, TControlStyleFlag::csReplicatable});
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Invalidate();
}
void TLabel::SetLayout(TTextLayout Value) {
  layout_ = Value;
  Invalidate();
}
void TLabel::SetAutoSize(bool Value) {
  auto_size_ = Value;
  AdjustBounds();
}
void TLabel::SetWordWrap(bool Value) {
  word_wrap_ = Value;
  AdjustBounds();
  Invalidate();
}
void TLabel::SetShowAccelChar(bool Value) {
  show_accel_char_ = Value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool Value) {
  TControlStyle s = ControlStyle();
  if (Value)
    s.Exclude(TControlStyleFlag::csOpaque);
  else
    s.Include(TControlStyleFlag::csOpaque);
  SetControlStyle(s);
  Invalidate();
}

void TLabel::SetFocusControl(TWinControl* Value) { SetLinked(this, focus_control_, Value); }

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == focus_control_) focus_control_ = nullptr;
}

win::UINT TLabel::TextFormat() const {
  return win::DT_EXPANDTABS | stdpaint::TextAlign(alignment_) | (word_wrap_ ? win::DT_WORDBREAK : 0) |
         (show_accel_char_ ? 0 : win::DT_NOPREFIX);
}

void TLabel::AdjustBounds() {
  if (!auto_size_ || (ComponentState() & rtl::csLoading)) return;
  TRect r{0, 0, Width(), Height()};
  {
    // Measured on the screen's DC unless a paint holds the canvas now.
    win::HDC screen = Canvas()->HandleAllocated() ? nullptr : win::GetDC(nullptr);
    std::optional<CanvasOnDC> lease;
    if (screen) lease.emplace(Canvas(), screen);
    DoDrawText(r, (TextFormat() & ~(win::DT_CENTER | win::DT_RIGHT)) | win::DT_CALCRECT);
    lease.reset();
    if (screen) win::ReleaseDC(nullptr, screen);
  }
  const TSize s{r.right - r.left, r.bottom - r.top};
  int w = KeepsWidth() ? Width() : s.cx, x = Left();
  if (alignment_ == TAlignment::taRightJustify)
    x += Width() - w;
  else if (alignment_ == TAlignment::taCenter)
    x += (Width() - w) / 2;
  SetBounds(x, Top(), w, s.cy);
}

void TLabel::ChangeScale(int M, int D) {
  TGraphicControl::ChangeScale(M, D);
  // A label is made with a font of the screen's density and measured in it before its window is scaled to that
  // density: the box scaled with the layout would run on past its caption.
  AdjustBounds();
}

void TLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      AdjustBounds();
      Invalidate();
      break;
    case CM_DIALOGCHAR:
      if (focus_control_ && show_accel_char_ && IsEnabledInParents() && stdpaint::IsAccel(m.WParam, Text()) &&
          focus_control_->CanFocus()) {
        focus_control_->SetFocus();
        m.Result = 1;
      }
      return;
  }
  TGraphicControl::Dispatch(m);
}

void TLabel::Paint() {
  TRect r = ClientRect();
  if (!Transparent()) FillColor(Canvas()->Handle(), r, Color());
  const win::UINT format = TextFormat();
  if (layout_ != TTextLayout::tlTop) {
    TRect calc = r;
    DoDrawText(calc, format | win::DT_CALCRECT);
    int h = calc.bottom - calc.top;
    r.top = layout_ == TTextLayout::tlBottom ? r.bottom - h : (r.bottom + r.top - h) / 2;
  }
  DoDrawText(r, format);
}

void TLabel::DoDrawText(TRect& Rect, win::UINT Flags) {
  String text = Text();
  // An empty caption (or a lone accelerator mark) still measures one line high.
  if ((Flags & win::DT_CALCRECT) && (text.empty() || (show_accel_char_ && text == u"&"))) text += u' ';
  win::HDC dc = Canvas()->Handle();
  win::HGDIOBJ old = stdpaint::SelectFont(dc, this);
  Flags = DrawTextBiDiModeFlags(Flags);
  if (Flags & win::DT_CALCRECT) {
    win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &Rect, Flags);
  } else {
    win::SetTextColor(dc, ColorToRGB(Font()->Color()));
    win::DrawControlText(dc, text, Rect, Flags, IsEnabledInParents());
  }
  win::SelectObject(dc, old);
}

// ---- TCustomPanel ------------------------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                   TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption, TControlStyleFlag::csOpaque,
                   TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csReplicatable});
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
  // A panel made a dock site lays its clients out with a dock tree unless told not to.
  SetUseDockManager(true);
}

void TCustomPanel::Relayout() {
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelInner(TPanelBevel Value) {
  bevel_inner_ = Value;
  Relayout();
}
void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
  bevel_outer_ = Value;
  Relayout();
}
void TCustomPanel::SetBevelWidth(int Value) {
  bevel_width_ = Value < 1 ? 1 : Value;
  Relayout();
}
void TCustomPanel::SetBorderWidth(int Value) {
  border_width_ = Value < 0 ? 0 : Value;
  Relayout();
}
void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if (Value == BorderStyleOfControl()) return;
  SetBorderStyleOfControl(Value);
  RecreateWnd();
}
void TCustomPanel::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Invalidate();
}
void TCustomPanel::SetVerticalAlignment(TVerticalAlignment Value) {
  vertical_alignment_ = Value;
  Invalidate();
}
void TCustomPanel::SetShowCaption(bool Value) {
  show_caption_ = Value;
  Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  int inset = border_width_ + (bevel_outer_ != TPanelBevel::bvNone ? bevel_width_ : 0) +
              (bevel_inner_ != TPanelBevel::bvNone ? bevel_width_ : 0);
  Rect = {Rect.left + inset, Rect.top + inset, Rect.right - inset, Rect.bottom - inset};
}

void TCustomPanel::Dispatch(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_ENABLEDCHANGED) Invalidate();
  if (m.Msg == CM_DIALOGCHAR && show_caption_ && stdpaint::IsAccel(m.WParam, Text()) && CanFocus()) {
    SelectNext(nullptr, true, true);
    m.Result = 1;
    return;
  }
  TCustomControl::Dispatch(m);
}

void TCustomPanel::Paint() {
  win::HDC dc = Canvas()->Handle();
  TRect r = ClientRect();
  auto bevel = [&](TPanelBevel b) {
    if (b == TPanelBevel::bvNone) return;
    TColor top = b == TPanelBevel::bvLowered ? clBtnShadow : b == TPanelBevel::bvRaised ? clBtnHighlight : Color();
    TColor bottom = b == TPanelBevel::bvLowered ? clBtnHighlight : b == TPanelBevel::bvRaised ? clBtnShadow : Color();
    Frame3D(dc, r, top, bottom, bevel_width_);
  };
  bevel(bevel_outer_);
  Frame3D(dc, r, Color(), Color(), border_width_);
  bevel(bevel_inner_);
  FillColor(dc, r, Color());
  if (!show_caption_) return;
  String text = Text();
  win::HGDIOBJ old = stdpaint::SelectFont(dc, this);
  win::UINT format = win::DT_SINGLELINE | win::DT_EXPANDTABS | stdpaint::TextAlign(alignment_) |
                     (vertical_alignment_ == TVerticalAlignment::taAlignTop      ? win::DT_TOP
                      : vertical_alignment_ == TVerticalAlignment::taAlignBottom ? win::DT_BOTTOM
                                                                                 : win::DT_VCENTER);
  win::SetTextColor(dc, ColorToRGB(Font()->Color()));
  win::DrawControlText(dc, text, r, format, IsEnabledInParents());
  win::SelectObject(dc, old);
}

// ---- TBevel, TShape ----------------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csReplicatable});
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
  shape_ = Value;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle Value) {
  style_ = Value;
  Invalidate();
}

void TBevel::Paint() {
  win::HDC dc = Canvas()->Handle();
  TColor c1 = style_ == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
  TColor c2 = style_ == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
  int w = Width(), h = Height();
  TRect r = ClientRect();
  switch (shape_) {
    case TBevelShape::bsBox: Frame3D(dc, r, c1, c2, 1); break;
    case TBevelShape::bsFrame: {
      TRect outer{0, 0, w - 1, h - 1}, inner{1, 1, w, h};
      Frame3D(dc, outer, c1, c1, 1);
      Frame3D(dc, inner, c2, c2, 1);
      break;
    }
    case TBevelShape::bsTopLine:
      Line(dc, 0, 0, w - 1, 0, c1);
      Line(dc, 0, 1, w - 1, 1, c2);
      break;
    case TBevelShape::bsBottomLine:
      Line(dc, 0, h - 2, w - 1, h - 2, c1);
      Line(dc, 0, h - 1, w - 1, h - 1, c2);
      break;
    case TBevelShape::bsLeftLine:
      Line(dc, 0, 0, 0, h - 1, c1);
      Line(dc, 1, 0, 1, h - 1, c2);
      break;
    case TBevelShape::bsRightLine:
      Line(dc, w - 2, 0, w - 2, h - 1, c1);
      Line(dc, w - 1, 0, w - 1, h - 1, c2);
      break;
    case TBevelShape::bsSpacer: break;
  }
}

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner), pen_(new TPen), brush_(new TBrush) {
  SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csReplicatable});
  SetBounds(0, 0, 65, 65);
  pen_->OnChange = [this](TObject*) { Invalidate(); };
  brush_->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() {
  delete pen_;
  delete brush_;
}

void TShape::SetShape(TShapeType Value) {
  shape_ = Value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->Assign(pen_);
  c->Brush()->Assign(brush_);
  int pw = pen_->Width();
  int x = pw / 2, y = x, w = Width() - pw + 1, h = Height() - pw + 1;
  if (pw == 0) --w, --h;
  int s = std::min(w, h);
  if (shape_ == TShapeType::stSquare || shape_ == TShapeType::stRoundSquare || shape_ == TShapeType::stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (shape_) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare: c->Rectangle(x, y, x + w, y + h); break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare: c->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle: c->Ellipse(x, y, x + w, y + h); break;
  }
}

// ---- Group boxes -------------------------------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                   TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks,
                   TControlStyleFlag::csReplicatable});
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.WindowClass.style &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  Rect.top += stdpaint::TextHeightOf(this);
  Rect = {Rect.left + 2, Rect.top + 2, Rect.right - 2, Rect.bottom - 2};
}

void TCustomGroupBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:  // the caption greys
      Invalidate();
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      Realign();
      return;
    case CM_DIALOGCHAR:
      if (stdpaint::IsAccel(m.WParam, Text()) && CanFocus()) {
        SelectNext(nullptr, true, true);
        m.Result = 1;
      }
      return;
  }
  TCustomControl::Dispatch(m);
}

void TCustomGroupBox::Paint() {
  win::HDC dc = Canvas()->Handle();
  TRect rc = ClientRect();
  FillColor(dc, rc, Color());
  win::HGDIOBJ old = stdpaint::SelectFont(dc, this);
  win::SetTextColor(dc, ColorToRGB(Font()->Color()));
  win::HBRUSH back = win::CreateSolidBrush(ColorToRGB(Color()));
  win::DrawGroupBox(dc, rc, Text(), back, IsEnabledInParents());
  win::DeleteObject(back);
  win::SelectObject(dc, old);
}

// ---- TRadioGroup -------------------------------------------------------------------------------------------------

// A radio button of a radio group: its clicks become the group's.
class TGroupButton : public TRadioButton {
 public:
  TGroupButton(TRadioGroup* group) : TRadioButton(group), group_(group) {}
  void Click() override {
    if (in_click_) return;
    in_click_ = true;
    rtl::ScopeExit clicked([this] { in_click_ = false; });
    TRadioButton::Click();
    group_->ButtonClick(this);
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_COMMAND && ((m.WParam >> 16) & 0xFFFF) == win::BN_CLICKED && !group_->CanModify()) return;
    TRadioButton::Dispatch(m);
  }

 private:
  TRadioGroup* group_;
  bool in_click_ = false;
};

TRadioGroup::TRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner), items_(new rtl::TStringList) {
  SetControlStyle(ControlStyle() - TControlStyle{TControlStyleFlag::csAcceptsControls});
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TRadioGroup::~TRadioGroup() {
  items_->OnChange = nullptr;
  delete items_;
}

TRadioButton* TRadioGroup::Buttons(int Index) const {
  return Index >= 0 && Index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(Index)] : nullptr;
}

void TRadioGroup::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomGroupBox::Notification(AComponent, Operation);
  // A button freed by anyone (the group's own teardown included) leaves the list.
  if (Operation == rtl::opRemove)
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), AComponent), buttons_.end());
}

void TRadioGroup::SetColumns(int Value) {
  Value = std::clamp(Value, 1, 16);
  if (Value == columns_) return;
  columns_ = Value;
  ArrangeButtons();
  Invalidate();
}

void TRadioGroup::ItemsChanged() {
  if (item_index_ >= items_->Count()) item_index_ = items_->Count() - 1;
  updating_ = true;
  while (static_cast<int>(buttons_.size()) < items_->Count()) {
    auto* b = new TGroupButton(this);
    b->SetParent(this);
    buttons_.push_back(b);
  }
  while (static_cast<int>(buttons_.size()) > items_->Count()) {
    TRadioButton* b = buttons_.back();
    buttons_.pop_back();
    b->Free();
  }
  for (int i = 0; i < items_->Count(); ++i) {
    TRadioButton* b = buttons_[static_cast<std::size_t>(i)];
    b->SetCaption(items_->Strings(i));
    b->SetEnabled(Enabled());
  }
  if (item_index_ >= 0) buttons_[static_cast<std::size_t>(item_index_)]->SetChecked(true);
  for (int i = 0; i < items_->Count(); ++i)
    if (i != item_index_) buttons_[static_cast<std::size_t>(i)]->SetChecked(false);
  updating_ = false;
  ArrangeButtons();
  Invalidate();
}

void TRadioGroup::ArrangeButtons() {
  if (buttons_.empty()) return;
  int text_h = stdpaint::TextHeightOf(this);
  int count = static_cast<int>(buttons_.size());
  int per_col = (count + columns_ - 1) / columns_;
  int button_w = (Width() - 10) / columns_;
  int room = Height() - text_h - 5;
  int button_h = std::max(room / per_col, 0);
  int top_margin = text_h + 1 + (room % per_col) / 2;
  for (int i = 0; i < count; ++i)
    buttons_[static_cast<std::size_t>(i)]->SetBounds((i / per_col) * button_w + 8,
                                                     (i % per_col) * button_h + top_margin, button_w, button_h);
}

void TRadioGroup::ButtonClick(TRadioButton* Button) {
  if (updating_) return;
  auto it = std::find(buttons_.begin(), buttons_.end(), Button);
  if (it == buttons_.end()) return;
  item_index_ = static_cast<int>(it - buttons_.begin());
  Changed();
  Click();
}

void TRadioGroup::SetItemIndex(int Value) {
  if (Value < -1) Value = -1;
  if (Value >= items_->Count()) Value = items_->Count() - 1;
  if (Value == item_index_) return;
  if (TRadioButton* old = Buttons(item_index_)) old->SetChecked(false);
  item_index_ = Value;
  if (TRadioButton* now = Buttons(item_index_)) now->SetChecked(true);
}

void TRadioGroup::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_SIZE:
    case CM_FONTCHANGED:
      TCustomGroupBox::Dispatch(m);
      ArrangeButtons();
      return;
    case CM_ENABLEDCHANGED:
      for (TRadioButton* b : buttons_) b->SetEnabled(Enabled());
      break;
  }
  TCustomGroupBox::Dispatch(m);
}

// ---- TScrollBox ---------------------------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                   TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                   TControlStyleFlag::csDoubleClicks});
  SetBorderStyleOfControl(TBorderStyle::bsSingle);
  SetBounds(0, 0, 185, 41);
  SetAutoScroll(true);
}

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  if (Value == BorderStyleOfControl()) return;
  SetBorderStyleOfControl(Value);
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params) {
  TScrollingWinControl::CreateParams(Params);
  Params.WindowClass.style &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

// ---- TSplitter ---------------------------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(TAlign::alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

TControl* TSplitter::FindControl() const {
  TWinControl* p = Parent();
  if (!p) return nullptr;
  TPoint at{Left(), Top()};
  switch (Align()) {
    case TAlign::alLeft: --at.x; break;
    case TAlign::alRight: at.x += Width(); break;
    case TAlign::alTop: --at.y; break;
    case TAlign::alBottom: at.y += Height(); break;
    default: return nullptr;
  }
  bool before = Align() == TAlign::alLeft || Align() == TAlign::alTop;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    // A collapsed neighbour still counts, on its side of the splitter.
    if (r.right == r.left) (before ? r.left : r.right) += before ? -1 : 1;
    if (r.bottom == r.top) (before ? r.top : r.bottom) += before ? -1 : 1;
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) return c;
  }
  return nullptr;
}

void TSplitter::RequestAlign() {
  TGraphicControl::RequestAlign();
  // The cursor follows the direction, unless code chose another one.
  if (Cursor() == crHSplit || Cursor() == crVSplit) SetCursor(Horizontal() ? crVSplit : crHSplit);
}

bool TSplitter::CanResize(int& NewSize) {
  bool accept = true;
  if (OnCanResize) OnCanResize(this, NewSize, accept);
  return accept;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  control_ = FindControl();
  down_pos_ = {X, Y};
  if (!control_) return;
  TWinControl* p = Parent();
  bool h = Horizontal();
  max_size_ = (h ? p->ClientHeight() : p->ClientWidth()) - min_size_;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (!c->Visible()) continue;
    if (h ? (c->Align() == TAlign::alTop || c->Align() == TAlign::alBottom)
          : (c->Align() == TAlign::alLeft || c->Align() == TAlign::alRight))
      max_size_ -= h ? c->Height() : c->Width();
  }
  max_size_ += h ? control_->Height() : control_->Width();
  old_size_ = new_size_ = h ? control_->Height() : control_->Width();
  dragging_ = true;
  split_ = 0;
  // The press alone resizes nothing: the size it gives is applied when the mouse moves or comes up, so a splitter
  // that takes a click for a command of its own can still give its control the size it chooses.
  UpdateSize(X, Y, false);
}

void TSplitter::DrawLine() {
  // An inverted band where the splitter would go; drawing it twice removes it.
  TWinControl* p = Parent();
  if (!p || !p->HandleAllocated()) return;
  line_visible_ = !line_visible_;
  win::HDC dc = win::GetDC(p->Handle());
  int x = Left(), y = Top();
  (Horizontal() ? y : x) += split_;
  win::PatBlt(dc, x, y, Width(), Height(), win::DSTINVERT);
  win::ReleaseDC(p->Handle(), dc);
}

void TSplitter::UpdateSize(int X, int Y, bool Live) {
  int split = Horizontal() ? Y - down_pos_.y : X - down_pos_.x;
  bool grows_left = Align() == TAlign::alLeft || Align() == TAlign::alTop;
  int current = Horizontal() ? control_->Height() : control_->Width();
  int size = grows_left ? current + split : current - split;
  int new_size = std::clamp(size, min_size_, std::max(max_size_, min_size_));
  // The line stops where the size stops.
  if (size != new_size) split += grows_left ? new_size - size : size - new_size;
  if (!CanResize(new_size)) return;
  if (auto_snap_ && new_size <= min_size_) new_size = 0;
  bool line = resize_style_ == TResizeStyle::rsLine || resize_style_ == TResizeStyle::rsPattern;
  if (line && line_visible_) DrawLine();
  new_size_ = new_size;
  split_ = split;
  if (Live && resize_style_ == TResizeStyle::rsUpdate) Apply();
  if (line) DrawLine();
}

void TSplitter::StopSizing(bool Apply) {
  if (line_visible_) DrawLine();
  dragging_ = false;
  if (Apply && control_) this->Apply();
  control_ = nullptr;
}

void TSplitter::Apply() {
  if (!control_ || new_size_ == old_size_) return;
  TWinControl* p = Parent();
  // The control is sized with alignment on, so that it leads the alignment that follows: a control of no height or
  // width that comes back stands at the splitter's own place, and it must come before the splitter there, not after
  // it because the splitter is older.
  switch (Align()) {
    case TAlign::alLeft: control_->SetWidth(new_size_); break;
    case TAlign::alTop: control_->SetHeight(new_size_); break;
    case TAlign::alRight:
      control_->SetBounds(control_->Left() + control_->Width() - new_size_, control_->Top(), new_size_,
                          control_->Height());
      break;
    case TAlign::alBottom:
      control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - new_size_, control_->Width(),
                          new_size_);
      break;
    default: break;
  }
  p->Realign();
  old_size_ = new_size_;
  if (OnMoved) OnMoved(this);
}

void TSplitter::ResizeControlTo(TControl* Control, int NewSize) {
  if (!Control || !Parent() || dragging_) return;
  control_ = Control;
  old_size_ = Horizontal() ? Control->Height() : Control->Width();
  new_size_ = NewSize;
  Apply();
  control_ = nullptr;
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (dragging_ && control_ && Shift.Contains(TShiftStateFlag::ssLeft)) UpdateSize(X, Y, true);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (dragging_) StopSizing(true);
}

void TSplitter::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_CANCELMODE:
      // Capture lost: the drag ends where it was.
      if (dragging_) StopSizing(true);
      break;
    case CM_DIALOGKEY:
      // Esc during a drag drops it: the line goes, the size stays as it was.
      if (dragging_ && m.WParam == win::VK_ESCAPE) {
        StopSizing(false);
        m.Result = 1;
        return;
      }
      break;
  }
  TGraphicControl::Dispatch(m);
}

void TSplitter::Paint() {
  FillColor(Canvas()->Handle(), ClientRect(), Color());
  if (OnPaint) OnPaint(this);
}

}  // namespace forms
