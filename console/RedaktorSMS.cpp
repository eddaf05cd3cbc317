#include "console/RedaktorSMS.h"

#include "console/Peremennie.h"
#include "console/Port.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/strings.h"

namespace console {

TForm7* Form7 = nullptr;

String tekstFaila(const String& otvet, const String& teg) {
  if (rtl::Pos(u"restart", teg) > 0) return rtl::Copy(otvet, 7, static_cast<int>(otvet.size()));
  String tekst = otvet.substr(otvet.find(u'>') == String::npos ? 0 : otvet.find(u'>') + 1);
  // Only the closing tag ends the text: a "<" inside the file is part of it and must survive a read-write
  // round trip.
  if (teg.size() > 2) {
    const String zakryvayushchii = u"</" + teg.substr(1);
    if (auto p = tekst.rfind(zakryvayushchii); p != String::npos) tekst.erase(p);
  }
  return tekst;
}

TForm7::TForm7(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  sSkinProvider1 = rtl::CreateObject<skin::TsSkinProvider>(this);
  SetCaption(u"Редактор файлов");
  SetPosition(forms::TPosition::poMainFormCenter);
  SetClientSize(640, 480);
  ne_menshe_proekta(this);

  sComboBox1 = rtl::CreateObject<skin::TsComboBox>(this);
  sComboBox1->SetParent(this);
  sComboBox1->SetBounds(8, 8, 200, 23);
  for (const char16_t* imya : {u"a1", u"counter", u"devices", u"ftp", u"inputs", u"options", u"options-sms1",
                               u"restart", u"sms", u"system", u"users"})
    sComboBox1->Items()->Add(imya);

  auto button = [this](skin::TsButton*& b, const String& caption, int left, void (TForm7::*click)(rtl::TObject*)) {
    b = rtl::CreateObject<skin::TsButton>(this);
    b->SetParent(this);
    b->SetBounds(left, 6, 100, 27);
    b->SetCaption(caption);
    b->OnClick = [this, click](rtl::TObject* s) { (this->*click)(s); };
  };
  button(sButton1, u"Прочитать", 220, &TForm7::sButton1Click);
  button(sButton2, u"Установить", 328, &TForm7::sButton2Click);
  button(sButton3, u"Выход", 532, &TForm7::sButton3Click);

  sRichEdit1 = rtl::CreateObject<skin::TsRichEdit>(this);
  sRichEdit1->SetParent(this);
  sRichEdit1->SetBounds(8, 40, 624, 432);
  sRichEdit1->SetAnchors({forms::TAnchorKind::akLeft, forms::TAnchorKind::akTop, forms::TAnchorKind::akRight,
                          forms::TAnchorKind::akBottom});
  sRichEdit1->SetScrollBars(forms::TScrollStyle::ssBoth);

  // Esc leaves the editor as "Выход" does, from the text too.
  esc_zakryvaet(this, [this] { Close(); });

  zaregistrirovat(static_cast<OknoRedaktora*>(this));
}

TForm7::~TForm7() {
  zaregistrirovat(static_cast<OknoRedaktora*>(nullptr));
  if (Form7 == this) Form7 = nullptr;
}

bool TForm7::gotovo(String& nomer, String& imya) {
  kod_stranitsy = stranitsa::Redaktor;
  nomer = poluchit_parametr(1, 0);
  if (nomer.empty()) return false;
  imya = sComboBox1->Text();
  if (imya.empty()) {
    win::MessageBeep(0x10);
    forms::ShowMessage(u"Укажите имя файла");
    // The operator is left in the name box to type the name asked for.
    fokus_na(sComboBox1);
    return false;
  }
  teg_faila = u"<" + imya + u">";
  return true;
}

void TForm7::sButton1Click(rtl::TObject*) {
  String nomer, imya;
  if (!gotovo(nomer, imya)) return;
  podgotovlennaya_komanda = u"!LTVf" + teg_faila;
  if (Form2) Form2->nabor_nomera(nomer, deistviya::Komanda);
}

void TForm7::sButton2Click(rtl::TObject*) {
  String nomer, imya;
  if (!gotovo(nomer, imya)) return;
  String tekst = sRichEdit1->Text();
  std::erase(tekst, u'\n');
  podgotovlennaya_komanda = u"!LTVF" + teg_faila + tekst + u"</" + imya + u">";
  if (Form2) Form2->nabor_nomera(nomer, deistviya::Komanda);
}

void TForm7::sButton3Click(rtl::TObject*) { Close(); }

void TForm7::RasTexSMS(const String& otvet) {
  sRichEdit1->Clear();
  sRichEdit1->SetText(tekstFaila(otvet, teg_faila));
}

}  // namespace console
