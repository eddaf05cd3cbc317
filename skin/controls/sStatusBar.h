#pragma once
// The status bar painted from the skin: the bar's section, each panel framed by the section's panel image or
// separated by the skin's divider, the texts in the section's colours and the skin's size grip. Without an active
// skin, or before its window is ready, it is the class library's status bar.
#include "platform/forms/comctrls.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/BackgroundMemo.h"

namespace skin {

class TsStatusBar : public forms::TStatusBar {
 public:
  explicit TsStatusBar(rtl::TComponent* AOwner);
  ~TsStatusBar() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;
  void ChangeScale(int M, int D) override;
  // Reverses the order of the panels (the last becomes the first).
  void ReflectPanels();
  // Where the skinned painting puts panel Index: the widths of the panels before it, the last one reaching the
  // grip (18 pixels kept free with SizeGrip) or the right edge; a simple bar is one panel (Index 0).
  TRect SkinnedPanelRect(int Index);
  TsCommonData* SkinData() const { return FCommonData; }

 protected:
  void PaintWindow(win::HDC DC) override;

 private:
  bool PrepareCache();
  void PaintPanels();
  void PaintPanel(forms::TStatusPanel* Panel, const String& Text, const TRect& R);
  void WriteText(const String& Text, TRect R, win::UINT Flags);
  void PaintGrip();
  int PanelLeft(int Index);
  void CopyCache(win::HDC DC);
  // The border strips (BorderWidth wide) of the cache into DC, which covers the whole window.
  void CopyBorder(win::HDC DC);
  void PaintHandler(win::HDC DC);
  bool IsSimple() const;
  // A half-visible bar is asked to rebuild on every paint, but the rebuild depends only on the background under
  // the bar, on its size and state and on what sets BGChanged (texts, panels, font, skin).
  bool BuiltOver(const TCacheInfo& Background) const;
  struct Built {
    int width = -1, height = -1, state = -1, skinIndex = -1;
    const void* skin = nullptr;
    bool operator==(const Built&) const = default;
  };
  Built Current() const;
  Built FBuilt;
  TacBackgroundMemo FBuiltOver;
  TsCommonData* FCommonData;
};

}  // namespace skin
