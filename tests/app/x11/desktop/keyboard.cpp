// The console used from the keyboard: Esc leaves the text dialog wherever its focus is, on its first opening too;
// what is typed into a field is what is kept.
#include "console/RedFTP.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using Keyboard = Desktop;

// "Текст" opened from the main window again and again, Esc pressed with the focus where the dialog starts (on the
// first opening, the memo), in the memo after typing, and on each button: every time the dialog closes as "Отмена"
// does.
TEST_P(Keyboard, EscClosesTheTextDialogOnEveryOpening) {
  console::TForm10* dialog = console::Form10;
  const struct {
    const char* what;
    const char* text;  // typed into the memo (clicked first) before Esc
    int tabs;          // then Tab pressed so often: to "ОК", to "Отмена"
  } openings[] = {{"first opening, the focus where it starts", nullptr, 0},
                  {"second opening, the focus where it starts", nullptr, 0},
                  {"in the memo after typing", "$LTRT", 0},
                  {"on \"ОК\"", "$LTRT", 1},
                  {"on \"Отмена\"", "$LTRT", 2}};
  for (const auto& o : openings) {
    SCOPED_TRACE(o.what);
    forms::TModalResult closedBy = forms::mrNone;
    const auto up = [&] {
      return dialog->Visible() && win::GetActiveWindow() == dialog->Handle() &&
             peer.Viewable(peer.WindowOf(dialog->Handle()));
    };
    const auto escape = [&] {
      if (o.text) {
        Click(Centre(dialog->sMemo1));
        Xdo({"type", o.text});
      }
      for (int i = 0; i < o.tabs; ++i) Key("Tab");
      Settle();
      Key("Escape");
      closedBy = dialog->ModalResult();
      if (closedBy == forms::mrNone) dialog->SetModalResult(forms::mrOk);  // not closed: closed otherwise
    };
    const bool opened = WhileOpen([] { Click(Centre(console::Form1->sButton5)); }, up, escape);
    ASSERT_TRUE(opened) << "the dialog did not come up";
    EXPECT_EQ(closedBy, forms::mrCancel) << "Esc left the dialog open";
    ASSERT_TRUE(SettleUntil([&] { return !dialog->Visible(); }));
  }
}

// Longer texts than the FTP settings keep, typed into every field: each field stops at what its setting keeps, so
// that what the user sees is what "ОК" stores.
TEST_P(Keyboard, TheFtpFieldsTakeNoMoreThanTheirSettingsKeep) {
  console::TForm6* ftp = console::Form6;
  ftp->Show();
  ASSERT_TRUE(SettleUntil([&] { return ftp->Visible(); }));
  const std::string typed(120, '7');
  skin::TsEdit* fields[] = {ftp->sEdit1, ftp->sEdit2, ftp->sEdit3, ftp->sEdit4, ftp->sEdit5, ftp->sEdit6};
  for (skin::TsEdit* f : fields) {
    Click(Centre(f));
    Xdo({"type", "--delay", "2", typed});
  }
  Settle();
  const auto& kept = console::nastroiki_ftp;
  const std::pair<skin::TsEdit*, const std::string*> stored[] = {
      {ftp->sEdit1, &kept.adres.s}, {ftp->sEdit2, &kept.port.s},  {ftp->sEdit3, &kept.papka.s},
      {ftp->sEdit4, &kept.login.s}, {ftp->sEdit5, &kept.parol.s}, {ftp->sEdit6, &kept.imya_ustroistva.s}};
  std::vector<std::string> shown;
  for (const auto& [field, value] : stored) shown.push_back(rtl::StringToUtf8(field->Text()));
  Click(Centre(ftp->sButton1));  // "ОК"
  ASSERT_TRUE(SettleUntil([&] { return !ftp->Visible(); }));
  for (std::size_t i = 0; i < std::size(stored); ++i) {
    EXPECT_EQ(*stored[i].second, shown[i]) << "field " << i + 1 << " was cut on \"ОК\"";
    EXPECT_FALSE(shown[i].empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, Keyboard, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
