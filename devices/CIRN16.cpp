#include "devices/CIRN16.h"

#include "console/Peremennie.h"
#include "console/OknaVidov.h"

namespace devices {

TF_CIRN16* F_CIRN16 = nullptr;

TF_CIRN16::TF_CIRN16(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  SetCaption(u"ЦИРН16");
  console::zaregistrirovatOknoVida(console::kind::CIRN16, this);
}

TF_CIRN16::~TF_CIRN16() { console::zaregistrirovatOknoVida(console::kind::CIRN16, nullptr); }

}  // namespace devices
