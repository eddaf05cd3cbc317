#pragma once
// The ЦИРН16 window: created at start-up; a double-click on the tile of one of its devices opens it. Its pages
// are built by its own unit.
#include "platform/forms/forms.h"

namespace devices {

class TF_CIRN16 : public forms::TForm {
 public:
  explicit TF_CIRN16(rtl::TComponent* AOwner);
  ~TF_CIRN16() override;
};
extern TF_CIRN16* F_CIRN16;

}  // namespace devices
