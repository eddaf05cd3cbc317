#include "console/Unit10.h"

#include "console/Okna.h"
#include "console/Razbor.h"

namespace console {

TForm10* Form10 = nullptr;

TForm10::TForm10(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"Разбор текстового сообщения");
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(520, 360);
  ne_menshe_proekta(this);
  // On a work area short of the window, the window is fitted to it and the memo, which stretches with it, gives way:
  // the content's least size is found by laying it out to the room there is. Measured as it lies instead, the buttons
  // kept at the bottom edge would ask for the whole height they lie in, and the window would scroll as a whole
  // beside the memo's own bars.
  SetLeastFromContent(true);

  sMemo1 = rtl::CreateObject<skin::TsMemo>(this);
  sMemo1->SetParent(this);
  sMemo1->SetBounds(8, 8, 504, 304);
  // A larger window gives the room to the text; the buttons stay at its bottom right corner.
  sMemo1->SetAnchors({forms::TAnchorKind::akLeft, forms::TAnchorKind::akTop, forms::TAnchorKind::akRight,
                      forms::TAnchorKind::akBottom});
  sMemo1->SetScrollBars(forms::TScrollStyle::ssBoth);

  sButton1 = rtl::CreateObject<skin::TsButton>(this);
  sButton1->SetParent(this);
  sButton1->SetBounds(332, 324, 85, 27);
  sButton1->SetAnchors({forms::TAnchorKind::akRight, forms::TAnchorKind::akBottom});
  sButton1->SetCaption(u"ОК");
  sButton1->OnClick = [this](rtl::TObject* s) { sButton1Click(s); };
  sButton2 = rtl::CreateObject<skin::TsButton>(this);
  sButton2->SetParent(this);
  sButton2->SetBounds(427, 324, 85, 27);
  sButton2->SetAnchors({forms::TAnchorKind::akRight, forms::TAnchorKind::akBottom});
  sButton2->SetCaption(u"Отмена");
  sButton2->OnClick = [this](rtl::TObject* s) { sButton2Click(s); };

  OnShow = [this](rtl::TObject*) { sMemo1->Clear(); };
  // Esc closes without parsing, as "Отмена" does, wherever the focus is: in the memo, where the dialog starts on
  // its first opening, as on the button it was last closed with, where later openings start.
  esc_zakryvaet(this, [this] { zakryt(forms::mrCancel); });
}

TForm10::~TForm10() {
  if (Form10 == this) Form10 = nullptr;
}

void TForm10::sButton1Click(rtl::TObject*) {
  const rtl::String tekst = sMemo1->Text();
  sMemo1->Clear();
  razobratTekstSoobshcheniya(tekst);
  zakryt(forms::mrOk);
}

void TForm10::sButton2Click(rtl::TObject*) { zakryt(forms::mrCancel); }

void TForm10::zakryt(forms::TModalResult rezultat) {
  if (FormState().Contains(forms::TFormStateFlag::fsModal))
    SetModalResult(rezultat);
  else
    Close();
}

}  // namespace console
