#pragma once
// What the benchmarks that drive the console's main window share: a wall-clock timer, and the main window made as
// the program makes it, on the headless display, in the skin "Opus" the build draws.
#include <functional>

#include "console/Unit1.h"
#include "platform/rtl/types.h"
#include "skin/engine/sSkinManager.h"

namespace bench {

// The wall-clock seconds `times` runs of `work` take.
double Seconds(const std::function<void()>& work, int times = 1);

// A whole status message: the controller's lines, then `devices` device lines of the five field kinds in turn (as
// a controller sends them), each with a number of its own.
rtl::String Status(int devices);

// The console's main window (the application's main form) shown at a common size, 1280 x 900, in the skin "Opus".
struct ConsoleWindow {
  console::TForm1* form = nullptr;
  skin::TsSkinManager* manager = nullptr;

  // Starts the headless display and the application and makes the main form, or every window of the program in
  // its order when `everyWindow` (then each device kind parses its lines with its own window's parser): once a
  // process.
  static ConsoleWindow Open(bool everyWindow = false);
  // Puts the skin on or takes it off, the messages that causes handled.
  void Skinned(bool on) const;
};

}  // namespace bench
