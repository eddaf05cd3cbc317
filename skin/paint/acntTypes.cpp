#include "skin/paint/acntTypes.h"

namespace skin {

std::array<String, 6> EncodingCaptions;

TacPadding::TacPadding(forms::TControl* Control, rtl::TNotifyEvent ChangeEvent)
    : FControl(Control), FOnChange(std::move(ChangeEvent)) {}

void TacPadding::SetPadding(int Index, TacIntProperty Value) {
  TacIntProperty* field = Index == 0 ? &FLeft : Index == 1 ? &FTop : Index == 2 ? &FRight : Index == 3 ? &FBottom
                                                                                                       : nullptr;
  if (!field || *field == Value) return;
  *field = Value;
  if (FOnChange && !(FControl && (FControl->ComponentState() & rtl::csLoading))) FOnChange(FControl);
}

void StartSharedTypes() {
  EncodingCaptions = {u"ANSI", u"ASCII", u"Unicode", u"Big Endian Unicode", u"UTF-8", u"UTF-7"};
}

void StopSharedTypes() { EncodingCaptions.fill(String()); }

}  // namespace skin
