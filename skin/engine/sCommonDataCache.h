#pragma once
// Routines of the per-control skin data that serve the painting code of every skinned control: the control's
// cache bitmap kept in the form the painters need and copied to the screen without painting over child windows,
// the transparent corners of a skin border cut out of window regions, the control's colour filters, whether a
// section lets its parent show through, and the hover glow around a control.
#include "platform/forms/controls.h"
#include "skin/engine/sCommonData.h"

namespace skin {

// The cache exists, is a 32-bit DIB and has the owner's size.
void PrepareCacheBitmap(TsCommonData* Data);
// The part Src of the cache into ClipRect of DC, with the control's children that cover it clipped out (their
// bounds moved by OffsetX, OffsetY); RefreshCorners repaints the see-through border corners first.
void CopyCacheExcludingChildren(forms::TWinControl* Control, TsCommonData* Data, const TRect& Src,
                                const TRect& ClipRect, win::HDC DC, bool RefreshCorners, int OffsetX = 0,
                                int OffsetY = 0);
// The same for the child windows of a raw window; of a group-box child only its frame is clipped out.
void CopyCacheExcludingChildWnds(win::HWND Wnd, TsCommonData* Data, const TRect& Src, const TRect& ClipRect,
                                 win::HDC DC, bool RefreshCorners, int OffsetX = 0, int OffsetY = 0);
// The bitmap's rectangle (one less in both directions) less the transparent corner runs of the section's border
// image, which are cleared in the bitmap; 0 without a border image. The caller owns the region.
win::HRGN MakeCornersRegion(int Index, TBitmap* Bitmap, TacSkinData* SkinData);
// Tone (for button kinds the given one), hue and saturation filters of the data, then the transparent corners.
void ApplyColorFilters(TBitmap* Bitmap, TsCommonData* Data, TColor ColorTone, int CornerState);
// Whether the section shows its parent in that state.
bool SectionIsTransparent(TsSkinManager* Manager, int Index, int State, forms::TControl* Control);
bool IsTransparentState(TsCommonData* Data, int State);
// Whether the data's section mixes any of its parent into that state (a Transparency other than 0): a control
// so drawn needs its background rebuilt when it moves over the parent.
bool StateBlendsParent(TsCommonData* Data, int State);
int GetMaxBorderWidth(TsCommonData* Data);
bool ContentShiftsOnClick(int Index, TacSkinData* SkinData);
// Shows or hides the glow window around the control (SkinIndex below 0: the data's own section).
void UpdateHoverGlow(TsCommonData* Data, bool KeepShown, win::HWND Wnd, std::uint8_t Alpha, bool Animate,
                     int SkinIndex = -1);
// Whether the cursor is really inside the control (not over another window covering it).
bool MouseInControlArea(TsCommonData* Data);

// Deliberate: windows out of view, one rule for every skinned window: a window wholly out of view keeps no picture and
// paints nothing, where keeping each picture and painting whenever asked would be the plain course. The console's tile
// box holds a tile for each device the controller relays (up to 99), and one tile's three pictures (frame, caption
// strip, grid) take 0.85 MB at 96 PPI: kept for every tile they would come to about 84 MB, and four times that at 192
// PPI, for pictures nobody sees. With the rule skinned memory grows with what shows. Nothing visible changes: what
// comes into view is painted then. Applied by PrepareCacheBitmap, the scroll box's scroll (sScrollBox.cpp), the frame's
// paint (sFrameAdapter.cpp) and the edit handler's frame (acEditWnd.cpp).
//
// Drops the cached faces of the window and of every window in it that lies wholly out of view (scrolled out of
// the client area of a window it is in): a face nobody can see is made again when it is next painted or asked for
// as a background.
void DropCachesOutOfView(win::HWND Wnd);
// Whether no pixel of the window can be seen: its rectangle cut by the client area of each window it lies in, up to
// its top-level window, is empty.
bool WndOutOfView(win::HWND Wnd);

// Registers these routines with the per-control skin data.
void StartCommonDataCache();

}  // namespace skin
