#pragma once
// The skin provider of a form: the component that takes over the form's window method and, while a skin is active,
// draws the form's caption, frame, caption buttons and menu line from the skin into one image (the form image),
// copies it to the window, cuts the window's corners to the skin's shape and answers the caption's hit codes.
// Without an active skin it passes every message to the form's previous window method.
//
// The handlers of the form's individual messages (activation and painting, caption mouse, commands, size and
// position, menus, show and close) are virtual methods that pass the message on until they are filled in; the
// extended-border window and the animations are reached through TacProviderServices.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/forms/menus.h"
#include "platform/forms/stdpaint.h"
#include "platform/rtl/classes.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

class TsSkinProvider;
class TacBorderForm;   // the extended-border and shadow window
class TacCtrlAdapter;  // skins the plain controls of a form
class TacScrollWnd;    // the form's own scroll-bar handler
class TsTitleBar;      // the title-bar component
class TsMDIForm;       // the companion of an MDI main form
class TacSBAnimation;  // the fade of a caption button
class TacGlowForm;
class TacThreadedTimer;  // the running minimise, restore or drag-blend timer
class TacScaleThread;    // the ticks of an animated rescale
class TsScrollBox;

// ---- Hit codes of the caption ----------------------------------------------------------------------------------
// Besides the platform's HT codes: the MDI buttons of a maximised child drawn in the main form's menu line, the
// user's title buttons (HTUDBTN + index) and the title-bar items (HTITEM + index).
constexpr int HTMDICLOSE = 101, HTMDIMAX = 102, HTMDIMIN = 103, HTUDBTN = 1000, HTITEM = 2000;

// Private messages of the form.
constexpr win::UINT SM_ALPHAFORM = 0xA400;  // closes, passes on or answers (see the command handler)
constexpr win::UINT WM_ACNOREGION =
    0xBC4D;  // a window answering acNoRegionAnswer before its first image keeps no region
constexpr win::WPARAM acNoRegionAnswer = 16802;
constexpr win::UINT WM_POPUPSYSMENU = 0x313;  // the system's request to pop up the window menu

// Bits of the provider's FFormState.
constexpr std::uint32_t fsResizing = 0x1, fsBlendMoving = 0x80, fsMinimizing = 0x100, fsSnapshot = 0x200,
                        fsRestoring = 0x400, fsThumbnail = 0x800, fsSkinChangeCover = 0x1000, fsShowingChange = 0x2000,
                        fsStretchedV = 0x4000, fsStretchedH = 0x8000, fsScrollHandler = 0x20000, fsGluedMove = 0x40000,
                        fsMaximizing = 0x80000, fsDisabledCover = 0x100000, fsInNCActivate = 0x200000,
                        fsRestoringState = 0x400000, fsShowingPassOn = 0x800000, fsRescaling = 0x1000000;

// One caption button: cpState -1 absent, 0 normal, 1 hot, 2 pressed; cpRect in form-image coordinates.
struct TsCaptionButton {
  int cpState = -1;
  int cpGlowID = -1;
  TRect cpRect{};
  win::UINT cpHitCode = 0;
  TacSBAnimation* cpTimer = nullptr;
  bool cpHaveAlignment = false;
  TacTitleGlyph cpGlyphType = TacTitleGlyph::tgNone;
};

enum class TsGripMode { gmNone, gmRightBottom };
enum class TsResizeMode { rmStandard, rmBorder };

// ---- System menu ---------------------------------------------------------------------------------------------------
// The skinned system menu; it also tells which caption buttons are visible and enabled.
class TsCustomSysMenu : public forms::TPopupMenu {
 public:
  using forms::TPopupMenu::TPopupMenu;
  virtual bool VisibleClose() = 0;
  virtual bool VisibleMax() = 0;
  virtual bool VisibleMin() = 0;
  virtual bool EnabledMax() = 0;
  virtual bool EnabledMin() = 0;
  virtual bool EnabledRestore() = 0;
};

class TsSystemMenu : public TsCustomSysMenu {
 public:
  explicit TsSystemMenu(TsSkinProvider* AOwner);
  bool VisibleClose() override;
  bool VisibleMax() override;
  bool VisibleMin() override;
  bool EnabledMax() override;
  bool EnabledMin() override;
  bool EnabledRestore() override;
  bool EnabledClose();
  bool EnabledMove();
  bool EnabledSize();
  bool VisibleRestore();
  bool VisibleSize();
  // Rebuilds all items from the window's system menu: the standard commands with the window menu's texts, the
  // commands the application added to it, and the provider's SysSubMenu.
  void Generate();
  // Regenerates when Full or without a Close item yet, then shows and enables the standard items.
  virtual void UpdateItems(bool Full = false);
  virtual void UpdateGlyphs() {}
  // Puts the list of available skins at the top (radio items, 20 to a column).
  void MakeSkinItems();
  void RestoreClick(TObject* Sender);
  void MoveClick(TObject* Sender);
  void SizeClick(TObject* Sender);
  void MinClick(TObject* Sender);
  void MaxClick(TObject* Sender);
  void CloseClick(TObject* Sender);
  void ExtItemClick(TObject* Sender);
  void SkinItemClick(TObject* Sender);

  forms::TMenuItem* SubMenu = nullptr;
  forms::TMenuItem* ItemMove = nullptr;
  forms::TMenuItem* ItemSize = nullptr;
  forms::TMenuItem* ItemClose = nullptr;
  forms::TMenuItem* ItemRestore = nullptr;
  forms::TMenuItem* ItemMinimize = nullptr;
  forms::TMenuItem* ItemMaximize = nullptr;
  int ExtItemsCount = 0;
  TsSkinProvider* FOwner;
  forms::TCustomForm* FForm;

 private:
  bool Iconic();
  bool IsMDIChild();
  bool HasIcon(forms::TBorderIcon Icon);
};

// ---- Caption items ------------------------------------------------------------------------------------------------
class TsTitleIcon : public rtl::TPersistent {
 public:
  explicit TsTitleIcon(TsSkinProvider* AOwner);
  ~TsTitleIcon() override;
  forms::TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(forms::TBitmap* Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void GlyphChanged();

  TsSkinProvider* FOwner;
  forms::TBitmap* FGlyph;
  int Height = 0, Width = 0;
  bool FVisible = true;
};

class TsTitleButton : public rtl::TCollectionItem {
 public:
  explicit TsTitleButton(rtl::TCollection* Collection);
  ~TsTitleButton() override;
  String DisplayName() const override { return FName; }
  const String& Name() const { return FName; }
  void SetName(const String& Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  forms::TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(forms::TBitmap* Value);
  void AssignTo(rtl::TPersistent* Dest) const;
  void GlyphChanged();
  void DoMouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y);
  void DoMouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y);

  bool Enabled = true;
  bool UseSkinData = true;
  String Hint;
  forms::TMouseEvent OnMouseDown, OnMouseUp;
  forms::THintWindow* HintWnd = nullptr;
  TsCaptionButton Data;

 private:
  String FName;
  bool FVisible = true;
  forms::TBitmap* FGlyph;
};

class TsTitleButtons : public rtl::TCollection {
 public:
  explicit TsTitleButtons(TsSkinProvider* AOwner);
  ~TsTitleButtons() override;
  TsTitleButton* Items(int Index) const { return static_cast<TsTitleButton*>(rtl::TCollection::Items(Index)); }
  TsSkinProvider* FOwner;
};

// Extra caption text after the form's own caption.
class TacAddedTitle : public rtl::TPersistent {
 public:
  TacAddedTitle();
  ~TacAddedTitle() override;
  // A change repaints the owner's frame unless the owner is loading (the font is taken over in any case).
  void SetFont(forms::TFont* Value);
  void SetText(const String& Value);
  void SetShowMainCaption(bool Value);
  TsSkinProvider* FOwner = nullptr;
  forms::TFont* Font;
  String Text;
  bool ShowMainCaption = true;
};

// Additional header height under the caption.
class TacFormHeader : public rtl::TPersistent {
 public:
  // The height at the owner's density.
  int ScaledAddHeight();
  // A new height makes the owner's skin data paint anew unless the owner is loading.
  void SetAdditionalHeight(int Value);
  TsSkinProvider* FOwner = nullptr;
  int AdditionalHeight = 0;
};

enum class TacMenuItemPos { ipTop, ipBottom, ipBeforeClose };
class TacSysSubMenu : public rtl::TPersistent {
 public:
  String Caption;
  TacMenuItemPos Position = TacMenuItemPos::ipBeforeClose;
  forms::TPopupMenu* PopupMenu = nullptr;
};

using TacNCHitTest = std::function<void(win::LRESULT& Code)>;
// Asked by the control adapter before it skins a plain control; CanBeAdded false leaves the control alone.
using TAddItemEvent = std::function<void(rtl::TObject* Item, bool& CanBeAdded, String& SkinSection)>;
using TAddItemExEvent = std::function<void(rtl::TObject* Item, bool& CanBeAdded, TacSkinParams& SkinParams)>;
using TacAfterAnimation = std::function<void(TacAnimType Animation)>;

// ---- Services of the later units ----------------------------------------------------------------------------------
// The extended-border window, fades, glows and title bar live in units built on this one; they register here.
// Every unset entry means "none": no border window exists, buttons change state without a fade, no glow shows.
struct TacProviderServices {
  // Measures of an extended-border window (nil Border never reaches them).
  std::function<int(TacBorderForm* Border)> ExBorderWidth;     // the skin's extended border width, 0 none
  std::function<int(TacBorderForm* Border)> ExTitleHeight;     // the skin's extended title height for the state
  std::function<int(TacBorderForm* Border)> ExtraTitleHeight;  // title height beyond the system caption
  std::function<bool(TacBorderForm* Border)> HasSkinManager;   // its skin data has a manager
  std::function<TRect(TsSkinProvider* Provider)> ShadowSize;   // shadow widths on the four sides
  // Creates or frees the extended-border window per the manager's setting; repaints it.
  std::function<void(TsSkinProvider* Provider)> CheckExBorders;
  std::function<void(TsSkinProvider* Provider)> FreeExBorders;
  std::function<void(TsSkinProvider* Provider, bool Repaint, std::uint8_t Alpha)> UpdateExBorders;
  // Starts the fade of a caption button toward its cpState (Steps 1: no animation).
  std::function<void(TsSkinProvider* Provider, TsCaptionButton& Button, int Steps, bool Up)> StartButtonFade;
  std::function<void(TsSkinProvider* Provider)> KillAnimations;
  // Shows the hover glow of a caption button around a screen rectangle; the glow's id or -1.
  std::function<int(TsSkinProvider* Provider, TsCaptionButton& Button, const TRect& ScreenRect)> ShowButtonGlow;
  // Pops the skinned system menu up (the skinned menus); false: the window's own menu is used.
  std::function<bool(TsSkinProvider* Provider, int X, int Y)> PopupSkinnedSysMenu;
  // The title bar's items seen from the extended-border window (image coordinates): the hit code HTITEM + index of
  // the enabled item under a point that may be pressed, 0 for none; a double click on an item, true when the item
  // took it itself (otherwise the border window presses and releases it again).
  std::function<int(TsSkinProvider* Provider, int X, int Y)> TitleItemAt;
  std::function<bool(TsSkinProvider* Provider, int Index, int X, int Y)> TitleItemDblClick;
  // Starts the blended move of the form by its caption (the blend-while-moving animation); false: not started.
  std::function<bool(TsSkinProvider* Provider)> StartBlendOnMoving;
};
TacProviderServices& ProviderServices();

// Process-wide state of the unit.
extern TsSkinProvider* MainMDIProvider;
extern TsSkinProvider* MaxChildProvider;
extern bool PreviewRequested;
extern win::HWND PreviewHandle;
// Set when an MDI child is created over a maximised one: the platform restores the new child once on its own,
// which must not undo the maximised look; the next paint of a form clears it.
extern bool MDIRestoreGuard;

// ---- Frame measures of a window -----------------------------------------------------------------------------------
int GetSysMetricsForPPI(int Index, int PPI);
int SysBorderWidth(win::HWND Handle, TacBorderForm* BorderForm, bool Extended = true);
int SysFrameOrNone(win::HWND Handle, TacBorderForm* BorderForm, bool Extended = true);
int SysCaptionHeight(TsSkinProvider* Provider, int PPI = 0);
int GetExTitleHeight(TacBorderForm* BorderForm);
int GetExBorderWidth(TacBorderForm* BorderForm);
int GetExtraTitleHeight(TacBorderForm* BorderForm);
int GetExtraBorderWidth(TacBorderForm* BorderForm, win::HWND Owner);
bool FormHasBorder(TsSkinProvider* Provider);
bool IsSizeableWindow(win::HWND Handle);
// The section's images at the right corners of the client area were drawn where the old client area ended: their
// rectangles at OldClient's bottom-right corner are painted again (not erased) once a window shrank.
void InvalidateRightCornerImages(win::HWND Handle, TsCommonData* Data, const TRect& OldClient);
int GetWindowWidth(win::HWND Handle);
int GetWindowHeight(win::HWND Handle);
int GetClientWidth(win::HWND Handle);
int GetClientHeight(win::HWND Handle);

// The provider a component's form reports (skin command 4), nil when none.
TsSkinProvider* GetFormProvider(rtl::TComponent* Component);
// A windowed control owned (at any depth) by Component with an allocated handle whose dialog id is Id.
forms::TWinControl* FindComponentByCtrlID(int Id, rtl::TComponent* Component);
// The skinned scroll box under a screen point inside Control, searched through the windowed controls there.
TsScrollBox* FindScrollBoxAt(forms::TWinControl* Control, const TPoint& ScreenPos);

// ---- The provider ------------------------------------------------------------------------------------------------
class TsSkinProvider : public rtl::TComponent, public TacSkinnedFormProvider {
 public:
  explicit TsSkinProvider(rtl::TComponent* AOwner);
  ~TsSkinProvider() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;

  // Published properties.
  bool AllowAnimation = true;
  bool AllowBlendOnMoving = true;
  bool AllowSkin3rdParty = true;
  bool DrawClientArea = true;
  bool MakeSkinMenu = false;
  bool ScreenSnap = false;
  bool DisabledBlured = false;
  bool GetAllowExtBorders() const { return FAllowExtBorders; }
  void SetAllowExtBorders(bool Value);
  bool GetDrawNonClientArea() const { return FDrawNonClientArea; }
  void SetDrawNonClientArea(bool Value);
  bool ShowAppIcon() const { return FShowAppIcon; }
  void SetShowAppIcon(bool Value);
  bool UseGlobalColor() const { return FUseGlobalColor; }
  void SetUseGlobalColor(bool Value);
  bool UWPMode() const { return FUWPMode; }
  void SetUWPMode(bool Value);
  const String& TitleSkin() const { return FTitleSkin; }
  void SetTitleSkin(const String& Value);
  const String& MenuLineSkin() const { return FMenuLineSkin; }
  void SetMenuLineSkin(const String& Value);
  forms::TAlignment CaptionAlignment() const { return FCaptionAlignment; }
  void SetCaptionAlignment(forms::TAlignment Value);
  TsResizeMode ResizeMode() const { return FResizeMode; }
  void SetResizeMode(TsResizeMode) { FResizeMode = TsResizeMode::rmStandard; }  // only the standard mode exists
  TsScrollWndData* SkinData() const { return FCommonData; }
  TsTitleButtons* TitleButtons() const { return FTitleButtons; }
  void SetTitleButtons(TsTitleButtons* Value);
  TsTitleIcon* TitleIcon() const { return FTitleIcon; }
  TsTitleBar* TitleBar() const { return FTitleBar; }
  void SetTitleBar(TsTitleBar* Value);
  TacAddedTitle* AddedTitle = nullptr;
  std::uint8_t DisabledBlendValue = 255;
  TColor DisabledBlendColor = 0;
  // A new value refreshes the disabled-form cover.
  void SetDisabledBlendValue(std::uint8_t Value);
  void SetDisabledBlendColor(TColor Value);
  void SetDisabledBlured(bool Value);
  TacFormHeader* FormHeader = nullptr;
  // Owned by the provider and filled in place by its users (nothing here streams a list in to be copied).
  rtl::TStringList* GluedForms = nullptr;
  TsGripMode GripMode = TsGripMode::gmNone;
  int SnapBuffer = 10;
  TacSysSubMenu* SysSubMenu = nullptr;
  TsThirdPartyList* ThirdParty = nullptr;
  TacAfterAnimation OnAfterAnimation;
  TacNCHitTest OnExtHitTest;
  TAddItemEvent OnSkinItem;
  TAddItemExEvent OnSkinItemEx;

  // TacSkinnedFormProvider.
  forms::TCustomForm* Form() const override { return FForm; }
  TsSkinManager* SkinManager() const override { return FCommonData ? FCommonData->SkinManager() : nullptr; }
  int FormState() const override { return static_cast<int>(FFormState); }
  // The form does not realign its controls while a minimise or restore flight runs.
  void SetFormState(int State) override;
  bool InAnimation() const override { return FInAnimation; }
  void SetInAnimation(bool Value) override { FInAnimation = Value; }
  bool DrawsNonClientArea() const override { return FDrawNonClientArea; }
  bool HasSkinSection() const override { return FCommonData && FCommonData->SkinIndex >= 0; }
  void CaptureCover() override;
  void ShowCover() override;
  void ShowNewSkin() override;
  // The frame is drawn anew from the skin: border window or region, then the whole window.
  void RefreshFrame();
  TacGlowForm* TakeHideCover(forms::TBitmap*& Image) override;
  TacGlowForm* EnsureExBorderWindow(forms::TPoint& Pos) override;
  forms::TBitmap* ExBorderImage() override;
  void RestoreExBorderRegion() override;
  std::vector<forms::TRect> RegionRects() override { return Rects; }
  forms::TBitmap* TakeOldImage() override;

  // Life cycle and state.
  void PrepareForm();
  bool NonClientSkinned() const;
  // Builds a message record and passes it through the provider's window procedure.
  win::LRESULT ProcessMessage(win::UINT Msg, win::WPARAM WParam = 0, win::LPARAM LParam = 0);
  // The provider's window procedure (installed as the form's window method).
  void NewWndProc(forms::TMessage& Message);
  // Calls the form's previous window method with the same record.
  void PassOn(forms::TMessage& Message);
  bool UpdateMenu();
  void RepaintMenu();
  void KillAnimations();
  // The WS_SYSMENU rule: the style lacks WS_SYSMENU while non-client skinning is on.
  void ApplySysMenuRule();
  void ReleaseSysMenuRule();
  void CopyThirdLists(bool Back);
  // Announces the form to a running skin editor, once per run, when the program was started for a live preview.
  void NotifySkinEditor(win::HWND Handle);

  // Geometry.
  int CaptionHeight(bool CheckSkin = true);
  int OffsetX();
  int OffsetY();
  TRect UWPClientRect();
  TRect ShadowSize();
  int GetLinesCount();
  int MenuLineHeight();
  bool HasMenuLine();
  bool MenuLineVisible();
  int TopAreaHeight();
  int FrameAndBorder(bool Extended = true);
  int FrameOrNoneAndBorder(bool Extended = true);
  int FormImageWidth();
  int FormImageHeight();
  TPoint ImageOrigin();
  TPoint ScreenToImage(int X, int Y);
  TPoint GripPos(int ImageIndex);
  // The size grip shows in the bottom-right corner of a sizeable form that is not maximised.
  bool GripVisible();
  // The form's skinned scroll bars are both shown and the screen point lies in the square between their ends: there
  // the size grip's hit code counts even where the grip is not shown.
  bool InScrollCorner(int X, int Y);
  int PaddedBorder();
  bool ExtBordersAllowed(bool Check);
  int ExtraTitleHeight(bool Maximized);
  void UpdateMetrics(int PPI);
  void CalcRgnRects();
  win::HRGN MakeFormRgn(int X, int Y);
  void UpdateFormRgn(bool Repaint, bool Direct);
  bool UWPActive();
  // UWP mode: a maximised form goes without its caption (Remove), any other form with a border gets it back.
  void SetUWPCaptionStyle(bool Remove);
  int SkinTitleHeight(bool Maximized);
  virtual int TitleButtonsTop();

  // Caption layout.
  void UpdateCaptionLayout();
  void PlaceCaptionButton(TsCaptionButton& Button, bool UserButton, int& LeftCursor, int& RightCursor, bool Reversed,
                          int Top);
  void InitTitleItems();
  void InitCaptionButtons();
  int SystemButtonWidth(const TsCaptionButton& Button);
  int SystemButtonHeight();
  int TitleButtonWidth(TsTitleButton* Button);
  int MDIButtonWidth();
  int MDIButtonHeight();
  int ButtonsWidth();
  int SystemButtonCount();
  bool MDIButtonsShown();
  // The caption's buttons stand at the left and its icon at the right (a right-to-left form, when the manager allows).
  bool RightToLeftButtons();
  bool IconVisible();
  int TitleIconWidth();
  int TitleIconHeight();
  static int IconSizeForHeight(int Height);
  // The icon's size when neither the title icon nor its glyph gives one: that of the caption's height as it is at
  // 96 pixels per inch, drawn at the form's density.
  int DefaultTitleIconSize();
  // How far a maximised form's icon stands in from the screen's edge, which its frame lies beyond.
  int TitleIconInset();

  // The form image and painting.
  bool PaintAll();
  void PaintNonClientFromCache(win::HDC DC);
  void PaintNonClient();
  void PaintClientArea(win::HDC DC, const TRect& Rect, bool WithAdapter);
  void PaintFormBackground(win::HDC DC);
  void PaintFormClient(forms::TMessage& Message);
  void RepaintFormFrame();
  // Draws one item of the menu line into the image (by its own painter) and onto the window.
  void RepaintMenuItem(forms::TMenuItem* Item, const TRect& Rect, forms::TOwnerDrawState State);
  bool ImageSizeChanged();
  void DrawTitleIcon(forms::TBitmap* Image);
  void DrawGrip(win::HDC DC);
  void SaveButtonStrip(int Width, bool Full);
  void RestoreButtonStrip(int Width);
  void PaintCaptionButtons(int ImageWidth);

  // Caption hit codes and button states.
  int FindCaptionElement(int X, int Y);
  int HitTest(int X, int Y);
  void SetHotHitCode(int Code, bool Repaint = true);
  // Whether the hover stays on Code as the mouse moves over the caption (the form's own and its border window's).
  bool IsHotCode(int Code) const;
  void SetPressedHitCode(int Code);
  void RepaintCaptionButton(int Code);
  void DropSysMenu(int X, int Y);
  // The caption button that a system or MDI hit code names, nil for others.
  TsCaptionButton* ButtonOfHitCode(int Code);

  // Public fields.
  forms::TCustomForm* FForm = nullptr;
  TsSystemMenu* SystemMenu = nullptr;
  TacBorderForm* BorderForm = nullptr;
  TacCtrlAdapter* Adapter = nullptr;
  TacScrollWnd* ListSW = nullptr;
  TsMDIForm* MDIForm = nullptr;  // the companion of an MDI main form
  std::uint32_t FFormState = 0;
  std::array<rtl::TStringList*, TsThirdPartyList::Count> ThirdLists{};
  bool biClicked = false;
  bool AllowScale = true;
  bool FInAnimation = false;
  bool SkipAnimation = false;
  TacThreadedTimer* FormTimer = nullptr;   // owned
  TacScaleThread* FScaleThread = nullptr;  // frees itself when it ends
  TacGlowForm* LayerForm = nullptr;        // the disabled-form cover, owned
  // The snapshot that stands in for the form from the moment it starts hiding until the hide animation takes it
  // over (or the window change ends without one), owned.
  TacGlowForm* CoverForm = nullptr;
  // The manager's hide animation plays for this form: allowed, active with frames to play, frame skinned, no parent.
  bool HideAnimationApplies();
  // Puts the form image with its controls into the cache and shows it over the form (bit 0x200): on the
  // extended-border window, or (MakeCover) on a new snapshot window in CoverForm.
  void TakeHideSnapshot(bool MakeCover);
  // Takes a snapshot window down unless the running hide animation plays on it.
  void FreeHideCover();
  // WM_WINDOWPOSCHANGED that hides the form: plays the hide animation where it applies and takes down whatever
  // picture no animation took over; false (nothing done) for any other window change.
  bool HideWindowChanged(forms::TMessage& Message);
  void EndHideWindowChange();
  // The form header's section has states of its own.
  bool HeaderHasStates();

  // Caption layout.
  int CurrentHT = 0;
  int UserBtnIndex = -1;
  TRect FIconRect{}, FHintRect{};
  int VCenter = 0;
  int FHeaderHeight = 0;
  bool BigButtons = true;
  TsCaptionButton ButtonMin, ButtonMax, ButtonClose, ButtonHelp, MDIMin, MDIMax, MDIClose;

  // Cached metrics.
  int CYCaption = -1, CXSizeFrame = -1, CXFixedFrame = -1, CXPaddedBorder = -1;
  int FLinesCount = -1;
  int FTitleSkinIndex = -1, FCaptionSkinIndex = -1, FHeaderIndex = -1;
  TRect NormalBounds{}, LastClientRect{}, UWPShadowSize{};
  bool FSysExHeight = false;

  // Images.
  forms::TBitmap* TempBmp = nullptr;
  forms::TBitmap* MenuLineBmp = nullptr;
  forms::TBitmap* CoverBmp = nullptr;
  // The window shadows of UWP mode, active and passive: copies made on first need, freed with the skin.
  std::array<forms::TBitmap*, 2> UWPTemplates{};
  forms::TBitmap* UWPShadowTemplate(bool Active);
  void FreeUWPTemplates();
  forms::TBitmap* FGlow1 = nullptr;  // blurred caption-text masks, active and inactive
  forms::TBitmap* FGlow2 = nullptr;
  String FGlowText;  // the caption they were made for
  TRects Rects;

  // Flags.
  bool RTInit = false, RTEmpty = false, InAero = false, InMenu = false, fAnimating = false, FormActive = true,
       MenuChanged = true, RgnChanged = true, RgnChanging = false, RightPressed = false, bCapture = false,
       DoReinit = false, bInProcess = false, MaxRestore = false, ClearButtons = false, OwnThirdLists = false,
       FMenuOwnerDraw = false, MenusInitialized = false, FirstInitialized = false, ControlsChanged = false;
  // Made by the dialog hook (CreateRT): the form's own provider replaces it, also after its deferred set-up.
  bool RunTimeMade = false;
  // A label's own font colour, parent-font flag and opacity, kept while the skin colours it.
  struct TacLabelsColors {
    forms::TControl* Control;
    TColor Color;
    bool ParentFont;
    bool Opaque;
  };
  std::vector<TacLabelsColors> SavedLabelColors;
  // Skinned: the label takes the skin's text colour and lets the form image show through; otherwise it gets its
  // own colour and opacity back. Labels tagged with the skip tag keep their own look.
  void AdaptLabel(forms::TControl* Label, bool Skinned);
  void ForgetLabel(rtl::TComponent* Component);
  int LockCount = 0;
  TShowAction ShowAction = TShowAction::saIgnore;
  forms::TWndMethod OldWndProc;
  // Answered by a scroll-bar handler of the form: the widths of its visible skinned scroll bars (0 none).
  std::function<int()> SkinnedVScrollWidth, SkinnedHScrollHeight;

  // Refreshes the title, caption and header section indexes.
  void UpdateSkinIndexes();

  // MDI: the companion of an MDI main form is made (dropping one whose client is no longer skinned) or freed;
  // the main form's frame and menu line repainted (Full: also the client's frame); the window menu's items of
  // the children activate their child.
  void MakeMDIForm();
  void FreeMDIForm();
  void RepaintMDIMainFrame(bool Full);
  void MDIChildItemClick(rtl::TObject* Sender);
  // A press at a screen point on the maximised child's icon item of the menu line drops the child's system menu
  // under the item; false when the point is not there.
  bool DropMDIChildSysMenu(int X, int Y);
  // The MDI side of the menu and child messages; true when the message was handled (passed on included).
  bool MDIMenuMessage(forms::TMessage& Message);
  // Hooks the menus of the form (and of its frames) into the skinned menus, or takes them out.
  void HookFormMenus(bool Active);
  // The form's side of owner-drawn menu items and context menus; true when the message was handled.
  bool FormMenuMessage(forms::TMessage& Message);
  // The library commands of the skinned and of the unskinned form, and what a new skin does before either; the
  // first two answer true when the command is finished.
  bool SkinnedCommand(forms::TMessage& Message);
  bool UnskinnedCommand(forms::TMessage& Message);
  void SkinLoadedCommand(forms::TMessage& Message);
  void SkinRemovedCommand(forms::TMessage& Message);
  // The commands answered in both stages (true: finished) and those only the skinned form answers.
  bool CommonCommand(forms::TMessage& Message);
  bool SkinnedFormCommand(forms::TMessage& Message);
  // Fills a child's background query from the form image; false while the image cannot be built yet.
  bool BackgroundQuery(TacBackgroundQuery& Query);
  // The frame width a child asks for: kind 1 sizeable, 2 fixed, others measured, with a fallback kind.
  int FrameWidth(int Kind, int FallbackKind);
  void FormMessage(forms::TMessage& Message);      // SM_ALPHAFORM
  void CopyDataMessage(forms::TMessage& Message);  // the skin editor's live preview

  // A provider for a form that has none, made by the dialog hook; it sets itself up (InitRunTime) when the form
  // first asks for its frame, is hit-tested or becomes visible.
  static TsSkinProvider* CreateRT(forms::TCustomForm* AOwner);
  void InitRunTime();

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

  // Handlers of the skinned form's messages, by group. Each decides whether the message is passed on (PassOn);
  // until a group's handling is built they pass every message on.
  virtual void PaintMessage(forms::TMessage& Message);          // activation, painting, text, icon, redraw
  virtual void CaptionMouseMessage(forms::TMessage& Message);   // hit test, non-client mouse, mouse move
  virtual void ButtonReleaseMessage(forms::TMessage& Message);  // WM_NCLBUTTONUP, WM_LBUTTONUP
  virtual void MouseLeaveMessage(forms::TMessage& Message);     // WM_MOUSELEAVE, CM_MOUSELEAVE
  virtual void CommandMessage(forms::TMessage& Message);        // 0xA100, 0xA400, WM_COPYDATA
  virtual void SizeMoveMessage(forms::TMessage& Message);       // size, position and system commands
  virtual void ShowCloseMessage(forms::TMessage& Message);      // creation, show, close, style, settings
  virtual void MenuMessage(forms::TMessage& Message);           // menus, children, wheel
  virtual void MDIMessage(forms::TMessage& Message);            // WM_MDIDESTROY, WM_MDIACTIVATE
  // The library command before anything else; true when it was answered.
  virtual bool PreFilterCommand(forms::TMessage& Message);
  // Messages of the idle (not skinned) path.
  virtual bool NotSkinnedCommand(forms::TMessage& Message);  // true: answered
  virtual void RedrawMessage(forms::TMessage& Message);      // WM_SETREDRAW, before it is passed on
  virtual void VisibilityMessage(forms::TMessage& Message);  // CM_VISIBLECHANGED, before it is passed on
  virtual void WheelMessage(forms::TMessage& Message);       // CM_MOUSEWHEEL (not passed on by itself)
  virtual void AfterWindowPosChanged(forms::TMessage& Message);
  virtual void AfterNCDestroy(forms::TMessage& Message);

 private:
  void Create2();
  void DetachFromForm();
  void DisplayScaleChanged(forms::TMessage& Message);
  void LeftButtonDown(forms::TMessage& Message);  // WM_NCLBUTTONDOWN
  void NCActivate(forms::TMessage& Message);
  // The frame's picture differs between the active and the inactive state.
  bool LookFollowsActivity();
  // The window's size is not the form's yet: the size message of a change under way has still to come.
  bool SizeUntold();
  void NCPaint(forms::TMessage& Message);
  void EraseBackground(forms::TMessage& Message);
  void EraseClientFromCache(win::HDC DC);  // the client's part of the form image, less the child windows
  void PrintWindow(forms::TMessage& Message);
  void SystemCommand(forms::TMessage& Message);
  void MDIChildCommand(forms::TMessage& Message);  // WM_SYSCOMMAND of an MDI child
  bool ClientScrollBarsVisible();                  // the skinned scroll bars of the client area show
  // An MDI child behind its frame's maximised active child: nothing of it is seen, so it paints nothing.
  bool HiddenBehindMaximisedChild();
  void Sized(forms::TMessage& Message);
  void ShowingChanged(forms::TMessage& Message);
  void ChildNotified(forms::TMessage& Message);  // WM_PARENTNOTIFY
  void MDIChildCreating();                       // WM_CREATE of an MDI child, before it is passed on
  void ApplyNonClientSwitch(bool On);
  void InitMenus();
  void AttachScrollHandler();
  void PaintTitleBand(forms::TBitmap* Image, const TRect& FormRect, int CaptionBottom, int State);
  void PaintCaptionText(forms::TBitmap* Image, int CaptionBottom, int State);
  void PaintMenuLine(forms::TBitmap* Image, const TRect& FormRect, int CaptionBottom);
  void PaintMDIArea(forms::TBitmap* Image);
  void PaintGripImage(forms::TBitmap* Image);
  void DrawButtonGlyph(forms::TBitmap* Image, const TsCaptionButton& Button, TacTitleGlyph Glyph, bool Enabled,
                       int State, bool Faded);
  bool SysMenuEnablesClose();
  bool Iconic();
  bool Zoomed();
  bool IsMDIChild();
  int FormPPI();

  bool FAllowExtBorders = true, FDrawNonClientArea = true, FShowAppIcon = true, FUseGlobalColor = true,
       FUWPMode = false;
  String FTitleSkin, FMenuLineSkin;
  forms::TAlignment FCaptionAlignment = forms::TAlignment::taLeftJustify;
  TsResizeMode FResizeMode = TsResizeMode::rmStandard;
  TsScrollWndData* FCommonData = nullptr;
  TsTitleButtons* FTitleButtons = nullptr;
  TsTitleIcon* FTitleIcon = nullptr;
  TsTitleBar* FTitleBar = nullptr;
  bool attached_ = false;  // the form's window method is ours
};

}  // namespace skin
