#pragma once
// The handler of popup-menu windows ("#32768"). The skinned menus draw the items of a popup by owner drawing; the
// menu's own window still paints its frame and background, so this handler paints them from the "MAINMENU"
// section instead, keeps the window invisible (layered, alpha 0) until its first frame paint and then shows it at
// the manager's menu opacity, and drops the menus' cached backgrounds when the last menu window goes away. While
// the popup on screen is not drawn by the skinned menus the handler is a plain scroll-window handler.
//
// The dialog hook makes one for each popup-menu window it sees, through the handler base's two-phase creation:
//   TacSkinParams p; p.SkinSection = u"MAINMENU";
//   auto* h = NewWndHandler<TacMnuWnd>(Wnd, nullptr, DefaultManager(), p, false);
//   h->CtrlHandle = Wnd;
//   MenuWnds.push_back(h);
#include <vector>

#include "skin/handlers/acScrollBar.h"

namespace skin {

// Set by the skinned menus while they measure the items of the menu about to be shown; cleared when the last menu
// window is destroyed and when a form initialises a popup that is not skinned.
extern bool acSkinnedMenuShowing;

class TacMnuWnd : public TacScrollWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  bool KeepsVisualStyles() const override { return true; }
  // Rebuilds the handler's own image of the window (the section in its normal state, corners see-through) when
  // the background changed.
  void PrepareCache();

  bool Shown = false;  // the window has been through its first frame paint
  bool bFlag = false;  // the handler itself changes the window's layered state now
  int RgnChanged = 0;  // 1: the window's region was changed while it was visible (skin command 14)

 private:
  // The window was made see-through to wait for its first frame paint.
  bool Hidden = false;
  void Show();
  void Teardown(forms::TMessage& Message);
};

// The menu handlers made by the dialog hook, in order of creation.
extern std::vector<TacMnuWnd*> MenuWnds;
// Frees every menu handler (deferred for one whose window procedure runs) and empties MenuWnds.
void FreeMenuWnds();

}  // namespace skin
