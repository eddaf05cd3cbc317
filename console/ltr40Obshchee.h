#pragma once
// What the sources of the controller window's pages (ltr40*.cpp) share: its refusals, the telephone mask, and the
// making of a control on a page being laid out.
#include <array>
#include <utility>

#include "console/Elementy.h"
#include "console/Hooks.h"
#include "console/KodLtr.h"
#include "console/Okna.h"
#include "console/Peremennie.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40.h"
#include "console/ltr40Otvety.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"

namespace console {

using rtl::AnsiString;
using rtl::IntToStr;

// The letter (5) of a reply as it came, or its byte at i (1-based); 0 outside it.
inline char bukvaOtveta(const AnsiString& otvet, std::size_t i = 5) {
  return i >= 1 && i <= otvet.size() ? otvet[i - 1] : '\0';
}

// A check that failed: the beep and the message, then the caret in the field at fault when there is one.
void oshibka(const String& tekst, forms::TWinControl* pole = nullptr);
// The ТОРИ pages refuse a field that does not fit with their write error, without a beep.
void oshibkaZapisi(forms::TWinControl* pole);

inline const String kTelMaska = u"!\\8\\(999\\)999-99-99;0;*";

// Numbers (1..5) of the first two ticked boxes, 0 for none.
template <std::size_t N>
std::pair<int, int> dvaSms(const std::array<skin::TsCheckBox*, N>& boxes) {
  int a = 0, b = 0;
  for (std::size_t k = 0; k < N; ++k)
    if (boxes[k]->Checked()) {
      if (!a)
        a = int(k) + 1;
      else if (!b)
        b = int(k) + 1;
    }
  return {a, b};
}

template <class T>
T* TForm3::vRazmetku(forms::TWinControl* roditel, T* c) {
  if (raskladka_ && roditel == stranica_) raskladka_->Item(c);
  return c;
}

template <class T>
T* TForm3::sozdatBez(forms::TWinControl* roditel, int l, int t, int w, int h) {
  return console::sozdat<T>(roditel, l, t, w, h);
}

template <class T>
T* TForm3::sozdat(forms::TWinControl* roditel, int l, int t, int w, int h) {
  return vRazmetku(roditel, sozdatBez<T>(roditel, l, t, w, h));
}

}  // namespace console
