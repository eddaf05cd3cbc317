// Which display back end a program gets: the headless one only when asked for; without a reachable X server the
// program says why and ends with a failure status instead of running on unseen. And the pixels per inch it answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/display/display.h"
#include "platform/display/headless/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// Each case runs in a fresh process, whose first use of the display makes the choice.
class BackEndChoice : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BackEndChoice, WithoutAReachableDisplayTheProgramSaysWhyAndFails) {
  struct Case {
    const char* display;  // nullptr: unset
    const char* says;
  } cases[] = {
      {nullptr, "DISPLAY не задана"},
      {"", "DISPLAY не задана"},
      {":4093", "невозможно открыть дисплей \":4093\""},  // no server there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display ? c.display : "(unset)");
    EXPECT_EXIT(
        {
          ::unsetenv("LTR40_HEADLESS");
          if (c.display)
            ::setenv("DISPLAY", c.display, 1);
          else
            ::unsetenv("DISPLAY");
          display::Current();
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.says);
  }
}

TEST_F(BackEndChoice, TheHeadlessDisplayWhenAskedForEvenWithoutAServer) {
  EXPECT_EXIT(
      {
        ::setenv("LTR40_HEADLESS", "1", 1);
        ::setenv("DISPLAY", ":4093", 1);
        std::exit(dynamic_cast<display::HeadlessBackend*>(&display::Current()) ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// The screen's pixels per inch: LTR_PPI when it gives a plausible value, else the desktop's setting (which the X
// back end reads as it connects), else 96, as on the headless display.
TEST_F(BackEndChoice, PixelsPerInchComeFromLtrPpiThenFromTheDesktop) {
  const struct {
    const char* given;  // LTR_PPI; nullptr: unset
    int desktop;        // 0: the desktop sets none
    int ppi;
  } cases[] = {{nullptr, 0, 96}, {nullptr, 144, 144}, {"120", 144, 120}, {"7", 144, 144}, {nullptr, 5000, 96}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.given ? c.given : "(unset)") + ", desktop " + std::to_string(c.desktop));
    EXPECT_EXIT(
        {
          ::setenv("LTR40_HEADLESS", "1", 1);
          if (c.given)
            ::setenv("LTR_PPI", c.given, 1);
          else
            ::unsetenv("LTR_PPI");
          display::Current();
          if (c.desktop) win::gdi::SetDesktopPpi(c.desktop);
          const win::HDC dc = win::CreateCompatibleDC(nullptr);
          std::exit(win::GetDeviceCaps(dc, win::LOGPIXELSY));
        },
        ::testing::ExitedWithCode(c.ppi), "");
  }
}

}  // namespace
