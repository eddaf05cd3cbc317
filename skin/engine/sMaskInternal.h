#pragma once
// What the units of the skin data (sMaskData.cpp and the sMask*.cpp beside it) share among themselves: names of the
// options, small helpers of the records, and the routines one unit makes for the others. Not for use elsewhere.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "skin/engine/sMaskData.h"
#include "skin/paint/acPNG.h"

namespace skin::maskdata {

inline const String kGlobalInfo = u"GLOBALINFO";

inline int Ord(TacPaletteColors C) { return static_cast<int>(C); }

inline bool IsEmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

inline bool Contains(const String& Text, const char16_t* Part) { return Text.find(Part) != String::npos; }

// Mask halves: a damaged descriptor may say a mask type of -1; such an image is taken as one frame of its whole
// height instead of dividing by zero.
// A mask type past any real one (up to the largest number a field holds) is bounded rather than overflowing.
inline int HalfDivisor(int MaskType) { return MaskType >= 0 ? std::min(MaskType, INT_MAX - 1) + 1 : 1; }

// A skin file by name (sMaskFiles.cpp).
String SkinFilePath(const String& SkinPath, const String& Name);
// A 64-bit integer text as a colour with alpha in its top byte; an empty or bad text gives Default.
TColor ReadColor64(const TMemIniFile& Ini, const String& Section, const String& Key, TColor Default);

// Pixels (sMaskScaling.cpp).
// A new 32-bit bitmap holding the W x H block of Src at (X, Y); parts outside Src stay 0.
TBitmap* CopyBlock(TBitmap* Src, int X, int Y, int W, int H);
// Copies all of Src into Dst at (X, Y), clipped to Dst.
void PutBlock(TBitmap* Dst, TBitmap* Src, int X, int Y);
// Resampled copy of Src at W x H (a 1-pixel source cannot be filtered and is repeated).
TBitmap* Resampled(TBitmap* Src, int W, int H, int Filter);
// Drawn shadows and blurs take their sizes from the options, scaled to the PPI. Skins use a few dozen pixels; the
// limit keeps a damaged or hostile value from asking for a bitmap of megabytes per section.
constexpr int kMaxShadowExtent = 128;
inline int ShadowExtent(int Value) { return std::clamp(Value, 0, kMaxShadowExtent); }
// The pixels Used pixels of a skin's pictures leave to the others at PPI.
std::uint64_t RoomAt(int PPI, std::uint64_t Used);

// Image files (sMaskImages.cpp, the JPEG decoder in sMaskJpeg.cpp).
enum class ImageKind { None, Bmp, Jpeg, Png };
ImageKind KindOfName(const String& FileName);
// The pixels the header of an image states, told before any pixel is made; 0 when the data is too short to say
// (left to the reader).
std::uint64_t StatedPixels(ImageKind Kind, const std::uint8_t* Data, std::size_t Size);
// The stream's image as a 32-bit bitmap; nil when it cannot be read, with Fault telling why (left alone for a file
// that is not there). Stream nil: the file FileName, read whole only when it is within a skin file's size. An image
// stating more than Allowed pixels, the room left to the skin's pictures, is not decoded. Finish is given every row
// of the picture made: by the decoder as it writes a row where it can, else afterwards.
TBitmap* ReadImage(ImageKind Kind, const String& FileName, rtl::TStream* Stream,
                   std::optional<TacSkinFault>* Fault = nullptr, std::uint64_t Allowed = kMaxSkinTotalPixels,
                   const TPixelRowFn& Finish = {});
[[noreturn]] void Refuse(const String& FileName, TacSkinFault Fault, const String& Detail = String());
// Decodes a JPEG with the fastest settings straight into the rows of a 32-bit opaque bitmap made in Out, through
// the one-row buffer Row. TooLarge tells an image of more pixels than a skin picture, refused from its header.
bool DecodeJpegInto(const unsigned char* Data, std::size_t Size, std::unique_ptr<TBitmap>& Out,
                    std::vector<unsigned char>& Row, bool& TooLarge);

// Chains of parents (sMaskOptions.cpp walks the options' sections, sMaskData.cpp the loaded ones). The rule of every chain of parents: sections from Start on, nearest first, each once and at most kMaxParentDepth
// of them; a section with no next one ends the chain, and so does one met before, which closes a loop. Place is
// Start's place in the chain; Next(S) gives the section after S and how many places on it lies: more than one when
// the step passes over sections a walk does not list, which count toward the depth all the same. See(S) is told each
// section of the chain in turn.
struct ChainStep {
  int section;  // -1 for none
  std::size_t places;
};
constexpr bool WithinDepth(std::size_t Place) { return Place < kMaxParentDepth; }
template <class NextOf, class SeeOf>
void WalkChain(int Start, std::size_t Place, NextOf&& Next, SeeOf&& See) {
  // Each section met sets a bit of its number, so that the sections met are searched only when its bit was set.
  std::array<int, kMaxParentDepth> met;
  std::size_t count = 0;
  std::uint64_t bits = 0;
  for (int s = Start; s >= 0 && WithinDepth(Place);) {
    const std::uint64_t bit = std::uint64_t{1} << (s & 63);
    if ((bits & bit) && std::find(met.begin(), met.begin() + count, s) != met.begin() + count) break;
    bits |= bit;
    met[count++] = s;
    See(s);
    const ChainStep next = Next(s);
    s = next.section;
    Place += next.places;
  }
}

// Image values (sMaskDescriptors.cpp). ScaledImageValue, given Key's own value in S when the caller has found it
// already (nil: looked up).
const std::u16string_view* ScaledVariant(const TMemIniFile::Section* S, std::u16string_view Key, int Step, int PPI,
                                         int& SourcePPI, const std::u16string_view* Own);
// The same, the key itself looked at first at the standard density (the step the search starts at), in line: its own
// value when it has one.
inline const std::u16string_view* ScaledValue(const TMemIniFile::Section* S, std::u16string_view Key, int Step, int PPI,
                                              int& SourcePPI, const std::u16string_view* Own) {
  if (Step <= 0 && PPI <= acScalePPI[0] && Own && !Own->empty()) {
    SourcePPI = acScalePPI[0];
    return Own;
  }
  return ScaledVariant(S, Key, Step, PPI, SourcePPI, Own);
}

// The common sections text: comments dropped, blanks removed from every other line (sMaskOptions.cpp).
std::unique_ptr<TMemIniFile> CommonIni(rtl::TStrings* Text);

}  // namespace skin::maskdata
