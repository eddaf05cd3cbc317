// The serial-port component against a pseudo-terminal peer, on the virtual clock with auto-advance. The test's
// thread is the GUI thread: synchronised deliveries run inside its waits.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/BCPort.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/threads.h"
#include "tests/platform/serial/support/virtual_time.h"
#include "tools/pty_peer.h"

namespace console {
namespace {

namespace clk = rtl::clock;

// Runs the GUI thread's pending deliveries until done() or 5 s of platform time.
template <class Done>
bool Serve(Done done) {
  std::uint64_t deadline = clk::DeadlineAfter(5000);
  while (!done() && clk::NowMs() < deadline) rtl::CheckSynchronize(100);
  return done();
}

template <class F>
Integer ErrorCode(F f) {
  try {
    f();
  } catch (const EComPort& e) {
    EXPECT_EQ(e.Message(), ComErrorText(e.Code()));
    return e.Code();
  }
  return 0;
}

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::UsePorts({peer.SlavePath()});
    port->SetPort(u"COM1");
  }
  void TearDown() override { port->Free(); }

  tools::PtyPeer peer;
  TBComPort* port = new TBComPort(nullptr);
};

TEST(ComPortErrors, TextsInOrder) {
  EXPECT_EQ(rtl::StringToUtf8(ComErrorText(1)), "Попытка открыть несуществующий COM-порт");
  EXPECT_EQ(rtl::StringToUtf8(ComErrorText(14)), "Нельзя менять свойство, пока порт открыт");
  EXPECT_EQ(rtl::StringToUtf8(ComErrorText(15)), "Ошибка обращения к системному реестру");
  EXPECT_EQ(EComPort(2).Message(), u"Порт занят другой программой");
}

TEST_F(ComPortTest, DefaultsAndBufferSizes) {
  TBComPort fresh(nullptr);
  EXPECT_EQ(fresh.Port(), u"COM2");
  EXPECT_EQ(fresh.BaudRate(), TBaudRate::br9600);
  EXPECT_EQ(fresh.Timeouts()->ReadInterval(), -1);
  EXPECT_EQ(fresh.Timeouts()->WriteTotalMultiplier(), 100);
  EXPECT_EQ(fresh.Timeouts()->WriteTotalConstant(), 1000);
  EXPECT_TRUE(fresh.Events().Contains(TComEvent::evRx80Full));
  fresh.SetInBufSize(2049);
  fresh.SetOutBufSize(1001);
  EXPECT_EQ(fresh.InBufSize(), 2048);
  EXPECT_EQ(fresh.OutBufSize(), 1000);

  TComTimeouts copy(nullptr);
  fresh.Timeouts()->SetReadTotalConstant(77);
  copy.Assign(fresh.Timeouts());
  EXPECT_EQ(copy.ReadTotalConstant(), 77);
  EXPECT_EQ(copy.ReadInterval(), -1);
}

TEST_F(ComPortTest, OpenFailuresLeaveThePortClosed) {
  TBComPort missing(nullptr);
  missing.SetPort(u"COM9");
  EXPECT_EQ(ErrorCode([&] { missing.Open(); }), 1);
  EXPECT_FALSE(missing.Connected());

  port->Open();
  TBComPort second(nullptr);
  second.SetPort(u"COM1");
  EXPECT_EQ(ErrorCode([&] { second.Open(); }), 2);
  EXPECT_FALSE(second.Connected());
  EXPECT_TRUE(port->Connected());

  // 1.5 stop bits cannot be set here: the open fails at the line settings and closes again.
  port->Close();
  port->SetStopBits(TStopBits::sb1_5);
  EXPECT_EQ(ErrorCode([&] { port->Open(); }), 8);
  EXPECT_FALSE(port->Connected());
  port->SetStopBits(TStopBits::sb1);
  port->Open();  // the failed open released the device
  EXPECT_TRUE(port->Connected());
}

// A port that cannot be opened for another reason than that it is missing or taken fails with the first setting
// the open applies, also while changes are held back for EndUpdate: the port stays closed either way.
TEST_F(ComPortTest, AnOpenFailingForAnotherReasonLeavesThePortClosedAlsoWhileUpdating) {
  tools::UsePorts({"/dev/null/port"});  // a path through a file: no device opens there
  for (bool updating : {false, true}) {
    TBComPort other(nullptr);
    other.SetPort(u"COM1");
    if (updating) other.BeginUpdate();
    EXPECT_EQ(ErrorCode([&] { other.Open(); }), 10) << updating;
    EXPECT_FALSE(other.Connected()) << updating;
    EXPECT_EQ(other.Handle(), win::INVALID_HANDLE_VALUE) << updating;
  }
}

TEST_F(ComPortTest, SettingsWhileOpen) {
  port->Open();
  win::DCB line = peer.Line();
  EXPECT_EQ(line.BaudRate, 9600u);
  // The defaults, eight data bits and no parity, as the port set the line (a pseudo-terminal reports eight bits
  // whatever it is given, so the port's own state is read).
  win::DCB set{};
  ASSERT_TRUE(win::GetCommState(port->Handle(), &set));
  EXPECT_EQ(set.ByteSize, 8);
  EXPECT_EQ(set.Parity, win::NOPARITY);
  // The modem hears commands only with DTR raised; without parity nothing checks it; XON and XOFF are the usual
  // characters, though no flow control uses them.
  EXPECT_EQ(set.fBinary, 1u);
  EXPECT_EQ(set.fParity, 0u);
  EXPECT_EQ(set.fDtrControl, win::DTR_CONTROL_ENABLE);
  EXPECT_EQ(set.fRtsControl, win::RTS_CONTROL_ENABLE);
  EXPECT_EQ(set.XonChar, 17);
  EXPECT_EQ(set.XoffChar, 19);
  EXPECT_EQ(set.fOutxCtsFlow | set.fOutxDsrFlow | set.fOutX | set.fInX, 0u);
  EXPECT_TRUE(peer.Raw());

  port->SetBaudRate(TBaudRate::br56000);  // applied at once
  EXPECT_EQ(peer.Line().BaudRate, 56000u);
  port->BeginUpdate();
  port->SetBaudRate(TBaudRate::br128000);
  port->SetStopBits(TStopBits::sb2);
  EXPECT_EQ(peer.Line().BaudRate, 56000u);
  port->EndUpdate();
  EXPECT_EQ(peer.Line().BaudRate, 128000u);
  EXPECT_EQ(peer.Line().StopBits, win::TWOSTOPBITS);

  port->Timeouts()->SetReadTotalConstant(250);
  win::COMMTIMEOUTS t;
  ASSERT_TRUE(win::GetCommTimeouts(port->Handle(), &t));
  EXPECT_EQ(t.ReadIntervalTimeout, win::MAXDWORD);  // -1
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 250u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);

  EXPECT_EQ(ErrorCode([&] { port->SetPort(u"COM3"); }), 14);
  EXPECT_EQ(ErrorCode([&] { port->SetPort(u"COM1"); }), 14);
  EXPECT_EQ(ErrorCode([&] { port->SetSyncMethod(TSyncMethod::smNone); }), 14);
  EXPECT_EQ(ErrorCode([&] { port->SetCTPriority(rtl::TThreadPriority::tpHigher); }), 14);
  EXPECT_EQ(port->Port(), u"COM1");
  port->Close();
  port->SetPort(u"COM3");
  EXPECT_EQ(port->Port(), u"COM3");
}

TEST_F(ComPortTest, ReceivedBytesReachOnRxCharOnTheGuiThread) {
  std::vector<std::pair<rtl::TThreadID, AnsiString>> received;
  port->OnRxChar = [&](rtl::TObject* sender, Integer count) {
    EXPECT_EQ(sender, port);
    AnsiString s;
    EXPECT_EQ(port->ReadStr(s, count), count);
    received.emplace_back(win::GetCurrentThreadId(), s);
  };
  port->Open();
  EXPECT_EQ(port->WriteStr("at+gmm\r"), 7);
  EXPECT_EQ(peer.ReadFor(7, 1000), "at+gmm\r");
  EXPECT_EQ(port->WriteStr(""), 0);

  peer.Write(std::string("OK\r\n\xC0\x00", 6));
  ASSERT_TRUE(Serve([&] { return !received.empty(); }));
  EXPECT_EQ(received[0].first, rtl::MainThreadID());
  std::string all;
  for (auto& r : received) all += r.second;
  Serve([&] { return all.size() >= 6; });
  EXPECT_EQ(all, std::string("OK\r\n\xC0\x00", 6));
}

TEST_F(ComPortTest, ReceiveEventWithEmptyQueueCallsNoHandler) {
  // Events delivered in the event thread itself; the first handler also takes bytes that came after the event,
  // so the next receive event finds nothing waiting. Transmit-empty, fired after receive, shows that it came.
  port->SetSyncMethod(TSyncMethod::smNone);
  port->SetEvents({TComEvent::evRxChar, TComEvent::evTxEmpty});
  port->Timeouts()->SetReadInterval(0);
  port->Timeouts()->SetReadTotalConstant(1000);
  std::mutex m;
  std::condition_variable cv;
  std::vector<Integer> counts;
  AnsiString got;
  bool txEmpty = false;
  port->OnRxChar = [&](rtl::TObject*, Integer count) {
    AnsiString s;
    if (counts.empty()) {
      peer.Write("cd");
      port->ReadStr(s, 4);
      port->WriteStr("z");
    }
    std::lock_guard g(m);
    counts.push_back(count);
    got += s;
  };
  port->OnTxEmpty = [&](rtl::TObject*) {
    std::lock_guard g(m);
    txEmpty = true;
    clk::NotifyAll(cv);
  };
  port->Open();
  peer.Write("ab");
  std::unique_lock lk(m);
  ASSERT_TRUE(clk::WaitUntil(
      lk, cv, [&] { return txEmpty; }, clk::DeadlineAfter(5000)));
  EXPECT_EQ(counts, std::vector<Integer>{2});
  EXPECT_EQ(got, "abcd");
}

TEST_F(ComPortTest, CloseDuringAPendingDeliveryRunsItAndReturns) {
  std::mutex m;
  std::condition_variable cv;
  bool posted = false;
  rtl::SetWakeMainThread([&] {
    std::lock_guard g(m);
    posted = true;
    clk::NotifyAll(cv);
  });
  bool openInHandler = false;
  port->OnRxChar = [&](rtl::TObject*, Integer) { openInHandler = port->Connected(); };
  port->Open();
  peer.Write("x");
  {
    std::unique_lock lk(m);
    ASSERT_TRUE(clk::WaitUntil(
        lk, cv, [&] { return posted; }, clk::DeadlineAfter(5000)));
  }
  port->Close();  // the event thread waits inside Synchronize for this thread
  rtl::SetWakeMainThread(nullptr);
  EXPECT_TRUE(openInHandler);
  EXPECT_FALSE(port->Connected());
}

TEST_F(ComPortTest, AsyncOperations) {
  port->Open();
  PAsync none = nullptr;
  EXPECT_EQ(ErrorCode([&] { port->WriteAsync("a", 1, none); }), 5);
  EXPECT_EQ(ErrorCode([&] { port->WaitForAsync(none); }), 5);

  port->Timeouts()->SetReadInterval(0);  // reads wait for all their bytes
  PAsync read = nullptr;
  InitAsync(read);
  AnsiString s;
  EXPECT_EQ(port->ReadStrAsync(s, 3, read), 0);
  EXPECT_EQ(s.size(), 3u);
  EXPECT_FALSE(port->IsAsyncCompleted(read));
  port->AbortAllAsync();
  EXPECT_EQ(ErrorCode([&] { port->WaitForAsync(read); }), 4);
  EXPECT_EQ(ErrorCode([&] { port->IsAsyncCompleted(read); }), 7);
  DoneAsync(read);

  PAsync write = nullptr;
  InitAsync(write);
  port->WriteStrAsync("hello", write);
  EXPECT_EQ(port->WaitForAsync(write), 5);
  EXPECT_TRUE(port->IsAsyncCompleted(write));
  DoneAsync(write);
  EXPECT_EQ(peer.ReadFor(5, 1000), "hello");
  EXPECT_EQ(port->OutBufCount(), 0);
  EXPECT_TRUE(port->Signals().Empty());  // a pseudo-terminal has no modem lines
  port->SetDTR(true);
  port->SetRTS(false);
  port->ClearBuffer(true, true);
}

// A negative count is no operation the port can start: it is refused as the port refuses a read or a write, and
// nothing moves (a read sized to it would otherwise run past its buffer).
TEST_F(ComPortTest, ANegativeCountIsRefusedAndMovesNothing) {
  port->Open();
  peer.Write("hello");
  ASSERT_TRUE(Serve([&] { return port->InBufCount() == 5; }));
  char buffer[8] = {};
  AnsiString s = "keep";
  const struct {
    const char* call;
    std::function<void()> run;
    Integer code;
  } cases[] = {
      {"Read", [&] { port->Read(buffer, -1); }, 4},
      {"ReadStr", [&] { port->ReadStr(s, -1); }, 4},
      {"Write", [&] { port->Write("a", -1); }, 3},
      {"WriteStr of nothing", [&] { port->WriteStr(""); }, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorCode(c.run), c.code) << c.call;
  EXPECT_EQ(port->InBufCount(), 5);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(s, "");  // sized to the count first
  EXPECT_EQ(port->WriteStr("z"), 1);
  EXPECT_EQ(peer.ReadFor(1, 1000), "z");
}

TEST_F(ComPortTest, DeviceGoneFailsCallsAndCloseStillCloses) {
  port->Open();
  peer.Hangup();
  EXPECT_EQ(ErrorCode([&] { port->WriteStr("at\r"); }), 3);
  EXPECT_EQ(ErrorCode([&] { port->InBufCount(); }), 11);
  port->Close();
  EXPECT_FALSE(port->Connected());
}

TEST(ListComPortsTest, SortedAsText) {
  std::vector<std::unique_ptr<tools::PtyPeer>> peers;
  std::vector<std::string> devices;
  for (int i = 0; i < 11; ++i) {
    peers.push_back(std::make_unique<tools::PtyPeer>());
    devices.push_back(peers.back()->SlavePath());
  }
  tools::UsePorts(devices);
  rtl::TStringList list;
  list.Add(u"old");
  ListComPorts(&list);
  ASSERT_EQ(list.Count(), 11);
  EXPECT_EQ(list[0], u"COM1");
  EXPECT_EQ(list[1], u"COM10");
  EXPECT_EQ(list[2], u"COM11");
  EXPECT_EQ(list[3], u"COM2");

  tools::UsePorts({});
  ListComPorts(&list);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace console
