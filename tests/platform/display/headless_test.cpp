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
