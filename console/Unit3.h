#pragma once
// The controller window ("ЛТР40"): its pages are built by the controller-window units; the main block creates
// it at start-up and its tile's double-click opens it.
#include "platform/forms/forms.h"

namespace console {

class TForm3 : public forms::TForm {
 public:
  explicit TForm3(rtl::TComponent* AOwner);
  ~TForm3() override;
};
extern TForm3* Form3;

}  // namespace console
