#pragma once
// The speed-button handler: a plain speed button has no window, so it is skinned through its WindowProc: the
// handler paints the button from the skin into the cache of the skin data it was given and copies that onto the
// DC of the button's WM_PAINT, with hover from the mouse-enter and mouse-leave notifications. The arrow buttons
// of a spin edit (class "TTimerSpeedButton") take the speed-button section, the spin edit's background and a
// drawn arrow instead of a glyph.
#include <memory>

#include "platform/forms/buttons.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"

namespace skin {

class TacSpeedButtonHandler : public rtl::TObject {
 public:
  // Btn: the button; SkinSection is given to the skin data when it has none. ASkinData stays the creator's.
  TacSpeedButtonHandler(forms::TControl* Btn, bool Repaint, const String& SkinSection, TsSkinManager* ASkinManager,
                        TsCommonData* ASkinData);
  ~TacSpeedButtonHandler() override;

  win::LRESULT CallOldProc(forms::TMessage& Message);
  int CurrentState();
  void PrepareCache();
  forms::TSize CaptionSize();
  TRect GlyphRect();
  TRect CaptionRect();
  void DrawCaption();
  void DrawGlyph();
  void WndProc(forms::TMessage& Message);

  forms::TControl* Ctrl = nullptr;
  void* PCtrl = nullptr;
  bool IsUpDown = false;
  bool Destroyed = false;
  forms::TWndMethod OldWndProc;
  TsCommonData* SkinData = nullptr;
  TsSkinManager* SkinManager = nullptr;

 private:
  forms::TSpeedButton* Button() const { return dynamic_cast<forms::TSpeedButton*>(Ctrl); }
  // Gives the button its own WindowProc back and forgets it.
  void Detach(bool KeepControl);
  bool ContentShifts();
  // Tells the handler when the button is freed without a WM_DESTROY reaching it first.
  class Watcher;
  std::unique_ptr<Watcher> FWatcher;
};

}  // namespace skin
