// The line layer: received bytes collected in the layer's own buffer, cut at the line-end marker and handed out one
// line per notification. The buffer is kept compact: its first FRcvdCnt bytes are received bytes not yet handed
// out, the first FLineLength of them the line now offered, and a zero byte follows them.
#include <algorithm>
#include <cstring>

#include "ftp/TamrelixWSocketLayers.h"

namespace tmx {

TCustomLineWSocket::TCustomLineWSocket(rtl::TComponent* AOwner) : TCustomSslWSocket(AOwner) {}

void TCustomLineWSocket::GrowBuffer(std::int32_t Size) {
  if (Size <= FRcvBufSize) return;
  FRcvdPtr.resize(static_cast<std::size_t>(Size));
  FRcvBufSize = Size;
}

// Takes n bytes from the front of the held bytes.
static void DropFront(std::vector<std::uint8_t>& buf, std::int32_t& held, std::int32_t n) {
  std::memmove(buf.data(), buf.data() + n, static_cast<std::size_t>(held - n));
  held -= n;
  buf[static_cast<std::size_t>(held)] = 0;
}

void TCustomLineWSocket::SetLineMode(bool Value) {
  if (Value == FLineMode) return;
  FLineMode = Value;
  if (FRcvdCnt > 0 || FLineLength > 0) win::PostMessageW(Handle(), FMsg_WM_TRIGGER_DATA_AVAILABLE, 0, 0);
}

void TCustomLineWSocket::WndProc(TMessage& MsgRec) {
  if (MsgRec.Msg != FMsg_WM_TRIGGER_DATA_AVAILABLE || MsgRec.Msg == 0) return TCustomSslWSocket::WndProc(MsgRec);
  try {
    DeliverBufferedData();
  } catch (rtl::Exception& E) {
    ProcessBgException(E);
  }
}

void TCustomLineWSocket::DeliverBufferedData() {
  for (int pass = 1; FRcvdCnt > 0; ++pass) {
    std::int32_t held = FRcvdCnt, line = FLineLength;
    bool mode = FLineMode;
    FLineFound = false;
    TriggerDataAvailable(0);
    if (FLineMode && pass >= 4 && !FLineFound) break;
    // Nobody took anything (no handler, or one that reads nothing): offering the same bytes again would loop
    // without end; they stay held for the next arrival or Receive.
    if (FRcvdCnt == held && FLineLength == line && FLineMode == mode) break;
  }
}

void TCustomLineWSocket::TriggerLineLimitExceeded(std::int32_t Cnt, bool& ClearData) {
  if (OnLineLimitExceeded) OnLineLimitExceeded(this, Cnt, ClearData);
}

void TCustomLineWSocket::AbortConnection(int Error) {
  FLineClearData = true;
  TCustomSslWSocket::AbortConnection(Error);
}

int TCustomLineWSocket::GetRcvdCount() { return FLineMode ? FLineLength : TCustomSslWSocket::GetRcvdCount(); }

int TCustomLineWSocket::DoRecv(void*& Buffer, int BufferSize, int Flags) {
  std::int32_t avail;
  if (FLineMode && FLineLength > 0)
    avail = FLineLength;
  else if (!FLineMode && FRcvdCnt > 0)
    avail = FRcvdCnt;
  else
    return TCustomSslWSocket::DoRecv(Buffer, BufferSize, Flags);
  std::int32_t n = std::max(0, std::min(avail, BufferSize));
  std::memcpy(Buffer, FRcvdPtr.data(), static_cast<std::size_t>(n));
  DropFront(FRcvdPtr, FRcvdCnt, n);
  if (FLineMode) FLineLength -= n;
  return n;
}

bool TCustomLineWSocket::HandOutLine() {
  while (FLineMode && FLineLength > 0) {
    std::int32_t before = FLineLength;
    if (!TCustomSslWSocket::TriggerDataAvailable(0)) {  // no handler: the line is dropped
      DropFront(FRcvdPtr, FRcvdCnt, FLineLength);
      FLineLength = 0;
      break;
    }
    // Deliberate: a handler that took nothing from the line is not offered it again at once: it would be called without
    // end, holding the thread, for as long as it reads nothing. The line stays for the next notification.
    if (FLineMode && FLineLength == before) return false;
  }
  if (!FLineMode) FLineLength = 0;  // the unread rest stays at the front of the held bytes, handed out raw
  return true;
}

bool TCustomLineWSocket::TriggerDataAvailable(std::uint16_t Error) {
  if (!FLineMode || FLineEnd.empty() || FSocksState != TSocksState::socksData ||
      FHttpTunnelState != THttpTunnelState::htsData)
    return TCustomSslWSocket::TriggerDataAvailable(Error);
  const auto markLen = static_cast<std::int32_t>(FLineEnd.size());
  // A line offered before and still unread is offered again before anything new is received.
  bool reoffered = FLineLength > 0;
  if (reoffered && (!HandOutLine() || !FLineMode || FHSocket == win::INVALID_SOCKET)) return true;
  std::int32_t start = 0;
  {
    int count = TCustomSslWSocket::GetRcvdCount();
    if (count < 0) return true;
    if (count == 0) count = 255;
    GrowBuffer(FRcvdCnt + count + 1);
    int n = Receive(FRcvdPtr.data() + FRcvdCnt, count);
    if (n <= 0) {
      if (FRcvdCnt == 0) return true;
      n = 0;
    }
    if (n > 0) {
      if (FLineEdit)
        EditLine(n);
      else if (FLineEcho)
        Send(FRcvdPtr.data() + FRcvdCnt, n);
    }
    // Only bytes searched before in vain are passed over, less a marker's length so that a marker split across
    // two receives is found; bytes held behind a line, or while line mode was off, were never searched.
    start = std::max(0, std::min(FLineSearched, FRcvdCnt) - markLen);
    FLineSearched = 0;
    FRcvdCnt += n;
    FRcvdPtr[static_cast<std::size_t>(FRcvdCnt)] = 0;
  }

  while (FLineMode) {
    if (FLineLength == 0) {
      std::int32_t found = -1;
      // The whole marker is compared, also past a zero byte inside it, so such a marker is not cut short.
      for (std::int32_t i = start; i + markLen <= FRcvdCnt; ++i)
        if (std::memcmp(FRcvdPtr.data() + i, FLineEnd.data(), static_cast<std::size_t>(markLen)) == 0) {
          found = i;
          break;
        }
      if (found < 0) {
        if (FLineLimit > 0 && FRcvdCnt > FLineLimit) {
          FLineClearData = true;
          TriggerLineLimitExceeded(FRcvdCnt, FLineClearData);
          if (FLineClearData) {
            FLineLength = FRcvdCnt = 0;
            FRcvdPtr[0] = 0;
            FLineClearData = false;
          }
        }
        FLineSearched = FRcvdCnt;
        return true;
      }
      FLineLength = found + markLen;
      FLineReceivedFlag = FLineFound = true;
      if (!HandOutLine()) return true;
    }
    start = 0;
    // Line mode went off: the held bytes are handed out raw until they are read or line mode comes back. With no
    // handler left they stay held for a later Receive, as a re-delivery keeps them; and a handler that reads
    // nothing is not offered them again at once, which would hold the thread for good.
    while (!FLineMode && FRcvdCnt > 0) {
      std::int32_t before = FRcvdCnt;
      if (!TCustomSslWSocket::TriggerDataAvailable(0)) return true;
      if (!FLineMode && FRcvdCnt == before) return true;
    }
    if (FRcvdCnt == 0 || FHSocket == win::INVALID_SOCKET) break;
  }
  return true;
}

void TCustomLineWSocket::EditLine(int& Len) {
  std::vector<std::uint8_t> work;
  bool copying = false;
  const std::int32_t first = FRcvdCnt, end = FRcvdCnt + Len;
  std::int32_t j = first, k = first;
  auto put = [&](std::uint8_t c) {
    if (j >= static_cast<std::int32_t>(work.size())) work.resize(work.size() + 256);
    work[static_cast<std::size_t>(j++)] = c;
  };
  auto startCopy = [&](std::int32_t i) {
    if (copying) return;
    copying = true;
    work.assign(FRcvdPtr.begin(), FRcvdPtr.begin() + i);
    work.resize(static_cast<std::size_t>((FRcvdCnt + Len + 256) / 256 * 256));
  };
  for (std::int32_t i = first; i < end; ++i) {
    std::uint8_t c = FRcvdPtr[static_cast<std::size_t>(i)];
    if (c == 8) {
      startCopy(i);
      if (j > 0) {
        if (FLineEcho) SendStr(AnsiString("\b \b"));
        --j;
        k = std::min(k, j);
      }
    } else if (c == 9) {
      startCopy(i);
      do {
        put(' ');
        if (FLineEcho) SendStr(AnsiString(" "));
      } while (j % 8 != 0);
    } else {
      if (FLineEcho) Send(&c, 1);
      if (copying)
        put(c);
      else
        ++j;
    }
  }
  if (!copying) return;
  GrowBuffer(j + 1);
  std::memcpy(FRcvdPtr.data(), work.data(), static_cast<std::size_t>(j));
  FRcvdPtr[static_cast<std::size_t>(j)] = 0;
  FRcvdCnt = k;
  Len = j - k;
}

void TCustomLineWSocket::TriggerSessionClosed(std::uint16_t Error) {
  FLineReceivedFlag = true;
  if (FRcvBufSize > 0) {
    if (FLineMode && FRcvdCnt > 0 && !FLineClearData) {
      FLineLength = FRcvdCnt;  // the unfinished last line, without a marker
      HandOutLine();
    }
    FRcvdPtr.clear();
    FRcvdPtr.shrink_to_fit();
    FRcvBufSize = FRcvdCnt = FLineLength = 0;
  }
  // The abort's mark belongs to the connection it ended; a later connection's last line is handed out.
  FLineClearData = false;
  TCustomSslWSocket::TriggerSessionClosed(Error);
}

int TCustomLineWSocket::SendLine(const AnsiString& Str) {
  int n = PutStringInSendBuffer(Str);
  if (n <= 0) return n;
  // Send (not SendStr) so the stored text goes out also with an empty marker.
  if (Send(FLineEnd.data(), static_cast<int>(FLineEnd.size())) < 0) return -1;
  return n + static_cast<int>(FLineEnd.size());
}

int TCustomLineWSocket::SendLine(const String& Str, unsigned ACodePage) {
  return SendLine(AnsiFromUnicode(Str, ACodePage));
}

int TCustomLineWSocket::SendLine(const String& Str) { return SendLine(AnsiFromUnicode(Str)); }

}  // namespace tmx
