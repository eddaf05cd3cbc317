#include "tests/platform/win/support/wintest.h"

#include <map>

#include "platform/rtl/clock.h"

namespace wintest {
namespace {
Handler gHandler;

win::LRESULT Proc(win::HWND h, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
  if (gHandler)
    if (auto r = gHandler(h, m, wp, lp)) return *r;
  return win::DefWindowProcW(h, m, wp, lp);
}
}  // namespace

const char16_t kClass[] = u"TestWnd";

void SetHandler(Handler h) { gHandler = std::move(h); }

std::string Name(win::UINT m) {
  static const std::map<win::UINT, const char*> names = {{0x0001, "WM_CREATE"},
                                                         {0x0002, "WM_DESTROY"},
                                                         {0x0003, "WM_MOVE"},
                                                         {0x0005, "WM_SIZE"},
                                                         {0x0006, "WM_ACTIVATE"},
                                                         {0x0007, "WM_SETFOCUS"},
                                                         {0x0008, "WM_KILLFOCUS"},
                                                         {0x000A, "WM_ENABLE"},
                                                         {0x000C, "WM_SETTEXT"},
                                                         {0x000D, "WM_GETTEXT"},
                                                         {0x000F, "WM_PAINT"},
                                                         {0x0010, "WM_CLOSE"},
                                                         {0x0014, "WM_ERASEBKGND"},
                                                         {0x0018, "WM_SHOWWINDOW"},
                                                         {0x001C, "WM_ACTIVATEAPP"},
                                                         {0x0020, "WM_SETCURSOR"},
                                                         {0x0021, "WM_MOUSEACTIVATE"},
                                                         {0x0024, "WM_GETMINMAXINFO"},
                                                         {0x0046, "WM_WINDOWPOSCHANGING"},
                                                         {0x0047, "WM_WINDOWPOSCHANGED"},
                                                         {0x007C, "WM_STYLECHANGING"},
                                                         {0x007D, "WM_STYLECHANGED"},
                                                         {0x0081, "WM_NCCREATE"},
                                                         {0x0082, "WM_NCDESTROY"},
                                                         {0x0083, "WM_NCCALCSIZE"},
                                                         {0x0084, "WM_NCHITTEST"},
                                                         {0x0085, "WM_NCPAINT"},
                                                         {0x0086, "WM_NCACTIVATE"},
                                                         {0x00A0, "WM_NCMOUSEMOVE"},
                                                         {0x00A1, "WM_NCLBUTTONDOWN"},
                                                         {0x0100, "WM_KEYDOWN"},
                                                         {0x0101, "WM_KEYUP"},
                                                         {0x0102, "WM_CHAR"},
                                                         {0x0112, "WM_SYSCOMMAND"},
                                                         {0x0113, "WM_TIMER"},
                                                         {0x0200, "WM_MOUSEMOVE"},
                                                         {0x0201, "WM_LBUTTONDOWN"},
                                                         {0x0202, "WM_LBUTTONUP"},
                                                         {0x0203, "WM_LBUTTONDBLCLK"},
                                                         {0x0204, "WM_RBUTTONDOWN"},
                                                         {0x0205, "WM_RBUTTONUP"},
                                                         {0x007B, "WM_CONTEXTMENU"},
                                                         {0x020A, "WM_MOUSEWHEEL"},
                                                         {0x0210, "WM_PARENTNOTIFY"},
                                                         {0x0215, "WM_CAPTURECHANGED"},
                                                         {0x02A3, "WM_MOUSELEAVE"},
                                                         {0x0317, "WM_PRINT"},
                                                         {0x0318, "WM_PRINTCLIENT"}};
  auto it = names.find(m);
  if (it != names.end()) return it->second;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", m);
  return buf;
}

void PrintTo(const Msg& m, std::ostream* os) { *os << Name(m.message) << "@" << m.hwnd; }

void WindowTest::SetUp() {
  display::Headless();  // never a real display, whatever the environment names
  static bool registered = [] {
    win::WNDCLASSEXW wc;
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.cbWndExtra = 16;
    wc.hbrBackground = win::GetStockObject(win::WHITE_BRUSH);
    wc.hCursor = win::LoadCursorW(nullptr, win::MAKEINTRESOURCEW(win::IDC_ARROW));
    wc.lpszClassName = kClass;
    return win::RegisterClassExW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  rtl::clock::UseVirtualTime(true);
  rtl::clock::SetAutoAdvance(true);
  win::trace::Enable(true);
  win::trace::Clear();
}

void WindowTest::TearDown() {
  SetHandler(nullptr);
  display::Headless().SetCompositionEnabled(false);
  win::trace::Enable(false);
  std::vector<win::HWND> tops;
  for (win::HWND h = win::GetTopWindow(nullptr); h; h = win::GetWindow(h, win::GW_HWNDNEXT)) tops.push_back(h);
  for (win::HWND h : tops) win::DestroyWindow(h);
  win::MSG m;
  while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) {
  }
  win::trace::Clear();
  rtl::clock::SetAutoAdvance(false);
  rtl::clock::UseVirtualTime(false);
}

std::vector<Msg> WindowTest::Taken(std::initializer_list<win::HWND> only, std::initializer_list<win::UINT> skip) {
  std::vector<Msg> out;
  for (auto& e : win::trace::Take()) {
    if (only.size() && std::find(only.begin(), only.end(), e.hwnd) == only.end()) continue;
    if (std::find(skip.begin(), skip.end(), e.message) != skip.end()) continue;
    out.push_back({e.hwnd, e.message});
  }
  return out;
}

std::vector<win::UINT> WindowTest::Ids(std::initializer_list<win::HWND> only, std::initializer_list<win::UINT> skip) {
  std::vector<win::UINT> out;
  for (auto& m : Taken(only, skip)) out.push_back(m.message);
  return out;
}

win::HWND WindowTest::Top(const char16_t* title, win::DWORD style, int x, int y, int w, int h) {
  return win::CreateWindowExW(0, kClass, title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

win::HWND WindowTest::Child(win::HWND parent, int x, int y, int w, int h, win::DWORD style, int id) {
  return win::CreateWindowExW(0, kClass, u"", win::WS_CHILD | style, x, y, w, h, parent,
                              reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id)), nullptr, nullptr);
}

void WindowTest::Pump() {
  win::MSG m;
  while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    win::TranslateMessage(&m);
    win::DispatchMessageW(&m);
  }
}

}  // namespace wintest
