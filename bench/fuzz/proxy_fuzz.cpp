// Fuzz target for the proxies' replies: the SOCKS replies (method choice, user-name authentication, version 4 and
// 5 connects) and the HTTP tunnel's reply (status line, headers, a body by length or in chunks, one reply after
// another as the socket reads them). The first byte chooses the reader: bits 0-2 below 4 a SOCKS step; from 4 on
// the tunnel, with bits 0-1 the request it answers, bit 3 refusing HTTP/1.0 proxies and bits 4-5 the size of each
// read. The rest is what the proxy sent. The socket feeds the same readers; here nothing may escape, a SOCKS reply
// is judged from the bytes it needs alone and never claims more than arrived, and the tunnel's reading never
// leaves its buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/fuzz/fuzz_check.h"
#include "ftp/TamrelixProxyWSocket.h"

namespace {

using namespace tmx;

void Socks(TSocksReplyStep step, const std::uint8_t* data, int size) {
  // Byte by byte as a slow proxy sends it: the reply is complete at one count and stays what it was after it.
  TSocksReply first;
  int at = -1;
  for (int count = 0; count <= size; ++count) {
    const TSocksReply r = ReadSocksReply(step, data, count);
    if (!r.Complete) {
      check(at < 0);
      continue;
    }
    check(r.Length <= count && r.Length >= 0);
    check(r.BoundAddr.size() <= 255);
    if (r.Error) check(!r.ErrorText.empty());
    if (at < 0) {
      first = r, at = count;
    } else if (step != TSocksReplyStep::srAuthentication) {  // more bytes than two are a fault of their own there
      check(r.Error == first.Error && r.Length == first.Length && r.BoundAddr == first.BoundAddr &&
            r.BoundPort == first.BoundPort && r.Method == first.Method);
    }
  }
}

// The socket's loop: lines up to LF (a CR before it dropped) while the headers last, the body skipped, replies
// one after another; each read adds at most `piece` bytes to a buffer of the socket's default size.
void Tunnel(std::uint8_t how, const std::uint8_t* data, std::size_t size) {
  static const THttpTunnelState states[] = {THttpTunnelState::htsWaitResp0, THttpTunnelState::htsWaitResp1,
                                            THttpTunnelState::htsWaitResp2, THttpTunnelState::htsWaitResp1};
  static const std::size_t pieces[] = {1, 7, 100, 1024};
  const THttpTunnelState state = states[how & 3];
  const bool noHttp10 = how & 8;
  const std::size_t piece = pieces[how >> 4 & 3];
  constexpr std::int32_t kBufSize = 1024;
  std::vector<std::uint8_t> buf(kBufSize);
  std::int32_t held = 0;
  std::size_t fed = 0;
  THttpTunnelReply reply;
  while (fed < size) {
    const std::size_t n = std::min({piece, size - fed, std::size_t(kBufSize - held)});
    std::memcpy(buf.data() + held, data + fed, n);
    held += std::int32_t(n), fed += n;
    std::int32_t pos = 0;
    bool stop = false;
    while (pos < held && !stop) {
      if (reply.WaitingBody) {
        const auto r = reply.SkipBody(buf.data(), held, pos);
        check(pos <= held && reply.ContentLength >= 0 && reply.ChunkSize >= 0 && reply.ChunkSize <= 0x7FFFFFFF - 2);
        if (r == THttpTunnelReply::TBody::tbBadChunk) return;
        if (r == THttpTunnelReply::TBody::tbMore) break;
        check(!reply.WaitingBody && !reply.Chunked);
        reply.Reset();  // the socket answers the challenge with a new request
        continue;
      }
      const void* lf = std::memchr(buf.data() + pos, '\n', std::size_t(held - pos));
      if (!lf) break;
      const std::int32_t end = std::int32_t(static_cast<const std::uint8_t*>(lf) - buf.data());
      std::int32_t len = end - pos;
      if (len > 0 && buf[std::size_t(end - 1)] == '\r') --len;
      const AnsiString line(reinterpret_cast<const char*>(buf.data() + pos), std::size_t(len));
      pos = end + 1;
      switch (reply.ReadLine(line, state, noHttp10)) {
        case THttpTunnelReply::TLine::tlBadStatus:
        case THttpTunnelReply::TLine::tlHttp10: return;
        case THttpTunnelReply::TLine::tlEnd: reply.Reset(); break;
        case THttpTunnelReply::TLine::tlGoOn:
          check(reply.StatusCode >= 100);
          check(reply.ContentLength >= 0);
          break;
      }
    }
    std::memmove(buf.data(), buf.data() + pos, std::size_t(held - pos));
    held -= pos;
    if (held >= kBufSize) return;  // a header line longer than the buffer: the socket reports it
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  const std::uint8_t how = data[0];
  if ((how & 7) < 4)
    Socks(static_cast<TSocksReplyStep>(how & 3), data + 1, int(size - 1));
  else
    Tunnel(how, data + 1, size - 1);
  return 0;
}
