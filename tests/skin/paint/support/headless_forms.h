#pragma once
// Fixture of the skin tests that need windows: the headless display, virtual time that jumps to the next timer,
// the application object started, and every form freed afterwards.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/forms/forms.h"
#include "tests/platform/forms/support/inject.h"

namespace skintest {

class HeadlessFormsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the loop until the queue is empty.
  void Pump() { forms::Application->ProcessMessages(); }
  // A key press (down and up) through the headless display, with the characters it types.
  void InjectKey(int vk, std::u16string text = {}) { formstest::InjectKey(vk, 0, std::move(text)); }
};

}  // namespace skintest
