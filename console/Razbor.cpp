#include "console/Razbor.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/Kontroller.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/rtl/scan.h"
#include "platform/rtl/strings.h"

namespace console {

namespace {

// Device kind of a line's first character, -1 for any other.
int tipStroki(std::u16string_view stroka) {
  switch (stroka.empty() ? u'\0' : stroka[0]) {
    case u'0': return kind::Dilok7T;
    case u'1': return kind::DilokVL1;
    case u'3': return kind::CIRN16;
    case u'5': return kind::GELTA;
    case u'6': return kind::Dilok7T2;
    default: return -1;
  }
}

bool soderzhit(const rtl::String& stroka, const char16_t* chto) { return stroka.find(chto) != rtl::String::npos; }

// The CR-ended lines from `nachalo` on, in place; text after the last CR is ignored.
std::vector<std::u16string_view> granicyStrok(const rtl::String& tekst, std::size_t nachalo) {
  std::vector<std::u16string_view> stroki;
  const char16_t* const konec = tekst.data() + tekst.size();
  for (const char16_t *p = tekst.data() + std::min(nachalo, tekst.size()), *cr;
       (cr = rtl::FindUnit(p, konec, u'\r')) != konec;) {
    stroki.emplace_back(p, std::size_t(cr + 1 - p));
    p = cr + (cr + 1 < konec && cr[1] == u'\n' ? 2 : 1);
  }
  return stroki;
}

// Hands each line to `razobrat`; a line whose parser raises is logged and skipped. The lines go through one buffer:
// a status names up to a hundred of them, and a backlog brings hundreds of statuses.
template <class Razobrat>
void poStrokam(std::span<const std::u16string_view> stroki, Razobrat&& razobrat) {
  rtl::String stroka;
  for (std::u16string_view v : stroki) {
    stroka.assign(v);
    try {
      razobrat(stroka);
    } catch (const rtl::Exception& e) {
      v_zhurnal(u"Ошибка разбора строки \"" + bez_cr(stroka) + u"\": " + e.Message());
    }
  }
}

void strokaSostoyaniya(const rtl::String& stroka) {
  if (int tip = tipStroki(stroka); tip >= 0) {
    const DeviceKind& k = *deviceKind(tip);
    const rtl::String nomer = nomerIzStroki(tip, stroka);
    // Deliberate: one device per number even when the message lists it twice: a second record of the same kind and
    // number would get a tile of its own that nothing ever fills, as every line, reply and window finds a device by its
    // number and takes the first; the operator would see a second unit that does not exist, stuck at "н/д".
    if (naiti_ustroistvo(nomer, tip) < 0 && k.Sozdat) k.Sozdat(nomer);
    if (k.Sostoyanie) k.Sostoyanie(stroka, u"");
    return;
  }
  if (soderzhit(stroka, u"LTV") || soderzhit(stroka, u"LTR")) SostoiynLTR40(stroka, u"");
  if (soderzhit(stroka, u"CTRL")) SostoiynLTR40_CTRL(stroka, u"");
  if (soderzhit(stroka, u"LEE")) SostoiynLTR40_LEE(stroka, u"");
  if (soderzhit(stroka, u"MTH")) SostoiynLTR40_MTH(stroka, u"");
  if (soderzhit(stroka, u"OUT")) SostoiynLTR40_OUT(stroka, u"");
  if (soderzhit(stroka, u"u")) SostoiynLTR40_URPVEN(stroka, u"");
}

// Parses one event line. False when its event is skipped because it names a device the model has no room for:
// the model holds at most predel_ustroistv field devices, as many as a controller relays, so a list naming
// thousands cannot make thousands of tiles. Events of known devices and of the controller always apply.
bool strokaSobytiya(const rtl::String& stroka) {
  const rtl::String sobytie = rtl::Copy(stroka, 7, static_cast<int>(stroka.size()));
  const int tip = tipStroki(sobytie);
  const bool kontroller = tip < 0 && !sobytie.empty() && sobytie[0] == u'L';
  if (tip < 0 && !kontroller) return true;
  // An event without its time cannot be told from a status line, whose parsers take an empty time as "now".
  const rtl::String vremya = vremya_iz_cifr(stroka, 1);
  if (vremya.empty()) rtl::NotAnInteger(rtl::Copy(stroka, 1, 6));
  if (kontroller) {
    SostoiynLTR40(u"L" + sobytie, vremya);
    return true;
  }
  if (chislo_polevyh_ustroistv() >= predel_ustroistv && naiti_ustroistvo(nomerIzStroki(tip, sobytie), tip) < 0)
    return false;
  if (const DeviceKind& k = *deviceKind(tip); k.Sostoyanie) k.Sostoyanie(sobytie, vremya);
  return true;
}

}  // namespace

bool vremya_sostoyaniya_verno(const rtl::String& tekst) { return !vremya_iz_cifr(tekst, 8).empty(); }

bool sostoyanie_celo(const rtl::String& tekst) {
  return tekst.starts_with(u'$') && vremya_sostoyaniya_verno(tekst) &&
         (tekst.ends_with(u'\r') || tekst.ends_with(u"\r\n"));
}

bool razbor_sostoyaniya(const rtl::String& tekst) {
  // The lines after the first character ($).
  const std::vector<std::u16string_view> stroki = granicyStrok(tekst, tekst.empty() ? 0 : 1);
  const auto ustroistv =
      std::count_if(stroki.begin(), stroki.end(), [](std::u16string_view stroka) { return tipStroki(stroka) >= 0; });
  if (ustroistv > predel_ustroistv) {
    v_zhurnal(u"Сообщение о состоянии называет больше " + rtl::IntToStr(predel_ustroistv) +
              u" устройств: оно не разобрано");
    return false;
  }
  udalit_ustroistva();
  poStrokam(stroki, strokaSostoyaniya);
  perestroit_plitki();
  return true;
}

void razbor_sobytii(const rtl::String& tekst) {
  int propushcheno = 0;
  poStrokam(granicyStrok(tekst, 0),
            [&propushcheno](const rtl::String& stroka) { propushcheno += !strokaSobytiya(stroka); });
  if (propushcheno > 0)
    v_zhurnal(u"Список событий называет устройства сверх " + rtl::IntToStr(predel_ustroistv) +
              u", их события не разобраны: " + rtl::IntToStr(propushcheno));
  perestroit_plitki();
}

void razobratTekstSoobshcheniya(const rtl::String& tekst) {
  rtl::String t = rtl::Trim(tekst);
  std::erase(t, u'\n');
  t += u'\r';
  if (t[0] == u'$')
    razbor_sostoyaniya(t);
  else
    razbor_sobytii(t);
}

}  // namespace console
