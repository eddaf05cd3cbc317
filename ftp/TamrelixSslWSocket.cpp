// The TLS layer's own part and its TLS-inactive mode: each operation hands the step to the layer below with the
// same arguments and result, writing only its debug lines and a few flags of its own.
#include "ftp/TamrelixSslWSocket.h"

#include <atomic>

#include "platform/rtl/strings.h"

namespace tmx {
namespace {

std::atomic<int> gSslDebugLineCounter{0};  // numbers the formatted debug lines of every TLS socket

String HandleText(win::SOCKET s) { return rtl::IntToStr(static_cast<std::int64_t>(s)); }

// Printable bytes as themselves, the others as "$" and two hex digits and a blank.
String DumpForm(const void* Data, int Len) {
  String out;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  for (int i = 0; i < Len; ++i) {
    if (p[i] >= 32 && p[i] <= 126) out += static_cast<Char>(p[i]);
    else out += u"$" + rtl::IntToHex(p[i], 2) + u" ";
  }
  return out;
}

}  // namespace

TCustomSslWSocket::TCustomSslWSocket(rtl::TComponent* AOwner)
    : TCustomSocksWSocket(AOwner), FSslAcceptableHosts(std::make_unique<rtl::TStringList>()) {
  FSslBufList = new TTmxBufferHandler(nullptr);
  FSslBufList->SetBufSize(kSslBufferSize);
}

TCustomSslWSocket::~TCustomSslWSocket() {
  if (FSslBufList) {
    FSslBufList->DeleteAllData();
    delete FSslBufList;
  }
}


void TCustomSslWSocket::SetAcceptableHostsList(const String& SemiColonSeparatedList) {
  FSslAcceptableHosts->Clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t semi = SemiColonSeparatedList.find(u';', start);
    String piece = TrimUnicode(SemiColonSeparatedList.substr(start, semi == String::npos ? String::npos : semi - start));
    if (!piece.empty()) FSslAcceptableHosts->Add(piece);
    if (semi == String::npos) break;
    start = semi + 1;
  }
}

bool TCustomSslWSocket::SslInactive() const {
  return !FSslEnable || FSocksState != TSocksState::socksData || FHttpTunnelState != THttpTunnelState::htsData ||
         FSsl == nullptr;
}

void TCustomSslWSocket::SslDebugLine(TLogOption Option, const String& Text) {
  if (LogOptionEnabled(Option)) WriteDebugLog(Option, ObjectId() + Text);
}

// ---- message numbers and dispatch ----------------------------------------------------------------------------------

int TCustomSslWSocket::MessageIdCount() { return TCustomSocksWSocket::MessageIdCount() + 5; }

void TCustomSslWSocket::ReserveMessageIds() {
  TCustomSocksWSocket::ReserveMessageIds();
  for (win::UINT* m : {&FMsg_WM_TRIGGER_DATASENT, &FMsg_WM_SSL_ASYNCSELECT, &FMsg_WM_RESET_SSL,
                       &FMsg_WM_BI_SSL_SHUTDOWN, &FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED})
    *m = FWndHandler->AllocateMsgHandler(this);
}

void TCustomSslWSocket::ReleaseMessageIds() {
  if (FWndHandler) {
    for (win::UINT* m : {&FMsg_WM_TRIGGER_DATASENT, &FMsg_WM_SSL_ASYNCSELECT, &FMsg_WM_RESET_SSL,
                         &FMsg_WM_BI_SSL_SHUTDOWN, &FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED})
      FWndHandler->UnregisterMessage(*m);
  }
  TCustomSocksWSocket::ReleaseMessageIds();
}

void TCustomSslWSocket::WndProc(TMessage& MsgRec) {
  win::UINT m = MsgRec.Msg;
  bool own = m != 0 && (m == FMsg_WM_TRIGGER_DATASENT || m == FMsg_WM_SSL_ASYNCSELECT || m == FMsg_WM_RESET_SSL ||
                        m == FMsg_WM_BI_SSL_SHUTDOWN || m == FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED);
  if (!own) return TCustomSocksWSocket::WndProc(MsgRec);
  try {
    if (m == FMsg_WM_TRIGGER_DATASENT) TriggerDataSent(0);
    else if (m == FMsg_WM_RESET_SSL) ResetSSL();
    else if (m == FMsg_WM_TRIGGER_SSL_SHUTDOWN_COMPLETED) TriggerSslShutDownComplete(static_cast<int>(MsgRec.WParam));
    // The TLS select and bidirectional-shutdown messages concern a TLS session; without one they are stale.
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TCustomSslWSocket::TriggerSslShutDownComplete(int ErrCode) {
  if (OnSslShutDownComplete) OnSslShutDownComplete(this, FSslBiShutDownFlag, ErrCode);
}

// ---- TLS state ---------------------------------------------------------------------------------------------------

void TCustomSslWSocket::ResetSSL() {
  if (FSsl_In_CB || FSSLState == TSslState::sslHandshakeInit) return;
  if (FSsl) SslDebugLine(TLogOption::loSslInfo, u" ResetSslSession handle=" + HandleText(FHSocket));
  if (FSslBufList) {
    FSslBufList->Lock();
    FSslBufList->DeleteAllData();
    FSslBufList->UnLock();
  }
  FSslVersion = FSslCipher = u"Unknown";
  FSslTotalBits = FSslSecretBits = FSslVersNum = 0;
  FSslCipherDesc.clear();
  FSslEncryption.clear();
  FSslKeyExchange.clear();
  FSslMessAuth.clear();
  FHandshakeEventDone = FHandshakeDone = false;
  FSslBioWritePendingBytes = -1;
  FSslInRenegotiation = false;
  FNetworkError = 0;
  FSSLState = TSslState::sslNone;
  FHandShakeCount = 0;
  FSslSupportsSecureRenegotiation = false;
  // A session and its three filters are freed by the TLS unit that made them; none exists without it.
  FSslBio = FNBio = FIBio = nullptr;
  FSsl = nullptr;
}

void TCustomSslWSocket::ResetToDefaults() {
  ResetSSL();
  TCustomSocksWSocket::ResetToDefaults();
}

void TCustomSslWSocket::StartSslSession() {
  throw rtl::Exception(u"TLS is not available on this socket");
}

void TCustomSslWSocket::StartSslOrClose() {
  try {
    StartSslSession();
  } catch (rtl::Exception& E) {
    FSslEnable = false;
    ResetSSL();
    TCustomWSocket::CloseSocketHandle(false, win::WSAECONNABORTED);
    ProcessBgException(E);
  }
}

// ---- socket operations -------------------------------------------------------------------------------------------

int TCustomSslWSocket::DoRecv(void*& Buffer, int BufferSize, int Flags) {
  return TCustomSocksWSocket::DoRecv(Buffer, BufferSize, Flags);
}

int TCustomSslWSocket::GetRcvdCount() {
  if (ComponentState() & rtl::csDesigning) return -1;
  return TCustomSocksWSocket::GetRcvdCount();
}

void TCustomSslWSocket::Do_FD_READ(TMessage& MsgRec) { TCustomWSocket::Do_FD_READ(MsgRec); }
void TCustomSslWSocket::Do_FD_WRITE(TMessage& MsgRec) { TCustomWSocket::Do_FD_WRITE(MsgRec); }
void TCustomSslWSocket::Do_FD_CLOSE(TMessage& MsgRec) { TCustomSocksWSocket::Do_FD_CLOSE(MsgRec); }

void TCustomSslWSocket::Do_FD_CONNECT(TMessage& MsgRec) {
  FCloseCalled = false;
  FSslIntShutDown = 0;
  TCustomWSocket::Do_FD_CONNECT(MsgRec);
}

void TCustomSslWSocket::Do_FD_ACCEPT(TMessage& MsgRec) {
  SslDebugLine(TLogOption::loSslDevel, u" Do_FD_ACCEPT handle=" + HandleText(FHSocket));
  TCustomWSocket::Do_FD_ACCEPT(MsgRec);
}

void TCustomSslWSocket::TryToSend() {
  SslDebugLine(TLogOption::loSslDevel, u" TryToSend handle=" + HandleText(FHSocket));
  TCustomWSocket::TryToSend();
}

void TCustomSslWSocket::PutDataInSendBuffer(const void* Data, int Len) {
  if (LogOptionEnabled(TLogOption::loSslDevel)) {
    int line = ++gSslDebugLineCounter;
    WriteDebugLog(TLogOption::loSslDevel, rtl::Format(u"%s PutDataInSendBuffer handle=%s  len %d [%d]",
                                                      {ObjectId(), HandleText(FHSocket), Len, line}));
  } else if (LogOptionEnabled(TLogOption::loSslDump)) {
    int line = ++gSslDebugLineCounter;
    WriteDebugLog(TLogOption::loSslDump, rtl::Format(u"%s PutDataInSendBuffer handle=%s [%d] Data:%s",
                                                     {ObjectId(), HandleText(FHSocket), line, DumpForm(Data, Len)}));
  }
  TCustomWSocket::PutDataInSendBuffer(Data, Len);
}

void TCustomSslWSocket::Close() {
  if (!FCloseCalled) {
    FCloseCalled = true;
    FSslBiShutDownFlag = false;
    SslDebugLine(TLogOption::loSslInfo, u" SocketCloseCalled handle=" + HandleText(FHSocket));
  }
  TCustomWSocket::Close();
}

void TCustomSslWSocket::Shutdown(int How) {
  if (FHSocket == win::INVALID_SOCKET) return;
  TCustomWSocket::Shutdown(How);
}

void TCustomSslWSocket::CloseSocketHandle(bool Shut, int Error) { TCustomWSocket::CloseSocketHandle(Shut, Error); }

void TCustomSslWSocket::AbortConnection(int Error) {
  FSslEnable = false;
  ResetSSL();
  CancelPendingDnsLookup(true);
  DeleteBufferedData();
  if (FState == TSocketState::wsConnected && FProto == win::IPPROTO_TCP) {
    LingerOnOff = TSocketLingerOnOff::wsLingerOff;
    SetLingerOption();
  }
  TCustomWSocket::CloseSocketHandle(false, Error);
}

void TCustomSslWSocket::Listen() {
  TCustomSocksWSocket::Listen();
  SslDebugLine(TLogOption::loSslInfo, u" Listening");
}

win::SOCKET TCustomSslWSocket::Accept() { return TCustomWSocket::Accept(); }

void TCustomSslWSocket::Dup(win::SOCKET NewHSocket) {
  SslDebugLine(TLogOption::loSslInfo, u" Dup accepting accepted socket = " + HandleText(NewHSocket));
  TCustomWSocket::Dup(NewHSocket);
  ChangeState(TSocketState::wsConnected);
  if (FSslEnable) StartSslOrClose();
}

void TCustomSslWSocket::DupConnected() { SslDebugLine(TLogOption::loSslInfo, u" DupConnected"); }

void TCustomSslWSocket::TriggerSessionConnected(std::uint16_t Error) {
  TCustomWSocket::TriggerSessionConnected(Error);
  if (FSslEnable && Error == 0 && FSsl == nullptr && FHSocket != win::INVALID_SOCKET) StartSslOrClose();
}

void TCustomSslWSocket::ThreadAttach() {
  TCustomWSocket::ThreadAttach();
  // TLS events recorded while detached are posted again by the TLS engine; none exist without a session.
}

void TCustomSslWSocket::Resume() { TCustomWSocket::Resume(); }

}  // namespace tmx
