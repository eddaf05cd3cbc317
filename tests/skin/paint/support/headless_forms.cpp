#include "tests/skin/paint/support/headless_forms.h"

#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"

namespace skintest {

void HeadlessFormsTest::SetUp() {
  display::Headless();
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetAutoAdvance(true);
  forms::Application->Initialize();
  forms::Application->ResetTerminated();
}

void HeadlessFormsTest::TearDown() {
  while (forms::Screen->FormCount() > 0) forms::Screen->Forms(0)->Free();
  Pump();
  forms::Application->ResetTerminated();
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
}

}  // namespace skintest
