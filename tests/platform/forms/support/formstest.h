#pragma once
// Fixture of the class-library tests: the headless display, virtual time with auto-advance, message boxes
// answered by a hook that records them, and every form freed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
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

// With a scratch folder of the test's own (emptied away afterwards), and typing into the focused window.
class FolderTest : public FormsTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Types the text as keys (a-z on their letter keys, anything else as the key's character).
  void Type(const std::u16string& text) {
    for (char16_t c : text) Key(c >= u'a' && c <= u'z' ? c - 32 : c, 0, std::u16string(1, c));
  }
  rtl::String Dir() const { return rtl::Utf8ToString(dir_.string()); }
  std::filesystem::path dir_;
};

}  // namespace formstest
