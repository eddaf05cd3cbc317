#pragma once
// Hidden message windows shared by the library's asynchronous components. Each component gets a block of private
// message numbers on a hidden window of the thread that attached it; a process-wide pool keeps, per thread, the
// hidden windows with their number tables. Also the window timer TTmxTimer and the message pump of components.
//
// Construction is two-phase: attaching asks the whole class chain for its message numbers, so a component is made
// with TTmxWndControl::Create<T>(owner, ...) (or new T(...) followed by AfterConstruction()), and destroyed with
// Free(), which runs the chain's clean-up while the object is still whole.
#include <cstdint>
#include <functional>
#include <vector>

#include "ftp/TamrelixUtils.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/winuser.h"

namespace tmx {

class ETmxException : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ETmxException"; }
};
class ETmxTimerException : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ETmxTimerException"; }
};

struct TMessage {
  win::UINT Msg = 0;
  win::WPARAM WParam = 0;
  win::LPARAM LParam = 0;
  win::LRESULT Result = 0;
};

using TTmxBgExceptionEvent = std::function<void(rtl::TObject* Sender, rtl::Exception& E, bool& CanClose)>;
using TTmxMessageEvent = std::function<void(rtl::TObject* Sender, TMessage& MsgRec, bool& Handled)>;
using TTmxExceptAbortProc = std::function<void()>;

class TTmxWndHandler;
class TTmxWndHandlerList;

constexpr std::uint16_t kWhMaxMsgIdsMin = 50, kWhMaxMsgIdsMax = 1000;
std::uint16_t WndHandlerMaxMsgIDs();

// What the library needs of the application object: its ProcessMessages, its terminating flag, its exception
// handler (report mode 1) and its exception box (mode 2). Until installed: a plain pump, false, nothing.
struct TTmxApplicationHooks {
  std::function<void()> ProcessMessages;
  std::function<bool()> Terminated;
  std::function<void(rtl::Exception& E)> HandleException;
  std::function<void(rtl::Exception& E)> ShowException;
};
void SetApplicationHooks(TTmxApplicationHooks hooks);

// Per thread: 0 report nothing, 1 the application's handler, 2 the exception box.
std::uint8_t& BgExceptionReportMode();

class TTmxWndControl : public rtl::TComponent {
 public:
  explicit TTmxWndControl(rtl::TComponent* AOwner);
  ~TTmxWndControl() override;
  void BeforeDestruction() override;

  template <class T, class... Args>
  static T* Create(Args&&... args) {
    T* obj = new T(std::forward<Args>(args)...);
    obj->AfterConstruction();
    return obj;
  }

  win::HWND Handle();  // attaches when detached
  win::HWND CurrentHandle() const { return FHandle; }
  std::uint32_t ThreadID() const { return FThreadId; }
  bool MultiThreaded() const { return FMultiThreaded; }
  virtual void SetMultiThreaded(bool Value) { FMultiThreaded = Value; }
  virtual bool GetTerminated();
  virtual void SetTerminated(bool Value) { FTerminated = Value; }
  TTmxWndHandler* WndHandler() const { return FWndHandler; }
  void SetWndHandler(TTmxWndHandler* Value) { FWndHandler = Value; }
  virtual void SetOnMessagePump(rtl::TNotifyEvent Value) { FOnMessagePump = std::move(Value); }
  virtual void SetOnBgException(TTmxBgExceptionEvent Value) { FOnBgException = std::move(Value); }
  TTmxExceptAbortProc ExceptAbortProc;

  virtual void WndProc(TMessage& MsgRec);
  virtual void ProcessBgException(rtl::Exception& E);
  virtual void Release();
  virtual void ThreadAttach();
  virtual void ThreadDetach();
  virtual void MessageLoop();
  virtual bool ProcessMessage();
  virtual void ProcessMessages();
  virtual void MessagePump();
  bool PostQuitMessage();

  void DefaultBgExceptionReport(rtl::Exception& E) { DefaultBgExceptionReport(this, E); }
  static void DefaultBgExceptionReport(rtl::TObject* Sender, rtl::Exception& E);

 protected:
  virtual void DisposeWindow();
  virtual void TriggerBgException(rtl::Exception& E, bool& CanClose);
  virtual void ReleaseByMessage(TMessage& MsgRec);
  virtual void AttachHiddenWindow();
  virtual void DetachHiddenWindow();
  virtual int MessageIdCount();
  virtual void ReserveMessageIds();
  virtual void ReleaseMessageIds();
  virtual void AbortAfterException() {}

  bool Disposed = false;
  win::HWND FHandle = nullptr;
  std::uint32_t FThreadId = 0;
  bool FTerminated = false;
  bool FMultiThreaded = false;
  TTmxWndHandler* FWndHandler = nullptr;
  win::UINT FMsgRelease = 0;
  TTmxBgExceptionEvent FOnBgException;
  rtl::TNotifyEvent FOnMessagePump;
};

// One hidden window and its table of message numbers.
class TTmxWndHandler : public rtl::TObject {
 public:
  TTmxWndHandler();
  ~TTmxWndHandler() override;
  win::UINT AllocateMsgHandler(TTmxWndControl* Obj);
  void RegisterMessage(win::UINT Msg, TTmxWndControl* Obj);
  void UnregisterMessage(win::UINT& Msg);
  win::HWND Handle() const { return FHandle; }
  win::UINT MsgLow() const { return FMsgLow; }
  int MsgCount() const { return FMsgCnt; }
  int FreeMsgCount() const { return static_cast<int>(FMsgMap.size()) - FMsgCnt; }
  TTmxBgExceptionEvent OnBgException;
  TTmxMessageEvent OnMessage;

 private:
  friend class TTmxWndHandlerPool;
  friend class TTmxWndControl;
  friend win::LRESULT HiddenWindowProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  void CreateHiddenWindow();
  void DestroyHiddenWindow();
  void WndProc(TMessage& MsgRec);
  void Forget(TTmxWndControl* Obj);  // clears every number of a component that was not detached properly

  win::HWND FHandle = nullptr;
  std::vector<TTmxWndControl*> FMsgMap;
  win::UINT FMsgLow = 0;
  int FMsgCnt = 0;
  TTmxWndHandlerList* FOwnerList = nullptr;
};

class TTmxWndHandlerList {
 public:
  std::vector<TTmxWndHandler*> Items;
  std::uint32_t ThreadID = 0;
};

class TTmxWndHandlerPool {
 public:
  void Lock() { FCritSect.Enter(); }
  void UnLock() { FCritSect.Leave(); }
  TTmxWndHandler* GetWndHandler(int HandlerCount, std::uint32_t ThreadID);
  void FreeWndHandler(TTmxWndHandler*& WndHandler);
  void SetWndHandlerMaxMsgIDs(std::uint16_t Value);
  std::size_t ThreadListCount() const { return FList.size(); }

 private:
  std::vector<TTmxWndHandlerList*> FList;
  TTmxCriticalSection FCritSect;
};

TTmxWndHandlerPool* WndHandlerPool();  // nil before start-up and after the pool went
void EnsureWndHandlerPool();
int LiveHiddenWindowCount();

// A window timer: WM_TIMER on its owner's hidden window, id = the timer's address.
class TTmxTimer : public rtl::TComponent {
 public:
  explicit TTmxTimer(TTmxWndControl* AOwner);
  ~TTmxTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t Value);
  void SetOnTimer(rtl::TNotifyEvent Value);
  const rtl::TNotifyEvent& OnTimer() const { return FOnTimer; }
  TTmxWndControl* TmxWndControl() const { return FTmxWndControl; }
  std::intptr_t UID() const { return FUID; }

  virtual void Rearm();
  virtual void DoTimer(TMessage& MsgRec);
  virtual bool IsThreadTimer() const { return false; }

 protected:
  void CheckOwnerWindow();
  std::intptr_t FUID = 0;
  std::uint32_t FInterval = 1000;
  bool FEnabled = true;
  rtl::TNotifyEvent FOnTimer;
  std::uint32_t FLastEvent = 0;
  TTmxWndControl* FTmxWndControl = nullptr;
};

// The message number of thread-timer ticks (registered by the thread-timer unit's start-up; 0 before).
win::UINT& ThreadTimerMessage();

// Unit start-up and shutdown (called in the library's order, see TamrelixWSocket.h).
void WndControlUnitStartup();
void WndControlUnitShutdown();

}  // namespace tmx
