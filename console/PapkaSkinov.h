#pragma once
// Where the console looks for its skin: as Linux programs look for their data, first beside the program (a build
// or an unpacked copy runs as it stands), then in the user's data folder, then in the system's.
#include <vector>

#include "platform/rtl/strings.h"

namespace console {

using rtl::String;

// The folders in the order they are searched, each absolute and ending with '/': "skins" beside the program,
// $XDG_DATA_HOME/ltr40/skins (~/.local/share/ltr40/skins when that is not set), /usr/local/share/ltr40/skins and
// /usr/share/ltr40/skins.
std::vector<String> PapkiSkinov(const String& papkaProgrammy);
// The first folder holding the skin, as a folder with "Options.dat" or as a packed file; the first folder of the
// list when none holds it, where the skin manager finds nothing and switches itself off (the standard look).
String PapkaSkina(const std::vector<String>& papki, const String& imya);
// Whether the user asked for the standard look (LTR40_SKIN=0): a build draws the skin beside the program again, so
// moving it away is no way to try the console without it.
bool BezSkina();

}  // namespace console
