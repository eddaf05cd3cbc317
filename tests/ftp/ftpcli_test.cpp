// The FTP client against a real server on loopback: login, folders, listings, transfers both ways in passive and
// active mode, request chains, a server that goes away or stops answering, and replies that never end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ftp/TamrelixFtpCli.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/streams.h"
#include "tests/ftp/ftpserver.h"
#include "tests/ftp/support/layerpeers.h"
#include "tests/ftp/sockettest.h"

using namespace tmx;

namespace {

class FtpCliTest : public sockettest::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    server = std::make_unique<ftptest::FtpServer>();
    ASSERT_GT(server->Port(), 0);
    cli = TTmxWndControl::Create<TFtpClient>(nullptr);
    cli->HostName = u"127.0.0.1";
    cli->Port = server->PortText();
    cli->UserName = u"user";
    cli->PassWord = u"secret";
    cli->Timeout = 60;
    cli->OnRequestDone = [this](rtl::TObject*, TFtpRequest rq, std::uint16_t err) { done.push_back({rq, err}); };
  }
  void TearDown() override {
    server->AllowTimeWhen(nullptr);
    if (cli) cli->Free();  // none when the server did not start
    server.reset();
    LibraryTest::TearDown();
  }
  void Login() { ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage()); }
  std::unique_ptr<ftptest::FtpServer> server;
  TFtpClient* cli = nullptr;
  std::vector<std::pair<TFtpRequest, int>> done;
};

TEST_F(FtpCliTest, LoginWithGoodAndBadPassword) {
  Login();
  EXPECT_TRUE(cli->Connected());
  EXPECT_EQ(cli->StatusCode(), 230);
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpConnectAsync, 0}));
  EXPECT_TRUE(cli->Quit());
  EXPECT_FALSE(cli->Connected());

  cli->PassWord = u"wrong";
  done.clear();
  EXPECT_FALSE(cli->Connect());
  EXPECT_EQ(cli->StatusCode(), 530);
  ASSERT_EQ(done.size(), 1u);  // one notification for the whole chain
  EXPECT_EQ(done[0].second, 530);
  EXPECT_EQ(cli->ErrorMessage().substr(0, 3), u"530");
}

TEST_F(FtpCliTest, SingleCommandsStepByStep) {
  server->Write("a.txt", "alpha");
  std::filesystem::create_directory(server->Root() + "/sub");
  ASSERT_TRUE(cli->Open());
  EXPECT_EQ(done.back().first, TFtpRequest::ftpOpenAsync);
  ASSERT_TRUE(cli->User());
  EXPECT_EQ(cli->StatusCode(), 331);
  ASSERT_TRUE(cli->Pass());
  cli->HostDirName = u"/sub";
  EXPECT_TRUE(cli->Cwd());
  EXPECT_TRUE(cli->Pwd());
  EXPECT_EQ(cli->DirResult(), u"/sub");
  cli->HostDirName = u"/missing";
  EXPECT_FALSE(cli->Cwd());
  EXPECT_EQ(cli->StatusCode(), 550);
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpCwdAsync, 550}));
  EXPECT_TRUE(cli->CDup());
  cli->HostFileName = u"a.txt";
  EXPECT_TRUE(cli->TypeBinary());
  EXPECT_TRUE(cli->Size());
  EXPECT_EQ(cli->SizeResult(), 5);
  EXPECT_TRUE(cli->Dele());
  EXPECT_FALSE(server->Exists("a.txt"));
  EXPECT_FALSE(cli->Dele());  // gone
  EXPECT_TRUE(cli->Quit());
}

// The command requests: each sends its command, reports its own request code (a chain reports the chain's), and
// succeeds only on the reply codes it accepts. The server takes MKD with 257 and RMD with 250, answers ALLO with
// 202 (not the 200 the request waits for) and REIN with 230 (not 220); HOST, whose host is given as an address
// and so goes in brackets, it does not know: a refusal the request accepts.
TEST_F(FtpCliTest, CommandRequestsSendTheirCommandAndJudgeTheReply) {
  server->Write("a.txt", "hello\n");
  std::vector<String> sent;
  cli->OnDisplay = [&](rtl::TObject*, String& msg) {
    if (msg.starts_with(u"> ")) sent.push_back(msg.substr(2));
  };
  const struct {
    const char* name;
    bool (TFtpClient::*call)();
    const char16_t* hostFile;  // HostFileName
    const char16_t* local;     // LocalFileName: RNTO's new name, QUOTE's text
    std::vector<String> commands;
    TFtpRequest rq;
    int result;
  } cases[] = {
      {"MKD chain",
       &TFtpClient::Mkdir,
       u"d1",
       u"",
       {u"USER user", u"PASS secret", u"MKD d1", u"QUIT"},
       TFtpRequest::ftpMkdirAsync,
       0},
      {"MKD", &TFtpClient::Mkd, u"d2", u"", {u"MKD d2"}, TFtpRequest::ftpMkdAsync, 0},
      {"RMD", &TFtpClient::Rmd, u"d2", u"", {u"RMD d2"}, TFtpRequest::ftpRmdAsync, 0},
      {"RMD refused", &TFtpClient::Rmd, u"d2", u"", {u"RMD d2"}, TFtpRequest::ftpRmdAsync, 550},
      {"rename", &TFtpClient::Ren, u"a.txt", u"b.txt", {u"RNFR a.txt", u"RNTO b.txt"}, TFtpRequest::ftpRenAsync, 0},
      {"SYST", &TFtpClient::Syst, u"", u"", {u"SYST"}, TFtpRequest::ftpSystAsync, 0},
      {"QUOTE", &TFtpClient::Quote, u"", u"NOOP", {u"NOOP"}, TFtpRequest::ftpQuoteAsync, 0},
      {"QUOTE refused", &TFtpClient::Quote, u"", u"BOGUS", {u"BOGUS"}, TFtpRequest::ftpQuoteAsync, 500},
      {"MD5", &TFtpClient::Md5, u"b.txt", u"", {u"MD5 b.txt"}, TFtpRequest::ftpMd5Async, 0},
      {"XMD5", &TFtpClient::XMd5, u"b.txt", u"", {u"XMD5 \"b.txt\""}, TFtpRequest::ftpMd5Async, 0},
      {"XCRC refused", &TFtpClient::XCrc, u"none", u"", {u"XCRC \"none\""}, TFtpRequest::ftpXCrcAsync, 550},
      {"XCRC", &TFtpClient::XCrc, u"b.txt", u"", {u"XCRC \"b.txt\""}, TFtpRequest::ftpXCrcAsync, 0},
      {"ALLO", &TFtpClient::Allo, u"", u"", {u"ALLO 0"}, TFtpRequest::ftpAlloAsync, 202},
      {"COMB", &TFtpClient::Comb, u"b.txt", u"", {u"COMB b.txt"}, TFtpRequest::ftpCombAsync, 0},
      {"SITE PSWD", &TFtpClient::SitePaswd, u"new", u"", {u"SITE PSWD secret new"}, TFtpRequest::ftpSitePaswdAsync, 0},
      {"SITE EXEC", &TFtpClient::SiteExec, u"ls", u"", {u"SITE EXEC ls"}, TFtpRequest::ftpSiteExecAsync, 0},
      {"SITE ZONE", &TFtpClient::SiteZone, u"", u"", {u"SITE ZONE"}, TFtpRequest::ftpSiteZoneAsync, 0},
      {"SITE MSG", &TFtpClient::SiteMsg, u"hi", u"", {u"SITE MSG hi"}, TFtpRequest::ftpSiteMsgAsync, 0},
      {"CLNT", &TFtpClient::Clnt, u"", u"", {u"CLNT TMX FTP Client V8.49 "}, TFtpRequest::ftpClntAsync, 0},
      {"OPTS", &TFtpClient::Opts, u"", u"", {u"OPTS MLST type;size;"}, TFtpRequest::ftpOptsAsync, 0},
      {"LANG", &TFtpClient::Lang, u"", u"", {u"LANG EN"}, TFtpRequest::ftpLangAsync, 0},
      {"HOST", &TFtpClient::Host, u"", u"", {u"HOST [127.0.0.1]"}, TFtpRequest::ftpHostAsync, 0},
      {"REIN", &TFtpClient::Rein, u"", u"", {u"REIN"}, TFtpRequest::ftpReinAsync, 230},
  };
  cli->NewOpts = u"MLST type;size;";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rq != TFtpRequest::ftpMkdirAsync && !cli->Connected()) Login();
    cli->HostFileName = c.hostFile;
    cli->SetLocalFileName(c.local);
    sent.clear();
    done.clear();
    EXPECT_EQ((cli->*c.call)(), c.result == 0) << rtl::StringToAnsi(cli->ErrorMessage());
    EXPECT_EQ(sent, c.commands);
    EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{c.rq, c.result}}));
  }
  EXPECT_TRUE(server->Exists("d1"));
  EXPECT_TRUE(server->Exists("b.txt"));
  EXPECT_EQ(cli->Md5Result(), u"B1946AC92492D2347C6235B4D2611184");
  EXPECT_EQ(cli->CrcResult(), u"363A3020");
  EXPECT_TRUE(cli->Quit());
}

TEST_F(FtpCliTest, MisuseGoesThroughTheErrorPath) {
  EXPECT_THROW(cli->CwdAsync(), FtpException);  // not connected
  // A data step without a connection names its own command, not the one of the transfer before it.
  cli->DisplayFileFlag = true;
  const std::pair<void (TCustomFtpCli::*)(), const char16_t*> dataSteps[] = {
      {&TCustomFtpCli::ExecLsAsync, u"NLST: not connected"},
      {&TCustomFtpCli::ExecGetAsync, u"RETR: not connected"},
      {&TCustomFtpCli::ExecPutAsync, u"STOR/APPE: not connected"}};
  for (const auto& [step, text] : dataSteps) {
    try {
      (cli->*step)();
      ADD_FAILURE() << "a data step started without a connection";
    } catch (FtpException& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
  cli->DisplayFileFlag = false;
  Login();
  cli->HostDirName.clear();
  EXPECT_THROW(cli->CwdAsync(), FtpException);
  cli->HostDirName = u"/";
  cli->CwdAsync();
  try {
    cli->PwdAsync();
    ADD_FAILURE() << "second request accepted while busy";
  } catch (FtpException& e) {
    EXPECT_EQ(e.Message(), u"FTP component not ready, state Waiting Response");
  }
  cli->SetLocalFileName(rtl::AnsiToString(server->Root() + "/missing"));  // no position to resume from: no REST
  EXPECT_THROW(cli->RestAsync(), FtpException) << "a request that sends nothing still waits its turn";
  EXPECT_FALSE(cli->Pwd()) << "the blocking form answers false at once and raises nothing";
  EXPECT_EQ(cli->State(), TFtpState::ftpWaitingResponse) << "the first request still runs";
  EXPECT_TRUE(cli->WaitForReady());
  EXPECT_TRUE(cli->Quit());
}

// The client hands out its two sockets; one freed by whoever took it is forgotten, not freed again with the client.
TEST_F(FtpCliTest, ASocketFreedElsewhereIsForgotten) {
  cli->DataSocket()->Free();
  EXPECT_EQ(cli->DataSocket(), nullptr);
  cli->ControlSocket()->Free();
  EXPECT_EQ(cli->ControlSocket(), nullptr);
  EXPECT_FALSE(cli->Connected());
}

// A local target that takes the first `room` bytes and then refuses every byte, as a full disk does.
class RefusingStream : public rtl::TStringStream {
 public:
  explicit RefusingStream(rtl::Integer room = 0) : room_(room) {}
  rtl::Integer Write(const void* Buffer, rtl::Integer Count) override {
    const rtl::Integer n = std::min(Count, room_);
    room_ -= n;
    return n > 0 ? rtl::TStringStream::Write(Buffer, n) : 0;
  }

 private:
  rtl::Integer room_;
};

// Downloads, listings and uploads in both data-connection modes.
class FtpTransferTest : public FtpCliTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpTransferTest, ListGetPutAppend) {
  cli->SetPassive(GetParam());
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 1000);
  server->Write("big.bin", big);
  server->Write("b.mtc", "x");
  Login();
  ASSERT_TRUE(cli->TypeBinary());

  rtl::TStringStream list;
  cli->SetLocalStream(&list);
  cli->HostFileName.clear();
  ASSERT_TRUE(cli->Ls()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpLsAsync, 0}));
  std::string names = list.DataString();
  EXPECT_NE(names.find("big.bin\r\n"), std::string::npos) << names;
  EXPECT_NE(names.find("b.mtc\r\n"), std::string::npos);

  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"big.bin";
  ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_TRUE(data.DataString() == big);
  EXPECT_EQ(cli->ByteCount(), std::int64_t(big.size()));

  rtl::TStringStream up(big);
  cli->SetLocalStream(&up);
  cli->HostFileName = u"copy.bin";
  ASSERT_TRUE(cli->Put()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpPutAsync, 0}));
  EXPECT_TRUE(server->Read("copy.bin") == big);

  rtl::TStringStream tail("-tail");
  cli->SetLocalStream(&tail);
  ASSERT_TRUE(cli->Append());
  EXPECT_TRUE(server->Read("copy.bin") == big + "-tail");

  cli->HostFileName = u"missing.bin";
  cli->SetLocalStream(&data);
  EXPECT_FALSE(cli->Get());
  EXPECT_EQ(cli->StatusCode(), 550);
  EXPECT_TRUE(cli->Quit());
}

// Resumed transfers: a download continues the local file from its size, an upload continues the server's copy
// from the caller's ResumeAt (the local file's size is not taken: it is the whole file).
TEST_P(FtpTransferTest, ResumedDownloadsAndUploads) {
  cli->SetPassive(GetParam());
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 13 + i / 777);
  server->Write("big.bin", big);
  const std::string local = server->Root() + "_local";
  std::filesystem::create_directory(local);
  auto localName = [&](const char* n) { return rtl::AnsiToString(local + "/" + n); };
  auto readLocal = [&](const char* n) {
    std::ifstream f(local + "/" + n, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  std::ofstream(local + "/part.bin", std::ios::binary) << big.substr(0, 100000);
  std::ofstream(local + "/whole.bin", std::ios::binary) << big;

  cli->HostFileName = u"big.bin";
  cli->SetLocalFileName(localName("part.bin"));
  ASSERT_TRUE(cli->RestartGet()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpRestartGetAsync, 0}));
  EXPECT_EQ(cli->ByteCount(), 200000);
  EXPECT_EQ(cli->ResumeAt, 0);
  EXPECT_TRUE(readLocal("part.bin") == big);

  Login();
  ASSERT_TRUE(cli->TypeBinary());
  cli->SetLocalFileName(localName("new.bin"));  // nothing to resume: the whole file comes
  ASSERT_TRUE(cli->RestGet()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_TRUE(readLocal("new.bin") == big);

  // A resume position the caller gives past the end of the local file: the bytes between would never come.
  std::ofstream(local + "/short.bin", std::ios::binary) << big.substr(0, 100000);
  cli->Options |= FtpOpt(TFtpOption::ftpNoAutoResumeAt);
  cli->SetLocalFileName(localName("short.bin"));
  cli->ResumeAt = 200000;
  EXPECT_FALSE(cli->RestGet());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpRestGetAsync, 550}));
  EXPECT_EQ(cli->ErrorMessage(), u"Unable to set resume position in local file");
  EXPECT_TRUE(readLocal("short.bin") == big.substr(0, 100000));
  cli->Options &= TFtpOptions(~FtpOpt(TFtpOption::ftpNoAutoResumeAt));

  server->Write("up.bin", big.substr(0, 120000));
  cli->HostFileName = u"up.bin";
  cli->SetLocalFileName(localName("whole.bin"));
  cli->ResumeAt = 120000;
  ASSERT_TRUE(cli->RestPut()) << rtl::StringToAnsi(cli->ErrorMessage());
  // the upload step names its own request, inside chains too
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpPutAsync, 0}));
  EXPECT_EQ(cli->ByteCount(), 180000);
  EXPECT_TRUE(server->Read("up.bin") == big);

  // An upload resumed past the end of its local file would send nothing of it and report success: it fails, and
  // before the server is given the position (left pending, it would shift that session's next upload).
  server->Write("up3.bin", big.substr(0, 120000));
  cli->HostFileName = u"up3.bin";
  cli->SetLocalFileName(localName("short.bin"));
  cli->ResumeAt = 110000;
  std::vector<String> sent;
  cli->OnCommand = [&](rtl::TObject*, String& c) { sent.push_back(c.substr(0, 4)); };
  EXPECT_FALSE(cli->RestPut());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpRestPutAsync, 550}));
  EXPECT_EQ(cli->ErrorMessage(), u"Unable to set resume position in local file");
  EXPECT_EQ(sent, std::vector<String>{GetParam() ? u"PASV" : u"PORT"});
  EXPECT_TRUE(server->Read("up3.bin") == big.substr(0, 120000));
  // Without a REST, the STOR of nothing would empty the server's file.
  sent.clear();
  cli->ResumeAt = 110000;
  EXPECT_FALSE(cli->Put());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpPutAsync, 550}));
  EXPECT_EQ(cli->ErrorMessage(), u"Unable to set resume position in local file");
  EXPECT_EQ(sent, std::vector<String>{GetParam() ? u"PASV" : u"PORT"});
  EXPECT_TRUE(server->Read("up3.bin") == big.substr(0, 120000));
  cli->OnCommand = nullptr;
  EXPECT_TRUE(cli->Quit());

  server->Write("up2.bin", big.substr(0, 7));
  cli->HostFileName = u"up2.bin";
  cli->SetLocalFileName(localName("whole.bin"));
  cli->ResumeAt = 7;
  ASSERT_TRUE(cli->RestartPut()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpPutAsync, 0}));
  EXPECT_TRUE(server->Read("up2.bin") == big);
  EXPECT_FALSE(cli->Connected());
  std::filesystem::remove_all(local);
}

// MLSD, SITE DMLSD and XDMLSD bring the machine listing of the folder over the data connection.
TEST_P(FtpTransferTest, MachineListings) {
  cli->SetPassive(GetParam());
  server->Write("a.txt", "alpha");
  Login();
  const std::pair<bool (TFtpClient::*)(), TFtpRequest> cases[] = {
      {&TFtpClient::Mlsd, TFtpRequest::ftpMlsdAsync},
      {&TFtpClient::SiteDmlsd, TFtpRequest::ftpSiteDmlsdAsync},
      {&TFtpClient::XDmlsd, TFtpRequest::ftpXDmlsdAsync}};
  for (auto [call, rq] : cases) {
    SCOPED_TRACE(rtl::StringToAnsi(FtpRequestName(rq)));
    rtl::TStringStream list;
    cli->SetLocalStream(&list);
    cli->HostFileName.clear();
    ASSERT_TRUE((cli->*call)()) << rtl::StringToAnsi(cli->ErrorMessage());
    EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{rq, 0}));
    EXPECT_NE(list.DataString().find("type=file;"), std::string::npos) << list.DataString();
    EXPECT_NE(list.DataString().find("; a.txt\r\n"), std::string::npos);
  }
  EXPECT_TRUE(cli->Quit());
}

// While it lives, files of this process cannot grow past `bytes`: a write beyond fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    const rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  sighandler_t old_signal_ = SIG_DFL;
};

// A local target that fails part way fails the download (the cut copy is not reported as received), with one
// notification; the session goes on.
TEST_P(FtpTransferTest, LocalWriteFailureFailsTheDownload) {
  cli->SetPassive(GetParam());
  const std::string big(300000, 'q');
  server->Write("big.bin", big);
  Login();
  ASSERT_TRUE(cli->TypeBinary());
  cli->HostFileName = u"big.bin";
  int writeErrors = 0;
  cli->OnDisplay = [&](rtl::TObject*, String& msg) { writeErrors += msg == u"! Error writing local file"; };
  const std::string local = server->Root() + "_local.bin";
  RefusingStream full(100000);
  const std::pair<const char*, RefusingStream*> targets[] = {{"caller's stream full after 100000 bytes", &full},
                                                             {"file on a disk full after 100000 bytes", nullptr}};
  for (const auto& [what, stream] : targets) {
    SCOPED_TRACE(what);
    if (stream)
      cli->SetLocalStream(stream);
    else
      cli->SetLocalFileName(rtl::AnsiToString(local));
    done.clear();
    writeErrors = 0;
    {
      std::optional<FileSizeLimit> disk;
      if (!stream) disk.emplace(100000);
      EXPECT_FALSE(cli->Get());
    }
    EXPECT_EQ(cli->StatusCode(), 550);
    EXPECT_EQ(cli->ErrorMessage(), u"550 Error writing local file");
    EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpGetAsync, 550}}));
    EXPECT_EQ(writeErrors, 1);

    rtl::TStringStream data;
    cli->SetLocalStream(&data);
    ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
    EXPECT_TRUE(data.DataString() == big);
  }
  EXPECT_EQ(full.DataString(), big.substr(0, 100000));
  EXPECT_EQ(std::filesystem::file_size(local), 100000u);
  std::filesystem::remove(local);
  EXPECT_TRUE(cli->Quit());
}

// A file far larger than the connection can hold: the server is still sending when the local target fails and
// the client drops the connection, so it answers with its own abort (426). The request still fails as the
// local write's failure, whose message it reports.
TEST_P(FtpTransferTest, LocalWriteFailureOutranksTheServersAbortReply) {
  cli->SetPassive(GetParam());
  server->Write("huge.bin", std::string(32 << 20, 'h'));
  Login();
  ASSERT_TRUE(cli->TypeBinary());
  cli->HostFileName = u"huge.bin";
  std::vector<String> replies;
  cli->OnDisplay = [&](rtl::TObject*, String& msg) { replies.push_back(msg); };
  RefusingStream full(100000);
  cli->SetLocalStream(&full);
  done.clear();
  EXPECT_FALSE(cli->Get());
  EXPECT_NE(std::find_if(replies.begin(), replies.end(), [](const String& m) { return m.starts_with(u"< 426"); }),
            replies.end())
      << "the server did not abort the transfer: the case is not reached";
  EXPECT_EQ(cli->StatusCode(), 550);
  EXPECT_EQ(cli->ErrorMessage(), u"550 Error writing local file");
  EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpGetAsync, 550}}));
  EXPECT_TRUE(cli->Quit());
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpTransferTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_F(FtpCliTest, DisplayFileShowsLinesOrBlocks) {
  server->Write("t.txt", "one\r\ntwo\n\n\r\nthree\rfour");
  Login();
  ASSERT_TRUE(cli->TypeBinary());
  cli->DisplayFileFlag = true;
  cli->HostFileName = u"t.txt";
  std::vector<String> shown;
  cli->OnDisplayFile = [&](rtl::TObject*, String& text) { shown.push_back(text); };
  ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(shown, (std::vector<String>{u"one", u"two", u"three", u"four"}));
  shown.clear();
  cli->DisplayFileMode = TFtpDisplayFileMode::ftpBinary;
  ASSERT_TRUE(cli->Get());
  EXPECT_EQ(shown, (std::vector<String>{u"one\r\ntwo\n\n\r\nthree\rfour"}));
  EXPECT_TRUE(cli->Quit());
}

// With ftpBandwidthControl the data connection is throttled to BandwidthLimit bytes per sampling period.
TEST_F(FtpCliTest, BandwidthControlThrottlesTheDataConnection) {
  std::string body(25000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = char(i * 31);
  server->Write("t.bin", body);
  // Time moves only while a paused transfer waits for the throttle's timer.
  server->AllowTimeWhen([this] { return cli->DataSocket()->BandwidthPaused(); });
  Login();
  ASSERT_TRUE(cli->TypeBinary());
  cli->HostFileName = u"t.bin";
  // A throttled download lasts past the blocking call's time-out: each block received moves the deadline on.
  cli->Timeout = 2;
  for (int run : {0, 1, 2}) {  // throttled active, throttled passive, not throttled
    SCOPED_TRACE(run);
    const bool on = run < 2;
    cli->SetPassive(run == 1);
    cli->Options = on ? FtpOpt(TFtpOption::ftpBandwidthControl) : 0;
    cli->BandwidthLimit = 8192;
    std::vector<std::uint32_t> budgets;
    cli->OnProgress64 = [&](rtl::TObject*, std::int64_t, bool&) {
      budgets.push_back(cli->DataSocket()->BandwidthEnabled() ? cli->DataSocket()->BandwidthMaxCount() : 0);
    };
    const std::uint64_t t0 = rtl::clock::NowMs();
    rtl::TStringStream data;
    cli->SetLocalStream(&data);
    ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
    EXPECT_TRUE(data.DataString() == body);
    ASSERT_FALSE(budgets.empty());
    EXPECT_EQ(budgets.back(), on ? 8192u : 0u);
    if (on) {
      EXPECT_GE(rtl::clock::NowMs() - t0, 2000u) << "25000 bytes at 8192 a second take three periods";
    }
  }
  EXPECT_TRUE(cli->Quit());
}

TEST_F(FtpCliTest, KeepAliveOnTheControlConnection) {
  auto keepAlive = [&] {
    int on = 0, len = sizeof on;
    EXPECT_EQ(win::getsockopt(cli->ControlSocket()->HSocket(), win::SOL_SOCKET, win::SO_KEEPALIVE,
                              reinterpret_cast<char*>(&on), &len),
              0);
    return on != 0;
  };
  Login();
  EXPECT_FALSE(keepAlive());
  EXPECT_TRUE(cli->Quit());
  cli->SetKeepAliveSecs(30);
  EXPECT_EQ(cli->ControlSocket()->KeepAliveInterval, 6000u);
  Login();
  EXPECT_TRUE(keepAlive());
  EXPECT_TRUE(cli->Quit());
}

// A linked logger receives the protocol notes and, with the dump option, every reply line and change of state.
TEST_F(FtpCliTest, LoggerOptions) {
  auto* logger = new TTmxLogger(nullptr);
  std::vector<std::string> lines;
  logger->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const String& m) { lines.push_back(rtl::StringToAnsi(m)); });
  cli->SetTmxLogger(logger);
  EXPECT_EQ(cli->DataSocket()->TmxLogger(), logger);
  auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  auto dumps = [&] {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind(">|", 0) == 0; });
  };

  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loProtSpecInfo});
  Login();
  EXPECT_TRUE(has("Control Socket Connect, error=0")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("Start command, Req=UserAsync - USER user"));
  EXPECT_EQ(dumps(), 0);
  EXPECT_FALSE(has("! State Ready -> DNS Lookup")) << "state transitions are dump lines";
  EXPECT_TRUE(cli->Quit());

  lines.clear();
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loProtSpecDump});
  Login();
  EXPECT_TRUE(has(">|230 Login successful.|\r\n")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("! HighLevelAsync done"));
  // Each change of State is traced.
  EXPECT_TRUE(has("! State Ready -> DNS Lookup"));
  EXPECT_TRUE(has("! State Waiting Banner -> Connected"));
  EXPECT_TRUE(has("! State Internal Ready -> Waiting Response"));
  EXPECT_TRUE(has("! State Internal Ready -> Ready")) << ::testing::PrintToString(lines);
  EXPECT_FALSE(has("Start command, Req=UserAsync - USER user"));
  EXPECT_TRUE(cli->Quit());
  cli->SetTmxLogger(nullptr);
  logger->Free();
}

// The data connection's steps leave their notes in the log (the protocol notes and the dump), and the upload's
// incoming data session is also shown; a download the server fails after its 1xx names the commands it covers.
TEST_F(FtpCliTest, DataConnectionStepsAreLoggedAndShown) {
  auto* logger = new TTmxLogger(nullptr);
  std::vector<std::string> lines, shown;
  logger->SetOnTmxLogEvent([&](rtl::TObject*, TLogOption, const String& m) { lines.push_back(rtl::StringToAnsi(m)); });
  logger->SetLogOptions({TLogOption::loDestEvent, TLogOption::loProtSpecInfo, TLogOption::loProtSpecDump});
  cli->SetTmxLogger(logger);
  cli->OnDisplay = [&](rtl::TObject*, String& m) { shown.push_back(rtl::StringToAnsi(m)); };
  auto in = [](const std::vector<std::string>& all, const std::string& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
  };
  server->Write("a.txt", "alpha");
  Login();
  struct Case {
    bool passive, put;
    std::vector<std::string> logged, notLogged;
    bool requestedShown;
  };
  const Case cases[] = {
      {true,
       false,
       {"! Data Socket Connect", "! Data Session Connected (Get)", "! Data Session closed", "! Next3GetAsync"},
       {"! Data Session requested"},
       false},
      {false,
       false,
       {"! Data Session requested", "! Data Session closed", "! Next3GetAsync"},
       {"! Data Socket Connect"},
       false},
      {true,
       true,
       {"! Data Session opened (Put)", "! Send first block", "DataSocketPutDataSent 5", "DataSocketPutDataSent 0",
        "! Data Session closed", "! Next3PutAsync"},
       {},
       false},
      {false,
       true,
       {"DataSocketPutDataSent 5", "DataSocketPutDataSent 0", "! Data Session closed", "! Next3PutAsync"},
       {"! Send first block"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.passive ? "passive " : "active ") + (c.put ? "put" : "get"));
    cli->SetPassive(c.passive);
    lines.clear();
    shown.clear();
    rtl::TStringStream data(c.put ? "hello" : "");
    cli->SetLocalStream(&data);
    cli->HostFileName = c.put ? u"up.txt" : u"a.txt";
    ASSERT_TRUE(c.put ? cli->Put() : cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
    for (const auto& l : c.logged) EXPECT_TRUE(in(lines, l)) << l << " in " << ::testing::PrintToString(lines);
    for (const auto& l : c.notLogged) EXPECT_FALSE(in(lines, l)) << l;
    EXPECT_EQ(in(shown, "! Data Session requested"), c.requestedShown) << ::testing::PrintToString(shown);
  }

  std::ofstream(server->Root() + "/.retr") << "a.txt 426\n";
  shown.clear();
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"a.txt";
  EXPECT_FALSE(cli->Get());
  EXPECT_EQ(cli->StatusCode(), 426);
  EXPECT_TRUE(in(shown, "! RETR/LIST/NLST Failed")) << ::testing::PrintToString(shown);

  // An upload whose local file cannot be opened shows why, as its error says.
  cli->SetLocalFileName(rtl::AnsiToString(server->Root() + "/no-such-file.bin"));
  cli->HostFileName = u"up2.txt";
  shown.clear();
  EXPECT_FALSE(cli->Put());
  EXPECT_EQ(cli->StatusCode(), 426);
  EXPECT_TRUE(cli->ErrorMessage().starts_with(u"Unable to open local file ")) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_NE(cli->ErrorMessage().find(u": "), String::npos);
  EXPECT_TRUE(in(shown, "! " + rtl::StringToAnsi(cli->ErrorMessage()))) << ::testing::PrintToString(shown);
  EXPECT_TRUE(cli->Quit());
  cli->SetTmxLogger(nullptr);
  logger->Free();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// SITE INDEX, SITE CMLSD and XCMLSD list the folder on the control connection: each entry lands in the local
// target without its reply code and stays out of LastMultiResponse.
TEST_F(FtpCliTest, ListingsOnTheControlConnection) {
  server->Write("a.txt", "alpha");
  server->Write("b.mtc", "x");
  std::filesystem::create_directory(server->Root() + "/sub");
  std::vector<String> sent;
  cli->OnCommand = [&](rtl::TObject*, String& cmd) { sent.push_back(cmd); };
  Login();
  struct Case {
    bool (TFtpClient::*call)();
    TFtpRequest rq;
    bool facts;  // MLSD lines, else bare names
  };
  const Case cases[] = {{&TFtpClient::SiteIndex, TFtpRequest::ftpSiteIndexAsync, false},
                        {&TFtpClient::SiteCmlsd, TFtpRequest::ftpSiteCmlsdAsync, true},
                        {&TFtpClient::XCmlsd, TFtpRequest::ftpXCmlsdAsync, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToAnsi(FtpRequestName(c.rq)));
    rtl::TStringStream list;
    cli->SetLocalStream(&list);
    cli->HostFileName.clear();
    ASSERT_TRUE((cli->*c.call)()) << rtl::StringToAnsi(cli->ErrorMessage());
    EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{c.rq, 0}));
    EXPECT_EQ(cli->LocalStream(), &list);
    const auto lines = Lines(list.DataString());
    ASSERT_EQ(lines.size(), 3u) << list.DataString();
    const char* names[] = {"a.txt", "b.mtc", "sub"};
    for (int i = 0; i < 3; ++i) {
      if (!c.facts)
        EXPECT_EQ(lines[i], names[i]);
      else
        EXPECT_TRUE(lines[i].starts_with("modify=") && lines[i].ends_with(std::string("; ") + names[i])) << lines[i];
    }
    EXPECT_EQ(cli->LastMultiResponse().find(u"a.txt"), String::npos) << rtl::StringToAnsi(cli->LastMultiResponse());
    cli->HostFileName = u"/missing";
    EXPECT_FALSE((cli->*c.call)());
    EXPECT_EQ(cli->StatusCode(), 501);
  }
  EXPECT_EQ(sent.back(), u"XCMLSD /missing");

  // Into a new file, replacing what it held.
  const std::string local = server->Root() + "_index.txt";
  std::ofstream(local) << "an earlier and much longer content\r\n";
  cli->SetLocalFileName(rtl::AnsiToString(local));
  cli->HostFileName.clear();
  ASSERT_TRUE(cli->SiteIndex());
  {
    std::ifstream f(local, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "a.txt\r\nb.mtc\r\nsub\r\n");
  }
  std::filesystem::remove(local);

  // A target that cannot be opened ends the request with one notification and nothing is sent.
  cli->SetLocalFileName(rtl::AnsiToString(server->Root() + "/missing/index.txt"));
  done.clear();
  sent.clear();
  EXPECT_FALSE(cli->SiteIndex());
  EXPECT_EQ(cli->StatusCode(), 550);
  EXPECT_TRUE(cli->ErrorMessage().starts_with(u"Unable to open local file ")) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_TRUE(sent.empty());
  ASSERT_TRUE(cli->Pwd());  // its notification comes first, and alone
  EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpSiteIndexAsync, 550},
                                                            {TFtpRequest::ftpPwdAsync, 0}}));

  // A target that refuses the entries fails the request; the rest of the reply is still read.
  RefusingStream full;
  cli->SetLocalStream(&full);
  EXPECT_FALSE(cli->SiteCmlsd());
  EXPECT_EQ(cli->ErrorMessage(), u"550 Error writing local file");
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpSiteCmlsdAsync, 550}));
  EXPECT_TRUE(cli->Pwd());
  EXPECT_EQ(cli->DirResult(), u"/");
  EXPECT_TRUE(cli->Quit());
}

// Tests that start their own server or scripted peer.
class FtpCliOwnServerTest : public sockettest::LibraryTest {
 protected:
  // A client of the loopback peer on `port`, its completed requests recorded in `done`; freed with the test.
  TFtpClient* LoopbackClient(const std::u16string& port) {
    cli = TTmxWndControl::Create<TFtpClient>(nullptr);
    cli->HostName = u"127.0.0.1";
    cli->Port = port;
    cli->OnRequestDone = [this](rtl::TObject*, TFtpRequest rq, std::uint16_t err) { done.push_back({rq, err}); };
    return cli;
  }
  void TearDown() override {
    if (cli) cli->Free();
    LibraryTest::TearDown();
  }
  TFtpClient* cli = nullptr;
  std::vector<std::pair<TFtpRequest, int>> done;
};

// The port step asked for on its own, then a download in active mode: the data connection serves the download,
// whether the server opens it as soon as it has the PORT or only once it has the RETR.
TEST_F(FtpCliOwnServerTest, APortStepOfItsOwnThenADownload) {
  for (const char* mode : {"", "--lateport"}) {
    SCOPED_TRACE(*mode ? mode : "connects on the PORT");
    ftptest::FtpServer server(mode);
    ASSERT_GT(server.Port(), 0);
    if (!*mode) server.Write("a.txt", "alpha");
    LoopbackClient(server.PortText());
    cli->UserName = u"user";
    cli->PassWord = u"secret";
    cli->Timeout = 60;
    cli->SetPassive(false);
    ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage());
    rtl::TStringStream data;
    cli->SetLocalStream(&data);
    cli->HostFileName = u"a.txt";
    cli->PortAsync();
    ASSERT_TRUE(cli->WaitForReady()) << rtl::StringToAnsi(cli->ErrorMessage());
    cli->ExecGetAsync();
    EXPECT_TRUE(cli->WaitForReady()) << rtl::StringToAnsi(cli->ErrorMessage());
    EXPECT_EQ(data.DataString(), "alpha");
    EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpGetAsync, 0}));
    cli->Free();
    cli = nullptr;
  }
}

// An IPv6 control connection moves data with EPSV/EPRT in both modes.
TEST_F(FtpCliOwnServerTest, TransfersUseExtendedPassiveAndActive) {
  {
    ftptest::FtpServer server("", "", "::1");
    ASSERT_GT(server.Port(), 0);
    server.Write("a.bin", std::string(70000, 'q'));
    TFtpClient* cli = TTmxWndControl::Create<TFtpClient>(nullptr);
    std::vector<String> sent;
    cli->OnCommand = [&](rtl::TObject*, String& cmd) { sent.push_back(cmd); };
    cli->HostName = u"::1";
    cli->Port = server.PortText();
    cli->UserName = u"user";
    cli->PassWord = u"secret";
    cli->Timeout = 60;
    cli->SocketFamily = TSocketFamily::sfIPv6;
    ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage());
    for (bool passive : {true, false}) {
      SCOPED_TRACE(passive ? "passive" : "active");
      cli->SetPassive(passive);
      sent.clear();
      rtl::TStringStream data;
      cli->SetLocalStream(&data);
      cli->HostFileName = u"a.bin";
      ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
      EXPECT_EQ(data.DataString(), std::string(70000, 'q'));
      ASSERT_FALSE(sent.empty());
      if (passive)
        EXPECT_EQ(sent[0], u"EPSV");
      else
        EXPECT_EQ(sent[0].substr(0, 12), u"EPRT |2|::1|") << rtl::StringToAnsi(sent[0]);
      rtl::TStringStream up("up6");
      cli->SetLocalStream(&up);
      cli->HostFileName = passive ? u"p.bin" : u"a2.bin";
      ASSERT_TRUE(cli->Put()) << rtl::StringToAnsi(cli->ErrorMessage());
      EXPECT_EQ(server.Read(passive ? "p.bin" : "a2.bin"), "up6");
    }
    EXPECT_TRUE(cli->Quit());
    cli->Free();
  }
}

TEST_F(FtpCliTest, FileFactsAndTimes) {
  server->Write("a.txt", "alpha");
  EXPECT_TRUE(cli->ConnectFeatHost());  // HOST is not known to this server: its refusal is accepted
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpConnectFeatHostAsync, 0}));
  cli->HostFileName = u"a.txt";
  cli->RemFileDT = rtl::EncodeDate(2021, 3, 4) + rtl::EncodeTime(5, 6, 7, 0);
  EXPECT_TRUE(cli->Mfmt()) << rtl::StringToAnsi(cli->LastResponse());
  cli->RemFileDT = 0;
  EXPECT_TRUE(cli->Mdtm());
  EXPECT_NEAR(cli->RemFileDT, rtl::EncodeDate(2021, 3, 4) + rtl::EncodeTime(5, 6, 7, 0), 1e-6);
  EXPECT_TRUE(cli->Mlst());
  EXPECT_NE(cli->RemFacts().find(u"size=5;"), String::npos) << rtl::StringToAnsi(cli->RemFacts());
  cli->HostFileName = u"none.txt";
  EXPECT_FALSE(cli->Mdtm());
  EXPECT_EQ(cli->RemFileDT, -1);
  EXPECT_THROW(cli->AuthAsync(), FtpException);
  EXPECT_FALSE(cli->Auth());
  cli->RemFileDT = 0;
  EXPECT_THROW(cli->MfmtAsync(), FtpException);  // no date to set
}

TEST_F(FtpCliTest, FeaturesAndACancelledUpload) {
  Login();
  EXPECT_TRUE(cli->Feat());
  EXPECT_TRUE(cli->SupportedExtensions() & (1u << ftpFeatMDTM));
  EXPECT_TRUE(cli->SupportedExtensions() & (1u << ftpFeatSize));
  EXPECT_FALSE(cli->SupportedExtensions() & (1u << ftpFeatXCrc));
  for (TFtpExtension ext : {ftpFeatSiteIndex, ftpFeatSiteCmlsd, ftpFeatSiteDmlsd, ftpFeatXCmlsd, ftpFeatXDmlsd})
    EXPECT_TRUE(cli->SupportedExtensions() & (1u << ext)) << int(ext);
  EXPECT_FALSE(cli->SupportedExtensions() & (1u << ftpFeatSiteZone));
  EXPECT_EQ(cli->MLSTFacts(), u"type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;unix.gid;");
  EXPECT_EQ(cli->LangSupport(), u"");

  rtl::TStringStream up("data");
  cli->SetLocalStream(&up);
  cli->HostFileName = u"never.bin";
  cli->SetPassive(true);
  cli->OnReadyToTransmit = [](rtl::TObject*, bool& cancel) { cancel = true; };
  EXPECT_FALSE(cli->Put());
  EXPECT_EQ(done.back(), (std::pair<TFtpRequest, int>{TFtpRequest::ftpPutAsync, 426}));
  EXPECT_EQ(cli->ErrorMessage(), u"426 Transmit cancelled by application");
  EXPECT_FALSE(server->Exists("never.bin"));
  EXPECT_TRUE(cli->Connected());
}

TEST_F(FtpCliTest, ActiveModeDataPortRange) {
  // A port held by someone else: the range of that one port is exhausted.
  auto* held = TTmxWndControl::Create<TWSocket>(nullptr);
  held->SetProto(u"tcp");
  held->SetAddr(u"0.0.0.0");
  held->SetPort(u"0");
  held->Listen();
  auto port = std::uint32_t(ParseDecimalW(held->GetXPort()));
  server->Write("a.txt", "alpha");
  Login();
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"a.txt";
  std::vector<String> errors;
  cli->OnError = [&](rtl::TObject*, String& msg) { errors.push_back(msg); };
  cli->SetDataPortRangeStart(port);
  cli->SetDataPortRangeEnd(port);
  cli->GetAsync();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], u"All ports in DataPortRange are in use");
  held->Free();  // now free: the transfer listens there
  ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(data.DataString(), "alpha");
  cli->SetDataPortRangeEnd(70000);
  EXPECT_EQ(errors.back(), u"DataPortRangeEnd must be in the range 0..65535");
  EXPECT_EQ(cli->DataPortRangeEnd(), port);
}

// A data socket that reports its errors to a handler, rather than raising them, lets a failed listen pass
// unnoticed by the port step: the upload raises that error to its caller. A busy port that the range passes over,
// or an error left on the socket by an earlier try, is no error of the upload.
TEST_F(FtpCliTest, UploadRaisesTheDataSocketsError) {
  auto* held = TTmxWndControl::Create<TWSocket>(nullptr);
  held->SetProto(u"tcp");
  held->SetAddr(u"0.0.0.0");
  held->SetPort(u"0");
  held->Listen();
  const auto port = std::uint32_t(ParseDecimalW(held->GetXPort()));
  {
    auto* next = TTmxWndControl::Create<TWSocket>(nullptr);
    next->SetProto(u"tcp");
    next->SetAddr(u"0.0.0.0");
    next->SetPort(rtl::IntToStr(int(port + 1)));
    bool free = true;
    try {
      next->Listen();
    } catch (ESocketException&) {
      free = false;
    }
    next->Free();
    if (!free) {
      held->Free();
      GTEST_SKIP() << "the port after the held one is taken";
    }
  }
  Login();
  cli->SetPassive(false);
  rtl::TStringStream up("data");
  cli->SetLocalStream(&up);
  cli->HostFileName = u"up.bin";
  cli->SetDataPortRangeStart(port);
  cli->SetDataPortRangeEnd(port + 1);
  EXPECT_NO_THROW(cli->PutAsync());
  EXPECT_TRUE(cli->WaitForReady()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(server->Read("up.bin"), "data");

  std::vector<int> reported;
  cli->DataSocket()->OnError = [&](rtl::TObject*) { reported.push_back(cli->DataSocket()->LastError()); };
  cli->SetDataPortRangeEnd(port);
  try {
    cli->PutAsync();
    ADD_FAILURE() << "the failed listen was not raised";
  } catch (FtpException& e) {
    EXPECT_EQ(e.Message(), u"Socket Error - " + SocketErrorText(10048));
  }
  EXPECT_EQ(reported, std::vector<int>{10048});
  cli->Abort();  // the server was told a port this client does not listen on

  cli->DataSocket()->OnError = nullptr;
  Login();
  ASSERT_EQ(cli->DataSocket()->LastError(), 10048) << "the earlier error is not left on the socket: nothing to clear";
  up.SetPosition(0);
  cli->HostFileName = u"again.bin";
  cli->SetPassive(true);  // no listen: an error on the socket now could only be the old one
  EXPECT_NO_THROW(cli->PutAsync());
  EXPECT_TRUE(cli->WaitForReady()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(server->Read("again.bin"), "data");
  EXPECT_TRUE(cli->Quit());
  held->Free();
}

// A passive reply naming another host does not send the data connection there.
TEST_F(FtpCliTest, PassiveReplyAddressIsNotTrusted) {
  ftptest::FtpServer masked("", server->Root(), "10.255.0.1");
  server->Write("a.txt", "alpha");
  cli->Port = masked.PortText();
  Login();
  cli->SetPassive(true);
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"a.txt";
  bool noted = false;
  cli->OnDisplay = [&](rtl::TObject*, String& msg) { noted |= msg.starts_with(u"! Passive address 10.255.0.1"); };
  ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(data.DataString(), "alpha");
  EXPECT_TRUE(noted);
}

// The data socket a passive download is about to connect is the one the process names as the FTP data socket,
// though another client was made after this one.
TEST_F(FtpCliTest, APassiveDownloadNamesItsDataSocket) {
  server->Write("a.txt", "alpha");
  TFtpClient* later = TTmxWndControl::Create<TFtpClient>(nullptr);
  ASSERT_EQ(FtpClientDataSocket, dynamic_cast<const void*>(later->DataSocket()));
  Login();
  cli->SetPassive(true);
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"a.txt";
  ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_EQ(FtpClientDataSocket, dynamic_cast<const void*>(cli->DataSocket()));
  later->Free();
  EXPECT_TRUE(cli->Quit());
}

// The statistics line after a transfer names the unit once, as the compressed-transfer lines do:
// "5bytes received/sent in ...".
TEST_F(FtpCliTest, TransferStatisticsNameTheUnitOnce) {
  server->Write("a.txt", "alpha");
  Login();
  cli->SetPassive(true);
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"a.txt";
  std::vector<String> stats;
  cli->OnDisplay = [&](rtl::TObject*, String& msg) {
    if (msg.find(u"received/sent") != String::npos) stats.push_back(msg);
  };
  ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_TRUE(stats[0].starts_with(u"! 5bytes received/sent in ")) << rtl::StringToUtf8(stats[0]);
  EXPECT_TRUE(cli->Quit());
}

TEST_F(FtpCliTest, ChainFailureRunsQuitAndReportsTheFirstFailure) {
  cli->HostDirName = u"/missing";
  cli->HostFileName = u"x";
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->SetPassive(true);
  EXPECT_FALSE(cli->Receive());
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], (std::pair<TFtpRequest, int>{TFtpRequest::ftpReceiveAsync, 550}));
  EXPECT_EQ(cli->StatusCode(), 550);  // restored from the failing step, not QUIT's 221
  EXPECT_EQ(cli->LastResponse().substr(0, 3), u"550");
  EXPECT_EQ(cli->ErrorMessage(), cli->LastResponse());  // the first failure's text, kept past QUIT
  EXPECT_FALSE(cli->Connected());                       // QUIT ran

  // A step that cannot start (no local target for the download) fails the chain the same way.
  cli->HostDirName = u"/";
  cli->SetLocalStream(nullptr);
  done.clear();
  EXPECT_FALSE(cli->Receive());
  EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpReceiveAsync, 550}}));
  EXPECT_EQ(cli->ErrorMessage(), u"LocalFileName empty");
  EXPECT_FALSE(cli->Connected());
}

TEST_F(FtpCliTest, QuitOnAClosedConnectionCompletesWithoutError) {
  Login();
  server->Kill();
  EXPECT_TRUE(PumpUntil([&] { return !cli->Connected(); }));
  done.clear();
  cli->QuitAsync();
  EXPECT_TRUE(PumpUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done[0].second, 0);
  EXPECT_FALSE(cli->Connected());
}

TEST_F(FtpCliTest, ServerGoneMidTransferFailsTheRequest) {
  server->Write("big.bin", std::string(20'000'000, 'z'));
  Login();
  cli->SetPassive(true);
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"big.bin";
  cli->OnProgress64 = [&](rtl::TObject*, std::int64_t count, bool&) {
    if (count > 0) server->Kill();
  };
  EXPECT_FALSE(cli->Get());
  ASSERT_FALSE(done.empty());
  EXPECT_NE(done.back().second, 0);
  EXPECT_LT(data.Size(), 20'000'000);
  EXPECT_FALSE(cli->Connected());
  // The control connection went with the server: that is the reason given.
  EXPECT_EQ(done.back().second, 500);
  EXPECT_TRUE(cli->LastResponse().starts_with(u"500 Control connection closed - "))
      << rtl::StringToUtf8(cli->LastResponse());
  EXPECT_EQ(cli->ErrorMessage(), cli->LastResponse());
}

// A progress handler that asks to abort ends the whole session; the download chain reports the abort.
TEST_F(FtpCliTest, AbortFromTheProgressHandlerEndsTheSession) {
  server->Write("big.bin", std::string(2'000'000, 'z'));
  Login();
  cli->SetPassive(true);
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"big.bin";
  int closed = 0;
  cli->OnSessionClosed = [&](rtl::TObject*, std::uint16_t) { ++closed; };
  cli->OnProgress64 = [&](rtl::TObject*, std::int64_t count, bool& abort) { abort = count > 0; };
  done.clear();
  EXPECT_FALSE(cli->Get());
  EXPECT_TRUE(PumpUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpGetAsync, 426}}));
  EXPECT_EQ(cli->ErrorMessage(), u"426 Operation aborted.");
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(cli->Connected());
  EXPECT_EQ(cli->State(), TFtpState::ftpReady);
  EXPECT_LT(data.Size(), 2'000'000);
}

// A server that stops answering: the blocking call gives up after Timeout seconds of the virtual clock; with
// Timeout 0 it waits on until the thread is told to terminate (here by a timer five minutes on). Either way the
// session is aborted and the cut command is reported as failed, not as done.
TEST_F(FtpCliTest, ServerThatStopsAnsweringTimesOutOnTheVirtualClock) {
  const struct {
    int timeout;
    std::uint64_t elapsed;
  } cases[] = {{60, 60000}, {0, 300000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout);
    cli->Timeout = c.timeout;
    Login();
    auto* terminate = new TTmxTimer(cli);
    terminate->SetEnabled(false);
    terminate->SetInterval(300000);
    int ticks = 0;  // a wait that ignored the flag is cut by the next tick: the test fails instead of hanging
    terminate->SetOnTimer([&](rtl::TObject*) { ++ticks == 1 ? cli->SetTerminated(true) : cli->AbortAsync(); });
    terminate->SetEnabled(true);
    server->Freeze();
    server->AllowTime(true);
    std::uint64_t start = rtl::clock::NowMs();
    cli->HostFileName = u"x";
    done.clear();
    EXPECT_FALSE(cli->Dele());
    EXPECT_GE(rtl::clock::NowMs() - start, c.elapsed);
    EXPECT_LT(rtl::clock::NowMs() - start, c.elapsed + 2000);
    EXPECT_EQ(cli->ErrorMessage(), u"426 Timeout");
    EXPECT_FALSE(cli->Connected());
    EXPECT_TRUE(PumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done[0], (std::pair<TFtpRequest, int>{TFtpRequest::ftpDeleAsync, 426}));
    terminate->Free();
    cli->SetTerminated(false);
    server->AllowTime(false);
    server->Resume();
  }
}

// The login chain against a scripted peer: PASS only when USER asked for it (answered with the one-time password
// when USER carried a challenge), ACCT only when PASS asked for an account. A login that USER completed does not
// go on to an account step, and an account asked for but not set fails the chain instead of leaving it waiting.
TEST_F(FtpCliOwnServerTest, LoginStepsFollowTheServersAnswers) {
  ftptest::FtpServer peer("--login");
  LoopbackClient(peer.PortText());
  cli->PassWord = u"This is a test.";
  std::vector<String> sent;
  cli->OnDisplay = [&](rtl::TObject*, String& msg) {
    if (msg.starts_with(u"> ")) sent.push_back(msg.substr(2));
  };
  const struct {
    const char16_t *user, *account;
    std::vector<String> commands;
    int result;
    const char16_t* error;
  } cases[] = {
      {u"direct", u"", {u"USER direct"}, 0, u""},
      {u"otp", u"", {u"USER otp", u"PASS BAIL TUFT BITS GANG CHEF THY"}, 0, u""},
      {u"acct", u"dept7", {u"USER acct", u"PASS This is a test.", u"ACCT dept7"}, 0, u""},
      {u"acct", u"", {u"USER acct", u"PASS This is a test."}, 550, u"Account empty!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToAnsi(String(c.user) + u" " + c.account));
    cli->UserName = c.user;
    cli->Account = c.account;
    sent.clear();
    done.clear();
    EXPECT_EQ(cli->Connect(), c.result == 0);
    EXPECT_EQ(sent, c.commands);
    EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpConnectAsync, c.result}}));
    EXPECT_EQ(cli->ErrorMessage(), c.error);
    EXPECT_TRUE(cli->Quit());
  }
}

// A server that closes the connection at QUIT without answering 221 has still ended the session: a chain whose
// last step is its own QUIT ends as done, like a QUIT asked for alone, and reports its real last step's reply.
TEST_F(FtpCliOwnServerTest, AQuitAnsweredByACloseEndsTheSessionAsDone) {
  ftptest::FtpServer peer("--login");
  LoopbackClient(peer.PortText());
  cli->UserName = u"hangup";
  const struct {
    const char* name;
    bool (TFtpClient::*call)();
    TFtpRequest rq;
  } cases[] = {{"a chain ending with QUIT", &TFtpClient::FileSize, TFtpRequest::ftpSizeAsync},
               {"QUIT alone", &TFtpClient::Quit, TFtpRequest::ftpQuitAsync}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rq == TFtpRequest::ftpQuitAsync) {
      ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage());
    }
    cli->HostFileName = u"42";
    done.clear();
    EXPECT_TRUE((cli->*c.call)()) << rtl::StringToAnsi(cli->ErrorMessage());
    ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{c.rq, 0}}));
    EXPECT_EQ(cli->ErrorMessage(), u"");
    EXPECT_FALSE(cli->Connected());
  }
  EXPECT_EQ(cli->SizeResult(), 42);
}

// A data connection reset fails the transfer alone, although the server then says 226, and the reply and the error
// message name the reset rather than the server's word that the transfer was complete: under a listing, and under
// an upload while the file is still being sent, however the reset and the write events already queued for the
// connection fall.
TEST_F(FtpCliOwnServerTest, ADataConnectionResetFailsTheTransferAndSaysWhy) {
  ftptest::FtpServer peer("--stall");
  const String reason = u"550 Data connection closed - " + SocketErrorText(win::WSAECONNRESET);
  const struct {
    const char16_t* user;  // the test server resets after 16 MB listed, or after 64 KB stored
    TFtpRequest rq;
  } cases[] = {{u"listreset", TFtpRequest::ftpLsAsync}, {u"storreset", TFtpRequest::ftpPutAsync}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToAnsi(c.user));
    LoopbackClient(peer.PortText());
    cli->UserName = c.user;
    cli->PassWord = u"x";
    ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage());
    cli->SetPassive(true);
    rtl::TStringStream local(c.rq == TFtpRequest::ftpPutAsync ? rtl::AnsiString(16 << 20, 'x') : rtl::AnsiString());
    cli->SetLocalStream(&local);
    if (c.rq == TFtpRequest::ftpPutAsync) cli->HostFileName = u"up.bin";
    done.clear();
    EXPECT_FALSE(c.rq == TFtpRequest::ftpPutAsync ? cli->Put() : cli->Ls());
    EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{c.rq, win::WSAECONNRESET}}));
    EXPECT_EQ(cli->LastResponse(), reason);
    EXPECT_EQ(cli->ErrorMessage(), reason);
    EXPECT_TRUE(cli->Connected()) << "the control connection is not the one that failed";
    EXPECT_TRUE(cli->Quit());
    cli->Free();
    cli = nullptr;
  }
}

// The size a SIZE reply gives: blanks, a sign and digits, read up to the first other character; a digit run
// past the 64-bit range ends at the range's limit instead of wrapping round to another number.
TEST_F(FtpCliOwnServerTest, SizeReplies) {
  ftptest::FtpServer peer("--login");  // answers "213 " and the name asked for
  LoopbackClient(peer.PortText());
  cli->UserName = u"direct";
  ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage());
  const struct {
    const char16_t* size;
    std::int64_t value;
  } cases[] = {
      {u"5", 5},
      {u"+42 bytes", 42},
      {u"-7", -7},
      {u"x", 0},
      {u"9223372036854775807", INT64_MAX},
      {u"123456789012345678901234", INT64_MAX},
      {u"-9223372036854775808", INT64_MIN},
      {u"-99999999999999999999", INT64_MIN},
  };
  for (const auto& c : cases) {
    cli->HostFileName = c.size;
    EXPECT_TRUE(cli->Size()) << rtl::StringToUtf8(c.size);
    EXPECT_EQ(cli->SizeResult(), c.value) << rtl::StringToUtf8(c.size);
  }
  EXPECT_TRUE(cli->Quit());
}

// A download whose data connection is refused ends before the server has answered RETR. The server's late "150"
// then arrives while QUIT waits: it is not QUIT's reply, and QUIT completes with the server's 221.
TEST_F(FtpCliOwnServerTest, ALatePreliminaryReplyIsNotTheReplyToTheNextCommand) {
  ftptest::FtpServer peer("--late150");
  LoopbackClient(peer.PortText());
  cli->UserName = u"user";
  cli->PassWord = u"secret";
  ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage());
  cli->SetPassive(true);
  rtl::TStringStream data;
  cli->SetLocalStream(&data);
  cli->HostFileName = u"a.mtc";
  done.clear();
  cli->GetAsync();
  ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done[0], (std::pair<TFtpRequest, int>{TFtpRequest::ftpGetAsync, 550}));
  done.clear();
  cli->QuitAsync();
  ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done[0], (std::pair<TFtpRequest, int>{TFtpRequest::ftpQuitAsync, 0}));
  EXPECT_EQ(cli->StatusCode(), 221);
  EXPECT_FALSE(cli->Connected());
}

// A server that closes before greeting, or greets with another code than 220: the open fails with 500 once the
// connection has closed, ErrorMessage keeping the refusing greeting when there was one.
TEST_F(FtpCliOwnServerTest, GreetingsThatDoNotLetIn) {
  const struct {
    const char* mode;
    std::vector<String> shown;
    const char16_t* error;
  } cases[] = {{"--close", {}, u"500 Control connection closed - Winsock - "},
               {"--busy", {u"< 421-Too many users", u"< 421 Try later"}, u"421 Try later"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ftptest::FtpServer peer(c.mode);
    LoopbackClient(peer.PortText());
    std::vector<String> shown;
    cli->OnDisplay = [&](rtl::TObject*, String& msg) { shown.push_back(msg); };
    EXPECT_FALSE(cli->Open());
    ASSERT_TRUE(PumpUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpOpenAsync, 500}}));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(cli->StatusCode(), 500);
    EXPECT_TRUE(cli->LastResponse().starts_with(u"500 Control connection closed - "))
        << rtl::StringToUtf8(cli->LastResponse());
    EXPECT_TRUE(cli->ErrorMessage().starts_with(c.error)) << rtl::StringToUtf8(cli->ErrorMessage());
    EXPECT_FALSE(cli->Connected());
    cli->Free();
    cli = nullptr;
    done.clear();
  }
}

// A refused connection reports the socket's error code and says why.
TEST_F(FtpCliOwnServerTest, RefusedConnectionReportsTheSocketError) {
  std::u16string port;
  {
    ftptest::FtpServer gone("--login");
    port = gone.PortText();
  }  // nothing listens there any more
  LoopbackClient(port);
  EXPECT_FALSE(cli->Open());
  EXPECT_TRUE(PumpUntil([&] { return !done.empty(); }));
  EXPECT_EQ(done, (std::vector<std::pair<TFtpRequest, int>>{{TFtpRequest::ftpOpenAsync, 10061}}));
  EXPECT_EQ(cli->StatusCode(), 500);
  EXPECT_TRUE(cli->LastResponse().starts_with(u"500 Connect error - ")) << rtl::StringToAnsi(cli->LastResponse());
  EXPECT_EQ(cli->ErrorMessage(), cli->LastResponse());
  EXPECT_FALSE(cli->Connected());
}

TEST(FtpCliPeer, EndlessReplyLineFailsTheRequestInsteadOfHanging) {
  static bool started = [] { return StartSocketLibrary(), true; }();
  (void)started;
  ftptest::FtpServer peer("--longline");
  auto* cli = TTmxWndControl::Create<TFtpClient>(nullptr);
  cli->HostName = u"127.0.0.1";
  cli->Port = peer.PortText();
  cli->UserName = u"user";
  cli->Timeout = 0;
  ASSERT_TRUE(cli->Open());
  EXPECT_FALSE(cli->User());
  EXPECT_EQ(cli->ErrorMessage(), u"500 Reply line too long");
  EXPECT_FALSE(cli->Connected());
  cli->Free();
}

// MODE Z against a scripted peer: downloads are inflated into the caller's stream, uploads deflated, and data
// that is not a zlib stream fails the request instead of leaving a wrong file reported as received. The
// temporary file is made new: links planted under the names it would take (virtual time stands still while the
// peer works, so the tick count in the name is known) are not followed, and their target stays as it was.
TEST_F(FtpCliOwnServerTest, ModeZTransfers) {
  ftptest::FtpServer peer("--modez");
  ASSERT_GT(peer.Port(), 0);
  TFtpClient* cli = TTmxWndControl::Create<TFtpClient>(nullptr);
  cli->HostName = u"127.0.0.1";
  cli->Port = peer.PortText();
  cli->UserName = u"user";
  cli->PassWord = u"secret";
  cli->Timeout = 60;
  cli->SetPassive(true);
  std::string fixed(100000, '\0');
  for (std::size_t i = 0; i < fixed.size(); ++i) fixed[i] = char(i * 7 + i / 1000);
  ASSERT_TRUE(cli->Connect()) << rtl::StringToAnsi(cli->ErrorMessage());
  ASSERT_TRUE(cli->ModeZ());
  EXPECT_EQ(cli->CurrTransMode(), TFtpTransMode::ftpTransModeZDeflate);

  char tmpl[] = "/tmp/ltr_modez_XXXXXX";
  const std::string work = mkdtemp(tmpl);
  cli->ZlibWorkDir = rtl::Utf8ToString(work + "/");
  std::ofstream(work + "/victim") << "victim";
  const std::uint32_t now = rtl::clock::TickCount();
  for (std::uint32_t t = now; t < now + 50; ++t) {
    std::string ticks = std::to_string(t);
    if (ticks.size() < 6) ticks = "123" + ticks;
    const std::string name = work + "/temp_" + ticks.substr(ticks.size() - std::min<std::size_t>(6, ticks.size()));
    ASSERT_EQ(symlink((work + "/victim").c_str(), (name + ".zlib").c_str()), 0);
  }

  rtl::TStringStream got;
  cli->SetLocalStream(&got);
  cli->HostFileName = u"fixed.bin";
  ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
  EXPECT_TRUE(got.DataString() == fixed);
  EXPECT_LT(cli->ByteCount(), std::int64_t(fixed.size()));  // the compressed bytes crossed the wire
  std::ifstream victim(work + "/victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "victim");
  std::size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(work)) left += !e.is_symlink();
  EXPECT_EQ(left, 1u) << "the temporary file stays behind";

  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\r\n";
  rtl::TStringStream up(text);
  cli->SetLocalStream(&up);
  cli->HostFileName = u"up.txt";
  ASSERT_TRUE(cli->Put()) << rtl::StringToAnsi(cli->ErrorMessage());
  rtl::TStringStream back;
  cli->SetLocalStream(&back);
  ASSERT_TRUE(cli->Get());
  EXPECT_TRUE(back.DataString() == text);

  rtl::TStringStream bad;
  cli->SetLocalStream(&bad);
  cli->HostFileName = u"bad.bin";
  EXPECT_FALSE(cli->Get());
  EXPECT_EQ(cli->StatusCode(), 550);
  EXPECT_NE(cli->ErrorMessage().find(u"Failed to Decompress Stream"), String::npos);
  EXPECT_TRUE(cli->Quit());
  cli->Free();
  std::filesystem::remove_all(work);
}

// Proxy connection types: SOCKS 5 with a user code and an HTTP tunnel with Basic authentication carry the control
// and the (forced passive) data connection; an FTP proxy is logged in to as user@host:port.
TEST_F(FtpCliTest, ThroughProxies) {
  for (const char* p : {"/usr/bin/microsocks", "/usr/bin/tinyproxy"})
    ASSERT_TRUE(layertest::ProgramInstalled(p)) << p << " is not installed (tools/install-deps.sh)";
  const std::string dir = layertest::TempDir();
  int socks = 0, http = 0;
  const auto microsocks = layertest::StartListening(socks, [](int port) {
    return std::make_unique<layertest::ChildProcess>(std::vector<std::string>{
        "/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "bob", "-P", "pw"});
  });
  const auto tinyproxy = layertest::StartListening(http, [&](int port) {
    std::ofstream(dir + "/tinyproxy.conf") << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\n"
                                           << "Allow 127.0.0.1\nBasicAuth user secret\nLogLevel Critical\n";
    return std::make_unique<layertest::ChildProcess>(
        std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", dir + "/tinyproxy.conf"});
  });
  ASSERT_TRUE(microsocks);
  ASSERT_TRUE(tinyproxy);
  server->Write("a.bin", std::string(50000, 'z'));

  cli->SocksServer = cli->HttpTunnelServer = u"127.0.0.1";
  cli->SocksPort = rtl::IntToStr(socks);
  cli->SocksUserCode = u"bob";
  cli->SocksPassword = u"pw";
  cli->HttpTunnelPort = rtl::IntToStr(http);
  cli->HttpTunnelUserCode = u"user";
  cli->HttpTunnelPassword = u"secret";
  cli->HttpTunnelAuthType = THttpTunnelAuthType::htatBasic;
  for (TFtpConnectionType type : {TFtpConnectionType::ftpSocks5, TFtpConnectionType::ftpHttpProxy}) {
    SCOPED_TRACE(int(type));
    cli->ConnectionType = type;
    cli->SetPassive(false);
    EXPECT_TRUE(cli->Passive());
    Login();
    ASSERT_TRUE(cli->TypeBinary());
    rtl::TStringStream data;
    cli->SetLocalStream(&data);
    cli->HostFileName = u"a.bin";
    ASSERT_TRUE(cli->Get()) << rtl::StringToAnsi(cli->ErrorMessage());
    EXPECT_EQ(data.DataString(), std::string(50000, 'z'));
    EXPECT_TRUE(cli->Quit());
  }
  cli->SocksPassword = u"wrong";
  cli->ConnectionType = TFtpConnectionType::ftpSocks5;
  EXPECT_FALSE(cli->Connect());
  EXPECT_FALSE(cli->Connected());

  std::vector<String> sent;
  cli->OnCommand = [&](rtl::TObject*, String& cmd) { sent.push_back(cmd); };
  cli->ConnectionType = TFtpConnectionType::ftpProxy;
  cli->ProxyServer = u"127.0.0.1";
  cli->ProxyPort = server->PortText();
  cli->HostName = u"ftp.invalid";
  cli->Port = u"2121";
  EXPECT_FALSE(cli->Connect());  // the server in the proxy's place does not know that user
  EXPECT_EQ(cli->StatusCode(), 530);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], u"USER user@ftp.invalid:2121");
  std::filesystem::remove_all(dir);
}

// Reply lines cut from the control connection's bytes: CR LF ends a line, a bare LF only with ftpAcceptLF (else it
// stays inside the line); the line loses its trailing CR and LF characters; an unfinished line waits.
TEST(FtpCliText, ReplyLines) {
  const struct {
    const char* bytes;
    bool acceptLF, complete;
    const char* line;
    int taken;
  } cases[] = {
      {"220 ok\r\n", false, true, "220 ok", 8},
      {"220 ok\n", false, false, "", 0},
      {"220 ok\n", true, true, "220 ok", 7},
      {"220 a\nb\r\n331 x\r\n", false, true, "220 a\nb", 9},
      {"331 x\r\r\n", false, true, "331 x", 8},
      {"331 x\r", true, false, "", 0},
      {"\r\n", false, true, "", 2},
      {"211-Extensions\r\n MDTM\r\n", false, true, "211-Extensions", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    int lineLen = -1, taken = -1;
    ASSERT_EQ(FtpSplitReplyLine(c.bytes, int(std::strlen(c.bytes)), c.acceptLF, lineLen, taken), c.complete);
    if (!c.complete) continue;
    EXPECT_EQ(std::string(c.bytes, std::size_t(lineLen)), c.line);
    EXPECT_EQ(taken, c.taken);
  }
  EXPECT_EQ(FtpQuotedString(u"257 \"/a \"\"b\"\" c\" is current", 3), u"/a \"b\" c");
  EXPECT_EQ(FtpQuotedString(u"257 /a is current", 3), u"");
}

// What FEAT lines announce, each line read as the server sends it (feature lines begin with a blank).
TEST(FtpCliText, FeatureLines) {
  const struct {
    const char16_t* line;
    std::vector<TFtpExtension> extensions;
    const char16_t *mlstFacts, *langSupport;
  } cases[] = {
      {u" MDTM", {ftpFeatMDTM}, u"", u""},
      {u" MDTM YYYYMMDDHHMMSS[+-TZ]", {ftpFeatMDTMYY}, u"", u""},
      {u" REST STREAM ", {ftpFeatRest}, u"", u""},
      {u" MLST size*;type*;modify*;", {ftpFeatMLST}, u"size*;type*;modify*;", u""},
      {u" AUTH TLS;SSL", {ftpFeatAuthSSL, ftpFeatAuthTLS}, u"", u""},
      {u" PROT C", {ftpFeatProtC}, u"", u""},
      {u" SITE INDEX;ZONE", {ftpFeatSiteIndex, ftpFeatSiteZone}, u"", u""},
      {u" SITEPSWD;MSG", {ftpFeatSitePaswd, ftpFeatSiteMsg}, u"", u""},  // a word right after "SITE" counts
      {u" LANG EN*;FR", {ftpFeatLang}, u"", u"EN*;FR"},
      {u" XCRC \"filename\" SP EP", {ftpFeatXCrc}, u"", u""},
      {u" MODE Z", {ftpFeatModeZ}, u"", u""},
      {u"211 End", {}, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.line));
    TFtpExtensions extensions = 0, want = 0;
    String mlstFacts, langSupport;
    FtpReadFeatLine(c.line, extensions, mlstFacts, langSupport);
    for (TFtpExtension e : c.extensions) want |= 1u << e;
    EXPECT_EQ(extensions, want);
    EXPECT_EQ(mlstFacts, c.mlstFacts);
    EXPECT_EQ(langSupport, c.langSupport);
  }
}

TEST(FtpCliText, MdtmTimes) {
  rtl::TDateTime base = rtl::EncodeDate(2023, 10, 5) + rtl::EncodeTime(14, 30, 0, 0);
  EXPECT_NEAR(MdtmToDateTime(u"20231005143000.5"), base + 500.0 / 86400000, 1e-9);
  EXPECT_NEAR(MdtmToDateTime(u"20231005143000"), base, 1e-9);
  EXPECT_EQ(MdtmToDateTime(u"2023"), 0);
  EXPECT_EQ(MdtmToDateTime(u"20231305143000"), 0);   // month 13
  EXPECT_EQ(MdtmToDateTime(u"20230231143000"), -1);  // 31 February
  EXPECT_EQ(MdtmToDateTime(u"20231005253000"), -1);  // hour 25
  EXPECT_EQ(FtpRequestName(TFtpRequest::ftpSiteMsgAsync), u"SiteMagAsync");
  EXPECT_EQ(FtpRequestName(TFtpRequest(200)), u"unknown");
}

}  // namespace
