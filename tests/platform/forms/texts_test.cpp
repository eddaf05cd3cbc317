// What the platform says to the user of a Russian workstation (in an error box, in the program's log, in its file
// dialogs) is Russian: a few representative raises of the run-time and class libraries, the application's report
// of an exception the C++ library threw, and every text of the open and save dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "platform/forms/dialogs.h"
#include "platform/forms/graphics.h"
#include "platform/forms/menus.h"
#include "platform/forms/typinfo.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "tests/platform/forms/support/formstest.h"

using namespace forms;

namespace {

// Cyrillic words and none of the Latin alphabet (a single Latin letter may stand for a drive or a unit), once
// the parts the caller put into the text (a file name, an extension) are taken out.
::testing::AssertionResult Russian(String text, const std::vector<String>& inserted = {}) {
  for (const String& part : inserted)
    for (std::size_t p; !part.empty() && (p = text.find(part)) != String::npos;) text.erase(p, part.size());
  bool cyrillic = false;
  int latin_run = 0;
  for (char16_t c : text) {
    cyrillic = cyrillic || (c >= u'\u0400' && c <= u'\u04FF');
    const bool latin = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    latin_run = latin ? latin_run + 1 : 0;
    if (latin_run >= 2)
      return ::testing::AssertionFailure() << "an English word in \"" << rtl::StringToUtf8(text) << '"';
  }
  if (!cyrillic) return ::testing::AssertionFailure() << "no Russian word in \"" << rtl::StringToUtf8(text) << '"';
  return ::testing::AssertionSuccess();
}

class PlatformTexts : public formstest::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    std::ofstream(dir_ / "есть.txt") << "x";
  }
};

TEST_F(PlatformTexts, RaisedMessagesAreRussian) {
  const String missing = Dir() + u"/нет.txt";
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::vector<String> inserted;
  } cases[] = {
      {"a number that is none", [] { rtl::StrToInt(u"12x"); }, {u"12x"}},
      {"a list asked past its end", [] { rtl::TStringList().Strings(3); }, {}},
      {"a file that is not there", [&] { rtl::TFileStream(missing, rtl::fmOpenRead); }, {missing}},
      {"a stream shorter than its reader",
       [] {
         rtl::TMemoryStream m;
         int v;
         m.ReadBuffer(&v, sizeof v);
       },
       {}},
      {"a system error", [] { rtl::RaiseLastOSError(5); }, {}},
      {"a menu asked past its end", [] { TMenuItem(nullptr).Items(2); }, {}},
      {"a picture of an unknown kind", [] { TPicture().LoadFromFile(u"рисунок.qqq"); }, {u"qqq"}},
      {"a property the control lacks",
       [] {
         TWinControl control(nullptr);
         GetOrdProp(&control, u"Высота");
       },
       {}},
      {"focus to a hidden window", [] { TForm(nullptr).SetFocus(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const rtl::Exception& e) {
      EXPECT_TRUE(Russian(e.Message(), c.inserted));
    }
  }
}

// An exception of the C++ library that reaches the application's handler is shown as the platform shows its own.
TEST_F(PlatformTexts, TheApplicationReportsLibraryExceptionsInRussian) {
  const struct {
    std::function<void()> raise;
    String box;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, u"Недостаточно памяти."},
      {[] { throw std::runtime_error("Канал закрыт"); }, u"Канал закрыт."},  // UTF-8, decoded as such
  };
  for (const auto& c : cases) {
    boxes_.clear();
    try {
      c.raise();
    } catch (...) {
      Application->HandleException(nullptr);
    }
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.box);
  }
}

// Each dialog's caption, labels and buttons, the filter it offers without one of the program's, and the prompts it
// puts when a file is not there, when a folder is not there and before replacing a file.
TEST_F(PlatformTexts, TheFileDialogsSpeakRussianThroughout) {
  struct Case {
    const char* what;
    bool save;
    TOpenOptions options;
    String typed;  // then Enter: the prompt the dialog puts (and is answered No or OK), then Esc
    String shown;  // the path (or the file) the prompt names
  } cases[] = {
      {"open, a file that is not there", false, {TOpenOption::ofFileMustExist}, u"нет.txt", Dir() + u"/нет.txt"},
      {"save into a folder that is not there", true, {}, u"нет/файл.txt", Dir() + u"/нет/файл.txt"},
      {"save over a file", true, {TOpenOption::ofOverwritePrompt}, u"есть.txt", u"есть.txt"},
  };
  box_answer_ = win::IDNO;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    std::unique_ptr<TOpenDialog> dlg(c.save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
    dlg->SetInitialDir(Dir());
    dlg->SetOptions(c.options);
    std::vector<String> texts;
    dlg->OnShow = [&](rtl::TObject*) {
      TForm* f = dlg->Dialog();
      texts.push_back(f->Caption());
      for (int i = 0; i < f->ControlCount(); ++i)
        if (String t = f->Controls(i)->Caption(); !t.empty() && t != Dir()) texts.push_back(t);  // not the folder
    };
    Type(c.typed);
    Key(win::VK_RETURN);
    Key(win::VK_ESCAPE);
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(texts.size(), 7u) << "caption, three labels, the filter, two buttons";
    for (const String& t : texts) EXPECT_TRUE(Russian(t));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(Russian(boxes_[0].text, {c.shown}));
    EXPECT_EQ(boxes_[0].caption, texts[0]);
  }
}

}  // namespace
