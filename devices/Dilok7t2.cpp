#include "devices/Dilok7t2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/OknaVidov.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Obshchee.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace devices {

using console::poluchit_parametr;
using console::v_zhurnal;
using console::zapisat_parametr;
using rtl::Copy;
using rtl::IntToHex;
using rtl::IntToStr;

TForm9* Form9 = nullptr;

// ---- Modbus ASCII ------------------------------------------------------------------------------------------
namespace modbus {

namespace {

constexpr std::size_t kPervyiRegistr = 9;  // 0-based: "$", one character, ":", address, function, count

bool hex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// The value of each ASCII character as a hex digit, -1 for one that is none: looked up, as a status reads some forty
// fields of every line of this kind.
constexpr auto kCifry = [] {
  std::array<std::int8_t, 128> t{};
  t.fill(-1);
  for (int c = 0; c < 10; ++c) t[std::size_t('0' + c)] = std::int8_t(c);
  for (int c = 0; c < 6; ++c) t[std::size_t('A' + c)] = t[std::size_t('a' + c)] = std::int8_t(10 + c);
  return t;
}();

// The digits of t read as an unsigned number; -1 when t is empty or holds anything but hex digits.
std::int64_t chislo(std::u16string_view t) {
  if (t.empty()) return -1;
  std::int64_t v = 0;
  for (char16_t c : t) {
    const int cifra = c < kCifry.size() ? kCifry[c] : -1;
    if (cifra < 0) return -1;
    v = v * 16 + cifra;
  }
  return v;
}

std::uint8_t bait(std::u16string_view t, std::size_t poz) {
  return static_cast<std::uint8_t>(chislo(t.substr(poz, 2)));
}

}  // namespace

String kadr(std::span<const std::uint8_t> bayty) {
  String s = u":";
  std::uint8_t summa = 0;
  for (std::uint8_t b : bayty) {
    s += IntToHex(rtl::Integer(b), 2);
    summa = static_cast<std::uint8_t>(summa + b);
  }
  s += IntToHex(rtl::Integer(static_cast<std::uint8_t>(0x100 - summa)), 2);
  return s + u"\r\n";
}

String kadr_chteniya(Integer adres, int funkciya, int pervyi, int kolichestvo) {
  const std::uint8_t b[] = {std::uint8_t(adres),  std::uint8_t(funkciya),         std::uint8_t(pervyi >> 8),
                            std::uint8_t(pervyi), std::uint8_t(kolichestvo >> 8), std::uint8_t(kolichestvo)};
  return kadr(b);
}

String kadr_zapisi(Integer adres, int registr, Integer znachenie) {
  const std::uint8_t b[] = {std::uint8_t(adres),          6,
                            std::uint8_t(registr >> 8),   std::uint8_t(registr),
                            std::uint8_t(znachenie >> 8), std::uint8_t(znachenie)};
  return kadr(b);
}

String kadr_zapisi_blok(Integer adres, int pervyi, std::span<const Integer> znacheniya) {
  const int n = static_cast<int>(znacheniya.size());
  std::vector<std::uint8_t> b = {
      std::uint8_t(adres), 16, std::uint8_t(pervyi >> 8), std::uint8_t(pervyi), std::uint8_t(n >> 8), std::uint8_t(n),
      std::uint8_t(2 * n)};
  for (Integer v : znacheniya) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
  }
  return kadr(b);
}

int hex_cifra(char16_t c) {
  static constexpr std::u16string_view cifry = u"0123456789ABCDEF";
  auto p = cifry.find(c);
  return p == std::u16string_view::npos ? 0 : static_cast<int>(p);
}

std::int16_t hex_v_chislo(const String& tekst) {
  const std::int64_t v = tekst.size() <= 4 ? chislo(tekst) : -1;
  return v < 0 ? 0 : static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::uint32_t pole(std::u16string_view tekst, std::size_t poz, std::size_t n) {
  if (poz >= tekst.size()) return 0;
  const std::int64_t v = chislo(tekst.substr(poz, n));
  return v < 0 ? 0 : static_cast<std::uint32_t>(v);
}

Integer registr(const String& otvet, int i) {
  return i < 0 ? 0 : static_cast<Integer>(pole(otvet, kPervyiRegistr + 4 * static_cast<std::size_t>(i), 4));
}

std::uint32_t dvoinoi_registr(const String& otvet, int i) {
  const std::u16string_view s(otvet);
  auto slovo = [s](int n) {
    const std::size_t poz = kPervyiRegistr + 4 * static_cast<std::size_t>(n);
    return poz < s.size() ? s.substr(poz, 4) : std::u16string_view();
  };
  const std::int64_t v = chislo(std::u16string(slovo(i + 1)) + std::u16string(slovo(i)));
  return v < 0 ? 0 : static_cast<std::uint32_t>(v);
}

bool iskluchenie(const String& otvet, int* kod) {
  const std::u16string_view s(otvet);
  if (s.size() < 9 || s[2] != u':' || chislo(s.substr(5, 2)) < 0x80) return false;
  if (kod) *kod = static_cast<int>(pole(otvet, 7, 2));
  return true;
}

bool polnyi_otvet_chteniya(const String& otvet, int kolichestvo) {
  const std::u16string_view s(otvet);
  // two characters, ":", then address, function, count, the registers and the LRC, two digits a byte
  const std::size_t dlina = 3 + 2 * (3 + 2 * static_cast<std::size_t>(kolichestvo) + 1);
  if (kolichestvo < 0 || s.size() < dlina || s[2] != u':') return false;
  std::uint8_t summa = 0;
  for (std::size_t p = 3; p < dlina; p += 2) {
    if (!hex(s[p]) || !hex(s[p + 1])) return false;
    summa = static_cast<std::uint8_t>(summa + bait(s, p));
  }
  return bait(s, 5) == 3 && bait(s, 7) == 2 * kolichestvo && summa == 0;
}

}  // namespace modbus

// ---- process-wide state ------------------------------------------------------------------------------------
std::array<String, 41> ustavki_DK72;
std::array<Integer, 41> novye_ustavki_DK72{};
String otvet_ustavok;
std::array<Integer, 10> koef_yustirovki{}, novye_koef_yustirovki{};
String otvet_yustirovki;
Statistika7t2 statistika_DK72;
std::array<Integer, 3> schetchiki_DK72{};
std::array<String, 4> ochered_DK72;
bool rezhim_yustirovki = false;

void sbrosit_DK72() {
  ustavki_DK72.fill(u"0");
  novye_ustavki_DK72.fill(0);
  otvet_ustavok.clear();
  koef_yustirovki.fill(0);
  novye_koef_yustirovki.fill(0);
  otvet_yustirovki.clear();
  statistika_DK72 = {};
  schetchiki_DK72.fill(0);
  ochered_DK72.fill(String());
  rezhim_yustirovki = false;
}

namespace {
const bool kStart = (sbrosit_DK72(), true);  // the settings texts start as "0"
}

// ---- status line --------------------------------------------------------------------------------------------
const std::array<const char16_t*, 36> nazvaniya_strok_DK72 = {u"Время",
                                                              u"Состояние",
                                                              u"Ток А",
                                                              u"Ток В",
                                                              u"Ток С",
                                                              u"Напряжение А",
                                                              u"Напряжение В",
                                                              u"Напряжение С",
                                                              u"Датчик ВАУ",
                                                              u"Датчик ВУ",
                                                              u"Датчик НУ",
                                                              u"Сухой ход",
                                                              u"Давление",
                                                              u"Уровень",
                                                              u"Счетчик воды",
                                                              u"Скорость подачи воды",
                                                              u"Моточасы",
                                                              u"Охрана",
                                                              u"Команды",
                                                              u"Сост. тумблера",
                                                              u"Блокировка 1",
                                                              u"Блокировка 2",
                                                              u"Обр. ход воды",
                                                              u"Симм. ключ",
                                                              u"Время перез. СХ",
                                                              u"Время перез. Авар",
                                                              u"Перезапуски",
                                                              u"Время перез. по блок",
                                                              u"Время первого пуска",
                                                              u"Время гидроудара",
                                                              u"Сост вх моточасов",
                                                              u"Время пуск уровни",
                                                              u"Время обнаружения импульса охв",
                                                              u"Состояние ОХВ от счетчика воды",
                                                              u"Время до команды «Пуск» по датчику давления",
                                                              u"Версия"};

const std::array<const char16_t*, 26> teksty_avarii_DK72 = {u"1. Мин. ток по ф.А",
                                                            u"2. Мин. ток по ф.В",
                                                            u"3. Мин. ток по ф.С",
                                                            u"4. Авар. ток по ф.А",
                                                            u"5. Авар ток по ф.В",
                                                            u"6. Авар ток по ф.С",
                                                            u"7. Интегр. защите ф.А",
                                                            u"8. Интегр. защите ф.В",
                                                            u"9. Интегр. защите ф.С",
                                                            u"10. Пониженное напр. ф.А",
                                                            u"11. Пониженное напр. ф.В",
                                                            u"12. Пониженное напр. ф.С",
                                                            u"13. Повышенное напр. ф.А",
                                                            u"14. Повышенное напр. ф.В",
                                                            u"15. Повышенноенапр. ф.С",
                                                            u"16. Нарушение чередования фаз",
                                                            u"17. Ошибка сухого хода",
                                                            u"18. Обратный ход воды",
                                                            u"19. Ошибка ДУ (ДНУ - сухой, а ДВУ - в воде)",
                                                            u"20. Ошибка ДУ (ДНУ и ДВУ замкнуты)",
                                                            u"21. Ошибка ДВАУ",
                                                            u"22. Обрыв датчика давления",
                                                            u"23. Обрыв датчика уровня",
                                                            u"24. Блокировка 1",
                                                            u"25. Блокировка 2",
                                                            u"26. Обратный ход воды (от счетчика воды)"};

String tekst_avarii(Integer kod) { return kod >= 1 && kod <= 26 ? String(teksty_avarii_DK72[kod - 1]) : String(); }

String sekundy_v_chasy(std::uint32_t sekundy) {
  const std::uint32_t minuty = ((sekundy % 86400) % 3600) / 60;
  return IntToStr(static_cast<rtl::Int64>(sekundy / 3600)) + u":" + (minuty < 10 ? u"0" : u"") +
         IntToStr(static_cast<Integer>(minuty));
}

namespace {

// v / delitel (10 or 100) as FloatToStr writes it: the whole part, then the separator and the decimals without
// trailing zeros, if any are left. Worked out in whole numbers (the status writes a few to every row of every
// device), which is exact: such a quotient of a 32-bit number has far fewer than FloatToStr's 15 digits.
String desyatichnoe(Integer v, int delitel) {
  // Written into a buffer from its end: the decimals without trailing zeros, the separator, the whole part, the sign.
  char16_t bufer[24];
  char16_t* p = std::end(bufer);
  const std::int64_t a = v < 0 ? -std::int64_t(v) : std::int64_t(v);
  std::int64_t drob = a % delitel, cela = a / delitel;
  int znakov = 0;
  for (int d = delitel; d > 1; d /= 10) ++znakov;
  for (; znakov > 0 && drob % 10 == 0; --znakov) drob /= 10;
  if (znakov > 0) {
    for (int i = 0; i < znakov; ++i, drob /= 10) *--p = char16_t(u'0' + drob % 10);
    *--p = rtl::FormatSettings().DecimalSeparator;
  }
  do *--p = char16_t(u'0' + cela % 10);
  while ((cela /= 10) > 0);
  if (v < 0) *--p = u'-';
  return String(p, std::end(bufer));
}

// Reads the status line's fields from the front, in place; a field that does not convert is 0.
class Polya {
 public:
  explicit Polya(std::u16string_view s) : s_(s) {}
  std::uint32_t next(std::size_t n) {
    const std::uint32_t v = modbus::pole(s_, poz_, n);
    poz_ += n;
    return v;
  }
  std::uint32_t dvoinoe() {  // low word then high word
    const std::uint32_t lo = next(4);
    return (next(4) << 16) | lo;
  }
  void skip(std::size_t n) { poz_ += n; }

 private:
  std::u16string_view s_;
  std::size_t poz_ = 0;
};

const console::ShortString<20>& kontakt(std::uint32_t v, std::initializer_list<std::uint32_t> razomknut) {
  return devices::kontakt(std::find(razomknut.begin(), razomknut.end(), v) == razomknut.end());
}

}  // namespace

void SozdatDK7_2(const String& nomer) { console::sozdatUstroistvo(console::kind::Dilok7T2, nomer); }
void TablDK7_2(Integer id) { console::tablUstroistva(console::kind::Dilok7T2, id); }

void Rszbor_DK7_2(const String& stroka, const String& vremya) {
  const Integer id = console::nachaloStrokiSostoyaniya(console::kind::Dilok7T2, stroka, vremya);
  if (id < 0) return;
  if (console::simvol(stroka, 4) == u'S') {
    v_zhurnal(u"Дилок 7т2 № " + console::nomerIzStroki(console::kind::Dilok7T2, stroka) + u"Ошибка связи");
    zapisat_parametr(id, 1, u"Ошибка связи", 1);
    return;
  }
  Polya p(stroka.size() > 7 ? std::u16string_view(stroka).substr(7) : std::u16string_view());
  const std::uint32_t versia = p.next(4);
  std::uint32_t tok[3], napr[3];
  for (auto& v : tok) v = p.next(4);
  for (auto& v : napr) v = p.next(4);
  const std::uint32_t davlen = p.next(4), uroven = p.next(4), podacha = p.next(4);
  const std::uint32_t vodi = p.dvoinoe(), moto = p.dvoinoe();
  std::uint32_t d[12];  // DVU DNU DSH Ohr OHV VAU BL1 BL2 Vhod_regim Vhod_pusk_stop Sim_kluch Kod_Oshcb
  for (auto& v : d) v = p.next(2);
  std::uint32_t vr[6];
  for (auto& v : vr) v = p.next(4);
  const std::uint32_t shmot = p.next(2);
  p.skip(2);
  const std::uint32_t vr_uro = p.next(4);
  const bool novaya = versia >= 25;
  const std::uint32_t impuls = novaya ? p.next(4) : 0, sost_ohv = novaya ? p.next(4) : 0,
                      do_pusk = novaya ? p.next(4) : 0;
  const auto [DVU, DNU, DSH, Ohr, OHV, VAU, BL1, BL2, regim, pusk_stop, sim, kod] =
      std::array<std::uint32_t, 12>{d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]};

  // The texts of its tables are written at every status: converted to the code page once.
  auto z = [id](int row, const auto& t, rtl::Byte st = 0) { zapisat_parametr(id, row, t, st); };
  auto dat = [](std::uint32_t v) -> rtl::Byte { return v > 1 ? 3 : 2; };
  static const auto kAvarii = v_kodirovke(teksty_avarii_DK72);
  if (kod >= 1 && kod <= kAvarii.size())
    z(1, kAvarii[kod - 1], 1);
  else
    z(1, u"", 0);
  for (int i = 0; i < 3; ++i) z(2 + i, desyatichnoe(tok[i], 10));
  for (int i = 0; i < 3; ++i) z(5 + i, desyatichnoe(napr[i], 10));
  z(8, kontakt(VAU, {0, 2}), dat(VAU));
  z(9, kontakt(DVU, {0, 2}), dat(DVU));
  z(10, kontakt(DNU, {0, 2}), dat(DNU));
  z(11, kontakt(DSH, {0, 2}), dat(DSH));
  z(12, desyatichnoe(davlen, 100));
  z(13, desyatichnoe(uroven, 10));
  z(14, IntToStr(static_cast<Integer>(vodi)));
  z(15, desyatichnoe(podacha, 10));
  z(16, sekundy_v_chasy(moto));
  z(17, kontakt(Ohr, {0, 2, 6}), Ohr == 7 ? 4 : dat(Ohr));
  static const auto kKomandy =
      v_kodirovke(std::array{u"Авто. режим", u"Авто. режим", u"Команда «Стоп»", u"Команда «Пуск»"});
  if (pusk_stop < 4) z(18, kKomandy[pusk_stop]);
  static const auto kTumbler =
      v_kodirovke(std::array{u"Авт. реж. Стоп", u"Авт. реж. Пуск", u"Ручн. реж. Стоп", u"Ручн. реж. Пуск"});
  if (regim < 4) z(19, kTumbler[regim]);
  auto blok = [](std::uint32_t v) -> rtl::Byte { return v == 3 || v == 4 ? 1 : (v == 2 || v >= 5) ? 3 : 2; };
  z(20, kontakt(BL1, {0, 2, 4, 6, 8}), blok(BL1));
  z(21, kontakt(BL2, {0, 2, 4, 6, 8}), blok(BL2));
  static const auto kOHV = v_kodirovke(std::array{u"Пасс. разомкнут", u"Пасс. замкнут",
                                                  u"при включении насоса, разомкнут", u"при включении насоса, замкнут",
                                                  u"при обнаружении, разомкнут", u"при обнаружении, замкнут"});
  if (OHV < 6)
    z(22, kOHV[OHV], dat(OHV));
  else
    z(22, u"", dat(OHV));
  z(23, devices::kontakt(sim != 0));
  for (int i = 0; i < 6; ++i) z(24 + i, IntToStr(static_cast<Integer>(vr[i])));
  static const auto kShMot = v_kodirovke(std::array{u"Норм. разомк, не считает", u"Норм. разомк, считает",
                                                    u"Норм. замк, не считает", u"Норм. замк, считает"});
  if (shmot < 4) z(30, kShMot[shmot]);
  z(31, IntToStr(static_cast<Integer>(vr_uro)));
  static const auto kSostOHV =
      v_kodirovke(std::array{u"Пасс. ОХВ отсутствует", u"Пасс. ОХВ присутствует",
                             u"при включении насоса, ОХВ отсутствует", u"при включении насоса, ОХВ присутствует",
                             u"при обнаружении, ОХВ отсутствует", u"при обнаружении, ОХВ присутствует"});
  z(32, novaya ? IntToStr(static_cast<Integer>(impuls)) : String());
  if (novaya && sost_ohv < 6)
    z(33, kSostOHV[sost_ohv]);
  else
    z(33, u"");
  z(34, novaya ? IntToStr(static_cast<Integer>(do_pusk)) : String());
  z(35, IntToStr(static_cast<Integer>(versia)));
}

void zaregistrirovat_vid_DK72() {
  console::DeviceKind* k = console::deviceKind(console::kind::Dilok7T2);
  k->podpisi = nazvaniya_strok_DK72;
  k->Sozdat = SozdatDK7_2;
  k->Tabl = TablDK7_2;
  k->Sostoyanie = Rszbor_DK7_2;
}

// ---- link ---------------------------------------------------------------------------------------------------
bool Svyaz7t2::nabor_nomera(const String& telefon, Integer kod) {
  return console::Form2 && console::Form2->nabor_nomera(telefon, kod);
}
void Svyaz7t2::pered_com() {
  if (console::Form2) console::Form2->pered_com();
}
void Svyaz7t2::otboi() {
  if (console::Form2) console::Form2->otboi();
}
bool Svyaz7t2::zanyat() { return link_zanyat(); }

namespace {
Svyaz7t2 svyaz_po_umolchaniyu;
Svyaz7t2* tekushchaya_svyaz = &svyaz_po_umolchaniyu;
Svyaz7t2& svyaz() { return *tekushchaya_svyaz; }

// Whether v fits one 16-bit register, read as signed or unsigned. Deliberate: a typed value that does not is refused
// with the field's error rather than sent cut to its low 16 bits: 70000 would reach the unit as 4464, a setting nobody
// typed.
bool v_registr(rtl::Int64 v) { return v >= -32768 && v <= 65535; }

const String kImyaStroki = u"Дилок 7т2";
String v_kavychkah(const String& t) { return u"\"" + t + u"\""; }
}  // namespace

void ustanovit_svyaz(Svyaz7t2* s) { tekushchaya_svyaz = s ? s : &svyaz_po_umolchaniyu; }

// ---- settings table -----------------------------------------------------------------------------------------
namespace {

enum class Vid { Celoe, Sotye, Desyatye, Flag, Vybor, Parol };
enum class Kontrol { Edit, Check, Combo };

struct Ustavka {
  Kontrol kontrol;
  int n;  // the control's number
  Vid vid;
  int star, nov;  // register in the old and the new map; -1: not in the old map
  int oshibka_star, oshibka_nov;
  const char16_t* nadpis;
};

constexpr Ustavka kUstavki[] = {
    {Kontrol::Edit, 1, Vid::Celoe, 0, 3, 1, 1, u"П01 - Величина трансформаторов тока"},
    {Kontrol::Edit, 2, Vid::Celoe, 1, 4, 2, 2, u"П02 - Номинальное значение тока"},
    {Kontrol::Edit, 3, Vid::Celoe, 2, 5, 3, 3, u"П03 - Аварийное значение тока"},
    {Kontrol::Edit, 4, Vid::Celoe, 3, 6, 4, 4, u"П04 - Минимальное значение тока"},
    {Kontrol::Edit, 5, Vid::Celoe, 4, 7, 5, 5, u"П05 - Интегральное значение перегрузки"},
    {Kontrol::Edit, 6, Vid::Celoe, 5, 8, 6, 6, u"П06 - Длительность пусковых токов"},
    {Kontrol::Edit, 7, Vid::Celoe, 6, 9, 7, 7, u"П07 - Максимальное сетевое напряжение"},
    {Kontrol::Edit, 8, Vid::Celoe, 7, 10, 8, 8, u"П08 - Минимальное сетевое напряжение"},
    {Kontrol::Edit, 9, Vid::Celoe, 8, 11, 9, 9, u"П09 - Время гидроудара"},
    {Kontrol::Edit, 10, Vid::Sotye, 9, 12, 10, 10, u"П10 - Тип датчика давления"},
    {Kontrol::Edit, 11, Vid::Sotye, 10, 13, 11, 11, u"П11 - Нижние значения давления"},
    {Kontrol::Edit, 12, Vid::Sotye, 11, 14, 12, 12, u"П12 - Верхние значения давления"},
    {Kontrol::Edit, 13, Vid::Sotye, 12, 15, 13, 13, u"П13 - Тип датчика уровня"},
    {Kontrol::Edit, 14, Vid::Desyatye, 13, 16, 14, 14, u"П14 - Нижний уровень датчика уровня"},
    {Kontrol::Edit, 15, Vid::Desyatye, 14, 17, 15, 15, u"П15 - Верхний уровень датчика уровня"},
    {Kontrol::Check, 1, Vid::Flag, 15, 18, 0, 0, u"П16 - Статус  ДСХ (пассивный/активный)"},
    {Kontrol::Check, 2, Vid::Flag, 16, 19, 0, 0, u"П17 - Статус ДВУ, ДНУ (пассивный/активный)"},
    {Kontrol::Check, 3, Vid::Flag, 17, 20, 0, 0, u"П18 - Статус датчика затопления (пассивный/активный)"},
    {Kontrol::Check, 4, Vid::Flag, 18, 21, 0, 0, u"П19 - Тип датчиков ДВУ и ДНУ:0-электропр. типа, 1-ЭКМ"},
    {Kontrol::Check, 5, Vid::Flag, 19, 22, 0, 0, u"П20 - Режим работы насоса: 0 - заполнение, 1 - осушение"},
    {Kontrol::Edit, 16, Vid::Celoe, 20, 23, 21, 21, u"П21 - Время перезапуска после останова по ДСХ "},
    {Kontrol::Edit, 17, Vid::Celoe, 21, 24, 22, 22, u"П22 - Количество перезапусков после авар. отк."},
    {Kontrol::Edit, 18, Vid::Celoe, 22, 25, 23, 23, u"П23 - Время до перезапуска"},
    {Kontrol::Edit, 19, Vid::Celoe, 23, 26, 24, 24, u"П24 - Время перезап. после останова по блокир.(м)"},
    {Kontrol::Edit, 20, Vid::Celoe, 24, 27, 25, 25, u"П25 - Задержка первого пуска"},
    {Kontrol::Edit, 21, Vid::Celoe, 25, 28, 26, 26, u"П26 - Вес импульса расходомера"},
    {Kontrol::Edit, 48, Vid::Celoe, 26, 29, 27, 27,
     u"П27 - Статус датчика обратного хода воды (\r\n0 – пассивный\r\n1 – срабатывание при включении насоса\r\n"
     u"2 – срабатывание при обнаружении)"},
    {Kontrol::Check, 7, Vid::Flag, 27, 30, 0, 0, u"П28 - Статус охранного шлейфа (пас/акт)"},
    {Kontrol::Combo, 1, Vid::Vybor, 28, 31, 29, 29, u"П29 - Статус входа \"Блокировка 1\""},
    {Kontrol::Combo, 2, Vid::Vybor, 29, 32, 30, 30, u"П30 - Статус входа \"Блокировка 2\""},
    {Kontrol::Check, 8, Vid::Flag, 30, 33, 0, 0, u"П31 - Режим по включению питания:0-не меняется;1-Стоп"},
    {Kontrol::Edit, 54, Vid::Celoe, 31, 34, 32, 32,
     u"П32 - Передаточное число счетчика электроэнергии\r\n (0-9999 имп/кВт*ч)"},
    {Kontrol::Edit, 22, Vid::Celoe, 32, 35, 33, 33, u"П33 - Задержка команды пуск по датчикам уровня"},
    {Kontrol::Edit, 49, Vid::Celoe, -1, 36, 34, 34, u"П34 - Макс. время следования импульсов расходомера"},
    {Kontrol::Edit, 50, Vid::Celoe, -1, 37, 35, 35, u"П35 - Макс. время следования импульсов обратного хода воды"},
    {Kontrol::Edit, 51, Vid::Celoe, -1, 38, 36, 36,
     u"П36 - Обнаружение обратного хода воды от расходомера\r\n0 – отключено\r\n1 – срабатывание при включении "
     u"насоса\r\n2 – срабатывание при обнаружении"},
    {Kontrol::Edit, 23, Vid::Celoe, 33, 0, 33, 37, u"Скорость обмена:0-2400,1-4800,2-9600,3-19200"},
    {Kontrol::Edit, 24, Vid::Celoe, 34, 1, 34, 38, u"Номер устройства по RS485"},
    {Kontrol::Edit, 25, Vid::Parol, 35, 2, 35, 39, u"Пароль - четырехразрядный числовой код"},
};

constexpr int kStarychRegistrov = 36, kNovychRegistrov = 39;

const char16_t* const kVybor[] = {u"Пассивный", u"Авария если замкнут", u"Авария если разомкнут",
                                  u"Блокировка если замкнут", u"Блокировка если разомкнут"};

const char16_t* const kStatistikaStroki[] = {u"Ток максимальный",         u"Ток минимальный",
                                             u"Интергральная сумма тока", u"Напряжение максимальное",
                                             u"Напряжение минимальное",   u"Давление максимальное",
                                             u"Давление минимальное",     u"Уровень максимальный",
                                             u"Уровень минимальный",      u"Охрана"};

const char16_t* const kOshibki[26] = {u"1. Ошибка по минимальному току по фазе А",
                                      u"2. Ошибка по минимальному току по фазе В",
                                      u"3. Ошибка по минимальному току по фазе С",
                                      u"4. Ошибка по аварийному току по фазе А",
                                      u"5. Ошибка по аварийному току по фазе В",
                                      u"6. Ошибка по аварийному току по фазе С",
                                      u"7. Ошибка по интегральной защите по фазе А",
                                      u"8. Ошибка по интегральной защите по фазе В",
                                      u"9. Ошибка по интегральной защите по фазе С",
                                      u"10. Пониженное напряжение по фазе А",
                                      u"11. Пониженное напряжение по фазе В",
                                      u"12. Пониженное напряжение по фазе С",
                                      u"13. Повышенное напряжение по фазе А",
                                      u"14. Повышенное напряжение по фазе В",
                                      u"15. Повышенное напряжение по фазе С",
                                      u"16. Нарушение чередования фаз",
                                      u"17. Ошибка сухого хода",
                                      u"18. Обратный ход воды",
                                      u"19. Ошибка датчиков уровня (ДНУ - сухой, а ДВУ - в воде)",
                                      u"20. Ошибка датчиков уровня (ДНУ и ДВУ замкнуты)",
                                      u"21. Ошибка датчика аварийного уровня",
                                      u"22. Обрыв датчика давления",
                                      u"23. Обрыв датчика уровня",
                                      u"24. Блокировка 1",
                                      u"25. Блокировка 2",
                                      u"26. Обратный ход воды (от счетчика воды)"};

// The page's fields and buttons at 96 PPI: a field 80 wide where no other width is given, and 21 high; a button 90
// wide.
namespace razmery {
constexpr int pole = 80, vysotaPolya = 21, knopka = 90;
}  // namespace razmery

// The pictures of the save and load buttons: a diskette and an open folder, on olive, the colour the buttons leave
// out (the bottom-left pixel names it). Drawn on a grid of 16 into a square of `razmer` pixels, so that a window drawn
// for a denser screen gets them as sharp and as much larger as its buttons.
void NarisovatZnachok(forms::TBitmap* b, bool sokhranit, int razmer = 16) {
  b->SetSize(razmer, razmer);
  forms::TCanvas* c = b->Canvas();
  auto k = [razmer](int v) { return (v * razmer + 8) / 16; };
  c->Pen()->SetWidth(std::max(1, razmer / 16));
  auto zalit = [c, k](forms::TColor cvet, int x1, int y1, int x2, int y2) {
    c->Brush()->SetColor(cvet);
    c->FillRect({k(x1), k(y1), k(x2), k(y2)});
  };
  auto mnogougolnik = [c, k](forms::TColor cvet, forms::TColor kontur, const std::vector<forms::TPoint>& tochki) {
    std::vector<forms::TPoint> na_setke;
    for (const forms::TPoint& t : tochki) na_setke.push_back({k(t.x), k(t.y)});
    c->Brush()->SetColor(cvet);
    c->Pen()->SetColor(kontur);
    c->Polygon(na_setke);
  };
  zalit(forms::clOlive, 0, 0, 16, 16);
  if (sokhranit) {
    mnogougolnik(forms::clNavy, forms::clBlack, {{1, 1}, {14, 1}, {14, 14}, {2, 14}, {1, 13}});
    zalit(forms::clWhite, 4, 2, 12, 8);     // the label
    zalit(forms::clSilver, 4, 10, 12, 14);  // the shutter
    zalit(forms::clNavy, 9, 11, 11, 13);    // its window
  } else {
    mnogougolnik(0x00389CC8, forms::clBlack, {{1, 3}, {5, 3}, {6, 4}, {12, 4}, {12, 13}, {1, 13}});  // the back
    mnogougolnik(0x0060D8F8, forms::clBlack, {{1, 13}, {4, 7}, {15, 7}, {12, 13}});                  // the front
  }
}

}  // namespace

// ---- the form -----------------------------------------------------------------------------------------------
void TForm9::ChangeScale(int M, int D) {
  forms::TForm::ChangeScale(M, D);
  // The pictures are drawn anew at the size the density gives them: a stretched 16-pixel picture blurs.
  for (std::size_t n = 1; n < sSpeedButton.size(); ++n)
    if (skin::TsSpeedButton* b = sSpeedButton[n]) {
      forms::TBitmap znachok;
      NarisovatZnachok(&znachok, rolBystroi[n] == Bystraya::Sokhranit, forms::MulDiv(b->Glyph()->Width(), M, D));
      b->SetGlyph(&znachok);
    }
}
TForm9::TForm9(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"Дилок7т2");
  // Opened from a tile of the main window: centred on it, clear of its caption and buttons.
  SetPosition(forms::TPosition::poMainFormCenter);
  postroit();
  OnCreate = [this](rtl::TObject* s) { FormCreate(s); };
  OnShow = [this](rtl::TObject* s) { FormShow(s); };
  OnKeyDown = [this](rtl::TObject* s, win::WORD& k, forms::TShiftState sh) { FormKeyDown(s, k, sh); };
  // Esc closes it as it closes every other device window; the calibration keys, all held with Ctrl, still come.
  console::esc_zakryvaet(this, [this] { Close(); });
  console::zaregistrirovatOknoVida(console::kind::Dilok7T2, this);
  console::zaregistrirovat(static_cast<console::OknoDK72*>(this));
  zaregistrirovat_vid_DK72();
}

TForm9::~TForm9() {
  console::zaregistrirovatOknoVida(console::kind::Dilok7T2, nullptr);
  if (console::okna().Form9 == this) console::zaregistrirovat(static_cast<console::OknoDK72*>(nullptr));
  if (Form9 == this) Form9 = nullptr;
}

void TForm9::postroit() {
  SetClientSize(640, 520);
  sPageControl1 = new skin::TsPageControl(this);
  sPageControl1->SetParent(this);
  sPageControl1->SetBounds(0, 0, 640, 520);
  sPageControl1->SetAlign(forms::TAlign::alClient);  // the pages follow the window's size
  tabUstavki = sozdatStranicu(u"Уставки");
  tabStatistika = sozdatStranicu(u"Статистика");
  tabSchetchiki = sozdatStranicu(u"Счётчики");
  tabUpravlenie = sozdatStranicu(u"Управление");
  tabYustirovka = sozdatStranicu(u"Юстировка");
  tabYustirovka->SetHint(u"Сохранить");
  postroitUstavki();
  postroitStatistiku();
  postroitSchetchiki();
  postroitUpravlenie();
  postroitYustirovku();
  sPageControl1->SetActivePage(tabYustirovka);

  OpenDialog1 = new forms::TOpenDialog(this);
  SaveDialog1 = new forms::TSaveDialog(this);
  for (forms::TOpenDialog* d : {OpenDialog1, static_cast<forms::TOpenDialog*>(SaveDialog1)}) {
    d->SetFilter(u"txt|*.txt");
    d->SetDefaultExt(u"txt");
  }
}

skin::TsTabSheet* TForm9::sozdatStranicu(const char16_t* caption) {
  auto* t = new skin::TsTabSheet(this);
  t->SetPageControl(sPageControl1);
  t->SetCaption(caption);
  return t;
}

skin::TsButton* TForm9::sozdatKnopku(forms::TWinControl* parent, int n, const char16_t* caption, int x, int y,
                                     void (TForm9::*h)(rtl::TObject*)) {
  return sButton[n] =
             knopka(parent, caption, x, y, razmery::knopka, kVysotaKnopki, [this, h, n] { (this->*h)(sButton[n]); });
}

void TForm9::sozdatBystruyu(forms::TWinControl* parent, int n, Bystraya rol, int x, int y,
                            void (TForm9::*h)(rtl::TObject*)) {
  auto* b = new skin::TsSpeedButton(this);
  b->SetParent(parent);
  b->SetBounds(x, y, 25, 25);
  if (rol == Bystraya::Otkryt) b->SetHint(u"Открыть");
  forms::TBitmap znachok;
  NarisovatZnachok(&znachok, rol == Bystraya::Sokhranit);
  b->SetGlyph(&znachok);
  b->OnClick = [this, h](rtl::TObject* s) { (this->*h)(s); };
  sSpeedButton[n] = b;
  rolBystroi[n] = rol;
}

skin::TsPanel* TForm9::sozdatPanelKnopok(forms::TWinControl* stranica) {
  auto* p = new skin::TsPanel(this);
  p->SetParent(stranica);
  p->SetAlign(forms::TAlign::alBottom);
  p->SetHeight(40);
  return p;
}

skin::TsScrollBox* TForm9::sozdatKorobkuPolei(forms::TWinControl* stranica) {
  auto* box = new skin::TsScrollBox(this);
  box->SetParent(stranica);
  box->SetAlign(forms::TAlign::alClient);
  box->SetTabOrder(0);  // Tab reaches the fields before the buttons below them
  return box;
}

namespace {
// A block of the page's columns: the controls given, which stay together in one column.
void blok(forms::TFlowLayout& stolbcy, const std::vector<forms::TControl*>& controls) {
  stolbcy.Block();
  for (forms::TControl* c : controls) stolbcy.Item(c);
}
}  // namespace

// "Уставки": one row per setting in a scroll box, the buttons below. The rows stand in columns where the page is
// wide enough (placed at every layout, see forms::TFlowLayout).
void TForm9::postroitUstavki() {
  auto* niz = sozdatPanelKnopok(tabUstavki);
  sozdatBystruyu(niz, 3, Bystraya::Sokhranit, 8, 8, &TForm9::sSpeedButton3Click);
  sozdatBystruyu(niz, 4, Bystraya::Otkryt, 36, 8, &TForm9::sSpeedButton4Click);
  sozdatKnopku(niz, 1, u"Прочитать", 420, 8, &TForm9::sButton1Click);
  sozdatKnopku(niz, 2, u"Установить", 520, 8, &TForm9::sButton2Click);
  auto* box = sozdatKorobkuPolei(tabUstavki);
  int y = 4;
  for (const Ustavka& u : kUstavki) {
    const std::u16string_view tekst(u.nadpis);
    const int strok = 1 + static_cast<int>(std::count(tekst.begin(), tekst.end(), u'\n'));
    if (u.kontrol == Kontrol::Check) {
      auto* c = new skin::TsCheckBox(this);
      c->SetParent(box);
      c->SetBounds(8, y, 560, 20);
      c->SetCaption(u.nadpis);
      sCheckBox[u.n] = c;
      blok(stolbcyUstavok, {c});
    } else {
      forms::TControl* l = nadpis(box, u.nadpis, 8, y, 420, 16 * strok);
      if (u.kontrol == Kontrol::Edit) {
        sEdit[u.n] = pole_vvoda(box, 440, y, razmery::pole, razmery::vysotaPolya);
        blok(stolbcyUstavok, {l, sEdit[u.n]});
      } else {
        auto* cb = new skin::TsComboBox(this);
        cb->SetParent(box);
        cb->SetBounds(440, y, 170, 21);
        cb->SetStyle(forms::TComboBoxStyle::csDropDownList);
        for (const char16_t* t : kVybor) cb->Items()->Add(t);
        (u.n == 1 ? sComboBox1 : sComboBox2) = cb;
        blok(stolbcyUstavok, {l, cb});
      }
    }
    y += 16 * strok + 10;
  }
  stolbcyUstavok.AssignTo(box);
}

// "Статистика": the values under their phases' headings, the error register, the error buffer: three blocks.
void TForm9::postroitStatistiku() {
  auto* niz = sozdatPanelKnopok(tabStatistika);
  sozdatKnopku(niz, 3, u"Прочитать", 420, 8, &TForm9::sButton3Click);
  sozdatKnopku(niz, 4, u"Очистить", 520, 8, &TForm9::sButton4Click);
  auto* box = sozdatKorobkuPolei(tabStatistika);
  std::vector<forms::TControl*> znacheniya{nadpis(box, u"А", 260, 4, 80, 16), nadpis(box, u"В", 350, 4, 80, 16),
                                           nadpis(box, u"С", 440, 4, 80, 16)};
  for (int r = 0, v = 0; r < 10; ++r) {
    znacheniya.push_back(nadpis(box, kStatistikaStroki[r], 8, 24 + 26 * r, 240, 16));
    for (int c = 0; c < (r < 5 ? 3 : 1); ++c, ++v)
      znacheniya.push_back(statEdit[v] =
                               pole_vvoda(box, 260 + 90 * c, 24 + 26 * r, razmery::pole, razmery::vysotaPolya));
  }
  gbOshibki = new skin::TsGroupBox(this);
  gbOshibki->SetParent(box);
  gbOshibki->SetBounds(8, 290, 580, 26 * 20 + 24);
  gbOshibki->SetCaption(u"Регистр ошибок");
  gbOshibki->SetEnabled(false);
  for (int k = 0; k < 26; ++k) {
    auto* c = new skin::TsCheckBox(this);
    c->SetParent(gbOshibki);
    c->SetBounds(8, 20 + 20 * k, 560, 18);
    c->SetCaption(kOshibki[k]);
    oshibkaBox[k] = c;
  }
  forms::TControl* bufer = nadpis(box, u"Буфер ошибок", 8, 300 + 26 * 20 + 24, 200, 16);
  lbBufer = new skin::TsListBox(this);
  lbBufer->SetParent(box);
  lbBufer->SetBounds(8, 320 + 26 * 20 + 24, 580, 200);
  blok(stolbcyStatistiki, znacheniya);
  blok(stolbcyStatistiki, {gbOshibki});
  blok(stolbcyStatistiki, {bufer, lbBufer});
  stolbcyStatistiki.AssignTo(box);
}

void TForm9::postroitSchetchiki() {
  // Two groups, water and motor hours, then energy: two rows of a caption and its field, and the group's buttons.
  struct Gruppa {
    const char16_t* nadpis[2];
    int pole[2];
    int knopka[2];
    void (TForm9::*h[2])(rtl::TObject*);
  };
  static const Gruppa gruppy[] = {
      {{u"Значение счетчика воды куб.м", u"Значение счетчика моточасов (сек)"},
       {46, 47},
       {5, 6},
       {&TForm9::sButton5Click, &TForm9::sButton6Click}},
      {{u"Значение счетчика электроэнергии в КВт*ч", u"Записать значение. (целое число) "},
       {52, 53},
       {12, 13},
       {&TForm9::sButton12Click, &TForm9::sButton13Click}},
  };
  for (int g = 0; g < 2; ++g) {
    const int y = 12 + 120 * g;
    for (int r = 0; r < 2; ++r) {
      nadpis(tabSchetchiki, gruppy[g].nadpis[r], 8, y + 30 * r, 300, 16);
      sEdit[gruppy[g].pole[r]] = pole_vvoda(tabSchetchiki, 320, y - 2 + 30 * r, 120, razmery::vysotaPolya);
    }
    sozdatKnopku(tabSchetchiki, gruppy[g].knopka[0], u"Прочитать", 320, y + 58, gruppy[g].h[0]);
    sozdatKnopku(tabSchetchiki, gruppy[g].knopka[1], u"Установить", 420, y + 58, gruppy[g].h[1]);
  }
}

void TForm9::postroitUpravlenie() {
  sozdatKnopku(tabUpravlenie, 8, u"Пуск", 20, 20, &TForm9::sButton8Click);
  sozdatKnopku(tabUpravlenie, 9, u"Стоп", 120, 20, &TForm9::sButton9Click);
  sozdatKnopku(tabUpravlenie, 7, u"Авто.реж", 220, 20, &TForm9::sButton7Click);
  // Two-word captions take a wider face, which a skinned button would otherwise break into two lines.
  sozdatKnopku(tabUpravlenie, 10, u"Сброс аварий", 20, 60, &TForm9::sButton10Click)->SetWidth(104);
  sozdatKnopku(tabUpravlenie, 11, u"Полный сброс", 134, 60, &TForm9::sButton11Click)->SetWidth(104);
}

// "Юстировка": the fields in a scroll box above the bar of buttons, as on "Уставки". Laid straight on the page, the
// bar would stand over the rows the page scrolls under it, and the last coefficients could never be seen.
void TForm9::postroitYustirovku() {
  sPanel4 = sozdatPanelKnopok(tabYustirovka);
  auto* box = sozdatKorobkuPolei(tabYustirovka);
  nadpis(box, u"Зона нечувствительности (I,U) %", 8, 12, 300, 16);
  sEdit[65] = pole_vvoda(box, 320, 10, razmery::pole, razmery::vysotaPolya);
  sozdatKnopku(box, 16, u"Прочитать", 410, 8, &TForm9::sButton16Click);
  sozdatKnopku(box, 17, u"Установить", 510, 8, &TForm9::sButton17Click);
  static constexpr const char16_t* kAvto[] = {u"Провести автоюстировку по \r\nэталонному току 0мА (оба канала)",
                                              u"Провести автоюстировку по \r\nэталонному току 20мА  уровня",
                                              u"Провести автоюстировку по \r\nэталонному току 20мА  давления"};
  static constexpr void (TForm9::*kAvtoH[])(rtl::TObject*) = {&TForm9::sButton18Click, &TForm9::sButton19Click,
                                                              &TForm9::sButton20Click};
  for (int i = 0; i < 3; ++i) {
    nadpis(box, kAvto[i], 8, 44 + 36 * i, 300, 32);
    sozdatKnopku(box, 18 + i, u"Пуск", 320, 46 + 36 * i, kAvtoH[i]);
  }
  static constexpr const char16_t* kKoef[] = {u"Юстировочный коэф. Ток А",
                                              u"Юстировочный коэф. Ток В",
                                              u"Юстировочный коэф. Ток С",
                                              u"Юстировочный коэф. Напряжение А",
                                              u"Юстировочный коэф. Напряжение В",
                                              u"Юстировочный коэф. Напряжение С",
                                              u"Юстировочный коэф. Давление.",
                                              u"Юстировочный коэф. Уровень.",
                                              u"Смещение нуля. Порт А. (Ток, давление)",
                                              u"Смещение нуля. Порт В.(Напряж., уровень)"};
  for (int k = 0; k < 10; ++k) {
    nadpis(box, kKoef[k], 8, 160 + 26 * k, 300, 16);
    sEdit[55 + k] = pole_vvoda(box, 320, 158 + 26 * k, razmery::pole, razmery::vysotaPolya);
  }
  sozdatBystruyu(sPanel4, 1, Bystraya::Sokhranit, 8, 8, &TForm9::sSpeedButton1Click);
  sozdatBystruyu(sPanel4, 2, Bystraya::Otkryt, 36, 8, &TForm9::sSpeedButton2Click);
  sozdatKnopku(sPanel4, 14, u"Прочитать", 420, 8, &TForm9::sButton14Click);
  sozdatKnopku(sPanel4, 15, u"Установить", 520, 8, &TForm9::sButton15Click);
}

void TForm9::FormCreate(rtl::TObject*) {
  SetKeyPreview(true);
  icnt = 1;
}

void TForm9::pokazat_rezhim_yustirovki() {
  sPanel4->SetVisible(rezhim_yustirovki);
  for (int n = 16; n <= 20; ++n) sButton[n]->SetVisible(rezhim_yustirovki);
}

void TForm9::ochistit_polya() {
  for (skin::TsEdit* e : sEdit)
    if (e) e->SetText(String());
  for (skin::TsCheckBox* c : sCheckBox)
    if (c) c->SetChecked(false);
  sComboBox1->SetItemIndex(-1);
  sComboBox2->SetItemIndex(-1);
  for (skin::TsEdit* e : statEdit) e->SetText(String());
  for (skin::TsCheckBox* c : oshibkaBox) c->SetChecked(false);
  lbBufer->Items()->Clear();
}

void TForm9::adresovat() {
  if (!svyaz().zanyat()) console::tip_adresata = console::kind::Dilok7T2;
}

void TForm9::FormShow(rtl::TObject*) {
  adresovat();
  nomer.clear();
  versia_DK72 = 0;
  const Integer i = console::vybrannoe_ustroistvo;
  // Deliberate: a selection that no longer names a record (a status has replaced the devices since) shows the page with
  // no number and the old map rather than raising out of the show, which would leave the page half emptied.
  if (i >= 0 && i < console::spisok_ustroistv.Count()) {
    const console::zapis_ustroistva& u = console::ustroistvo(i);
    nomer = u.nomer.str();
    versia_DK72 = rtl::StrToIntDef(poluchit_parametr(u.id, 35), 0);
  }
  ochistit_polya();
  // The settings that only the new register map holds are open for a unit that has them and closed for an older
  // one from the showing on, not from the first read: else they kept the state the unit shown before left them in.
  for (const Ustavka& u : kUstavki)
    if (u.star < 0) sEdit[u.n]->SetEnabled(!staraya_karta());
  Komanda = zapros::Net;
  pokazat_rezhim_yustirovki();
}

// ---- requests -----------------------------------------------------------------------------------------------
String TForm9::telefon() const { return poluchit_parametr(1, 0); }

namespace {
// Whether the page has a unit number to address. Without one nothing is sent and no request is noted: the address
// would be 0, the line's broadcast, which every unit on it takes.
bool est_nomer(const String& nomer) {
  Integer a = 0;
  return rtl::TryStrToInt(nomer, a);
}
}  // namespace

void TForm9::otpravit(Integer kod, const String& kadr, Integer deistvie, bool kod_bez_telefona) {
  if (!est_nomer(nomer)) return;
  const Integer prezhnii = Komanda;
  if (kod_bez_telefona) Komanda = kod;
  const String tel = telefon();
  if (tel.empty()) return;
  Komanda = kod;
  if (deistvie == console::deistviya::Komanda) console::podgotovlennaya_komanda = u"!#" + kadr;
  if (!svyaz().nabor_nomera(tel, deistvie)) Komanda = prezhnii;
}

String TForm9::zapros_ustavok(Integer adres) const {
  return modbus::kadr_chteniya(adres, 3, 0, staraya_karta() ? kStarychRegistrov : kNovychRegistrov);
}
String TForm9::zapros_yustirovki(Integer adres) const {
  return modbus::kadr_chteniya(adres, 3, staraya_karta() ? 44 : 68, 10);
}
String TForm9::kadr_zapisi(int registr, Integer znachenie) const {
  return modbus::kadr_zapisi(rtl::StrToIntDef(nomer, 0), registr, znachenie);
}

namespace {
Integer adres(const String& nomer) { return rtl::StrToIntDef(nomer, 0); }
}  // namespace

void TForm9::sButton1Click(rtl::TObject*) {
  if (telefon().empty()) return;
  adresovat();
  otpravit(zapros::ChtenieUstavok, zapros_ustavok(adres(nomer)));
}

void TForm9::sButton3Click(rtl::TObject*) {
  otpravit(zapros::Statistika, modbus::kadr_chteniya(adres(nomer), 4, 36, 32), console::deistviya::Komanda, true);
}
void TForm9::sButton5Click(rtl::TObject*) {
  otpravit(zapros::Schetchiki, modbus::kadr_chteniya(adres(nomer), 4, 10, 4), console::deistviya::Komanda, true);
}
void TForm9::sButton12Click(rtl::TObject*) {
  otpravit(zapros::Energiya, modbus::kadr_chteniya(adres(nomer), 4, 68, 2), console::deistviya::Komanda, true);
}

void TForm9::komanda_upravleniya(Integer kod, int registr_star, int registr_nov, Integer znachenie) {
  otpravit(kod, kadr_zapisi(staraya_karta() ? registr_star : registr_nov, znachenie), console::deistviya::Komanda,
           true);
}
// Deliberate: clearing the statistics is a one-register write like the commands below, so it sets its request code
// before the telephone test as they do; the rule for the press names neither group for it, and without a telephone
// nothing is sent and no reply comes to route, so either reading shows the same.
void TForm9::sButton4Click(rtl::TObject*) { komanda_upravleniya(zapros::OchistkaStatistiki, 58, 58, 1); }
void TForm9::sButton7Click(rtl::TObject*) { komanda_upravleniya(zapros::Avto, 57, 81, 0); }
void TForm9::sButton8Click(rtl::TObject*) { komanda_upravleniya(zapros::Pusk, 57, 81, 3); }
void TForm9::sButton9Click(rtl::TObject*) { komanda_upravleniya(zapros::Stop, 57, 81, 2); }
void TForm9::sButton10Click(rtl::TObject*) { komanda_upravleniya(zapros::SbrosAvarii, 59, 83, 0); }
void TForm9::sButton11Click(rtl::TObject*) { komanda_upravleniya(zapros::PolnyiSbros, 59, 83, 1); }

void TForm9::sButton16Click(rtl::TObject*) {
  otpravit(zapros::ChtenieZony, modbus::kadr_chteniya(adres(nomer), 3, 86, 1));
}
void TForm9::sButton17Click(rtl::TObject*) {
  if (telefon().empty()) return;
  Integer v = 0;
  if (!rtl::TryStrToInt(rtl::Trim(sEdit[65]->Text()), v) || !v_registr(v)) {
    forms::ShowMessage(u"Ошибка. ЗОНА НЕЧУВСТВИТЕЛЬНОСТИ");
    fokus_na(sEdit[65]);
    return;
  }
  otpravit(zapros::ZapisZony, kadr_zapisi(86, v));
}
void TForm9::avtoyustirovka(Integer kod, int registr) {
  otpravit(kod, modbus::kadr_chteniya(adres(nomer), 3, registr, 1));
}
void TForm9::sButton18Click(rtl::TObject*) { avtoyustirovka(zapros::Avto0, 80); }
void TForm9::sButton19Click(rtl::TObject*) { avtoyustirovka(zapros::Avto20Uroven, 79); }
void TForm9::sButton20Click(rtl::TObject*) { avtoyustirovka(zapros::Avto20Davlenie, 78); }

void TForm9::sButton14Click(rtl::TObject*) {
  for (int n = 55; n <= 65; ++n) sEdit[n]->SetText(String());
  otpravit(zapros::ChtenieYustirovki, zapros_yustirovki(adres(nomer)));
}

void TForm9::sButton15Click(rtl::TObject*) {
  for (int k = 0; k < 10; ++k) {
    Integer v = 0;
    if (!rtl::TryStrToInt(rtl::Trim(sEdit[55 + k]->Text()), v) || !v_registr(v)) {
      forms::ShowMessage(u"Ошибка");
      fokus_na(sEdit[55 + k]);
      return;
    }
    novye_koef_yustirovki[k] = v;
  }
  zapisat_yustirovku();
}

void TForm9::zapisat_yustirovku() {
  const String kadr = modbus::kadr_zapisi_blok(adres(nomer), staraya_karta() ? 44 : 68, novye_koef_yustirovki);
  otpravit(zapros::ZapisYustirovki, kadr, console::deistviya::Komanda, true);
}

// ---- settings -----------------------------------------------------------------------------------------------
String TForm9::zamenit_razdelitel(const String& tekst) {
  String s = tekst;
  const char16_t r = rtl::FormatSettings().DecimalSeparator;
  for (char16_t& c : s)
    if (c == u'.' || c == u',') c = r;
  return s;
}

void TForm9::oshibka_ustavki(int nomer_oshibki, forms::TWinControl* pole) {
  oshibka_vvoda(u"Ошибка уставки № " + IntToStr(nomer_oshibki), pole);
}

void TForm9::prinyat_ustavki(const String& otvet) {
  otvet_ustavok = otvet;
  const int n = staraya_karta() ? kStarychRegistrov : kNovychRegistrov;
  for (int i = 0; i < n; ++i)
    ustavki_DK72[i] = IntToStr(static_cast<Integer>(static_cast<std::int16_t>(modbus::registr(otvet, i))));
}

void TForm9::Razbor_UST(const String& otvet) {
  prinyat_ustavki(otvet);
  svyaz().otboi();
  pokazat_ustavki();
}

void TForm9::pokazat_ustavki() {
  const bool star = staraya_karta();
  for (const Ustavka& u : kUstavki) {
    const int r = star ? u.star : u.nov;
    if (r < 0) {
      sEdit[u.n]->SetText(String());
      sEdit[u.n]->SetEnabled(false);
      continue;
    }
    const String& t = ustavki_DK72[r];
    const Integer v = rtl::StrToIntDef(t, 0);
    switch (u.vid) {
      case Vid::Celoe: sEdit[u.n]->SetText(t); break;
      case Vid::Sotye: sEdit[u.n]->SetText(desyatichnoe(v, 100)); break;
      case Vid::Desyatye: sEdit[u.n]->SetText(desyatichnoe(v, 10)); break;
      case Vid::Flag: sCheckBox[u.n]->SetChecked(t != u"0"); break;
      case Vid::Vybor: (u.n == 1 ? sComboBox1 : sComboBox2)->SetItemIndex(v >= 0 && v <= 4 ? v : -1); break;
      case Vid::Parol:
        sEdit[u.n]->SetText(t.size() >= 1 && t.size() <= 4 ? String(4 - t.size(), u'0') + t : String());
        break;
    }
    if (u.kontrol == Kontrol::Edit) sEdit[u.n]->SetEnabled(true);
  }
}

void TForm9::sButton2Click(rtl::TObject*) {
  const bool star = staraya_karta();
  std::vector<const Ustavka*> poryadok;
  for (const Ustavka& u : kUstavki)
    if ((star ? u.star : u.nov) >= 0) poryadok.push_back(&u);
  std::sort(poryadok.begin(), poryadok.end(), [star](const Ustavka* a, const Ustavka* b) {
    return (star ? a->star : a->nov) < (star ? b->star : b->nov);
  });
  for (const Ustavka* u : poryadok) {
    rtl::Int64 v = 0;
    bool ok = true;
    switch (u->vid) {
      case Vid::Celoe:
      case Vid::Parol: {
        Integer i = 0;
        ok = rtl::TryStrToInt(rtl::Trim(sEdit[u->n]->Text()), i);
        v = i;
        break;
      }
      case Vid::Sotye:
      case Vid::Desyatye: {
        double d = 0;
        // Deliberate: bounded before it is scaled and rounded, so that the rounding stays within a whole number.
        ok = rtl::TryStrToFloat(zamenit_razdelitel(rtl::Trim(sEdit[u->n]->Text())), d) && std::abs(d) < 1e9;
        if (ok) v = rtl::Round(d * (u->vid == Vid::Sotye ? 100 : 10));
        break;
      }
      case Vid::Flag: v = sCheckBox[u->n]->Checked() ? 1 : 0; break;
      case Vid::Vybor:
        v = (u->n == 1 ? sComboBox1 : sComboBox2)->ItemIndex();
        ok = v >= 0;
        break;
    }
    if (!ok || !v_registr(v)) {
      oshibka_ustavki(star ? u->oshibka_star : u->oshibka_nov,
                      u->kontrol == Kontrol::Combo
                          ? static_cast<forms::TWinControl*>(u->n == 1 ? sComboBox1 : sComboBox2)
                          : sEdit[u->n]);
      return;
    }
    novye_ustavki_DK72[star ? u->star : u->nov] = static_cast<Integer>(v);
  }
  zapisat_ustavki();
}

void TForm9::zapisat_ustavki() {
  const int n = staraya_karta() ? kStarychRegistrov : kNovychRegistrov;
  const String kadr = modbus::kadr_zapisi_blok(adres(nomer), 0, std::span<const Integer>(novye_ustavki_DK72.data(), n));
  adresovat();
  otpravit(zapros::ZapisUstavok, kadr, console::deistviya::Komanda, true);
}

// ---- statistics and meters ----------------------------------------------------------------------------------
void TForm9::razbor_statistiki(const String& otvet) {
  Statistika7t2& s = statistika_DK72;
  for (int i = 0; i < 20; ++i) s.znacheniya[i] = modbus::registr(otvet, i);
  for (int j = 0; j < 20; ++j) {
    // two codes per register, high byte first
    s.bufer[j] = static_cast<Integer>(modbus::pole(otvet, 9 + 80 + 2 * static_cast<std::size_t>(j), 2));
  }
  s.oshibki_mladshie = Copy(console::v_dvoichnyi_kod(modbus::registr(otvet, 30)), 1, 16);
  s.oshibki_starshie = Copy(console::v_dvoichnyi_kod(modbus::registr(otvet, 31)), 1, 16);
  svyaz().otboi();
  pokazat_statistiku();
}

void TForm9::pokazat_statistiku() {
  const Statistika7t2& s = statistika_DK72;
  for (int i = 0; i < 19; ++i) statEdit[i]->SetText(desyatichnoe(s.znacheniya[i], i == 15 || i == 16 ? 100 : 10));
  statEdit[19]->SetText(s.znacheniya[19] == 1 ? u"Открыто" : u"Закрыто");
  for (int k = 0; k < 26; ++k) {
    const String& slovo = k < 16 ? s.oshibki_mladshie : s.oshibki_starshie;
    const int bit = k < 16 ? k : k - 16;
    const std::size_t poz = slovo.size() - 1 - bit;  // binary digits, most significant first
    oshibkaBox[k]->SetChecked(poz < slovo.size() && slovo[poz] != u'0');
  }
  lbBufer->Items()->Clear();
  for (Integer kod : s.bufer)
    if (kod != 0) lbBufer->Items()->Add(tekst_avarii(kod));
}

void TForm9::razbor_schetchikov(const String& otvet) {
  for (int m = 0; m < 2; ++m) schetchiki_DK72[m] = static_cast<Integer>(modbus::dvoinoi_registr(otvet, 2 * m));
  svyaz().otboi();
  sEdit[46]->SetText(IntToStr(schetchiki_DK72[0]));
  sEdit[47]->SetText(IntToStr(schetchiki_DK72[1]));
}

void TForm9::razbor_elektroenergii(const String& otvet) {
  schetchiki_DK72[2] = static_cast<Integer>(modbus::dvoinoi_registr(otvet, 0));
  svyaz().otboi();
  sEdit[52]->SetText(desyatichnoe(schetchiki_DK72[2], 100));
}

void TForm9::postavit_v_ochered(std::array<String, 4>& q, int& n, int registr, std::uint32_t znachenie) {
  q[n++] = u"!#" + kadr_zapisi(registr, static_cast<Integer>(znachenie & 0xFFFF));
  q[n++] = u"!#" + kadr_zapisi(registr + 1, static_cast<Integer>(znachenie >> 16));
}

void TForm9::otpravit_ochered(const std::array<String, 4>& q, int n) {
  if (!est_nomer(nomer)) return;  // the queue of the call under way stays as it is
  // The queue indices are shared with the transfers of the Дилок 7Т and ЦИРН16 windows: while a call is under
  // way (perhaps sending one of those queues, or this one) they stay as that call needs them, and the link
  // refuses the dial.
  if (!svyaz().zanyat()) {
    ochered_DK72 = q;
    console::nomer_v_ocheredi = 0;
    console::posledni_v_ocheredi = n - 1;
  }
  otpravit(zapros::Ochered, String(), console::deistviya::KadrDK7_2);
}

void TForm9::sButton6Click(rtl::TObject*) {
  // A typed -999999 is the value that stands for a field that does not convert: never written.
  constexpr Integer kNeChislo = -999999;
  std::array<String, 4> q;
  int n = 0;
  for (int m = 0; m < 2; ++m) {
    Integer v = 0;
    if (!rtl::TryStrToInt(rtl::Trim(sEdit[46 + m]->Text()), v) || v == kNeChislo || v == schetchiki_DK72[m]) continue;
    postavit_v_ochered(q, n, (staraya_karta() ? 40 : 64) + 2 * m, static_cast<std::uint32_t>(v));
  }
  if (n > 0) otpravit_ochered(q, n);
}

void TForm9::sButton13Click(rtl::TObject*) {
  Integer v = 0;
  const bool chislo = rtl::TryStrToInt(rtl::Trim(sEdit[53]->Text()), v);
  // The unit keeps the hundredths as a signed 32-bit value and the page reads them back so.
  const rtl::Int64 sotye = rtl::Int64(v) * 100;
  if (!chislo || sotye < std::numeric_limits<Integer>::min() || sotye > std::numeric_limits<Integer>::max()) {
    forms::ShowMessage(u"Ошибка. Счетчик электроэнергии");
    fokus_na(sEdit[53]);
    return;
  }
  if (sotye == schetchiki_DK72[2]) return;
  std::array<String, 4> q;
  int n = 0;
  postavit_v_ochered(q, n, 84, static_cast<std::uint32_t>(sotye));
  otpravit_ochered(q, n);
}

void TForm9::Peredacha_ustavok_DK7_2() {
  const Integer i = console::nomer_v_ocheredi;
  // Deliberate: the index is shared with the other windows' queues, which run longer than this one's four entries: past
  // them there is nothing of this page's to send, and reading on would leave the array.
  if (i < 0 || i >= static_cast<Integer>(ochered_DK72.size())) return;
  console::tekushchaya_stroka = rtl::StringToAnsi(ochered_DK72[i]);
  svyaz().pered_com();
}

// ---- calibration --------------------------------------------------------------------------------------------
void TForm9::razbor_zony(const String& otvet) {
  sEdit[65]->SetText(IntToStr(modbus::registr(otvet, 0)));
  svyaz().otboi();
}

void TForm9::prinyat_yustirovku(const String& otvet) {
  otvet_yustirovki = otvet;
  for (int k = 0; k < 10; ++k) koef_yustirovki[k] = modbus::registr(otvet, k);
  pokazat_yustirovku();
}

void TForm9::razbor_yustirovki(const String& otvet) {
  prinyat_yustirovku(otvet);
  svyaz().otboi();
}

void TForm9::pokazat_yustirovku() {
  for (int k = 0; k < 10; ++k) sEdit[55 + k]->SetText(IntToStr(koef_yustirovki[k]));
}

void TForm9::FormKeyDown(rtl::TObject*, win::WORD& Key, forms::TShiftState Shift) {
  if (!Shift.Contains(forms::TShiftStateFlag::ssCtrl)) return;
  static constexpr char16_t kKod[] = u"RTBNAS";
  const char16_t bukva = kKod[icnt - 1];
  if (Key != bukva && Key != (bukva | 0x20)) {
    icnt = 1;
    return;
  }
  if (icnt < 6) {
    ++icnt;
    return;
  }
  rezhim_yustirovki = true;
  pokazat_rezhim_yustirovki();
  icnt = 1;
}

// ---- dispatch -----------------------------------------------------------------------------------------------
namespace {

// The log line of the reply to a write, a command or an automatic calibration: replies the page does not parse.
String tekst_otveta(Integer kod) {
  const String dlya = u" для " + kImyaStroki;
  switch (kod) {
    case zapros::ZapisUstavok: return u"Записаны уставки ";
    case zapros::Pusk: return u"Команда " + v_kavychkah(u"Пуск") + dlya;
    case zapros::OchistkaStatistiki: return u"Команда " + v_kavychkah(u"Очистить статистику");
    case zapros::Stop: return u"Команда " + v_kavychkah(u"Стоп") + dlya;
    case zapros::SbrosAvarii: return u"Команда " + v_kavychkah(u"Сброс аварий") + dlya;
    case zapros::PolnyiSbros: return u"Команда " + v_kavychkah(u"Сброс") + dlya;
    case zapros::Avto: return u"Команда " + v_kavychkah(u"Автоматический режим") + dlya;
    case zapros::ZapisYustirovki: return u"Записаны параметры юстировки";
    case zapros::ZapisZony: return u"Записана " + v_kavychkah(u"Зона нечувствительности");
    case zapros::Avto0: return u"Проведена автоюстировка по эталонному току 0 Ма";
    case zapros::Avto20Uroven: return u"Проведена автоюстировка по эталонному току 20 Ма уровня";
    case zapros::Avto20Davlenie: return u"Проведена автоюстировка по эталонному току 20Ма  давления";
    default: return {};
  }
}

bool razbiraemyi(Integer kod) {  // the reads and the queue, whose replies the page acts on
  return kod == zapros::ChtenieUstavok || kod == zapros::Energiya || kod == zapros::Schetchiki ||
         kod == zapros::Statistika || kod == zapros::ChtenieYustirovki || kod == zapros::ChtenieZony ||
         kod == zapros::Ochered;
}

}  // namespace

void TForm9::RazbotOtveta(const String& otvet) {
  const String tekst = tekst_otveta(Komanda);
  if (tekst.empty() && !razbiraemyi(Komanda)) return;  // nothing pending: the reply is not ours to act on
  if (int kod = 0; modbus::iskluchenie(otvet, &kod)) {
    v_zhurnal(kImyaStroki + u" № " + nomer + u": устройство отклонило запрос, код ошибки " + IntToStr(kod));
    svyaz().otboi();
    return;
  }
  switch (Komanda) {
    case zapros::ChtenieUstavok: Razbor_UST(otvet); break;
    case zapros::Energiya: razbor_elektroenergii(otvet); break;
    case zapros::Schetchiki: razbor_schetchikov(otvet); break;
    case zapros::Statistika: razbor_statistiki(otvet); break;
    case zapros::ChtenieYustirovki: razbor_yustirovki(otvet); break;
    case zapros::ChtenieZony: razbor_zony(otvet); break;
    case zapros::Ochered:
      if (++console::nomer_v_ocheredi > console::posledni_v_ocheredi)
        svyaz().otboi();
      else
        Peredacha_ustavok_DK7_2();
      break;
    default: v_zhurnal(tekst); svyaz().otboi();
  }
}

// ---- reply files --------------------------------------------------------------------------------------------
void TForm9::sohranit(const String& otvet, const String& net_dannyh) {
  if (otvet.empty()) {
    win::MessageBeep(0x10);
    forms::ShowMessage(net_dannyh);
    return;
  }
  if (!SaveDialog1->Execute()) return;
  // A file replaced is replaced whole or not at all: a full disk leaves the earlier one as it was.
  const rtl::AnsiString t = rtl::StringToAnsi(otvet.substr(std::min<std::size_t>(2, otvet.size())));
  switch (rtl::WriteFileWhole(SaveDialog1->FileName(), t.data(), t.size())) {
    case rtl::TWholeWrite::wwWritten: break;
    case rtl::TWholeWrite::wwNotCreated:
      throw rtl::EFCreateError(u"Не удается создать файл " + SaveDialog1->FileName());
    case rtl::TWholeWrite::wwNotWritten: throw rtl::EWriteError(u"Ошибка записи в файл " + SaveDialog1->FileName());
  }
}

bool TForm9::zagruzit(int kolichestvo, const String& chto, String& otvet) {
  if (!OpenDialog1->Execute()) return false;
  std::ifstream f(rtl::StringToUtf8(OpenDialog1->FileName()), std::ios::binary);
  if (!f) throw rtl::EFOpenError(u"Не удается открыть файл " + OpenDialog1->FileName());
  // A saved reply is one the link took in, never longer than its buffer: only that much of the first line is read,
  // so that a file of any size (a picture chosen by mistake, a device) is refused at once, without holding it.
  std::string stroka(console::TForm2::kPredelBufera + 2, '\0');  // one character over the bound, and the end
  f.get(stroka.data(), static_cast<std::streamsize>(stroka.size()), '\n');
  stroka.resize(static_cast<std::size_t>(f.gcount()));
  if (auto cr = stroka.find('\r'); cr != std::string::npos) stroka.resize(cr);
  const bool dlinnee = stroka.size() > console::TForm2::kPredelBufera;
  const String prochitano = dlinnee ? String() : u"00" + rtl::AnsiToString(stroka);
  if (dlinnee || !modbus::polnyi_otvet_chteniya(prochitano, kolichestvo)) {
    win::MessageBeep(0x10);
    forms::ShowMessage(u"Файл не загружен: в нём нет ответа " + chto + u" из " + IntToStr(kolichestvo) +
                       u" регистров для прошивки " + (staraya_karta() ? u"ниже 27" : u"27 и выше") + u".");
    return false;
  }
  otvet = prochitano;
  return true;
}

void TForm9::sSpeedButton3Click(rtl::TObject*) { sohranit(otvet_ustavok, u"Нет уставок"); }
void TForm9::sSpeedButton1Click(rtl::TObject*) { sohranit(otvet_yustirovki, u"Нет данных юстировки"); }

void TForm9::sSpeedButton4Click(rtl::TObject*) {
  String otvet;
  if (!zagruzit(staraya_karta() ? kStarychRegistrov : kNovychRegistrov, u"с уставками", otvet)) return;
  prinyat_ustavki(otvet);
  pokazat_ustavki();
}

void TForm9::sSpeedButton2Click(rtl::TObject*) {
  String otvet;
  if (zagruzit(10, u"с юстировкой", otvet)) prinyat_yustirovku(otvet);
}

}  // namespace devices
