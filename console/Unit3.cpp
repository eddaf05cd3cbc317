#include "console/Unit3.h"

#include "console/OknaVidov.h"
#include "console/Peremennie.h"

namespace console {

TForm3* Form3 = nullptr;

TForm3::TForm3(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
  SetCaption(u"ЛТР40");
  zaregistrirovatOknoVida(kind::LTR40, this);
}

TForm3::~TForm3() { zaregistrirovatOknoVida(kind::LTR40, nullptr); }

}  // namespace console
