#pragma once
// Hover and press fades of the caption: the new look of a caption button or title-bar item is not drawn straight
// into the caption but shown on a small click-through layered window laid exactly over it, whose constant opacity
// a 12 ms timer steps up (hover, press) or down (leave). TacSBAnimation covers caption buttons, TacItemAnimation
// title-bar items; both share the stepping, the window and the mouse-leave check of TacFadeAnimation.
#include <algorithm>
#include <cstdint>

#include "platform/forms/timer.h"
#include "skin/forms/sSkinProvider.h"

namespace skin {

class TacTitleBarItem;
class TsCommonData;

constexpr win::UINT acFadeInterval = 12;  // ms between two steps

class TacFadeAnimation : public forms::TTimer {
 public:
  explicit TacFadeAnimation(rtl::TComponent* AOwner);
  ~TacFadeAnimation() override;

  // Shows the first frame of a fade toward NewState (0 fades out, 1 and 2 fade in); nothing when it is shown.
  void StartAnimation(int NewState, bool ToUp);
  // Puts the image on the window at the constant opacity Blend, making both when missing.
  void UpdateForm(std::uint8_t Blend);
  // The opacity added per step: 255 div MaxIterations, 0 once a fade-in has reached full opacity.
  int Step() const;
  // Frees the image and the window (the next frame builds them again).
  void DropImage();
  // The picture of the element in CurrentState (kept during a fade-out), and the window it is shown on.
  virtual void MakeImg() = 0;
  virtual bool MakeForm();

  forms::TBitmap* ABmp = nullptr;  // the picture shown on the window
  TacGlowForm* AForm = nullptr;    // the window
  int CurrentLevel = 0;
  int CurrentState = 0;            // 0 normal, 1 hot, 2 pressed; -1 after a finished fade-out
  int MaxIterations = 0;           // steps of a full fade; -1 once a fade-in has reached full opacity
  win::HWND FormHandle = nullptr;  // the owner window
  bool Up = false;                 // fading in

 protected:
  void OnAnimTimer();
  // Where the faded element lies, in coordinates of the reference window.
  virtual TRect CoveredRect() = 0;
  // The window whose screen position the covered rectangle is relative to: the border window, else the owner.
  virtual win::HWND ReferenceWindow() = 0;
  virtual TRect GetFormBounds();
  // Called once a fade-in has reached full opacity.
  virtual void FadeInCompleted() {}
  // Whether the first frame of a fade-in leaves the timer running even for a single step (the mouse-leave check
  // then goes on), and whether moving the window repaints what it uncovers.
  virtual bool TimerAfterFirstFrame() const { return MaxIterations > 1; }
  virtual bool RedrawOnMove() const { return false; }
  // The opacity of the first frame of a fade-out started here.
  virtual std::uint8_t FirstFadeOutOpacity() const { return static_cast<std::uint8_t>(std::min(Step(), 255)); }
  // The mouse left the covered rectangle: the owner is told with WM_MOUSELEAVE and the timer stops.
  void CheckMouseLeave();
};

// The fade of a caption button of a form or dialog; it belongs to the button record through cpTimer.
class TacSBAnimation : public TacFadeAnimation {
 public:
  explicit TacSBAnimation(rtl::TComponent* AOwner);
  ~TacSBAnimation() override;

  TacBorderForm* BorderForm = nullptr;
  TsCommonData* SkinData = nullptr;
  TsCaptionButton* PBtnData = nullptr;
  TsSkinProvider* Provider = nullptr;  // the owner when it is a form's provider (user title buttons, iconic forms)

  // The glow margin: the skin's margin for the glyph while a minimise, maximise or close button glows.
  int Offset();

 protected:
  TRect CoveredRect() override;
  win::HWND ReferenceWindow() override;
  TRect GetFormBounds() override;

 public:
  void MakeImg() override;

 private:
  bool Glowing();
};

// The fade of a title-bar item; it belongs to the item through its Timer field.
class TacItemAnimation : public TacFadeAnimation {
 public:
  explicit TacItemAnimation(rtl::TComponent* AOwner);
  ~TacItemAnimation() override;

  TacGlowForm* OldForm = nullptr;  // the previous window, kept on screen while a new fade-in builds up
  TacTitleBarItem* Item = nullptr;

 protected:
  TRect CoveredRect() override;
  win::HWND ReferenceWindow() override;

 public:
  void MakeImg() override;
  bool MakeForm() override;

 protected:
  void FadeInCompleted() override;
  bool TimerAfterFirstFrame() const override { return true; }
  bool RedrawOnMove() const override { return true; }
  // An item fading out starts from the full picture it showed.
  std::uint8_t FirstFadeOutOpacity() const override { return 255; }
};

// Who owns a faded caption button: a form's provider or a dialog handler (which passes its own values).
struct TacFadeOwner {
  rtl::TComponent* Owner = nullptr;  // owns the animation object
  TacBorderForm* BorderForm = nullptr;
  win::HWND Handle = nullptr;
  TsCommonData* SkinData = nullptr;
  TsSkinProvider* Provider = nullptr;
};

// Starts or retargets the fade of a caption button toward its cpState: Steps 10 for hover and leave, 1 for a
// press (the manager's AllowAnimation off makes every fade one step); Up for the hot and pressed states.
void StartButtonFade(TsCaptionButton& Button, int Steps, bool Up, const TacFadeOwner& Owner);
void StartButtonFade(TsSkinProvider* Provider, TsCaptionButton& Button, int Steps, bool Up);
// Starts or retargets the fade of a title-bar item toward its state; ExtForm is the border window it is drawn on.
void StartItemAnimation(TacTitleBarItem* Item, int N, bool Show, TacGlowForm* ExtForm);
// Frees a button's fade.
void FreeButtonFade(TsCaptionButton& Button);
// The layered window of an extended-border object, nil when none.
TacGlowForm* BorderWindowOf(TacBorderForm* Border);

}  // namespace skin
