// Compressed streams: round trips in the three formats, progress and cancelling, corrupt input.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ftp/TamrelixZlibHigh.h"

using namespace tmx;

namespace {

// A stream that is not a memory stream, so the buffered paths run.
class PlainStream : public rtl::TStream {
 public:
  explicit PlainStream(std::string data = {}) : data_(std::move(data)) {}
  rtl::Integer Read(void* buf, rtl::Integer count) override {
    auto n = rtl::Integer(std::max<std::int64_t>(0, std::min<std::int64_t>(count, std::int64_t(data_.size()) - pos_)));
    if (n > 0) data_.copy(static_cast<char*>(buf), std::size_t(n), std::size_t(pos_));
    pos_ += n;
    return n;
  }
  rtl::Integer Write(const void* buf, rtl::Integer count) override {
    if (failWrites) throw rtl::EWriteError(u"disk full");
    if (std::size_t(pos_) > data_.size()) data_.resize(std::size_t(pos_));
    data_.replace(std::size_t(pos_), std::size_t(count), static_cast<const char*>(buf), std::size_t(count));
    pos_ += count;
    return count;
  }
  using rtl::TStream::Seek;
  rtl::Int64 Seek(rtl::Int64 offset, rtl::TSeekOrigin origin) override {
    pos_ = (origin == rtl::soBeginning ? 0 : origin == rtl::soCurrent ? pos_ : std::int64_t(data_.size())) + offset;
    return pos_;
  }
  const std::string& Data() const { return data_; }
  bool failWrites = false;

 private:
  std::string data_;
  std::int64_t pos_ = 0;
};

std::string Sample(std::size_t size) {
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < size) {  // half random, half repeated text: compressible and not trivial
    s += "line " + std::to_string(s.size()) + " of the sample; ";
    for (int i = 0; i < 20; ++i) s += char('a' + rng() % 26);
  }
  s.resize(size);
  return s;
}

std::string Bytes(rtl::TMemoryStream& m) {
  return std::string(static_cast<const char*>(m.Memory()), std::size_t(m.Size()));
}

void Load(rtl::TMemoryStream& m, const std::string& bytes) {
  m.Clear();
  m.Write(bytes.data(), rtl::Integer(bytes.size()));
  m.Seek(rtl::Int64(0), rtl::soBeginning);
}

const TZlibProgress kNoProgress;

}  // namespace

TEST(ZlibStreams, RoundTripsInEveryFormatThroughMemoryAndPlainStreams) {
  const std::string text = Sample(300000);  // several 64 KB buffers
  const std::size_t trailer[] = {4, 8, 0};
  for (std::uint8_t type : {zsZLib, zsGZip, zsRaw}) {
    for (bool memory : {true, false}) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << (memory ? " memory" : " plain"));
      std::string packed;
      if (memory) {
        rtl::TMemoryStream src, dst;
        Load(src, text);
        DeflateStreamToStream(&src, &dst, 6, kNoProgress, nullptr, true, type);
        EXPECT_EQ(src.Position(), std::int64_t(text.size()));
        EXPECT_EQ(dst.Size(), dst.Position());  // no spare room left behind
        packed = Bytes(dst);
      } else {
        PlainStream src(text), dst;
        DeflateStreamToStream(&src, &dst, 1, kNoProgress, nullptr, true, type);
        EXPECT_EQ(src.Position(), std::int64_t(text.size()));
        packed = dst.Data();
      }
      ASSERT_LT(packed.size(), text.size());
      const std::string junk = "after";
      if (memory) {
        rtl::TMemoryStream src, dst;
        Load(src, packed + junk);
        InflateStreamToStream(&src, &dst, nullptr, kNoProgress);
        EXPECT_EQ(Bytes(dst), text);
        EXPECT_EQ(src.Position(), std::int64_t(packed.size() - trailer[type]));  // before the trailer
      } else {
        PlainStream src(packed + junk), dst;
        InflateStreamToStream(&src, &dst, nullptr, kNoProgress);
        EXPECT_EQ(dst.Data(), text);
        EXPECT_EQ(src.Position(), std::int64_t(packed.size() - trailer[type]));
      }
    }
  }
}

TEST(ZlibStreams, EmptySourceAndAnIndependentStream) {
  rtl::TMemoryStream src, dst, back;
  DeflateStreamToStream(&src, &dst, 6, kNoProgress, nullptr, false, zsZLib);
  std::string empty = Bytes(dst);
  ASSERT_EQ(empty.size(), 8u);  // header, empty final block, Adler-32 of nothing
  EXPECT_EQ(empty.substr(0, 1), "\x78");
  EXPECT_EQ(empty.substr(4), std::string("\x00\x00\x00\x01", 4));
  dst.Seek(rtl::Int64(0), rtl::soBeginning);
  InflateStreamToStream(&dst, &back, nullptr, kNoProgress);
  EXPECT_EQ(back.Size(), 0);

  rtl::TMemoryStream hello, out;  // "hello" as another zlib implementation writes it
  Load(hello, std::string("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13));
  InflateStreamToStream(&hello, &out, nullptr, kNoProgress);
  EXPECT_EQ(Bytes(out), "hello");
}

TEST(ZlibStreams, ProgressCountsAndCancelling) {
  const std::string text = Sample(400000);
  int calls = 0;
  std::int64_t last = 0;
  TZlibProgress cancelSoon = [&](void* obj, bool& cancel, std::int64_t count) {
    EXPECT_EQ(obj, &calls);
    EXPECT_FALSE(cancel);
    EXPECT_GE(count, last);
    last = count;
    cancel = ++calls == 2;
  };
  PlainStream src(text), dst;
  DeflateStreamToStream(&src, &dst, 6, cancelSoon, &calls, false, zsZLib);
  EXPECT_EQ(calls, 2);
  EXPECT_GT(last, 0);
  // A complete, shorter stream of what was consumed before the cancel.
  PlainStream packed(dst.Data()), unpacked;
  InflateStreamToStream(&packed, &unpacked, nullptr, kNoProgress);
  EXPECT_LT(unpacked.Data().size(), text.size());
  EXPECT_EQ(unpacked.Data(), text.substr(0, unpacked.Data().size()));
  EXPECT_EQ(std::int64_t(unpacked.Data().size()), src.Position());

  rtl::TMemoryStream full;
  PlainStream all(text);
  DeflateStreamToStream(&all, &full, 6, kNoProgress, nullptr, true, zsZLib);
  std::int64_t total = 0;
  PlainStream in(Bytes(full)), out;
  InflateStreamToStream(&in, &out, nullptr, [&](void*, bool&, std::int64_t count) { total = count; });
  EXPECT_EQ(total, full.Size() + std::int64_t(text.size()));  // bytes read plus bytes written

  calls = 0;
  last = 0;
  PlainStream in2(Bytes(full)), out2;
  try {
    InflateStreamToStream(&in2, &out2, &calls, cancelSoon);
    FAIL();
  } catch (const EDecompressionError& e) {
    EXPECT_EQ(e.Message(), u"Buffer error");
  }
}

TEST(ZlibStreams, CorruptInputIsRejected) {
  rtl::TMemoryStream src, packed;
  Load(src, Sample(5000));
  DeflateStreamToStream(&src, &packed, 6, kNoProgress, nullptr, false, zsZLib);
  const std::string good = Bytes(packed);
  std::string badTrailer = good;
  badTrailer.back() ^= 1;
  std::string badData = good;
  badData[good.size() / 2] ^= 0x55;
  struct {
    const char* what;
    std::string input;
    const char16_t* message;
  } cases[] = {
      {"garbage", std::string(200, '\xA5'), u"Data error"},
      {"check value", badTrailer, u"Data error"},
      {"truncated", good.substr(0, good.size() / 2), u"Buffer error"},
      {"trailer cut", good.substr(0, good.size() - 2), u"Buffer error"},
      {"empty", "", u"Buffer error"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    rtl::TMemoryStream in, out;
    Load(in, c.input);
    try {
      InflateStreamToStream(&in, &out, nullptr, kNoProgress);
      FAIL();
    } catch (const EDecompressionError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  rtl::TMemoryStream in, out;  // a flipped bit in the data fails one way or the other
  Load(in, badData);
  EXPECT_THROW(InflateStreamToStream(&in, &out, nullptr, kNoProgress), EDecompressionError);
}

TEST(ZlibStreams, CallbackExceptionsComeBackUnchanged) {
  rtl::TMemoryStream src, packed;
  Load(src, Sample(100000));
  DeflateStreamToStream(&src, &packed, 6, kNoProgress, nullptr, false, zsGZip);
  packed.Seek(rtl::Int64(0), rtl::soBeginning);
  PlainStream out;
  out.failWrites = true;
  EXPECT_THROW(InflateStreamToStream(&packed, &out, nullptr, kNoProgress), rtl::EWriteError);
  packed.Seek(rtl::Int64(0), rtl::soBeginning);
  PlainStream out2;
  EXPECT_THROW(
      InflateStreamToStream(&packed, &out2, nullptr, [](void*, bool&, std::int64_t) { throw rtl::EAbort(u"stop"); }),
      rtl::EAbort);
}

TEST(ZlibStreams, ErrorTexts) {
  EXPECT_EQ(ZlibErrorText(0), u"No error");
  EXPECT_EQ(ZlibErrorText(-3), u"Data error");
  EXPECT_EQ(ZlibErrorText(-6), u"Version error");
  EXPECT_EQ(ZlibErrorText(-42), u"Unknown error -42");
  EXPECT_EQ(CheckCompressResult(1), 1);
  EXPECT_THROW(CheckCompressResult(-2), ECompressionError);
  EXPECT_THROW(CheckDecompressResult(-5), EDecompressionError);
}
