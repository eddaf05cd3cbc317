#pragma once
// The console on an X server of the test's own, driven as a person drives it: the pointer and the keys go through
// the server with xdotool, the program's loop runs in this process until what the input should bring about holds,
// and a second X client (the peer) reads what the server and a window manager see (properties, geometry, pixels).
//
// The program runs on the virtual clock: it stands still while input is handled, and Pass lets platform time go by
// so that the program's own timers (hints, fades, animations, time-outs) fire as they would.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/comctrls.h"
#include "platform/forms/forms.h"
#include "platform/win/winuser.h"
#include "tools/pty_peer.h"

namespace xtest {

// ---- The private X server -------------------------------------------------------------------------------------------

// Xvfb of the given screen, and a window manager on it when asked (the one DesktopManager names); DISPLAY names it
// for the rest of the program. A screen that can change its size is Xephyr's, in a window on the Xvfb: without
// Xephyr the program's tests are skipped.
// A test that makes no progress for minutes (see Progress) is stuck, a loop waiting for input that was lost: the
// program then says which test it was, takes the server and the manager down and ends, instead of hanging. The
// minutes are of the machine's time, real time scaled down by the load, and a test that keeps making progress is
// never stopped however long it runs: a slow machine is not a hang.
class PrivateServer : public ::testing::Environment {
 public:
  enum class Screen { Fixed, Resizable };
  PrivateServer(int width, int height, bool windowManager, Screen screen = Screen::Fixed);
  void SetUp() override;
  void TearDown() override;
  // Ends the manager (it leaves the windows on the root where they are), starts one again (it takes the windows on
  // the screen), or starts another that takes the screen over from the one running, which ends.
  void EndManager();
  void StartManager(bool replacing = false);
  // Sets a resizable screen to another of its sizes, as a display settings tool does (xrandr); whether it took it.
  bool SetScreenSize(int width, int height);
  // The server of the test program, while it runs.
  static PrivateServer* Running();

 private:
  int width_, height_;
  bool windowManager_;
  Screen screen_;
  pid_t server_ = 0, nested_ = 0, manager_ = 0;
};

// A step of the test running: input given, a wait ended, a step of a modal loop taken. The helpers below count
// their own; a test's own loop that waits on something else counts its steps with it.
void Progress();

// ---- Input, and the program's loop ----------------------------------------------------------------------------------

// Runs xdotool with the arguments on the private server; its input reaches the server before it returns.
void Xdo(std::vector<std::string> args);

// Handles what is queued (input from the server, posted messages, painting) until nothing has come for a few
// rounds. The virtual clock stands still meanwhile.
void Settle();
// Lets ms of platform time pass in small steps (timers fire on the way).
void Pass(int ms);
// Settles and lets platform time pass until done() holds, for at most `rounds` rounds of real waiting (a window
// manager answers in its own time) and at least ten seconds of it; whether it held.
bool SettleUntil(const std::function<bool()>& done, int rounds = 200);
// Runs open, which brings up a modal window and runs its loop until the window goes, and act once inside that loop
// as soon as ready() holds. Whether act ran.
bool WhileOpen(const std::function<void()>& open, const std::function<bool()>& ready, const std::function<void()>& act);
// As WhileOpen with steps taken one after another inside the loops open brings about (a menu's, then a size loop's
// started from it, say), each as soon as its ready() holds; an act gives input and returns, the loop handles it. A
// step that does not come about within seconds of real time while open runs ends the run: Escape goes to the loop.
// How many steps were taken.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};
int WhileRunning(const std::function<void()>& open, const std::vector<Step>& steps);

// Into the open "Текст" dialog: the lines typed into its memo, then "ОК" clicked.
void TypeStatus(const std::vector<std::string>& lines);

// A length on the 96 pixels per inch desktop as long on the screen's, at its density.
int Scaled(int length);
win::POINT At(forms::TControl* c, int x, int y);  // a point of a control, on the screen
win::POINT Centre(forms::TControl* c);
// Where the window's own hit test answers `code` on its caption (a button, or the title bar left of them): the middle
// of that part on the screen, found by asking the window as the platform does when the pointer moves. {-1, -1} when
// the caption has no such part.
win::POINT CaptionButton(forms::TCustomForm* form, int code);
void MoveTo(win::POINT p);
void Click(win::POINT p, int button = 1);
void DoubleClick(win::POINT p);
// Presses at p, keeps the button down for ms of real time (the server's and the manager's), releases it there.
void Hold(win::POINT p, int ms);
void Drag(win::POINT from, win::POINT to);
void Key(const std::string& keys);
// Notches of the wheel at p: positive towards the user (down), negative away from the user.
void Turn(win::POINT p, int notches);
// The tab row of a page control: its scroll arrows while they show (else nullptr); whether a tab shows in the row,
// left of the arrows and of any button lying on the row (whole, or else past its middle, where a click takes it);
// the page's tab brought into the row's view with its right arrow and clicked, as a user does (whether it showed).
win::HWND TabArrows(forms::TPageControl* pc);
bool TabShows(forms::TPageControl* pc, int index, bool whole = true);
bool ClickTab(forms::TPageControl* pc, forms::TTabSheet* page, bool whole = true);
// Runs `inside` from the loop of the modal window f once open() has shown it, and expects f closed afterwards:
// closed by `inside`, or else with mrCancel.
void WhileModal(forms::TCustomForm* f, const std::function<void()>& open, const std::function<void()>& inside);
// The items of the popup menu now open, by their texts as shown (without "&" and the shortcut), and where each lies
// on the screen.
std::vector<std::pair<std::u16string, win::RECT>> OpenMenuItems();

// ---- What the screen shows ------------------------------------------------------------------------------------------

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;             // rows top-down
  std::uint32_t Pixel(int x, int y) const;    // 0xRRGGBB
  bool Write(const std::string& path) const;  // as a PNG file, its folders made; whether it was written
};
Picture Screen(const win::RECT& area);
win::RECT WindowArea(win::HWND w);
// The work area the program fits its windows to; a rectangle as text ("left,top widthxheight") for messages.
win::RECT ProgramWorkArea();
std::string TextOf(const win::RECT& r);
// The pixels of a top-level's shown part (a maximised window's frame lies beyond the work area, where the screen
// cuts it) that differ between the screen and the window's image, children included; -1 when the screen shows none
// of it.
int DifferingFromImage(win::HWND h);

// ---- The window manager's view, through a second X client -----------------------------------------------------------

class Peer {
 public:
  Peer();
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Connected() const { return display_ != nullptr; }

  // The X window showing a top-level of the program (by its title and size); 0 when the server has none.
  unsigned long WindowOf(win::HWND h);
  // Names of the atoms in an ATOM-list property (_NET_WM_STATE, _NET_WM_WINDOW_TYPE).
  std::vector<std::string> Atoms(unsigned long window, const char* property);
  bool Has(unsigned long window, const char* property, const char* atom);
  unsigned long TransientFor(unsigned long window);  // 0: none
  bool PropertyPresent(unsigned long window, const char* property);
  // The 32-bit items of a property of any type (CARDINAL lists such as _NET_WM_ICON, WM_NORMAL_HINTS).
  std::vector<long> Longs(unsigned long window, const char* property);
  int WmState(unsigned long window);  // ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic; -1 none
  unsigned long Root();
  // Writes a property of any window as any client can, whatever the property's rules: the items in the format
  // (8, 16 or 32 bits each), of the type named; no items deletes it.
  void Write(unsigned long window, const char* property, const char* type, int format, const std::vector<long>& items);
  // Asks the window manager, as a panel or a pager does, to add or remove states of the window (_NET_WM_STATE).
  void AskState(unsigned long window, bool add, const char* state, const char* second = nullptr);
  bool Viewable(unsigned long window);
  win::RECT ScreenRect(unsigned long window);  // where the server shows it, frame of a manager excluded

  // Puts resources on the server as a desktop's settings do (xrdb): the text becomes the root window's
  // RESOURCE_MANAGER, which programs read as they connect.
  void SetResources(const std::string& text);
  // Another program's window: a plain one of this client's, titled, mapped where asked; the manager takes it.
  unsigned long OpenWindow(const win::RECT& place, const std::string& title);
  // How many times the server configured a window (its size or its place in its frame: the ConfigureNotify events
  // the server itself sent) since the last call; the first call starts the count.
  int Configured(unsigned long window);
  // Whether a button was pressed on a window OpenWindow made since it opened or since the last call.
  bool Clicked(unsigned long window);
  // Holds the pointer, the keyboard or both for a window OpenWindow made, as a program does while it drags or shows
  // a menu of its own (an active grab): the server sends that input to this client alone until Ungrab. Whether it
  // got all it asked for (it keeps none of it otherwise).
  bool Grab(unsigned long window, bool pointer, bool keyboard);
  void Ungrab();
  // A desktop panel along an edge of the screen, `thickness` pixels across: a dock window that reserves its strip
  // (_NET_WM_STRUT), so that the manager's work area (_NET_WORKAREA) is the screen less the panel.
  enum class Edge { Left, Right, Top, Bottom };
  unsigned long OpenPanel(int thickness, Edge edge = Edge::Bottom);
  // Takes down a window OpenWindow or OpenPanel made.
  void Close(unsigned long window);
  // The manager's work area of the current desktop; empty when it announces none.
  win::RECT WorkArea();
  // Asks the manager, as a panel does for a click on a window's button, to make the window the active one.
  void AskActive(unsigned long window);
  // Asks the manager, as a panel's "Close" does, to close the window (it asks the window's program in turn).
  void AskClose(unsigned long window);
  // Pings the window's program as a manager does (_NET_WM_PING) and waits a few seconds for the answer: whether it
  // came, naming the window and the ping's time.
  bool Pinged(unsigned long window);
  // The managed windows as the manager stacks them, bottom first (_NET_CLIENT_LIST_STACKING), and the active one
  // (_NET_ACTIVE_WINDOW, 0: none).
  std::vector<unsigned long> Stacking();
  unsigned long Active();
  // The window holding the server's keyboard focus (XGetInputFocus): a window, or 0 for none, the root or PointerRoot.
  unsigned long Focus();
  // Switches the keyboard to a group (layout) of its map, 0 the first, as a desktop's layout switcher does.
  void LockGroup(int group);
  // Gives the keyboard's focus to whatever window the pointer is in, as the server has it with no manager running.
  void FocusFollowsPointer();
  // The window on the root (a top-level, a manager's frame) under a point of the screen; 0: the root itself.
  unsigned long TopAt(win::POINT p);

 private:
  void* display_ = nullptr;  // Display*: no X header leaks into the tests that include this
};

// ---- The console ----------------------------------------------------------------------------------------------------

enum class Look { Opus, Standard };
std::string NameOf(Look look);

// The program assembled as at start-up, on the virtual clock from a fixed morning, its serial ports pseudo-terminals
// (or the given devices), finding the skin of the given look in the user's data folder as it does at start, its main
// window shown; taken down again by Stop. SetLook changes the look of a running console.
class Console {
 public:
  void Start(Look look, std::vector<std::string> ports = {});
  // As Start, returning as soon as the main window is asked to show, before the program has handled any event.
  void StartShowing(Look look);
  // As Start, with the user's skin folder (given to `place`, ending with '/') filled by `place` instead of holding
  // a look's skin: a skin of the test's own where the console looks for its skin.
  void StartWithSkins(const std::function<void(const std::string& Folder)>& place, std::vector<std::string> ports = {});
  void Stop();
  void SetLook(Look look);
  bool Skinned() const;

 private:
  void Begin(const std::function<void(const std::string& Folder)>& place, std::vector<std::string> ports);

  tools::PtyPeer peer_;
  std::string data_;  // the user's data folder of the run
};

// The skin "Opus" as the build's generator wrote it beside the program.
std::string OpusFolder();

// The density and the screen of a test program's own desktop, the process's for its whole run: LTR_DESKTOP_PPI's
// (96 to 288) and LTR_DESKTOP_SCREEN's ("1366x900"), else the program's own.
int DesktopDensity(int Default);
win::SIZE DesktopScreen(win::SIZE Default);
// The window manager a test program's desktop runs: LTR_DESKTOP_MANAGER's (openbox, xfwm4, xfwm4-composited,
// fluxbox, icewm), else openbox.
std::string DesktopManager();

// A controller's status naming one field device of each kind: five tiles besides the controller's.
inline constexpr char16_t kStatusOfEachKind[] =
    u"$LTRT00101500\r\n0001 N012301180120380381379045612340042010501 0\r\n1002 11006720160800NS\r\n"
    u"3003 2010101010101010101010101010102\r\n"
    u"5004 N012.34M-12.34o123456E000000e000000m0001.5N-001.0X0000000012102011203000\r\n"
    u"611 000001B0099009A00980ED80EE20ECE00E600370064E2400001C9200043010101010000000001000000000F003C0003"
    u"0005000A000A01000005000A0000001E\r\n";

// The acting tests of the console under a window manager, in each look: the console started afresh for each test,
// the peer connected. (The program that holds them starts its own server and manager: desktop_test.cpp.)
class Desktop : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Connected());
    console.Start(GetParam());
    ASSERT_EQ(console.Skinned(), GetParam() == Look::Opus);
  }
  void TearDown() override { console.Stop(); }
  // Waits until the form can be typed into: active in the program, shown by the server and holding its keyboard
  // focus. A key typed before the manager has given the focus to a window just shown goes to the window before it.
  bool TakesKeys(forms::TCustomForm* f) {
    return SettleUntil([&] {
      const unsigned long x = peer.WindowOf(f->Handle());
      return f->Visible() && win::GetActiveWindow() == f->Handle() && peer.Viewable(x) && peer.Focus() == x;
    });
  }

  Console console;
  Peer peer;
};

// ---- Windows on a changing desktop ------------------------------------------------------------------------------------

// Checks a window after the desktop changed (the work area given): it keeps its state (zoomed: maximised); maximised,
// the server shows it filling the work area; else inside it, the server showing it where the program has it, and of
// `size` where one is given; its picture is the program's where `picture` holds; `modal`: it holds the main window.
void ExpectFollowing(Peer& peer, win::HWND h, const win::RECT& work, bool zoomed, const win::SIZE* size, bool picture,
                     bool modal);

// A modal window a user reaches: how it opens, the window once up (else null), how it is answered.
struct ModalWindow {
  std::function<void()> open;
  std::function<win::HWND()> up;
  std::function<void(win::HWND)> answer;
};
// Every window the main window opens, a file dialog (answered by their closing) and a message box, twice (clicked,
// then Escape; then pointed at only, the pointer elsewhere before, then Escape).
std::vector<ModalWindow> ModalWindows();
// Opens each window, runs `inside` from its loop once the server shows it and answers it there whatever `inside`
// found (a modal loop left running would hold the test for good); afterwards it is closed and the main window enabled.
void WhileEachModal(Peer& peer, const std::function<void(win::HWND)>& inside);

}  // namespace xtest
