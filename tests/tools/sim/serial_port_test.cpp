// The simulator as the console meets it: through the serial API on a COM port mapped to its pseudo-terminal, on
// the virtual clock with auto-advance (the port's service thread, the simulator's thread and the test all wait
// on the platform clock).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/rtl/clock.h"
#include "platform/serial/winserial.h"
#include "tools/pty_peer.h"
#include "tools/sim/simulator.h"

namespace {

using namespace win;
namespace clk = rtl::clock;

class SimOverSerial : public ::testing::Test {
 protected:
  void SetUp() override {
    clk::UseVirtualTime(true);
    clk::SetAutoAdvance(true);
    sim_.Start();
    ASSERT_EQ(tools::UsePorts({sim_.PortPath()}), std::vector<rtl::String>{u"COM1"});
    Open();
  }
  void Open() {
    h_ = CreateFileW(u"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h_, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t{0, 0, 5000, 0, 1000};  // a read returns with what it has after 5 s
    ASSERT_TRUE(SetCommTimeouts(h_, &t));
  }
  void TearDown() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    sim_.Stop();
    clk::SetAutoAdvance(false);
    clk::UseVirtualTime(false);
  }
  void Send(const std::string& bytes) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    ASSERT_EQ(n, bytes.size());
  }
  // Reads byte by byte until the text ends with want or a read times out.
  std::string ReadUntil(std::string_view want) {
    std::string got;
    char c;
    DWORD n = 0;
    while (!got.ends_with(want) && ReadFile(h_, &c, 1, &n, nullptr) && n == 1) got += c;
    return got;
  }

  sim::Simulator sim_;
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

TEST_F(SimOverSerial, DialStatusAndHangUpOnVirtualTime) {
  Send("ate0\r");
  EXPECT_EQ(ReadUntil("OK\r\n"), "ate0\r\r\nOK\r\n");
  std::uint64_t dialled = clk::NowMs();
  Send("atd89001234567\r");
  EXPECT_EQ(ReadUntil("CONNECT 9600\r\n"), "\r\nCONNECT 9600\r\n");
  EXPECT_EQ(clk::NowMs() - dialled, 1000u);
  Send(sim::Frame("!LTRT"));
  std::string status = ReadUntil("\n");
  EXPECT_EQ(status.substr(0, 7), "$LTRT00");
  EXPECT_TRUE(sim::ChecksumOk(status.substr(0, status.size() - 1)));
  clk::Sleep(1000);
  std::uint64_t escaped = clk::NowMs();
  Send("+++");
  EXPECT_EQ(ReadUntil("OK\r\n"), "\r\nOK\r\n");
  EXPECT_EQ(clk::NowMs() - escaped, 1000u);
  Send("ath\r");
  EXPECT_EQ(ReadUntil("OK\r\n"), "\r\nOK\r\n");
  // Silence: the read times out on the virtual clock, at once in real time.
  EXPECT_EQ(ReadUntil("never"), "");
}

// A program that closes the port in the middle of a call drops DTR: the modem ends the call and keeps its
// settings, and the reply still on its way is lost with the line, so the next program that opens the port
// meets an idle modem in command mode with the echo still off.
TEST_F(SimOverSerial, TheNextProgramMeetsTheModemIdleAfterThePortClosedInACall) {
  Send("ate0\r");
  EXPECT_EQ(ReadUntil("OK\r\n"), "ate0\r\r\nOK\r\n");
  Send("atd89001234567\r");
  EXPECT_EQ(ReadUntil("CONNECT 9600\r\n"), "\r\nCONNECT 9600\r\n");
  Send(sim::Frame("!LTRT"));  // the controller's reply comes after the port is closed
  ASSERT_TRUE(CloseHandle(h_));
  h_ = INVALID_HANDLE_VALUE;
  auto idle = [&] { return sim_.WithModem([](sim::Modem& m) { return m.state() == sim::Modem::State::Command; }); };
  // The device is closed for good when the port's service thread leaves its poll: wait for that in real time,
  // with the virtual clock held still meanwhile (this thread is not waiting on it).
  for (int i = 0; i < 2000 && !idle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(idle());

  Open();
  Send("at+gmm\r");
  EXPECT_EQ(ReadUntil("OK\r\n"), "\r\nGSM DATA MODEM\r\n\r\nOK\r\n");
}

}  // namespace
