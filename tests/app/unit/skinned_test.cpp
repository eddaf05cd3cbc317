// The console under a skin: once the main window's manager has found one, every window of the program paints
// its frame from it, and the message boxes the console shows are skinned by the dialog hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/DeviceKinds.h"
#include "console/Kontroller.h"
#include "console/Ob_Fr.h"
#include "console/RedFTP.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "platform/win/scrollbar.h"
#include "platform/win/winuser.h"
#include "skin/controls/sScrollBox.h"
#include "skin/forms/acDials.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acGridWnd.h"
#include "skin/handlers/acScrollBar.h"
#include "tests/app/unit/support/started_app.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/engine/support/test_skin.h"

namespace {

constexpr std::uint32_t kTitleActive = 0x3366CC;  // 0xRRGGBB of the active caption in the skin below

std::string Bgr(std::uint32_t rgb) {  // a colour as the skin options write it
  return std::to_string(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

class Skinned : public apptest::StartedApp {
 protected:
  void SetUp() override {
    StartedApp::SetUp();
    folder = std::filesystem::temp_directory_path() / ("ltr40-skin-" + std::to_string(::getpid()));
    testskin::Skin s = testskin::StandardSkin();
    s.options += "[FORMTITLE]\r\nSTATES=2\r\nCOLOR=" + Bgr(0x999999) + "\r\nHOTCOLOR=" + Bgr(kTitleActive) +
                 "\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=16777215\r\n";
    std::filesystem::create_directories(folder);
    testskin::WriteFolder(s, folder.string() + "/", "Console");
  }
  void TearDown() override {
    StartedApp::TearDown();
    std::filesystem::remove_all(folder);
  }
  void LoadSkin() {
    skin::TsSkinManager* m = console::Form1->sSkinManager1;
    m->SetSkinDirectory(rtl::Utf8ToString(folder.string() + "/"));
    m->SetSkinName(u"Console");
    m->SetActive(true);  // it switched itself off when its own skin was not found
    ASSERT_TRUE(m->IsActive());
    forms::Application->ProcessMessages();
  }
  std::filesystem::path folder;
};

TEST_F(Skinned, TheMainWindowsSkinReachesTheFramesOfTheConsolesWindows) {
  console::Form1->Show();
  console::Form6->Show();
  forms::Application->ProcessMessages();
  const win::HWND ftp = console::Form6->Handle();
  const int captionY = win::GetSystemMetrics(win::SM_CYFRAME) + 2;
  const std::uint32_t plain = apptest::WindowPixel(ftp, console::Form6->Width() / 2, captionY);
  EXPECT_NE(plain, kTitleActive);

  LoadSkin();
  win::SetActiveWindow(ftp);
  win::RedrawWindow(ftp, nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_UPDATENOW);
  forms::Application->ProcessMessages();
  EXPECT_TRUE(console::Form6->sSkinProvider1->SkinData()->Skinned());
  EXPECT_TRUE(console::Form1->sSkinProvider1->SkinData()->Skinned());
  const int skinnedY = skin::SysBorderWidth(ftp, nullptr) + 2;
  EXPECT_EQ(apptest::WindowPixel(ftp, console::Form6->Width() / 2, skinnedY), kTitleActive);
}

// The console's own order: the skin is active, then a window is made (its provider made in its constructor) and
// shown. It shows the skin's frame at once.
TEST_F(Skinned, AWindowMadeWhileASkinIsActiveShowsItAtItsFirstShow) {
  LoadSkin();
  console::Form1->Show();
  auto* ftp = rtl::CreateObject<console::TForm6>(forms::Application);
  ftp->Show();
  forms::Application->ProcessMessages();
  EXPECT_TRUE(ftp->sSkinProvider1->SkinData()->Skinned());
  EXPECT_EQ(apptest::WindowPixel(ftp->Handle(), ftp->Width() / 2, skin::SysBorderWidth(ftp->Handle(), nullptr) + 2),
            kTitleActive);
  ftp->Free();
}

TEST_F(Skinned, TheConsolesMessageBoxesAreSkinnedByTheDialogHook) {
  LoadSkin();
  win::SetMessageBoxHook(nullptr);
  win::HWND box = nullptr;
  bool skinned = false;
  const win::HWND timer = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER || box) return;
    box = win::GetActiveWindow();
    skinned = skin::FindProvider(box) != nullptr;
    win::SendMessageW(win::GetDlgItem(box, win::IDOK), win::BM_CLICK, 0, 0);
  });
  win::SetTimer(timer, 1, 10, nullptr);
  // "ОК" of the FTP settings with no address: the console's warning box.
  console::Form6->sEdit1->SetText(u"");
  console::Form6->sButton1Click(nullptr);
  win::KillTimer(timer, 1);
  forms::DeallocateHWnd(timer);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(skinned);
}

// The skinned bar of the tile box sends the thumb's messages itself; the box reads the thumb from the tracking value.
TEST_F(Skinned, DraggingTheSkinnedThumbScrollsTheTileBox) {
  console::Form1->Show();
  LoadSkin();
  skin::TsScrollBox* box = console::Form1->sScrollBox1;
  console::SozdatLTR(u"89161234567");
  for (int i = 0; i < 29; ++i) console::dobavit_ustroistvo(console::kind::DilokKRE, rtl::Format(u"%.3d", {i}));
  console::Form1->perestroit_plitki();
  forms::Application->ProcessMessages();
  skin::TacScrollWnd* h = box->ListSW;
  ASSERT_TRUE(h && h->sBarVert && h->sBarVert->fScrollVisible);
  skin::TRect bar{};
  ASSERT_TRUE(h->GetBarRect(1, box->Handle(), bar));
  h->sBarVert->ReadScrollInfo();
  int length = 0, start = 0;
  skin::GetThumbRect(h->sBarVert, bar, length, start);
  const int firstTop = console::Form1->plitki.front()->Top();
  auto mouse = [&](display::EventKind Kind, int Y) {
    formstest::InjectMouse(Kind, (bar.left + bar.right) / 2, Y);
    forms::Application->ProcessMessages();
  };
  const int grab = start + length / 2;
  mouse(display::EventKind::ButtonDown, grab);
  mouse(display::EventKind::MouseMove, grab + 60);
  mouse(display::EventKind::ButtonUp, grab + 60);
  const int pos = box->VertScrollBar()->Position();
  EXPECT_GT(pos, 0);
  EXPECT_EQ(win::GetScrollPos(box->Handle(), win::SB_VERT), pos);
  EXPECT_EQ(console::Form1->plitki.front()->Top(), firstTop - pos);  // the tiles moved with the bar
}

// The tiles are made anew on every status reply, long after the skin came: each frame and its grid take the skin,
// and so does the controller window's configuration grid.
TEST_F(Skinned, TilesMadeWhileTheSkinIsActiveAndTheControllersGridAreSkinned) {
  console::Form1->Show();
  LoadSkin();
  console::SozdatLTR(u"89161234567");
  console::dobavit_ustroistvo(console::kind::DilokKRE, u"001");
  console::Form1->perestroit_plitki();
  console::Form3->Show();
  forms::Application->ProcessMessages();
  auto gridHandler = [](forms::TWinControl* c) {
    return dynamic_cast<skin::TacGridWnd*>(reinterpret_cast<skin::TacMainWnd*>(
        win::SendMessageW(c->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetHandler), 0)));
  };
  ASSERT_EQ(console::Form1->plitki.size(), 2u);
  for (console::TFrame2* tile : console::Form1->plitki) {
    EXPECT_EQ(win::SendMessageW(tile->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcIsSkinned), 0), 1);
    EXPECT_NE(gridHandler(tile->StringGrid1), nullptr);
  }
  forms::TStringGrid* konfig = console::Form3->sgKonfig;
  EXPECT_NE(gridHandler(konfig), nullptr);
  // Its selected row is in the skin's selection colour, not the system's highlight.
  win::RedrawWindow(konfig->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
  const forms::TRect row = konfig->CellRect(0, konfig->Row());
  const std::uint32_t selected = apptest::WindowPixel(konfig->Handle(), row.left + 40, (row.top + row.bottom) / 2);
  const win::COLORREF skinned = forms::ColorToRGB(console::Form1->sSkinManager1->GetHighLightColor(true));
  EXPECT_EQ(selected, ((skinned & 0xFF) << 16) | (skinned & 0xFF00) | ((skinned >> 16) & 0xFF));
  console::Form3->Hide();
}

// A box of many tiles keeps no picture of a tile wholly out of its view: neither the frame nor its caption strip
// nor its grid keeps one, whether the tiles came under the skin or the skin came (its fade printing the window) over
// the tiles. Asked whether it is still making its picture, a tile out of view makes it and answers that it is
// ready, and the picture goes again before the next paint; the grid's frame out of view is not painted and asks
// for none. A tile scrolled into view paints, and shows what it paints afresh.
TEST_F(Skinned, TilesOutOfTheBoxsViewHoldNoPictureUntilScrolledIntoIt) {
  for (const bool tilesFirst : {false, true}) {
    SCOPED_TRACE(tilesFirst ? "the skin over the tiles" : "the tiles under the skin");
    console::Form1->Show();
    if (!tilesFirst) {
      ASSERT_NO_FATAL_FAILURE(LoadSkin());
    }
    console::SozdatLTR(u"89161234567");
    for (int i = 0; i < 29; ++i) console::dobavit_ustroistvo(console::kind::DilokKRE, rtl::Format(u"%.3d", {i}));
    console::Form1->perestroit_plitki();
    forms::Application->ProcessMessages();
    if (tilesFirst) {
      ASSERT_NO_FATAL_FAILURE(LoadSkin());
    }
    const auto pictures = [](console::TFrame2* tile) {  // of the frame, its caption strip and its grid
      int held = 0;
      for (forms::TWinControl* c :
           {static_cast<forms::TWinControl*>(tile), static_cast<forms::TWinControl*>(tile->sPanel1),
            static_cast<forms::TWinControl*>(tile->StringGrid1)}) {
        auto* d = reinterpret_cast<skin::TsCommonData*>(
            win::SendMessageW(c->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetSkinData), 0));
        held += d && d->CacheBmp() && !d->CacheBmp()->Empty();
      }
      return held;
    };
    skin::TsScrollBox* box = console::Form1->sScrollBox1;
    console::TFrame2* first = console::Form1->plitki.front();
    console::TFrame2* last = console::Form1->plitki.back();
    ASSERT_GT(last->Top(), box->ClientHeight()) << "the last tile lies below the box's view";
    EXPECT_EQ(pictures(first), 3);
    EXPECT_EQ(pictures(last), 0);
    win::SendMessageW(last->StringGrid1->Handle(), win::WM_NCPAINT, 1, 0);
    EXPECT_EQ(pictures(last), 0) << "the grid's frame out of view asks for no picture";
    EXPECT_EQ(win::SendMessageW(last->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcIsUpdating), 0), 0);
    EXPECT_EQ(pictures(last), 1);
    forms::Application->ProcessMessages();
    EXPECT_EQ(pictures(last), 0);

    skin::SendScrollMessage(box->Handle(), win::WM_VSCROLL, win::SB_BOTTOM, 0);
    forms::Application->ProcessMessages();
    ASSERT_LT(last->Top(), box->ClientHeight());
    EXPECT_EQ(pictures(last), 3);
    const auto face = [&] {
      std::vector<std::uint32_t> pixels;
      for (int y = 0; y < last->Height(); y += 5)
        for (int x = 0; x < last->Width(); x += 5) pixels.push_back(apptest::WindowPixel(last->Handle(), x, y));
      return pixels;
    };
    const std::vector<std::uint32_t> shown = face();
    win::RedrawWindow(console::Form1->Handle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN |
                          win::RDW_UPDATENOW);
    forms::Application->ProcessMessages();
    EXPECT_EQ(face(), shown);
    skin::SendScrollMessage(box->Handle(), win::WM_VSCROLL, win::SB_TOP, 0);
    console::Form1->sSkinManager1->SetActive(false);
    forms::Application->ProcessMessages();
  }
}

}  // namespace
