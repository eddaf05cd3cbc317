// Another program acting on the console's windows through the window manager, as a panel, a pager or a script
// does: it closes a modal window, minimises the main window under it, sets the modal window's states, moves it off
// the screen and raises its own window over it, and pings the program. The modal window still holds the main
// window afterwards, the program has its windows where the server shows them, and the keys still reach it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/Unit1.h"
#include "console/Unit10.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using ManagerRequests = Desktop;

// The program has the window where the server shows it.
bool Agrees(Peer& peer, unsigned long x, win::HWND h) { return TextOf(peer.ScreenRect(x)) == TextOf(WindowArea(h)); }

// "Текст" up over the main window, closed through the manager: it closes as its close button closes it, and the
// main window is free and active again. Then a message box, likewise.
TEST_P(ManagerRequests, AModalWindowClosedThroughTheManagerClosesAsByItsCloseButton) {
  const win::HWND main = console::Form1->Handle();
  const struct {
    const char* what;
    std::function<void()> open;
    std::function<bool()> closed;
  } windows[] = {{"Текст", [] { console::Form10->ShowModal(); },
                  [] { return !console::Form10->Visible() && console::Form10->ModalResult() == forms::mrCancel; }},
                 {"message box", [] { forms::Application->MessageBox(u"Сообщение", u"ЛТР40", win::MB_OK); },
                  [main] { return win::GetActiveWindow() == main; }}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.what);
    unsigned long x = 0;
    const bool opened = WhileOpen(
        w.open,
        [&] {
          const win::HWND up = win::GetActiveWindow();
          return up && up != main && (x = peer.WindowOf(up)) && peer.Viewable(x);
        },
        [&] { peer.AskClose(x); });
    ASSERT_TRUE(opened);
    EXPECT_TRUE(SettleUntil(w.closed));
    EXPECT_TRUE(win::IsWindowEnabled(main));
    EXPECT_TRUE(SettleUntil([&] { return win::GetActiveWindow() == main; }));
  }
}

// "Текст" up over the main window while another program acts through the manager: `act` runs from the dialog's
// loop, given the dialog's X window and how to check that it still holds the main window where the server shows it.
// Afterwards the user brings the console forward, types into the dialog's memo and closes it with "ОК".
void WhileTextIsUp(Peer& peer, const std::function<void(unsigned long, const std::function<void(const char*)>&)>& act) {
  console::TForm10* dialog = console::Form10;
  const win::HWND main = console::Form1->Handle();
  bool ran = false;
  WhileModal(
      dialog, [&] { dialog->ShowModal(); },
      [&] {
        ran = true;
        const win::HWND h = dialog->Handle();
        const unsigned long x = peer.WindowOf(h);
        ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(x); }));
        act(x, [&](const char* stage) {
          SCOPED_TRACE(stage);
          EXPECT_TRUE(dialog->Visible());
          EXPECT_FALSE(win::IsWindowEnabled(main)) << "the main window is free";
          EXPECT_TRUE(SettleUntil([&] { return Agrees(peer, x, h); }))
              << "the server shows it at " << TextOf(peer.ScreenRect(x)) << ", the program at "
              << TextOf(WindowArea(h));
        });
        peer.AskActive(peer.WindowOf(main));  // the user clicks the console's panel button: the dialog comes forward
        EXPECT_TRUE(SettleUntil([&] { return win::GetActiveWindow() == h && peer.Active() == x; }))
            << "the dialog did not come forward";
        Click(Centre(dialog->sMemo1));
        Xdo({"type", "$LTRT"});
        EXPECT_TRUE(SettleUntil([&] {
          return rtl::StringToUtf8(dialog->sMemo1->Text()).find("$LTRT") != std::string::npos;
        })) << "the keys did not reach the memo";
        Click(Centre(dialog->sButton1));  // "ОК"
        Settle();
        EXPECT_NE(dialog->ModalResult(), forms::mrNone) << "\"ОК\" did not close the dialog";
      });
  EXPECT_TRUE(ran);
  EXPECT_EQ(dialog->ModalResult(), forms::mrOk);
  EXPECT_TRUE(win::IsWindowEnabled(main));
}

// Another program sets states of the dialog through the manager (on top, full screen, as tall as the work area) and
// takes each off again: the dialog holds the main window throughout and has its size
// back each time.
TEST_P(ManagerRequests, AModalWindowStaysModalThroughTheStatesAnotherProgramSets) {
  WhileTextIsUp(peer, [&](unsigned long x, const std::function<void(const char*)>& held) {
    const win::HWND h = console::Form10->Handle();
    const win::RECT size = WindowArea(h);
    // (The manager takes neither "sticky" nor "shaded" for the dialog, which is transient and draws its own frame.)
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_MAXIMIZED_VERT"}) {
      SCOPED_TRACE(state);
      peer.AskState(x, true, state);
      SettleUntil([&] { return peer.Has(x, "_NET_WM_STATE", state); });
      held("set");
      peer.AskState(x, false, state);
      SettleUntil([&] { return !peer.Has(x, "_NET_WM_STATE", state); });
      held("taken off");
      const win::RECT now = WindowArea(h);
      EXPECT_EQ(now.right - now.left, size.right - size.left) << "the dialog's size is not back";
      EXPECT_EQ(now.bottom - now.top, size.bottom - size.top) << "the dialog's size is not back";
    }
  });
}

// Another program minimises the main window under the dialog (the manager takes the dialog down with it), and the
// user brings the console back from the panel: both show again, the dialog holding the main window.
TEST_P(ManagerRequests, AModalWindowStaysModalWhenAnotherProgramMinimisesTheMainWindow) {
  const win::HWND main = console::Form1->Handle();
  const unsigned long mainX = peer.WindowOf(main);
  WhileTextIsUp(peer, [&](unsigned long x, const std::function<void(const char*)>& held) {
    Xdo({"windowminimize", std::to_string(mainX)});
    EXPECT_TRUE(SettleUntil([&] { return peer.WmState(mainX) == 3 && win::IsIconic(main); }));
    EXPECT_TRUE(console::Form10->Visible());
    EXPECT_FALSE(win::IsWindowEnabled(main));
    peer.AskActive(mainX);
    EXPECT_TRUE(SettleUntil([&] { return peer.WmState(mainX) == 1 && peer.Viewable(x) && !win::IsIconic(main); }))
        << "the main window's state " << peer.WmState(mainX) << ", iconic " << win::IsIconic(main)
        << "; the dialog shows " << peer.Viewable(x);
    held("the main window minimised and brought back");
  });
}

// Another program moves the dialog off every screen and back, and raises its own window over it: the program
// follows where the server shows the dialog, which still holds the main window.
TEST_P(ManagerRequests, AModalWindowStaysModalWhenAnotherProgramMovesItOrRaisesItsOwn) {
  const unsigned long other = peer.OpenWindow({Scaled(200), Scaled(150), Scaled(700), Scaled(550)}, "Другая");
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(other); }));
  WhileTextIsUp(peer, [&](unsigned long x, const std::function<void(const char*)>& held) {
    Xdo({"windowmove", std::to_string(x), "-3000", "-3000"});
    SettleUntil([&] { return peer.ScreenRect(x).left < 0; });
    held("moved off every screen");
    Xdo({"windowmove", std::to_string(x), std::to_string(Scaled(100)), std::to_string(Scaled(100))});
    SettleUntil([&] { return peer.ScreenRect(x).left >= 0; });
    held("moved back");
    peer.AskActive(other);
    SettleUntil([&] { return peer.Active() == other; });
    held("another program's window raised over it");
  });
  peer.Close(other);
}

// The program answers a ping on its main window and on a modal window, as a manager asks to learn whether a program
// still answers.
TEST_P(ManagerRequests, TheProgramAnswersAPing) {
  EXPECT_TRUE(peer.Pinged(peer.WindowOf(console::Form1->Handle())));
  WhileModal(
      console::Form10, [] { console::Form10->ShowModal(); },
      [&] {
        const unsigned long x = peer.WindowOf(console::Form10->Handle());
        EXPECT_TRUE(SettleUntil([&] { return peer.Viewable(x); }));
        EXPECT_TRUE(peer.Pinged(x));
        console::Form10->SetModalResult(forms::mrCancel);
      });
}

// Another program writes what it likes into the properties the program reads on its windows and on the root, of
// any type, format and length, or deletes them: the program goes on, its main window where the server shows it and
// in the state it had, and it still opens a dialog and answers a ping.
TEST_P(ManagerRequests, PropertiesAnotherProgramWritesLeaveTheProgramAsItWas) {
  const win::HWND main = console::Form1->Handle();
  const unsigned long x = peer.WindowOf(main);
  win::ShowWindow(main, win::SW_RESTORE);  // restored, the program has the window where the server shows it
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(x) && Agrees(peer, x, main); }));
  const unsigned long gone = peer.OpenWindow({10, 10, 50, 50}, "ушло");
  peer.Close(gone);
  std::vector<long> many(100000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<long>(i * 2654435761u);
  const struct {
    bool onRoot;
    const char* property;
    const char* type;
    int format;
    std::vector<long> items;
  } writes[] = {
      {false, "_NET_WM_STATE", "ATOM", 32, many},
      {false, "_NET_WM_STATE", "ATOM", 8, {1, 2, 3}},
      {false, "_NET_WM_STATE", "CARDINAL", 16, {-1}},
      {false, "_NET_WM_STATE", "ATOM", 32, {}},
      {false, "WM_STATE", "WM_STATE", 8, {3}},
      {false, "WM_STATE", "WM_STATE", 32, {-7, -7}},
      {false, "WM_STATE", "CARDINAL", 32, {3}},
      {false, "WM_STATE", "WM_STATE", 32, many},
      {false, "_NET_FRAME_EXTENTS", "CARDINAL", 32, {INT32_MAX, -1, 1 << 30, 99999}},
      {true, "_NET_ACTIVE_WINDOW", "WINDOW", 32, {static_cast<long>(gone)}},
      {true, "_NET_ACTIVE_WINDOW", "WINDOW", 32, many},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(std::string(w.property) + " " + w.type + "/" + std::to_string(w.format) + " x" +
                 std::to_string(w.items.size()));
    peer.Write(w.onRoot ? peer.Root() : x, w.property, w.type, w.format, w.items);
    Settle();
    EXPECT_FALSE(win::IsZoomed(main));
    EXPECT_FALSE(win::IsIconic(main));
    EXPECT_TRUE(SettleUntil([&] { return Agrees(peer, x, main); }))
        << "the server shows it at " << TextOf(peer.ScreenRect(x)) << ", the program at " << TextOf(WindowArea(main));
  }
  peer.AskActive(x);  // the manager writes the active window again
  EXPECT_TRUE(peer.Pinged(x));
  WhileModal(
      console::Form10, [] { console::Form10->ShowModal(); }, [] { console::Form10->SetModalResult(forms::mrCancel); });
}

INSTANTIATE_TEST_SUITE_P(Looks, ManagerRequests, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
