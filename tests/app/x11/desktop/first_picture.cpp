// A window the operator opens for the first time: the server holds no window for it until it is opened, and then it
// appears over its owner as the program painted it; opened again, the same.
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

TEST_P(Desktop, ADialogHasNoServerWindowUntilOpenedAndThenShowsAsPainted) {
  forms::TCustomForm* const dialog = console::Form10;  // "Текст"
  const unsigned long main = peer.WindowOf(console::Form1->Handle());
  ASSERT_NE(main, 0u);
  EXPECT_EQ(peer.WindowOf(dialog->Handle()), 0u) << "a server window for a dialog never opened";
  for (const char* time : {"first opened", "opened again"}) {
    SCOPED_TRACE(time);
    WhileModal(
        dialog, [&] { dialog->ShowModal(); },
        [&] {
          unsigned long x = 0;
          ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(x = peer.WindowOf(dialog->Handle())); }));
          EXPECT_EQ(peer.TransientFor(x), main);
          int differ = -1;
          EXPECT_TRUE(SettleUntil([&] { return (differ = DifferingFromImage(dialog->Handle())) == 0; }, 100))
              << differ << " pixels differ";
        });
  }
}

}  // namespace
}  // namespace xtest
