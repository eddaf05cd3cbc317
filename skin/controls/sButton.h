#pragma once
// The skinned push button: the class library's button painted from the skin's "BUTTON" section (or the section
// its skin data names). The whole face (parent's background, border image of the state, caption, glyph, split
// arrow, disabled look) is kept in the skin data's cache and rebuilt only when stale; state changes are animated
// by the skin data's animation timer. The window is always owner-drawn: without an active skin the button draws
// itself in the standard look when the platform asks it to draw.
#include <functional>

#include "platform/forms/buttons.h"
#include "skin/controls/sButtonCore.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/acntTypes.h"

namespace skin {

enum class TButtonStyle { bsPushButton, bsCommandLink, bsSplitButton };

class TsButton : public forms::TButton {
 public:
  explicit TsButton(rtl::TComponent* AOwner);
  ~TsButton() override;
  void AfterConstruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;
  void Invalidate() override;

  TsCtrlSkinData* SkinData() const { return FCommonData; }
  TsDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TsDisabledKind Value);
  TacAnimatEvents AnimatEvents() const { return FAnimatEvents; }
  void SetAnimatEvents(TacAnimatEvents Value) { FAnimatEvents = Value; }
  int FocusMargin() const { return FFocusMargin; }
  void SetFocusMargin(int Value) { FFocusMargin = Value; }
  bool Down() const { return FDown; }
  void SetDown(bool Value) { SetByIndex(0, Value); }
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value) { SetByIndex(1, Value); }
  bool Reflected() const { return FReflected; }
  void SetReflected(bool Value) { SetByIndex(2, Value); }
  // The command-link style writes CommandLinkHint under the caption, in CommandLinkFont when CustomCommandLinkFont
  // is set (in the button's font otherwise).
  bool CustomCommandLinkFont() const { return FCustomCommandLinkFont; }
  void SetCustomCommandLinkFont(bool Value) { SetByIndex(3, Value); }
  forms::TFont* CommandLinkFont() const { return FCommandLinkFont; }
  void SetCommandLinkFont(forms::TFont* Value);
  // A stream keeps CommandLinkFont only when it differs from a default font, colour included, and ImageIndex only
  // while the action does not give it.
  bool IsCommandLinkFontStored() const;
  bool IsImageIndexStored() const { return !IsImageIndexLinked(); }
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle Value);
  int ContentMargin() const { return FContentMargin; }
  void SetContentMargin(int Value);
  void SetImageIndex(int Value);
  TacGetColoring OnGetColoring;

  // 0 normal, 1 hot (hovered or focused), 2 pressed, 3 default (the form's default button while not hot).
  virtual int CurrentState();
  // The image index for the current state: the state's own image when it is one of Images, else ImageIndex.
  int GlyphIndex();
  virtual int CurrentImageIndex() { return GlyphIndex(); }
  virtual forms::TCustomImageList* GetImages() { return Images(); }
  // Places of the glyph and the caption in the button (shifted by one pixel while pressed when the skin says so).
  TRect GlyphRect();
  TRect TextRect();
  // How the caption of a push button or split button is written: aligned as the window style says, read from
  // right to left where the button reads so.
  win::UINT CaptionFlags() const;
  // The width of a split button's drop-down part at the right edge.
  int SplitWidth() const;
  // The space between a command link's glyph and its text, and between its caption and its hint.
  int CommandLinkGap() const;
  // A command link's glyph: the image's size, 32 x 32 without one; WithMargins adds the image margins.
  forms::TSize CommandLinkGlyphSize(bool WithMargins);
  // The colours a state of the button is coloured with (clNone: no change), after OnGetColoring.
  void GetColoring(TacColoring& Coloring);
  // Rebuilds the cache; false when the parent's background is not ready yet.
  bool PrepareCache();

 protected:
  void CreateParams(forms::TCreateParams& Params) override;
  void SetButtonStyle(bool ADefault) override;
  // The face is painted from the skin data's cache: a changed list or image makes it stale. The list is never
  // handed to the window.
  void UpdateImageList() override;
  void ActionChange(rtl::TObject* Sender, bool CheckDefaults) override;
  void MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;
  void MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) override;

 private:
  void SetByIndex(int Index, bool Value);
  bool HandleOwnCommand(forms::TMessage& Message);
  void SkinnedWndProc(forms::TMessage& Message);
  void PaintHandler(win::HDC DC);
  void StdDrawItem(const win::DRAWITEMSTRUCT& Item);
  void DrawCaption(TColor TextColor, TCanvas* Canvas);
  void DrawGlyph(TCanvas* Canvas);
  bool HasGlyph();
  bool HasImage();
  void DrawShield(TCanvas* Canvas);
  // Opens the drop-down menu of a split button; returns when it closes.
  void DropDown();
  forms::TSize GlyphSize();
  forms::TSize TextRectSize();
  bool Destroying() const { return ComponentState() & rtl::csDestroying; }
  bool Designing() const { return ComponentState() & rtl::csDesigning; }

  TsCtrlSkinData* FCommonData = nullptr;
  TacButtonCore FCore;
  bool FDown = false, FShowFocus = true, FReflected = false, FMouseClicked = false, FCustomCommandLinkFont = false;
  forms::TFont* FCommandLinkFont = nullptr;
  int FFocusMargin = 1, FContentMargin = 6;
  TButtonStyle FStyle = TButtonStyle::bsPushButton;
  TsDisabledKind FDisabledKind{TsDisabledKindItem::dkBlended};
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  int OldImageIndex = -1;

 protected:
  bool IsFocused = false;  // the value last given to SetButtonStyle: the standard look shows the default frame
  bool DroppedDown = false;
};

// Set while a released button is redrawn pressed: the state counts as pressed wherever the mouse is.
extern bool acPressRedraw;

// ---- What the skinned buttons share --------------------------------------------------------------------------------
// Application.ShowHint is switched off while a press animates; one slot for all buttons keeps the value to restore.
void SuppressButtonHints();
void RestoreButtonHints();
// The control still treated as hovered while a menu it opened holds the mouse (a speed button's drop-down), nil
// for none. The menu painter lets it go when it paints the menu (ReleaseHoverControl): the hints come back as the
// press found them and the control is told that the mouse left it, which it would otherwise never hear.
extern forms::TControl* HoverControl;
void ReleaseHoverControl();
// The data's section and that section's border image; nil when there is none.
const TsGeneralData* ButtonSection(TsCommonData* Data);
const TsMaskData* ButtonBorderImage(TsCommonData* Data);
// The section state a button state is painted in: the default state (3) takes the hot one when the section has
// fewer than four states.
int ButtonSkinState(TsCommonData* Data, int State);
// The data's own tone for the background, else the colours of OK- and Cancel-type buttons in State (text and
// background only under a skin, each as the manager's button options allow). clNone: no change.
void ColorButtonByModalResult(TsCommonData* Data, forms::TModalResult Result, int State, TacColoring& Coloring);
// Whether a point of a W x H button lies on a see-through (magenta) corner pixel of its border image.
bool ButtonSeeThroughAt(TsCommonData* Data, int W, int H, int X, int Y);
// The animated press of a skinned button: to the pressed state on a left press of a button not held down, and back
// to hot on the release while the mouse is still over it (the pressed face is shown at least briefly).
void ButtonPressStart(TsCommonData* Data, bool Left, bool Down, TacAnimatEvents Events);
void ButtonPressEnd(TsCommonData* Data, win::HWND Wnd, TacAnimatEvents Events);
// The animated hover of a skinned button; Notify runs first when the change happens (enter is ignored while the
// mouse is already above or the manager turns hover off).
void ButtonHover(TsCommonData* Data, bool Enter, TacAnimatEvents Events, const std::function<void()>& Notify = {});
// The glyph of a skinned push, bitmap or speed button for its state on Canvas (into its cache when skinned);
// Color (clNone: none) forces the colour of a bitmap or speed button's glyph. Other controls: nothing.
void PaintButtonGlyph(forms::TControl* Control, TCanvas* Canvas, TColor Color);
// The push button's part of PaintButtonGlyph, set by the first push button made (false: not a push button).
extern bool (*PushButtonGlyphPainter)(forms::TControl* Control, TCanvas* Canvas);

}  // namespace skin
