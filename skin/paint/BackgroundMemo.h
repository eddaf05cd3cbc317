#pragma once
// What a control's cache was last built over: the parent's answer to the background query and, when that answer
// is a bitmap, a digest of its pixels under the control (a copy would double the memory of a large control). Controls that are asked to rebuild on every paint (a half-visible
// bar, a graphic control painted with its parent) keep their cache while the background is the same, as the
// rebuild would paint the same pixels; a change of the parent's image under the control is still seen.
#include <cstdint>

#include "skin/paint/sConst.h"

namespace skin {

class TacBackgroundMemo {
 public:
  // Area is the control's rectangle in its parent's client coordinates.
  void Remember(const TCacheInfo& Background, const TRect& Area);
  bool Same(const TCacheInfo& Background, const TRect& Area) const;
  void Forget() { FValid = false; }

 private:
  TCacheInfo FBackground{};
  TRect FArea{};
  bool FValid = false;
  std::uint64_t FDigest = 0;
};

}  // namespace skin
