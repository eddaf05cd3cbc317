// The classic standard look: 3-D edges and frame controls (buttons, check boxes, radio buttons, scroll arrows,
// caption buttons), and the built-in check-box bitmap.
#include <algorithm>
#include <cmath>

#include "platform/gdi/paint.h"
#include "platform/gdi/shapes.h"

namespace win::gdi {
namespace {

void Fill(DC& dc, const RECT& r, int sysColor) { FillSolid(dc, r, SysColor(sysColor)); }

// One ring of an edge: the top and left sides in `tl`, bottom and right in `br` (which owns both far corners).
void Ring(DC& dc, const RECT& r, UINT sides, int tl, int br) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (tl >= 0) {
    if (sides & BF_TOP) Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    if (sides & BF_LEFT) Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  }
  if (br >= 0) {
    if (sides & BF_BOTTOM) Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (sides & BF_RIGHT) Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
  }
}

RECT Shrink(const RECT& r, UINT sides) {
  return RECT{r.left + ((sides & BF_LEFT) ? 1 : 0), r.top + ((sides & BF_TOP) ? 1 : 0),
              r.right - ((sides & BF_RIGHT) ? 1 : 0), r.bottom - ((sides & BF_BOTTOM) ? 1 : 0)};
}

// Colours of the classic look: raised outer = light / dark shadow, raised inner = highlight / shadow,
// sunken outer = shadow / highlight, sunken inner = dark shadow / light.
void Edge(DC& dc, RECT& r, UINT edge, UINT flags) {
  const UINT sides = flags & BF_RECT;
  auto colours = [&](bool outer, int* tl, int* br) {
    const bool raised = edge & (outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER);
    const bool sunken = edge & (outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER);
    *tl = *br = -1;
    if (!raised && !sunken) return false;
    if (flags & BF_MONO)
      *tl = *br = outer ? COLOR_WINDOWFRAME : COLOR_WINDOW;
    else if (flags & BF_FLAT)
      *tl = *br = outer ? COLOR_BTNSHADOW : COLOR_BTNFACE;
    else if (outer)
      *tl = raised ? COLOR_3DLIGHT : COLOR_BTNSHADOW, *br = raised ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
    else
      *tl = raised ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW, *br = raised ? COLOR_BTNSHADOW : COLOR_3DLIGHT;
    return true;
  };
  RECT inner = r;
  for (bool outer : {true, false}) {
    int tl, br;
    if (!colours(outer, &tl, &br)) continue;
    Ring(dc, inner, sides, tl, br);
    inner = Shrink(inner, sides);
  }
  if (flags & BF_MIDDLE) Fill(dc, inner, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) r = inner;
}

// The largest square centred in r.
RECT CentredSquare(const RECT& r) {
  const int side = std::min(r.right - r.left, r.bottom - r.top);
  const int x = r.left + (r.right - r.left - side) / 2, y = r.top + (r.bottom - r.top - side) / 2;
  return RECT{x, y, x + side, y + side};
}

void FillRegion(DC& dc, const Region& logical, COLORREF c) {
  PaintAccess pa(dc);
  PaintArea(pa, ToPhysical(pa, ToDevice(dc, logical)), BrushSource::Solid(c), 0xF0);
}

// A filled triangle pointing in one of four directions, centred in r: k + 1 rows growing by one pixel on each
// side, so a 16-pixel button gets the classic 7-pixel base.
void Arrow(DC& dc, const RECT& r, int direction /* 0 up, 1 down, 2 left, 3 right */, COLORREF c) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int k = std::max(1, std::min(w, h) / 4);
  const int cx = r.left + w / 2, cy = r.top + h / 2;
  std::vector<RECT> rows;
  for (int i = 0; i <= k; ++i) {
    const int along = direction == 0 || direction == 2 ? i : k - i;  // distance from the tip
    const int pos = (direction <= 1 ? cy : cx) - (k + 1) / 2 + i;
    const int lo = (direction <= 1 ? cx : cy) - along, hi = (direction <= 1 ? cx : cy) + along + 1;
    rows.push_back(direction <= 1 ? RECT{lo, pos, hi, pos + 1} : RECT{pos, lo, pos + 1, hi});
  }
  FillRegion(dc, Region::FromRects(rows), c);
}

void PushButton(DC& dc, RECT& r, UINT state) {
  if (state & DFCS_FLAT)
    Edge(dc, r, (state & (DFCS_PUSHED | DFCS_CHECKED)) ? BDR_SUNKENOUTER : 0, BF_RECT | BF_MIDDLE | BF_ADJUST);
  else if (state & (DFCS_PUSHED | DFCS_CHECKED))
    Edge(dc, r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
  else
    Edge(dc, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
}

// A tick `k` pixels square centred in `box`: the 7 x 7 one of a 96-ppi box, 3 pixels thick, scaled column by column
// so that a box drawn larger at a denser desktop keeps its look.
void CheckMark(DC& dc, const RECT& box, int k, COLORREF c) {
  if (k <= 0) return;
  const int x = box.left + (box.right - box.left - k) / 2, y = box.top + (box.bottom - box.top - k) / 2;
  const double scale = k / 7.0;
  const int thick = static_cast<int>(std::lround(3 * scale));
  std::vector<RECT> px;
  for (int i = 0; i < k; ++i) {
    // The column's place in the 7-pixel design, and the top of the design's stroke there: down to the knee at 2,
    // then up to the far corner.
    const double u = (i + 0.5) / scale - 0.5;
    const double top = u <= 2 ? 2 + u : 6 - u;
    const int t = y + static_cast<int>(std::lround(top * scale));
    px.push_back(RECT{x + i, t, x + i + 1, t + thick});
  }
  FillRegion(dc, Region::FromRects(px), c);
}

void CheckBox(DC& dc, const RECT& r, UINT state) {
  RECT box = CentredSquare(r);
  // The tick keeps to 7 of the 9 pixels inside the edges of a 96-ppi box, whatever the box's size.
  const int tick = (box.right - box.left - 4) * 7 / 9;
  const bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED;
  const bool third = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    Ring(dc, box, BF_RECT, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    box = Shrink(box, BF_RECT);
    Fill(dc, box, COLOR_WINDOW);
  } else {
    Edge(dc, box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Fill(dc, box, inactive || pushed || third ? COLOR_BTNFACE : COLOR_WINDOW);
  }
  if (state & DFCS_CHECKED) CheckMark(dc, box, tick, SysColor(inactive || third ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
}

void RadioButton(DC& dc, const RECT& r, UINT state) {
  // The circle leaves a pixel in 13 of the square free, as the 12-pixel circle in a 96-ppi box does.
  const RECT sq = CentredSquare(r);
  const int side = sq.right - sq.left - (sq.right - sq.left) / 13;
  const int off = (sq.right - sq.left - side) / 2;
  const RECT box{sq.left + off, sq.top + off, sq.left + off + side, sq.top + off + side};
  if (side < 4) return;
  auto inset = [&](int k) { return RECT{box.left + k, box.top + k, box.right - k, box.bottom - k}; };
  // Each ring splits along the rising diagonal: upper-left half in one colour, lower-right in the other.
  auto ring = [&](int k, int tl, int br) {
    const Region ringRgn = Region::Combine(EllipseRegion(inset(k)), EllipseRegion(inset(k + 1)), Region::Op::Diff);
    const POINT tri[] = {{box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}};
    const int counts[] = {3};
    const Region upper = PolygonRegion(tri, counts, ALTERNATE);
    FillRegion(dc, Region::Combine(ringRgn, upper, Region::Op::And), SysColor(tl));
    FillRegion(dc, Region::Combine(ringRgn, upper, Region::Op::Diff), SysColor(br));
  };
  if (state & DFCS_BUTTONRADIOMASK) {
    FillRegion(dc, EllipseRegion(box), RGB(0, 0, 0));
    return;
  }
  ring(0, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  ring(1, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  const bool inactive = state & DFCS_INACTIVE;
  FillRegion(dc, EllipseRegion(inset(2)), SysColor(inactive || (state & DFCS_PUSHED) ? COLOR_BTNFACE : COLOR_WINDOW));
  if (state & DFCS_CHECKED) {
    const int d = std::max(2, side / 3);
    const int x = box.left + (side - d) / 2, y = box.top + (side - d) / 2;
    FillRegion(dc, Region(RECT{x, y, x + d, y + d}), SysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  }
}

// Draws `paint(colour, offset)` greyed out when inactive: a highlight copy one pixel down-right under a shadow one.
template <class Paint>
void Glyph(UINT state, Paint&& paint) {
  const int shift = (state & DFCS_PUSHED) ? 1 : 0;
  if (state & DFCS_INACTIVE) {
    paint(SysColor(COLOR_BTNHIGHLIGHT), shift + 1);
    paint(SysColor(COLOR_BTNSHADOW), shift);
  } else {
    paint(SysColor(COLOR_BTNTEXT), shift);
  }
}

RECT Moved(RECT r, int d) { return RECT{r.left + d, r.top + d, r.right + d, r.bottom + d}; }

void CaptionButton(DC& dc, RECT r, UINT state) {
  PushButton(dc, r, state);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int s = std::max(4, std::min(w, h) - 4);  // glyph box side
  const RECT g{r.left + (w - s) / 2, r.top + (h - s) / 2, r.left + (w - s) / 2 + s, r.top + (h - s) / 2 + s};
  Glyph(state, [&](COLORREF c, int d) { FillRegion(dc, CaptionSymbol(state & 0xF, Moved(g, d)), c); });
}

void ScrollButton(DC& dc, RECT r, UINT state) {
  const UINT kind = state & 0x1F;
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    Fill(dc, r, COLOR_BTNFACE);
    // Diagonal strokes in the lower-right corner: highlight, then two shadow pixels, repeated.
    const int n = std::min(r.right - r.left, r.bottom - r.top);
    for (int i = 0; i + 1 < n; i += 4)
      for (int k = 0; k < 3; ++k) {
        const int color = k == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
        for (int t = 0; t <= i + k && t < n; ++t) {
          const int x = r.right - 1 - (i + k) + t, y = r.bottom - 1 - t;
          if (x < r.right && y >= r.top) Fill(dc, RECT{x, y, x + 1, y + 1}, color);
        }
      }
    return;
  }
  // A pushed scroll button is flat: one shadow ring instead of the sunken edge.
  if ((state & DFCS_PUSHED) && !(state & DFCS_FLAT))
    Edge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_ADJUST | BF_FLAT);
  else
    PushButton(dc, r, state);
  const int dir = kind == DFCS_SCROLLCOMBOBOX ? 1 : static_cast<int>(kind & 3);
  Glyph(state, [&](COLORREF c, int d) { Arrow(dc, Moved(r, d), dir, c); });
}

// Menu glyphs come as a black shape on white, a mask the menu code blits in its own colours.
void MenuGlyph(DC& dc, const RECT& r, UINT state) {
  FillSolid(dc, r, RGB(255, 255, 255));
  const COLORREF ink = RGB(0, 0, 0);
  switch (state & 0xF) {
    case DFCS_MENUARROW: Arrow(dc, r, 3, ink); break;
    case DFCS_MENUARROWRIGHT:  // the arrow of right-to-left menus
      Arrow(dc, r, 2, ink);
      break;
    case DFCS_MENUCHECK: CheckMark(dc, r, std::min(r.right - r.left, r.bottom - r.top) * 7 / 16, ink); break;
    case DFCS_MENUBULLET: {
      const int d = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 3);
      const int x = r.left + (r.right - r.left - d) / 2, y = r.top + (r.bottom - r.top - d) / 2;
      FillRegion(dc, EllipseRegion(RECT{x, y, x + d, y + d}), ink);
      break;
    }
  }
}

}  // namespace

Region CaptionSymbol(UINT kind, const RECT& b) {
  const int s = std::min(b.right - b.left, b.bottom - b.top);
  // A window frame: one pixel thick with a two-pixel title bar.
  auto frame = [](const RECT& f) {
    return Region::Combine(Region(f), Region(RECT{f.left + 1, f.top + 2, f.right - 1, f.bottom - 1}), Region::Op::Diff);
  };
  switch (kind) {
    case DFCS_CAPTIONCLOSE: {  // two crossing diagonals, 2 pixels thick
      std::vector<RECT> px;
      for (int i = 0; i < s - 1; ++i) {
        px.push_back(RECT{b.left + i, b.top + i, b.left + i + 2, b.top + i + 1});
        px.push_back(RECT{b.right - 2 - i, b.top + i, b.right - i, b.top + i + 1});
      }
      return Region::FromRects(px);
    }
    case DFCS_CAPTIONMIN: return Region(RECT{b.left, b.bottom - 2, b.right - s / 3, b.bottom});
    case DFCS_CAPTIONMAX: return frame(b);
    case DFCS_CAPTIONRESTORE: {  // the front window hides the part of the one behind it
      const int k = s * 2 / 3;
      const RECT back{b.right - k, b.top, b.right, b.top + k}, front{b.left, b.bottom - k, b.left + k, b.bottom};
      return Region::Combine(Region::Combine(frame(back), Region(front), Region::Op::Diff), frame(front),
                             Region::Op::Or);
    }
    case DFCS_CAPTIONHELP: {  // a question mark from strokes
      const int cx = (b.left + b.right) / 2;
      const RECT strokes[] = {{cx - 2, b.top, cx + 2, b.top + 1},
                              {cx - 3, b.top + 1, cx - 1, b.top + 2},
                              {cx + 1, b.top + 1, cx + 3, b.top + s / 2 - 1},
                              {cx - 1, b.top + s / 2 - 1, cx + 1, b.top + s / 2 + 1},
                              {cx - 1, b.bottom - 2, cx + 1, b.bottom}};
      return Region::FromRects(strokes);
    }
  }
  return Region();
}

}  // namespace win::gdi

namespace win {
using namespace gdi;

BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags) {
  DC* dc = FindDC(hdc);
  if (!dc || !r || (flags & BF_DIAGONAL)) return FALSE;  // diagonal edges are not part of the look in use
  Edge(*dc, *r, edge, flags);
  return TRUE;
}

BOOL DrawFrameControl(HDC hdc, RECT* r, UINT type, UINT state) {
  DC* dc = FindDC(hdc);
  if (!dc || !r) return FALSE;
  RECT work = *r;
  switch (type) {
    case DFC_BUTTON:
      if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK))
        RadioButton(*dc, work, state);
      else if (state & DFCS_BUTTONPUSH)
        PushButton(*dc, work, state);
      else
        CheckBox(*dc, work, state);
      break;
    case DFC_SCROLL: ScrollButton(*dc, work, state); break;
    case DFC_CAPTION: CaptionButton(*dc, work, state); break;
    case DFC_MENU:
    case DFC_POPUPMENU: MenuGlyph(*dc, work, state); break;
    default: return FALSE;
  }
  if (state & DFCS_ADJUSTRECT) InflateRect(r, -2, -2);
  return TRUE;
}

HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
  if (inst || !IS_INTRESOURCE(name) || reinterpret_cast<ULONG_PTR>(name) != OBM_CHECKBOXES) return nullptr;
  // Four columns (plain, checked, pushed, pushed and checked) by three rows (check box, radio button,
  // three-state box), 13 x 13 each at 96 ppi and as much larger as the screen is denser: its size alone tells
  // callers the check-box size.
  const int side = AtPpi(13, Ppi());
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = nullptr;
  NewBitmap(4 * side, 3 * side, 32, false, true, &bmp);
  HGDIOBJ old = SelectObject(mem, bmp);
  const UINT rows[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
  const UINT cols[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      RECT cell{x * side, y * side, x * side + side, y * side + side};
      FillRect(mem, &cell, GetSysColorBrush(COLOR_BTNFACE));
      DrawFrameControl(mem, &cell, DFC_BUTTON, rows[y] | cols[x]);
    }
  SelectObject(mem, old);
  DeleteDC(mem);
  return bmp;
}

}  // namespace win
