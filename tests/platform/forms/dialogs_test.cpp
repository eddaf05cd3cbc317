// Message dialogs and shortcut texts.
#include <gtest/gtest.h>

#include "platform/forms/buttons.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/menus.h"
#include "platform/forms/timer.h"
#include "platform/gdi/gdi_internal.h"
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
    EXPECT_EQ(dlg->Caption(), u"Confirm");
    for (int i = 0; i < dlg->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TButton*>(dlg->Components(i))) buttons.push_back(c->Caption());
    TControl* icon = dynamic_cast<TControl*>(dlg->FindComponent(u"Image"));
    TControl* text = dynamic_cast<TControl*>(dlg->FindComponent(u"Message"));
    TControl* yes = dynamic_cast<TControl*>(dlg->FindComponent(u"Yes"));
    EXPECT_TRUE(text && yes && yes->Top() >= text->Top() + text->Height()) << "buttons sit under the text";
    if (!icon || !text) {
      ADD_FAILURE() << "no icon or text";
      return mrNo;
    }
    EXPECT_EQ(dlg->Components(0), icon) << "the icon, the text, then the buttons";
    EXPECT_EQ(dlg->Components(1), text);
    EXPECT_EQ(icon->Top(), text->Top());
    EXPECT_LE(icon->Left() + icon->Width(), text->Left()) << "the icon is a picture of its own, left of the text";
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

// The dialog is as wide as its caption needs (the caption font, the frame and the close button), up to two thirds
// of the screen; the message and the buttons keep margins that grow with the message font.
TEST_F(Dialogs, TheLayoutHoldsTheCaptionAndKeepsMargins) {
  const String title = Application->Title();
  TBitmap measure;
  measure.Canvas()->Font()->Assign(Screen->CaptionFont());
  const int cap = Screen->Width() * 2 / 3;
  for (const String& caption :
       {String(u"Тест ЛТР40 - 0.54"), String(u"A console with a long title - 0.54"), String(300, u'W')}) {
    SCOPED_TRACE(rtl::StringToUtf8(caption.substr(0, 20)));
    Application->SetTitle(caption);
    for (int height : {-11, -16}) {
      Screen->MessageFont()->SetHeight(height);
      TForm* dlg = CreateMessageDialog(u"No port", TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK});
      EXPECT_EQ(dlg->ClassName(), u"TMessageForm");
      EXPECT_EQ(dlg->FindComponent(u"Image"), nullptr) << "no icon for a dialog of no kind";
      const int frame = (dlg->Width() - dlg->ClientWidth()) / 2;
      const int room = dlg->Width() - 2 * frame - win::GetSystemMetrics(win::SM_CXSIZE) - 4;
      const int text = measure.Canvas()->TextWidth(caption);
      if (text + 2 * frame + win::GetSystemMetrics(win::SM_CXSIZE) + 4 <= cap)
        EXPECT_GE(room, text);
      else
        EXPECT_EQ(dlg->Width(), cap);
      auto* message = dynamic_cast<TControl*>(dlg->FindComponent(u"Message"));
      auto* ok = dynamic_cast<TButton*>(dlg->FindComponent(u"OK"));
      ASSERT_TRUE(message && ok);
      const int margin = -height * 3 / 4;  // eight dialog units: about two average characters
      EXPECT_GE(message->Left(), margin);
      EXPECT_GE(message->Top(), margin);
      EXPECT_GE(dlg->ClientWidth() - message->Left() - message->Width(), margin);
      EXPECT_GE(dlg->ClientHeight() - ok->Top() - ok->Height(), margin);
      EXPECT_GE(ok->Top() - message->Top() - message->Height(), margin);
      EXPECT_EQ(ok->ModalResult(), mrOk);
      EXPECT_TRUE(ok->Default());
      dlg->Free();
    }
  }
  Screen->ResetFonts();
  Application->SetTitle(title);
}

// On a denser screen the dialog is drawn as much larger: the message font, and with it the margins and the button,
// grow by the density, and the icon is the screen's icon size.
TEST_F(Dialogs, TheDialogIsDrawnAtTheScreensDensity) {
  struct Seen {
    int font, okHeight, okTop, messageHeight;
  };
  auto open = [](int ppi) {
    win::gdi::SetDesktopPpi(ppi);
    TForm* dlg = CreateMessageDialog(u"Порт занят другой программой.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    auto* message = dynamic_cast<TControl*>(dlg->FindComponent(u"Message"));
    auto* ok = dynamic_cast<TButton*>(dlg->FindComponent(u"OK"));
    const Seen seen{dlg->Font()->Height(), ok->Height(), ok->Top(), message->Height()};
    EXPECT_EQ(dlg->CurrentPPI(), ppi) << "laid out for the screen's density";
    dlg->Free();
    return seen;
  };
  const Seen at96 = open(96);
  for (const auto& [ppi, font] : {std::pair{96, -11}, {120, -14}, {144, -17}, {192, -22}}) {
    SCOPED_TRACE(ppi);
    const Seen seen = open(ppi);
    EXPECT_EQ(seen.font, font);
    EXPECT_GE(seen.okHeight, at96.okHeight * ppi / 96 - 2);
    EXPECT_GE(seen.okTop, at96.okTop * ppi / 96 - 2) << "the margins grew with the font";
    EXPECT_GE(seen.messageHeight, win::GetSystemMetrics(win::SM_CXICON)) << "the icon's row holds the larger icon";
  }
  win::gdi::SetDesktopPpi(0);
}

// The screen's density is one answer asked afresh: after the desktop's setting changes, the screen and the dialogs
// take the new density. A form built in code is designed and laid out at 96 whatever the screen's.
TEST_F(Dialogs, TheScreensDensityIsAskedAfresh) {
  for (const int ppi : {96, 144, 120}) {
    SCOPED_TRACE(ppi);
    win::gdi::SetDesktopPpi(ppi);
    EXPECT_EQ(Screen->PixelsPerInch(), ppi);
    TForm* form = new TForm(nullptr);
    EXPECT_EQ(form->PixelsPerInch(), 96);
    EXPECT_EQ(form->CurrentPPI(), 96);
    form->Free();
  }
  win::gdi::SetDesktopPpi(0);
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
