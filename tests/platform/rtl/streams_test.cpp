#include "platform/rtl/streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/rtl/strings.h"
#include "tests/platform/rtl/support/rtl_fixture.h"

namespace rtl {
namespace {

using rtl_test::ExpectRaises;

TEST(MemoryStreamTest, SeekPastTheEndThenWriteFillsTheGapWithZeros) {
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  EXPECT_EQ(m.Seek(5, soEnd), 8);
  char buf[4] = {};
  EXPECT_EQ(m.Read(buf, 4), 0);  // nothing to read past the end
  m.WriteBuffer("Z", 1);
  EXPECT_EQ(m.Size(), 9);
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 9), std::string("abc\0\0\0\0\0Z", 9));
  EXPECT_EQ(m.Capacity(), 8192);  // grows in 8 KB steps

  EXPECT_EQ(m.Seek(-3, soFromEnd), 6);  // the 32-bit form
  m.SetSize(2);                         // the position follows a shrink
  EXPECT_EQ(m.Position(), 2);
  m.SetSize(4);  // growing again shows zeros, not the old bytes
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 4), std::string("ab\0\0", 4));
  m.Seek(-1, soBeginning);
  EXPECT_EQ(m.Read(buf, 1), 0);
  EXPECT_EQ(m.Write("x", 1), 0);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Capacity(), 0);
}

// A stream written block by block (a transfer landing in memory) grows geometrically: few reallocations, and the
// bytes moved by all of them together stay within a small multiple of the final size.
TEST(MemoryStreamTest, GrowthByBlocksIsAmortised) {
  TMemoryStream m;
  const std::string block(32768, 'x');
  constexpr Int64 kTotal = Int64(32) << 20;
  int reallocations = 0;
  Int64 copied = 0;
  while (m.Size() < kTotal) {
    const Int64 capacity = m.Capacity(), size = m.Size();
    m.WriteBuffer(block.data(), Int64(block.size()));
    if (m.Capacity() != capacity) {
      ++reallocations;
      copied += size;  // each reallocation copies the bytes in use
    }
  }
  EXPECT_EQ(m.Size(), kTotal);
  EXPECT_LE(reallocations, 30);
  EXPECT_LE(copied, 3 * kTotal);
  EXPECT_LE(m.Capacity(), kTotal + kTotal / 2);
  EXPECT_EQ(static_cast<char*>(m.Memory())[kTotal - 1], 'x');
}

TEST(MemoryStreamTest, ShortReadBufferRaisesAndCopyFromZeroCopiesAll) {
  TStringStream src("0123456789");
  char buf[8];
  src.SetPosition(6);
  ExpectRaises<EReadError>([&] { src.ReadBuffer(buf, 5); }, u"Ошибка чтения из потока");
  src.SetPosition(6);
  src.ReadBuffer(buf, 4);  // exactly what is left

  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(&src, 0), 10);  // from the start, whatever the position was
  src.SetPosition(7);
  EXPECT_EQ(dst.CopyFrom(&src, 2), 2);
  EXPECT_EQ(std::string(static_cast<char*>(dst.Memory()), dst.Size()), "012345678978");
  src.SetPosition(8);
  ExpectRaises<EReadError>([&] { dst.CopyFrom(&src, 3); }, u"Ошибка чтения из потока");
}

TEST(MemoryStreamTest, StringStreamKeepsEightBitBytes) {
  TStringStream s("\xD2\xE5\xF1\xF2");
  EXPECT_EQ(s.Size(), 4);
  EXPECT_EQ(s.ReadString(2), "\xD2\xE5");
  s.WriteString(std::string("\0\xFF", 2));
  EXPECT_EQ(s.DataString(), std::string("\xD2\xE5\0\xFF", 4));  // writes overwrite in place
  EXPECT_EQ(s.ReadString(10), "");
  TBytesStream b(TBytes{1, 2, 3});
  b.Seek(0, soEnd);
  b.WriteBuffer("\x04", 1);
  EXPECT_EQ(b.Bytes(), (TBytes{1, 2, 3, 4}));
}

class FileStreamTest : public ::testing::Test {
 protected:
  std::string Contents() {
    std::ifstream in(StringToUtf8(path_), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  rtl_test::TempFolder folder_{"rtl_streams"};
  const std::string dir_ = folder_.path();
  const String path_ = Utf8ToString(dir_ + "/data.bin");
};

TEST_F(FileStreamTest, CreateWriteReopenReadAndResize) {
  {
    TFileStream f(path_, fmCreate);
    f.WriteBuffer("hello world", 11);
    EXPECT_EQ(f.Seek(-5, soEnd), 6);
    f.SetSize(8);
    EXPECT_EQ(f.Position(), 8);
    EXPECT_EQ(f.Size(), 8);
  }
  EXPECT_EQ(Contents(), "hello wo");
  TFileStream f(path_, fmOpenRead);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 16), 8);
  EXPECT_EQ(f.Write("x", 1), 0);  // opened for reading only
  ExpectRaises<EWriteError>([&] { f.WriteBuffer("x", 1); }, u"Ошибка записи в поток");
  EXPECT_EQ(f.Seek(Int64(5) << 32, soBeginning), Int64(5) << 32);  // 64-bit positions
  EXPECT_EQ(f.Read(buf, 1), 0);
}

TEST_F(FileStreamTest, MissingFilesRaiseWithTheSystemText) {
  String missing = Utf8ToString(dir_ + "/none.txt");
  ExpectRaises<EFOpenError>([&] { TFileStream f(missing, fmOpenRead); },
                            u"Невозможно открыть файл \"" + missing + u"\". Не удается найти указанный файл");
  String no_dir = Utf8ToString(dir_ + "/no/such/dir/x.txt");
  ExpectRaises<EFCreateError>([&] { TFileStream f(no_dir, fmCreate); },
                              u"Невозможно создать файл \"" + no_dir + u"\". Системе не удается найти указанный путь");
  // The message carries the expanded name.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ExpectRaises<EFOpenError>([&] { TFileStream f(u"./sub/../none.txt", fmOpenReadWrite); },
                            u"Невозможно открыть файл \"" + missing + u"\". Не удается найти указанный файл");
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(FileStreamTest, ShareModesRefuseConflictingOpens) {
  { TFileStream(path_, fmCreate).WriteBuffer("keep", 4); }
  struct Case {
    Word first, second;
    bool allowed;
  };
  const Case cases[] = {
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
      {fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
      {fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, false},  // the first one writes
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareCompat, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
      {fmOpenWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyRead, true},
      {fmOpenRead | fmShareDenyNone, fmCreate, false},
  };
  const String busy = u"Процесс не может получить доступ к файлу, так как этот файл занят другим процессом";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
    TFileStream first(path_, c.first);
    if (c.allowed) {
      TFileStream second(path_, c.second);
    } else if (c.second == fmCreate) {
      ExpectRaises<EFCreateError>([&] { TFileStream s(path_, c.second); },
                                  u"Невозможно создать файл \"" + path_ + u"\". " + busy);
    } else {
      ExpectRaises<EFOpenError>([&] { TFileStream s(path_, c.second); },
                                u"Невозможно открыть файл \"" + path_ + u"\". " + busy);
    }
  }
  EXPECT_EQ(Contents(), "keep");                                 // a refused create does not empty the file
  TFileStream again(path_, fmOpenReadWrite | fmShareExclusive);  // every handle above is closed
}

TEST_F(FileStreamTest, MemoryStreamFilesAndStringListFilesRoundTrip) {
  TMemoryStream m;
  m.WriteBuffer("\x01\x02\x03", 3);
  m.SaveToFile(path_);
  TMemoryStream back;
  back.LoadFromFile(path_);
  EXPECT_EQ(std::string(static_cast<char*>(back.Memory()), back.Size()), "\x01\x02\x03");

  TStringList list;
  list.Add(u"Станция 1");
  list.SaveToFile(path_);
  EXPECT_EQ(Contents(), "\xD1\xF2\xE0\xED\xF6\xE8\xFF 1\r\n");
  TStringList loaded;
  loaded.LoadFromFile(path_);
  EXPECT_EQ(loaded.Text(), list.Text());
}

// Bytes read from another stream replace a memory stream's own; a read that comes up short raises and leaves zeros
// of the asked size, never the bytes the stream held before or memory not written.
TEST_F(FileStreamTest, MemoryStreamReadsBytesOfAnotherInPlaceOfItsOwn) {
  {
    TFileStream f(path_, fmCreate);
    f.WriteBuffer("abcdef", 6);
  }
  TFileStream file(path_, fmOpenRead);
  file.SetPosition(2);
  TMemoryStream m;
  m.WriteBuffer("0123456789", 10);
  m.ReadFrom(&file, 3);
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), m.Size()), "cde");
  EXPECT_EQ(m.Position(), 3);  // kept within the new size
  ExpectRaises<EReadError>([&] { m.ReadFrom(&file, 4); }, u"Ошибка чтения из потока");
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), m.Size()), std::string(4, '\0'));
}

}  // namespace
}  // namespace rtl
