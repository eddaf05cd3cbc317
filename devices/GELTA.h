#pragma once
// The ГЕЛТА analogue block (kind 5): its status line and tile rows, and its window, which reads and writes the
// settings of one analogue channel or of the discrete group at a time. A channel-1 settings reply also tells
// the controller window the decimal format of the block's level value (sostoyanie_gelta), whichever window
// asked for it.
#include <array>

#include "console/Okna.h"
#include "platform/forms/forms.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace devices {

using rtl::String;

extern const std::array<const char16_t*, 17> podpisi_GELTA;
void SostoiynGELTA(const String& s, const String& vr);
void SozdatGELTA(const String& s);
void TablGELTA(rtl::Integer id);

class TForm4 : public forms::TForm, public console::OknoGELTA {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TForm4(rtl::TComponent* AOwner);
  ~TForm4() override;

  void poluchili_otvet_GELTA(const String& s) override;
  // Sends the read command of the channel or group last written, in the open call; with none the call ends. Deliberate:
  // a write is read back after the block's acknowledgement, as the Дилок 7Т and ЦИРН16 writes are, so that the window
  // then shows the settings as the block holds them rather than as they were typed.
  void Povtor() override;

  void FormShow(rtl::TObject* Sender);
  void ochistit_analog();
  void prochitat_kanal(int kanal);
  void Prochitat();
  void Ustanovit();
  void pokazat_vkladku(int tip_kan);  // 0 analogue, 1 discrete

  const String& nomer() const { return nomer_; }
  int T_Kanal = -1;
  rtl::Byte Tip_Kan = 0;
  String povtor_zvon;

  skin::TsPageControl* stranitsy = nullptr;
  skin::TsTabSheet *analog = nullptr, *diskret = nullptr;
  skin::TsRadioGroup* kanal = nullptr;
  skin::TsComboBox *tip_datchika = nullptr, *edinitsy = nullptr;
  // Upper and lower sensor value, upper and lower alarm value.
  std::array<skin::TsMaskEdit*, 4> predely{};
  std::array<skin::TsComboBox*, 8> diskretnye{};
  skin::TsButton *bProchitat = nullptr, *bUstanovit = nullptr, *bVykhod = nullptr;

 private:
  String nomer_;
};
extern TForm4* Form4;

}  // namespace devices
