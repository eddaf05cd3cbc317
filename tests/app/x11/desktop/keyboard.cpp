// The console used from the keyboard: Esc leaves a dialog that offers "Отмена". (In its multi-line text the
// text keeps Esc, as the class library's memo does.)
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

INSTANTIATE_TEST_SUITE_P(Looks, Keyboard, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
