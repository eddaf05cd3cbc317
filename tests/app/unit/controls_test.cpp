// The console's windows are built from the skin library's controls, so that a loaded skin reaches every control
// they show. A control of the class library's own would keep the standard look under any skin.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "console/Ob_Fr.h"
#include "console/RedFTP.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
#include "devices/GELTA.h"
#include "devices/Ustavri_VL.h"
#include "platform/forms/containers.h"
#include "platform/forms/grids.h"
#include "tests/app/unit/support/started_app.h"

namespace {

std::string ClassName(const forms::TControl& c) {
  const char* mangled = typeid(c).name();
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, nullptr), std::free);
  return name ? name.get() : mangled;
}

// The controls the windows' descriptions give in the class library's own classes, for which the skin library has
// no class: the lamps on the status bar (circle shapes), the string grids (the configuration grid and the tiles'
// grids) and the tile itself, a frame of the console's own class that the skin reaches through its form.
bool PlainByDescription(forms::TControl* c) {
  return dynamic_cast<forms::TShape*>(c) || dynamic_cast<forms::TStringGrid*>(c) || dynamic_cast<console::TFrame2*>(c);
}

// Every control under Parent whose class is not the skin library's, one line each: its class and where it lies.
void CollectPlain(forms::TWinControl* Parent, std::string& Plain, int& Seen) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    forms::TControl* c = Parent->Controls(i);
    ++Seen;
    const std::string cls = ClassName(*c);
    if (cls.rfind("skin::", 0) != 0 && !PlainByDescription(c))
      Plain += cls + " at " + std::to_string(c->Left()) + "," + std::to_string(c->Top()) + " in " + ClassName(*Parent) +
               "\n";
    if (auto* w = dynamic_cast<forms::TWinControl*>(c)) CollectPlain(w, Plain, Seen);
  }
}

using ConsoleControls = apptest::StartedApp;

TEST_F(ConsoleControls, EveryControlOfEveryWindowIsOfASkinnedClass) {
  // "Пуск" puts the controller's tile on the main window, so the tiles are walked too.
  console::Form1->sComboBox1->SetItemIndex(0);
  console::Form1->sMaskEdit1->SetText(u"9001234567");
  console::Form1->sButton1->Click();
  ASSERT_EQ(console::Form1->plitki.size(), 1u);

  const struct {
    const char* window;
    forms::TCustomForm* form;
  } windows[] = {
      {"main window", console::Form1},  {"controller window", console::Form3}, {"FTP window", console::Form6},
      {"text dialog", console::Form10}, {"file editor", console::Form7},       {"ГЕЛТА", devices::Form4},
      {"Дилок 7Т", devices::Form5},     {"Дилок ВЛ1", devices::Form8},         {"ЦИРН16", devices::F_CIRN16},
      {"Дилок 7Т2", devices::Form9},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    ASSERT_NE(w.form, nullptr);
    std::string plain;
    int seen = 0;
    CollectPlain(w.form, plain, seen);
    EXPECT_GT(seen, 1);
    EXPECT_EQ(plain, "");
  }
}

}  // namespace
