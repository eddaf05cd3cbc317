// The console on a desktop set to 144 pixels per inch, as a high-density screen is: the desktop's settings put
// Xft.dpi on the server before the console starts, and the console takes its density from there as every other
// program on that desktop does. Its own process: the density is the program's for the whole run.
#include "console/Unit1.h"
#include "platform/win/winuser.h"
#include "skin/engine/sSkinManager.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new PrivateServer(1600, 1000, true));

// The console, skinned, is drawn at 150 %: its controls and its skin's pictures at that scale, and the screen shows
// the window as the program painted it.
TEST(ScaledConsole, TheConsoleTakesTheDesktopsPixelsPerInch) {
  Peer peer;
  ASSERT_TRUE(peer.Connected());
  peer.SetResources("Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\n");
  Console console;
  console.Start(Look::Opus);
  ASSERT_TRUE(console.Skinned());
  EXPECT_EQ(forms::Screen->PixelsPerInch(), 144);
  skin::TsSkinManager* manager = console::Form1->sSkinManager1;
  EXPECT_EQ(manager->CommonSkinData()->PPI, 144);
  EXPECT_EQ(console::Form1->sMaskEdit1->Width(), 140 * 3 / 2);
  const unsigned long w = peer.WindowOf(console::Form1->Handle());
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(w) && DifferingFromImage(console::Form1->Handle()) == 0; }));
  console.Stop();
}

}  // namespace
}  // namespace xtest
