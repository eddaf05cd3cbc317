#include "skin/engine/sMaskData.h"

namespace skin {

TSize GetMaskSize(const TsMaskData& Mask) { return TSize{Mask.Width, Mask.Height}; }

void CopyGenState(TsGenState& Dest, const TsGenState& Source) { Dest = Source; }

}  // namespace skin
