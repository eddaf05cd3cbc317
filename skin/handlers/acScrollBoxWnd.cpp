#include "skin/handlers/acScrollBoxWnd.h"

#include <algorithm>
#include <functional>

#include "platform/forms/typinfo.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr UINT kUpdateUIState = 0x0128;

bool Destroying(forms::TControl* c) { return c && (c->ComponentState() & rtl::csDestroying); }

void RemoveOpaque(forms::TControl* c) {
  if (!c) return;
  forms::TControlStyle s = c->ControlStyle();
  c->SetControlStyle(s.Exclude(forms::TControlStyleFlag::csOpaque));
}

// The background of a container-like handler: the cache (rebuilt when stale or half visible) without the border
// of width B, with the children that paint themselves left out; then graphic children and child refreshes.
void PaintContainerBackground(TacMainWnd* H, HDC DC, int B, const std::function<bool()>& Rebuild) {
  TsCommonData* d = H->SkinData;
  forms::TControl* owner = d ? d->FOwnerControl : nullptr;
  if (!d || Destroying(owner)) return;
  if (owner && owner->Parent() && owner->Parent()->ControlState().Contains(forms::TControlStateFlag::csAligning))
    return;
  if (CheckUpdating(d)) return;
  GetWindowAndParentRects(H);
  const HDC dc = DC ? DC : GetWindowDC(H->CtrlHandle);
  const int saved = SaveDC(dc);
  const bool rebuild = d->HalfVisible || d->BGChanged;
  if (d->RepaintIfMoved()) {
    RECT clip{};
    GetClipBox(dc, &clip);
    d->HalfVisible = clip.right - clip.left != H->WndSize.cx || clip.bottom - clip.top != H->WndSize.cy;
  } else {
    d->HalfVisible = false;
  }
  if (rebuild) Rebuild();
  const int w = H->WndSize.cx - 2 * B, h = H->WndSize.cy - 2 * B;
  if (auto* wc = dynamic_cast<forms::TWinControl*>(owner); wc && d->FCacheBmp)
    CopyCacheExcludingChildren(wc, d, TRect{B, B, B + w, B + h}, TRect{0, 0, w, h}, dc, false);
  else if (d->FCacheBmp)
    BitBlt(dc, 0, 0, w, h, d->FCacheBmp->Canvas()->Handle(), B, B, SRCCOPY);
  if (auto* wc = dynamic_cast<forms::TWinControl*>(owner)) {
    PaintGraphicChildren(dc, wc, true, TPoint{0, 0});
    RefreshChildControls(wc);
  }
  RestoreDC(dc, saved);
  if (!DC) ReleaseDC(H->CtrlHandle, dc);
}

void CopyBorder(TacMainWnd* H, HDC DC, int B) {
  TBitmap* cache = H->SkinData ? H->SkinData->FCacheBmp : nullptr;
  if (!cache || B <= 0) return;
  CopyBorderStrips(DC, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, B, B, B, B);
}

int HalfBorder(HWND Wnd) {
  RECT w{}, c{};
  GetWindowRect(Wnd, &w);
  GetClientRect(Wnd, &c);
  return ((w.right - w.left) - (c.right - c.left)) / 2;
}

// The messages the scroll box and the static text answer alike while skinned; true when finished. Base is the
// handler's procedure below its own.
bool CommonContainerMessage(TacMainWnd* H, TMessage& Message, const std::function<void(TMessage&)>& Base,
                            const std::function<void(HDC)>& Background, const std::function<void(HDC)>& Border) {
  TsCommonData* d = H->SkinData;
  forms::TControl* owner = d->FOwnerControl;
  const HWND wnd = H->CtrlHandle;
  switch (Message.Msg) {
    case WM_SIZE:
    case forms::CM_TEXTCHANGED: d->SetBGChanged(true); return false;
    case WM_SETTEXT:
      if (!IsWindowVisible(wnd)) return false;
      H->ProcessMessage(WM_SETREDRAW, 0, 0);
      Base(Message);
      H->ProcessMessage(WM_SETREDRAW, 1, 0);
      d->SetBGChanged(true);
      SendMessageW(wnd, WM_PAINT, 0, 0);
      return true;
    case WM_PAINT: {
      InvalidateRect(wnd, nullptr, TRUE);
      PAINTSTRUCT ps{};
      BeginPaint(wnd, &ps);
      EndPaint(wnd, &ps);
      return true;
    }
    case WM_ERASEBKGND:
      Background(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 1;
      return true;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
      if (StateBlendsParent(d, 0)) d->SetBGChanged(true);
      return false;
    case kUpdateUIState: Message.Result = 1; return true;
    case WM_PRINT: {
      const auto dc = reinterpret_cast<HDC>(Message.WParam);
      Background(dc);
      Border(dc);
      return true;
    }
    case forms::CM_SHOWINGCHANGED:
      if (owner && owner->Visible()) {
        AdaptChildControls(owner);
        for (int code : {skcSkinLoaded, skcSkinApplied}) {
          TMessage m{SM_ALPHACMD, AlphaCmdWParam(code), reinterpret_cast<LPARAM>(d->SkinManager()), 0};
          BroadcastSkinCommand(owner, wnd, m);
        }
      }
      return false;
    default: return false;
  }
}

}  // namespace

// ---- TacScrollBoxWnd ---------------------------------------------------------------------------------------------
void TacScrollBoxWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"PANEL_LOW");
  TacScrollWnd::AfterCreation();
}

void TacScrollBoxWnd::PrepareCache() {
  PrepareCacheBitmap(SkinData);
  TCacheInfo ci = acEmptyCacheInfo;
  QueryParentBackground(SkinData, ci);
  TBitmap* cache = SkinData->FCacheBmp;
  PaintControlSkin(SkinData, ci, true, cache, WndPos, TRect{0, 0, cache->Width(), cache->Height()}, 0);
  SkinData->SetBGChanged(false);
}

void TacScrollBoxWnd::PaintBackground(HDC DC) {
  PaintContainerBackground(this, DC, 2, [this] {
    PrepareCache();
    return true;
  });
}

void TacScrollBoxWnd::PaintBorder(HDC DC) {
  GetWindowAndParentRects(this);
  const HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
  PrepareCache();
  PaintScrollBars(CtrlHandle, -1, dc);
  CopyBorder(this, dc, HalfBorder(CtrlHandle));
  if (!DC) ReleaseDC(CtrlHandle, dc);
}

void TacScrollBoxWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData) {
    TacScrollWnd::acWndProc(Message);
    return;
  }
  forms::TControl* owner = SkinData->FOwnerControl;
  if (Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
      case skcSkinApplied:
        TacScrollWnd::acWndProc(Message);
        if (Destroyed) return;
        HandleSkinCommand(Message, SkinData);
        BroadcastSkinCommand(owner, CtrlHandle, Message);
        if (AlphaCmdOf(Message) == skcSkinApplied) RefreshWndFrame(CtrlHandle, true);
        return;
      case skcSkinRemoved:
        SkinData->SkinIndex = -1;
        RemoveOpaque(owner);
        HandleSkinCommand(Message, SkinData);
        SetWindowPos(CtrlHandle, nullptr, 0, 0, 0, 0, swpFrameChanged);
        return;
      case skcIsSkinned: Message.Result = 1; return;
      case skcPrepareCache: PrepareCache(); return;
      case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); return;
      default: TacScrollWnd::acWndProc(Message); return;
    }
  }
  const bool container = owner && owner->ControlStyle().Contains(forms::TControlStyleFlag::csAcceptsControls);
  if (container && SkinData->Skinned()) {
    auto base = [this](TMessage& m) { TacScrollWnd::acWndProc(m); };
    if (CommonContainerMessage(
            this, Message, base, [this](HDC dc) { PaintBackground(dc); }, [this](HDC dc) { PaintBorder(dc); }))
      return;
    switch (Message.Msg) {
      case WM_NCPAINT: {
        if (!IsWindowVisible(CtrlHandle) || bPreventStyleChange) break;
        UpdateScrolls(false);
        if (WindowAnimationActive) return;
        GetWindowAndParentRects(this);
        if (CheckUpdating(SkinData)) return;
        const HDC dc = GetWindowDC(CtrlHandle);
        RECT clip{};
        if (SkinData->PrintDC == dc || GetClipBox(dc, &clip) != NULLREGION) {
          if (SkinData->BGChanged) {
            if (!ParamsChanged) SetSkinParams();
            PrepareCache();
          }
          const int saved = SaveDC(dc);
          PaintScrollBars(CtrlHandle, -1, dc);
          CopyBorder(this, dc, 2);
          RestoreDC(dc, saved);
        }
        ReleaseDC(CtrlHandle, dc);
        Message.Result = 0;
        return;
      }
      case WM_PARENTNOTIFY: {
        const WORD what = LOWORD(Message.WParam);
        if (what != WM_CREATE && what != WM_DESTROY) break;
        TacScrollWnd::acWndProc(Message);
        if (Destroyed) return;
        if (what == WM_CREATE) AdaptChildControls(owner, true);
        if (!DontRepaint) UpdateScrolls(true);
        return;
      }
      default: break;
    }
  }
  // Only a skinned box paints its frame itself after a move; an unskinned one is left to its own painting.
  const bool skinned = container && SkinData->Skinned();
  TacScrollWnd::acWndProc(Message);
  if (!Destroyed && Message.Msg == WM_WINDOWPOSCHANGING && skinned) SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
}

// ---- TacNativePaint ------------------------------------------------------------------------------------------------
void TacNativePaint::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TRANSPARENT");
  TacScrollBoxWnd::AfterCreation();
}

void TacNativePaint::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData) {
    TacScrollBoxWnd::acWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT:
    case WM_ERASEBKGND:
      // The client area paints itself.
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      return;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcPrepareCache) {
        Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
        if (SkinData->BGChanged) {
          GetWindowAndParentRects(this);
          PrepareCache();
          PaintBorderCorners(SkinData, 0, this);
        }
        return;
      }
      break;
    default: break;
  }
  TacScrollBoxWnd::acWndProc(Message);
}

// ---- TacStaticTextWnd ----------------------------------------------------------------------------------------------
String StaticTextSection(forms::TControl* Control) {
  auto en = [Control](const char16_t* name) -> String {
    return Control && HasPublishedProp(Control, name) ? forms::GetEnumProp(Control, name) : String();
  };
  const String kind = en(u"BevelKind");
  if (kind.empty() || kind == u"bkNone") return u"TRANSPARENT";
  const String outer = en(u"BevelOuter"), inner = en(u"BevelInner");
  if (outer == u"bvLowered") return inner == u"bvRaised" ? u"GROUPBOX" : u"PANEL_LOW";
  if (outer == u"bvRaised") return inner == u"bvLowered" ? u"GROUPBOX" : u"PANEL";
  return u"TRANSPARENT";
}

void TacStaticTextWnd::AfterCreation() {
  Control = SkinData ? dynamic_cast<forms::TWinControl*>(SkinData->FOwnerControl) : nullptr;
  if (SkinData && SkinData->SkinSection().empty()) {
    const bool was = SkinData->FUpdating;
    SkinData->SetUpdating(true);
    SkinData->SetSkinSection(StaticTextSection(Control));
    SkinData->SetUpdating(was);
  }
  TacMainWnd::AfterCreation();
}

bool TacStaticTextWnd::PrepareCache() {
  GetWindowAndParentRects(this);
  PrepareCacheBitmap(SkinData);
  TCacheInfo ci = acEmptyCacheInfo;
  QueryParentBackground(SkinData, ci);
  if (!ci.Ready && ci.FillColor == 0xFF00FF) {
    SkinData->SetUpdating(true);
    return false;
  }
  TBitmap* cache = SkinData->FCacheBmp;
  const TRect all{0, 0, cache->Width(), cache->Height()};
  if (SkinData->CustomColor() && Control) {
    FillRectWithColor(cache->Canvas()->Handle(), all, Control->Color());
  } else {
    PaintControlSkin(SkinData, ci, true, cache, WndPos, all, 0);
  }
  DrawCaption();
  SkinData->SetBGChanged(false);
  return true;
}

void TacStaticTextWnd::DrawCaption() {
  TCanvas* c = SkinData->FCacheBmp->Canvas();
  c->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  UINT flags = DT_CENTER;
  bool enabled = true;
  forms::TControl* owner = SkinData->FOwnerControl;
  if (!owner) {
    flags = DT_CENTER | DT_VCENTER;
  } else if (Control) {
    c->Font()->Assign(Control->Font());
    const auto align = HasPublishedProp(Control, u"Alignment")
                           ? static_cast<forms::TAlignment>(GetOrdPropByName(Control, u"Alignment"))
                           : forms::TAlignment::taLeftJustify;
    flags = GetDrawTextFlags(Control, align) | DT_WORDBREAK;
    enabled = Control->IsEnabledInParents();
  }
  RECT r{};
  GetClientRect(CtrlHandle, &r);
  const int b = (WndSize.cx - (r.right - r.left)) / 2;
  OffsetRect(&r, b, b);
  WriteControlText(c, Caption, enabled, true, SkinData->SkinManager(), 0, SkinData, flags,
                   TRect{r.left, r.top, r.right, r.bottom});
}

void TacStaticTextWnd::PaintBackground(HDC DC) {
  PaintContainerBackground(this, DC, HalfBorder(CtrlHandle), [this] { return PrepareCache(); });
}

void TacStaticTextWnd::PaintBorder(HDC DC) {
  GetWindowAndParentRects(this);
  const HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
  if (PrepareCache()) CopyBorder(this, dc, HalfBorder(CtrlHandle));
  if (!DC) ReleaseDC(CtrlHandle, dc);
}

void TacStaticTextWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData || !SkinData->FOwnerControl) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  forms::TControl* owner = SkinData->FOwnerControl;
  auto base = [this](TMessage& m) { TacMainWnd::acWndProc(m); };
  if (Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
      case skcSkinApplied:
        base(Message);
        if (!Destroyed) BroadcastSkinCommand(owner, CtrlHandle, Message);
        return;
      case skcSkinRemoved:
        SkinData->SkinIndex = -1;
        RemoveOpaque(owner);
        base(Message);
        return;
      case skcIsSkinned: Message.Result = 1; return;
      case skcPrepareCache:
        PrepareCache();
        base(Message);
        return;
      case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); return;
      default:
        if (!HandleSkinCommand(Message, SkinData)) base(Message);
        return;
    }
  }
  if (SkinData->Skinned()) {
    if (CommonContainerMessage(
            this, Message, base, [this](HDC dc) { PaintBackground(dc); }, [this](HDC dc) { PaintBorder(dc); }))
      return;
    switch (Message.Msg) {
      case WM_NCPAINT:
        PaintBorder(nullptr);
        Message.Result = 0;
        return;
      case WM_PARENTNOTIFY: {
        const WORD what = LOWORD(Message.WParam);
        if (what != WM_CREATE && what != WM_DESTROY) break;
        base(Message);
        if (!Destroyed && what == WM_CREATE) AdaptChildControls(owner, true);
        return;
      }
      case forms::CM_ENABLEDCHANGED:
        ProcessMessage(WM_SETREDRAW, 0, 0);
        base(Message);
        ProcessMessage(WM_SETREDRAW, 1, 0);
        RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        return;
      default: break;
    }
  }
  base(Message);
  if (!Destroyed && Message.Msg == WM_WINDOWPOSCHANGING && SkinData->Skinned())
    SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
}

}  // namespace skin
