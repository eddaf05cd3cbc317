// Bulk transfer over loopback: 256 MB through two asynchronous socket components in one thread (events by message,
// send queue, receive loop), against a plain blocking send/recv pair on two threads, in the same run. Each side runs
// with the send rule of the components' buffer size: the components send a queue of 1460-byte buffers one call per
// buffer, and so does the bare loop measured against them (the pair sending 64 KB a call is kept for information).
// Counter "MBps" is the throughput; compare the two benchmarks' real times for the ratio.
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
    win::WSAStartup(0x0202, &d);  // for the plain pair; the components start through the binding
    return true;
  }();
  (void)started;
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
  state.counters["MBps"] =
      benchmark::Counter(double(kTotal) * state.iterations() / (1 << 20), benchmark::Counter::kIsRate);
}
BENCHMARK(Components)->Arg(65536)->Arg(1460)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainBlockingPair(benchmark::State& state) {
  StartOnce();
  const int perCall = static_cast<int>(state.range(0));  // bytes a send call hands over
  std::vector<char> chunk(kChunk, 'x');
  std::int64_t total = 0;
  for (auto _ : state) {
    win::SOCKET l = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
    win::sockaddr_in a;
    a.sin_family = win::AF_INET;
    a.sin_addr.s_addr = win::htonl(win::INADDR_LOOPBACK);
    win::bind(l, reinterpret_cast<win::sockaddr*>(&a), sizeof(a));
    win::listen(l, 1);
    int len = sizeof(a);
    win::getsockname(l, reinterpret_cast<win::sockaddr*>(&a), &len);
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
  state.counters["MBps"] =
      benchmark::Counter(double(kTotal) * state.iterations() / (1 << 20), benchmark::Counter::kIsRate);
}
BENCHMARK(PlainBlockingPair)->Arg(65536)->Arg(1460)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
