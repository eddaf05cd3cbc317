// The hint windows: the size of a hint, its place on the monitor, and its picture (the skin's hint section, or a
// template picture cut into nine parts around the content) as a premultiplied 32-bit image for a layered window.
#include <algorithm>
#include <cstring>

#include "skin/controls/acAlphaHints.h"
#include "skin/controls/sHtmlParse.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

constexpr int kHintMargin = 4;
constexpr int kImageGap = 4;
// Fill of the region mask's background: a value no section paints.
constexpr TColor kMaskKey = 0xFE00FF;

bool IsBottomCorner(TacMousePosition P) {
  return P == TacMousePosition::mpLeftBottom || P == TacMousePosition::mpRightBottom;
}
bool IsRightCorner(TacMousePosition P) {
  return P == TacMousePosition::mpRightTop || P == TacMousePosition::mpRightBottom;
}

TacHintImage* ImageOfCorner(TacHintTemplate* T, TacMousePosition P) {
  if (!T) return nullptr;
  switch (P) {
    case TacMousePosition::mpLeftBottom: return T->Img_LeftBottom();
    case TacMousePosition::mpRightTop: return T->Img_RightTop();
    case TacMousePosition::mpRightBottom: return T->Img_RightBottom();
    default: return T->ImageDefault();
  }
}

win::UINT AlignmentFlag(forms::TAlignment A) {
  switch (A) {
    case forms::TAlignment::taLeftJustify: return win::DT_LEFT;
    case forms::TAlignment::taRightJustify: return win::DT_RIGHT;
    default: return win::DT_CENTER;
  }
}

void FreeBitmap(TBitmap*& Bmp) {
  delete Bmp;
  Bmp = nullptr;
}

TColor PlainColor(TColor C) { return C < 0 ? 0 : C; }

// Text of the hint in the HTML subset into R of Bmp.
void PaintHtml(TBitmap* Bmp, const String& Text, const TRect& R, forms::TBiDiMode BiDi, forms::TAlignment Align) {
  TsHtml html;
  html.AlphaChannel = true;
  html.BidiMode = BiDi;
  html.Alignment = Align;
  html.Init(Bmp, Text, -1, -1, R);
  TacLinks links;
  TRect out = R;
  html.HTMLText(links, false, out);
}

}  // namespace

// ---- Life and messages -----------------------------------------------------------------------------------------
TacCustomHintWindow::TacCustomHintWindow(rtl::TComponent* AOwner) : forms::THintWindow(AOwner) {
  acCurrentHintWindow = this;
}

TacCustomHintWindow::~TacCustomHintWindow() {
  DoDestroy();
  if (acCurrentHintWindow == this) acCurrentHintWindow = nullptr;
}

void TacCustomHintWindow::CreateParams(forms::TCreateParams& Params) {
  forms::THintWindow::CreateParams(Params);
  Params.Style &= ~win::WS_BORDER;
}

TsGeneralData* TacCustomHintWindow::Section() {
  TsSkinManager* m = DefaultManager();
  if (SkinIndex < 0 || !m || !m->IsActive()) return nullptr;
  TacSkinData* sd = m->CommonSkinData();
  if (!sd || SkinIndex >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[SkinIndex];
}

TsMaskData* TacCustomHintWindow::BorderImage() {
  TsGeneralData* g = Section();
  if (!g) return nullptr;
  TacSkinData* sd = DefaultManager()->CommonSkinData();
  if (g->BorderIndex < 0 || g->BorderIndex >= static_cast<int>(sd->ma.size())) return nullptr;
  return &sd->ma[g->BorderIndex];
}

void TacCustomHintWindow::WndProc(forms::TMessage& Message) {
  if (Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcIsSkinned: Message.Result = 1; return;
      case skcGetBackground:
        if (auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam)) {
          q->X = q->Y = 0;
          if (BodyBmp) {
            q->Bmp = BodyBmp;
            q->AnswerType = 2;
          } else {
            q->AnswerType = 1;
            q->Color = Color();
          }
        }
        return;
      default: break;
    }
  }
  switch (Message.Msg) {
    case win::WM_ERASEBKGND: Message.Result = 1; return;
    case win::WM_NCPAINT:
      if (acCurrentHints) UpdateRegion();
      Message.Result = 1;
      return;
    case win::WM_DESTROY: DoDestroy(); break;
    default: break;
  }
  forms::THintWindow::WndProc(Message);
  TsAlphaHints* hints = acCurrentHints;
  if (!hints) return;
  switch (Message.Msg) {
    case win::WM_MOVE:
    case win::WM_SIZE:
      if (hints->AnimWindow && hints->AnimWindow->HandleAllocated() && hints->State != TacHintState::hsInit) {
        TacGlowForm* a = hints->AnimWindow;
        a->SetBounds(Left(), Top(), a->Width(), a->Height());
        hints->NewBounds = a->BoundsRect();
      }
      break;
    case win::WM_SHOWWINDOW:
      if (Message.WParam == 0)
        HintHidden();
      else
        acCurrentHintWindow = this;
      break;
    default: break;
  }
}

void TacCustomHintWindow::HintHidden() {
  TsAlphaHints* hints = acCurrentHints;
  if (!hints) return;
  if (hints->ShowTimer) {
    hints->ShowTimer->SetEnabled(false);
    hints->FreeHintFrame();
  }
  if (acCurrentHintWindow == this) acCurrentHintWindow = nullptr;
  if (hints->OnHideHint) hints->OnHideHint(hints);
  hints->StartCheckTimer();
}

void TacCustomHintWindow::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  HintHidden();
  if (TsAlphaHints* hints = acCurrentHints) {
    if (hints->ShowTimer && hints->ShowTimer->CurrentHintForm == this) hints->ShowTimer->CurrentHintForm = nullptr;
    hints->FreeHintFrame();
    if (AlphaBmp) {
      delete hints->OldAlphaBmp;
      hints->OldAlphaBmp = AlphaBmp;
      AlphaBmp = nullptr;
    }
    if (hints->HintWindow == this) {
      hints->HintWindow = nullptr;
      hints->HintWindowHandle = nullptr;
    }
  } else {
    FreeBitmap(AlphaBmp);
  }
  FreeBitmap(MaskBmp);
  FreeBitmap(BodyBmp);
}

// ---- Sizes -----------------------------------------------------------------------------------------------------
int TacCustomHintWindow::ScaledHintMargin() {
  TsSkinManager* m = DefaultManager();
  return m ? m->ScaleInt(kHintMargin) : kHintMargin;
}

void TacCustomHintWindow::ScaleHintFont(forms::TFont* Font, bool TemplateLook) {
  const int h = TemplateLook ? Font->Height() : -12;
  TsSkinManager* m = DefaultManager();
  if (m && m->CurrentScaleMode() != TacScaleMode::smVCL) {
    Font->SetHeight(m->ScaleInt(h));
    return;
  }
  forms::TControl* c = acCurrentHints ? acCurrentHints->CurrentHintInfo.HintControl : nullptr;
  if (!c && forms::Application) c = forms::Application->MainForm();
  if (c) Font->SetHeight(forms::MulDiv(h, GetControlPPI(c), 96));
}

int TacCustomHintWindow::GetBorderSize(int Side) {
  TsMaskData* m = BorderImage();
  int size = 0;
  if (m) size = Side == 0 ? m->WL : Side == 1 ? m->WT : Side == 2 ? m->WR : m->WB;
  if (acCurrentHints && acCurrentHints->ShadowCalculated)
    if (TsGeneralData* g = Section()) {
      const TRect& o = g->OuterOffset;
      size += Side == 0 ? o.left : Side == 1 ? o.top : Side == 2 ? o.right : o.bottom;
    }
  return size;
}

bool TacCustomHintWindow::HasOwnShadow() {
  TsGeneralData* g = Section();
  if (!g) return true;
  if (!LayeredWindowsSupported()) return false;
  return (g->Props[0].Transparency == 100 && BorderImage()) || g->OuterMode > 2;
}

TRect TacCustomHintWindow::GetShadowMargins() {
  TsAlphaHints* hints = acCurrentHints;
  if (!hints || !hints->Active()) return TRect{};
  if (!hints->Skinned()) {
    TacHintImage* img = ImageOfCorner(acCurrentHintTemplate, FMousePos);
    if (!img) return TRect{};
    const TacBordersSizes* s = img->ShadowSizes();
    return TRect{s->Left(), s->Top(), s->Right(), s->Bottom()};
  }
  if (HasOwnShadow())
    return TRect{std::max(0, GetBorderSize(0) - 1), std::max(0, GetBorderSize(1) - 1),
                 std::max(0, GetBorderSize(2) - 1), std::max(0, GetBorderSize(3) - 1)};
  return TRect{};
}

TPoint TacCustomHintWindow::GetHintPos() {
  if (acCurrentHints && acCurrentHints->FHintPos.x != -1) return acCurrentHints->FHintPos;
  TPoint p{};
  GetMouseCursorPos(p);
  return p;
}

TRect TacCustomHintWindow::CalcHintRect(int, const String& AHint, void*) {
  TsAlphaHints* hints = acCurrentHints;
  if (!hints) return TRect{};
  SkinIndex = hints->GetSkinIndex();
  const bool skinned = SkinIndex >= 0;
  TRect r{};
  const TacShowHintData& data = hints->TmpShowData;
  if (data.Width != 0) {
    r = TRect{0, 0, data.Width, data.Height};
  } else {
    if (hints->HintFrame) {
      r = TRect{0, 0, hints->HintFrame->Width(), hints->HintFrame->Height()};
    } else {
      HandleNeeded();
      int w = hints->MaxWidth() <= 0 ? (forms::Screen ? forms::Screen->Width() : 800)
                                     : GetScaledPPI(nullptr, this, false) * hints->MaxWidth() / 96;
      r = TRect{0, 0, w, 0};
      TBitmap* cache = hints->FCacheBmp;
      if (skinned || !acCurrentHintTemplate)
        cache->Canvas()->Font()->Assign(forms::Screen->HintFont());
      else
        cache->Canvas()->Font()->Assign(acCurrentHintTemplate->Font());
      ScaleHintFont(cache->Canvas()->Font(), !skinned);
      if (hints->HTMLMode()) {
        TsHtml html;
        html.Init(cache, AHint, -1, -1, r);
        TacLinks links;
        html.HTMLText(links, true, r);
      } else {
        win::UINT flags = AlignmentFlag(hints->TextAlignment()) | win::DT_CALCRECT | win::DT_NOPREFIX |
                          win::DT_WORDBREAK | win::DT_VCENTER;
        if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) flags |= win::DT_RTLREADING;
        DrawTextCapped(cache->Canvas()->Handle(), AHint, r, flags);
      }
    }
    if (hints->OnMeasure) {
      forms::THintInfo info;
      info.HintControl = hints->CurrentHintInfo.HintControl;
      info.HintPos = hints->CurrentHintInfo.HintPos;
      int nw = r.right - r.left, nh = r.bottom - r.top;
      hints->OnMeasure(AHint, info, nw, nh);
      r.right = r.left + nw;
      r.bottom = r.top + nh;
    }
  }
  if (skinned) {
    r.right += GetBorderSize(0) + GetBorderSize(2) + 2 * ScaledHintMargin();
    r.bottom += GetBorderSize(1) + GetBorderSize(3) + 2 * ScaledHintMargin();
  }
  return r;
}

// ---- Placement -------------------------------------------------------------------------------------------------
TacMousePosition TacCustomHintWindow::AdjustToMonitor(TRect& R, const TPoint& P) {
  TsAlphaHints* hints = acCurrentHints;
  const TacMousePosition preferred = hints ? hints->FDefaultMousePos : TacMousePosition::mpLeftTop;
  FMousePos = preferred;
  TacMousePosition result = preferred;
  const TRect m = GetShadowMargins();
  R.left += m.left;
  R.top += m.top;
  R.right -= m.right;
  R.bottom -= m.bottom;
  const int w = R.right - R.left, h = R.bottom - R.top;
  bool top = !IsBottomCorner(preferred), left = !IsRightCorner(preferred);
  if (!top) win::OffsetRect(&R, 0, -h);
  if (!left) win::OffsetRect(&R, -w, 0);
  win::MONITORINFO info{};
  info.cbSize = sizeof info;
  TRect mon{0, 0, forms::Screen ? forms::Screen->Width() : 0, forms::Screen ? forms::Screen->Height() : 0};
  if (win::HMONITOR hm = win::MonitorFromPoint(TPoint{R.left, R.top}, win::MONITOR_DEFAULTTONEAREST);
      hm && win::GetMonitorInfoW(hm, &info))
    mon = info.rcMonitor;
  const bool skinned = hints && hints->Skinned();
  const bool single = acCurrentHintTemplate && acCurrentHintTemplate->SingleImageUsed();
  bool changed = false;
  if (R.bottom > mon.bottom) {
    // Deliberate: one picture serves every corner: the hint moves up (and below, left) by exactly its overflow.
    // Measured from the spot instead (spot + monitor edge - hint edge), a hint already turned to the other side of the
    // spot would land off by its own size, past the monitor's edge.
    R.top = skinned ? mon.bottom - h : single ? R.top - (R.bottom - mon.bottom) : P.y - h;
    top = false;
    changed = true;
  }
  if (R.top < mon.top) {
    R.top = mon.top;
    top = true;
    changed = true;
  }
  if (R.right > mon.right) {
    R.left = skinned ? mon.right - w : single ? R.left - (R.right - mon.right) : P.x - w;
    left = false;
    changed = true;
  }
  if (R.left < mon.left) {
    R.left = mon.left;
    left = true;
    changed = true;
  }
  if (changed)
    result = left ? (top ? TacMousePosition::mpLeftTop : TacMousePosition::mpLeftBottom)
                  : (top ? TacMousePosition::mpRightTop : TacMousePosition::mpRightBottom);
  R.left -= m.left;
  R.top -= m.top;
  R.right += m.right;
  R.bottom += m.bottom;
  return result;
}

TacGlowForm* TacCustomHintWindow::CreateAnimWindow(const TRect& R) {
  auto* f = new TacGlowForm;
  f->SetVisible(false);
  f->HandleNeeded();
  if (acCurrentHints) f->FreeNotification(acCurrentHints);
  win::HWND h = f->Handle();
  win::SetWindowLongPtrW(h, win::GWL_EXSTYLE,
                         win::GetWindowLongPtrW(h, win::GWL_EXSTYLE) | win::WS_EX_NOACTIVATE | win::WS_EX_LAYERED |
                             win::WS_EX_TRANSPARENT | win::WS_EX_TOPMOST);
  win::SetWindowPos(h, win::HWND_TOPMOST, R.left, R.top, R.right - R.left, R.bottom - R.top,
                    win::SWP_NOOWNERZORDER | win::SWP_NOACTIVATE);
  const auto cls = static_cast<win::LONG_PTR>(win::GetClassLongPtrW(h, win::GCL_STYLE));
  win::SetClassLongPtrW(h, win::GCL_STYLE,
                        HasOwnShadow() ? (cls & ~static_cast<win::LONG_PTR>(win::CS_DROPSHADOW))
                                       : (cls | static_cast<win::LONG_PTR>(win::CS_DROPSHADOW)));
  win::ShowWindow(h, win::SW_SHOWNOACTIVATE);
  return f;
}

void TacCustomHintWindow::ActivateHint(TRect Rect, const String& AHint) {
  TsAlphaHints* hints = acCurrentHints;
  if (!hints) return;
  hints->State = TacHintState::hsInit;
  destroyed_ = false;
  if (hints->CheckTimer) {
    hints->CheckTimer->Free();
    hints->CheckTimer = nullptr;
  }
  hints->HintShowing = true;
  if (TacGlowForm* a = hints->AnimWindow) {
    if (a->Width() == 0 || (a->Left() == 0 && a->Top() == 0)) {
      hints->AnimWindow = nullptr;
      a->Free();
    } else if (hints->ShowTimer && hints->ShowTimer->Enabled()) {
      hints->KillTimer();
      if (!hints->NewWindow && AlphaBmp) {
        delete hints->OldAlphaBmp;
        hints->OldAlphaBmp = AlphaBmp;
        AlphaBmp = nullptr;
      }
    }
  }
  hints->KillTimer();
  if (hints->Active())
    Text = AHint;
  else
    SetCaption(AHint);
  const TPoint p =
      hints->FHintLocation.x != 0 && hints->FHintLocation.y != 0 ? hints->FHintLocation : TPoint{Rect.left, Rect.top};
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  const TRect margins = GetShadowMargins();
  win::OffsetRect(&Rect, p.x - margins.left - Rect.left, p.y - margins.top - Rect.top);
  HandleNeeded();
  win::SetWindowLongPtrW(Handle(), win::GWL_EXSTYLE,
                         win::GetWindowLongPtrW(Handle(), win::GWL_EXSTYLE) | win::WS_EX_LAYERED |
                             win::WS_EX_NOACTIVATE);
  SetBounds(Rect.left, Rect.top, w, h);
  win::SetClassLongPtrW(Handle(), win::GCL_STYLE,
                        static_cast<win::LONG_PTR>(win::GetClassLongPtrW(Handle(), win::GCL_STYLE) &
                                                   ~static_cast<win::LONG_PTR>(win::CS_DROPSHADOW)));
  win::ShowWindow(Handle(), win::SW_SHOWNOACTIVATE);
  FMousePos = AdjustToMonitor(Rect, p);
  if (!hints->Skinned() && IsBottomCorner(FMousePos) && !hints->AutoAlignment()) Rect.top -= 16;
  Rect.right = Rect.left + w;
  Rect.bottom = Rect.top + h;
  hints->FCacheBmp->SetSize(w, h);
  hints->NewBounds = Rect;
  if (hints->AnimWindow)
    hints->AnimWindow->SetBounds(hints->AnimWindow->Left(), hints->AnimWindow->Top(), w, h);
  else
    hints->AnimWindow = CreateAnimWindow(Rect);
  if (LayeredWindowsSupported()) {
    if (hints->Animated()) {
      if (hints->ShowTimer) hints->ShowTimer->Free();
      hints->ShowTimer = new TsShowTimer;
      hints->ShowTimer->Init(this, w, h);
    } else {
      CreateAlphaBmp(w, h);
      win::HWND anim = hints->AnimWindow->Handle();
      const TPoint at{hints->NewBounds.left, hints->NewBounds.top};
      ShowBitmapOnLayeredWindow(anim, AlphaBmp, 255, &at);
      win::ShowWindow(anim, win::SW_SHOWNOACTIVATE);
      win::SetWindowPos(anim, win::HWND_TOPMOST, at.x, at.y, w, h,
                        win::SWP_NOOWNERZORDER | win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
      delete hints->OldAlphaBmp;
      hints->OldAlphaBmp = AlphaBmp;
      AlphaBmp = nullptr;
    }
  }
  hints->State = TacHintState::hsNormal;
  hints->FHintPos.x = -1;
  forms::TControl* watched = hints->TmpShowData.Control ? hints->TmpShowData.Control : ControlUnderMouse();
  hints->HintTimeCtrl = watched;
  if (watched) watched->FreeNotification(hints);
  hints->StartHideTimer(0);
}

// ---- Pictures --------------------------------------------------------------------------------------------------
void TacCustomHintWindow::UpdateRegion() {
  if (rgn) {
    // The region passed to the window is the window's; only the handle is forgotten here.
    rgn = nullptr;
  }
  FreeBitmap(MaskBmp);
  // The frame may come before the picture is built: whether the image carries its own alpha is asked here too.
  TsMaskData* border = BorderImage();
  AlphaUsed = border && (border->DrawMode & 16);
  if (AlphaUsed) return;
  MaskBmp = MakeRegionMask();
  if (SkinIndex >= 0 && Section() && HandleAllocated()) {
    MakeRgnExcludingColor(rgn, MaskBmp, 0xFFFFFF);
    win::SetWindowRgn(Handle(), rgn, win::FALSE);
  }
}

TBitmap* TacCustomHintWindow::MakeRegionMask() {
  TsAlphaHints* hints = acCurrentHints;
  TBitmap* b = NewBitmap32(Width(), Height());
  if (hints && hints->FCacheBmp->Width() > 0) b->SetSize(hints->FCacheBmp->Width(), hints->FCacheBmp->Height());
  const TRect all{0, 0, b->Width(), b->Height()};
  const TsGeneralData* g = Section();
  if (!g) {
    FillColorRect(b, all, 0, 0);
    return b;
  }
  TCacheInfo ci{};
  ci.FillColor = kMaskKey;
  ci.Ready = false;
  TacSkinData* sd = DefaultManager()->CommonSkinData();
  FillColorRect(b, all, kMaskKey, 255);
  PaintSection(SkinIndex, ci, -1, -1, sd, b, TPoint{0, 0},
               TRect{0, 0, std::min(ClientWidth(), b->Width()), std::min(ClientHeight(), b->Height())}, 0);
  std::uint8_t* first = nullptr;
  std::ptrdiff_t stride = 0;
  if (!GetScanLineInfo(b, first, stride)) return b;
  const std::uint32_t key = SwapRedBlue(static_cast<std::uint32_t>(kMaskKey)) & 0xFFFFFF;
  for (int y = 0; y < b->Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(first + y * stride);
    for (int x = 0; x < b->Width(); ++x) row[x] = (row[x] & 0xFFFFFF) == key ? 0xFFFFFFu : 0u;
  }
  return b;
}

TBitmap* TacCustomHintWindow::PaintBody() {
  TsAlphaHints* hints = acCurrentHints;
  TBitmap* b = NewBitmap32(hints ? hints->FCacheBmp->Width() : Width(), hints ? hints->FCacheBmp->Height() : Height());
  if (hints && hints->HintFrame) {
    if (BodyBmp != b) FreeBitmap(BodyBmp);
    BodyBmp = b;
  }
  const TRect all{0, 0, b->Width(), b->Height()};
  TsGeneralData* g = Section();
  TsSkinManager* m = DefaultManager();
  if (!g || !m) {
    PaintContent(b);
    return b;
  }
  TacSkinData* sd = m->CommonSkinData();
  TCacheInfo keyed{};
  keyed.FillColor = 0xFF00FF;
  keyed.Ready = false;
  TsMaskData* border = BorderImage();
  if (hints && hints->ShadowCalculated) {
    FillColorRect(b, all, 0, 0);
    if (g->OuterMask >= 0 && g->OuterMask < static_cast<int>(sd->ma.size()))
      PaintSkinImageBlended(b, all, acEmptyCacheInfo, static_cast<std::uint8_t>(std::clamp(g->OuterOpacity, 0, 255)),
                            g->OuterOffset, 0, sd->ma[g->OuterMask]);
    const TRect r{std::max(0, g->OuterOffset.left), std::max(0, g->OuterOffset.top),
                  std::min(b->Width(), b->Width() - g->OuterOffset.right),
                  std::min(b->Height(), b->Height() - g->OuterOffset.bottom)};
    if (r.right > r.left && r.bottom > r.top)
      PaintSection(SkinIndex, keyed, -1, -1, sd, b, TPoint{r.left, r.top}, r, 0);
    PaintContent(b);
  } else if (g->Props[0].Transparency == 100 && border) {
    TBitmap* src = border->Bmp ? border->Bmp : m->SkinMasterBitmap();
    const TRect s = border->Bmp ? TRect{0, 0, border->Bmp->Width(), border->Bmp->Height()} : border->R;
    TBitmap* unpacked = nullptr;
    TRect from = s;
    if (!AlphaUsed && src) {
      unpacked = UnpackMaskedImage(src, s);
      if (unpacked) {
        src = unpacked;
        from = TRect{0, 0, unpacked->Width(), unpacked->Height()};
      }
    }
    if (src) {
      const int stretch = (border->DrawMode & 1) ? 1 : 0;
      const TRect widths{border->WL, border->WT, border->WR, border->WB};
      CopyBitmapNineSlice(b, src, all, true, true, TRect{stretch, stretch, stretch, stretch}, widths, widths, from);
    }
    delete unpacked;
    PaintContent(b);
    PremultiplyBitmap(b);
  } else {
    PaintSection(SkinIndex, keyed, -1, -1, sd, b, TPoint{0, 0}, all, 0);
    PaintContent(b);
  }
  return b;
}

void TacCustomHintWindow::CreateAlphaBmp(int Width, int Height) {
  TsAlphaHints* hints = acCurrentHints;
  FreeBitmap(AlphaBmp);
  AlphaBmp = NewBitmap32(Width, Height);
  TsMaskData* border = BorderImage();
  AlphaUsed = border && (border->DrawMode & 16);
  UpdateRegion();
  TBitmap* body = PaintBody();
  if (BodyBmp != body) FreeBitmap(BodyBmp);
  BodyBmp = body;
  TsGeneralData* g = Section();
  if ((g && g->Props[0].Transparency == 100 && border) || (hints && hints->ShadowCalculated)) {
    FreeBitmap(AlphaBmp);
    AlphaBmp = NewBitmap32(BodyBmp->Width(), BodyBmp->Height());
    win::BitBlt(AlphaBmp->Canvas()->Handle(), 0, 0, BodyBmp->Width(), BodyBmp->Height(), BodyBmp->Canvas()->Handle(), 0,
                0, win::SRCCOPY);
  } else if (hints) {
    TBitmap* cache = hints->FCacheBmp;
    FillRectWithColor(cache->Canvas()->Handle(), ClientRect(), 0xFFFFFF);
    std::uint8_t *a = nullptr, *c = nullptr, *bd = nullptr, *mk = nullptr;
    std::ptrdiff_t sa = 0, sc = 0, sb = 0, sm = 0;
    const bool rows = GetScanLineInfo(AlphaBmp, a, sa) && GetScanLineInfo(cache, c, sc) &&
                      GetScanLineInfo(BodyBmp, bd, sb) && (!MaskBmp || GetScanLineInfo(MaskBmp, mk, sm));
    if (rows) {
      const int w = std::min({Width, cache->Width(), BodyBmp->Width(), MaskBmp ? MaskBmp->Width() : Width});
      const int h = std::min({Height, cache->Height(), BodyBmp->Height(), MaskBmp ? MaskBmp->Height() : Height});
      for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(a + y * sa);
        auto* cp = reinterpret_cast<const std::uint32_t*>(c + y * sc);
        auto* bp = reinterpret_cast<const std::uint32_t*>(bd + y * sb);
        auto* mp = mk ? reinterpret_cast<const std::uint32_t*>(mk + y * sm) : nullptr;
        for (int x = 0; x < w; ++x) {
          // Without a mask (an image with its own alpha) every pixel is part of the body.
          if (mp && ((mp[x] >> 16) & 0xFF) == 255)
            out[x] = (255u - ((cp[x] >> 16) & 0xFF)) << 24;
          else
            out[x] = bp[x] == 0x00FF00FFu ? bp[x] : ((bp[x] & 0xFFFFFF) | 0xFF000000u);
        }
      }
    }
  }
  FreeBitmap(BodyBmp);
}

void TacCustomHintWindow::PaintContent(TBitmap* B) {
  TsAlphaHints* hints = acCurrentHints;
  if (!hints || !B) return;
  const bool skinned = SkinIndex >= 0 && Section();
  TRect ir{0, 0, hints->NewBounds.right - hints->NewBounds.left, hints->NewBounds.bottom - hints->NewBounds.top};
  if (skinned) {
    const int margin = ScaledHintMargin();
    ir.left += GetBorderSize(0) + margin;
    ir.top += GetBorderSize(1) + margin;
    ir.right -= GetBorderSize(2) + margin;
    ir.bottom -= GetBorderSize(3) + margin;
  } else if (acCurrentHintImage) {
    const TacBordersSizes* cm = acCurrentHintImage->ClientMargins();
    ir.left += cm->Left();
    ir.top += cm->Top();
    ir.right -= cm->Right();
    ir.bottom -= cm->Bottom();
  }
  const win::UINT reading = BiDiMode() != forms::TBiDiMode::bdLeftToRight ? win::DT_RTLREADING : 0u;
  const win::UINT align = AlignmentFlag(hints->TextAlignment());
  forms::TCanvas* canvas = B->Canvas();
  TacHintTemplate* t = acCurrentHintTemplate;
  bool defaultDraw = true;

  const TacShowHintData& d = hints->TmpShowData;
  if (d.Width != 0) {
    if (TBitmap* img = d.Image) {
      TPoint at{};
      switch (d.ImageAlignment) {
        case TacSide::asLeft:
          at = TPoint{ir.left, ir.top + (d.Height - img->Height()) / 2};
          ir.left += img->Width() + kImageGap;
          break;
        case TacSide::asTop:
          at = TPoint{ir.left + (d.Width - img->Width()) / 2, ir.top};
          ir.top += img->Height() + kImageGap;
          break;
        case TacSide::asRight:
          at = TPoint{ir.left + d.Width - img->Width(), ir.top + (d.Height - img->Height()) / 2};
          ir.right -= img->Width() + kImageGap;
          break;
        case TacSide::asBottom:
          at = TPoint{ir.left + (d.Width - img->Width()) / 2, ir.top + d.Height - img->Height()};
          ir.bottom -= img->Height() + kImageGap;
          break;
      }
      if (img->PixelFormat() == forms::TPixelFormat::pf32bit)
        BlendImageRect(TRect{at.x, at.y, at.x + img->Width(), at.y + img->Height()},
                       TRect{0, 0, img->Width(), img->Height()}, B, false, 0, forms::clNone, false, acEmptyCacheInfo,
                       img);
      else
        canvas->Draw(at.x, at.y, img);
    }
    if (d.Caption.empty()) return;
    TRect tr = ir;
    DrawTextCapped(canvas->Handle(), d.Caption, tr, win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_NOPREFIX);
    const int tw = tr.right - tr.left, th = tr.bottom - tr.top;
    tr.left = ir.left + (ir.right - ir.left - tw) / 2;
    tr.top = ir.top + (ir.bottom - ir.top - th) / 2;
    tr.right = tr.left + tw;
    tr.bottom = tr.top + th;
    if (skinned) {
      if (hints->HTMLMode())
        PaintHtml(B, d.Caption, tr, BiDiMode(), hints->TextAlignment());
      else
        PaintSkinText(B, d.Caption, true, DefaultManager(), 0, SkinIndex,
                      align | win::DT_WORDBREAK | win::DT_EXPANDTABS | win::DT_NOCLIP | win::DT_VCENTER | reading, tr);
    } else {
      if (t) canvas->Font()->SetColor(PlainColor(t->Font()->Color()));
      canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      if (hints->HTMLMode())
        PaintHtml(B, d.Caption, tr, BiDiMode(), hints->TextAlignment());
      else
        DrawTextCapped(canvas->Handle(), d.Caption, tr,
                       align | win::DT_NOPREFIX | win::DT_WORDBREAK | win::DT_VCENTER | reading);
    }
    return;
  }

  const String text = Text.empty() ? Caption() : Text;
  if (hints->OnPaint) hints->OnPaint(text, hints->CurrentHintInfo, ir, B, defaultDraw);
  if (!defaultDraw) return;
  if (forms::TFrame* frame = hints->HintFrame) {
    frame->SetVisible(false);
    frame->SetBounds(ir.left, ir.top, frame->Width(), frame->Height());
    frame->SetParent(this);
    frame->SetVisible(true);
    frame->HandleNeeded();
    TsGeneralData* g = Section();
    // The frame is a control of its own: a system colour stays one for its children to follow.
    frame->Font()->SetColor(skinned && g ? g->Props[0].FontColor.Color : (t ? t->Font()->Color() : 0));
    // The frame's children ask it for their background: it answers with the picture being built.
    TsCommonData* sd = GetWndCommonData(frame->Handle());
    if (!sd) sd = reinterpret_cast<TsCommonData*>(frame->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetSkinData), 0));
    if (sd && sd->WndProc) {
      OldSDProc = sd->WndProc;
      sd->WndProc = [this](forms::TMessage& M) { FrameWndProc(M); };
    }
    OldFrameProc = frame->WindowProc;
    frame->WindowProc = [this](forms::TMessage& M) { FrameWndProc(M); };
    win::HDC dc = canvas->Handle();
    const int saved = win::SaveDC(dc);
    canvas->Lock();
    for (int i = 0; i < frame->ControlCount(); ++i) {
      forms::TControl* child = frame->Controls(i);
      if (!child->Visible()) continue;
      win::POINT old{};
      win::OffsetWindowOrgEx(dc, -(child->Left() + ir.left), -(child->Top() + ir.top), &old);
      child->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0);
      win::SetWindowOrgEx(dc, old.x, old.y, nullptr);
      FillAlphaRect(B, ir, 255);
    }
    if (sd && OldSDProc) sd->WndProc = OldSDProc;
    OldSDProc = nullptr;
    frame->WindowProc = OldFrameProc;
    OldFrameProc = nullptr;
    canvas->Unlock();
    win::RestoreDC(dc, saved);
    return;
  }
  ir.left -= 1;
  ir.right -= 1;
  canvas->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  canvas->Pen()->SetStyle(forms::TPenStyle::psSolid);
  if (skinned || !t)
    canvas->Font()->Assign(forms::Screen->HintFont());
  else
    canvas->Font()->Assign(t->Font());
  ScaleHintFont(canvas->Font(), !skinned);
  if (hints->HTMLMode()) {
    TsGeneralData* g = Section();
    canvas->Font()->SetColor(skinned && g ? PlainColor(g->Props[0].FontColor.Color)
                                          : (t ? PlainColor(t->Font()->Color()) : 0));
    PaintHtml(B, text, ir, BiDiMode(), hints->TextAlignment());
  } else if (skinned) {
    PaintSkinText(B, text, true, DefaultManager(), 0, SkinIndex,
                  align | win::DT_WORDBREAK | win::DT_EXPANDTABS | win::DT_NOCLIP | reading, ir);
  } else {
    if (t) canvas->Font()->SetColor(PlainColor(t->Font()->Color()));
    DrawTextCapped(canvas->Handle(), text, ir, align | win::DT_NOPREFIX | win::DT_WORDBREAK | reading);
  }
}

void TacCustomHintWindow::FrameWndProc(forms::TMessage& Message) {
  if (Message.Msg == SM_ALPHACMD && AlphaCmdOf(Message) == skcGetBackground) {
    if (auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam)) {
      q->X = q->Y = 0;
      if (AlphaBmp) {
        q->Bmp = AlphaBmp;
        q->AnswerType = 2;
      } else {
        q->AnswerType = 1;
        q->Color = Color();
      }
    }
    return;
  }
  if (OldFrameProc) OldFrameProc(Message);
}

void TacCustomHintWindow::RefreshAlphaImage(int Width, int Height) {
  TsAlphaHints* hints = acCurrentHints;
  if (!hints) return;
  if (Width == 0 || Height == 0) {
    if (acCurrentHintWindow) {
      Width = acCurrentHintWindow->Width();
      Height = acCurrentHintWindow->Height();
    } else if (hints->AnimWindow) {
      Width = hints->AnimWindow->Width();
      Height = hints->AnimWindow->Height();
    }
  }
  CreateAlphaBmp(Width, Height);
  if (hints->AnimWindow && hints->AnimWindow->HandleAllocated()) {
    ShowBitmapOnLayeredWindow(hints->AnimWindow->Handle(), AlphaBmp, 255);
    win::ShowWindow(hints->AnimWindow->Handle(), win::SW_SHOWNOACTIVATE);
  }
  hints->HintShowing = true;
  delete hints->OldAlphaBmp;
  hints->OldAlphaBmp = AlphaBmp;
  AlphaBmp = nullptr;
}

// ---- The template look -----------------------------------------------------------------------------------------
TacPngHintWindow::TacPngHintWindow(rtl::TComponent* AOwner) : TacCustomHintWindow(AOwner) {}

TacPngHintWindow::~TacPngHintWindow() { DoDestroy(); }

TRect TacPngHintWindow::CalcHintRect(int MaxWidth, const String& AHint, void* AData) {
  TsAlphaHints* hints = acCurrentHints;
  if (!hints) return TRect{};
  const TacShowHintData& d = hints->TmpShowData;
  if (hints->Skinned() && hints->GetSkinIndex() >= 0) {
    const TRect r = TacCustomHintWindow::CalcHintRect(MaxWidth, AHint, AData);
    if (d.Control) {
      hints->FHintLocation = d.Position;
      hints->CurrentHintInfo.HintControl = d.Control;
      hints->InitTemplate();
      hints->CheckAutoHintPos();
    }
    return r;
  }
  hints->InitTemplate();
  if (acCurrentHintTemplate) hints->FCacheBmp->Canvas()->Font()->Assign(acCurrentHintTemplate->Font());
  ScaleHintFont(hints->FCacheBmp->Canvas()->Font(), true);
  TRect s = TacCustomHintWindow::CalcHintRect(MaxWidth, AHint, AData);
  if (d.Control) {
    hints->FHintLocation = d.Position;
    hints->CurrentHintInfo.HintControl = d.Control;
    hints->CheckAutoHintPos();
  } else if (d.Width == 0) {
    const TPoint p = hints->FHintLocation.x != 0 && hints->FHintLocation.y != 0 ? hints->FHintLocation : GetHintPos();
    TRect r = s;
    if (acCurrentHintImage) {
      const TacBordersSizes* cm = acCurrentHintImage->ClientMargins();
      r.right += cm->Left() + cm->Right();
      r.bottom += cm->Top() + cm->Bottom();
    }
    win::OffsetRect(&r, p.x - r.left, p.y - r.top);
    FMousePos = AdjustToMonitor(r, p);
  }
  if (FMousePos != TacMousePosition::mpLeftTop && acCurrentHintTemplate) {
    TacHintImage* img = ImageOfCorner(acCurrentHintTemplate, FMousePos);
    if (img->Image()->Empty() && img->ImageData()->Size() > 0) img->StreamChanged();
    if (!img->Image()->Empty()) {
      acCurrentHintImage = img;
      hints->CheckAutoHintPos();
    }
  }
  if (acCurrentHintImage) {
    const TacBordersSizes* cm = acCurrentHintImage->ClientMargins();
    s.right += cm->Left() + cm->Right();
    s.bottom += cm->Top() + cm->Bottom();
  }
  return s;
}

void TacPngHintWindow::CreateAlphaBmp(int Width, int Height) {
  TsAlphaHints* hints = acCurrentHints;
  if (hints && hints->Skinned() && SkinIndex >= 0) {
    TacCustomHintWindow::CreateAlphaBmp(Width, Height);
    return;
  }
  if (HandleAllocated()) win::SetWindowRgn(Handle(), nullptr, win::FALSE);
  delete AlphaBmp;
  AlphaBmp = NewBitmap32(Width, Height);
  TacHintImage* img = acCurrentHintImage;
  if (acCurrentHintTemplate && img) {
    if (img->Image()->Empty() && img->ImageData()->Size() > 0) img->StreamChanged();
    if (!img->Image()->Empty()) {
      const TacBorderDrawModes* dm = img->BorderDrawModes();
      auto stretch = [](TacBorderDrawMode m) { return m == TacBorderDrawMode::dmStretch ? 1 : 0; };
      const TacBordersSizes* bw = img->BordersWidths();
      TBitmap* src = img->Image();
      CopyBitmapNineSlice(AlphaBmp, src, TRect{0, 0, Width, Height}, true, dm->FCenter == TacBorderDrawMode::dmStretch,
                          TRect{stretch(dm->FLeft), stretch(dm->FTop), stretch(dm->FRight), stretch(dm->FBottom)},
                          TRect{255, 255, 255, 255}, TRect{bw->Left(), bw->Top(), bw->Right(), bw->Bottom()},
                          TRect{0, 0, src->Width(), src->Height()});
    }
  }
  TBitmap* copy = NewBitmap32(Width, Height);
  win::BitBlt(copy->Canvas()->Handle(), 0, 0, Width, Height, AlphaBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  if (acCurrentHintTemplate) AlphaBmp->Canvas()->Font()->Assign(acCurrentHintTemplate->Font());
  if (hints) hints->InitTemplate();
  ScaleHintFont(AlphaBmp->Canvas()->Font(), true);
  PaintContent(AlphaBmp);
  CopyBitmapChannel(AlphaBmp, copy, 3);
  delete copy;
  PremultiplyBitmap(AlphaBmp);
}

void TacPngHintWindow::DoDestroy() {
  FreeBitmap(AlphaBmp);
  if (TsAlphaHints* hints = acCurrentHints) {
    if (TacGlowForm* a = hints->AnimWindow) {
      hints->AnimWindow = nullptr;
      a->Free();
    }
  }
  TacCustomHintWindow::DoDestroy();
}

}  // namespace skin
