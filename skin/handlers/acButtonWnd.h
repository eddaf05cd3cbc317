#pragma once
// Push-button handlers: a raw push button of a standard dialog (TacBtnWnd), a class-library TButton
// (TacButtonWnd) and a TBitBtn or raw bitmap button (TacBitBtnWnd). The button's whole look lives in the cache
// image of its skin data: section background and border for the state over the parent's background, caption,
// glyph or image, the tint of a dialog's OK, Cancel, Yes and No buttons and the disabled fade. Painting the window
// is one copy of that cache; state changes rebuild it at once or through the data's blended state transition.
#include "platform/forms/buttons.h"
#include "skin/handlers/acSBUtils.h"

namespace skin {

constexpr std::uint8_t COC_TacBtnWnd = 93;

// The two colours of a tinted dialog button; clNone when not set.
struct TacModalButtonColors {
  TColor Background = forms::clNone;
  TColor Text = forms::clNone;
};

class TacBtnWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  // 0 normal, 1 hot, 2 pressed, 3 default.
  virtual int CurrentState();
  virtual void DrawGlyph() {}
  virtual forms::TSize GlyphSize() { return {0, 0}; }
  virtual TRect CaptionRect();
  virtual int MaxCaptionWidth();
  virtual void PrepareCache();

  bool IsPressed();
  win::DWORD BtnStyle();
  forms::TSize CaptionSize();
  void DrawCaption();
  void PaintHandler(forms::TMessage& Message);
  void Repaint();
  // The tint colours for the current state (both clNone when the button is not tinted).
  TacModalButtonColors GetModalButtonColors();

  std::uint32_t ID = 0;
  bool FMouseClicked = false;

 protected:
  // The role of a button for the tint: 1 OK/Yes, 2 or 7 Cancel/No; 0 none.
  virtual void ComputeID();
  // Whether the tint applies and whether Cancel takes the "No" variant.
  virtual bool TintApplies(bool& NoVariant);
  // The owner control when its class is T.
  template <class T>
  T* OwnerAs() {
    return SkinData ? dynamic_cast<T*>(SkinData->FOwnerControl) : nullptr;
  }
  bool ContentShifts();
  // Pressed, disabled, hot or focused: true with State set; else the default-button rule decides.
  bool ActiveState(int& State);
};

class TacButtonWnd : public TacBtnWnd {
 public:
  void AfterCreation() override;
  void DrawGlyph() override;
  forms::TSize GlyphSize() override;
  TRect CaptionRect() override;

  bool HasImage();
  int CurrentImageIndex();
  TRect ImageRect();

  forms::TButton* Btn = nullptr;

 protected:
  bool TintApplies(bool& NoVariant) override;
};

class TacBitBtnWnd : public TacBtnWnd {
 public:
  int CurrentState() override;
  void DrawGlyph() override;
  forms::TSize GlyphSize() override;
  TRect CaptionRect() override;
  int MaxCaptionWidth() override;

  TRect GlyphRect();
};

constexpr std::uint8_t COC_TacCheckBoxWnd = 32;

// Check boxes and radio buttons: section background, caption with an optional focus frame and the check or radio
// glyph from the skin's image table, painted into the cache and copied to the window.
class TacCheckBoxWnd : public TacMainWnd {
 public:
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;

  // 0 unchecked, 1 checked, 2 indeterminate.
  int CheckState();
  int GlyphIndex(int ACheckState);
  int GlyphState();
  TRect GlyphRect(int ImageIndex);
  void PrepareCache();
  void PaintHandler(forms::TMessage& Message);

  bool OwnerDraw = false;

 private:
  void DrawCaption();
  bool IsRadio();
};

}  // namespace skin
