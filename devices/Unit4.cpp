#include "devices/Unit4.h"

#include "console/Peremennie.h"
#include "console/OknaVidov.h"

namespace devices {

TForm4* Form4 = nullptr;

TForm4::TForm4(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  SetCaption(u"ГЕЛТА");
  console::zaregistrirovatOknoVida(console::kind::GELTA, this);
}

TForm4::~TForm4() { console::zaregistrirovatOknoVida(console::kind::GELTA, nullptr); }

}  // namespace devices
