#include "skin/engine/LibraryStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "skin/engine/sMaskData.h"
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
  RegisterSkinUnit(supSpinEdit, [] { log.push_back(Seen("start 33")); }, [] { log.push_back(Seen("stop 33")); });
  RegisterSkinUnit(supMaskEdit, [] { log.push_back(Seen("start 9")); }, [] { log.push_back(Seen("stop 9")); });
  RegisterSkinUnit(supSkinMenus, [] { log.push_back(Seen("start 17")); }, nullptr);
  RegisterSkinUnit(16, [] { log.push_back(Seen("start 16")); }, [] { log.push_back(Seen("stop 16")); });

  StartSkinLibrary();
  EXPECT_TRUE(SkinLibraryStarted());
  EXPECT_NE(StdCharGlyphs, nullptr);
  EXPECT_NE(ExcludedFormClasses, nullptr);
  EXPECT_NE(acDefaultSkinData[0], nullptr);
  StopSkinLibrary();
  EXPECT_FALSE(SkinLibraryStarted());

  const std::vector<std::string> expected = {
      "start 9",                   // before the standard glyphs are made
      "start 16 glyphs",           // right after the library's own unit at the same place
      "start 17 glyphs",           // before the glyph painter's table
      "start 33 glyphs excluded",  // last
      "stop 33 glyphs excluded",   "stop 16 glyphs", "stop 9"};
  EXPECT_EQ(log, expected);
}

TEST_F(LibraryStartup, NestedStartsRunTheUnitsOnceAndShutdownFreesWhatStartUpMade) {
  RegisterSkinUnit(supButton, [] { ++starts; }, [] { ++stops; });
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

}  // namespace
}  // namespace skin
