#include "bench/support/console_fixture.h"

#include <chrono>
#include <stdexcept>

#include "app/Start.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"

namespace bench {

namespace {

// Whole status lines of each field kind as a controller sends them; the number goes after the kind digit.
struct Line {
  char16_t kind;
  const char16_t* data;
};
constexpr Line kLines[] = {
    {u'0', u" N012301180120380381379045612340042010501 0"},
    {u'1', u" 11006720160800NS"},
    {u'3', u" 2010101010101010101010101010102"},
    {u'5', u" N012.34M-12.34o123456E000000e000000m0001.5N-001.0X0000000012102011203000"},
    {u'6',
     u" 000001B0099009A00980ED80EE20ECE00E600370064E2400001C9200043010101010000000001000000000F003C00030005000A000A"
     u"01000005000A0000001E"},
};

}  // namespace

rtl::String Status(int devices) {
  rtl::String t = u"$LTRT00101500\rCTRL2\rLEE0\rMTH3725;60\rOUT5\ru27\r";
  for (int i = 0; i < devices; ++i) {
    const Line& l = kLines[i % 5];
    t += rtl::String(1, l.kind) + (l.kind == u'6' ? rtl::IntToHex(i, 2) : rtl::Format(u"%.3d", {i})) + l.data + u"\r";
  }
  return t;
}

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
