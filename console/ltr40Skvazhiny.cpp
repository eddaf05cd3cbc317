// The pages "Управление скважинами" and "Управление 6 скважинами", and the telephone list that begins the reads of
// the well and drainage pages.
#include "console/ltr40.h"

#include "console/ltr40Obshchee.h"

namespace console {

namespace {

String maskaSkv() {
  switch (sostoyanie_gelta) {
    case 1: return u",000;0;*";
    case 2: return u"0,00;0;*";
    case 3: return u"00,0;0;*";
    case 4: return u"000,;0;*";
    default: return u"0000;0;*";
  }
}

}  // namespace

void TForm3::sozdatSkvazhiny() {
  forms::TWinControl* p = tsSkvazhiny;
  razmetka(p, rSkvazhiny);
  rgRol = radiogruppa(p, 8, 8, 200, 70, u"Роль устройства в системе", {u"Ведущий", u"Ведомый"});
  rgTipDiloka = radiogruppa(p, 8, 84, 200, 70, u"Тип устройства", {u"Дилок 5т", u"Дилок 7т"});
  rgNasosy = radiogruppa(p, 8, 160, 200, 70, u"Количество насосов", {u"1 насос", u"2 насоса"});
  rgNasosy->OnClick = [this](rtl::TObject*) { praviloNasosov(); };
  rgRotaciya = radiogruppa(p, 8, 236, 200, 70, u"Ротация", {u"Включена", u"Выключена"});
  rgDatchik = radiogruppa(p, 8, 312, 200, 70, u"Датчик уровня (КНС)", {u"Аналоговый", u"Дискретный"});
  // Made column by column, as Tab takes them: the choices on the left, the system and the levels, the telephones.
  rSkvazhiny.Block();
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
    nadpis(mesta[i].g, 8, mesta[i].y + 2, mesta[i].t, 170);
    // The edit keeps to its group's right edge: the groups differ in width.
    meUrovni[i] = sozdat<skin::TsMaskEdit>(mesta[i].g, mesta[i].g->Width() - 70, mesta[i].y, 60, 22);
  }
  rSkvazhiny.Block();
  auto* g = gruppa(p, 744, 8, 240, 180, u"Телефоны для SMS рассылки");
  for (int k = 0; k < 5; ++k) {
    cbSmsSkv[k] = flazhok(g, 8, 20 + 30 * k, u"", 20);
    cbSmsSkv[k]->OnClick = [this](rtl::TObject*) { praviloSms(); };
    lblSkv[k] = nadpis(g, 32, 22 + 30 * k, u"");
  }
  // The page's buttons, made last, stand under the system and the levels.
  rSkvazhiny.Rejoin(1);
  knopka(p, 216, 400, u"Прочитать", [this] { SkvProchitat(); });
  knopka(p, 312, 400, u"Установить", [this] { SkvUstanovit(); });
  knopka(p, 408, 400, u"Выход", [this] { Close(); });
  razlozhit();
}

void TForm3::sozdatShest() {
  forms::TWinControl* p = tsShest;
  razmetka(p, rShest);
  rgRezhim6 = radiogruppa(p, 8, 8, 160, 70, u"Режим", {u"Скважина", u"Башня"});
  rShest.Block();
  auto* g = gruppa(p, 176, 8, 330, 100, u"Авто-управление");
  const char16_t* ltr[3] = {u"ЛТР №1", u"ЛТР №2", u"ЛТР №3"};
  for (int c = 0; c < 3; ++c) {
    nadpis(g, 8 + 108 * c, 18, ltr[c], 100);
    for (int r = 0; r < 2; ++r) {
      const int well = c + 3 * r;  // controller 1: wells 1 and 4, ...
      cbSkv6[well] = flazhok(g, 8 + 108 * c, 40 + 26 * r, u"Скважина №" + IntToStr(well + 1), 100);
    }
  }
  // The sensors end the top row: Tab reaches them before the telephone numbers below.
  for (int k = 0; k < 2; ++k) {
    rShest.Block();
    auto* d = gruppa(p, 520 + 150 * k, 8, 140, 80, k ? u"Датчик №2" : u"Датчик №1");
    meDatchik6[k] = sozdat<skin::TsMaskEdit>(d, 8, 20, 60, 22);
    meDatchik6[k]->SetEditMask(u"0,00;0;*");
    cbAktiv6[k] = flazhok(d, 8, 50, u"Активный", 100);
    cbAktiv6[k]->OnClick = [this, k](rtl::TObject*) {
      if (cbAktiv6[k]->Checked()) cbAktiv6[1 - k]->SetChecked(false);
    };
  }
  // Under them the telephone numbers and the levels, and the inputs beside them; the page's buttons below.
  rShest.Band();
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
    nadpis(u, 8, y + 2, t, 60);
    for (int n = 0; n < 6; ++n) row[n] = sozdat<skin::TsEdit>(u, 70 + 62 * n, y, 56, 22);
    avaria = sozdat<skin::TsEdit>(u, 70 + 62 * 6 + 10, y, 56, 22);
    for (auto* e : row) e->OnKeyPress = tolkoCifry;
    avaria->OnKeyPress = tolkoCifry;
  };
  urovni(40, edNizh6, edAvarNizh6, u"Нижний");
  urovni(70, edVerh6, edAvarVerh6, u"Верхний");
  rShest.Block();
  g = gruppa(p, 580, 96, 200, 170, u"Активность входов");
  const char16_t* vhody[7] = {u"Авария 1", u"Авария 2", u"Работа 1", u"Работа 2", u"Клапан", u"Охрана", u"Питание"};
  for (int k = 0; k < 7; ++k) cbVhody6[k] = flazhok(g, 8, 18 + 21 * k, vhody[k]);
  cbRotaciya6 = flazhok(p, 580, 270, u"Ротация");
  cbSms6 = flazhok(p, 580, 296, u"Отправлять СМС");
  rShest.Band();
  knopka(p, 8, 370, u"Прочитать", [this] { Upr6Prochitat(); });
  knopka(p, 104, 370, u"Установить", [this] { Upr6Ustanovit(); });
  knopka(p, 200, 370, u"Выход", [this] { Close(); });
  razlozhit();
}

// The well and drainage reads: the slots label the page's SMS boxes, then the call goes on with the analogue
// block's query (while its decimal point is unknown) or the page's block.
void TForm3::telefonyNaMetki(const String& otvet, std::array<skin::TsLabel*, 5>& metki, const String& blok) {
  // A slot this reply does not carry labels its box with nothing: the slot may still hold the settings page's
  // slot command or its read, whose characters 2 to 11 are no telephone number.
  const auto sloty = kod::slotyIzOtveta(otvet);
  for (int k = 1; k <= 5; ++k) T_nomer[k] = sloty[k - 1];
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

// ---- well block --------------------------------------------------------------------------------------------

void TForm3::SkvProchitat() {
  kod_stranitsy = stranitsa::Skvazhiny;
  if (!telefon().empty()) zaprosit(kod::zapros::Telefony);
}

void TForm3::SkvUstanovit() {
  kod_stranitsy = stranitsa::Skvazhiny;
  for (int i = 1; i <= 12; ++i) S_upr[i].clear();
  S_upr[1] = rgRol->ItemIndex() == 0 ? u"bsn" : u"skv";
  const int s = rgSistema->ItemIndex();
  S_upr[2] = s >= 0 && s < 4 ? kod::kSistemy[s] : u"";
  S_upr[3] = rgTipDiloka->ItemIndex() == 0 ? u"2" : u"3";
  const auto [a, b] = dvaSms(cbSmsSkv);
  S_upr[4] = IntToStr(a);
  S_upr[5] = IntToStr(b);
  for (int i = 0; i < 6; ++i) S_upr[6 + i] = kod::urovenNaProvod(meUrovni[i]->Text());
  S_upr[12] = rgRotaciya->ItemIndex() == 0 ? u"1" : u"0";
  S_upr[13] = rgDatchik->ItemIndex() == 0 ? u"0" : u"1";
  const String k = kod::komandaSkv(S_upr);
  if (!telefon().empty()) zaprosit(k);
}

void TForm3::RasUpr(const String& otvet) {
  kod::razborSkv(otvet, S_upr);
  NaEkranUpr();
}

void TForm3::NaEkranUpr() {
  OchistitUpr();
  if (const auto v = kod::vidSkv(S_upr)) {
    rgNasosy->SetItemIndex(v->nasosy);
    rgRol->SetItemIndex(v->rol);
    rgSistema->SetItemIndex(v->sistema);
    rgTipDiloka->SetItemIndex(v->tip);
    for (int n : v->sms)
      if (n >= 1 && n <= 5) cbSmsSkv[n - 1]->SetChecked(true);
    for (int i = 0; i < 6; ++i) meUrovni[i]->SetText(S_upr[6 + i]);
    rgRotaciya->SetItemIndex(v->rotaciya);
  } else {
    oshibka(u"Ошибка при получении данных!");
  }
  rgDatchik->SetItemIndex(kod::datchikSkv(S_upr));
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

// ---- six-well block ----------------------------------------------------------------------------------------------

void TForm3::Upr6Prochitat() {
  kod_stranitsy = stranitsa::SHestSkvazhin;
  if (!telefon().empty()) zaprosit(kod::zapros::Upr6);
}

void TForm3::Upr6Ustanovit() {
  kod_stranitsy = stranitsa::SHestSkvazhin;
  for (auto& s : S_upr6) s.clear();
  S_upr6[1] = IntToStr(rgRezhim6->ItemIndex());
  for (auto* c : cbSkv6) S_upr6[2] += kod::flag(c->Checked());
  for (int k = 0; k < 5; ++k) {
    const String t = meTel6[k]->Text();
    S_upr6[3 + k] = kod::sim(t, 1) == u'9' ? t : u"0";
  }
  for (int k = 0; k < 2; ++k) S_upr6[8 + k] = kod::padL(meDatchik6[k]->Text(), 3);
  S_upr6[10] = cbAktiv6[1]->Checked() ? u"2" : cbAktiv6[0]->Checked() ? u"1" : u"0";
  auto ili0 = [](skin::TsEdit* e) { return e->Text().empty() ? String(u"0") : e->Text(); };
  for (int n = 0; n < 6; ++n) {
    S_upr6[11] += (n ? u";" : u"") + ili0(edNizh6[n]);
    S_upr6[12] += (n ? u";" : u"") + ili0(edVerh6[n]);
  }
  S_upr6[13] = ili0(edAvarNizh6);
  S_upr6[14] = ili0(edAvarVerh6);
  S_upr6[15] = kod::flag(cbRotaciya6->Checked());
  for (auto* c : cbVhody6) S_upr6[16] += kod::flag(c->Checked());
  S_upr6[17] = kod::flag(cbSms6->Checked());
  const String k = kod::komandaUpr6(S_upr6);
  if (!telefon().empty()) zaprosit(k);
}

void TForm3::RasUpr6(const String& otvet) {
  S_upr6 = kod::razborUpr6(otvet);
  NaEkran6();
}

void TForm3::NaEkran6() {
  OchistitUpr6();
  const kod::VidUpr6 v = kod::vidUpr6(S_upr6);
  rgRezhim6->SetItemIndex(v.rezhim);
  for (std::size_t k = 0; k < v.skvazhiny.size(); ++k) cbSkv6[k]->SetChecked(v.skvazhiny[k]);
  if (v.skvazhiny.size() < 6) return oshibka(u"Ошибка при получении данных!");
  for (int k = 0; k < 5; ++k) meTel6[k]->SetText(S_upr6[3 + k]);
  for (int k = 0; k < 2; ++k) meDatchik6[k]->SetText(v.datchiki[k]);
  cbAktiv6[0]->SetChecked(v.aktiv1);
  cbAktiv6[1]->SetChecked(v.aktiv2);
  for (std::size_t n = 0; n < 6; ++n) {
    edNizh6[n]->SetText(v.nizhnie[n]);
    edVerh6[n]->SetText(v.verhnie[n]);
  }
  edAvarNizh6->SetText(S_upr6[13]);
  edAvarVerh6->SetText(S_upr6[14]);
  cbRotaciya6->SetChecked(v.rotaciya);
  for (std::size_t k = 0; k < v.vhody.size(); ++k) cbVhody6[k]->SetChecked(v.vhody[k]);
  if (v.vhody.size() < 7) return oshibka(u"Ошибка при получении данных!");
  cbSms6->SetChecked(v.sms);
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

}  // namespace console
