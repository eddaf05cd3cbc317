#pragma once
// Enumerations, small records and process-wide values that the skin library's painters, the skin engine and the
// skinned controls share, and the captions the library's own dialogs and menus show. The captions come from the
// string tables of system libraries so that they read in the user's language; a built-in text stands in where a
// library has no such string.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/forms/graphics.h"
#include "platform/forms/sets.h"

namespace skin {

using forms::TBitmap;
using forms::TCanvas;
using forms::TColor;
using forms::TPoint;
using forms::TRect;
using rtl::String;
using rtl::TObject;

enum class TacOuterVisibility { ovNone, ovAlways };
enum class TacGrayedMode { gmAlways, gmInactive };
enum class TacSide { asLeft, asTop, asRight, asBottom };
enum class TacTabLayout { tlFirst, tlLast, tlMiddle, tlSingle };
enum class TacAnimType { atFading, atAero, atDropDown };
enum class TacBtnEvent { beMouseEnter, beMouseLeave, beMouseDown, beMouseUp };
using TacBtnEvents = forms::TSet<TacBtnEvent>;
enum class TacAnimatEvent { aeMouseEnter, aeMouseLeave, aeMouseDown, aeMouseUp, aeGlobalDef };
using TacAnimatEvents = forms::TSet<TacAnimatEvent>;
enum class TacImgType { itisaBorder, itisaTexture, itisaGlyph, itisaGlow, itisaPngGlyph };
enum class TvaAlign { vaTop, vaMiddle, vaBottom };
enum class TacScaleMode { sm100, sm125, sm150, sm200, smAuto, smOldMode, smVCL, smCustomPPI };
// Same order and numbers as the platform's SW_ show commands 0..10.
enum class TsWindowShowMode {
  soHide,
  soNormal,
  soShowMinimized,
  soMaximize,
  soShowNoActivate,
  soShow,
  soMinimize,
  soShowMinNoActive,
  soShowNA,
  soRestore,
  soDefault
};
enum class TsCaptionLayout {
  sclLeft,
  sclTopLeft,
  sclTopCenter,
  sclTopRight,
  sclLeftTop,
  sclBottomLeft,
  sclBottomCenter,
  sclBottomRight,
  sclRight,
  sclRightTop,
  sclLeftLeft,
  sclRightRight
};
enum class TacOptimizingPriority { opSpeed, opMemory };
enum class TsDisabledKindItem { dkBlended, dkGrayed };
using TsDisabledKind = forms::TSet<TsDisabledKindItem>;
enum class TsDisabledGlyphKindItem { dgBlended, dgGrayed };
using TsDisabledGlyphKind = forms::TSet<TsDisabledGlyphKindItem>;

using TacIntProperty = int;     // 0..2147483647
using TPercent = std::uint8_t;  // 0..100
using TacIntArray = std::vector<int>;

// The parent's background behind a bitmap: when Ready, a child at (Left, Top) of the parent lies over the pixels
// of Bmp at (X + Left, Y + Top); otherwise it fills with FillColor, except that a set Bmp with a non-empty FillRect
// gives the edge strips (left, top, right, bottom widths) from Bmp. FillColor 0xFF00FF: no colour known.
struct TCacheInfo {
  TBitmap* Bmp = nullptr;
  int X = 0, Y = 0;
  TColor FillColor = 0;
  TRect FillRect{};
  bool Ready = false;
};
inline const TCacheInfo acEmptyCacheInfo{nullptr, -99, -99, 0xFF00FF, {0, 0, 0, 0}, false};

// One 32-bit colour seen as a TColor, as bytes (R in the low byte, alpha in the top byte) or as an integer.
union TsColor {
  TColor C;
  std::int32_t I;
  struct {
    std::uint8_t R, G, B, A;
  };
};
static_assert(sizeof(TsColor) == 4);

// A point of a gradient description: Index is its position in the array, Percent its place along the gradient.
#pragma pack(push, 1)
struct TsGradPoint {
  std::uint16_t Index = 0;
  int Mode = 0;
  TsColor Color{};
  TPercent Percent = 0;
};
#pragma pack(pop)
// The points of a gradient, kept as a vector keeps them but one pointer wide: every state of every skin section has
// an array, and most have no gradient (an empty array holds no block).
class TsGradArray {
 public:
  using value_type = TsGradPoint;
  using iterator = TsGradPoint*;
  using const_iterator = const TsGradPoint*;
  using size_type = std::size_t;

  TsGradArray() = default;
  explicit TsGradArray(std::size_t Count) { resize(Count); }
  TsGradArray(std::initializer_list<TsGradPoint> Points) { assign(Points.begin(), Points.end()); }
  TsGradArray(const TsGradArray& A) { assign(A.begin(), A.end()); }
  TsGradArray(TsGradArray&& A) noexcept : block_(std::exchange(A.block_, nullptr)) {}
  TsGradArray& operator=(TsGradArray A) noexcept {
    std::swap(block_, A.block_);
    return *this;
  }
  ~TsGradArray() { std::free(block_); }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  TsGradPoint* data() { return block_ ? Points(block_) : nullptr; }
  const TsGradPoint* data() const { return block_ ? Points(block_) : nullptr; }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }
  TsGradPoint& operator[](std::size_t I) { return data()[I]; }
  const TsGradPoint& operator[](std::size_t I) const { return data()[I]; }
  TsGradPoint& back() { return data()[size() - 1]; }
  const TsGradPoint& back() const { return data()[size() - 1]; }

  void clear() {
    if (block_) block_->size = 0;
  }
  void push_back(TsGradPoint P) {  // P by value: it may be a point of this array, which the growth moves
    Reserve(size() + 1);
    Points(block_)[block_->size++] = P;
  }
  void resize(std::size_t Count) {
    Reserve(Count);
    for (std::size_t i = size(); i < Count; ++i) Points(block_)[i] = TsGradPoint{};
    if (block_) block_->size = static_cast<std::uint32_t>(Count);
  }
  void assign(const TsGradPoint* First, const TsGradPoint* Last) {
    const std::size_t count = static_cast<std::size_t>(Last - First);
    if (count == 0) return clear();
    Reserve(count);
    std::memmove(Points(block_), First, count * sizeof(TsGradPoint));
    block_->size = static_cast<std::uint32_t>(count);
  }

 private:
  struct Block {  // its points follow it
    std::uint32_t size, capacity;
  };
  static TsGradPoint* Points(Block* B) { return reinterpret_cast<TsGradPoint*>(B + 1); }
  void Reserve(std::size_t Count) {
    const std::size_t capacity = block_ ? block_->capacity : 0;
    if (Count <= capacity) return;
    const std::size_t grown = std::max({Count, 2 * capacity, std::size_t{4}});
    void* moved = std::realloc(block_, sizeof(Block) + grown * sizeof(TsGradPoint));
    if (!moved) throw std::bad_alloc();
    if (!block_) static_cast<Block*>(moved)->size = 0;
    block_ = static_cast<Block*>(moved);
    block_->capacity = static_cast<std::uint32_t>(grown);
  }
  Block* block_ = nullptr;
};
static_assert(std::is_trivially_copyable_v<TsGradPoint>);

using TPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;
using TBmpPaintEvent = std::function<void(TObject* Sender, TBitmap* Bmp)>;

// Appended by tab position (top, bottom, left, right) to tab image names.
inline const std::array<String, 4> TabSideSuffixes{u"", u"BOTTOM", u"LEFT", u"RIGHT"};
// Key suffixes of skin image variants for the display scale steps 0..3.
inline const std::array<String, 4> ScaleSuffixes{u"", u"*125", u"*150", u"*200"};

// ---- Process-wide values --------------------------------------------------------------------------------------
extern std::uint8_t DisabledBlendValue;  // 100
extern int DisabledGrayPercent;          // -90
// A component whose Tag holds all bits of this value is left alone by automatic skinning.
extern int SkipSkinTag;                // 256
extern TacScaleMode LibraryScaleMode;  // smVCL
extern int ScrollArrowWidth;           // -1 until the library starts
extern int OSMajorVersion;             // the platform's major version, 8 for 6.2 and later
// Default texts of the skin manager's 23 lists of foreign control classes.
extern std::array<String, 23> ThirdPartyDefaults;

// True when Tag carries every bit of SkipSkinTag.
bool SkipSkinning(int Tag);

// ---- Localized captions ---------------------------------------------------------------------------------------
extern String CaptionOK, CaptionCancel, CaptionHelp, CaptionClose, CaptionAddToCustomColors, CaptionDefineColors,
    CaptionAdditionalColors, CaptionDecimal, CaptionRoot, CaptionCreate, CaptionRestore, CaptionSize, CaptionMove,
    CaptionMaximize, CaptionMinimize, CaptionFileOpen, CaptionSelectDirectory, CaptionRed, CaptionGreen, CaptionBlue,
    CaptionColor, CaptionFont, CaptionFontColor, CaptionCalculator, CaptionHex, CaptionInvalidDate,
    CaptionAvailableStyles, CaptionInternal, CaptionSkinDirectory, CaptionSelectSkin, CaptionSkinPreview,
    MessageFrameAdapterPlacement;

// Loads string Id of Module (a handle from LoadLibraryW) into Caption: a found string gets Suffix appended (when
// given), a missing one takes Fallback. Without a module Caption is left as it is.
void LoadDllStringDef(String& Caption, win::HMODULE Module, win::UINT Id, const char16_t* Suffix,
                      const String& Fallback);

// Sets ScrollArrowWidth from the system metrics while it is still negative.
void InitScrollArrowWidth();

// Start-up and shutdown of the unit, called in the library's fixed unit order: versions, scroll arrow width,
// captions and the foreign-control defaults; the shutdown clears the captions. StartConstants also makes the
// process DPI-aware unless the application's main form belongs to a design environment.
void StartConstants();
void StopConstants();

}  // namespace skin
