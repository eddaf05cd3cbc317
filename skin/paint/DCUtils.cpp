#include "skin/paint/DCUtils.h"

#include <algorithm>
#include <array>

#include "platform/forms/containers.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/StdLook.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

// Solid brush of the colour selected for the fills, restored and freed afterwards.
class SolidFill {
 public:
  SolidFill(win::HDC dc, TColor color) : dc_(dc), saved_(win::SaveDC(dc)) {
    brush_ = win::CreateSolidBrush(forms::ColorToRGB(color));
    old_ = win::SelectObject(dc, brush_);
  }
  ~SolidFill() {
    win::SelectObject(dc_, old_);
    win::DeleteObject(brush_);
    win::RestoreDC(dc_, saved_);
  }
  void Fill(int l, int t, int r, int b) {
    win::RECT rc{l, t, r, b};
    win::FillRect(dc_, &rc, brush_);
  }

 private:
  win::HDC dc_;
  int saved_;
  win::HBRUSH brush_;
  win::HGDIOBJ old_;
};

// Pixels of a 32-bit bitmap as 32-bit values, nullptr for any other format or an empty bitmap.
const std::uint32_t* Row(TBitmap* bmp, int y) { return static_cast<const std::uint32_t*>(bmp->ScanLine(y)); }
bool Is32Bit(TBitmap* bmp) {
  return bmp && bmp->Width() > 0 && bmp->Height() > 0 && bmp->PixelFormat() == forms::TPixelFormat::pf32bit;
}

// Appends the runs of pixels whose low 24 bits equal key among columns [from, to) of a row; a run at column c is
// placed at x = c + shift.
void AppendRuns(TRects& rects, const std::uint32_t* row, int from, int to, std::uint32_t key, std::uint32_t mask,
                int shift, int y) {
  int start = -1;
  for (int c = from; c <= to; ++c) {
    bool hit = c < to && (row[c] & mask) == key;
    if (hit && start < 0) start = c;
    if (!hit && start >= 0) {
      rects.push_back(TRect{start + shift, y, c + shift, y + 1});
      start = -1;
    }
  }
}

win::FARPROC gSetLayout = nullptr, gGetLayout = nullptr, gUpdateLayeredWindow = nullptr;

}  // namespace

void FillRectWithColor(win::HDC DC, const TRect& Rect, TColor Color) {
  SolidFill(DC, Color).Fill(Rect.left, Rect.top, Rect.right, Rect.bottom);
}

void FillBorderWithColor(win::HDC DC, const TRect& Rect, int Left, int Top, int Right, int Bottom, TColor Color) {
  SolidFill f(DC, Color);
  const TRect& r = Rect;
  if (Top > 0) f.Fill(r.left, r.top, r.right, r.top + Top);
  if (Left > 0) f.Fill(r.left, r.top + Top, r.left + Left, r.bottom);
  if (Bottom > 0) f.Fill(r.left + Left, r.bottom - Bottom, r.right, r.bottom);
  if (Right > 0) f.Fill(r.right - Right, r.top + Top, r.right, r.bottom - Bottom);
}

namespace {

// The four border strips of an area X, Y, Width x Height (left, top, right, bottom), as CopyBorderStrips takes the
// widths.
std::array<TRect, 4> BorderStrips(int X, int Y, int Width, int Height, int L, int T, int R, int B) {
  L = std::max(L, 0);
  if (B < 1) {
    B = L;
    if (T < 1) T = L;
    if (R < 1) R = L;
  }
  return {TRect{X, Y, X + L, Y + Height}, TRect{X + L, Y, X + Width, Y + T},
          TRect{X + Width - R, Y + T, X + Width, Y + Height}, TRect{X + L, Y + Height - B, X + Width - R, Y + Height}};
}

}  // namespace

void CopyUnlessShown(win::HDC DstDC, int X, int Y, int W, int H, TBitmap* Src, int SrcX, int SrcY) {
  if (W <= 0 || H <= 0 || !Src) return;
  const win::HDC src = Src->Canvas()->Handle();
  if (win::WindowFromDC(DstDC) && win::BitBltChangesNothing(DstDC, X, Y, W, H, src, SrcX, SrcY)) return;
  win::BitBlt(DstDC, X, Y, W, H, src, SrcX, SrcY, win::SRCCOPY);
}

void CopyBorderStrips(win::HDC DstDC, int X, int Y, int Width, int Height, win::HDC SrcDC, int SrcX, int SrcY, int L,
                      int T, int R, int B) {
  for (const TRect& s : BorderStrips(X, Y, Width, Height, L, T, R, B))
    if (s.right > s.left && s.bottom > s.top)
      win::BitBlt(DstDC, s.left, s.top, s.right - s.left, s.bottom - s.top, SrcDC, SrcX + s.left - X, SrcY + s.top - Y,
                  win::SRCCOPY);
}

void CopyChangedBorderStrips(win::HDC DstDC, int X, int Y, int Width, int Height, TBitmap* Src, int L, int T, int R,
                             int B) {
  for (const TRect& s : BorderStrips(X, Y, Width, Height, L, T, R, B))
    CopyUnlessShown(DstDC, s.left, s.top, s.right - s.left, s.bottom - s.top, Src, s.left - X, s.top - Y);
}

void ExcludeChildrenClip(win::HDC DC, forms::TWinControl* Container, int X, int Y) {
  if (!Container) return;
  TsSkinManager* manager = DefaultManager();
  const bool graphicsSeeThrough = !manager || manager->Options()->StdImgTransparency();
  for (int i = 0; i < Container->ControlCount(); ++i) {
    forms::TControl* c = Container->Controls(i);
    // Deliberate: every splitter is skipped, not only the skinned one (which derives from the platform's): this layer
    // lies below the skinned controls and cannot name their classes, and a plain splitter is a graphic control that
    // paints itself over whatever the container painted under it, so leaving it in the clip hides nothing.
    if (!c || !c->Visible() || dynamic_cast<forms::TSplitter*>(c)) continue;
    if (graphicsSeeThrough && dynamic_cast<forms::TGraphicControl*>(c)) continue;
    win::ExcludeClipRect(DC, X + c->Left(), Y + c->Top(), X + c->Left() + c->Width(), Y + c->Top() + c->Height());
  }
}

void DrawLineDC(win::HDC DC, int X1, int Y1, int X2, int Y2) {
  win::MoveToEx(DC, X1, Y1, nullptr);
  win::LineTo(DC, X2, Y2);
}

void DrawBevelFrameDC(win::HDC DC, TRect& Rect, TColor Color1, int& Width, TColor Color2) {
  win::HPEN pen1 = win::CreatePen(win::PS_SOLID, 1, forms::ColorToRGB(Color1));
  win::HPEN pen2 = win::CreatePen(win::PS_SOLID, 1, static_cast<win::COLORREF>(Color2));
  win::HGDIOBJ oldPen = win::SelectObject(DC, pen1);
  win::HGDIOBJ oldBrush = win::SelectObject(DC, win::GetStockObject(win::NULL_BRUSH));
  --Rect.right;
  --Rect.bottom;
  while (Width > 0) {
    --Width;
    win::SelectObject(DC, pen1);
    const win::POINT lt[] = {{Rect.left, Rect.bottom}, {Rect.left, Rect.top}, {Rect.right, Rect.top}};
    win::Polyline(DC, lt, 3);
    win::SelectObject(DC, pen2);
    const win::POINT rb[] = {{Rect.right, Rect.top}, {Rect.right, Rect.bottom}, {Rect.left - 1, Rect.bottom}};
    win::Polyline(DC, rb, 3);
    win::InflateRect(&Rect, -1, -1);
  }
  ++Rect.right;
  ++Rect.bottom;
  win::SelectObject(DC, oldPen);
  win::SelectObject(DC, oldBrush);
  win::DeleteObject(pen1);
  win::DeleteObject(pen2);
}

void DrawDottedFocusFrame(TCanvas* Canvas, const TRect& Rect, TColor Color1, TColor Color2) {
  auto put = [Canvas](int x, int y, TColor c) {
    if (c != forms::clNone) Canvas->SetPixels(x, y, c);
  };
  // Pairs of pixels along each side. Deliberate: for an even extent the last pair's second pixel would lie on Right (or
  // Bottom), one past the rectangle, on what a neighbour painted: it is left out, so the frame stays inside its
  // rectangle.
  int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  for (int k = 1; k <= w / 2; ++k) {
    int x = Rect.left + 2 * k;
    for (int y : {Rect.top, Rect.bottom - 1}) {
      if (x < Rect.right) put(x, y, Color2);
      put(x - 1, y, Color1);
    }
  }
  for (int k = 1; k <= h / 2; ++k) {
    int y = Rect.top + 2 * k;
    for (int x : {Rect.left, Rect.right - 1}) {
      if (y < Rect.bottom) put(x, y, Color2);
      put(x, y - 1, Color1);
    }
  }
}

void CollectColorRuns(TRects& Rects, TBitmap* Bitmap, TColor Color) {
  if (!Is32Bit(Bitmap)) return;
  auto key = static_cast<std::uint32_t>(Color) & 0xFFFFFF;
  for (int y = 0; y < Bitmap->Height(); ++y) AppendRuns(Rects, Row(Bitmap, y), 0, Bitmap->Width(), key, ~0u, 0, y);
}

void MakeRgnExcludingColor(win::HRGN& Rgn, TBitmap* Bitmap, TColor Color) {
  Rgn = win::CreateRectRgn(0, 0, Bitmap ? Bitmap->Width() : 0, Bitmap ? Bitmap->Height() : 0);
  TRects runs;
  CollectColorRuns(runs, Bitmap, Color);
  for (const TRect& r : runs) {
    win::HRGN run = win::CreateRectRgn(r.left, r.top, r.right, r.bottom);
    win::CombineRgn(Rgn, Rgn, run, win::RGN_DIFF);
    win::DeleteObject(run);
  }
}

void GetTransparentCornerRects(TRects& Rects, int TargetWidth, const TsMaskData& SkinImage, int Offset, bool Bottom,
                               int Y) {
  TBitmap* bmp = SkinImage.Bmp;
  if (!bmp) {
    auto* owner = dynamic_cast<TacSkinDataOwner*>(SkinImage.Manager);
    bmp = owner ? owner->SkinMasterBitmap() : nullptr;
  }
  if (!SkinImage.Manager || !Is32Bit(bmp)) return;
  const TRect& r = SkinImage.R;
  int rows = Bottom ? SkinImage.WB : SkinImage.WT;
  int first = r.top;
  if (Bottom) first = r.top + (r.bottom - r.top) / (SkinImage.MaskType + 1) - rows;
  if (rows <= 0 || first < 0 || first + rows > bmp->Height()) return;
  int width = SkinImage.Width, wl = SkinImage.WL, wr = SkinImage.WR;
  if (r.left < 0 || r.left + width > bmp->Width() || wl > width || wr > width) return;
  for (int i = 0; i < rows; ++i) {
    const std::uint32_t* row = Row(bmp, first + i) + r.left;
    int y = Y + i - (Bottom ? Offset : 0);
    AppendRuns(Rects, row, 0, wl, 0xFF00FF, 0xFFFFFF, Offset, y);
    AppendRuns(Rects, row, width - wr, width, 0xFF00FF, 0xFFFFFF, TargetWidth - width - Offset, y);
  }
}

namespace {

// The asker's own painting into the query's DC: its origin at the asker's position, clipped to the area asked.
template <typename Paint>
void PaintIntoQueryDC(TacBackgroundQuery& Query, Paint paint) {
  int saved = win::SaveDC(Query.DrawDC);
  win::OffsetViewportOrgEx(Query.DrawDC, -Query.X, -Query.Y, nullptr);
  win::OffsetRect(&Query.R, Query.X, Query.Y);
  win::IntersectClipRect(Query.DrawDC, Query.R.left, Query.R.top, Query.R.right, Query.R.bottom);
  paint(win::WM_ERASEBKGND);
  paint(win::WM_PAINT);
  win::RestoreDC(Query.DrawDC, saved);
}

void StartQuery(TacBackgroundQuery& Query, bool DrawNow) {
  Query.Bmp = nullptr;
  Query.AnswerType = 0;
  Query.DrawNow = DrawNow;
  Query.FillRect = TRect{0, 0, 0, 0};
}

}  // namespace

bool QueryControlBackground(TacBackgroundQuery& Query, forms::TControl* Control, bool DrawNow) {
  StartQuery(Query, DrawNow);
  if (!Control) return true;
  SendSkinCommandToControl(Control, skcGetBackground, reinterpret_cast<win::LPARAM>(&Query));
  if (Query.AnswerType != 0) return true;
  if (DrawNow) {
    PaintIntoQueryDC(Query,
                     [&](win::UINT msg) { Control->Perform(msg, reinterpret_cast<win::WPARAM>(Query.DrawDC), 0); });
  } else {
    Query.AnswerType = 1;
    Query.Color = static_cast<TColor>(SendSkinCommandToControl(Control, skcGetBGColor, 0));
    if (Query.Color == 0) Query.Color = static_cast<TColor>(forms::ColorToRGB(Control->Color()));
  }
  return true;
}

bool QueryWindowBackground(TacBackgroundQuery& Query, win::HWND Wnd, bool DrawNow) {
  StartQuery(Query, DrawNow);
  SendSkinCommand(Wnd, skcGetBackground, reinterpret_cast<win::LPARAM>(&Query));
  if (Query.AnswerType != 0) return true;
  if (DrawNow) {
    PaintIntoQueryDC(
        Query, [&](win::UINT msg) { win::SendMessageW(Wnd, msg, reinterpret_cast<win::WPARAM>(Query.DrawDC), 0); });
  } else {
    TsSkinManager* manager = DefaultManager();
    Query.Color = manager && manager->IsActive() ? manager->GetGlobalColor() : forms::clBtnFace;
    Query.AnswerType = 1;
  }
  return false;
}

TCacheInfo BitmapToCacheInfo(TBitmap* Bitmap, int X, int Y) {
  return TCacheInfo{Bitmap, X, Y, 0xFF00FF, TRect{0, 0, 0, 0}, true};
}

TCacheInfo BackgroundQueryToCacheInfo(const TacBackgroundQuery& Query) {
  if (Query.AnswerType == 2) return BitmapToCacheInfo(Query.Bmp, Query.X, Query.Y);
  return TCacheInfo{Query.Bmp,      Query.X, Query.Y, static_cast<TColor>(forms::ColorToRGB(Query.Color)),
                    Query.FillRect, false};
}

bool LayeredWindowsSupported() { return gUpdateLayeredWindow != nullptr; }

void CallSetLayout(win::HDC DC, win::DWORD Layout) {
  if (gSetLayout) reinterpret_cast<win::DWORD (*)(win::HDC, win::DWORD)>(gSetLayout)(DC, Layout);
}

win::DWORD CallGetLayout(win::HDC DC) {
  return gGetLayout ? reinterpret_cast<win::DWORD (*)(win::HDC)>(gGetLayout)(DC) : 0;
}

// Deliberate: the system libraries are the platform's own modules, built into the program: their entry points stay
// valid after FreeLibrary, so they are released at once rather than at shutdown. SetLayeredWindowAttributes is always
// there and is called directly; only UpdateLayeredWindow is looked up.
void StartDCUtils() {
  if (win::HMODULE gdi = win::LoadLibraryW(u"gdi32.dll")) {
    gSetLayout = win::GetProcAddress(gdi, "SetLayout");
    gGetLayout = win::GetProcAddress(gdi, "GetLayout");
    win::FreeLibrary(gdi);
  }
  if (!gUpdateLayeredWindow) {
    if (win::HMODULE user = win::LoadLibraryW(u"user32.dll")) {
      gUpdateLayeredWindow = win::GetProcAddress(user, "UpdateLayeredWindow");
      win::FreeLibrary(user);
    }
  }
  LoadStdCheckBoxSize();
}

void StopDCUtils() { gSetLayout = gGetLayout = gUpdateLayeredWindow = nullptr; }

}  // namespace skin
