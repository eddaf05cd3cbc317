#include "devices/Unit5.h"

#include "console/Peremennie.h"
#include "console/OknaVidov.h"

namespace devices {

TForm5* Form5 = nullptr;

TForm5::TForm5(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  SetCaption(u"Дилок 7т");
  console::zaregistrirovatOknoVida(console::kind::Dilok7T, this);
}

TForm5::~TForm5() { console::zaregistrirovatOknoVida(console::kind::Dilok7T, nullptr); }

}  // namespace devices
