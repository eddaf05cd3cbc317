#include "skin/paint/sGlyphUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>

#include "platform/forms/containers.h"
#include "skin/engine/LibraryResources.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/paint/support/headless_forms.h"
#include "tests/skin/paint/support/pixels.h"

namespace skin {
namespace {

class StdGlyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode_ = acOldGlyphsMode;
    StartGlyphUtils();
  }
  void TearDown() override {
    StopGlyphUtils();
    acOldGlyphsMode = savedMode_;
  }

 private:
  bool savedMode_ = false;
};

TEST_F(StdGlyphs, TheCharacterListHoldsTheIconAndSymbolGlyphs) {
  ASSERT_NE(StdCharGlyphs, nullptr);
  EXPECT_EQ(StdCharGlyphs->Count(), 25);
  EXPECT_EQ(StdCharGlyphs->Width(), 16);
  EXPECT_EQ(StdCharGlyphs->Height(), 14);
  EXPECT_EQ(StdCharGlyphs->BkColor(), forms::clWhite);
  const struct {
    int index;
    std::uint16_t ch;
    double scaling;
    int offset;
    const char16_t* font;
  } cases[] = {{0, 0xF016, 1.0, 0, u"FontAwesome"},  {3, 0xF141, 1.0, 4, u"FontAwesome"},
               {5, 0xF111, 0.75, 0, u"FontAwesome"}, {12, 0xF0D8, 1.3, 0, u"FontAwesome"},
               {20, 0xF00D, 0.8, 0, u"FontAwesome"}, {21, u'0', 1.0, 0, u"Marlett"},
               {24, u'r', 1.0, 0, u"Marlett"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    TacCharListItem* item = StdCharGlyphs->Items()->Items(c.index);
    EXPECT_EQ(item->Char(), c.ch);
    EXPECT_DOUBLE_EQ(item->ScalingFactor(), c.scaling);
    EXPECT_EQ(item->OffsetY(), c.offset);
    EXPECT_EQ(item->FontName(), c.font);
  }
  // Start-up makes the list once.
  TsCharImageList* first = StdCharGlyphs;
  StartGlyphUtils();
  EXPECT_EQ(StdCharGlyphs, first);
}

TEST_F(StdGlyphs, ThePictureListIsMadeOnlyInTheOldGlyphsMode) {
  acOldGlyphsMode = false;
  EXPECT_EQ(GetStdGlyphList(), StdCharGlyphs);
  EXPECT_EQ(StdPngGlyphs, nullptr);
  acOldGlyphsMode = true;
  forms::TCustomImageList* list = GetStdGlyphList();
  ASSERT_NE(StdPngGlyphs, nullptr);
  EXPECT_EQ(list, StdPngGlyphs);
  EXPECT_EQ(GetStdGlyphList(), list);
  EXPECT_EQ(GetImageCount(list), 5);
  EXPECT_EQ(StdPngGlyphs->Items()->Count(), 5);
}

TEST_F(StdGlyphs, ThePicturesAreTheLibrarysResourcesInTheirOrder) {
  acOldGlyphsMode = true;
  GetStdGlyphList();
  ASSERT_EQ(StdPngGlyphs->Items()->Count(), 5);
  const char16_t* names[] = {u"SF", u"SR", u"SD", u"SE", u"SC"};  // find, refresh, drop-down, ellipsis, clear
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::span<const std::uint8_t> png = LibraryResource(names[i]);
    ASSERT_FALSE(png.empty());
    TsImgListItem* item = StdPngGlyphs->Items()->Items(i);
    EXPECT_EQ(item->ImageFormat, TsImageFormat::ifPNG);
    ASSERT_EQ(item->ImgData.Size(), std::int64_t(png.size()));
    EXPECT_EQ(std::memcmp(item->ImgData.Memory(), png.data(), png.size()), 0);
  }
}

TEST_F(StdGlyphs, StandardListSizesFollowTheDisplayDensity) {
  acOldGlyphsMode = true;
  GetStdGlyphList();
  const struct {
    int ppi, pngWidth, pngHeight, charHeight;
  } cases[] = {{96, 32, 16, 18}, {120, 40, 20, 22}, {144, 48, 24, 27}, {192, 64, 32, 36}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppi);
    EXPECT_EQ(GetImageWidth(StdPngGlyphs, 0, c.ppi), c.pngWidth);
    EXPECT_EQ(GetImageHeight(StdPngGlyphs, 0, c.ppi), c.pngHeight);
    // Item 3 is shifted by 4 pixels: Round(1.0 * (14 + 4)) at 96 PPI.
    EXPECT_EQ(GetImageHeight(StdCharGlyphs, 3, c.ppi), c.charHeight);
  }
}

TEST_F(StdGlyphs, PicturesAreDrawnFrameByFrameWithAlpha) {
  acOldGlyphsMode = true;
  GetStdGlyphList();
  for (int index = spgFind; index <= spgClear; ++index) {
    SCOPED_TRACE(index);
    std::unique_ptr<TBitmap> bmp(StdPngGlyphs->CreateBitmap32(index, 32, 16, 0));
    ASSERT_NE(bmp, nullptr);
    int inked[2] = {0, 0}, opaqueCorners = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
        if (GetPixel32(bmp.get(), x, y) >> 24 > 128) ++inked[x / 16];
    for (const auto& p : {TPoint{0, 0}, TPoint{31, 15}})
      if (GetPixel32(bmp.get(), p.x, p.y) >> 24) ++opaqueCorners;
    EXPECT_GT(inked[0], 4);
    EXPECT_GT(inked[1], 4);
    EXPECT_EQ(opaqueCorners, 0);
  }
}

TEST_F(StdGlyphs, AddedGlyphSizesComeFromItsListOrTheStandardOne) {
  acOldGlyphsMode = true;
  TsAlphaImageList strip(nullptr), single(nullptr);
  strip.AfterConstruction(), single.AfterConstruction();
  strip.SetWidth(64), strip.SetHeight(16);
  single.SetWidth(20), single.SetHeight(16);
  auto bmp64 = testpx::Make(64, 16, testpx::Px(255, 0, 0, 255));
  auto bmp20 = testpx::Make(20, 16, testpx::Px(255, 0, 0, 255));
  ASSERT_EQ(strip.Add(bmp64.get(), nullptr), 0);
  ASSERT_EQ(single.Add(bmp20.get(), nullptr), 0);

  TacAddedGlyph glyph(nullptr, nullptr);
  glyph.SetImages(&strip);
  glyph.SetImageIndex(0);
  EXPECT_EQ(glyph.GlyphList(), &strip);
  EXPECT_EQ(glyph.ImageCount(), 4);
  EXPECT_EQ(glyph.Width(), 16);
  EXPECT_EQ(glyph.Height(), 16);

  glyph.SetImages(&single);
  EXPECT_EQ(glyph.ImageCount(), 1);
  EXPECT_EQ(glyph.Width(), 20);

  // An index the list does not have: size and image of the standard list (32 x 16: two frames).
  glyph.SetImageIndex(3);
  EXPECT_EQ(glyph.GlyphList(), GetStdGlyphList());
  EXPECT_EQ(glyph.ImageCount(), 2);
  EXPECT_EQ(glyph.Width(), 16);
  EXPECT_EQ(glyph.Height(), 16);
  glyph.SetImages(nullptr);
  EXPECT_EQ(glyph.GlyphList(), GetStdGlyphList());
}

TEST_F(StdGlyphs, AddedGlyphDefaultsAndAListGoingAwayLeavesNoLink) {
  TacAddedGlyph glyph(nullptr, nullptr);
  EXPECT_EQ(glyph.Blend(), 0);
  EXPECT_EQ(glyph.ImageIndex(), -1);
  EXPECT_FALSE(glyph.Grayed());
  EXPECT_EQ(glyph.ColorTone(), forms::clNone);
  EXPECT_EQ(glyph.Images(), nullptr);
  {
    auto list = std::make_unique<TsAlphaImageList>(nullptr);
    list->AfterConstruction();
    glyph.SetImages(list.get());
    glyph.SetImages(nullptr);
  }
  // The glyph outlives lists it was linked to; a list it still holds unlinks when the glyph goes.
  auto list = std::make_unique<TsAlphaImageList>(nullptr);
  list->AfterConstruction();
  {
    TacAddedGlyph other(nullptr, nullptr);
    other.SetImages(list.get());
  }
  list->Change();  // no link of the gone glyph is called
}

// An edit stand-in that counts how often its frame is laid out.
class FramedControl : public forms::TCustomPanel {
 public:
  using forms::TCustomPanel::TCustomPanel;
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == win::WM_NCCALCSIZE) ++frames;
    forms::TCustomPanel::WndProc(Message);
  }
  int frames = 0;
};

class AddedGlyphOwner : public skintest::HeadlessFormsTest {};

TEST_F(AddedGlyphOwner, ImageChangesLayTheFrameOutAgainButLookChangesDoNot) {
  auto* form = new forms::TForm(forms::Application);
  auto* edit = new FramedControl(form);
  edit->SetParent(form);
  edit->HandleNeeded();
  forms::TImageList a(16, 16), b(16, 16);
  TacAddedGlyph glyph(edit, nullptr);

  const struct {
    const char* name;
    std::function<void()> change;
    int frames;
  } steps[] = {
      {"a list", [&] { glyph.SetImages(&a); }, 1},
      {"the same list", [&] { glyph.SetImages(&a); }, 0},
      {"another list", [&] { glyph.SetImages(&b); }, 1},
      {"an index", [&] { glyph.SetImageIndex(2); }, 1},
      {"the same index", [&] { glyph.SetImageIndex(2); }, 0},
      {"blend, grey and tone", [&] { glyph.SetBlend(40), glyph.SetGrayed(true), glyph.SetColorTone(0xFF); }, 0},
      {"the list changing", [&] { b.Change(); }, 1},
      {"the old list changing", [&] { a.Change(); }, 0},
      {"no list", [&] { glyph.SetImages(nullptr); }, 1}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    edit->frames = 0;
    s.change();
    EXPECT_EQ(edit->frames, s.frames);
  }
  EXPECT_EQ(glyph.Blend(), 40);
  EXPECT_TRUE(glyph.Grayed());
}

}  // namespace
}  // namespace skin
