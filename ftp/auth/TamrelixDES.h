#pragma once
// DES (FIPS 46-3) on a single 8-byte block, as NTLM's LM and NT responses need it. Works on arrays of one
// byte per bit, numbered from the most significant bit of byte 0; key parity bits are ignored.
#include <cstdint>

namespace tmx {

void DesBlock(const std::uint8_t in[8], std::uint8_t out[8], const std::uint8_t key[8], bool encrypt);

bool DesGetBit(const std::uint8_t* data, int bit);
void DesSetBit(std::uint8_t* data, int bit, bool value);

}  // namespace tmx
