// The console's warning, information and confirmation boxes on a real X server, bare and under a window manager:
// skinned, and mapped whole (their X shape as large as the box laid out after its window was made).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Start.h"
#include "console/RedFTP.h"
#include "console/Unit1.h"
#include "devices/Soobshcheniya.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/forms/acDials.h"
#include "tests/skin/engine/support/test_skin.h"
#include "tools/pty_peer.h"

// X headers last: they define macros (None, True, Bool) the platform headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

// The windows of the server whose _NET_WM_NAME is Title, frames of a window manager looked into.
void NamedWindows(Display* d, Window w, const std::string& title, std::vector<Window>& out) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data && std::string(reinterpret_cast<char*>(data), count) == title)
    out.push_back(w);
  if (data) XFree(data);
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) NamedWindows(d, children[i], title, out);
  if (children) XFree(children);
}

bool Viewable(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

class MessageBoxes : public ::testing::TestWithParam<bool> {  // the parameter: a window manager runs
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (the test command runs this under Xvfb)";
    peer_ = XOpenDisplay(nullptr);
    ASSERT_TRUE(peer_);
    if (GetParam()) StartWindowManager();
    folder_ = std::filesystem::temp_directory_path() / ("ltr40-box-skin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    testskin::WriteFolder(testskin::StandardSkin(), folder_.string() + "/", "Console");
    tools::UsePorts({pty_.SlavePath()});
    app::Initialize();
    app::CreateForms();
  }
  void TearDown() override {
    if (!peer_) return;
    app::Finish();
    if (wm_ > 0) {
      ::kill(wm_, SIGTERM);
      ::waitpid(wm_, nullptr, 0);
    }
    XCloseDisplay(peer_);
    std::filesystem::remove_all(folder_);
  }

  void StartWindowManager() {
    wm_ = ::fork();
    if (wm_ == 0) {
      ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const Atom check = XInternAtom(peer_, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 200; ++i) {
      Atom type;
      int format;
      unsigned long count = 0, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(peer_, DefaultRootWindow(peer_), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                         &after, &data);
      if (data) XFree(data);
      if (count) return;
      ::usleep(25000);
    }
    FAIL() << "the window manager did not start";
  }

  void LoadSkin() {
    skin::TsSkinManager* m = console::Form1->sSkinManager1;
    m->SetSkinDirectory(rtl::Utf8ToString(folder_.string() + "/"));
    m->SetSkinName(u"Console");
    m->SetActive(true);
    ASSERT_TRUE(m->IsActive());
  }

  Display* peer_ = nullptr;
  pid_t wm_ = -1;
  std::filesystem::path folder_;
  tools::PtyPeer pty_;
};

// The console's boxes: the FTP window's warning (a platform message box) and the information and confirmation
// boxes of the device windows (class-library message forms).
const struct Box {
  const char* name;
  void (*show)();
} kBoxes[] = {
    {"FtpWarning",
     [] {
       console::Form6->sEdit1->SetText(u"");  // "ОК" of the FTP settings with no address
       console::Form6->sButton1Click(nullptr);
     }},
    {"Information", [] { devices::pokazat_soobshchenie(u"Нет ответа от устройства"); }},
    {"Confirmation", [] { devices::zaprosit_podtverzhdenie(u"Записать уставки?"); }},
};

std::string NameOf(win::HWND h) {
  std::u16string text(256, u'\0');
  text.resize(static_cast<std::size_t>(win::GetWindowTextW(h, text.data(), 256)));
  return rtl::StringToUtf8(text);
}

TEST_P(MessageBoxes, TheConsolesBoxesAreSkinnedAndMappedWhole) {
  LoadSkin();
  console::Form1->Show();
  console::Form6->Show();
  forms::Application->ProcessMessages();
  for (const Box& kind : kBoxes) {
    SCOPED_TRACE(kind.name);
    const win::HWND under = win::GetActiveWindow();
    std::vector<Window> before;
    NamedWindows(peer_, DefaultRootWindow(peer_), NameOf(under), before);
    struct Seen {
      bool skinned = false;
      int boxWidth = 0, boxHeight = 0, width = 0, height = 0;
      int x = 0, y = 0, w = 0, h = 0;  // the bounding shape's extents (the window's own when not shaped)
    } seen;
    int round = 0, viewable = 0;
    const win::HWND timer = forms::AllocateHWnd([&](forms::TMessage& m) {
      if (m.Msg != win::WM_TIMER || round < 0) return;
      const win::HWND box = win::GetActiveWindow();
      if (!box || box == under) return;
      std::vector<Window> named;
      NamedWindows(peer_, DefaultRootWindow(peer_), NameOf(box), named);
      Window x = 0;
      for (Window w : named)
        if (std::find(before.begin(), before.end(), w) == before.end()) x = w;
      if (x && Viewable(peer_, x)) ++viewable;
      if (viewable < 3 && ++round < 200) return;  // settled, or given up
      round = -1;
      auto* form = dynamic_cast<forms::TCustomForm*>(forms::FindControl(box));
      seen.skinned = skin::FindProvider(box) || (form && skin::GetFormProvider(form));
      win::RECT r{};
      win::GetWindowRect(box, &r);
      seen.boxWidth = r.right - r.left;
      seen.boxHeight = r.bottom - r.top;
      XWindowAttributes a{};
      if (x && XGetWindowAttributes(peer_, x, &a)) {
        seen.width = a.width;
        seen.height = a.height;
        Bool bShaped = False, cShaped = False;
        int bx, by, cx, cy;
        unsigned bw, bh, cw, ch;
        XShapeQueryExtents(peer_, x, &bShaped, &bx, &by, &bw, &bh, &cShaped, &cx, &cy, &cw, &ch);
        seen.x = bx, seen.y = by, seen.w = static_cast<int>(bw), seen.h = static_cast<int>(bh);
      }
      win::PostMessageW(box, win::WM_CLOSE, 0, 0);
    });
    win::SetTimer(timer, 1, 50, nullptr);
    kind.show();
    win::KillTimer(timer, 1);
    forms::DeallocateHWnd(timer);

    EXPECT_GE(viewable, 3) << "the box was never seen mapped";
    EXPECT_TRUE(seen.skinned);
    EXPECT_GT(seen.boxWidth, 150);
    EXPECT_GT(seen.boxHeight, 80);
    EXPECT_EQ(seen.width, seen.boxWidth);
    EXPECT_EQ(seen.height, seen.boxHeight);
    EXPECT_EQ((std::vector<int>{seen.x, seen.y, seen.w, seen.h}),
              (std::vector<int>{0, 0, seen.boxWidth, seen.boxHeight}));
  }
}

INSTANTIATE_TEST_SUITE_P(X, MessageBoxes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WindowManager" : "Bare"; });

}  // namespace
