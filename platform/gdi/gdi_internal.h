#pragma once
// The painting stand-in's internal model, shared by its own units, the text engine and the window manager:
// pixel surfaces, regions, the GDI object handle table, device contexts, and the access a drawing call gets to
// a DC's pixels (origin, clip region, layout and the "GDI writes alpha 0" rule applied in one place).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace win::gdi {

// ---- Pixels --------------------------------------------------------------------------------------------------------
// The working format is 32-bit with bytes B, G, R, A in memory, i.e. the value 0xAARRGGBB.
constexpr std::uint32_t PixelFromColor(COLORREF c) {  // alpha 0, as every GDI write
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ColorFromPixel(std::uint32_t p) { return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16); }
constexpr std::uint32_t kNewBitmapPixel = 0x00FFFFFF;  // a new bitmap is white with alpha 0

// A view of 32-bit pixels. Rows are reached from the top row by a signed stride, so bottom-up storage
// (negative stride) and top-down storage are both direct views.
struct Surface {
  int width = 0;
  int height = 0;
  std::uint8_t* data = nullptr;  // first byte of the top row
  std::ptrdiff_t stride = 0;     // bytes from one row to the row below it
  // Where rows alike are stored once (a bitmap's CompactRows): the stored row of each row; data is stored row 0.
  const std::int32_t* rows = nullptr;
  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(data + (rows ? rows[y] : y) * stride); }
  bool Empty() const { return width <= 0 || height <= 0 || !data; }
};

// Pixel memory a surface can be handed instead of its own: memory a display server reads straight from, so that
// what is painted there needs no copy to be shown. Rows top-down, the width apart.
class PixelMemory {
 public:
  virtual ~PixelMemory() = default;
  virtual std::uint32_t* Pixels() = 0;
  // Whether every pixel already holds `fill` (the memory was made ready so): a new surface need not fill it.
  virtual bool Holds(std::uint32_t fill) const { return false; }
};
// Memory for a surface of the given size, or null where none is to be had (the surface then keeps its own).
using PixelMemorySource = std::function<std::unique_ptr<PixelMemory>(int width, int height)>;

// A surface with its own storage: backing images of top-level windows, scratch images.
class OwnedSurface {
 public:
  OwnedSurface() = default;
  OwnedSurface(int width, int height, std::uint32_t fill = kNewBitmapPixel, PixelMemorySource source = {})
      : source_(std::move(source)) {
    Resize(width, height, fill);
  }
  // A copy keeps its pixels in its own storage.
  OwnedSurface(const OwnedSurface& o) { *this = o; }
  OwnedSurface& operator=(const OwnedSurface& o);
  // Keeps the old content at the top left; new area gets `fill`. The Surface object's address never changes,
  // so a DC made over surface() stays valid.
  void Resize(int width, int height, std::uint32_t fill = kNewBitmapPixel);
  Surface& surface() { return surface_; }
  const Surface& surface() const { return surface_; }

 private:
  void Bind(int width, int height);
  PixelMemorySource source_;
  std::unique_ptr<PixelMemory> memory_;  // when given, the pixels live there and pixels_ stays empty
  std::vector<std::uint32_t> pixels_;
  Surface surface_;
};

// ---- Regions -------------------------------------------------------------------------------------------------------
// A set of pixels kept as sorted, non-overlapping horizontal bands; each band holds sorted, disjoint x spans
// [x0, x1). Adjacent bands with equal spans are merged, so equal sets have equal representations.
class Region {
 public:
  struct Band {
    int top = 0, bottom = 0;
    std::vector<int> xs;  // x0, x1, x0, x1, ...
    bool operator==(const Band&) const = default;
  };
  enum class Op { And, Or, Xor, Diff };

  Region() = default;
  explicit Region(const RECT& r);
  static Region FromRects(std::span<const RECT> rects);  // union, fast for many rectangles
  static Region Combine(const Region& a, const Region& b, Op op);

  bool Empty() const { return bands_.empty(); }
  RECT Box() const;
  int Kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  void Offset(int dx, int dy);
  Region Mirrored(int width) const;  // x -> width - x, for right-to-left layouts
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  std::vector<RECT> Rects() const;  // band by band, left to right
  // Calls f(const RECT&) for each piece of the region inside `within`.
  template <class F>
  void ForEachRect(const RECT& within, F&& f) const;
  // Builders append bands from top to bottom; a band equal to and touching the last one extends it.
  void AppendBand(int top, int bottom, const std::vector<int>& xs);
  const std::vector<Band>& bands() const { return bands_; }
  bool operator==(const Region&) const = default;

 private:
  std::vector<Band> bands_;
};

template <class F>
void Region::ForEachRect(const RECT& within, F&& f) const {
  for (const Band& b : bands_) {
    if (b.bottom <= within.top) continue;
    if (b.top >= within.bottom) break;
    const int top = b.top > within.top ? b.top : within.top;
    const int bottom = b.bottom < within.bottom ? b.bottom : within.bottom;
    for (std::size_t i = 0; i + 1 < b.xs.size(); i += 2) {
      const int l = b.xs[i] > within.left ? b.xs[i] : within.left;
      const int r = b.xs[i + 1] < within.right ? b.xs[i + 1] : within.right;
      if (l < r) f(RECT{l, top, r, bottom});
    }
  }
}

// ---- GDI objects ---------------------------------------------------------------------------------------------------
enum class ObjectKind : DWORD {
  Pen = OBJ_PEN,
  Brush = OBJ_BRUSH,
  Palette = OBJ_PAL,
  Font = OBJ_FONT,
  Bitmap = OBJ_BITMAP,
  Region = OBJ_REGION
};

struct GdiObject {
  explicit GdiObject(ObjectKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  const ObjectKind kind;
  bool stock = false;          // never destroyed
  int selections = 0;          // DC states (current and saved) holding it
  bool deletePending = false;  // DeleteObject came while selected: destroyed when the last selection ends
};

// A bitmap's bytes. Growing them leaves the new bytes as they are: a new bitmap is filled once, with its own
// first colour, and does not pay for a zero fill before it.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Storage of this size and more is mapped on its own, aligned on the system's large pages and asking for them: fresh
// memory costs a page fault per page on its first touch, and a large page takes one for 512 small ones. Its end is
// not rounded up to a large page: the last part is in small pages, so the storage holds no more memory than it needs.
constexpr std::size_t kLargePageStorage = std::size_t(2) << 20;
void* MapLargePageStorage(std::size_t bytes);  // throws std::bad_alloc
void UnmapLargePageStorage(void* p, std::size_t bytes);

// A bitmap's bytes: unfilled, and in large pages when large.
template <class T>
struct BitmapAllocator : UnfilledAllocator<T> {
  template <class U>
  struct rebind {
    using other = BitmapAllocator<U>;
  };
  BitmapAllocator() = default;
  template <class U>
  BitmapAllocator(const BitmapAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n * sizeof(T) < kLargePageStorage) return UnfilledAllocator<T>::allocate(n);
    return static_cast<T*>(MapLargePageStorage(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kLargePageStorage) return UnfilledAllocator<T>::deallocate(p, n);
    UnmapLargePageStorage(p, n * sizeof(T));
  }
};
using BitmapStorage = std::vector<std::uint8_t, BitmapAllocator<std::uint8_t>>;

// Called after a block of freedBytes was freed: one the allocator took from its heap rather than mapping it stays
// resident unless the heap is trimmed, which is worth its cost for large blocks only, and is done once the thread
// waits (a burst of painting frees many).
void GiveBack(std::size_t freedBytes);
// Called when a thread waits: storage kept for the next large bitmaps, and heap memory freed since the last wait, go
// back to the system.
void ReleaseHeldMemory();
// Bytes of window-sized storage held now for the next large bitmaps (kept from painting, or made ready ahead).
std::size_t HeldLargeBytes();

// Characters the text functions have measured or drawn so far, one for each character of each run they took: tests
// bound with it the text work an action costs, where time is no measure.
std::uint64_t TextCharactersTaken();

struct BitmapObject : GdiObject {
  static constexpr ObjectKind Kind = ObjectKind::Bitmap;
  BitmapObject() : GdiObject(Kind) {}
  ~BitmapObject() override;  // hands its storage on to the next bitmaps
  int width = 0, height = 0;
  int bitCount = 32;            // 1, 4, 8, 16, 24 or 32
  bool dib = false;             // DIB section (has a colour table for <= 8 bits) or device-dependent bitmap
  bool topDown = false;         // DIB rows stored top row first
  std::vector<RGBQUAD> colors;  // colour table of indexed DIBs; monochrome DDBs: black, white
  DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};  // 16-bit DIBs: red, green, blue
  BitmapStorage storage;
  std::size_t stride = 0;  // bytes per stored row (DWORD aligned)
  SIZE dimension;          // SetBitmapDimensionEx
  HDC selectedInto = nullptr;
  // A 32-bit picture whose runs of alike rows are stored once (CompactRows): the stored row of each picture row,
  // top first; empty while every row is stored. A cache of a plain look is mostly one row repeated.
  std::vector<std::int32_t> rowMap;

  bool Monochrome() const { return bitCount == 1 && !dib; }
  bool Compact() const { return !rowMap.empty(); }
  // Stores each run of alike rows once; false when that would not save at least a quarter of the storage.
  bool CompactRows();
  // Stores every row again (a compact picture about to be written where rows are shared, or handed out as bits).
  void StoreWhole();
  // Whether picture rows [first, last) each have a stored row of their own: writing there keeps the rest as it is.
  bool OwnsRows(int first, int last) const;
  // Stored row of the picture row y (0 = top). Writable access stores every row first.
  std::uint8_t* Row(int y) {
    StoreWhole();
    return storage.data() + (topDown ? y : height - 1 - y) * stride;
  }
  const std::uint8_t* Row(int y) const {
    return storage.data() + (Compact() ? rowMap[y] : topDown ? y : height - 1 - y) * stride;
  }
  // 32-bit bitmaps are their own working surface (shared rows included: writers ask OwnsRows first).
  Surface View();
  std::uint8_t* Bits() {
    StoreWhole();
    return storage.data();
  }

 private:
  // The compact storage last stored whole: views taken before (a blit's source that is also its target) still
  // read it. Kept until the rows are compacted again or the bitmap goes.
  BitmapStorage retired_;
  std::vector<std::int32_t> retiredMap_;
};

// Converts between a bitmap's stored format and 32-bit working pixels (width * rows, top row first), for the
// picture rows [first, first + rows) (rows < 0: to the bottom). Indexed pixels go through the colour table;
// writing picks the nearest table entry; 24/16-bit reads give alpha 0.
void ReadBitmapPixels(const BitmapObject& b, std::uint32_t* out, int first = 0, int rows = -1);
void WriteBitmapPixels(BitmapObject& b, const std::uint32_t* in, int first = 0, int rows = -1);

struct BrushPattern {
  int width = 0, height = 0;
  bool mono = false;                  // 1 = background colour, 0 = text colour of the DC
  std::vector<std::uint32_t> pixels;  // working pixels, or 0/1 for mono patterns
};

struct BrushObject : GdiObject {
  static constexpr ObjectKind Kind = ObjectKind::Brush;
  BrushObject() : GdiObject(Kind) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  int sysColor = -1;  // system-colour brushes follow SetSysColors
  std::shared_ptr<const BrushPattern> pattern;
};

struct PenObject : GdiObject {
  static constexpr ObjectKind Kind = ObjectKind::Pen;
  PenObject() : GdiObject(Kind) {}
  UINT style = PS_SOLID;  // including end-cap, join and geometric bits
  int width = 1;
  COLORREF color = 0;
};

// The text engine keeps its realised font (face, size, glyph cache) behind `engine`; it is created on first use,
// so fonts made here (stock fonts) and fonts made by CreateFontIndirectW are alike.
struct FontObject : GdiObject {
  static constexpr ObjectKind Kind = ObjectKind::Font;
  FontObject() : GdiObject(Kind) {}
  LOGFONTW logfont;
  std::shared_ptr<void> engine;
};

struct PaletteObject : GdiObject {
  static constexpr ObjectKind Kind = ObjectKind::Palette;
  PaletteObject() : GdiObject(Kind) {}
  std::vector<PALETTEENTRY> entries;
};

struct RegionObject : GdiObject {
  static constexpr ObjectKind Kind = ObjectKind::Region;
  RegionObject() : GdiObject(Kind) {}
  Region region;
};

// The handle table. Handles are never reused within a run. Lookups are thread-safe; an object itself is used by
// one thread at a time, as on the platform.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> obj);
GdiObject* FindObject(HGDIOBJ h);
template <class T>
T* Find(HGDIOBJ h) {
  GdiObject* o = FindObject(h);
  return o && o->kind == T::Kind ? static_cast<T*>(o) : nullptr;
}
// A handle to a region object holding `r` (for callers such as the window manager's GetUpdateRgn).
HRGN NewRegion(Region r);
// A new bitmap object with storage for the given format (contents: white with alpha 0 for 32-bit DDBs and DIBs).
BitmapObject* NewBitmap(int width, int height, int bitCount, bool dib, bool topDown, HBITMAP* handle);

// ---- Device contexts -----------------------------------------------------------------------------------------------
enum class DcKind { Memory, Surface };

struct DcState {
  HGDIOBJ bitmap = nullptr;  // memory DCs only
  HGDIOBJ brush = nullptr, pen = nullptr, font = nullptr, palette = nullptr;
  COLORREF textColor = 0x000000, bkColor = 0xFFFFFF;
  COLORREF dcBrushColor = 0xFFFFFF, dcPenColor = 0x000000;
  int bkMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int graphicsMode = GM_COMPATIBLE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0;
  DWORD layout = 0;
  POINT windowOrg, viewportOrg, brushOrg, currentPos;
  // Clip region in device coordinates (before right-to-left mirroring); null when there is none.
  std::shared_ptr<const Region> clip;
};

struct DC {
  DcKind kind = DcKind::Memory;
  DcState state;
  std::vector<DcState> saved;
  // Surface DCs (window, client and screen DCs of the window manager): the device pixel (0,0) lies at `origin`
  // of `surface`; only `visible` (pixels relative to that point, never mirrored) may be painted; `size` is the
  // DC's extent.
  Surface* surface = nullptr;
  POINT origin;
  Region visible;
  SIZE size;
  HWND window = nullptr;  // for the window manager's WindowFromDC
  // Whether anything was drawn through the DC: the window manager shows a window DC's pixels again only then (a DC
  // taken to read pixels or its clip box changes nothing on the screen).
  bool painted = false;
  // DeviceClip's last answer and what it was made of. The clip region is never changed in place (a new one is
  // set), so holding it keeps its address from being reused while it serves as the key.
  struct ClipMemo {
    bool valid = false;
    std::shared_ptr<const Region> clip;
    SIZE extent{};
    bool mirrored = false;
    Region device;
  };
  mutable ClipMemo clipMemo;

  // Logical to device coordinates (origins). Device coordinates are what clip regions use; under LAYOUT_RTL
  // PaintAccess mirrors them into physical pixels.
  POINT ToDevice(POINT logical) const;
  RECT ToDevice(const RECT& logical) const;  // normalised to left <= right, top <= bottom
  POINT ToLogical(POINT device) const;
  bool Mirrored() const { return (state.layout & LAYOUT_RTL) != 0; }
  // Width and height of the DC's pixels: the selected bitmap, or `size` for surface DCs.
  SIZE Extent() const;
};

DC* FindDC(HDC h);
// Where a DC may paint, in device coordinates: its picture (or visible region) cut by the clip region. The answer
// lasts until the DC's clip, picture or visible region changes.
const Region& DeviceClip(const DC& dc);
// Selection bookkeeping: a DC state holding an object keeps it alive past DeleteObject.
void HoldObject(HGDIOBJ h);
void ReleaseObject(HGDIOBJ h);

// A DC over a surface the window manager owns (a window, client or screen DC). A null surface paints nothing.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const Region& visible, SIZE size);
// Points an existing surface DC at a new place (after a move, a resize or a change of the visible region).
void SetSurfaceDC(HDC hdc, Surface* surface, POINT origin, const Region& visible, SIZE size);
// Puts a DC back to its defaults (selected objects, colours, modes, origins, clip, saved states), as the window
// manager does when it hands out a cached DC.
void ResetDC(HDC hdc);

// Screen resolution: the environment variable LTR_PPI when it gives one, else the desktop's setting, else 96.
int Ppi();
// A measure of `px` pixels at 96 ppi, at `ppi`, rounded to the nearest pixel.
int AtPpi(int px, int ppi);
// The desktop's setting, told by the display back end as it connects (0: none).
void SetDesktopPpi(int ppi);
// The screen size GetDeviceCaps reports (HORZRES, VERTRES); the display back end sets it.
SIZE ScreenSize();
void SetScreenSize(SIZE size);

// ---- Access to a DC's pixels for one drawing call ------------------------------------------------------------------
// Gives a drawing call the 32-bit working view of the DC's pixels and the clip region in physical coordinates
// (already cut to the picture, the visible region and the surface, mirrored if needed). For bitmaps that are not
// 32-bit the pixels are converted in and, for writing access, converted back when the access ends.
class PaintAccess {
 public:
  // `rows` limits the work to the physical rows [first, last) a call touches: bitmaps that are not 32-bit
  // then convert only those (a GetPixel on a large 8-bit picture stays cheap), and a compact bitmap is written
  // in place when those rows are its own (else, as without `rows`, its rows are all stored again first).
  struct Rows {
    int first, last;
  };
  explicit PaintAccess(DC& dc, bool write = true, std::optional<Rows> rows = std::nullopt);
  ~PaintAccess();
  PaintAccess(const PaintAccess&) = delete;
  PaintAccess& operator=(const PaintAccess&) = delete;

  bool Empty() const { return clip_.Empty(); }
  const Region& clip() const { return clip_; }
  // Device to physical coordinates (mirrored under LAYOUT_RTL).
  POINT Physical(POINT device) const;
  RECT Physical(const RECT& device) const;
  bool mirrored() const { return mirrored_; }
  // Pixel at physical coordinates; only valid inside clip().
  std::uint32_t* At(int x, int y) const { return surface_.Row(y + offset_.y) + x + offset_.x; }
  std::uint32_t* Row(int y) const { return surface_.Row(y + offset_.y) + offset_.x; }
  // Bitmap picture size (or the surface DC's extent).
  SIZE extent() const { return extent_; }
  // The pixels that exist, in physical coordinates (the picture, or the part of the surface this DC covers),
  // whatever the clip: blits read their source within these.
  const RECT& bounds() const { return bounds_; }
  BitmapObject* bitmap() const { return bitmap_; }
  DC& dc() const { return dc_; }

 private:
  DC& dc_;
  bool write_;
  BitmapObject* bitmap_ = nullptr;
  std::vector<std::uint32_t> scratch_;
  int scratchTop_ = 0;
  Surface surface_;
  POINT offset_;
  SIZE extent_;
  RECT bounds_;
  bool mirrored_ = false;
  Region clip_;
};

// ---- Helpers for the text engine and the window manager ------------------------------------------------------------
// Blends `color` through a coverage mask placed with its top-left pixel at logical (x, y): channels 1 is grey
// coverage (0..255), 3 is per-channel coverage in R, G, B order. Applies origin, clip and layout; writes alpha 0.
void BlendCoverage(DC& dc, int x, int y, const std::uint8_t* coverage, int w, int h, int stride, int channels,
                   COLORREF color);
// Fills a logical rectangle with a colour (alpha 0), clipped.
void FillSolid(DC& dc, const RECT& logical, COLORREF color);
// The colour a brush paints with in this DC (DC_BRUSH, system-colour brushes); false for null and pattern brushes.
bool SolidBrushColor(const DC& dc, HBRUSH brush, COLORREF* color);
// The colour a pen draws with in this DC (DC_PEN); false for null pens.
bool PenColor(const DC& dc, HPEN pen, COLORREF* color);
// The 1x1 monochrome bitmap a new memory DC holds.
HGDIOBJ DefaultBitmap();
// The classic system colour table.
COLORREF SysColor(int index);

}  // namespace win::gdi
