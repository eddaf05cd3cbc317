#pragma once
// A skinned form's provider with nothing of its own for the tests: the form it skins under the default manager, no
// state, no animation and no cover. A test overrides what it watches.
#include "platform/forms/forms.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/sStyleSimply.h"

namespace testskin {

class PlainFormProvider : public skin::TacSkinnedFormProvider {
 public:
  explicit PlainFormProvider(forms::TCustomForm* AForm) : form(AForm) {}
  forms::TCustomForm* Form() const override { return form; }
  skin::TsSkinManager* SkinManager() const override { return skin::DefaultManager(); }
  int FormState() const override { return 0; }
  void SetFormState(int) override {}
  bool InAnimation() const override { return false; }
  void SetInAnimation(bool) override {}
  void CaptureCover() override {}
  void ShowCover() override {}
  void ShowNewSkin() override {}
  forms::TCustomForm* form;
};

}  // namespace testskin
