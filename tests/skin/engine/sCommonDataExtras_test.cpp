// The objects hanging off a control's skin data: the bound caption label and where it goes, the scroll-bar
// metric overrides, and the outer effect a child paints into its parent's image.
#include <gtest/gtest.h>

#include <utility>

#include "platform/forms/containers.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/TextOutput.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/skinnedcontrol.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using CL = TsCaptionLayout;

namespace {

class BoundLabel : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    form = new forms::TForm(forms::Application);
    form->SetBounds(0, 0, 400, 300);
    form->HandleNeeded();
  }
  // A panel standing in for an edit, with or without a border, and its bound label made active.
  forms::TPanel* Owner(forms::TBorderStyle Border, const TRect& R = {100, 80, 180, 104}) {
    auto* p = new forms::TPanel(form);
    p->SetBorderStyle(Border);
    p->SetBevelOuter(forms::TPanelBevel::bvNone);
    p->SetParent(form);
    p->SetBoundsRect(R);
    p->SetName(u"Field" + rtl::IntToStr(++count));
    p->HandleNeeded();
    return p;
  }
  TsBoundLabel* LabelFor(forms::TPanel* P, CL Layout) {
    auto* b = new TsBoundLabel(P, nullptr);
    labels.emplace_back(b);
    b->SetCaption(u"Name:");
    b->SetLayout(Layout);
    b->SetActive(true);
    return b;
  }
  int Spacing(forms::TControl* C) { return GetSkinDataOf(nullptr, C)->Spacing; }

  forms::TForm* form = nullptr;
  std::vector<std::unique_ptr<TsBoundLabel>> labels;
  int count = 0;
};

TEST_F(BoundLabel, PlacedAroundTheControlByLayout) {
  forms::TPanel* p = Owner(forms::TBorderStyle::bsNone);
  const int S = Spacing(p);
  struct Case {
    CL layout;
    int Off, Ind;
  } cases[] = {{CL::sclLeft, 2, 4},  {CL::sclTopLeft, 2, 4},  {CL::sclTopCenter, 0, 1}, {CL::sclBottomRight, 3, 2},
               {CL::sclRight, 1, 5}, {CL::sclRightTop, 2, 0}, {CL::sclLeftLeft, 2, 4},  {CL::sclRightRight, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    TsBoundLabel* b = LabelFor(p, c.layout);
    b->SetOffset(c.Off);
    b->SetIndent(c.Ind);
    forms::TLabel* l = b->TheLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Parent(), form);
    EXPECT_EQ(l->Caption(), u"Name:");
    const int w = l->Width(), h = l->Height(), H2 = (24 - h) / 2;
    ASSERT_GT(w, 0);
    switch (c.layout) {
      case CL::sclLeft:
        EXPECT_EQ(l->BoundsRect(), (TRect{100 - w - S - c.Ind, 80 + H2 + c.Off, 100 - S - c.Ind, 80 + H2 + c.Off + h}));
        EXPECT_EQ(l->Alignment(), forms::TAlignment::taRightJustify);
        break;
      case CL::sclTopLeft:
        EXPECT_EQ(l->BoundsRect().left, 100 + c.Off);
        EXPECT_EQ(l->BoundsRect().bottom, 80 - c.Ind);
        break;
      case CL::sclTopCenter: EXPECT_EQ(l->Left(), 100 + (80 - w) / 2); break;
      case CL::sclBottomRight:
        EXPECT_EQ(l->BoundsRect().right, 180 + c.Off);
        EXPECT_EQ(l->Top(), 104 + c.Ind);
        break;
      case CL::sclRight:
        EXPECT_EQ(l->Left(), S + 180 + c.Ind);
        EXPECT_EQ(l->Top(), 80 + H2 - 1 + c.Off);
        break;
      case CL::sclRightTop: EXPECT_EQ(l->Top(), 80 + c.Off + 3); break;
      // The label takes a line's height first and is centred on the control with it; the indent moves it inwards.
      case CL::sclLeftLeft:
        EXPECT_EQ(h, GetFontLineHeight(l->Font()->Handle(), false));
        EXPECT_EQ(l->BoundsRect(),
                  (TRect{100 + c.Ind - w - S, 80 + H2 - 1 + c.Off, 100 + c.Ind - S, 80 + H2 - 1 + c.Off + h}));
        break;
      case CL::sclRightRight:
        EXPECT_EQ(l->BoundsRect(),
                  (TRect{S + 180 - c.Ind, 80 + H2 - 1 + c.Off, S + 180 - c.Ind + w, 80 + H2 - 1 + c.Off + h}));
        break;
      default: break;
    }
    b->SetActive(false);
    EXPECT_EQ(b->TheLabel(), nullptr) << "an inactive bound label has no label";
  }
}

TEST_F(BoundLabel, WidthLimitAndAutoSize) {
  forms::TPanel* p = Owner(forms::TBorderStyle::bsNone);
  TsBoundLabel* b = LabelFor(p, CL::sclLeft);
  EXPECT_TRUE(b->TheLabel()->AutoSize());
  EXPECT_TRUE(b->TheLabel()->WordWrap());
  EXPECT_EQ(b->TheLabel()->Constraints()->MaxWidth(), 0);
  EXPECT_LT(b->TheLabel()->Width(), 9999) << "auto-sized to its caption from a width of 9999";

  b->SetLayout(CL::sclLeftLeft);
  b->SetMaxWidth(40);
  EXPECT_FALSE(b->TheLabel()->AutoSize());
  EXPECT_EQ(b->TheLabel()->Constraints()->MaxWidth(), 40);
  EXPECT_EQ(b->TheLabel()->Width(), 40);
}

TEST_F(BoundLabel, LeftOfABorderlessControlIsOnePixelLower) {
  TsBoundLabel* bordered = LabelFor(Owner(forms::TBorderStyle::bsSingle, {100, 20, 180, 44}), CL::sclLeft);
  TsBoundLabel* plain = LabelFor(Owner(forms::TBorderStyle::bsNone, {100, 80, 180, 104}), CL::sclLeft);
  EXPECT_EQ(plain->TheLabel()->Top() - 80, bordered->TheLabel()->Top() - 20 + 1);
}

TEST_F(BoundLabel, RightToLeftMirrorsTheLayout) {
  forms::TPanel* p = Owner(forms::TBorderStyle::bsNone);
  p->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  TsBoundLabel* b = LabelFor(p, CL::sclTopLeft);
  EXPECT_EQ(b->TheLabel()->BoundsRect().right, 180) << "above the control's right end";
  EXPECT_EQ(b->TheLabel()->BoundsRect().bottom, 80);
}

TEST_F(BoundLabel, ScaleChangesTheWidthLimit) {
  forms::TPanel* p = Owner(forms::TBorderStyle::bsNone);
  TsBoundLabel* b = LabelFor(p, CL::sclTopLeft);
  b->SetMaxWidth(60);
  forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcSetPPI), 144, 0};
  b->HandleOwnerMsg(m, p);
  EXPECT_EQ(b->MaxWidth(), 90);
  EXPECT_EQ(b->CurrentPPI, 144);
}

// ---- Scroll-bar metrics ------------------------------------------------------------------------------------------

class FrameRecorder : public forms::TPanel {
 public:
  using forms::TPanel::TPanel;
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == win::WM_NCCALCSIZE || Message.Msg == win::WM_NCPAINT) Frames.push_back(Message.Msg);
    forms::TPanel::WndProc(Message);
  }
  std::vector<win::UINT> Frames;
};

TEST_F(BoundLabel, ScrollMetricsRecalculateOrRepaintTheFrame) {
  auto* p = new FrameRecorder(form);
  p->SetParent(form);
  p->HandleNeeded();
  TsScrollWndData data(p, false);
  data.Loading = false;

  p->Frames.clear();
  data.VertScrollData()->SetScrollWidth(-1);  // unchanged
  EXPECT_TRUE(p->Frames.empty());
  data.VertScrollData()->SetScrollWidth(20);
  EXPECT_EQ(data.VertScrollData()->ScrollWidth(), 20);
  EXPECT_NE(std::find(p->Frames.begin(), p->Frames.end(), win::WM_NCCALCSIZE), p->Frames.end());

  p->Frames.clear();
  data.HorzScrollData()->SetButtonsSize(12);
  EXPECT_EQ(p->Frames, std::vector<win::UINT>{win::WM_NCPAINT});
}

// ---- Outer effects ---------------------------------------------------------------------------------------------------

TEST_F(BoundLabel, OuterEffectTakesTheSkinsShadowRecord) {
  TsSkinManager* m = NewManagerWith(testskin::StandardSkin());
  ASSERT_TRUE(m->IsActive());

  auto* panel = new testskin::SkinnedControl(form, COC_TsCustomPanel);
  panel->PlaceOn(form, {10, 10, 210, 160});
  auto* child = new testskin::SkinnedControl(form, COC_TsEdit, u"PANEL");
  child->SkinData->SetSkinSection(u"EDIT");
  child->PlaceOn(panel, {40, 30, 100, 50});
  TacSkinData* sd = child->SkinData->CommonSkinData();
  const TsGeneralData& g = sd->gd[static_cast<size_t>(child->SkinData->SkinIndex)];
  ASSERT_EQ(g.OuterMode, 2);
  ASSERT_LT(g.OuterMask, 0);
  const TacOutEffData& shadow = sd->oe[1];
  ASSERT_NE(shadow.Source, 0);
  ASSERT_GE(shadow.Mask, 0);
  ASSERT_NE(shadow.OffsetB, sd->oe[0].OffsetB) << "the two records must be told apart";

  TBitmap* image = panel->SkinData->CacheBmp();
  image->SetSize(200, 150);
  {
    win::RECT all{0, 0, 200, 150};
    win::FillRect(image->Canvas()->Handle(), &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  }
  child->SkinData->OuterEffects()->SetVisibility(TacOuterVisibility::ovAlways);
  panel->SkinData->PaintOuterEffects(panel, TPoint{3, 4});
  ASSERT_NE(child->SkinData->FOuterCache, nullptr);
  EXPECT_EQ(child->SkinData->FOuterCache->Width(), 60 + shadow.OffsetL + shadow.OffsetR);
  EXPECT_EQ(child->SkinData->FOuterCache->Height(), 20 + shadow.OffsetT + shadow.OffsetB);
  // The shadow lies in the parent's image just below the child (moved by the offset given), not far from it.
  const win::HDC dc = image->Canvas()->Handle();
  EXPECT_NE(win::GetPixel(dc, 3 + 70, 4 + 50 + 1), 0xFFFFFFu);
  EXPECT_EQ(win::GetPixel(dc, 3 + 70, 4 + 50 + shadow.OffsetB + 3), 0xFFFFFFu);

  // Without the visibility nothing is painted.
  delete child->SkinData->FOuterCache;
  child->SkinData->FOuterCache = nullptr;
  child->SkinData->OuterEffects()->SetVisibility(TacOuterVisibility::ovNone);
  panel->SkinData->PaintOuterEffects(panel, TPoint{3, 4});
  EXPECT_EQ(child->SkinData->FOuterCache, nullptr);

  // The first image of the skin's table is an image like any other: a shadow kept there is painted too.
  {
    win::RECT all{0, 0, 200, 150};
    win::FillRect(image->Canvas()->Handle(), &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  }
  std::swap(sd->ma[0], sd->ma[static_cast<size_t>(shadow.Mask)]);
  sd->oe[1].Mask = 0;
  child->SkinData->OuterEffects()->SetVisibility(TacOuterVisibility::ovAlways);
  panel->SkinData->PaintOuterEffects(panel, TPoint{3, 4});
  EXPECT_NE(win::GetPixel(dc, 3 + 70, 4 + 50 + 1), 0xFFFFFFu);
}

}  // namespace
