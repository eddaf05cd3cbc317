#include "skin/handlers/acButtonWnd.h"

#include <algorithm>
#include <functional>

#include "platform/win/dialog.h"
#include "platform/win/flagsets.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/StdLook.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr DWORD kExRtlReading = 0x2000;
constexpr std::uint8_t kDisabledBlend = 100;
constexpr std::uint32_t kPrinting = 0x200;  // CtrlSkinState: the data paints a copy for printing

// Tint colours: [OK/Yes, Cancel/No, Cancel/No "No" variant][normal, active].
constexpr TColor kTintBack[3][2] = {{static_cast<TColor>(0xFFE1FFD2), static_cast<TColor>(0xFFCDFFB4)},
                                    {static_cast<TColor>(0xFFD5D5FF), static_cast<TColor>(0xFFBDBDFF)},
                                    {static_cast<TColor>(0xFFFFEDC9), static_cast<TColor>(0xFFFFE9BE)}};
constexpr TColor kTintText[3][2] = {{static_cast<TColor>(0xFF28851A), static_cast<TColor>(0xFF008E00)},
                                    {static_cast<TColor>(0xFF0000B4), static_cast<TColor>(0xFF0000A2)},
                                    {static_cast<TColor>(0xFFAE7400), static_cast<TColor>(0xFF916000)}};

const TsGeneralData* SectionOf(TsCommonData* d) {
  TacSkinData* sd = d ? d->CommonSkinData() : nullptr;
  if (!sd || d->SkinIndex < 0 || d->SkinIndex >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<std::size_t>(d->SkinIndex)];
}

// The state animation's current frame for the data, nil when no animation runs.
TBitmap* AnimationFrame(TsCommonData* d) {
  return d && StateAnimationActive(d) && CommonDataServices().AnimationImage ? CommonDataServices().AnimationImage(d)
                                                                             : nullptr;
}

// An animation frame over the whole window.
void PaintFrameToWindow(HWND Wnd, TBitmap* Frame) {
  HDC dc = GetWindowDC(Wnd);
  BitBlt(dc, 0, 0, Frame->Width(), Frame->Height(), Frame->Canvas()->Handle(), 0, 0, SRCCOPY);
  ReleaseDC(Wnd, dc);
}

// The handler's cache into Given, or into the window's own DC when Given is nil.
void PaintCacheTo(TacMainWnd& W, HDC Given) {
  HDC dc = Given ? Given : GetWindowDC(W.CtrlHandle);
  if (!dc) return;
  BitBlt(dc, 0, 0, W.WndSize.cx, W.WndSize.cy, W.SkinData->FCacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
  if (!Given) ReleaseDC(W.CtrlHandle, dc);
}

bool CursorInside(HWND Wnd) {
  POINT p{};
  RECT r{};
  GetCursorPos(&p);
  GetWindowRect(Wnd, &r);
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Whether a sibling window (same parent, not Wnd) has one of the control identifiers.
bool SiblingHasID(HWND Wnd, std::initializer_list<int> IDs) {
  HWND parent = GetParent(Wnd);
  if (!parent) return false;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == Wnd) continue;
    const int id = GetDlgCtrlID(c);
    for (int i : IDs)
      if (id == i) return true;
  }
  return false;
}

// Whether a TButton of Btn's parent has one of the modal results. Deliberate: Btn itself counts, so that an OK or
// Yes button is tinted alone or beside a Cancel button, as a raw dialog's OK and Yes buttons are. Counting only the
// other buttons would leave the OK of every OK/Cancel pair plain while its Cancel is tinted, so the OK colour would
// show only on a form with two OK or Yes buttons.
bool HasSiblingButton(forms::TButton* Btn, std::initializer_list<forms::TModalResult> Results) {
  forms::TWinControl* parent = Btn ? Btn->Parent() : nullptr;
  if (!parent) return false;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* b = dynamic_cast<forms::TButton*>(parent->Controls(i));
    if (!b) continue;
    for (forms::TModalResult r : Results)
      if (b->ModalResult() == r) return true;
  }
  return false;
}

// The parent's image under the button blended into the cache, or the fill colour mixed in.
void FadeDisabled(TBitmap* Cache, const TCacheInfo& CI, const TPoint& Pos) {
  if (CI.Ready && CI.Bmp) {
    BlendBitmapRectKeyed(
        Cache, 0, 0, 0xFF00FF, kDisabledBlend,
        TRect{Pos.x + CI.X, Pos.y + CI.Y, Pos.x + CI.X + Cache->Width(), Pos.y + CI.Y + Cache->Height()}, CI.Bmp);
  } else {
    BlendBitmapWithColor(Cache, kDisabledBlend, CI.FillColor);
  }
}

// A state change through the data's blended transition. Deliberate: the data can only invalidate an owner control,
// so when no transition runs (animation off, or finished at once) the raw window is repainted here.
void AnimateWindowState(TsCommonData* Data, HWND Wnd, TacTimerState State, bool Glow, bool Fast) {
  AnimateControlState(Data, State, WindowBlendStep, Glow, Fast, true);
  if (!StateAnimationActive(Data) && !Data->FOwnerControl) {
    Data->SetBGChanged(true);
    RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

// The cache and hover commands of a handled button or check box: the cache rebuilt on request (answered 0, since a
// non-zero answer would tell the state transition not to run), the fade to the hot state when the mouse comes, and
// the fade back when it goes (animated as LeaveAnimated says; with KeepOverOwner not while the owner control still
// has the mouse). True when the command was answered.
bool AnswerHoverCommand(TMessage& Message, TsCommonData* SkinData, HWND CtrlHandle,
                        const std::function<void()>& PrepareCache, bool KeepOverOwner, bool LeaveAnimated) {
  switch (AlphaCmdOf(Message)) {
    case skcPrepareCache:
      PrepareCache();
      Message.Result = 0;
      return true;
    case skcMouseEnter: {
      TsSkinManager* dm = DefaultManager();
      if (SkinData->FMouseAbove || !dm || dm->ActiveControl() != CtrlHandle || dm->Options()->NoMouseHover())
        return false;
      if (!CursorInside(CtrlHandle)) return true;
      SkinData->FMouseAbove = true;
      SkinData->SetBGChanged(false);
      SkinData->SetUpdating(false);
      AnimateWindowState(SkinData, CtrlHandle, tsFadeIn, true, false);
      return true;
    }
    case skcMouseLeave:
      if (!SkinData->FMouseAbove) return false;
      SkinData->FMouseAbove = false;
      if (KeepOverOwner && SkinData->FOwnerControl && IsMouseOverControl(SkinData->FOwnerControl)) return true;
      SkinData->SetUpdating(false);
      SkinData->SetBGChanged(false);
      AnimateWindowState(SkinData, CtrlHandle, tsFadeOut, LeaveAnimated, false);
      return true;
    default: return false;
  }
}

}  // namespace

// ---- TacBtnWnd --------------------------------------------------------------------------------------------------------

void TacBtnWnd::AfterCreation() {
  FMouseClicked = false;
  if (SkinData) {
    if (SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"BUTTON");
    SkinData->COC = COC_TacBtnWnd;
  }
  ComputeID();
  TacMainWnd::AfterCreation();
}

void TacBtnWnd::ComputeID() {
  if (auto* b = OwnerAs<forms::TButton>()) {
    const forms::TModalResult r = b->ModalResult();
    ID = (r == forms::mrOk || r == forms::mrYes) ? 1 : (r == forms::mrCancel || r == forms::mrNo) ? 7 : 0;
  } else {
    ID = static_cast<std::uint32_t>(GetDlgCtrlID(CtrlHandle));
  }
}

bool TacBtnWnd::IsPressed() { return (SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

DWORD TacBtnWnd::BtnStyle() { return static_cast<DWORD>(GetWindowLongW(CtrlHandle, GWL_STYLE)); }

bool TacBtnWnd::ContentShifts() {
  return SkinData && ContentShiftsOnClick(SkinData->SkinIndex, SkinData->CommonSkinData());
}

bool TacBtnWnd::ActiveState(int& State) {
  if (IsPressed()) {
    if (SkinData) HideGlow(SkinData->GlowID, false);
    State = 2;
    return true;
  }
  State = 0;
  if (!IsWindowEnabled(CtrlHandle)) return true;
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (owner) {
    if (!(owner->ComponentState() & rtl::csDesigning) && GetCtrlState(SkinData) != 0) State = 1;
  } else if (GetFocus() == CtrlHandle || (m && m->ActiveControl() == CtrlHandle) || (SkinData && SkinData->FFocused)) {
    State = 1;
  }
  return State != 0;
}

int TacBtnWnd::CurrentState() {
  int s = 0;
  if (ActiveState(s)) return s;
  // Deliberate: the default button by its type, not by the style's lowest bit alone: the owner-drawn type (0x000B) has
  // that bit set too and is no default button.
  if ((BtnStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return SkinData && SkinData->FOwnerControl ? 1 : 3;
  return 0;
}

forms::TSize TacBtnWnd::CaptionSize() {
  InitCacheFont(this, false);
  TRect r{0, 0, MaxCaptionWidth() + 2, 0};
  UINT flags = DT_CALCRECT | DT_CENTER | DT_EXPANDTABS | DT_NOPREFIX;
  if (BtnStyle() & BS_MULTILINE) flags |= DT_WORDBREAK;
  DrawTextCapped(SkinData->FCacheBmp->Canvas()->Handle(), Caption, r, flags);
  return {std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

int TacBtnWnd::MaxCaptionWidth() {
  if (Caption.empty()) return 0;
  const int gw = GlyphSize().cx;
  if (gw == 0) return WndSize.cx + 1;
  return std::max(0, WndSize.cx - gw);
}

TRect TacBtnWnd::CaptionRect() {
  const forms::TSize s = CaptionSize();
  const int dx = (WndSize.cx - s.cx) / 2, dy = (WndSize.cy - s.cy) / 2;
  TRect r{dx - 1, dy, WndSize.cx - dx + 2, WndSize.cy - dy};
  if (IsPressed() && ContentShifts()) OffsetRect(&r, 1, 1);
  return r;
}

bool TacBtnWnd::TintApplies(bool& NoVariant) {
  NoVariant = false;
  switch (ID) {
    case 1:
    case 6: return true;
    case 7: return true;
    case 2: NoVariant = SiblingHasID(CtrlHandle, {7}); return SiblingHasID(CtrlHandle, {1, 6});
    default: return false;
  }
}

TacModalButtonColors TacBtnWnd::GetModalButtonColors() {
  TacModalButtonColors c;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!m) return c;
  const TacModalButtonsColoring how = m->ButtonsOptions()->ModalButtonsColoring();
  if (how.Empty() || (ID != 1 && ID != 2 && ID != 6 && ID != 7)) return c;
  bool noVariant = false;
  if (!TintApplies(noVariant)) return c;
  const int kind = (ID == 1 || ID == 6) ? 0 : noVariant ? 2 : 1;
  const int active = CurrentState() == 0 ? 0 : 1;
  if (how.Contains(TacModalButtonsColoringItem::bcBackground)) c.Background = kTintBack[kind][active];
  if (how.Contains(TacModalButtonsColoringItem::bcText)) c.Text = kTintText[kind][active];
  return c;
}

void TacBtnWnd::DrawCaption() {
  InitCacheFont(this, false);
  TCanvas* cv = SkinData->FCacheBmp->Canvas();
  const TRect r = CaptionRect();
  UINT flags = DT_CENTER | DT_EXPANDTABS;
  if (BtnStyle() & BS_MULTILINE) flags |= DT_WORDBREAK;
  if (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & kExRtlReading) flags |= DT_RTLREADING;
  SetBkMode(cv->Handle(), TRANSPARENT);
  const TacModalButtonColors tint = GetModalButtonColors();
  const int state = CurrentState();
  if (tint.Text == forms::clNone) {
    WriteControlText(cv, Caption, true, tint.Background == forms::clNone, SkinData->SkinManager(), state != 0 ? 1 : 0,
                     SkinData, flags, r);
  } else {
    cv->Font()->SetColor(ResolveSkinColor(tint.Text, SkinData->SkinManager()) & 0xFFFFFF);
    SetTextColor(cv->Handle(), static_cast<COLORREF>(forms::ColorToRGB(cv->Font()->Color())));
    TRect tr = r;
    DrawTextCapped(cv->Handle(), Caption, tr, flags);
  }
  TsSkinManager* m = SkinData->SkinManager();
  if (IsWindowEnabled(CtrlHandle) && m && m->ButtonsOptions()->ShowFocusRect() &&
      (SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0) & BST_FOCUS) && !Caption.empty()) {
    TRect f = r;
    InflateRect(&f, 2, 1);
    f.top = std::max(f.top, 3);
    f.bottom = std::min(f.bottom, static_cast<LONG>(WndSize.cy - 3));
    const TsGeneralData* g = SectionOf(SkinData);
    const int fs = g ? std::min(1, g->States) : 0;
    const TColor fc = g ? g->Props[static_cast<std::size_t>(std::max(0, fs))].FontColor.Color : 0;
    DrawDottedFocusFrame(cv, f, fc, forms::clNone);
  }
}

void TacBtnWnd::PrepareCache() {
  if (!SkinData) return;
  GetWindowAndParentRects(this);
  TCacheInfo ci = acEmptyCacheInfo;
  QueryWndParentBackground(CtrlHandle, ci);
  PrepareCacheBitmap(SkinData);
  TBitmap* cache = SkinData->FCacheBmp;
  cache->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (cache->Width() != WndSize.cx || cache->Height() != WndSize.cy) cache->SetSize(WndSize.cx, WndSize.cy);
  const TsGeneralData* g = SectionOf(SkinData);
  const int states = g ? g->States : 1;
  const int cur = CurrentState();
  const int paintState = (cur == 3 && states < 4) ? 1 : std::max(0, std::min(cur, states - 1));
  // Deliberate: the application object of this class library reads left to right: the position is never mirrored.
  const TRect all{0, 0, WndSize.cx, WndSize.cy};
  PaintControlSkin(SkinData, ci, true, cache, WndPos, all, paintState);
  const TacModalButtonColors tint = GetModalButtonColors();
  if (tint.Background != forms::clNone) {
    const TColor c = ResolveSkinColor(tint.Background, SkinData->SkinManager());
    FilterBitmapPixels(cache, TonePixelFilter, static_cast<int>(forms::ColorToRGB(c & 0xFFFFFF)), 0xFF00FF);
  }
  DrawCaption();
  DrawGlyph();
  if (!IsWindowEnabled(CtrlHandle)) FadeDisabled(cache, ci, WndPos);
  SkinData->SetBGChanged(false);
}

void TacBtnWnd::Repaint() { RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

void TacBtnWnd::PaintHandler(TMessage& Message) {
  PAINTSTRUCT ps{};
  BeginPaint(CtrlHandle, &ps);
  if (SkinData && SkinData->Skinned()) {
    if (TBitmap* frame = AnimationFrame(SkinData)) {
      PaintFrameToWindow(CtrlHandle, frame);
    } else {
      GetWindowAndParentRects(this);
      const HDC printDC = reinterpret_cast<HDC>(Message.WParam);
      if (!(WindowAnimationActive && !printDC)) SkinData->SetUpdating(SkinData->Updating() && !WindowAnimationActive);
      if (!SkinData->FUpdating) {
        SkinData->SetBGChanged(true);
        PrepareCache();
        PaintCacheTo(*this, printDC);
      }
    }
  }
  EndPaint(CtrlHandle, &ps);
}

void TacBtnWnd::acWndProc(TMessage& Message) {
  if (!SkinData) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  const bool visible = IsWindowVisible(CtrlHandle) != FALSE;
  auto withRedrawOff = [&] {
    SendSetRedraw(CtrlHandle, 0);
    TacMainWnd::acWndProc(Message);
    SendSetRedraw(CtrlHandle, 1);
  };
  switch (Message.Msg) {
    case WM_MOVE:
      if (SkinData->Skinned() &&
          (StateBlendsParent(SkinData, 0) || (StateBlendsParent(SkinData, 1) && GetCtrlState(SkinData) != 0))) {
        SkinData->SetBGChanged(true);
        Repaint();
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      if (!IsWindowEnabled(CtrlHandle)) break;
      forms::TControl* owner = SkinData->FOwnerControl;
      if (Message.Msg == WM_KILLFOCUS && owner && (owner->ComponentState() & rtl::csDestroying)) break;
      withRedrawOff();
      SkinData->FFocused = Message.Msg == WM_SETFOCUS;
      SkinData->SetBGChanged(true);
      if (Message.Msg == WM_SETFOCUS) StopStateAnimation(SkinData);
      RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      return;
    }
    case WM_ENABLE:
      if (!visible) break;
      withRedrawOff();
      SkinData->SetBGChanged(true);
      Repaint();
      return;
    case WM_SETTEXT:
      if (!visible) break;
      if (SkinData->AnimTimer) FinishTimerAnimation(SkinData->AnimTimer);
      StopStateAnimation(SkinData);
      withRedrawOff();
      SkinData->SetBGChanged(true);
      Repaint();
      return;
    case WM_PAINT:
      if (!visible && !(SkinData->CtrlSkinState & kPrinting)) break;
      if (!ParamsChanged) SetSkinParams();
      PaintHandler(Message);
      Message.Result = 0;
      return;
    case WM_PRINTCLIENT: PaintHandler(Message); return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCPAINT:
    case WM_UPDATEUISTATE: Message.Result = 0; return;
    case BM_SETSTATE:
      if (!visible) break;
      SendSetRedraw(CtrlHandle, 0);
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      SendSetRedraw(CtrlHandle, 1);
      SkinData->SetBGChanged(true);
      StopStateAnimation(SkinData);
      Repaint();
      return;
    case WM_LBUTTONUP:
      if (SkinData->FMouseAbove) {
        StopStateAnimation(SkinData);
        SkinData->FMouseAbove = false;
        TacMainWnd::acWndProc(Message);
        if (IsWindowVisible(CtrlHandle)) SendMessageW(CtrlHandle, SM_ALPHACMD, AlphaCmdWParam(skcMouseEnter), 0);
      } else {
        TacMainWnd::acWndProc(Message);
        StopStateAnimation(SkinData);
        SkinData->SetBGChanged(false);
        AnimateWindowState(SkinData, CtrlHandle, tsFadeOut, true, true);
      }
      return;
    case WM_MOUSEHOVER: SendMessageW(CtrlHandle, SM_ALPHACMD, AlphaCmdWParam(skcMouseEnter), 0); break;
    case WM_MOUSELEAVE:
      if (TsSkinManager* dm = DefaultManager(); dm && dm->ActiveControl() == CtrlHandle) dm->SetActiveControl(nullptr);
      break;
    case WM_MOUSEMOVE: {
      TacMainWnd::acWndProc(Message);
      TsSkinManager* dm = DefaultManager();
      if (dm && !dm->IsDesigning() && IsWindowEnabled(CtrlHandle) && !dm->Options()->NoMouseHover()) {
        if (CursorInside(CtrlHandle))
          dm->SetActiveControl(CtrlHandle);
        else if (dm->ActiveControl() == CtrlHandle)
          dm->SetActiveControl(nullptr);
      }
      return;
    }
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcParentUpdated:
          if (SkinData->FUpdating) {
            if (!CheckUpdating(SkinData)) RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
            return;
          }
          break;
        case skcPrepareCache:
        case skcMouseEnter:
        case skcMouseLeave:
          if (AnswerHoverCommand(
                  Message, SkinData, CtrlHandle, [this] { PrepareCache(); }, true, false))
            return;
          break;
        case skcGetGlowTone: {
          bool noVariant = false;
          if (SkinData->Skinned() && (ID == 1 || ID == 2 || ID == 6 || ID == 7) && TintApplies(noVariant) &&
              Message.LParam) {
            // The record belongs to the sender; only its first colour is settled: the OK/Yes background.
            *reinterpret_cast<TColor*>(Message.LParam) = kTintBack[0][0];
            Message.Result = 1;
            return;
          }
          break;
        }
        default: break;
      }
      break;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
}

// ---- TacButtonWnd -----------------------------------------------------------------------------------------------------

void TacButtonWnd::AfterCreation() {
  Btn = OwnerAs<forms::TButton>();
  TacBtnWnd::AfterCreation();
}

bool TacButtonWnd::TintApplies(bool& NoVariant) {
  NoVariant = false;
  if (!Btn) return TacBtnWnd::TintApplies(NoVariant);
  if (Btn->ModalResult() == forms::mrCancel) NoVariant = HasSiblingButton(Btn, {forms::mrNo});
  return HasSiblingButton(Btn, {forms::mrOk, forms::mrYes});
}

bool TacButtonWnd::HasImage() {
  if (!Btn || !Btn->Images()) return false;
  const int i = Btn->ImageIndex();
  return i >= 0 && i < GetImageCount(Btn->Images());
}

forms::TSize TacButtonWnd::GlyphSize() {
  if (!HasImage()) return {0, 0};
  return {Btn->Images()->Width(), Btn->Images()->Height()};
}

int TacButtonWnd::CurrentImageIndex() {
  const int count = GetImageCount(Btn->Images());
  int i;
  if (!IsWindowEnabled(CtrlHandle))
    i = Btn->DisabledImageIndex();
  else {
    const int s = CurrentState();
    if (s == 2)
      i = Btn->PressedImageIndex();
    else if (GetFocus() == CtrlHandle)
      i = Btn->SelectedImageIndex();
    else
      i = s == 0 ? Btn->ImageIndex() : Btn->HotImageIndex();
  }
  return (i < 0 || i >= count) ? Btn->ImageIndex() : i;
}

TRect TacButtonWnd::ImageRect() {
  const int W = Btn->Width(), H = Btn->Height();
  const int iw = Btn->Images()->Width(), ih = Btn->Images()->Height();
  const forms::TImageMargins& mg = Btn->ImageMargins();
  int l = 0, t = 0;
  switch (Btn->ImageAlignment()) {
    case forms::TImageAlignment::iaLeft:
      l = mg.Left + 3;
      t = (H - ih) / 2;
      break;
    case forms::TImageAlignment::iaRight:
      l = W - mg.Right - 3 - iw;
      t = (H - ih) / 2;
      break;
    case forms::TImageAlignment::iaTop:
      l = (W - iw) / 2;
      t = mg.Top + 3;
      break;
    case forms::TImageAlignment::iaBottom:
      l = (W - iw) / 2;
      t = H - mg.Bottom - 3 - ih;
      break;
    case forms::TImageAlignment::iaCenter:
      l = (W - iw) / 2;
      t = (H - ih) / 2;
      break;
  }
  TRect r{l, t, l + iw, t + ih};
  if (IsPressed() && ContentShifts()) OffsetRect(&r, 1, 1);
  return r;
}

TRect TacButtonWnd::CaptionRect() {
  if (!Btn) return TacBtnWnd::CaptionRect();
  const forms::TSize s = CaptionSize();
  const int W = Btn->Width(), H = Btn->Height(), w = s.cx, h = s.cy;
  TRect r;
  const bool img = HasImage();
  const forms::TImageAlignment a = img ? Btn->ImageAlignment() : forms::TImageAlignment::iaCenter;
  const forms::TImageMargins& mg = Btn->ImageMargins();
  const int iw = img ? Btn->Images()->Width() : 0, ih = img ? Btn->Images()->Height() : 0;
  switch (a) {
    case forms::TImageAlignment::iaLeft: {
      const int g = mg.Left + 3 + iw, x = g + (W - g - w) / 2, top = (H - h) / 2;
      r = {x - 1, top, x + w + 2, H - top};
      break;
    }
    case forms::TImageAlignment::iaRight: {
      const int g = mg.Right + 3 + iw, x = (W - g - w) / 2, top = (H - h) / 2;
      r = {x - 1, top, x + w + 2, H - top};
      break;
    }
    case forms::TImageAlignment::iaTop: {
      const int g = mg.Top + 3 + ih, y = g + (H - g - h) / 2;
      r = {(W - w) / 2 - 1, y, W - (W - w) / 2 + 2, y + h};
      break;
    }
    case forms::TImageAlignment::iaBottom: {
      const int g = mg.Bottom + 3 + ih, y = (H - g - h) / 2;
      r = {(W - w) / 2 - 1, y, W - (W - w) / 2 + 2, y + h};
      break;
    }
    case forms::TImageAlignment::iaCenter: {
      const int x = (W - w) / 2, y = (H - h) / 2;
      r = {x - 1, y, x + w + 2, y + h};
      break;
    }
  }
  if (IsPressed() && ContentShifts()) OffsetRect(&r, 1, 1);
  return r;
}

void TacButtonWnd::DrawGlyph() {
  if (!HasImage()) return;
  TacGlyphPaintData d;
  // The image list, canvas and state go in first: a character image then takes the section's font colour for the
  // state rather than whatever colour the caption (a tinted one, say) left on the cache canvas.
  d.Images = Btn->Images();
  d.Canvas = SkinData->FCacheBmp->Canvas();
  d.CurrentState = CurrentState();
  FillGlyphDataFromSkin(SkinData, d);
  d.ImageIndex = CurrentImageIndex();
  d.DstBmp = SkinData->FCacheBmp;
  d.R = ImageRect();
  d.ImageCount = 1;
  d.Enabled = Btn->IsEnabledInParents();
  d.PPI = GetSkinDataPPI(SkinData);
  d.Down = IsPressed();
  TsSkinManager* m = SkinData->SkinManager();
  d.Grayed = SkinData->Skinned() && m && m->Effects()->DiscoloredGlyphs();
  PaintGlyph(d);
}

// ---- TacBitBtnWnd -----------------------------------------------------------------------------------------------------

int TacBitBtnWnd::CurrentState() {
  int s = 0;
  if (ActiveState(s)) return s;
  auto* b = OwnerAs<forms::TBitBtn>();
  if (!b || !b->Default()) return 0;
  HWND f = GetFocus();
  if (!f) return 3;
  return (GetWindowLongW(f, GWL_STYLE) & 0x0008) ? 0 : 3;
}

forms::TSize TacBitBtnWnd::GlyphSize() {
  if (auto* b = OwnerAs<forms::TBitBtn>()) {
    TBitmap* g = b->Glyph();
    if (!g || g->Empty()) return {0, 0};
    return {g->Width() / std::max(1, b->NumGlyphs()), g->Height()};
  }
  auto bmp = reinterpret_cast<HBITMAP>(SendMessageW(CtrlHandle, forms::BM_GETIMAGE, IMAGE_BITMAP, 0));
  SIZE s{};
  if (!bmp || !GetBitmapDimensionEx(bmp, &s)) return {0, 0};
  return {static_cast<int>(s.cx), static_cast<int>(s.cy)};
}

int TacBitBtnWnd::MaxCaptionWidth() {
  auto* b = OwnerAs<forms::TBitBtn>();
  if (!b) return TacBtnWnd::MaxCaptionWidth();
  if (Caption.empty()) return 0;
  // Deliberate: a margin of -1 means "centred": it takes no room, rather than widening the caption beyond the
  // button.
  int w = b->Width() - 2 * std::max(0, b->Margin());
  const forms::TSize g = GlyphSize();
  if ((b->Layout() == forms::TButtonLayout::blGlyphLeft || b->Layout() == forms::TButtonLayout::blGlyphRight) &&
      g.cy != 0)
    w -= g.cx + b->Spacing();
  return w;
}

TRect TacBitBtnWnd::CaptionRect() {
  auto* b = OwnerAs<forms::TBitBtn>();
  if (!b) {
    TRect r = TacBtnWnd::CaptionRect();
    const int gw = GlyphSize().cx;
    if (gw != 0) OffsetRect(&r, gw / 2 + 1, 0);
    return r;
  }
  TRect tr{};
  TPoint gp{};
  CalcButtonContentLayout(TRect{0, 0, WndSize.cx, WndSize.cy}, GlyphSize(), CaptionSize(), 2, 0, tr, gp, 0, 0, 2,
                          static_cast<int>(b->Layout()));
  if (CurrentState() == 2 && ContentShifts()) OffsetRect(&tr, 1, 1);
  return tr;
}

TRect TacBitBtnWnd::GlyphRect() {
  const forms::TSize g = GlyphSize();
  const int W = WndSize.cx, H = WndSize.cy;
  auto* b = OwnerAs<forms::TBitBtn>();
  if (!b) {
    const TRect c = CaptionRect();
    const int top = (H - g.cy) / 2 + (IsPressed() ? 1 : 0);
    return {c.left - 2 - g.cx, top, c.left - 2, top + g.cy};
  }
  const forms::TSize t = CaptionSize();
  const int s = (g.cx > 0 && !Caption.empty()) ? b->Spacing() : 0;
  int x = 0, y = 0;
  switch (b->Layout()) {
    case forms::TButtonLayout::blGlyphLeft:
      x = (W - g.cx - t.cx - s) / 2;
      y = (H - g.cy) / 2;
      break;
    case forms::TButtonLayout::blGlyphRight:
      x = (W - g.cx + s + t.cx) / 2;
      y = (H - g.cy) / 2;
      break;
    case forms::TButtonLayout::blGlyphTop:
      x = (W - g.cx) / 2 + 1;
      y = (H - g.cy - t.cy - s) / 2;
      break;
    case forms::TButtonLayout::blGlyphBottom:
      x = (W - g.cx) / 2 + 1;
      y = H - (H - g.cy - t.cy - s) / 2 - g.cy;
      break;
  }
  if (CurrentState() == 2 && ContentShifts()) {
    ++x;
    ++y;
  }
  return {x, y, x + g.cx, y + g.cy};
}

void TacBitBtnWnd::DrawGlyph() {
  auto* b = OwnerAs<forms::TBitBtn>();
  if (!b || !b->Glyph() || b->Glyph()->Empty()) return;
  TBitmap* glyph = b->Glyph();
  if (glyph->HandleType() == forms::TBitmapHandleType::bmDDB) glyph->SetHandleType(forms::TBitmapHandleType::bmDIB);
  TacGlyphPaintData d;
  FillGlyphDataFromSkin(SkinData, d);
  d.Glyph = glyph;
  d.ImageIndex = 0;
  d.ImageCount = std::max(1, b->NumGlyphs());
  d.DstBmp = SkinData->FCacheBmp;
  d.Canvas = SkinData->FCacheBmp->Canvas();
  d.R = GlyphRect();
  d.Enabled = b->IsEnabledInParents();
  d.PPI = GetSkinDataPPI(SkinData);
  d.Down = IsPressed();
  d.CurrentState = CurrentState();
  TsSkinManager* m = SkinData->SkinManager();
  d.Grayed = d.CurrentState == 0 && m && m->Effects()->DiscoloredGlyphs() && SkinData->Skinned();
  if (d.Grayed) {
    const TsGeneralData* g = SectionOf(SkinData);
    d.ToneSource = g ? g->Props[0].Color : forms::clNone;
  }
  PaintGlyph(d);
}

}  // namespace skin

namespace skin {

// ---- TacCheckBoxWnd ---------------------------------------------------------------------------------------------------

void TacCheckBoxWnd::AfterCreation() {
  OwnerDraw = (GetWindowLongW(CtrlHandle, GWL_STYLE) & 0x000B) == BS_OWNERDRAW;
  if (SkinData) {
    SkinData->COC = COC_TacCheckBoxWnd;
    if (SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"CHECKBOX");
  }
  TacMainWnd::AfterCreation();
}

bool TacCheckBoxWnd::IsRadio() {
  const DWORD t = static_cast<DWORD>(GetWindowLongW(CtrlHandle, GWL_STYLE)) & BS_TYPEMASK;
  return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

int TacCheckBoxWnd::CheckState() {
  const LRESULT s = SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0);
  return (s & BST_INDETERMINATE) ? 2 : (s & BST_CHECKED) ? 1 : 0;
}

int TacCheckBoxWnd::GlyphIndex(int ACheckState) {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  if (!sd) return -1;
  if (IsRadio()) return sd->RadioButton[ACheckState == 1 ? 1 : 0];
  return sd->CheckBox[static_cast<std::size_t>(std::clamp(ACheckState, 0, 2))];
}

int TacCheckBoxWnd::GlyphState() {
  const LRESULT s = SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0);
  if (s & BST_PUSHED) return 2;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (m && m->Options()->NoMouseHover()) return 0;
  TsSkinManager* dm = DefaultManager();
  if ((s & BST_FOCUS) || (dm && dm->ActiveControl() == CtrlHandle)) return 1;
  return 0;
}

TRect TacCheckBoxWnd::GlyphRect(int ImageIndex) {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  if (ImageIndex < 0 || !IsValidImage(sd, ImageIndex)) return TRect{};
  const TsMaskData& md = sd->ma[static_cast<std::size_t>(ImageIndex)];
  const int w = md.Width, h = md.Height, top = (WndSize.cy - h) / 2;
  if (GetWindowLongW(CtrlHandle, GWL_STYLE) & BS_LEFTTEXT) return TRect{WndSize.cx - w, top, WndSize.cx, top + h};
  return TRect{0, top, w, top + h};
}

void TacCheckBoxWnd::DrawCaption() {
  if (Caption.empty()) return;
  const int checked = GlyphIndex(1);
  TacSkinData* sd = SkinData->CommonSkinData();
  const TRect g = IsValidImage(sd, checked) ? GlyphRect(checked) : TRect{0, 0, 16, 16};
  const int gw = g.right - g.left, W = WndSize.cx, H = WndSize.cy;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(CtrlHandle, GWL_STYLE));
  const bool multi = (style & BS_MULTILINE) != 0;
  InitCacheFont(this, false);
  TCanvas* cv = SkinData->FCacheBmp->Canvas();
  TRect m{0, 0, W - gw - 2, 0};
  DrawTextCapped(cv->Handle(), Caption, m, DT_CALCRECT | (multi ? DT_WORDBREAK : DT_SINGLELINE));
  const int w = m.right - m.left, h = m.bottom - m.top;
  TRect r;
  r.top = std::max((H - h) / 2, 0);
  r.bottom = H - r.top;
  UINT flags = 0;
  if (!(style & BS_LEFTTEXT)) {
    r.left = gw + 4;
    r.right = r.left + w;
    OffsetRect(&r, multi ? -1 : 0, -1);
  } else if (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & kExRtlReading) {
    r.right = W - gw - 6;
    r.left = r.right - w;
    flags |= DT_RTLREADING;
    if (!multi) flags |= DT_RIGHT;
  } else {
    r.left = 2;
    r.right = w + 2;
  }
  flags |= multi ? DT_WORDBREAK : DT_SINGLELINE;
  cv->Font()->SetColor(GetWndFontColor(CtrlHandle, SkinData->SkinIndex, SkinData->SkinManager(), 0));
  cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  DrawSectionText(cv, Caption, true, SkinData->SkinManager(), GetCtrlState(SkinData) != 0 ? 1 : 0, -1, flags, r);
  cv->Pen()->SetStyle(forms::TPenStyle::psClear);
  cv->Brush()->SetStyle(forms::TBrushStyle::bsSolid);
  if (SendMessageW(CtrlHandle, BM_GETSTATE, 0, 0) & BST_FOCUS) {
    TRect f = r;
    InflateRect(&f, 2, 0);
    const TsGeneralData* sec = SectionOf(SkinData);
    const int fs = sec ? std::max(0, std::min(1, sec->States)) : 0;
    DrawDottedFocusFrame(cv, f, sec ? sec->Props[static_cast<std::size_t>(fs)].FontColor.Color : 0, forms::clNone);
  }
}

void TacCheckBoxWnd::PrepareCache() {
  if (!SkinData) return;
  GetWindowAndParentRects(this);
  PrepareCacheBitmap(SkinData);
  if (OwnerDraw) return;
  TBitmap* cache = SkinData->FCacheBmp;
  cache->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (cache->Width() != WndSize.cx || cache->Height() != WndSize.cy) cache->SetSize(WndSize.cx, WndSize.cy);
  TCacheInfo ci = acEmptyCacheInfo;
  QueryWndParentBackground(CtrlHandle, ci);
  PaintControlSkin(SkinData, ci, true, cache, WndPos, TRect{0, 0, WndSize.cx, WndSize.cy},
                   GetCtrlState(SkinData) != 0 ? 1 : 0);
  DrawCaption();
  const int index = GlyphIndex(CheckState());
  TacSkinData* sd = SkinData->CommonSkinData();
  if (cache->Width() > 0 && index >= 0 && IsValidImage(sd, index)) {
    const TRect g = GlyphRect(index);
    PaintSkinGlyph(cache, TPoint{g.left, g.top}, GlyphState(), ci, sd->ma[static_cast<std::size_t>(index)], 1);
  }
  if (!IsWindowEnabled(CtrlHandle)) FadeDisabled(cache, ci, WndPos);
  SkinData->SetBGChanged(false);
}

void TacCheckBoxWnd::PaintHandler(TMessage& Message) {
  PAINTSTRUCT ps{};
  BeginPaint(CtrlHandle, &ps);
  if (TBitmap* frame = AnimationFrame(SkinData)) {
    PaintFrameToWindow(CtrlHandle, frame);
  } else if (SkinData) {
    GetWindowAndParentRects(this);
    TsSkinManager* m = SkinData->SkinManager();
    const HDC given = reinterpret_cast<HDC>(Message.WParam);
    if (!CheckUpdating(SkinData) && m && m->IsActive() && !OwnerDraw && (IsWindowVisible(CtrlHandle) || given)) {
      PrepareCache();
      PaintCacheTo(*this, given);
    }
  }
  EndPaint(CtrlHandle, &ps);
}

void TacCheckBoxWnd::acWndProc(TMessage& Message) {
  if (!SkinData) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  constexpr UINT kTextChanged = 0xB012;
  switch (Message.Msg) {
    case WM_ENABLE:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case kTextChanged:
      if (IsWindowVisible(CtrlHandle)) {
        SendSetRedraw(CtrlHandle, 0);
        StopStateAnimation(SkinData);
        TacMainWnd::acWndProc(Message);
        SendSetRedraw(CtrlHandle, 1);
        SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
        return;
      }
      break;
    case WM_PAINT:
      PaintHandler(Message);
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
      if (OwnerDraw) {
        GetWindowAndParentRects(this);
        TCacheInfo ci = acEmptyCacheInfo;
        QueryWndParentBackground(CtrlHandle, ci);
        HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(CtrlHandle);
        if (ci.Ready && ci.Bmp)
          BitBlt(dc, 0, 0, WndSize.cx, WndSize.cy, ci.Bmp->Canvas()->Handle(), WndPos.x + ci.X, WndPos.y + ci.Y,
                 SRCCOPY);
        else
          FillRectWithColor(dc, TRect{0, 0, WndSize.cx, WndSize.cy}, ci.FillColor);
        if (!Message.WParam) ReleaseDC(CtrlHandle, dc);
      }
      Message.Result = 1;
      return;
    case WM_NCPAINT: Message.Result = 0; return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: StopStateAnimation(SkinData); break;
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcPrepareCache:
        case skcMouseEnter:
        case skcMouseLeave:
          if (AnswerHoverCommand(
                  Message, SkinData, CtrlHandle, [this] { PrepareCache(); }, false, true))
            return;
          break;
        default: break;
      }
      break;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: SendMessageW(CtrlHandle, WM_PAINT, 0, 0); break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (Message.WParam == 32) SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
      break;
    case WM_NCHITTEST:
      if (IsWindowEnabled(CtrlHandle))
        if (TsSkinManager* dm = DefaultManager(); dm && dm->ActiveControl() != CtrlHandle)
          dm->SetActiveControl(CtrlHandle);
      break;
    default: break;
  }
}

}  // namespace skin
