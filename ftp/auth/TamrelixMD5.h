#pragma once
// MD5 message digest (RFC 1321) and HMAC-MD5 (RFC 2104).
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/rtl/types.h"

namespace tmx {

using TMD5Digest = std::array<std::uint8_t, 16>;

struct TMD5Context {
  std::uint32_t State[4];
  std::uint32_t Count[2];  // bit count, low word first
  std::uint8_t Buffer[64];
};

void MD5Init(TMD5Context& ctx);
void MD5Update(TMD5Context& ctx, const void* data, std::size_t len);
void MD5Final(TMD5Digest& digest, TMD5Context& ctx);  // zeroes the context afterwards
void MD5UpdateBuffer(TMD5Context& ctx, const void* data, std::size_t len);
void MD5UpdateString(TMD5Context& ctx, const rtl::AnsiString& s);
void MD5UpdateDigest(TMD5Context& ctx, const TMD5Digest& digest);
rtl::AnsiString MD5DigestToHex(const TMD5Digest& digest);  // 32 lower-case hex digits
void MD5DigestInit(TMD5Digest& digest);                    // 1..16, the value before MD5Final
void MD5Clear(TMD5Context& ctx);

// One-shot digest of a byte string.
TMD5Digest MD5Of(const rtl::AnsiString& s);
TMD5Digest HmacMD5(const void* data, std::size_t dataLen, const void* key, std::size_t keyLen);

}  // namespace tmx
