// The page "Служебное": version, reset, channels, telephone permissions, time synchronisation and outputs.
#include "console/ltr40.h"

#include "console/RedaktorSMS.h"
#include "console/ltr40Obshchee.h"

namespace console {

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
  razmetka(p, rSluzhebnoe);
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
    nadpis(g, 8, 22 + 28 * k, IntToStr(k + 1) + u" канал", 80);
    knopka(g, 96, 18 + 28 * k, u"Пуск", [this, k] { KomandaKanala(true, k); });
    knopka(g, 192, 18 + 28 * k, u"Стоп", [this, k] { KomandaKanala(false, k); });
  }
  namespace mn = mestaNomerov;
  namespace mv = mestaVyhodov;
  const auto knopkaGruppy = [](int i) { return kKnopkaGruppy + kShagKnopok * i; };
  rSluzhebnoe.Block();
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
  nadpis(ntp, mt::kraj, 50, u"Часовая зона, значение от -47 до 48", 250);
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
  const auto kolonokNomerov = [](int shirina, int ppi) {
    return forms::EvenRows(5, shirina, forms::TDesignScale{ppi}(mn::kolonkaNomerov)).across;
  };
  rgNomera->OnResize = [this, kolonokNomerov](rtl::TObject*) {
    const int kolonok = kolonokNomerov(rgNomera->Width(), rgNomera->CurrentPPI());
    if (rgNomera->Columns() != kolonok) rgNomera->SetColumns(kolonok);
  };
  const forms::TFlowGroup raskladkaNomerov = [=, this](int shirina, int ppi, const forms::TFlowPlace& m) {
    const forms::TDesignScale px{ppi};
    const int pole = shirina - px(2 * mn::kraj);
    const int rost = (forms::EvenRows(5, pole, px(mn::kolonkaNomerov)).rows - 1) * px(mn::ryadNomerov),
              l = px(mn::kraj);
    m(rgNomera, {l, px(mn::nomera), l + pole, px(mn::nomera + mn::vysotaNomerov) + rost});
    m(lbRazresheniya, {l, px(mn::spisok) + rost, l + pole, px(mn::spisok + mn::vysotaSpiska) + rost});
    m(edRazreshenie, {l, px(mn::vvod) + rost, l + pole, px(mn::vvod + mn::vysotaPolya) + rost});
    knopki(knopkiNomerov, px(mn::knopki) + rost, px, m);
    return px(mn::niz) + rost;
  };
  const forms::TFlowGroup raskladkaVyhodov = [=, this](int shirina, int ppi, const forms::TFlowPlace& m) {
    const forms::TDesignScale px{ppi};
    // A row of n boxes takes n pitches, less the room after the last box, and the margins.
    const forms::TEvenRows ryady =
        forms::EvenRows(8, shirina - px(2 * mv::kraj - (mv::shag - mv::shirina)), px(mv::shag));
    const int vryad = ryady.across, rost = (ryady.rows - 1) * px(mv::shagVniz);
    for (int k = 0; k < 8; ++k) {
      const int x = px(mv::kraj) + k % vryad * px(mv::shag), y = px(mv::verh) + k / vryad * px(mv::shagVniz);
      m(cbVyhod[k], {x, y, x, y});
    }
    knopki(knopkiVyhodov, px(mv::knopki) + rost, px, m);
    return px(mv::niz) + rost;
  };
  rSluzhebnoe.SetGroup(nomera, kNaimenshayaGruppa, raskladkaNomerov);
  rSluzhebnoe.SetGroup(ntp, mt::naimenshaya,
                       [](int, int ppi, const forms::TFlowPlace&) { return forms::TDesignScale{ppi}(mt::vysota); });
  rSluzhebnoe.SetGroup(vyhody, kNaimenshayaGruppa, raskladkaVyhodov);
  razlozhit();
}

// ---- outputs, channels, version, reset, permissions, time synchronisation --------------------------------------

void TForm3::VyhodyProchitat() {
  if (!telefon().empty()) zaprosit(kod::zapros::Vyhody);
}

void TForm3::VyhodyUstanovit() {
  if (telefon().empty()) return;
  std::array<bool, 8> vyhody;
  for (std::size_t k = 0; k < 8; ++k) vyhody[k] = cbVyhod[k]->Checked();
  zaprosit(kod::komandaVyhodov(vyhody));
}

void TForm3::OtvetSostOut(const String& otvet) {
  const auto vyhody = kod::vyhodyIzOtveta(otvet);
  for (std::size_t k = 0; k < vyhody.size(); ++k) cbVyhod[k]->SetChecked(vyhody[k]);
  if (vyhody.size() < 8) forms::ShowMessage(u"Ошибка чтения уставок");
}

void TForm3::KomandaKanala(bool pusk, int kanal) {
  if (!telefon().empty()) zaprosit(kod::komandaKanala(pusk, kanal));
}

void TForm3::VersiaProchitat() {
  if (!telefon().empty()) zaprosit(kod::zapros::Versia);
}

void TForm3::RedaktorFailov() {
  if (Form7) Form7->ShowModal();
}

void TForm3::OtvetVersia(const String& otvet) { mVersia->Lines()->Add(kod::dannyeOtveta(otvet)); }

void TForm3::Sbros(bool novyi) {
  if (telefon().empty()) return;
  v_zhurnal(novyi ? u"Команда \"Сброс новый\"" : u"Команда \"Сброс\"");
  nabrat(novyi ? deistviya::SbrosNovyi : deistviya::Sbros);
}

void TForm3::RazresheniyaProchitat() {
  if (telefon().empty()) return;
  if (rgNomera->ItemIndex() < 0) return oshibka(u"Не выбран номер телефона");
  zaprosit(kod::komandaRazreshenii(rgNomera->ItemIndex() + 1));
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
  edRazreshenie->SetText(kod::razreshenieVKomandu(lbRazresheniya->Items()->Strings(i)));
}

void TForm3::NtpProchitat() {
  kod_stranitsy = stranitsa::Vremya;
  if (telefon().empty()) return;
  edNtpServer->Clear();
  edNtpZona->Clear();
  v_zhurnal(u"Запрос \"Параметры для синхронизации времени\"");
  // Deliberate: the read command, not the write one with an empty block, which may leave the controller with no server.
  zaprosit(kod::zapros::Ntp);
}

void TForm3::NtpUstanovit() {
  kod_stranitsy = stranitsa::Vremya;
  if (telefon().empty()) return;
  const kod::Komanda k = kod::komandaNtp(edNtpServer->Text(), edNtpZona->Text());
  if (k.plohoe == 0) return oshibka(u"Не указан адрес NTP сервера", edNtpServer);
  if (k.plohoe == 1) return oshibka(u"Не указана часовая зона", edNtpZona);
  v_zhurnal(u"Установить \"Параметры для синхронизации времени\"");
  zaprosit(k.tekst);
}

void TForm3::RasNTP(const String& otvet) {
  if (auto v = kod::teg(otvet, u"<server>")) edNtpServer->SetText(*v);
  if (auto v = kod::teg(otvet, u"<zone>")) edNtpZona->SetText(*v);
}

// ---- the link's reply letters ---------------------------------------------------------------------------------

namespace otvetyLtr {

void Razresheniya(TForm2& port, const AnsiString& otvet) {
  const String o = rtl::AnsiToString(otvet);
  port.otboi();
  if (bukvaOtveta(otvet) == 'U') v_zhurnal(tekst_ustroistva + u"Список разрешённых команд для номеров учтановлен");
  okna().Form3->PokOtvet(o);
}

void Versia(TForm2& port, const AnsiString& otvet) {
  port.otboi();
  okna().Form3->OtvetVersia(rtl::AnsiToString(otvet));
}

// The outputs' reply ("R" before the letter) and a channel command's reply ("W" only): a read of the outputs ends
// the call only when it is one.
void Vyhody(TForm2& port, const AnsiString& otvet) {
  const String o = rtl::AnsiToString(otvet);
  const bool zapis = bukvaOtveta(otvet) == 'W';
  if (bukvaOtveta(otvet, 4) == 'R') {
    okna().Form3->OtvetSostOut(o);
    v_zhurnal(zapis ? u"Состояния выходов заданы" : u"Состояния выходов получены");
    port.otboi();
  } else if (zapis) {
    const char kanal = bukvaOtveta(otvet, 6), komanda = bukvaOtveta(otvet, 7);
    String t;
    if (kanal >= '0' && kanal <= '7') t = IntToStr(kanal - '0' + 1) + u" канал";
    if (komanda == '0') t += u", команда стоп ";
    if (komanda == '1') t += u", команда пуск ";
    t += bukvaOtveta(otvet, 8) == 'Y' ? u"выполнена" : u"не выполнена";
    v_zhurnal(t);
    port.otboi();
  }
}

}  // namespace otvetyLtr

}  // namespace console
