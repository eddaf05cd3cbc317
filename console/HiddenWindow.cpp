#include "console/HiddenWindow.h"

#include <map>
#include <mutex>

namespace console {
namespace {

constexpr char16_t kClassName[] = u"LtrHiddenWindow";

std::mutex methods_mutex;
std::map<win::HWND, TWndMethod> methods;

win::LRESULT Proc(win::HWND wnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  TWndMethod method;
  {
    std::lock_guard g(methods_mutex);
    auto it = methods.find(wnd);
    if (it != methods.end()) method = it->second;
  }
  return method ? method(wnd, msg, wp, lp) : win::DefWindowProcW(wnd, msg, wp, lp);
}

}  // namespace

win::HWND AllocateHWnd(TWndMethod Method) {
  static const bool registered = [] {
    win::WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = kClassName;
    return win::RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  win::HWND wnd = win::CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, win::HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (wnd) {
    std::lock_guard g(methods_mutex);
    methods[wnd] = std::move(Method);
  }
  return wnd;
}

void DeallocateHWnd(win::HWND Wnd) {
  {
    std::lock_guard g(methods_mutex);
    methods.erase(Wnd);
  }
  win::DestroyWindow(Wnd);
}

}  // namespace console
