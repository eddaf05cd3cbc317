#pragma once
// The panel painted from the skin. It keeps the finished image of its face (section over the parent's background,
// caption, side shadow) in the cache of its skin data, paints from that cache, and answers its children's
// background questions from it, so children paint see-through without repainting the panel. Without an active
// skin it is the class library's panel.
#include <functional>

#include "platform/forms/containers.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsCustomPanel;

// The "Today: " caption, taken from the system's string table at the library's start-up where it has one.
const String& TodayCaption();

enum class TacSideShadowMode { ssmNone, ssmInternal };

// A shadow fading from one inner side of the panel.
class TacSideShadow : public rtl::TPersistent {
 public:
  explicit TacSideShadow(TsCustomPanel* AOwner) : FOwner(AOwner) {}
  // Drops the shadow image and repaints the panel and its children.
  void Invalidate();
  TacSideShadowMode Mode() const { return FMode; }
  void SetMode(TacSideShadowMode Value);
  TacSide Side() const { return FSide; }
  void SetSide(TacSide Value);
  int ShadowSize() const { return FShadowSize; }
  void SetShadowSize(int Value);
  int Blend() const { return FBlend; }
  void SetBlend(int Value);

 private:
  TacSide FSide = TacSide::asRight;
  TsCustomPanel* FOwner;
  TacSideShadowMode FMode = TacSideShadowMode::ssmNone;
  int FBlend = 48;
  int FShadowSize = 6;
};

using TPaintEvent = std::function<void(rtl::TObject* Sender, forms::TCanvas* Canvas)>;

class TsCustomPanel : public forms::TCustomPanel {
 public:
  explicit TsCustomPanel(rtl::TComponent* AOwner);
  ~TsCustomPanel() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;
  void Invalidate() override;

  TsCommonData* SkinData() const { return FCommonData; }
  TacSideShadow* SideShadow() const { return FSideShadow; }
  // Paints the skinned face into DC (nil: the panel's canvas); RefreshChildren makes the children repaint.
  void PaintToDC(win::HDC DC, bool RefreshChildren);
  // Rebuilds the cache; false while the parent's background is not ready.
  bool PrepareCache();
  // The caption into R of aCanvas (else of a canvas on aDC).
  void WriteText(TRect R, TCanvas* aCanvas, win::HDC aDC);
  // Where caption and user painting go: the client area inside bevels and border.
  TRect TextRect();
  // The grabbers of a dock site's visible dock clients into the cache, where and as its dock tree lays them out:
  // captioned bars carrying the clients' captions, or plain grips.
  void PaintDragPanel();

  TPaintEvent OnPaint;

 protected:
  friend class TacSideShadow;
  void Paint() override;
  void PaintWindow(win::HDC DC) override;
  void PaintParentBg(win::HDC DC);
  TBitmap* ShadowBmp = nullptr;

 private:
  void PaintShadow();
  // The window class's background brush back to the button face the skin engine may have replaced.
  void ResetClassBrush();
  // The skin's small close glyph at the right end of grabber G, H pixels high.
  void PaintDragGlyph(const TRect& G, int H);
  void AnswerBackground(forms::TMessage& Message);
  bool HandleSkinnedMessage(forms::TMessage& Message);

  TsCtrlSkinData* FCommonData;
  TacSideShadow* FSideShadow;
  forms::TPanelBevel FOldBevel = forms::TPanelBevel::bvRaised;
};

class TsPanel : public TsCustomPanel {
 public:
  using TsCustomPanel::TsCustomPanel;
};

}  // namespace skin
