// The skinned bevel: its section by shape and style, the strips of the section it shows over the parent, and the
// class library's look without a skin.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "skin/controls/sBevel.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TBevelShape;
using forms::TBevelStyle;
using forms::TColor;

namespace {

constexpr TColor kUnder = 0x00FF00;  // what lies under the bevel on the target

class SkinnedBevel : public controltest::SkinnedForm {
 protected:
  skin::TsBevel* NewBevel(TBevelShape Shape, TBevelStyle Style, int W, int H) {
    auto* b = new skin::TsBevel(form);
    b->SetShape(Shape);
    b->SetStyle(Style);
    b->SetParent(form);
    b->SetBounds(10, 10, W, H);
    b->AfterConstruction();
    return b;
  }
  // The bevel painted onto a target filled with kUnder.
  forms::TBitmap* Painted(forms::TControl* Bevel) {
    forms::TBitmap* bmp = FilledBitmap(Bevel->Width(), Bevel->Height(), kUnder);
    Bevel->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  }
};

TEST_F(SkinnedBevel, SectionFollowsShapeAndStyleAtTheNextInvalidate) {
  Start(true);
  skin::TsBevel* b = NewBevel(TBevelShape::bsBox, TBevelStyle::bsLowered, 40, 30);
  EXPECT_EQ(b->SkinData()->SkinSection(), u"PANEL_LOW");
  EXPECT_EQ(b->SkinData()->SkinIndex, manager->GetSkinIndex(u"PANEL_LOW"));
  forms::TBitmap* before = Painted(b);
  EXPECT_EQ(Pixel(before, 1, 1), controltest::kPanelLowColor);
  before->Free();

  b->SetStyle(TBevelStyle::bsRaised);  // the class library's setter invalidates
  EXPECT_EQ(b->SkinData()->SkinSection(), u"PANEL");
  EXPECT_TRUE(b->SkinData()->BGChanged);
  forms::TBitmap* after = Painted(b);
  EXPECT_EQ(Pixel(after, 1, 1), controltest::kPanelColor);
  after->Free();

  b->SetShape(TBevelShape::bsFrame);
  EXPECT_EQ(b->SkinData()->SkinSection(), u"GROUPBOX");
}

TEST_F(SkinnedBevel, ShapesShowOnlyTheirStripsOfTheSection) {
  Start(true);
  constexpr int W = 20, H = 16;
  struct Probe {
    int x, y;
    bool section;
  };
  struct Case {
    TBevelShape shape;
    std::vector<Probe> probes;
  } cases[] = {
      {TBevelShape::bsLeftLine, {{1, 3, true}, {1, H - 4, true}, {1, 2, false}, {1, H - 3, false}, {3, 8, false}}},
      {TBevelShape::bsRightLine, {{W - 1, 3, true}, {W - 3, H - 4, true}, {W - 4, 8, false}, {W - 1, 2, false}}},
      {TBevelShape::bsTopLine, {{3, 0, true}, {W - 4, 2, true}, {2, 1, false}, {W - 3, 1, false}, {8, 3, false}}},
      {TBevelShape::bsBottomLine, {{3, H - 1, true}, {W - 4, H - 3, true}, {8, H - 4, false}, {2, H - 1, false}}},
      {TBevelShape::bsBox, {{0, 0, true}, {2, 8, true}, {W - 1, H - 1, true}, {3, 3, false}, {W - 4, H - 4, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    skin::TsBevel* b = NewBevel(c.shape, TBevelStyle::bsLowered, W, H);
    forms::TBitmap* bmp = Painted(b);
    for (const Probe& p : c.probes)
      EXPECT_EQ(Pixel(bmp, p.x, p.y), p.section ? controltest::kPanelLowColor : kUnder) << p.x << "," << p.y;
    bmp->Free();
    b->Free();
  }
}

TEST_F(SkinnedBevel, WithoutSkinPaintsAsTheClassLibrarysBevel) {
  Start(false);
  for (TBevelShape shape :
       {TBevelShape::bsBox, TBevelShape::bsFrame, TBevelShape::bsLeftLine, TBevelShape::bsBottomLine}) {
    SCOPED_TRACE(static_cast<int>(shape));
    skin::TsBevel* b = NewBevel(shape, TBevelStyle::bsRaised, 24, 18);
    auto* plain = new forms::TBevel(form);
    plain->SetShape(shape);
    plain->SetStyle(TBevelStyle::bsRaised);
    plain->SetParent(form);
    plain->SetBounds(10, 10, 24, 18);
    EXPECT_FALSE(b->SkinData()->Skinned());
    forms::TBitmap* mine = Painted(b);
    forms::TBitmap* theirs = Painted(plain);
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(Pixel(mine, x, y), Pixel(theirs, x, y)) << x << "," << y;
    mine->Free();
    theirs->Free();
    plain->Free();
    b->Free();
  }
}

}  // namespace
