#include "console/Upravlenie_Spiskom.h"

#include <algorithm>

#include "console/DeviceKinds.h"

namespace console {

// Lookups scan the blocks directly: every status line writes each row of its device through them.
namespace {
template <class T, class Match>
rtl::Integer firstIndex(const TtdRecordList& list, Match match) {
  const std::span<const T> items = list.Items<const T>();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (match(items[i])) return static_cast<rtl::Integer>(i);
  return -1;
}
}  // namespace

rtl::Integer naiti_po_id(rtl::Integer id) {
  return firstIndex<zapis_ustroistva>(spisok_ustroistv, [id](const zapis_ustroistva& u) { return u.id == id; });
}

rtl::Integer naiti_ustroistvo(const rtl::String& nomer, rtl::Integer tip) {
  rtl::Integer i = firstIndex<zapis_ustroistva>(
      spisok_ustroistv, [&](const zapis_ustroistva& u) { return u.tip == tip && u.nomer.str() == nomer; });
  return i < 0 ? -1 : ustroistvo(i).id;
}

rtl::Integer naiti_parametr(rtl::Integer id, rtl::Integer nomer) {
  return firstIndex<zapis_parametra>(spisok_parametrov,
                                     [=](const zapis_parametra& p) { return p.id == id && p.parametr == nomer; });
}

rtl::String poluchit_parametr(rtl::Integer id, rtl::Integer nomer) {
  rtl::Integer i = naiti_parametr(id, nomer);
  return i < 0 ? rtl::String() : parametr(i).znachenie.str();
}

void zapisat_parametr(rtl::Integer id, rtl::Integer nomer, const rtl::String& tekst, rtl::Byte sostoyanie) {
  if (rtl::Integer i = naiti_parametr(id, nomer); i >= 0) {
    parametr(i).znachenie.set(tekst);
    parametr(i).sostoyanie = sostoyanie;
    return;
  }
  zapis_parametra p{};
  p.id = id;
  p.parametr = nomer;
  p.znachenie.set(tekst);
  p.sostoyanie = sostoyanie;
  spisok_parametrov.Add(&p);
}

void dobavit_ustroistvo(rtl::Integer tip, const rtl::String& nomer) {
  if (tip == kind::LTR40) {
    spisok_ustroistv.Clear();
    spisok_parametrov.Clear();
    schetchik_ustroistv = 0;
  }
  zapis_ustroistva u{};
  u.id = ++schetchik_ustroistv;
  u.tip = tip;
  u.nomer.set(nomer);
  spisok_ustroistv.Add(&u);
}

void udalit_parametry(rtl::Integer id) {
  if (id < 0) return;
  for (rtl::Integer i = spisok_parametrov.Count() - 1; i >= 0; --i)
    if (parametr(i).id == id) spisok_parametrov.Delete(i);
}

void udalit_ustroistva() {
  // Index 0 is kept only when it is the controller: before "Пуск" there is none, and a field device there
  // would otherwise outlive every status message.
  const rtl::Integer pervyi = spisok_ustroistv.Count() > 0 && ustroistvo(0).tip == kind::LTR40 ? 1 : 0;
  for (rtl::Integer i = spisok_ustroistv.Count() - 1; i >= pervyi; --i) {
    udalit_parametry(ustroistvo(i).id);
    spisok_ustroistv.Delete(i);
  }
}

rtl::String nazvanie_ustroistva(rtl::Integer index) {
  const zapis_ustroistva& u = ustroistvo(index);
  const DeviceKind* k = deviceKind(u.tip);
  return rtl::String(k ? k->nazvanie : u"") + u" - " + u.nomer.str();
}

void zapolnit_plitku(rtl::Integer index) {
  const zapis_ustroistva& u = ustroistvo(index);
  spisok_plitki.Clear();
  if (const DeviceKind* k = deviceKind(u.tip); k && k->Tabl) k->Tabl(u.id);
}

rtl::String stroka_do_cr(const rtl::String& tekst, int poz) {
  rtl::String ostatok = rtl::Copy(tekst, poz, static_cast<int>(tekst.size()));
  return ostatok.substr(0, ostatok.find(u'\r'));
}

rtl::String bez_cr(const rtl::String& stroka) {
  return !stroka.empty() && stroka.back() == u'\r' ? stroka.substr(0, stroka.size() - 1) : stroka;
}

char16_t simvol(const rtl::String& s, int poz) {
  return poz >= 1 && static_cast<std::size_t>(poz) <= s.size() ? s[poz - 1] : 0;
}

rtl::String v_dvoichnyi_kod(rtl::Integer v) {
  rtl::String cifry;
  for (; v > 0; v /= 2) cifry.insert(cifry.begin(), v % 2 ? u'1' : u'0');
  if (cifry.size() < 16) cifry.insert(0, 16 - cifry.size(), u'0');
  return cifry;
}

rtl::String vremya_iz_cifr(const rtl::String& s, int poz) {
  const rtl::String cifry = rtl::Copy(s, poz, 6);
  if (cifry.size() != 6 || !std::all_of(cifry.begin(), cifry.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return {};
  return cifry.substr(0, 2) + u":" + cifry.substr(2, 2) + u":" + cifry.substr(4, 2);
}

}  // namespace console
