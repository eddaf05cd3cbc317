// A window the console shows while its main window is still coming up (a message box, the FTP window): it keeps the
// focus, on the server and in the program, under a window manager and without one, wherever in the main window's
// first activation it was shown; what the user then types reaches it, not the main window.
#include <filesystem>
#include <string>
#include <thread>

#include "console/RedFTP.h"
#include "console/Unit1.h"
#include "devices/Soobshcheniya.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

namespace fs = std::filesystem;

// Where in the main window's first activation the window is shown.
enum class Point {
  Shown,          // the main window asked to show, no event handled
  OnServer,       // the server shows it (the program has handled nothing yet)
  ServerFocus,    // the server gave it the focus (the program has not heard of it yet)
  ProgramActive,  // the program has it active
  Settled,        // and a while has passed
};

const struct {
  Point point;
  const char* name;
} kPoints[] = {{Point::Shown, "as the main window is asked to show"},
               {Point::OnServer, "once the server shows the main window"},
               {Point::ServerFocus, "once the server gave the main window the focus"},
               {Point::ProgramActive, "once the program has the main window active"},
               {Point::Settled, "once the main window's activation has settled"}};

// Waits in real time for what only the server and the manager bring about, the program handling nothing meanwhile.
bool Await(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The program hears of a manager that ended or started before the next console starts.
void HearTheDesktop() {
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Settle();
  }
}

// The form the console shows besides its main window (the box), if any; the main window may not be made yet.
win::HWND OtherShown() {
  for (win::HWND h = win::GetTopWindow(nullptr); h; h = win::GetWindow(h, win::GW_HWNDNEXT)) {
    auto* f = dynamic_cast<forms::TCustomForm*>(forms::FindControl(h));
    if (f && f != console::Form1 && win::IsWindowVisible(h)) return h;
  }
  return nullptr;
}

std::string TextOf(win::HWND h) {
  std::u16string text(256, u'\0');
  text.resize(static_cast<std::size_t>(win::GetWindowTextW(h, text.data(), 256)));
  return rtl::StringToUtf8(text);
}

class FirstActivation : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.Connected()); }

  // Starts the console and brings its main window's first activation to the point; whether it came about.
  bool StartTo(Point point) {
    console.StartShowing(GetParam());
    const win::HWND main = console::Form1->Handle();
    if (point == Point::Shown) return true;
    unsigned long x = 0;
    if (!Await([&] { return (x = peer.WindowOf(main)) && peer.Viewable(x); })) {
      ADD_FAILURE() << "the server shows no main window";
      return false;
    }
    if (point == Point::OnServer) return true;
    if (!Await([&] { return peer.Focus() == x; })) {
      ADD_FAILURE() << "the main window never had the server's focus";
      return false;
    }
    if (point == Point::ServerFocus) return true;
    if (!SettleUntil([&] { return win::GetActiveWindow() == main; })) {
      ADD_FAILURE() << "the program never had the main window active";
      return false;
    }
    if (point == Point::Settled) Pass(500);
    return true;
  }

  // The window holds the server's focus and is the program's active window, and still does a while later (a late
  // event of the main window's activation would take the focus back).
  void ExpectFocused(win::HWND h) {
    unsigned long x = 0;
    ASSERT_TRUE(SettleUntil([&] { return (x = peer.WindowOf(h)) && peer.Viewable(x); }))
        << "the server shows no window";
    const auto focused = [&] {
      return peer.Focus() == x && win::GetActiveWindow() == h && (!managed_ || peer.Active() == x);
    };
    const auto where = [&] {
      return "the window is " + std::to_string(x) + ", the main window " +
             std::to_string(console::Form1 ? peer.WindowOf(console::Form1->Handle()) : 0) +
             "; the server's focus is on " + std::to_string(peer.Focus()) + ", the manager's active window " +
             std::to_string(peer.Active()) + ", the program's " +
             (win::GetActiveWindow() == h ? "it" : TextOf(win::GetActiveWindow()));
    };
    EXPECT_TRUE(SettleUntil(focused)) << where();
    for (int i = 0; i < 30; ++i) {  // some 300 ms of the manager's time
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Settle();
    }
    EXPECT_TRUE(focused()) << "the focus went back: " << where();
  }

  // A message box, modal, opened by `open`: the key answers it. The FTP window, modeless: what is typed goes into its
  // focused field.
  void ShowBox(const std::function<void()>& open, const char* key) {
    win::HWND box = nullptr;
    const bool ran = WhileOpen(
        open, [&] { return (box = OtherShown()) != nullptr; },
        [&] {
          ExpectFocused(box);
          // Answered once this returns to the box's loop.
          auto* form = static_cast<forms::TCustomForm*>(forms::FindControl(box));
          Key(key);
          if (!SettleUntil([&] { return form->ModalResult() != forms::mrNone; }, 20)) {
            ADD_FAILURE() << key << " did not reach the box";
            form->SetModalResult(forms::mrCancel);
          }
        });
    EXPECT_TRUE(ran) << "the box did not open";
  }
  void ShowBox() {
    ShowBox([] { devices::pokazat_soobshchenie(u"Нет ответа от устройства"); }, "Escape");
  }
  void ShowFtp() {
    console::TForm6* ftp = console::Form6;
    ftp->Show();
    ExpectFocused(ftp->Handle());
    const win::HWND field = win::GetFocus();
    ASSERT_TRUE(field && win::IsChild(ftp->Handle(), field)) << "no field of the window has the focus";
    const std::string before = TextOf(field);
    Xdo({"type", "7"});
    EXPECT_TRUE(SettleUntil([&] { return TextOf(field) == before + "7"; }, 20))
        << "the field holds \"" << TextOf(field) << "\"";
  }

  void Cases() {
    const struct {
      const char* name;
      void (FirstActivation::*show)();
    } windows[] = {{"a message box", &FirstActivation::ShowBox}, {"the FTP window", &FirstActivation::ShowFtp}};
    for (const auto& p : kPoints)
      for (const auto& w : windows) {
        SCOPED_TRACE(std::string(w.name) + " shown " + p.name);
        rtl::ScopeExit stop([this] { console.Stop(); });
        if (StartTo(p.point)) (this->*w.show)();
      }
    if (GetParam() != Look::Opus) return;
    // The box telling that the console's skin was refused, shown as the console starts, before the main window.
    SCOPED_TRACE("the box of a damaged skin at start");
    rtl::ScopeExit stop([this] { console.Stop(); });
    const auto damaged = [](const std::string& folder) {
      fs::copy(OpusFolder() + "Opus", folder + "Opus", fs::copy_options::recursive);
      fs::resize_file(folder + "Opus/Options.dat", fs::file_size(folder + "Opus/Options.dat") / 2);
    };
    ShowBox([&] { console.StartWithSkins(damaged); }, "Return");
  }

  Console console;
  Peer peer;
  bool managed_ = true;  // a window manager runs: its active window is the one focused too
};

TEST_P(FirstActivation, AWindowShownAsTheMainWindowComesUpKeepsTheFocus) {
  {
    SCOPED_TRACE("under the window manager");
    Cases();
  }
  SCOPED_TRACE("without a window manager");
  PrivateServer::Running()->EndManager();
  managed_ = false;
  HearTheDesktop();
  rtl::ScopeExit again([] {
    PrivateServer::Running()->StartManager();
    HearTheDesktop();
  });
  Cases();
}

INSTANTIATE_TEST_SUITE_P(Looks, FirstActivation, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
