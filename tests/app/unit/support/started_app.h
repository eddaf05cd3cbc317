#pragma once
// The program assembled as at start-up, on the virtual clock, its serial port a pseudo-terminal; taken down again
// as at its end.
#include <gtest/gtest.h>

#include "app/Start.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "tools/pty_peer.h"

namespace apptest {

class StartedApp : public ::testing::Test {
 protected:
  void SetUp() override {
    display::Headless();
    rtl::clock::UseVirtualTime(true);
    rtl::clock::SetAutoAdvance(true);
    tools::UsePorts({peer.SlavePath()});
    app::Initialize();
    app::CreateForms();
  }
  void TearDown() override {
    app::Finish();
    rtl::clock::SetAutoAdvance(false);
    rtl::clock::UseVirtualTime(false);
  }

  tools::PtyPeer peer;
};

}  // namespace apptest
