// The console acted on with the mouse and the keys on a desktop set to a higher density (192 pixels per inch, or
// LTR_DESKTOP_PPI's: the tests run it at 192 and at 144), in its skin and in the standard look: the scenarios of
// desktop/ that press caption buttons, choose from menus and lists, click into fields and drag borders and grips run
// again here, where every control, button and item is larger and elsewhere than at 96. The desktop's settings put
// Xft.dpi on the server before the console first connects, and the screen is as much larger as the density, so that
// the windows fit as they do at 96 (or, for the windows cut to a small screen, the size LTR_DESKTOP_SCREEN gives).
// Its own program: the density is the process's for the whole run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

int Density() { return DesktopDensity(192); }

// The screen: LTR_DESKTOP_SCREEN's ("1366x900", a small one the windows do not fit), else as much larger than
// 1366 x 900 as the density.
win::SIZE ScreenSize() { return DesktopScreen({1366 * Density() / 96, 900 * Density() / 96}); }

// The private server and its manager, with the desktop's density set before any test starts the console.
class DenseDesktop : public PrivateServer {
 public:
  DenseDesktop() : PrivateServer(ScreenSize().cx, ScreenSize().cy, true) {}
  void SetUp() override {
    PrivateServer::SetUp();
    Peer peer;
    ASSERT_TRUE(peer.Connected());
    peer.SetResources("Xft.dpi:\t" + std::to_string(Density()) + "\n");
  }
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new DenseDesktop);

// The console took the desktop's density, and the platform measures its frames and captions at it.
TEST_P(Desktop, TheConsoleIsDrawnAtTheDesktopsDensity) {
  EXPECT_EQ(forms::Screen->PixelsPerInch(), Density());
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSIZE), 36 * Density() / 96);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Looks, Desktop, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace xtest
