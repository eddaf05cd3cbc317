#pragma once
// Raster operations and brush filling shared by the drawing, blit and frame-control units.
#include <cstdint>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

// Ternary raster operation on three 32-bit values; `code` is the operation's index byte (bits 16..23).
// Bit i of the code is the result where P = bit 2 of i, S = bit 1, D = bit 0.
inline std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x33: return ~s;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    case 0xC0: return p & s;
  }
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}
constexpr bool RopUsesSource(std::uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
constexpr bool RopUsesPattern(std::uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }
// The ternary code of a binary (pen/brush against destination) raster operation R2_*.
std::uint8_t Rop2ToRop3(int rop2);

// What a brush paints at each physical pixel of a DC. Pattern and hatch brushes are anchored at the brush origin.
class BrushSource {
 public:
  BrushSource() = default;  // paints nothing
  BrushSource(const DC& dc, HBRUSH brush);
  static BrushSource Solid(COLORREF c);
  bool Empty() const { return kind_ == Kind::None; }
  bool IsSolid() const { return kind_ == Kind::Solid; }
  std::uint32_t solid() const { return solid_; }
  // False where the brush leaves the pixel alone (hatch gaps in TRANSPARENT mode).
  bool At(int x, int y, std::uint32_t* out) const;

 private:
  enum class Kind { None, Solid, Pattern };
  Kind kind_ = Kind::None;
  std::uint32_t solid_ = 0;
  std::shared_ptr<const BrushPattern> pattern_;
  std::uint32_t fg_ = 0, bg_ = 0;  // mono patterns: 0 = fg, 1 = bg
  bool bgTransparent_ = false;
  POINT org_;
};

// Paints `area` (physical coordinates), cut by the access's clip, with the brush through a raster operation that
// does not read a source. Results are stored with alpha 0.
void PaintArea(PaintAccess& pa, const Region& area, const BrushSource& brush, std::uint8_t rop);
// A region in device coordinates to physical ones.
Region ToPhysical(const PaintAccess& pa, Region device);
// Logical region (an HRGN's coordinates) to device coordinates.
Region ToDevice(const DC& dc, Region logical);

}  // namespace win::gdi
