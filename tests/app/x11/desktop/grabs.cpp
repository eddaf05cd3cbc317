// The console beside another program that holds the pointer (an active grab, as a program has while it drags or
// shows a menu of its own): a menu or a move or size loop of the console that would need the pointer does not start
// half-held, and the console takes its menus again once the other program lets go.
#include <functional>
#include <string>
#include <vector>

#include "console/Unit1.h"
#include "platform/rtl/strings.h"
#include "platform/win/scrollbar.h"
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

// The main window restored at its usual place in these tests and another program's window opened to its right:
// the other window, or 0 when either did not come about.
unsigned long BesideAnotherProgram(Peer& peer) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  win::ShowWindow(h, win::SW_RESTORE);
  if (!SettleUntil([&] { return !win::IsZoomed(h); })) return 0;
  f->SetBounds(Scaled(40), Scaled(40), Scaled(900), Scaled(620));
  if (!SettleUntil([&] { return WindowArea(h).right == Scaled(40) + Scaled(900); })) return 0;
  const unsigned long other =
      peer.OpenWindow({Scaled(1000), Scaled(100), Scaled(1300), Scaled(400)}, "Другая программа");
  return SettleUntil([&] { return peer.Viewable(other); }) ? other : 0;
}

// The window menu asked for from the keys, and sizing and moving from the keys, while another program holds the
// pointer: none of them starts (a menu without the pointer would miss the click elsewhere that ends it and stay open
// over the other program, keeping the keyboard from it), the window keeps its place, and the keys stay free. Once the
// other program lets go, the window menu opens and closes again as usual.
TEST_P(Grabs, NothingThatNeedsThePointerStartsWhileAnotherProgramHoldsIt) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  const unsigned long other = BesideAnotherProgram(peer);
  ASSERT_NE(other, 0u);
  const win::RECT before = WindowArea(h);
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

// The console's windows besides the main one that show now (a menu, a dropped list, a hint).
std::vector<win::HWND> ShownBesides(win::HWND main) {
  std::vector<win::HWND> shown;
  for (win::HWND t = win::GetTopWindow(nullptr); t; t = win::GetWindow(t, win::GW_HWNDNEXT))
    if (t != main && win::IsWindowVisible(t)) shown.push_back(t);
  return shown;
}

// Something of the console that holds the pointer or the keys (or shows over the window) while another program's
// window is made the active one: how it starts, and that it holds. A drag keeps the button down until the other
// window is active.
struct Hold {
  const char* what;
  std::function<void()> start;
  std::function<bool()> holds;
  bool drag = false;
};

// Each hold ends as the other program's window becomes the active one, as a desktop program's do when it loses
// activation: menus and lists close, a drag stops following the pointer, a hint goes, no grab of the console's is
// left (the other program takes the pointer and the keys, a click on its window reaches it), and the console comes
// back when made active again, its picture whole.
TEST_P(Grabs, WhatTheConsoleHoldsEndsWhenAnotherProgramIsActivated) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  const unsigned long other = BesideAnotherProgram(peer);
  ASSERT_NE(other, 0u);
  const unsigned long main = peer.WindowOf(h);
  skin::TsMemo* log = console::Form1->sMemo1;
  for (int i = 0; i < 200; ++i) log->Lines()->Add(u"Строка журнала " + rtl::IntToStr(i));
  // The log's vertical scroll bar's thumb, at its top (the log scrolled there): just below the bar's upper arrow.
  auto thumb = [&] {
    log->Perform(win::WM_VSCROLL, win::SB_TOP, 0);
    Settle();
    const win::RECT r = WindowArea(log->Handle());
    const int bar = win::GetSystemMetrics(win::SM_CXVSCROLL);
    return win::POINT{r.right - 2 - bar / 2, r.top + 2 + win::GetSystemMetrics(win::SM_CYVSCROLL) + 3};
  };
  auto press = [](win::POINT p) {
    MoveTo(p);
    Xdo({"mousedown", "1", "mousemove", std::to_string(p.x), std::to_string(p.y + 20)});
  };
  const win::POINT caption{(WindowArea(h).left + WindowArea(h).right) / 2, (WindowArea(h).top + At(f, 0, 0).y) / 2};
  forms::TCustomComboBox* box = console::Form1->sComboBox1;
  const Hold holds[] = {
      {"the window menu from the keys", [&] { win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_KEYMENU, u' '); },
       MenuShows},
      {"the window menu by a right click on the caption", [&] { Click(caption, 3); }, MenuShows},
      {"a log's menu", [&] { Click(Centre(log), 3); }, MenuShows},
      {"the port list dropped",
       [&] {
         box->SetFocus();
         Key("alt+Down");
       },
       [&] { return box->DroppedDown(); }},
      {"the splitter dragged", [&] { press(Centre(console::Form1->Splitter1)); },
       [] { return win::GetCapture() != nullptr; }, true},
      {"a log's scroll bar thumb dragged", [&] { press(thumb()); },
       [&] { return win::GetCapture() && win::GetScrollPos(log->Handle(), win::SB_VERT) > 0; }, true},
      {"the caption dragged", [&] { press(caption); }, [&] { return win::GetCapture() == h; }, true},
      // After the drags: one cut short leaves the hints on (the splitter turns them off while it drags).
      {"a hint",
       [&] {
         MoveTo(Centre(console::Form1->SpinEdit1));
         Pass(1000);
       },
       [&] { return !ShownBesides(h).empty(); }},
  };
  const win::RECT there = peer.ScreenRect(other);
  const win::POINT inOther{(there.left + there.right) / 2, (there.top + there.bottom) / 2};
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.what);
    peer.AskActive(main);
    ASSERT_TRUE(SettleUntil([&] { return peer.Active() == main && win::GetActiveWindow() == h; }));
    const win::RECT before = WindowArea(h);
    bool held = false;
    int waited = 0;
    int logs = 0, leftTop = 0;
    const int steps = WhileRunning(
        hold.start,
        {{hold.holds,
          [&] {
            held = true;
            peer.AskActive(other);
          }},
         // Once the manager has made the other window the active one, and the console has heard of it (or has had a
         // second to): the drag's button let go over the other window after the pointer moved on, and a click there.
         {[&] { return peer.Active() == other && (!win::GetActiveWindow() || ++waited > 50); },
          [&] {
            logs = console::Form1->sPanel2->Height();
            leftTop = win::GetScrollPos(log->Handle(), win::SB_VERT);
            if (hold.drag)
              Xdo({"mousemove", std::to_string(inOther.x), std::to_string(inOther.y + 40), "mouseup", "1"});
            Xdo({"mousemove", std::to_string(inOther.x), std::to_string(inOther.y), "click", "1"});
          }}});
    EXPECT_TRUE(held) << "it did not come about";
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(SettleUntil([&] { return ShownBesides(h).empty() && !win::GetCapture(); }))
        << "still shown or held over the other window";
    EXPECT_TRUE(peer.Clicked(other)) << "the click did not reach the other window";
    EXPECT_TRUE(peer.Grab(other, true, true)) << "the console kept the pointer or the keys";
    peer.Ungrab();
    EXPECT_FALSE(box->DroppedDown());
    if (hold.drag) {
      EXPECT_EQ(WindowArea(h), before) << "the window followed the pointer";
      EXPECT_EQ(console::Form1->sPanel2->Height(), logs) << "the splitter followed the pointer";
      EXPECT_EQ(win::GetScrollPos(log->Handle(), win::SB_VERT), leftTop) << "the log scrolled after";
    }
    peer.AskActive(main);
    EXPECT_TRUE(SettleUntil([&] { return peer.Active() == main && win::GetActiveWindow() == h; }))
        << "the console did not come back";
    EXPECT_TRUE(SettleUntil([&] { return DifferingFromImage(h) == 0; }, 100)) << "the screen shows another picture";
  }
  peer.Close(other);
}

// The first drop-down list of a window that a user can drop; nullptr: none.
forms::TCustomComboBox* ListOf(forms::TWinControl* c) {
  for (int i = 0; i < c->ControlCount(); ++i) {
    forms::TControl* child = c->Controls(i);
    if (!child->Visible() || !child->Enabled()) continue;
    if (auto* box = dynamic_cast<forms::TCustomComboBox*>(child)) return box;
    if (auto* inner = dynamic_cast<forms::TWinControl*>(child))
      if (forms::TCustomComboBox* box = ListOf(inner)) return box;
  }
  return nullptr;
}

// A modal window up over the main window (its list dropped, where it has one) while another program's window is made
// the active one: the list closes, the other program takes the pointer and the keys, and a click on the main window
// brings the modal window back as the active one, its picture whole.
TEST_P(Grabs, AModalWindowLetsAnotherProgramBeActiveAndComesBackOnAClickOnItsOwner) {
  const win::HWND main = console::Form1->Handle();
  const unsigned long other = BesideAnotherProgram(peer);
  ASSERT_NE(other, 0u);
  const win::RECT there = peer.ScreenRect(other);
  const win::POINT inOther{(there.left + there.right) / 2, (there.top + there.bottom) / 2};
  WhileEachModal(peer, [&](win::HWND h) {
    const unsigned long x = peer.WindowOf(h);
    ASSERT_TRUE(SettleUntil([&] { return win::GetActiveWindow() == h && peer.Active() == x; }));
    forms::TCustomComboBox* box = nullptr;
    if (auto* form = dynamic_cast<forms::TCustomForm*>(forms::FindControl(h)); form && (box = ListOf(form))) {
      SCOPED_TRACE("its list");
      box->SetFocus();
      Key("alt+Down");
      EXPECT_TRUE(SettleUntil([&] { return box->DroppedDown(); })) << "the list did not drop";
    }
    peer.AskActive(other);
    EXPECT_TRUE(SettleUntil([&] { return peer.Active() == other && !win::GetActiveWindow(); }));
    if (box) {
      EXPECT_TRUE(SettleUntil([&] { return !box->DroppedDown(); })) << "the list stayed open";
    }
    Click(inOther);
    EXPECT_TRUE(peer.Clicked(other)) << "the click did not reach the other window";
    EXPECT_TRUE(peer.Grab(other, true, true)) << "the console kept the pointer or the keys";
    peer.Ungrab();
    const win::RECT r = WindowArea(main);
    Click({r.left + Scaled(20), r.bottom - Scaled(20)});
    EXPECT_TRUE(SettleUntil([&] { return win::GetActiveWindow() == h && peer.Active() == x; }))
        << "the modal window did not come back";
    EXPECT_TRUE(SettleUntil([&] { return DifferingFromImage(h) == 0; }, 100)) << "the screen shows another picture";
  });
  peer.Close(other);
}

// Another program sets the main window's state or size (as xdotool or wmctrl do) while something of the console holds
// the pointer or the keys: the window takes what was asked (minimised, it comes back where it was, a move it was in
// given up), once the hold ends no grab is left, and the program and the server agree on the window, its picture
// whole.
TEST_P(Grabs, TheWindowTakesAStateSetFromOutsideWhileSomethingHolds) {
  console::TForm1* f = console::Form1;
  const win::HWND h = f->Handle();
  const unsigned long x = peer.WindowOf(h);
  const unsigned long other =
      peer.OpenWindow({Scaled(1000), Scaled(500), Scaled(1300), Scaled(700)}, "Другая программа");
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(other); }));
  auto press = [](win::POINT p) {
    MoveTo(p);
    Xdo({"mousedown", "1", "mousemove", std::to_string(p.x), std::to_string(p.y + 20)});
  };
  forms::TCustomComboBox* box = f->sComboBox1;
  win::RECT placed{};  // where each case starts
  const struct {
    const char* what;
    std::function<void()> start;
    std::function<bool()> holds;
    bool drag;
  } holds[] = {
      {"the window menu", [&] { win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_KEYMENU, u' '); }, MenuShows, false},
      {"the port list dropped",
       [&] {
         box->SetFocus();
         Key("alt+Down");
       },
       [&] { return box->DroppedDown(); }, false},
      {"the splitter dragged", [&] { press(Centre(f->Splitter1)); }, [] { return win::GetCapture() != nullptr; }, true},
      // Dragged down by the caption, and moved down a step from the keys; the loop runs on.
      {"the caption dragged",
       [&] {
         press({(placed.left + placed.right) / 2, (placed.top + At(f, 0, 0).y) / 2});
       },
       [&] { return win::GetCapture() == h && WindowArea(h).top > placed.top; }, true},
      {"the window moved from the keys",
       [&] {
         Xdo({"key", "Down"});
         win::SendMessageW(h, win::WM_SYSCOMMAND, win::SC_MOVE, 0);
       },
       [&] { return win::GetCapture() == h && WindowArea(h).top > placed.top; }, false},
  };
  const win::SIZE asked{Scaled(940), Scaled(660)};
  const struct {
    const char* what;
    std::function<void()> ask;
    std::function<bool()> taken;
  } changes[] = {
      {"minimised",
       [&] {
         Xdo({"windowminimize", std::to_string(x)});
       },
       [&] { return win::IsIconic(h) && peer.WmState(x) == 3; }},
      {"maximised upright", [&] { peer.AskState(x, true, "_NET_WM_STATE_MAXIMIZED_VERT"); },
       [&] {
         const win::RECT r = WindowArea(h), work = ProgramWorkArea();
         return peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") && r.top <= work.top &&
                r.bottom >= work.bottom;
       }},
      {"sized",
       [&] {
         Xdo({"windowsize", std::to_string(x), std::to_string(asked.cx), std::to_string(asked.cy)});
       },
       [&] {
         const win::RECT r = peer.ScreenRect(x);
         return r.right - r.left == asked.cx && r.bottom - r.top == asked.cy;
       }},
  };
  for (const auto& hold : holds)
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(hold.what) + ", " + change.what);
      // Brought back as a panel does, then restored.
      if (win::IsIconic(h)) peer.AskActive(x);
      ASSERT_TRUE(SettleUntil([&] { return !win::IsIconic(h); }));
      win::ShowWindow(h, win::SW_RESTORE);
      peer.AskState(x, false, "_NET_WM_STATE_MAXIMIZED_VERT");
      ASSERT_TRUE(SettleUntil([&] { return !win::IsIconic(h) && !win::IsZoomed(h) && peer.WmState(x) == 1; }));
      f->SetBounds(Scaled(40), Scaled(40), Scaled(900), Scaled(620));
      ASSERT_TRUE(SettleUntil([&] {
        return WindowArea(h) == peer.ScreenRect(x) && WindowArea(h).bottom == Scaled(660);
      })) << "placed at "
          << TextOf(WindowArea(h)) << ", the server has it at " << TextOf(peer.ScreenRect(x));
      placed = WindowArea(h);
      Pass(1000);  // no double-click with the last case's press
      peer.AskActive(x);
      ASSERT_TRUE(SettleUntil([&] { return peer.Active() == x && win::GetActiveWindow() == h; }));
      int waited = 0;
      const int steps = WhileRunning(hold.start, {{hold.holds, change.ask},
                                                  {[&] { return change.taken() || ++waited > 100; },
                                                   [&] {
                                                     Xdo({hold.drag ? "mouseup" : "key", hold.drag ? "1" : "Escape"});
                                                   }}});
      EXPECT_EQ(steps, 2);
      if (steps < 2 && hold.drag) Xdo({"mouseup", "1"});
      EXPECT_TRUE(SettleUntil([&] { return !MenuShows() && !box->DroppedDown() && !win::GetCapture(); }))
          << "it still holds";
      EXPECT_TRUE(peer.Grab(other, true, true)) << "the console kept the pointer or the keys";
      peer.Ungrab();
      EXPECT_TRUE(SettleUntil(change.taken))
          << "the window did not take it: the program has it at " << TextOf(WindowArea(h)) << ", the server at "
          << TextOf(peer.ScreenRect(x));
      if (win::IsIconic(h)) {  // brought back as a panel does: where it was
        peer.AskActive(x);
        EXPECT_TRUE(SettleUntil([&] { return !win::IsIconic(h) && WindowArea(h) == placed; }))
            << "back at " << TextOf(WindowArea(h)) << ", placed at " << TextOf(placed);
      } else {
        EXPECT_TRUE(SettleUntil([&] { return WindowArea(h) == peer.ScreenRect(x); }))
            << "the program has the window at " << TextOf(WindowArea(h)) << ", the server at "
            << TextOf(peer.ScreenRect(x));
        int differ = 0;
        EXPECT_TRUE(SettleUntil([&] { return (differ = DifferingFromImage(h)) == 0; }, 100))
            << "the screen shows another picture: " << differ;
      }
    }
  peer.Close(other);
}

INSTANTIATE_TEST_SUITE_P(Looks, Grabs, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
