// The console and its own skin: the main window finds "Opus" in a skin folder of the user's data folder and shows
// itself in it; with the skin moved away it keeps the standard look.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "console/Unit1.h"
#include "platform/rtl/strings.h"
#include "tests/app/unit/support/started_app.h"
#include "tools/skin/opus.h"

namespace {

namespace fs = std::filesystem;

class ConsoleSkin : public apptest::StartedApp {
 protected:
  // The user's data folder of the run holds the skin as the given file of the build's skins folder (or nothing).
  void Start(const char* skinFile) {
    data_ = fs::temp_directory_path() / ("ltr40-data-" + std::to_string(::getpid()));
    fs::create_directories(data_ / "ltr40/skins");
    if (skinFile)
      fs::copy(std::string(OPUS_SKINS_DIR) + skinFile, data_ / "ltr40/skins" / skinFile, fs::copy_options::recursive);
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldData_ = old;
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    StartedApp::SetUp();
  }
  void SetUp() override {}
  void TearDown() override {
    StartedApp::TearDown();
    if (oldData_)
      ::setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(data_);
  }
  std::string SkinFolder() const { return (data_ / "ltr40/skins").string() + "/"; }

  fs::path data_;
  std::optional<std::string> oldData_;
};

// The skin as its packed file and as its folder.
class ConsoleInOpus : public ConsoleSkin, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleInOpus, TheMainWindowShowsItselfInOpusFromTheUsersDataFolder) {
  Start(GetParam());
  skin::TsSkinManager* m = console::Form1->sSkinManager1;
  EXPECT_TRUE(m->IsActive());
  EXPECT_EQ(rtl::StringToUtf8(m->SkinDirectory()), SkinFolder());
  console::Form1->Show();
  forms::Application->ProcessMessages();
  // Beside its border, half-way down, a push button shows the skin's button face.
  EXPECT_TRUE(console::Form1->sButton1->SkinData()->Skinned());
  const std::uint32_t face =
      apptest::WindowPixel(console::Form1->sButton1->Handle(), 3, console::Form1->sButton1->Height() / 2);
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int((face >> shift) & 0xFF), int((opus::look::kButtonFace.Value() >> shift) & 0xFF), 6)
        << std::hex << face;
}

INSTANTIATE_TEST_SUITE_P(Forms, ConsoleInOpus, ::testing::Values("Opus.asz", "Opus"));

TEST_F(ConsoleSkin, WithTheSkinMovedAwayTheConsoleKeepsTheStandardLook) {
  Start(nullptr);
  EXPECT_FALSE(console::Form1->sSkinManager1->IsActive());
  console::Form1->Show();
  forms::Application->ProcessMessages();
  EXPECT_FALSE(console::Form1->sButton1->SkinData()->Skinned());
}

}  // namespace
