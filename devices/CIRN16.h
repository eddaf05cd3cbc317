#pragma once
// The ЦИРН16 discrete block (kind 3): its status line and tile rows, and its window, which reads the sixteen
// input settings and writes them as a queue of one command per input, read back in the same call.
#include <array>

#include "console/Okna.h"
#include "platform/forms/forms.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace devices {

using rtl::String;

extern const std::array<const char16_t*, 17> podpisi_CIRN16;
void SostoiynCIRN16(const String& s, const String& vr);
void SozdatCIR16(const String& s);
void TablCIRN16(rtl::Integer id);

class TF_CIRN16 : public forms::TForm, public console::OknoCIRN16 {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TF_CIRN16(rtl::TComponent* AOwner);
  ~TF_CIRN16() override;

  void poluchili_otvet_CIRN16(const String& s) override;
  void Povtor_CIRN16() override;
  void Peredacha_ustavok_CIRN16() override;

  void FormShow(rtl::TObject* Sender);
  void ochistit();  // every selector without a choice
  void Prochitat();
  void Ustanovit();

  const String& nomer() const { return nomer_; }

  std::array<skin::TsComboBox*, 16> kanaly{};  // "Пассивный" 0, "Активный" 1
  skin::TsButton *bProchitat = nullptr, *bUstanovit = nullptr, *bVykhod = nullptr;

 private:
  String nomer_;
};
extern TF_CIRN16* F_CIRN16;

}  // namespace devices
