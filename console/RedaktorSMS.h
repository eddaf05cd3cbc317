#pragma once
// The controller file editor: reads a configuration file of the controller by name into the text area and
// writes the edited text back, each in one data call routed to page 6 of the reply dispatch.
#include "console/Okna.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/controls/sControls.h"

namespace console {

class TForm7 : public forms::TForm, public OknoRedaktora {
 public:
  skin::TsSkinProvider* sSkinProvider1;  // the window's frame and caption in the active skin
  explicit TForm7(rtl::TComponent* AOwner);
  ~TForm7() override;

  // Shows the file text of a read or write reply.
  void RasTexSMS(const String& otvet) override;

  skin::TsComboBox* sComboBox1;  // file name
  skin::TsRichEdit* sRichEdit1;
  skin::TsButton *sButton1, *sButton2, *sButton3;

  void sButton1Click(rtl::TObject* Sender);  // "Прочитать"
  void sButton2Click(rtl::TObject* Sender);  // "Установить"
  void sButton3Click(rtl::TObject* Sender);  // "Выход"

 private:
  // Page 6, the controller's number and a file name: false (with the warning) when the command cannot be sent.
  bool gotovo(String& nomer, String& imya);
};
extern TForm7* Form7;

// The file text inside a reply to a read or write of the file tagged `teg` ("<name>").
String tekstFaila(const String& otvet, const String& teg);

}  // namespace console
