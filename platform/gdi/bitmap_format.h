#pragma once
// Describing DIBs from BITMAPINFO records, shared by the bitmap calls, icons and image files.
#include <memory>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

// Fills size, depth, row order, stride, masks and colour table of `b` from a BITMAPINFO (no pixel storage).
// False for anything the platform would refuse: bad sizes, depths, compressions, or more than 512 MB.
bool DescribeDib(const BITMAPINFO* bmi, UINT usage, const DC* dc, BitmapObject& b);
// Bytes of a BITMAPINFO: header, masks and colour table (RGBQUADs, or WORD palette indices for DIB_PAL_COLORS).
std::size_t InfoSize(const BITMAPINFO& bmi, UINT usage);
// The colour table GetDIBits uses when converting to an indexed depth from a deeper bitmap.
std::vector<RGBQUAD> DefaultColorTable(int bitCount);
// Gives a described bitmap its first storage: white (alpha 0 at 32 bits), index 0 for indexed depths; unless not
// `fill`, when it holds what the storage held before.
void FillNewStorage(BitmapObject& b, bool fill = true);
// A second bitmap with the same description and pixels (one copy of the storage), under its own handle.
HBITMAP CloneBitmap(const BitmapObject& b);
// Puts a described bitmap in the handle table (allocating storage if it has none).
HBITMAP AddBitmap(std::unique_ptr<BitmapObject> b);

}  // namespace win::gdi
