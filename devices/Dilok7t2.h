#pragma once
// The Дилок 7Т2 pump-protection unit (device kind 6): its page TForm9, which talks Modbus ASCII to the unit
// through the controller's relay, and its status-line decoding into the unit's 36 tile rows.
//
// Where the page deliberately differs from a plain reading of its protocol (each is covered by the tests):
//  - values that do not fit a 16-bit register (−32768..65535) are refused with the field's error instead of
//    being sent as their low 16 bits; an energy value whose hundredths do not fit a signed 32-bit value is
//    refused too;
//  - a reply file is checked before it is parsed: it must be a read reply of the right block whose register
//    count matches the register map now in force (and whose LRC is right), else it is refused with a message
//    and nothing changes, so a file from other firmware can no longer shift the RS-485 speed, address and
//    password into the fields;
//  - loading a file does not touch the link (no hang-up, no repeat of another page's line);
//  - an exception reply of the unit (function with the high bit set) is logged as the unit's refusal instead
//    of being parsed as data or logged as success, and the exchange ends;
//  - a dial the busy link refuses leaves the pending request code as it was, so the reply in flight still
//    goes to the request that asked for it.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "console/LinkCodes.h"
#include "console/Okna.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/flow.h"
#include "platform/forms/forms.h"
#include "platform/forms/lists.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace devices {

using rtl::Integer;
using rtl::String;

// ---- Modbus ASCII frames and replies -----------------------------------------------------------------------
namespace modbus {

// ":" + every byte as two upper-case hex digits + the LRC byte + CR LF.
String kadr(std::span<const std::uint8_t> bayty);
String kadr_chteniya(Integer adres, int funkciya, int pervyi, int kolichestvo);           // functions 3 and 4
String kadr_zapisi(Integer adres, int registr, Integer znachenie);                        // function 6
String kadr_zapisi_blok(Integer adres, int pervyi, std::span<const Integer> znacheniya);  // function 16

int hex_cifra(char16_t c);                       // 0..15; 0 for anything but an upper-case hex digit
std::int16_t hex_v_chislo(const String& tekst);  // up to four hex digits as a 16-bit pattern; 0 on any other

// The n characters of tekst from 0-based poz read as hex digits; 0 when missing or not hexadecimal (a part of
// them at the end of the text reads the digits present).
std::uint32_t pole(std::u16string_view tekst, std::size_t poz, std::size_t n);
// Register i (0-based) of a relayed reply ("$", one character, ":", address, function, count, registers):
// its 4 digits read as an unsigned number; a register whose digits are missing or not hexadecimal gives 0, a
// partial last register reads the digits present.
Integer registr(const String& otvet, int i);
// Registers i and i + 1 of a relayed reply as one 32-bit value sent low word first: the high word's digits then the
// low word's read as one number, so a word that is not hexadecimal makes the whole value 0, never half of it.
std::uint32_t dvoinoi_registr(const String& otvet, int i);
// The function byte of a reply has its high bit set: the unit refused; kod is its exception code.
bool iskluchenie(const String& otvet, int* kod);

// A stored reply (as saved in a file, with its two leading characters restored) is a complete read reply of
// function 3 carrying exactly `kolichestvo` registers with a correct LRC.
bool polnyi_otvet_chteniya(const String& otvet, int kolichestvo);

}  // namespace modbus

// ---- process-wide state of the page -----------------------------------------------------------------------
struct Statistika7t2 {
  std::array<Integer, 20> znacheniya{};
  String oshibki_mladshie = String(16, u'0'), oshibki_starshie = String(16, u'0');  // binary digits, MSB first
  std::array<Integer, 20> bufer{};
};

extern std::array<String, 41> ustavki_DK72;         // settings registers as signed decimal texts
extern std::array<Integer, 41> novye_ustavki_DK72;  // settings values collected for writing
extern String otvet_ustavok;                        // last settings reply as received or loaded
extern std::array<Integer, 10> koef_yustirovki, novye_koef_yustirovki;
extern String otvet_yustirovki;
extern Statistika7t2 statistika_DK72;
extern std::array<Integer, 3> schetchiki_DK72;  // water meter, motor-hours (s), energy (hundredths kW·h)
extern std::array<String, 4> ochered_DK72;      // framed writes, each "!#" + frame
extern bool rezhim_yustirovki;                  // calibration mode opened
void sbrosit_DK72();                            // all of the above back to their start values

// ---- status line and tile rows ------------------------------------------------------------------------------
extern const std::array<const char16_t*, 36> nazvaniya_strok_DK72;
extern const std::array<const char16_t*, 26> teksty_avarii_DK72;
String tekst_avarii(Integer kod);               // alarm text for 1..26, "" otherwise
String sekundy_v_chasy(std::uint32_t sekundy);  // "h:mm", hours not limited to 24
void SozdatDK7_2(const String& nomer);
void TablDK7_2(Integer id);
void Rszbor_DK7_2(const String& stroka, const String& vremya);  // raises EConvertError for a bad address
void zaregistrirovat_vid_DK72();  // registers the three routines and the captions for kind 6

// What the page needs of the modem link; the default goes to console::Form2. Tests install their own.
class Svyaz7t2 {
 public:
  virtual ~Svyaz7t2() = default;
  virtual bool nabor_nomera(const String& telefon, Integer kod);
  virtual void pered_com();
  virtual void otboi();
  // A call is under way (or the modem is not ready): a dial would be refused.
  virtual bool zanyat();
};
void ustanovit_svyaz(Svyaz7t2* s);  // nullptr restores the default

// Request codes of Komanda.
namespace zapros {
constexpr Integer Net = 0, ChtenieUstavok = 2, Energiya = 3, Schetchiki = 4, Statistika = 5, ZapisUstavok = 6, Pusk = 7,
                  OchistkaStatistiki = 8, Stop = 9, Ochered = 11, SbrosAvarii = 12, PolnyiSbros = 13, Avto = 14,
                  ChtenieYustirovki = 15, ZapisYustirovki = 16, ChtenieZony = 17, ZapisZony = 18, Avto0 = 19,
                  Avto20Uroven = 20, Avto20Davlenie = 21;
}

class TForm9 : public forms::TForm, public console::OknoDK72 {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TForm9(rtl::TComponent* AOwner);
  ~TForm9() override;
  void ChangeScale(int M, int D) override;

  // console::OknoDK72
  void RazbotOtveta(const String& otvet) override;
  void Peredacha_ustavok_DK7_2() override;

  String zapros_ustavok(Integer adres) const;
  String zapros_yustirovki(Integer adres) const;
  String kadr_zapisi(int registr, Integer znachenie) const;

  void Razbor_UST(const String& otvet);
  void pokazat_ustavki();
  void razbor_statistiki(const String& otvet);
  void pokazat_statistiku();
  void razbor_schetchikov(const String& otvet);
  void razbor_elektroenergii(const String& otvet);
  void razbor_zony(const String& otvet);
  void razbor_yustirovki(const String& otvet);
  void pokazat_yustirovku();
  // The setting's error; the focus then goes to its field, scrolled into view, where the operator corrects it.
  void oshibka_ustavki(int nomer_oshibki, forms::TWinControl* pole = nullptr);
  static String zamenit_razdelitel(const String& tekst);
  void zapisat_ustavki();
  void zapisat_yustirovku();

  void FormCreate(rtl::TObject* Sender);
  void FormShow(rtl::TObject* Sender);
  void FormKeyDown(rtl::TObject* Sender, win::WORD& Key, forms::TShiftState Shift);
  void sButton1Click(rtl::TObject*);       // settings read
  void sButton2Click(rtl::TObject*);       // settings write
  void sButton3Click(rtl::TObject*);       // statistics read
  void sButton4Click(rtl::TObject*);       // statistics clear
  void sButton5Click(rtl::TObject*);       // meters read
  void sButton6Click(rtl::TObject*);       // meters write
  void sButton7Click(rtl::TObject*);       // automatic mode
  void sButton8Click(rtl::TObject*);       // start
  void sButton9Click(rtl::TObject*);       // stop
  void sButton10Click(rtl::TObject*);      // alarm reset
  void sButton11Click(rtl::TObject*);      // full reset
  void sButton12Click(rtl::TObject*);      // energy read
  void sButton13Click(rtl::TObject*);      // energy write
  void sButton14Click(rtl::TObject*);      // coefficients read
  void sButton15Click(rtl::TObject*);      // coefficients write
  void sButton16Click(rtl::TObject*);      // dead zone read
  void sButton17Click(rtl::TObject*);      // dead zone write
  void sButton18Click(rtl::TObject*);      // automatic calibration 0 mA
  void sButton19Click(rtl::TObject*);      // automatic calibration 20 mA level
  void sButton20Click(rtl::TObject*);      // automatic calibration 20 mA pressure
  void sSpeedButton1Click(rtl::TObject*);  // save calibration reply
  void sSpeedButton2Click(rtl::TObject*);  // load calibration reply
  void sSpeedButton3Click(rtl::TObject*);  // save settings reply
  void sSpeedButton4Click(rtl::TObject*);  // load settings reply

  String nomer;
  Integer Komanda = 0;
  Integer versia_DK72 = 0;
  Integer icnt = 1;

  skin::TsPageControl* sPageControl1;
  skin::TsTabSheet *tabUstavki, *tabStatistika, *tabSchetchiki, *tabUpravlenie, *tabYustirovka;
  // Settings: sEdit1..sEdit25 and sEdit48..sEdit51, sEdit54 by their number; check boxes 1..8 (6 unused).
  std::array<skin::TsEdit*, 66> sEdit{};         // index = the edit's number
  std::array<skin::TsCheckBox*, 9> sCheckBox{};  // index = the check box's number
  skin::TsComboBox *sComboBox1, *sComboBox2;
  std::array<skin::TsEdit*, 20> statEdit{};  // statistics values 0..19
  skin::TsGroupBox* gbOshibki;
  std::array<skin::TsCheckBox*, 26> oshibkaBox{};  // error register bits, alarms 1..26
  skin::TsListBox* lbBufer;
  std::array<skin::TsButton*, 21> sButton{};  // index = the button's number
  skin::TsPanel* sPanel4;
  std::array<skin::TsSpeedButton*, 5> sSpeedButton{};
  forms::TOpenDialog* OpenDialog1;
  forms::TSaveDialog* SaveDialog1;

 private:
  bool staraya_karta() const { return versia_DK72 < 27; }
  String telefon() const;
  // Steps of sending one request: Komanda (set even without a telephone when kod_bez_telefona; back to what it
  // was when the busy link refuses the dial), the prepared command for deistviya::Komanda, the dial.
  void otpravit(Integer kod, const String& kadr, Integer deistvie = console::deistviya::Komanda,
                bool kod_bez_telefona = false);
  void komanda_upravleniya(Integer kod, int registr_star, int registr_nov, Integer znachenie);
  void avtoyustirovka(Integer kod, int registr);
  void pokazat_rezhim_yustirovki();
  // The stored reply and its values, without ending an exchange (a loaded file has no call of its own).
  void prinyat_ustavki(const String& otvet);
  void prinyat_yustirovku(const String& otvet);
  void ochistit_polya();
  // tip_adresata := kind::Dilok7T2, unless a call under way routes its replies to the window that placed it.
  void adresovat();
  // Two frames (low then high 16 bits of the value) at q[n], q[n + 1].
  void postavit_v_ochered(std::array<String, 4>& q, int& n, int registr, std::uint32_t znachenie);
  // Sends the n frames of q as the shared queue of setting transfers, one per reply (deistviya::KadrDK7_2).
  void otpravit_ochered(const std::array<String, 4>& q, int n);
  void sohranit(const String& otvet, const String& net_dannyh);
  // Reads a saved reply; an empty string when the dialog was cancelled or the file was refused.
  bool zagruzit(int kolichestvo, const String& chto, String& otvet);
  // Makes the window: the page control, each page's controls (a routine for each page), the file dialogs.
  void postroit();
  void postroitUstavki();
  void postroitStatistiku();
  void postroitSchetchiki();
  void postroitUpravlenie();
  void postroitYustirovku();
  // The controls the pages are made of, at their design places (96 PPI). A button is kept as sButton[n], a speed
  // button as sSpeedButton[n].
  skin::TsTabSheet* sozdatStranicu(const char16_t* caption);
  skin::TsButton* sozdatKnopku(forms::TWinControl* parent, int n, const char16_t* caption, int x, int y,
                               void (TForm9::*h)(rtl::TObject*));
  // A speed button saves its page's reply to a file or loads it from one (the hint "Открыть"); its picture says which.
  enum class Bystraya { Sokhranit, Otkryt };
  void sozdatBystruyu(forms::TWinControl* parent, int n, Bystraya rol, int x, int y, void (TForm9::*h)(rtl::TObject*));
  std::array<Bystraya, 5> rolBystroi{};  // sSpeedButton[n]'s, drawn again at each density
  // A page's bar of buttons along its bottom, and the scroll box above it holding the page's fields.
  skin::TsPanel* sozdatPanelKnopok(forms::TWinControl* stranica);
  skin::TsScrollBox* sozdatKorobkuPolei(forms::TWinControl* stranica);
  // The settings' rows and the statistics' blocks in columns: the design's column 8 from the page's edge.
  forms::TFlowLayout stolbcyUstavok{forms::TFlowPolicy::Columns, 8, 16},
      stolbcyStatistiki{forms::TFlowPolicy::Columns, 8, 16};
};
extern TForm9* Form9;

}  // namespace devices
