#include "console/Upravlenie_Spiskom.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/DeviceKinds.h"
#include "platform/rtl/flatindex.h"

namespace console {

namespace {

// Where the records stand in the model's lists, by what the lookups ask for. A status message writes every row of
// every device through zapisat_parametr, and a tile reads every row of its device at each paint: a scan of the
// lists there would make a status cost as the square of its devices. Only the routines below add and delete
// records, and each keeps these in step with the lists.
//
// Each status deletes every device and writes their rows again, some 600 to 1,800 of them, and looks each device
// up by kind and number: both indexes keep their block when they are emptied (`Forget`), so that writing them again
// allocates nothing. The keys are the records' own, read from the lists; a key comes from at most 99 devices of a
// status, so the plain multiplicative hash needs no seed.
template <class Kluch>
struct PoKlyuchu {
  using Key = Kluch;
  std::uint32_t Hash(const Kluch& k) const {
    const unsigned __int128 p = static_cast<unsigned __int128>(k.smeshat()) * 0x9E3779B97F4A7C15u;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(p >> 64) ^ static_cast<std::uint64_t>(p) >> 32);
  }
  bool Same(const Kluch& a, const Kluch& b) const { return a == b; }
};
constexpr std::size_t kNet = rtl::FlatSlots::npos;

// A row: its device id and row number.
struct KluchStroki {
  std::uint64_t v;
  bool operator==(const KluchStroki&) const = default;
  std::uint64_t smeshat() const { return v; }
};

// A device: its kind, and its number as the device record gives it back, at most three characters.
struct KluchUstroistva {
  std::uint64_t tip_i_dlina, simvoly;
  bool operator==(const KluchUstroistva&) const = default;
  std::uint64_t smeshat() const { return simvoly ^ std::rotl(tip_i_dlina, 29); }
};

rtl::BasicFlatIndex<PoKlyuchu<KluchStroki>> indeks_parametrov;  // device id and row: index in spisok_parametrov
// A device's rows added all at once stand one after another from row 0: the device id (row 0 of the key) names
// where they start, and they are not in indeks_parametrov. A status adds some 1,800 rows so, one probe per device.
rtl::BasicFlatIndex<PoKlyuchu<KluchStroki>> indeks_grupp;
rtl::BasicFlatIndex<PoKlyuchu<KluchUstroistva>> indeks_nomerov;  // kind and number: index of the first such device

// No row has an id above this one: a device made with a higher id has no rows yet. Deleting rows leaves it as it
// is, which only sends more writes the longer way.
rtl::Integer naibolshii_id = std::numeric_limits<rtl::Integer>::min();

// The rows of the device whose rows were added last, all at once and one after another: its parser writes them
// again at once, and each is found by its number without a probe of the index. The record there is checked to be
// the row asked for (a row has one record), so a list changed since is never written at the wrong place.
struct GruppaStrok {
  rtl::Integer id = -1, nachalo = 0, strok = 0;
} gruppa;

zapis_parametra* stroka_gruppy(rtl::Integer id, rtl::Integer nomer) {
  if (id != gruppa.id || nomer < 0 || nomer >= gruppa.strok) return nullptr;
  const rtl::Integer i = gruppa.nachalo + nomer;
  if (i >= spisok_parametrov.Count()) return nullptr;
  zapis_parametra& p = static_cast<zapis_parametra*>(spisok_parametrov.First())[i];
  return p.id == id && p.parametr == nomer ? &p : nullptr;
}

KluchStroki kluch(rtl::Integer id, rtl::Integer nomer) {
  return {std::uint64_t(std::uint32_t(id)) << 32 | std::uint32_t(nomer)};
}

// A number of more than three characters is none a device record holds.
constexpr std::size_t kDlinaNomera = 3;
static_assert(sizeof(zapis_ustroistva::nomer.s) == kDlinaNomera);

KluchUstroistva kluch(rtl::Integer tip, std::u16string_view nomer) {
  KluchUstroistva k{std::uint64_t(std::uint32_t(tip)) | std::uint64_t(nomer.size()) << 32, 0};
  for (std::size_t i = 0; i < nomer.size(); ++i) k.simvoly |= std::uint64_t(nomer[i]) << (16 * i);
  return k;
}

// The keys of the records at a position, for the indexes (a position past the list's end has a key no record has).
KluchStroki kluch_stroki(std::size_t i) {
  if (i >= std::size_t(spisok_parametrov.Count())) return {~std::uint64_t(0)};
  const zapis_parametra& p = static_cast<const zapis_parametra*>(spisok_parametrov.First())[i];
  return kluch(p.id, p.parametr);
}
KluchUstroistva kluch_ustroistva(std::size_t i) {
  if (i >= std::size_t(spisok_ustroistv.Count())) return {~std::uint64_t(0), ~std::uint64_t(0)};
  const zapis_ustroistva& u = static_cast<const zapis_ustroistva*>(spisok_ustroistv.First())[i];
  return kluch(u.tip, u.nomer.str());
}
rtl::Integer pozitsiya(std::size_t i) { return i == kNet ? -1 : rtl::Integer(i); }

// The row's record when it lies among the rows its device had added at once, else -1. The record there is checked
// to be the row asked for (a row has one record): the rows of another device are never taken for it.
rtl::Integer v_gruppe(rtl::Integer id, rtl::Integer nomer) {
  const rtl::Integer nachalo = pozitsiya(indeks_grupp.Find(kluch(id, 0), kluch_stroki));
  if (nachalo < 0 || nomer < 0 || nomer >= spisok_parametrov.Count() - nachalo) return -1;
  const zapis_parametra& p = static_cast<const zapis_parametra*>(spisok_parametrov.First())[nachalo + nomer];
  return p.id == id && p.parametr == nomer ? nachalo + nomer : -1;
}

// After a deletion every row is indexed on its own again.
void pereschitat_indeksy() {
  gruppa = {};
  indeks_grupp.Forget();
  indeks_parametrov.Forget();
  indeks_nomerov.Forget();
  const std::size_t strok = std::size_t(spisok_parametrov.Count()), ustroistv = std::size_t(spisok_ustroistv.Count());
  for (std::size_t i = 0; i < strok; ++i) indeks_parametrov.AddFirst(kluch_stroki(i), i, kluch_stroki);
  for (std::size_t i = 0; i < ustroistv; ++i) indeks_nomerov.AddFirst(kluch_ustroistva(i), i, kluch_ustroistva);
}

// Orders device records and ids by id.
struct PoId {
  bool operator()(const zapis_ustroistva& u, rtl::Integer id) const { return u.id < id; }
  bool operator()(rtl::Integer id, const zapis_ustroistva& u) const { return id < u.id; }
};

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
  indeks_parametrov.Forget();
  indeks_grupp.Forget();
  indeks_nomerov.Forget();
  naibolshii_id = std::numeric_limits<rtl::Integer>::min();
  gruppa = {};
}

rtl::Integer naiti_po_id(rtl::Integer id) {
  // Ids are given in increasing order as devices are added, and deleting keeps the order: the list is sorted by id.
  const auto ustroistva = spisok_ustroistv.Items<const zapis_ustroistva>();
  const auto i = std::lower_bound(ustroistva.begin(), ustroistva.end(), id, PoId{});
  return i != ustroistva.end() && i->id == id ? rtl::Integer(i - ustroistva.begin()) : -1;
}

rtl::Integer naiti_ustroistvo(const rtl::String& nomer, rtl::Integer tip) {
  if (nomer.size() > kDlinaNomera) return -1;
  const rtl::Integer i = pozitsiya(indeks_nomerov.Find(kluch(tip, nomer), kluch_ustroistva));
  return i < 0 ? -1 : ustroistvo(i).id;
}

rtl::Integer naiti_parametr(rtl::Integer id, rtl::Integer nomer) {
  const rtl::Integer i = v_gruppe(id, nomer);
  return i >= 0 ? i : pozitsiya(indeks_parametrov.Find(kluch(id, nomer), kluch_stroki));
}

rtl::String poluchit_parametr(rtl::Integer id, rtl::Integer nomer) {
  rtl::Integer i = naiti_parametr(id, nomer);
  return i < 0 ? rtl::String() : parametr(i).znachenie.str();
}

void zapisat_parametr(rtl::Integer id, rtl::Integer nomer, std::u16string_view tekst, rtl::Byte sostoyanie) {
  zapisat_parametr(id, nomer, ShortString<20>::of(tekst), sostoyanie);
}

namespace {

// A row looked for in the indexes, and added when it is not there.
[[gnu::noinline]] void zapisat_cherez_indeks(rtl::Integer id, rtl::Integer nomer, const ShortString<20>& znachenie,
                                             rtl::Byte sostoyanie) {
  const KluchStroki k = kluch(id, nomer);
  if (const rtl::Integer i = naiti_parametr(id, nomer); i >= 0) {
    // The indexes name only records the list holds.
    zapis_parametra& p = static_cast<zapis_parametra*>(spisok_parametrov.First())[i];
    p.znachenie = znachenie;
    p.sostoyanie = sostoyanie;
    return;
  }
  // Room in the index first: a list that cannot grow then leaves the index as it was, and an index that cannot grow
  // leaves the list so.
  indeks_parametrov.Reserve(indeks_parametrov.Count() + 1);
  zapis_parametra p{};
  p.id = id;
  p.parametr = nomer;
  p.znachenie = znachenie;
  p.sostoyanie = sostoyanie;
  // Added before the slot is taken: a list that cannot grow leaves the index as it was.
  std::memcpy(spisok_parametrov.AddSpace(), &p, sizeof p);
  indeks_parametrov.Add(k, std::size_t(spisok_parametrov.Count() - 1));
  naibolshii_id = std::max(naibolshii_id, id);
}

}  // namespace

void zapisat_parametr(rtl::Integer id, rtl::Integer nomer, const ShortString<20>& znachenie, rtl::Byte sostoyanie) {
  if (zapis_parametra* p = stroka_gruppy(id, nomer)) {
    p->znachenie = znachenie;
    p->sostoyanie = sostoyanie;
  } else {
    zapisat_cherez_indeks(id, nomer, znachenie, sostoyanie);
  }
}

void zapisat_stroki(rtl::Integer id, int strok, const ShortString<20>& znachenie, rtl::Byte sostoyanie) {
  if (id <= naibolshii_id || strok <= 0) {
    for (int i = 0; i < strok; ++i) zapisat_parametr(id, i, znachenie, sostoyanie);
    return;
  }
  // None of the rows is there: they are added at once, in the order and as zapisat_parametr adds new ones, and
  // indexed as one group. Room in the index is made before the list grows, so that neither is left ahead of the
  // other when memory runs out.
  indeks_grupp.Reserve(indeks_grupp.Count() + 1);
  const rtl::Integer nachalo = spisok_parametrov.Count();
  auto* stroki = static_cast<zapis_parametra*>(spisok_parametrov.AddSpace(strok));
  zapis_parametra p{};
  p.id = id;
  p.znachenie = znachenie;
  p.sostoyanie = sostoyanie;
  // The row number goes into each copied record, not into the one copied: a whole record read back at once from
  // where a field was just stored waits for that store to reach the cache, at every row.
  for (int i = 0; i < strok; ++i) {
    std::memcpy(stroki + i, &p, sizeof p);
    stroki[i].parametr = i;
  }
  indeks_grupp.Add(kluch(id, 0), std::size_t(nachalo));
  naibolshii_id = id;
  gruppa = {id, nachalo, strok};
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
  indeks_nomerov.Reserve(indeks_nomerov.Count() + 1);
  const std::size_t i = std::size_t(spisok_ustroistv.Add(&u));
  indeks_nomerov.AddFirst(kluch_ustroistva(i), i, kluch_ustroistva);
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
  // Rows of ids that no device has are not the deleted devices' rows: they stay. The devices are sorted by id, and
  // those added since the last status have ids one after another: then a row's id is checked against their range.
  const auto udalennye = spisok_ustroistv.Items<const zapis_ustroistva>().subspan(std::size_t(pervyi));
  if (!udalennye.empty()) {
    const rtl::Integer pervyi_id = udalennye.front().id, poslednii_id = udalennye.back().id;
    const bool podryad = std::int64_t(poslednii_id) - pervyi_id + 1 == std::int64_t(udalennye.size());
    ostavit_zapisi<zapis_parametra>(spisok_parametrov, [&](const zapis_parametra& p) {
      return p.id < pervyi_id || p.id > poslednii_id ||
             (!podryad && !std::binary_search(udalennye.begin(), udalennye.end(), p.id, PoId{}));
    });
  }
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

bool tolko_cifry(std::u16string_view s) {
  return std::ranges::all_of(s, [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

rtl::String vremya_iz_cifr(const rtl::String& s, int poz) {
  const rtl::String cifry = rtl::Copy(s, poz, 6);
  if (cifry.size() != 6 || !tolko_cifry(cifry)) return {};
  return cifry.substr(0, 2) + u":" + cifry.substr(2, 2) + u":" + cifry.substr(4, 2);
}

}  // namespace console
