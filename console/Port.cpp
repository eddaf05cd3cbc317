#include "console/Port.h"

#include <algorithm>
#include <utility>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/Okna.h"
#include "console/Peremennie.h"
#include "console/Razbor.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40Otvety.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/graphics.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"
#include "platform/rtl/strings.h"

namespace console {

using rtl::AnsiToString;
using rtl::StringToAnsi;

TForm2* Form2 = nullptr;

const std::array<const char*, 25> komandy_ltr = {
    "!LTVf<ftp>", "!LTVr",   "!LTVR",      "!LTVF<ftp>",     "!LTVD",      "!LTV",
    "!LTVB",      "!LTRV",   "!LTVf",      "!LTVf<water>",   "!LTVW01",    "!LTVW00",
    "!LTVW11",    "!LTVW10", "!LTVf<brn>", "!LTVf<options>", "!LTVf<sms>", "!LTVf<options-sms1>",
    "!LTRe",      "!LTRE",   "!LTRX",      "!LTRx",          "!LTVF<ntp>", "!LTRW",
    "!LTRw",
};

namespace {

constexpr Integer kRed = forms::clRed, kLime = forms::clLime;

bool holds(const AnsiString& text, std::string_view what) { return text.find(what) != AnsiString::npos; }
bool holds(const String& text, std::u16string_view what) { return text.find(what) != String::npos; }

// Character at 1-based position, 0 beyond the text.
char at(const AnsiString& s, std::size_t poz) { return poz >= 1 && poz <= s.size() ? s[poz - 1] : '\0'; }

String two(int v) { return (v < 10 ? u"0" : u"") + rtl::IntToStr(v); }

String S(const char* utf8) { return rtl::Utf8ToString(utf8); }

// Number of the device whose window asked, for log lines; empty when the list has changed under it.
String nomer_vybrannogo() {
  return vybrannoe_ustroistvo >= 0 && vybrannoe_ustroistvo < spisok_ustroistv.Count()
             ? ustroistvo(vybrannoe_ustroistvo).nomer.str()
             : String();
}

// The buffer with every controller reply ("$" up to its LF) left out: where modem answers may stand. In the
// file editor's mode a reply runs to the end of the buffer.
AnsiString vne_otvetov(const AnsiString& b) {
  AnsiString out;
  bool v_otvete = false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    char c = b[i];
    if (!v_otvete && c == '$' && (b.compare(i, 3, "$LT") == 0 || b.compare(i, 2, "$~") == 0)) {
      if (kod_stranitsy == stranitsa::Redaktor) break;
      v_otvete = true;
    } else if (v_otvete && c == '\n') {
      v_otvete = false;
    } else if (!v_otvete) {
      out += c;
    }
  }
  return out;
}

bool summa_verna(const AnsiString& otvet) {
  if (otvet.size() < 3) return false;
  std::string_view body(otvet.data(), otvet.size() - 2);
  return otvet.compare(otvet.size() - 2, 2, kontrolnaya_summa(body)) == 0;
}

}  // namespace

// ---- framing -------------------------------------------------------------------------------------------------

rtl::AnsiString kontrolnaya_summa(std::string_view bytes) {
  unsigned sum = 0;
  for (unsigned char c : bytes) sum = (sum + c) & 0xFF;
  static const char hex[] = "0123456789ABCDEF";
  return {hex[sum >> 4], hex[sum & 15]};
}

String kontr_summa(const String& text) { return text + AnsiToString(kontrolnaya_summa(StringToAnsi(text))) + u"\n"; }

String kontr_summa_cr(const String& text) { return text + AnsiToString(kontrolnaya_summa(StringToAnsi(text))) + u"\r"; }

String vremya_dlya_komandy(bool tolko_vremya) {
  rtl::Word y, mo, d, h, mi, s, ms;
  rtl::DecodeDateTime(rtl::Now(), y, mo, d, h, mi, s, ms);
  String t = two(h) + two(mi) + two(s);
  return tolko_vremya ? t : two(y % 100) + two(mo) + two(d) + t;
}

// ---- the window ----------------------------------------------------------------------------------------------

TForm2::TForm2(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  BComPort1 = new TBComPort(this);
  BComPort1->SetBaudRate(TBaudRate::br9600);
  BComPort1->SetInBufSize(2048);
  BComPort1->SetOutBufSize(2048);
  BComPort1->SetSyncMethod(TSyncMethod::smThreadSync);
  BComPort1->OnRxChar = [this](rtl::TObject* s, Integer n) { BComPort1RxChar(s, n); };
  auto timer = [this](win::UINT ms, void (TForm2::*handler)(rtl::TObject*)) {
    auto* t = new forms::TTimer(this);
    t->SetEnabled(false);
    t->SetInterval(ms);
    t->SetOnTimer([this, handler](rtl::TObject* s) { (this->*handler)(s); });
    return t;
  };
  Timer1 = timer(1000, &TForm2::Timer1Timer);
  Timer2 = timer(30000, &TForm2::Timer2Timer);
  Timer3 = timer(300, &TForm2::Timer3Timer);
  Timer4 = timer(1000, &TForm2::Timer4Timer);
  Timer5 = timer(3000, &TForm2::Timer5Timer);
  OnCreate = [this](rtl::TObject* s) { FormCreate(s); };
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::FormCreate(rtl::TObject*) {
  rtl::TStringList ports;
  ListComPorts(&ports);
  okna().Form1->SpisokPortov(&ports);
  ustanovit_zanyatost(true);
  net_otveta = 0;
  ustanovit_etap(etap::PortZakryt);
  a = 0;
  ustanovit_deistvie(deistviya::Nichego);
  Paket = 0;
}

void TForm2::ustanovit_etap(Integer novyi) { algoritm = novyi; }
void TForm2::ustanovit_zanyatost(bool da) { zanayt = da; }
void TForm2::ustanovit_svyaz(bool da) { Sviaz = da; }
void TForm2::ustanovit_pervuyu_datu(bool da) { pervai_data = da; }
void TForm2::ustanovit_deistvie(Integer kod) { kod_deistviya = kod; }

void TForm2::status(const String& text) { okna().Form1->StatusPanel(2, text); }
void TForm2::lampa(bool gotov) { okna().Form1->LampaSvyazi(gotov ? kLime : kRed); }

void TForm2::pusk_terminala() {
  if (imya_porta.len > 3) {
    // What the session before had pending (its reply time-out, a hang-up under way, a chunk not yet judged) goes
    // with it: left running, it would send its line into the new session's initialisation.
    zabyt_seans();
    BComPort1->Close();
    BComPort1->SetPort(imya_porta.str());
    BComPort1->Open();
    if (BComPort1->Connected()) {
      v_zhurnal(S("Порт для работы с терминалом открыт"));
      nachat_inicializaciyu();
      return;
    }
  }
  status(u"");
  lampa(false);
}

bool TForm2::nabor_nomera(const String& nomer, Integer kod) {
  if (zanayt) {
    // The asking window has already set its routing; the call in progress keeps its own.
    vosstanovit_marshrut();
    forms::ShowMessage(S("Терминал занят, попробуйте позвонить позже"));
    return false;
  }
  status(S(" Набор номера"));
  tekushchaya_stroka = "atd" + StringToAnsi(nomer);
  ustanovit_deistvie(kod);
  ustanovit_svyaz(false);
  oshibok_summy_ = 0;
  poslat_stroku();
  return true;
}

void TForm2::otpravit(const AnsiString& line) {
  Timer2->SetEnabled(false);
  try {
    BComPort1->WriteStr(line);
  } catch (EComPort& E) {
    port_poteryan(E.Message(), true);
    throw;  // the operator sees the component's error, once: nothing is written to the port any more
  }
  v_zhurnal_obmena(AnsiToString(line));
  Timer2->SetEnabled(true);
  zapomnit_marshrut();
}

void TForm2::poslat_stroku() {
  ustanovit_zanyatost(true);
  if (tekushchaya_stroka != "+++" && !tekushchaya_stroka.ends_with('\r')) tekushchaya_stroka += '\r';
  otpravit(tekushchaya_stroka);
}

void TForm2::pered_com() {
  ustanovit_zanyatost(true);
  tekushchaya_stroka += kontrolnaya_summa(tekushchaya_stroka) + "\n";
  otpravit(tekushchaya_stroka);
}

void TForm2::poslat(const String& komanda) {
  tekushchaya_stroka = StringToAnsi(komanda);
  pered_com();
}

void TForm2::otboi() {
  okna().Form1->SetLabel3(rtl::IntToStr(ostalos_povtorov));
  if (ostalos_povtorov >= 1) {
    --ostalos_povtorov;
    poslat_stroku();
  } else {
    okna().Form1->SetPovtory(1);
    Timer4->SetEnabled(true);
  }
}

void TForm2::BComPort1RxChar(rtl::TObject*, Integer Count) {
  ustanovit_zanyatost(true);
  const std::uint64_t now = rtl::clock::NowMs();
  if (!Timer3->Enabled()) nachalo_serii_ = now;  // no pause awaited: this chunk starts a run
  // A run that has outlasted the reply time-out is not waited on any longer: it would keep the call for ever.
  const bool prodlit = now - nachalo_serii_ < std::uint64_t(Timer2->Interval());
  Timer1->SetEnabled(false);
  Timer3->SetEnabled(false);
  if (prodlit) Timer2->SetEnabled(false);
  AnsiString chunk;
  try {
    BComPort1->ReadStr(chunk, Count);
  } catch (EComPort& E) {
    if (algoritm == etap::PortZakryt) return;  // lost already, and said so
    // The port is closed by "Пуск": closing waits for the event thread, which waits for this delivery.
    port_poteryan(E.Message(), false);
    throw;
  }
  if (musor_ || buf.size() + chunk.size() > kPredelBufera) {
    musor_ = true;
    buf.clear();
  } else {
    buf += chunk;
  }
  Timer3->SetEnabled(true);
  if (prodlit) Timer2->SetEnabled(true);
}

// The timers, the buffer and the call of the session under way are dropped: nothing of it is sent or judged
// any more.
void TForm2::zabyt_seans() {
  for (forms::TTimer* t : {Timer1, Timer2, Timer3, Timer4, Timer5}) t->SetEnabled(false);
  buf.clear();
  musor_ = false;
  ustanovit_svyaz(false);
}

// The port failed under the link: whatever it was doing ends, as after a hang-up, and the link waits for "Пуск"
// as before the first one, with the port closed so that the device, once back, can be opened again.
void TForm2::port_poteryan(const String& prichina, bool zakryt) {
  zabyt_seans();
  ustanovit_zanyatost(true);
  ustanovit_etap(etap::PortZakryt);
  a = 0;
  net_otveta = 0;
  if (zakryt) BComPort1->Close();
  status(u"");
  lampa(false);
  v_zhurnal(S("Порт для работы с терминалом потерян: ") + prichina);
}

// ---- initialisation and hang-up -----------------------------------------------------------------------------

void TForm2::nachat_inicializaciyu() {
  a = 0;
  ustanovit_etap(etap::Inicializaciya);
  tekushchaya_stroka = "at+gmm";
  Timer1->SetEnabled(true);
  status(S(" Инициализация"));
  poslat_stroku();
}

void TForm2::sled_komanda_inicializacii() {
  static const char* const lines[] = {"ate0", "at+csns=4", "at+cbst=71,0,1", "at+clip=1", "ats0=0"};
  buf.clear();
  if (a < 5) {
    tekushchaya_stroka = lines[a++];
    poslat_stroku();
    return;
  }
  ustanovit_zanyatost(false);
  Timer2->SetEnabled(false);
  lampa(true);
  status(S(" Готов к работе"));
  a = 0;
  ustanovit_etap(etap::Gotov);
}

void TForm2::Timer1Timer(rtl::TObject*) {
  Timer1->SetEnabled(false);
  Timer2->SetEnabled(false);
  if (++net_otveta <= 3) {
    nachat_inicializaciyu();
    return;
  }
  lampa(false);
  status(S(" Терминал не отвечает"));
  net_otveta = 0;
  BComPort1->Close();
}

void TForm2::Timer2Timer(rtl::TObject*) { otboi(); }

void TForm2::Timer4Timer(rtl::TObject*) {
  Timer4->SetEnabled(false);
  Timer3->SetEnabled(false);
  tekushchaya_stroka = "+++";
  poslat_stroku();
  okna().Form1->StatusPanel(3, u"");
  Timer5->SetEnabled(true);
}

void TForm2::Timer5Timer(rtl::TObject*) {
  Timer5->SetEnabled(false);
  tekushchaya_stroka = "ath";
  poslat_stroku();
}

// ---- judging the buffer ---------------------------------------------------------------------------------------

void TForm2::Timer3Timer(rtl::TObject*) {
  Timer3->SetEnabled(false);
  if (std::exchange(musor_, false)) {
    v_zhurnal_obmena(S("Принято больше ") + rtl::IntToStr(Integer(kPredelBufera)) + S(" байт без паузы: отброшено"));
    buf.clear();
    return;
  }
  v_zhurnal_obmena(AnsiToString(buf));
  // What arrives answers the last line sent: a window that set its routing since and sent nothing (its field check
  // failed) must not take the reply of the exchange under way.
  if (algoritm == etap::Gotov) vosstanovit_marshrut();
  otrabotat(klassificirovat());
  zapomnit_marshrut();
}

// Modem answers count only outside the controller's replies, so reply data cannot end the call; everything else
// is looked for in the whole buffer.
TForm2::Bufer TForm2::klassificirovat() const {
  if (algoritm == etap::Inicializaciya) return holds(buf, "OK") ? Bufer::OkInicializacii : Bufer::Sbrosit;
  if (algoritm != etap::Gotov) return Bufer::Sbrosit;
  const AnsiString modem = vne_otvetov(buf);
  if (holds(modem, "SYSSTART")) return Bufer::Perezapusk;
  if (holds(modem, "NO CARRIER") || holds(modem, "NO DIALTONE")) return Bufer::NetSvyazi;
  if (holds(modem, "BUSY")) return Bufer::Zanyato;
  if (holds(modem, "ERROR")) return Bufer::Oshibka;
  if (holds(buf, "$LT") || holds(buf, "$~")) return Bufer::Otvet;
  if (holds(buf, "CONNECT 9600")) return Bufer::Soedinenie;
  if (holds(buf, "CLIP")) return Bufer::Vyzov;
  if (holds(buf, "OK") && tekushchaya_stroka == "+++") return Bufer::OkEskeipa;
  if (holds(buf, "OK") || buf.empty()) return Bufer::Svoboden;
  return Bufer::Sbrosit;
}

void TForm2::otrabotat(Bufer vid) {
  switch (vid) {
    case Bufer::OkInicializacii:
      net_otveta = 0;
      sled_komanda_inicializacii();
      buf.clear();
      break;
    case Bufer::Perezapusk:
      buf.clear();
      nachat_inicializaciyu();
      break;
    case Bufer::NetSvyazi:
    case Bufer::Zanyato:
    case Bufer::Oshibka:
      buf.clear();
      otboi();
      status(S(vid == Bufer::NetSvyazi ? " Нет связи" : vid == Bufer::Zanyato ? " Занято" : " Ошибка"));
      break;
    case Bufer::Otvet: razbor_otveta(); break;
    case Bufer::Soedinenie:
      rtl::clock::Sleep(2500);
      status(S(" Обмен данными"));
      ustanovit_svyaz(true);
      rtl::clock::Sleep(700);
      deistvie();
      break;
    case Bufer::Vyzov: {
      status(S("ВЫЗОВ"));
      AnsiString tekst = buf;
      buf.clear();
      vkhodyashchii_vyzov(tekst);
      break;
    }
    case Bufer::OkEskeipa:
      tekushchaya_stroka = "ath";
      poslat_stroku();
      break;
    case Bufer::Svoboden:
      ustanovit_zanyatost(false);
      Timer2->SetEnabled(false);
      Timer5->SetEnabled(false);
      status(S(" Готов к работе"));
      lampa(true);
      buf.clear();
      break;
    case Bufer::Sbrosit: buf.clear(); break;
  }
}

void TForm2::vkhodyashchii_vyzov(const AnsiString& tekst) {
  String nomer = rtl::Copy(poluchit_parametr(1, 0), 2, INT32_MAX);
  if (nomer.empty()) return;
  if (!holds(tekst, StringToAnsi(nomer))) {
    otboi();
    return;
  }
  ustanovit_deistvie(deistviya::Nichego);
  tekushchaya_stroka = "ata";
  oshibok_summy_ = 0;
  poslat_stroku();
  status(holds(tekst, ",,,") ? S("Разговор ") : S(" Обмен данными"));
}

// ---- queued actions -------------------------------------------------------------------------------------------

void TForm2::deistvie() {
  buf.clear();
  tekushchaya_stroka.clear();
  switch (kod_deistviya) {
    case deistviya::ChtenieKonfiguracii: poslat(u"!LTRc"); break;
    case deistviya::Komanda: poslat(podgotovlennaya_komanda); break;
    case deistviya::Opros: poslat(u"!LTRT"); break;
    case deistviya::Vremya: poslat(u"!LTRt" + vremya_dlya_komandy(true)); break;
    case deistviya::UstavkaDK7: okna().Form5->Peredacha_ustavok_DK7_ltr(); break;
    case deistviya::UstavkaCIRN16: okna().F_CIRN16->Peredacha_ustavok_CIRN16(); break;
    case deistviya::DataIVremya: poslat(u"!LTVD" + vremya_dlya_komandy(false)); break;
    case deistviya::Nomera: okna().Form3->peredaca_nomerov(); break;
    case deistviya::Sbros: poslat(u"!LTVbAT+CFUN=1,1"); break;
    case deistviya::KadrDK7_2: okna().Form9->Peredacha_ustavok_DK7_2(); break;
    case deistviya::SbrosNovyi: poslat(u"!LTRI"); break;
    default: break;
  }
}

// A reply failed its sum (here or at the controller): the queued action once more, a bounded number of times.
void TForm2::oshibka_summy() {
  if (++oshibok_summy_ > kMaxPovtorovSummy) {
    oshibok_summy_ = 0;
    v_zhurnal(S("Команда не передана: повторяются ошибки контрольной суммы"));
    otboi();
    return;
  }
  // Deliberate: the telephone transfer advances on every call of its step; going back one re-sends the slot that
  // failed. Moving on would leave that slot unwritten while the end of the transfer still logs the numbers as set.
  if (kod_deistviya == deistviya::Nomera && shag_nomerov > 0) --shag_nomerov;
  deistvie();
}

// ---- reply assembly and dispatch ------------------------------------------------------------------------------

void TForm2::razbor_otveta() {
  b_u_f.clear();
  // Candidate replies, in the order they are tried; `vse` is what a failure logs.
  std::vector<AnsiString> otvety;
  AnsiString vse;
  if (kod_stranitsy == stranitsa::Redaktor) {
    // A file text holds line ends of its own: the reply runs from its "$" to an LF, the last one first (a few
    // of them, for bytes that followed the reply).
    const std::size_t start = buf.find('$');
    for (std::size_t lf = buf.rfind('\n');
         start != AnsiString::npos && lf != AnsiString::npos && lf > start && otvety.size() < 8;
         lf = buf.rfind('\n', lf - 1))
      otvety.push_back(buf.substr(start, lf - start));
    if (!otvety.empty()) vse = otvety.front();
  } else {
    bool on = false;
    for (char c : buf) {
      if (c == '$' && !on) {
        on = true;
        otvety.emplace_back();
      } else if (c == '\n') {
        on = false;
        continue;
      }
      if (on) otvety.back() += c;
    }
    for (const AnsiString& o : otvety) vse += o;
  }
  buf.clear();

  // Complete replies (their sums hold), each once: a fragment whose sum fails is noise beside them, and the same
  // reply twice says nothing more than once. In the file editor's mode the candidates are cuts of one text, the
  // longest first, and the first that holds is the reply.
  std::vector<AnsiString> tselye;
  for (const AnsiString& o : otvety) {
    if (!summa_verna(o)) continue;
    if (std::find(tselye.begin(), tselye.end(), o) == tselye.end()) tselye.push_back(o);
    if (kod_stranitsy == stranitsa::Redaktor) break;
  }
  if (tselye.size() > 1) {
    // Different replies in one window: which of them answers the command cannot be told, and taking one would
    // drop the other unseen. Both are logged and the command goes again, as after a failed sum; its reply then
    // comes alone.
    v_zhurnal(S(" Несколько ответов в одном приёме, команда повторена "));
    for (const AnsiString& o : tselye) v_zhurnal(AnsiToString(o));
    oshibka_summy();
    return;
  }
  if (!tselye.empty()) b_u_f = tselye.front();
  if (b_u_f.empty()) {
    v_zhurnal(S(" Ошибка контрольной суммы "));
    v_zhurnal(AnsiToString(vse));
    oshibka_summy();
    return;
  }
  b_u_f.resize(b_u_f.size() - 2);
  if (at(b_u_f, 5) != 'K') oshibok_summy_ = 0;

  const AnsiString otvet = b_u_f;
  if (at(otvet, 3) == ':') {
    okna().Form9->RazbotOtveta(AnsiToString(otvet));
  } else if (at(otvet, 2) == '~') {
    otvet_ustroistva(AnsiToString(otvet));
  } else {
    po_bukve(otvet);
  }
}

void TForm2::po_bukve(const AnsiString& otvet) {
  using otvetyLtr::Obrabotchik;
  // An event packet: its number at 6 of the count at 5.
  constexpr Obrabotchik paket = [](TForm2& p, const AnsiString& o) { p.mnogo_paketov(o); };
  constexpr Obrabotchik otboi = [](TForm2& p, const AnsiString&) { p.otboi(); };
  // The handler of each reply letter: the link's own here, the pages' in their sources (ltr40Otvety.h). A letter not
  // in the table is left to the reply time-out, which ends the call.
  static constexpr std::pair<char, Obrabotchik> kPoBukve[] = {
      {'1', paket},
      {'2', paket},
      {'3', paket},
      {'4', paket},
      {'5', paket},
      {'6', paket},
      {'7', paket},
      {'8', paket},
      {'9', paket},
      {'A', otvetyLtr::Taimaut},
      {'a', otvetyLtr::Taimaut},
      {'B',
       [](TForm2& p, const AnsiString& o) {
         if (at(o, 6) == 'N' || at(o, 6) == 'Y') p.otboi();
       }},
      {'b', otvetyLtr::Ustroistvo},
      {'C', otvetyLtr::Konfiguraciya},
      {'c', otvetyLtr::Konfiguraciya},
      {'D',
       [](TForm2& p, const AnsiString&) {
         if (!p.pervai_data) return p.otboi();
         // The date answered the packet that asked for it: acknowledge it, and a list that ended there is whole.
         if (p.Paket == p.Paketov && p.buf_b.size() > 6) {
           razbor_sobytii(AnsiToString(p.buf_b.substr(6)));
           p.buf_b.clear();
         }
         p.poslat(u"!LTR" + rtl::IntToStr(p.Paket) + u"Y");
       }},
      {'E', otvetyLtr::Period},
      {'e', otvetyLtr::Period},
      {'F', [](TForm2& p, const AnsiString& o) { p.po_stranice('F', o); }},
      {'f', [](TForm2& p, const AnsiString& o) { p.po_stranice('f', o); }},
      {'I', otboi},
      {'K',
       [](TForm2& p, const AnsiString&) {
         v_zhurnal(S("Несовпадение контрольной суммы,команда не выполнена"));
         p.oshibka_summy();
       }},
      {'M', otvetyLtr::ToriK},
      {'m', otvetyLtr::ToriK},
      {'N',
       [](TForm2& p, const AnsiString&) {
         p.otboi();
         v_zhurnal(S("Несуществующая команда"));
       }},
      {'O', otvetyLtr::OhranaLTR},
      {'o', otvetyLtr::Ustroistvo},
      {'P', otvetyLtr::ToriPC},
      {'p', otvetyLtr::ToriPC},
      {'R', otvetyLtr::Rezhim},
      {'r', otvetyLtr::Rezhim},
      {'T', [](TForm2& p, const AnsiString& o) { p.proverka_chasov(o); }},
      {'t', otboi},
      {'U', otvetyLtr::Razresheniya},
      {'u', otvetyLtr::Razresheniya},
      {'V', otvetyLtr::Versia},
      {'W', otvetyLtr::Vyhody},
      {'w', otvetyLtr::Vyhody},
      {'X', otvetyLtr::Upravlenie},
      {'x', otvetyLtr::Upravlenie},
      {'Z',
       [](TForm2& p, const AnsiString&) {
         p.otboi();
         v_zhurnal(S("Команда запрещённа для данного оператора"));
       }},
  };
  const char bukva = at(otvet, 5);
  const auto* h = std::ranges::find(kPoBukve, bukva, &std::pair<char, Obrabotchik>::first);
  if (h != std::end(kPoBukve)) h->second(*this, otvet);
}

void TForm2::po_stranice(char bukva, const AnsiString& otvet) {
  OknoKontrollera& f3 = *okna().Form3;
  const String o = AnsiToString(otvet);
  const bool zapis = bukva == 'F';
  // A write's reply names its block; without the tag the block was not written, so nothing is logged.
  auto zapisano = [&](const char* teg, void (OknoKontrollera::*handler)(const String&), const char* log) {
    if (holds(otvet, teg)) {
      (f3.*handler)(o);
      v_zhurnal(S(log));
    }
    otboi();
  };
  // A read on the well and drainage pages first brings the page's telephone list, which continues the call.
  auto chtenie = [&](const char* teg, void (OknoKontrollera::*handler)(const String&),
                     void (OknoKontrollera::*telefon)(const String&)) {
    if (otvet.size() <= 7) {
      otboi();
    } else if (holds(otvet, teg)) {
      (f3.*handler)(o);
      otboi();
    } else {
      (f3.*telefon)(o);
    }
  };
  switch (kod_stranitsy) {
    case stranitsa::Nastroiki:
      if (zapis) {
        f3.peredaca_nomerov();
      } else {
        otboi();
        f3.ras_telefon(o);
      }
      break;
    case stranitsa::Ftp:
      if (zapis) {
        zapisano("F<ftp>", &OknoKontrollera::OtvetKonfig, "Уставки ФТП сервера установленны ");
      } else {
        otboi();
        f3.OtvetKonfig(o);
      }
      break;
    case stranitsa::Skvazhiny:
      if (zapis)
        zapisano("F<water>", &OknoKontrollera::RasUpr, "Уставки для управления скважинами установленны");
      else
        chtenie("f<water>", &OknoKontrollera::RasUpr, &OknoKontrollera::Telefon);
      break;
    case stranitsa::Drenazh:
      if (zapis)
        zapisano("F<brn>", &OknoKontrollera::RasDrn, "Уставки для управления дренажом установленны");
      else
        chtenie("f<brn>", &OknoKontrollera::RasDrn, &OknoKontrollera::TelefonDR);
      break;
    case stranitsa::SHestSkvazhin:
      if (zapis) {
        zapisano("F<options>", &OknoKontrollera::RasUpr6, "Уставки для управления 6 скважинами установленны");
      } else if (holds(otvet, "f<options>")) {
        f3.RasUpr6(o);
        otboi();
      }
      break;
    case stranitsa::Redaktor:
      if (!zapis) {
        okna().Form7->RasTexSMS(o);
        otboi();
      } else {
        // Deliberate: an empty tag names no file: every reply would hold it and count as the file written.
        if (!teg_faila.empty() && holds(o, teg_faila)) {
          okna().Form7->RasTexSMS(o);
          v_zhurnal(S("Файл изменён"));
        }
        otboi();
      }
      break;
    case stranitsa::Vremya:
      if (zapis) {
        zapisano("F<ntp>", &OknoKontrollera::RasNTP, "Параметры для синхронизации времени  установлены");
      } else {
        f3.RasNTP(o);
        otboi();
      }
      break;
    default: break;  // page 5 (and any other) answers nothing
  }
}

void TForm2::mnogo_paketov(const AnsiString& otvet) {
  const Integer vsego = rtl::StrToInt(AnsiString(1, at(otvet, 5)));
  const Integer nomer = rtl::StrToInt(AnsiString(1, at(otvet, 6)));
  Paket = nomer;
  Paketov = vsego;
  // A controller that missed our acknowledgement sends its packet again, and one out of step sends a number that
  // does not follow the last one taken: either is acknowledged but not taken, so that each event is parsed once and
  // a list holds at most its count of packets whatever a controller sends.
  const bool vzyat = otvet != posledni_paket_ && (nomer == 1 || nomer == nomer_vzyatogo_ + 1);
  if (vzyat) {
    if (nomer == 1) {
      buf_b.clear();
      buf_b += otvet;
    } else {
      buf_b += otvet.substr(std::min<std::size_t>(6, otvet.size()));
    }
    posledni_paket_ = otvet;
    nomer_vzyatogo_ = nomer;
  }
  if (holds(otvet, "DATA")) {
    ustanovit_pervuyu_datu(true);
    ustanovit_deistvie(deistviya::DataIVremya);
    deistvie();
    return;
  }
  if (vzyat && nomer == vsego) {
    razbor_sobytii(AnsiToString(buf_b.substr(std::min<std::size_t>(6, buf_b.size()))));
    buf_b.clear();
  }
  poslat(u"!LTR" + rtl::IntToStr(nomer) + u"Y");
}

void TForm2::proverka_chasov(const AnsiString& otvet) {
  // A status whose time is not six digits is refused whole, before it replaces the devices: the conversion error
  // stops its handling as a bad hour would, and the reply time-out ends the call.
  const String o = AnsiToString(otvet);
  if (!vremya_sostoyaniya_verno(o)) rtl::NotAnInteger(rtl::Copy(o, 8, 6));
  // One naming more devices than a controller relays is refused by the parser; the call is left to the time-out too.
  if (!razbor_sostoyaniya(o)) return;
  rtl::Word H, M, s, ms;
  rtl::DecodeTime(rtl::Now(), H, M, s, ms);
  const Integer h = rtl::StrToInt(otvet.substr(std::min<std::size_t>(7, otvet.size()), 2));
  const Integer m = rtl::StrToInt(otvet.substr(std::min<std::size_t>(9, otvet.size()), 2));
  if (h == H && m - M <= 1 && (M - m <= 1 || !ustanovit_vremya)) {
    otboi();
    return;
  }
  if (at(otvet, 4) == 'V') {
    ustanovit_pervuyu_datu(false);
    ustanovit_deistvie(deistviya::DataIVremya);
  } else {
    ustanovit_deistvie(deistviya::Vremya);
  }
  deistvie();
}

void TForm2::otvet_ustroistva(const String& otvet) {
  const String& tu = tekst_ustroistva;
  const char16_t tretii = otvet.size() >= 3 ? otvet[2] : 0;
  if (otvet.size() < 6) {
    const char* log = tretii == u'B'   ? "Опрос устройства заблокирован"
                      : tretii == u'N' ? "Устройство отсутствует"
                      : tretii == u'S' ? "Ошибка связи"
                      : tretii == u'Z' ? "Несуществующая или запрещённая команда"
                                       : nullptr;
    if (log) {
      otboi();
      v_zhurnal(S(log));
      return;
    }
  }
  if (tip_adresata == kind::Dilok7TKomandy) {
    auto prinyata = [&](const char* komanda) {
      if (holds(otvet, u"Y")) v_zhurnal(S(komanda) + tu + u" " + S("принята"));
      if (holds(otvet, u"N")) v_zhurnal(S(komanda) + tu + u" " + S("не принята"));
    };
    if (holds(otvet, u"T")) {
      deviceKind(kind::Dilok7T)->Sostoyanie(otvet.substr(1), u"");
      otboi();
      return;
    }
    if (holds(otvet, u"W")) {
      prinyata("Команда Пуск для ");
      otboi();
      return;
    }
    if (holds(otvet, u"w") || holds(otvet, u"r")) {
      prinyata(holds(otvet, u"w") ? "Команда Стоп для " : "Команда Сброс для ");
      poslat(tretya_komanda);
      return;
    }
    if (holds(otvet, u"K")) {
      if (holds(otvet, u"Y")) v_zhurnal(S("Команда включить компрессор для ") + tu + S(" принята"));
      if (holds(otvet, u"N")) v_zhurnal(S("Команда включить компрессор для ") + tu + S(" не принята"));
      otboi();
      return;
    }
  }
  const String nomer = nomer_vybrannogo();
  if (holds(otvet, u"u")) {
    const String ustavki = otvet.substr(otvet.find(u'~') == String::npos ? 0 : otvet.find(u'~'));
    switch (tip_adresata) {
      case kind::Dilok7T:
        okna().Form5->poluchili_otvet_DK7(ustavki);
        otboi();
        break;
      case kind::DilokVL1:
        okna().Form8->poluchili_otvet_VL(ustavki);
        otboi();
        break;
      case kind::CIRN16:
        okna().F_CIRN16->poluchili_otvet_CIRN16(ustavki);
        otboi();
        break;
      case kind::GELTA:
        okna().Form4->poluchili_otvet_GELTA(ustavki);
        if (kod_stranitsy == stranitsa::Skvazhiny)
          poslat(S(komandy_ltr[9]));
        else if (kod_stranitsy == stranitsa::Drenazh)
          poslat(S(komandy_ltr[14]));
        else
          otboi();
        break;
      case kind::Dilok7TKomandy: poslat(tretya_komanda); break;
      default: break;
    }
  }
  // A write's answer counts only with its letter in the reply letter's place (elsewhere it is data), and an "N"
  // right after the letter is the device refusing the write: the failure is logged and the call ends, so neither
  // the queue nor the second line nor the read-back goes on.
  const char16_t bukva = otvet.size() >= 6 ? otvet[5] : u'\0';
  const bool kvitanciya = tip_adresata == kind::DilokVL1 ? bukva == u'D' || bukva == u'B' || bukva == u'W'
                          : tip_adresata == kind::Dilok7T
                              ? bukva == u'U' || bukva == u'I'
                              : bukva == u'U' && (tip_adresata == kind::Dilok7TKomandy ||
                                                  tip_adresata == kind::CIRN16 || tip_adresata == kind::GELTA);
  if (kvitanciya && otvet.size() > 6 && otvet[6] == u'N') {
    const char* imya = tip_adresata == kind::Dilok7T    ? "Дилок 7т"
                       : tip_adresata == kind::DilokVL1 ? "Вельтор"
                       : tip_adresata == kind::CIRN16   ? "ЦИРН-16"
                                                        : "ГЕЛТА";
    v_zhurnal(tip_adresata == kind::Dilok7TKomandy
                  ? S("Команда для ") + tu + S(" не принята")
                  : S("Уставки для ") + S(imya) + S(" № ") + nomer + S(" не установлены"));
    otboi();
    return;
  }
  if (bukva == u'U') {
    switch (tip_adresata) {
      case kind::Dilok7TKomandy: poslat(vtoraya_komanda); break;
      case kind::Dilok7T:
      case kind::CIRN16:
        if (++nomer_v_ocheredi > posledni_v_ocheredi) {
          if (tip_adresata == kind::Dilok7T)
            okna().Form5->Povtor();
          else
            okna().F_CIRN16->Povtor_CIRN16();
          return;
        }
        if (tip_adresata == kind::Dilok7T) {
          okna().Form5->Peredacha_ustavok_DK7_ltr();
        } else {
          v_zhurnal(S("Уставки для ЦИРН-16 № ") + nomer + S(" установлены"));
          okna().F_CIRN16->Peredacha_ustavok_CIRN16();
        }
        break;
      case kind::GELTA:
        v_zhurnal(S("Уставки для ГЕЛТА № ") + nomer + S(" установлены"));
        okna().Form4->Povtor();
        break;
      default: break;
    }
  }
  if (bukva == u'I' && tip_adresata == kind::Dilok7T) {
    v_zhurnal(S("Уставки для Дилок 7т № ") + nomer + u" " + S(" установлены"));
    okna().Form5->Povtor();
  }
  if (bukva == u'D' && tip_adresata == kind::DilokVL1) poslat(okna().Form8->stroka_dlia_vtoroi_peredachi());
  if ((bukva == u'B' || bukva == u'W') && tip_adresata == kind::DilokVL1) {
    v_zhurnal(S("Уставки для Вельтор № ") + nomer + S(" установлены"));
    okna().Form8->Povtor();
  }
  if (holds(otvet, u"t")) {
    v_zhurnal(S("Статистика для Дилок 7т № ") + nomer + u" " + S(" прочитана"));
    otboi();
  }
}

// ---- routing of the call in progress ----------------------------------------------------------------------------

void TForm2::zapomnit_marshrut() {
  marshrut_ = {kod_stranitsy, tip_adresata,    podgotovlennaya_komanda, tekst_ustroistva,
               teg_faila,     vtoraya_komanda, tretya_komanda};
}

void TForm2::vosstanovit_marshrut() {
  kod_stranitsy = marshrut_.kod_stranitsy;
  tip_adresata = marshrut_.tip_adresata;
  podgotovlennaya_komanda = marshrut_.podgotovlennaya_komanda;
  tekst_ustroistva = marshrut_.tekst_ustroistva;
  teg_faila = marshrut_.teg_faila;
  vtoraya_komanda = marshrut_.vtoraya_komanda;
  tretya_komanda = marshrut_.tretya_komanda;
}

}  // namespace console
