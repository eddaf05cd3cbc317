#pragma once
// The console's own skin "Opus": a calm, flat look for long work in the field (light neutral windows, a dark
// slate caption, one deep teal-blue accent for focus, hover, selection and marks). Every picture is drawn by code
// from the parameters below and written as the files of a skin folder: "Options.dat", the master bitmap and the
// separate PNG images.
#include <string>
#include <vector>

#include "tools/skin/raster.h"

namespace opus {

// Design parameters (0xRRGGBB components); the tests check the pictures against them.
namespace look {
inline constexpr Rgb kAccent{31, 111, 139};       // deep teal-blue: focus, hover border, marks, selection
inline constexpr Rgb kAccentDark{21, 82, 104};    // pressed states
inline constexpr Rgb kAccentHot{66, 146, 173};    // hot borders
inline constexpr Rgb kAccentTint{226, 239, 244};  // hot fills
inline constexpr Rgb kWindow{237, 240, 243};      // window background
inline constexpr Rgb kPage{247, 249, 250};        // tab pages and the active tab
inline constexpr Rgb kTrack{242, 244, 246};       // scroll bar tracks
inline constexpr Rgb kMenuHot{205, 226, 234};     // the selected menu item, under dark text
inline constexpr Rgb kText{30, 42, 51};           // text
inline constexpr Rgb kTextMuted{84, 99, 111};     // secondary text, arrows
inline constexpr Rgb kLine{167, 178, 188};        // 1 px borders
inline constexpr Rgb kLineSoft{201, 209, 216};    // quiet borders: panels, group boxes
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kCaption{36, 51, 63};  // active caption: dark slate
inline constexpr Rgb kCaptionInactive{86, 100, 111};
inline constexpr Rgb kCaptionText{255, 255, 255};
inline constexpr Rgb kCaptionTextInactive{208, 215, 221};
inline constexpr Rgb kButtonTop{252, 253, 253};  // push button gradient
inline constexpr Rgb kButtonBottom{229, 233, 237};
inline constexpr Rgb kButtonFace{240, 243, 245};  // the button's colour (the middle of its gradient)
inline constexpr Rgb kPressedTop{196, 218, 228};
inline constexpr Rgb kPressedBottom{183, 207, 218};
inline constexpr Rgb kCloseHot{214, 69, 69};  // the caption's close button under the mouse
inline constexpr Rgb kClosePressed{168, 48, 48};
inline constexpr Rgb kHint{255, 252, 235};
inline constexpr Rgb kHintLine{196, 184, 140};
inline constexpr int kRadius = 5;       // corners of buttons, tabs, panels
inline constexpr int kSmallRadius = 4;  // corners of edits, thumbs, menu selections
}  // namespace look

struct SkinFile {
  std::string name;
  std::string data;
};

struct Skin {
  std::string options;          // the text of "Options.dat"
  std::vector<SkinFile> files;  // the master bitmap and the separate images
};

// The skin "Opus", drawn.
Skin Build();

}  // namespace opus
