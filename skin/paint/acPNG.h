#pragma once
// The library's PNG reader: a bitmap that decodes PNG files into the class library's bitmap formats, the colour
// manager that converts decoded rows into the bitmap's pixel format, and the loaders that turn a PNG into a
// 32-bit alpha work bitmap.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <tuple>
#include <vector>

#include "platform/forms/graphics.h"
#include "platform/forms/sets.h"
#include "skin/paint/acZLibEx.h"

namespace skin {

using forms::TBitmap;
using forms::TColor;
using forms::TPixelFormat;

using rtl::Exception;
LTR_EXCEPTION_CLASS(EColorConversionError, Exception);
LTR_EXCEPTION_CLASS(EGraphicCompression, Exception);

// ---- Colour manager ------------------------------------------------------------------------------------------------
enum class TColorScheme {
  csUnknown,
  csIndexed,
  csG,
  csGA,
  csRGB,
  csRGBA,
  csBGR,
  csBGRA,
  csCMY,
  csCMYK,
  csCIELab,
  csYCbCr,
  csPhotoYCC
};

enum class TConvertOption {
  coAlpha,            // the scheme carries an alpha sample
  coApplyGamma,       // colour samples go through the gamma table
  coNeedByteSwap,     // 16-bit source samples are big-endian
  coLabByteRange,     // L* stored as 0..255
  coLabChromaOffset,  // a* and b* stored with an offset of 128
};
using TConvertOptions = forms::TSet<TConvertOption>;

// Layouts of the colour data handed to CreateColorPalette.
enum class TRawPaletteFormat {
  pfInterlaced8Triple,
  pfInterlaced8Quad,
  pfPlane8Triple,
  pfPlane8Quad,
  pfInterlaced16Triple,
  pfInterlaced16Quad,
  pfPlane16Triple,
  pfPlane16Quad
};

class TColorManager : public rtl::TObject {
 public:
  TColorManager();

  // Converts Count target pixels. One source pointer means interleaved samples, several mean one plane per
  // channel. Mask picks the target pixels of each group of eight that take the next source pixel (bit 0x80 is
  // the first); the others are left as they are.
  void ConvertRow(std::span<const void* const> Source, void* Target, unsigned Count, std::uint8_t Mask);
  // Values of 0 or less are replaced by 1 (main) and 2.2 (display).
  void SetGamma(float MainGamma, float DisplayGamma = 2.2f);
  // At most 256 entries; Data holds one pointer (interleaved) or one per plane.
  win::HPALETTE CreateColorPalette(std::span<const void* const> Data, TRawPaletteFormat DataFormat, unsigned ColorCount,
                                   bool RGB);
  win::HPALETTE CreateGrayscalePalette(bool MinimumIsWhite);
  // 0 the source, 1 the target.
  TPixelFormat PixelFormatOf(int Which) const;
  [[noreturn]] void Error(const String& Msg) const;

  std::uint8_t SourceBPS() const { return FSourceBPS; }
  void SetSourceBPS(std::uint8_t Value);
  std::uint8_t TargetBPS() const { return FTargetBPS; }
  void SetTargetBPS(std::uint8_t Value);
  std::uint8_t SourceSPP() const { return FSourceSPP; }
  void SetSourceSPP(std::uint8_t Value);
  std::uint8_t TargetSPP() const { return FTargetSPP; }
  void SetTargetSPP(std::uint8_t Value);
  TColorScheme SourceScheme() const { return FSourceScheme; }
  void SetSourceScheme(TColorScheme Value);
  TColorScheme TargetScheme() const { return FTargetScheme; }
  void SetTargetScheme(TColorScheme Value);
  TConvertOptions SourceOptions() const { return FSourceOptions; }
  void SetSourceOptions(TConvertOptions Value);
  TConvertOptions TargetOptions() const { return FTargetOptions; }
  void SetTargetOptions(TConvertOptions Value);
  const std::array<std::uint8_t, 256>& GammaTable() const { return FGammaTable; }

 private:
  using TConversionMethod = void (TColorManager::*)(std::span<const void* const>, std::uint8_t*, unsigned,
                                                    std::uint8_t);
  void SelectRowConverter();
  void BuildYCbCrTables();
  void SetByte(std::uint8_t& field, std::uint8_t value);

  // Converters: indexed and low-depth grey samples (packed or 16-bit), grey of 8 or 16 bits, and every colour
  // scheme into RGB or BGR.
  void RowIndexed(std::span<const void* const>, std::uint8_t*, unsigned, std::uint8_t);
  void RowGray(std::span<const void* const>, std::uint8_t*, unsigned, std::uint8_t);
  void RowColor(std::span<const void* const>, std::uint8_t*, unsigned, std::uint8_t);

  bool FChanged = true;
  std::uint8_t FSourceBPS = 8, FTargetBPS = 8, FSourceSPP = 3, FTargetSPP = 3;
  float FMainGamma = 1, FDisplayGamma = 2.2f;
  std::array<std::uint8_t, 256> FGammaTable{};
  std::array<float, 3> FYCbCrCoefficients{0.299f, 0.587f, 0.114f};
  std::vector<int> FCrToRedTable, FCbToBlueTable, FCrToGreenTable, FCbToGreenTable;
  TColorScheme FSourceScheme = TColorScheme::csRGB, FTargetScheme = TColorScheme::csBGR;
  TConversionMethod FRowConversion = nullptr;
  TConvertOptions FSourceOptions, FTargetOptions;
};

// Whole rows of 8-bit samples into 32-bit pixels (bytes blue, green, red, alpha): RGBA keeps its alpha, RGB is made
// opaque.
void RgbaToBgraRow(const std::uint8_t* Source, std::uint8_t* Target, unsigned Count);
void RgbToOpaqueBgraRow(const std::uint8_t* Source, std::uint8_t* Target, unsigned Count);

// Work on a finished row of 32-bit pixels (its pixels and its width), done as the rows are made.
using TPixelRowFn = std::function<void(std::uint32_t* Row, int Width)>;

// ---- PNG reader ----------------------------------------------------------------------------------------------------
enum class TImageOption { ioBigEndian, ioUseGamma };
using TImageOptions = forms::TSet<TImageOption>;
enum class TCompressionType { ctUnknown, ctNone, ctLZ77 };

struct TImageProperties {
  TImageOptions Options;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  TColorScheme ColorScheme = TColorScheme::csUnknown;
  std::uint8_t BitsPerSample = 0;
  std::uint8_t SamplesPerPixel = 0;
  TCompressionType Compression = TCompressionType::ctUnknown;
};

struct TPNGChunkHeader {
  std::uint32_t Length = 0;  // host order
  char ChunkType[4]{};
};

// Drives inflate directly over memory blocks.
class TLZ77Decoder : public rtl::TObject {
 public:
  TLZ77Decoder(int FlushMode, bool AutoReset);
  ~TLZ77Decoder() override;  // ends inflate when it was left running
  // Raise EGraphicCompression "LZ77 decompression error." for a negative result.
  void DecodeInit();
  void DecodeEnd();
  // Inflates from Source (PackedSize bytes) into Dest (UnpackedSize bytes) unless an earlier call ended with a
  // non-zero result; moves Source and Dest past what was used.
  void Decode(const std::uint8_t*& Source, std::uint8_t*& Dest, int PackedSize, int UnpackedSize);
  int ZLibResult() const { return FZLibResult; }
  unsigned AvailableInput() const { return FStream.avail_in; }
  unsigned AvailableOutput() const { return FStream.avail_out; }

 private:
  TZStreamRec FStream{};
  int FZLibResult = Z_OK;
  int FFlushMode;
  bool FAutoReset;
  bool initialised_ = false;
};

class TPNGGraphic : public TBitmap {
 public:
  TPNGGraphic();
  ~TPNGGraphic() override;
  void Assign(rtl::TPersistent* Source) override;
  forms::TGraphic* NewOfSameClass() const override { return new TPNGGraphic; }

  // Decodes one PNG from the stream's position. Raises EInvalidGraphic for bad data.
  void LoadFromStream(TStream* Stream) override;
  bool ReadImageProperties(TStream* Stream, unsigned ImageIndex);
  // LoadFromStream on the program's RCDATA resource of that name; EResNotFound "Resource %s not found" when the
  // module holds none.
  void LoadFromResourceName(win::HINSTANCE Instance, const String& ResName);
  // True when more than 8 bytes remain and the next 8 are the PNG signature; the position is restored.
  static bool CanLoad(const String& FileName);
  static bool CanLoad(TStream* Stream);

  const TImageProperties& ImageProperties() const { return FImageProperties; }
  TColorManager* ColorManager() const { return FColorManager; }
  // The alpha values of an indexed image's palette entries (256 of them), empty without tRNS.
  const std::vector<std::uint8_t>& Transparency() const { return FTransparency; }
  TColor BackgroundColor() const { return FBackgroundColor; }
  // Adds a fading reflection below the image when drawn.
  bool Reflected = false;
  // Colour images without alpha are decoded into opaque 32-bit pixels rather than 24-bit ones: a 32-bit bitmap of
  // them is then made without a second conversion.
  bool ColourAs32Bit = false;
  // Given each row of an image decoded into 32 bits with rows in file order as the row is written, while it is at
  // hand; RowsFinished tells whether the last image's rows all went through it.
  TPixelRowFn FinishRow;
  bool RowsFinished() const { return rows_finished_; }

 protected:
  void Draw(forms::TCanvas* ACanvas, const forms::TRect& Rect) override;

 private:
  void ReadChunkHeader();
  void ReadDataAndCheckCRC();
  void ReadRaw(std::uint32_t length);
  int ConfigureColorDepth(int ColorType, int BitDepth);
  void SetOwnPalette(win::HPALETTE palette);
  bool WithinLimits(Int64 remaining) const;
  void DecodeImageData();
  void InflateRow(std::uint8_t* Buffer, unsigned Count);
  void TakeBackgroundChunk();
  void TakeTransparencyChunk();
  bool FetchImageData();

  TColorManager* FColorManager;
  forms::TRect FProgressRect{};
  Int64 FBasePosition = 0;
  TStream* FStream = nullptr;
  TImageProperties FImageProperties;
  TLZ77Decoder* FDecoder = nullptr;
  std::uint32_t FIDATSize = 0;
  std::vector<std::uint8_t> FRawBuffer;
  const std::uint8_t* FCurrentSource = nullptr;
  TPNGChunkHeader FHeader;
  std::uint32_t FCurrentCRC = 0;
  int FSourceBPP = 0;
  win::HPALETTE FPalette = nullptr;
  std::vector<std::uint8_t> FTransparency;
  TColor FTransparentColor = forms::clNone;
  TColor FBackgroundColor = forms::clWhite;
  // IHDR as read by LoadFromStream.
  struct {
    std::uint32_t width = 0, height = 0;
    std::uint8_t bitDepth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
  } header_;
  bool depth_configured_ = false;
  bool rows_finished_ = false;
  std::vector<TColor> palette_;  // PLTE colours, for an indexed background
};

// Turns Bitmap, just assigned from Png (or given its image), into a 32-bit bitmap with alpha.
void PngToBitmap32(TBitmap* Bitmap, TPNGGraphic* Png);
// Read a PNG into Bitmap as a 32-bit alpha bitmap. The stream form keeps Bitmap's Transparent setting; it hands
// the rows of an image decoded straight into its final pixels to Finish as they are written, and tells whether it
// did (else the caller finishes the pixels itself).
void LoadBitmapFromPngFile(TBitmap* Bitmap, const String& FileName);
bool LoadBitmapFromPngStream(TBitmap* Bitmap, TStream* Stream, const TPixelRowFn& Finish = {});

// Library start-up and shutdown: pictures loaded by extension take this reader for "PNG" while the library runs.
void StartPngUnit();
void StopPngUnit();

}  // namespace skin
