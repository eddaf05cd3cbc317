#pragma once
// The companion of a skinned MDI main form: it puts the MDI client handler on the form's client window (skinned
// bars, the form's background and client edge through the client) and carries the click routines of the close,
// minimise and restore buttons that the form's menu line shows for a maximised child. It is also the client
// handler's link to the form's provider.
#include "platform/forms/forms.h"
#include "platform/rtl/classes.h"
#include "skin/handlers/acMDIWnd.h"

namespace skin {

class TsSkinProvider;

class TsMDIForm : public rtl::TPersistent, public TacMDIProviderLink {
 public:
  explicit TsMDIForm(TsSkinProvider* Provider);
  ~TsMDIForm() override;

  // Attaches the client handler unless one exists (not at design time).
  void ConnectToClient();
  // Frees the client handler and, while the provider's data is skinned, attaches a new one.
  void RefreshMDIScrolls();
  // Frees the client handler: the client gets its own procedure back.
  void DestroyScrolls();
  // The menu line's buttons of a maximised child: system commands to the active child; nothing without one.
  void CloseClick(rtl::TObject* Sender);
  void MinClick(rtl::TObject* Sender);
  void RestoreClick(rtl::TObject* Sender);
  // Repaints the menu line, where the maximised child's icon is drawn.
  void UpdateMDIIconItem();
  // No menu item stands for the child's icon.
  forms::TMenuItem* MakeChildIconItem() { return nullptr; }

  // TacMDIProviderLink.
  bool Animating() override;
  TBitmap* FormImage() override;
  TPoint ImageOrigin() override;
  bool HasBorderForm() override;
  void MainBackgroundChanged() override;
  void ChildrenArranged() override;
  void WindowMenuChanged() override;
  void RepaintFormFrame() override;

  forms::TCustomForm* FForm = nullptr;
  TacMDIWnd* ListSW = nullptr;
  TsSkinProvider* SkinProvider = nullptr;

 private:
  void SendToActiveChild(win::WPARAM Command);
};

}  // namespace skin
