// Icons: creation from bitmaps, copies, drawing by alpha or by mask, and the built-in system icons.
#include "platform/gdi/icon.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gdi/bitmap_format.h"
#include "platform/gdi/handle_table.h"
#include "platform/gdi/shapes.h"

namespace win::gdi {
namespace {

HandleTable<IconObject>& Icons() {
  static auto* table = new HandleTable<IconObject>(0x60000000);
  return *table;
}

std::unique_ptr<IconObject> CopyIconObject(const IconObject& src) {
  auto icon = std::make_unique<IconObject>();
  icon->isIcon = src.isIcon, icon->hotspot = src.hotspot;
  if (src.color) icon->color = CopyBitmap(*src.color);
  icon->mask = CopyBitmap(*src.mask);
  return icon;
}

bool HasAlpha(const BitmapObject& b) {
  if (b.bitCount != 32) return false;
  for (int y = 0; y < b.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(b.Row(y));
    for (int x = 0; x < b.width; ++x)
      if (row[x] >> 24) return true;
  }
  return false;
}

// A memory DC holding a temporary handle to a copy of `b`; undone on destruction.
class TempDC {
 public:
  explicit TempDC(std::unique_ptr<BitmapObject> b) : bmp_(AddBitmap(std::move(b))), dc_(CreateCompatibleDC(nullptr)) {
    old_ = SelectObject(dc_, bmp_);
  }
  ~TempDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bmp_);
  }
  HDC dc() const { return dc_; }

 private:
  HBITMAP bmp_;
  HDC dc_;
  HGDIOBJ old_;
};

// ---- Built-in icons, drawn here with alpha at the screen's icon size (32 x 32 at 96 ppi) ---------------------------

HICON BuiltIn(ULONG_PTR id) {
  static std::mutex mutex;
  static std::map<std::pair<ULONG_PTR, int>, HICON> cache;
  std::lock_guard lock(mutex);
  // Drawn on a grid of 32 and laid out at the size of the density, so a denser screen gets a sharp larger icon.
  const int kSide = AtPpi(32, Ppi());
  if (auto it = cache.find({id, kSide}); it != cache.end()) return it->second;
  auto at = [kSide](int v) { return (v * kSide + 16) / 32; };
  auto color = std::make_unique<BitmapObject>();
  color->width = color->height = kSide, color->bitCount = 32, color->dib = true, color->topDown = true;
  color->stride = kSide * 4;
  color->storage.assign(color->stride * kSide, 0);
  auto paint = [&](const Region& r, std::uint32_t argb) {
    for (const RECT& rc : r.Rects())
      for (int y = std::max(0, rc.top); y < std::min(kSide, rc.bottom); ++y)
        for (int x = std::max(0, rc.left); x < std::min(kSide, rc.right); ++x)
          reinterpret_cast<std::uint32_t*>(color->Row(y))[x] = argb;
  };
  auto rect = [&](int l, int t, int r, int b) { return Region(RECT{at(l), at(t), at(r), at(b)}); };
  auto polygon = [&](std::initializer_list<POINT> grid) {
    std::vector<POINT> points;
    for (POINT p : grid) points.push_back({at(p.x), at(p.y)});
    const int counts[] = {static_cast<int>(points.size())};
    return PolygonRegion(points, counts, ALTERNATE);
  };
  const Region disc = EllipseRegion(RECT{at(1), at(1), at(31), at(31)});
  switch (id) {
    case 32513:  // hand (error): red disc with a white cross
      paint(disc, 0xFFC00000);
      for (int i = 9; i < 23; ++i)
        paint(rect(i, i, i + 2, i + 1), 0xFFFFFFFF), paint(rect(31 - i - 2, i, 31 - i, i + 1), 0xFFFFFFFF);
      break;
    case 32514:  // question: blue disc, white hook and dot
    case 32516:  // asterisk (information): blue disc, white "i"
      paint(disc, 0xFF1E50B4);
      if (id == 32516) {
        paint(rect(14, 8, 18, 11), 0xFFFFFFFF);
        paint(rect(14, 13, 18, 24), 0xFFFFFFFF);
      } else {
        paint(rect(11, 7, 21, 10), 0xFFFFFFFF);
        paint(rect(18, 10, 21, 15), 0xFFFFFFFF);
        paint(rect(14, 15, 18, 19), 0xFFFFFFFF);
        paint(rect(14, 21, 18, 24), 0xFFFFFFFF);
      }
      break;
    case 32515:  // exclamation: yellow triangle with a black bar and dot
      paint(polygon({{16, 1}, {31, 30}, {1, 30}}), 0xFFF0C800);
      paint(rect(15, 10, 18, 22), 0xFF000000);
      paint(rect(15, 24, 18, 27), 0xFF000000);
      break;
    case 32518: {  // shield: a slate shield with a light band down its middle
      const Region body = polygon({{16, 1}, {29, 5}, {29, 15}, {16, 31}, {3, 15}, {3, 5}});
      paint(body, 0xFF34546C);
      paint(Region::Combine(body, rect(13, 1, 19, 31), Region::Op::And), 0xFFDCE6EE);
      break;
    }
    default:  // application: a window with a title bar
      paint(rect(2, 4, 30, 28), 0xFF000000);
      paint(rect(3, 5, 29, 10), 0xFF0A246A);
      paint(rect(3, 10, 29, 27), 0xFFFFFFFF);
      break;
  }
  auto mask = std::make_unique<BitmapObject>();
  mask->width = mask->height = kSide, mask->bitCount = 1, mask->topDown = true, mask->colors = DefaultColorTable(1);
  mask->stride = (kSide + 31) / 32 * 4;
  mask->storage.assign(mask->stride * kSide, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (!(reinterpret_cast<std::uint32_t*>(color->Row(y))[x] >> 24)) mask->Row(y)[x / 8] |= 0x80 >> (x % 8);
  auto icon = std::make_unique<IconObject>();
  icon->shared = true;
  icon->hotspot = POINT{kSide / 2, kSide / 2};
  icon->color = std::move(color);
  icon->mask = std::move(mask);
  return cache[{id, kSide}] = AddIcon(std::move(icon));
}

// A copy of `b` resampled to w x h (monochrome stays monochrome, anything else becomes 32-bit).
std::unique_ptr<BitmapObject> ResizedCopy(const BitmapObject& b, int w, int h) {
  HBITMAP out = nullptr;
  BitmapObject* dst = NewBitmap(w, h, b.bitCount == 1 ? 1 : 32, b.bitCount != 1, true, &out);
  if (!dst) return nullptr;
  TempDC from(CopyBitmap(b));
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(to, out);
  SetStretchBltMode(to, b.bitCount == 1 ? COLORONCOLOR : HALFTONE);
  StretchBlt(to, 0, 0, w, h, from.dc(), 0, 0, b.width, b.height, SRCCOPY);
  SelectObject(to, old);
  DeleteDC(to);
  auto result = CopyBitmap(*dst);
  DeleteObject(out);
  return result;
}

}  // namespace

std::unique_ptr<BitmapObject> CopyBitmap(const BitmapObject& b) {
  auto c = std::make_unique<BitmapObject>();
  c->width = b.width, c->height = b.height, c->bitCount = b.bitCount, c->dib = b.dib, c->topDown = b.topDown;
  c->colors = b.colors, c->stride = b.stride, c->storage = b.storage, c->dimension = b.dimension;
  c->rowMap = b.rowMap;
  std::copy(b.masks, b.masks + 3, c->masks);
  return c;
}

HICON AddIcon(std::unique_ptr<IconObject> icon) { return reinterpret_cast<HICON>(Icons().Add(std::move(icon))); }

std::vector<std::uint32_t> IconPixels(HICON icon, int side) {
  if (!FindIcon(icon) || side <= 0) return {};
  auto over = [&](COLORREF background) {
    HBITMAP handle = nullptr;
    BitmapObject* b = NewBitmap(side, side, 32, true, true, &handle);
    std::vector<std::uint32_t> out;
    if (!b) return out;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    HBRUSH brush = CreateSolidBrush(background);
    const RECT all{0, 0, side, side};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, side, side, 0, nullptr, DI_NORMAL);
    for (int y = 0; y < side; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(b->Row(y));
      out.insert(out.end(), row, row + side);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(handle);
    return out;
  };
  const std::vector<std::uint32_t> black = over(RGB(0, 0, 0)), white = over(RGB(255, 255, 255));
  if (black.size() != white.size()) return {};
  std::vector<std::uint32_t> out(black.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Over black a pixel is its colour times its alpha; over white that plus (1 - alpha) of white.
    // (Inverting pixels of a masked icon come out as a grey of some coverage.)
    const std::uint32_t b = black[i], w = white[i];
    int seen = 0;
    for (int k = 0; k < 24; k += 8) seen += static_cast<int>(w >> k & 0xFF) - static_cast<int>(b >> k & 0xFF);
    const auto a = static_cast<std::uint32_t>(255 - std::clamp((seen + 1) / 3, 0, 255));
    auto straight = [a](std::uint32_t c) { return a ? std::min(255u, (c * 255 + a / 2) / a) : 0u; };
    out[i] = a << 24 | straight(b >> 16 & 0xFF) << 16 | straight(b >> 8 & 0xFF) << 8 | straight(b & 0xFF);
  }
  return out;
}

IconObject* FindIcon(HICON h) { return Icons().Find(h); }

}  // namespace win::gdi

namespace win {
using namespace gdi;

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return nullptr;
  const auto* mask = Find<BitmapObject>(info->hbmMask);
  const auto* color = info->hbmColor ? Find<BitmapObject>(info->hbmColor) : nullptr;
  if (!mask || (info->hbmColor && !color)) return nullptr;
  if (color && (color->width != mask->width || color->height != mask->height)) return nullptr;
  if (!color && mask->height % 2) return nullptr;
  auto icon = std::make_unique<IconObject>();
  icon->isIcon = info->fIcon;
  icon->hotspot = info->fIcon ? POINT{mask->width / 2, (color ? mask->height : mask->height / 2) / 2}
                              : POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
  icon->mask = CopyBitmap(*mask);
  if (color) icon->color = CopyBitmap(*color);
  return AddIcon(std::move(icon));
}

BOOL GetIconInfo(HICON h, ICONINFO* info) {
  IconObject* icon = FindIcon(h);
  if (!icon || !info) return FALSE;
  info->fIcon = icon->isIcon;
  info->xHotspot = static_cast<DWORD>(icon->hotspot.x);
  info->yHotspot = static_cast<DWORD>(icon->hotspot.y);
  info->hbmMask = AddBitmap(CopyBitmap(*icon->mask));
  info->hbmColor = icon->color ? AddBitmap(CopyBitmap(*icon->color)) : nullptr;
  return TRUE;
}

BOOL DestroyIcon(HICON h) {
  IconObject* icon = FindIcon(h);
  if (!icon) return FALSE;
  if (!icon->shared) Icons().Take(h);  // built-in icons stay
  return TRUE;
}

HICON CopyIcon(HICON h) {
  IconObject* icon = FindIcon(h);
  return icon ? AddIcon(CopyIconObject(*icon)) : nullptr;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON h, int w, int hgt, UINT, HBRUSH flicker, UINT flags) {
  IconObject* icon = FindIcon(h);
  DC* dc = FindDC(hdc);
  if (!icon || !dc) return FALSE;
  const SIZE size = icon->Size();
  // The default size is the screen's icon size, that of its density.
  const int defaultSide = AtPpi(32, Ppi());
  if (w == 0) w = (flags & DI_DEFAULTSIZE) ? defaultSide : size.cx;
  if (hgt == 0) hgt = (flags & DI_DEFAULTSIZE) ? defaultSide : size.cy;
  if (flicker) {
    const RECT r{x, y, x + w, y + hgt};
    FillRect(hdc, &r, flicker);
  }
  const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0)), bk = SetBkColor(hdc, RGB(255, 255, 255));
  TempDC mask(CopyBitmap(*icon->mask));
  const int maskTop = icon->color ? 0 : size.cy;  // XOR half of monochrome icons
  if (icon->color && HasAlpha(*icon->color) && (flags & DI_IMAGE) == DI_IMAGE && (flags & DI_NORMAL) == DI_NORMAL) {
    // Icon colour is straight alpha; blending wants it premultiplied.
    auto pm = CopyBitmap(*icon->color);
    for (int yy = 0; yy < pm->height; ++yy) {
      auto* row = reinterpret_cast<std::uint32_t*>(pm->Row(yy));
      for (int xx = 0; xx < pm->width; ++xx) {
        const std::uint32_t p = row[xx], a = p >> 24;
        std::uint32_t out = a << 24;
        for (int k = 0; k < 24; k += 8) out |= ((((p >> k) & 0xFF) * a + 127) / 255) << k;
        row[xx] = out;
      }
    }
    TempDC color(std::move(pm));
    AlphaBlend(hdc, x, y, w, hgt, color.dc(), 0, 0, size.cx, size.cy, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  } else {
    if (flags & DI_MASK) StretchBlt(hdc, x, y, w, hgt, mask.dc(), 0, 0, size.cx, size.cy, SRCAND);
    if (flags & DI_IMAGE) {
      const DWORD rop = (flags & DI_MASK) ? SRCINVERT : SRCCOPY;
      if (icon->color) {
        TempDC color(CopyBitmap(*icon->color));
        StretchBlt(hdc, x, y, w, hgt, color.dc(), 0, 0, size.cx, size.cy, rop);
      } else {
        StretchBlt(hdc, x, y, w, hgt, mask.dc(), 0, maskTop, size.cx, size.cy, rop);
      }
    }
  }
  SetTextColor(hdc, text);
  SetBkColor(hdc, bk);
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

HANDLE CopyImage(HANDLE image, UINT type, int w, int h, UINT flags) {
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    IconObject* src = FindIcon(static_cast<HICON>(image));
    if (!src) return nullptr;
    const SIZE size = src->Size();
    if (flags & LR_DEFAULTSIZE) w = w ? w : AtPpi(32, Ppi()), h = h ? h : AtPpi(32, Ppi());
    w = w ? w : size.cx, h = h ? h : size.cy;
    auto copy = CopyIconObject(*src);
    if (w != size.cx || h != size.cy) {  // resample both bitmaps
      copy->mask = ResizedCopy(*src->mask, w, src->color ? h : 2 * h);
      if (src->color) copy->color = ResizedCopy(*src->color, w, h);
      if (!copy->mask || (src->color && !copy->color)) return nullptr;
    }
    HICON result = AddIcon(std::move(copy));
    if (flags & LR_COPYDELETEORG) DestroyIcon(static_cast<HICON>(image));
    return result;
  }
  if (type == IMAGE_BITMAP) {
    const auto* b = Find<BitmapObject>(static_cast<HBITMAP>(image));
    if (!b) return nullptr;
    auto copy = (w && w != b->width) || (h && h != b->height) ? ResizedCopy(*b, w ? w : b->width, h ? h : b->height)
                                                              : CopyBitmap(*b);
    if (!copy) return nullptr;
    HANDLE result = AddBitmap(std::move(copy));
    if (flags & LR_COPYDELETEORG) DeleteObject(static_cast<HBITMAP>(image));
    return result;
  }
  return nullptr;
}

LONG LoadIconWithScaleDown(HINSTANCE inst, LPCWSTR name, int cx, int cy, HICON* icon) {
  constexpr LONG kFail = static_cast<LONG>(0x80004005u);
  if (!icon) return kFail;
  *icon = nullptr;
  HICON source = LoadIconW(inst, name);
  if (!source || cx <= 0 || cy <= 0) return kFail;
  *icon = static_cast<HICON>(CopyImage(source, IMAGE_ICON, cx, cy, 0));
  return *icon ? 0 : kFail;
}

HICON LoadIconW(HINSTANCE inst, LPCWSTR name) {
  if (inst || !IS_INTRESOURCE(name)) return nullptr;
  const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
  if (id < 32512 || id > 32518) return nullptr;
  return BuiltIn(id);
}

}  // namespace win
