// The frozen-image output window, the window-change cross-fade of a control, the hide animation timer and the
// pushing of images to layered windows.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/win/dwmapi.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace detail {
void StopVclUtilsEntryPoints();
}  // namespace detail

std::function<void(win::HWND ParentWnd, int Kind)> AfterWindowAnimation;

namespace {

TacHideTimer* hideTimer = nullptr;
TOutputWindow* outputWindow = nullptr;
TBitmap* frozenImage = nullptr;
TBitmap* frozenBackground = nullptr;

bool Terminating() { return forms::Application && forms::Application->Terminated(); }

// A window that is hidden or whose top-level window is minimised has nothing to animate.
bool NothingToAnimate(forms::TControl* Control) {
  auto* w = dynamic_cast<forms::TWinControl*>(Control);
  if (!w || !w->HandleAllocated() || !win::IsWindowVisible(w->Handle())) return true;
  return win::IsIconic(TopLevelParentWindow(w->Handle())) != 0;
}

void FreeFrozen() {
  delete outputWindow;
  outputWindow = nullptr;
  delete frozenImage;
  frozenImage = nullptr;
  delete frozenBackground;
  frozenBackground = nullptr;
}

// One frame of Bmp pushed to the layered window with constant Alpha at its place.
void PushFrame(win::HWND Wnd, TBitmap* Bmp, std::uint8_t Alpha) {
  win::BLENDFUNCTION blend;
  blend.SourceConstantAlpha = Alpha;
  blend.AlphaFormat = win::AC_SRC_ALPHA;
  win::SIZE size{Bmp->Width(), Bmp->Height()};
  win::POINT src{0, 0};
  win::HDC screen = win::GetDC(nullptr);
  win::UpdateLayeredWindow(Wnd, screen, nullptr, &size, Bmp->Canvas()->Handle(), &src, 0, &blend, win::ULW_ALPHA);
  win::ReleaseDC(nullptr, screen);
}

// A layered window that shows pictures without taking the activation.
void MakeCoverLayered(win::HWND Wnd) {
  win::SetWindowLongW(Wnd, win::GWL_EXSTYLE,
                      static_cast<win::LONG>(static_cast<std::uint32_t>(win::GetWindowLongW(Wnd, win::GWL_EXSTYLE)) |
                                             win::WS_EX_LAYERED | win::WS_EX_NOACTIVATE));
}

// The form's picture for its show and skin-change animations: the picture at the size of its extended border
// window when it has one, else its own look; the client area opaque, the corners its region cuts off clear.
TBitmap* FormAnimationImage(TacSkinnedFormProvider* Provider, bool OnBorderWindow) {
  forms::TCustomForm* form = Provider->Form();
  const win::HWND fw = form->Handle();
  TBitmap* image = OnBorderWindow ? Provider->ExBorderImage() : nullptr;
  if (!image) {
    image = NewBitmap32(form->Width(), form->Height());
    PaintControlToBitmap(image, form, 0, 0, Provider);
    FillAlphaRect(image, GetClientRectInWindow(fw), 255);
    ClearRectsAlpha(Provider->RegionRects(), image);
  }
  return image;
}

}  // namespace

// ---- The output window --------------------------------------------------------------------------------------------
TOutputWindow::TOutputWindow(rtl::TComponent* AOwner) : forms::TCustomControl(AOwner) {
  const String name = u"acOW" + rtl::IntToStr(static_cast<int>(win::GetTickCount()));
  SetName(name);
  SetCaption(name);
  SetVisible(false);
  SetColor(static_cast<TColor>(0xFF00FF));
  SetTag(SkipSkinTag);
}

// Freed by its owner (the application) too: the shared pointer must not outlive it.
TOutputWindow::~TOutputWindow() {
  if (outputWindow == this) outputWindow = nullptr;
}

void TOutputWindow::CreateParams(forms::TCreateParams& Params) {
  forms::TCustomControl::CreateParams(Params);
  if (Parent() || ParentWindow()) return;
  Params.Style = win::WS_POPUP;
  auto* owner = dynamic_cast<forms::TWinControl*>(Owner());
  if (owner && owner->HandleAllocated() &&
      (static_cast<std::uint32_t>(win::GetWindowLongW(owner->Handle(), win::GWL_EXSTYLE)) & win::WS_EX_TOPMOST))
    Params.ExStyle |= win::WS_EX_TOPMOST;
  if (forms::Application) Params.WndParent = forms::Application->Handle();
}

void TOutputWindow::WndProc(forms::TMessage& Message) {
  if (Message.Msg == win::WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  if (Message.Msg == win::WM_NCPAINT) {
    Message.Result = 0;
    return;
  }
  forms::TCustomControl::WndProc(Message);
}

TOutputWindow* OutputWindow() { return outputWindow; }
TBitmap* FrozenImage() { return frozenImage; }

// ---- Layered windows ------------------------------------------------------------------------------------------------
void ShowBitmapOnLayeredWindow(win::HWND Wnd, TBitmap* Bmp, std::uint8_t Alpha, const TPoint* Pos) {
  if (!Wnd) return;
  TBitmap* own = nullptr;
  if (!Bmp) {
    TRect r{};
    win::GetWindowRect(Wnd, &r);
    own = Bmp = NewBitmap32(r.right - r.left, r.bottom - r.top);
  }
  const auto ex = static_cast<std::uint32_t>(win::GetWindowLongW(Wnd, win::GWL_EXSTYLE));
  if (!(ex & win::WS_EX_LAYERED)) {
    win::BOOL composedFlag = 0;
    const bool composed = win::DwmIsCompositionEnabled(&composedFlag) == 0 && composedFlag;
    const auto style = static_cast<std::uint32_t>(win::GetWindowLongW(Wnd, win::GWL_STYLE));
    if (!composed && (style & win::WS_VISIBLE))
      win::SetWindowLongW(Wnd, win::GWL_STYLE, static_cast<win::LONG>(style & ~win::WS_VISIBLE));
    win::SetWindowLongW(Wnd, win::GWL_EXSTYLE, static_cast<win::LONG>(ex | win::WS_EX_LAYERED));
    if (!composed && (style & win::WS_VISIBLE)) {
      TRect r{};
      win::GetWindowRect(Wnd, &r);
      win::RedrawWindow(nullptr, &r, nullptr, win::rdwPaintTreeNow);
      win::SetWindowLongW(Wnd, win::GWL_STYLE, static_cast<win::LONG>(style));
    }
  }
  win::BLENDFUNCTION blend;
  blend.SourceConstantAlpha = Alpha;
  blend.AlphaFormat = win::AC_SRC_ALPHA;
  win::SIZE size{Bmp->Width(), Bmp->Height()};
  win::POINT src{0, 0};
  win::POINT pos = Pos ? *Pos : win::POINT{0, 0};
  win::HDC screen = win::GetDC(nullptr);
  win::UpdateLayeredWindow(Wnd, screen, Pos ? &pos : nullptr, &size, Bmp->Canvas()->Handle(), &src, 0, &blend,
                           win::ULW_ALPHA);
  win::ReleaseDC(nullptr, screen);
  delete own;
}

void BlendBitmapAlphaAt(TBitmap* Dst, const TRect& R, TBitmap* Src, const TPoint& P, std::uint8_t Alpha) {
  if (!Dst || !Src) return;
  // Clipped so that both bitmaps are respected.
  int x0 = std::max(0, R.left), y0 = std::max(0, R.top);
  int sx = P.x + (x0 - R.left), sy = P.y + (y0 - R.top);
  if (sx < 0) x0 -= sx, sx = 0;
  if (sy < 0) y0 -= sy, sy = 0;
  const int w = std::min({R.right, Dst->Width()}) - x0;
  const int h = std::min({R.bottom, Dst->Height()}) - y0;
  const int cw = std::min(w, Src->Width() - sx), ch = std::min(h, Src->Height() - sy);
  for (int y = 0; y < ch; ++y) {
    auto* d = static_cast<std::uint32_t*>(Dst->ScanLine(y0 + y)) + x0;
    const auto* s = static_cast<const std::uint32_t*>(Src->ScanLine(sy + y)) + sx;
    for (int x = 0; x < cw; ++x) {
      const std::uint32_t a = s[x] >> 24;
      if (a == 0) continue;
      const std::uint32_t k = a * Alpha >> 8;
      std::uint32_t out = d[x] & 0xFF000000u;
      for (int c = 0; c < 24; c += 8) {
        const std::uint32_t dc = (d[x] >> c) & 0xFF, sc = (s[x] >> c) & 0xFF;
        out |= (((dc * (255 - k) + sc * k) >> 8) & 0xFF) << c;
      }
      d[x] = out;
    }
  }
}

// ---- Freezing and cross-fading a control ----------------------------------------------------------------------------
void FreezeWindowImage(forms::TControl* Control, int) {
  if (NothingToAnimate(Control)) return;
  auto* w = static_cast<forms::TWinControl*>(Control);
  TRect r{};
  win::GetWindowRect(w->Handle(), &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (!frozenImage) frozenImage = NewBitmap32(width, height);
  // What the screen shows there: the control's top-level image under its window rectangle. Deliberate: copied from the
  // top-level window rather than from the screen: a window covering the control would otherwise be frozen into its
  // picture and shown over it for the whole animation.
  win::HWND top = TopLevelParentWindow(w->Handle());
  TRect tr{};
  win::GetWindowRect(top, &tr);
  win::HDC src = win::GetWindowDC(top);
  win::BitBlt(frozenImage->Canvas()->Handle(), 0, 0, width, height, src, r.left - tr.left, r.top - tr.top,
              win::SRCCOPY);
  win::ReleaseDC(top, src);
  if (!outputWindow) outputWindow = new TOutputWindow(forms::Application);
  if (forms::TWinControl* parent = Control->Parent()) {
    outputWindow->SetParent(parent);
    outputWindow->SetBoundsRect(Control->BoundsRect());
    outputWindow->BringToFront();
    outputWindow->HandleNeeded();
    win::ShowWindow(outputWindow->Handle(), win::SW_SHOWNA);
  } else {
    outputWindow->SetParent(nullptr);
    outputWindow->SetBoundsRect(r);
    outputWindow->HandleNeeded();
    // Deliberate: right above the control's window: without the flag that keeps the Z order (the four other flags,
    // 0x53), as placing it there requires; with that flag the place named would be ignored and the window stay wherever
    // it stands in the Z order.
    win::HWND above = win::GetWindow(w->Handle(), win::GW_HWNDPREV);
    win::SetWindowPos(outputWindow->Handle(), above ? above : win::HWND_TOP, 0, 0, 0, 0, win::swpShowInPlace);
  }
  // Shown at once with the frozen image.
  win::HDC dc = win::GetWindowDC(outputWindow->Handle());
  win::BitBlt(dc, 0, 0, width, height, frozenImage->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  win::ReleaseDC(outputWindow->Handle(), dc);
}

void AnimateWindowChange(forms::TControl* Control, int Time, std::uint8_t MaxAlpha, int Mode) {
  if (NothingToAnimate(Control)) return;
  WindowAnimationActive = true;
  auto* w = static_cast<forms::TWinControl*>(Control);
  if (!frozenImage || !outputWindow) FreezeWindowImage(Control, Mode);
  if (!outputWindow || !frozenImage) {
    WindowAnimationActive = false;
    return;
  }
  const bool parented = outputWindow->Parent() != nullptr;
  if (parented) PlaceAfterControl(outputWindow, Control);
  const int width = frozenImage->Width(), height = frozenImage->Height();
  TBitmap* fresh = NewBitmap32(width, height);
  PaintControlToBitmap(fresh, Control, 0, 0, nullptr, true);
  TBitmap* mix = NewBitmap32(width, height);
  const int n = Time / 24;
  win::HWND out = outputWindow->Handle();
  if (n > 0) {
    double t = 255;
    const double step = 255.0 / n;
    while (t > 2) {
      const std::uint32_t start = win::GetTickCount();
      BlendBitmapsInto(mix, frozenImage, fresh, static_cast<std::uint16_t>(std::lround(t)), nullptr);
      win::HDC dc = win::GetWindowDC(out);
      win::BitBlt(dc, 0, 0, width, height, mix->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      win::ReleaseDC(out, dc);
      t = std::max(0.0, t - step);
      WaitUntilTick(start, 24);
    }
  }
  win::HDC dc = win::GetWindowDC(out);
  win::BitBlt(dc, 0, 0, width, height, fresh->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  win::ReleaseDC(out, dc);
  WindowAnimationActive = false;
  if (Control->Visible()) {
    if (parented) {
      SendSetRedraw(w->Handle(), 1);
    } else {
      FillAlphaRect(fresh, TRect{0, 0, width, height}, 255);
      SendSetRedraw(w->Handle(), 1);
      ShowBitmapOnLayeredWindow(out, fresh, 254);
    }
    win::RedrawWindow(w->Handle(), nullptr, nullptr, win::rdwRedrawAll);
  }
  const bool layeredForm =
      dynamic_cast<forms::TCustomForm*>(Control) &&
      (static_cast<std::uint32_t>(win::GetWindowLongW(w->Handle(), win::GWL_EXSTYLE)) & win::WS_EX_LAYERED);
  if (!layeredForm) win::ShowWindow(out, win::SW_HIDE);
  delete mix;
  delete fresh;
  FreeFrozen();
}

// ---- Show and hide of forms and dialogs ------------------------------------------------------------------------------
void PlayShowFrames(win::HWND Cover, TBitmap* Image, TPoint At, bool Topmost, int Time, std::uint8_t MaxAlpha,
                    const std::function<double(int Frames)>& AlphaStep, TacAnimType AnimType,
                    const std::function<void(std::uint8_t Alpha)>& OnFrame) {
  TBitmap* image = Image;
  const int n = Time / 12, width = Image->Width(), height = Image->Height();
  TBitmap* frame = NewBitmap32(width, height);
  FillColorRect(frame, TRect{0, 0, width, height}, 0, 0);
  PushFrame(Cover, frame, n == 0 ? MaxAlpha : 0);
  win::SetWindowPos(Cover, Topmost ? win::HWND_TOPMOST : win::HWND_TOP, At.x, At.y, width, height,
                    win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
  const double step = n > 0 ? AlphaStep(n) : 0;
  double alpha = 0;
  const win::HDC fd = frame->Canvas()->Handle();
  const win::HDC id = image->Canvas()->Handle();
  const double insetX = width / 32.0, insetY = height / 32.0;
  double d = height / 2.0;
  for (int i = 1; i <= n; ++i) {
    const std::uint32_t start = win::GetTickCount();
    bool last = false;
    switch (AnimType) {
      case TacAnimType::atAero: {
        alpha = std::min<double>(MaxAlpha, alpha + step);
        const double ix = insetX - insetX / n * i, iy = insetY - insetY / n * i;
        FillColorRect(frame, TRect{0, 0, width, height}, 0, 0);
        if (ix < 0 || iy < 0) {
          win::BitBlt(fd, 0, 0, width, height, id, 0, 0, win::SRCCOPY);
        } else {
          win::SetStretchBltMode(fd, win::HALFTONE);
          win::StretchBlt(fd, static_cast<int>(ix), static_cast<int>(iy), static_cast<int>(width - 2 * ix),
                          static_cast<int>(height - 2 * iy), id, 0, 0, width, height, win::SRCCOPY);
        }
        break;
      }
      case TacAnimType::atDropDown: {
        alpha = 255;
        const int bottom = static_cast<int>(height - d);
        FillColorRect(frame, TRect{0, 0, width, height}, 0, 0);
        StretchAlphaBitmap(frame, image, TRect{0, 0, width, bottom}, TRect{0, 0, width, height});
        d /= 2;
        last = d < 2;
        break;
      }
      default:
        alpha = std::min<double>(MaxAlpha, alpha + step);
        if (i == 1) win::BitBlt(fd, 0, 0, width, height, id, 0, 0, win::SRCCOPY);
        break;
    }
    const auto a = static_cast<std::uint8_t>(std::clamp(static_cast<int>(alpha), 0, 255));
    PushFrame(Cover, frame, a);
    if (OnFrame) OnFrame(a);
    WaitUntilTick(start, 12);
    if (last) break;
  }
  PushFrame(Cover, image, MaxAlpha);
  delete frame;
}

void AnimateFormChange(TacSkinnedFormProvider* Provider, int Time, std::uint8_t MaxAlpha, TacAnimType AnimType) {
  forms::TCustomForm* form = Provider ? Provider->Form() : nullptr;
  if (!form || NothingToAnimate(form)) return;
  if (!LayeredWindowsSupported()) {
    AnimateWindowChange(form, Time, MaxAlpha);
    return;
  }
  WindowAnimationActive = true;
  const win::HWND fw = form->Handle();
  TPoint pos{form->Left(), form->Top()};
  TacGlowForm* border = Provider->EnsureExBorderWindow(pos);
  const win::HWND bw = border && border->HandleAllocated() ? border->Handle() : nullptr;
  // The old picture stays on the border window and fades out there while the new one fades in over it.
  TBitmap* old = bw ? Provider->TakeOldImage() : nullptr;
  if (old) MakeCoverLayered(bw);
  TBitmap* image = FormAnimationImage(Provider, bw != nullptr);
  const int width = image->Width(), height = image->Height();
  auto* cover = new TacGlowForm;
  cover->SetBounds(pos.x, pos.y, width, height);
  cover->HandleNeeded();
  const win::HWND cw = cover->Handle();
  MakeCoverLayered(cw);
  if (!bw) {
    // The new picture takes the form's shape.
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    if (win::GetWindowRgn(fw, rgn) != win::ERROR)
      win::SetWindowRgn(cw, rgn, win::FALSE);
    else
      win::DeleteObject(rgn);
  }
  // The old picture fades out three times as fast as the new one comes.
  const auto fadeOld = [&](std::uint8_t a) {
    if (old) PushFrame(bw, old, static_cast<std::uint8_t>(std::min(255, std::max(0, 3 * MaxAlpha - 3 * a))));
  };
  PlayShowFrames(
      cw, image, pos, false, Time, MaxAlpha, [MaxAlpha](int n) { return static_cast<double>(MaxAlpha) / n; },
      AnimType == TacAnimType::atAero ? TacAnimType::atAero : TacAnimType::atFading, fadeOld);
  WindowAnimationActive = false;
  if (form->AlphaBlend()) form->SetAlphaBlendValue(MaxAlpha);
  SendSetRedraw(fw, 1);
  win::RedrawWindow(fw, nullptr, nullptr, win::rdwRedrawAll);
  if (bw) Provider->RestoreExBorderRegion();
  delete cover;
  delete image;
  delete old;
}

void AnimShowForm(TacSkinnedFormProvider* Provider, int Time, std::uint8_t MaxAlpha, TacAnimType AnimType) {
  forms::TCustomForm* form = Provider ? Provider->Form() : nullptr;
  if (!form) return;
  WindowAnimationActive = true;
  win::HWND fw = form->Handle();
  // The form's extended border window, when it has one, carries the show: it stands where it will frame the form.
  TPoint pos{form->Left(), form->Top()};
  TacGlowForm* border = Provider->EnsureExBorderWindow(pos);
  if (border) border->HandleNeeded();
  TBitmap* image = FormAnimationImage(Provider, border != nullptr);
  const int width = image->Width(), height = image->Height();
  TacGlowForm* cover = border ? border : new TacGlowForm;
  if (!border) cover->SetBounds(pos.x, pos.y, width, height);
  cover->HandleNeeded();
  win::HWND cw = cover->Handle();
  MakeCoverLayered(cw);
  if (border) win::SetWindowRgn(cw, nullptr, win::FALSE);
  const bool topmost = (static_cast<std::uint32_t>(win::GetWindowLongW(fw, win::GWL_EXSTYLE)) & win::WS_EX_TOPMOST) ||
                       form->FormState().Contains(forms::TFormStateFlag::fsModal);
  PlayShowFrames(
      cw, image, pos, topmost, Time, MaxAlpha, [MaxAlpha](int n) { return (MaxAlpha - 50.0) / n; }, AnimType);

  // The real window appears under the cover.
  SetWindowLayered(fw, true, 0);
  int cmd = win::SW_SHOWNORMAL;
  if (form->WindowState() == forms::TWindowState::wsMinimized) cmd = win::SW_SHOWMINNOACTIVE;
  if (form->WindowState() == forms::TWindowState::wsMaximized) cmd = win::SW_SHOWMAXIMIZED;
  win::ShowWindow(fw, cmd);
  win::SetWindowPos(fw, cw, 0, 0, 0, 0, win::swpZOrderOnly);
  WindowAnimationActive = false;
  if (form->AlphaBlend()) {
    win::SetLayeredWindowAttributes(fw, 0, form->AlphaBlendValue(), win::LWA_ALPHA);
  } else {
    win::SetLayeredWindowAttributes(fw, 0, 255, win::LWA_ALPHA);
    win::SetWindowLongW(fw, win::GWL_EXSTYLE,
                        static_cast<win::LONG>(static_cast<std::uint32_t>(win::GetWindowLongW(fw, win::GWL_EXSTYLE)) &
                                               ~win::WS_EX_LAYERED));
  }
  // Laid out again with its skin data updating, so that the passing sizes paint nothing; its children are told
  // that it is ready unless it was updating before.
  TsCommonData* data = GetWndCommonData(fw);
  const bool wasUpdating = data && data->FUpdating;
  if (data) data->SetUpdating(true);
  ForceWindowResize(form, fw);
  if (data) data->SetUpdating(wasUpdating);
  if (!wasUpdating) RefreshChildControls(form);
  win::RedrawWindow(fw, nullptr, nullptr, win::rdwRedrawAll);
  win::SetWindowPos(cw, fw, 0, 0, 0, 0, win::swpZOrderOnly);
  if (border)
    Provider->RestoreExBorderRegion();
  else
    delete cover;
  delete image;
  Provider->SetInAnimation(false);
  if (AfterWindowAnimation) AfterWindowAnimation(fw, 0);
}

void AnimHideForm(TacSkinnedFormProvider* Provider) {
  forms::TCustomForm* form = Provider ? Provider->Form() : nullptr;
  if (!form || !form->HandleAllocated()) return;
  TsSkinManager* m = Provider->SkinManager() ? Provider->SkinManager() : DefaultManager();
  ClearGlows(false);
  win::HWND fw = form->Handle();
  // The picture the form left on the screen when it started hiding plays the hide where it stands.
  TBitmap* image = nullptr;
  TacGlowForm* cover = Provider->TakeHideCover(image);
  if (!cover || !image) {
    delete cover;
    delete image;
    image = NewBitmap32(form->Width(), form->Height());
    PaintControlToBitmap(image, form, 0, 0, Provider);
    FillAlphaRect(image, GetClientRectInWindow(fw), 255);
    cover = new TacGlowForm;
    cover->SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
  }
  // Deliberate: the platform blends layered windows itself where no compositing manager runs: the form goes invisible
  // at alpha 1 in every case, also with an extended border window.
  SetWindowLayered(fw, true, 1);
  const int time = m ? m->AnimEffects()->FormHide()->Time() : 0;
  const TacAnimType mode = m ? m->AnimEffects()->FormHide()->Mode() : TacAnimType::atFading;
  StartHideAnimation(cover, image, time, form->AlphaBlend() ? form->AlphaBlendValue() : 255, mode, fw);
  // The window's own alpha is back for when it shows again; its owner hides it now.
  if (form->AlphaBlend()) {
    win::SetLayeredWindowAttributes(fw, 0, form->AlphaBlendValue(), win::LWA_ALPHA);
  } else {
    win::SetWindowLongW(fw, win::GWL_EXSTYLE,
                        static_cast<win::LONG>(static_cast<std::uint32_t>(win::GetWindowLongW(fw, win::GWL_EXSTYLE)) &
                                               ~win::WS_EX_LAYERED));
  }
}

// ---- The hide timer -----------------------------------------------------------------------------------------------
TacHideTimer::TacHideTimer(rtl::TComponent* AOwner) : TacThreadedTimer(AOwner) {}

TacHideTimer::~TacHideTimer() {
  CallAfterEvent();
  delete SrcBmp;
  delete DstBmp;
  delete Form;
  SrcBmp = DstBmp = nullptr;
  Form = nullptr;
  if (hideTimer == this) hideTimer = nullptr;
}

void TacHideTimer::InitSteps() {
  Trans = StartBlendValue;
  p = StepCount > 0 ? static_cast<double>(StartBlendValue) / StepCount : StartBlendValue;
  l = t = 0;
  r = FBmpSize.cx;
  b = FBmpSize.cy;
  switch (AnimType) {
    case TacAnimType::atAero:
      dx = -static_cast<double>(FBmpSize.cx) / (StepCount * 32);
      dy = -static_cast<double>(FBmpSize.cy) / (StepCount * 32);
      break;
    case TacAnimType::atDropDown:
      dx = 0;
      dy = FBmpSize.cy / 2.0;
      p = 0;
      break;
    default: dx = dy = 0; break;
  }
}

void TacHideTimer::PaintStep() {
  Trans = std::max(0.0, Trans - p);
  BlendAlpha = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::nearbyint(Trans)), 0, 255));
  win::HDC dst = DstBmp->Canvas()->Handle();
  win::HDC src = SrcBmp->Canvas()->Handle();
  const int w = FBmpSize.cx, h = FBmpSize.cy;
  switch (AnimType) {
    case TacAnimType::atAero:
      if (l >= 0 && t >= 0) {
        FillColorRect(DstBmp, TRect{0, 0, w, h}, 0, 0);
        win::SetStretchBltMode(dst, win::HALFTONE);
        win::StretchBlt(dst, static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t),
                        src, 0, 0, w, h, win::SRCCOPY);
      } else {
        win::BitBlt(dst, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
      }
      break;
    case TacAnimType::atDropDown:
      if (static_cast<int>(b) != h) {
        FillColorRect(DstBmp, TRect{0, 0, w, h}, 0, 0);
        StretchAlphaBitmap(DstBmp, SrcBmp, TRect{0, 0, w, static_cast<int>(b)}, TRect{0, 0, w, h});
      } else {
        win::BitBlt(dst, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
      }
      break;
    default:
      if (l == 0) {
        win::BitBlt(dst, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
        l = 1;
      }
      break;
  }
}

bool TacHideTimer::NextStep() {
  switch (AnimType) {
    case TacAnimType::atAero:
      l -= dx;
      t -= dy;
      r += dx;
      b += dy;
      return true;
    case TacAnimType::atDropDown: b /= 2; return b >= 2;
    default: return true;
  }
}

void TacHideTimer::TimerEvent(rtl::TObject*) {
  if (!Form) return;
  bool goOn = i <= StepCount;
  if (goOn) {
    PaintStep();
    if (Form->HandleAllocated()) PushFrame(Form->Handle(), DstBmp, BlendAlpha);
    goOn = NextStep();
    ++i;
  }
  if (!goOn || i > StepCount) Finish();
}

void TacHideTimer::Finish() {
  i = StepCount + 1;
  SetEnabled(false);
  // The timer lets go of this hide before its form hears of the end: a hide the form starts then is the timer's.
  SetOnTimer(nullptr);
  SetInterval(0xFFFF);
  std::unique_ptr<TacGlowForm> cover(std::exchange(Form, nullptr));
  std::unique_ptr<TBitmap> src(std::exchange(SrcBmp, nullptr)), dst(std::exchange(DstBmp, nullptr));
  CallAfterEvent();
}

void TacHideTimer::CallAfterEvent() {
  if (EventCalled || !ParentWnd) return;
  EventCalled = true;
  if (AfterWindowAnimation) AfterWindowAnimation(ParentWnd, 1);
}

TacHideTimer* HideTimer() { return hideTimer; }

void StartHideAnimation(TacGlowForm* Cover, TBitmap* Bmp, int Time, int StartAlpha, TacAnimType AnimType,
                        win::HWND ParentWnd) {
  // One hide at a time: the running one ends now, its form told that it is over (its cover freed alone would leave
  // the form waiting for that event, and the timer ticking when the new hide has no frames).
  // A hide that form's handler starts then ends in its turn.
  while (hideTimer && hideTimer->Form) hideTimer->Finish();
  const int n = Time / 12;
  if (n == 0 || !Cover || !Bmp) {
    delete Cover;
    delete Bmp;
    return;
  }
  if (!hideTimer) hideTimer = new TacHideTimer(forms::Application);
  TacHideTimer* h = hideTimer;
  h->SetEnabled(false);
  delete h->SrcBmp;
  delete h->DstBmp;
  h->ParentWnd = ParentWnd;
  h->EventCalled = false;
  h->i = 0;
  h->SrcBmp = Bmp;
  h->StartBlendValue = StartAlpha;
  h->Form = Cover;
  h->AnimType = AnimType;
  h->SetInterval(12);
  h->StepCount = n;
  h->FBmpSize = TSize{Bmp->Width(), Bmp->Height()};
  h->FBmpTopLeft = TPoint{0, 0};
  h->BlendAlpha = static_cast<std::uint8_t>(std::clamp(StartAlpha, 0, 255));
  Cover->HandleNeeded();
  win::HWND cw = Cover->Handle();
  const auto ex = static_cast<std::uint32_t>(win::GetWindowLongW(cw, win::GWL_EXSTYLE));
  win::SetWindowLongW(cw, win::GWL_EXSTYLE, static_cast<win::LONG>(ex | win::WS_EX_LAYERED | win::WS_EX_NOACTIVATE));
  PushFrame(cw, Bmp, h->BlendAlpha);
  win::SetWindowPos(cw, (ex & win::WS_EX_TOPMOST) ? win::HWND_TOPMOST : nullptr, 0, 0, Bmp->Width(), Bmp->Height(),
                    win::SWP_NOMOVE | win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW |
                        ((ex & win::WS_EX_TOPMOST) ? 0 : win::SWP_NOZORDER));
  h->DstBmp = NewBitmap32(Bmp->Width(), Bmp->Height());
  h->InitSteps();
  if (Terminating()) {
    // No loop will run any more: every step now.
    while (h->Form) {
      const std::uint32_t start = win::GetTickCount();
      h->TimerEvent(h);
      WaitUntilTick(start, 12);
    }
    return;
  }
  h->SetOnTimer([h](rtl::TObject* s) { h->TimerEvent(s); });
  h->TimerEvent(h);
  if (h->Form) h->SetEnabled(true);
}

// ---- Start and stop ----------------------------------------------------------------------------------------------------
void StopVclUtils() {
  FreeFrozen();
  delete hideTimer;
  hideTimer = nullptr;
  detail::StopVclUtilsEntryPoints();
}

}  // namespace skin
