#pragma once
// The FTP window ("Соеденение с FTP сервером"): the main window's "FTP" button shows it modally; its polling
// and file handling are built by the FTP window's unit.
#include "platform/forms/forms.h"

namespace console {

class TForm6 : public forms::TForm {
 public:
  explicit TForm6(rtl::TComponent* AOwner);
};
extern TForm6* Form6;

}  // namespace console
