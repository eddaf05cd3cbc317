#include "platform/win/flagsets.h"
#include "skin/forms/acMDIForm.h"

#include "skin/forms/sSkinProvider.h"

namespace skin {

using namespace win;

TsMDIForm::TsMDIForm(TsSkinProvider* Provider) : SkinProvider(Provider) {
  if (Provider && Provider->Form()) {
    FForm = Provider->Form();
    FForm->HandleNeeded();
  }
}

TsMDIForm::~TsMDIForm() { DestroyScrolls(); }

void TsMDIForm::ConnectToClient() {
  if ((SkinProvider && (SkinProvider->ComponentState() & rtl::csDesigning)) || ListSW) return;
  RefreshMDIScrolls();
}

void TsMDIForm::RefreshMDIScrolls() {
  DestroyScrolls();
  if (!SkinProvider || !FForm || !SkinProvider->SkinData() || !SkinProvider->SkinData()->Skinned()) return;
  const HWND client = FForm->ClientHandle();
  if (!client) return;
  TacSkinParams p;
  p.SkinSection = u"CHECKBOX";
  ListSW = NewWndHandler<TacMDIWnd>(client, nullptr, SkinProvider->SkinManager(), p);
  ListSW->FForm = FForm;
  ListSW->MDISkinData = SkinProvider->SkinData();
  ListSW->SkinProvider = this;
}

void TsMDIForm::DestroyScrolls() {
  if (!ListSW) return;
  ListSW->SkinProvider = nullptr;
  ListSW->MDISkinData = nullptr;
  const HWND client = ListSW->CtrlHandle;
  if (IsWindow(client))
    DetachScrollWndHandler(client, true, true, ListSW);
  else
    FreeWndHandler(ListSW);
}

void TsMDIForm::SendToActiveChild(WPARAM Command) {
  forms::TCustomForm* child = FForm ? FForm->ActiveMDIChild() : nullptr;
  if (child && child->HandleAllocated()) SendMessageW(child->Handle(), WM_SYSCOMMAND, Command, 0);
}

void TsMDIForm::CloseClick(rtl::TObject*) { SendToActiveChild(SC_CLOSE); }
void TsMDIForm::MinClick(rtl::TObject*) { SendToActiveChild(SC_MINIMIZE); }
void TsMDIForm::RestoreClick(rtl::TObject*) { SendToActiveChild(SC_RESTORE); }

void TsMDIForm::UpdateMDIIconItem() {
  if (SkinProvider) SkinProvider->RepaintMenu();
}

// ---- The client handler's link to the provider ----------------------------------------------------------------------
bool TsMDIForm::Animating() { return SkinProvider && SkinProvider->fAnimating; }

TBitmap* TsMDIForm::FormImage() {
  TsScrollWndData* d = SkinProvider ? SkinProvider->SkinData() : nullptr;
  if (!d) return nullptr;
  if (!d->FCacheBmp || d->BGChanged) SkinProvider->PaintAll();
  return d->FCacheBmp;
}

TPoint TsMDIForm::ImageOrigin() {
  if (!SkinProvider || !SkinProvider->BorderForm) return TPoint{0, 0};
  const TRect sh = SkinProvider->ShadowSize();
  const HWND h = FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr;
  return TPoint{sh.left + GetExtraBorderWidth(SkinProvider->BorderForm, h),
                sh.top + GetExtraTitleHeight(SkinProvider->BorderForm)};
}

bool TsMDIForm::HasBorderForm() { return SkinProvider && SkinProvider->BorderForm; }

void TsMDIForm::MainBackgroundChanged() {
  if (MainMDIProvider && MainMDIProvider->SkinData()) MainMDIProvider->SkinData()->SetBGChanged(true);
}

void TsMDIForm::ChildrenArranged() {
  TsSkinProvider* p = MainMDIProvider;
  if (!p || !p->SkinData()) return;
  p->SkinData()->SetBGChanged(true);
  p->FLinesCount = -1;
  forms::TCustomForm* form = p->Form();
  if (!form) return;
  if (form->FormStyle() == forms::TFormStyle::fsMDIForm) {
    if (forms::TCustomForm* child = form->ActiveMDIChild(); child && child->HandleAllocated()) {
      const auto style = static_cast<DWORD>(GetWindowLongW(child->Handle(), GWL_STYLE));
      SetWindowLongW(child->Handle(), GWL_STYLE, static_cast<LONG>(style & ~WS_SYSMENU));
    }
    if (p->MDIForm) p->MDIForm->UpdateMDIIconItem();
  }
  if (const HWND client = form->ClientHandle()) {
    InvalidateRect(client, nullptr, TRUE);
    RedrawWindow(client, nullptr, nullptr, rdwInvalidateAllUnerased);
  }
  if (p->SystemMenu) p->SystemMenu->UpdateItems(false);
}

void TsMDIForm::WindowMenuChanged() {
  TsSkinProvider* p = MainMDIProvider;
  if (!p || !p->SkinData()) return;
  p->SkinData()->SetBGChanged(true);
  p->MenuChanged = true;
  p->FLinesCount = -1;
}

void TsMDIForm::RepaintFormFrame() {
  if (SkinProvider) SkinProvider->RepaintFormFrame();
}

}  // namespace skin
