#include "bench/support/console_fixture.h"

#include <chrono>
#include <stdexcept>

#include "app/Start.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"

namespace bench {

double Seconds(const std::function<void()>& work, int times) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

ConsoleWindow ConsoleWindow::Open(bool everyWindow) {
  ConsoleWindow made;
  display::Headless();
  if (everyWindow) {
    app::Initialize();
    app::CreateForms();
  } else {
    forms::Application->Initialize();
    forms::Application->CreateForm(console::Form1);  // the main form, as the program makes it
  }
  made.form = console::Form1;
  made.manager = made.form->sSkinManager1;
  made.manager->SetSkinDirectory(rtl::Utf8ToString(LTR_SKINS_DIR));
  made.manager->SetSkinName(u"Opus");
  made.form->SetBounds(0, 0, 1280, 900);
  made.form->Show();
  return made;
}

void ConsoleWindow::Skinned(bool on) const {
  if (manager->IsActive() == on) return;
  manager->SetActive(on);
  forms::Application->ProcessMessages();
  if (manager->IsActive() != on) throw std::runtime_error("the skin manager did not change its state");
}

}  // namespace bench
