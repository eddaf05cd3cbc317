#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "tests/platform/rtl/support/rtl_fixture.h"

namespace rtl {
namespace {

using rtl_test::ExpectRaises;

std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(StringToUtf8(list[i]));
  return out;
}

void Fill(TStrings& list, std::initializer_list<const char*> lines) {
  for (const char* s : lines) list.Add(U(s));
}

TEST(StringListTest, IndexErrorsNameTheIndex) {
  TStringList list;
  Fill(list, {"a", "b"});
  struct Case {
    std::function<void()> op;
    const char16_t* message;
  };
  const Case cases[] = {
      {[&] { list.Strings(-1); }, u"Индекс списка вне допустимых границ (-1)"},
      {[&] { list.Strings(2); }, u"Индекс списка вне допустимых границ (2)"},
      {[&] { list.SetStrings(2, u"x"); }, u"Индекс списка вне допустимых границ (2)"},
      {[&] { list.Objects(5); }, u"Индекс списка вне допустимых границ (5)"},
      {[&] { list.Delete(2); }, u"Индекс списка вне допустимых границ (2)"},
      {[&] { list.Insert(3, u"x"); }, u"Индекс списка вне допустимых границ (3)"},
      {[&] { list.Exchange(0, 9); }, u"Индекс списка вне допустимых границ (9)"},
      {[&] { list.Names(2); }, u"Индекс списка вне допустимых границ (2)"},
  };
  for (const Case& c : cases) ExpectRaises<EStringListError>(c.op, c.message);
  EXPECT_THAT(Lines(list), ::testing::ElementsAre("a", "b"));
}

TEST(StringListTest, SortedListOrdersCaseInsensitivelyWithCyrillicAfterLatin) {
  TStringList list;
  list.SetSorted(true);
  Fill(list, {"вега", "Beta", "ГАММА", "alpha", "Альфа", "бета", "10", "2"});
  EXPECT_THAT(Lines(list), ::testing::ElementsAre("10", "2", "alpha", "Beta", "Альфа", "бета", "вега", "ГАММА"));
  EXPECT_EQ(list.IndexOf(u"АЛЬФА"), 4);
  EXPECT_EQ(list.IndexOf(u"дельта"), -1);
  int at = -1;
  EXPECT_FALSE(list.Find(U("гамма0"), at));
  EXPECT_EQ(at, 8);

  // Case decides only between equal texts, lower case first.
  TStringList cs;
  cs.SetCaseSensitive(true);
  cs.SetDuplicates(dupAccept);
  cs.SetSorted(true);
  Fill(cs, {"B", "a", "A", "b", "Я", "я"});
  EXPECT_THAT(Lines(cs), ::testing::ElementsAre("a", "A", "b", "B", "я", "Я"));
  EXPECT_EQ(cs.IndexOf(u"A"), 1);
}

TEST(StringListTest, SortedListRulesAndDuplicates) {
  TStringList list;
  Fill(list, {"b", "a"});
  list.SetSorted(true);  // sorts what is there
  EXPECT_THAT(Lines(list), ::testing::ElementsAre("a", "b"));
  ExpectRaises<EStringListError>([&] { list.Insert(0, u"c"); }, u"Операция недопустима для отсортированного списка");
  ExpectRaises<EStringListError>([&] { list.SetStrings(0, u"c"); },
                                 u"Операция недопустима для отсортированного списка");

  TObject marker;
  list.AddObject(u"A", &marker);  // dupIgnore: the existing entry stays as it was
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Objects(0), nullptr);
  list.SetDuplicates(dupError);
  ExpectRaises<EStringListError>([&] { list.Add(u"B"); }, u"Список строк не допускает повторов");
  list.SetDuplicates(dupAccept);
  EXPECT_EQ(list.Add(u"B"), 1);
  EXPECT_EQ(list.Count(), 3);
}

TEST(StringListTest, CustomSortAndUnsortedIndexOf) {
  TStringList list;
  Fill(list, {"ccc", "a", "bb", "A"});
  EXPECT_EQ(list.IndexOf(u"a"), 1);  // first match, any case
  list.CustomSort([](TStringList* l, int i, int j) {
    return static_cast<int>(l->Strings(i).size()) - static_cast<int>(l->Strings(j).size());
  });
  EXPECT_THAT(Lines(list), ::testing::ElementsAre("a", "A", "bb", "ccc"));
}

// SetText and a split of the same text's bytes (a received listing is split before it is converted) give the
// same lines.
TEST(StringListTest, TextJoinsWithCrLfAndSplitsOnEveryBreak) {
  using namespace std::string_literals;
  struct Case {
    String text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {u"", {}},
      {u"a", {"a"}},
      {u"a\r\nb\r\n", {"a", "b"}},
      {u"a\nb", {"a", "b"}},
      {u"a\rb\r", {"a", "b"}},
      {u"a\r\n\r\nb", {"a", "", "b"}},
      {u"a\n\nb", {"a", "", "b"}},
      {u"a\n\rb", {"a", "", "b"}},
      {u"\r\n", {""}},
      {u"x\r\r\ny", {"x", "", "y"}},
      {u"nul\0inside"s, {"nul\0inside"s}},
      {u"\n\n", {"", ""}},
      {u"\r", {""}},
      {u"ends\r\n\r", {"ends", ""}},
      // Long lines, breaks at every place within a word of four characters, and other characters below the space.
      {u"line one\tis\x0B long\nline two\x0C\rthree\r\nfour\x0E\x1F\r\n\r\n\n12\n\x01\x02\x03\x04\x05\r",
       {"line one\tis\x0B long", "line two\x0C", "three", "four\x0E\x1F", "", "", "12", "\x01\x02\x03\x04\x05"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << StringToUtf8(c.text);
    std::vector<std::string> bytes;
    const std::string utf8 = StringToUtf8(c.text);
    ForEachLine(std::string_view(utf8), [&](std::string_view line) { bytes.emplace_back(line); });
    EXPECT_EQ(bytes, c.lines) << utf8;
  }
  TStringList list;
  Fill(list, {"one", "", "три"});
  EXPECT_EQ(list.Text(), U("one\r\n\r\nтри\r\n"));
}

TEST(StringListTest, NamesAndValues) {
  TStringList list;
  Fill(list, {"Host=ftp.example", "Port=21", "Path=a=b", "NoSeparator", "=anonymous"});
  EXPECT_EQ(list.Values(u"port"), u"21");
  EXPECT_EQ(list.Values(u"Path"), u"a=b");
  EXPECT_EQ(list.Values(u"NoSeparator"), u"");
  EXPECT_EQ(list.IndexOfName(u"HOST"), 0);
  EXPECT_EQ(list.IndexOfName(u""), 4);
  EXPECT_EQ(list.Names(3), u"");
  EXPECT_EQ(list.ValueFromIndex(3), u"");
  EXPECT_EQ(list.ValueFromIndex(4), u"anonymous");

  list.SetValues(u"Port", u"2121");
  list.SetValues(u"User", u"guest");
  list.SetValues(u"Host", u"");  // an empty value removes the pair
  list.SetValueFromIndex(0, u"990");
  EXPECT_THAT(Lines(list), ::testing::ElementsAre("Port=990", "Path=a=b", "NoSeparator", "=anonymous", "User=guest"));
}

TEST(StringListTest, CommaAndDelimitedText) {
  TStringList list;
  Fill(list, {"a", "b c", "x\"y", "", "z"});
  EXPECT_EQ(list.CommaText(), U("a,\"b c\",\"x\"\"y\",,z"));

  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"", {}},
      {"a,b", {"a", "b"}},
      {"  a , \"b c\" ,d,", {"a", "b c", "d", ""}},
      {"one two", {"one", "two"}},
      {"\"x\"\"y\",\"unterminated", {"x\"y", "unterminated"}},
      {"\"\"", {""}},
  };
  for (const Case& c : cases) {
    list.SetCommaText(U(c.text));
    EXPECT_EQ(Lines(list), c.items) << c.text;
  }
  list.Clear();
  list.Add(u"");
  EXPECT_EQ(list.CommaText(), u"\"\"");

  list.SetDelimiter(u';');
  list.SetStrictDelimiter(true);
  list.SetDelimitedText(u"a b; c;");
  EXPECT_THAT(Lines(list), ::testing::ElementsAre("a b", " c", ""));
  EXPECT_EQ(list.DelimitedText(), u"a b; c;");
}

TEST(StringListTest, ChangeEventsAreBracketedByUpdates) {
  TStringList list;
  std::string log;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    log += '<';
  };
  list.OnChange = [&](TObject*) { log += '>'; };
  list.Add(u"a");
  list.BeginUpdate();
  list.Add(u"b");
  list.Add(u"c");
  list.Delete(0);
  list.EndUpdate();
  list.SetText(u"x\r\ny");
  EXPECT_EQ(log, "<><><>");
}

TEST(StringListTest, AssignAddStringsAndOwnedObjects) {
  static int freed = 0;
  struct TCounted : TObject {
    ~TCounted() override { ++freed; }
  };
  TStringList source;
  TObject tag;
  source.AddObject(u"a", &tag);
  source.Add(u"b");
  TStringList copy;
  copy.Add(u"old");
  copy.Assign(&source);
  EXPECT_THAT(Lines(copy), ::testing::ElementsAre("a", "b"));
  EXPECT_EQ(copy.Objects(0), &tag);
  copy.AddStrings(&source);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.IndexOfObject(&tag), 0);
  EXPECT_TRUE(source.Equals(&source));
  EXPECT_FALSE(source.Equals(&copy));

  {
    TStringList owner;
    owner.SetOwnsObjects(true);
    owner.AddObject(u"1", new TCounted);
    owner.AddObject(u"2", new TCounted);
    owner.AddObject(u"3", new TCounted);
    owner.Delete(0);
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 3);
}

TEST(StringListTest, StreamsReadTheBomAndKeepTheEncoding) {
  struct Case {
    std::string bytes;
    TTextEncoding encoding;
  };
  const Case cases[] = {
      {"\xD2\xE5\xF1\xF2\r\n\xCB\xD2\xD0", TTextEncoding::Ansi},
      {"\xEF\xBB\xBF\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\n\xD0\x9B\xD0\xA2\xD0\xA0", TTextEncoding::UTF8},
      {std::string("\xFF\xFE\x22\x04\x35\x04\x41\x04\x42\x04\r\0\x1B\x04\x22\x04\x20\x04", 18), TTextEncoding::Unicode},
      {std::string("\xFE\xFF\x04\x22\x04\x35\x04\x41\x04\x42\0\r\x04\x1B\x04\x22\x04\x20", 18),
       TTextEncoding::BigEndianUnicode},
  };
  for (const Case& c : cases) {
    TStringStream in(c.bytes);
    TStringList list;
    list.LoadFromStream(&in);
    EXPECT_THAT(Lines(list), ::testing::ElementsAre("Тест", "ЛТР")) << c.bytes;
    EXPECT_EQ(list.Encoding(), c.encoding);
    TStringStream out;
    list.SaveToStream(&out);
    TStringList again;
    out.SetPosition(0);
    again.LoadFromStream(&out);
    EXPECT_EQ(again.Text(), list.Text());
    EXPECT_EQ(again.Encoding(), c.encoding);
  }
  // A character 1251 cannot hold survives a save in UTF-8.
  TStringList list;
  list.Add(u"\u20AC\u4E2D");
  TStringStream out;
  list.SaveToStream(&out, TTextEncoding::UTF8);
  EXPECT_EQ(out.DataString(), "\xEF\xBB\xBF\xE2\x82\xAC\xE4\xB8\xAD\r\n");
  TStringStream odd(std::string("\xFF\xFE\x41\x00\x42", 5));
  list.LoadFromStream(&odd);
  EXPECT_EQ(list.Text(), u"A\uFFFD\r\n");
}

}  // namespace
}  // namespace rtl
