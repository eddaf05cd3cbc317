#include "skin/engine/LibraryStartup.h"

#include <algorithm>
#include <vector>

#include "skin/engine/LibraryResources.h"
#include "skin/engine/acFontStore.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/Gradients.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/MessageBox.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/acPNG.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGlyphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

struct Unit {
  int Position;
  std::function<void()> Start, Stop;
};

std::vector<Unit>& Registered() {
  static std::vector<Unit> units;
  return units;
}

// The library's own units in their order; the numbers leave room for the units of the higher layers.
std::vector<Unit> OwnUnits() {
  return {
      {0, RegisterLibraryResources, nullptr},                  // the library's own pictures and fonts
      {1, StartConstants, StopConstants},                      // system version, localized captions, DPI awareness
      {3, StartSharedTypes, StopSharedTypes},                  // shared captions
      {5, StartGdiPlusUnit, StopGdiPlusUnit},                  // GDI+ entry points
      {6, StartGradients, StopGradients},                      // GradientFill
      {7, StartGlows, StopGlows},                              // glow effects
      {8, fontstore::StartIconFont, fontstore::StopIconFont},  // the icon font of the standard glyphs
      {16, StartGlyphUtils, StopGlyphUtils},                   // standard glyph lists
      {19, StartGlyphPainter, StopGlyphPainter},               // forms left alone by form skinning
      {22, StartPngUnit, StopPngUnit},                         // the PNG reader for pictures loaded by extension
      {24, StartVclUtils, StopVclUtils},             // the monitor PPI entry point, the window routines' services
      {25, StartStyleSimply, StopStyleSimply},       // the program's icons, the registry of skinned forms
      {26, StartDCUtils, StopDCUtils},               // layout and layered-window entry points, check-box size
      {28, StartColorUnit, StopColorUnit},           // eyedropper cursor, custom colours
      {30, InitGeneralHelpers, DoneGeneralHelpers},  // process and WOW64 queries, shell icons
      {31, StartSkinManager, StopSkinManager},       // default skin data, "/acver"
  };
}

std::vector<Unit> running;  // the order that started, stopped in reverse
int startCount = 0;

}  // namespace

void RegisterSkinUnit(int Position, std::function<void()> Start, std::function<void()> Stop) {
  Registered().push_back({Position, std::move(Start), std::move(Stop)});
}

void StartSkinLibrary() {
  if (startCount++ > 0) return;
  running = OwnUnits();
  for (const Unit& u : Registered()) running.push_back(u);
  // Stable: the library's own unit first at a shared position, registered units in their order of registration.
  std::stable_sort(running.begin(), running.end(),
                   [](const Unit& a, const Unit& b) { return a.Position < b.Position; });
  for (const Unit& u : running)
    if (u.Start) u.Start();
}

void StopSkinLibrary() {
  if (startCount == 0 || --startCount > 0) return;
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    if (it->Stop) it->Stop();
  running.clear();
}

bool SkinLibraryStarted() { return startCount > 0; }

}  // namespace skin
