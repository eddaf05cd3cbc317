// Skinned labels: text colours from the skin (palette, the parent's section, disabled mixing), the section painted
// behind a label, the mouse passing through, auto-size growing to the left for right-aligned captions, and the
// class library's label without a skin.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "skin/controls/sLabel.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TColor;

namespace {

constexpr TColor kUnder = 0x00FF00;

class SkinnedLabel : public controltest::SkinnedForm {
 protected:
  template <class L = skin::TsLabel>
  L* NewLabel(const char16_t* Caption, int X = 10, int Y = 10) {
    auto* l = new L(form);
    l->SetParent(form);
    l->SetLeft(X);
    l->SetTop(Y);
    l->SetCaption(Caption);
    return l;
  }
  forms::TBitmap* Painted(forms::TControl* C) {
    forms::TBitmap* bmp = FilledBitmap(C->Width(), C->Height(), kUnder);
    C->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  }
  static bool Has(forms::TBitmap* Bmp, TColor C) {
    for (int y = 0; y < Bmp->Height(); ++y)
      for (int x = 0; x < Bmp->Width(); ++x)
        if (Pixel(Bmp, x, y) == C) return true;
    return false;
  }
};

TEST_F(SkinnedLabel, DisabledTextIsMixedTowardsTheParentsBackground) {
  Start(true);
  constexpr TColor c = 0x20C080;
  form->SetColor(c);
  skin::TsLabel* l = NewLabel(u"Порт");
  l->Font()->SetColor(0x414141);
  l->SetUseSkinColor(false);
  EXPECT_EQ(l->CurrentFontColor(), 0x414141);
  l->SetEnabled(false);
  auto mix = [](int text, int bg) { return (text * 100 + bg * 155) >> 8; };
  const TColor expected = mix(0x41, c & 0xFF) | mix(0x41, (c >> 8) & 0xFF) << 8 | mix(0x41, (c >> 16) & 0xFF) << 16;
  EXPECT_EQ(l->CurrentFontColor(), expected);
}

TEST_F(SkinnedLabel, ColourComesFromTheSkinWhileOneIsActive) {
  Start(true);
  skin::TsCustomLabel* custom = NewLabel<skin::TsCustomLabel>(u"A");
  custom->Font()->SetColor(0x414141);
  EXPECT_EQ(custom->CurrentFontColor(), manager->GetGlobalFontColor());

  skin::TsLabel* onPanel = NewLabel(u"B");
  onPanel->Font()->SetColor(0x414141);
  onPanel->SetSkinSection(u"HINT");  // the label paints the hint section and takes its font colour
  EXPECT_EQ(onPanel->CurrentSkinIndex(), manager->GetSkinIndex(u"HINT"));
  EXPECT_EQ(onPanel->CurrentFontColor(), 0x404040);

  manager->SetActive(false);
  EXPECT_EQ(onPanel->CurrentSkinIndex(), -1);
  EXPECT_EQ(onPanel->CurrentFontColor(), 0x414141);
  EXPECT_EQ(custom->CurrentFontColor(), 0x414141);
}

TEST_F(SkinnedLabel, OwnSectionIsPaintedBehindTheText) {
  Start(true);
  skin::TsLabel* l = NewLabel(u"Текст");
  l->SetSkinSection(u"GROUPBOX");
  forms::TBitmap* bmp = Painted(l);
  EXPECT_EQ(Pixel(bmp, 0, 0), controltest::kGroupBoxColor);
  EXPECT_FALSE(Has(bmp, kUnder));
  bmp->Free();

  l->SetSkinSection(u"");
  bmp = Painted(l);
  EXPECT_EQ(Pixel(bmp, 0, 0), kUnder);  // transparent: what lies under it stays
  bmp->Free();
}

TEST_F(SkinnedLabel, MousePassesThroughWhenAsked) {
  Start(false);
  skin::TsLabel* l = NewLabel(u"Сквозная метка", 20, 20);
  EXPECT_EQ(form->ControlAtPos({22, 22}, false), l);
  l->SetTransparentForMouse(true);
  EXPECT_EQ(form->ControlAtPos({22, 22}, false), nullptr);
}

TEST_F(SkinnedLabel, AutoSizedRightAlignedLabelGrowsToTheLeft) {
  Start(true);
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    manager->SetActive(active);
    skin::TsLabel* l = NewLabel(u"ab", 100, 10);
    l->SetAlignment(forms::TAlignment::taRightJustify);
    const int right = l->Left() + l->Width();
    l->SetCaption(u"a much longer caption");
    EXPECT_GT(l->Width(), 30);
    EXPECT_EQ(l->Left() + l->Width(), right);
  }
}

TEST_F(SkinnedLabel, WithoutSkinPaintsAsTheClassLibrarysLabel) {
  Start(false);
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    skin::TsLabel* mine = NewLabel(u"Связь &есть");
    auto* theirs = new forms::TLabel(form);
    theirs->SetParent(form);
    theirs->SetCaption(u"Связь &есть");
    theirs->SetTransparent(true);  // as the skinned label is by default
    for (forms::TControl* c : {static_cast<forms::TControl*>(mine), static_cast<forms::TControl*>(theirs)}) {
      c->Font()->SetColor(0x414141);
      c->SetEnabled(enabled);
    }
    forms::TBitmap* a = Painted(mine);
    forms::TBitmap* b = Painted(theirs);
    ASSERT_EQ(a->Width(), b->Width());
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) ASSERT_EQ(Pixel(a, x, y), Pixel(b, x, y)) << x << "," << y;
    a->Free();
    b->Free();
    mine->Free();
    theirs->Free();
  }
}

}  // namespace
