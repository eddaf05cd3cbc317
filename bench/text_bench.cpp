// DrawText of 10 000 short Cyrillic captions with a warm glyph cache; reports the time per caption for each
// font quality. Run: build-dir/bench/text_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"

namespace {

using namespace win;

constexpr int kCaptions = 10000;

std::vector<std::u16string> Captions() {
  static const char* const kWords[] = {"Насос",    "Давление", "Уровень", "Задвижка", "Счётчик", "Резервуар",
                                       "Скважина", "Модем",    "Датчик",  "Авария",   "Связь",   "Питание"};
  std::vector<std::u16string> out;
  out.reserve(kCaptions);
  for (int i = 0; i < kCaptions; ++i)
    out.push_back(rtl::U(kWords[i % 12]) + u" №" + rtl::U(std::to_string(i % 97)) + u" " +
                  rtl::U(kWords[(i / 12) % 12]));
  return out;
}

void DrawCaptions(benchmark::State& state) {
  const std::vector<std::u16string> captions = Captions();
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = 160;
  bi.bmiHeader.biHeight = -20;
  bi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bmp);
  LOGFONTW lf;
  lf.lfHeight = -12;
  lf.lfQuality = BYTE(state.range(0));
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view(u"Tahoma").copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  auto drawAll = [&] {
    for (const std::u16string& c : captions) {
      RECT r{0, 0, 160, 20};
      benchmark::DoNotOptimize(DrawTextW(dc, c.c_str(), int(c.size()), &r, format));
    }
  };
  drawAll();  // warm the glyph cache
  for (auto _ : state) drawAll();
  state.counters["per_caption"] = benchmark::Counter(double(state.iterations()) * kCaptions,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bmp);
  DeleteDC(dc);
}
BENCHMARK(DrawCaptions)
    ->ArgName("quality")
    ->Arg(NONANTIALIASED_QUALITY)
    ->Arg(ANTIALIASED_QUALITY)
    ->Arg(CLEARTYPE_QUALITY)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
