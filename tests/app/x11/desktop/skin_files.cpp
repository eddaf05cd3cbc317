// A damaged skin where the console looks for its own: the console starts in the standard look, tells once, in
// Russian, which skin file it refused, and its controls work as in that look (the half-skinned console it used to
// show had no check box to click).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/Unit1.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

namespace fs = std::filesystem;

struct Damage {
  const char* name;
  const char* skin;     // what of the build's Opus is copied: "Opus" (the folder) or "Opus.asz"
  const char* refused;  // the file the console names, in the copy
  double keep;          // the part of that file left (the rest cut off); 0: random bytes instead
};

class DamagedSkin : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.Connected()); }
  void TearDown() override {
    forms::SetMessageDlgHook(nullptr);
    console.Stop();
  }

  Console console;
  Peer peer;
  std::vector<std::string> boxes_;  // the texts of the boxes shown
};

TEST_P(DamagedSkin, TheConsoleStartsInTheStandardLookAndNamesTheFileOnce) {
  const Damage& d = GetParam();
  std::string refused;
  console.StartWithSkins([&](const std::string& folder) {
    fs::copy(OpusFolder() + d.skin, folder + d.skin, fs::copy_options::recursive);
    refused = folder + d.refused;
    if (d.keep > 0) {
      fs::resize_file(refused, static_cast<std::uintmax_t>(fs::file_size(refused) * d.keep));
    } else {
      std::string random(3000, '\0');
      for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 11);
      std::FILE* f = std::fopen(refused.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(random.data(), 1, random.size(), f);
      std::fclose(f);
    }
    // The box the console shows while it starts is read, and answered as its OK button would be.
    forms::SetMessageDlgHook([this](forms::TForm*, const rtl::String& text, forms::TMsgDlgType, forms::TMsgDlgButtons) {
      boxes_.push_back(rtl::StringToUtf8(text));
      return 1;
    });
  });
  EXPECT_FALSE(console.Skinned());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Оформление «Opus» не загружено: файл «" + refused + "»"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("стандартном виде"), std::string::npos) << boxes_[0];

  // The main window is the manager's, with its frame, and its check box takes a click.
  const unsigned long w = peer.WindowOf(console::Form1->Handle());
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(SettleUntil([&] { return peer.Viewable(w) && peer.WmState(w) == 1; }));
  EXPECT_TRUE(peer.PropertyPresent(w, "_NET_FRAME_EXTENTS"));
  skin::TsCheckBox* box = console::Form1->sCheckBox1;
  const bool checked = box->Checked();
  Click(Centre(box));
  EXPECT_TRUE(SettleUntil([&] { return box->Checked() != checked; }));
  EXPECT_EQ(boxes_.size(), 1u) << "told once";
}

INSTANTIATE_TEST_SUITE_P(Skins, DamagedSkin,
                         ::testing::Values(Damage{"OptionsCutShort", "Opus", "Opus/Options.dat", 0.6},
                                           Damage{"OptionsOfRandomBytes", "Opus", "Opus/Options.dat", 0},
                                           Damage{"MasterImageCutShort", "Opus", "Opus/MASTER.PNG", 0.5},
                                           Damage{"PackedFileCutShort", "Opus.asz", "Opus.asz", 0.7}),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace xtest
