#pragma once
// The text-message dialog: a status message or an event list pasted by the operator is parsed as if the
// controller had sent it.
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace console {

class TForm10 : public forms::TForm {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TForm10(rtl::TComponent* AOwner);
  ~TForm10() override;

  skin::TsMemo* sMemo1;
  skin::TsButton *sButton1, *sButton2;  // "ОК", "Отмена"

  void sButton1Click(rtl::TObject* Sender);
  void sButton2Click(rtl::TObject* Sender);

 private:
  void zakryt(forms::TModalResult rezultat);
};
extern TForm10* Form10;

}  // namespace console
