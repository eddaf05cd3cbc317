#include "skin/handlers/acContainerWnd.h"

#include <algorithm>

#include "platform/win/dialog.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr DWORD kExRtlReading = 0x2000;
constexpr UINT kVisibleChanged = 0xB00B, kTextChanged = 0xB012, kShowingChanged = 0xB019;

bool HasCtrlState(forms::TControl* C, forms::TControlStateFlag F) { return C && C->ControlState().Contains(F); }

// The cache rebuilt for its window size (32 bits per pixel).
TBitmap* SizedCache(TsCommonData* Data, const forms::TSize& Size) {
  PrepareCacheBitmap(Data);
  TBitmap* c = Data->FCacheBmp;
  c->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (c->Width() != Size.cx || c->Height() != Size.cy) c->SetSize(Size.cx, Size.cy);
  return c;
}

// The skin command to the owner control's children, or to the window's children.
void PassToChildren(TsCommonData* Data, HWND Wnd, int Code, LPARAM LParam) {
  TMessage m{};
  m.Msg = SM_ALPHACMD;
  m.WParam = AlphaCmdWParam(Code);
  m.LParam = LParam;
  BroadcastSkinCommand(Data ? Data->FOwnerControl : nullptr, Wnd, m);
}

}  // namespace

// ---- Group boxes ------------------------------------------------------------------------------------------------------

void TacGroupBoxWnd::AfterCreation() {
  if (SkinData) {
    if (SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"GROUPBOX");
    if (auto* wc = dynamic_cast<forms::TWinControl*>(SkinData->FOwnerControl)) {
      TMessage m{};
      m.Msg = SM_ALPHACMD;
      m.WParam = AlphaCmdWParam(skcSkinLoaded);
      m.LParam = reinterpret_cast<LPARAM>(SkinManager);
      BroadcastToChildControls(wc, m);
    }
  }
  TacMainWnd::AfterCreation();
}

TRect TacGroupBoxWnd::CaptionRect() {
  int w = 0, h = 0;
  if (!Caption.empty() && SkinData && SkinData->FCacheBmp) {
    TRect m{0, 0, 0, 0};
    DrawTextCapped(SkinData->FCacheBmp->Canvas()->Handle(), Caption, m, DT_CALCRECT | DT_CENTER);
    w = m.right - m.left;
    h = m.bottom - m.top;
  }
  const int W = WndSize.cx;
  TRect r;
  r.left = (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & kExRtlReading) ? W - w - 14 : 6;
  r.top = 0;
  r.bottom = std::max(4, h) + 2;
  r.right = r.left + w + 8;
  if (r.right > W) r.right = W - 1;
  return r;
}

void TacGroupBoxWnd::FillParentBackground(const TRect& Rect) {
  TBitmap* cache = SkinData->FCacheBmp;
  if (FQuery.AnswerType == 2 && FQuery.Bmp) {
    BitBlt(cache->Canvas()->Handle(), Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top,
           FQuery.Bmp->Canvas()->Handle(), WndPos.x + FQuery.X + Rect.left, WndPos.y + FQuery.Y + Rect.top, SRCCOPY);
  } else {
    FillRectWithColor(cache->Canvas()->Handle(), Rect, FQuery.Color);
  }
}

void TacGroupBoxWnd::PrepareCache() {
  if (!SkinData) return;
  TBitmap* cache = SizedCache(SkinData, WndSize);
  InitCacheFont(this, false);
  const TRect cr = CaptionRect();
  const int hc = cr.bottom - cr.top, W = WndSize.cx, H = WndSize.cy;
  FQuery = TacBackgroundQuery{};
  FQuery.R = {0, 0, W, H};
  if (ParentWnd) QueryWindowBackground(FQuery, ParentWnd, false);
  FillParentBackground(FQuery.AnswerType == 2 ? TRect{0, 0, W, hc} : TRect{0, 0, W, cr.bottom});
  const TRect frame{0, hc / 2, W, H};
  TBitmap* part = NewBitmap32(W, std::max(0, H - hc / 2));
  PaintControlSkin(SkinData, BackgroundQueryToCacheInfo(FQuery), true, part, TPoint{WndPos.x, WndPos.y + hc / 2},
                   TRect{0, 0, W, H - hc / 2}, 0);
  BitBlt(cache->Canvas()->Handle(), 0, frame.top, W, frame.bottom - frame.top, part->Canvas()->Handle(), 0, 0, SRCCOPY);
  delete part;
  if (!Caption.empty()) DrawCaption();
  SkinData->SetBGChanged(false);
}

void TacGroupBoxWnd::DrawCaption() {
  const TRect r = CaptionRect();
  FillParentBackground(r);
  TCanvas* cv = SkinData->FCacheBmp->Canvas();
  cv->Font()->SetColor(GetWndFontColor(CtrlHandle, SkinData->SkinIndex, SkinData->SkinManager(), 0));
  cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & kExRtlReading) flags |= DT_RTLREADING;
  DrawSectionText(cv, Caption, true, SkinData->SkinManager(), 0, -1, flags, r);
}

void TacGroupBoxWnd::PaintHandler(TMessage& Message) {
  GetWindowAndParentRects(this);
  PAINTSTRUCT ps{};
  BeginPaint(CtrlHandle, &ps);
  if (SkinData && !CheckUpdating(SkinData)) {
    const bool given = Message.WParam != 0 && Message.LParam == 1;
    HDC dc = given ? reinterpret_cast<HDC>(Message.WParam) : GetDC(CtrlHandle);
    PrepareCache();
    const int saved = SaveDC(dc);
    if (DlgMode) {
      TacSkinData* sd = SkinData->CommonSkinData();
      const TsGeneralData* g =
          IsValidSection(sd, SkinData->SkinIndex) ? &sd->gd[static_cast<std::size_t>(SkinData->SkinIndex)] : nullptr;
      if (g && IsValidImage(sd, g->BorderIndex)) {
        const TsMaskData& b = sd->ma[static_cast<std::size_t>(g->BorderIndex)];
        const TRect cr = CaptionRect();
        ExcludeClipRect(dc, b.WL, cr.bottom - cr.top, WndSize.cx - b.WR, WndSize.cy - b.WB);
      }
    }
    const TRect all{0, 0, WndSize.cx, WndSize.cy};
    if (auto* owner = dynamic_cast<forms::TWinControl*>(SkinData->FOwnerControl)) {
      CopyCacheExcludingChildren(owner, SkinData, all, all, dc, false);
      PaintGraphicChildren(dc, owner, false, TPoint{0, 0});
    } else {
      CopyCacheExcludingChildWnds(CtrlHandle, SkinData, all, all, dc, false);
    }
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(CtrlHandle, dc);
    RefreshChildWindows(CtrlHandle);
  }
  EndPaint(CtrlHandle, &ps);
}

void TacGroupBoxWnd::acWndProc(TMessage& Message) {
  if (!SkinData) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  forms::TControl* owner = SkinData->FOwnerControl;
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      SendSetRedraw(CtrlHandle, 0);
      TacMainWnd::acWndProc(Message);
      SendSetRedraw(CtrlHandle, 1);
      SkinData->SetBGChanged(true);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwInvalidateFrame);
      return;
    case WM_SETTEXT:
      TacMainWnd::acWndProc(Message);
      SkinData->SetBGChanged(true);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwInvalidateFrame);
      return;
    case WM_PAINT:
      if (DlgMode) break;
      PaintHandler(Message);
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
      if (DlgMode) break;
      if (owner && !HasCtrlState(owner, forms::TControlStateFlag::csPaintCopy) &&
          Message.WParam != static_cast<win::WPARAM>(Message.LParam)) {
        if (owner->ComponentState() & rtl::csDesigning) TacMainWnd::acWndProc(Message);
      } else if (Message.WParam) {
        if (SkinData->BGChanged) {
          GetWindowAndParentRects(this);
          PrepareCache();
        }
        if (!SkinData->BGChanged && SkinData->FCacheBmp)
          BitBlt(reinterpret_cast<HDC>(Message.WParam), 0, 0, WndSize.cx, WndSize.cy,
                 SkinData->FCacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
      }
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      if (!DlgMode) break;
      {
        TMessage m{};
        m.Msg = WM_NCPAINT;
        PaintHandler(m);
      }
      Message.Result = 1;
      return;
    case WM_PARENTNOTIFY: {
      TacMainWnd::acWndProc(Message);
      if (LOWORD(Message.WParam) == WM_CREATE && owner) AdaptChildControls(owner, true);
      return;
    }
    case WM_PRINTCLIENT:
      SkinData->SetBGChanged(true);
      SkinData->SetUpdating(false);
      Message.LParam = 1;
      PaintHandler(Message);
      return;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcSkinRemoved && owner) {
        forms::TControlStyle s = owner->ControlStyle();
        owner->SetControlStyle(s.Exclude(forms::TControlStyleFlag::csOpaque));
      } else if (AlphaCmdOf(Message) == skcGetCaptionHeight) {
        GetWindowAndParentRects(this);
        if (!SkinData->FCacheBmp) PrepareCacheBitmap(SkinData);
        InitCacheFont(this, false);
        const TRect r = CaptionRect();
        Message.Result = r.bottom - r.top;
        return;
      }
      break;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
}

// ---- Panels -----------------------------------------------------------------------------------------------------------

void TacPanelWnd::AfterCreation() {
  Panel = nullptr;
  if (SkinData && SkinData->FOwnerControl) {
    const bool saved = SkinData->FUpdating;
    SkinData->SetUpdating(true);
    Panel = dynamic_cast<TacAccessPanel*>(SkinData->FOwnerControl);
    if (SkinData->SkinSection().empty()) {
      String section = u"TRANSPARENT";
      if (Panel) {
        using forms::TPanelBevel;
        switch (Panel->BevelOuter()) {
          case TPanelBevel::bvLowered:
            section = Panel->BevelInner() == TPanelBevel::bvRaised ? u"GROUPBOX" : u"PANEL_LOW";
            break;
          case TPanelBevel::bvRaised:
            section = Panel->BevelInner() == TPanelBevel::bvLowered ? u"GROUPBOX" : u"PANEL";
            break;
          default: section = Panel->BorderStyle() == forms::TBorderStyle::bsNone ? u"TRANSPARENT" : u"PANEL_LOW"; break;
        }
      }
      SkinData->SetSkinSection(section);
    }
    SkinData->SetUpdating(saved);
    PassToChildren(SkinData, CtrlHandle, skcSkinLoaded, reinterpret_cast<LPARAM>(SkinManager));
  }
  TacMainWnd::AfterCreation();
}

bool TacPanelWnd::PrepareCache() {
  if (!SkinData) return false;
  forms::TControl* owner = SkinData->FOwnerControl;
  const forms::TSize size = owner ? forms::TSize{owner->Width(), owner->Height()} : WndSize;
  TBitmap* cache = SizedCache(SkinData, size);
  TCacheInfo ci = acEmptyCacheInfo;
  if (owner)
    QueryParentBackground(SkinData, ci);
  else
    QueryWndParentBackground(CtrlHandle, ci);
  if (!ci.Ready && ci.FillColor == 0xFF00FF) {
    SkinData->SetUpdating(true);
    return false;
  }
  const TPoint at = owner ? TPoint{owner->Left(), owner->Top()} : WndPos;
  PaintControlSkin(SkinData, ci, true, cache, at, TRect{0, 0, size.cx, size.cy}, 0);
  TRect r = owner ? owner->ClientRect() : TRect{0, 0, size.cx, size.cy};
  if (Panel) {
    int shrink = Panel->BorderWidth();
    if (Panel->BevelInner() != forms::TPanelBevel::bvNone) shrink += Panel->BevelWidth();
    if (Panel->BevelOuter() != forms::TPanelBevel::bvNone) shrink += Panel->BevelWidth();
    InflateRect(&r, -shrink, -shrink);
  }
  DrawCaption(r, cache->Canvas());
  SkinData->SetBGChanged(false);
  return true;
}

void TacPanelWnd::DrawCaption(const TRect& Rect, forms::TCanvas* Canvas) {
  if (Panel && Panel->Tag() == 999) return;
  forms::TControl* owner = SkinData->FOwnerControl;
  if (owner) Canvas->Font()->Assign(owner->Font());
  Canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  const String text = owner ? owner->Caption() : Caption;
  const int th = CanvasTextHeight(Canvas, u"Wg");
  TRect r = Rect;
  r.top = Rect.top + (Rect.bottom - Rect.top - th) / 2;
  r.bottom = r.top + th;
  const UINT flags =
      Panel ? (DT_VCENTER | GetDrawTextFlags(Panel, Panel->Alignment()) | DT_WORDBREAK) : (DT_VCENTER | DT_CENTER);
  // Deliberate: a panel inside a disabled container writes its caption disabled too, as its children look.
  WriteControlText(Canvas, text, owner ? owner->IsEnabledInParents() : true, true, nullptr, 0, SkinData, flags, r);
}

void TacPanelWnd::PaintPanel(HDC DC) {
  if (!SkinData) return;
  forms::TControl* owner = SkinData->FOwnerControl;
  if (owner && (owner->ComponentState() & rtl::csDestroying)) return;
  if (owner && owner->Parent() && HasCtrlState(owner->Parent(), forms::TControlStateFlag::csCreating)) return;
  if (CheckUpdating(SkinData)) return;
  GetWindowAndParentRects(this);
  HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
  if (!dc) return;
  const int saved = SaveDC(dc);
  // A paint after a partly clipped one builds the cache again: the parent may have drawn only part of its background.
  const bool rebuild = SkinData->HalfVisible || SkinData->BGChanged;
  SkinData->HalfVisible = false;
  if (SkinData->RepaintIfMoved() && Panel) {
    RECT clip{};
    GetClipBox(dc, &clip);
    SkinData->HalfVisible = clip.right - clip.left != Panel->Width() || clip.bottom - clip.top != Panel->Height();
  }
  bool ready = true;
  if (rebuild) ready = PrepareCache();
  if (ready && SkinData->FCacheBmp) {
    RECT cr{};
    GetClientRect(CtrlHandle, &cr);
    const int b = (WndSize.cx - (cr.right - cr.left)) / 2;
    if (Panel) {
      const TRect src{b, b, Panel->Width() - b, Panel->Height() - b};
      const TRect dst{0, 0, Panel->Width() - 2 * b, Panel->Height() - 2 * b};
      CopyCacheExcludingChildren(Panel, SkinData, src, dst, dc, false);
      PaintGraphicChildren(dc, Panel, false, TPoint{0, 0});
      RefreshChildControls(Panel);
    } else {
      BitBlt(dc, 0, 0, SkinData->FCacheBmp->Width(), SkinData->FCacheBmp->Height(),
             SkinData->FCacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
  }
  RestoreDC(dc, saved);
  if (!DC) ReleaseDC(CtrlHandle, dc);
}

void TacPanelWnd::PaintBorder(HDC DC) {
  if (!SkinData || CheckUpdating(SkinData)) return;
  GetWindowAndParentRects(this);
  RECT cr{};
  GetClientRect(CtrlHandle, &cr);
  HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
  if (!dc) return;
  if (PrepareCache()) {
    const int a = (WndSize.cx - (cr.right - cr.left)) / 2;
    if (a > 0)
      CopyBorderStrips(dc, 0, 0, WndSize.cx, WndSize.cy, SkinData->FCacheBmp->Canvas()->Handle(), 0, 0, a, a, a, a);
  } else {
    SkinData->SetUpdating(true);
  }
  if (!DC) ReleaseDC(CtrlHandle, dc);
}

void TacPanelWnd::acWndProc(TMessage& Message) {
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  const bool container = owner && owner->ControlStyle().Contains(forms::TControlStyleFlag::csAcceptsControls);
  auto base = [&] {
    TacMainWnd::acWndProc(Message);
    if (Message.Msg == WM_WINDOWPOSCHANGING) SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
  };
  if (!container) {
    base();
    return;
  }
  const bool visible = IsWindowVisible(CtrlHandle) != FALSE;
  TsSkinManager* m = SkinData->SkinManager();
  switch (Message.Msg) {
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcSkinLoaded:
        case skcSkinApplied:
          base();
          PassToChildren(SkinData, CtrlHandle, AlphaCmdOf(Message), Message.LParam);
          return;
        case skcSkinRemoved: {
          SkinData->SkinIndex = -1;
          forms::TControlStyle s = owner->ControlStyle();
          owner->SetControlStyle(s.Exclude(forms::TControlStyleFlag::csOpaque));
          break;
        }
        case skcParentUpdated:
          if (SkinData->FUpdating) {
            SkinData->SetUpdating(false);
            RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
          }
          PassToChildren(SkinData, CtrlHandle, skcParentUpdated, 0);
          return;
        case skcIsSkinned: Message.Result = 1; return;
        case skcPrepareCache:
          PrepareCache();
          Message.Result = 0;  // a non-zero answer would tell the state transition not to run
          return;
        case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); return;
        default: break;
      }
      break;
    case WM_SETTEXT:
      if (!(m && m->IsActive()) || !visible) break;
      SendSetRedraw(CtrlHandle, 0);
      base();
      SendSetRedraw(CtrlHandle, 1);
      SkinData->SetBGChanged(true);
      SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
      return;
    case WM_PAINT: {
      InvalidateRect(CtrlHandle, nullptr, TRUE);
      PAINTSTRUCT ps{};
      BeginPaint(CtrlHandle, &ps);
      EndPaint(CtrlHandle, &ps);
      Message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      if (visible) PaintPanel(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 1;
      return;
    case WM_UPDATEUISTATE: Message.Result = 1; return;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
      if (StateBlendsParent(SkinData, 0)) SkinData->SetBGChanged(true);
      break;
    case WM_NCPAINT:
      if (visible) PaintBorder(nullptr);
      Message.Result = 0;
      return;
    case WM_PARENTNOTIFY:
      base();
      if (LOWORD(Message.WParam) == WM_CREATE) AdaptChildControls(owner, true);
      return;
    case WM_PRINTCLIENT: {
      SkinData->SetBGChanged(true);
      SkinData->SetUpdating(false);
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      PaintBorder(dc);
      RECT cr{};
      GetClientRect(CtrlHandle, &cr);
      const int b = (WndSize.cx - (cr.right - cr.left)) / 2;
      POINT old{};
      if (dc) OffsetWindowOrgEx(dc, -b, -b, &old);
      PaintPanel(dc);
      if (dc) SetWindowOrgEx(dc, old.x, old.y, nullptr);
      return;
    }
    case kVisibleChanged:
      SkinData->SetBGChanged(true);
      SkinData->SetUpdating(false);
      if (Message.WParam == 1) {
        PrepareCache();
        base();
        PassToChildren(SkinData, CtrlHandle, skcParentUpdated, 0);
        return;
      }
      break;
    case kTextChanged: SkinData->SetBGChanged(true); break;
    case kShowingChanged:
      if (owner->Visible()) {
        if (m && m->Options()->OptimizingPriority() == TacOptimizingPriority::opMemory) SkinData->SetUpdating(false);
        AdaptChildControls(owner);
        PassToChildren(SkinData, CtrlHandle, skcSkinLoaded, reinterpret_cast<LPARAM>(m));
        PassToChildren(SkinData, CtrlHandle, skcSkinApplied, reinterpret_cast<LPARAM>(m));
      }
      break;
    default: break;
  }
  base();
}

// ---- Size grips -------------------------------------------------------------------------------------------------------

void TacSizerWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TRANSPARENT");
  TacMainWnd::AfterCreation();
}

void TacSizerWnd::PaintGrip() {
  GetWindowAndParentRects(this);
  PAINTSTRUCT ps{};
  BeginPaint(CtrlHandle, &ps);
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const int grip = sd ? sd->GripRightBottom : -1;
  if (m && IsValidImage(sd, grip)) {
    const int W = WndSize.cx, H = WndSize.cy;
    TBitmap* work = NewBitmap32(W, H);
    TacBackgroundQuery q;
    q.DrawDC = work->Canvas()->Handle();
    q.R = {0, 0, W, H};
    q.X = WndPos.x;
    q.Y = WndPos.y;
    q.DrawNow = true;
    if (ParentWnd) SendMessageW(ParentWnd, SM_ALPHACMD, AlphaCmdWParam(skcGetBackground), reinterpret_cast<LPARAM>(&q));
    const TsMaskData& img = sd->ma[static_cast<std::size_t>(grip)];
    PaintSkinGlyph(work, TPoint{std::max(W - img.Width, 0), std::max(H - img.Height, 0)}, 0, acEmptyCacheInfo, img, 1);
    HDC dc = GetWindowDC(CtrlHandle);
    BitBlt(dc, 0, 0, W, H, work->Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(CtrlHandle, dc);
    delete work;
  }
  EndPaint(CtrlHandle, &ps);
}

void TacSizerWnd::acWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      PaintGrip();
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: Message.Result = 1; return;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
  if (Message.Msg == WM_NCHITTEST) {
    if (IsWindowEnabled(CtrlHandle))
      if (TsSkinManager* dm = DefaultManager()) dm->SetActiveControl(nullptr);
    Message.Result = HTBOTTOMRIGHT;
  }
}

// ---- Transparent containers -------------------------------------------------------------------------------------------

void TacTransPanelWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TRANSPARENT");
  TacMainWnd::AfterCreation();
}

void TacTransPanelWnd::PaintPanel(TMessage& Message) {
  if (!SkinData) return;
  RECT wr{};
  GetWindowRect(CtrlHandle, &wr);
  WndRect = wr;
  WndSize = {wr.right - wr.left, wr.bottom - wr.top};
  HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(CtrlHandle);
  if (!dc) return;
  SkinData->SetBGChanged(true);
  SizedCache(SkinData, WndSize);
  PrepareCtrlCache(SkinData, CtrlHandle, false);
  const TRect all{0, 0, WndSize.cx, WndSize.cy};
  CopyCacheExcludingChildWnds(CtrlHandle, SkinData, all, all, dc, false);
  if (!Message.WParam) ReleaseDC(CtrlHandle, dc);
}

void TacTransPanelWnd::acWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(CtrlHandle, &ps);
      TMessage m = Message;
      PaintPanel(m);
      EndPaint(CtrlHandle, &ps);
      Message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      PaintPanel(Message);
      Message.Result = 1;
      return;
    case WM_NCPAINT: Message.Result = 0; return;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
}

}  // namespace skin
