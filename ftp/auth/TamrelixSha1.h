#pragma once
// SHA-1 (FIPS 180-1) with the status-code interface of the RFC 3174 reference code.
#include <cstddef>
#include <cstdint>

#include "platform/rtl/types.h"

namespace tmx {

constexpr int shaSuccess = 0;
constexpr int shaNull = 1;        // no context or no input given; also: bit count overflowed
constexpr int shaStateError = 3;  // input after the result was computed
constexpr int SHA1HashSize = 20;

struct SHA1Context {
  std::uint32_t Intermediate_Hash[5];
  std::uint32_t Length_Low, Length_High;  // bits
  std::int32_t Message_Block_Index;
  std::uint8_t Message_Block[64];
  bool Computed;
  int Corrupted;
};

int SHA1Reset(SHA1Context* ctx);
int SHA1Input(SHA1Context* ctx, const std::uint8_t* data, std::size_t len);
int SHA1Result(SHA1Context* ctx, std::uint8_t digest[SHA1HashSize]);
rtl::AnsiString SHA1OfString(const rtl::AnsiString& s);  // the 20 raw digest bytes

}  // namespace tmx
