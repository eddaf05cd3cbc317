// A program that links the skin library and names nothing of it but its start-up and what the units leave behind:
// no object file of a unit is pulled in by this test, so each unit starts only when the library's list names it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/rtl/strings.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/controls/sMaskEdit.h"
#include "skin/controls/sPanel.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/paint/support/png_writer.h"

namespace skin {
namespace {

// Each unit that joins the start-up, seen through the service it hands to the layers below it.
std::vector<std::pair<const char*, std::function<bool()>>> Services() {
  return {
      {"menu windows", [] { return bool(ManagerServices().FreeMenuWnds); }},
      {"skin menus", [] { return bool(ManagerServices().CreateMenuPainter); }},
      {"system menus", [] { return bool(ProviderServices().PopupSkinnedSysMenu); }},
      {"dialogs",
       [] { return bool(ManagerServices().CBTHookProc) && bool(FormRegistryServices().BroadcastToForeignWindows); }},
      {"skin provider", [] { return bool(CommonDataServices().ProviderWndProc); }},
      {"provider commands", [] { return bool(ManagerServices().FormAnimationMessage); }},
      {"form animations", [] { return bool(ProviderServices().StartBlendOnMoving); }},
      {"border forms", [] { return bool(ProviderServices().ExBorderWidth); }},
      {"control adapter", [] { return bool(HandlerServices().AdapterManager); }},
  };
}

// A picture loaded by its file name finds the library's PNG reader only while the library runs.
bool LoadsPngByExtension(const std::string& file) {
  forms::TPicture picture;
  try {
    picture.LoadFromFile(rtl::Utf8ToString(file));
  } catch (const rtl::Exception&) {
    return false;
  }
  return picture.Width() == 3 && picture.Height() == 2;
}

TEST(SkinUnits, EveryUnitOfEveryLayerStartsWithTheLibraryAndStopsWithIt) {
  display::Headless();
  forms::Application->Initialize();
  const std::string png =
      (std::filesystem::temp_directory_path() / ("skinunits_" + std::to_string(getpid()) + ".png")).string();
  std::ofstream(png, std::ios::binary) << testpng::Encode(testpng::Pattern(3, 2, 6, 8, false));

  RegisterSkinUnits();
  StartSkinLibrary();
  for (const auto& [unit, started] : Services()) EXPECT_TRUE(started()) << unit;
  EXPECT_TRUE(LoadsPngByExtension(png));
  StopSkinLibrary();
  for (const auto& [unit, started] : Services()) EXPECT_FALSE(started()) << unit << " after shutdown";
  EXPECT_FALSE(LoadsPngByExtension(png));

  // The registration stays: the library started again starts every unit again.
  StartSkinLibrary();
  for (const auto& [unit, started] : Services()) EXPECT_TRUE(started()) << unit << " after a new start";
  StopSkinLibrary();
  std::filesystem::remove(png);
}

// The date format's year and the calendar caption are taken when the library starts, not when a control is made.
TEST(SkinUnits, StartUpNotesTheYearOfTheDateFormatAndTheTodayCaption) {
  display::Headless();
  forms::Application->Initialize();
  RegisterSkinUnits();
  const rtl::String saved = rtl::FormatSettings().ShortDateFormat;
  const std::pair<const char16_t*, bool> formats[] = {
      {u"dd.MM.yyyy", true}, {u"YYYY-MM-DD", true}, {u"dd.MM.yy", false}, {u"d/M/yyy", false}};
  for (const auto& [format, fullYear] : formats) {
    rtl::FormatSettings().ShortDateFormat = format;
    StartSkinLibrary();
    EXPECT_EQ(ShortDateHasFullYear(), fullYear) << rtl::StringToUtf8(format);
    EXPECT_EQ(TodayCaption(), u"Today: ");
    StopSkinLibrary();
    EXPECT_TRUE(TodayCaption().empty());
  }
  rtl::FormatSettings().ShortDateFormat = saved;
}

}  // namespace
}  // namespace skin
