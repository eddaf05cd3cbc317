#pragma once
// Making the skinned controls the console's windows and the device windows are built of: a control of any class at
// its design place (96 PPI), and a caption, a field and a button, each with its sizes given by the window that makes
// it. The window that owns a control is the form its parent stands in (the parent itself while it stands in none).
#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/classes.h"
#include "skin/controls/sControls.h"

namespace console {

using rtl::String;

// The heights of a caption, a field and a button at 96 PPI, where a window makes them as most do.
constexpr int kVysotaNadpisi = 18, kVysotaPolya = 22, kVysotaKnopki = 25;

// The form that owns what is made on roditel.
rtl::TComponent* vladelets(forms::TWinControl* roditel);

template <class T>
T* sozdat(forms::TWinControl* roditel, int l, int t, int w, int h) {
  T* c = rtl::CreateObject<T>(vladelets(roditel));
  c->SetParent(roditel);
  c->SetBounds(l, t, w, h);
  return c;
}

skin::TsLabel* nadpis(forms::TWinControl* roditel, const String& tekst, int l, int t, int w, int h = kVysotaNadpisi);
skin::TsEdit* pole_vvoda(forms::TWinControl* roditel, int l, int t, int w, int h = kVysotaPolya);
// A field that takes only what the edit mask lets through.
skin::TsMaskEdit* pole_vvoda(forms::TWinControl* roditel, const String& maska, int l, int t, int w,
                             int h = kVysotaPolya);
skin::TsButton* knopka(forms::TWinControl* roditel, const String& nadpis, int l, int t, int w, int h,
                       std::function<void()> f);

}  // namespace console
