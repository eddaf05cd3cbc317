#include "devices/Ustavri_VL.h"

#include <cmath>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/OknaVidov.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Obshchee.h"
#include "devices/Soobshcheniya.h"
#include "platform/rtl/strings.h"

namespace devices {

using namespace console;

TForm8* Form8 = nullptr;

const std::array<const char16_t*, 5> podpisi_VL{u"Время", u"Канал №1", u"Канал №2", u"Разгермет. №1", u"Разгермет. №2"};

namespace {

constexpr long double kShag = 0.156258L;  // MPa×100 per code step above 4 mA, for a 1 MPa sensor
constexpr long double kAtm = 10.2L;

String f2(long double v) { return rtl::Format(u"%f", {static_cast<double>(v)}); }

String bez_zapyatoi(const String& s) { return udalit_simvol(s, rtl::FormatSettings().DecimalSeparator); }

}  // namespace

long long kod_predela(int t, int td, long double v, long double d3) {
  if (t == 3) return rtl::Round(static_cast<double>(td ? v * 40 : v * 160));
  long double x;
  switch (t) {
    case 0: x = v * 100 / 102; break;
    case 1: x = v * 100; break;
    case 2: x = v * 100 / kAtm; break;
    default: return 0;
  }
  return rtl::Round(static_cast<double>(td ? x / (d3 * kShag) + 160 : 8 * x / d3));
}

String Min_Max(rtl::Byte t, rtl::Byte td, long double d1, long double d2, long double d3) {
  auto tri = [&](long double v) {
    String s = rtl::IntToStr(kod_predela(t, td, v, d3));
    if (s.size() > 3) s.resize(3);
    while (s.size() < 3) s = u"0" + s;
    return s;
  };
  return tri(d2) + tri(d1);
}

bool znachenie_koda(int t, int td, long double r, long double c, long double& v) {
  const long double p = td ? r * (c - 160) * kShag : r * c / 8;
  switch (t) {
    case 0: v = p / 100 * 102; return true;
    case 1: v = p / 100; return true;
    case 2: v = p / 100 * kAtm; return true;
    case 3: v = td ? c / 40 : c / 160; return true;
    default: return false;
  }
}

String v_tri_tsifry(bool dve, long double x) {
  const String f = f2(x);
  if (f == f2(0)) return u"000";
  const auto cela = f.find(rtl::FormatSettings().DecimalSeparator);
  // A value with more whole digits than the mask has would lose one and read back ten times smaller.
  if (cela == String::npos || cela > (dve ? 2u : 1u)) return {};
  String s = bez_zapyatoi(f);
  if (dve && cela == 1) s = u"0" + s;
  return s.substr(0, 3);
}

void SozdatVL(const String& s) { sozdatUstroistvo(kind::DilokVL1, s); }
void TablVL(rtl::Integer id) { tablUstroistva(kind::DilokVL1, id); }

void ras_VL(const String& s, const String& vr) {
  const rtl::Integer id = nachaloStrokiSostoyaniya(kind::DilokVL1, s, vr);
  if (id < 0) return;
  const rtl::Integer idx = naiti_po_id(id);
  if (idx < 0) return;
  const char16_t e = bukva(s, 5);
  const String oshibka = e == u'S' ? u"Ошибка связи" : e == u'B' ? u"Опрос устройства заблокирован" : u"";
  zapisat_parametr(id, 1, oshibka, 1);
  if (!oshibka.empty()) return;
  const String ustavki = ustroistvo(idx).ustavki.str();
  for (int k = 0; k < 2; ++k) {
    const int o = 7 * k;  // channel 2 starts seven characters later
    const int tip = rtl::StrToInt(pole(s, 6 + o, 1));
    const int kod = rtl::StrToInt(pole(s, 10 + o, 3));
    const long double r = rtl::StrToInt(pole(s, 7 + o, 3)) / 100.0L;
    const int edinica = k == 0 ? ustroistvo(idx).edinitsa1 : ustroistvo(idx).edinitsa2;
    long double v;
    String text = znachenie_koda(edinica, tip, r, kod, v) ? f2(v) : String();
    if (tip == 1 && (kod < 100 || kod > 900)) text = u"неисправен";
    rtl::Byte flag = 0;
    if (!ustavki.empty()) {
      rtl::Integer maks, min;
      if (rtl::TryStrToInt(pole(ustavki, 10 + 10 * k, 3), maks) && rtl::TryStrToInt(pole(ustavki, 13 + 10 * k, 3), min))
        flag = kod < min || kod > maks ? 1 : 0;
    }
    zapisat_parametr(id, 1 + k, text, flag);
  }
  for (int k = 0; k < 2; ++k) {
    const bool otkryt = bukva(s, 20 + k) == u'N';
    zapisat_parametr(id, 3 + k, kontakt(!otkryt), otkryt ? 0 : 1);
  }
}

TForm8::TForm8(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"Уставки Дилок ВЛ1");
  // Opened from a tile of the main window: centred on it, clear of its caption and buttons.
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(820, 420);
  ne_menshe_proekta(this);
  // Each channel's rows: the caption, the value of the stored reply ("Память"), the value read from and written
  // to the unit ("Устройство").
  constexpr int kPamyat = 204, kUstroistvo = 286, kGruppa = 398;
  for (int k = 0; k < 2; ++k) {
    Kanal& c = kanaly[k];
    auto* g = new skin::TsGroupBox(this);
    g->SetParent(this);
    g->SetBounds(8 + (kGruppa + 8) * k, 8, kGruppa, 200);
    g->SetCaption(k == 0 ? u"КАНАЛ №1" : u"КАНАЛ №2");
    c.edinitsy = vybor(g, 8, 20, 150, {u"Уровень в метрах", u"Давлеие в МПа", u"Давление в кг/см*3", u"Ток в мА"});
    c.edinitsy->SetHint(u"Выбирете единицы измерения");
    c.edinitsy->OnChange = [this, k](rtl::TObject*) { smena_edinits(k); };
    nadpis(g, u"Память", kPamyat, 52, 76);
    nadpis(g, u"Устройство", kUstroistvo, 52, 100);
    nadpis(g, u"Тип датчика", 8, 76, 190);
    c.p_tip = nadpis(g, u"", kPamyat, 76, 76);
    c.tip = vybor(g, kUstroistvo, 72, 100, {u"0 - 5  мА", u"4 - 20 мА"});
    nadpis(g, u"Предельное значение датчиков", 8, 106, 190);
    c.p_predel = nadpis(g, u"", kPamyat, 106, 76);
    c.predel = pole_vvoda(g, u"9,99;0;*", kUstroistvo, 102, 60);
    nadpis(g, u"МПа", kUstroistvo + 66, 106, 30);
    nadpis(g, u"Максимальное значение", 8, 136, 190);
    c.p_maks = nadpis(g, u"", kPamyat, 136, 76);
    c.maks = pole_vvoda(g, u"9,99;0;*", kUstroistvo, 132, 60);
    nadpis(g, u"Минимальное значение", 8, 166, 190);
    c.p_min = nadpis(g, u"", kPamyat, 166, 76);
    c.min = pole_vvoda(g, u"9,99;0;*", kUstroistvo, 162, 60);
  }
  nadpis(this, u"Тип сигнала аварии", 16, 224, 190);
  p_avariya = nadpis(this, u"", 8 + kPamyat, 224, 150);
  tip_avarii = vybor(this, 8 + kPamyat + 150, 220, 150, {u"Норм. выключен", u"Норм. включен"});
  // What "Установить" writes, below the fields: made after them, so that Tab reaches it after them.
  for (int k = 0; k < 2; ++k) {
    Kanal& c = kanaly[k];
    c.vybor = new skin::TsRadioButton(this);
    c.vybor->SetParent(this);
    c.vybor->SetBounds(8 + (kGruppa + 8) * k, 290, 200, 20);
    c.vybor->SetCaption(k == 0 ? u"Первый канал" : u"Второй канал");
    c.vybor->SetHint(k == 0 ? u"Установить первый канал" : u"Установить второй канал");
  }
  vybor_avarii = new skin::TsRadioButton(this);
  vybor_avarii->SetParent(this);
  vybor_avarii->SetBounds(8, 316, 200, 20);
  vybor_avarii->SetCaption(u"Тип сигнала аварии");
  vybor_avarii->SetHint(u"Установить тип сигнала аварии");
  bUstanovit = knopka(this, u"Установить", 8, 380, kShirinaKnopki, kVysotaKnopki, [this] { Ustanovit(); });
  bProchitat = knopka(this, u"Прочитать", 116, 380, kShirinaKnopki, kVysotaKnopki, [this] { komandaProchitat(); });
  bVykhod = knopka_vykhod(this, 224, 380);
  forms::KeepDesignCentred(this);
  OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };
  OnHide = [this](rtl::TObject* Sender) { FormHide(Sender); };

  DeviceKind& k = *deviceKind(kind::DilokVL1);
  k.podpisi = podpisi_VL;
  k.Sozdat = SozdatVL;
  k.Tabl = TablVL;
  k.Sostoyanie = ras_VL;
  zaregistrirovat(static_cast<OknoVL*>(this));
  zaregistrirovatOknoVida(kind::DilokVL1, this);
  Form8 = this;
}

TForm8::~TForm8() {
  zaregistrirovatOknoVida(kind::DilokVL1, nullptr);
  if (okna().Form8 == this) zaregistrirovat(static_cast<OknoVL*>(nullptr));
  if (Form8 == this) Form8 = nullptr;
}

void TForm8::ustanovit_masku(int k) {
  const int e = kanaly[k].edinitsy->ItemIndex();
  const String maska = e == 1 || e == 2 ? u"9,99;0;*" : u"99,9;0;*";
  for (auto* ed : {kanaly[k].maks, kanaly[k].min})
    if (ed->EditMask() != maska) ed->SetEditMask(maska);
}

void TForm8::FormShow(rtl::TObject*) {
  // A call under way keeps routing its replies to the window that placed it.
  if (!link_zanyat()) tip_adresata = kind::DilokVL1;
  nomer_ = nomer_vybrannogo();
  SetCaption(u"Уставки Дилок ВЛ-1   № " + nomer_);
  chto_peredaem = -1;
  poluch.clear();
  const rtl::Integer idx = indeks_ustroistva(kind::DilokVL1, nomer_);
  s_pam = idx >= 0 ? ustroistvo(idx).ustavki.str() : String();
  for (int k = 0; k < 2; ++k) {
    Kanal& c = kanaly[k];
    c.vybor->SetChecked(false);
    for (auto* l : {c.p_tip, c.p_predel, c.p_maks, c.p_min}) l->SetCaption(u"");
    c.tip->SetItemIndex(-1);
    for (auto* e : {c.predel, c.maks, c.min}) e->Clear();
    const int e = idx < 0 ? -1 : k == 0 ? ustroistvo(idx).edinitsa1 : ustroistvo(idx).edinitsa2;
    c.edinitsy->SetItemIndex(e >= 0 && e < c.edinitsy->Items()->Count() ? e : -1);
    // Deliberate: the limits' masks follow the unit shown, not the one last chosen (perhaps for another unit): under
    // the other mask a limit read in would show a digit shifted (81,6 m as 8,16) and be written back tenfold wrong.
    ustanovit_masku(k);
  }
  vybor_avarii->SetChecked(false);
  p_avariya->SetCaption(u"");
  tip_avarii->SetItemIndex(-1);
  // The reply stored by an earlier read shows at once, in the units the record keeps. Left to a change of unit,
  // the column would stay empty while the values it exists to show are known, unless the operator happened to
  // choose a unit again.
  pokazat_pamyat();
}

void TForm8::FormHide(rtl::TObject*) {
  // The reply is kept for the next opening. tip_adresata stays: a reply still in flight then reaches this
  // window's parser instead of being taken for a Дилок 7Т command's.
  if (poluch.size() < 10) return;
  if (const rtl::Integer idx = indeks_ustroistva(kind::DilokVL1, pole(poluch, 2, 3)); idx >= 0)
    ustroistvo(idx).ustavki.set(poluch);
}

void TForm8::komandaProchitat() {
  if (telefon_kontrollera().empty()) return;
  tip_adresata = kind::DilokVL1;
  otpravit(komanda(u"VLN", nomer_, u"u"));
}

void TForm8::Povtor() { v_zvonok(komanda(u"VLN", nomer_, u"u")); }

void TForm8::smena_edinits(int k) {
  ustanovit_masku(k);
  pokazat_pamyat();
  if (!poluch.empty()) poluchili_otvet_VL(poluch);
  if (const rtl::Integer idx = indeks_ustroistva(kind::DilokVL1, nomer_); idx >= 0)
    (k == 0 ? ustroistvo(idx).edinitsa1 : ustroistvo(idx).edinitsa2) = kanaly[k].edinitsy->ItemIndex();
}

void TForm8::poluchili_otvet_VL(const String& s) {
  const String nomer = pole(s, 2, 3);
  v_zhurnal(u"Получены уставки для ВЛ-1 № " + nomer);
  if (const rtl::Integer idx = indeks_ustroistva(kind::DilokVL1, nomer); idx >= 0) ustroistvo(idx).ustavki.set(s);
  poluch = s;
  kanaly[0].tip->SetItemIndex(bukva(s, 6) == u'0' ? 0 : 1);
  kanaly[1].tip->SetItemIndex(bukva(s, 16) == u'0' ? 0 : 1);
  tip_avarii->SetItemIndex(bukva(s, 26) == u'0' ? 0 : 1);
  for (int k = 0; k < 2; ++k) {
    Kanal& c = kanaly[k];
    const int o = 10 * k;
    rtl::Integer r;
    if (!rtl::TryStrToInt(pole(s, 7 + o, 3), r)) continue;
    c.predel->SetText(bez_zapyatoi(f2(r / 100.0L)));
    const int e = c.edinitsy->ItemIndex();
    if (e < 0) continue;
    const int tip = c.tip->ItemIndex();
    long double v;
    auto v_pole = [&](skin::TsMaskEdit* ed, const String& kod) {
      rtl::Integer n;
      if (!rtl::TryStrToInt(kod, n) || !znachenie_koda(e, tip, r / 100.0L, n, v)) return;
      ed->SetText(v < 0 ? String() : v_tri_tsifry(e == 0 || e == 3, v));
    };
    v_pole(c.maks, pole(s, 10 + o, 3));
    v_pole(c.min, pole(s, 13 + o, 3));
  }
}

void TForm8::pokazat_pamyat() {
  const String s = s_pam.size() < 10 ? poluch : s_pam;
  if (s.size() < 10) return;
  static const char16_t* const kSuffiks[] = {u" м", u" МПа", u" атм", u" мA"};
  for (int k = 0; k < 2; ++k) {
    Kanal& c = kanaly[k];
    const int o = 10 * k;
    const int tip = bukva(s, 6 + o) == u'0' ? 0 : 1;
    c.p_tip->SetCaption(tip == 0 ? u"0 - 5  мА" : u"4 - 20 мА");
    rtl::Integer r;
    if (!rtl::TryStrToInt(pole(s, 7 + o, 3), r)) continue;
    c.p_predel->SetCaption(f2(r / 100.0L) + u" МПа");
    const int e = c.edinitsy->ItemIndex();
    auto v_metku = [&](skin::TsLabel* l, const String& kod) {
      rtl::Integer n;
      long double v;
      if (!rtl::TryStrToInt(kod, n) || !znachenie_koda(e, tip, r / 100.0L, n, v)) return;
      l->SetCaption(v < 0 ? u"?" : f2(v) + kSuffiks[e]);
    };
    v_metku(c.p_maks, pole(s, 10 + o, 3));
    v_metku(c.p_min, pole(s, 13 + o, 3));
  }
  p_avariya->SetCaption(bukva(s, 26) == u'0' ? u"Нормально выключен" : u"Нормально включен");
}

void TForm8::Ustanovit() {
  const String telefon = telefon_kontrollera();
  if (telefon.empty()) return;
  // A call under way may still have to send the second line of its channel write (below).
  if (!link_zanyat()) vtoraya_.clear();
  chto_peredaem = kanaly[0].vybor->Checked() ? 3 : kanaly[1].vybor->Checked() ? 2 : vybor_avarii->Checked() ? 1 : -1;
  // The focus goes to the choice's first button, which it does not choose: the arrow keys choose there.
  if (chto_peredaem == -1) return oshibka_vvoda(u"Не выбран параметр для установки", kanaly[0].vybor);
  if (chto_peredaem == 1) {
    if (tip_avarii->ItemIndex() < 0) return oshibka_vvoda(u"Не указан тип аварии", tip_avarii);
    otpravit(komanda(u"VLN", nomer_, u"B" + rtl::IntToStr(tip_avarii->ItemIndex())));
    return zhurnal_izmeneniya();
  }
  const int k = chto_peredaem == 3 ? 1 : 2;
  Kanal& c = kanaly[k - 1];
  // The range belongs to the sensor's type: an empty one is reported as the type missing, once for each.
  const bool bez_tipa = c.tip->ItemIndex() < 0, bez_predela = c.predel->Text().empty();
  if (bez_tipa) oshibka_vvoda(u"Не указан тип датчика");
  if (bez_predela) oshibka_vvoda(u"Не указан тип датчика");
  if (bez_tipa || bez_predela) return fokus_na(bez_tipa ? static_cast<forms::TWinControl*>(c.tip) : c.predel);
  const String n = rtl::IntToStr(k);
  const String kanal_n = u" ДАТЧИКА КАНАЛА № " + n;
  double r, maks, min;
  // The limits' codes are parts of the sensor's range: a range of nought is no sensor's, and would divide by it.
  if (!rtl::TryStrToFloat(c.predel->EditText(), r) || !(r > 0))
    return oshibka_vvoda(u"НЕПРАВИЛЬНО УКАЗАНО ПРЕДЕЛЬНОЕ ЗНАЧЕНИЕ" + kanal_n, c.predel);
  const int e = c.edinitsy->ItemIndex(), tip = c.tip->ItemIndex();
  // A limit whose code does not fit three digits (beyond the sensor's scale) is refused rather than cut.
  auto kod_ok = [&](double v) {
    const long long kod = kod_predela(e, tip, v, r);
    return kod >= 0 && kod <= 999;
  };
  if (!rtl::TryStrToFloat(c.maks->EditText(), maks) || !kod_ok(maks))
    return oshibka_vvoda(u"НЕПРАВИЛЬНО УКАЗАНО МАКСИМАЛЬНОЕ ЗНАЧЕНИЕ" + kanal_n, c.maks);
  if (!rtl::TryStrToFloat(c.min->EditText(), min) || !kod_ok(min))
    return oshibka_vvoda(u"НЕПРАВИЛЬНО УКАЗАНО МИНИМАЛЬНОЕ ЗНАЧЕНИЕ" + kanal_n, c.min);
  const String kody = Min_Max(static_cast<rtl::Byte>(e), static_cast<rtl::Byte>(tip), min, maks, r);
  // The second line of a channel write still waiting in a call under way is not replaced; the link refuses.
  if (link_zanyat()) {
    nabrat(telefon, deistviya::Komanda);
  } else {
    vtoraya_ = komanda(u"VLN", nomer_, u"W" + n + kody);
    otpravit(komanda(u"VLN", nomer_, u"D" + n + rtl::IntToStr(tip) + c.predel->Text()));
  }
  zhurnal_izmeneniya();
}

// The operator's change is logged as made, also when the link refuses the dial (it says so itself), as the other
// device windows do.
void TForm8::zhurnal_izmeneniya() { v_zhurnal(u"Изменение уставок ВЛ-1 № " + nomer_); }

}  // namespace devices
