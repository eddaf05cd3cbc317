// The headless back end: damaged rectangles reach the stored image, resizing keeps the image's corner, injected
// events wake the descriptor in order, and the screen size is settable.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>

#include "platform/display/headless/headless.h"

using display::HeadlessBackend;

namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

TEST(Headless, PresentCopiesOnlyTheDamageAndResizeKeepsTheCorner) {
  HeadlessBackend b;
  display::SurfaceConfig c;
  c.width = 4;
  c.height = 3;
  auto id = b.Create(c);
  std::vector<std::uint32_t> image(4 * 3, 0xFF112233);
  display::ImageView view{reinterpret_cast<const std::uint8_t*>(image.data()), 4, 3, 16};
  b.Present(id, view, {{1, 1, 3, 2}, {-5, -5, 1, 1}});  // the second rectangle is cut to the image
  EXPECT_EQ(b.Pixel(id, 1, 1), 0xFF112233u);
  EXPECT_EQ(b.Pixel(id, 2, 1), 0xFF112233u);
  EXPECT_EQ(b.Pixel(id, 0, 0), 0xFF112233u);
  EXPECT_EQ(b.Pixel(id, 3, 1), 0u);
  EXPECT_EQ(b.Pixel(id, 1, 2), 0u);
  EXPECT_EQ(b.Pixel(id, 9, 9), 0u);  // outside: nothing, no fault
  c.width = 2;
  c.height = 5;
  b.Configure(id, c);
  EXPECT_EQ(b.Pixel(id, 1, 1), 0xFF112233u);
  EXPECT_EQ(b.Pixel(id, 1, 4), 0u);
  EXPECT_EQ(b.State(id)->config.height, 5);
  b.Destroy(id);
  EXPECT_FALSE(b.State(id));
  b.Present(id, view, {{0, 0, 4, 3}});  // a destroyed surface ignores presents
}

TEST(Headless, InjectedEventsWakeTheDescriptorInOrder) {
  HeadlessBackend b;
  EXPECT_FALSE(Readable(b.Fd()));
  for (int i = 0; i < 3; ++i) {
    display::Event e;
    e.kind = display::EventKind::KeyDown;
    e.vk = 'A' + i;
    b.Inject(e);
  }
  EXPECT_TRUE(Readable(b.Fd()));
  display::Event got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(b.NextEvent(got));
    EXPECT_EQ(got.vk, 'A' + i);
  }
  EXPECT_FALSE(b.NextEvent(got));
  EXPECT_FALSE(Readable(b.Fd()));
}

TEST(Headless, ScreenSizeShapesAndGrabs) {
  HeadlessBackend b;
  EXPECT_EQ(b.ScreenSize().cx, 1920);
  EXPECT_EQ(b.ScreenSize().cy, 1080);
  b.SetScreenSize(800, 600);
  EXPECT_EQ(b.ScreenSize().cx, 800);
  EXPECT_EQ(b.WorkArea().bottom, 600);
  display::SurfaceConfig c;
  c.width = c.height = 10;
  auto id = b.Create(c);
  std::vector<win::RECT> input{{0, 0, 5, 5}};
  b.SetShape(id, nullptr, &input);
  EXPECT_TRUE(b.State(id)->shaped);
  EXPECT_EQ(b.State(id)->input.size(), 1u);
  b.SetShape(id, nullptr, nullptr);
  EXPECT_FALSE(b.State(id)->shaped);
  b.GrabPointer(id);
  EXPECT_EQ(b.PointerGrab(), id);
  b.Destroy(id);
  EXPECT_EQ(b.PointerGrab(), 0u);
}

}  // namespace

namespace {

// The screen read back: windows over those below them, a shaped one only inside its shape, hidden ones not at all,
// black elsewhere, and the area cut to the screen.
TEST(Headless, ReadScreenShowsTheStackedWindows) {
  HeadlessBackend b;
  b.SetScreenSize(8, 4);
  auto window = [&](int x, int width, std::uint32_t colour, bool visible) {
    display::SurfaceConfig c;
    c.x = x, c.width = width, c.height = 4, c.visible = visible;
    auto id = b.Create(c);  // made on top
    std::vector<std::uint32_t> image(static_cast<std::size_t>(width) * 4, colour);
    b.Present(id, {reinterpret_cast<const std::uint8_t*>(image.data()), width, 4, width * 4}, {{0, 0, width, 4}});
    return id;
  };
  window(0, 4, 0x00AA0000, true);
  const auto shaped = window(2, 4, 0x0000BB00, true);
  const std::vector<win::RECT> shape{{0, 0, 1, 4}};  // only its first column shows
  b.SetShape(shaped, &shape, nullptr);
  window(0, 8, 0x000000CC, false);
  win::RECT shown{};
  const auto screen = b.ReadScreen({-2, 1, 20, 2}, &shown);
  EXPECT_EQ(shown.left, 0);
  EXPECT_EQ(shown.right, 8);
  EXPECT_EQ(shown.top, 1);
  EXPECT_EQ(shown.bottom, 2);
  ASSERT_EQ(screen.size(), 8u * 4);
  const std::uint32_t want[8] = {0xFFAA0000, 0xFFAA0000, 0xFF00BB00, 0xFFAA0000,
                                 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  for (int x = 0; x < 8; ++x) {
    std::uint32_t v;
    std::memcpy(&v, screen.data() + x * 4, 4);
    EXPECT_EQ(v, want[x]) << "x " << x;
  }
  EXPECT_TRUE(b.ReadScreen({9, 0, 12, 4}, &shown).empty());
}

}  // namespace
