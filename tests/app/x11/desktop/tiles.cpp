// The device tiles as the operator meets them: filled through "Текст" with one set of devices, then with another,
// each tile names its device in the model and on the screen, a double-click on it opens the window of the device it
// names, and the main window resized by the status bar's grip shows no pixels of what it showed before.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/Ob_Fr.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "devices/Dilok7t.h"
#include "devices/GELTA.h"
#include "platform/rtl/strings.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using console::Form1;

// "Текст": the lines typed into the dialog's memo, then "ОК".
void Paste(const std::vector<std::string>& lines) {
  const bool typed = WhileOpen([] { Click(Centre(Form1->sButton5)); }, [] { return console::Form10->Visible(); },
                               [&] { TypeStatus(lines); });
  ASSERT_TRUE(typed) << "the text dialog did not come up";
  ASSERT_TRUE(SettleUntil([] { return !console::Form10->Visible(); }));
}

// The pointer away from the tiles and the buttons, so that no hover face differs between two paints.
void ParkPointer() { MoveTo(At(Form1->sStatusBar1, 10, Form1->sStatusBar1->Height() / 2)); }

// The main window painted afresh, frame, children and all, before the next look at the screen.
void RepaintAll() {
  win::RedrawWindow(Form1->Handle(), nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  Settle();
}

// Pixels of two pictures of one area that differ by more than a rounding in a channel.
int Differing(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 2) {
          ++n;
          break;
        }
    }
  return n;
}

struct Tile {
  const char* caption;
  forms::TCustomForm* window = nullptr;  // the window a double-click opens
};

// Every tile names its device in the model, and its caption strip on the screen is what the tile paints afresh:
// a strip left from an earlier tile, or never painted, differs.
void ExpectTilesName(const std::vector<Tile>& expected) {
  ASSERT_EQ(Form1->plitki.size(), expected.size());
  ParkPointer();
  std::vector<Picture> shown;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    console::TFrame2* t = Form1->plitki[i];
    EXPECT_EQ(rtl::StringToUtf8(t->sPanel1->Caption()), expected[i].caption) << "tile " << i;
    EXPECT_EQ(t->Tag(), static_cast<int>(i));
    shown.push_back(Screen(WindowArea(t->sPanel1->Handle())));
  }
  RepaintAll();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Picture fresh = Screen(WindowArea(Form1->plitki[i]->sPanel1->Handle()));
    ASSERT_GT(fresh.width, 0);
    EXPECT_EQ(Differing(shown[i], fresh), 0)
        << "the caption strip of \"" << expected[i].caption << "\" is not the one it paints";
  }
}

// Seven devices fill two rows of tiles; the next status message keeps two of another kind and number.
const std::vector<std::string> kSevenDevices = {"$LTRT00120000", "0001", "1002 11006720160800NS", "3003", "5004",
                                                "60A",           "0006", "1007 11006720160800NS"};
const std::vector<Tile> kSevenTiles = {{"Дилок 7Т - 001"}, {"Дилок ВЛ1 - 002"}, {"ЦИРН16 - 003"},   {"ГЕЛТА - 004"},
                                       {"Дилок 7Т2 - 10"}, {"Дилок 7Т - 006"},  {"Дилок ВЛ1 - 007"}};
const std::vector<std::string> kTwoDevices = {"$LTRT00120000", "0009", "5010"};

TEST_P(Desktop, TilesNameTheirDevicesOnTheScreenAndOpenTheirWindowsAfterTheDeviceSetChanges) {
  ASSERT_NO_FATAL_FAILURE(Paste(kSevenDevices));
  {
    SCOPED_TRACE("seven devices");
    ASSERT_NO_FATAL_FAILURE(ExpectTilesName(kSevenTiles));
    EXPECT_GT(Form1->plitki.back()->Top(), Form1->plitki.front()->Top()) << "a second row of tiles";
  }
  ASSERT_NO_FATAL_FAILURE(Paste(kTwoDevices));
  const std::vector<Tile> two = {{"Дилок 7Т - 009", devices::Form5}, {"ГЕЛТА - 010", devices::Form4}};
  {
    SCOPED_TRACE("two devices");
    ASSERT_NO_FATAL_FAILURE(ExpectTilesName(two));
  }
  for (std::size_t i = 0; i < two.size(); ++i) {
    SCOPED_TRACE(two[i].caption);
    forms::TCustomForm* opened = nullptr;
    const bool open = WhileOpen([i] { DoubleClick(Centre(Form1->plitki[i]->sPanel1)); },
                                [] { return forms::Screen->ActiveForm() && forms::Screen->ActiveForm() != Form1; },
                                [&] {
                                  opened = forms::Screen->ActiveForm();
                                  win::PostMessageW(opened->Handle(), win::WM_CLOSE, 0, 0);
                                });
    ASSERT_TRUE(open) << "no window opened";
    EXPECT_EQ(opened, two[i].window) << "opened \"" << rtl::StringToUtf8(opened->Caption()) << "\"";
    ASSERT_TRUE(SettleUntil([&] { return !opened->Visible(); }));
  }
}

// The strip of the box's frame that holds its vertical scroll bar, in screen coordinates and in the box's own.
struct BarStrip {
  win::RECT screen, own;
};
BarStrip VerticalBar(forms::TWinControl* box) {
  const win::RECT w = WindowArea(box->Handle());
  const win::POINT c = At(box, 0, 0);
  const win::RECT screen{c.x + box->ClientWidth(), c.y, w.right - (c.x - w.left), c.y + box->ClientHeight()};
  return {screen, {screen.left - w.left, screen.top - w.top, screen.right - w.left, screen.bottom - w.top}};
}

TEST_P(Desktop, ResizingByTheGripLeavesNoOldPixelsAndTheTileBoxsBarSpansTheBox) {
  ASSERT_NO_FATAL_FAILURE(Paste(kSevenDevices));
  win::ShowWindow(Form1->Handle(), win::SW_RESTORE);
  ASSERT_TRUE(SettleUntil([] { return !win::IsZoomed(Form1->Handle()); }));
  // As small as the window goes, so that the box is shorter than its rows of tiles and its columns close up, then
  // somewhat larger again: the logs move twice. (The window lays out to every width it takes, its least holding the
  // strip and the status bar, both wider than a tile: the box scrolls its tiles only downwards.)
  for (const win::POINT by :
       {win::POINT{Scaled(300) - Form1->sScrollBox1->Width(), Scaled(-160)}, win::POINT{Scaled(8), Scaled(90)}}) {
    skin::TsStatusBar* bar = Form1->sStatusBar1;
    const win::POINT grip = At(bar, bar->Width() - 4, bar->Height() - 4);
    const win::RECT before = WindowArea(Form1->Handle());
    Drag(grip, {grip.x + by.x, grip.y + by.y});
    ASSERT_TRUE(SettleUntil([&] { return WindowArea(Form1->Handle()).right != before.right; }))
        << "the grip did not resize the window";
  }
  ParkPointer();
  forms::TWinControl* box = Form1->sScrollBox1;
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(box->Handle(), win::GWL_STYLE));
  ASSERT_TRUE(style & win::WS_VSCROLL) << "the rows of tiles reach below the box";

  // The screen shows the window as it paints itself afresh: nothing of the logs' or the tiles' old places.
  const win::RECT whole = WindowArea(Form1->Handle());
  const Picture shown = Screen(whole);
  RepaintAll();
  EXPECT_EQ(Differing(shown, Screen(whole)), 0);

  // The vertical bar, the whole height of the box, as the box's frame prints it on its own.
  const BarStrip strip = VerticalBar(box);
  std::unique_ptr<forms::TBitmap> frame(skin::NewBitmap32(box->Width(), box->Height()));
  win::SendMessageW(box->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(frame->Canvas()->Handle()),
                    win::PRF_NONCLIENT);
  Picture printed;
  printed.width = strip.own.right - strip.own.left;
  printed.height = strip.own.bottom - strip.own.top;
  for (int y = strip.own.top; y < strip.own.bottom; ++y)
    for (int x = strip.own.left; x < strip.own.right; ++x) {
      const win::COLORREF c = win::GetPixel(frame->Canvas()->Handle(), x, y);
      printed.bgra.insert(printed.bgra.end(),
                          {static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                           static_cast<std::uint8_t>(c & 0xFF), 0});
    }
  ASSERT_GT(printed.height, Scaled(40));
  EXPECT_EQ(Differing(Screen(strip.screen), printed), 0) << "the bar on the screen is not the box's bar";
}

}  // namespace
}  // namespace xtest
