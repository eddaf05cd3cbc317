#include "ftp/auth/TamrelixSha1.h"

#include <cstring>

namespace tmx {
namespace {

inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void ProcessBlock(SHA1Context& c) {
  std::uint32_t w[80];
  for (int t = 0; t < 16; ++t)
    w[t] = std::uint32_t(c.Message_Block[t * 4]) << 24 | c.Message_Block[t * 4 + 1] << 16 |
           c.Message_Block[t * 4 + 2] << 8 | c.Message_Block[t * 4 + 3];
  for (int t = 16; t < 80; ++t) w[t] = Rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  std::uint32_t a = c.Intermediate_Hash[0], b = c.Intermediate_Hash[1], cc = c.Intermediate_Hash[2],
                d = c.Intermediate_Hash[3], e = c.Intermediate_Hash[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & cc) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ cc ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & cc) | (b & d) | (cc & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ cc ^ d;
      k = 0xCA62C1D6;
    }
    std::uint32_t temp = Rol(a, 5) + f + e + w[t] + k;
    e = d;
    d = cc;
    cc = Rol(b, 30);
    b = a;
    a = temp;
  }
  c.Intermediate_Hash[0] += a;
  c.Intermediate_Hash[1] += b;
  c.Intermediate_Hash[2] += cc;
  c.Intermediate_Hash[3] += d;
  c.Intermediate_Hash[4] += e;
  c.Message_Block_Index = 0;
}

void PadMessage(SHA1Context& c) {
  c.Message_Block[c.Message_Block_Index++] = 0x80;
  if (c.Message_Block_Index > 56) {
    while (c.Message_Block_Index < 64) c.Message_Block[c.Message_Block_Index++] = 0;
    ProcessBlock(c);
  }
  while (c.Message_Block_Index < 56) c.Message_Block[c.Message_Block_Index++] = 0;
  for (int i = 0; i < 4; ++i) {
    c.Message_Block[56 + i] = std::uint8_t(c.Length_High >> (24 - 8 * i));
    c.Message_Block[60 + i] = std::uint8_t(c.Length_Low >> (24 - 8 * i));
  }
  ProcessBlock(c);
}

}  // namespace

int SHA1Reset(SHA1Context* ctx) {
  if (!ctx) return shaNull;
  std::memset(ctx, 0, sizeof *ctx);
  ctx->Intermediate_Hash[0] = 0x67452301;
  ctx->Intermediate_Hash[1] = 0xEFCDAB89;
  ctx->Intermediate_Hash[2] = 0x98BADCFE;
  ctx->Intermediate_Hash[3] = 0x10325476;
  ctx->Intermediate_Hash[4] = 0xC3D2E1F0;
  return shaSuccess;
}

int SHA1Input(SHA1Context* ctx, const std::uint8_t* data, std::size_t len) {
  if (len == 0) return shaSuccess;
  if (!ctx || !data) return shaNull;
  if (ctx->Computed) return ctx->Corrupted = shaStateError;
  if (ctx->Corrupted) return ctx->Corrupted;
  for (std::size_t i = 0; i < len && !ctx->Corrupted; ++i) {
    ctx->Message_Block[ctx->Message_Block_Index++] = data[i];
    ctx->Length_Low += 8;
    if (ctx->Length_Low == 0 && ++ctx->Length_High == 0) ctx->Corrupted = shaNull;  // message too long
    if (ctx->Message_Block_Index == 64) ProcessBlock(*ctx);
  }
  return ctx->Corrupted;
}

int SHA1Result(SHA1Context* ctx, std::uint8_t digest[SHA1HashSize]) {
  if (!ctx || !digest) return shaNull;
  if (ctx->Corrupted) return ctx->Corrupted;
  if (!ctx->Computed) {
    PadMessage(*ctx);
    std::memset(ctx->Message_Block, 0, sizeof ctx->Message_Block);
    ctx->Length_Low = ctx->Length_High = 0;
    ctx->Computed = true;
  }
  for (int i = 0; i < SHA1HashSize; ++i)
    digest[i] = std::uint8_t(ctx->Intermediate_Hash[i >> 2] >> (8 * (3 - (i & 3))));
  return shaSuccess;
}

rtl::AnsiString SHA1OfString(const rtl::AnsiString& s) {
  SHA1Context ctx;
  std::uint8_t d[SHA1HashSize];
  SHA1Reset(&ctx);
  SHA1Input(&ctx, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  SHA1Result(&ctx, d);
  return rtl::AnsiString(reinterpret_cast<const char*>(d), SHA1HashSize);
}

}  // namespace tmx
