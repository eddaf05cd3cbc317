#include "console/DeviceKinds.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/Kontroller.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace console {

namespace {

// Captions until a device window registers its own table: row 0 is the time of every kind.
constexpr std::array<const char16_t*, 36> kPlaceholderCaptions = [] {
  std::array<const char16_t*, 36> a{};
  a.fill(u"");
  a[0] = u"Время";
  return a;
}();

struct StartEntry {
  const char16_t* nazvanie;
  int strok;
};
constexpr StartEntry kStart[10] = {
    {u"Дилок 7Т", 15}, {u"Дилок ВЛ1", 5},  {u"Дилок 6Ж", 0}, {u"ЦИРН16", 17}, {u"Дилок КРЕ", 0},
    {u"ГЕЛТА", 17},    {u"Дилок 7Т2", 36}, {u"", 0},         {u"", 0},        {u"ЛТР", 0},
};

DeviceKind startEntry(int kod) {
  DeviceKind k;
  k.kod = kod;
  k.nazvanie = kStart[kod].nazvanie;
  if (kod == kind::LTR40) {
    k.podpisi = nazvaniya_strok_ltr;
    k.Tabl = TablLTR;
    return k;
  }
  if (kStart[kod].strok == 0) return k;
  k.podpisi = std::span<const char16_t* const>(kPlaceholderCaptions.data(), kStart[kod].strok);
  k.Sozdat = [kod](const rtl::String& nomer) { sozdatUstroistvo(kod, nomer); };
  k.Tabl = [kod](rtl::Integer id) { tablUstroistva(kod, id); };
  k.Sostoyanie = [kod](const rtl::String& stroka, const rtl::String& vremya) {
    nachaloStrokiSostoyaniya(kod, stroka, vremya);
  };
  return k;
}

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

std::array<DeviceKind, 10>& kinds() {
  static std::array<DeviceKind, 10> table = [] {
    std::array<DeviceKind, 10> t;
    for (int kod = 0; kod < 10; ++kod) t[kod] = startEntry(kod);
    return t;
  }();
  return table;
}

}  // namespace

DeviceKind* deviceKind(int kod) { return kod >= 0 && kod < 10 ? &kinds()[kod] : nullptr; }

void resetDeviceKinds() {
  for (int kod = 0; kod < 10; ++kod) kinds()[kod] = startEntry(kod);
}

void sozdatUstroistvo(int kod, const rtl::String& nomer) {
  dobavit_ustroistvo(kod, nomer);
  static const auto net_dannyh = ShortString<20>::of(u"н/д");
  zapisat_stroki(schetchik_ustroistv, deviceKind(kod)->strok(), net_dannyh, 0);
}

void tablUstroistva(int kod, rtl::Integer id) {
  const DeviceKind& k = *deviceKind(kod);
  for (int i = 0; i < k.strok(); ++i) {
    Pr_par row{};
    row.nazvanie = k.podpisi[i];
    if (rtl::Integer p = naiti_parametr(id, i); p >= 0) {
      row.data = parametr(p).znachenie;
      row.avaria = parametr(p).sostoyanie;
    }
    spisok_plitki.Add(&row);
  }
}

rtl::String nomerIzStroki(int kod, const rtl::String& stroka) {
  // The closing CR of a short line is no part of its number (nor is the line copied without it for that).
  const std::u16string_view s(stroka.data(), stroka.size() - (stroka.ends_with(u'\r') ? 1 : 0));
  if (kod != kind::Dilok7T2) return rtl::String(s.substr(std::min<std::size_t>(1, s.size()), 3));
  const std::u16string_view hex = s.substr(std::min<std::size_t>(1, s.size()), 2);
  // A line cut before its second address digit is refused as a bad address, not read as the unit of one digit.
  if (hex.size() != 2 || !isHexDigit(hex[0]) || !isHexDigit(hex[1])) rtl::NotAnInteger(rtl::String(hex));
  const auto cifra = [](char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; };
  return rtl::IntToStr(cifra(hex[0]) * 16 + cifra(hex[1]));
}

rtl::Integer nachaloStrokiSostoyaniya(int kod, const rtl::String& stroka, const rtl::String& vremya) {
  if (stroka.empty()) return -1;
  rtl::String nomer = nomerIzStroki(kod, stroka);
  rtl::Integer id = naiti_ustroistvo(nomer, kod);
  if (id < 0) {
    if (kod == kind::DilokVL1) return -1;
    deviceKind(kod)->Sozdat(nomer);
    id = schetchik_ustroistv;
  }
  zapisat_parametr(id, 0, vremya.empty() ? vremya_kontrollera : vremya, 0);
  return id;
}

}  // namespace console
