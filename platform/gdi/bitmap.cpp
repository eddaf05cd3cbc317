// Bitmaps: DIB sections of every depth, device-dependent and monochrome bitmaps, conversion to and from the
// 32-bit working format, and the platform's bitmap calls.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/gdi/bitmap_format.h"
#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

void* MapLargePageStorage(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t mapped = (bytes + page - 1) / page * page;
  // Mapped with a large page's room to spare, and the spare parts before and after the aligned storage given back.
  void* raw = mmap(nullptr, mapped + kLargePageStorage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = (start + kLargePageStorage - 1) / kLargePageStorage * kLargePageStorage;
  if (aligned > start) munmap(raw, aligned - start);
  if (const std::size_t after = start + kLargePageStorage - aligned; after > 0)
    munmap(reinterpret_cast<void*>(aligned + mapped), after);
  madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void UnmapLargePageStorage(void* p, std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  munmap(p, (bytes + page - 1) / page * page);
}

namespace {

constexpr std::size_t kMaxBitmapBytes = std::size_t(1) << 29;  // refuses absurd sizes instead of failing later

// Expands a masked channel to 8 bits; contracts it back exactly.
int Expand(std::uint32_t v, DWORD mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t c = (v & mask) >> shift;
  if (bits >= 8) return static_cast<int>(c >> (bits - 8));
  int out = 0;  // repeat the bits so full scale maps to 255
  for (int have = 0; have < 8; have += bits) out = (out << bits) | int(c);
  return out >> (((8 + bits - 1) / bits) * bits - 8);
}
std::uint32_t Contract(int v8, DWORD mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint32_t c = bits >= 8 ? std::uint32_t(v8) << (bits - 8) : std::uint32_t(v8) >> (8 - bits);
  return (c << shift) & mask;
}

std::uint32_t QuadPixel(const RGBQUAD& q) {
  return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Nearest colour-table index, remembering answers for the pixels of one conversion.
class NearestIndex {
 public:
  explicit NearestIndex(const std::vector<RGBQUAD>& table) : table_(table) {}
  int operator()(std::uint32_t pixel) {
    pixel &= 0xFFFFFF;
    auto it = cache_.find(pixel);
    if (it != cache_.end()) return it->second;
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    int best = 0, bestDist = INT32_MAX;
    for (std::size_t i = 0; i < table_.size() && bestDist; ++i) {
      const int dr = r - table_[i].rgbRed, dg = g - table_[i].rgbGreen, db = b - table_[i].rgbBlue;
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDist) bestDist = d, best = static_cast<int>(i);
    }
    return cache_[pixel] = best;
  }

 private:
  const std::vector<RGBQUAD>& table_;
  std::unordered_map<std::uint32_t, int> cache_;
};

// Storage of deleted bitmaps, kept for the next ones: painting makes and drops work bitmaps of the same few sizes
// all the time, and fresh memory costs the system a page fault on each page's first touch. Small storage comes
// cheaply from the allocator and is not kept; the oldest storage goes first when the pool is full. Storage as large
// as a window's picture is kept only while the thread paints: a window's caches are built one after another when it
// first shows (each built whole and then stored compact), and the next takes the last one's memory instead of
// thousands of fresh pages; kept beyond that it would be memory held for nothing, so it goes when the thread waits.
constexpr std::size_t kLargestPooled = std::size_t(2) << 20;  // larger storage is kept only while painting
std::atomic<std::size_t> owedBytes{0};  // freed by GiveBack's callers since the heap was last trimmed

// Gives the system advice on the whole pages within bytes [first, last) of storage v.
void AdvisePages(BitmapStorage& v, std::size_t first, std::size_t last, int advice) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(v.data());
  const auto from = (base + first + page - 1) / page * page, to = (base + last) / page * page;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, advice);
}

// Fresh storage of this size and more is made present at once: one call instead of a page fault per page.
constexpr std::size_t kPopulated = std::size_t(256) << 10;

void MakePresent(BitmapStorage& v) {
#ifdef MADV_POPULATE_WRITE
  AdvisePages(v, 0, v.size(), MADV_POPULATE_WRITE);
#endif
}

class StoragePool {
 public:
  // Storage with room for n bytes (its contents are left over from before), or none. `newPixels`, for a caller that
  // fills the storage, tells whether its first n bytes hold a new 32-bit bitmap's pixels already (made ready on
  // another thread); only such a caller waits for large storage still being made ready. A caller that writes over
  // the whole storage does not wait for a fill it does not need.
  BitmapStorage Take(std::size_t n, bool* newPixels = nullptr) {
    if (newPixels) *newPixels = false;
    if (n < kSmallest) return {};
    std::unique_lock<std::mutex> lock(mutex_);
    const bool large = n > kLargestPooled;
    auto& list = large ? large_ : kept_;
    // Large storage serves a large picture of any size, a smaller one without holding the difference.
    auto it = Fitting(list, n, large ? SIZE_MAX : 2 * n);
    while (newPixels && large && it == list.end() && RefillServes(n)) {
      refilled_.wait(lock);
      it = Fitting(list, n, SIZE_MAX);
    }
    if (it == list.end()) return {};
    Kept k = std::move(*it);
    list.erase(it);
    if (large)  // the pages past the picture go back to the system (read as zeros if touched again)
      AdvisePages(k.v, n, k.v.capacity(), MADV_DONTNEED);
    else
      bytes_ -= k.v.capacity();
    if (newPixels) *newPixels = k.filled >= n;
    return std::move(k.v);
  }
  // Storage a bitmap no longer needs. Large storage is made to hold a new bitmap's pixels again on another thread
  // before it is kept: the next window-sized bitmap then neither fills it nor, mostly, waits for it.
  void Give(BitmapStorage&& v) {
    if (v.capacity() <= kLargestPooled) return Keep(std::move(v), 0);
    const std::size_t capacity = v.capacity();
    FillElsewhere(capacity, [held = std::make_shared<BitmapStorage>(std::move(v))] { return std::move(*held); });
  }
  // Storage that `make` gives (of `capacity` bytes) made to hold a new 32-bit bitmap's pixels on another thread, then
  // kept; a bitmap that fills its storage waits for it meanwhile rather than taking fresh pages. Without a thread to
  // spare it is done here. Storage done after the large storage was dropped (the thread waited) is not kept: it is
  // freed.
  void FillElsewhere(std::size_t capacity, std::function<BitmapStorage()> make) {
    std::uint64_t drops = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      refilling_.push_back(capacity);
      drops = drops_;
    }
    auto fill = [this, capacity, drops, make = std::move(make)] {
      BitmapStorage v;
      try {
        v = make();
        std::fill_n(reinterpret_cast<std::uint32_t*>(v.data()), v.size() / 4, kNewBitmapPixel);
      } catch (const std::bad_alloc&) {
        // No memory now: a bitmap finds out for itself when it is made.
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      if (const auto it = std::find(refilling_.begin(), refilling_.end(), capacity); it != refilling_.end())
        refilling_.erase(it);
      refilled_.notify_all();
      if (drops != drops_) {
        // Storage mapped on its own goes back to the system as it is freed; the heap's needs a trim.
        if (v.capacity() < kLargePageStorage) GiveBack(v.capacity());
        return;
      }
      const std::size_t filled = v.size() / 4 * 4;
      KeepLocked(std::move(v), filled);
    };
    try {
      std::thread(fill).detach();
    } catch (const std::system_error&) {
      fill();
    }
  }
  // Keeps storage whose first `filled` bytes hold a new 32-bit bitmap's pixels.
  void Keep(BitmapStorage&& v, std::size_t filled) {
    const std::lock_guard<std::mutex> lock(mutex_);
    KeepLocked(std::move(v), filled);
  }

  // The large storage goes back to the system (mapped on its own, it leaves nothing in the heap), and so does what
  // is being filled as it is done.
  void DropLarge() {
    std::deque<Kept> dropped;
    const std::lock_guard<std::mutex> lock(mutex_);
    ++drops_;
    dropped.swap(large_);
  }
  std::size_t LargeBytes() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return Bytes(large_);
  }

 private:
  // Keep with the lock held.
  void KeepLocked(BitmapStorage&& v, std::size_t filled) {
    const std::size_t n = v.capacity();
    if (n < kSmallest) return;
    if (n > kLargestPooled) {
      if (large_.size() == kLargeKept) large_.pop_front();
      large_.push_back(Kept{std::move(v), filled});
      return;
    }
    while (!kept_.empty() && bytes_ + n > kBudget) {
      bytes_ -= kept_.front().v.capacity();
      kept_.pop_front();
    }
    bytes_ += n;
    kept_.push_back(Kept{std::move(v), filled});
  }
  struct Kept {
    BitmapStorage v;
    std::size_t filled;  // leading bytes that hold a new 32-bit bitmap's pixels
  };
  static std::size_t Bytes(const std::deque<Kept>& list) {
    std::size_t bytes = 0;
    for (const auto& k : list) bytes += k.v.capacity();
    return bytes;
  }
  // The smallest kept storage with room for n bytes and at most `most`.
  static std::deque<Kept>::iterator Fitting(std::deque<Kept>& list, std::size_t n, std::size_t most) {
    auto best = list.end();
    for (auto it = list.begin(); it != list.end(); ++it) {
      const std::size_t c = it->v.capacity();
      if (c >= n && c <= most && (best == list.end() || c < best->v.capacity())) best = it;
    }
    return best;
  }
  // Whether storage being made ready has room for n bytes. The lock is held.
  bool RefillServes(std::size_t n) const {
    return std::any_of(refilling_.begin(), refilling_.end(), [n](std::size_t c) { return c >= n; });
  }

  static constexpr std::size_t kSmallest = std::size_t(64) << 10;
  static constexpr std::size_t kBudget = std::size_t(8) << 20;
  static constexpr std::size_t kLargeKept = 2;
  std::mutex mutex_;
  std::condition_variable refilled_;
  std::deque<Kept> kept_, large_;
  std::vector<std::size_t> refilling_;  // capacities of large storage being made ready
  std::uint64_t drops_ = 0;             // times the large storage was dropped
  std::size_t bytes_ = 0;
};

StoragePool& Pool() {
  static auto* pool = new StoragePool;  // lives to the end of the process: bitmaps may be deleted at exit
  return *pool;
}

}  // namespace

// Compact storage is not kept: sized to the rows a picture had alike, it hardly fits another bitmap, and kept it
// would fill the pool with memory held for nothing (each new size of a window's control caches leaves one).
BitmapObject::~BitmapObject() {
  if (!Compact()) Pool().Give(std::move(storage));
}

bool BitmapObject::CompactRows() {
  if (bitCount != 32 || Compact() || height < 2) return false;
  const BitmapObject& self = *this;
  const std::size_t rowBytes = std::size_t(width) * 4;
  // Each row compared once: the map numbers the runs as it goes, the first row of a run is the one kept. Once more
  // than three quarters of the rows are kept, the rest need not be compared.
  std::vector<std::int32_t> map(static_cast<std::size_t>(height));
  for (int y = 1; y < height; ++y) {
    map[std::size_t(y)] = map[std::size_t(y) - 1] + (std::memcmp(self.Row(y - 1), self.Row(y), rowBytes) != 0);
    if ((std::size_t(map[std::size_t(y)]) + 1) * 4 > std::size_t(height) * 3) return false;
  }
  const std::size_t kept = std::size_t(map.back()) + 1;
  BitmapStorage rows(kept * stride);
  for (int y = 0; y < height; ++y)
    if (y == 0 || map[std::size_t(y)] != map[std::size_t(y) - 1])
      std::memcpy(rows.data() + std::size_t(map[std::size_t(y)]) * stride, self.Row(y), rowBytes);
  // The whole storage leaves the bitmap: keeping it is what this saves. Storage of a window-sized picture serves
  // the next cache built before the thread waits; any other goes back to the system.
  BitmapStorage whole = std::exchange(storage, std::move(rows));
  rowMap = std::move(map);
  BitmapStorage().swap(retired_), std::vector<std::int32_t>().swap(retiredMap_);
  if (whole.capacity() > kLargestPooled)
    Pool().Give(std::move(whole));
  else
    GiveBack(whole.capacity());  // freed as it goes out of scope
  return true;
}

void GiveBack(std::size_t freedBytes) { owedBytes += freedBytes; }

std::size_t HeldLargeBytes() { return Pool().LargeBytes(); }

// Trimming walks the whole heap and gives back every free page on it: after a burst of painting (a change of look
// drops every window's caches) that costs the waiting thread tens of milliseconds just when it would sleep, and on
// the main thread it holds whatever woke it (a socket's reply, a timer). One trim at a time runs on a thread of its
// own instead; what is freed meanwhile waits for the next wait.
namespace {
void TrimHeapElsewhere(std::size_t owed) {
  static std::atomic<bool> trimming{false};
  if (trimming.exchange(true)) {
    owedBytes += owed;
    return;
  }
  auto trim = [] {
    malloc_trim(0);
    trimming = false;
  };
  try {
    std::thread(trim).detach();
  } catch (const std::system_error&) {
    trim();
  }
}
}  // namespace

void ReleaseHeldMemory() {
  Pool().DropLarge();
  if (const std::size_t owed = owedBytes.exchange(0); owed >= (std::size_t(1) << 20)) TrimHeapElsewhere(owed);
}

void BitmapObject::StoreWhole() {
  if (!Compact()) return;
  BitmapStorage whole = Pool().Take(stride * height);
  whole.resize(stride * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(whole.data() + std::size_t(topDown ? y : height - 1 - y) * stride,
                storage.data() + std::size_t(rowMap[std::size_t(y)]) * stride, stride);
  retired_ = std::exchange(storage, std::move(whole));
  retiredMap_ = std::exchange(rowMap, {});
}

bool BitmapObject::OwnsRows(int first, int last) const {
  if (!Compact()) return true;
  first = std::max(first, 0), last = std::min(last, height);
  for (int y = first; y < last; ++y) {
    const std::int32_t r = rowMap[std::size_t(y)];
    if ((y > 0 && rowMap[std::size_t(y) - 1] == r) || (y + 1 < height && rowMap[std::size_t(y) + 1] == r)) return false;
  }
  return true;
}

Surface BitmapObject::View() {
  const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(stride);
  if (Compact()) return Surface{width, height, storage.data(), s, rowMap.data()};
  return Surface{width, height, Row(0), topDown ? s : -s};
}

void ReadBitmapPixels(const BitmapObject& b, std::uint32_t* out, int first, int rows) {
  const int bpp = b.bitCount;
  const int end = rows < 0 ? b.height : std::min(b.height, first + rows);
  for (int y = std::max(0, first); y < end; ++y) {
    const std::uint8_t* row = b.Row(y);
    std::uint32_t* o = out + std::size_t(y - first) * b.width;
    switch (bpp) {
      case 32: std::memcpy(o, row, std::size_t(b.width) * 4); break;
      case 24:
        for (int x = 0; x < b.width; ++x, row += 3) o[x] = row[0] | (row[1] << 8) | (row[2] << 16);
        break;
      case 16:
        for (int x = 0; x < b.width; ++x) {
          const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
          o[x] = (Expand(v, b.masks[0]) << 16) | (Expand(v, b.masks[1]) << 8) | Expand(v, b.masks[2]);
        }
        break;
      default: {  // 1, 4, 8 bits through the colour table
        const int perByte = 8 / bpp, mask = (1 << bpp) - 1;
        for (int x = 0; x < b.width; ++x) {
          const int shift = 8 - bpp * (x % perByte + 1);
          const std::size_t idx = (row[x / perByte] >> shift) & mask;
          o[x] = idx < b.colors.size() ? QuadPixel(b.colors[idx]) : 0;
        }
      }
    }
  }
}

void WriteBitmapPixels(BitmapObject& b, const std::uint32_t* in, int first, int rows) {
  const int bpp = b.bitCount;
  NearestIndex nearest(b.colors);
  const int end = rows < 0 ? b.height : std::min(b.height, first + rows);
  for (int y = std::max(0, first); y < end; ++y) {
    std::uint8_t* row = b.Row(y);
    const std::uint32_t* p = in + std::size_t(y - first) * b.width;
    switch (bpp) {
      case 32: std::memcpy(row, p, std::size_t(b.width) * 4); break;
      case 24:
        for (int x = 0; x < b.width; ++x, row += 3)
          row[0] = p[x] & 0xFF, row[1] = (p[x] >> 8) & 0xFF, row[2] = (p[x] >> 16) & 0xFF;
        break;
      case 16:
        for (int x = 0; x < b.width; ++x) {
          const std::uint32_t v = Contract((p[x] >> 16) & 0xFF, b.masks[0]) | Contract((p[x] >> 8) & 0xFF, b.masks[1]) |
                                  Contract(p[x] & 0xFF, b.masks[2]);
          row[2 * x] = v & 0xFF, row[2 * x + 1] = (v >> 8) & 0xFF;
        }
        break;
      default: {
        const int perByte = 8 / bpp, mask = (1 << bpp) - 1;
        for (int x = 0; x < b.width; ++x) {
          const int shift = 8 - bpp * (x % perByte + 1);
          std::uint8_t& byte = row[x / perByte];
          byte = static_cast<std::uint8_t>((byte & ~(mask << shift)) | ((nearest(p[x]) & mask) << shift));
        }
      }
    }
  }
}

std::vector<RGBQUAD> DefaultColorTable(int bitCount) {
  std::vector<RGBQUAD> t;
  auto add = [&](int r, int g, int b) { t.push_back(RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}); };
  if (bitCount == 1) {
    add(0, 0, 0), add(255, 255, 255);
  } else if (bitCount == 4) {
    static constexpr int vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : vga) add(c[0], c[1], c[2]);
  } else if (bitCount == 8) {
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    for (int i = 0; i < 40; ++i) add(i * 255 / 39, i * 255 / 39, i * 255 / 39);
  }
  return t;
}

bool DescribeDib(const BITMAPINFO* bmi, UINT usage, const DC* dc, BitmapObject& b) {
  if (!bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  const int bpp = h.biBitCount;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return false;
  b.width = h.biWidth;
  b.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  b.topDown = h.biHeight < 0;
  b.bitCount = bpp;
  b.dib = true;
  b.stride = ((std::size_t(b.width) * bpp + 31) / 32) * 4;
  if (b.stride * b.height > kMaxBitmapBytes) return false;
  const auto* extra = reinterpret_cast<const std::uint8_t*>(bmi) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    std::memcpy(b.masks, extra, sizeof(b.masks));
    if (bpp == 32 && (b.masks[0] != 0xFF0000 || b.masks[1] != 0xFF00 || b.masks[2] != 0xFF)) return false;
  } else if (bpp == 16) {
    b.masks[0] = 0x7C00, b.masks[1] = 0x03E0, b.masks[2] = 0x001F;
  }
  if (bpp <= 8) {
    const std::size_t full = std::size_t(1) << bpp;
    const std::size_t n = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, full) : full;
    b.colors.assign(n, RGBQUAD{});
    if (usage == DIB_PAL_COLORS) {
      const auto* pal = dc ? Find<PaletteObject>(dc->state.palette) : nullptr;
      const auto* idx = reinterpret_cast<const WORD*>(extra);
      for (std::size_t i = 0; i < n; ++i)
        if (pal && idx[i] < pal->entries.size()) {
          const PALETTEENTRY& e = pal->entries[idx[i]];
          b.colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
    } else {
      std::memcpy(b.colors.data(), extra, n * sizeof(RGBQUAD));
      for (auto& q : b.colors) q.rgbReserved = 0;
    }
  }
  return true;
}

std::size_t InfoSize(const BITMAPINFO& bmi, UINT usage) {
  const BITMAPINFOHEADER& h = bmi.bmiHeader;
  std::size_t n = h.biSize;
  if (h.biCompression == BI_BITFIELDS) n += 3 * sizeof(DWORD);
  if (h.biBitCount >= 1 && h.biBitCount <= 8) {
    const std::size_t full = std::size_t(1) << h.biBitCount;
    const std::size_t colors = h.biClrUsed ? std::min<std::size_t>(h.biClrUsed, full) : full;
    n += colors * (usage == DIB_PAL_COLORS ? sizeof(WORD) : sizeof(RGBQUAD));
  }
  return n;
}

BitmapObject* NewBitmap(int width, int height, int bitCount, bool dib, bool topDown, HBITMAP* handle) {
  auto b = std::make_unique<BitmapObject>();
  b->width = width, b->height = height, b->bitCount = bitCount, b->dib = dib, b->topDown = topDown;
  b->stride = ((std::size_t(width) * bitCount + 31) / 32) * 4;
  if (width <= 0 || height <= 0 || b->stride * height > kMaxBitmapBytes) return nullptr;
  if (bitCount == 1 && !dib) b->colors = DefaultColorTable(1);
  FillNewStorage(*b);
  BitmapObject* raw = b.get();
  *handle = AddObject(std::move(b));
  return raw;
}

void FillNewStorage(BitmapObject& b, bool fill) {
  const std::size_t n = b.stride * b.height;
  bool newPixels = false;
  b.storage = Pool().Take(n, fill ? &newPixels : nullptr);
  const bool fresh = b.storage.capacity() < n;
  b.storage.resize(n);                        // unfilled: each byte is written once, below
  if (newPixels && b.bitCount == 32) return;  // filled already, on the thread that made it ready
  if (fresh && n >= kPopulated) MakePresent(b.storage);
  if (!fill) return;
  if (b.bitCount == 32)  // whole pixels at once: a byte fill and then an alpha pass would walk the storage twice
    std::fill_n(reinterpret_cast<std::uint32_t*>(b.storage.data()), n / 4, kNewBitmapPixel);
  else
    std::fill(b.storage.begin(), b.storage.end(), b.bitCount >= 16 ? 0xFF : 0);
}

HBITMAP CloneBitmap(const BitmapObject& b) {
  auto c = std::make_unique<BitmapObject>();
  c->width = b.width, c->height = b.height, c->bitCount = b.bitCount, c->dib = b.dib, c->topDown = b.topDown;
  c->colors = b.colors;
  std::copy(std::begin(b.masks), std::end(b.masks), c->masks);
  c->stride = b.stride;
  c->storage = Pool().Take(b.storage.size());
  c->storage.assign(b.storage.begin(), b.storage.end());
  c->rowMap = b.rowMap;
  return AddObject(std::move(c));
}

HBITMAP AddBitmap(std::unique_ptr<BitmapObject> b) {
  if (b->storage.size() < b->stride * b->height) b->storage.resize(b->stride * b->height, 0);
  return AddObject(std::move(b));
}

}  // namespace win::gdi

// ---- The platform's bitmap calls -----------------------------------------------------------------------------------
namespace win {
using namespace gdi;

namespace {

HBITMAP MakeDibSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, bool fill) {
  if (bits) *bits = nullptr;
  auto b = std::make_unique<BitmapObject>();
  if (!DescribeDib(bmi, usage, FindDC(hdc), *b)) return nullptr;
  FillNewStorage(*b, fill);
  if (bits) *bits = b->Bits();
  return AddBitmap(std::move(b));
}

}  // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE, DWORD) {
  return MakeDibSection(hdc, bmi, usage, bits, true);
}

HBITMAP CreateDIBSectionToPaintWhole(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits) {
  return MakeDibSection(hdc, bmi, usage, bits, false);
}

BOOL CompactBitmapRows(HBITMAP bmp) {
  auto* b = Find<BitmapObject>(bmp);
  return b && b->CompactRows();
}

void PrepareBitmapStorage(int width, int height) {
  if (width <= 0 || height <= 0) return;
  const std::size_t n = std::size_t(width) * std::size_t(height) * 4;
  if (n <= gdi::kLargestPooled || n > gdi::kMaxBitmapBytes) return;
  // Its pages come with the fill's faults rather than at once: making them present at once holds the process's map of
  // memory, and the painting thread's allocations would wait for it.
  gdi::Pool().FillElsewhere(n, [n] { return gdi::BitmapStorage(n); });
}

std::size_t BitmapStoredBytes(HBITMAP bmp) {
  const auto* b = Find<BitmapObject>(bmp);
  return b ? b->storage.size() : 0;
}

BOOL GetBitmapRowsToRead(HBITMAP bmp, const std::uint8_t** top, std::ptrdiff_t* stride, const std::int32_t** rows) {
  const auto* b = Find<BitmapObject>(bmp);
  if (!b || b->bitCount != 32 || b->width <= 0 || b->height <= 0 || !top || !stride || !rows) return FALSE;
  const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(b->stride);
  *top = b->Compact() ? b->storage.data() : b->Row(0);
  *stride = b->Compact() || b->topDown ? s : -s;
  *rows = b->Compact() ? b->rowMap.data() : nullptr;
  return TRUE;
}

std::uint32_t* BitmapRowToWrite(HBITMAP bmp, int y) {
  auto* b = Find<BitmapObject>(bmp);
  if (!b || b->bitCount != 32 || y < 0 || y >= b->height) return nullptr;
  if (!b->OwnsRows(y, y + 1)) b->StoreWhole();
  return const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(std::as_const(*b).Row(y)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 || bitCount > 32) return nullptr;
  if (width == 0 || height == 0) return DefaultBitmap();
  const int bpp = bitCount <= 1 ? 1 : 32;
  if (bits && bpp != static_cast<int>(bitCount)) return nullptr;  // only 1- and 32-bit device bitmaps hold data
  HBITMAP h = nullptr;
  if (!NewBitmap(width, height, bpp, false, true, &h)) return nullptr;
  if (bits) SetBitmapBits(h, static_cast<DWORD>(((width * bpp + 15) / 16) * 2 * height), bits);
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  return bm ? CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits) : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  DC* dc = FindDC(hdc);
  if (!dc || width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return DefaultBitmap();
  const auto* cur = dc->kind == DcKind::Memory ? Find<BitmapObject>(dc->state.bitmap) : nullptr;
  HBITMAP h = nullptr;
  NewBitmap(width, height, cur && cur->Monochrome() ? 1 : 32, false, true, &h);
  return h;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
  if (!header) return nullptr;
  const int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bmp = CreateCompatibleBitmap(hdc, header->biWidth, h);
  if (bmp && (init & CBM_INIT) && bits && bmi) SetDIBits(hdc, bmp, 0, static_cast<UINT>(h), bits, bmi, usage);
  return bmp;
}

namespace {
LONG DdbRowBytes(const BitmapObject& b) { return ((b.width * b.bitCount + 15) / 16) * 2; }
}  // namespace

LONG GetBitmapBits(HBITMAP bmp, LONG size, void* bits) {
  auto* b = Find<BitmapObject>(bmp);
  if (!b) return 0;
  const LONG rowBytes = DdbRowBytes(*b);
  if (!bits) return rowBytes * b->height;
  LONG done = 0;
  for (int y = 0; y < b->height && done < size; ++y) {
    const LONG n = std::min(rowBytes, size - done);
    std::memcpy(static_cast<std::uint8_t*>(bits) + done, std::as_const(*b).Row(y), n);
    done += n;
  }
  return done;
}

LONG SetBitmapBits(HBITMAP bmp, DWORD size, const void* bits) {
  auto* b = Find<BitmapObject>(bmp);
  if (!b || !bits) return 0;
  const LONG rowBytes = DdbRowBytes(*b);
  LONG done = 0;
  for (int y = 0; y < b->height && done < static_cast<LONG>(size); ++y) {
    const LONG n = std::min<LONG>(rowBytes, static_cast<LONG>(size) - done);
    std::memcpy(b->Row(y), static_cast<const std::uint8_t*>(bits) + done, n);
    done += n;
  }
  return done;
}

int GetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage) {
  auto* b = Find<BitmapObject>(bmp);
  if (!b || !bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biBitCount == 0) {  // describe the bitmap
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bitCount);
    h.biCompression = b->bitCount == 16 ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((b->width * b->bitCount + 31) / 32) * 4 * b->height);
    h.biClrUsed = 0;
    if (b->bitCount == 16) std::memcpy(bmi->bmiColors, b->masks, sizeof(b->masks));
    return b->height;
  }
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  BitmapObject out;
  out.width = b->width, out.height = b->height, out.bitCount = bpp, out.dib = true;
  out.topDown = h.biHeight < 0;
  out.stride = ((std::size_t(out.width) * bpp + 31) / 32) * 4;
  if (bpp <= 8) out.colors = b->bitCount <= bpp && !b->colors.empty() ? b->colors : DefaultColorTable(bpp);
  if (bpp == 16 && h.biCompression == BI_BITFIELDS) std::memcpy(out.masks, bmi->bmiColors, sizeof(out.masks));
  h.biSizeImage = static_cast<DWORD>(out.stride * out.height);
  if (bpp <= 8) std::copy(out.colors.begin(), out.colors.end(), bmi->bmiColors);
  if (!bits) return b->height;
  if (start >= static_cast<UINT>(b->height)) return 0;
  lines = std::min<UINT>(lines, b->height - start);
  // Scan line n of the output buffer counts from the top for top-down DIBs, from the bottom otherwise: only the
  // picture rows asked for are converted, into an output of just those rows.
  const int first = out.topDown ? static_cast<int>(start) : b->height - static_cast<int>(start + lines);
  out.height = static_cast<int>(lines);
  std::vector<std::uint32_t> pixels(std::size_t(b->width) * lines);
  ReadBitmapPixels(*b, pixels.data(), first, static_cast<int>(lines));
  out.storage.assign(out.stride * out.height, 0);
  WriteBitmapPixels(out, pixels.data());
  std::memcpy(bits, out.storage.data(), std::size_t(lines) * out.stride);
  (void)hdc, (void)usage;
  return static_cast<int>(lines);
}

int SetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto* b = Find<BitmapObject>(bmp);
  BitmapObject in;
  if (!b || !bits || !DescribeDib(bmi, usage, FindDC(hdc), in)) return 0;
  if (in.width != b->width || start >= static_cast<UINT>(b->height)) return 0;
  lines = std::min<UINT>({lines, static_cast<UINT>(b->height - start), static_cast<UINT>(in.height)});
  in.height = static_cast<int>(lines);
  in.storage.assign(static_cast<const std::uint8_t*>(bits), static_cast<const std::uint8_t*>(bits) + in.stride * lines);
  std::vector<std::uint32_t> src(std::size_t(in.width) * lines);
  ReadBitmapPixels(in, src.data());
  // The first picture row the lines land on: scan lines count from the top for top-down input, else from the
  // bottom of the whole bitmap. Only those rows of the bitmap are written.
  const int firstRow = in.topDown ? static_cast<int>(start) : b->height - static_cast<int>(start + lines);
  WriteBitmapPixels(*b, src.data(), firstRow, static_cast<int>(lines));
  return static_cast<int>(lines);
}

BOOL GetBitmapDimensionEx(HBITMAP bmp, SIZE* size) {
  auto* b = Find<BitmapObject>(bmp);
  if (!b || !size) return FALSE;
  *size = b->dimension;
  return TRUE;
}

BOOL SetBitmapDimensionEx(HBITMAP bmp, int w, int h, SIZE* old) {
  auto* b = Find<BitmapObject>(bmp);
  if (!b) return FALSE;
  if (old) *old = b->dimension;
  b->dimension = SIZE{w, h};
  return TRUE;
}

namespace {
BitmapObject* SelectedDib(HDC hdc) {
  DC* dc = FindDC(hdc);
  auto* b = dc ? Find<BitmapObject>(dc->state.bitmap) : nullptr;
  return b && b->dib && b->bitCount <= 8 ? b : nullptr;
}
}  // namespace

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* out) {
  BitmapObject* b = SelectedDib(hdc);
  if (!b || !out) return 0;
  UINT n = 0;
  for (; n < count && start + n < b->colors.size(); ++n) out[n] = b->colors[start + n];
  return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
  BitmapObject* b = SelectedDib(hdc);
  if (!b || !colors) return 0;
  UINT n = 0;
  for (; n < count && start + n < b->colors.size(); ++n) b->colors[start + n] = colors[n];
  return n;
}

BOOL GdiFlush() { return TRUE; }

}  // namespace win
