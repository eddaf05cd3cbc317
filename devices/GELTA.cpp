#include "devices/GELTA.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/DeviceKinds.h"
#include "console/Hooks.h"
#include "console/OknaVidov.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Obshchee.h"
#include "platform/rtl/strings.h"

namespace devices {

using namespace console;

TForm4* Form4 = nullptr;

const std::array<const char16_t*, 17> podpisi_GELTA{
    u"Время",          u"Канал ан. №1",   u"Канал ан. №2",   u"Канал ан. №3",   u"Канал ан. №4",   u"Канал ан. №5",
    u"Канал ан. №6",   u"Канал ан. №7",   u"Канал ан. №8",   u"Канал диск. №1", u"Канал диск. №2", u"Канал диск. №3",
    u"Канал диск. №4", u"Канал диск. №5", u"Канал диск. №6", u"Канал диск. №7", u"Канал диск. №8"};

namespace {

constexpr const char16_t* kEdinitsy[] = {u"A", u"b", u"C",  u"d", u"E", u"F",  u"П",  u"Г", u"U", u"У", u"H",
                                         u"h", u"o", u"u ", u"п", u"L", u"c ", u"r ", u"°", u"?", u""};

// The label of an analogue state letter.
const char16_t* metka(char16_t c) {
  switch (c) {
    case u'E': return u">> max";
    case u'e': return u"<< min";
    case u'o': return u"Отключен";
    case u'M': return u"> max";
    case u'm': return u"< min";
    default: return u"";
  }
}

// A limit as the block takes it: five characters, a sign ("+" sent as "0") and a "." somewhere. Returns the
// message of the first rule broken, or empty.
String proverit_predel(const String& t) {
  if (t.size() != 5) return u"Предельные значения и аварийные уровни должны состоять из 5 символов";
  if (t[0] != u'-' && t[0] != u'+')
    return u"Первым символом в предельных значениях датчика должен быть знак \"+\" или \"-\" ";
  if (t.find(u'.') == String::npos) return u"Предельные значения и аварийные уровни должны иметь знак \".\" точку ";
  return {};
}

bool proverit_chislo(const String& t) {
  String v = t.substr(1);
  for (char16_t& c : v)
    if (c == u'.') c = rtl::FormatSettings().DecimalSeparator;
  double d;
  return rtl::TryStrToFloat(v, d);
}

}  // namespace

void SozdatGELTA(const String& s) { sozdatUstroistvo(kind::GELTA, s); }
void TablGELTA(rtl::Integer id) { tablUstroistva(kind::GELTA, id); }

void SostoiynGELTA(const String& s, const String& vr) {
  const rtl::Integer id = nachaloStrokiSostoyaniya(kind::GELTA, s, vr);
  if (id < 0) return;
  if (const char16_t* o = oshibka_bloka(bukva(s, 5))) return vse_stroki(id, 17, o);
  for (int k = 1; k <= 8; ++k) {
    const std::u16string_view f = pole_v(s, 6 + 7 * (k - 1), 7);
    const char16_t c = f.empty() ? 0 : f[0];
    // The value, a space and the label, put together in place.
    std::u16string_view znachenie;
    if (c == u'N' || c == u'M' || c == u'm') {
      const std::size_t nachalo = f.size() > 1 && f[1] == u'0' ? 2 : 1;
      znachenie = f.substr(std::min(nachalo, f.size()), 7 - nachalo);
    }
    const std::u16string_view m = metka(c);
    std::array<char16_t, 24> tekst;
    auto konec = std::copy(znachenie.begin(), znachenie.end(), tekst.begin());
    *konec++ = u' ';
    konec = std::copy(m.begin(), m.end(), konec);
    zapisat_parametr(id, k, std::u16string_view(tekst.data(), std::size_t(konec - tekst.begin())),
                     !m.empty() && m != u"Отключен" ? 1 : 0);
    zapisat_parametr(id, 8 + k, zamknut(bukva(s, 62 + 2 * (k - 1))), 0);
  }
}

TForm4::TForm4(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"ГЕЛТА");
  // Opened from a tile of the main window: centred on it, clear of its caption and buttons.
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(520, 360);
  ne_menshe_proekta(this);
  stranitsy = new skin::TsPageControl(this);
  stranitsy->SetParent(this);
  stranitsy->SetBounds(8, 8, 504, 300);
  auto vkladka = [this](const char16_t* caption, rtl::Byte tip) {
    auto* t = new skin::TsTabSheet(this);
    t->SetPageControl(stranitsy);
    t->SetCaption(caption);
    t->OnShow = [this, tip](rtl::TObject*) { Tip_Kan = tip; };
    return t;
  };
  analog = vkladka(u"Аналоговые", 0);
  diskret = vkladka(u"Дискретные", 1);

  kanal = new skin::TsRadioGroup(this);
  kanal->SetParent(analog);
  kanal->SetBounds(8, 8, 480, 44);
  kanal->SetCaption(u"Канал");
  kanal->SetColumns(8);
  for (int i = 1; i <= 8; ++i) kanal->Items()->Add(rtl::IntToStr(i));
  kanal->OnClick = [this](rtl::TObject*) {
    T_Kanal = kanal->ItemIndex() < 0 ? -1 : kanal->ItemIndex() + 1;
    ochistit_analog();
  };
  nadpis(analog, u"Тип датчика", 8, 60, 200);
  tip_datchika = vybor(analog, 8, 80, 200, {u"Отключен", u"0 - 5  мА", u"4 - 20 мА "});
  nadpis(analog, u"Единицы измерения", 240, 60, 200);
  edinitsy = vybor(analog, 240, 80, 200, {});
  for (const char16_t* e : kEdinitsy) edinitsy->Items()->Add(e);
  const char16_t* predel_podpisi[4] = {u"Верхнее значение датчика", u"Нижние значение датчика",
                                       u"Верхнее аварийное значение", u"Нижние аварийное значение"};
  for (int i = 0; i < 4; ++i) {
    nadpis(analog, predel_podpisi[i], 8, 112 + i * 28, 220);
    predely[i] = pole_vvoda(analog, u"#9CCC;0;*", 240, 110 + i * 28, 80);
  }
  for (int k = 0; k < 8; ++k) {
    const int left = 8 + (k / 4) * 240, top = 8 + (k % 4) * 56;
    nadpis(diskret, u"Канал " + rtl::IntToStr(k + 1), left, top, 200);
    diskretnye[k] = vybor(diskret, left, top + 20, 200, {u"Пассивный", u"Активный"});
  }
  bProchitat = knopka(this, u"Прочитать", 8, 320, kShirinaKnopki, kVysotaKnopki, [this] { Prochitat(); });
  bUstanovit = knopka(this, u"Установить", 116, 320, kShirinaKnopki, kVysotaKnopki, [this] { Ustanovit(); });
  bVykhod = knopka_vykhod(this, 224, 320);
  forms::KeepDesignCentred(this);
  OnShow = [this](rtl::TObject* Sender) { FormShow(Sender); };

  DeviceKind& k = *deviceKind(kind::GELTA);
  k.podpisi = podpisi_GELTA;
  k.Sozdat = SozdatGELTA;
  k.Tabl = TablGELTA;
  k.Sostoyanie = SostoiynGELTA;
  zaregistrirovat(static_cast<OknoGELTA*>(this));
  zaregistrirovatOknoVida(kind::GELTA, this);
  Form4 = this;
}

TForm4::~TForm4() {
  zaregistrirovatOknoVida(kind::GELTA, nullptr);
  if (okna().Form4 == this) zaregistrirovat(static_cast<OknoGELTA*>(nullptr));
  if (Form4 == this) Form4 = nullptr;
}

void TForm4::pokazat_vkladku(int tip_kan) {
  Tip_Kan = static_cast<rtl::Byte>(tip_kan);
  stranitsy->SetActivePage(tip_kan ? diskret : analog);
}

void TForm4::ochistit_analog() {
  tip_datchika->SetItemIndex(-1);
  edinitsy->SetItemIndex(-1);
  for (auto* e : predely) e->Clear();
}

void TForm4::FormShow(rtl::TObject*) {
  nomer_ = nomer_vybrannogo();
  // A call under way keeps routing its replies to the window that placed it.
  if (!link_zanyat()) tip_adresata = kind::GELTA;
  T_Kanal = -1;
  kanal->SetItemIndex(-1);
  ochistit_analog();
  for (auto* d : diskretnye) d->SetItemIndex(-1);
  pokazat_vkladku(0);
}

void TForm4::prochitat_kanal(int k) {
  if (telefon_kontrollera().empty()) return;
  tip_adresata = kind::GELTA;
  otpravit(komanda(u"GLT", nomer_, u"u" + rtl::IntToStr(k)));
}

void TForm4::Prochitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (Tip_Kan == 1) return prochitat_kanal(9);
  if (T_Kanal < 1) return oshibka_vvoda(u"Не выбран канал", kanal->GetButtons(0));
  prochitat_kanal(T_Kanal);
}

void TForm4::Ustanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon_kontrollera().empty()) return;
  String chitat, pisat;
  if (Tip_Kan == 1) {
    for (auto* d : diskretnye) {
      if (d->ItemIndex() < 0) return oshibka_vvoda(u"Не все поля заполнены.", d);
      pisat += d->ItemIndex() == 0 ? u"0" : u"1";
    }
    chitat = u"u9";
    pisat = u"U9" + pisat;
  } else {
    // No channel: the focus goes to the first channel's button, which it does not choose.
    if (T_Kanal < 1) return oshibka_vvoda(u"Не выбран канал.", kanal->GetButtons(0));
    if (tip_datchika->ItemIndex() < 0) return oshibka_vvoda(u"Не указан тип датчика", tip_datchika);
    const int e = edinitsy->ItemIndex();
    const String edinica = e < 0 ? u"19" : (e < 10 ? u"0" : u"") + rtl::IntToStr(e);
    std::array<String, 4> teksty;
    for (int i = 0; i < 4; ++i) {
      teksty[i] = predely[i]->Text();
      if (String o = proverit_predel(teksty[i]); !o.empty()) return oshibka_vvoda(o, predely[i]);
      if (teksty[i][0] == u'+') teksty[i][0] = u'0';
    }
    for (int i = 1; i < 4; ++i)
      if (teksty[i].find(u'.') != teksty[0].find(u'.'))
        return oshibka_vvoda(u"Знак \"точка\" должен быть расположен одинакого во всех введённых значениях",
                             predely[i]);
    for (int i = 0; i < 4; ++i)
      if (!proverit_chislo(teksty[i]))
        return oshibka_vvoda(u"Одно из значений уровня введено не правильно", predely[i]);
    chitat = u"u" + rtl::IntToStr(T_Kanal);
    pisat = u"U" + rtl::IntToStr(T_Kanal) + rtl::IntToStr(tip_datchika->ItemIndex()) + edinica + teksty[0] + teksty[1] +
            teksty[2] + teksty[3];
  }
  povtor_zvon = komanda(u"GLT", nomer_, chitat);
  tip_adresata = kind::GELTA;
  otpravit(komanda(u"GLT", nomer_, pisat));
  // The operator's change is logged as made, also when the link refuses the dial (it says so itself).
  v_zhurnal(u"Изменение уставок ГЕЛТА № " + nomer_);
}

void TForm4::Povtor() {
  if (!povtor_zvon.empty()) return v_zvonok(povtor_zvon);
  if (Form2) Form2->otboi();
}

void TForm4::poluchili_otvet_GELTA(const String& s) {
  v_zhurnal(u"Получены уставки для ГЕЛТА № " + pole(s, 2, 3));
  const char16_t k = bukva(s, 6);
  if (k == u'9') {
    pokazat_vkladku(1);
    for (int i = 1; i <= 8; ++i) diskretnye[i - 1]->SetItemIndex(bukva(s, 6 + i) == u'0' ? 0 : 1);
    return;
  }
  // Deliberate: channel, type and unit must be digits; a reply that is not stops here with the conversion error, before
  // any control changes: the page stays as it was rather than half filled.
  const int kanal_n = rtl::StrToInt(pole(s, 6, 1));
  const int tip = rtl::StrToInt(pole(s, 7, 1));
  const int edinica = rtl::StrToInt(pole(s, 8, 2));
  pokazat_vkladku(0);
  T_Kanal = kanal_n;
  kanal->SetItemIndex(kanal_n >= 1 && kanal_n <= 8 ? kanal_n - 1 : -1);
  tip_datchika->SetItemIndex(tip < tip_datchika->Items()->Count() ? tip : -1);
  edinitsy->SetItemIndex(edinica < edinitsy->Items()->Count() ? edinica : -1);
  for (int i = 0; i < 4; ++i) {
    String t = pole(s, 10 + 5 * i, 5);
    if (!t.empty() && t[0] == u'0') t[0] = u'+';
    predely[i]->SetText(t);
  }
  if (kanal_n == 1) {
    const auto tochka = pole(s, 11, 4).find(u'.');
    sostoyanie_gelta = tochka == String::npos ? 0 : static_cast<rtl::Integer>(tochka) + 1;
  }
}

}  // namespace devices
