#pragma once
// Common set-up of the device-window tests: the headless display, a fresh model with the controller (telephone
// set) and the four device windows registered, recorded event-log lines, message boxes and beeps, and answers to
// the confirmation dialogs. Without a link window every dial is refused, so the commands a button prepares stay
// in the routing variables for the test to read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Kontroller.h"
#include "console/Port.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/GELTA.h"
#include "devices/Soobshcheniya.h"
#include "devices/Ustavri_VL.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/win/host.h"
#include "tests/console/support/model_fixture.h"
#include "tests/devices/support/device_windows.h"

namespace devices::test {

using console::test::utf8;

// A framed inner command as the windows send it: "!" + text + sum + CR.
inline std::string ramka(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : rtl::StringToAnsi(rtl::Utf8ToString(text))) sum += c;
  static const char* hex = "0123456789ABCDEF";
  return "!" + text + hex[(sum >> 4) & 15] + hex[sum & 15] + "\r";
}

class DeviceTest : public console::test::ModelTest, protected DeviceWindows {
 protected:
  void SetUp() override {
    display::Headless();
    ModelTest::SetUp();
    console::SozdatLTR(u"89001234567");
    forms::SetMessageDlgHook([this](forms::TForm*, const rtl::String& msg, forms::TMsgDlgType, forms::TMsgDlgButtons) {
      messages.push_back(utf8(msg));
      return forms::mrOk;
    });
    win::SetBeepHook([this](win::UINT t) { beeps.push_back(t); });
    ustanovit_otvet_dialoga([this](forms::TForm* d) {
      dialogs.push_back(utf8(d->Caption()));
      return answer;
    });
    CreateDeviceWindows();
  }
  void TearDown() override {
    FreeDeviceWindows();
    ustanovit_otvet_dialoga(nullptr);
    win::SetBeepHook(nullptr);
    forms::SetMessageDlgHook(nullptr);
    ModelTest::TearDown();
  }

  // Adds a device and selects it as a double-click on its tile would; returns its id.
  rtl::Integer vybrat(int tip, const rtl::String& nomer) {
    rtl::Integer id = console::naiti_ustroistvo(nomer, tip);
    if (id < 0) {
      console::deviceKind(tip)->Sozdat(nomer);
      id = console::schetchik_ustroistv;
    }
    console::vybrannoe_ustroistvo = console::naiti_po_id(id);
    return id;
  }
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    for (const auto& [l, t] : view.lines) out.push_back(utf8(t));
    return out;
  }
  static std::string prepared() { return utf8(console::podgotovlennaya_komanda); }
  static std::vector<std::string> queue() {
    std::vector<std::string> out;
    for (int i = 0; i <= console::posledni_v_ocheredi; ++i) out.push_back("!" + utf8(console::ochered_ustavok[i]));
    return out;
  }

  std::vector<std::string> messages, dialogs;
  std::vector<win::UINT> beeps;
  int answer = forms::mrYes;
};

}  // namespace devices::test
