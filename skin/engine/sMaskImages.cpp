// The skin's picture files and its master bitmap: their kinds, the pixels their headers state, and their reading.
#include "skin/engine/sMaskData.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/strings.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sMaskInternal.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/acPNG.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using namespace maskdata;

void MakeAlphaOpaque(TBitmap* Bmp) {
  if (!Bmp || Bmp->PixelFormat() == forms::TPixelFormat::pf32bit) return;
  MakeBitmap32(Bmp);
  PixelRows d;
  if (!d.Open(Bmp)) return;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      std::uint32_t& p = d.At(x, y);
      p = (p & 0xFFFFFF) == acTransparentColor ? acTransparentColor : (p | 0xFF000000u);
    }
}

namespace {
std::uint32_t ReadBE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t ReadLE(const std::uint8_t* p, int Bytes) {
  std::uint32_t v = 0;
  for (int i = Bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
std::uint64_t Side(std::uint32_t Stored) { return Stored > INT32_MAX ? 0x100000000ull - Stored : Stored; }

// The sides of a JPEG image from its first frame header, found by walking the segments before it.
std::uint64_t JpegPixels(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) return 0;
  std::size_t i = 2;
  while (i + 4 <= Size && Data[i] == 0xFF) {
    const std::uint8_t marker = Data[i + 1];
    if (marker == 0xFF) {  // a fill byte
      ++i;
      continue;
    }
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame)
      return i + 9 <= Size ? std::uint64_t(Data[i + 5] << 8 | Data[i + 6]) * (Data[i + 7] << 8 | Data[i + 8]) : 0;
    if (marker == 0xDA) return 0;  // a scan before any frame
    i += 2 + (std::size_t(Data[i + 2]) << 8 | Data[i + 3]);
  }
  return 0;
}

std::vector<unsigned char> StreamData(rtl::TStream* Stream) {
  std::vector<unsigned char> data;
  const rtl::Int64 size = Stream->Size() - Stream->Position();
  if (size <= 0) return data;
  data.resize(static_cast<std::size_t>(size));
  data.resize(static_cast<std::size_t>(Stream->Read(data.data(), static_cast<int>(size))));
  return data;
}
}  // namespace

namespace maskdata {

ImageKind KindOfName(const String& FileName) {
  const String upper = rtl::UpperCase(FileName);
  if (Contains(upper, u".BMP")) return ImageKind::Bmp;
  if (Contains(upper, u".JPG") || Contains(upper, u".JPEG")) return ImageKind::Jpeg;
  if (Contains(upper, u".PNG")) return ImageKind::Png;
  return ImageKind::None;
}

std::uint64_t StatedPixels(ImageKind Kind, const std::uint8_t* Data, std::size_t Size) {
  std::uint64_t width = 0, height = 0;
  if (Kind == ImageKind::Png && Size >= 24) {
    width = ReadBE32(Data + 16);
    height = ReadBE32(Data + 20);
  } else if (Kind == ImageKind::Bmp && Size >= 26) {
    if (ReadLE(Data + 14, 4) == 12) {  // the old core header: 16-bit sides
      width = ReadLE(Data + 18, 2);
      height = ReadLE(Data + 20, 2);
    } else {  // the sides are signed: a negative height is a top-down image
      width = Side(ReadLE(Data + 18, 4));
      height = Side(ReadLE(Data + 22, 4));
    }
  } else if (Kind == ImageKind::Jpeg) {
    return JpegPixels(Data, Size);
  }
  return width * height;
}

TBitmap* ReadImage(ImageKind Kind, const String& FileName, rtl::TStream* Stream, std::optional<TacSkinFault>* Fault,
                   std::uint64_t Allowed, const TPixelRowFn& Finish) {
  auto fail = [&](TacSkinFault F) -> TBitmap* {
    if (Fault) *Fault = F;
    return nullptr;
  };
  if (Kind == ImageKind::None) return fail(TacSkinFault::sfBadImage);
  rtl::TMemoryStream file;
  if (!Stream) {
    const TacFileRead read = ReadSkinFile(FileName, file);
    if (read == TacFileRead::frMissing) return nullptr;
    if (read != TacFileRead::frRead) return fail(FaultOfRead(read));
    Stream = &file;
  }
  // Images come from a skin file or a packed entry, both whole in memory: they are decoded where they lie.
  auto* memory = dynamic_cast<rtl::TCustomMemoryStream*>(Stream);
  std::vector<unsigned char> copied;
  if (!memory) {
    Stream->SetPosition(0);
    copied = StreamData(Stream);
  }
  const auto* data = memory ? static_cast<const std::uint8_t*>(memory->Memory()) : copied.data();
  const std::size_t size = memory ? static_cast<std::size_t>(memory->Size()) : copied.size();
  const std::uint64_t stated = StatedPixels(Kind, data, size);
  if (stated > kMaxSkinImagePixels) return fail(TacSkinFault::sfImageTooLarge);
  if (stated > Allowed) return fail(TacSkinFault::sfTooManyPixels);
  std::unique_ptr<TBitmap> bmp;
  bool finished = false;
  try {
    Stream->SetPosition(0);
    switch (Kind) {
      case ImageKind::Bmp:
        bmp = std::make_unique<TBitmap>();
        bmp->LoadFromStream(Stream);
        break;
      case ImageKind::Jpeg: {
        std::vector<unsigned char> row;
        bool tooLarge = false;
        if (size == 0 || !DecodeJpegInto(data, size, bmp, row, tooLarge)) {
          if (tooLarge) return fail(TacSkinFault::sfImageTooLarge);
          bmp.reset();
        }
        break;
      }
      default:
        bmp = std::make_unique<TBitmap>();
        finished = LoadBitmapFromPngStream(bmp.get(), Stream, Finish);
        break;
    }
  } catch (const rtl::Exception&) {
    return fail(TacSkinFault::sfBadImage);
  }
  if (!bmp || bmp->Width() <= 0 || bmp->Height() <= 0) return fail(TacSkinFault::sfBadImage);
  MakeAlphaOpaque(bmp.get());
  PixelRows d;
  if (Finish && !finished && d.Open(bmp.get()))
    for (int y = 0; y < d.height; ++y) Finish(d.Row(y), d.width);
  return bmp.release();
}

}  // namespace maskdata

TBitmap* LoadImageFile(const String& FileName, rtl::TStream* Stream) {
  return ReadImage(KindOfName(FileName), FileName, Stream);
}

namespace maskdata {
[[noreturn]] void Refuse(const String& FileName, TacSkinFault Fault, const String& Detail) {
  throw ESkinRefused(TacSkinRefusal{FileName, Fault, Detail});
}
}  // namespace maskdata

bool LoadSkinImageFile(TsMaskData& Mask, const String& FileName, rtl::TStream* Stream, TacSkinData* Data,
                       TacSkinDataOwner* Owner, bool KeepColors, const String& Source) {
  Mask.Bmp = nullptr;
  // A picture of a kind the skin format has no reader for is left out, as a missing one is: the rest of the skin
  // loads.
  const ImageKind kind = KindOfName(FileName);
  if (kind == ImageKind::None) return false;
  const String path = Stream ? FileName : SkinFilePath(Owner ? Owner->SkinInfo().SkinPath : String(), FileName);
  const auto refuse = [&](TacSkinFault Fault) {
    Stream ? Refuse(Source.empty() ? FileName : Source, Fault, FileName) : Refuse(path, Fault);
  };
  const std::uint64_t used = Data ? Data->PicturePixels : 0;
  std::optional<TacSkinFault> fault;
  // PNG images carry alpha; they are premultiplied for the painters unless brightness does it later.
  TPixelRowFn premultiply;
  if (Contains(rtl::UpperCase(FileName), u".PNG") && (!Owner || Owner->SkinBrightness() <= 0) &&
      Mask.ImgType != TacImgType::itisaBorder)
    premultiply = [cap = PremultiplyCaps()](std::uint32_t* Row, int Width) { PremultiplyRow(Row, Width, cap); };
  std::unique_ptr<TBitmap> bmp(ReadImage(kind, path, Stream, &fault, RoomAt(Mask.MulPPi, used), premultiply));
  if (fault) refuse(*fault);
  if (!bmp) return false;
  Mask.R = TRect{0, 0, bmp->Width(), bmp->Height()};
  Mask.Width = bmp->Width();
  Mask.Height = bmp->Height();
  // The picture for another density is counted before it is made: one past the bounds is refused without it.
  if (Mask.MulPPi != Mask.DivPPI)
    if (const auto past = PictureFault(ScaledImagePixels(Mask, bmp.get()), Mask.MulPPi, used)) refuse(*past);
  Mask.Bmp = bmp.release();
  if (Mask.MulPPi != Mask.DivPPI) {
    const TColor keyFill =
        Owner ? Owner->SkinPalette()[Ord(TacPaletteColors::pcMainColor)] : static_cast<TColor>(0xFFFFFF);
    ScaleSkinImage(Mask, Owner ? Owner->SkinMasterBitmap() : nullptr,
                   KeepColors || Mask.ImgType == TacImgType::itisaTexture || Mask.ImgType == TacImgType::itisaPngGlyph,
                   keyFill);
  }
  if (Data)
    Data->AddBmpData(Mask.Bmp, FileName, Mask.MaskType, Mask.DivPPI, TRect{}, TRect{},
                     Mask.ClassName + u"-" + Mask.PropertyName);
  return true;
}

TBitmap* DecodeMasterBitmap(const TMemIniFile& Ini, const String& SkinPath, TacSkinConvertor* Packed) {
  const String name = Ini.ReadString(kGlobalInfo, u"MASTERBITMAP", String());
  std::unique_ptr<TBitmap> loaded;
  if (!name.empty()) {
    // Read as PNG when the name says so, else as BMP. Every picture of the skin is cut from it, so a named master
    // that is missing or unreadable refuses the skin rather than giving an empty master: with an empty one every
    // border, button and glyph of the skin would be cut from nothing, and the windows drawn in a look that is
    // neither the skin's nor the standard one, with no word of why. Refused, they keep the standard look and the
    // refusal is told.
    const bool png = Contains(rtl::UpperCase(name), u".PNG");
    const ImageKind kind = png ? ImageKind::Png : ImageKind::Bmp;
    std::optional<TacSkinFault> fault;
    // Opaque magenta of a PNG master is the skin's transparent colour. A select rather than std::replace's
    // conditional store, so that the compiler can widen the loop.
    TPixelRowFn keyMagenta;
    if (png)
      keyMagenta = [](std::uint32_t* Row, int Width) {
        for (int x = 0; x < Width; ++x) Row[x] = Row[x] == 0xFFFF00FFu ? acTransparentColor : Row[x];
      };
    if (Packed) {
      rtl::TStream* stream = Packed->FindFile(rtl::UpperCase(name));
      if (!stream) Refuse(Packed->FileName, TacSkinFault::sfMissingImage, name);
      loaded.reset(ReadImage(kind, name, stream, &fault, kMaxSkinTotalPixels, keyMagenta));
      if (!loaded) Refuse(Packed->FileName, fault.value_or(TacSkinFault::sfBadImage), name);
    } else {
      const String path = SkinFilePath(SkinPath, name);
      loaded.reset(ReadImage(kind, path, nullptr, &fault, kMaxSkinTotalPixels, keyMagenta));
      if (!loaded) Refuse(path, fault.value_or(TacSkinFault::sfMissingImage));
    }
  }
  return loaded.release();
}

namespace {
void MakeMasterForm(TBitmap* Master) {
  Master->SetPixelFormat(forms::TPixelFormat::pf32bit);
  Master->SetTransparent(true);
  Master->SetTransparentColor(0xFF00FF);
  Master->SetHandleType(forms::TBitmapHandleType::bmDIB);
}
}  // namespace

void AssignMasterBitmap(TBitmap* Master, TBitmap* Decoded) {
  Master->Assign(Decoded);
  MakeMasterForm(Master);
}

void TakeMasterBitmap(TBitmap* Master, TBitmap* Decoded) {
  if (Decoded && !Decoded->Empty()) {
    const forms::TAlphaFormat alpha = Decoded->AlphaFormat();
    Master->SetHandle(Decoded->ReleaseHandle());
    Master->SetAlphaFormat(alpha);
  } else {
    Master->Assign(Decoded);
  }
  MakeMasterForm(Master);
}

void LoadMasterBitmap(TBitmap* Master, const TMemIniFile& Ini, const String& SkinPath, TacSkinConvertor* Packed) {
  const std::unique_ptr<TBitmap> decoded(DecodeMasterBitmap(Ini, SkinPath, Packed));
  TakeMasterBitmap(Master, decoded.get());
}

}  // namespace skin
