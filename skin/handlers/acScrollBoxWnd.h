#pragma once
// Handlers of plain containers and static texts named in the manager's class lists: a scrolling container gets its
// section background and a 2-pixel border from the cache with skinned non-client scroll bars; a container that
// paints its own client area gets only border and bars; a static-text control gets a section chosen by its bevels
// and its caption in the skin's colours.
#include "skin/handlers/acScrollBar.h"

namespace skin {

class TacScrollBoxWnd : public TacScrollWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  void PrepareCache();
  void PaintBackground(win::HDC DC);
  void PaintBorder(win::HDC DC);
};

class TacNativePaint : public TacScrollBoxWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
};

class TacStaticTextWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  // False when the parent's background is not ready yet (the data then waits).
  bool PrepareCache();
  void DrawCaption();
  void PaintBackground(win::HDC DC);
  void PaintBorder(win::HDC DC);

  forms::TWinControl* Control = nullptr;
};

// The section of a static text by its published bevels ("BevelKind", "BevelOuter", "BevelInner").
String StaticTextSection(forms::TControl* Control);

}  // namespace skin
