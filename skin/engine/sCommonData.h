#pragma once
// The skin data every skinned control, skinned form and window handler owns: which manager and which loaded skin
// data (per display density) apply, which section paints the control, the control's cache bitmap and whether it is
// stale, update brackets, hover and focus state and the skin colours of the control. With it: the library command
// message and the two handlers every skinned control runs from its window procedure, the window property that
// finds a window's data from its handle, the direct delivery of messages to a control's window procedure, the
// background, colour and section questions between a control and its parent, and the small persistent objects
// hanging off the data (bound labels, scroll-bar metrics, outer effects).
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/forms/containers.h"
#include "platform/forms/controls.h"
#include "platform/forms/graphics.h"
#include "platform/rtl/classes.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsCommonData;
class TacThreadedTimer;  // the state-change animation timer

// ---- Kind codes ---------------------------------------------------------------------------------------------------
// A set of control kind codes (0..255), built from single codes and inclusive ranges.
class TacKindSet {
 public:
  constexpr TacKindSet(std::initializer_list<std::pair<int, int>> Ranges) {
    for (const auto& r : Ranges)
      for (int k = r.first; k <= r.second; ++k) bits_[static_cast<size_t>(k) / 64] |= std::uint64_t{1} << (k % 64);
  }
  constexpr bool Contains(int Kind) const {
    return Kind >= 0 && Kind < 256 && ((bits_[static_cast<size_t>(Kind) / 64] >> (Kind % 64)) & 1) != 0;
  }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

// Kinds that never take the hot state from the mouse and never mark the mouse above them.
inline constexpr TacKindSet acKindsNoHover{{19, 19}, {51, 74}, {110, 110}, {141, 161}};
// Kinds that the mouse alone never makes hot.
inline constexpr TacKindSet acKindsEditHover{{2, 18}, {76, 85}, {132, 140}, {231, 231}};
// Kinds whose Color and Font.Color follow their section's state (edit-like kinds).
inline constexpr TacKindSet acKindsStateColors{{2, 18}, {76, 84}, {132, 140}, {231, 231}};
// Containers: hovering does not make their background hot; no hover glow.
inline constexpr TacKindSet acKindsContainers{{51, 51},   {54, 54},   {56, 59},   {74, 74},   {110, 110},
                                              {141, 141}, {143, 143}, {151, 151}, {161, 161}, {226, 226}};
// Buttons run their own hover glow.
inline constexpr TacKindSet acKindsButtons{{92, 94}};
// Kinds whose frame is recalculated when a skin is applied.
inline constexpr TacKindSet acKindsFramed{{7, 8}, {10, 10}, {14, 14}, {78, 78}, {83, 83}, {85, 85}, {231, 231}};

// Kind codes the library's own classes set.
constexpr int COC_TsEdit = 3, COC_TsMemo = 7, COC_TsCustomListBox = 8, COC_ListViewHandler = 10,
              COC_TsCustomComboBox = 13, COC_TsCheckBox = 32, COC_TsRadioButton = 33, COC_TsCustomPanel = 51,
              COC_TsScrollBox = 58, COC_TsGroupBox = 74, COC_TsSplitter = 75, COC_TsSpeedButton = 92, COC_TsButton = 93,
              COC_TsBitBtn = 94, COC_TsPageControl = 141, COC_TsStatusBar = 151, COC_TsSkinProvider = 224,
              COC_TsFrameAdapter = 226, COC_TacGraphItem = 230, COC_TacEditWnd = 231, COC_VirtualTreeHandler = 232;

// CtrlSkinState bits.
constexpr std::uint32_t ACS_PRINTING = 0x200, ACS_LOCKED = 0x800, ACS_CHANGING = 0x2000, ACS_WIDTHCHANGING = 0x8000,
                        ACS_HEIGHTCHANGING = 0x10000;
// BGType bits that depend on the width and on the height of the control.
constexpr std::uint16_t BGT_WIDTHDEPENDENT = 0xA5, BGT_HEIGHTDEPENDENT = 0x56;

// The section under a control, asked of its parent with skcGetBGSection. The message's result is 0 (no skinned
// section there), -1 (no answer) or anything else (SkinIndex holds the answer).
struct TacBGSectionQuery {
  int State = 0;
  int SkinIndex = 0;
  TRect R{};
  TsSkinManager* Manager = nullptr;
};

// ---- Services of other units --------------------------------------------------------------------------------------
// The window, animation, glow and cache routines the data calls on; their units register them when they start.
// Unset entries fall back to the plain behaviour given with each.
struct TacCommonDataServices {
  // Not nil, with a parent, a windowed one with a handle, not loading, reading, being created or destroyed.
  std::function<bool(forms::TControl* Control)> ControlIsReady;
  // Stops the state animation of the data (nothing without one).
  std::function<void(TsCommonData* Data)> StopAnimation;
  // Frees the data's animation timer unless its owner has destroyed it already.
  std::function<void(TsCommonData* Data)> FreeAnimTimer;
  // The mixed image of a running state animation, nil when none runs.
  std::function<TBitmap*(TsCommonData* Data)> AnimationImage;
  // Whether the data's section is see-through in State (default: the state's Transparency is above 0).
  std::function<bool(TsCommonData* Data, int State)> IsTransparentState;
  // Shows the hover glow around the control (faded in with Animate); unset: no glow.
  std::function<void(TsCommonData* Data, bool Animate)> ShowHoverGlow;
  // Whether the cursor is really inside the control (default: false).
  std::function<bool(TsCommonData* Data)> MouseInControlArea;
  // Paints the graphic children of Control into DC moved by Offset (default: the control's own PaintControls).
  std::function<void(win::HDC DC, forms::TWinControl* Control, const TPoint& Offset)> PaintGraphicChildren;
  // The skin provider of a form owner's scroll handler gives the window procedure direct calls go to.
  std::function<forms::TWndMethod(TacSkinnedFormProvider* Provider)> ProviderWndProc;
  // Whether a window image is being captured (child refreshes wait then); default: WindowAnimationActive.
  std::function<bool()> CapturingWindow;
  // Beyond the client area, the room the skinned scroll bars of Wnd's scroll handler take while they show: x the
  // vertical bar's thickness, y the horizontal one's. Unset, or a window without such a handler: none.
  std::function<TPoint(win::HWND Wnd)> ScrollBarsRoom;
  // The form of the MDI frame's skin provider, nil while there is none (unset: none).
  std::function<forms::TCustomForm*()> MDIFrameForm;
};
TacCommonDataServices& CommonDataServices();

// Registers the data's answers with the painters and the form registry (control background colours, the section
// under a control, skinned windows, broadcasts to children). Creating a data object does it too.
void StartCommonData();

// ---- Per-control skin data --------------------------------------------------------------------------------------
class TacOuterEffects;

class TsCommonData : public rtl::TPersistent, public TacGlowSkinData {
 public:
  TsCommonData(rtl::TObject* AOwner, bool CreateCacheBmp);
  ~TsCommonData() override;

  void Loaded(bool UpdateColors = true);
  void Invalidate(bool UpdateNow = false);
  void BeginUpdate();
  void EndUpdate(bool Repaint = false);
  bool Skinned(bool CheckSkinActive = false);
  void UpdateIndexes(bool UpdateMain = true);
  win::HWND OwnerHandle();
  void InitCommonProp();
  void RemoveCommonProp();
  void ClearLinks();
  bool RepaintIfMoved();
  void PaintOuterEffects(forms::TWinControl* OwnerCtrl, const TPoint& Offset);

  // Properties.
  TsSkinManager* SkinManager() const;
  void SetSkinManager(TsSkinManager* Value);
  bool IsSkinManagerStored() const { return FSkinManager != nullptr; }
  // Called by a manager being destroyed: every data that names it lets go of it, of its skin data and of the
  // section found in its skin, and follows the default manager from then on.
  static void ForgetManager(TsSkinManager* Manager);
  const String& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const String& Value);
  bool CustomColor() const { return FCustomColor; }
  void SetCustomColor(bool Value) { SetCustomProp(0, Value); }
  bool CustomFont() const { return FCustomFont; }
  void SetCustomFont(bool Value) { SetCustomProp(1, Value); }
  void SetCustomProp(int Index, bool Value);
  TacSkinData* CommonSkinData();
  void SetCommonSkinData(TacSkinData* Value);
  bool Updating();
  // The cache flags: BGChanged (the cached face is stale and is rebuilt before it is shown) and FUpdating (the
  // owner waits for its parent's background). They are read directly but changed only here, one place to break
  // on or trace a change.
  void SetBGChanged(bool Value) { BGChanged = Value; }
  void SetUpdating(bool Value) { FUpdating = Value; }
  // The owner's own WM_PAINT draws the picture its erase would: BeginOwnPaint is BeginPaint under which the
  // owner's erase, asking EraseDeferred() where it would paint, leaves that to the paint. After painting,
  // TakeDeferredErase() tells whether such an erase is still owed (the paint drew nothing after all) and forgets it.
  win::HDC BeginOwnPaint(win::HWND Wnd, win::PAINTSTRUCT& PS);
  bool EraseDeferred();
  bool TakeDeferredErase() { return std::exchange(eraseDeferred_, false); }
  bool IsSkinChanging() const;
  TacOuterEffects* OuterEffects() const { return FOuterEffects; }
  int HUEOffset() const { return FHUEOffset; }
  void SetHUEOffset(int Value);
  int Saturation() const { return FSaturation; }
  void SetSaturation(int Value);
  TColor ColorTone() const { return FColorTone; }
  void SetColorTone(TColor Value);
  bool FocusedState() const { return FFocused; }
  bool MouseAbove() const { return FMouseAbove; }
  TBitmap* CacheBmp() const { return FCacheBmp; }
  rtl::TObject* OwnerObject() const { return FOwnerObject; }
  // The owner as a component, found when the owner is set: every message a skinned control handles asks whether
  // its owner is being destroyed.
  rtl::TComponent* OwnerComponent() const { return ownerComponent_; }
  void SetOwnerObject(rtl::TObject* Value);
  forms::TControl* OwnerControl() const { return FOwnerControl; }
  // The owner when it is a form's skin provider.
  TacSkinnedFormProvider* OwnerProvider() const;
  // The owner as a windowed control.
  forms::TWinControl* OwnerWinControl() const;

  // The glow's view of the data.
  TsSkinManager* GlowManager() override { return SkinManager(); }
  TacSkinData* GlowSkinData() override { return CommonSkinData(); }
  int GlowSkinIndex() override { return SkinIndex; }
  bool HasOwnerObject() override { return FOwnerObject != nullptr; }
  void SetGlowID(int ID) override { GlowID = ID; }
  void ApplyGlowColorFilters(TBitmap* Bmp, TColor Tone) override;
  bool FadeOutGlow(int Index) override;
  void StopStateAnimation() override;

  // Fields.
  TacSkinData* FCommonSkinData = nullptr;
  bool FCustomFont = false;
  bool FCustomColor = false;
  TBitmap* FOuterCache = nullptr;
  String FSkinSection;
  TsSkinManager* FSkinManager = nullptr;
  TacOuterEffects* FOuterEffects = nullptr;
  TColor FColorTone = forms::clNone;
  TColor SavedColor = forms::clNone;
  TColor SavedFontColor = forms::clNone;
  bool FFocused = false;
  bool FUpdating = false;
  bool FMouseAbove = false;
  bool HalfVisible = false;
  bool Loading = true;
  std::uint8_t COC = 0;
  int GlowID = -1;
  int PPIIndex = -1;
  int FHUEOffset = 0;
  int FSaturation = 0;
  // The density the owner is laid out for: the class library's answer for a control or a provider's form, the one
  // kept here (FWindowPPI) for a window that is neither.
  int CurrentPPI() const;
  int FWindowPPI = 96;
  int FUpdateCount = 0;
  win::HDC PrintDC = nullptr;
  TBitmap* FCacheBmp = nullptr;
  win::HWND FSWHandle = nullptr;
  forms::TWndMethod WndProc;
  TacThreadedTimer* AnimTimer = nullptr;
  std::uint16_t BGType = 0;
  std::uint32_t CtrlSkinState = 0;
  TRect InvalidRectH{}, InvalidRectV{};
  bool BGChanged = true;
  int SkinIndex = -1;
  forms::TControl* FOwnerControl = nullptr;

 private:
  rtl::TObject* FOwnerObject = nullptr;
  rtl::TComponent* ownerComponent_ = nullptr;
  bool invalidating_ = false;  // a graphic owner is being told to repaint itself
  bool paintFollows_ = false;  // inside BeginOwnPaint
  bool eraseDeferred_ = false;
};

// The data of controls whose image can be colour-filtered; it publishes HUEOffset, Saturation and ColorTone.
class TsCtrlSkinData : public TsCommonData {
 public:
  using TsCommonData::TsCommonData;
};

// Free routines on a data object.
void SetDefaultSection(TsCommonData* Data);
void FindSectionInList(TsCommonData* Data, const String* Names, int Last);
void UpdateBGType(TsCommonData* Data);
void ApplySkinColors(TsCommonData* Data, bool Repaint);
void ApplyStateColors(TsCommonData* Data, bool KeepRedraw);
int GetCtrlState(TsCommonData* Data);
TColor GetStateBgColor(TsCommonData* Data, int State, win::HWND Wnd = nullptr);
bool CheckUpdating(TsCommonData* Data, bool Reset = false);
int GetSkinDataPPI(TsCommonData* Data);
int ScaleByCommonData(int Value, TsCommonData* Data, bool UseDataPPI = false);
TacSkinData* GetSkinDataOf(TsCommonData* Data, forms::TControl* Control);
bool OuterEffectsAllowed(TsCommonData* Data);
bool SizeChangeNeedsChildRepaint(TsCommonData* Data);

// ---- Message delivery and the command handlers --------------------------------------------------------------------
// Calls the window procedure saved in the window's data directly when there is one, else SendMessageW.
win::LRESULT SendMessageDirect(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
// Perform for graphic controls; 0 for a windowed one without handle or being destroyed; else direct or sent.
win::LRESULT SendMessageToControl(forms::TControl* Control, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam);
win::LRESULT SendSkinCommandNoData(forms::TControl* Control, int Code);
bool QuerySkinCommand(win::HWND Wnd, int Code);
void SendSetRedraw(win::HWND Wnd, win::WPARAM Flag);
// Walks the children of Control, passing over those being destroyed; windowed ones that are not skinned themselves
// pass it on to their children.
void BroadcastToChildControls(forms::TControl* Control, forms::TMessage& Message);
// The message to every direct child window of Wnd.
void BroadcastToChildWindows(win::HWND Wnd, forms::TMessage& Message);
// Command skcParentUpdated to the children of a control or of a window.
void RefreshChildControls(forms::TControl* Control);
void RefreshChildWindows(win::HWND Wnd);
TsCommonData* GetWndCommonData(win::HWND Wnd);
bool WndIsSkinned(win::HWND Wnd);
bool ControlIsSkinned(forms::TControl* Control, bool CheckSkinned = true);
// Asks the control's form to skin the control's standard children (skcAdaptControl). ChildMade: asked because a
// child window of the control was just made (acAdaptChildMade).
void AdaptChildControls(forms::TControl* Control, bool ChildMade = false);

// The library command message for a data object: true when done (the owner returns at once).
bool HandleSkinCommand(forms::TMessage& Message, TsCommonData* Data);
// Ordinary messages: true when fully handled (the owner does not pass the message on).
bool HandleCommonMessage(forms::TMessage& Message, TsCommonData* Data);

// ---- Background, colour and section questions ---------------------------------------------------------------------
// The answer of a data object to skcGetBackground.
void FillBackgroundInfo(TsCommonData* Data, TacBackgroundQuery& Query, int State, win::HWND Wnd);
// A window whose image holds its frame answers for its client area, which starts at (X, Y) in the image: the
// answer's offset moves there, and the inside of its border bands is told from the client's corner.
void MoveBackgroundAnswer(TacBackgroundQuery& Query, int X, int Y);
void QueryParentBackground(TsCommonData* Data, TCacheInfo& CacheInfo);
void QueryWndParentBackground(win::HWND Wnd, TCacheInfo& CacheInfo);
TColor GetControlBgColor(forms::TControl* Control);
TColor GetWndBgColor(win::HWND Wnd);
int GetBGSectionIndex(forms::TControl* Control, int SkinIndex, TsSkinManager* Manager, int State);
int ForwardBGSectionQuery(forms::TControl* Parent, TacBGSectionQuery& Query);
int SendBGSectionQuery(win::HWND Wnd, TacBGSectionQuery& Query);
TColor GetSectionFontColor(forms::TControl* Control, int SkinIndex, TsSkinManager* Manager, int State,
                           TsCommonData* Data);
TColor GetWndFontColor(win::HWND Wnd, int SkinIndex, TsSkinManager* Manager, int State);

// ---- Outer effects -------------------------------------------------------------------------------------------------
class TacOuterEffects : public rtl::TPersistent {
 public:
  explicit TacOuterEffects(TsCommonData* AOwner) : FOwner(AOwner) {}
  void Invalidate();
  TacOuterVisibility Visibility() const { return FVisibility; }
  void SetVisibility(TacOuterVisibility Value);

  TsCommonData* FOwner;
  TacOuterVisibility FVisibility = TacOuterVisibility::ovNone;
};

// A child's answer to skcPaintOuterEffect: its outer effect painted into the parent's image of Query.
void PaintOuterEffect(TsCommonData* Data, const TacBackgroundQuery* Query);

// ---- Scroll-bar metrics ---------------------------------------------------------------------------------------------
// Per-control overrides of the skinned scroll bars' metrics; -1: the manager's scroll-bar options apply.
class TacScrollData : public rtl::TPersistent {
 public:
  explicit TacScrollData(TsCommonData* AOwner) : FOwner(AOwner) {}
  void Invalidate() {}
  int ScrollWidth() const { return FScrollWidth; }
  void SetScrollWidth(int Value) { SetScrollProp(0, Value); }
  int ButtonsSize() const { return FButtonsSize; }
  void SetButtonsSize(int Value) { SetScrollProp(1, Value); }
  // Index 0 ScrollWidth (the window's frame is recalculated), 1 ButtonsSize (the frame is repainted).
  void SetScrollProp(int Index, int Value);

  int FScrollWidth = -1, FButtonsSize = -1;
  TsCommonData* FOwner;
};

// The skin data of controls whose scroll bars are skinned.
class TsScrollWndData : public TsCommonData {
 public:
  TsScrollWndData(rtl::TObject* AOwner, bool CreateCacheBmp);
  ~TsScrollWndData() override;
  TacScrollData* HorzScrollData() const { return FHorzScrollData; }
  TacScrollData* VertScrollData() const { return FVertScrollData; }

  TacScrollData* FHorzScrollData = nullptr;
  TacScrollData* FVertScrollData = nullptr;
};

// ---- Bound labels -----------------------------------------------------------------------------------------------------
class TsBoundLabel;

// What a bound label sets on its label control beyond the plain label's properties; the skinned label class
// implements it. A plain label (the default until the skinned controls register theirs) takes none of it and
// counts as using the skin's colours.
class TacBoundLabelOptions {
 public:
  virtual ~TacBoundLabelOptions() = default;
  virtual void SetUseHTML(bool Value) = 0;
  virtual void SetFitToWidth(bool Value) = 0;
  virtual bool UseSkinColor() const = 0;
  virtual void SetUseSkinColor(bool Value) = 0;
};
// Makes the label control of a bound label (owned by the bound label); unset: a plain label.
extern std::function<forms::TLabel*(TsBoundLabel* Bound)> CreateBoundLabelControl;
// Open drop-down lists of combo boxes; bound labels keep still while one is open.
extern int OpenDropDownCount;

// A caption label of its own for an edit-type control, placed around it in one of twelve layouts.
class TsBoundLabel : public rtl::TPersistent {
 public:
  TsBoundLabel(rtl::TObject* AOwner, TsCommonData* CommonData);
  ~TsBoundLabel() override;
  void AlignLabel();
  void UpdateVisibility();
  void UpdateScale(int NewValue);
  // Called by the owning control for every message its window procedure gets.
  void HandleOwnerMsg(const forms::TMessage& Message, forms::TControl* OwnerControl);
  void FontChanged(rtl::TObject* Sender);
  // The font is stored only when it differs from a fresh font.
  bool DoStoreFont() const;

  bool UseHTML() const { return FUseHTML; }
  void SetUseHTML(bool Value);
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  bool AllowClick() const { return FAllowClick; }
  void SetAllowClick(bool Value);
  bool EnabledAlways() const { return FEnabledAlways; }
  void SetEnabledAlways(bool Value);
  bool UseSkinColor() const;
  void SetUseSkinColor(bool Value);
  int Indent() const { return FIndent; }
  void SetIndent(int Value);
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int Value);
  int Offset() const { return FOffset; }
  void SetOffset(int Value);
  const String& Caption() const { return FText; }
  void SetCaption(const String& Value);
  forms::TFont* Font() const { return FFont; }
  void SetFont(forms::TFont* Value);
  TsCaptionLayout Layout() const { return FLayout; }
  void SetLayout(TsCaptionLayout Value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  forms::TLabel* TheLabel() const { return FTheLabel; }

  int FOffset = 0, FIndent = 0, FMaxWidth = 0;
  int CurrentPPI = 96;
  bool FUseHTML = false, FParentFont = true, FAllowClick = false, FEnabledAlways = false;
  forms::TFont* FFont;
  String FText;
  TsCaptionLayout FLayout = TsCaptionLayout::sclLeft;
  bool FActive = false;
  forms::TLabel* FTheLabel = nullptr;
  forms::TControl* FOwnerControl = nullptr;
  TsCommonData* FCommonData;

 private:
  bool OwnerLoading() const;
  bool Designing() const;
  void ApplyAllowClick();
};

}  // namespace skin
