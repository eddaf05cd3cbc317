// The control's cache bitmap, its copy to the screen around child windows, border corners cut out of regions,
// colour filters, see-through sections and the hover glow.
#include "skin/engine/sCommonDataCache.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Borders.h"
#include "skin/paint/acCommands.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

const TsMaskData* BorderImage(TacSkinData* sd, int Index) {
  if (!IsValidSection(sd, Index)) return nullptr;
  const int b = sd->gd[static_cast<size_t>(Index)].BorderIndex;
  if (b < 0 || b >= static_cast<int>(sd->ma.size())) return nullptr;
  const TsMaskData& m = sd->ma[static_cast<size_t>(b)];
  return m.Manager ? &m : nullptr;
}

bool Captured() { return win::GetCapture() != nullptr; }

// The filter over every pixel whose colour is not the magenta key, whatever its alpha.
void FilterUnkeyed(TBitmap* Bmp, TPixelProc Proc, int Param) {
  if (!Bmp || Bmp->PixelFormat() != forms::TPixelFormat::pf32bit) return;
  for (int y = 0; y < Bmp->Height(); ++y) {
    auto* row = static_cast<std::uint32_t*>(Bmp->ScanLine(y));
    for (int x = 0; x < Bmp->Width(); ++x)
      if ((row[x] & 0xFFFFFF) != 0xFF00FF) Proc(row[x], Param);
  }
}

// The rectangle of a window clipped by the clip box of its window DC, in screen coordinates.
TRect VisibleWindowRect(win::HWND Wnd) {
  TRect r{};
  win::GetWindowRect(Wnd, &r);
  win::HDC dc = win::GetWindowDC(Wnd);
  TRect clip{};
  const int kind = win::GetClipBox(dc, &clip);
  win::ReleaseDC(Wnd, dc);
  if (kind == win::NULLREGION) return TRect{r.left, r.top, r.left, r.top};
  return TRect{r.left + clip.left, r.top + clip.top, r.left + clip.right, r.top + clip.bottom};
}

}  // namespace

bool WndOutOfView(win::HWND Wnd) {
  win::RECT r{};
  win::GetWindowRect(Wnd, &r);
  for (win::HWND w = Wnd; win::GetWindowLongW(w, win::GWL_STYLE) & win::WS_CHILD;) {
    w = win::GetParent(w);
    if (!w) break;
    win::RECT client{};
    win::GetClientRect(w, &client);
    win::MapWindowPoints(w, nullptr, reinterpret_cast<win::POINT*>(&client), 2);
    if (!win::IntersectRect(&r, &r, &client)) return true;
  }
  return false;
}

namespace {

win::BOOL DropCacheOutOfView(win::HWND Wnd, win::LPARAM) {
  TsCommonData* d = GetWndCommonData(Wnd);
  if (!d && WndIsSkinned(Wnd)) d = reinterpret_cast<TsCommonData*>(SendSkinCommand(Wnd, skcGetSkinData, 0));
  if (d && d->FCacheBmp && !d->FCacheBmp->Empty() && WndOutOfView(Wnd)) {
    d->FCacheBmp->SetSize(0, 0);
    d->SetBGChanged(true);
  }
  return win::TRUE;
}

}  // namespace

void DropCachesOutOfView(win::HWND Wnd) {
  if (!Wnd) return;
  DropCacheOutOfView(Wnd, 0);
  win::EnumChildWindows(Wnd, DropCacheOutOfView, 0);
}

void PrepareCacheBitmap(TsCommonData* Data) {
  if (!Data) return;
  if (Data->FCacheBmp) {
    Data->FCacheBmp->SetPixelFormat(forms::TPixelFormat::pf32bit);
  } else {
    Data->FCacheBmp = NewBitmap32(0, 0);
    Data->FCacheBmp->Canvas()->OnChange = nullptr;
    Data->FCacheBmp->Canvas()->OnChanging = nullptr;
  }
  if (Data->FCacheBmp->HandleType() != forms::TBitmapHandleType::bmDIB)
    Data->FCacheBmp->SetHandleType(forms::TBitmapHandleType::bmDIB);
  if (forms::TControl* c = Data->FOwnerControl) {
    const int w = std::max(0, c->Width()), h = std::max(0, c->Height());
    if (Data->FCacheBmp->Width() != w || Data->FCacheBmp->Height() != h) Data->FCacheBmp->SetSize(w, h);
  }
  // Deliberate: the picture of a window wholly out of view (a tile scrolled out of its box) serves what asks for it now
  // and goes, with those of the window's children, before the next paint (the rule for windows out of view:
  // sCommonDataCache.h).
  if (win::HWND h = Data->OwnerHandle(); h && WndOutOfView(h))
    win::PostMessageW(h, SM_ALPHACMD, AlphaCmdWParam(skcDropCache), 0);
}

void CopyCacheExcludingChildren(forms::TWinControl* Control, TsCommonData* Data, const TRect& Src,
                                const TRect& ClipRect, win::HDC DC, bool RefreshCorners, int OffsetX, int OffsetY) {
  if (!Data || !Data->FCacheBmp || Data->FCacheBmp->Width() == 0 || Data->FCacheBmp->Height() == 0) return;
  if (RefreshCorners) PaintTransparentCorners(Data, 0, 1 | 2 | 4 | 8);
  const int saved = win::SaveDC(DC);
  win::IntersectClipRect(DC, ClipRect.left, ClipRect.top, ClipRect.right, ClipRect.bottom);
  if (Control) {
    TsSkinManager* m = Data->SkinManager();
    const bool skipGraphic = m && m->Options()->StdImgTransparency();
    for (int i = 0; i < Control->ControlCount(); ++i) {
      forms::TControl* child = Control->Controls(i);
      const bool graphic = dynamic_cast<forms::TWinControl*>(child) == nullptr;
      if ((graphic && skipGraphic) || child->ClassName() == u"TsSplitter" || !child->Visible()) continue;
      TRect b = child->BoundsRect();
      TRect meet{};
      if (!win::IntersectRect(&meet, &b, &ClipRect)) continue;
      if (child->ControlStyle().Contains(forms::TControlStyleFlag::csOpaque) || graphic ||
          SendSkinCommandToControl(child, skcDrawsOverParent, 0) == 1)
        win::ExcludeClipRect(DC, b.left + OffsetX, b.top + OffsetY, b.right + OffsetX, b.bottom + OffsetY);
    }
  }
  win::BitBlt(DC, ClipRect.left, ClipRect.top, ClipRect.right - ClipRect.left, ClipRect.bottom - ClipRect.top,
              Data->FCacheBmp->Canvas()->Handle(), Src.left, Src.top, win::SRCCOPY);
  win::RestoreDC(DC, saved);
}

void CopyCacheExcludingChildWnds(win::HWND Wnd, TsCommonData* Data, const TRect& Src, const TRect& ClipRect,
                                 win::HDC DC, bool RefreshCorners, int OffsetX, int OffsetY) {
  if (!Data || !Data->FCacheBmp || Data->FCacheBmp->Width() == 0 || Data->FCacheBmp->Height() == 0) return;
  if (RefreshCorners) PaintTransparentCorners(Data, 0, 1 | 2 | 4 | 8);
  const int saved = win::SaveDC(DC);
  win::IntersectClipRect(DC, ClipRect.left, ClipRect.top, ClipRect.right, ClipRect.bottom);
  TRect own{};
  win::GetWindowRect(Wnd, &own);
  TsSkinManager* m = DefaultManager();
  for (win::HWND child = win::GetTopWindow(Wnd); child; child = win::GetWindow(child, win::GW_HWNDNEXT)) {
    if (!win::IsWindowVisible(child)) continue;
    TRect r{};
    win::GetWindowRect(child, &r);
    win::OffsetRect(&r, -own.left - OffsetX, -own.top - OffsetY);
    const auto style = static_cast<std::uint32_t>(win::GetWindowLongW(child, win::GWL_STYLE));
    const auto exStyle = static_cast<std::uint32_t>(win::GetWindowLongW(child, win::GWL_EXSTYLE));
    const bool groupBox = (style & 0xF) == win::BS_GROUPBOX && !(exStyle & win::WS_EX_CLIENTEDGE) && m;
    if (!groupBox) {
      win::ExcludeClipRect(DC, r.left, r.top, r.right, r.bottom);
      continue;
    }
    // Of a group box only its frame: the caption strip on top and the border widths of the skin's group box.
    int wl = 0, wr = 0, wb = 0;
    if (TacSkinData* sd = m->CommonSkinData(); sd && m->IsActive()) {
      const int sec = m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssGroupBox)];
      if (const TsMaskData* border = BorderImage(sd, sec)) wl = border->WL, wr = border->WR, wb = border->WB;
    }
    const int caption = static_cast<int>(SendSkinCommand(child, skcGetCaptionHeight, 0));
    win::ExcludeClipRect(DC, r.left, r.top, r.right, r.top + caption);
    win::ExcludeClipRect(DC, r.left, r.top, r.left + wl, r.bottom);
    win::ExcludeClipRect(DC, r.right - wr, r.top, r.right, r.bottom);
    win::ExcludeClipRect(DC, r.left, r.bottom - wb, r.right, r.bottom);
  }
  win::BitBlt(DC, ClipRect.left, ClipRect.top, ClipRect.right - ClipRect.left, ClipRect.bottom - ClipRect.top,
              Data->FCacheBmp->Canvas()->Handle(), Src.left, Src.top, win::SRCCOPY);
  win::RestoreDC(DC, saved);
}

win::HRGN MakeCornersRegion(int Index, TBitmap* Bitmap, TacSkinData* SkinData) {
  const TsMaskData* border = BorderImage(SkinData, Index);
  if (!border || !Bitmap) return nullptr;
  TRects rects;
  GetTransparentCornerRects(rects, Bitmap->Width(), *border, 0, false, 0);
  GetTransparentCornerRects(rects, Bitmap->Width(), *border, 0, true, Bitmap->Height() - border->WB);
  win::HRGN rgn = win::CreateRectRgn(0, 0, Bitmap->Width() - 1, Bitmap->Height() - 1);
  if (rects.empty()) return rgn;
  win::HRGN piece = win::CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : rects) {
    FillColorRect(Bitmap, r, 0, 0);
    win::SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    win::CombineRgn(rgn, rgn, piece, win::RGN_DIFF);
  }
  win::DeleteObject(piece);
  return rgn;
}

void ApplyColorFilters(TBitmap* Bitmap, TsCommonData* Data, TColor ColorTone, int CornerState) {
  if (!Bitmap || !Data) return;
  TColor tone = forms::clNone;
  if (Data->COC == COC_TsButton || Data->COC == COC_TsBitBtn) {
    if (ColorTone != forms::clNone && ColorTone != 0) tone = ColorTone;
  } else {
    tone = Data->FColorTone;
  }
  // The tone filter takes the colour as a TColor, as the control painters give it.
  if (tone != forms::clNone)
    FilterUnkeyed(Bitmap, TonePixelFilter,
                  static_cast<int>(forms::ColorToRGB(ResolveSkinColor(tone, Data->SkinManager()))));
  if (Data->FHUEOffset) FilterUnkeyed(Bitmap, HuePixelFilter, Data->FHUEOffset);
  if (Data->FSaturation) FilterUnkeyed(Bitmap, SaturationPixelFilter, SaturationAmount(Data->FSaturation));
  // Deliberate: the corners repaired are the cache's: a bitmap apart from it (a part of a face) is left as filtered.
  if (Bitmap == Data->FCacheBmp) PaintTransparentCorners(Data, CornerState, 1 | 2 | 4 | 8);
}

bool SectionIsTransparent(TsSkinManager* Manager, int Index, int State, forms::TControl* Control) {
  if (!Manager || (Control && !Control->Parent())) return false;
  TacSkinData* sd = Manager->CommonSkinData(96);
  if (!IsValidSection(sd, Index)) return false;
  const TsGeneralData& g = sd->gd[static_cast<size_t>(Index)];
  const int s = std::max(0, std::min(State, g.States - 1));
  const int t = g.Props[static_cast<size_t>(std::min(s, 2))].Transparency;
  if (t <= 50) return false;
  const TsMaskData* border = BorderImage(sd, Index);
  if (!border) return true;
  const int mode = border->DrawMode;
  if (s == 0) return !((mode & 4) && !(mode & 2));
  if (!(mode & 4)) return true;
  if (border->MaskType == 0) return false;
  TBitmap* bmp = border->Bmp;
  if (!bmp)
    if (auto* owner = dynamic_cast<TacSkinDataOwner*>(border->Manager)) bmp = owner->SkinMasterBitmap();
  if (!bmp || bmp->PixelFormat() != forms::TPixelFormat::pf32bit) return false;
  const int x = border->R.left + s * border->Width + border->Width / 2;
  const int y = border->R.bottom - border->Height / 2;
  if (x < 0 || y < 0 || x >= bmp->Width() || y >= bmp->Height()) return false;
  return (static_cast<const std::uint32_t*>(bmp->ScanLine(y))[x] & 0xFF) > 127;
}

bool IsTransparentState(TsCommonData* Data, int State) {
  return Data && SectionIsTransparent(Data->SkinManager(), Data->SkinIndex, State, Data->FOwnerControl);
}

bool StateBlendsParent(TsCommonData* Data, int State) {
  TacSkinData* sd = Data ? Data->CommonSkinData() : nullptr;
  if (!IsValidSection(sd, Data ? Data->SkinIndex : -1)) return false;
  return sd->gd[static_cast<size_t>(Data->SkinIndex)]
             .Props[static_cast<size_t>(std::clamp(State, 0, 2))]
             .Transparency != 0;
}

int GetMaxBorderWidth(TsCommonData* Data) {
  const TsMaskData* border = Data ? BorderImage(Data->CommonSkinData(), Data->SkinIndex) : nullptr;
  if (!border || (border->DrawMode & 2)) return 0;
  return std::max({border->WL, border->WT, border->WR, border->WB});
}

bool ContentShiftsOnClick(int Index, TacSkinData* SkinData) {
  if (!SkinData || !IsValidSection(SkinData, Index)) return true;
  auto* m = dynamic_cast<TsSkinManager*>(SkinData->FOwner);
  const bool managerShifts = !m || m->ButtonsOptions()->ShiftContentOnClick();
  return managerShifts || SkinData->gd[static_cast<size_t>(Index)].ShiftOnClick;
}

void UpdateHoverGlow(TsCommonData* Data, bool KeepShown, win::HWND Wnd, std::uint8_t Alpha, bool Animate,
                     int SkinIndex) {
  if (!Data) return;
  TsSkinManager* m = Data->SkinManager();
  if (!m || !m->Effects()->AllowGlowing() || m->Options()->NoMouseHover() || Captured()) return;
  if (SkinIndex < 0) SkinIndex = Data->SkinIndex;
  TacSkinData* sd = Data->CommonSkinData();
  if (!IsValidSection(sd, SkinIndex)) return;
  const TsGeneralData& g = sd->gd[static_cast<size_t>(SkinIndex)];
  if (g.GlowCount < 1) return;
  forms::TControl* owner = Data->FOwnerControl;
  if (!owner) {
    if (!Wnd) return;
    if (IsMouseOverWindow(Wnd)) {
      if (Data->GlowID < 0)
        Data->GlowID = ShowGlow(VisibleWindowRect(Wnd), Data->FSkinSection, u"GLOW", Data, TopLevelParentWindow(Wnd),
                                Alpha, g.GlowMargin);
    } else {
      HideGlow(Data->GlowID, false);
    }
    return;
  }
  if (!IsMouseOverControl(owner)) {
    HideGlow(Data->GlowID, Animate);
    return;
  }
  if (owner->ControlState().Contains(forms::TControlStateFlag::csLButtonDown)) return;
  if (KeepShown && Data->GlowID >= 0) return;
  forms::TCustomForm* form = forms::GetParentForm(owner);
  // An MDI child is a window inside its frame's client: the glow, a window of the screen, is placed by the frame.
  if (form && form->FormStyle() == forms::TFormStyle::fsMDIChild)
    if (auto& frame = CommonDataServices().MDIFrameForm)
      if (forms::TCustomForm* f = frame()) form = f;
  win::HWND parentWnd = nullptr;
  if (form) parentWnd = form->Parent() ? form->Parent()->Handle() : form->Handle();
  if (!m->Effects()->AllowAnimation()) Animate = false;
  const std::uint8_t alpha = Animate ? 0 : Alpha;
  if (Data->GlowID < 0) {
    if (auto* w = dynamic_cast<forms::TWinControl*>(owner)) {
      if (w->HandleAllocated())
        Data->GlowID =
            ShowGlow(VisibleWindowRect(w->Handle()), g.ClassName.Str(), u"GLOW", Data, parentWnd, alpha, g.GlowMargin);
    } else if (forms::TWinControl* parent = owner->Parent(); parent && parent->HandleAllocated()) {
      const TPoint p = owner->ClientToScreen(TPoint{0, 0});
      TRect r{p.x, p.y, p.x + owner->Width(), p.y + owner->Height()};
      const TRect vis = VisibleWindowRect(parent->Handle());
      win::IntersectRect(&r, &r, &vis);
      Data->GlowID = ShowGlow(r, Data->FSkinSection, u"GLOW", Data, parentWnd, alpha, g.GlowMargin);
    }
  }
  if (Animate && Data->GlowID >= 0) {
    Data->SetBGChanged(false);
    AnimateControlState(Data, tsFadeIn, GlowFadeStep, false, false, true);
    if (Data->AnimTimer) Data->AnimTimer->ThreadType = 1;
  }
}

bool MouseInControlArea(TsCommonData* Data) {
  if (!Data) return false;
  TPoint cursor{};
  GetMouseCursorPos(cursor);
  win::HWND wnd = nullptr;
  TRect area{};
  TPoint p{};
  if (auto* w = Data->OwnerWinControl()) {
    if (!w->HandleAllocated() || !win::IsWindowVisible(w->Handle())) return false;
    wnd = w->Handle();
    win::GetClientRect(wnd, &area);
    p = cursor;
    win::ScreenToClient(wnd, &p);
  } else {
    wnd = Data->OwnerHandle();
    if (!wnd || !win::IsWindowVisible(wnd)) return false;
    TRect wr{}, cr{};
    win::GetWindowRect(wnd, &wr);
    win::GetClientRect(wnd, &cr);
    area = TRect{0, 0, cr.right, cr.bottom};
    p = TPoint{cursor.x - wr.left, cursor.y - wr.top};
  }
  // The bars of a skinned scroll handler belong to the area, as thick as the skin draws them.
  if (auto& room = CommonDataServices().ScrollBarsRoom) {
    const TPoint bars = room(wnd);
    area.right += bars.x;
    area.bottom += bars.y;
  }
  if (!win::PtInRect(&area, p)) return false;
  win::HDC dc = win::GetWindowDC(wnd);
  TRect clip{};
  win::GetClipBox(dc, &clip);
  win::ReleaseDC(wnd, dc);
  if (!win::PtInRect(&clip, p)) return false;
  if (auto* under = dynamic_cast<forms::TWinControl*>(ControlUnderMouse());
      under && under != Data->FOwnerControl && under->HandleAllocated())
    return IsSameOrChildWindow(under->Handle(), wnd);
  return true;
}

void StartCommonDataCache() {
  TacCommonDataServices& s = CommonDataServices();
  s.IsTransparentState = IsTransparentState;
  s.MouseInControlArea = MouseInControlArea;
  s.ShowHoverGlow = [](TsCommonData* d, bool Animate) { UpdateHoverGlow(d, false, nullptr, 255, Animate); };
}

}  // namespace skin
