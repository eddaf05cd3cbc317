// The logger: line format, destinations and the encoding of its file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tls/TamrelixLogger.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"

using namespace tmx;

namespace {

class LoggerTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tmx_logger_XXXXXX";
    dir_ = mkdtemp(tmpl);
    logger_ = new TTmxLogger(nullptr);
  }
  void TearDown() override {
    if (logger_) logger_->Free();
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  rtl::String Name(const char* name) const { return rtl::Utf8ToString(Path(name)); }
  std::string Read(const char* name) const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void Write(const char* name, const std::string& bytes) const { std::ofstream(Path(name), std::ios::binary) << bytes; }

  std::string dir_;
  TTmxLogger* logger_ = nullptr;
};

std::string Utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  return s;
}

}  // namespace

TEST_F(LoggerTest, StampedLineWithTheDefaultFormat) {
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetVirtualLocalTime(rtl::EncodeDate(2026, 12, 12) + rtl::EncodeTime(13, 5, 7, 42));
  logger_->SetLogFileName(Name("a.log"));
  logger_->SetLogOptions({TLogOption::loDestFile, TLogOption::loAddStamp});
  logger_->DoDebugLog(nullptr, TLogOption::loWsockInfo, u"abc");
  logger_->TimeStampSeparator = u" | ";
  logger_->DoDebugLog(nullptr, TLogOption::loWsockInfo, u"\u0434\u0430");
  logger_->CloseLogFile();
  rtl::clock::UseVirtualTime(false);
  EXPECT_EQ(Read("a.log"), "13:05:07:042 abc\r\n13:05:07:042 | \xD0\xB4\xD0\xB0\r\n");
}

TEST_F(LoggerTest, FileEncodingFollowsWhatTheFileAlreadyHolds) {
  struct {
    const char* what;
    bool exists;
    std::string before;
    TLogFileOption option;
    TLogFileEncoding encoding;
    std::string after;
  } cases[] = {
      {"new, UTF-16", false, "", TLogFileOption::lfoAppend, TLogFileEncoding::lfeUtf16, "\xFF\xFE" + Utf16("x\r\n")},
      {"new, UTF-8", false, "", TLogFileOption::lfoAppend, TLogFileEncoding::lfeUtf8, "x\r\n"},
      {"empty, UTF-16", true, "", TLogFileOption::lfoAppend, TLogFileEncoding::lfeUtf16, "\xFF\xFE" + Utf16("x\r\n")},
      {"marked file stays UTF-16", true, "\xFF\xFE" + Utf16("a\r\n"), TLogFileOption::lfoAppend,
       TLogFileEncoding::lfeUtf8, "\xFF\xFE" + Utf16("a\r\nx\r\n")},
      {"unmarked file stays UTF-8", true, "a\r\n", TLogFileOption::lfoAppend, TLogFileEncoding::lfeUtf16, "a\r\nx\r\n"},
      {"one byte file stays UTF-8", true, "\xFF", TLogFileOption::lfoAppend, TLogFileEncoding::lfeUtf16, "\xFFx\r\n"},
      {"overwrite, UTF-16", true, "old text", TLogFileOption::lfoOverwrite, TLogFileEncoding::lfeUtf16,
       "\xFF\xFE" + Utf16("x\r\n")},
      {"overwrite, UTF-8", true, "\xFF\xFE" + Utf16("old"), TLogFileOption::lfoOverwrite, TLogFileEncoding::lfeUtf8,
       "x\r\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(Path("e.log").c_str());
    if (c.exists) Write("e.log", c.before);
    logger_->SetLogFileName(Name("e.log"));
    logger_->SetLogFileOption(c.option);
    logger_->LogFileEncoding = c.encoding;
    logger_->SetLogOptions({TLogOption::loDestFile});
    logger_->DoDebugLog(nullptr, TLogOption::loWsockInfo, u"x");
    logger_->CloseLogFile();
    EXPECT_EQ(Read("e.log"), c.after);
  }
}

TEST_F(LoggerTest, ChangingTheFileNameClosesTheOpenFile) {
  logger_->SetLogOptions({TLogOption::loDestFile});
  logger_->SetLogFileName(Name("1.log"));
  logger_->DoDebugLog(nullptr, TLogOption::loWsockInfo, u"one");
  unlink(Path("1.log").c_str());           // the open file lives on while its handle is open
  logger_->SetLogFileName(Name("1.log"));  // the same name: nothing changes
  logger_->DoDebugLog(nullptr, TLogOption::loWsockInfo, u"two");
  EXPECT_EQ(Read("1.log"), "");
  logger_->SetLogFileName(Name("2.log"));
  logger_->DoDebugLog(nullptr, TLogOption::loWsockInfo, u"three");
  logger_->CloseLogFile();
  EXPECT_EQ(Read("2.log"), "three\r\n");
}

TEST_F(LoggerTest, EventDestinationAndErrors) {
  rtl::TObject* seenSender = nullptr;
  TLogOption seenOption = TLogOption::loDestEvent;
  rtl::String seenMsg;
  logger_->SetOnTmxLogEvent([&](rtl::TObject* s, TLogOption o, const rtl::String& m) {
    seenSender = s;
    seenOption = o;
    seenMsg = m;
    if (m == u"boom") throw rtl::Exception(u"handler failed");
  });
  logger_->SetLogOptions({TLogOption::loDestEvent, TLogOption::loDestFile});
  logger_->SetLogFileName(Name("ev.log"));
  logger_->DoDebugLog(logger_, TLogOption::loProtSpecInfo, u"hello");
  EXPECT_EQ(seenSender, logger_);
  EXPECT_EQ(seenOption, TLogOption::loProtSpecInfo);
  EXPECT_EQ(seenMsg, u"hello");
  EXPECT_THROW(logger_->DoDebugLog(nullptr, TLogOption::loWsockErr, u"boom"), rtl::Exception);
  logger_->CloseLogFile();                 // the lock was released by the failed line
  EXPECT_EQ(Read("ev.log"), "hello\r\n");  // the file after the failing handler was skipped

  logger_->SetLogFileName(u"");
  try {
    logger_->DoDebugLog(nullptr, TLogOption::loWsockErr, u"x");
    FAIL();
  } catch (const ELoggerException& e) {
    EXPECT_EQ(e.Message(), u"File name empty");
  }
  logger_->SetLogFileName(Name("missing-folder/x.log"));
  EXPECT_THROW(logger_->OpenLogFile(), ELoggerException);
}

namespace {
// A component linked to the logger that still logs when it hears of the logger's end.
class LateWriter : public rtl::TComponent {
 public:
  LateWriter(TTmxLogger* logger) : rtl::TComponent(nullptr), logger_(logger) { logger_->FreeNotification(this); }
  int calls = 0;

 protected:
  void Notification(rtl::TComponent* c, rtl::TOperation op) override {
    if (c == logger_ && op == rtl::opRemove) {
      ++calls;
      logger_->DoDebugLog(this, TLogOption::loWsockInfo, u"late");
    }
    rtl::TComponent::Notification(c, op);
  }

 private:
  TTmxLogger* logger_;
};
}  // namespace

TEST_F(LoggerTest, LinesDuringDestructionAreDropped) {
  int events = 0;
  logger_->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const rtl::String&) { ++events; });
  logger_->SetLogOptions({TLogOption::loDestEvent});
  auto* writer = new LateWriter(logger_);
  logger_->Free();
  logger_ = nullptr;
  EXPECT_EQ(writer->calls, 1);
  EXPECT_EQ(events, 0);
  writer->Free();
}
