#include "skin/engine/sMaskData.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gdi/image_limits.h"
#include "platform/rtl/charcase.h"
#include "platform/rtl/files.h"
#include "platform/rtl/scan.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/engine/acSkinPack.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/Gradients.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/acPNG.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {
bool PathExists(const String& Path) { return rtl::FileExists(Path) || rtl::DirectoryExists(Path); }

// The first Size bytes of a file as a stream of that size: a file that grows after its size was checked is read no
// further than the size checked.
class TFileStart : public rtl::TStream {
 public:
  TFileStart(rtl::TStream& File, rtl::Int64 Size) : file_(File), size_(Size) {}
  rtl::Integer Read(void* Buffer, rtl::Integer Count) override {
    const rtl::Int64 left = size_ - file_.Position();
    return left <= 0 ? 0 : file_.Read(Buffer, static_cast<rtl::Integer>(std::min<rtl::Int64>(Count, left)));
  }
  rtl::Integer Write(const void*, rtl::Integer) override { return 0; }
  using rtl::TStream::Seek;
  rtl::Int64 Seek(rtl::Int64 Offset, rtl::TSeekOrigin Origin) override {
    return Origin == rtl::soEnd ? file_.Seek(size_ + Offset, rtl::soBeginning) : file_.Seek(Offset, Origin);
  }
  rtl::Int64 Size() override { return size_; }

 private:
  rtl::TStream& file_;
  const rtl::Int64 size_;
};
}  // namespace

ESkinRefused::ESkinRefused(TacSkinRefusal ARefusal)
    : rtl::Exception(u"The skin file \"" + ARefusal.FileName + u"\" cannot be used"), Refusal(std::move(ARefusal)) {}

TacFileRead ReadSkinFile(const String& FileName, std::int64_t Limit,
                         const std::function<void(rtl::TStream& File, rtl::Int64 Size)>& Read) {
  if (!rtl::FileExists(FileName)) return TacFileRead::frMissing;
  // Every file of a skin is opened here. A name that is no file (a named pipe, a device) is refused as unreadable:
  // a pipe would hold the open, and so the console's start, until something wrote to it.
  const rtl::THandle handle = rtl::FileOpenRegular(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  if (handle == rtl::INVALID_FILE_HANDLE) return TacFileRead::frUnreadable;
  const rtl::ScopeExit closed([handle] { rtl::FileClose(handle); });
  try {
    rtl::THandleStream file(handle);
    // The size comes from the end of the file, before any byte of it is read.
    const rtl::Int64 size = file.Size();
    if (size > Limit) return TacFileRead::frTooLarge;
    if (size < 0) return TacFileRead::frUnreadable;
    file.SetPosition(0);
    TFileStart start(file, size);
    Read(start, size);
  } catch (const rtl::Exception&) {
    return TacFileRead::frUnreadable;
  }
  return TacFileRead::frRead;
}

TacFileRead ReadSkinFile(const String& FileName, rtl::TMemoryStream& Stream, std::int64_t Limit) {
  Stream.Clear();
  const TacFileRead read =
      ReadSkinFile(FileName, Limit, [&Stream](rtl::TStream& file, rtl::Int64 size) { Stream.ReadFrom(&file, size); });
  if (read != TacFileRead::frRead) Stream.Clear();
  Stream.SetPosition(0);
  return read;
}

TacSkinFault FaultOfRead(TacFileRead Read) {
  return Read == TacFileRead::frTooLarge ? TacSkinFault::sfTooLarge : TacSkinFault::sfUnreadable;
}

String FindSkinFile(const String& Path) {
  if (Path.empty() || PathExists(Path)) return Path;
  // Walked from the root one name at a time: a name missing as written takes the first entry of its folder that
  // differs only in case. Names are compared whole, so characters that are wildcards elsewhere match only
  // themselves.
  String found = Path[0] == u'/' ? String(u"/") : String();
  size_t at = found.size();
  while (at < Path.size()) {
    size_t end = Path.find(u'/', at);
    if (end == String::npos) end = Path.size();
    const String name = Path.substr(at, end - at);
    if (!name.empty()) {
      if (!PathExists(found + name)) {
        rtl::TSearchRec rec;
        bool matched = false;
        if (rtl::FindFirst(found + u"*", rtl::faAnyFile, rec) == 0) {
          do {
            matched = rtl::SameText(rec.Name, name);
          } while (!matched && rtl::FindNext(rec) == 0);
          rtl::FindClose(rec);
        }
        if (!matched) return Path;
        found += rec.Name;
      } else {
        found += name;
      }
    }
    if (end < Path.size()) found += u'/';
    at = end + 1;
  }
  return found;
}

namespace {

const String kGlobalInfo = u"GLOBALINFO";
// The key naming a section's parent: its length known as the program is compiled, not counted at each lookup.
constexpr std::u16string_view kParentClass = u"PARENTCLASS";
constexpr std::u16string_view kBordersMask = u"BORDERSMASK";
constexpr std::u16string_view kEdit = u"EDIT", kAlphaEdit = u"ALPHAEDIT";

int Ord(TacPaletteColors C) { return static_cast<int>(C); }

bool IsEmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

// Names and values compared as bytes, many at a time (the library compares UTF-16 text unit by unit): a load
// compares the names of all its images and sections.
bool SameUnits(std::u16string_view A, std::u16string_view B) {
  return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0;
}

bool Contains(const String& Text, const char16_t* Part) { return Text.find(Part) != String::npos; }

// The image file's name is taken as it is when it names a full path.
bool IsFullPath(const String& Name) { return Contains(Name, u":") || (!Name.empty() && Name[0] == u'/'); }

// A skin file by name: options and descriptors write names in any letter case (descriptors in upper case), as
// the skins' home platform ignores it. Folders inside a skin are written with backslashes.
String SkinFilePath(const String& SkinPath, const String& Name) {
  String path = IsFullPath(Name) ? Name : SkinPath + Name;
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return FindSkinFile(path);
}

// Frames and mask halves: a damaged descriptor may say 0 frames or a mask type of -1; such images are treated as
// one frame of their whole height instead of dividing by zero.
int FrameDivisor(int ImageCount) { return ImageCount > 0 ? ImageCount : 1; }
// A mask type past any real one (up to the largest number a field holds) is bounded rather than overflowing.
int HalfDivisor(int MaskType) { return MaskType >= 0 ? std::min(MaskType, INT_MAX - 1) + 1 : 1; }

// A 64-bit integer text as a colour with alpha in its top byte; an empty or bad text gives Default.
TColor ReadColor64(const TMemIniFile& Ini, const String& Section, const String& Key, TColor Default) {
  rtl::Int64 value;
  const String text = rtl::Trim(Ini.ReadString(Section, Key, String()));
  if (text.empty() || !rtl::TryStrToInt64(text, value)) return Default;
  return static_cast<TColor>(static_cast<std::uint32_t>(value));
}

TColor OpaqueColor(TColor C) { return static_cast<TColor>(static_cast<std::uint32_t>(C) | 0xFF000000u); }

TColor Mix(TColor A, TColor B, int W) {
  return static_cast<TColor>(
      MixColorsWeighted(static_cast<std::uint32_t>(A), static_cast<std::uint32_t>(B), static_cast<std::uint8_t>(W)));
}

// ---- Pixels ----------------------------------------------------------------------------------------------------

// A new 32-bit bitmap holding the W x H block of Src at (X, Y); parts outside Src stay 0.
TBitmap* CopyBlock(TBitmap* Src, int X, int Y, int W, int H) {
  TBitmap* out = NewBitmap32(W, H);
  PixelRows s, d;
  if (!s.Open(Src) || !d.Open(out)) return out;
  for (int y = 0; y < d.height; ++y) {
    std::uint32_t* row = d.Row(y);
    for (int x = 0; x < d.width; ++x) row[x] = s.Contains(X + x, Y + y) ? s.At(X + x, Y + y) : 0;
  }
  return out;
}

// Copies all of Src into Dst at (X, Y), clipped to Dst.
void PutBlock(TBitmap* Dst, TBitmap* Src, int X, int Y) {
  PixelRows s, d;
  if (!s.Open(Src) || !d.Open(Dst)) return;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (d.Contains(X + x, Y + y)) d.At(X + x, Y + y) = s.At(x, y);
}

// Resampled copy of Src at W x H (a 1-pixel source cannot be filtered and is repeated).
TBitmap* Resampled(TBitmap* Src, int W, int H, int Filter) {
  // Every pixel of a 32-bit source's result is written below: its storage (tens of megabytes for a picture scaled
  // for a higher density) is not filled first.
  const bool written =
      W > 0 && H > 0 && Src->Width() > 0 && Src->Height() > 0 && Src->PixelFormat() == forms::TPixelFormat::pf32bit;
  std::unique_ptr<TBitmap> out(written ? NewBitmap32ToPaintWhole(W, H) : NewBitmap32(W, H));
  if (W <= 0 || H <= 0 || Src->Width() <= 0 || Src->Height() <= 0) return out.release();
  if (Src->Width() >= 2 && Src->Height() >= 2) {
    SmoothStretchBitmap(Src, out.get(), W, Filter, H);
    return out.release();
  }
  PixelRows s, d;
  if (!s.Open(Src) || !d.Open(out.get())) return out.release();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d.At(x, y) = s.At(x * s.width / W, y * s.height / H);
  return out.release();
}

// The part of R that lies in Bmp: a damaged descriptor may name a rectangle far beyond its bitmap.
TRect ClipToBitmap(const TRect& R, TBitmap* Bmp) {
  if (!Bmp) return TRect{};
  TRect c{std::max(0, int(R.left)), std::max(0, int(R.top)), std::min(int(R.right), Bmp->Width()),
          std::min(int(R.bottom), Bmp->Height())};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Drawn shadows and blurs take their sizes from the options, scaled to the PPI. Skins use a few dozen pixels; the
// limit keeps a damaged or hostile value from asking for a bitmap of megabytes per section.
constexpr int kMaxShadowExtent = 128;
int ShadowExtent(int Value) { return std::clamp(Value, 0, kMaxShadowExtent); }

std::uint32_t KeyFillPixel(TColor KeyFill) { return SwapRedBlue(static_cast<std::uint32_t>(KeyFill)) & 0xFFFFFF; }

// Each pixel of R gets the colour of its nearest side (the one-colour case: T is magenta).
void FillFrameImage(TBitmap* Bmp, const TRect& R, TColor L, TColor B, TColor Rt, TColor T) {
  PixelRows d;
  if (!d.Open(Bmp)) return;
  const int w = R.right - R.left, h = R.bottom - R.top;
  auto px = [](TColor c) { return (SwapRedBlue(static_cast<std::uint32_t>(c)) & 0xFFFFFF) | 0xFF000000u; };
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x) {
      if (!d.Contains(x, y)) continue;
      if (T == 0xFF00FF) {
        d.At(x, y) = px(L);
        continue;
      }
      // Distances to each side, compared on the scale of a square so that the diagonals split the rectangle.
      const long long dl = (long long)(x - R.left) * h, dr = (long long)(R.right - 1 - x) * h;
      const long long dt = (long long)(y - R.top) * w, db = (long long)(R.bottom - 1 - y) * w;
      const long long m = std::min({dl, dr, dt, db});
      d.At(x, y) = px(m == dl ? L : m == dt ? T : m == dr ? Rt : B);
    }
}

// ---- Image files -----------------------------------------------------------------------------------------------

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr Info) { std::longjmp(reinterpret_cast<JpegError*>(Info->err)->jump, 1); }

// A header asking for more than any image reader takes is damaged or hostile.
constexpr JDIMENSION kMaxJpegSide = win::gdi::kMaxImageSide;
// The decoder's own buffers (a progressive image keeps all its coefficients) beside the image it makes.
constexpr long kMaxJpegDecoderMemory = static_cast<long>(2 * 4 * kMaxSkinImagePixels);

// Decodes a JPEG with the fastest settings straight into the rows of a 32-bit opaque bitmap made in Out, through
// the one-row buffer Row. TooLarge tells an image of more pixels than a skin picture, refused from its header.
// Errors of the decoder jump back here, so this function keeps no objects of its own that need destroying: the
// results go to the caller's variables.
bool DecodeJpegInto(const unsigned char* Data, std::size_t Size, std::unique_ptr<TBitmap>& Out,
                    std::vector<unsigned char>& Row, bool& TooLarge) {
  jpeg_decompress_struct info;
  JpegError err;
  PixelRows d;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = [](j_common_ptr) {};
  // Data that ends before the last row is refused rather than decoded on into rows of nothing.
  err.mgr.emit_message = [](j_common_ptr Info, int Level) {
    if (Level < 0 && (Info->err->msg_code == JWRN_JPEG_EOF || Info->err->msg_code == JWRN_HIT_MARKER)) JpegFail(Info);
  };
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kMaxJpegDecoderMemory;
  jpeg_mem_src(&info, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&info, TRUE);
  TooLarge = info.image_width > kMaxJpegSide || info.image_height > kMaxJpegSide ||
             std::uint64_t(info.image_width) * info.image_height > kMaxSkinImagePixels;
  if (TooLarge) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  Out.reset(NewBitmap32(static_cast<int>(info.output_width), static_cast<int>(info.output_height)));
  Row.resize(std::size_t(info.output_width) * 3);
  if (!d.Open(Out.get())) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    std::uint32_t* target = d.Row(static_cast<int>(info.output_scanline));
    JSAMPROW row = Row.data();
    jpeg_read_scanlines(&info, &row, 1);
    for (int x = 0; x < d.width; ++x) target[x] = MakePixel(Row[x * 3 + 2], Row[x * 3 + 1], Row[x * 3], 255);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::vector<unsigned char> StreamData(rtl::TStream* Stream) {
  std::vector<unsigned char> data;
  const rtl::Int64 size = Stream->Size() - Stream->Position();
  if (size <= 0) return data;
  data.resize(static_cast<std::size_t>(size));
  data.resize(static_cast<std::size_t>(Stream->Read(data.data(), static_cast<int>(size))));
  return data;
}

// The keys the section table reads along a chain of parents, each with a bit of its own: its place here. A section's
// bits tell which of them it holds, so that a key is looked up only in the sections of the chain that have it: a
// skin of many sections chained deep costs a bit test for each section a key passes, not a lookup.
constexpr std::u16string_view kChainKeyNames[] = {
    // The three states' (normal, hot, second hot), twelve each in the order of StateKeys.
    u"COLOR", u"FONTCOLOR", u"TCLEFT", u"TCTOP", u"TCRIGHT", u"TCBOTTOM", u"GCOL", u"GSIZE", u"GRADIENTPERCENT",
    u"GRADIENTDATA", u"IMAGEPERCENT", u"TRANSPARENCY", u"HOTCOLOR", u"HOTFONTCOLOR", u"HOTTCLEFT", u"HOTTCTOP",
    u"HOTTCRIGHT", u"HOTTCBOTTOM", u"HGCOL", u"HGSIZE", u"HOTGRADIENTPERCENT", u"HOTGRADIENTDATA", u"HOTIMAGEPERCENT",
    u"HOTTRANSPARENCY", u"COLOR2", u"FONTCOLOR2", u"TCLEFT2", u"TCTOP2", u"TCRIGHT2", u"TCBOTTOM2", u"GCOL2", u"GSIZE2",
    u"GRADIENTPERCENT2", u"GRADIENTDATA2", u"IMAGEPERCENT2", u"TRANSPARENCY2",
    // The section's own.
    u"RESERVEDBOOLEAN", u"GIVEOWNFONT", u"SHIFTCLICK", u"GLOW", u"GLOWMARGIN", u"STATES", u"OUTOFFSL", u"OUTOFFST",
    u"OUTOFFSR", u"OUTOFFSB", u"OUTOPACITY", u"OUTERMODE", u"OUTBLUR", u"OUTRADIUS", u"OUTCOLL", u"OUTCOLT", u"OUTCOLR",
    u"OUTCOLB", u"USESTATE2"};
// Keys outside the table share the last bit, which every section has: they are looked up in every section.
constexpr std::uint64_t kOtherChainKeys = std::uint64_t{1} << 63;
static_assert(std::size(kChainKeyNames) < 64);

// The names of the table by a hash of their characters, in open slots: a name is matched with a probe or two, not
// against every name (every key of every section of a skin is matched).
constexpr std::size_t kChainKeySlots = 128;
constexpr std::size_t ChainKeySlot(std::u16string_view Key) {
  std::size_t h = 0;
  for (const char16_t c : Key) h = h * 31 + c;
  return h % kChainKeySlots;
}
constexpr auto kChainKeyTable = [] {
  std::array<int, kChainKeySlots> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < std::size(kChainKeyNames); ++i) {
    std::size_t slot = ChainKeySlot(kChainKeyNames[i]);
    while (table[slot] >= 0) slot = (slot + 1) % kChainKeySlots;
    table[slot] = static_cast<int>(i);
  }
  return table;
}();

// The bit of Key (in capitals, as the loader writes it).
constexpr std::uint64_t ChainBit(std::u16string_view Key) {
  for (std::size_t slot = ChainKeySlot(Key); kChainKeyTable[slot] >= 0; slot = (slot + 1) % kChainKeySlots)
    if (kChainKeyNames[kChainKeyTable[slot]] == Key) return std::uint64_t{1} << kChainKeyTable[slot];
  return kOtherChainKeys;
}

// A key read along a chain of parents, with its bit.
struct ChainKey {
  std::u16string_view name;
  std::uint64_t bit;
  // A key written in the code: its bit is found as the program is compiled, not at each read.
  consteval ChainKey(const char16_t* Name) : ChainKey(std::u16string_view(Name)) {}
  constexpr explicit ChainKey(std::u16string_view Name) : name(Name), bit(ChainBit(Name)) {}
};

// One section of the options is read for the section table by a reader with Int(Key, Default, Max), Find(Key) (the
// value, nil when none) and MayHold(Bits) (false when the section holds none of the keys of Bits): with inheritance
// for the skin's own sections (ChainReader), from the common text for appended ones (CommonReader).
template <class Reader>
bool ReadBool(const Reader& Rd, const ChainKey& Key, bool Default) {
  const std::u16string_view* v = Rd.Find(Key);
  return !v || *v == u"?" ? Default : *v == u"TRUE" || *v == u"1";
}

// Keys of the three states: normal, hot, second hot; and their bits together.
struct StateKeys {
  ChainKey Color, FontColor, Left, Top, Right, Bottom, GlowColor, GlowSize, GradientPercent, Gradient, ImagePercent,
      Transparency;
  std::uint64_t bits;
};
consteval StateKeys KeysOfState(std::size_t State) {
  const auto k = [&](std::size_t i) { return ChainKey(kChainKeyNames[12 * State + i]); };
  StateKeys keys{k(0), k(1), k(2), k(3), k(4), k(5), k(6), k(7), k(8), k(9), k(10), k(11), 0};
  for (std::size_t i = 0; i < 12; ++i) keys.bits |= k(i).bit;
  return keys;
}
constexpr StateKeys acStateKeys[3] = {KeysOfState(0), KeysOfState(1), KeysOfState(2)};

template <class Reader>
void ReadState(const Reader& Rd, int Index, const TsGenState& Defaults, TsGenState& S) {
  const StateKeys& k = acStateKeys[Index];
  // A state of no key of its own takes the defaults whole (every key reads as its default).
  if (!Rd.MayHold(k.bits)) {
    S = Defaults;
    return;
  }
  S.Color = Rd.Int(k.Color, Defaults.Color, INT_MAX);
  S.FontColor.Color = Rd.Int(k.FontColor, Defaults.FontColor.Color, INT_MAX);
  S.FontColor.Left = Rd.Int(k.Left, Defaults.FontColor.Left, INT_MAX);
  S.FontColor.Top = Rd.Int(k.Top, Defaults.FontColor.Top, INT_MAX);
  S.FontColor.Right = Rd.Int(k.Right, Defaults.FontColor.Right, INT_MAX);
  S.FontColor.Bottom = Rd.Int(k.Bottom, Defaults.FontColor.Bottom, INT_MAX);
  S.GlowColor = Rd.Int(k.GlowColor, Defaults.GlowColor, INT_MAX);
  S.GlowSize = Rd.Int(k.GlowSize, Defaults.GlowSize, INT_MAX);
  S.GradientPercent = Rd.Int(k.GradientPercent, Defaults.GradientPercent, INT_MAX);
  S.ImagePercent = Rd.Int(k.ImagePercent, Defaults.ImagePercent, INT_MAX);
  S.Transparency = Rd.Int(k.Transparency, Defaults.Transparency, INT_MAX);
  S.TextureIndex = Defaults.TextureIndex;
  const std::u16string_view* gradient = Rd.Find(k.Gradient);
  if (!gradient || gradient->size() < 4)
    S.GradientArray = Defaults.GradientArray;
  else
    ParseGradArray(String(*gradient), S.GradientArray);
}

// The three states: state 1 is read only for two or more states, state 2 only when it is used.
template <class Reader>
void ReadStates(const Reader& Rd, const TsProps& Defaults, TsGeneralData& G) {
  ReadState(Rd, 0, Defaults[0], G.Props[0]);
  if (G.States < 2)
    CopyGenState(G.Props[1], G.Props[0]);
  else
    ReadState(Rd, 1, Defaults[1], G.Props[1]);
  if (G.UseState2)
    ReadState(Rd, 2, Defaults[2], G.Props[2]);
  else
    CopyGenState(G.Props[2], G.Props[1]);
}

// A section of the common text, without inheritance. Its integers are decimal or "0x" hexadecimal; anything else
// gives Default.
struct CommonReader {
  const TMemIniFile& ini;
  const String& section;
  const std::u16string_view* Find(const ChainKey& Key) const {
    return TMemIniFile::FindValue(ini.FindSection(section), Key.name);
  }
  int Int(const ChainKey& Key, int Default, int) const {
    const std::u16string_view* text = Find(Key);
    rtl::Integer v;
    if (!text || text->empty() || !rtl::TryStrToInt(String(*text), v)) return Default;
    return v;
  }
  bool MayHold(std::uint64_t) const { return true; }
};

}  // namespace

// ---- Records' routines ---------------------------------------------------------------------------------------

TSize GetMaskSize(const TsMaskData& Mask) { return TSize{Mask.Width, Mask.Height}; }

void CopyGenState(TsGenState& Dest, const TsGenState& Source) {
  Dest = Source;
  Dest.GradientArray.assign(Source.GradientArray.begin(), Source.GradientArray.end());
}

namespace {
// What ScaleSkinImage makes of a record: the part of the source it takes, and the picture's size (empty when it
// makes none).
struct ScalePlan {
  TRect part;
  int count = 1, frameW = 0, halfH = 0;
  int width = 0, height = 0;
};

ScalePlan PlanScale(const TsMaskData& Mask, TBitmap* Source) {
  ScalePlan p;
  if (Mask.MulPPi == Mask.DivPPI || Mask.DivPPI <= 0 || Mask.MulPPi <= 0) return p;
  p.part = ClipToBitmap(Mask.R, Source);
  p.count = FrameDivisor(Mask.ImageCount);
  const int w = p.part.right - p.part.left, h = p.part.bottom - p.part.top;
  p.frameW = w / p.count;
  p.halfH = Mask.MaskType != 0 ? h / 2 : h;
  if (Mask.WL + Mask.WR == 2 || Mask.WT + Mask.WB == 2 || p.halfH < 3 || p.frameW < 3) return p;
  p.height = Mask.MaskType != 0 ? (h / 2) * Mask.MulPPi / Mask.DivPPI * 2 : h * Mask.MulPPi / Mask.DivPPI;
  p.width = Mask.MulPPi * p.frameW / Mask.DivPPI * p.count;
  return p;
}

// Src stretched to Width x Height into Dst's rows from Top on, a band of rows at a time, each band given to Band
// first: the stretched picture is never held whole beside Dst. Src of the same size is taken as it is (Band may
// change it).
void StretchInto(TBitmap* Dst, int Top, TBitmap* Src, int Width, int Height,
                 const std::function<void(PixelRows&)>& Band = {}) {
  if (Src->Width() == Width && Src->Height() == Height) {
    PixelRows s;
    if (Band && s.Open(Src)) Band(s);
    PutBlock(Dst, Src, 0, Top);
    return;
  }
  constexpr int kBandRows = 64;
  const SmoothStretch stretch(Src, Width, 6, Height);
  TBitmap band;
  for (int y = 0; y < Height; y += kBandRows) {
    stretch.Rows(&band, y, std::min(kBandRows, Height - y));
    PixelRows b;
    if (Band && b.Open(&band)) Band(b);
    PutBlock(Dst, &band, 0, Top + y);
  }
}
}  // namespace

std::uint64_t ScaledImagePixels(const TsMaskData& Mask, TBitmap* Master) {
  const ScalePlan p = PlanScale(Mask, Mask.Bmp ? Mask.Bmp : Master);
  return std::uint64_t(std::max(p.width, 0)) * std::uint64_t(std::max(p.height, 0));
}

std::uint64_t PixelBoundAt(std::uint64_t Bound, int PPI) {
  const std::uint64_t ppi = static_cast<std::uint64_t>(std::clamp(PPI, acScalePPI.front(), acScalePPI.back()));
  return Bound * ppi * ppi / (96 * 96);
}

namespace {
// The pixels Used pixels of a skin's pictures leave to the others at PPI.
std::uint64_t RoomAt(int PPI, std::uint64_t Used) {
  const std::uint64_t bound = PixelBoundAt(kMaxSkinTotalPixels, PPI);
  return bound - std::min(Used, bound);
}
}  // namespace

std::optional<TacSkinFault> PictureFault(std::uint64_t Pixels, int PPI, std::uint64_t Used) {
  if (Pixels > PixelBoundAt(kMaxSkinImagePixels, PPI)) return TacSkinFault::sfImageTooLarge;
  if (Pixels > RoomAt(PPI, Used)) return TacSkinFault::sfTooManyPixels;
  return std::nullopt;
}

bool ScaleSkinImage(TsMaskData& Mask, TBitmap* Master, bool KeepColors, TColor KeyFill) {
  if (Mask.MulPPi == Mask.DivPPI || Mask.DivPPI <= 0 || Mask.MulPPi <= 0) return false;
  TBitmap* source = Mask.Bmp ? Mask.Bmp : Master;
  const ScalePlan plan = PlanScale(Mask, source);
  Mask.Height = plan.part.bottom - plan.part.top;
  Mask.Width = plan.part.right - plan.part.left;
  if (plan.width <= 0 || plan.height <= 0) return false;
  const int count = plan.count, frameW = plan.frameW, halfH = plan.halfH;
  Mask.R = plan.part;
  const std::uint32_t keyFill = KeyFillPixel(KeyFill);
  const bool keyed = (Mask.DrawMode & 16) == 0 && !KeepColors;

  // An image of the record's own taken whole is worked on where it is (it goes for the picture made of it); a part
  // of one, or a piece of the master, is copied out.
  const bool whole = Mask.Bmp && Mask.MaskType == 0 && Mask.R.left == 0 && Mask.R.top == 0 &&
                     Mask.Width == Mask.Bmp->Width() && halfH == Mask.Bmp->Height();
  std::unique_ptr<TBitmap> img(whole ? std::exchange(Mask.Bmp, nullptr)
                                     : CopyBlock(source, Mask.R.left, Mask.R.top, Mask.Width, halfH));
  std::unique_ptr<TBitmap> msk;
  if (Mask.MaskType != 0) {
    msk.reset(CopyBlock(source, Mask.R.left, Mask.R.top + halfH, Mask.Width, halfH));
    PixelRows pi, pm;
    if (pi.Open(img.get()) && pm.Open(msk.get())) {
      const TRect corners[4] = {{0, 0, Mask.WL, Mask.WT},
                                {0, halfH - Mask.WB, Mask.WL, halfH},
                                {frameW - Mask.WR, 0, frameW, Mask.WT},
                                {frameW - Mask.WR, halfH - Mask.WB, frameW, halfH}};
      for (const TRect& c : corners)
        for (int y = std::max(0, int(c.top)); y < std::min(int(c.bottom), halfH); ++y)
          for (int x = std::max(0, int(c.left)); x < std::min(int(c.right), pi.width); ++x) {
            std::uint32_t& p = pi.At(x, y);
            std::uint32_t& m = pm.At(x, y);
            if (p == acTransparentColor) {
              m = 0x00FFFFFF;
              p = keyFill;
            } else if (m == acTransparentColor) {
              m = 0x00FFFFFF;
            }
          }
    }
  } else if (keyed) {
    PixelRows pi;
    if (pi.Open(img.get()))
      for (int y = 0; y < pi.height; ++y)
        for (int x = 0; x < pi.width; ++x)
          if (pi.At(x, y) == acTransparentColor) pi.At(x, y) = keyFill;
  }
  // The parts are out: an image of the record's own goes before its larger picture is made.
  if (Mask.Bmp) {
    delete Mask.Bmp;
    Mask.Bmp = nullptr;
  }
  Mask.Width = plan.width;
  Mask.Height = plan.height;
  std::unique_ptr<TBitmap> result;
  if (Mask.MaskType != 0) {
    result.reset(NewBitmap32(Mask.Width, Mask.Height));
    const int h = Mask.Height / 2;
    StretchInto(result.get(), 0, img.get(), Mask.Width, h, [](PixelRows& Rows) {
      for (int y = 0; y < Rows.height; ++y)
        for (int x = 0; x < Rows.width; ++x)
          if (ByteOf(Rows.At(x, y), 3) < 100) Rows.At(x, y) = acTransparentColor;
    });
    img.reset();
    StretchInto(result.get(), h, msk.get(), Mask.Width, h);
  } else {
    result.reset(Resampled(img.get(), Mask.Width, Mask.Height, 6));
    img.reset();
    PixelRows pr;
    if (keyed && pr.Open(result.get()))
      for (int y = 0; y < pr.height; ++y)
        for (int x = 0; x < pr.width; ++x) {
          std::uint32_t& p = pr.At(x, y);
          p = ByteOf(p, 3) > 89 ? (p | 0xFF000000u) : acTransparentColor;
        }
  }
  Mask.Bmp = result.release();
  Mask.R = TRect{0, 0, Mask.Bmp->Width(), Mask.Bmp->Height()};
  Mask.Width = Mask.Width / count;
  if ((Mask.DrawMode & 16) == 0) Mask.Height = Mask.Height / HalfDivisor(Mask.MaskType);
  // A border wider than the frame would leave a negative opposite border; painters get 0 instead.
  Mask.WL = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WL, Mask.MulPPi, Mask.DivPPI));
  Mask.WT = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WT, Mask.MulPPi, Mask.DivPPI));
  Mask.WR = static_cast<rtl::SmallInt>(
      std::max(0, std::min(forms::MulDiv(Mask.WR, Mask.MulPPi, Mask.DivPPI), Mask.Width - Mask.WL - 1)));
  Mask.WB = static_cast<rtl::SmallInt>(
      std::max(0, std::min(forms::MulDiv(Mask.WB, Mask.MulPPi, Mask.DivPPI), Mask.Height - Mask.WT - 1)));
  return true;
}

// ---- Reading the options text --------------------------------------------------------------------------------

namespace {

// The bits of the keys of the table that S holds, its names matched as the options text matches them: ignoring the
// case of ASCII letters. A name longer than the table's, or of a first letter none of them has, is none of them
// without a look (the images and parents of a section are).
// Parent, when given, gets the value of the first line named as PARENTCLASS is written (nil when none), found in the
// same pass.
std::uint64_t ChainBitsOf(const TMemIniFile::Section& S, const std::u16string_view** Parent = nullptr) {
  constexpr std::size_t kLongest =
      std::max_element(std::begin(kChainKeyNames), std::end(kChainKeyNames), [](auto a, auto b) {
        return a.size() < b.size();
      })->size();
  constexpr std::uint32_t kInitials = [] {
    std::uint32_t letters = 0;
    for (const std::u16string_view name : kChainKeyNames) letters |= std::uint32_t{1} << (name[0] - u'A');
    return letters;
  }();
  std::uint64_t bits = kOtherChainKeys;
  std::array<char16_t, kLongest> name;
  if (Parent) *Parent = nullptr;
  for (const auto& line : S.lines) {
    const std::u16string_view written = line.name;
    if (Parent && !*Parent && !written.empty() && written[0] == kParentClass[0] && SameUnits(written, kParentClass))
      *Parent = &line.value;
    if (written.empty() || written.size() > kLongest) continue;
    const char16_t initial = rtl::AsciiUpper(written[0]);
    if (initial < u'A' || initial > u'Z' || !(kInitials >> (initial - u'A') & 1)) continue;
    std::transform(written.begin(), written.end(), name.begin(), rtl::AsciiUpper<char16_t>);
    bits |= ChainBit(std::u16string_view(name.data(), written.size()));
  }
  return bits;
}

// The rule of every chain of parents: sections from Start on, nearest first, each once and at most kMaxParentDepth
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

// A section of a chain and the keys of the table it holds.
struct ChainSection {
  const TMemIniFile::Section* section;
  std::uint64_t bits;
};
// Sections of a chain, nearest first, and the key bits of them all: a key none of them holds is told absent
// without a look at each. Started tells a chain that starts at its section (not so for a section of no name); parent
// is that section's PARENTCLASS (nil when none), and parentSection the section it names when the walk went there.
struct IniSections {
  std::array<ChainSection, kMaxParentDepth> sections;
  std::size_t count = 0;
  std::uint64_t bits = 0;
  bool started = false;
  const std::u16string_view* parent = nullptr;
  const TMemIniFile::Section* parentSection = nullptr;
  const ChainSection* begin() const { return sections.data(); }
  const ChainSection* end() const { return sections.data() + count; }
};

// The chains of the sections of an options text, for the keys of Wanted: only the sections that hold one of them are
// listed. Each section met gets a node once, with its key bits, its parent and the next section along its parents
// that holds a wanted key worked out once: a load walks the chains of all its sections, and the sections of one chain
// are the parents of the next, so a walk is a step from listed section to listed section, the many sections between
// passed over (though counted toward the depth). A section the caller holds is found without its name; a parent is
// looked up by name once.
class SectionChains {
 public:
  explicit SectionChains(const TMemIniFile& Ini, std::uint64_t Wanted = ~std::uint64_t{0})
      : ini_(Ini), wanted_(Wanted) {}
  // Room for the nodes of Sections sections made at once, for a walker that meets them all.
  void Reserve(std::size_t Sections) { nodes_.reserve(Sections); }

  // Section and its parents that the text has, nearest first, each once and at most kMaxParentDepth of them; the
  // parent named "?", none, or the section itself ends the chain. No name names no section, though the text may
  // have a section of none.
  IniSections Chain(std::u16string_view Section) {
    return Chain(Section.empty() ? nullptr : ini_.FindSection(Section));
  }
  IniSections Chain(const TMemIniFile::Section* Section) {
    IniSections chain;
    if (Section && Section->name.empty()) return chain;
    const int first = NodeOf(Section);
    if (first < 0) return chain;
    chain.started = true;
    chain.parent = nodes_[first].parentName;
    // A step goes from listed section to listed section, the sections between counted in its places.
    const auto nextListed = [this](int Parent) {
      if (Parent < 0) return ChainStep{-1, 0};
      const Listed next = NextListed(Parent);
      return ChainStep{next.node, 1 + next.steps};
    };
    const Listed start = NextListed(first);
    WalkChain(
        start.node, start.steps, [&](int N) { return nextListed(ParentOf(N)); },
        [&](int N) {
          chain.sections[chain.count++] = {nodes_[N].section, nodes_[N].bits};
          chain.bits |= nodes_[N].bits;
        });
    if (const Node& node = nodes_[first]; node.parentKnown && node.parent >= 0)
      chain.parentSection = nodes_[node.parent].section;
    return chain;
  }

 private:
  struct Node {
    const TMemIniFile::Section* section;
    std::uint64_t bits = 0;
    const std::u16string_view* parentName = nullptr;
    int parent = -1;
    bool parentKnown = false;
    // The next section from this one on along its parents that holds a wanted key (-1 for none), and the steps to
    // it, once worked out.
    int listed = -1;
    std::size_t listedSteps = 0;
    bool listedKnown = false;
    bool onPath = false;  // on the path being worked out
  };
  struct Listed {
    int node;
    std::size_t steps;
  };

  // The first section from N on along its parents that holds a wanted key. The sections passed on the way learn
  // theirs: a section holding none takes its parent's a step further. A loop of sections that hold none has none.
  Listed NextListed(int N) {
    path_.clear();
    Listed found{-1, 0};
    for (int n = N;;) {
      Node& node = nodes_[n];
      if (node.bits & wanted_) {
        found = {n, 0};
        break;
      }
      if (node.listedKnown) {
        found = {node.listed, node.listedSteps};
        break;
      }
      if (node.onPath) break;
      node.onPath = true;
      path_.push_back(n);
      n = ParentOf(n);
      if (n < 0) break;
    }
    for (std::size_t i = path_.size(); i-- > 0;) {
      Node& node = nodes_[path_[i]];
      ++found.steps;
      node.listed = found.node;
      node.listedSteps = found.steps;
      node.listedKnown = true;
      node.onPath = false;
    }
    return path_.empty() ? found : Listed{nodes_[N].listed, nodes_[N].listedSteps};
  }

  // The node of S, made when S is met first; -1 for none. The sections of the text lie in order in one block: a
  // section's node is found by its place there.
  int NodeOf(const TMemIniFile::Section* S) {
    if (!S) return -1;
    const std::span<const TMemIniFile::Section> all = ini_.Sections();
    const std::size_t at = static_cast<std::size_t>(S - all.data());
    if (at >= all.size()) return -1;
    if (nodeAt_.empty()) nodeAt_.assign(all.size(), -1);
    if (nodeAt_[at] >= 0) return nodeAt_[at];
    Node& added = nodes_.emplace_back(Node{S});
    // The parent is found in the pass over the section's names, where they match as written.
    if (ini_.CaseSensitive()) {
      added.bits = ChainBitsOf(*S, &added.parentName);
    } else {
      added.bits = ChainBitsOf(*S);
      added.parentName = TMemIniFile::FindValue(S, kParentClass);
    }
    return nodeAt_[at] = static_cast<int>(nodes_.size()) - 1;
  }

  // A parent not in the text ends the chain, as one named "?" does.
  int ParentOf(int N) {
    if (!nodes_[N].parentKnown) {
      nodes_[N].parentKnown = true;
      const std::u16string_view* name = nodes_[N].parentName;
      if (name && !name->empty() && *name != u"?") {
        const int parent = NodeOf(ini_.FindSection(*name));
        nodes_[N].parent = parent;  // after NodeOf, which may move the nodes
      }
    }
    return nodes_[N].parent;
  }

  const TMemIniFile& ini_;
  const std::uint64_t wanted_;
  std::vector<Node> nodes_;  // in the order met
  std::vector<int> path_;    // sections on the way to the next listed one
  std::vector<int> nodeAt_;  // nodes by their sections' places in the text, -1 for none yet (made at the first)
};

// Key in the first section of Chain that has it (a number of 0 or more, or any text but "?"). Inline: a load reads
// a score of keys of every section, most of them held by none of its chain.
[[gnu::always_inline]] inline int ChainInt(const IniSections& Chain, const ChainKey& Key, int Default, int Max,
                                           bool NoDefault = false) {
  if (Chain.bits & Key.bit)
    for (const ChainSection& s : Chain)
      if (s.bits & Key.bit)
        if (const std::u16string_view* text = TMemIniFile::FindValue(s.section, Key.name))
          if (const int value = rtl::StrToIntDef(String(*text), -1); value >= 0) return std::min(value, Max);
  return std::min(NoDefault ? -1 : Default, Max);
}

// Key's value in the first section of Chain that has it other than "?", nil when none.
const std::u16string_view* ChainValue(const IniSections& Chain, const ChainKey& Key) {
  if (Chain.bits & Key.bit)
    for (const ChainSection& s : Chain)
      if (s.bits & Key.bit)
        if (const std::u16string_view* value = TMemIniFile::FindValue(s.section, Key.name); value && *value != u"?")
          return value;
  return nullptr;
}

// A skin's own section, read along its chain.
struct ChainReader {
  const IniSections& chain;
  int Int(const ChainKey& Key, int Default, int Max) const { return ChainInt(chain, Key, Default, Max); }
  const std::u16string_view* Find(const ChainKey& Key) const { return ChainValue(chain, Key); }
  bool MayHold(std::uint64_t Bits) const { return chain.bits & Bits; }
};

}  // namespace

int ReadInheritedInt(const TMemIniFile& Ini, const String& Section, const String& Key, int Default, int Max,
                     bool NoDefault) {
  return ChainInt(SectionChains(Ini).Chain(Section), ChainKey(Key), Default, Max, NoDefault);
}

String ReadInheritedString(const TMemIniFile& Ini, const String& Section, const String& Key, const String& Default) {
  const std::u16string_view* value = ChainValue(SectionChains(Ini).Chain(Section), ChainKey(Key));
  return value ? String(*value) : Default;
}

bool ReadInheritedBool(const TMemIniFile& Ini, const String& Section, const String& Key, bool Default) {
  const String v = ReadInheritedString(Ini, Section, Key, u"?");
  return v == u"?" ? Default : v == u"TRUE" || v == u"1";
}

double ReadSkinVersion(const TMemIniFile& Ini) {
  rtl::TFormatSettings fs = rtl::FormatSettings();
  fs.DecimalSeparator = u'.';
  double v = 0;
  if (!rtl::TryStrToFloat(rtl::Trim(Ini.ReadString(kGlobalInfo, u"VERSION", u"0")), v, fs)) return 0;
  return v;
}

bool IsImageValue(std::u16string_view Value) {
  if (Value.empty()) return false;
  const char16_t c = Value[0];
  if (c == u'!' || c == u'&' || c == u'@' || c == u'^' || c == u'~') return true;
  // The extension in any letter case (only ASCII letters have these capitals), found in one pass over the value and
  // without a copy of it: every value of the options is asked, and one may be long.
  for (std::size_t dot = rtl::FindUnit(Value, u'.'); dot != Value.npos && Value.size() - dot >= 4;
       dot = rtl::FindUnit(Value, u'.', dot + 1)) {
    const char16_t ext[] = {rtl::AsciiUpper(Value[dot + 1]), rtl::AsciiUpper(Value[dot + 2]),
                            rtl::AsciiUpper(Value[dot + 3])};
    if (std::u16string_view(ext, 3) == u"JPG" || std::u16string_view(ext, 3) == u"BMP") return true;
  }
  return false;
}

bool IsHugeButtonBorder(const TsMaskData& Mask) {
  // The name compared in place, ignoring the case of ASCII letters: every border image of a load is asked.
  const String& huge = SectionNames[static_cast<size_t>(TacSection::ssButtonHuge)];
  return Mask.ClassName.View().size() == huge.size() && SameUnits(Mask.PropertyName, kBordersMask) &&
         rtl::SameText(Mask.ClassName.Str(), huge);
}

namespace {
// A field of a descriptor as a number, raising the conversion error for one that is not.
[[gnu::noinline]] int FieldNumber(std::string_view Field) { return rtl::StrToInt(AnsiString(Field)); }
}  // namespace

namespace {
// Field Pos (from 1) of Count characters of Text. A field of digits is read where it lies, inline: a load reads a
// dozen fields of every image. Any other field goes to the conversion, which says why it is no number.
[[gnu::always_inline]] inline int FieldAt(std::string_view Text, int Pos, int Count) {
  const std::size_t start = static_cast<std::size_t>(std::max(Pos, 1) - 1);
  if (start >= Text.size() || Count <= 0) return 0;
  const std::string_view field = Text.substr(start, static_cast<std::size_t>(Count));
  if (field.size() > 9) return FieldNumber(field);
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return FieldNumber(field);
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

namespace {
[[gnu::always_inline]] inline int FieldAt(std::string_view Text, DescriptorColumn Column) {
  return FieldAt(Text, Column.pos, Column.width);
}
}  // namespace

int DescriptorField(const AnsiString& Text, DescriptorColumn Column) { return FieldAt(Text, Column); }

String DescriptorFile(const AnsiString& Text) {
  const std::size_t at = static_cast<std::size_t>(kDescFile.pos - 1);
  return Text.size() > at ? rtl::AnsiToString(std::string_view(Text).substr(at)) : String();
}

TRect DescriptorRect4(const AnsiString& Text) {
  return TRect{FieldAt(Text, kDescLeft), FieldAt(Text, kDescTop), FieldAt(Text, kDescRight),
               FieldAt(Text, kDescBottom)};
}

TRect DescriptorRect5(const AnsiString& Text) {
  return TRect{FieldAt(Text, 2, 4), FieldAt(Text, 7, 4), FieldAt(Text, 12, 4), FieldAt(Text, 17, 4)};
}

namespace {
// The words of an image value between its delimiters, read where they lie: a load normalises the value of every
// image key. No form reads past the twelfth word; all are counted.
class DescriptorWords {
 public:
  DescriptorWords(std::string_view Value, char Delimiter) {
    const char other = Delimiter ? Delimiter : ' ';
    const auto delimiter = [other](char c) { return c == ' ' || c == other; };
    for (std::size_t i = 0; i < Value.size();) {
      while (i < Value.size() && delimiter(Value[i])) ++i;
      const std::size_t start = i;
      while (i < Value.size() && !delimiter(Value[i])) ++i;
      if (i == start) continue;
      if (count_ < static_cast<int>(words_.size())) words_[count_] = Value.substr(start, i - start);
      ++count_;
    }
  }
  int Count() const { return count_; }
  // Word N (from 1), empty past the last.
  std::string_view operator()(int N) const { return N <= count_ ? words_[N - 1] : std::string_view(); }

 private:
  std::array<std::string_view, 12> words_{};
  int count_ = 0;
};

// Pieces of a normalised descriptor: a field led by zeros to its width, and a run of zeros.
struct Padded {
  std::string_view field;
  std::size_t width;
};
struct Zeros {
  std::size_t count;
};
// Runs of zeros in the '&' form's columns for which a form has no value.
constexpr std::size_t Span(DescriptorColumn First, DescriptorColumn Last) {
  return static_cast<std::size_t>(Last.pos + Last.width - First.pos);
}
constexpr Zeros kNoRect{Span(kDescLeft, kDescBottom)}, kNoBorders{Span(kDescBorderLeft, kDescBorderBottom)},
    kNoRectNorBorders{Span(kDescLeft, kDescBorderBottom)}, kNoDrawMode{Span(kDescDrawMode, kDescDrawMode)},
    kReserved{Span(kDescReserved, kDescReserved)};
constexpr std::size_t kDrawModeWidth = kNoDrawMode.count;
// A normalised descriptor, built in place from its pieces: written into room made for the usual length at once,
// grown only for a longer one.
class DescriptorText {
 public:
  explicit DescriptorText(std::size_t Size) : text_(Size, '0') { *this << '&'; }
  [[gnu::always_inline]] DescriptorText& operator<<(std::string_view Piece) {
    std::copy(Piece.begin(), Piece.end(), Room(Piece.size()));
    return *this;
  }
  DescriptorText& operator<<(char C) {
    *Room(1) = C;
    return *this;
  }
  DescriptorText& operator<<(Padded P) {
    if (P.field.size() < P.width) *this << Zeros{P.width - P.field.size()};
    return *this << P.field;
  }
  DescriptorText& operator<<(Zeros Z) {
    std::fill_n(Room(Z.count), Z.count, '0');
    return *this;
  }
  AnsiString Take() {
    text_.resize(size_);
    return std::move(text_);
  }

 private:
  // Where the next Count characters go.
  [[gnu::always_inline]] char* Room(std::size_t Count) {
    if (size_ + Count > text_.size()) text_.resize(2 * (size_ + Count));
    size_ += Count;
    return text_.data() + size_ - Count;
  }
  AnsiString text_;
  std::size_t size_ = 0;
};

// The '&' form of Value, read where it lies.
AnsiString Normalized(std::string_view Value) {
  const char first = Value.empty() ? '\0' : Value[0];
  if (first == '&') return AnsiString(Value);
  const DescriptorWords w(Value, first);
  const bool bang = first == '!';
  // A plain file name is taken whole, also one holding '!': cut into words it would put no field in its column.
  const bool plain = !(bang || first == '@' || first == '^' || first == '~');
  int type = 1;
  std::string_view file;
  if (bang) {
    // An empty word reads as 0, as a field missing from the '&' form does (FieldAt): a descriptor cut short is read
    // as far as it goes. A non-number still raises the conversion error.
    const std::string_view t = w(4);
    type = std::min(t.empty() ? 0 : FieldNumber(t), 4);
    file = w(1);
  } else if (first == '@') {
    type = 2;
  } else if (first == '^') {
    type = 0;
  } else if (plain) {
    file = Value;
  }
  const char T = static_cast<char>('0' + std::max(type, 0));
  DescriptorText d(48 + Value.size());
  if (Value.size() < 4)
    return (d << kNoRectNorBorders << '3' << '0' << T << Padded{"1", kDrawModeWidth} << kReserved << file).Take();
  if (plain) return (d << kNoRectNorBorders << '1' << '0' << T << kNoDrawMode << kReserved << file).Take();
  const int words = w.Count();
  auto bang0 = [&] {
    d << kNoRect << w(5) << w(6) << w(7) << w(8) << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved
      << file;
    return d.Take();
  };
  if (first == '^') {
    std::array<std::string_view, 4> b = {w(5), w(6), w(7), w(8)};
    std::array<AnsiString, 2> made;  // borders worked out: across, then down
    if (Value.size() > 47 && b[0] == "0000" && b[1] == "0000" && b[2] == "0000" && b[3] == "0000") {
      made[0] = PadLeftAnsi('0', AnsiString(w(12)), 4);
      if (made[0] != "0000") {
        b.fill(made[0]);
      } else {
        const TRect r = DescriptorRect5(AnsiString(Value));
        // An empty or zero frame count and an empty mask word divide by 1: a division by zero would end the
        // program, not raise the conversion error that refuses a damaged skin.
        const std::string_view countText = w(9), maskText = w(10);
        const int count = std::max(1, countText.empty() ? 1 : FieldNumber(countText));
        const int halves = HalfDivisor(maskText.empty() ? 0 : FieldNumber(maskText));
        const int frameW = (r.right - r.left) / count, frameH = (r.bottom - r.top) / halves;
        made[0] = PadLeftAnsi('0', std::to_string(std::max(0, (frameW - 1) / 2)), 4);
        made[1] = PadLeftAnsi('0', std::to_string(std::max(0, (frameH - 1) / 2)), 4);
        b = {made[0], made[1], made[0], made[1]};
      }
    }
    d << w(1) << w(2) << w(3) << w(4) << b[0] << b[1] << b[2] << b[3] << w(9) << w(10) << T
      << Padded{w(11), kDrawModeWidth};
    return (d << kReserved).Take();
  }
  if (first == '~') {
    const std::string_view f = words > 6 ? w(7) : std::string_view();
    const char m = Value.size() >= 25 ? Value[24] : '0';
    d << w(1) << w(2) << w(3) << w(4) << kNoBorders << '1' << m << T << Padded{w(5), kDrawModeWidth} << kReserved << f;
    return d.Take();
  }
  if (first == '@')
    return (d << w(1) << w(2) << w(3) << w(4) << kNoBorders << w(5) << w(6) << T << kNoDrawMode << kReserved).Take();
  // The '!' forms.
  switch (type) {
    case 0: return bang0();
    case 1:
      return (d << kNoRectNorBorders << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved << file).Take();
    case 3:
      if (words < 5) return (d << kNoRectNorBorders << '1' << '0' << T << kNoDrawMode << kReserved << file).Take();
      return bang0();
    default:
      if (words < 5)
        return (d << kNoRectNorBorders << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved << file)
            .Take();
      d << w(5) << w(6) << w(7) << w(8) << kNoBorders << w(2) << w(3) << T << Padded{w(9), kDrawModeWidth} << kReserved
        << file;
      return d.Take();
  }
}
}  // namespace

AnsiString NormalizeImageDescriptor(const AnsiString& Value) { return Normalized(Value); }

namespace {
// A value of the options as 8-bit text in capitals (ASCII letters only). Characters below 0x80 are the same byte in
// every code page the system reads: a value of them alone, as image values are, is made without the conversion, and
// a short one in place (a load reads the value of every image key).
class UpperAnsi {
 public:
  explicit UpperAnsi(std::u16string_view Value) {
    char16_t all = 0;
    for (const char16_t c : Value) all |= c;
    if (all >= 0x80) {
      long_ = rtl::UpperCase(rtl::StringToAnsi(Value));
      text_ = long_;
      return;
    }
    char* out = short_.data();
    if (Value.size() > short_.size()) {
      long_.resize(Value.size());
      out = long_.data();
    }
    std::transform(Value.begin(), Value.end(), out, [](char16_t c) {
      return static_cast<char>(c - (static_cast<char16_t>(c - u'a') < 26 ? u'a' - u'A' : 0));
    });
    text_ = std::string_view(out, Value.size());
  }
  std::string_view Text() const { return text_; }

 private:
  std::array<char, 96> short_;
  AnsiString long_;
  std::string_view text_;
};
}  // namespace

namespace {
// ScaledImageValue, given Key's own value in S when the caller has found it already (nil: looked up).
const std::u16string_view* ScaledVariant(const TMemIniFile::Section* S, std::u16string_view Key, int Step, int PPI,
                                         int& SourcePPI, const std::u16string_view* Own) {
  Step = std::clamp(Step, 0, 3);
  const int start = Step + (acScalePPI[Step] < PPI ? 1 : 0);
  // Key with a scale suffix, made in place for a key of a usual length: every image key of a load at a larger PPI
  // looks a variant up.
  std::array<char16_t, 64> place;
  String variant;
  auto valueAt = [&](int s) {
    if (acScaleSuffix[s].empty()) return Own ? Own : TMemIniFile::FindValue(S, Key);
    const std::u16string_view suffix = acScaleSuffix[s];
    if (Key.size() + suffix.size() <= place.size()) {
      std::copy(suffix.begin(), suffix.end(), std::copy(Key.begin(), Key.end(), place.begin()));
      return TMemIniFile::FindValue(S, std::u16string_view(place.data(), Key.size() + suffix.size()));
    }
    variant.assign(Key).append(suffix);
    return TMemIniFile::FindValue(S, variant);
  };
  auto tryStep = [&](int s) {
    const std::u16string_view* v = valueAt(s);
    if (!v || v->empty()) return static_cast<const std::u16string_view*>(nullptr);
    SourcePPI = acScalePPI[s];
    return v;
  };
  for (int s = start; s <= 3; ++s)
    if (const std::u16string_view* v = tryStep(s)) return v;
  for (int s = start - 1; s >= 0; --s)
    if (const std::u16string_view* v = tryStep(s)) return v;
  SourcePPI = PPI;
  return nullptr;
}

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
}  // namespace

const std::u16string_view* ScaledImageValue(const TMemIniFile::Section* S, std::u16string_view Key, int Step, int PPI,
                                            int& SourcePPI) {
  return ScaledValue(S, Key, Step, PPI, SourcePPI, nullptr);
}

AnsiString NormalizeImageValue(std::u16string_view Value) { return Normalized(UpperAnsi(Value).Text()); }

AnsiString ReadScaledImageKey(const TMemIniFile& Ini, const String& Section, const String& Key, int Step, int PPI,
                              int& SourcePPI) {
  const std::u16string_view* value = ScaledImageValue(Ini.FindSection(Section), Key, Step, PPI, SourcePPI);
  return value ? NormalizeImageValue(*value) : AnsiString();
}

// ---- Image files -----------------------------------------------------------------------------------------------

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

enum class ImageKind { None, Bmp, Jpeg, Png };

ImageKind KindOfName(const String& FileName) {
  const String upper = rtl::UpperCase(FileName);
  if (Contains(upper, u".BMP")) return ImageKind::Bmp;
  if (Contains(upper, u".JPG") || Contains(upper, u".JPEG")) return ImageKind::Jpeg;
  if (Contains(upper, u".PNG")) return ImageKind::Png;
  return ImageKind::None;
}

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

// The pixels the header of an image states, told before any pixel is made; 0 when the data is too short to say
// (left to the reader).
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

// The stream's image as a 32-bit bitmap; nil when it cannot be read, with Fault telling why (left alone for a file
// that is not there). Stream nil: the file FileName, read whole only when it is within a skin file's size. An image
// stating more than Allowed pixels, the room left to the skin's pictures, is not decoded. Finish is given every row
// of the picture made: by the decoder as it writes a row where it can, else afterwards.
TBitmap* ReadImage(ImageKind Kind, const String& FileName, rtl::TStream* Stream,
                   std::optional<TacSkinFault>* Fault = nullptr, std::uint64_t Allowed = kMaxSkinTotalPixels,
                   const TPixelRowFn& Finish = {}) {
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

}  // namespace

TBitmap* LoadImageFile(const String& FileName, rtl::TStream* Stream) {
  return ReadImage(KindOfName(FileName), FileName, Stream);
}

namespace {
[[noreturn]] void Refuse(const String& FileName, TacSkinFault Fault, const String& Detail = String()) {
  throw ESkinRefused(TacSkinRefusal{FileName, Fault, Detail});
}
}  // namespace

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

// ---- Palette ----------------------------------------------------------------------------------------------------

void ReadSkinPalette(const TMemIniFile& Ini, const TacSkinData& Data, std::array<TColor, kPaletteColorCount>& Palette) {
  using P = TacPaletteColors;
  auto set = [&](P c, TColor v) { Palette[Ord(c)] = v; };
  auto get = [&](P c) { return Palette[Ord(c)]; };
  auto num = [&](const char16_t* Key, TColor Default) { return Ini.ReadInteger(kGlobalInfo, Key, Default); };
  auto rgb = [](TColor c) { return static_cast<TColor>(forms::ColorToRGB(c)); };
  // State S (0 or 1) of a section: its font colour and background, false without the section.
  auto section = [&](const char16_t* Name, int S, TColor& Text, TColor& BG) {
    const int i = Data.SectionIndex(Name);
    if (i < 0) return false;
    const TsGeneralData& g = Data.gd[i];
    const TsGenState& st = g.Props[S == 1 && g.States >= 2 ? 1 : 0];
    Text = st.FontColor.Color;
    BG = st.Color;
    return true;
  };

  set(P::pcMainColor, num(u"COLOR", rgb(forms::clBtnFace)));
  set(P::pcLabelText, num(u"FONTCOLOR", 0));
  set(P::pcWebText, num(u"TCBOTTOM", 0xFF0000));
  set(P::pcWebTextHot, num(u"TCTOP", 0x0000FF));
  set(P::pcBorder, num(u"BORDERCOLOR", 0));
  TColor text, bg;
  if (!section(u"EDIT", 0, text, bg)) text = rgb(forms::clWindowText), bg = rgb(forms::clWindow);
  set(P::pcEditText, text);
  set(P::pcEditBG, bg);
  if (!section(u"HINT", 0, text, bg)) text = rgb(forms::clInfoText), bg = rgb(forms::clInfoBk);
  set(P::pcHintText, text);
  set(P::pcHintBG, bg);
  if (!section(u"SELECTION", 0, text, bg)) text = bg = -1;
  set(P::pcSelectionText, text);
  set(P::pcSelectionBG, bg);
  if (!section(u"SELECTION", 1, text, bg)) text = bg = -1;
  set(P::pcSelectionText_Focused, text);
  set(P::pcSelectionBG_Focused, bg);
  if (get(P::pcSelectionText) == -1 || get(P::pcSelectionText) == 0xFF00FF) {
    if (section(u"MENUITEM", 1, text, bg)) {
      if (text == -1 || text == 0xFF00FF) text = forms::clHighlightText;
    } else {
      text = rgb(forms::clHighlightText);
      bg = rgb(forms::clHighlight);
    }
    set(P::pcSelectionText, text);
    set(P::pcSelectionText_Focused, text);
    set(P::pcSelectionBG, bg);
    set(P::pcSelectionBG_Focused, bg);
  }
  set(P::pcEditText_Ok, num(u"EDITTEXT_OK", 0x404000));
  set(P::pcEditText_Warning, num(u"EDITTEXT_WARN", 0x004C4C));
  set(P::pcEditText_Alert, num(u"EDITTEXT_ALERT", 0x00006C));
  set(P::pcEditText_Caution, get(P::pcEditText_Alert));
  set(P::pcEditText_Bypassed, get(P::pcEditText_Alert));
  set(P::pcEditBG_Ok, num(u"EDITBG_OK", 0xC9FFD2));
  set(P::pcEditBG_Warning, num(u"EDITBG_WARN", 0xBAFFFF));
  set(P::pcEditBG_Alert, num(u"EDITBG_ALERT", 0xDBDBFF));
  set(P::pcEditBG_Caution, get(P::pcEditBG_Alert));
  set(P::pcEditBG_Bypassed, get(P::pcEditBG_Alert));
  set(P::pcEditText_Highlight1, num(u"EDITTEXT_H1", 0));
  set(P::pcEditText_Highlight2, num(u"EDITTEXT_H2", 0));
  set(P::pcEditText_Highlight3, num(u"EDITTEXT_H3", 0));
  set(P::pcEditText_Inverted, num(u"EDITTEXT_INV", get(P::pcEditBG)));
  set(P::pcEditBG_Inverted, num(u"EDITBG_INV", get(P::pcEditText)));
  set(P::pcEditBG_OddRow, num(u"EDITBG_ODD", get(P::pcEditBG)));
  set(P::pcEditBG_EvenRow, num(u"EDITBG_EVEN", Mix(get(P::pcEditText), get(P::pcEditBG), 13)));
  const TColor main = get(P::pcMainColor), border = get(P::pcBorder), label = get(P::pcLabelText);
  set(P::pcBtnColor1Active, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR1ACTIVE", OpaqueColor(Mix(main, 0xFFFFFF, 177))));
  set(P::pcBtnColor2Active, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR2ACTIVE", OpaqueColor(main)));
  set(P::pcBtnBorderActive, num(u"BTNBORDERACTIVE", border));
  set(P::pcBtnFontActive, num(u"BTNFONTACTIVE", label));
  set(P::pcBtnColor1Normal, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR1NORMAL", OpaqueColor(main)));
  set(P::pcBtnColor2Normal, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR2NORMAL", OpaqueColor(Mix(main, 0, 244))));
  set(P::pcBtnBorderNormal, num(u"BTNBORDERNORMAL", border));
  set(P::pcBtnFontNormal, num(u"BTNFONTNORMAL", label));
  const TColor pressed = OpaqueColor(Mix(main, 0, 233));
  set(P::pcBtnColor1Pressed, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR1PRESSED", pressed));
  set(P::pcBtnColor2Pressed, ReadColor64(Ini, kGlobalInfo, u"BTNCOLOR2PRESSED", pressed));
  set(P::pcBtnBorderPressed, num(u"BTNBORDERPRESSED", border));
  set(P::pcBtnFontPressed, num(u"BTNFONTPRESSED", label));
  struct Tone {
    P tone, toneActive, text, textActive;
    const char16_t *toneKey, *toneActiveKey, *textKey, *textActiveKey;
    TColor toneDefault, textDefault;
  };
  const Tone tones[] = {
      {P::pcBtnToneRed, P::pcBtnToneRedActive, P::pcBtnRedText, P::pcBtnRedTextActive, u"COLORTONERED",
       u"COLORTONEREDACTIVE", u"COLORTONEREDTEXT", u"COLORTONEREDTEXTACTIVE", 0xD5D5FF, 0x0000B4},
      {P::pcBtnToneGreen, P::pcBtnToneGreenActive, P::pcBtnGreenText, P::pcBtnGreenTextActive, u"COLORTONEGREEN",
       u"COLORTONEGREENACTIVE", u"COLORTONEGREENTEXT", u"COLORTONEGREENTEXTACTIVE", 0xE1FFD2, 0x28851A},
      {P::pcBtnToneBlue, P::pcBtnToneBlueActive, P::pcBtnBlueText, P::pcBtnBlueTextActive, u"COLORTONEBLUE",
       u"COLORTONEBLUEACTIVE", u"COLORTONEBLUETEXT", u"COLORTONEBLUETEXTActive", 0xFFEDC9, 0xAE7400},
      {P::pcBtnToneYellow, P::pcBtnToneYellowActive, P::pcBtnYellowText, P::pcBtnYellowTextActive, u"COLORTONEYELLOW",
       u"COLORTONEYELLOWACTIVE", u"COLORTONEYELLOWTEXT", u"COLORTONEYELLOWTEXTActive", 0xCAF3FF, 0x00A5D7},
  };
  for (const Tone& t : tones) {
    set(t.tone, num(t.toneKey, t.toneDefault));
    set(t.toneActive, num(t.toneActiveKey, get(t.tone)));
    set(t.text, num(t.textKey, t.textDefault));
    set(t.textActive, num(t.textActiveKey, get(t.text)));
  }
  TColor grid = num(u"GRIDLINE", -1);
  if (grid == -1) grid = Mix(get(P::pcEditText), get(P::pcEditBG), 30);
  set(P::pcGrid, grid);
}

// ---- Skin data per PPI ---------------------------------------------------------------------------------------

std::array<TacSkinData*, 4> acDefaultSkinData{};

TacSkinData::TacSkinData(TacSkinDataOwner* AOwner, int aPPI)
    : FOwner(AOwner), ScaleValue(ScaleStepOfPPI(aPPI)), ScalePercent(aPPI * 100 / 96), PPI(aPPI) {
  TitleGlyphs.fill(-1);
  for (auto& row : TrackBar) row.fill(-1);
}

TacSkinData::~TacSkinData() { Reset(); }

void TacSkinData::Init() {
  Initializing = true;
  rtl::ScopeExit initialized([this] { Initializing = false; });
  if (FOwner) FOwner->ReloadSkinData(this);
}

void TacSkinData::Reset() {
  ClearBmpArray();
  gd.clear();
  ma.clear();
  ForgetIndexes();
  oe.clear();
  delete rsta;
  rsta = nullptr;
  delete rsti;
  rsti = nullptr;
  delete ShdaTemplate;
  ShdaTemplate = nullptr;
  delete ShdiTemplate;
  ShdiTemplate = nullptr;
}

bool TacSkinData::Active() const { return FOwner && FOwner->IsActive(); }

TObject* TacSkinData::OwnerObject() const {
  if (ownerCast_.first != FOwner) ownerCast_ = {FOwner, dynamic_cast<TObject*>(FOwner)};
  return ownerCast_.second;
}
int TacSkinData::BrightMin() const { return FOwner ? FOwner->SkinInfo().BrightMin : 0; }
int TacSkinData::BrightMax() const { return FOwner ? FOwner->SkinInfo().BrightMax : 0; }

namespace {
// The drawn window shadow, WndShadowSize * 2 square.
TBitmap* MakeWindowShadow(TColor Color, int Radius, int Offset, int Size) {
  std::unique_ptr<TBitmap> shadow(CreateShadowBitmap(Color, ShadowExtent(Radius), ShadowExtent(Offset), 0, 0, 0, 0));
  return Resampled(shadow.get(), 2 * ShadowExtent(Size), 2 * ShadowExtent(Size), 0);
}
}  // namespace

TBitmap* TacSkinData::GetActiveShadow() {
  if (!rsta) rsta = MakeWindowShadow(WndShadowColorA, WndShadowRadius, WndShadowOffset, WndShadowSize);
  return rsta;
}

TBitmap* TacSkinData::GetPassiveShadow() {
  if (!rsti) rsti = MakeWindowShadow(WndShadowColorN, WndShadowRadius, WndShadowOffset, WndShadowSize);
  return rsti;
}

const TMemIniFile* TacSkinData::Options() const { return FOwner ? FOwner->SkinInfo().OptionsDat : nullptr; }

TColor TacSkinData::KeyFill() const {
  return FOwner ? FOwner->SkinPalette()[Ord(TacPaletteColors::pcMainColor)]
                : static_cast<TColor>(forms::ColorToRGB(forms::clBtnFace));
}

void TacSkinData::LoadParams() {
  Spacing = 4 * PPI / 96;
  LineWidth = 2 * PPI / 96;
  ArrowSize = 5 * PPI / 96;
  SmallArrowSize = 4 * PPI / 96;
  ScrollBtnLength = 16 * PPI / 96;
}

// ---- Names -----------------------------------------------------------------------------------------------------

SkinName::Block* SkinName::NewBlock(std::size_t Bytes) {
  return new (::operator new(sizeof(Block) + Bytes)) Block{{1}};
}

SkinName::Entry* SkinName::AddEntry(Block* B, std::size_t& At, std::u16string_view Text) {
  static_assert(sizeof(Block) % alignof(Entry) == 0);
  char* const at = reinterpret_cast<char*>(B) + sizeof(Block) + At;
  Entry* e = new (at) Entry{static_cast<std::uint32_t>(Text.size()), static_cast<std::uint32_t>(sizeof(Block) + At)};
  std::copy(Text.begin(), Text.end(), reinterpret_cast<char16_t*>(e + 1));
  At += EntryBytes(Text.size());
  return e;
}

SkinName::SkinName(std::u16string_view Text) {
  if (Text.empty()) return;
  std::size_t at = 0;
  name_ = AddEntry(NewBlock(EntryBytes(Text.size())), at, Text);
}

std::vector<SkinName> SkinName::Together(const std::vector<std::u16string_view>& Texts) {
  std::vector<SkinName> names(Texts.size());
  std::size_t bytes = 0, holders = 0;
  for (const std::u16string_view t : Texts)
    if (!t.empty()) bytes += EntryBytes(t.size()), ++holders;
  if (holders == 0) return names;
  Block* block = NewBlock(bytes);
  std::size_t at = 0;
  for (std::size_t i = 0; i < Texts.size(); ++i)
    if (!Texts[i].empty()) names[i].name_ = AddEntry(block, at, Texts[i]);
  // Its names hold it (none is seen by another thread yet): counted once.
  block->refs.store(holders, std::memory_order_relaxed);
  return names;
}

void SkinName::Release() noexcept {
  if (!name_) return;
  Block* b = BlockOf(name_);
  if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    b->~Block();
    ::operator delete(b);
  }
}

SkinName::Pool::Pool(std::size_t Expected) {
  names_.reserve(Expected);
  index_.Reserve(Expected);
}

SkinName SkinName::Pool::Of(std::u16string_view Text) {
  if (Text.empty()) return SkinName();
  const auto names = [this](std::size_t at) { return names_[at].View(); };
  const std::size_t at = index_.Find(Text, names);
  if (at != rtl::FlatIndex::npos) return names_[at];
  // The name is made and kept before it is indexed: a name that could not be made leaves no position behind.
  names_.push_back(SkinName(Text));
  index_.Add(Text, names_.size() - 1);
  return names_.back();
}

// ---- Tables ----------------------------------------------------------------------------------------------------

int TacSkinData::AddMask(int SectionIndex, SkinName PropertyName, int MaskType, int DrawMode, int ImageCount,
                         const TRect& R, TacImgType ImgType, SkinName SectionName) {
  TsMaskData& m = ma.emplace_back();
  m.SkinIndex = SectionIndex;
  m.PropertyName = std::move(PropertyName);
  m.ClassName = std::move(SectionName);
  m.MaskType = static_cast<rtl::SmallInt>(MaskType);
  m.DrawMode = static_cast<rtl::SmallInt>(DrawMode);
  m.ImageCount = static_cast<rtl::SmallInt>(ImageCount);
  m.R = R;
  m.ImgType = ImgType;
  m.Manager = OwnerObject();
  m.DivPPI = 96;
  m.MulPPi = PPI;
  return static_cast<int>(ma.size()) - 1;
}

int TacSkinData::AddSection(const String& Name, int CopyFrom, TColor FontColor, TColor Color, int Transparency,
                            int States) {
  TsGeneralData g;
  if (CopyFrom >= 0 && CopyFrom < static_cast<int>(gd.size())) {
    g = gd[CopyFrom];
    for (int i = 0; i < 3; ++i) CopyGenState(g.Props[i], gd[CopyFrom].Props[i]);
  } else {
    g.States = States;
    for (TsGenState& s : g.Props) {
      s.Transparency = Transparency;
      s.Color = Color;
      s.FontColor = TsFontColor{FontColor, -1, -1, -1, -1};
    }
  }
  g.ClassName = Name;
  g.ParentClass.clear();
  gd.push_back(std::move(g));
  return static_cast<int>(gd.size()) - 1;
}

void TacSkinData::AddBmpData(TBitmap* Bmp, const String& FileName, int MaskType, int DivPPI, const TRect& SrcRect,
                             const TRect& R, const String& Path) {
  TacBmpData b;
  b.Bmp = Bmp;
  b.FileName = FileName;
  b.MaskType = MaskType;
  b.DivPPI = DivPPI;
  b.MulPPI = PPI;
  b.SrcRect = SrcRect;
  b.R = IsEmptyRect(R) && Bmp ? TRect{0, 0, Bmp->Width(), Bmp->Height()} : R;
  b.Path = Path;
  BmpArray.push_back(b);
  // Every picture the load makes is cached here: the cache holds the skin's pictures, beside its master bitmap.
  if (Bmp) PicturePixels += std::uint64_t(Bmp->Width()) * std::uint64_t(Bmp->Height());
  if (PicturePixels > PixelBoundAt(kMaxSkinTotalPixels, PPI))
    RefuseImage(KindOfName(FileName) != ImageKind::None ? FileName : String(), TacSkinFault::sfTooManyPixels);
}

int TacSkinData::FindBmpData(const String& FileName, const TRect& R) const {
  for (size_t i = 0; i < BmpArray.size(); ++i) {
    const TacBmpData& b = BmpArray[i];
    // A piece of the master bitmap (no file) is told by its rectangle alone, without comparing names.
    if (FileName.empty() ? b.FileName.empty() && b.SrcRect.left == R.left && b.SrcRect.top == R.top &&
                               b.SrcRect.right == R.right && b.SrcRect.bottom == R.bottom
                         : SameUnits(b.FileName, FileName))
      return static_cast<int>(i);
  }
  return -1;
}

void TacSkinData::UseBmpData(TsMaskData& Mask, int Index) const {
  const TacBmpData& b = BmpArray[Index];
  Mask.Bmp = b.Bmp;
  Mask.R = b.R;
  Mask.Width = b.R.right - b.R.left;
  Mask.Height = b.R.bottom - b.R.top;
  Mask.MulPPi = b.MulPPI;
  Mask.DivPPI = b.DivPPI;
  if (Mask.DivPPI <= 0) return;
  Mask.WL = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WL, Mask.MulPPi, Mask.DivPPI));
  Mask.WT = static_cast<rtl::SmallInt>(forms::MulDiv(Mask.WT, Mask.MulPPi, Mask.DivPPI));
  Mask.WR = static_cast<rtl::SmallInt>(std::max(0, std::min(forms::MulDiv(Mask.WR, Mask.MulPPi, Mask.DivPPI),
                                                            Mask.Width / FrameDivisor(Mask.ImageCount) - Mask.WL - 1)));
  Mask.WB = static_cast<rtl::SmallInt>(std::max(0, std::min(forms::MulDiv(Mask.WB, Mask.MulPPi, Mask.DivPPI),
                                                            Mask.Height / HalfDivisor(Mask.MaskType) - Mask.WT - 1)));
}

void TacSkinData::ClearBmpArray() {
  for (TacBmpData& b : BmpArray) delete b.Bmp;
  BmpArray.clear();
  PicturePixels = 0;
}

bool TacSkinData::LoadMaskImage(TsMaskData& Mask, const String& FileName, bool KeepColors) {
  const int cached = FindBmpData(FileName, Mask.R);
  if (cached >= 0) {
    UseBmpData(Mask, cached);
  } else if (!FileName.empty()) {
    TacSkinConvertor* packed = FOwner ? FOwner->PackedSkin() : nullptr;
    rtl::TStream* stream = nullptr;
    if (packed) {
      stream = packed->FindFile(rtl::UpperCase(FileName));
      if (!stream) return false;
    }
    if (!LoadSkinImageFile(Mask, FileName, stream, this, FOwner, KeepColors, packed ? packed->FileName : String()))
      return false;
  } else if (Mask.MulPPi != Mask.DivPPI && (Mask.DrawMode & 8) == 0) {
    const TRect source = Mask.R;
    TBitmap* master = FOwner ? FOwner->SkinMasterBitmap() : nullptr;
    // Counted before it is made, as a picture of an image file is.
    if (const auto past = PictureFault(ScaledImagePixels(Mask, master), PPI, PicturePixels))
      RefuseImage(String(), *past);
    if (ScaleSkinImage(Mask, master, false, KeyFill()))
      AddBmpData(Mask.Bmp, String(), Mask.MaskType, Mask.DivPPI, source, Mask.R,
                 Mask.ClassName + u"-" + Mask.PropertyName);
  }
  if (IsEmptyRect(Mask.R) && Mask.Bmp) Mask.R = TRect{0, 0, Mask.Bmp->Width(), Mask.Bmp->Height()};
  return true;
}

namespace {
auto NamesOf(const std::vector<TsGeneralData>& Sections) {
  return [&Sections](std::size_t At) { return Sections[At].ClassName.View(); };
}
}  // namespace

int TacSkinData::SectionsByName::Find(const std::vector<TsGeneralData>& Sections, std::u16string_view Name) const {
  const std::size_t at = index_.Find(Name, NamesOf(Sections));
  return at == rtl::FlatIndex::npos ? -1 : static_cast<int>(at);
}

void TacSkinData::SectionsByName::Add(const std::vector<TsGeneralData>& Sections, int Index) {
  index_.AddFirst(Sections[Index].ClassName, static_cast<std::size_t>(Index), NamesOf(Sections));
}

void TacSkinData::ImagesBySection::Clear() {
  first_.clear();
  last_.clear();
  next_.clear();
}

void TacSkinData::ImagesBySection::Reserve(std::size_t Sections, std::size_t Images) {
  if (Sections > first_.size()) {
    first_.resize(Sections, -1);
    last_.resize(Sections, -1);
  }
  if (Images > next_.size()) next_.resize(Images, -1);
}

void TacSkinData::ImagesBySection::Add(int Section, int Image) {
  // Grown by half again at least: a load adds its images one by one, each section's and image's slot new.
  const auto room = [](std::size_t Size, int Index) { return std::max<std::size_t>(Index + 1, Size + Size / 2); };
  if (static_cast<std::size_t>(Section) >= first_.size()) {
    first_.resize(room(first_.size(), Section), -1);
    last_.resize(first_.size(), -1);
  }
  if (static_cast<std::size_t>(Image) >= next_.size()) next_.resize(room(next_.size(), Image), -1);
  next_[Image] = -1;
  if (last_[Section] < 0)
    first_[Section] = Image;
  else
    next_[last_[Section]] = Image;
  last_[Section] = Image;
}

void TacSkinData::ImagesBySection::DropLast(int Section) {
  const int last = last_[Section];
  if (first_[Section] == last) {
    first_[Section] = last_[Section] = -1;
    return;
  }
  int before = first_[Section];
  while (next_[before] != last) before = next_[before];
  next_[before] = -1;
  last_[Section] = before;
}

int TacSkinData::ImagesBySection::First(int Section) const {
  return static_cast<std::size_t>(Section) < first_.size() ? first_[Section] : -1;
}

void TacSkinData::ForgetIndexes() {
  sectionByName_.Clear();
  parentOf_.clear();
  imagesBySection_.Clear();
  sectionsIndexed_ = imagesIndexed_ = 0;
}

void TacSkinData::CatchUpIndexes() const {
  // Cleared or cut from outside: indexed again from the start.
  if (gd.size() < sectionsIndexed_ || ma.size() < imagesIndexed_) const_cast<TacSkinData*>(this)->ForgetIndexes();
  parentOf_.resize(gd.size(), -1);
  // The records a load made are indexed at once: the tables are made their size first.
  if (sectionsIndexed_ < gd.size()) sectionByName_.Reserve(gd.size());
  if (imagesIndexed_ < ma.size()) imagesBySection_.Reserve(gd.size(), ma.size());
  for (; sectionsIndexed_ < gd.size(); ++sectionsIndexed_) sectionByName_.Add(gd, static_cast<int>(sectionsIndexed_));
  for (; imagesIndexed_ < ma.size(); ++imagesIndexed_)
    if (const int section = ma[imagesIndexed_].SkinIndex; section >= 0)
      imagesBySection_.Add(section, static_cast<int>(imagesIndexed_));
}

void TacSkinData::DropImagesFrom(int Index) {
  CatchUpIndexes();
  // Each section's images are listed in ascending order: the dropped ones are at the ends of their lists.
  for (std::size_t i = static_cast<std::size_t>(Index); i < ma.size(); ++i)
    if (const int section = ma[i].SkinIndex; section >= 0) imagesBySection_.DropLast(section);
  ma.resize(Index);
  imagesIndexed_ = ma.size();
}

int TacSkinData::ParentIndex(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(gd.size())) return -1;
  CatchUpIndexes();
  // A parent once found stays the one: sections are only appended, and the first of a name is the one found.
  if (parentOf_[Index] >= 0) return parentOf_[Index];
  const int parent = SectionIndex(gd[Index].ParentClass);
  if (parent >= 0) parentOf_[Index] = parent;
  return parent;
}

int TacSkinData::SectionIndex(std::u16string_view Name) const {
  if (Name.empty()) return -1;
  CatchUpIndexes();
  ++LookupSteps;
  return sectionByName_.Find(gd, Name);
}

TacSkinData::ParentWalk TacSkinData::WalkParents(int Index) const {
  CatchUpIndexes();
  ParentWalk walk;
  if (Index >= static_cast<int>(gd.size())) return walk;
  WalkChain(
      Index, 0,
      [this](int S) {
        return ChainStep{CaughtUpParent(S), 1};
      },
      [&walk](int S) { walk.sections[walk.count++] = S; });
  return walk;
}

int TacSkinData::MaskIndex(int SectionIndex, const String& PropertyName) const {
  return MaskIndex(WalkParents(SectionIndex), PropertyName);
}

int TacSkinData::TextureIndex(int SectionIndex, const String& PropertyName) const {
  return MaskIndex(WalkParents(SectionIndex), PropertyName, true);
}

int TacSkinData::MaskIndex(const ParentWalk& Walk, const String& PropertyName, bool TexturesOnly) const {
  CatchUpIndexes();
  for (const int section : Walk)
    for (int i = imagesBySection_.First(section); i >= 0; i = imagesBySection_.Next(i)) {
      ++LookupSteps;
      if (ma[i].PropertyName == PropertyName && (!TexturesOnly || ma[i].ImgType == TacImgType::itisaTexture)) return i;
    }
  return -1;
}

int TacSkinData::MaskIndex(const String& SectionName, const String& PropertyName) const {
  if (SectionName.empty()) return -1;
  for (size_t i = 0; i < ma.size(); ++i)
    if (ma[i].ClassName == SectionName && ma[i].PropertyName == PropertyName) return static_cast<int>(i);
  return -1;
}

namespace {
// The images a section looks up along its parents as the load indexes them: by its property, and for the patterns
// only textures.
enum ChainImage {
  ciBorders,
  ciTopLeft,
  ciTopRight,
  ciBottomLeft,
  ciBottomRight,
  ciOuter,
  ciPattern,
  ciHotPattern,
  ciPattern2,
  ciChainImageCount
};
struct ChainImageKind {
  std::u16string_view property;
  bool texture;
};
constexpr ChainImageKind kChainImages[ciChainImageCount] = {
    {u"BORDERSMASK", false}, {u"IMGTOPLEFT", false},  {u"IMGTOPRIGHT", false},
    {u"IMGBTMLEFT", false},  {u"IMGBTMRIGHT", false}, {u"OUTERMASK", false},
    {u"PATTERN", true},      {u"HOTPATTERN", true},   {u"PATTERN2", true}};
using ChainImages = std::array<int, ciChainImageCount>;
using ChainSteps = std::array<std::uint8_t, ciChainImageCount>;

// By section: its first image of each kind (-1 when none), and the kinds it holds as bits. Made in one pass over the
// images for all the sections that look them up, so that a walk of parents is a bit test for each section it
// passes, whichever kinds it looks for.
class FirstImages {
 public:
  explicit FirstImages(const TacSkinData& D) : first_(D.gd.size()), held_(D.gd.size()) {
    ChainImages none;
    none.fill(-1);
    std::fill(first_.begin(), first_.end(), none);
    for (std::size_t i = 0; i < D.ma.size(); ++i) {
      const TsMaskData& m = D.ma[i];
      ++D.LookupSteps;
      if (m.SkinIndex < 0 || static_cast<std::size_t>(m.SkinIndex) >= first_.size()) continue;
      // The kinds' properties differ: the one an image's names is the only kind it can be.
      for (int k = 0; k < ciChainImageCount; ++k)
        if (SameUnits(m.PropertyName, kChainImages[k].property)) {
          if (!kChainImages[k].texture || m.ImgType == TacImgType::itisaTexture)
            Set(m.SkinIndex, static_cast<ChainImage>(k), static_cast<int>(i));
          break;
        }
    }
  }
  // Image as section Section's first of Kind, unless it has one.
  void Set(int Section, ChainImage Kind, int Image) {
    int& first = first_[Section][Kind];
    if (first >= 0) return;
    first = Image;
    held_[Section] |= 1u << Kind;
  }
  // The first image of each kind along Walk, and the steps to it.
  template <class Walk>
  ChainImages Along(const TacSkinData& D, const Walk& Sections, ChainSteps* Steps = nullptr) const {
    ChainImages found;
    found.fill(-1);
    unsigned missing = (1u << ciChainImageCount) - 1;
    int step = 0;
    for (const int section : Sections) {
      ++D.LookupSteps;
      if (const unsigned here = held_[section] & missing) {
        for (int k = 0; k < ciChainImageCount; ++k)
          if (here & 1u << k) {
            found[k] = first_[section][k];
            if (Steps) (*Steps)[k] = static_cast<std::uint8_t>(step);
          }
        missing &= ~here;
        if (!missing) break;
      }
      ++step;
    }
    return found;
  }

  // By section: the first image of each kind along its parents, as Walk(S) walks section S and its parents (each
  // once, at most kMaxParentDepth of them) and Parent(S) names its parent. A section off any loop of parents walks
  // its parent's walk one step further, so it takes its parent's images a step further (while that step is within
  // the depth) unless it holds a kind itself: only the sections on a loop are walked, and a load looks up a step for
  // each section, not a walk.
  template <class WalkOf, class ParentOf>
  std::vector<ChainImages> AlongParents(const TacSkinData& D, const WalkOf& Walk, const ParentOf& Parent) const {
    const std::size_t n = first_.size();
    std::vector<ChainImages> found(n);
    std::vector<ChainSteps> steps(n);
    enum : std::uint8_t { kNew, kOnPath, kDone };
    std::vector<std::uint8_t> state(n, kNew);
    std::vector<int> path, parents;
    for (std::size_t start = 0; start < n; ++start) {
      path.clear();
      parents.clear();
      int s = static_cast<int>(start);
      for (; s >= 0 && state[s] == kNew; s = parents.back()) {
        state[s] = kOnPath;
        path.push_back(s);
        parents.push_back(Parent(s));
      }
      // The path ends at a section with no parent, at one worked out before, or in a loop back to one of its own.
      const std::size_t loop = s >= 0 && state[s] == kOnPath
                                   ? static_cast<std::size_t>(std::find(path.begin(), path.end(), s) - path.begin())
                                   : path.size();
      for (std::size_t i = path.size(); i-- > 0;) {
        const int t = path[i], p = parents[i];
        state[t] = kDone;
        if (i >= loop) {
          found[t] = Along(D, Walk(t), &steps[t]);
          continue;
        }
        ++D.LookupSteps;
        for (int k = 0; k < ciChainImageCount; ++k) {
          if (first_[t][k] >= 0) {
            found[t][k] = first_[t][k];
            steps[t][k] = 0;
          } else if (p >= 0 && found[p][k] >= 0 && WithinDepth(steps[p][k] + 1u)) {
            found[t][k] = found[p][k];
            steps[t][k] = static_cast<std::uint8_t>(steps[p][k] + 1);
          } else {
            found[t][k] = -1;
          }
        }
      }
    }
    return found;
  }

 private:
  std::vector<ChainImages> first_;
  std::vector<unsigned> held_;
};
}  // namespace

// ---- Loading ---------------------------------------------------------------------------------------------------

void TacSkinData::LoadAllMasks() {
  const OptionSections sections = ListSections();
  LoadNames names(sections);
  LoadMasks(sections, names);
}

void TacSkinData::LoadAllGeneralData() {
  const OptionSections sections = ListSections();
  LoadNames names(sections);
  LoadGeneralData(sections, names);
}

void TacSkinData::LoadOptions() {
  const OptionSections sections = ListSections();
  LoadNames names(sections);
  LoadMasks(sections, names);
  LoadGeneralData(sections, names);
}

TacSkinData::LoadNames::LoadNames(const OptionSections& Sections) : sections_(Sections) {
  // Every section makes a record: their names are made together.
  std::vector<std::u16string_view> texts(Sections.size());
  for (std::size_t i = 0; i < Sections.size(); ++i) texts[i] = Sections[i]->name;
  names_ = SkinName::Together(texts);
}

SkinName TacSkinData::LoadNames::Other(std::u16string_view Text) {
  // Sections often write the same key one after another: the last name made is given again without a lookup.
  if (!last_.empty() && SameUnits(last_, Text)) return last_;
  return last_ = others_.Of(Text);
}

SkinName TacSkinData::LoadNames::Section(const TMemIniFile::Section* S) {
  const std::size_t i = sections_.empty() ? 0 : static_cast<std::size_t>(S - sections_.front());
  if (i >= sections_.size() || sections_[i] != S) return others_.Of(S->name);
  return names_[i];
}

TacSkinData::OptionSections TacSkinData::ListSections() const {
  OptionSections found;
  const TMemIniFile* ini = Options();
  if (!ini) return found;
  const std::span<const TMemIniFile::Section> sections = ini->Sections();
  found.reserve(sections.size());
  for (const TMemIniFile::Section& section : sections) found.push_back(&section);
  return found;
}

// The owner tells a border image's flags from its picture (nil: the master bitmap), the rectangle in it and the
// frames and borders whose corners it reads, and the huge button's by its name. Sections of a skin often name the
// same piece of a picture: its corners are read once in a load, whose pictures stay as they are until the next
// (the cache holds them).
class TacSkinData::BorderFlags {
 public:
  int Of(TacSkinDataOwner& Owner, const TsMaskData& Mask) {
    if (IsHugeButtonBorder(Mask)) return Owner.GetBorderImageFlags(Mask);
    const Piece piece{Mask.Bmp, Mask.R, Mask.ImageCount, Mask.MaskType, Mask.WL, Mask.WT, Mask.WR, Mask.WB};
    // Sections written one after another often name the same piece: the last one asked is told without a lookup.
    if (last_ && last_->first == piece) return last_->second;
    const auto [known, added] = known_.try_emplace(piece, 0);
    if (added) known->second = Owner.GetBorderImageFlags(Mask);
    last_ = &*known;  // the map's entries stay where they are as it grows
    return known->second;
  }

 private:
  struct Piece {
    const TBitmap* bmp;
    TRect r;
    rtl::SmallInt imageCount, maskType, wl, wt, wr, wb;
    bool operator==(const Piece&) const = default;
  };
  struct PieceHash {
    std::size_t operator()(const Piece& P) const {
      std::uint64_t h = reinterpret_cast<std::uintptr_t>(P.bmp);
      for (const std::int64_t v : {std::int64_t{P.r.left}, std::int64_t{P.r.top}, std::int64_t{P.r.right},
                                   std::int64_t{P.r.bottom}, std::int64_t{P.imageCount}, std::int64_t{P.maskType},
                                   std::int64_t{P.wl}, std::int64_t{P.wt}, std::int64_t{P.wr}, std::int64_t{P.wb}})
        h = (h ^ static_cast<std::uint64_t>(v)) * 0x100000001B3ull;
      return static_cast<std::size_t>(h ^ h >> 32);
    }
  };
  std::unordered_map<Piece, int, PieceHash> known_;
  const std::pair<const Piece, int>* last_ = nullptr;
};

void TacSkinData::LoadMasks(const OptionSections& Sections, LoadNames& Names) {
  ma.clear();  // the records point into the cache
  ForgetIndexes();
  ClearBmpArray();
  if (TBitmap* master = FOwner ? FOwner->SkinMasterBitmap() : nullptr)
    PicturePixels = std::uint64_t(master->Width()) * std::uint64_t(master->Height());
  if (const TMemIniFile* ini = Options()) {
    if (FOwner)
      FOwner->SkinPalette()[Ord(TacPaletteColors::pcMainColor)] =
          ini->ReadInteger(kGlobalInfo, u"COLOR", static_cast<TColor>(forms::ColorToRGB(forms::clBtnFace)));
    Descriptors made;
    const std::vector<ImageKey> keys = CheckedImageKeys(Sections, made);
    // Room for the images of the keys and the two of the windows' outer effects that the load adds after them: the
    // records are not moved as they come.
    ma.reserve(keys.size() + 2);
    BorderFlags flags;
    SkinName section;  // of the keys' section: they come by section
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const ImageKey& k = keys[i];
      if (i == 0 || k.SectionIndex != keys[i - 1].SectionIndex) section = Names.Section(Sections[k.SectionIndex]);
      LoadMaskFromKey(k, section, Names.Other(k.Key), flags);
    }
  }
  LoadCommonSectionImages();
}

namespace {
// The first bytes of a file, enough for the header of an image (a JPEG's frame header follows its other segments).
std::vector<std::uint8_t> FileStart(const String& FileName) {
  constexpr int kHeaderBytes = 64 << 10;
  std::vector<std::uint8_t> data;
  // Any size: the load says why a file cannot be read.
  const TacFileRead read =
      ReadSkinFile(FileName, std::numeric_limits<std::int64_t>::max(), [&data](rtl::TStream& file, rtl::Int64 size) {
        // No more than the file has: a skin's images are mostly smaller than the most a header is looked for in.
        data.resize(static_cast<std::size_t>(std::min<rtl::Int64>(size, kHeaderBytes)));
        data.resize(static_cast<std::size_t>(std::max(0, file.Read(data.data(), static_cast<int>(data.size())))));
      });
  if (read != TacFileRead::frRead) data.clear();
  return data;
}
}  // namespace

std::size_t TacSkinData::ValueHash::operator()(std::u16string_view Value) const {
  return rtl::FlatIndex::Hash(Value, rtl::NameCase::Exact);
}

bool TacSkinData::SameValue::operator()(std::u16string_view A, std::u16string_view B) const { return SameUnits(A, B); }

std::vector<TacSkinData::ImageKey> TacSkinData::CheckedImageKeys(const OptionSections& Sections,
                                                                 Descriptors& Made) const {
  std::vector<ImageKey> found;
  found.reserve(Sections.size());  // sections name an image or so each
  TacSkinConvertor* packed = FOwner ? FOwner->PackedSkin() : nullptr;
  const String skinPath = FOwner ? FOwner->SkinInfo().SkinPath : String();
  std::uint64_t total = PicturePixels;
  std::unordered_set<String> named;  // an image named by several keys is decoded once (the bitmap cache)
  // Each image is checked as its key is read, so that a skin is refused for the first image that passes a bound.
  auto check = [&](const ImageKey& k) {
    if (!k.Descriptor) return;
    const AnsiString& n = k.Descriptor->text;
    if (n.size() <= 44) return;  // a piece of the master bitmap
    const String file = rtl::AnsiToString(n.substr(44));
    if (!named.insert(file).second) return;
    std::uint64_t stated = 0;
    if (packed) {
      if (rtl::TMemoryStream* entry = packed->FindFile(rtl::UpperCase(file)))
        stated = StatedPixels(KindOfName(file), static_cast<const std::uint8_t*>(entry->Memory()),
                              static_cast<std::size_t>(entry->Size()));
    } else {
      const std::vector<std::uint8_t> start = FileStart(SkinFilePath(skinPath, file));
      stated = StatedPixels(KindOfName(file), start.data(), start.size());
    }
    if (stated > kMaxSkinImagePixels) RefuseImage(file, TacSkinFault::sfImageTooLarge);
    // The picture the load makes of it for this density: scaled up, it has the square of the scale times the
    // pixels at most; scaled down, no more than the image.
    const std::uint64_t larger = static_cast<std::uint64_t>(std::max(PPI, k.SourcePPI));
    const std::uint64_t made = stated * larger * larger / (std::uint64_t(k.SourcePPI) * std::uint64_t(k.SourcePPI));
    if (const auto past = PictureFault(made, PPI, total)) RefuseImage(file, *past);
    total += made;
  };
  Descriptors::value_type* last = nullptr;  // of the value read last
  for (std::size_t i = 0; i < Sections.size(); ++i) {
    const TMemIniFile::Section* values = Sections[i];
    const std::u16string_view section = values->name;
    bool masterSeen = section != kGlobalInfo;  // only the skin-wide section names the master bitmap
    // The section's keys in order, as written (a name written again is read as the first of it).
    for (const auto& line : values->lines) {
      const std::u16string_view key = line.name;
      if (!masterSeen && key == u"MASTERBITMAP") {
        masterSeen = true;
        continue;
      }
      const std::u16string_view* value =
          TMemIniFile::ValueReadAt(values, static_cast<std::size_t>(&line - values->lines.data()));
      // A key with a '*' in its name is none of the skin's images (looked for in the names of images alone).
      if (value && IsImageValue(*value) && rtl::FindUnit(key, u'*') == key.npos) {
        ImageKey& read = found.emplace_back(ImageKey{static_cast<int>(i), section, key, nullptr, PPI});
        if (const std::u16string_view* v = ScaledValue(values, key, ScaleValue, PPI, read.SourcePPI, value)) {
          // Sections written one after another often repeat a value: the last one read is known without a lookup.
          if (last && SameUnits(last->first, *v)) {
            read.Descriptor = &last->second;
          } else {
            auto made = Made.find(*v);
            if (made == Made.end())
              made = Made.emplace(*v, ImageDescriptor{NormalizeImageValue(*v), std::nullopt}).first;
            last = &*made;  // the map's entries stay where they are as it grows
            read.Descriptor = &made->second;
          }
        }
        check(read);
      }
    }
  }
  return found;
}

void TacSkinData::RefuseImage(const String& File, TacSkinFault Fault) const {
  TacSkinConvertor* packed = FOwner ? FOwner->PackedSkin() : nullptr;
  const String skinPath = FOwner ? FOwner->SkinInfo().SkinPath : String();
  if (packed) Refuse(packed->FileName, Fault, File.empty() ? String(u"Options.dat") : File);
  Refuse(File.empty() ? FindSkinFile(skinPath + u"Options.dat") : SkinFilePath(skinPath, File), Fault);
}

const TacSkinData::ImageDescriptor::Fields& TacSkinData::ImageDescriptor::Read() {
  if (!fields) {
    const AnsiString& n = text;
    const int type = std::min(FieldAt(n, kDescImgType), 4);
    fields = Fields{FieldAt(n, kDescMaskType),
                    FieldAt(n, kDescDrawMode),
                    FieldAt(n, kDescImageCount),
                    DescriptorRect4(n),
                    static_cast<TacImgType>(std::max(type, 0)),
                    static_cast<rtl::SmallInt>(FieldAt(n, kDescBorderLeft)),
                    static_cast<rtl::SmallInt>(FieldAt(n, kDescBorderTop)),
                    static_cast<rtl::SmallInt>(FieldAt(n, kDescBorderRight)),
                    static_cast<rtl::SmallInt>(FieldAt(n, kDescBorderBottom)),
                    DescriptorFile(n)};
  }
  return *fields;
}

void TacSkinData::LoadMaskFromKey(const ImageKey& Key, SkinName Section, SkinName Property, BorderFlags& Known) {
  if (!Key.Descriptor) return;
  const ImageDescriptor::Fields& f = Key.Descriptor->Read();
  const int d = AddMask(Key.SectionIndex, std::move(Property), f.maskType, f.drawMode, f.imageCount, f.r, f.imgType,
                        std::move(Section));
  TsMaskData& m = ma[d];
  m.DivPPI = Key.SourcePPI;
  m.WL = f.wl;
  m.WT = f.wt;
  m.WR = f.wr;
  m.WB = f.wb;
  if (!LoadMaskImage(m, f.file, m.ImgType == TacImgType::itisaTexture || m.ImgType == TacImgType::itisaGlow)) {
    DropImagesFrom(d);
    return;
  }
  if (m.ImgType == TacImgType::itisaBorder && FOwner) m.Cfg |= Known.Of(*FOwner, m);
}

namespace {
// The common sections text: comments dropped, blanks removed from every other line.
std::unique_ptr<TMemIniFile> CommonIni(rtl::TStrings* Text) {
  if (!Text || Text->Count() == 0) return nullptr;
  rtl::TStringList lines;
  for (int i = 0; i < Text->Count(); ++i) {
    String line = Text->Strings(i);
    if (!line.empty() && line[0] == u';') continue;
    line.erase(std::remove(line.begin(), line.end(), u' '), line.end());
    lines.Add(line);
  }
  auto ini = std::make_unique<TMemIniFile>();
  ini->SetCaseSensitive(true);
  ini->SetStrings(&lines);
  return ini;
}
}  // namespace

void TacSkinData::LoadCommonSectionImages() {
  const std::unique_ptr<TMemIniFile> common = CommonIni(FOwner ? FOwner->CommonSectionsText() : nullptr);
  if (!common) return;
  const String skinPath = FOwner->SkinInfo().SkinPath;
  rtl::TStringList sections, keys;
  common->ReadSections(&sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const String section = sections[i];
    if (section == kGlobalInfo) continue;
    common->ReadSection(section, &keys);
    for (int k = 0; k < keys.Count(); ++k) {
      const String value = common->ReadString(section, keys[k], String());
      if (!Contains(rtl::UpperCase(value), u".BMP")) continue;
      TBitmap* bmp =
          ReadImage(ImageKind::Bmp, SkinFilePath(skinPath, value), nullptr, nullptr, RoomAt(PPI, PicturePixels));
      if (!bmp) continue;
      // The cache owns the bitmap like every other loaded image.
      AddBmpData(bmp, value, 0, 96, TRect{}, TRect{}, section + u"-" + keys[k]);
      TsMaskData m;
      m.Bmp = bmp;
      m.ClassName = section;
      m.PropertyName = rtl::UpperCase(keys[k]);
      m.Manager = OwnerObject();
      // The whole picture: painters skip an image of an empty rectangle, which would leave the key unused.
      m.R = TRect{0, 0, bmp->Width(), bmp->Height()};
      ma.push_back(std::move(m));
    }
  }
}

void TacSkinData::AppendCommonSections() {
  const std::unique_ptr<TMemIniFile> common = CommonIni(FOwner ? FOwner->CommonSectionsText() : nullptr);
  if (!common) return;
  rtl::TStringList sections;
  common->ReadSections(&sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const String section = sections[i];
    if (SectionIndex(section) >= 0) continue;
    TsGeneralData g;
    const String parentName = rtl::UpperCase(common->ReadString(section, u"PARENTCLASS", u"-1"));
    int parent = -1;
    for (size_t p = 0; p < gd.size() && parent < 0; ++p)
      if (rtl::UpperCase(gd[p].ClassName.Str()) == parentName) parent = static_cast<int>(p);
    if (parent >= 0) {
      g = gd[parent];
      g.ParentClass = gd[parent].ClassName;
    } else {
      g.States = 3;
    }
    g.ClassName = section;
    const TsGeneralData defaults = g;
    const CommonReader rd{*common, section};
    g.States = rd.Int(u"STATES", defaults.States, INT_MAX);
    g.UseState2 = rd.Int(u"USESTATE2", defaults.UseState2 ? 1 : 0, INT_MAX) == 1;
    ReadStates(rd, defaults.Props, g);
    g.ReservedBoolean = ReadBool(rd, u"RESERVEDBOOLEAN", defaults.ReservedBoolean);
    g.GiveOwnFont = ReadBool(rd, u"GIVEOWNFONT", defaults.GiveOwnFont);
    g.GlowCount = rd.Int(u"GLOW", defaults.GlowCount, INT_MAX);
    g.GlowMargin = rd.Int(u"GLOWMARGIN", defaults.GlowMargin, INT_MAX);
    const String borders = common->ReadString(section, u"BORDERSMASK", u")");
    if (borders != u")" && borders.size() < 5) g.BorderIndex = -2;
    gd.push_back(std::move(g));
  }
}

void TacSkinData::LoadGeneralData(const OptionSections& Sections, LoadNames& Names) {
  gd.clear();
  ForgetIndexes();
  const TMemIniFile* ini = Options();
  if (!ini) return;
  TabsCovering = static_cast<rtl::Byte>(ini->ReadInteger(u"TABTOP", u"TABSCOVERING", 0));
  RibbonCovering = static_cast<rtl::Byte>(ini->ReadInteger(u"RIBBONTAB", u"TABSCOVERING", 0));
  TsProps defaults;
  for (TsGenState& s : defaults) CopyGenState(s, acDefaultState);
  // The values of a section whose chain is Chain, but its names.
  const auto read = [&](const IniSections& Chain) {
    TsGeneralData g;
    const ChainReader rd{Chain};
    g.ReservedBoolean = ReadBool(rd, u"RESERVEDBOOLEAN", false);
    g.GiveOwnFont = ReadBool(rd, u"GIVEOWNFONT", false);
    g.ShiftOnClick = ReadBool(rd, u"SHIFTCLICK", false);
    g.GlowCount = rd.Int(u"GLOW", 0, 255);
    g.GlowMargin = rd.Int(u"GLOWMARGIN", 0, 255);
    if (!ma.empty()) g.GlowMargin = g.GlowMargin * ma[0].MulPPi / 96;
    g.States = rd.Int(u"STATES", 3, 255);
    auto offset = [&](const ChainKey& Key) {
      const int v = ChainInt(Chain, Key, -1, 255, true);
      return FOwner ? FOwner->ScaleInt(v) : v;
    };
    g.OuterOffset = TRect{offset(u"OUTOFFSL"), offset(u"OUTOFFST"), offset(u"OUTOFFSR"), offset(u"OUTOFFSB")};
    g.OuterOpacity = rd.Int(u"OUTOPACITY", 200, 255);
    g.OuterMode = rd.Int(u"OUTERMODE", 2, INT_MAX);
    g.OuterBlur = rd.Int(u"OUTBLUR", 9, INT_MAX);
    g.OuterRadius = rd.Int(u"OUTRADIUS", 30, INT_MAX);
    if (FOwner) {
      g.OuterBlur = FOwner->ScaleInt(g.OuterBlur);
      g.OuterRadius = FOwner->ScaleInt(g.OuterRadius);
    }
    g.OuterColorL = rd.Int(u"OUTCOLL", 0, INT_MAX);
    g.OuterColorT = rd.Int(u"OUTCOLT", 0, INT_MAX);
    g.OuterColorR = rd.Int(u"OUTCOLR", 0, INT_MAX);
    g.OuterColorB = rd.Int(u"OUTCOLB", 0, INT_MAX);
    g.UseState2 = rd.Int(u"USESTATE2", 0, INT_MAX) == 1;
    ReadStates(rd, defaults, g);
    return g;
  };
  // The values of a section whose chain holds no key of the table, as a section that only names its parent and its
  // images: all the defaults, read once for all of them.
  std::optional<TsGeneralData> plain;
  SectionChains chains(*ini, ~kOtherChainKeys);  // the keys of the table alone are read along the chains
  chains.Reserve(Sections.size());
  gd.reserve(Sections.size() + 2);  // and the two sections every skin has
  parentOf_.resize(Sections.size(), -1);
  for (std::size_t i = 0; i < Sections.size(); ++i) {
    const TMemIniFile::Section* values = Sections[i];
    const IniSections chain = chains.Chain(values);
    if (chain.count > 0)
      gd.push_back(read(chain));
    else
      gd.push_back(plain ? *plain : *(plain = read(chain)));
    TsGeneralData& g = gd.back();
    g.ClassName = Names.Section(values);
    // The chain starts at the section itself, unless it has none (a section of no name).
    const std::u16string_view* parent = chain.started ? chain.parent : TMemIniFile::FindValue(values, kParentClass);
    if (!parent) continue;
    // A parent named as its section is written shares the section's name, and is known without a lookup: the
    // record of a section is the one of its name (the options hold each name once).
    const std::size_t p = chain.parentSection ? static_cast<std::size_t>(chain.parentSection - Sections.front()) : i;
    if (chain.parentSection && p < Sections.size() && Sections[p] == chain.parentSection &&
        SameUnits(chain.parentSection->name, *parent)) {
      g.ParentClass = Names.Section(chain.parentSection);
      parentOf_[i] = static_cast<int>(p);
    } else {
      g.ParentClass = Names.Other(*parent);
    }
  }
  AppendCommonSections();
  // This skin's palette, for the colours taken from it below (and by the outer effects): the manager reads it again,
  // through its colour filters, once the load ends.
  if (FOwner) ReadSkinPalette(*ini, *this, FOwner->SkinPalette());
  const TColor label = FOwner ? FOwner->SkinPalette()[Ord(TacPaletteColors::pcLabelText)] : 0;
  if (SectionIndex(u"TRANSPARENT") < 0) AddSection(u"TRANSPARENT", -1, label, 0xFFFFFF, 100, 1);
  if (SectionIndex(u"MAINCOLOR") < 0) AddSection(u"MAINCOLOR", -1, label, KeyFill(), 0, 1);
  LoadGlobalMetrics();
}

namespace {
// No metric of a window comes near this; a larger one read from the options is damaged, and is held to it so that
// the sums painting makes of it stay in range.
constexpr std::int64_t kMaxMetric = 32767;
// A metric of the options at another PPI, computed without overflow for any value the text may hold.
int ScaledMetric(int Value, int Mul, int Div) {
  return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Value} * Mul / Div, -kMaxMetric, kMaxMetric));
}
}  // namespace

int TacSkinData::ReadScaledMetric(const String& Key, int Default, int ImageIndex, bool ByImage) const {
  const TMemIniFile* ini = Options();
  if (!ini) return Default;
  const bool byImage = ByImage && ImageIndex >= 0 && ImageIndex < static_cast<int>(ma.size());
  if (byImage) {
    const TsMaskData& m = ma[ImageIndex];
    int divisor = m.DivPPI > 0 ? m.DivPPI : 96;
    int value = ini->ReadInteger(kGlobalInfo, Key + acScaleSuffix[ScaleStepOfPPI(divisor)], -99999);
    if (value == -99999) {
      value = ini->ReadInteger(kGlobalInfo, Key, Default);
      divisor = 96;
    }
    return ScaledMetric(value, PPI, divisor);
  }
  const int step = std::clamp(ScaleValue, 0, 3);
  const String scaledKey = Key + acScaleSuffix[step];
  if (ini->ValueExists(kGlobalInfo, scaledKey)) {
    const int value = ini->ReadInteger(kGlobalInfo, scaledKey, Default);
    if (FOwner && FOwner->CurrentScaleMode() == TacScaleMode::smCustomPPI && FOwner->CustomPixelsPerInch() < 96)
      return ScaledMetric(value, FOwner->CustomPixelsPerInch(), 96);
    return ScaledMetric(value, 1, 1);
  }
  if (step == 0) return Default;
  const int value = ini->ReadInteger(kGlobalInfo, Key, Default);
  if (!ByImage) return ScaledMetric(value, 1, 1);
  if (ImageIndex >= 0 && ImageIndex < static_cast<int>(ma.size()) && ma[ImageIndex].DivPPI > 0)
    return ScaledMetric(value, ma[ImageIndex].MulPPi, ma[ImageIndex].DivPPI);
  return ScaledMetric(value, PPI, 96);
}

void TacSkinData::LoadGlobalMetrics() {
  const TMemIniFile* ini = Options();
  auto num = [&](const char16_t* Key, int Default) { return ini->ReadInteger(kGlobalInfo, Key, Default); };
  auto scaled = [&](const String& Key, int Default) { return ReadScaledMetric(Key, Default, -1, true); };
  auto scaleInt = [&](int v) { return FOwner ? FOwner->ScaleInt(v) : v; };
  auto color = [&](TColor c) { return FOwner ? FOwner->SkinColor(c) : static_cast<TColor>(forms::ColorToRGB(c)); };
  ExDrawMode = num(u"BORDERMODE", 0);
  ExShadowOffs = scaled(u"ALIGNOFFSET", 0);
  ExShadowOffsR = scaled(u"ALIGNOFFSETR", ExShadowOffs);
  ExShadowOffsT = scaled(u"ALIGNOFFSETT", ExShadowOffs);
  ExShadowOffsB = scaled(u"ALIGNOFFSETB", ExShadowOffs);
  WndShadowRadius = scaled(u"WSHRAD", 17);
  // The size and offset also pad the window for its shadow.
  WndShadowOffset = std::clamp(scaled(u"WSHOFFS", 2), -kMaxShadowExtent, kMaxShadowExtent);
  WndShadowSize = ShadowExtent(scaled(u"WSHSIZE", 13));
  WndShadowColorN = ReadColor64(*ini, kGlobalInfo, u"WSHCOLN", static_cast<TColor>(0x44000000));
  WndShadowColorA = ReadColor64(*ini, kGlobalInfo, u"WSHCOLA", static_cast<TColor>(0x99000000u));
  BISpacing = scaled(u"BISPACE", 0);
  BIRightMargin = scaled(u"BIRIGHT", 0);
  BILeftMargin = scaled(u"BILEFT", 0);
  BITopMargin = scaled(u"BITOP", 0);
  for (int i = 0; i < 5; ++i) GlowMargins[i] = scaled(TitleGlyphNames[i] + u"GLOWMARGIN", 0);
  // One glow count for all five title buttons; a damaged value cannot ask for a huge table.
  const int glows = std::clamp(num(u"BICONCLOSEGLOW", 0), 0, 255);
  for (int i = 0; i < 5; ++i) TitleGlows[i].assign(glows, -1);
  Shadow1Offset = scaled(u"SHADOW1OFFSET", 0);
  Shadow1Blur = scaled(u"SHADOW1BLUR", -1);
  Shadow1Transparency = num(u"SHADOW1TRANSPARENCY", 0);
  ComboBoxMargin = num(u"COMBOMARGIN", 2);
  if (ComboBoxMargin == 1 && PPI > 143) ComboBoxMargin = 2;
  SliderMargin = num(u"SLIDERMARGIN", 1);

  oe.assign(2, TacOutEffData{});
  struct EffectKeys {
    const char16_t* prefix;
    TColor colors[4];
    int offsets[4];
  };
  const EffectKeys keys[2] = {{u"LO_", {0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}, {2, 2, 2, 4}},
                              {u"SH_", {0, 0xFF00FF, 0, 0}, {3, 2, 3, 5}}};
  for (int i : {1, 0}) {
    TacOutEffData& e = oe[i];
    const String p = keys[i].prefix;
    auto key = [&](const char16_t* Name) { return p + Name; };
    if (i == 0) {
      e.ColorL = color(ini->ReadInteger(kGlobalInfo, key(u"COLORL"), keys[i].colors[0]));
      e.ColorT = color(ini->ReadInteger(kGlobalInfo, key(u"COLORT"), keys[i].colors[1]));
      e.ColorR = color(ini->ReadInteger(kGlobalInfo, key(u"COLORR"), keys[i].colors[2]));
      e.ColorB = color(ini->ReadInteger(kGlobalInfo, key(u"COLORB"), keys[i].colors[3]));
      e.Source = ini->ReadInteger(kGlobalInfo, key(u"SOURCE"), 2);
      e.Opacity = ini->ReadInteger(kGlobalInfo, key(u"OPACITY"), 200);
    } else {
      e.ColorL = ini->ReadInteger(kGlobalInfo, key(u"COLORL"), 0);
      e.ColorT = 0xFF00FF;
      e.Opacity = ini->ReadInteger(kGlobalInfo, key(u"OPACITY"), 60);
      e.Source = ini->ReadInteger(kGlobalInfo, key(u"SOURCE"), 2);
    }
    e.WidthL = ini->ReadInteger(kGlobalInfo, key(u"WIDTHL"), -1);
    e.WidthT = ini->ReadInteger(kGlobalInfo, key(u"WIDTHT"), -1);
    e.WidthR = ini->ReadInteger(kGlobalInfo, key(u"WIDTHR"), -1);
    e.WidthB = ini->ReadInteger(kGlobalInfo, key(u"WIDTHB"), -1);
    e.OffsetL = scaleInt(ini->ReadInteger(kGlobalInfo, key(u"OFFSETL"), keys[i].offsets[0]));
    e.OffsetT = scaleInt(ini->ReadInteger(kGlobalInfo, key(u"OFFSETT"), keys[i].offsets[1]));
    e.OffsetR = scaleInt(ini->ReadInteger(kGlobalInfo, key(u"OFFSETR"), keys[i].offsets[2]));
    e.OffsetB = scaleInt(ini->ReadInteger(kGlobalInfo, key(u"OFFSETB"), keys[i].offsets[3]));
    e.Radius = scaleInt(ini->ReadInteger(kGlobalInfo, key(u"RADIUS_OE"), 9));
    e.Blur = scaleInt(ini->ReadInteger(kGlobalInfo, key(u"BLUR_OE"), 5));
    LoadOuterEffect(e, key(u"MASK"));
    e.WidthL = scaleInt(e.WidthL);
    e.WidthT = scaleInt(e.WidthT);
    e.WidthR = scaleInt(e.WidthR);
    e.WidthB = scaleInt(e.WidthB);
  }
}

void TacSkinData::LoadOuterEffect(TacOutEffData& Effect, const String& Key) {
  const TMemIniFile* ini = Options();
  const int global = SectionIndex(kGlobalInfo);
  auto scaleInt = [&](int v) { return FOwner ? FOwner->ScaleInt(v) : v; };
  if (Effect.Source == 0) {
    Effect.Mask = -1;
    return;
  }
  if (Effect.Source == 1) {
    Effect.Mask = -1;
    String value;
    bool plainAboveStep0 = false;
    if (ScaleValue > 0) value = ini->ReadString(kGlobalInfo, Key + acScaleSuffix[std::min(ScaleValue, 3)], String());
    if (value.empty()) {
      value = ini->ReadString(kGlobalInfo, Key, String());
      plainAboveStep0 = ScaleValue > 0;
    }
    if (value.empty()) return;
    const AnsiString n = NormalizeImageDescriptor(rtl::UpperCase(rtl::StringToAnsi(value)));
    const int d =
        AddMask(global, Key, DescriptorField(n, kDescMaskType), DescriptorField(n, kDescDrawMode),
                DescriptorField(n, kDescImageCount), DescriptorRect4(n), TacImgType::itisaBorder, kGlobalInfo);
    TsMaskData& m = ma[d];
    m.MulPPi = m.DivPPI = PPI;  // a variant or the plain image, rescaled below when needed
    m.WL = static_cast<rtl::SmallInt>(DescriptorField(n, kDescBorderLeft));
    m.WT = static_cast<rtl::SmallInt>(DescriptorField(n, kDescBorderTop));
    m.WR = static_cast<rtl::SmallInt>(DescriptorField(n, kDescBorderRight));
    m.WB = static_cast<rtl::SmallInt>(DescriptorField(n, kDescBorderBottom));
    // A descriptor naming its own image file is read from it, as every other image descriptor of the skin is.
    if (!LoadMaskImage(m, DescriptorFile(n), false)) {
      DropImagesFrom(d);
      return;
    }
    TBitmap* source = m.Bmp ? m.Bmp : (FOwner ? FOwner->SkinMasterBitmap() : nullptr);
    m.R = ClipToBitmap(m.R, source);
    // An image shared with another record through the cache may have been rescaled already.
    const bool rescaled = m.MulPPi != m.DivPPI;
    if (plainAboveStep0 && !rescaled && source && !IsEmptyRect(m.R)) {
      m.WL = static_cast<rtl::SmallInt>(scaleInt(m.WL));
      m.WT = static_cast<rtl::SmallInt>(scaleInt(m.WT));
      m.WR = static_cast<rtl::SmallInt>(scaleInt(m.WR));
      m.WB = static_cast<rtl::SmallInt>(scaleInt(m.WB));
      const int w = m.R.right - m.R.left, h = m.R.bottom - m.R.top;
      const int halves = m.MaskType == 1 ? 2 : 1;
      const int part = h / halves;
      const int newW = scaleInt(w), newPart = scaleInt(part);
      TBitmap* scaled = NewBitmap32(newW, newPart * halves);
      // The image and its mask half are resampled separately, in the packed layout the painters read, so that
      // neither bleeds into the other; the mask is not unpacked into the image's alpha for one resample and packed
      // again, which would cost two more copies of every effect image.
      for (int half = 0; half < halves; ++half) {
        std::unique_ptr<TBitmap> piece(CopyBlock(source, m.R.left, m.R.top + half * part, w, part));
        std::unique_ptr<TBitmap> resized(Resampled(piece.get(), newW, newPart, 0));
        PutBlock(scaled, resized.get(), 0, half * newPart);
      }
      AddBmpData(scaled, u"Outer", m.MaskType, PPI, m.R, TRect{}, kGlobalInfo + u"-" + Key);
      m.Bmp = scaled;
      m.R = TRect{0, 0, scaled->Width(), scaled->Height()};
    }
    Effect.Mask = d;
    return;
  }
  std::unique_ptr<TBitmap> shadow(
      CreateShadowBitmap(static_cast<TColor>(0xFF000000u), ShadowExtent(Effect.Radius), 0, 1, ShadowExtent(Effect.Blur),
                         ShadowExtent(Effect.OffsetL + Effect.OffsetR), ShadowExtent(Effect.OffsetT + Effect.OffsetB)));
  const int sw = shadow->Width(), sh = shadow->Height();
  if (Effect.WidthL == -1) Effect.WidthL = (sw + Effect.OffsetL - Effect.OffsetR - 1) / 2;
  if (Effect.WidthR == -1) Effect.WidthR = (sw + Effect.OffsetR - Effect.OffsetL - 1) / 2;
  if (Effect.WidthT == -1) Effect.WidthT = (sh + Effect.OffsetT - Effect.OffsetB - 1) / 2;
  if (Effect.WidthB == -1) Effect.WidthB = (sh + Effect.OffsetB - Effect.OffsetT - 1) / 2;
  TBitmap* bmp = NewBitmap32(sw, 2 * sh);
  FillFrameImage(bmp, TRect{0, 0, sw, sh}, Effect.ColorL, Effect.ColorB, Effect.ColorR, Effect.ColorT);
  PutBlock(bmp, shadow.get(), 0, sh);
  AddBmpData(bmp, u"OuterCalc", 1, PPI, TRect{}, TRect{}, kGlobalInfo + u"-" + Key);
  const int d = AddMask(global, Key, 1, 1, 1, TRect{0, 0, sw, 2 * sh}, TacImgType::itisaBorder, kGlobalInfo);
  TsMaskData& m = ma[d];
  m.Bmp = bmp;
  // Drawn at this data's density, not at 96: the record's density says what its picture is, should it be rescaled.
  m.DivPPI = PPI;
  m.WL = static_cast<rtl::SmallInt>(Effect.WidthL);
  m.WT = static_cast<rtl::SmallInt>(Effect.WidthT);
  m.WR = static_cast<rtl::SmallInt>(Effect.WidthR);
  m.WB = static_cast<rtl::SmallInt>(Effect.WidthB);
  Effect.Mask = d;
}

// ---- Index tables ----------------------------------------------------------------------------------------------

void TacSkinData::FillElement(TacConstElementData& Element, std::initializer_list<const char16_t*> Names) const {
  Element = TacConstElementData{};
  for (const char16_t* name : Names) {
    const int i = SectionIndex(name);
    if (i < 0) continue;
    Element.SkinIndex = i;
    Element.SkinSection = name;
    Element.MaskIndex = MaskIndex(i, u"BORDERSMASK");
    Element.GlyphIndex = MaskIndex(i, u"GLYPHMASK");
    Element.BGIndex[0] = MaskIndex(i, u"PATTERN");
    Element.BGIndex[1] = MaskIndex(i, u"HOTPATTERN");
    return;
  }
}

void TacSkinData::InitConstantIndexes() {
  if (FOwner) {
    TacSkinCommonInfo& info = FOwner->SkinInfo();
    info.IndexGlobalInfo = SectionIndex(kGlobalInfo);
    for (int i = 0; i < kSectionCount; ++i) info.Sections[i] = SectionIndex(SectionNames[i]);
    // Missing late sections take their fallback's index; a copy of the fallback is appended under the missing
    // name so that lookups by that name find it.
    for (int i = static_cast<int>(kFirstFallbackSection); i < kSectionCount; ++i) {
      if (info.Sections[i] >= 0) continue;
      const int fallback = static_cast<int>(SectionFallbacks[i]);
      if (fallback == i) continue;
      info.Sections[i] = info.Sections[fallback];
      AddSection(SectionNames[i], info.Sections[fallback], -1, -1, -1, -1);
    }
  }
  for (int i = 0; i < 3; ++i) CheckBox[i] = MaskIndex(kGlobalInfo, CheckImageNames[i]);
  for (int i = 0; i < 3; ++i) SmallCheckBox[i] = MaskIndex(kGlobalInfo, SmallCheckImageNames[i]);
  for (int i = 0; i < 2; ++i) RadioButton[i] = MaskIndex(kGlobalInfo, RadioImageNames[i]);
  ExBorder = MaskIndex(kGlobalInfo, u"EXBORDER");
  GripRightBottom = MaskIndex(kGlobalInfo, u"GRIPIMAGE");
  GripHorizontal = MaskIndex(kGlobalInfo, u"GRIPHORZ");
  GripVertical = MaskIndex(kGlobalInfo, u"GRIPVERT");
  FillElement(MenuItem, {u"MENUITEM"});
  FillElement(ComboBtn, {u"COMBOBTN"});
  ComboBtn.GlyphIndex = MaskIndex(String(u"COMBOBOX"), String(u"GLYPHMASK"));
  for (int layout = 0; layout < 4; ++layout)
    for (int side = 0; side < 4; ++side) FillElement(Tabs[layout][side], {TabImageNames[layout][side].c_str()});
  for (int i = 0; i < 2; ++i) FillElement(Sliders[i], {SliderImageNames[i].c_str()});
  for (int v = 0; v < 2; ++v) {
    const bool vertical = v == 0;
    std::array<int, 9>& t = TrackBar[v];
    t.fill(-1);
    const int s = SectionIndex(u"TRACKBAR");
    t[0] = s;
    if (s < 0) continue;
    t[1] = MaskIndex(s, u"BORDERSMASK");
    t[2] = vertical ? MaskIndex(s, u"SLIDERVMASK") : -1;
    if (t[2] < 0) t[2] = MaskIndex(s, u"SLIDERMASK");
    t[3] = MaskIndex(s, u"PATTERN");
    t[4] = MaskIndex(s, u"HOTPATTERN");
    t[6] = MaskIndex(s, TickImageNames[v]);
    t[7] = MaskIndex(s, ProgressImageNames[v]);
    t[8] = MaskIndex(s, u"SLIDERCHANNEL");
  }
  for (int side = 0; side < 4; ++side) {
    FillElement(ScrollBtns[side], {ScrollBtnImageNames[side].c_str()});
    FillElement(Scrolls[side], {ScrollBarImageNames[side].c_str()});
    FillElement(UpDownBtns[side], {UpDownBtnImageNames[side].c_str(), u"UPDOWNBTN", u"BUTTON"});
  }
  for (int i = 0; i < 13; ++i)
    TitleGlyphs[i] = TitleGlyphNames[i].empty() ? -1 : MaskIndex(kGlobalInfo, TitleGlyphNames[i]);
  if (TitleGlyphs[0] < 0) TitleGlyphs[0] = TitleGlyphs[1];
  for (int i = 6; i <= 10; ++i)
    if (TitleGlyphs[i] < 0) TitleGlyphs[i] = TitleGlyphs[i - 5];
  for (int u = 0; u < 5; ++u)
    for (size_t v = 0; v < TitleGlows[u].size(); ++v)
      TitleGlows[u][v] = MaskIndex(kGlobalInfo, TitleGlyphNames[u] + u"GLOW" + rtl::IntToStr(static_cast<int>(v)));
  if (TitleGlyphs[0] == TitleGlyphs[1]) {
    GlowMargins[0] = GlowMargins[1];
    TitleGlows[0] = TitleGlows[1];
  }
}

void TacSkinData::MakeOuterImage(int SectionIndex) {
  TsGeneralData& g = gd[SectionIndex];
  const TRect& o = g.OuterOffset;
  const int l = std::max(0, int(o.left)), t = std::max(0, int(o.top)), r = std::max(0, int(o.right)),
            b = std::max(0, int(o.bottom));
  std::unique_ptr<TBitmap> shadow(
      CreateShadowBitmap(g.OuterColorL, ShadowExtent(g.OuterRadius), 0, 1, ShadowExtent(g.OuterBlur), l + r, t + b));
  const int sw = shadow->Width(), sh = shadow->Height();
  TBitmap* bmp = NewBitmap32(sw, 2 * sh);
  if (g.OuterMode == 3)
    FillFrameImage(bmp, TRect{0, 0, sw, sh}, g.OuterColorL, 0, 0, 0xFF00FF);
  else
    FillFrameImage(bmp, TRect{0, 0, sw, sh}, g.OuterColorL, g.OuterColorB, g.OuterColorR, g.OuterColorT);
  PutBlock(bmp, shadow.get(), 0, sh);
  const int d =
      AddMask(SectionIndex, u"OUTERMASK", 1, 1, 1, TRect{0, 0, sw, 2 * sh}, TacImgType::itisaBorder, g.ClassName);
  TsMaskData& m = ma[d];
  m.Bmp = bmp;
  m.DivPPI = PPI;  // drawn at this density, as the drawn outer effects are
  m.Width = sw;
  m.Height = 2 * sh;
  m.WL = static_cast<rtl::SmallInt>((m.Width + o.left - o.right) / 2);
  m.WR = static_cast<rtl::SmallInt>((m.Width + o.right - o.left) / 2);
  m.WT = static_cast<rtl::SmallInt>((sh + o.top - o.bottom) / 2);
  m.WB = static_cast<rtl::SmallInt>((sh + o.bottom - o.top) / 2);
  AddBmpData(bmp, u"Outer" + rtl::IntToStr(d), 1, PPI, TRect{}, TRect{}, g.ClassName + u"-OUTERMASK");
  g.OuterMask = d;
}

void TacSkinData::InitMaskIndexes() {
  const int global = SectionIndex(kGlobalInfo);
  FirstImages first(*this);
  const std::vector<ChainImages> alongParents = first.AlongParents(
      *this, [this](int s) { return WalkParents(s); }, [this](int s) { return CaughtUpParent(s); });
  bool outerMade = false;  // the sections after the one it was made for look their outer images up again
  for (int s = 0; s < static_cast<int>(gd.size()); ++s) {
    if (s == global) continue;
    ChainImages along = alongParents[s];
    if (outerMade) along[ciOuter] = first.Along(*this, WalkParents(s))[ciOuter];
    // Not set yet (-1): the border image along the parents; -2 is a border the skin names as none.
    if (gd[s].BorderIndex == -1) gd[s].BorderIndex = along[ciBorders];
    TsGeneralData& g = gd[s];
    g.ImgTL = along[ciTopLeft];
    g.ImgTR = along[ciTopRight];
    g.ImgBL = along[ciBottomLeft];
    g.ImgBR = along[ciBottomRight];
    switch (g.OuterMode) {
      case 0: g.OuterMask = -1; break;
      case 1:
      case 2: g.OuterMask = along[ciOuter]; break;
      case 3:
      case 4:
        g.OuterMask = along[ciOuter];
        if (g.OuterMask < 0) {
          MakeOuterImage(s);
          first.Set(s, ciOuter, gd[s].OuterMask);  // the sections below find it
          outerMade = true;
        }
        break;
      default: break;
    }
    TsGeneralData& h = gd[s];
    h.Props[0].TextureIndex = along[ciPattern];
    if (h.States > 1) h.Props[1].TextureIndex = along[ciHotPattern];
    h.Props[2].TextureIndex = h.States > 2 && h.UseState2 ? along[ciPattern2] : h.Props[1].TextureIndex;
    if (h.BorderIndex < 0) {
      h.ScrollBorderOffset = -2;
    } else {
      const TsMaskData& b = ma[h.BorderIndex];
      h.ScrollBorderOffset = (SameUnits(h.ClassName, kEdit) || SameUnits(h.ClassName, kAlphaEdit)) && b.WL == 1 &&
                                     b.WT == 1 && b.WR == 1 && b.WB == 1
                                 ? -1
                                 : 0;
    }
  }
  for (TsMaskData& m : ma) {
    const int w = m.R.right - m.R.left, h = m.R.bottom - m.R.top;
    // An image without a frame count is one frame; its size is taken as such, so that the default borders below
    // come from the frame and not from a width of 0.
    const bool noCount = m.ImageCount <= 0;
    if (noCount) m.ImageCount = 1;
    m.Width = w / m.ImageCount;
    m.Height = m.MaskType + 1 > 0 ? h / (m.MaskType + 1) : 0;
    if (noCount) {
      const int halves = (m.MaskType + 1) * 2;
      if (halves > 0) {
        if (m.WT <= 0) m.WT = static_cast<rtl::SmallInt>((m.Height - 1) / halves);
        if (m.WB <= 0) m.WB = static_cast<rtl::SmallInt>((m.Height - 1) / halves);
      }
      if (m.WL <= 0) m.WL = static_cast<rtl::SmallInt>((m.Width - 1) / 2);
      if (m.WR <= 0) m.WR = static_cast<rtl::SmallInt>((m.Width - 1) / 2);
    }
  }
}

void TacSkinData::InitMaskParams() {
  ExBorderWidth = std::max(ReadScaledMetric(u"BORDERWIDTH", 4, ExBorder, true), 1);
  ExContentOffs = ReadScaledMetric(u"FORMOFFSET", win::GetSystemMetrics(win::SM_CXFRAME), ExBorder, true);
  ExTitleHeight = ReadScaledMetric(u"TITLEHEIGHT", 30, ExBorder, true);
  if (ExTitleHeight <= 0) ExTitleHeight = FOwner ? FOwner->ScaleInt(30) : 30;
  ExMaxHeight = ReadScaledMetric(u"MAXHEIGHT", 0, ExBorder, true);
  if (ExMaxHeight <= 0) ExMaxHeight = ExTitleHeight;
  ExCenterOffs = ReadScaledMetric(u"CENTEROFFSET", 0, ExBorder, true);
}

void TacSkinData::CheckShadows() {
  delete ShdaTemplate;
  ShdaTemplate = nullptr;
  delete ShdiTemplate;
  ShdiTemplate = nullptr;
  FormShadowSize = TRect{};
  // Called while a skin loads, before the manager counts it active: the loaded data is what matters.
  if (!FOwner || !FOwner->ExtendedBordersOn()) return;
  if (ExBorder >= 0 && ExBorder < static_cast<int>(ma.size())) {
    const TsMaskData& m = ma[ExBorder];
    if (ExDrawMode != 0)
      FormShadowSize = TRect{ExContentOffs, ExContentOffs, ExContentOffs, ExContentOffs};
    else
      FormShadowSize = TRect{std::max(0, m.WL - ExContentOffs), std::max(0, m.WT - ExContentOffs),
                             std::max(0, m.WR - ExContentOffs), std::max(0, m.WB - ExContentOffs)};
    TBitmap* source = m.Bmp ? m.Bmp : FOwner->SkinMasterBitmap();
    const TRect r = ClipToBitmap(m.R, source);
    const int w = std::min(m.Width, int(r.right - r.left)), h = std::min(m.Height, int(r.bottom - r.top));
    ShdiTemplate = CopyBlock(source, r.left, r.top, w, h);
    ShdaTemplate = m.ImageCount > 1 ? CopyBlock(source, r.left + w, r.top, w, h) : CopyBlock(ShdiTemplate, 0, 0, w, h);
    return;
  }
  // Copies: the cached shadows are freed on their own.
  TBitmap* a = GetActiveShadow();
  TBitmap* i = GetPassiveShadow();
  ShdaTemplate = CopyBlock(a, 0, 0, a->Width(), a->Height());
  ShdiTemplate = CopyBlock(i, 0, 0, i->Width(), i->Height());
  FormShadowSize = TRect{WndShadowSize, std::max(0, WndShadowSize - WndShadowOffset), WndShadowSize,
                         std::max(0, WndShadowSize + WndShadowOffset)};
}

// ---- Library-wide default data -------------------------------------------------------------------------------

void StartSkinData() {
  for (int i = 0; i < 4; ++i) {
    if (acDefaultSkinData[i]) continue;
    acDefaultSkinData[i] = new TacSkinData(nullptr, acScalePPI[i]);
    acDefaultSkinData[i]->LoadParams();
  }
}

void StopSkinData() {
  for (TacSkinData*& d : acDefaultSkinData) {
    delete d;
    d = nullptr;
  }
}

}  // namespace skin
