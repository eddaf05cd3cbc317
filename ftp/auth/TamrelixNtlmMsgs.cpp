#include "ftp/auth/TamrelixNtlmMsgs.h"

#include <chrono>
#include <cstring>

#include "ftp/auth/TamrelixDES.h"
#include "ftp/auth/TamrelixMD4.h"
#include "ftp/auth/TamrelixMD5.h"
#include "ftp/TamrelixMimeUtils.h"
#include "ftp/TamrelixUtils.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

constexpr std::uint32_t kNegotiateNtlm2 = 0x00080000;
const char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', '\0'};

void Put16(rtl::AnsiString& m, std::size_t at, std::uint32_t v) {
  m[at] = char(v & 0xFF);
  m[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(rtl::AnsiString& m, std::size_t at, std::uint32_t v) {
  Put16(m, at, v & 0xFFFF);
  Put16(m, at + 2, v >> 16);
}
std::uint32_t Get16(const rtl::AnsiString& m, std::size_t at) {
  return std::uint8_t(m[at]) | std::uint32_t(std::uint8_t(m[at + 1])) << 8;
}
std::uint32_t Get32(const rtl::AnsiString& m, std::size_t at) { return Get16(m, at) | Get16(m, at + 2) << 16; }

// A buffer field: length, maximum length (the same) and offset.
void PutField(rtl::AnsiString& m, std::size_t at, std::size_t len, std::size_t offset) {
  Put16(m, at, std::uint32_t(len));
  Put16(m, at + 2, std::uint32_t(len));
  Put32(m, at + 4, std::uint32_t(offset));
}

rtl::AnsiString Utf16Le(const rtl::String& s) {
  rtl::AnsiString b;
  for (rtl::Char c : s) {
    b += char(c & 0xFF);
    b += char(c >> 8);
  }
  return b;
}

rtl::String TextOf(const rtl::AnsiString& m, std::size_t at, std::size_t len, bool unicode) {
  if (!unicode) return UnicodeFromAnsi(m.substr(at, len));
  rtl::String s;
  for (std::size_t i = 0; i + 1 < len; i += 2) s += rtl::Char(Get16(m, at + i));
  return s;
}

const std::uint8_t* Bytes(const rtl::AnsiString& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Three DES keys from the 16-byte hash padded with 5 zeros, each encrypting the challenge.
rtl::AnsiString ThreeKeyResponse(const rtl::AnsiString& hash16, const std::uint8_t challenge[8]) {
  std::uint8_t keys[21] = {};
  std::memcpy(keys, hash16.data(), 16);
  return NtlmDesKey7(keys, challenge) + NtlmDesKey7(keys + 7, challenge) + NtlmDesKey7(keys + 14, challenge);
}

rtl::AnsiString Hmac(const rtl::AnsiString& key, const rtl::AnsiString& data) {
  TMD5Digest d = HmacMD5(data.data(), data.size(), key.data(), key.size());
  return rtl::AnsiString(d.begin(), d.end());
}

rtl::AnsiString Raw(const TNtlmChallenge& c) { return rtl::AnsiString(c.begin(), c.end()); }

}  // namespace

void NtlmSplitUserCode(const rtl::String& userCode, rtl::String& domain, rtl::String& user) {
  auto p = userCode.find(u'\\');
  if (p == rtl::String::npos) {
    domain.clear();
    user = userCode;
  } else {
    domain = userCode.substr(0, p);
    user = userCode.substr(p + 1);
  }
}

rtl::String NtlmMessage1(const rtl::String& workstation, const rtl::String& domain, std::uint32_t lmCompatLevel) {
  rtl::AnsiString ws = AnsiFromUnicode(rtl::AnsiUpperCase(workstation));
  rtl::AnsiString dom = AnsiFromUnicode(rtl::AnsiUpperCase(domain));
  rtl::AnsiString m(32, '\0');
  std::memcpy(m.data(), kSignature, 8);
  Put32(m, 8, 1);
  std::uint32_t flags = 0x00008207;
  if (lmCompatLevel == 1) flags |= kNegotiateNtlm2;
  if (!ws.empty()) flags |= 0x00002000;
  if (!dom.empty()) flags |= 0x00001000;
  Put32(m, 12, flags);
  PutField(m, 16, dom.size(), 32 + ws.size());
  PutField(m, 24, ws.size(), 32);
  m += ws + dom;
  return UnicodeFromAnsi(Base64EncodeA(m));
}

TNTLM_Msg2_Info NtlmParseMessage2(const rtl::String& base64) {
  TNTLM_Msg2_Info info;
  if (base64.empty()) return info;
  rtl::AnsiString m = Base64DecodeBytes(base64);
  const std::size_t size = m.size();
  if (size < 48) return info;
  info.SrvRespOk = true;
  info.Flags = Get32(m, 20);
  info.Unicode = info.Flags & 1;
  std::size_t targetLen = Get16(m, 12), targetOff = Get32(m, 16);
  if ((info.Unicode && targetLen % 2 != 0) || targetOff > size || targetLen > size - targetOff) {
    info.SrvRespOk = false;
    info.Flags = 0;
    info.Unicode = false;
    return info;
  }
  info.Target = TextOf(m, targetOff, targetLen, info.Unicode);
  std::memcpy(info.Challenge.data(), m.data() + 24, 8);
  std::size_t infoLen = Get16(m, 40), infoOff = Get32(m, 44);
  if (infoLen == 0 || infoOff > size || infoLen > size - infoOff) return info;
  info.TargetInfoBlock = m.substr(infoOff, infoLen);
  // Attribute pairs: id, length, value. Deliberate: only inside the target information block, not on to the message's
  // end: past the block lie other fields or padding, whose bytes read as pairs would give a server or domain name the
  // server never sent. An empty block has no pairs.
  const rtl::AnsiString& block = info.TargetInfoBlock;
  for (std::size_t p = 0; p + 4 <= block.size();) {
    std::uint32_t id = Get16(block, p), len = Get16(block, p + 2);
    if (id == 0 && len == 0) break;
    if (len > block.size() - p - 4) break;
    if (info.Unicode && len % 2 != 0) {
      info.SrvRespOk = false;
      break;
    }
    if (id == 1) info.Server = TextOf(block, p + 4, len, info.Unicode);
    if (id == 2) info.Domain = TextOf(block, p + 4, len, info.Unicode);
    p += 4 + len;
  }
  return info;
}

rtl::AnsiString NtlmDesKey7(const std::uint8_t key7[7], const std::uint8_t data[8]) {
  std::uint8_t key[8], out[8];
  for (int i = 0; i < 8; ++i) {  // seven bits of the key per byte; the low (parity) bit stays clear
    int bit = i * 7;
    std::uint32_t two = std::uint32_t(key7[bit / 8]) << 8 | (bit / 8 + 1 < 7 ? key7[bit / 8 + 1] : 0);
    key[i] = std::uint8_t(((two << (bit % 8)) >> 8) & 0xFE);
  }
  DesBlock(data, out, key, true);
  return rtl::AnsiString(reinterpret_cast<char*>(out), 8);
}

// Deliberate: over the UTF-16LE password whatever encoding the messages use, as the server computes it: a hash
// over the OEM bytes of an OEM session would never match the server's.
rtl::AnsiString NtlmNtHash(const rtl::String& password) { return MD4OfString(Utf16Le(password)); }

rtl::AnsiString NtlmLmResponse(const rtl::String& password, const TNtlmChallenge& challenge) {
  rtl::AnsiString pw = AnsiFromUnicode(rtl::AnsiUpperCase(password));
  pw.resize(14, '\0');
  static const std::uint8_t magic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
  rtl::AnsiString lmHash = NtlmDesKey7(Bytes(pw), magic) + NtlmDesKey7(Bytes(pw) + 7, magic);
  return ThreeKeyResponse(lmHash, challenge.data());
}

rtl::AnsiString NtlmNtResponse(const rtl::String& password, const TNtlmChallenge& challenge) {
  return ThreeKeyResponse(NtlmNtHash(password), challenge.data());
}

rtl::AnsiString NtlmNtlm2SessionResponse(const rtl::String& password, const TNtlmChallenge& serverChallenge,
                                         const TNtlmChallenge& clientChallenge) {
  TMD5Digest session = MD5Of(Raw(serverChallenge) + Raw(clientChallenge));
  return ThreeKeyResponse(NtlmNtHash(password), session.data());
}

rtl::AnsiString NtlmV2Hash(const rtl::String& password, const rtl::String& user, const rtl::String& domain) {
  return Hmac(NtlmNtHash(password), Utf16Le(rtl::AnsiUpperCase(user)) + Utf16Le(domain));
}

void NtlmV2Responses(const rtl::AnsiString& v2Hash, const TNtlmChallenge& serverChallenge,
                     const TNtlmChallenge& clientChallenge, std::uint64_t timeStamp, const rtl::AnsiString& targetInfo,
                     rtl::AnsiString& lmResponse, rtl::AnsiString& ntResponse) {
  rtl::AnsiString blob(16, '\0');
  blob[0] = blob[1] = 1;
  for (int i = 0; i < 8; ++i) blob[8 + i] = char((timeStamp >> (8 * i)) & 0xFF);
  blob += Raw(clientChallenge) + rtl::AnsiString(4, '\0') + targetInfo + rtl::AnsiString(4, '\0');
  ntResponse = Hmac(v2Hash, Raw(serverChallenge) + blob) + blob;
  lmResponse = Hmac(v2Hash, Raw(serverChallenge) + Raw(clientChallenge)) + Raw(clientChallenge);
}

std::uint64_t NtlmTimeStamp() {
  auto since1970 =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return static_cast<std::uint64_t>(since1970) * 10 + 116444736000000000ull;
}

TNtlmChallenge NtlmClientChallenge() {
  TNtlmChallenge c;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = RandomBelow(65535);
    c[2 * i] = std::uint8_t(v & 0xFF);
    c[2 * i + 1] = std::uint8_t(v >> 8);
  }
  return c;
}

rtl::String NtlmMessage3(const rtl::String& domain, const rtl::String& workstation, const rtl::String& user,
                         const rtl::String& password, const TNTLM_Msg2_Info& info, std::uint32_t lmCompatLevel) {
  // Deliberate: no message at all against a challenge that could not be read, where a zero challenge would be
  // answered: a response derived from the password to a challenge the sender chose gives it away to offline guessing.
  if (!info.SrvRespOk) return {};
  rtl::AnsiString dom, ws, usr;
  if (info.Unicode) {
    dom = Utf16Le(domain);
    ws = Utf16Le(workstation);
    usr = Utf16Le(user);
  } else {
    dom = AnsiFromUnicode(domain);
    ws = AnsiFromUnicode(workstation);
    usr = AnsiFromUnicode(user, rtl::CP_OEMCP);
  }
  std::uint32_t flags = (info.Unicode ? 1u : 2u) | 0x00008204;
  rtl::AnsiString lm, nt;
  if (lmCompatLevel >= 3) {
    NtlmV2Responses(NtlmV2Hash(password, user, domain), info.Challenge, NtlmClientChallenge(), NtlmTimeStamp(),
                    info.TargetInfoBlock, lm, nt);
  } else if (lmCompatLevel >= 1 && (info.Flags & kNegotiateNtlm2)) {
    TNtlmChallenge client = NtlmClientChallenge();
    nt = NtlmNtlm2SessionResponse(password, info.Challenge, client);
    lm = Raw(client) + rtl::AnsiString(16, '\0');
    flags |= kNegotiateNtlm2;
  } else {
    nt = NtlmNtResponse(password, info.Challenge);
    lm = lmCompatLevel == 2 ? nt : NtlmLmResponse(password, info.Challenge);
  }
  rtl::AnsiString m(64, '\0');
  std::memcpy(m.data(), kSignature, 8);
  Put32(m, 8, 3);
  std::size_t off = 64;
  PutField(m, 28, dom.size(), off);
  off += dom.size();
  PutField(m, 36, usr.size(), off);
  off += usr.size();
  PutField(m, 44, ws.size(), off);
  off += ws.size();
  PutField(m, 12, lm.size(), off);
  off += lm.size();
  PutField(m, 20, nt.size(), off);
  off += nt.size();
  PutField(m, 52, 0, off);
  Put32(m, 60, flags);
  m += dom + usr + ws + lm + nt;
  return UnicodeFromAnsi(Base64EncodeA(m));
}

}  // namespace tmx
