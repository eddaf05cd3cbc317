// The glyph of a tool button painted for a bar's handler: which of the bar's image lists it takes in a draw state
// and where the bar places it, without a skin.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/toolbar.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/controls_fixture.h"

using forms::TColor;
using forms::TCustomDrawState;
using forms::TCustomDrawStateFlag;

namespace {

class ToolButtonGlyph : public controlstest::FormsTest {
 protected:
  // A list of one 8 x 8 image in one colour.
  forms::TCustomImageList* List(TColor Color) {
    auto* list = new forms::TCustomImageList(8, 8, form);
    std::unique_ptr<forms::TBitmap> bmp(new forms::TBitmap);
    bmp->SetSize(8, 8);
    bmp->Canvas()->Brush()->SetColor(Color);
    bmp->Canvas()->FillRect({0, 0, 8, 8});
    list->Add(bmp.get(), nullptr);
    return list;
  }
  // The button's glyph painted into a white bitmap of the button's size; the colour at (X, Y).
  TColor PaintedAt(TCustomDrawState State, int X, int Y) {
    std::unique_ptr<forms::TBitmap> bmp(skin::NewBitmap32(button->Width(), button->Height()));
    bmp->Canvas()->Brush()->SetColor(forms::clWhite);
    bmp->Canvas()->FillRect({0, 0, button->Width(), button->Height()});
    skin::PaintToolButtonGlyph(bar, button, State, bmp.get());
    return static_cast<TColor>(win::GetPixel(bmp->Canvas()->Handle(), X, Y)) & 0xFFFFFF;
  }
  void SetUp() override {
    controlstest::FormsTest::SetUp();
    form = new forms::TForm(forms::Application);
    bar = new forms::TToolBar(form);
    bar->SetParent(form);
    button = new forms::TToolButton(form);
    button->SetParent(bar);
    button->SetImageIndex(0);
  }
  forms::TForm* form = nullptr;
  forms::TToolBar* bar = nullptr;
  forms::TToolButton* button = nullptr;
};

TEST_F(ToolButtonGlyph, ImageListByStateAndPlaceByBarLayout) {
  bar->SetImages(List(forms::clRed));
  bar->SetHotImages(List(forms::clBlue));
  bar->SetDisabledImages(List(forms::clGray));
  const int w = button->Width(), h = button->Height();
  // Centred: one pixel right of the middle.
  const int left = (w - 8) / 2 + 1, top = (h - 8) / 2;
  struct Case {
    const char* name;
    TCustomDrawState state;
    TColor colour;
  } cases[] = {
      {"normal", {}, forms::clRed},
      {"hot", {TCustomDrawStateFlag::cdsHot}, forms::clBlue},
      {"disabled", {TCustomDrawStateFlag::cdsDisabled}, forms::clGray},
      {"pressed", {TCustomDrawStateFlag::cdsSelected}, forms::clRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PaintedAt(c.state, left, top), c.colour);
    EXPECT_EQ(PaintedAt(c.state, left + 7, top + 7), c.colour);
    EXPECT_EQ(PaintedAt(c.state, left - 1, top), forms::clWhite);
  }
  // A list bar puts the image 5 pixels from the button's left edge.
  bar->SetList(true);
  EXPECT_EQ(PaintedAt({}, 5, (button->Height() - 8) / 2), forms::clRed);
  EXPECT_EQ(PaintedAt({}, 4, (button->Height() - 8) / 2), forms::clWhite);
  // Freed lists are let go: a hot button then shows the normal image.
  delete bar->HotImages();
  EXPECT_EQ(bar->HotImages(), nullptr);
  EXPECT_EQ(PaintedAt({TCustomDrawStateFlag::cdsHot}, 5, (button->Height() - 8) / 2), forms::clRed);
  // Without images nothing is painted.
  bar->SetImages(nullptr);
  EXPECT_EQ(PaintedAt({}, 5, (button->Height() - 8) / 2), forms::clWhite);
}

}  // namespace
