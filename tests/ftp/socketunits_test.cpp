// The library's units in their own program: Winsock loaded by the first call and unloaded with the last socket,
// and the order of start-up and shutdown (the window pool outlives the shutdown until its last window goes).
#include <gtest/gtest.h>

#include "ftp/TamrelixCharsetUtils.h"
#include "ftp/TamrelixThreadTimer.h"
#include "ftp/TamrelixWSocket.h"

using namespace tmx;

namespace {

TEST(SocketUnits, BindingLifeAndShutdownOrder) {
  StartSocketLibrary();
  EXPECT_NE(ThreadTimerMessage(), 0u);
  ASSERT_NE(ThreadLocalStore(), nullptr);
  EXPECT_FALSE(IsWinsockLoaded());
  ASSERT_EQ(MimeCharsetTable().size(), 80u) << "the charset table is built with the units";
  EXPECT_EQ(MimeCharsetTable()[std::size_t(TMimeCharset::KOREAN_HANGUL)].CodePage, 949u);

  auto* s = TTmxWndControl::Create<TCustomWSocket>(nullptr);
  EXPECT_EQ(WinsockUseCount(), 1);
  EXPECT_FALSE(IsWinsockLoaded()) << "a socket alone loads nothing";
  s->SetAddr(u"127.0.0.1");
  s->SetPort(u"1");
  int errors = 0;
  s->OnError = [&](rtl::TObject*) { ++errors; };
  s->Connect();
  EXPECT_TRUE(IsWinsockLoaded()) << "the first call loads and starts";
  errors = 0;
  s->SetReqVerLow(1);
  EXPECT_EQ(errors, 1) << "the version is fixed once loaded";
  EXPECT_EQ(ReqVerLow(), 2);
  s->Close();
  s->Free();
  EXPECT_EQ(WinsockUseCount(), 0);
  EXPECT_FALSE(IsWinsockLoaded()) << "the last socket unloads";

  // Shutdown while a component still holds a window: the pool stays until that window goes.
  auto* late = TTmxWndControl::Create<TCustomWSocket>(nullptr);
  StopSocketLibrary();
  EXPECT_TRUE(MimeCharsetTable().empty());
  EXPECT_NE(WndHandlerPool(), nullptr);
  late->Free();
  EXPECT_EQ(WndHandlerPool(), nullptr);
  auto* after = new TCustomWSocket(nullptr);
  EXPECT_THROW(after->AfterConstruction(), rtl::EAssertionFailed) << "Unit is already finalized";
  StartSocketLibrary();
  after->Free();
}

}  // namespace
