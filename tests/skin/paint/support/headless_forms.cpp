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

void HeadlessFormsTest::InjectKey(int vk, std::u16string text) {
  display::Event e;
  e.kind = display::EventKind::KeyDown;
  e.vk = vk;
  e.text = std::move(text);
  display::Headless().Inject(e);
  e.kind = display::EventKind::KeyUp;
  e.text.clear();
  display::Headless().Inject(e);
}

}  // namespace skintest
