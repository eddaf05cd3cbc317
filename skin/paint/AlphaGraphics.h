#pragma once
// Small pixel routines on 32-bit work bitmaps (bytes blue, green, red, alpha; colours straight unless
// premultiplied for a layered-window update). All are stateless free functions; every one does nothing on a
// bitmap without rows. Rectangles exclude Right and Bottom unless a routine says otherwise.
#include <cstdint>

#include "platform/forms/graphics.h"

namespace skin {

using forms::TBitmap;
using forms::TColor;
using forms::TPoint;
using forms::TRect;

// The pixels of R clipped to the bitmap become Color (an RGB TColor, no system colours) with alpha Alpha.
void FillColorRect(TBitmap* Bmp, const TRect& R, TColor Color, std::uint8_t Alpha);
// Four opaque strips of the given widths along the inside of R.
void FillColorFrame(TBitmap* Bmp, const TRect& R, int Left, int Top, int Right, int Bottom, TColor Color);
// Outer minus Inner, as four strips.
void FillColorAround(TBitmap* Bmp, const TRect& Outer, const TRect& Inner, std::uint8_t Alpha, TColor Color);
// Sets the alpha byte of the pixels of R; with a Key other than clNone, pixels whose whole 32-bit value equals
// Key keep theirs.
void FillAlphaRect(TBitmap* Bmp, const TRect& R, std::uint8_t Alpha, std::uint32_t Key = forms::clNone);
// Mixes Color into the colour channels: c = (c*Weight + colour*(255-Weight)) div 256. Right and Bottom are
// inclusive (and clamped to the last column and row), alpha is untouched.
void BlendColorRect(TBitmap* Bmp, const TRect& R, std::uint8_t Weight, TColor Color);
// Moves every colour channel Percent per cent of the way to Color; alpha becomes Alpha.
void TintRectToColor(TBitmap* Bmp, const TRect& R, TColor Color, std::uint8_t Alpha, int Percent);
void PremultiplyBitmap(TBitmap* Bmp);
// Premultiplies colours by alpha ((c*A) div 256; 0x00FFFFFF becomes 0). Without desktop composition, near-white
// pixels are capped at 244. R must lie inside the bitmap.
void PremultiplyRect(TBitmap* Bmp, const TRect& R);
// PremultiplyRect's work on one run of pixels, for a caller that has the rows at hand as it makes them; Cap is
// PremultiplyCaps(), whether near-white is capped now.
void PremultiplyRow(std::uint32_t* Row, int Count, bool Cap);
bool PremultiplyCaps();

// Single pixels, no bounds check.
std::uint32_t GetPixel32(TBitmap* Bmp, int X, int Y);
void SetPixel32(TBitmap* Bmp, int X, int Y, std::uint32_t Pixel);
inline void PutPixel32(TBitmap* Bmp, int X, int Y, std::uint32_t Pixel) { SetPixel32(Bmp, X, Y, Pixel); }

// Copies Src pixels from P into R of Dst where the key is magenta. ImageIndex -1 takes the key from Dst itself
// (whose alpha is cleared over the block); otherwise from a corner of skin image ImageIndex of SkinData (a skin
// data object of the engine; anything else does nothing). Corner: 14 top-right, 16 bottom-left, 17 bottom-right,
// else top-left. The block is clipped to both bitmaps.
void CopyKeyedPixels(TBitmap* Dst, TBitmap* Src, const TRect& R, int Corner, rtl::TObject* SkinData, int ImageIndex,
                     const TPoint& P);
// A bitmap with no alpha anywhere gets alpha 255 on every pixel that differs from its bottom-left pixel.
void SetAlphaFromCornerKey(TBitmap* Bmp);
// A new icon (owned by the caller) from a 32-bit bitmap with an 8-bit mask of 255 - alpha.
win::HICON CreateIconFromBitmap32(TBitmap* Bmp);

std::uint32_t ByteSwap32(std::uint32_t Value);
// Reverses the bytes of each of N 32-bit words in place (N >= 1).
void ByteSwap32Array(std::uint32_t* P, int N);

}  // namespace skin
