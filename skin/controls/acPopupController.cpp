#include "skin/controls/acPopupController.h"

#include "skin/engine/LibraryStartup.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Gradients.h"

namespace skin {

TsPopupController* PopupController = nullptr;
TBitmap* PopupShadowBmp = nullptr;

TacFormHandler::~TacFormHandler() { delete CheckTimer; }

TsPopupController::TsPopupController(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TsPopupController::~TsPopupController() {
  ClearHandlers();
  if (PopupController == this) PopupController = nullptr;
}

TacFormHandler* TsPopupController::AddForm(forms::TForm* PopupForm, forms::TForm* ParentForm,
                                           forms::TWinControl* PopupCtrl) {
  auto* h = new TacFormHandler;
  h->Controller = this;
  h->PopupForm = PopupForm;
  h->ParentForm = ParentForm;
  h->PopupCtrl = PopupCtrl;
  for (rtl::TComponent* c : {static_cast<rtl::TComponent*>(PopupForm), static_cast<rtl::TComponent*>(ParentForm),
                             static_cast<rtl::TComponent*>(PopupCtrl)})
    if (c) c->FreeNotification(this);
  FormHandlers.push_back(h);
  return h;
}

void TsPopupController::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  rtl::TComponent::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  // Deliberate: a freed popup, opener or control is forgotten, so that no later query reads it.
  for (TacFormHandler* h : FormHandlers) {
    if (!h) continue;
    if (h->PopupForm == AComponent) h->PopupForm = nullptr;
    if (h->ParentForm == AComponent) h->ParentForm = nullptr;
    if (h->PopupCtrl == AComponent) h->PopupCtrl = nullptr;
    if (h->ClientCtrl == AComponent) h->ClientCtrl = nullptr;
  }
}

void TsPopupController::ClearHandlers() {
  for (TacFormHandler*& h : FormHandlers) {
    delete h;
    h = nullptr;
  }
  FormHandlers.clear();
}

void TsPopupController::KillAllForms(rtl::TComponent* ExceptChild) {
  forms::TCustomForm* owner = ExceptChild ? GetOwnerForm(ExceptChild) : nullptr;
  // Deliberate: closing runs the popups' own handlers, which may open or free popups: walk the list by index, read
  // afresh.
  for (size_t i = 0; i < FormHandlers.size(); ++i) {
    TacFormHandler* h = FormHandlers[i];
    if (h && h->PopupForm && h->PopupForm != owner && h->PopupForm->Visible()) h->PopupForm->Close();
  }
  if (PopupCount(nullptr) == 0) ClearHandlers();
}

int TsPopupController::PopupCount(forms::TCustomForm* ExceptForm) const {
  int n = 0;
  for (const TacFormHandler* h : FormHandlers)
    if (h && h->PopupForm && h->PopupForm != ExceptForm && h->PopupForm->Visible()) ++n;
  return n;
}

int TsPopupController::PopupChildCount(forms::TCustomForm* Form) const {
  int n = 0;
  for (const TacFormHandler* h : FormHandlers)
    if (h && h->PopupForm && h->PopupForm->Visible() && h->ParentForm == Form) ++n;
  return n;
}

int TsPopupController::GetFormIndex(forms::TCustomForm* Form) const {
  for (size_t i = 0; i < FormHandlers.size(); ++i)
    if (FormHandlers[i] && FormHandlers[i]->PopupForm == Form) return int(i);
  return -1;
}

void TsPopupController::SetClosingForbidden(forms::TCustomForm* AForm, bool Value) {
  for (TacFormHandler* h : FormHandlers)
    if (h && h->PopupForm && h->PopupForm == AForm) h->ClosingForbidden = Value;
}

void StartPopupController() {
  if (!PopupShadowBmp) PopupShadowBmp = CreateShadowBitmap(TColor(0x44000000), 17, 2, 0, 0, 0, 8);
}

void StopPopupController() {
  delete PopupShadowBmp;
  PopupShadowBmp = nullptr;
  delete PopupController;
  PopupController = nullptr;
}

void RegisterPopupControllerUnit() { RegisterSkinUnit(supPopupController, StartPopupController, StopPopupController); }

}  // namespace skin
