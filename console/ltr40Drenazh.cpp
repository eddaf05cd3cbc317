// The page "Управление дренажом".
#include "console/ltr40.h"

#include "console/ltr40Obshchee.h"

namespace console {

namespace {

String maskaDrn() {
  switch (sostoyanie_gelta) {
    case 1: return u",999;0;*";
    case 2: return u"9,99;0;*";
    case 3: return u"99,9;0;*";
    case 4: return u"999,;0;*";
    default: return u"9999;0;*";
  }
}

}  // namespace

void TForm3::sozdatDrenazh() {
  forms::TWinControl* p = tsDrenazh;
  razmetka(p, rDrenazh);
  cbDrenazh = flazhok(p, 8, 8, u"Включить режим дренажа", 250);
  auto* g = gruppa(p, 8, 34, 230, 240, u"Управляющие уровни");
  nadpis(g, 60, 16, u"Мин.", 60);
  nadpis(g, 130, 16, u"Макс.", 60);
  for (int r = 0; r < 7; ++r) {
    nadpis(g, 8, 38 + 28 * r, IntToStr(r + 1) + u".", 40);
    meMin[r] = sozdat<skin::TsMaskEdit>(g, 60, 36 + 28 * r, 60, 22);
    meMax[r] = sozdat<skin::TsMaskEdit>(g, 130, 36 + 28 * r, 60, 22);
  }
  g = gruppa(p, 8, 280, 230, 56, u"Аварийные уровни");
  meAvarNizh = sozdat<skin::TsMaskEdit>(g, 8, 22, 60, 22);
  meAvarVerh = sozdat<skin::TsMaskEdit>(g, 130, 22, 60, 22);
  rDrenazh.Block();
  nadpis(p, 250, 40, u"Время гидроудара");
  edGidroudar = sozdat<skin::TsEdit>(p, 250, 60, 60, 22);
  nadpis(p, 316, 62, u"сек.", 40);
  g = gruppa(p, 250, 92, 240, 180, u"Телефоны для SMS рассылки");
  for (int k = 0; k < 5; ++k) {
    cbSmsDrn[k] = flazhok(g, 8, 20 + 30 * k, u"", 20);
    lblDrn[k] = nadpis(g, 32, 22 + 30 * k, u"");
  }
  rDrenazh.Block();
  clbDK7 = sozdat<skin::TsCheckListBox>(p, 500, 8, 200, 150);
  for (const char16_t* s : {u"первый", u"второй", u"третий", u"четвертый", u"пятый", u"шестой", u"седьмой"})
    clbDK7->Items()->Add(s);
  g = gruppa(p, 500, 166, 200, 56, u"Выбор аналогового входа ");
  rbKanal1 = sozdat<skin::TsRadioButton>(g, 8, 24, 80, 20);
  rbKanal1->SetCaption(u"1 канал");
  rbKanal2 = sozdat<skin::TsRadioButton>(g, 100, 24, 80, 20);
  rbKanal2->SetCaption(u"2 канал");
  cbRotaciyaDrn = flazhok(p, 500, 230, u"Включить ротацию");
  rDrenazh.Band();
  knopka(p, 8, 350, u"Прочитать", [this] { DrnProchitat(); });
  knopka(p, 104, 350, u"Установить", [this] { DrnUstanovit(); });
  knopka(p, 200, 350, u"Выход", [this] { Close(); });
  razlozhit();
}

// ---- drainage block --------------------------------------------------------------------------------------------

void TForm3::DrnProchitat() {
  kod_stranitsy = stranitsa::Drenazh;
  if (!telefon().empty()) zaprosit(kod::zapros::Telefony);
}

void TForm3::DrnUstanovit() {
  kod_stranitsy = stranitsa::Drenazh;
  for (auto& s : S_udr) s.clear();
  S_udr[1] = kod::flag(cbDrenazh->Checked());
  for (int r = 0; r < 7; ++r)
    if (!meMin[r]->Text().empty() && !meMax[r]->Text().empty())
      S_udr[2 + r] = kod::urovenNaProvod(meMin[r]->Text()) + u";" + kod::urovenNaProvod(meMax[r]->Text());
  if (!meAvarNizh->Text().empty()) S_udr[9] = kod::urovenNaProvod(meAvarNizh->Text());
  if (!meAvarVerh->Text().empty()) S_udr[10] = kod::urovenNaProvod(meAvarVerh->Text());
  Integer g;
  if (!edGidroudar->Text().empty() && !rtl::TryStrToInt(edGidroudar->Text(), g))
    return oshibka(u"Неправильно указано время гидроудара!", edGidroudar);
  S_udr[11] = edGidroudar->Text();
  const auto [a, b] = dvaSms(cbSmsDrn);
  S_udr[12] = IntToStr(a) + u";" + IntToStr(b);
  for (int i = 0; i < clbDK7->Items()->Count(); ++i) S_udr[13] += kod::flag(clbDK7->Checked(i));
  S_udr[14] = rbKanal1->Checked() ? u"1" : u"2";
  S_udr[15] = kod::flag(cbRotaciyaDrn->Checked());
  const String k = kod::komandaDrn(S_udr);
  if (!telefon().empty()) zaprosit(k);
}

void TForm3::RasDrn(const String& otvet) {
  S_udr = kod::razborDrn(otvet);
  NaEkranDrn();
}

void TForm3::NaEkranDrn() {
  OchistitDrn();
  const kod::VidDrn v = kod::vidDrn(S_udr);
  cbDrenazh->SetChecked(v.vkl);
  for (int r = 0; r < 7; ++r) {
    if (!v.urovni[r]) continue;
    meMin[r]->SetText(v.urovni[r]->first);
    meMax[r]->SetText(v.urovni[r]->second);
  }
  if (v.avarNizh) meAvarNizh->SetText(*v.avarNizh);
  if (v.avarVerh) meAvarVerh->SetText(*v.avarVerh);
  edGidroudar->SetText(v.gidroudar);
  // Deliberate: SMS numbers that are not numbers stop the display as a bad value on the wells page does (a beep
  // and "Ошибка при получении данных!"), not with a conversion error raised out of the reply: raised, it would
  // skip the end of the call, left to the reply time-out.
  if (v.plokhieSms) return oshibka(u"Ошибка при получении данных!");
  if (v.sms)
    for (Integer n : {v.sms->first, v.sms->second})
      if (n >= 1 && n <= 5) cbSmsDrn[n - 1]->SetChecked(true);
  for (int i = 0; i < clbDK7->Items()->Count() && std::size_t(i) < v.dk7.size(); ++i)
    clbDK7->SetChecked(i, kod::edinica(v.dk7[i]));
  (v.kanal1 ? rbKanal1 : rbKanal2)->SetChecked(true);
  cbRotaciyaDrn->SetChecked(v.rotaciya);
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

}  // namespace console
