#include "ftp/auth/TamrelixMD4.h"

#include <algorithm>
#include <cstring>

namespace tmx {
namespace {

inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Transform(std::uint32_t st[4], const std::uint8_t* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) | (std::uint32_t(block[i * 4 + 3]) << 24);
  std::uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  auto F = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); };
  auto G = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (x & z) | (y & z); };
  auto H = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
  static constexpr int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
  static constexpr int o2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  static constexpr int o3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  std::uint32_t* r[4] = {&a, &d, &c, &b};  // the word each step updates rotates a, d, c, b
  for (int i = 0; i < 16; ++i) {
    std::uint32_t &w = *r[i % 4], &p = *r[(i + 1) % 4], &q = *r[(i + 2) % 4], &t = *r[(i + 3) % 4];
    w = Rol(w + F(t, q, p) + x[i], s1[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    std::uint32_t &w = *r[i % 4], &p = *r[(i + 1) % 4], &q = *r[(i + 2) % 4], &t = *r[(i + 3) % 4];
    w = Rol(w + G(t, q, p) + x[o2[i]] + 0x5A827999, s2[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    std::uint32_t &w = *r[i % 4], &p = *r[(i + 1) % 4], &q = *r[(i + 2) % 4], &t = *r[(i + 3) % 4];
    w = Rol(w + H(t, q, p) + x[o3[i]] + 0x6ED9EBA1, s3[i % 4]);
  }
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

void Check(const TMD4Context& ctx) {
  if (!ctx.Initialized) throw MD4Exception(u"MD4 not initialized");
}

}  // namespace

void MD4Init(TMD4Context& ctx) {
  std::memset(&ctx, 0, sizeof ctx);
  ctx.State[0] = 0x67452301;
  ctx.State[1] = 0xefcdab89;
  ctx.State[2] = 0x98badcfe;
  ctx.State[3] = 0x10325476;
  ctx.Initialized = true;
}

void MD4Update(TMD4Context& ctx, const void* data, std::size_t len) {
  Check(ctx);
  auto p = static_cast<const std::uint8_t*>(data);
  std::uint64_t bits = (std::uint64_t(ctx.CountHi) << 32 | ctx.CountLo) + (std::uint64_t(len) << 3);
  ctx.CountLo = std::uint32_t(bits);
  ctx.CountHi = std::uint32_t(bits >> 32);
  while (len > 0) {
    std::size_t n = std::min<std::size_t>(len, 64 - ctx.Buffered);
    std::memcpy(ctx.Buffer + ctx.Buffered, p, n);
    p += n;
    len -= n;
    ctx.Buffered += std::uint32_t(n);
    if (ctx.Buffered == 64) {
      Transform(ctx.State, ctx.Buffer);
      ctx.Buffered = 0;
    }
  }
}

void MD4Final(TMD4Context& ctx, TMD4Digest& digest) {
  Check(ctx);
  std::uint8_t bits[8];
  for (int i = 0; i < 4; ++i) {
    bits[i] = std::uint8_t(ctx.CountLo >> (8 * i));
    bits[i + 4] = std::uint8_t(ctx.CountHi >> (8 * i));
  }
  static const std::uint8_t pad[64] = {0x80};
  std::uint32_t idx = ctx.Buffered;
  MD4Update(ctx, pad, idx < 56 ? 56 - idx : 120 - idx);
  MD4Update(ctx, bits, 8);
  for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(ctx.State[i / 4] >> (8 * (i % 4)));
  std::memset(&ctx, 0, sizeof ctx);
}

void MD4UpdateString(TMD4Context& ctx, const rtl::AnsiString& s) {
  if (!s.empty()) MD4Update(ctx, s.data(), s.size());
}

rtl::AnsiString MD4OfString(const rtl::AnsiString& s) {
  TMD4Context ctx;
  TMD4Digest d;
  MD4Init(ctx);
  MD4UpdateString(ctx, s);
  MD4Final(ctx, d);
  return rtl::AnsiString(d.begin(), d.end());
}

}  // namespace tmx
