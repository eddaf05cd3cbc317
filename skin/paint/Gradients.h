#pragma once
// Multi-point colour gradients given as text in a skin's options (plain ramps, ramps over a texture, four corners
// and a centre, and alpha ramps through GDI+), the rounded shadow bitmaps under windows and popups, and the side
// shadow of panels.
#include <cstdint>

#include "platform/forms/graphics.h"
#include "skin/paint/sConst.h"

namespace skin {

// Mode flags of gradient points. The two lowest bits of the first point give the kind of the whole array.
constexpr int gmVertical = 0, gmHorizontal = 1, gmCorners = 2, gmNone = 3, gmKindMask = 3;
constexpr int gmUseAlpha = 16;    // the point's alpha byte counts
constexpr int gmArrayAlpha = 32;  // on the first point: some point has gmUseAlpha

// The platform's GradientFill, bound from msimg32.dll at start; nil when the library lacks it.
using TGradientFillProc = win::BOOL (*)(win::HDC, const win::TRIVERTEX*, win::ULONG, const void*, win::ULONG,
                                        win::ULONG);
extern TGradientFillProc GradientFillProc;
// Binds GradientFill at library start and lets the library go at the end.
void StartGradients();
void StopGradients();

// Points from a gradient text: "c;x;share;mode;x;..." ending in "0" (old form, five fields a point) or
// "c;percent;mode;...;<count letter>" (new form, three fields a point, "A" for one point). A text with a field
// that is not a number, or with fewer fields than its point count needs, gives no points: one bad gradient in a
// skin leaves that section without a gradient instead of stopping the skin's loading.
void ParseGradArray(const String& Text, TsGradArray& Points);
void PaintGradArray(TBitmap* Bmp, const TRect& R, const TsGradArray& Points);
// A vertical or horizontal gradient mixed with TextureRect of TextureBmp (the whole bitmap when empty) tiled from
// the bitmap's origin; TextureShare (0..255) is the texture's weight, Alpha the pixels' alpha.
void PaintGradientOverTexture(TBitmap* Bmp, const TRect& R, const TsGradArray& Points, std::uint8_t Alpha,
                              std::uint8_t TextureShare, const TRect& TextureRect, TBitmap* TextureBmp);
// A rounded rectangle of Radius whose edge fades out, moved down by Offset; Mode 0 premultiplied colour with alpha,
// Mode 1 a grey mask on white. New bitmap owned by the caller.
TBitmap* CreateShadowBitmap(TColor Color, int Radius, int Offset, int Mode, int Blur, int ExtraWidth, int ExtraHeight);
// Fills Bmp with Color (alpha in the top byte) fading to transparent away from Side.
void PaintSideShadow(TBitmap* Bmp, TColor Color, TacSide Side);
// Stores Value in N consecutive integers (nothing for N below 1).
void FillIntegers(void* P, int N, int Value);

}  // namespace skin
