#pragma once
// Small classes shared across the skin library: its base object, a timer that knows whom it works for, the
// padding of edits and page controls and the record of item colours.
#include <array>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/timer.h"
#include "skin/paint/sConst.h"

namespace skin {

enum class TacArrowsStyle { arsSolid1, arsLines1, arsSolid2, arsLines2, arsDefault };

// Base of the library's plain objects.
class TacObject : public rtl::TObject {};

class TacItemDrawData : public TacObject {
 public:
  int ImageIndex = 0;
};

class TacTimer : public forms::TTimer {
 public:
  using forms::TTimer::TTimer;
  TObject* FOwner = nullptr;  // the object the timer works for
};

struct TacColoring {
  TColor ColorToneBG = 0, ColorGlyph = 0, ColorText = 0;
};
// Lets an application override the colours of an item in a state.
using TacGetColoring = std::function<void(TObject* Sender, int State, TacColoring& Coloring)>;

using TacCtrlArray = std::vector<forms::TControl*>;
using TStringLists = std::vector<rtl::TStringList*>;
using TRects = std::vector<TRect>;

// Inner margins of a control. A changed side calls the change event with the control as Sender, except while the
// control is loading.
class TacPadding : public rtl::TPersistent {
 public:
  TacPadding(forms::TControl* Control, rtl::TNotifyEvent ChangeEvent);

  TacIntProperty Left() const { return FLeft; }
  TacIntProperty Top() const { return FTop; }
  TacIntProperty Right() const { return FRight; }
  TacIntProperty Bottom() const { return FBottom; }
  void SetLeft(TacIntProperty Value) { SetPadding(0, Value); }
  void SetTop(TacIntProperty Value) { SetPadding(1, Value); }
  void SetRight(TacIntProperty Value) { SetPadding(2, Value); }
  void SetBottom(TacIntProperty Value) { SetPadding(3, Value); }
  // Index 0 Left, 1 Top, 2 Right, 3 Bottom.
  void SetPadding(int Index, TacIntProperty Value);

  TacIntProperty FTop = 0, FLeft = 0, FRight = 0, FBottom = 0;
  forms::TControl* FControl;
  rtl::TNotifyEvent FOnChange;
};

// The borderless, click-through, layered top-level window that shows a glow, an extended border, a shadow or an
// animation frame outside the window it belongs to. No skin provider attaches to it (its Tag holds SkipSkinTag), it
// never takes the activation and it has no drop shadow.
class TacGlowForm : public forms::TCustomForm {
 public:
  TacGlowForm();
  ~TacGlowForm() override;
  void Loaded() override;

  TBitmap* AlphaBmp = nullptr;   // the image shown on the layered window, freed with the form
  bool TransparentMouse = true;  // hit tests fall through to the window below

 protected:
  void CreateWnd() override;
  void WndProc(forms::TMessage& Message) override;
};
// Sent to a glow window with WParam 0: hide without activating anything.
constexpr win::UINT WM_ACHIDEGLOW = 0xB00B;

// Names of the text encodings in the order ANSI, ASCII, Unicode, Big Endian Unicode, UTF-8, UTF-7.
extern std::array<String, 6> EncodingCaptions;
void StartSharedTypes();
void StopSharedTypes();

}  // namespace skin
