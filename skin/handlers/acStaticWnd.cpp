#include "skin/handlers/acStaticWnd.h"

#include <algorithm>

#include "platform/win/dialog.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

// Deliberate: with DT_TABSTOP the second byte of the flags is the tab length, so DT_NOCLIP (bit 8) cannot go with
// it: it would make the tab 11 characters long. The text is drawn into the cache of the window's size anyway.
constexpr UINT kStaticTextFlags = DT_WORDBREAK | DT_VCENTER | DT_EXPANDTABS | DT_TABSTOP | (10 << 8);
constexpr UINT kLinkTextFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP;
constexpr DWORD kExStaticEdge = 0x00020000, kExRight = 0x1000;

LONG Style(HWND Wnd) { return GetWindowLongW(Wnd, GWL_STYLE); }
LONG ExStyle(HWND Wnd) { return GetWindowLongW(Wnd, GWL_EXSTYLE); }
bool Visible(HWND Wnd) { return IsWindowVisible(Wnd) != FALSE; }

}  // namespace

String StripLinkTags(const String& Text) {
  String s = Text;
  for (const String& tag : {String(u"<A>"), String(u"</A>")})
    for (std::size_t at = s.find(tag); at != String::npos; at = s.find(tag, at)) s.erase(at, tag.size());
  return s;
}

// ---- Text statics -----------------------------------------------------------------------------------------------------

void TacStaticWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TRANSPARENT");
  TacMainWnd::AfterCreation();
}

HDC TacStaticWnd::BeginPaintWnd(TMessage& Message, bool& OwnDC, int& Saved, bool ResetLayout) {
  GetWindowAndParentRects(this);
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  OwnDC = dc == nullptr;
  if (OwnDC) dc = GetWindowDC(CtrlHandle);
  Saved = dc ? SaveDC(dc) : 0;
  // Deliberate: the application object of this class library has no reading order of its own: always left to
  // right, so the layout is never mirrored here, nor is a caption ever drawn right to left (DT_RTLREADING).
  (void)ResetLayout;
  SkinData->SetBGChanged(true);
  PrepareCacheBitmap(SkinData);
  TBitmap* cache = SkinData->FCacheBmp;
  cache->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (cache->Width() != WndSize.cx || cache->Height() != WndSize.cy) cache->SetSize(WndSize.cx, WndSize.cy);
  PrepareCtrlCache(SkinData, CtrlHandle, false);
  return dc;
}

void TacStaticWnd::EndPaintWnd(HDC DC, bool OwnDC, int Saved) {
  if (!DC) return;
  RestoreDC(DC, Saved);
  if (OwnDC) ReleaseDC(CtrlHandle, DC);
}

void TacStaticWnd::PaintWnd(TMessage& Message) {
  if (!SkinData) return;
  bool own = false;
  int saved = 0;
  HDC dc = BeginPaintWnd(Message, own, saved, true);
  if (dc && PaintContent()) {
    TBitmap* cache = SkinData->FCacheBmp;
    BitBlt(dc, 0, 0, WndSize.cx, WndSize.cy, cache->Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  EndPaintWnd(dc, own, saved);
}

bool TacStaticWnd::PaintContent() {
  if (Caption.empty()) return true;
  InitCacheFont(this, false);
  forms::TCanvas* cv = SkinData->FCacheBmp->Canvas();
  UINT flags = kStaticTextFlags;
  if (ExStyle(CtrlHandle) & kExRight) flags |= DT_RIGHT;
  cv->Font()->SetColor(GetWndFontColor(CtrlHandle, SkinData->SkinIndex, SkinData->SkinManager(), 0));
  cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  DrawSectionText(cv, Caption, true, SkinData->SkinManager(), 0, -1, flags, TRect{0, 0, WndSize.cx, WndSize.cy});
  return true;
}

void TacStaticWnd::acWndProc(TMessage& Message) { StaticWndProc(Message); }

void TacStaticWnd::StaticWndProc(TMessage& Message) {
  if (!SkinData || (Style(CtrlHandle) & WS_TABSTOP) || (ExStyle(CtrlHandle) & kExStaticEdge)) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  const bool visible = Visible(CtrlHandle);
  switch (Message.Msg) {
    case WM_MOVE:
    case WM_ENABLE:
      if (!visible) break;
      SkinData->SetBGChanged(true);
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNow);
      return;
    case WM_SETTEXT:
      if (!visible) break;
      ProcessMessage(WM_SETREDRAW, 0, 0);
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      Caption = GetWindowTextString(CtrlHandle);
      SkinData->SetBGChanged(true);
      ProcessMessage(WM_SETREDRAW, 1, 0);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNow);
      return;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(CtrlHandle, &ps);
      if (visible) PaintWnd(Message);
      EndPaint(CtrlHandle, &ps);
      Message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      if (!visible) break;
      Message.Result = 1;
      return;
    case WM_NCPAINT: Message.Result = 0; return;
    case WM_PRINTCLIENT: PaintWnd(Message); return;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
}

// ---- Framed pictures --------------------------------------------------------------------------------------------------

void TacEdgeWnd::acWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: {
      const LRESULT r = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      PaintWnd(Message);
      Message.Result = r;
      return;
    }
    case WM_ERASEBKGND:
    case WM_NCPAINT: Message.Result = 0; return;
    default: StaticWndProc(Message);
  }
}

void TacEdgeWnd::PaintWnd(TMessage&) {
  if (!SkinData) return;
  // Only the frame comes from the cache; the window DC is used whatever the message carries.
  TMessage m{};
  bool own = false;
  int saved = 0;
  HDC dc = BeginPaintWnd(m, own, saved, false);
  if (dc) {
    TacStaticWnd::PaintContent();
    TBitmap* cache = SkinData->FCacheBmp;
    CopyBorderStrips(dc, 0, 0, WndSize.cx, WndSize.cy, cache->Canvas()->Handle(), 0, 0, 2, 2, 2, 2);
  }
  EndPaintWnd(dc, own, saved);
}

// ---- Icon and bitmap statics -------------------------------------------------------------------------------------------

TacIconWnd::~TacIconWnd() { ForgetBitmap(); }

void TacIconWnd::ForgetBitmap() {
  if (FBmp) {
    FBmp->ReleaseHandle();  // the image stays the static's
    delete FBmp;
    FBmp = nullptr;
  }
  FBmpSource = nullptr;
}

void TacIconWnd::AfterCreation() {
  IsBmp = (Style(CtrlHandle) & 0x0003) != SS_ICON;
  FBmp = nullptr;
  TacStaticWnd::AfterCreation();
}

// Deliberate: a static without a picture still shows the background under it: the cache (background only) is
// copied, so the window never keeps the stale or blank pixels it had.
bool TacIconWnd::PaintContent() {
  TBitmap* cache = SkinData->FCacheBmp;
  if (!IsBmp) {
    auto icon = reinterpret_cast<HICON>(SendMessageW(CtrlHandle, STM_GETICON, 0, 0));
    if (!icon) return true;
    DrawIconEx(cache->Canvas()->Handle(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return true;
  }
  // Deliberate: the static's picture is asked for at every paint and wrapped again when it changed: a picture put
  // in later is shown, and the one it replaced, which its owner may have deleted by now, is never drawn.
  const auto src = reinterpret_cast<HBITMAP>(SendMessageW(CtrlHandle, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (!FBmp || src != FBmpSource) {
    ForgetBitmap();
    FBmp = new TBitmap();
    if (src) FBmp->SetHandle(src);
    FBmpSource = src;
  }
  if (FBmp->Empty()) return true;
  const int w = FBmp->Width(), h = FBmp->Height();
  if (FBmp->PixelFormat() == forms::TPixelFormat::pf32bit) {
    BlendImageRect(TRect{0, 0, WndSize.cx, WndSize.cy}, TRect{0, 0, w, h}, cache, false, 0, forms::clNone, false,
                   acEmptyCacheInfo, FBmp);
  } else {
    BitBlt(cache->Canvas()->Handle(), 0, 0, std::min(w, WndSize.cx), std::min(h, WndSize.cy), FBmp->Canvas()->Handle(),
           0, 0, SRCCOPY);
  }
  FBmp->FreeImage();  // the picture is not left selected in a DC of the handler's: its owner may delete it
  return true;
}

// ---- Link windows -----------------------------------------------------------------------------------------------------

bool TacLinkWnd::PaintContent() {
  forms::TCanvas* cv = SkinData->FCacheBmp->Canvas();
  cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  InitCacheFont(this, false);
  forms::TFontStyles st = cv->Font()->Style();
  cv->Font()->SetStyle(st.Include(forms::TFontStyle::fsUnderline));
  SelectObject(cv->Handle(), cv->Font()->Handle());
  WriteControlText(cv, StripLinkTags(Caption), true, true, nullptr, 0, SkinData, kLinkTextFlags,
                   TRect{0, 0, WndSize.cx + 4, WndSize.cy});
  return true;
}

void TacLinkWnd::acWndProc(TMessage& Message) {
  if (!SkinData || (ExStyle(CtrlHandle) & kExStaticEdge)) {
    StaticWndProc(Message);
    return;
  }
  const bool visible = Visible(CtrlHandle);
  switch (Message.Msg) {
    case WM_MOVE:
      SkinData->SetBGChanged(true);
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
      return;
    case WM_SETTEXT:
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      Caption = GetWindowTextString(CtrlHandle);
      SkinData->SetBGChanged(true);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
      return;
    case WM_PAINT: {
      // The link is painted while its background is erased; its own paint only validates it.
      PAINTSTRUCT ps{};
      BeginPaint(CtrlHandle, &ps);
      EndPaint(CtrlHandle, &ps);
      Message.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      if (!visible) break;
      PaintWnd(Message);
      Message.Result = 1;
      return;
    case WM_NCPAINT: Message.Result = 0; return;
    case WM_UPDATEUISTATE:
      if (!visible) {
        Message.Result = 0;
        return;
      }
      break;
    default: break;
  }
  StaticWndProc(Message);
}

}  // namespace skin
