// The page "Настройка ЛТР40": telephones, mode, guard, configuration of the polled devices, period, time-out and
// pump control.
#include "console/ltr40.h"

#include "console/ltr40Obshchee.h"

namespace console {

void TForm3::sozdatNastroiki() {
  forms::TWinControl* p = tsNastroiki;
  // One band of three columns of groups.
  razmetka(p, rNastroiki);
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

  rNastroiki.Block();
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

  rNastroiki.Block();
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
  razlozhit();
}

// ---- mode, guard, period, time-out, pump control ----------------------------------------------------------------

void TForm3::RezhimProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(kod::zapros::Rezhim);
}

void TForm3::RezhimUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  std::array<bool, 6> rezhimy;
  for (std::size_t k = 0; k < 6; ++k) rezhimy[k] = cbRezhim[k]->Checked();
  zaprosit(kod::komandaRezhima(rezhimy));
}

void TForm3::OtvetRegima(const String& otvet) {
  const auto rezhimy = kod::rezhimIzOtveta(otvet);
  for (std::size_t k = 0; k < 6; ++k) cbRezhim[k]->SetChecked(rezhimy[k]);
}

void TForm3::OhranaLTR(bool snyat) {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(kod::komandaOhrany(snyat));
}

void TForm3::PeriodProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(kod::zapros::Period);
}

void TForm3::PeriodUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  const kod::Komanda k = kod::komandaPerioda(edPeriod->Text(), edPauza->Text());
  if (k.plohoe == 0) return oshibka(u"Неправильно введён период опроса", edPeriod);
  if (k.plohoe == 1) return oshibka(u"Неправильно введён таймаут ожидания ответа от устройства", edPauza);
  zaprosit(k.tekst);
}

void TForm3::OtvetPeriod(const String& otvet) {
  const kod::Period v = kod::periodIzOtveta(otvet);
  if (v.period) edPeriod->SetText(IntToStr(*v.period));
  if (v.pauza) edPauza->SetText(IntToStr(*v.pauza));
}

void TForm3::TaimautProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(kod::zapros::Taimaut);
}

void TForm3::TaimautUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  const auto k = kod::komandaTaimauta(edTaimaut->Text());
  if (!k) return oshibka(u"Неправильно введён таймаут уровней", edTaimaut);
  zaprosit(*k);
}

void TForm3::OtvetTaimaut(const String& otvet) {
  if (const auto v = kod::taimautIzOtveta(otvet)) edTaimaut->SetText(IntToStr(*v));
}

void TForm3::UpravlenieProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  lbUpravlenie->SetItemIndex(-1);
  v_zhurnal(u"Запрос состояния \"Управление насосами\"");
  zaprosit(kod::zapros::Upravlenie);
}

void TForm3::UpravlenieUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (telefon().empty()) return;
  if (lbUpravlenie->ItemIndex() < 0) {
    forms::ShowMessage(u"Ошибка ввода данных");
    return fokus_na(lbUpravlenie);
  }
  v_zhurnal(u"Установить \"Управление насосами\"");
  zaprosit(kod::komandaUpravleniya(lbUpravlenie->ItemIndex()));
}

void TForm3::OtvetUpravlenie(const String& otvet) {
  const int v = kod::upravlenieIzOtveta(otvet);
  if (v < 0 || v >= lbUpravlenie->Items()->Count()) return forms::ShowMessage(u"Ошибка чтения уставок");
  lbUpravlenie->SetItemIndex(v);
}

// ---- telephone list ----------------------------------------------------------------------------------------------

void TForm3::TelefonyProchitat() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!telefon().empty()) zaprosit(kod::zapros::Telefony);
}

void TForm3::TelefonyUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  // As every button of the window: without a controller telephone nothing is sent, so a number still incomplete
  // is nothing to tell of yet.
  if (telefon().empty()) return;
  std::array<String, 6> komandy;
  for (int k = 1; k <= 5; ++k) {
    const auto c = kod::komandaNomera(k, meTelefon[k - 1]->Text(), cbSms[k - 1]->Checked(), cbCsd[k - 1]->Checked());
    if (!c) return oshibka(u"Номер телефона " + IntToStr(k) + u" введён не полностью", meTelefon[k - 1]);
    komandy[k] = *c;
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
  const auto nomera = kod::nomeraIzOtveta(otvet);
  for (int k = 1; k <= 5; ++k) {
    const String& s = nomera[k - 1];
    T_nomer[k] = s;
    meTelefon[k - 1]->SetText(s.substr(0, 10));
    cbSms[k - 1]->SetChecked(s[10] == u'1');
    cbCsd[k - 1]->SetChecked(s[11] == u'1');
    rgNomera->Items()->SetStrings(k - 1, IntToStr(k) + u".  " + s.substr(0, 10));
  }
}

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
  // Deliberate: a count that is no number stops here (kod::razborKonfig) with the grid empty and no count: a count
  // kept from before over the emptied rows would have "Установить" send rows with no kind or speed. The grid grows
  // to hold the entries.
  const auto zapisi = kod::razborKonfig(otvet);
  if (!zapisi) return;
  const Integer vsego = Integer(zapisi->size());
  if (sgKonfig->RowCount() < vsego + 1) sgKonfig->SetRowCount(vsego + 1);
  for (Integer r = 1; r <= vsego; ++r) {
    const kod::ZapisKonfig& z = (*zapisi)[std::size_t(r - 1)];
    sgKonfig->SetCells(2, r, z.nomer);
    sgKonfig->SetCells(0, r, z.tip >= 0 && z.tip < 7 ? String(kod::kTipy[z.tip]) : String());
    sgKonfig->SetCells(1, r, z.skorost >= 0 && z.skorost < 4 ? String(kod::kSkorosti[z.skorost]) : String());
    if (z.tip == kind::Dilok7T) {
      const int i = clbDK7->Items()->Add(u"Дилок 7т № " + z.nomer);
      clbDK7->SetChecked(i, false);
    }
  }
  temp_kol_prib = vsego;
  praviloOhrany();
  for (Integer r = 1; r <= vsego; ++r)
    if (const auto f = (*zapisi)[std::size_t(r - 1)].flag) sgKonfig->SetCells(3, r, String(1, *f));
}

void TForm3::KonfigUstanovit() {
  kod_stranitsy = stranitsa::Nastroiki;
  if (temp_kol_prib <= 0) return oshibka(u"Нет данных для передачи");
  std::vector<kod::StrokaKonfig> stroki;
  for (Integer r = 1; r <= temp_kol_prib; ++r)
    stroki.push_back({sgKonfig->Cells(0, r), sgKonfig->Cells(1, r), sgKonfig->Cells(2, r), sgKonfig->Cells(3, r)});
  const kod::Komanda k = kod::komandaKonfig(stroki);
  if (k.plohoe == 0) return oshibka(u"Не выбран тип устройства");
  if (k.plohoe == 1) return oshibka(u"Не выбрана скорость устройства");
  if (telefon().empty()) return;
  v_zhurnal(u"Изменили конфигурацию ЛТР для ");
  zaprosit(k.tekst);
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
  sgKonfig->SetCells(3, r, kod::flag(cbAktivnost->Checked()));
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
  gbOhranaDK7->SetEnabled(vibor_prib >= 1 && vibor_prib <= temp_kol_prib &&
                          sgKonfig->Cells(0, vibor_prib) == kod::kTipy[0]);
}

void TForm3::Blokirovka(bool zablokirovat) {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!vybranRyad(u" Не выбран прибор") || telefon().empty()) return;
  const String tip = sgKonfig->Cells(0, vibor_prib), nomer = sgKonfig->Cells(2, vibor_prib);
  const auto k = kod::komandaBlokirovki(zablokirovat, tip, nomer);
  if (!k) return oshibka(u"Не выбран тип устройства");
  tekst_ustroistva = tip + u" № " + nomer;
  zaprosit(*k);
}

void TForm3::OhranaDK7(bool snyat) {
  kod_stranitsy = stranitsa::Nastroiki;
  if (!vybranRyad(u" Не выбран прибор") || telefon().empty()) return;
  const String nomer = sgKonfig->Cells(2, vibor_prib);
  tekst_ustroistva = sgKonfig->Cells(0, vibor_prib) + u" № " + nomer;
  zaprosit(kod::komandaOhranyDK7(snyat, nomer));
}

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

// ---- the link's reply letters ---------------------------------------------------------------------------------

namespace otvetyLtr {

void Taimaut(TForm2& port, const AnsiString& otvet) {
  const String o = rtl::AnsiToString(otvet);
  port.otboi();
  okna().Form3->OtvetTaimaut(o);
  if (bukvaOtveta(otvet) == 'A') v_zhurnal(u"Изменён таймаут уровней");
}

void Konfiguraciya(TForm2& port, const AnsiString& otvet) {
  const String o = rtl::AnsiToString(otvet);
  port.otboi();
  okna().Form3->obrabotka_konf(o);
  if (bukvaOtveta(otvet) == 'C') v_zhurnal(u" Конфигурация установлена ");
}

void Period(TForm2& port, const AnsiString& otvet) {
  const String o = rtl::AnsiToString(otvet);
  port.otboi();
  okna().Form3->OtvetPeriod(o);
  if (bukvaOtveta(otvet) == 'E') v_zhurnal(u"Изменён период опроса");
}

void OhranaLTR(TForm2& port, const AnsiString& otvet) {
  port.otboi();
  if (bukvaOtveta(otvet, 6) == '0') v_zhurnal(u"Поставлен на охрану");
  if (bukvaOtveta(otvet, 6) == '1') v_zhurnal(u"Снят с охраны");
}

void Ustroistvo(TForm2& port, const AnsiString& otvet) {
  const String& tu = tekst_ustroistva;
  const bool ohrana = bukvaOtveta(otvet) == 'o';
  const char shestoi = bukvaOtveta(otvet, 6);
  port.otboi();
  if (shestoi == '0') v_zhurnal(tu + (ohrana ? u" Поставлен на охрану" : u" Устройство разблокированно"));
  if (shestoi == '1') v_zhurnal(tu + (ohrana ? u" Снят с охраны" : u" Устройство заблокированно"));
  if (shestoi == 'N') v_zhurnal(tu + u" Устройство отсутствует");
}

void Rezhim(TForm2& port, const AnsiString& otvet) {
  const String o = rtl::AnsiToString(otvet);
  port.otboi();
  okna().Form3->OtvetRegima(o);
  if (bukvaOtveta(otvet) == 'R') v_zhurnal(u"Изменён режим работы ЛТР");
}

void Upravlenie(TForm2& port, const AnsiString& otvet) {
  const String o = rtl::AnsiToString(otvet);
  port.otboi();
  if (bukvaOtveta(otvet) == 'X') v_zhurnal(tekst_ustroistva + u" Управление устройствами установлено");
  okna().Form3->OtvetUpravlenie(o);
}

}  // namespace otvetyLtr

}  // namespace console
