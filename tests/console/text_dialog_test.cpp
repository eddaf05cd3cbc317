#include <gtest/gtest.h>

#include "console/Hooks.h"
#include "console/Peremennie.h"
#include "console/Unit10.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/DeviceKinds.h"
#include "console/Kontroller.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace console {
namespace {

namespace clk = rtl::clock;
using rtl::String;

class TextDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display::Headless();
    clk::UseVirtualTime(true);
    clk::SetAutoAdvance(true);
    forms::Application->Initialize();
    resetProcessState();
    resetDeviceKinds();
    SozdatLTR(u"89161234567");
    Form10 = new TForm10(nullptr);
    Form10->AfterConstruction();
  }
  void TearDown() override {
    Form10->Free();
    clk::SetAutoAdvance(false);
    clk::UseVirtualTime(false);
  }
  // Shows the dialog modally; `typed` is pasted once it shows, then `button` is pressed.
  int Run(const String& typed, skin::TsButton* button) {
    bool pasted = false;
    forms::Application->OnIdle = [=, this, &pasted](rtl::TObject*, bool& done) {
      if (pasted) return;
      pasted = true;
      left_on_show = Form10->sMemo1->Text();
      Form10->sMemo1->SetText(typed);
      button->Click();
      done = false;  // the modal loop looks at the result again instead of waiting
    };
    const int result = Form10->ShowModal();
    forms::Application->OnIdle = nullptr;
    return result;
  }
  String left_on_show = u"?";
};

TEST_F(TextDialogTest, OkParsesThePastedStatusMessageAndEmptiesTheMemo) {
  Form10->sMemo1->SetText(u"left from before");
  // CR LF line ends as pasted, no final line end: both device lines are parsed.
  EXPECT_EQ(Run(u"  $LTRT00101500\r\n0001\r\n5005", Form10->sButton1), forms::mrOk);
  EXPECT_EQ(left_on_show, u"");
  EXPECT_EQ(Form10->sMemo1->Text(), u"");
  ASSERT_EQ(spisok_ustroistv.Count(), 3);
  EXPECT_EQ(ustroistvo(1).tip, kind::Dilok7T);
  EXPECT_EQ(ustroistvo(2).tip, kind::GELTA);
  EXPECT_EQ(rtl::StringToUtf8(ustroistvo(2).nomer.str()), "005");
}

TEST_F(TextDialogTest, AnEventListAddsDevicesAndCancelParsesNothing) {
  EXPECT_EQ(Run(u"101500001\r\n", Form10->sButton1), forms::mrOk);
  EXPECT_EQ(spisok_ustroistv.Count(), 2);
  EXPECT_EQ(Run(u"$LTRT00101500\r\n", Form10->sButton2), forms::mrCancel);
  EXPECT_EQ(spisok_ustroistv.Count(), 2);  // a status message would have removed the Дилок 7Т
}

}  // namespace
}  // namespace console
