// The packed skin reader, its preview extraction, and the embedded font store fed from packed and folder skins.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/acFontStore.h"
#include "skin/engine/acSkinPack.h"
#include "tests/skin/engine/support/test_skin.h"

namespace {

using namespace skin;
using testskin::PackEntries;
using testskin::PackEntry;

std::string Text(rtl::TMemoryStream* s) {
  return s ? std::string(static_cast<const char*>(s->Memory()), static_cast<size_t>(s->Size())) : std::string("<nil>");
}

// Reads the bytes as a packed skin.
struct Reader {
  TacSkinConvertor convertor;
  std::optional<TacSkinFault> fault;
  bool ok = false;

  explicit Reader(const std::string& bytes) {
    convertor.PackedData = new rtl::TMemoryStream;
    convertor.PackedData->WriteBuffer(bytes.data(), static_cast<rtl::Int64>(bytes.size()));
    fault = ReadPackedSkin(&convertor);
    ok = !fault;
  }
};

TEST(PackedSkin, EntriesAreReadInFileOrder) {
  const testskin::Skin skin = testskin::StandardSkin();
  const std::string preview = "PNGDATA";
  Reader r(testskin::Pack(skin, &preview));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(Text(r.convertor.Options), skin.options);
  ASSERT_EQ(r.convertor.Files.size(), skin.files.size());
  EXPECT_EQ(r.convertor.FileCount, 3);
  for (size_t i = 0; i < skin.files.size(); ++i) {
    EXPECT_EQ(rtl::StringToAnsi(r.convertor.Files[i].Name), skin.files[i].name);
    EXPECT_EQ(Text(r.convertor.Files[i].Stream), skin.files[i].data);
  }
  EXPECT_EQ(r.convertor.Files[0].FileType, TacFileType::ftBmp);
  EXPECT_EQ(r.convertor.Files[2].FileType, TacFileType::ftOther);
}

TEST(PackedSkin, NamesKeepTheirCaseAndOptionsMatchInAnyCase) {
  Reader r(PackEntries({{"Master.Bmp", "m"}, {"OPTIONS.DAT", "[GLOBALINFO]"}, {"font.TTF", "f"}}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(Text(r.convertor.Options), "[GLOBALINFO]");
  ASSERT_EQ(r.convertor.Files.size(), 2u);
  EXPECT_EQ(r.convertor.Files[0].Name, u"Master.Bmp");
  EXPECT_EQ(r.convertor.Files[1].FileType, TacFileType::ftFont);
  EXPECT_EQ(Text(r.convertor.FindFile(u"MASTER.BMP")), "m");
  EXPECT_EQ(r.convertor.FindFile(u"Master.Bmp"), nullptr);  // lookups give upper-case names
}

// A load looks up a packed file for every image key of the options: the lookups cost in proportion to the entries and
// the names asked, not to their product, so a file of many entries and options of many image keys load in steps.
TEST(PackedSkin, LookupsByNameDoNotWalkEveryEntry) {
  std::vector<PackEntry> entries{{"Options.dat", "[GLOBALINFO]\r\n"}};
  for (int i = 0; i < 3000; ++i) entries.push_back({"Img" + std::to_string(i) + ".bmp", "x"});
  Reader r(PackEntries(entries));
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(r.convertor.FindFile(u"MISSING" + rtl::IntToStr(i) + u".BMP"), nullptr);
  EXPECT_EQ(Text(r.convertor.FindFile(u"IMG2999.BMP")), "x");
  EXPECT_EQ(r.convertor.FindFile(u"Img2999.bmp"), nullptr);  // lookups give upper-case names
  EXPECT_LT(r.convertor.LookupSteps, 4u * 6000u);
}

TEST(PackedSkin, BadMagicIsNotAPackedSkinAndLoadsNothing) {
  std::string bytes = testskin::Pack(testskin::StandardSkin());
  bytes[3] = 'x';
  Reader r(bytes);
  EXPECT_EQ(r.fault, TacSkinFault::sfNotPacked);
  EXPECT_EQ(r.convertor.Options, nullptr);
  EXPECT_TRUE(r.convertor.Files.empty());
  Reader tiny("ASz");
  EXPECT_EQ(tiny.fault, TacSkinFault::sfNotPacked);
}

TEST(PackedSkin, DamagedFilesStopAtTheDamage) {
  const std::string good = PackEntries({{"Options.dat", "[A]"}, {"A.BMP", "aaaa"}});
  const size_t secondEntry = 8 + 4 + 11 + 4 + testskin::Zlib("[A]").size();
  struct Case {
    const char* what;
    std::string bytes;
    size_t filesKept;
  } cases[] = {
      {"more entries stated than stored", PackEntries({{"Options.dat", "[A]"}, {"A.BMP", "aaaa"}}, nullptr, 3), 1},
      {"huge entry count", PackEntries({{"Options.dat", "[A]"}}, nullptr, 0xFFFFFFFF), 0},
      {"stated size above the real one", PackEntries({{"Options.dat", "[A]"}, {"A.BMP", "aaaa", 5}}), 0},
      {"stated size below the real one", PackEntries({{"Options.dat", "[A]"}, {"A.BMP", "aaaa", 3}}), 0},
      {"stated size far beyond the file", PackEntries({{"Options.dat", "[A]"}, {"A.BMP", "aaaa", 0xFFFFFFF0}}), 0},
      {"name length beyond the file",
       good.substr(0, secondEntry) + testskin::LE32(0x7FFFFFFF) + good.substr(secondEntry + 4), 0},
      {"cut inside the compressed data", good.substr(0, good.size() - 3), 0},
      {"cut inside a header", good.substr(0, secondEntry + 2), 0},
  };
  for (const Case& c : cases) {
    Reader r(c.bytes);
    EXPECT_EQ(r.fault, TacSkinFault::sfDamagedPack) << c.what;
    EXPECT_EQ(Text(r.convertor.Options), "[A]") << c.what;
    EXPECT_EQ(r.convertor.Files.size(), c.filesKept) << c.what;
    EXPECT_EQ(r.convertor.FileCount, static_cast<int>(c.filesKept)) << c.what;
  }
}

TEST(PackedSkin, LargeEntryFollowedByMoreEntries) {
  std::string big(300 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  Reader r(PackEntries({{"BIG.BMP", big}, {"Options.dat", "[X]"}, {"AFTER.BMP", "after"}}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(Text(r.convertor.Files[0].Stream), big);
  EXPECT_EQ(Text(r.convertor.Files[1].Stream), "after");
  EXPECT_EQ(Text(r.convertor.Options), "[X]");
}

// Entries of `size` zero bytes, each one the same packed bytes, after an options entry.
std::string ZeroEntries(int count, std::uint32_t size, std::uint32_t statedSize) {
  const std::string packed = testskin::Zlib(std::string(size, '\0'));
  std::string bytes = "ASzf" + testskin::LE32(count + 1) + testskin::LE32(11) + "Options.dat" + testskin::LE32(3) +
                      testskin::Zlib("[A]");
  for (int i = 0; i < count; ++i) bytes += testskin::LE32(5) + "Z.BMP" + testskin::LE32(statedSize) + packed;
  return bytes;
}

// A file unpacking to more than 32 times its size (beyond the first megabyte), to more than 32 MB, with an entry
// larger than a skin's master bitmap, or with more entries than a skin has is refused whole before the entry that
// passes the limit is inflated.
TEST(PackedSkin, BombsAreRefusedWholeBeforeTheyAreUnpacked) {
  const std::string junk(300 * 1024, '\x5A');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      // 150 KB unpacking to 150 MB.
      {"bomb", ZeroEntries(150, 1u << 20, 1u << 20)},
      // 300 KB of garbage claiming 250 MB.
      {"garbage claiming much", "ASzf" + testskin::LE32(2) + testskin::LE32(11) + "Options.dat" + testskin::LE32(3) +
                                    testskin::Zlib("[A]") + testskin::LE32(5) + "Z.BMP" + testskin::LE32(250u << 20) +
                                    junk},
      // Each entry costs an inflate of its own: a file of many tiny ones would hold the load.
      {"countless entries", ZeroEntries(5000, 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reader r(c.bytes);
    EXPECT_EQ(r.fault, TacSkinFault::sfPackTooLarge);
    EXPECT_EQ(r.convertor.Options, nullptr);
    EXPECT_TRUE(r.convertor.Files.empty());
    EXPECT_EQ(r.convertor.FileCount, 0);
  }
  // Within the ratio, garbage stops at the damage like any damaged file.
  Reader damaged("ASzf" + testskin::LE32(2) + testskin::LE32(11) + "Options.dat" + testskin::LE32(3) +
                 testskin::Zlib("[A]") + testskin::LE32(5) + "Z.BMP" + testskin::LE32(4u << 20) + junk);
  EXPECT_EQ(damaged.fault, TacSkinFault::sfDamagedPack);
  EXPECT_EQ(Text(damaged.convertor.Options), "[A]");
}

TEST(PackedSkin, TheFirstMegabyteUnpacksWhateverItsRatio) {
  Reader r(ZeroEntries(1, 1000000, 1000000));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.convertor.Files.size(), 1u);
  EXPECT_EQ(r.convertor.Files[0].Stream->Size(), 1000000);
}

TEST(PackedSkin, MissingFileLeavesTheConvertorAsItWas) {
  TacSkinConvertor* convertor = nullptr;
  EXPECT_FALSE(LoadPackedSkinFile(u"/nonexistent/skin.asz", convertor));
  EXPECT_EQ(convertor, nullptr);
}

std::string Extract(const std::string& bytes, bool& found) {
  rtl::TMemoryStream packed, target;
  packed.WriteBuffer(bytes.data(), static_cast<rtl::Int64>(bytes.size()));
  found = ExtractPreviewImage(&target, &packed);
  return found ? Text(&target) : std::string();
}

TEST(PackedSkin, PreviewImage) {
  const std::string image = "\x89PNG-preview-bytes";
  bool found = false;
  EXPECT_EQ(Extract(testskin::Pack(testskin::StandardSkin(), &image), found), image);
  EXPECT_TRUE(found);
  // The marker at offset 100: the size follows at 110.
  std::string raw(100, 'x');
  raw += "previewimg" + testskin::LE32(4) + "ABCD";
  EXPECT_EQ(Extract(raw, found), "ABCD");
  // Marker bytes in an entry name are passed over.
  EXPECT_EQ(Extract(PackEntries({{"previewimg.png", "zz"}, {"Options.dat", "[A]"}}, &image), found), image);
  Extract(PackEntries({{"previewimg.png", "zz"}, {"Options.dat", "[A]"}}), found);
  EXPECT_FALSE(found);
  // A size running past the data.
  Extract("ASzf" + testskin::LE32(0) + "previewimg" + testskin::LE32(1000) + "short", found);
  EXPECT_FALSE(found);
  Extract("ASzf" + testskin::LE32(0), found);
  EXPECT_FALSE(found);
  rtl::TMemoryStream target;
  EXPECT_FALSE(LoadPreviewFromFile(&target, u"/nonexistent/skin.asz"));
  testskin::TempDir dir;
  testskin::WriteFile(dir.path() + "P.asz", testskin::Pack(testskin::StandardSkin(), &image));
  ASSERT_TRUE(LoadPreviewFromFile(&target, rtl::AnsiToString(dir.path() + "P.asz", rtl::CP_UTF8)));
  EXPECT_EQ(Text(&target), image);
  EXPECT_EQ(target.Position(), 0);
}

// The block is the one after the entries, wherever the data ends; marker bytes that deflate left as they were inside
// an entry's compressed data (with a size that would fit) are not taken for it.
TEST(PackedSkin, PreviewImageIsTheBlockAfterTheEntries) {
  const std::string image = "\x89PNG-preview-bytes";
  std::mt19937 random(7);
  const auto noise = [&random] {
    std::string bytes(600, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
  };
  const std::string chance = noise() + "previewimg" + testskin::LE32(4) + "WXYZ" + noise();
  const std::string withChance = PackEntries({{"Options.dat", "[A]"}, {"NOISE.BIN", chance}});
  ASSERT_NE(withChance.find("previewimg"), std::string::npos) << "the marker is stored as it was";
  const struct {
    const char* what;
    std::string bytes;
    bool found;
  } cases[] = {
      {"more bytes after the block", testskin::Pack(testskin::StandardSkin(), &image) + "more bytes", true},
      {"a marker in compressed data, then the block and more bytes",
       PackEntries({{"Options.dat", "[A]"}, {"NOISE.BIN", chance}}, &image) + "more bytes", true},
      {"a marker in compressed data, then the block",
       PackEntries({{"Options.dat", "[A]"}, {"NOISE.BIN", chance}}, &image), true},
      {"a marker in compressed data and no block", withChance, false},
  };
  for (const auto& c : cases) {
    bool found = false;
    EXPECT_EQ(Extract(c.bytes, found), c.found ? image : std::string()) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
  }
}

TEST(PackedSkin, FindBytes) {
  struct Case {
    const char *pattern, *text;
    int pos;
  } cases[] = {{"abc", "xxabc", 3}, {"abc", "abc", 1},    {"aab", "aaab", 2},  {"abcd", "abc", 0},
               {"", "abc", 0},      {"xyz", "abcabc", 0}, {"bcb", "abcbcb", 2}};
  for (const Case& c : cases) EXPECT_EQ(FindBytes(c.pattern, c.text), c.pos) << c.pattern << " in " << c.text;
}

// ---- Embedded fonts --------------------------------------------------------------------------------------------

const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(SkinFonts, FolderSkinKeepsAnEmptyItemForAMissingFile) {
  const std::string font = testskin::ReadFile(kFontFile);
  if (font.empty()) GTEST_SKIP() << "no TrueType file";
  testskin::TempDir dir;
  testskin::WriteFile(dir.path() + "Face.ttf", font);
  rtl::TMemIniFile options;
  options.SetCaseSensitive(true);
  options.WriteInteger(u"GLOBALINFO", u"FontCount", 2);
  options.WriteString(u"GLOBALINFO", u"FontFile0", u"Missing.ttf");
  options.WriteString(u"GLOBALINFO", u"FontName0", u"Missing Face");
  options.WriteString(u"GLOBALINFO", u"FontFile1", u"Face.ttf");
  options.WriteString(u"GLOBALINFO", u"FontName1", u"Skin Face");
  fontstore::TacEmbeddedFonts fonts(nullptr);
  const String skinPath = rtl::AnsiToString(dir.path(), rtl::CP_UTF8);
  fontstore::LoadSkinFonts(&fonts, nullptr, &options, skinPath);
  ASSERT_EQ(fonts.Count(), 2);
  EXPECT_EQ(fonts.Items(0)->FontData->Size(), 0);
  EXPECT_EQ(fonts.Items(0)->Handle, nullptr);
  EXPECT_EQ(fonts.Items(1)->FontName(), u"Skin Face");
  EXPECT_EQ(fonts.Items(1)->FontData->Size(), static_cast<rtl::Int64>(font.size()));
  void* first = fonts.Items(1)->Handle;
  ASSERT_NE(first, nullptr);
  // Loading again unregisters the fonts of the last load.
  fontstore::LoadSkinFonts(&fonts, nullptr, &options, skinPath);
  ASSERT_EQ(fonts.Count(), 2);
  ASSERT_NE(fonts.Items(1)->Handle, nullptr);
  EXPECT_FALSE(win::RemoveFontMemResourceEx(first));
  // A damaged count is bounded.
  options.WriteInteger(u"GLOBALINFO", u"FontCount", 2000000000);
  fontstore::LoadSkinFonts(&fonts, nullptr, &options, skinPath);
  EXPECT_LE(fonts.Count(), 1024);
}

// A folder skin's fonts together are held to what a packed skin unpacks to: options naming one large file many times
// refuse the skin at the font that passes the bound, with no more read than the bound.
TEST(SkinFonts, AFolderSkinsFontsTogetherAreBounded) {
  testskin::TempDir dir;
  testskin::WriteFile(dir.path() + "Big.ttf", std::string(12u << 20, 'f'));
  rtl::TMemIniFile options;
  options.SetCaseSensitive(true);
  options.WriteInteger(u"GLOBALINFO", u"FontCount", 5);
  for (int i = 0; i < 5; ++i) options.WriteString(u"GLOBALINFO", u"FontFile" + rtl::IntToStr(i), u"Big.ttf");
  fontstore::TacEmbeddedFonts fonts(nullptr);
  const String skinPath = rtl::AnsiToString(dir.path(), rtl::CP_UTF8);
  try {
    fontstore::LoadSkinFonts(&fonts, nullptr, &options, skinPath);
    ADD_FAILURE() << "the fonts were taken whole";
  } catch (const ESkinRefused& e) {
    EXPECT_EQ(e.Refusal.Fault, TacSkinFault::sfTooLarge);
    EXPECT_EQ(rtl::StringToUtf8(e.Refusal.FileName), dir.path() + "Big.ttf");
  }
  ASSERT_EQ(fonts.Count(), 3);
  EXPECT_EQ(fonts.Items(1)->FontData->Size(), 12 << 20);
  EXPECT_EQ(fonts.Items(2)->FontData->Size(), 0) << "the third is not read";
}

TEST(SkinFonts, PackedFontsTakeTheirNamesFromTheOptions) {
  const std::string font = testskin::ReadFile(kFontFile);
  if (font.empty()) GTEST_SKIP() << "no TrueType file";
  Reader r(PackEntries({{"Options.dat",
                         "[GLOBALINFO]\r\nFontCount=2\r\nFontFile0=other.ttf\r\nFontName0=Wrong\r\n"
                         "FontFile1=Face.ttf\r\nFontName1=Packed Face\r\n"},
                        {"FACE.TTF", font},
                        {"Face.ttf", font},
                        {"A.BMP", "x"}}));
  ASSERT_TRUE(r.ok);
  rtl::TMemIniFile options;
  options.SetCaseSensitive(true);
  options.LoadFromStream(r.convertor.Options);
  fontstore::TacEmbeddedFonts fonts(nullptr);
  fontstore::LoadSkinFonts(&fonts, &r.convertor, &options);
  ASSERT_EQ(fonts.Count(), 2);
  EXPECT_EQ(fonts.Items(0)->FontName(), u"");  // names match exactly
  EXPECT_EQ(fonts.Items(1)->FontName(), u"Packed Face");
  EXPECT_EQ(fonts.Items(1)->FileName(), u"Face.ttf");
  EXPECT_NE(fonts.Items(1)->Handle, nullptr);
}

// A packed skin of more font entries than any skin has registers no more of them than a folder skin may name, and
// finds the names of those it takes in one pass over the options: a damaged or hostile file of hundreds of
// thousands of tiny entries would otherwise hold the load for minutes.
TEST(SkinFonts, APackedSkinRegistersABoundedNumberOfFonts) {
  std::string options = "[GLOBALINFO]\r\nFontCount=1500\r\n";
  for (int i = 0; i < 1500; ++i)
    options += "FontFile" + std::to_string(i) + "=F" + std::to_string(i) + ".ttf\r\nFontName" + std::to_string(i) +
               "=Face " + std::to_string(i) + "\r\n";
  std::vector<PackEntry> entries{{"Options.dat", options}};
  for (int i = 0; i < 1500; ++i) entries.push_back({"F" + std::to_string(i) + ".ttf", "x"});
  Reader r(PackEntries(entries));
  ASSERT_TRUE(r.ok);
  rtl::TMemIniFile ini;
  ini.SetCaseSensitive(true);
  ini.LoadFromStream(r.convertor.Options);
  fontstore::TacEmbeddedFonts fonts(nullptr);
  fontstore::LoadSkinFonts(&fonts, &r.convertor, &ini);
  ASSERT_EQ(fonts.Count(), 1024);
  EXPECT_EQ(fonts.Items(0)->FontName(), u"Face 0");
  EXPECT_EQ(fonts.Items(1023)->FontName(), u"Face 1023");
  EXPECT_EQ(fonts.Items(1023)->FileName(), u"F1023.ttf");
}

TEST(SkinFonts, FontDataStreamsWithTheFormAndCopies) {
  fontstore::TacEmbeddedFonts fonts(nullptr);
  fontstore::TacEmbeddedFont* font = fonts.Add();
  font->SetFileName(u"a.ttf");
  font->SetFontName(u"Face");
  font->FontData->WriteBuffer("bytes", 5);
  rtl::TMemoryStream stored;
  rtl::TWriter(&stored).WriteProperties(font);
  // The font's bytes stand as they are behind the binary property's byte count.
  EXPECT_NE(Text(&stored).find(std::string("\x08"
                                           "FontData\x0A\x05\0\0\0"
                                           "bytes",
                                           19)),
            std::string::npos);

  fontstore::TacEmbeddedFonts copy(nullptr);
  fontstore::TacEmbeddedFont* read = copy.Add();
  stored.WriteBuffer("", 1);  // the end of the property list
  stored.SetPosition(0);
  rtl::TReader(&stored).ReadProperties(read);
  EXPECT_EQ(Text(read->FontData), "bytes");
  EXPECT_EQ(read->FontName(), u"Face");
  EXPECT_EQ(read->FileName(), u"a.ttf");
  // A stored size beyond the stream is a read error, not a read past it.
  rtl::TMemoryStream damaged;
  damaged.WriteBuffer(
      "\x08"
      "FontData\x0A",
      10);
  damaged.WriteBuffer(testskin::LE32(1000).data(), 4);
  damaged.WriteBuffer("abc", 3);
  damaged.SetPosition(0);
  EXPECT_THROW(rtl::TReader(&damaged).ReadProperties(read), rtl::EReadError);

  copy.Assign(&fonts);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Items(0)->FontName(), u"Face");
  EXPECT_EQ(copy.Items(0)->FileName(), u"a.ttf");
  EXPECT_EQ(Text(copy.Items(0)->FontData), "bytes");
}

}  // namespace
