#include "skin/paint/MessageBox.h"

#include "platform/forms/forms.h"
#include "platform/win/dialog.h"

namespace skin {

std::array<String, 5> MessageCaptions{u"Warning", u"Error", u"Information", u"Confirm", u""};
int MsgBoxPosX = -1, MsgBoxPosY = -1;
rtl::TStringList* CustomColors = nullptr;

namespace {

using forms::TMsgDlgBtn;

win::UINT ButtonStyle(const forms::TMsgDlgButtons& b) {
  auto has = [&b](TMsgDlgBtn x) { return b.Contains(x); };
  if (has(TMsgDlgBtn::mbOK)) return has(TMsgDlgBtn::mbCancel) ? win::MB_OKCANCEL : win::MB_OK;
  if (has(TMsgDlgBtn::mbAbort) || has(TMsgDlgBtn::mbIgnore)) return win::MB_ABORTRETRYIGNORE;
  if (has(TMsgDlgBtn::mbYes) || has(TMsgDlgBtn::mbNo))
    return has(TMsgDlgBtn::mbCancel) ? win::MB_YESNOCANCEL : win::MB_YESNO;
  if (has(TMsgDlgBtn::mbRetry)) return win::MB_RETRYCANCEL;
  return win::MB_OK;
}

win::UINT KindIcon(std::uint8_t Kind) {
  switch (Kind) {
    case kMsgWarning: return win::MB_ICONWARNING;
    case kMsgError: return win::MB_ICONERROR;
    case kMsgInformation: return win::MB_ICONINFORMATION;
    case kMsgConfirmation: return win::MB_ICONQUESTION;
  }
  return 0;
}

}  // namespace

int LibraryMessageBox(const String& Caption, const String& Text, std::uint8_t Kind, int X, int Y, int HelpContext,
                      forms::TMsgDlgButtons Buttons) {
  String caption = Caption;
  if (caption.empty() && Kind < MessageCaptions.size()) caption = MessageCaptions[Kind];
  win::UINT style = ButtonStyle(Buttons) | KindIcon(Kind);
  if (Buttons.Contains(TMsgDlgBtn::mbHelp)) style |= win::MB_HELP;

  MsgBoxPosX = X;
  MsgBoxPosY = Y;
  if (forms::Application) forms::Application->ModalStarted();
  win::MSGBOXPARAMSW params;
  params.dwContextHelpId = static_cast<win::DWORD_PTR>(HelpContext);
  params.dwStyle = style;
  params.lpszCaption = caption.c_str();
  params.lpszText = Text.c_str();
  params.lpfnMsgBoxCallback = MessageBoxHelpCallback;
  forms::TCustomForm* owner = forms::Screen ? forms::Screen->ActiveForm() : nullptr;
  if (owner && owner->HandleAllocated()) params.hwndOwner = owner->Handle();

  win::HWND active = win::GetActiveWindow();
  std::vector<win::HWND> disabled = forms::DisableTaskWindows(nullptr);
  int result = win::MessageBoxIndirectW(&params);
  forms::EnableTaskWindows(disabled);
  if (active && win::IsWindow(active)) {
    win::SetFocus(nullptr);
    win::SetFocus(active);
  }
  if (forms::Application) forms::Application->ModalFinished();
  MsgBoxPosX = MsgBoxPosY = -1;
  return result;
}

int ShowLibraryMessage(const String& Text, std::uint8_t Kind, forms::TMsgDlgButtons Buttons, int HelpContext) {
  return LibraryMessageBox(String(), Text, Kind, -1, -1, HelpContext, Buttons);
}

void ShowWarning(const String& Text) { ShowLibraryMessage(Text, kMsgWarning, {TMsgDlgBtn::mbOK}, 0); }
void ShowError(const String& Text) { ShowLibraryMessage(Text, kMsgError, {TMsgDlgBtn::mbOK}, 0); }
void ShowAlert(const String& Text) { ShowWarning(Text); }

void MessageBoxHelpCallback(win::HELPINFO* Info) {
  if (Info && Info->dwContextId != 0 && forms::Application)
    forms::Application->HelpContext(static_cast<rtl::NativeInt>(Info->dwContextId));
}

void CreateCustomColors() {
  if (!CustomColors) CustomColors = new rtl::TStringList();
  CustomColors->Clear();
  for (int i = 0; i < 18; ++i) CustomColors->Add(u"FFFFFF");
}

void StartColorUnit() {
  if (forms::Screen)
    forms::Screen->SetCursors(crEyedropper, win::LoadCursorW(win::GetModuleHandleW(nullptr), u"CRASPIPETTE"));
  CreateCustomColors();
}

void StopColorUnit() {
  if (CustomColors) CustomColors->Free();
  CustomColors = nullptr;
}

}  // namespace skin
