#include "skin/paint/SectionPaint.h"

#include <gtest/gtest.h>

#include "skin/paint/Borders.h"
#include "skin/paint/acgpUtils.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/sConst.h"
#include "support/fake_skin.h"

namespace skin {
namespace {

using testpx::At;
using testpx::Px;
using testskinpaint::FakeSkin;

constexpr std::uint32_t kOld = Px(3, 3, 3, 3);

TsGenState Plain(TColor Color, int Transparency = 0) {
  TsGenState s;
  s.Color = Color;
  s.Transparency = Transparency;
  return s;
}

// ---- Backgrounds over the parent ---------------------------------------------------------------------------------

TEST(SectionBackground, TransparencyOverTheParent) {
  auto parent = testpx::Make(12, 12, Px(40, 50, 60, 70));
  testpx::Set(parent, 2 + 1, 3 + 2, Px(1, 2, 3, 4));
  const TCacheInfo ready{parent.get(), 1, 2, 0xFF00FF, {}, true};
  const TCacheInfo red{nullptr, 0, 0, 0x0000FF, {}, false};
  struct Case {
    const char* name;
    int transparency;
    const TCacheInfo* cache;
    std::uint32_t at00, at11;
  } cases[] = {
      {"opaque", 0, &ready, Px(0, 0, 255, 255), Px(0, 0, 255, 255)},
      {"invisible over a ready cache", 100, &ready, Px(1, 2, 3, 4), Px(40, 50, 60, 70)},
      {"invisible over a fill colour", 100, &red, Px(255, 0, 0, 255), Px(255, 0, 0, 255)},
      // 50 % of plain blue over red: MixColorsWeighted with weight 127 for the fill colour
      {"half over a fill colour", 50, &red, Px(126, 0, 127, 255), Px(126, 0, 127, 255)},
      // the parent copied, then the fill mixed in at transparency 127: (parent * 127 + fill * 129) >> 8
      {"half over a ready cache", 50, &ready,
       Px((1 * 127) >> 8, (2 * 127) >> 8, (3 * 127 + 255 * 129) >> 8, (4 * 127 + 255 * 129) >> 8),
       Px((40 * 127) >> 8, (50 * 127) >> 8, (60 * 127 + 255 * 129) >> 8, (70 * 127 + 255 * 129) >> 8)},
      {"no parent at all", 50, &acEmptyCacheInfo, Px(0, 0, 255, 255), Px(0, 0, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSkin skin;
    const int s = skin.AddSection(Plain(0xFF0000, c.transparency));
    auto bmp = testpx::Make(4, 4, kOld);
    PaintSectionBackground(s, *c.cache, 0, 0xFF00FF, -1, -1, &skin.data, bmp.get(), TPoint{2, 3}, TRect{0, 0, 4, 4});
    EXPECT_EQ(At(bmp, 0, 0), c.at00);
    EXPECT_EQ(At(bmp, 1, 1), c.at11);
  }
}

TEST(SectionBackground, ParentWithoutBitmapUnderTheControl) {
  // A parent whose look is its cache along the edges and its fill colour inside: here the inside starts at
  // (4, 0) and there is a right band 3 wide on a 10-pixel-wide cache.
  auto parent = testpx::Make(10, 4, Px(7, 7, 7, 7));
  const TCacheInfo bands{parent.get(), 0, 0, 0x00FF00, TRect{4, 0, 3, 0}, false};
  FakeSkin skin;
  const int s = skin.AddSection(Plain(0xFF0000, 100));
  auto bmp = testpx::Make(8, 2, kOld);
  PaintSectionBackground(s, bands, 0, 0xFF00FF, -1, -1, &skin.data, bmp.get(), TPoint{1, 0}, TRect{0, 0, 8, 2});
  // left band: 4 - 1 = 3 columns; right band: 1 + 8 + 3 - 10 = 2 columns; the rest the fill colour
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(bmp, x, 1), x < 3 || x >= 6 ? Px(7, 7, 7, 7) : Px(0, 255, 0, 255)) << x;
}

TEST(SectionBackground, CustomColourAndStateClamping) {
  FakeSkin skin;
  TsGeneralData g;
  g.States = 3;
  g.BorderIndex = -1;
  g.Props[0] = Plain(0x000001);
  g.Props[1] = Plain(0x000002);
  g.Props[2] = Plain(0x000003, 40);
  skin.data.gd.push_back(g);
  g.States = 1;
  skin.data.gd.push_back(g);
  struct Case {
    int section, state;
    TColor custom;
    std::uint32_t expected;
  } cases[] = {
      {0, 5, 0xFF00FF, Px(3, 0, 0, 255)},    // state 2 of three (transparent 40 % but no parent: straight)
      {1, 5, 0xFF00FF, Px(1, 0, 0, 255)},    // the only state
      {0, 2, 0x00FF00, Px(0, 255, 0, 255)},  // the control's colour, opaque
      {7, 0, 0xFF00FF, kOld},                // no such section
  };
  for (const Case& c : cases) {
    auto bmp = testpx::Make(2, 2, kOld);
    PaintSectionBackground(c.section, acEmptyCacheInfo, c.state, c.custom, -1, -1, &skin.data, bmp.get(), TPoint{0, 0},
                           TRect{0, 0, 2, 2});
    EXPECT_EQ(At(bmp, 1, 1), c.expected) << c.section << " " << c.state;
  }
}

TEST(SectionBackground, TextureSharesAndColourMix) {
  for (int share : {100, 60}) {
    SCOPED_TRACE(share);
    FakeSkin skin;
    const int tex = skin.AddImage(1, 2, 2, 0, 0, Px(200, 100, 0, 255));
    TsGenState st = Plain(0x0000FF);  // red
    st.ImagePercent = share;
    st.TextureIndex = tex;
    const int s = skin.AddSection(st);
    auto bmp = testpx::Make(5, 5, kOld);
    PaintSectionBackground(s, acEmptyCacheInfo, 0, 0xFF00FF, -1, -1, &skin.data, bmp.get(), TPoint{0, 0},
                           TRect{0, 0, 4, 4});
    // 60 %: the texture keeps 60 * 255 div 100 = 153 of 256, the colour the rest
    const std::uint32_t expected =
        share == 100 ? Px(200, 100, 0, 255) : Px((200 * 153 + 255 * 102) >> 8, (100 * 153) >> 8, 0, 255);
    EXPECT_EQ(At(bmp, 3, 3), expected);
    EXPECT_EQ(At(bmp, 4, 4), kOld);  // the mix stays inside the rectangle
  }
}

// ---- Texture layouts ---------------------------------------------------------------------------------------------

TEST(TextureFill, Layouts) {
  // A 2 x 2 tile whose pixel (x, y) has red 10 x + 1 and green 10 y + 1.
  FakeSkin skin;
  const int tex = skin.AddImage(1, 2, 2, 0, 0, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) testpx::Set(skin.ImageBitmap(tex), x, y, Px(10 * x + 1, 10 * y + 1, 0, 255));
  auto tileAt = [](int tx, int ty) { return Px(10 * tx + 1, 10 * ty + 1, 0, 255); };
  struct Case {
    int mode, w, h;
    TRect remaining;
    // (x, y, tile x or -1 for untouched, tile y)
    std::vector<std::array<int, 4>> probes;
  } cases[] = {
      {0, 5, 4, {-1, 0, -1, 4}, {{4, 3, 0, 1}, {3, 2, 1, 0}}},
      {2, 5, 5, {0, 2, 5, 5}, {{4, 1, 0, 1}, {4, 2, -1, 0}}},
      {7, 5, 2, {0, 0, 3, 2}, {{3, 0, 1, 0}, {4, 1, 0, 1}}},      // tiled from the left edge; the right strip kept
      {10, 3, 4, {-1, 0, -1, 4}, {{2, 1, 0, 1}, {0, 2, -1, 0}}},  // two tiles high: one row, the lower band kept
      {13, 3, 3, {-1, 0, -1, 3}, {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 2, 1, 1}}},  // aligned to the bottom-right
      {9, 4, 2, {2, 0, 4, 2}, {{3, 1, 1, 1}}},
      {3, 5, 3, {2, 0, 5, 3}, {{1, 2, 1, 0}, {2, 0, -1, 0}}},                // a column down the left edge
      {6, 3, 5, {0, 0, 3, 3}, {{2, 4, 0, 1}, {1, 3, 1, 0}, {0, 2, -1, 0}}},  // a row along the bottom edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto bmp = testpx::Make(c.w, c.h, kOld);
    TRect r{0, 0, c.w, c.h};
    PaintTextureFill(bmp->Canvas(), r, skin.ImageBitmap(tex).get(), c.mode, skin.data.ma[tex]);
    EXPECT_EQ(r.left, c.remaining.left);
    EXPECT_EQ(r.right, c.remaining.right);
    if (c.remaining.left != -1) {
      EXPECT_EQ(r.top, c.remaining.top);
      EXPECT_EQ(r.bottom, c.remaining.bottom);
    }
    for (const auto& p : c.probes)
      EXPECT_EQ(At(bmp, p[0], p[1]), p[2] < 0 ? kOld : tileAt(p[2], p[3])) << p[0] << "," << p[1];
  }
}

TEST(TextureFill, StretchedLayouts) {
  // A tile of one colour, so that stretching keeps it exactly; the bitmap reaches past the rectangle, so a band laid
  // past its edge shows.
  FakeSkin skin;
  constexpr std::uint32_t kTile = Px(30, 60, 90, 255);
  const int tex = skin.AddImage(1, 2, 2, 0, 0, kTile);
  struct Case {
    int mode, w, h;
    TRect remaining;
    std::vector<TPoint> painted, untouched;
  } cases[] = {
      {1, 5, 3, {-1, 0, -1, 3}, {{0, 0}, {4, 2}}, {{5, 2}, {4, 3}}},
      {4, 5, 5, {0, 2, 5, 5}, {{4, 1}}, {{4, 2}}},  // one tile high at the top
      {5, 5, 5, {2, 0, 5, 5}, {{1, 4}}, {{2, 0}}},  // one tile wide at the left
      // Bands while one starts before the far edge less a tile, then one more, which may reach past that edge.
      {11, 5, 4, {-1, 0, -1, 4}, {{4, 3}}, {{4, 4}}},
      {11, 5, 5, {-1, 0, -1, 5}, {{4, 5}}, {{4, 6}, {5, 0}}},
      {12, 4, 5, {-1, 0, -1, 5}, {{3, 4}}, {{4, 4}}},
      {12, 5, 5, {-1, 0, -1, 5}, {{5, 4}}, {{6, 4}, {0, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.w << "x" << c.h);
    auto bmp = testpx::Make(8, 8, kOld);
    TRect r{0, 0, c.w, c.h};
    PaintTextureFill(bmp->Canvas(), r, skin.ImageBitmap(tex).get(), c.mode, skin.data.ma[tex]);
    EXPECT_EQ(r, c.remaining);
    for (const TPoint& p : c.painted) EXPECT_EQ(At(bmp, p.x, p.y), kTile) << p.x << "," << p.y;
    for (const TPoint& p : c.untouched) EXPECT_EQ(At(bmp, p.x, p.y), kOld) << p.x << "," << p.y;
  }
}

TEST(TextureFill, MaskedWholeTilesShowTheParentAroundThem) {
  FakeSkin skin;
  const int tex = skin.AddImage(1, 3, 3, 1, 10, Px(200, 0, 0, 255));
  testpx::Fill(skin.ImageBitmap(tex), 0, 3, 3, 6, Px(0, 0, 0, 255));  // mask 0: the image
  auto parent = testpx::Make(20, 20, Px(5, 6, 7, 8));
  const TCacheInfo ready{parent.get(), 0, 0, 0xFF00FF, {}, true};
  // Narrower than one tile: all parent.
  auto narrow = testpx::Make(3, 8, kOld);
  TRect r{0, 0, 3, 8};
  PaintMaskedTextureFill(narrow.get(), r, ready, 10, skin.data.ma[tex]);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(At(narrow, 1, 1), Px(5, 6, 7, 8));
  EXPECT_EQ(At(narrow, 2, 7), Px(5, 6, 7, 8));
  // 7 x 7: tiles at 0 and 3 across and down, the right and bottom bands from the parent (or its fill colour).
  const TCacheInfo fill{nullptr, 0, 0, 0x00FF00, {}, false};
  auto wide = testpx::Make(7, 7, kOld);
  r = TRect{0, 0, 7, 7};
  PaintMaskedTextureFill(wide.get(), r, fill, 10, skin.data.ma[tex]);
  EXPECT_EQ(At(wide, 5, 5) & 0xFFFFFF, 0xC80000u);
  EXPECT_EQ(At(wide, 6, 2), Px(0, 255, 0, 255));
  EXPECT_EQ(At(wide, 2, 6), Px(0, 255, 0, 255));
  // Without a parent and without a fill colour the bands keep what was there: the key colour is never painted.
  auto bare = testpx::Make(7, 7, kOld);
  r = TRect{0, 0, 7, 7};
  PaintMaskedTextureFill(bare.get(), r, acEmptyCacheInfo, 10, skin.data.ma[tex]);
  EXPECT_EQ(At(bare, 5, 5) & 0xFFFFFF, 0xC80000u);
  EXPECT_EQ(At(bare, 6, 2), kOld);
  EXPECT_EQ(At(bare, 2, 6), kOld);
}

// ---- Sections with borders and corners ------------------------------------------------------------------------

TEST(Section, BackgroundCornersAndBorder) {
  FakeSkin skin;
  const int border = skin.AddImage(1, 6, 6, 0, 0, Px(9, 9, 9, 255));  // 2-pixel borders, no centre
  skin.data.ma[border].WL = skin.data.ma[border].WT = skin.data.ma[border].WR = skin.data.ma[border].WB = 2;
  const int corner = skin.AddImage(1, 1, 1, 0, 0, Px(1, 1, 1, 255));
  TsGenState st = Plain(0xFF0000);
  const int s = skin.AddSection(st);
  skin.data.gd[s].BorderIndex = border;
  skin.data.gd[s].ImgBR = corner;
  auto bmp = testpx::Make(10, 10, kOld);
  PaintSection(s, acEmptyCacheInfo, -1, -1, &skin.data, bmp.get(), TPoint{0, 0}, TRect{0, 0, 10, 10}, 0);
  EXPECT_EQ(At(bmp, 5, 5), Px(0, 0, 255, 255));
  EXPECT_EQ(At(bmp, 1, 5), Px(9, 9, 9, 255));
  // The corner image goes on before the border, which covers it here.
  EXPECT_EQ(At(bmp, 9, 9), Px(9, 9, 9, 255));
  // A rectangle outside the bitmap, or skin data without its manager, paints nothing.
  auto untouched = testpx::Make(4, 4, kOld);
  PaintSection(s, acEmptyCacheInfo, -1, -1, &skin.data, untouched.get(), TPoint{0, 0}, TRect{0, 0, 5, 4}, 0);
  EXPECT_EQ(At(untouched, 0, 0), kOld);
  skin.data.FOwner = nullptr;
  PaintSection(s, acEmptyCacheInfo, -1, -1, &skin.data, untouched.get(), TPoint{0, 0}, TRect{0, 0, 4, 4}, 0);
  EXPECT_EQ(At(untouched, 0, 0), kOld);
  skin.data.FOwner = &skin.owner;
  // Over a DC: the index used is returned.
  auto over = testpx::Make(3, 3, kOld);
  EXPECT_EQ(PaintSectionOverDC(over.get(), -1, s, nullptr, 0x00FF00, TRect{0, 0, 3, 3}, &skin.data, 0), s);
  EXPECT_EQ(At(over, 1, 1), Px(9, 9, 9, 255));
  EXPECT_EQ(PaintSectionOverDC(over.get(), -1, -1, nullptr, 0, TRect{0, 0, 3, 3}, &skin.data, 0), -1);
}

// A plain section under a masked, stretched border image with its centre: the picture is the same whatever the
// bitmap held before (the background is laid wherever the image does not cover it alone), for a centre whose mask
// leaves it to the image and for one that mixes the background in; the sides' masks mix it in everywhere.
TEST(Section, ThePictureDoesNotDependOnWhatTheBitmapHeld) {
  for (int centreMask : {0, 100}) {
    SCOPED_TRACE(centreMask);
    FakeSkin skin;
    const int border = skin.AddImage(1, 6, 6, 1, 1 | 4, Px(200, 100, 50, 255));
    TsMaskData& m = skin.data.ma[border];
    m.WL = m.WT = m.WR = m.WB = 2;
    testpx::Fill(skin.ImageBitmap(border), 0, 6, 6, 12, Px(100, 100, 100, 255));
    testpx::Fill(skin.ImageBitmap(border), 2, 8, 4, 10, Px(centreMask, centreMask, centreMask, 255));
    const int s = skin.AddSection(Plain(0x0000FF));
    skin.data.gd[s].BorderIndex = border;
    std::vector<std::uint32_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
      auto bmp = testpx::Make(40, 30, i ? Px(250, 0, 250, 9) : kOld);
      PaintSection(s, acEmptyCacheInfo, -1, -1, &skin.data, bmp.get(), TPoint{0, 0}, TRect{0, 0, 40, 30}, 0);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pictures[i].push_back(At(bmp, x, y));
      // The centre: the image through its mask over the section's red (the resampling may be one off).
      const std::uint32_t c = At(bmp, 20, 15);
      EXPECT_NEAR(int(c >> 16 & 0xFF), (255 * centreMask + 200 * (256 - centreMask)) >> 8, 2);
      EXPECT_NEAR(int(c >> 8 & 0xFF), (100 * (256 - centreMask)) >> 8, 2);
      EXPECT_NEAR(int(c & 0xFF), (50 * (256 - centreMask)) >> 8, 2);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
  }
}

TEST(ConstElement, TexturesByStateAndTheParent) {
  FakeSkin skin;
  const int normal = skin.AddImage(1, 2, 2, 0, 0, Px(1, 1, 1, 255));
  const int hot = skin.AddImage(1, 2, 2, 0, 0, Px(2, 2, 2, 255));
  const int border = skin.AddImage(1, 4, 4, 0, 0, Px(9, 9, 9, 255));
  skin.data.ma[border].WL = skin.data.ma[border].WT = skin.data.ma[border].WR = skin.data.ma[border].WB = 1;
  TsGenState textured = Plain(0x0000FF);
  textured.ImagePercent = 100;
  const int s = skin.AddSection(textured);
  for (int state : {0, 1, 2}) {
    auto bmp = testpx::Make(6, 6, kOld);
    PaintConstElement(s, border, normal, &skin.data, bmp.get(), TPoint{0, 0}, TRect{0, 0, 6, 6}, state,
                      acEmptyCacheInfo, hot);
    EXPECT_EQ(At(bmp, 3, 3), state == 0 ? Px(1, 1, 1, 255) : Px(2, 2, 2, 255)) << state;
    EXPECT_EQ(At(bmp, 0, 3), Px(9, 9, 9, 255));
  }
  // Invisible: the parent's pixels from a ready cache, else its fill colour.
  auto parent = testpx::Make(8, 8, Px(4, 5, 6, 7));
  const TCacheInfo ready{parent.get(), 0, 0, 0xFF00FF, {}, true};
  const TCacheInfo fill{nullptr, 0, 0, 0x00FF00, {}, false};
  const int invisible = skin.AddSection(Plain(0x0000FF, 100));
  auto over = testpx::Make(4, 4, kOld);
  PaintConstElementBackground(invisible, -1, -1, &skin.data, over.get(), TPoint{1, 1}, TRect{0, 0, 4, 4}, 0, ready);
  EXPECT_EQ(At(over, 2, 2), Px(4, 5, 6, 7));
  PaintConstElementBackground(invisible, -1, -1, &skin.data, over.get(), TPoint{1, 1}, TRect{0, 0, 4, 4}, 0, fill);
  EXPECT_EQ(At(over, 2, 2), Px(0, 255, 0, 255));
  // A rectangle reaching past the bitmap paints nothing.
  auto small = testpx::Make(3, 3, kOld);
  PaintConstElement(s, border, normal, &skin.data, small.get(), TPoint{0, 0}, TRect{0, 0, 4, 3}, 0, ready, hot);
  EXPECT_EQ(At(small, 1, 1), kOld);
}

TEST(Section, ToADeviceContext) {
  FakeSkin skin;
  const int s = skin.AddSection(Plain(0x0000FF));
  auto target = testpx::Make(6, 6, kOld);
  PaintSectionToDC(s, acEmptyCacheInfo, &skin.data, target->Canvas()->Handle(), TPoint{0, 0}, TRect{2, 2, 5, 4}, 0);
  EXPECT_EQ(At(target, 2, 2), Px(255, 0, 0, 255));
  EXPECT_EQ(At(target, 4, 3), Px(255, 0, 0, 255));
  EXPECT_EQ(At(target, 5, 3), kOld);
  EXPECT_EQ(At(target, 2, 4), kOld);
  PaintSectionToDC(s, acEmptyCacheInfo, &skin.data, target->Canvas()->Handle(), TPoint{0, 0}, TRect{-1, 0, 2, 2}, 0);
  EXPECT_EQ(At(target, 0, 0), kOld);
}

TEST(KeyedCorners, KeyFromACornerOfASkinImage) {
  // The key is taken from the image's bottom-right corner (Corner 17): only its magenta pixels let the source
  // through; the target's alpha is left alone on this path.
  FakeSkin skin;
  const int img = skin.AddImage(1, 6, 6, 0, 0, Px(1, 1, 1, 255));
  auto& m = skin.data.ma[img];
  m.WR = m.WB = 2;
  testpx::Set(skin.ImageBitmap(img), 5, 5, 0x00FF00FF);
  auto dst = testpx::Make(4, 4, kOld);
  auto src = testpx::Make(4, 4, Px(7, 8, 9, 10));
  CopyKeyedPixels(dst.get(), src.get(), TRect{2, 2, 4, 4}, 17, &skin.data, img, TPoint{0, 0});
  EXPECT_EQ(At(dst, 3, 3), Px(7, 8, 9, 10));
  EXPECT_EQ(At(dst, 2, 2), kOld);
  CopyKeyedPixels(dst.get(), src.get(), TRect{0, 0, 4, 4}, 17, &skin.data, 99, TPoint{0, 0});
  EXPECT_EQ(At(dst, 0, 0), kOld);
}

TEST(KeyedCorners, EachCornerReadsItsOwnKey) {
  // One magenta pixel near each corner of the image, each at a different place within its 2 x 2 corner: the
  // replaced target pixel shows which corner the key was read from.
  const struct {
    int corner, keyX, keyY, dstX, dstY;
  } cases[] = {{0, 1, 0, 1, 0}, {14, 4, 1, 0, 1}, {16, 1, 5, 1, 1}, {17, 4, 4, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corner);
    FakeSkin skin;
    const int img = skin.AddImage(1, 6, 6, 0, 0, Px(1, 1, 1, 255));
    auto& m = skin.data.ma[img];
    m.WR = m.WB = 2;
    for (const auto& k : cases) testpx::Set(skin.ImageBitmap(img), k.keyX, k.keyY, 0x00FF00FF);
    auto dst = testpx::Make(2, 2, kOld);
    auto src = testpx::Make(2, 2, Px(7, 8, 9, 10));
    CopyKeyedPixels(dst.get(), src.get(), TRect{0, 0, 2, 2}, c.corner, &skin.data, img, TPoint{0, 0});
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        EXPECT_EQ(At(dst, x, y), x == c.dstX && y == c.dstY ? Px(7, 8, 9, 10) : kOld) << x << "," << y;
  }
}

// ---- Sections with alpha -------------------------------------------------------------------------------------------

TEST(SectionAlpha, TransparencyAndPlainColours) {
  struct Case {
    const char* name;
    int transparency;
    bool whole;
    std::uint32_t before, expected;
  } cases[] = {
      {"invisible, whole bitmap", 100, true, kOld, 0},
      {"invisible, part of it", 100, false, kOld, kOld},
      // a new bitmap is not empty (0x00FFFFFF): tinted 60 % toward the colour with alpha 153
      {"40 % over a new bitmap", 40, false, 0x00FFFFFF, Px(255 - 60 * 255 / 100, 255, 255 - 60 * 255 / 100, 153)},
      {"40 % over an empty one", 40, false, 0, Px(0, 255, 0, 153)},
      {"opaque", 0, false, kOld, Px(0, 255, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSkin skin;
    const int s = skin.AddSection(Plain(0x00FF00, c.transparency));
    auto bmp = testpx::Make(4, 4, c.before);
    PaintSectionBgAlpha(s, 0, c.whole ? TRect{0, 0, 4, 4} : TRect{1, 1, 3, 3}, 0xFF00FF, &skin.data, bmp.get());
    EXPECT_EQ(At(bmp, 1, 1), c.expected);
  }
}

TEST(SectionAlpha, BorderOverTheSavedPixelsAndPremultiplied) {
  FakeSkin skin;
  const int border = skin.AddImage(2, 4, 4, 0, 0, Px(100, 100, 100, 255));
  auto& m = skin.data.ma[border];
  m.WL = m.WT = m.WR = m.WB = 1;
  testpx::Set(skin.ImageBitmap(border), 4, 0, 0x00FF00FF);  // frame 1's top-left corner is transparent
  const int s = skin.AddSection(Plain(0x00FF00), 2);
  skin.data.gd[s].BorderIndex = border;
  auto bmp = testpx::Make(6, 6, Px(50, 0, 0, 128));
  PaintSectionAlpha(s, 5, &skin.data, bmp.get(), TRect{0, 0, 6, 6});  // state 5 -> the last state, 1
  EXPECT_EQ(At(bmp, 0, 0), Px(25, 0, 0, 128));                        // what lay there before, premultiplied
  EXPECT_EQ(At(bmp, 1, 0), Px(99, 99, 99, 255));                      // the border
  EXPECT_EQ(At(bmp, 3, 3), Px(0, 254, 0, 255));                       // the background
  // A part of the bitmap is not premultiplied; a rectangle outside it paints nothing.
  auto part = testpx::Make(6, 6, kOld);
  PaintSectionAlpha(s, 0, &skin.data, part.get(), TRect{1, 1, 5, 5});
  EXPECT_EQ(At(part, 3, 3), Px(0, 255, 0, 255));
  PaintSectionAlpha(s, 0, &skin.data, part.get(), TRect{-1, 1, 5, 5});
  EXPECT_EQ(At(part, 0, 3), kOld);
}

TEST(SectionAlpha, GradientsKeepTheSkinsPoints) {
  FakeSkin skin;
  TsGenState st = Plain(0x00FF00, 20);
  st.GradientPercent = 100;
  TsGradPoint a, b;
  a.Index = 0;
  a.Color.C = 0x0000FF;
  b.Index = 1;
  b.Color.C = 0xFF0000;
  b.Percent = 100;
  st.GradientArray = {a, b};
  const int s = skin.AddSection(st);
  StartGdiPlusUnit();  // gradients with alpha are painted through GDI+
  auto bmp = testpx::Make(4, 4, Px(0, 0, 0, 0));
  PaintSectionBgAlpha(s, 0, TRect{0, 0, 4, 4}, 0xFF00FF, &skin.data, bmp.get());
  StopGdiPlusUnit();
  EXPECT_EQ(skin.data.gd[s].Props[0].GradientArray[0].Mode, 0);
  EXPECT_EQ(skin.data.gd[s].Props[0].GradientArray[0].Color.C, 0x0000FF);
  // Painted with the state's alpha, (100 - 20) * 255 div 100 = 204 (premultiplied by GDI+).
  EXPECT_EQ(At(bmp, 0, 0) >> 24, 204u);
  EXPECT_GT(At(bmp, 0, 0) >> 16 & 0xFF, At(bmp, 0, 3) >> 16 & 0xFF);  // red at the top, blue at the bottom
}

TEST(TransparentCorners, RepairedFromTheParentsAnswer) {
  FakeSkin skin;
  const int border = skin.AddImage(1, 4, 4, 0, 0, Px(9, 9, 9, 255));
  auto& m = skin.data.ma[border];
  m.WL = m.WT = m.WR = m.WB = 1;
  for (auto [x, y] : {std::pair{0, 0}, {3, 0}, {0, 3}, {3, 3}}) testpx::Set(skin.ImageBitmap(border), x, y, 0x00FF00FF);
  auto parent = testpx::Make(10, 10, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) testpx::Set(parent, x, y, Px(x, y, 1, 255));
  TacBackgroundQuery bitmap;
  bitmap.AnswerType = 2;
  bitmap.Bmp = parent.get();
  bitmap.X = 2;
  bitmap.Y = 3;
  struct Case {
    int corners;
    std::uint32_t tl, tr, bl, br;
  } cases[] = {
      {0, kOld, kOld, kOld, kOld},
      {15, Px(2, 3, 1, 255), Px(7, 3, 1, 255), Px(2, 8, 1, 255), Px(7, 8, 1, 255)},
      {4, kOld, Px(7, 3, 1, 255), kOld, kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners);
    auto cache = testpx::Make(6, 6, kOld);
    RepairTransparentCorners(cache.get(), m, 0, c.corners, bitmap);
    EXPECT_EQ(At(cache, 0, 0), c.tl);
    EXPECT_EQ(At(cache, 5, 0), c.tr);
    EXPECT_EQ(At(cache, 0, 5), c.bl);
    EXPECT_EQ(At(cache, 5, 5), c.br);
    EXPECT_EQ(At(cache, 1, 0), kOld);
  }
  // A colour answer: that colour, but magenta is no answer for an unmasked image.
  TacBackgroundQuery colour;
  colour.AnswerType = 1;
  colour.Color = 0x0000FF;
  auto cache = testpx::Make(6, 6, kOld);
  RepairTransparentCorners(cache.get(), m, 0, 15, colour);
  EXPECT_EQ(At(cache, 5, 5), Px(255, 0, 0, 255));
  colour.Color = 0xFF00FF;
  auto keyed = testpx::Make(6, 6, kOld);
  RepairTransparentCorners(keyed.get(), m, 0, 15, colour);
  EXPECT_EQ(At(keyed, 5, 5), kOld);
}

TEST(SectionAlpha, GradientOverTextureTakesTheStatesAlpha) {
  // 40 % transparency gives alpha (100 - 40) * 255 div 100 = 153, as in every other step (not a rounded 0 or 255).
  FakeSkin skin;
  const int tex = skin.AddImage(1, 2, 2, 0, 0, Px(100, 100, 100, 255));
  TsGenState st = Plain(0x00FF00, 40);
  st.ImagePercent = 60;
  st.GradientPercent = 40;
  st.TextureIndex = tex;
  TsGradPoint a, b;
  a.Color.C = 0x0000FF;
  b.Index = 1;
  b.Color.C = 0x0000FF;
  b.Percent = 100;
  st.GradientArray = {a, b};
  const int s = skin.AddSection(st);
  auto bmp = testpx::Make(4, 4, kOld);
  PaintSectionBgAlpha(s, 0, TRect{0, 0, 4, 4}, 0xFF00FF, &skin.data, bmp.get());
  EXPECT_EQ(At(bmp, 2, 2) >> 24, 153u);
}

// ---- Disabled look -------------------------------------------------------------------------------------------------

TEST(DisabledLook, GreyFirstThenBlend) {
  const TCacheInfo fill{nullptr, 0, 0, 0xFFFFFF, {}, false};
  auto none = testpx::Make(2, 2, Px(200, 100, 0, 9));
  ApplyDisabledKind(none.get(), TsDisabledKind{}, nullptr, TPoint{0, 0}, fill);
  EXPECT_EQ(At(none, 0, 0), Px(200, 100, 0, 9));

  const int savedGray = DisabledGrayPercent;
  DisabledGrayPercent = -100;
  auto both = testpx::Make(2, 2, Px(200, 100, 0, 9));
  testpx::Set(both, 1, 1, 0x00FF00FF);
  ApplyDisabledKind(both.get(), TsDisabledKind{TsDisabledKindItem::dkGrayed, TsDisabledKindItem::dkBlended}, nullptr,
                    TPoint{0, 0}, fill);
  // grey of (200, 100, 0) is 118; then (118 * 100 + 255 * 155) >> 8
  const int v = (118 * 100 + 255 * 155) >> 8;
  EXPECT_EQ(At(both, 0, 0), Px(v, v, v, 9));
  DisabledGrayPercent = savedGray;

  // Over a ready parent: the parent's pixels under the image mixed in, its magenta pixels left out.
  auto parent = testpx::Make(6, 6, Px(0, 0, 0, 255));
  testpx::Set(parent, 3, 3, 0x00FF00FF);
  const TCacheInfo ready{parent.get(), 1, 1, 0xFF00FF, {}, true};
  auto img = testpx::Make(2, 2, Px(200, 200, 200, 255));
  ApplyDisabledKind(img.get(), TsDisabledKind{TsDisabledKindItem::dkBlended}, nullptr, TPoint{1, 1}, ready);
  EXPECT_EQ(At(img, 0, 0), Px((200 * 100) >> 8, (200 * 100) >> 8, (200 * 100) >> 8, (255 * 155 + 255 * 100) >> 8));
  EXPECT_EQ(At(img, 1, 1), Px(200, 200, 200, 255));
}

}  // namespace
}  // namespace skin
