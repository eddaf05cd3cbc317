#pragma once
// Fixture of the standard-control tests: shown forms on a known screen, controls placed on them, and the shared
// input helpers under the names those tests use.
#include "platform/display/headless/headless.h"
#include "tests/platform/forms/support/ctltest.h"
#include "tests/platform/forms/support/formstest.h"

namespace ctltest {

class ControlTest : public formstest::FormsTest {
 public:
  // A control placed on `parent` at the given bounds (with a caption when one is given), owned by the parent's form.
  template <class T>
  static T* Put(forms::TWinControl* parent, int x, int y, int w, int h, const std::u16string& caption = {}) {
    forms::TComponent* owner = forms::GetParentForm(parent);
    auto* c = new T(owner ? owner : parent);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
  }

 protected:
  void SetUp() override {
    FormsTest::SetUp();
    display::Headless().SetScreenSize(1024, 768);
  }
  // A shown form at the given screen bounds.
  forms::TForm* ShownForm(int x, int y, int width, int height) {
    auto* form = new forms::TForm(nullptr);
    form->SetBounds(x, y, width, height);
    form->Show();
    return form;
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
  // Presses at (x0, y0), moves halfway and on to (x1, y1), and releases there.
  void Drag(forms::TControl* c, int x0, int y0, int x1, int y1) {
    using display::EventKind;
    MouseAt(EventKind::MouseMove, c, x0, y0, display::Button::None);
    MouseAt(EventKind::ButtonDown, c, x0, y0);
    MouseAt(EventKind::MouseMove, c, (x0 + x1) / 2, (y0 + y1) / 2, display::Button::None);
    MouseAt(EventKind::MouseMove, c, x1, y1, display::Button::None);
    MouseAt(EventKind::ButtonUp, c, x1, y1);
  }
  void Key(int vk, unsigned mods = 0, std::u16string text = {}) { ctltest::Press(vk, mods, std::move(text)); }
};

}  // namespace ctltest
