// The skinned push button: the standard look it draws itself without a skin, and with the generated test skin its
// state, images, content places, colouring, cached face and the messages that change it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/actions.h"
#include "platform/forms/imglist.h"
#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sButton.h"
#include "skin/engine/acThdTimer.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/AlphaGraphics.h"
#include "tests/skin/controls/support/skinnedform.h"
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
  void LoadSkin(const testskin::Skin& Skin = testskin::StandardSkin()) {
    manager = NewManagerWith(Skin);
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
  forms::TCustomImageList* NewImages(int n) { return controltest::BlankImages(form, n, 16); }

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
    controltest::DrawItem(b, bmp.get(), c.itemState);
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
  b->SetPressedImageIndex(7);      // beyond the list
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
  b->ScaleTo(144);
  EXPECT_EQ(b->SplitWidth(), 24);
}

// The caption reads from right to left in every right-to-left mode; its alignment stays the window style's.
TEST_F(ButtonTest, CaptionReadsInTheButtonsReadingOrder) {
  TsButton* b = NewButton();
  for (auto [mode, rtl] :
       {std::pair{forms::TBiDiMode::bdLeftToRight, false}, std::pair{forms::TBiDiMode::bdRightToLeft, true},
        std::pair{forms::TBiDiMode::bdRightToLeftNoAlign, true},
        std::pair{forms::TBiDiMode::bdRightToLeftReadingOnly, true}}) {
    SCOPED_TRACE(int(mode));
    b->SetBiDiMode(mode);
    const win::UINT flags = b->CaptionFlags();
    EXPECT_EQ((flags & win::DT_RTLREADING) != 0, rtl);
    EXPECT_EQ(flags & ~win::DT_RTLREADING, win::DT_EXPANDTABS | win::DT_VCENTER | win::DT_WORDBREAK | win::DT_CENTER);
  }
}

TEST_F(ButtonTest, ModalResultColouring) {
  TsButton* b = NewButton();
  TacColoring c;
  struct Case {
    forms::TModalResult result;
    bool down;
    TColor glyph;
  } cases[] = {
      {forms::mrOk, false, static_cast<TColor>(0xFF28851A)},  {forms::mrOk, true, static_cast<TColor>(0xFF008E00)},
      {forms::mrYes, false, static_cast<TColor>(0xFF28851A)}, {forms::mrCancel, false, static_cast<TColor>(0xFF0000B4)},
      {forms::mrNo, true, static_cast<TColor>(0xFF0000A2)},   {forms::mrAbort, false, forms::clNone},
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

// The section's colour shows inside the border's frame; a button with its own colour shows that instead.
TEST_F(ButtonTest, OwnColourReplacesTheSectionsColour) {
  LoadSkin();
  TsButton* b = NewButton();
  b->SetAnimatEvents({});
  controltest::CheckOwnColourReplacesTheSectionsColour(b);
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

// A click on a keyed (magenta) pixel of a border image of its own (one with its bitmap) inside the corner areas goes
// to what lies under the button: the right column and bottom row are read from the image's own right and bottom
// edge, whatever the button's size; elsewhere, keyed or not, the button takes the click.
TEST_F(ButtonTest, SkinnedButtonLetsClicksThroughTheKeyedPixelsOfItsCorners) {
  LoadSkin();
  TsButton* b = NewButton({10, 10, 110, 45});
  ASSERT_NE(ButtonBorderImage(b->SkinData()), nullptr);
  auto& border = const_cast<TsMaskData&>(*ButtonBorderImage(b->SkinData()));
  const int iw = border.Width, ih = border.Height, W = b->Width(), H = b->Height();
  ASSERT_GT(border.WL, 1);
  ASSERT_GT(border.WB, 1);
  // The image's corner pixels keyed, and one pixel in the middle of its top edge, outside the corner areas.
  std::unique_ptr<forms::TBitmap> own(NewBitmap32(iw, ih));
  FillColorRect(own.get(), {0, 0, iw, ih}, 0x808080, 255);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{iw - 1, ih - 1}, std::pair{iw / 2, 0}})
    SetPixel32(own.get(), x, y, 0xFFFF00FF);
  forms::TBitmap* const saved = border.Bmp;
  const int savedCfg = border.Cfg;
  border.Bmp = own.get();
  border.Cfg |= 1;
  win::RECT wr{};
  win::GetWindowRect(b->Handle(), &wr);
  const auto hit = [&](int x, int y) {
    return win::SendMessageW(b->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(wr.left + x, wr.top + y));
  };
  struct Case {
    const char* where;
    int x, y;
    bool through;
  } cases[] = {
      {"top-left keyed pixel", 0, 0, true},
      {"bottom-right keyed pixel, at the button's own corner", W - 1, H - 1, true},
      {"beside the keyed pixel", 1, 1, false},
      {"the image's keyed top middle lies outside the corner areas", W / 2, 0, false},
      {"the middle", W / 2, H / 2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y) == win::HTTRANSPARENT, c.through) << c.where;
  border.Cfg &= ~1;
  EXPECT_NE(hit(0, 0), win::HTTRANSPARENT) << "an image whose corners are not marked as keyed";
  border.Bmp = saved;
  border.Cfg = savedCfg;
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

// A focus that arrives while the hover fades in shows the frame the fade has come to, not the fade's start image,
// and leaves the face to be made anew once the fade is over.
TEST_F(ButtonTest, FocusDuringAFadeShowsTheFadesFrame) {
  LoadSkin();
  TsButton* other = NewButton({10, 50, 85, 75});
  TsButton* b = NewButton();
  b->SetAnimatEvents({TacAnimatEvent::aeMouseEnter});
  b->SetCaption(u"");
  form->Show();
  form->SetActiveControl(other);
  Pump();
  ASSERT_EQ(b->CurrentState(), 0);
  b->Perform(forms::CM_MOUSEENTER, 0, 0);
  RunFor(24);  // two of the fade's six frames
  ASSERT_TRUE(StateAnimationActive(b->SkinData()));
  TacThreadedTimer* fade = b->SkinData()->AnimTimer;
  const std::uint32_t start = GetPixel32(fade->BmpFrom, 30, 1) & 0xFFFFFF;
  win::SetFocus(b->Handle());
  win::UpdateWindow(b->Handle());  // what a paint shows now, before the fade's next frame
  ASSERT_TRUE(b->Focused());
  ASSERT_TRUE(StateAnimationActive(b->SkinData()));
  const std::uint32_t frame = GetPixel32(fade->BmpOut, 30, 1) & 0xFFFFFF;
  EXPECT_NE(frame, start);
  EXPECT_EQ(controltest::WindowPixel(b->Handle(), 30, 1), frame) << std::hex << frame << " " << start;
  EXPECT_TRUE(b->SkinData()->BGChanged);
}

// The dotted focus frame goes round the caption but stays 3 px inside the top and bottom edges, where a low button
// leaves the caption less room than the frame's margin.
TEST_F(ButtonTest, FocusFrameKeepsThreePixelsFromTheTopAndBottom) {
  LoadSkin();
  manager->ButtonsOptions()->SetShowFocusRect(true);
  TsButton* b = NewButton({10, 10, 85, 30});
  b->SetAnimatEvents({});
  b->SetCaption(u"W");
  b->SetFocusMargin(6);
  form->Show();
  win::SetFocus(b->Handle());
  Pump();
  ASSERT_TRUE(b->Focused());
  auto face = [&](bool Frame) {
    b->SetShowFocus(Frame);
    b->SkinData()->SetBGChanged(true);
    EXPECT_TRUE(b->PrepareCache());
    std::vector<std::uint32_t> px;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) px.push_back(CachePixel(b, x, y));
    return px;
  };
  const auto without = face(false), with = face(true);
  int top = b->Height(), bottom = -1;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x)
      if (with[static_cast<size_t>(y * b->Width() + x)] != without[static_cast<size_t>(y * b->Width() + x)]) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, b->Height() - 4);
}

TEST_F(ButtonTest, SkinnedDisabledFaceIsBlendedWithTheParent) {
  LoadSkin();
  TsButton* b = NewButton();
  ASSERT_TRUE(b->PrepareCache());
  const std::uint32_t enabled = CachePixel(b, 30, 1);
  b->SetEnabled(false);
  ASSERT_TRUE(b->PrepareCache());
  const std::uint32_t disabled = CachePixel(b, 30, 1);
  EXPECT_NE(disabled, enabled);
  // Enabled, but its action has nothing to run: the disabled face; given something to run, the usual one.
  auto* action = new forms::TAction(form);
  b->SetAction(action);
  b->SetEnabled(true);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), disabled);
  action->OnExecute = [](rtl::TObject*) {};
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(CachePixel(b, 30, 1), enabled);
  b->SetAction(nullptr);
  delete action;
  // Painting copies the cache to the window.
  form->Show();
  Pump();
  b->SkinData()->SetBGChanged(true);
  b->Invalidate();
  Pump();
  EXPECT_FALSE(b->SkinData()->BGChanged);
}

// The skinned face is kept in a cache: a change of an image in the list, or the list being freed, is seen on the
// button at its next painting.
TEST_F(ButtonTest, SkinnedFaceFollowsItsImageList) {
  LoadSkin();
  TsButton* b = NewButton({10, 10, 110, 40});
  TsButton* plain = NewButton({10, 50, 110, 80});  // the same face without an image
  for (TsButton* button : {b, plain}) {
    button->SetAnimatEvents({});
    button->SetCaption(u"");
  }
  forms::TCustomImageList* il = controltest::RedSquareImages(form);
  b->SetImages(il);
  b->SetImageIndex(0);
  form->Show();
  Pump();
  const TRect g = b->GlyphRect();
  const int cx = (g.left + g.right) / 2, cy = (g.top + g.bottom) / 2;
  const std::uint32_t bare = controltest::WindowPixel(plain->Handle(), cx, cy);
  ASSERT_NE(bare, 0xFF0000u);
  ASSERT_EQ(controltest::WindowPixel(b->Handle(), cx, cy), 0xFF0000u);
  std::unique_ptr<forms::TBitmap> blue(new forms::TBitmap);
  blue->SetSize(16, 16);
  blue->Canvas()->Brush()->SetColor(forms::clWhite);
  blue->Canvas()->FillRect({0, 0, 16, 16});
  blue->Canvas()->Brush()->SetColor(forms::clBlue);
  blue->Canvas()->FillRect({4, 4, 12, 12});
  il->Replace(0, blue.get(), nullptr);
  Pump();
  EXPECT_EQ(controltest::WindowPixel(b->Handle(), cx, cy), 0x0000FFu) << "the changed image is shown";
  il->Free();
  Pump();
  EXPECT_EQ(b->Images(), nullptr);
  EXPECT_EQ(controltest::WindowPixel(b->Handle(), cx, cy), bare) << "the freed list's image is gone from the face";
}

// The hover glow's image, shown on a translucent window of its own, must be premultiplied (no channel above the
// alpha) and fully transparent wherever the glow image leaves the place (inside the button, beyond the halo).
// ---- Styles ---------------------------------------------------------------------------------------------------------

// Rows of a cached face that differ from the same face without any text.
std::vector<bool> InkRows(TsButton* b, int Left, int Right) {
  const std::u16string caption = b->Caption(), hint = b->CommandLinkHint();
  EXPECT_TRUE(b->PrepareCache());
  std::vector<std::uint32_t> with;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = Left; x < Right; ++x) with.push_back(GetPixel32(b->SkinData()->CacheBmp(), x, y) & 0xFFFFFF);
  b->SetCaption(u"");
  b->SetCommandLinkHint(u"");
  EXPECT_TRUE(b->PrepareCache());
  std::vector<bool> rows(static_cast<size_t>(b->Height()), false);
  size_t i = 0;
  for (int y = 0; y < b->Height(); ++y)
    for (int x = Left; x < Right; ++x, ++i)
      if (with[i] != (GetPixel32(b->SkinData()->CacheBmp(), x, y) & 0xFFFFFF)) rows[static_cast<size_t>(y)] = true;
  b->SetCaption(caption);
  b->SetCommandLinkHint(hint);
  return rows;
}

TEST_F(ButtonTest, CommandLinkWritesItsHintUnderTheCaptionAfterTheGap) {
  LoadSkin();
  TsButton* b = NewButton({10, 10, 250, 110});
  b->SetAnimatEvents({});
  b->SetStyle(TButtonStyle::bsCommandLink);
  b->SetCaption(u"Подключить");
  b->SetCommandLinkHint(u"Связь с контроллером через модем");
  const TRect caption = b->TextRect();
  // The caption starts right of the place of a 32-pixel glyph, at the top margin.
  EXPECT_EQ(caption.left, 32 + b->ContentMargin() + b->CommandLinkGap());
  EXPECT_EQ(caption.top, b->ContentMargin());
  const std::vector<bool> rows = InkRows(b, caption.left, b->Width() - b->ContentMargin());
  int first = -1, captionEnd = -1, hintStart = -1;
  for (int y = 0; y < b->Height(); ++y) {
    if (!rows[static_cast<size_t>(y)]) continue;
    if (first < 0) first = y;
    if (y < caption.bottom)
      captionEnd = y;
    else if (hintStart < 0)
      hintStart = y;
  }
  EXPECT_GE(first, caption.top);
  ASSERT_GE(hintStart, 0);  // the hint is written
  EXPECT_GE(hintStart, caption.bottom + b->CommandLinkGap());
  EXPECT_LT(captionEnd, caption.bottom);
  // Nothing is written left of the text: the glyph place stays empty without an image.
  const std::vector<bool> left = InkRows(b, 0, caption.left);
  EXPECT_EQ(std::count(left.begin(), left.end(), true), 0);

  // The hint in a font of its own: larger, so it takes more rows.
  b->SetCustomCommandLinkFont(true);
  forms::TFont big;
  big.SetSize(16);
  b->SetCommandLinkFont(&big);
  const std::vector<bool> bigRows = InkRows(b, caption.left, b->Width() - b->ContentMargin());
  EXPECT_GT(std::count(bigRows.begin() + caption.bottom, bigRows.end(), true),
            std::count(rows.begin() + caption.bottom, rows.end(), true));
}

// A drop-down menu that records the button's state while it is open, instead of running a menu loop.
class RecordingMenu : public forms::TPopupMenu {
 public:
  using forms::TPopupMenu::TPopupMenu;
  void Popup(int X, int Y) override {
    ++Opened;
    auto* b = dynamic_cast<TsButton*>(PopupComponent());
    StateWhileOpen = b ? b->CurrentState() : -1;
    At = {X, Y};
  }
  int Opened = 0, StateWhileOpen = -1;
  forms::TPoint At{};
};

TEST_F(ButtonTest, SplitButtonOpensItsMenuOnlyFromTheArrowPart) {
  LoadSkin();
  TsButton* b = NewButton({10, 10, 110, 35});
  b->SetStyle(TButtonStyle::bsSplitButton);
  auto* menu = new RecordingMenu(form);
  b->SetDropDownMenu(menu);
  int clicks = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  auto click = [&](int x) {
    win::SendMessageW(b->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(x, 10));
    win::SendMessageW(b->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(x, 10));
    Pump();
  };
  ASSERT_EQ(b->SplitWidth(), 16);
  click(b->Width() - b->SplitWidth() - 2);  // the caption part: an ordinary press
  EXPECT_EQ(menu->Opened, 0);
  EXPECT_EQ(clicks, 1);
  click(b->Width() - b->SplitWidth() + 2);
  EXPECT_EQ(menu->Opened, 1);
  EXPECT_EQ(menu->StateWhileOpen, 2);  // pressed while the menu is open
  EXPECT_EQ(menu->PopupComponent(), b);
  const forms::TPoint corner = b->ClientToScreen({0, 0});
  EXPECT_EQ(menu->At.x, corner.x);
  EXPECT_EQ(menu->At.y, corner.y + b->Height());
  EXPECT_NE(b->CurrentState(), 2);  // and no longer once it closed
  // A push button has no arrow part.
  b->SetStyle(TButtonStyle::bsPushButton);
  click(b->Width() - 2);
  EXPECT_EQ(menu->Opened, 1);
}

TEST_F(ButtonTest, ElevationRequiredShowsTheShieldInTheGlyphPlace) {
  LoadSkin();
  TsButton* b = NewButton({10, 10, 110, 35});
  b->SetAnimatEvents({});
  b->SetCaption(u"Записать");
  ASSERT_TRUE(b->PrepareCache());
  b->SetElevationRequired(true);
  const TRect g = b->GlyphRect();
  EXPECT_EQ(g.right - g.left, 16);
  EXPECT_EQ(g.bottom - g.top, 16);
  EXPECT_GE(b->TextRect().left, g.right);  // the caption moves right of it
  ASSERT_TRUE(b->PrepareCache());
  // The shield's slate body and its light middle band.
  int slate = 0, light = 0;
  for (int y = g.top; y < g.bottom; ++y)
    for (int x = g.left; x < g.right; ++x) {
      const std::uint32_t p = CachePixel(b, x, y);
      const int r = p >> 16, gr = (p >> 8) & 0xFF, bl = p & 0xFF;
      slate += bl > r + 30 && r < 0x60;
      light += r > 0xC0 && gr > 0xC8 && bl > 0xD0;
    }
  EXPECT_GT(slate, 20);
  EXPECT_GT(light, 4);
}

TEST_F(ButtonTest, ActionGivesCaptionHintAndEnabledState) {
  LoadSkin();
  TsButton* b = NewButton();
  b->SetAnimatEvents({});
  auto* action = new forms::TAction(form);
  action->SetCaption(u"Опросить");
  action->SetHint(u"Опрос всех устройств");
  action->SetEnabled(false);
  b->SetAction(action);
  EXPECT_EQ(b->Caption(), u"Опросить");
  EXPECT_EQ(b->Hint(), u"Опрос всех устройств");
  EXPECT_FALSE(b->Enabled());
  action->SetEnabled(true);
  action->SetCaption(u"Опрос");
  EXPECT_TRUE(b->Enabled());
  EXPECT_EQ(b->Caption(), u"Опрос");

  // Enabled, but its action has nothing to run: the face is the disabled one.
  ASSERT_TRUE(b->PrepareCache());
  std::vector<std::uint32_t> idle;
  for (int x = 0; x < b->Width(); ++x) idle.push_back(CachePixel(b, x, 1));
  int clicks = 0;
  action->OnExecute = [&](rtl::TObject*) { ++clicks; };
  ASSERT_TRUE(b->PrepareCache());
  std::vector<std::uint32_t> ready;
  for (int x = 0; x < b->Width(); ++x) ready.push_back(CachePixel(b, x, 1));
  EXPECT_NE(idle, ready);
  b->SetEnabled(false);
  ASSERT_TRUE(b->PrepareCache());
  std::vector<std::uint32_t> disabled;
  for (int x = 0; x < b->Width(); ++x) disabled.push_back(CachePixel(b, x, 1));
  EXPECT_EQ(idle, disabled);
  b->SetEnabled(true);

  // A click runs the action; the action's update message sets the enabled state again.
  win::SendMessageW(b->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  win::SendMessageW(b->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(clicks, 1);
  b->SetEnabled(false);
  b->Perform(forms::CM_ACTIONUPDATE, 0, 0);
  EXPECT_TRUE(b->Enabled());
  // Freed, the action leaves the button unlinked.
  action->Free();
  EXPECT_EQ(b->Action(), nullptr);
}

TEST_F(ButtonTest, ActionSuppliesTheImageIndexThatIsThenNotStored) {
  TsButton* b = NewButton();
  b->SetImages(NewImages(3));
  auto* action = new forms::TAction(form);
  action->SetImageIndex(2);
  EXPECT_TRUE(b->IsImageIndexStored()) << "no action: the button's own index";
  b->SetAction(action);
  EXPECT_EQ(b->ImageIndex(), 2);
  EXPECT_EQ(b->CurrentImageIndex(), 2);
  EXPECT_FALSE(b->IsImageIndexStored()) << "the action link gives it";
  action->SetImageIndex(1);
  EXPECT_EQ(b->CurrentImageIndex(), 1);
  b->SetImageIndex(0);  // an index of its own differs from the action's and is kept
  EXPECT_TRUE(b->IsImageIndexStored());
  action->Free();
  EXPECT_TRUE(b->IsImageIndexStored());
}

TEST_F(ButtonTest, CommandLinkFontIsStoredOnlyWhenItDiffersFromADefaultFont) {
  TsButton* b = NewButton();
  form->Font()->SetSize(14);  // the parent's font does not count
  EXPECT_FALSE(b->IsCommandLinkFontStored());
  forms::TFont f;
  f.SetColor(0x0000C0);
  b->SetCommandLinkFont(&f);
  EXPECT_TRUE(b->IsCommandLinkFontStored()) << "the colour is compared";
  f.SetColor(forms::TFont().Color());
  f.SetStyle({forms::TFontStyle::fsBold});
  b->SetCommandLinkFont(&f);
  EXPECT_TRUE(b->IsCommandLinkFontStored());
  forms::TFont plain;
  b->SetCommandLinkFont(&plain);
  EXPECT_FALSE(b->IsCommandLinkFontStored());
}

TEST_F(ButtonTest, DefaultLookFollowsTheFocusAndEnterStillClicks) {
  TsButton* ok = NewButton({10, 10, 85, 35});
  TsButton* other = NewButton({10, 50, 85, 75});
  ok->SetDefault(true);
  int clicks = 0;
  ok->OnClick = [&](rtl::TObject*) { ++clicks; };
  auto corner = [&](TsButton* b) {
    std::unique_ptr<forms::TBitmap> bmp(new forms::TBitmap);
    bmp->SetSize(b->Width(), b->Height());
    controltest::DrawItem(b, bmp.get(), 0);
    return bmp->Canvas()->Pixels(0, 0);
  };
  const TColor frame = forms::ColorToRGB(forms::clWindowFrame);
  form->Show();
  form->SetActiveControl(ok);
  Pump();
  EXPECT_EQ(corner(ok), frame);
  EXPECT_NE(corner(other), frame);
  form->SetActiveControl(other);  // another button takes the default look while it has the focus
  Pump();
  EXPECT_NE(corner(ok), frame);
  EXPECT_EQ(corner(other), frame);
  form->SetActiveControl(ok);
  Pump();
  ok->Perform(forms::CM_DIALOGKEY, win::VK_RETURN, 0);
  EXPECT_EQ(clicks, 1);
  // The owner asks the button's size for its item.
  win::MEASUREITEMSTRUCT mi{};
  ok->Perform(forms::CN_MEASUREITEM, 0, reinterpret_cast<win::LPARAM>(&mi));
  EXPECT_EQ(mi.itemWidth, 75u);
  EXPECT_EQ(mi.itemHeight, 25u);
}

class GlowTest : public ButtonTest {
 protected:
  // The glow of a button at R with the test skin's BUTTON section given the glow image Descriptor (and Files).
  TBitmap* Glow(const std::string& Descriptor, const std::vector<testskin::File>& Files = {}) {
    testskin::Skin skin = testskin::StandardSkin();
    for (const testskin::File& f : Files) skin.files.push_back(f);
    const std::string section = "[BUTTON]\r\n";
    skin.options.insert(skin.options.find(section) + section.size(),
                        "GLOW=1\r\nGLOWMARGIN=0\r\nGLOW0=" + Descriptor + "\r\n");
    LoadSkin(skin);
    TsButton* b = NewButton();
    EXPECT_TRUE(b->SkinData()->Skinned());
    id = ShowGlow(r, u"BUTTON", u"GLOW", b->SkinData(), b->Handle(), 255, 0);
    return id >= 0 ? GlowEffects[static_cast<size_t>(id)]->AlphaBmp : nullptr;
  }
  void TearDown() override {
    HideGlow(id, false);
    ButtonTest::TearDown();
  }
  // Counts the pixels at full alpha and asserts premultiplied pixels, transparent inside the border widths B.
  static int Opaque(TBitmap* Img, int B) {
    int n = 0;
    for (int y = 0; y < Img->Height(); ++y)
      for (int x = 0; x < Img->Width(); ++x) {
        const std::uint32_t p = GetPixel32(Img, x, y), a = p >> 24;
        if (x >= B && x < Img->Width() - B && y >= B && y < Img->Height() - B) {
          EXPECT_EQ(p, 0u) << x << "," << y;
        }
        for (int k = 0; k < 24; k += 8) EXPECT_LE((p >> k) & 0xFF, a) << x << "," << y;
        n += a == 255;
      }
    return n;
  }
  const TRect r{100, 100, 175, 125};
  int id = -1;
};

TEST_F(GlowTest, AnImageWithAlphaIsPremultipliedAndEmptyInside) {
  // A halo of 8 pixels around an 8 x 8 hole: straight (not premultiplied) colour, alpha falling outward.
  constexpr std::uint32_t kRgb = 0x2080FF;
  TBitmap* img =
      Glow("!GLOW.PNG 1 0 3 0008 0008 0008 0008 01", {{"GLOW.PNG", testskin::Png32(24, 24, [](int x, int y) {
                                                         const int d = std::max({8 - x, x - 15, 8 - y, y - 15, 0});
                                                         const std::uint32_t a = d == 0 ? 0 : 240 - 28 * (d - 1);
                                                         return (a << 24) | kRgb;
                                                       })}});
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->Width(), 75 + 16);
  Opaque(img, 8);
  // The outermost ring is the faintest: the halo's colour at its alpha.
  const std::uint32_t edge = GetPixel32(img, img->Width() / 2, 0);
  EXPECT_EQ(edge >> 24, 240u - 28 * 7);
  EXPECT_NEAR(static_cast<int>(edge & 0xFF), 0xFF * 44 / 255, 2);
}

TEST_F(GlowTest, AMaskedImageShowsThroughItsMaskPremultiplied) {
  // The button's first frame of the master bitmap: its mask takes the image inside a 1-pixel edge.
  TBitmap* img = Glow("^0000^0016^0020^0056^0006^0006^0006^0006^1^1^00");
  ASSERT_NE(img, nullptr);
  EXPECT_GT(Opaque(img, 6), 0);
}

}  // namespace
