#include "console/Upravlenie_Spiskom.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "console/DeviceKinds.h"

namespace console {

namespace {

// Where the records stand in the model's lists, by what the lookups ask for. A status message writes every row of
// every device through zapisat_parametr, and a tile reads every row of its device at each paint: a scan of the
// lists there would make a status cost as the square of its devices. Only the routines below add and delete
// records, and each keeps these in step with the lists.
//
// Each status deletes every device's rows and writes them again, some 600 to 1,800 of them: the rows' index is an
// open-addressed table in one block, which an emptying keeps, so that writing them again allocates nothing.
class IndeksParametrov {
 public:
  rtl::Integer find(std::uint64_t kluch) const {
    if (slots_.empty()) return -1;
    for (std::size_t i = mesto(kluch);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].index < 0) return -1;
      if (slots_[i].kluch == kluch) return slots_[i].index;
    }
  }
  // Keeps the index a key already has, as the first record with it is the one found.
  void emplace(std::uint64_t kluch, rtl::Integer index) {
    // At most half full, so that a probe meets an empty slot soon.
    if (2 * (count_ + 1) > slots_.size()) rasshirit();
    std::size_t i = mesto(kluch);
    for (; slots_[i].index >= 0; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i].kluch == kluch) return;
    slots_[i] = {kluch, index};
    ++count_;
  }
  void clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
  }

 private:
  struct Slot {
    std::uint64_t kluch = 0;
    rtl::Integer index = -1;  // -1: empty
  };
  // The key's first slot: its bits mixed by a multiplication, the top ones taken (the slots are a power of two).
  std::size_t mesto(std::uint64_t kluch) const {
    return std::size_t((kluch * 0x9E3779B97F4A7C15u) >> (64 - std::countr_zero(slots_.size())));
  }
  void rasshirit() {
    std::vector<Slot> starye(std::max<std::size_t>(64, slots_.size() * 2));
    starye.swap(slots_);
    count_ = 0;
    for (const Slot& s : starye)
      if (s.index >= 0) emplace(s.kluch, s.index);
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

IndeksParametrov indeks_parametrov;                               // device id and row: index in spisok_parametrov
std::unordered_map<std::u16string, rtl::Integer> indeks_nomerov;  // kind and number: index of the first such device

std::uint64_t kluch(rtl::Integer id, rtl::Integer nomer) {
  return std::uint64_t(std::uint32_t(id)) << 32 | std::uint32_t(nomer);
}

std::u16string kluch(rtl::Integer tip, const rtl::String& nomer) {
  std::u16string k{char16_t(std::uint32_t(tip) >> 16), char16_t(tip)};
  return k += nomer;
}

void pereschitat_indeksy() {
  indeks_parametrov.clear();
  indeks_nomerov.clear();
  const auto parametry = spisok_parametrov.Items<const zapis_parametra>();
  for (std::size_t i = 0; i < parametry.size(); ++i)
    indeks_parametrov.emplace(kluch(parametry[i].id, parametry[i].parametr), rtl::Integer(i));
  const auto ustroistva = spisok_ustroistv.Items<const zapis_ustroistva>();
  for (std::size_t i = 0; i < ustroistva.size(); ++i)
    indeks_nomerov.emplace(kluch(ustroistva[i].tip, ustroistva[i].nomer.str()), rtl::Integer(i));
}

// Index of the first field device: 1 when index 0 is the controller, else 0. Before "Пуск" there is no controller,
// and a field device at index 0 counts as every other.
rtl::Integer pervoe_polevoe() { return spisok_ustroistv.Count() > 0 && ustroistvo(0).tip == kind::LTR40 ? 1 : 0; }

// Keeps, in their order, the records `ostavit` says yes to, in one pass.
template <class T, class Keep>
void ostavit_zapisi(TtdRecordList& spisok, Keep ostavit) {
  const std::span<T> zapisi = spisok.Items<T>();
  const auto konec = std::remove_if(zapisi.begin(), zapisi.end(), [&](const T& z) { return !ostavit(z); });
  spisok.SetCount(static_cast<rtl::Integer>(konec - zapisi.begin()));
}

}  // namespace

void ochistit_model() {
  spisok_ustroistv.Clear();
  spisok_parametrov.Clear();
  indeks_parametrov.clear();
  indeks_nomerov.clear();
}

rtl::Integer naiti_po_id(rtl::Integer id) {
  // Ids are given in increasing order as devices are added, and deleting keeps the order: the list is sorted by id.
  const auto ustroistva = spisok_ustroistv.Items<const zapis_ustroistva>();
  const auto i = std::lower_bound(ustroistva.begin(), ustroistva.end(), id,
                                  [](const zapis_ustroistva& u, rtl::Integer v) { return u.id < v; });
  return i != ustroistva.end() && i->id == id ? rtl::Integer(i - ustroistva.begin()) : -1;
}

rtl::Integer naiti_ustroistvo(const rtl::String& nomer, rtl::Integer tip) {
  const auto i = indeks_nomerov.find(kluch(tip, nomer));
  return i == indeks_nomerov.end() ? -1 : ustroistvo(i->second).id;
}

rtl::Integer naiti_parametr(rtl::Integer id, rtl::Integer nomer) { return indeks_parametrov.find(kluch(id, nomer)); }

rtl::String poluchit_parametr(rtl::Integer id, rtl::Integer nomer) {
  rtl::Integer i = naiti_parametr(id, nomer);
  return i < 0 ? rtl::String() : parametr(i).znachenie.str();
}

void zapisat_parametr(rtl::Integer id, rtl::Integer nomer, const rtl::String& tekst, rtl::Byte sostoyanie) {
  zapisat_parametr(id, nomer, ShortString<20>::of(tekst), sostoyanie);
}

void zapisat_parametr(rtl::Integer id, rtl::Integer nomer, const ShortString<20>& znachenie, rtl::Byte sostoyanie) {
  if (rtl::Integer i = naiti_parametr(id, nomer); i >= 0) {
    parametr(i).znachenie = znachenie;
    parametr(i).sostoyanie = sostoyanie;
    return;
  }
  zapis_parametra p{};
  p.id = id;
  p.parametr = nomer;
  p.znachenie = znachenie;
  p.sostoyanie = sostoyanie;
  indeks_parametrov.emplace(kluch(id, nomer), spisok_parametrov.Add(&p));
}

void dobavit_ustroistvo(rtl::Integer tip, const rtl::String& nomer) {
  if (tip == kind::LTR40) {
    ochistit_model();
    schetchik_ustroistv = 0;
  }
  zapis_ustroistva u{};
  u.id = ++schetchik_ustroistv;
  u.tip = tip;
  u.nomer.set(nomer);
  indeks_nomerov.emplace(kluch(tip, u.nomer.str()), spisok_ustroistv.Add(&u));
}

void udalit_parametry(rtl::Integer id) {
  if (id < 0) return;
  ostavit_zapisi<zapis_parametra>(spisok_parametrov, [id](const zapis_parametra& p) { return p.id != id; });
  pereschitat_indeksy();
}

void udalit_ustroistva() {
  // Index 0 is kept only when it is the controller: a field device there would otherwise outlive every status
  // message.
  const rtl::Integer pervyi = pervoe_polevoe();
  const auto ustroistva = spisok_ustroistv.Items<const zapis_ustroistva>();
  // Rows of ids that no device has are not the deleted devices' rows: they stay.
  std::unordered_set<rtl::Integer> udalennye;
  for (std::size_t i = std::size_t(pervyi); i < ustroistva.size(); ++i) udalennye.insert(ustroistva[i].id);
  ostavit_zapisi<zapis_parametra>(spisok_parametrov,
                                  [&](const zapis_parametra& p) { return !udalennye.contains(p.id); });
  spisok_ustroistv.SetCount(pervyi);
  pereschitat_indeksy();
}

rtl::Integer chislo_polevyh_ustroistv() { return spisok_ustroistv.Count() - pervoe_polevoe(); }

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
