// Window manager figures: posted messages dispatched per second, a same-thread SendMessage against a direct
// virtual call (the ratio is reported as a counter), and a full headless repaint of a 1920x1080 window with 200
// child windows (frames per second).
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/display/headless/headless.h"
#include "platform/win/winuser.h"

using namespace win;

namespace {

LRESULT Counter(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) return static_cast<LRESULT>(wp + 1);
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

HWND MakeWindow(DWORD style, int w, int h, HWND parent = nullptr) {
  static bool once = [] {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = Counter;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = u"BenchWnd";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)once;
  return CreateWindowExW(0, u"BenchWnd", u"", style, 0, 0, w, h, parent, nullptr, nullptr, nullptr);
}

void PostedDispatched(benchmark::State& state) {
  HWND h = MakeWindow(WS_POPUP, 10, 10);
  constexpr int kBatch = 1000;
  MSG m;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) PostMessageW(h, WM_USER, static_cast<WPARAM>(i), 0);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  DestroyWindow(h);
}
BENCHMARK(PostedDispatched);

struct Handler {
  virtual ~Handler() = default;
  virtual LRESULT Handle(UINT m, WPARAM wp, LPARAM lp) = 0;
};
struct Impl : Handler {
  // Kept out of line, as a handler in another unit would be.
  [[gnu::noinline]] LRESULT Handle(UINT m, WPARAM wp, LPARAM) override {
    return m == WM_USER ? static_cast<LRESULT>(wp + 1) : 0;
  }
};

void SendVersusVirtual(benchmark::State& state) {
  HWND h = MakeWindow(WS_POPUP, 10, 10);
  Impl impl;
  Handler* handler = &impl;
  benchmark::DoNotOptimize(handler);
  constexpr int kCalls = 10000;
  double sendNs = 0, virtualNs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(SendMessageW(h, WM_USER, static_cast<WPARAM>(i), 0));
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
      benchmark::DoNotOptimize(handler);
      benchmark::DoNotOptimize(handler->Handle(WM_USER, static_cast<WPARAM>(i), 0));
    }
    auto t2 = std::chrono::steady_clock::now();
    sendNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    virtualNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  double n = static_cast<double>(state.iterations()) * kCalls;
  state.counters["send_ns"] = sendNs / n;
  state.counters["virtual_ns"] = virtualNs / n;
  state.counters["ratio"] = virtualNs > 0 ? sendNs / virtualNs : 0;
  DestroyWindow(h);
}
BENCHMARK(SendVersusVirtual);

void FullRepaint200Children(benchmark::State& state) {
  display::Headless();
  HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 1920, 1080);
  for (int i = 0; i < 200; ++i) {
    HWND c = MakeWindow(WS_CHILD | WS_VISIBLE, 90, 50, top);
    SetWindowPos(c, nullptr, (i % 20) * 96, (i / 20) * 108, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (auto _ : state)
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  state.SetItemsProcessed(state.iterations());  // frames
  DestroyWindow(top);
}
BENCHMARK(FullRepaint200Children)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
