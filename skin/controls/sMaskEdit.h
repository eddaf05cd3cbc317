#pragma once
// The skinned masked edit: the twin of the skinned edit over the masked edit. Its frame is one pixel wider than the
// platform's and its glyph area counts as client area. Without a skin the platform paints it.
#include <functional>

#include "platform/forms/edits.h"
#include "skin/controls/sEdit.h"

namespace skin {

// Noted at the library's start-up: whether the locale's short date format writes the year with four digits.
bool ShortDateHasFullYear();

class TsMaskEdit : public TacSkinnedEdit<forms::TMaskEdit> {
 public:
  explicit TsMaskEdit(TComponent* AOwner);

  // False: leaving the edit accepts an incomplete mask.
  bool CheckOnExit() const { return FCheckOnExit; }
  void SetCheckOnExit(bool Value) { FCheckOnExit = Value; }

  TRect EditRect();

  // Validates the mask when CheckOnExit is set; a mask error is reported to OnValidateError before it is raised.
  void ValidateEdit() override;
  bool PrepareCache() override;
  virtual void PaintText();

  std::function<void(rtl::TObject* Sender, const String& Text)> OnValidateError;

 protected:
  void EditWndProc(forms::TMessage& Message) override;
  void Dispatch(forms::TMessage& Message) override;
  void Change() override;

 private:
  void PaintBorder(win::HDC DC);
  // Unskinned WM_PAINT of the unfocused edit: its face from the cache inside the platform's frame.
  void PaintStdFace();

  bool FCheckOnExit = true;
};

}  // namespace skin
