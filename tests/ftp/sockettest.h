#pragma once
// Shared by the socket library's tests: the library started once per program, virtual time with auto-advance,
// and a pump that dispatches until a condition holds or some platform time passed.
#include <gtest/gtest.h>

#include <functional>

#include "ftp/TamrelixWSocket.h"
#include "platform/rtl/clock.h"
#include "platform/win/winuser.h"

namespace sockettest {

class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = [] {
      tmx::StartSocketLibrary();
      return true;
    }();
    (void)started;
  }
  void SetUp() override {
    rtl::clock::UseVirtualTime(true);
    rtl::clock::SetAutoAdvance(true);
  }
  void TearDown() override {
    Pump(50);
    rtl::clock::SetAutoAdvance(false);
    rtl::clock::UseVirtualTime(false);
  }
  // Dispatches until pred holds; false when ms of platform time passed first.
  static bool PumpUntil(const std::function<bool()>& pred, win::DWORD ms = 5000) {
    std::uint64_t end = rtl::clock::NowMs() + ms;
    win::MSG m;
    while (!pred()) {
      if (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) {
        win::DispatchMessageW(&m);
        continue;
      }
      std::uint64_t now = rtl::clock::NowMs();
      if (now >= end) return false;
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, static_cast<win::DWORD>(end - now), win::QS_ALLINPUT);
    }
    return true;
  }
  static void Pump(win::DWORD ms = 200) {
    PumpUntil([] { return false; }, ms);
  }
};

}  // namespace sockettest
