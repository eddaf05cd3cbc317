#include "tests/platform/forms/support/ctltest.h"

#include <unistd.h>

#include <cstdio>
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
    if (c >= u'a' && c <= u'z')
      vk = c - u'a' + 'A';
    else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ')
      vk = c;
    Press(vk, 0, std::u16string(1, c));
  }
}

void MouseAt(display::EventKind kind, forms::TControl* c, int x, int y, display::Button b, unsigned mods) {
  const forms::TPoint p = c->ClientToScreen({x, y});
  formstest::InjectMouse(kind, p.x, p.y, b, mods);
  Pump();
}

void ClickAt(forms::TControl* c, int x, int y, unsigned mods, display::Button b) {
  MouseAt(display::EventKind::MouseMove, c, x, y, display::Button::None, mods);
  MouseAt(display::EventKind::ButtonDown, c, x, y, b, mods);
  MouseAt(display::EventKind::ButtonUp, c, x, y, b, mods);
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
  // Written under a name of this process first: parallel runs share the temporary folder, and reading back a file
  // another run is rewriting shows a difference that is not there. Kept under the common name only when it differs.
  const std::string actual = ::testing::TempDir() + name + ".actual.png";
  const std::string own = actual + "." + std::to_string(::getpid());
  if (!screen.WriteSnapshot(id, own)) return ::testing::AssertionFailure() << "cannot write " << own;
  const auto want = ReadFile(golden);
  const bool same = !want.empty() && ReadFile(own) == want;
  if (same)
    std::remove(own.c_str());
  else
    std::rename(own.c_str(), actual.c_str());
  if (want.empty()) return ::testing::AssertionFailure() << "missing golden image " << golden;
  if (!same) return ::testing::AssertionFailure() << "differs from " << golden << "; see " << actual;
  return ::testing::AssertionSuccess();
}

}  // namespace ctltest
