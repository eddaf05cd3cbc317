#include "ftp/auth/TamrelixDigestAuth.h"

#include <cstdio>

#include "ftp/auth/TamrelixMD5.h"
#include "ftp/TamrelixUtils.h"

namespace tmx {
namespace {

const char16_t* const kAlgorithms[] = {u"MD5", u"MD5-sess"};
const char16_t* const kQops[] = {u"auth", u"auth-int"};

// The value after key: quoted (up to the next double quote, or the end), else unquoted up to the next comma
// or the end of the text. Empty when the key is absent. Deliberate: a last unquoted value is read to the end, not
// taken as empty: "algorithm=MD5-sess" last would otherwise be answered as MD5.
rtl::String ValueOf(const rtl::String& text, const rtl::String& key, bool quotedOnly) {
  auto p = text.find(key);
  if (p == rtl::String::npos) return {};
  p += key.size();
  if (p < text.size() && text[p] == u'"') {
    auto e = text.find(u'"', p + 1);
    return text.substr(p + 1, e == rtl::String::npos ? rtl::String::npos : e - p - 1);
  }
  if (quotedOnly) return {};
  auto e = text.find(u',', p);
  return TrimUnicode(text.substr(p, e == rtl::String::npos ? rtl::String::npos : e - p));
}

// "a,b": the preferred name when it is one of the two parts, else the first part.
void ReduceList(rtl::String& value, const rtl::String& preferred) {
  auto comma = value.find(u',');
  if (comma == rtl::String::npos) return;
  rtl::String first = TrimUnicode(value.substr(0, comma)), rest = TrimUnicode(value.substr(comma + 1));
  value = (CompareTextW(first, preferred) == 0 || CompareTextW(rest, preferred) == 0) ? preferred : first;
}

rtl::AnsiString Hex8(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

}  // namespace

void DigestParseChallenge(const rtl::String& challenge, TAuthDigestResponseInfo& info) {
  info.Nc = 0;
  info.Realm = ValueOf(challenge, u"realm=", true);
  info.Domain = ValueOf(challenge, u"domain=", true);
  info.Nonce = ValueOf(challenge, u"nonce=", true);
  info.Opaque = ValueOf(challenge, u"opaque=", true);
  // Servers write stale unquoted, as the Digest scheme defines it; a quoted value counts as well.
  info.Stale = CompareTextW(ValueOf(challenge, u"stale=", false), u"true") == 0;
  info.Algorithm = ValueOf(challenge, u"algorithm=", false);
  info.Qop = ValueOf(challenge, u"qop=", false);
}

// Deliberate: algorithm and protection names are compared without case, and the parts of a list and unquoted values are
// trimmed: the Digest scheme's tokens are case-insensitive and may be written with blanks around the commas, so a
// proxy that sends "md5" or "auth, auth-int" is answered rather than refused.
bool DigestCheckChallenge(TAuthDigestResponseInfo& info, TAuthDigestMethod preferredAlgorithm,
                          TAuthDigestQop preferredQop) {
  ReduceList(info.Algorithm, kAlgorithms[static_cast<int>(preferredAlgorithm)]);
  ReduceList(info.Qop, kQops[static_cast<int>(preferredQop)]);
  bool algorithmOk = info.Algorithm.empty() || CompareTextW(info.Algorithm, kAlgorithms[0]) == 0 ||
                     CompareTextW(info.Algorithm, kAlgorithms[1]) == 0;
  bool qopOk = info.Qop.empty() || CompareTextW(info.Qop, kQops[0]) == 0;
  return !info.Realm.empty() && algorithmOk && qopOk;
}

THashHex DigestCalcHA1(const rtl::AnsiString& algorithm, const rtl::AnsiString& user, const rtl::AnsiString& realm,
                       const rtl::AnsiString& password, const rtl::AnsiString& nonce, const rtl::AnsiString& cnonce) {
  TMD5Digest ha1 = MD5Of(user + ":" + realm + ":" + password);
  if (CompareTextW(UnicodeFromAnsi(algorithm), kAlgorithms[1]) == 0)
    ha1 = MD5Of(rtl::AnsiString(ha1.begin(), ha1.end()) + ":" + nonce + ":" + cnonce);
  return MD5DigestToHex(ha1);
}

THashHex DigestCalcResponse(const THashHex& ha1, const rtl::AnsiString& nonce, const rtl::AnsiString& nc,
                            const rtl::AnsiString& cnonce, const rtl::AnsiString& qop, const rtl::AnsiString& method,
                            const rtl::AnsiString& uri, const THashHex& entityHash) {
  rtl::AnsiString a2 = method + ":" + uri;
  if (qop == "auth-int") a2 += ":" + entityHash;
  rtl::AnsiString r = ha1 + ":" + nonce;
  if (!qop.empty()) r += ":" + nc + ":" + cnonce + ":" + qop;
  return MD5DigestToHex(MD5Of(r + ":" + MD5DigestToHex(MD5Of(a2))));
}

rtl::AnsiString DigestBuildAuthorization(const rtl::String& user, const rtl::String& password,
                                         const rtl::String& method, const rtl::String& uri,
                                         const TAuthDigestResponseInfo& info, const THashHex& entityHash) {
  rtl::AnsiString nc, cnonce;
  if (!info.Qop.empty()) {
    nc = Hex8(static_cast<std::uint32_t>(info.Nc));
    cnonce = Hex8(RandomBelow(2147483647));
  }
  auto a = [](const rtl::String& s) { return AnsiFromUnicode(s); };
  rtl::AnsiString algorithm = a(info.Algorithm), realm = a(info.Realm), nonce = a(info.Nonce), qop = a(info.Qop);
  THashHex ha1 = DigestCalcHA1(algorithm, a(user), realm, a(password), nonce, cnonce);
  THashHex response = DigestCalcResponse(ha1, nonce, nc, cnonce, qop, a(method), a(uri), entityHash);
  rtl::AnsiString v = "username=\"" + a(user) + "\",realm=\"" + realm + "\",nonce=\"" + nonce + "\",uri=\"" + a(uri) +
                      "\",response=\"" + response + "\"";
  if (!info.Opaque.empty()) v += ",opaque=\"" + a(info.Opaque) + "\"";
  if (CompareTextW(info.Algorithm, kAlgorithms[1]) == 0) v += ",algorithm=" + algorithm;
  if (!info.Qop.empty()) v += ",qop=" + qop + ",nc=" + nc + ",cnonce=\"" + cnonce + "\"";
  return v;
}

}  // namespace tmx
