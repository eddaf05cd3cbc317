// The FTP window's poll against a loopback server: the files of the device in time-stamp order reach the model's
// parsers and the tiles, old files are deleted only when asked, and a server that stops answering loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "console/Kontroller.h"
#include "console/Razbor.h"
#include "console/RedFTP.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/win/dialog.h"
#include "platform/win/winuser.h"
#include "support/model_fixture.h"
#include "tests/ftp/ftpserver.h"

namespace console::test {
namespace {

namespace clk = rtl::clock;
using rtl::String;

// The controller's status: an LTR40 at 12:00:05 with a Дилок 7Т number 001.
constexpr char kStatus[] = "$LTRT10120005\r0001a\r";
// A whole status naming `count` Дилок 7Т units.
std::string Crowded(int count) {
  std::string text = "$LTRT10120005\r";
  for (int n = 1; n <= count; ++n) text += "0" + std::to_string(1000 + n).substr(1) + "a\r";
  return text;
}
// An event for a ГЕЛТА number 004 (added by the event list).
constexpr char kEvents[] = "1000055004\r";

class FtpWindowTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    display::Headless();
    clk::UseVirtualTime(true);
    clk::SetAutoAdvance(true);
    clk::SetVirtualLocalTime(rtl::EncodeDate(2023, 10, 5) + rtl::EncodeTime(16, 0, 0, 0));
    forms::Application->Initialize();
    static bool started = [] { return tmx::StartSocketLibrary(), true; }();
    (void)started;
    SozdatLTR(u"89161234567");
    server = std::make_unique<ftptest::FtpServer>();
    ASSERT_GT(server->Port(), 0);
    ftp_status.lampa = [this](forms::TColor c) { lamp.push_back(c); };
    ftp_status.panel = [this](int i, const String& t) {
      (i == 6 ? panel6 : panel7) = t;
      if (i == 7 && !t.empty() && onFetch) onFetch();
    };
    Form6 = new TForm6(nullptr);
    Form6->AfterConstruction();
    nastroiki_ftp.adres.set("127.0.0.1");
    nastroiki_ftp.port.set(rtl::StringToAnsi(server->PortText()));
    nastroiki_ftp.login.set("user");
    nastroiki_ftp.parol.set("secret");
    nastroiki_ftp.papka.set("/");
    nastroiki_ftp.imya_ustroistva.set("dev1");
    nastroiki_ftp.razreshit_chtenie = true;
  }
  void TearDown() override {
    if (Form6) Form6->Free();  // none when the server did not start
    ftp_status = {};
    server.reset();
    clk::SetAutoAdvance(false);
    clk::UseVirtualTime(false);
    ModelTest::TearDown();
  }
  // From now on, the commands the client sends that begin with one of the verbs, in order.
  const std::vector<String>& RecordCommands(std::vector<String> verbs) {
    Form6->FtpClient1->OnCommand = [this, verbs = std::move(verbs)](rtl::TObject*, String& cmd) {
      for (const String& verb : verbs)
        if (cmd.starts_with(verb)) sent_.push_back(cmd);
    };
    return sent_;
  }
  std::vector<String> sent_;

  // Lets the poll timer fire and runs the session it starts until QUIT has turned the lamp red.
  // A session still open giveUpMs (virtual) later, while the clock runs for a frozen server, fails the test.
  void Poll(std::uint64_t ms, std::uint64_t giveUpMs = 600000) {
    std::size_t reds = std::count(lamp.begin(), lamp.end(), forms::clRed);
    clk::Advance(ms);
    const std::uint64_t giveUp = clk::NowMs() + giveUpMs;
    win::MSG m;
    while (std::count(lamp.begin(), lamp.end(), forms::clRed) == std::ptrdiff_t(reds)) {
      if (clk::NowMs() > giveUp) {
        ADD_FAILURE() << "the session did not end with QUIT";
        return;
      }
      if (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE))
        win::DispatchMessageW(&m);
      else
        win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1000, win::QS_ALLINPUT);
    }
  }
  std::vector<String> FtpLog() const {
    std::vector<String> out;
    for (auto& [log, text] : view.lines)
      if (log == Log::Ftp) out.push_back(text);
    return out;
  }
  int Count(const String& line) const {
    auto l = FtpLog();
    return int(std::count(l.begin(), l.end(), line));
  }

  std::unique_ptr<ftptest::FtpServer> server;
  std::vector<forms::TColor> lamp;
  String panel6 = u"?", panel7 = u"?";
  std::function<void()> onFetch;
};

TEST_F(FtpWindowTest, PollFetchesTheDevicesFilesInOrderAndDeletesOldOnesOnlyWhenAsked) {
  server->Write("dev1-231005143000.mtc", kStatus);  // old; the same second as the event list
  server->Write("dev1-231005143000.err", kEvents);  // old
  server->Write("dev1-231005155900.mtc", kStatus);  // under an hour old
  server->Write("DEV1-231005143000.mtc", kStatus);  // another device (names are case-sensitive)
  server->Write("dev1.mtc", kStatus);               // no time stamp
  server->Write("dev1-231005143000.txt", kStatus);  // neither kind
  server->Write("dev1-23100514300x.err", kEvents);  // time stamp that does not convert

  Poll(10000);  // the first tick comes 10 s after start-up
  auto log = FtpLog();
  auto at = [&](const String& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
  // Listed in sorted order; both files of the same second are read, the event list first.
  ASSERT_LT(at(u"dev1-231005143000.err"), std::ptrdiff_t(log.size())) << "not fetched";
  EXPECT_LT(at(u"dev1-231005143000.err"), at(u"dev1-231005143000.mtc"));
  EXPECT_LT(at(u"dev1-231005143000.mtc"), at(u"dev1-231005155900.mtc"));
  EXPECT_EQ(Count(u"Всё прочитано"), 1);
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 3);
  EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clLime, forms::clRed}));
  EXPECT_EQ(panel6, u"");
  EXPECT_EQ(panel7, u"");
  // The status reached the model and the tiles.
  EXPECT_EQ(devices(), "9:,0:001");                   // the later status replaced the device of the event list
  EXPECT_EQ(value(ustroistvo(1).id, 0), "12:00:05");  // the Дилок 7Т tile shows the controller time
  EXPECT_EQ(view.rebuilds, 1);                        // one for the files of the session, after the last
  // Deletion off: everything stays.
  for (auto* n : {"dev1-231005143000.mtc", "dev1-231005143000.err", "dev1-231005155900.mtc"})
    EXPECT_TRUE(server->Exists(n));

  // The next session fetches nothing new, only the event list again for what its upload may have added; with
  // deletion on it removes the old files it has read whole, only those.
  nastroiki_ftp.stirat_prochitannye = true;
  Poll(30000);
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 4) << "the event list again, for what its upload may have added";
  EXPECT_EQ(Count(u"Запрос DeleAsync Конец."), 1);
  EXPECT_FALSE(server->Exists("dev1-231005143000.mtc"));
  EXPECT_TRUE(server->Exists("dev1-231005143000.err"));
  EXPECT_TRUE(server->Exists("dev1-231005155900.mtc"));
  EXPECT_TRUE(server->Exists("dev1-23100514300x.err"));  // never read, so never deleted
  EXPECT_TRUE(server->Exists("DEV1-231005143000.mtc"));
}

TEST_F(FtpWindowTest, ANewFileIsDeletedRightAfterItWasReadWhenItIsOld) {
  nastroiki_ftp.stirat_prochitannye = true;
  server->Write("dev1-231005143000.mtc", kStatus);
  Poll(10000);
  EXPECT_EQ(devices(), "9:,0:001");
  EXPECT_FALSE(server->Exists("dev1-231005143000.mtc"));
}

// An event list naming thousands of devices, more than a controller relays, is still a list that was read: its
// events of the devices that fit are parsed, those of the others skipped with one line in the event log, and it
// is counted as read and deleted as any other once it has not grown for an hour, never read again.
TEST_F(FtpWindowTest, AnEventListNamingMoreDevicesThanTheBoundIsReadAndDeletedOnce) {
  nastroiki_ftp.stirat_prochitannye = true;
  const std::vector<String>& sent = RecordCommands({u"RETR", u"DELE"});
  std::string list;
  for (int n = 0; n < 3000; ++n)
    list += "100005" + std::string(1, "035"[n % 3]) + std::to_string(1000 + n / 3).substr(1) + "\r";
  server->Write("dev1-231005143000.err", list);
  Poll(10000);
  Poll(60 * 60000);
  Poll(30000);
  EXPECT_EQ(sent, (std::vector<String>{u"RETR dev1-231005143000.err", u"RETR dev1-231005143000.err",
                                       u"DELE dev1-231005143000.err"}));
  EXPECT_FALSE(server->Exists("dev1-231005143000.err"));
  EXPECT_EQ(spisok_ustroistv.Count(), predel_ustroistv + 1);
  EXPECT_EQ(Count(u"Всё прочитано"), 3);
  int skipped = 0;
  for (auto& [log, text] : view.lines)
    skipped +=
        log == Log::Sobytiya && text == u"Список событий называет устройства сверх 99, их события не разобраны: 2901";
  EXPECT_EQ(skipped, 1);
}

TEST_F(FtpWindowTest, AServerThatStopsAnsweringLosesNoFileAndTheNextPollStartsOver) {
  nastroiki_ftp.stirat_prochitannye = true;
  server->Write("dev1-231005143000.mtc", kStatus);
  onFetch = [this] {
    onFetch = nullptr;
    server->Freeze();
    server->AllowTime(true);  // the 60 s time-out runs on the virtual clock
  };
  std::uint64_t start = clk::NowMs();
  Poll(10000);
  EXPECT_GE(clk::NowMs() - start, 70000u);
  EXPECT_EQ(Count(u"Ошибка = 426 (426 Timeout)"), 1);
  EXPECT_EQ(devices(), "9:");  // nothing parsed
  EXPECT_FALSE(Form6->FtpClient1->Connected());
  server->AllowTime(false);
  server->Resume();

  Poll(30000);
  EXPECT_EQ(devices(), "9:,0:001");  // fetched again by the next session
  EXPECT_FALSE(server->Exists("dev1-231005143000.mtc"));
}

// A file uploaded late, with a time stamp older than the newest file read, is not read (only newer files are), and
// with deletion on it is not deleted either, however old: only files this program has fetched are deleted.
TEST_F(FtpWindowTest, ALateUploadOlderThanTheNewestFileReadIsNeverDeletedUnread) {
  nastroiki_ftp.stirat_prochitannye = true;
  server->Write("dev1-231005155900.mtc", kStatus);  // under an hour old: read and kept
  Poll(10000);
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 1);
  server->Write("dev1-231005143000.err", kEvents);  // an hour old, uploaded after the newer file was read
  Poll(30000);
  Poll(30000);
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 1);
  EXPECT_EQ(Count(u"Запрос DeleAsync Конец."), 0);
  EXPECT_TRUE(server->Exists("dev1-231005143000.err"));
  EXPECT_TRUE(server->Exists("dev1-231005155900.mtc"));
}

// A folder named like a state file is refused on every fetch ("550 Is a directory"). After three refusals in a row
// it is logged and passed over, whatever else the sessions fetch (an event list before it, fetched again by each):
// the newer file is read (and, being old, deleted), and the folder is never deleted.
TEST_F(FtpWindowTest, ANameThatCannotBeFetchedNoLongerHoldsBackNewerFiles) {
  nastroiki_ftp.stirat_prochitannye = true;
  const std::vector<String>& sent = RecordCommands({u"RETR", u"DELE"});
  const struct {
    const char *list, *stuck, *newer;
  } cases[] = {
      {nullptr, "dev1-231005140000.mtc", "dev1-231005141000.mtc"},
      {"dev1-231005142000.err", "dev1-231005143000.mtc", "dev1-231005144000.mtc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stuck);
    std::filesystem::create_directory(server->Root() + "/" + c.stuck);
    if (c.list) server->Write(c.list, kEvents);
    server->Write(c.newer, kStatus);
    const String stuck = rtl::AnsiToString(c.stuck), newer = rtl::AnsiToString(c.newer);
    const String skipped = u"Файл " + stuck + u" не удаётся прочитать 3 раза подряд: он пропущен и оставлен на сервере";
    std::vector<String> expected;
    view.lines.clear();
    sent_.clear();
    for (int session = 1; session <= 5; ++session) {
      Poll(c.list == cases[0].list && session == 1 ? 10000 : 30000);
      if (c.list) expected.push_back(u"RETR " + rtl::AnsiToString(c.list));
      if (session <= 3) expected.push_back(u"RETR " + stuck);
      if (session == 4) expected.insert(expected.end(), {u"RETR " + newer, u"DELE " + newer});
      EXPECT_EQ(Count(skipped), session < 3 ? 0 : 1) << session;
    }
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(std::filesystem::is_directory(server->Root() + "/" + c.stuck));
  }
  EXPECT_EQ(devices(), "9:,0:001");
}

// A file whose every fetch fails, however it fails, is passed over after three failed fetches: logged, left on the
// server, never deleted; a newer file is read by the next session. A state file cut short with a 226, or an event
// list that comes empty, is not parsed (the tiles keep the last whole state) and not deleted. A frozen data
// connection fails by the client's time-out; the clock runs only while the frozen fetch waits.
TEST_F(FtpWindowTest, AFileWhoseEveryFetchFailsIsPassedOverAfterThree) {
  nastroiki_ftp.stirat_prochitannye = true;
  razbor_sostoyaniya(rtl::AnsiToString(kStatus));
  const std::vector<String>& sent = RecordCommands({u"RETR", u"DELE"});
  bool frozen = false;
  auto record = Form6->FtpClient1->OnCommand;
  Form6->FtpClient1->OnCommand = [&](rtl::TObject* s, String& cmd) {
    frozen = false;
    record(s, cmd);
  };
  Form6->FtpClient1->OnResponse = [&](rtl::TObject*) {
    frozen |= Form6->FtpClient1->LastResponse().starts_with(u"150 frozen");
  };
  server->AllowTimeWhen([&] { return frozen; });
  const struct {
    const char *mode, *bad, *good;
    const char16_t* failure;  // logged on each failed fetch
  } cases[] = {
      {"cut", "dev1-231005141000.mtc", "dev1-231005141500.mtc",
       u"Файл dev1-231005141000.mtc получен не целиком: он не разобран и оставлен на сервере"},
      {"426", "dev1-231005142000.mtc", "dev1-231005142500.mtc", u"Код состояния = 426"},
      {"freeze", "dev1-231005143000.err", "dev1-231005143500.mtc", u"Ошибка = 426 (426 Timeout)"},
      // No script of the server's: the file is served as it is, empty.
      {"empty", "dev1-231005144000.err", "dev1-231005144500.mtc",
       u"Файл dev1-231005144000.err получен не целиком: он не разобран и оставлен на сервере"},
      // Whole, but naming more devices than a controller relays: its parser refuses it.
      {"crowded", "dev1-231005145000.mtc", "dev1-231005145500.mtc",
       u"Файл dev1-231005145000.mtc не разобран: он оставлен на сервере"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string_view mode = c.mode;
    server->Write(c.bad, mode == "empty" ? "" : mode == "crowded" ? Crowded(predel_ustroistv + 1) : kStatus);
    server->Write(".retr", std::string(c.bad) + " " + c.mode + "\n");
    view.lines.clear();
    sent_.clear();
    const String bad = rtl::AnsiToString(c.bad), good = rtl::AnsiToString(c.good);
    const String skipped = u"Файл " + bad + u" не удаётся прочитать 3 раза подряд: он пропущен и оставлен на сервере";
    for (int session = 1; session <= 3; ++session) {
      Poll(30000);
      EXPECT_EQ(Count(c.failure), session);
      EXPECT_EQ(devices(), "9:,0:001") << "a cut state file is not parsed";
      EXPECT_TRUE(server->Exists(c.bad));
    }
    EXPECT_EQ(Count(skipped), 1);
    server->Write(c.good, kStatus);
    Poll(30000);
    Poll(30000);
    EXPECT_EQ(sent,
              (std::vector<String>{u"RETR " + bad, u"RETR " + bad, u"RETR " + bad, u"RETR " + good, u"DELE " + good}));
    EXPECT_TRUE(server->Exists(c.bad));
    EXPECT_FALSE(server->Exists(c.good));
    EXPECT_EQ(Count(u"Всё прочитано"), 2);
  }
  server->AllowTimeWhen(nullptr);
}

// A file read while the controller is still uploading it: a state file that comes empty is not parsed, not counted
// as read and not deleted, and the next session reads it whole, parses it once and only then deletes it (it is an
// hour old). Nothing marks where an event list ends, and an upload may stall for longer than a poll: the whole lines
// that have come are parsed at once, the lines added since are parsed by a later session (a partial last line waits
// for its end, an LF for the CR parsed before it), and a list counts as read, and is deleted, only once it has not
// grown for an hour. So every event is parsed once, and none is deleted unparsed, with deletion on or off.
TEST_F(FtpWindowTest, AFileReadWhileItIsUploadedIsReadWholeAndDeletedOnlyOnceItIsComplete) {
  std::vector<String> parsed;  // the events, as the ГЕЛТА kind's parser is handed them
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&parsed, base = gelta.Sostoyanie](const String& line, const String& time) {
    parsed.push_back(bez_cr(line));
    if (base) base(line, time);
  };
  std::vector<String> sent;  // RETR and DELE, a DELE with the number of events parsed before it
  Form6->FtpClient1->OnCommand = [&](rtl::TObject*, String& cmd) {
    if (cmd.starts_with(u"RETR")) sent.push_back(cmd);
    if (cmd.starts_with(u"DELE")) sent.push_back(cmd + u" after " + rtl::IntToStr(int(parsed.size())));
  };
  std::string six;  // six events of ГЕЛТА 001 to 006
  for (int n = 1; n <= 6; ++n) six += "10000" + std::to_string(n) + "500" + std::to_string(n) + "\r\n";
  const std::vector<String> sixParsed = {u"5001", u"5002", u"5003", u"5004", u"5005", u"5006"};
  const std::size_t line = six.size() / 6;
  const struct {
    const char* name;
    std::string first, whole;  // on the server in the first sessions, and from the session after them on
    int stalled;               // the sessions that find it as first
    bool deletion;
    std::vector<String> parsed;
    int fetches;  // of the name, over all the sessions
  } cases[] = {
      {"dev1-231005143000.mtc", "", kStatus, 1, true, {}, 2},
      {"dev1-231005144000.err", "", kEvents, 1, true, {u"5004"}, 4},
      {"dev1-231005145000.err", six.substr(0, 2 * line), six, 1, true, sixParsed, 4},
      {"dev1-231005145500.err", six.substr(0, 2 * line + 5), six, 1, true, sixParsed, 4},  // cut in a line
      {"dev1-231005145700.err", six.substr(0, 2 * line), six, 2, true, sixParsed, 5},      // stalled over a poll
      // Deletion off last: turned on, it would delete these once they are read.
      {"dev1-231005150000.err", six.substr(0, 2 * line), six, 1, false, sixParsed, 4},
      {"dev1-231005150500.err", six.substr(0, 3 * line - 1), six, 1, false, sixParsed, 4},  // the LF yet to come
      {"dev1-231005151000.err", six.substr(0, 2 * line), six, 2, false, sixParsed, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nastroiki_ftp.stirat_prochitannye = c.deletion;
    const String name = rtl::AnsiToString(c.name);
    server->Write(c.name, c.first);
    parsed.clear();
    sent.clear();
    view.lines.clear();
    for (int session = 1; session <= c.stalled; ++session)
      Poll(c.name == cases[0].name && session == 1 ? 10000 : 30000);
    if (c.first.empty()) {
      EXPECT_EQ(Count(u"Файл " + name + u" получен не целиком: он не разобран и оставлен на сервере"), 1);
    }
    EXPECT_TRUE(server->Exists(c.name));
    server->Write(c.name, c.whole);
    Poll(30000);
    Poll(30000);
    EXPECT_EQ(server->Exists(c.name), std::string_view(c.name).ends_with(".err") || !c.deletion)
        << "a list's upload may go on";
    Poll(60 * 60000);  // an hour later
    Poll(30000);
    std::vector<String> expected(std::size_t(c.fetches), u"RETR " + name);
    if (c.deletion) expected.push_back(u"DELE " + name + u" after " + rtl::IntToStr(int(c.parsed.size())));
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(parsed, c.parsed) << "each event parsed once";
    // What came is logged once, the first part and then what was added to it.
    if (!c.first.empty()) {
      EXPECT_EQ(Count(rtl::AnsiToString(c.first)), 1);
    }
    EXPECT_EQ(Count(rtl::AnsiToString(c.whole.substr(c.first.size()))), 1);
    EXPECT_EQ(server->Exists(c.name), !c.deletion);
  }
}

// Event lists read in part are fetched again by each session up to a bound: past it, the one quiet the longest is
// left on the server as it was read, neither fetched again nor deleted, and the log says so.
TEST_F(FtpWindowTest, EventListsFetchedAgainAreBounded) {
  nastroiki_ftp.stirat_prochitannye = true;
  const std::vector<String>& sent = RecordCommands({u"RETR", u"DELE"});
  std::vector<String> names;
  for (std::size_t i = 0; i <= TForm6::kMaxDopisyvaemyh; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "dev1-23100512%02zu%02zu.err", i / 60, i % 60);
    server->Write(name, kEvents);
    names.push_back(u"RETR " + rtl::AnsiToString(name));
  }
  Poll(10000);
  EXPECT_EQ(sent, names);
  sent_.clear();
  Poll(30000);
  EXPECT_EQ(sent, std::vector<String>(names.begin() + 1, names.end()));
  sent_.clear();
  Poll(60 * 60000);
  EXPECT_EQ(sent.size(), 2 * TForm6::kMaxDopisyvaemyh) << "each fetched a last time and deleted";
  EXPECT_TRUE(server->Exists("dev1-231005120000.err"));
  EXPECT_EQ(Count(u"Файл dev1-231005120000.err больше не дочитывается: дочитываются не более " +
                  rtl::IntToStr(int(TForm6::kMaxDopisyvaemyh)) +
                  u" списков событий, а он не рос дольше других; строки, добавленные в него позже, не будут прочитаны"),
            1);
}

// Event lines of ГЕЛТА 001, each of its own time: the lines first to first + count - 1 of a list, 12 bytes each.
std::string EventLines(int first, int count) {
  std::string text;
  char line[16];
  for (int n = first; n < first + count; ++n) {
    std::snprintf(line, sizeof line, "1%d%02d%02d5001\r\n", n / 3600 % 10, n / 60 % 60, n % 60);
    text += line;
  }
  return text;
}

// Times of the events of EventLines(first, count), as their parser is handed them.
std::vector<String> EventTimes(int first, int count) {
  std::vector<String> times;
  char time[16];
  for (int n = first; n < first + count; ++n) {
    std::snprintf(time, sizeof time, "1%d:%02d:%02d", n / 3600 % 10, n / 60 % 60, n % 60);
    times.push_back(rtl::AnsiToString(time));
  }
  return times;
}

// A list followed is fetched whole by each session, and only the lines added since are parsed: a cut line once it
// has ended, nothing of a list that has not grown. Each event is parsed once.
TEST_F(FtpWindowTest, AnEventListFollowedIsFetchedWholeAndOnlyItsNewLinesParsed) {
  std::map<String, int> parsed;  // times of the events, as the ГЕЛТА kind's parser is handed them
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&parsed, base = gelta.Sostoyanie](const String& line, const String& time) {
    ++parsed[time];
    if (base) base(line, time);
  };
  std::vector<std::int64_t> got;  // bytes each fetch brought
  const auto done = Form6->FtpClient1->OnRequestDone;
  Form6->FtpClient1->OnRequestDone = [&, done](rtl::TObject* s, tmx::TFtpRequest rq, std::uint16_t e) {
    if (e == 0 && rq == tmx::TFtpRequest::ftpGetAsync) got.push_back(Form6->FtpClient1->ByteCount());
    done(s, rq, e);
  };
  const std::vector<String>& sent = RecordCommands({u"REST", u"RETR"});
  const String a = u"RETR dev1-231005150000.err", b = u"RETR dev1-231005150100.err";
  const std::string first = EventLines(0, 2000), second = EventLines(3000, 10);  // 24000 and 120 bytes
  // A cut in a line: the 2000 lines are parsed, the rest waits.
  server->Write("dev1-231005150000.err", first + "10");
  server->Write("dev1-231005150100.err", second);
  const struct {
    std::string a;  // the first list from this session on; the second does not grow
    std::vector<std::int64_t> got;
  } sessions[] = {
      {first + "10", {24002, 120}},
      {first + EventLines(2000, 12).substr(0, 24), {24024, 120}},  // its cut line ended and one more
      {"", {24024, 120}},
  };
  std::uint64_t tick = 10000;  // to the poll timer's first tick, then between ticks
  for (const auto& session : sessions) {
    if (!session.a.empty()) server->Write("dev1-231005150000.err", session.a);
    sent_.clear();
    got.clear();
    Poll(std::exchange(tick, 30000));
    EXPECT_EQ(sent, (std::vector<String>{a, b}));
    EXPECT_EQ(got, session.got);
  }
  EXPECT_EQ(parsed.size(), 2012u);
  EXPECT_TRUE(std::all_of(parsed.begin(), parsed.end(), [](const auto& p) { return p.second == 1; }))
      << "each event parsed once";
}

// A list followed by a server that answers REST wrongly, or that changes under the same name between sessions
// (replaced, shorter or not, its beginning changed, emptied while it is uploaded again): the session sends no
// REST, each event that has been on the server is parsed once and none is lost, a newer state file's values are
// not overwritten by a list's events parsed again, and the list is deleted only once it has not changed for an
// hour, all of its events parsed, and never while it is empty.
TEST_F(FtpWindowTest, AFollowedEventListIsParsedOnceWhateverTheServerOrTheFileDoes) {
  std::map<String, int> parsed;  // times of the events, as the ГЕЛТА kind's parser is handed them
  String last = u"?";            // the time of the last line handed to it: empty for a state file's
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&](const String& line, const String& time) {
    if (!time.empty()) ++parsed[time];
    last = time;
  };
  std::vector<String> sent;  // REST, RETR and DELE, a DELE with the number of events parsed before it
  Form6->FtpClient1->OnCommand = [&](rtl::TObject*, String& cmd) {
    if (cmd.starts_with(u"REST") || cmd.starts_with(u"RETR")) sent.push_back(cmd);
    if (cmd.starts_with(u"DELE")) sent.push_back(cmd + u" after " + rtl::IntToStr(int(parsed.size())));
  };
  const String list = u"dev1-231005150000.err";
  const auto E = EventLines;
  const struct {
    const char* what;
    const char* rest;  // the server's answer to REST, without taking the position; none for a server that takes it
    std::vector<std::string> versions;        // the list in the sessions that follow it
    std::vector<std::pair<int, int>> events;  // those parsed: first and count for EventLines
    bool deleted = true;                      // once it has not changed for an hour
  } cases[] = {
      {"a server that takes REST", "", {E(0, 3) + "10", E(0, 6), E(0, 6)}, {{0, 6}}},
      {"a server that says 350 and sends the whole file", "350 Restarting.", {E(0, 3), E(0, 6), E(0, 6)}, {{0, 6}}},
      {"a server that answers REST 200", "200 Ignored.", {E(0, 3), E(0, 6), E(0, 6)}, {{0, 6}}},
      {"a server without REST", "502 Command not implemented.", {E(0, 3), E(0, 6), E(0, 6)}, {{0, 6}}},
      {"replaced by a shorter list", "", {E(0, 14), E(100, 10)}, {{0, 14}, {100, 10}}},
      {"its beginning changed", "", {E(0, 6), E(50, 1) + E(1, 5) + E(6, 2)}, {{0, 8}, {50, 1}}},
      {"replaced by one that keeps its last lines", "", {E(0, 6), E(3, 6)}, {{0, 9}}},
      {"emptied for three sessions, then uploaded again", "", {E(0, 4), "", "", "", E(0, 6)}, {{0, 6}}},
      {"emptied, and left so", "", {E(0, 4), ""}, {{0, 4}}, false},
  };
  std::uint64_t tick = 10000;  // to the poll timer's first tick, then between ticks
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server = std::make_unique<ftptest::FtpServer>();
    nastroiki_ftp.port.set(rtl::StringToAnsi(server->PortText()));
    if (*c.rest) server->Write(".rest", c.rest);
    Form6->FormShow(nullptr);
    Form6->sButton1Click(nullptr);  // "ОК": what was read of another server is forgotten
    nastroiki_ftp.stirat_prochitannye = true;
    parsed.clear();
    sent.clear();
    std::map<String, int> expected;  // each once
    for (const auto& [first, count] : c.events)
      for (const String& time : EventTimes(first, count)) expected[time] = 1;
    for (const std::string& version : c.versions) {
      server->Write(rtl::StringToAnsi(list), version);
      Poll(std::exchange(tick, 30000));
    }
    // A newer state file names the ГЕЛТА: its values stand until a newer file changes them.
    server->Write("dev1-231005150000.mtc", "$LTRT10120005\r5001a\r");
    Poll(30000);
    Poll(60 * 60000);  // an hour later: the list has not changed for an hour
    Poll(30000);
    EXPECT_EQ(parsed, expected);
    EXPECT_EQ(last, u"") << "the state file's values stand";
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const String& s) { return s.starts_with(u"REST"); }), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), u"DELE " + list + u" after " + rtl::IntToStr(int(expected.size()))),
              c.deleted ? 1 : 0);
    EXPECT_EQ(server->Exists(rtl::StringToAnsi(list)), !c.deleted);
  }
}

// The console stopped (killed) while it follows a list keeps nothing of it: the next run reads the list whole, as
// every file on the server, and nothing of it was deleted before it was read whole, so no event is lost.
TEST_F(FtpWindowTest, AListFollowedWhenTheConsoleStopsIsReadWholeByTheNextRun) {
  std::map<String, int> parsed;  // times of the events, as the ГЕЛТА kind's parser is handed them
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&parsed](const String&, const String& time) { ++parsed[time]; };
  nastroiki_ftp.stirat_prochitannye = true;
  server->Write("dev1-231005150000.err", EventLines(0, 3) + "10");
  Poll(10000);
  EXPECT_EQ(parsed.size(), 3u);
  const NastroikiFtp settings = nastroiki_ftp;
  Form6->Free();  // the run ends between two sessions
  Form6 = new TForm6(nullptr);
  Form6->AfterConstruction();
  nastroiki_ftp = settings;
  parsed.clear();
  server->Write("dev1-231005150000.err", EventLines(0, 6));
  Poll(10000);
  Poll(60 * 60000);
  Poll(30000);
  EXPECT_EQ(parsed.size(), 6u);
  EXPECT_TRUE(std::all_of(parsed.begin(), parsed.end(), [](const auto& p) { return p.second == 1; }));
  EXPECT_FALSE(server->Exists("dev1-231005150000.err")) << "deleted once read whole";
}

// Each list followed is fetched whole again, and a session fetches again only as many bytes of them as its bound
// allows, one list at least: the lists are taken by how long ago they were last fetched, those left are named in the
// FTP log, and the next session takes them first. Every event added is parsed once, none is lost.
TEST_F(FtpWindowTest, WhatASessionFetchesAgainIsBoundedAndWhatItLeavesComesFirstNext) {
  std::map<String, int> parsed;  // times of the events, as the ГЕЛТА kind's parser is handed them
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&parsed](const String&, const String& time) { ++parsed[time]; };
  const std::vector<String>& sent = RecordCommands({u"RETR"});
  Form6->MaxPovtorBytes = 4000;  // three lists of 1200 bytes, not four
  const auto name = [](int i) { return "dev1-2310051500" + std::to_string(10 + i) + ".err"; };
  const auto retr = [&name](std::vector<int> lists) {
    std::vector<String> out;
    for (int i : lists) out.push_back(u"RETR " + rtl::AnsiToString(name(i)));
    return out;
  };
  const auto left = [&name](std::vector<int> lists) {
    String out = u"Списки событий оставлены до следующего опроса (за опрос заново получается не более 3 КБ): ";
    for (int i : lists) out += rtl::AnsiToString(name(i)) + (i == lists.back() ? u"" : u", ");
    return out;
  };
  for (int i = 0; i < 5; ++i) server->Write(name(i), EventLines(1000 * i, 100));
  Poll(10000);
  EXPECT_EQ(sent, retr({0, 1, 2, 3, 4}));
  // Each grows by a line before each session.
  const struct {
    std::vector<int> fetched, left;
  } sessions[] = {{{0, 1, 2}, {3, 4}}, {{0, 3, 4}, {1, 2}}, {{0, 1, 2}, {3, 4}}};
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 5; ++i) server->Write(name(i), EventLines(1000 * i, 101 + s));
    sent_.clear();
    view.lines.clear();
    Poll(30000);
    EXPECT_EQ(sent, retr(sessions[s].fetched));
    EXPECT_EQ(Count(left(sessions[s].left)), 1);
  }
  // The lists fetched last have had their last line parsed; those left have it yet to come.
  EXPECT_EQ(parsed.size(), 3 * 103u + 2 * 102u);
  EXPECT_TRUE(std::all_of(parsed.begin(), parsed.end(), [](const auto& p) { return p.second == 1; }));
}

// The lines remembered of the lists followed, to know them again in a list replaced under the same name, are
// bounded: past the bound on all of them the list quiet the longest is followed no more; past a list's own bound
// on the lines of its earlier contents the oldest are forgotten, and such a line met again is parsed again. The
// FTP log says each.
TEST_F(FtpWindowTest, TheLinesRememberedOfListsFollowedAreBounded) {
  std::map<String, int> parsed;  // times of the events, as the ГЕЛТА kind's parser is handed them
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&parsed](const String&, const String& time) { ++parsed[time]; };
  const std::vector<String>& sent = RecordCommands({u"RETR"});
  const auto E = EventLines;
  Form6->MaxStrok = 10;
  server->Write("dev1-231005150100.err", E(100, 6));
  server->Write("dev1-231005150200.err", E(200, 6));
  Poll(10000);
  EXPECT_EQ(Count(u"Файл dev1-231005150100.err больше не дочитывается: дочитываются не более 10 строк списков "
                  u"событий, а он не рос дольше других; строки, добавленные в него позже, не будут прочитаны"),
            1);
  server->Write("dev1-231005150100.err", E(100, 7));
  sent_.clear();
  Poll(30000);
  EXPECT_EQ(sent, std::vector<String>{u"RETR dev1-231005150200.err"});
  Form6->MaxStrok = TForm6::kMaxStrok;

  Form6->MaxPrezhnih = 4;
  const std::string list = "dev1-231005150300.err";
  for (const std::string& version : {E(0, 4), E(10, 4), E(20, 4), E(0, 1) + E(10, 1) + E(20, 1) + E(30, 1)}) {
    server->Write(list, version);
    Poll(30000);
  }
  std::map<String, int> expected;  // each once, save the one whose key was forgotten
  for (const auto& [first, count] : {std::pair{100, 6}, {200, 6}, {0, 4}, {10, 4}, {20, 4}, {30, 1}})
    for (const String& time : EventTimes(first, count)) expected[time] = 1;
  expected[EventTimes(0, 1)[0]] = 2;
  EXPECT_EQ(parsed, expected);
  EXPECT_EQ(Count(u"Файл dev1-231005150300.err: из строк его прежнего содержимого помнятся только последние 4; более "
                  u"старые, если появятся в нём снова, будут разобраны снова"),
            2);
}

// 70 lists met within the hour, each read while its last line was still being uploaded: every event of every list
// is parsed, none is dropped.
TEST_F(FtpWindowTest, SeventyListsWithinTheHourLoseNoEvent) {
  int parsed = 0;
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&parsed, base = gelta.Sostoyanie](const String& line, const String& time) {
    ++parsed;
    if (base) base(line, time);
  };
  const auto name = [](int i) {
    char text[32];
    std::snprintf(text, sizeof text, "dev1-231005%02d%02d00.err", 14 + i / 60, i % 60);
    return std::string(text);
  };
  for (int i = 0; i < 70; ++i) server->Write(name(i), EventLines(2 * i, 2).substr(0, 18));
  Poll(10000);
  EXPECT_EQ(parsed, 70);
  for (int i = 0; i < 70; ++i) server->Write(name(i), EventLines(2 * i, 2));
  Poll(30000);
  Poll(60 * 60000);
  Poll(30000);
  EXPECT_EQ(parsed, 140);
}

// Names stamped ahead of the console's clock (16:00): one in 2099, and those of a controller whose clock runs an
// hour fast. Each is read once, even after the clock has passed its stamp; neither stops the files stamped before
// it, uploaded later, from being read.
TEST_F(FtpWindowTest, NamesStampedAheadOfTheClockAreReadOnceAndHoldNothingBack) {
  const std::vector<String>& sent = RecordCommands({u"RETR"});
  const struct {
    std::vector<const char*> upload;
    std::vector<const char16_t*> read;
    std::uint64_t after = 30000;  // since the step before
  } steps[] = {
      {{"dev1-991231235959.mtc", "dev1-231005150000.mtc"},
       {u"RETR dev1-231005150000.mtc", u"RETR dev1-991231235959.mtc"}},
      // An event list: fetched again by each session until it has not grown for an hour, wherever the marker is.
      {{"dev1-231005153000.err"}, {u"RETR dev1-231005153000.err"}},
      // A controller an hour fast.
      {{"dev1-231005170000.mtc"}, {u"RETR dev1-231005153000.err", u"RETR dev1-231005170000.mtc"}},
      {{"dev1-231005170030.mtc", "dev1-231005154500.mtc"},
       {u"RETR dev1-231005153000.err", u"RETR dev1-231005154500.mtc", u"RETR dev1-231005170030.mtc"}},
      {{}, {u"RETR dev1-231005153000.err"}},
      // Fast by less than the margin.
      {{"dev1-231005160200.mtc"}, {u"RETR dev1-231005153000.err", u"RETR dev1-231005160200.mtc"}},
      {{"dev1-231005160100.mtc"}, {u"RETR dev1-231005153000.err"}},  // older than the newest read
      // The clock has passed the stamps of the controller that was fast; the list is complete.
      {{}, {u"RETR dev1-231005153000.err"}, 75 * 60000},
      {{}, {}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    for (const char* name : steps[i].upload)
      server->Write(name, std::string(name).ends_with(".err") ? kEvents : kStatus);
    sent_.clear();
    Poll(i == 0 ? 10000 : steps[i].after);
    EXPECT_EQ(sent, std::vector<String>(steps[i].read.begin(), steps[i].read.end()));
  }
  EXPECT_EQ(devices(), "9:,0:001");
}

// A server that takes the connection and never greets: the open is given up after the client's time-out, logged as
// any failed request, and the next tick starts a new session.
TEST_F(FtpWindowTest, AServerThatNeverGreetsTimesOutAndTheNextPollStartsOver) {
  server->Write("dev1-231005143000.mtc", kStatus);
  server->Freeze();  // the system still takes the connection; no greeting comes
  server->AllowTime(true);
  std::uint64_t start = clk::NowMs();
  Poll(10000);
  EXPECT_GE(clk::NowMs() - start, 70000u);
  EXPECT_EQ(Count(u"Запрос OpenAsync Конец."), 1);
  EXPECT_EQ(Count(u"Ошибка = 426 (426 Timeout)"), 1);
  EXPECT_EQ(Count(u"Запрос UserAsync Конец."), 0);
  EXPECT_FALSE(Form6->FtpClient1->Connected());
  server->AllowTime(false);
  server->Resume();

  Poll(30000);
  EXPECT_EQ(Count(u"Запрос OpenAsync Конец."), 2);
  EXPECT_EQ(devices(), "9:,0:001");
}

// A deletion cut off by the time-out is reported as failed, so the session ends with QUIT instead of going on to
// fetch on a dead connection; the next session fetches the file still to read and deletes the old one.
TEST_F(FtpWindowTest, ADeletionCutByTheTimeOutEndsTheSessionAndTheNextOneFinishes) {
  nastroiki_ftp.stirat_prochitannye = true;
  server->Write("dev1-231005143000.mtc", kStatus);  // old: deleted once read
  server->Write("dev1-231005155900.mtc", kStatus);  // new
  bool frozen = false;
  Form6->FtpClient1->OnCommand = [&](rtl::TObject*, String& cmd) {
    if (frozen || !cmd.starts_with(u"DELE")) return;
    frozen = true;
    server->Freeze();
    server->AllowTime(true);  // the 60 s time-out runs on the virtual clock
  };
  Poll(10000);
  EXPECT_EQ(Count(u"Запрос DeleAsync Конец."), 1);
  EXPECT_EQ(Count(u"Ошибка = 426 (426 Timeout)"), 1);
  EXPECT_EQ(Count(u"*** FTP component not connected ***"), 0);
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 1);
  EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clLime, forms::clRed}));
  server->AllowTime(false);
  server->Resume();

  Poll(30000);
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 2);
  EXPECT_FALSE(server->Exists("dev1-231005143000.mtc"));
  EXPECT_TRUE(server->Exists("dev1-231005155900.mtc"));
}

TEST_F(FtpWindowTest, AServerGoneMidSessionLosesNoFile) {
  server->Write("dev1-231005143000.mtc", kStatus);
  onFetch = [this] {
    onFetch = nullptr;
    server->Kill();
  };
  Poll(10000);
  EXPECT_EQ(devices(), "9:");
  EXPECT_FALSE(Form6->FtpClient1->Connected());

  ftptest::FtpServer again("", server->Root());  // the server comes back on another port
  nastroiki_ftp.port.set(rtl::StringToAnsi(again.PortText()));
  Poll(30000);
  EXPECT_EQ(devices(), "9:,0:001");
}

TEST_F(FtpWindowTest, AFailedLoginEndsTheSessionAndTheLampGoesRed) {
  nastroiki_ftp.parol.set("wrong");
  Poll(10000);
  EXPECT_EQ(Count(u"Запрос PassAsync Конец."), 1);
  EXPECT_EQ(Count(u"Код состояния = 530"), 1);
  EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clRed}));
  EXPECT_EQ(Count(u"Запрос CwdAsync Конец."), 0);
}

// A server that sends without end is cut off: a listing over its bound ends the session, a file over its bound is
// passed over at once (it would be as long on every try) and left on the server; newer files are still read. The
// listing's bound is far above any folder's (256 MB); lowered here, so that a short listing reaches it.
TEST_F(FtpWindowTest, AListingOrFileOverTheBoundIsRefusedAndLogged) {
  Form6->MaxListingReceived = 4 << 20;
  std::string longListing;
  while (longListing.size() <= std::size_t(Form6->MaxListingReceived)) longListing += "dev1-231005143000.mtc\r\n";
  server->Write(".nlst", longListing);
  Poll(10000);
  EXPECT_EQ(Count(u"Список файлов длиннее 4096 КБ: сеанс прерван"), 1);
  EXPECT_EQ(Count(u"Запрос LsAsync Конец."), 1);
  EXPECT_EQ(Count(u"Нет ошибок"), 6) << "every step succeeds but the listing";
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 0);
  EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clRed}));

  std::filesystem::remove(server->Root() + "/.nlst");
  nastroiki_ftp.stirat_prochitannye = true;
  server->Write("dev1-231005143000.mtc", std::string(std::size_t(TForm6::kMaxFileBytes) + 40000, 'x'));
  server->Write("dev1-231005150000.mtc", kStatus);
  view.lines.clear();
  Poll(30000);
  EXPECT_EQ(Count(u"Файл dev1-231005143000.mtc длиннее 1024 КБ: он пропущен и оставлен на сервере"), 1);
  EXPECT_EQ(devices(), "9:");
  Poll(30000);
  EXPECT_EQ(devices(), "9:,0:001");
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 2);  // the long file once, the newer one once
  EXPECT_TRUE(server->Exists("dev1-231005143000.mtc"));
  EXPECT_FALSE(server->Exists("dev1-231005150000.mtc"));  // read, an hour old: deleted
}

// After a session that ended with QUIT, a server that closes without a greeting or never greets: the second
// session is logged as failed, not as a success, and ends as the first did (QUIT completes, the lamp turns red);
// no login is tried on the dead connection.
TEST_F(FtpWindowTest, ASecondSessionThatFailsIsLoggedAsFailedAndEndsAsTheFirst) {
  for (bool closes : {true, false}) {
    SCOPED_TRACE(closes ? "closes without a greeting" : "never greets");
    view.lines.clear();
    lamp.clear();
    Poll(closes ? 10000 : 30000);
    ASSERT_EQ(lamp, (std::vector<forms::TColor>{forms::clLime, forms::clRed}));
    std::unique_ptr<ftptest::FtpServer> closer;
    if (closes) {
      closer = std::make_unique<ftptest::FtpServer>("--close");
      nastroiki_ftp.port.set(rtl::StringToAnsi(closer->PortText()));
    } else {
      server->Freeze();
      server->AllowTime(true);
    }
    Poll(30000);
    EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clLime, forms::clRed, forms::clRed}));
    auto log = FtpLog();
    auto second = std::find(std::find(log.begin(), log.end(), u"Запрос OpenAsync Конец.") + 1, log.end(),
                            u"Запрос OpenAsync Конец.");
    ASSERT_LT(second + 3, log.end());
    EXPECT_EQ(second[0], u"Запрос OpenAsync Конец.");
    EXPECT_EQ(second[1], closes ? u"Код состояния = 500" : u"Код состояния = 426");
    EXPECT_TRUE(second[3].starts_with(u"Ошибка = ")) << rtl::StringToUtf8(second[3]);
    EXPECT_EQ(Count(u"Запрос UserAsync Конец."), 1);
    EXPECT_EQ(std::count(second, log.end(), u"Запрос QuitAsync Конец."), 1);
    EXPECT_FALSE(Form6->FtpClient1->Connected());
    server->AllowTime(false);
    server->Resume();
    nastroiki_ftp.port.set(rtl::StringToAnsi(server->PortText()));
  }
}

// What the tiles show: each tile's caption and rows (caption, value, state), read from the model as a rebuild and
// the tiles' painting read it.
std::vector<std::string> Plitki() {
  std::vector<std::string> out;
  for (rtl::Integer i = 0; i < spisok_ustroistv.Count(); ++i) {
    std::string tile = utf8(nazvanie_ustroistva(i));
    zapolnit_plitku(i);
    for (rtl::Integer r = 0; r < spisok_plitki.Count(); ++r) {
      const Pr_par& row = stroka_plitki(r);
      tile += "|" + utf8(row.nazvanie) + "=" + utf8(row.data.str()) + "/" + std::to_string(row.avaria);
    }
    out.push_back(tile);
  }
  return out;
}

// A console view that keeps what the tiles showed at the last rebuild, and charges each rebuild to the clock.
struct TileView : RecordingView {
  std::vector<std::string> shown;
  std::uint64_t rebuildMs = 0;
  void PerestroitPlitki() override {
    RecordingView::PerestroitPlitki();
    shown = Plitki();
    clk::Advance(rebuildMs);
  }
};

// A backlog of whole state files a minute apart from midnight, each naming other devices (and, every tenth, a
// Дилок 7Т2 line that does not parse, which the event log reports), with their names and texts.
std::vector<std::pair<std::string, std::string>> Backlog(int files) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < files; ++i) {
    char name[32], head[32];
    std::snprintf(name, sizeof name, "dev1-231005%02d%02d00.mtc", i / 60, i % 60);
    std::snprintf(head, sizeof head, "$LTRT1012%02d%02d\r", i / 60, i % 60);
    std::string text = head;
    for (int d = 0; d <= i % 5; ++d) text += "0" + std::to_string(1000 + (i * 7 + d) % 1000).substr(1) + "a\r";
    if (i % 10 == 9) text += "6ZZ\r";
    out.emplace_back(name, text);
  }
  return out;
}

// A console that was off for twelve hours finds a backlog of state files, and one session reads them all. Only the
// last is ever seen: the tiles are rebuilt once, after it, and show what applying the files one by one shows; the
// logs are as that shows them. The main thread's work is charged to the virtual clock at about what it costs a
// skinned console of 99 devices on a slow machine (a rebuild of every tile; each file fetched, logged and parsed),
// and the loop never finds its queue empty (a socket message or a paint is always due on such a console, and a
// timer is handed out only when nothing else is): still no timer of the main thread waits more than a second past
// its due time, however long the backlog.
TEST_F(FtpWindowTest, ABacklogOfStateFilesRebuildsTheTilesOnceAndKeepsTheTimersRunning) {
  constexpr std::uint64_t kRebuildMs = 240, kFileMs = 2;
  const auto backlog = Backlog(720);
  // A window whose paint is due again each time it is painted, while the session runs: every loop then always
  // finds something to hand out before a timer (the session itself runs in the loop of the client's last
  // synchronous call), as a socket message or a paint always is on a loaded console.
  static bool busy;
  busy = true;
  static const bool registered = [] {
    win::WNDCLASSW wc{};
    wc.lpfnWndProc = [](win::HWND w, win::UINT msg, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
      if (msg != win::WM_PAINT) return win::DefWindowProcW(w, msg, wp, lp);
      win::PAINTSTRUCT ps;
      win::BeginPaint(w, &ps);
      win::EndPaint(w, &ps);
      if (busy) win::InvalidateRect(w, nullptr, win::FALSE);
      return 0;
    };
    wc.lpszClassName = u"BusyConsole";
    return win::RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  TileView tiles;
  setConsoleView(&tiles);
  for (const auto& [name, text] : backlog) razbor_sostoyaniya(rtl::AnsiToString(text));
  const std::vector<std::string> oneByOne = tiles.shown;
  const auto parserLog = tiles.lines;
  EXPECT_EQ(parserLog.size(), 72u) << "each tenth file reports its bad line";

  resetProcessState();
  SozdatLTR(u"89161234567");
  tiles = {};
  tiles.rebuildMs = kRebuildMs;
  for (const auto& [name, text] : backlog) server->Write(name, text);
  onFetch = [] { clk::Advance(kFileMs); };
  static std::uint64_t due, longest;
  due = clk::NowMs() + 25;
  longest = 0;
  const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 25, [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    longest = std::max(longest, clk::NowMs() - due);
    due = clk::NowMs() + 25;
  });
  const win::HWND painted = win::CreateWindowExW(0, u"BusyConsole", u"", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 50,
                                                 nullptr, nullptr, nullptr, nullptr);
  const auto lampa = ftp_status.lampa;
  ftp_status.lampa = [&](forms::TColor c) {
    lampa(c);
    busy = c != forms::clRed;
  };
  Form6->Timer1Timer(nullptr);
  Form6->Timer1->SetEnabled(false);  // no second session once this one has ended
  win::MSG m;
  while (busy) {
    if (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE))
      win::DispatchMessageW(&m);
    else
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1000, win::QS_ALLINPUT);
  }
  win::DestroyWindow(painted);
  ftp_status.lampa = lampa;
  longest = std::max(longest, clk::NowMs() - std::min(due, clk::NowMs()));
  win::KillTimer(nullptr, timer);
  setConsoleView(&view);

  std::vector<String> ftp;
  std::vector<std::pair<Log, String>> parsers;
  for (const auto& line : tiles.lines) (line.first == Log::Ftp ? ftp.push_back(line.second) : parsers.push_back(line));
  EXPECT_EQ(parsers, parserLog);
  auto at = ftp.begin();
  for (const auto& [name, text] : backlog) {  // each file's empty line, name and text, in order
    const String entry[] = {u"", rtl::AnsiToString(name), rtl::AnsiToString(text)};
    at = std::search(at, ftp.end(), std::begin(entry), std::end(entry));
    ASSERT_NE(at, ftp.end()) << name;
  }
  EXPECT_EQ(std::count(ftp.begin(), ftp.end(), u"Запрос GetAsync Конец."), 720);
  EXPECT_EQ(std::count(ftp.begin(), ftp.end(), u"Всё прочитано"), 1);
  EXPECT_EQ(tiles.rebuilds, 1);
  EXPECT_EQ(tiles.shown, oneByOne);
  EXPECT_LE(longest, 1000u) << "the longest a timer waited past its due time, ms";
}

// A session that ends before its backlog does (a file cut short, a server frozen until the time-out, a session past
// its bound, cut as the timers due run between two files) shows the state of the files it applied: the held rebuild
// is done once the session ends, or once nothing has been applied for a second. A session cut between two files
// ends as one cut during a request does, with QUIT.
TEST_F(FtpWindowTest, ABacklogCutShortShowsTheFilesApplied) {
  const auto backlog = Backlog(12);
  for (const char* mode : {"cut", "freeze", "overdue"}) {
    SCOPED_TRACE(mode);
    resetProcessState();
    SozdatLTR(u"89161234567");
    TileView tiles;
    setConsoleView(&tiles);
    for (int i = 0; i < 8; ++i) razbor_sostoyaniya(rtl::AnsiToString(backlog[i].second));
    const std::vector<std::string> applied = tiles.shown;
    resetProcessState();
    SozdatLTR(u"89161234567");
    tiles = {};
    Form6->FormShow(nullptr);
    Form6->sButton1Click(nullptr);  // "ОК": the whole folder is read again
    for (const auto& [name, text] : backlog) server->Write(name, text);
    const std::string_view m = mode;
    if (m == "cut") server->Write(".retr", backlog[8].first + " cut\n");
    int fetched = 0;
    std::size_t rebuildsAtTimeOut = 0;
    onFetch = [&] {
      if (++fetched != 9 || m != "freeze") return;
      server->Freeze();
      server->AllowTime(true);
    };
    Form6->FtpClient1->OnRequestDone = [&](rtl::TObject* s, tmx::TFtpRequest rq, std::uint16_t e) {
      if (e != 0) rebuildsAtTimeOut = std::size_t(tiles.rebuilds);
      if (m == "overdue" && rq == tmx::TFtpRequest::ftpGetAsync && fetched == 8) {
        clk::Advance(TForm6::kMaxSessionMs + 1000);
        server->AllowTime(true);
      }
      Form6->FtpClient1RequestDone(s, rq, e);
    };
    lamp.clear();
    Poll(m == "cut" ? 10000 : 30000);
    Form6->FtpClient1->OnRequestDone = [](rtl::TObject* s, tmx::TFtpRequest rq, std::uint16_t e) {
      Form6->FtpClient1RequestDone(s, rq, e);
    };
    setConsoleView(&view);
    std::filesystem::remove(server->Root() + "/.retr");
    server->AllowTime(false);
    server->Resume();
    EXPECT_EQ(tiles.rebuilds, 1);
    EXPECT_EQ(tiles.shown, applied);
    if (m == "freeze") {
      EXPECT_EQ(rebuildsAtTimeOut, 1u) << "done a second after the last file, before the time-out";
    }
    EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clLime, forms::clRed}));
    const auto said = [&](const String& line) {
      return std::count(tiles.lines.begin(), tiles.lines.end(), std::pair{Log::Ftp, line});
    };
    EXPECT_EQ(said(u"Сеанс длится дольше 15 минут: он прерван"), m == "overdue" ? 1 : 0);
    EXPECT_EQ(said(u"*** FTP component not connected ***"), 0);
  }
}

// A listed name goes back to the server only when it is a plain file name of the folder: with a path separator,
// "..", NUL or another control character it is neither fetched nor deleted, though it matches the device and
// its time stamp is an hour old.
// A listing split on every kind of line end, with blank lines, other files and no end after its last name: the
// device's names alone are logged, in order, and fetched in that order. The device's name is matched exactly and
// only before the first "-": not in other letters' case, not without the "-".
TEST_F(FtpWindowTest, AListingIsSplitOnEveryLineEndAndOnlyTheDevicesNamesAreKept) {
  for (const char* name : {"dev1-231005143000.err", "dev1-231005143000.mtc", "dev1-231005150000.mtc"})
    server->Write(name, std::string(name).ends_with(".err") ? kEvents : kStatus);
  server->Write(".nlst",
                "dev1-231005150000.mtc\n"
                "\r\n"
                "other-231005140000.mtc\r"
                "dev1-231005143000.err\r\n"
                "readme.txt\n\n"
                "DEV1-231005144000.mtc\n"
                "dev1.mtc\n"
                "dev1-231005143000.mtc");
  const std::vector<String>& sent = RecordCommands({u"RETR"});
  Poll(10000);
  const auto log = FtpLog();
  const auto listed = std::find(log.begin(), log.end(), u"Запрос LsAsync Конец.") - log.begin() + 4;
  ASSERT_LE(listed + 3, std::ptrdiff_t(log.size()));
  EXPECT_EQ(std::vector<String>(log.begin() + listed, log.begin() + listed + 3),
            (std::vector<String>{u"dev1-231005143000.err", u"dev1-231005143000.mtc", u"dev1-231005150000.mtc"}));
  EXPECT_EQ(sent, (std::vector<String>{u"RETR dev1-231005143000.err", u"RETR dev1-231005143000.mtc",
                                       u"RETR dev1-231005150000.mtc"}));
}

// A folder that has grown past the listing's bound, as one does with deletion off: 100,000 older names of the
// device in no order and as many of another device's, then the file read last and a new one. The other device's
// names never count; of the device's, exactly the newest that fit 2 MB (each with CR LF) are kept and logged, the
// log says once that older ones were not taken, and the new file is read. The server lists the names from its
// ".nlst": writing 100,000 files would take far longer than the test; the files fetched are real.
TEST_F(FtpWindowTest, AFolderPastTheListingBoundStillHasItsNewFilesRead) {
  server->Write("dev1-231005150000.mtc", kStatus);
  Poll(10000);
  EXPECT_EQ(Count(u"Запрос GetAsync Конец."), 1);
  std::vector<std::string> older;
  char name[32];
  for (int i = 0; i < 100000; ++i) {  // a name a minute from 1 January 2022
    std::snprintf(name, sizeof name, "dev1-22%02d%02d%02d%02d00.mtc", 1 + i / (28 * 1440), 1 + i / 1440 % 28,
                  i / 60 % 24, i % 60);
    older.push_back(name);
  }
  std::vector<std::string> listed = older;
  std::shuffle(listed.begin(), listed.end(), std::mt19937(55));
  std::string nlst;
  for (const std::string& n : listed) nlst += n + "\r\n" + "dev2" + n.substr(4) + "\r\n";
  nlst += "dev1-231005150000.mtc\r\ndev1-231005155900.mtc\r\n";
  server->Write(".nlst", nlst);
  server->Write("dev1-231005155900.mtc", kStatus);
  const std::size_t kept = std::size_t(TForm6::kMaxListingBytes) / (21 + 2);
  ASSERT_EQ(kept, 91180u);
  const std::vector<String>& sent = RecordCommands({u"RETR"});
  view.lines.clear();
  Poll(30000);
  EXPECT_EQ(sent, std::vector<String>{u"RETR dev1-231005155900.mtc"});
  const String message =
      u"Список файлов устройства длиннее 2048 КБ: взяты только новейшие имена (91180), более старые пропущены";
  EXPECT_EQ(Count(message), 1);
  const auto log = FtpLog();
  const auto first = std::find(log.begin(), log.end(), u"Запрос LsAsync Конец.") - log.begin() + 4;
  ASSERT_LE(first + std::ptrdiff_t(kept), std::ptrdiff_t(log.size()));
  EXPECT_EQ(log[first], rtl::AnsiToString(older[older.size() - (kept - 2)])) << "the oldest name kept";
  EXPECT_EQ(log[first + kept - 1], u"dev1-231005155900.mtc");
  EXPECT_EQ(log[first + kept], message);
  EXPECT_EQ(Count(u"Всё прочитано"), 1);
}

TEST_F(FtpWindowTest, ANameThatIsNotAPlainFileNameIsNeverSent) {
  nastroiki_ftp.stirat_prochitannye = true;
  server->Write("dev1-231005143000.mtc", kStatus);
  using namespace std::string_literals;  // the NUL stays in the name
  server->Write(".nlst",
                "dev1-231005143000.mtc/../../../../x\r\n"
                "dev1-231005143001.mtc\\..\\x\r\n"
                "dev1-231005143002.mtc\0x\r\n"s
                "dev1-231005143003.\x01mtc\r\n"
                "dev1-231005143004.err\x7f\r\n"
                "dev1-231005143005..mtc\r\n"
                "dev1-231005143006" +
                    std::string(256 - 21, 'a') + ".mtc\r\n" +  // longer than a file name
                    "dev1-231005143007" + std::string(65536, 'b') + ".mtc\r\n" + "dev1-231005143000.mtc\r\n");
  const std::vector<String>& sent = RecordCommands({u"RETR", u"DELE"});
  Poll(10000);
  EXPECT_EQ(sent, (std::vector<String>{u"RETR dev1-231005143000.mtc", u"DELE dev1-231005143000.mtc"}));
  EXPECT_EQ(devices(), "9:,0:001");
  for (const char* good : {"dev1-231005143000.mtc", "a b.mtc", "dev1-2310051430.mtc", "\xEF\xF3\xF1\xEA.mtc"})
    EXPECT_TRUE(TForm6::IsPlainFileName(good)) << good;
  EXPECT_TRUE(TForm6::IsPlainFileName(std::string(TForm6::kMaxNameBytes, 'a')));
  EXPECT_FALSE(TForm6::IsPlainFileName(std::string(TForm6::kMaxNameBytes + 1, 'a')));
}

// A server that sends a byte now and then, each restarting the client's time-out, is cut when the whole session
// has lasted its bound. Virtual time moves only after a byte has come, so no gap reaches the time-out.
TEST_F(FtpWindowTest, ASessionThatNeverEndsIsCutAtItsBound) {
  ftptest::FtpServer trickle("--trickle");
  nastroiki_ftp.port.set(rtl::StringToAnsi(trickle.PortText()));
  server->AllowTime(true);
  std::int64_t seen = 0;
  trickle.AllowTimeWhen([&] {
    const std::int64_t now = Form6->FtpClient1->ByteCount();
    return std::exchange(seen, now) < now;
  });
  const std::uint64_t start = clk::NowMs();
  Poll(10000, 2 * TForm6::kMaxSessionMs);
  EXPECT_EQ(Count(u"Сеанс длится дольше 15 минут: он прерван"), 1);
  EXPECT_EQ(Count(u"Запрос LsAsync Конец."), 1);
  EXPECT_EQ(Count(u"Ошибка = 426 (426 Timeout)"), 0);
  EXPECT_GE(clk::NowMs() - start, TForm6::kMaxSessionMs);
  EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clRed}));
  EXPECT_FALSE(Form6->FtpClient1->Connected());
}

// A server that stalls or dribbles on the control connection: a reply stopped in the middle of its line, reply
// lines a byte at a time for ever, continuation lines without end. None of it moves the client's time-out, which
// only data on the way does: each session is cut at the time-out with the reply's memory bounded. A server that
// closes right after the PASV reply, or in the middle of a listing after its 150, fails the session at once; one
// that stops in the middle of a listing is cut at the time-out; neither cut listing is read. Each time the next
// poll of a sound server goes through.
TEST_F(FtpWindowTest, AServerThatStallsOrDribblesRepliesEndsTheSessionAndTheNextPollWorks) {
  struct Case {
    const char* user;
    bool timesOut;
  } cases[] = {{"midline", true},    {"dribble", true},  {"endless", true},
               {"pasvclose", false}, {"listcut", false}, {"listfreeze", true}};
  ftptest::FtpServer stall("--stall");
  server->Write("dev1-231005143000.mtc", kStatus);
  std::uint64_t opened = 0;
  std::size_t lines = 0, seen = 0, most = 0;
  bool stalled = false;
  const Case* user = nullptr;
  Form6->FtpClient1->OnResponse = [&](rtl::TObject*) {
    const String& last = Form6->FtpClient1->LastResponse();
    if (last.starts_with(u"220 ")) opened = clk::NowMs();
    stalled |= last == u"331-one line" || (last == u"150 data" && user->timesOut);
    most = std::max(most, Form6->FtpClient1->LastMultiResponse().size());
    ++lines;
  };
  // Time moves while the server is stalled, or by as much as a wait lasts for each line it sends.
  stall.AllowTimeWhen([&] { return stalled || std::exchange(seen, lines) < lines; });
  std::uint64_t tick = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    user = &c;
    view.lines.clear();
    lamp.clear();
    stalled = false;
    most = 0;
    nastroiki_ftp.login.set(c.user);
    nastroiki_ftp.port.set(rtl::StringToAnsi(stall.PortText()));
    server->AllowTime(true);  // the sound server is not in this session
    Poll(std::exchange(tick, 30000));
    server->AllowTime(false);
    const std::uint64_t took = clk::NowMs() - opened;
    EXPECT_EQ(Count(u"Ошибка = 426 (426 Timeout)"), c.timesOut ? 1 : 0);
    if (c.timesOut) {
      EXPECT_GE(took, 60000u);
      // Cut at the time-out after the server's last word, not at the session's 15-minute bound. That word may come
      // some seconds of moving time after the stall began: its bytes are still on their way on a loaded machine.
      EXPECT_LE(took, 90000u);
    } else {
      EXPECT_LE(took, 5000u);  // no time-out waited for; time moves a wait at a time with each line
      auto log = FtpLog();
      EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const String& l) { return l.starts_with(u"Ошибка = "); }));
    }
    EXPECT_EQ(Count(u"Всё прочитано"), 0);
    EXPECT_EQ(lamp.back(), forms::clRed);
    EXPECT_FALSE(Form6->FtpClient1->Connected());
    EXPECT_LE(most, 65536u + 64);

    nastroiki_ftp.login.set("user");
    nastroiki_ftp.port.set(rtl::StringToAnsi(server->PortText()));
    Poll(30000);
    EXPECT_EQ(Count(u"Всё прочитано"), 1);
  }
  EXPECT_EQ(devices(), "9:,0:001");
}

// The settings dialog is open when a poll starts: the session's blocking calls run in the dialog's loop. The
// operator closes the dialog ten seconds into a session, by "Отмена" while a listing trickles in or by the close box
// while a login reply has stalled: the dialog goes away at once, the session ends as a failed one (logged, QUIT,
// the lamp red) and the next poll of a sound server reads its file.
TEST_F(FtpWindowTest, ClosingTheSettingsDialogWhileASessionRunsInItsLoopEndsTheSession) {
  server->Write("dev1-231005143000.mtc", kStatus);
  struct Case {
    const char* what;
    const char* mode;
    const char* user;
    bool closeBox;
  } cases[] = {{"Отмена, listing trickling", "--trickle", "user", false},
               {"close box, login reply stalled", "--stall", "midline", true}};
  std::uint64_t tick = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ftptest::FtpServer peer(c.mode);
    // Time moves while the peer trickles (a byte has come since last asked) or has stalled, as a user would wait.
    std::int64_t seen = 0;
    peer.AllowTimeWhen([&] {
      const std::int64_t now = Form6->FtpClient1->ByteCount();
      return std::exchange(seen, now) < now || Form6->FtpClient1->LastResponse() == u"331-one line";
    });
    nastroiki_ftp.port.set(rtl::StringToAnsi(peer.PortText()));
    nastroiki_ftp.login.set(c.user);
    view.lines.clear();
    lamp.clear();
    // The operator's hand: ten seconds into the session, once.
    int secondsIn = 0;
    std::uint64_t closedAt = 0;
    auto* hand = new forms::TTimer(Form6);
    hand->SetInterval(1000);
    hand->SetOnTimer([&](rtl::TObject*) {
      if (!Form6->FtpClient1->Connected() || ++secondsIn != 10) return;
      closedAt = clk::NowMs();
      if (c.closeBox) {
        win::PostMessageW(Form6->Handle(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
      } else {
        const win::LPARAM centre = win::LPARAM(13 << 16 | 40);
        win::PostMessageW(Form6->sButton2->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, centre);
        win::PostMessageW(Form6->sButton2->Handle(), win::WM_LBUTTONUP, 0, centre);
      }
    });
    clk::Advance(std::exchange(tick, 30000));  // the poll is due as the dialog is shown
    server->AllowTime(true);                   // the sound server is not in this session
    EXPECT_EQ(Form6->ShowModal(), forms::mrCancel);
    server->AllowTime(false);
    ASSERT_NE(closedAt, 0u) << "no session was under way in the dialog";
    EXPECT_LE(clk::NowMs() - closedAt, 2000u);
    hand->Free();
    peer.AllowTimeWhen(nullptr);
    if (lamp.empty()) Poll(0);
    EXPECT_EQ(Count(u"Окно \"Соеденение с FTP сервером\" закрывается: сеанс прерван"), 1);
    EXPECT_EQ(Count(u"Ошибка = 426 (426 Operation aborted.)"), 1);
    EXPECT_EQ(Count(u"Всё прочитано"), 0);
    EXPECT_EQ(lamp, (std::vector<forms::TColor>{forms::clRed}));
    EXPECT_FALSE(Form6->FtpClient1->Connected());

    nastroiki_ftp.login.set("user");
    nastroiki_ftp.port.set(rtl::StringToAnsi(server->PortText()));
    Poll(30000);
    EXPECT_EQ(Count(u"Всё прочитано"), 1);
  }
  EXPECT_EQ(devices(), "9:,0:001");
}

// A server stopped (SIGSTOP) at a step of a session: at the greeting, at the login, in the middle of a listing, of
// a state file's transfer or of an event list's. Stopped for good, the session is cut at the client's time-out, and
// so is the next poll's against the server still stopped; resumed 20 s later, the session goes on and reads its
// files. Either way the main thread's timers keep firing on time while the session waits, no file is parsed before
// it came whole, no event is parsed twice, a state file is deleted only once it was read whole, the first poll of the
// running server reads whatever was left, and no stalled session leaves a descriptor open. The files are large
// enough that the server stops in the middle of their transfer.
TEST_F(FtpWindowTest, AServerStoppedAtAnyStepOfASessionLosesNothingAndLeaksNothing) {
  nastroiki_ftp.stirat_prochitannye = true;
  enum class Stop { Greeting, Login, Listing, StateFile, EventList };
  const struct {
    const char* what;
    Stop stop;
    bool resumed;
  } cases[] = {
      {"greeting, for good", Stop::Greeting, false},    {"greeting, resumed", Stop::Greeting, true},
      {"login, for good", Stop::Login, false},          {"login, resumed", Stop::Login, true},
      {"listing, for good", Stop::Listing, false},      {"listing, resumed", Stop::Listing, true},
      {"state file, for good", Stop::StateFile, false}, {"state file, resumed", Stop::StateFile, true},
      {"event list, for good", Stop::EventList, false}, {"event list, resumed", Stop::EventList, true},
  };
  std::map<String, int> parsed;  // the events, as the ГЕЛТА kind's parser is handed them
  DeviceKind& gelta = *deviceKind(kind::GELTA);
  gelta.Sostoyanie = [&parsed, base = gelta.Sostoyanie](const String& line, const String& time) {
    ++parsed[bez_cr(line)];
    if (base) base(line, time);
  };
  const std::string padding = std::string(98, 'x') + "\r";  // a line no parser takes
  constexpr std::size_t kLarge = 3 << 20;
  Form6->MaxFileBytes = 2 * kLarge;
  const auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };

  std::vector<String> sent;  // RETR and DELE of the case's files
  String lastCommand, stateName, listName;
  Stop stopAt = Stop::Greeting;
  std::function<void()> armed;  // the stop, once its step is reached
  Form6->FtpClient1->OnCommand = [&](rtl::TObject*, String& cmd) {
    lastCommand = cmd;
    if ((cmd.starts_with(u"RETR ") || cmd.starts_with(u"DELE ")) &&
        (cmd.ends_with(stateName) || cmd.ends_with(listName)))
      sent.push_back(cmd);
    if (armed && stopAt == Stop::Login && cmd.starts_with(u"USER")) std::exchange(armed, nullptr)();
  };
  std::int64_t lastCount = 0;
  const auto progress = Form6->FtpClient1->OnProgress64;
  Form6->FtpClient1->OnProgress64 = [&](rtl::TObject* s, std::int64_t n, bool& abort) {
    lastCount = n;
    const bool step = (stopAt == Stop::Listing && lastCommand == u"NLST") ||
                      (stopAt == Stop::StateFile && lastCommand == u"RETR " + stateName) ||
                      (stopAt == Stop::EventList && lastCommand == u"RETR " + listName);
    if (armed && step) std::exchange(armed, nullptr)();
    progress(s, n, abort);
  };
  // The main thread's timer, and the longest it has waited past its due time while a session was under way (the
  // test moves the clock by hand only between sessions).
  std::uint64_t due = 0, longest = 0;
  std::ptrdiff_t session = -1;  // the session of the timer's last tick, by the sessions ended before it
  auto* timer = new forms::TTimer(Form6);
  timer->SetInterval(1000);
  timer->SetOnTimer([&](rtl::TObject*) {
    const std::ptrdiff_t now = Form6->FtpClient1->Connected() ? std::count(lamp.begin(), lamp.end(), forms::clRed) : -1;
    if (now >= 0 && now == session) longest = std::max(longest, clk::NowMs() - due);
    session = now;
    due = clk::NowMs() + 1000;
  });
  auto* resume = new forms::TTimer(Form6);
  resume->SetEnabled(false);
  resume->SetInterval(20000);
  resume->SetOnTimer([&](rtl::TObject*) {
    resume->SetEnabled(false);
    server->AllowTime(false);
    server->Resume();
  });

  Poll(10000);  // the descriptors of the first session's making (the client's windows, the name lookup) stay
  const auto before = descriptors();
  int minute = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char name[32];
    std::snprintf(name, sizeof name, "dev1-23100514%02d00", minute++);
    stateName = rtl::AnsiToString(std::string(name) + ".mtc");
    listName = rtl::AnsiToString(std::string(name) + ".err");
    const String event = u"5" + rtl::IntToStr(1000 + minute).substr(1);  // a ГЕЛТА of its own for each case
    // The file the server stops in is larger than the sockets' buffers hold; the other is as short as a real one.
    const std::size_t statusSize = c.stop == Stop::StateFile ? kLarge : 0,
                      listSize = c.stop == Stop::EventList ? kLarge : 0;
    std::string status = "$LTRT10120005\r", list;
    while (status.size() < statusSize) status += padding;
    status += "0001a\r";
    while (list.size() < listSize) list += "120000" + padding;
    list += "100005" + rtl::StringToAnsi(event) + "\r";
    server->Write(rtl::StringToAnsi(stateName), status);
    server->Write(rtl::StringToAnsi(listName), list);
    if (c.stop == Stop::Listing) {  // the folder's names after those of another device, megabytes of them
      std::string nlst;
      for (int i = 0; nlst.size() < kLarge; ++i) nlst += "dev2-" + std::to_string(231005100000 + i) + ".mtc\r\n";
      for (const auto& f : std::filesystem::directory_iterator(server->Root()))
        if (f.path().filename().string()[0] != '.') nlst += f.path().filename().string() + "\r\n";
      server->Write(".nlst", nlst);
    }
    sent.clear();
    view.lines.clear();
    stopAt = c.stop;
    std::uint64_t stoppedAt = 0;
    armed = [&] {
      server->Freeze();
      server->AllowTime(true);  // the time-out runs on the virtual clock
      stoppedAt = clk::NowMs();
      if (c.resumed) resume->SetEnabled(true);
    };
    if (c.stop == Stop::Greeting) std::exchange(armed, nullptr)();
    Poll(30000);
    ASSERT_NE(stoppedAt, 0u) << "the server was not stopped";
    if (!c.resumed) {
      const std::uint64_t took = clk::NowMs() - stoppedAt;
      EXPECT_GE(took, 60000u);
      EXPECT_LE(took, 90000u);  // after the server's last word, which may still be on its way when it stops
      if (c.stop >= Stop::Listing) {
        EXPECT_LT(lastCount, std::int64_t(kLarge)) << "stopped in the middle";
      }
      Poll(30000);  // the next poll, against the server still stopped
      server->AllowTime(false);
      server->Resume();
      Poll(30000);  // and the first against the running server
      EXPECT_EQ(Count(u"Ошибка = 426 (426 Timeout)"), 2);
    } else {
      EXPECT_EQ(Count(u"Ошибка = 426 (426 Timeout)"), 0);
    }
    std::filesystem::remove(server->Root() + "/.nlst");
    EXPECT_EQ(Count(u"Всё прочитано"), 1);
    EXPECT_EQ(parsed[event], 1);
    EXPECT_EQ(devices(), "9:,0:001");
    // The state file is deleted once, after the fetch that read it whole; the event list stays until it has not
    // grown for an hour.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), u"DELE " + stateName);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), u"DELE " + stateName), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), u"DELE " + listName), 0);
    EXPECT_FALSE(server->Exists(rtl::StringToAnsi(stateName)));
    EXPECT_TRUE(server->Exists(rtl::StringToAnsi(listName)));
    EXPECT_EQ(descriptors(), before);
    EXPECT_LE(longest, 1000u) << "the longest the main thread's timer waited past its due time, ms";
  }
  for (const auto& [text, times] : parsed) EXPECT_EQ(times, 1) << rtl::StringToUtf8(text);
  timer->Free();
  resume->Free();
}

TEST_F(FtpWindowTest, TicksDoNothingWhenPollingIsOffOrSettingsAreIncomplete) {
  nastroiki_ftp.razreshit_chtenie = false;
  clk::Advance(10000);
  for (int i = 0; i < 20; ++i) forms::Application->ProcessMessages();
  nastroiki_ftp.razreshit_chtenie = true;
  nastroiki_ftp.imya_ustroistva.set("");
  clk::Advance(30000);
  for (int i = 0; i < 20; ++i) forms::Application->ProcessMessages();
  EXPECT_TRUE(FtpLog().empty());
  EXPECT_EQ(Form6->Timer1->Interval(), 30000u);
}

TEST_F(FtpWindowTest, OkChecksTheRequiredFieldsThenStoresTrimmedSettings) {
  std::vector<std::u16string> boxes;
  win::SetMessageBoxHook([&](const win::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return win::IDOK;
  });
  nastroiki_ftp = {};
  Form6->FormShow(nullptr);
  skin::TsEdit* e[] = {Form6->sEdit1, Form6->sEdit2, Form6->sEdit4, Form6->sEdit5, Form6->sEdit6};
  const char16_t* messages[] = {u"Нет адреса FTP", u"Не введён номер порта FTP", u"Нет логина для доступа к FTP",
                                u"Нет пароля для доступа к FTP", u"Нет имени устройства"};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) e[j]->SetText(j == i ? u"" : u" x ");
    Form6->sButton1Click(nullptr);
    ASSERT_EQ(boxes.size(), std::size_t(i + 1));
    EXPECT_EQ(boxes.back(), messages[i]);
    EXPECT_TRUE(nastroiki_ftp.adres.s.empty());  // nothing stored
  }
  Form6->sEdit1->SetText(u"  ftp.example  ");
  Form6->sEdit3->SetText(u"   ");
  Form6->sEdit6->SetText(u"устройство-длинное");
  Form6->sCheckBox2->SetChecked(true);
  Form6->sButton1Click(nullptr);
  win::SetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes.size(), 5u);
  EXPECT_EQ(nastroiki_ftp.adres.s, "ftp.example");
  EXPECT_EQ(nastroiki_ftp.papka.s, "/");
  EXPECT_EQ(nastroiki_ftp.imya_ustroistva.s, rtl::StringToAnsi(u"устройство"));  // cut to 10 characters
  EXPECT_TRUE(nastroiki_ftp.razreshit_chtenie);
  EXPECT_FALSE(nastroiki_ftp.stirat_prochitannye);
}

// The settings dialog shown modally: Esc, wherever the focus is, is "Отмена" and stores nothing; Enter in an edit
// does not store the settings either (there is no default button), so only "ОК" does.
TEST_F(FtpWindowTest, EscClosesTheSettingsDialogWithoutStoring) {
  Form6->Timer1->SetEnabled(false);
  const std::pair<const char*, std::vector<int>> cases[] = {{"Esc", {win::VK_ESCAPE}},
                                                            {"Enter, then Esc", {win::VK_RETURN, win::VK_ESCAPE}}};
  for (const auto& [what, keys] : cases) {
    SCOPED_TRACE(what);
    int idle = 0;
    forms::Application->OnIdle = [&](rtl::TObject*, bool& done) {
      done = false;
      if (++idle == 1) {
        Form6->sEdit1->SetText(u"changed.example");
        Form6->sEdit1->SetFocus();
        for (int vk : keys) {
          win::PostMessageW(win::GetFocus(), win::WM_KEYDOWN, win::WPARAM(vk), 1);
          win::PostMessageW(win::GetFocus(), win::WM_KEYUP, win::WPARAM(vk), win::LPARAM(0xC0000001u));
        }
      } else {
        Form6->SetModalResult(forms::mrAbort);  // the keys were handled and the dialog is still open
      }
    };
    EXPECT_EQ(Form6->ShowModal(), forms::mrCancel);
    forms::Application->OnIdle = nullptr;
    EXPECT_EQ(nastroiki_ftp.adres.s, "127.0.0.1");
  }
}

// A listing as the client writes it, in blocks of any size: lines end with CR LF, LF or CR, a line end may be split
// between two blocks, the last line may have none; names of other devices, other files and lines too long to be a
// name are dropped wherever they fall. However the device's names come, exactly the newest that fit the bound are
// kept, each counted with a line end of two bytes: from the newest down, up to the first that does not fit (an
// older, shorter one that would fit the rest is not taken). The names differ in length; cut many times on the way.
TEST(FtpWindowListing, TheNewestNamesThatFitTheBoundAreKeptHoweverTheListingArrives) {
  std::vector<std::string> own;  // in time-stamp order
  for (int i = 0; i < 40; ++i)
    own.push_back("dev1-2310051430" + std::to_string(10 + i) + (i % 3 ? ".mtc" : ".err") + std::string(i * 7 % 5, '~'));
  const auto newest = [&](std::size_t bound) {  // how many of own, the newest, fit the bound
    std::size_t n = 0, cost = 0;
    while (n < own.size() && (cost += own[own.size() - 1 - n].size() + 2) <= bound) ++n;
    return n;
  };
  const auto costOfNewest = [&](std::size_t n) {
    std::size_t cost = 0;
    for (std::size_t i = own.size() - n; i < own.size(); ++i) cost += own[i].size() + 2;
    return cost;
  };
  const std::size_t bounds[] = {costOfNewest(40), costOfNewest(10), costOfNewest(11) - 1, costOfNewest(1),
                                costOfNewest(1) - 1};
  const std::string others[] = {"dev2-231005143099.mtc", "dev1-231005143099.txt", "",
                                "dev1-231005143099" + std::string(300, 'x') + ".mtc"};
  for (const char* order : {"ascending", "descending", "shuffled"}) {
    std::vector<std::string> listed = own;
    if (order[0] == 'd') std::reverse(listed.begin(), listed.end());
    if (order[0] == 's') std::shuffle(listed.begin(), listed.end(), std::mt19937(7));
    for (const char* end : {"\r\n", "\n", "\r"}) {
      std::string listing;
      for (std::size_t i = 0; i < listed.size(); ++i) listing += others[i % 4] + end + listed[i] + end;
      listing.resize(listing.size() - std::strlen(end));  // no line end after the last name
      for (std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(100), listing.size()}) {
        for (std::size_t bound : bounds) {
          SCOPED_TRACE(std::string(order) + ", line end " + std::to_string(std::strlen(end)) + ", blocks of " +
                       std::to_string(block) + ", bound " + std::to_string(bound));
          TForm6::TSpisok spisok("dev1", bound);
          for (std::size_t at = 0; at < listing.size(); at += block)
            spisok.WriteBuffer(listing.data() + at, std::int64_t(std::min(block, listing.size() - at)));
          spisok.Konec();
          std::vector<std::string_view> kept = spisok.Imena();
          std::sort(kept.begin(), kept.end());
          const std::size_t fit = newest(bound);
          EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end()),
                    std::vector<std::string>(own.end() - std::ptrdiff_t(fit), own.end()));
          EXPECT_EQ(spisok.Obrezan(), fit < own.size());
        }
      }
    }
  }
}

TEST(FtpWindowNames, TimeStampsOfNames) {
  EXPECT_EQ(TForm6::FileTimeFromName(u"dev-231005143000.mtc"),
            rtl::EncodeDate(2023, 10, 5) + rtl::EncodeTime(14, 30, 0, 0));
  for (const char16_t* bad :
       {u"dev-231305143000.mtc", u"dev-2310051430.mtc", u"dev-23100514300x.mtc", u"dev-231005253000.err"})
    EXPECT_EQ(TForm6::FileTimeFromName(bad), 0) << rtl::StringToUtf8(bad);
}

}  // namespace
}  // namespace console::test
