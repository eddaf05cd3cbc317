// The MIME charset table: construction and lookups in both directions.
#include <gtest/gtest.h>

#include "ftp/TamrelixCharsetUtils.h"

using namespace tmx;

TEST(MimeCharsetTable, BuiltForTheSystemCodePage) {
  BuildMimeCharsetTable();
  const auto& t = MimeCharsetTable();
  ASSERT_EQ(t.size(), 80u);
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(t[i].MimeCharset), i);
  EXPECT_EQ(t[0].CodePage, 1251u);
  EXPECT_EQ(t[0].MimeName, u"windows-1251");
  EXPECT_EQ(t[1].CodePage, 65536u);
  EXPECT_EQ(t[1].MimeName, u"");
  const auto& korean = t[static_cast<std::size_t>(TMimeCharset::KOREAN_HANGUL)];
  EXPECT_EQ(korean.CodePage, 949u);
  EXPECT_EQ(korean.FriendlyName, u"Korean");
  const auto& latin1 = t[static_cast<std::size_t>(TMimeCharset::ISO_8859_1)];
  EXPECT_EQ(latin1.MimeName.substr(0, 11), u"iso-8859-1 ");
  EXPECT_NE(latin1.MimeName.find(u" csisoatin1"), std::u16string::npos);  // the alias as it has always been spelt
  FreeMimeCharsetTable();
  EXPECT_TRUE(MimeCharsetTable().empty());
}

TEST(MimeCharsetTable, CodePageToCharsetAndBack) {
  BuildMimeCharsetTable();
  const auto& t = MimeCharsetTable();
  struct {
    std::uint32_t codePage;
    TMimeCharset expected;
  } cases[] = {
      {0, TMimeCharset::CS_DEFAULT},   {708, TMimeCharset::ISO_8859_6}, {28596, TMimeCharset::ISO_8859_6},
      {1, TMimeCharset::CS_NOTMAPPED}, {65001, TMimeCharset::UTF_8},    {20866, TMimeCharset::KOI8_R},
      {866, TMimeCharset::IBM_866},    {20261, TMimeCharset::T_61},     {1251, TMimeCharset::WIN_1251},
  };
  for (auto& c : cases) EXPECT_EQ(CodePageToMimeCharset(c.codePage), c.expected) << c.codePage;
  for (std::size_t i = 2; i < t.size(); ++i)
    EXPECT_EQ(CodePageToMimeCharset(t[i].CodePage), t[i].MimeCharset) << t[i].CodePage;
  FreeMimeCharsetTable();
}
