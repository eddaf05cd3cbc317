#pragma once
// Fixture of the button, container, common-control and grid tests: a shown form on a known screen, and the
// shared input helpers under the names those tests use.
#include "platform/display/headless/headless.h"
#include "tests/platform/forms/support/ctltest.h"
#include "tests/platform/forms/support/formstest.h"

namespace ctltest {

class ControlTest : public formstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    display::Headless().SetScreenSize(1024, 768);
  }
  // A shown form with a client area of the given size.
  forms::TForm* NewForm(int width = 400, int height = 300) {
    auto* form = new forms::TForm(nullptr);
    form->SetBounds(10, 10, 100, 100);
    form->SetCaption(u"Controls");
    form->SetClientWidth(width);
    form->SetClientHeight(height);
    form->Show();
    ctltest::Pump();
    return form;
  }
  void MouseAt(forms::TControl* c, display::EventKind kind, int x, int y) {
    ctltest::MouseAt(kind, c, x, y, kind == display::EventKind::MouseMove ? display::Button::None : display::Button::Left);
  }
  void ClickAt(forms::TControl* c, int x, int y) { ctltest::ClickAt(c, x, y); }
  // Presses at (x0, y0), moves halfway and on to (x1, y1), and releases there.
  void Drag(forms::TControl* c, int x0, int y0, int x1, int y1) {
    MouseAt(c, display::EventKind::MouseMove, x0, y0);
    MouseAt(c, display::EventKind::ButtonDown, x0, y0);
    MouseAt(c, display::EventKind::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2);
    MouseAt(c, display::EventKind::MouseMove, x1, y1);
    MouseAt(c, display::EventKind::ButtonUp, x1, y1);
  }
  void Key(int vk, unsigned mods = 0, std::u16string text = {}) { ctltest::Press(vk, mods, std::move(text)); }
};

}  // namespace ctltest
