#include "skin/handlers/acStatusWnd.h"

#include <algorithm>
#include <memory>

#include "platform/forms/comctl.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

void TacStatusBarWnd::AfterCreation() {
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"STATUSBAR");
  StatusBar = SkinData ? dynamic_cast<forms::TStatusBar*>(SkinData->FOwnerControl) : nullptr;
  TacMainWnd::AfterCreation();
}

int TacStatusBarWnd::BarBorderWidth() {
  return StatusBar && HasPublishedProp(StatusBar, u"BorderWidth") ? GetCtrlOrdProp(StatusBar, u"BorderWidth") : 0;
}

bool TacStatusBarWnd::IsSimple() { return ProcessMessage(forms::SB_ISSIMPLE, 0, 0) == 1; }

String TacStatusBarWnd::PanelText(int Index) {
  if (ProcessMessage(forms::SB_GETPARTS, 0, 0) <= 0) return {};
  if (IsSimple()) {
    const auto len = ProcessMessage(WM_GETTEXTLENGTH, 0, 0);
    if (len <= 0) return {};
    String s(static_cast<size_t>(len) + 1, u'\0');
    const auto got = ProcessMessage(WM_GETTEXT, static_cast<WPARAM>(len + 1), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, len)));
    return s;
  }
  if (!StatusBar) return {};
  if (StatusBar->Panels()->Count() == 0) return StatusBar->SimpleText();
  if (Index < 0 || Index >= StatusBar->Panels()->Count()) return {};
  return StatusBar->Panels()->Items(Index)->Text();
}

void TacStatusBarWnd::PrepareCache() {
  const int w = std::max(static_cast<int>(WndSize.cx), 0), h = std::max(static_cast<int>(WndSize.cy), 0);
  if (!SkinData->FCacheBmp) SkinData->FCacheBmp = NewBitmap32(w, h);
  TBitmap* c = SkinData->FCacheBmp;
  MakeBitmap32(c);
  c->SetSize(w, h);
  TCacheInfo ci = acEmptyCacheInfo;
  QueryParentBackground(SkinData, ci);
  PaintControlSkin(SkinData, ci, true, c, TPoint{WndPos.x, WndPos.y}, TRect{0, 0, w, h}, 0);
  PaintPanels();
  PaintGrip();
  SkinData->SetBGChanged(false);
}

void TacStatusBarWnd::PaintPanels() {
  if (IsSimple()) {
    PaintPanel(-1, TRect{0, 1, WndSize.cx - 1, WndSize.cy - 1});
    return;
  }
  const int n = static_cast<int>(ProcessMessage(forms::SB_GETPARTS, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (!ProcessMessage(forms::SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
    PaintPanel(i, TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
  }
}

void TacStatusBarWnd::PaintPanel(int Index, const TRect& R) {
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  TBitmap* cache = SkinData->FCacheBmp;
  if (!m || !cache || !IsValidSection(sd, SkinData->SkinIndex)) return;
  const bool simple = IsSimple();
  const int panelMask = m->GetMaskIndex(SkinData->SkinIndex, u"STATUSPANELMASK", sd);
  if (IsValidImage(sd, panelMask)) {
    const TRect d = simple ? TRect{0, 0, WndSize.cx, WndSize.cy} : R;
    PaintSkinImage(cache, d, acEmptyCacheInfo, false, 0, sd->ma[static_cast<size_t>(panelMask)]);
  } else if (!simple && Index < ProcessMessage(forms::SB_GETPARTS, 0, 0) - 1) {
    const int div = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssDivider)];
    const int divMask = IsValidSection(sd, div) ? m->GetMaskIndex(div, u"BORDERSMASK", sd) : -1;
    if (IsValidSection(sd, div) && IsValidImage(sd, divMask)) {
      const TsMaskData& img = sd->ma[static_cast<size_t>(divMask)];
      const int w = std::max(2, img.WL + img.WR);
      const int h = WndSize.cy - 2;
      if (h > 0) {
        std::unique_ptr<TBitmap> bmp(NewBitmap32(w, h));
        BitBlt(bmp->Canvas()->Handle(), 0, 0, w, h, cache->Canvas()->Handle(), R.right - w, R.top, SRCCOPY);
        PaintSection(div, BitmapToCacheInfo(bmp.get(), -(R.right - w), -1), -1, -1, sd, bmp.get(),
                     TPoint{R.right - w, 1}, TRect{0, 0, w, h}, 0);
        BitBlt(cache->Canvas()->Handle(), R.right - w, 1, w, h, bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
      }
    }
  }
  forms::TStatusPanel* panel =
      StatusBar && Index >= 0 && Index < StatusBar->Panels()->Count() ? StatusBar->Panels()->Items(Index) : nullptr;
  if (panel && panel->Style() == forms::TStatusPanelStyle::psOwnerDraw && StatusBar->OnDrawPanel) {
    TCanvas* cv = StatusBar->Canvas();
    const HDC old = cv->Handle();
    cv->SetHandle(cache->Canvas()->Handle());
    StatusBar->OnDrawPanel(StatusBar, panel, R);
    cv->SetHandle(old);
    return;
  }
  if (!StatusBar) return;  // other bars get no panel text
  TRect tr{R.left + 1 + 2, R.top + 1, R.right - 1 - 4, R.bottom - 1 - 1};
  cache->Canvas()->Font()->Assign(StatusBar->Font());
  String text;
  EllipsizeText(cache->Canvas(), PanelText(Index), tr.right - tr.left, text);
  UINT flags;
  if (!StatusBar->SimplePanel() && panel)
    flags = GetDrawTextFlags(StatusBar, panel->Alignment());
  else
    flags = GetDrawTextFlags(StatusBar, forms::TAlignment::taLeftJustify);
  WriteControlText(cache->Canvas(), text, true, true, nullptr, 0, SkinData, flags | DT_VCENTER | DT_SINGLELINE, tr);
}

void TacStatusBarWnd::PaintGrip() {
  TacSkinData* sd = SkinData->CommonSkinData();
  TBitmap* cache = SkinData->FCacheBmp;
  if (!StatusBar || !StatusBar->SizeGrip() || !sd || !cache || !IsValidImage(sd, sd->GripRightBottom)) return;
  const TsMaskData& g = sd->ma[static_cast<size_t>(sd->GripRightBottom)];
  const int bw = BarBorderWidth();
  PaintSkinGlyph(cache, TPoint{cache->Width() - g.Width - bw, cache->Height() - g.Height - bw}, 0,
                 BitmapToCacheInfo(cache, 0, 0), g, 1);
}

void TacStatusBarWnd::PaintBar(HDC DC) {
  GetWindowAndParentRects(this);
  HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
  if (!dc) return;
  PrepareCache();
  if (TBitmap* c = SkinData->FCacheBmp) BitBlt(dc, 0, 0, WndSize.cx, WndSize.cy, c->Canvas()->Handle(), 0, 0, SRCCOPY);
  if (!DC) ReleaseDC(CtrlHandle, dc);
}

void TacStatusBarWnd::PaintBorder(HDC DC) {
  GetWindowAndParentRects(this);
  if (!StatusBar) return;
  HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
  if (!dc) return;
  if (SkinData->BGChanged) PrepareCache();
  const int bw = BarBorderWidth();
  if (TBitmap* c = SkinData->FCacheBmp; c && bw > 0)
    CopyBorderStrips(dc, 0, 0, c->Width(), c->Height(), c->Canvas()->Handle(), 0, 0, bw, bw, bw, bw);
  if (!DC) ReleaseDC(CtrlHandle, dc);
}

void TacStatusBarWnd::acWndProc(TMessage& Message) {
  const bool skinned = !Destroyed && SkinData && SkinData->Skinned();
  if (skinned) {
    switch (Message.Msg) {
      case WM_PAINT: {
        InvalidateRect(CtrlHandle, nullptr, TRUE);
        PAINTSTRUCT ps{};
        BeginPaint(CtrlHandle, &ps);
        EndPaint(CtrlHandle, &ps);
        return;
      }
      case WM_ERASEBKGND:
        PaintBar(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = 1;
        return;
      case WM_NCPAINT:
        if (!WindowAnimationActive) PaintBorder(nullptr);
        return;
      case WM_PRINTCLIENT: PaintBar(reinterpret_cast<HDC>(Message.WParam)); return;
      default: break;
    }
  }
  TacMainWnd::acWndProc(Message);
  if (skinned && !Destroyed && Message.Msg == WM_SIZE) InvalidateRect(CtrlHandle, nullptr, TRUE);
}

}  // namespace skin
