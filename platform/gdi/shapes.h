#pragma once
// Filled shapes as regions: drawing calls fill these through the clip, region calls return them.
#include <span>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

RECT Normalized(const RECT& r);  // left <= right, top <= bottom
Region RoundRectRegion(const RECT& r, int ellipseW, int ellipseH);
Region EllipseRegion(const RECT& r);
// Pixels whose centres lie inside the polygons (ALTERNATE or WINDING).
Region PolygonRegion(std::span<const POINT> pts, std::span<const int> counts, int fillMode);
// The symbol of a caption button (DFCS_CAPTIONCLOSE, ..MIN, ..MAX, ..RESTORE, ..HELP) filling the square box `b`:
// the standard look's caption buttons and the symbol font draw the same shapes.
Region CaptionSymbol(UINT kind, const RECT& b);

}  // namespace win::gdi
