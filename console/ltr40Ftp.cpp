// The page "Настройка FTP".
#include "console/ltr40.h"

#include "console/ltr40Obshchee.h"

namespace console {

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

// ---- FTP block ---------------------------------------------------------------------------------------------

void TForm3::FtpProchitat() {
  kod_stranitsy = stranitsa::Ftp;
  if (!telefon().empty()) zaprosit(kod::zapros::Ftp);
}

void TForm3::FtpUstanovit() {
  kod_stranitsy = stranitsa::Ftp;
  const kod::Komanda k = kod::komandaFtp({cbFtp->Checked(), seFtpPeriod->Value(), seFtpPort->Value(), edFtpName->Text(),
                                          edFtpFolder->Text(), edFtpHost->Text(), edFtpProfile->Text(),
                                          edFtpUser->Text(), edFtpPass->Text()});
  switch (k.plohoe) {
    case 0: return oshibka(u"Не указано название устройства", edFtpName);
    case 1: return oshibka(u"Не указан адрес ФТП", edFtpHost);
    case 2: return oshibka(u"Не указан логин пользователя", edFtpUser);
    case 3: return oshibka(u"Не указан пароль пользователя", edFtpPass);
    case 4: return oshibka(u"Не заданы команды настройки", edFtpProfile);
  }
  if (telefon().empty()) return;
  zaprosit(k.tekst);
}

void TForm3::OtvetKonfig(const String& otvet) {
  const kod::OtvetFtp v = kod::razborFtp(otvet);
  auto chislo = [](const kod::ChisloTega& n, skin::TsSpinEdit* e) {
    if (!n.est) return;
    if (n.chislo) return e->SetValue(n.n);
    e->SetValue(0);
    oshibka(u"Ошибка при получении параметра");
  };
  auto tekst = [](const std::optional<String>& t, skin::TsEdit* e) {
    if (t) e->SetText(*t);
  };
  if (v.vkl) cbFtp->SetChecked(*v.vkl != u"0");
  chislo(v.period, seFtpPeriod);
  tekst(v.imya, edFtpName);
  tekst(v.adres, edFtpHost);
  chislo(v.port, seFtpPort);
  tekst(v.profil, edFtpProfile);
  tekst(v.polzovatel, edFtpUser);
  tekst(v.parol, edFtpPass);
  tekst(v.papka, edFtpFolder);
}

void TForm3::OchistitFtp() {
  cbFtp->SetChecked(false);
  for (auto* e : {edFtpName, edFtpHost, edFtpUser, edFtpPass, edFtpProfile, edFtpFolder}) e->Clear();
  seFtpPeriod->SetValue(1);
  seFtpPort->SetValue(21);
}

}  // namespace console
