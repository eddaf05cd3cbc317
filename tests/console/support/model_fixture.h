#pragma once
// Common set-up of the model tests: a fresh process state and device-kind registry, and a console view that
// records log lines and tile rebuilds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/Upravlenie_Spiskom.h"

namespace console::test {

inline std::string utf8(const rtl::String& s) { return rtl::StringToUtf8(s); }

struct RecordingView : ConsoleView {
  std::vector<std::pair<Log, rtl::String>> lines;
  int rebuilds = 0;
  void Zhurnal(Log log, const rtl::String& text) override { lines.emplace_back(log, text); }
  void PerestroitPlitki() override { ++rebuilds; }
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProcessState();
    resetDeviceKinds();
    setConsoleView(&view);
  }
  void TearDown() override { setConsoleView(nullptr); }

  // Kinds and numbers of the device list, in order: "9:,0:001,...".
  static std::string devices() {
    std::string out;
    for (rtl::Integer i = 0; i < spisok_ustroistv.Count(); ++i)
      out += (i ? "," : "") + std::to_string(ustroistvo(i).tip) + ":" + ustroistvo(i).nomer.ansi();
    return out;
  }
  static std::string value(rtl::Integer id, rtl::Integer row) { return utf8(poluchit_parametr(id, row)); }
  static int state(rtl::Integer id, rtl::Integer row) {
    rtl::Integer p = naiti_parametr(id, row);
    return p < 0 ? -1 : parametr(p).sostoyanie;
  }

  RecordingView view;
};

}  // namespace console::test
