#pragma once
// Glows: the soft halo a skin may draw outside a control (or a title-bar button) while the mouse is over it or it
// has the focus. A glow reaches beyond the control's window, so it is shown in a layered, click-through top-level
// window of its own. Each glow is known by its index in GlowEffects; controls keep that index as their glow id.
#include <cstdint>
#include <vector>

#include "skin/paint/acCommands.h"
#include "skin/paint/acntTypes.h"

namespace skin {

class TsSkinManager;
class TacSkinData;

// What a glow needs of the glowing control's skin data; the per-control skin data implements it.
class TacGlowSkinData {
 public:
  virtual ~TacGlowSkinData() = default;
  virtual TsSkinManager* GlowManager() = 0;  // the manager whose skin the control shows, or nullptr
  virtual TacSkinData* GlowSkinData() = 0;   // that skin's data at the control's display density, or nullptr
  virtual int GlowSkinIndex() = 0;           // the control's own section
  virtual bool HasOwnerObject() = 0;         // false: the glow stays above every window
  virtual void SetGlowID(int ID) = 0;
  // Applies the control's colour filters to the glow image, tinted with Tone (clNone: none).
  virtual void ApplyGlowColorFilters(TBitmap* Bmp, TColor Tone) = 0;
  // Starts the fade-out of the glow Index on the control's animation timer (its steps lower the glow's alpha and
  // finally hide it without animation); false when the control cannot animate it.
  virtual bool FadeOutGlow(int Index) = 0;
  // The glow is gone: stop the control's running state animation.
  virtual void StopStateAnimation() = 0;
};

class TacGlowEffect : public rtl::TObject {
 public:
  TacGlowEffect(TacGlowSkinData* ASkinData, TsSkinManager* AManager);
  ~TacGlowEffect() override;

  // Replaces AlphaBmp by the glow image painted at W x H and coloured like the control.
  void CreateAlphaBmp(int W, int H);
  // Shows the glow around R (screen coordinates) above the control's window, unless its window exists already.
  void Show(const TRect& R, win::HWND WndHandle, std::uint8_t Alpha);

  TBitmap* AlphaBmp = nullptr;
  int Margin = 0;      // how far the glow reaches inside the control's rectangle
  int MaskIndex = -1;  // the glow image among the skin's images
  TacGlowForm* Wnd = nullptr;
  bool Destroyed = false;
  forms::TWndMethod OldWndProc;
  TsSkinManager* SkinManager;
  TacGlowSkinData* SkinData;
  win::HWND ControlWnd = nullptr;

 private:
  void NewWndProc(forms::TMessage& Message);
};

extern std::vector<TacGlowEffect*> GlowEffects;  // removed glows leave nullptr
extern bool GlowWindowFreeing;

// The glow image BaseName + "0" of SkinSection (by name) or of the control's own section, shown around R; the
// glow's index, or -1 (no layered windows, no skin data, the mouse captured, no such image).
int ShowGlow(const TRect& R, const String& SkinSection, const String& BaseName, TacGlowSkinData* SkinData,
             win::HWND WndHandle, std::uint8_t Alpha, int Margin);
// The same with the image given by its index (title buttons of window handlers); -1 for a negative index.
int ShowGlowByIndex(const TRect& R, int MaskIndex, TacGlowSkinData* SkinData, win::HWND WndHandle, std::uint8_t Alpha,
                    int Margin);
// Removes the glow Index, fading it out first with Animate when the control can; Index becomes -1.
void HideGlow(int& Index, bool Animate);
// Shows the glow image again with another constant alpha.
void SetGlowAlpha(int Index, std::uint8_t Alpha);
// Removes every glow (skin changes, forms hidden, pages switched); FreeWindows frees their windows too.
void ClearGlows(bool FreeWindows);

// Start-up lets the skin manager clear the glows when the skin changes; shutdown removes every glow.
void StartGlows();
void StopGlows();

}  // namespace skin
