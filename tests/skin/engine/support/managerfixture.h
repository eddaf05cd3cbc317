#pragma once
// Fixture of the skin manager tests: the headless display, virtual time with auto-advance, the manager unit
// started, message boxes answered and recorded, and forms that record the library commands they receive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/support/test_skin.h"

namespace managertest {

// A form owned by the application that records the codes of the library command messages it gets.
class CommandForm : public forms::TForm {
 public:
  CommandForm();
  void WndProc(forms::TMessage& Message) override;
  std::vector<int> Codes;
};

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the loop until nothing is left to do now (no waiting).
  void Pump() { forms::Application->ProcessMessages(); }
  // Runs the loop on virtual time for ms milliseconds.
  void RunFor(unsigned ms);
  // A manager owned by the test (freed in TearDown, newest first).
  skin::TsSkinManager* NewManager();
  // A new manager (as above) given Skin, written to a fresh temp folder under Name; the caller checks that it took.
  skin::TsSkinManager* NewManagerWith(const testskin::Skin& Skin, const std::string& Name = "Std");
  // A fresh folder under the system temp folder, removed in TearDown; with a trailing '/'.
  std::u16string TempFolder();

  std::vector<skin::TsSkinManager*> managers_;
  std::vector<std::u16string> dialogs_;  // texts of the dialogs and message boxes shown, in order
  std::vector<std::u16string> temp_;
};

inline skin::TsSkinManager* ManagerTest::NewManagerWith(const testskin::Skin& Skin, const std::string& Name) {
  const std::u16string dir = TempFolder();
  testskin::WriteFolder(Skin, rtl::StringToUtf8(dir), Name);
  skin::TsSkinManager* m = NewManager();
  m->SetSkinDirectory(dir);
  m->SetSkinName(rtl::Utf8ToString(Name));
  return m;
}

}  // namespace managertest
