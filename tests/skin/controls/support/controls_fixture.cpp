#include "tests/skin/controls/support/controls_fixture.h"

#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"

namespace controlstest {

void FormsTest::SetUp() {
  display::Headless();
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetAutoAdvance(true);
  forms::Application->Initialize();
  forms::Application->ResetTerminated();
  win::SetMessageBoxHook([this](const win::MessageBoxRequest& r) {
    boxes.push_back(r);
    return win::IDOK;
  });
}

void FormsTest::TearDown() {
  win::SetMessageBoxHook(nullptr);
  while (forms::Screen->FormCount() > 0) forms::Screen->Forms(0)->Free();
  Pump();
  forms::Application->ResetTerminated();
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
}

}  // namespace controlstest
