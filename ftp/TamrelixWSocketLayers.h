#pragma once
// The upper layers of the socket class chain and the final socket class, from below: the line layer (received
// bytes cut into lines at a marker, line echo and editing, a limit on unfinished lines), the synchronous layer
// (a wait that pumps messages, and a blocking ReadLine), the time-out layer (connect and idle time-outs checked
// by a timer), the throttled layer (a byte budget per sampling period), and TWSocket.
//
// Chain: TCustomWSocket < TCustomHttpTunnelWSocket < TCustomSocksWSocket < TCustomSslWSocket < TCustomLineWSocket
//        < TCustomSyncWSocket < TCustomTimeoutWSocket < TCustomThrottledWSocket < TWSocket.
#include <cstdint>
#include <functional>
#include <vector>

#include "ftp/TamrelixSslWSocket.h"
#include "ftp/TamrelixThreadTimer.h"

namespace tmx {

using TLineLimitEvent = std::function<void(rtl::TObject* Sender, std::int32_t RcvdLength, bool& ClearData)>;

class TCustomLineWSocket : public TCustomSslWSocket {
 public:
  explicit TCustomLineWSocket(rtl::TComponent* AOwner);

  bool LineMode() const { return FLineMode; }
  virtual void SetLineMode(bool Value);
  std::int32_t LineLimit() const { return FLineLimit; }
  void SetLineLimit(std::int32_t Value) { FLineLimit = Value; }
  const AnsiString& LineEnd() const { return FLineEnd; }
  void SetLineEnd(const AnsiString& Value) { FLineEnd = Value; }
  bool LineEcho() const { return FLineEcho; }
  void SetLineEcho(bool Value) { FLineEcho = Value; }
  bool LineEdit() const { return FLineEdit; }
  void SetLineEdit(bool Value) { FLineEdit = Value; }
  std::int32_t LineLength() const { return FLineLength; }
  const std::uint8_t* RcvdPtr() const { return FRcvdPtr.empty() ? nullptr : FRcvdPtr.data(); }
  std::int32_t RcvdCnt() const { return FRcvdCnt; }
  TLineLimitEvent OnLineLimitExceeded;

  void WndProc(TMessage& MsgRec) override;
  void AbortConnection(int Error) override;
  int GetRcvdCount() override;
  bool TriggerDataAvailable(std::uint16_t Error) override;
  void TriggerSessionClosed(std::uint16_t Error) override;
  int DoRecv(void*& Buffer, int BufferSize, int Flags) override;

  virtual void TriggerLineLimitExceeded(std::int32_t Cnt, bool& ClearData);
  virtual void EditLine(int& Len);
  virtual int SendLine(const AnsiString& Str);
  virtual int SendLine(const String& Str, unsigned ACodePage);
  virtual int SendLine(const String& Str);

 protected:
  void DeliverBufferedData();
  void GrowBuffer(std::int32_t Size);  // to at least Size bytes
  // Hands the waiting line out until it is read, dropped or line mode goes off; false when the handler
  // took nothing and changed nothing (the line then waits instead of being offered again at once).
  bool HandOutLine();

  std::vector<std::uint8_t> FRcvdPtr;
  std::int32_t FRcvBufSize = 0;
  std::int32_t FRcvdCnt = 0;
  std::int32_t FLineSearched = 0;  // the first held bytes, searched for the marker without finding it
  AnsiString FLineEnd = "\r\n";
  bool FLineMode = false;
  std::int32_t FLineLength = 0;
  std::int32_t FLineLimit = 65536;
  bool FLineReceivedFlag = false;
  bool FLineFound = false;
  bool FLineClearData = false;
  bool FLineEcho = false;
  bool FLineEdit = false;
  std::int32_t FTimeout = 0;
  std::int32_t FTimeStop = 0;
};

class TCustomSyncWSocket : public TCustomLineWSocket {
 public:
  using TCustomLineWSocket::TCustomLineWSocket;
  static constexpr int kWaitTimedOut = 12001;

  void ReadLine(int Timeout, AnsiString& Buffer);
  virtual int RunSynchronously(bool& Flag, const std::function<void()>& Proc);
  virtual int WaitForFlag(const bool* Flag);

 protected:
  void ReadLineDataAvailable(rtl::TObject* Sender, std::uint16_t Error);
  AnsiString* FLinePointer = nullptr;
};

enum class TTimeoutReason : std::uint8_t { torConnect, torIdle };
using TTimeoutEvent = std::function<void(rtl::TObject* Sender, TTimeoutReason Reason)>;

class TCustomTimeoutWSocket : public TCustomSyncWSocket {
 public:
  explicit TCustomTimeoutWSocket(rtl::TComponent* AOwner);

  std::uint32_t TimeoutConnect() const { return FTimeoutConnect; }
  void SetTimeoutConnect(std::uint32_t Value) { FTimeoutConnect = Value; }
  std::uint32_t TimeoutIdle() const { return FTimeoutIdle; }
  void SetTimeoutIdle(std::uint32_t Value) { FTimeoutIdle = Value; }
  std::uint32_t TimeoutSampling() const { return FTimeoutSampling; }
  void SetTimeoutSampling(std::uint32_t Value);
  bool TimeoutKeepThreadAlive() const { return FTimeoutKeepThreadAlive; }
  void SetTimeoutKeepThreadAlive(bool Value);
  TTmxThreadTimer* TimeoutTimer() const { return FTimeoutTimer; }
  TTimeoutEvent OnTimeout;

  void ThreadAttach() override;
  void ThreadDetach() override;
  void NotifySessionConnected(std::uint16_t Error) override;
  void TriggerSessionClosed(std::uint16_t Error) override;
  void DupConnected() override;
  void Connect() override;
  virtual void TriggerTimeout(TTimeoutReason Reason);

 protected:
  void TimeoutStartSampling();
  void TimeoutStopSampling();
  void TimeoutTimerTick(rtl::TObject* Sender);

  std::uint32_t FTimeoutConnect = 0;
  std::uint32_t FTimeoutIdle = 0;
  std::uint32_t FTimeoutSampling = 5000;
  TTmxThreadTimer* FTimeoutTimer = nullptr;  // owned by the socket as a component
  std::uint32_t FTimeoutConnectStartTick = 0;
  bool FTimeoutOldTimerEnabled = false;
  bool FTimeoutKeepThreadAlive = true;
};

class TCustomThrottledWSocket : public TCustomTimeoutWSocket {
 public:
  explicit TCustomThrottledWSocket(rtl::TComponent* AOwner);

  std::uint32_t BandwidthLimit() const { return FBandwidthLimit; }
  void SetBandwidthLimit(std::uint32_t Value);
  std::uint32_t BandwidthSampling() const { return FBandwidthSampling; }
  void SetBandwidthSampling(std::uint32_t Value);
  // Under this name the period timer's flag; the checking timer's flag is reached through the time-out layer.
  bool TimeoutKeepThreadAlive() const { return FBandwidthKeepThreadAlive; }
  void SetTimeoutKeepThreadAlive(bool Value);
  std::uint32_t BandwidthCount() const { return FBandwidthCount; }
  std::uint32_t BandwidthMaxCount() const { return FBandwidthMaxCount; }
  bool BandwidthPaused() const { return FBandwidthPaused; }
  bool BandwidthEnabled() const { return FBandwidthEnabled; }
  TTmxThreadTimer* BandwidthTimer() const { return FBandwidthTimer; }

  void ThreadAttach() override;
  void ThreadDetach() override;
  int SendRaw(const void* Data, int Len) override;
  void NotifySessionConnected(std::uint16_t Error) override;
  void TriggerSessionClosed(std::uint16_t Error) override;
  void DupConnected() override;
  int Receive(void* Buffer, int BufferSize) override;

 protected:
  void SetupBandwidthControl();
  void BandwidthTimerTick(rtl::TObject* Sender);
  int CutToBudget(int Len) const;
  void CountTransfer(int Done, const char16_t* Direction);

  std::uint32_t FBandwidthLimit = 0;
  std::uint32_t FBandwidthSampling = 1000;
  std::uint32_t FBandwidthCount = 0;
  std::uint32_t FBandwidthMaxCount = 0;
  TTmxThreadTimer* FBandwidthTimer = nullptr;  // owned by the socket as a component
  bool FBandwidthPaused = false;
  bool FBandwidthEnabled = false;
  bool FBandwidthOldTimerEnabled = false;
  bool FBandwidthKeepThreadAlive = true;
};

// The socket class the library's users create; it adds nothing to the chain.
class TWSocket : public TCustomThrottledWSocket {
 public:
  using TCustomThrottledWSocket::TCustomThrottledWSocket;
};

}  // namespace tmx
