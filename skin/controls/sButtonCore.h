#pragma once
// The message core of the skinned push, bitmap and speed buttons: the steps their window procedures take alike, in
// one place, so that each button's procedure keeps only the messages in which it differs. A button holds one core
// made with its platform window procedure and, when it has a window of its own, its painter and its unit's focus
// re-entry flag; the core reads the button's skin data through the button's own field, so that it sees the data go.
#include <functional>

#include "platform/forms/controls.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/acntTypes.h"

namespace skin {

struct TCacheInfo;
struct TsMaskData;

class TacButtonCore {
 public:
  using TProc = std::function<void(forms::TMessage&)>;
  // A button without a window (the speed button).
  TacButtonCore(forms::TControl* Button, TsCtrlSkinData* const& Data, TProc Inherited);
  // A windowed button (push or bitmap button).
  TacButtonCore(forms::TWinControl* Button, TsCtrlSkinData* const& Data, TProc Inherited,
                std::function<void(win::HDC)> Paint, bool& FocusReentry);

  // The first steps of every message: a windowed button drops a WM_KILLFOCUS that comes while it is destroyed;
  // without skin data the platform's procedure takes the message; then OwnCommand, the button's own answer to the
  // library's command message. True: the message is done.
  bool Start(forms::TMessage& M, const std::function<bool(forms::TMessage&)>& OwnCommand);
  // Whether a library command message comes from the button's own skin manager.
  bool FromOwnManager(const forms::TMessage& M) const;
  // The library commands the windowed buttons answer alike: the skin loaded, removed (not while the button is
  // destroyed) or applied by the own manager, each also passed to ToChildren when given; skcIsSkinned; the glow
  // tone through Coloring. False: the command goes on to the rest of the procedure.
  bool SkinCommand(forms::TMessage& M, const TProc& ToChildren, const std::function<void(TacColoring&)>& Coloring);
  // The skinned messages the windowed buttons answer alike. True: done; false: the common path follows.
  bool SkinnedMessage(forms::TMessage& M);
  // The common path: HandleCommonMessage, else the platform's procedure and, for a windowed button, the steps
  // after it that the windowed buttons take alike. True when the button's own steps after it follow (the message
  // was not taken and the button is not being destroyed).
  bool CommonPath(forms::TMessage& M);

  // The face of a windowed button in its cache. StartCache: the parent's background under the button as CI and a
  // cache bitmap of the button's size; false, with FUpdating set, while the parent's background is not ready.
  bool StartCache(TCacheInfo& CI);
  // The border image for State over the whole cache, CI's offsets moved to the button's place in the parent.
  void PaintBorderInPlace(const TCacheInfo& CI, int State, const TsMaskData& Border);
  // The cache copied into DC over the whole button, the child windows left out.
  void CopyCache(win::HDC DC);

 private:
  bool Destroying() const { return FButton->ComponentState() & rtl::csDestroying; }
  bool Designing() const { return FButton->ComponentState() & rtl::csDesigning; }
  // Runs the platform's procedure with the window's redrawing off, so that what it changes costs one repaint.
  void InheritedWithoutRedraw(forms::TMessage& M);
  // Focus gained or lost (WM_SETFOCUS, CM_ENTER, WM_KILLFOCUS, CM_EXIT) of a visible button: the change goes to the
  // platform without redrawing; the re-entry flag is set meanwhile on a gain. False: the message was not taken.
  bool FocusMessage(forms::TMessage& M);

  forms::TControl* FButton;
  forms::TWinControl* FWindow = nullptr;  // the button when it has a window
  TsCtrlSkinData* const& FData;
  TProc FInherited;
  std::function<void(win::HDC)> FPaint;
  bool* FFocusReentry = nullptr;
};

}  // namespace skin
