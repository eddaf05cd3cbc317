#include "devices/Unit8.h"

#include "console/Peremennie.h"
#include "console/OknaVidov.h"

namespace devices {

TForm8* Form8 = nullptr;

TForm8::TForm8(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  SetCaption(u"Уставки Дилок ВЛ1");
  console::zaregistrirovatOknoVida(console::kind::DilokVL1, this);
}

TForm8::~TForm8() { console::zaregistrirovatOknoVida(console::kind::DilokVL1, nullptr); }

}  // namespace devices
