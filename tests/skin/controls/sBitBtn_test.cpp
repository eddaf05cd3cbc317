// The skinned bitmap button: its standard look without a skin, the default button's state by the focused window,
// glyph sizes and content places, and with the generated test skin its section, state faces, modal-result colouring,
// child controls moved with the pressed face and the disabled look.
#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/actions.h"
#include "platform/forms/edits.h"
#include "platform/forms/imglist.h"
#include "platform/gdi/gdi.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sButton.h"
#include "skin/paint/AlphaGraphics.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TColor;
using forms::TPoint;
using forms::TRect;
using skin::TacColoring;
using skin::TsBitBtn;

namespace {

class BitBtnTest : public controltest::SkinnedForm {
 protected:
  TsBitBtn* NewButton(const TRect& R = {10, 10, 85, 35}) {
    auto* b = new TsBitBtn(form);
    b->SetParent(form);
    b->SetBoundsRect(R);
    b->AfterConstruction();
    b->HandleNeeded();
    b->SetAnimatEvents({});  // no fades: every change is painted at once
    return b;
  }
  forms::TCustomImageList* NewImages(int n, int size) { return controltest::BlankImages(form, n, size); }
  // The standard look the button draws when the platform asks it to (owner drawing).
  forms::TBitmap* DrawnItem(TsBitBtn* b, win::UINT ItemState) {
    forms::TBitmap* bmp = FilledBitmap(b->Width(), b->Height(), 0x00FF00);
    controltest::DrawItem(b, bmp, ItemState);
    return bmp;
  }
  bool grey = false, redPixel = false;
  static std::uint32_t CachePixel(TsBitBtn* b, int x, int y) {
    return skin::GetPixel32(b->SkinData()->CacheBmp(), x, y) & 0xFFFFFF;
  }
};

// ---- Without a skin ---------------------------------------------------------------------------------------------------

TEST_F(BitBtnTest, StandardLookIsDrawnByTheButtonItself) {
  Start(false);
  TsBitBtn* b = NewButton();
  b->SetCaption(u"");
  EXPECT_FALSE(b->SkinData()->Skinned());
  const TColor face = forms::ColorToRGB(forms::clBtnFace), frame = forms::ColorToRGB(forms::clWindowFrame),
               light = forms::ColorToRGB(forms::cl3DLight), shadow = forms::ColorToRGB(forms::clBtnShadow);
  struct Case {
    const char* name;
    win::UINT itemState;
    bool isDefault;
    TColor corner, inner;  // pixels (0, 0) and (1, 1)
  } cases[] = {
      {"normal", 0, false, light, TColor(forms::ColorToRGB(forms::clBtnHighlight))},
      {"default", 0, true, frame, light},
      {"pressed: one pixel inside the parent's colour", win::ODS_SELECTED, false, face, shadow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->SetDefault(c.isDefault);
    std::unique_ptr<forms::TBitmap> bmp(DrawnItem(b, c.itemState));
    EXPECT_EQ(Pixel(bmp.get(), 0, 0), c.corner);
    EXPECT_EQ(Pixel(bmp.get(), 1, 1), c.inner);
    EXPECT_EQ(Pixel(bmp.get(), b->Width() / 2, b->Height() / 2), face);
  }
  // The caption is written by the button: a disabled one in the embossed grey.
  b->SetDefault(false);
  b->SetCaption(u"WWWW");
  std::unique_ptr<forms::TBitmap> enabled(DrawnItem(b, 0));
  b->SetEnabled(false);
  std::unique_ptr<forms::TBitmap> disabled(DrawnItem(b, win::ODS_DISABLED));
  int dark = 0, grey = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) {
      dark += Pixel(enabled.get(), x, y) == TColor(forms::ColorToRGB(forms::clBtnText));
      grey += Pixel(disabled.get(), x, y) == shadow;
    }
  EXPECT_GT(dark, 0);
  EXPECT_GT(grey, 0);
}

TEST_F(BitBtnTest, DefaultButtonStateByTheFocusedWindow) {
  Start(false);
  TsBitBtn* b = NewButton();
  b->SetDefault(true);
  auto* edit = new forms::TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 50, 80, 20);
  auto* other = new TsBitBtn(form);
  other->SetParent(form);
  other->SetBounds(100, 10, 75, 25);
  auto* radio = new forms::TRadioButton(form);
  radio->SetParent(form);
  radio->SetBounds(10, 80, 80, 20);
  struct Case {
    const char* name;
    forms::TWinControl* focus;
    int state;
  } cases[] = {
      {"an edit", edit, 3},
      {"another owner-drawn button", other, 0},
      // A radio button's style shares a bit with owner drawing but Enter still goes to the default button.
      {"a radio button", radio, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::SetFocus(c.focus->Handle());
    ASSERT_EQ(win::GetFocus(), c.focus->Handle());
    EXPECT_EQ(b->CurrentState(), c.state);
  }
  b->SetDown(true);
  EXPECT_EQ(b->CurrentState(), 2);
}

TEST_F(BitBtnTest, AnActionFillsOnlyWhatTheButtonLacks) {
  Start(true);
  auto* list = new forms::TActionList(form);
  list->SetImages(NewImages(3, 16));
  auto* action = new forms::TAction(form);
  action->SetActionList(list);
  action->SetImageIndex(2);
  TsBitBtn* bare = NewButton();
  bare->SetAction(action);
  EXPECT_EQ(bare->Images(), list->Images());
  EXPECT_EQ(bare->ImageIndex(), 2);
  // A button with its own images and index keeps them.
  forms::TCustomImageList* own = NewImages(2, 16);
  TsBitBtn* set = NewButton({10, 40, 85, 65});
  set->SetImages(own);
  set->SetImageIndex(0);
  set->SetAction(action);
  EXPECT_EQ(set->Images(), own);
  EXPECT_EQ(set->ImageIndex(), 0);
  bare->SetAction(nullptr);
  set->SetAction(nullptr);
  delete action;
}

TEST_F(BitBtnTest, GlyphSizesAndContentPlaces) {
  Start(false);
  TsBitBtn* b = NewButton({0, 0, 120, 60});
  b->SetBlend(150);
  EXPECT_EQ(b->Blend(), 100);
  b->SetBlend(-5);
  EXPECT_EQ(b->Blend(), 0);

  // An image of the list holds NumGlyphs frames side by side.
  b->SetImages(NewImages(3, 48));
  b->SetImageIndex(2);
  b->SetNumGlyphs(2);
  EXPECT_TRUE(b->HasImage());
  EXPECT_EQ(b->GlyphWidth(), 24);
  EXPECT_EQ(b->GlyphHeight(), 48);
  b->SetImageIndex(3);  // beyond the list: the Glyph bitmap (empty here) is used
  EXPECT_EQ(b->GlyphWidth(), 0);

  b->SetImages(NewImages(1, 24));
  b->SetImageIndex(0);
  b->SetNumGlyphs(1);
  b->SetCaption(u"Go");
  b->CalcLayout();
  const TRect caption = b->CaptionRect(), glyph = b->ImgRect();
  EXPECT_EQ(glyph.right - glyph.left, 24);
  EXPECT_LT(glyph.right, caption.left);  // glyph left of the caption
  // Every right-to-left mode mirrors the content inside the button.
  for (forms::TBiDiMode mode : {forms::TBiDiMode::bdRightToLeft, forms::TBiDiMode::bdRightToLeftNoAlign,
                                forms::TBiDiMode::bdRightToLeftReadingOnly}) {
    b->SetBiDiMode(mode);
    b->CalcLayout();
    EXPECT_EQ(b->ImgRect().left, 120 - glyph.right) << int(mode);
    EXPECT_EQ(b->CaptionRect().right, 120 - caption.left) << int(mode);
  }
  b->SetBiDiMode(forms::TBiDiMode::bdLeftToRight);
  b->SetTextOffset(3);
  b->CalcLayout();
  EXPECT_EQ(b->CaptionRect().left, caption.left + 3);
  b->SetLayout(forms::TButtonLayout::blGlyphTop);
  b->CalcLayout();
  const TRect top = b->CaptionRect();
  b->SetTextOffset(0);
  b->CalcLayout();
  EXPECT_EQ(top.top, b->CaptionRect().top + 3);
  EXPECT_GT(b->CaptionRect().top, b->ImgRect().top);
  // A reflected glyph moves up by a sixth of its width.
  const TRect plain = b->ImgRect();
  b->SetReflected(true);
  EXPECT_EQ(b->ImgRect().top, plain.top - 4);

  // A freed image list is let go.
  delete b->Images();
  EXPECT_EQ(b->Images(), nullptr);
  EXPECT_FALSE(b->HasImage());
}

TEST_F(BitBtnTest, ColouringByModalResultAndFocus) {
  Start(false);
  TsBitBtn* b = NewButton();
  TacColoring c;
  b->SetModalResult(forms::mrOk);
  b->GetColoring(c);
  EXPECT_EQ(c.ColorGlyph, static_cast<TColor>(0xFF28851A));
  b->SetDown(true);
  b->GetColoring(c);
  EXPECT_EQ(c.ColorGlyph, static_cast<TColor>(0xFF008E00));
  EXPECT_EQ(c.ColorText, forms::clNone);  // text only under a skin
  // A focused button with its own focus colour takes that tone and nothing else.
  b->SetFocusedColor(0x00C0FF);
  b->SetFocus();
  b->GetColoring(c);
  EXPECT_EQ(c.ColorToneBG, 0x00C0FF);
  EXPECT_EQ(c.ColorGlyph, forms::clNone);
  // The button face's colour as focus colour keeps the modal-result colouring.
  b->SetFocusedColor(forms::clBtnFace);
  b->GetColoring(c);
  EXPECT_EQ(c.ColorToneBG, forms::clNone);
  EXPECT_EQ(c.ColorGlyph, static_cast<TColor>(0xFF008E00));
}

// ---- With the test skin ------------------------------------------------------------------------------------------

TEST_F(BitBtnTest, SkinnedFacesByState) {
  Start(true);
  TsBitBtn* b = NewButton();
  b->SetCaption(u"");
  EXPECT_TRUE(b->SkinData()->Skinned());
  EXPECT_EQ(b->SkinData()->SkinIndex, manager->GetSkinIndex(u"BUTTON"));
  auto frame = [](int state) { return testskin::MasterPixel(1 + 20 * state, 17) & 0xFFFFFF; };
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), frame(0));
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(b->CurrentState(), 1);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), frame(1));
  b->SetDown(true);
  EXPECT_EQ(b->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcPrepareCache), 0), 0);
  EXPECT_EQ(CachePixel(b, 30, 1), frame(2));
  // A default button not hot, the section having three states: the hot frame.
  b->SetDown(false);
  b->Perform(forms::CM_MOUSELEAVE, 0, 0);
  b->SetDefault(true);
  win::SetFocus(nullptr);
  EXPECT_EQ(b->CurrentState(), 3);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), frame(1));
  // Disabled: blended with the parent.
  b->SetEnabled(false);
  ASSERT_TRUE(b->PrepareCache());
  const std::uint32_t disabled = CachePixel(b, 30, 1);
  EXPECT_NE(disabled, frame(1));
  // Enabled, but its action has nothing to run: the disabled face; given something to run, the usual one.
  auto* action = new forms::TAction(form);
  b->SetAction(action);
  b->SetEnabled(true);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), disabled);
  action->OnExecute = [](rtl::TObject*) {};
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), frame(1));
  b->SetAction(nullptr);
  delete action;
}

TEST_F(BitBtnTest, DefaultButtonRepaintsItsFaceWhenTheFocusDecidesItsState) {
  Start(true);
  TsBitBtn* b = NewButton();
  b->SetCaption(u"");
  b->SetDefault(true);
  auto* edit = new forms::TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 50, 80, 20);
  TsBitBtn* other = NewButton({100, 10, 175, 35});
  auto frame = [](int state) { return testskin::MasterPixel(1 + 20 * state, 17) & 0xFFFFFF; };
  // Painted as the window asks, the face shows the state the focused window gives the default button.
  auto painted = [&] {
    win::InvalidateRect(b->Handle(), nullptr, true);
    win::UpdateWindow(b->Handle());
    return CachePixel(b, 30, 1);
  };
  win::SetFocus(edit->Handle());
  EXPECT_EQ(painted(), frame(1));  // state 3 of a three-state section
  win::SetFocus(other->Handle());
  EXPECT_EQ(b->CurrentState(), 0);
  EXPECT_EQ(painted(), frame(0));
  win::SetFocus(edit->Handle());
  EXPECT_EQ(painted(), frame(1));
}

TEST_F(BitBtnTest, OwnColourReplacesTheSectionsColour) {
  Start(true);
  controltest::CheckOwnColourReplacesTheSectionsColour(NewButton());
}

TEST_F(BitBtnTest, SkinnedModalColouringAndPressedChildren) {
  Start(true);
  TsBitBtn* b = NewButton();
  b->SetModalResult(forms::mrCancel);
  TacColoring c{};
  EXPECT_EQ(
      b->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetGlowTone), reinterpret_cast<win::LPARAM>(&c)), 1);
  EXPECT_EQ(c.ColorGlyph, static_cast<TColor>(0xFF0000B4));

  // Child controls move with the pressed face once and back when it is released.
  b->SetAcceptsControls(true);
  EXPECT_TRUE(b->ControlStyle().Contains(forms::TControlStyleFlag::csAcceptsControls));
  auto* child = new forms::TPanel(form);
  child->SetParent(b);
  child->SetBounds(4, 4, 10, 10);
  b->SetDown(true);
  ASSERT_TRUE(b->PrepareCache());
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(child->Left(), 5);
  EXPECT_EQ(child->Top(), 5);
  b->SetDown(false);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(child->Left(), 4);

  // The press cycle clicks once and never leaves hints switched off.
  int clicks = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  win::SendMessageW(b->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  EXPECT_EQ(b->CurrentState(), 2);
  win::SendMessageW(b->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  RunFor(200);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(forms::Application->ShowHint());
}

TEST_F(BitBtnTest, SkinnedGrayedGlyphTakesItsColourWhenHot) {
  Start(true);
  TsBitBtn* b = NewButton({10, 10, 110, 40});
  b->SetImages(controltest::RedSquareImages(form));
  b->SetImageIndex(0);
  b->SetGrayed(true);
  auto glyphPixel = [&] {
    ASSERT_TRUE(b->PrepareCache());
    const TRect g = b->ImgRect();
    ASSERT_EQ(g.right - g.left, 16);
    const std::uint32_t p = CachePixel(b, g.left + 8, g.top + 8);
    grey = ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
    redPixel = p == 0xFF0000;
  };
  glyphPixel();
  EXPECT_TRUE(grey);
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  glyphPixel();
  EXPECT_TRUE(redPixel);
}

}  // namespace
