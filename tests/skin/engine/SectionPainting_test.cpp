// Sections of a loaded skin painted into control caches: the records the loader makes drive the painters.
#include <gtest/gtest.h>

#include <memory>

#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "support/test_skin.h"

namespace {

using skin::TBitmap;
using skin::TRect;

// The test owner as a component, so the loaded images know their manager.
class ComponentOwner : public rtl::TObject, public testskin::Owner {
 public:
  // The manager's answer for border images whose corners hold the key colour.
  int GetBorderImageFlags(const skin::TsMaskData&) override { return keyedCorners; }
  int keyedCorners = 0;
};

constexpr std::uint32_t Rgb(std::uint32_t rgb, int alpha) { return rgb | std::uint32_t(alpha) << 24; }

struct LoadedSkin {
  testskin::TempDir dir;
  ComponentOwner owner;
  std::unique_ptr<skin::TacSkinData> data;
  explicit LoadedSkin(int keyedCorners) {
    owner.keyedCorners = keyedCorners;
    owner.OpenFolder(testskin::WriteFolder(testskin::StandardSkin(), dir.path(), "Std"));
    data.reset(owner.Load(96));
  }
};

TEST(LoadedSkinSections, ButtonFramesOverTheParent) {
  // The button's border: three masked 20 x 20 frames with 3-pixel borders, magenta corners and a mask that keeps
  // the target along the frame's first row and column. No centre: the section colour shows there.
  struct Case {
    int state, keyedCorners;
    std::uint32_t corner, farCorner, inner, centre;
  } cases[] = {
      {0, 1, Rgb(0x102030, 255), Rgb(0x102030, 255), Rgb(0x406080, 255), Rgb(0xE0E0E0, 255)},
      {1, 1, Rgb(0x102030, 255), Rgb(0x102030, 255), Rgb(0x6080A0, 255), Rgb(0xFFFFFF, 255)},
      // the last state: frame 2; the section has no USESTATE2, so its state 2 is a copy of state 1
      {5, 1, Rgb(0x102030, 255), Rgb(0x102030, 255), Rgb(0x80A0C0, 255), Rgb(0xFFFFFF, 255)},
      // Corners not marked as keyed are mixed through the mask like any pixel: the top-left one is kept from
      // the section colour (mask 255: (t * 255 + magenta) >> 8), the bottom-right one (mask 0) is magenta.
      {0, 0, Rgb(0xE0DFE0, 255), Rgb(0xFF00FF, 255), Rgb(0x406080, 255), Rgb(0xE0E0E0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.keyedCorners);
    LoadedSkin s(c.keyedCorners);
    const int button = s.data->SectionIndex(u"BUTTON");
    ASSERT_GE(button, 0);
    std::unique_ptr<TBitmap> parent(skin::NewBitmap32(60, 40));
    skin::FillColorRect(parent.get(), TRect{0, 0, 60, 40}, 0x302010, 255);
    std::unique_ptr<TBitmap> cache(skin::NewBitmap32(40, 30));
    const skin::TCacheInfo ready{parent.get(), 0, 0, 0xFF00FF, {}, true};
    skin::PaintSection(button, ready, -1, -1, s.data.get(), cache.get(), skin::TPoint{5, 5}, TRect{0, 0, 40, 30},
                       c.state);
    EXPECT_EQ(skin::GetPixel32(cache.get(), 0, 0), c.corner);
    EXPECT_EQ(skin::GetPixel32(cache.get(), 39, 29), c.farCorner);
    EXPECT_EQ(skin::GetPixel32(cache.get(), 1, 1), c.inner);
    EXPECT_EQ(skin::GetPixel32(cache.get(), 20, 15), c.centre);
  }
}

TEST(LoadedSkinSections, EditFrameAndTransparentCheckBox) {
  LoadedSkin s(0);
  const int edit = s.data->SectionIndex(u"EDIT");
  const int check = s.data->SectionIndex(u"CHECKBOX");
  ASSERT_GE(edit, 0);
  ASSERT_GE(check, 0);
  std::unique_ptr<TBitmap> cache(skin::NewBitmap32(30, 12));
  skin::PaintSection(edit, skin::acEmptyCacheInfo, -1, -1, s.data.get(), cache.get(), skin::TPoint{0, 0},
                     TRect{0, 0, 30, 12}, 0);
  // A grey 1-pixel frame (mask 0: the image), the white section colour inside.
  EXPECT_EQ(skin::GetPixel32(cache.get(), 0, 5) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(skin::GetPixel32(cache.get(), 29, 11) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(skin::GetPixel32(cache.get(), 15, 6), Rgb(0xFFFFFF, 255));
  // A fully transparent section over a ready parent is the parent, exactly.
  std::unique_ptr<TBitmap> parent(skin::NewBitmap32(20, 20));
  skin::FillColorRect(parent.get(), TRect{0, 0, 20, 20}, 0x123456, 77);
  std::unique_ptr<TBitmap> box(skin::NewBitmap32(8, 8));
  skin::PaintSection(check, skin::TCacheInfo{parent.get(), 0, 0, 0xFF00FF, {}, true}, -1, -1, s.data.get(), box.get(),
                     skin::TPoint{3, 3}, TRect{0, 0, 8, 8}, 0);
  EXPECT_EQ(skin::GetPixel32(box.get(), 4, 4), Rgb(0x563412, 77));
}

}  // namespace
