// The serial API against a pseudo-terminal peer, on the virtual clock (auto-advance: when everything waits,
// time jumps to the next deadline, so time-outs run at once and a missing event fails instead of hanging).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/serial/registry.h"
#include "platform/serial/winserial.h"
#include "tests/platform/serial/support/virtual_time.h"
#include "tools/pty_peer.h"

namespace {

using namespace win;
namespace clk = rtl::clock;

HANDLE Open(const char16_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// An overlapped operation record with its own event.
struct Async {
  OVERLAPPED ov;
  Async() { ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~Async() { CloseHandle(ov.hEvent); }
  bool Wait(DWORD ms = 5000) { return WaitForSingleObject(ov.hEvent, ms) == WAIT_OBJECT_0; }
};

class Port : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tools::UsePorts({peer.SlavePath()}), std::vector<rtl::String>{u"COM1"});
    h = Open(u"\\\\.\\COM1");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
  }
  void TearDown() override {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // Waits for the next events of the port's mask (5 s at most); returns what the wait reported.
  DWORD WaitEvent() {
    Async a;
    DWORD events = 0, n = 0;
    if (!WaitCommEvent(h, &events, &a.ov)) {
      EXPECT_EQ(rtl::GetLastError(), ERROR_IO_PENDING);
      if (!a.Wait()) {
        ADD_FAILURE() << "no event";
        CancelIo(h);
      }
      EXPECT_TRUE(GetOverlappedResult(h, &a.ov, &n, TRUE));
    }
    return events;
  }
  DWORD InQueue() {
    COMSTAT st;
    EXPECT_TRUE(ClearCommError(h, nullptr, &st));
    return st.cbInQue;
  }
  // Waits until the input queue holds count bytes (the mask includes EV_RXCHAR).
  void WaitIn(DWORD count) {
    for (int i = 0; i < 10 && InQueue() < count; ++i) WaitEvent();
    ASSERT_EQ(InQueue(), count);
  }
  std::string ReadNow(DWORD count) {
    std::string s(count, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, s.data(), count, &n, nullptr));
    s.resize(n);
    return s;
  }

  tools::PtyPeer peer;
  HANDLE h = INVALID_HANDLE_VALUE;
};

TEST(PortTable, NamesFromTheEnvironmentAndTheRegistryView) {
  tools::PtyPeer a, b;
  ASSERT_EQ(tools::UsePorts({a.SlavePath(), b.SlavePath()}), (std::vector<rtl::String>{u"COM1", u"COM2"}));

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key), 0);
  std::vector<std::u16string> data;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    BYTE value[64];
    DWORD nameSize = 64, valueSize = sizeof value, type = 0;
    LSTATUS r = RegEnumValueW(key, i, name, &nameSize, nullptr, &type, value, &valueSize);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(r, 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(name), u"\\Device\\Serial" + std::u16string(1, u'0' + i));
    data.emplace_back(reinterpret_cast<const char16_t*>(value));
    EXPECT_EQ(valueSize, (data.back().size() + 1) * 2);
  }
  EXPECT_EQ(data, (std::vector<std::u16string>{u"COM1", u"COM2"}));
  BYTE small[4];
  DWORD smallSize = sizeof small;
  EXPECT_EQ(RegQueryValueExW(key, u"\\Device\\Serial1", nullptr, nullptr, small, &smallSize), ERROR_MORE_DATA);
  EXPECT_EQ(smallSize, 10u);
  EXPECT_EQ(RegCloseKey(key), 0);

  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", 0, KEY_READ, &key), rtl::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key),
            rtl::ERROR_FILE_NOT_FOUND);

  // No ports: the key exists and is empty.
  tools::UsePorts({});
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"hardware\\devicemap\\serialcomm", 0, KEY_READ, &key), 0);
  WCHAR name[64];
  DWORD nameSize = 64;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST(PortOpen, MissingHeldAndReopened) {
  tools::PtyPeer peer;
  tools::UsePorts({peer.SlavePath(), "/dev/ltr40-no-such-device"});
  EXPECT_EQ(Open(u"COM7"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(u"COM2"), INVALID_HANDLE_VALUE);  // in the table, but the device is not there
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_FILE_NOT_FOUND);

  HANDLE first = Open(u"com1");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(u"\\\\.\\COM1"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(CloseHandle(first));
  HANDLE again = Open(u"\\\\.\\COM1");  // closing frees the device at once
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(Port, LineSettingsReachTheDevice) {
  struct Case {
    DWORD rate;
    BYTE bits, parity, stop;
  };
  const Case cases[] = {{9600, 8, NOPARITY, ONESTOPBIT},      {110, 7, EVENPARITY, TWOSTOPBITS},
                        {14400, 5, ODDPARITY, ONESTOPBIT},    {56000, 6, MARKPARITY, TWOSTOPBITS},
                        {128000, 8, SPACEPARITY, ONESTOPBIT}, {256000, 7, ODDPARITY, ONESTOPBIT},
                        {115200, 8, NOPARITY, TWOSTOPBITS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    DCB d;
    ASSERT_TRUE(GetCommState(h, &d));
    d.BaudRate = c.rate;
    d.ByteSize = c.bits;
    d.Parity = c.parity;
    d.StopBits = c.stop;
    d.fParity = c.parity != NOPARITY;
    ASSERT_TRUE(SetCommState(h, &d));
    DCB seen = peer.Line();
    // A pseudo-terminal keeps 8 bits without parity whatever it is told; the rest reaches it.
    EXPECT_EQ(seen.BaudRate, c.rate);
    EXPECT_EQ(seen.StopBits, c.stop);
    EXPECT_EQ(seen.fParity, d.fParity);
    EXPECT_FALSE(seen.fOutxCtsFlow || seen.fOutX || seen.fInX);
    EXPECT_TRUE(peer.Raw());
    DCB back;
    ASSERT_TRUE(GetCommState(h, &back));
    EXPECT_EQ(back.BaudRate, c.rate);
    EXPECT_EQ(back.ByteSize, c.bits);
    EXPECT_EQ(back.Parity, c.parity);
  }

  // Refused, and nothing changes.
  DCB good;
  GetCommState(h, &good);
  for (auto change : {+[](DCB& d) { d.StopBits = ONE5STOPBITS; }, +[](DCB& d) { d.ByteSize = 9; },
                      +[](DCB& d) { d.ByteSize = 5, d.StopBits = TWOSTOPBITS; }, +[](DCB& d) { d.Parity = 5; },
                      +[](DCB& d) { d.BaudRate = 0; }}) {
    DCB d = good;
    change(d);
    EXPECT_FALSE(SetCommState(h, &d));
    EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(peer.Line().BaudRate, good.BaudRate);
}

TEST_F(Port, WriteAndReadRoundTrip) {
  DWORD n = 0;
  std::string out = "AT+GMM\r\0\xff\x80";
  out.resize(10);
  ASSERT_TRUE(WriteFile(h, out.data(), static_cast<DWORD>(out.size()), &n, nullptr));
  EXPECT_EQ(n, out.size());
  EXPECT_EQ(peer.ReadFor(out.size(), 1000), out);

  EXPECT_EQ(ReadNow(16), "");  // nothing there: returns at once
  peer.Write(std::string("OK\r\n\0\xfe", 6));
  EXPECT_EQ(WaitEvent(), EV_RXCHAR);
  WaitIn(6);
  DWORD errors = 1;
  ASSERT_TRUE(ClearCommError(h, &errors, nullptr));
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(ReadNow(4), "OK\r\n");
  EXPECT_EQ(ReadNow(16), std::string("\0\xfe", 2));
}

// Clearing the output queue right after a write, as a port being closed does, takes nothing back from the far
// end: a pseudo-terminal holds no output of its own (the written bytes are the far end's already, handed on a
// moment later), so there is nothing of the port's to clear. Repeated, since the hand-over is usually quick.
TEST_F(Port, ClearingTheOutputKeepsWhatWasWritten) {
  std::string got;
  for (int i = 0; i < 200; ++i) {
    Async w;  // overlapped, so the purge follows the write at once
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "at+gmm\r", 7, &n, &w.ov));
    ASSERT_TRUE(PurgeComm(h, PURGE_TXABORT | PURGE_TXCLEAR));
    ASSERT_TRUE(GetOverlappedResult(h, &w.ov, &n, TRUE));
    ASSERT_EQ(n, 7u);
    got += peer.ReadFor(7, 1000);
  }
  std::string want;
  for (int i = 0; i < 200; ++i) want += "at+gmm\r";
  EXPECT_EQ(got.size(), want.size()) << "bytes lost";
  EXPECT_TRUE(got == want);
}

TEST_F(Port, ReadTimeoutsOnTheClock) {
  struct Case {
    COMMTIMEOUTS t;
    std::string sent;
    DWORD asked;
    std::string got;
    std::uint64_t ms;  // virtual time the read took
  };
  const Case cases[] = {
      {{0, 0, 500}, "abc", 10, "abc", 500},           // total constant: ends with what came
      {{0, 100, 200}, "", 3, "", 500},                // multiplier * count + constant
      {{0, 0, 500}, "abcdefghij", 4, "abcd", 0},      // enough bytes: at once
      {{MAXDWORD, MAXDWORD, 700}, "", 5, "", 700},    // wait for any byte up to the constant
      {{MAXDWORD, MAXDWORD, 700}, "xy", 5, "xy", 0},  // ... which is there already
      {{50, 0, 0}, "pq", 10, "pq", 50},               // interval after the last byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.got + "/" + std::to_string(c.ms));
    ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
    ASSERT_TRUE(SetCommTimeouts(h, &c.t));
    if (!c.sent.empty()) {
      peer.Write(c.sent);
      WaitIn(static_cast<DWORD>(c.sent.size()));
    }
    std::uint64_t start = clk::NowMs();
    EXPECT_EQ(ReadNow(c.asked), c.got);
    EXPECT_EQ(clk::NowMs() - start, c.ms);
  }
}

TEST_F(Port, WriteThatCannotFinishEndsShort) {
  COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 1000};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  std::string big(1 << 20, 'x');  // far more than the pseudo-terminal holds while nobody reads
  DWORD n = 0;
  std::uint64_t start = clk::NowMs();
  EXPECT_TRUE(WriteFile(h, big.data(), static_cast<DWORD>(big.size()), &n, nullptr));
  EXPECT_EQ(clk::NowMs() - start, 1000u);
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, big.size());
}

TEST_F(Port, EventsAndTheirWaits) {
  // Transmit-empty after a write.
  DWORD n;
  ASSERT_TRUE(SetCommMask(h, EV_TXEMPTY | EV_RXCHAR));
  ASSERT_TRUE(WriteFile(h, "ping", 4, &n, nullptr));
  EXPECT_EQ(WaitEvent(), EV_TXEMPTY);
  peer.Read();

  // A pending wait completes when a byte comes, with the event set.
  ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
  Async a;
  DWORD events = 0;
  ASSERT_FALSE(WaitCommEvent(h, &events, &a.ov));
  ASSERT_EQ(rtl::GetLastError(), ERROR_IO_PENDING);
  EXPECT_FALSE(GetOverlappedResult(h, &a.ov, &n, FALSE));
  EXPECT_EQ(rtl::GetLastError(), ERROR_IO_INCOMPLETE);
  Async second;
  DWORD other;
  EXPECT_FALSE(WaitCommEvent(h, &other, &second.ov));  // one wait at a time
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_INVALID_PARAMETER);
  peer.Write("1");
  ASSERT_TRUE(a.Wait());
  EXPECT_TRUE(GetOverlappedResult(h, &a.ov, &n, FALSE));
  EXPECT_EQ(events, EV_RXCHAR);

  // Changing the mask ends a pending wait with no events.
  events = 99;
  ASSERT_FALSE(WaitCommEvent(h, &events, &a.ov));
  ASSERT_TRUE(SetCommMask(h, EV_RXCHAR | EV_TXEMPTY));
  ASSERT_TRUE(a.Wait());
  EXPECT_TRUE(GetOverlappedResult(h, &a.ov, &n, FALSE));
  EXPECT_EQ(events, 0u);

  // 80 % of the input queue.
  ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
  ASSERT_TRUE(SetupComm(h, 10, 10));
  ASSERT_TRUE(SetCommMask(h, EV_RXCHAR | EV_RX80FULL));
  peer.Write("1234567");
  EXPECT_EQ(WaitEvent(), 0u + EV_RXCHAR) << "below 80 %";
  peer.Write("8");
  EXPECT_EQ(WaitEvent(), EV_RXCHAR | EV_RX80FULL);
  // A full queue leaves the rest in the device: nothing is lost.
  peer.Write("9abcdef");
  EXPECT_EQ(WaitEvent(), 0u + EV_RXCHAR);
  EXPECT_EQ(ReadNow(20), "123456789a");
  EXPECT_EQ(ReadNow(20), "bcdef");
}

TEST_F(Port, AbortsAndFailures) {
  COMMTIMEOUTS t{0, 0, 0, 0, 0};  // reads wait until full
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  char buf[8];
  Async r;
  DWORD n = 0;
  ASSERT_FALSE(ReadFile(h, buf, sizeof buf, &n, &r.ov));
  ASSERT_EQ(rtl::GetLastError(), ERROR_IO_PENDING);
  ASSERT_TRUE(PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR));
  EXPECT_FALSE(GetOverlappedResult(h, &r.ov, &n, TRUE));
  EXPECT_EQ(rtl::GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_FALSE(PurgeComm(h, 0x10));

  // Modem lines of a pseudo-terminal: all off, and changing them is accepted.
  DWORD modem = 1;
  EXPECT_TRUE(GetCommModemStatus(h, &modem));
  EXPECT_EQ(modem, 0u);
  for (DWORD f : {SETDTR, CLRDTR, SETRTS, CLRRTS}) EXPECT_TRUE(EscapeCommFunction(h, f));
  EXPECT_FALSE(EscapeCommFunction(h, 42));

  // Closing the handle ends a pending wait as aborted.
  ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
  Async w;
  DWORD events;
  ASSERT_FALSE(WaitCommEvent(h, &events, &w.ov));
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(GetOverlappedResult(h, &w.ov, &n, TRUE));
  EXPECT_EQ(rtl::GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_FALSE(SetCommMask(h, EV_RXCHAR));
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_INVALID_HANDLE);
  h = INVALID_HANDLE_VALUE;
}

TEST_F(Port, DeviceGoneFailsPendingAndLaterCalls) {
  ASSERT_TRUE(SetCommMask(h, EV_RXCHAR));
  Async w;
  DWORD events, n;
  ASSERT_FALSE(WaitCommEvent(h, &events, &w.ov));
  peer.Write("last");
  ASSERT_TRUE(w.Wait());
  ASSERT_FALSE(WaitCommEvent(h, &events, &w.ov));
  peer.Hangup();
  EXPECT_FALSE(GetOverlappedResult(h, &w.ov, &n, TRUE));
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_GEN_FAILURE);
  char buf[8];
  EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(rtl::GetLastError(), rtl::ERROR_GEN_FAILURE);
}

}  // namespace
