#pragma once
// The minimise and restore flights of a skinned form: a layered picture of the form flies towards the place where
// the desktop keeps minimised windows while it shrinks and fades, and flies back from there while it fades in;
// only then the real window is shown again. The provider starts the flights and keeps the timer as its FormTimer.
#include <cstdint>

#include "platform/forms/graphics.h"
#include "skin/engine/acThdTimer.h"

namespace skin {

class TsSkinProvider;
class TacBorderForm;
class TacGlowForm;

// The screen rectangle of the form's button on the desktop's panel, as the panel published it for the form's
// window (else for the application's main form, whose button a panel may show for all); empty when none did.
TRect GetTaskbarButtonRect(win::HWND Form);
// Where the flight out ends: the form's taskbar button, or, where no panel published one, three quarters of the
// form's size centred on the desktop's panel. TBPosition gets the side of the screen the panel is on (1 left, 2 top,
// 4 right, 8 bottom) when the panel is aimed at.
TRect GetTaskbarTarget(const TRect& From, win::HWND Form, unsigned& TBPosition);

class TacMinTimer : public TacThreadedTimer {
 public:
  explicit TacMinTimer(rtl::TComponent* AOwner);
  // The owned timer of a provider: ticks run TimeHandler; prepared for a flight out, with an empty SavedImage.
  TacMinTimer(rtl::TComponent* AOwner, bool ChangeEvent);
  ~TacMinTimer() override;

  void InitMinimize();
  void InitRestore();
  void TimeHandler() override;
  // The opacity of the form when it is not animated, a quarter of it for the start of a slow flight out.
  std::uint8_t GetMaxAlpha();

  TBitmap* AlphaBmp = nullptr;
  bool AlphaFormWasCreated = false;
  std::uint8_t AlphaOrigin = 255, AlphaTo = 0;
  TacGlowForm* AnimForm = nullptr;
  double BlendStep = 0, BlendDel = 1;
  TacBorderForm* BorderForm = nullptr;
  double CurrentAlpha = 0;
  double CurRight = 0, CurLeft = 0, CurTop = 0, CurBottom = 0;
  int StepCount = 1;
  int XFrom = 0, YFrom = 0, XTo = 0, YTo = 0;
  double DelPosX = 1, DelPosY = 1;
  double DeltaX = 0, DeltaY = 0, DeltaW = 0, DeltaH = 0;
  TRect RectFrom{}, RectTo{};
  unsigned TBPosition = 8;
  TsSkinProvider* sp = nullptr;
  win::HWND FormHandle = nullptr;
  TBitmap* SavedImage = nullptr;
  bool Minimized = false;

 private:
  bool FlyOut();
  bool FlyBack();
  void EndFlightOut();
  void EndFlightBack();
  void ShowFrame();
};

}  // namespace skin
