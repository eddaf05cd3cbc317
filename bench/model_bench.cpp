// Parsing a status message of 64 devices and rebuilding the tile rows of every device, against copying the
// same text, in the same run. The ratio of the two is the figure to watch.
#include <benchmark/benchmark.h>

#include "console/Kontroller.h"
#include "console/Razbor.h"
#include "console/Upravlenie_Spiskom.h"

namespace {

// A status message as the controller sends it: its own lines, then 64 device lines of the five field kinds
// with data of the lengths such lines carry.
rtl::String statusMessage() {
  rtl::String t = u"$LTRT10120005\rCTRL2\rLEE0\rMTH3725;60\rOUT5\ru27\r";
  const char16_t kinds[] = {u'0', u'1', u'3', u'5', u'6'};
  for (int i = 0; i < 64; ++i) {
    const char16_t k = kinds[i % 5];
    rtl::String line(1, k);
    rtl::String nomer = k == u'6' ? rtl::IntToHex(i, 2) : rtl::IntToStr(i);
    line += nomer.insert(0, 3 - nomer.size() - (k == u'6'), u'0');
    line += u"x";
    for (int d = 0; d < 70; ++d) line += static_cast<char16_t>(u'0' + (i + d) % 10);
    t += line + u"\r";
  }
  return t;
}

void ParseStatusAndRebuildTiles(benchmark::State& state) {
  const rtl::String text = statusMessage();
  console::resetProcessState();
  console::SozdatLTR(u"89001234567");
  for (auto _ : state) {
    console::razbor_sostoyaniya(text);
    for (rtl::Integer i = 0; i < console::spisok_ustroistv.Count(); ++i) console::zapolnit_plitku(i);
    benchmark::DoNotOptimize(console::spisok_plitki.First());
  }
  state.counters["devices"] = console::spisok_ustroistv.Count() - 1;
  state.SetBytesProcessed(state.iterations() * text.size() * sizeof(char16_t));
}

void CopyStatusText(benchmark::State& state) {
  const rtl::String text = statusMessage();
  for (auto _ : state) {
    rtl::String copy = text;
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * text.size() * sizeof(char16_t));
}

BENCHMARK(ParseStatusAndRebuildTiles);
BENCHMARK(CopyStatusText);

}  // namespace

BENCHMARK_MAIN();
