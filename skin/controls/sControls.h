#pragma once
// The skinned controls the console's windows are built from. Without a loaded skin each one is the class
// library's control in the platform's standard look; the skin library adds its painting to these same classes.
// What the console relies on beyond the class library's behaviour is kept here: the spin edit's Value with its
// limit rules and the check box's value-changed event.
#include "platform/forms/buttons.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/forms/lists.h"
#include "platform/forms/spin.h"
#include "skin/controls/sBevel.h"
#include "skin/controls/sCheckListBox.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sListBox.h"
#include "skin/controls/sMaskEdit.h"
#include "skin/controls/sMemo.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sScrollBox.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/controls/sStatusBar.h"

namespace skin {

using forms::TNotifyEvent;
using rtl::Int64;
using rtl::String;
using rtl::TComponent;

class TsButton : public forms::TButton {
 public:
  using forms::TButton::TButton;
};

class TsCheckBox : public forms::TCheckBox {
 public:
  using forms::TCheckBox::TCheckBox;
  bool Checked() const { return forms::TCheckBox::Checked(); }
  // While loaded from a window description only the state is set; otherwise a change of state repaints the
  // box and calls OnChange.
  void SetChecked(bool Value) {
    if (ComponentState() & rtl::csLoading) {
      forms::TCheckBox::SetChecked(Value);
      return;
    }
    if (Value == Checked()) return;
    forms::TCheckBox::SetChecked(Value);
    Invalidate();
    if (OnChange) OnChange(this);
  }

  TNotifyEvent OnChange;  // value changed
};

class TsRadioButton : public forms::TRadioButton {
 public:
  using forms::TRadioButton::TRadioButton;
};

class TsGroupBox : public forms::TGroupBox {
 public:
  using forms::TGroupBox::TGroupBox;
};

class TsRadioGroup : public forms::TRadioGroup {
 public:
  using forms::TRadioGroup::TRadioGroup;
};

// Value follows spinTextValue and spinLimitedValue below; negative values are allowed when MinValue is negative.
class TsSpinEdit : public forms::TSpinEdit {
 public:
  using forms::TSpinEdit::TSpinEdit;
  Int64 Value();
  void SetValue(Int64 Value);
};

class TsPageControl : public forms::TPageControl {
 public:
  using forms::TPageControl::TPageControl;
};

class TsTabSheet : public forms::TTabSheet {
 public:
  using forms::TTabSheet::TTabSheet;
};

// The spin edit's value rules, shared by TsSpinEdit: its text as a number (empty 0, not a number MinValue), and
// a value written to it (negative values become max(MinValue, 0) unless allowed; then limited to
// MinValue..MaxValue, where a bound of 0 does not limit and equal bounds do not limit at all).
Int64 spinTextValue(const String& text, Int64 minValue);
Int64 spinLimitedValue(Int64 value, Int64 minValue, Int64 maxValue, bool allowNegative);

}  // namespace skin
