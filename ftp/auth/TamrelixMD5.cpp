#include "ftp/auth/TamrelixMD5.h"

#include <algorithm>
#include <cstring>

namespace tmx {
namespace {

inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(std::uint32_t st[4], const std::uint8_t* block) {
  static constexpr std::uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static constexpr int S[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) | (std::uint32_t(block[i * 4 + 3]) << 24);
  std::uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g, round = i / 16;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    std::uint32_t t = d;
    d = c;
    c = b;
    b = b + Rol(a + f + K[i] + x[g], S[round * 4 + i % 4]);
    a = t;
  }
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

}  // namespace

void MD5Clear(TMD5Context& ctx) { std::memset(&ctx, 0, sizeof ctx); }

void MD5Init(TMD5Context& ctx) {
  MD5Clear(ctx);
  ctx.State[0] = 0x67452301;
  ctx.State[1] = 0xefcdab89;
  ctx.State[2] = 0x98badcfe;
  ctx.State[3] = 0x10325476;
}

void MD5Update(TMD5Context& ctx, const void* data, std::size_t len) {
  auto p = static_cast<const std::uint8_t*>(data);
  std::size_t index = (ctx.Count[0] >> 3) & 63;
  std::uint64_t bits = (std::uint64_t(ctx.Count[1]) << 32 | ctx.Count[0]) + (std::uint64_t(len) << 3);
  ctx.Count[0] = std::uint32_t(bits);
  ctx.Count[1] = std::uint32_t(bits >> 32);
  while (len > 0) {
    std::size_t n = std::min(len, 64 - index);
    std::memcpy(ctx.Buffer + index, p, n);
    p += n;
    len -= n;
    index += n;
    if (index == 64) {
      Transform(ctx.State, ctx.Buffer);
      index = 0;
    }
  }
}

void MD5Final(TMD5Digest& digest, TMD5Context& ctx) {
  std::uint8_t bits[8];
  for (int i = 0; i < 4; ++i) {
    bits[i] = std::uint8_t(ctx.Count[0] >> (8 * i));
    bits[i + 4] = std::uint8_t(ctx.Count[1] >> (8 * i));
  }
  std::size_t index = (ctx.Count[0] >> 3) & 63;
  static const std::uint8_t pad[64] = {0x80};
  MD5Update(ctx, pad, index < 56 ? 56 - index : 120 - index);
  MD5Update(ctx, bits, 8);
  for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(ctx.State[i / 4] >> (8 * (i % 4)));
  MD5Clear(ctx);
}

void MD5UpdateBuffer(TMD5Context& ctx, const void* data, std::size_t len) {
  auto p = static_cast<const std::uint8_t*>(data);
  while (len > 0) {
    std::size_t n = std::min<std::size_t>(len, 16384);
    MD5Update(ctx, p, n);
    p += n;
    len -= n;
  }
}

void MD5UpdateString(TMD5Context& ctx, const rtl::AnsiString& s) { MD5UpdateBuffer(ctx, s.data(), s.size()); }
void MD5UpdateDigest(TMD5Context& ctx, const TMD5Digest& digest) { MD5Update(ctx, digest.data(), digest.size()); }

rtl::AnsiString MD5DigestToHex(const TMD5Digest& digest) {
  static const char hex[] = "0123456789abcdef";
  rtl::AnsiString s;
  for (auto b : digest) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

void MD5DigestInit(TMD5Digest& digest) {
  for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(i + 1);
}

TMD5Digest MD5Of(const rtl::AnsiString& s) {
  TMD5Context ctx;
  TMD5Digest d;
  MD5Init(ctx);
  MD5UpdateString(ctx, s);
  MD5Final(d, ctx);
  return d;
}

TMD5Digest HmacMD5(const void* data, std::size_t dataLen, const void* key, std::size_t keyLen) {
  std::uint8_t k[64] = {};
  if (keyLen > 64) {
    TMD5Digest kd = MD5Of(rtl::AnsiString(static_cast<const char*>(key), keyLen));
    std::memcpy(k, kd.data(), kd.size());
  } else if (keyLen > 0) {
    std::memcpy(k, key, keyLen);
  }
  std::uint8_t ipad[64], opad[64];
  for (int i = 0; i < 64; ++i) {
    ipad[i] = k[i] ^ 0x36;
    opad[i] = k[i] ^ 0x5C;
  }
  TMD5Context ctx;
  TMD5Digest inner, outer;
  MD5Init(ctx);
  MD5Update(ctx, ipad, 64);
  MD5UpdateBuffer(ctx, data, dataLen);
  MD5Final(inner, ctx);
  MD5Init(ctx);
  MD5Update(ctx, opad, 64);
  MD5UpdateDigest(ctx, inner);
  MD5Final(outer, ctx);
  return outer;
}

}  // namespace tmx
