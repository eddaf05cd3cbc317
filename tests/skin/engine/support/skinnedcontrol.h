#pragma once
// A skinned windowed control for the engine's tests: it owns skin data and runs the library command message and
// the common message handling in the order every skinned control does. It answers the default-section question
// with a section named at construction, paints its cache (one solid colour) when asked to prepare it, and records
// the command codes it receives.
#include <vector>

#include "platform/forms/containers.h"
#include "skin/engine/sCommonData.h"

namespace testskin {

class SkinnedControl : public forms::TCustomPanel {
 public:
  // Kind: the data's control kind code; DefaultSection: the section answered to skcGetDefaultSection.
  SkinnedControl(rtl::TComponent* AOwner, int Kind, const skin::String& DefaultSection = u"PANEL",
                 bool CacheBmp = true);
  ~SkinnedControl() override;
  void WndProc(forms::TMessage& Message) override;
  // Places the control on Parent at the rectangle and ends its loading (the data's Loaded).
  void PlaceOn(forms::TWinControl* Parent, const skin::TRect& R);

  skin::TsCommonData* SkinData;
  skin::String DefaultSection;
  bool CanPrepareCache = true;         // false: the cache cannot be built yet
  skin::TColor CacheColor = 0x336699;  // the colour its cache is painted in (RGB)
  std::vector<int> Codes;              // commands received, in order
};

}  // namespace testskin
