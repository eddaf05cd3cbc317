#pragma once
// Foreign windows inside skinned dialogs that keep their own content but get a skinned border: containers such as
// rebars, progress bars and the shell's address band (TacContainerWnd) and the shell's search box
// (TacSearchWnd). The dialog hook decides which windows get them.
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacContainerWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  void UpdateCache();
  // The skinned border, for windows with a client edge.
  void PaintFrame();
  // The client area from the cache.
  void PaintClient(win::HDC DC);

  TRect ClientRect{};
  int BorderWidth = 0;
};

class TacSearchWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  void UpdateCache();
  // Border strips 3 pixels wide from the cache.
  void PaintFrame();

  TRect ClientRect{};
};

}  // namespace skin
