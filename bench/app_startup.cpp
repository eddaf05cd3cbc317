// Start-up of the console under X11 (run by bench/app_bench.sh under Xvfb): the program's start (title and the
// eleven windows), the main window shown and painted; exits once its first frame is on the server. It prints
// whether the main window's skin manager found a skin, so that the script can tell its two runs apart.
#include <cstdio>

#include "app/Start.h"
#include "console/Unit1.h"
#include "platform/display/display.h"
#include "platform/forms/forms.h"

int main() {
  app::Initialize();
  app::CreateForms();
  forms::Application->MainForm()->Show();
  forms::Application->ProcessMessages();  // paints everything once and presents it
  display::Current().ScreenSize();        // a round trip: every request before it has reached the server
  std::puts(console::Form1->sSkinManager1->IsActive() ? "skin: on" : "skin: off");
  return 0;
}
