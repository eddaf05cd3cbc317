#include "ftp/auth/TamrelixDES.h"

#include <cstring>

namespace tmx {
namespace {

// FIPS 46-3 tables, 1-based bit numbers as printed in the standard.
constexpr std::uint8_t IP[64] = {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
                                 14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
                                 27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t FP[64] = {40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
                                 62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
                                 51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};
constexpr std::uint8_t E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                  35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                  46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                  26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                  51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::uint8_t Shifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr std::uint8_t SBox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

using Bits = std::uint8_t;  // one byte per bit, value 0 or 1

void Permute(const Bits* src, Bits* dst, const std::uint8_t* table, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[table[i] - 1];
}

// Rotates a 28-bit half left by one.
void DesRotateHalf(Bits* half) {
  Bits first = half[0];
  std::memmove(half, half + 1, 27);
  half[27] = first;
}

// Rotates both halves of the 56-bit CD register by the round's shift count and applies PC-2.
void DesSubkey(Bits cd[56], int round, Bits subkey[48]) {
  for (int i = 0; i < Shifts[round]; ++i) {
    DesRotateHalf(cd);
    DesRotateHalf(cd + 28);
  }
  Permute(cd, subkey, PC2, 48);
}

// f(R, K): expansion, subkey XOR, S-boxes, permutation P.
void DesRoundFunction(const Bits r[32], const Bits subkey[48], Bits out[32]) {
  Bits x[48], s[32];
  Permute(r, x, E, 48);
  for (int i = 0; i < 48; ++i) x[i] ^= subkey[i];
  for (int b = 0; b < 8; ++b) {
    const Bits* g = x + 6 * b;
    int row = g[0] << 1 | g[5];
    int col = g[1] << 3 | g[2] << 2 | g[3] << 1 | g[4];
    int v = SBox[b][row * 16 + col];
    for (int i = 0; i < 4; ++i) s[4 * b + i] = (v >> (3 - i)) & 1;
  }
  Permute(s, out, P, 32);
}

}  // namespace

bool DesGetBit(const std::uint8_t* data, int bit) { return (data[bit >> 3] >> (7 - (bit & 7))) & 1; }

void DesSetBit(std::uint8_t* data, int bit, bool value) {
  std::uint8_t mask = std::uint8_t(0x80 >> (bit & 7));
  if (value)
    data[bit >> 3] |= mask;
  else
    data[bit >> 3] &= std::uint8_t(~mask);
}

void DesBlock(const std::uint8_t in[8], std::uint8_t out[8], const std::uint8_t key[8], bool encrypt) {
  Bits keyBits[64], cd[56], subkeys[16][48], block[64], lr[64];
  for (int i = 0; i < 64; ++i) keyBits[i] = DesGetBit(key, i);
  Permute(keyBits, cd, PC1, 56);
  for (int r = 0; r < 16; ++r) DesSubkey(cd, r, subkeys[r]);
  for (int i = 0; i < 64; ++i) block[i] = DesGetBit(in, i);
  Permute(block, lr, IP, 64);
  Bits* l = lr;
  Bits* r = lr + 32;
  for (int round = 0; round < 16; ++round) {
    Bits f[32];
    DesRoundFunction(r, subkeys[encrypt ? round : 15 - round], f);
    for (int i = 0; i < 32; ++i) {
      Bits t = r[i];
      r[i] = l[i] ^ f[i];
      l[i] = t;
    }
  }
  // The output block is R16 L16.
  Bits preout[64];
  std::memcpy(preout, r, 32);
  std::memcpy(preout + 32, l, 32);
  Permute(preout, block, FP, 64);
  std::uint8_t result[8] = {};
  for (int i = 0; i < 64; ++i) DesSetBit(result, i, block[i]);
  std::memcpy(out, result, 8);
}

}  // namespace tmx
