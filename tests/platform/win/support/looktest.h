#pragma once
// Helpers of the standard-look tests: injected mouse and keys, the surface of a top-level, and golden images.
#include <cstdint>
#include <string>

#include "tests/platform/win/support/wintest.h"

namespace wintest {

class LookTest : public WindowTest {
 protected:
  void Mouse(display::EventKind kind, int x, int y, display::Button button = display::Button::Left,
             std::uint32_t time = 0, int wheel = 0);
  void Click(int x, int y, display::Button button = display::Button::Left);  // down and up
  void Key(int vk, unsigned mods = 0, std::u16string text = {});             // down and up
  display::SurfaceId SurfaceOf(win::HWND top);
  // Compares the top-level's image with tests/platform/win/golden/<name>.png; with LTR_UPDATE_GOLDEN=1 in the
  // environment the golden image is written instead (regenerate on purpose only).
  ::testing::AssertionResult MatchesGolden(win::HWND top, const std::string& name);
  // WM_SYSCOMMAND wParams the trace saw for a window since the last Taken()/Take().
  std::vector<win::WPARAM> SysCommands(win::HWND hwnd);
};

}  // namespace wintest
