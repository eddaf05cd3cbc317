// The pointer going over the main window's controls as a hand does, in both looks: where the skin has a hover face
// the control shows it, and once the pointer has left, the window shows again exactly what it showed before.
#include "console/Unit1.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sMemo.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using console::Form1;

// The number of pixels in which two pictures of one area differ.
int Differing(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

TEST_P(Desktop, APointerThatLeavesAControlLeavesTheWindowAsItWas) {
  for (int i = 0; i < 20; ++i)
    Form1->sMemo1->Lines()->Add(rtl::Format(u"12:00:%.2d Ответ устройства %.3d принят", {i, i % 40}));
  // A focused edit's caret would blink between two pictures; a focused button shows no other face when hovered.
  win::SetFocus(Form1->sButton5->Handle());
  // The up arrow of the log's vertical bar, which lies right of its client area.
  const win::HWND log = Form1->sMemo1->Handle();
  win::RECT client{};
  win::GetClientRect(log, &client);
  win::POINT bar{client.right + 6, 8};
  win::ClientToScreen(log, &bar);
  const bool skinned = GetParam() == Look::Opus;
  struct Spot {
    const char* what;
    win::POINT at;
    bool hoverFace;  // in the skin
  } spots[] = {
      {"the button Пуск", Centre(Form1->sButton1), true},
      {"the phone number", Centre(Form1->sMaskEdit1), false},
      {"the arrow of the port list", At(Form1->sComboBox1, Form1->sComboBox1->Width() - 8, 10), true},
      {"the spin edit", Centre(Form1->SpinEdit1), false},
      {"the event log", Centre(Form1->sMemo1), false},
      {"the up arrow of the event log", bar, true},
  };
  const win::POINT away = At(Form1->sStatusBar1, 10, Form1->sStatusBar1->Height() / 2);
  auto rest = [](win::POINT p) {
    MoveTo(p);
    Pass(1000);  // hover faces fade in and out
  };
  rest(away);
  const win::RECT area = WindowArea(Form1->Handle());
  const Picture before = Screen(area);
  for (int round = 0; round < 2; ++round)
    for (const Spot& s : spots) {
      SCOPED_TRACE(s.what);
      rest(s.at);
      if (skinned && s.hoverFace) {
        EXPECT_GT(Differing(Screen(area), before), 0) << "no hover face";
      }
      rest(away);
      EXPECT_EQ(Differing(Screen(area), before), 0) << "round " << round;
    }
}

}  // namespace
}  // namespace xtest
