// Base64, HTTP Digest and NTLM answers against the published examples.
#include <gtest/gtest.h>

#include <string>

#include "ftp/auth/TamrelixDigestAuth.h"
#include "ftp/TamrelixMimeUtils.h"
#include "ftp/auth/TamrelixNtlmMsgs.h"

using namespace tmx;

namespace {

std::string Hex(const std::string& s) {
  static const char d[] = "0123456789abcdef";
  std::string h;
  for (unsigned char b : s) {
    h += d[b >> 4];
    h += d[b & 15];
  }
  return h;
}

rtl::String Wide(const std::string& ascii) { return rtl::String(ascii.begin(), ascii.end()); }

std::uint32_t U32(const std::string& m, std::size_t at) {
  return std::uint8_t(m[at]) | std::uint8_t(m[at + 1]) << 8 | std::uint8_t(m[at + 2]) << 16 |
         std::uint32_t(std::uint8_t(m[at + 3])) << 24;
}
std::uint16_t U16(const std::string& m, std::size_t at) {
  return std::uint16_t(std::uint8_t(m[at]) | std::uint8_t(m[at + 1]) << 8);
}
// The bytes a buffer field of a message points at.
std::string Field(const std::string& m, std::size_t at) { return m.substr(U32(m, at + 4), U16(m, at)); }

std::string Le16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  return s;
}

// The challenge of the protocol documentation's examples: server challenge 0123456789abcdef, target
// "Domain", attribute pairs for the domain "Domain" and the server "Server".
const TNtlmChallenge kServerChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const TNtlmChallenge kClientChallenge = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
const std::string kTargetInfo = std::string("\x02\x00\x0c\x00", 4) + Le16("Domain") +
                                std::string("\x01\x00\x0c\x00", 4) + Le16("Server") + std::string(4, '\0');

std::string ChallengeMessage(std::uint32_t flags, const std::string& target, const std::string& targetInfo) {
  std::string m = std::string("NTLMSSP\0", 8) + std::string(40, '\0');
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    m[at] = char(v & 0xFF);
    m[at + 1] = char(v >> 8 & 0xFF);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  put32(8, 2);
  put16(12, std::uint32_t(target.size()));
  put16(14, std::uint32_t(target.size()));
  put32(16, 48);
  put32(20, flags);
  for (int i = 0; i < 8; ++i) m[24 + i] = char(kServerChallenge[i]);
  put16(40, std::uint32_t(targetInfo.size()));
  put16(42, std::uint32_t(targetInfo.size()));
  put32(44, std::uint32_t(48 + target.size()));
  return m + target + targetInfo;
}

rtl::String ToBase64(const std::string& bytes) { return Wide(Base64EncodeA(bytes)); }

}  // namespace

TEST(Base64, Rfc4648VectorsBothWays) {
  struct {
    std::string plain, coded;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"ab", "YWI="},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Base64EncodeA(c.plain), c.coded);
    EXPECT_EQ(Base64DecodeBytes(Wide(c.coded)), c.plain);
  }
}

TEST(Base64, DecodingSkipsLineBreaksBetweenGroupsAndNeverReadsOutsideItsTable) {
  EXPECT_EQ(Base64DecodeBytes(u"YWJj\r\nZGVm"), "abcdef");
  EXPECT_EQ(Base64DecodeBytes(u"YWJj\r\n"), "abc");
  EXPECT_EQ(Base64DecodeBytes(u"YWJjZA"), "abc");                        // incomplete final group ignored
  EXPECT_EQ(Base64DecodeBytes(u"\u0441\u0442\u0443\u0444").size(), 3u);  // non-ASCII: wrong bytes, no fault
  EXPECT_EQ(Base64Decode(u"YWI="), u"ab");
}

TEST(Base64, TextGoesThroughTheSystemCodePage) {
  rtl::String text = u"\u041F\u0440\u0438\u0432\u0435\u0442";  // Cyrillic, one byte each in code page 1251
  rtl::String coded = Base64Encode(text);
  EXPECT_EQ(coded, u"z/Do4uXy");
  EXPECT_EQ(Base64Decode(coded), text);
  EXPECT_EQ(Base64DecodeCP(u"0J8=", 65001), u"\u041F");
}

TEST(Digest, Rfc2617Example) {
  THashHex ha1 = DigestCalcHA1("MD5", "Mufasa", "testrealm@host.com", "Circle Of Life", "", "");
  EXPECT_EQ(ha1, "939e7578ed9e3c518a452acee763bce9");
  EXPECT_EQ(DigestCalcResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
                               "/dir/index.html", ""),
            "6629fae49393a05397450978507c4ef1");
  // Without a quality of protection the RFC 2069 form applies.
  EXPECT_EQ(DigestCalcResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "", "", "", "GET", "/dir/index.html", ""),
            "670fd8c2df070c60b045671b8b24ff02");
}

TEST(Digest, ParseAndCheckChallenges) {
  struct {
    std::u16string challenge, algorithm, qop;
    bool usable;
  } cases[] = {
      {u"realm=\"r\", nonce=\"n\", qop=\"auth,auth-int\", algorithm=MD5, opaque=\"o\"", u"MD5", u"auth", true},
      {u"realm=\"r\", nonce=\"n\", qop=\"auth-int,auth\"", u"", u"auth", true},
      {u"realm=\"r\", nonce=\"n\", qop=\"auth-int\"", u"", u"auth-int", false},
      {u"realm=\"r\", nonce=\"n\", algorithm=MD5", u"MD5", u"", true},
      // An unquoted value at the very end of the text is read to its end.
      {u"realm=\"r\", nonce=\"n\", algorithm=MD5-sess", u"MD5-sess", u"", true},
      {u"realm=\"r\", algorithm=\"SHA-256\"", u"SHA-256", u"", false},
      {u"nonce=\"n\"", u"", u"", false},  // no realm
  };
  for (auto& c : cases) {
    TAuthDigestResponseInfo info;
    info.Nc = 7;
    DigestParseChallenge(c.challenge, info);
    EXPECT_EQ(info.Nc, 0);
    EXPECT_EQ(DigestCheckChallenge(info), c.usable) << rtl::AnsiString(c.challenge.begin(), c.challenge.end());
    EXPECT_EQ(info.Algorithm, c.algorithm);
    EXPECT_EQ(info.Qop, c.qop);
  }
  TAuthDigestResponseInfo info;
  DigestParseChallenge(u"realm=\"testrealm@host.com\",nonce=\"abc\",opaque=\"5ccc\",domain=\"/x\",stale=TRUE", info);
  EXPECT_EQ(info.Realm, u"testrealm@host.com");
  EXPECT_EQ(info.Nonce, u"abc");
  EXPECT_EQ(info.Opaque, u"5ccc");
  EXPECT_EQ(info.Domain, u"/x");
  EXPECT_TRUE(info.Stale);
}

TEST(Digest, AuthorizationHeaderCarriesAMatchingResponse) {
  TAuthDigestResponseInfo info;
  DigestParseChallenge(
      u"realm=\"testrealm@host.com\", qop=\"auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
      u"opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"",
      info);
  ASSERT_TRUE(DigestCheckChallenge(info));
  info.Nc = 1;
  std::string v = DigestBuildAuthorization(u"Mufasa", u"Circle Of Life", u"GET", u"/dir/index.html", info, "");
  auto cnoncePos = v.find(",cnonce=\"");
  ASSERT_NE(cnoncePos, std::string::npos);
  std::string cnonce = v.substr(cnoncePos + 9, 8);
  std::string expectedResponse =
      DigestCalcResponse("939e7578ed9e3c518a452acee763bce9", "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", cnonce,
                         "auth", "GET", "/dir/index.html", "");
  EXPECT_EQ(v,
            "username=\"Mufasa\",realm=\"testrealm@host.com\",nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
            "uri=\"/dir/index.html\",response=\"" +
                expectedResponse + "\",opaque=\"5ccc069c403ebaf9f0171e9517f40e41\",qop=auth,nc=00000001,cnonce=\"" +
                cnonce + "\"");
  EXPECT_EQ(cnonce.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(Ntlm, SplitUserCode) {
  rtl::String domain, user;
  NtlmSplitUserCode(u"CORP\\ivanov", domain, user);
  EXPECT_EQ(domain, u"CORP");
  EXPECT_EQ(user, u"ivanov");
  NtlmSplitUserCode(u"ivanov@corp", domain, user);
  EXPECT_EQ(domain, u"");
  EXPECT_EQ(user, u"ivanov@corp");
}

TEST(Ntlm, NegotiateMessage) {
  rtl::String bare = NtlmMessage1(u"", u"", 0);
  EXPECT_EQ(bare.size(), 44u);
  std::string m = Base64DecodeBytes(bare);
  ASSERT_EQ(m.size(), 32u);
  EXPECT_EQ(m.substr(0, 8), std::string("NTLMSSP\0", 8));
  EXPECT_EQ(U32(m, 8), 1u);
  EXPECT_EQ(U32(m, 12), 0x00008207u);

  m = Base64DecodeBytes(NtlmMessage1(u"ws1", u"corp", 1));
  EXPECT_EQ(U32(m, 12), 0x00008207u | 0x00080000 | 0x2000 | 0x1000);
  EXPECT_EQ(Field(m, 24), "WS1");
  EXPECT_EQ(Field(m, 16), "CORP");
  EXPECT_EQ(U32(m, 28), 32u);
  EXPECT_EQ(U32(m, 20), 35u);
}

TEST(Ntlm, ResponsesMatchTheProtocolDocumentationExamples) {
  EXPECT_EQ(Hex(NtlmNtHash(u"Password")), "a4f49c406510bdcab6824ee7c30fd852");
  EXPECT_EQ(Hex(NtlmLmResponse(u"Password", kServerChallenge)), "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
  EXPECT_EQ(Hex(NtlmNtResponse(u"Password", kServerChallenge)), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  EXPECT_EQ(Hex(NtlmNtlm2SessionResponse(u"Password", kServerChallenge, kClientChallenge)),
            "7537f803ae367128ca458204bde7caf81e97ed2683267232");
  rtl::AnsiString v2 = NtlmV2Hash(u"Password", u"User", u"Domain");
  EXPECT_EQ(Hex(v2), "0c868a403bfd7a93a3001ef22ef02e3f");
  rtl::AnsiString lm, nt;
  NtlmV2Responses(v2, kServerChallenge, kClientChallenge, 0, kTargetInfo, lm, nt);
  EXPECT_EQ(Hex(lm), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
  EXPECT_EQ(Hex(nt.substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
  EXPECT_EQ(nt.substr(16), std::string("\x01\x01", 2) + std::string(14, '\0') + std::string(8, '\xaa') +
                               std::string(4, '\0') + kTargetInfo + std::string(4, '\0'));
}

TEST(Ntlm, ChallengeParsing) {
  TNTLM_Msg2_Info info = NtlmParseMessage2(ToBase64(ChallengeMessage(0xe28a8233, Le16("Domain"), kTargetInfo)));
  EXPECT_TRUE(info.SrvRespOk);
  EXPECT_TRUE(info.Unicode);
  EXPECT_EQ(info.Flags, 0xe28a8233u);
  EXPECT_EQ(info.Target, u"Domain");
  EXPECT_EQ(info.Domain, u"Domain");
  EXPECT_EQ(info.Server, u"Server");
  EXPECT_EQ(info.Challenge, kServerChallenge);
  EXPECT_EQ(info.TargetInfoBlock, kTargetInfo);

  info = NtlmParseMessage2(ToBase64(ChallengeMessage(0x00000202, "DOM", "")));  // OEM, no target information
  EXPECT_TRUE(info.SrvRespOk);
  EXPECT_FALSE(info.Unicode);
  EXPECT_EQ(info.Target, u"DOM");
  EXPECT_TRUE(info.TargetInfoBlock.empty());

  struct {
    const char* what;
    std::string message;
  } bad[] = {
      {"empty", ""},
      {"short", std::string("NTLMSSP\0\2\0\0\0", 12)},
      {"odd unicode target", ChallengeMessage(1, "abc", "")},
      {"target outside", ChallengeMessage(1, "", "").replace(12, 2, std::string("\x40\x00", 2))},
      {"odd unicode attribute", ChallengeMessage(1, "", std::string("\x01\x00\x03\x00xyz\0\0\0\0", 11))},
  };
  for (auto& b : bad) EXPECT_FALSE(NtlmParseMessage2(ToBase64(b.message)).SrvRespOk) << b.what;
  // An attribute whose length runs past the block ends the walk without reading outside.
  info = NtlmParseMessage2(ToBase64(ChallengeMessage(1, "", std::string("\x01\x00\xff\x00zz", 6))));
  EXPECT_TRUE(info.SrvRespOk);
  EXPECT_EQ(info.Server, u"");
}

TEST(Ntlm, AuthenticateMessageLayoutAndResponsesPerLevel) {
  TNTLM_Msg2_Info info = NtlmParseMessage2(ToBase64(ChallengeMessage(0x00000001, "", kTargetInfo)));
  ASSERT_TRUE(info.SrvRespOk);
  std::string m = Base64DecodeBytes(NtlmMessage3(u"Domain", u"COMPUTER", u"User", u"Password", info, 0));
  EXPECT_EQ(m.substr(0, 8), std::string("NTLMSSP\0", 8));
  EXPECT_EQ(U32(m, 8), 3u);
  EXPECT_EQ(U32(m, 60), 0x00008205u);
  EXPECT_EQ(U32(m, 32), 64u);  // domain first, right after the header
  EXPECT_EQ(Field(m, 28), Le16("Domain"));
  EXPECT_EQ(Field(m, 36), Le16("User"));
  EXPECT_EQ(Field(m, 44), Le16("COMPUTER"));
  EXPECT_EQ(Hex(Field(m, 12)), "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
  EXPECT_EQ(Hex(Field(m, 20)), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  EXPECT_EQ(U16(m, 52), 0u);
  EXPECT_EQ(U32(m, 56), m.size());  // empty session key at the end
  EXPECT_EQ(U32(m, 24) + 24, m.size());

  m = Base64DecodeBytes(NtlmMessage3(u"Domain", u"COMPUTER", u"User", u"Password", info, 2));
  EXPECT_EQ(Field(m, 12), Field(m, 20));  // level 2 sends the NT response twice

  // Level 1 with the server asking for NTLM2 session security.
  info = NtlmParseMessage2(ToBase64(ChallengeMessage(0x00080001, "", kTargetInfo)));
  m = Base64DecodeBytes(NtlmMessage3(u"Domain", u"COMPUTER", u"User", u"Password", info, 1));
  EXPECT_EQ(U32(m, 60), 0x00088205u);
  std::string lm = Field(m, 12);
  ASSERT_EQ(lm.size(), 24u);
  EXPECT_EQ(lm.substr(8), std::string(16, '\0'));
  TNtlmChallenge client;
  for (int i = 0; i < 8; ++i) client[i] = std::uint8_t(lm[i]);
  EXPECT_EQ(Field(m, 20), NtlmNtlm2SessionResponse(u"Password", kServerChallenge, client));

  // Level 3: NTLMv2 with the target information in the blob.
  m = Base64DecodeBytes(NtlmMessage3(u"Domain", u"COMPUTER", u"User", u"Password", info, 3));
  std::string nt = Field(m, 20);
  ASSERT_EQ(nt.size(), 16u + 28 + kTargetInfo.size() + 4);
  EXPECT_EQ(nt.substr(44, kTargetInfo.size()), kTargetInfo);
  TNtlmChallenge v2Client;
  for (int i = 0; i < 8; ++i) v2Client[i] = std::uint8_t(nt[32 + i]);
  std::uint64_t stamp = 0;
  for (int i = 7; i >= 0; --i) stamp = stamp << 8 | std::uint8_t(nt[24 + i]);
  rtl::AnsiString expectLm, expectNt;
  NtlmV2Responses(NtlmV2Hash(u"Password", u"User", u"Domain"), kServerChallenge, v2Client, stamp, kTargetInfo, expectLm,
                  expectNt);
  EXPECT_EQ(Field(m, 20), expectNt);
  EXPECT_EQ(Field(m, 12), expectLm);
}

TEST(Ntlm, OemEncodingAndUnusableChallenge) {
  TNTLM_Msg2_Info info = NtlmParseMessage2(ToBase64(ChallengeMessage(0x00000202, "", "")));
  std::string m = Base64DecodeBytes(NtlmMessage3(u"Domain", u"ws", u"\u041F\u0435\u0442\u0440", u"pw", info, 0));
  EXPECT_EQ(U32(m, 60), 0x00008206u);
  EXPECT_EQ(Field(m, 28), "Domain");
  EXPECT_EQ(Field(m, 36), "\x8f\xa5\xe2\xe0");  // the user name in the OEM code page 866

  // Nothing came from the server: no response derived from the password is sent.
  EXPECT_EQ(NtlmMessage3(u"Domain", u"ws", u"User", u"Password", NtlmParseMessage2(u""), 0), u"");
}
