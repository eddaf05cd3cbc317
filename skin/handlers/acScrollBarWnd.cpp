#include "skin/handlers/acScrollBarWnd.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/forms/forms.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr int kMinThumb = 16;
constexpr int asLeft = static_cast<int>(TacSide::asLeft), asTop = static_cast<int>(TacSide::asTop),
              asRight = static_cast<int>(TacSide::asRight), asBottom = static_cast<int>(TacSide::asBottom);

// Nearest integer, halves to even.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }

bool Contains(const TRect& R, const TPoint& P) {
  return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}
bool IsEmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

int PageLess(const SCROLLINFO& SI) { return std::max(static_cast<int>(SI.nPage) - 1, 0); }

}  // namespace

void TacSBWnd::AfterCreation() {
  if (SkinData) {
    if (SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TRANSPARENT");
    if (auto* wc = dynamic_cast<forms::TWinControl*>(SkinData->OwnerControl())) {
      Control = dynamic_cast<forms::TScrollBar*>(wc);
      wc->SetTabStop(false);
    }
    if (Control) InitFromControl(Control);
  }
  FRepainting = false;
  MouseOffset = 0;
  ScrollCode = 0;
  TacMainWnd::AfterCreation();
}

void TacSBWnd::InitFromControl(forms::TScrollBar* Bar) {
  FSI.cbSize = sizeof(FSI);
  FSI.nMax = Bar->Max();
  FSI.nMin = Bar->Min();
  FSI.nPos = Bar->Position();
  FSI.nTrackPos = Bar->Position();
  FCurrPos = Bar->Position();
  FSI.nPage = static_cast<UINT>(std::max(Bar->PageSize(), 0));
}

bool TacSBWnd::Horizontal() const {
  if (Control) return Control->Kind() == forms::TScrollBarKind::sbHorizontal;
  return (GetWindowLongW(CtrlHandle, GWL_STYLE) & SBS_VERT) == 0;
}

int TacSBWnd::BarLength() const {
  RECT r{};
  GetClientRect(CtrlHandle, &r);
  return Horizontal() ? r.right - r.left : r.bottom - r.top;
}

int TacSBWnd::Thickness() const {
  RECT r{};
  GetClientRect(CtrlHandle, &r);
  return Horizontal() ? r.bottom - r.top : r.right - r.left;
}

int TacSBWnd::ButtonLength() const {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!m) m = SkinManager;
  return m ? m->GetScrollWidth(96) : GetSystemMetrics(SM_CXVSCROLL);
}

int TacSBWnd::ThumbLength() const {
  if (FSI.nPage == 0) return kMinThumb;
  const double range = static_cast<double>(FSI.nMax) - FSI.nMin + FSI.nPage - PageLess(FSI);
  if (range <= 0) return kMinThumb;
  return std::max(RoundEven(TrackLength() * static_cast<double>(FSI.nPage) / range), kMinThumb);
}

int TacSBWnd::ThumbCentre() const {
  const long long r = static_cast<long long>(FSI.nMax) - FSI.nMin, q = PageLess(FSI);
  const int len = BarLength();
  if (r == q) return len / 2;
  const int L = ButtonLength(), t = ThumbLength();
  return L + t / 2 +
         RoundEven(static_cast<double>(len - 2 * L - t) / static_cast<double>(r - q) *
                   (static_cast<double>(FCurrPos) - FSI.nMin));
}

TRect TacSBWnd::Span(int From, int To) const {
  const int th = Thickness();
  return Horizontal() ? TRect{From, 0, To, th} : TRect{0, From, th, To};
}

TRect TacSBWnd::Btn1Rect() const {
  const int len = BarLength();
  return Span(0, std::min(ButtonLength(), len / 2));
}

TRect TacSBWnd::Btn2Rect() const {
  const int len = BarLength();
  return Span(std::max(len - ButtonLength(), len / 2), len);
}

TRect TacSBWnd::Bar1Rect() const { return Span(0, ThumbCentre()); }

TRect TacSBWnd::Bar2Rect() const { return Span(ThumbCentre(), BarLength()); }

TRect TacSBWnd::ThumbRect() const {
  const int t = ThumbLength();
  int start;
  if (Control && Control->Max() == Control->Min())
    start = std::min(ButtonLength(), BarLength() / 2);
  else if (Control && !Horizontal() && Control->Position() == Control->Max() - Control->PageSize())
    start = (Horizontal() ? Btn2Rect().left : Btn2Rect().top) - t;
  else
    start = RoundEven(ThumbCentre() - t / 2.0);
  return Span(start, start + t);
}

int TacSBWnd::PositionAt(const TPoint& P) const {
  if (!IsEnabled()) return 0;
  const int L = ButtonLength(), t = ThumbLength();
  const int c = BarLength() - 2 * L - t;
  if (c == 0) return 0;
  const int along = Horizontal() ? P.x : P.y;
  const double span = static_cast<double>(FSI.nMax) - FSI.nMin - PageLess(FSI);
  return RoundEven(span * (along - L - t / 2.0) / c);
}

bool TacSBWnd::IsEnabled() const {
  return Control ? Control->IsEnabledInParents() : IsWindowEnabled(CtrlHandle) != FALSE;
}

bool TacSBWnd::IsSquare() const {
  RECT r{};
  GetWindowRect(CtrlHandle, &r);
  return r.right - r.left == r.bottom - r.top;
}

bool TacSBWnd::ControlVisible() const {
  return Control ? Control->Visible() : (GetWindowLongW(CtrlHandle, GWL_STYLE) & WS_VISIBLE) != 0;
}

int TacSBWnd::CtrlState() const { return SkinData && SkinData->FMouseAbove ? 1 : 0; }

void TacSBWnd::Repaint() {
  if (Control)
    Control->Repaint();
  else
    RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void TacSBWnd::SetByIndex(int Index, int State) {
  std::int32_t* states[5] = {&FBtn1State, &FBtn2State, &FBar1State, &FBar2State, &FSliderState};
  if (Index < 0 || Index > 4 || *states[Index] == State) return;
  *states[Index] = State;
  if (State == 0) return;
  if (Index == piBtn1 || Index == piBtn2 || Index == piSlider) {
    for (int i : {piBtn1, piBtn2, piSlider})
      if (i != Index) *states[i] = 0;
    FBar1State = FBar2State = 1;
  } else {
    FBtn1State = FBtn2State = FSliderState = 0;
    *states[Index == piBar1 ? piBar2 : piBar1] = 1;
  }
}

void TacSBWnd::MouseDown(const TPoint& P) {
  if (!IsEnabled()) return;
  MouseOffset = 0;
  if (Contains(Btn1Rect(), P)) {
    ScrollCode = 0;
    if (FBtn1State != 2) SetByIndex(piBtn1, 2);
  } else if (Contains(Btn2Rect(), P)) {
    SetByIndex(piBtn2, 2);
    ScrollCode = 1;
  } else if (Contains(ThumbRect(), P)) {
    ScrollCode = 5;
    if (FSliderState != 2) {
      MouseOffset = PositionAt(P) - (Control ? Control->Position() : FSI.nPos);
      SetByIndex(piSlider, 2);
    }
  } else if (Contains(Bar1Rect(), P)) {
    ScrollCode = 2;
    if (FBar1State != 2) {
      SetByIndex(piBar1, 2);
      FBar2State = CtrlState();
    }
  } else {
    ScrollCode = 3;
    SetByIndex(piBar2, 2);
    FBar1State = CtrlState();
  }
  Repaint();
}

void TacSBWnd::MouseUp(const TPoint& P) {
  if (!IsEnabled()) return;
  const bool onThumb = Contains(ThumbRect(), P);
  if (onThumb || FSliderState == 2) {
    ScrollCode = 4;
    FBar1State = CtrlState();
    FBar2State = FBar1State;
    if (FSliderState == 2) FSliderState = onThumb ? 1 : 0;
  } else if (FBtn1State == 2 && Contains(Btn1Rect(), P)) {
    FBtn1State = 1;
  } else if (FBtn2State == 2 && Contains(Btn2Rect(), P)) {
    FBtn2State = 1;
  } else if (FBar1State == 2) {
    FBar1State = CtrlState();
  } else if (FBar2State == 2) {
    FBar2State = CtrlState();
  }
  Repaint();
  ScrollCode = 8;
}

void TacSBWnd::MouseEnter() {
  FBar1State = FBar2State = 1;
  Repaint();
}

void TacSBWnd::MouseLeave() {
  FBtn1State = FBtn2State = 0;
  if (FSliderState != 2) FSliderState = FBar1State = FBar2State = 0;
  Repaint();
}

void TacSBWnd::HitTrack(const TPoint& ScreenPt) {
  if (!IsEnabled()) return;
  POINT pt{ScreenPt.x, ScreenPt.y};
  ScreenToClient(CtrlHandle, &pt);
  const TPoint P{pt.x, pt.y};
  if (Contains(ThumbRect(), P) || FSliderState == 2) {
    if (FSliderState == 2) {
      const int pos = PositionAt(P) - MouseOffset;
      if (Control && pos != Control->Position()) Control->SetPosition(pos);
    } else {
      SetByIndex(piSlider, 1);
    }
  } else if (Contains(Btn1Rect(), P)) {
    if (FBtn1State != 2) SetByIndex(piBtn1, 1);
  } else if (Contains(Btn2Rect(), P)) {
    if (FBtn2State != 2) SetByIndex(piBtn2, 1);
  } else {
    FSliderState = FBtn1State = FBtn2State = 0;
  }
  Repaint();
}

TPoint TacSBWnd::CursorInClient() const {
  POINT pt{};
  GetCursorPos(&pt);
  ScreenToClient(CtrlHandle, &pt);
  return TPoint{pt.x, pt.y};
}

void TacSBWnd::PaintThumb(TBitmap* Bmp) {
  const TRect t = ThumbRect();
  const TRect b1 = Btn1Rect(), b2 = Btn2Rect();
  const int track = Horizontal() ? b2.left - b1.right : b2.top - b1.bottom;
  const int len = Horizontal() ? t.right - t.left : t.bottom - t.top;
  FSliderRect = t;
  if (track < len) return;
  PaintScrollBarThumb(Bmp, SkinData->CommonSkinData(), !Horizontal(), t, FSliderState);
}

void TacSBWnd::PaintHandler(TMessage& Message) {
  PAINTSTRUCT ps{};
  BeginPaint(CtrlHandle, &ps);
  const HDC given = reinterpret_cast<HDC>(Message.WParam);
  const HDC dc = given ? given : GetDC(CtrlHandle);
  const int saved = dc ? SaveDC(dc) : 0;
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  const bool ready = !Control || ControlIsReady(Control);
  const bool alive = !Control || !(Control->ComponentState() & (rtl::csLoading | rtl::csDestroying));
  if (dc && m && m->IsActive() && sd && ready && alive && !SkinData->Updating()) {
    GetWindowAndParentRects(this);
    const int w = WndSize.cx, h = WndSize.cy;
    const TacConstElementData& first = sd->Scrolls[static_cast<std::size_t>(Horizontal() ? asLeft : asTop)];
    if (IsSquare()) {
      const TacConstElementData& horz = sd->Scrolls[static_cast<std::size_t>(asLeft)];
      TColor c = m->GetGlobalColor();
      if (horz.SkinIndex >= 0 && horz.SkinIndex < static_cast<int>(sd->gd.size()))
        c = sd->gd[static_cast<std::size_t>(horz.SkinIndex)].Props[0].Color;
      HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(forms::ColorToRGB(c)));
      const RECT all{0, 0, w, h};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
    } else if (w > 0 && h > 0) {
      PrepareCacheBitmap(SkinData);
      TBitmap* cache = SkinData->FCacheBmp;
      cache->SetPixelFormat(forms::TPixelFormat::pf32bit);
      if (cache->Width() != w || cache->Height() != h) cache->SetSize(w, h);
      const bool enabled = IsEnabled();
      std::unique_ptr<TBitmap> own;
      if (!enabled) own.reset(NewBitmap32(w, h));
      TBitmap* bmp = enabled ? cache : own.get();
      TCacheInfo bg = acEmptyCacheInfo;
      if (Control && Control->Parent()) {
        TacBackgroundQuery q{};
        q.R = TRect{0, 0, w, h};
        QueryControlBackground(q, Control->Parent(), false);
        bg = BackgroundQueryToCacheInfo(q);
      } else {
        QueryWndParentBackground(CtrlHandle, bg);
      }
      if (bg.Ready && bg.Bmp)
        BitBlt(cache->Canvas()->Handle(), 0, 0, w, h, bg.Bmp->Canvas()->Handle(), WndPos.x + bg.X, WndPos.y + bg.Y,
               SRCCOPY);
      else
        FillColorRect(cache, TRect{0, 0, w, h}, static_cast<TColor>(forms::ColorToRGB(bg.FillColor)), 255);
      FBar1Rect = Bar1Rect();
      FBar2Rect = Bar2Rect();
      const TacConstElementData& second = sd->Scrolls[static_cast<std::size_t>(Horizontal() ? asRight : asBottom)];
      const TacConstElementData* sides[2] = {&first, &second};
      const TRect areas[2] = {FBar1Rect, FBar2Rect};
      const int states[2] = {FBar1State, FBar2State};
      for (int i = 0; i < 2; ++i) {
        const TacConstElementData& e = *sides[i];
        if (IsEmptyRect(areas[i]) || e.SkinIndex < 0 || e.SkinIndex >= static_cast<int>(sd->gd.size())) continue;
        const int state = enabled ? std::max(states[i], CtrlState()) : 0;
        TCacheInfo under = bg;
        under.X += WndPos.x + areas[i].left;
        under.Y += WndPos.y + areas[i].top;
        PaintConstElement(e.SkinIndex, e.MaskIndex, e.BGIndex[0], sd, cache, TPoint{areas[i].left, areas[i].top},
                          areas[i], state, under, e.BGIndex[1]);
      }
      if (bmp != cache) BitBlt(bmp->Canvas()->Handle(), 0, 0, w, h, cache->Canvas()->Handle(), 0, 0, SRCCOPY);
      CI = BitmapToCacheInfo(bmp, 0, 0);
      FBtn1Rect = Btn1Rect();
      FBtn2Rect = Btn2Rect();
      PaintScrollBarButton(bmp, m, sd, Horizontal() ? asLeft : asTop, FBtn1Rect, FBtn1State);
      PaintScrollBarButton(bmp, m, sd, Horizontal() ? asRight : asBottom, FBtn2Rect, FBtn2State);
      if (enabled) {
        PaintThumb(bmp);
      } else {
        TCacheInfo parent = acEmptyCacheInfo;
        QueryParentBackground(SkinData, parent);
        TsDisabledKind kind;
        kind.Include(TsDisabledKindItem::dkBlended);
        ApplyDisabledKind(bmp, kind, Control, WndPos, parent);
      }
      BitBlt(dc, 0, 0, w, h, bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
      if (own) CI = acEmptyCacheInfo;
    }
  }
  if (dc) {
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(CtrlHandle, dc);
  }
  EndPaint(CtrlHandle, &ps);
}

void TacSBWnd::PassOn(TMessage& Message) {
  HandleCommonMessage(Message, SkinData);
  TacMainWnd::acWndProc(Message);
}

void TacSBWnd::RedrawLockedPass(TMessage& Message) {
  const std::int32_t lock = FLockCount;
  ProcessMessage(WM_SETREDRAW, 0, 0);
  TacMainWnd::acWndProc(Message);
  // Deliberate: redraw is switched on at least once, also with the count at zero (the control was locked just
  // above); a count already at zero must not run into the negative: one release is enough then.
  do ProcessMessage(WM_SETREDRAW, 1, 0);
  while (FLockCount > 0);
  InvalidateRect(CtrlHandle, nullptr, TRUE);
  RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNoChildren);
  while (FLockCount < lock) ProcessMessage(WM_SETREDRAW, 0, 0);
}

void TacSBWnd::BringControlInLine(const SCROLLINFO& Want) {
  const int oldMax = Control->Max();
  // Deliberate: both bounds in one step: one at a time, a range lying wholly above or below the old one would pass
  // through a maximum below the minimum, which the control refuses.
  if (Control->Min() != Want.nMin || oldMax != Want.nMax) Control->SetParams(Control->Position(), Want.nMin, Want.nMax);
  const int page = static_cast<int>(Want.nPage);
  if (page != Control->PageSize() && page < oldMax) Control->SetPageSize(page);
  if (Want.nMax < Control->PageSize()) Control->SetPageSize(Want.nMax);
}

void TacSBWnd::SetScrollValues(TMessage& Message) {
  const auto* si = reinterpret_cast<const SCROLLINFO*>(Message.LParam);
  if (si) {
    if ((si->fMask & SIF_PAGE) && si->nPage != FSI.nPage) FSI.nPage = si->nPage;
    if ((si->fMask & SIF_POS) && si->nPos != FSI.nPos) FSI.nPos = si->nPos;
    if ((si->fMask & SIF_RANGE) && (si->nMin != FSI.nMin || si->nMax != FSI.nMax)) {
      if (static_cast<long long>(si->nMax) - si->nMin < 0) {
        FSI.nMin = 0;
        FSI.nMax = 0;
      } else {
        FSI.nMin = si->nMin;
        FSI.nMax = si->nMax;
      }
      if ((si->fMask & SIF_POS) && Control) {
        // The control's own messages on the way carry its values; this message's are the ones the bar gets last.
        const SCROLLINFO kept = FSI;
        BringControlInLine(kept);
        FSI = kept;
      }
    }
    const long long span = static_cast<long long>(FSI.nMax) - FSI.nMin + 1;
    if (static_cast<int>(FSI.nPage) < 0) FSI.nPage = 0;
    if (static_cast<long long>(FSI.nPage) > span) FSI.nPage = static_cast<UINT>(std::max<long long>(span, 0));
    if (FSI.nPos < FSI.nMin) FSI.nPos = FSI.nMin;
    const int top = FSI.nMax - PageLess(FSI);
    if (FSI.nPos > top) FSI.nPos = top;
    if (ScrollCode != 5) FCurrPos = FSI.nPos;
  }
  if (ControlVisible())
    RedrawLockedPass(Message);
  else
    TacMainWnd::acWndProc(Message);
}

void TacSBWnd::acWndProc(TMessage& Message) {
  if (Control && !(Control->ComponentState() & rtl::csDestroying) && Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
      case skcSkinRemoved:
        if (reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinData->SkinManager()) {
          HandleSkinCommand(Message, SkinData);
          return;
        }
        break;
      case skcSkinApplied:
        if (reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinData->SkinManager()) {
          HandleSkinCommand(Message, SkinData);
          SkinData->SetBGChanged(true);
          return;
        }
        break;
      case skcParentUpdated:
        if (SkinData->Updating()) {
          CheckUpdating(SkinData, true);
          if (!SkinData->Updating()) {
            RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNow);
            RefreshChildControls(Control);
          }
        }
        return;
      case skcIsSkinned: Message.Result = 1; return;
      case skcInvalidate: Control->Repaint(); break;
      case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); return;
      default: break;
    }
  }
  if (!SkinData) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT: PaintHandler(Message); return;
    case WM_NCPAINT: return;
    case WM_SETREDRAW:
      if (!FRepainting) FLockCount += Message.WParam == 0 ? 1 : -1;
      break;
    case WM_NCHITTEST: HitTrack(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}); break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      MouseDown(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      if (ControlVisible()) {
        while (FLockCount > 0) SendSetRedraw(CtrlHandle, 1);
        SetWindowLongW(CtrlHandle, GWL_STYLE, GetWindowLongW(CtrlHandle, GWL_STYLE) | WS_VISIBLE);
        TacMainWnd::acWndProc(Message);
        InvalidateRect(CtrlHandle, nullptr, TRUE);
        RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNoChildren);
      } else {
        TacMainWnd::acWndProc(Message);
      }
      return;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: MouseUp(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}); break;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: {
      if (ControlVisible()) {
        SendSetRedraw(CtrlHandle, 0);
        TacMainWnd::acWndProc(Message);
        SendSetRedraw(CtrlHandle, 1);
      } else {
        TacMainWnd::acWndProc(Message);
      }
      const TPoint c = CursorInClient();
      MouseDown(c);
      MouseUp(c);
      return;
    }
    case SBM_SETSCROLLINFO:
      if (!IsSquare()) {
        SetScrollValues(Message);
        return;
      }
      break;
    case WM_CAPTURECHANGED: MouseUp(CursorInClient()); break;
    case WM_PRINT: {
      TsSkinManager* def = DefaultManager();
      if (def && def->IsActive()) {
        SendMessageW(CtrlHandle, WM_PAINT, Message.WParam, Message.LParam);
        if (Control) Control->Perform(WM_NCPAINT, Message.WParam, Message.LParam);
        return;
      }
      break;
    }
    case forms::CM_ENABLEDCHANGED:
      TacMainWnd::acWndProc(Message);
      SkinData->Invalidate();
      return;
    case forms::CM_MOUSEENTER: MouseEnter(); return;
    case forms::CM_MOUSELEAVE: MouseLeave(); return;
    case forms::CM_CHANGED:
      if (ControlVisible())
        RedrawLockedPass(Message);
      else
        TacMainWnd::acWndProc(Message);
      return;
    case forms::CN_CTLCOLORSCROLLBAR: {
      RECT r{};
      GetWindowRect(CtrlHandle, &r);
      ExcludeClipRect(reinterpret_cast<HDC>(Message.WParam), 0, 0, r.right - r.left, r.bottom - r.top);
      return;
    }
    default: break;
  }
  PassOn(Message);
}

}  // namespace skin
