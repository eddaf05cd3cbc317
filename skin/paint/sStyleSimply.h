#pragma once
// The standard sections and element images a skin is known to have, by name and in the order the skin loader
// resolves them; the palette order; and the process-wide registry of skinned forms through which the skin manager
// freezes, captures, repaints and notifies every skinned form when the skin changes.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/forms/forms.h"
#include "skin/paint/acCommands.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsSkinManager;

enum class TacSection {
  ssMenuItem,
  ssCheckBox,
  ssSpeedButton,
  ssSpeedButton_Small,
  ssToolButton,
  ssTransparent,
  ssGroupBox,
  ssDivider,
  ssWebBtn,
  ssButton,
  ssComboNoEdit,
  ssButtonHuge,
  ssToolBar,
  ssEdit,
  ssGauge,
  ssSelection,
  ssStatusBar,
  ssPanel,
  ssPanelLow,
  ssTrackBar,
  ssProgressV,
  ssDragBar,
  ssGripH,
  ssGripV,
  ssProgressH,
  ssTabSheet,
  ssUpDown,
  ssComboBox,
  ssCaption,
  ssMainMenu,
  ssSplitter,
  ssComboBtn,
  ssFormTitle,
  ssHint,
  ssDividerV,
  ssPageControl,
  ssTabTop,
  ssBarPanel,
  ssBarTitle,
  ssMenuCaption,
  ssDialogTitle,
  ssMenuButton,
  ssMenuLine,
  ssFormHeader,
  ssTBBtn,
  ssTBMenuBtn,
  ssTBTab,
  ssColHeader,
  ssColHeaderA,
  ssColHeaderL,
  ssColHeaderR,
  ssSlider_Off,
  ssSlider_On
};
constexpr int kSectionCount = 53;
extern const std::array<String, kSectionCount> SectionNames;
// For every standard section, the section whose index it takes when the skin lacks it (itself: stays missing).
// Only the sections from ssMenuCaption on have one.
extern const std::array<TacSection, kSectionCount> SectionFallbacks;
constexpr TacSection kFirstFallbackSection = TacSection::ssMenuCaption;
// Applies the fallbacks to resolved section indexes (-1 = missing) in ascending order, so a fallback to an earlier
// section of the range sees that section's own fallback.
void ApplySectionFallbacks(std::array<int, kSectionCount>& Sections);

enum class TacTitleGlyph {
  tgCloseAlone,
  tgClose,
  tgMax,
  tgMin,
  tgNormal,
  tgHelp,
  tgSmallClose,
  tgSmallMax,
  tgSmallMin,
  tgSmallNormal,
  tgSmallHelp,
  tgUser,
  tgNone
};
extern const std::array<String, 13> TitleGlyphNames;

// Element images of sections; side-indexed arrays follow TacSide, tab names TacTabLayout then TacSide.
extern const std::array<std::array<String, 4>, 4> TabImageNames;
extern const std::array<String, 4> ScrollBtnImageNames;
extern const std::array<String, 4> ScrollBarImageNames;
extern const std::array<String, 4> UpDownBtnImageNames;
extern const std::array<String, 2> SliderImageNames;
extern const std::array<String, 2> RadioImageNames;
extern const std::array<String, 3> CheckImageNames;
extern const std::array<String, 3> SmallCheckImageNames;
extern const std::array<String, 2> ProgressImageNames;  // vertical, horizontal
extern const std::array<String, 2> TickImageNames;      // vertical, horizontal

// The order of the skin palette.
enum class TacPaletteColors {
  pcMainColor,
  pcLabelText,
  pcWebText,
  pcWebTextHot,
  pcEditText,
  pcEditBG,
  pcSelectionBG,
  pcSelectionText,
  pcSelectionBG_Focused,
  pcSelectionText_Focused,
  pcEditBG_Inverted,
  pcEditText_Inverted,
  pcEditBG_OddRow,
  pcEditBG_EvenRow,
  pcEditText_Ok,
  pcEditText_Warning,
  pcEditText_Alert,
  pcEditText_Caution,
  pcEditText_Bypassed,
  pcEditBG_Ok,
  pcEditBG_Warning,
  pcEditBG_Alert,
  pcEditBG_Caution,
  pcEditBG_Bypassed,
  pcEditText_Highlight1,
  pcEditText_Highlight2,
  pcEditText_Highlight3,
  pcBtnColor1Active,
  pcBtnColor2Active,
  pcBtnBorderActive,
  pcBtnFontActive,
  pcBtnColor1Normal,
  pcBtnColor2Normal,
  pcBtnBorderNormal,
  pcBtnFontNormal,
  pcBtnColor1Pressed,
  pcBtnColor2Pressed,
  pcBtnBorderPressed,
  pcBtnFontPressed,
  pcBtnToneRed,
  pcBtnToneRedActive,
  pcBtnToneGreen,
  pcBtnToneGreenActive,
  pcBtnToneBlue,
  pcBtnToneBlueActive,
  pcBtnToneYellow,
  pcBtnToneYellowActive,
  pcBtnRedText,
  pcBtnRedTextActive,
  pcBtnGreenText,
  pcBtnGreenTextActive,
  pcBtnBlueText,
  pcBtnBlueTextActive,
  pcBtnYellowText,
  pcBtnYellowTextActive,
  pcBorder,
  pcGrid,
  pcHintBG,
  pcHintText
};
constexpr int kPaletteColorCount = 59;

// ---- Registry of skinned forms ----------------------------------------------------------------------------------

class TacGlowForm;

// What the registry needs of a form's skin provider; the provider of form skinning implements it.
class TacSkinnedFormProvider {
 public:
  virtual ~TacSkinnedFormProvider() = default;
  virtual forms::TCustomForm* Form() const = 0;
  virtual TsSkinManager* SkinManager() const = 0;  // the manager of its skin data
  virtual int FormState() const = 0;
  virtual void SetFormState(int State) = 0;
  virtual bool InAnimation() const = 0;
  virtual void SetInAnimation(bool Value) = 0;
  // The provider paints the form's caption and borders (its DrawNonClientArea).
  virtual bool DrawsNonClientArea() const { return true; }
  // The skin has a section for the form: the provider paints its whole picture itself.
  virtual bool HasSkinSection() const { return false; }
  // Before a skin change: renews the cover image of the extended-border window, when the form has one.
  virtual void CaptureCover() = 0;
  // While locked: shows the cover image on the extended-border window, when the form has an unlocked one.
  virtual void ShowCover() = 0;
  // After a skin change with animation: animates the form's new look (or repaints it at once when skin changes are
  // not animated), clears the capturing state bit and renews the form's region and extended borders.
  virtual void ShowNewSkin() = 0;
  // The window prepared to stand in for the form while it hides, with the picture it shows; both are handed over
  // to the caller. Nil when none was prepared (the hide animation then makes its own).
  virtual TacGlowForm* TakeHideCover(forms::TBitmap*& Image) {
    Image = nullptr;
    return nullptr;
  }
  // Extended borders: the window that draws the form's frame and shadow around it, made now when the form has
  // extended borders but not yet their window; nil without them. Pos is its top-left on the screen for the form
  // where the form stands.
  virtual TacGlowForm* EnsureExBorderWindow(forms::TPoint& Pos) { return nullptr; }
  // The form's picture at the size of that window, its controls painted in (owned by the caller).
  virtual forms::TBitmap* ExBorderImage() { return nullptr; }
  // After carrying an animation the border window takes its own region again.
  virtual void RestoreExBorderRegion() {}
  // The rectangles that the form's region cuts out of its picture (its see-through corners).
  virtual std::vector<forms::TRect> RegionRects() { return {}; }
  // The picture the form showed before a skin change (owned by the caller); nil when none was kept.
  virtual forms::TBitmap* TakeOldImage() { return nullptr; }
};

// Services of the library's command handling and of form skinning that the registry uses; the higher units set
// them when they start. Unset: providers are asked for with skcGetProvider, no window is skinned and messages
// reach only the forms.
struct TacFormRegistryServices {
  // Replaces the command asking a form for its provider.
  std::function<TacSkinnedFormProvider*(forms::TCustomForm* Form)> GetProvider;
  std::function<bool(win::HWND Wnd)> WndIsSkinned;
  std::function<void(forms::TWinControl* Control, forms::TMessage& Message)> BroadcastToChildControls;
  // Sends the message to the visible dialog windows of the foreign-window providers.
  std::function<void(forms::TMessage& Message)> BroadcastToForeignWindows;
  std::function<bool(TsSkinManager* Manager)> IsDefaultManager;
  // Whether the manager animates skin changes, and whether it is loading, reading or designing.
  std::function<bool(TsSkinManager* Manager)> SkinChangeAnimated;
  std::function<bool(TsSkinManager* Manager)> ManagerBusy;
};
TacFormRegistryServices& FormRegistryServices();

extern std::vector<forms::TCustomForm*> SkinnedForms;  // unordered, one entry per provider
extern bool WindowAnimationActive;                     // set while a window or skin-change animation runs
extern forms::TIcon* AppIconSmall;
extern forms::TIcon* AppIconLarge;

// Form-state bits the registry sets on providers.
constexpr int kFormStateCapturing = 0x1000, kFormStateLocked = 0x10000;

using TacFormProc = std::function<void(TacSkinnedFormProvider* Provider, std::intptr_t Value)>;

// The skin provider of a form, nil without one.
TacSkinnedFormProvider* FormProviderOf(forms::TCustomForm* Form);
void AddSkinnedForm(forms::TCustomForm* Form);
void RemoveSkinnedForm(forms::TCustomForm* Form);
// Calls Proc for each registered form that is shown normally (not minimised, no MDI child, no parent, with a
// handle, visible) and whose provider belongs to Manager.
void EnumSkinnedForms(TsSkinManager* Manager, const TacFormProc& Proc, std::intptr_t Value);
void CaptureSkinnedForms(TsSkinManager* Manager);
void LockSkinnedForms(TsSkinManager* Manager);
void UnlockSkinnedForms(TsSkinManager* Manager, int Animate);
void BroadcastToAppForms(forms::TMessage& Message);
void BroadcastToSkinnedForms(forms::TMessage& Message);
// True when Value equals one of Values[Low..High]; false when High is below Low or the range leaves the array.
bool IntInArrayRange(const TacIntArray& Values, int Value, std::uint8_t Low, std::uint8_t High);

// Start-up loads the program's own icons; shutdown frees them and empties the registry.
void StartStyleSimply();
void StopStyleSimply();

}  // namespace skin
