#pragma once
// Handlers of container-like windows: group boxes (a skinned frame whose top edge runs through the middle of the
// caption), panels (section, bevel-aware caption and border, child controls showing through), the size grip of
// a dialog (the skin's grip image) and windows that only carry other controls (the parent's skin background).
#include "platform/forms/containers.h"
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TacGroupBoxWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  TRect CaptionRect();
  void PrepareCache();
  void DrawCaption();
  void PaintHandler(forms::TMessage& Message);

 private:
  // The parent's background under Rect of the cache (bitmap copy or colour fill).
  void FillParentBackground(const TRect& Rect);
  TacBackgroundQuery FQuery;
};

// The panel fields the handler reads are public on the class library's panel.
using TacAccessPanel = forms::TCustomPanel;

class TacPanelWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  bool KeepsVisualStyles() const override { return true; }

  bool PrepareCache();
  void DrawCaption(const TRect& Rect, forms::TCanvas* Canvas);
  void PaintPanel(win::HDC DC);
  void PaintBorder(win::HDC DC);

  TacAccessPanel* Panel = nullptr;
};

class TacSizerWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  void PaintGrip();
};

class TacTransPanelWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  void PaintPanel(forms::TMessage& Message);
};

}  // namespace skin
