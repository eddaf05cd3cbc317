#pragma once
// The frame adapter: a component placed on a frame (a reusable container of controls, which has no provider of
// its own) that skins it. It owns the frame's skin data, takes over the frame's window method, paints the frame's
// background from its section or from the parent's background, gives the frame skinned scroll bars through a
// scroll-window handler, hooks the frame's popup menus into the skinned menus and answers the library command
// message for the frame.
#include "platform/forms/forms.h"
#include "platform/rtl/classes.h"
#include "skin/engine/sCommonData.h"

namespace skin {

class TacScrollWnd;

class TsFrameAdapter : public rtl::TComponent {
 public:
  // AOwner must be the frame the adapter skins.
  explicit TsFrameAdapter(rtl::TComponent* AOwner);
  ~TsFrameAdapter() override;
  void AfterConstruction() override;
  void Loaded() override;

  TsScrollWndData* SkinData() const { return FCommonData; }

  // The frame's window method while the adapter is on it.
  void FrameWndProc(forms::TMessage& Message);
  // The frame's background into DC (frame coordinates).
  void PaintFrame(win::HDC DC);
  // Renders the cache over the parent's background; false when the parent cannot answer yet.
  bool PrepareCache();

  TsScrollWndData* FCommonData = nullptr;
  bool bRecFlag = false;
  forms::TWndMethod OldWndProc;
  forms::TCustomFrame* Frame = nullptr;
  TacScrollWnd* ListSW = nullptr;

 private:
  // The commands answered whatever the skin state; true when the message is finished.
  bool PreCommand(forms::TMessage& Message);
  // The commands of the skinned frame.
  void SkinnedCommand(forms::TMessage& Message);
  void SkinnedMessage(forms::TMessage& Message);
  void PassOn(forms::TMessage& Message);
  void HookPopupMenus(bool Active);
  bool Designing() const;
  bool FrameReady() const;
  // Marks the background changed when a move or size calls for it and tells the direct children.
  void Moved(forms::TMessage& Message);
  void Print(win::HDC DC);
};

}  // namespace skin
