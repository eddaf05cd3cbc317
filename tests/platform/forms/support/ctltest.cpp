#include "tests/platform/forms/support/ctltest.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/display/headless/headless.h"

namespace ctltest {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

display::SurfaceId SurfaceOf(win::HWND top) {
  win::RECT r;
  win::GetWindowRect(top, &r);
  auto& screen = display::Headless();
  for (auto id : screen.Surfaces()) {
    auto st = screen.State(id);
    if (st && st->config.x == r.left && st->config.y == r.top && st->config.width == r.right - r.left) return id;
  }
  return 0;
}

}  // namespace

void ControlTest::SetUp() {
  FormsTest::SetUp();
  display::Headless().SetScreenSize(1024, 768);
}

forms::TForm* ControlTest::NewForm(int width, int height) {
  auto* form = new forms::TForm(nullptr);
  form->SetBounds(10, 10, 100, 100);
  form->SetClientWidth(width);
  form->SetClientHeight(height);
  form->SetCaption(u"Controls");
  form->Show();
  Pump();
  return form;
}

void ControlTest::MouseAt(forms::TControl* c, display::EventKind kind, int x, int y) {
  forms::TPoint p = c->ClientToScreen({x, y});
  display::Event e;
  e.kind = kind;
  e.x = p.x;
  e.y = p.y;
  e.button = kind == display::EventKind::MouseMove ? display::Button::None : display::Button::Left;
  display::Headless().Inject(e);
  Pump();
}

void ControlTest::ClickAt(forms::TControl* c, int x, int y) {
  MouseAt(c, display::EventKind::MouseMove, x, y);
  MouseAt(c, display::EventKind::ButtonDown, x, y);
  MouseAt(c, display::EventKind::ButtonUp, x, y);
}

void ControlTest::Drag(forms::TControl* c, int x0, int y0, int x1, int y1) {
  MouseAt(c, display::EventKind::MouseMove, x0, y0);
  MouseAt(c, display::EventKind::ButtonDown, x0, y0);
  MouseAt(c, display::EventKind::MouseMove, (x0 + x1) / 2, (y0 + y1) / 2);
  MouseAt(c, display::EventKind::MouseMove, x1, y1);
  MouseAt(c, display::EventKind::ButtonUp, x1, y1);
}

void ControlTest::Key(int vk, unsigned mods, std::u16string text) {
  display::Event e;
  e.kind = display::EventKind::KeyDown;
  e.vk = vk;
  e.modifiers = mods;
  e.text = std::move(text);
  display::Headless().Inject(e);
  e.kind = display::EventKind::KeyUp;
  e.text.clear();
  display::Headless().Inject(e);
  Pump();
}

::testing::AssertionResult ControlTest::MatchesGolden(forms::TForm* form, const std::string& name) {
  win::UpdateWindow(form->Handle());
  Pump();
  auto id = SurfaceOf(form->Handle());
  if (!id) return ::testing::AssertionFailure() << "no surface";
  std::string golden = std::string(LTR_TEST_DIR) + "/golden/" + name + ".png";
  if (const char* u = std::getenv("LTR_UPDATE_GOLDEN"); u && *u == '1') {
    if (!display::Headless().WriteSnapshot(id, golden)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  // The snapshot encoder is deterministic: equal images give equal files.
  std::string actual = ::testing::TempDir() + name + ".actual.png";
  if (!display::Headless().WriteSnapshot(id, actual)) return ::testing::AssertionFailure() << "cannot write " << actual;
  std::string want = ReadFile(golden);
  if (want.empty()) return ::testing::AssertionFailure() << "missing golden image " << golden;
  if (ReadFile(actual) != want) return ::testing::AssertionFailure() << "image differs; actual image in " << actual;
  return ::testing::AssertionSuccess();
}

}  // namespace ctltest
