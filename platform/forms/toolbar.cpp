#include "platform/forms/toolbar.h"

#include <algorithm>

#include "platform/forms/menus.h"
#include "platform/forms/ncborder.h"
#include "platform/win/flagsets.h"

namespace forms {
namespace {
constexpr int kSeparatorWidth = 8, kDropArrowWidth = 12;
}

// ---- TToolButton -------------------------------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(
      {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks});
  SetBounds(0, 0, 23, 22);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetParent(TWinControl* AParent) {
  if (TToolBar* old = ToolBar()) old->RemoveButton(this);
  TGraphicControl::SetParent(AParent);
  if (TToolBar* bar = ToolBar()) bar->AddButton(this);
}

int TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar) return -1;
  auto it = std::find(bar->buttons_.begin(), bar->buttons_.end(), this);
  return it == bar->buttons_.end() ? -1 : static_cast<int>(it - bar->buttons_.begin());
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
  style_ = Value;
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
  Invalidate();
}
void TToolButton::SetImageIndex(int Value) {
  image_index_ = Value;
  Invalidate();
}
void TToolButton::SetMarked(bool Value) {
  marked_ = Value;
  Invalidate();
}
void TToolButton::SetIndeterminate(bool Value) {
  indeterminate_ = Value;
  Invalidate();
}
void TToolButton::SetWrap(bool Value) {
  wrap_ = Value;
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

void TToolButton::SetDown(bool Value) {
  if (down_ == Value) return;
  if (!Value && grouped_ && !allow_all_up_ && style_ == TToolButtonStyle::tbsCheck) {
    // The last one down of a group stays down.
    bool other_down = false;
    if (TToolBar* bar = ToolBar())
      for (TToolButton* b : bar->buttons_) other_down |= b != this && b->grouped_ && b->down_;
    if (!other_down) return;
  }
  down_ = Value;
  Invalidate();
  if (!Value || !grouped_ || !ToolBar()) return;
  // The group is the run of grouped check buttons around this one.
  auto& list = ToolBar()->buttons_;
  int at = Index();
  auto in_group = [](TToolButton* b) { return b->grouped_ && b->style_ == TToolButtonStyle::tbsCheck; };
  for (int i = at - 1; i >= 0 && in_group(list[static_cast<std::size_t>(i)]); --i)
    list[static_cast<std::size_t>(i)]->down_ = false, list[static_cast<std::size_t>(i)]->Invalidate();
  for (int i = at + 1; i < static_cast<int>(list.size()) && in_group(list[static_cast<std::size_t>(i)]); ++i)
    list[static_cast<std::size_t>(i)]->down_ = false, list[static_cast<std::size_t>(i)]->Invalidate();
}

void TToolButton::Click() {
  if (style_ == TToolButtonStyle::tbsCheck) SetDown(!down_);
  TGraphicControl::Click();
}

void TToolButton::Dispatch(TMessage& m) {
  if ((m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) && m.LParam == 0) {
    bool hot = m.Msg == CM_MOUSEENTER && IsEnabledInParents();
    if (hot != hot_) {
      hot_ = hot;
      Invalidate();
    }
  }
  TGraphicControl::Dispatch(m);
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !IsEnabledInParents()) return;
  if (style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider) return;
  if (style_ == TToolButtonStyle::tbsDropDown && dropdown_menu_ && X >= Width() - kDropArrowWidth) {
    TPoint at = ClientToScreen({0, Height()});
    TToolBar* bar = ToolBar();
    if (bar) bar->NotifyButton(TBN_DROPDOWN, Index());
    dropdown_menu_->Popup(at.x, at.y);  // returns when the menu has closed
    if (bar && bar->HandleAllocated()) bar->Perform(CN_DROPDOWNCLOSED, 0, 0);
    return;
  }
  pressed_ = true;
  Invalidate();
}

void TToolButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!Shift.Contains(TShiftStateFlag::ssLeft) || !IsEnabledInParents()) return;
  bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (inside != hot_) {
    hot_ = inside;
    Invalidate();
  }
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!pressed_ || Button != TMouseButton::mbLeft) return;
  pressed_ = false;
  Invalidate();
  if (X >= 0 && Y >= 0 && X < Width() && Y < Height()) Click();
}

TCustomDrawState TToolButton::DrawState() const {
  TCustomDrawState st;
  if (down_) st.Include(TCustomDrawStateFlag::cdsChecked);
  if (pressed_ && hot_) st.Include(TCustomDrawStateFlag::cdsSelected);
  if (!IsEnabledInParents()) st.Include(TCustomDrawStateFlag::cdsDisabled).Include(TCustomDrawStateFlag::cdsGrayed);
  if (hot_) st.Include(TCustomDrawStateFlag::cdsHot);
  if (marked_) st.Include(TCustomDrawStateFlag::cdsMarked);
  if (indeterminate_) st.Include(TCustomDrawStateFlag::cdsIndeterminate);
  return st;
}

void TToolButton::Paint() {
  TToolBar* bar = ToolBar();
  TTBCustomDrawFlags flags;
  bool default_draw = true;
  // The events draw on the bar's canvas in bar coordinates over the same DC.
  auto events = [&](TCustomDrawStage stage) {
    if (!bar ||
        (!bar->OnAdvancedCustomDrawButton && !(stage == TCustomDrawStage::cdPrePaint && bar->OnCustomDrawButton)))
      return;
    win::HDC dc = Canvas()->Handle();
    int saved = win::SaveDC(dc);
    win::OffsetViewportOrgEx(dc, -Left(), -Top(), nullptr);
    bool draw = true;
    {
      rtl::ScopeExit restore([&] { win::RestoreDC(dc, saved); });
      CanvasOnDC lease(bar->canvas_, dc);
      if (stage == TCustomDrawStage::cdPrePaint && bar->OnCustomDrawButton)
        bar->OnCustomDrawButton(bar, this, DrawState(), draw);
      if (draw && bar->OnAdvancedCustomDrawButton)
        bar->OnAdvancedCustomDrawButton(bar, this, DrawState(), stage, flags, draw);
    }
    if (stage == TCustomDrawStage::cdPrePaint) default_draw = draw;
  };
  events(TCustomDrawStage::cdPrePaint);
  if (default_draw) PaintDefault(flags);
  events(TCustomDrawStage::cdPostPaint);
}

void TToolButton::PaintDefault(TTBCustomDrawFlags Flags) {
  win::HDC dc = Canvas()->Handle();
  TRect r = ClientRect();
  TToolBar* bar = ToolBar();
  if (style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider) {
    if (style_ == TToolButtonStyle::tbsDivider) {
      win::RECT line{r.right / 2 - 1, r.top, r.right / 2 + 1, r.bottom};
      win::DrawEdge(dc, &line, win::EDGE_ETCHED, win::BF_LEFT);
    }
    return;
  }
  bool enabled = IsEnabledInParents(), flat = !bar || bar->Flat();
  bool sunken = down_ || (pressed_ && hot_);
  if (down_ && !pressed_) {
    win::RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    win::FillRect(dc, &in, win::GetSysColorBrush(win::COLOR_3DLIGHT));
  }
  if (marked_ || indeterminate_) {
    win::RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    win::FillRect(dc, &in, win::GetSysColorBrush(marked_ ? win::COLOR_HIGHLIGHT : win::COLOR_3DLIGHT));
  }
  win::RECT edge = r;
  if (style_ == TToolButtonStyle::tbsDropDown) edge.right -= kDropArrowWidth;
  bool edges = !Flags.Contains(TTBCustomDrawFlag::tbNoEdges);
  if (edges && sunken)
    win::DrawEdge(dc, &edge, win::BDR_SUNKENOUTER, win::BF_RECT);
  else if (edges && (!flat || (hot_ && enabled)))
    win::DrawEdge(dc, &edge, win::BDR_RAISEDINNER, win::BF_RECT);
  if (style_ == TToolButtonStyle::tbsDropDown) {
    win::RECT arrow{r.right - kDropArrowWidth, r.top, r.right, r.bottom};
    if (!flat || hot_) win::DrawEdge(dc, &arrow, win::BDR_RAISEDINNER, win::BF_RECT);
    int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    for (int i = 0; i < 3; ++i) {
      win::RECT row{cx - 2 + i, cy - 1 + i, cx + 3 - i, cy + i};
      win::FillRect(dc, &row, win::GetSysColorBrush(enabled ? win::COLOR_BTNTEXT : win::COLOR_GRAYTEXT));
    }
  }
  int shift = sunken ? 1 : 0;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  bool captions = bar && bar->ShowCaptions();
  int iw = images && image_index_ >= 0 ? images->Width() : 0, ih = images && image_index_ >= 0 ? images->Height() : 0;
  int content_right = edge.right;
  if (iw) {
    int x = bar->List() ? edge.left + 3 : (edge.left + content_right - iw) / 2;
    int y = bar->List() || !captions ? (r.bottom - ih) / 2 : r.top + 3;
    images->Draw(Canvas(), x + shift, y + shift, image_index_, enabled);
  }
  if (captions) {
    String text = Text();
    win::HGDIOBJ old = stdpaint::SelectFont(dc, this);
    win::RECT tr = bar->List() ? win::RECT{edge.left + 3 + iw + 3, r.top, content_right - 2, r.bottom}
                               : win::RECT{edge.left, r.top + 3 + ih, content_right, r.bottom - 2};
    tr = {tr.left + shift, tr.top + shift, tr.right + shift, tr.bottom + shift};
    win::SetTextColor(dc, ColorToRGB(Font()->Color()));
    win::DrawControlText(
        dc, text, tr,
        win::DT_SINGLELINE | (bar->List() ? win::DT_LEFT | win::DT_VCENTER : win::DT_CENTER | win::DT_TOP), enabled);
    win::SelectObject(dc, old);
  }
}

// ---- TToolBar ----------------------------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                   TControlStyleFlag::csClickEvents, TControlStyleFlag::csDoubleClicks});
  // The bar paints (and offers its custom drawing) even without buttons.
  SetControlState(ControlState() + TControlState{TControlStateFlag::csCustomPaint});
  SetColor(clBtnFace);
  SetBounds(0, 0, 150, 29);
  SetAlign(TAlign::alTop);
}

TToolBar::~TToolBar() { delete canvas_; }

int TToolBar::EdgeWidth(TEdgeBorder Side) const {
  if (!edge_borders_.Contains(Side)) return 0;
  return (edge_inner_ != TEdgeStyle::esNone ? 1 : 0) + (edge_outer_ != TEdgeStyle::esNone ? 1 : 0);
}

void TToolBar::FrameChanged() {
  if (HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpRecalcFrame);
  ArrangeButtons();
}

void TToolBar::SetEdgeBorders(TEdgeBorders Value) {
  edge_borders_ = Value;
  FrameChanged();
}
void TToolBar::SetEdgeInner(TEdgeStyle Value) {
  edge_inner_ = Value;
  FrameChanged();
}
void TToolBar::SetEdgeOuter(TEdgeStyle Value) {
  edge_outer_ = Value;
  FrameChanged();
}
void TToolBar::SetBorderWidth(int Value) {
  border_width_ = std::max(Value, 0);
  FrameChanged();
}

bool TToolBar::CustomDrawBar(win::HDC DC, TCustomDrawStage Stage) {
  bool plain = Stage == TCustomDrawStage::cdPrePaint && OnCustomDraw;
  if (!plain && !OnAdvancedCustomDraw) return true;
  CanvasOnDC lease(canvas_, DC);
  bool draw = true;
  TRect r = ClientRect();
  if (plain) OnCustomDraw(this, r, draw);
  if (draw && OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, r, Stage, draw);
  return draw;
}

void TToolBar::PaintWindow(win::HDC DC) {
  if (!CustomDrawBar(DC, TCustomDrawStage::cdPrePaint)) return;
  TRect r = ClientRect();
  win::FillRect(DC, &r, Brush()->Handle());
}

TToolButton* TToolBar::Buttons(int Index) const {
  if (Index < 0 || Index >= ButtonCount()) rtl::TList::Error(rtl::kListIndexError, Index);
  return buttons_[static_cast<std::size_t>(Index)];
}

void TToolBar::AddButton(TToolButton* Button) {
  // A new button goes before the first one at or right of its position: code appends one by giving it a Left
  // beyond the last button before setting its parent.
  auto it = std::find_if(buttons_.begin(), buttons_.end(), [&](TToolButton* b) { return b->Left() >= Button->Left(); });
  buttons_.insert(it, Button);
  ArrangeButtons();
}

void TToolBar::RemoveButton(TToolButton* Button) {
  const int index = Button->Index();
  buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), Button), buttons_.end());
  // Told once the button is out of the list, so that what the window procedure asks of the bar no longer finds it.
  if (index >= 0 && !(ComponentState() & rtl::csDestroying)) NotifyButton(TBN_DELETINGBUTTON, index);
  ArrangeButtons();
}

void TToolBar::NotifyButton(win::UINT Code, int Index) {
  if (!HandleAllocated()) return;
  NMTOOLBAR nm;
  nm.hdr.hwndFrom = Handle();
  nm.hdr.code = Code;
  nm.iItem = Index;
  Perform(CN_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&nm));
}

void TToolBar::SetButtonWidth(int Value) {
  button_width_ = std::max(Value, 0);
  ArrangeButtons();
}
void TToolBar::SetButtonHeight(int Value) {
  button_height_ = std::max(Value, 0);
  ArrangeButtons();
}
void TToolBar::SetFlat(bool Value) {
  flat_ = Value;
  Invalidate();
}
void TToolBar::SetShowCaptions(bool Value) {
  show_captions_ = Value;
  ArrangeButtons();
}
void TToolBar::SetList(bool Value) {
  list_ = Value;
  ArrangeButtons();
}
void TToolBar::SetWrapable(bool Value) {
  wrapable_ = Value;
  ArrangeButtons();
}
void TToolBar::SetImages(TCustomImageList* Value) {
  SetLinked(this, images_, Value);
  ArrangeButtons();
}

void TToolBar::SetHotImages(TCustomImageList* Value) {
  if (SetLinked(this, hot_images_, Value)) Invalidate();
}
void TToolBar::SetDisabledImages(TCustomImageList* Value) {
  if (SetLinked(this, disabled_images_, Value)) Invalidate();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == hot_images_) hot_images_ = nullptr;
  if (Operation == rtl::opRemove && AComponent == disabled_images_) disabled_images_ = nullptr;
  if (Operation == rtl::opRemove && AComponent == images_) {
    images_ = nullptr;
    Invalidate();
  }
}

void TToolBar::ArrangeButtons() {
  if (arranging_) return;
  arranging_ = true;
  int w = button_width_, h = button_height_;
  if (images_) {
    w = std::max(w, images_->Width() + 7);
    h = std::max(h, images_->Height() + 6);
  }
  if (show_captions_) {
    int th = stdpaint::TextHeightOf(this);
    if (list_)
      h = std::max(h, th + 6);
    else
      h = std::max(h, (images_ ? images_->Height() : 0) + th + 8);
  }
  int width = ClientWidth(), x = 0, y = 2;
  for (TToolButton* b : buttons_) {
    if (!b->Visible()) continue;
    int bw = w;
    if (b->Style() == TToolButtonStyle::tbsSeparator || b->Style() == TToolButtonStyle::tbsDivider) {
      bw = kSeparatorWidth;
    } else {
      if (show_captions_ && list_)
        bw = std::max(w, (images_ ? images_->Width() + 3 : 0) +
                             stdpaint::TextSizeOf(b, b->Text(), win::DT_SINGLELINE).cx + 9);
      if (b->Style() == TToolButtonStyle::tbsDropDown) bw += kDropArrowWidth;
    }
    if (wrapable_ && x > 0 && x + bw > width) x = 0, y += h;
    b->SetBounds(x, y, bw, h);
    x += bw;
    if (b->Wrap()) x = 0, y += h;
  }
  arranging_ = false;
}

void TToolBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case TB_BUTTONCOUNT: m.Result = ButtonCount(); return;
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(m.LParam);
      int i = static_cast<int>(m.WParam);
      m.Result = out && i >= 0 && i < ButtonCount();
      if (!m.Result) return;
      TToolButton* b = buttons_[static_cast<std::size_t>(i)];
      *out = TBBUTTON{};
      out->iBitmap = b->ImageIndex();
      out->idCommand = i;
      out->fsState = static_cast<win::BYTE>(
          (b->Down() ? TBSTATE_CHECKED : 0) | (b->Enabled() ? TBSTATE_ENABLED : 0) |
          (b->Visible() ? 0 : TBSTATE_HIDDEN) | (b->Indeterminate() ? TBSTATE_INDETERMINATE : 0) |
          (b->Wrap() ? TBSTATE_WRAP : 0) | (b->Marked() ? TBSTATE_MARKED : 0) |
          (b->DrawState().Contains(TCustomDrawStateFlag::cdsSelected) ? TBSTATE_PRESSED : 0));
      switch (b->Style()) {
        case TToolButtonStyle::tbsCheck:
          out->fsStyle = static_cast<win::BYTE>(BTNS_CHECK | (b->Grouped() ? BTNS_GROUP : 0));
          break;
        case TToolButtonStyle::tbsDropDown: out->fsStyle = BTNS_DROPDOWN; break;
        case TToolButtonStyle::tbsSeparator:
        case TToolButtonStyle::tbsDivider: out->fsStyle = BTNS_SEP; break;
        case TToolButtonStyle::tbsButton: break;
      }
      out->dwData = reinterpret_cast<win::DWORD_PTR>(b);
      out->iString = -1;
      return;
    }
    case TB_GETITEMRECT: {
      auto* out = reinterpret_cast<win::RECT*>(m.LParam);
      int i = static_cast<int>(m.WParam);
      m.Result = out && i >= 0 && i < ButtonCount();
      if (m.Result) *out = buttons_[static_cast<std::size_t>(i)]->BoundsRect();
      return;
    }
    case TB_GETBUTTONTEXTW: {
      int i = static_cast<int>(m.WParam);
      if (i < 0 || i >= ButtonCount()) {
        m.Result = -1;
        return;
      }
      String t = buttons_[static_cast<std::size_t>(i)]->Text();
      if (auto* out = reinterpret_cast<char16_t*>(m.LParam)) {
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
      }
      m.Result = static_cast<win::LRESULT>(t.size());
      return;
    }
    case TB_GETIMAGELIST: m.Result = images_ ? reinterpret_cast<win::LRESULT>(images_->Handle()) : 0; return;
    case win::WM_SIZE:
      TWinControl::Dispatch(m);
      ArrangeButtons();
      return;
    case win::WM_PAINT:
      if (!m.WParam && HandleAllocated()) {
        // The post-paint stage follows the buttons.
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(Handle(), &ps);
        TMessage inner{win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0, 0};
        PaintHandler(inner);
        CustomDrawBar(dc, TCustomDrawStage::cdPostPaint);
        win::EndPaint(Handle(), &ps);
        return;
      }
      break;
    case win::WM_NCCALCSIZE: {
      TWinControl::Dispatch(m);
      ShrinkClientRect(m, EdgeWidth(TEdgeBorder::ebLeft) + border_width_, EdgeWidth(TEdgeBorder::ebTop) + border_width_,
                       EdgeWidth(TEdgeBorder::ebRight) + border_width_,
                       EdgeWidth(TEdgeBorder::ebBottom) + border_width_);
      return;
    }
    case win::WM_NCPAINT: {
      TWinControl::Dispatch(m);
      win::HDC dc = win::GetWindowDC(Handle());
      win::RECT w;
      win::GetWindowRect(Handle(), &w);
      win::RECT r{0, 0, w.right - w.left, w.bottom - w.top};
      static const win::UINT kInner[] = {0, win::BDR_RAISEDINNER, win::BDR_SUNKENINNER};
      static const win::UINT kOuter[] = {0, win::BDR_RAISEDOUTER, win::BDR_SUNKENOUTER};
      win::UINT sides = (edge_borders_.Contains(TEdgeBorder::ebLeft) ? win::BF_LEFT : 0) |
                        (edge_borders_.Contains(TEdgeBorder::ebTop) ? win::BF_TOP : 0) |
                        (edge_borders_.Contains(TEdgeBorder::ebRight) ? win::BF_RIGHT : 0) |
                        (edge_borders_.Contains(TEdgeBorder::ebBottom) ? win::BF_BOTTOM : 0);
      win::UINT edge = kInner[static_cast<int>(edge_inner_)] | kOuter[static_cast<int>(edge_outer_)];
      if (edge && sides) win::DrawEdge(dc, &r, edge, sides | win::BF_ADJUST);
      // The border band inside the edges in the bar's colour.
      FillBorderBand(dc, r, border_width_, Brush()->Handle());
      win::ReleaseDC(Handle(), dc);
      return;
    }
  }
  TWinControl::Dispatch(m);
}

}  // namespace forms
