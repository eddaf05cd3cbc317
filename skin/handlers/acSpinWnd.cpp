#include "skin/handlers/acSpinWnd.h"

#include <algorithm>

#include "platform/forms/stdctl.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr DWORD kUdsHorz = 0x0040, kExLayoutRtl = 0x00400000;

bool Inside(const TRect& R, const TPoint& P) {
  return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

}  // namespace

void TacSpinWnd::AfterCreation() {
  bMousePressed = false;
  Btn1State = Btn2State = 0;
  lOffset = 0;
  RTL = false;
  OwnerWnd = nullptr;
  TacMainWnd::AfterCreation();
  GetWindowAndParentRects(this);
}

void TacSpinWnd::SetRTL(bool Value) {
  RTL = Value;
  SetWindowLongW(CtrlHandle, GWL_EXSTYLE, GetWindowLongW(CtrlHandle, GWL_EXSTYLE) | kExLayoutRtl);
}

bool TacSpinWnd::Vertical() { return !(GetWindowLongW(CtrlHandle, GWL_STYLE) & kUdsHorz); }

void TacSpinWnd::PaintHandler(TMessage& Message) {
  GetWindowAndParentRects(this);
  TPoint p{};
  GetMouseCursorPos(p);
  Btn1State = Btn2State = 0;
  if (Inside(WndRect, p)) {
    const int s = (bMousePressed ? 1 : 0) + 1;
    if (Vertical()) {
      TRect upper = WndRect;
      upper.bottom -= WndSize.cy / 2;
      (Inside(upper, p) ? Btn1State : Btn2State) = s;
    } else {
      TRect left = WndRect;
      left.right -= WndSize.cx / 2;
      const bool first = Inside(left, p) != RTL;
      (first ? Btn1State : Btn2State) = s;
    }
  }
  PAINTSTRUCT ps{};
  BeginPaint(CtrlHandle, &ps);
  if (SkinData && !CheckUpdating(SkinData)) {
    HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(CtrlHandle);
    SkinData->SetBGChanged(true);
    PrepareCache();
    if (dc && SkinData->FCacheBmp) {
      const int x = Vertical() ? lOffset : 0;
      BitBlt(dc, x, 0, WndSize.cx - x, WndSize.cy, SkinData->FCacheBmp->Canvas()->Handle(), x, 0, SRCCOPY);
    }
    if (dc && !Message.WParam) ReleaseDC(CtrlHandle, dc);
  }
  EndPaint(CtrlHandle, &ps);
}

void TacSpinWnd::PrepareCache() {
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  TacBackgroundQuery q;
  q.R = {0, 0, WndSize.cx, WndSize.cy};
  if (ParentWnd) QueryWindowBackground(q, ParentWnd, false);
  const TCacheInfo ci = BackgroundQueryToCacheInfo(q);
  PrepareCacheBitmap(SkinData);
  TBitmap* cache = SkinData->FCacheBmp;
  cache->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (cache->Width() != WndSize.cx || cache->Height() != WndSize.cy) cache->SetSize(WndSize.cx, WndSize.cy);
  if (!sd) return;
  const int W = WndSize.cx, H = WndSize.cy;
  const bool vert = Vertical();
  const TRect rects[2] = {vert ? TRect{lOffset, 0, W, H - H / 2} : TRect{0, 0, W - W / 2, H},
                          vert ? TRect{lOffset, H / 2, W, H} : TRect{W / 2, 0, W, H}};
  const TacSide sides[2] = {vert ? TacSide::asTop : TacSide::asLeft, vert ? TacSide::asBottom : TacSide::asRight};
  const int states[2] = {Btn1State, Btn2State};
  for (int i = 0; i < 2; ++i) {
    const TRect& r = rects[i];
    const auto side = static_cast<std::size_t>(sides[i]);
    SkinData->SetSkinSection(sd->UpDownBtns[side].SkinSection);
    // Each button is painted into its own piece so that its border fits the button.
    const int bw = r.right - r.left, bh = r.bottom - r.top;
    if (bw <= 0 || bh <= 0) continue;
    TBitmap* piece = NewBitmap32(bw, bh);
    PaintControlSkin(SkinData, ci, vert ? false : true, piece, TPoint{WndPos.x + r.left, WndPos.y + r.top},
                     TRect{0, 0, bw, bh}, states[i]);
    BitBlt(cache->Canvas()->Handle(), r.left, r.top, bw, bh, piece->Canvas()->Handle(), 0, 0, SRCCOPY);
    delete piece;
    // Deliberate: an index of the image table or -1: horizontal buttons take the skin's arrow as the vertical ones do,
    // whatever its place in the table. The index is checked against the image table it indexes, not against the number
    // of sections, which would read past the table or pass over a good arrow. The up-down section's own glyph comes
    // before the scroll buttons' one: it is the arrow the skin drew for these buttons.
    const int glyph = SpinArrowGlyph(sd, sides[i]);
    if (glyph >= 0) {
      const TsMaskData& img = sd->ma[static_cast<std::size_t>(glyph)];
      PaintSkinGlyph(cache, TPoint{r.left + (bw - img.Width) / 2, r.top + (bh - img.Height) / 2}, states[i], ci, img,
                     1);
      continue;
    }
    TRect ar = r;
    if (states[i] == 2 && ContentShiftsOnClick(SkinData->SkinIndex, sd)) OffsetRect(&ar, 1, 1);
    const int bg = GetBGSectionIndex(nullptr, SkinData->SkinIndex, m, states[i]);
    TColor color = 0;
    if (IsValidSection(sd, bg))
      color = sd->gd[static_cast<std::size_t>(bg)].Props[states[i] == 0 ? 0 : 1].FontColor.Color;
    const int ppi = GetSkinDataPPI(SkinData);
    if (vert) {
      PaintArrowTriangle(cache, OpaquePixel(color), ar, ppi, i == 0 ? 1 : 3);
    } else {
      PaintArrow(cache, color, forms::clNone, ppi, m ? m->Options()->ActualArrowStyle() : TacArrowsStyle{}, 0, 0, 0,
                 i == 0 ? 0 : 2, ar);
    }
  }
}

void TacSpinWnd::acWndProc(TMessage& Message) {
  auto after = [&] {
    if (Message.Msg == WM_WINDOWPOSCHANGING && OwnerWnd && OwnerWnd->BiDiMode() == forms::TBiDiMode::bdRightToLeft)
      if (auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam)) wp->x = 0;
  };
  if (!Skinned || !SkinData) {
    TacMainWnd::acWndProc(Message);
    after();
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT:
      PaintHandler(Message);
      Message.Result = 0;
      if (OwnerWnd && OwnerWnd->HandleAllocated())
        SendMessageW(OwnerWnd->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcCheckUpDown), 0);
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: Message.Result = 1; return;
    case WM_LBUTTONDOWN: bMousePressed = true; break;
    case WM_LBUTTONUP: bMousePressed = false; break;
    case WM_MOUSELEAVE: InvalidateRect(CtrlHandle, nullptr, FALSE); break;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcMouseLeave) RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
      break;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
  switch (Message.Msg) {
    case WM_MOUSEMOVE: {
      TsSkinManager* dm = DefaultManager();
      if (!dm || dm->IsDesigning() || !IsWindowEnabled(CtrlHandle)) break;
      GetWindowAndParentRects(this);
      TPoint p{};
      GetMouseCursorPos(p);
      if (Inside(WndRect, p)) {
        if (dm->ActiveControl() == CtrlHandle)
          RedrawWindow(CtrlHandle, nullptr, nullptr, rdwPaintFrameNow);
        else
          dm->SetActiveControl(CtrlHandle);
      } else if (dm->ActiveControl() == CtrlHandle) {
        dm->SetActiveControl(nullptr);
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); break;
    case WM_LBUTTONDBLCLK:
      bMousePressed = true;
      RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      bMousePressed = false;
      break;
    default: after(); break;
  }
}

}  // namespace skin
