#include "skin/handlers/acTrackWnd.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/forms/comctl.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr DWORD kVert = 0x2, kTop = 0x4, kBoth = 0x8, kNoTicks = 0x10;
constexpr UINT kGetPos = 0x400, kGetNumTics = 0x410, kGetThumbRect = 0x419, kGetChannelRect = 0x41A;
constexpr std::uint8_t kDisabledBlend = 100;
constexpr int kMitchell = 6;
constexpr int kNativeThumbThickness = 23;

// Flips a 32-bit bitmap top-bottom (Vertical) or left-right.
void MirrorBitmap(TBitmap* Bmp, bool TopBottom) {
  PixelRows p;
  if (!p.Open(Bmp)) return;
  if (TopBottom) {
    for (int y = 0, z = p.height - 1; y < z; ++y, --z) std::swap_ranges(p.Row(y), p.Row(y) + p.width, p.Row(z));
  } else {
    for (int y = 0; y < p.height; ++y) std::reverse(p.Row(y), p.Row(y) + p.width);
  }
}

}  // namespace

void TacTrackWnd::AfterCreation() {
  TickHeight = 4;
  TacMainWnd::AfterCreation();
}

bool TacTrackWnd::Vertical() { return (GetWindowLongW(CtrlHandle, GWL_STYLE) & kVert) != 0; }

int TacTrackWnd::TickSides() {
  const DWORD s = static_cast<DWORD>(GetWindowLongW(CtrlHandle, GWL_STYLE));
  if (s & kBoth) return 2;
  return (s & kTop) ? 1 : 0;
}

TRect TacTrackWnd::ChannelRect() {
  RECT r{};
  ProcessMessage(kGetChannelRect, 0, reinterpret_cast<LPARAM>(&r));
  if (Vertical()) return TRect{r.top, r.left, r.bottom, r.right};
  return r;
}

TRect TacTrackWnd::ThumbRect() {
  RECT r{};
  ProcessMessage(kGetThumbRect, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

std::vector<int> TacTrackWnd::TickPoints() {
  std::vector<int> pts;
  if (GetWindowLongW(CtrlHandle, GWL_STYLE) & kNoTicks) return pts;
  const int n = static_cast<int>(ProcessMessage(kGetNumTics, 0, 0));
  if (n <= 0) return pts;
  const TRect c = ChannelRect(), t = ThumbRect();
  const bool v = Vertical();
  const int clen = v ? c.bottom - c.top : c.right - c.left, tlen = v ? t.bottom - t.top : t.right - t.left;
  const int start = v ? c.top : c.left;
  // A single tick has no step: it stands at the channel's start.
  iStep = n > 1 ? static_cast<double>(clen - tlen) / (n - 1) : 0.0;
  const int half = tlen / 2;
  for (int i = 0; i < n; ++i) pts.push_back(static_cast<int>(std::nearbyint(i * iStep + start + half)));
  return pts;
}

int TacTrackWnd::SectionImage(const String& Name) {
  TsSkinManager* m = SkinData->SkinManager();
  if (!m) return -1;
  const int section = m->SkinCommonInfo.Sections[static_cast<int>(TacSection::ssTrackBar)];
  if (section < 0) return -1;
  return m->GetMaskIndex(section, Name);
}

void TacTrackWnd::PaintTick(int X, int Y) {
  TacSkinData* sd = SkinData->CommonSkinData();
  TBitmap* cache = SkinData->FCacheBmp;
  const bool v = Vertical();
  const int img = SectionImage(v ? u"TICKVERT" : u"TICKHORZ");
  if (IsValidImage(sd, img)) {
    const TsMaskData& md = sd->ma[static_cast<std::size_t>(img)];
    if (v)
      Y -= md.Height;
    else
      X -= md.Width;
    PaintSkinGlyph(cache, TPoint{X, Y}, ThumbState(), acEmptyCacheInfo, md, 1);
    return;
  }
  TRect r = v ? TRect{X, Y, X + TickHeight, Y + 2} : TRect{X, Y, X + 2, Y + TickHeight};
  int width = 1;
  DrawBevelFrameDC(cache->Canvas()->Handle(), r, forms::clBtnShadow, width, 0xFFFFFF);
}

void TacTrackWnd::PaintTicks() {
  const std::vector<int> pts = TickPoints();
  if (pts.empty()) return;
  const TRect c = ChannelRect(), t = ThumbRect();
  const bool v = Vertical();
  const int off = (v ? (t.right - t.left) - (c.right - c.left) : (t.bottom - t.top) - (c.bottom - c.top)) / 2 + 2;
  const int sides = TickSides();
  for (int p : pts) {
    if (sides != 0) {  // top or left
      if (v)
        PaintTick(c.left - off - TickHeight, p);
      else
        PaintTick(p, c.top - off - TickHeight);
    }
    if (sides != 1) {  // bottom or right
      if (v)
        PaintTick(c.right + off, p);
      else
        PaintTick(p, c.bottom + off);
    }
  }
}

void TacTrackWnd::PaintChannel() {
  TacSkinData* sd = SkinData->CommonSkinData();
  TBitmap* cache = SkinData->FCacheBmp;
  TRect c = ChannelRect();
  const int img = SectionImage(u"SLIDERCHANNEL");
  if (IsValidImage(sd, img)) {
    const TsMaskData& md = sd->ma[static_cast<std::size_t>(img)];
    if (Vertical()) {
      c.left = c.left + ((c.right - c.left) - md.Width + 1) / 2;
      c.right = c.left + md.Width - 1;
    } else {
      c.top = c.top + ((c.bottom - c.top) - md.Height + 1) / 2;
      c.bottom = c.top + md.Height - 1;
    }
    PaintSkinImage(cache, c, BitmapToCacheInfo(cache, 0, 0), true, GetCtrlState(SkinData), md);
  }
  PaintTicks();
}

void TacTrackWnd::PaintThumb() {
  TacSkinData* sd = SkinData->CommonSkinData();
  TBitmap* cache = SkinData->FCacheBmp;
  const TRect t = ThumbRect();
  const bool v = Vertical();
  int img = v ? SectionImage(u"SLIDERVMASK") : -1;
  if (!IsValidImage(sd, img)) img = SectionImage(u"SLIDERMASK");
  if (!IsValidImage(sd, img)) return;
  const TsMaskData& md = sd->ma[static_cast<std::size_t>(img)];
  const int tw = t.right - t.left, th = t.bottom - t.top;
  if (tw <= 0 || th <= 0) return;
  const bool scale = !((v ? tw : th) == kNativeThumbThickness || (tw == md.Width && th == md.Height));
  const bool mirrored = TickSides() == 1;
  if (!scale && !mirrored) {
    PaintSkinGlyph(cache, TPoint{t.left + (tw - md.Width) / 2, t.top + (th - md.Height) / 2}, ThumbState(),
                   acEmptyCacheInfo, md, 1);
    return;
  }
  std::unique_ptr<TBitmap> part(NewBitmap32(tw, th));
  BitBlt(part->Canvas()->Handle(), 0, 0, tw, th, cache->Canvas()->Handle(), t.left, t.top, SRCCOPY);
  std::unique_ptr<TBitmap> work(NewBitmap32(md.Width, md.Height));
  SmoothStretchBitmap(part.get(), work.get(), md.Width, kMitchell, md.Height);
  if (mirrored) MirrorBitmap(work.get(), !v);
  PaintSkinGlyph(work.get(), TPoint{0, 0}, ThumbState(), acEmptyCacheInfo, md, 1);
  if (mirrored) MirrorBitmap(work.get(), !v);
  SmoothStretchBitmap(work.get(), part.get(), tw, kMitchell, th);
  BitBlt(cache->Canvas()->Handle(), t.left, t.top, tw, th, part->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TacTrackWnd::PrepareCache() {
  PrepareCacheBitmap(SkinData);
  TBitmap* cache = SkinData->FCacheBmp;
  cache->SetPixelFormat(forms::TPixelFormat::pf32bit);
  if (cache->Width() != WndSize.cx || cache->Height() != WndSize.cy) cache->SetSize(WndSize.cx, WndSize.cy);
  TCacheInfo ci = acEmptyCacheInfo;
  QueryWndParentBackground(CtrlHandle, ci);
  PaintControlSkin(SkinData, ci, true, cache, WndPos, TRect{0, 0, WndSize.cx, WndSize.cy}, ThumbState());
  TsSkinManager* m = SkinData->SkinManager();
  if (!m || m->SkinCommonInfo.Sections[static_cast<int>(TacSection::ssTrackBar)] < 0) return;
  PaintChannel();
  ProcessMessage(kGetPos, 0, 0);
  PaintThumb();
  if (!IsWindowEnabled(CtrlHandle)) {
    if (ci.Ready && ci.Bmp)
      BlendBitmapRectKeyed(
          cache, 0, 0, 0xFF00FF, kDisabledBlend,
          TRect{WndPos.x + ci.X, WndPos.y + ci.Y, WndPos.x + ci.X + WndSize.cx, WndPos.y + ci.Y + WndSize.cy}, ci.Bmp);
    else
      BlendBitmapWithColor(cache, kDisabledBlend, ci.FillColor);
  }
}

void TacTrackWnd::PaintHandler(TMessage& Message) {
  GetWindowAndParentRects(this);
  PAINTSTRUCT ps{};
  BeginPaint(CtrlHandle, &ps);
  if (SkinData && !CheckUpdating(SkinData)) {
    GetWindowAndParentRects(this);
    if (ParentWnd) SendMessageW(ParentWnd, SM_ALPHACMD, AlphaCmdWParam(skcChildPainted), 0);
    const HDC given = reinterpret_cast<HDC>(Message.WParam);
    if (IsWindowVisible(CtrlHandle) || given) {
      HDC dc = given ? given : GetDC(CtrlHandle);
      PrepareCache();
      if (dc) BitBlt(dc, 0, 0, WndSize.cx, WndSize.cy, SkinData->FCacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
      if (dc && !given) ReleaseDC(CtrlHandle, dc);
    }
  }
  EndPaint(CtrlHandle, &ps);
}

void TacTrackWnd::acWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: PaintHandler(Message); return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;
    case WM_LBUTTONDOWN: bMousePressed = true; break;
    case WM_LBUTTONUP: bMousePressed = false; break;
    default: break;
  }
  TacMainWnd::acWndProc(Message);
}

}  // namespace skin
