#pragma once
// Helpers of the standard-control tests: a shown form, mouse and keys injected through the headless display, and
// golden images of a form.
#include <string>

#include "platform/display/display.h"
#include "tests/platform/forms/support/formstest.h"

namespace ctltest {

class ControlTest : public formstest::FormsTest {
 protected:
  void SetUp() override;
  // A shown form of the given client size.
  forms::TForm* NewForm(int width = 400, int height = 300);
  // Mouse at a point of a control's client area (screen position from the control), then the loop runs.
  void MouseAt(forms::TControl* c, display::EventKind kind, int x, int y);
  void ClickAt(forms::TControl* c, int x, int y);
  // Presses a button at (x0, y0), moves to (x1, y1) and releases there.
  void Drag(forms::TControl* c, int x0, int y0, int x1, int y1);
  // A key press (down and up) through the display, to whatever has the focus.
  void Key(int vk, unsigned mods = 0, std::u16string text = {});
  // Compares the form's image with tests/platform/forms/golden/<name>.png; LTR_UPDATE_GOLDEN=1 writes it instead.
  ::testing::AssertionResult MatchesGolden(forms::TForm* form, const std::string& name);
};

}  // namespace ctltest
