#pragma once
// The Уставки Дилок ВЛ1 window: created at start-up; a double-click on the tile of one of its devices opens it. Its pages
// are built by its own unit.
#include "platform/forms/forms.h"

namespace devices {

class TForm8 : public forms::TForm {
 public:
  explicit TForm8(rtl::TComponent* AOwner);
  ~TForm8() override;
};
extern TForm8* Form8;

}  // namespace devices
