// The skinned check box and radio button: the platform's controls without a skin (with the glyph bitmaps they draw
// themselves, auto size and read-only boxes), and with the test skin their check images by state, pressing and
// toggling by mouse and space key, and selections a radio button's CanModify refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/forms/imglist.h"
#include "platform/win/dialog.h"
#include "skin/controls/sCheckBox.h"
#include "skin/controls/sRadioButton.h"
#include "skin/paint/TextOutput.h"
#include "tests/skin/controls/support/checkskin.h"

using forms::TAlignment;
using forms::TCheckBoxState;
using forms::TRect;
using skin::TsCheckBox;
using skin::TsRadioButton;

namespace {

class CheckBoxTest : public checktest::CheckForm {
 protected:
  TsCheckBox* NewBox(const TRect& R = {10, 10, 110, 30}) {
    auto* b = New<TsCheckBox>(R);
    b->SetAutoSize(false);
    b->SetBoundsRect(R);
    return b;
  }
  // The face as the box builds it in its cache.
  std::uint32_t FacePixel(TsCheckBox* B, int X, int Y) {
    EXPECT_TRUE(B->PrepareCache());
    return Rgb(B->SkinData()->CacheBmp(), X, Y);
  }
};

// ---- Without a skin ------------------------------------------------------------------------------------------------------

TEST_F(CheckBoxTest, ClicksAndTheSpaceKeyToggleUnlessReadOnly) {
  Start(false);
  TsCheckBox* b = NewBox();
  b->SetCaption(u"Опрос");
  int clicks = 0, changes = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  b->OnValueChanged = [&](rtl::TObject*) { ++changes; };
  Click(b, 5, 5);
  EXPECT_TRUE(b->Checked());
  Space(b);
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(changes, 0);  // only a change through SetChecked is reported there
  b->SetReadOnly(true);
  Click(b, 5, 5);
  Space(b);
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(clicks, 2);
  // Code still sets a read-only box, and the value-changed event follows only real changes.
  b->SetChecked(true);
  b->SetChecked(true);
  b->OnChange = nullptr;  // the same event under the console's name
  b->SetChecked(false);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 4);
}

TEST_F(CheckBoxTest, AutoSizeFitsGlyphAndCaption) {
  Start(false);
  auto* b = New<TsCheckBox>({668, 12, 685, 29});
  EXPECT_EQ(b->Width(), 16);  // no caption: the glyph alone
  EXPECT_EQ(b->Height(), 16);
  b->SetMargin(3);
  EXPECT_EQ(b->Width(), 22);
  b->SetCaption(u"Стирать прочитанные сообщения");
  forms::TSize t{};
  skin::GetFontTextSize(b->Font()->Handle(), b->Caption(), 0, t, false, 0, false);
  ASSERT_GT(t.cx, 0);
  EXPECT_EQ(b->Width(), 2 + 2 * 3 + 16 + t.cx + 4);
  EXPECT_EQ(b->Height(), std::max(16, 2 * 3 + t.cy + 4));
  // A caption given before the window exists sizes the box too.
  auto* early = new TsCheckBox(form);
  early->SetCaption(u"Стирать прочитанные сообщения");
  EXPECT_EQ(early->Width(), b->Width() - 2 * 3);  // no margin
  auto* radio = new TsRadioButton(form);
  radio->SetCaption(u"Стирать прочитанные сообщения");
  EXPECT_EQ(radio->Width(), 2 + 16 + t.cx + 4);
  b->SetAutoSize(false);
  b->SetBounds(8, 190, 310, 20);
  EXPECT_EQ(b->Width(), 310);
  EXPECT_EQ(b->Height(), 20);
  // Placed by its parent's OnAlignPosition it takes its caption's size as well; aligned to an edge, the strip's.
  for (const auto& [align, fits] : {std::pair{forms::TAlign::alCustom, true}, {forms::TAlign::alTop, false}}) {
    SCOPED_TRACE(fits ? "placed" : "aligned");
    auto* placed = New<TsCheckBox>({8, 220, 318, 240});
    placed->SetAlign(align);
    placed->SetCaption(u"Стирать прочитанные сообщения");
    EXPECT_EQ(placed->Height() == early->Height(), fits) << placed->Height();
    EXPECT_EQ(placed->Width() == early->Width(), fits) << placed->Width();
  }
}

TEST_F(CheckBoxTest, GlyphStripsGiveTheFrameOfTheLook) {
  EXPECT_EQ(skin::checkface::FrameCount(nullptr), 1);
  std::unique_ptr<forms::TBitmap> strip(Strip(16, 16, {0xFF0000, 0x00FF00, 0x0000FF}));
  std::unique_ptr<forms::TBitmap> wide(Strip(40, 16, {0x808080}));
  EXPECT_EQ(skin::checkface::FrameCount(strip.get()), 3);
  EXPECT_EQ(skin::checkface::FrameCount(wide.get()), 1);
  struct Case {
    int frames;
    bool pressed, normal;
    int frame;
  } cases[] = {{3, false, true, 0}, {3, false, false, 1}, {3, true, false, 2}, {3, true, true, 2},
               {2, true, false, 1}, {1, false, false, 0}, {1, true, false, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(skin::checkface::FrameIndex(c.frames, c.pressed, c.normal), c.frame)
        << c.frames << " frames, pressed " << c.pressed << ", normal " << c.normal;
}

TEST_F(CheckBoxTest, OwnGlyphsAreDrawnWithoutASkinAtTheirSide) {
  Start(false);
  TsCheckBox* b = NewBox({10, 10, 110, 30});
  std::unique_ptr<forms::TBitmap> on(Strip(16, 16, {0xFF0000, 0x00FF00, 0x0000FF}));
  std::unique_ptr<forms::TBitmap> off(Strip(16, 16, {0x202020, 0x404040, 0x606060}));
  b->SetGlyphChecked(on.get());
  b->SetGlyphUnChecked(off.get());
  EXPECT_TRUE(b->HasCustomGlyph());
  EXPECT_EQ(b->CheckRect(), (TRect{0, 2, 16, 18}));
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), 0x202020u));
  b->SetChecked(true);
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), 0xFF0000u));
  // Pressed by the mouse: the third frame.
  win::SendMessageW(b->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), 0x0000FFu));
  win::SendMessageW(b->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  Pump();
  // Caption left of the glyph: the glyph sits Margin from the right edge.
  b->SetMargin(4);
  b->SetAlignment(TAlignment::taLeftJustify);
  EXPECT_EQ(b->CheckRect(), (TRect{80, 2, 96, 18}));
  // A glyph wider than a whole number of frames is one frame.
  std::unique_ptr<forms::TBitmap> wide(Strip(40, 16, {0x808080}));
  b->SetGlyphChecked(wide.get());
  b->SetGlyphUnChecked(wide.get());
  EXPECT_EQ(b->CheckSize().cx, 40);
}

// Only a right-to-left alignment exchanges the sides of glyph and caption; a right-to-left reading alone does not.
TEST_F(CheckBoxTest, OnlyRightToLeftAlignmentPutsTheGlyphOnTheOtherSide) {
  Start(false);
  TsCheckBox* box = NewBox({10, 10, 110, 30});
  auto* radio = New<TsRadioButton>({10, 40, 110, 60});
  radio->SetAutoSize(false);
  radio->SetBoundsRect({10, 40, 110, 60});
  std::unique_ptr<forms::TBitmap> glyph(Strip(16, 16, {0xFF0000}));
  box->SetGlyphChecked(glyph.get());
  box->SetGlyphUnChecked(glyph.get());
  radio->SetGlyphChecked(glyph.get());
  radio->SetGlyphUnChecked(glyph.get());
  const struct {
    forms::TBiDiMode mode;
    int left;
  } cases[] = {{forms::TBiDiMode::bdLeftToRight, 0},
               {forms::TBiDiMode::bdRightToLeft, 84},
               {forms::TBiDiMode::bdRightToLeftNoAlign, 0},
               {forms::TBiDiMode::bdRightToLeftReadingOnly, 0}};
  for (const auto& c : cases) {
    box->SetBiDiMode(c.mode);
    radio->SetBiDiMode(c.mode);
    EXPECT_EQ(box->CheckRect().left, c.left) << static_cast<int>(c.mode);
    EXPECT_EQ(radio->CheckRect().left, c.left) << static_cast<int>(c.mode);
  }
}

TEST_F(CheckBoxTest, ImageListGlyphsFollowTheStateAndAMissingGrayedImageDrawsNothing) {
  Start(false);
  TsCheckBox* b = NewBox();
  auto* list = new forms::TCustomImageList(16, 16, form);
  for (std::uint32_t c : {0x0000FFu, 0x00FF00u}) {
    std::unique_ptr<forms::TBitmap> bmp(Strip(16, 16, {c}));
    list->Add(bmp.get(), nullptr);
  }
  b->SetImages(list);
  b->SetImgUnchecked(0);
  b->SetImgChecked(1);
  b->SetImgGrayed(-1);
  const std::uint32_t back = FacePixel(b, 60, 2);
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), 0x0000FFu));
  b->SetChecked(true);
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), 0x00FF00u));
  b->SetAllowGrayed(true);
  b->SetState(TCheckBoxState::cbGrayed);
  EXPECT_EQ(FacePixel(b, 8, 10), back);
  list->Free();  // the box forgets a freed list
  EXPECT_EQ(b->Images(), nullptr);
  EXPECT_FALSE(b->HasCustomGlyph());
}

// ---- With the test skin ---------------------------------------------------------------------------------------------------

TEST_F(CheckBoxTest, SkinnedBoxShowsTheSkinsImageForStateAndLook) {
  Start(true);
  TsCheckBox* b = NewBox();
  ASSERT_TRUE(b->SkinData()->Skinned());
  EXPECT_EQ(b->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetDefaultSection), 0),
            1 + manager->GetSkinIndex(u"CHECKBOX"));
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), testskin::CheckImageColor(0, 0)));
  b->SetChecked(true);
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), testskin::CheckImageColor(1, 0)));
  b->SetAllowGrayed(true);
  b->SetState(TCheckBoxState::cbGrayed);
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), testskin::CheckImageColor(2, 0)));
  // The box presses itself: the pressed frame while the button is down.
  win::SendMessageW(b->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  EXPECT_EQ(b->CurrentState(), 2);
  EXPECT_TRUE(Blended(FacePixel(b, 8, 10), testskin::CheckImageColor(2, 2)));
  win::SendMessageW(b->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(b->State(), TCheckBoxState::cbChecked);  // grayed -> checked
  EXPECT_NE(b->CurrentState(), 2);
  // Caption on the left: the skin image sits Margin from the right edge.
  b->SetMargin(3);
  b->SetAlignment(TAlignment::taLeftJustify);
  EXPECT_TRUE(Blended(FacePixel(b, 100 - 3 - 8, 10), testskin::CheckImageColor(1, b->CurrentState())));
}

TEST_F(CheckBoxTest, SkinnedBoxTogglesByMouseAndSpaceAndReadOnlyOnlyReportsTheMouseUp) {
  Start(true);
  TsCheckBox* b = NewBox();
  int clicks = 0, ups = 0;
  b->OnClick = [&](rtl::TObject*) { ++clicks; };
  b->OnMouseUp = [&](rtl::TObject*, forms::TMouseButton, forms::TShiftState, int, int) { ++ups; };
  Click(b, 5, 5);
  EXPECT_TRUE(b->Checked());
  Space(b);
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ups, 1);
  b->SetReadOnly(true);
  Click(b, 5, 5);
  Space(b);
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(ups, 2);
  EXPECT_EQ(b->CurrentState(), 0);
}

TEST_F(CheckBoxTest, DisabledBoxIsBlendedWithTheBackground) {
  Start(true);
  TsCheckBox* b = NewBox();
  const std::uint32_t back = FacePixel(b, 60, 2), glyph = FacePixel(b, 8, 10);
  b->SetEnabled(false);
  const std::uint32_t dim = FacePixel(b, 8, 10);
  EXPECT_TRUE(Blended(FacePixel(b, 60, 2), back));
  // Every channel of the glyph moved toward the background, none past it.
  for (int shift : {0, 8, 16}) {
    const int g = (glyph >> shift) & 0xFF, d = (dim >> shift) & 0xFF, k = (back >> shift) & 0xFF;
    EXPECT_LE(std::abs(d - k), std::abs(g - k)) << shift;
    EXPECT_LE(std::min(g, k), d) << shift;
    EXPECT_LE(d, std::max(g, k)) << shift;
  }
  EXPECT_NE(dim, glyph);
}

TEST_F(CheckBoxTest, SkinnedBoxAutoSizesToTheSkinsImage) {
  Start(true);
  auto* b = New<TsCheckBox>({10, 10, 200, 40});
  EXPECT_EQ(b->Width(), 16);
  EXPECT_EQ(b->Height(), 16);
}

// The first and last rows of a caption's letters, looked for right of the glyph: rows holding a pixel unlike the
// top-right one (the background).
std::pair<int, int> InkRows(win::HDC DC, int W, int H) {
  const win::COLORREF back = win::GetPixel(DC, W - 1, 0);
  int first = -1, last = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 22; x < W; ++x)
      if (win::GetPixel(DC, x, y) != back) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

// A skinned box's caption sits one row above where the standard look writes it.
TEST_F(CheckBoxTest, SkinnedCaptionsSitARowAboveTheStandardLooks) {
  Start(true);
  const rtl::String caption = u"Опрос";
  auto check = [&](auto* B, bool Radio, int H) {
    B->SetAutoSize(false);
    B->SetCaption(caption);
    B->SetBoundsRect(TRect{10, 10, 110, 10 + H});
    ASSERT_EQ(B->Height(), H);
    Pump();
    B->Invalidate();
    win::UpdateWindow(B->Handle());
    const win::HDC dc = win::GetDC(B->Handle());
    const std::pair<int, int> skinned = InkRows(dc, 100, H);
    win::ReleaseDC(B->Handle(), dc);
    // The standard look of the same box, font and caption.
    std::unique_ptr<forms::TBitmap> standard(skin::NewBitmap32(100, H));
    forms::TCanvas* c = standard->Canvas();
    c->Font()->Assign(B->Font());
    c->Brush()->SetColor(forms::clWhite);
    c->FillRect(TRect{0, 0, 100, H});
    win::CheckButtonLook look;
    look.radio = Radio;
    win::DrawCheckButton(c->Handle(), win::RECT{0, 0, 100, H}, caption, look);
    const std::pair<int, int> plain = InkRows(c->Handle(), 100, H);
    EXPECT_EQ(skinned, std::make_pair(plain.first - 1, plain.second - 1));
    delete B;
  };
  for (int h : {16, 20, 25, 30}) {
    SCOPED_TRACE(testing::Message() << "height " << h);
    check(New<TsCheckBox>({10, 10, 110, 10 + h}), false, h);
    check(New<TsRadioButton>({10, 10, 110, 10 + h}), true, h);
  }
}

// ---- Radio buttons ------------------------------------------------------------------------------------------------------

TEST_F(CheckBoxTest, RadioButtonsOfAParentAreExclusiveAndReadOnlyRefusesTheClick) {
  Start(false);
  auto* a = New<TsRadioButton>({10, 10, 110, 30});
  auto* b = New<TsRadioButton>({10, 40, 110, 60});
  a->SetAutoSize(false);
  b->SetAutoSize(false);
  int changes = 0;
  a->OnValueChanged = [&](rtl::TObject*) { ++changes; };
  b->OnValueChanged = [&](rtl::TObject*) { ++changes; };
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(changes, 3);
  Click(a, 5, 5);
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  b->SetReadOnly(true);
  Click(b, 5, 5);
  EXPECT_FALSE(b->Checked());
  // Without a skin and a glyph of its own the glyph is the platform's 16 x 16 box at the corner.
  b->SetMargin(5);
  b->SetAlignment(TAlignment::taLeftJustify);
  EXPECT_EQ(b->CheckRect(), (TRect{0, 0, 16, 16}));
}

// A radio button whose CanModify says no.
struct RefusingRadio : TsRadioButton {
  using TsRadioButton::TsRadioButton;
  bool CanModify() override { return allow; }
  bool allow = false;
};

class RefusingRadioTest : public CheckBoxTest {
 protected:
  void Run(bool Skinned) {
    Start(Skinned);
    auto* r = New<RefusingRadio>({10, 10, 110, 30});
    r->SetAutoSize(false);
    int ups = 0;
    r->OnMouseUp = [&](rtl::TObject*, forms::TMouseButton, forms::TShiftState, int, int) { ++ups; };
    EXPECT_EQ(r->SkinData()->Skinned(), Skinned);
    Click(r, 5, 5);
    Space(r);
    EXPECT_FALSE(r->Checked());
    EXPECT_EQ(ups, 1);  // the mouse-up is reported even though nothing changed
    r->allow = true;
    Click(r, 5, 5);
    EXPECT_TRUE(r->Checked());
  }
};

TEST_F(RefusingRadioTest, RefusedSelectionKeepsTheButtonUncheckedWithoutASkin) { Run(false); }
TEST_F(RefusingRadioTest, RefusedSelectionKeepsTheButtonUncheckedUnderASkin) { Run(true); }

TEST_F(CheckBoxTest, SkinnedRadioButtonPrintsItsSkinnedFace) {
  Start(true);
  auto* r = New<TsRadioButton>({10, 10, 110, 30});
  r->SetAutoSize(false);
  r->SetBounds(10, 10, 100, 20);
  ASSERT_TRUE(r->SkinData()->Skinned());
  auto printed = [&] {
    std::unique_ptr<forms::TBitmap> bmp(Strip(100, 20, {0xFF00FF}));
    r->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return Rgb(bmp.get(), 8, 10);
  };
  EXPECT_EQ(r->CheckRect(), (TRect{0, 2, 16, 18}));
  EXPECT_TRUE(Blended(printed(), testskin::CheckImageColor(3, 0)));
  r->SetChecked(true);
  EXPECT_TRUE(Blended(printed(), testskin::CheckImageColor(4, 0)));
}

// A check given to a skinned radio button while the mouse holds it shows at once, before the button is let go.
TEST_F(CheckBoxTest, SkinnedRadioButtonShowsACheckGivenWhileItIsHeld) {
  Start(true);
  auto* r = New<TsRadioButton>({10, 10, 110, 30});
  r->SetAutoSize(false);
  r->SetBounds(10, 10, 100, 20);
  Pump();
  auto shown = [&] {
    win::HDC dc = win::GetDC(r->Handle());
    const win::COLORREF c = win::GetPixel(dc, 8, 10);
    win::ReleaseDC(r->Handle(), dc);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  win::SendMessageW(r->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  RunFor(1000);  // the press has faded in
  ASSERT_TRUE(Blended(shown(), testskin::CheckImageColor(3, 2)));
  win::SendMessageW(r->Handle(), win::BM_SETCHECK, win::BST_CHECKED, 0);
  EXPECT_TRUE(r->Checked());
  EXPECT_TRUE(Blended(shown(), testskin::CheckImageColor(4, 2)));
  win::SendMessageW(r->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
}

// A new margin moves the glyph of a skinned radio button on its next painting, not only after the next state change.
TEST_F(CheckBoxTest, SkinnedRadioButtonRebuildsItsFaceForANewMargin) {
  Start(true);
  auto* r = New<TsRadioButton>({10, 10, 110, 30});
  r->SetAutoSize(false);
  r->SetBounds(10, 10, 100, 20);
  r->SetAlignment(forms::TLeftRight::taLeftJustify);  // the glyph at the right edge, inside the margin
  auto printed = [&](int X) {
    std::unique_ptr<forms::TBitmap> bmp(Strip(100, 20, {0xFF00FF}));
    r->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return Rgb(bmp.get(), X, 10);
  };
  EXPECT_TRUE(Blended(printed(92), testskin::CheckImageColor(3, 0)));
  r->SetMargin(40);
  EXPECT_EQ(r->CheckRect().left, 44);
  EXPECT_TRUE(Blended(printed(52), testskin::CheckImageColor(3, 0)));
  EXPECT_FALSE(Blended(printed(92), testskin::CheckImageColor(3, 0)));
}

// A skinned radio button with no parent to ask builds its face over its colour, not over its last face: a caption
// taken away leaves nothing behind.
TEST_F(CheckBoxTest, SkinnedRadioButtonWithoutParentBuildsItsFaceAfresh) {
  Start(true);
  std::unique_ptr<TsRadioButton> r(new TsRadioButton(nullptr));
  r->AfterConstruction();
  r->SetAutoSize(false);
  r->SetBounds(10, 10, 100, 20);
  r->SkinData()->SetCustomFont(true);
  r->Font()->SetColor(forms::clWhite);
  ASSERT_TRUE(r->SkinData()->Skinned());
  auto caption = [&] {
    EXPECT_TRUE(r->PrepareCache());
    forms::TBitmap* cache = r->SkinData()->CacheBmp();
    int white = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 20; x < 100; ++x) white += Rgb(cache, x, y) == 0xFFFFFF;
    return white;
  };
  r->SetCaption(u"WWWWWW");
  EXPECT_GT(caption(), 0);
  r->SetCaption(u"");
  EXPECT_EQ(caption(), 0);
}

// The see-through corners of a skinned radio button show its parent as it is at each painting, also when the face
// itself is not rebuilt.
TEST_F(CheckBoxTest, SkinnedRadioButtonsCornersShowTheParentAtEachPainting) {
  Start(true, "[CORNERED]\r\nPARENTCLASS=CHECKBOX\r\nBORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n");
  form->SetColor(0x00FF00);
  auto* r = New<TsRadioButton>({10, 10, 110, 30});
  r->SetAutoSize(false);
  r->SetBounds(10, 10, 100, 20);
  r->SkinData()->SetSkinSection(u"CORNERED");
  auto corner = [&] {
    std::unique_ptr<forms::TBitmap> bmp(Strip(100, 20, {0xFF00FF}));
    r->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return Rgb(bmp.get(), 99, 19);
  };
  EXPECT_EQ(corner(), 0x00FF00u);
  form->SetColor(0x0000FF);
  EXPECT_FALSE(r->SkinData()->BGChanged);
  EXPECT_EQ(corner(), 0xFF0000u);
}

}  // namespace
