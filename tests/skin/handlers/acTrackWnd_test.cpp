// The track-bar handler with the generated test skin: tick marks by style (none, one side, both sides) drawn as
// framed marks when the skin has no tick image, the thumb image unscaled and in its pressed state, the thumb
// mirrored for ticks on top, the disabled fade, and painting into a given DC.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/comctl.h"
#include "skin/handlers/acTrackWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

constexpr std::uint32_t kTrackColor = 0xD0D0D0;  // the section (grey: the same as TColor and as 0xRRGGBB)
// Thumb image frames (normal, pressed, unused), 11 x 23: one colour above row 11, another below.
constexpr std::uint32_t kThumbTop[3] = {0x0000C0, 0x00C000, 0xC00000};
constexpr std::uint32_t kThumbBottom[3] = {0xC0C000, 0x00C0C0, 0xC000C0};

using handlertest::CachePixel;
using handlertest::Rgb;
// Whether a cache pixel is the colour, each channel allowed to be one or two off (image painting rounds).
::testing::AssertionResult Near(TacMainWnd* h, int x, int y, std::uint32_t want) {
  const std::uint32_t got = CachePixel(h, x, y);
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  return ::testing::AssertionSuccess();
}

class TrackWndTest : public controltest::SkinnedForm {
 protected:
  void TearDown() override {
    FreeWndHandler(track);
    controltest::SkinnedForm::TearDown();
  }
  void StartSkin(bool ThumbImage) {
    testskin::Skin s = testskin::StandardSkin();
    s.options += "[TRACKBAR]\r\nCOLOR=" + std::to_string(kTrackColor) + "\r\n";
    if (ThumbImage) {
      s.options += "SLIDERMASK=!THUMB.BMP!3!0!2\r\n";
      s.files.push_back({"THUMB.BMP", testskin::Bmp24(33, 23, [](int x, int y) {
                           return y < 11 ? kThumbTop[x / 11] : kThumbBottom[x / 11];
                         })});
    }
    StartWith(s);
  }
  // A bar 0..4 with a tick at every step and a thumb 23 pixels across.
  void Make(win::DWORD Style, bool ThumbImage = false, int W = 200, int H = 50) {
    StartSkin(ThumbImage);
    wnd = win::CreateWindowExW(0, u"msctls_trackbar32", u"", win::WS_CHILD | win::WS_VISIBLE | Style, 10, 10, W, H,
                               form->Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    win::SendMessageW(wnd, forms::TBM_SETRANGE, win::TRUE, win::MAKELPARAM(0, 4));
    win::SendMessageW(wnd, forms::TBM_SETTHUMBLENGTH, 23, 0);
    TacSkinParams p;
    p.SkinSection = u"TRACKBAR";
    track = NewWndHandler<TacTrackWnd>(wnd, nullptr, manager, p, true);
    Paint();
  }
  void Paint() {
    win::RedrawWindow(wnd, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
    Pump();
  }
  // Columns along the bar with a tick mark's shadow pixel in row Y.
  std::vector<int> MarksInRow(int Y) {
    std::vector<int> xs;
    if (Y < 0 || Y >= track->SkinData->FCacheBmp->Height()) return xs;
    const std::uint32_t shadow = Rgb(forms::clBtnShadow);
    for (int x = 0; x < track->SkinData->FCacheBmp->Width(); ++x)
      if (CachePixel(track, x, Y) == shadow) xs.push_back(x);
    return xs;
  }
  win::HWND wnd = nullptr;
  TacTrackWnd* track = nullptr;
};

TEST_F(TrackWndTest, TicksBelowTheChannelAsFramedMarks) {
  Make(forms::TBS_AUTOTICKS);
  const std::vector<int> ticks = track->TickPoints();
  ASSERT_EQ(ticks.size(), 5u);
  const TRect c = track->ChannelRect(), t = track->ThumbRect();
  EXPECT_EQ(ticks.front(), c.left + (t.right - t.left) / 2);
  EXPECT_DOUBLE_EQ(track->iStep, static_cast<double>((c.right - c.left) - (t.right - t.left)) / 4);
  const int off = ((t.bottom - t.top) - (c.bottom - c.top)) / 2 + 2, y = c.bottom + off;
  // Each mark is 2 x 4: shadow on its top-left, white on its bottom-right.
  EXPECT_EQ(MarksInRow(y), ticks);
  for (int x : ticks) {
    EXPECT_EQ(CachePixel(track, x + 1, y + 3), 0xFFFFFFu) << x;
    EXPECT_EQ(CachePixel(track, x + 3, y + 1), kTrackColor) << x;
  }
  EXPECT_TRUE(MarksInRow(c.top - off - track->TickHeight).empty());
}

TEST_F(TrackWndTest, TickSidesFollowTheStyle) {
  struct Case {
    win::DWORD style;
    bool above, below;
  };
  for (const Case& k : {Case{forms::TBS_AUTOTICKS | forms::TBS_NOTICKS, false, false},
                        Case{forms::TBS_AUTOTICKS | forms::TBS_BOTH, true, true},
                        Case{forms::TBS_AUTOTICKS | forms::TBS_TOP, true, false}}) {
    SCOPED_TRACE(k.style);
    Make(k.style);
    const TRect c = track->ChannelRect(), t = track->ThumbRect();
    const int off = ((t.bottom - t.top) - (c.bottom - c.top)) / 2 + 2;
    EXPECT_EQ(MarksInRow(c.top - off - track->TickHeight).size(), k.above ? 5u : 0u);
    EXPECT_EQ(MarksInRow(c.bottom + off).size(), k.below ? 5u : 0u);
    TearDown();
    track = nullptr;
    SetUp();
  }
}

TEST_F(TrackWndTest, ThumbImageUnscaledInItsStateAndMirroredForTicksOnTop) {
  Make(0, true);
  const TRect t = track->ThumbRect();
  ASSERT_EQ(t.bottom - t.top, 23);
  const int cx = (t.left + t.right) / 2;
  EXPECT_TRUE(Near(track, cx, t.top + 2, kThumbTop[0]));
  EXPECT_TRUE(Near(track, cx, t.bottom - 2, kThumbBottom[0]));
  track->bMousePressed = true;
  Paint();
  EXPECT_TRUE(Near(track, cx, t.top + 2, kThumbTop[1]));
  track->bMousePressed = false;
  win::SetWindowLongW(wnd, win::GWL_STYLE, win::GetWindowLongW(wnd, win::GWL_STYLE) | forms::TBS_TOP);
  Paint();
  const TRect m = track->ThumbRect();
  const int mx = (m.left + m.right) / 2;
  EXPECT_TRUE(Near(track, mx, m.top + 2, kThumbBottom[0]));
  EXPECT_TRUE(Near(track, mx, m.bottom - 2, kThumbTop[0]));
}

// The library's disabled blend leaves 100 of 255 of the face and takes the rest from the parent.
TEST_F(TrackWndTest, DisabledBarIsFadedTowardItsParent) {
  Make(forms::TBS_NOTICKS);
  const std::uint32_t face = CachePixel(track, 2, 2);
  ASSERT_EQ(face, kTrackColor);
  win::EnableWindow(wnd, win::FALSE);
  Paint();
  TacBackgroundQuery q;
  QueryWindowBackground(q, form->Handle(), false);
  const std::uint32_t bg = Rgb(q.Color), got = CachePixel(track, 2, 2);
  for (int shift : {0, 8, 16}) {
    const int f = (face >> shift) & 0xFF, b = (bg >> shift) & 0xFF, g = (got >> shift) & 0xFF;
    EXPECT_NEAR(g, (f * 100 + b * 155) / 255, 2) << shift;
  }
}

TEST_F(TrackWndTest, PaintingIntoAGivenDC) {
  Make(forms::TBS_NOTICKS);
  std::unique_ptr<forms::TBitmap> out(NewBitmap32(200, 50));
  FillRectWithColor(out->Canvas()->Handle(), TRect{0, 0, 200, 50}, 0x00FF00);
  win::SendMessageW(wnd, win::WM_PAINT, reinterpret_cast<win::WPARAM>(out->Canvas()->Handle()), 0);
  EXPECT_EQ(GetPixel32(out.get(), 2, 2) & 0xFFFFFF, kTrackColor);
  EXPECT_EQ(GetPixel32(out.get(), 199, 49) & 0xFFFFFF, CachePixel(track, 199, 49));
}

}  // namespace
