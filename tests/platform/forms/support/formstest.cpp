#include "tests/platform/forms/support/formstest.h"

#include <unistd.h>

#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"

namespace formstest {

void FormsTest::SetUp() {
  display::Headless();
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetAutoAdvance(true);
  forms::Application->Initialize();
  forms::Application->ResetTerminated();
  watchdog_ = forms::AllocateHWnd([this](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER) return;
    win::KillTimer(watchdog_, 1);
    ADD_FAILURE() << "a message loop did not finish";
    forms::Application->Terminate();
  });
  win::SetTimer(watchdog_, 1, 600000, nullptr);
  win::SetMessageBoxHook([this](const win::MessageBoxRequest& r) {
    boxes_.push_back(r);
    return box_answer_;
  });
}

void FormsTest::TearDown() {
  forms::DeallocateHWnd(watchdog_);
  while (forms::Screen->FormCount() > 0) forms::Screen->Forms(0)->Free();
  forms::Application->OnException = nullptr;
  Pump();
  forms::Application->ResetTerminated();
  win::SetMessageBoxHook(nullptr);
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
}

void FormsTest::PressKey(int vk) {
  win::HWND target = win::GetFocus();
  win::PostMessageW(target, win::WM_KEYDOWN, static_cast<win::WPARAM>(vk), 1);
  win::PostMessageW(target, win::WM_KEYUP, static_cast<win::WPARAM>(vk), static_cast<win::LPARAM>(0xC0000001u));
}

void FolderTest::SetUp() {
  FormsTest::SetUp();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = std::filesystem::temp_directory_path() /
         (std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir_);
}

void FolderTest::TearDown() {
  std::filesystem::remove_all(dir_);
  FormsTest::TearDown();
}

}  // namespace formstest
