#pragma once
// The up-down handler: paints the two arrow buttons of an up-down window from the skin, each from its own
// section with its own hover and pressed state, with the skin's arrow image or a drawn arrow. It paints only while
// Skinned is set (the owner decides); otherwise the window keeps its own look.
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacSpinWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  bool KeepsVisualStyles() const override { return true; }

  void SetRTL(bool Value);
  void PaintHandler(forms::TMessage& Message);
  void PrepareCache();
  bool Vertical();

  int Btn1State = 0;
  int Btn2State = 0;
  bool RTL = false;
  bool bMousePressed = false;
  bool Skinned = false;
  int lOffset = 0;
  forms::TWinControl* OwnerWnd = nullptr;
};

}  // namespace skin
