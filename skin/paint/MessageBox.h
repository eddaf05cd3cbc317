#pragma once
// The skin library's own modal message box: caption and icon by message kind, the class library's button set
// mapped to the system's button styles, the application's modal state kept right and the other windows of the task
// disabled while it is open. The colour part keeps the eyedropper cursor and the custom colours of the colour
// dialog.
#include <array>
#include <cstdint>

#include "platform/forms/dialogs.h"
#include "platform/win/dialog.h"
#include "skin/paint/sConst.h"

namespace skin {

// Message kinds; any other value shows no icon and has an empty caption.
constexpr std::uint8_t kMsgWarning = 0, kMsgError = 1, kMsgInformation = 2, kMsgConfirmation = 3;
extern std::array<String, 5> MessageCaptions;

// Where the dialog skinning places the next box; -1 when no position is asked.
extern int MsgBoxPosX, MsgBoxPosY;

// Shows the box and returns the platform's answer (IDOK ...). An empty Caption takes the kind's caption.
int LibraryMessageBox(const String& Caption, const String& Text, std::uint8_t Kind, int X, int Y, int HelpContext,
                      forms::TMsgDlgButtons Buttons);
int ShowLibraryMessage(const String& Text, std::uint8_t Kind, forms::TMsgDlgButtons Buttons, int HelpContext);
void ShowWarning(const String& Text);
void ShowError(const String& Text);
void ShowAlert(const String& Text);
// The Help button of a library message box: the application's help for the box's context, when it has one.
void MessageBoxHelpCallback(win::HELPINFO* Info);

// The custom colours of the colour dialog: 18 entries "FFFFFF".
extern rtl::TStringList* CustomColors;
void CreateCustomColors();
// Slot of the eyedropper cursor in the screen's cursor list.
constexpr int crEyedropper = -50;

// Start-up installs the eyedropper cursor and the custom colours; shutdown frees them.
void StartColorUnit();
void StopColorUnit();

}  // namespace skin
