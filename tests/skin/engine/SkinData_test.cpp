// Skin data loaded from a generated skin: from its folder and from its packed file, at several PPIs, and from
// damaged skins.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/engine/support/test_skin.h"

namespace {

using namespace skin;
using testskin::Owner;

int Section(const TacSkinData& d, const char16_t* name) { return d.SectionIndex(name); }

// Loads a skin from a folder or a packed file written from the given skin.
struct Loaded {
  testskin::TempDir dir;
  Owner owner;
  std::unique_ptr<TacSkinData> data;

  Loaded(const testskin::Skin& skin, bool packed, int ppi = 96) {
    if (packed) {
      const std::string file = dir.path() + "Test.asz";
      testskin::WriteFile(file, testskin::Pack(skin));
      owner.OpenPacked(file);
    } else {
      owner.OpenFolder(testskin::WriteFolder(skin, dir.path(), "Test"));
    }
    data.reset(owner.Load(ppi));
  }
  const TsGeneralData& gd(const char16_t* name) const { return data->gd.at(Section(*data, name)); }
  const TsMaskData* image(const char16_t* section, const char16_t* prop) const {
    const int i = data->MaskIndex(Section(*data, section), prop);
    return i < 0 ? nullptr : &data->ma[i];
  }
};

std::uint32_t PixelOf(Owner& owner, const TsMaskData& m, int x, int y) {
  return GetPixel32(m.Bmp ? m.Bmp : owner.SkinMasterBitmap(), m.R.left + x, m.R.top + y);
}

// Every image record with its pixels, for comparing two loads.
void ExpectSameImages(Loaded& a, Loaded& b) {
  ASSERT_EQ(a.data->ma.size(), b.data->ma.size());
  for (size_t i = 0; i < a.data->ma.size(); ++i) {
    const TsMaskData &x = a.data->ma[i], &y = b.data->ma[i];
    SCOPED_TRACE(rtl::StringToAnsi(x.ClassName + u"-" + x.PropertyName));
    EXPECT_EQ(x.ClassName, y.ClassName);
    EXPECT_EQ(x.PropertyName, y.PropertyName);
    EXPECT_EQ(x.R, y.R);
    EXPECT_EQ(x.ImageCount, y.ImageCount);
    EXPECT_EQ(x.MaskType, y.MaskType);
    EXPECT_EQ(x.DrawMode, y.DrawMode);
    EXPECT_EQ(x.ImgType, y.ImgType);
    EXPECT_EQ((std::array<int, 6>{x.WL, x.WT, x.WR, x.WB, x.Width, x.Height}),
              (std::array<int, 6>{y.WL, y.WT, y.WR, y.WB, y.Width, y.Height}));
    EXPECT_EQ(x.Bmp == nullptr, y.Bmp == nullptr);
    bool same = true;
    for (int py = 0; py < x.R.bottom - x.R.top && same; ++py)
      for (int px = 0; px < x.R.right - x.R.left && same; ++px)
        same = PixelOf(a.owner, x, px, py) == PixelOf(b.owner, y, px, py);
    EXPECT_TRUE(same);
  }
}

TEST(SkinData, FolderAndPackedSkinGiveTheSameRecords) {
  for (int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    Loaded folder(testskin::StandardSkin(), false, ppi), packed(testskin::StandardSkin(), true, ppi);
    ASSERT_FALSE(folder.data->gd.empty());
    ASSERT_EQ(folder.data->gd.size(), packed.data->gd.size());
    for (size_t i = 0; i < folder.data->gd.size(); ++i) {
      const TsGeneralData &a = folder.data->gd[i], &b = packed.data->gd[i];
      EXPECT_EQ(a.ClassName, b.ClassName);
      EXPECT_EQ(a.States, b.States);
      EXPECT_EQ(a.BorderIndex, b.BorderIndex);
      for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(a.Props[s].Color, b.Props[s].Color);
        EXPECT_EQ(a.Props[s].TextureIndex, b.Props[s].TextureIndex);
      }
    }
    ExpectSameImages(folder, packed);
    EXPECT_EQ(folder.owner.palette, packed.owner.palette);
  }
}

TEST(SkinData, SectionTableInFileOrderWithAppendedSections) {
  Loaded l(testskin::StandardSkin(), false);
  const std::vector<std::u16string> expected{
      u"GLOBALINFO", u"FORM", u"BUTTON", u"SPEEDBUTTON", u"TOOLBUTTON", u"EDIT", u"TABTOP", u"PANEL", u"PANEL_LOW",
      u"HINT", u"SELECTION", u"MENUITEM", u"CHECKBOX",
      // Missing in the file.
      u"TRANSPARENT", u"MAINCOLOR",
      // Copies for late standard sections whose fallback the skin lacks or has.
      u"MENUCAPTION", u"DIALOGTITLE", u"MENUBTN", u"TB_BTN", u"TB_TAB", u"COLHEADER", u"COLHEADERA", u"COLHEADERL",
      u"COLHEADERR", u"SLIDER_OFF", u"SLIDER_ON"};
  std::vector<std::u16string> names;
  for (const TsGeneralData& g : l.data->gd) names.push_back(g.ClassName.Str());
  EXPECT_EQ(names, expected);

  const TacSkinCommonInfo& info = l.owner.info;
  EXPECT_EQ(info.IndexGlobalInfo, 0);
  const int button = Section(*l.data, u"BUTTON");
  // COLHEADER falls back to BUTTON, and COLHEADERA to what COLHEADER became.
  EXPECT_EQ(info.Sections[static_cast<int>(TacSection::ssColHeader)], button);
  EXPECT_EQ(info.Sections[static_cast<int>(TacSection::ssColHeaderA)], button);
  EXPECT_EQ(l.gd(u"COLHEADERA").Props[1].Color, l.gd(u"BUTTON").Props[1].Color);
  EXPECT_EQ(info.Sections[static_cast<int>(TacSection::ssSlider_On)], Section(*l.data, u"PANEL_LOW"));
  EXPECT_EQ(info.Sections[static_cast<int>(TacSection::ssMenuLine)], -1);
  EXPECT_EQ(Section(*l.data, u"MENULINE"), -1);
  // Fallback missing too: a section of -1 values.
  EXPECT_EQ(info.Sections[static_cast<int>(TacSection::ssMenuCaption)], -1);
  EXPECT_EQ(l.gd(u"MENUCAPTION").States, -1);
  EXPECT_EQ(l.gd(u"MENUCAPTION").Props[0].Color, -1);

  EXPECT_EQ(l.gd(u"TRANSPARENT").Props[0].Transparency, 100);
  EXPECT_EQ(l.gd(u"TRANSPARENT").States, 1);
  EXPECT_EQ(l.gd(u"MAINCOLOR").Props[0].Color, 15790320);
}

TEST(SkinData, SectionValuesAndInheritance) {
  Loaded l(testskin::StandardSkin(), false);
  const TsGeneralData &button = l.gd(u"BUTTON"), &speed = l.gd(u"SPEEDBUTTON"), &tool = l.gd(u"TOOLBUTTON");
  EXPECT_EQ(button.Props[0].Color, 14737632);
  EXPECT_EQ(button.Props[1].Color, 16777215);
  EXPECT_EQ(button.Props[2].Color, 16777215);  // no USESTATE2: state 2 is state 1
  EXPECT_EQ(button.GlowCount, 1);
  EXPECT_EQ(speed.States, 3);
  EXPECT_EQ(speed.ParentClass, u"BUTTON");
  EXPECT_EQ(tool.States, 2);
  EXPECT_EQ(tool.Props[1].Color, 16777215);  // through SPEEDBUTTON to BUTTON
  EXPECT_EQ(l.gd(u"FORM").States, 1);
  EXPECT_EQ(l.gd(u"FORM").Props[1].Color, l.gd(u"FORM").Props[0].Color);
  EXPECT_EQ(l.gd(u"PANEL").Props[0].FontColor.Left, -1);
  EXPECT_EQ(l.gd(u"PANEL").Props[0].ImagePercent, 100);
  EXPECT_EQ(l.gd(u"PANEL").OuterOffset, (TRect{-1, -1, -1, -1}));  // absent everywhere, no default
  EXPECT_EQ(l.gd(u"CHECKBOX").Props[1].Transparency, 100);
  EXPECT_EQ(l.data->TabsCovering, 2);
  EXPECT_EQ(l.data->ExTitleHeight, 24);
  EXPECT_EQ(l.data->ExMaxHeight, 24);
  EXPECT_EQ(l.data->ExBorderWidth, 4);
  EXPECT_EQ(l.data->Spacing, 4);
}

TEST(SkinData, ImagesAndTheirIndexes) {
  Loaded l(testskin::StandardSkin(), false);
  const TsMaskData* border = l.image(u"BUTTON", u"BORDERSMASK");
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->Bmp, nullptr);  // in the master bitmap
  EXPECT_EQ(border->R, (TRect{0, 16, 60, 56}));
  EXPECT_EQ(border->ImageCount, 3);
  EXPECT_EQ(border->MaskType, 1);
  EXPECT_EQ(border->DrawMode, 1);
  EXPECT_EQ(border->Width, 20);
  EXPECT_EQ(border->Height, 20);
  EXPECT_EQ(border->WL, 3);
  // A keyed corner of the master bitmap lost its alpha; the rest is opaque.
  EXPECT_EQ(PixelOf(l.owner, *border, 0, 0), acTransparentColor);
  EXPECT_EQ(PixelOf(l.owner, *border, 5, 5), 0xFF406080u);

  const int buttonBorder = l.gd(u"BUTTON").BorderIndex;
  EXPECT_EQ(&l.data->ma[buttonBorder], border);
  EXPECT_EQ(l.gd(u"SPEEDBUTTON").BorderIndex, buttonBorder);  // from the parent
  EXPECT_EQ(l.gd(u"TOOLBUTTON").BorderIndex, buttonBorder);
  EXPECT_EQ(l.gd(u"BUTTON").ScrollBorderOffset, 0);
  EXPECT_EQ(l.gd(u"EDIT").ScrollBorderOffset, -1);  // 1-pixel borders
  EXPECT_EQ(l.gd(u"FORM").ScrollBorderOffset, -2);  // no border image

  // One file named by two sections: one bitmap shared through the cache.
  const TsMaskData *form = l.image(u"FORM", u"PATTERN"), *hint = l.image(u"HINT", u"PATTERN");
  ASSERT_TRUE(form && hint);
  ASSERT_NE(form->Bmp, nullptr);
  EXPECT_EQ(form->Bmp, hint->Bmp);
  EXPECT_EQ(form->ImgType, TacImgType::itisaTexture);
  EXPECT_EQ(form->R, (TRect{0, 0, 8, 8}));
  EXPECT_EQ(GetPixel32(form->Bmp, 1, 0), 0xFFE0E0E0u);
  EXPECT_EQ(l.gd(u"FORM").Props[0].TextureIndex, l.data->MaskIndex(Section(*l.data, u"FORM"), u"PATTERN"));

  const TsMaskData* panel = l.image(u"PANEL", u"PATTERN");
  ASSERT_TRUE(panel && panel->Bmp);
  EXPECT_EQ(panel->Bmp->Width(), 4);
  // A PNG picture is premultiplied once as it is loaded: blue 0x80 at alpha 0x80 becomes 0x40.
  EXPECT_EQ(GetPixel32(panel->Bmp, 2, 1), 0x80000040u);
  EXPECT_EQ(l.gd(u"PANEL_LOW").Props[0].TextureIndex, l.gd(u"PANEL").Props[0].TextureIndex);

  EXPECT_EQ(l.data->CheckBox[0], -1);
  ASSERT_GE(l.data->CheckBox[1], 0);
  EXPECT_EQ(l.data->ma[l.data->CheckBox[1]].ImgType, TacImgType::itisaGlyph);
  EXPECT_EQ(l.data->ma[l.data->CheckBox[1]].Width, 16);
  EXPECT_EQ(l.data->Tabs[3][1].SkinSection, u"TABTOP");
  EXPECT_EQ(l.data->Tabs[3][1].MaskIndex, l.gd(u"TABTOP").BorderIndex);
  EXPECT_EQ(l.data->UpDownBtns[2].SkinSection, u"BUTTON");  // no UPDOWNBTN: the button's
  EXPECT_EQ(l.data->TitleGlyphs[0], -1);
}

// The owner tells a border image's flags from the piece of the picture whose corners it reads: a load asks it once
// for each piece, however many sections name one, and for the huge button's border, told by its name, each time.
// Here the owner answers each piece with a flag of its own.
TEST(SkinData, BorderFlagsAreAskedOncePerPiece) {
  struct Asking : Owner {
    int GetBorderImageFlags(const TsMaskData& m) override {
      ++asked;
      return IsHugeButtonBorder(m) ? 2 : 4 << asked;
    }
    int asked = 0;
  };
  // A load of Skin at PPI: the times its owner was asked, and the flags of its sections' border images.
  struct Load {
    testskin::TempDir dir;
    Asking owner;
    std::unique_ptr<TacSkinData> data;
    Load(const testskin::Skin& Skin, int PPI) {
      owner.OpenFolder(testskin::WriteFolder(Skin, dir.path(), "Test"));
      data.reset(owner.Load(PPI));
    }
    int Flags(const String& Name) const { return data->ma.at(data->gd.at(data->SectionIndex(Name)).BorderIndex).Cfg; }
  };
  // Sections naming the button's piece, the huge button's border naming it too, and another piece of the same
  // rectangle with other borders.
  testskin::Skin skin = testskin::StandardSkin();
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    if (i == 3) skin.options += "[BUTTON_HUGE]\r\nBORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n";
    skin.options += "[SAME" + n + "]\r\nBORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n";
    skin.options += "[OTHER" + n + "]\r\nBORDERSMASK=^0000^0016^0060^0056^0004^0004^0004^0004^3^1^01\r\n";
  }
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    const int plainAsked = Load(testskin::StandardSkin(), ppi).owner.asked;
    const Load l(skin, ppi);
    EXPECT_EQ(l.owner.asked, plainAsked + 2);
    EXPECT_EQ(l.Flags(u"BUTTON_HUGE"), 2);
    EXPECT_NE(l.Flags(u"OTHER0"), l.Flags(u"BUTTON"));
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(l.Flags(u"SAME" + rtl::IntToStr(i)), l.Flags(u"BUTTON"));
      EXPECT_EQ(l.Flags(u"OTHER" + rtl::IntToStr(i)), l.Flags(u"OTHER0"));
    }
  }
}

TEST(SkinData, PaletteFromGlobalValuesAndSections) {
  testskin::Skin skin = testskin::StandardSkin();
  // Colours with alpha in the top byte are written as 64-bit numbers.
  skin.options.insert(skin.options.find("TITLEHEIGHT"), "BTNCOLOR1ACTIVE=4278190335\r\nWSHCOLN=2566914048\r\n");
  Loaded l(skin, false);
  auto p = [&](TacPaletteColors c) { return l.owner.palette[static_cast<int>(c)]; };
  EXPECT_EQ(p(TacPaletteColors::pcMainColor), 15790320);
  EXPECT_EQ(p(TacPaletteColors::pcBorder), 8421504);
  EXPECT_EQ(p(TacPaletteColors::pcEditBG), 16777215);
  EXPECT_EQ(p(TacPaletteColors::pcHintBG), 14745599);
  EXPECT_EQ(p(TacPaletteColors::pcHintText), 4210752);
  EXPECT_EQ(p(TacPaletteColors::pcSelectionBG), 10040115);
  EXPECT_EQ(p(TacPaletteColors::pcSelectionBG_Focused), 13395456);
  EXPECT_EQ(p(TacPaletteColors::pcWebText), 0xFF0000);
  EXPECT_EQ(p(TacPaletteColors::pcEditBG_Caution), 0xDBDBFF);
  EXPECT_EQ(p(TacPaletteColors::pcEditText_Inverted), 16777215);
  EXPECT_EQ(p(TacPaletteColors::pcBtnColor2Active), static_cast<TColor>(0xFFF0F0F0u));
  EXPECT_EQ(p(TacPaletteColors::pcBtnBlueTextActive), 0xAE7400);
  EXPECT_EQ(p(TacPaletteColors::pcBtnColor1Active), static_cast<TColor>(0xFF0000FFu));
  EXPECT_EQ(l.data->WndShadowColorN, static_cast<TColor>(0x99000000u));
  EXPECT_EQ(l.data->WndShadowColorA, static_cast<TColor>(0x99000000u));  // the default
}

TEST(SkinData, SelectionColoursFromTheMenuWithoutASelectionSection) {
  testskin::Skin skin = testskin::StandardSkin();
  const size_t at = skin.options.find("[SELECTION]");
  skin.options.replace(at, 11, "[NOSELECTION]");
  Loaded l(skin, false);
  auto p = [&](TacPaletteColors c) { return l.owner.palette[static_cast<int>(c)]; };
  EXPECT_EQ(p(TacPaletteColors::pcSelectionBG), 10040115);
  EXPECT_EQ(p(TacPaletteColors::pcSelectionBG_Focused), 10040115);
  EXPECT_EQ(p(TacPaletteColors::pcSelectionText), 16777215);
  EXPECT_EQ(p(TacPaletteColors::pcSelectionText_Focused), 16777215);
}

TEST(SkinData, RescaledAt144) {
  Loaded l(testskin::StandardSkin(), true, 144);
  EXPECT_EQ(l.data->ScaleValue, 2);
  EXPECT_EQ(l.data->ScalePercent, 150);
  EXPECT_EQ(l.data->Spacing, 6);
  const TsMaskData* border = l.image(u"BUTTON", u"BORDERSMASK");
  ASSERT_TRUE(border && border->Bmp);
  EXPECT_EQ(border->R, (TRect{0, 0, 90, 60}));
  EXPECT_EQ(border->Width, 30);
  EXPECT_EQ(border->Height, 30);
  EXPECT_EQ(border->WL, 5);
  EXPECT_EQ(border->DivPPI, 96);
  EXPECT_EQ(border->MulPPi, 144);
  // The rescaled piece is cached by its place in the master bitmap.
  bool cached = false;
  for (const TacBmpData& b : l.data->BmpArray) cached |= b.Bmp == border->Bmp && b.SrcRect == TRect{0, 16, 60, 56};
  EXPECT_TRUE(cached);
  const TsMaskData* form = l.image(u"FORM", u"PATTERN");
  ASSERT_TRUE(form && form->Bmp);
  EXPECT_EQ(form->Bmp->Width(), 12);
  EXPECT_EQ(form->Bmp, l.image(u"HINT", u"PATTERN")->Bmp);
  EXPECT_EQ(l.data->ExTitleHeight, 36);
}

TEST(SkinData, ScaleVariantChosenAndScaledDown) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options.insert(skin.options.find("PATTERN=FORMBG.BMP"), "PATTERN*200=FORMBG2.BMP\r\n");
  skin.files.push_back({"FORMBG2.BMP", testskin::Bmp24(16, 16, [](int, int) { return 0x123456u; })});
  Loaded l(skin, false, 144);
  const TsMaskData* form = l.image(u"FORM", u"PATTERN");
  ASSERT_TRUE(form && form->Bmp);
  EXPECT_EQ(form->DivPPI, 192);
  EXPECT_EQ(form->Bmp->Width(), 12);
  EXPECT_EQ(GetPixel32(form->Bmp, 5, 5), 0xFF123456u);
}

// A metric the skin gives for the first step is read as it stands, except at a custom density below 96, which
// scales it down.
TEST(SkinData, MetricsAtACustomDensityBelow96AreScaledDown) {
  Loaded l(testskin::StandardSkin(), false);
  const struct {
    TacScaleMode mode;
    int ppi, height;
  } cases[] = {
      {TacScaleMode::sm100, 96, 24}, {TacScaleMode::smCustomPPI, 120, 24}, {TacScaleMode::smCustomPPI, 72, 18}};
  for (const auto& c : cases) {
    l.owner.scaleMode = c.mode;
    l.owner.customPPI = c.ppi;
    EXPECT_EQ(l.data->ReadScaledMetric(u"TITLEHEIGHT", 30, -1, false), c.height) << c.ppi;
  }
}

// A small title button the skin does not draw takes the large one's image; one it draws keeps its own.
TEST(SkinData, SmallTitleButtonsFallBackToTheLargeOnes) {
  testskin::Skin skin = testskin::StandardSkin();
  const std::string global = "[GLOBALINFO]\r\n";
  skin.options.insert(skin.options.find(global) + global.size(),
                      "BICONCLOSE=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n"
                      "BICONMAX=^0064^0000^0070^0012^0001^0001^0001^0001^1^1^00\r\n"
                      "SICONMAX=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n");
  Loaded l(skin, false);
  const auto& g = l.data->TitleGlyphs;
  ASSERT_GE(g[1], 0);
  ASSERT_GE(g[2], 0);
  EXPECT_EQ(g[6], g[1]) << "no small close button";
  EXPECT_NE(g[7], g[2]) << "its own small maximise button";
  EXPECT_GE(g[7], 0);
  EXPECT_EQ(g[8], -1) << "neither size of minimise";
}

TEST(SkinData, UpDownButtonsAndTheirFallbacks) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options +=
      "[UPDOWNBTN_RIGHT]\r\nSTATES=1\r\n[UPDOWNBTNRIGHT]\r\nSTATES=2\r\n[UPDOWNBTN]\r\nPARENTCLASS=BUTTON\r\n";
  Loaded l(skin, false);
  EXPECT_EQ(l.data->UpDownBtns[2].SkinSection, u"UPDOWNBTNRIGHT");  // the right button is spelt without '_'
  EXPECT_EQ(l.data->UpDownBtns[0].SkinSection, u"UPDOWNBTN");
  EXPECT_EQ(l.data->UpDownBtns[0].MaskIndex, l.gd(u"BUTTON").BorderIndex);
}

TEST(SkinData, OuterEffectsAndDrawnOuterImages) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options +=
      "[POPUP]\r\nOUTERMODE=3\r\nOUTOFFSL=4\r\nOUTOFFST=2\r\nOUTOFFSR=4\r\nOUTOFFSB=6\r\nOUTRADIUS=3\r\nOUTBLUR=2\r\n"
      "OUTCOLL=255\r\n[POPUPCHILD]\r\nPARENTCLASS=POPUP\r\n";
  Loaded l(skin, false);
  ASSERT_EQ(l.data->oe.size(), 2u);
  // The shadow: drawn from radius 9 and blur 5, grown by the offsets (3 + 3 across, 2 + 5 down).
  const TacOutEffData& shadow = l.data->oe[1];
  ASSERT_GE(shadow.Mask, 0);
  const TsMaskData& s = l.data->ma[shadow.Mask];
  EXPECT_EQ(s.PropertyName, u"SH_MASK");
  EXPECT_EQ(s.MaskType, 1);
  EXPECT_EQ(s.R, (TRect{0, 0, 25, 52}));
  EXPECT_EQ(s.Height, 26);
  EXPECT_EQ((std::array<int, 4>{shadow.WidthL, shadow.WidthT, shadow.WidthR, shadow.WidthB}),
            (std::array<int, 4>{12, 11, 12, 14}));
  EXPECT_EQ((std::array<int, 4>{s.WL, s.WT, s.WR, s.WB}), (std::array<int, 4>{12, 11, 12, 14}));
  EXPECT_EQ(GetPixel32(s.Bmp, 12, 3), 0xFF000000u);  // one colour: the shadow's ColorT is magenta
  // The light: four side colours (white, black on top, white, white).
  const TsMaskData& light = l.data->ma[l.data->oe[0].Mask];
  const int w = light.R.right, h = light.R.bottom / 2;
  EXPECT_EQ(GetPixel32(light.Bmp, w / 2, 0), 0xFF000000u);
  EXPECT_EQ(GetPixel32(light.Bmp, 0, h / 2), 0xFFFFFFFFu);
  EXPECT_EQ(GetPixel32(light.Bmp, w / 2, h - 1), 0xFFFFFFFFu);
  // A section with outer mode 3 and no image of its own gets one drawn in its outer colour.
  const int popup = l.gd(u"POPUP").OuterMask;
  ASSERT_GE(popup, 0);
  const TsMaskData& o = l.data->ma[popup];
  EXPECT_EQ(o.R, (TRect{0, 0, 15, 30}));
  EXPECT_EQ((std::array<int, 4>{o.WL, o.WT, o.WR, o.WB}), (std::array<int, 4>{7, 5, 7, 9}));
  EXPECT_EQ(GetPixel32(o.Bmp, 7, 7), 0xFFFF0000u);
  EXPECT_EQ(l.gd(u"POPUPCHILD").OuterMask, popup) << "a child takes its parent's drawn image rather than drawing one";
  EXPECT_EQ(l.gd(u"BUTTON").OuterMask, -1);
}

TEST(SkinData, OuterEffectFromASkinImage) {
  // Draw mode 8 keeps the key's own image record at its stored size; the effect's image is scaled all the same,
  // and scaled once when it shares the rescaled piece of that record.
  for (const char* drawMode : {"00", "08"}) {
    testskin::Skin skin = testskin::StandardSkin();
    skin.options.insert(skin.options.find("TITLEHEIGHT"),
                        std::string("SH_SOURCE=1\r\nSH_MASK=^0064^0000^0070^0012^0002^0002^0002^0002^1^1^") + drawMode +
                            "\r\nLO_SOURCE=0\r\n");
    for (int ppi : {96, 144}) {
      SCOPED_TRACE(std::string(drawMode) + " at " + std::to_string(ppi));
      Loaded l(skin, ppi == 144, ppi);
      EXPECT_EQ(l.data->oe[0].Mask, -1);
      ASSERT_GE(l.data->oe[1].Mask, 0);
      const TsMaskData& m = l.data->ma[l.data->oe[1].Mask];
      EXPECT_EQ(m.MaskType, 1);
      if (ppi == 96) {
        EXPECT_EQ(m.Bmp, nullptr);
        EXPECT_EQ(m.R, (TRect{64, 0, 70, 12}));
        EXPECT_EQ(m.WL, 2);
      } else {
        ASSERT_NE(m.Bmp, nullptr);
        EXPECT_EQ(m.R, (TRect{0, 0, 9, 18}));
        EXPECT_EQ(m.WL, 3);
        EXPECT_EQ(GetPixel32(m.Bmp, 4, 13) & 0xFFFFFF, 0u);  // the mask half stays black
      }
    }
  }
}

TEST(SkinData, WindowShadowTemplatesWithExtendedBorders) {
  {
    testskin::Skin skin = testskin::StandardSkin();
    testskin::TempDir dir;
    Owner owner;
    owner.extendedBorders = true;
    owner.OpenFolder(testskin::WriteFolder(skin, dir.path(), "S"));
    std::unique_ptr<TacSkinData> data(owner.Load(96));
    ASSERT_TRUE(data->ShdaTemplate && data->ShdiTemplate);
    EXPECT_EQ(data->ShdaTemplate->Width(), 26);
    EXPECT_EQ(data->FormShadowSize, (TRect{13, 11, 13, 15}));
  }
  testskin::Skin skin = testskin::StandardSkin();
  skin.options.insert(skin.options.find("TITLEHEIGHT"),
                      "EXBORDER=^0064^0016^0094^0026^0004^0004^0004^0004^3^0^01\r\nFORMOFFSET=1\r\n");
  testskin::TempDir dir;
  Owner owner;
  owner.extendedBorders = true;
  owner.OpenFolder(testskin::WriteFolder(skin, dir.path(), "S"));
  std::unique_ptr<TacSkinData> data(owner.Load(96));
  ASSERT_GE(data->ExBorder, 0);
  EXPECT_EQ(data->ExContentOffs, 1);
  EXPECT_EQ(data->FormShadowSize, (TRect{3, 3, 3, 3}));
  ASSERT_TRUE(data->ShdaTemplate && data->ShdiTemplate);
  EXPECT_EQ(data->ShdiTemplate->Width(), 10);
  EXPECT_EQ(GetPixel32(data->ShdiTemplate, 5, 5), 0xFF2080F0u);
  EXPECT_EQ(GetPixel32(data->ShdaTemplate, 5, 5), 0xFF1080F0u);
  owner.extendedBorders = false;
  data->CheckShadows();
  EXPECT_EQ(data->ShdaTemplate, nullptr);
  EXPECT_EQ(data->FormShadowSize, TRect{});
}

// Shadow and blur sizes beyond 128 pixels are held there: the drawn outer image and the window's shadow padding stay
// small however large the options ask them, also at a density the manager scales them for (where a value near the
// largest integer would overflow). The windows' outer effects keep their offsets, radius and blur within the same
// bound: a control with an outer effect is cut out with those offsets around it.
TEST(SkinData, ShadowAndBlurSizesAreHeldToWhatASkinUses) {
  for (const char* huge : {"100000", "2147483647"}) {
    const std::string h = huge;
    testskin::Skin skin = testskin::StandardSkin();
    skin.options.insert(skin.options.find("TITLEHEIGHT"), "WSHSIZE=100000\r\nWSHOFFS=-100000\r\nLO_OFFSETL=" + h +
                                                              "\r\nLO_OFFSETR=" + h + "\r\nLO_RADIUS_OE=" + h +
                                                              "\r\nLO_BLUR_OE=" + h + "\r\nSH_OFFSETT=" + h +
                                                              "\r\nSH_OFFSETB=" + h + "\r\nSH_WIDTHL=" + h + "\r\n");
    skin.options += "[HUGE]\r\nOUTERMODE=3\r\nOUTRADIUS=" + h + "\r\nOUTBLUR=" + h + "\r\n";
    for (int ppi : {96, 144}) {
      SCOPED_TRACE(h + " at " + std::to_string(ppi));
      testskin::TempDir dir;
      Owner owner;
      owner.extendedBorders = true;
      owner.OpenFolder(testskin::WriteFolder(skin, dir.path(), "S"));
      std::unique_ptr<TacSkinData> data(owner.Load(ppi));
      const int outer = data->gd.at(Section(*data, u"HUGE")).OuterMask;
      ASSERT_GE(outer, 0);
      EXPECT_EQ(data->ma[outer].R, (TRect{0, 0, 257, 514}));
      ASSERT_TRUE(data->ShdaTemplate);
      EXPECT_EQ(data->ShdaTemplate->Width(), 256);
      EXPECT_EQ(data->FormShadowSize, (TRect{128, 256, 128, 0}));
      const int most = 128 * ppi / 96;
      const TacOutEffData &light = data->oe[0], &shadow = data->oe[1];
      EXPECT_EQ((std::array<int, 4>{light.OffsetL, light.OffsetR, light.Radius, light.Blur}),
                (std::array<int, 4>{most, most, most, most}));
      EXPECT_EQ((std::array<int, 2>{shadow.OffsetT, shadow.OffsetB}), (std::array<int, 2>{most, most}));
      EXPECT_GE(shadow.WidthL, 0);
      EXPECT_LE(shadow.WidthL, 32767 * ppi / 96);
    }
  }
}

// Image lookups along PARENTCLASS visit at most 32 sections, as inherited option reads do.
TEST(SkinData, ImageLookupsAlongParentsAreBounded) {
  testskin::Skin skin = testskin::StandardSkin();
  for (int i = 0; i < 40; ++i) {
    skin.options += "[C" + std::to_string(i) + "]\r\n";
    skin.options += i + 1 < 40 ? "PARENTCLASS=C" + std::to_string(i + 1) + "\r\n"
                               : "BORDERSMASK=^0000^0016^0060^0056^0000^0000^0000^0000^0^1^01\r\n";
  }
  Loaded l(skin, false);
  const int image = l.data->MaskIndex(Section(*l.data, u"C39"), u"BORDERSMASK");
  ASSERT_GE(image, 0);
  EXPECT_EQ(l.data->MaskIndex(Section(*l.data, u"C8"), u"BORDERSMASK"), image);
  EXPECT_EQ(l.data->MaskIndex(Section(*l.data, u"C7"), u"BORDERSMASK"), -1);
}

// The section table takes each section's values along its own chain of parents, however the sections of the text
// share their parents: a chain of 40 (each parent written after its child) read at most 32 sections deep from each
// of them, values overridden or absent part way, a cycle, and parents that end a chain.
TEST(SkinData, SectionValuesAlongSharedChains) {
  testskin::Skin skin = testskin::StandardSkin();
  for (int i = 0; i < 40; ++i) {
    skin.options += "[L" + std::to_string(i) + "]\r\n";
    if (i + 1 < 40) skin.options += "PARENTCLASS=L" + std::to_string(i + 1) + "\r\n";
  }
  const auto add = [&](const std::string& Section, const std::string& Lines) {
    const std::size_t at = skin.options.find("[" + Section + "]\r\n") + Section.size() + 4;
    skin.options.insert(at, Lines);
  };
  add("L39", "GLOW=7\r\nBORDERSMASK=^0000^0016^0060^0056^0000^0000^0000^0000^0^1^01\r\n");
  add("L20", "STATES=2\r\n");
  add("L10", "STATES=-4\r\nGLOW=x\r\n");  // absent: a negative number and no number
  add("L3", "GLOW=5\r\n");
  skin.options +=
      "[CA]\r\nPARENTCLASS=CB\r\n[CB]\r\nPARENTCLASS=CC\r\nGLOW=4\r\n[CC]\r\nPARENTCLASS=CA\r\nSTATES=1\r\n"
      "[SELF]\r\nPARENTCLASS=SELF\r\nGLOW=6\r\n[ORPHAN]\r\nPARENTCLASS=NOWHERE\r\n[ASKED]\r\nPARENTCLASS=?\r\n"
      "[]\r\nGLOW=9\r\n[UNNAMED]\r\nPARENTCLASS=\r\n";
  Loaded l(skin, false);
  const int border = l.data->MaskIndex(Section(*l.data, u"L39"), u"BORDERSMASK");
  ASSERT_GE(border, 0);
  const struct {
    const char16_t* section;
    int glow, states;
    bool border;  // the border image of L39
  } cases[] = {
      {u"L0", 5, 2, false},    {u"L3", 5, 2, false},      {u"L4", 0, 2, false},   {u"L7", 0, 2, false},
      {u"L8", 7, 2, true},     {u"L21", 7, 3, true},      {u"L39", 7, 3, true},   {u"CA", 4, 1, false},
      {u"CB", 4, 1, false},    {u"CC", 4, 1, false},      {u"SELF", 6, 3, false}, {u"ORPHAN", 0, 3, false},
      {u"ASKED", 0, 3, false}, {u"UNNAMED", 0, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToAnsi(c.section));
    const TsGeneralData& g = l.gd(c.section);
    EXPECT_EQ(g.GlowCount, c.glow);
    EXPECT_EQ(g.States, c.states);
    EXPECT_EQ(g.BorderIndex, c.border ? border : -1);
  }
}

// A load makes each name once: the records of a section share its name, the images of a key theirs, and a section
// names its parent with the parent's own name unless it writes it otherwise.
TEST(SkinData, RecordsShareTheNamesOfTheirSectionsAndKeys) {
  testskin::Skin skin = testskin::StandardSkin();
  const std::string border = "^0000^0016^0060^0056^0000^0000^0000^0000^0^1^01\r\n";
  skin.options += "[NAMEDPARENT]\r\nBORDERSMASK=" + border + "IMGTOPLEFT=" + border +
                  "[CHILDSAME]\r\nPARENTCLASS=NAMEDPARENT\r\nBORDERSMASK=" + border +
                  "[CHILDCASE]\r\nPARENTCLASS=namedparent\r\n[CHILDNONE]\r\nPARENTCLASS=NOWHERE\r\n";
  Loaded l(skin, false);
  l.data->LoadOptions();  // images and sections in one pass, as the manager loads them
  const TsMaskData* parentBorder = l.image(u"NAMEDPARENT", u"BORDERSMASK");
  const TsMaskData* parentCorner = l.image(u"NAMEDPARENT", u"IMGTOPLEFT");
  const TsMaskData* childBorder = l.image(u"CHILDSAME", u"BORDERSMASK");
  ASSERT_TRUE(parentBorder && parentCorner && childBorder);
  const auto text = [](const SkinName& Name) { return Name.View().data(); };
  const SkinName& parent = l.gd(u"NAMEDPARENT").ClassName;
  EXPECT_EQ(parent, u"NAMEDPARENT");
  EXPECT_EQ(text(parentBorder->ClassName), text(parent));
  EXPECT_EQ(text(parentCorner->ClassName), text(parent));
  EXPECT_EQ(text(l.gd(u"CHILDSAME").ParentClass), text(parent));
  EXPECT_EQ(childBorder->ClassName, u"CHILDSAME");
  EXPECT_EQ(text(childBorder->ClassName), text(l.gd(u"CHILDSAME").ClassName));
  EXPECT_EQ(text(childBorder->PropertyName), text(parentBorder->PropertyName));
  // Written in other letters, the parent names the same section of the options but keeps its name as written.
  EXPECT_EQ(l.gd(u"CHILDCASE").ParentClass, u"namedparent");
  EXPECT_EQ(l.gd(u"CHILDNONE").ParentClass, u"NOWHERE");
}

// A key with a '*' in its name is none of the skin's images, wherever the '*' stands.
TEST(SkinData, KeysWithAStarInTheirNamesMakeNoImage) {
  testskin::Skin skin = testskin::StandardSkin();
  const std::string border = "^0000^0016^0060^0056^0000^0000^0000^0000^0^1^01\r\n";
  skin.options +=
      "[STARRED]\r\nBORDERSMASK*=" + border + "IMG*TOPLEFT=" + border + "*=" + border + "IMGTOPRIGHT=" + border;
  Loaded l(skin, false);
  const int starred = Section(*l.data, u"STARRED");
  std::vector<String> images;
  for (const TsMaskData& m : l.data->ma)
    if (m.SkinIndex == starred) images.push_back(m.PropertyName.Str());
  EXPECT_EQ(images, std::vector<String>{u"IMGTOPRIGHT"});
}

TEST(SkinData, CommonSectionsAreMergedIntoTheLoad) {
  testskin::Skin skin = testskin::StandardSkin();
  testskin::TempDir dir;
  Owner owner;
  owner.commonSections = std::make_unique<rtl::TStringList>();
  owner.commonSections->SetText(
      u"; sections every skin gets\n[ EXTRA ]\nPARENTCLASS = button\nCOLOR = 0x0000FF\nGLOW=x\nBORDERSMASK=ab\n"
      u"IMG=FORMBG.BMP\n[FORM]\nCOLOR=1\n");
  owner.OpenFolder(testskin::WriteFolder(skin, dir.path(), "S"));
  std::unique_ptr<TacSkinData> data(owner.Load(96));
  const int extra = data->SectionIndex(u"EXTRA");
  ASSERT_EQ(extra, data->SectionIndex(u"CHECKBOX") + 1);  // after the skin's own sections
  const TsGeneralData& g = data->gd[extra];
  EXPECT_EQ(g.Props[0].Color, 255);
  EXPECT_EQ(g.Props[1].Color, 16777215);  // the parent's
  EXPECT_EQ(g.States, 3);
  EXPECT_EQ(g.GlowCount, 1);  // not a number: the parent's
  EXPECT_EQ(g.BorderIndex, -2);
  EXPECT_EQ(data->gd[data->SectionIndex(u"FORM")].Props[0].Color, 15790320);
  const int image = data->MaskIndex(String(u"EXTRA"), String(u"IMG"));
  ASSERT_GE(image, 0);
  ASSERT_NE(data->ma[image].Bmp, nullptr);
  EXPECT_EQ(data->ma[image].R, (TRect{0, 0, 8, 8}));
}

// ---- Damaged skins ---------------------------------------------------------------------------------------------

TEST(SkinData, MissingImagesAddNoRecord) {
  for (bool packed : {false, true}) {
    testskin::Skin skin = testskin::StandardSkin();
    skin.files.erase(skin.files.begin() + 1);  // FORMBG.BMP
    Loaded l(skin, packed);
    EXPECT_EQ(l.image(u"FORM", u"PATTERN"), nullptr);
    EXPECT_EQ(l.image(u"HINT", u"PATTERN"), nullptr);
    EXPECT_EQ(l.gd(u"FORM").Props[0].TextureIndex, -1);
    EXPECT_NE(l.image(u"BUTTON", u"BORDERSMASK"), nullptr);
  }
}

// A section's images are those that stay: an image dropped as missing while the images load is no longer its
// section's, though the next image takes its place in the records. A section is found by name, the first record of
// a name when two share it.
TEST(SkinData, IndexesFollowTheRecordsThatStay) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options +=
      "[DROPS]\r\nBORDERSMASK=^0000^0016^0060^0056^0000^0000^0000^0000^0^1^01\r\nPATTERN=NOFILE.BMP\r\n"
      "[AFTER]\r\nGLYPHMASK=^0000^0016^0060^0056^0000^0000^0000^0000^0^1^01\r\n";
  Loaded l(skin, false);
  l.data->LoadAllMasks();  // the images again, looked up before the sections are read again
  const int drops = Section(*l.data, u"DROPS");
  ASSERT_GE(l.data->MaskIndex(Section(*l.data, u"AFTER"), u"GLYPHMASK"), 0);
  EXPECT_EQ(l.data->MaskIndex(drops, u"GLYPHMASK"), -1);
  EXPECT_GE(l.data->MaskIndex(drops, u"BORDERSMASK"), 0);
  l.data->gd.push_back(l.data->gd[Section(*l.data, u"AFTER")]);
  l.data->gd.back().ClassName = u"DROPS";
  EXPECT_EQ(Section(*l.data, u"DROPS"), drops);
}

// What refused the skin while it was opened and loaded as the manager does it; nothing when it loaded.
std::optional<TacSkinRefusal> RefusalOf(const testskin::Skin& skin, bool packed, int ppi = 96) {
  try {
    Loaded l(skin, packed, ppi);
  } catch (const ESkinRefused& e) {
    return e.Refusal;
  }
  return std::nullopt;
}

// A PNG whose header states the given sides over the pixels of a 1 x 1 image.
std::string PngStating(std::uint32_t width, std::uint32_t height) {
  std::string png = testskin::Png32(1, 1, [](int, int) { return 0xFF808080u; });
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

// An image that is there but cannot be read whole, or that states more pixels than a skin's pictures (a few
// megapixels; here from its header, before a pixel is made), refuses the skin, naming the file: the image itself
// in a folder skin, the packed file and its entry in a packed one. The master bitmap is needed by every picture.
TEST(SkinData, ImagesThatCannotBeReadWholeRefuseTheSkinNamingTheFile) {
  const auto grey = [](int, int) { return 0x808080u; };
  std::string claimed = testskin::Jpeg(16, 8, grey);
  const size_t sof = claimed.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  claimed.replace(sof + 5, 4, std::string("\x0F\xA0\x0F\xA0", 4));  // 4000 x 4000
  std::string cut = testskin::Jpeg(64, 64, [](int x, int y) { return 0x010203u * ((x * y) & 0x3F); });
  cut.resize(cut.size() * 2 / 3);
  const struct {
    const char* what;
    std::string name, data;
    TacSkinFault fault;
  } cases[] = {
      {"not a PNG", "Panel.png", "not a png at all", TacSkinFault::sfBadImage},
      {"a JPEG cut short", "Panel.png", "", TacSkinFault::sfBadImage},
      {"a PNG of 4096 x 4096", "Panel.png", PngStating(4096, 4096), TacSkinFault::sfImageTooLarge},
      {"a JPEG of 4000 x 4000", "Panel.png", claimed, TacSkinFault::sfImageTooLarge},
      {"a JPEG wider than any image", "Panel.png", testskin::Jpeg(16385, 1, grey), TacSkinFault::sfImageTooLarge},
      {"a master bitmap cut short", "MASTER.BMP", "", TacSkinFault::sfBadImage},
  };
  for (const auto& c : cases)
    for (bool packed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (packed ? ", packed" : ", folder"));
      testskin::Skin skin = testskin::StandardSkin();
      testskin::File* file = skin.Find(c.name);
      ASSERT_NE(file, nullptr);
      if (std::string(c.what) == "a JPEG cut short") {
        skin.options.replace(skin.options.find("Panel.png"), 9, "Panel.jpg");
        file->name = "Panel.jpg";
        file->data = cut;
      } else if (c.data.empty()) {
        file->data.resize(file->data.size() / 2);
      } else {
        file->data = c.data;
      }
      const std::optional<TacSkinRefusal> r = RefusalOf(skin, packed);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->Fault, c.fault);
      const std::string named = rtl::StringToUtf8(r->FileName), entry = rtl::StringToUtf8(r->Detail);
      if (packed) {
        EXPECT_TRUE(named.ends_with("/Test.asz")) << named;
        EXPECT_TRUE(rtl::SameText(r->Detail, rtl::Utf8ToString(file->name))) << entry;
      } else {
        EXPECT_TRUE(named.ends_with("/Test/" + file->name)) << named;
      }
    }
  // The largest side within the limits still loads.
  testskin::Skin skin = testskin::StandardSkin();
  skin.options += "[PHOTO]\r\nSLIDERMASK=EDGE.JPG\r\n";
  skin.files.push_back({"EDGE.JPG", testskin::Jpeg(16384, 1, grey)});
  Loaded l(skin, false);
  const TsMaskData* edge = l.image(u"PHOTO", u"SLIDERMASK");
  ASSERT_TRUE(edge && edge->Bmp);
  EXPECT_EQ(edge->Bmp->Width(), 16384);
}

// A skin's pictures together are bounded: its master bitmap, its images and the pictures its load makes. At the
// bound it loads; a pixel more refuses it. An image that passes the bound is told from its header, of each kind,
// and named; passed by the pictures the load makes (last), the skin's options are named.
TEST(SkinData, ASkinsPicturesTogetherAreBounded) {
  const std::uint64_t own = Loaded(testskin::StandardSkin(), false).data->PicturePixels;
  ASSERT_GT(own, 128u * 64u) << "the master bitmap and the images";
  const std::uint64_t whole = 2048 * 2048, rest = kMaxSkinTotalPixels - own;
  const auto filled = [&](std::uint64_t Over) {
    return testskin::With(testskin::StandardSkin(),
                          testskin::Pictures(static_cast<int>((rest + Over) / whole), (rest + Over) % whole));
  };
  // Images 16,384 pixels short of the bound, more than the skin's own images leave, and the image of 128 x 128 given.
  ASSERT_LT(own, 16384u);
  const auto past = [&](const std::string& Name, std::string Data) {
    const std::uint64_t fill = kMaxSkinTotalPixels - 16384;
    testskin::Skin s =
        testskin::With(testskin::StandardSkin(), testskin::Pictures(static_cast<int>(fill / whole), fill % whole));
    s.options += "PK=!" + Name + "!1!0!1\r\n";
    s.files.push_back({Name, std::move(Data)});
    return s;
  };
  const auto black = [](int, int) { return 0u; };
  const struct {
    const char* what;
    testskin::Skin skin;
    const char* named;  // the file refused; nil: the skin loads
  } cases[] = {
      {"at the bound", filled(0), nullptr},
      {"a pixel past it", filled(1), "Options.dat"},
      {"past it by a PNG", past("PAST.PNG", testskin::Png32(128, 128, black)), "PAST.PNG"},
      {"past it by a BMP", past("PAST.BMP", testskin::Bmp24(128, 128, black)), "PAST.BMP"},
      {"past it by a JPEG", past("PAST.JPG", testskin::Jpeg(128, 128, black)), "PAST.JPG"},
  };
  for (const auto& c : cases)
    for (bool packed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (packed ? ", packed" : ", folder"));
      if (!c.named) {
        Loaded l(c.skin, packed);
        EXPECT_EQ(l.data->PicturePixels, kMaxSkinTotalPixels);
        const TsMaskData* first = l.image(u"PICTURES", u"P0");
        ASSERT_TRUE(first && first->Bmp);
        EXPECT_EQ(first->Bmp->Width(), 2048);
        continue;
      }
      const std::optional<TacSkinRefusal> r = RefusalOf(c.skin, packed);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->Fault, TacSkinFault::sfTooManyPixels);
      const std::string named = rtl::StringToUtf8(r->FileName);
      if (packed) {
        EXPECT_TRUE(named.ends_with("/Test.asz")) << named;
        EXPECT_EQ(rtl::StringToUtf8(r->Detail), c.named);
      } else {
        EXPECT_TRUE(named.ends_with("/Test/" + std::string(c.named))) << named;
      }
    }
}

// The pictures a load makes for a higher density are bounded by its scale: a picture scaled by s has s * s times
// the pixels, and so have the bounds. A skin with a picture of the largest size loads at 96 PPI and, the picture
// made twice as wide and high, at 192. Past the bound at 192 it is refused from its images' headers, before any
// is decoded or scaled: the image past it, its pixels cut short after the header, is named for the pixels it would
// come to, not for the pixels it lacks.
TEST(SkinData, PicturesForAHigherDensityAreBoundedByItsScale) {
  const testskin::Skin largest = testskin::With(testskin::StandardSkin(), testskin::Pictures(1, 0));
  for (bool packed : {false, true})
    for (int ppi : {96, 144, 192}) {
      SCOPED_TRACE(std::to_string(ppi) + (packed ? " PPI, packed" : " PPI, folder"));
      Loaded l(largest, packed, ppi);
      const TsMaskData* picture = l.image(u"PICTURES", u"P0");
      ASSERT_TRUE(picture && picture->Bmp);
      EXPECT_EQ(picture->Bmp->Width(), 2048 * ppi / 96);
      EXPECT_EQ(picture->Bmp->Height(), 2048 * ppi / 96);
      EXPECT_LE(l.data->PicturePixels, PixelBoundAt(kMaxSkinTotalPixels, ppi));
    }
  testskin::Skin past = largest;
  past.options += "PK=!PAST.PNG!1!0!1\r\n";
  past.files.push_back({"PAST.PNG", PngStating(2048, 512)});  // 1 megapixel stated, 4 at 192 PPI
  for (bool packed : {false, true})
    for (int ppi : {96, 192}) {
      SCOPED_TRACE(std::to_string(ppi) + (packed ? " PPI, packed" : " PPI, folder"));
      const std::optional<TacSkinRefusal> r = RefusalOf(past, packed, ppi);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->Fault, TacSkinFault::sfTooManyPixels);
      const std::string named = rtl::StringToUtf8(packed ? r->Detail : r->FileName);
      EXPECT_TRUE(named.ends_with("PAST.PNG")) << named;
    }
}

TEST(SkinData, JpegImages) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options += "[PHOTO]\r\nPATTERN=TEX.JPG\r\nHOTPATTERN=BROKEN.JPEG\r\n";
  skin.files.push_back({"TEX.JPG", testskin::Jpeg(16, 8, [](int, int) { return 0x3070B0u; })});
  std::string broken = testskin::Jpeg(16, 8, [](int x, int) { return 0x010101u * x; });
  broken.resize(broken.size() / 3);
  skin.files.push_back({"BROKEN.JPEG", broken});
  for (bool packed : {false, true}) {
    Loaded l(skin, packed);
    const TsMaskData* photo = l.image(u"PHOTO", u"PATTERN");
    ASSERT_TRUE(photo && photo->Bmp);
    EXPECT_EQ(photo->R, (TRect{0, 0, 16, 8}));
    const std::uint32_t p = GetPixel32(photo->Bmp, 8, 4);
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x30, 2);
    EXPECT_NEAR(int(p & 0xFF), 0xB0, 2);
    // A damaged JPEG is reported by the decoder and leaves no record, nor ends the program.
    EXPECT_EQ(l.image(u"PHOTO", u"HOTPATTERN"), nullptr);
  }
}

TEST(SkinData, ImagesInSubfoldersOfAFolderSkin) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options += "[COMBOBOX]\r\nPARENTCLASS=EDIT\r\nGLYPHMASK=!Sub\\Arrow.bmp!2!0!2\r\n";
  skin.files.push_back({"SUB/Arrow.bmp", testskin::Bmp24(14, 7, [](int, int) { return 0x202020u; })});
  Loaded l(skin, false);
  const TsMaskData* arrow = l.image(u"COMBOBOX", u"GLYPHMASK");
  ASSERT_TRUE(arrow && arrow->Bmp);
  EXPECT_EQ(arrow->ImageCount, 2);
  EXPECT_EQ(arrow->Width, 7);
  EXPECT_EQ(l.data->ComboBtn.GlyphIndex, l.data->MaskIndex(Section(*l.data, u"COMBOBOX"), u"GLYPHMASK"));
  EXPECT_EQ(l.data->ComboBtn.SkinIndex, -1);  // no COMBOBTN section
}

TEST(SkinData, AMissingMasterBitmapRefusesTheSkin) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.files.erase(skin.files.begin());
  for (bool packed : {false, true}) {
    const std::optional<TacSkinRefusal> r = RefusalOf(skin, packed);
    ASSERT_TRUE(r) << packed;
    EXPECT_EQ(r->Fault, TacSkinFault::sfMissingImage);
    EXPECT_TRUE(rtl::StringToUtf8(r->FileName).ends_with(packed ? "/Test.asz" : "/Test/MASTER.BMP"));
  }
}

TEST(SkinData, BadNumbers) {
  testskin::Skin skin = testskin::StandardSkin();
  const size_t states = skin.options.find("STATES=3");
  skin.options.replace(states, 8, "STATES=lots");
  skin.options.replace(skin.options.find("COLOR=14737632"), 14, "COLOR=-14737632");
  {
    Loaded l(skin, false);
    EXPECT_EQ(l.gd(u"BUTTON").States, 3);                 // not a number: the default
    EXPECT_EQ(l.gd(u"BUTTON").Props[0].Color, 0xFFFFFF);  // negative: absent
  }
  skin.options.replace(skin.options.find("^0064^0000^0070"), 15, "^0064^00x0^0070");
  testskin::TempDir dir;
  Owner owner;
  owner.OpenFolder(testskin::WriteFolder(skin, dir.path(), "Bad"));
  EXPECT_THROW(delete owner.Load(96), rtl::EConvertError);
}

TEST(SkinData, ParentCyclesAndDamagedImageCounts) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options +=
      "[CYCA]\r\nPARENTCLASS=CYCB\r\n[CYCB]\r\nPARENTCLASS=CYCA\r\n[SELF]\r\nPARENTCLASS=SELF\r\n"
      "[ZERO]\r\nBORDERSMASK=^0000^0016^0060^0056^0000^0000^0000^0000^0^1^01\r\n";
  Loaded l(skin, false, 120);
  EXPECT_EQ(l.gd(u"CYCA").BorderIndex, -1);
  EXPECT_EQ(l.gd(u"SELF").States, 3);
  const TsMaskData* zero = l.image(u"ZERO", u"BORDERSMASK");
  ASSERT_NE(zero, nullptr);
  // One frame of the whole width, with borders of half the frame (a quarter of a masked frame's height).
  EXPECT_EQ(zero->ImageCount, 1);
  EXPECT_EQ(zero->Width, 75);  // 60 at 120 PPI
  EXPECT_EQ((std::array<int, 4>{zero->WL, zero->WT, zero->WR, zero->WB}), (std::array<int, 4>{37, 6, 37, 6}));
}

TEST(SkinData, ATruncatedPackedSkinIsDamaged) {
  const std::string full = testskin::Pack(testskin::StandardSkin());
  for (size_t keep : {full.size() - 10, full.size() * 2 / 3, size_t(40)}) {
    SCOPED_TRACE(keep);
    testskin::TempDir dir;
    const std::string file = dir.path() + "Cut.asz";
    testskin::WriteFile(file, full.substr(0, keep));
    TacSkinConvertor* convertor = nullptr;
    EXPECT_EQ(LoadPackedSkinFile(rtl::Utf8ToString(file), convertor), TacSkinFault::sfDamagedPack);
    delete convertor;
  }
}

TEST(SkinData, PackedSkinWithoutOptionsLoadsNothing) {
  testskin::TempDir dir;
  const std::string file = dir.path() + "Empty.asz";
  testskin::WriteFile(file, testskin::PackEntries({{"MASTER.BMP", testskin::StandardSkin().files[0].data}}));
  Owner owner;
  owner.OpenPacked(file);
  ASSERT_TRUE(owner.packed);
  EXPECT_EQ(owner.packed->Options, nullptr);
  std::unique_ptr<TacSkinData> data(owner.Load(96));
  EXPECT_EQ(data->SectionIndex(u"GLOBALINFO"), -1);
  // Only the drawn outer effects exist.
  for (const TsMaskData& m : data->ma) EXPECT_TRUE(m.PropertyName == u"LO_MASK" || m.PropertyName == u"SH_MASK");
}

TEST(SkinData, DefaultObjectsHoldMetricsOnly) {
  StartSkinData();
  ASSERT_NE(acDefaultSkinData[2], nullptr);
  EXPECT_EQ(acDefaultSkinData[2]->PPI, 144);
  EXPECT_EQ(acDefaultSkinData[2]->ScaleValue, 2);
  EXPECT_EQ(acDefaultSkinData[2]->ArrowSize, 7);
  EXPECT_EQ(acDefaultSkinData[3]->ScrollBtnLength, 32);
  EXPECT_TRUE(acDefaultSkinData[0]->gd.empty());
  StopSkinData();
  EXPECT_EQ(acDefaultSkinData[0], nullptr);
}

}  // namespace

namespace {

// The standard skin with `count` more sections, each the child of the one before and with an image of its own.
testskin::Skin ChainedSections(int count) {
  testskin::Skin skin = testskin::StandardSkin();
  for (int i = 0; i < count; ++i) {
    skin.options += "[CHAIN" + std::to_string(i) + "]\r\n";
    if (i > 0) skin.options += "PARENTCLASS=CHAIN" + std::to_string(i - 1) + "\r\n";
    skin.options += "BORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n";
  }
  return skin;
}

}  // namespace

// Loading costs lookups in proportion to the sections and images: four times the chained sections, each with an
// image, take about four times the lookup steps (not sixteen, as a search of every image of every parent would).
TEST(SkinData, SectionsAndImagesLoadInLinearSteps) {
  std::uint64_t steps[2] = {};
  const int counts[2] = {500, 2000};
  for (int i = 0; i < 2; ++i) {
    Loaded l(ChainedSections(counts[i]), false);
    ASSERT_GE(l.data->SectionIndex(u"CHAIN" + rtl::IntToStr(counts[i] - 1)), 0);
    steps[i] = l.data->LookupSteps;
  }
  EXPECT_GT(steps[0], std::uint64_t(counts[0]));
  EXPECT_LT(double(steps[1]) / double(steps[0]), 4.5) << steps[0] << " then " << steps[1];
}

// A walk of parents ends where it meets a section again: each section in a loop of two costs a load a walk of two
// sections, not one to the depth, so such sections cost less than twice what sections in chains of two do.
TEST(SkinData, ALoopOfParentsIsWalkedOnceAround) {
  std::uint64_t steps[2] = {};
  for (const bool loops : {false, true}) {
    testskin::Skin skin = testskin::StandardSkin();
    for (int i = 0; i < 200; ++i) {
      const std::string a = "PAIRA" + std::to_string(i), b = "PAIRB" + std::to_string(i);
      skin.options += "[" + a + "]\r\nPARENTCLASS=" + b + "\r\n[" + b + "]\r\n";
      if (loops) skin.options += "PARENTCLASS=" + a + "\r\n";
    }
    Loaded l(skin, false);
    steps[loops] = l.data->LookupSteps;
  }
  EXPECT_LT(double(steps[1]) / double(steps[0]), 2.0) << steps[0] << " then " << steps[1];
}

// A section whose parent is written as the parent's section is named knows its parent from the load of the sections,
// without a lookup by name. A parent written otherwise is looked up by its name, and found only when written alike.
TEST(SkinData, ParentsNamedAsTheirSectionsAreKnownWithoutALookup) {
  testskin::Skin skin = ChainedSections(40);
  skin.options += "[OTHERCASE]\r\nPARENTCLASS=chain39\r\n[MISSING]\r\nPARENTCLASS=NOWHERE\r\n";
  Loaded l(skin, false);
  l.data->LoadAllGeneralData();
  std::vector<int> chain;
  for (int i = 0; i < 40; ++i) chain.push_back(Section(*l.data, (u"CHAIN" + rtl::IntToStr(i)).c_str()));
  const int otherCase = Section(*l.data, u"OTHERCASE"), missing = Section(*l.data, u"MISSING");
  l.data->LookupSteps = 0;
  for (int i = 1; i < 40; ++i) EXPECT_EQ(l.data->ParentIndex(chain[i]), chain[i - 1]) << i;
  EXPECT_EQ(l.data->LookupSteps, 0u);
  EXPECT_EQ(l.data->ParentIndex(otherCase), -1);
  EXPECT_EQ(l.data->ParentIndex(missing), -1);
  EXPECT_GT(l.data->LookupSteps, 0u);
}

// A metric of the skin's options far beyond any window (here a title of two thousand million pixels at 144 PPI)
// is scaled without overflow and held within a window's range.
TEST(SkinData, HugeMetricsAreScaledWithoutOverflow) {
  testskin::Skin skin = testskin::StandardSkin();
  skin.options.replace(skin.options.find("[GLOBALINFO]\r\n"), 14,
                       "[GLOBALINFO]\r\nTITLEHEIGHT=2000000000\r\nMAXHEIGHT=-2000000000\r\n");
  Loaded l(skin, false, 144);
  EXPECT_EQ(l.data->ExTitleHeight, 32767);
  EXPECT_EQ(l.data->ExMaxHeight, l.data->ExTitleHeight) << "a negative height is absent";
}
