// The buffered file stream against a plain model of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "ftp/TamrelixStreams.h"
#include "platform/rtl/strings.h"

using namespace tmx;

namespace {

class BufferedStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tmx_bstream_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string Path(const char* name = "f.bin") const { return dir_ + "/" + name; }
  rtl::String Name(const char* name = "f.bin") const { return rtl::Utf8ToString(Path(name)); }
  std::string OnDisk(const char* name = "f.bin") const {
    std::ifstream f(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  void Put(const std::string& bytes, const char* name = "f.bin") const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string dir_;
};

}  // namespace

TEST_F(BufferedStreamTest, RandomReadsWritesSeeksAndSizesMatchAPlainFile) {
  std::mt19937 rng(4242);
  std::string model(1000, '\0');
  for (auto& c : model) c = char(rng());
  Put(model);
  auto s = std::make_unique<TTmxBufferedFileStream>(Name(), rtl::fmOpenReadWrite, 128);
  std::int64_t pos = 0;
  for (int step = 0; step < 4000; ++step) {
    switch (rng() % 6) {
      case 0:
      case 1: {  // read
        int count = int(rng() % 400);
        std::string got(std::size_t(count), '\0');
        int n = s->Read(got.data(), count);
        std::int64_t expect =
            std::max<std::int64_t>(0, std::min<std::int64_t>(count, std::int64_t(model.size()) - pos));
        ASSERT_EQ(n, expect) << "step " << step;
        if (n > 0) {
          ASSERT_EQ(got.substr(0, std::size_t(n)), model.substr(std::size_t(pos), std::size_t(n))) << step;
        }
        pos += n;
        break;
      }
      case 2:
      case 3: {  // write
        int count = int(rng() % 300) + 1;
        std::string data(std::size_t(count), '\0');
        for (auto& c : data) c = char(rng());
        ASSERT_EQ(s->Write(data.data(), count), count);
        if (std::size_t(pos) > model.size()) model.resize(std::size_t(pos), '\0');  // a gap reads as zeros
        model.replace(std::size_t(pos), std::min(model.size() - std::size_t(pos), data.size()), data);
        pos += count;
        break;
      }
      case 4: {  // seek, sometimes past the end
        std::int64_t target = std::int64_t(rng() % (model.size() + 300));
        int how = int(rng() % 3);
        std::int64_t offset = how == 0 ? target : how == 1 ? target - pos : target - std::int64_t(model.size());
        ASSERT_EQ(s->Seek(offset, rtl::TSeekOrigin(how)), target);
        pos = target;
        break;
      }
      default: {
        if (rng() % 4 == 0) {
          std::int64_t size = std::int64_t(rng() % (model.size() + 200));
          s->SetSize(size);
          model.resize(std::size_t(size), '\0');
          pos = size;
        } else {
          s->Flush();
        }
      }
    }
    ASSERT_EQ(s->FastSize(), std::int64_t(model.size())) << "step " << step;
    ASSERT_EQ(s->Position(), pos);
  }
  s.reset();
  EXPECT_EQ(OnDisk(), model);
}

TEST_F(BufferedStreamTest, BufferSizeIsRounded) {
  Put("x");
  struct {
    int asked, used;
  } cases[] = {{100, 128}, {1000, 896}, {100000, 65536}, {-5, 128}, {65536, 65536}};
  for (auto& c : cases) EXPECT_EQ(TTmxBufferedFileStream(Name(), rtl::fmOpenRead, c.asked).BufferSize(), c.used);
}

TEST_F(BufferedStreamTest, NothingReachesTheFileBeforeABlockChangeFlushOrDestruction) {
  auto s = std::make_unique<TTmxBufferedFileStream>(Name(), rtl::fmCreate, 128);
  ASSERT_EQ(s->Write("0123456789", 10), 10);
  EXPECT_EQ(s->FastSize(), 10);
  EXPECT_EQ(s->Size(), 10);
  EXPECT_EQ(OnDisk(), "");
  s->Seek(3, rtl::soBeginning);  // within the block
  EXPECT_EQ(OnDisk(), "");
  s->Seek(200, rtl::soBeginning);  // another block: the dirty one is written
  EXPECT_EQ(OnDisk(), "0123456789");
  s->Seek(0, rtl::soBeginning);
  s->Write("ab", 2);
  s->Flush();
  EXPECT_EQ(OnDisk(), "ab23456789");
  s->Seek(5, rtl::soBeginning);
  s->Write("XYZ", 3);  // the rest of the block keeps the file's bytes
  s.reset();
  EXPECT_EQ(OnDisk(), "ab234XYZ89");
}

TEST_F(BufferedStreamTest, SeekEdgesAndPastTheEnd) {
  Put("abcdef");
  TTmxBufferedFileStream s(Name(), rtl::fmOpenReadWrite, 128);
  EXPECT_EQ(s.Seek(0, rtl::soEnd), 6);
  EXPECT_EQ(s.Seek(-1, rtl::soBeginning), -1);
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(s.Seek(10, rtl::soBeginning), 10);
  char buf[4];
  EXPECT_EQ(s.Read(buf, 4), 0);  // beyond the end: nothing, not a negative count
  EXPECT_EQ(s.Seek(3, rtl::TSeekOrigin(7)), -1);
}

TEST_F(BufferedStreamTest, ShrinkingKeepsBufferedBytesFromComingBack) {
  {
    TTmxBufferedFileStream s(Name(), rtl::fmCreate, 4096);
    std::string data(1000, 'q');
    s.Write(data.data(), 1000);
    s.SetSize(500);
    EXPECT_EQ(s.FastSize(), 500);
  }
  EXPECT_EQ(OnDisk().size(), 500u);
}

TEST_F(BufferedStreamTest, WriteOnlyOpensReadWriteAndOpenErrorsNameTheFile) {
  Put("abc");
  TTmxBufferedFileStream s(Name(), rtl::fmOpenWrite | rtl::fmShareDenyNone, 128);
  EXPECT_EQ(s.Mode(), rtl::fmOpenReadWrite | rtl::fmShareDenyNone);
  s.Seek(1, rtl::soBeginning);
  s.Write("Z", 1);
  char buf[3];
  s.Seek(0, rtl::soBeginning);
  EXPECT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "aZc");

  try {
    TTmxBufferedFileStream missing(Name("missing.bin"), rtl::fmOpenRead, 128);
    FAIL();
  } catch (const rtl::EFOpenError& e) {
    EXPECT_EQ(e.Message(), u"Cannot open file \"" + Name("missing.bin") + u"\". " + rtl::SysErrorMessage(2));
  }
  EXPECT_THROW(TTmxBufferedFileStream(Name("no/such/dir.bin"), rtl::fmCreate, 128), rtl::EFCreateError);
}
