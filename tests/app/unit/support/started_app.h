#pragma once
// The program assembled as at start-up, on the virtual clock, its serial port a pseudo-terminal; taken down again
// as at its end.
#include <gtest/gtest.h>

#include "app/Start.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/win/winuser.h"
#include "tools/pty_peer.h"

namespace apptest {

// 0xRRGGBB of a window (frame included) at a point of the window.
inline std::uint32_t WindowPixel(win::HWND Wnd, int X, int Y) {
  const win::HDC dc = win::GetWindowDC(Wnd);
  const win::COLORREF c = win::GetPixel(dc, X, Y);
  win::ReleaseDC(Wnd, dc);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class StartedApp : public ::testing::Test {
 protected:
  void SetUp() override {
    display::Headless();
    rtl::clock::UseVirtualTime(true);
    rtl::clock::SetAutoAdvance(true);
    tools::UsePorts({peer.SlavePath()});
    app::Initialize();
    app::CreateForms();
  }
  void TearDown() override {
    app::Finish();
    rtl::clock::SetAutoAdvance(false);
    rtl::clock::UseVirtualTime(false);
  }

  tools::PtyPeer peer;
};

}  // namespace apptest
