// The options reader (inherited keys, image descriptors, scale variants) and the rescaling of skin images.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/test_skin.h"

namespace {

using namespace skin;

std::string Zeros(int n) { return std::string(static_cast<size_t>(n), '0'); }

std::unique_ptr<rtl::TMemIniFile> Ini(const char16_t* Text) {
  auto ini = std::make_unique<rtl::TMemIniFile>();
  ini->SetCaseSensitive(true);
  rtl::TStringList lines;
  lines.SetText(Text);
  ini->SetStrings(&lines);
  return ini;
}

TEST(ImageDescriptor, EveryFormBecomesTheFixedColumnForm) {
  struct Case {
    const char* value;
    std::string expected;
  } cases[] = {
      {"&00010002000300040000000000000000310000000000X.BMP", "&00010002000300040000000000000000310000000000X.BMP"},
      // A plain file name: one frame, no mask, a texture of the whole file.
      {"BUTTON.BMP", "&" + Zeros(32) + "10" + "1" + "00" + "000000" + "BUTTON.BMP"},
      // Too short to hold fields: three frames, draw mode 1.
      {"~", "&" + Zeros(32) + "30" + "1" + "01" + "000000"},
      {"!AB", "&" + Zeros(32) + "30" + "0" + "01" + "000000" + "AB"},
      {"^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01",
       "&0000001600600056"
       "0003000300030003"
       "3"
       "1"
       "0"
       "01"
       "000000"},
      // All borders 0000: a common border from word 12, else half a frame minus half a pixel.
      {"^0000^0000^0060^0020^0000^0000^0000^0000^3^0^01^0005",
       "&0000000000600020"
       "0005000500050005"
       "3"
       "0"
       "0"
       "01"
       "000000"},
      {"^0000^0000^0060^0020^0000^0000^0000^0000^3^0^01^0000",
       "&0000000000600020"
       "0009000900090009"
       "3"
       "0"
       "0"
       "01"
       "000000"},
      // A mask count as large as a field holds leaves no height to a half.
      {"^0000^0000^0060^0020^0000^0000^0000^0000^3^2147483647^01^0000",
       "&0000000000600020"
       "0009000000090000"
       "3"
       "2147483647"
       "0"
       "01"
       "000000"},
      {"@0000@0000@0016@0016@1@0", "&0000000000160016" + Zeros(16) +
                                       "1"
                                       "0"
                                       "2"
                                       "00000000"},
      // Mask type from the 25th character, file from word 7.
      {"~0010~0020~0030~0040~01~1~TEX.BMP", "&0010002000300040" + Zeros(16) +
                                                "1"
                                                "1"
                                                "1"
                                                "01"
                                                "00"
                                                "0000"
                                                "TEX.BMP"},
      {"~0010~0020~0030~0040~02", "&0010002000300040" + Zeros(16) +
                                      "1"
                                      "0"
                                      "1"
                                      "02"
                                      "00"
                                      "0000"},
      {"!B.BMP!3!1!0!0004!0005!0006!0007!02", "&" + Zeros(16) +
                                                  "0004000500060007"
                                                  "3"
                                                  "1"
                                                  "0"
                                                  "02"
                                                  "000000"
                                                  "B.BMP"},
      {"!P.PNG!1!0!1", "&" + Zeros(32) +
                           "1"
                           "0"
                           "1"
                           "00"
                           "000000"
                           "P.PNG"},
      {"!G.PNG!2!0!2!0001!0002!0003!0004!05", "&0001000200030004" + Zeros(16) +
                                                  "2"
                                                  "0"
                                                  "2"
                                                  "05"
                                                  "000000"
                                                  "G.PNG"},
      {"!G.PNG!1!0!7", "&" + Zeros(32) +
                           "1"
                           "0"
                           "4"
                           "00"
                           "000000"
                           "G.PNG"},
      {"!G.PNG!!1 0!7", "&" + Zeros(32) +  // empty words are skipped and a blank also separates
                            "1"
                            "0"
                            "4"
                            "00"
                            "000000"
                            "G.PNG"},
      {"!GL.BMP!2!0!3", "&" + Zeros(32) +
                            "10"
                            "3"
                            "00"
                            "000000"
                            "GL.BMP"},
      {"!GL.BMP!2!0!3!0001!0002!0003!0004!01", "&" + Zeros(16) +
                                                   "0001000200030004"
                                                   "2"
                                                   "0"
                                                   "3"
                                                   "01"
                                                   "000000"
                                                   "GL.BMP"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeImageDescriptor(c.value), c.expected) << c.value;
}

// Each field from its column, for whole records, records cut short and malformed ones; the frame count as written.
TEST(ImageDescriptor, RecordsAreReadByColumn) {
  const std::string full =
      "&0001000200030004"
      "0005000600070008"
      "3"
      "1"
      "2"
      "16"
      "000000"
      "F.BMP";
  struct Case {
    const char* what;
    std::string text;
    bool malformed;
    std::array<int, 12> fields;  // rectangle, borders, frames, mask type, image type, draw mode
    const char16_t* file;
  };
  auto with = [&](std::size_t at, char c) {
    std::string t = full;
    t[at] = c;
    return t;
  };
  const Case cases[] = {
      {"whole", full, false, {1, 2, 3, 4, 5, 6, 7, 8, 3, 1, 2, 16}, u"F.BMP"},
      {"cut in the borders", full.substr(0, 17), false, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, u""},
      {"no file", full.substr(0, 44), false, {1, 2, 3, 4, 5, 6, 7, 8, 3, 1, 2, 16}, u""},
      {"the mark alone", "&", false, {}, u""},
      {"no frame count", with(33, '0'), false, {1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 16}, u"F.BMP"},
      {"an image type past the known ones", with(35, '9'), false, {1, 2, 3, 4, 5, 6, 7, 8, 3, 1, 4, 16}, u"F.BMP"},
      {"a letter in the rectangle", with(3, 'x'), true, {}, u""},
      {"a letter in a border", with(20, 'x'), true, {}, u""},
      {"a letter for the frames", with(33, 'x'), true, {}, u""},
      {"a letter for the image type", with(35, 'x'), true, {}, u""},
      {"a letter in the draw mode", with(37, 'x'), true, {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.malformed) {
      EXPECT_THROW(ReadImageRecord(c.text), rtl::EConvertError);
      continue;
    }
    const ImageRecord r = ReadImageRecord(c.text);
    EXPECT_EQ((std::array<int, 12>{r.r.left, r.r.top, r.r.right, r.r.bottom, r.wl, r.wt, r.wr, r.wb, r.imageCount,
                                   r.maskType, static_cast<int>(r.imgType), r.drawMode}),
              c.fields);
    EXPECT_EQ(r.file, c.file);
  }
  EXPECT_EQ(DescriptorRect5("^0011^0022^0033^0044"), (TRect{11, 22, 33, 44}));
}

TEST(ImageDescriptor, NonNumericFieldsRaiseTheConversionError) {
  EXPECT_THROW(ReadImageRecord("&00x0"), rtl::EConvertError);
  // The automatic borders need the rectangle.
  EXPECT_THROW(NormalizeImageDescriptor("^0A00^0000^0060^0020^0000^0000^0000^0000^3^0^01^0000"), rtl::EConvertError);
  EXPECT_THROW(NormalizeImageDescriptor("!F.BMP!1!0!X"), rtl::EConvertError);
}

TEST(ImageDescriptor, ImageValues) {
  for (const char16_t* v :
       {u"!x", u"&x", u"@x", u"^x", u"~", u"a.bmp", u"A.JPG", u"back.Jpg.old", u".bmp", u"a..bMp", u"v1.2.jpg"})
    EXPECT_TRUE(IsImageValue(v)) << rtl::StringToAnsi(v);
  for (const char16_t* v : {u"", u"A.PNG", u"12", u"TRUE", u"a.jp", u"a.", u"JPG", u"a.j.pg"})
    EXPECT_FALSE(IsImageValue(v)) << rtl::StringToAnsi(v);
}

TEST(OptionsReading, InheritedValuesFollowParentsAndStop) {
  auto ini =
      Ini(u"[BASE]\nSTATES=2\nCOLOR=100\nFLAG=TRUE\nTEXT=base\nBIG=900\n"
          u"[MID]\nPARENTCLASS=BASE\nCOLOR=-5\n"
          u"[LEAF]\nPARENTCLASS=MID\nFLAG=true\n"
          u"[SELF]\nPARENTCLASS=SELF\n"
          u"[CYCA]\nPARENTCLASS=CYCB\n"
          u"[CYCB]\nPARENTCLASS=CYCA\n"
          u"[BAD]\nSTATES=many\nPARENTCLASS=BASE\n");
  EXPECT_EQ(ReadInheritedInt(*ini, u"LEAF", u"STATES", 3, 255), 2);
  EXPECT_EQ(ReadInheritedInt(*ini, u"LEAF", u"COLOR", 7, 1000), 100);  // -5 in MID counts as absent
  EXPECT_EQ(ReadInheritedInt(*ini, u"LEAF", u"BIG", 0, 255), 255);
  EXPECT_EQ(ReadInheritedInt(*ini, u"LEAF", u"NONE", 4, 255), 4);
  EXPECT_EQ(ReadInheritedInt(*ini, u"LEAF", u"NONE", 4, 255, true), -1);
  EXPECT_EQ(ReadInheritedInt(*ini, u"BAD", u"STATES", 3, 255), 2);  // not a number: the parent's
  EXPECT_EQ(ReadInheritedInt(*ini, u"SELF", u"STATES", 3, 255), 3);
  EXPECT_EQ(ReadInheritedInt(*ini, u"CYCA", u"STATES", 3, 255), 3);
  EXPECT_EQ(ReadInheritedString(*ini, u"CYCB", u"TEXT", u"d"), u"d");
  EXPECT_EQ(ReadInheritedString(*ini, u"LEAF", u"TEXT", u"d"), u"base");
  EXPECT_FALSE(ReadInheritedBool(*ini, u"LEAF", u"FLAG", true));  // only "TRUE" and "1" are true
  EXPECT_TRUE(ReadInheritedBool(*ini, u"MID", u"FLAG", false));
  EXPECT_TRUE(ReadInheritedBool(*ini, u"CYCA", u"FLAG", true));
  // A skin's options match names in any letter case.
  auto anyCase = Ini(u"[BASE]\nStates=2\n[LEAF]\nparentclass=base\n");
  anyCase->SetCaseSensitive(false);
  EXPECT_EQ(ReadInheritedInt(*anyCase, u"LEAF", u"STATES", 3, 255), 2);
}

// A chain of `length` sections C0 -> C1 -> ..., the last one holding VALUE; `cycleTo` >= 0 makes the last one's
// parent that section instead.
String Chain(int length, int cycleTo = -1) {
  String text;
  for (int i = 0; i < length; ++i) {
    text += u"[C" + rtl::IntToStr(i) + u"]\n";
    if (i + 1 < length)
      text += u"PARENTCLASS=C" + rtl::IntToStr(i + 1) + u"\n";
    else if (cycleTo >= 0)
      text += u"PARENTCLASS=C" + rtl::IntToStr(cycleTo) + u"\nVALUE=7\n";
    else
      text += u"VALUE=7\n";
  }
  return text;
}

// Inherited reads visit at most 32 sections: the far end of a longer chain reads as absent, and a cycle of any
// length ends.
TEST(OptionsReading, ParentWalksAreBoundedAndEndOnCycles) {
  auto ini = Ini(Chain(40).c_str());
  EXPECT_EQ(ReadInheritedInt(*ini, u"C8", u"VALUE", 3, 255), 7);  // C8..C39: 32 sections
  EXPECT_EQ(ReadInheritedInt(*ini, u"C7", u"VALUE", 3, 255), 3);
  EXPECT_EQ(ReadInheritedString(*ini, u"C8", u"VALUE", u"d"), u"7");
  EXPECT_EQ(ReadInheritedString(*ini, u"C0", u"VALUE", u"d"), u"d");
  auto cycle = Ini(Chain(5, 1).c_str());  // C1 -> ... -> C4 -> C1
  EXPECT_EQ(ReadInheritedInt(*cycle, u"C0", u"VALUE", 3, 255), 7);
  EXPECT_EQ(ReadInheritedInt(*cycle, u"C0", u"NONE", 3, 255), 3);
  EXPECT_EQ(ReadInheritedString(*cycle, u"C2", u"NONE", u"d"), u"d");
}

TEST(OptionsReading, Version) {
  EXPECT_DOUBLE_EQ(ReadSkinVersion(*Ini(u"[GLOBALINFO]\nVERSION=14.05\n")), 14.05);
  EXPECT_DOUBLE_EQ(ReadSkinVersion(*Ini(u"[GLOBALINFO]\nVERSION=abc\n")), 0);
  EXPECT_DOUBLE_EQ(ReadSkinVersion(*Ini(u"[GLOBALINFO]\n")), 0);
}

TEST(OptionsReading, ScaleVariantsSearchUpwardsFirst) {
  struct Case {
    const char16_t* text;
    int step, ppi, sourcePPI;
    std::string file;
    const char16_t* key = u"PATTERN";
  } cases[] = {
      {u"[S]\nPATTERN=!A.BMP!1!0!1\nPATTERN*200=!D.BMP!1!0!1\n", 2, 144, 192, "D.BMP"},
      {u"[S]\nPATTERN*125=!B.BMP!1!0!1\n", 0, 96, 120, "B.BMP"},
      {u"[S]\nPATTERN=!A.BMP!1!0!1\nPATTERN*150=!C.BMP!1!0!1\n", 2, 144, 144, "C.BMP"},
      {u"[S]\nPATTERN=!A.BMP!1!0!1\nPATTERN*125=!B.BMP!1!0!1\n", 3, 192, 120, "B.BMP"},
      // A PPI above its step's looks at the next step first.
      {u"[S]\nPATTERN*125=!B.BMP!1!0!1\nPATTERN*150=!C.BMP!1!0!1\n", 1, 130, 144, "C.BMP"},
      // A key too long for the room its variants' names are made in.
      {u"[S]\nAN_IMAGE_KEY_OF_A_NAME_LONGER_THAN_THE_ROOM_MADE_IN_PLACE_FOR_IT=!A.BMP!1!0!1\nAN_IMAGE_KEY_OF_A_NAME_LONGER_THAN_THE_ROOM_MADE_IN_PLACE_FOR_IT*200=!D.BMP!1!0!1\n",
       2, 144, 192, "D.BMP", u"AN_IMAGE_KEY_OF_A_NAME_LONGER_THAN_THE_ROOM_MADE_IN_PLACE_FOR_IT"},
  };
  for (const Case& c : cases) {
    int source = 0;
    const AnsiString v = ReadScaledImageKey(*Ini(c.text), u"S", c.key, c.step, c.ppi, source);
    EXPECT_EQ(source, c.sourcePPI) << rtl::StringToAnsi(c.text);
    EXPECT_EQ(v.substr(44), c.file);
  }
  int source = 0;
  EXPECT_EQ(ReadScaledImageKey(*Ini(u"[S]\nX=1\n"), u"S", u"PATTERN", 1, 120, source), "");
  EXPECT_EQ(source, 120);
}

// An image value is read in capitals whatever its length and characters, the file name with it.
TEST(OptionsReading, ImageValuesAreReadInCapitals) {
  const std::u16string longName(150, u'f');
  const struct {
    std::u16string value;
    std::string file;
  } cases[] = {
      {u"!a.bmp!1!0!1", "A.BMP"},
      {u"!" + longName + u".bmp!1!0!1", std::string(150, 'F') + ".BMP"},
      {u"!\u0439" + longName + u".bmp!1!0!1", rtl::StringToAnsi(u"\u0439") + std::string(150, 'F') + ".BMP"},
      {u"!\u0439.bmp!1!0!1", rtl::StringToAnsi(u"\u0439") + ".BMP"},
  };
  for (const auto& c : cases) {
    int source = 0;
    const AnsiString v =
        ReadScaledImageKey(*Ini((u"[S]\nPATTERN=" + c.value + u"\n").c_str()), u"S", u"PATTERN", 0, 96, source);
    ASSERT_GT(v.size(), 44u) << rtl::StringToAnsi(c.value);
    EXPECT_EQ(v.substr(44), c.file) << rtl::StringToAnsi(c.value);
    EXPECT_EQ(v.substr(0, 44), NormalizeImageDescriptor("!A.BMP!1!0!1").substr(0, 44));
  }
}

// ---- Record names ----------------------------------------------------------------------------------------------

// A skin file is read no further than the size checked against its bound, however it grows while it is read.
TEST(SkinFiles, AFileIsReadNoFurtherThanTheSizeChecked) {
  testskin::TempDir dir;
  const std::string path = dir.path() + "Options.dat", first = "[A]\r\nX=1\r\n";
  testskin::WriteFile(path, first);
  rtl::TMemIniFile ini;
  const TacFileRead read = ReadSkinFile(rtl::Utf8ToString(path), 64, [&](rtl::TStream& file, rtl::Int64 size) {
    EXPECT_EQ(size, static_cast<rtl::Int64>(first.size()));
    testskin::WriteFile(path, first + "[B]\r\nY=" + std::string(1000, '2') + "\r\n");
    ini.LoadFromStream(&file);
  });
  EXPECT_EQ(read, TacFileRead::frRead);
  EXPECT_EQ(ini.SectionCount(), 1);
  EXPECT_EQ(ini.ReadString(u"A", u"X", u""), u"1");
}

TEST(SkinName, CopiesShareTheTextAndAPoolMakesEachTextOnce) {
  EXPECT_TRUE(SkinName().empty());
  EXPECT_TRUE(SkinName(u"").empty());
  EXPECT_EQ(SkinName().View(), u"");
  SkinName name(u"BORDERSMASK");
  const SkinName copy = name;
  EXPECT_EQ(copy.View().data(), name.View().data());
  name = u"CHAIN1";  // the copy keeps its text
  EXPECT_EQ(copy, u"BORDERSMASK");
  EXPECT_EQ(name + u"-" + copy, u"CHAIN1-BORDERSMASK");

  SkinName::Pool pool;
  std::vector<SkinName> made;
  for (int i = 0; i < 100; ++i) made.push_back(pool.Of(u"CHAIN" + rtl::IntToStr(i)));
  for (int i = 0; i < 100; ++i) {
    const SkinName again = pool.Of(u"CHAIN" + rtl::IntToStr(i));
    EXPECT_EQ(again, u"CHAIN" + rtl::IntToStr(i));
    EXPECT_EQ(again.View().data(), made[i].View().data()) << i;
  }
  const SkinName other = pool.Of(u"chain10");
  EXPECT_EQ(other, u"chain10");
  EXPECT_NE(other.View().data(), made[10].View().data());
  EXPECT_TRUE(pool.Of(u"").empty());

  // Names made together share one block, which lasts while any of them does; an empty text makes the empty name.
  SkinName kept;
  {
    const std::vector<SkinName> together = SkinName::Together({u"TRANSPARENT", u"", u"A", u"MAINCOLOR"});
    ASSERT_EQ(together.size(), 4u);
    EXPECT_TRUE(together[1].empty());
    EXPECT_EQ(together[2], u"A");
    kept = together[3];
  }
  EXPECT_EQ(kept, u"MAINCOLOR");
  EXPECT_TRUE(SkinName::Together({u"", u""})[0].empty());
}

// ---- Rescaling -------------------------------------------------------------------------------------------------

std::uint32_t Px(TBitmap* b, int x, int y) { return GetPixel32(b, x, y); }

TBitmap* Filled(int w, int h, std::uint32_t pixel) {
  TBitmap* b = NewBitmap32(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel32(b, x, y, pixel);
  return b;
}

TsMaskData Record(TBitmap* bmp, int frames, int maskType, int div, int mul) {
  TsMaskData m;
  m.Bmp = bmp;
  m.R = TRect{0, 0, bmp->Width(), bmp->Height()};
  m.ImageCount = static_cast<rtl::SmallInt>(frames);
  m.MaskType = static_cast<rtl::SmallInt>(maskType);
  m.DivPPI = div;
  m.MulPPi = mul;
  m.WL = m.WT = m.WR = m.WB = 4;
  return m;
}

TEST(ScaleSkinImage, LeftAsItIs) {
  struct Case {
    const char* what;
    int w, h, frames, maskType, div, wl, wr;
  } cases[] = {
      {"same PPI", 60, 20, 3, 0, 144, 4, 4},
      {"one-pixel borders", 60, 20, 3, 0, 96, 1, 1},
      {"frame narrower than 3", 6, 20, 3, 0, 96, 4, 4},
      {"half height below 3", 60, 5, 1, 1, 96, 4, 4},
  };
  for (const Case& c : cases) {
    TBitmap* bmp = Filled(c.w, c.h, 0xFF102030);
    TsMaskData m = Record(bmp, c.frames, c.maskType, c.div, 144);
    m.WL = static_cast<rtl::SmallInt>(c.wl);
    m.WR = static_cast<rtl::SmallInt>(c.wr);
    EXPECT_FALSE(ScaleSkinImage(m, nullptr, false, 0)) << c.what;
    EXPECT_EQ(m.Bmp, bmp) << c.what;
    EXPECT_EQ(m.R, (TRect{0, 0, c.w, c.h})) << c.what;
    delete bmp;
  }
}

TEST(ScaleSkinImage, MaskedFramesGrowWithBordersKeptInsideTheFrame) {
  TBitmap* bmp = Filled(90, 40, 0xFF406080);
  TsMaskData m = Record(bmp, 3, 1, 96, 144);
  m.WL = 10, m.WT = 5, m.WR = 40, m.WB = 30;
  ASSERT_TRUE(ScaleSkinImage(m, nullptr, false, 0xFFFFFF));
  ASSERT_NE(m.Bmp, nullptr);
  EXPECT_EQ(m.Bmp->Width(), 135);
  EXPECT_EQ(m.Bmp->Height(), 60);
  EXPECT_EQ(m.R, (TRect{0, 0, 135, 60}));
  EXPECT_EQ(m.Width, 45);
  EXPECT_EQ(m.Height, 30);
  EXPECT_EQ(m.WL, 15);
  EXPECT_EQ(m.WT, 8);            // 7.5 rounded
  EXPECT_EQ(m.WR, 45 - 15 - 1);  // 60 would pass the frame
  EXPECT_EQ(m.WB, 30 - 8 - 1);
  delete m.Bmp;
}

TEST(ScaleSkinImage, KeyedPixelsStayKeyedAndTheRestOpaque) {
  // Left half magenta (keyed), right half blue; upscaled from 96 to 192 PPI from the master bitmap.
  std::unique_ptr<TBitmap> master(NewBitmap32(40, 20));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) SetPixel32(master.get(), x, y, x < 20 ? acTransparentColor : 0xFF0000FF);
  TsMaskData m;
  m.R = TRect{0, 0, 40, 20};
  m.ImageCount = 1;
  m.DivPPI = 96;
  m.MulPPi = 192;
  m.WL = m.WT = m.WR = m.WB = 3;
  ASSERT_TRUE(ScaleSkinImage(m, master.get(), false, 0x00FF00));
  ASSERT_EQ(m.Bmp->Width(), 80);
  ASSERT_EQ(m.Bmp->Height(), 40);
  int keyed = 0, opaque = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const std::uint32_t p = Px(m.Bmp, x, y);
      if (p == acTransparentColor)
        ++keyed;
      else if ((p >> 24) == 255)
        ++opaque;
    }
  EXPECT_EQ(keyed + opaque, 80 * 40);
  EXPECT_EQ(Px(m.Bmp, 10, 20), acTransparentColor);
  EXPECT_EQ(Px(m.Bmp, 70, 20), 0xFF0000FFu);
  delete m.Bmp;
}

TEST(ScaleSkinImage, DamagedFrameCountsDoNotDivideByZero) {
  for (int frames : {0, -1}) {
    TBitmap* bmp = Filled(30, 30, 0xFF808080);
    TsMaskData m = Record(bmp, frames, 0, 96, 120);
    ASSERT_TRUE(ScaleSkinImage(m, nullptr, true, 0));
    EXPECT_EQ(m.Bmp->Width(), 37);
    delete m.Bmp;
  }
  TBitmap* bmp = Filled(30, 30, 0xFF808080);
  TsMaskData m = Record(bmp, 1, -1, 96, 120);
  ASSERT_TRUE(ScaleSkinImage(m, nullptr, true, 0));
  EXPECT_GE(m.WB, 0);
  delete m.Bmp;
}

}  // namespace
