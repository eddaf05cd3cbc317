#include "skin/paint/acntTypes.h"

namespace skin {

std::array<String, 6> EncodingCaptions;

TacPadding::TacPadding(forms::TControl* Control, rtl::TNotifyEvent ChangeEvent)
    : FControl(Control), FOnChange(std::move(ChangeEvent)) {}

void TacPadding::SetPadding(int Index, TacIntProperty Value) {
  TacIntProperty* field = Index == 0   ? &FLeft
                          : Index == 1 ? &FTop
                          : Index == 2 ? &FRight
                          : Index == 3 ? &FBottom
                                       : nullptr;
  if (!field || *field == Value) return;
  *field = Value;
  if (FOnChange && !(FControl && (FControl->ComponentState() & rtl::csLoading))) FOnChange(FControl);
}

TacGlowForm::TacGlowForm() : forms::TCustomForm(nullptr) {
  SetTag(SkipSkinTag);
  SetBorderStyle(forms::TFormBorderStyle::bsNone);
}

TacGlowForm::~TacGlowForm() {
  if (AlphaBmp) AlphaBmp->Free();
  AlphaBmp = nullptr;
}

void TacGlowForm::Loaded() {
  SetScaled(LibraryScaleMode == TacScaleMode::smVCL);
  forms::TCustomForm::Loaded();
}

void TacGlowForm::CreateWnd() {
  forms::TCustomForm::CreateWnd();
  if (!HandleAllocated()) return;
  win::HWND h = Handle();
  win::SetWindowLongPtrW(h, win::GWL_EXSTYLE,
                         win::GetWindowLongPtrW(h, win::GWL_EXSTYLE) | win::WS_EX_NOACTIVATE | win::WS_EX_TOOLWINDOW);
  win::SetClassLongPtrW(h, win::GCL_STYLE,
                        static_cast<win::LONG_PTR>(win::GetClassLongPtrW(h, win::GCL_STYLE) & ~win::CS_DROPSHADOW));
}

void TacGlowForm::WndProc(forms::TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_SHOWWINDOW:
    case WM_ACHIDEGLOW:
      if (Message.WParam == 0 && HandleAllocated() && win::IsWindowVisible(Handle()))
        win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOREDRAW | win::SWP_NOACTIVATE |
                              win::SWP_HIDEWINDOW | win::SWP_NOOWNERZORDER | win::SWP_NOSENDCHANGING);
      break;
    case win::WM_NCHITTEST:
      // Answered here: the default hit test would make the window catch the mouse after all.
      if (TransparentMouse) {
        Message.Result = win::HTTRANSPARENT;
        return;
      }
      break;
  }
  forms::TCustomForm::WndProc(Message);
}

void StartSharedTypes() {
  EncodingCaptions = {u"ANSI", u"ASCII", u"Unicode", u"Big Endian Unicode", u"UTF-8", u"UTF-7"};
}

void StopSharedTypes() { EncodingCaptions.fill(String()); }

}  // namespace skin
