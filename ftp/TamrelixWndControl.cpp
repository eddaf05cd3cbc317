#include "ftp/TamrelixWndControl.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

constexpr win::UINT kMsgLowBase = win::WM_USER + 1;  // 1025
const char16_t kClassName[] = u"TmxWndControlWindowClass";

std::uint16_t gMaxMsgIds = 100;
TTmxWndHandlerPool* gPool = nullptr;
std::once_flag gPoolOnce;
// Deliberate: the class lock lives as long as the process instead of going with the pool at shutdown: the units
// may be started again after a shutdown, and the next hidden window then needs the lock again.
TTmxCriticalSection& ClassLock() {
  static auto* lock = new TTmxCriticalSection;
  return *lock;
}
int gLiveWindows = 0;
std::atomic<bool> gFinalized{false};

TTmxApplicationHooks& Hooks() {
  static TTmxApplicationHooks hooks;
  return hooks;
}

// Live window timers: a tick names its timer by address, which may be stale.
std::mutex& TimerMu() {
  static std::mutex mu;
  return mu;
}
std::set<TTmxTimer*>& LiveTimers() {
  static std::set<TTmxTimer*> timers;
  return timers;
}
TTmxTimer* LiveTimer(win::WPARAM wp) {
  std::lock_guard lk(TimerMu());
  auto* t = reinterpret_cast<TTmxTimer*>(wp);
  return LiveTimers().count(t) ? t : nullptr;
}

void PlainProcessMessages() {
  win::MSG m;
  while (win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) {
    if (m.message == win::WM_QUIT) {
      win::PostQuitMessage(static_cast<int>(m.wParam));  // leave it for the loop that owns it
      return;
    }
    win::TranslateMessage(&m);
    win::DispatchMessageW(&m);
  }
}

void ReleaseWndHandlerPool() {
  if (!gPool || gPool->ThreadListCount() > 0) return;
  delete gPool;
  gPool = nullptr;
}

}  // namespace

win::LRESULT HiddenWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  auto* h = reinterpret_cast<TTmxWndHandler*>(win::GetWindowLongPtrW(hwnd, 0));
  if (!h) return win::DefWindowProcW(hwnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  h->WndProc(m);
  return m.Result;
}

std::uint16_t WndHandlerMaxMsgIDs() { return gMaxMsgIds; }
void SetApplicationHooks(TTmxApplicationHooks hooks) { Hooks() = std::move(hooks); }
std::uint8_t& BgExceptionReportMode() {
  thread_local std::uint8_t mode = 0;
  return mode;
}
win::UINT& ThreadTimerMessage() {
  static win::UINT msg = 0;
  return msg;
}
TTmxWndHandlerPool* WndHandlerPool() { return gPool; }
void EnsureWndHandlerPool() {
  std::call_once(gPoolOnce, [] { gPool = new TTmxWndHandlerPool; });
}
int LiveHiddenWindowCount() {
  ClassLock().Enter();
  int n = gLiveWindows;
  ClassLock().Leave();
  return n;
}

void WndControlUnitStartup() {
  gFinalized = false;
  EnsureWndHandlerPool();
  if (!gPool) gPool = new TTmxWndHandlerPool;  // started again after a shutdown
}

void WndControlUnitShutdown() {
  gFinalized = true;
  ReleaseWndHandlerPool();
}

// ---- TTmxWndControl -------------------------------------------------------------------------------------------

TTmxWndControl::TTmxWndControl(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) { EnsureWndHandlerPool(); }

TTmxWndControl::~TTmxWndControl() {
  // Free() detached already; a plain delete still must not leave numbers that name this object.
  if (!Disposed && FWndHandler && gPool) {
    gPool->Lock();
    FWndHandler->Forget(this);
    if (FWndHandler->FMsgCnt <= 0) gPool->FreeWndHandler(FWndHandler);
    gPool->UnLock();
  }
}

void TTmxWndControl::BeforeDestruction() {
  DisposeWindow();
  rtl::TComponent::BeforeDestruction();
}

void TTmxWndControl::DisposeWindow() {
  if (Disposed) return;
  DetachHiddenWindow();
  Disposed = true;
}

win::HWND TTmxWndControl::Handle() {
  if (!FHandle) AttachHiddenWindow();
  return FHandle;
}

bool TTmxWndControl::GetTerminated() { return FTerminated || (Hooks().Terminated && Hooks().Terminated()); }

int TTmxWndControl::MessageIdCount() { return 1; }
void TTmxWndControl::ReserveMessageIds() { FMsgRelease = FWndHandler->AllocateMsgHandler(this); }
void TTmxWndControl::ReleaseMessageIds() {
  if (FWndHandler) FWndHandler->UnregisterMessage(FMsgRelease);
}

void TTmxWndControl::AttachHiddenWindow() {
  if (FHandle) return;
  if (gFinalized) throw rtl::EAssertionFailed(u"Unit is already finalized, check your threads!!!");
  EnsureWndHandlerPool();
  FThreadId = win::GetCurrentThreadId();
  gPool->Lock();
  rtl::ScopeExit unlock([] { gPool->UnLock(); });
  if (!FWndHandler) FWndHandler = gPool->GetWndHandler(MessageIdCount(), FThreadId);
  FWndHandler->CreateHiddenWindow();
  FHandle = FWndHandler->FHandle;
  ReserveMessageIds();
}

void TTmxWndControl::DetachHiddenWindow() {
  if (!FHandle) return;
  {
    gPool->Lock();
    rtl::ScopeExit unlock([] { gPool->UnLock(); });
    ReleaseMessageIds();
    if (FWndHandler && FWndHandler->FMsgCnt <= 0) gPool->FreeWndHandler(FWndHandler);
    FHandle = nullptr;
    FWndHandler = nullptr;
    FThreadId = 0;
  }
  if (gFinalized) ReleaseWndHandlerPool();
}

void TTmxWndControl::WndProc(TMessage& MsgRec) {
  try {
    if (MsgRec.Msg == FMsgRelease)
      ReleaseByMessage(MsgRec);
    else
      MsgRec.Result = win::DefWindowProcW(Handle(), MsgRec.Msg, MsgRec.WParam, MsgRec.LParam);
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TTmxWndControl::ReleaseByMessage(TMessage&) { Free(); }

void TTmxWndControl::TriggerBgException(rtl::Exception& E, bool& CanClose) {
  if (FOnBgException) FOnBgException(this, E, CanClose);
}

void TTmxWndControl::ProcessBgException(rtl::Exception& E) {
  if (dynamic_cast<rtl::EAbort*>(&E)) return;
  bool CanClose = true;
  bool assigned = static_cast<bool>(FOnBgException);
  if (assigned) {
    try {
      TriggerBgException(E, CanClose);
    } catch (...) {
    }
  }
  if (CanClose) {
    try {
      if (ExceptAbortProc) ExceptAbortProc();
    } catch (...) {
    }
    try {
      AbortAfterException();
    } catch (...) {
    }
  }
  if (!assigned) DefaultBgExceptionReport(E);
}

void TTmxWndControl::DefaultBgExceptionReport(rtl::TObject*, rtl::Exception& E) {
  switch (BgExceptionReportMode()) {
    case 1:
      if (Hooks().HandleException) Hooks().HandleException(E);
      break;
    case 2:
      if (Hooks().ShowException) Hooks().ShowException(E);
      break;
    default: break;
  }
}

void TTmxWndControl::Release() { win::PostMessageW(Handle(), FMsgRelease, 0, 0); }

void TTmxWndControl::ThreadAttach() {
  if (FHandle) throw ETmxException(u"Cannot attach when not detached");
  AttachHiddenWindow();
}

void TTmxWndControl::ThreadDetach() {
  if (win::GetCurrentThreadId() != FThreadId) throw ETmxException(u"Cannot detach from another thread");
  DetachHiddenWindow();
}

void TTmxWndControl::MessageLoop() {
  win::MSG m;
  for (;;) {
    if (GetTerminated()) break;
    if (!win::GetMessageW(&m, nullptr, 0, 0)) break;
    win::TranslateMessage(&m);
    win::DispatchMessageW(&m);
  }
  SetTerminated(true);
}

bool TTmxWndControl::ProcessMessage() {
  win::MSG m;
  if (!win::PeekMessageW(&m, nullptr, 0, 0, win::PM_REMOVE)) return false;
  if (m.message == win::WM_QUIT) {
    SetTerminated(true);
  } else {
    win::TranslateMessage(&m);
    win::DispatchMessageW(&m);
  }
  return true;
}

void TTmxWndControl::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

void TTmxWndControl::MessagePump() {
  if (FOnMessagePump)
    FOnMessagePump(this);
  else if (FMultiThreaded)
    ProcessMessages();
  else if (Hooks().ProcessMessages)
    Hooks().ProcessMessages();
  else
    PlainProcessMessages();
}

bool TTmxWndControl::PostQuitMessage() { return win::PostMessageW(Handle(), win::WM_QUIT, 0, 0) != 0; }

// ---- TTmxWndHandler -------------------------------------------------------------------------------------------

TTmxWndHandler::TTmxWndHandler() : FMsgMap(gMaxMsgIds, nullptr) {}

TTmxWndHandler::~TTmxWndHandler() { DestroyHiddenWindow(); }

win::UINT TTmxWndHandler::AllocateMsgHandler(TTmxWndControl* Obj) {
  if (FMsgLow < 1024) throw ETmxException(u"MsgLow not defined");
  if (FMsgCnt >= static_cast<int>(FMsgMap.size())) throw ETmxException(u"No more free message");
  for (std::size_t i = 0; i < FMsgMap.size(); ++i)
    if (!FMsgMap[i]) {
      FMsgMap[i] = Obj;
      ++FMsgCnt;
      return FMsgLow + static_cast<win::UINT>(i);
    }
  throw ETmxException(u"No more free message");
}

void TTmxWndHandler::RegisterMessage(win::UINT Msg, TTmxWndControl* Obj) {
  if (FMsgLow < 1024) throw ETmxException(u"MsgLow not defined");
  if (Msg < FMsgLow || Msg >= FMsgLow + FMsgMap.size()) throw ETmxException(u"Msg value out of bound");
  if (FMsgMap[Msg - FMsgLow]) throw ETmxException(u"Msg already registered");
  FMsgMap[Msg - FMsgLow] = Obj;
  ++FMsgCnt;
  if (!FHandle) CreateHiddenWindow();
}

void TTmxWndHandler::UnregisterMessage(win::UINT& Msg) {
  if (Msg == 0) return;
  if (FMsgLow < 1024) throw ETmxException(u"MsgLow not defined");
  if (Msg < FMsgLow || Msg >= FMsgLow + FMsgMap.size()) throw ETmxException(u"Msg value out of bound");
  if (!FMsgMap[Msg - FMsgLow]) throw ETmxException(u"Msg not registered");
  FMsgMap[Msg - FMsgLow] = nullptr;
  --FMsgCnt;
  if (FHandle) {  // a message posted before the release never reaches the next owner of the number
    win::MSG m;
    while (win::PeekMessageW(&m, FHandle, Msg, Msg, win::PM_REMOVE)) {
    }
  }
  Msg = 0;
  if (FMsgCnt == 0) DestroyHiddenWindow();
}

void TTmxWndHandler::Forget(TTmxWndControl* Obj) {
  for (std::size_t i = 0; i < FMsgMap.size(); ++i)
    if (FMsgMap[i] == Obj) {
      win::UINT msg = FMsgLow + static_cast<win::UINT>(i);
      UnregisterMessage(msg);
    }
}

void TTmxWndHandler::CreateHiddenWindow() {
  if (FHandle) return;
  win::HINSTANCE inst = win::GetModuleHandleW(nullptr);
  ClassLock().Enter();
  rtl::ScopeExit leave([] { ClassLock().Leave(); });
  win::WNDCLASSW wc{};
  if (!win::GetClassInfoW(inst, kClassName, &wc)) {
    wc = win::WNDCLASSW{};
    wc.lpfnWndProc = HiddenWindowProc;
    wc.cbWndExtra = sizeof(void*);  // the handler's address
    wc.hInstance = inst;
    wc.lpszClassName = kClassName;
    if (!win::RegisterClassW(&wc))
      throw ETmxException(u"Unable to register TTmxWndControl hidden window class. Error #" +
                          rtl::IntToStr(static_cast<int>(win::GetLastError())) + u".");
  }
  // A message-only window: it needs no place on any display.
  FHandle = win::CreateWindowExW(win::WS_EX_TOOLWINDOW, kClassName, u"", win::WS_POPUP, 0, 0, 0, 0, win::HWND_MESSAGE,
                                 nullptr, inst, nullptr);
  if (!FHandle)
    throw ETmxException(u"Unable to create TTmxWndControl hidden window.  Error #" +
                        rtl::IntToStr(static_cast<int>(win::GetLastError())) + u".");
  win::SetWindowLongPtrW(FHandle, 0, reinterpret_cast<win::LONG_PTR>(this));
  ++gLiveWindows;
}

void TTmxWndHandler::DestroyHiddenWindow() {
  if (!FHandle) return;
  std::fill(FMsgMap.begin(), FMsgMap.end(), nullptr);
  win::SetWindowLongPtrW(FHandle, 0, 0);
  win::DestroyWindow(FHandle);
  FHandle = nullptr;
  ClassLock().Enter();
  if (--gLiveWindows <= 0) win::UnregisterClassW(kClassName, win::GetModuleHandleW(nullptr));
  ClassLock().Leave();
}

void TTmxWndHandler::WndProc(TMessage& MsgRec) {
  try {
    win::UINT n = MsgRec.Msg;
    if (n >= FMsgLow && n < FMsgLow + FMsgMap.size() && FMsgMap[n - FMsgLow]) {
      FMsgMap[n - FMsgLow]->WndProc(MsgRec);
      return;
    }
    bool handled = false;
    if (OnMessage) OnMessage(this, MsgRec, handled);
    if (handled) return;
    if (n == win::WM_TIMER) {
      if (auto* t = LiveTimer(MsgRec.WParam);
          t && t->UID() == static_cast<std::intptr_t>(MsgRec.WParam) && !t->IsThreadTimer())
        t->DoTimer(MsgRec);
      return;
    }
    if (n == ThreadTimerMessage() && n != 0) {
      if (auto* t = LiveTimer(MsgRec.WParam); t && t->UID() == MsgRec.LParam && t->IsThreadTimer()) t->DoTimer(MsgRec);
      return;
    }
    MsgRec.Result = win::DefWindowProcW(FHandle, MsgRec.Msg, MsgRec.WParam, MsgRec.LParam);
  } catch (rtl::Exception& E) {
    bool canClose = true;
    if (OnBgException)
      OnBgException(this, E, canClose);
    else
      TTmxWndControl::DefaultBgExceptionReport(this, E);
  }
}

// ---- TTmxWndHandlerPool -----------------------------------------------------------------------------------------

TTmxWndHandler* TTmxWndHandlerPool::GetWndHandler(int HandlerCount, std::uint32_t ThreadID) {
  if (HandlerCount > gMaxMsgIds) throw rtl::EAssertionFailed(u"TMX message IDs out of bounds!");
  TTmxWndHandlerList* list = nullptr;
  for (auto it = FList.rbegin(); it != FList.rend(); ++it)
    if ((*it)->ThreadID == ThreadID) {
      list = *it;
      break;
    }
  if (!list) {
    list = new TTmxWndHandlerList;
    list->ThreadID = ThreadID;
    FList.push_back(list);
  }
  for (auto* h : list->Items)
    if (h->FreeMsgCount() >= HandlerCount) return h;
  auto* h = new TTmxWndHandler;
  h->FOwnerList = list;
  h->FMsgLow = kMsgLowBase;
  list->Items.push_back(h);
  return h;
}

void TTmxWndHandlerPool::FreeWndHandler(TTmxWndHandler*& WndHandler) {
  TTmxWndHandlerList* list = WndHandler ? WndHandler->FOwnerList : nullptr;
  if (!list) return;
  auto it = std::find(list->Items.begin(), list->Items.end(), WndHandler);
  if (it == list->Items.end()) return;
  list->Items.erase(it);
  if (list->Items.empty()) {
    FList.erase(std::find(FList.begin(), FList.end(), list));
    delete list;
  }
  delete WndHandler;
  WndHandler = nullptr;
}

void TTmxWndHandlerPool::SetWndHandlerMaxMsgIDs(std::uint16_t Value) {
  Lock();
  bool busy = !FList.empty();
  if (!busy) gMaxMsgIds = std::clamp(Value, kWhMaxMsgIdsMin, kWhMaxMsgIdsMax);
  UnLock();
  if (busy) throw ETmxException(u"Maximum number of message IDs per handler can only be set when the pool is empty");
}

// ---- TTmxTimer ----------------------------------------------------------------------------------------------------

TTmxTimer::TTmxTimer(TTmxWndControl* AOwner) : rtl::TComponent(AOwner) {
  if (!AOwner) throw ETmxTimerException(u"Owner not assigned");
  FTmxWndControl = AOwner;
  FUID = reinterpret_cast<std::intptr_t>(this);
  std::lock_guard lk(TimerMu());
  LiveTimers().insert(this);
}

TTmxTimer::~TTmxTimer() {
  {
    std::lock_guard lk(TimerMu());
    LiveTimers().erase(this);
  }
  FUID = 0;
  // Deliberate: a thread timer has stopped its clock before it comes here (its BeforeDestruction and destructor): the
  // window timer killed below was never set for it, and killing it does nothing.
  if (FTmxWndControl && FTmxWndControl->ThreadID() != 0) {
    FEnabled = false;
    TTmxTimer::Rearm();
  }
}

void TTmxTimer::CheckOwnerWindow() {
  if (FTmxWndControl->ThreadID() == 0) throw ETmxTimerException(u"No window available");
}

void TTmxTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  CheckOwnerWindow();
  FEnabled = Value;
  Rearm();
}

void TTmxTimer::SetInterval(std::uint32_t Value) {
  if (Value == FInterval) return;
  CheckOwnerWindow();
  FInterval = Value;
  Rearm();
}

void TTmxTimer::SetOnTimer(rtl::TNotifyEvent Value) {
  CheckOwnerWindow();
  FOnTimer = std::move(Value);
  Rearm();
}

void TTmxTimer::Rearm() {
  win::HWND h = FTmxWndControl->Handle();
  auto id = reinterpret_cast<win::UINT_PTR>(this);
  win::KillTimer(h, id);
  if (FInterval != 0 && FEnabled && FOnTimer) {
    if (!win::SetTimer(h, id, FInterval, nullptr)) {
      FEnabled = false;
      throw ETmxTimerException(u"No more timers");
    }
    FLastEvent = ReadTickCount();
  }
}

void TTmxTimer::DoTimer(TMessage&) {
  if (FOnTimer) FOnTimer(this);
}

}  // namespace tmx
