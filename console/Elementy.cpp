#include "console/Elementy.h"

namespace console {

rtl::TComponent* vladelets(forms::TWinControl* roditel) {
  forms::TCustomForm* f = forms::GetParentForm(roditel);
  return f ? static_cast<rtl::TComponent*>(f) : roditel;
}

skin::TsLabel* nadpis(forms::TWinControl* roditel, const String& tekst, int l, int t, int w, int h) {
  auto* m = sozdat<skin::TsLabel>(roditel, l, t, w, h);
  m->SetCaption(tekst);
  return m;
}

skin::TsEdit* pole_vvoda(forms::TWinControl* roditel, int l, int t, int w, int h) {
  return sozdat<skin::TsEdit>(roditel, l, t, w, h);
}

skin::TsMaskEdit* pole_vvoda(forms::TWinControl* roditel, const String& maska, int l, int t, int w, int h) {
  auto* e = sozdat<skin::TsMaskEdit>(roditel, l, t, w, h);
  e->SetEditMask(maska);
  return e;
}

skin::TsButton* knopka(forms::TWinControl* roditel, const String& nadpis, int l, int t, int w, int h,
                       std::function<void()> f) {
  auto* b = sozdat<skin::TsButton>(roditel, l, t, w, h);
  b->SetCaption(nadpis);
  b->OnClick = [f = std::move(f)](rtl::TObject*) { f(); };
  return b;
}

}  // namespace console
