#include "skin/handlers/acSplitBtnWnd.h"

#include <algorithm>

#include "skin/paint/Arrows.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

TRect TacSplitBtnWnd::CaptionRect() {
  ArrowWidth = 8;
  TRect r = TacBtnWnd::CaptionRect();
  win::OffsetRect(&r, -ArrowWidth, 0);
  return r;
}

TRect TacSplitBtnWnd::ArrowRect() {
  TBitmap* cache = SkinData ? SkinData->FCacheBmp : nullptr;
  const int w = cache ? cache->Width() : WndSize.cx, h = cache ? cache->Height() : WndSize.cy;
  return TRect{w - (2 * ArrowWidth + 6), 0, w, h};
}

void TacSplitBtnWnd::PrepareCache() {
  TacBtnWnd::PrepareCache();
  TBitmap* cache = SkinData ? SkinData->FCacheBmp : nullptr;
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  if (!cache || !IsValidSection(sd, SkinData->SkinIndex)) return;
  const int state = std::min(CurrentState(), 2);
  const TColor c = sd->gd[static_cast<size_t>(SkinData->SkinIndex)].Props[static_cast<size_t>(state)].FontColor.Color;
  PaintArrowTriangle(cache, OpaquePixel(c), ArrowRect(), GetSkinDataPPI(SkinData), adDown);
}

}  // namespace skin
