// The console among another program's windows: a dialog or message box opened over the main window keeps the main
// window directly below it, both above the other program's window, and closing it gives the main window back the
// top of the stack and the focus. A box that comes up while the other program is in use sits with its owner.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/Unit1.h"
#include "console/Unit10.h"
#include "devices/Soobshcheniya.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

// The stacking as names, bottom first, for messages.
std::string Names(const std::vector<unsigned long>& stack, unsigned long main, unsigned long other,
                  unsigned long dialog) {
  std::string s;
  for (unsigned long w : stack)
    s += w == main ? " main" : w == other ? " other" : w == dialog ? " dialog" : " " + std::to_string(w);
  return s;
}

// Where w lies in the stacking (bottom 0), -1 when it is not there.
int Level(const std::vector<unsigned long>& stack, unsigned long w) {
  auto it = std::find(stack.begin(), stack.end(), w);
  return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
}

// The window the program shows modally over the main window (a form of the class library, or a box of the
// platform's), and its X window once the server shows it.
struct Modal {
  forms::TCustomForm* form = nullptr;
  win::HWND window = nullptr;
  unsigned long x = 0;
};
bool Shown(Peer& peer, Modal& m) {
  forms::TCustomForm* active = forms::Screen->ActiveForm();
  m.form = active != console::Form1 ? active : nullptr;
  m.window = m.form ? m.form->Handle() : win::GetActiveWindow();
  m.x = m.window && m.window != console::Form1->Handle() ? peer.WindowOf(m.window) : 0;
  return m.x && peer.Viewable(m.x);
}

// Closes it as a user does (close(), from inside its loop); one that stays open fails the test and is closed all
// the same. A form's loop hides it once the handler returns; a box of the platform's hides at once.
void Close(const Modal& m, const std::function<void()>& close) {
  close();
  Settle();
  if (m.form ? m.form->ModalResult() != forms::mrNone : !win::IsWindowVisible(m.window)) return;
  ADD_FAILURE() << "it stayed open";
  win::PostMessageW(m.window, win::WM_CLOSE, 0, 0);
}

// "OK" of a platform message box, clicked.
void ClickOk() {
  const win::RECT ok = WindowArea(win::GetDlgItem(win::GetActiveWindow(), win::IDOK));
  Click({(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
}

const struct Opener {
  const char* name;
  std::function<void()> open, close;
} kOpeners[] = {
    {"Текст", [] { Click(Centre(console::Form1->sButton5)); }, [] { Click(Centre(console::Form10->sButton2)); }},
    {"information box", [] { devices::pokazat_soobshchenie(u"Нет ответа от устройства"); }, [] { Key("Escape"); }},
    {"platform message box", [] { forms::Application->MessageBox(u"Сообщение", u"ЛТР40", win::MB_OK); }, ClickOk},
};

class Stacking : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    main = peer.WindowOf(console::Form1->Handle());
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(main); }));
    other = peer.OpenWindow({150, 120, 650, 520}, "Другая программа");
    ASSERT_TRUE(SettleUntil([&] { return Level(peer.Stacking(), other) >= 0; }));
  }

  // The other program's window comes forward, as a click on its panel button brings it; the console lies below.
  void OtherInFront() {
    peer.AskActive(other);
    ASSERT_TRUE(SettleUntil([&] {
      const auto s = peer.Stacking();
      return peer.Active() == other && Level(s, other) > Level(s, main);
    })) << Names(peer.Stacking(), main, other, 0);
  }
  // The console comes forward again, as a click on its panel button brings it.
  void ConsoleInFront() {
    peer.AskActive(main);
    ASSERT_TRUE(SettleUntil([&] {
      const auto s = peer.Stacking();
      return peer.Active() == main && Level(s, main) > Level(s, other) &&
             win::GetActiveWindow() == console::Form1->Handle();
    })) << Names(peer.Stacking(), main, other, 0);
  }

  // The main window directly below the dialog; above the other window when `overOther`.
  bool OwnerBelowDialog(unsigned long dialog, bool overOther) {
    const auto s = peer.Stacking();
    const int d = Level(s, dialog), m = Level(s, main), o = Level(s, other);
    return d >= 0 && m == d - 1 && (!overOther || o < m);
  }

  unsigned long main = 0, other = 0;
};

// Opened while the console is in use, each dialog and box comes up on top with the main window directly below it,
// both above the other program's window; closed, it leaves the main window on top and active.
TEST_P(Stacking, ADialogKeepsItsOwnerDirectlyBelowItAndGivesItBackTheTopAndTheFocus) {
  for (const Opener& o : kOpeners) {
    SCOPED_TRACE(o.name);
    OtherInFront();
    ConsoleInFront();
    Modal m;
    unsigned long& dialog = m.x;
    const bool shown = WhileOpen(
        o.open, [&] { return Shown(peer, m); },
        [&] {
          auto onTop = [&] {
            const auto s = peer.Stacking();
            return OwnerBelowDialog(dialog, true) && Level(s, dialog) == static_cast<int>(s.size()) - 1 &&
                   peer.Active() == dialog;
          };
          EXPECT_TRUE(SettleUntil(onTop)) << Names(peer.Stacking(), main, other, dialog);
          // The user turns to the other program a moment and comes back with a click on the dialog's caption.
          OtherInFront();
          const win::RECT r = WindowArea(m.window);
          Click({(r.left + r.right) / 2, r.top + 8});
          EXPECT_TRUE(SettleUntil(onTop)) << "back: " << Names(peer.Stacking(), main, other, dialog);
          Close(m, o.close);
        });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(SettleUntil([&] {
      const auto s = peer.Stacking();
      return !s.empty() && s.back() == main && peer.Active() == main;
    })) << Names(peer.Stacking(), main, other, dialog)
        << ", active " << (peer.Active() == main ? "main" : std::to_string(peer.Active()));
    EXPECT_EQ(win::GetActiveWindow(), console::Form1->Handle());
  }
}

// A box the console shows while the other program is in use (a reply that came late) does not come up over the
// other window apart from its owner: it sits directly above the main window, wherever the manager puts the two.
TEST_P(Stacking, ABoxThatComesUpWhileAnotherProgramIsInUseSitsWithItsOwner) {
  OtherInFront();
  Modal m;
  const bool shown =
      WhileOpen([] { devices::pokazat_soobshchenie(u"Нет ответа от устройства"); }, [&] { return Shown(peer, m); },
                [&] {
                  EXPECT_TRUE(SettleUntil([&] { return OwnerBelowDialog(m.x, false); }))
                      << Names(peer.Stacking(), main, other, m.x);
                  Close(m, [&] { win::PostMessageW(m.window, win::WM_CLOSE, 0, 0); });
                });
  ASSERT_TRUE(shown);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Looks, Stacking, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace xtest
