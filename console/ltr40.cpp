#include "console/ltr40.h"

#include <algorithm>
#include <optional>

#include "console/Elementy.h"
#include "console/Hooks.h"
#include "console/Okna.h"
#include "console/OknaVidov.h"
#include "console/Peremennie.h"
#include "console/Port.h"
#include "console/RedaktorSMS.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace console {

TForm3* Form3 = nullptr;

namespace {

using rtl::IntToStr;

constexpr std::array<const char16_t*, 7> kTipy = {u"Дилок 7Т",  u"Дилок ВЛ1", u"Дилок 6Ж", u"ЦИРН16",
                                                  u"Дилок КРЕ", u"ГЕЛТА",     u"Дилок 7Т2"};
constexpr std::array<const char16_t*, 4> kSkorosti = {u"2400", u"4800", u"9600", u"19200"};
constexpr std::array<const char16_t*, 4> kSistemy = {u"local", u"single", u"double", u"mixed"};
const String kTelMaska = u"!\\8\\(999\\)999-99-99;0;*";
constexpr Char CR = u'\r';

// A field of a reply that is missing or not what it should be: the handler stops and shows its read error.
struct Sboi {};

// Character i (1-based) of s; 0 outside it.
Char sim(const String& s, std::size_t i) { return i >= 1 && i <= s.size() ? s[i - 1] : Char(0); }
// Characters from..from+n-1 (1-based), all of which must be there.
String pole(const String& s, std::size_t from, std::size_t n) {
  if (from < 1 || from - 1 + n > s.size()) throw Sboi{};
  return s.substr(from - 1, n);
}
String flag(bool b) { return b ? u"1" : u"0"; }
bool edinica(Char c) { return c != u'0'; }  // a flag position means "on" unless it is "0"
int cifra(Char c) { return c >= u'0' && c <= u'9' ? c - u'0' : -1; }
// The channel list ("1" to "8") shows channel digit - 1; a digit naming no channel of the list leaves it without
// a choice rather than pointing outside it. A character that is not a digit is a read error.
int indeks_kanala(Char c) {
  const int k = cifra(c);
  if (k < 0) throw Sboi{};
  return k >= 1 && k <= 8 ? k - 1 : -1;
}

// Text after the first occurrence of the tag up to the next CR or the end; nothing when the tag is absent.
std::optional<String> teg(const String& otvet, const String& t) {
  std::size_t p = otvet.find(t);
  if (p == String::npos) return std::nullopt;
  p += t.size();
  std::size_t e = otvet.find(CR, p);
  return otvet.substr(p, e == String::npos ? String::npos : e - p);
}
String padL(const String& s, std::size_t n) { return s.size() >= n ? s : String(n - s.size(), u'0') + s; }
// s in a field of n digits with leading zeros. Deliberate: false when it does not fit or holds anything but digits: the
// controller reads its settings texts by position, so a sign, a comma or a letter would set a value nobody typed.
bool vPole(const String& s, std::size_t n, String& out) {
  if (s.size() > n || !tolko_cifry(s)) return false;
  out = padL(s, n);
  return true;
}
// A level on the wire: the integer of the digits with one "0" appended (the platform's conversion error when the
// text is not a number).
String urovenNaProvod(const String& cifry) { return IntToStr(rtl::StrToInt(cifry)) + u"0"; }
// A level from the wire: its last character removed, padded to three digits.
String urovenSProvoda(const String& v) { return padL(v.empty() ? v : v.substr(0, v.size() - 1), 3); }
std::vector<String> razrezat(const String& s, Char by) {
  std::vector<String> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = s.find(by, start);
    out.push_back(s.substr(start, p == String::npos ? String::npos : p - start));
    if (p == String::npos) return out;
    start = p + 1;
  }
}

// A check that failed: the beep and the message, then the caret in the field at fault when there is one.
void oshibka(const String& tekst, forms::TWinControl* pole = nullptr) {
  win::MessageBeep(0x10);
  forms::ShowMessage(tekst);
  fokus_na(pole);
}
// The ТОРИ pages refuse a field that does not fit with their write error, without a beep.
void oshibkaZapisi(forms::TWinControl* pole) {
  forms::ShowMessage(u"Ошибка записи");
  fokus_na(pole);
}

String maskaSkv() {
  switch (sostoyanie_gelta) {
    case 1: return u",000;0;*";
    case 2: return u"0,00;0;*";
    case 3: return u"00,0;0;*";
    case 4: return u"000,;0;*";
    default: return u"0000;0;*";
  }
}
String maskaDrn() {
  switch (sostoyanie_gelta) {
    case 1: return u",999;0;*";
    case 2: return u"9,99;0;*";
    case 3: return u"99,9;0;*";
    case 4: return u"999,;0;*";
    default: return u"9999;0;*";
  }
}

// Numbers (1..5) of the first two ticked boxes, 0 for none.
template <std::size_t N>
std::pair<int, int> dvaSms(const std::array<skin::TsCheckBox*, N>& boxes) {
  int a = 0, b = 0;
  for (std::size_t k = 0; k < N; ++k)
    if (boxes[k]->Checked()) {
      if (!a)
        a = int(k) + 1;
      else if (!b)
        b = int(k) + 1;
    }
  return {a, b};
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------------------

template <class T>
T* TForm3::vRazmetku(forms::TWinControl* roditel, T* c) {
  if (roditel == razmetka_.stranica) razmetka_.polosy.back()[razmetka_.blok].push_back(c);
  return c;
}

template <class T>
T* TForm3::sozdat(forms::TWinControl* roditel, int l, int t, int w, int h) {
  return vRazmetku(roditel, console::sozdat<T>(roditel, l, t, w, h));
}

skin::TsButton* TForm3::knopka(forms::TWinControl* roditel, int l, int t, const String& nadpis, std::function<void()> f,
                               int w) {
  return vRazmetku(roditel, console::knopka(roditel, nadpis, l, t, w, kVysotaKnopki, std::move(f)));
}

skin::TsGroupBox* TForm3::gruppa(forms::TWinControl* roditel, int l, int t, int w, int h, const String& nadpis) {
  auto* g = sozdat<skin::TsGroupBox>(roditel, l, t, w, h);
  g->SetCaption(nadpis);
  return g;
}

skin::TsCheckBox* TForm3::flazhok(forms::TWinControl* roditel, int l, int t, const String& nadpis, int w) {
  auto* c = sozdat<skin::TsCheckBox>(roditel, l, t, w, 20);
  c->SetCaption(nadpis);
  return c;
}

skin::TsRadioGroup* TForm3::radiogruppa(forms::TWinControl* roditel, int l, int t, int w, int h, const String& nadpis,
                                        std::initializer_list<const char16_t*> punkty) {
  auto* g = sozdat<skin::TsRadioGroup>(roditel, l, t, w, h);
  g->SetCaption(nadpis);
  for (const char16_t* p : punkty) g->Items()->Add(p);
  return g;
}

skin::TsLabel* TForm3::nadpis(forms::TWinControl* roditel, int l, int t, const String& tekst) {
  return vRazmetku(roditel, console::nadpis(roditel, tekst, l, t, 200));
}

skin::TsTabSheet* TForm3::stranica(const String& nadpis) {
  auto* s = rtl::CreateObject<skin::TsTabSheet>(this);
  s->SetPageControl(sPageControl1);
  s->SetCaption(nadpis);
  return s;
}

TForm3::TForm3(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"ЛТР40");
  // Opened from a tile of the main window: centred on it, clear of its caption and buttons.
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(1000, 640);
  // The pages fill the design size with their groups.
  ne_menshe_proekta(this);
  // Esc leaves the window as it leaves the device windows, wherever the focus is: its "Выход" buttons stand on
  // three pages only, so none can be the one Cancel button.
  esc_zakryvaet(this, [this] { Close(); });
  nabor = [](const String& nomer, Integer kod) { return Form2 && Form2->nabor_nomera(nomer, kod); };
  sPageControl1 = rtl::CreateObject<skin::TsPageControl>(this);
  sPageControl1->SetParent(this);
  sPageControl1->SetAlign(forms::TAlign::alClient);
  tsNastroiki = stranica(u"Настройка ЛТР40");
  tsFtp = stranica(u"Настройка FTP");
  tsSkvazhiny = stranica(u"Управление скважинами");
  tsShest = stranica(u"Управление 6 скважинами");
  tsDrenazh = stranica(u"Управление дренажом");
  tsSluzhebnoe = stranica(u"Служебное");
  tsToriK = stranica(u"ТОРИ-К");
  tsToriPC = stranica(u"ТОРИ-ПЧ");
  sozdatNastroiki();
  sozdatFtp();
  sozdatSkvazhiny();
  sozdatShest();
  sozdatDrenazh();
  sozdatSluzhebnoe();
  sozdatToriK();
  sozdatToriPC();
  // Showing a page only prepares the page; the page code belongs to the buttons (see the header).
  tsNastroiki->OnShow = [this](rtl::TObject*) {
    vibor_prib = -1;
    praviloOhrany();
  };
  tsSluzhebnoe->OnShow = [this](rtl::TObject*) {
    lbRazresheniya->Items()->Clear();
    edRazreshenie->Clear();
  };

  // FormCreate
  for (const char16_t* t : kTipy) cbTip->Items()->Add(t);
  for (const char16_t* s : kSkorosti) cbSkorost->Items()->Add(s);
  sostoyanie_gelta = -1;
  OchistitVSE();

  zaregistrirovatOknoVida(kind::LTR40, this);
  zaregistrirovat(static_cast<OknoKontrollera*>(this));
}

TForm3::~TForm3() {
  zaregistrirovatOknoVida(kind::LTR40, nullptr);
  if (okna().Form3 == this) zaregistrirovat(static_cast<OknoKontrollera*>(nullptr));
  if (Form3 == this) Form3 = nullptr;
}

void TForm3::sozdatNastroiki() {
  forms::TWinControl* p = tsNastroiki;
  // One band of three columns of groups.
  razmetka(p);
  auto* g = gruppa(p, 4, 4, 330, 190, u"Номера телефонов");
  for (int k = 0; k < 5; ++k) {
    meTelefon[k] = sozdat<skin::TsMaskEdit>(g, 8, 20 + 28 * k, 150, 22);
    meTelefon[k]->SetEditMask(kTelMaska);
    cbSms[k] = flazhok(g, 166, 21 + 28 * k, u"sms", 50);
    cbCsd[k] = flazhok(g, 222, 21 + 28 * k, u"csd", 50);
    cbCsd[k]->OnClick = [this, k](rtl::TObject*) {
      if (!cbCsd[k]->Checked()) return;
      for (int i = 0; i < 5; ++i)
        if (i != k) cbCsd[i]->SetChecked(false);
    };
  }
  knopka(g, 8, 160, u"Прочитать", [this] { TelefonyProchitat(); });
  knopka(g, 104, 160, u"Установить", [this] { TelefonyUstanovit(); });

  g = gruppa(p, 4, 198, 330, 200, u"Режим работы");
  const char16_t* rezhimy[] = {u"Передача по аварии",
                               u"Разрешить аварийную передачу на ftp",
                               u"Разрешить аварийную  передачу по csd",
                               u"Использовать csd в качестве резервного ",
                               u"Разрешить передачу SMS",
                               u"Отключить передачу аварий"};
  for (int k = 0; k < 6; ++k) cbRezhim[k] = flazhok(g, 8, 18 + 24 * k, rezhimy[k], 310);
  knopka(g, 8, 166, u"Прочитать", [this] { RezhimProchitat(); });
  knopka(g, 104, 166, u"Установить", [this] { RezhimUstanovit(); });

  g = gruppa(p, 4, 402, 330, 56, u"Установка/снятие с охраны ЛТР40");
  knopka(g, 8, 22, u"Снять", [this] { OhranaLTR(true); });
  knopka(g, 104, 22, u"Поставить", [this] { OhranaLTR(false); });

  blok();
  g = gruppa(p, 340, 4, 436, 560, u"Конфигурация");
  sgKonfig = sozdat<forms::TStringGrid>(g, 8, 18, 312, 300);
  sgKonfig->SetColCount(4);
  sgKonfig->SetRowCount(32);
  sgKonfig->SetFixedCols(0);
  sgKonfig->SetFixedRows(1);
  sgKonfig->SetOptions(sgKonfig->Options() + forms::TGridOptions{forms::TGridOption::goRowSelect});
  const int shiriny[] = {100, 80, 60, 40};
  for (int c = 0; c < 4; ++c) sgKonfig->SetColWidths(c, shiriny[c]);
  sgKonfig->OnSelectCell = [this](rtl::TObject*, int, int ARow, bool&) { VyborStroki(ARow); };
  sgKonfig->OnDblClick = [this](rtl::TObject*) { KonfigIzmenit(); };
  knopka(
      g, 326, 18, u"Прочитать", [this] { KonfigProchitat(); }, 102);
  knopka(
      g, 326, 46, u"Установить", [this] { KonfigUstanovit(); }, 102);
  knopka(
      g, 326, 84, u"Добавить", [this] { KonfigDobavit(); }, 102);
  knopka(
      g, 326, 112, u"Изменить", [this] { KonfigIzmenit(); }, 102);
  knopka(
      g, 326, 140, u"Удалить", [this] { KonfigUdalit(); }, 102);
  knopka(
      g, 326, 178, u"Заблокировать", [this] { Blokirovka(true); }, 102);
  knopka(
      g, 326, 206, u"Разблокировать", [this] { Blokirovka(false); }, 102);
  gbRedaktor = gruppa(g, 8, 324, 300, 130, u"");
  cbTip = sozdat<skin::TsComboBox>(gbRedaktor, 8, 18, 130, 22);
  cbTip->SetStyle(forms::TComboBoxStyle::csDropDownList);
  cbSkorost = sozdat<skin::TsComboBox>(gbRedaktor, 146, 18, 80, 22);
  cbSkorost->SetStyle(forms::TComboBoxStyle::csDropDownList);
  meNomer = sozdat<skin::TsMaskEdit>(gbRedaktor, 234, 18, 50, 22);
  meNomer->SetEditMask(u"999;0;*");
  cbAktivnost = flazhok(gbRedaktor, 8, 48, u"Активность", 120);
  lblRedaktor = nadpis(gbRedaktor, 146, 50, u"");
  knopka(gbRedaktor, 8, 80, u"ОК", [this] { KonfigOK(); });
  gbOhranaDK7 = gruppa(g, 8, 460, 300, 56, u"Охрана Дилок 7т");
  knopka(gbOhranaDK7, 8, 22, u"Снять", [this] { OhranaDK7(true); });
  knopka(gbOhranaDK7, 104, 22, u"Поставить", [this] { OhranaDK7(false); });

  blok();
  g = gruppa(p, 780, 4, 212, 110, u"Период опроса");
  nadpis(g, 8, 20, u"Период");
  edPeriod = sozdat<skin::TsEdit>(g, 70, 18, 60, 22);
  nadpis(g, 8, 46, u"Пауза");
  edPauza = sozdat<skin::TsEdit>(g, 70, 44, 60, 22);
  knopka(g, 8, 76, u"Прочитать", [this] { PeriodProchitat(); });
  knopka(g, 104, 76, u"Установить", [this] { PeriodUstanovit(); });

  g = gruppa(p, 780, 118, 212, 84, u"Таймаут уровней");
  edTaimaut = sozdat<skin::TsEdit>(g, 8, 18, 60, 22);
  knopka(g, 8, 50, u"Прочитать", [this] { TaimautProchitat(); });
  knopka(g, 104, 50, u"Установить", [this] { TaimautUstanovit(); });

  g = gruppa(p, 780, 206, 212, 130, u"Управление насосами");
  lbUpravlenie = sozdat<skin::TsListBox>(g, 8, 18, 196, 60);
  for (const char16_t* s : {u"Управление запрещено", u"Управление Дилок 7т", u"Управление ПЧ"})
    lbUpravlenie->Items()->Add(s);
  knopka(g, 8, 94, u"Прочитать", [this] { UpravlenieProchitat(); });
  knopka(g, 104, 94, u"Установить", [this] { UpravlenieUstanovit(); });
  razlozhit(rNastroiki);
}

void TForm3::razmetka(forms::TWinControl* p) {
  razmetka_ = {p, {}, 0};
  polosa();
}

void TForm3::polosa() {
  razmetka_.polosy.emplace_back(1);
  razmetka_.blok = 0;
}

void TForm3::blok() {
  razmetka_.polosy.back().emplace_back();
  razmetka_.blok = razmetka_.polosy.back().size() - 1;
}

void TForm3::vBlok(std::size_t k) { razmetka_.blok = k; }

void TForm3::razlozhit(forms::TFlowLayout& r, const std::vector<Gibkaya>& gibkie) {
  for (const auto& bloki : razmetka_.polosy) {
    r.Band();
    for (const auto& elementy : bloki) {
      r.Block();
      for (forms::TControl* c : elementy) {
        const auto g = std::ranges::find(gibkie, c, &Gibkaya::c);
        if (g == gibkie.end())
          r.Item(c);
        else
          r.Item(c, g->naimenshaya, g->raskladka);
      }
    }
  }
  r.AssignTo(razmetka_.stranica);
  razmetka_ = {};
}

namespace {

// The FTP page's design at 96 PPI, read both where its controls are made and where the page is laid out to its
// width: rows of a caption and its field, the fields in a column beside the captions, the preset buttons beside the
// password field, the page's buttons under the last row.
namespace mestaFtp {
constexpr int kraj = 8, zazor = 12;  // the page's margin; the least room between the captions and the fields
constexpr int pervaya = 36, shag = 28, strok = 8, strokaPresetov = 5;
constexpr int kolonka = 440, pole = 300, chislo = 100, vysota = 22;
constexpr int knopka = 90, mezhduKnopkami = 6, doKnopok = 10, podPolyami = 8;
constexpr int stroka(int k) { return pervaya + shag * k; }
}  // namespace mestaFtp

}  // namespace

// The FTP page's rows: a caption, and its field in a column beside the captions. The fields, the preset buttons and
// the buttons under them follow the page's width (polozhenieFtp); the captions stay where they are made.
void TForm3::sozdatFtp() {
  forms::TWinControl* p = tsFtp;
  cbFtp = flazhok(p, mestaFtp::kraj, mestaFtp::kraj, u"Разрешить периодическую передачу состояния ", 400);
  int k = 0;
  auto stroka = [&](const char16_t* t) {
    // As wide as the design's column at 96; scaled, a caption measures itself again.
    skin::TsLabel*& m = lblFtp[static_cast<std::size_t>(k)];
    m = nadpis(p, mestaFtp::kraj, mestaFtp::stroka(k) + 2, t);
    m->SetWidth(420);
    return mestaFtp::stroka(k++);
  };
  auto pole = [&](auto* c) {
    c->SetAlign(forms::TAlign::alCustom);
    return c;
  };
  auto chislo = [&](const char16_t* t, int naibolshee) {
    auto* c = pole(sozdat<skin::TsSpinEdit>(p, mestaFtp::kolonka, stroka(t), mestaFtp::chislo, mestaFtp::vysota));
    c->SetMinValue(1);
    c->SetMaxValue(naibolshee);
    return c;
  };
  auto vvod = [&](const char16_t* t) {
    return pole(sozdat<skin::TsEdit>(p, mestaFtp::kolonka, stroka(t), mestaFtp::pole, mestaFtp::vysota));
  };
  // The k-th button of a row beginning at `l`.
  auto vRyadu = [](int l, int k) { return l + k * (mestaFtp::knopka + mestaFtp::mezhduKnopkami); };
  auto knopkaFtp = [&](int l, int t, const char16_t* nadpisKnopki, std::function<void()> f) {
    return pole(knopka(p, l, t, nadpisKnopki, std::move(f), mestaFtp::knopka));
  };
  seFtpPeriod = chislo(u"Интервал передачи в минутах", 9999);
  edFtpName = vvod(u"Название устройства для идентификации (макс. 10 символов)");
  edFtpHost = vvod(u"Адрес FTP - сервера");
  seFtpPort = chislo(u"Порт", 99999);
  edFtpUser = vvod(u"Имя пользователя FTP - сервера");
  edFtpPass = vvod(u"Пароль для доступа на сервер");
  edFtpProfile = vvod(u"Настройки GPRS ОПСОС ");
  edFtpFolder = vvod(u"Папка (можно не указывать)");
  const int presety = mestaFtp::kolonka + mestaFtp::pole + mestaFtp::doKnopok;
  bFtpPreset[0] = knopkaFtp(vRyadu(presety, 0), mestaFtp::stroka(mestaFtp::strokaPresetov), u"Оп. 1", [this] {
    edFtpProfile->SetText(u"bearer_type=gprs; access_point=internet; username=qez; password=qez");
  });
  bFtpPreset[1] = knopkaFtp(vRyadu(presety, 1), mestaFtp::stroka(mestaFtp::strokaPresetov), u"Мег",
                            [this] { edFtpProfile->SetText(u"access_point=internet;username=pelko;password=pelko"); });
  const int niz = mestaFtp::stroka(mestaFtp::strok) + mestaFtp::podPolyami;
  bFtpKnopki[0] = knopkaFtp(vRyadu(mestaFtp::kraj, 0), niz, u"Прочитать", [this] { FtpProchitat(); });
  bFtpKnopki[1] = knopkaFtp(vRyadu(mestaFtp::kraj, 1), niz, u"Установить", [this] { FtpUstanovit(); });
  tsFtp->OnAlignPosition = [this](forms::TWinControl*, forms::TControl* c, int& l, int& t, int& w, int&,
                                  forms::TRect& r) { polozhenieFtp(c, l, t, w, r.right - r.left); };
}

// At the width of its design the page is laid out as designed: the fields 300 wide in a column at 440, the preset
// buttons beside the password field. With less room the caption column gives way first, down to the widest caption;
// then the fields narrow, down to the spin edits' width; then the preset buttons go under the fields, in a row of
// their own, and the fields take the room they leave. Only a page narrower still scrolls sideways (the fields keep
// their least width). Measures at 96 PPI, scaled to the page's.
void TForm3::polozhenieFtp(forms::TControl* c, int& l, int& t, int& w, int shirina) {
  const int ppi = tsFtp->CurrentPPI();
  const forms::TDesignScale px{ppi};
  const int kraj = px(mestaFtp::kraj), zazor = px(mestaFtp::zazor), shirinaPolya = px(mestaFtp::pole),
            naimenshee = px(mestaFtp::chislo), knopka = px(mestaFtp::knopka),
            mezhduKnopkami = px(mestaFtp::mezhduKnopkami), doKnopok = px(mestaFtp::doKnopok);
  const int knopki = doKnopok + 2 * knopka + mezhduKnopkami;
  int nadpisi = 0;
  for (skin::TsLabel* m : lblFtp) nadpisi = std::max(nadpisi, m->Width());
  const int levo =
      std::max(kraj + nadpisi + zazor, std::min(px(mestaFtp::kolonka), shirina - kraj - knopki - shirinaPolya));
  const bool ryadom = shirina - levo - knopki - kraj >= naimenshee;
  const int pole = std::clamp(shirina - levo - kraj - (ryadom ? knopki : 0), naimenshee, shirinaPolya);
  const auto stroka = [&](int k) { return px(mestaFtp::stroka(k)); };
  if (c == seFtpPeriod || c == seFtpPort) {
    l = levo;
    w = std::min(px(mestaFtp::chislo), pole);
  } else if (c == bFtpPreset[0] || c == bFtpPreset[1]) {
    l = (ryadom ? levo + pole + doKnopok : levo) + (c == bFtpPreset[1] ? knopka + mezhduKnopkami : 0);
    t = ryadom ? stroka(mestaFtp::strokaPresetov) : stroka(mestaFtp::strok);
  } else if (c == bFtpKnopki[0] || c == bFtpKnopki[1]) {
    t = stroka(ryadom ? mestaFtp::strok : mestaFtp::strok + 1) + px(mestaFtp::podPolyami);
  } else {
    l = levo;
    w = pole;
  }
}

void TForm3::sozdatSkvazhiny() {
  forms::TWinControl* p = tsSkvazhiny;
  razmetka(p);
  rgRol = radiogruppa(p, 8, 8, 200, 70, u"Роль устройства в системе", {u"Ведущий", u"Ведомый"});
  rgTipDiloka = radiogruppa(p, 8, 84, 200, 70, u"Тип устройства", {u"Дилок 5т", u"Дилок 7т"});
  rgNasosy = radiogruppa(p, 8, 160, 200, 70, u"Количество насосов", {u"1 насос", u"2 насоса"});
  rgNasosy->OnClick = [this](rtl::TObject*) { praviloNasosov(); };
  rgRotaciya = radiogruppa(p, 8, 236, 200, 70, u"Ротация", {u"Включена", u"Выключена"});
  rgDatchik = radiogruppa(p, 8, 312, 200, 70, u"Датчик уровня (КНС)", {u"Аналоговый", u"Дискретный"});
  // Made column by column, as Tab takes them: the choices on the left, the system and the levels, the telephones.
  blok();
  rgSistema = radiogruppa(p, 216, 8, 520, 110, u"Система",
                          {u"Управление скважинами с данного ЛТР",
                           u"Управление скважинами через удаленный ЛТР по сотовой связи",
                           u"Управление двумя скважинами с удаленными ЛТР-ами на каждой",
                           u"Управление 1 скважиной с данного ЛТР и 1 через удаленный ЛТР"});
  // levels in the order of S_upr 6..11
  auto* avarii = gruppa(p, 216, 124, 270, 100, u"Аварии");
  auto* nasos1 = gruppa(p, 492, 124, 250, 100, u"1 насос");
  auto* nasos2 = gruppa(p, 216, 230, 270, 100, u"2 насос");
  struct Mesto {
    forms::TWinControl* g;
    const char16_t* t;
    int y;
  };
  const Mesto mesta[6] = {{avarii, u"Нижний аварийный уровень", 20}, {nasos2, u"Нижний уровень", 20},
                          {nasos1, u"Нижний уровень", 20},           {nasos1, u"Верхний уровень", 56},
                          {nasos2, u"Верхний уровень", 56},          {avarii, u"Верхний аварийный уровень", 56}};
  for (int i = 0; i < 6; ++i) {
    nadpis(mesta[i].g, 8, mesta[i].y + 2, mesta[i].t)->SetWidth(170);
    // The edit keeps to its group's right edge: the groups differ in width.
    meUrovni[i] = sozdat<skin::TsMaskEdit>(mesta[i].g, mesta[i].g->Width() - 70, mesta[i].y, 60, 22);
  }
  blok();
  auto* g = gruppa(p, 744, 8, 240, 180, u"Телефоны для SMS рассылки");
  for (int k = 0; k < 5; ++k) {
    cbSmsSkv[k] = flazhok(g, 8, 20 + 30 * k, u"", 20);
    cbSmsSkv[k]->OnClick = [this](rtl::TObject*) { praviloSms(); };
    lblSkv[k] = nadpis(g, 32, 22 + 30 * k, u"");
  }
  // The page's buttons, made last, stand under the system and the levels.
  vBlok(1);
  knopka(p, 216, 400, u"Прочитать", [this] { SkvProchitat(); });
  knopka(p, 312, 400, u"Установить", [this] { SkvUstanovit(); });
  knopka(p, 408, 400, u"Выход", [this] { Close(); });
  razlozhit(rSkvazhiny);
}

void TForm3::sozdatShest() {
  forms::TWinControl* p = tsShest;
  razmetka(p);
  rgRezhim6 = radiogruppa(p, 8, 8, 160, 70, u"Режим", {u"Скважина", u"Башня"});
  blok();
  auto* g = gruppa(p, 176, 8, 330, 100, u"Авто-управление");
  const char16_t* ltr[3] = {u"ЛТР №1", u"ЛТР №2", u"ЛТР №3"};
  for (int c = 0; c < 3; ++c) {
    nadpis(g, 8 + 108 * c, 18, ltr[c])->SetWidth(100);
    for (int r = 0; r < 2; ++r) {
      const int well = c + 3 * r;  // controller 1: wells 1 and 4, ...
      cbSkv6[well] = flazhok(g, 8 + 108 * c, 40 + 26 * r, u"Скважина №" + IntToStr(well + 1), 100);
    }
  }
  // The sensors end the top row: Tab reaches them before the telephone numbers below.
  for (int k = 0; k < 2; ++k) {
    blok();
    auto* d = gruppa(p, 520 + 150 * k, 8, 140, 80, k ? u"Датчик №2" : u"Датчик №1");
    meDatchik6[k] = sozdat<skin::TsMaskEdit>(d, 8, 20, 60, 22);
    meDatchik6[k]->SetEditMask(u"0,00;0;*");
    cbAktiv6[k] = flazhok(d, 8, 50, u"Активный", 100);
    cbAktiv6[k]->OnClick = [this, k](rtl::TObject*) {
      if (cbAktiv6[k]->Checked()) cbAktiv6[1 - k]->SetChecked(false);
    };
  }
  // Under them the telephone numbers and the levels, and the inputs beside them; the page's buttons below.
  polosa();
  const char16_t* tel[5] = {u"ЛТР №2 (скв.№2, скв.№5)", u"ЛТР №3 (скв.№3, скв.№6)", u"номер лтр на башне",
                            u"SMS-управление (0-любой)", u"CSD-контр./упр. (0-любой)"};
  for (int k = 0; k < 5; ++k) {
    nadpis(p, 8, 120 + 28 * k, tel[k]);
    meTel6[k] = sozdat<skin::TsMaskEdit>(p, 210, 118 + 28 * k, 150, 22);
    meTel6[k]->SetEditMask(kTelMaska);
  }
  auto* u = gruppa(p, 8, 256, 560, 106, u"Уровни (См)");
  // Column captions: the wells 1 to 6, then the emergency levels.
  for (int n = 0; n < 6; ++n) nadpis(u, 70 + 62 * n + 24, 18, IntToStr(n + 1));
  nadpis(u, 70 + 62 * 6 + 10, 18, u"Авария");
  auto tolkoCifry = [](rtl::TObject*, Char& key) {
    if (key < u'0' || key > u'9') key = 0;
  };
  auto urovni = [&](int y, std::array<skin::TsEdit*, 6>& row, skin::TsEdit*& avaria, const char16_t* t) {
    nadpis(u, 8, y + 2, t)->SetWidth(60);
    for (int n = 0; n < 6; ++n) row[n] = sozdat<skin::TsEdit>(u, 70 + 62 * n, y, 56, 22);
    avaria = sozdat<skin::TsEdit>(u, 70 + 62 * 6 + 10, y, 56, 22);
    for (auto* e : row) e->OnKeyPress = tolkoCifry;
    avaria->OnKeyPress = tolkoCifry;
  };
  urovni(40, edNizh6, edAvarNizh6, u"Нижний");
  urovni(70, edVerh6, edAvarVerh6, u"Верхний");
  blok();
  g = gruppa(p, 580, 96, 200, 170, u"Активность входов");
  const char16_t* vhody[7] = {u"Авария 1", u"Авария 2", u"Работа 1", u"Работа 2", u"Клапан", u"Охрана", u"Питание"};
  for (int k = 0; k < 7; ++k) cbVhody6[k] = flazhok(g, 8, 18 + 21 * k, vhody[k]);
  cbRotaciya6 = flazhok(p, 580, 270, u"Ротация");
  cbSms6 = flazhok(p, 580, 296, u"Отправлять СМС");
  polosa();
  knopka(p, 8, 370, u"Прочитать", [this] { Upr6Prochitat(); });
  knopka(p, 104, 370, u"Установить", [this] { Upr6Ustanovit(); });
  knopka(p, 200, 370, u"Выход", [this] { Close(); });
  razlozhit(rShest);
}

void TForm3::sozdatDrenazh() {
  forms::TWinControl* p = tsDrenazh;
  razmetka(p);
  cbDrenazh = flazhok(p, 8, 8, u"Включить режим дренажа", 250);
  auto* g = gruppa(p, 8, 34, 230, 240, u"Управляющие уровни");
  nadpis(g, 60, 16, u"Мин.")->SetWidth(60);
  nadpis(g, 130, 16, u"Макс.")->SetWidth(60);
  for (int r = 0; r < 7; ++r) {
    nadpis(g, 8, 38 + 28 * r, IntToStr(r + 1) + u".")->SetWidth(40);
    meMin[r] = sozdat<skin::TsMaskEdit>(g, 60, 36 + 28 * r, 60, 22);
    meMax[r] = sozdat<skin::TsMaskEdit>(g, 130, 36 + 28 * r, 60, 22);
  }
  g = gruppa(p, 8, 280, 230, 56, u"Аварийные уровни");
  meAvarNizh = sozdat<skin::TsMaskEdit>(g, 8, 22, 60, 22);
  meAvarVerh = sozdat<skin::TsMaskEdit>(g, 130, 22, 60, 22);
  blok();
  nadpis(p, 250, 40, u"Время гидроудара");
  edGidroudar = sozdat<skin::TsEdit>(p, 250, 60, 60, 22);
  nadpis(p, 316, 62, u"сек.")->SetWidth(40);
  g = gruppa(p, 250, 92, 240, 180, u"Телефоны для SMS рассылки");
  for (int k = 0; k < 5; ++k) {
    cbSmsDrn[k] = flazhok(g, 8, 20 + 30 * k, u"", 20);
    lblDrn[k] = nadpis(g, 32, 22 + 30 * k, u"");
  }
  blok();
  clbDK7 = sozdat<skin::TsCheckListBox>(p, 500, 8, 200, 150);
  for (const char16_t* s : {u"первый", u"второй", u"третий", u"четвертый", u"пятый", u"шестой", u"седьмой"})
    clbDK7->Items()->Add(s);
  g = gruppa(p, 500, 166, 200, 56, u"Выбор аналогового входа ");
  rbKanal1 = sozdat<skin::TsRadioButton>(g, 8, 24, 80, 20);
  rbKanal1->SetCaption(u"1 канал");
  rbKanal2 = sozdat<skin::TsRadioButton>(g, 100, 24, 80, 20);
  rbKanal2->SetCaption(u"2 канал");
  cbRotaciyaDrn = flazhok(p, 500, 230, u"Включить ротацию");
  polosa();
  knopka(p, 8, 350, u"Прочитать", [this] { DrnProchitat(); });
  knopka(p, 104, 350, u"Установить", [this] { DrnUstanovit(); });
  knopka(p, 200, 350, u"Выход", [this] { Close(); });
  razlozhit(rDrenazh);
}

namespace {

// The designs of the service page's telephone and output groups at 96 PPI, in the group, read both where their
// controls are made and where the groups are laid out to their width. The telephone group's rows span the group less
// a margin on either side; the output boxes stand in a row, the group's buttons under them.
namespace mestaNomerov {
// The rows are made 640 wide, 12 short of the group's right edge; laid out again to a width, they keep a margin of
// 8 on either side.
constexpr int kraj = 8, ryad = 640;
constexpr int nomera = 18, vysotaNomerov = 44, ryadNomerov = 22, kolonkaNomerov = 128;
constexpr int spisok = 66, vysotaSpiska = 70, vvod = 140, vysotaPolya = 22, knopki = 168, niz = 200;
}  // namespace mestaNomerov
namespace mestaVyhodov {
constexpr int kraj = 8, verh = 22, shirina = 70, shag = 80, shagVniz = 26, knopki = 54, niz = 90;
}  // namespace mestaVyhodov
// The NTP group: its captions, and its fields in a column beside them, the widest 200 wide.
namespace mestaNtp {
constexpr int kraj = 8, pole = 260, shirinaPolya = 200, vysota = 110;
constexpr int naimenshaya = pole + shirinaPolya + 2 * kraj;  // the least width that shows the fields whole
}  // namespace mestaNtp
// The two buttons, reading and setting, that end each group, and the least width of a group they end.
constexpr int kKnopkaGruppy = 8, kShagKnopok = 96, kShirinaKnopki = 90;
constexpr int kNaimenshayaGruppa = kKnopkaGruppy + kShagKnopok + kShirinaKnopki + kKnopkaGruppy;

}  // namespace

void TForm3::sozdatSluzhebnoe() {
  forms::TWinControl* p = tsSluzhebnoe;
  razmetka(p);
  auto* g = gruppa(p, 8, 8, 300, 150, u"Версия");
  mVersia = sozdat<skin::TsMemo>(g, 8, 18, 284, 90);
  mVersia->SetScrollBars(forms::TScrollStyle::ssVertical);
  knopka(g, 8, 116, u"Прочитать", [this] { VersiaProchitat(); });
  // Three buttons under the version group, within its width: the telephone group begins right of it.
  knopka(
      p, 8, 166, u"Сброс", [this] { Sbros(false); }, 80);
  knopka(p, 92, 166, u"Сброс нов.", [this] { Sbros(true); });
  knopka(
      p, 186, 166, u"Редактор файлов", [this] { RedaktorFailov(); }, 122);
  g = gruppa(p, 8, 200, 300, 250, u"Каналы");
  for (int k = 0; k < 8; ++k) {
    nadpis(g, 8, 22 + 28 * k, IntToStr(k + 1) + u" канал")->SetWidth(80);
    knopka(g, 96, 18 + 28 * k, u"Пуск", [this, k] { KomandaKanala(true, k); });
    knopka(g, 192, 18 + 28 * k, u"Стоп", [this, k] { KomandaKanala(false, k); });
  }
  namespace mn = mestaNomerov;
  namespace mv = mestaVyhodov;
  const auto knopkaGruppy = [](int i) { return kKnopkaGruppy + kShagKnopok * i; };
  blok();
  auto* nomera = gruppa(p, 316, 8, 660, mn::niz, u"Номера телефонов");
  rgNomera = radiogruppa(nomera, mn::kraj, mn::nomera, mn::ryad, mn::vysotaNomerov, u"", {});
  rgNomera->SetColumns(5);
  for (int k = 1; k <= 5; ++k) rgNomera->Items()->Add(IntToStr(k) + u". 0000000000");
  rgNomera->SetItemIndex(0);
  lbRazresheniya = sozdat<skin::TsListBox>(nomera, mn::kraj, mn::spisok, mn::ryad, mn::vysotaSpiska);
  lbRazresheniya->OnDblClick = [this](rtl::TObject*) { RazresheniyaVybor(); };
  enter_kak_dvoinoi_shchelchok(lbRazresheniya);
  edRazreshenie = sozdat<skin::TsEdit>(nomera, mn::kraj, mn::vvod, mn::ryad, mn::vysotaPolya);
  const std::array<skin::TsButton*, 2> knopkiNomerov = {
      knopka(nomera, knopkaGruppy(0), mn::knopki, u"Прочитать", [this] { RazresheniyaProchitat(); }),
      knopka(nomera, knopkaGruppy(1), mn::knopki, u"Установить", [this] { RazresheniyaUstanovit(); })};
  namespace mt = mestaNtp;
  auto* ntp = gruppa(p, 316, 214, 660, mt::vysota, u"Параметры для синхронизации времени (для SIM800)");
  nadpis(ntp, mt::kraj, 22, u"Адрес NTP сервера");
  edNtpServer = sozdat<skin::TsEdit>(ntp, mt::pole, 20, mt::shirinaPolya, 22);
  nadpis(ntp, mt::kraj, 50, u"Часовая зона, значение от -47 до 48")->SetWidth(250);
  edNtpZona = sozdat<skin::TsEdit>(ntp, mt::pole, 48, 60, 22);
  knopka(ntp, 8, 78, u"Прочитать", [this] { NtpProchitat(); });
  knopka(ntp, 104, 78, u"Установить", [this] { NtpUstanovit(); });
  auto* vyhody = gruppa(p, 316, 330, 660, mv::niz, u"Выходы");
  for (int k = 0; k < 8; ++k)
    cbVyhod[k] = flazhok(vyhody, mv::kraj + mv::shag * k, mv::verh, IntToStr(k + 1), mv::shirina);
  const std::array<skin::TsButton*, 2> knopkiVyhodov = {
      knopka(vyhody, knopkaGruppy(0), mv::knopki, u"Прочитать", [this] { VyhodyProchitat(); }),
      knopka(vyhody, knopkaGruppy(1), mv::knopki, u"Установить", [this] { VyhodyUstanovit(); })};
  // Narrower than designed, the telephone items stand in fewer columns and more rows, and the output boxes wrap
  // onto further rows, as few as the width allows and as even as they can be; what is under them moves down by the
  // rows added. Measures at 96 PPI, scaled to the density each layout is given.
  const auto knopki = [knopkaGruppy](const std::array<skin::TsButton*, 2>& k, int verh, const auto& px,
                                     const forms::TFlowPlace& m) {
    for (int i = 0; i < 2; ++i) m(k[i], {px(knopkaGruppy(i)), verh, px(knopkaGruppy(i)), verh});
  };
  // How many of n things stand in a row when at most `vlezaet` fit: the fewest rows, evenly filled.
  const auto vRyad = [](int n, int vlezaet) {
    const int ryadov = (n + vlezaet - 1) / vlezaet;
    return (n + ryadov - 1) / ryadov;
  };
  const auto kolonokNomerov = [vRyad](int shirina, int ppi) {
    return vRyad(5, std::clamp(shirina / forms::TDesignScale{ppi}(mn::kolonkaNomerov), 1, 5));
  };
  rgNomera->OnResize = [this, kolonokNomerov](rtl::TObject*) {
    const int kolonok = kolonokNomerov(rgNomera->Width(), rgNomera->CurrentPPI());
    if (rgNomera->Columns() != kolonok) rgNomera->SetColumns(kolonok);
  };
  const forms::TFlowGroup raskladkaNomerov = [=, this](int shirina, int ppi, const forms::TFlowPlace& m) {
    const forms::TDesignScale px{ppi};
    const int pole = shirina - px(2 * mn::kraj), kolonok = kolonokNomerov(pole, ppi), ryadov = (4 + kolonok) / kolonok;
    const int rost = (ryadov - 1) * px(mn::ryadNomerov), l = px(mn::kraj);
    m(rgNomera, {l, px(mn::nomera), l + pole, px(mn::nomera + mn::vysotaNomerov) + rost});
    m(lbRazresheniya, {l, px(mn::spisok) + rost, l + pole, px(mn::spisok + mn::vysotaSpiska) + rost});
    m(edRazreshenie, {l, px(mn::vvod) + rost, l + pole, px(mn::vvod + mn::vysotaPolya) + rost});
    knopki(knopkiNomerov, px(mn::knopki) + rost, px, m);
    return px(mn::niz) + rost;
  };
  const forms::TFlowGroup raskladkaVyhodov = [=, this](int shirina, int ppi, const forms::TFlowPlace& m) {
    const forms::TDesignScale px{ppi};
    // A row of n boxes takes n pitches, less the room after the last box, and the margins.
    const int vryad =
        vRyad(8, std::clamp((shirina - px(2 * mv::kraj - (mv::shag - mv::shirina))) / px(mv::shag), 1, 8));
    const int rost = (7 / vryad) * px(mv::shagVniz);
    for (int k = 0; k < 8; ++k) {
      const int x = px(mv::kraj) + k % vryad * px(mv::shag), y = px(mv::verh) + k / vryad * px(mv::shagVniz);
      m(cbVyhod[k], {x, y, x, y});
    }
    knopki(knopkiVyhodov, px(mv::knopki) + rost, px, m);
    return px(mv::niz) + rost;
  };
  razlozhit(rSluzhebnoe, {{nomera, kNaimenshayaGruppa, raskladkaNomerov},
                          {ntp, mt::naimenshaya,
                           [](int, int ppi, const forms::TFlowPlace&) { return forms::TDesignScale{ppi}(mt::vysota); }},
                          {vyhody, kNaimenshayaGruppa, raskladkaVyhodov}});
}

void TForm3::sozdatToriK() {
  forms::TWinControl* p = tsToriK;
  razmetka(p);
  auto para = [&](skin::TsGroupBox* g, skin::TsRadioButton*& a, const char16_t* ta, skin::TsRadioButton*& b,
                  const char16_t* tb) {
    a = sozdat<skin::TsRadioButton>(g, 8, 20, 150, 20);
    a->SetCaption(ta);
    b = sozdat<skin::TsRadioButton>(g, 8, 42, 150, 20);
    b->SetCaption(tb);
  };
  gbRezhimK = gruppa(p, 8, 8, 170, 70, u"Режим");
  para(gbRezhimK, rbKNS, u"КНС", rbBashnya, u"Башня");
  blok();
  gbPeredachaK = gruppa(p, 186, 8, 170, 70, u"Передача по уровню");
  para(gbPeredachaK, rbZapreshena, u"Запрещена", rbRazreshena, u"Разрешена");
  blok();
  gbUpravlenieK = gruppa(p, 364, 8, 170, 70, u"Управление");
  para(gbUpravlenieK, rbAnalog, u"Аналоговый датчик", rbDiskret, u"Дискретный датчик");
  blok();
  cbRotaciyaK = flazhok(p, 542, 14, u"Ротация");
  gbDatchikK = gruppa(p, 542, 40, 120, 56, u"Датчик");
  meDatchikK = sozdat<skin::TsMaskEdit>(gbDatchikK, 8, 22, 60, 22);
  meDatchikK->SetEditMask(u"0,00;0;*");
  polosa();
  gbUrovniK = gruppa(p, 8, 84, 250, 250, u"Уровни (См)");
  nadpis(gbUrovniK, 60, 16, u"Нижний")->SetWidth(60);
  nadpis(gbUrovniK, 140, 16, u"Верхний")->SetWidth(60);
  for (int r = 0; r < 7; ++r) {
    nadpis(gbUrovniK, 8, 38 + 28 * r, r < 6 ? IntToStr(r + 1) + u"." : String(u"Авар."))->SetWidth(48);
    const int nizh = r < 6 ? r : 12, verh = r < 6 ? 6 + r : 13;
    edUrovniK[nizh] = sozdat<skin::TsEdit>(gbUrovniK, 60, 36 + 28 * r, 70, 22);
    edUrovniK[verh] = sozdat<skin::TsEdit>(gbUrovniK, 140, 36 + 28 * r, 70, 22);
  }
  blok();
  gbVyhodyK = gruppa(p, 266, 84, 250, 80, u"Дискретные выходы");
  for (int k = 0; k < 8; ++k)
    cbTK[k] = flazhok(gbVyhodyK, 8 + 60 * (k % 4), 20 + 26 * (k / 4), u"ТК" + IntToStr(k + 1), 56);
  rgRezhimUpr =
      radiogruppa(p, 266, 170, 250, 70, u"Режим управления", {u"по интерфейсу rs-485", u"через дискретные выходы"});
  nadpis(p, 266, 248, u"Номер канала АС");
  cbKanalK = sozdat<skin::TsComboBox>(p, 400, 246, 60, 22);
  cbKanalK->SetStyle(forms::TComboBoxStyle::csDropDownList);
  blok();
  cbUpravlenieK = flazhok(p, 524, 104, u"Включить управление насосами", 250);
  cbUpravlenieK->OnClick = [this](rtl::TObject*) { praviloToriK(); };
  nadpis(p, 524, 134, u"Задержка управления по пересечению уровня")->SetWidth(370);
  edZaderzhka = sozdat<skin::TsEdit>(p, 900, 132, 60, 22);
  nadpis(p, 524, 162, u"Максимальное кол-во одновременно запущенных насосов")->SetWidth(370);
  edMaksK = sozdat<skin::TsEdit>(p, 900, 160, 60, 22);
  for (int k = 1; k <= 8; ++k) cbKanalK->Items()->Add(IntToStr(k));
  cbKanalK->SetItemIndex(0);
  rgRezhimUpr->SetItemIndex(0);
  polosa();
  knopka(p, 8, 350, u"Прочитать", [this] { ToriKProchitat(); });
  knopka(p, 104, 350, u"Записать", [this] { ToriKZapisat(); });
  razlozhit(rToriK);
}

void TForm3::sozdatToriPC() {
  forms::TWinControl* p = tsToriPC;
  cbRotaciyaPC = flazhok(p, 8, 8, u"1. Разрешить ротацию", 300);
  const char16_t* masked[5] = {u"2. Тип датчика давления, Мпа ", u"3. Значение поддерживаемого давления, кг/см2",
                               u"4. макс. отклонение от значения поддерживаемого давления, в кг/см2",
                               u"5. Нижний аварийный уровень, кг/см2", u"6. Верхний аварийный уровень, кг/см2"};
  for (int k = 0; k < 5; ++k) {
    nadpis(p, 8, 38 + 28 * k, masked[k])->SetWidth(480);
    mePC[k] = sozdat<skin::TsMaskEdit>(p, 500, 36 + 28 * k, 70, 22);
    mePC[k]->SetEditMask(k ? u"00,00;0;*" : u"0,00;0;*");
  }
  nadpis(p, 8, 38 + 28 * 5, u"7. Номер аналогового канала управляющего датчика (1-8)")->SetWidth(480);
  cbKanalPC = sozdat<skin::TsComboBox>(p, 500, 36 + 28 * 5, 70, 22);
  cbKanalPC->SetStyle(forms::TComboBoxStyle::csDropDownList);
  for (int k = 1; k <= 8; ++k) cbKanalPC->Items()->Add(IntToStr(k));
  const char16_t* edits[6] = {u"8. Период формирования управляющего воздействия, сек",
                              u"9. Величина управляющего воздействия, 1-15 ед.",
                              u"10. Время гидроудара, сек",
                              u"11. Значение выходов, уст. при включении доп.  насоса, 0-15 ед.",
                              u"12. Значение выходов, уст. при выключении доп. насоса, 0-15 ед.",
                              u"13. Максимальное кол-во одновременно запущенных насосов"};
  for (int k = 0; k < 6; ++k) {
    nadpis(p, 8, 38 + 28 * (6 + k), edits[k])->SetWidth(480);
    edPC[k] = sozdat<skin::TsEdit>(p, 500, 36 + 28 * (6 + k), 70, 22);
  }
  nadpis(p, 8, 38 + 28 * 12 - 10, u"(за исключением насоса под управлением ПЧ)")->SetWidth(480);
  knopka(p, 8, 400, u"Прочитать", [this] { ToriPCProchitat(); });
  knopka(p, 104, 400, u"Записать", [this] { ToriPCZapisat(); });
}

// ---- the request pattern ---------------------------------------------------------------------------------------

String TForm3::telefon() const { return poluchit_parametr(1, 0); }

void TForm3::nabrat(Integer kod) {
  const String t = telefon();
  if (!t.empty() && nabor) nabor(t, kod);
}

void TForm3::zaprosit(const String& komanda, Integer kod) {
  podgotovlennaya_komanda = komanda;
  nabrat(kod);
}

void TForm3::poslat_v_vyzove(const String& stroka) {
  tekushchaya_stroka = rtl::StringToAnsi(stroka);
  if (Form2) Form2->pered_com();
}

// ---- "Настройка ЛТР40": mode, guard, period, time-out, pump control ---------------------------------------------

void TForm3::RezhimProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(u"!LTVr");
}

void TForm3::RezhimUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  String k = u"!LTVR";
  for (auto* c : cbRezhim) k += flag(c->Checked());
  zaprosit(k);
}

void TForm3::OtvetRegima(const String& otvet) {
  const String f = rtl::Copy(otvet, 6, 1 << 20) + u"000000";
  for (int k = 0; k < 6; ++k) cbRezhim[k]->SetChecked(edinica(f[k]));
}

void TForm3::OhranaLTR(bool snyat) {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(snyat ? u"!LTRO1" : u"!LTRO0");
}

void TForm3::PeriodProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(u"!LTRe");
}

void TForm3::PeriodUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  Integer period, pauza;
  String p, z;
  if (!rtl::TryStrToInt(edPeriod->Text(), period) || period < 0 || !vPole(IntToStr(period), 3, p))
    return oshibka(u"Неправильно введён период опроса", edPeriod);
  if (!rtl::TryStrToInt(edPauza->Text(), pauza) || pauza < 0 || !vPole(IntToStr(pauza), 4, z))
    return oshibka(u"Неправильно введён таймаут ожидания ответа от устройства", edPauza);
  zaprosit(u"!LTRE" + p + z);
}

void TForm3::OtvetPeriod(const String& otvet) {
  Integer v;
  if (!rtl::TryStrToInt(rtl::Copy(otvet, 6, 3), v)) return;
  edPeriod->SetText(IntToStr(v));
  if (rtl::TryStrToInt(rtl::Copy(otvet, 9, 4), v)) edPauza->SetText(IntToStr(v));
}

void TForm3::TaimautProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(u"!LTRa");
}

void TForm3::TaimautUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  Integer v;
  String t;
  if (!rtl::TryStrToInt(edTaimaut->Text(), v) || v < 0 || !vPole(IntToStr(v), 3, t))
    return oshibka(u"Неправильно введён таймаут уровней", edTaimaut);
  zaprosit(u"!LTRA" + t);
}

void TForm3::OtvetTaimaut(const String& otvet) {
  Integer v;
  if (rtl::TryStrToInt(rtl::Copy(otvet, 6, 3), v)) edTaimaut->SetText(IntToStr(v));
}

void TForm3::UpravlenieProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  lbUpravlenie->SetItemIndex(-1);
  v_zhurnal(u"Запрос состояния \"Управление насосами\"");
  zaprosit(u"!LTRx");
}

void TForm3::UpravlenieUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  if (lbUpravlenie->ItemIndex() < 0) {
    forms::ShowMessage(u"Ошибка ввода данных");
    return fokus_na(lbUpravlenie);
  }
  v_zhurnal(u"Установить \"Управление насосами\"");
  zaprosit(u"!LTRX" + IntToStr(lbUpravlenie->ItemIndex()));
}

void TForm3::OtvetUpravlenie(const String& otvet) {
  const int v = cifra(sim(otvet, 6));
  if (v < 0 || v >= lbUpravlenie->Items()->Count()) return forms::ShowMessage(u"Ошибка чтения уставок");
  lbUpravlenie->SetItemIndex(v);
}

// ---- "Служебное" ---------------------------------------------------------------------------------------------

void TForm3::VyhodyProchitat() {
  if (!telefon().empty()) zaprosit(u"!LTRw");
}

void TForm3::VyhodyUstanovit() {
  if (telefon().empty()) return;
  String k = u"!LTRW";
  for (auto* c : cbVyhod) k += flag(c->Checked());
  zaprosit(k);
}

void TForm3::OtvetSostOut(const String& otvet) {
  const String f = rtl::Copy(otvet, 6, 1 << 20);
  for (std::size_t k = 0; k < 8 && k < f.size(); ++k) cbVyhod[k]->SetChecked(edinica(f[k]));
  if (f.size() < 8) forms::ShowMessage(u"Ошибка чтения уставок");
}

void TForm3::KomandaKanala(bool pusk, int kanal) {
  if (!telefon().empty()) zaprosit(u"!LTVW" + IntToStr(kanal) + flag(pusk));
}

void TForm3::VersiaProchitat() {
  if (!telefon().empty()) zaprosit(u"!LTRV");
}

void TForm3::RedaktorFailov() {
  if (Form7) Form7->ShowModal();
}

void TForm3::OtvetVersia(const String& otvet) { mVersia->Lines()->Add(rtl::Copy(otvet, 6, 1 << 20)); }

void TForm3::Sbros(bool novyi) {
  if (telefon().empty()) return;
  v_zhurnal(novyi ? u"Команда \"Сброс новый\"" : u"Команда \"Сброс\"");
  nabrat(novyi ? deistviya::SbrosNovyi : deistviya::Sbros);
}

void TForm3::RazresheniyaProchitat() {
  if (telefon().empty()) return;
  if (rgNomera->ItemIndex() < 0) return oshibka(u"Не выбран номер телефона");
  zaprosit(u"!LTVu" + IntToStr(rgNomera->ItemIndex() + 1));
}

void TForm3::RazresheniyaUstanovit() {
  if (!telefon().empty()) zaprosit(edRazreshenie->Text());
}

void TForm3::PokOtvet(const String& otvet) {
  if (otvet.size() > 4) lbRazresheniya->Items()->Add(otvet);
}

void TForm3::RazresheniyaVybor() {
  const int i = lbRazresheniya->ItemIndex();
  if (i < 0) return;
  String s = lbRazresheniya->Items()->Strings(i);
  if (sim(s, 1) == u'$') s[0] = u'!';
  if (sim(s, 5) == u'u') s[4] = u'U';
  edRazreshenie->SetText(s);
}

void TForm3::NtpProchitat() {
  kod_stranitsy = stranitsa::Vremya;
  if (telefon().empty()) return;
  edNtpServer->Clear();
  edNtpZona->Clear();
  v_zhurnal(u"Запрос \"Параметры для синхронизации времени\"");
  // Deliberate: the read command, not the write one with an empty block, which may leave the controller with no server.
  zaprosit(u"!LTVf<ntp>");
}

void TForm3::NtpUstanovit() {
  kod_stranitsy = stranitsa::Vremya;
  if (telefon().empty()) return;
  if (edNtpServer->Text().empty()) return oshibka(u"Не указан адрес NTP сервера", edNtpServer);
  Integer zona;
  if (!rtl::TryStrToInt(edNtpZona->Text(), zona)) return oshibka(u"Не указана часовая зона", edNtpZona);
  v_zhurnal(u"Установить \"Параметры для синхронизации времени\"");
  zaprosit(u"!LTVF<ntp><server>" + edNtpServer->Text() + u"\r<zone>" + edNtpZona->Text() + u"\r</ntp>");
}

void TForm3::RasNTP(const String& otvet) {
  if (auto v = teg(otvet, u"<server>")) edNtpServer->SetText(*v);
  if (auto v = teg(otvet, u"<zone>")) edNtpZona->SetText(*v);
}

// ---- telephone lists ---------------------------------------------------------------------------------------------

void TForm3::TelefonyProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(u"!LTRf");
}

void TForm3::TelefonyUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  // As every button of the window: without a controller telephone nothing is sent, so a number still incomplete
  // is nothing to tell of yet.
  if (telefon().empty()) return;
  std::array<String, 6> komandy;
  for (int k = 1; k <= 5; ++k) {
    const String cifry = meTelefon[k - 1]->Text();
    if (sim(cifry, 1) != u'9') {
      komandy[k] = u"!LTRF" + IntToStr(k) + u"0000000000000";
      continue;
    }
    // A shorter number would make a slot command of the wrong length, which the controller cannot place.
    if (cifry.size() != 10)
      return oshibka(u"Номер телефона " + IntToStr(k) + u" введён не полностью", meTelefon[k - 1]);
    komandy[k] = u"!LTRF" + IntToStr(k) + u"8" + cifry + flag(cbSms[k - 1]->Checked()) + flag(cbCsd[k - 1]->Checked());
  }
  T_nomer = komandy;
  shag_nomerov = 0;
  nabrat(deistviya::Nomera);
}

void TForm3::peredaca_nomerov() {
  ++shag_nomerov;
  if (shag_nomerov >= 1 && shag_nomerov <= 5) {
    poslat_v_vyzove(T_nomer[shag_nomerov]);
  } else if (shag_nomerov == 6) {
    if (Form2) Form2->otboi();
    v_zhurnal(u"Номера телефонов для ЛТР40 установлены");
  }
}

void TForm3::ras_telefon(const String& otvet) {
  std::array<String, 6> sloty;
  int n = 1;
  for (Char c : rtl::Copy(otvet, 6, 1 << 20)) {
    if (c == CR) ++n;
    if (n > 5) break;
    sloty[n] += c;
  }
  for (int k = 1; k <= 5; ++k) {
    String s = sloty[k];
    if (sim(s, 1) == CR) s.erase(0, 1);
    if (!s.empty()) s.erase(0, 1);
    s = (s + u"000000000000").substr(0, 12);
    T_nomer[k] = s;
    meTelefon[k - 1]->SetText(s.substr(0, 10));
    cbSms[k - 1]->SetChecked(s[10] == u'1');
    cbCsd[k - 1]->SetChecked(s[11] == u'1');
    rgNomera->Items()->SetStrings(k - 1, IntToStr(k) + u".  " + s.substr(0, 10));
  }
}

// The well and drainage reads: the slots label the page's SMS boxes, then the call goes on with the analogue
// block's query (while its decimal point is unknown) or the page's block.
void TForm3::telefonyNaMetki(const String& otvet, std::array<skin::TsLabel*, 5>& metki, const String& blok) {
  String ost = rtl::Copy(otvet, 6, 1 << 20);
  // A slot this reply does not carry labels its box with nothing: the slot may still hold the settings page's
  // slot command or its read, whose characters 2 to 11 are no telephone number.
  for (int k = 1; k <= 5; ++k) T_nomer[k].clear();
  // Deliberate: the controller separates its slots by CR, so the fifth has none after it: it is taken as the others
  // are. Taking only slots that a CR closes would label the fifth box with nothing though the reply held its number.
  for (int k = 1; k <= 5 && !ost.empty(); ++k) {
    const std::size_t p = ost.find(CR);
    T_nomer[k] = ost.substr(0, p);
    if (p == String::npos) break;
    ost.erase(0, p + 1);
  }
  for (int k = 1; k <= 5; ++k) metki[k - 1]->SetCaption(IntToStr(k) + u")  " + rtl::Copy(T_nomer[k], 2, 10));
  if (sostoyanie_gelta < 0) {
    tip_adresata = kind::GELTA;
    poslat_v_vyzove(u"!" + kontr_summa_cr(u"#GLT000u1"));
  } else {
    poslat_v_vyzove(u"!LTVf" + blok);
  }
}

void TForm3::Telefon(const String& otvet) { telefonyNaMetki(otvet, lblSkv, u"<water>"); }
void TForm3::TelefonDR(const String& otvet) { telefonyNaMetki(otvet, lblDrn, u"<brn>"); }

// ---- configuration of polled devices --------------------------------------------------------------------------

void TForm3::KonfigProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  nabrat(deistviya::ChtenieKonfiguracii);
}

void TForm3::obrabotka_konf(const String& otvet) {
  clbDK7->Items()->Clear();
  for (int r = 1; r < sgKonfig->RowCount(); ++r)
    for (int c = 0; c < 4; ++c) sgKonfig->SetCells(c, r, u"");
  temp_kol_prib = 0;
  praviloOhrany();
  // Deliberate: a count that is no number stops here with the platform's conversion error (so a write's reply is not
  // logged as set), leaving the grid empty and no count: a count kept from before over the emptied rows would have
  // "Установить" send rows with no kind or speed.
  const Integer n = rtl::StrToInt(rtl::Copy(otvet, 6, 2));
  if (n < 0) return;
  // Deliberate: only whole entries count, whatever the count says: rows beyond the reply's text would hold no kind,
  // number or speed, and "Установить" would send them back to the controller as devices. The grid grows to hold them.
  const Integer vsego = std::min<Integer>(n, Integer(otvet.size() >= 7 ? (otvet.size() - 7) / 5 : 0));
  if (sgKonfig->RowCount() < vsego + 1) sgKonfig->SetRowCount(vsego + 1);
  for (Integer r = 1; r <= vsego; ++r) {
    const String z = otvet.substr(7 + 5 * (r - 1), 5);
    const int tip = cifra(z[0]), skorost = cifra(z[4]);
    const String nomer = z.substr(1, 3);
    sgKonfig->SetCells(2, r, nomer);
    sgKonfig->SetCells(0, r, tip >= 0 && tip < 7 ? String(kTipy[tip]) : String());
    sgKonfig->SetCells(1, r, skorost >= 0 && skorost < 4 ? String(kSkorosti[skorost]) : String());
    if (tip == kind::Dilok7T) {
      const int i = clbDK7->Items()->Add(u"Дилок 7т № " + nomer);
      clbDK7->SetChecked(i, false);
    }
  }
  temp_kol_prib = vsego;
  praviloOhrany();
  const std::size_t v = 7 + 5 * std::size_t(vsego) + 1;  // 1-based position after the last entry
  if (sim(otvet, v) == u'V')
    for (Integer r = 1; r <= vsego && v + r <= otvet.size(); ++r) sgKonfig->SetCells(3, r, String(1, otvet[v + r - 1]));
}

void TForm3::KonfigUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (temp_kol_prib <= 0) return oshibka(u"Нет данных для передачи");
  String k = u"!LTRC" + (temp_kol_prib < 10 ? u"0" + IntToStr(temp_kol_prib) : IntToStr(temp_kol_prib));
  String flagi;
  for (Integer r = 1; r <= temp_kol_prib; ++r) {
    int tip = -1, skorost = -1;
    for (int i = 0; i < 7; ++i)
      if (sgKonfig->Cells(0, r) == kTipy[i]) tip = i;
    for (int i = 3; i >= 0; --i)
      if (rtl::Pos(kSkorosti[i], sgKonfig->Cells(1, r)) > 0) skorost = i;
    // A row without its digits would shift every entry after it.
    if (tip < 0) return oshibka(u"Не выбран тип устройства");
    if (skorost < 0) return oshibka(u"Не выбрана скорость устройства");
    k += IntToStr(tip) + sgKonfig->Cells(2, r) + IntToStr(skorost);
    flagi += sgKonfig->Cells(3, r);
  }
  if (telefon().empty()) return;
  v_zhurnal(u"Изменили конфигурацию ЛТР для ");
  zaprosit(k + u"V" + flagi);
}

void TForm3::KonfigDobavit() {
  // The count travels as two digits.
  if (temp_kol_prib >= 99) return oshibka(u"В конфигурации не может быть больше 99 устройств");
  cbTip->SetItemIndex(-1);
  cbSkorost->SetItemIndex(-1);
  meNomer->SetText(u"");
  cbAktivnost->SetChecked(false);
  dobav_prib = true;
  gbRedaktor->SetEnabled(true);
  fokus_na(cbTip);
  lblRedaktor->SetCaption(u"Добавить");
}

bool TForm3::vybranRyad(const String& tekst) {
  if (vibor_prib >= 1 && vibor_prib <= temp_kol_prib) return true;
  oshibka(tekst, sgKonfig);
  return false;
}

void TForm3::KonfigIzmenit() {
  if (!vybranRyad(u" Не выбрана строка для редактирования")) return;
  dobav_prib = false;
  const int t = cbTip->Items()->IndexOf(sgKonfig->Cells(0, vibor_prib));
  if (t >= 0) cbTip->SetItemIndex(t);
  const int s = cbSkorost->Items()->IndexOf(sgKonfig->Cells(1, vibor_prib));
  if (s >= 0) cbSkorost->SetItemIndex(s);
  meNomer->SetText(sgKonfig->Cells(2, vibor_prib));
  // Unticked for any other flag: a box left ticked by an earlier edit would be written into this row by "ОК".
  cbAktivnost->SetChecked(sgKonfig->Cells(3, vibor_prib) == u"1");
  gbRedaktor->SetEnabled(true);
  lblRedaktor->SetCaption(u"Изменить");
}

void TForm3::KonfigOK() {
  if (cbTip->ItemIndex() < 0) return oshibka(u"Не выбран тип устройства", cbTip);
  if (cbSkorost->ItemIndex() < 0) return oshibka(u"Не выбрана скорость устройства", cbSkorost);
  const String nomer = meNomer->Text();
  if (nomer.size() != 3 || !tolko_cifry(nomer)) return oshibka(u"В номере должно быть три цифры", meNomer);
  int r;
  if (dobav_prib) {
    r = ++temp_kol_prib;
    if (sgKonfig->RowCount() < r + 1) sgKonfig->SetRowCount(r + 1);
    dobav_prib = false;
  } else {
    if (vibor_prib < 1 || vibor_prib > temp_kol_prib) return oshibka(u" Не выбрана строка для редактирования");
    r = vibor_prib;
  }
  sgKonfig->SetCells(0, r, cbTip->Items()->Strings(cbTip->ItemIndex()));
  sgKonfig->SetCells(1, r, cbSkorost->Items()->Strings(cbSkorost->ItemIndex()));
  sgKonfig->SetCells(2, r, nomer);
  sgKonfig->SetCells(3, r, flag(cbAktivnost->Checked()));
  praviloOhrany();
  gbRedaktor->SetEnabled(false);
  cbTip->SetItemIndex(-1);
  cbSkorost->SetItemIndex(-1);
  meNomer->SetText(u"");
  lblRedaktor->SetCaption(u"");
}

void TForm3::zanyatStroku(int ryad, int iz) {
  for (int c = 0; c < 4; ++c) sgKonfig->SetCells(c, ryad, iz < 0 ? String() : sgKonfig->Cells(c, iz));
}

void TForm3::KonfigUdalit() {
  if (!vybranRyad(u" Не выбрана строка для удаления")) return;
  for (int r = vibor_prib; r < temp_kol_prib; ++r) zanyatStroku(r, r + 1);
  zanyatStroku(temp_kol_prib, -1);
  --temp_kol_prib;
  praviloOhrany();
}

void TForm3::VyborStroki(int ryad) {
  vibor_prib = ryad;
  praviloOhrany();
}

// The guard commands name a Дилок 7Т: the group follows the kind of the selected row whenever that row changes
// under the selection (a row edited, deleted or read again may hold another device now).
void TForm3::praviloOhrany() {
  gbOhranaDK7->SetEnabled(vibor_prib >= 1 && vibor_prib <= temp_kol_prib && sgKonfig->Cells(0, vibor_prib) == kTipy[0]);
}

void TForm3::Blokirovka(bool zablokirovat) {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!vybranRyad(u" Не выбран прибор") || telefon().empty()) return;
  const String tip = sgKonfig->Cells(0, vibor_prib), nomer = sgKonfig->Cells(2, vibor_prib);
  int t = -1;
  for (int i = 0; i < 7; ++i)
    if (tip == kTipy[i]) t = i;
  // Deliberate: a row read with a kind the list does not know has no digit to name it by: without one the command's
  // positions shift, and the controller would read the number's first digit as the kind and block some other device.
  if (t < 0) return oshibka(u"Не выбран тип устройства");
  tekst_ustroistva = tip + u" № " + nomer;
  zaprosit(u"!LTRb" + flag(zablokirovat) + IntToStr(t) + nomer);
}

void TForm3::OhranaDK7(bool snyat) {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!vybranRyad(u" Не выбран прибор") || telefon().empty()) return;
  const String nomer = sgKonfig->Cells(2, vibor_prib);
  tekst_ustroistva = sgKonfig->Cells(0, vibor_prib) + u" № " + nomer;
  zaprosit((snyat ? u"!LTRo10" : u"!LTRo00") + nomer);
}

// ---- FTP block ---------------------------------------------------------------------------------------------

void TForm3::FtpProchitat() {
  kod_stranitsy = stranitsa::Ftp;
  if (!telefon().empty()) zaprosit(u"!LTVf<ftp>");
}

void TForm3::FtpUstanovit() {
  kod_stranitsy = stranitsa::Ftp;
  if (edFtpName->Text().empty()) return oshibka(u"Не указано название устройства", edFtpName);
  if (edFtpHost->Text().empty()) return oshibka(u"Не указан адрес ФТП", edFtpHost);
  if (edFtpUser->Text().empty()) return oshibka(u"Не указан логин пользователя", edFtpUser);
  if (edFtpPass->Text().empty()) return oshibka(u"Не указан пароль пользователя", edFtpPass);
  if (edFtpProfile->Text().empty()) return oshibka(u"Не заданы команды настройки", edFtpProfile);
  if (telefon().empty()) return;
  zaprosit(u"!LTVF<ftp><enable>" + flag(cbFtp->Checked()) + u"\r<period>" + IntToStr(seFtpPeriod->Value()) +
           u"\r<name>" + edFtpName->Text() + u"\r<folder>" + edFtpFolder->Text() + u"\r<host>" + edFtpHost->Text() +
           u"\r<port>" + IntToStr(seFtpPort->Value()) + u"\r<profile>" + edFtpProfile->Text() + u"\r<user>" +
           edFtpUser->Text() + u"\r<pass>" + edFtpPass->Text() + u"\r</ftp>");
}

void TForm3::OtvetKonfig(const String& otvet) {
  auto chislo = [&](const char16_t* t, skin::TsSpinEdit* e) {
    auto v = teg(otvet, t);
    if (!v) return;
    Integer n;
    if (rtl::TryStrToInt(*v, n)) return e->SetValue(n);
    e->SetValue(0);
    oshibka(u"Ошибка при получении параметра");
  };
  auto tekst = [&](const char16_t* t, skin::TsEdit* e) {
    if (auto v = teg(otvet, t)) e->SetText(*v);
  };
  if (auto v = teg(otvet, u"<enable>")) cbFtp->SetChecked(*v != u"0");
  chislo(u"<period>", seFtpPeriod);
  tekst(u"<name>", edFtpName);
  tekst(u"<host>", edFtpHost);
  chislo(u"<port>", seFtpPort);
  tekst(u"<profile>", edFtpProfile);
  tekst(u"<user>", edFtpUser);
  tekst(u"<pass>", edFtpPass);
  tekst(u"<folder>", edFtpFolder);
}

// ---- well block --------------------------------------------------------------------------------------------

void TForm3::SkvProchitat() {
  kod_stranitsy = stranitsa::Skvazhiny;
  if (!telefon().empty()) zaprosit(u"!LTRf");
}

void TForm3::SkvUstanovit() {
  kod_stranitsy = stranitsa::Skvazhiny;
  for (int i = 1; i <= 12; ++i) S_upr[i].clear();
  S_upr[1] = rgRol->ItemIndex() == 0 ? u"bsn" : u"skv";
  const int s = rgSistema->ItemIndex();
  S_upr[2] = s >= 0 && s < 4 ? kSistemy[s] : u"";
  S_upr[3] = rgTipDiloka->ItemIndex() == 0 ? u"2" : u"3";
  const auto [a, b] = dvaSms(cbSmsSkv);
  S_upr[4] = IntToStr(a);
  S_upr[5] = IntToStr(b);
  for (int i = 0; i < 6; ++i) S_upr[6 + i] = urovenNaProvod(meUrovni[i]->Text());
  S_upr[12] = rgRotaciya->ItemIndex() == 0 ? u"1" : u"0";
  S_upr[13] = rgDatchik->ItemIndex() == 0 ? u"0" : u"1";
  String k = u"!LTVF<water><type>" + S_upr[1] + u"\r<mode>" + S_upr[2] + u"\r<dilok>" + S_upr[3] + u"\r<sms>" +
             S_upr[4] + u"," + S_upr[5] + u"\r<levels>";
  for (int i = 6; i <= 11; ++i) k += S_upr[i] + (i < 11 ? u";" : u"\r");
  k += u"<rot>" + S_upr[12] + u"\r<discrLevels>" + S_upr[13] + u"\r</water>";
  if (!telefon().empty()) zaprosit(k);
}

void TForm3::RasUpr(const String& otvet) {
  for (int i = 1; i <= 12; ++i) S_upr[i].clear();
  auto vzyat = [&](const char16_t* t, int i) {
    if (auto v = teg(otvet, t)) S_upr[i] = *v;
  };
  vzyat(u"<type>", 1);
  vzyat(u"<mode>", 2);
  vzyat(u"<dilok>", 3);
  if (auto v = teg(otvet, u"<sms>"); v && v->size() == 3) {
    S_upr[4] = v->substr(0, 1);
    S_upr[5] = v->substr(2, 1);
  }
  if (auto v = teg(otvet, u"<levels>")) {
    const auto polya = razrezat(*v, u';');
    for (std::size_t i = 0; i < polya.size() && i < 6; ++i) S_upr[6 + i] = urovenSProvoda(polya[i]);
  }
  vzyat(u"<rot>", 12);
  vzyat(u"<discrLevels>", 13);
  NaEkranUpr();
}

void TForm3::NaEkranUpr() {
  OchistitUpr();
  auto chislo = [](const String& s) {
    Integer n;
    if (!rtl::TryStrToInt(s, n)) throw Sboi{};
    return n;
  };
  try {
    const bool dva =
        (chislo(S_upr[7]) != 0 || chislo(S_upr[10]) != 0) && (chislo(S_upr[8]) != 0 || chislo(S_upr[9]) != 0);
    rgNasosy->SetItemIndex(dva ? 1 : 0);
    rgRol->SetItemIndex(S_upr[1] == u"bsn" ? 0 : S_upr[1] == u"skv" ? 1 : -1);
    int s = -1;
    for (int i = 0; i < 4; ++i)
      if (S_upr[2] == kSistemy[i]) s = i;
    rgSistema->SetItemIndex(s);
    rgTipDiloka->SetItemIndex(S_upr[3] == u"2" ? 0 : S_upr[3] == u"3" ? 1 : -1);
    for (int i : {4, 5}) {
      const int n = S_upr[i].size() == 1 ? cifra(S_upr[i][0]) : -1;
      if (n >= 1 && n <= 5) cbSmsSkv[n - 1]->SetChecked(true);
    }
    for (int i = 0; i < 6; ++i) meUrovni[i]->SetText(S_upr[6 + i]);
    rgRotaciya->SetItemIndex(S_upr[12] == u"1" ? 0 : 1);
  } catch (const Sboi&) {
    oshibka(u"Ошибка при получении данных!");
  }
  rgDatchik->SetItemIndex(S_upr[13] == u"0" ? 0 : 1);
}

void TForm3::praviloSms() {
  int n = 0;
  for (auto* c : cbSmsSkv) n += c->Checked();
  for (auto* c : cbSmsSkv) c->SetEnabled(n < 2 || c->Checked());
}

void TForm3::praviloNasosov() {
  const bool odin = rgNasosy->ItemIndex() == 0;
  for (int i : {1, 4}) {
    if (odin) meUrovni[i]->SetText(u"000");
    meUrovni[i]->SetEnabled(!odin);
  }
}

// ---- drainage block --------------------------------------------------------------------------------------------

void TForm3::DrnProchitat() {
  kod_stranitsy = stranitsa::Drenazh;
  if (!telefon().empty()) zaprosit(u"!LTRf");
}

void TForm3::DrnUstanovit() {
  kod_stranitsy = stranitsa::Drenazh;
  for (auto& s : S_udr) s.clear();
  S_udr[1] = flag(cbDrenazh->Checked());
  for (int r = 0; r < 7; ++r)
    if (!meMin[r]->Text().empty() && !meMax[r]->Text().empty())
      S_udr[2 + r] = urovenNaProvod(meMin[r]->Text()) + u";" + urovenNaProvod(meMax[r]->Text());
  if (!meAvarNizh->Text().empty()) S_udr[9] = urovenNaProvod(meAvarNizh->Text());
  if (!meAvarVerh->Text().empty()) S_udr[10] = urovenNaProvod(meAvarVerh->Text());
  Integer g;
  if (!edGidroudar->Text().empty() && !rtl::TryStrToInt(edGidroudar->Text(), g))
    return oshibka(u"Неправильно указано время гидроудара!", edGidroudar);
  S_udr[11] = edGidroudar->Text();
  const auto [a, b] = dvaSms(cbSmsDrn);
  S_udr[12] = IntToStr(a) + u";" + IntToStr(b);
  for (int i = 0; i < clbDK7->Items()->Count(); ++i) S_udr[13] += flag(clbDK7->Checked(i));
  S_udr[14] = rbKanal1->Checked() ? u"1" : u"2";
  S_udr[15] = flag(cbRotaciyaDrn->Checked());
  String k = u"!LTVF<brn><enable>" + S_udr[1] + u"\r";
  for (int i = 2; i <= 8; ++i)
    if (!S_udr[i].empty()) k += u"<level>" + S_udr[i] + u"\r";
  k += u"<lowEmerg>" + S_udr[9] + u"\r<hiEmerg>" + S_udr[10] + u"\r<water_hammer>" + S_udr[11] + u"\r<sms>" +
       S_udr[12] + u"\r<auto>" + S_udr[13] + u"\r<channel>" + S_udr[14] + u"\r<rot>" + S_udr[15] + u"\r</brn>";
  if (!telefon().empty()) zaprosit(k);
}

void TForm3::RasDrn(const String& otvet) {
  for (auto& s : S_udr) s.clear();
  String ost = otvet;
  // Tags in their order, each consuming the reply up to its value's end.
  auto vzyat = [&](const String& t, int i) {
    const std::size_t p = ost.find(t);
    if (p == String::npos) return;
    const std::size_t nach = p + t.size(), kon = ost.find(CR, nach);
    S_udr[i] = ost.substr(nach, kon == String::npos ? String::npos : kon - nach);
    ost.erase(0, kon == String::npos ? String::npos : kon + 1);
  };
  vzyat(u"<enable>", 1);
  for (int i = 2; i <= 8; ++i) vzyat(u"<level>", i);
  const char16_t* tegi[] = {u"<lowEmerg>", u"<hiEmerg>", u"<water_hammer>", u"<sms>",
                            u"<auto>",     u"<channel>", u"<rot>"};
  for (int i = 0; i < 7; ++i) vzyat(tegi[i], 9 + i);
  NaEkranDrn();
}

void TForm3::NaEkranDrn() {
  OchistitDrn();
  cbDrenazh->SetChecked(S_udr[1] == u"1");
  for (int r = 0; r < 7; ++r) {
    const std::size_t p = S_udr[2 + r].find(u';');
    if (p == String::npos) continue;
    meMin[r]->SetText(urovenSProvoda(S_udr[2 + r].substr(0, p)));
    meMax[r]->SetText(urovenSProvoda(S_udr[2 + r].substr(p + 1)));
  }
  if (!S_udr[9].empty()) meAvarNizh->SetText(urovenSProvoda(S_udr[9]));
  if (!S_udr[10].empty()) meAvarVerh->SetText(urovenSProvoda(S_udr[10]));
  edGidroudar->SetText(S_udr[11]);
  const std::size_t p = S_udr[12].find(u';');
  if (p != String::npos) {
    // Deliberate: SMS numbers that are not numbers stop the display as a bad value on the wells page does (a beep
    // and "Ошибка при получении данных!"), not with a conversion error raised out of the reply: raised, it would
    // skip the end of the call, left to the reply time-out.
    Integer a, b;
    if (!rtl::TryStrToInt(S_udr[12].substr(0, p), a) || !rtl::TryStrToInt(S_udr[12].substr(p + 1), b))
      return oshibka(u"Ошибка при получении данных!");
    for (Integer n : {a, b})
      if (n >= 1 && n <= 5) cbSmsDrn[n - 1]->SetChecked(true);
  }
  for (int i = 0; i < clbDK7->Items()->Count() && std::size_t(i) < S_udr[13].size(); ++i)
    clbDK7->SetChecked(i, edinica(S_udr[13][i]));
  (S_udr[14] == u"1" ? rbKanal1 : rbKanal2)->SetChecked(true);
  cbRotaciyaDrn->SetChecked(S_udr[15] == u"1");
}

// ---- six-well block ----------------------------------------------------------------------------------------------

void TForm3::Upr6Prochitat() {
  kod_stranitsy = stranitsa::SHestSkvazhin;
  if (!telefon().empty()) zaprosit(u"!LTVf<options>");
}

namespace {
const char16_t* const kTegi6[18] = {
    nullptr,        u"<mode>",      u"<auto>",          u"<ltrNumber1>",     u"<ltrNumber2>",     u"<towerNumber>",
    u"<SmsNumber>", u"<CsdNumber>", u"<pressureType1>", u"<pressureType2>",  u"<analogChannel>",  u"<lowLevels>",
    u"<hiLevels>",  u"<lowEmerg>",  u"<hiEmerg>",       u"<rotationEnable>", u"<discreteActive>", u"<smsEnable>"};
}

void TForm3::Upr6Ustanovit() {
  kod_stranitsy = stranitsa::SHestSkvazhin;
  for (auto& s : S_upr6) s.clear();
  S_upr6[1] = IntToStr(rgRezhim6->ItemIndex());
  for (auto* c : cbSkv6) S_upr6[2] += flag(c->Checked());
  for (int k = 0; k < 5; ++k) {
    const String t = meTel6[k]->Text();
    S_upr6[3 + k] = sim(t, 1) == u'9' ? t : u"0";
  }
  for (int k = 0; k < 2; ++k) S_upr6[8 + k] = padL(meDatchik6[k]->Text(), 3);
  S_upr6[10] = cbAktiv6[1]->Checked() ? u"2" : cbAktiv6[0]->Checked() ? u"1" : u"0";
  auto ili0 = [](skin::TsEdit* e) { return e->Text().empty() ? String(u"0") : e->Text(); };
  for (int n = 0; n < 6; ++n) {
    S_upr6[11] += (n ? u";" : u"") + ili0(edNizh6[n]);
    S_upr6[12] += (n ? u";" : u"") + ili0(edVerh6[n]);
  }
  S_upr6[13] = ili0(edAvarNizh6);
  S_upr6[14] = ili0(edAvarVerh6);
  S_upr6[15] = flag(cbRotaciya6->Checked());
  for (auto* c : cbVhody6) S_upr6[16] += flag(c->Checked());
  S_upr6[17] = flag(cbSms6->Checked());
  String k = u"!LTVF<options>";
  for (int i = 1; i <= 17; ++i) k += kTegi6[i] + S_upr6[i] + u"\r";
  if (!telefon().empty()) zaprosit(k + u"</options>");
}

void TForm3::RasUpr6(const String& otvet) {
  for (auto& s : S_upr6) s.clear();
  for (int i = 1; i <= 17; ++i)
    if (auto v = teg(otvet, kTegi6[i])) S_upr6[i] = *v;
  NaEkran6();
}

void TForm3::NaEkran6() {
  OchistitUpr6();
  // Field n of a ";" list: no ";" at all gives "0"; a short list repeats its last piece.
  auto pole6 = [](const String& s, std::size_t n) -> String {
    if (s.find(u';') == String::npos) return u"0";
    const auto p = razrezat(s, u';');
    return p[std::min(n, p.size()) - 1];
  };
  try {
    rgRezhim6->SetItemIndex(S_upr6[1] == u"0" ? 0 : 1);
    for (std::size_t k = 0; k < 6; ++k) cbSkv6[k]->SetChecked(edinica(pole(S_upr6[2], k + 1, 1)[0]));
    for (int k = 0; k < 5; ++k) meTel6[k]->SetText(S_upr6[3 + k]);
    for (int k = 0; k < 2; ++k) meDatchik6[k]->SetText(padL(S_upr6[8 + k], 3));
    cbAktiv6[0]->SetChecked(S_upr6[10] == u"1");
    cbAktiv6[1]->SetChecked(S_upr6[10] == u"2");
    for (std::size_t n = 0; n < 6; ++n) {
      edNizh6[n]->SetText(pole6(S_upr6[11], n + 1));
      edVerh6[n]->SetText(pole6(S_upr6[12], n + 1));
    }
    edAvarNizh6->SetText(S_upr6[13]);
    edAvarVerh6->SetText(S_upr6[14]);
    cbRotaciya6->SetChecked(S_upr6[15] != u"0");
    for (std::size_t k = 0; k < 7; ++k) cbVhody6[k]->SetChecked(edinica(pole(S_upr6[16], k + 1, 1)[0]));
    cbSms6->SetChecked(S_upr6[17] != u"0");
  } catch (const Sboi&) {
    oshibka(u"Ошибка при получении данных!");
  }
}

// ---- ТОРИ-К and ТОРИ-ПЧ ------------------------------------------------------------------------------------------

void TForm3::ToriKProchitat() {
  kod_stranitsy = stranitsa::Tori;
  if (!telefon().empty()) zaprosit(u"!LTRm");
}

void TForm3::ToriKZapisat() {
  if (telefon().empty()) return;
  String k =
      u"!LTRM" + String(rbKNS->Checked() ? u"0" : u"1") + flag(cbRotaciyaK->Checked()) + padL(meDatchikK->Text(), 3);
  for (auto* e : edUrovniK) {
    String u;
    if (!vPole(e->Text(), 4, u)) return oshibka(u"Ошибка! Проверте уровни!", e);
    k += u;
  }
  k += rbZapreshena->Checked() ? u"0" : u"1";
  for (int i = 0; i < 4; ++i) k += flag(cbTK[i]->Checked());
  k += rbAnalog->Checked() ? u"0" : u"1";
  k += IntToStr(rgRezhimUpr->ItemIndex()) + IntToStr(cbKanalK->ItemIndex() + 1) + flag(cbUpravlenieK->Checked());
  String zad, maks;
  // Deliberate: a delay or a maximum longer than its field is refused, not cut to its last digits: a cut value would
  // set the controller to a number nobody typed. So is one that is not digits (vPole).
  if (!vPole(edZaderzhka->Text(), 3, zad)) return oshibkaZapisi(edZaderzhka);
  if (!vPole(edMaksK->Text(), 2, maks)) return oshibkaZapisi(edMaksK);
  k += zad;
  for (int i = 4; i < 8; ++i) k += flag(cbTK[i]->Checked());
  k += maks;
  v_zhurnal(u"Изменили конфигурацию ЛТР для ");
  zaprosit(k);
}

void TForm3::RasK(const String& otvet) {
  const String s = rtl::Copy(otvet, 6, 1 << 20);
  auto f = [&](std::size_t i) { return edinica(pole(s, i, 1)[0]); };
  try {
    (f(1) ? rbBashnya : rbKNS)->SetChecked(true);
    cbRotaciyaK->SetChecked(f(2));
    meDatchikK->SetText(pole(s, 3, 3));
    for (std::size_t i = 0; i < 14; ++i) edUrovniK[i]->SetText(pole(s, 6 + 4 * i, 4));
    (f(62) ? rbRazreshena : rbZapreshena)->SetChecked(true);
    if (s.size() < 67) return;
    for (std::size_t i = 0; i < 4; ++i) cbTK[i]->SetChecked(f(63 + i));
    (f(67) ? rbDiskret : rbAnalog)->SetChecked(true);
    rgRezhimUpr->SetItemIndex(f(68) ? 1 : 0);
    cbKanalK->SetItemIndex(indeks_kanala(pole(s, 69, 1)[0]));
    cbUpravlenieK->SetChecked(f(70));
    edZaderzhka->SetText(pole(s, 71, 3));
    if (s.size() > 78) {
      for (std::size_t i = 4; i < 8; ++i) cbTK[i]->SetChecked(f(70 + i));
      edMaksK->SetText(pole(s, 78, 2));
    }
  } catch (const Sboi&) {
    // The fields read so far stay; the groups still follow the pump-control box, as after a whole reply.
    forms::ShowMessage(u"Ошибка при получении уставок");
  }
  praviloToriK();
}

void TForm3::praviloToriK() {
  const bool vkl = cbUpravlenieK->Checked();
  for (forms::TControl* c :
       std::initializer_list<forms::TControl*>{gbUrovniK, gbDatchikK, gbRezhimK, gbPeredachaK, gbUpravlenieK, gbVyhodyK,
                                               cbRotaciyaK, rgRezhimUpr, cbKanalK})
    c->SetEnabled(vkl);
}

void TForm3::ToriPCProchitat() {
  kod_stranitsy = stranitsa::Tori;
  if (!telefon().empty()) zaprosit(u"!LTRp");
}

void TForm3::ToriPCZapisat() {
  if (telefon().empty()) return;
  String k = u"!LTRP" + flag(cbRotaciyaPC->Checked());
  forms::TWinControl* plohoe = nullptr;  // the first field that does not fit
  auto dobavit = [&](forms::TWinControl* e, std::size_t n) {
    String v;
    if (!plohoe && !vPole(e->Text(), n, v)) plohoe = e;
    k += v;
  };
  dobavit(mePC[0], 3);
  for (int i = 1; i < 5; ++i) dobavit(mePC[i], 4);
  k += IntToStr(cbKanalPC->ItemIndex() + 1);
  const std::size_t shiriny[6] = {3, 2, 3, 2, 2, 2};
  for (int i = 0; i < 6; ++i) dobavit(edPC[i], shiriny[i]);
  if (plohoe) return oshibkaZapisi(plohoe);  // nothing half-built goes out
  v_zhurnal(u"Изменили конфигурацию ЛТР для ");
  zaprosit(k);
}

void TForm3::RasPC(const String& otvet) {
  const String s = rtl::Copy(otvet, 6, 1 << 20);
  try {
    cbRotaciyaPC->SetChecked(edinica(pole(s, 1, 1)[0]));
    mePC[0]->SetText(pole(s, 2, 3));
    for (std::size_t i = 1; i < 5; ++i) mePC[i]->SetText(pole(s, 5 + 4 * (i - 1), 4));
    cbKanalPC->SetItemIndex(indeks_kanala(pole(s, 21, 1)[0]));
    const std::size_t nach[6] = {22, 25, 27, 30, 32, 34}, dl[6] = {3, 2, 3, 2, 2, 2};
    for (int i = 0; i < 6; ++i) edPC[i]->SetText(pole(s, nach[i], dl[i]));
  } catch (const Sboi&) {
    forms::ShowMessage(u"Ошибка чтения уставок");
  }
}

// ---- clearing ------------------------------------------------------------------------------------------------

void TForm3::OchistitNastroiki() {
  for (int k = 0; k < 5; ++k) {
    meTelefon[k]->SetText(u"");
    cbSms[k]->SetChecked(false);
    cbCsd[k]->SetChecked(false);
  }
  for (auto* c : cbRezhim) c->SetChecked(false);
  OchistitKonfig();
}

void TForm3::OchistitKonfig() {
  for (int r = 1; r < sgKonfig->RowCount(); ++r) zanyatStroku(r, -1);
  sgKonfig->SetRowCount(32);
  sgKonfig->SetCells(0, 0, u"Устройство");
  sgKonfig->SetCells(1, 0, u"Скорость");
  sgKonfig->SetCells(2, 0, u"Номер");
  sgKonfig->SetCells(3, 0, u"Упр.");
  temp_kol_prib = 0;
  vibor_prib = -1;
  dobav_prib = false;
  cbTip->SetItemIndex(-1);
  cbSkorost->SetItemIndex(-1);
  meNomer->SetText(u"");
  cbAktivnost->SetChecked(false);
  lblRedaktor->SetCaption(u"");
  gbRedaktor->SetEnabled(false);
  praviloOhrany();
}

void TForm3::OchistitFtp() {
  cbFtp->SetChecked(false);
  for (auto* e : {edFtpName, edFtpHost, edFtpUser, edFtpPass, edFtpProfile, edFtpFolder}) e->Clear();
  seFtpPeriod->SetValue(1);
  seFtpPort->SetValue(21);
}

void TForm3::OchistitUpr() {
  for (auto* g : {rgRol, rgSistema, rgTipDiloka, rgNasosy, rgRotaciya, rgDatchik}) g->SetItemIndex(-1);
  for (auto* c : cbSmsSkv) c->SetChecked(false);
  praviloSms();
  for (auto* e : meUrovni) {
    e->SetEditMask(maskaSkv());
    e->SetText(u"");
    e->SetEnabled(true);
  }
}

void TForm3::OchistitDrn() {
  cbDrenazh->SetChecked(false);
  cbRotaciyaDrn->SetChecked(false);
  for (auto* c : cbSmsDrn) c->SetChecked(false);
  rbKanal1->SetChecked(false);
  rbKanal2->SetChecked(false);
  auto ochistit = [](skin::TsMaskEdit* e) {
    e->SetEditMask(maskaDrn());
    e->SetText(u"");
  };
  for (int r = 0; r < 7; ++r) {
    ochistit(meMin[r]);
    ochistit(meMax[r]);
  }
  ochistit(meAvarNizh);
  ochistit(meAvarVerh);
  edGidroudar->Clear();
}

void TForm3::OchistitUpr6() {
  for (auto* e : meTel6) e->SetText(u"");
  for (auto* e : meDatchik6) e->SetText(u"");
  for (auto* e : edNizh6) e->Clear();
  for (auto* e : edVerh6) e->Clear();
  edAvarNizh6->Clear();
  edAvarVerh6->Clear();
  for (auto* c : cbAktiv6) c->SetChecked(false);
  for (auto* c : cbSkv6) c->SetChecked(false);
  for (auto* c : cbVhody6) c->SetChecked(false);
  cbSms6->SetChecked(false);
  cbRotaciya6->SetChecked(false);
  rgRezhim6->SetItemIndex(-1);
}

void TForm3::OchistitToriK() {
  meDatchikK->SetText(u"");
  for (auto* e : edUrovniK) e->Clear();
  cbRotaciyaK->SetChecked(false);
  shag_nomerov = 0;
}

void TForm3::OchistitToriPC() {
  cbRotaciyaPC->SetChecked(false);
  for (auto* e : mePC) e->SetText(u"");
  for (auto* e : edPC) e->Clear();
  cbKanalPC->SetItemIndex(-1);
}

void TForm3::OchistitVSE() {
  OchistitNastroiki();
  OchistitFtp();
  OchistitUpr();
  OchistitDrn();
  OchistitUpr6();
  OchistitToriK();
  OchistitToriPC();
  // Deliberate: the SMS boxes of both pages show no numbers until a read brings the controller's telephone list again:
  // a number kept from another controller would name a telephone this one does not hold.
  for (int k = 0; k < 5; ++k) {
    lblSkv[k]->SetCaption(u"");
    lblDrn[k]->SetCaption(u"");
  }
  if (Form7) Form7->sRichEdit1->Clear();
  mVersia->Clear();
  lbRazresheniya->Items()->Clear();
  for (auto* e : {edRazreshenie, edNtpServer, edNtpZona, edPeriod, edPauza, edTaimaut, edZaderzhka, edMaksK})
    e->Clear();
  for (auto* c : cbVyhod) c->SetChecked(false);
}

}  // namespace console
