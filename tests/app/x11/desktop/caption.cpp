// The caption used with the mouse: its buttons minimise, maximise, restore and close the window they sit on, in the
// skin and in the standard look, whether clicked quickly or held, the maximise button pressed where the screen shows
// it; the window menu a right click drops on it does the same; a new title shows on the title bar at once; the
// system menu speaks the user's language.
#include "tests/app/x11/support/desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/Dilok7t.h"
#include "devices/Ustavri_VL.h"
#include "platform/rtl/strings.h"
#include "skin/forms/sSkinProvider.h"

namespace xtest {
namespace {

// The caption's right end as the screen shows it, the pixel (x, y) `x` left of the window's right edge and `y` below
// its top; only what lies on the screen (a maximised window's frame lies beyond it).
struct CaptionEnd {
  win::RECT window;
  Picture shown;
  win::RECT area;
  std::uint32_t Pixel(int x, int y) const {
    return shown.Pixel(window.right - 1 - x - area.left, window.top + y - area.top);
  }
};
CaptionEnd TakeCaptionEnd(forms::TCustomForm* form, int width) {
  CaptionEnd e;
  e.window = WindowArea(form->Handle());
  const win::RECT screen{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  const win::RECT end{e.window.right - width, e.window.top, e.window.right, At(form, 0, 0).y};
  win::IntersectRect(&e.area, &end, &screen);
  e.shown = Screen(e.area);
  return e;
}

// Where the maximise button is drawn, found on the screen alone: its picture is the one part of the caption's end
// that changes clearly when the window is maximised or restored (a restore picture for a maximise one). The middle
// of what changed, as far left of the window's right edge and below its top (the same in both states); {-1, -1}
// when nothing did.
win::POINT DrawnMaximiseButton(forms::TCustomForm* form) {
  const win::HWND h = form->Handle();
  const int width = Scaled(200), height = At(form, 0, 0).y - WindowArea(h).top;
  MoveTo({win::GetSystemMetrics(win::SM_CXSCREEN) / 2, win::GetSystemMetrics(win::SM_CYSCREEN) - 2});
  Pass(500);  // nothing on the caption hovered, nothing fading
  const bool zoomed = win::IsZoomed(h);
  const CaptionEnd before = TakeCaptionEnd(form, width);
  win::ShowWindow(h, zoomed ? win::SW_RESTORE : win::SW_MAXIMIZE);
  EXPECT_TRUE(SettleUntil([&] { return win::IsZoomed(h) != zoomed; }));
  Pass(500);
  const CaptionEnd after = TakeCaptionEnd(form, width);
  win::ShowWindow(h, zoomed ? win::SW_MAXIMIZE : win::SW_RESTORE);
  EXPECT_TRUE(SettleUntil([&] { return win::IsZoomed(h) == zoomed; }));
  Pass(500);
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = before.Pixel(x, y), b = after.Pixel(x, y);
      if (a == 0xFFFFFFFFu || b == 0xFFFFFFFFu) continue;  // off the screen in one of them
      int worst = 0;
      for (int sh = 0; sh < 24; sh += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)));
      if (worst < 64) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < 0) return {-1, -1};
  return {(left + right) / 2, (top + bottom) / 2};
}

enum class Press { Quick, Held };
const Press kPresses[] = {Press::Quick, Press::Held};
const char* NameOf(Press p) { return p == Press::Quick ? "a quick click" : "a press held 300 ms"; }

// Presses at p on a caption button, as a user does.
void PressAt(win::POINT p, Press press) {
  MoveTo(p);
  Pass(200);  // the pointer rests on the button: its hover shows (and, in the skin, fades in)
  if (press == Press::Quick)
    Click(p);
  else
    Hold(p, 300);
}

// Presses the caption button of the form that answers `code`.
void PressButton(forms::TCustomForm* form, int code, Press press) {
  const win::POINT p = CaptionButton(form, code);
  ASSERT_GE(p.x, 0) << "no caption button " << code;
  PressAt(p, press);
}

TEST_P(Desktop, TheMainWindowsCaptionButtonsMaximiseRestoreAndMinimiseIt) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  const unsigned long w = peer.WindowOf(h);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(SettleUntil([&] { return peer.WmState(w) == 1; }));
  auto zoomedOnServer = [&] {
    return peer.Has(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") &&
           peer.Has(w, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ");
  };
  // The maximise button is pressed where the screen shows it.
  const win::POINT drawn = DrawnMaximiseButton(f);
  ASSERT_GE(drawn.x, 0) << "the caption shows no maximise or restore picture";
  for (Press press : kPresses) {
    SCOPED_TRACE(NameOf(press));
    for (int i = 0; i < 2; ++i) {
      const bool zoomed = win::IsZoomed(h);
      const win::RECT r = WindowArea(h);
      PressAt({r.right - 1 - drawn.x, r.top + drawn.y}, press);
      EXPECT_TRUE(SettleUntil([&] { return win::IsZoomed(h) != zoomed && zoomedOnServer() != zoomed; }))
          << (zoomed ? "restore" : "maximise");
      EXPECT_EQ(f->WindowState(), zoomed ? forms::TWindowState::wsNormal : forms::TWindowState::wsMaximized);
    }
    PressButton(f, win::HTMINBUTTON, press);
    EXPECT_TRUE(SettleUntil([&] { return win::IsIconic(h) && peer.WmState(w) == 3; })) << "minimise";
    win::ShowWindow(h, win::SW_RESTORE);
    ASSERT_TRUE(SettleUntil([&] { return !win::IsIconic(h) && peer.WmState(w) == 1; }));
  }
}

// The close button of each dialog closes it, as Escape or "Отмена" would: the modal loop ends with mrCancel.
TEST_P(Desktop, TheCloseButtonClosesADialog) {
  struct Dialog {
    const char* name;
    forms::TCustomForm* form;
  };
  const Dialog dialogs[] = {{"Текст", console::Form10}, {"ЛТР40", console::Form3}, {"Дилок 7Т", devices::Form5}};
  for (const Dialog& d : dialogs)
    for (Press press : kPresses) {
      SCOPED_TRACE(std::string(d.name) + ", " + NameOf(press));
      WhileModal(
          d.form, [&] { d.form->ShowModal(); },
          [&] {
            ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(d.form->Handle())); }));
            PressButton(d.form, win::HTCLOSE, press);
            EXPECT_TRUE(SettleUntil([&] { return d.form->ModalResult() == forms::mrCancel; }));
          });
    }
}

// The window's frame above its client area (caption and top border), as the screen shows it.
Picture TitleBar(forms::TCustomForm* form) {
  win::RECT r = WindowArea(form->Handle());
  r.bottom = At(form, 0, 0).y;
  return Screen(r);
}

// The title bar painted afresh from the window's present state: the skin's image of it made anew, then the frame.
Picture RepaintedTitleBar(forms::TCustomForm* form) {
  if (skin::TsSkinProvider* p = skin::GetFormProvider(form)) p->SkinData()->SetBGChanged(true);
  win::RedrawWindow(form->Handle(), nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_UPDATENOW);
  Settle();
  return TitleBar(form);
}

// A window whose title is set as it opens shows that title, and a title changed while it is open shows at once:
// what the title bar shows is what painting it afresh gives.
TEST_P(Desktop, TheTitleBarShowsTheTitleAsItIsSet) {
  MoveTo({2, 898});  // nothing hovered on the caption
  forms::TCustomForm* const forms[] = {devices::Form5, devices::Form8};
  for (forms::TCustomForm* f : forms) {
    WhileModal(
        f, [&] { f->ShowModal(); },
        [&] {
          SCOPED_TRACE(rtl::StringToUtf8(f->Caption()));
          ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(peer.WindowOf(f->Handle())); }));
          Pass(1000);  // any opening animation has ended
          const Picture opened = TitleBar(f);
          const Picture fresh = RepaintedTitleBar(f);
          EXPECT_TRUE(opened.bgra == fresh.bgra) << "the title set as the window opened shows";

          f->SetCaption(f->Caption() + u" (2)");
          Settle();
          const Picture changed = TitleBar(f);
          EXPECT_FALSE(changed.bgra == fresh.bgra) << "the new title shows without another cause to repaint";
          EXPECT_TRUE(changed.bgra == RepaintedTitleBar(f).bgra);
        });
  }
}

// A right click on the title bar drops the window menu; its items, clicked where the menu lays them out, restore,
// maximise and minimise the window. The input goes to the menu's own loop, which reads it.
TEST_P(Desktop, TheWindowMenuOfTheCaptionRestoresMaximisesAndMinimisesTheWindow) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  const unsigned long w = peer.WindowOf(h);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(SettleUntil([&] { return peer.WmState(w) == 1 && win::IsZoomed(h); }));
  const struct {
    const char16_t* item;
    std::function<bool()> done;
  } choices[] = {{u"Восстановить", [&] { return !win::IsZoomed(h) && !win::IsIconic(h); }},
                 {u"Развернуть", [&] { return win::IsZoomed(h) != 0; }},
                 {u"Свернуть", [&] { return win::IsIconic(h) && peer.WmState(w) == 3; }}};
  for (const auto& c : choices) {
    SCOPED_TRACE(rtl::StringToUtf8(c.item));
    const win::RECT r = WindowArea(h);
    const win::POINT caption{(r.left + r.right) / 2, (std::max<int>(r.top, 0) + At(f, 0, 0).y) / 2};
    const bool opened = WhileOpen([&] { Click(caption, 3); }, [] { return !OpenMenuItems().empty(); },
                                  [&] {
                                    const auto items = OpenMenuItems();
                                    const auto item = std::find_if(items.begin(), items.end(),
                                                                   [&](const auto& i) { return i.first == c.item; });
                                    ASSERT_NE(item, items.end()) << "no such item";
                                    const win::RECT at = item->second;
                                    // Escape after the click closes a menu the click left open (the program has
                                    // no use for it otherwise).
                                    Xdo({"mousemove", std::to_string((at.left + at.right) / 2),
                                         std::to_string((at.top + at.bottom) / 2), "click", "1", "key", "Escape"});
                                  });
    ASSERT_TRUE(opened) << "no window menu";
    EXPECT_TRUE(SettleUntil(c.done));
  }
}

// The main window restored and placed for sizing from its window menu; where it lies.
win::RECT PlaceForSizing(forms::TCustomForm* f) {
  const win::HWND h = f->Handle();
  win::ShowWindow(h, win::SW_RESTORE);
  EXPECT_TRUE(SettleUntil([&] { return !win::IsZoomed(h); }));
  f->SetBounds(Scaled(40), Scaled(40), Scaled(900), Scaled(620));
  EXPECT_TRUE(SettleUntil([&] { return WindowArea(h).right == Scaled(940); }));
  return WindowArea(h);
}

// The first step inside the window menu's loop: "Размер" clicked where the menu lays it out.
Step ChooseSize() {
  return {[] { return !OpenMenuItems().empty(); },
          [] {
            const auto items = OpenMenuItems();
            const auto item =
                std::find_if(items.begin(), items.end(), [](const auto& i) { return i.first == u"Размер"; });
            ASSERT_NE(item, items.end()) << "no such item";
            Xdo({"mousemove", std::to_string((item->second.left + item->second.right) / 2),
                 std::to_string((item->second.top + item->second.bottom) / 2), "click", "1"});
          }};
}

win::POINT Pointer() {
  win::POINT p{};
  win::GetCursorPos(&p);
  return p;
}

// "Размер" from the window menu: the pointer moving picks the border it moves towards and is put on that border,
// the window not sized yet; from there the window follows the arrows and the pointer, and Enter keeps the size.
// Pushed to the screen's far edge, the window stops at the work area's.
TEST_P(Desktop, SizingFromTheWindowMenuFollowsThePointerFromTheBorderItPicks) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  const win::RECT before = PlaceForSizing(f);
  win::RECT work{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
  const win::POINT caption{(before.left + before.right) / 2, (before.top + At(f, 0, 0).y) / 2};
  auto right = [h] { return WindowArea(h).right; };
  win::RECT picked{};
  const int steps =
      WhileRunning([&] { Click(caption, 3); },
                   {ChooseSize(),
                    // The size loop runs: it put the pointer in the window's middle.
                    {[&] {
                       const win::POINT p = Pointer();
                       return win::GetCapture() == h && p.x == (before.left + before.right) / 2 &&
                              p.y == (before.top + before.bottom) / 2;
                     },
                     [] {
                       Xdo({"mousemove_relative", "--", std::to_string(Scaled(60)), std::to_string(Scaled(10))});
                     }},
                    {[&] { return Pointer().x == before.right - 1; },
                     [&] {
                       picked = WindowArea(h);
                       Xdo({"key", "Right"});
                     }},
                    {[&] { return right() == before.right + 8; },
                     [] {
                       Xdo({"mousemove_relative", "--", std::to_string(Scaled(40)), "0"});
                     }},
                    {[&] { return right() == before.right + 8 + Scaled(40); },
                     [&] {
                       Xdo({"mousemove", std::to_string(win::GetSystemMetrics(win::SM_CXSCREEN) - 1), "300"});
                     }},
                    {[&] { return right() == work.right; },
                     [] {
                       Xdo({"key", "Return"});
                     }}});
  EXPECT_EQ(steps, 6) << "the window did not follow";
  EXPECT_EQ(picked, before) << "picking the border sized the window";
  ASSERT_TRUE(SettleUntil([h] { return win::GetCapture() != h; }));
  const win::RECT after = WindowArea(h);
  EXPECT_EQ(after.right, work.right);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.bottom, before.bottom);
}

// Another program's window taking the focus while "Размер" runs ends the size loop as Escape would: the window goes
// back to its size, and the pointer is free at once, so that a click on the other window reaches it.
TEST_P(Desktop, AnotherProgramTakingTheFocusEndsSizingFromTheWindowMenuAsCancelled) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  const win::RECT before = PlaceForSizing(f);
  const unsigned long other =
      peer.OpenWindow({Scaled(1000), Scaled(100), Scaled(1300), Scaled(400)}, "Другая программа");
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(other); }));
  const unsigned long main = peer.WindowOf(h);
  peer.AskActive(main);
  ASSERT_TRUE(SettleUntil([&] { return peer.Active() == main && win::GetActiveWindow() == h; }));
  const win::RECT there = peer.ScreenRect(other);
  const win::POINT caption{(before.left + before.right) / 2, (before.top + At(f, 0, 0).y) / 2};
  int waited = 0;
  const int steps = WhileRunning(
      [&] { Click(caption, 3); },
      {ChooseSize(),
       {[&] { return win::GetCapture() == h && Pointer().x == (before.left + before.right) / 2; },
        [] {
          Xdo({"key", "Right"});
        }},
       {[&] { return Pointer().x == before.right - 1; },
        [] {
          Xdo({"key", "Right"});
        }},
       {[&] { return WindowArea(h).right == before.right + 8; }, [&] { peer.AskActive(other); }},
       // Once the manager has made the other window the active one, and the console has heard of it (or has had a
       // second to), a click on the other window.
       {[&] { return peer.Active() == other && (win::GetCapture() != h || ++waited > 50); },
        [&] {
          Xdo({"mousemove", std::to_string((there.left + there.right) / 2),
               std::to_string((there.top + there.bottom) / 2), "click", "1"});
        }}});
  EXPECT_EQ(steps, 5);
  ASSERT_TRUE(SettleUntil([h] { return win::GetCapture() != h; }));
  EXPECT_EQ(WindowArea(h), before) << "the size the loop had reached was kept";
  EXPECT_TRUE(peer.Clicked(other)) << "the click did not reach the other window";
}

// A press on the caption drags the window, also when, while the press waits in the queue, something of the program
// takes from the queue only messages of its own (a connection letting go of a message it posts itself, a memo
// dropping the character of Ctrl+A): the press is no double click with itself, which would maximise the window.
TEST_P(Desktop, APressOnTheCaptionDragsTheWindowWhileTheQueueIsLookedAtForOtherMessages) {
  forms::TCustomForm* f = console::Form1;
  const win::HWND h = f->Handle();
  const win::HWND own = forms::AllocateHWnd([](forms::TMessage&) {});
  const struct {
    const char* what;
    win::HWND window;
    win::UINT message;
  } looks[] = {{"a message of a window of its own", own, win::WM_APP + 1}, {"characters", nullptr, win::WM_CHAR}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.what);
    const win::RECT before = PlaceForSizing(f);
    Pass(1000);  // no double click with the last case's press
    const win::POINT caption{(before.left + before.right) / 2, (before.top + At(f, 0, 0).y) / 2};
    MoveTo(caption);
    Xdo({"mousedown", "1"});
    bool queued = false;
    for (int i = 0; i < 500 && !queued; ++i) {
      queued = win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 0, win::QS_MOUSEBUTTON) == win::WAIT_OBJECT_0;
      if (!queued) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(queued) << "the press did not come";
    win::MSG m;
    EXPECT_FALSE(win::PeekMessageW(&m, look.window, look.message, look.message, win::PM_REMOVE));
    Xdo({"mousemove", std::to_string(caption.x), std::to_string(caption.y + Scaled(20)), "mouseup", "1"});
    EXPECT_TRUE(SettleUntil([&] { return WindowArea(h).top == before.top + Scaled(20); }))
        << "the window is at " << TextOf(WindowArea(h)) << ", it was at " << TextOf(before);
    EXPECT_FALSE(win::IsZoomed(h));
  }
  forms::DeallocateHWnd(own);
}

// The close button of the main window ends the program's main form, and with it the program.
TEST_P(Desktop, TheCloseButtonOfTheMainWindowEndsTheProgram) {
  forms::TCustomForm* f = console::Form1;
  ASSERT_TRUE(SettleUntil([&] { return peer.WmState(peer.WindowOf(f->Handle())) == 1; }));
  PressButton(f, win::HTCLOSE, Press::Quick);
  EXPECT_TRUE(SettleUntil([&] { return forms::Application->Terminated(); }));
}

}  // namespace
}  // namespace xtest
