#pragma once
// Work bitmaps and the pixel toolbox the skin painters share: creation and row access, copies, mixing one
// bitmap into another, filtered resampling, colour arithmetic, per-pixel colour filters and the image drawers
// used by image lists and glyph painters. A work bitmap is a 32-bit DIB (bytes blue, green, red, alpha; a TColor
// becomes a pixel by exchanging red and blue). Mixes use integer weights out of 256. Nothing here raises on bad
// geometry: empty or clipped runs draw nothing, and no write leaves the destination.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"

namespace skin {

using forms::TBitmap;
using forms::TCanvas;
using forms::TColor;
using forms::TPoint;
using forms::TRect;
using forms::TSize;

struct TCacheInfo;  // the parent's background behind a bitmap (library constants unit)
struct TsMaskData;  // a skin image record (skin data unit)

// ---- Creation and access -------------------------------------------------------------------------------------
// A new pf32bit DIB bitmap owned by the caller; a size the platform refuses gives a 0 x 0 bitmap.
TBitmap* NewBitmap32(int Width, int Height);
// For a caller that writes each pixel before it reads any: the pixels are not made white first.
TBitmap* NewBitmap32ToPaintWhole(int Width, int Height);
TBitmap* NewBitmap32ForRect(const TRect& R);  // negative extents count as 0
TBitmap* NewBitmap32OfSize(const TSize& Size);
TBitmap* NewBitmap32OfSize(const TPoint& Size);
TBitmap* NewBitmap32Like(TBitmap* Bmp);
TBitmap* NewBitmap32ForControl(forms::TControl* Control);
// Same size and pixel format as Bmp; the contents are not copied.
TBitmap* NewBitmapLike(TBitmap* Bmp);
void MakeBitmap32(TBitmap* Bmp);
// Dst takes Src's format and size, then its pixels.
void CopyBitmap(TBitmap* Dst, TBitmap* Src);
// A control's cache, just built: each run of alike rows is stored once (a plain look is mostly one row repeated).
// Its readers see the same pixels; writing across shared rows stores them all again.
void CompactCacheRows(TBitmap* Cache);
// Address of row 0 and the signed byte distance to the next row (0 for a single row); false without rows.
bool GetScanLineInfo(TBitmap* Bmp, std::uint8_t*& FirstLine, std::ptrdiff_t& Stride);
// Byte Channel (0 blue .. 3 alpha) of every pixel of Source into the same byte of Target (equal sizes).
void CopyBitmapChannel(TBitmap* Target, TBitmap* Source, int Channel);
// Between byte Channel of a 32-bit bitmap and the bytes of an 8-bit bitmap, in the direction asked.
void TransferByteChannel(TBitmap* Bmp32, TBitmap* Bmp8, int Channel, bool ToByteBitmap);
// A new icon (owned by the caller) with the bitmap as colour and an empty monochrome mask.
win::HICON BitmapToIcon(TBitmap* Bmp);
// Draws Icon stretched into R of the 32-bit Bmp. Icon drawing leaves the alpha of the pixels it paints undefined,
// so every pixel whose colour the icon changed becomes opaque, and the icon shows on a layered window.
void DrawIconOpaque(TBitmap* Bmp, const TRect& R, win::HICON Icon);

// ---- Mixing ----------------------------------------------------------------------------------------------------
// In the single-rectangle blends the source rectangle's Right and Bottom are inclusive (clamped to the source's
// last column and row, so 0, 0, Width, Height covers the bitmap exactly).
void BlendBitmapRect(TBitmap* Dst, TBitmap* Src, std::uint8_t Transparency, const TPoint& DstPoint,
                     const TRect& SrcRect);
// Source pixels whose value equals Key are skipped.
void BlendBitmapRectKeyed(TBitmap* Dst, int X, int Y, std::uint32_t Key, std::uint8_t Transparency,
                          const TRect& SrcRect, TBitmap* Src);
// Mixes by the source's alpha (scaled by Opacity); never lowers the destination's alpha.
void BlendBitmapRectAlpha(TBitmap* Dst, TBitmap* Src, const TRect& SrcRect, std::uint8_t Opacity,
                          const TPoint& DstPoint);
void BlendStretchedBitmapRect(TBitmap* Dst, int X, int Y, std::uint8_t Opacity, int SrcHeight, int SrcWidth, int SrcY,
                              int SrcX, TBitmap* Src, int NewHeight, int NewWidth);
void BlendBitmapRectOverCache(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, bool UseParent,
                              const TCacheInfo& CacheInfo, TBitmap* Src);
// The equal-size mixes do nothing when the sizes differ.
void BlendEqualBitmaps(TBitmap* First, TBitmap* Second, std::uint8_t Weight);
void CompositeEqualBitmaps(TBitmap* Dst, TBitmap* Src);
void BlendBitmapsInto(TBitmap* Out, TBitmap* A, TBitmap* B, std::uint16_t Weight, TBitmap* Mask);
// Non-key source pixels go to Dst at X, Y with alpha 255.
void CopyBitmapKeyed(TBitmap* Dst, TBitmap* Src, int X, TColor Key, int Y);

// ---- Resampling and drawing ------------------------------------------------------------------------------------
// Filters: 0 box, 1 triangle, 2 Hermite, 3 bell, 4 B-spline, 5 windowed sine, 6 Mitchell.
void SmoothStretchBitmap(TBitmap* Src, TBitmap* Dst, int NewWidth, int Filter, int NewHeight);
// What SmoothStretchBitmap makes of Src at NewWidth x NewHeight, a band of rows at a time: a large stretch never
// holds the whole result, and the pass across the source is made once for all bands. Src is read here; Rows may
// write into it.
class SmoothStretch {
 public:
  SmoothStretch(TBitmap* Src, int NewWidth, int Filter, int NewHeight);
  ~SmoothStretch();
  // Rows [FirstRow, FirstRow + Rows) of the result, the same pixels, into Dst (NewWidth x Rows).
  void Rows(TBitmap* Dst, int FirstRow, int Rows) const;

 private:
  struct Across;
  std::unique_ptr<Across> across_;  // null: nothing to stretch
};
// A bordered image from S of Src into D of Dst: corners copied, sides and centre tiled or stretched. SideModes
// holds a stretch flag per side in bit 0 of each field; Outer and Inner hold border widths.
void CopyBitmapNineSlice(TBitmap* Dst, TBitmap* Src, const TRect& D, bool PaintCentre, bool StretchCentre,
                         const TRect& SideModes, const TRect& Inner, const TRect& Outer, const TRect& S);
void DrawBitmapOnCanvas(TCanvas* Canvas, TBitmap* Bitmap, const TRect& Rect, bool Reflection);

// ---- Colour arithmetic -----------------------------------------------------------------------------------------
std::uint32_t SwapRedBlue(std::uint32_t Value);
std::uint32_t MixColorsWeighted(std::uint32_t C1, std::uint32_t C2, std::uint8_t W);
std::uint32_t AverageColorsRGB(std::uint32_t C1, std::uint32_t C2);
std::uint32_t AdjustColorBrightness(std::uint32_t Value, int Amount);
std::uint32_t SaturateColor(int Amount, std::uint32_t Value);
std::uint32_t AdjustColorSaturation(std::uint32_t Value, int Amount);
// The saturation amount (-255..255) of a saturation given in percent, as the skin manager and the controls' skin data
// hold it. Every filter of a control (its background, its cache, its colours, its text) and the manager's own
// setting take it from here: the percent passed as the amount would filter at two fifths of the strength, and one
// control would show its background and its text at different strengths.
int SaturationAmount(int Percent);
// HSV hue rotation by Angle degrees of a pixel-order value (byte 2 red).
std::uint32_t RotateHue(int Angle, std::uint32_t Value);
TColor ShiftColorHue(int Angle, TColor Color);
std::uint32_t ApplyToneColor(std::uint32_t Value, std::uint32_t Tone);

// ---- Bitmap filters --------------------------------------------------------------------------------------------
using TPixelProc = void (*)(std::uint32_t& Pixel, int Param);
// PixelProc over every pixel; with a Key other than clNone, pixels equal to Key (in pixel order) are skipped.
void FilterBitmapPixels(TBitmap* Bitmap, TPixelProc PixelProc, int Param, TColor Key = forms::clNone);
void BrightnessPixelFilter(std::uint32_t& Pixel, int Param);
void SaturationPixelFilter(std::uint32_t& Pixel, int Param);
void HuePixelFilter(std::uint32_t& Pixel, int Param);
void TonePixelFilter(std::uint32_t& Pixel, int Param);
void OpaquePixelFilter(std::uint32_t& Pixel, int Param);
void GrayscaleBitmap(TBitmap* Bitmap);
void GrayscaleBitmapKeyed(TBitmap* Bitmap, std::uint32_t Key);
void BlendBitmapWithColor(TBitmap* Bitmap, std::uint8_t W, TColor Color);
void TintByMask(TBitmap* Bitmap, TBitmap* Mask, TColor Color);
void TintRectRounded(TBitmap* Bitmap, const TRect& Rect, int Percent, int Radius, int EdgeWidth, TColor Color);
void ColorizeByBrightness(TBitmap* Dst, TBitmap* Src, const TPoint& Point, TColor Color1, TColor Color2);

// ---- Image drawers ---------------------------------------------------------------------------------------------
// A 32-bit image with alpha; BlendPercent is a transparency in per cent, Tone a colour tone or clNone.
void BlendImageRect(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, bool Reflection, int BlendPercent,
                    TColor Tone, bool UseParent, const TCacheInfo& CacheInfo, TBitmap* Src);
// An image whose mask lies half the skin image's height below it.
void BlendMaskedImage(const TRect& DstRect, const TRect& SrcRect, TBitmap* Dst, const TsMaskData& SkinImage,
                      bool UseParent, const TCacheInfo& CacheInfo, TBitmap* Src);
void CopyKeyedOverCache(TBitmap* Dst, TBitmap* Src, int X, bool UseParent, const TCacheInfo& CacheInfo, TColor Key,
                        const TRect& SrcRect, int Y);
void BlendKeyedRect(TBitmap* Dst, TBitmap* Src, int X, std::uint8_t Weight, TColor Key, const TRect& SrcRect, int Y);
void PaintReflection(TBitmap* Dst, TBitmap* Src, const TPoint& Pos, int Transparency, TColor Key, const TRect& SrcRect);
// One frame of a strip of Count glyph frames.
void PaintStripGlyph(TBitmap* Src, TBitmap* Dst, const TRect& Rect, bool Reflection, int Index, int Transparency,
                     int Kind, bool UseFrames, int Count);
// Answers whether a default skin manager exists with its standard glyph order switched off; registered by the
// skin manager. Without one, glyph strips use their first frames.
using TAltGlyphOrderQuery = bool (*)();
extern TAltGlyphOrderQuery AltGlyphOrderQuery;
// Image with a mask below it <-> 32-bit image with alpha; new bitmaps owned by the caller, nil when empty.
TBitmap* UnpackMaskedImage(TBitmap* Bitmap, const TRect& Rect);
TBitmap* PackMaskedImage(TBitmap* Bitmap);

}  // namespace skin
