// The frames of the main window's bordered controls (the logs, the tile box, the tiles' grids) in the standard look
// after the tile box is scrolled with the wheel: the screen shows each as the control paints it afresh, at any
// density, with nothing beside the scroll bars or in the corners that the frame leaves unpainted (there the screen
// keeps what lay there before, and a scrolled tile carries it along).
#include <memory>
#include <string>

#include "console/Ob_Fr.h"
#include "console/Razbor.h"
#include "console/Unit1.h"
#include "platform/rtl/strings.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using console::Form1;

// The pixels of a control's frame (its window less its client area), within `seen` on the screen, that the screen
// shows otherwise than the control prints its frame on a picture of a colour of its own; -1 when the screen shows
// none of it.
int FrameDiffering(forms::TWinControl* c, const win::RECT& seen) {
  const win::HWND h = c->Handle();
  const win::RECT w = WindowArea(h);
  win::RECT area{};
  if (!win::IntersectRect(&area, &w, &seen)) return -1;
  const Picture shown = Screen(area);
  if (shown.width != area.right - area.left || shown.height != area.bottom - area.top) return -1;
  std::unique_ptr<forms::TBitmap> printed(skin::NewBitmap32(w.right - w.left, w.bottom - w.top));
  const win::HDC dc = printed->Canvas()->Handle();
  const win::RECT all{0, 0, w.right - w.left, w.bottom - w.top};
  const win::HBRUSH own = win::CreateSolidBrush(win::RGB(255, 0, 255));
  win::FillRect(dc, &all, own);
  win::DeleteObject(own);
  win::SendMessageW(h, win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc), win::PRF_NONCLIENT);
  const win::POINT client = At(c, 0, 0);
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      if (x >= client.x && x < client.x + c->ClientWidth() && y >= client.y && y < client.y + c->ClientHeight())
        continue;
      const win::COLORREF p = win::GetPixel(dc, x - w.left, y - w.top);
      const std::uint32_t rgb = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
      n += rgb != shown.Pixel(x - area.left, y - area.top);
    }
  return n;
}

using Frames = Desktop;

TEST_P(Frames, TheLogsTheTileBoxAndTheTilesShowTheirWholeFramesAfterTheBoxIsScrolled) {
  console::razobratTekstSoobshcheniya(xtest::kStatusOfEachKind);
  for (int i = 1; i <= 60; ++i) Form1->Zhurnal(console::Log::Sobytiya, u"Событие " + rtl::IntToStr(i));
  Settle();
  skin::TsScrollBox* box = Form1->sScrollBox1;
  ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible()) << "the tiles fit: nothing to scroll";
  // Below the last tile of the second row: the box itself.
  const win::POINT below = At(box, box->ClientWidth() - Scaled(40), box->ClientHeight() - Scaled(20));
  Turn(below, 2);
  ASSERT_GT(box->VertScrollBar()->Position(), 0);
  MoveTo(At(Form1->sStatusBar1, Scaled(10), Form1->sStatusBar1->Height() / 2));  // nothing hovered

  const win::RECT screen{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  const win::POINT inBox = At(box, 0, 0);
  const win::RECT boxClient{inBox.x, inBox.y, inBox.x + box->ClientWidth(), inBox.y + box->ClientHeight()};
  struct Framed {
    std::string what;
    forms::TWinControl* control;
    win::RECT seen;
  };
  std::vector<Framed> framed = {{"the event log", Form1->sMemo1, screen},
                                {"the second log", Form1->sMemo2, screen},
                                {"the third log", Form1->sMemo3, screen},
                                {"the tile box", box, screen}};
  for (console::TFrame2* t : Form1->plitki)
    framed.push_back({"the grid of " + rtl::StringToUtf8(t->sPanel1->Caption()), t->StringGrid1, boxClient});
  for (const Framed& f : framed) {
    const int n = FrameDiffering(f.control, f.seen);
    if (n >= 0) {
      EXPECT_EQ(n, 0) << f.what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, Frames, ::testing::Values(Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
