#pragma once
// The controller window on the headless display with a controller set up, its dial requests, messages and beeps
// recorded instead of reaching a link.
#include <gtest/gtest.h>

#include <functional>

#include "console/Kontroller.h"
#include "console/Peremennie.h"
#include "console/ltr40.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "tests/console/support/model_fixture.h"

namespace console::test {

using rtl::String;

class Ltr40Test : public ModelTest {
 protected:
  void SetUp() override {
    display::Headless();
    ModelTest::SetUp();
    SozdatLTR(u"89001234567");
    forms::SetMessageDlgHook([this](forms::TForm*, const String& msg, forms::TMsgDlgType, forms::TMsgDlgButtons) {
      messages.push_back(utf8(msg));
      return forms::mrOk;
    });
    win::SetBeepHook([this](win::UINT type) { beeps.push_back(type); });
    f = new TForm3(nullptr);
    f->nabor = [this](const String& nomer, rtl::Integer kod) {
      dials.push_back({utf8(nomer), kod});
      return true;
    };
  }
  void TearDown() override {
    f->Free();
    win::SetBeepHook(nullptr);
    forms::SetMessageDlgHook(nullptr);
    ModelTest::TearDown();
  }
  static std::string cmd() { return utf8(podgotovlennaya_komanda); }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (auto& [log, text] : view.lines)
      if (log == Log::Sobytiya) out.push_back(utf8(text));
    return out;
  }
  void reset() {
    dials.clear();
    messages.clear();
    beeps.clear();
    podgotovlennaya_komanda.clear();
  }

  TForm3* f = nullptr;
  std::vector<std::pair<std::string, rtl::Integer>> dials;
  std::vector<std::string> messages;
  std::vector<win::UINT> beeps;
};

}  // namespace console::test
