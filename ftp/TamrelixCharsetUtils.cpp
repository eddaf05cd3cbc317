#include "ftp/TamrelixCharsetUtils.h"

#include "ftp/TamrelixUtils.h"

namespace tmx {
namespace {

struct Entry {
  TMimeCharset charset;
  std::uint32_t codePage;
  const char16_t* mimeName;
  const char16_t* friendlyName;
};

// Entries UTF_8 to T_61, in enumeration order.
constexpr Entry kEntries[] = {
    {TMimeCharset::UTF_8, 65001, u"utf-8", u"Unicode (UTF-8)"},
    {TMimeCharset::WIN_1250, 1250, u"windows-1250", u"Central European (Windows)"},
    {TMimeCharset::WIN_1251, 1251, u"windows-1251", u"Cyrillic (Windows)"},
    {TMimeCharset::WIN_1252, 1252, u"windows-1252", u"Western European (Windows)"},
    {TMimeCharset::WIN_1253, 1253, u"windows-1253", u"Greek (Windows)"},
    {TMimeCharset::WIN_1254, 1254, u"windows-1254", u"Turkish (Windows)"},
    {TMimeCharset::WIN_1255, 1255, u"windows-1255", u"Hebrew (Windows)"},
    {TMimeCharset::WIN_1256, 1256, u"windows-1256", u"Arabic (Windows)"},
    {TMimeCharset::WIN_1257, 1257, u"windows-1257", u"Baltic (Windows)"},
    {TMimeCharset::WIN_1258, 1258, u"windows-1258", u"Vietnamese (Windows)"},
    {TMimeCharset::ISO_8859_1, 28591,
     u"iso-8859-1 iso_8859-1:1987 iso-ir-100 iso_8859-1 latin1 l1 ibm819 cp819 csisoatin1", u"Western European (ISO)"},
    {TMimeCharset::ISO_8859_2, 28592, u"iso-8859-2 iso_8859-2:1987 iso-ir-101 iso_8859-2 latin2 l2 csisolatin2",
     u"Central European (ISO)"},
    {TMimeCharset::ISO_8859_3, 28593, u"iso-8859-3 iso_8859-3:1988 iso-ir-109 iso_8859-3 latin3 l3 csisolatin3", u""},
    {TMimeCharset::ISO_8859_4, 28594, u"iso-8859-4 iso_8859-4:1988 iso-ir-110 iso_8859-4 latin4 l4 csisolatin4",
     u"Baltic (ISO)"},
    {TMimeCharset::ISO_8859_5, 28595, u"iso-8859-5 iso_8859-5:1988 iso-ir-144 iso_8859-5 cyrillic csisolatincyrillic",
     u"Cyrillic (ISO)"},
    {TMimeCharset::ISO_8859_6, 28596,
     u"iso-8859-6 iso_8859-6:1987 iso-ir-127 iso_8859-6 ecma-114 asmo-708 arabic csisolatinarabic", u"Arabic (ISO)"},
    {TMimeCharset::ISO_8859_7, 28597,
     u"iso-8859-7 iso_8859-7:1987 iso-ir-126 iso_8859-7 elot_928 ecma-118 greek greek8 csisolatingreek",
     u"Greek (ISO)"},
    {TMimeCharset::ISO_8859_8, 28598, u"iso-8859-8 iso_8859-8:1988 iso-ir-138 iso_8859-8 hebrew csisolatinhebrew",
     u"Hebrew (ISO-Visual)"},
    {TMimeCharset::ISO_8859_8_i, 38598, u"iso-8859-8-i csiso88598i", u"Hebrew (ISO-Logical)"},
    {TMimeCharset::ISO_8859_9, 28599, u"iso-8859-9 iso_8859-9:1989 iso-ir-148 iso_8859-9 latin5 l5 csisolatin5",
     u"Turkish (ISO)"},
    {TMimeCharset::ISO_8859_13, 28603, u"iso-8859-13", u"Estonian (ISO)"},
    {TMimeCharset::ISO_8859_15, 28605, u"iso-8859-15 iso_8859-15 latin-9", u"Latin 9 (ISO)"},
    {TMimeCharset::ISO_2022_JP, 50220, u"iso-2022-jp", u""},
    {TMimeCharset::ISO_2022_JP_1, 50221, u"csiso2022jp", u""},
    {TMimeCharset::ISO_2022_JP_2, 50222, u"iso-2022-jp-2 csiso2022jp2", u""},
    {TMimeCharset::ISO_2022_KR, 50225, u"iso-2022-kr csiso2022kr", u""},
    {TMimeCharset::ISO_2022_CN, 50229, u"iso-2022-cn", u""},
    {TMimeCharset::X_CP50227, 50227, u"x-cp50227", u""},
    {TMimeCharset::EUC_JP, 51932, u"euc-jp cseucpkdfmtjapanese extended_unix_code_packed_format_for_japanese", u""},
    {TMimeCharset::GB_2312_80, 20936, u"gb_2312-80 iso-ir-58 chinese csiso58gb231280", u""},
    {TMimeCharset::GB_2312, 936, u"gb2312 csgb2312 gbk cp936 ms936 windows-936", u"Chinese Simplified (GB2312)"},
    {TMimeCharset::HZ_GB_2312, 52936, u"hz-gb-2312", u"Chinese Simplified (HZ)"},
    {TMimeCharset::GB_18030, 54936, u"gb18030", u"Chinese Simplified (GB18030)"},
    {TMimeCharset::EUC_CN, 51936, u"euc-cn", u""},
    {TMimeCharset::KOI8_R, 20866, u"koi8-r cskoi8r", u"Cyrillic (KOI8-R)"},
    {TMimeCharset::KOI8_U, 21866, u"koi8-u", u"Cyrillic (KOI8-U)"},
    {TMimeCharset::UTF_16LE, 1200, u"utf-16 utf-16le", u""},
    {TMimeCharset::UTF_16BE, 1201, u"utf-16be unicodefffe", u""},
    {TMimeCharset::UTF_7, 65000, u"utf-7 unicode-1-1-utf-7 csunicode11utf7", u"Unicode (UTF-7)"},
    {TMimeCharset::SHIFT_JIS, 932, u"shift_jis ms_kanji csshiftjis", u"Japanese (JIS)"},
    {TMimeCharset::BIG_5, 950, u"big5 csbig5 big-5 cp950", u"Chinese Traditional (Big5)"},
    {TMimeCharset::KOREAN_HANGUL, 949, u"ks_c_5601-1987 iso-ir-149 ks_c_5601-1989 ksc_5601 korean csksc56011987",
     u"Korean"},
    {TMimeCharset::EUC_KR, 51949, u"euc-kr", u"Korean (EUC)"},
    {TMimeCharset::WIN_874, 874, u"windows-874", u"Thai (Windows)"},
    {TMimeCharset::IBM_037, 37, u"ibm037 cp037 ebcdic-cp-us ebcdic-cp-ca ebcdic-cp-wt ebcdic-cp-n csibm037", u""},
    {TMimeCharset::IBM_437, 437, u"ibm437 cp437 437 cspc8codepage437", u""},
    {TMimeCharset::IBM_500, 500, u"ibm500 cp500 ebcdic-cp-be ebcdic-cp-ch csibm500", u""},
    {TMimeCharset::IBM_850, 850, u"ibm850 cp850 cspc850multilingual", u""},
    {TMimeCharset::IBM_852, 852, u"ibm852 852 cp852 cspcp852", u""},
    {TMimeCharset::IBM_855, 855, u"ibm855 cp855 855 csibm855", u""},
    {TMimeCharset::IBM_857, 857, u"ibm857 cp857 857 csibm857", u""},
    {TMimeCharset::IBM_00858, 858, u"ibm00858 ccsid00858 cp00858 pc-multilingual-850+euro", u""},
    {TMimeCharset::IBM_860, 860, u"ibm860 cp860 860 csibm860", u""},
    {TMimeCharset::IBM_861, 861, u"ibm861 cp861 861 cp-is csibm861", u""},
    {TMimeCharset::IBM_862, 862, u"ibm862 cp862 862 cspc862latinhebrew", u""},
    {TMimeCharset::IBM_863, 863, u"ibm863 cp863 863 csibm863", u""},
    {TMimeCharset::IBM_864, 864, u"ibm864 cp864 csibm864", u""},
    {TMimeCharset::IBM_865, 865, u"ibm865 cp865 865 csibm865", u""},
    {TMimeCharset::IBM_866, 866, u"ibm866 cp866 866 csibm866", u""},
    {TMimeCharset::IBM_869, 869, u"ibm869 cp869 869 cp-gr csibm869", u""},
    {TMimeCharset::IBM_870, 870, u"ibm870 cp870 ebcdic-cp-roece ebcdic-cp-yu csibm870", u""},
    {TMimeCharset::IBM_1026, 1026, u"ibm1026 cp1026 csibm1026", u""},
    {TMimeCharset::IBM_01047, 1047, u"ibm1047 ibm-1047", u""},
    {TMimeCharset::IBM_01140, 1140, u"ibm01140 ccsid01140 cp01140 ebcdic-us-37+euro", u""},
    {TMimeCharset::IBM_01141, 1141, u"ibm01141 ccsid01141 cp01141 ebcdic-de-273+euro", u""},
    {TMimeCharset::IBM_01142, 1142, u"ibm01142 ccsid01142 cp01142 ebcdic-dk-277+euro ebcdic-no-277+euro", u""},
    {TMimeCharset::IBM_01143, 1143, u"ibm01143 ccsid01143 cp01143 ebcdic-fi-278+euro ebcdic-se-278+euro", u""},
    {TMimeCharset::IBM_01144, 1144, u"ibm01144 ccsid01144 cp01144 ebcdic-it-280+euro", u""},
    {TMimeCharset::IBM_01145, 1145, u"ibm01145 ccsid01145 cp01145 ebcdic-es-284+euro", u""},
    {TMimeCharset::IBM_01146, 1146, u"ibm01146 ccsid01146 cp01146 ebcdic-gb-285+euro", u""},
    {TMimeCharset::IBM_01147, 1147, u"ibm01147 ccsid01147 cp01147 ebcdic-fr-297+euro", u""},
    {TMimeCharset::IBM_01148, 1148, u"ibm01148 ccsid01148 cp01148 ebcdic-international-500+euro", u""},
    {TMimeCharset::IBM_01149, 1149, u"ibm01149 ccsid01149 cp01149 ebcdic-is-871+euro", u""},
    {TMimeCharset::MACINTOSH, 10000, u"macintosh mac csmacintosh", u""},
    {TMimeCharset::UTF_32LE, 12000, u"utf-32 utf-32le", u""},
    {TMimeCharset::UTF_32BE, 12001, u"utf-32be", u""},
    {TMimeCharset::US_ASCII, 20127,
     u"us-ascii ascii us ansi_x3.4-1968 iso-ir-6 ansi_x3.4-1986 iso_646.irv:1991 iso646-us ibm367 cp367 csascii", u""},
    {TMimeCharset::T_61, 20261, u"t.61-8bit t.61-7bit iso-ir-103 iso-ir-102 csiso103t618bit csiso102t617bit", u""},
};
static_assert(std::size(kEntries) == static_cast<std::size_t>(TMimeCharset::CS_LAST_ITEM) - 2);

std::vector<TCharsetInfo>& Table() {
  static std::vector<TCharsetInfo> table;
  return table;
}

}  // namespace

const std::vector<TCharsetInfo>& MimeCharsetTable() { return Table(); }

void BuildMimeCharsetTable() {
  std::uint32_t systemCodePage = SystemAnsiCodePage();
  auto& t = Table();
  t.clear();
  t.push_back({TMimeCharset::CS_DEFAULT, systemCodePage, u"dummy", u""});
  t.push_back({TMimeCharset::CS_NOTMAPPED, 65536, u"", u""});  // no real code page
  for (const Entry& e : kEntries) t.push_back({e.charset, e.codePage, e.mimeName, e.friendlyName});
  TMimeCharset own = CodePageToMimeCharset(systemCodePage);
  if (own != TMimeCharset::CS_DEFAULT) t[0].MimeName = t[static_cast<std::size_t>(own)].MimeName;
}

void FreeMimeCharsetTable() { Table().clear(); }

TMimeCharset CodePageToMimeCharset(std::uint32_t codePage) {
  if (codePage == 0) return TMimeCharset::CS_DEFAULT;
  if (codePage == 708) return TMimeCharset::ISO_8859_6;  // ASMO-708
  for (const Entry& e : kEntries)
    if (e.codePage == codePage) return e.charset;
  return TMimeCharset::CS_NOTMAPPED;
}

}  // namespace tmx
