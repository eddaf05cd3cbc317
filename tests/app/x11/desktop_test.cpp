// The console used with the mouse and the keys on a desktop with a window manager, in its skin and in the standard
// look: each test acts as a user does and checks what the program and the manager then hold. The tests of each area
// live in desktop/; this file holds the server, the manager and the looks they run in.
#include "tests/app/x11/support/desktop.h"

#include "console/Unit1.h"

namespace xtest {
namespace {

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new PrivateServer(1366, 900, true));

// The main window comes up on the screen, taken by the manager, and its picture is the program's.
TEST_P(Desktop, TheMainWindowIsShownUnderTheManager) {
  const unsigned long w = peer.WindowOf(console::Form1->Handle());
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(w) && peer.WmState(w) == 1; }));
  const win::RECT r = peer.ScreenRect(w);
  EXPECT_GT(r.right - r.left, 600);
  EXPECT_GT(r.bottom - r.top, 400);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Looks, Desktop, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace xtest
