// A control's skin painted from its skin data: the colour it asks for (its own, or its form's for a form's skin
// provider), its colour filters, the border painted into its cache and its see-through border corners.
#include <gtest/gtest.h>

#include <memory>

#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Borders.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/engine/support/formprovider.h"
#include "tests/skin/engine/support/animfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using animtest::AnimTest;
using animtest::FaceControl;

namespace {

class ControlSkinPainting : public AnimTest {};

std::unique_ptr<TBitmap> Filled(int w, int h, std::uint32_t rgb) {
  std::unique_ptr<TBitmap> b(NewBitmap32(w, h));
  FillColorRect(b.get(), TRect{0, 0, w, h}, static_cast<TColor>(SwapRedBlue(rgb)), 255);
  return b;
}

// The tone filter's result for a pixel given as 0xRRGGBB.
std::uint32_t Toned(std::uint32_t rgb, TColor Tone) {
  std::uint32_t px = rgb | 0xFF000000u;
  TonePixelFilter(px, static_cast<int>(forms::ColorToRGB(Tone)));
  return px & 0xFFFFFF;
}

// A form's skin provider as far as the painters see it.
class FormProvider : public rtl::TComponent, public testskin::PlainFormProvider {
 public:
  explicit FormProvider(forms::TCustomForm* AForm) : rtl::TComponent(nullptr), testskin::PlainFormProvider(AForm) {}
};

// A container that answers the background question with its bitmap, or that it is not ready yet.
class AnsweringParent : public forms::TCustomControl {
 public:
  explicit AnsweringParent(rtl::TComponent* AOwner) : forms::TCustomControl(AOwner) {}
  TBitmap* bitmap = nullptr;
  bool ready = true;
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == SM_ALPHACMD && AlphaCmdOf(Message) == skcGetBackground) {
      auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam);
      q->AnswerType = ready ? 2 : 3;
      q->Bmp = bitmap;
      q->X = q->Y = 0;
      Message.Result = 1;
      return;
    }
    forms::TCustomControl::WndProc(Message);
  }
};

// The top tab's border frames of the test skin, as 0xRRGGBB.
constexpr std::uint32_t kFrame0 = 0x2080F0, kFrame1 = 0x1080F0;

TEST_F(ControlSkinPainting, OwnColourFiltersAndBorderByState) {
  ASSERT_TRUE(SkinnedManager()->IsActive());
  const TColor red = 0x0000FF;
  struct Case {
    const char* name;
    const char16_t* section;
    int state;
    bool customColor;
    TColor tone;
    std::uint32_t centre, edge;
  } cases[] = {
      {"toned, border", u"TONED", 1, false, red, Toned(0x00FF00, red), Toned(kFrame1, red)},
      {"state 0: no border, opaque: filters", u"TONED", 0, false, red, Toned(0x00FF00, red), Toned(0x00FF00, red)},
      {"state 0: no border, see-through: no filters", u"TONEDSEE", 0, false, red, 0x00FF00, 0x00FF00},
      // the control's own colour (blue) instead of the section's look; the border as usual
      {"own colour", u"TONED", 1, true, forms::clNone, 0x0000FF, kFrame1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaceControl* f = ControlOnForm(c.section, TRect{10, 10, 30, 30});
    f->SetColor(0xFF0000);
    f->SkinData->FCustomColor = c.customColor;
    f->SkinData->FColorTone = c.tone;
    auto bmp = Filled(20, 20, 0x030303);
    PaintControlSkin(f->SkinData, acEmptyCacheInfo, false, bmp.get(), TPoint{0, 0}, TRect{0, 0, 20, 20}, c.state);
    EXPECT_EQ(animtest::Rgb(bmp.get(), 10, 10), c.centre) << std::hex << animtest::Rgb(bmp.get(), 10, 10);
    EXPECT_EQ(animtest::Rgb(bmp.get(), 0, 10), c.edge) << std::hex << animtest::Rgb(bmp.get(), 0, 10);
    delete f;
  }
}

TEST_F(ControlSkinPainting, ASaturationInPercentFiltersTheSkinAndTheTextAtOneStrength) {
  ASSERT_TRUE(SkinnedManager()->IsActive());
  FaceControl* f = ControlOnForm(u"TONED", TRect{10, 10, 30, 30});
  f->SkinData->FSaturation = -50;
  // Green at -50 %: the amount -127 of 255 draws each channel towards the luminance 150.
  constexpr std::uint32_t kHalfGrey = 0x4AC94A;
  auto bmp = Filled(20, 20, 0x030303);
  PaintControlSkin(f->SkinData, acEmptyCacheInfo, false, bmp.get(), TPoint{0, 0}, TRect{0, 0, 20, 20}, 0);
  EXPECT_EQ(animtest::Rgb(bmp.get(), 10, 10), kHalfGrey) << std::hex << animtest::Rgb(bmp.get(), 10, 10);
  EXPECT_EQ(ApplyControlColorFilters(0x00FF00, f->SkinData), static_cast<TColor>(SwapRedBlue(kHalfGrey)));
  delete f;
}

TEST_F(ControlSkinPainting, OwnColourIsResolvedThroughTheSkinAndAFormProviderGivesTheFormsColour) {
  TsSkinManager* m = SkinnedManager();
  ASSERT_TRUE(m->IsActive());
  FaceControl* c = ControlOnForm(u"FRAMED", TRect{10, 10, 30, 30});
  c->SkinData->FCustomColor = true;
  c->SetColor(forms::clInfoBk);  // a system colour: under the skin the hint section's colour
  EXPECT_EQ(ControlCustomColor(c->SkinData), 14745599);
  EXPECT_NE(ControlCustomColor(c->SkinData), static_cast<TColor>(forms::ColorToRGB(forms::clInfoBk)));
  c->SkinData->FCustomColor = false;
  EXPECT_EQ(ControlCustomColor(c->SkinData), 0xFF00FF);

  // Skin data whose owner is a form's skin provider takes the form's colour.
  auto* form = new forms::TForm(nullptr);
  form->SetColor(0x336699);
  FormProvider provider(form);
  TsCommonData data(&provider, true);
  data.SkinIndex = m->GetSkinIndex(u"FRAMED");
  data.FCustomColor = true;
  EXPECT_EQ(ControlCustomColor(&data), 0x336699);
  auto bmp = Filled(20, 20, 0x030303);
  PaintControlBackground(&data, acEmptyCacheInfo, 0, bmp.get(), TPoint{0, 0}, TRect{0, 0, 20, 20});
  EXPECT_EQ(animtest::Rgb(bmp.get(), 10, 10), 0x996633u);
  data.FCustomColor = false;
  PaintControlBackground(&data, acEmptyCacheInfo, 0, bmp.get(), TPoint{0, 0}, TRect{0, 0, 20, 20});
  EXPECT_EQ(animtest::Rgb(bmp.get(), 10, 10), 0x00FF00u) << "the section's own colour";
  data.ClearLinks();
  delete form;
}

TEST_F(ControlSkinPainting, OverTheParentsAnswer) {
  SkinnedManager();
  // The check box section is wholly see-through and has no border: the parent's picture under the control.
  FaceControl* host = ControlOnForm(u"CHECKBOX", TRect{0, 0, 10, 10});
  host->SkinData->FColorTone = 0x00FF00;  // filters are not applied over the parent
  auto parentBmp = Filled(10, 10, 0x040506);
  SetPixel32(parentBmp.get(), 2, 3, 0xFF405060u);
  auto* parent = new AnsweringParent(nullptr);
  parent->bitmap = parentBmp.get();
  auto bmp = Filled(4, 4, 0x030303);
  EXPECT_TRUE(PaintControlSkinOverParent(host->SkinData, parent, true, bmp.get(), TPoint{2, 3}, TRect{0, 0, 4, 4}, 0));
  EXPECT_EQ(animtest::Rgb(bmp.get(), 0, 0), 0x405060u);
  EXPECT_EQ(animtest::Rgb(bmp.get(), 1, 1), 0x040506u);
  parent->ready = false;
  auto later = Filled(4, 4, 0x030303);
  EXPECT_FALSE(
      PaintControlSkinOverParent(host->SkinData, parent, true, later.get(), TPoint{2, 3}, TRect{0, 0, 4, 4}, 0));
  EXPECT_EQ(animtest::Rgb(later.get(), 0, 0), 0x030303u);
  delete parent;
}

TEST_F(ControlSkinPainting, WithoutSkinDataNothingIsPainted) {
  SkinnedManager();
  auto bmp = Filled(4, 4, 0x030303);
  const TRect all{0, 0, 4, 4};
  PaintControlBackground(nullptr, acEmptyCacheInfo, 0, bmp.get(), TPoint{0, 0}, all);
  PaintControlSkin(nullptr, acEmptyCacheInfo, true, bmp.get(), TPoint{0, 0}, all, 0);
  EXPECT_TRUE(PaintControlSkinOverParent(nullptr, nullptr, true, bmp.get(), TPoint{0, 0}, all, 0))
      << "nothing to wait for";
  EXPECT_EQ(animtest::Rgb(bmp.get(), 1, 1), 0x030303u);
}

TEST_F(ControlSkinPainting, ControlBorderWithImageBordersAndWiderBorderWidths) {
  SkinnedManager();
  FaceControl* c = ControlOnForm(u"FRAMED", TRect{10, 10, 30, 30});
  TsCommonData* d = c->SkinData;
  const TRect r{0, 0, 20, 20};
  auto same = [](const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  auto freshCache = [&] {
    PrepareCacheBitmap(d);
    FillColorRect(d->FCacheBmp, r, 0x030303, 255);
  };
  {
    freshCache();
    TRect content{};
    PaintControlBorder(nullptr, r, 0, content, 0, d);
    EXPECT_TRUE(same(content, TRect{2, 2, 18, 18}));
    EXPECT_EQ(animtest::Rgb(d->FCacheBmp, 1, 10), kFrame0);
    EXPECT_EQ(animtest::Rgb(d->FCacheBmp, 3, 10), 0x030303u);
  }
  freshCache();
  auto screen = Filled(20, 20, 0x030303);
  TRect content{};
  PaintControlBorder(screen->Canvas()->Handle(), r, 5, content, 0, d);
  EXPECT_TRUE(same(content, TRect{5, 5, 15, 15}));
  for (TBitmap* b : {d->FCacheBmp, screen.get()}) {
    EXPECT_EQ(animtest::Rgb(b, 1, 10), kFrame0);
    EXPECT_EQ(animtest::Rgb(b, 3, 10), 0x00FF00u) << "the 3-pixel band beyond the image's border";
    EXPECT_EQ(animtest::Rgb(b, 10, 4), 0x00FF00u);
    EXPECT_EQ(animtest::Rgb(b, 10, 10), 0x030303u);
  }
  // Without a border image: a frame of the background colour on the DC alone.
  FaceControl* plain = ControlOnForm(u"FORM", TRect{40, 10, 60, 30});
  auto dc = Filled(20, 20, 0x030303);
  TRect untouched{1, 2, 3, 4};
  PaintControlBorder(dc->Canvas()->Handle(), r, 3, untouched, 0, plain->SkinData);
  EXPECT_TRUE(same(untouched, TRect{1, 2, 3, 4}));
  EXPECT_EQ(animtest::Rgb(dc.get(), 2, 10), 0xF0F0F0u);
  EXPECT_EQ(animtest::Rgb(dc.get(), 3, 10), 0x030303u);
}

// The button section's border has one magenta pixel in each corner of every frame.
TEST_F(ControlSkinPainting, TransparentCornersShowTheParentUnderTheControl) {
  TsSkinManager* m = SkinnedManager();
  auto parentBmp = Filled(100, 60, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) SetPixel32(parentBmp.get(), x, y, 0xFF000000u | (x << 16) | (y << 8) | 1);
  ControlOnForm(u"FORM", TRect{0, 0, 1, 1});  // makes the form
  auto* parent = new AnsweringParent(form_);
  parent->SetParent(form_);
  parent->SetBounds(0, 0, 100, 60);
  parent->bitmap = parentBmp.get();
  auto* c = new FaceControl(form_, u"BUTTON", 32);
  c->PlaceOn(parent, TRect{10, 20, 50, 45});
  TsCommonData* d = c->SkinData;
  TacSkinData* sd = d->CommonSkinData();
  ASSERT_NE(sd, nullptr);
  TsMaskData& border = sd->ma[static_cast<size_t>(sd->gd[static_cast<size_t>(d->SkinIndex)].BorderIndex)];
  ASSERT_NE(border.Cfg & 3, 0) << "the skin marks the button's corners as keyed";
  const int cfg = border.Cfg;
  struct Case {
    const char* name;
    int corners, cfg;
    std::uint32_t topLeft, bottomRight;
  } cases[] = {
      // the parent's pixels under the control's corners: (10, 20) and (10 + 39, 20 + 24)
      {"all corners", 15, cfg, 0x0A1401, 0x312C01},
      {"top-left only", 1, cfg, 0x0A1401, 0x030303},
      {"no corners", 0, cfg, 0x030303, 0x030303},
      {"the image's corners are not marked as keyed", 15, 0, 0x030303, 0x030303},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    border.Cfg = k.cfg;
    PrepareCacheBitmap(d);
    FillColorRect(d->FCacheBmp, TRect{0, 0, 40, 25}, 0x030303, 255);
    PaintTransparentCorners(d, 0, k.corners);
    EXPECT_EQ(animtest::Rgb(d->FCacheBmp, 0, 0), k.topLeft) << std::hex << animtest::Rgb(d->FCacheBmp, 0, 0);
    EXPECT_EQ(animtest::Rgb(d->FCacheBmp, 39, 24), k.bottomRight) << std::hex << animtest::Rgb(d->FCacheBmp, 39, 24);
    EXPECT_EQ(animtest::Rgb(d->FCacheBmp, 1, 0), 0x030303u) << "not a keyed pixel";
  }
  border.Cfg = cfg;
  // Without an active manager nothing is painted.
  m->SetActive(false);
  FillColorRect(d->FCacheBmp, TRect{0, 0, 40, 25}, 0x030303, 255);
  PaintTransparentCorners(d, 0, 15);
  EXPECT_EQ(animtest::Rgb(d->FCacheBmp, 0, 0), 0x030303u);
}

}  // namespace
