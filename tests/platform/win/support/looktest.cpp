#include "tests/platform/win/support/looktest.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace wintest {
namespace {

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

int Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// 8-bit RGB or RGBA PNG -> RGB rows; empty on anything else.
std::vector<std::uint8_t> DecodePng(const std::vector<std::uint8_t>& f, int* w, int* h) {
  if (f.size() < 33 || std::memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return {};
  *w = static_cast<int>(Be32(f, 16));
  *h = static_cast<int>(Be32(f, 20));
  int depth = f[24], type = f[25];
  if (depth != 8 || (type != 2 && type != 6) || *w <= 0 || *h <= 0 || *w > 8192 || *h > 8192) return {};
  int bpp = type == 6 ? 4 : 3;
  std::vector<std::uint8_t> packed;
  for (std::size_t at = 8; at + 12 <= f.size();) {
    std::uint32_t len = Be32(f, at);
    if (at + 12 + len > f.size()) return {};
    if (std::memcmp(&f[at + 4], "IDAT", 4) == 0) packed.insert(packed.end(), &f[at + 8], &f[at + 8 + len]);
    at += 12 + len;
  }
  std::size_t stride = static_cast<std::size_t>(*w) * bpp;
  std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(*h));
  uLongf rawLen = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawLen, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || rawLen != raw.size())
    return {};
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(*h)), out;
  for (int y = 0; y < *h; ++y) {
    const std::uint8_t* src = &raw[static_cast<std::size_t>(y) * (stride + 1)];
    std::uint8_t* dst = &rows[static_cast<std::size_t>(y) * stride];
    const std::uint8_t* up = y ? dst - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      int a = i >= static_cast<std::size_t>(bpp) ? dst[i - bpp] : 0, b = up ? up[i] : 0;
      int c = up && i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
      int v = src[1 + i];
      switch (src[0]) {
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += Paeth(a, b, c); break;
      }
      dst[i] = static_cast<std::uint8_t>(v);
    }
  }
  for (std::size_t p = 0; p < rows.size(); p += bpp) out.insert(out.end(), &rows[p], &rows[p] + 3);
  return out;
}

}  // namespace

void LookTest::Mouse(display::EventKind kind, int x, int y, display::Button button, std::uint32_t time, int wheel) {
  display::Event e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.time = time;
  e.wheel = wheel;
  screen().Inject(e);
}

void LookTest::Click(int x, int y, display::Button button) {
  Mouse(display::EventKind::ButtonDown, x, y, button);
  Mouse(display::EventKind::ButtonUp, x, y, button);
}

void LookTest::Key(int vk, unsigned mods, std::u16string text) {
  display::Event e;
  e.kind = display::EventKind::KeyDown;
  e.vk = vk;
  e.modifiers = mods;
  e.text = text;
  screen().Inject(e);
  e.kind = display::EventKind::KeyUp;
  e.text.clear();
  screen().Inject(e);
}

display::SurfaceId LookTest::SurfaceOf(win::HWND top) {
  win::WCHAR buf[128] = {};
  win::GetWindowTextW(top, buf, 128);
  win::RECT r;
  win::GetWindowRect(top, &r);
  for (auto id : screen().Surfaces()) {
    auto st = screen().State(id);
    if (st && st->config.title == buf && st->config.x == r.left && st->config.y == r.top) return id;
  }
  return 0;
}

::testing::AssertionResult LookTest::MatchesGolden(win::HWND top, const std::string& name) {
  std::string path = std::string(LTR_TEST_DIR) + "/golden/" + name + ".png";
  auto id = SurfaceOf(top);
  auto st = screen().State(id);
  if (!st) return ::testing::AssertionFailure() << "no surface";
  if (const char* u = std::getenv("LTR_UPDATE_GOLDEN"); u && *u == '1') {
    if (!screen().WriteSnapshot(id, path)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "written";
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  auto rgb = DecodePng(file, &w, &h);
  if (rgb.empty()) return ::testing::AssertionFailure() << "missing or unreadable golden image " << path;
  if (w != st->config.width || h != st->config.height)
    return ::testing::AssertionFailure() << "size " << st->config.width << "x" << st->config.height << ", golden " << w
                                         << "x" << h;
  int bad = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* px = &st->image[(static_cast<std::size_t>(y) * w + x) * 4];
      const std::uint8_t* g = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      if (px[2] != g[0] || px[1] != g[1] || px[0] != g[2]) {
        if (!bad++) firstX = x, firstY = y;
      }
    }
  if (bad) {
    screen().WriteSnapshot(id, ::testing::TempDir() + name + ".actual.png");
    return ::testing::AssertionFailure() << bad << " pixels differ, first at " << firstX << "," << firstY
                                         << "; actual image in " << ::testing::TempDir() << name << ".actual.png";
  }
  return ::testing::AssertionSuccess();
}

std::vector<win::WPARAM> LookTest::SysCommands(win::HWND hwnd) {
  std::vector<win::WPARAM> out;
  for (auto& e : win::trace::Take())
    if (e.hwnd == hwnd && e.message == win::WM_SYSCOMMAND) out.push_back(e.wParam);
  return out;
}

}  // namespace wintest
