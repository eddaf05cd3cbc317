// The console beside another program that holds the pointer (an active grab, as a program has while it drags or
// shows a menu of its own): a menu or a move or size loop of the console that would need the pointer does not start
// half-held, and the console takes its menus again once the other program lets go.
#include <string>

#include "console/Unit1.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using Grabs = Desktop;

bool MenuShows() {
  const win::HWND popup = win::FindWindowW(u"#32768", nullptr);
  return popup && win::IsWindowVisible(popup);
}

// What a command of the window menu (Alt+Space, "Размер", "Переместить") brought about while another program held
// the pointer: whether its menu or loop ran, and whether the other program could then take the keyboard too.
struct Outcome {
  bool ran = false;
  bool keysFree = false;
};

Outcome WhileHeld(Peer& peer, unsigned long other, win::HWND h, win::WPARAM command, win::LPARAM key) {
  Outcome o;
  bool sent = false;
  const int steps = WhileRunning(
      [&] {
        sent = true;
        win::SendMessageW(h, win::WM_SYSCOMMAND, command, key);
      },
      {{[&] { return sent; },
        [&] {
          o.ran = MenuShows() || win::GetCapture() == h;
          o.keysFree = peer.Grab(other, false, true);
          peer.Ungrab();
          if (o.ran) Xdo({"key", "Escape"});  // the keys reach the console now: they end what runs
        }}});
  EXPECT_EQ(steps, 1);
  return o;
}

// The window menu asked for from the keys, and sizing and moving from the keys, while another program holds the
// pointer: none of them starts (a menu without the pointer would miss the click elsewhere that ends it and stay open
// over the other program, keeping the keyboard from it), the window keeps its place, and the keys stay free. Once the
// other program lets go, the window menu opens and closes again as usual.
TEST_P(Grabs, NothingThatNeedsThePointerStartsWhileAnotherProgramHoldsIt) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  win::ShowWindow(h, win::SW_RESTORE);
  ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(h); }));
  f->SetBounds(Scaled(40), Scaled(40), Scaled(900), Scaled(620));
  ASSERT_TRUE(SettleUntil([&] { return WindowArea(h).right == Scaled(40) + Scaled(900); }));
  const win::RECT before = WindowArea(h);
  const unsigned long other =
      peer.OpenWindow({Scaled(1000), Scaled(100), Scaled(1300), Scaled(400)}, "Другая программа");
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(other); }));
  const struct {
    const char* what;
    win::WPARAM command;
    win::LPARAM key;
  } commands[] = {{"the window menu", win::SC_KEYMENU, u' '},
                  {"sizing from the keys", win::SC_SIZE, 0},
                  {"moving from the keys", win::SC_MOVE, 0}};
  const unsigned long main = peer.WindowOf(h);
  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    peer.AskActive(main);
    ASSERT_TRUE(SettleUntil([&] { return peer.Active() == main && win::GetActiveWindow() == h; }));
    ASSERT_TRUE(peer.Grab(other, true, false));
    const Outcome o = WhileHeld(peer, other, h, c.command, c.key);
    peer.Ungrab();
    EXPECT_FALSE(o.ran) << "it ran without the pointer";
    EXPECT_TRUE(o.keysFree) << "the console kept the keyboard";
    ASSERT_TRUE(SettleUntil([&] { return !MenuShows() && win::GetCapture() != h; }));
    EXPECT_EQ(WindowArea(h), before);
  }
  SCOPED_TRACE("the pointer let go");
  bool opened = false;
  EXPECT_TRUE(WhileOpen([&] { win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_KEYMENU, u' '); }, MenuShows,
                        [&] {
                          opened = true;
                          Xdo({"key", "Escape"});
                        }));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(SettleUntil([] { return !MenuShows(); }));
  peer.Close(other);
}

// A drop-down list holds no pointer of its own: dropped from the keys while another program holds the pointer, it
// closes once that program lets go and the user clicks the other program's window, which the click reaches.
TEST_P(Grabs, ADropDownListDroppedWhileAnotherProgramHoldsThePointerClosesOnAClickElsewhere) {
  const win::HWND main = console::Form1->Handle();
  win::ShowWindow(main, win::SW_RESTORE);
  ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(main); }));
  const win::RECT area = WindowArea(main);
  const unsigned long other =
      peer.OpenWindow({area.right + 20, area.top, area.right + 220, area.top + 150}, "Другая программа");
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(other); }));
  const unsigned long x = peer.WindowOf(main);
  peer.AskActive(x);
  ASSERT_TRUE(SettleUntil([&] { return peer.Active() == x && win::GetActiveWindow() == main; }));
  forms::TCustomComboBox* box = console::Form1->sComboBox1;
  box->SetFocus();
  ASSERT_TRUE(peer.Grab(other, true, false));
  Key("alt+Down");
  EXPECT_TRUE(SettleUntil([&] { return box->DroppedDown(); })) << "the list did not drop";
  peer.Ungrab();
  const win::RECT there = peer.ScreenRect(other);
  Click({(there.left + there.right) / 2, (there.top + there.bottom) / 2});
  EXPECT_TRUE(SettleUntil([&] { return !box->DroppedDown(); })) << "the list stayed open";
  EXPECT_TRUE(peer.Clicked(other)) << "the click did not reach the other window";
  peer.Close(other);
}

INSTANTIATE_TEST_SUITE_P(Looks, Grabs, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
