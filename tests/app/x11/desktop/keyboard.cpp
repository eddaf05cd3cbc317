// The console used from the keyboard: Esc leaves a dialog that offers "Отмена" (in a multi-line text the text
// keeps Esc, as the class library's memo does); what is typed into a field is what is kept.
#include "console/RedFTP.h"
#include "console/Unit10.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using Keyboard = Desktop;

TEST_P(Keyboard, EscClosesTheTextDialog) {
  console::TForm10* dialog = console::Form10;
  for (skin::TsButton* focused : {dialog->sButton1, dialog->sButton2}) {
    SCOPED_TRACE(rtl::StringToUtf8(focused->Caption()));
    dialog->Show();
    ASSERT_TRUE(SettleUntil([&] { return dialog->Visible(); }));
    focused->SetFocus();
    Settle();
    Key("Escape");
    EXPECT_TRUE(SettleUntil([&] { return !dialog->Visible(); })) << "Esc left the dialog open";
    if (dialog->Visible()) dialog->Close();
    Settle();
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
