#include "console/KodLtr.h"

#include <algorithm>

#include "console/Upravlenie_Spiskom.h"
#include "platform/rtl/strings.h"

namespace console::kod {

using rtl::IntToStr;

const std::array<const char16_t*, 7> kTipy = {u"Дилок 7Т",  u"Дилок ВЛ1", u"Дилок 6Ж", u"ЦИРН16",
                                              u"Дилок КРЕ", u"ГЕЛТА",     u"Дилок 7Т2"};
const std::array<const char16_t*, 4> kSkorosti = {u"2400", u"4800", u"9600", u"19200"};
const std::array<const char16_t*, 4> kSistemy = {u"local", u"single", u"double", u"mixed"};

namespace {

// A field of a reply that is missing or not what it should be: the reading stops there.
struct Sboi {};

String vzyat(const String& s, std::size_t from, std::size_t n) {
  if (auto v = pole(s, from, n)) return *v;
  throw Sboi{};
}
bool flagV(const String& s, std::size_t i) { return edinica(vzyat(s, i, 1)[0]); }
// The channel list ("1" to "8") shows channel digit - 1; a digit naming no channel of the list leaves it without
// a choice rather than pointing outside it. A character that is not a digit is a read error.
int indeks_kanala(Char c) {
  const int k = cifra(c);
  if (k < 0) throw Sboi{};
  return k >= 1 && k <= 8 ? k - 1 : -1;
}
String dannye(const String& otvet) { return rtl::Copy(otvet, 6, 1 << 20); }

const char16_t* const kTegi6[18] = {
    nullptr,        u"<mode>",      u"<auto>",          u"<ltrNumber1>",     u"<ltrNumber2>",     u"<towerNumber>",
    u"<SmsNumber>", u"<CsdNumber>", u"<pressureType1>", u"<pressureType2>",  u"<analogChannel>",  u"<lowLevels>",
    u"<hiLevels>",  u"<lowEmerg>",  u"<hiEmerg>",       u"<rotationEnable>", u"<discreteActive>", u"<smsEnable>"};

}  // namespace

// ---- fields ----------------------------------------------------------------------------------------------------

Char sim(const String& s, std::size_t i) { return i >= 1 && i <= s.size() ? s[i - 1] : Char(0); }

std::optional<String> pole(const String& s, std::size_t from, std::size_t n) {
  if (from < 1 || from - 1 + n > s.size()) return std::nullopt;
  return s.substr(from - 1, n);
}

String flag(bool b) { return b ? u"1" : u"0"; }
bool edinica(Char c) { return c != u'0'; }
int cifra(Char c) { return c >= u'0' && c <= u'9' ? c - u'0' : -1; }

std::optional<String> teg(const String& otvet, const String& t) {
  std::size_t p = otvet.find(t);
  if (p == String::npos) return std::nullopt;
  p += t.size();
  std::size_t e = otvet.find(CR, p);
  return otvet.substr(p, e == String::npos ? String::npos : e - p);
}

String padL(const String& s, std::size_t n) { return s.size() >= n ? s : String(n - s.size(), u'0') + s; }

// Deliberate: nothing when it does not fit or holds anything but digits: the controller reads its settings texts by
// position, so a sign, a comma or a letter would set a value nobody typed, and a cut one a number nobody typed.
std::optional<String> vPole(const String& s, std::size_t n) {
  if (s.size() > n || !tolko_cifry(s)) return std::nullopt;
  return padL(s, n);
}

String urovenNaProvod(const String& cifry) { return IntToStr(rtl::StrToInt(cifry)) + u"0"; }
String urovenSProvoda(const String& v) { return padL(v.empty() ? v : v.substr(0, v.size() - 1), 3); }

std::vector<String> razrezat(const String& s, Char by) {
  std::vector<String> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(by, start);
    out.push_back(s.substr(start, p == String::npos ? String::npos : p - start));
    if (p == String::npos) return out;
    start = p + 1;
  }
}

// ---- commands --------------------------------------------------------------------------------------------------

String komandaRezhima(const std::array<bool, 6>& rezhimy) {
  String k = u"!LTVR";
  for (bool b : rezhimy) k += flag(b);
  return k;
}

String komandaOhrany(bool snyat) { return snyat ? u"!LTRO1" : u"!LTRO0"; }

namespace {
// A whole number not below 0 in a field of n digits.
std::optional<String> neotricatelnoe(const String& tekst, std::size_t n) {
  Integer v;
  if (!rtl::TryStrToInt(tekst, v) || v < 0) return std::nullopt;
  return vPole(IntToStr(v), n);
}
}  // namespace

Komanda komandaPerioda(const String& period, const String& pauza) {
  const auto p = neotricatelnoe(period, 3);
  if (!p) return {{}, 0};
  const auto z = neotricatelnoe(pauza, 4);
  if (!z) return {{}, 1};
  return {u"!LTRE" + *p + *z};
}

std::optional<String> komandaTaimauta(const String& taimaut) {
  const auto t = neotricatelnoe(taimaut, 3);
  if (!t) return std::nullopt;
  return u"!LTRA" + *t;
}

String komandaUpravleniya(int vybor) { return u"!LTRX" + IntToStr(vybor); }

String komandaVyhodov(const std::array<bool, 8>& vyhody) {
  String k = u"!LTRW";
  for (bool b : vyhody) k += flag(b);
  return k;
}

String komandaKanala(bool pusk, int kanal) { return u"!LTVW" + IntToStr(kanal) + flag(pusk); }
String komandaRazreshenii(int nomer) { return u"!LTVu" + IntToStr(nomer); }

String razreshenieVKomandu(String s) {
  if (sim(s, 1) == u'$') s[0] = u'!';
  if (sim(s, 5) == u'u') s[4] = u'U';
  return s;
}

Komanda komandaNtp(const String& server, const String& zona) {
  if (server.empty()) return {{}, 0};
  Integer z;
  if (!rtl::TryStrToInt(zona, z)) return {{}, 1};
  return {u"!LTVF<ntp><server>" + server + u"\r<zone>" + zona + u"\r</ntp>"};
}

std::optional<String> komandaNomera(int k, const String& cifry, bool sms, bool csd) {
  if (sim(cifry, 1) != u'9') return u"!LTRF" + IntToStr(k) + u"0000000000000";
  // A shorter number would make a slot command of the wrong length, which the controller cannot place.
  if (cifry.size() != 10) return std::nullopt;
  return u"!LTRF" + IntToStr(k) + u"8" + cifry + flag(sms) + flag(csd);
}

namespace {
int nomerTipa(const String& tip) {
  int t = -1;
  for (int i = 0; i < int(kTipy.size()); ++i)
    if (tip == kTipy[i]) t = i;
  return t;
}
}  // namespace

Komanda komandaKonfig(const std::vector<StrokaKonfig>& stroki) {
  const Integer n = Integer(stroki.size());
  String k = u"!LTRC" + (n < 10 ? u"0" + IntToStr(n) : IntToStr(n));
  String flagi;
  for (const StrokaKonfig& s : stroki) {
    const int tip = nomerTipa(s.tip);
    int skorost = -1;
    for (int i = 3; i >= 0; --i)
      if (rtl::Pos(kSkorosti[i], s.skorost) > 0) skorost = i;
    // A row without its digits would shift every entry after it.
    if (tip < 0) return {{}, 0};
    if (skorost < 0) return {{}, 1};
    k += IntToStr(tip) + s.nomer + IntToStr(skorost);
    flagi += s.flag;
  }
  return {k + u"V" + flagi};
}

std::optional<String> komandaBlokirovki(bool zablokirovat, const String& tip, const String& nomer) {
  const int t = nomerTipa(tip);
  // Deliberate: a row read with a kind the list does not know has no digit to name it by: without one the command's
  // positions shift, and the controller would read the number's first digit as the kind and block some other device.
  if (t < 0) return std::nullopt;
  return u"!LTRb" + flag(zablokirovat) + IntToStr(t) + nomer;
}

String komandaOhranyDK7(bool snyat, const String& nomer) { return (snyat ? u"!LTRo10" : u"!LTRo00") + nomer; }

Komanda komandaFtp(const Ftp& f) {
  int i = 0;
  for (const String* s : {&f.imya, &f.adres, &f.polzovatel, &f.parol, &f.profil}) {
    if (s->empty()) return {{}, i};
    ++i;
  }
  return {u"!LTVF<ftp><enable>" + flag(f.vkl) + u"\r<period>" + IntToStr(f.period) + u"\r<name>" + f.imya +
          u"\r<folder>" + f.papka + u"\r<host>" + f.adres + u"\r<port>" + IntToStr(f.port) + u"\r<profile>" + f.profil +
          u"\r<user>" + f.polzovatel + u"\r<pass>" + f.parol + u"\r</ftp>"};
}

String komandaSkv(const Skv& s) {
  String k = u"!LTVF<water><type>" + s[1] + u"\r<mode>" + s[2] + u"\r<dilok>" + s[3] + u"\r<sms>" + s[4] + u"," + s[5] +
             u"\r<levels>";
  for (int i = 6; i <= 11; ++i) k += s[i] + (i < 11 ? u";" : u"\r");
  return k + u"<rot>" + s[12] + u"\r<discrLevels>" + s[13] + u"\r</water>";
}

String komandaDrn(const Drn& s) {
  String k = u"!LTVF<brn><enable>" + s[1] + u"\r";
  for (int i = 2; i <= 8; ++i)
    if (!s[i].empty()) k += u"<level>" + s[i] + u"\r";
  return k + u"<lowEmerg>" + s[9] + u"\r<hiEmerg>" + s[10] + u"\r<water_hammer>" + s[11] + u"\r<sms>" + s[12] +
         u"\r<auto>" + s[13] + u"\r<channel>" + s[14] + u"\r<rot>" + s[15] + u"\r</brn>";
}

String komandaUpr6(const Upr6& s) {
  String k = u"!LTVF<options>";
  for (int i = 1; i <= 17; ++i) k += kTegi6[i] + s[i] + u"\r";
  return k + u"</options>";
}

Komanda komandaToriK(const ToriK& t) {
  String k = u"!LTRM" + flag(t.bashnya) + flag(t.rotaciya) + padL(t.datchik, 3);
  for (int i = 0; i < 14; ++i) {
    const auto u = vPole(t.urovni[i], 4);
    if (!u) return {{}, i};
    k += *u;
  }
  k += flag(t.razreshena);
  for (int i = 0; i < 4; ++i) k += flag(t.tk[i]);
  k += flag(t.diskret) + IntToStr(t.rezhim) + IntToStr(t.kanal + 1) + flag(t.upravlenie);
  // Deliberate: a delay or a maximum longer than its field is refused, not cut to its last digits: a cut value would
  // set the controller to a number nobody typed. So is one that is not digits (vPole).
  const auto zad = vPole(t.zaderzhka, 3);
  if (!zad) return {{}, 14};
  const auto maks = vPole(t.maks, 2);
  if (!maks) return {{}, 15};
  k += *zad;
  for (int i = 4; i < 8; ++i) k += flag(t.tk[i]);
  return {k + *maks};
}

Komanda komandaToriPC(const ToriPC& p) {
  String k = u"!LTRP" + flag(p.rotaciya);
  const std::size_t shiriny[11] = {3, 4, 4, 4, 4, 3, 2, 3, 2, 2, 2};
  for (int i = 0; i < 11; ++i) {
    const auto v = vPole(i < 5 ? p.izmereniya[i] : p.pravka[i - 5], shiriny[i]);
    if (!v) return {{}, i};  // nothing half-built goes out
    if (i == 5) k += IntToStr(p.kanal + 1);
    k += *v;
  }
  return {k};
}

// ---- replies ---------------------------------------------------------------------------------------------------

std::array<bool, 6> rezhimIzOtveta(const String& otvet) {
  const String f = dannye(otvet) + u"000000";
  std::array<bool, 6> r;
  for (std::size_t k = 0; k < 6; ++k) r[k] = edinica(f[k]);
  return r;
}

Period periodIzOtveta(const String& otvet) {
  Period r;
  Integer v;
  if (!rtl::TryStrToInt(rtl::Copy(otvet, 6, 3), v)) return r;
  r.period = v;
  if (rtl::TryStrToInt(rtl::Copy(otvet, 9, 4), v)) r.pauza = v;
  return r;
}

std::optional<Integer> taimautIzOtveta(const String& otvet) {
  Integer v;
  if (rtl::TryStrToInt(rtl::Copy(otvet, 6, 3), v)) return v;
  return std::nullopt;
}

int upravlenieIzOtveta(const String& otvet) { return cifra(sim(otvet, 6)); }

std::vector<bool> vyhodyIzOtveta(const String& otvet) {
  const String f = dannye(otvet);
  std::vector<bool> r;
  for (std::size_t k = 0; k < 8 && k < f.size(); ++k) r.push_back(edinica(f[k]));
  return r;
}

String dannyeOtveta(const String& otvet) { return dannye(otvet); }

std::array<String, 5> nomeraIzOtveta(const String& otvet) {
  std::array<String, 6> sloty;
  int n = 1;
  for (Char c : dannye(otvet)) {
    if (c == CR) ++n;
    if (n > 5) break;
    sloty[n] += c;
  }
  std::array<String, 5> r;
  for (int k = 1; k <= 5; ++k) {
    String s = sloty[k];
    if (sim(s, 1) == CR) s.erase(0, 1);
    if (!s.empty()) s.erase(0, 1);
    r[k - 1] = (s + u"000000000000").substr(0, 12);
  }
  return r;
}

std::array<String, 5> slotyIzOtveta(const String& otvet) {
  String ost = dannye(otvet);
  std::array<String, 5> r;
  // Deliberate: the controller separates its slots by CR, so the fifth has none after it: it is taken as the others
  // are. Taking only slots that a CR closes would label the fifth box with nothing though the reply held its number.
  for (std::size_t k = 0; k < 5 && !ost.empty(); ++k) {
    const std::size_t p = ost.find(CR);
    r[k] = ost.substr(0, p);
    if (p == String::npos) break;
    ost.erase(0, p + 1);
  }
  return r;
}

std::optional<std::vector<ZapisKonfig>> razborKonfig(const String& otvet) {
  // Deliberate: a count that is no number stops with the platform's conversion error (so a write's reply is not
  // logged as set).
  const Integer n = rtl::StrToInt(rtl::Copy(otvet, 6, 2));
  if (n < 0) return std::nullopt;
  // Deliberate: only whole entries count, whatever the count says: rows beyond the reply's text would hold no kind,
  // number or speed, and "Установить" would send them back to the controller as devices.
  const std::size_t vsego = std::min<std::size_t>(std::size_t(n), otvet.size() >= 7 ? (otvet.size() - 7) / 5 : 0);
  std::vector<ZapisKonfig> r;
  for (std::size_t i = 0; i < vsego; ++i) {
    const String z = otvet.substr(7 + 5 * i, 5);
    r.push_back({cifra(z[0]), cifra(z[4]), z.substr(1, 3), std::nullopt});
  }
  const std::size_t v = 7 + 5 * vsego + 1;  // the position after the last entry
  if (sim(otvet, v) == u'V')
    for (std::size_t i = 0; i < vsego && v + i + 1 <= otvet.size(); ++i) r[i].flag = otvet[v + i];
  return r;
}

OtvetFtp razborFtp(const String& otvet) {
  auto chislo = [&](const char16_t* t) -> ChisloTega {
    ChisloTega c;
    const auto v = teg(otvet, t);
    c.est = v.has_value();
    if (c.est) c.chislo = rtl::TryStrToInt(*v, c.n);
    return c;
  };
  return {teg(otvet, u"<enable>"),  teg(otvet, u"<name>"), teg(otvet, u"<host>"),
          teg(otvet, u"<profile>"), teg(otvet, u"<user>"), teg(otvet, u"<pass>"),
          teg(otvet, u"<folder>"),  chislo(u"<period>"),   chislo(u"<port>")};
}

void razborSkv(const String& otvet, Skv& s) {
  for (int i = 1; i <= 12; ++i) s[i].clear();
  auto vzyatTeg = [&](const char16_t* t, int i) {
    if (auto v = teg(otvet, t)) s[i] = *v;
  };
  vzyatTeg(u"<type>", 1);
  vzyatTeg(u"<mode>", 2);
  vzyatTeg(u"<dilok>", 3);
  if (auto v = teg(otvet, u"<sms>"); v && v->size() == 3) {
    s[4] = v->substr(0, 1);
    s[5] = v->substr(2, 1);
  }
  if (auto v = teg(otvet, u"<levels>")) {
    const auto polya = razrezat(*v, u';');
    for (std::size_t i = 0; i < polya.size() && i < 6; ++i) s[6 + i] = urovenSProvoda(polya[i]);
  }
  vzyatTeg(u"<rot>", 12);
  vzyatTeg(u"<discrLevels>", 13);
}

Drn razborDrn(const String& otvet) {
  Drn s;
  String ost = otvet;
  // Tags in their order, each consuming the reply up to its value's end.
  auto vzyatTeg = [&](const String& t, int i) {
    const std::size_t p = ost.find(t);
    if (p == String::npos) return;
    const std::size_t nach = p + t.size(), kon = ost.find(CR, nach);
    s[i] = ost.substr(nach, kon == String::npos ? String::npos : kon - nach);
    ost.erase(0, kon == String::npos ? String::npos : kon + 1);
  };
  vzyatTeg(u"<enable>", 1);
  for (int i = 2; i <= 8; ++i) vzyatTeg(u"<level>", i);
  const char16_t* tegi[] = {u"<lowEmerg>", u"<hiEmerg>", u"<water_hammer>", u"<sms>",
                            u"<auto>",     u"<channel>", u"<rot>"};
  for (int i = 0; i < 7; ++i) vzyatTeg(tegi[i], 9 + i);
  return s;
}

Upr6 razborUpr6(const String& otvet) {
  Upr6 s;
  for (int i = 1; i <= 17; ++i)
    if (auto v = teg(otvet, kTegi6[i])) s[i] = *v;
  return s;
}

std::optional<VidSkv> vidSkv(const Skv& s) {
  auto chislo = [](const String& t) {
    Integer n;
    if (!rtl::TryStrToInt(t, n)) throw Sboi{};
    return n;
  };
  VidSkv v;
  try {
    const bool dva = (chislo(s[7]) != 0 || chislo(s[10]) != 0) && (chislo(s[8]) != 0 || chislo(s[9]) != 0);
    v.nasosy = dva ? 1 : 0;
  } catch (const Sboi&) {
    return std::nullopt;
  }
  v.rol = s[1] == u"bsn" ? 0 : s[1] == u"skv" ? 1 : -1;
  v.sistema = -1;
  for (int i = 0; i < 4; ++i)
    if (s[2] == kSistemy[i]) v.sistema = i;
  v.tip = s[3] == u"2" ? 0 : s[3] == u"3" ? 1 : -1;
  for (int i : {0, 1}) v.sms[i] = s[4 + i].size() == 1 ? cifra(s[4 + i][0]) : -1;
  v.rotaciya = s[12] == u"1" ? 0 : 1;
  return v;
}

int datchikSkv(const Skv& s) { return s[13] == u"0" ? 0 : 1; }

VidDrn vidDrn(const Drn& s) {
  VidDrn v{};
  v.vkl = s[1] == u"1";
  for (int r = 0; r < 7; ++r) {
    const std::size_t p = s[2 + r].find(u';');
    if (p != String::npos)
      v.urovni[r] = {urovenSProvoda(s[2 + r].substr(0, p)), urovenSProvoda(s[2 + r].substr(p + 1))};
  }
  if (!s[9].empty()) v.avarNizh = urovenSProvoda(s[9]);
  if (!s[10].empty()) v.avarVerh = urovenSProvoda(s[10]);
  v.gidroudar = s[11];
  if (const std::size_t p = s[12].find(u';'); p != String::npos) {
    Integer a, b;
    if (rtl::TryStrToInt(s[12].substr(0, p), a) && rtl::TryStrToInt(s[12].substr(p + 1), b))
      v.sms = {a, b};
    else
      v.plokhieSms = true;
  }
  v.dk7 = s[13];
  v.kanal1 = s[14] == u"1";
  v.rotaciya = s[15] == u"1";
  return v;
}

VidUpr6 vidUpr6(const Upr6& s) {
  // Field n of a ";" list: no ";" at all gives "0"; a short list repeats its last piece.
  auto pole6 = [](const String& t, std::size_t n) -> String {
    if (t.find(u';') == String::npos) return u"0";
    const auto p = razrezat(t, u';');
    return p[std::min(n, p.size()) - 1];
  };
  auto flagi = [](const String& t, std::size_t n) {
    std::vector<bool> out;
    for (std::size_t k = 0; k < n && k < t.size(); ++k) out.push_back(edinica(t[k]));
    return out;
  };
  VidUpr6 v{};
  v.rezhim = s[1] == u"0" ? 0 : 1;
  v.skvazhiny = flagi(s[2], 6);
  for (int k = 0; k < 2; ++k) v.datchiki[k] = padL(s[8 + k], 3);
  v.aktiv1 = s[10] == u"1";
  v.aktiv2 = s[10] == u"2";
  for (std::size_t n = 0; n < 6; ++n) {
    v.nizhnie[n] = pole6(s[11], n + 1);
    v.verhnie[n] = pole6(s[12], n + 1);
  }
  v.rotaciya = s[15] != u"0";
  v.vhody = flagi(s[16], 7);
  v.sms = s[17] != u"0";
  return v;
}

OtvetToriK razborToriK(const String& otvet) {
  const String s = dannye(otvet);
  OtvetToriK r;
  try {
    r.bashnya = flagV(s, 1);
    r.rotaciya = flagV(s, 2);
    r.datchik = vzyat(s, 3, 3);
    for (std::size_t i = 0; i < 14; ++i) r.urovni.push_back(vzyat(s, 6 + 4 * i, 4));
    r.razreshena = flagV(s, 62);
    if (s.size() < 67) {
      r.korotkii = true;
      return r;
    }
    r.tk14 = {flagV(s, 63), flagV(s, 64), flagV(s, 65), flagV(s, 66)};
    r.diskret = flagV(s, 67);
    r.rezhim2 = flagV(s, 68);
    r.kanal = indeks_kanala(vzyat(s, 69, 1)[0]);
    r.upravlenie = flagV(s, 70);
    r.zaderzhka = vzyat(s, 71, 3);
    if (s.size() > 78) {
      r.tk58 = {flagV(s, 74), flagV(s, 75), flagV(s, 76), flagV(s, 77)};
      r.maks = vzyat(s, 78, 2);
    }
  } catch (const Sboi&) {
    r.oshibka = true;
  }
  return r;
}

OtvetToriPC razborToriPC(const String& otvet) {
  const String s = dannye(otvet);
  OtvetToriPC r;
  try {
    r.rotaciya = flagV(s, 1);
    r.izmereniya.push_back(vzyat(s, 2, 3));
    for (std::size_t i = 1; i < 5; ++i) r.izmereniya.push_back(vzyat(s, 5 + 4 * (i - 1), 4));
    r.kanal = indeks_kanala(vzyat(s, 21, 1)[0]);
    const std::size_t nach[6] = {22, 25, 27, 30, 32, 34}, dl[6] = {3, 2, 3, 2, 2, 2};
    for (int i = 0; i < 6; ++i) r.pravka.push_back(vzyat(s, nach[i], dl[i]));
  } catch (const Sboi&) {
    r.oshibka = true;
  }
  return r;
}

}  // namespace console::kod
