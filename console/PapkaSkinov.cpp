#include "console/PapkaSkinov.h"

#include <cstdlib>

#include "platform/rtl/files.h"

namespace console {

namespace {

String Okruzhenie(const char* imya) {
  const char* v = std::getenv(imya);
  return v ? rtl::Utf8ToString(v) : String();
}

}  // namespace

std::vector<String> PapkiSkinov(const String& papkaProgrammy) {
  std::vector<String> papki{rtl::IncludeTrailingPathDelimiter(rtl::ExpandFileName(papkaProgrammy)) + u"skins/"};
  // A relative XDG_DATA_HOME is to be ignored, as the base directory rules say.
  String dannye = Okruzhenie("XDG_DATA_HOME");
  if (dannye.empty() || dannye[0] != u'/') {
    const String dom = Okruzhenie("HOME");
    dannye = dom.empty() || dom[0] != u'/' ? String() : rtl::IncludeTrailingPathDelimiter(dom) + u".local/share";
  }
  if (!dannye.empty()) papki.push_back(rtl::IncludeTrailingPathDelimiter(dannye) + u"ltr40/skins/");
  papki.push_back(u"/usr/local/share/ltr40/skins/");
  papki.push_back(u"/usr/share/ltr40/skins/");
  return papki;
}

String PapkaSkina(const std::vector<String>& papki, const String& imya) {
  for (const String& p : papki)
    if (rtl::FileExists(p + imya + u"/Options.dat") || rtl::FileExists(p + imya + u".asz")) return p;
  return papki.empty() ? String() : papki.front();
}

bool BezSkina() { return Okruzhenie("LTR40_SKIN") == u"0"; }

}  // namespace console
