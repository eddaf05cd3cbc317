#pragma once
// MD4 message digest (RFC 1320); the NT password hash of NTLM and the otp-md4 method use it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

namespace tmx {

class MD4Exception : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "MD4Exception"; }
};

using TMD4Digest = std::array<std::uint8_t, 16>;

struct TMD4Context {
  bool Initialized;
  std::uint32_t CountHi, CountLo;  // bit count
  std::uint32_t Buffered;          // bytes waiting in Buffer
  std::uint32_t State[4];
  std::uint8_t Buffer[64];
};

void MD4Init(TMD4Context& ctx);
// Both raise MD4Exception "MD4 not initialized" on a context that was not initialised; MD4Final clears
// the context, so it must be initialised again before reuse.
void MD4Update(TMD4Context& ctx, const void* data, std::size_t len);
void MD4Final(TMD4Context& ctx, TMD4Digest& digest);
void MD4UpdateString(TMD4Context& ctx, const rtl::AnsiString& s);
rtl::AnsiString MD4OfString(const rtl::AnsiString& s);  // the 16 raw digest bytes

}  // namespace tmx
