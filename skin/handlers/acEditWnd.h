#pragma once
// The edit-window handler: skins windows that show text or items inside a frame and scroll (memos, rich edits,
// list boxes, the edit children of standard dialogs, and through descendants lists, trees, grids and combo
// boxes). It paints the frame from the section's border image, keeps the control's colours in step with the
// skin for the normal and the focused state, draws the disabled look of single-line edits from the cache, and
// leaves the client painting to the control. TacBaseWnd is the thin layer over the scroll-window handler that
// also serves plain scrollable windows.
#include "platform/forms/grids.h"
#include "skin/handlers/acScrollBar.h"

namespace skin {

class TacBaseWnd : public TacScrollWnd {
 public:
  void acWndProc(forms::TMessage& Message) override;
};

// Repaint requests a colour change leaves for the next paint.
enum class TacCtrlStateItem { csPaintNeeded, csNCPaintNeeded };
using TacCtrlState = forms::TSet<TacCtrlStateItem>;

class TacEditWnd : public TacBaseWnd {
 public:
  void Create(win::HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager, TacSkinParams& SkinParams,
              bool Repaint = true) override;
  void SaveStdParams() override;
  void RestoreStdParams() override;
  void SetSkinParams() override;
  void acWndProc(forms::TMessage& Message) override;

  // Handler kinds of later units that keep the window's visual styles or treat a hidden resize differently.
  virtual bool IsGridHandler() const { return false; }
  virtual bool IsVirtualTreeHandler() const { return false; }
  virtual bool IsComboListHandler() const { return false; }

  TRect FClientRect{0, -1, 0, 0};
  int FrameColor = 0;
  TacCtrlState CtrlState;
  bool StdNCPaint = false;
  bool SingleLineEdit = false;
  bool CtrlListChanged = false;
  TColor FocusColor = forms::clNone;
  TColor FixedGradientFrom = forms::clNone, FixedGradientTo = forms::clNone;
  forms::TGridDrawingStyle DrawingStyle = forms::TGridDrawingStyle::gdsClassic;
  TColor Color = forms::clNone;

 protected:
  void PaintMsg(forms::TMessage& Message);
  void EraseBkgndMsg(forms::TMessage& Message);
  void NCPaintMsg(forms::TMessage& Message);
  void PrintMsg(forms::TMessage& Message);
  void FocusMsg(forms::TMessage& Message);
};

// The command switch of the edit handler; true when the command is finished.
bool EditSkinCommand(TacEditWnd* Handler, forms::TMessage& Message);
// True when the standard non-client painting of an edit owner must run before the skinned frame: no skinned
// bar is shown and the client area is not the window less twice the left and top edges.
bool NeedsStdNCPaint(TacEditWnd* Handler);

}  // namespace skin
