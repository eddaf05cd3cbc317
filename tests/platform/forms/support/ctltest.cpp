#include "tests/platform/forms/support/ctltest.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/display/headless/headless.h"
#include "tests/platform/forms/support/formstest.h"

namespace ctltest {

void Pump() { forms::Application->ProcessMessages(); }

void Press(int vk, unsigned mods, std::u16string text) {
  formstest::InjectKey(vk, mods, std::move(text));
  Pump();
}

void Type(const std::u16string& text) {
  for (char16_t c : text) {
    int vk = 0;
    if (c >= u'a' && c <= u'z') vk = c - u'a' + 'A';
    else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ') vk = c;
    Press(vk, 0, std::u16string(1, c));
  }
}

void MouseAt(display::EventKind kind, forms::TControl* c, int x, int y, display::Button b, unsigned mods) {
  const forms::TPoint p = c->ClientToScreen({x, y});
  formstest::InjectMouse(kind, p.x, p.y, b, mods);
  Pump();
}

void ClickAt(forms::TControl* c, int x, int y, unsigned mods) {
  MouseAt(display::EventKind::MouseMove, c, x, y, display::Button::None, mods);
  MouseAt(display::EventKind::ButtonDown, c, x, y, display::Button::Left, mods);
  MouseAt(display::EventKind::ButtonUp, c, x, y, display::Button::Left, mods);
}

namespace {
std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

::testing::AssertionResult MatchesGolden(win::HWND top, const std::string& name) {
  Pump();
  win::UpdateWindow(top);
  win::RECT r;
  win::GetWindowRect(top, &r);
  auto& screen = display::Headless();
  display::SurfaceId id = 0;
  for (auto s : screen.Surfaces())
    if (auto st = screen.State(s); st && st->config.x == r.left && st->config.y == r.top &&
                                   st->config.width == r.right - r.left && st->config.height == r.bottom - r.top)
      id = s;
  if (!id) return ::testing::AssertionFailure() << "no surface for the window";
  const std::string golden = std::string(LTR_TEST_DIR) + "/golden/" + name + ".png";
  if (const char* u = std::getenv("LTR_UPDATE_GOLDEN"); u && *u == '1') {
    if (!screen.WriteSnapshot(id, golden)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  const std::string actual = ::testing::TempDir() + name + ".actual.png";
  if (!screen.WriteSnapshot(id, actual)) return ::testing::AssertionFailure() << "cannot write " << actual;
  const auto want = ReadFile(golden);
  if (want.empty()) return ::testing::AssertionFailure() << "missing golden image " << golden;
  if (ReadFile(actual) != want) return ::testing::AssertionFailure() << "differs from " << golden << "; see " << actual;
  return ::testing::AssertionSuccess();
}

}  // namespace ctltest
