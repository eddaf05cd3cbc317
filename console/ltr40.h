#pragma once
// The controller window ("ЛТР40"): eight pages through which the operator reads and writes the controller's
// settings over the modem link. The window never talks to the modem: each button leaves its page code and
// command behind and asks the link to dial; the link's dispatcher hands the replies back to the handlers below.
// The texts of the commands and the reading of the replies are plain functions (console/KodLtr.h): the pages only
// move values between those and their controls. Each page is made, and its buttons and replies handled, in a source
// of its own: ltr40Nastroiki.cpp, ltr40Ftp.cpp, ltr40Skvazhiny.cpp (both well pages), ltr40Drenazh.cpp,
// ltr40Sluzhebnoe.cpp and ltr40Tori.cpp; the link finds the pages' reply letters in ltr40Otvety.h.
//
// Where the window deliberately differs from a plain reading of its pages (each is covered by the tests):
//  - showing a tab does not change the page code: only the buttons set it, so a tab click cannot re-route the
//    reply of a call in progress;
//  - the NTP read sends the read command "!LTVf<ntp>", not the write command with an empty block: a write with an
//    empty block may set the controller's server and zone to nothing where the operator only asked to see them;
//  - numbers that do not fit their fixed-width field or hold anything but digits (a level time-out of 1234 or of
//    -5, a ТОРИ-ПЧ period of 1234, a ТОРИ-К level of 1,5) are refused with the field's message instead of being cut
//    to their last digits or sent as typed;
//  - the ТОРИ-ПЧ write does not dial after its text failed to build;
//  - the well and drainage reads label the fifth SMS box with the fifth slot, which no CR follows;
//  - a telephone slot beginning with "9" must hold all ten digits; a configuration row without a known kind or
//    speed is refused instead of being written without its digit; the editor adds no row beyond the 99 that
//    the two-digit count can carry;
//  - reply handlers never read outside the reply and never throw: a short or bad field shows the page's read
//    error (the configuration's count alone, having no such error, stops with the platform's conversion error);
//    the configuration grid grows with the device count;
//  - the configuration editor and the block and guard buttons act only on filled rows, never on the header.
#include <array>
#include <functional>
#include <vector>

#include "console/LinkCodes.h"
#include "console/Okna.h"
#include "platform/forms/flow.h"
#include "platform/forms/forms.h"
#include "platform/forms/grids.h"
#include "platform/forms/lists.h"
#include "platform/forms/spin.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace console {

using rtl::Char;
using rtl::Integer;

class TForm3 : public forms::TForm, public OknoKontrollera {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TForm3(rtl::TComponent* AOwner);
  ~TForm3() override;

  void OchistitVSE();

  // ---- reply handlers (the link's dispatcher calls them) ----
  void OtvetTaimaut(const String& otvet) override;
  void OtvetPeriod(const String& otvet) override;
  void OtvetRegima(const String& otvet) override;
  void OtvetVersia(const String& otvet) override;
  void OtvetSostOut(const String& otvet) override;
  void OtvetUpravlenie(const String& otvet) override;
  void ras_telefon(const String& otvet) override;
  void peredaca_nomerov() override;
  void PokOtvet(const String& otvet) override;
  void obrabotka_konf(const String& otvet) override;
  void OtvetKonfig(const String& otvet) override;
  void RasUpr(const String& otvet) override;
  void Telefon(const String& otvet) override;
  void RasDrn(const String& otvet) override;
  void TelefonDR(const String& otvet) override;
  void RasUpr6(const String& otvet) override;
  void RasK(const String& otvet) override;
  void RasPC(const String& otvet) override;
  void RasNTP(const String& otvet) override;

  // ---- buttons ----
  // "Настройка ЛТР40"
  void RezhimProchitat();
  void RezhimUstanovit();
  void OhranaLTR(bool snyat);
  void TelefonyProchitat();
  void TelefonyUstanovit();
  void KonfigProchitat();
  void KonfigUstanovit();
  void KonfigDobavit();
  void KonfigIzmenit();
  void KonfigUdalit();
  void KonfigOK();
  void Blokirovka(bool zablokirovat);
  void OhranaDK7(bool snyat);
  void VyborStroki(int ryad);  // a configuration row selected
  void PeriodProchitat();
  void PeriodUstanovit();
  void TaimautProchitat();
  void TaimautUstanovit();
  void UpravlenieProchitat();
  void UpravlenieUstanovit();
  // "Настройка FTP"
  void FtpProchitat();
  void FtpUstanovit();
  // "Управление скважинами", "Управление дренажом", "Управление 6 скважинами"
  void SkvProchitat();
  void SkvUstanovit();
  void DrnProchitat();
  void DrnUstanovit();
  void Upr6Prochitat();
  void Upr6Ustanovit();
  // "Служебное"
  void VersiaProchitat();
  void Sbros(bool novyi);
  void KomandaKanala(bool pusk, int kanal);  // kanal 0..7
  void RazresheniyaProchitat();
  void RazresheniyaUstanovit();
  void RazresheniyaVybor();  // double-click on a permissions line
  void NtpProchitat();
  void NtpUstanovit();
  void VyhodyProchitat();
  void VyhodyUstanovit();
  void RedaktorFailov();  // opens the file editor modally
  // "ТОРИ-К", "ТОРИ-ПЧ"
  void ToriKProchitat();
  void ToriKZapisat();
  void ToriPCProchitat();
  void ToriPCZapisat();

  // The dial request (the link's nabor_nomera by default).
  std::function<bool(const String& nomer, Integer kod)> nabor;

  // ---- data ----
  std::array<String, 6> T_nomer;  // 1..5
  std::array<String, 14> S_upr;   // 1..13
  std::array<String, 16> S_udr;   // 1..15
  std::array<String, 18> S_upr6;  // 1..17
  Integer temp_kol_prib = 0;
  bool dobav_prib = false;
  Integer vibor_prib = -1;

  // ---- controls ----
  skin::TsPageControl* sPageControl1;
  skin::TsTabSheet *tsNastroiki, *tsFtp, *tsSkvazhiny, *tsShest, *tsDrenazh, *tsSluzhebnoe, *tsToriK, *tsToriPC;
  // settings page
  std::array<skin::TsMaskEdit*, 5> meTelefon;
  std::array<skin::TsCheckBox*, 5> cbSms, cbCsd;
  std::array<skin::TsCheckBox*, 6> cbRezhim;
  forms::TStringGrid* sgKonfig;
  skin::TsGroupBox *gbRedaktor, *gbOhranaDK7;
  skin::TsComboBox *cbTip, *cbSkorost;
  skin::TsMaskEdit* meNomer;
  skin::TsCheckBox* cbAktivnost;
  skin::TsLabel* lblRedaktor;
  skin::TsEdit *edPeriod, *edPauza, *edTaimaut;
  skin::TsListBox* lbUpravlenie;
  // FTP page
  skin::TsCheckBox* cbFtp;
  skin::TsSpinEdit *seFtpPeriod, *seFtpPort;
  skin::TsEdit *edFtpName, *edFtpHost, *edFtpUser, *edFtpPass, *edFtpProfile, *edFtpFolder;
  std::array<skin::TsLabel*, 8> lblFtp;                   // the captions of the rows, top to bottom
  std::array<skin::TsButton*, 2> bFtpPreset, bFtpKnopki;  // "Оп. 1", "Мег"; "Прочитать", "Установить"
  // well page; levels in the order of S_upr 6..11
  skin::TsRadioGroup *rgRol, *rgSistema, *rgTipDiloka, *rgNasosy, *rgRotaciya, *rgDatchik;
  std::array<skin::TsCheckBox*, 5> cbSmsSkv;
  std::array<skin::TsLabel*, 5> lblSkv;
  std::array<skin::TsMaskEdit*, 6> meUrovni;
  // drainage page
  skin::TsCheckBox *cbDrenazh, *cbRotaciyaDrn;
  std::array<skin::TsMaskEdit*, 7> meMin, meMax;
  skin::TsMaskEdit *meAvarNizh, *meAvarVerh;
  skin::TsEdit* edGidroudar;
  std::array<skin::TsCheckBox*, 5> cbSmsDrn;
  std::array<skin::TsLabel*, 5> lblDrn;
  skin::TsCheckListBox* clbDK7;
  skin::TsRadioButton *rbKanal1, *rbKanal2;
  // six-well page
  skin::TsRadioGroup* rgRezhim6;
  std::array<skin::TsCheckBox*, 6> cbSkv6;  // wells 1..6
  std::array<skin::TsMaskEdit*, 5> meTel6;  // S_upr6 3..7
  std::array<skin::TsMaskEdit*, 2> meDatchik6;
  std::array<skin::TsCheckBox*, 2> cbAktiv6;
  std::array<skin::TsEdit*, 6> edNizh6, edVerh6;
  skin::TsEdit *edAvarNizh6, *edAvarVerh6;
  skin::TsCheckBox *cbRotaciya6, *cbSms6;
  std::array<skin::TsCheckBox*, 7> cbVhody6;
  // service page
  skin::TsMemo* mVersia;
  skin::TsRadioGroup* rgNomera;
  skin::TsListBox* lbRazresheniya;
  skin::TsEdit *edRazreshenie, *edNtpServer, *edNtpZona;
  std::array<skin::TsCheckBox*, 8> cbVyhod;
  // ТОРИ-К; levels: lower 1..6, upper 1..6, lower and upper emergency
  skin::TsGroupBox *gbUrovniK, *gbDatchikK, *gbRezhimK, *gbPeredachaK, *gbUpravlenieK, *gbVyhodyK;
  skin::TsRadioButton *rbKNS, *rbBashnya, *rbZapreshena, *rbRazreshena, *rbAnalog, *rbDiskret;
  skin::TsCheckBox *cbRotaciyaK, *cbUpravlenieK;
  skin::TsMaskEdit* meDatchikK;
  std::array<skin::TsEdit*, 14> edUrovniK;
  std::array<skin::TsCheckBox*, 8> cbTK;
  skin::TsRadioGroup* rgRezhimUpr;
  skin::TsComboBox* cbKanalK;
  skin::TsEdit *edZaderzhka, *edMaksK;
  // ТОРИ-ПЧ; masked items 2..6, edits items 8..13
  skin::TsCheckBox* cbRotaciyaPC;
  std::array<skin::TsMaskEdit*, 5> mePC;
  skin::TsComboBox* cbKanalPC;
  std::array<skin::TsEdit*, 6> edPC;

 private:
  template <class T>
  T* sozdat(forms::TWinControl* roditel, int l, int t, int w, int h);
  template <class T>
  T* sozdatBez(forms::TWinControl* roditel, int l, int t, int w, int h);  // not yet in the layout
  skin::TsButton* knopka(forms::TWinControl* roditel, int l, int t, const String& nadpis, std::function<void()> f,
                         int w = 90);
  skin::TsGroupBox* gruppa(forms::TWinControl* roditel, int l, int t, int w, int h, const String& nadpis);
  skin::TsCheckBox* flazhok(forms::TWinControl* roditel, int l, int t, const String& nadpis, int w = 150);
  skin::TsRadioGroup* radiogruppa(forms::TWinControl* roditel, int l, int t, int w, int h, const String& nadpis,
                                  std::initializer_list<const char16_t*> punkty);
  // w: the label's width when it is not the default one.
  skin::TsLabel* nadpis(forms::TWinControl* roditel, int l, int t, const String& tekst, int w = 0);
  skin::TsTabSheet* stranica(const String& nadpis);

  void sozdatNastroiki();
  void sozdatFtp();
  void sozdatSkvazhiny();
  void sozdatShest();
  void sozdatDrenazh();
  void sozdatSluzhebnoe();
  void sozdatToriK();
  void sozdatToriPC();
  // Where a field or button of the FTP page goes on a page this wide.
  void polozhenieFtp(forms::TControl* c, int& l, int& t, int& w, int shirina);
  // The page being made and its layout: `sozdat`, `knopka`, `nadpis` and the helpers on them add each control made
  // on that page to the layout's current block as they make it (see forms::TFlowLayout).
  forms::TWinControl* stranica_ = nullptr;
  forms::TFlowLayout* raskladka_ = nullptr;
  // Begins the making of page p laid out by r; ends it, the page laid out by r.
  void razmetka(forms::TWinControl* p, forms::TFlowLayout& r);
  void razlozhit();
  // c, made on roditel: in the layout's current block when roditel is the page being made.
  template <class T>
  T* vRazmetku(forms::TWinControl* roditel, T* c);
  forms::TFlowLayout rNastroiki{forms::TFlowPolicy::Wrap, 4, 4}, rSkvazhiny{forms::TFlowPolicy::Wrap, 8, 8},
      rSluzhebnoe{forms::TFlowPolicy::Wrap, 8, 8}, rToriK{forms::TFlowPolicy::Wrap, 8, 8},
      rShest{forms::TFlowPolicy::Wrap, 8, 8}, rDrenazh{forms::TFlowPolicy::Wrap, 8, 8};

  // The controller's telephone; empty when no controller was set up with "Пуск".
  String telefon() const;
  // Leaves the command for the queued action deistviya::Komanda and dials.
  void zaprosit(const String& komanda, Integer kod = deistviya::Komanda);
  void nabrat(Integer kod);
  // Sends a further line inside the open call.
  void poslat_v_vyzove(const String& stroka);

  void OchistitNastroiki();
  void OchistitKonfig();
  void OchistitFtp();
  void OchistitUpr();
  void OchistitDrn();
  void OchistitUpr6();
  void OchistitToriK();
  void OchistitToriPC();
  void NaEkranUpr();
  void NaEkranDrn();
  void NaEkran6();
  void telefonyNaMetki(const String& otvet, std::array<skin::TsLabel*, 5>& metki, const String& blok);
  void praviloSms();
  void praviloNasosov();
  void praviloToriK();
  void praviloOhrany();
  void zanyatStroku(int ryad, int iz);  // row ryad gets the cells of row iz
  bool vybranRyad(const String& oshibka);
};
extern TForm3* Form3;

}  // namespace console
