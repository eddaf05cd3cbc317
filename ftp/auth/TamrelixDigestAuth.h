#pragma once
// HTTP Digest access authentication (RFC 2617: MD5 and MD5-sess, quality of protection "auth") for answering
// a proxy's "Proxy-Authenticate: Digest" challenge.
#include <cstdint>

#include "platform/rtl/types.h"

namespace tmx {

using THashHex = rtl::AnsiString;  // hexadecimal entity hash

struct TAuthDigestResponseInfo {
  std::int32_t Nc = 0;
  rtl::String Realm, Qop, Algorithm, Nonce, Opaque, Domain;
  bool Stale = false;
};

enum class TAuthDigestMethod { MD5 = 0, MD5Sess = 1 };
enum class TAuthDigestQop { Auth = 0, AuthInt = 1 };

// Parses the challenge text that follows "Digest". Keys are found by case-sensitive search.
void DigestParseChallenge(const rtl::String& challenge, TAuthDigestResponseInfo& info);
// Reduces comma lists of Algorithm and Qop to one name and tells whether the challenge can be answered.
bool DigestCheckChallenge(TAuthDigestResponseInfo& info, TAuthDigestMethod preferredAlgorithm = TAuthDigestMethod::MD5,
                          TAuthDigestQop preferredQop = TAuthDigestQop::Auth);
THashHex DigestCalcHA1(const rtl::AnsiString& algorithm, const rtl::AnsiString& user, const rtl::AnsiString& realm,
                       const rtl::AnsiString& password, const rtl::AnsiString& nonce, const rtl::AnsiString& cnonce);
THashHex DigestCalcResponse(const THashHex& ha1, const rtl::AnsiString& nonce, const rtl::AnsiString& nc,
                            const rtl::AnsiString& cnonce, const rtl::AnsiString& qop, const rtl::AnsiString& method,
                            const rtl::AnsiString& uri, const THashHex& entityHash);
// The header value after "Proxy-Authorization: Digest ". The client nonce comes from RandomBelow.
rtl::AnsiString DigestBuildAuthorization(const rtl::String& user, const rtl::String& password,
                                         const rtl::String& method, const rtl::String& uri,
                                         const TAuthDigestResponseInfo& info, const THashHex& entityHash);

}  // namespace tmx
