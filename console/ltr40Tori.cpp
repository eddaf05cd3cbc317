// The pages "ТОРИ-К" and "ТОРИ-ПЧ".
#include "console/ltr40.h"

#include "console/ltr40Obshchee.h"

namespace console {

void TForm3::sozdatToriK() {
  forms::TWinControl* p = tsToriK;
  razmetka(p, rToriK);
  auto para = [&](skin::TsGroupBox* g, skin::TsRadioButton*& a, const char16_t* ta, skin::TsRadioButton*& b,
                  const char16_t* tb) {
    a = sozdat<skin::TsRadioButton>(g, 8, 20, 150, 20);
    a->SetCaption(ta);
    b = sozdat<skin::TsRadioButton>(g, 8, 42, 150, 20);
    b->SetCaption(tb);
  };
  gbRezhimK = gruppa(p, 8, 8, 170, 70, u"Режим");
  para(gbRezhimK, rbKNS, u"КНС", rbBashnya, u"Башня");
  rToriK.Block();
  gbPeredachaK = gruppa(p, 186, 8, 170, 70, u"Передача по уровню");
  para(gbPeredachaK, rbZapreshena, u"Запрещена", rbRazreshena, u"Разрешена");
  rToriK.Block();
  gbUpravlenieK = gruppa(p, 364, 8, 170, 70, u"Управление");
  para(gbUpravlenieK, rbAnalog, u"Аналоговый датчик", rbDiskret, u"Дискретный датчик");
  rToriK.Block();
  cbRotaciyaK = flazhok(p, 542, 14, u"Ротация");
  gbDatchikK = gruppa(p, 542, 40, 120, 56, u"Датчик");
  meDatchikK = sozdat<skin::TsMaskEdit>(gbDatchikK, 8, 22, 60, 22);
  meDatchikK->SetEditMask(u"0,00;0;*");
  rToriK.Band();
  gbUrovniK = gruppa(p, 8, 84, 250, 250, u"Уровни (См)");
  nadpis(gbUrovniK, 60, 16, u"Нижний", 60);
  nadpis(gbUrovniK, 140, 16, u"Верхний", 60);
  for (int r = 0; r < 7; ++r) {
    nadpis(gbUrovniK, 8, 38 + 28 * r, r < 6 ? IntToStr(r + 1) + u"." : String(u"Авар."), 48);
    const int nizh = r < 6 ? r : 12, verh = r < 6 ? 6 + r : 13;
    edUrovniK[nizh] = sozdat<skin::TsEdit>(gbUrovniK, 60, 36 + 28 * r, 70, 22);
    edUrovniK[verh] = sozdat<skin::TsEdit>(gbUrovniK, 140, 36 + 28 * r, 70, 22);
  }
  rToriK.Block();
  gbVyhodyK = gruppa(p, 266, 84, 250, 80, u"Дискретные выходы");
  for (int k = 0; k < 8; ++k)
    cbTK[k] = flazhok(gbVyhodyK, 8 + 60 * (k % 4), 20 + 26 * (k / 4), u"ТК" + IntToStr(k + 1), 56);
  rgRezhimUpr =
      radiogruppa(p, 266, 170, 250, 70, u"Режим управления", {u"по интерфейсу rs-485", u"через дискретные выходы"});
  nadpis(p, 266, 248, u"Номер канала АС");
  cbKanalK = sozdat<skin::TsComboBox>(p, 400, 246, 60, 22);
  cbKanalK->SetStyle(forms::TComboBoxStyle::csDropDownList);
  rToriK.Block();
  cbUpravlenieK = flazhok(p, 524, 104, u"Включить управление насосами", 250);
  cbUpravlenieK->OnClick = [this](rtl::TObject*) { praviloToriK(); };
  nadpis(p, 524, 134, u"Задержка управления по пересечению уровня", 370);
  edZaderzhka = sozdat<skin::TsEdit>(p, 900, 132, 60, 22);
  nadpis(p, 524, 162, u"Максимальное кол-во одновременно запущенных насосов", 370);
  edMaksK = sozdat<skin::TsEdit>(p, 900, 160, 60, 22);
  for (int k = 1; k <= 8; ++k) cbKanalK->Items()->Add(IntToStr(k));
  cbKanalK->SetItemIndex(0);
  rgRezhimUpr->SetItemIndex(0);
  rToriK.Band();
  knopka(p, 8, 350, u"Прочитать", [this] { ToriKProchitat(); });
  knopka(p, 104, 350, u"Записать", [this] { ToriKZapisat(); });
  razlozhit();
}

void TForm3::sozdatToriPC() {
  forms::TWinControl* p = tsToriPC;
  cbRotaciyaPC = flazhok(p, 8, 8, u"1. Разрешить ротацию", 300);
  const char16_t* masked[5] = {u"2. Тип датчика давления, Мпа ", u"3. Значение поддерживаемого давления, кг/см2",
                               u"4. макс. отклонение от значения поддерживаемого давления, в кг/см2",
                               u"5. Нижний аварийный уровень, кг/см2", u"6. Верхний аварийный уровень, кг/см2"};
  for (int k = 0; k < 5; ++k) {
    nadpis(p, 8, 38 + 28 * k, masked[k], 480);
    mePC[k] = sozdat<skin::TsMaskEdit>(p, 500, 36 + 28 * k, 70, 22);
    mePC[k]->SetEditMask(k ? u"00,00;0;*" : u"0,00;0;*");
  }
  nadpis(p, 8, 38 + 28 * 5, u"7. Номер аналогового канала управляющего датчика (1-8)", 480);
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
    nadpis(p, 8, 38 + 28 * (6 + k), edits[k], 480);
    edPC[k] = sozdat<skin::TsEdit>(p, 500, 36 + 28 * (6 + k), 70, 22);
  }
  nadpis(p, 8, 38 + 28 * 12 - 10, u"(за исключением насоса под управлением ПЧ)", 480);
  knopka(p, 8, 400, u"Прочитать", [this] { ToriPCProchitat(); });
  knopka(p, 104, 400, u"Записать", [this] { ToriPCZapisat(); });
}

// ---- ТОРИ-К and ТОРИ-ПЧ ------------------------------------------------------------------------------------------

void TForm3::ToriKProchitat() {
  kod_stranitsy = stranitsa::Tori;
  if (!telefon().empty()) zaprosit(kod::zapros::ToriK);
}

void TForm3::ToriKZapisat() {
  if (telefon().empty()) return;
  kod::ToriK t;
  t.bashnya = !rbKNS->Checked();
  t.rotaciya = cbRotaciyaK->Checked();
  t.datchik = meDatchikK->Text();
  for (std::size_t i = 0; i < 14; ++i) t.urovni[i] = edUrovniK[i]->Text();
  t.razreshena = !rbZapreshena->Checked();
  for (std::size_t i = 0; i < 8; ++i) t.tk[i] = cbTK[i]->Checked();
  t.diskret = !rbAnalog->Checked();
  t.rezhim = rgRezhimUpr->ItemIndex();
  t.kanal = cbKanalK->ItemIndex();
  t.upravlenie = cbUpravlenieK->Checked();
  t.zaderzhka = edZaderzhka->Text();
  t.maks = edMaksK->Text();
  const kod::Komanda k = kod::komandaToriK(t);
  if (k.plohoe >= 0 && k.plohoe < 14) return oshibka(u"Ошибка! Проверте уровни!", edUrovniK[k.plohoe]);
  if (k.plohoe == 14) return oshibkaZapisi(edZaderzhka);
  if (k.plohoe == 15) return oshibkaZapisi(edMaksK);
  v_zhurnal(u"Изменили конфигурацию ЛТР для ");
  zaprosit(k.tekst);
}

void TForm3::RasK(const String& otvet) {
  const kod::OtvetToriK v = kod::razborToriK(otvet);
  if (v.bashnya) (*v.bashnya ? rbBashnya : rbKNS)->SetChecked(true);
  if (v.rotaciya) cbRotaciyaK->SetChecked(*v.rotaciya);
  if (v.datchik) meDatchikK->SetText(*v.datchik);
  for (std::size_t i = 0; i < v.urovni.size(); ++i) edUrovniK[i]->SetText(v.urovni[i]);
  if (v.razreshena) (*v.razreshena ? rbRazreshena : rbZapreshena)->SetChecked(true);
  if (v.korotkii) return;
  if (v.tk14)
    for (std::size_t i = 0; i < 4; ++i) cbTK[i]->SetChecked((*v.tk14)[i]);
  if (v.diskret) (*v.diskret ? rbDiskret : rbAnalog)->SetChecked(true);
  if (v.rezhim2) rgRezhimUpr->SetItemIndex(*v.rezhim2 ? 1 : 0);
  if (v.kanal) cbKanalK->SetItemIndex(*v.kanal);
  if (v.upravlenie) cbUpravlenieK->SetChecked(*v.upravlenie);
  if (v.zaderzhka) edZaderzhka->SetText(*v.zaderzhka);
  if (v.tk58)
    for (std::size_t i = 0; i < 4; ++i) cbTK[4 + i]->SetChecked((*v.tk58)[i]);
  if (v.maks) edMaksK->SetText(*v.maks);
  // The fields read so far stay; the groups still follow the pump-control box, as after a whole reply.
  if (v.oshibka) forms::ShowMessage(u"Ошибка при получении уставок");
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
  if (!telefon().empty()) zaprosit(kod::zapros::ToriPC);
}

void TForm3::ToriPCZapisat() {
  if (telefon().empty()) return;
  kod::ToriPC t;
  t.rotaciya = cbRotaciyaPC->Checked();
  for (std::size_t i = 0; i < 5; ++i) t.izmereniya[i] = mePC[i]->Text();
  t.kanal = cbKanalPC->ItemIndex();
  for (std::size_t i = 0; i < 6; ++i) t.pravka[i] = edPC[i]->Text();
  const kod::Komanda k = kod::komandaToriPC(t);
  if (!k.postroena())
    return oshibkaZapisi(k.plohoe < 5 ? static_cast<forms::TWinControl*>(mePC[k.plohoe]) : edPC[k.plohoe - 5]);
  v_zhurnal(u"Изменили конфигурацию ЛТР для ");
  zaprosit(k.tekst);
}

void TForm3::RasPC(const String& otvet) {
  const kod::OtvetToriPC v = kod::razborToriPC(otvet);
  if (v.rotaciya) cbRotaciyaPC->SetChecked(*v.rotaciya);
  for (std::size_t i = 0; i < v.izmereniya.size(); ++i) mePC[i]->SetText(v.izmereniya[i]);
  if (v.kanal) cbKanalPC->SetItemIndex(*v.kanal);
  for (std::size_t i = 0; i < v.pravka.size(); ++i) edPC[i]->SetText(v.pravka[i]);
  if (v.oshibka) forms::ShowMessage(u"Ошибка чтения уставок");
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

// ---- the link's reply letters ---------------------------------------------------------------------------------

namespace otvetyLtr {

void ToriK(TForm2& port, const AnsiString& otvet) {
  port.otboi();
  if (bukvaOtveta(otvet) == 'M') v_zhurnal(tekst_ustroistva + u" Управление устройствами \"ТОРИ-К\" установлено");
  okna().Form3->RasK(rtl::AnsiToString(otvet));
}

void ToriPC(TForm2& port, const AnsiString& otvet) {
  port.otboi();
  if (bukvaOtveta(otvet) == 'P') v_zhurnal(tekst_ustroistva + u" Управление устройствами \"ТОРИ-ПЧ\" установлено");
  okna().Form3->RasPC(rtl::AnsiToString(otvet));
}

}  // namespace otvetyLtr

}  // namespace console
