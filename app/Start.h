#pragma once
// The program's start: the application's title and every window of the console, created in their fixed order
// (the link window's creation fills the main window's port list, the controller window's clears the file
// editor's text).
#include "platform/rtl/types.h"

namespace app {

inline constexpr char16_t kTitle[] = u"Тест ЛТР40  - 0.53";

void Initialize();   // the process set up to write files safely, Application->Initialize and the title
void CreateForms();  // the eleven windows, each owned by the application
void Finish();       // at program end: frees the windows, then shuts the skin library down

}  // namespace app
