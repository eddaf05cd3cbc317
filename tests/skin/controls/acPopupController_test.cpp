// The popup controller's bookkeeping over real forms: closing every popup or all but the one holding a control,
// popups that refuse to close, the queries, the closing flags, freed popups, and the shared shadow bitmap.
#include "skin/controls/acPopupController.h"

#include <gtest/gtest.h>

#include "platform/forms/buttons.h"
#include "skin/paint/AlphaGraphics.h"
#include "tests/skin/controls/support/controls_fixture.h"

using namespace skin;

namespace {

class PopupControllerTest : public controlstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    owner = new forms::TForm(forms::Application);
    owner->Show();
    for (forms::TForm*& p : popups) {
      p = new forms::TForm(forms::Application);
      p->Show();
      ctl.AddForm(p, owner, nullptr);
    }
    Pump();
  }
  TsPopupController ctl{nullptr};
  forms::TForm* owner = nullptr;
  forms::TForm* popups[2] = {};
};

TEST_F(PopupControllerTest, ClosingAllPopupsEmptiesTheList) {
  EXPECT_EQ(ctl.PopupCount(nullptr), 2);
  EXPECT_EQ(ctl.PopupCount(popups[0]), 1);
  EXPECT_EQ(ctl.PopupChildCount(owner), 2);
  EXPECT_EQ(ctl.PopupChildCount(popups[0]), 0);
  ctl.KillAllForms(nullptr);
  Pump();
  EXPECT_FALSE(popups[0]->Visible());
  EXPECT_FALSE(popups[1]->Visible());
  EXPECT_TRUE(owner->Visible());
  EXPECT_TRUE(ctl.FormHandlers.empty());
}

TEST_F(PopupControllerTest, ThePopupHoldingTheExceptedControlStaysOpenWithTheList) {
  auto* inside = new forms::TButton(popups[0]);
  inside->SetParent(popups[0]);
  ctl.KillAllForms(inside);
  Pump();
  EXPECT_TRUE(popups[0]->Visible());
  EXPECT_FALSE(popups[1]->Visible());
  EXPECT_EQ(ctl.FormHandlers.size(), 2u);
  EXPECT_EQ(ctl.PopupCount(nullptr), 1);
}

TEST_F(PopupControllerTest, APopupThatRefusesToCloseKeepsTheList) {
  popups[1]->OnClose = [](rtl::TObject*, forms::TCloseAction& a) { a = forms::TCloseAction::caNone; };
  ctl.KillAllForms(nullptr);
  EXPECT_FALSE(popups[0]->Visible());
  EXPECT_TRUE(popups[1]->Visible());
  EXPECT_EQ(ctl.FormHandlers.size(), 2u);
}

TEST_F(PopupControllerTest, IndexesAndClosingFlags) {
  EXPECT_EQ(ctl.GetFormIndex(popups[1]), 1);
  EXPECT_EQ(ctl.GetFormIndex(owner), -1);
  EXPECT_EQ(ctl.GetFormIndex(nullptr), -1);
  ctl.ClosingForbide(popups[1]);
  EXPECT_FALSE(ctl.FormHandlers[0]->ClosingForbidden);
  EXPECT_TRUE(ctl.FormHandlers[1]->ClosingForbidden);
  ctl.ClosingAllow(popups[1]);
  EXPECT_FALSE(ctl.FormHandlers[1]->ClosingForbidden);
}

TEST_F(PopupControllerTest, AFreedPopupIsForgottenByTheQueries) {
  popups[0]->Free();
  Pump();
  EXPECT_EQ(ctl.GetFormIndex(popups[1]), 1);
  EXPECT_EQ(ctl.GetFormIndex(nullptr), 0) << "the handler left without its popup";
  EXPECT_EQ(ctl.PopupCount(nullptr), 1);
  ctl.KillAllForms(nullptr);
  EXPECT_TRUE(ctl.FormHandlers.empty());
}

TEST(PopupShadow, StartMakesTheSharedShadowAndStopFreesIt) {
  StartPopupController();
  ASSERT_NE(PopupShadowBmp, nullptr);
  EXPECT_EQ(PopupShadowBmp->Width(), 35);
  EXPECT_EQ(PopupShadowBmp->Height(), 45);
  // Transparent corner, black shadow of about alpha 68 in the middle.
  EXPECT_EQ(GetPixel32(PopupShadowBmp, 0, 0) >> 24, 0u);
  const std::uint32_t mid = GetPixel32(PopupShadowBmp, 17, 24);
  EXPECT_EQ(mid & 0xFFFFFF, 0u);
  EXPECT_GE(mid >> 24, 0x40u);
  EXPECT_LE(mid >> 24, 0x44u);
  PopupController = new TsPopupController(nullptr);
  StopPopupController();
  EXPECT_EQ(PopupShadowBmp, nullptr);
  EXPECT_EQ(PopupController, nullptr);
}

}  // namespace
