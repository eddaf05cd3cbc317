// The skinned push button: the standard look it draws itself without a skin, and with the generated test skin its
// state, images, content places, colouring, cached face and the messages that change it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/forms/imglist.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sButton.h"
#include "skin/paint/AlphaGraphics.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;

namespace {

// The fixture starts without any skin manager: the console's case.
class ButtonTest : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    form = new managertest::CommandForm;
    form->SetBounds(0, 0, 300, 200);
    form->HandleNeeded();
  }
  void LoadSkin() {
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(testskin::StandardSkin(), rtl::StringToUtf8(dir), "Std");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Std");
    ASSERT_TRUE(manager->IsActive());
  }
  TsButton* NewButton(const TRect& R = {10, 10, 85, 35}) {
    auto* b = new TsButton(form);
    b->SetParent(form);
    b->SetBoundsRect(R);
    b->AfterConstruction();
    b->HandleNeeded();
    return b;
  }
  // The button's cached face pixel as 0xRRGGBB.
  static std::uint32_t CachePixel(TsButton* b, int x, int y) {
    return GetPixel32(b->SkinData()->CacheBmp(), x, y) & 0xFFFFFF;
  }
  // An image list of n images of 16 x 16.
  forms::TCustomImageList* NewImages(int n) {
    auto* list = new forms::TCustomImageList(16, 16, form);
    for (int i = 0; i < n; ++i) {
      std::unique_ptr<forms::TBitmap> bmp(new forms::TBitmap);
      bmp->SetSize(16, 16);
      list->Add(bmp.get(), nullptr);
    }
    return list;
  }

  TsSkinManager* manager = nullptr;
  managertest::CommandForm* form = nullptr;
};

// ---- Without a skin ---------------------------------------------------------------------------------------------------

TEST_F(ButtonTest, WithoutSkinIsAnOwnerDrawnPlatformButtonThatClicks) {
  TsButton* b = NewButton();
  b->SetCaption(u"OK");
  EXPECT_FALSE(b->SkinData()->Skinned());
  EXPECT_EQ(win::GetWindowLongW(b->Handle(), win::GWL_STYLE) & win::BS_TYPEMASK, win::BS_OWNERDRAW);
  int clicks = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  // A press and release inside the button.
  win::SendMessageW(b->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  win::SendMessageW(b->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(clicks, 1);
  // The command message is answered whether skinned or not.
  EXPECT_EQ(b->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  EXPECT_EQ(b->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0), 0);  // no manager
}

TEST_F(ButtonTest, WithoutSkinDrawsTheClassicLookWhenAsked) {
  TsButton* b = NewButton();
  const TColor face = forms::ColorToRGB(forms::clBtnFace), frame = forms::ColorToRGB(forms::clWindowFrame),
               shadow = forms::ColorToRGB(forms::clBtnShadow), light = forms::ColorToRGB(forms::cl3DLight),
               highlight = forms::ColorToRGB(forms::clBtnHighlight);
  struct Case {
    const char* name;
    win::UINT itemState;
    TColor corner, inner;  // pixels (0, 0) and (1, 1)
  } cases[] = {
      {"normal", 0, light, highlight},
      {"focused", win::ODS_FOCUS, frame, light},
      {"pressed", win::ODS_SELECTED, shadow, face},
      {"pressed and focused", win::ODS_SELECTED | win::ODS_FOCUS, frame, shadow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<forms::TBitmap> bmp(new forms::TBitmap);
    bmp->SetSize(b->Width(), b->Height());
    win::DRAWITEMSTRUCT di{};
    di.CtlType = win::ODT_BUTTON;
    di.hwndItem = b->Handle();
    di.hDC = bmp->Canvas()->Handle();
    di.rcItem = {0, 0, b->Width(), b->Height()};
    di.itemState = c.itemState;
    b->Perform(forms::CN_DRAWITEM, 0, reinterpret_cast<win::LPARAM>(&di));
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), c.corner);
    EXPECT_EQ(bmp->Canvas()->Pixels(1, 1), c.inner);
    EXPECT_EQ(bmp->Canvas()->Pixels(b->Width() / 2, 4), face);  // above the caption
  }
}

// ---- Layout and colouring (no skin needed) --------------------------------------------------------------------------

TEST_F(ButtonTest, ImageForTheStateFallsBackToImageIndex) {
  TsButton* b = NewButton();
  b->SetImages(NewImages(3));
  b->SetImageIndex(-1);
  b->SetHotImageIndex(2);
  b->SetPressedImageIndex(7);  // beyond the list
  EXPECT_EQ(b->GlyphIndex(), -1);  // state 0: no image
  b->SkinData()->FMouseAbove = true;
  b->SkinData()->FFocused = true;
  // Hot: only when the data says so (GetCtrlState); drive it through the state directly.
  b->SetDown(true);
  EXPECT_EQ(b->CurrentState(), 2);
  EXPECT_EQ(b->GlyphIndex(), -1);  // pressed slot out of range: ImageIndex
  b->SetDown(false);
  b->SetDisabledImageIndex(1);
  b->SetEnabled(false);
  EXPECT_EQ(b->GlyphIndex(), 1);
}

TEST_F(ButtonTest, GlyphAndCaptionPlaces) {
  TsButton* b = NewButton({0, 0, 100, 60});
  b->SetImages(NewImages(1));
  b->SetImageIndex(0);
  b->SetCaption(u"Go");
  b->SetImageMargins({0, 2, 0, 5});
  b->SetImageAlignment(forms::TImageAlignment::iaTop);
  const int cm = b->ContentMargin();
  TRect g = b->GlyphRect();
  EXPECT_EQ(g.top, cm + 5);  // the bottom margin moves a top glyph
  EXPECT_EQ(g.left, (100 - 16) / 2);
  EXPECT_EQ(g.bottom - g.top, 16);
  TRect t = b->TextRect();
  const int th = t.bottom - t.top;
  const int first = 2 + 2 * cm + 16;
  EXPECT_EQ(t.top, first + (60 - cm - first - th) / 2);
  EXPECT_EQ(t.left, cm);
  EXPECT_EQ(t.right, 100 - cm);

  // A split button's drop-down part is left out of the width; without an image the caption is centred.
  b->SetImageIndex(5);  // not in the list: no glyph
  b->SetStyle(TButtonStyle::bsSplitButton);
  EXPECT_EQ(b->GlyphRect(), (TRect{0, 0, 0, 0}));
  t = b->TextRect();
  const int tw = t.right - t.left;
  EXPECT_EQ(t.left, (100 - 16 - tw) / 2);
  b->SkinData()->CurrentPPI = 144;
  EXPECT_EQ(b->SplitWidth(), 24);
}

TEST_F(ButtonTest, ModalResultColouring) {
  TsButton* b = NewButton();
  TacColoring c;
  struct Case {
    forms::TModalResult result;
    bool down;
    TColor glyph;
  } cases[] = {
      {forms::mrOk, false, static_cast<TColor>(0xFF28851A)}, {forms::mrOk, true, static_cast<TColor>(0xFF008E00)},
      {forms::mrYes, false, static_cast<TColor>(0xFF28851A)},
      {forms::mrCancel, false, static_cast<TColor>(0xFF0000B4)},
      {forms::mrNo, true, static_cast<TColor>(0xFF0000A2)}, {forms::mrAbort, false, forms::clNone},
  };
  for (const Case& k : cases) {
    b->SetModalResult(k.result);
    b->SetDown(k.down);
    b->GetColoring(c);
    EXPECT_EQ(c.ColorGlyph, k.glyph) << k.result;
    // Text and background are coloured only by a skin.
    EXPECT_EQ(c.ColorText, forms::clNone);
    EXPECT_EQ(c.ColorToneBG, forms::clNone);
  }
  // The data's own tone wins and colours nothing else; the hook has the last word.
  b->SkinData()->SetColorTone(0x123456);
  b->GetColoring(c);
  EXPECT_EQ(c.ColorToneBG, 0x123456);
  EXPECT_EQ(c.ColorGlyph, forms::clNone);
  b->OnGetColoring = [](rtl::TObject*, int, TacColoring& k) { k.ColorText = 0x00FF00; };
  b->GetColoring(c);
  EXPECT_EQ(c.ColorText, 0x00FF00);
}

// ---- With the test skin ------------------------------------------------------------------------------------------

TEST_F(ButtonTest, SkinnedButtonFindsItsSectionAndAnswersCommands) {
  LoadSkin();
  TsButton* b = NewButton();
  EXPECT_TRUE(b->SkinData()->Skinned());
  EXPECT_EQ(b->SkinData()->SkinIndex, manager->GetSkinIndex(u"BUTTON"));
  EXPECT_EQ(b->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0), 1 + manager->GetSkinIndex(u"BUTTON"));
  TacColoring c{};
  b->SetModalResult(forms::mrCancel);
  EXPECT_EQ(b->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetGlowTone), reinterpret_cast<win::LPARAM>(&c)), 1);
  EXPECT_EQ(c.ColorGlyph, static_cast<TColor>(0xFF0000B4));
}

TEST_F(ButtonTest, SkinnedFaceFollowsTheState) {
  LoadSkin();
  TsButton* b = NewButton();
  b->SetAnimatEvents({});  // no fades: every change is painted at once
  b->SetCaption(u"");
  ASSERT_TRUE(b->PrepareCache());
  // The border image's frames are 0x406080, 0x608AA0... one per state; the middle of the top edge shows its frame.
  const std::uint32_t normal = CachePixel(b, 30, 1);
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(b->CurrentState(), 1);
  ASSERT_TRUE(b->PrepareCache());
  const std::uint32_t hot = CachePixel(b, 30, 1);
  b->SetDown(true);
  EXPECT_TRUE(b->SkinData()->BGChanged);
  ASSERT_TRUE(b->PrepareCache());
  const std::uint32_t pressed = CachePixel(b, 30, 1);
  EXPECT_EQ(normal, testskin::MasterPixel(1 + 0, 17) & 0xFFFFFF) << std::hex << normal;
  EXPECT_EQ(hot, testskin::MasterPixel(1 + 20, 17) & 0xFFFFFF) << std::hex << hot;
  EXPECT_EQ(pressed, testskin::MasterPixel(1 + 40, 17) & 0xFFFFFF) << std::hex << pressed;

  // A default button that is not hot takes the hot frame: the section has fewer than four states.
  b->SetDown(false);
  b->Perform(forms::CM_MOUSELEAVE, 0, 0);
  b->SetDefault(true);
  EXPECT_EQ(b->CurrentState(), 3);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), hot);
}

TEST_F(ButtonTest, SkinnedPressCycleClicksOnceAndEndsHot) {
  LoadSkin();
  TsButton* b = NewButton();
  form->Show();
  Pump();
  int clicks = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  win::SendMessageW(b->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  EXPECT_EQ(b->CurrentState(), 2);
  win::SendMessageW(b->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  RunFor(200);  // the fades run out
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->CurrentState(), 1);
  EXPECT_TRUE(forms::Application->ShowHint());  // hints are never left switched off by a press
  b->Perform(forms::CM_MOUSELEAVE, 0, 0);
  RunFor(400);
  EXPECT_FALSE(b->SkinData()->MouseAbove());
  EXPECT_EQ(b->CurrentState(), 1);  // the click gave it the focus: it stays hot
}

TEST_F(ButtonTest, SkinnedDisabledFaceIsBlendedWithTheParent) {
  LoadSkin();
  TsButton* b = NewButton();
  ASSERT_TRUE(b->PrepareCache());
  const std::uint32_t enabled = CachePixel(b, 30, 1);
  b->SetEnabled(false);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_NE(CachePixel(b, 30, 1), enabled);
  // Painting copies the cache to the window.
  form->Show();
  Pump();
  b->SkinData()->BGChanged = true;
  b->Invalidate();
  Pump();
  EXPECT_FALSE(b->SkinData()->BGChanged);
}

}  // namespace
