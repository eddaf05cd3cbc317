// Image lists: images kept as 32-bit working pixels with a transparency mask; drawing composites through a
// scratch bitmap so that the destination's origin and clip apply as for any blit.
#include "platform/gdi/imagelist.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace win {

namespace {

struct ImageList {
  int cx = 0, cy = 0;
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  // Image i occupies cx * cy pixels from i * cx * cy, rows top first; mask 1 = transparent.
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> mask;
  HBITMAP stripImage = nullptr, stripMask = nullptr;  // made for ImageList_GetImageInfo

  ~ImageList() { DropStrips(); }
  std::size_t Area() const { return std::size_t(cx) * cy; }
  int Count() const { return Area() ? static_cast<int>(pixels.size() / Area()) : 0; }
  bool Masked() const { return (flags & ILC_MASK) != 0; }
  void DropStrips() {
    if (stripImage) DeleteObject(stripImage);
    if (stripMask) DeleteObject(stripMask);
    stripImage = stripMask = nullptr;
  }
};

std::mutex g_lock;
std::map<HIMAGELIST, std::unique_ptr<ImageList>> g_lists;
std::uintptr_t g_next = 0x1000;

ImageList* Find(HIMAGELIST h) {
  auto it = g_lists.find(h);
  return it == g_lists.end() ? nullptr : it->second.get();
}

struct Info32 {
  BITMAPINFOHEADER header;
  RGBQUAD spare[3];
  Info32(int w, int h) {
    header.biWidth = w;
    header.biHeight = -h;
    header.biBitCount = 32;
  }
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A bitmap's pixels as 32-bit values, top row first; empty when it is no bitmap.
std::vector<std::uint32_t> Pixels(HBITMAP bmp, int* w, int* h) {
  BITMAP bm;
  if (!bmp || GetObjectW(bmp, sizeof bm, &bm) <= 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  *w = bm.bmWidth, *h = bm.bmHeight;
  std::vector<std::uint32_t> px(std::size_t(bm.bmWidth) * bm.bmHeight);
  Info32 bi(bm.bmWidth, bm.bmHeight);
  if (!GetDIBits(nullptr, bmp, 0, bm.bmHeight, px.data(), bi.get(), DIB_RGB_COLORS)) return {};
  return px;
}

HBITMAP MakeDib(int w, int h, const std::uint32_t* px) {
  Info32 bi(w, h);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, bi.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp && px) std::copy_n(px, std::size_t(w) * h, static_cast<std::uint32_t*>(bits));
  return bmp;
}

// A monochrome bitmap from 0/1 values (1 = white).
HBITMAP MakeMask(int w, int h, const std::uint8_t* bits) {
  HBITMAP bmp = CreateBitmap(w, h, 1, 1, nullptr);
  std::vector<std::uint32_t> px(std::size_t(w) * h);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = bits && bits[i] ? 0x00FFFFFF : 0;
  Info32 bi(w, h);
  SetDIBits(nullptr, bmp, 0, h, px.data(), bi.get(), DIB_RGB_COLORS);
  return bmp;
}

// Cuts images of the list's size from a strip. Masked pixels become black in the stored image, as the
// platform's masked blits expect.
struct Cut {
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> mask;
};
Cut CutImages(const ImageList& l, const std::vector<std::uint32_t>& src, int sw, int sh,
              const std::vector<std::uint8_t>& srcMask) {
  Cut c;
  const int n = sw / l.cx;
  c.pixels.assign(std::size_t(n) * l.Area(), 0);
  c.mask.assign(std::size_t(n) * l.Area(), 0);
  for (int i = 0; i < n; ++i)
    for (int y = 0; y < std::min(sh, l.cy); ++y)
      for (int x = 0; x < l.cx; ++x) {
        const std::size_t s = std::size_t(y) * sw + i * l.cx + x;
        const std::size_t d = i * l.Area() + std::size_t(y) * l.cx + x;
        const bool transparent = l.Masked() && !srcMask.empty() && srcMask[s];
        c.mask[d] = transparent;
        c.pixels[d] = transparent ? 0 : src[s];
      }
  return c;
}

std::vector<std::uint8_t> MaskFromBitmap(HBITMAP mask, int w, int h) {
  int mw = 0, mh = 0;
  const auto px = Pixels(mask, &mw, &mh);
  std::vector<std::uint8_t> m(std::size_t(w) * h, 0);
  if (px.empty()) return m;
  for (int y = 0; y < std::min(h, mh); ++y)
    for (int x = 0; x < std::min(w, mw); ++x) m[std::size_t(y) * w + x] = (px[std::size_t(y) * mw + x] & 0xFFFFFF) != 0;
  return m;
}

int Insert(ImageList& l, int at, Cut&& c) {
  const int n = static_cast<int>(c.pixels.size() / std::max<std::size_t>(l.Area(), 1));
  if (n == 0) return -1;
  l.pixels.insert(l.pixels.begin() + at * l.Area(), c.pixels.begin(), c.pixels.end());
  l.mask.insert(l.mask.begin() + at * l.Area(), c.mask.begin(), c.mask.end());
  l.DropStrips();
  return at;
}

void Store(ImageList& l, int at, const Cut& c) {
  std::copy_n(c.pixels.begin(), l.Area(), l.pixels.begin() + at * l.Area());
  std::copy_n(c.mask.begin(), l.Area(), l.mask.begin() + at * l.Area());
  l.DropStrips();
}

// One image of an icon, resampled to the list's size when it differs.
Cut IconImage(const ImageList& l, HICON icon) {
  ICONINFO ii;
  if (!icon || !GetIconInfo(icon, &ii)) return {};
  int w = 0, h = 0, mw = 0, mh = 0;
  auto color = Pixels(ii.hbmColor, &w, &h);
  auto mask = Pixels(ii.hbmMask, &mw, &mh);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (color.empty()) {  // monochrome icon: AND mask above the XOR mask
    if (mask.empty()) return {};
    w = mw, h = mh / 2;
    color.assign(mask.begin() + std::size_t(w) * h, mask.begin() + std::size_t(w) * h * 2);
    mh = h;
  }
  bool alpha = false;
  for (std::uint32_t p : color) alpha |= (p >> 24) != 0;
  Cut c;
  c.pixels.resize(l.Area());
  c.mask.resize(l.Area());
  for (int y = 0; y < l.cy; ++y)
    for (int x = 0; x < l.cx; ++x) {
      const int sx = x * w / l.cx, sy = y * h / l.cy;
      const std::uint32_t p = color[std::size_t(sy) * w + sx];
      bool transparent = !mask.empty() && sy < mh && sx < mw && (mask[std::size_t(sy) * mw + sx] & 0xFFFFFF);
      if (alpha) transparent = (p >> 24) == 0;
      const std::size_t d = std::size_t(y) * l.cx + x;
      c.mask[d] = transparent && (l.Masked() || alpha);
      c.pixels[d] = c.mask[d] && !alpha ? 0 : p;
    }
  return c;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return nullptr;
  std::lock_guard<std::mutex> g(g_lock);
  auto l = std::make_unique<ImageList>();
  l->cx = cx, l->cy = cy, l->flags = flags;
  HIMAGELIST h = reinterpret_cast<HIMAGELIST>(g_next++);
  g_lists[h] = std::move(l);
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_lists.erase(himl) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  return l ? l->Count() : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx, *cy = l->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return FALSE;
  l->cx = cx, l->cy = cy;
  l->pixels.clear();
  l->mask.clear();
  l->DropStrips();
  return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  int w = 0, h = 0;
  const auto px = l ? Pixels(image, &w, &h) : std::vector<std::uint32_t>{};
  if (px.empty()) return -1;
  return Insert(*l, l->Count(),
                CutImages(*l, px, w, h, mask ? MaskFromBitmap(mask, w, h) : std::vector<std::uint8_t>{}));
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  int w = 0, h = 0;
  const auto px = l ? Pixels(image, &w, &h) : std::vector<std::uint32_t>{};
  if (px.empty()) return -1;
  std::vector<std::uint8_t> m(px.size());
  const std::uint32_t key = ((maskColor & 0xFF) << 16) | (maskColor & 0xFF00) | ((maskColor >> 16) & 0xFF);
  for (std::size_t i = 0; i < px.size(); ++i) m[i] = (px[i] & 0xFFFFFF) == key;
  return Insert(*l, l->Count(), CutImages(*l, px, w, h, m));
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  int w = 0, h = 0;
  if (!l || i < 0 || i >= l->Count()) return FALSE;
  const auto px = Pixels(image, &w, &h);
  if (px.empty() || w < l->cx) return FALSE;
  Store(*l, i, CutImages(*l, px, w, h, mask ? MaskFromBitmap(mask, w, h) : std::vector<std::uint8_t>{}));
  return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l || i < -1 || i >= l->Count()) return -1;
  Cut c = IconImage(*l, icon);
  if (c.pixels.empty()) return -1;
  if (i == -1) return Insert(*l, l->Count(), std::move(c));
  Store(*l, i, c);
  return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l || i < -1 || i >= l->Count()) return FALSE;
  if (i == -1) {
    l->pixels.clear();
    l->mask.clear();
  } else {
    l->pixels.erase(l->pixels.begin() + i * l->Area(), l->pixels.begin() + (i + 1) * l->Area());
    l->mask.erase(l->mask.begin() + i * l->Area(), l->mask.begin() + (i + 1) * l->Area());
  }
  l->DropStrips();
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clr) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l) return CLR_NONE;
  std::swap(l->bk, clr);
  return clr;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  return l ? l->bk : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l || i < 0 || i >= l->Count() || !hdc) return FALSE;
  const int w = dx > 0 ? std::min(dx, l->cx) : l->cx, h = dy > 0 ? std::min(dy, l->cy) : l->cy;
  // The destination's pixels come into a scratch bitmap, are composited there and go back.
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP scratch = MakeDib(w, h, nullptr);
  HGDIOBJ old = SelectObject(mem, scratch);
  BitBlt(mem, 0, 0, w, h, hdc, x, y, SRCCOPY);
  DIBSECTION ds;
  GetObjectW(scratch, sizeof ds, &ds);
  auto* dst = static_cast<std::uint32_t*>(ds.dsBm.bmBits);
  const std::uint32_t* src = l->pixels.data() + i * l->Area();
  const std::uint8_t* msk = l->mask.data() + i * l->Area();
  auto rgb = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  if (bk == CLR_DEFAULT) bk = l->bk;
  const bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
  bool alpha = false;
  if ((l->flags & 0xFE) == ILC_COLOR32)
    for (std::size_t k = 0; k < l->Area() && !alpha; ++k) alpha = (src[k] >> 24) != 0;
  const int blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
  const std::uint32_t fgPixel = rgb(fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg);
  auto mix = [](std::uint32_t a, std::uint32_t b, unsigned wb) {  // a * (255 - wb) + b * wb, per channel
    std::uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) r |= ((((a >> s) & 0xFF) * (255 - wb) + ((b >> s) & 0xFF) * wb + 127) / 255) << s;
    return r;
  };
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      std::uint32_t& d = dst[std::size_t(row) * w + col];
      const std::size_t k = std::size_t(row) * l->cx + col;
      if (style & ILD_MASK) {
        d = l->Masked() && msk[k] ? 0x00FFFFFF : 0;
        continue;
      }
      std::uint32_t p;
      if (alpha) {
        p = mix(d & 0xFFFFFF, src[k] & 0xFFFFFF, src[k] >> 24);
      } else if (l->Masked() && msk[k]) {
        if (transparent) continue;
        p = rgb(bk);
      } else {
        p = src[k] & 0xFFFFFF;
      }
      d = blend ? mix(p, fgPixel, blend) : p;
    }
  BitBlt(hdc, x, y, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(scratch);
  DeleteDC(mem);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style) {
  return ImageList_DrawEx(himl, i, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l || i < 0 || i >= l->Count()) return nullptr;
  ICONINFO ii;
  ii.hbmColor = MakeDib(l->cx, l->cy, l->pixels.data() + i * l->Area());
  ii.hbmMask = MakeMask(l->cx, l->cy, l->Masked() ? l->mask.data() + i * l->Area() : nullptr);
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  return icon;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l || !info || i < 0 || i >= l->Count()) return FALSE;
  if (!l->stripImage) {
    // Images side by side, left to right.
    const int n = l->Count(), w = n * l->cx;
    std::vector<std::uint32_t> px(std::size_t(w) * l->cy);
    std::vector<std::uint8_t> m(px.size());
    for (int k = 0; k < n; ++k)
      for (int y = 0; y < l->cy; ++y) {
        const std::size_t s = k * l->Area() + std::size_t(y) * l->cx, d = std::size_t(y) * w + k * l->cx;
        std::copy_n(l->pixels.begin() + s, l->cx, px.begin() + d);
        std::copy_n(l->mask.begin() + s, l->cx, m.begin() + d);
      }
    l->stripImage = MakeDib(w, l->cy, px.data());
    if (l->Masked()) l->stripMask = MakeMask(w, l->cy, m.data());
  }
  info->hbmImage = l->stripImage;
  info->hbmMask = l->stripMask;
  info->rcImage = RECT{i * l->cx, 0, (i + 1) * l->cx, l->cy};
  return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST himl) {
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(himl);
  if (!l) return nullptr;
  auto copy = std::make_unique<ImageList>();
  copy->cx = l->cx, copy->cy = l->cy, copy->flags = l->flags, copy->bk = l->bk;
  copy->pixels = l->pixels;
  copy->mask = l->mask;
  HIMAGELIST h = reinterpret_cast<HIMAGELIST>(g_next++);
  g_lists[h] = std::move(copy);
  return h;
}

namespace {
#pragma pack(push, 1)
struct ILHEAD {
  WORD usMagic = 0x4C49;  // "IL"
  WORD usVersion = 0x101;
  WORD cCurImage = 0, cMaxImage = 0, cGrow = 0, cx = 0, cy = 0;
  COLORREF bkcolor = CLR_NONE;
  WORD flags = 0;
  SHORT ovls[4] = {-1, -1, -1, -1};
};
#pragma pack(pop)
static_assert(sizeof(ILHEAD) == 28);
}  // namespace

BOOL ImageList_Write(HIMAGELIST himl, rtl::TStream* stream) {
  ImageList copy;
  {
    std::lock_guard<std::mutex> g(g_lock);
    ImageList* l = Find(himl);
    if (!l || l->Count() > 0xFFFF) return FALSE;
    copy.cx = l->cx, copy.cy = l->cy, copy.flags = l->flags, copy.bk = l->bk;
    copy.pixels = l->pixels, copy.mask = l->mask;
  }
  ILHEAD head;
  head.cCurImage = head.cMaxImage = static_cast<WORD>(copy.Count());
  head.cGrow = 4;
  head.cx = static_cast<WORD>(copy.cx), head.cy = static_cast<WORD>(copy.cy);
  head.bkcolor = copy.bk;
  head.flags = static_cast<WORD>(copy.flags);
  stream->WriteBuffer(&head, sizeof head);
  stream->WriteBuffer(copy.pixels.data(), rtl::Int64(copy.pixels.size()) * 4);
  if (copy.Masked()) stream->WriteBuffer(copy.mask.data(), rtl::Int64(copy.mask.size()));
  return TRUE;
}

HIMAGELIST ImageList_Read(rtl::TStream* stream) {
  ILHEAD head;
  stream->ReadBuffer(&head, sizeof head);
  if (head.usMagic != 0x4C49 || head.usVersion != 0x101) return nullptr;
  HIMAGELIST h = ImageList_Create(head.cx, head.cy, head.flags, head.cCurImage, head.cGrow);
  if (!h) return nullptr;
  const std::size_t n = std::size_t(head.cCurImage) * head.cx * head.cy;
  const bool masked = (head.flags & ILC_MASK) != 0;
  // Counts come from outside: nothing is allocated for pixels the stream does not hold.
  if (rtl::Int64(n) * (masked ? 5 : 4) > stream->Size() - stream->Position()) {
    ImageList_Destroy(h);
    rtl::ReadError();
  }
  std::vector<std::uint32_t> pixels(n);
  std::vector<std::uint8_t> mask(n, 0);
  stream->ReadBuffer(pixels.data(), rtl::Int64(n) * 4);
  if (masked) stream->ReadBuffer(mask.data(), rtl::Int64(n));
  std::lock_guard<std::mutex> g(g_lock);
  ImageList* l = Find(h);
  l->bk = head.bkcolor;
  l->pixels = std::move(pixels);
  l->mask = std::move(mask);
  return h;
}

}  // namespace win
