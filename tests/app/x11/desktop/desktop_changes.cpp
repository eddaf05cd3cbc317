// The desktop changing under the console's windows as a user meets it: a panel put up along an edge, moved to
// another and taken down (the work area shrinks and grows), the window manager ended, started again and replaced by
// another. Each window a user reaches is open meanwhile: the main window maximised and restored, the controller's
// window, each device's, every other window the main window opens, a file dialog and a message box. After each
// change the window lies within the new work area (a maximised one fills it), the manager shows it where the program
// has it, its picture is the program's, a window given its size back where the area has room again, and a modal one
// still holds the main window and answers. A window closed while the desktop changes meets the change when it opens
// again.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/Unit1.h"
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
  const bool zoomed = win::IsZoomed(h);
  const win::SIZE size = SizeOf(WindowArea(h));
  unsigned long panel = 0;
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    c.make(peer, panel);
    const win::RECT want = AreaAfter(c);
    ASSERT_TRUE(SettleUntil([&] { return TextOf(ProgramWorkArea()) == TextOf(want); }))
        << "the program's work area " << TextOf(ProgramWorkArea()) << ", the manager's " << TextOf(peer.WorkArea());
    // The size comes back with the panel gone. Without a manager the panel lies over the window: its picture is
    // looked at once the manager is back.
    ExpectFollowing(peer, h, ProgramWorkArea(), zoomed, c.panel == 0 ? &size : nullptr, c.panel >= 0, modal);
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

// Each modal window a user reaches, up while the desktop changes: every window the main window opens, a file dialog
// and a message box. It answers afterwards: a form to its closing, the message box to Escape once the user has
// clicked it, and again to Escape typed with the pointer over it, no click (the desktop's changes may leave the
// keyboard's focus wherever the pointer is, and the box then has the keys the pointer gives it).
TEST_P(Desktop, TheModalWindowsFollowTheDesktopAsItChangesAndStillAnswer) {
  WhileEachModal(peer, [&](win::HWND h) { Live(peer, h, true); });
}

// Each modal window opened again after the desktop changed while it was closed: a panel taking a third of the screen
// put up (along the bottom, then along the right), then taken down. It opens inside what the panel leaves, fitted to
// it where it is larger, and with the panel gone at the size it first opened with on the whole screen.
TEST_P(Desktop, AWindowOpenedAgainAfterTheDesktopChangedFollowsTheChange) {
  std::vector<win::SIZE> whole;
  WhileEachModal(peer, [&](win::HWND h) { whole.push_back(SizeOf(WindowArea(h))); });
  const win::SIZE screen{win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  const Change none{"no panel", nullptr, Edge::Bottom, 0};
  for (const Change& c : {Change{"a panel along the bottom", nullptr, Edge::Bottom, static_cast<int>(screen.cy / 3)},
                          Change{"a panel along the right", nullptr, Edge::Right, static_cast<int>(screen.cx / 3)}}) {
    SCOPED_TRACE(c.name);
    unsigned long panel = peer.OpenPanel(c.panel, c.edge);
    ASSERT_TRUE(SettleUntil([&] { return TextOf(ProgramWorkArea()) == TextOf(AreaAfter(c)); })) << "the panel is up";
    WhileEachModal(peer, [&](win::HWND h) { ExpectFollowing(peer, h, ProgramWorkArea(), false, nullptr, true, true); });
    ClosePanel(peer, panel);
    ASSERT_TRUE(SettleUntil([&] { return TextOf(ProgramWorkArea()) == TextOf(AreaAfter(none)); })) << "it is down";
    std::size_t i = 0;
    WhileEachModal(peer, [&](win::HWND h) {
      ASSERT_LT(i, whole.size());
      ExpectFollowing(peer, h, ProgramWorkArea(), false, &whole[i++], true, true);
    });
  }
}

}  // namespace
}  // namespace xtest
