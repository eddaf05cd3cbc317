// The send queue: filling, consuming in order, reuse of emptied buffers and the misuse reports.
#include <gtest/gtest.h>

#include <string>

#include "ftp/TamrelixWSockBuf.h"

using namespace tmx;

namespace {

int InUse(const TTmxBufferHandler& h, std::vector<int>* counts = nullptr) {
  int n = 0;
  for (TTmxBuffer* b = h.InUse().Head; b; b = b->FNext, ++n)
    if (counts) counts->push_back(b->DataCount());
  return n;
}
int Free(const TTmxBufferHandler& h) {
  int n = 0;
  for (TTmxBuffer* b = h.FreeList().Head; b; b = b->FNext) ++n;
  return n;
}

TEST(SendBuffers, FillConsumeAndReuse) {
  TTmxBufferHandler h(nullptr);
  std::string data(3000, '\0');
  for (int i = 0; i < 3000; ++i) data[i] = static_cast<char>(i * 31);
  h.Write(data.data(), 3000);
  std::vector<int> counts;
  EXPECT_EQ(InUse(h, &counts), 3);
  EXPECT_EQ(counts, (std::vector<int>{1460, 1460, 80}));

  // Consumed strictly in order; the emptied head goes to the free list and is taken again by the next write.
  std::string out;
  std::int32_t len;
  const std::uint8_t* p = h.Peek(len);
  out.append(reinterpret_cast<const char*>(p), 1000);
  EXPECT_EQ(h.Remove(1000), 1000);
  EXPECT_EQ(h.Remove(0), 0);
  EXPECT_EQ(InUse(h), 3) << "Remove(0) keeps the buffer in use";
  while (!h.IsEmpty()) {
    p = h.Peek(len);
    out.append(reinterpret_cast<const char*>(p), len);
    h.Remove(len);
  }
  EXPECT_EQ(out, data);
  EXPECT_EQ(Free(h), 3);
  TTmxBuffer* head = h.FreeList().Head;
  h.Write("x", 1);
  EXPECT_EQ(h.InUse().Head, head) << "no new allocation while a free buffer exists";
  h.DeleteAllData();
  EXPECT_TRUE(h.IsEmpty());
  EXPECT_EQ(Free(h), 3);

  try {
    h.Remove(1);
    FAIL();
  } catch (rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"TTmxBufferHandler.Remove: nothing to remove");
  }
  h.Write("abc", 3);
  try {
    h.Remove(-1);
    FAIL();
  } catch (rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"TTmxBufferHandler.Remove: Invalid Len -1");
  }
}

// What the socket's sends in place rely on: the size of every buffer the next write fills, or 0 when they differ.
TEST(SendBuffers, UniformBlockSizeIsWhatTheNextWriteFills) {
  TTmxBufferHandler h(nullptr);
  EXPECT_EQ(h.UniformBlockSize(), 1460);
  h.SetBufSize(0);
  EXPECT_EQ(h.UniformBlockSize(), 1460) << "a new buffer of size 0 takes the default";
  h.SetBufSize(512);
  h.Write(std::string(1000, 'q').data(), 1000);
  EXPECT_EQ(h.UniformBlockSize(), 0) << "bytes queued: new bytes go behind them";
  h.DeleteAllData();
  EXPECT_EQ(h.UniformBlockSize(), 512) << "the two free buffers are of the size";
  h.SetBufSize(1460);
  EXPECT_EQ(h.UniformBlockSize(), 0) << "free buffers of 512 would be filled first";
}

TEST(SendBuffers, ResizingKeepsWrittenBytes) {
  TTmxBuffer b(0);
  EXPECT_EQ(b.BufSize(), 1460);
  b.Write("hello", 5);
  b.SetBufSize(3);
  EXPECT_EQ(b.BufSize(), 5) << "never below what is written";
  char got[8] = {};
  EXPECT_EQ(b.Read(got, 8), 5);
  EXPECT_EQ(std::string(got), "hello");
  EXPECT_EQ(b.Write("0123456", 7), 5) << "a full buffer takes what fits";
}

}  // namespace
