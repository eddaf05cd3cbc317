// The asynchronous lookup service (worker threads answering by a synchronous message), the per-thread store that
// shares one service among the sockets of a thread, and the start-up and shutdown of the library's units.
#include <algorithm>
#include <thread>

#include "ftp/TamrelixAvlTrees.h"
#include "ftp/TamrelixCharsetUtils.h"
#include "ftp/TamrelixThreadTimer.h"
#include "ftp/TamrelixWSocket.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {

// ---- resolution ---------------------------------------------------------------------------------------------------

int TmxResolve(const String& name, bool reverse, TSocketFamily family, int protocol, rtl::TStringList& list) {
  list.Clear();
  win::ADDRINFOW hints;
  hints.ai_family = family == TSocketFamily::sfIPv4   ? win::AF_INET
                    : family == TSocketFamily::sfIPv6 ? win::AF_INET6
                                                      : 0;
  if (reverse) hints.ai_flags = win::AI_NUMERICHOST;
  hints.ai_protocol = protocol;
  win::ADDRINFOW* res = nullptr;
  int rc = WinsockGetAddrInfoW(name.c_str(), static_cast<const win::WCHAR*>(nullptr), &hints, &res);
  if (rc != 0) return rc;
  rtl::ScopeExit guard([res] { WinsockFreeAddrInfoW(res); });
  int v4Insert = 0, v6Insert = 0;  // where the preferred family goes next
  for (auto* a = res; a; a = a->ai_next) {
    bool v4 = a->ai_family == win::AF_INET;
    if (!v4 && a->ai_family != win::AF_INET6) continue;
    if (reverse) {
      win::WCHAR host[win::NI_MAXHOST];
      if (WinsockGetNameInfoW(a->ai_addr, static_cast<int>(a->ai_addrlen), host,
                              static_cast<win::DWORD>(win::NI_MAXHOST), static_cast<win::WCHAR*>(nullptr),
                              static_cast<win::DWORD>(0), 0) != 0)
        return WinsockWSAGetLastError();
      list.Add(host);
      continue;
    }
    String text = v4 ? IPv4ToText(reinterpret_cast<win::sockaddr_in*>(a->ai_addr)->sin_addr.s_addr)
                     : IPv6ToTextWithScope(*reinterpret_cast<win::sockaddr_in6*>(a->ai_addr));
    if (family == TSocketFamily::sfAnyIPv4 && v4)
      list.Insert(v4Insert++, text);
    else if (family == TSocketFamily::sfAnyIPv6 && !v4)
      list.Insert(v6Insert++, text);
    else
      list.Add(text);
  }
  return 0;
}

// ---- TTmxAsyncDnsLookup -------------------------------------------------------------------------------------------

TTmxAsyncDnsLookup::TTmxAsyncDnsLookup(std::int32_t AMaxThreads, std::int32_t AMinThreads,
                                       std::uint32_t AThreadIdleTimeoutSec)
    : FThreadIdleTimeoutMsec(AThreadIdleTimeoutSec * 1000) {
  SetMinMaxThreads(AMinThreads, AMaxThreads);
}

// Deliberate: the workers are freed after the list lock is given back. Freeing one waits until its thread ends, which
// may be the length of a name resolution; the list is empty by then, so no worker can find itself in it, and one at
// its idle time-out trying the lock meanwhile is not kept waiting behind those resolutions.
TTmxAsyncDnsLookup::~TTmxAsyncDnsLookup() {
  FDestroying = true;
  LockThreadList();
  std::vector<TTmxAsyncDnsLookupThread*> threads = std::move(FThreads);
  FThreads.clear();
  UnlockThreadList();
  for (auto* t : threads) t->Free();
  LockQueue();
  for (auto* r : FQueue) delete r;
  FQueue.clear();
  UnlockQueue();
}

// Deliberate: the minimum is not below 0 either. While the service is destroyed its workers are out of the list,
// and an idle one that counted more than a minimum below 0 there would end and free itself before the destructor
// frees it again. Otherwise 0 acts as any minimum below it: a listed worker always counts at least itself.
void TTmxAsyncDnsLookup::SetMinMaxThreads(std::int32_t AMinThreads, std::int32_t AMaxThreads) {
  LockThreadList();
  FMaxThreads = AMaxThreads <= 0 ? 1 : AMaxThreads;
  FMinThreads = std::clamp(AMinThreads, 0, FMaxThreads);
  UnlockThreadList();
}

std::size_t TTmxAsyncDnsLookup::ThreadCount() {
  LockThreadList();
  std::size_t n = FThreads.size();
  UnlockThreadList();
  return n;
}

TTmxAsyncDnsLookupRequest* TTmxAsyncDnsLookup::QueueLookup(win::HWND AWnd, win::UINT AMsgID, std::int32_t AProtocol,
                                                           bool AReverse, const String& ALookupName,
                                                           TSocketFamily AFamily) {
  auto* req = new TTmxAsyncDnsLookupRequest;
  LockQueue();
  if (AFamily != TSocketFamily::sfIPv4 && !IsIPv6ApiAvailable()) {
    UnlockQueue();
    delete req;
    win::SetLastError(win::WSAVERNOTSUPPORTED);
    return nullptr;
  }
  req->FWndHandle = AWnd;
  req->FMsgID = AMsgID;
  req->FProtocol = AProtocol;
  req->FReverse = AReverse;
  req->FLookupName = ALookupName;
  req->FSocketFamily = AFamily;
  FQueue.push_back(req);
  UnlockQueue();
  LockThreadList();
  auto idle = std::find_if(FThreads.begin(), FThreads.end(), [](auto* t) { return !t->FBusy; });
  if (idle != FThreads.end()) {
    (*idle)->FBusy = true;
    (*idle)->FEvent.SetEvent();
  } else if (static_cast<std::int32_t>(FThreads.size()) < FMaxThreads) {
    auto* t = new TTmxAsyncDnsLookupThread(this);
    t->FBusy = true;
    FThreads.push_back(t);
    t->Start();
  }
  UnlockThreadList();
  return req;
}

int TTmxAsyncDnsLookup::CancelLookup(TTmxAsyncDnsLookupRequest* AReq) {
  LockQueue();
  rtl::ScopeExit unlock([this] { UnlockQueue(); });
  auto it = std::find(FQueue.begin(), FQueue.end(), AReq);
  if (it == FQueue.end()) return win::WSASetLastError(win::WSAEINVAL), -1;
  if (AReq->FSocketFamily != TSocketFamily::sfIPv4 && !IsIPv6ApiAvailable())
    return win::WSASetLastError(win::WSAVERNOTSUPPORTED), -1;
  switch (AReq->FState) {
    case TTmxAsyncDnsLookupRequestState::lrsNone:
      FQueue.erase(it);
      delete AReq;
      return 0;
    case TTmxAsyncDnsLookupRequestState::lrsAlready: return win::WSASetLastError(win::WSAEALREADY), -1;
    default: AReq->FCanceled = true; return 0;
  }
}

TTmxAsyncDnsLookupRequest* TTmxAsyncDnsLookup::NextRequest(TTmxAsyncDnsLookupThread* AThread) {
  LockQueue();
  TTmxAsyncDnsLookupRequest* found = nullptr;
  if (!FDestroying) {
    for (auto* r : FQueue)
      if (r->FState == TTmxAsyncDnsLookupRequestState::lrsNone) {
        r->FState = TTmxAsyncDnsLookupRequestState::lrsInWork;
        found = r;
        break;
      }
  }
  if (!found) {
    AThread->FEvent.ResetEvent();
    AThread->FBusy = false;
  }
  UnlockQueue();
  return found;
}

bool TTmxAsyncDnsLookup::RemoveRequest(TTmxAsyncDnsLookupRequest* AReq) {
  LockQueue();
  auto it = std::find(FQueue.begin(), FQueue.end(), AReq);
  bool there = it != FQueue.end();
  if (there) FQueue.erase(it);
  UnlockQueue();
  return there;
}

void TTmxAsyncDnsLookup::RemoveThread(TTmxAsyncDnsLookupThread* AThread) { std::erase(FThreads, AThread); }

// ---- TTmxAsyncDnsLookupThread -------------------------------------------------------------------------------------

TTmxAsyncDnsLookupThread::TTmxAsyncDnsLookupThread(TTmxAsyncDnsLookup* ADnsLookup)
    : rtl::TThread(true), FEvent(nullptr, true, true), FDnsLookup(ADnsLookup) {}

void TTmxAsyncDnsLookupThread::BeforeDestruction() {
  Terminate();
  FEvent.SetEvent();
  rtl::TThread::BeforeDestruction();
}

TTmxAsyncDnsLookupThread::~TTmxAsyncDnsLookupThread() = default;

void TTmxAsyncDnsLookupThread::Execute() {
  NameThreadForDebug("TTmxAsyncDnsLookupThread");
  while (!Terminated()) {
    rtl::TWaitResult wr = FEvent.WaitFor(FDnsLookup->ThreadIdleTimeoutMsec());
    if (Terminated()) break;
    if (wr == rtl::TWaitResult::wrTimeout) {
      if (FDnsLookup->TryLockThreadList()) {
        bool leave = !FBusy && static_cast<std::int32_t>(FDnsLookup->ThreadCount()) > FDnsLookup->MinThreads();
        if (leave) {
          FDnsLookup->RemoveThread(this);
          SetFreeOnTerminate(true);
        }
        FDnsLookup->UnlockThreadList();
        if (leave) return;
      }
      continue;
    }
    if (wr == rtl::TWaitResult::wrAbandoned) break;
    if (wr != rtl::TWaitResult::wrSignaled) throw rtl::EThread(rtl::SysErrorMessage(rtl::GetLastError()));
    TTmxAsyncDnsLookupRequest* req = FDnsLookup->NextRequest(this);
    if (!req) continue;
    try {
      if (!req->FCanceled) {
        IncWinsockUseCount();
        int err;
        {  // the use is given back also when the resolution fails with an exception
          rtl::ScopeExit release([] { DecWinsockUseCount(); });
          err = TmxResolve(req->FLookupName, req->FReverse, req->FSocketFamily, req->FProtocol, FDnsResultList);
        }
        if (!Terminated() && !req->FCanceled && win::IsWindow(req->FWndHandle)) {
          FDnsLookup->LockQueue();
          bool wanted = !req->FCanceled;
          if (wanted) req->FState = TTmxAsyncDnsLookupRequestState::lrsAlready;
          FDnsLookup->UnlockQueue();
          if (wanted) {
            req->FResultList = &FDnsResultList;
            win::SendMessageW(req->FWndHandle, req->FMsgID, reinterpret_cast<win::WPARAM>(req),
                              win::MAKELPARAM(0, static_cast<win::WORD>(err)));
          }
        }
      }
    } catch (rtl::Exception& E) {  // diagnostic only: the request still goes
      OutputDebugText(u"[" + rtl::AnsiToString(E.ClassName()) + u"] " + E.Message());
    } catch (...) {
    }
    FDnsLookup->RemoveRequest(req);
    delete req;
  }
}

// ---- per-thread store ---------------------------------------------------------------------------------------------

namespace {
struct TThreadStoreItem {
  std::uint32_t ThreadID = 0;
  std::int32_t RefCnt = 0;
  void* Data = nullptr;
};
TThreadLocalStore* gStore = nullptr;
}  // namespace

struct TThreadLocalStore::Tree : TTmxAvlPointerTree {
  bool IsLess(void* a, void* b) const override {
    return static_cast<TThreadStoreItem*>(a)->ThreadID < static_cast<TThreadStoreItem*>(b)->ThreadID;
  }
  bool IsSame(void* a, void* b) const override {
    return static_cast<TThreadStoreItem*>(a)->ThreadID == static_cast<TThreadStoreItem*>(b)->ThreadID;
  }
  void NodeNotify(void* data, bool removed) override {
    if (removed) delete static_cast<TThreadStoreItem*>(data);
  }
};

TThreadLocalStore::TThreadLocalStore() : FTree(std::make_unique<Tree>()) {}
TThreadLocalStore::~TThreadLocalStore() = default;

void** TThreadLocalStore::RegisterStore(std::uint32_t ThreadID) {
  TThreadStoreItem key;
  key.ThreadID = ThreadID;
  bool found;
  auto* item = static_cast<TThreadStoreItem*>(FTree->Find(&key, found));
  if (!found) {
    item = new TThreadStoreItem;
    item->ThreadID = ThreadID;
    FTree->Add(item);
  }
  ++item->RefCnt;
  return &item->Data;
}

void* TThreadLocalStore::UnregisterStore(std::uint32_t ThreadID) {
  TThreadStoreItem key;
  key.ThreadID = ThreadID;
  bool found;
  auto* item = static_cast<TThreadStoreItem*>(FTree->Find(&key, found));
  if (!found || --item->RefCnt > 0) return nullptr;
  void* data = item->Data;
  FTree->Remove(item);
  return data;
}

int TThreadLocalStore::Count() const { return FTree->Count(); }

TThreadLocalStore* ThreadLocalStore() { return gStore; }

// ---- the socket's use of the service ------------------------------------------------------------------------------

void TCustomWSocket::RegisterTmxAsyncDnsLookup() {
  if (FAsyncLookupPtr) return;
  gStore->Lock();
  FLookupThreadID = win::GetCurrentThreadId();
  void** slot = gStore->RegisterStore(FLookupThreadID);
  if (!*slot)
    *slot = new TTmxAsyncDnsLookup(static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency())), 0, 60);
  FAsyncLookupPtr = static_cast<TTmxAsyncDnsLookup*>(*slot);
  gStore->Unlock();
}

void TCustomWSocket::UnregisterTmxAsyncDnsLookup() {
  if (!FAsyncLookupPtr || !gStore) return;
  gStore->Lock();
  void* back = gStore->UnregisterStore(FLookupThreadID);
  gStore->Unlock();
  // Deliberate: freed after the store's lock is let go: freeing waits for the service's workers, one of which may be
  // inside a name lookup for seconds, and every other thread's sockets would wait that long to register or unregister.
  // Taken out of the store, the service can no longer be found by anyone else.
  if (back && back == FAsyncLookupPtr) delete FAsyncLookupPtr;
  FAsyncLookupPtr = nullptr;
}

// The limits hold for every socket of the thread: they share the one service.
void TCustomWSocket::SetMinMaxTmxAsyncDnsLookupThreads(std::int32_t AMinThreads, std::int32_t AMaxThreads) {
  RegisterTmxAsyncDnsLookup();
  FAsyncLookupPtr->SetMinMaxThreads(AMinThreads, AMaxThreads);
}

std::uintptr_t TCustomWSocket::TmxAsyncLookupByName(win::HWND Wnd, win::UINT Msg, int Protocol, const String& Host,
                                                    TSocketFamily Family) {
  RegisterTmxAsyncDnsLookup();
  return reinterpret_cast<std::uintptr_t>(FAsyncLookupPtr->QueueLookup(Wnd, Msg, Protocol, false, Host, Family));
}

std::uintptr_t TCustomWSocket::TmxAsyncLookupByAddr(win::HWND Wnd, win::UINT Msg, int Protocol, const String& Host,
                                                    TSocketFamily Family) {
  RegisterTmxAsyncDnsLookup();
  return reinterpret_cast<std::uintptr_t>(FAsyncLookupPtr->QueueLookup(Wnd, Msg, Protocol, true, Host, Family));
}

int TCustomWSocket::TmxCancelAsyncLookup(std::uintptr_t Handle) {
  if (!FAsyncLookupPtr) return 0;
  return FAsyncLookupPtr->CancelLookup(reinterpret_cast<TTmxAsyncDnsLookupRequest*>(Handle));
}

// ---- units --------------------------------------------------------------------------------------------------------

namespace {
// The TLS layer's locks are made with the socket units: nine for its callbacks, one more, and a string list.
struct SslUnitState {
  TTmxCriticalSection callbackLocks[9];
  TTmxCriticalSection loaderLock;
  rtl::TStringList spare;
};
SslUnitState* gSsl = nullptr;
}  // namespace

void StartSocketLibrary() {
  ThreadTimerUnitStartup();
  WndControlUnitStartup();
  WinsockUnitStartup();
  BuildMimeCharsetTable();
  if (!gStore) gStore = new TThreadLocalStore;
  if (!gSsl) gSsl = new SslUnitState;
}

// Deliberate: the hash and cipher units (MD5, MD4, SHA-1, DES, Base64) need no start or stop. There is no CRC unit:
// nothing in the library computes a CRC, so none is made and none is stopped here.
void StopSocketLibrary() {
  delete gSsl;
  gSsl = nullptr;
  delete gStore;
  gStore = nullptr;
  FreeMimeCharsetTable();
  WinsockUnitShutdown();
  WndControlUnitShutdown();
  ThreadTimerUnitShutdown();
}

}  // namespace tmx
