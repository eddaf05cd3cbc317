#include "skin/paint/acZLibEx.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace skin {
namespace {

std::vector<Byte> Pattern(std::size_t n) {
  std::vector<Byte> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<Byte>((i * 7 + i / 251) & 0xFF);
  return v;
}

std::vector<Byte> Deflate(const std::vector<Byte>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<Byte> out(size);
  EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(size);
  return out;
}

// A source holding `prefix`, a zlib stream of `plain`, then `suffix`; positioned at the stream.
struct Source {
  rtl::TMemoryStream stream;
  Int64 start = 0, end = 0;
  Source(const std::vector<Byte>& plain, const std::string& prefix = "", const std::string& suffix = "") {
    stream.WriteBuffer(prefix.data(), static_cast<Int64>(prefix.size()));
    start = stream.Position();
    auto packed = Deflate(plain);
    stream.WriteBuffer(packed.data(), static_cast<Int64>(packed.size()));
    end = stream.Position();
    stream.WriteBuffer(suffix.data(), static_cast<Int64>(suffix.size()));
    stream.SetPosition(start);
  }
};

TEST(ZDecompressionStream, ReadsAllAndLeavesSourceJustAfterTheCompressedData) {
  const auto plain = Pattern(300000);  // more than two input blocks
  Source src(plain, "HEAD", "NEXT-ENTRY");
  TZDecompressionStream z(&src.stream);
  int refills = 0;
  z.OnProgress = [&](rtl::TObject*) { ++refills; };
  std::vector<Byte> out(plain.size() + 100);
  Integer got = 0;
  for (Integer n; (n = z.Read(out.data() + got, 70000)) > 0;) got += n;
  EXPECT_EQ(got, static_cast<Integer>(plain.size()));
  out.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(out, plain);
  EXPECT_GE(refills, 1);
  EXPECT_EQ(src.stream.Position(), src.end);
  char next[10];
  src.stream.ReadBuffer(next, 10);
  EXPECT_EQ(std::string(next, 10), "NEXT-ENTRY");
}

TEST(ZDecompressionStream, ReturnsToItsOwnPlaceWhenAnotherReaderMovedTheSource) {
  const auto plain = Pattern(1000);
  Source src(plain, "ab");
  TZDecompressionStream z(&src.stream);
  std::vector<Byte> out(1000);
  src.stream.SetPosition(0);  // someone else read the source meanwhile
  EXPECT_EQ(z.Read(out.data(), 1000), 1000);
  EXPECT_EQ(out, plain);
}

TEST(ZDecompressionStream, PositionRules) {
  const auto plain = Pattern(100000);
  Source src(plain, "HEAD");
  TZDecompressionStream z(&src.stream);
  Byte b[10];
  z.SetPosition(500);  // forward from the beginning: skipped
  EXPECT_EQ(z.Position(), 500);
  z.ReadBuffer(b, 10);
  EXPECT_EQ(b[0], plain[500]);
  EXPECT_EQ(z.Seek(Int64{0}, rtl::soCurrent), 510);  // the current value: nothing happens
  z.SetPosition(510);
  EXPECT_EQ(z.Position(), 510);
  EXPECT_THROW(z.SetPosition(100), EZDecompressionError);  // backwards
  try {
    z.Seek(Int64{-1}, rtl::soCurrent);
    ADD_FAILURE();
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.Message(), u"Invalid ZStream operation!");
  }
  EXPECT_THROW(z.Seek(Int64{5}, rtl::soEnd), EZDecompressionError);
  EXPECT_EQ(z.Seek(Int64{0}, rtl::soEnd), 100000);
  z.SetPosition(0);  // restarts from where the compressed data starts, past what comes before it
  EXPECT_EQ(z.Position(), 0);
  z.ReadBuffer(b, 10);
  EXPECT_EQ(b[3], plain[3]);
  // A skip beyond the end raises the platform's read error.
  EXPECT_THROW(z.SetPosition(200000), rtl::EReadError);
}

TEST(ZDecompressionStream, WritesAndBadDataRaise) {
  Source src(Pattern(10));
  TZDecompressionStream z(&src.stream);
  EXPECT_THROW(z.Write("x", 1), EZDecompressionError);

  rtl::TMemoryStream garbage;
  garbage.WriteBuffer("\x78\x9c\xff\xff\xff\xff\xff\xff", 8);
  garbage.SetPosition(0);
  TZDecompressionStream bad(&garbage);
  Byte out[16];
  try {
    bad.Read(out, 16);
    ADD_FAILURE();
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.ErrorCode(), Z_DATA_ERROR);
    EXPECT_EQ(e.Message(), u"data error");
  }
}

TEST(ZDecompressionStream, ASourceEndingEarlyGivesFewerBytes) {
  const auto plain = Pattern(50000);
  auto packed = Deflate(plain);
  packed.resize(packed.size() / 2);
  rtl::TMemoryStream src;
  src.WriteBuffer(packed.data(), static_cast<Int64>(packed.size()));
  src.SetPosition(0);
  TZDecompressionStream z(&src);
  std::vector<Byte> out(plain.size());
  const Integer got = z.Read(out.data(), static_cast<Integer>(out.size()));
  EXPECT_GT(got, 0);
  EXPECT_LT(got, static_cast<Integer>(plain.size()));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, plain.begin()));
}

TEST(ZDecompressionStream, WindowBitsSelectTheFraming) {
  // Raw deflate (negative window bits) of the same data.
  const auto plain = Pattern(5000);
  z_stream s{};
  ASSERT_EQ(deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<Byte> raw(compressBound(5000));
  s.next_in = const_cast<Byte*>(plain.data()), s.avail_in = 5000;
  s.next_out = raw.data(), s.avail_out = static_cast<uInt>(raw.size());
  ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  raw.resize(s.total_out);
  deflateEnd(&s);
  rtl::TMemoryStream src;
  src.WriteBuffer(raw.data(), static_cast<Int64>(raw.size()));
  src.SetPosition(0);
  TZDecompressionStream z(&src, -15);
  std::vector<Byte> out(5000);
  EXPECT_EQ(z.Read(out.data(), 5000), 5000);
  EXPECT_EQ(out, plain);

  // In small reads too: once the source is taken whole, what zlib still holds comes out, with no short read
  // before the end of the data.
  src.SetPosition(0);
  TZDecompressionStream pieces(&src, -15);
  std::vector<Byte> joined;
  Byte piece[7];
  for (Integer n; (n = pieces.Read(piece, 7)) > 0;) {
    joined.insert(joined.end(), piece, piece + n);
    if (n < 7) break;
  }
  EXPECT_EQ(joined, plain);
}

TEST(ZLibError, TextsAndCodes) {
  const std::pair<int, const char16_t*> cases[] = {
      {2, u"need dictionary"}, {1, u"stream end"},  {0, u"ok"},
      {-1, u"file error"},     {-3, u"data error"}, {-6, u"incompatible version"}};
  for (auto [code, text] : cases) {
    EZLibError e(code);
    EXPECT_EQ(e.Message(), text);
    EXPECT_EQ(e.ErrorCode(), code);
  }
  EZLibError mem(TZError::zeMemoryError);
  EXPECT_EQ(mem.ErrorCode(), -4);
  EXPECT_EQ(mem.Message(), u"insufficient memory");
}

}  // namespace
}  // namespace skin
