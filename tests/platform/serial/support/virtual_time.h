#pragma once
// Serial tests against a pseudo-terminal run the whole program on the virtual clock with auto-advance: when
// everything waits, time jumps to the next deadline, so time-outs run at once and a missing event fails instead
// of hanging.
#include <gtest/gtest.h>

#include "platform/rtl/clock.h"

namespace serial_test {

class VirtualTime : public ::testing::Environment {
 public:
  void SetUp() override {
    rtl::clock::UseVirtualTime(true);
    rtl::clock::SetAutoAdvance(true);
  }
};
inline const auto* const kVirtualTime = ::testing::AddGlobalTestEnvironment(new VirtualTime);

}  // namespace serial_test
