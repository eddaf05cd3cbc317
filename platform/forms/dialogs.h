#pragma once
// Message dialogs of the class library: CreateMessageDialog builds the platform's layout (icon, text, a row of
// buttons centred under them) as a form; MessageDlg shows it modally and returns the pressed button's modal
// result; ShowMessage is MessageDlg with the program's title and an OK button. Tests answer dialogs through
// SetMessageDlgHook.
#include <functional>

#include "platform/forms/forms.h"

namespace forms {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
const TMsgDlgButtons mbYesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
const TMsgDlgButtons mbYesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
const TMsgDlgButtons mbOKCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
const TMsgDlgButtons mbAbortRetryIgnore{TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore};

// The caption of a button ("&Yes", "OK", ...) and of a dialog kind ("Warning", ...; mtCustom: the title).
String MsgDlgButtonCaption(TMsgDlgBtn Button);
TModalResult MsgDlgButtonResult(TMsgDlgBtn Button);
String MsgDlgCaption(TMsgDlgType DlgType);

// The dialog, not yet shown; the caller frees it. Its buttons are named after their kind ("Yes", "Cancel"...).
TForm* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
void ShowMessage(const String& Msg);

// Test hook: sees every dialog MessageDlg is about to show; a non-zero answer is returned at once (the dialog is
// not shown), 0 shows it. nullptr removes the hook.
using TMessageDlgHook = std::function<int(TForm* Dialog, const String& Msg, TMsgDlgType DlgType,
                                          TMsgDlgButtons Buttons)>;
void SetMessageDlgHook(TMessageDlgHook Hook);

}  // namespace forms
