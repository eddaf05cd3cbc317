// The console and its own skin: the main window finds "Opus" in a skin folder of the user's data folder and shows
// itself in it; with the skin moved away it keeps the standard look, and with the skin's options cut short at the
// end of a line it shows what they keep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Kontroller.h"
#include "console/Ob_Fr.h"
#include "console/Razbor.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40.h"
#include "platform/forms/buttons.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "skin/controls/sPageControl.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/app/unit/support/started_app.h"
#include "tools/skin/opus.h"

namespace {

namespace fs = std::filesystem;

class ConsoleSkin : public apptest::StartedApp {
 protected:
  // The user's data folder of the run holds the skin as the given file of the build's skins folder (or nothing),
  // changed by Change when it is given.
  void Start(const char* skinFile, const std::function<void(const fs::path& copy)>& Change = {}) {
    data_ = fs::temp_directory_path() / ("ltr40-data-" + std::to_string(::getpid()));
    fs::create_directories(data_ / "ltr40/skins");
    if (skinFile) {
      fs::copy(std::string(OPUS_SKINS_DIR) + skinFile, data_ / "ltr40/skins" / skinFile, fs::copy_options::recursive);
      if (Change) Change(data_ / "ltr40/skins" / skinFile);
    }
    if (const char* old = std::getenv("XDG_DATA_HOME")) oldData_ = old;
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    StartedApp::SetUp();
  }
  void SetUp() override {}
  void TearDown() override {
    StartedApp::TearDown();
    if (oldData_)
      ::setenv("XDG_DATA_HOME", oldData_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(data_);
  }
  std::string SkinFolder() const { return (data_ / "ltr40/skins").string() + "/"; }

  fs::path data_;
  std::optional<std::string> oldData_;
};

// The skin as its packed file and as its folder.
class ConsoleInOpus : public ConsoleSkin, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleInOpus, TheMainWindowShowsItselfInOpusFromTheUsersDataFolder) {
  Start(GetParam());
  skin::TsSkinManager* m = console::Form1->sSkinManager1;
  EXPECT_TRUE(m->IsActive());
  EXPECT_EQ(rtl::StringToUtf8(m->SkinDirectory()), SkinFolder());
  console::Form1->Show();
  forms::Application->ProcessMessages();
  // Beside its border, half-way down, a push button shows the skin's button face.
  EXPECT_TRUE(console::Form1->sButton1->SkinData()->Skinned());
  const std::uint32_t face =
      apptest::WindowPixel(console::Form1->sButton1->Handle(), 3, console::Form1->sButton1->Height() / 2);
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int((face >> shift) & 0xFF), int((opus::look::kButtonFace.Value() >> shift) & 0xFF), 6)
        << std::hex << face;
}

INSTANTIATE_TEST_SUITE_P(Forms, ConsoleInOpus, ::testing::Values("Opus.asz", "Opus"));

// Options cut right after a line end read as a whole skin that lacks the sections after the cut: the console's start
// takes it without a word, and its main window is skinned where the skin has sections and keeps the standard look
// where it has none.
TEST_F(ConsoleSkin, OptionsCutAfterALineEndAreTakenAsASkinWithoutTheSectionsAfterTheCut) {
  std::vector<std::string> boxes;
  forms::SetMessageDlgHook([&](forms::TForm*, const rtl::String& text, forms::TMsgDlgType, forms::TMsgDlgButtons) {
    boxes.push_back(rtl::StringToUtf8(text));
    return 1;
  });
  Start("Opus", [](const fs::path& skin) {  // kept: the skin-wide section, the forms' and the buttons' sections
    const fs::path file = skin / "Options.dat";
    std::ifstream in(file, std::ios::binary);
    std::string options((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t cut = options.find("\n[CHECKBOX]");
    ASSERT_NE(cut, std::string::npos);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << options.substr(0, cut + 1);
  });
  forms::SetMessageDlgHook(nullptr);
  for (const std::string& box : boxes) ADD_FAILURE() << box;
  skin::TsSkinManager* m = console::Form1->sSkinManager1;
  ASSERT_TRUE(m->IsActive());
  const auto section = [&](skin::TacSection s) { return m->SkinCommonInfo.Sections[static_cast<std::size_t>(s)]; };
  EXPECT_GE(section(skin::TacSection::ssButton), 0);
  for (skin::TacSection absent : {skin::TacSection::ssCheckBox, skin::TacSection::ssEdit, skin::TacSection::ssPanel,
                                  skin::TacSection::ssStatusBar})
    EXPECT_EQ(section(absent), -1) << rtl::StringToUtf8(skin::SectionNames[static_cast<std::size_t>(absent)]);
  console::Form1->Show();
  forms::Application->ProcessMessages();
  EXPECT_TRUE(console::Form1->sSkinProvider1->SkinData()->Skinned());
  EXPECT_TRUE(console::Form1->sButton1->SkinData()->Skinned());
  EXPECT_FALSE(console::Form1->sPanel1->SkinData()->Skinned());
  EXPECT_FALSE(console::Form1->sStatusBar1->SkinData()->Skinned());
}

// "Пуск" with no port chosen: the console's warning box, a class-library message form, seen while it is shown.
TEST_F(ConsoleSkin, TheWarningBoxShowsItsCaptionWholeWithItsButtonSkinnedUnderAComfortableTitle) {
  Start("Opus");
  console::Form1->Show();
  forms::Application->ProcessMessages();
  struct {
    bool seen = false, buttonSkinned = false;
    int width = 0, captionWidth = 0, textRight = 0, clientWidth = 0, title = 0;
  } box;
  const win::HWND timer = forms::AllocateHWnd([&](forms::TMessage& m) {
    auto* form = dynamic_cast<forms::TCustomForm*>(forms::FindControl(win::GetActiveWindow()));
    if (m.Msg != win::WM_TIMER || box.seen || !form || form == console::Form1) return;
    box.seen = true;
    box.width = form->Width();
    const win::DWORD style = static_cast<win::DWORD>(win::GetWindowLongW(form->Handle(), win::GWL_STYLE));
    const win::DWORD ex = static_cast<win::DWORD>(win::GetWindowLongW(form->Handle(), win::GWL_EXSTYLE));
    box.captionWidth = win::MessageBoxCaptionWidth(form->Caption(), style, ex);
    auto* text = dynamic_cast<forms::TControl*>(form->FindComponent(u"Message"));
    box.textRight = text ? text->Left() + text->Width() : 0;
    box.clientWidth = form->ClientWidth();
    auto* ok = dynamic_cast<forms::TButton*>(form->FindComponent(u"OK"));
    box.buttonSkinned = ok && ok->HandleAllocated() && skin::WndIsSkinned(ok->Handle());
    if (skin::TsSkinProvider* p = skin::GetFormProvider(form)) box.title = p->CaptionHeight(true);
    win::PostMessageW(form->Handle(), win::WM_CLOSE, 0, 0);
  });
  win::SetTimer(timer, 1, 10, nullptr);
  console::Form1->sComboBox1->SetText(u"");
  console::Form1->sButton1Click(nullptr);
  win::KillTimer(timer, 1);
  forms::DeallocateHWnd(timer);
  ASSERT_TRUE(box.seen);
  EXPECT_GE(box.width, box.captionWidth) << "the caption \"Тест ЛТР40 ...\" shows whole";
  EXPECT_GT(box.captionWidth, 150);
  EXPECT_GE(box.clientWidth - box.textRight, 8) << "a margin right of the message";
  EXPECT_TRUE(box.buttonSkinned) << "the skin's button handler took the OK button";
  EXPECT_GE(box.title, 23) << "the skinned title is as tall as a window's";
}

// The controller window's tabs are as wide as their captions with the skin's padding: each caption, in the form's
// font, is laid out whole inside its tab (no ellipsis), inactive and active alike, as the tabs are painted.
TEST_F(ConsoleSkin, TheControllerWindowsTabsShowEveryCaptionWhole) {
  Start("Opus");
  console::Form3->Show();
  forms::Application->ProcessMessages();
  skin::TsPageControl* pc = console::Form3->sPageControl1;
  ASSERT_TRUE(pc->SkinData()->Skinned());
  ASSERT_EQ(pc->PageCount(), 8);
  for (int i = 0; i < pc->PageCount(); ++i) {
    skin::TsTabSheet* sheet = pc->GetPage(i);
    SCOPED_TRACE(rtl::StringToUtf8(sheet->Caption()));
    for (bool active : {false, true}) {
      // The tab's work bitmap and content rectangle as the painting makes them.
      const forms::TRect r = pc->GetTabRect(i, active);
      const int w = r.right - r.left, cover = pc->GetTabCovering(i);
      std::unique_ptr<forms::TBitmap> bmp(skin::NewBitmap32(w, r.bottom - r.top));
      bmp->Canvas()->Font()->Assign(pc->Font());
      forms::TRect content{0, 0, w, r.bottom - r.top};
      win::InflateRect(&content, -2 * cover, 0);
      const skin::TacTabContentLayout l = pc->CalcTabLayout(bmp->Canvas(), sheet, false, active ? 2 : 0, content);
      EXPECT_GE(l.Text.right - l.Text.left, skin::CanvasTextWidth(bmp->Canvas(), sheet->Caption())) << active;
      EXPECT_GE(l.Text.left, 0) << active;
      EXPECT_LE(l.Text.right, w) << active;
    }
  }
  console::Form3->Hide();
}

// A status naming as many devices as a status may, pasted into the text dialog, in the skin and in the standard look:
// the main window shows a tile a device, each frame skinned with the skin, and paints them. The same status with one
// device more is refused whole: the very same tiles stay, showing the values they showed, and the event log says
// why.
class ConsoleLooks : public ConsoleSkin, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleLooks, AStatusAtTheDeviceBoundShowsATileEachAndOneDeviceMoreIsRefused) {
  Start(GetParam());
  const bool skinned = GetParam() != nullptr;
  ASSERT_EQ(console::Form1->sSkinManager1->IsActive(), skinned);
  console::Form1->Show();
  console::SozdatLTR(u"89161234567");  // what "Пуск" does before it dials
  const auto paste = [](int devices) {
    rtl::String t = u"$LTRT00101500\r\n";
    for (int i = 0; i < devices; ++i) t += rtl::Format(u"5%.3d N012.34M-12.34\r\n", {i + 1});
    console::Form10->Show();
    console::Form10->sMemo1->SetText(t);
    console::Form10->sButton1->Click();
    forms::Application->ProcessMessages();
  };
  paste(console::predel_ustroistv);
  const std::vector<console::TFrame2*> tiles = console::Form1->plitki;
  ASSERT_EQ(tiles.size(), std::size_t(console::predel_ustroistv) + 1);
  for (int i = 1; i <= console::predel_ustroistv; ++i) {
    EXPECT_EQ(rtl::StringToUtf8(tiles[i]->sPanel1->Caption()), rtl::StringToUtf8(rtl::Format(u"ГЕЛТА - %.3d", {i})));
    EXPECT_EQ(win::SendMessageW(tiles[i]->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcIsSkinned), 0),
              skinned ? 1 : 0)
        << i;
  }
  EXPECT_EQ(rtl::StringToUtf8(console::poluchit_parametr(2, 0)), "10:15:00");

  paste(console::predel_ustroistv + 1);
  EXPECT_EQ(console::Form1->plitki, tiles);
  EXPECT_EQ(rtl::StringToUtf8(console::poluchit_parametr(2, 0)), "10:15:00");
  EXPECT_EQ(console::spisok_ustroistv.Count(), console::predel_ustroistv + 1);
  EXPECT_TRUE(rtl::StringToUtf8(console::Form1->sMemo1->Lines()->Text())
                  .ends_with(" Сообщение о состоянии называет больше 99 устройств: оно не разобрано\r\n"));
}

// A rebuild paints each tile's grid once, in either look and for every kind of device: the grid knows its rows
// before it is first shown, so painting them does not change its row count (and its scroll bar) and call for a
// second paint.
TEST_P(ConsoleLooks, ARebuildPaintsEachTilesGridOnce) {
  Start(GetParam());
  console::Form1->Show();
  console::SozdatLTR(u"89161234567");
  for (int kod : {0, 1, 2, 3, 4, 5, 6}) console::dobavit_ustroistvo(kod, u"00" + rtl::IntToStr(kod));
  console::Form1->sScrollBox1->SetAlign(forms::TAlign::alNone);
  console::Form1->sScrollBox1->SetBounds(0, 41, 1800, 800);  // every tile in view
  forms::Application->ProcessMessages();
  console::Form1->perestroit_plitki();
  const std::vector<console::TFrame2*>& tiles = console::Form1->plitki;
  // Kept by the grids' window procedures, which the skin may wrap in its own: they live as long as the grids.
  const auto paints = std::make_shared<std::vector<int>>(tiles.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    forms::TStringGrid* grid = tiles[i]->StringGrid1;
    grid->WindowProc = [paints, i, old = grid->WindowProc](forms::TMessage& m) {
      (*paints)[i] += m.Msg == win::WM_PAINT;
      old(m);
    };
  }
  for (int round = 0; round < 3; ++round) {
    forms::Application->ProcessMessages();
    win::UpdateWindow(console::Form1->Handle());
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ((*paints)[i], 1) << "tile " << i;
}

INSTANTIATE_TEST_SUITE_P(SkinnedAndStandard, ConsoleLooks, ::testing::Values("Opus", nullptr));

// With the skin moved away, or with the skin there and LTR40_SKIN=0 (how a user leaves out the skin the build
// draws beside the program).
struct BezSkina {
  const char* skinFile;  // in the user's data folder, or nullptr
  const char* env;       // LTR40_SKIN, or nullptr
};
class ConsoleWithoutSkin : public ConsoleSkin, public ::testing::WithParamInterface<BezSkina> {
 protected:
  void TearDown() override {
    ::unsetenv("LTR40_SKIN");
    ConsoleSkin::TearDown();
  }
};

TEST_P(ConsoleWithoutSkin, TheConsoleKeepsTheStandardLook) {
  if (GetParam().env) ::setenv("LTR40_SKIN", GetParam().env, 1);
  Start(GetParam().skinFile);
  EXPECT_FALSE(console::Form1->sSkinManager1->IsActive());
  console::Form1->Show();
  forms::Application->ProcessMessages();
  EXPECT_FALSE(console::Form1->sButton1->SkinData()->Skinned());
}

INSTANTIATE_TEST_SUITE_P(Ways, ConsoleWithoutSkin,
                         ::testing::Values(BezSkina{nullptr, nullptr}, BezSkina{"Opus", "0"},
                                           BezSkina{"Opus.asz", "0"}));

}  // namespace
