#pragma once
// The extended border and shadow window of a skinned form or dialog. When the skin draws extended borders, the
// frame, the taller caption and the soft shadow of the window are drawn into a borderless layered window owned by
// it, a little larger on every side and placed right after it in the z-order. The layered window's region leaves a
// hole over the owner's client area and the owner keeps only its client area visible, so the two windows show as
// one. The layered window also takes the mouse in the frame and the shadow: it sizes, moves and clicks its owner,
// and lets clicks in the outer shadow fall through to the windows behind.
#include <cstdint>

#include "platform/forms/forms.h"
#include "platform/rtl/classes.h"
#include "skin/engine/sCommonData.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/acntTypes.h"

namespace skin {

// What the border window needs of an owner that is not a form's skin provider (the dialog handler). The dialog
// handler derives from it and hands itself to TacBorderForm's constructor.
class TacBorderOwner {
 public:
  virtual ~TacBorderOwner() = default;
  virtual win::HWND BorderOwnerHandle() = 0;
  virtual std::uint32_t BorderOwnerState() = 0;  // the owner's form-state bits (as a provider's FFormState)
  virtual void KillAnimations() = 0;
  virtual void SetHotHT(int Code, bool Repaint) = 0;
  virtual int OwnerCaptionHeight(bool WithExTitle) = 0;
  virtual TRect IconRect() = 0;
  virtual TsCaptionButton& CaptionButton(int HitCode) = 0;  // HTCLOSE, HTMAXBUTTON, HTMINBUTTON or HTHELP
  virtual TsCustomSysMenu* SysMenu() = 0;                   // nil: no system menu
  virtual bool HasHelp() = 0;
  virtual bool CloseEnabled() = 0;
  virtual bool PaintAll() = 0;  // the owner's image (with frame, caption and shadow)
  virtual void UpdateFormRgn(bool Redraw) = 0;
  virtual void StartBlendMove() = 0;
  virtual TPoint ClientOffset() = 0;   // where the client area starts in the owner's image
  virtual TRect LastClientRect() = 0;  // the client rectangle after the last WM_SIZE
};

class TacBorderForm : public rtl::TPersistent {
 public:
  // AOwner is a TsSkinProvider or a TacBorderOwner; the owner sets SkinData right after creation.
  explicit TacBorderForm(rtl::TObject* AOwner);
  ~TacBorderForm() override;

  void CreateNewForm();
  // Frees the window; the object stays and makes a new one on its next update.
  void FreeForm();
  win::HWND OwnerHandle();
  TRect ShadowSize();
  // Where the owner's frame starts in the border window (the shadow and the extended border before it).
  TPoint FrameOffset();
  int OffsetX();
  int OffsetY();
  bool PaintAll();
  // A new region for the window (the caller owns it), nil without a window or when none is needed.
  win::HRGN MakeRgn(int NewWidth = 0, int NewHeight = 0);
  void UpdateExBordersPos(bool Redraw = true, std::uint8_t Blend = 255);
  // The hit code of a screen point (the message's LParam) for the border window; -1 when nothing of it is hit.
  int Ex_WMNCHitTest(const forms::TMessage& Message);
  void BorderWndProc(forms::TMessage& Message);

  // Operations that choose by the owner's kind.
  void KillAnimations();
  void SetHotHT(int Code, bool Repaint = true);
  int OwnerCaptionHeight(bool WithExTitle = true);
  int OwnerMenuHeight();
  TRect OwnerIconRect();
  std::uint32_t OwnerFormState();
  TsCaptionButton& ButtonClose();
  TsCaptionButton& ButtonHelp();
  TsCaptionButton& ButtonMax();
  TsCaptionButton& ButtonMin();
  win::HWND InsertAfterWnd();
  void CheckResetRgn();
  int GetBtnIndex(const TPoint& P);
  bool IsMouseOutside(const forms::TMessage& Message);
  bool UpdateCursor(forms::TMessage& Message);

  TPoint LastTopLeft{};
  TPoint LastMousePos{-9999, -9999};
  bool MainRgnReady = false;
  bool acInMouseMsg = false;
  bool MovRgnChanged = false;
  bool MaxMoving = false;
  rtl::TObject* FOwner;
  TsSkinProvider* sp;
  bool ResetRgn = false;
  bool Locked = false;
  bool ExBorderShowing = false;
  TsCommonData* SkinData = nullptr;
  TacGlowForm* AForm = nullptr;
  forms::TWndMethod OldBorderProc;
  win::HWND ParentHandle = nullptr;
  forms::TBitmap* ShadowTemplate = nullptr;

 private:
  TacBorderOwner* dlg_;  // the owner when it is not a provider
  // The sizing zone of ExDrawMode 1 in window coordinates.
  TRect SizingZone();
  void HandleDoubleClick(forms::TMessage& Message);
  void HandleShowWindow(forms::TMessage& Message);
  void DragMaximized(const TPoint& Mouse);
};

// The provider's routines around its border window: created, updated and freed as extended borders apply.
void CheckExBorders(TsSkinProvider* Provider, bool Allow);
// Draws the skin's shadow (its own border image with the shadow, when it has one) around a provider's form image.
void PaintExBorderShadow(TsSkinProvider* Provider, forms::TBitmap* Image);
// The same for any owner of a border window: its activity and the skin sections of its frame and of its title.
void PaintExBorderShadow(TacBorderForm* Border, bool Active, int SkinIndex, int TitleIndex, forms::TBitmap* Image);

}  // namespace skin
