#include "platform/rtl/scopeexit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// A copy would run the clean-up twice.
using Guard = rtl::ScopeExit<void (*)()>;
static_assert(!std::is_copy_constructible_v<Guard> && !std::is_copy_assignable_v<Guard>);

// The clean-up runs once, after the work, whether the scope is left by return or by an exception, and an
// exception passes on unchanged; a dismissed guard leaves the scope without it.
TEST(ScopeExit, RunsOnceWhenTheScopeEndsUnlessDismissed) {
  struct Case {
    bool raise, dismiss;
    const char* log;
  };
  const Case cases[] = {
      {false, false, "work,cleanup,"},
      {true, false, "work,cleanup,caught,"},
      {false, true, "work,"},
      {true, true, "work,caught,"},
  };
  for (const Case& c : cases) {
    std::string log;
    try {
      rtl::ScopeExit cleanup([&] { log += "cleanup,"; });
      log += "work,";
      if (c.dismiss) cleanup.Dismiss();
      if (c.raise) throw std::runtime_error("fault");
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "fault");
      log += "caught,";
    }
    EXPECT_EQ(log, c.log) << "raise " << c.raise << ", dismiss " << c.dismiss;
  }
}

}  // namespace
