#pragma once
// What every console window test sets up: the headless display, virtual time with auto-advance from a fixed
// morning, and message boxes answered OK with their texts recorded.
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"

namespace console::test {

inline std::string u8(const rtl::String& s) { return rtl::StringToUtf8(s); }

inline void StartConsoleEnv(std::vector<std::string>& messages) {
  display::Headless();
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetVirtualLocalTime(rtl::EncodeDate(2024, 3, 7) + rtl::EncodeTime(10, 14, 0, 0));
  rtl::clock::SetAutoAdvance(true);
  forms::SetMessageDlgHook(
      [&messages](forms::TForm*, const rtl::String& msg, forms::TMsgDlgType, forms::TMsgDlgButtons) {
        messages.push_back(u8(msg));
        return forms::mrOk;
      });
}

inline void StopConsoleEnv() {
  forms::SetMessageDlgHook(nullptr);
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
}

}  // namespace console::test
