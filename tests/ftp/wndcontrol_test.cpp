// Hidden windows shared by components, message numbers, late messages, release, background exceptions, window
// timers, and thread timers with their clock thread on the virtual clock.
#include <memory>
#include <vector>

#include "ftp/TamrelixThreadTimer.h"
#include "ftp/TamrelixWndControl.h"
#include "tests/ftp/sockettest.h"

using namespace tmx;

namespace {

// A component that needs count numbers and records the messages of the extra ones.
class Probe : public TTmxWndControl {
 public:
  Probe(int count) : TTmxWndControl(nullptr), count_(count) {}
  void AfterConstruction() override { Handle(); }  // attached at once, as the library's components are
  std::vector<win::UINT> numbers;
  std::vector<win::UINT> received;
  std::function<void()> onMessage;
  int aborted = 0;
  win::UINT Release_() const { return FMsgRelease; }

 protected:
  int MessageIdCount() override { return TTmxWndControl::MessageIdCount() + count_; }
  void ReserveMessageIds() override {
    TTmxWndControl::ReserveMessageIds();
    for (int i = 0; i < count_; ++i) numbers.push_back(FWndHandler->AllocateMsgHandler(this));
  }
  void ReleaseMessageIds() override {
    if (FWndHandler)
      for (auto& n : numbers) FWndHandler->UnregisterMessage(n);
    TTmxWndControl::ReleaseMessageIds();
  }
  void WndProc(TMessage& m) override {
    try {
      if (std::find(numbers.begin(), numbers.end(), m.Msg) != numbers.end()) {
        received.push_back(m.Msg);
        if (onMessage) onMessage();
        return;
      }
      TTmxWndControl::WndProc(m);
    } catch (rtl::Exception& e) {
      ProcessBgException(e);
    }
  }
  void AbortAfterException() override { ++aborted; }

 private:
  int count_;
};

class WndControl : public sockettest::LibraryTest {};

TEST_F(WndControl, ComponentsShareWindowsWhileNumbersLast) {
  Probe* a = TTmxWndControl::Create<Probe>(6);
  Probe* b = TTmxWndControl::Create<Probe>(6);
  EXPECT_EQ(a->Handle(), b->Handle());
  EXPECT_EQ(a->Release_(), 1025u);
  EXPECT_EQ(a->numbers.front(), 1026u);
  EXPECT_EQ(b->Release_(), 1032u);
  EXPECT_EQ(LiveHiddenWindowCount(), 1);
  // One that needs more than the window has left gets a new window, numbered from 1025 again.
  Probe* c = TTmxWndControl::Create<Probe>(90);
  EXPECT_NE(c->Handle(), a->Handle());
  EXPECT_EQ(c->Release_(), 1025u);
  EXPECT_EQ(LiveHiddenWindowCount(), 2);
  // The same number on two windows reaches two components.
  win::PostMessageW(a->Handle(), 1026, 0, 0);
  win::PostMessageW(c->Handle(), 1026, 0, 0);
  Pump();
  EXPECT_EQ(a->received, std::vector<win::UINT>{1026});
  EXPECT_EQ(c->received, std::vector<win::UINT>{1026});
  c->Free();
  EXPECT_EQ(LiveHiddenWindowCount(), 1) << "the last number gone takes the window";
  a->Free();
  b->Free();
  EXPECT_EQ(LiveHiddenWindowCount(), 0);
  EXPECT_EQ(WndHandlerPool()->ThreadListCount(), 0u);
  auto* big = new Probe(200);
  EXPECT_THROW(big->Handle(), rtl::EAssertionFailed) << "more numbers than a window has";
  big->Free();
}

TEST_F(WndControl, LateMessagesNeverReachTheNextOwnerOfANumber) {
  Probe* keep = TTmxWndControl::Create<Probe>(1);  // keeps the window alive
  Probe* a = TTmxWndControl::Create<Probe>(1);
  win::UINT n = a->numbers[0];
  win::PostMessageW(a->Handle(), n, 0, 0);
  a->Free();
  Probe* b = TTmxWndControl::Create<Probe>(1);
  ASSERT_EQ(b->numbers[0], n) << "the freed number is handed out again";
  Pump();
  EXPECT_TRUE(b->received.empty());
  b->Free();
  keep->Free();
}

TEST_F(WndControl, ReleaseInsideAHandlerAndBackgroundExceptions) {
  Probe* p = TTmxWndControl::Create<Probe>(1);
  bool freedDuring = false;
  p->onMessage = [&] {
    p->Release();
    freedDuring = LiveHiddenWindowCount() == 0;
  };
  win::PostMessageW(p->Handle(), p->numbers[0], 0, 0);
  Pump();
  EXPECT_FALSE(freedDuring);
  EXPECT_EQ(LiveHiddenWindowCount(), 0) << "released after the handler returned";

  Probe* q = TTmxWndControl::Create<Probe>(1);
  int reported = 0;
  bool allowClose = true;
  q->SetOnBgException([&](rtl::TObject*, rtl::Exception& e, bool& canClose) {
    ++reported;
    EXPECT_EQ(e.Message(), u"boom");
    canClose = allowClose;
  });
  q->onMessage = [] { throw rtl::Exception(u"boom"); };
  win::PostMessageW(q->Handle(), q->numbers[0], 0, 0);
  Pump();
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(q->aborted, 1);
  allowClose = false;
  win::PostMessageW(q->Handle(), q->numbers[0], 0, 0);
  Pump();
  EXPECT_EQ(q->aborted, 1) << "kept open when the handler says so";
  q->onMessage = [] { rtl::Abort(); };
  win::PostMessageW(q->Handle(), q->numbers[0], 0, 0);
  Pump();
  EXPECT_EQ(reported, 2) << "EAbort is silent";
  EXPECT_THROW(q->ThreadAttach(), ETmxException);
  q->Free();
  Probe* d = TTmxWndControl::Create<Probe>(0);
  d->ThreadDetach();
  EXPECT_THROW(d->ThreadDetach(), ETmxException) << "Cannot detach from another thread";
  d->Free();
}

// A component's own loops stop at WM_QUIT without dispatching it and leave Terminated set; a window timer needs an
// owner, and an attached one for any change of its settings, except writing the value a setting already has.
TEST_F(WndControl, OwnLoopsStopAtQuitAndTimersNeedAnAttachedOwner) {
  Probe* p = TTmxWndControl::Create<Probe>(1);
  win::PostMessageW(p->Handle(), p->numbers[0], 0, 0);
  EXPECT_TRUE(p->PostQuitMessage());
  win::PostMessageW(p->Handle(), p->numbers[0], 0, 0);
  EXPECT_TRUE(p->ProcessMessage());
  EXPECT_TRUE(p->ProcessMessage());
  EXPECT_TRUE(p->GetTerminated());
  EXPECT_EQ(p->received.size(), 1u) << "the quit is taken, not dispatched";
  p->SetTerminated(false);
  EXPECT_TRUE(p->PostQuitMessage());
  p->MessageLoop();
  EXPECT_EQ(p->received.size(), 2u);
  EXPECT_TRUE(p->GetTerminated());
  EXPECT_FALSE(p->ProcessMessage());

  try {
    new TTmxTimer(nullptr);
    FAIL();
  } catch (ETmxTimerException& e) {
    EXPECT_EQ(e.Message(), u"Owner not assigned");
  }
  p->ThreadDetach();
  auto* t = new TTmxTimer(p);
  EXPECT_NO_THROW(t->SetEnabled(true));
  EXPECT_NO_THROW(t->SetInterval(1000));
  try {
    t->SetInterval(10);
    FAIL();
  } catch (ETmxTimerException& e) {
    EXPECT_EQ(e.Message(), u"No window available");
  }
  EXPECT_THROW(t->SetOnTimer([](rtl::TObject*) {}), ETmxTimerException);
  p->Free();
}

// The blocking calls of the console's FTP client wait by a component's pump and stop when it reports itself
// terminated: the pump is the component's own handler when one is set, else its own loop when it lives in a thread
// of its own, else the application's; and the application ending counts as the component's end.
TEST_F(WndControl, PumpAndEndFollowTheApplicationUnlessTheComponentHasItsOwn) {
  int appPumps = 0;
  bool appEnded = false;
  SetApplicationHooks({[&] { ++appPumps; }, [&] { return appEnded; }, nullptr, nullptr});
  rtl::ScopeExit restore([] { SetApplicationHooks({}); });
  Probe* p = TTmxWndControl::Create<Probe>(1);
  win::PostMessageW(p->Handle(), p->numbers[0], 0, 0);
  p->MessagePump();
  EXPECT_EQ(appPumps, 1);
  EXPECT_TRUE(p->received.empty()) << "the application's pump was asked, not the component's loop";
  p->SetMultiThreaded(true);
  p->MessagePump();
  EXPECT_EQ(appPumps, 1);
  EXPECT_EQ(p->received.size(), 1u) << "its own loop took the message";
  int ownPumps = 0;
  p->SetOnMessagePump([&](rtl::TObject* sender) {
    EXPECT_EQ(sender, p);
    ++ownPumps;
  });
  win::PostMessageW(p->Handle(), p->numbers[0], 0, 0);
  p->MessagePump();
  EXPECT_EQ(ownPumps, 1);
  EXPECT_EQ(appPumps, 1);
  EXPECT_EQ(p->received.size(), 1u) << "the handler replaces every other pump";
  EXPECT_FALSE(p->GetTerminated());
  appEnded = true;
  EXPECT_TRUE(p->GetTerminated()) << "the application ends";
  p->Free();
}

TEST_F(WndControl, WindowTimerTicksAndGoesSilentWhenFreed) {
  Probe* owner = TTmxWndControl::Create<Probe>(0);
  auto* t = new TTmxTimer(owner);
  int ticks = 0;
  t->SetInterval(250);
  t->SetOnTimer([&](rtl::TObject*) { ++ticks; });
  std::uint64_t start = rtl::clock::NowMs();
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  EXPECT_GE(rtl::clock::NowMs() - start, 750u);
  // A tick already queued for a timer that is then freed is dropped.
  ASSERT_TRUE(PumpUntil([&] {
    win::MSG m;
    return win::PeekMessageW(&m, owner->Handle(), win::WM_TIMER, win::WM_TIMER, win::PM_NOREMOVE) != 0;
  }));
  int before = ticks;
  t->Free();
  Pump(1000);
  EXPECT_EQ(ticks, before);
  win::SetTimerFailures(1);
  auto* u = new TTmxTimer(owner);
  EXPECT_THROW(u->SetOnTimer([](rtl::TObject*) {}), ETmxTimerException);
  EXPECT_FALSE(u->Enabled());
  owner->Free();  // frees the timer it owns
}

TEST_F(WndControl, ThreadTimersTickFromTheClockThread) {
  Probe* owner = TTmxWndControl::Create<Probe>(0);
  auto* t = new TTmxThreadTimer(owner);
  std::vector<std::uint64_t> at;
  t->SetInterval(50);
  t->SetOnTimer([&](rtl::TObject*) { at.push_back(rtl::clock::NowMs()); });
  ASSERT_TRUE(PumpUntil([&] { return at.size() >= 4; }));
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 100u) << "resolution of the clock";
  // A long handler: the next interval counts from its end, and no second tick queues meanwhile.
  at.clear();
  t->SetInterval(200);
  int calls = 0;
  t->SetOnTimer([&](rtl::TObject*) {
    ++calls;
    at.push_back(rtl::clock::NowMs());
    if (calls == 1) rtl::clock::Advance(1000);  // the handler "runs" a second
    at.push_back(rtl::clock::NowMs());
  });
  ASSERT_TRUE(PumpUntil([&] { return calls >= 2; }));
  EXPECT_GE(at[2] - at[1], 200u);
  EXPECT_EQ(calls, 2);
  // Disarmed: silent, and with the last timer gone the clock thread stops.
  TTmxClock* clock = t->Clock();
  t->SetEnabled(false);
  EXPECT_FALSE(clock->HasThread());
  t->SetKeepThreadAlive(true);
  t->SetEnabled(true);
  EXPECT_TRUE(clock->HasThread());
  t->SetEnabled(false);
  EXPECT_TRUE(clock->HasThread()) << "kept alive, waiting without limit";
  EXPECT_EQ(clock->ThreadInterval(), 0xFFFFFFFFu);
  t->SetEnabled(true);
  EXPECT_EQ(clock->ThreadInterval(), 100u) << "woken with the shortest wait";
  t->SetKeepThreadAlive(false);
  t->Free();
  owner->Free();
}

TEST_F(WndControl, ThreadTimersTickAcrossTheTickCountWrap) {
  rtl::clock::SetTickOffset(0xFFFFFFFFu - 150);  // the 32-bit tick count wraps 150 ms from now
  Probe* owner = TTmxWndControl::Create<Probe>(0);
  auto* t = new TTmxThreadTimer(owner);
  std::vector<std::uint32_t> ticks;
  t->SetInterval(100);
  t->SetOnTimer([&](rtl::TObject*) { ticks.push_back(ReadTickCount()); });
  ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 4; }));
  EXPECT_LT(ticks.back(), ticks.front()) << "the count wrapped meanwhile";
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_LE(ticks[i] - ticks[i - 1], 300u);
  t->Free();
  owner->Free();
  rtl::clock::SetTickOffset(0);
}

TEST_F(WndControl, ThreadTimerOfADeadWindowGoesSilent) {
  Probe* owner = TTmxWndControl::Create<Probe>(0);
  auto* t = new TTmxThreadTimer(owner);
  int ticks = 0;
  t->SetInterval(100);
  t->SetOnTimer([&](rtl::TObject*) { ++ticks; });
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }));
  owner->ThreadDetach();  // the window goes; the timer stays armed
  Pump(1000);
  int after = ticks;
  Pump(1000);
  EXPECT_EQ(ticks, after);
  owner->ThreadAttach();
  t->Free();
  owner->Free();
}

TEST_F(WndControl, TheThousandAndFirstTimerGetsASecondClock) {
  Probe* owner = TTmxWndControl::Create<Probe>(0);
  std::vector<TTmxThreadTimer*> timers;
  for (int i = 0; i < 1001; ++i) timers.push_back(new TTmxThreadTimer(owner));
  EXPECT_EQ(timers[0]->Clock(), timers[999]->Clock());
  EXPECT_NE(timers[999]->Clock(), timers[1000]->Clock());
  EXPECT_EQ(ClockPool()->ClockCount(), 2u);
  timers[0]->Clock()->SetTimer(timers[0]);
  EXPECT_THROW(timers[0]->Clock()->SetTimer(timers[0]), ETmxTimerException) << "Timer already exists";
  owner->Free();
  EXPECT_EQ(ClockPool(), nullptr) << "the pool goes with its last clock";
}

}  // namespace
