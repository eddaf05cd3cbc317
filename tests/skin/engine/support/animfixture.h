#pragma once
// Fixture of the animation and window-routine tests: a manager with the standard test skin (plus a section with a
// hover glow image) and a skinned control that paints its cache in one colour per state.
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "skin/engine/sCommonData.h"
#include "tests/skin/engine/support/managerfixture.h"

namespace animtest {

// A skinned windowed control: its cache is painted in Face (RGB) when it is asked to prepare it, and the window
// shows the cache (or the state animation's image while one runs).
class FaceControl : public forms::TCustomControl {
 public:
  FaceControl(rtl::TComponent* AOwner, const skin::String& Section, int Kind);
  ~FaceControl() override;
  void WndProc(forms::TMessage& Message) override;
  void PlaceOn(forms::TWinControl* Parent, const skin::TRect& R);

  skin::TsCommonData* SkinData;
  skin::String Section;
  skin::TColor Face = 0x0000FF;
  int Prepares = 0;  // times the cache was painted

 protected:
  void PaintWindow(win::HDC DC) override;
};

class AnimTest : public managertest::ManagerTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The manager with the test skin active, with added sections: "GLOWBOX" has a glow image and GLOW=1; "SEETHRU"
  // (Transparency 60) has a stretched border, "SEETHRUC" the same centred (draw mode 5); "FAINT" has
  // Transparency 50. "FRAMED" is green (0x00FF00) in the top tab's border (2-pixel borders, stretched);
  // "TONED" the same in two states with a border that paints nothing in state 0, "TONEDSEE" that at Transparency 30.
  skin::TsSkinManager* SkinnedManager();
  // A shown form at (100, 100) with a control of the section at R.
  FaceControl* ControlOnForm(const skin::String& Section, const skin::TRect& R, int Kind = 32);

  forms::TForm* form_ = nullptr;
};

// The pixel at (x, y) of a 32-bit bitmap as 0xRRGGBB.
std::uint32_t Rgb(skin::TBitmap* Bmp, int x, int y);
// The pixel a window shows at (x, y) of its window rectangle, as 0xRRGGBB.
std::uint32_t WindowRgb(win::HWND Wnd, int x, int y);

}  // namespace animtest
