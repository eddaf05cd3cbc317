// Painting costs against plain memory operations on the same bytes: BitBlt SRCCOPY and per-pixel AlphaBlend
// against memcpy, FillRect against memset, all on 1920 x 1080 32-bit bitmaps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace win;

namespace {

constexpr int kW = 1920, kH = 1080;

struct Frame {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  std::uint32_t* bits = nullptr;
  Frame() {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biWidth = kW;
    bmi.bmiHeader.biHeight = -kH;
    bmi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<std::uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
  }
  ~Frame() {
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

constexpr std::size_t kBytes = std::size_t(kW) * kH * 4;

void Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> a(kBytes, 1), b(kBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BitBltSrcCopy(benchmark::State& state) {
  Frame src, dst;
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void AlphaBlendPerPixel(benchmark::State& state) {
  Frame src, dst;
  // Premultiplied pixels of every alpha level, so no pixel takes the opaque or transparent shortcut alone.
  for (std::size_t i = 0; i < std::size_t(kW) * kH; ++i) {
    const std::uint32_t a = i % 256, c = a / 2;
    src.bits[i] = (a << 24) | (c << 16) | (c << 8) | c;
  }
  const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (auto _ : state) {
    AlphaBlend(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW, kH, bf);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void Memset(benchmark::State& state) {
  std::vector<std::uint8_t> a(kBytes);
  for (auto _ : state) {
    std::memset(a.data(), 0x7F, kBytes);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void FillRectSolid(benchmark::State& state) {
  Frame dst;
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  const RECT r{0, 0, kW, kH};
  for (auto _ : state) {
    FillRect(dst.dc, &r, brush);
    benchmark::ClobberMemory();
  }
  DeleteObject(brush);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

}  // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BitBltSrcCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(AlphaBlendPerPixel)->Unit(benchmark::kMicrosecond);
BENCHMARK(Memset)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillRectSolid)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
