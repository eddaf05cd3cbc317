#pragma once
// The ГЕЛТА window: created at start-up; a double-click on the tile of one of its devices opens it. Its pages
// are built by its own unit.
#include "platform/forms/forms.h"

namespace devices {

class TForm4 : public forms::TForm {
 public:
  explicit TForm4(rtl::TComponent* AOwner);
  ~TForm4() override;
};
extern TForm4* Form4;

}  // namespace devices
