#include "skin/paint/acPNG.h"

#include "platform/gdi/image_limits.h"

#include <algorithm>
#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/rtl/files.h"
#include "platform/rtl/resources.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

using forms::EInvalidGraphic;
using forms::TProgressStage;

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The format's own limit on lengths and dimensions.
constexpr std::uint32_t kMaxLength = 0x7FFFFFFFu;
// Chunk data is read in steps of this size, so a length field larger than the data does not allocate it all.
constexpr std::uint32_t kReadStep = 1u << 20;
constexpr std::uint32_t kMaxSide = win::gdi::kMaxImageSide;
constexpr std::uint64_t kMaxPixels = win::gdi::kMaxImagePixels;
// The decoded rows of the widest format, 16-bit RGBA, at the largest image.
constexpr std::uint64_t kMaxDecodedBytes = win::gdi::kMaxImagePixels * 8;
// Deflate expands its input at most about 1032 times: rows beyond that many times the bytes left in the stream
// cannot be there. Small images pass whatever their data, as the rows that the data misses read as zeros.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kAlwaysDecodable = std::uint64_t{1} << 20;

// Adam7, per pass: starting row and column, row and column step, and the pixels of each group of eight.
struct Pass {
  int row, column, rowStep, columnStep;
  std::uint8_t mask;
};
constexpr Pass kPasses[7] = {{0, 0, 8, 8, 0x80}, {0, 4, 8, 8, 0x08}, {4, 0, 8, 4, 0x88}, {0, 2, 4, 4, 0x22},
                             {2, 0, 4, 2, 0xAA}, {0, 1, 2, 2, 0x55}, {1, 0, 2, 1, 0xFF}};

[[noreturn]] void InvalidGraphic(const String& text) { throw EInvalidGraphic(text); }

const String kInvalidFormat = u"Cannot load image. Invalid or unexpected PNG image format.";

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// (v * m) div d in 16-bit operands with a 32-bit product.
std::uint16_t MulDivWord(std::uint16_t v, std::uint16_t m, std::uint16_t d) {
  return static_cast<std::uint16_t>(std::uint32_t{v} * m / d);
}

bool SameType(const char (&type)[4], const char* name) {
  for (int i = 0; i < 4; ++i)
    if ((type[i] & ~0x20) != name[i]) return false;
  return true;
}

TColor RGBColor(unsigned r, unsigned g, unsigned b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

std::uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Byte-wise sums and floors of means of the bytes of two words, without carries between the bytes.
template <class Word>
Word AddBytes(Word a, Word b) {
  constexpr Word low = static_cast<Word>(~Word{0}) / 0xFF * 0x7F, high = static_cast<Word>(~low);
  return static_cast<Word>(((a & low) + (b & low)) ^ ((a ^ b) & high));
}
template <class Word>
Word MeanBytes(Word a, Word b) {
  constexpr Word even = static_cast<Word>(~Word{0}) / 0xFF * 0xFE;
  return static_cast<Word>((a & b) + (((a ^ b) & even) >> 1));
}

// The Sub and Average filters of pixels of a word's size (8-bit RGBA, 16-bit RGBA), a whole pixel at a time with the
// pixel to the left held in a register: byte by byte, each waits for the byte it adds to be written back.
template <class Word>
void UnfilterFromLeft(std::uint8_t type, std::uint8_t* row, std::size_t count, const std::uint8_t* previous) {
  Word left = 0;
  for (std::size_t i = 0; i + sizeof(Word) <= count; i += sizeof(Word)) {
    Word x;
    std::memcpy(&x, row + i, sizeof(Word));
    if (type == 1) {
      left = AddBytes(x, left);
    } else {
      Word up;
      std::memcpy(&up, previous + i, sizeof(Word));
      left = AddBytes(x, MeanBytes(left, up));
    }
    std::memcpy(row + i, &left, sizeof(Word));
  }
}

#ifdef __SSE2__
// The Paeth filter of 4-byte pixels, the four channels of a pixel side by side in 16-bit lanes: the same choice as
// PaethPredictor (a on a tie, then b), a pixel at a time instead of a byte.
void UnfilterPaeth4(std::uint8_t* row, std::size_t count, const std::uint8_t* previous) {
  const __m128i zero = _mm_setzero_si128();
  auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  auto select = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  __m128i a = zero, c = zero;  // the pixel to the left and the one above it
  for (std::size_t i = 0; i + 4 <= count; i += 4) {
    int up, x;
    std::memcpy(&up, previous + i, 4);
    std::memcpy(&x, row + i, 4);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(up), zero);
    // With p = a + b - c: |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |(b - c) + (a - c)|.
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i nearest = select(_mm_cmpeq_epi16(smallest, pa), a, select(_mm_cmpeq_epi16(smallest, pb), b, c));
    const __m128i out = _mm_add_epi8(_mm_cvtsi32_si128(x), _mm_packus_epi16(nearest, nearest));
    const int pixel = _mm_cvtsi128_si32(out);
    std::memcpy(row + i, &pixel, 4);
    a = _mm_unpacklo_epi8(out, zero), c = b;
  }
}
#endif

// Undoes a row filter in place; `previous` is the same pass's row above (zeros for its first row). The first pixel,
// which has none to its left, is done apart, so that the loops over the rest test nothing per byte.
void UnfilterRow(std::uint8_t type, std::uint8_t* row, std::size_t count, std::size_t bpp,
                 const std::uint8_t* previous) {
  if ((type == 1 || type == 3) && count % bpp == 0) {
    if (bpp == 4) return UnfilterFromLeft<std::uint32_t>(type, row, count, previous);
    if (bpp == 8) return UnfilterFromLeft<std::uint64_t>(type, row, count, previous);
  }
#ifdef __SSE2__
  if (type == 4 && bpp == 4 && count % 4 == 0) return UnfilterPaeth4(row, count, previous);
#endif
  const std::size_t first = std::min(bpp, count);
  switch (type) {
    case 1:
      for (std::size_t i = bpp; i < count; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < count; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i] / 2);
      for (std::size_t i = bpp; i < count; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (row[i - bpp] + previous[i]) / 2);
      break;
    case 4:
      for (std::size_t i = 0; i < first; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(0, previous[i], 0));
      for (std::size_t i = bpp; i < count; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(row[i - bpp], previous[i], previous[i - bpp]));
      break;
    default:  // None, and unknown types, leave the bytes as read
      break;
  }
}

}  // namespace

// ---- TLZ77Decoder --------------------------------------------------------------------------------------------------
TLZ77Decoder::TLZ77Decoder(int FlushMode, bool AutoReset) : FFlushMode(FlushMode), FAutoReset(AutoReset) {}

TLZ77Decoder::~TLZ77Decoder() {
  if (initialised_) inflateEnd(&FStream);
}

void TLZ77Decoder::DecodeInit() {
  FStream = TZStreamRec{};
  FStream.zalloc = ZMemAlloc;
  FStream.zfree = ZMemFree;
  if (inflateInit_(&FStream, ZLIB_VERSION, static_cast<int>(sizeof(TZStreamRec))) < 0)
    throw EGraphicCompression(u"LZ77 decompression error.");
  initialised_ = true;
  // The stream's own sum over the inflated rows stays checked: the chunks' CRCs only show that the compressed bytes
  // are those the writer stored, not that they inflate to the picture it meant.
  FZLibResult = Z_OK;
}

void TLZ77Decoder::DecodeEnd() {
  if (!initialised_) return;
  initialised_ = false;
  if (inflateEnd(&FStream) < 0) throw EGraphicCompression(u"LZ77 decompression error.");
}

void TLZ77Decoder::Decode(const std::uint8_t*& Source, std::uint8_t*& Dest, int PackedSize, int UnpackedSize) {
  FStream.next_in = const_cast<Bytef*>(Source);
  FStream.avail_in = static_cast<uInt>(PackedSize);
  if (FAutoReset) FZLibResult = inflateReset(&FStream);
  if (FZLibResult == Z_OK) {
    FStream.next_out = Dest;
    FStream.avail_out = static_cast<uInt>(UnpackedSize);
    FZLibResult = inflate(&FStream, FFlushMode);
    Source = FStream.next_in;
    Dest = FStream.next_out;
  }
}

// ---- TPNGGraphic ---------------------------------------------------------------------------------------------------
TPNGGraphic::TPNGGraphic() : FColorManager(new TColorManager) {}

TPNGGraphic::~TPNGGraphic() {
  if (FPalette) win::DeleteObject(FPalette);
  delete FColorManager;
}

void TPNGGraphic::Assign(rtl::TPersistent* Source) {
  if (auto* png = dynamic_cast<TPNGGraphic*>(Source)) FImageProperties = png->FImageProperties;
  TBitmap::Assign(Source);
}

bool TPNGGraphic::CanLoad(TStream* Stream) {
  const Int64 start = Stream->Position();
  std::uint8_t head[8];
  const bool result = Stream->Size() - start > 8 && Stream->Read(head, 8) == 8 && std::memcmp(head, kSignature, 8) == 0;
  Stream->SetPosition(start);
  return result;
}

bool TPNGGraphic::CanLoad(const String& FileName) {
  rtl::TFileStream stream(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  return CanLoad(&stream);
}

void TPNGGraphic::ReadChunkHeader() {
  std::uint8_t raw[8];
  FStream->ReadBuffer(raw, 8);
  FHeader.Length = BigEndian32(raw);
  std::memcpy(FHeader.ChunkType, raw + 4, 4);
  FCurrentCRC = crc32(0, raw + 4, 4);
}

// Reads the chunk data into the raw buffer, growing it only as far as the stream really holds data.
void TPNGGraphic::ReadRaw(std::uint32_t length) {
  if (length > kMaxLength) InvalidGraphic(kInvalidFormat);
  FRawBuffer.clear();
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t part = std::min(length - done, kReadStep);
    FRawBuffer.resize(done + part);
    FStream->ReadBuffer(FRawBuffer.data() + done, part);
    done += part;
  }
}

void TPNGGraphic::ReadDataAndCheckCRC() {
  ReadRaw(FHeader.Length);
  FCurrentCRC = crc32(FCurrentCRC, FRawBuffer.data(), static_cast<uInt>(FRawBuffer.size()));
  std::uint8_t stored[4];
  FStream->ReadBuffer(stored, 4);
  if (BigEndian32(stored) != FCurrentCRC) InvalidGraphic(u"Cannot load image. CRC error found in PNG file.");
}

void TPNGGraphic::LoadFromResourceName(win::HINSTANCE Instance, const String& ResName) {
  rtl::TResourceStream stream(Instance, ResName, win::RT_RCDATA);
  LoadFromStream(&stream);
}

bool TPNGGraphic::ReadImageProperties(TStream* Stream, unsigned) {
  FStream = Stream;
  FImageProperties = TImageProperties{};
  std::uint8_t head[8];
  if (Stream->Read(head, 8) != 8 || std::memcmp(head, kSignature, 8) != 0) return false;
  ReadChunkHeader();
  if (!SameType(FHeader.ChunkType, "IHDR")) return false;
  FImageProperties.Options.Include(TImageOption::ioBigEndian);
  ReadDataAndCheckCRC();
  if (FRawBuffer.size() < 13) return false;
  const std::uint8_t* d = FRawBuffer.data();
  const std::uint32_t width = BigEndian32(d), height = BigEndian32(d + 4);
  if (width == 0 || height == 0 || width > kMaxLength || height > kMaxLength) return false;
  FImageProperties.Width = width;
  // Deliberate: the height is kept here, not set on the bitmap yet: sizing the bitmap allocates its pixels, which waits
  // until the image is known to be within the limits and is decoded.
  FImageProperties.Height = height;
  FImageProperties.Compression = d[10] == 0 ? TCompressionType::ctLZ77 : TCompressionType::ctUnknown;
  FImageProperties.BitsPerSample = d[8];
  static constexpr std::pair<TColorScheme, std::uint8_t> kSchemes[7] = {
      {TColorScheme::csG, 1},  {TColorScheme::csUnknown, 1}, {TColorScheme::csRGB, 3}, {TColorScheme::csIndexed, 1},
      {TColorScheme::csGA, 2}, {TColorScheme::csUnknown, 1}, {TColorScheme::csRGBA, 4}};
  std::tie(FImageProperties.ColorScheme, FImageProperties.SamplesPerPixel) =
      d[9] < 7 ? kSchemes[d[9]] : std::pair{TColorScheme::csUnknown, std::uint8_t{1}};
  for (;;) {
    ReadChunkHeader();
    if (SameType(FHeader.ChunkType, "GAMA")) {
      ReadDataAndCheckCRC();
      break;
    }
    if (SameType(FHeader.ChunkType, "IEND")) break;
    Stream->Seek(static_cast<Int64>(FHeader.Length) + 4, rtl::soCurrent);
  }
  return true;
}

// Whether the header's image is one this reader makes a bitmap for: its sides, pixels and filtered rows
// (filter byte included) within the limits, and the rows within what the `remaining` stream bytes can inflate to.
bool TPNGGraphic::WithinLimits(Int64 remaining) const {
  const std::uint64_t width = header_.width, height = header_.height;
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) return false;
  const std::uint64_t decoded = ((width * header_.bitDepth + 7) / 8 * FImageProperties.SamplesPerPixel + 1) * height;
  if (decoded > kMaxDecodedBytes) return false;
  return decoded <= kAlwaysDecodable ||
         decoded / kMaxInflateRatio <= static_cast<std::uint64_t>(std::max<Int64>(remaining, 0));
}

// Keeps a palette until the bitmap takes it.
void TPNGGraphic::SetOwnPalette(win::HPALETTE palette) {
  if (FPalette) win::DeleteObject(FPalette);
  FPalette = palette;
}

int TPNGGraphic::ConfigureColorDepth(int ColorType, int BitDepth) {
  TColorManager& cm = *FColorManager;
  auto set = [&](TColorScheme source, std::uint8_t sourceSamples, TColorScheme target, std::uint8_t targetSamples,
                 int sourceBits, int targetBits) {
    cm.SetSourceScheme(source), cm.SetSourceSPP(sourceSamples), cm.SetSourceBPS(static_cast<std::uint8_t>(sourceBits));
    cm.SetTargetScheme(target), cm.SetTargetSPP(targetSamples), cm.SetTargetBPS(static_cast<std::uint8_t>(targetBits));
  };
  auto among = [&](std::initializer_list<int> depths) {
    return std::find(depths.begin(), depths.end(), BitDepth) != depths.end();
  };
  int result;
  switch (ColorType) {
    case 0:
      if (!among({1, 2, 4, 8, 16})) break;
      set(TColorScheme::csG, 1, TColorScheme::csG, 1, BitDepth, BitDepth == 2 ? 4 : BitDepth == 16 ? 8 : BitDepth);
      SetPixelFormat(cm.PixelFormatOf(1));
      SetOwnPalette(cm.CreateGrayscalePalette(false));
      result = (BitDepth + 7) / 8;
      depth_configured_ = true;
      return result;
    case 2:
      if (!among({8, 16})) break;
      if (ColourAs32Bit) {
        set(TColorScheme::csRGB, 3, TColorScheme::csBGRA, 4, BitDepth, 8);
        SetPixelFormat(TPixelFormat::pf32bit);
      } else {
        set(TColorScheme::csRGB, 3, TColorScheme::csBGR, 3, BitDepth, 8);
        SetPixelFormat(TPixelFormat::pf24bit);
      }
      depth_configured_ = true;
      return BitDepth * 3 / 8;
    case 3:
      if (!among({1, 2, 4, 8})) break;
      set(TColorScheme::csIndexed, 1, TColorScheme::csIndexed, 1, BitDepth, BitDepth == 2 ? 4 : BitDepth);
      SetPixelFormat(cm.PixelFormatOf(1));
      depth_configured_ = true;
      return 1;
    case 4:
      if (!among({8, 16})) break;
      set(TColorScheme::csGA, 1, TColorScheme::csIndexed, 1, BitDepth, 8);
      SetPixelFormat(TPixelFormat::pf8bit);
      SetOwnPalette(cm.CreateGrayscalePalette(false));
      depth_configured_ = true;
      return BitDepth * 2 / 8;
    case 6:
      if (!among({8, 16})) break;
      set(TColorScheme::csRGBA, 4, TColorScheme::csBGRA, 4, BitDepth, 8);
      SetPixelFormat(TPixelFormat::pf32bit);
      depth_configured_ = true;
      return BitDepth * 4 / 8;
  }
  InvalidGraphic(u"Invalid color format in PNG file.");
}

void TPNGGraphic::TakeBackgroundChunk() {
  ReadDataAndCheckCRC();
  const std::uint8_t* d = FRawBuffer.data();
  const std::size_t n = FRawBuffer.size();
  auto level = [&](const std::uint8_t* p) {
    const std::uint16_t v = BigEndian16(p);
    if (header_.bitDepth == 2) return MulDivWord(v, 15, 3);
    if (header_.bitDepth == 16) return MulDivWord(v, 255, 65535);
    return v;
  };
  switch (header_.colorType) {
    case 0:
    case 4:
      if (n >= 2) {
        const unsigned v = level(d);
        FBackgroundColor = RGBColor(v, v, v);
      }
      break;
    case 2:
    case 6:
      if (n >= 6) {
        unsigned c[3];
        for (int i = 0; i < 3; ++i)
          c[i] = header_.bitDepth == 16 ? MulDivWord(BigEndian16(d + 2 * i), 255, 65535) : d[2 * i + 1];
        FBackgroundColor = RGBColor(c[0], c[1], c[2]);
      }
      break;
    case 3:
      // The index is looked up in the palette when there is one.
      if (n >= 1) {
        FBackgroundColor = d[0];
        if (d[0] < palette_.size()) FBackgroundColor = palette_[d[0]];
      }
      break;
  }
}

void TPNGGraphic::TakeTransparencyChunk() {
  ReadDataAndCheckCRC();
  const std::uint8_t* d = FRawBuffer.data();
  const std::size_t n = FRawBuffer.size();
  switch (header_.colorType) {
    case 0:
      if (n >= 2) {
        std::uint16_t v = BigEndian16(d);
        if (header_.bitDepth == 2)
          v = MulDivWord(v, 15, 3);
        else if (header_.bitDepth == 16)
          v = MulDivWord(v, 255, 65535);
        FTransparentColor = RGBColor(v, v, v);
      }
      break;
    case 2:
      if (n >= 6) {
        unsigned c[3];
        for (int i = 0; i < 3; ++i)
          c[i] = header_.bitDepth == 16 ? MulDivWord(BigEndian16(d + 2 * i), 255, 65535) : d[2 * i + 1];
        FTransparentColor = RGBColor(c[0], c[1], c[2]);
      }
      break;
    case 3:
      FTransparency.assign(256, 255);
      std::copy_n(d, std::min<std::size_t>(n, 256), FTransparency.begin());
      break;
  }
}

// Reads the next non-empty IDAT chunk into the raw buffer; false when the image data has ended.
bool TPNGGraphic::FetchImageData() {
  while (SameType(FHeader.ChunkType, "IDAT")) {
    ReadDataAndCheckCRC();
    FIDATSize = static_cast<std::uint32_t>(FRawBuffer.size());
    FCurrentSource = FRawBuffer.data();
    ReadChunkHeader();
    if (FIDATSize > 0) return true;
  }
  return false;
}

void TPNGGraphic::InflateRow(std::uint8_t* Buffer, unsigned Count) {
  std::uint8_t* dest = Buffer;
  std::uint8_t* const end = Buffer + Count;
  while (dest < end) {
    if (FIDATSize == 0) FetchImageData();  // leaves no input when the image data has ended
    // A stream that has already ended cannot fill the row.
    if (FDecoder->ZLibResult() == Z_STREAM_END)
      InvalidGraphic(u"Cannot load image. Extra compressed data found in PNG file.");
    const std::uint8_t* const before = dest;
    // Inflate also runs without input: it may still hold output of data it has already consumed.
    FDecoder->Decode(FCurrentSource, dest, static_cast<int>(FIDATSize), static_cast<int>(end - dest));
    FIDATSize = FDecoder->AvailableInput();
    const int result = FDecoder->ZLibResult();
    if (result == Z_STREAM_END) {
      if (dest < end || FIDATSize > 0) InvalidGraphic(u"Cannot load image. Extra compressed data found in PNG file.");
    } else if (result == Z_BUF_ERROR && dest == before && FIDATSize == 0) {
      // The image data ran out before the last row: the rest reads as zeros.
      std::fill(dest, end, 0);
      return;
    } else if (result != Z_OK) {
      InvalidGraphic(u"Cannot load image. Compression error found in PNG file.");
    }
  }
}

void TPNGGraphic::DecodeImageData() {
  Progress(this, TProgressStage::psStarting, 0, false, FProgressRect, u"Transfering...");
  if (!depth_configured_) FSourceBPP = ConfigureColorDepth(header_.colorType, header_.bitDepth);
  const int depth = header_.bitDepth;
  const std::size_t samples = depth == 16 ? FSourceBPP / 2 : FSourceBPP;

  // An indexed bitmap takes its colour table from the palette once it has pixels. Every pixel is written below, by
  // the rows or by the background an interlaced image starts from: the storage is not filled first.
  const bool to32 = FColorManager->TargetScheme() == TColorScheme::csBGRA;
  SetSizeToPaintWhole(static_cast<int>(header_.width), static_cast<int>(header_.height));
  if (FPalette) {
    SetPalette(FPalette);  // the bitmap owns it from here
    FPalette = nullptr;
  } else if (samples == 4) {
    SetIgnorePalette(true);
  }
  // Rows in file order write every pixel; the passes of an interlaced image show the background until they do.
  if (header_.interlace == 1) {
    Canvas()->Brush()->SetColor(FBackgroundColor);
    Canvas()->FillRect(forms::TRect{0, 0, Width(), Height()});
  }
  if (FTransparentColor != forms::clNone) {
    SetTransparentColor(FTransparentColor);
    SetTransparent(true);
  }

  const std::size_t width = header_.width, height = header_.height, bpp = static_cast<std::size_t>(FSourceBPP);
  const std::size_t rowBytes = (width * depth + 7) / 8 * samples;
  std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(rowBytes + 1),
                                       std::vector<std::uint8_t>(rowBytes + 1)};
  // Whole rows of 8-bit colour without a gamma table go straight into the pixels; the rest through the colour
  // manager, which leaves the alpha of colour without alpha to be made opaque here.
  const bool colourOnly = to32 && header_.colorType == 2;
  void (*direct)(const std::uint8_t*, std::uint8_t*, unsigned) = nullptr;
  if (to32 && depth == 8 && !FColorManager->TargetOptions().Contains(TConvertOption::coApplyGamma))
    direct = colourOnly ? RgbToOpaqueBgraRow : RgbaToBgraRow;
  int current = 0;
  auto decodeRow = [&](std::size_t bytes, int y, std::uint8_t mask) {
    std::uint8_t* row = rows[current].data();
    InflateRow(row, static_cast<unsigned>(bytes));
    UnfilterRow(row[0], row + 1, bytes - 1, bpp, rows[1 - current].data() + 1);
    auto* target = static_cast<std::uint8_t*>(ScanLine(y));
    if (direct && mask == 0xFF) {
      direct(row + 1, target, static_cast<unsigned>(width));
    } else {
      const void* source[1] = {row + 1};
      FColorManager->ConvertRow(source, target, static_cast<unsigned>(width), mask);
      if (colourOnly)
        for (std::size_t x = 0; x < width; ++x) target[x * 4 + 3] = 255;
    }
    current = 1 - current;
  };

  if (header_.interlace == 1) {
    for (int p = 0; p < 7; ++p) {
      const Pass& pass = kPasses[p];
      if (static_cast<std::size_t>(pass.column) >= width) continue;
      const std::size_t columns = (width + pass.columnStep - pass.column - 1) / pass.columnStep;
      const std::size_t bytes = (columns * depth + 7) / 8 * samples + 1;
      std::fill(rows[1 - current].begin(), rows[1 - current].end(), 0);
      for (std::size_t y = pass.row; y < height; y += pass.rowStep) {
        decodeRow(bytes, static_cast<int>(y), pass.mask);
        if (p == 6) FProgressRect.top = static_cast<int>(y), FProgressRect.bottom = static_cast<int>(y) + 1;
      }
    }
  } else {
    // Rows in file order are final as they are written (the passes of an interlaced image are not).
    rows_finished_ = to32 && FinishRow;
    for (std::size_t y = 0; y < height; ++y) {
      decodeRow(rowBytes + 1, static_cast<int>(y), 0xFF);
      if (rows_finished_)
        FinishRow(static_cast<std::uint32_t*>(ScanLine(static_cast<int>(y))), static_cast<int>(width));
      // Deliberate: the rectangle is the row just decoded, not one moved on ahead of it: a progress handler that paints
      // it shows a row that holds its pixels.
      FProgressRect.top = static_cast<int>(y), FProgressRect.bottom = static_cast<int>(y) + 1;
    }
  }
  // The rest of the image data (the zlib trailer, empty chunks) is checked and passed over.
  while (SameType(FHeader.ChunkType, "IDAT")) {
    ReadDataAndCheckCRC();
    ReadChunkHeader();
  }
}

void TPNGGraphic::LoadFromStream(TStream* Stream) {
  if (HandleAllocated()) win::DeleteObject(ReleaseHandle());
  FBasePosition = Stream->Position();
  if (!ReadImageProperties(Stream, 0)) InvalidGraphic(kInvalidFormat);
  Stream->SetPosition(FBasePosition + 8);
  FProgressRect = forms::TRect{0, 0, static_cast<int>(FImageProperties.Width), 1};
  Progress(this, TProgressStage::psStarting, 0, false, FProgressRect, u"Preparing...");

  SetOwnPalette(nullptr);
  palette_.clear();
  FTransparency.clear();
  FBackgroundColor = forms::clWhite;
  FTransparentColor = forms::clNone;
  FIDATSize = 0;
  depth_configured_ = false;
  rows_finished_ = false;
  ReadChunkHeader();
  FColorManager->SetSourceOptions({TConvertOption::coNeedByteSwap});
  // An earlier file's gamma chunk does not correct this file's colours.
  TConvertOptions target = FColorManager->TargetOptions();
  target.Exclude(TConvertOption::coApplyGamma);
  FColorManager->SetTargetOptions(target);
  ReadDataAndCheckCRC();
  const std::uint8_t* d = FRawBuffer.data();
  header_ = {BigEndian32(d), BigEndian32(d + 4), d[8], d[9], d[10], d[11], d[12]};
  if (header_.compression != 0)
    InvalidGraphic(u"Cannot load image. The compression scheme is not supported for PNG files.");
  if (!WithinLimits(Stream->Size() - Stream->Position())) InvalidGraphic(kInvalidFormat);

  TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
  decoder.DecodeInit();
  FDecoder = &decoder;
  // Deliberate: the last progress event comes from here, before the inflater ends with this scope: it frees nothing the
  // handler could see, and an error of its end has no event left to come after.
  auto cleanUp = [&] {
    FDecoder = nullptr;
    FRawBuffer = {};
    FCurrentSource = nullptr;
    Progress(this, TProgressStage::psEnding, 0, false, FProgressRect, String());
  };
  try {
    ReadChunkHeader();
    for (;;) {
      const auto& type = FHeader.ChunkType;
      if (SameType(type, "IDAT")) {
        Progress(this, TProgressStage::psEnding, 0, false, FProgressRect, String());
        DecodeImageData();
      } else if (SameType(type, "PLTE")) {
        if (FHeader.Length % 3 != 0) InvalidGraphic(u"Cannot load image. Palette in PNG file is invalid.");
        ReadDataAndCheckCRC();
        if (header_.colorType == 3) {
          FSourceBPP = ConfigureColorDepth(header_.colorType, header_.bitDepth);
          const void* data[1] = {FRawBuffer.data()};
          const unsigned count = std::min<unsigned>(FHeader.Length / 3, 256);
          SetOwnPalette(FColorManager->CreateColorPalette(data, TRawPaletteFormat::pfInterlaced8Triple, count, true));
          palette_.resize(count);
          for (unsigned i = 0; i < count; ++i)
            palette_[i] = RGBColor(FRawBuffer[i * 3], FRawBuffer[i * 3 + 1], FRawBuffer[i * 3 + 2]);
        }
        ReadChunkHeader();
        continue;
      } else if (SameType(type, "GAMA")) {
        ReadDataAndCheckCRC();
        if (FRawBuffer.size() >= 4) {
          FColorManager->SetGamma(static_cast<float>(BigEndian32(FRawBuffer.data()) / 100000.0), 2.2f);
          FColorManager->SetTargetOptions(FColorManager->TargetOptions() +
                                          TConvertOptions{TConvertOption::coApplyGamma});
          FImageProperties.Options.Include(TImageOption::ioUseGamma);
        }
        ReadChunkHeader();
        continue;
      } else if (SameType(type, "BKGD")) {
        TakeBackgroundChunk();
        ReadChunkHeader();
        continue;
      } else if (SameType(type, "TRNS")) {
        TakeTransparencyChunk();
        ReadChunkHeader();
        continue;
      }
      // Everything else, and the chunk after the image data, is passed over unchecked.
      if (SameType(FHeader.ChunkType, "IEND")) break;
      if ((FHeader.ChunkType[0] & 0x20) == 0)
        InvalidGraphic(u"Cannot load PNG image. Unexpected but critical chunk detected.");
      Stream->Seek(static_cast<Int64>(FHeader.Length) + 4, rtl::soCurrent);
      ReadChunkHeader();
    }
  } catch (...) {
    cleanUp();
    throw;  // the decoder ends inflate as it goes
  }
  cleanUp();
  decoder.DecodeEnd();
}

// A 32-bit image is composited by its alpha over what the canvas already shows.
void TPNGGraphic::Draw(forms::TCanvas* ACanvas, const forms::TRect& Rect) {
  if (PixelFormat() != TPixelFormat::pf32bit) {
    TBitmap::Draw(ACanvas, Rect);
    return;
  }
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0 || Empty()) return;
  std::unique_ptr<TBitmap> work(NewBitmap32(w, Reflected ? h + h / 2 : h));
  if (work->Empty()) return;
  const win::HDC canvasDC = ACanvas->Handle();
  win::BitBlt(work->Canvas()->Handle(), 0, 0, work->Width(), work->Height(), canvasDC, Rect.left, Rect.top,
              win::SRCCOPY);
  const forms::TRect whole{0, 0, w, h};
  if (w == Width() && h == Height()) {
    BlendImageRect(whole, whole, work.get(), Reflected, 0, forms::clNone, false, acEmptyCacheInfo, this);
  } else {
    // Halftone stretching averages colour and alpha alike.
    std::unique_ptr<TBitmap> stretched(NewBitmap32(w, h));
    if (stretched->Empty()) return;
    const win::HDC dc = stretched->Canvas()->Handle();
    win::SetStretchBltMode(dc, win::HALFTONE);
    win::StretchBlt(dc, 0, 0, w, h, Canvas()->Handle(), 0, 0, Width(), Height(), win::SRCCOPY);
    BlendImageRect(whole, whole, work.get(), false, 0, forms::clNone, false, acEmptyCacheInfo, stretched.get());
  }
  win::BitBlt(canvasDC, Rect.left, Rect.top, work->Width(), work->Height(), work->Canvas()->Handle(), 0, 0,
              win::SRCCOPY);
}

// ---- Conversion to the library's 32-bit bitmaps ------------------------------------------------------------------
namespace {

// The index or grey sample of pixel x in a row of an indexed bitmap.
unsigned IndexedSample(const std::uint8_t* row, int x, TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case TPixelFormat::pf4bit: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0Fu;
    default: return row[x];
  }
}

bool IsIndexedFormat(TPixelFormat f) {
  return f == TPixelFormat::pf1bit || f == TPixelFormat::pf4bit || f == TPixelFormat::pf8bit;
}

// The file's own index of a decoded index: 2-bit indexes were widened to 4 bits (index * 5). Deliberate: the
// transparency table is the file's, so it is read at the file's index: read at the widened one, index 3 of a 2-bit
// image would take entry 15, past the four the file gives, and a pixel meant see-through would come out opaque.
unsigned FileIndex(TPNGGraphic* Png, unsigned Index) {
  const unsigned fileMax = (1u << Png->ColorManager()->SourceBPS()) - 1u;
  const unsigned bitmapMax = (1u << Png->ColorManager()->TargetBPS()) - 1u;
  return fileMax < bitmapMax ? Index * fileMax / bitmapMax : Index;
}

// An indexed or grey image into a 32-bit Bitmap in one pass, as a copy of it turned into 32 bits and given its alpha
// by PngToBitmap32 comes out where no gamma makes a mask and no colour is keyed out: each pixel takes the colour of
// its table entry (black past the table) and the tRNS alpha of its index, else it is opaque. Finish is given each
// row as it is written.
void IndexedTo32(TBitmap* Bitmap, TPNGGraphic* Png, const TPixelRowFn& Finish) {
  const TPixelFormat format = Png->PixelFormat();
  win::RGBQUAD table[256];
  const unsigned colours = win::GetDIBColorTable(Png->Canvas()->Handle(), 0, 256, table);
  const auto& alpha = Png->Transparency();
  const bool indexedAlpha = Png->ImageProperties().ColorScheme == TColorScheme::csIndexed && !alpha.empty();
  std::uint32_t pixel[256];
  for (unsigned i = 0; i < 256; ++i) {
    const std::uint32_t a = indexedAlpha ? alpha[FileIndex(Png, i)] : 255u;
    const win::RGBQUAD c = i < colours ? table[i] : win::RGBQUAD{};
    pixel[i] = a << 24 | std::uint32_t{c.rgbRed} << 16 | std::uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
  }
  const int width = Png->Width(), height = Png->Height();
  Bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  Bitmap->SetSizeToPaintWhole(width, height);  // every pixel is written below
  for (int y = 0; y < height; ++y) {
    const auto* source = static_cast<const std::uint8_t*>(Png->ScanLine(y));
    auto* row = static_cast<std::uint32_t*>(Bitmap->ScanLine(y));
    if (format == TPixelFormat::pf8bit)
      for (int x = 0; x < width; ++x) row[x] = pixel[source[x]];
    else
      for (int x = 0; x < width; ++x) row[x] = pixel[IndexedSample(source, x, format)];
    if (Finish) Finish(row, width);
  }
}

// The sides are read once: they are virtual, and a call per pixel would keep the loop from being widened.
template <class F>
void ForEachPixel(TBitmap* bitmap, F f) {
  const int width = bitmap->Width(), height = bitmap->Height();
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
    for (int x = 0; x < width; ++x) f(row + x * 4, x, y);
  }
}

}  // namespace

void PngToBitmap32(TBitmap* Bitmap, TPNGGraphic* Png) {
  const bool transparent = Bitmap->Transparent();
  if (Bitmap->Empty()) return;
  const TPixelFormat pngFormat = Png->PixelFormat();
  if (Png->ImageProperties().ColorScheme == TColorScheme::csIndexed && !Png->Transparency().empty() &&
      IsIndexedFormat(pngFormat)) {
    Bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    const auto& alpha = Png->Transparency();
    ForEachPixel(Bitmap, [&](std::uint8_t* p, int x, int y) {
      p[3] = alpha[FileIndex(Png, IndexedSample(static_cast<const std::uint8_t*>(Png->ScanLine(y)), x, pngFormat))];
    });
    return;
  }
  // A 32-bit image keeps the file's alpha, and colour without alpha decoded into 32 bits is opaque already: only a
  // transparent bitmap keys a colour out of it.
  const bool decoded32 = Png->ColorManager()->TargetScheme() == TColorScheme::csBGRA;
  if (Bitmap->PixelFormat() == TPixelFormat::pf32bit &&
      (Png->ImageProperties().ColorScheme != TColorScheme::csRGB || (decoded32 && !transparent)))
    return;
  Bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  if (Png->ImageProperties().Options.Contains(TImageOption::ioUseGamma)) {
    if (Png->ColorManager()->PixelFormatOf(0) == TPixelFormat::pf24bit || !IsIndexedFormat(pngFormat)) {
      ForEachPixel(Bitmap, [](std::uint8_t* p, int, int) { p[3] = 255; });
    } else {
      // Grey and indexed images with a gamma chunk are masks: black, opaque where the sample is dark.
      const auto& gamma = Png->ColorManager()->GammaTable();
      ForEachPixel(Bitmap, [&](std::uint8_t* p, int x, int y) {
        const unsigned v = IndexedSample(static_cast<const std::uint8_t*>(Png->ScanLine(y)), x, pngFormat);
        p[0] = p[1] = p[2] = 0;
        p[3] = static_cast<std::uint8_t>(255 - gamma[v]);
      });
    }
  } else if (transparent) {
    const int bottom = Bitmap->Height() - 1;
    std::uint32_t key;
    std::memcpy(&key, Bitmap->ScanLine(bottom), 4);
    key &= 0x00FFFFFF;
    ForEachPixel(Bitmap, [&](std::uint8_t* p, int, int) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      p[3] = (v & 0x00FFFFFF) != key ? 255 : 0;
    });
  } else {
    ForEachPixel(Bitmap, [](std::uint8_t* p, int, int) { p[3] = 255; });
  }
}

bool LoadBitmapFromPngStream(TBitmap* Bitmap, TStream* Stream, const TPixelRowFn& Finish) {
  TPNGGraphic png;
  png.ColourAs32Bit = true;
  // A transparent bitmap's colour key changes the alpha of decoded pixels afterwards.
  const bool transparent = Bitmap->Transparent();
  if (!transparent) png.FinishRow = Finish;
  png.LoadFromStream(Stream);
  const bool indexed = IsIndexedFormat(png.PixelFormat());
  // Indexes are turned into pixels in one pass unless a gamma mask or a keyed colour reads them afterwards.
  const bool onePass = indexed && !transparent && !png.ImageProperties().Options.Contains(TImageOption::ioUseGamma);
  if (indexed && !onePass) {
    Bitmap->Assign(&png);  // the conversion to 32 bits reads the decoded indexes
  } else {
    // Bitmap takes the decoded image, or its pixels, with what Assign would copy of it (format, transparent colour,
    // alpha format); a 32-bit image is not copied: skins load many images, and the largest several megabytes.
    const TColor key = png.TransparentMode() == forms::TTransparentMode::tmFixed ? png.TransparentColor() & 0xFFFFFF
                                                                                 : forms::clDefault;
    if (onePass)
      IndexedTo32(Bitmap, &png, Finish);
    else
      Bitmap->SetHandle(png.ReleaseHandle());
    Bitmap->SetTransparentColor(key);
    Bitmap->SetAlphaFormat(png.AlphaFormat());
  }
  Bitmap->SetTransparent(transparent);
  Bitmap->SetIgnorePalette(png.IgnorePalette());
  if (onePass) return true;
  PngToBitmap32(Bitmap, &png);
  return png.RowsFinished();
}

void LoadBitmapFromPngFile(TBitmap* Bitmap, const String& FileName) {
  TPNGGraphic png;
  png.LoadFromFile(FileName);
  Bitmap->Assign(&png);
  PngToBitmap32(Bitmap, &png);
}

// Pictures loaded by extension use this reader for PNG files.
void StartPngUnit() {
  forms::TPicture::RegisterFileFormat(u"PNG", u"Portable network graphics (Tesselux)", &forms::NewGraphic<TPNGGraphic>);
}

void StopPngUnit() { forms::TPicture::UnregisterGraphicClass(&forms::NewGraphic<TPNGGraphic>); }

}  // namespace skin
