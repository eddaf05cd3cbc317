// Fuzz target for the controller file editor's replies: the reply assembly of the link in the editor's mode (a
// reply runs from its "$" to an LF and may hold line ends of its own), the dispatch of a read or write reply and
// the file text the editor window shows. The link runs on a pseudo-terminal as in the link's target, with the
// real editor window registered. The first byte's bits 0-3 choose the file (one of the window's list; from 11 on
// a name taken from the input up to its first 0xFE byte), bit 4 whether each buffer is judged by the link's
// 300 ms timer or handed to the reply assembly directly, bit 5 whether the harness writes the right check sum
// before each buffer's last LF, so that mutations get past it. The rest is cut at 0xFF bytes into received
// buffers. Only the conversion error of a non-numeric field may escape; afterwards the link's buffer is empty, and
// a file text sent back to the editor comes out as it went in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_check.h"
#include "bench/fuzz/link_harness.h"
#include "console/Kontroller.h"
#include "console/Okna.h"
#include "console/Peremennie.h"
#include "console/Port.h"
#include "console/RedaktorSMS.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/rtl/strings.h"
#include "tools/pty_peer.h"

namespace {

using namespace console;

struct Setup {
  tools::PtyPeer peer;
  Setup() {
    fuzz::QuietDesktop();
    fuzz::OpenLink(peer);
    Form7 = new TForm7(nullptr);  // registers itself as the editor window
    Form7->AfterConstruction();
  }
};

// The check sum written before the buffer's last LF over the reply from its first "$", as the controller sends it.
std::string WithSum(std::string b) {
  const std::size_t start = b.find('$'), lf = b.rfind('\n');
  if (start == std::string::npos || lf == std::string::npos || lf <= start) return b;
  const rtl::AnsiString sum = kontrolnaya_summa(std::string_view(b).substr(start, lf - start));
  return b.insert(lf, sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup& setup = *new Setup;  // kept to the end of the process, as the port is
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  String imya;
  const int nomer = mode & 15;
  if (nomer < Form7->sComboBox1->Items()->Count()) {
    imya = Form7->sComboBox1->Items()->Strings(nomer);
  } else {
    const std::size_t end = rest.find('\xFE');
    imya = rtl::AnsiToString(rest.substr(0, end));
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }

  resetProcessState();
  kod_stranitsy = stranitsa::Redaktor;
  teg_faila = u"<" + imya + u">";
  podgotovlennaya_komanda = u"!LTVf" + teg_faila;
  Form2->algoritm = 2;
  Form2->zapomnit_marshrut();  // as the editor's request would, which the controller's replies answer
  Form2->buf_b.clear();
  fuzz::FeedBuffers(
      setup.peer, rest, [mode](const std::string& piece) { return mode & 0x20 ? WithSum(piece) : piece; },
      [mode](int) { return (mode & 0x10) != 0; });

  // A file text read back: what was written between the tags, whatever it holds ("<", ">", the tag itself).
  if (nomer < Form7->sComboBox1->Items()->Count() && imya != u"restart") {
    const String tekst = rtl::AnsiToString(rest);
    check(tekstFaila(u"$LTVF" + teg_faila + tekst + u"</" + imya + u">", teg_faila) == tekst);
  }
  return 0;
}
