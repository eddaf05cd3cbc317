// A console that was off for a while finds a backlog of state files on its FTP server: the user sets up the account
// in the FTP window with the mouse and the keys, the poll reads every file in one session, and the main window then
// shows the last file's devices as tiles and every file in the FTP log, which scrolls as any log does.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/RedFTP.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/forms/stdctl.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"
#include "tests/ftp/ftpserver.h"

namespace xtest {
namespace {

using console::Form1;

struct File {
  std::string name, text;
  std::vector<std::string> numbers;  // of the Дилок 7Т units it names
};

// Whole state files a minute apart, naming one to five Дилок 7Т units each, other numbers from file to file.
std::vector<File> Backlog(int files) {
  std::vector<File> out;
  for (int i = 0; i < files; ++i) {
    char name[32], head[32];
    std::snprintf(name, sizeof name, "dev1-2310050%03d00.mtc", i);
    std::snprintf(head, sizeof head, "$LTRT1012%02d%02d\r", i / 60, i % 60);
    File f{name, head, {}};
    for (int d = 0; d <= i % 5; ++d) {
      f.numbers.push_back(std::to_string(1000 + (i * 7 + d) % 1000).substr(1));
      f.text += "0" + f.numbers.back() + "a\r";
    }
    out.push_back(f);
  }
  return out;
}

int FirstVisibleLine(forms::TControl* memo) {
  return int(win::SendMessageW(static_cast<forms::TWinControl*>(memo)->Handle(), forms::EM_GETFIRSTVISIBLELINE, 0, 0));
}

TEST_P(Desktop, ABacklogReadOverFtpShowsTheLastFileAsTilesAndEveryFileInTheLog) {
  ftptest::FtpServer server;
  const std::vector<File> backlog = Backlog(24);
  for (const File& f : backlog) server.Write(f.name, f.text);

  console::TForm6* f = console::Form6;
  WhileModal(
      f, [] { Click(Centre(Form1->sButton3)); },  // "FTP"
      [&] {
        auto type = [](skin::TsEdit* edit, const std::string& text) {
          Click(At(edit, 6, edit->Height() / 2));
          Key("ctrl+a");
          Xdo({"type", "--delay", "10", text});
          Settle();
          ASSERT_EQ(rtl::StringToUtf8(edit->Text()), text);
        };
        type(f->sEdit1, "127.0.0.1");
        type(f->sEdit2, std::to_string(server.Port()));
        type(f->sEdit3, "/");
        type(f->sEdit4, "user");
        type(f->sEdit5, "secret");
        type(f->sEdit6, "dev1");
        if (!f->sCheckBox2->Checked()) Click(At(f->sCheckBox2, 8, f->sCheckBox2->Height() / 2));
        Settle();
        ASSERT_TRUE(f->sCheckBox2->Checked()) << "reading from the server is allowed";
        Click(Centre(f->sButton1));  // "ОК"
      });
  ASSERT_EQ(f->ModalResult(), forms::mrOk);

  // The poll's timer comes round (at most its 30 s), and the session reads the backlog and quits.
  const auto log = [] { return rtl::StringToUtf8(Form1->sMemo3->Lines()->Text()); };
  rtl::clock::Advance(30000);
  ASSERT_TRUE(SettleUntil([&] { return log().find("Сесия закрыта") != std::string::npos; }, 3000)) << log();
  Settle();

  // The tiles are the last file's units, each named on its tile.
  const File& last = backlog.back();
  ASSERT_EQ(Form1->plitki.size(), std::size_t(console::spisok_ustroistv.Count()));
  for (const std::string& n : last.numbers) EXPECT_GE(console::naiti_ustroistvo(rtl::Utf8ToString(n), 0), 0) << n;
  for (const std::string& n : backlog[backlog.size() - 2].numbers) {
    if (std::find(last.numbers.begin(), last.numbers.end(), n) == last.numbers.end()) {
      EXPECT_LT(console::naiti_ustroistvo(rtl::Utf8ToString(n), 0), 0) << n << " of an earlier file";
    }
  }

  // The FTP log holds every file's text (the listing named them all before), in the order read, each after the
  // time it was logged, and the end.
  const std::string text = log();
  std::size_t at = 0;
  for (const File& file : backlog) {
    const std::string head = file.text.substr(0, file.text.find('\r'));
    const std::size_t shown = text.find(" " + head + "\r\n", at);
    ASSERT_NE(shown, std::string::npos) << file.name;
    EXPECT_EQ(text[shown - 3], ':') << "a time stamp before " << file.name;
    at = shown;
  }
  EXPECT_NE(text.find("Всё прочитано", at), std::string::npos);

  // On the screen: the log shows its end, and the wheel takes it back and forth over what the session logged.
  forms::TControl* memo = Form1->sMemo3;
  const int lines = Form1->sMemo3->Lines()->Count();
  const int end = FirstVisibleLine(memo);
  EXPECT_GT(end, 0);
  EXPECT_GT(end + 30, lines) << "the last lines in view";
  Turn(Centre(memo), -5);
  Settle();
  EXPECT_LT(FirstVisibleLine(memo), end) << "the wheel scrolls the log back";
  Turn(Centre(memo), 10);
  Settle();
  EXPECT_EQ(FirstVisibleLine(memo), end) << "and forward to its end";
  EXPECT_EQ(DifferingFromImage(Form1->Handle()), 0) << "the screen shows the window as it painted itself";
}

}  // namespace
}  // namespace xtest
