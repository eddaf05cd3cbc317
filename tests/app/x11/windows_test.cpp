// Every window a user reaches, opened as he opens it on a dense desktop with a panel: the main window, "Текст", the
// FTP window, the plain message box and the box with an icon, the controller's window and each device's from its
// tile, and the file dialogs of the Дилок 7Т2 window. Each shows a page, lies within the manager's work area or
// scrolls to every control it has, is drawn at the desktop's density (its controls and their text), and the buttons
// along its bottom are clicked, brought into view first where the window scrolls.
//
// The density (LTR_DESKTOP_PPI) and the screen (LTR_DESKTOP_SCREEN, "1920x1080") are the process's: the tests run
// the program at 144 on a 1080 screen and at 192 on a 1440 one, each less a 40-pixel panel, and both on a 1366 x 900
// screen, where the larger windows do not fit. The controls whose look follows the density (the controller's check
// list and radio buttons, a device window's choice list) and a save over a file are acted on there too, and at 96 and
// 120 on the small screen.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/Kontroller.h"
#include "console/Ob_Fr.h"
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
#include "platform/forms/buttons.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/graphics.h"
#include "platform/forms/menus.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sCheckListBox.h"
#include "skin/controls/sSpinEdit.h"
#include "tests/app/x11/support/desktop.h"
#include "tools/pty_peer.h"

namespace xtest {
namespace {

using console::Form1;

constexpr int kPanel = 40;

int Density() { return DesktopDensity(144); }

win::SIZE ScreenSize() { return DesktopScreen(Density() >= 192 ? win::SIZE{2560, 1440} : win::SIZE{1920, 1080}); }

std::string Utf8(const rtl::String& s) { return rtl::StringToUtf8(s); }

// The private server and its manager, the desktop's density set and a panel along the bottom before any test starts
// the console; the panel stays for the whole run.
class PanelledDesktop : public PrivateServer {
 public:
  PanelledDesktop() : PrivateServer(ScreenSize().cx, ScreenSize().cy, true) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // what failed is read even when a stuck run is ended
  }
  void SetUp() override {
    PrivateServer::SetUp();
    peer_ = std::make_unique<Peer>();
    ASSERT_TRUE(peer_->Connected());
    peer_->SetResources("Xft.dpi:\t" + std::to_string(Density()) + "\n");
    const win::RECT expected{0, 0, ScreenSize().cx, ScreenSize().cy - kPanel};
    // A busy manager may miss a panel that came as it started: another one is put up each second until it counts.
    for (int i = 0; i < 1000 && peer_->WorkArea() != expected; ++i) {
      if (i % 100 == 0) peer_->OpenPanel(kPanel);
      ::usleep(10000);
    }
    ASSERT_EQ(peer_->WorkArea(), expected) << "the manager left no room for the panel";
  }
  void TearDown() override {
    peer_.reset();
    PrivateServer::TearDown();
  }

 private:
  std::unique_ptr<Peer> peer_;
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new PanelledDesktop);

win::RECT WorkArea() {
  win::RECT r{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

std::string Text(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// ---- What is checked of every window --------------------------------------------------------------------------------

// The client area on the screen shows a page: more than a hundredth of it differs from its commonest colour (a
// blank page with a small scroller on it does not).
void ExpectAPage(win::HWND h) {
  win::RECT c{};
  win::GetClientRect(h, &c);
  win::POINT o{0, 0};
  win::ClientToScreen(h, &o);
  const Picture p = Screen({o.x, o.y, o.x + c.right, o.y + c.bottom});
  ASSERT_GT(p.width * p.height, 0) << "the screen shows none of it";
  std::map<std::uint32_t, int> counts;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) ++counts[p.Pixel(x, y)];
  int commonest = 0;
  for (const auto& [colour, n] : counts) commonest = std::max(commonest, n);
  const int total = p.width * p.height;
  EXPECT_GT((total - commonest) * 100, total)
      << "a blank page: " << total - commonest << " of " << total << " pixels differ from the background";
}

// The window lies within the work area, where the server shows it too.
void ExpectWithinTheWorkArea(Peer& peer, win::HWND h) {
  const win::RECT work = WorkArea(), r = WindowArea(h);
  EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
      << "the window " << Text(r) << " runs off the work area " << Text(work);
  if (const unsigned long x = peer.WindowOf(h)) {
    const win::RECT shown = peer.ScreenRect(x);
    EXPECT_TRUE(shown.left >= work.left && shown.top >= work.top && shown.right <= work.right &&
                shown.bottom <= work.bottom)
        << "the server shows it at " << Text(shown);
  }
}

// The controls a user sees of a window (those on hidden pages are not), each with where it lies in the form's client
// area, whether some container of it cuts it off, and whether it lies in a scrolling container inside the form
// (which reaches it with its own bars: its place there counts, not in the form).
struct Seen {
  forms::TControl* control;
  forms::TRect place;
  bool cut, inner;
};
// How wide a control shows something: a label its text (its box may run on empty), any other its whole width.
int ShownWidth(forms::TControl* c) {
  if (dynamic_cast<forms::TWinControl*>(c) || c->Caption().empty()) return c->Width();
  forms::TBitmap measure;
  measure.Canvas()->Font()->Assign(c->Font());
  return std::min(c->Width(), measure.Canvas()->TextWidth(c->Caption()));
}

// How high a control's text comes out in its font (a font may carry a density of its own).
int TextHeight(forms::TControl* c) {
  forms::TBitmap measure;
  measure.Canvas()->Font()->Assign(c->Font());
  return measure.Canvas()->TextHeight(u"Жу");
}

void Collect(forms::TWinControl* parent, int dx, int dy, forms::TRect clip, bool inner, std::vector<Seen>& out) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    forms::TControl* c = parent->Controls(i);
    if (!c->Visible()) continue;
    const forms::TRect r{dx + c->Left(), dy + c->Top(), dx + c->Left() + ShownWidth(c), dy + c->Top() + c->Height()};
    const bool cut = r.left < clip.left || r.top < clip.top || r.right > clip.right || r.bottom > clip.bottom;
    out.push_back({c, r, cut, inner});
    auto* w = dynamic_cast<forms::TWinControl*>(c);
    if (!w || w->ControlCount() == 0) continue;
    const forms::TPoint o = w->ClientOrigin(), po = parent->ClientOrigin();
    const int cx = dx + (o.x - po.x), cy = dy + (o.y - po.y);
    forms::TRect area{cx, cy, cx + w->ClientWidth(), cy + w->ClientHeight()};
    auto* scroller = dynamic_cast<forms::TScrollingWinControl*>(w);
    if (scroller && scroller->AutoScroll()) {
      // Its content, where its bars reach.
      const forms::TControlScrollBar *across = scroller->HorzScrollBar(), *down = scroller->VertScrollBar();
      area.left -= across->ScrollPos(), area.top -= down->ScrollPos();
      if (across->IsScrollBarVisible()) area.right = area.left + std::max(across->Range(), w->ClientWidth());
      if (down->IsScrollBarVisible()) area.bottom = area.top + std::max(down->Range(), w->ClientHeight());
    }
    Collect(w, cx, cy, area, inner || (scroller && scroller->AutoScroll()), out);
  }
}
std::vector<Seen> SeenControls(forms::TCustomForm* f) {
  std::vector<Seen> out;
  Collect(f, 0, 0, {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20}, false, out);
  return out;
}

std::string Called(forms::TControl* c) {
  const rtl::String caption = c->Caption();
  return Utf8(caption.empty() ? c->ClassName() : caption);
}

// Every control lies in the form's content: within its client area, or where its bars reach; and none is cut off
// by the group or panel it sits in.
void ExpectEveryControlReached(forms::TCustomForm* f) {
  forms::TControlScrollBar *across = f->HorzScrollBar(), *down = f->VertScrollBar();
  const int width = across->IsScrollBarVisible() ? std::max(across->Range(), f->ClientWidth()) : f->ClientWidth();
  const int height = down->IsScrollBarVisible() ? std::max(down->Range(), f->ClientHeight()) : f->ClientHeight();
  const int x = across->ScrollPos(), y = down->ScrollPos();
  for (const Seen& s : SeenControls(f)) {
    SCOPED_TRACE(Called(s.control));
    EXPECT_TRUE(s.inner || (s.place.left + x >= 0 && s.place.top + y >= 0 && s.place.right + x <= width &&
                            s.place.bottom + y <= height))
        << "out of reach at " << Text(s.place) << " (scrolled " << x << "," << y << ") in " << width << " x " << height
        << " (ranges " << across->Range() << ", " << down->Range() << ")";
    // (A label without text shows nothing to cut.)
    const bool shows = dynamic_cast<forms::TWinControl*>(s.control) || !s.control->Caption().empty();
    EXPECT_FALSE(s.cut && shows) << "cut off by its container at " << Text(s.place);
  }
}

// No control within `area` lies over another in the same group or container (a button half under the next, a row
// of boxes over its group's caption, a caption under the field of its row).
void ExpectNoneOver(forms::TCustomForm* f, forms::TWinControl* area) {
  const std::vector<Seen> seen = SeenControls(f);
  for (std::size_t a = 0; a < seen.size(); ++a) {
    if (!area->ContainsControl(seen[a].control)) continue;
    for (std::size_t b = a + 1; b < seen.size(); ++b) {
      if (seen[b].control->Parent() != seen[a].control->Parent()) continue;
      const forms::TRect &p = seen[a].place, &q = seen[b].place;
      EXPECT_FALSE(p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom)
          << Called(seen[a].control) << " at " << Text(p) << " and " << Called(seen[b].control) << " at " << Text(q);
    }
  }
}

// Drawn at the desktop's density: every button at least the height of the smallest at 96 scaled, every text in a
// font whose text is at least as high as the smallest at 96 scaled.
void ExpectScaled(forms::TCustomForm* f) {
  EXPECT_EQ(f->CurrentPPI(), Density());
  for (const Seen& s : SeenControls(f)) {
    SCOPED_TRACE(Called(s.control));
    // (A button of a tab row, as the page list's, is as high as the row's tabs.)
    if ((dynamic_cast<forms::TButton*>(s.control) || dynamic_cast<forms::TSpeedButton*>(s.control)) &&
        !dynamic_cast<forms::TPageControl*>(s.control->Parent())) {
      EXPECT_GE(s.control->Height(), Scaled(20)) << "a button of its 96 size";
    }
    EXPECT_GE(TextHeight(s.control), Scaled(11)) << "text of its 96 size";
  }
}

// With LTR_WINDOWS_SHOTS naming a folder, the window as the screen shows it is written there, for a person to look
// at: <look>-<density>-<screen>-<title><suffix>.png.
std::string gLook;
void Keep(win::HWND h, const std::string& suffix = "") {
  const char* folder = std::getenv("LTR_WINDOWS_SHOTS");
  if (!folder) return;
  char16_t title[256] = {};
  win::GetWindowTextW(h, title, 256);
  const win::SIZE screen = ScreenSize();
  Screen(WindowArea(h))
      .Write(std::string(folder) + "/" + gLook + "-" + std::to_string(Density()) + "-" + std::to_string(screen.cx) +
             "x" + std::to_string(screen.cy) + "-" + Utf8(title) + suffix + ".png");
}

// ---- Acting on a window ---------------------------------------------------------------------------------------------

// A window of the program above `under` that came up and is active: a box or a dialog.
win::HWND Over(win::HWND under) {
  const win::HWND a = win::GetActiveWindow();
  return a && a != under && a != Form1->Handle() && win::IsWindowVisible(a) ? a : nullptr;
}

bool Closes(forms::TControl* c) {
  const std::string caption = Utf8(forms::StripHotkey(c->Caption()));
  if (caption == "Выход" || caption == "Отмена" || caption == "ОК" || caption == "OK" || caption == "Закрыть")
    return true;
  auto* b = dynamic_cast<forms::TButton*>(c);
  return b && b->ModalResult() != forms::mrNone;
}

void CheckAndCloseBox(Peer& peer, win::HWND box);

// Clicks at p; a box or dialog that the click brings up is checked and closed.
void ClickAnswering(Peer& peer, win::POINT p, win::HWND window) {
  bool clicked = false;
  WhileOpen([&] { Click(p), clicked = true; }, [&] { return clicked || Over(window); },
            [&] {
              if (const win::HWND box = Over(window)) CheckAndCloseBox(peer, box);
            });
}

forms::TRect Place(forms::TCustomForm* f, forms::TControl* c) {
  for (const Seen& s : SeenControls(f))
    if (s.control == c) return s.place;
  return {};
}

// Brings the control into view as a user does, by whichever box scrolls it (the box of tiles inside the main
// window, the window itself): the wheel over the box's vertical bar scrolls it up or down, a click on its horizontal
// bar's track beside the thumb scrolls it a page left or right. A box whose bar lies out of the view of a box around
// it has that one scrolled to its bar first.
bool BringIntoView(forms::TCustomForm* f, forms::TControl* c) {
  // The boxes that scroll the control, the innermost first, the form last.
  std::vector<forms::TScrollingWinControl*> boxes;
  for (forms::TWinControl* p = c->Parent(); p && p != f; p = p->Parent())
    if (auto* box = dynamic_cast<forms::TScrollingWinControl*>(p); box && box->AutoScroll()) boxes.push_back(box);
  boxes.push_back(f);
  const int arrow = win::GetSystemMetrics(win::SM_CXHSCROLL), bar = win::GetSystemMetrics(win::SM_CYHSCROLL);
  // Where the boxes' bars stand: a user keeps turning while the content moves (a notch moves it as far at any
  // density, so a tall page at a high one takes many), and gives up once a few turns move nothing.
  const auto bars = [&] {
    std::vector<int> out;
    for (forms::TScrollingWinControl* box : boxes)
      out.insert(out.end(), {box->HorzScrollBar()->Position(), box->VertScrollBar()->Position()});
    return out;
  };
  for (int still = 0; still < 3;) {
    // What is to show on the screen: the control, or the bar of a box that hides it.
    const forms::TPoint o = c->Parent()->ClientToScreen({c->Left(), c->Top()});
    forms::TRect wanted{o.x, o.y, o.x + ShownWidth(c), o.y + c->Height()};
    std::function<void()> step;  // what the user does next: to the outermost box that hides what is wanted
    for (forms::TScrollingWinControl* box : boxes) {
      const forms::TPoint v = box->ClientToScreen({0, 0});
      const bool down = wanted.top < v.y || wanted.bottom > v.y + box->ClientHeight(),
                 across = wanted.left < v.x || wanted.right > v.x + box->ClientWidth();
      if (!down && !across) continue;
      win::POINT spot{};
      if (down) {
        if (!box->VertScrollBar()->IsScrollBarVisible()) return false;
        // Over the bar itself: a list or a memo under the pointer would take the wheel for itself.
        spot = At(box, box->ClientWidth() + win::GetSystemMetrics(win::SM_CXVSCROLL) / 2, box->ClientHeight() / 2);
        const int notches = wanted.top < v.y ? -1 : 1;
        step = [spot, notches] { Turn(spot, notches); };
      } else {
        if (!box->HorzScrollBar()->IsScrollBarVisible()) return false;
        spot = At(box, wanted.left < v.x ? arrow + 2 : box->ClientWidth() - arrow - 2, box->ClientHeight() + bar / 2);
        step = [spot] { Click(spot); };
      }
      wanted = {spot.x, spot.y, spot.x + 1, spot.y + 1};
    }
    if (!step) return true;
    const std::vector<int> before = bars();
    step();
    still = bars() == before ? still + 1 : 0;
  }
  return false;
}

// Whether the control lies on a page of a page control: the page scrolls it as the window would.
bool OnAPage(forms::TControl* c) {
  for (forms::TWinControl* p = c->Parent(); p; p = p->Parent())
    if (dynamic_cast<forms::TTabSheet*>(p)) return true;
  return false;
}

// The buttons along the window's bottom (the lowest row of its buttons) clicked from left to right, those that close
// it last and one of them only; whatever box they bring up is checked and closed.
void ClickBottomButtons(Peer& peer, forms::TCustomForm* f) {
  std::vector<Seen> candidates;
  int lowest = 0;
  for (const Seen& s : SeenControls(f)) {
    const bool button = dynamic_cast<forms::TButton*>(s.control) || dynamic_cast<forms::TSpeedButton*>(s.control);
    if (!button || (s.inner && !OnAPage(s.control)) || !s.control->Enabled()) continue;
    candidates.push_back(s);
    lowest = std::max(lowest, s.place.bottom);
  }
  std::vector<forms::TControl*> buttons, closing;
  for (const Seen& s : candidates)
    if (s.place.bottom > lowest - s.control->Height()) (Closes(s.control) ? closing : buttons).push_back(s.control);
  EXPECT_FALSE(buttons.empty() && closing.empty()) << "no buttons along the bottom";
  std::sort(buttons.begin(), buttons.end(), [&](forms::TControl* a, forms::TControl* b) {
    return a->ClientToScreen({0, 0}).x < b->ClientToScreen({0, 0}).x;
  });
  if (!closing.empty()) buttons.push_back(closing.front());
  for (forms::TControl* b : buttons) {
    if (!f->Visible()) break;
    SCOPED_TRACE("button " + Called(b));
    ASSERT_TRUE(BringIntoView(f, b)) << "the wheel does not bring it into view: it lies at " << Text(Place(f, b))
                                     << " of a client area of " << f->ClientWidth() << " x " << f->ClientHeight();
    ClickAnswering(peer, Centre(b), f->Handle());
  }
}

// A box or dialog: a form (a file dialog) is checked as any window and closed with its "Отмена"; a box of the
// platform's lies within the work area, shows its text, has its button and the button's text drawn at the density,
// and is closed with it.
void CheckAndCloseBox(Peer& peer, win::HWND box) {
  char16_t title[256] = {};
  win::GetWindowTextW(box, title, 256);
  SCOPED_TRACE("box or dialog \"" + Utf8(title) + "\"");
  // Whatever fails on the way, the box goes, as Esc would take it.
  rtl::ScopeExit gone([box] {
    if (win::IsWindow(box) && win::IsWindowVisible(box)) win::PostMessageW(box, win::WM_CLOSE, 0, 0);
  });
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(box)); }));
  Pass(1000);  // any opening animation over
  // Named apart: a box may carry the title of the window it came from.
  Keep(box, "-box");
  ExpectAPage(box);
  ExpectWithinTheWorkArea(peer, box);
  if (auto* f = dynamic_cast<forms::TCustomForm*>(forms::FindControl(box))) {
    ExpectEveryControlReached(f);
    ExpectScaled(f);
    // "Отмена" where there is one, else the button that closes it.
    forms::TControl* close = nullptr;
    for (const Seen& s : SeenControls(f))
      if (Closes(s.control) && (!close || Utf8(forms::StripHotkey(s.control->Caption())) == "Отмена"))
        close = s.control;
    ASSERT_NE(close, nullptr) << "no button closes it";
    ASSERT_TRUE(BringIntoView(f, close)) << "its button is out of view";
    Click(Centre(close));
    return;
  }
  win::HWND button = win::GetDlgItem(box, win::IDOK);
  if (!button) button = win::GetDlgItem(box, win::IDCANCEL);
  ASSERT_NE(button, nullptr);
  const win::RECT b = WindowArea(button);
  EXPECT_GE(b.bottom - b.top, Scaled(23) - 1) << "the button keeps its 96 size";
  win::LOGFONTW font{};
  win::GetObjectW(reinterpret_cast<win::HGDIOBJ>(win::SendMessageW(button, win::WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_GE(std::abs(font.lfHeight), Scaled(9)) << "the box's text keeps its 96 size";
  Click({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
}

// A window of the program's checked whole: a page, within the work area, every control reached, drawn at the
// density, then its bottom buttons clicked.
void CheckWindow(Peer& peer, forms::TCustomForm* f) {
  SCOPED_TRACE("window \"" + Utf8(f->Caption()) + "\"");
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(f->Handle())); }));
  Pass(1000);  // any opening animation over
  // A window of pages is looked at on its first, as the user turns to it with a click on its tab; a tab clicked
  // keeps the row of tabs in view, where the next click finds it.
  for (const Seen& s : SeenControls(f))
    if (auto* pages = dynamic_cast<forms::TPageControl*>(s.control); pages && pages->PageCount() > 0) {
      const auto tabsInView = [f, pages] {
        const forms::TRect tab = pages->TabRect(0);
        const int top = pages->ClientToScreen({0, tab.top}).y - f->ClientToScreen({0, 0}).y;
        return top >= 0 && top + tab.bottom - tab.top <= f->ClientHeight();
      };
      if (pages->PageCount() > 1 && pages->ActivePage() == pages->Pages(0)) {
        const forms::TRect tab = pages->TabRect(1);
        Click(At(pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        EXPECT_TRUE(SettleUntil([&] { return pages->ActivePage() == pages->Pages(1); }));
        EXPECT_TRUE(tabsInView()) << "a click on a tab scrolls the tabs out of view";
      }
      if (pages->ActivePage() != pages->Pages(0)) {
        const forms::TRect tab = pages->TabRect(0);
        Click(At(pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        EXPECT_TRUE(SettleUntil([&] { return pages->ActivePage() == pages->Pages(0); }))
            << "a click on the first tab does not turn to it";
      }
      EXPECT_TRUE(tabsInView()) << "a click on a tab scrolls the tabs out of view";
      // Each page kept for a person to look at, the first shown again after.
      if (std::getenv("LTR_WINDOWS_SHOTS")) {
        for (int i = pages->PageCount() - 1; i >= 0; --i) {
          pages->SetActivePage(pages->Pages(i));
          Pass(1000);
          Keep(f->Handle(), "-page" + std::to_string(i + 1));
        }
      }
      break;
    }
  Keep(f->Handle());
  ExpectAPage(f->Handle());
  ExpectWithinTheWorkArea(peer, f->Handle());
  ExpectEveryControlReached(f);
  ExpectScaled(f);
  ClickBottomButtons(peer, f);
}

// Opens a modal window by `open` and checks it from inside its loop; it is closed afterwards, by its buttons or
// else as Esc would.
void OpenAndCheck(Peer& peer, forms::TCustomForm* f, const std::function<void()>& open) {
  const bool opened = WhileOpen(
      open, [&] { return f->Visible() && win::GetActiveWindow() == f->Handle(); },
      [&] {
        CheckWindow(peer, f);
        if (f->Visible() && f->ModalResult() == forms::mrNone) f->SetModalResult(forms::mrCancel);
      });
  EXPECT_TRUE(opened) << "\"" << Utf8(f->Caption()) << "\" did not open";
  EXPECT_TRUE(SettleUntil([&] { return !f->Visible(); }));
}

// ---- The scenarios --------------------------------------------------------------------------------------------------

class Windows : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Connected());
    gLook = NameOf(GetParam());
    console.Start(GetParam(), {port_.SlavePath()});
    ASSERT_EQ(console.Skinned(), GetParam() == Look::Opus);
  }
  void TearDown() override {
    console.Stop();
    if (held_ >= 0) ::close(held_);
  }

  // Another program holds the port: opened and locked here, as it locks a port it uses.
  void HoldPort() {
    held_ = ::open(port_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held_, 0);
    ASSERT_EQ(::flock(held_, LOCK_EX | LOCK_NB), 0);
  }
  // A control of the main window, brought into view first where the window scrolls.
  static win::POINT OnMain(forms::TControl* c) {
    EXPECT_TRUE(BringIntoView(Form1, c)) << Called(c) << " of the main window is out of reach";
    return Centre(c);
  }
  // "Пуск" clicked; the box it brings up is checked and closed.
  void Start() {
    bool boxed = false;
    const bool clicked = WhileOpen([] { Click(OnMain(Form1->sButton1)); }, [] { return Over(nullptr) != nullptr; },
                                   [&] {
                                     boxed = true;
                                     CheckAndCloseBox(peer, Over(nullptr));
                                   });
    EXPECT_TRUE(clicked && boxed) << "no box came up";
  }
  // The port chosen and a telephone number typed, as "Пуск" needs them.
  static void ChoosePortAndNumber() {
    forms::TControl* ports = Form1->sComboBox1;
    OnMain(ports);
    Click(At(ports, ports->Width() - Scaled(8), ports->Height() / 2));  // its arrow
    ASSERT_TRUE(SettleUntil([] { return Form1->sComboBox1->DroppedDown(); })) << "the port list did not drop down";
    Key("Down");
    Key("Return");
    ASSERT_EQ(Utf8(Form1->sComboBox1->Text()), "COM1");
    OnMain(Form1->sMaskEdit1);
    Click(At(Form1->sMaskEdit1, 6, Form1->sMaskEdit1->Height() / 2));
    Key("Home");
    Xdo({"type", "--delay", "30", "9161234567"});
    Settle();
  }
  // "Текст": the lines typed into the dialog's memo, then "ОК".
  static void Paste(const std::vector<std::string>& lines) {
    const bool typed = WhileOpen([] { Click(OnMain(Form1->sButton5)); }, [] { return console::Form10->Visible(); },
                                 [&] {
                                   Click(Centre(console::Form10->sMemo1));
                                   for (const std::string& line : lines) {
                                     Xdo({"type", line});
                                     Key("Return");
                                   }
                                   Click(Centre(console::Form10->sButton1));
                                 });
    ASSERT_TRUE(typed) << "the text dialog did not come up";
    ASSERT_TRUE(SettleUntil([] { return !console::Form10->Visible(); }));
  }

  Console console;
  Peer peer;

 private:
  tools::PtyPeer port_;
  int held_ = -1;
};

// The main window, "Текст", the FTP window, the plain box "Не выбран порт" and the box with an icon "Порт занят
// другой программой".
TEST_P(Windows, TheMainWindowItsDialogsAndItsBoxesAreWholeAndUsable) {
  {
    SCOPED_TRACE("the main window");
    ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(Form1->Handle())); }));
    Keep(Form1->Handle());
    ExpectAPage(Form1->Handle());
    if (!win::IsZoomed(Form1->Handle())) ExpectWithinTheWorkArea(peer, Form1->Handle());
    ExpectEveryControlReached(Form1);
    ExpectScaled(Form1);
  }
  OpenAndCheck(peer, console::Form10, [] { Click(Windows::OnMain(Form1->sButton5)); });
  OpenAndCheck(peer, console::Form6, [] { Click(Windows::OnMain(Form1->sButton3)); });
  {
    SCOPED_TRACE("no port chosen");
    Start();
  }
  ASSERT_NO_FATAL_FAILURE(HoldPort());
  ASSERT_NO_FATAL_FAILURE(ChoosePortAndNumber());
  {
    SCOPED_TRACE("the port held by another program");
    Start();
  }
}

// The maximised main window lays out to the work area: its status bar and its logs in view, and no vertical bar.
TEST_P(Windows, TheMaximisedMainWindowShowsItsLogsAndStatusBar) {
  ASSERT_TRUE(SettleUntil([] { return win::IsZoomed(Form1->Handle()); }));
  Keep(Form1->Handle());
  EXPECT_FALSE(Form1->VertScrollBar()->IsScrollBarVisible());
  for (forms::TControl* c :
       std::initializer_list<forms::TControl*>{Form1->sMemo1, Form1->sMemo2, Form1->sMemo3, Form1->sStatusBar1}) {
    const forms::TRect r = Place(Form1, c);
    EXPECT_TRUE(r.top >= 0 && r.bottom <= Form1->ClientHeight())
        << Called(c) << " at " << Text(r) << " of a client area " << Form1->ClientHeight() << " high";
  }
}

// The main window, restored and narrowed by the window manager as a user narrows it: first far below what it accepts,
// then to widths between that and the work area's. It lays out to each width it takes: no bar across the whole
// window, its strip's controls, its three logs, the tile box and its status bar inside the client area, each status
// panel inside the bar with its lamp in it. Widened again, the tile in the box is painted as before.
TEST_P(Windows, TheNarrowedMainWindowLaysOutToEveryWidthItTakes) {
  const win::HWND h = Form1->Handle();
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(h)); }));
  console::SozdatLTR(u"89161234567");  // a tile in the box
  Form1->PerestroitPlitki();
  win::ShowWindow(h, win::SW_RESTORE);
  ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(h); }));
  const unsigned long x = peer.WindowOf(h);
  ASSERT_NE(x, 0u);
  const int height = WindowArea(h).bottom - WindowArea(h).top, workWidth = WorkArea().right - WorkArea().left;
  const auto width = [h] { return WindowArea(h).right - WindowArea(h).left; };
  const auto sizeTo = [&](int asked) {
    Xdo({"windowsize", std::to_string(x), std::to_string(asked), std::to_string(height)});
    Pass(100);
    EXPECT_TRUE(SettleUntil([&] {
      const win::RECT shown = peer.ScreenRect(x);
      return shown.right - shown.left == width() && width() != workWidth;
    })) << "asked "
        << asked << ", the window " << width() << " wide";
    Pass(500);
  };
  const auto expectLaidOut = [&](const std::string& name) {
    SCOPED_TRACE(name + ", " + std::to_string(width()) + " wide");
    Keep(h, "-" + name);
    EXPECT_FALSE(Form1->HorzScrollBar()->IsScrollBarVisible()) << "a bar across the window";
    const int cw = Form1->ClientWidth(), ch = Form1->ClientHeight();
    std::vector<forms::TControl*> inside = {Form1->sMemo1, Form1->sMemo2, Form1->sMemo3, Form1->sScrollBox1,
                                            Form1->sStatusBar1};
    for (int i = 0; i < Form1->sPanel1->ControlCount(); ++i) inside.push_back(Form1->sPanel1->Controls(i));
    for (forms::TControl* c : inside) {
      const forms::TRect r = Place(Form1, c);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= cw && r.bottom <= ch)
          << Called(c) << " at " << Text(r) << " of a client area " << cw << " x " << ch;
    }
    skin::TsStatusBar* bar = Form1->sStatusBar1;
    int right = 0;
    for (int i = 0; i < bar->Panels()->Count(); ++i) {
      const int left = right, w = bar->Panels()->Items(i)->Width();
      right += w;
      EXPECT_GT(w, 0) << "status panel " << i << " has no room";
      for (forms::TShape* lamp : {Form1->lampa_svyazi, Form1->lampa_ftp})
        if (lamp->Left() >= left && lamp->Left() < right) {
          EXPECT_LE(lamp->Left() + lamp->Width(), right) << "the lamp of status panel " << i << " reaches past it";
        }
    }
    EXPECT_LE(right, bar->ClientWidth()) << "the status panels reach past the bar";
  };
  MoveTo(At(Form1->sStatusBar1, Scaled(10), Form1->sStatusBar1->Height() / 2));  // hovering over nothing
  // The tile's caption as the restored window shows it, to be shown alike once the window is widened again.
  const auto caption = [] { return Screen(WindowArea(Form1->plitki[0]->sPanel1->Handle())); };
  const Picture restored = caption();
  sizeTo(300);
  const int least = width();
  EXPECT_GT(least, 300);
  expectLaidOut("narrowest");
  for (const int asked : {900, 1003, (least + workWidth) / 2})
    if (asked > least && asked < workWidth) {
      sizeTo(asked);
      expectLaidOut("narrowed to " + std::to_string(asked));
    }
  // Widened again, from its least: every part of it painted afresh.
  sizeTo(300);
  sizeTo(workWidth - Scaled(16));
  expectLaidOut("widened");
  const Picture widened = caption();
  ASSERT_EQ(widened.width, restored.width);
  ASSERT_EQ(widened.height, restored.height);
  int differing = 0;
  for (int y = 0; y < widened.height; ++y)
    for (int x = 0; x < widened.width; ++x) differing += widened.Pixel(x, y) != restored.Pixel(x, y);
  EXPECT_EQ(differing, 0) << "the tile's caption is not painted as it was";
}

// The file editor's memo and the text dialog's, both its bars with it, lie inside the window as it opens and when it
// is maximised: where the work area is short of the window's size the memo gives way and scrolls its text itself,
// and the window shows no bar of its own.
TEST_P(Windows, TheFileEditorsAndTheTextDialogsMemoLieInsideTheirWindows) {
  const struct {
    forms::TCustomForm* form;
    forms::TControl* memo;
  } cases[] = {{console::Form7, console::Form7->sRichEdit1}, {console::Form10, console::Form10->sMemo1}};
  for (const auto& c : cases) {
    forms::TCustomForm* const f = c.form;
    SCOPED_TRACE(Utf8(f->Caption()));
    const auto inside = [&] {
      const forms::TRect r = Place(f, c.memo);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= f->ClientWidth() && r.bottom <= f->ClientHeight())
          << "the memo at " << Text(r) << " of a client area " << f->ClientWidth() << " x " << f->ClientHeight();
      EXPECT_FALSE(f->HorzScrollBar()->IsScrollBarVisible() || f->VertScrollBar()->IsScrollBarVisible())
          << "the window scrolls as a whole beside its memo";
    };
    const bool opened =
        WhileOpen([f] { f->ShowModal(); }, [f] { return f->Visible() && win::GetActiveWindow() == f->Handle(); },
                  [&] {
                    Pass(1000);  // any opening animation over
                    Keep(f->Handle());
                    inside();
                    win::ShowWindow(f->Handle(), win::SW_MAXIMIZE);
                    EXPECT_TRUE(SettleUntil([f] { return win::IsZoomed(f->Handle()); }));
                    Pass(500);
                    inside();
                    win::ShowWindow(f->Handle(), win::SW_RESTORE);
                    f->SetModalResult(forms::mrCancel);
                  });
    EXPECT_TRUE(opened) << "the window did not open";
    EXPECT_TRUE(SettleUntil([f] { return !f->Visible(); }));
  }
}

// The controller's window and each field device's, opened from its tile: "Пуск" made the controller's tile (the port
// held elsewhere, its box closed), a status pasted through "Текст" one tile of each kind. The Дилок 7Т2 window's
// file buttons bring up the file dialogs on the way.
TEST_P(Windows, EveryDeviceWindowOpensFromItsTileWholeAndUsable) {
  ASSERT_NO_FATAL_FAILURE(HoldPort());
  ASSERT_NO_FATAL_FAILURE(ChoosePortAndNumber());
  Start();
  ASSERT_NO_FATAL_FAILURE(Paste({"$LTRT00120000", "0001", "1002 11006720160800NS", "3003", "5004", "60A"}));
  const std::set<forms::TCustomForm*> expected = {console::Form3, devices::Form5,    devices::Form8,
                                                  devices::Form4, devices::F_CIRN16, devices::Form9};
  std::set<forms::TCustomForm*> opened;
  ASSERT_EQ(Form1->plitki.size(), expected.size());
  for (std::size_t i = 0; i < Form1->plitki.size(); ++i) {
    SCOPED_TRACE("tile \"" + Utf8(Form1->plitki[i]->sPanel1->Caption()) + "\"");
    forms::TCustomForm* f = nullptr;
    const bool open = WhileOpen([i] { DoubleClick(OnMain(Form1->plitki[i]->sPanel1)); },
                                [] { return forms::Screen->ActiveForm() && forms::Screen->ActiveForm() != Form1; },
                                [&] {
                                  f = forms::Screen->ActiveForm();
                                  CheckWindow(peer, f);
                                  if (f->Visible() && f->ModalResult() == forms::mrNone)
                                    f->SetModalResult(forms::mrCancel);
                                });
    ASSERT_TRUE(open) << "no window opened";
    opened.insert(f);
    ASSERT_TRUE(SettleUntil([&] { return !f->Visible(); }));
  }
  EXPECT_EQ(opened, expected);
}

// ---- The controls that changed their look with the density ---------------------------------------------------------

// Whether a pixel stands out clearly from another (the background it is drawn on).
bool Ink(std::uint32_t pixel, std::uint32_t background) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(
        worst, std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF)));
  return worst > 80;
}

Picture ShownArea(forms::TControl* c, const forms::TRect& r) {
  const win::POINT o = At(c, r.left, r.top);
  return Screen({o.x, o.y, o.x + r.right - r.left, o.y + r.bottom - r.top});
}

// The pixels of a list item's check column that stand out from the list's colour.
int CheckMarks(skin::TsCheckListBox* list, int index) {
  forms::TRect r = list->ItemRect(index);
  r.right = r.left + list->CheckWidth();
  const Picture p = ShownArea(list, r);
  const std::uint32_t c = static_cast<std::uint32_t>(forms::ColorToRGB(list->Color()));
  const std::uint32_t back = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += Ink(p.Pixel(x, y), back);
  return n;
}

// A radio button's caption as the screen shows it: where its first stroke right of the button's circle begins and
// where its last one ends (-1, -1 without any), read across a text's height about the middle against the colour
// above it.
std::pair<int, int> CaptionInk(forms::TControl* c) {
  const Picture p = ShownArea(c, {0, 0, c->Width(), c->Height()});
  const int band = std::max(1, TextHeight(c) / 2);
  auto inked = [&](int x) {
    for (int y = p.height / 2 - band; y <= p.height / 2 + band; ++y)
      if (Ink(p.Pixel(x, y), p.Pixel(x, 0))) return true;
    return false;
  };
  int x = 0;
  while (x < p.width && !inked(x)) ++x;  // to the circle
  while (x < p.width && inked(x)) ++x;   // past it
  while (x < p.width && !inked(x)) ++x;  // to the caption
  if (x >= p.width) return {-1, -1};
  int last = p.width - 1;
  while (!inked(last)) --last;
  return {x, last};
}

int CaptionWidth(forms::TControl* c) {
  forms::TBitmap measure;
  measure.Canvas()->Font()->Assign(c->Font());
  return measure.Canvas()->TextWidth(c->Caption());
}

// Every radio button's caption shows whole: from where it begins it is as wide as its text in its font, the button
// leaves room for it, and no letter is cut or put out of sight by an ellipsis.
void ExpectCaptionsWhole(const std::vector<forms::TControl*>& radios) {
  for (forms::TControl* c : radios) {
    SCOPED_TRACE(Utf8(c->Caption()));
    const auto [first, last] = CaptionInk(c);
    ASSERT_GE(first, 0) << "no caption is drawn";
    const int width = CaptionWidth(c);
    EXPECT_LE(first + width, c->Width()) << "the button is too narrow for its caption, which begins at " << first;
    EXPECT_GE(last + 1, first + width - Scaled(3)) << "the caption's strokes end short of its text's width";
  }
}

// The controller window's page shown, the control brought into view.
void TurnTo(forms::TTabSheet* page, forms::TControl* c) {
  console::TForm3* f = console::Form3;
  f->sPageControl1->SetActivePage(static_cast<skin::TsTabSheet*>(page));
  MoveTo({0, 0});
  ASSERT_TRUE(SettleUntil([&] { return f->Visible() && page->Visible(); }));
  ASSERT_TRUE(BringIntoView(f, c));
  Pass(1000);
}

// The "Управление дренажом" check list draws a box beside each item and ticks it, on the screen too, for a click on
// the box and for Space on the item chosen; the radio buttons of the controller's pages and of the Дилок ВЛ1 window
// show their captions whole.
TEST_P(Windows, TheCheckListTicksAndRadioCaptionsShowWhole) {
  console::TForm3* f = console::Form3;
  f->Show();
  skin::TsCheckListBox* list = f->clbDK7;
  ASSERT_NO_FATAL_FAILURE(TurnTo(f->tsDrenazh, list));
  Keep(f->Handle());
  ASSERT_GE(list->Items()->Count(), 2);
  const int box = list->CheckWidth();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    ASSERT_FALSE(list->Checked(i));
    const int empty = CheckMarks(list, i);
    EXPECT_GE(empty, 2 * Scaled(9)) << "no box is drawn";
    const forms::TRect r = list->ItemRect(i);
    if (i == 0) {
      Click(At(list, r.left + box / 2, (r.top + r.bottom) / 2));
    } else {
      Click(At(list, r.left + box + Scaled(20), (r.top + r.bottom) / 2));  // on its text: chosen, not ticked
      ASSERT_FALSE(list->Checked(i));
      Key("space");
    }
    EXPECT_TRUE(SettleUntil([&] { return list->Checked(i); })) << "not ticked";
    Pass(300);
    EXPECT_GE(CheckMarks(list, i), empty + Scaled(7)) << "the tick is not shown";
  }
  ASSERT_NO_FATAL_FAILURE(TurnTo(f->tsDrenazh, f->rbKanal2));  // under the list where the page is narrow
  ExpectCaptionsWhole({f->rbKanal1, f->rbKanal2});
  ASSERT_NO_FATAL_FAILURE(TurnTo(f->tsToriK, f->rbKNS));
  Keep(f->Handle());
  ExpectCaptionsWhole({f->rbKNS, f->rbBashnya, f->rbZapreshena, f->rbRazreshena, f->rbAnalog, f->rbDiskret});
  f->Hide();
  devices::TForm8* vl = devices::Form8;
  vl->Show();
  MoveTo({0, 0});
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(vl->Handle())); }));
  ASSERT_TRUE(BringIntoView(vl, vl->vybor_avarii));
  Pass(1000);
  Keep(vl->Handle());
  ExpectCaptionsWhole({vl->kanaly[0].vybor, vl->kanaly[1].vybor, vl->vybor_avarii});
  vl->Hide();
  Settle();
}

// A choice list of the Дилок ВЛ1 window: the chosen item's text stands in the middle of the field, and dropped by
// its arrow its rows are as high as its text takes at the desktop's density, as at 96, not as high as twice the text.
TEST_P(Windows, AChoiceListShowsItsChoiceInTheMiddleAndDropsRowsAsHighAsItsText) {
  devices::TForm8* vl = devices::Form8;
  vl->Show();
  MoveTo({0, 0});
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(vl->Handle())); }));
  forms::TCustomComboBox* units = vl->kanaly[0].edinitsy;
  const int chosen = units->ItemIndex();
  rtl::ScopeExit restore([&] { units->SetItemIndex(chosen); });
  units->SetItemIndex(0);
  ASSERT_TRUE(BringIntoView(vl, units));
  Pass(1000);
  {
    // The rows showing strokes of the text, left of the button, against the field's colour beside the text.
    const Picture field = ShownArea(units, {0, 0, units->Width() - Scaled(24), units->Height()});
    const std::uint32_t back = field.Pixel(4, field.height / 2);
    int top = -1, bottom = -1;
    for (int y = Scaled(3); y < field.height - Scaled(3); ++y)
      for (int x = 6; x < field.width; ++x)
        if (Ink(field.Pixel(x, y), back)) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
    ASSERT_GE(top, 0) << "the field shows no text";
    const int above = top, below = field.height - 1 - bottom;
    EXPECT_LE(std::abs(above - below), Scaled(2)) << above << " pixels above the text, " << below << " below";
  }
  Click(At(units, units->Width() - Scaled(8), units->Height() / 2));
  ASSERT_TRUE(SettleUntil([&] { return units->DroppedDown(); })) << "the list did not drop down";
  Pass(300);
  Keep(vl->Handle(), "-list");
  ASSERT_GT(units->Items()->Count(), 0);
  for (int i = 0; i < units->Items()->Count(); ++i) {
    win::RECT r{};
    win::SendMessageW(units->ListHandle(), forms::LB_GETITEMRECT, static_cast<win::WPARAM>(i),
                      reinterpret_cast<win::LPARAM>(&r));
    EXPECT_LE(r.bottom - r.top, TextHeight(units) + Scaled(4))
        << "row " << i << " of a text " << TextHeight(units) << " high";
  }
  Key("Escape");
  EXPECT_TRUE(SettleUntil([&] { return !units->DroppedDown(); }));
  vl->Hide();
  Settle();
}

// The controller window fitted to the work area, each page turned to by its tab as the user does (the row's arrows
// bring a tab in): the page control takes the window's room, so the window itself does not scroll and its tab row
// stays in its view; a page scrolls on its own only the way it lacks room (the FTP page, whose rows fit in height,
// never down) and, where it scrolls down, uses its width first; what lies on every page lies where the page's bars
// reach, and the page's farthest control is brought into the window's view by the user's wheel and bars.
TEST_P(Windows, TheControllersPagesScrollOnTheirOwnUnderATabRowInView) {
  console::TForm3* f = console::Form3;
  f->Show();
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(f->Handle())); }));
  Pass(1000);
  forms::TPageControl* pc = f->sPageControl1;
  EXPECT_FALSE(f->HorzScrollBar()->IsScrollBarVisible() || f->VertScrollBar()->IsScrollBarVisible())
      << "the window scrolls, its tab row with it";
  const forms::TRect row = Place(f, pc);
  EXPECT_TRUE(row.left >= 0 && row.top >= 0 && row.right <= f->ClientWidth() && row.bottom <= f->ClientHeight())
      << "the page control at " << Text(row) << " runs past the window's view of " << f->ClientWidth() << " x "
      << f->ClientHeight();
  for (int i = 0; i < pc->PageCount(); ++i) {
    forms::TTabSheet* page = pc->Pages(i);
    SCOPED_TRACE("page \"" + Utf8(page->Caption()) + "\"");
    ASSERT_TRUE(ClickTab(pc, page, false)) << "its tab does not bring it up";
    Pass(300);
    Keep(f->Handle(), "-page" + std::to_string(i + 1));
    EXPECT_TRUE(TabShows(pc, page->TabIndex(), false)) << "its tab is out of the row's view";
    if (page == f->tsFtp) {
      EXPECT_FALSE(page->VertScrollBar()->IsScrollBarVisible()) << "its rows fit, yet it scrolls";
    }
    // Its groups wrap to the page's width: none is wider than the page at the desktop's density.
    EXPECT_FALSE(page->HorzScrollBar()->IsScrollBarVisible()) << "it scrolls sideways";
    // A page that scrolls down uses its width first: its top view does not leave the right half empty.
    if (page->VertScrollBar()->IsScrollBarVisible()) {
      const forms::TPoint p = page->ClientToScreen({0, 0});
      const int scrolled = page->VertScrollBar()->Position();
      bool right = false;
      for (int k = 0; k < page->ControlCount(); ++k) {
        forms::TControl* c = page->Controls(k);
        const forms::TPoint o = c->ClientToScreen({0, 0});
        right = right || (c->Visible() && o.y - p.y + scrolled < page->ClientHeight() &&
                          o.x - p.x + c->Width() / 2 >= page->ClientWidth() / 2);
      }
      EXPECT_TRUE(right) << "its top view's right half is empty while it scrolls down";
    }
    // What lies on the page lies where its bars reach.
    for (const Seen& s : SeenControls(f)) {
      if (s.control->Parent() == page) {
        EXPECT_FALSE(s.cut) << Called(s.control) << " out of reach at " << Text(s.place);
      }
    }
    ExpectNoneOver(f, page);
    // The farthest control without children of its own (a box larger than the view never shows whole): the one
    // reaching farthest right of those reaching farthest down.
    forms::TControl* farthest = nullptr;
    std::pair<int, int> reach{0, 0};
    for (const Seen& s : SeenControls(f)) {
      auto* w = dynamic_cast<forms::TWinControl*>(s.control);
      if (!page->ContainsControl(s.control) || (w && w->ControlCount() > 0)) continue;
      const forms::TPoint o = s.control->ClientToScreen({0, 0}), p = page->ClientToScreen({0, 0});
      const std::pair<int, int> at{o.y - p.y + s.control->Height(), o.x - p.x + ShownWidth(s.control)};
      if (at > reach) farthest = s.control, reach = at;
    }
    if (!farthest) continue;
    SCOPED_TRACE(Called(farthest));
    ASSERT_TRUE(BringIntoView(f, farthest)) << "the wheel and the bars do not bring it into view";
    const forms::TRect r = Place(f, farthest);
    const forms::TPoint view = page->ClientToScreen({0, 0}), at = farthest->ClientToScreen({0, 0});
    EXPECT_TRUE(at.x >= view.x && at.y >= view.y && at.x + ShownWidth(farthest) <= view.x + page->ClientWidth() &&
                at.y + farthest->Height() <= view.y + page->ClientHeight())
        << "at " << Text(r) << ", out of the page's view";
  }
  f->Hide();
  Settle();
}

// What scrolls among `w` and the windows within it that show a bar (across or down, as asked): the first such one
// with its range and view, or nothing.
std::string Scrolling(forms::TWinControl* w, bool across) {
  if (auto* s = dynamic_cast<forms::TScrollingWinControl*>(w); s && s->AutoScroll()) {
    const forms::TControlScrollBar* bar = across ? s->HorzScrollBar() : s->VertScrollBar();
    if (bar->IsScrollBarVisible())
      return Called(w) + " (range " + std::to_string(bar->Range()) + ", view " +
             std::to_string(across ? w->ClientWidth() : w->ClientHeight()) + ")";
  }
  for (int i = 0; i < w->ControlCount(); ++i)
    if (auto* c = dynamic_cast<forms::TWinControl*>(w->Controls(i)); c && c->Showing())
      if (std::string found = Scrolling(c, across); !found.empty()) return found;
  return {};
}

// The page scrolled to its end by the user's wheel and bars (its farthest field brought into view): that field shows
// whole in the page's view, and no field of the page lies under a bar of buttons along the page's bottom.
void ExpectFieldsClearOfTheBar(forms::TCustomForm* f, forms::TWinControl* page, const std::string& shot) {
  std::vector<forms::TControl*> bars;
  for (int i = 0; i < page->ControlCount(); ++i)
    if (forms::TControl* c = page->Controls(i); c->Visible() && c->Align() == forms::TAlign::alBottom)
      bars.push_back(c);
  const auto inABar = [&](forms::TControl* c) {
    return std::any_of(bars.begin(), bars.end(), [c](forms::TControl* b) {
      auto* w = dynamic_cast<forms::TWinControl*>(b);
      return c == b || (w && w->ContainsControl(c));
    });
  };
  const auto onScreen = [](forms::TControl* c) {
    const forms::TPoint o = c->ClientToScreen({0, 0});
    return forms::TRect{o.x, o.y, o.x + ShownWidth(c), o.y + c->Height()};
  };
  std::vector<forms::TControl*> fields;
  forms::TControl* farthest = nullptr;
  std::pair<int, int> reach{INT_MIN, INT_MIN};
  for (const Seen& s : SeenControls(f)) {
    auto* w = dynamic_cast<forms::TWinControl*>(s.control);
    if (!page->ContainsControl(s.control) || inABar(s.control) || (w && w->ControlCount() > 0) ||
        (!w && s.control->Caption().empty()))
      continue;
    fields.push_back(s.control);
    const forms::TPoint o = s.control->ClientToScreen({0, 0}), p = page->ClientToScreen({0, 0});
    const std::pair<int, int> at{o.y - p.y + s.control->Height(), o.x - p.x + ShownWidth(s.control)};
    if (at > reach) farthest = s.control, reach = at;
  }
  if (!farthest) return;
  ASSERT_TRUE(BringIntoView(f, farthest)) << Called(farthest) << ": the wheel and the bars do not bring it into view";
  Keep(f->Handle(), shot);
  const forms::TPoint v = page->ClientToScreen({0, 0});
  const forms::TRect view{v.x, v.y, v.x + page->ClientWidth(), v.y + page->ClientHeight()}, at = onScreen(farthest);
  EXPECT_TRUE(at.left >= view.left && at.top >= view.top && at.right <= view.right && at.bottom <= view.bottom)
      << Called(farthest) << " at " << Text(at) << ", out of the page's view " << Text(view);
  for (forms::TControl* bar : bars) {
    const forms::TRect b = onScreen(bar);
    for (forms::TControl* c : fields) {
      const forms::TRect r = onScreen(c);
      EXPECT_FALSE(r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom)
          << Called(c) << " at " << Text(r) << " lies under the bar of buttons at " << Text(b);
    }
  }
}

// The device windows that lay their pages out to their window (the Дилок 7Т2's pages, the Дилок 7Т's table), each
// page turned to by its tab: at the size the window opens with, on a screen that holds it, the Дилок 7Т table does not
// scroll (the Дилок 7Т2's settings and statistics are lists longer than its window, which scroll down); on a screen
// too small for it, or sized smaller, a page scrolls only down; no control lies over another beside it and none is
// cut off, no caption by its own box; scrolled to its end, its farthest field shows and none lies under its bar of
// buttons.
// Maximised, no page scrolls that did not as the window opened, and the Дилок 7Т table takes the room the window
// gives: it is wider where the window is, and taller where the window opened at its design size is.
TEST_P(Windows, TheDeviceWindowsLayTheirPagesOutToTheirWindow) {
  devices::TForm5* dk7 = devices::Form5;
  devices::TForm9* dk72 = devices::Form9;
  const auto table = [dk7] {
    forms::TRect u{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < devices::TForm5::kPolei; ++i)
      for (forms::TControl* c : std::initializer_list<forms::TControl*>{dk7->pamyat[i], dk7->edits[i]}) {
        const forms::TRect r = Place(dk7, c);
        u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
             std::max(u.bottom, r.bottom)};
      }
    return u;
  };
  struct Case {
    const char* name;
    forms::TCustomForm* form;
    forms::TPageControl* pages;           // none: the window is its one page
    std::function<forms::TRect()> table;  // the table that takes the room maximised
    bool fits;                            // no page scrolls at the size the window opens with
  };
  const Case cases[] = {{"Дилок 7Т2", dk72, dk72->sPageControl1, nullptr, false},
                        {"Дилок 7Т", dk7, nullptr, table, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::TCustomForm* f = c.form;
    // The Дилок 7Т2 window in its calibration mode, whose calibration page has its bar of buttons.
    devices::rezhim_yustirovki = f == dk72;
    rtl::ScopeExit ordinary([] { devices::rezhim_yustirovki = false; });
    f->Show();
    ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(f->Handle())); }));
    Pass(1000);
    const win::RECT work = WorkArea(), opened = WindowArea(f->Handle());
    const bool held =
        opened.right - opened.left < work.right - work.left && opened.bottom - opened.top < work.bottom - work.top;
    std::vector<forms::TWinControl*> pages{f};
    if (c.pages) {
      pages.clear();
      for (int i = 0; i < c.pages->PageCount(); ++i) pages.push_back(c.pages->Pages(i));
    }
    // Each page in turn: what scrolls down on it.
    const auto everyPage = [&](const std::string& state) {
      std::vector<std::string> down;
      for (std::size_t i = 0; i < pages.size(); ++i) {
        forms::TWinControl* page = pages[i];
        SCOPED_TRACE(state + ", page \"" + Utf8(page->Caption()) + "\"");
        if (c.pages) {
          EXPECT_TRUE(ClickTab(c.pages, static_cast<forms::TTabSheet*>(page), false)) << "its tab does not bring it up";
          Pass(300);
        }
        Keep(f->Handle(), "-" + state + "-page" + std::to_string(i + 1));
        EXPECT_EQ(Scrolling(f, true), "") << "it scrolls across";
        down.push_back(Scrolling(f, false));
        ExpectNoneOver(f, page);
        for (const Seen& s : SeenControls(f)) {
          const bool windowed = dynamic_cast<forms::TWinControl*>(s.control);
          if (!page->ContainsControl(s.control) || (!windowed && s.control->Caption().empty())) continue;
          EXPECT_FALSE(s.cut) << Called(s.control) << " cut off at " << Text(s.place);
          // A caption's widest line within its own box, however narrow its column has become.
          if (windowed) continue;
          forms::TBitmap measure;
          measure.Canvas()->Font()->Assign(s.control->Font());
          const std::u16string text = s.control->Caption();
          int widest = 0;
          for (std::size_t from = 0; from <= text.size();) {
            const std::size_t to = std::min(text.find(u'\n', from), text.size());
            std::u16string line = text.substr(from, to - from);
            if (!line.empty() && line.back() == u'\r') line.pop_back();
            widest = std::max(widest, measure.Canvas()->TextWidth(line));
            from = to + 1;
          }
          EXPECT_LE(widest, s.control->Width()) << Called(s.control) << ": its caption is cut by its box";
        }
        ExpectFieldsClearOfTheBar(f, page, "-" + state + "-page" + std::to_string(i + 1) + "-end");
      }
      return down;
    };
    const std::vector<std::string> asOpened = everyPage("opened");
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_TRUE(asOpened[i].empty() || !held || !c.fits)
          << "page \"" << Utf8(pages[i]->Caption()) << "\" scrolls down at the size the window opens with, on a screen "
          << "that holds it: " << asOpened[i];
    }
    const forms::TRect before = c.table ? c.table() : forms::TRect{};
    const int width = f->ClientWidth(), height = f->ClientHeight();
    // Sized smaller by the user (to 640 x 520, the Дилок 7Т2 window's design; the Дилок 7Т window goes no smaller
    // than its own): its pages lay out to the width, and scroll down only.
    win::SetWindowPos(f->Handle(), nullptr, 0, 0, opened.right - opened.left - width + Scaled(640),
                      opened.bottom - opened.top - height + Scaled(520), win::SWP_NOMOVE | win::SWP_NOZORDER);
    Pass(300);
    everyPage("smaller");
    win::SetWindowPos(f->Handle(), nullptr, 0, 0, opened.right - opened.left, opened.bottom - opened.top,
                      win::SWP_NOMOVE | win::SWP_NOZORDER);
    Pass(300);
    win::ShowWindow(f->Handle(), win::SW_MAXIMIZE);
    ASSERT_TRUE(SettleUntil([&] { return win::IsZoomed(f->Handle()); }));
    Pass(1000);
    const std::vector<std::string> maximised = everyPage("maximised");
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_TRUE(maximised[i].empty() || !asOpened[i].empty())
          << "page \"" << Utf8(pages[i]->Caption()) << "\" scrolls down maximised: " << maximised[i];
    }
    if (c.table) {
      // Taller only beyond the design's height: a window fitted to a screen too low for it has its rows closed up.
      const forms::TRect after = c.table();
      EXPECT_GE(after.right - after.left, before.right - before.left) << "the table narrows";
      EXPECT_GE(after.bottom - after.top, before.bottom - before.top) << "the table is lower";
      if (f->ClientWidth() > width) {
        EXPECT_GT(after.right - after.left, before.right - before.left) << "the table keeps its width";
      }
      if (held && f->ClientHeight() > height) {
        EXPECT_GT(after.bottom - after.top, before.bottom - before.top) << "the table keeps its height";
      }
    }
    win::ShowWindow(f->Handle(), win::SW_RESTORE);
    ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(f->Handle()); }));
    f->Hide();
    Settle();
  }
}

// Maximised, a device window's controls stay together: those that cannot use more room (ГЕЛТА, ЦИРН16, the ВЛ
// settings) stand as a block in the middle of the window, not in its top-left corner; the Дилок 7Т table takes the
// room up to a readable measure (a value no farther from its caption, and a row no farther from the next, than half
// as far again as designed) and its margins share the rest.
TEST_P(Windows, AMaximisedDeviceWindowKeepsItsControlsTogether) {
  devices::TForm5* dk7 = devices::Form5;
  for (forms::TCustomForm* f :
       std::initializer_list<forms::TCustomForm*>{devices::Form4, devices::F_CIRN16, devices::Form8, dk7}) {
    SCOPED_TRACE(Utf8(f->Caption()));
    f->Show();
    ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(f->Handle())); }));
    win::ShowWindow(f->Handle(), win::SW_MAXIMIZE);
    ASSERT_TRUE(SettleUntil([&] { return win::IsZoomed(f->Handle()); }));
    Pass(1000);
    Keep(f->Handle(), "-maximised");
    forms::TRect u{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < f->ControlCount(); ++i) {
      forms::TControl* c = f->Controls(i);
      if (!c->Visible()) continue;
      u = {std::min(u.left, c->Left()), std::min(u.top, c->Top()), std::max(u.right, c->Left() + c->Width()),
           std::max(u.bottom, c->Top() + c->Height())};
    }
    // Each way the window has room for them (the designs' margins differ by at most 37 pixels either way).
    if (!f->HorzScrollBar()->IsScrollBarVisible()) {
      EXPECT_LE(std::abs(u.left - (f->ClientWidth() - u.right)), Scaled(40))
          << "the controls at " << Text(u) << " in " << f->ClientWidth() << " x " << f->ClientHeight()
          << " keep to one side";
    }
    if (!f->VertScrollBar()->IsScrollBarVisible()) {
      EXPECT_LE(std::abs(u.top - (f->ClientHeight() - u.bottom)), Scaled(40))
          << "the controls at " << Text(u) << " in " << f->ClientWidth() << " x " << f->ClientHeight()
          << " keep to the top or bottom";
    }
    if (f == dk7) {
      // The design: 642 from the captions' left edge (where the controls begin) to a value's right, rows 24 apart.
      for (int i = 0; i < devices::TForm5::kPolei; ++i) {
        EXPECT_LE(dk7->edits[i]->Left() + dk7->edits[i]->Width() - u.left, Scaled(642) * 3 / 2)
            << "row " << i + 1 << ": its value spread from its caption";
      }
      EXPECT_LE(dk7->edits[1]->Top() - dk7->edits[0]->Top(), Scaled(24) * 3 / 2) << "the rows spread apart";
    }
    win::ShowWindow(f->Handle(), win::SW_RESTORE);
    ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(f->Handle()); }));
    f->Hide();
    Settle();
  }
}

// The controller window as the user meets it at the desktop's density: the FTP page lays its fields out within the
// page, with no sideways bar; where the tab row scrolls, its right arrow clicked until the row stops brings the last
// tab wholly into view before the page list's button (a click on its caption turns to its page), and no piece of a
// tab shows beside or below the button and the arrows whichever tabs the row shows.
TEST_P(Windows, TheControllersTabRowScrollsToItsLastTabAndItsFtpPageFitsItsWidth) {
  console::TForm3* f = console::Form3;
  f->Show();
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(f->Handle())); }));
  Pass(1000);
  skin::TsPageControl* pc = f->sPageControl1;
  Keep(f->Handle(), "-row-start");
  ASSERT_TRUE(ClickTab(pc, f->tsFtp, false));
  Pass(300);
  forms::TTabSheet* page = f->tsFtp;
  EXPECT_FALSE(page->HorzScrollBar()->IsScrollBarVisible()) << "the FTP page scrolls sideways";
  for (forms::TControl* c : std::initializer_list<forms::TControl*>{
           f->seFtpPeriod, f->edFtpName, f->edFtpHost, f->seFtpPort, f->edFtpUser, f->edFtpPass, f->edFtpProfile,
           f->edFtpFolder, f->bFtpPreset[0], f->bFtpPreset[1], f->bFtpKnopki[0], f->bFtpKnopki[1]}) {
    SCOPED_TRACE(Called(c));
    const forms::TPoint o = c->ClientToScreen({0, 0}), v = page->ClientToScreen({0, 0});
    EXPECT_TRUE(o.x >= v.x && o.y >= v.y && o.x + c->Width() <= v.x + page->ClientWidth() &&
                o.y + c->Height() <= v.y + page->ClientHeight())
        << "out of the page's view";
  }
  const win::HWND arrows = TabArrows(pc);
  if (arrows) {
    // What the screen shows of the strip from the row's end on, the button and the arrows left out.
    const auto besideTheArrows = [&] {
      std::vector<std::uint32_t> out;
      const win::RECT a = WindowArea(arrows);
      const forms::TPoint origin = pc->ClientToScreen({0, 0});
      const int end = origin.x + pc->TabRow().end, right = origin.x + pc->ClientWidth();
      const int bottom = origin.y + pc->DisplayRect().top - forms::kTabFrameInset;
      const Picture p = Screen({end, a.top, right, bottom});
      const win::RECT b = WindowArea(pc->DropBtn->Handle());
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          const win::POINT at{end + x, a.top + y};
          if (!win::PtInRect(&a, at) && !win::PtInRect(&b, at)) out.push_back(p.Pixel(x, y));
        }
      return out;
    };
    ASSERT_TRUE(pc->DropBtn && pc->DropBtn->Visible());
    const std::vector<std::uint32_t> first = besideTheArrows();
    const int last = pc->VisiblePageCount() - 1;
    // Where each tab stands: the row has stopped when a click changes none of them.
    const auto row = [&] {
      std::vector<forms::TRect> out;
      for (int i = 0; i <= last; ++i) out.push_back(pc->GetItemRect(i));
      return out;
    };
    for (int i = 0; i < pc->PageCount(); ++i) {
      const std::vector<forms::TRect> before = row();
      const win::RECT a = WindowArea(arrows);
      Click({a.right - (a.bottom - a.top) / 2, (a.top + a.bottom) / 2});
      Pass(100);
      if (row() == before) break;
    }
    const forms::TRect r = pc->GetItemRect(last);
    EXPECT_GT(r.right, r.left) << "the last tab is out of the row's view";
    EXPECT_LE(r.right, pc->TabRow().end) << "the last tab ends under the page list's button";
    MoveTo({0, 0});
    Pass(300);
    const std::vector<std::uint32_t> now = besideTheArrows();
    ASSERT_EQ(now.size(), first.size());
    int differing = 0;
    for (std::size_t i = 0; i < now.size(); ++i) differing += now[i] != first[i];
    EXPECT_EQ(differing, 0) << "pixels beside the arrows differ from where the row showed its first tabs: a tab shows";
    Click(At(pc, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_TRUE(SettleUntil([&] { return pc->ActivePageIndex() == pc->PageCount() - 1; }))
        << "a click on the last tab's caption does not turn to its page";
    Keep(f->Handle(), "-row-end");
  }
  f->Hide();
  Settle();
}

// The Дилок 7Т2 window's calibration save offers the name given before, selected; Enter on a name that is a file
// asks whether to replace it: Esc leaves the question up, "Нет" keeps the file's bytes and the dialog.
TEST_P(Windows, ASaveOverAFileAsksAndNoKeepsIt) {
  const std::string folder = ::testing::TempDir() + "ltr40-save-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  rtl::ScopeExit gone([&] { std::filesystem::remove_all(folder); });
  const std::string path = folder + "/p2set.txt", kept(165, 's');
  std::ofstream(path, std::ios::binary) << kept;
  auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  devices::TForm9* f = devices::Form9;
  const rtl::String stored = devices::otvet_yustirovki;
  devices::otvet_yustirovki = u"00:110314" + rtl::String(40, u'0');
  devices::rezhim_yustirovki = true;
  rtl::ScopeExit restore([&] {
    devices::otvet_yustirovki = stored;
    devices::rezhim_yustirovki = false;
  });
  f->SaveDialog1->SetFileName(rtl::Utf8ToString(path));
  forms::TOpenDialog* dialog = f->SaveDialog1;
  auto boxUp = [&] {
    const win::HWND box = win::GetActiveWindow();
    return box && win::GetDlgItem(box, win::IDNO) && peer.Viewable(peer.WindowOf(box));
  };
  bool asked = false, stayed = false;
  const bool shown =
      WhileOpen([&] { f->ShowModal(); }, [&] { return f->Visible() && win::GetActiveWindow() == f->Handle(); },
                [&] {
                  f->sPageControl1->SetActivePage(f->tabYustirovka);
                  Settle();
                  ASSERT_TRUE(BringIntoView(f, f->sSpeedButton[1]));
                  const bool open =
                      WhileOpen([&] { Click(Centre(f->sSpeedButton[1])); },
                                [&] {
                                  return dialog->Dialog() && win::GetActiveWindow() == dialog->Dialog()->Handle() &&
                                         peer.Viewable(peer.WindowOf(dialog->Dialog()->Handle()));
                                },
                                [&] {
                                  forms::TForm* d = dialog->Dialog();
                                  Keep(d->Handle());
                                  asked = WhileOpen([] { Key("Return"); }, boxUp,
                                                    [&] {
                                                      const win::HWND box = win::GetActiveWindow();
                                                      Keep(box);
                                                      Key("Escape");
                                                      Pass(300);
                                                      stayed =
                                                          win::IsWindowVisible(box) && win::GetActiveWindow() == box;
                                                      win::RECT r{};
                                                      win::GetWindowRect(win::GetDlgItem(box, win::IDNO), &r);
                                                      Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                                                    });
                                  EXPECT_TRUE(SettleUntil([&] { return win::GetActiveWindow() == d->Handle(); }));
                                  EXPECT_TRUE(d->Visible()) << "\"Нет\" closed the dialog";
                                  EXPECT_EQ(bytes(), kept) << "the file was replaced";
                                  d->SetModalResult(forms::mrCancel);
                                });
                  EXPECT_TRUE(open) << "the save dialog did not come up";
                  EXPECT_TRUE(SettleUntil([&] { return !dialog->Dialog(); }));
                  f->Close();
                });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(asked) << "no question came up";
  EXPECT_TRUE(stayed) << "Esc took the question away";
  EXPECT_EQ(bytes(), kept) << "the file was replaced";
}

// The repeat count's spin edit, brought into view, then the window scrolled three arrow steps sideways and back:
// the edit and its surroundings show as they did, with no marks left beside its arrows.
TEST_P(Windows, TheSpinEditShowsAsBeforeAfterASidewaysScroll) {
  skin::TsSpinEdit* spin = Form1->SpinEdit1;
  ASSERT_TRUE(BringIntoView(Form1, spin));
  if (!Form1->HorzScrollBar()->IsScrollBarVisible()) GTEST_SKIP() << "the main window does not scroll sideways here";
  MoveTo({0, 0});
  Pass(1000);
  // The edit and a margin around it, within the client area.
  win::RECT area{};
  auto shown = [&] {
    const win::POINT o = At(spin, 0, 0), c = At(Form1, 0, 0);
    const int m = Scaled(8);
    area = {std::max(o.x - m, c.x), std::max(o.y - m, c.y),
            std::min(o.x + spin->Width() + m, c.x + Form1->ClientWidth()),
            std::min(o.y + spin->Height() + m, c.y + Form1->ClientHeight())};
    return Screen(area);
  };
  // In the standard look the text's room meets the buttons in the edit's colour, as at 96: no line of the
  // platform's edge stands between them, whatever its width at the desktop's density.
  auto expectNoLineBesideTheButtons = [&](const Picture& p) {
    if (GetParam() != Look::Standard) return;
    win::RECT window{}, text{};
    win::GetWindowRect(spin->Handle(), &window);
    win::GetClientRect(spin->Handle(), &text);
    win::POINT origin{};
    win::ClientToScreen(spin->Handle(), &origin);
    win::OffsetRect(&text, origin.x, origin.y);
    const std::uint32_t c = static_cast<std::uint32_t>(forms::ColorToRGB(spin->Color()));
    const std::uint32_t back = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    const int y = text.top + 1 - area.top;
    for (int x = text.right - area.left; x < window.right - area.left; ++x)
      if (p.Pixel(x, y) != back) {
        ADD_FAILURE() << "a line beside the buttons, " << x + area.left - text.right << " pixels right of the text";
        return;
      }
  };
  const Picture before = shown();
  expectNoLineBesideTheButtons(before);
  const int position = Form1->HorzScrollBar()->ScrollPos();
  const int arrow = win::GetSystemMetrics(win::SM_CXHSCROLL), bar = win::GetSystemMetrics(win::SM_CYHSCROLL);
  const win::POINT left = At(Form1, arrow / 2, Form1->ClientHeight() + bar / 2),
                   right = At(Form1, Form1->ClientWidth() - arrow / 2, Form1->ClientHeight() + bar / 2);
  // Away from where the window stands now, then back.
  const bool towardsRight = position == 0;
  for (int i = 0; i < 3; ++i) Click(towardsRight ? right : left);
  Settle();
  ASSERT_NE(Form1->HorzScrollBar()->ScrollPos(), position) << "the window did not scroll";
  for (int i = 0; i < 3; ++i) Click(towardsRight ? left : right);
  ASSERT_TRUE(SettleUntil([&] { return Form1->HorzScrollBar()->ScrollPos() == position; }));
  MoveTo({0, 0});
  Pass(1000);
  const Picture after = shown();
  expectNoLineBesideTheButtons(after);
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  int differing = 0;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x) differing += after.Pixel(x, y) != before.Pixel(x, y);
  EXPECT_EQ(differing, 0) << "pixels around the spin edit differ from its first picture";
  if (differing) {
    before.Write(::testing::TempDir() + "spin-before-" + gLook + ".png");
    after.Write(::testing::TempDir() + "spin-after-" + gLook + ".png");
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, Windows, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
