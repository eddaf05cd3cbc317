#pragma once
// Fixture of the skinned-control tests that need the class library: the headless display, virtual time that jumps
// to the next due timer, the application started, message boxes recorded instead of shown, every form freed after.
#include <gtest/gtest.h>

#include <vector>

#include "platform/forms/forms.h"
#include "platform/win/dialog.h"

namespace controlstest {

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Pump() { forms::Application->ProcessMessages(); }
  std::vector<win::MessageBoxRequest> boxes;  // every message box asked for, answered IDOK
};

}  // namespace controlstest
