#pragma once
// The MDI client handler: skins the client window of a skinned MDI main form, the window that holds the child
// forms. It gives the client skinned scroll bars, shows the main form's skinned background through it (copied from
// the form image, so the client looks like part of the form) and its 2-pixel client edge from the same image,
// moves the children itself only when a dragged thumb is released, and tells the form's provider when the
// children are arranged or the window menu changes.
#include "platform/forms/forms.h"
#include "skin/handlers/acEditWnd.h"

namespace skin {

// What the handler needs of the main form's skin provider; the form skinning's MDI companion implements it (the
// provider lives in a unit built on this one).
class TacMDIProviderLink {
 public:
  virtual ~TacMDIProviderLink() = default;
  // An animation of the form runs (the client paints nothing meanwhile).
  virtual bool Animating() = 0;
  // The form image, rendered first when it is missing or stale; nil when there is none.
  virtual TBitmap* FormImage() = 0;
  // The form's window origin in the form image: the shadow and extra border of an extended-border window.
  virtual TPoint ImageOrigin() = 0;
  virtual bool HasBorderForm() = 0;
  // The MDI main form's image is stale (its client moves or changes size).
  virtual void MainBackgroundChanged() = 0;
  // The children were tiled or cascaded: menu line, MDI buttons and system menu follow.
  virtual void ChildrenArranged() = 0;
  // The frame's menus were changed through the client.
  virtual void WindowMenuChanged() = 0;
  // The form's frame is painted again from a new image.
  virtual void RepaintFormFrame() = 0;
};

class TacMDIWnd : public TacBaseWnd {
 public:
  // The links to the form and its provider go first: nothing reaches them while the handler detaches.
  void BeforeDestruction() override;
  void acWndProc(forms::TMessage& Message) override;

  // Where the client window lies in the form image.
  void ClientCacheRect(TRect& Rect);
  void PaintClientBackground(win::HDC DC, bool FromPrint);
  void PaintClientEdge(win::HDC DC);
  void PaintSplitters();

  forms::TCustomForm* FForm = nullptr;
  TacMDIProviderLink* SkinProvider = nullptr;
  TsCommonData* MDISkinData = nullptr;  // the provider's skin data; nil: only the base handling

 private:
  bool ActiveChildMaximized();
  void ThumbReleased(forms::TMessage& Message);
};

}  // namespace skin
