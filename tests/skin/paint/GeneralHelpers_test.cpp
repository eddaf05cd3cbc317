#include "skin/paint/GeneralHelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/forms/typinfo.h"

namespace skin {
namespace {

TEST(DisplayScale, StepsAndScaling) {
  struct Case {
    int ppi, step;
  } steps[] = {{96, 0}, {110, 0}, {111, 1}, {134, 1}, {135, 2}, {170, 2}, {171, 3}, {400, 3}};
  for (const Case& c : steps) EXPECT_EQ(ScaleStepOfPPI(c.ppi), c.step) << c.ppi;
  struct Scale {
    int value, step, expected;
  } scales[] = {{-5, 1, -6}, {10, 1, 12}, {10, 2, 15}, {-5, 2, -7}, {10, 3, 20}, {10, 0, 10}, {10, 7, 10}};
  for (const Scale& c : scales) EXPECT_EQ(ScaleByStep(c.value, c.step), c.expected) << c.value << " " << c.step;
  EXPECT_EQ(ScaleToPPI(13, 144), 19);
  EXPECT_EQ(ScaleToPPI(-13, 144), -19);
}

TEST(TextHelpers, HexWordsAndPadding) {
  EXPECT_EQ(HexTextToInt64("1fH"), 31);
  EXPECT_EQ(HexTextToInt64("1G"), 0);
  EXPECT_EQ(HexTextToInt64(""), 0);
  EXPECT_EQ(HexTextToInt64("FFFFFFFF"), 0xFFFFFFFFLL);

  const TSysCharSet delims = MakeCharSet(" ,");
  const String text = u"  a,b  ";
  EXPECT_EQ(CountWords(text, delims), 2);
  EXPECT_EQ(FindWordStart(2, text, delims), 5);
  EXPECT_EQ(FindWordStart(3, text, delims), 0);
  EXPECT_EQ(FindWordStart(0, text, delims), 0);
  EXPECT_EQ(GetNthWord(1, u"Ёж,кот", delims), u"Ёж");  // characters above 255 are never delimiters
  EXPECT_EQ(GetNthWord(3, text, delims), u"");
  EXPECT_EQ(GetNthWordAnsi(2, "x;yy;z", MakeCharSet(";")), "yy");
  EXPECT_EQ(CountWordsAnsi(";;", MakeCharSet(";")), 0);
  EXPECT_EQ(SplitWordsAnsi(";x;;yy; z;", MakeCharSet("; ")), (std::vector<AnsiString>{"x", "yy", "z"}));
  EXPECT_TRUE(SplitWordsAnsi(";;", MakeCharSet(";")).empty());

  String result = u">";
  ReplaceSubstr(u"aXbXX", u"X", u"--", result);
  EXPECT_EQ(result, u">a--b----");
  EXPECT_EQ(RemoveChar(u"a-b-c", u'-'), u"abc");
  EXPECT_EQ(PadLeftAnsi('0', "7", 3), "007");
  EXPECT_EQ(PadLeftAnsi('0', "1234", 3), "1234");
  String filled = u"old";
  FillWithChar(filled, -1, u'x');
  EXPECT_EQ(filled, u"");
  FillWithChar(filled, 3, u'x');
  EXPECT_EQ(filled, u"xxx");
}

TEST(IniText, SectionsAndValues) {
  rtl::TStringList lines, sections;
  for (const char16_t* l : {u"orphan=1", u"[Main]", u"; comment", u"", u"Name=Value=2", u"Hex=0x1F", u"Bad=0x",
                            u"Num=-12", u"[Other]", u"Name=x"})
    lines.Add(l);
  SplitIniSections(&lines, &sections);
  ASSERT_EQ(sections.Count(), 2);
  EXPECT_EQ(ReadSectionString(&sections, u"main", u"Name", u"d"), u"Value=2");
  EXPECT_EQ(ReadSectionString(&sections, u"Main", u"orphan", u"d"), u"d");
  EXPECT_EQ(ReadSectionString(&sections, u"None", u"Name", u"d"), u"d");
  EXPECT_EQ(ReadSectionInteger(&sections, u"Main", u"Hex", 5), 31);
  EXPECT_EQ(ReadSectionInteger(&sections, u"Main", u"Bad", 5), 5);
  EXPECT_EQ(ReadSectionInteger(&sections, u"Main", u"Num", 5), -12);
  EXPECT_EQ(ReadSectionInteger(&sections, u"Main", u"Missing", 5), 5);
  for (int i = 0; i < sections.Count(); ++i) delete sections.Objects(i);
}

TEST(Arithmetic, IntegersAndRectangles) {
  EXPECT_TRUE(IntBetween(5, 10, 0, true));
  EXPECT_FALSE(IntBetween(5, 10, 0, false));
  EXPECT_TRUE(IntBetween(0, 0, 10, false));
  EXPECT_EQ(IntClamp(5, 10, 0), 10);  // the lower bound is tested first
  EXPECT_TRUE(IndexInRange(0, 1, 0));
  EXPECT_FALSE(IndexInRange(1, 1, 0));

  EXPECT_TRUE(IsRectInArea(TRect{0, 0, 10, 10}, TRect{10, 10, 10, 10}, true));
  EXPECT_FALSE(IsRectInArea(TRect{0, 0, 10, 10}, TRect{10, 10, 11, 10}, true));
  EXPECT_TRUE(IsRectInArea(TRect{0, 0, 10, 10}, TRect{10, 5, 12, 6}, false));
  EXPECT_FALSE(IsRectInArea(TRect{0, 0, 10, 10}, TRect{-5, 5, 0, 6}, false));
  EXPECT_FALSE(IsRectVisible(TRect{0, 0, 10, 10}, TRect{3, 3, 3, 8}));
  EXPECT_TRUE(IsRectVisible(TRect{0, 0, 10, 10}, TRect{9, 9, 20, 20}));

  auto same = [](const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(same(RectOfWidthHeight(30, 40, 5, 6), TRect{5, 6, 30, 40}));
  EXPECT_TRUE(same(RotateRect90(TRect{1, 2, 3, 4}, true, 0), TRect{2, 1, 4, 3}));
  EXPECT_TRUE(same(RotateRect90(TRect{1, 2, 3, 4}, false, 10), TRect{2, 7, 4, 9}));
  TRect m{1, 2, 3, 4};
  MirrorRect(m, 10, 20, true);
  EXPECT_TRUE(same(m, TRect{7, 2, 9, 4}));
  MirrorRect(m, 10, 20, false);
  EXPECT_TRUE(same(m, TRect{7, 16, 9, 18}));
  TRect n{12, 0, 14, 1};
  MirrorRectIn(n, TRect{10, 0, 20, 5}, true);
  EXPECT_TRUE(same(n, TRect{16, 0, 18, 1}));
  TRect s{0, 0, 10, 10};
  EXPECT_TRUE(same(ShrinkRectBy(s, TRect{1, 2, 3, 4}), TRect{1, 2, 7, 6}));
  EXPECT_TRUE(same(RectsIntersection(TRect{0, 0, 5, 5}, TRect{6, 6, 9, 9}), TRect{6, 6, 5, 5}));
  EXPECT_EQ(RectWidth(TRect{5, 0, 2, 0}, true), 0);
  EXPECT_EQ(RectWidth(TRect{5, 0, 2, 0}), -3);
  EXPECT_EQ(SizeOfRect(TRect{5, 5, 2, 9}).cx, 0);
}

TEST(SystemHelpers, CaptionFontAndOptionalEntries) {
  InitGeneralHelpers();
  const int h = GetCaptionFontHeight(96);
  EXPECT_NE(h, 0);
  EXPECT_LE(h, -11);
  win::HFONT font = CreateCaptionFont(144);
  EXPECT_NE(font, nullptr);
  win::DeleteObject(font);
  EXPECT_FALSE(RunningUnderWow64());
  EXPECT_FALSE(GlowsDisabled);
  EXPECT_FALSE(IsDebuggerAttached()) << "the system tells, and no debugger runs the tests";
  DoneGeneralHelpers();
}

TEST(FileHelpers, FolderPaths) {
  EXPECT_EQ(NormalizeDirPath(u""), u"");
  EXPECT_EQ(NormalizeDirPath(u"/tmp/skins"), u"/tmp/skins/");
  EXPECT_EQ(NormalizeDirPath(u"/tmp/skins/"), u"/tmp/skins/");
  EXPECT_EQ(NormalizeDirPath(u"skins\\"), u"skins/");
  EXPECT_TRUE(DirectoryExistsEx(u"/tmp", true));
  EXPECT_FALSE(DirectoryExistsEx(u"/tmp/no-such-folder-here", true));
  EXPECT_FALSE(DirectoryExistsQuiet(u"/etc/hostname"));
  const String app = GetAppDirectory();
  ASSERT_FALSE(app.empty());
  EXPECT_EQ(app.back(), u'/');
}

TEST(FileHelpers, LinksAnswerForWhatTheyPointAt) {
  std::string base = (std::filesystem::temp_directory_path() / "links-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(base.data()));
  std::filesystem::create_directory(base + "/folder");
  std::ofstream(base + "/file") << "x";
  std::filesystem::create_symlink(base + "/folder", base + "/to-folder");
  std::filesystem::create_symlink(base + "/file", base + "/to-file");
  struct Case {
    const char* name;
    bool follow, expected;
  } cases[] = {{"/to-folder", true, true}, {"/to-folder", false, true}, {"/to-file", true, false},
               {"/to-file", false, false}, {"/file", false, false},     {"/folder", false, true}};
  for (const Case& c : cases)
    EXPECT_EQ(DirectoryExistsEx(rtl::Utf8ToString(base + c.name), c.follow), c.expected) << c.name << " " << c.follow;
  std::filesystem::remove_all(base);
}

class Anchored : public rtl::TObject {
 public:
  std::int64_t bits = 0;
};

TEST(PublishedProperties, SetElementsAreMatchedWhole) {
  static const bool registered = [] {
    forms::RegisterOrdProp<Anchored>(
        u"Anchors", forms::TTypeKind::tkSet, [](Anchored* a) { return a->bits; },
        [](Anchored* a, std::int64_t v) { a->bits = v; }, {u"akTop", u"akTopLeft", u"akLeft"});
    return true;
  }();
  ASSERT_TRUE(registered);
  Anchored a;
  a.bits = 2;  // akTopLeft only
  EXPECT_TRUE(HasPublishedProp(&a, u"Anchors"));
  EXPECT_FALSE(SetPropContains(&a, u"Anchors", u"akTop"));
  EXPECT_TRUE(SetPropContains(&a, u"Anchors", u"akTopLeft"));
  EXPECT_FALSE(ChangeSetProp(&a, u"Anchors", u"akTop", true));
  EXPECT_EQ(a.bits, 3);  // "akTop" was added although "akTopLeft" contains it
  ChangeSetProp(&a, u"Anchors", u"akTop", false);
  EXPECT_EQ(a.bits, 2);  // and only "akTop" went
  EXPECT_EQ(GetOrdPropByName(&a, u"Missing"), -1);
  SetOrdPropByName(&a, u"Missing", 5);
  EXPECT_EQ(GetObjectPropByName(&a, u"Anchors"), nullptr);
}

}  // namespace
}  // namespace skin
