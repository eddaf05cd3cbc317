// The skinned group box and radio group: caption layout, the classic frame without a skin, the caption's check box
// and the children it enables, the frame section below the caption line under a skin, and the radio group's
// buttons, columns, index and refused changes.
#include <gtest/gtest.h>

#include <memory>

#include "skin/controls/sGroupBox.h"
#include "tests/skin/controls/support/checkskin.h"

using forms::TRect;
using skin::TacChangeState;
using skin::TsGroupBox;
using skin::TsGroupCaptionLayout;
using skin::TsRadioGroup;

namespace {

class GroupBoxTest : public checktest::CheckForm {
 protected:
  TsRadioGroup* NewGroup(int Items, int Columns, const TRect& R = {10, 10, 210, 110}) {
    auto* g = New<TsRadioGroup>(R);
    g->SetCaption(u"Режим");
    g->SetColumns(Columns);
    for (int i = 0; i < Items; ++i) g->Items()->Add(rtl::IntToStr(i + 1));
    return g;
  }
};

// A skin's caption width grows and shrinks with the box while a manager rescales it; without a skin it stays.
TEST_F(GroupBoxTest, CaptionWidthIsScaledWithTheBoxUnderASkin) {
  for (bool skinned : {false, true}) {  // the manager, once made, stays for the rest of the test
    Start(skinned);
    auto* g = New<TsGroupBox>({0, 0, 200, 100});
    g->SetCaptionWidth(60);
    g->ScaleTo(192);
    EXPECT_EQ(g->CaptionWidth(), skinned ? 120 : 60) << skinned;
    g->ScaleTo(144);
    EXPECT_EQ(g->CaptionWidth(), skinned ? 90 : 60) << skinned;
    g->Free();
    form->Free();
    form = nullptr;
  }
}

TEST_F(GroupBoxTest, CaptionIsPlacedByLayoutWidthAndDirection) {
  Start(false);
  auto* g = New<TsGroupBox>({0, 0, 200, 100});
  g->SetCaption(u"Датчик");
  g->SetCaptionWidth(60);
  struct Case {
    TsGroupCaptionLayout layout;
    forms::TBiDiMode bidi;
    int left;
  } cases[] = {
      {TsGroupCaptionLayout::clTopLeft, forms::TBiDiMode::bdLeftToRight, 8},
      {TsGroupCaptionLayout::clTopRight, forms::TBiDiMode::bdLeftToRight, 200 - 60 - 2 - 6},
      {TsGroupCaptionLayout::clTopCenter, forms::TBiDiMode::bdLeftToRight, 70},
      {TsGroupCaptionLayout::clTopLeft, forms::TBiDiMode::bdRightToLeft, 132},
      {TsGroupCaptionLayout::clTopRight, forms::TBiDiMode::bdRightToLeft, 8},
      // Only a right-to-left alignment exchanges the sides; a right-to-left reading keeps the layout's side.
      {TsGroupCaptionLayout::clTopLeft, forms::TBiDiMode::bdRightToLeftReadingOnly, 8},
      {TsGroupCaptionLayout::clTopRight, forms::TBiDiMode::bdRightToLeftNoAlign, 200 - 60 - 2 - 6},
  };
  for (const Case& c : cases) {
    g->SetCaptionLayout(c.layout);
    g->SetBiDiMode(c.bidi);
    g->CalcCaptionLayout();
    EXPECT_EQ(g->CaptionRect.left, c.left) << static_cast<int>(c.layout) << " " << static_cast<int>(c.bidi);
    EXPECT_EQ(g->CaptionRect.right, c.left + 60);
  }
  // The text is centred in a fixed width; a computed width holds the text exactly.
  g->SetBiDiMode(forms::TBiDiMode::bdLeftToRight);
  g->SetCaptionLayout(TsGroupCaptionLayout::clTopLeft);
  g->CalcCaptionLayout();
  const int tw = g->TextRect.right - g->TextRect.left;
  EXPECT_EQ(g->TextRect.left, 8 + (60 - tw) / 2);
  g->SetCaptionWidth(0);
  g->CalcCaptionLayout();
  EXPECT_EQ(g->CaptionRect.right - g->CaptionRect.left, tw);
  EXPECT_EQ(g->TopRect, (TRect{0, 0, 200, g->CaptionHeight / 2}));
}

TEST_F(GroupBoxTest, CaptionOffsetLiftsTheCaptionOrLowersTheClientArea) {
  Start(false);
  auto* g = New<TsGroupBox>({0, 0, 200, 100});
  g->SetCaption(u"Выходы");
  auto* child = New<forms::TPanel>({0, 0, 10, 10}, g);
  child->SetAlign(forms::TAlign::alClient);
  const int top = child->Top();
  g->SetCaptionYOffset(10);
  EXPECT_EQ(child->Top(), top + 10);
  g->SetCaptionYOffset(-6);
  g->CalcCaptionLayout();
  EXPECT_EQ(g->CaptionRect.top, -6);
  EXPECT_EQ(child->Top(), top - 6);
}

TEST_F(GroupBoxTest, StandardLookDrawsTheClassicFrameBelowTheCaptionLine) {
  Start(false);
  auto* g = New<TsGroupBox>({0, 0, 200, 100});
  g->SetCaption(u"Управление");
  std::unique_ptr<forms::TBitmap> bmp(Strip(200, 100, {0xFF00FF}));
  g->PaintToDC(bmp->Canvas()->Handle());
  const int line = g->CaptionMargin()->Top() + g->CaptionHeight / 2 - 1;
  const std::uint32_t shadow = forms::ColorToRGB(forms::clBtnShadow), light = forms::ColorToRGB(forms::clBtnHighlight);
  auto rgb = [](forms::TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  EXPECT_EQ(Rgb(bmp.get(), 150, line), rgb(shadow));
  EXPECT_EQ(Rgb(bmp.get(), 150, line + 1), rgb(light));
  EXPECT_EQ(Rgb(bmp.get(), 0, 50), rgb(shadow));
  EXPECT_EQ(Rgb(bmp.get(), 1, 50), rgb(light));
  // The band behind the caption hides the line.
  EXPECT_EQ(Rgb(bmp.get(), g->CaptionRect.left - 1, line), rgb(forms::ColorToRGB(form->Color())));
  EXPECT_EQ(Rgb(bmp.get(), 150, 0), 0xFF00FFu);  // nothing above the frame
}

TEST_F(GroupBoxTest, StandardRadioGroupOnScreenShowsItsFrameAndButtons) {
  Start(false);
  TsRadioGroup* g = NewGroup(2, 2);
  g->SetItemIndex(1);
  g->CalcCaptionLayout();
  const int line = g->CaptionMargin()->Top() + g->CaptionHeight / 2 - 1;
  auto rgb = [](forms::TColor c) {
    c = forms::ColorToRGB(c);
    return static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  };
  EXPECT_EQ(ScreenPixel(g, 0, 60), rgb(forms::clBtnShadow));
  EXPECT_EQ(ScreenPixel(g, 100, line), rgb(forms::clBtnShadow));
  EXPECT_EQ(ScreenPixel(g, 100, line + 1), rgb(forms::clBtnHighlight));
  // The buttons are the platform's radio buttons, inside the frame.
  skin::TsGroupButton* b = g->GetButtons(1);
  EXPECT_GT(b->Left(), 1);
  EXPECT_GT(b->Top(), line);
  EXPECT_LE(b->Left() + b->Width(), g->Width() - 2);
  EXPECT_TRUE(b->Checked());
}

TEST_F(GroupBoxTest, CaptionCheckBoxTogglesAndSetsTheChildrensState) {
  Start(false);
  auto* g = New<TsGroupBox>({0, 0, 200, 100});
  g->SetCaption(u"Ротация");
  auto* child = New<forms::TPanel>({10, 30, 60, 60}, g);
  g->SetAutoChildrenStates(TacChangeState::csAsNotChecked);
  g->SetCheckBoxVisible(true);
  int changes = 0;
  g->OnCheckBoxChanged = [&](rtl::TObject*) { ++changes; };
  g->CalcCaptionLayout();
  const TRect c = g->CheckBoxRect;
  EXPECT_EQ(c.right - c.left, 13);
  EXPECT_EQ(c.left, g->CaptionRect.left);
  Click(g, (c.left + c.right) / 2, (c.top + c.bottom) / 2);
  EXPECT_TRUE(g->Checked());
  EXPECT_FALSE(child->Enabled());
  EXPECT_EQ(changes, 1);
  Click(g, 150, 60);  // outside the caption
  EXPECT_TRUE(g->Checked());
  g->SetAutoChildrenStates(TacChangeState::csAsChecked);
  g->SetChecked(false);
  EXPECT_FALSE(child->Enabled());
  g->SetChecked(true);
  EXPECT_TRUE(child->Enabled());
}

TEST_F(GroupBoxTest, SkinnedFrameSectionStartsBelowTheCaptionLine) {
  Start(true);
  auto* g = New<TsGroupBox>({10, 10, 210, 110});
  g->SetCaption(u"Уровни");
  ASSERT_TRUE(g->SkinData()->Skinned());
  EXPECT_EQ(g->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetDefaultSection), 0),
            1 + manager->GetSkinIndex(u"GROUPBOX"));
  ASSERT_TRUE(g->PrepareCache());
  forms::TBitmap* cache = g->SkinData()->CacheBmp();
  const std::uint32_t section = ((checktest::kGroupBoxColor & 0xFF) << 16) | (checktest::kGroupBoxColor & 0xFF00) |
                                ((checktest::kGroupBoxColor >> 16) & 0xFF);
  EXPECT_EQ(Rgb(cache, 100, 80), section);
  EXPECT_EQ(Rgb(cache, 100, g->TopRect.bottom), section);
  EXPECT_NE(Rgb(cache, 100, g->TopRect.bottom - 1), section);
  EXPECT_NE(Rgb(cache, 100, 0), section);
}

TEST_F(GroupBoxTest, ChildrenOfASkinnedGroupBoxPaintOverItsSection) {
  Start(true);
  auto* g = New<TsGroupBox>({10, 10, 210, 110});
  g->SetCaption(u"Выходы");
  auto* box = New<skin::TsCheckBox>({10, 40, 110, 60}, g);
  box->SetAutoSize(false);
  box->SetBounds(10, 40, 100, 20);
  ASSERT_TRUE(box->SkinData()->Skinned());
  ASSERT_TRUE(box->PrepareCache());
  const std::uint32_t section = ((checktest::kGroupBoxColor & 0xFF) << 16) | (checktest::kGroupBoxColor & 0xFF00) |
                                ((checktest::kGroupBoxColor >> 16) & 0xFF);
  EXPECT_TRUE(Blended(Rgb(box->SkinData()->CacheBmp(), 90, 2), section));  // the see-through box shows the frame
}

TEST_F(GroupBoxTest, SkinnedCaptionCheckBoxFollowsHoverAndPress) {
  Start(true);
  auto* g = New<TsGroupBox>({10, 10, 210, 110});
  g->SetCaption(u"Ротация");
  g->SetCheckBoxVisible(true);
  ASSERT_TRUE(g->PrepareCache());
  const TRect c = g->CheckBoxRect;
  ASSERT_EQ(c.right - c.left, 16);  // the skin's check image
  const int x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
  auto shown = [&] { return Rgb(g->SkinData()->CacheBmp(), x, y); };
  EXPECT_TRUE(Blended(shown(), testskin::CheckImageColor(0, 0)));
  win::SendMessageW(g->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(x, y));
  EXPECT_TRUE(g->CheckHot);
  RunFor(300);  // the fade runs out on the animation timer
  EXPECT_TRUE(Blended(shown(), testskin::CheckImageColor(0, 1)));
  win::SendMessageW(g->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(x, y));
  EXPECT_TRUE(Blended(shown(), testskin::CheckImageColor(0, 2)));
  win::SendMessageW(g->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(x, y));
  EXPECT_TRUE(g->Checked());
  EXPECT_TRUE(Blended(shown(), testskin::CheckImageColor(1, 1)));
  win::SendMessageW(g->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(150, 90));
  RunFor(500);
  EXPECT_FALSE(g->CheckHot);
  EXPECT_TRUE(Blended(shown(), testskin::CheckImageColor(1, 0)));
}

// A skinned box given nothing to paint while a freely placed child lies over it waits for its children's next update
// call and paints then; with room to paint, or only aligned or hidden children, it paints at once.
TEST_F(GroupBoxTest, SkinnedBoxWithNothingToPaintUnderAFreeChildWaitsForTheUpdateCall) {
  Start(true);
  struct Case {
    forms::TAlign align;
    bool visible, clipped, waits;
  };
  for (const Case& c :
       {Case{forms::TAlign::alNone, true, true, true}, Case{forms::TAlign::alClient, true, true, false},
        Case{forms::TAlign::alNone, false, true, false}, Case{forms::TAlign::alNone, true, false, false}}) {
    auto* g = New<TsGroupBox>({10, 10, 210, 110});
    g->SetCaption(u"Каналы");
    auto* child = New<skin::TsCheckBox>({10, 40, 110, 60}, g);
    child->SetAlign(c.align);
    child->SetVisible(c.visible);
    std::unique_ptr<forms::TBitmap> bmp(Strip(200, 100, {0xFF00FF}));
    const win::HDC dc = bmp->Canvas()->Handle();
    if (c.clipped) win::IntersectClipRect(dc, 0, 0, 0, 0);
    g->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc), 0);
    EXPECT_EQ(g->SkinData()->FUpdating, c.waits) << static_cast<int>(c.align) << c.visible << c.clipped;
    g->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcParentUpdated), 0);
    EXPECT_FALSE(g->SkinData()->FUpdating);
    g->Free();
  }
}

// ---- Radio group ---------------------------------------------------------------------------------------------------------

TEST_F(GroupBoxTest, RadioGroupArrangesItemsInColumns) {
  Start(false);
  TsRadioGroup* g = NewGroup(5, 2);
  ASSERT_EQ(g->ButtonCount(), 5);
  // Three rows: buttons 1 to 3 in the first column, 4 and 5 in the second.
  for (int i : {0, 1, 2}) EXPECT_EQ(g->GetButtons(i)->Left(), g->GetButtons(0)->Left());
  EXPECT_GT(g->GetButtons(3)->Left(), g->GetButtons(0)->Left());
  EXPECT_EQ(g->GetButtons(4)->Left(), g->GetButtons(3)->Left());
  EXPECT_EQ(g->GetButtons(4)->Top(), g->GetButtons(1)->Top());
  EXPECT_EQ(g->GetButtons(3)->Top(), g->GetButtons(0)->Top());
  EXPECT_EQ(g->GetButtons(0)->Width(), (200 - 10) / 2);
  EXPECT_TRUE(g->GetButtons(4)->Visible());
  // The columns run from the right only for a right-to-left alignment.
  const int first = g->GetButtons(0)->Left(), second = g->GetButtons(3)->Left();
  const struct {
    forms::TBiDiMode mode;
    int first, second;
  } sides[] = {{forms::TBiDiMode::bdRightToLeft, 200 - first - (200 - 10) / 2, 200 - second - (200 - 10) / 2},
               {forms::TBiDiMode::bdRightToLeftReadingOnly, first, second},
               {forms::TBiDiMode::bdRightToLeftNoAlign, first, second},
               {forms::TBiDiMode::bdLeftToRight, first, second}};
  for (const auto& s : sides) {
    g->SetBiDiMode(s.mode);
    g->ArrangeButtons();
    EXPECT_EQ(g->GetButtons(0)->Left(), s.first) << static_cast<int>(s.mode);
    EXPECT_EQ(g->GetButtons(3)->Left(), s.second) << static_cast<int>(s.mode);
  }
  struct Case {
    int set, stored;
  } columns[] = {{20, 16}, {0, 1}, {-3, 1}, {8, 8}};
  for (const Case& c : columns) {
    g->SetColumns(c.set);
    EXPECT_EQ(g->Columns(), c.stored) << c.set;
  }
  g->Items()->Delete(4);
  EXPECT_EQ(g->ButtonCount(), 4);
}

TEST_F(GroupBoxTest, RadioGroupIndexIsClampedAndSelectsItsButton) {
  Start(false);
  TsRadioGroup* g = NewGroup(3, 1);
  int clicks = 0, changes = 0;
  g->OnClick = [&](rtl::TObject*) { ++clicks; };
  g->OnChange = [&](rtl::TObject*) { ++changes; };
  struct Case {
    int set, stored;
  } cases[] = {{7, 2}, {-5, -1}, {1, 1}};
  for (const Case& c : cases) {
    g->SetItemIndex(c.set);
    EXPECT_EQ(g->ItemIndex(), c.stored) << c.set;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g->GetButtons(i)->Checked(), i == c.stored) << c.set;
  }
  EXPECT_EQ(clicks, 2);  // selecting from code clicks, as the class library's radio group does
  EXPECT_EQ(changes, 3);
  // Fewer items: the index follows the last one.
  g->SetItemIndex(2);
  g->Items()->Delete(2);
  EXPECT_EQ(g->ItemIndex(), 1);
}

class RadioGroupVeto : public GroupBoxTest {
 protected:
  void Run(bool Skinned) {
    Start(Skinned);
    TsRadioGroup* g = NewGroup(3, 1);
    EXPECT_EQ(g->SkinData()->Skinned(), Skinned);
    g->SetItemIndex(0);
    int asked = 0;
    bool allow = false;
    g->OnChanging = [&](rtl::TObject*, int NewIndex, bool& Allow) {
      ++asked;
      EXPECT_EQ(NewIndex, 2);
      Allow = allow;
    };
    int clicks = 0;
    g->OnClick = [&](rtl::TObject*) { ++clicks; };
    skin::TsGroupButton* third = g->GetButtons(2);
    Click(third, 5, 5);
    Space(third);
    EXPECT_EQ(g->ItemIndex(), 0);
    EXPECT_FALSE(third->Checked());
    EXPECT_TRUE(g->GetButtons(0)->Checked());
    EXPECT_GE(asked, 2);
    EXPECT_EQ(clicks, 0);
    allow = true;
    Click(third, 5, 5);
    EXPECT_EQ(g->ItemIndex(), 2);
    EXPECT_TRUE(third->Checked());
    EXPECT_FALSE(g->GetButtons(0)->Checked());
    EXPECT_EQ(clicks, 1);
  }
};

TEST_F(RadioGroupVeto, RefusedChangeKeepsTheItemWithoutASkin) { Run(false); }
TEST_F(RadioGroupVeto, RefusedChangeKeepsTheItemUnderASkin) { Run(true); }

}  // namespace
