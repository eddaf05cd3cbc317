#include "skin/forms/acDwm.h"

#include <cmath>

#include "platform/win/winuser.h"
#include "skin/forms/acMinTimer.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

constexpr win::DWORD DWMWA_TRANSITIONS_FORCEDISABLED = 3, DWM_BB_ENABLE = 1, DWM_BB_BLURREGION = 2,
                     DWM_SIT_DISPLAYFRAME = 1;

struct DWM_BLURBEHIND {
  win::DWORD dwFlags;
  win::BOOL fEnable;
  win::HRGN hRgnBlur;
  win::BOOL fTransitionOnMaximized;
};

using SetAttributeProc = win::HRESULT (*)(win::HWND, win::DWORD, const void*, win::DWORD);
using BlurProc = win::HRESULT (*)(win::HWND, const DWM_BLURBEHIND*);
using ThumbnailProc = win::HRESULT (*)(win::HWND, win::HBITMAP, win::DWORD);
using LivePreviewProc = win::HRESULT (*)(win::HWND, win::HBITMAP, win::POINT*, win::DWORD);
using InvalidateProc = win::HRESULT (*)(win::HWND);
using CompositionProc = win::HRESULT (*)(win::BOOL*);

struct DwmState {
  win::HMODULE module = nullptr;
  win::FARPROC setAttribute = nullptr, blur = nullptr, thumbnail = nullptr, livePreview = nullptr, invalidate = nullptr,
               composition = nullptr;
  int compositionAnswer = -1;  // -1 not asked yet
};
DwmState dwm;

// The platform reports version 10, so the checks for version 6 and later always pass here.
win::FARPROC Entry(win::FARPROC& Slot, const char* Name) {
  if (!Slot && dwm.module) Slot = win::GetProcAddress(dwm.module, Name);
  return Slot;
}

// The picture a thumbnail is made from: the snapshot of a minimised form, else its form image.
forms::TBitmap* ThumbnailSource(TsSkinProvider* Provider, bool& FromFormImage) {
  FromFormImage = false;
  if (auto* t = dynamic_cast<TacMinTimer*>(Provider->FormTimer); t && t->Minimized) return t->SavedImage;
  FromFormImage = true;
  return Provider->SkinData() ? Provider->SkinData()->FCacheBmp : nullptr;
}

bool Empty(forms::TBitmap* Bmp) { return !Bmp || Bmp->Width() <= 0 || Bmp->Height() <= 0; }

void UpdateBorder(TsSkinProvider* Provider) {
  if (Provider->BorderForm)
    if (auto& f = ProviderServices().UpdateExBorders) f(Provider, false, 255);
}

}  // namespace

void LoadDwmApi() {
  if (!dwm.module) dwm.module = win::LoadLibraryW(u"DWMAPI.DLL");
}

// No test of the system's version: the platform reports a version above 6, so that test could never answer false.
bool IsDwmCompositionEnabled() {
  if (dwm.compositionAnswer < 0) {
    LoadDwmApi();
    win::BOOL on = win::FALSE;
    auto f = reinterpret_cast<CompositionProc>(Entry(dwm.composition, "DwmIsCompositionEnabled"));
    dwm.compositionAnswer = f && f(&on) == 0 && on ? 1 : 0;
  }
  return dwm.compositionAnswer == 1;
}

win::HRESULT CallDwmSetWindowAttribute(win::HWND Handle, win::DWORD Attribute, const void* Value, win::DWORD Size) {
  if (!dwm.setAttribute) {
    LoadDwmApi();
    if (!dwm.module) return acE_NOTIMPL;
    Entry(dwm.setAttribute, "DwmSetWindowAttribute");
    Entry(dwm.blur, "DwmEnableBlurBehindWindow");
    if (!dwm.setAttribute) return acE_NOTIMPL;
  }
  return reinterpret_cast<SetAttributeProc>(dwm.setAttribute)(Handle, Attribute, Value, Size);
}

void SetDwmTransitions(win::HWND Handle, bool Disable) {
  const win::BOOL value = Disable && IsDwmCompositionEnabled() ? win::TRUE : win::FALSE;
  CallDwmSetWindowAttribute(Handle, DWMWA_TRANSITIONS_FORCEDISABLED, &value, sizeof value);
}

void EnableBlurBehind(win::HWND Handle, bool Enable, win::HRGN Region) {
  // Blur behind belongs to desktops older than version 10; this platform is 10, so only the region is released.
  (void)Handle;
  (void)Enable;
  if (Region) win::DeleteObject(Region);
}

forms::TSize FitThumbnail(int SrcW, int SrcH, int MaxW, int MaxH) {
  if (SrcW <= 0 || SrcH <= 0 || MaxW <= 0 || MaxH <= 0) return forms::TSize{0, 0};
  if (static_cast<double>(MaxW) / MaxH > static_cast<double>(SrcW) / SrcH)
    return forms::TSize{static_cast<int>(std::lround(static_cast<double>(MaxH) * SrcW / SrcH)), MaxH};
  return forms::TSize{MaxW, static_cast<int>(std::lround(static_cast<double>(MaxW) * SrcH / SrcW))};
}

bool SetIconicThumbnail(win::HWND Handle, TsSkinProvider* Provider, int MaxWidth, int MaxHeight) {
  if (!Provider || MaxWidth == 0 || MaxHeight == 0) return false;
  LoadDwmApi();
  auto set = reinterpret_cast<ThumbnailProc>(Entry(dwm.thumbnail, "DwmSetIconicThumbnail"));
  if (!set) return false;
  bool fromImage = false;
  forms::TBitmap* src = ThumbnailSource(Provider, fromImage);
  if (Empty(src)) return false;
  const forms::TSize size = FitThumbnail(src->Width(), src->Height(), MaxWidth, MaxHeight);
  if (size.cx <= 0 || size.cy <= 0) return false;
  Provider->FFormState |= fsThumbnail;
  // Whatever the hand-over answers, the state bit is cleared and the bitmaps freed.
  forms::TBitmap* thumb = NewBitmap32(size.cx, size.cy);
  SmoothStretchBitmap(src, thumb, size.cx, 1, size.cy);
  const bool ok = set(Handle, thumb->Handle(), 0) == 0;
  if (ok && fromImage) {
    // The picture with the controls in replaces the plain one; when it is refused, the plain one stays given.
    if (forms::TBitmap* full = MakeFormImage(Provider, false)) {
      SmoothStretchBitmap(full, thumb, size.cx, 1, size.cy);
      set(Handle, thumb->Handle(), 0);
      full->Free();
    }
    UpdateBorder(Provider);
  }
  thumb->Free();
  Provider->FFormState &= ~fsThumbnail;
  return ok;
}

bool SetIconicLivePreview(win::HWND Handle, TsSkinProvider* Provider) {
  if (!Provider) return false;
  LoadDwmApi();
  auto set = reinterpret_cast<LivePreviewProc>(Entry(dwm.livePreview, "DwmSetIconicLivePreviewBitmap"));
  if (!set) return false;
  bool fromImage = false;
  forms::TBitmap* src = ThumbnailSource(Provider, fromImage);
  if (Empty(src)) return false;
  Provider->FFormState |= fsThumbnail;
  bool ok;
  win::POINT origin{0, 0};
  if (fromImage) {
    forms::TBitmap* full = MakeFormImage(Provider, false);
    ok = full && set(Handle, full->Handle(), &origin, DWM_SIT_DISPLAYFRAME) == 0;
    if (full) full->Free();
    UpdateBorder(Provider);
  } else {
    ok = set(Handle, src->Handle(), &origin, 0) == 0;
  }
  Provider->FFormState &= ~fsThumbnail;
  return ok;
}

void InvalidateIconicBitmaps(win::HWND Handle) {
  if (!dwm.module) return;
  if (auto f = reinterpret_cast<InvalidateProc>(Entry(dwm.invalidate, "DwmInvalidateIconicBitmaps"))) f(Handle);
}

win::HWND FindTaskbarWindow() { return win::FindWindowW(u"Shell_TrayWnd", nullptr); }

void FreeDwmApi() {
  if (dwm.module) win::FreeLibrary(dwm.module);
  dwm = DwmState{};
}

}  // namespace skin
