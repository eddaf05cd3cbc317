#pragma once
// The skin library's link to the desktop window manager: the library is bound at run time (the program also runs
// where there is none), composition is asked once, window attributes and blur are set, and a skinned form's own
// image is handed out as its taskbar thumbnail and live preview while iconic thumbnails are switched on. It also
// finds the taskbar window that the minimise flight aims at.
#include <cstdint>

#include "platform/forms/graphics.h"
#include "platform/rtl/wintypes.h"
#include "platform/win/dwmapi.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsSkinProvider;

constexpr win::HRESULT acE_NOTIMPL = static_cast<win::HRESULT>(0x80004001u);

void LoadDwmApi();
// Asked once per run and kept: a later change of the desktop setting is not seen.
bool IsDwmCompositionEnabled();
win::HRESULT CallDwmSetWindowAttribute(win::HWND Handle, win::DWORD Attribute, const void* Value, win::DWORD Size);
void SetDwmTransitions(win::HWND Handle, bool Disable);
// Takes Region (deleted in any case).
void EnableBlurBehind(win::HWND Handle, bool Enable, win::HRGN Region);
bool SetIconicThumbnail(win::HWND Handle, TsSkinProvider* Provider, int MaxWidth, int MaxHeight);
bool SetIconicLivePreview(win::HWND Handle, TsSkinProvider* Provider);
void InvalidateIconicBitmaps(win::HWND Handle);
// The top-level window of class "Shell_TrayWnd", nil when none.
win::HWND FindTaskbarWindow();
inline win::HWND TopMostHandle() { return reinterpret_cast<win::HWND>(static_cast<std::intptr_t>(-1)); }

// The size of a thumbnail of a SrcW x SrcH picture inside MaxW x MaxH with the picture's aspect ratio.
forms::TSize FitThumbnail(int SrcW, int SrcH, int MaxW, int MaxH);

// Unit shutdown: the library handle is released and every kept answer forgotten.
void FreeDwmApi();

}  // namespace skin
