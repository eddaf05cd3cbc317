#include "skin/engine/LibraryStartup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/rtl/files.h"
#include "platform/win/host.h"
#include "skin/engine/LibraryResources.h"
#include "skin/engine/acFontStore.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/sGlyphUtils.h"

namespace skin {
namespace {

class LibraryStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    display::Headless();
    forms::Application->Initialize();
  }
};

// Units stay registered for the whole process, so what they record lives as long.
std::vector<std::string> log;
int starts = 0, stops = 0;

// What a unit of a higher layer sees of the library's own units when it starts or stops.
std::string Seen(const char* name) {
  return std::string(name) + (StdCharGlyphs ? " glyphs" : "") + (ExcludedFormClasses ? " excluded" : "");
}

TEST_F(LibraryStartup, UnitsStartInTheLibraryOrderAndStopInReverse) {
  RegisterSkinUnit(
      supSpinEdit, [] { log.push_back(Seen("start 33")); }, [] { log.push_back(Seen("stop 33")); });
  RegisterSkinUnit(
      supMaskEdit, [] { log.push_back(Seen("start 9")); }, [] { log.push_back(Seen("stop 9")); });
  RegisterSkinUnit(
      supSkinMenus, [] { log.push_back(Seen("start 17")); }, nullptr);
  RegisterSkinUnit(
      16, [] { log.push_back(Seen("start 16")); }, [] { log.push_back(Seen("stop 16")); });

  StartSkinLibrary();
  EXPECT_TRUE(SkinLibraryStarted());
  EXPECT_NE(StdCharGlyphs, nullptr);
  EXPECT_NE(ExcludedFormClasses, nullptr);
  EXPECT_NE(acDefaultSkinData[0], nullptr);
  StopSkinLibrary();
  EXPECT_FALSE(SkinLibraryStarted());

  const std::vector<std::string> expected = {"start 9",          // before the standard glyphs are made
                                             "start 16 glyphs",  // right after the library's own unit at the same place
                                             "start 17 glyphs",  // before the glyph painter's table
                                             "start 33 glyphs excluded",  // last
                                             "stop 33 glyphs excluded",
                                             "stop 16 glyphs",
                                             "stop 9"};
  EXPECT_EQ(log, expected);
}

TEST_F(LibraryStartup, NestedStartsRunTheUnitsOnceAndShutdownFreesWhatStartUpMade) {
  RegisterSkinUnit(
      supButton, [] { ++starts; }, [] { ++stops; });
  StartSkinLibrary();
  TsCharImageList* glyphs = StdCharGlyphs;
  StartSkinLibrary();
  EXPECT_EQ(StdCharGlyphs, glyphs);
  StopSkinLibrary();
  EXPECT_TRUE(SkinLibraryStarted());
  EXPECT_EQ(StdCharGlyphs, glyphs);
  StopSkinLibrary();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(StdCharGlyphs, nullptr);
  EXPECT_EQ(ExcludedFormClasses, nullptr);
  EXPECT_EQ(acDefaultSkinData[0], nullptr);
  StopSkinLibrary();  // one stop too many changes nothing
  EXPECT_EQ(stops, 1);
}

// The general helpers' shutdown lets go of the system entry points at its place in the order: a unit stopping just
// before it still finds them, the unit stopping after it no longer does (the debugger query then cannot tell).
TEST_F(LibraryStartup, TheGeneralHelpersLetGoOfTheSystemEntriesWhereTheOrderStopsThem) {
  static std::vector<std::string> seen;
  const auto tell = [](const char* Name) {
    seen.push_back(std::string(Name) + (IsDebuggerAttached() ? " ?" : " bound"));
  };
  RegisterSkinUnit(
      supCheckBox, [tell] { tell("start 29"); }, [tell] { tell("stop 29"); });
  RegisterSkinUnit(
      30, [tell] { tell("start 30"); }, [tell] { tell("stop 30"); });
  StartSkinLibrary();
  StopSkinLibrary();
  const std::vector<std::string> expected = {"start 29 ?", "start 30 bound", "stop 30 bound", "stop 29 ?"};
  EXPECT_EQ(seen, expected);
}

// The monitor density comes from the system's per-monitor query bound at each start-up; without it a window is at
// the standard density and start-up goes on.
TEST_F(LibraryStartup, EachStartBindsTheMonitorDensityQueryAsTheSystemHasIt) {
  forms::TForm form(nullptr);
  form.HandleNeeded();
  win::gdi::SetDesktopPpi(120);
  const win::FARPROC query = reinterpret_cast<win::FARPROC>(&win::GetDpiForMonitor);
  const struct {
    win::FARPROC entry;
    int ppi;
  } cases[] = {{query, 120}, {nullptr, 96}, {query, 120}};
  for (const auto& c : cases) {
    win::RegisterEntryPoint("shcore", "GetDpiForMonitor", c.entry);
    StartSkinLibrary();
    EXPECT_EQ(GetControlPPI(&form), c.ppi) << (c.entry ? "with" : "without") << " the query";
    EXPECT_EQ(GetWindowPPI(form.Handle()), c.ppi) << (c.entry ? "with" : "without") << " the query";
    StopSkinLibrary();
  }
  win::gdi::SetDesktopPpi(0);
}

// Without a skin manager a control takes the built-in table of its monitor's step, and a density between steps goes to
// the nearest step, as the manager's own step does.
TEST_F(LibraryStartup, WithoutAManagerAControlTakesTheDefaultTableOfItsDensityStep) {
  StartSkinLibrary();
  forms::TForm form(nullptr);
  form.HandleNeeded();
  const struct { int ppi, step; } cases[] = {{96, 0}, {110, 0}, {115, 1}, {140, 2}, {180, 3}, {192, 3}};
  for (const auto& c : cases) {
    win::gdi::SetDesktopPpi(c.ppi);
    ASSERT_EQ(GetControlPPI(&form), c.ppi);
    EXPECT_EQ(ScaleStepOfPPI(c.ppi), c.step) << c.ppi;
    EXPECT_EQ(GetSkinDataOf(nullptr, &form), acDefaultSkinData[static_cast<size_t>(c.step)]) << c.ppi;
  }
  win::gdi::SetDesktopPpi(0);
  StopSkinLibrary();
}

// Whether any pixel of the window (right and bottom exclusive) is drawn at more than half its strength.
bool Inked(forms::TBitmap* Bmp, const TRect& Window) {
  for (int y = Window.top; y < Window.bottom; ++y)
    for (int x = Window.left; x < Window.right; ++x)
      if (GetPixel32(Bmp, x, y) >> 24 > 128) return true;
  return false;
}

TEST_F(LibraryStartup, StandardGlyphsShowTheirIconsAndCaptionSymbols) {
  StartSkinLibrary();
  EXPECT_TRUE(fontstore::IconFontLoaded());
  // Each glyph in a 32 x 28 cell: where its shape must have ink and where it must have none.
  const struct {
    int index;
    const char* what;
    std::vector<TRect> inked, blank;
  } cases[] = {
      // A box outline (the missing glyph) would ink the top-left corner.
      {6, "check mark", {{21, 6, 26, 10}, {4, 11, 9, 15}, {12, 19, 16, 23}}, {{3, 3, 10, 9}, {20, 18, 28, 24}}},
      // A letter would leave the corners empty.
      {24,
       "close: an X",
       {{6, 4, 8, 6}, {24, 4, 26, 6}, {6, 21, 8, 23}, {24, 21, 26, 23}, {14, 12, 18, 15}},
       {{12, 3, 20, 7}, {5, 10, 10, 16}, {22, 10, 27, 16}, {12, 19, 20, 24}}},
      {21, "minimise: a bar at the bottom", {{6, 22, 20, 24}}, {{0, 0, 32, 22}, {22, 22, 32, 24}}},
      {22, "maximise: a window", {{6, 4, 26, 6}, {6, 8, 7, 20}, {25, 8, 26, 20}, {6, 23, 26, 24}}, {{8, 7, 24, 22}}},
      {23,
       "restore: two windows",
       {{6, 11, 19, 13}, {13, 4, 26, 6}, {25, 6, 26, 16}},
       {{8, 14, 18, 22}, {20, 17, 26, 24}, {15, 7, 24, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<forms::TBitmap> glyph(StdCharGlyphs->CreateBitmap32(c.index, 32, 28, 28));
    ASSERT_NE(glyph, nullptr);
    for (const TRect& r : c.inked) EXPECT_TRUE(Inked(glyph.get(), r)) << r.left << "," << r.top;
    for (const TRect& r : c.blank) EXPECT_FALSE(Inked(glyph.get(), r)) << r.left << "," << r.top;
  }
  StopSkinLibrary();
  EXPECT_FALSE(fontstore::IconFontLoaded());
}

TEST_F(LibraryStartup, TheIconFontComesFromTheProgramWhenTheBuildEmbeddedIt) {
  const auto bytes = LibraryResource(u"awFont");
  // The build decided once, when it was configured, whether the font was there to embed.
  if (!LTR_ICON_FONT_EMBEDDED) {
    EXPECT_TRUE(bytes.empty()) << "the build had no font to embed";
    return;
  }
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(fontstore::LoadIconFont(bytes));
  EXPECT_TRUE(fontstore::IconFontLoaded());
  fontstore::UnloadIconFont();
  EXPECT_FALSE(fontstore::LoadIconFont(std::span<const std::uint8_t>(bytes.data(), 64))) << "cut short: no font";
  EXPECT_FALSE(fontstore::IconFontLoaded());
}

TEST_F(LibraryStartup, GlyphsGoWithoutTheIconFontWhenItsFileIsMissingOrNoFont) {
  const rtl::String files[] = {u"/nonexistent/icons.ttf", u"" LTR_TEST_DIR "/CMakeLists.txt"};
  for (const rtl::String& file : files) {
    EXPECT_FALSE(fontstore::LoadIconFont(file));
    EXPECT_FALSE(fontstore::IconFontLoaded());
  }
  CreateStdCharGlyphs();
  std::unique_ptr<forms::TBitmap> glyph(StdCharGlyphs->CreateBitmap32(6, 32, 28, 28));
  EXPECT_NE(glyph, nullptr);
  StopGlyphUtils();
}

}  // namespace
}  // namespace skin
