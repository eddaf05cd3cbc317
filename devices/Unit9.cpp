#include "devices/Unit9.h"

#include "console/Peremennie.h"
#include "console/OknaVidov.h"

namespace devices {

TForm9* Form9 = nullptr;

TForm9::TForm9(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  SetCaption(u"Дилок7т2");
  console::zaregistrirovatOknoVida(console::kind::Dilok7T2, this);
}

TForm9::~TForm9() { console::zaregistrirovatOknoVida(console::kind::Dilok7T2, nullptr); }

}  // namespace devices
