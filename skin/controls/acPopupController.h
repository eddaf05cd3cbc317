#pragma once
// The controller of the library's drop-down forms (pickers shown under a control): one handler per open popup form,
// so that a click elsewhere, a move of the owning form or a new popup can close the open ones; and the shadow
// bitmap the popups share. Form skinning asks the controller to close every popup when the user clicks on a form's
// caption or frame.
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "skin/paint/sConst.h"

namespace skin {

class TacThreadedTimer;
class TsPopupController;

class TacFormHandler : public rtl::TObject {
 public:
  ~TacFormHandler() override;

  forms::TWinControl* ClientCtrl = nullptr;
  forms::TWndMethod FormWndProc, CtrlWndProc;  // saved window procedures of the popup form and its client control
  bool Initialized = false;
  bool ClosingForbidden = false;  // the popup stays open on clicks outside it
  win::HWND CaptureHandle = nullptr;
  forms::TCloseEvent OldOnClose;           // the popup's own close handler
  TacThreadedTimer* CheckTimer = nullptr;  // owned
  TsPopupController* Controller = nullptr;
  bool Closed = false;
  forms::TForm* PopupForm = nullptr;
  forms::TForm* ParentForm = nullptr;       // the form that opened the popup
  forms::TWinControl* PopupCtrl = nullptr;  // the control it drops down from
  forms::TCustomForm* ShadowForm = nullptr;
};

class TsPopupController : public rtl::TComponent {
 public:
  explicit TsPopupController(rtl::TComponent* AOwner);
  ~TsPopupController() override;

  // A handler for a popup being opened. The controller forgets a form or control of a handler when it is freed.
  TacFormHandler* AddForm(forms::TForm* PopupForm, forms::TForm* ParentForm, forms::TWinControl* PopupCtrl);
  // Closes the visible popups except the one owning ExceptChild (nil: all); the handlers are freed when no popup
  // stays open (a popup that refuses to close keeps them).
  void KillAllForms(rtl::TComponent* ExceptChild);
  // Handlers whose popup is visible and is not ExceptForm.
  int PopupCount(forms::TCustomForm* ExceptForm) const;
  // Handlers whose popup is visible and was opened by Form.
  int PopupChildCount(forms::TCustomForm* Form) const;
  // The first handler of Form, or -1. Deliberate: -1 for nil too, as a handler whose popup was freed is no popup's.
  int GetFormIndex(forms::TCustomForm* Form) const;
  void ClosingAllow(forms::TCustomForm* AForm) { SetClosingForbidden(AForm, false); }
  void ClosingForbide(forms::TCustomForm* AForm) { SetClosingForbidden(AForm, true); }

  bool DoSetFocus = false;
  bool SkipOpen = false;
  int AnimDirection = 0;
  bool MousePressed = false;
  bool IgnoreCapture = false;
  std::vector<TacFormHandler*> FormHandlers;  // entries may be nil

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

 private:
  void SetClosingForbidden(forms::TCustomForm* AForm, bool Value);
  void ClearHandlers();
};

// The controller (made by the first popup picker; nil until then) and the popups' shadow: a 35 x 45 bitmap of a
// rounded shadow, black at alpha 68, radius 17, two pixels down.
extern TsPopupController* PopupController;
extern TBitmap* PopupShadowBmp;
void StartPopupController();
void StopPopupController();

}  // namespace skin
