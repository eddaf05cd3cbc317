#pragma once
// Fixture of the class-library tests: the headless display, virtual time with auto-advance, message boxes
// answered by a hook that records them, and every form freed afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/forms/forms.h"
#include "platform/win/dialog.h"
#include "tests/platform/forms/support/inject.h"

namespace formstest {

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the loop until the queue is empty (no waiting).
  void Pump() { forms::Application->ProcessMessages(); }
  // Posts a key press (down and up) to the focused window; TranslateMessage makes the character.
  void PressKey(int vk);
  // Input without running the loop: a key press, the pointer moved to a screen point, a left click.
  void Key(int vk, unsigned modifiers = 0, std::u16string text = {}) { InjectKey(vk, modifiers, std::move(text)); }
  void MoveMouse(int x, int y) { InjectMouse(display::EventKind::MouseMove, x, y, display::Button::None); }
  void Click(int x, int y) {
    InjectMouse(display::EventKind::ButtonDown, x, y);
    InjectMouse(display::EventKind::ButtonUp, x, y);
  }

  win::HWND watchdog_ = nullptr;  // ends a loop that never finishes (a failing test) after ten virtual minutes
  std::vector<win::MessageBoxRequest> boxes_;  // message boxes shown, in order
  int box_answer_ = win::IDOK;                 // what the hook answers
};

}  // namespace formstest
