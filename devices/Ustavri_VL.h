#pragma once
// The Дилок ВЛ1 sensor-input device (kind 1): its status line and tile rows, and its window, which reads the
// settings and writes one of channel 1, channel 2 or the alarm signal type at a time. Ranges and limits travel
// as three-digit codes of the loop current, converted to and from metres, MPa, "атм" and mA.
#include <array>

#include "console/Okna.h"
#include "platform/forms/forms.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace devices {

using rtl::String;

extern const std::array<const char16_t*, 5> podpisi_VL;
// Status parser; never adds a device (the status-message parser does).
void ras_VL(const String& s, const String& vr);
void SozdatVL(const String& s);
void TablVL(rtl::Integer id);

// Code of a limit v in unit t (0 metres, 1 MPa, 2 "атм", 3 mA; other: 0) for loop type td (0 0-5 mA, else
// 4-20 mA) and sensor range d3 in MPa; halves go to the even integer.
long long kod_predela(int t, int td, long double v, long double d3);
// The two limit codes as six digits: maximum d2, then minimum d1. A code above three digits keeps its first
// three, so callers check kod_predela first.
String Min_Max(rtl::Byte t, rtl::Byte td, long double d1, long double d2, long double d3);
// Value of a code c on a channel of range r (MPa) and loop type td, in unit t; false for no unit.
bool znachenie_koda(int t, int td, long double r, long double c, long double& v);
// Edit text of a value for the masks "99,9" (dve = true: metres, mA) and "9,99": three digits; "000" for 0;
// empty when the value does not fit the mask.
String v_tri_tsifry(bool dve, long double x);

class TForm8 : public forms::TForm, public console::OknoVL {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TForm8(rtl::TComponent* AOwner);
  ~TForm8() override;

  void poluchili_otvet_VL(const String& s) override;
  void Povtor() override;
  String stroka_dlia_vtoroi_peredachi() override { return vtoraya_; }

  void FormShow(rtl::TObject* Sender);
  void FormHide(rtl::TObject* Sender);
  void komandaProchitat();
  void Ustanovit();
  void smena_edinits(int kanal);  // a unit selector changed by the operator (0 or 1)
  void pokazat_pamyat();

  const String& nomer() const { return nomer_; }
  int chto_peredaem = -1;
  String s_pam, poluch;

  struct Kanal {
    skin::TsComboBox *edinitsy = nullptr, *tip = nullptr;
    skin::TsMaskEdit *predel = nullptr, *maks = nullptr, *min = nullptr;
    skin::TsLabel *p_tip = nullptr, *p_predel = nullptr, *p_maks = nullptr, *p_min = nullptr;  // "Память"
    skin::TsRadioButton* vybor = nullptr;
  };
  std::array<Kanal, 2> kanaly;
  skin::TsComboBox* tip_avarii = nullptr;
  skin::TsLabel* p_avariya = nullptr;
  skin::TsRadioButton* vybor_avarii = nullptr;
  skin::TsButton *bUstanovit = nullptr, *bProchitat = nullptr, *bVykhod = nullptr;

 private:
  void ustanovit_masku(int kanal);
  void zhurnal_izmeneniya();
  String nomer_;
  String vtoraya_;
};
extern TForm8* Form8;

}  // namespace devices
