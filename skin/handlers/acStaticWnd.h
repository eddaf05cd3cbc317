#pragma once
// Handlers of the static windows of a skinned dialog: text labels, icon and bitmap pictures, framed pictures and
// link windows. Each paints the parent's skin background under the window and its own content into the cache
// image of its skin data, then copies the cache to the window, so that a static shows the skin behind it instead
// of a system-coloured box.
#include "skin/handlers/acSBUtils.h"

namespace skin {

// Codes of the control-kind field of the skin data given by these handlers.
class TacStaticWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  // Paints the whole window into the DC in the message's WParam, or into the window DC when it is 0.
  virtual void PaintWnd(forms::TMessage& Message);
  // Draws the content into the cache; true when the cache is to be copied to the window.
  virtual bool PaintContent();

 protected:
  // Rectangles read, DC state saved, cache rebuilt over the parent's background; returns the DC (own: taken here).
  win::HDC BeginPaintWnd(forms::TMessage& Message, bool& OwnDC, int& Saved, bool ResetLayout);
  void EndPaintWnd(win::HDC DC, bool OwnDC, int Saved);
  // The window procedure of text statics, shared by every static handler.
  void StaticWndProc(forms::TMessage& Message);
};

// An icon or bitmap static with a sunken frame: the window paints its own picture, the handler the frame.
class TacEdgeWnd : public TacStaticWnd {
 public:
  void acWndProc(forms::TMessage& Message) override;
  void PaintWnd(forms::TMessage& Message) override;
};

class TacIconWnd : public TacStaticWnd {
 public:
  ~TacIconWnd() override;
  void AfterCreation() override;
  bool PaintContent() override;

  bool IsBmp = false;
  // Wraps the static's bitmap without owning it: the static keeps using its image after the handler is gone.
  forms::TBitmap* FBmp = nullptr;

 private:
  void ForgetBitmap();
  win::HBITMAP FBmpSource = nullptr;  // the static's picture FBmp wraps
};

class TacLinkWnd : public TacStaticWnd {
 public:
  void acWndProc(forms::TMessage& Message) override;
  bool PaintContent() override;
};

// The text a link window shows: its caption without the anchor tags.
String StripLinkTags(const String& Text);

}  // namespace skin
