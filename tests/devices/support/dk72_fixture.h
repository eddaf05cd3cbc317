#pragma once
// The Дилок 7Т2 page on the headless display with a link that records what the page asks of it, a controller
// with a telephone and one unit number 17 whose firmware version the test chooses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/Kontroller.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Dilok7t2.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "tools/sim/controller.h"

namespace devices::test {

inline std::string u8(const rtl::String& s) { return rtl::StringToUtf8(s); }
inline rtl::String u16(std::string_view s) { return rtl::Utf8ToString(s); }

struct Dial {
  std::string telefon;
  Integer kod;
  std::string prepared;  // podgotovlennaya_komanda at the time of the dial
};

struct FakeLink : Svyaz7t2 {
  std::vector<Dial> dials;
  std::vector<std::string> sent;  // tekushchaya_stroka at each pered_com
  int otboi_count = 0;
  bool busy = false;
  bool nabor_nomera(const String& telefon, Integer kod) override {
    if (busy) return false;
    dials.push_back({u8(telefon), kod, u8(console::podgotovlennaya_komanda)});
    return true;
  }
  void pered_com() override { sent.push_back(console::tekushchaya_stroka); }
  void otboi() override { ++otboi_count; }
  bool zanyat() override { return busy; }
};

class Dk72Test : public ::testing::Test {
 protected:
  void SetUp() override {
    display::Headless();
    rtl::clock::UseVirtualTime(true);
    console::resetProcessState();
    console::resetDeviceKinds();
    sbrosit_DK72();
    console::setConsoleView(&view);
    ustanovit_svyaz(&link);
    forms::SetMessageDlgHook([this](forms::TForm*, const String& m, forms::TMsgDlgType, forms::TMsgDlgButtons) {
      messages.push_back(u8(m));
      return forms::mrOk;
    });
    win::SetBeepHook([this](win::UINT t) { beeps.push_back(t); });
    form = new TForm9(nullptr);
    form->AfterConstruction();
    console::SozdatLTR(u"89001234567");
    SozdatDK7_2(u"17");
    unit_id = console::schetchik_ustroistv;
  }
  void TearDown() override {
    form->Free();
    win::SetBeepHook(nullptr);
    forms::SetMessageDlgHook(nullptr);
    ustanovit_svyaz(nullptr);
    console::setConsoleView(nullptr);
    rtl::clock::UseVirtualTime(false);
  }

  // Shows the page for unit 17 with this firmware version in its row 35 ("" leaves "н/д").
  void Show(const std::string& version) {
    if (!version.empty()) console::zapisat_parametr(unit_id, 35, u16(version), 0);
    console::vybrannoe_ustroistvo = console::spisok_ustroistv.Count() - 1;
    form->FormShow(form);
  }
  // A relayed reply as the link hands it over: "$~" + the unit's frame.
  static String Reply(const std::vector<std::uint8_t>& bytes) { return u16("$~" + sim::ModbusFrame(bytes)); }
  // A read reply of these registers.
  static String ReadReply(int fn, const std::vector<std::uint16_t>& regs) {
    std::vector<std::uint8_t> b = {17, std::uint8_t(fn), std::uint8_t(2 * regs.size())};
    for (std::uint16_t r : regs) {
      b.push_back(std::uint8_t(r >> 8));
      b.push_back(std::uint8_t(r));
    }
    return Reply(b);
  }
  // The prepared command of a request of these bytes.
  static std::string Prepared(const std::vector<std::uint8_t>& bytes) {
    return "!#" + sim::ModbusFrame(bytes) + "\r\n";
  }

  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& [log, text] : view.lines)
      if (log == console::Log::Sobytiya) out.push_back(u8(text));
    return out;
  }
  std::string Text(int edit) const { return u8(form->sEdit[edit]->Text()); }
  void Type(int edit, const std::string& text) { form->sEdit[edit]->SetText(u16(text)); }

  struct View : console::ConsoleView {
    std::vector<std::pair<console::Log, rtl::String>> lines;
    void Zhurnal(console::Log log, const rtl::String& text) override { lines.emplace_back(log, text); }
    void PerestroitPlitki() override {}
  } view;
  FakeLink link;
  std::vector<std::string> messages;
  std::vector<win::UINT> beeps;
  TForm9* form = nullptr;
  Integer unit_id = 0;
};

}  // namespace devices::test
