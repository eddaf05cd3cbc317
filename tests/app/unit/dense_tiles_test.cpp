// The console on a desktop denser than the skin's largest scale step (200 %): its windows and the device tiles made
// while it runs are drawn at the desktop's own density, as its captions are, not stopped at 200 %. Its own program:
// the density is the process's for the whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "console/DeviceKinds.h"
#include "console/Kontroller.h"
#include "console/Ob_Fr.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/rtl/strings.h"
#include "tests/app/unit/support/started_app.h"
#include "tests/skin/engine/support/test_skin.h"

namespace {

constexpr int kDensity = 300;
// Set before the program first asks for the screen's density.
const bool kDense = ::setenv("LTR_PPI", std::to_string(kDensity).c_str(), 1) == 0;

class DenseTiles : public apptest::StartedApp {};

TEST_F(DenseTiles, TilesAreDrawnAtTheDesktopsDensityBeyondTheLargestStep) {
  ASSERT_TRUE(kDense);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ltr40-dense-skin-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  testskin::WriteFolder(testskin::StandardSkin(), folder.string() + "/", "Console");
  console::Form1->Show();
  skin::TsSkinManager* m = console::Form1->sSkinManager1;
  m->SetSkinDirectory(rtl::Utf8ToString(folder.string() + "/"));
  m->SetSkinName(u"Console");
  m->SetActive(true);
  ASSERT_TRUE(m->IsActive());
  forms::Application->ProcessMessages();

  console::SozdatLTR(u"89161234567");
  console::dobavit_ustroistvo(console::kind::DilokKRE, u"001");
  console::Form1->perestroit_plitki();
  forms::Application->ProcessMessages();
  console::TFrame2 probe(nullptr);  // a tile as laid out for 96 pixels per inch
  ASSERT_EQ(console::Form1->plitki.size(), 2u);
  for (console::TFrame2* tile : console::Form1->plitki) {
    EXPECT_NEAR(tile->Width(), forms::MulDiv(probe.Width(), kDensity, 96), 1);
    EXPECT_NEAR(tile->Height(), forms::MulDiv(probe.Height(), kDensity, 96), 1);
  }
  // The window around them is drawn at that density too.
  EXPECT_EQ(console::Form1->sScrollBox1->SkinData()->CurrentPPI(), kDensity);
  std::filesystem::remove_all(folder);
}

}  // namespace
