#include "skin/controls/sScrollBox.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;

namespace {

constexpr win::UINT kControlsNotification = 0xB052;  // the class library's change of the child list

bool HasState(const rtl::TComponent* C, unsigned S) { return (C->ComponentState() & S) != 0; }

// A wheel being offered to the active control of the form: the box does not scroll for it meanwhile.
bool WheelForwarding = false;

}  // namespace

TsScrollBox::TsScrollBox(rtl::TComponent* AOwner) : forms::TScrollBox(AOwner) {
  FCommonData = new TsScrollWndData(this, true);
  FCommonData->COC = COC_TsScrollBox;
  SetControlStyle(ControlStyle() + forms::TControlStyle{forms::TControlStyleFlag::csAcceptsControls});
  FCanvas = new forms::TControlCanvas();
  FCanvas->SetControl(this);
  SetBounds(Left(), Top(), 185, 41);
  SetAutoScroll(true);
  SetBorderStyle(forms::TBorderStyle::bsSingle);
}

TsScrollBox::~TsScrollBox() {
  FreeWndHandler(ListSW);
  delete FCanvas;
  FCanvas = nullptr;
  delete FCommonData;
  FCommonData = nullptr;
}

void TsScrollBox::AfterConstruction() {
  forms::TScrollBox::AfterConstruction();
  FCommonData->Loaded(false);
  if (HandleAllocated()) RefreshScrollWnd(FCommonData, ListSW);
}

void TsScrollBox::Loaded() {
  forms::TScrollBox::Loaded();
  RefreshScrollWnd(FCommonData, ListSW);
  FCommonData->Loaded(true);
}

void TsScrollBox::SetParent(forms::TWinControl* AParent) {
  forms::TScrollBox::SetParent(AParent);
  if (AParent && FCommonData) FCommonData->Loaded(true);
}

void TsScrollBox::CreateParams(forms::TCreateParams& Params) {
  forms::TScrollBox::CreateParams(Params);
  // The sunken client edge stands for the single border of new-style controls.
  if (BorderStyle() == forms::TBorderStyle::bsSingle) {
    Params.Style &= ~win::WS_BORDER;
    Params.ExStyle |= win::WS_EX_CLIENTEDGE;
  }
}

int TsScrollBox::EdgeWidth() const { return ListSW ? ListSW->cxLeftEdge : 2; }

// Deliberate: the frame is the client edge alone, and the background answer moves by it alone: the platform's scroll
// box has no BorderWidth to add, and no Ctl3D setting (so no CM_CTL3DCHANGED to follow); it is always
// three-dimensional.
int TsScrollBox::FrameWidth() const { return BorderStyle() == forms::TBorderStyle::bsSingle ? EdgeWidth() : 0; }

bool TsScrollBox::PrepareCache() {
  TsCommonData* d = FCommonData;
  PrepareCacheBitmap(d);
  if (!d->FCacheBmp || !Parent()) return false;
  if (!PaintControlSkinOverParent(d, Parent(), true, d->FCacheBmp, TPoint{Left(), Top()},
                                  TRect{0, 0, Width(), Height()}, 0)) {
    d->SetUpdating(true);
    return false;
  }
  d->SetBGChanged(false);
  const int fw = FrameWidth();
  d->PaintOuterEffects(this, TPoint{fw, fw});
  if (OnPaint) {
    d->FCacheBmp->Canvas()->Lock();
    OnPaint(d->FCacheBmp);
    d->FCacheBmp->Canvas()->Unlock();
  }
  CompactCacheRows(d->FCacheBmp);
  FBuilt = Current();
  FBuiltOver.Remember(BackgroundUnder(), BoundsRect());
  return true;
}

TCacheInfo TsScrollBox::BackgroundUnder() {
  TacBackgroundQuery q;
  q.X = Left();
  q.Y = Top();
  q.R = TRect{0, 0, Width(), Height()};
  QueryControlBackground(q, Parent(), false);
  return BackgroundQueryToCacheInfo(q);
}

TsScrollBox::Built TsScrollBox::Current() const {
  return Built{Width(), Height(), FrameWidth(), FCommonData->SkinIndex, FCommonData->CommonSkinData()};
}

bool TsScrollBox::CacheStillBuilt() {
  TsCommonData* d = FCommonData;
  if (OnPaint || !Parent() || !d->FCacheBmp || d->FCacheBmp->Width() != Width() || d->FCacheBmp->Height() != Height())
    return false;
  if (d->FOuterEffects && d->FOuterEffects->Visibility() != TacOuterVisibility::ovNone) return false;
  return Current() == FBuilt && FBuiltOver.Same(BackgroundUnder(), BoundsRect());
}

void TsScrollBox::Paint(win::HDC DC, bool SendUpdated) {
  if (!HandleAllocated()) return;
  TsCommonData* d = FCommonData;
  win::HDC dc = DC ? DC : win::GetDC(Handle());
  const int fw = FrameWidth(), w = Width(), h = Height();
  if (d->CustomColor() && !OnPaint) {
    // The box's own colour inside the section's border; a wholly see-through section shows the parent's picture.
    const int a = GetMaxBorderWidth(d);
    const int saved = win::SaveDC(dc);
    ExcludeChildrenClip(dc, this, 0, 0);
    win::OffsetWindowOrgEx(dc, fw, fw, nullptr);
    const TColor color = forms::ColorToRGB(ResolveSkinColor(Color(), d->SkinManager()));
    const TRect all{0, 0, w, h};
    TRect inner = all;
    win::InflateRect(&inner, -a, -a);
    TacSkinData* sd = d->CommonSkinData();
    TacBackgroundQuery under;
    if (IsValidSection(sd, d->SkinIndex) && sd->gd[static_cast<size_t>(d->SkinIndex)].Props[0].Transparency == 100) {
      under.X = Left();
      under.Y = Top();
      under.R = all;
      QueryControlBackground(under, Parent(), false);
    }
    if (under.AnswerType != 2 || !under.Bmp) {
      if (a > 0) {
        if (!d->FCacheBmp) d->FCacheBmp = NewBitmap32(w, h);
        PaintControlBorder(dc, all, a, inner, 0, d);
        FillRectWithColor(dc, inner, color);
      } else {
        FillRectWithColor(dc, all, color);
      }
    } else if (!CheckUpdating(d)) {
      const TRect r = a > 0 ? inner : all;
      win::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, under.Bmp->Canvas()->Handle(),
                  under.X + r.left, under.Y + r.top, win::SRCCOPY);
    }
    win::RestoreDC(dc, saved);
    PaintGraphicChildren(dc, this, false, TPoint{0, 0});
    if (d->FCacheBmp) d->FCacheBmp->Free();
    d->FCacheBmp = nullptr;
  } else if (!CheckUpdating(d)) {
    const bool changed = d->HalfVisible || d->BGChanged;
    win::RECT clip{};
    win::GetClipBox(dc, &clip);
    d->HalfVisible = d->RepaintIfMoved() && (clip.right - clip.left != w || clip.bottom - clip.top != h);
    bool ready = true;
    if ((changed || !d->FCacheBmp || d->FCacheBmp->Empty()) && (d->BGChanged || !CacheStillBuilt()))
      ready = PrepareCache();
    if (ready) {
      CopyCacheExcludingChildren(this, d, TRect{fw, fw, w - fw, h - fw}, TRect{0, 0, w - 2 * fw, h - 2 * fw}, dc,
                                 false);
      PaintGraphicChildren(dc, this, false, TPoint{0, 0});
    }
  }
  if (!DC) win::ReleaseDC(Handle(), dc);
  RefreshChildControls(this);
}

void TsScrollBox::ScrollBy(int DeltaX, int DeltaY) {
  SendSkinCommand(HandleAllocated() ? Handle() : nullptr, skcBeginScroll, 0);
  forms::TScrollBox::ScrollBy(DeltaX, DeltaY);
  SendSkinCommand(HandleAllocated() ? Handle() : nullptr, skcEndScroll, 0);
}

forms::TControlScrollBar* TsScrollBox::BarOf(win::UINT ScrollMsg) const {
  if (ScrollMsg == win::WM_HSCROLL) return HorzScrollBar();
  if (ScrollMsg == win::WM_VSCROLL) return VertScrollBar();
  return nullptr;
}

bool TsScrollBox::DoMouseWheel(forms::TShiftState Shift, int Delta, TPoint MousePos) {
  if (WheelForwarding) return false;
  forms::TCustomForm* form = forms::GetParentForm(this);
  if (!form) return true;
  const int d = Delta * FWheelDelta;
  if (forms::TWinControl* active = form->ActiveControl(); active && active != this) {
    WheelForwarding = true;
    const win::LRESULT r = active->Perform(
        win::WM_MOUSEWHEEL, win::MAKEWPARAM(static_cast<win::WORD>(Shift.Bits()), static_cast<win::WORD>(d / 120)),
        win::MAKELPARAM(static_cast<win::WORD>(MousePos.x), static_cast<win::WORD>(MousePos.y)));
    if (ListSW) ListSW->UpdateScrolls(true);
    WheelForwarding = false;
    if (r != 0) return true;
  }
  WheelScroll(VertScrollBar()->Position() - (d / 14400) * VertScrollBar()->Increment());
  return true;
}

void TsScrollBox::WheelScroll(int target) {
  if (OnBeforeScroll) OnBeforeScroll(this);
  forms::TControlScrollBar* vb = VertScrollBar();
  // Announced as a thumb track, so that the box and its children are redrawn in one piece; the bar is moved
  // here, as the class library's bar follows a track message only while a thumb is dragged.
  const win::LPARAM code = win::MAKELPARAM(win::SB_THUMBTRACK, static_cast<win::WORD>(win::WM_VSCROLL));
  SendSkinCommand(Handle(), skcBeginScroll, code);
  vb->SetPosition(std::max(target, 0));
  SendSkinCommand(Handle(), skcEndScroll, code);
  if (OnAfterScroll) OnAfterScroll(this);
  if (!FCommonData->Skinned()) Perform(win::WM_NCPAINT, 0, 0);
}

void TsScrollBox::AnswerBackground(TMessage& Message) {
  auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam);
  if (!q) return;
  TsCommonData* d = FCommonData;
  FillBackgroundInfo(d, *q, d->FFocused || d->FMouseAbove ? 1 : 0, HandleAllocated() ? Handle() : nullptr);
  if (ListSW) {
    q->X += ListSW->cxLeftEdge;
    q->Y += ListSW->cyTopEdge;
  } else if (BorderStyle() == forms::TBorderStyle::bsSingle) {
    q->X += 2;
    q->Y += 2;
  }
}

bool TsScrollBox::SkinCommand(TMessage& Message) {
  TsCommonData* d = FCommonData;
  const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (own) HandleSkinCommand(Message, d);
      BroadcastToChildControls(this, Message);
      return true;
    case skcSkinRemoved:
      if (own) {
        FreeWndHandler(ListSW);
        if (acInitializeFlatSB && HandleAllocated()) acInitializeFlatSB(Handle());
        BroadcastToChildControls(this, Message);
        if (!HasState(this, rtl::csDestroying) && HandleAllocated()) RecreateWnd();
        Repaint();
      } else {
        BroadcastToChildControls(this, Message);
      }
      return true;
    case skcSkinApplied:
      if (own) {
        // Asked here alone: asked for every command, it would go back to a parent that is building its picture and
        // asks the box for its outer effect, and the parent would start its picture again, without end.
        const bool waiting = CheckUpdating(d) || WindowAnimationActive;
        HandleSkinCommand(Message, d);
        if (HandleAllocated()) {
          win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
          win::RedrawWindow(Handle(), nullptr, nullptr,
                            win::RDW_FRAME | win::RDW_NOCHILDREN | win::RDW_ERASE | win::RDW_INVALIDATE |
                                (waiting ? 0 : win::RDW_UPDATENOW));
        }
        RefreshScrollWnd(FCommonData, ListSW);
      }
      BroadcastToChildControls(this, Message);
      return true;
    case skcParentUpdated:
      // Reached only without the scroll handler (a box of a section the skin lacks), which takes the command itself
      // while the box is skinned. The box's own mark is dropped before the parent is asked: kept, it would answer for
      // the parent, and the box would keep its skinned children waiting after the parent was painted.
      if (d->FUpdating) {
        if (!CheckUpdating(d, true) && HandleAllocated())
          win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
        RefreshChildControls(this);
      }
      return true;
    case skcIsSkinned: Message.Result = 1; return true;
    case skcGetDefaultSection:
      if (TsSkinManager* m = d->SkinManager())
        Message.Result =
            m->SkinCommonInfo.Sections[static_cast<std::size_t>(
                BorderStyle() == forms::TBorderStyle::bsNone ? TacSection::ssTransparent : TacSection::ssPanelLow)] +
            1;
      return true;
    case skcInvalidate:
      if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateAll);
      return false;
    case skcPrepareCache:
      if (d->Skinned() && !CheckUpdating(d)) PrepareCache();
      return true;
    case skcGetBackground: AnswerBackground(Message); return true;
    case skcBeginScroll: {
      if (OnBeforeScroll) OnBeforeScroll(this);
      const win::UINT msg = win::HIWORD(static_cast<win::DWORD>(Message.LParam));
      forms::TControlScrollBar* bar = msg == win::WM_HSCROLL ? HorzScrollBar() : VertScrollBar();
      acTrackPos = bar->Position();
      if (bar->Tracking() && HandleAllocated()) win::SendMessageW(Handle(), win::WM_SETREDRAW, 0, 0);
      return false;
    }
    case skcEndScroll: {
      forms::TControlScrollBar* bar = BarOf(win::HIWORD(static_cast<win::DWORD>(Message.LParam)));
      if (HandleAllocated()) {
        const win::UINT flags = win::RDW_UPDATENOW | win::RDW_ALLCHILDREN | win::RDW_ERASE | win::RDW_INVALIDATE;
        if (!bar || !bar->Tracking()) {
          win::RedrawWindow(Handle(), nullptr, nullptr, flags);
        } else {
          win::SendMessageW(Handle(), win::WM_SETREDRAW, 1, 0);
          TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcCheckRepaint, 1), 0, 0};
          BroadcastToChildControls(this, m);
          win::RedrawWindow(Handle(), nullptr, nullptr, flags);
          acTrackPos -= bar->Position();
        }
        // Deliberate: what the scroll took out of view keeps no face; what it brought in has just been painted (the
        // rule for windows out of view: skin/engine/sCommonDataCache.h).
        DropCachesOutOfView(Handle());
      }
      if (OnAfterScroll) OnAfterScroll(this);
      return false;
    }
    default: return HandleSkinCommand(Message, d);
  }
}

void TsScrollBox::NCPaint() {
  TsCommonData* d = FCommonData;
  if (!ControlIsReady(this) || CheckUpdating(d)) return;
  if (d->BGChanged || !d->FCacheBmp || d->FCacheBmp->Empty()) {
    if (!PrepareCache()) return;
  }
  PaintTransparentCorners(d, 0, 15);
  const int fw = FrameWidth(), w = Width(), h = Height();
  win::HDC dc = win::GetWindowDC(Handle());
  win::HDC src = d->FCacheBmp->Canvas()->Handle();
  if (fw > 0) {
    win::BitBlt(dc, 0, 0, w, fw, src, 0, 0, win::SRCCOPY);
    win::BitBlt(dc, 0, h - fw, w, fw, src, 0, h - fw, win::SRCCOPY);
    win::BitBlt(dc, 0, fw, fw, h - 2 * fw, src, 0, fw, win::SRCCOPY);
    win::BitBlt(dc, w - fw, fw, fw, h - 2 * fw, src, w - fw, fw, win::SRCCOPY);
  }
  if (ListSW && ListSW->sBarVert) ListSW->PaintScrollBars(Handle(), -1, dc);
  win::ReleaseDC(Handle(), dc);
}

void TsScrollBox::EraseBkgnd(TMessage& Message) {
  TsCommonData* d = FCommonData;
  if (CheckUpdating(d)) return;
  auto dc = reinterpret_cast<win::HDC>(Message.WParam);
  if (ControlState().Contains(forms::TControlStateFlag::csPaintCopy) ||
      Message.WParam == static_cast<win::WPARAM>(Message.LParam)) {
    if (d->CustomColor()) return;
    if ((d->BGChanged || !d->FCacheBmp || d->FCacheBmp->Empty()) && !PrepareCache()) return;
    win::BitBlt(dc, 0, 0, Width(), Height(), d->FCacheBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    return;
  }
  if (!WindowAnimationActive || dc == d->PrintDC) {
    if (!FPaintFollows) Paint(dc, true);
    Message.Result = 1;
  }
}

void TsScrollBox::Print(win::HDC DC) {
  TsCommonData* d = FCommonData;
  d->SetUpdating(false);
  if (!ControlIsReady(this) || !DC || !PrepareCache()) return;
  const int fw = FrameWidth(), w = Width(), h = Height();
  win::HDC src = d->FCacheBmp->Canvas()->Handle();
  win::BitBlt(DC, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
  if (ListSW) ListSW->PaintScrollBars(Handle(), -1, DC);
  // The client begins after the vertical bar where the bar stands at the left (a right-to-left box's). The bar's
  // side is the window's, not the reading order's: this platform leaves the bar of a right-to-left window at the
  // right unless the window asks for it at the left, and a shift by the bar there would misplace the whole client.
  int dx = fw;
  if (ListSW && ListSW->fLeftScrollbar && ListSW->sBarVert && ListSW->sBarVert->fScrollVisible)
    dx += GetScrollBarSize(ListSW->sBarVert, true);
  const int saved = win::SaveDC(DC);
  win::OffsetWindowOrgEx(DC, -dx, -fw, nullptr);
  win::IntersectClipRect(DC, 0, 0, ClientWidth(), ClientHeight());
  d->HalfVisible = false;
  Paint(DC, true);
  win::RestoreDC(DC, saved);
}

void TsScrollBox::WndProc(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  if (!d) {
    forms::TScrollBox::WndProc(Message);
    return;
  }
  if (Message.Msg == SM_ALPHACMD && SkinCommand(Message)) return;
  if (Message.Msg == forms::CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
  if (Message.Msg == forms::CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
  if (FAutoMouseWheel && (Message.Msg == win::WM_MOUSEWHEEL || Message.Msg == forms::CM_MOUSEWHEEL)) {
    const int delta = win::GET_WHEEL_DELTA_WPARAM(Message.WParam);
    forms::TShiftState shift = forms::TShiftState::FromBits(win::LOWORD(static_cast<win::DWORD>(Message.WParam)));
    const TPoint pos{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
    Message.Result = DoMouseWheel(shift, delta, pos) ? 1 : 0;
    return;
  }
  if (!ControlIsReady(this) || !d->Skinned()) {
    forms::TScrollBox::WndProc(Message);
    return;
  }
  // The wheel turned over the box or a child that did not take it: the box scrolls as its thumb does, repainted
  // in one piece (moved by the class library's bar alone, the skinned children would leave their old pixels).
  if ((Message.Msg == win::WM_MOUSEWHEEL || Message.Msg == forms::CM_MOUSEWHEEL) && !OnMouseWheel &&
      VertScrollBar()->IsScrollBarVisible()) {
    const int notches = win::GET_WHEEL_DELTA_WPARAM(Message.WParam) / win::WHEEL_DELTA;
    WheelScroll(VertScrollBar()->Position() - 3 * notches * VertScrollBar()->Increment());
    if (ListSW) ListSW->UpdateScrolls(true);
    Message.Result = 1;
    return;
  }
  switch (Message.Msg) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps{};
      // The erase BeginPaint sends would copy the same picture into the same DC as the paint below.
      FPaintFollows = !Message.WParam;
      win::HDC dc = win::BeginPaint(Handle(), &ps);
      FPaintFollows = false;
      Paint(Message.WParam ? reinterpret_cast<win::HDC>(Message.WParam) : dc, true);
      win::EndPaint(Handle(), &ps);
      return;
    }
    case win::WM_NCPAINT:
      if (BorderStyle() == forms::TBorderStyle::bsNone || !Visible()) break;
      if (!WindowAnimationActive) NCPaint();
      return;
    case win::WM_ERASEBKGND: EraseBkgnd(Message); return;
    case win::WM_PRINT: Print(reinterpret_cast<win::HDC>(Message.WParam)); return;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcIsUpdating) {
        Message.Result = d->FUpdating ? 1 : 0;
        return;
      }
      break;
    case forms::CM_VISIBLECHANGED:
      d->SetBGChanged(true);
      d->SetUpdating(false);
      if (Message.WParam) {
        PrepareCache();
        forms::TScrollBox::WndProc(Message);
        RefreshChildControls(this);
      } else {
        forms::TScrollBox::WndProc(Message);
      }
      return;
    case forms::CM_ENTER:
    case forms::CM_EXIT:
      d->BeginUpdate();
      forms::TScrollBox::WndProc(Message);
      d->EndUpdate();
      return;
    default: break;
  }
  HandleCommonMessage(Message, d);
  forms::TScrollBox::WndProc(Message);
  if (!FCommonData || !HandleAllocated() || Message.Result < 0) return;
  switch (Message.Msg) {
    case win::WM_SIZE: win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateAll); break;
    case win::WM_WINDOWPOSCHANGING:
    case win::WM_MOUSEWHEEL:
    case forms::CM_CONTROLLISTCHANGE:
    case forms::CM_CONTROLCHANGE:
      if (!d->Updating() && AutoScroll() && ListSW) ListSW->UpdateScrolls(true);
      break;
    case win::WM_LBUTTONDOWN:
      if (FAutoMouseWheel && !HasState(this, rtl::csDesigning) && CanFocus() && Parent() && Parent()->Visible())
        SetFocus();
      break;
    case win::WM_PARENTNOTIFY: {
      const auto what = win::LOWORD(static_cast<win::DWORD>(Message.WParam));
      if ((what == win::WM_CREATE || what == win::WM_DESTROY) && AutoScroll() && ListSW) ListSW->UpdateScrolls(true);
      break;
    }
    case forms::CM_FOCUSCHANGED:
    case kControlsNotification:
      if (ListSW) ListSW->UpdateScrolls(true);
      break;
    case forms::CM_SHOWINGCHANGED: RefreshScrollWnd(FCommonData, ListSW); break;
    default: break;
  }
}

}  // namespace skin
