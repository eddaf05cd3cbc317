#include "console/ltr40.h"

#include <algorithm>
#include <optional>

#include "console/Elementy.h"
#include "console/Hooks.h"
#include "console/KodLtr.h"
#include "console/Okna.h"
#include "console/OknaVidov.h"
#include "console/Peremennie.h"
#include "console/Port.h"
#include "console/RedaktorSMS.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40Obshchee.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace console {

TForm3* Form3 = nullptr;

void oshibka(const String& tekst, forms::TWinControl* pole) {
  win::MessageBeep(0x10);
  forms::ShowMessage(tekst);
  fokus_na(pole);
}
void oshibkaZapisi(forms::TWinControl* pole) {
  forms::ShowMessage(u"Ошибка записи");
  fokus_na(pole);
}

// ---- construction ------------------------------------------------------------------------------------------

skin::TsButton* TForm3::knopka(forms::TWinControl* roditel, int l, int t, const String& nadpis, std::function<void()> f,
                               int w) {
  return vRazmetku(roditel, console::knopka(roditel, nadpis, l, t, w, kVysotaKnopki, std::move(f)));
}

// Each control joins the layout made whole (captioned, its items added, its width set), at the place it was made.
skin::TsGroupBox* TForm3::gruppa(forms::TWinControl* roditel, int l, int t, int w, int h, const String& nadpis) {
  auto* g = sozdatBez<skin::TsGroupBox>(roditel, l, t, w, h);
  g->SetCaption(nadpis);
  return vRazmetku(roditel, g);
}

skin::TsCheckBox* TForm3::flazhok(forms::TWinControl* roditel, int l, int t, const String& nadpis, int w) {
  auto* c = sozdatBez<skin::TsCheckBox>(roditel, l, t, w, 20);
  c->SetCaption(nadpis);
  return vRazmetku(roditel, c);
}

skin::TsRadioGroup* TForm3::radiogruppa(forms::TWinControl* roditel, int l, int t, int w, int h, const String& nadpis,
                                        std::initializer_list<const char16_t*> punkty) {
  auto* g = sozdatBez<skin::TsRadioGroup>(roditel, l, t, w, h);
  g->SetCaption(nadpis);
  for (const char16_t* p : punkty) g->Items()->Add(p);
  return vRazmetku(roditel, g);
}

skin::TsLabel* TForm3::nadpis(forms::TWinControl* roditel, int l, int t, const String& tekst, int w) {
  auto* m = console::nadpis(roditel, tekst, l, t, 200);
  if (w) m->SetWidth(w);
  return vRazmetku(roditel, m);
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
  for (const char16_t* t : kod::kTipy) cbTip->Items()->Add(t);
  for (const char16_t* s : kod::kSkorosti) cbSkorost->Items()->Add(s);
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

void TForm3::razmetka(forms::TWinControl* p, forms::TFlowLayout& r) {
  stranica_ = p;
  raskladka_ = &r;
}

void TForm3::razlozhit() {
  raskladka_->AssignTo(stranica_);
  stranica_ = nullptr;
  raskladka_ = nullptr;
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
