// Message dialogs and shortcut texts.
#include <gtest/gtest.h>

#include "platform/forms/dialogs.h"
#include "platform/forms/menus.h"
#include "platform/forms/timer.h"
#include "platform/rtl/strings.h"
#include "tests/platform/forms/support/formstest.h"

using namespace forms;

namespace {

class Dialogs : public formstest::FormsTest {
 protected:
  void TearDown() override {
    SetMessageDlgHook(nullptr);
    FormsTest::TearDown();
  }
};

TEST_F(Dialogs, HookSeesTheLayoutAndAnswers) {
  TForm* seen = nullptr;
  std::vector<String> buttons;
  SetMessageDlgHook([&](TForm* dlg, const String&, TMsgDlgType, TMsgDlgButtons) {
    seen = dlg;
    EXPECT_EQ(dlg->Caption(), u"Confirmation");
    for (int i = 0; i < dlg->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TControl*>(dlg->Components(i)); c && c->Name() != u"Message")
        buttons.push_back(c->Caption());
    TControl* text = dynamic_cast<TControl*>(dlg->FindComponent(u"Message"));
    TControl* yes = dynamic_cast<TControl*>(dlg->FindComponent(u"Yes"));
    EXPECT_TRUE(text && yes && yes->Top() >= text->Top() + text->Height()) << "buttons sit under the text";
    return mrNo;
  });
  EXPECT_EQ(MessageDlg(u"Delete the record?", TMsgDlgType::mtConfirmation, mbYesNoCancel), mrNo);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(buttons, (std::vector<String>{u"&Yes", u"&No", u"Cancel"}));
  EXPECT_EQ(Screen->FormCount(), 0) << "the dialog is freed";
}

TEST_F(Dialogs, KeysAnswerTheShownDialog) {
  struct Case {
    TMsgDlgButtons buttons;
    int key;
    int expected;
  } cases[] = {
      {mbYesNoCancel, win::VK_RETURN, mrYes},
      {mbYesNoCancel, win::VK_ESCAPE, mrCancel},
      {mbYesNo, win::VK_ESCAPE, mrNo},
      {{TMsgDlgBtn::mbOK}, win::VK_ESCAPE, mrOk},
      {mbYesNoCancel, 'N', mrNo},  // the accelerator of "&No"
      {mbAbortRetryIgnore, 'R', mrRetry},
  };
  for (const Case& c : cases) {
    TTimer timer(nullptr);
    timer.SetInterval(50);
    timer.SetOnTimer([&](TObject*) {
      timer.SetEnabled(false);
      if (c.key >= 'A' && c.key <= 'Z')
        Key(c.key, 0, std::u16string(1, static_cast<char16_t>(c.key + 32)));
      else
        PressKey(c.key);
    });
    EXPECT_EQ(MessageDlg(u"Text", TMsgDlgType::mtWarning, c.buttons), c.expected) << c.key;
  }
}

TEST(ShortCuts, TextRoundTrip) {
  struct Case {
    TShortCut sc;
    const char16_t* text;
  } cases[] = {{static_cast<TShortCut>('S' | scCtrl), u"Ctrl+S"},
               {static_cast<TShortCut>((win::VK_F1 + 4) | scShift | scCtrl), u"Shift+Ctrl+F5"},
               {static_cast<TShortCut>(win::VK_DELETE), u"Del"},
               {static_cast<TShortCut>('X' | scAlt), u"Alt+X"},
               {static_cast<TShortCut>(win::VK_RETURN | scCtrl), u"Ctrl+Enter"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToText(c.sc), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.sc) << rtl::StringToUtf8(c.text);
  }
  EXPECT_EQ(TextToShortCut(u"ctrl+s"), 'S' | scCtrl);
  EXPECT_EQ(TextToShortCut(u"Ctrl+"), 0);
  EXPECT_EQ(TextToShortCut(u"Bogus"), 0);
}

}  // namespace
