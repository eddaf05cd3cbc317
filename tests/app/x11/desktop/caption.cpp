// The caption used with the mouse: its buttons minimise, maximise, restore and close the window they sit on, in the
// skin and in the standard look, whether clicked quickly or held; a new title shows on the title bar at once; the
// system menu speaks the user's language.
#include "tests/app/x11/support/desktop.h"

#include <functional>

#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/Dilok7t.h"
#include "devices/Ustavri_VL.h"
#include "platform/rtl/strings.h"
#include "skin/forms/sSkinProvider.h"

namespace xtest {
namespace {

// Where the window's own hit test answers `code`: the middle of that caption button on the screen, found by asking
// the window as the platform does when the pointer moves. {-1, -1} when the caption has no such button.
win::POINT CaptionButton(forms::TCustomForm* form, int code) {
  const win::RECT r = WindowArea(form->Handle());
  for (int y = r.top; y < r.top + 60; y += 2) {
    int first = -1, last = -1;
    for (int x = r.right - 1; x > r.right - 300 && x > r.left; --x) {
      const win::LRESULT hit = win::SendMessageW(form->Handle(), win::WM_NCHITTEST, 0,
                                                 win::MAKELPARAM(static_cast<win::WORD>(x), static_cast<win::WORD>(y)));
      if (hit == code) {
        if (last < 0) last = x;
        first = x;
      } else if (last >= 0) {
        break;
      }
    }
    if (last >= 0) return {(first + last) / 2, y + 4};
  }
  return {-1, -1};
}

enum class Press { Quick, Held };
const Press kPresses[] = {Press::Quick, Press::Held};
const char* NameOf(Press p) { return p == Press::Quick ? "a quick click" : "a press held 300 ms"; }

// Presses the caption button of the form that answers `code`, as a user does.
void PressButton(forms::TCustomForm* form, int code, Press press) {
  const win::POINT p = CaptionButton(form, code);
  ASSERT_GE(p.x, 0) << "no caption button " << code;
  MoveTo(p);
  Pass(200);  // the pointer rests on the button: its hover shows (and, in the skin, fades in)
  if (press == Press::Quick)
    Click(p);
  else
    Hold(p, 300);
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
  for (Press press : kPresses) {
    SCOPED_TRACE(NameOf(press));
    for (int i = 0; i < 2; ++i) {
      const bool zoomed = win::IsZoomed(h);
      PressButton(f, win::HTMAXBUTTON, press);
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

// The close button of the main window ends the program's main form, and with it the program.
TEST_P(Desktop, TheCloseButtonOfTheMainWindowEndsTheProgram) {
  forms::TCustomForm* f = console::Form1;
  ASSERT_TRUE(SettleUntil([&] { return peer.WmState(peer.WindowOf(f->Handle())) == 1; }));
  PressButton(f, win::HTCLOSE, Press::Quick);
  EXPECT_TRUE(SettleUntil([&] { return forms::Application->Terminated(); }));
}

}  // namespace
}  // namespace xtest
