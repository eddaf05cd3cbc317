// The desktop changing under the console's windows as a user meets it: a panel put up along an edge, moved to
// another and taken down (the work area shrinks and grows), the window manager ended, started again and replaced by
// another. Each window a user reaches is open meanwhile: the main window maximised and restored, the controller's
// window, a device's, the text dialog and a message box. After each change the window lies within the new work area
// (a maximised one fills it), the manager shows it where the program has it, its picture is the program's, a window
// given its size back where the area has room again, and a modal one still holds the main window and answers.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/GELTA.h"
#include "devices/Soobshcheniya.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using Edge = Peer::Edge;

win::SIZE SizeOf(const win::RECT& r) { return {r.right - r.left, r.bottom - r.top}; }

// The changes, one after another: each names what the program's work area is to be afterwards, as a part of the
// screen given by the panel it lacks.
struct Change {
  const char* name;
  std::function<void(Peer&, unsigned long& panel)> make;
  Edge edge;  // the panel's edge afterwards
  int panel;  // its thickness, 0: none
};

void ClosePanel(Peer& peer, unsigned long& panel) {
  if (panel) peer.Close(panel);
  panel = 0;
}

const Change kChanges[] = {
    {"a tall panel along the bottom", [](Peer& p, unsigned long& panel) { panel = p.OpenPanel(300, Edge::Bottom); },
     Edge::Bottom, 300},
    {"the panel moved to the top",
     [](Peer& p, unsigned long& panel) {
       ClosePanel(p, panel);
       panel = p.OpenPanel(250, Edge::Top);
     },
     Edge::Top, 250},
    {"the panel moved to the right",
     [](Peer& p, unsigned long& panel) {
       ClosePanel(p, panel);
       panel = p.OpenPanel(500, Edge::Right);
     },
     Edge::Right, 500},
    {"the manager ended", [](Peer&, unsigned long&) { PrivateServer::Running()->EndManager(); }, Edge::Right, -1},
    {"the manager started again", [](Peer&, unsigned long&) { PrivateServer::Running()->StartManager(); }, Edge::Right,
     500},
    {"the manager replaced", [](Peer&, unsigned long&) { PrivateServer::Running()->StartManager(true); }, Edge::Right,
     500},
    {"the panel taken down", [](Peer& p, unsigned long& panel) { ClosePanel(p, panel); }, Edge::Bottom, 0},
};

// The work area a change leaves: the screen less its panel (without a manager no one reserves the panel's strip).
win::RECT AreaAfter(const Change& c) {
  const win::SIZE s{win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  win::RECT r{0, 0, s.cx, s.cy};
  const int t = std::max(c.panel, 0);
  switch (c.edge) {
    case Edge::Left: r.left += t; break;
    case Edge::Right: r.right -= t; break;
    case Edge::Top: r.top += t; break;
    case Edge::Bottom: r.bottom -= t; break;
  }
  return r;
}

// Makes each change with the window h up and checks it afterwards; `modal`: the window holds the main window.
void Live(Peer& peer, win::HWND h, bool modal) {
  const win::HWND main = console::Form1->Handle();
  const bool zoomed = win::IsZoomed(h);
  const win::SIZE size = SizeOf(WindowArea(h));
  unsigned long panel = 0;
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    c.make(peer, panel);
    const win::RECT want = AreaAfter(c);
    ASSERT_TRUE(SettleUntil([&] { return TextOf(ProgramWorkArea()) == TextOf(want); }))
        << "the program's work area " << TextOf(ProgramWorkArea()) << ", the manager's " << TextOf(peer.WorkArea());
    const unsigned long x = peer.WindowOf(h);
    ASSERT_NE(x, 0u);
    EXPECT_EQ(win::IsZoomed(h), zoomed) << "the window keeps its state";
    const win::RECT work = ProgramWorkArea();
    if (zoomed) {
      EXPECT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(x)) == TextOf(work); }))
          << "the server shows it at " << TextOf(peer.ScreenRect(x)) << " on the work area " << TextOf(work);
    } else {
      EXPECT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(x)) == TextOf(WindowArea(h)); }))
          << "the server shows it at " << TextOf(peer.ScreenRect(x)) << ", the program at " << TextOf(WindowArea(h));
      const win::RECT r = WindowArea(h);
      EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
          << "the window at " << TextOf(r) << " on the work area " << TextOf(work);
      if (c.panel == 0) {
        EXPECT_EQ(SizeOf(r).cx, size.cx) << "the window has its width back";
        EXPECT_EQ(SizeOf(r).cy, size.cy) << "the window has its height back";
      }
    }
    // Without a manager the panel lies over the window: its picture is looked at once the manager is back.
    int differ = -1;
    if (c.panel >= 0) {
      EXPECT_TRUE(SettleUntil([&] { return (differ = DifferingFromImage(h)) == 0; }, 100))
          << differ << " pixels differ from the window's picture; the program has it at " << TextOf(WindowArea(h));
    }
    if (modal) {
      EXPECT_TRUE(win::IsWindowVisible(h));
      EXPECT_FALSE(win::IsWindowEnabled(main)) << "the main window is held while the modal window is up";
    }
  }
}

// The main window, maximised as it opens and restored, in the corner a panel along the bottom covers.
TEST_P(Desktop, TheMainWindowFollowsTheDesktopAsItChanges) {
  const win::HWND main = console::Form1->Handle();
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(main)) && win::IsZoomed(main); }));
  {
    SCOPED_TRACE("maximised");
    Live(peer, main, false);
  }
  win::ShowWindow(main, win::SW_RESTORE);
  ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(main); }));
  const win::RECT work = ProgramWorkArea(), r = WindowArea(main);
  win::SetWindowPos(main, nullptr, work.right - (r.right - r.left), work.bottom - (r.bottom - r.top), 0, 0,
                    win::SWP_NOSIZE | win::SWP_NOZORDER);
  ASSERT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(peer.WindowOf(main))) == TextOf(WindowArea(main)); }));
  {
    SCOPED_TRACE("restored, in the lower right corner");
    Live(peer, main, false);
  }
}

// Each modal window a user reaches, up while the desktop changes. It answers afterwards: the message box to Escape,
// a form to its closing.
// Run in a program of its own (app_x11_desktop_modal_test): after the other tests of this program a modal window
// here was once seen not to close.
TEST_P(Desktop, DISABLED_TheModalWindowsFollowTheDesktopAsItChangesAndStillAnswer) {
  struct Window {
    const char* name;
    std::function<void()> open;
    std::function<win::HWND()> up;  // the window once up, else null
    std::function<void()> close;
  };
  const auto form = [](forms::TCustomForm* f) {
    return [f]() -> win::HWND { return f->Visible() ? f->Handle() : nullptr; };
  };
  const auto cancel = [](forms::TCustomForm* f) { return [f] { f->SetModalResult(forms::mrCancel); }; };
  const Window windows[] = {
      {"the controller's window", [] { console::Form3->ShowModal(); }, form(console::Form3), cancel(console::Form3)},
      {"a device's window", [] { devices::Form4->ShowModal(); }, form(devices::Form4), cancel(devices::Form4)},
      {"the text dialog", [] { console::Form10->ShowModal(); }, form(console::Form10), cancel(console::Form10)},
      {"a message box", [] { devices::pokazat_soobshchenie(u"Нет ответа от устройства"); },
       [] {
         const win::HWND active = win::GetActiveWindow();
         return active && active != console::Form1->Handle() ? active : nullptr;
       },
       [] { Key("Escape"); }},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    win::HWND h = nullptr;
    // Closed whatever the checks find: a modal loop left running would hold the test for good.
    const bool ran = WhileOpen(
        w.open, [&] { return (h = w.up()) != nullptr; },
        [&] {
          if (SettleUntil([&] { return peer.Viewable(peer.WindowOf(h)); }))
            Live(peer, h, true);
          else
            ADD_FAILURE() << "the server shows no window";
          w.close();
        });
    ASSERT_TRUE(ran) << "the window did not open";
    EXPECT_TRUE(SettleUntil([&] { return !win::IsWindow(h) || !win::IsWindowVisible(h); })) << "it did not close";
    EXPECT_TRUE(win::IsWindowEnabled(console::Form1->Handle()));
  }
}

}  // namespace
}  // namespace xtest
