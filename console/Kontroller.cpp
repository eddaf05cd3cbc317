#include "console/Kontroller.h"

#include <string_view>

#include "console/Upravlenie_Spiskom.h"

namespace console {

namespace {

constexpr rtl::Integer kId = 1;  // the controller is always the first device of the model

bool estKontroller() {
  rtl::Integer i = naiti_po_id(kId);
  return i >= 0 && ustroistvo(i).tip == kind::LTR40;
}

// The text as it is: most are literals, which a status writes a dozen of, and need no string made of them.
void zapisat(rtl::Integer stroka, std::u16string_view tekst, rtl::Byte sostoyanie = 0) {
  zapisat_parametr(kId, stroka, tekst, sostoyanie);
}

// Seconds as hours:minutes:seconds without leading zeros; false for a text that is no count of seconds. Deliberate: a
// negative number is none either (it would show as "-1:-2:-5"): it empties the rows as a damaged one does.
bool motochasy(const rtl::String& tekst, rtl::String& vyhod) {
  rtl::Integer s;
  if (!rtl::TryStrToInt(tekst, s) || s < 0) return false;
  vyhod = rtl::IntToStr(s / 3600) + u":" + rtl::IntToStr(s % 3600 / 60) + u":" + rtl::IntToStr(s % 60);
  return true;
}

}  // namespace

void SozdatLTR(const rtl::String& telefon) {
  dobavit_ustroistvo(kind::LTR40, u"");
  zapisat(0, telefon);
  for (rtl::Integer r = 1; r <= 4; ++r) zapisat(r, u"н/д");
}

void TablLTR(rtl::Integer id) {
  static constexpr rtl::Integer poryadok[] = {3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  for (rtl::Integer r : poryadok) {
    rtl::Integer p = naiti_parametr(id, r);
    if (p < 0) continue;
    Pr_par row{};
    row.nazvanie = nazvaniya_strok_ltr[r];
    row.data = parametr(p).znachenie;
    row.avaria = parametr(p).sostoyanie;
    spisok_plitki.Add(&row);
  }
}

void SostoiynLTR40(const rtl::String& stroka, const rtl::String& vremya) {
  const rtl::String s = bez_cr(stroka);
  rtl::String t = vremya;
  if (t.empty()) {
    // A damaged time field is no time: the row and the time of the message's devices stay empty.
    t = vremya_iz_cifr(s, 7);
    vremya_kontrollera = t;
  }
  if (!estKontroller()) return;
  zapisat(3, t);
  const char16_t flagi = simvol(s, 5);
  if (flagi == u'0' || flagi == u'1') zapisat(4, u"Включена");
  if (flagi == u'2' || flagi == u'3') zapisat(4, u"Выключена");
  if (flagi == u'0' || flagi == u'2') zapisat(2, u"Закрыто", 0);
  if (flagi == u'1' || flagi == u'3') zapisat(2, u"Открыто", 1);
  // A line cut before the power flag says nothing about the power.
  if (const char16_t pitanie = simvol(s, 6)) pitanie == u'0' ? zapisat(1, u"Норма", 0) : zapisat(1, u"Авария", 1);
}

void SostoiynLTR40_CTRL(const rtl::String& stroka, const rtl::String&) {
  if (!estKontroller()) return;
  switch (simvol(bez_cr(stroka), 5)) {
    case u'0': return zapisat(6, u"Отключено");
    case u'2': return zapisat(6, u"Вкл. запрет датчика");
    case u'3': return zapisat(6, u"Вкл. нет запрета датчика");
    default: return zapisat(6, u"");
  }
}

void SostoiynLTR40_LEE(const rtl::String& stroka, const rtl::String&) {
  if (!estKontroller()) return;
  // Deliberate: a line cut before its flag says nothing about the transmission, as a cut status line says nothing of
  // power.
  const char16_t c = simvol(bez_cr(stroka), 4);
  zapisat(5, c == 0 ? u"" : c == u'0' ? u"Разрешена" : u"Запрещена");
}

void SostoiynLTR40_URPVEN(const rtl::String& stroka, const rtl::String&) {
  if (!estKontroller()) return;
  const rtl::String s = bez_cr(stroka);  // Deliberate: the line's end is no part of the level
  int p = rtl::Pos(rtl::String(u"u"), s);
  zapisat(7, p ? rtl::Copy(s, p + 1, 2) : rtl::String());
}

void SostoiynLTR40_MTH(const rtl::String& stroka, const rtl::String&) {
  if (!estKontroller()) return;
  const rtl::String s = rtl::Copy(bez_cr(stroka), 4, static_cast<int>(stroka.size()));
  const int p = rtl::Pos(rtl::String(u";"), s);
  rtl::String m1, m2;
  if (p == 0 || !motochasy(rtl::Copy(s, 1, p - 1), m1) ||
      !motochasy(rtl::Copy(s, p + 1, static_cast<int>(s.size())), m2))
    m1.clear(), m2.clear();
  zapisat(8, m1);
  zapisat(9, m2);
}

void SostoiynLTR40_OUT(const rtl::String& stroka, const rtl::String&) {
  if (!estKontroller()) return;
  rtl::Integer v;
  if (!rtl::TryStrToInt(rtl::Copy(bez_cr(stroka), 4, static_cast<int>(stroka.size())), v) || v < 0) return;
  // Bit 0 is output 1. (Reading digits of v_dvoichnyi_kod from the left would shift for numbers above 65535.)
  for (int vyhod = 0; vyhod < 8; ++vyhod) zapisat(10 + vyhod, (v >> vyhod) & 1 ? u"Замкнут" : u"Разомкнут");
}

}  // namespace console
