// The main window maximised, restored, moved and sized under the window manager the run names (LTR_DESKTOP_MANAGER:
// the tests run under openbox, xfwm4 with its compositor off and on, and fluxbox, each on a server of its own, with a
// panel along the bottom), in each look, each step taken two ways: on the window's own caption as a user does (its
// maximise and restore button, a drag of its title bar and of its corner), and through the manager as its keys, a
// panel or a pager do (the maximised state asked of it, a move and a size asked of it). Managers tell a change in
// their own order of configure notices, state changes and frame moves, some of places they leave again at once:
// after each step the window settles at once where the step leaves it (the program and the server agree on its place,
// its size and its state, and nothing moves any more), and the screen shows the program's picture at that size.
// Restored, the window has the place and size it had before it was maximised. Its own program: the manager and the
// density (LTR_DESKTOP_PPI) are the process's for the whole run.
#include <string>
#include <tuple>

#include "console/Unit1.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

int Density() { return DesktopDensity(96); }
constexpr int kPanel = 40;

// The screen: 1366 x 900 at 96, as much larger as the density (so that the window has room to move and size in).
win::SIZE ScreenSize() { return DesktopScreen({1366 * Density() / 96, 900 * Density() / 96}); }

class ManagedDesktop : public PrivateServer {
 public:
  ManagedDesktop() : PrivateServer(ScreenSize().cx, ScreenSize().cy, true) {}
  void SetUp() override {
    PrivateServer::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    Peer peer;
    ASSERT_TRUE(peer.Connected());
    if (Density() != 96) peer.SetResources("Xft.dpi:\t" + std::to_string(Density()) + "\n");
    peer_ = std::make_unique<Peer>();  // the panel lives as long as its client
    panel_ = peer_->OpenPanel(kPanel);
  }
  void TearDown() override {
    peer_.reset();
    PrivateServer::TearDown();
  }

 private:
  std::unique_ptr<Peer> peer_;
  unsigned long panel_ = 0;
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new ManagedDesktop);

enum class Way { Caption, Manager };
const char* NameOf(Way w) { return w == Way::Caption ? "ByItsCaption" : "ByTheManager"; }

class ManagedMainWindow : public ::testing::TestWithParam<std::tuple<Look, Way>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Connected());
    console.Start(std::get<0>(GetParam()));
    form = console::Form1;
    h = form->Handle();
    x = peer.WindowOf(h);
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(x) && peer.WmState(x) == 1; }));
    peer.Configured(x);  // the count starts
  }
  void TearDown() override { console.Stop(); }

  Way way() const { return std::get<1>(GetParam()); }
  bool ZoomedOnServer() {
    return peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") &&
           peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
  }

  // Maximises or restores the window the test's way.
  void Toggle() {
    if (way() == Way::Manager) {
      peer.AskState(x, !win::IsZoomed(h), "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
      return;
    }
    const win::POINT button = CaptionButton(form, win::HTMAXBUTTON);
    ASSERT_GE(button.x, 0) << "the caption has no maximise button";
    MoveTo(button);
    Pass(200);  // the pointer rests on the button, as a user's does
    Click(button);
  }
  // Moves the window by (dx, dy) the test's way.
  void Move(int dx, int dy) {
    const win::RECT r = WindowArea(h);
    if (way() == Way::Manager) return Xdo({"windowmove", std::to_string(x), Num(r.left + dx), Num(r.top + dy)});
    const win::POINT title = CaptionButton(form, win::HTCAPTION);
    ASSERT_GE(title.x, 0) << "the caption has no title bar";
    Drag(title, {title.x + dx, title.y + dy});
  }
  // Sizes the window by (dx, dy) at its bottom right corner the test's way.
  void Size(int dx, int dy) {
    const win::RECT r = WindowArea(h);
    if (way() == Way::Manager)
      return Xdo({"windowsize", std::to_string(x), Num(r.right - r.left + dx), Num(r.bottom - r.top + dy)});
    win::POINT corner{-1, -1};
    for (int d = 0; d < Scaled(10) && corner.x < 0; ++d) {
      const win::POINT p{r.right - 1 - d, r.bottom - 1 - d};
      if (win::SendMessageW(h, win::WM_NCHITTEST, 0,
                            win::MAKELPARAM(static_cast<win::WORD>(p.x), static_cast<win::WORD>(p.y))) ==
          win::HTBOTTOMRIGHT)
        corner = p;
    }
    ASSERT_GE(corner.x, 0) << "the window has no corner to size it by";
    Drag(corner, {corner.x + dx, corner.y + dy});
  }

  // After a step: the window settles where the step leaves it, maximised (the server shows it over the work area,
  // the program has it maximised) or else at `place` in the program and on the server, at once (the server configured
  // it a few times at most on the way), and nothing moves any more; the screen shows the program's picture.
  void ExpectSettled(const char* step, bool zoomed, const win::RECT& place) {
    SCOPED_TRACE(step);
    const win::RECT work = ProgramWorkArea();
    auto holds = [&] {
      // (Under a compositing manager a window that turns translucent for a moment is made again, a new X window.)
      if (const unsigned long now = peer.WindowOf(h)) x = now;
      if (static_cast<bool>(win::IsZoomed(h)) != zoomed || ZoomedOnServer() != zoomed) return false;
      const std::string shown = TextOf(peer.ScreenRect(x));
      return zoomed ? shown == TextOf(work) : shown == TextOf(place) && TextOf(WindowArea(h)) == TextOf(place);
    };
    EXPECT_TRUE(SettleUntil(holds)) << "the program has " << TextOf(WindowArea(h))
                                    << (win::IsZoomed(h) ? " maximised" : "") << ", the server shows "
                                    << TextOf(peer.ScreenRect(x)) << (ZoomedOnServer() ? " maximised" : "")
                                    << "; expected " << (zoomed ? "maximised over " + TextOf(work) : TextOf(place));
    const int configured = peer.Configured(x);
    EXPECT_LE(configured, kFewConfigures) << "the server configured the window " << configured << " times";
    // Nothing moves any more: round after round of the program's loop, each after the server and the manager had
    // time to answer what came before, the window keeps its place in the program and on the server, and the server
    // configures it no more.
    win::RECT program = WindowArea(h), server = peer.ScreenRect(x);
    int still = 0;
    SettleUntil([&] {
      const win::RECT p = WindowArea(h), s = peer.ScreenRect(x);
      still = TextOf(p) == TextOf(program) && TextOf(s) == TextOf(server) ? still + 1 : 0;
      program = p, server = s;
      return still >= 25;
    });
    const int after = peer.Configured(x);
    EXPECT_EQ(after, 0) << "the server configured the window " << after << " times more, now at " << TextOf(server)
                        << ", the program has it at " << TextOf(program);
    EXPECT_TRUE(holds()) << "it moved on to " << TextOf(WindowArea(h)) << ", shown at " << TextOf(peer.ScreenRect(x));
    int differ = -1;
    EXPECT_TRUE(SettleUntil([&] { return (differ = DifferingFromImage(h)) == 0; }, 100))
        << differ << " pixels of the screen are not the window's picture";
    peer.Configured(x);
  }

  // A step configures the window a few times on its way: its size and its place in the manager's frame, through the
  // manager's own steps between (a restore through the size it had kept before a maximise, say).
  static constexpr int kFewConfigures = 8;

  Console console;
  Peer peer;
  forms::TCustomForm* form = nullptr;
  win::HWND h = nullptr;
  unsigned long x = 0;

  static std::string Num(int n) { return std::to_string(n); }
};

// The steps a user takes with the main window, the issue's own among them: restored from the maximised start, moved,
// sized, maximised and restored again; restored, it comes back to the place and size it had.
TEST_P(ManagedMainWindow, SettlesAtOnceAfterEachMaximiseRestoreMoveAndSize) {
  if (win::IsZoomed(h)) {
    win::WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    win::GetWindowPlacement(h, &wp);
    const win::RECT work = ProgramWorkArea();
    const win::RECT normal{wp.rcNormalPosition.left + work.left, wp.rcNormalPosition.top + work.top,
                           wp.rcNormalPosition.right + work.left, wp.rcNormalPosition.bottom + work.top};
    Toggle();
    ExpectSettled("restored from the start", false, normal);
  }
  win::RECT r = WindowArea(h);
  Move(Scaled(100), Scaled(72));
  r = {r.left + Scaled(100), r.top + Scaled(72), r.right + Scaled(100), r.bottom + Scaled(72)};
  ExpectSettled("moved", false, r);
  Size(-Scaled(60), -Scaled(40));
  r.right -= Scaled(60), r.bottom -= Scaled(40);
  ExpectSettled("sized", false, r);
  Toggle();
  ExpectSettled("maximised", true, r);
  Toggle();
  ExpectSettled("restored", false, r);
  Toggle();
  ExpectSettled("maximised again", true, r);
  Toggle();
  ExpectSettled("restored again", false, r);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(LooksAndWays, ManagedMainWindow,
                         ::testing::Combine(::testing::Values(Look::Opus, Look::Standard),
                                            ::testing::Values(Way::Caption, Way::Manager)),
                         [](const ::testing::TestParamInfo<std::tuple<Look, Way>>& i) {
                           return NameOf(std::get<0>(i.param)) + NameOf(std::get<1>(i.param));
                         });

}  // namespace xtest
