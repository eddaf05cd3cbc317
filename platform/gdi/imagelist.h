#pragma once
// Image lists: equally sized images kept in step by index, each with an optional mask, drawn as a unit.
// A minimal set of the platform's ImageList_* calls; images live in one 32-bit DIB strip (left to right) and
// the masks in a monochrome strip beside it.
#include "platform/gdi/gdi.h"
#include "platform/rtl/streams.h"

namespace win {

constexpr UINT ILC_MASK = 0x1, ILC_COLOR = 0x0, ILC_COLORDDB = 0xFE, ILC_COLOR4 = 0x4, ILC_COLOR8 = 0x8,
               ILC_COLOR16 = 0x10, ILC_COLOR24 = 0x18, ILC_COLOR32 = 0x20;
constexpr UINT ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1, ILD_BLEND25 = 0x2, ILD_FOCUS = 0x2, ILD_BLEND50 = 0x4,
               ILD_SELECTED = 0x4, ILD_BLEND = 0x4, ILD_MASK = 0x10, ILD_IMAGE = 0x20;
constexpr COLORREF CLR_HILIGHT = CLR_DEFAULT;

struct IMAGEINFO {
  HBITMAP hbmImage = nullptr;  // the list's own strips: not to be deleted or selected by the caller
  HBITMAP hbmMask = nullptr;
  int Unused1 = 0, Unused2 = 0;
  RECT rcImage;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);  // removes every image
// The image's pixels are copied; with a mask, masked pixels (mask bit 1) become black in the stored image.
// Images wider than the list add one image per width; the result is the first new index, -1 on failure.
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// The mask is made from the pixels equal to `maskColor`.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask);
// i = -1 adds the icon; the result is the index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST himl, HICON icon) { return ImageList_ReplaceIcon(himl, -1, icon); }
BOOL ImageList_Remove(HIMAGELIST himl, int i);  // i = -1 removes all
inline BOOL ImageList_RemoveAll(HIMAGELIST himl) { return ImageList_Remove(himl, -1); }
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clr);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// Draws image i: with a mask and ILD_TRANSPARENT (or a CLR_NONE background) the masked pixels are left alone,
// else they get the background colour; 32-bit images with alpha are blended by it; ILD_MASK draws the mask.
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style);
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info);
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);
// A list in a stream, as window descriptions keep it: the platform's 28-byte header (magic "IL", version 0x101,
// image count, capacity, growth, cx, cy, background, flags, four overlay indexes) and then, in this stand-in, the
// images' 32-bit pixels and, for a masked list, one mask byte per pixel. The stream takes the place of the
// platform's IStream. ImageList_Read gives nullptr for a stream that holds no such list; a short stream raises
// the stream's read error.
BOOL ImageList_Write(HIMAGELIST himl, rtl::TStream* stream);
HIMAGELIST ImageList_Read(rtl::TStream* stream);

}  // namespace win
