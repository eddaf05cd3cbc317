#pragma once
// The skin manager: the component that finds a skin by name (a folder with its options file, a packed file or a
// skin stored with the form), loads it into skin data at the display scale, recolours it, and announces every
// change to all forms through the library command message; its option objects; the list of skins it can load
// (filled step by step from a background thread); the hooks of the default manager (mouse tracking, the
// application window, live preview from a skin editor) and the redirection of the system colours to the skin.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/forms/imglist.h"
#include "platform/forms/timer.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/threads.h"
#include "skin/engine/sMaskData.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acCommands.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

class TsSkinManager;
class TacSkinListController;
namespace fontstore {
class TacEmbeddedFonts;
}

// ---- The library command message ---------------------------------------------------------------------------------
// The message and its codes are in acCommands.h.
// Sends a command to a window, straight to the procedure its skin data saved when it has one; 0 without a window.
win::LRESULT SendSkinCommand(win::HWND Wnd, int Code, win::LPARAM LParam);
// Sends a command to a control: through its window when it has one, else by Perform; 0 from one being destroyed.
win::LRESULT SendSkinCommandToControl(forms::TControl* Control, int Code, win::LPARAM LParam);

// Messages of the default manager's application-window hook.
constexpr win::UINT WM_ACREPAINTALL = 0xB000;      // every form repaints
constexpr win::UINT WM_ACMENUITEMBORDER = 0xBCB3;  // LParam: a menu item whose popup window gets its border
constexpr win::UINT WM_ACMENUWNDBORDER = 0xBCB4;   // LParam: a popup menu window
constexpr std::int32_t acPreviewMagic = 0xA400;
constexpr win::WPARAM acPreviewCopyDataId = 7;

// ---- Services of form, menu and dialog skinning -------------------------------------------------------------------
// The manager's menu painter. Form and menu skinning derives its painter from this and registers a factory in
// ManagerServices; without one the manager keeps this plain object, which skins no menus.
class TacMenuPainter : public TacObject {
 public:
  virtual void ForgetSkinData() {}            // the cached skin data is stale
  virtual void ResetBorderWidth() {}          // a new skin is about to be broadcast
  virtual void UpdateMenus() {}               // apply the manager's active state to all menus
  virtual void InitItems(bool /*Active*/) {}  // false: remove skinned painting from all menus
  // Gives a popup menu window ("#32768") its skinned border; Item (a menu item) or Wnd names the menu.
  virtual bool DrawPopupBorder(win::HWND /*Wnd*/, void* /*Item*/) { return false; }
  // The cached background image of the popup menu shown in Wnd; nil when none is known.
  virtual forms::TBitmap* PopupImage(win::HWND /*Wnd*/) { return nullptr; }
  // Drops the cached backgrounds of all popup menus.
  virtual void ClearMenuInfos() {}
  // Gives a popup menu the skinned painting (Active: the manager's active state) or takes it away.
  virtual void HookPopupMenu(forms::TPopupMenu* /*Menu*/, bool /*Active*/) {}
};

// What the manager uses of form, menu and dialog skinning. The higher units register their routines when they
// start; every unset entry means "not in this program": no menus are skinned, no window-creation hook runs, no
// glows or character image lists exist, and forms have no skinned animations.
struct TacManagerServices {
  std::function<TacMenuPainter*(TsSkinManager* Manager)> CreateMenuPainter;
  // The window-creation (WH_CBT) hook procedure of dialog skinning; nullptr: no hook is installed.
  win::HOOKPROC CBTHookProc = nullptr;
  std::function<void()> FreeMenuWnds;
  // Frees one object of ForeignProviderList (when the window-creation hook is removed).
  std::function<void(void* Provider)> FreeForeignProvider;
  // Skins the window of a frame that owns a manager; true when it was skinned.
  std::function<bool(win::HWND Wnd)> SkinNewWindow;
  std::function<void()> ClearGlows;
  std::function<void()> ClearCharImageCaches;
  // The skinned form animations of the application-window hook (hide, minimise, restore, the taskbar's system
  // menu): true when the message was handled.
  std::function<bool(TsSkinManager* Manager, forms::TMessage& Message)> FormAnimationMessage;
  // Every image list of the library takes the given PPI (after a scale change).
  std::function<void(int PPI)> SetImageListsPPI;
  // Redraws the visible dialog windows of the skinned foreign windows (after a repaint of all forms).
  std::function<void()> RedrawForeignWindows;
  // Whether a graphic control's skin data still sees the mouse above it (it then stays the hot control).
  std::function<bool(forms::TGraphicControl* Control)> MouseStillAbove;
};
TacManagerServices& ManagerServices();

// Skinned foreign windows and dialogs (objects of dialog skinning), nil while the window-creation hook is off.
extern rtl::TList* ForeignProviderList;
// The window-creation hook of the GUI thread while it is installed, else nil (for CallNextHookEx).
win::HHOOK CBTHookHandle();

// ---- Library-wide state of the manager unit -----------------------------------------------------------------------
TsSkinManager* DefaultManager();
// Hooks a popup menu for skinned painting with Manager's active state before it is shown; nothing without a manager
// or without menu skinning in the program.
void HookControlMenu(forms::TPopupMenu* Menu, TsSkinManager* Manager);
// The PPI skinned painting uses for Control: with a manager (Component when it is one, else the default) whose
// skin is active or need not be, 96 at design time, the custom PPI in smCustomPPI, else the PPI of its scale step;
// without one the monitor PPI of Control, or of the main form when Control is nil.
int GetScaledPPI(rtl::TComponent* Component, forms::TControl* Control, bool RequireActive);
extern rtl::TStringList* acPreviewList;  // the live-preview options text while it is applied, else nil
extern bool acDialogsUnskinned;          // read by dialog skinning
extern bool acPreviewMode;               // set once live-preview data arrived
extern bool acIconicThumbnails;          // taskbar thumbnails through the desktop window manager (off)
extern bool acDefaultCharset;            // skinned captions take the system default charset, not the form's (off)
extern bool acSkinChanging;              // set while a new skin is announced to the forms
extern bool acOldGlyphsMode;             // ButtonsOptions.OldGlyphsMode

// Start-up and shutdown of the unit: the default skin data objects, and the version text for "/acver".
void StartSkinManager();
void StopSkinManager();

// ---- System-colour redirection ------------------------------------------------------------------------------------
// While hooked, GetSysColor, GetSysColorBrush and CreatePen of this process answer with the default manager's
// skin colours where a skin colour stands for the system colour.
void HookGetSysColor();
void HookGetSysColorBrush();
void HookCreatePen();
void UnhookGetSysColor();
void UnhookGetSysColorBrush();
void UnhookCreatePen();
bool SysColorsRedirected();
win::DWORD acGetSysColor(int Index);
win::HBRUSH acGetSysColorBrush(int Index);
win::HPEN acCreatePen(int Style, int Width, win::COLORREF Color);

// ---- Option classes ---------------------------------------------------------------------------------------------
using TacSkinsFilter = forms::TSet<TacSkinsFilterItem>;
using TacSkinningRules = forms::TSet<TacSkinningRule>;
enum class TShowAction { saIgnore, saRestore, saMinimize, saMaximize };
enum class TacModalButtonsColoringItem { bcBackground, bcGlyph, bcText };
using TacModalButtonsColoring = forms::TSet<TacModalButtonsColoringItem>;
using TacBtnEvents = forms::TSet<TacBtnEvent>;
using TacPixelsPerInch = int;

using TFontChanged = std::function<void(TObject* Sender, const String& OldName, const String& NewName)>;
using TScaleChangeEvent = std::function<void(TObject* Sender, TScaleChangeData& Data)>;
using TacSysDlgInit = std::function<void(TObject* Sender, win::HWND Dialog, bool& AllowSkinning)>;
// The extra line of the skin-selection popup: the handler may change the line's section and caption, give it a glyph
// (a new bitmap the menus then own) and hide the line.
using TacGetExtraLineData = std::function<void(forms::TMenuItem* FirstItem, String& SkinSection, String& Caption,
                                               TBitmap*& Glyph, bool& LineVisible)>;
// What the OnGetPopupItemData handler may change of a popup item about to be measured or painted: the font of its
// text; a colour it changes is the colour the text is drawn in, in place of the skin's.
struct TacMenuItemData {
  forms::TFont* Font = nullptr;
};
// Sender is the manager; State is empty while the item is measured.
using TacGetPopupItemData = std::function<void(TObject* Sender, forms::TMenuItem* Item, forms::TOwnerDrawState State,
                                               TacMenuItemData& ItemData)>;

class TacOptions : public rtl::TPersistent {
 public:
  explicit TacOptions(TsSkinManager* Owner) : FOwner(Owner) {}

  // Index 0 CheckEmptyAlpha, 1 NoMouseHover, 2 NativeBordersMaximized, 3 StdGlyphsOrder, 4 ChangeSysColors,
  // 5 StdImgTransparency, 6 DrawNonClientArea; any other index reads ChangeSysColors.
  bool GetBoolOption(int Index) const;
  void SetByIndex(int Index, bool Value);
  bool CheckEmptyAlpha() const { return GetBoolOption(0); }
  bool NoMouseHover() const { return GetBoolOption(1); }
  bool NativeBordersMaximized() const { return GetBoolOption(2); }
  bool StdGlyphsOrder() const { return GetBoolOption(3); }
  bool ChangeSysColors() const { return GetBoolOption(4); }
  bool StdImgTransparency() const { return GetBoolOption(5); }
  bool DrawNonClientArea() const { return GetBoolOption(6); }
  void SetChangeSysColors(bool Value) { SetByIndex(4, Value); }
  void SetDrawNonClientArea(bool Value) { SetByIndex(6, Value); }

  TacArrowsStyle ArrowsStyle() const { return FArrowsStyle; }
  void SetArrowsStyle(TacArrowsStyle Value);
  // ArrowsStyle, or the loaded skin's ARROWSTYLE while ArrowsStyle is arsDefault.
  TacArrowsStyle ActualArrowStyle() const;
  TacOptimizingPriority OptimizingPriority() const { return FOptimizingPriority; }
  void SetOptimizingPriority(TacOptimizingPriority Value) { FOptimizingPriority = Value; }
  TacScaleMode ScaleMode() const { return FScaleMode == TacScaleMode::smVCL ? TacScaleMode::smAuto : FScaleMode; }
  void SetScaleMode(TacScaleMode Value);
  TacPixelsPerInch PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(TacPixelsPerInch Value);

  void ChangeScaleMode(TacScaleMode OldMode, TacScaleMode NewMode, int NewPPI, int OldPPI);
  void ApplyScaleMode(TacScaleMode NewMode, bool Decreasing);

  bool FNoMouseHover = false, FStdGlyphsOrder = false, FCheckEmptyAlpha = false, FChangeSysColors = false,
       FStdImgTransparency = false, FDrawNonClientArea = true, FNativeBordersMaximized = false;
  TsSkinManager* FOwner;
  TacArrowsStyle FArrowsStyle = TacArrowsStyle::arsDefault;
  std::uint16_t FPixelsPerInch = 96;
  TacOptimizingPriority FOptimizingPriority = TacOptimizingPriority::opSpeed;
  TacScaleMode FScaleMode = TacScaleMode::smAuto;
};

class TacSkinEffects : public rtl::TPersistent {
 public:
  explicit TacSkinEffects(TsSkinManager* AManager) : Manager(AManager) {}
  bool AllowGlowing() const { return FAllowGlowing; }
  void SetAllowGlowing(bool Value) { FAllowGlowing = Value; }
  bool AllowAnimation() const { return FAllowAnimation; }
  void SetAllowAnimation(bool Value) { FAllowAnimation = Value; }
  bool AllowAeroBluring() const { return FAllowAeroBluring; }
  void SetAllowAeroBluring(bool Value) { FAllowAeroBluring = Value; }
  bool AllowOuterEffects() const { return FAllowOuterEffects; }
  bool DiscoloredGlyphs() const { return FDiscoloredGlyphs; }
  // Index 0 AllowOuterEffects, 1 DiscoloredGlyphs: a change repaints the forms.
  void SetByIndex(int Index, bool Value);
  void SetAllowOuterEffects(bool Value) { SetByIndex(0, Value); }
  void SetDiscoloredGlyphs(bool Value) { SetByIndex(1, Value); }

  bool FAllowGlowing = true, FAllowAnimation = true, FAllowAeroBluring = true, FDiscoloredGlyphs = false,
       FAllowOuterEffects = true;
  TsSkinManager* Manager;
};

// One animation setting; the values are read by form skinning, the page control and the buttons.
class TacFormAnimation : public rtl::TPersistent {
 public:
  TacFormAnimation(bool AActive, std::uint16_t ATime, TacAnimType AMode)
      : FTime(ATime), FActive(AActive), FMode(AMode) {}
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  std::uint16_t Time() const { return FTime; }
  void SetTime(std::uint16_t Value) { FTime = Value; }
  TacAnimType Mode() const { return FMode; }
  void SetMode(TacAnimType Value) { FMode = Value; }

  std::uint16_t FTime;
  bool FActive;
  TacAnimType FMode;
};
class TacBlendOnMoving : public TacFormAnimation {
 public:
  TacBlendOnMoving() : TacFormAnimation(false, 1000, TacAnimType::atAero) {}
  std::uint8_t BlendValue = 170;
};
class TacDialogShow : public TacFormAnimation {
 public:
  TacDialogShow() : TacFormAnimation(true, 0, TacAnimType::atAero) {}
};
class TacFormShow : public TacFormAnimation {
 public:
  TacFormShow() : TacFormAnimation(true, 0, TacAnimType::atAero) {}
};
class TacFormHide : public TacFormAnimation {
 public:
  TacFormHide() : TacFormAnimation(true, 0, TacAnimType::atAero) {}
};
class TacMinimizing : public TacFormAnimation {
 public:
  TacMinimizing() : TacFormAnimation(true, 80, TacAnimType::atAero) {}
};
class TacPageChange : public TacFormAnimation {
 public:
  TacPageChange() : TacFormAnimation(true, 0, TacAnimType::atAero) {}
};
class TacSkinChanging : public TacFormAnimation {
 public:
  TacSkinChanging() : TacFormAnimation(true, 100, TacAnimType::atFading) {}
};
class TacBtnEffects : public rtl::TPersistent {
 public:
  TacBtnEvents Events{TacBtnEvent::beMouseEnter, TacBtnEvent::beMouseLeave, TacBtnEvent::beMouseDown,
                      TacBtnEvent::beMouseUp};
};

class TacAnimEffects : public rtl::TPersistent {
 public:
  explicit TacAnimEffects(TsSkinManager* AManager) : Manager(AManager) {}
  TacFormHide FFormHide, FDialogHide;
  TacFormShow FFormShow;
  TacBtnEffects FButtons;
  TacPageChange FPageChange;
  TacMinimizing FMinimizing;
  TacDialogShow FDialogShow;
  TacSkinChanging FSkinChanging;
  TacBlendOnMoving FBlendOnMoving;
  TsSkinManager* Manager;

  TacBlendOnMoving* BlendOnMoving() { return &FBlendOnMoving; }
  TacBtnEffects* Buttons() { return &FButtons; }
  TacDialogShow* DialogShow() { return &FDialogShow; }
  TacFormShow* FormShow() { return &FFormShow; }
  TacFormHide* FormHide() { return &FFormHide; }
  TacFormHide* DialogHide() { return &FDialogHide; }
  TacMinimizing* Minimizing() { return &FMinimizing; }
  TacPageChange* PageChange() { return &FPageChange; }
  TacSkinChanging* SkinChanging() { return &FSkinChanging; }
};

class TacButtonsSupport : public rtl::TPersistent {
 public:
  explicit TacButtonsSupport(TsSkinManager* Owner) : FOwner(Owner) {}
  bool ShowFocusRect() const { return FShowFocusRect; }
  void SetShowFocusRect(bool Value) { FShowFocusRect = Value; }
  bool ShiftContentOnClick() const { return FShiftContentOnClick; }
  void SetShiftContentOnClick(bool Value) { FShiftContentOnClick = Value; }
  bool AllowRTLSysButtons() const { return FAllowRTLSysButtons; }
  void SetAllowRTLSysButtons(bool Value) { FAllowRTLSysButtons = Value; }
  TacModalButtonsColoring ModalButtonsColoring() const { return FModalButtonsColoring; }
  void SetModalButtonsColoring(TacModalButtonsColoring Value) { FModalButtonsColoring = Value; }
  // Library-wide: a change repaints the forms.
  bool OldGlyphsMode() const { return acOldGlyphsMode; }
  void SetOldGlyphsMode(bool Value);

  bool FShowFocusRect = true, FShiftContentOnClick = true;
  TacModalButtonsColoring FModalButtonsColoring{TacModalButtonsColoringItem::bcGlyph};
  TsSkinManager* FOwner;
  bool FAllowRTLSysButtons = true;
};

class TacLabelsSupport : public rtl::TPersistent {
 public:
  bool TransparentAlways = true;
};

class TacScrollBarsSupport : public rtl::TPersistent {
 public:
  explicit TacScrollBarsSupport(TsSkinManager* Owner) : FOwner(Owner) {}
  int ButtonsSize() const { return FButtonsSize; }
  int ScrollSize() const { return FScrollSize; }
  // Index 0 ButtonsSize (repaints the forms), 1 ScrollSize (tells every form); -1 means the system size.
  void SetByIndex(int Index, int Value);
  void SetButtonsSize(int Value) { SetByIndex(0, Value); }
  void SetScrollSize(int Value) { SetByIndex(1, Value); }

  int FScrollSize = -1, FButtonsSize = -1;
  TsSkinManager* FOwner;
};

class TacFonts : public rtl::TPersistent {
 public:
  explicit TacFonts(TsSkinManager* Manager) : SkinManager(Manager) {}
  TacFontMode MainMode() const { return FMainMode; }
  void SetMainMode(TacFontMode Value);
  const String& MainFont() const { return FMainFont; }
  void SetMainFont(const String& Value);

  String FMainFont;
  TacFontMode FMainMode = TacFontMode::fmDefault;
  TsSkinManager* SkinManager;
};

// Class names of foreign controls skinned as each kind, one per line.
class TsThirdPartyList : public rtl::TPersistent {
 public:
  static constexpr int Count = 23;
  const String& GetString(int Index) const { return FStrings.at(static_cast<size_t>(Index)); }
  void SetString(int Index, const String& Value) { FStrings.at(static_cast<size_t>(Index)) = Value; }
  const String& ThirdEdits() const { return GetString(0); }
  void SetThirdEdits(const String& Value) { SetString(0, Value); }
  const String& ThirdButtons() const { return GetString(1); }
  const String& ThirdComboBoxes() const { return GetString(4); }
  void SetThirdComboBoxes(const String& Value) { SetString(4, Value); }
  const String& ThirdGrids() const { return GetString(5); }
  void SetThirdGrids(const String& Value) { SetString(5, Value); }
  std::array<String, Count> FStrings;
};

// The options of the menus (skinned menus belong to form and menu skinning).
class TacMenuSupport : public rtl::TPersistent {
 public:
  explicit TacMenuSupport(TsSkinManager* Owner = nullptr);
  ~TacMenuSupport() override;
  bool UseExtraLine() const { return FUseExtraLine; }
  void SetUseExtraLine(bool Value) { FUseExtraLine = Value; }
  int ExtraLineWidth() const { return FExtraLineWidth; }
  void SetExtraLineWidth(int Value) { FExtraLineWidth = Value; }
  forms::TFont* ExtraLineFont() const { return FExtraLineFont; }
  void SetExtraLineFont(forms::TFont* Value);
  const String& IcoLineSkin() const { return FIcoLineSkin; }
  void SetIcoLineSkin(const String& Value) { FIcoLineSkin = Value; }
  forms::TFont* Font() const { return FFont; }
  // Also becomes the menu font (MenuFont), made when missing.
  void SetFont(forms::TFont* Value);
  bool CustomFont() const { return FCustomFont; }
  // On, or with a main font name of the skin or the manager, the menu font is a copy of Font under that name;
  // otherwise there is no menu font.
  void SetCustomFont(bool Value);
  // Opacity of the popup menu windows (255: opaque).
  std::uint8_t AlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(std::uint8_t Value) { FAlphaBlend = Value; }

  TsSkinManager* FOwner;
  String FIcoLineSkin;
  bool FCustomFont = false;
  bool FUseExtraLine = false;
  forms::TFont* FFont;
  forms::TFont* FExtraLineFont;
  std::uint8_t FAlphaBlend = 255;
  int FExtraLineWidth = 32;
};
// The font of the skinned menus' items; nil: the screen's menu font is used.
extern forms::TFont* MenuFont;

class TsStoredSkin : public rtl::TCollectionItem {
 public:
  explicit TsStoredSkin(rtl::TCollection* Collection);
  ~TsStoredSkin() override;
  void Assign(rtl::TPersistent* Source) override;
  // The published properties, then the packed data as binary "Data" and OrigName as "OriginName".
  void DefineProperties(rtl::TFiler* Filer) override;

  const String& Name() const { return FName; }
  void SetName(const String& Value) { FName = Value; }

  String FName, FAuthor, FDescription;
  int FShadow1Blur = -1, FShadow1Offset = 0, FShadow1Transparency = 0;
  TColor FBorderColor = 0xFF00FF, FShadow1Color = 0;
  double FVersion = 0;
  TBitmap* FMasterBitmap;
  String OrigName;
  rtl::TMemoryStream* PackedData;
};

class TsStoredSkins : public rtl::TCollection {
 public:
  explicit TsStoredSkins(TsSkinManager* Owner);
  TsStoredSkin* Items(int Index) const { return static_cast<TsStoredSkin*>(rtl::TCollection::Items(Index)); }
  TsStoredSkin* Add() { return static_cast<TsStoredSkin*>(rtl::TCollection::Add()); }
  // The first skin named exactly SkinName, -1 when none.
  int IndexOf(const String& SkinName) const;
  // Assigning a collection to the property leaves the stored skins as they are.
  void Assign(rtl::TPersistent* Source) override;
  void Update(rtl::TCollectionItem* Item) override;

  TsSkinManager* FOwner;
};

// ---- The skin list -------------------------------------------------------------------------------------------------
// Adds the skin folder's packed skins to the list, one every 12 ms, each step run on the main thread.
class TacAddThread : public rtl::TThread {
 public:
  explicit TacAddThread(TacSkinListController* Owner);
  ~TacAddThread() override;
  void DoTimer();

  TacSkinListController* FOwner;
  rtl::TSimpleEvent* TimeEvent;

 protected:
  void Execute() override;
};

class TacSkinListController : public rtl::TObject {
 public:
  explicit TacSkinListController(TsSkinManager* AOwner);
  ~TacSkinListController() override;

  void AddControl(forms::TControl* Ctrl);
  void DelControl(forms::TControl* Ctrl);
  int CtrlIndex(forms::TControl* Ctrl) const;
  void Reset(bool MarkUpdate, bool Notify);
  void UpdateIfNeeded(bool Force);
  bool UpdateData(bool UpdateNow);
  void AddSkin(const String& Name, int IntIndex);
  int AddSkinData();
  void CheckThread();
  void StartDelayedLoading();
  void SendListChanged();
  void SendSkinChanged();

  String sPath;
  forms::TTimer* Timer = nullptr;
  int DosCode = 1;
  TsAlphaImageList* ImgList;
  TacAddThread* Thread = nullptr;
  bool UpdateNeeded = true;
  rtl::TSearchRec FileInfo;
  std::vector<forms::TControl*> Controls;
  TsSkinManager* SkinManager;
  std::vector<TacSkinListData> SkinList;

 private:
  friend class TacAddThread;
  void StopThread();
  void ReapThreads();
  void FinishSearch();
  bool stepping_ = false;               // a step of the adder runs on the main thread now
  std::vector<TacAddThread*> retired_;  // stopped during a step; freed once that step has returned
};

// ---- The skin manager --------------------------------------------------------------------------------------------
class TsSkinManager : public rtl::TComponent, public TacSkinDataOwner {
 public:
  explicit TsSkinManager(rtl::TComponent* AOwner);
  ~TsSkinManager() override;
  void AfterConstruction() override;
  void Loaded() override;

  // Published properties. Deliberate: the manager does not write or read them through a filer as its stored skins do:
  // no form of this system is read from a stream (every form is built in code), so nothing would ever call that.
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  const String& SkinName() const { return FSkinName; }
  void SetSkinName(const String& Value);
  const String& SkinDirectory() const { return FSkinDirectory; }
  void SetSkinDirectory(const String& Value);
  TsStoredSkins* InternalSkins() const { return FBuiltInSkins; }
  rtl::TStringList* CommonSections() const { return FCommonSections; }
  void SetCommonSections(rtl::TStrings* Value);
  TacSkinsFilter SkinsFilter() const { return FSkinsFilter; }
  void SetSkinsFilter(TacSkinsFilter Value);
  bool IsDefault() const { return GetIsDefault(); }
  void SetIsDefault(bool Value);
  bool SkinnedPopups() const { return FSkinnedPopups; }
  void SetSkinnedPopups(bool Value);
  bool ExtendedBorders() const { return GetExtendedBorders(); }
  void SetExtendedBorders(bool Value);
  int Brightness() const { return FBrightness; }
  int HueOffset() const { return FHueOffset; }
  int Saturation() const { return FSaturation; }
  // Index 0 Brightness (limited to -100..100), 1 HueOffset, 2 Saturation; a change reloads the skin.
  void SetByIndex(int Index, int Value);
  void SetBrightness(int Value) { SetByIndex(0, Value); }
  void SetHueOffset(int Value) { SetByIndex(1, Value); }
  void SetSaturation(int Value) { SetByIndex(2, Value); }
  TacSkinningRules SkinningRules() const { return FSkinningRules; }
  void SetSkinningRules(TacSkinningRules Value);
  TacSkinEffects* Effects() const { return FEffects; }
  TacAnimEffects* AnimEffects() const { return FAnimEffects; }
  TacButtonsSupport* ButtonsOptions() const { return FButtonsSupport; }
  TacLabelsSupport* LabelsOptions() const { return FLabelsSupport; }
  TacScrollBarsSupport* ScrollsOptions() const { return FScrollsOptions; }
  TacOptions* Options() const { return FOptions; }
  TacFonts* Fonts() const { return FFonts; }
  TsThirdPartyList* ThirdParty() const { return FThirdParty; }
  TacMenuSupport* MenuSupport() const { return FMenuSupport; }
  TacMenuPainter* SkinableMenus() const { return FSkinableMenus; }
  // The loaded skin's VERSION with '.' as separator, "N/A" without an active skin.
  String GetSkinInfo() const;
  String Version() const { return u"14.20"; }

  rtl::TNotifyEvent OnActivate, OnDeactivate, OnSkinLoading, OnAfterChange, OnBeforeChange, OnSkinListChanged,
      OnScaleChanged;
  TFontChanged OnFontChanged;
  TScaleChangeEvent OnScaleModeChange;
  // A skin that cannot be read whole is not used: the manager switches itself off (the standard look) and tells
  // which file it refused and why, through this event when it is set, else in a box of its own.
  std::function<void(TObject* Sender, const TacSkinRefusal& Refusal)> OnSkinRefused;
  TacSysDlgInit OnSysDlgInit;
  TacGetExtraLineData OnGetPopupLineData;
  TacGetPopupItemData OnGetPopupItemData;

  // Lifecycle and activation.
  String GetFullSkinDirectory() const;
  bool InitSkinFile();
  void ReloadSkin(int PPI);
  void LoadSkin();
  void UpdateSkin(bool Repaint = true);
  void UpdateSkinSection(const String& SectionName);
  void SendNewSkin(bool Repaint = true);
  void SendRemoveSkin();
  void RepaintForms(bool DoLockForms = true);
  void ResetSkinData();
  void ClearSkinData();
  void CloseSkinFile();
  // Drops the skin being loaded, switches the manager off and tells of the refusal once.
  void RefuseSkin(const TacSkinRefusal& Refusal);
  void BeginUpdate() { NoAutoUpdate = true; }
  void EndUpdate(bool Repaint = false, bool AllowAnimation = true);
  void ChangeAppFont(const String& FontName, bool DoLockForms);
  void StoreDefFont();
  bool UpdateFontName(forms::TControl* Ctrl);
  void UpdateDialogFlag();
  void CheckVersion();
  void LoadCommonData();
  void LoadThirdLists(bool Overwrite);
  void SaveThirdLists();
  void ExtractInternalSkin(const String& NameOfSkin, const String& DestDir);
  void ExtractByIndex(int Index, const String& DestDir);

  // The skin list.
  String GetSkinNames(rtl::TStrings* List, bool CreateDataObject = false,
                      TacSkinTypes SkinType = TacSkinTypes::stAllSkins);
  void GetExternalSkinNames(rtl::TStrings* List, bool CreateDataObject = false,
                            TacSkinTypes SkinType = TacSkinTypes::stAllSkins);
  String GetRandomSkin();

  // Lookups.
  bool IsActive() override { return SkinCommonInfo.Active; }
  bool IsValidSkinIndex(int SkinIndex);
  bool IsValidImgIndex(int ImageIndex);
  int LengthOfGD();
  TacSkinData* CommonSkinData(int aPPI = 96);
  int GetSkinIndex(const String& SkinSection, TacSkinData* SkinData = nullptr);
  int GetMaskIndex(int SkinIndex, const String& SkinSection, const String& Mask, TacSkinData* SkinData = nullptr);
  int GetMaskIndex(const String& SkinSection, const String& Mask, TacSkinData* SkinData = nullptr);
  int GetMaskIndex(int SkinIndex, const String& Mask, TacSkinData* SkinData = nullptr);
  int GetTextureIndex(int aSkinIndex, const String& SkinSection, const String& PropName,
                      TacSkinData* SkinData = nullptr);
  int GetTextureIndex(int aSkinIndex, const String& PropName, TacSkinData* SkinData = nullptr);
  std::vector<TsGeneralData>& gd();
  std::vector<TsMaskData>& ma();
  std::vector<TacOutEffData>& oe();
  void GetSkinSections(rtl::TStrings* List, TacSkinData* SkinData = nullptr);
  TColor GetGlobalColor() const { return PaletteColor(TacPaletteColors::pcMainColor); }
  TColor GetGlobalFontColor() const { return PaletteColor(TacPaletteColors::pcLabelText); }
  TColor GetActiveEditColor() const { return PaletteColor(TacPaletteColors::pcEditBG); }
  TColor GetActiveEditFontColor() const { return PaletteColor(TacPaletteColors::pcEditText); }
  TColor GetHighLightColor(bool Focused = true) const;
  TColor GetHighLightFontColor(bool Focused = true) const;
  bool GetIsDefault() const;
  TColor PaletteColor(TacPaletteColors C) const { return Palette[static_cast<size_t>(C)]; }

  // Scaling.
  int GetScale() const;
  // The PPI the automatic mode draws the skin at: that of the step of the system's density (ScaleStepOfPPI), except
  // that a screen denser than the last step (200 %) is drawn at its own density, the skin's pictures made for it
  // (their bounds grow with the scale). Held at the last step, skinned windows stayed at 200 % there while captions
  // and text, which follow the screen's density, grew past them.
  int AutoPPI() const;
  // The PPI of the scale the skin is drawn at: AutoPPI in the automatic mode, else that of the step GetScale names.
  int StepPPI() const;
  int ScaleInt(int Value, int SysScale);
  int ScaleInt(int Value) override { return ScaleInt(Value, -1); }
  int ScalePPI(int Value, int aPPI = 0) const;
  int GetScrollWidth(int PPI) const;
  int GetComboButtonWidth(int PPI) const { return GetScrollWidth(PPI); }
  // On success MaskData is replaced and the caller owns its new Bmp (a Bmp it held before is left alone).
  int GetScaledMaskData(const String& SectionName, const String& PropName, TsMaskData& MaskData, int MulPPI);
  void UpdateScale(forms::TControl* Ctrl, int iCurrentPPI = 96, int NewPPI = 0);
  bool IsVclScaled() const { return false; }
  void UpdateAllScale();
  // SameFiles: the skin's files have not changed (a colour or scale change), so the master bitmap decoded by the
  // last load is used again instead of being read and decoded once more.
  void RefreshSkinData(bool SameFiles = false);
  bool GetExtendedBorders() const;
  int GetBorderImageFlags(const TsMaskData& MD) override;
  // Pixels and rectangles GetBorderImageFlags has looked at (for the tests of its cost).
  std::uint64_t BorderScanSteps = 0;
  void InitSkinParams();
  // Keeps the decoded master bitmap apart before a colour filter changes MasterBitmap.
  void KeepDecodedMaster();
  void ApplyHueOffset(int H);
  void ApplySaturation(int S);
  void ApplyBrightness(int B);

  // Hooks, mouse tracking and live preview.
  void InstallHook();
  void UnInstallHook();
  bool MainWindowHook(forms::TMessage& Message);
  void CheckHot();
  win::HWND ActiveControl() const { return FActiveControl; }
  void SetActiveControl(win::HWND Value);
  forms::TGraphicControl* ActiveGraphControl() const { return FActiveGraphControl; }
  void SetActiveGraphControl(forms::TGraphicControl* Value);
  void LoadPreviewData();
  void SetIconicBitmapMode(win::HWND Window, bool Flag);

  // TacSkinDataOwner.
  TacSkinCommonInfo& SkinInfo() override { return SkinCommonInfo; }
  std::array<TColor, kPaletteColorCount>& SkinPalette() override { return Palette; }
  TBitmap* SkinMasterBitmap() override { return MasterBitmap; }
  TacSkinConvertor* PackedSkin() override { return sc; }
  rtl::TStrings* CommonSectionsText() override { return FCommonSections; }
  TColor SkinColor(TColor Color) override;
  int SkinBrightness() override { return FBrightness; }
  bool ExtendedBordersOn() override { return GetExtendedBorders(); }
  TacScaleMode CurrentScaleMode() override { return FOptions->ScaleMode(); }
  int CustomPixelsPerInch() override { return FOptions->PixelsPerInch(); }
  void ReloadSkinData(TacSkinData* Data) override { ReloadSkin(Data->PPI); }

  bool IsLoading() const { return (ComponentState() & (rtl::csLoading | rtl::csReading)) != 0; }
  bool IsDesigning() const { return (ComponentState() & rtl::csDesigning) != 0; }
  bool IsSkinChanging() const { return ManagerState.Contains(TacManagerStateValue::msSkinChanging); }

  // Fields.
  bool FActive = true, FSkinnedPopups = true, FExtendedBorders = false, GlobalHookInstalled = false;
  rtl::TStringList* FCommonSections;
  int FGroupIndex = 0;
  TacOptions* FOptions;
  win::HWND FActiveControl = nullptr;
  String FSkinName;
  TacSkinEffects* FEffects;
  String FSkinDirectory;
  TsStoredSkins* FBuiltInSkins;
  TacMenuSupport* FMenuSupport;
  TacAnimEffects* FAnimEffects;
  TacSkinsFilter FSkinsFilter{TacSkinsFilterItem::sfiInternal, TacSkinsFilterItem::sfiExternal};
  TsThirdPartyList* FThirdParty;
  TacSkinningRules FSkinningRules{TacSkinningRule::srStdForms, TacSkinningRule::srStdDialogs,
                                  TacSkinningRule::srThirdParty};
  TacLabelsSupport* FLabelsSupport;
  TacButtonsSupport* FButtonsSupport;
  TacScrollBarsSupport* FScrollsOptions;
  TacMenuPainter* FSkinableMenus;
  TacFonts* FFonts;
  TMemIniFile* SkinFile = nullptr;
  TacSkinConvertor* sc = nullptr;
  String OptionsSource;  // the file the loaded options came from (the packed file for a packed skin)
  String DefStoredFontName, DefOldFontName, DefNewFontName;
  forms::TGraphicControl* FActiveGraphControl = nullptr;
  forms::TTimer* TimerCheckHot;
  bool NoAutoUpdate = false;
  TShowAction ShowState = TShowAction::saIgnore;
  TacSkinEditorData* PreviewBuffer;
  TacManagerState ManagerState;
  bool SkinIsPacked = false;
  int FHueOffset = 0, FSaturation = 0;
  int SysFontScale = 0;
  int SysPPI = 96;  // the screen's density when the manager was made, of which SysFontScale is the step
  int FBrightness = 0;
  std::array<win::HBRUSH, 6> Brushes{};
  std::array<rtl::TStringList*, TsThirdPartyList::Count> ThirdLists{};
  fontstore::TacEmbeddedFonts* EmbeddedFonts;
  TacSkinListController* SkinListController;
  TBitmap* MasterBitmap;
  // The master bitmap as decoded, before the colour filters change MasterBitmap, and where it came from (skin
  // path, name, master file); kept for reloads of the same files. Null while no filter has changed MasterBitmap,
  // which then is the decoded image.
  std::unique_ptr<TBitmap> DecodedMaster;
  String DecodedMasterSource;
  bool ReloadSameFiles = false;
  std::array<TColor, kPaletteColorCount> Palette{};
  TacSkinCommonInfo SkinCommonInfo;
  std::vector<TacSkinData*> SkinDataArray;
  // Solid brushes of pcEditText, pcSelectionBG_Focused and pcSelectionText_Focused for the redirected
  // GetSysColorBrush, made with the skin's other brushes.
  std::array<win::HBRUSH, 3> SysBrushes{};

 private:
  // The keyed pixels of the pictures a load asks the border flags of, counted by rectangle once scanning them pixel
  // by pixel has cost a picture's area (nil outside a load).
  struct BorderScans;
  std::unique_ptr<BorderScans> borderScans_;
  void LoadFonts();
  void MakeBrushes();
  void FreeBrushes();
  void FireEvent(const rtl::TNotifyEvent& Event) {
    if (Event) Event(this);
  }
};

// The face of the captions the library draws: the skin's own font in the skin's font mode, the manager's font in
// the custom mode; Font keeps its face when neither names one.
void SetCaptionFace(win::LOGFONTW& Font, TsSkinManager* Manager);

}  // namespace skin
