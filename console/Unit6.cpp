#include "console/Unit6.h"

namespace console {

TForm6* Form6 = nullptr;

TForm6::TForm6(rtl::TComponent* AOwner) : forms::TForm(AOwner) { SetCaption(u"Соеденение с FTP сервером"); }

}  // namespace console
