#include "skin/controls/sSpinEdit.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/forms/stdctl.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using rtl::Char;
using rtl::Int64;

namespace {

constexpr unsigned kFirstRepeat = 300, kNextRepeat = 80;
constexpr win::UINT kCtrlA = 0x4041;

const TsGeneralData* SectionAt(TacSkinData* sd, int Index) {
  if (!sd || Index < 0 || Index >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<size_t>(Index)];
}

Char DecimalSeparator() { return rtl::FormatSettings().DecimalSeparator; }

}  // namespace

Int64 spinTextValue(const rtl::String& text, Int64 minValue) {
  if (text.empty()) return 0;
  Int64 v = 0;
  return rtl::TryStrToInt64(text, v) ? v : minValue;
}

Int64 spinLimitedValue(Int64 value, Int64 minValue, Int64 maxValue, bool allowNegative) {
  if (value < 0 && !allowNegative) value = std::max<Int64>(minValue, 0);
  if (minValue == maxValue) return value;
  if (maxValue != 0 && value > maxValue) return maxValue;
  if (minValue != 0 && value < minValue) return minValue;
  return value;
}

// ---- TsBaseSpinEdit --------------------------------------------------------------------------------------------

TsBaseSpinEdit::TsBaseSpinEdit(rtl::TComponent* AOwner) : TsEdit(AOwner) {}

TsBaseSpinEdit::~TsBaseSpinEdit() { StopRepeatTimer(); }

void TsBaseSpinEdit::Loaded() {
  TsEdit::Loaded();
  UpdateBtnSkinIndex(SkinData()->Skinned());
}

void TsBaseSpinEdit::UpdateBtnSkinIndex(bool Skinned) {
  TsSkinManager* m = SkinData()->SkinManager();
  if (Skinned && m)
    BtnSkinNdx = m->SkinCommonInfo
                     .Sections[static_cast<size_t>(FFlatSpinButtons ? TacSection::ssToolButton : TacSection::ssUpDown)];
  else
    BtnSkinNdx = -1;
}

void TsBaseSpinEdit::SetShowSpinButtons(bool Value) {
  FShowSpinButtons = Value;
  if (Loading()) return;
  FrameChanged();
  SkinData()->Invalidate(true);
}

void TsBaseSpinEdit::SetButtonWidth(int Value) {
  FButtonWidth = Value;
  if (Loading()) return;
  FrameChanged();
  SkinData()->Invalidate(true);
}

void TsBaseSpinEdit::SetFlatSpinButtons(bool Value) {
  FFlatSpinButtons = Value;
  UpdateBtnSkinIndex(SkinData()->Skinned());
  SkinData()->Invalidate(false);
}

void TsBaseSpinEdit::SetAlignment(forms::TAlignment Value) {
  FAlignment = Value;
  if (HandleAllocated()) RecreateWnd();
}

// ---- Geometry ------------------------------------------------------------------------------------------------------

int TsBaseSpinEdit::SpinButtonWidth() {
  TacSkinData* sd = SkinData()->CommonSkinData();
  return FButtonWidth > 0 ? ScaleByCommonData(FButtonWidth, SkinData())
                          : (sd ? sd->ScrollBtnLength : win::GetSystemMetrics(win::SM_CXVSCROLL));
}

int TsBaseSpinEdit::FrameWidth() {
  const int b = BorderWidth();
  return b == 0 || SkinData()->Skinned() ? b : win::GetSystemMetrics(win::SM_CXEDGE);
}

TRect TsBaseSpinEdit::SpinButtonRect(bool Up) {
  const int b = FrameWidth(), h = Height();
  TRect r{b, b, Width() - b, h - b};
  if (BiDiMode() == forms::TBiDiMode::bdLeftToRight)
    r.left = r.right - SpinButtonWidth();
  else
    r.right = r.left + SpinButtonWidth();
  if (Up)
    r.bottom = h / 2;
  else
    r.top = h / 2 + h % 2;  // an odd height leaves one row between the buttons
  return r;
}

TRect TsBaseSpinEdit::ClientInWindow() {
  const int a = FrameWidth(), buttons = FShowSpinButtons ? SpinButtonWidth() : 0;
  TRect r{a + FAddedPadding.left, a + FAddedPadding.top, Width() - a - FAddedPadding.right,
          Height() - a - FAddedPadding.bottom};
  if (BiDiMode() == forms::TBiDiMode::bdLeftToRight) {
    r.left += GlyphSpace();
    r.right -= buttons;
  } else {
    r.left += buttons;
    r.right -= GlyphSpace();
  }
  return r;
}

TRect TsBaseSpinEdit::FormatRect(const TRect& Client) const {
  // Without the margins the edit keeps by itself: a short field has room for every digit.
  if (BiDiMode() == forms::TBiDiMode::bdLeftToRight)
    return {Client.left, Client.top, Client.right + 1, Client.bottom + 1};
  return {Client.left + 1, Client.top, Client.right, Client.bottom + 1};
}

TRect TsBaseSpinEdit::SpinTextRect() {
  // Painted without the focus, the text stands where the edit writes it with the focus, clipped as it is there.
  const TRect c = ClientInWindow(), f = FormatRect(c);
  return {std::max(f.left, c.left), std::max(f.top, c.top), std::min(f.right, c.right), std::min(f.bottom, c.bottom)};
}

void TsBaseSpinEdit::SetEditRect() {
  if (!HandleAllocated()) return;
  const TRect f = FormatRect(ClientRect());
  win::RECT r{f.left, f.top, f.right, f.bottom};
  Perform(forms::EM_SETRECTNP, 0, reinterpret_cast<win::LPARAM>(&r));
}

void TsBaseSpinEdit::CreateParams(forms::TCreateParams& Params) {
  TsEdit::CreateParams(Params);
  Params.Style &= ~static_cast<win::DWORD>(forms::ES_CENTER | forms::ES_RIGHT);
  Params.Style |= forms::ES_MULTILINE | win::WS_CLIPCHILDREN;
  if (FAlignment == forms::TAlignment::taRightJustify)
    Params.Style |= forms::ES_RIGHT;
  else if (FAlignment == forms::TAlignment::taCenter)
    Params.Style |= forms::ES_CENTER;
}

void TsBaseSpinEdit::CreateWnd() {
  FCreating = true;
  TsEdit::CreateWnd();
  FCreating = false;
  SetEditRect();
}

// ---- Painting ----------------------------------------------------------------------------------------------------

bool TsBaseSpinEdit::PrepareCache() {
  TsCommonData* d = SkinData();
  if (!d->Skinned()) return TsEdit::PrepareCache();
  TCacheInfo ci = acEmptyCacheInfo;
  QueryParentBackground(d, ci);
  if (!ci.Ready && ci.FillColor == 0xFF00FF) {
    // The parent is not ready: only the glyph.
    if (GlyphVisible() && d->FCacheBmp) editpaint::PaintAddedGlyph(d, AddedGlyph(), this, GlyphRect());
    return false;
  }
  PrepareCacheBitmap(d);
  d->SetBGChanged(false);
  TBitmap* bmp = d->FCacheBmp;
  const TRect all{0, 0, Width(), Height()};
  const int state = GetCtrlState(d);
  if (BorderStyle() == forms::TBorderStyle::bsSingle)
    PaintControlSkin(d, ci, true, bmp, TPoint{Left(), Top()}, all, state);
  else
    PaintControlBackground(d, ci, state, bmp, TPoint{Left(), Top()}, all);
  if (d->CustomColor()) {
    const int b = BorderWidth();
    FillRectWithColor(bmp->Canvas()->Handle(), TRect{b, b, Width() - b, Height() - b}, ControlCustomColor(d));
  }
  PaintText();
  if (FShowSpinButtons) PaintButtons(bmp);
  if (!IsEnabledInParents()) ApplyDisabledKind(bmp, DisabledKind(), this, TPoint{Left(), Top()}, ci);
  if (GlyphVisible()) editpaint::PaintAddedGlyph(d, AddedGlyph(), this, GlyphRect());
  return true;
}

void TsBaseSpinEdit::PaintText() {
  TCanvas* cv = SkinData()->FCacheBmp->Canvas();
  cv->Font()->Assign(Font());
  const String text = Text();
  if (text.empty()) return;
  const win::UINT flags =
      (GetDrawTextFlags(this, FAlignment) & ~win::DT_VCENTER) | win::DT_NOPREFIX | win::DT_SINGLELINE;
  const String shown = PasswordChar() ? String(text.size(), PasswordChar()) : text;
  WriteControlText(cv, shown, true, true, SkinData()->SkinManager(), GetCtrlState(SkinData()), SkinData(), flags,
                   SpinTextRect());
}

void TsBaseSpinEdit::PaintButtons(TBitmap* Bmp) {
  if (SkinData()->Skinned()) {
    // A spin edit built in code is never loaded: its button section follows the skin here.
    UpdateBtnSkinIndex(true);
    PaintSkinButton(SpinButtonRect(true), true);
    PaintSkinButton(SpinButtonRect(false), false);
  } else {
    PaintStdButton(Bmp, SpinButtonRect(true), true);
    PaintStdButton(Bmp, SpinButtonRect(false), false);
  }
}

void TsBaseSpinEdit::PaintSkinButton(const TRect& R, bool Up) {
  TsCommonData* d = SkinData();
  TBitmap* bmp = d->FCacheBmp;
  TacSkinData* sd = d->CommonSkinData();
  TsSkinManager* m = d->SkinManager();
  if (!bmp || R.right <= R.left || R.bottom <= R.top) return;
  const int s = Up ? FBtn1State : FBtn2State;
  TColor c = Font()->Color();
  if (const TsGeneralData* g = SectionAt(sd, BtnSkinNdx)) {
    // The button's section over the cache itself.
    TBitmap* tmp = NewBitmap32(R.right - R.left, R.bottom - R.top);
    PaintSectionOverDC(tmp, BtnSkinNdx, -1, bmp->Canvas()->Handle(), forms::clNone, R, sd, s);
    win::BitBlt(bmp->Canvas()->Handle(), R.left, R.top, tmp->Width(), tmp->Height(), tmp->Canvas()->Handle(), 0, 0,
                win::SRCCOPY);
    delete tmp;
    if (s == 0) {
      if (!FFlatSpinButtons && !SectionIsTransparent(m, BtnSkinNdx, 0, this)) c = g->Props[0].FontColor.Color;
    } else if (d->CustomFont()) {
      const TsGeneralData* edit = SectionAt(sd, d->SkinIndex);
      c = IsEnabledInParents() ? (edit ? edit->Props[0].FontColor.Color : Font()->Color()) : forms::clGrayText;
    } else if (!SectionIsTransparent(m, BtnSkinNdx, s, this)) {
      c = g->Props[static_cast<size_t>(std::min(s, 2))].FontColor.Color;
    }
  }
  // Deliberate: the skin's arrow image in the button's state, centred, where the skin has one that fits the button; the
  // drawn arrow only where it has none. A skin that gives arrow images gives them for its small buttons: the up-down
  // controls and scroll bars beside the edit show them, and a drawn triangle here would be the one arrow of another
  // shape in the window (the same rule as the up-down handler's, in SpinArrowGlyph).
  const int glyph = SpinArrowGlyph(sd, Up ? TacSide::asTop : TacSide::asBottom);
  if (glyph >= 0) {
    const TsMaskData& img = sd->ma[static_cast<size_t>(glyph)];
    const int w = R.right - R.left, h = R.bottom - R.top;
    if (img.Width <= w && img.Height <= h) {
      PaintSkinGlyph(bmp, TPoint{R.left + (w - img.Width) / 2, R.top + (h - img.Height) / 2}, s,
                     BitmapToCacheInfo(bmp, 0, 0), img, 1);
      return;
    }
  }
  const TacArrowsStyle style = m ? m->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1;
  PaintArrow(bmp, forms::ColorToRGB(c), forms::clNone, GetSkinDataPPI(d), style, sd ? sd->SmallArrowSize : 0, 0, 0,
             Up ? adUp : adDown, R);
}

void TsBaseSpinEdit::PaintStdButton(TBitmap* Bmp, TRect R, bool Up) {
  win::HDC dc = Bmp->Canvas()->Handle();
  if (!FFlatSpinButtons) R = {R.left - 1, R.top - 1, R.right + 1, R.bottom + 1};
  const int s = Up ? FBtn1State : FBtn2State;
  const bool pressed = IsEnabledInParents() && s == 2;
  win::RECT r{R.left, R.top, R.right, R.bottom};
  if (!FFlatSpinButtons) {
    win::DrawFrameControl(dc, &r, win::DFC_BUTTON,
                          win::DFCS_BUTTONPUSH | win::DFCS_ADJUSTRECT | (pressed ? win::DFCS_PUSHED : 0u));
  } else if (pressed || Designing()) {
    win::DrawEdge(dc, &r, pressed ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
  }
  TacSkinData* sd = SkinData()->CommonSkinData();
  PaintArrow(Bmp, forms::ColorToRGB(Font()->Color()), forms::clNone, GetSkinDataPPI(SkinData()),
             TacArrowsStyle::arsSolid1, sd ? sd->SmallArrowSize : 0, 0, 0, Up ? adUp : adDown,
             TRect{r.left, r.top, r.right, r.bottom});
}

void TsBaseSpinEdit::PaintStdButtons() {
  TsCommonData* d = SkinData();
  PrepareCacheBitmap(d);
  TBitmap* bmp = d->FCacheBmp;
  FillRectWithColor(bmp->Canvas()->Handle(), TRect{0, 0, Width(), Height()}, forms::ColorToRGB(Color()));
  PaintButtons(bmp);
}

// The button column from the cache into the window's frame. In the standard look the platform's edge runs around
// the text alone: the band beside it, over, under and beside the buttons, comes from the cache too, or it would keep
// whatever the screen showed there before (after a scroll, the parent's pixels).
void TsBaseSpinEdit::PaintButtonColumn() {
  if (!HandleAllocated() || !SkinData()->FCacheBmp) return;
  win::HDC dc = win::GetWindowDC(Handle()), cache = SkinData()->FCacheBmp->Canvas()->Handle();
  auto copy = [&](const TRect& r) {
    win::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, cache, r.left, r.top, win::SRCCOPY);
  };
  if (!SkinData()->Skinned()) {
    const int w = SpinButtonWidth();
    copy(BiDiMode() == forms::TBiDiMode::bdLeftToRight ? TRect{Width() - w, 0, Width(), Height()}
                                                       : TRect{0, 0, w, Height()});
  }
  TRect r = SpinButtonRect(true);
  // Down over the frame's inner line, as the buttons' own edges are drawn.
  r.bottom = Height() - FrameWidth() / 2;
  copy(r);
  win::ReleaseDC(Handle(), dc);
}

// ---- Buttons -----------------------------------------------------------------------------------------------------

void TsBaseSpinEdit::SetBtnState(int& Field, int& Other, int Value) {
  if (Field == Value) return;
  Other = 0;
  Field = Value;
  if (Loading()) return;
  if (SkinData()->Skinned()) PrepareCache();
  if (HandleAllocated()) win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
}

void TsBaseSpinEdit::SetBtn1State(int Value) { SetBtnState(FBtn1State, FBtn2State, Value); }
void TsBaseSpinEdit::SetBtn2State(int Value) { SetBtnState(FBtn2State, FBtn1State, Value); }

void TsBaseSpinEdit::ResetButtons() {
  if (FBtn1State != 0) SetBtn1State(0);
  if (FBtn2State != 0) SetBtn2State(0);
}

void TsBaseSpinEdit::StartRepeatTimer() {
  if (!FRepeatTimer) {
    FRepeatTimer = new forms::TTimer(this);
    FRepeatTimer->SetOnTimer([this](rtl::TObject* Sender) { RepeatTimerTick(Sender); });
  }
  FRepeatTimer->SetInterval(kFirstRepeat);
  FRepeatTimer->SetEnabled(true);
}

void TsBaseSpinEdit::StopRepeatTimer() {
  delete FRepeatTimer;
  FRepeatTimer = nullptr;
}

void TsBaseSpinEdit::RepeatTimerTick(rtl::TObject*) {
  FRepeatTimer->SetInterval(kNextRepeat);
  rtl::ScopeExit stop([this] {  // a failed click does not repeat
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
  });
  if (FBtn1State == 2)
    UpClick();
  else if (FBtn2State == 2)
    DownClick();
  stop.Dismiss();
}

int TsBaseSpinEdit::ButtonAt(win::LPARAM ScreenPoint) {
  if (!HandleAllocated() || !FShowSpinButtons) return 0;
  win::RECT wr{};
  win::GetWindowRect(Handle(), &wr);
  const int x = win::GET_X_LPARAM(ScreenPoint) - wr.left, y = win::GET_Y_LPARAM(ScreenPoint) - wr.top;
  auto inside = [&](const TRect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  if (inside(SpinButtonRect(true))) return 1;
  if (inside(SpinButtonRect(false))) return 2;
  return 0;
}

// ---- Keys --------------------------------------------------------------------------------------------------------

bool TsBaseSpinEdit::IsValidChar(Char& Key) {
  if (!FEditorEnabled && (Key >= 32 || Key == 8)) return false;
  if (Key == win::VK_TAB || Key == win::VK_RETURN) {
    Key = 0;
    return true;
  }
  if (Key < 32) return true;
  if (Key == u'+' || Key == u'-') {
    const bool plus = Key == u'+';
    if (!plus && !FAllowNegative) return false;
    const String text = Text();
    if (text.empty()) return true;
    if (SelLength() > 0) return SelStart() == 0;
    if (text[0] == Key) return false;
    // The sign goes in front; the opposite sign is selected so that it is replaced.
    SetSelStart(0);
    if (text[0] == (plus ? u'-' : u'+')) SetSelLength(1);
    return true;
  }
  return (Key >= u'0' && Key <= u'9') || Key == DecimalSeparator();
}

void TsBaseSpinEdit::KeyPress(Char& Key) {
  Char k = Key;
  const bool valid = IsValidChar(k);
  if (valid && k != 0) {
    TsEdit::KeyPress(Key);
    return;
  }
  // A refused key is not typed either.
  Key = 0;
  if (!valid) win::MessageBeep(0);
}

void TsBaseSpinEdit::KeyDown(win::WORD& Key, forms::TShiftState Shift) {
  TsEdit::KeyDown(Key, Shift);
  const bool shift = Shift.Contains(forms::TShiftStateFlag::ssShift);
  if (Key == win::VK_TAB || Key == win::VK_RETURN) {
    if (forms::TWinControl* next = shift ? FPrevTabControl : FNextTabControl) {
      next->SetFocus();
      Key = 0;
      return;
    }
    if (Key == win::VK_TAB) {
      if (forms::TCustomForm* f = forms::GetParentForm(this); f && f->HandleAllocated())
        win::SendMessageW(f->Handle(), win::WM_NEXTDLGCTL, shift ? 1 : 0, 0);
    } else if (OnKeyPress) {
      Char enter = u'\r';
      OnKeyPress(this, enter);
    }
    return;
  }
  if (Key == win::VK_UP) {
    UpClick();
  } else if (Key == win::VK_DOWN) {
    DownClick();
  } else if (Key == u'A' && Shift == forms::TShiftState{forms::TShiftStateFlag::ssCtrl}) {
    SelectAll();
    Key = 0;
    win::MSG msg{};
    if (HandleAllocated()) win::PeekMessageW(&msg, Handle(), win::WM_CHAR, win::WM_CHAR, win::PM_REMOVE);
  }
}

// ---- Messages ----------------------------------------------------------------------------------------------------

void TsBaseSpinEdit::Dispatch(forms::TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_NCCALCSIZE: {
      TsEdit::Dispatch(Message);
      if (!FShowSpinButtons || !Message.LParam) return;
      win::RECT* r = Message.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                    : reinterpret_cast<win::RECT*>(Message.LParam);
      if (BiDiMode() != forms::TBiDiMode::bdLeftToRight)
        r->left += SpinButtonWidth();
      else
        r->right -= SpinButtonWidth();
      return;
    }
    case win::WM_NCHITTEST:
      if (!Designing() && FShowSpinButtons) {
        if (const int b = ButtonAt(Message.LParam)) {
          Message.Result = b == 1 ? win::HTMINBUTTON : win::HTMAXBUTTON;
          return;
        }
      }
      // Off the buttons the whole edit, its frame and glyph area too, counts as client area.
      Message.Result = win::HTCLIENT;
      return;
    case win::WM_NCLBUTTONDOWN: {
      if (Designing()) return;
      if (CanFocus()) SetFocus();
      if (!FShowSpinButtons) return;
      const int b = ButtonAt(Message.LParam);
      if (b == 1 || b == 2) {
        MousePressed = true;
        if (b == 1)
          SetBtn1State(2);
        else
          SetBtn2State(2);
        StartRepeatTimer();
        return;
      }
      MousePressed = false;
      TsEdit::Dispatch(Message);
      return;
    }
    case win::WM_NCMOUSEMOVE: {
      if (!SkinData()->FMouseAbove) Perform(forms::CM_MOUSEENTER, 0);
      if (!SkinData()->Skinned() || !FShowSpinButtons) {
        DefaultHandler(Message);
        return;
      }
      const int b = ButtonAt(Message.LParam);
      if (b == 1) {
        SetBtn1State(1 + (MousePressed ? 1 : 0));
      } else if (b == 2) {
        SetBtn2State(1 + (MousePressed ? 1 : 0));
      } else {
        ResetButtons();
        DefaultHandler(Message);
      }
      return;
    }
    case win::WM_NCLBUTTONUP: {
      StopRepeatTimer();
      if (!FShowSpinButtons) {
        TsEdit::Dispatch(Message);
        return;
      }
      MousePressed = false;
      const int b = ButtonAt(Message.LParam);
      if (b == 1) {
        if (FBtn1State == 2) {
          SetBtn1State(1);
          UpClick();
        }
      } else if (b == 2) {
        if (FBtn2State == 2) {
          SetBtn2State(1);
          DownClick();
        }
      } else {
        ResetButtons();
        TsEdit::Dispatch(Message);
      }
      return;
    }
    case win::WM_GETDLGCODE:
      TsEdit::Dispatch(Message);
      Message.Result &= ~static_cast<win::LRESULT>(win::DLGC_WANTALLKEYS);
      return;
    case forms::WM_CUT:
    case forms::WM_PASTE:
      if (FEditorEnabled && !ReadOnly()) TsEdit::Dispatch(Message);
      return;
    case forms::CM_TEXTCHANGED:
      if (!FCreating) TsEdit::Dispatch(Message);
      return;
    default: TsEdit::Dispatch(Message);
  }
}

void TsBaseSpinEdit::WndProc(forms::TMessage& Message) {
  TsCommonData* d = SkinData();
  if (!d) {
    TsEdit::WndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case win::WM_KILLFOCUS: StopStateAnimation(d); break;
    case win::WM_NCLBUTTONDBLCLK:
      // A double click on a button is another press.
      Message.Msg = win::WM_NCLBUTTONDOWN;
      WndProc(Message);
      return;
    case SM_ALPHACMD: {
      const int code = AlphaCmdOf(Message);
      const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
      if (code == skcSkinLoaded && own)
        UpdateBtnSkinIndex(true);
      else if (code == skcSkinRemoved && own)
        UpdateBtnSkinIndex(false);
      else if (code == skcMouseLeave) {
        Perform(forms::CM_MOUSELEAVE, 0);
        return;
      }
      break;
    }
    default: break;
  }

  // Answered here rather than by the edit.
  if (Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcGetBGColor:
        if (d->Skinned()) {
          Message.Result = static_cast<win::LRESULT>(GetStateBgColor(d, 0));
          return;
        }
        break;
      case skcPrepareCache: PrepareCache(); return;
      case skcGetBackground:
        if (auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam)) {
          FillBackgroundInfo(d, *q, 0, nullptr);
          return;
        }
        break;
      default: break;
    }
  }

  if (Message.Msg == win::WM_NCPAINT) {
    TsEdit::WndProc(Message);
    // The column waits while the skin data does or its cache could not be made. Deliberate: a column not on the screen
    // is not painted, and the parent is not asked whether it is updating: to answer, it would build its image for a
    // window nobody sees. Printed before it is shown (a form's show animation), the edit and its parent build their
    // pictures then, as they would after the ask.
    if (!HandleAllocated() || !win::IsWindowVisible(Handle())) return;
    if ((CheckUpdating(d) && d->SkinIndex >= 0) || (d->Skinned() && d->BGChanged)) return;
    if (FShowSpinButtons) {
      if (!d->Skinned()) PaintStdButtons();
      PaintButtonColumn();
    }
    return;
  }

  TsEdit::WndProc(Message);

  switch (Message.Msg) {
    case win::WM_SIZE:
    case forms::CM_FONTCHANGED:
      SetEditRect();
      if (!d->Skinned() && HandleAllocated()) win::SendMessageW(Handle(), win::WM_NCPAINT, 0, 0);
      break;
    case win::WM_SETFOCUS:
      if (AutoSelect()) SelectAll();
      break;
    case win::WM_MOUSEMOVE:
    case forms::CM_MOUSELEAVE: ResetButtons(); break;
    case win::WM_PRINT: {
      // What the caller prints next (the edit's children) belongs in the client area: inside the frame, right of a
      // button column that stands on the left.
      const TRect c = ClientInWindow();
      win::OffsetWindowOrgEx(reinterpret_cast<win::HDC>(Message.WParam), -c.left, -c.top, nullptr);
      break;
    }
    case forms::CM_COLORCHANGED:
      if (d->CustomColor()) {
        PrepareCache();
        if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE);
      }
      break;
    default: break;
  }
}

// ---- TsSpinEdit ---------------------------------------------------------------------------------------------------

TsSpinEdit::TsSpinEdit(rtl::TComponent* AOwner) : TsBaseSpinEdit(AOwner) {
  SetText(String());
  FIncrement = 1;
}

void TsSpinEdit::AfterConstruction() {
  TsBaseSpinEdit::AfterConstruction();
  if (Designing()) SetText(Text().empty() ? String(u"0") : rtl::IntToStr(Value()));
}

void TsSpinEdit::Loaded() {
  TsBaseSpinEdit::Loaded();
  auto saved = OnChange;
  OnChange = nullptr;
  SetText(Text().empty() ? String(u"0") : rtl::IntToStr(Value()));
  OnChange = saved;
}

Int64 TsSpinEdit::Value() { return spinTextValue(Text(), FMinValue); }

void TsSpinEdit::SetValue(Int64 Value) {
  if (Value < 0 && !AllowNegative()) Value = std::max<Int64>(FMinValue, 0);
  if (Loading()) return;
  SetText(rtl::IntToStr(CheckValue(Value)));
}

Int64 TsSpinEdit::CheckValue(Int64 Value) const {
  return spinLimitedValue(Value, FMinValue, FMaxValue, AllowNegative());
}

void TsSpinEdit::UpClick() {
  if (ReadOnly()) {
    win::MessageBeep(0);
    return;
  }
  if (OnUpClick) {
    OnUpClick(this);
    return;
  }
  SetValue(Value() + FIncrement);
}

void TsSpinEdit::DownClick() {
  if (ReadOnly()) {
    win::MessageBeep(0);
    return;
  }
  if (OnDownClick) {
    OnDownClick(this);
    return;
  }
  SetValue(Value() - FIncrement);
}

bool TsSpinEdit::IsValidChar(Char& Key) {
  // A whole number has no decimal separator: typed, it would make the text read as MinValue.
  if (Key == DecimalSeparator()) {
    Key = 0;
    return false;
  }
  bool ok = TsBaseSpinEdit::IsValidChar(Key);
  if (ok && Key == u'-' && !(AllowNegative() && FMinValue <= 0)) ok = false;
  if (!ok) Key = 0;
  return ok;
}

void TsSpinEdit::WndProc(forms::TMessage& Message) {
  switch (Message.Msg) {
    case forms::WM_PASTE: {
      if (!EditorEnabled() || ReadOnly()) return;
      // Deliberate: only a whole number may be pasted; anything else gives the previous value back. Both are read as
      // 64-bit numbers, as Value and its limits are: checked at 32 bits, a pasted 6000000000 would be refused although
      // the box takes it typed, and a previous value that large would come back cut.
      const Int64 before = Value();
      TsBaseSpinEdit::WndProc(Message);
      Int64 v = 0;
      if (!rtl::TryStrToInt64(Text(), v)) SetText(rtl::IntToStr(before));
      return;
    }
    case win::WM_MOUSEWHEEL:
      // The wheel over the edit the user works in is the control's own wheel message; over another it scrolls
      // what holds it, so that no value changes unseen.
      if (!Focused()) break;
      Message.Msg = forms::CM_MOUSEWHEEL;
      [[fallthrough]];
    case forms::CM_MOUSEWHEEL: {
      TsBaseSpinEdit::WndProc(Message);
      if (!ReadOnly() && Message.Result == 0) {
        const int delta = win::GET_WHEEL_DELTA_WPARAM(Message.WParam);
        SetValue(Value() + FIncrement * (delta / 120));
        Message.Result = 1;
      }
      return;
    }
    case forms::CM_EXIT: {
      TsBaseSpinEdit::WndProc(Message);
      const String t = Text();
      if (t == u"-0" || t == u"-" || t == u"+0" || t == u"+") SetText(u"0");
      const Int64 v = Value();
      if (CheckValue(v) != v) SetValue(v);
      return;
    }
    default: TsBaseSpinEdit::WndProc(Message);
  }
}

}  // namespace skin
