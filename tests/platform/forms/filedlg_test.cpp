// The open and save dialogs, driven by keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"
#include "tests/platform/forms/support/formstest.h"

using namespace forms;
namespace fs = std::filesystem;

namespace {

class FileDialogs : public formstest::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    fs::create_directories(dir_ / "sub");
    for (const char* name : {"a.txt", "b.log", "sub/inner.txt"}) std::ofstream(dir_ / name) << "x";
    host_ = new TForm(nullptr);
    host_->Show();
    Pump();
  }
  TForm* host_ = nullptr;
};

TEST_F(FileDialogs, SaveReturnsTheTypedPathWithTheDefaultExtension) {
  TSaveDialog dlg(nullptr);
  dlg.SetInitialDir(Dir());
  dlg.SetDefaultExt(u"txt");
  dlg.SetFilter(u"Text files (*.txt)|*.txt|All files (*.*)|*.*");
  Type(u"report");
  Key(win::VK_RETURN);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), Dir() + u"/report.txt");
  EXPECT_EQ(dlg.Files()->Count(), 1);
  EXPECT_EQ(dlg.FilterIndex(), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileDialogs, OpenListsTheFilteredFolderAndNavigates) {
  TOpenDialog dlg(nullptr);
  dlg.SetInitialDir(Dir());
  dlg.SetFilter(u"Text files|*.txt");
  dlg.SetOptions({TOpenOption::ofFileMustExist});
  // The list holds [..], [sub], a.txt: b.log is filtered out, so End selects a.txt.
  Key(win::VK_TAB);
  Key(win::VK_END);
  Key(win::VK_RETURN);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), Dir() + u"/a.txt");

  dlg.SetFileName(u"");  // the edit starts with the previous name otherwise
  Type(u"sub");
  Key(win::VK_RETURN);  // a folder name opens the folder
  Type(u"missing");
  Key(win::VK_RETURN);  // refused: the file must exist
  Type(u"\b\b\b\b\b\b\binner.txt");
  Key(win::VK_RETURN);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), Dir() + u"/sub/inner.txt");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find(u"Файл не найден"), String::npos);
}

// A save dialog asks before it names an existing file without being told to, "Нет" the button Enter presses.
TEST_F(FileDialogs, OverwritePromptAndCancel) {
  TSaveDialog dlg(nullptr);
  dlg.SetInitialDir(Dir());
  dlg.SetDefaultExt(u"txt");
  box_answer_ = win::IDNO;
  Type(u"a");
  Key(win::VK_RETURN);  // a.txt exists: the answer No keeps the dialog open
  Key(win::VK_ESCAPE);
  EXPECT_FALSE(dlg.Execute());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find(u"уже существует"), String::npos);
  EXPECT_EQ(boxes_[0].style & (win::MB_TYPEMASK | win::MB_DEFMASK), win::MB_YESNO | win::MB_DEFBUTTON2);
  EXPECT_TRUE(dlg.FileName().empty());
}

TEST(FileMasks, Matching) {
  struct Case {
    const char16_t* name;
    const char16_t* masks;
    bool match;
  } cases[] = {{u"a.TXT", u"*.txt", true},
               {u"a.txt.bak", u"*.txt", false},
               {u"noext", u"*.*", true},
               {u"b.log", u"*.txt;*.log", true},
               {u"ab1.cfg", u"ab?.cfg", true},
               {u"ab12.cfg", u"ab?.cfg", false},
               {u"\u0444\u0430\u0439\u043B.TXT", u"\u0424\u0410\u0419\u041B.txt", true}};
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.masks), c.match) << rtl::StringToUtf8(c.name);
}

}  // namespace
