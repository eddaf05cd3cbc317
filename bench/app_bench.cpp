// The main window painted headless with 40 device tiles (the controller and 39 field devices): the time of one
// whole repaint (every tile cell reads its row from the model as it is painted).
#include <benchmark/benchmark.h>

#include "console/Kontroller.h"
#include "console/Peremennie.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/strings.h"

namespace {

void MainWindowRepaint40Tiles(benchmark::State& state) {
  display::Headless();
  forms::Application->Initialize();
  auto* form = new console::TForm1(nullptr);
  form->AfterConstruction();
  console::Form1 = form;
  form->Show();
  console::SozdatLTR(u"89161234567");
  const int kinds[] = {0, 1, 3, 5, 6};
  for (int i = 1; i < 40; ++i) console::dobavit_ustroistvo(kinds[i % 5], rtl::Format(u"%.3d", {i}));
  form->perestroit_plitki();
  forms::Application->ProcessMessages();
  for (auto _ : state) {
    win::RedrawWindow(form->Handle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  }
  state.counters["tiles"] = static_cast<double>(form->plitki.size());
  form->Free();
}
BENCHMARK(MainWindowRepaint40Tiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
