// Where the console looks for its skin: beside the program, in the user's data folder, in the system's; the first
// folder that holds the skin wins, and with none the manager gets a folder where it finds nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "console/PapkaSkinov.h"
#include "platform/rtl/strings.h"

namespace {

namespace fs = std::filesystem;

// Sets (or with nullopt removes) an environment variable for the life of the object.
class Env {
 public:
  Env(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~Env() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> Utf8(const std::vector<rtl::String>& v) {
  std::vector<std::string> out;
  for (const rtl::String& s : v) out.push_back(rtl::StringToUtf8(s));
  return out;
}

TEST(PapkiSkinov, ProgramFolderThenUserDataThenSystemData) {
  const struct {
    const char* what;
    std::optional<std::string> xdg, home;
    const char* user;  // the expected user folder, or nullptr for none
  } cases[] = {
      {"XDG_DATA_HOME set", "/data/me", "/home/me", "/data/me/ltr40/skins/"},
      {"XDG_DATA_HOME with a trailing slash", "/data/me/", "/home/me", "/data/me/ltr40/skins/"},
      {"XDG_DATA_HOME not set", std::nullopt, "/home/me", "/home/me/.local/share/ltr40/skins/"},
      {"XDG_DATA_HOME empty", "", "/home/me", "/home/me/.local/share/ltr40/skins/"},
      {"XDG_DATA_HOME relative: ignored", "data", "/home/me", "/home/me/.local/share/ltr40/skins/"},
      {"neither set", std::nullopt, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    Env xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    std::vector<std::string> expected{"/opt/console/bin/skins/"};
    if (c.user) expected.push_back(c.user);
    expected.push_back("/usr/local/share/ltr40/skins/");
    expected.push_back("/usr/share/ltr40/skins/");
    EXPECT_EQ(Utf8(console::PapkiSkinov(u"/opt/console/bin/")), expected) << c.what;
  }
  // The program's folder is made absolute and given its slash.
  Env xdg("XDG_DATA_HOME", "/x");
  EXPECT_EQ(Utf8(console::PapkiSkinov(u"/opt/console/bin/../bin"))[0], "/opt/console/bin/skins/");
}

class PapkaSkina : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ltr40-skins-" + std::to_string(::getpid()));
    for (const char* d : {"program", "user", "system"}) fs::create_directories(root_ / d);
  }
  void TearDown() override { fs::remove_all(root_); }
  rtl::String Folder(const char* d) const { return rtl::Utf8ToString((root_ / d).string() + "/"); }
  std::vector<rtl::String> Folders() const { return {Folder("program"), Folder("user"), Folder("system")}; }
  void Put(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "[GLOBALINFO]\n";
  }

  fs::path root_;
};

TEST_F(PapkaSkina, TheFirstFolderHoldingTheSkinWins) {
  Put("user/Opus.asz");
  Put("system/Opus/Options.dat");
  EXPECT_EQ(console::PapkaSkina(Folders(), u"Opus"), Folder("user")) << "a packed file";
  Put("program/Opus/Options.dat");
  EXPECT_EQ(console::PapkaSkina(Folders(), u"Opus"), Folder("program")) << "a folder, beside the program";
}

TEST_F(PapkaSkina, WithoutTheSkinTheManagerGetsTheFirstFolder) {
  // Other skins, a folder of the name without its options and a packed file of another name do not count.
  Put("user/Other.asz");
  Put("user/Other/Options.dat");
  fs::create_directories(root_ / "system/Opus");
  Put("system/Opus/MASTER.PNG");
  EXPECT_EQ(console::PapkaSkina(Folders(), u"Opus"), Folder("program"));
}

}  // namespace
