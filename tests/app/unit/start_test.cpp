#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/Port.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t2.h"
#include "platform/display/display.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "tests/app/unit/support/started_app.h"

namespace {

using StartUp = apptest::StartedApp;

TEST_F(StartUp, CreatesTheElevenWindowsInOrderWithTheirCaptionsAndTheTitle) {
  EXPECT_EQ(rtl::StringToUtf8(forms::Application->Title()), "Тест ЛТР40  - 0.53");
  EXPECT_EQ(forms::Application->MainForm(), console::Form1);
  const char* captions[] = {"Тест ЛТР40 - 0.54",
                            "Редактор файлов",
                            "",
                            "ЛТР40",
                            "ГЕЛТА",
                            "Дилок 7т",
                            "Соеденение с FTP сервером",
                            "Уставки Дилок ВЛ1",
                            "ЦИРН16",
                            "Дилок7т2",
                            "Разбор текстового сообщения"};
  std::vector<forms::TCustomForm*> forms;
  for (int i = 0; i < forms::Application->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<forms::TCustomForm*>(forms::Application->Components(i))) forms.push_back(f);
  ASSERT_EQ(forms.size(), 11u);
  for (int i = 0; i < 11; ++i) {
    if (i == 2) {
      EXPECT_EQ(forms[i], console::Form2);  // the link window: never shown, its caption is its own affair
      continue;
    }
    EXPECT_EQ(rtl::StringToUtf8(forms[i]->Caption()), captions[i]) << i;
  }
  EXPECT_EQ(forms[1], console::Form7);
  EXPECT_EQ(forms[10], console::Form10);
  // The link window filled the port list while the main window already existed.
  ASSERT_EQ(console::Form1->sComboBox1->Items()->Count(), 1);
  EXPECT_EQ(rtl::StringToUtf8(console::Form1->sComboBox1->Items()->Strings(0)), "COM1");
}

// "Пуск" in the assembled program: the controller from the typed number, every page that keeps replies of the
// previous controller emptied (controller window, file editor, ЦИРН16, Дилок 7Т2 replies), the tiles rebuilt and
// the port opened.
TEST_F(StartUp, PuskClearsEveryWindowOfThePreviousControllerAndOpensThePort) {
  console::Form3->mVersia->Lines()->Add(u"1.0");
  console::Form7->sRichEdit1->SetText(u"<users>old</users>");
  devices::F_CIRN16->kanaly[3]->SetItemIndex(1);
  devices::otvet_ustavok = u"~01old";
  devices::otvet_yustirovki = u"~01old";
  console::Form1->sComboBox1->SetItemIndex(0);
  console::Form1->sMaskEdit1->SetText(u"9001234567");
  console::Form1->sButton1->Click();
  EXPECT_EQ(rtl::StringToUtf8(console::poluchit_parametr(1, 0)), "89001234567");
  EXPECT_EQ(console::Form3->mVersia->Lines()->Count(), 0);
  EXPECT_EQ(console::Form7->sRichEdit1->Text(), u"");
  EXPECT_EQ(devices::F_CIRN16->kanaly[3]->ItemIndex(), -1);
  EXPECT_TRUE(devices::otvet_ustavok.empty());
  EXPECT_TRUE(devices::otvet_yustirovki.empty());
  EXPECT_EQ(console::Form1->plitki.size(), 1u);
  EXPECT_TRUE(console::Form2->BComPort1->Connected());
}

// A save dialog that chooses its file without showing anything.
struct ChosenFile : forms::TSaveDialog {
  using forms::TSaveDialog::TSaveDialog;
  rtl::String path;
  bool Execute() override {
    SetFileName(path);
    return true;
  }
};

// The program's start makes a write past the file-size limit fail instead of ending the program. A child process
// runs the start as the program does, the signal at its default, then saves a reply from the Дилок 7Т2 page past
// the limit: the save is reported as any failed write, and the earlier file is left as it was with nothing beside
// it, whichever way the file is written: replaced by a new file made beside it, or written where it is (a file with
// a second name, a folder that takes no new file). The child saves as a user who may not add to the locked folder
// even when the tests run as root.
TEST(StartUpSaving, ASavePastTheFileSizeLimitIsReportedAndLeavesTheFileAsItWas) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  char folder_template[] = "/tmp/ltr_saveXXXXXX";
  ASSERT_NE(::mkdtemp(folder_template), nullptr);
  const std::string dir = folder_template;
  struct Removed {
    std::string dir;
    ~Removed() { std::filesystem::remove_all(dir); }
  } removed{dir};
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  // Bytes a file may have: the earlier reply fits, and so does the copy of it a save in place keeps in the user's
  // state folder; the new reply does not.
  constexpr rlim_t kRoom = 1024;
  const std::string earlier = "the earlier reply", reply(2 * kRoom, 'r');
  const std::string state = dir + "/state";  // the user's state folder, which the saving user may write
  ASSERT_EQ(::mkdir(state.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(state.c_str(), 0777), 0);
  const struct {
    const char* road;
    const char* folder;
    bool linked, locked;
  } cases[] = {
      {"a new file in its place", "plain", false, false},
      {"in place: a second name", "linked", true, false},
      {"in place: a folder that takes no new file", "locked", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    const std::string folder = dir + "/" + c.folder, file = folder + "/reply.txt";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);  // the child may add to the folder unless it is locked
    std::ofstream(file, std::ios::binary) << earlier;
    ASSERT_EQ(c.linked ? ::link(file.c_str(), (folder + "/other.txt").c_str()) : 0, 0);
    ASSERT_EQ(root ? ::chown(file.c_str(), kNobody, kNobody) : 0, 0);
    ASSERT_EQ(c.locked ? ::chmod(folder.c_str(), 0555) : 0, 0);
    const auto entries = [&] {
      const std::filesystem::directory_iterator all(folder);
      return std::distance(begin(all), end(all));
    };
    const auto before = entries();
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_DFL);  // as the system starts a program
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
      display::Headless();
      app::Initialize();
      app::CreateForms();
      auto* dialog = new ChosenFile(devices::Form9);
      dialog->path = rtl::Utf8ToString(file);
      devices::Form9->SaveDialog1 = dialog;
      devices::otvet_ustavok = u"00" + rtl::Utf8ToString(reply);
      if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
      const rlimit limit{kRoom, kRoom};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        devices::Form9->sSpeedButton3Click(devices::Form9);
        ::_exit(0);
      } catch (const rtl::EWriteError& e) {
        const bool reported =
            e.Message() == u"Ошибка записи в файл " + dialog->path && rtl::GetLastError() == rtl::ERROR_DISK_FULL;
        ::_exit(reported ? 1 : 2);
      } catch (...) {
        ::_exit(3);
      }
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0777);
    EXPECT_FALSE(WIFSIGNALED(status)) << "the save ended the program by signal " << WTERMSIG(status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 100)
      GTEST_SKIP() << "this machine lets no test run as another user";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1)
        << "0 saved, 1 reported as a failed write, 2 reported otherwise, 3 another failure";
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
    EXPECT_EQ(entries(), before) << "a file was left beside it";
    for (const auto& e : std::filesystem::recursive_directory_iterator(state))
      EXPECT_TRUE(e.is_directory()) << e.path() << " was left in the state folder";
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, c.linked ? 2u : 1u) << "the file was parted from its other name";
  }
}

}  // namespace

namespace {

// A main window given a size far past the screen (as a program or a script may ask) takes one the display can show:
// its picture stays a screen's, so a step of the program stays short and memory bounded, and nothing ends it.
TEST_F(StartUp, TheMainWindowGivenAHugeSizeTakesOneTheDisplayCanShow) {
  const win::SIZE screen = display::Current().ScreenSize();
  console::Form1->Show();
  for (const int side : {32767, 100000}) {
    SCOPED_TRACE(side);
    console::Form1->SetBounds(0, 0, side, side);
    ASSERT_LE(console::Form1->Width(), 2 * screen.cx);
    ASSERT_LE(console::Form1->Height(), 2 * screen.cy);
    EXPECT_GT(console::Form1->Width(), screen.cx) << "the window did not keep a size past the screen";
    // The step that paints it: the picture is the bounded window's.
    forms::Application->ProcessMessages();
    win::UpdateWindow(console::Form1->Handle());
    EXPECT_EQ(win::ImageSizeOf(console::Form1->Handle()).cx, console::Form1->Width());
  }
}

}  // namespace
