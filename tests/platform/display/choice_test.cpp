// Which display back end a program gets: the headless one only when asked for; without a reachable X server the
// program says why and ends with a failure status instead of running on unseen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/display/display.h"
#include "platform/display/headless/headless.h"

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

}  // namespace
