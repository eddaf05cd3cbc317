#pragma once
// The Дилок 7т window: created at start-up; a double-click on the tile of one of its devices opens it. Its pages
// are built by its own unit.
#include "platform/forms/forms.h"

namespace devices {

class TForm5 : public forms::TForm {
 public:
  explicit TForm5(rtl::TComponent* AOwner);
  ~TForm5() override;
};
extern TForm5* Form5;

}  // namespace devices
