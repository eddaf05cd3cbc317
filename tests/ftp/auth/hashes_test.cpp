// Known-answer tests of the digest and cipher routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ftp/auth/TamrelixDES.h"
#include "ftp/auth/TamrelixMD4.h"
#include "ftp/auth/TamrelixMD5.h"
#include "ftp/auth/TamrelixSha1.h"

using namespace tmx;

namespace {

std::string Hex(const void* p, std::size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<const std::uint8_t*>(p)[i];
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}
std::string Hex(const std::string& s) { return Hex(s.data(), s.size()); }

std::string Unhex(const std::string& h) {
  std::string s;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

const std::string kMillionA(1000000, 'a');

}  // namespace

TEST(MD5, Rfc1321Suite) {
  struct {
    std::string in, hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {kMillionA, "7707d6ae4e027c70eea2a935c2296f21"},  // crosses the 16384-byte pieces
  };
  for (auto& c : cases) EXPECT_EQ(MD5DigestToHex(MD5Of(c.in)), c.hex) << c.in.substr(0, 20);
}

TEST(MD5, ByteWiseUpdatesMatchOneShotAndFinalClearsContext) {
  TMD5Context ctx;
  MD5Init(ctx);
  std::string text = "The quick brown fox jumps over the lazy dog";
  for (char ch : text) MD5Update(ctx, &ch, 1);
  TMD5Digest d;
  MD5DigestInit(d);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[15], 16);
  MD5Final(d, ctx);
  EXPECT_EQ(MD5DigestToHex(d), "9e107d9d372bb6826bd81d3542a419d6");
  TMD5Context zero{};
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(HmacMD5, Rfc2202VectorsAndLongKeyIsHashedFirst) {
  struct {
    std::string key, data, hex;
  } cases[] = {
      {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
  };
  for (auto& c : cases) {
    auto d = HmacMD5(c.data.data(), c.data.size(), c.key.data(), c.key.size());
    EXPECT_EQ(Hex(d.data(), 16), c.hex) << c.data;
  }
  std::string key(100, 'k'), data = "payload";
  auto hashedKey = MD5Of(key);
  EXPECT_EQ(HmacMD5(data.data(), data.size(), key.data(), key.size()),
            HmacMD5(data.data(), data.size(), hashedKey.data(), hashedKey.size()));
}

TEST(MD4, Rfc1320Suite) {
  struct {
    std::string in, hex;
  } cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  for (auto& c : cases) EXPECT_EQ(Hex(MD4OfString(c.in)), c.hex) << c.in;
}

TEST(MD4, UseWithoutInitialisationRaises) {
  TMD4Context ctx{};
  TMD4Digest d;
  EXPECT_THROW(MD4Update(ctx, "x", 1), MD4Exception);
  MD4Init(ctx);
  MD4UpdateString(ctx, "abc");
  MD4Final(ctx, d);
  try {
    MD4Final(ctx, d);  // the context was cleared by the first MD4Final
    FAIL();
  } catch (const MD4Exception& e) {
    EXPECT_EQ(e.Message(), u"MD4 not initialized");
  }
}

TEST(SHA1, Fips180Vectors) {
  struct {
    std::string in, hex;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (auto& c : cases) EXPECT_EQ(Hex(SHA1OfString(c.in)), c.hex) << c.in.substr(0, 20);
}

TEST(SHA1, StatusCodes) {
  SHA1Context ctx;
  std::uint8_t d[SHA1HashSize];
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(SHA1Reset(nullptr), shaNull);
  EXPECT_EQ(SHA1Reset(&ctx), shaSuccess);
  EXPECT_EQ(SHA1Input(&ctx, nullptr, 0), shaSuccess);
  EXPECT_EQ(SHA1Input(&ctx, nullptr, 3), shaNull);
  EXPECT_EQ(SHA1Input(&ctx, abc, 3), shaSuccess);
  EXPECT_EQ(SHA1Result(&ctx, d), shaSuccess);
  EXPECT_EQ(Hex(d, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(SHA1Result(&ctx, d), shaSuccess);  // asking again gives the same digest
  EXPECT_EQ(Hex(d, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(SHA1Input(&ctx, abc, 3), shaStateError);
  EXPECT_EQ(SHA1Input(&ctx, abc, 3), shaStateError);
  EXPECT_EQ(SHA1Result(&ctx, d), shaStateError);
}

TEST(DES, KnownAnswersEncryptAndDecrypt) {
  struct {
    std::string key, plain, cipher;
  } cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},  // the classic worked example
      {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
      {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},  // NIST variable-plaintext test
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},  // NIST variable-key test
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto& c = cases[i];
    std::string key = Unhex(c.key), plain = Unhex(c.plain);
    std::uint8_t out[8], back[8];
    DesBlock(reinterpret_cast<const std::uint8_t*>(plain.data()), out,
             reinterpret_cast<const std::uint8_t*>(key.data()), true);
    EXPECT_EQ(Hex(out, 8), c.cipher) << c.key;
    DesBlock(out, back, reinterpret_cast<const std::uint8_t*>(key.data()), false);
    EXPECT_EQ(Hex(back, 8), c.plain) << c.key;
  }
}

TEST(DES, ParityBitsAreIgnored) {
  const std::uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::uint8_t k1[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1}, k2[8], a[8], b[8];
  for (int i = 0; i < 8; ++i) k2[i] = k1[i] ^ 1;
  DesBlock(plain, a, k1, true);
  DesBlock(plain, b, k2, true);
  EXPECT_EQ(Hex(a, 8), Hex(b, 8));
}
