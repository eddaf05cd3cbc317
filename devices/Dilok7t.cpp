#include "devices/Dilok7t.h"

#include <algorithm>
#include <array>
#include <vector>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/OknaVidov.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Obshchee.h"
#include "devices/Soobshcheniya.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace devices {

using namespace console;

TForm5* Form5 = nullptr;

const std::array<const char16_t*, 15> podpisi_DK7{u"Время",    u"Состояние",    u"Ток А",        u"Ток В",
                                                  u"Ток С",    u"Напряжение А", u"Напряжение В", u"Напряжение С",
                                                  u"Давление", u"Уровень",      u"Счётчик воды", u"Скорость подачи",
                                                  u"Охрана",   u"Барботаж",     u"Режим работы"};

namespace {

// How a setting shows in the "Память" column: as stored, d,dd or dd,d.
enum class Vid { Kak_est, Odna, Dve };
struct Ustavka {
  const char16_t* podpis;
  const char16_t* maska;
  int poz, dlina;
  Vid vid;
};
constexpr std::array<Ustavka, TForm5::kPolei> kUstavki{{
    {u"П-01 Предел измерения токовых трансформаторов", u"999;0;*", 6, 3, Vid::Kak_est},
    {u"П-02 Значение максимального тока", u"999;0;*", 9, 3, Vid::Kak_est},
    {u"П-03 Значение аварийного тока", u"999;0;*", 12, 3, Vid::Kak_est},
    {u"П-04 Значение минимального допустимого тока", u"999;0;*", 15, 3, Vid::Kak_est},
    {u"П-05 Чувствительность к перегрузке", u"999;0;*", 18, 3, Vid::Kak_est},
    {u"П-06 Значение максимального допустимого напряжения", u"999;0;*", 21, 3, Vid::Kak_est},
    {u"П-07 Значение минимального допустимого напряжения", u"999;0;*", 24, 3, Vid::Kak_est},
    {u"П-08 Тип датчика давления воды в водопроводе", u"9,99;0;*", 27, 3, Vid::Odna},
    {u"П-09 Нижнее значение давления", u"9,99;0;*", 30, 3, Vid::Odna},
    {u"П-10 Верхнее значение давления", u"9,99;0;*", 33, 3, Vid::Odna},
    {u"П-11 Тип датчика уровня в скважине", u"9,99;0;*", 36, 3, Vid::Odna},
    {u"П-12 Нижнее значение уровня", u"99,9;0;*", 39, 3, Vid::Dve},
    {u"П-13 Верхнее значение уровня", u"99,9;0;*", 42, 3, Vid::Dve},
    {u"П-14 Длительность гидроудара  сек.", u"99;0;*", 45, 2, Vid::Kak_est},
    {u"П-15 Длительность пусковых токов  сек.", u"9;0;*", 47, 1, Vid::Kak_est},
    {u"П-16 Количество автоматических перезапусков", u"9;0;*", 48, 1, Vid::Kak_est},
    {u"П-17 Время перезапуска  мин.", u"99;0;*", 49, 2, Vid::Kak_est},
    {u"П-18 Время задержки первого включения  мин.", u"99;0;*", 51, 2, Vid::Kak_est},
    {u"П-19 Тип счетчика расхода воды  литр/импульс", u"999;0;*", 53, 3, Vid::Kak_est},
    {u"П-20 Время отключения компрессора  сек.", u"99;0;*", 56, 2, Vid::Kak_est},
    {u"П-21 Максимальное время работы компрессора  мин.", u"9;0;*", 58, 1, Vid::Kak_est},
    {u"Значение накопительного счетчика расхода воды м3.", u"99999999;0;*", 60, 8, Vid::Kak_est},
}};

// "abcd" with "," put before the character at position `pered` (1-based).
String s_zapyatoi(const String& t, int pered) {
  String s = t;
  if (int(s.size()) >= pered) s.insert(std::size_t(pered - 1), 1, u',');
  return s;
}

const char16_t* barbotazh(unsigned char kod) {
  switch (kod) {
    case 128: return u"Выкл, авария, д замок.";
    case 140: return u"Выкл, д замок.";
    case 141: return u"Вкл, без аварии, д замок.";
    case 145: return u"Выкл, д сухой. ";
    case 160: return u"Выкл, авария, д сухой.";
    case 173: return u"Вкл, без аварии, д сухой.";
    // Deliberate: any other code shows nothing, rather than a text left over from another row.
    default: return u"";
  }
}

}  // namespace

void SozdatDK7(const String& s) { sozdatUstroistvo(kind::Dilok7T, s); }
void TablDK7(rtl::Integer id) { tablUstroistva(kind::Dilok7T, id); }

void Rszbor_DK7(const String& s, const String& vr) {
  const rtl::Integer id = nachaloStrokiSostoyaniya(kind::Dilok7T, s, vr);
  if (id < 0) return;
  // The error letters' texts, and the text logged for each; a working unit's line (nearly every one) makes neither.
  const char16_t* oshibka = u"";
  const char16_t* probel = u"";
  switch (bukva(s, 5)) {
    case u'B': oshibka = u"Опрос устройства заблокирован"; break;
    case u'N': oshibka = u" Устройство отсутствует"; break;
    case u'S':
      oshibka = u"Ошибка связи";
      probel = u" ";
      break;
    case u'Z': oshibka = u"Несовпадение контрольной суммы"; break;
    default: break;
  }
  zapisat_parametr(id, 1, oshibka, 1);
  if (*oshibka) {
    v_zhurnal(u"Дилок 7т № " + pole(s, 2, 3) + probel + oshibka);
    return;
  }
  const String toki[3] = {pole(s, 7, 4), pole(s, 11, 4), pole(s, 15, 4)};
  // The texts of the state rows are written at every status: converted to the code page once.
  static const auto kSostoyanie =
      v_kodirovke(std::array{u"Авария по токам", u"Авария по давлению", u"Авария по уровню", u"Откл. по сухому ходу",
                             u"Авария по напряжениям", u"Двигатель выключен", u"Двигатель работает"});
  switch (bukva(s, 6)) {
    case u'A': zapisat_parametr(id, 1, kSostoyanie[0], 1); break;
    case u'D': zapisat_parametr(id, 1, kSostoyanie[1], 1); break;
    case u'H': zapisat_parametr(id, 1, kSostoyanie[2], 1); break;
    case u'S': zapisat_parametr(id, 1, kSostoyanie[3], 1); break;
    case u'U': zapisat_parametr(id, 1, kSostoyanie[4], 1); break;
    case u'N': {
      rtl::Integer a, b, c;
      if (rtl::TryStrToInt(toki[0], a) && rtl::TryStrToInt(toki[1], b) && rtl::TryStrToInt(toki[2], c))
        zapisat_parametr(id, 1, kSostoyanie[a > 0 && b > 0 && c > 0 ? 6 : 5], 0);
      break;
    }
    default: break;
  }
  for (int i = 0; i < 3; ++i) zapisat_parametr(id, 2 + i, s_zapyatoi(toki[i], 4), 0);
  for (int i = 0; i < 3; ++i) zapisat_parametr(id, 5 + i, pole_v(s, 19 + 3 * i, 3), 0);
  zapisat_parametr(id, 8, s_zapyatoi(pole(s, 28, 4), 3), 0);
  zapisat_parametr(id, 9, s_zapyatoi(pole(s, 32, 4), 4), 0);
  zapisat_parametr(id, 10, pole_v(s, 36, 4), 0);
  zapisat_parametr(id, 11, s_zapyatoi(pole(s, 40, 4), 4), 0);
  const bool zakryt = bukva(s, 44) == u'0';
  static const auto kKlapan = v_kodirovke(std::array{u"открыт", u"закрыт"});
  zapisat_parametr(id, 12, kKlapan[zakryt], zakryt ? 0 : 1);
  // The code is the byte the unit sent: the line came through the system code page, so convert it back.
  const rtl::AnsiString bait = rtl::StringToAnsi(pole(s, 45, 1));
  zapisat_parametr(id, 13, bait.empty() ? u"" : barbotazh(static_cast<unsigned char>(bait[0])), 0);
  static const auto kRezhim = v_kodirovke(std::array{u"Ручной", u"Автоматический"});
  zapisat_parametr(id, 14, kRezhim[bukva(s, 46) == u'0'], 0);
}

TForm5::TForm5(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"Дилок 7т");
  // Opened from a tile of the main window: centred on it, clear of its caption and buttons.
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(kShirina, kVysota);
  ne_menshe_proekta(this);
  // Placed by polozhenie at every layout: where the window lacks height the rows close up, where it has more room
  // the table takes it.
  auto mesto = [](auto* c) {
    c->SetAlign(forms::TAlign::alCustom);
    return c;
  };
  // The table: the settings' captions, the values of the stored reply, the unit's values to read and write.
  zagolovki = {mesto(nadpis(this, u"Уставки", kPodpis, 10, 100)), mesto(nadpis(this, u"Память", kPamyat, 10, 100)),
               mesto(nadpis(this, u"Устройство", kUstroistvo, 10, 100))};
  for (int i = 0; i < kPolei; ++i) {
    const int top = kVerkh + i * kShag;
    podpisi[i] = mesto(nadpis(this, kUstavki[i].podpis, kPodpis, top + 3, kPamyat - 20));
    pamyat[i] = mesto(nadpis(this, u"?", kPamyat, top + 3, 100));
    edits[i] = mesto(pole_vvoda(this, kUstavki[i].maska, kUstroistvo, top, 100));
  }
  const int niz = kVerkh + kPolei * kShag + 8;
  bProchitat = mesto(knopka(this, u"Прочитать", 8, niz, kShirinaKnopki, kVysotaKnopki, [this] { Prochitat(); }));
  bUstanovit = mesto(knopka(this, u"Установить", 116, niz, kShirinaKnopki, kVysotaKnopki, [this] { Ustanovit(); }));
  bStatistika = mesto(knopka(this, u"Статистика", 224, niz, kShirinaKnopki, kVysotaKnopki, [this] { Statistika(); }));
  bVykhod = mesto(knopka_vykhod(this, 332, niz));
  upravlenie = mesto(new skin::TsGroupBox(this));
  upravlenie->SetParent(this);
  upravlenie->SetBounds(8, niz + 34, 654, 58);
  upravlenie->SetCaption(u"Управление");
  bPusk = knopka(upravlenie, u"Пуск", 8, 22, kShirinaKnopki, kVysotaKnopki, [this] { Upravlenie(Komanda::Pusk); });
  bStop = knopka(upravlenie, u"Стоп", 116, 22, kShirinaKnopki, kVysotaKnopki, [this] { Upravlenie(Komanda::Stop); });
  bSbros = knopka(upravlenie, u"Сброс", 224, 22, kShirinaKnopki, kVysotaKnopki, [this] { Upravlenie(Komanda::Sbros); });
  upravlenie_box = new skin::TsCheckBox(this);
  upravlenie_box->SetParent(upravlenie);
  upravlenie_box->SetBounds(340, 24, 220, 20);
  upravlenie_box->SetCaption(u"Управление уставками");
  upravlenie_box->OnClick = [this](rtl::TObject*) { upravlenie_ustavkami = upravlenie_box->Checked(); };
  OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
  OnAlignPosition = [this](forms::TWinControl*, forms::TControl* c, int& l, int& t, int& w, int&, forms::TRect& r) {
    polozhenie(c, l, t, w, r.right - r.left, r.bottom - r.top);
  };
  // The least height the window lays out to is that of the rows closed up; only below it does it scroll.
  SetLeastFromContent(true);

  DeviceKind& k = *deviceKind(kind::Dilok7T);
  k.podpisi = podpisi_DK7;
  k.Sozdat = SozdatDK7;
  k.Tabl = TablDK7;
  k.Sostoyanie = Rszbor_DK7;
  zaregistrirovat(static_cast<OknoDK7*>(this));
  zaregistrirovatOknoVida(kind::Dilok7T, this);
  Form5 = this;
}

TForm5::~TForm5() {
  zaregistrirovatOknoVida(kind::Dilok7T, nullptr);
  if (okna().Form5 == this) zaregistrirovat(static_cast<OknoDK7*>(nullptr));
  if (Form5 == this) Form5 = nullptr;
}

// At the size of its design the window is laid out as designed. With less height the margin under the control
// panel gives way first, down to the margin at the sides; then the rows close up, each by as much as the lack needs,
// down to a pixel between the edits of neighbouring rows. With more room the table takes it, as a grid does, up to a
// readable measure: its rows share the height beyond the design's, the buttons and the control panel staying under
// them, each row's step growing by at most half the design's, and its columns the width, each by its share of the
// design's, the table growing by at most a quarter of its width. Room beyond that goes to the margins, the table, its
// buttons and the control panel standing together in the middle: a value spread far from its caption is misread
// against the row beside it. With less width its columns give way the same way, as far as the captions allow, and
// the control panel narrows. Measures at 96 PPI, scaled to the window's.
void TForm5::polozhenie(forms::TControl* c, int& l, int& t, int& w, int shirina, int vysota) {
  const int ppi = CurrentPPI();
  const forms::TDesignScale px{ppi};
  const int niz = kVerkh + kPolei * kShag + 8;
  const int nedostaet = px(niz + 34 + 58 + 8) - vysota;  // the design with the least margin under the panel
  const int szhatie = nedostaet <= 0 ? 0 : std::min((nedostaet + kPolei - 1) / kPolei, px(kShag) - px(22) - 1);
  // Each row's step beyond the design's, and the margin above the table where the rows have grown all they may.
  const int lishnee = std::max(0, vysota - px(kVysota));
  const int sdvig = std::min(lishnee / kPolei, px(kShag) / 2) - szhatie;
  const int sverhu = std::max(0, lishnee - kPolei * (px(kShag) / 2)) / 2;
  // The table's width, from the captions' left edge to the right of the unit's column, at the design and now: in a
  // narrower window it gives way too, down to where the captions' column still holds the longest caption.
  const int proekt = px(kUstroistvo + 100 - kPodpis);
  const int seichas = std::clamp(proekt + shirina - px(kShirina), forms::MulDiv(proekt, 17, 20), proekt * 5 / 4);
  const int sleva = std::max(0, shirina - px(kShirina) - (seichas - proekt)) / 2;
  const auto stolbec = [&](int x, int shir) {
    l = sleva + px(kPodpis) + forms::MulDiv(px(x - kPodpis), seichas, proekt);
    w = forms::MulDiv(px(shir), seichas, proekt);
  };
  for (int k = 0; k < 3; ++k)
    if (c == zagolovki[k]) {
      t = sverhu + px(10);
      return stolbec(k == 0 ? kPodpis : k == 1 ? kPamyat : kUstroistvo, 100);
    }
  for (int i = 0; i < kPolei; ++i)
    if (c == podpisi[i] || c == pamyat[i] || c == edits[i]) {
      t = sverhu + px(kVerkh + i * kShag + (c == edits[i] ? 0 : 3)) + i * sdvig;
      if (c == podpisi[i]) return stolbec(kPodpis, kPamyat - 20);
      return stolbec(c == pamyat[i] ? kPamyat : kUstroistvo, 100);
    }
  t = sverhu + px(c == upravlenie ? niz + 34 : niz) + kPolei * sdvig;
  const std::array<forms::TControl*, 4> knopki{bProchitat, bUstanovit, bStatistika, bVykhod};
  for (std::size_t k = 0; k < knopki.size(); ++k)
    if (c == knopki[k]) l = sleva + px(8 + 108 * static_cast<int>(k));
  // The control panel as designed, or narrower in a narrower window, down to what its controls reach.
  if (c == upravlenie) {
    l = sleva + px(kPodpis);
    w = std::clamp(shirina - px(2 * kPodpis), px(568), px(kShirina - 2 * kPodpis));
  }
}

void TForm5::zapomnit_ustavki() {
  for (int i = 0; i < kPolei; ++i) DK7_usp[i] = rtl::StringToAnsi(edits[i]->Text()).substr(0, 8);
}

void TForm5::FormShow(rtl::TObject*) {
  // A call under way keeps routing its replies to the window that placed it.
  if (!link_zanyat()) tip_adresata = kind::Dilok7T;
  nomer_ = nomer_vybrannogo();
  SetCaption(u"Уставки Дилок 7Т № " + nomer_);
  upravlenie_ustavkami = upravlenie_box->Checked();
  for (int i = 0; i < kPolei; ++i) {
    edits[i]->Clear();
    pamyat[i]->SetCaption(u"?");
  }
  const Integer idx = indeks_ustroistva(kind::Dilok7T, nomer_);
  const String s = idx >= 0 ? ustroistvo(idx).ustavki.str() : String();
  for (int i = 0; i < kPolei && !s.empty(); ++i) {
    const Ustavka& u = kUstavki[i];
    const String t = pole(s, u.poz, u.dlina);
    pamyat[i]->SetCaption(u.vid == Vid::Odna ? s_zapyatoi(t, 2) : u.vid == Vid::Dve ? s_zapyatoi(t, 3) : t);
  }
  // The baseline of change detection is what the edits now show, for every unit: values left from another
  // unit would otherwise hide a typed value equal to them.
  zapomnit_ustavki();
}

void TForm5::Prochitat() {
  if (telefon_kontrollera().empty()) return;
  tip_adresata = kind::Dilok7T;
  otpravit(komanda(u"DK7", nomer_, u"u"));
}

void TForm5::Statistika() {
  if (telefon_kontrollera().empty()) return;
  tip_adresata = kind::Dilok7T;
  otpravit(komanda(u"DK7", nomer_, u"t"));
}

void TForm5::poluchili_otvet_DK7(const String& s) {
  const String nomer = pole(s, 2, 3);
  v_zhurnal(u"Получены уставки для Дилок 7т № " + nomer);
  if (const Integer idx = indeks_ustroistva(kind::Dilok7T, nomer); idx >= 0) ustroistvo(idx).ustavki.set(s);
  for (int i = 0; i < kPolei; ++i) edits[i]->SetText(pole(s, kUstavki[i].poz, kUstavki[i].dlina));
  zapomnit_ustavki();
}

void TForm5::Ustanovit() {
  // Every field is checked before any is queued, so a wrong one loses none of the values typed.
  for (int i = 0; i < kPolei; ++i) {
    const String t = edits[i]->Text();
    if (!t.empty() && int(t.size()) != kUstavki[i].dlina) {
      win::MessageBeep(0x10);
      pokazat_soobshchenie(u"Ошибка. Уставка введена не правильно");
      fokus_na(edits[i]);
      return;
    }
  }
  std::vector<int> polya;
  for (int i = 0; i < kPolei; ++i) {
    const String t = edits[i]->Text();
    if (!t.empty() && rtl::StringToAnsi(t).substr(0, 8) != DK7_usp[i]) polya.push_back(i);
  }
  // Nothing changed: no call is placed for an empty queue.
  if (polya.empty()) return;
  // Deliberate: with no telephone nothing is sent, so the typed values stay in their edits rather than being cleared as
  // if queued: the operator's input would be lost. The queue and tip_adresata are left too: every dial that reads them
  // sets them first.
  const String telefon = telefon_kontrollera();
  if (telefon.empty()) return;
  // While a call is under way the link refuses (with its message); the queue it sends from stays as it is.
  if (link_zanyat()) {
    nabrat(telefon, deistviya::UstavkaDK7);
    return;
  }
  nachat_ochered(kind::Dilok7T);
  for (int i : polya) {
    const String pole_n = (i + 1 < 10 ? u"0" : u"") + rtl::IntToStr(i + 1);
    v_ochered(kontr_summa_cr(u"#DK7" + nomer_ + (i + 1 == kPolei ? u"I" : u"U" + pole_n) + edits[i]->Text()));
    edits[i]->Clear();
  }
  nabrat(telefon, deistviya::UstavkaDK7);
}

void TForm5::Peredacha_ustavok_DK7_ltr() { peredat_iz_ocheredi(); }

void TForm5::Povtor() { v_zvonok(komanda(u"DK7", nomer_, u"u")); }

void TForm5::Upravlenie(Komanda k) {
  const String telefon = telefon_kontrollera();
  if (telefon.empty()) return;
  // A call under way keeps its routing: the link refuses the dial at once.
  if (link_zanyat()) {
    nabrat(telefon, deistviya::Komanda);
    return;
  }
  tip_adresata = kind::Dilok7TKomandy;
  static const char16_t* const kVopros[] = {u"Вы действительно хотите передать команду \"Пуск\" ?",
                                            u"Вы действительно хотите передать команду \"Стоп\" ?",
                                            u"Вы действительно хотите передать команду \"Сброс\" ?"};
  if (!zaprosit_podtverzhdenie(kVopros[int(k)])) return;
  tretya_komanda = komanda(u"DK7", nomer_, u"T");
  if (k != Komanda::Sbros && upravlenie_ustavkami) {
    podgotovlennaya_komanda = komanda(u"DK7", nomer_, k == Komanda::Pusk ? u"U08010" : u"U08050");
    vtoraya_komanda = komanda(u"DK7", nomer_, u"u");
  } else {
    podgotovlennaya_komanda = komanda(u"DK7", nomer_, k == Komanda::Pusk ? u"W" : k == Komanda::Stop ? u"w" : u"r");
  }
  // The acknowledgements name the unit through tekst_ustroistva; this unit, not one last addressed elsewhere.
  tekst_ustroistva = u"Дилок 7т № " + nomer_;
  static const char16_t* const kLog[] = {u"Команда ПУСК. ", u"Команда СТОП. ", u"Команда СБРОС. "};
  // Logged only when the link took the call: a refused dial sends nothing.
  if (nabrat(telefon, deistviya::Komanda)) v_zhurnal(kLog[int(k)]);
}

}  // namespace devices
