// The clipboard API over the display's clipboard text (headless here), and the global memory blocks it takes.
#include "platform/win/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>

#include "platform/display/headless/headless.h"

using namespace win;

namespace {

HGLOBAL Block(const void* data, std::size_t bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(h), data, bytes);
  GlobalUnlock(h);
  return h;
}

std::u16string Paste() {
  if (!OpenClipboard(nullptr)) return u"(not opened)";
  HANDLE mem = GetClipboardData(CF_UNICODETEXT);
  std::u16string text = mem ? std::u16string(static_cast<const char16_t*>(GlobalLock(mem))) : u"(none)";
  if (mem) GlobalUnlock(mem);
  CloseClipboard();
  return text;
}

TEST(Clipboard, TextReachesTheDisplayAtCloseAndComesBack) {
  auto& screen = display::Headless();
  std::u16string text = u"Строка 1\r\nline 2";
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL mem = Block(text.c_str(), (text.size() + 1) * 2);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
  EXPECT_FALSE(screen.ClipboardText()) << "other programs see it only once the clipboard is closed";
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(screen.ClipboardText(), text);
  EXPECT_EQ(Paste(), text);

  screen.SetClipboardText(u"from another program");  // what a copy elsewhere looks like
  EXPECT_EQ(Paste(), u"from another program");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));

  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(screen.ClipboardText()) << "emptied";
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST(Clipboard, TextWithoutTerminatorStopsAtTheBlockEnd) {
  const char16_t unterminated[] = {u'a', u'b', u'c'};
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, Block(unterminated, sizeof unterminated));
  CloseClipboard();
  EXPECT_EQ(display::Headless().ClipboardText(), u"abc");
}

TEST(Clipboard, CallsOutsideAnOpenClipboardAndBadHandlesFail) {
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_FALSE(CloseClipboard());
  int local = 0;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, &local), nullptr) << "not a global memory block";
  EXPECT_FALSE(std::async(std::launch::async, [] { return OpenClipboard(nullptr); }).get())
      << "another thread waits until it is closed";
  CloseClipboard();
  EXPECT_TRUE(std::async(std::launch::async, [] { return OpenClipboard(nullptr) && CloseClipboard(); }).get());

  EXPECT_EQ(GlobalFree(&local), &local);
  EXPECT_EQ(GlobalLock(&local), nullptr);
  EXPECT_EQ(GlobalSize(&local), 0u);
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h) << "freed twice";
}

}  // namespace
