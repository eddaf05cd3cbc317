// The colour manager of the PNG reader: row converters between sample layouts, gamma table and palettes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "skin/paint/PixelRows.h"
#include "skin/paint/acPNG.h"

namespace skin {

namespace {

using CO = TConvertOption;
using CS = TColorScheme;

bool IsIndexedSource(CS s) { return s == CS::csIndexed || s == CS::csG || s == CS::csGA; }
bool IsIndexedTarget(CS s) { return s == CS::csIndexed || s == CS::csG; }
bool IsRgbKind(CS s) { return s == CS::csRGB || s == CS::csRGBA; }
bool IsBgrKind(CS s) { return s == CS::csBGR || s == CS::csBGRA; }
bool HasAlpha(CS s) { return s == CS::csGA || s == CS::csRGBA || s == CS::csBGRA; }
bool PackedDepth(int bps) { return bps == 1 || bps == 2 || bps == 4 || bps == 8 || bps == 16; }

// Colour samples per pixel of a source scheme, alpha included.
int SchemeChannels(CS s) {
  switch (s) {
    case CS::csRGBA:
    case CS::csBGRA:
    case CS::csCMYK: return 4;
    default: return 3;
  }
}

std::uint16_t Swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }
unsigned To8(unsigned v16) { return v16 * 255u / 65535u; }
std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Walks the target pixels of a masked row: bit 0x80 is the first pixel of every group of eight.
class MaskWalk {
 public:
  explicit MaskWalk(std::uint8_t mask) : mask_(mask) {}
  bool Next() {
    bool take = (mask_ & bit_) != 0;
    bit_ = static_cast<std::uint8_t>((bit_ >> 1) | (bit_ << 7));
    return take;
  }

 private:
  std::uint8_t mask_;
  std::uint8_t bit_ = 0x80;
};

// Samples of 1..16 bits packed most significant first.
unsigned ReadBits(const std::uint8_t* row, unsigned index, int bps, bool swap) {
  if (bps == 16) {
    std::uint16_t v;
    std::memcpy(&v, row + index * 2u, 2);
    return swap ? Swap16(v) : v;
  }
  if (bps == 8) return row[index];
  unsigned bit = index * static_cast<unsigned>(bps);
  unsigned shift = 8u - static_cast<unsigned>(bps) - bit % 8u;
  return (row[bit / 8u] >> shift) & ((1u << bps) - 1u);
}

void WriteBits(std::uint8_t* row, unsigned index, int bps, unsigned value, bool swap) {
  if (bps == 16) {
    auto v = static_cast<std::uint16_t>(value);
    if (swap) v = Swap16(v);
    std::memcpy(row + index * 2u, &v, 2);
    return;
  }
  if (bps == 8) {
    row[index] = static_cast<std::uint8_t>(value);
    return;
  }
  unsigned bit = index * static_cast<unsigned>(bps);
  unsigned shift = 8u - static_cast<unsigned>(bps) - bit % 8u;
  unsigned mask = ((1u << bps) - 1u) << shift;
  std::uint8_t& b = row[bit / 8u];
  b = static_cast<std::uint8_t>((b & ~mask) | ((value << shift) & mask));
}

}  // namespace

TColorManager::TColorManager() {
  SetGamma(1, 2.2f);
  FChanged = true;
}

void TColorManager::Error(const String& Msg) const { throw EColorConversionError(Msg); }

void TColorManager::SetByte(std::uint8_t& field, std::uint8_t value) {
  if (field != value) {
    field = value;
    FChanged = true;
  }
}

void TColorManager::SetSourceBPS(std::uint8_t Value) {
  if (Value == 0 || Value > 16) Error(u"Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
  SetByte(FSourceBPS, Value);
}

void TColorManager::SetTargetBPS(std::uint8_t Value) {
  if (Value == 0 || Value > 16) Error(u"Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
  SetByte(FTargetBPS, Value);
}

void TColorManager::SetSourceSPP(std::uint8_t Value) {
  if (Value == 0 || Value > 4) Error(u"Sample count per pixel does not correspond to the given color scheme.");
  SetByte(FSourceSPP, Value);
}

void TColorManager::SetTargetSPP(std::uint8_t Value) {
  if (Value == 0 || Value > 4) Error(u"Sample count per pixel does not correspond to the given color scheme.");
  SetByte(FTargetSPP, Value);
}

void TColorManager::SetSourceScheme(TColorScheme Value) {
  if (FSourceScheme != Value) FSourceScheme = Value, FChanged = true;
}

void TColorManager::SetTargetScheme(TColorScheme Value) {
  if (FTargetScheme != Value) FTargetScheme = Value, FChanged = true;
}

void TColorManager::SetSourceOptions(TConvertOptions Value) {
  if (!(FSourceOptions == Value)) FSourceOptions = Value, FChanged = true;
}

void TColorManager::SetTargetOptions(TConvertOptions Value) {
  if (!(FTargetOptions == Value)) FTargetOptions = Value, FChanged = true;
}

void TColorManager::SetGamma(float MainGamma, float DisplayGamma) {
  FMainGamma = MainGamma <= 0 ? 1.0f : MainGamma;
  FDisplayGamma = DisplayGamma <= 0 ? 2.2f : DisplayGamma;
  const int n = FSourceBPS >= 8 ? 255 : (1 << FTargetBPS) - 1;
  const int m = FTargetBPS >= 8 ? 255 : (1 << FTargetBPS) - 1;
  const double exponent = 1.0 / (static_cast<double>(FMainGamma) * FDisplayGamma);
  // Every image of a skin carries the same gamma and each has its own manager: the last table is kept per thread
  // rather than computed again with 256 powers.
  thread_local struct {
    int n = -1, m = -1;
    double exponent = 0;
    decltype(FGammaTable) table{};
  } last;
  if (last.n == n && last.m == m && last.exponent == exponent) {
    FGammaTable = last.table;
    return;
  }
  FGammaTable.fill(0);
  for (int i = 0; i <= n && i < 256; ++i)
    FGammaTable[i] = static_cast<std::uint8_t>(std::nearbyint(std::pow(static_cast<double>(i) / n, exponent) * m));
  last = {n, m, exponent, FGammaTable};
}

TPixelFormat TColorManager::PixelFormatOf(int Which) const {
  const int bps = Which == 0 ? FSourceBPS : FTargetBPS;
  const int spp = Which == 0 ? FSourceSPP : FTargetSPP;
  switch (spp) {
    case 1:
      if (bps == 1) return TPixelFormat::pf1bit;
      if (bps >= 2 && bps <= 4) return TPixelFormat::pf4bit;
      if (bps >= 8) return TPixelFormat::pf8bit;
      break;
    case 3: return bps <= 5 ? TPixelFormat::pf15bit : TPixelFormat::pf24bit;
    case 4:
      if (bps >= 8) return TPixelFormat::pf32bit;
      break;
  }
  return TPixelFormat::pfCustom;
}

void TColorManager::BuildYCbCrTables() {
  const double kr = FYCbCrCoefficients[0], kg = FYCbCrCoefficients[1], kb = FYCbCrCoefficients[2];
  const int crOffset = FSourceScheme == CS::csPhotoYCC ? 137 : 128;
  const int cbOffset = FSourceScheme == CS::csPhotoYCC ? 156 : 128;
  FCrToRedTable.resize(256), FCbToBlueTable.resize(256), FCrToGreenTable.resize(256), FCbToGreenTable.resize(256);
  for (int i = 0; i < 256; ++i) {
    const double cr = i - crOffset, cb = i - cbOffset;
    FCrToRedTable[i] = static_cast<int>(std::lround((2 - 2 * kr) * cr));
    FCbToBlueTable[i] = static_cast<int>(std::lround((2 - 2 * kb) * cb));
    FCrToGreenTable[i] = static_cast<int>(std::lround(-kr / kg * (2 - 2 * kr) * cr));
    FCbToGreenTable[i] = static_cast<int>(std::lround(-kb / kg * (2 - 2 * kb) * cb));
  }
}

void TColorManager::SelectRowConverter() {
  if (IsIndexedSource(FSourceScheme) != IsIndexedTarget(FTargetScheme))
    Error(u"Conversion between indexed and non-indexed pixel formats is not supported.");
  HasAlpha(FSourceScheme) ? FSourceOptions.Include(CO::coAlpha) : FSourceOptions.Exclude(CO::coAlpha);
  HasAlpha(FTargetScheme) ? FTargetOptions.Include(CO::coAlpha) : FTargetOptions.Exclude(CO::coAlpha);

  const int s = FSourceBPS, t = FTargetBPS;
  FRowConversion = nullptr;
  switch (FSourceScheme) {
    case CS::csIndexed:
      // Only whole-byte or packed depths can be addressed sample by sample.
      if (PackedDepth(s) && PackedDepth(t)) FRowConversion = &TColorManager::RowIndexed;
      break;
    case CS::csG:
      if (s == 16 || t == 16) {
        if (s >= 8 && t >= 8) FRowConversion = &TColorManager::RowGray;
      } else if (PackedDepth(s) && PackedDepth(t)) {
        FRowConversion = &TColorManager::RowIndexed;
      }
      break;
    case CS::csGA:
      if ((s == 8 || s == 16) && (t == 8 || t == 16)) FRowConversion = &TColorManager::RowGray;
      break;
    case CS::csRGB:
    case CS::csRGBA:
    case CS::csBGR:
    case CS::csBGRA:
    case CS::csCMYK:
    case CS::csCIELab:
    case CS::csYCbCr:
    case CS::csPhotoYCC:
      if ((IsRgbKind(FTargetScheme) || IsBgrKind(FTargetScheme)) && (s == 8 || s == 16) && (t == 8 || t == 16)) {
        if (FSourceScheme == CS::csYCbCr || FSourceScheme == CS::csPhotoYCC) BuildYCbCrTables();
        FRowConversion = &TColorManager::RowColor;
      }
      break;
    default: break;
  }
  FChanged = false;
}

void TColorManager::ConvertRow(std::span<const void* const> Source, void* Target, unsigned Count, std::uint8_t Mask) {
  if (FChanged) SelectRowConverter();
  if (!FRowConversion || Source.empty()) Error(u"Color conversion failed. Could not find a proper method.");
  (this->*FRowConversion)(Source, static_cast<std::uint8_t*>(Target), Count, Mask);
}

// Indexed and low-depth grey samples: rescaled to the target depth, other bits of the target bytes kept.
void TColorManager::RowIndexed(std::span<const void* const> Source, std::uint8_t* Target, unsigned Count,
                               std::uint8_t Mask) {
  const auto* src = static_cast<const std::uint8_t*>(Source[0]);
  const bool swap = FSourceOptions.Contains(CO::coNeedByteSwap);
  const int s = FSourceBPS, t = FTargetBPS;
  if (s == t && Mask == 0xFF && !(s == 16 && swap)) {
    std::memcpy(Target, src, (static_cast<std::size_t>(Count) * s + 7) / 8);
    return;
  }
  const unsigned smax = (1u << s) - 1u, tmax = (1u << t) - 1u;
  MaskWalk walk(Mask);
  for (unsigned i = 0, j = 0; i < Count; ++i) {
    if (!walk.Next()) continue;
    unsigned v = ReadBits(src, j++, s, swap);
    if (s != t) v = v * tmax / smax;
    WriteBits(Target, i, t, v, t == 16 && s != 16 && swap);
  }
}

// Grey samples of 8 or 16 bits; an alpha sample of the source is skipped. No gamma: the palette carries it.
void TColorManager::RowGray(std::span<const void* const> Source, std::uint8_t* Target, unsigned Count,
                            std::uint8_t Mask) {
  const auto* src = static_cast<const std::uint8_t*>(Source[0]);
  const bool swap = FSourceOptions.Contains(CO::coNeedByteSwap);
  const unsigned step = FSourceOptions.Contains(CO::coAlpha) ? 2 : 1;
  if (FSourceBPS == 8 && FTargetBPS == 8 && Mask == 0xFF) {  // the common case a whole row at a time
    for (unsigned i = 0; i < Count; ++i) Target[i] = src[i * step];
    return;
  }
  MaskWalk walk(Mask);
  for (unsigned i = 0, j = 0; i < Count; ++i) {
    if (!walk.Next()) continue;
    unsigned v = ReadBits(src, j++ * step, FSourceBPS, swap);
    if (FSourceBPS == 16 && FTargetBPS == 8)
      v = To8(v);
    else if (FSourceBPS == 8 && FTargetBPS == 16)
      v = v * 65535u / 255u;
    WriteBits(Target, i, FTargetBPS, v, false);
  }
}

// Every colour source into RGB or BGR targets of 8 or 16 bits, interleaved or one plane per channel.
void TColorManager::RowColor(std::span<const void* const> Source, std::uint8_t* Target, unsigned Count,
                             std::uint8_t Mask) {
  const int channels = SchemeChannels(FSourceScheme);
  const bool planar = Source.size() > 1;
  if (planar && static_cast<int>(Source.size()) < channels)
    Error(u"Color conversion failed. Could not find a proper method.");
  const int sBytes = FSourceBPS / 8, tBytes = FTargetBPS / 8;
  const bool swap = FSourceOptions.Contains(CO::coNeedByteSwap);
  const bool gamma = FTargetOptions.Contains(CO::coApplyGamma);
  const bool sAlpha = FSourceOptions.Contains(CO::coAlpha), tAlpha = FTargetOptions.Contains(CO::coAlpha);
  const bool sBgr = IsBgrKind(FSourceScheme), tBgr = IsBgrKind(FTargetScheme);
  const bool direct = IsRgbKind(FSourceScheme) || IsBgrKind(FSourceScheme);
  const int tStep = (tAlpha ? 4 : 3) * tBytes;

  if (direct && !planar && sBytes == 1 && tBytes == 1 && Mask == 0xFF) {
    // 8-bit RGB(A) into 8-bit BGR(A), the common case, a whole row at a time: target byte c takes source byte
    // from[c]; alpha is copied when both carry it and left alone when only the target does.
    const auto* src = static_cast<const std::uint8_t*>(Source[0]);
    int from[3];
    for (int c = 0; c < 3; ++c) {
      const int k = tBgr ? 2 - c : c;
      from[c] = sBgr ? 2 - k : k;
    }
    const bool alpha = sAlpha && tAlpha;
    if (alpha && !gamma && channels == 4 && from[0] == 2 && from[1] == 1 && from[2] == 0)
      return RgbaToBgraRow(src, Target, Count);
    const std::uint8_t* g = FGammaTable.data();
    for (unsigned i = 0; i < Count; ++i, src += channels, Target += tStep) {
      if (gamma) {
        Target[0] = g[src[from[0]]], Target[1] = g[src[from[1]]], Target[2] = g[src[from[2]]];
      } else {
        Target[0] = src[from[0]], Target[1] = src[from[1]], Target[2] = src[from[2]];
      }
      if (alpha) Target[3] = src[3];
    }
    return;
  }

  auto sample = [&](unsigned pixel, int channel) -> unsigned {
    const auto* p = planar ? static_cast<const std::uint8_t*>(Source[channel]) + pixel * sBytes
                           : static_cast<const std::uint8_t*>(Source[0]) + (pixel * channels + channel) * sBytes;
    return ReadBits(p, 0, FSourceBPS, swap);
  };
  auto sample8 = [&](unsigned pixel, int channel) {
    unsigned v = sample(pixel, channel);
    return sBytes == 2 ? To8(v) : v;
  };
  // A value of `bytes` width into the target's width; colour samples through the gamma table when asked.
  auto put = [&](std::uint8_t* p, unsigned v, int bytes, bool colour) {
    if (colour && gamma) {
      v = FGammaTable[bytes == 2 ? To8(v) : v];
      bytes = 1;
    }
    if (bytes == 2 && tBytes == 1)
      v = To8(v);
    else if (bytes == 1 && tBytes == 2)
      v = v * 65535u / 255u;
    WriteBits(p, 0, FTargetBPS, v, false);
  };

  MaskWalk walk(Mask);
  std::uint8_t* out = Target;
  for (unsigned i = 0, j = 0; i < Count; ++i, out += tStep) {
    if (!walk.Next()) continue;
    const unsigned px = j++;
    unsigned rgb[3];
    int bytes = 1;
    if (direct) {
      for (int c = 0; c < 3; ++c) rgb[c] = sample(px, sBgr ? 2 - c : c);
      bytes = sBytes;
    } else if (FSourceScheme == CS::csCMYK) {
      const unsigned k = sample8(px, 3);
      for (int c = 0; c < 3; ++c) {
        const int v =
            255 - static_cast<int>(sample8(px, c)) - static_cast<int>(k) + static_cast<int>(sample8(px, c) * k / 255u);
        rgb[c] = static_cast<unsigned>(std::clamp(v, 0, 255));
      }
    } else if (FSourceScheme == CS::csCIELab) {
      double l = sample8(px, 0);
      if (FSourceOptions.Contains(CO::coLabByteRange)) l /= 2.55;
      double a = sample8(px, 1), b = sample8(px, 2);
      if (FSourceOptions.Contains(CO::coLabChromaOffset)) {
        a -= 128, b -= 128;
      } else {
        a = static_cast<std::int8_t>(a), b = static_cast<std::int8_t>(b);
      }
      // CIELab (D65 white) through XYZ into sRGB.
      auto finv = [](double f) { return f > 6.0 / 29 ? f * f * f : 3 * (6.0 / 29) * (6.0 / 29) * (f - 4.0 / 29); };
      const double fy = (l + 16) / 116, x = 0.95047 * finv(fy + a / 500), y = finv(fy),
                   z = 1.08883 * finv(fy - b / 200);
      const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                             0.0557 * x - 0.2040 * y + 1.0570 * z};
      for (int c = 0; c < 3; ++c) {
        const double v = std::clamp(lin[c], 0.0, 1.0);
        rgb[c] = Clamp8(255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055));
      }
    } else if (FSourceScheme == CS::csYCbCr) {
      const int y = static_cast<int>(sample8(px, 0)), cb = static_cast<int>(sample8(px, 1)),
                cr = static_cast<int>(sample8(px, 2));
      rgb[0] = Clamp8(y + FCrToRedTable[cr]);
      rgb[1] = Clamp8(y + FCbToGreenTable[cb] + FCrToGreenTable[cr]);
      rgb[2] = Clamp8(y + FCbToBlueTable[cb]);
    } else {  // PhotoYCC
      const double y = sample8(px, 0) * 1.3584, c1 = sample8(px, 1) - 156.0, c2 = sample8(px, 2) - 137.0;
      rgb[0] = Clamp8(y + 1.8215 * c2);
      rgb[1] = Clamp8(y - 0.4302726 * c1 - 0.9271435 * c2);
      rgb[2] = Clamp8(y + 2.2179 * c1);
    }
    for (int c = 0; c < 3; ++c) put(out + c * tBytes, rgb[tBgr ? 2 - c : c], bytes, true);
    if (sAlpha && tAlpha) put(out + 3 * tBytes, sample(px, 3), sBytes, false);
  }
}

// RGBA into BGRA: red and blue trade places, four bytes at a time.
LTR_WIDE_PIXEL_LOOP void RgbaToBgraRow(const std::uint8_t* Source, std::uint8_t* Target, unsigned Count) {
  for (unsigned i = 0; i < Count; ++i, Source += 4, Target += 4) {
    std::uint32_t p;
    std::memcpy(&p, Source, 4);
    p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
    std::memcpy(Target, &p, 4);
  }
}

LTR_WIDE_PIXEL_LOOP void RgbToOpaqueBgraRow(const std::uint8_t* Source, std::uint8_t* Target, unsigned Count) {
  for (unsigned i = 0; i < Count; ++i, Source += 3, Target += 4) {
    const std::uint32_t p = 0xFF000000u | std::uint32_t{Source[0]} << 16 | std::uint32_t{Source[1]} << 8 | Source[2];
    std::memcpy(Target, &p, 4);
  }
}

win::HPALETTE TColorManager::CreateColorPalette(std::span<const void* const> Data, TRawPaletteFormat DataFormat,
                                                unsigned ColorCount, bool RGB) {
  using PF = TRawPaletteFormat;
  const int format = static_cast<int>(DataFormat);
  const bool sixteen = format >= 4;
  const bool planes = DataFormat == PF::pfPlane8Triple || DataFormat == PF::pfPlane8Quad ||
                      DataFormat == PF::pfPlane16Triple || DataFormat == PF::pfPlane16Quad;
  const unsigned stride = DataFormat == PF::pfInterlaced8Quad || DataFormat == PF::pfInterlaced16Quad ? 4 : 3;
  if (Data.empty() || (planes && Data.size() < 3)) Error(u"Color conversion failed. Could not find a proper method.");
  const bool swap = FSourceOptions.Contains(CO::coNeedByteSwap);
  const bool gamma = FTargetOptions.Contains(CO::coApplyGamma);
  ColorCount = std::min(ColorCount, 256u);

  std::array<win::PALETTEENTRY, 256> colours{};
  for (unsigned i = 0; i < ColorCount; ++i) {
    unsigned v[3];
    for (int c = 0; c < 3; ++c) {
      const auto* base = static_cast<const std::uint8_t*>(Data[planes ? c : 0]);
      const unsigned index = planes ? i : i * stride + static_cast<unsigned>(c);
      unsigned s = ReadBits(base, index, sixteen ? 16 : 8, swap);
      if (sixteen) s = To8(s);
      v[c] = gamma ? FGammaTable[s] : s;
    }
    // Interleaved 8-bit data comes blue first unless RGB says otherwise.
    const bool reverse = !sixteen && !planes && !RGB;
    colours[i].peRed = static_cast<std::uint8_t>(v[reverse ? 2 : 0]);
    colours[i].peGreen = static_cast<std::uint8_t>(v[1]);
    colours[i].peBlue = static_cast<std::uint8_t>(v[reverse ? 0 : 2]);
  }

  std::vector<win::PALETTEENTRY> entries(colours.begin(), colours.begin() + ColorCount);
  if (FTargetBPS <= 8 && FTargetBPS != FSourceBPS && FSourceBPS <= 8) {
    // Rescaled indexes must find their colour: entry i takes the colour of source entry i * S / T.
    const unsigned s = (1u << FSourceBPS) - 1u, t = (1u << FTargetBPS) - 1u;
    entries.assign(t + 1, win::PALETTEENTRY{});
    for (unsigned i = 0; i <= t; ++i) entries[i] = colours[i * s / t];
  }
  std::vector<std::uint8_t> raw(sizeof(win::LOGPALETTE) + entries.size() * sizeof(win::PALETTEENTRY));
  auto* lp = reinterpret_cast<win::LOGPALETTE*>(raw.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<win::WORD>(entries.size());
  std::copy(entries.begin(), entries.end(), lp->palPalEntry);
  return win::CreatePalette(lp);
}

win::HPALETTE TColorManager::CreateGrayscalePalette(bool MinimumIsWhite) {
  const int entries = 1 << std::min(FTargetBPS * FTargetSPP, 8);
  const int step = 255 / std::max(entries - 1, 1);
  const bool gamma = FTargetOptions.Contains(CO::coApplyGamma);
  std::vector<std::uint8_t> raw(sizeof(win::LOGPALETTE) + entries * sizeof(win::PALETTEENTRY));
  auto* lp = reinterpret_cast<win::LOGPALETTE*>(raw.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<win::WORD>(entries);
  for (int i = 0; i < entries; ++i) {
    const int grey = i * step;
    const auto v = static_cast<std::uint8_t>(gamma ? FGammaTable[grey] : grey);
    lp->palPalEntry[MinimumIsWhite ? entries - 1 - i : i] = {v, v, v, 0};
  }
  return win::CreatePalette(lp);
}

}  // namespace skin
