// Bulk transfer over loopback: 256 MB through two asynchronous socket components in one thread (events by message,
// send queue, receive loop), against a bare loop of the same socket calls, in the same run. Both sides keep both
// ends on one thread, send each buffer of the components' buffer size with its own call while the socket takes it,
// and receive up to 64 KB a call while bytes wait: the components' queue of 1460-byte buffers is measured against
// the bare loop sending 1460 bytes a call. A plain blocking pair (sender and receiver on two threads, so that the
// receiving runs beside the sending) is kept for information.
// Counter "MBps" is the throughput; compare the benchmarks' real times for the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "ftp/TamrelixWSocket.h"
#include "platform/net/winsock.h"
#include "platform/win/winuser.h"

using namespace tmx;

namespace {

constexpr std::int64_t kTotal = 256ll << 20;
constexpr int kChunk = 65536;

void StartOnce() {
  static bool started = [] {
    StartSocketLibrary();
    win::WSADATA d;
    win::WSAStartup(0x0202, &d);  // for the plain pair and the bare loop; the components start through the binding
    return true;
  }();
  (void)started;
}

// Counter "MBps": the bytes every iteration moved, per second.
void ReportThroughput(benchmark::State& state) {
  state.counters["MBps"] =
      benchmark::Counter(double(kTotal) * state.iterations() / (1 << 20), benchmark::Counter::kIsRate);
}

// A listening socket on a free loopback port, and its address.
win::SOCKET ListenOnLoopback(win::sockaddr_in& a) {
  win::SOCKET l = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
  a = win::sockaddr_in();
  a.sin_family = win::AF_INET;
  a.sin_addr.s_addr = win::htonl(win::INADDR_LOOPBACK);
  win::bind(l, reinterpret_cast<win::sockaddr*>(&a), sizeof(a));
  win::listen(l, 1);
  int len = sizeof(a);
  win::getsockname(l, reinterpret_cast<win::sockaddr*>(&a), &len);
  return l;
}

void Components(benchmark::State& state) {
  StartOnce();
  const int queueBuffer = static_cast<int>(state.range(0));
  std::vector<char> chunk(kChunk, 'x'), in(kChunk);
  for (auto _ : state) {
    auto* listener = TTmxWndControl::Create<TCustomWSocket>(nullptr);
    auto* server = TTmxWndControl::Create<TCustomWSocket>(nullptr);
    auto* client = TTmxWndControl::Create<TCustomWSocket>(nullptr);
    listener->SetAddr(u"127.0.0.1");
    listener->SetPort(u"0");
    listener->OnSessionAvailable = [&](rtl::TObject*, std::uint16_t) { server->Dup(listener->Accept()); };
    listener->Listen();
    std::int64_t sent = 0, received = 0;
    bool connected = false;
    client->SetBufSize(queueBuffer);
    client->OnSessionConnected = [&](rtl::TObject*, std::uint16_t) { connected = true; };
    // Each time the queue runs empty the next chunk goes in.
    client->OnDataSent = [&](rtl::TObject*, std::uint16_t) {
      if (connected && sent < kTotal) {
        client->Send(chunk.data(), kChunk);
        sent += kChunk;
      }
    };
    server->OnDataAvailable = [&](rtl::TObject*, std::uint16_t) {
      int n = server->Receive(in.data(), kChunk);
      if (n > 0) received += n;
    };
    client->SetAddr(u"127.0.0.1");
    client->SetPort(listener->GetXPort());
    client->Connect();
    win::MSG m;
    while (received < kTotal && win::GetMessageW(&m, nullptr, 0, 0)) win::DispatchMessageW(&m);
    if (received != kTotal || sent != kTotal) state.SkipWithError("transfer incomplete");
    client->Free();
    server->Free();
    listener->Free();
  }
  ReportThroughput(state);
}
BENCHMARK(Components)->Arg(65536)->Arg(1460)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainBlockingPair(benchmark::State& state) {
  StartOnce();
  const int perCall = static_cast<int>(state.range(0));  // bytes a send call hands over
  std::vector<char> chunk(kChunk, 'x');
  std::int64_t total = 0;
  for (auto _ : state) {
    win::sockaddr_in a;
    win::SOCKET l = ListenOnLoopback(a);
    std::thread receiver([l, &total] {
      win::SOCKET s = win::accept(l, nullptr, nullptr);
      std::vector<char> in(kChunk);
      std::int64_t got = 0;
      int n;
      while (got < kTotal && (n = win::recv(s, in.data(), kChunk, 0)) > 0) got += n;
      win::closesocket(s);
      total = got;
    });
    win::SOCKET c = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
    win::connect(c, reinterpret_cast<win::sockaddr*>(&a), sizeof(a));
    for (std::int64_t sent = 0; sent < kTotal;) {
      int n = win::send(c, chunk.data(), static_cast<int>(std::min<std::int64_t>(perCall, kTotal - sent)), 0);
      if (n <= 0) break;
      sent += n;
    }
    receiver.join();
    win::closesocket(c);
    win::closesocket(l);
    if (total != kTotal) state.SkipWithError("transfer incomplete");
  }
  ReportThroughput(state);
}
BENCHMARK(PlainBlockingPair)->Arg(65536)->Arg(1460)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare loop alike: what the components do, written out with the socket calls. Both ends non-blocking on one
// thread; sends of perCall bytes while the socket takes them, receives of up to 64 KB while bytes wait, then a wait
// until either end can go on.
void BareLoop(benchmark::State& state) {
  StartOnce();
  const int perCall = static_cast<int>(state.range(0));
  std::vector<char> chunk(kChunk, 'x'), in(kChunk);
  for (auto _ : state) {
    win::sockaddr_in a;
    win::SOCKET l = ListenOnLoopback(a);
    win::SOCKET c = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
    win::connect(c, reinterpret_cast<win::sockaddr*>(&a), sizeof(a));  // the backlog completes it
    win::SOCKET s = win::accept(l, nullptr, nullptr);
    win::u_long on = 1;
    win::ioctlsocket(c, win::FIONBIO, &on);
    win::ioctlsocket(s, win::FIONBIO, &on);
    std::int64_t sent = 0, received = 0;
    bool failed = false;
    while (received < kTotal && !failed) {
      int n = 0;
      while (sent < kTotal &&
             (n = win::send(c, chunk.data(), static_cast<int>(std::min<std::int64_t>(perCall, kTotal - sent)), 0)) > 0)
        sent += n;
      failed = n < 0 && win::WSAGetLastError() != win::WSAEWOULDBLOCK;
      while ((n = win::recv(s, in.data(), kChunk, 0)) > 0) received += n;
      failed = failed || n == 0 || (n < 0 && win::WSAGetLastError() != win::WSAEWOULDBLOCK);
      if (failed || received >= kTotal) break;
      win::fd_set r, w;
      win::FD_ZERO(&r);
      win::FD_ZERO(&w);
      win::FD_SET(s, &r);
      if (sent < kTotal) win::FD_SET(c, &w);
      failed = win::select(0, &r, &w, nullptr, nullptr) <= 0;
    }
    win::closesocket(c);
    win::closesocket(s);
    win::closesocket(l);
    if (received != kTotal) state.SkipWithError("transfer incomplete");
  }
  ReportThroughput(state);
}
BENCHMARK(BareLoop)->Arg(65536)->Arg(1460)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
