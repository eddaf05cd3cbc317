#include "skin/paint/StdLook.h"

#include <algorithm>

#include "skin/engine/sMaskData.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SkinImages.h"

namespace skin {

int StdCheckBoxWidth = 13, StdCheckBoxHeight = 13;

namespace {

// The skin's check-box image for State, -1 when the skin data has no manager or no such image.
int SkinCheckImage(TacSkinData* SkinData, bool Small, int State) {
  if (!SkinData || !SkinData->FOwner || State < 0 || State > 2) return -1;
  int index = (Small ? SkinData->SmallCheckBox : SkinData->CheckBox)[State];
  return index >= 0 && index < static_cast<int>(SkinData->ma.size()) ? index : -1;
}

// The checked image decides the size, and only while the skin is active.
const TsMaskData* CheckedImage(TacSkinData* SkinData, bool Small) {
  if (!SkinData || !SkinData->FOwner || !SkinData->FOwner->IsActive()) return nullptr;
  int index = SkinCheckImage(SkinData, Small, 1);
  return index < 0 ? nullptr : &SkinData->ma[index];
}

}  // namespace

void LoadStdCheckBoxSize() {
  win::HBITMAP bmp = win::LoadBitmapW(nullptr, reinterpret_cast<win::LPCWSTR>(win::OBM_CHECKBOXES));
  win::BITMAP info{};
  if (bmp && win::GetObjectW(bmp, sizeof info, &info)) {
    StdCheckBoxWidth = info.bmWidth / 4;
    StdCheckBoxHeight = info.bmHeight / 3;
  }
  if (bmp) win::DeleteObject(bmp);
}

int GetCheckBoxWidth(TacSkinData* SkinData, bool Small) {
  const TsMaskData* image = CheckedImage(SkinData, Small);
  return image ? image->Width + 2 : StdCheckBoxWidth;
}

int GetCheckBoxHeight(TacSkinData* SkinData, bool Small) {
  const TsMaskData* image = CheckedImage(SkinData, Small);
  return image ? image->Height : StdCheckBoxHeight;
}

void PaintCheckGlyph(const TRect& Rect, int State, bool Enabled, bool Small, TacSkinData* SkinData,
                     const TCacheInfo& CacheInfo, TBitmap* Bitmap) {
  if (!SkinData || !Bitmap) return;
  int image = SkinCheckImage(SkinData, Small, State);
  int w = GetCheckBoxWidth(SkinData, Small), h = GetCheckBoxHeight(SkinData, Small);
  TRect r = Rect;
  int width = r.right - r.left, height = r.bottom - r.top;
  win::HDC dc = Bitmap->Canvas()->Handle();
  if (image < 0) {
    r = TRect{0, 0, width, height};
    if (CacheInfo.Ready && CacheInfo.Bmp)
      win::BitBlt(dc, 0, 0, w + 2, height, CacheInfo.Bmp->Canvas()->Handle(), CacheInfo.X + Rect.left + 1,
                  CacheInfo.Y + Rect.top + 1, win::SRCCOPY);
    else
      FillRectWithColor(dc, TRect{0, 0, w + 2, height}, CacheInfo.FillColor);
  }
  TRect glyph{r.left + (width - w) / 2, r.top + (height - h) / 2, 0, 0};
  glyph.right = glyph.left + w;
  glyph.bottom = glyph.top + h;
  if (image >= 0) {
    PaintSkinGlyph(Bitmap, TPoint{glyph.left, glyph.top}, 0, CacheInfo, SkinData->ma[image], Enabled ? 1 : 2);
    return;
  }
  win::UINT flags = win::DFCS_BUTTONCHECK;
  if (State == 1) flags |= win::DFCS_CHECKED;
  if (State == 2) flags |= win::DFCS_CHECKED | win::DFCS_BUTTON3STATE;
  if (!Enabled) flags |= win::DFCS_INACTIVE;
  win::DrawFrameControl(dc, &glyph, win::DFC_BUTTON, flags);
}

// The class library's visual styles are off on this platform: the classic look is drawn.
void PaintStdCloseButton(win::HDC DC, const TRect& Rect, int State) {
  FillRectWithColor(DC, Rect, 0xFFFFFF);
  TRect r = Rect;
  win::InflateRect(&r, -1, -1);
  FillRectWithColor(DC, r, State == 1 ? 255 : State == 2 ? 128 : 0x5858AB);
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 2, 0xFFFFFF);
  win::HGDIOBJ old = win::SelectObject(DC, pen);
  DrawLineDC(DC, r.left + 3, r.top + 3, r.right - 4, r.bottom - 4);
  DrawLineDC(DC, r.left + 3, r.bottom - 4, r.right - 4, r.top + 3);
  win::SelectObject(DC, old);
  win::DeleteObject(pen);
}

void PaintStdPushButton(TCanvas* Canvas, const TRect& Rect, bool Enabled, int State, bool Focused) {
  win::HDC dc = Canvas->Handle();
  TRect r = Rect;
  if (State == 3) {
    FillBorderWithColor(dc, r, 1, 1, 1, 1, forms::clWindowFrame);
    win::InflateRect(&r, -1, -1);
  }
  if (State == 2) {
    win::InflateRect(&r, -1, -1);
    Canvas->Pen()->SetColor(forms::clBtnShadow);
    Canvas->Brush()->SetColor(forms::clBtnFace);
    Canvas->Rectangle(r.left, r.top, r.right, r.bottom);
    FillBorderWithColor(dc, TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 1, 1, 0, 0, forms::clBtnShadow);
    FillBorderWithColor(dc, TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0, 0, 1, 1, forms::clWhite);
  } else {
    win::DrawFrameControl(dc, &r, win::DFC_BUTTON,
                          win::DFCS_BUTTONPUSH | win::DFCS_ADJUSTRECT | (Enabled ? 0 : win::DFCS_INACTIVE));
  }
  if (Focused) {
    TRect f = Rect;
    win::InflateRect(&f, -3, -3);
    win::DrawFocusRect(dc, &f);
  }
}

void CalcButtonContentLayout(const TRect& CR, const forms::TSize& GlyphSize, const forms::TSize& TextSize,
                             int VerticalAlignment, int Flags, TRect& TR, TPoint& GP, int Spacing, int Margin,
                             int Alignment, int Layout) {
  const int W = CR.right - CR.left, H = CR.bottom - CR.top;
  const int gw = GlyphSize.cx, gh = GlyphSize.cy, tw = TextSize.cx, th = TextSize.cy;
  const bool across = Layout == 0 || Layout == 1;  // glyph beside the text
  auto half = [](int x) { return x / 2; };
  TR = TRect{0, 0, tw, th};
  GP = TPoint{0, 0};
  int b = 0, c = 0;  // text offset inside CR
  if (across) {
    GP.y = half(H - gh + 1);
    c = half(H - th + 1);
  } else {
    GP.x = half(W - gw + 1);
    b = half(W - tw + 1);
  }
  if (tw == 0 || gw == 0) Spacing = 0;
  const int freeLength = across ? W - (gw + tw) : H - (gh + th);
  if (Margin == -1) {
    if (Spacing < 0) {
      Margin = freeLength / 3;
      Spacing = Margin;
    } else if (VerticalAlignment == 2 && Alignment == 2) {
      Margin = (freeLength - Spacing + 1) / 2;
    } else if (VerticalAlignment <= 2) {
      Margin = 2;
    }
  } else if (Spacing < 0) {
    Spacing = across ? (W - Margin - gw - tw) / 2 : (H - Margin - gh - th) / 2;
  }

  switch (Layout) {
    case 0:
      if (Alignment == 0) {
        if (gw == 0) {
          TR.right = Margin + tw;
          b = Margin;
        } else {
          GP.x = Margin;
          b = Margin + gw + Spacing;
          // Deliberate: the text ends at the right margin (of CR's width: TR moves by CR's corner)
          TR.right = W - Margin - b;
        }
      } else if (Alignment == 1) {
        b = W - Margin - tw;
        GP.x = b - Spacing - gw;
      } else if (Alignment == 2) {
        GP.x = std::max(half(W - tw - Spacing - gw), Margin);
        b = GP.x + gw + Spacing;
      }
      break;
    case 1:
      if (Alignment == 0) {
        GP.x = Margin + tw + Spacing;
        b = Margin;
      } else if (Alignment == 1) {
        GP.x = W - Margin - gw;
        b = 0;
        TR.right = GP.x - Spacing;
      } else if (Alignment == 2) {
        b = half(W - tw - Spacing - gw);
        GP.x = b + Spacing + tw;
      }
      break;
    case 2:
      GP.y = half(H - gh - Spacing - th);
      c = GP.y + gh + Spacing;
      break;
    case 3: {
      int t = half(H - gh - Spacing - th);
      GP.y = H - gh - t;
      c = GP.y - Spacing - th;
      break;
    }
  }
  GP.x += CR.left;
  GP.y += CR.top;
  win::OffsetRect(&TR, b + CR.left, c + CR.top);

  // Top and bottom placements are measured from the client rectangle's own edges, as the horizontal ones are.
  const int m = std::max(0, Margin);
  if (VerticalAlignment == 0) {
    const int top = CR.top + m;
    if (across) {
      GP.y = top;
      win::OffsetRect(&TR, 0, top - TR.top);
    } else {
      int dy = Layout == 2 ? top - GP.y : top - TR.top;
      GP.y += dy;
      win::OffsetRect(&TR, 0, dy);
    }
  } else if (VerticalAlignment == 1) {
    const int bottom = CR.bottom - m;
    if (across) {
      GP.y = bottom - gh;
      win::OffsetRect(&TR, 0, bottom - TR.bottom);
    } else if (Layout == 2) {
      int dy = bottom - TR.bottom;
      GP.y += dy;
      win::OffsetRect(&TR, 0, dy);
    } else {
      win::OffsetRect(&TR, 0, bottom - GP.y - gh);
      GP.y = bottom - gh;
    }
  }
  if (Flags & kLayoutRightToLeft) {
    // Deliberate: mirrored within CR itself, where TR and GP lie by now.
    MirrorRectIn(TR, CR, true);
    GP.x = CR.left + CR.right - GP.x - gw;
  }
}

}  // namespace skin
