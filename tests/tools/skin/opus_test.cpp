// The skin "Opus" as the build drew it beside the console: the real skin manager loads it from its folder and from
// its packed file alike, finds every section and element image the controls and forms ask for, and its pictures
// show what the design says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tools/skin/opus.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;
using skin::TacSkinData;
using skin::TsMaskData;
using skin::TsSkinManager;

const std::string kSkins = OPUS_SKINS_DIR;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sections of Options.dat in file order, and the keys whose values are images, as "SECTION/KEY".
struct Written {
  std::vector<std::string> sections;
  std::vector<std::string> images;
};

Written ReadOptions() {
  Written w;
  std::istringstream in(ReadText(kSkins + "Opus/Options.dat"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[') {
      w.sections.push_back(line.substr(1, line.size() - 2));
    } else if (const auto eq = line.find('='); eq != std::string::npos && line[0] != ';' && eq + 1 < line.size() &&
                                               std::string("^@~!&").find(line[eq + 1]) != std::string::npos) {
      w.images.push_back(w.sections.back() + "/" + line.substr(0, eq));
    }
  }
  return w;
}

std::string Utf8(const std::u16string& s) { return rtl::StringToUtf8(s); }

// 0xAARRGGBB of an image's pixel (x, y) in a frame, and of its mask.
std::uint32_t ImagePixel(TsSkinManager* m, const TsMaskData& md, int frame, int x, int y, bool mask = false) {
  skin::PixelRows rows;
  EXPECT_TRUE(rows.Open(md.Bmp ? md.Bmp : m->SkinMasterBitmap()));
  const int maskOffset = mask ? (md.R.bottom - md.R.top) / 2 : 0;
  return rows.At(md.R.left + frame * md.Width + x, md.R.top + y + maskOffset);
}

std::uint32_t Rgb(opus::Rgb c) { return c.Value(); }

// Each channel within the tolerance.
::testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance = 3) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << (actual & 0xFFFFFF) << " is not near 0x" << expected;
  return ::testing::AssertionSuccess();
}

class OpusSkin : public managertest::ManagerTest {
 protected:
  // A manager with the skin loaded from the build's skins folder (the folder form), or from a folder that holds
  // only the packed file.
  TsSkinManager* Load(bool packed) {
    TsSkinManager* m = NewManager();
    std::u16string dir = rtl::Utf8ToString(kSkins);
    if (packed) {
      dir = TempFolder();
      fs::copy_file(kSkins + "Opus.asz", Utf8(dir) + "Opus.asz");
    }
    m->SetSkinDirectory(dir);
    m->SetSkinName(u"Opus");
    EXPECT_TRUE(m->IsActive());
    EXPECT_EQ(m->PackedSkin() != nullptr, packed);
    return m;
  }
};

// Every standard section and every element of the controls, captions and menus resolve to a section of the file
// (none to a fallback copy) and to loaded images; every image the file names is loaded.
TEST_F(OpusSkin, LoadsAsFolderAndAsPackedFileWithEverySectionAndImage) {
  const Written written = ReadOptions();
  const std::set<std::string> sections(written.sections.begin(), written.sections.end());
  for (const String& name : skin::SectionNames) EXPECT_TRUE(sections.count(Utf8(name))) << Utf8(name) << " not written";

  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed file" : "folder");
    TsSkinManager* m = Load(packed);
    TacSkinData* sd = m->CommonSkinData();
    ASSERT_NE(sd, nullptr);
    EXPECT_TRUE(dialogs_.empty()) << Utf8(dialogs_.front());
    for (int i = 0; i < skin::kSectionCount; ++i) {
      const int s = m->SkinCommonInfo.Sections[i];
      ASSERT_GE(s, 0) << Utf8(skin::SectionNames[i]);
      EXPECT_EQ(Utf8(sd->gd[s].ClassName.Str()), Utf8(skin::SectionNames[i]));
      EXPECT_LT(s, int(written.sections.size())) << Utf8(skin::SectionNames[i]) << " is a fallback copy";
    }
    for (const std::string& key : written.images) {  // found in its own section, not in a parent's
      const auto slash = key.find('/');
      const String section = rtl::Utf8ToString(key.substr(0, slash));
      const int i = m->GetMaskIndex(section, rtl::Utf8ToString(key.substr(slash + 1)), sd);
      EXPECT_TRUE(i >= 0 && sd->ma[i].ClassName == section) << key << " not loaded";
    }
    auto valid = [&](int index) {
      if (index < 0 || index >= int(sd->ma.size())) return false;
      const TsMaskData& md = sd->ma[index];
      skin::TBitmap* source = md.Bmp ? md.Bmp : m->SkinMasterBitmap();
      return md.Width > 0 && md.Height > 0 && source && md.R.right <= source->Width() &&
             md.R.bottom <= source->Height();
    };
    struct Element {
      std::string name;
      int index;
    };
    std::vector<Element> elements;
    for (int i = 0; i < 3; ++i) elements.push_back({"check " + std::to_string(i), sd->CheckBox[i]});
    for (int i = 0; i < 3; ++i) elements.push_back({"small check " + std::to_string(i), sd->SmallCheckBox[i]});
    for (int i = 0; i < 2; ++i) elements.push_back({"radio " + std::to_string(i), sd->RadioButton[i]});
    for (int i = 0; i < 12; ++i) elements.push_back({Utf8(skin::TitleGlyphNames[i]), sd->TitleGlyphs[i]});
    for (int layout = 0; layout < 4; ++layout)
      for (int side = 0; side < 4; ++side)
        elements.push_back({Utf8(skin::TabImageNames[layout][side]), sd->Tabs[layout][side].MaskIndex});
    for (int side = 0; side < 4; ++side) {
      elements.push_back({Utf8(skin::ScrollBtnImageNames[side]), sd->ScrollBtns[side].MaskIndex});
      elements.push_back({Utf8(skin::ScrollBtnImageNames[side]) + " arrow", sd->ScrollBtns[side].GlyphIndex});
      elements.push_back({Utf8(skin::ScrollBarImageNames[side]), sd->Scrolls[side].MaskIndex});
      elements.push_back({Utf8(skin::UpDownBtnImageNames[side]), sd->UpDownBtns[side].MaskIndex});
      EXPECT_EQ(Utf8(sd->UpDownBtns[side].SkinSection), Utf8(skin::UpDownBtnImageNames[side]));
    }
    for (int v = 0; v < 2; ++v) {
      elements.push_back({Utf8(skin::SliderImageNames[v]), sd->Sliders[v].MaskIndex});
      elements.push_back({Utf8(skin::SliderImageNames[v]) + " grip", sd->Sliders[v].GlyphIndex});
      elements.push_back({"track bar thumb " + std::to_string(v), sd->TrackBar[v][2]});
      elements.push_back({Utf8(skin::TickImageNames[v]), sd->TrackBar[v][6]});
      elements.push_back({Utf8(skin::ProgressImageNames[v]), sd->TrackBar[v][7]});
      elements.push_back({"track bar channel", sd->TrackBar[v][8]});
    }
    elements.push_back({"combo arrow", sd->ComboBtn.GlyphIndex});
    elements.push_back({"combo button", sd->ComboBtn.MaskIndex});
    elements.push_back({"menu item", sd->MenuItem.MaskIndex});
    elements.push_back({"menu check", m->GetMaskIndex(m->SkinCommonInfo.IndexGlobalInfo, u"CHECK", sd)});
    elements.push_back({"status panel", m->GetMaskIndex(u"STATUSBAR", u"STATUSPANELMASK", sd)});
    elements.push_back({"size grip", sd->GripRightBottom});
    elements.push_back({"splitter grip", sd->GripHorizontal});
    elements.push_back({"vertical splitter grip", sd->GripVertical});
    for (const char* s :
         {"FORM", "FORMTITLE", "BUTTON", "EDIT", "PAGECONTROL", "GROUPBOX", "PANEL", "HINT", "COLHEADER"})
      elements.push_back({std::string(s) + " border", sd->gd[m->GetSkinIndex(rtl::Utf8ToString(s), sd)].BorderIndex});
    for (const Element& e : elements) EXPECT_TRUE(valid(e.index)) << e.name << " (" << e.index << ")";
  }
}

// The packed file is made of the folder's files: both give the same sections and the same pictures.
TEST_F(OpusSkin, FolderAndPackedFileGiveTheSameSkin) {
  TsSkinManager* folder = Load(false);
  TsSkinManager* packed = Load(true);
  TacSkinData* a = folder->CommonSkinData();
  TacSkinData* b = packed->CommonSkinData();
  ASSERT_EQ(a->gd.size(), b->gd.size());
  for (size_t i = 0; i < a->gd.size(); ++i) {
    EXPECT_EQ(Utf8(a->gd[i].ClassName.Str()), Utf8(b->gd[i].ClassName.Str()));
    EXPECT_EQ(a->gd[i].Props[0].Color, b->gd[i].Props[0].Color) << Utf8(a->gd[i].ClassName.Str());
  }
  ASSERT_EQ(a->ma.size(), b->ma.size());
  for (size_t i = 0; i < a->ma.size(); ++i) {
    const TsMaskData &x = a->ma[i], &y = b->ma[i];
    const std::string name = Utf8(x.ClassName + u"/" + x.PropertyName);
    ASSERT_EQ(name, Utf8(y.ClassName + u"/" + y.PropertyName));
    ASSERT_EQ(x.Width, y.Width) << name;
    ASSERT_EQ(x.Height, y.Height) << name;
    ASSERT_EQ(x.ImageCount, y.ImageCount) << name;
    ASSERT_EQ(x.MaskType, y.MaskType) << name;
    const int rows = x.Height * (x.MaskType + 1);
    int differing = 0;
    for (int f = 0; f < x.ImageCount; ++f)
      for (int py = 0; py < rows; ++py)
        for (int px = 0; px < x.Width; ++px)
          differing += ImagePixel(folder, x, f, px, py) != ImagePixel(packed, y, f, px, py);
    EXPECT_EQ(differing, 0) << name;
  }
}

// The pictures show the design: the accent check mark, the push button's face, the edit's border turning to the
// accent, the close button turning red under the mouse.
TEST_F(OpusSkin, PicturesShowTheDesign) {
  using namespace opus::look;
  TsSkinManager* m = Load(false);
  TacSkinData* sd = m->CommonSkinData();
  auto image = [&](const char16_t* section, const char16_t* key) -> const TsMaskData& {
    const int i = m->GetMaskIndex(section, key, sd);
    EXPECT_GE(i, 0);
    return sd->ma[std::max(i, 0)];
  };
  const TsMaskData& checked = sd->ma[sd->CheckBox[1]];
  const TsMaskData& unchecked = sd->ma[sd->CheckBox[0]];
  const TsMaskData& button = image(u"BUTTON", u"BORDERSMASK");
  const TsMaskData& edit = image(u"EDIT", u"BORDERSMASK");
  const TsMaskData& close = sd->ma[sd->TitleGlyphs[static_cast<int>(skin::TacTitleGlyph::tgClose)]];
  const struct {
    const char* what;
    const TsMaskData& image;
    int frame, x, y;
    std::uint32_t colour;
  } cases[] = {
      {"check mark", checked, 0, 6, 10, Rgb(kAccent)},
      {"inside of a checked box off the mark", checked, 0, 10, 12, Rgb(kWhite)},
      {"the same place without the mark", unchecked, 0, 6, 10, Rgb(kWhite)},
      {"button face at rest", button, 0, button.Width / 2, button.Height / 2, Rgb(kButtonFace)},
      {"button face under the mouse, low", button, 1, button.Width / 2, button.Height - 3, Rgb(kAccentTint)},
      {"edit border at rest", edit, 0, edit.Width / 2, 0, Rgb(kLine)},
      {"edit border focused", edit, 1, edit.Width / 2, 0, Rgb(kAccent)},
      {"edit field", edit, 0, edit.Width / 2, edit.Height / 2, Rgb(kWhite)},
      {"close button under the mouse", close, 1, 3, close.Height / 2, Rgb(kCloseHot)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Near(ImagePixel(m, c.image, c.frame, c.x, c.y), c.colour, 8)) << c.what;
    EXPECT_EQ(ImagePixel(m, c.image, c.frame, c.x, c.y, true) & 0xFF, 0u) << c.what << ": not opaque";
  }
}

}  // namespace
