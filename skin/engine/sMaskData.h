#pragma once
// A loaded skin as plain records: sections, images, outer effects, the bitmap cache and the skin-wide information;
// the reading of the options text (inherited keys, image descriptors, scale variants, image files) and the skin
// data object that holds one skin at one PPI.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/forms/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/flatindex.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/inifiles.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using rtl::AnsiString;
using rtl::TMemIniFile;
using forms::TSize;

class TacSkinConvertor;
class TacSkinData;

// ---- Records -------------------------------------------------------------------------------------------------
// A record's name (of a section, of an image's key): its text held once and shared, copied as a handle (its holders
// counted atomically, safe on any of the skin's threads). A load makes each name it meets once (its sections' names
// together in one block, the others in a SkinName::Pool), so that the records of a section share its name, the
// images of a key theirs, and a section names its parent with the parent's own name.
class SkinName {
 public:
  SkinName() = default;
  SkinName(std::u16string_view Text);
  SkinName(const String& Text) : SkinName(std::u16string_view(Text)) {}
  SkinName(const char16_t* Text) : SkinName(std::u16string_view(Text)) {}
  SkinName(const SkinName& Name) noexcept : name_(Name.name_) {
    if (name_) BlockOf(name_)->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SkinName(SkinName&& Name) noexcept : name_(std::exchange(Name.name_, nullptr)) {}
  SkinName& operator=(SkinName Name) noexcept {
    std::swap(name_, Name.name_);
    return *this;
  }
  ~SkinName() { Release(); }
  // The names of Texts in one block of text, for a load that makes many at once.
  static std::vector<SkinName> Together(const std::vector<std::u16string_view>& Texts);

  std::u16string_view View() const {
    return name_ ? std::u16string_view(Units(name_), name_->size) : std::u16string_view();
  }
  operator std::u16string_view() const { return View(); }
  String Str() const { return String(View()); }
  bool empty() const { return !name_; }
  void clear() { *this = SkinName(); }
  friend bool operator==(const SkinName& A, std::u16string_view B) { return A.View() == B; }
  friend String operator+(const SkinName& A, std::u16string_view B) { return A.Str().append(B); }
  friend String operator+(String A, const SkinName& B) { return A.append(B.View()); }

  class Pool;

 private:
  // A block holds the names made together: its count of holders, then each name's entry followed by its units. A
  // name is its entry alone, a pointer, so that the records holding names (every section and image has two) stay
  // small.
  struct Block {
    std::atomic<std::size_t> refs;
  };
  struct Entry {
    std::uint32_t size;    // units
    std::uint32_t offset;  // bytes from the start of its block
  };
  // Bytes of the entry of a name of Units units in its block, the next entry aligned after it.
  static std::size_t EntryBytes(std::size_t Units) {
    return (sizeof(Entry) + Units * sizeof(char16_t) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
  }
  static Block* NewBlock(std::size_t Bytes);
  static Entry* AddEntry(Block* B, std::size_t& At, std::u16string_view Text);
  static const char16_t* Units(const Entry* E) { return reinterpret_cast<const char16_t*>(E + 1); }
  static Block* BlockOf(const Entry* E) {
    return reinterpret_cast<Block*>(reinterpret_cast<char*>(const_cast<Entry*>(E)) - E->offset);
  }
  void Release() noexcept;
  const Entry* name_ = nullptr;  // nil for the empty name
};

// The names one load has made, by their text.
class SkinName::Pool {
 public:
  explicit Pool(std::size_t Expected = 0);
  // The name of Text: the one made before when there is one.
  SkinName Of(std::u16string_view Text);

 private:
  std::vector<SkinName> names_;  // in the order made
  rtl::FlatIndex index_;         // where each is in names_
};

struct TsFontColor {
  TColor Color = 0;
  TColor Left = -1, Top = -1, Right = -1, Bottom = -1;  // text contour per side, -1 none
};

// One state of a section: 0 normal, 1 hot, 2 the second hot state.
struct TsGenState {
  int GlowSize = 0;
  int ImagePercent = 0;
  int TextureIndex = -1;
  int Transparency = 0;
  int GradientPercent = 0;
  TColor Color = 0xFFFFFF;
  TColor GlowColor = 0xFFFFFF;
  TsFontColor FontColor;
  TsGradArray GradientArray;
};
using TsProps = std::array<TsGenState, 3>;

// The values a section state takes when the skin names none.
inline const TsGenState acDefaultState{};

// One skin section.
struct TsGeneralData {
  SkinName ParentClass;
  SkinName ClassName;
  TsProps Props;
  bool UseState2 = false;
  bool GiveOwnFont = false;
  bool ShiftOnClick = false;
  bool ReservedBoolean = false;
  int States = 3;
  int ScrollBorderOffset = 0;
  int GlowCount = 0;
  int GlowMargin = 0;
  int GlowSize = 0, HotGlowSize = 0;
  int BorderIndex = -1;
  int ImgTL = -1, ImgTR = -1, ImgBL = -1, ImgBR = -1;
  TColor HotGlowColor = 0, GlowColor = 0;
  int OuterMode = 0;
  int OuterMask = -1;
  int OuterOpacity = 0;
  TRect OuterOffset{};
  int OuterBlur = 0, OuterRadius = 0;
  TColor OuterColorL = 0, OuterColorT = 0, OuterColorR = 0, OuterColorB = 0;
};

// One skin image. Bmp nil: the image lies in the manager's master bitmap. A bitmap taken from the bitmap cache is
// shared and owned by the cache; any other Bmp is owned by the record's holder.
struct TsMaskData {
  TBitmap* Bmp = nullptr;
  SkinName ClassName;
  SkinName PropertyName;
  TRect R{};
  rtl::SmallInt ImageCount = 0;
  rtl::SmallInt MaskType = 0;  // 0 no mask, 1 mask half below the frames, -1 no height
  rtl::SmallInt DrawMode = 0;  // 1 stretch, 2 nothing in state 0, 4 centre, 8 never rescale, 16 per-pixel alpha
  TacImgType ImgType = TacImgType::itisaBorder;
  TObject* Manager = nullptr;
  rtl::SmallInt WL = 0, WT = 0, WR = 0, WB = 0;
  int Cfg = 0;
  int MulPPi = 96;
  int DivPPI = 96;
  int SkinIndex = -1;
  int Width = 0, Height = 0;  // one frame
};

// One outer effect of windows: [0] the light ("LO_" keys), [1] the shadow ("SH_" keys).
struct TacOutEffData {
  TColor ColorL = 0, ColorT = 0, ColorR = 0, ColorB = 0;
  int OffsetL = 0, OffsetT = 0, OffsetR = 0, OffsetB = 0;
  int WidthL = 0, WidthT = 0, WidthR = 0, WidthB = 0;
  int Blur = 0, Radius = 0;
  int Mask = -1;
  int Source = 0;  // 0 no image, 1 an image of the skin, else a drawn image
  int Opacity = 0;
};

// Skin-wide information held by the manager. OptionsDat is owned by the manager.
struct TacSkinCommonInfo {
  bool Active = false;
  bool UseAeroBluring = false;
  double Version = 0;
  String Author, SkinPath, MainFont, Description;
  TColor FXColor = 0, Shadow1Color = 0, SysInactiveBorderColor = 0;
  TacArrowsStyle ArrowStyle = TacArrowsStyle::arsSolid1;
  int BIVAlign = 0, BIKeepHUE = 0, BrightMin = 0, BrightMax = 0;
  int IndexGlobalInfo = -1;
  std::array<int, kSectionCount> Sections{};
  TMemIniFile* OptionsDat = nullptr;
};

// One entry of a skin data object's bitmap cache (the cache owns Bmp).
struct TacBmpData {
  int MulPPI = 96, DivPPI = 96, MaskType = 0;
  String Path;      // section + "-" + property of the image that made the entry
  String FileName;  // separate file as written, "Outer", "Outer" + index, "OuterCalc", or empty for a master piece
  TBitmap* Bmp = nullptr;
  TRect R{};
  TRect SrcRect{};
};

// Indexes of a fixed element such as a scroll button.
struct TacConstElementData {
  int SkinIndex = -1;
  int MaskIndex = -1;
  int GlyphIndex = -1;
  std::array<int, 3> BGIndex{-1, -1, -1};
  String SkinSection;
};
using TacSideElements = std::array<TacConstElementData, 4>;  // by TacSide
using TacBoolElements = std::array<TacConstElementData, 2>;  // [false] horizontal, [true] vertical
using TacAllTabs = std::array<TacSideElements, 4>;           // by TacTabLayout, then TacSide
using TacTitleGlowArray = std::array<std::vector<int>, 7>;

enum class TacFileType { ftBmp, ftFont, ftOther };
enum class TacSkinMode { smInternal, smExtPacked, smExtUnpacked };
enum class TacManagerStateValue {
  msFontChanging,
  msScaleChanging,
  msSkinRemoving,
  msSkinChanging,
  msBroadCasting,
  msAnimScaling,
  msFormScaling
};
using TacManagerState = forms::TSet<TacManagerStateValue>;
enum class TacSkinTypes { stUnpacked, stPacked, stAllSkins };
enum class TacSkinsFilterItem { sfiInternal, sfiExternal };
enum class TacSkinningRule { srStdForms, srStdDialogs, srThirdParty };
enum class TacFontMode { fmDefault, fmFromSkin, fmCustom };

struct TacSkinListData {
  TacSkinMode skSkinMode = TacSkinMode::smInternal;
  int skImageIndex = -1;
  String skName;
};

// Live-preview record sent by a skin editor: 30,645 bytes, fields back to back.
#pragma pack(push, 1)
struct TacSkinEditorData {
  std::int32_t Magic;  // 0xA400 when valid
  char SkinName[128];
  char SkinDir[512];
  char Data[30001];
};
#pragma pack(pop)
static_assert(sizeof(TacSkinEditorData) == 30645);

struct TScaleChangeData {
  TacScaleMode OldScaleMode = TacScaleMode::sm100, NewScaleMode = TacScaleMode::sm100;
  int OldScalePercent = 100, NewScalePercent = 100;
  int OldPPI = 96, NewPPI = 96;
};

// ---- Library tables ------------------------------------------------------------------------------------------
inline constexpr std::array<int, 4> acScalePPI{96, 120, 144, 192};
inline constexpr std::array<int, 4> acScalePercent{100, 125, 150, 200};
inline const std::array<String, 4> acScaleSuffix{u"", u"*125", u"*150", u"*200"};
// A 32-bit skin pixel whose whole value equals this is keyed transparent.
constexpr std::uint32_t acTransparentColor = 0x00FF00FF;

// ---- Records' routines ---------------------------------------------------------------------------------------
TSize GetMaskSize(const TsMaskData& Mask);
// Rescales the record from DivPPI to MulPPi; true when it made a new bitmap (the record's own from then on; an
// own bitmap it had before is freed). KeyFill is the colour given to keyed pixels before resampling (the skin's
// main colour). It is passed in rather than resolved here from the library's main-colour value: that resolves through
// the default manager, and the record may belong to another manager's skin.
bool ScaleSkinImage(TsMaskData& Mask, TBitmap* Master, bool KeepColors, TColor KeyFill);
// The part of R that lies in Bmp (empty for none): a damaged descriptor may name a rectangle far beyond its bitmap.
TRect ClipToBitmap(const TRect& R, TBitmap* Bmp);
// The pixels of the picture ScaleSkinImage makes of the record, told before it is made; 0 when it makes none.
std::uint64_t ScaledImagePixels(const TsMaskData& Mask, TBitmap* Master);
void CopyGenState(TsGenState& Dest, const TsGenState& Source);

// ---- The owner of skin data ----------------------------------------------------------------------------------
// What the skin data asks of the manager that owns it; the skin manager implements it.
class TacSkinDataOwner {
 public:
  virtual ~TacSkinDataOwner() = default;
  virtual TacSkinCommonInfo& SkinInfo() = 0;
  virtual std::array<TColor, kPaletteColorCount>& SkinPalette() = 0;
  virtual TBitmap* SkinMasterBitmap() = 0;
  // The packed reader of the loaded skin, nil for a folder skin.
  virtual TacSkinConvertor* PackedSkin() = 0;
  // The extra options text merged into every load (nil or empty: none).
  virtual rtl::TStrings* CommonSectionsText() = 0;
  virtual int ScaleInt(int Value) = 0;
  // Color as the loaded skin shows it: a system or palette colour value becomes the skin's RGB colour.
  virtual TColor SkinColor(TColor Color) { return static_cast<TColor>(forms::ColorToRGB(Color)); }
  virtual int SkinBrightness() = 0;
  virtual bool IsActive() = 0;
  virtual bool ExtendedBordersOn() = 0;
  virtual TacScaleMode CurrentScaleMode() = 0;
  virtual int CustomPixelsPerInch() = 0;
  virtual int GetBorderImageFlags(const TsMaskData& Mask) = 0;
  // Loads the current skin into Data (the manager's ReloadSkin for Data's PPI).
  virtual void ReloadSkinData(TacSkinData* Data) = 0;
};

// ---- Reading the options text --------------------------------------------------------------------------------
// Sections a walk along PARENTCLASS visits at most, the first included. Skins chain a few levels; a longer chain
// is damaged or hostile, and its far end reads as absent, so a lookup costs the same on any options text.
constexpr std::size_t kMaxParentDepth = 32;
// Inherited reading of a skin section key: the section, then along PARENTCLASS (each section visited once, at most
// kMaxParentDepth of them), then the default. Integers: a missing key or a negative value is absent; NoDefault keeps
// -1 when absent everywhere.
int ReadInheritedInt(const TMemIniFile& Ini, const String& Section, const String& Key, int Default, int Max,
                     bool NoDefault = false);
bool ReadInheritedBool(const TMemIniFile& Ini, const String& Section, const String& Key, bool Default);
String ReadInheritedString(const TMemIniFile& Ini, const String& Section, const String& Key, const String& Default);
// VERSION of GLOBALINFO, '.' as the decimal separator; 0 when missing or not a number.
double ReadSkinVersion(const TMemIniFile& Ini);

// True when the value (of any case) describes an image.
bool IsImageValue(std::u16string_view Value);
// True for the huge button's border, which the manager marks by its section's name (as written) and not by its
// pixels.
bool IsHugeButtonBorder(const TsMaskData& Mask);
// The '&' form of an upper-case image value. A non-numeric field raises rtl::EConvertError.
AnsiString NormalizeImageDescriptor(const AnsiString& Value);
// A column of the '&' form: its place in the text (from 1) and its width.
struct DescriptorColumn {
  int pos;
  int width;
  constexpr DescriptorColumn Next(int Width) const { return {pos + width, Width}; }
};
// The columns of the '&' form, each after the one before: '&', the image's rectangle in its picture, its borders,
// its frame count, mask type, image type and draw mode, columns kept as zeros, then the file name (none for a piece
// of the master picture) to the end of the text.
inline constexpr DescriptorColumn kDescLeft{2, 4},
    kDescTop = kDescLeft.Next(4), kDescRight = kDescTop.Next(4), kDescBottom = kDescRight.Next(4),
    kDescBorderLeft = kDescBottom.Next(4), kDescBorderTop = kDescBorderLeft.Next(4),
    kDescBorderRight = kDescBorderTop.Next(4), kDescBorderBottom = kDescBorderRight.Next(4),
    kDescImageCount = kDescBorderBottom.Next(1), kDescMaskType = kDescImageCount.Next(1),
    kDescImgType = kDescMaskType.Next(1), kDescDrawMode = kDescImgType.Next(2), kDescReserved = kDescDrawMode.Next(6),
    kDescFile = kDescReserved.Next(0);
// The fields of a '&' text, each from its column. A non-numeric field raises rtl::EConvertError; a field past the end
// of the text (a record cut short) reads as 0.
struct ImageRecord {
  int maskType, drawMode;
  // As written: 0 when the record states none. Whoever measures a frame takes such an image as one frame.
  int imageCount;
  TRect r;
  TacImgType imgType;  // a number past the known types is the last of them
  rtl::SmallInt wl, wt, wr, wb;
  String file;  // from the file column to the end; empty for a piece of the master bitmap
};
ImageRecord ReadImageRecord(const AnsiString& Text);
// The frames an image's width is divided into: a record that states none (or a damaged one that says 0) is one
// frame, rather than a division by zero.
inline int FrameDivisor(int ImageCount) { return ImageCount > 0 ? ImageCount : 1; }
TRect DescriptorRect5(const AnsiString& Text);

// The value of Key or of its scale variant for skin data of step Step at PPI PPI, upper-cased and normalised;
// SourcePPI is the PPI the value was drawn for. Empty when no variant has a value.
AnsiString ReadScaledImageKey(const TMemIniFile& Ini, const String& Section, const String& Key, int Step, int PPI,
                              int& SourcePPI);
// Its two steps: the value of the variant in section S of the options (nil: none), as its reader holds it (nil when
// no variant has a value); and that value upper-cased and normalised.
const std::u16string_view* ScaledImageValue(const TMemIniFile::Section* S, std::u16string_view Key, int Step, int PPI,
                                            int& SourcePPI);
AnsiString NormalizeImageValue(std::u16string_view Value);

// ---- Bounds of skin files and the refusal of a damaged skin --------------------------------------------------
// A skin is a few megabytes: a packed skin or any one file of a skin folder (an image, a font) larger than this is
// damaged or hostile, and is refused before a byte of it is read. Options texts are smaller still: a skin's is
// some tens of kilobytes (the console's own 16 KB), of a hundred sections or so.
constexpr std::int64_t kMaxSkinFileSize = std::int64_t{16} << 20;
constexpr std::int64_t kMaxOptionsFileSize = std::int64_t{256} << 10;
constexpr int kMaxSkinSections = 512;
// The largest picture of a skin is its master bitmap, of a few megapixels in the skins people draw (the console's
// own is 512 x 218); an image stating more is refused before its pixels are made.
constexpr std::uint64_t kMaxSkinImagePixels = std::uint64_t{4} << 20;
// A skin's pictures together: its master bitmap, its separate images and the pictures its load makes of them
// (rescaled pieces, outer effects), each pixel four bytes. The console's own come to an eighth of a megapixel; the
// bound leaves room for one picture of the largest size and a megapixel of pieces beside it (20 MB). A skin at the
// bound still takes a few times the normal skin's start, most of it spent making the pages of its pictures present;
// a bound of fewer pixels would refuse the largest picture. A skin whose images state more is refused before they
// are decoded.
constexpr std::uint64_t kMaxSkinTotalPixels = std::uint64_t{5} << 20;
// The bounds above are those of the standard density. The load makes the pictures for the density of its skin
// data, and a picture scaled by s has s * s times the pixels: at PPI the bound on one picture the load makes, and on
// its pictures together, is Bound times that, so a skin that loads at 96 PPI loads at each scale of the skin data
// (up to 200 %, 192 PPI). Below 96 PPI the bounds stay.
std::uint64_t PixelBoundAt(std::uint64_t Bound, int PPI);

// Why a skin file was refused.
enum class TacSkinFault {
  sfTooLarge,         // larger than any skin file
  sfUnreadable,       // cannot be read from the disk
  sfNotPacked,        // a packed skin that is not in the packed format
  sfDamagedPack,      // a packed skin whose entries are cut short or do not unpack
  sfPackTooLarge,     // a packed skin that unpacks to more than any skin, or holds more entries than any skin
  sfNoOptions,        // a packed skin without its options
  sfBadOptions,       // options without the skin-wide section, or with a value that cannot be read
  sfCutShort,         // options that end in the middle of a line
  sfTooManySections,  // options of more sections than any skin has
  sfBadImage,         // an image that cannot be decoded (damaged, cut short, or not of its kind)
  sfImageTooLarge,    // an image of more pixels than any skin picture
  sfMissingImage,     // the master bitmap named by the options is not there
  sfTooManyPixels,    // images that come to more pixels together than any skin's pictures
  sfOutOfMemory,      // more memory than the system gives while the skin is loaded
};
// Why a picture of Pixels that the load is about to make for PPI is refused, beside Used pixels of the skin's
// pictures made before it: more than one picture may have, or more than its pictures together; nothing when it
// may be made.
std::optional<TacSkinFault> PictureFault(std::uint64_t Pixels, int PPI, std::uint64_t Used);
struct TacSkinRefusal {
  String FileName;  // the file as found on disk; for an entry of a packed skin, the packed file
  TacSkinFault Fault = TacSkinFault::sfBadOptions;
  String Detail;  // the entry of a packed skin the fault lies in, else empty
};
// Raised by the loading steps for a skin that cannot be read whole; the skin manager then does not use the skin.
class ESkinRefused : public rtl::Exception {
 public:
  explicit ESkinRefused(TacSkinRefusal ARefusal);
  const char* ClassName() const override { return "ESkinRefused"; }
  TacSkinRefusal Refusal;
};

enum class TacFileRead { frRead, frMissing, frTooLarge, frUnreadable };
// Opens a file and hands it to Read at its start with its size, after checking the size against Limit: a larger file
// is not read at all, and Read is given a stream of the size checked. A file that cannot be opened, or whose reading
// throws a library error, is frUnreadable.
TacFileRead ReadSkinFile(const String& FileName, std::int64_t Limit,
                         const std::function<void(rtl::TStream& File, rtl::Int64 Size)>& Read);
// Reads a whole file into Stream (rewound) as one copy. Stream is left empty unless the file is read.
TacFileRead ReadSkinFile(const String& FileName, rtl::TMemoryStream& Stream, std::int64_t Limit = kMaxSkinFileSize);
// The fault of a file that was not read (frTooLarge or frUnreadable).
TacSkinFault FaultOfRead(TacFileRead Read);

// Path as found on disk: as written when it exists, else with each name that is missing as written matched in its
// folder without regard to case (skins name their files as a case-blind file system finds them). Path unchanged
// when some name has no match.
String FindSkinFile(const String& Path);
// Reads an image file (from Stream when given, else SkinPath + Name or Name when it holds ':' or starts with '/')
// into Mask.Bmp; rescales it when MulPPi differs from DivPPI; enters it in Data's cache when Data is given.
// Returns false (Mask.Bmp nil) when the file is missing; raises ESkinRefused (naming Source, or the file) when it
// is there but cannot be read whole or states more pixels than a skin picture, or when its picture at MulPPi would
// pass the bounds at that density (told before it is made).
bool LoadSkinImageFile(TsMaskData& Mask, const String& FileName, rtl::TStream* Stream, TacSkinData* Data,
                       TacSkinDataOwner* Owner, bool KeepColors, const String& Source = String());
// Reads a BMP, JPEG or PNG image (by the name's extension) into a new 32-bit bitmap, nil when it cannot or when it
// states more pixels than a skin picture.
TBitmap* LoadImageFile(const String& FileName, rtl::TStream* Stream);
// Makes a non-32-bit bitmap 32-bit with alpha 255 except on keyed-transparent pixels.
void MakeAlphaOpaque(TBitmap* Bmp);
// Reads the master bitmap named by MASTERBITMAP (packed entry, or SkinPath + name) into Master; empty 32-bit
// without one.
void LoadMasterBitmap(TBitmap* Master, const TMemIniFile& Ini, const String& SkinPath, TacSkinConvertor* Packed);
// Its two steps: the decoded image (nil when the options name none), and Master made from it (a copy, or empty for
// nil) with the master bitmap's format and key colour. A named master bitmap that is missing or cannot be read
// whole raises ESkinRefused naming the file (the packed file for a packed skin).
TBitmap* DecodeMasterBitmap(const TMemIniFile& Ini, const String& SkinPath, TacSkinConvertor* Packed);
void AssignMasterBitmap(TBitmap* Master, TBitmap* Decoded);
// As AssignMasterBitmap, Master taking Decoded's pixels instead of a copy of them (Decoded is left empty).
void TakeMasterBitmap(TBitmap* Master, TBitmap* Decoded);

// Fills the palette from GLOBALINFO and the skin's sections (gd of Data for the section colours).
void ReadSkinPalette(const TMemIniFile& Ini, const TacSkinData& Data, std::array<TColor, kPaletteColorCount>& Palette);

// ---- Skin data per PPI ---------------------------------------------------------------------------------------
class TacSkinData : public TacObject {
 public:
  TacSkinData(TacSkinDataOwner* AOwner, int aPPI);
  ~TacSkinData() override;

  void Init();
  void Reset();
  bool Active() const;
  int BrightMin() const;
  int BrightMax() const;
  int ScaleIntValue(int Value) const { return Value * PPI / 96; }
  TBitmap* GetActiveShadow();
  TBitmap* GetPassiveShadow();

  // Load steps, in the order the manager runs them.
  void LoadParams();
  void LoadAllMasks();
  void LoadAllGeneralData();
  // The two above, the sections of the options listed once for both.
  void LoadOptions();
  void InitConstantIndexes();
  void InitMaskIndexes();
  void InitMaskParams();
  void CheckShadows();

  int AddMask(int SectionIndex, SkinName PropertyName, int MaskType, int DrawMode, int ImageCount, const TRect& R,
              TacImgType ImgType, SkinName SectionName);
  int AddSection(const String& Name, int CopyFrom, TColor FontColor, TColor Color, int Transparency, int States);
  void AddBmpData(TBitmap* Bmp, const String& FileName, int MaskType, int DivPPI, const TRect& SrcRect, const TRect& R,
                  const String& Path);
  int FindBmpData(const String& FileName, const TRect& R) const;
  void UseBmpData(TsMaskData& Mask, int Index) const;
  void ClearBmpArray();
  bool LoadMaskImage(TsMaskData& Mask, const String& FileName, bool KeepColors);
  int ReadScaledMetric(const String& Key, int Default, int ImageIndex, bool ByImage) const;

  // Lookups by name (own section, then along ParentClass); -1 when none.
  int SectionIndex(std::u16string_view Name) const;
  // The section named by section Index's ParentClass, -1 when none.
  int ParentIndex(int Index) const;
  int MaskIndex(int SectionIndex, const String& PropertyName) const;
  int MaskIndex(const String& SectionName, const String& PropertyName) const;
  // The first texture of section SectionIndex with that property, else of its parents; -1 when none.
  int TextureIndex(int SectionIndex, const String& PropertyName) const;

  TBitmap* rsta = nullptr;
  TBitmap* rsti = nullptr;
  bool Initializing = false;
  std::vector<TacBmpData> BmpArray;
  TacSkinDataOwner* FOwner;
  int ScaleValue = 0;
  int ScalePercent = 100;
  int PPI = 96;
  int Spacing = 0, LineWidth = 0, ArrowSize = 0, SmallArrowSize = 0, ScrollBtnLength = 0;
  int Shadow1Blur = 0, Shadow1Offset = 0;
  int ExBorderWidth = 0, ExTitleHeight = 0, ExMaxHeight = 0, ExContentOffs = 0, ExCenterOffs = 0;
  int ExShadowOffs = 0, ExShadowOffsR = 0, ExShadowOffsT = 0, ExShadowOffsB = 0;
  int BIRightMargin = 0, BILeftMargin = 0, BITopMargin = 0;
  int WndShadowRadius = 0, WndShadowSize = 0, WndShadowOffset = 0;
  int Shadow1Transparency = 0;
  int ExDrawMode = 0;
  int BISpacing = 0;
  int ComboBoxMargin = 0, SliderMargin = 0;
  rtl::Byte TabsCovering = 0, RibbonCovering = 0;
  TColor WndShadowColorN = 0, WndShadowColorA = 0;
  TacSideElements Scrolls, ScrollBtns, UpDownBtns;
  TacBoolElements Sliders;
  TacConstElementData MenuItem, ComboBtn;
  TacTitleGlowArray TitleGlows;
  std::array<int, 7> GlowMargins{};
  std::array<int, 13> TitleGlyphs{};
  std::array<int, 2> RadioButton{-1, -1};
  std::array<int, 3> CheckBox{-1, -1, -1}, SmallCheckBox{-1, -1, -1};
  std::array<std::array<int, 9>, 2> TrackBar{};
  TacAllTabs Tabs;
  int ExBorder = -1;
  int GripVertical = -1, GripHorizontal = -1, GripRightBottom = -1;
  TBitmap* ShdaTemplate = nullptr;
  TBitmap* ShdiTemplate = nullptr;
  TRect FormShadowSize{};
  std::vector<TsMaskData> ma;
  std::vector<TacOutEffData> oe;
  std::vector<TsGeneralData> gd;
  // Pixels of the master bitmap and of the bitmap cache, counted as the load makes them (within the bound on a
  // skin's pictures together at PPI, which a picture is checked against before it is made).
  std::uint64_t PicturePixels = 0;
  // Records (sections and images) the lookups by name have looked at since the data was made: what loading costs
  // beside reading the options, which grows with the skin's sections and images, not with their square.
  mutable std::uint64_t LookupSteps = 0;

 private:
  // Sections by name and images by section, caught up with gd and ma as they grow (records are appended, and
  // only this unit removes any): a lookup costs the images of the sections it walks, not every image of the skin.
  // The first section of a name is the one found.
  void CatchUpIndexes() const;
  void ForgetIndexes();
  // Removes the images from Index on, as the load does with an image it could not read.
  void DropImagesFrom(int Index);
  // Sections by name, the names read from the records themselves (none is copied: a record keeps its name once
  // added). The first section of a name is the one found.
  class SectionsByName {
   public:
    void Clear() { index_.Clear(); }
    // Room for Count sections in all, so that adding them does not grow the index again.
    void Reserve(std::size_t Count) { index_.Reserve(Count); }
    int Find(const std::vector<TsGeneralData>& Sections, std::u16string_view Name) const;  // -1 when none
    // Adds section Index of Sections, unless a section of its name is there.
    void Add(const std::vector<TsGeneralData>& Sections, int Index);

   private:
    rtl::FlatIndex index_;
  };
  // Images by section, each section's in ascending order, linked from its first to its last: no list of its own.
  class ImagesBySection {
   public:
    void Clear();
    // Room for Sections sections and Images images in all.
    void Reserve(std::size_t Sections, std::size_t Images);
    void Add(int Section, int Image);  // Image after every image of Section
    void DropLast(int Section);
    int First(int Section) const;  // -1 when none
    int Next(int Image) const { return next_[Image]; }

   private:
    std::vector<int> first_, last_;  // by section, -1 when none
    std::vector<int> next_;          // by image: the next of its section, -1 after the last
  };
  mutable SectionsByName sectionByName_;
  mutable ImagesBySection imagesBySection_;
  mutable std::vector<int> parentOf_;  // by section: its parent once found, else -1 (looked up again)
  mutable std::size_t sectionsIndexed_ = 0, imagesIndexed_ = 0;

  // The sections of the options in order, each found once for the whole load (none without options).
  using OptionSections = std::vector<const TMemIniFile::Section*>;
  OptionSections ListSections() const;
  // The names a load gives its records: a section's made once for its records and the sections naming it as their
  // parent, found by the section; others (the keys') by their text.
  class LoadNames {
   public:
    explicit LoadNames(const OptionSections& Sections);
    SkinName Section(const TMemIniFile::Section* S);
    SkinName Other(std::u16string_view Text);

   private:
    const OptionSections& sections_;
    std::vector<SkinName> names_;  // by section
    SkinName::Pool others_;
    SkinName last_;  // the name Other gave last
  };
  // Both name their records from Names, the load's.
  void LoadMasks(const OptionSections& Sections, LoadNames& Names);
  void LoadGeneralData(const OptionSections& Sections, LoadNames& Names);
  // The descriptor an image value comes to, and its fields, read when the first record of it is made.
  struct ImageDescriptor {
    AnsiString text;
    std::optional<ImageRecord> fields;
    const ImageRecord& Read() {
      if (!fields) fields = ReadImageRecord(text);
      return *fields;
    }
  };
  // An image key of the options with the descriptor its value (or the scale variant the load takes) comes to. Its
  // names are views of the options it was read from.
  struct ImageKey {
    int SectionIndex;
    std::u16string_view Section, Key;
    ImageDescriptor* Descriptor;  // nil when no variant has a value
    int SourcePPI;                // the PPI the value was drawn for
  };
  // The descriptors of the image values a load has read, by the values' text: sections often repeat an image's
  // value, which is normalised once. Its entries stay where they are as it grows. Values of some tens of characters
  // are hashed eight bytes at a time and compared as bytes.
  struct ValueHash {
    std::size_t operator()(std::u16string_view Value) const;
  };
  struct SameValue {
    bool operator()(std::u16string_view A, std::u16string_view B) const;
  };
  using Descriptors = std::unordered_map<std::u16string_view, ImageDescriptor, ValueHash, SameValue>;
  // The image keys of the options' Sections in the order the load reads them, each value read once and its
  // descriptor made once (in Made) for the check of the pictures and the load of the images. The skin is refused when an
  // image they name states more pixels than a skin picture, or the images together with the master bitmap more than
  // a skin's pictures: told from their headers, before any is decoded.
  std::vector<ImageKey> CheckedImageKeys(const OptionSections& Sections, Descriptors& Made) const;
  // The owner's flags of the border images a load has asked about, by what they are told from.
  class BorderFlags;
  void LoadMaskFromKey(const ImageKey& Key, SkinName Section, SkinName Property, BorderFlags& Known);
  // Refuses the skin for the image File, as an image is refused (for a picture the load makes, File is empty and
  // the options are named).
  [[noreturn]] void RefuseImage(const String& File, TacSkinFault Fault) const;
  void LoadCommonSectionImages();
  void AppendCommonSections();
  void LoadGlobalMetrics();
  void LoadOuterEffect(TacOutEffData& Effect, const String& Key);
  void MakeOuterImage(int SectionIndex);
  void FillElement(TacConstElementData& Element, std::initializer_list<const char16_t*> Names) const;
  // Section Index and its parents, nearest first, each once and at most kMaxParentDepth of them: walked once for
  // the several images a load looks up for a section, not once for each.
  struct ParentWalk {
    std::array<int, kMaxParentDepth> sections;
    std::size_t count = 0;
    const int* begin() const { return sections.data(); }
    const int* end() const { return sections.data() + count; }
  };
  ParentWalk WalkParents(int Index) const;
  // ParentIndex of a section once the indexes are caught up: a parent found before is taken without the call.
  int CaughtUpParent(int Index) const {
    const int known = parentOf_[Index];
    return known >= 0 ? known : ParentIndex(Index);
  }
  int MaskIndex(const ParentWalk& Walk, const String& PropertyName, bool TexturesOnly = false) const;
  TColor KeyFill() const;
  const TMemIniFile* Options() const;
  // The owner as the object its images name as their manager, cast once for all of them.
  TObject* OwnerObject() const;
  mutable std::pair<TacSkinDataOwner*, TObject*> ownerCast_{nullptr, nullptr};
};

// Library-wide skin data without a skin, one per scale step (96, 120, 144, 192 PPI): metrics only.
extern std::array<TacSkinData*, 4> acDefaultSkinData;
void StartSkinData();
void StopSkinData();

}  // namespace skin
