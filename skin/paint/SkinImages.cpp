#include "skin/paint/SkinImages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/gdi/gdi.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

TBitmap* SkinImageSource(const TsMaskData& Image) {
  if (Image.Bmp) return Image.Bmp;
  auto* owner = dynamic_cast<TacSkinDataOwner*>(Image.Manager);
  return owner ? owner->SkinMasterBitmap() : nullptr;
}

namespace {

enum class Painter { Normal, Alpha, Blended };
enum class CopyMode { Plain, Alpha, Masked };

// A piece of the frame: its source block and its target block (for sides and the centre the whole strip or cell).
struct Piece {
  int sx, sy, sw, sh;
  int dx, dy, dw, dh;
  bool corner, centre;
};

struct NineSlice {
  Painter painter;
  CopyMode mode;
  TBitmap* dst;
  TBitmap* src;
  const TsMaskData& image;
  const TCacheInfo& cache;  // the corners' background
  bool cornersTakeParent;
  bool stretch;
  int opacity;     // 255 except for the blended painter
  int maskOffset;  // rows from an image pixel to its mask pixel in unscaled pieces

  void Paint(const Piece& p) const;
  void PutBlock(int dx, int dy, int w, int h, int sx, int sy, bool corner) const;
  void PutStretched(const Piece& p) const;
  void MaskedBlock(int dx, int dy, int w, int h, int sx, int sy, bool corner) const;
};

// Mixing of one image pixel i through mask pixel m into target t for the three painters. Returns false when the
// target is to be left alone.
struct MaskMix {
  Painter painter;
  int opacity;
  bool ready;

  std::uint32_t Mix(std::uint32_t t, std::uint32_t i, std::uint32_t m) const {
    const int mr = ByteOf(m, 2), ta = ByteOf(t, 3);
    if (painter == Painter::Alpha) {
      int ch[3];
      for (int k = 0; k < 3; ++k) ch[k] = (ByteOf(t, k) * mr + ByteOf(i, k) * (255 - mr)) / 256;
      return MakePixel(ch[0], ch[1], ch[2], std::max(ta, 255 - mr));
    }
    const int share = opacity * (255 - mr) / 256;
    int ch[3];
    for (int k = 0; k < 3; ++k) ch[k] = (ByteOf(t, k) * (255 - share) + ByteOf(i, k) * share) / 256;
    const int a = ta == 0 ? (ready ? 255 - mr : share) : (ta == 255 ? 255 : std::max(ta, 255 - mr));
    return MakePixel(ch[0], ch[1], ch[2], a);
  }
};

void NineSlice::MaskedBlock(int dx, int dy, int w, int h, int sx, int sy, bool corner) const {
  const TCacheInfo& ci = corner ? cache : acEmptyCacheInfo;
  const TRect dr{dx, dy, dx + w, dy + h}, sr{sx, sy, sx + w, sy + h};
  if (painter == Painter::Normal) {
    BlendMaskedImage(dr, sr, dst, image, corner && cornersTakeParent, ci, src);
    return;
  }
  PixelRows d, s, c;
  Run r;
  if (!d.Open(dst) || !s.Open(src) || !ClipRun(dr, sr, d.width, d.height, s.width, s.height - maskOffset, r)) return;
  const bool parent = ci.Ready && c.OpenToRead(ci.Bmp);
  const MaskMix mix{painter, opacity, ci.Ready};
  for (int j = 0; j < r.h; ++j) {
    std::uint32_t* drow = d.Row(r.dy + j) + r.dx;
    const std::uint32_t* srow = s.Row(r.sy + j) + r.sx;
    const std::uint32_t* mrow = s.Row(r.sy + j + maskOffset) + r.sx;
    for (int k = 0; k < r.w; ++k) {
      if (srow[k] == kMagentaPixel) {
        // A transparent image pixel shows the background under it, or becomes transparent without one.
        const int px = ci.X + r.dx + k, py = ci.Y + r.dy + j;
        if (ci.Ready) {
          if (parent && c.Contains(px, py)) drow[k] = c.At(px, py);
        } else {
          drow[k] &= 0xFFFFFF;
        }
        continue;
      }
      drow[k] = mix.Mix(drow[k], srow[k], mrow[k]);
    }
  }
}

void NineSlice::PutBlock(int dx, int dy, int w, int h, int sx, int sy, bool corner) const {
  if (w <= 0 || h <= 0) return;
  switch (mode) {
    case CopyMode::Masked: MaskedBlock(dx, dy, w, h, sx, sy, corner); return;
    case CopyMode::Alpha:
      // The alpha painter copies its tiled sides and centre as they are; everything else is composited.
      if (painter == Painter::Alpha && !corner)
        win::BitBlt(dst->Canvas()->Handle(), dx, dy, w, h, src->Canvas()->Handle(), sx, sy, win::SRCCOPY);
      else
        BlendBitmapRectAlpha(dst, src, TRect{sx, sy, sx + w - 1, sy + h - 1}, std::uint8_t(opacity), TPoint{dx, dy});
      return;
    case CopyMode::Plain:
      if (corner) {
        // Magenta pixels are transparent: the background shows there when the corner takes it, the cache's fill
        // colour without a background (unless that is magenta too), and otherwise the target stays.
        CopyKeyedOverCache(dst, src, dx, cornersTakeParent, cache, 0xFF00FF, TRect{sx, sy, sx + w - 1, sy + h - 1}, dy);
      } else {
        win::BitBlt(dst->Canvas()->Handle(), dx, dy, w, h, src->Canvas()->Handle(), sx, sy, win::SRCCOPY);
      }
      return;
  }
}

// The pixels of a source block of w x h, a side of 1 pixel doubled so the filters can work on it; pixels outside the
// source stay as a new bitmap's.
std::vector<std::uint32_t> PiecePixels(const PixelRows& s, int sx, int sy, int w, int h) {
  const int ow = w == 1 ? 2 : w, oh = h == 1 ? 2 : h;
  std::vector<std::uint32_t> px(std::size_t(ow) * oh, 0x00FFFFFF);
  for (int j = 0; j < oh; ++j)
    for (int i = 0; i < ow; ++i) {
      const int x = sx + std::min(i, w - 1), y = sy + std::min(j, h - 1);
      if (s.Contains(x, y)) px[std::size_t(j) * ow + i] = s.At(x, y);
    }
  return px;
}

// A source block as its own 32-bit bitmap (see PiecePixels).
std::unique_ptr<TBitmap> CutPiece(const std::vector<std::uint32_t>& px, int w, int h) {
  const int ow = w == 1 ? 2 : w, oh = h == 1 ? 2 : h;
  std::unique_ptr<TBitmap> b(NewBitmap32(ow, oh));
  PixelRows o;
  if (!o.Open(b.get())) return b;
  for (int j = 0; j < oh; ++j) std::memcpy(o.Row(j), px.data() + std::size_t(j) * ow, std::size_t(ow) * 4);
  return b;
}

std::unique_ptr<TBitmap> CutPiece(const PixelRows& s, int sx, int sy, int w, int h) {
  return CutPiece(PiecePixels(s, sx, sy, w, h), w, h);
}

// Resamples a piece to w x h: the Mitchell or the given filter where the piece shrinks along one axis only, or is
// the centre, and the target is at least 2 x 2; a plain stretch otherwise.
std::unique_ptr<TBitmap> Resample(const std::vector<std::uint32_t>& px, int sw, int sh, int w, int h, bool smooth,
                                  int filter) {
  std::unique_ptr<TBitmap> out(NewBitmap32ToPaintWhole(w, h));  // the resampling writes each pixel
  std::unique_ptr<TBitmap> piece = CutPiece(px, sw, sh);
  if (smooth) {
    SmoothStretchBitmap(piece.get(), out.get(), w, filter, h);
  } else {
    win::HDC dc = out->Canvas()->Handle();
    win::SetStretchBltMode(dc, win::COLORONCOLOR);
    win::StretchBlt(dc, 0, 0, w, h, piece->Canvas()->Handle(), 0, 0, sw, sh, win::SRCCOPY);
  }
  return out;
}

// A resampled piece as painting reads it, a row at a time. A piece whose rows are all alike (one colour, or a side
// strip stretched along itself) keeps one row for all of them: most pieces are of that kind, and the pictures they
// are painted into keep the full rows anyway.
class ResampledPiece {
 public:
  explicit ResampledPiece(std::unique_ptr<TBitmap> Made) {
    if (!rows_.Open(Made.get())) return;
    const auto same = [&](int y) { return std::equal(rows_.Row(y), rows_.Row(y) + rows_.width, rows_.Row(0)); };
    int y = 1;
    while (y < rows_.height && same(y)) ++y;
    if (y < rows_.height) {
      bitmap_ = std::move(Made);
      return;
    }
    row_.assign(rows_.Row(0), rows_.Row(0) + rows_.width);
    rows_ = PixelRows{};
  }
  bool Empty() const { return !bitmap_ && row_.empty(); }
  const std::uint32_t* Row(int Y) const { return bitmap_ ? rows_.Row(Y) : row_.data(); }
  std::size_t Bytes() const { return bitmap_ ? std::size_t(rows_.width) * rows_.height * 4 : row_.size() * 4; }

 private:
  std::unique_ptr<TBitmap> bitmap_;  // a piece whose rows differ
  PixelRows rows_;
  std::vector<std::uint32_t> row_;  // the one row of a piece whose rows are all alike
};

// Resampled pieces, kept by what they are made from: the piece's own pixels, its size, the target size and the way
// of resampling. Controls repaint their frames again and again at the same sizes, and many controls share a size;
// each piece is resampled once. As the key holds the pixels themselves, an image changed in place (another skin,
// other colours) never meets a piece made from its old pixels. The whole store is dropped when it outgrows its
// budget.
class ResampledPieces {
 public:
  // A piece larger than this is not kept: see Get.
  static constexpr std::size_t kLargest = std::size_t(512) << 10;
  std::shared_ptr<const ResampledPiece> Get(const PixelRows& s, int sx, int sy, int sw, int sh, int w, int h,
                                            bool smooth, int filter) {
    Key key{PiecePixels(s, sx, sy, sw, sh), sw, sh, w, h, smooth ? filter : -1};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (auto it = pieces_.find(key); it != pieces_.end()) return it->second;
    }
    auto made = std::make_shared<const ResampledPiece>(Resample(key.pixels, sw, sh, w, h, smooth, filter));
    // A piece as large as a window's background is painted into that window's own cache, which keeps it; kept
    // here too it would only double the memory (and push out the small pieces that controls share).
    if (std::size_t(w) * h * 4 > kLargest) return made;
    const std::size_t bytes = made->Bytes() + key.pixels.size() * 4;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (bytes_ + bytes > kBudget) pieces_.clear(), bytes_ = 0;
    if (pieces_.emplace(std::move(key), made).second) bytes_ += bytes;
    return made;
  }

 private:
  static constexpr std::size_t kBudget = std::size_t(4) << 20;
  struct Key {
    std::vector<std::uint32_t> pixels;
    int sw, sh, w, h;
    int filter;  // -1: a plain stretch
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = 14695981039346656037ull;
      auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
      for (int v : {k.sw, k.sh, k.w, k.h, k.filter}) mix(static_cast<std::uint32_t>(v));
      for (std::uint32_t p : k.pixels) mix(p);
      return h;
    }
  };
  std::mutex mutex_;
  std::unordered_map<Key, std::shared_ptr<const ResampledPiece>, KeyHash> pieces_;
  std::size_t bytes_ = 0;
};

// Rows of a large stretched piece resampled at a time (of the image and of its mask each).
constexpr std::size_t kBandBytes = std::size_t(256) << 10;

ResampledPieces& Pieces() {
  static ResampledPieces* pieces = new ResampledPieces;  // lives to the end of the program, painting included
  return *pieces;
}

// Whether every pixel of the source block lies within the source and has no colour (a mask leaving the target wholly
// to the image). A block reaching outside is not: the pixels there resample as a new bitmap's white.
bool BlockWithoutColour(const PixelRows& s, int sx, int sy, int w, int h) {
  if (w <= 0 || h <= 0 || !s.Contains(sx, sy) || !s.Contains(sx + w - 1, sy + h - 1)) return false;
  for (int y = sy; y < sy + h; ++y)
    if (std::any_of(s.Row(y) + sx, s.Row(y) + sx + w, [](std::uint32_t m) { return (m & 0xFFFFFF) != 0; }))
      return false;
  return true;
}

// A row of the target through a row of the resampled image and of its mask; no mask row stands for one without
// colour, which the painters other than the blended one need not read.
// Whether no pixel of a mask row has colour (the row leaves the target wholly to the image).
bool MaskRowClear(const std::uint32_t* mrow, int cols) {
  std::uint32_t any = 0;
  int i = 0;
#ifdef __SSE2__
  __m128i acc = _mm_setzero_si128();
  for (; i + 4 <= cols; i += 4) acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mrow + i)));
  std::uint32_t lanes[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc);
  any = lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
  for (; i < cols; ++i) any |= mrow[i];
  return (any & 0xFFFFFF) == 0;
}

void MixRow(std::uint32_t* trow, const std::uint32_t* irow, const std::uint32_t* mrow, int cols, const MaskMix& mix) {
  const Painter painter = mix.painter;
  if (painter != Painter::Blended && (!mrow || MaskRowClear(mrow, cols))) {
    // A row the mask leaves wholly to the image (the common case) is the image, opaque, for both painters.
    int i = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= cols; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(trow + i),
                       _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(irow + i)), opaque));
#endif
    for (; i < cols; ++i) trow[i] = irow[i] | 0xFF000000u;
    return;
  }
  if (painter == Painter::Normal) {
    // Each channel of the image through the same channel of the mask, a row at a time; opaque.
    auto* t8 = reinterpret_cast<std::uint8_t*>(trow);
    const auto* i8 = reinterpret_cast<const std::uint8_t*>(irow);
    const auto* m8 = reinterpret_cast<const std::uint8_t*>(mrow);
    int i = 0;
#ifdef __SSE2__
    // Four pixels at a time in 16-bit lanes: t m + c (256 - m) stays below 65536.
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(256);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 16 <= cols * 4; i += 16) {
      const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t8 + i));
      const __m128i iv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(i8 + i));
      const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m8 + i));
      auto half = [&](__m128i t, __m128i c, __m128i m) {
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(t, m), _mm_mullo_epi16(c, _mm_sub_epi16(all, m)));
        return _mm_srli_epi16(v, 8);
      };
      const __m128i lo = half(_mm_unpacklo_epi8(tv, zero), _mm_unpacklo_epi8(iv, zero), _mm_unpacklo_epi8(mv, zero));
      const __m128i hi = half(_mm_unpackhi_epi8(tv, zero), _mm_unpackhi_epi8(iv, zero), _mm_unpackhi_epi8(mv, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(t8 + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; i < cols * 4; i += 4) {
      for (int k = 0; k < 3; ++k) {
        const int m = m8[i + k], c = i8[i + k];
        t8[i + k] = std::uint8_t(((t8[i + k] - c) * m + c * 256) >> 8);  // t m + c (256 - m): never negative
      }
      t8[i + 3] = 255;
    }
    return;
  }
  for (int i = 0; i < cols; ++i) {
    std::uint32_t& t = trow[i];
    const std::uint32_t iv = irow[i], mv = mrow[i];
    if (painter == Painter::Alpha) {
      const int m = ByteOf(mv, 2);
      if (m == 0)
        t = (iv & 0xFFFFFF) | 0xFF000000u;
      else if (m != 255)
        t = mix.Mix(t, iv, mv);
    } else {
      t = mix.Mix(t, iv, mv);
    }
  }
}

void NineSlice::PutStretched(const Piece& p) const {
  if (p.dw <= 0 || p.dh <= 0 || p.sw <= 0 || p.sh <= 0) return;
  if (mode == CopyMode::Plain) {
    win::StretchBlt(dst->Canvas()->Handle(), p.dx, p.dy, p.dw, p.dh, src->Canvas()->Handle(), p.sx, p.sy, p.sw, p.sh,
                    win::SRCCOPY);
    return;
  }
  if (mode == CopyMode::Alpha) {
    std::unique_ptr<TBitmap> piece;
    PixelRows s;
    if (!s.Open(src)) return;
    piece = CutPiece(s, p.sx, p.sy, p.sw, p.sh);
    BlendStretchedBitmapRect(dst, p.dx, p.dy, std::uint8_t(opacity), p.sh, p.sw, 0, 0, piece.get(), p.dh, p.dw);
    return;
  }
  // Masked: image and mask resampled apart, then mixed through the resampled mask.
  PixelRows d, s;
  if (!d.Open(dst) || !s.Open(src) || d.width < 2 || d.height < 2 || p.dx < 0 || p.dy < 0) return;
  const int maskRow = p.sy + image.Height;  // the stretched pieces find their mask one frame height below
  if (p.centre && p.sw == 1 && p.sh == 1) {
    if (!s.Contains(p.sx, maskRow)) return;
    const std::uint32_t colour = s.At(p.sx, p.sy), m = s.At(p.sx, maskRow);
    const int mr = ByteOf(m, 2);
    if (mr == 255) return;
    for (int y = p.dy; y < std::min(d.height, p.dy + p.dh); ++y)
      for (int x = p.dx; x < std::min(d.width, p.dx + p.dw); ++x) {
        std::uint32_t& t = d.At(x, y);
        if (mr == 0)
          t = (colour & 0xFFFFFF) | 0xFF000000u;
        else
          t = Mix3(t, colour, mr, 256 - mr, ByteOf(t, 3));
      }
    return;
  }
  const bool shrinkOneAxis = (p.sw > p.dw && p.sh == p.dh) || (p.sw == p.dw && p.sh > p.dh);
  const bool smooth = (shrinkOneAxis || p.centre) && p.dw > 1 && p.dh > 1;
  const int maskFilter = painter == Painter::Normal ? 6 : 2;
  const MaskMix mix{painter, opacity, false};
  const int rows = std::min(p.dh, d.height - p.dy), cols = std::min(p.dw, d.width - p.dx);
  // A mask without colour (the piece wholly image, the common case) resamples to rows without colour, whose mix
  // only reads that colour: those rows are given instead of made. The painters other than the blended one need not
  // read them at all.
  const bool maskClear = BlockWithoutColour(s, p.sx, maskRow, p.sw, p.sh);
  const bool blended = painter == Painter::Blended;
  const std::vector<std::uint32_t> clearRow(maskClear && blended ? std::size_t(std::max(cols, 0)) : 0, 0);
  const std::uint32_t* const clearMaskRow = blended ? clearRow.data() : nullptr;
  if (smooth && std::size_t(p.dw) * p.dh * 4 > ResampledPieces::kLargest) {
    // As large as a window's background (a scroll box's centre): resampled and mixed a band of rows at a time, the
    // same pixels without holding two window-sized pictures for one paint.
    const std::unique_ptr<TBitmap> imgPiece = CutPiece(s, p.sx, p.sy, p.sw, p.sh);
    if (imgPiece->Width() != p.dw || imgPiece->Height() != p.dh) {
      const int band = std::max(1, int(kBandBytes / (std::size_t(p.dw) * 4)));
      const SmoothStretch imgStretch(imgPiece.get(), p.dw, 6, p.dh);
      const std::optional<SmoothStretch> mskStretch =
          maskClear
              ? std::nullopt
              : std::make_optional<SmoothStretch>(CutPiece(s, p.sx, maskRow, p.sw, p.sh).get(), p.dw, maskFilter, p.dh);
      std::unique_ptr<TBitmap> img(NewBitmap32(0, 0)), msk(NewBitmap32(0, 0));
      for (int first = 0; first < rows; first += band) {
        const int n = std::min(band, rows - first);
        imgStretch.Rows(img.get(), first, n);
        if (mskStretch) mskStretch->Rows(msk.get(), first, n);
        PixelRows ir, mr;
        if (!ir.Open(img.get()) || (!maskClear && !mr.Open(msk.get()))) return;
        for (int j = 0; j < n; ++j)
          MixRow(d.Row(p.dy + first + j) + p.dx, ir.Row(j), maskClear ? clearMaskRow : mr.Row(j), cols, mix);
      }
      return;
    }
  }
  const auto img = Pieces().Get(s, p.sx, p.sy, p.sw, p.sh, p.dw, p.dh, smooth, 6);
  if (img->Empty()) return;
  if (maskClear) {
    for (int j = 0; j < rows; ++j) MixRow(d.Row(p.dy + j) + p.dx, img->Row(j), clearMaskRow, cols, mix);
    return;
  }
  const auto msk = Pieces().Get(s, p.sx, maskRow, p.sw, p.sh, p.dw, p.dh, smooth, maskFilter);
  if (msk->Empty()) return;
  for (int j = 0; j < rows; ++j) MixRow(d.Row(p.dy + j) + p.dx, img->Row(j), msk->Row(j), cols, mix);
}

// Lays whole tiles of length len from start while one still ends before far, then the leading part of one more.
// Deliberate: a piece of no length (borders that meet) lays nothing, as its stretched form does; its "leading part"
// would be the pixels after it, the far corner and the next frame, spread over the whole strip.
template <class F>
void TileAlong(int start, int far, int len, F put) {
  if (len <= 0) return;
  int pos = start;
  for (; pos + len <= far; pos += len) put(pos, len);
  if (pos < far) put(pos, far - pos);
}

void NineSlice::Paint(const Piece& p) const {
  if (p.corner) {
    PutBlock(p.dx, p.dy, p.sw, p.sh, p.sx, p.sy, true);
    return;
  }
  if (p.dw <= 0 || p.dh <= 0) return;
  if (stretch) {
    PutStretched(p);
    return;
  }
  // Tiled: along the strip (or row by row over the centre), the last tile cut.
  TileAlong(p.dy, p.dy + p.dh, p.sh, [&](int y, int h) {
    TileAlong(p.dx, p.dx + p.dw, p.sw, [&](int x, int w) { PutBlock(x, y, w, h, p.sx, p.sy, false); });
  });
}

// Where an image goes in a target of w x h: its borders (those wider than the target give up half the excess each,
// the right and bottom ones the odd pixel), the frame of its state and the size of its centre in the image. None
// where the borders leave the image no centre.
struct SliceLayout {
  int wl, wt, wr, wb;
  int state;   // the frame painted
  int cw, ch;  // the centre's size in the image
  int x0, y0;  // the frame's top-left in the source
};

std::optional<SliceLayout> LayOut(const TsMaskData& M, int w, int h, int State) {
  SliceLayout l{M.WL, M.WT, M.WR, M.WB, 0, 0, 0, 0, 0};
  auto fit = [](int& a, int& b, int size) {
    if (size >= a + b) return;
    const int over = a + b - size, half = over / 2;
    a = std::max(0, a - half);
    b = std::max(0, b - half - over % 2);
  };
  fit(l.wl, l.wr, w);
  fit(l.wt, l.wb, h);
  l.state = State < M.ImageCount ? std::max(State, 0) : M.ImageCount - 1;
  l.cw = M.Width - l.wl - l.wr, l.ch = M.Height - l.wt - l.wb;
  if (l.cw < 0 || l.ch < 0) return std::nullopt;
  l.x0 = M.R.left + l.state * M.Width, l.y0 = M.R.top;
  return l;
}

void PaintNineSlice(Painter painter, TBitmap* Bmp, const TRect& D, const TCacheInfo& CacheInfo, bool UpdateCorners,
                    int State, const TsMaskData& M, int Opacity, const TRect* Margins) {
  if (!Bmp || (State == 0 && (M.DrawMode & 2))) return;
  const int w = D.right - D.left, h = D.bottom - D.top;
  // Deliberate: an image without frames is left out too: its "last frame" would lie left of the image.
  if (w < 2 || h < 2 || !M.Manager || M.ImageCount <= 0) return;
  const bool stretch = M.DrawMode & 1;
  if (stretch) win::SetStretchBltMode(Bmp->Canvas()->Handle(), win::COLORONCOLOR);
  const std::optional<SliceLayout> layout = LayOut(M, w, h, State);
  if (!layout) return;
  const auto [wl, wt, wr, wb, state, cw, ch, x0, y0] = *layout;
  TBitmap* src = SkinImageSource(M);
  if (!src || src->Empty()) return;
  const CopyMode mode = M.MaskType != 0 ? CopyMode::Masked : ((M.DrawMode & 16) ? CopyMode::Alpha : CopyMode::Plain);
  const bool keyedCorners = (M.Cfg & 3) != 0;
  const bool takeParent = painter == Painter::Normal ? UpdateCorners && keyedCorners : true;
  const NineSlice ns{painter, mode, Bmp, src, M, CacheInfo, takeParent, stretch, Opacity, (M.R.bottom - M.R.top) / 2};
  // The blended painter keeps only the outer part of each side strip.
  int ml = wl, mt = wt, mr = wr, mb = wb;
  if (Margins) {
    ml = std::min<int>(wl, Margins->left);
    mt = std::min<int>(wt, Margins->top);
    mr = std::min<int>(wr, Margins->right);
    mb = std::min<int>(wb, Margins->bottom);
  }
  const Piece pieces[] = {
      {x0, y0, wl, wt, D.left, D.top, wl, wt, true, false},
      {x0, y0 + wt, ml, ch, D.left, D.top + wt, ml, h - wt - wb, false, false},
      {x0 + wl, y0, cw, mt, D.left + wl, D.top, w - wl - wr, mt, false, false},
      {x0, y0 + M.Height - wb, wl, wb, D.left, D.bottom - wb, wl, wb, true, false},
      {x0 + wl, y0 + M.Height - mb, cw, mb, D.left + wl, D.bottom - mb, w - wl - wr, mb, false, false},
      {x0 + wl + cw, y0 + M.Height - wb, wr, wb, D.right - wr, D.bottom - wb, wr, wb, true, false},
      {x0 + wl + cw, y0, wr, wt, D.right - wr, D.top, wr, wt, true, false},
      {x0 + wl + cw + wr - mr, y0 + wt, mr, ch, D.right - mr, D.top + wt, mr, h - wt - wb, false, false},
  };
  for (const Piece& p : pieces) ns.Paint(p);
  const bool centre = (M.DrawMode & 4) && !(painter == Painter::Blended && mode == CopyMode::Masked);
  if (centre) ns.Paint(Piece{x0 + wl, y0 + wt, cw, ch, D.left + wl, D.top + wt, w - wl - wr, h - wt - wb, false, true});
}

}  // namespace

void PaintSkinImage(TBitmap* Bmp, const TRect& D, const TCacheInfo& CacheInfo, bool UpdateCorners, int State,
                    const TsMaskData& MaskData) {
  PaintNineSlice(Painter::Normal, Bmp, D, CacheInfo, UpdateCorners, State, MaskData, 255, nullptr);
}

TRect OpaqueCentre(TBitmap* Bmp, const TRect& D, int State, const TsMaskData& MaskData) {
  const TsMaskData& M = MaskData;
  const int w = D.right - D.left, h = D.bottom - D.top;
  // As PaintNineSlice paints it with the normal painter: a masked image stretched, its centre painted.
  if (!Bmp || Bmp->Width() < 2 || Bmp->Height() < 2 || (State == 0 && (M.DrawMode & 2)) || w < 2 || h < 2 ||
      !M.Manager || M.ImageCount <= 0 || M.MaskType == 0 || !(M.DrawMode & 1) || !(M.DrawMode & 4))
    return TRect{};
  const std::optional<SliceLayout> l = LayOut(M, w, h, State);
  if (!l || l->cw <= 0 || l->ch <= 0) return TRect{};
  const TRect centre{D.left + l->wl, D.top + l->wt, std::min(D.right - l->wr, Bmp->Width()),
                     std::min(D.bottom - l->wb, Bmp->Height())};
  PixelRows s;
  if (centre.left < 0 || centre.top < 0 || centre.left >= centre.right || centre.top >= centre.bottom ||
      !s.OpenToRead(SkinImageSource(M)) ||
      !BlockWithoutColour(s, l->x0 + l->wl, l->y0 + l->wt + M.Height, l->cw, l->ch))
    return TRect{};
  return centre;
}

void PaintSkinImageAlpha(TBitmap* Bmp, const TRect& D, const TCacheInfo& CacheInfo, int State,
                         const TsMaskData& MaskData) {
  PaintNineSlice(Painter::Alpha, Bmp, D, CacheInfo, true, State, MaskData, 255, nullptr);
}

void PaintSkinImageBlended(TBitmap* Bmp, const TRect& D, const TCacheInfo& CacheInfo, std::uint8_t Opacity,
                           const TRect& Margins, int State, const TsMaskData& MaskData) {
  PaintNineSlice(Painter::Blended, Bmp, D, CacheInfo, true, State, MaskData, Opacity, &Margins);
}

// ---- Glyphs --------------------------------------------------------------------------------------------------------

namespace {

// One frame (fx, fy, w x h in s) onto d at (px, py); the mask, if any, lies maskOffset rows below the frame.
void BlendGlyphFrame(const PixelRows& d, const PixelRows& s, int px, int py, int fx, int fy, int w, int h,
                     const TsMaskData& m, int maskOffset, int Mode) {
  for (int j = 0; j < h; ++j) {
    const int ty = py + j, sy = fy + j;
    if (ty < 0 || ty >= d.height || sy < 0 || sy >= s.height) continue;
    for (int i = 0; i < w; ++i) {
      const int tx = px + i, sx = fx + i;
      if (tx < 0 || tx >= d.width || sx < 0 || sx >= s.width) continue;
      std::uint32_t& t = d.At(tx, ty);
      const std::uint32_t iv = s.At(sx, sy);
      if (m.MaskType != 0) {
        if (!s.Contains(sx, sy + maskOffset)) continue;
        const std::uint32_t mv = s.At(sx, sy + maskOffset);
        const int mr = ByteOf(mv, 2);
        int ch[3] = {ByteOf(t, 0), ByteOf(t, 1), ByteOf(t, 2)};
        if (iv != kMagentaPixel && mr != 255)
          for (int k = 0; k < 3; ++k) {
            const int mk = Mode == 1 ? ByteOf(mv, k) : std::min(ByteOf(mv, k) + 100, 255), c = ByteOf(iv, k);
            ch[k] = ((ch[k] - c) * mk + c * 256) / 256;
          }
        const int a = ByteOf(t, 3);
        t = MakePixel(ch[0], ch[1], ch[2], a + (255 - a) * (255 - mr) / 256);
      } else {
        const int sa = ByteOf(iv, 3);
        const int tr = Mode == 1 ? 255 - sa : std::min(255 - sa + 100, 255);
        int ch[3];
        for (int k = 0; k < 3; ++k) {
          const int c = ByteOf(iv, k);
          ch[k] = c - (tr * (c - ByteOf(t, k)) + 255) / 256;
        }
        const int a = ByteOf(t, 3);
        t = MakePixel(ch[0], ch[1], ch[2], a + (255 - a) * sa / 256);
      }
    }
  }
}

}  // namespace

void PaintSkinGlyph(TBitmap* Bmp, const TPoint& P, int State, const TCacheInfo& CacheInfo, const TsMaskData& MaskData,
                    int Mode) {
  const TsMaskData& m = MaskData;
  if (!Bmp || m.ImageCount <= 0 || m.Width <= 0 || m.Height <= 0) return;
  const int state = State < m.ImageCount ? std::max(State, 0) : m.ImageCount - 1;
  // A negative position cuts the frame's leading columns and rows.
  const int skipX = std::max<int>(0, -P.x), skipY = std::max<int>(0, -P.y);
  const int px = std::max<int>(0, P.x), py = std::max<int>(0, P.y);
  const int fx = m.R.left + state * m.Width + skipX, fy = m.R.top + skipY;
  const int w = m.Width - skipX, h = m.Height - skipY;
  if (w <= 0 || h <= 0) return;
  const int maskOffset = (m.R.bottom - m.R.top) / (std::max<int>(m.MaskType, 0) + 1);
  TBitmap* src = m.Bmp;
  if (src) {
    if (src->Width() < m.R.right || src->Height() < m.R.bottom) return;
  } else {
    if (!m.Manager) return;
    src = SkinImageSource(m);
  }
  PixelRows d, s;
  if (!d.Open(Bmp) || !s.Open(src)) return;
  const bool alpha = m.DrawMode & 16;
  if (m.Bmp || m.MaskType != 0) {
    if (m.MaskType != 0 || alpha)
      BlendGlyphFrame(d, s, px, py, fx, fy, w, h, m, maskOffset, Mode);
    else
      BlendBitmapRectKeyed(Bmp, px, py, kMagentaPixel, Mode == 1 ? 0 : 180, TRect{fx, fy, fx + w - 1, fy + h - 1}, src);
    return;
  }
  const TRect frame{fx, fy, fx + w - 1, fy + h - 1};  // Right and Bottom inclusive
  if (alpha)
    BlendBitmapRectAlpha(Bmp, src, frame, Mode == 1 ? 255 : 127, TPoint{px, py});
  else if (Mode == 1)
    CopyKeyedOverCache(Bmp, src, px, true, CacheInfo, 0xFF00FF, frame, py);
  else
    BlendBitmapRectKeyed(Bmp, px, py, kMagentaPixel, 127, frame, src);
}

void CopyMaskedTile(TBitmap* Dst, const TRect& DstRect, const TPoint& Src, const TsMaskData& Image,
                    const TCacheInfo& CacheInfo) {
  PixelRows d, s, c;
  TBitmap* srcBmp = SkinImageSource(Image);
  if (!d.Open(Dst) || !s.Open(srcBmp)) return;
  const int maskOffset = (Image.R.bottom - Image.R.top) / 2;
  Run r;
  const TRect sr{Src.x, Src.y, Src.x + (DstRect.right - DstRect.left), Src.y + (DstRect.bottom - DstRect.top)};
  if (!ClipRun(DstRect, sr, d.width, d.height, s.width, s.height - maskOffset, r)) return;
  const bool parent = CacheInfo.Ready && c.OpenToRead(CacheInfo.Bmp);
  // Deliberate: only a cache not ready fills: a ready one is made with the magenta FillColor (BitmapToCacheInfo), which
  // is never filled, so past its bitmap the target keeps its pixels whichever colour the record carries.
  const bool fill = !CacheInfo.Ready && (CacheInfo.FillColor & 0xFFFFFF) != 0xFF00FF;
  const std::uint32_t fillPixel = SwapRedBlue(std::uint32_t(CacheInfo.FillColor) & 0xFFFFFF) | 0xFF000000u;
  for (int j = 0; j < r.h; ++j)
    for (int i = 0; i < r.w; ++i) {
      std::uint32_t& t = d.At(r.dx + i, r.dy + j);
      const std::uint32_t iv = s.At(r.sx + i, r.sy + j), mv = s.At(r.sx + i, r.sy + j + maskOffset);
      if (iv == kMagentaPixel) {
        const int px = CacheInfo.X + r.dx + i, py = CacheInfo.Y + r.dy + j;
        if (parent && c.Contains(px, py))
          t = c.At(px, py);
        else if (fill)
          t = fillPixel;
        continue;
      }
      int ch[3];
      for (int k = 0; k < 3; ++k) {
        const int mk = ByteOf(mv, k), v = ByteOf(iv, k);
        ch[k] = ((ByteOf(t, k) - v) * mk + v * 256) / 256;
      }
      t = MakePixel(ch[0], ch[1], ch[2], ByteOf(t, 3));
    }
}

}  // namespace skin
