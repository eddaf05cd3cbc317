// The console's windows as the window manager and a desktop panel see them: the main window maximised over the
// whole work area and painted to its first row and column, restored and maximised again, minimised and brought
// back; the main window as the program's one taskbar entry with its icon and title, every other window kept above
// it without an entry of its own; and where each window opens.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/RedFTP.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
#include "devices/GELTA.h"
#include "devices/Ustavri_VL.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/icon.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

// Where the first differences lie between what the screen shows along the edges of the X window (its first and
// last ten rows and columns) and what the program painted there; empty when they agree.
std::string EdgesDiffer(win::HWND h, const win::RECT& shown) {
  const win::RECT window = WindowArea(h);
  const int w = shown.right - shown.left, ht = shown.bottom - shown.top;
  const win::RECT bands[] = {{shown.left, shown.top, shown.right, shown.top + 10},
                             {shown.left, shown.bottom - 10, shown.right, shown.bottom},
                             {shown.left, shown.top, shown.left + 10, shown.bottom},
                             {shown.right - 10, shown.top, shown.right, shown.bottom}};
  if (w < 20 || ht < 20) return "no window";
  // The whole window image, children included (a window DC of a form leaves its children out).
  win::HDC dc = win::GetDCEx(h, nullptr, win::DCX_WINDOW | win::DCX_CACHE | win::DCX_PARENTCLIP);
  std::string where;
  for (const win::RECT& band : bands) {
    const Picture screen = Screen(band);
    for (int y = 0; y < screen.height && where.size() < 200; ++y)
      for (int x = 0; x < screen.width; ++x) {
        const int sx = band.left + x, sy = band.top + y;
        const win::COLORREF c = win::GetPixel(dc, sx - window.left, sy - window.top);
        const std::uint32_t painted = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        if (screen.Pixel(x, y) != painted) {
          where += " (" + std::to_string(sx) + "," + std::to_string(sy) + ")";
          break;
        }
      }
  }
  win::ReleaseDC(h, dc);
  return where;
}

// A point of the caption of a top-level, away from its icon and buttons.
win::POINT CaptionPoint(win::HWND h, const win::RECT& shown) {
  win::POINT client{0, 0};
  win::ClientToScreen(h, &client);
  return {(shown.left + shown.right) / 2, (shown.top + client.y) / 2};
}

// The main window maximised: the manager knows it so, its X window is the work area, and its frame lies beyond
// (the caption starts at the screen's top, no band of the root shows, no border along the right and bottom).
void ExpectMaximised(Peer& peer, unsigned long x, const char* stage) {
  SCOPED_TRACE(stage);
  const win::HWND main = console::Form1->Handle();
  const win::RECT work = ProgramWorkArea();
  EXPECT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(x)) == TextOf(work); }))
      << TextOf(peer.ScreenRect(x)) << " on " << TextOf(work);
  EXPECT_TRUE(win::IsZoomed(main));
  EXPECT_TRUE(peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_TRUE(peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ"));
  const win::RECT r = WindowArea(main);
  EXPECT_TRUE(r.left < work.left && r.top < work.top && r.right > work.right && r.bottom > work.bottom)
      << "the frame lies beyond the work area: " << TextOf(r);
  std::string differ;
  EXPECT_TRUE(SettleUntil([&] { return (differ = EdgesDiffer(main, work)).empty(); }, 100)) << differ;
}

void ExpectRestored(Peer& peer, unsigned long x, const char* stage) {
  SCOPED_TRACE(stage);
  const win::HWND main = console::Form1->Handle();
  EXPECT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(x)) == TextOf(WindowArea(main)); }))
      << TextOf(peer.ScreenRect(x)) << " for " << TextOf(WindowArea(main));
  EXPECT_FALSE(win::IsZoomed(main));
  EXPECT_FALSE(peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"));
  std::string differ;
  EXPECT_TRUE(SettleUntil([&] { return (differ = EdgesDiffer(main, WindowArea(main))).empty(); }, 100)) << differ;
}

// The main window opens maximised; a double-click on its caption restores it and maximises it again, and so does
// the manager when a panel asks; minimised through the manager and brought back by it, it is maximised as before. Each time the manager's place, the
// program's and the pixels along the window's edges agree.
TEST_P(Desktop, TheMainWindowMaximisedFillsTheWorkAreaToItsFirstRowAndColumn) {
  const win::HWND main = console::Form1->Handle();
  const unsigned long x = peer.WindowOf(main);
  ASSERT_NE(x, 0u);
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(x); }));
  ExpectMaximised(peer, x, "opened");

  DoubleClick(CaptionPoint(main, ProgramWorkArea()));
  ExpectRestored(peer, x, "restored by a double-click on the caption");

  DoubleClick(CaptionPoint(main, WindowArea(main)));
  ExpectMaximised(peer, x, "maximised again by a double-click on the caption");

  peer.AskState(x, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  ExpectRestored(peer, x, "restored by the manager (a panel's menu)");
  peer.AskState(x, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  ExpectMaximised(peer, x, "maximised by the manager");

  Xdo({"windowminimize", std::to_string(x)});
  EXPECT_TRUE(SettleUntil([&] { return win::IsIconic(main) && peer.WmState(x) == 3; }));
  Xdo({"windowactivate", std::to_string(x)});
  EXPECT_TRUE(SettleUntil([&] { return !win::IsIconic(main) && peer.WmState(x) == 1; }))
      << "iconic " << win::IsIconic(main) << ", WM_STATE " << peer.WmState(x);
  ExpectMaximised(peer, x, "minimised and brought back by the manager");
}

// A panel put up or taken down while the main window is maximised: the window fills the work area that is left
// each time, as the manager and the program both hold it.
TEST_P(Desktop, TheMaximisedMainWindowFollowsAPanelThatComesAndGoes) {
  const win::HWND main = console::Form1->Handle();
  const unsigned long x = peer.WindowOf(main);
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(x); }));
  ExpectMaximised(peer, x, "opened");
  const win::RECT before = ProgramWorkArea();
  const unsigned long panel = peer.OpenPanel(64);
  ASSERT_TRUE(SettleUntil([&] { return ProgramWorkArea().bottom == before.bottom - 64; }))
      << "the program's work area " << TextOf(ProgramWorkArea()) << ", the manager's " << TextOf(peer.WorkArea());
  ExpectMaximised(peer, x, "a panel came");
  peer.Close(panel);
  ASSERT_TRUE(SettleUntil([&] { return TextOf(ProgramWorkArea()) == TextOf(before); })) << TextOf(ProgramWorkArea());
  ExpectMaximised(peer, x, "the panel went");
}

// The panel shows the main window as the program: a normal window, not transient for anything, with a button of
// its own, its title, and the icon its caption shows (not one the manager made up).
TEST_P(Desktop, TheMainWindowIsTheProgramsTaskbarEntryWithItsIcon) {
  const win::HWND main = console::Form1->Handle();
  const unsigned long x = peer.WindowOf(main);
  ASSERT_NE(x, 0u) << "no X window titled as the main window";
  EXPECT_EQ(peer.Atoms(x, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"});
  EXPECT_FALSE(peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_EQ(peer.TransientFor(x), 0u);

  // The icon images, each width, height, pixels: the 32-pixel one is the application icon the caption shows.
  const std::vector<long> icon = peer.Longs(x, "_NET_WM_ICON");
  const std::vector<std::uint32_t> want = win::gdi::IconPixels(win::LoadIconW(nullptr, win::IDI_APPLICATION), 32);
  bool found = false;
  for (std::size_t i = 0; i + 2 <= icon.size() && !found;) {
    const std::size_t w = static_cast<std::size_t>(icon[i]), h = static_cast<std::size_t>(icon[i + 1]);
    if (w == 32 && h == 32 && i + 2 + w * h <= icon.size())
      found = std::equal(want.begin(), want.end(), icon.begin() + static_cast<std::ptrdiff_t>(i + 2),
                         [](std::uint32_t a, long b) { return a == static_cast<std::uint32_t>(b); });
    i += 2 + w * h;
  }
  EXPECT_TRUE(found) << "no 32 x 32 image of the program's icon among " << icon.size() << " items";
  EXPECT_NE(std::count(want.begin(), want.end(), 0u), static_cast<std::ptrdiff_t>(want.size())) << "an empty icon";
}

// Every other window of the program opens centred on the main window (the file editor, the text dialog and the
// FTP window as they are described; the controller and device windows, of which nothing is said, as a program's
// new window is expected to), where the program put it: the manager moves none (the hints say the program chose
// the place). None has a taskbar entry: each is kept above the main window.
TEST_P(Desktop, EachWindowOpensCentredOnTheMainWindowAndKeptAboveIt) {
  const win::HWND main = console::Form1->Handle();
  const unsigned long mainX = peer.WindowOf(main);
  ASSERT_NE(mainX, 0u);
  const win::RECT work = ProgramWorkArea();
  const int centreX = (work.left + work.right) / 2, centreY = (work.top + work.bottom) / 2;
  forms::TCustomForm* const windows[] = {console::Form3,  console::Form7,    console::Form6,
                                         console::Form10, devices::Form4,    devices::Form5,
                                         devices::Form8,  devices::F_CIRN16, devices::Form9};
  for (forms::TCustomForm* f : windows) {
    SCOPED_TRACE(rtl::StringToUtf8(f->Caption()));
    WhileModal(
        f, [&] { f->ShowModal(); },
        [&] {
          const win::HWND h = f->Handle();
          unsigned long x = 0;
          ASSERT_TRUE(SettleUntil([&] { return (x = peer.WindowOf(h)) && peer.Viewable(x); }));
          const win::RECT r = WindowArea(h);
          EXPECT_TRUE(SettleUntil([&] { return TextOf(peer.ScreenRect(x)) == TextOf(r); }))
              << "the manager moved it: " << TextOf(peer.ScreenRect(x)) << " for " << TextOf(r);
          EXPECT_LE(std::abs((r.left + r.right) / 2 - centreX), 1) << TextOf(r);
          EXPECT_LE(std::abs((r.top + r.bottom) / 2 - centreY), 1) << TextOf(r);
          const std::vector<long> hints = peer.Longs(x, "WM_NORMAL_HINTS");
          ASSERT_FALSE(hints.empty());
          EXPECT_EQ(hints[0] & 3, 3) << "the place is the program's (USPosition, USSize)";
          EXPECT_EQ(peer.TransientFor(x), mainX);
          EXPECT_TRUE(peer.Has(x, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
          EXPECT_FALSE(peer.Has(x, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"));
        });
  }
}

}  // namespace
}  // namespace xtest
