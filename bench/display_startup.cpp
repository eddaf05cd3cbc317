// Start-up and idle figures of the X11 display (run by bench/display_bench.sh under Xvfb).
//   display_startup startup      a top-level with 200 children, shown; exits once its first frame is on the server
//   display_startup idle <sec>   the same window left idle; prints the CPU time the process used meanwhile
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/win/winuser.h"

using namespace win;

namespace {

LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER) {
    PostQuitMessage(0);
    return 0;
  }
  if (m == WM_PAINT && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) {  // a framed label, like a small control
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    Rectangle(dc, 0, 0, r.right, r.bottom);
    TextOutW(dc, 3, 3, u"Ввод", 4);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "startup";
  WNDCLASSEXW wc;
  wc.lpfnWndProc = Proc;
  wc.hbrBackground = GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = u"BenchWnd";
  RegisterClassExW(&wc);
  HWND top = CreateWindowExW(0, u"BenchWnd", u"bench", WS_POPUP | WS_VISIBLE, 50, 50, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
  for (int i = 0; i < 200; ++i)
    CreateWindowExW(0, u"BenchWnd", u"", WS_CHILD | WS_VISIBLE, (i % 20) * 40, (i / 20) * 60, 38, 58, top, nullptr,
                    nullptr, nullptr);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);  // paints everything once
  if (mode == "startup") {
    display::Current().ScreenSize();  // a round trip: every request before it has reached the server
    return 0;
  }
  double seconds = argc > 2 ? std::atof(argv[2]) : 10;
  double before = CpuSeconds();
  SetTimer(top, 1, static_cast<UINT>(seconds * 1000), nullptr);
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  std::printf("idle_cpu_ms %.1f over %.0f s\n", (CpuSeconds() - before) * 1000, seconds);
  return 0;
}
