// What the glyph painter's record takes from a control's skin data: target, density, section and tone source.
#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/strings.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/skinnedcontrol.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using testskin::SkinnedControl;

namespace {

constexpr TColor kButtonColor = 0xE0E0E0;
constexpr TColor kHotFontColor = 0x0000FF;

class GlyphData : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    testskin::Skin s = testskin::StandardSkin();
    s.options += "[SEETHROUGH]\r\nCOLOR=255\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=255\r\nTRANSPARENCY=100\r\nSTATES=2\r\n";
    manager = NewManagerWith(s);
    ASSERT_TRUE(manager->IsActive());
    form = new managertest::CommandForm;
    form->SetBounds(0, 0, 300, 200);
    form->HandleNeeded();
  }
  SkinnedControl* NewControl(const String& Section, forms::TWinControl* Parent, const TRect& R) {
    auto* c = new SkinnedControl(form, 0, Section);
    c->SkinData->SetSkinSection(Section);
    c->PlaceOn(Parent ? Parent : form, R);
    return c;
  }

  TsSkinManager* manager = nullptr;
  managertest::CommandForm* form = nullptr;
};

TEST_F(GlyphData, SkinnedControlsPaintIntoTheirCacheInTheirSectionsColours) {
  SkinnedControl* button = NewControl(u"BUTTON", nullptr, {10, 10, 60, 40});
  TacGlyphPaintData d;
  FillGlyphDataFromSkin(button->SkinData, d);
  EXPECT_EQ(d.DstBmp, button->SkinData->CacheBmp());
  EXPECT_EQ(d.PPI, 96);
  EXPECT_EQ(d.SkinIndex, manager->GetSkinIndex(u"BUTTON"));
  EXPECT_EQ(d.ToneSource, kButtonColor);
  EXPECT_EQ(d.SkinData, button->SkinData->CommonSkinData());

  button->SkinData->SetHUEOffset(120);
  FillGlyphDataFromSkin(button->SkinData, d);
  EXPECT_EQ(d.ToneSource, ShiftColorHue(120, kButtonColor));
  button->SkinData->SetHUEOffset(0);

  button->SetColor(0x123456);
  button->SkinData->SetCustomColor(true);
  FillGlyphDataFromSkin(button->SkinData, d);
  EXPECT_EQ(d.ToneSource, 0x123456);
}

TEST_F(GlyphData, ASeeThroughSectionTakesItsParentsSectionInTheNormalStateOnly) {
  SkinnedControl* parent = NewControl(u"BUTTON", nullptr, {0, 0, 100, 80});
  SkinnedControl* child = NewControl(u"SEETHROUGH", parent, {10, 10, 40, 30});
  const struct {
    int state, section;
    TColor tone;
  } cases[] = {{0, manager->GetSkinIndex(u"BUTTON"), kButtonColor},
               {1, manager->GetSkinIndex(u"SEETHROUGH"), 0x0000FF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    TacGlyphPaintData d;
    d.CurrentState = c.state;
    FillGlyphDataFromSkin(child->SkinData, d);
    EXPECT_EQ(d.SkinIndex, c.section);
    EXPECT_EQ(d.ToneSource, c.tone);
  }
}

TEST_F(GlyphData, CharacterImagesTakeTheSectionsFontColourOrTheButtonTextColour) {
  SkinnedControl* child = NewControl(u"SEETHROUGH", nullptr, {10, 10, 40, 30});
  TsCharImageList chars(nullptr);
  chars.AfterConstruction();
  std::unique_ptr<TBitmap> canvasBmp(NewBitmap32(4, 4));
  TacGlyphPaintData d;
  d.Images = &chars;
  d.Canvas = canvasBmp->Canvas();
  d.CurrentState = 1;
  FillGlyphDataFromSkin(child->SkinData, d);
  EXPECT_EQ(d.Canvas->Font()->Color(), kHotFontColor);

  manager->SetActive(false);
  d.Canvas->Font()->SetColor(0x010203);
  FillGlyphDataFromSkin(child->SkinData, d);
  EXPECT_EQ(d.Canvas->Font()->Color(), forms::clBtnText);
  EXPECT_EQ(d.DstBmp, nullptr);
  EXPECT_EQ(d.ToneSource, 0xFFFFFF);
}

TEST_F(GlyphData, ThePlatformsGlyphOrderPicksTheDisabledAndClickedFrames) {
  ASSERT_EQ(DefaultManager(), manager);
  manager->Options()->SetByIndex(3, true);  // StdGlyphsOrder
  // Frames of 4 x 4: red, green, blue, black.
  const TColor colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
  const struct {
    const char* name;
    int frames, state;
    bool enabled;
    TColor expected;
  } cases[] = {{"four frames, disabled", 4, 0, false, 0x00FF00},
               {"four frames, pressed", 4, 2, true, 0xFF0000},
               {"four frames, hot: the up frame", 4, 1, true, 0x0000FF},
               {"two frames, pressed: the up frame", 2, 2, true, 0x0000FF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TBitmap> glyph(NewBitmap32(4 * c.frames, 4));
    for (int f = 0; f < c.frames; ++f) FillColorRect(glyph.get(), TRect{f * 4, 0, f * 4 + 4, 4}, colours[f], 255);
    std::unique_ptr<TBitmap> target(NewBitmap32(6, 6));
    TacGlyphPaintData d;
    d.Glyph = glyph.get(), d.ImageCount = c.frames, d.CurrentState = c.state, d.Enabled = c.enabled;
    d.SkinIndex = manager->GetSkinIndex(u"BUTTON");
    d.DstBmp = target.get(), d.R = TRect{1, 1, 5, 5};
    PaintGlyph(d);
    const std::uint32_t p = GetPixel32(target.get(), 2, 2) & 0xFFFFFF;
    EXPECT_EQ(p, SwapRedBlue(static_cast<std::uint32_t>(c.expected)));
  }
}

}  // namespace
