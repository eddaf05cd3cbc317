#pragma once
// The Дилок7т2 window: created at start-up; a double-click on the tile of one of its devices opens it. Its pages
// are built by its own unit.
#include "platform/forms/forms.h"

namespace devices {

class TForm9 : public forms::TForm {
 public:
  explicit TForm9(rtl::TComponent* AOwner);
  ~TForm9() override;
};
extern TForm9* Form9;

}  // namespace devices
