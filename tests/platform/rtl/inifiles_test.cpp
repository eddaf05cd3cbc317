#include "platform/rtl/inifiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "tests/platform/rtl/support/rtl_fixture.h"

using namespace rtl;

namespace {
std::atomic<std::size_t> gAllocations{0};
}  // namespace

// Counted, so that a test can tell whether the file makes a string of its own for each name and value it holds (the
// library's own delete frees what malloc gave).
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

namespace {

std::unique_ptr<TMemIniFile> MakeIni(const String& text, bool caseSensitive) {
  auto ini = std::make_unique<TMemIniFile>();
  ini->SetCaseSensitive(caseSensitive);
  TStringList list;
  list.SetText(text);
  ini->SetStrings(&list);
  return ini;
}

}  // namespace

TEST(MemIniFile, KeepsOrderDuplicatesAndComments) {
  TMemIniFile ini;
  TStringList list;
  list.SetText(u"stray=1\r\n[B]\r\n; note\r\n  K=1  \r\nK=2\r\nX=a=b\r\n\r\n[A]\r\nv=$1F\r\n[B]\r\nL=3\r\n");
  ini.SetStrings(&list);
  TStringList out;
  ini.ReadSections(&out);
  EXPECT_EQ(out.Text(), u"B\r\nA\r\n");  // a repeated section continues the first
  ini.ReadSection(u"B", &out);
  EXPECT_EQ(out.Text(), u"K\r\nK\r\nX\r\nL\r\n");
  EXPECT_EQ(ini.ReadString(u"B", u"K", u"?"), u"1");  // the first of two wins
  EXPECT_EQ(ini.ReadString(u"B", u"X", u"?"), u"a=b");
  EXPECT_EQ(ini.ReadInteger(u"A", u"v", 0), 31);
  EXPECT_EQ(ini.ReadInteger(u"A", u"missing", -7), -7);
  EXPECT_FALSE(ini.ValueExists(u"B", u"stray"));
  String names;
  for (const TMemIniFile::Section& s : ini.Sections()) names.append(s.name).append(u"|");
  EXPECT_EQ(names, u"B|A|");
  EXPECT_EQ(ini.Sections()[0].lines.size(), 4u);
}

TEST(MemIniFile, CaseSensitivityOfNames) {
  const String text = u"[Sec]\nKey=1\n";
  auto exact = MakeIni(text, true);
  EXPECT_EQ(exact->ReadString(u"Sec", u"KEY", u"?"), u"?");
  EXPECT_FALSE(exact->SectionExists(u"SEC"));
  auto loose = MakeIni(text, false);
  EXPECT_EQ(loose->ReadString(u"SEC", u"key", u"?"), u"1");
}

TEST(MemIniFile, WritesAndErases) {
  auto owned = MakeIni(u"[A]\nk=1\n", true);
  TMemIniFile& ini = *owned;
  ini.WriteString(u"A", u"k", u"2");
  ini.WriteInteger(u"N", u"i", 5);
  ini.WriteBool(u"N", u"b", true);
  EXPECT_EQ(ini.ReadString(u"A", u"k", u""), u"2");
  EXPECT_EQ(ini.ReadInteger(u"N", u"i", 0), 5);
  EXPECT_TRUE(ini.ReadBool(u"N", u"b", false));
  EXPECT_FALSE(ini.ReadBool(u"N", u"text", false));
  ini.DeleteKey(u"N", u"i");
  EXPECT_FALSE(ini.ValueExists(u"N", u"i"));
  ini.EraseSection(u"A");
  TStringList out;
  ini.GetStrings(&out);
  EXPECT_EQ(out.Text(), u"[N]\r\nb=1\r\n\r\n");
}

// Lookups go through an index of sections and names: it must follow every change of the text and of the mode.
TEST(MemIniFile, LookupsFollowWritesDeletionsAndModeChanges) {
  auto owned = MakeIni(u"[A]\na=1\n[B]\nk=1\nK=2\nm=3\n[C]\nc=3\n", false);
  TMemIniFile& ini = *owned;
  ini.EraseSection(u"a");  // the sections after it move up
  EXPECT_FALSE(ini.SectionExists(u"A"));
  EXPECT_EQ(ini.ReadString(u"B", u"m", u"?"), u"3");
  EXPECT_EQ(ini.ReadString(u"c", u"C", u"?"), u"3");
  ini.DeleteKey(u"B", u"K");  // without case both lines go, and the line after them moves up
  EXPECT_FALSE(ini.ValueExists(u"B", u"k"));
  EXPECT_EQ(ini.ReadString(u"B", u"m", u"?"), u"3");
  ini.WriteString(u"A", u"a", u"new");  // a section made again goes last
  ini.WriteString(u"b", u"K", u"4");    // continues B
  ini.WriteString(u"B", u"m", u"5");    // replaces in place
  TStringList out;
  ini.GetStrings(&out);
  EXPECT_EQ(out.Text(), u"[B]\r\nm=5\r\nK=4\r\n\r\n[C]\r\nc=3\r\n\r\n[A]\r\na=new\r\n\r\n");
  ini.SetCaseSensitive(true);
  EXPECT_EQ(ini.ReadString(u"B", u"K", u"?"), u"4");
  EXPECT_EQ(ini.ReadString(u"B", u"k", u"?"), u"?");
  EXPECT_FALSE(ini.SectionExists(u"b"));
  ini.Clear();
  EXPECT_FALSE(ini.SectionExists(u"B"));
  EXPECT_EQ(ini.ReadString(u"B", u"m", u"?"), u"?");

  // Names that differ in case only are two names with case and one without: the first line then wins.
  auto both = MakeIni(u"[S]\nk=1\nK=2\n[s]\nk=3\n", true);
  EXPECT_EQ(both->ReadString(u"S", u"K", u"?"), u"2");
  EXPECT_EQ(both->ReadString(u"s", u"k", u"?"), u"3");
  both->SetCaseSensitive(false);
  EXPECT_EQ(both->ReadString(u"S", u"K", u"?"), u"1");
  EXPECT_EQ(both->ReadString(u"s", u"k", u"?"), u"1");
  both->DeleteKey(u"S", u"k");
  EXPECT_EQ(both->ReadString(u"s", u"k", u"?"), u"?");  // the section S comes first; its lines are gone
}

// A section found once and its keys read by view give what the named reads give, in both modes, with the first of
// two lines winning and lines trimmed of tabs and control characters as of spaces.
TEST(MemIniFile, SectionReadsGiveWhatNamedReadsGive) {
  const String text = u"[Sec]\n\tKey=1\x01\nKEY=2\n\x7F=del\n[Other]\nkey=3\n";
  struct Case {
    bool caseSensitive;
    const char16_t *section, *key, *value;  // value null: no such section or key
  };
  const Case cases[] = {
      {false, u"SEC", u"key", u"1"},   {false, u"sec", u"KEY", u"1"},     {false, u"Other", u"Key", u"3"},
      {false, u"Sec", u"Ke", nullptr}, {false, u"Nope", u"key", nullptr}, {true, u"Sec", u"Key", u"1"},
      {true, u"Sec", u"KEY", u"2"},    {true, u"Sec", u"key", nullptr},   {true, u"SEC", u"Key", nullptr},
      {true, u"Sec", u"\x7F", u"del"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.caseSensitive ? "exact " : "loose ") << rtl::StringToUtf8(c.section) << "/"
                                    << rtl::StringToUtf8(c.key));
    auto ini = MakeIni(text, c.caseSensitive);
    const std::u16string_view* value = TMemIniFile::FindValue(ini->FindSection(c.section), c.key);
    ASSERT_EQ(value != nullptr, c.value != nullptr);
    if (!value) continue;
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(ini->ReadString(c.section, c.key, u"?"), c.value);
  }
}

// The text read from a stream or a file is split and read in place: it must give what the same bytes give read as a
// string list's lines, whatever the line ends, the encoding, the kind of stream or the length. A file's bytes are
// widened where they were read, in the block of their text, many at a time: the texts of every length around those
// blocks, of ASCII runs and runs of the upper half, and texts of nothing or only a byte order mark.
TEST(MemIniFile, ReadsTextAsItsLinesRead) {
  std::vector<std::string> texts = {
      "stray=1\r\n[B]\r\n; note\r\n  K=1  \r\nK=2\r\nX=a=b\r\n\r\n[A]\r\nv=$1F\r\n[b]\r\nL=3\r\nnoequals\r\n",
      "[Mixed]\rcr=1\rlf=2\ncrlf=3\r\n\n\r[Last]\r\n  \tend = no newline ",
      // Names and values past a block of eight units, '=' in a header, a comment and a value, a section met again
      // after another's lines.
      "  [S=1]  \r\na name of more than eight units = a value = with another\r\n=no name\r\n \t \r\n\t; note = no\r\n"
      "k=\r\n[T]\nlonger name\twith a tab=v\r[s=1]\nagain=2\r\nlast=a line without an end=",
      "\xEF\xBB\xBF[UTF8]\r\n\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87=\xD0\x97\xD0\xBD\xD0\xB0\xD1\x87\r\n",
      std::string("\xFF\xFE[\0W\0]\0\r\0\n\0k\0=\0\x16\x04\n\0", 20),
      "[1251]\r\n\xCA\xEB\xFE\xF7=\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5 \xE4\xEB\xE8\xED\xED\xEE\xE5 \xE8 \xE4\xE0\xEB\xFC\xF8\xE5\r\n",
      "",
      "\xEF\xBB\xBF",
      "\xFF\xFE",
  };
  // Blocks of 32 all ASCII at 0 and 96, and both kinds of block last or next to last.
  for (std::size_t length = 1; length <= 160; ++length) {
    std::string text = "[S]\r\nk=";
    for (std::size_t at = text.size(); at < length; ++at)
      text += at % 96 >= 40 && at % 96 < 72 ? static_cast<char>(0xC0 + at % 64) : static_cast<char>('a' + at % 26);
    text.resize(length);
    texts.push_back(text);
  }
  rtl_test::TempFolder folder("inifiles");
  const String file = AnsiToString(folder.path() + "/options.ini", CP_UTF8);
  for (const std::string& bytes : texts) {
    SCOPED_TRACE(bytes);
    TStringList lines;
    TMemoryStream listBytes;
    listBytes.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    listBytes.SetPosition(0);
    lines.LoadFromStream(&listBytes);
    TMemIniFile expected;
    expected.SetStrings(&lines);
    TStringList want;
    expected.GetStrings(&want);
    ASSERT_EQ(want.Count() == 0, bytes.find(']') == std::string::npos);

    // From a stream in memory, from the position it is at.
    TMemoryStream memory;
    memory.WriteBuffer("skip", 4);
    memory.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    memory.SetPosition(4);
    TMemIniFile fromMemory;
    fromMemory.LoadFromStream(&memory);
    EXPECT_EQ(memory.Position(), memory.Size());
    TStringList got;
    fromMemory.GetStrings(&got);
    EXPECT_EQ(got.Text(), want.Text());

    // From a file.
    {
      TFileStream out(file, fmCreate);
      out.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    }
    TMemIniFile fromFile(file);
    fromFile.GetStrings(&got);
    EXPECT_EQ(got.Text(), want.Text());
  }
}

// A section of many lines is indexed by name; a section of few is looked through. Both must find the first of a
// name in either mode, through writes and deletions that take a section across the line count that indexes it.
TEST(MemIniFile, SectionsOfManyAndFewLinesFindTheFirstOfAName) {
  for (int keys : {3, 8, 9, 40}) {
    SCOPED_TRACE(keys);
    String text = u"[S]\n";
    for (int i = 0; i < keys; ++i) text += u"Key" + IntToStr(i) + u"=" + IntToStr(i) + u"\n";
    text += u"KEY0=upper\nkey1=lower\n";
    auto ini = MakeIni(text, true);
    // Each line reads what a lookup of its name reads, whether the lines before it are looked through or looked up.
    const auto eachLineReadsItsName = [&] {
      const TMemIniFile::Section* s = ini->FindSection(u"S");
      for (std::size_t at = 0; at < s->lines.size(); ++at)
        EXPECT_EQ(TMemIniFile::ValueReadAt(s, at), TMemIniFile::FindValue(s, s->lines[at].name)) << at;
    };
    eachLineReadsItsName();
    for (int i = 0; i < keys; ++i) EXPECT_EQ(ini->ReadString(u"S", u"Key" + IntToStr(i), u"?"), IntToStr(i));
    EXPECT_EQ(ini->ReadString(u"S", u"KEY0", u"?"), u"upper");
    EXPECT_EQ(ini->ReadString(u"S", u"KEY1", u"?"), u"?");
    EXPECT_EQ(ini->ReadString(u"S", u"Key" + IntToStr(keys), u"?"), u"?");
    ini->SetCaseSensitive(false);
    eachLineReadsItsName();
    EXPECT_EQ(ini->ReadString(u"s", u"KEY0", u"?"), u"0");
    EXPECT_EQ(ini->ReadString(u"S", u"KEY1", u"?"), u"1");
    ini->DeleteKey(u"S", u"key0");  // both lines of the name go
    EXPECT_FALSE(ini->ValueExists(u"S", u"Key0"));
    EXPECT_EQ(ini->ReadString(u"S", u"key1", u"?"), u"1");
    ini->DeleteKey(u"S", u"Key1");
    for (int i = 2; i < keys; ++i) EXPECT_EQ(ini->ReadString(u"S", u"KEY" + IntToStr(i), u"?"), IntToStr(i));
    for (int i = 0; i < 12; ++i) ini->WriteString(u"S", u"new" + IntToStr(i), IntToStr(i));
    ini->WriteString(u"S", u"NEW3", u"again");  // replaces in place
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(ini->ReadString(u"S", u"New" + IntToStr(i), u"?"), i == 3 ? u"again" : IntToStr(i));
    EXPECT_EQ(*TMemIniFile::FindValue(ini->FindSection(u"s"), u"new11"), u"11");
  }
}

// Names and values are kept as views of the text read or of the file's own blocks, not in a string each: reading a
// file, walking its sections and lines and finding its values make a number of allocations that does not grow with
// its lines, however long their names and values.
TEST(MemIniFile, HoldsNamesAndValuesWithoutAStringEach) {
  auto allocations = [](int lines) {
    std::string text = "[A section of a long name]\r\n";
    for (int i = 0; i < lines; ++i)
      text += "Key of a long name " + std::to_string(i) + "=a value longer than a string holds in place\r\n";
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    stream.SetPosition(0);
    const std::size_t before = gAllocations;
    TMemIniFile ini;
    ini.LoadFromStream(&stream);
    std::size_t found = 0;
    for (const TMemIniFile::Section& s : ini.Sections())
      for (const TMemIniFile::Line& l : s.lines)
        found += TMemIniFile::FindValue(ini.FindSection(s.name), l.name) != nullptr;
    EXPECT_EQ(found, static_cast<std::size_t>(lines));
    return gAllocations - before;
  };
  EXPECT_LT(allocations(1000), allocations(10) + 50);
}

// The lines and headers of a text read get their room at once, not a block grown as they are met: reading makes as
// many allocations for a thousand lines as for ten, whatever the line ends and however the lines fall in sections.
TEST(MemIniFile, ReadingMakesAsManyAllocationsForAnyNumberOfLines) {
  const struct {
    const char* what;
    std::string (*lines)(int count);
  } shapes[] = {
      {"lines of one section",
       [](int count) {
         std::string text = "[Section]\r\n";
         for (int i = 0; i < count; ++i) text += "Key" + std::to_string(i) + "=value\r\n";
         return text;
       }},
      {"sections of a line each, lone line ends",
       [](int count) {
         std::string text;
         for (int i = 0; i < count; ++i) text += "[Section" + std::to_string(i) + "]\nKey=value\r";
         return text;
       }},
      {"two sections met again and again",
       [](int count) {
         std::string text;
         for (int i = 0; i < count; ++i)
           text += "[A]\nKey" + std::to_string(i) + "=1\n[B]\nKey" + std::to_string(i) + "=2\n";
         return text;
       }},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const auto allocations = [&](int count) {
      const std::string text = shape.lines(count);
      TMemoryStream stream;
      stream.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
      stream.SetPosition(0);
      TMemIniFile ini;
      const std::size_t before = gAllocations;
      ini.LoadFromStream(&stream);
      return gAllocations - before;
    };
    EXPECT_EQ(allocations(1000), allocations(10));
  }
}

// Values written over and over, and lines and sections removed, leave text no name or value views; the file
// compacts its blocks as that text adds up. Every name and value must still read as written, in order.
TEST(MemIniFile, ValuesWrittenOverAndOverReadAsWritten) {
  auto ini = MakeIni(u"[Kept]\nfirst=a value of the lines set\n[Gone]\nx=1\n", false);
  String expected;
  for (int round = 0; round < 300; ++round)
    for (int k = 0; k < 4; ++k)
      ini->WriteString(u"Written", u"key number " + IntToStr(k), u"round " + IntToStr(round) + String(k * 20, u'x'));
  ini->WriteString(u"kept", u"second", u"a value written after the lines set");
  ini->EraseSection(u"gone");
  for (int k = 0; k < 50; ++k) ini->WriteString(u"Many", u"key " + IntToStr(k), String(100, u'a' + k % 26));
  for (int k = 0; k < 50; k += 2) ini->DeleteKey(u"Many", u"KEY " + IntToStr(k));
  expected =
      u"[Kept]\r\nfirst=a value of the lines set\r\nsecond=a value written after the lines set\r\n\r\n[Written]\r\n";
  for (int k = 0; k < 4; ++k) expected += u"key number " + IntToStr(k) + u"=round 299" + String(k * 20, u'x') + u"\r\n";
  expected += u"\r\n[Many]\r\n";
  for (int k = 1; k < 50; k += 2) expected += u"key " + IntToStr(k) + u"=" + String(100, u'a' + k % 26) + u"\r\n";
  expected += u"\r\n";
  TStringList out;
  ini->GetStrings(&out);
  EXPECT_EQ(out.Text(), expected);
  EXPECT_EQ(ini->ReadString(u"WRITTEN", u"Key Number 3", u"?"), u"round 299" + String(60, u'x'));
}
