// Queues: retrieval order, filters, WM_QUIT, registered messages, cross-thread sends served inside waits,
// timers under the virtual clock (also in nested loops), hooks, watched descriptors and dispatch errors.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/rtl/clock.h"
#include "platform/rtl/threads.h"
#include "platform/rtl/winbase.h"
#include "platform/win/internal.h"
#include "tests/platform/win/support/wintest.h"

using namespace win;

// The looks of this thread at its descriptors: every poll() it makes passes here on its way to the system's.
thread_local int tPolls = 0;
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  static const auto real = reinterpret_cast<int (*)(pollfd*, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
  ++tPolls;
  return real(fds, count, timeout);
}

namespace {

class Messages : public wintest::WindowTest {
 protected:
  // Runs fn on another thread that counts for the virtual clock, and joins it at the end of the test.
  void Worker(std::function<void()> fn) {
    threads_.emplace_back([fn] {
      rtl::clock::ThreadScope scope;
      fn();
    });
  }
  void TearDown() override {
    for (auto& t : threads_) t.join();
    WindowTest::TearDown();
  }
  // Waits (serving sent messages) until a message sent by another thread is queued for this one.
  void WaitForIncomingSend() {
    while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) std::this_thread::yield();
  }
  // Watches the reading end of a pipe: each byte read from it is posted to h as WM_USER with the byte.
  static int WatchPipe(HWND h, int fd) {
    return WatchFd(fd, POLLIN, [h](int fd, short) {
      char c;
      if (::read(fd, &c, 1) == 1) PostMessageW(h, WM_USER, static_cast<WPARAM>(c), 0);
    });
  }
  std::vector<std::thread> threads_;
};

TEST_F(Messages, RetrievalOrderIsSentPostedInputPaintTimer) {
  HWND h = Top(u"order", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  Pump();
  SetTimer(h, 1, 10, nullptr);
  rtl::clock::Advance(20);
  InvalidateRect(h, nullptr, TRUE);
  display::Event move;
  move.kind = display::EventKind::MouseMove;
  move.x = 150;
  move.y = 100;
  screen().Inject(move);
  PostMessageW(h, WM_USER + 1, 0, 0);
  PostMessageW(h, WM_USER + 2, 0, 0);
  Worker([h] { SendMessageW(h, WM_USER + 3, 0, 0); });
  WaitForIncomingSend();
  Taken();
  Pump();
  EXPECT_EQ(Ids({h}, {WM_NCHITTEST, WM_SETCURSOR, WM_NCPAINT, WM_ERASEBKGND}),
            (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2, WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(Messages, FiltersAndNoRemoveLeaveOtherMessagesQueued) {
  HWND a = Top(u"a"), b = Top(u"b");
  PostMessageW(a, WM_USER + 1, 1, 0);
  PostMessageW(b, WM_USER + 1, 2, 0);
  PostMessageW(a, WM_USER + 2, 3, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_APP, 4, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  // Purge one number of one window, as a component does when it gives its number back.
  while (PeekMessageW(&m, a, WM_USER + 1, WM_USER + 1, PM_REMOVE)) EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
  EXPECT_EQ(m.wParam, 4u);
  std::vector<WPARAM> rest;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) rest.push_back(m.wParam);
  EXPECT_EQ(rest, (std::vector<WPARAM>{2, 3}));
}

TEST_F(Messages, AFullQueueRefusesPostsWithTheQuotaError) {
  HWND h = Top();
  int posted = 0;
  while (PostMessageW(h, WM_USER, 0, 0) && posted < 20000) ++posted;
  EXPECT_EQ(posted, 10000);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  EXPECT_TRUE(PostMessageW(h, WM_USER, 0, 0));
}

TEST_F(Messages, WindowsOfAnEndedThreadAreGone) {
  std::atomic<HWND> left{nullptr};
  std::thread([&] { left = Top(u"left behind"); }).join();
  EXPECT_FALSE(IsWindow(left));
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(left, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(FindWindowW(nullptr, u"left behind"), nullptr);
}

TEST_F(Messages, QuitComesAfterThePostedMessagesAndEndsGetMessage) {
  HWND h = Top();
  PostMessageW(h, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG m;
  EXPECT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Messages, RegisteredMessagesShareOneNumberPerName) {
  UINT a = RegisterWindowMessageW(u"TAMRELIX_TMX_THREAD_TIMER");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(u"tamrelix_tmx_thread_timer"), a);
  EXPECT_NE(RegisterWindowMessageW(u"another"), a);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST_F(Messages, PostedMessagesFromAnotherThreadWakeGetMessageInOrder) {
  HWND h = Top();
  Worker([h] {
    for (int i = 0; i < 100; ++i) PostMessageW(h, WM_USER, static_cast<WPARAM>(i), 0);
    PostThreadMessageW(rtl::MainThreadID(), WM_APP, 0, 0);
  });
  MSG m;
  int expected = 0;
  while (GetMessageW(&m, nullptr, 0, 0) && m.message != WM_APP) EXPECT_EQ(m.wParam, static_cast<WPARAM>(expected++));
  EXPECT_EQ(expected, 100);
}

TEST_F(Messages, CrossThreadSendsAreServedInsideEveryWait) {
  HWND h = Top();
  std::atomic<int> served{0};
  wintest::SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    ++served;
    EXPECT_TRUE(InSendMessage());
    return static_cast<LRESULT>(wp * 2);
  });
  std::atomic<LRESULT> reply{0};
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // 1. A kernel wait of the main thread (as waiting for a thread to end).
  Worker([&] {
    reply = SendMessageW(h, WM_USER, 21, 0);
    SetEvent(done);
  });
  EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(reply, 42);
  // 2. MsgWaitForMultipleObjects: the send is handled and the wait goes on until the event.
  ResetEvent(done);
  Worker([&] {
    reply = SendMessageW(h, WM_USER, 5, 0);
    SetEvent(done);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
  EXPECT_EQ(reply, 10);
  // 3. GetMessage: the send is handled, GetMessage returns the posted message that follows.
  Worker([&] {
    reply = SendMessageW(h, WM_USER, 7, 0);
    PostMessageW(h, WM_APP, 0, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
  EXPECT_EQ(reply, 14);
  // 4. WaitMessage: serves the send, returns once a posted message is there.
  Worker([&] {
    reply = SendMessageW(h, WM_USER, 8, 0);
    PostMessageW(h, WM_APP, 0, 0);
  });
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(reply, 16);
  EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(served, 4);
  EXPECT_FALSE(InSendMessage());
  CloseHandle(done);
}

TEST_F(Messages, SynchronizeIsServedInsideGetMessage) {
  HWND h = Top();
  std::atomic<bool> ranOnMain{false};
  Worker([&] {
    rtl::TThread::Synchronize(nullptr, [&] { ranOnMain = rtl::TThread::IsMainThread(); });
    PostMessageW(h, WM_APP, 0, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
  EXPECT_TRUE(ranOnMain);
}

TEST_F(Messages, ReplyMessageReleasesTheSenderEarly) {
  HWND h = Top();
  HANDLE replied = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<LRESULT> got{0};
  wintest::SetHandler([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    EXPECT_TRUE(ReplyMessage(7));
    EXPECT_EQ(InSendMessageEx(nullptr), ISMEX_SEND | ISMEX_REPLIED);
    WaitForSingleObject(replied, INFINITE);  // the sender runs on before this handler returns
    return 9;
  });
  Worker([&] {
    got = SendMessageW(h, WM_USER, 0, 0);
    SetEvent(replied);
  });
  WaitForIncomingSend();
  MSG m;
  PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(got, 7);
  EXPECT_FALSE(ReplyMessage(1));  // not inside a send any more
  CloseHandle(replied);
}

TEST_F(Messages, NotificationsDoNotWaitForTheTarget) {
  HWND h = Top();
  std::vector<WPARAM> got;
  wintest::SetHandler([&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) got.push_back(wp);
    return std::nullopt;
  });
  HANDLE sent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Worker([&] {
    SendNotifyMessageW(h, WM_USER, 1, 0);  // returns at once although the main thread is not serving yet
    DWORD_PTR result = 0;
    SendMessageTimeoutW(h, WM_USER, 2, 0, SMTO_NORMAL, 60000, &result);
    SetEvent(sent);
  });
  EXPECT_EQ(WaitForSingleObject(sent, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
  SendNotifyMessageW(h, WM_USER, 3, 0);  // same thread: a direct call
  EXPECT_EQ(got.back(), 3u);
  CloseHandle(sent);
}

TEST_F(Messages, SendTimeoutRunsOnThePlatformClock) {
  // The target window's thread sits in a kernel wait that serves no messages.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr), release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> target{nullptr};
  Worker([&] {
    target = Top(u"deaf");
    SetEvent(ready);
    WaitForSingleObject(release, INFINITE);
    DestroyWindow(target);
  });
  WaitForSingleObject(ready, INFINITE);
  std::atomic<LRESULT> ok{1};
  std::atomic<DWORD> err{0};
  std::uint64_t start = rtl::clock::NowMs();
  Worker([&] {
    DWORD_PTR result = 0;
    ok = SendMessageTimeoutW(target, WM_USER, 0, 0, SMTO_NORMAL, 30000, &result);
    err = GetLastError();
    SetEvent(finished);
  });
  EXPECT_EQ(WaitForSingleObject(finished, INFINITE), WAIT_OBJECT_0);  // virtual time reaches the deadline
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(err, ERROR_TIMEOUT);
  EXPECT_GE(rtl::clock::NowMs() - start, 30000u);
  SetEvent(release);
  for (HANDLE h : {ready, release, finished}) CloseHandle(h);
}

// A queue that never runs dry (a window that posts itself a message for each it handles, or asks for a paint each
// time it is painted) still hands out a timer due, after a short run of the messages before it, and goes on.
TEST_F(Messages, ATimerDueWaitsBehindABoundedRunOfMessagesHoweverBusyTheQueue) {
  for (const UINT busy : {UINT(WM_USER + 7), UINT(WM_PAINT)}) {
    SCOPED_TRACE(busy);
    HWND h = Top(u"busy", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    int handled = 0, before = -1;
    wintest::SetHandler([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_TIMER && before < 0) before = handled;
      if (m != busy) return std::nullopt;
      ++handled;
      if (busy == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        InvalidateRect(hwnd, nullptr, FALSE);
      } else {
        PostMessageW(hwnd, busy, 0, 0);
      }
      return 0;
    });
    if (busy == WM_PAINT)
      InvalidateRect(h, nullptr, FALSE);
    else
      PostMessageW(h, busy, 0, 0);
    SetTimer(h, 1, 10, nullptr);
    rtl::clock::Advance(10);
    MSG m;
    while (handled < 200 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    EXPECT_GE(before, 1) << "the messages before it first";
    EXPECT_LE(before, 32);
    EXPECT_EQ(handled, 200) << "and the queue goes on";
    KillTimer(h, 1);
    wintest::SetHandler(nullptr);
    DestroyWindow(h);
  }
}

TEST_F(Messages, TimersAreLazyAndNeverPileUp) {
  HWND h = Top();
  EXPECT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
  std::uint64_t start = rtl::clock::NowMs();
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));  // virtual time jumps to the timer
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(rtl::clock::NowMs() - start, 100u);
  rtl::clock::Advance(1000);
  int timers = 0;
  while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++timers;
  EXPECT_EQ(timers, 1);  // ten intervals passed, one message
  EXPECT_TRUE(KillTimer(h, 5));
  rtl::clock::Advance(1000);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(h, 5));
  SetTimerFailures(1);
  EXPECT_EQ(SetTimer(h, 6, 10, nullptr), 0u);
  EXPECT_EQ(SetTimer(h, 6, 10, nullptr), 6u);
}

int gProcCalls = 0;
void CALLBACK_Proc(HWND, UINT, UINT_PTR, DWORD) { ++gProcCalls; }

TEST_F(Messages, ThreadTimersCallTheirProcedureThroughDispatch) {
  gProcCalls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 50, CALLBACK_Proc);
  ASSERT_NE(id, 0u);
  MSG m;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.hwnd, nullptr);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(gProcCalls, 3);
  KillTimer(nullptr, id);
}

TEST_F(Messages, TimersFireInsideNestedLoops) {
  HWND h = Top();
  std::vector<std::string> log;
  wintest::SetHandler([&](HWND hwnd, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_TIMER) return std::nullopt;
    if (wp == 1) {
      log.push_back("outer");
      KillTimer(hwnd, 1);
      SetTimer(hwnd, 2, 12, nullptr);
      MSG inner;  // a modal loop inside the handler
      int ticks = 0;
      while (ticks < 3 && GetMessageW(&inner, nullptr, 0, 0)) {
        if (inner.message == WM_TIMER && inner.wParam == 2) ++ticks;
        DispatchMessageW(&inner);
      }
      KillTimer(hwnd, 2);
      log.push_back("outer done");
    } else {
      log.push_back("inner");
    }
    return 0;
  });
  SetTimer(h, 1, 1000, nullptr);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  DispatchMessageW(&m);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "inner", "inner", "outer done"}));
}

TEST_F(Messages, HooksSeeRetrievedAndSentMessages) {
  HWND h = Top();
  static std::vector<UINT> got, sent;
  got.clear();
  sent.clear();
  HHOOK gm = SetWindowsHookExW(
      WH_GETMESSAGE,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        got.push_back(reinterpret_cast<MSG*>(lp)->message);
        return CallNextHookEx(nullptr, code, wp, lp);
      },
      nullptr, 0);
  HHOOK cw = SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
        sent.push_back(reinterpret_cast<CWPSTRUCT*>(lp)->message);
        return 0;
      },
      nullptr, 0);
  PostMessageW(h, WM_USER + 1, 0, 0);
  SendMessageW(h, WM_USER + 2, 0, 0);
  Pump();
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1}));
  EXPECT_EQ(sent, (std::vector<UINT>{WM_USER + 2}));
  UnhookWindowsHookEx(gm);
  UnhookWindowsHookEx(cw);
}

TEST_F(Messages, WatchedDescriptorsAreServedByTheWait) {
  HWND h = Top();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int id = WatchPipe(h, fds[0]);
  Worker([&] { [[maybe_unused]] auto r = ::write(fds[1], "x", 1); });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('x'));
  UnwatchFd(id);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A look at the descriptors costs a system call: a pass over an empty queue makes one, whether or not a send asked
// for a look before the next posted message, and what the look finds ready is handed out in that same pass.
TEST_F(Messages, APassOverTheQueueLooksAtTheDescriptorsOnce) {
  HWND h = Top();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int id = WatchPipe(h, fds[0]);
  struct Case {
    bool afterSend, ready;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message() << "after a send " << c.afterSend << ", ready " << c.ready);
    if (c.ready) {
      ASSERT_EQ(::write(fds[1], "x", 1), 1);
    }
    if (c.afterSend) DescriptorsMayBeReady();
    tPolls = 0;
    MSG m{};
    EXPECT_EQ(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE), c.ready ? TRUE : FALSE);
    EXPECT_EQ(m.message, c.ready ? static_cast<UINT>(WM_USER) : 0u);
    EXPECT_EQ(tPolls, 1);
  }
  UnwatchFd(id);
  ::close(fds[0]);
  ::close(fds[1]);
}

// Every source ready at once: posted messages and what they post first, a descriptor's event after them (or, when a
// send asked for a look, after those posted until then only), input, what a window event posted, the quit message,
// paint, the timer.
TEST_F(Messages, WhichSourceComesFirstWhenAllAreReady) {
  HWND h = Top(u"sources", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  wintest::SetHandler([h](HWND w, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (w == h && msg == WM_USER + 1) PostMessageW(h, WM_USER + 2, 0, 0);
    return std::nullopt;
  });
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int id = WatchPipe(h, fds[0]);
  auto pointer = [&](display::EventKind kind, int x) {
    display::Event e;
    e.kind = kind;
    e.x = x;
    e.y = 100;
    screen().Inject(e);
  };
  struct Case {
    bool afterSend;
    std::vector<UINT> order;
  };
  const std::vector<UINT> tail{WM_MOUSEMOVE, WM_MOUSELEAVE, WM_QUIT, WM_PAINT, WM_TIMER};
  auto with = [&](std::vector<UINT> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  for (const Case& c : {Case{false, with({WM_USER + 1, WM_USER + 2, WM_USER})},
                        Case{true, with({WM_USER + 1, WM_USER, WM_USER + 2})}}) {
    SCOPED_TRACE(::testing::Message() << "after a send " << c.afterSend);
    pointer(display::EventKind::MouseMove, 150);
    Pump();
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, h, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    SetTimer(h, 1, 10, nullptr);
    rtl::clock::Advance(20);
    InvalidateRect(h, nullptr, TRUE);
    pointer(display::EventKind::MouseMove, 160);
    pointer(display::EventKind::Leave, 400);
    PostMessageW(h, WM_USER + 1, 0, 0);
    PostQuitMessage(0);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    if (c.afterSend) DescriptorsMayBeReady();
    std::vector<UINT> order;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      order.push_back(m.message);
      DispatchMessageW(&m);
    }
    KillTimer(h, 1);
    EXPECT_EQ(order, c.order);
  }
  UnwatchFd(id);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(Messages, MsgWaitReportsMessagesAndTimesOutOnTheClock) {
  HWND h = Top();
  std::uint64_t start = rtl::clock::NowMs();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(rtl::clock::NowMs() - start, 1000u);
  PostMessageW(h, WM_USER, 0, 0);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
}

// A window that destroys itself inside a sent message: the send still returns its procedure's answer, and nothing
// sent, posted or dispatched to the handle afterwards reaches a procedure, also straight after the window was the
// last one messages went to.
TEST_F(Messages, AWindowDestroyedInsideItsOwnSendGetsNothingMore) {
  HWND h = Top(u"gone");
  HWND other = Top(u"other");
  std::vector<UINT> seen;
  wintest::SetHandler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (w != h || m < WM_USER) return std::nullopt;
    seen.push_back(m);
    if (m == WM_USER) {
      EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 11);  // still alive: answered
      DestroyWindow(h);
      EXPECT_EQ(SendMessageW(h, WM_USER + 2, 0, 0), 0);
      return 7;
    }
    return 10 + static_cast<LRESULT>(m - WM_USER);
  });
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 7);
  EXPECT_FALSE(IsWindow(h));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(h, WM_USER + 3, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  MSG m{h, WM_USER + 4, 0, 0, 0, {}};
  EXPECT_EQ(DispatchMessageW(&m), 0);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 1}));
  EXPECT_TRUE(IsWindow(other));
  EXPECT_EQ(SendMessageW(other, WM_GETTEXTLENGTH, 0, 0), 5);
}

// A broadcast goes to every top-level window and to no child, also while another window is the one messages went
// to last.
TEST_F(Messages, ABroadcastReachesEachTopLevelWindowOnce) {
  HWND a = Top(u"a"), b = Top(u"b");
  HWND child = Child(a, 0, 0, 10, 10);
  Taken();
  EXPECT_EQ(SendMessageW(a, WM_NULL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(HWND_BROADCAST, WM_APP + 5, 0, 0), 0);
  std::vector<HWND> reached;
  for (auto& m : Taken({a, b, child}, {WM_NULL})) reached.push_back(m.hwnd);
  std::sort(reached.begin(), reached.end());
  std::vector<HWND> tops{a, b};
  std::sort(tops.begin(), tops.end());
  EXPECT_EQ(reached, tops);
}

// A window destroyed while a delivery to it is under way stays allocated until the outermost one returns, however
// deep and through whichever window the destroying call came; one that no procedure of it runs in goes at once.
TEST_F(Messages, ADestroyedWindowIsFreedWhenTheOutermostDeliveryToItReturns) {
  struct Case {
    const char* name;
    bool throughOther;  // destroyed by the other window's procedure, inside a send from the window's own
  };
  for (const Case& c : {Case{"nested send to itself", false}, Case{"send to another window", true}}) {
    SCOPED_TRACE(c.name);
    HWND h = Top(u"kept");
    HWND other = Top(u"other");
    HWND bystander = Top(u"bystander");
    std::weak_ptr<detail::Window> kept = detail::Find(h), gone = detail::Find(bystander);
    ASSERT_FALSE(kept.expired());
    bool heldInside = false, bystanderFreed = false;
    wintest::SetHandler([&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_USER + 1) {  // the destroying call
        DestroyWindow(h);
        DestroyWindow(bystander);
        bystanderFreed = gone.expired();
        return 1;
      }
      if (w != h || m != WM_USER) return std::nullopt;
      EXPECT_EQ(SendMessageW(c.throughOther ? other : h, WM_USER + 1, 0, 0), 1);
      heldInside = !kept.expired();
      return 2;
    });
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 2);
    EXPECT_TRUE(heldInside);
    EXPECT_TRUE(bystanderFreed);
    EXPECT_TRUE(kept.expired());
    EXPECT_FALSE(IsWindow(h));
    wintest::SetHandler(nullptr);
    DestroyWindow(other);
  }
}

TEST_F(Messages, ExceptionsEscapingAProcedureAreHandedToTheHandler) {
  HWND h = Top();
  std::string caught;
  SetDispatchExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      caught = x.what();
    }
  });
  wintest::SetHandler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) throw std::runtime_error("boom");
    return std::nullopt;
  });
  PostMessageW(h, WM_USER, 0, 0);
  Pump();
  EXPECT_EQ(caught, "boom");
  SetDispatchExceptionHandler(nullptr);
}

}  // namespace
