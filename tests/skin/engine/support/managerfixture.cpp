#include "tests/skin/engine/support/managerfixture.h"

#include <unistd.h>

#include <filesystem>

#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "skin/engine/LibraryStartup.h"

namespace managertest {

CommandForm::CommandForm() : forms::TForm(forms::Application) {}

void CommandForm::WndProc(forms::TMessage& Message) {
  if (Message.Msg == skin::SM_ALPHACMD) Codes.push_back(skin::AlphaCmdOf(Message));
  forms::TForm::WndProc(Message);
}

void ManagerTest::SetUp() {
  display::Headless();
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetAutoAdvance(true);
  forms::Application->Initialize();
  forms::Application->ResetTerminated();
  forms::SetMessageDlgHook([this](forms::TForm*, const rtl::String& Msg, forms::TMsgDlgType, forms::TMsgDlgButtons) {
    dialogs_.push_back(Msg);
    return 1;  // OK
  });
  win::SetMessageBoxHook([this](const win::MessageBoxRequest& r) {
    dialogs_.push_back(r.text);
    return 1;  // IDOK
  });
  skin::StartSkinLibrary();  // as the program does at start-up
}

void ManagerTest::TearDown() {
  display::Headless().SetCompositionEnabled(false);  // a test that played a compositing desktop leaves a bare one
  while (!managers_.empty()) {
    managers_.back()->Free();
    managers_.pop_back();
  }
  while (forms::Screen->FormCount() > 0) forms::Screen->Forms(0)->Free();
  Pump();
  skin::StopSkinLibrary();
  forms::SetMessageDlgHook(nullptr);
  win::SetMessageBoxHook(nullptr);
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
  for (const auto& t : temp_) std::filesystem::remove_all(rtl::StringToUtf8(t));
}

void ManagerTest::RunFor(unsigned ms) {
  const std::uint64_t end = rtl::clock::NowMs() + ms;
  win::HWND w = forms::AllocateHWnd([](forms::TMessage&) {});
  win::SetTimer(w, 1, ms, nullptr);
  while (rtl::clock::NowMs() < end) forms::Application->HandleMessage();
  win::KillTimer(w, 1);
  forms::DeallocateHWnd(w);
}

skin::TsSkinManager* ManagerTest::NewManager() {
  auto* m = new skin::TsSkinManager(nullptr);
  m->AfterConstruction();
  managers_.push_back(m);
  return m;
}

std::u16string ManagerTest::TempFolder() {
  static int counter = 0;
  const std::string path = std::filesystem::temp_directory_path().string() + "/skinmgr-" + std::to_string(::getpid()) +
                           "-" + std::to_string(++counter) + "/";
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  temp_.push_back(rtl::Utf8ToString(path));
  return temp_.back();
}

}  // namespace managertest
