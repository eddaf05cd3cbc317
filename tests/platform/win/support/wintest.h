#pragma once
// Shared fixture of the window manager tests: a test window class whose procedure calls the test's handler
// first, the message trace turned into readable sequences, and virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"

namespace wintest {

using Handler = std::function<std::optional<win::LRESULT>(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>;

// The class "TestWnd" (CS_DBLCLKS, white brush, arrow cursor, 16 extra bytes) calls this first.
void SetHandler(Handler h);
extern const char16_t kClass[];

// A message as the trace saw it, printed by name in failures.
struct Msg {
  win::HWND hwnd;
  win::UINT message;
  bool operator==(const Msg&) const = default;
};
std::string Name(win::UINT message);
void PrintTo(const Msg& m, std::ostream* os);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Messages recorded since the last call, optionally only those of some windows, without the listed ones.
  std::vector<Msg> Taken(std::initializer_list<win::HWND> only = {}, std::initializer_list<win::UINT> skip = {});
  std::vector<win::UINT> Ids(std::initializer_list<win::HWND> only = {}, std::initializer_list<win::UINT> skip = {});
  win::HWND Top(const char16_t* title = u"top", win::DWORD style = win::WS_OVERLAPPEDWINDOW, int x = 100, int y = 100,
                int w = 400, int h = 300);
  win::HWND Child(win::HWND parent, int x, int y, int w, int h, win::DWORD style = win::WS_VISIBLE, int id = 0);
  // Dispatches everything that is ready now (posted, input, paint, timers due).
  void Pump();
  display::HeadlessBackend& screen() { return display::Headless(); }
};

}  // namespace wintest
