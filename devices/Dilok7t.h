#pragma once
// The Дилок 7Т pump-protection unit (kind 0): its status line and tile rows, and its window, which reads and
// writes the unit's 22 settings, keeps the last settings reply of each unit in its device record, starts, stops
// and resets the pump and asks for the unit's statistics.
#include <array>

#include "console/Okna.h"
#include "platform/forms/forms.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace devices {

using rtl::String;

// The 15 row captions of the unit's tile.
extern const std::array<const char16_t*, 15> podpisi_DK7;
// Status parser: one status line ("0", number, error letter, data); vr the time text or empty.
void Rszbor_DK7(const String& s, const String& vr);
// Creation and tile routines of the kind.
void SozdatDK7(const String& s);
void TablDK7(rtl::Integer id);

class TForm5 : public forms::TForm, public console::OknoDK7 {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  static constexpr int kPolei = 22;

  explicit TForm5(rtl::TComponent* AOwner);
  ~TForm5() override;

  void poluchili_otvet_DK7(const String& s) override;
  void Povtor() override;
  void Peredacha_ustavok_DK7_ltr() override;

  void FormShow(rtl::TObject* Sender);
  void Prochitat();
  void Ustanovit();
  void Statistika();
  enum class Komanda { Pusk, Stop, Sbros };
  void Upravlenie(Komanda k);

  const String& nomer() const { return nomer_; }

  std::array<skin::TsMaskEdit*, kPolei> edits{};
  std::array<skin::TsLabel*, kPolei> pamyat{};  // the "Память" column
  skin::TsCheckBox* upravlenie_box = nullptr;   // "Управление уставками"
  skin::TsButton *bProchitat = nullptr, *bUstanovit = nullptr, *bStatistika = nullptr, *bVykhod = nullptr,
                 *bPusk = nullptr, *bStop = nullptr, *bSbros = nullptr;
  skin::TsGroupBox* upravlenie = nullptr;  // "Управление"

 private:
  void zapomnit_ustavki();
  // The place of a control of the table (across and down, and its width), the buttons or the control panel (down)
  // in a client area `shirina` x `vysota`.
  void polozhenie(forms::TControl* c, int& l, int& t, int& w, int shirina, int vysota);
  // At 96 PPI: the client area as designed, the first row's top and the rows' step, the columns' left edges.
  static constexpr int kShirina = 670, kVysota = 676, kVerkh = 32, kShag = 24, kPodpis = 8, kPamyat = 440,
                       kUstroistvo = 550;

  std::array<skin::TsLabel*, 3> zagolovki{};     // the columns' headings
  std::array<skin::TsLabel*, kPolei> podpisi{};  // the settings' captions

  String nomer_;
  std::array<rtl::AnsiString, kPolei> DK7_usp;
  bool upravlenie_ustavkami = false;
};
extern TForm5* Form5;

}  // namespace devices
