// Fuzz target for the link's reply assembly and dispatch. The link window runs on a pseudo-terminal (what it
// sends is read back and dropped) with the windows that commands follow up (telephone slots, settings queues)
// played by small stand-ins. The first byte sets the routing (page code, addressee kind, queued action, date
// request); the rest is cut at 0xFF bytes into received buffers, each judged by the link's 300 ms timer or
// handed to the reply assembly directly. Only the conversion error of a non-numeric time or packet field may
// escape; afterwards the buffer is empty and the model whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/fuzz/fuzz_check.h"
#include "bench/fuzz/link_harness.h"
#include "console/DeviceKinds.h"
#include "console/Kontroller.h"
#include "console/Okna.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "tools/pty_peer.h"

namespace {

using namespace console;

// Stand-ins that send in the open call, as the real windows do.
struct Okno : OknoKontrollera, OknoDK7, OknoCIRN16, OknoDK72, OknoVL {
  void send(const char* line) {
    tekushchaya_stroka = line;
    Form2->pered_com();
  }
  void peredaca_nomerov() override {
    if (++shag_nomerov <= 5)
      send("!LTRF18900000000010");
    else if (shag_nomerov == 6)
      Form2->otboi();
  }
  void Telefon(const String&) override { send("!#GLT000u1"); }
  void TelefonDR(const String&) override { send("!#GLT000u1"); }
  void Povtor() override { send("!#DK7001u"); }
  void Peredacha_ustavok_DK7_ltr() override { send("!#DK7001U1"); }
  void Povtor_CIRN16() override { send("!#CRN001u"); }
  void Peredacha_ustavok_CIRN16() override { send("!#CRN001U1"); }
  void Peredacha_ustavok_DK7_2() override { send("!#:0106000100"); }
  String stroka_dlia_vtoroi_peredachi() override { return u"!#VLN001W1"; }
};

struct Setup {
  tools::PtyPeer peer;
  Okno okno;
  Setup() {
    fuzz::QuietDesktop();
    zaregistrirovat(static_cast<OknoKontrollera*>(&okno));
    zaregistrirovat(static_cast<OknoDK7*>(&okno));
    zaregistrirovat(static_cast<OknoCIRN16*>(&okno));
    zaregistrirovat(static_cast<OknoDK72*>(&okno));
    zaregistrirovat(static_cast<OknoVL*>(&okno));
    fuzz::OpenLink(peer);
  }
};

void checkModel() {
  for (rtl::Integer p = 0; p < spisok_parametrov.Count(); ++p) check(naiti_po_id(parametr(p).id) >= 0);
  for (rtl::Integer i = 0; i < spisok_ustroistv.Count(); ++i) zapolnit_plitku(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept to the end of the process: closing the port is not what is fuzzed here.
  static Setup& setup = *new Setup;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  resetProcessState();
  resetDeviceKinds();
  SozdatLTR(u"89001234567");
  dobavit_ustroistvo(kind::GELTA, u"000");
  dobavit_ustroistvo(kind::Dilok7T, u"001");
  vybrannoe_ustroistvo = mode & 0x80 ? 2 : 7;  // a stale index too
  kod_stranitsy = mode & 7;
  static const rtl::Integer tipy[] = {-1, 0, 1, 3, 5, 6, 2, 4};
  tip_adresata = tipy[(mode >> 3) & 7];
  kod_deistviya = (mode >> 2) % 13;
  tekst_ustroistva = u"Скв";
  teg_faila = u"<sms>";
  podgotovlennaya_komanda = u"!LTRa";
  vtoraya_komanda = u"!#DK7001W";
  tretya_komanda = u"!#DK7001T";
  posledni_v_ocheredi = 2;
  ostalos_povtorov = mode & 1;
  Form2->algoritm = 2;
  Form2->zapomnit_marshrut();  // as the request the replies answer would
  Form2->pervai_data = mode & 0x40;
  Form2->buf_b.clear();

  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzz::FeedBuffers(
      setup.peer, rest, [](const std::string& piece) { return piece; },
      [mode](int step) { return !((mode ^ step) & 0x20); });
  checkModel();
  return 0;
}
