#include "console/Okna.h"

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/lists.h"

namespace console {

namespace {

GlavnoeOkno noForm1;
OknoKontrollera noForm3;
OknoRedaktora noForm7;
OknoDK7 noForm5;
OknoVL noForm8;
OknoCIRN16 noCIRN16;
OknoGELTA noForm4;
OknoDK72 noForm9;

const Okna kDefaults{&noForm1, &noForm3, &noForm7, &noForm5, &noForm8, &noCIRN16, &noForm4, &noForm9};
Okna registered = kDefaults;

template <class T>
void put(T*& slot, T* w, T* fallback) {
  slot = w ? w : fallback;
}

}  // namespace

const Okna& okna() { return registered; }
void zaregistrirovat(GlavnoeOkno* w) { put(registered.Form1, w, kDefaults.Form1); }
void zaregistrirovat(OknoKontrollera* w) { put(registered.Form3, w, kDefaults.Form3); }
void zaregistrirovat(OknoRedaktora* w) { put(registered.Form7, w, kDefaults.Form7); }
void zaregistrirovat(OknoDK7* w) { put(registered.Form5, w, kDefaults.Form5); }
void zaregistrirovat(OknoVL* w) { put(registered.Form8, w, kDefaults.Form8); }
void zaregistrirovat(OknoCIRN16* w) { put(registered.F_CIRN16, w, kDefaults.F_CIRN16); }
void zaregistrirovat(OknoGELTA* w) { put(registered.Form4, w, kDefaults.Form4); }
void zaregistrirovat(OknoDK72* w) { put(registered.Form9, w, kDefaults.Form9); }
void sbrositOkna() { registered = kDefaults; }

void fokus_na(forms::TWinControl* pole) {
  if (pole && pole->Showing() && pole->CanFocus()) pole->SetFocus();
}

void ne_menshe_proekta(forms::TCustomForm* okno) {
  okno->Constraints()->SetMinWidth(okno->Width());
  okno->Constraints()->SetMinHeight(okno->Height());
}

void esc_zakryvaet(forms::TCustomForm* okno, std::function<void()> zakryt) {
  okno->SetKeyPreview(true);
  okno->OnKeyDown = [okno, zakryt = std::move(zakryt), prezhnii = std::move(okno->OnKeyDown)](
                        rtl::TObject* Sender, win::WORD& Key, forms::TShiftState Shift) {
    auto* spisok = dynamic_cast<forms::TCustomComboBox*>(okno->ActiveControl());
    if (Key == win::VK_ESCAPE && Shift.Empty() && !(spisok && spisok->DroppedDown())) {
      Key = 0;
      zakryt();
    } else if (prezhnii) {
      prezhnii(Sender, Key, Shift);
    }
  };
}

void enter_kak_dvoinoi_shchelchok(forms::TWinControl* element) {
  element->OnKeyDown = [element](rtl::TObject*, win::WORD& Key, forms::TShiftState Shift) {
    if (Key != win::VK_RETURN || !Shift.Empty() || !element->OnDblClick) return;
    Key = 0;
    element->OnDblClick(element);
  };
}

}  // namespace console
