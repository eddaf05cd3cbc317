#include "platform/forms/buttons.h"

#include <algorithm>

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/forms/imglist.h"
#include "platform/forms/menus.h"
#include "platform/forms/paintmsg.h"

namespace forms {
namespace {

win::WORD HiWord(win::WPARAM w) { return static_cast<win::WORD>((w >> 16) & 0xFFFF); }

}  // namespace

// ---- TButtonControl ----------------------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  // The platform button captures the mouse and reports the click itself.
  SetControlStyle({TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks});
  SetTabStop(true);
}

void TButtonControl::SetWordWrap(bool Value) { SetAndRecreate(word_wrap_, Value); }

void TButtonControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"BUTTON");
  if (word_wrap_) Params.Style |= BS_MULTILINE;
}

void TButtonControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HiWord(m.WParam) == win::BN_CLICKED)
        ButtonClicked();
      else if (HiWord(m.WParam) == BN_DOUBLECLICKED)
        DblClick();
      return;
    case CM_DIALOGCHAR:
      if (stdpaint::IsAccel(m.WParam, Text()) && CanFocus()) {
        SetFocus();
        ButtonClicked();
        m.Result = 1;
      }
      return;
    case win::WM_ERASEBKGND: m.Result = 1; return;
  }
  TWinControl::Dispatch(m);
}

// ---- TButton -----------------------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner), image_change_link_(new TChangeLink) {
  image_change_link_->OnChange = [this](TObject*) { UpdateImageList(); };
  SetBounds(0, 0, 75, 25);
}

TButton::~TButton() { delete image_change_link_; }  // unregisters itself from the list

void TButton::SetDefault(bool Value) {
  if (default_ == Value) return;
  default_ = Value;
  TCustomForm* form = GetParentForm(this);
  if (HandleAllocated() && form)
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<win::LPARAM>(form->ActiveControl()));
  else
    SetActive(Value);
}

void TButton::SetActive(bool Value) {
  if (Value == active_) return;
  active_ = Value;
  SetButtonStyle(Value);
}

void TButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  // With an image the class library draws the button.
  Params.Style |= images_ ? win::BS_OWNERDRAW : active_ ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON;
}

void TButton::SetImages(TCustomImageList* Value) {
  const bool was = images_ != nullptr;
  if (!LinkImageList(images_, Value, image_change_link_, this)) return;
  if (was != (images_ != nullptr)) RecreateWnd();
  UpdateImageList();
}

void TButton::UpdateImageList() { Invalidate(); }

void TButton::Notification(TComponent* AComponent, TOperation Operation) {
  TButtonControl::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == images_) SetImages(nullptr);
  if (Operation == rtl::opRemove && AComponent == drop_down_menu_) drop_down_menu_ = nullptr;
}

void TButton::SetCommandLinkHint(const String& Value) {
  command_link_hint_ = Value;
  Invalidate();
}
void TButton::SetElevationRequired(bool Value) {
  elevation_required_ = Value;
  Invalidate();
}
void TButton::SetDropDownMenu(TPopupMenu* Value) { SetLinked(this, drop_down_menu_, Value); }

void TButton::SetImageIndex(int Value) {
  image_index_ = Value;
  Invalidate();
}
bool TButton::IsImageIndexLinked() const {
  auto* a = dynamic_cast<TCustomAction*>(Action());
  return a && a->ImageIndex() == image_index_;
}

void TButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TButtonControl::ActionChange(Sender, CheckDefaults);
  if (auto* a = dynamic_cast<TCustomAction*>(Sender); a && (!CheckDefaults || image_index_ == -1))
    SetImageIndex(a->ImageIndex());
}

void TButton::SetImageAlignment(TImageAlignment Value) {
  image_alignment_ = Value;
  Invalidate();
}
void TButton::SetImageMargins(const TImageMargins& Value) {
  image_margins_ = Value;
  Invalidate();
}

void TButton::DrawFace(const win::DRAWITEMSTRUCT& item, int w, int h, TButtonLayout layout, int margin, int spacing,
                       const TImageDrawer& image) {
  win::HDC dc = item.hDC;
  win::RECT r = item.rcItem;
  bool pushed = item.itemState & win::ODS_SELECTED, focused = item.itemState & win::ODS_FOCUS,
       disabled = item.itemState & win::ODS_DISABLED;
  win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
  if (Active() || focused) {
    win::FrameRect(dc, &r, win::GetSysColorBrush(win::COLOR_WINDOWFRAME));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (pushed) {
    win::FrameRect(dc, &r, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
  } else {
    win::DrawFrameControl(dc, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH);
  }
  win::RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  if (pushed) inner = {inner.left + 1, inner.top + 1, inner.right + 1, inner.bottom + 1};
  String caption = Text();
  win::HGDIOBJ oldFont = stdpaint::SelectFont(dc, this);
  TSize ts = caption.empty() ? TSize{0, 0} : stdpaint::TextSizeOf(this, caption, win::DT_SINGLELINE);
  win::POINT at;
  win::RECT tr;
  stdpaint::LayoutGlyph(inner, w, h, ts.cx, ts.cy, layout, margin, spacing, at, tr);
  if (w > 0 && h > 0) image(dc, at.x, at.y, pushed, disabled, focused);
  win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
  win::DrawControlText(dc, caption, tr, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE, !disabled);
  win::SelectObject(dc, oldFont);
  if (focused) {
    win::RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    win::DrawFocusRect(dc, &f);
  }
}

void TButton::SetButtonStyle(bool ADefault) {
  if (!HandleAllocated()) return;
  // An owner-drawn button stays owner-drawn and shows the default look itself.
  if ((win::GetWindowLongW(Handle(), win::GWL_STYLE) & win::BS_TYPEMASK) == win::BS_OWNERDRAW)
    Invalidate();
  else
    win::SendMessageW(Handle(), win::BM_SETSTYLE, ADefault ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON, 1);
}

void TButton::Click() {
  if (TCustomForm* form = GetParentForm(this); form && modal_result_ != mrNone) form->SetModalResult(modal_result_);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_DRAWITEM: {
      if (!images_) break;
      static const TButtonLayout kLayout[] = {TButtonLayout::blGlyphLeft, TButtonLayout::blGlyphRight,
                                              TButtonLayout::blGlyphTop, TButtonLayout::blGlyphBottom,
                                              TButtonLayout::blGlyphTop};
      const TImageMargins& mg = image_margins_;
      int margin = image_alignment_ == TImageAlignment::iaLeft     ? mg.Left
                   : image_alignment_ == TImageAlignment::iaRight  ? mg.Right
                   : image_alignment_ == TImageAlignment::iaTop    ? mg.Top
                   : image_alignment_ == TImageAlignment::iaBottom ? mg.Bottom
                                                                   : -1;
      DrawFace(*reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam), images_->Width(), images_->Height(),
               kLayout[static_cast<int>(image_alignment_)], margin, 4,
               [this](win::HDC dc, int x, int y, bool pushed, bool disabled, bool focused) {
                 int index = disabled && disabled_image_index_ >= 0  ? disabled_image_index_
                             : pushed && pressed_image_index_ >= 0   ? pressed_image_index_
                             : focused && selected_image_index_ >= 0 ? selected_image_index_
                                                                     : image_index_;
                 if (index >= 0) win::ImageList_Draw(images_->Handle(), index, dc, x, y, win::ILD_TRANSPARENT);
               });
      m.Result = 1;
      return;
    }
    case CM_DIALOGCHAR:
      // The accelerator clicks a push button where the focus is.
      if (stdpaint::IsAccel(m.WParam, Text()) && CanFocus()) {
        Click();
        m.Result = 1;
      }
      return;
    case CM_DIALOGKEY:
      // Enter clicks the default button (or the focused one), Esc the cancel button.
      if (((m.WParam == win::VK_RETURN && active_) || (m.WParam == win::VK_ESCAPE && cancel_)) &&
          KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
        Click();
        m.Result = 1;
      }
      return;
    case CM_FOCUSCHANGED: {
      auto* focused = reinterpret_cast<TWinControl*>(m.LParam);
      if (focused && dynamic_cast<TButton*>(focused))
        SetActive(focused == this);
      else
        SetActive(default_);
      return;  // every control of the form gets it: not answered
    }
  }
  TButtonControl::Dispatch(m);
}

// ---- TBitBtn -----------------------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), glyph_(new TBitmap) {
  glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn() { delete glyph_; }

void TBitBtn::SetGlyph(TBitmap* Value) {
  glyph_->Assign(Value);
  if (glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
    int n = glyph_->Width() / glyph_->Height();
    if (n >= 1 && n <= 4) num_glyphs_ = n;
  }
  kind_ = TBitBtnKind::bkCustom;
  Invalidate();
}

void TBitBtn::SetNumGlyphs(int Value) {
  num_glyphs_ = Value < 1 ? 1 : Value > 4 ? 4 : Value;
  Invalidate();
}

namespace {

// The glyphs of the button kinds, drawn here: 18 x 18, the normal one and a grey one for the disabled state, on
// an olive ground the glyph painter leaves out (its bottom-left pixel).
void DrawKindGlyph(TBitmap* bmp, TBitBtnKind kind) {
  constexpr int kSize = 18;
  bmp->SetSize(2 * kSize, kSize);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clOlive);
  c->FillRect({0, 0, 2 * kSize, kSize});
  for (int copy = 0; copy < 2; ++copy) {
    int x = copy * kSize;
    auto color = [&](TColor normal) { return copy ? clGray : normal; };
    auto pen = [&](TColor col, int width) {
      c->Pen()->SetColor(color(col));
      c->Pen()->SetWidth(width);
    };
    auto check = [&](int dx) {
      pen(clGreen, 3);
      c->Polyline({{x + dx + 3, 9}, {x + dx + 7, 13}, {x + dx + 14, 4}});
    };
    auto cross = [&] {
      pen(clMaroon, 3);
      c->Polyline({{x + 4, 4}, {x + 13, 13}});
      c->Polyline({{x + 13, 4}, {x + 4, 13}});
    };
    switch (kind) {
      case TBitBtnKind::bkOK:
      case TBitBtnKind::bkYes: check(0); break;
      case TBitBtnKind::bkAll:
        check(-2);
        check(2);
        break;
      case TBitBtnKind::bkCancel:
      case TBitBtnKind::bkAbort: cross(); break;
      case TBitBtnKind::bkNo:
        pen(clMaroon, 2);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Ellipse(x + 2, 2, x + 16, 16);
        c->Polyline({{x + 5, 13}, {x + 13, 5}});
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        break;
      case TBitBtnKind::bkHelp:
        pen(clNavy, 2);
        c->Polyline({{x + 5, 6}, {x + 7, 3}, {x + 11, 3}, {x + 13, 6}, {x + 9, 10}, {x + 9, 12}});
        c->Polyline({{x + 9, 14}, {x + 9, 16}});
        break;
      case TBitBtnKind::bkClose:
        // A door frame with the door swung open.
        pen(clTeal, 1);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->Rectangle(x + 3, 1, x + 14, 17);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(color(clTeal));
        c->Polygon({{x + 3, 1}, {x + 9, 4}, {x + 9, 17}, {x + 3, 16}});
        c->Brush()->SetColor(clOlive);
        break;
      case TBitBtnKind::bkRetry:
        pen(clGreen, 2);
        c->Polyline(
            {{x + 14, 9}, {x + 13, 5}, {x + 9, 3}, {x + 5, 4}, {x + 3, 8}, {x + 4, 12}, {x + 8, 15}, {x + 12, 14}});
        c->Brush()->SetColor(color(clGreen));
        c->Polygon({{x + 11, 10}, {x + 17, 10}, {x + 14, 6}});
        c->Brush()->SetColor(clOlive);
        break;
      case TBitBtnKind::bkIgnore:
        pen(clNavy, 2);
        c->Polyline({{x + 3, 9}, {x + 15, 9}});
        c->Polyline({{x + 11, 5}, {x + 15, 9}, {x + 11, 13}});
        break;
      case TBitBtnKind::bkCustom: break;
    }
  }
}

}  // namespace

void TBitBtn::Click() {
  // A close button closes its form instead of clicking.
  if (kind_ == TBitBtnKind::bkClose)
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  TButton::Click();
}

void TBitBtn::SetKind(TBitBtnKind Value) {
  kind_ = Value;
  if (Value != TBitBtnKind::bkCustom) {
    DrawKindGlyph(glyph_, Value);
    num_glyphs_ = 2;
  }
  struct KindInfo {
    const char16_t* caption;
    TModalResult result;
  };
  static const KindInfo kInfo[] = {{u"", mrNone},          {u"OK", mrOk},       {u"Cancel", mrCancel},
                                   {u"&Help", mrNone},     {u"&Yes", mrYes},    {u"&No", mrNo},
                                   {u"&Close", mrNone},    {u"Abort", mrAbort}, {u"&Retry", mrRetry},
                                   {u"&Ignore", mrIgnore}, {u"&All", mrAll}};
  if (Value == TBitBtnKind::bkCustom) return;
  const KindInfo& k = kInfo[static_cast<int>(Value)];
  SetCaption(k.caption);
  SetModalResult(k.result);
  if (Value == TBitBtnKind::bkOK || Value == TBitBtnKind::bkYes) SetDefault(true);
  if (Value == TBitBtnKind::bkCancel || Value == TBitBtnKind::bkNo) SetCancel(true);
}

void TBitBtn::SetLayout(TButtonLayout Value) {
  layout_ = Value;
  Invalidate();
}
void TBitBtn::SetMargin(int Value) {
  margin_ = Value < -1 ? -1 : Value;
  Invalidate();
}
void TBitBtn::SetSpacing(int Value) {
  spacing_ = Value;
  Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& Params) {
  TButton::CreateParams(Params);
  Params.Style = (Params.Style & ~win::BS_TYPEMASK) | win::BS_OWNERDRAW;
}

void TBitBtn::Dispatch(TMessage& m) {
  if (m.Msg == BM_GETIMAGE) {
    m.Result = m.WParam == 0 && !glyph_->Empty() ? reinterpret_cast<win::LRESULT>(glyph_->Handle()) : 0;
    return;
  }
  if (m.Msg == CN_DRAWITEM) {
    int gw = glyph_->Empty() ? 0 : glyph_->Width() / num_glyphs_, gh = glyph_->Empty() ? 0 : glyph_->Height();
    DrawFace(*reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam), gw, gh, layout_, margin_, spacing_,
             [this](win::HDC dc, int x, int y, bool pushed, bool disabled, bool) {
               int index = disabled && num_glyphs_ > 1 ? 1 : pushed && num_glyphs_ > 2 ? 2 : 0;
               stdpaint::Glyph(dc, glyph_, num_glyphs_, index, x, y);
             });
    m.Result = 1;
    return;
  }
  if (m.Msg == win::WM_LBUTTONDBLCLK) {
    // Owner-drawn buttons turn a double click into a second click, as the platform does for push buttons.
    m.Msg = win::WM_LBUTTONDOWN;
  }
  TButton::Dispatch(m);
}

void stdpaint::LayoutGlyph(const win::RECT& r, int w, int h, int tw, int th, TButtonLayout layout, int margin,
                           int spacing, win::POINT& glyphAt, win::RECT& textRect) {
  bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  int space = (w && tw) ? spacing : 0;
  int total = horizontal ? w + space + tw : h + space + th;
  int extent = horizontal ? r.right - r.left : r.bottom - r.top;
  int start = margin < 0 ? (extent - total) / 2 : margin;
  int cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
  switch (layout) {
    case TButtonLayout::blGlyphLeft:
      glyphAt = {r.left + start, cy - h / 2};
      textRect = {glyphAt.x + w + space, r.top, glyphAt.x + w + space + tw, r.bottom};
      break;
    case TButtonLayout::blGlyphRight:
      glyphAt = {r.right - start - w, cy - h / 2};
      textRect = {glyphAt.x - space - tw, r.top, glyphAt.x - space, r.bottom};
      break;
    case TButtonLayout::blGlyphTop:
      glyphAt = {cx - w / 2, r.top + start};
      textRect = {r.left, glyphAt.y + h + space, r.right, glyphAt.y + h + space + th};
      break;
    case TButtonLayout::blGlyphBottom:
      glyphAt = {cx - w / 2, r.bottom - start - h};
      textRect = {r.left, glyphAt.y - space - th, r.right, glyphAt.y - space};
      break;
  }
}

// ---- Check boxes and radio buttons ------------------------------------------------------------------------------

TCheckControl::TCheckControl(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCheckControl::SetAlignment(TLeftRight Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Invalidate();
}

void TCheckControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::BM_GETCHECK: m.Result = CheckValue(); return;
    case win::BM_SETCHECK: SetCheckValue(static_cast<win::LRESULT>(m.WParam)); return;
    case win::BM_GETSTATE:
      TButtonControl::Dispatch(m);
      m.Result = (m.Result & ~static_cast<win::LRESULT>(3)) | CheckValue();
      return;
    case win::WM_GETDLGCODE: m.Result = win::DLGC_BUTTON | (IsRadio() ? win::DLGC_RADIOBUTTON : 0); return;
    case win::WM_PAINT: PaintMessage(Handle(), m.WParam, [&](win::HDC dc) { Paint(dc); }); return;
  }
  TButtonControl::Dispatch(m);
}

void TCheckControl::Paint(win::HDC dc) {
  TRect rc = ClientRect();
  win::FillRect(dc, &rc, Brush()->Handle());
  win::LRESULT state = HandleAllocated() ? win::SendMessageW(Handle(), win::BM_GETSTATE, 0, 0) : 0;
  win::HGDIOBJ old = stdpaint::SelectFont(dc, this);
  win::SetTextColor(dc, ColorToRGB(Font()->Color()));
  win::DrawCheckButton(dc, rc, Text(),
                       {IsRadio(), CheckValue(), (state & win::BST_PUSHED) != 0, (state & win::BST_FOCUS) != 0,
                        IsEnabledInParents(), alignment_ == TAlignment::taLeftJustify, WordWrap()});
  win::SelectObject(dc, old);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TCheckControl(AOwner) {}

void TCheckBox::CreateParams(TCreateParams& Params) {
  TCheckControl::CreateParams(Params);
  Params.Style |= BS_3STATE;
}

void TCheckBox::SetState(TCheckBoxState Value) {
  if (state_ == Value) return;
  state_ = Value;
  Invalidate();
  Changed();
  Click();
}

void TCheckBox::SetCheckValue(win::LRESULT Value) {
  auto v = Value == 1 ? TCheckBoxState::cbChecked : Value == 2 ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked;
  if (v == state_) return;
  state_ = v;
  Invalidate();
}

void TCheckBox::Toggle() {
  switch (state_) {
    case TCheckBoxState::cbUnchecked:
      SetState(allow_grayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
      break;
    case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
  }
}

TRadioButton::TRadioButton(TComponent* AOwner) : TCheckControl(AOwner) { SetTabStop(false); }

void TRadioButton::CreateParams(TCreateParams& Params) {
  TCheckControl::CreateParams(Params);
  Params.Style |= BS_RADIOBUTTON;
}

std::vector<TRadioButton*> TRadioButton::FocusableGroup() {
  std::vector<TRadioButton*> group;
  TWinControl* p = Parent();
  if (!p) return group;
  for (int i = 0; i < p->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TRadioButton*>(p->Controls(i)); b && b->CanFocus()) group.push_back(b);
  std::sort(group.begin(), group.end(), [](TRadioButton* a, TRadioButton* b) { return a->TabOrder() < b->TabOrder(); });
  return group;
}

bool TRadioButton::StopsTab() {
  if (TabStop()) return true;
  const std::vector<TRadioButton*> group = FocusableGroup();
  return !group.empty() && group.front() == this &&
         std::none_of(group.begin(), group.end(), [](TRadioButton* b) { return b->Checked(); });
}

void TRadioButton::Dispatch(TMessage& m) {
  // The arrow keys move the focus within the group, round it, and choose the button they reach; Tab only brings the
  // focus to the group, choosing nothing.
  const bool arrow =
      m.WParam == win::VK_LEFT || m.WParam == win::VK_RIGHT || m.WParam == win::VK_UP || m.WParam == win::VK_DOWN;
  if (m.Msg == CN_KEYDOWN && arrow && win::GetKeyState(win::VK_CONTROL) >= 0) {
    const std::vector<TRadioButton*> group = FocusableGroup();
    const auto at = std::find(group.begin(), group.end(), this);
    if (group.size() > 1 && at != group.end()) {
      m.Result = 1;
      if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<win::LPARAM>(this)) != 0) return;
      const std::size_t n = group.size(), i = static_cast<std::size_t>(at - group.begin());
      TRadioButton* next = group[m.WParam == win::VK_RIGHT || m.WParam == win::VK_DOWN ? (i + 1) % n : (i + n - 1) % n];
      next->SetFocus();
      if (next->Focused() && !next->Checked()) next->ButtonClicked();
      return;
    }
  }
  TCheckControl::Dispatch(m);
}

void TRadioButton::SetCheckValue(win::LRESULT Value) {
  if ((Value != 0) == checked_) return;
  checked_ = Value != 0;
  Invalidate();
}

void TRadioButton::SetChecked(bool Value) {
  if (checked_ == Value) return;
  checked_ = Value;
  SetTabStop(Value);
  Invalidate();
  if (!Value) return;
  if (TWinControl* p = Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* sibling = dynamic_cast<TRadioButton*>(p->Controls(i)); sibling && sibling != this)
        sibling->SetChecked(false);
  Changed();
  Click();
}

// ---- TSpeedButton ------------------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(new TBitmap) {
  SetBounds(0, 0, 23, 22);
  SetControlStyle({TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csDoubleClicks});
  glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() { delete glyph_; }

void TSpeedButton::SetGlyph(TBitmap* Value) {
  glyph_->Assign(Value);
  if (glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
    int n = glyph_->Width() / glyph_->Height();
    if (n >= 1 && n <= 4) num_glyphs_ = n;
  }
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value) {
  num_glyphs_ = Value < 1 ? 1 : Value > 4 ? 4 : Value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  layout_ = Value;
  Invalidate();
}
void TSpeedButton::SetMargin(int Value) {
  margin_ = Value < -1 ? -1 : Value;
  Invalidate();
}
void TSpeedButton::SetSpacing(int Value) {
  spacing_ = Value;
  Invalidate();
}
void TSpeedButton::SetFlat(bool Value) {
  flat_ = Value;
  Invalidate();
}
void TSpeedButton::SetTransparent(bool Value) {
  transparent_ = Value;
  TControlStyle s = ControlStyle();
  if (Value)
    s.Exclude(TControlStyleFlag::csOpaque);
  else
    s.Include(TControlStyleFlag::csOpaque);
  SetControlStyle(s);
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int Value) {
  if (group_index_ == Value) return;
  group_index_ = Value;
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  if (allow_all_up_ == Value) return;
  allow_all_up_ = Value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  if (group_index_ == 0) Value = false;
  if (Value == down_) return;
  if (down_ && !Value && !allow_all_up_) return;
  down_ = Value;
  if (Value) {
    if (FState == TButtonState::bsUp) Invalidate();
    FState = TButtonState::bsExclusive;
  } else {
    FState = TButtonState::bsUp;
    Repaint();
  }
  if (Value) UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  if (group_index_ == 0 || !Parent()) return;
  TMessage m{CM_BUTTONPRESSED, static_cast<win::WPARAM>(group_index_), reinterpret_cast<win::LPARAM>(this), 0};
  Parent()->Broadcast(m);
}

void TSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_BUTTONPRESSED:
      if (static_cast<int>(m.WParam) == group_index_ && m.LParam != reinterpret_cast<win::LPARAM>(this)) {
        auto* sender = reinterpret_cast<TSpeedButton*>(m.LParam);
        if (sender->down_ && down_) {
          down_ = false;
          FState = TButtonState::bsUp;
          Invalidate();
        }
        allow_all_up_ = sender->allow_all_up_;
      }
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      bool inside = m.Msg == CM_MOUSEENTER;
      if (inside != mouse_in_control_ && m.LParam == 0) {
        mouse_in_control_ = inside && IsEnabledInParents();
        if (flat_) Invalidate();
      }
      break;
    }
    case CM_ENABLEDCHANGED:
      if (!Enabled()) mouse_in_control_ = false;
      Invalidate();
      return;
    case CM_DIALOGCHAR:
      if (stdpaint::IsAccel(m.WParam, Text()) && IsEnabledInParents() && Visible() && Parent() && Parent()->Showing()) {
        Click();
        m.Result = 1;
      }
      return;
    case win::WM_LBUTTONDBLCLK:
      // A double click is a second press unless the button is grouped.
      if (group_index_ == 0) {
        m.Msg = win::WM_LBUTTONDOWN;
      }
      break;
  }
  TGraphicControl::Dispatch(m);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !IsEnabledInParents()) return;
  if (!down_) {
    FState = TButtonState::bsDown;
    Repaint();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!dragging_) return;
  bool inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
  TButtonState s = inside ? TButtonState::bsDown : down_ ? TButtonState::bsExclusive : TButtonState::bsUp;
  if (!inside && down_) s = TButtonState::bsExclusive;
  if (s != FState) {
    FState = s;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!dragging_ || Button != TMouseButton::mbLeft) return;
  dragging_ = false;
  bool inside = X >= 0 && X < Width() && Y >= 0 && Y < Height();
  if (group_index_ == 0) {
    FState = TButtonState::bsUp;
    mouse_in_control_ = mouse_in_control_ && inside;
    Invalidate();
  } else if (inside) {
    SetDown(!down_);
    if (down_) Repaint();
  } else {
    FState = down_ ? TButtonState::bsExclusive : TButtonState::bsUp;
    Invalidate();
  }
  if (inside) Click();
}

void TSpeedButton::Paint() {
  win::HDC dc = Canvas()->Handle();
  TRect r = ClientRect();
  bool enabled = IsEnabledInParents();
  if (!enabled)
    FState = TButtonState::bsDisabled, dragging_ = false;
  else if (FState == TButtonState::bsDisabled)
    FState = down_ ? TButtonState::bsExclusive : TButtonState::bsUp;
  bool pressed = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
  if (flat_) {
    if (!transparent_) {
      win::HBRUSH b = win::CreateSolidBrush(ColorToRGB(Color()));
      win::FillRect(dc, &r, b);
      win::DeleteObject(b);
    }
    if (pressed || (mouse_in_control_ && enabled)) {
      win::RECT e = r;
      win::DrawEdge(dc, &e, pressed ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
    }
  } else {
    win::RECT e = r;
    win::FillRect(dc, &e, win::GetSysColorBrush(win::COLOR_BTNFACE));
    win::DrawFrameControl(dc, &e, win::DFC_BUTTON, win::DFCS_BUTTONPUSH | (pressed ? win::DFCS_PUSHED : 0));
  }
  if (FState == TButtonState::bsExclusive && !(flat_ && !down_)) {
    // A button held down by its group shows the light face of the platform.
    win::RECT in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    win::FillRect(dc, &in, win::GetSysColorBrush(win::COLOR_3DLIGHT));
  }
  win::RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  if (pressed) inner = {inner.left + 1, inner.top + 1, inner.right + 1, inner.bottom + 1};
  String caption = Text();
  win::HGDIOBJ old = stdpaint::SelectFont(dc, this);
  TSize ts = caption.empty() ? TSize{0, 0} : stdpaint::TextSizeOf(this, caption, win::DT_SINGLELINE);
  int gw = glyph_->Empty() ? 0 : glyph_->Width() / num_glyphs_, gh = glyph_->Empty() ? 0 : glyph_->Height();
  win::POINT at;
  win::RECT tr;
  stdpaint::LayoutGlyph(inner, gw, gh, ts.cx, ts.cy, layout_, margin_, spacing_, at, tr);
  int index = !enabled && num_glyphs_ > 1                              ? 1
              : FState == TButtonState::bsDown && num_glyphs_ > 2      ? 2
              : FState == TButtonState::bsExclusive && num_glyphs_ > 3 ? 3
                                                                       : 0;
  stdpaint::Glyph(dc, glyph_, num_glyphs_, index, at.x, at.y);
  win::SetTextColor(dc, ColorToRGB(Font()->Color()));
  win::DrawControlText(dc, caption, tr, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE, enabled);
  win::SelectObject(dc, old);
}

}  // namespace forms
