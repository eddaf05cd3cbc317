// What the server shows of the main window is what the program painted, pixel for pixel, over the whole window: the
// image lives in memory the server reads, which a restore and a maximise give anew at each size, and a maximised
// window shows its image from the corner of the work area on.
#include <string>

#include "console/Unit1.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

TEST_P(Desktop, TheScreenShowsTheWholeMainWindowAsPaintedOpenedRestoredAndMaximisedAgain) {
  const win::HWND main = console::Form1->Handle();
  const struct {
    const char* stage;
    int show;
  } stages[] = {{"opened maximised", 0}, {"restored", win::SW_RESTORE}, {"maximised again", win::SW_MAXIMIZE}};
  for (const auto& s : stages) {
    SCOPED_TRACE(s.stage);
    if (s.show) win::ShowWindow(main, s.show);
    EXPECT_EQ(win::IsZoomed(main) != 0, s.show != win::SW_RESTORE);
    int differ = -1;
    EXPECT_TRUE(SettleUntil([&] { return (differ = DifferingFromImage(main)) == 0; }, 100))
        << differ << " pixels differ";
  }
}

}  // namespace
}  // namespace xtest
