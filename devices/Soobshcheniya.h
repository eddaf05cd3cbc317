#pragma once
// Message boxes in Russian: the class library's message dialog with its titles and button captions translated,
// its layout tightened to the number of text lines, centred on the active window and kept on the screen.
#include <functional>

#include "platform/forms/dialogs.h"

namespace devices {

using rtl::String;

// Builds, translates, lays out, places and shows the dialog; returns its modal result (Yes = 6).
int pokazat_dialog(const String& text, forms::TMsgDlgType tip, forms::TMsgDlgButtons knopki);
// Information box with OK.
void pokazat_soobshchenie(const String& text);
// Confirmation with Yes and No; true only for Yes.
bool zaprosit_podtverzhdenie(const String& text);
// The text with every occurrence of c removed.
String udalit_simvol(const String& text, char16_t c);

// Test hook: sees the translated and placed dialog instead of showing it; its answer is the modal result.
// nullptr shows dialogs again.
using OtvetDialoga = std::function<int(forms::TForm* dialog)>;
void ustanovit_otvet_dialoga(OtvetDialoga hook);

}  // namespace devices
