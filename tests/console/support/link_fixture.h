#pragma once
// Common set-up of the modem-link tests: the headless display, virtual time with auto-advance, the link window
// on COM1 mapped to a pseudo-terminal whose far end the test plays (or the simulator serves), and windows that
// record every call the link makes into them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/Okna.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/rtl/dates.h"
#include "tools/sim/controller.h"
#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "tests/console/support/console_env.h"
#include "tests/console/support/wait_report.h"
#include "tools/pty_peer.h"

namespace console::test {

namespace clk = rtl::clock;

// Every window the link reaches, recording "Window.handler(argument)" lines.
struct Zapis : GlavnoeOkno, OknoKontrollera, OknoRedaktora, OknoDK7, OknoVL, OknoCIRN16, OknoGELTA, OknoDK72 {
  std::vector<std::string> calls;
  std::string status2, status3 = "?", label3;
  rtl::Integer lamp = -1, povtory = -1;
  std::vector<std::string> ports;
  std::function<void()> onPeredacaNomerov;  // what the controller window's telephone step does

  void add(const char* what, const rtl::String& arg = {}) { calls.push_back(std::string(what) + "(" + u8(arg) + ")"); }

  void StatusPanel(int panel, const String& text) override { (panel == 2 ? status2 : status3) = u8(text); }
  void LampaSvyazi(rtl::Integer color) override { lamp = color; }
  void SpisokPortov(rtl::TStrings* list) override {
    ports.clear();
    for (int i = 0; i < list->Count(); ++i) ports.push_back(u8(list->Strings(i)));
  }
  void SetPovtory(rtl::Integer value) override { povtory = value; }
  void SetLabel3(const String& text) override { label3 = u8(text); }

  // Laid out by hand: several recorders a line.
  // clang-format off
#define LTR_REC(win, name) \
  void name(const String& o) override { add(#win "." #name, o); }
#define LTR_REC0(win, name) \
  void name() override { add(#win "." #name); }
  LTR_REC(Form3, OtvetTaimaut) LTR_REC(Form3, OtvetPeriod) LTR_REC(Form3, OtvetRegima) LTR_REC(Form3, OtvetVersia)
  LTR_REC(Form3, OtvetSostOut) LTR_REC(Form3, OtvetUpravlenie) LTR_REC(Form3, ras_telefon) LTR_REC(Form3, PokOtvet)
  LTR_REC(Form3, obrabotka_konf) LTR_REC(Form3, OtvetKonfig) LTR_REC(Form3, RasUpr) LTR_REC(Form3, Telefon)
  LTR_REC(Form3, RasDrn) LTR_REC(Form3, TelefonDR) LTR_REC(Form3, RasUpr6) LTR_REC(Form3, RasK) LTR_REC(Form3, RasPC)
  LTR_REC(Form3, RasNTP) LTR_REC(Form7, RasTexSMS) LTR_REC(Form5, poluchili_otvet_DK7) LTR_REC(Form8, poluchili_otvet_VL)
  LTR_REC(F_CIRN16, poluchili_otvet_CIRN16) LTR_REC(Form4, poluchili_otvet_GELTA) LTR_REC(Form9, RazbotOtveta)
  LTR_REC0(Form5, Peredacha_ustavok_DK7_ltr) LTR_REC0(F_CIRN16, Povtor_CIRN16) LTR_REC0(F_CIRN16, Peredacha_ustavok_CIRN16)
  LTR_REC0(Form9, Peredacha_ustavok_DK7_2)
#undef LTR_REC
#undef LTR_REC0
  // clang-format on
  void peredaca_nomerov() override {
    add("Form3.peredaca_nomerov");
    if (onPeredacaNomerov) onPeredacaNomerov();
  }
  // Povtor exists in two windows.
  void Povtor() override { add("Povtor"); }
  String stroka_dlia_vtoroi_peredachi() override {
    add("Form8.stroka_dlia_vtoroi_peredachi");
    return u"!#VLN001W1";
  }
};

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsoleEnv(messages);
    resetProcessState();
    resetDeviceKinds();
    setConsoleView(&view);
    registerAll();
    tools::UsePorts({PortPath()});
    imya_porta.set(u"COM1");
    Form2 = new TForm2(nullptr);
    Form2->AfterConstruction();
  }
  void TearDown() override {
    if (Form2) Form2->Free();
    Form2 = nullptr;
    sbrositOkna();
    setConsoleView(nullptr);
    StopConsoleEnv();
  }
  virtual std::string PortPath() { return peer.SlavePath(); }
  void registerAll() {
    zaregistrirovat(static_cast<GlavnoeOkno*>(&w));
    zaregistrirovat(static_cast<OknoKontrollera*>(&w));
    zaregistrirovat(static_cast<OknoRedaktora*>(&w));
    zaregistrirovat(static_cast<OknoDK7*>(&w));
    zaregistrirovat(static_cast<OknoVL*>(&w));
    zaregistrirovat(static_cast<OknoCIRN16*>(&w));
    zaregistrirovat(static_cast<OknoGELTA*>(&w));
    zaregistrirovat(static_cast<OknoDK72*>(&w));
  }

  // Runs the GUI thread's loop (messages, timers, port deliveries) until done() or ms of platform time passed.
  template <class Done>
  Waited RunUntil(Done done, std::uint32_t ms = 60000) {
    const WaitTimer timer;
    std::uint64_t deadline = clk::DeadlineAfter(ms);
    while (!done() && clk::NowMs() < deadline) {
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, static_cast<win::DWORD>(deadline - clk::NowMs()),
                                     win::QS_ALLINPUT);
      win::MSG m;
      while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&m);
    }
    if (done()) return true;
    return {false, timer.Spent() + State()};
  }
  void RunFor(std::uint32_t ms) {
    RunUntil([] { return false; }, ms);
  }

  // What the link sent since the last call (a pseudo-terminal passes written bytes on a moment later).
  std::string Sent() {
    std::string out;
    for (int quiet = 0; quiet < 3;) {
      std::string got = modem_->Read();
      quiet = got.empty() ? quiet + 1 : 0;
      out += got;
      if (got.empty()) ::usleep(1000);
    }
    return out;
  }
  // Runs until the link has sent a line ending in end; returns everything sent up to then (and prints why, when
  // the line did not come).
  std::string WaitSent(char end = '\r', std::uint32_t ms = 60000) {
    Waited got = RunUntil(
        [&] {
          sent_ += modem_->Read();
          return sent_.find(end) != std::string::npos;
        },
        ms);
    if (!got) std::fprintf(stderr, "WaitSent: %s", got.Why().c_str());
    std::string out;
    out.swap(sent_);
    return out;
  }
  // The modem's bytes, once they can be read at the port: a pseudo-terminal passes them on a moment after the
  // write, and virtual time must not move in between.
  void Modem(std::string_view bytes) {
    TBComPort* port = Form2->BComPort1;
    const Integer before = port->Connected() ? port->InBufCount() : 0;
    modem_->Write(bytes);
    for (int i = 0; i < 2000 && port->Connected() && port->InBufCount() < before + Integer(bytes.size()); ++i)
      ::usleep(50);
  }

  // Where the link is, for a wait that gave up: its state, its port, the message boxes and its last log lines.
  virtual std::string State() {
    std::string out = LinkState() + "status \"" + w.status2 + "\", \"" + w.status3 + "\"\n";
    for (const std::string& m : messages) out += "message box: " + m + "\n";
    const std::size_t from = view.lines.size() > 20 ? view.lines.size() - 20 : 0;
    for (std::size_t i = from; i < view.lines.size(); ++i)
      out += (view.lines[i].first == Log::Obmen ? "traffic: " : "event: ") + u8(view.lines[i].second) + "\n";
    return out;
  }
  static std::string value(rtl::Integer id, rtl::Integer row) { return u8(poluchit_parametr(id, row)); }

  // Lines of the event log, in order.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& [log, text] : view.lines)
      if (log == Log::Sobytiya) out.push_back(u8(text));
    return out;
  }
  int TrafficLines() const {
    int n = 0;
    for (auto& [log, text] : view.lines) n += log == Log::Obmen;
    return n;
  }

  // "Пуск" with a modem that answers OK to every initialisation line.
  void Ready() {
    Form2->pusk_terminala();
    for (int i = 0; i < 6; ++i) {
      WaitSent();
      Modem("\r\nOK\r\n");
    }
    ASSERT_TRUE(RunUntil([] { return Form2->algoritm == 2; }, 5000));
    Sent();
  }

  struct View : ConsoleView {
    std::vector<std::pair<Log, rtl::String>> lines;
    void Zhurnal(Log log, const rtl::String& text) override { lines.emplace_back(log, text); }
    void PerestroitPlitki() override {}
  } view;
  Zapis w;
  std::vector<std::string> messages;
  tools::PtyPeer peer;
  tools::PtyPeer* modem_ = &peer;  // the far end the helpers above play: a test may move it to another device
  std::string sent_;
};

}  // namespace console::test
