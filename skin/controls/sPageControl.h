#pragma once
// The page control painted from the skin, and its tab sheets. The whole face (page frame and tab strip) is kept in
// the cache of the control's skin data; each tab is painted into a small work bitmap and copied into the cache, and
// a tab that changes state (under the mouse, pressed, its close button hovered) fades on its sheet's own timer. The
// sheets paint nothing of their own: they show the control's cache at their place, so the page area looks like one
// surface with the frame. The control decides every page change itself (clicks, arrow keys, Ctrl+Tab) and reports it
// with the tab control's own notifications. Without a skin it still paints through its cache, in the standard look.
#include <functional>

#include "platform/forms/comctrls.h"
#include "platform/forms/menus.h"
#include "skin/controls/sBitBtn.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/acntTypes.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsPageControl;
class TsTabSheet;
class TacThreadedTimer;
class TacSpinWnd;
class TacScrollWnd;

enum class TacTabType { ttButton, ttMenu, ttTab };
enum class TacCloseAction { acaHide, acaFree };
enum class TacCloseBtnVisibility { cvAlways, cvActiveTab, cvUnactiveTabs, cvMouseHovered };
enum class TacGlyphLayout { glLeft, glTop };

using TacCloseBtnClick =
    std::function<void(rtl::TComponent* Sender, int TabIndex, bool& CanClose, TacCloseAction& Action)>;
using TacTabMouseEvent = std::function<void(rtl::TComponent* Sender, int TabIndex)>;
using TacTabChangingEvent = std::function<void(rtl::TObject* Sender, TsTabSheet* NewPage, bool& AllowChange)>;
using TacTabStartDrag = std::function<void(rtl::TComponent* Sender, int TabIndex, bool& Allowed)>;
using TacTabDrop = std::function<void(rtl::TComponent* Sender, int TabIndex, int TargetIndex, bool& Allowed)>;

// The skin options of one tab.
class TsTabSkinData : public rtl::TPersistent {
 public:
  explicit TsTabSkinData(TsTabSheet* APage) : FPage(APage) {}
  bool CustomColor() const { return FCustomColor; }
  void SetCustomColor(bool Value) { FCustomColor = Value; }
  bool CustomFont() const { return FCustomFont; }
  // A change repaints the page control.
  void SetCustomFont(bool Value);
  // The section that paints this sheet's page area; the page control's data is invalidated on a change.
  const String& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const String& Value);

  bool FCustomColor = false, FCustomFont = false;
  TsTabSheet* FPage;
  String FSkinSection;
};

// Offsets of the page area from the standard one.
class TacPageMargins : public rtl::TPersistent {
 public:
  explicit TacPageMargins(forms::TControl* AOwner);
  void AssignTo(rtl::TPersistent* Dest) const;
  virtual void Clear() { FOffsetTop = FOffsetLeft = FOffsetRight = FOffsetBottom = 0; }
  int OffsetLeft() const { return FOffsetLeft; }
  int OffsetTop() const { return FOffsetTop; }
  int OffsetRight() const { return FOffsetRight; }
  int OffsetBottom() const { return FOffsetBottom; }
  // Index 0 Left, 1 Top, 2 Right, 3 Bottom; a change resizes the owner's pages.
  void SetOffset(int Index, int Value);
  void SetOffsetLeft(int Value) { SetOffset(0, Value); }
  void SetOffsetTop(int Value) { SetOffset(1, Value); }
  void SetOffsetRight(int Value) { SetOffset(2, Value); }
  void SetOffsetBottom(int Value) { SetOffset(3, Value); }

  int FOffsetTop = 0, FOffsetLeft = 0, FOffsetRight = 0, FOffsetBottom = 0;
  forms::TControl* FOwner;
};

class TsTabSheet : public forms::TTabSheet {
 public:
  explicit TsTabSheet(rtl::TComponent* AOwner);
  ~TsTabSheet() override;
  void WndProc(forms::TMessage& Message) override;

  TsPageControl* SkinnedPageControl() const;
  const String& ButtonSkin() const { return FButtonSkin; }
  void SetButtonSkin(const String& Value);
  TacTabType TabType() const { return FTabType; }
  void SetTabType(TacTabType Value);
  forms::TPopupMenu* TabMenu() const { return FTabMenu; }
  void SetTabMenu(forms::TPopupMenu* Value);
  const String& TabSkin() const { return FTabSkin; }
  void SetTabSkin(const String& Value);
  TsTabSkinData* SkinData() const { return FCommonData; }
  bool UseCloseBtn() const { return FUseCloseBtn; }
  void SetUseCloseBtn(bool Value);
  // A frame of this width around the sheet's client area, painted from the page control's image.
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);

  forms::TNotifyEvent OnClickBtn;         // click on a ttButton tab
  TacThreadedTimer* AnimTimer = nullptr;  // the tab's fade timer, made by the page control on demand

 protected:
  void CreateParams(forms::TCreateParams& Params) override;
  void CreateWnd() override;
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

 private:
  // The bars of a page that scrolls its content: a handler of their own paints them in the skin while the page
  // control is skinned, the platform's otherwise.
  void RefreshBars();
  void EraseBackground(forms::TMessage& Message);
  void PaintBorder(win::HDC DC);
  void AnswerBackground(forms::TMessage& Message);
  bool HandleSkinCommandOfSheet(forms::TMessage& Message);
  // Under a manager that saves memory: a hidden sheet's children let their pictures go, a shown sheet is repainted.
  void VisibilityChanged(bool Shown);

  String FTabSkin, FButtonSkin;
  forms::TPopupMenu* FTabMenu = nullptr;
  TacTabType FTabType = TacTabType::ttTab;
  bool FUseCloseBtn = true;
  int FBorderWidth = 0;
  TsTabSkinData* FCommonData;
  TacScrollWnd* FBarsWnd = nullptr;
};

// The places of the parts of one tab inside its work bitmap.
struct TacTabContentLayout {
  TRect Image{}, Text{}, Close{}, Arrow{}, Focus{};
  int TextWidth = 0, TextHeight = 0;
  TPoint TextOrigin{};
  int ArrowDirection = 3;
  bool Vertical = false;
  bool CloseShown = false;  // the close button is painted (its space may still be unreserved)
};

class TacGlowForm;

// The button that lists the pages in a menu while the tabs do not fit.
class TacDropBtn : public TsBitBtn {
 public:
  explicit TacDropBtn(TsPageControl* AOwner);
  ~TacDropBtn() override;
  int CurrentState() override;
  bool CanFocus() override { return false; }
  void Click() override;
  // Fills the menu with an item for every page with a visible ordinary tab.
  void FillPageList();
  void ItemClick(rtl::TObject* Sender);
  void PaintGlyph(rtl::TObject* Sender, TBitmap* Bmp);
  // Left, Top, Width, Height in the owner's client coordinates; all 0 when the button is not wanted.
  TRect GetBtnBounds(bool CheckVisibility);
  void UpdatePosition(bool CheckVisibility);

  TsPageControl* FOwner;
  forms::TPopupMenu* Menu;
};

// A tab's rectangle at a density (PPI) of 192 and above: the active tab grows on every side, the others only across
// the strip (vertically for top and bottom tabs, horizontally for side tabs).
TRect GrowItemRectForPPI(TRect R, bool Active, bool SideTabs, int PPI);

class TsPageControl : public forms::TPageControl {
 public:
  explicit TsPageControl(rtl::TComponent* AOwner);
  ~TsPageControl() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Loaded() override;
  void WndProc(forms::TMessage& Message) override;

  TsCommonData* SkinData() const { return FCommonData; }
  TsTabSheet* GetPage(int Index) const;
  // The page (the value itself or the nearest ordinary tab to it) that can become the active one; nil for none.
  TsTabSheet* GetSelectablePage(int PageIndex) const;
  TsTabSheet* ActivePage() const;
  void SetActivePage(TsTabSheet* Page);
  void SetActivePageIndex(int Value);
  // Selects the Value-th visible tab when its page is an ordinary tab; out of range as the tab control does.
  void SetTabIndex(int Value);
  void ChangeTabsVisibility(bool AVisible);
  void ChangeScale(int M, int D) override;

  // ---- Geometry ----
  // The tab control's rectangle of the visible tab TabIndex, grown at high densities and mirrored right-to-left.
  TRect GetItemRect(int TabIndex);
  // The rectangle a page's tab is painted in (empty for a hidden tab or an index out of range).
  TRect GetTabRect(int PageIndex, bool Active);
  int GetTabCovering(int PageIndex) const;
  TacTabLayout GetTabLayout(int PageIndex) const;
  int GetTabSection(int PageIndex) const;
  TacSide TabSide() const;
  bool IsButtonTab(int PageIndex) const;
  // The page whose tab holds P (client coordinates), -1 none.
  int GetTabUnderMouse(const TPoint& P);
  // The page frame in window coordinates (the display area widened towards the tabs, moved by the padding).
  TRect GetPageFrameRect();
  // The band of the tabs in client coordinates.
  TRect GetTabsAreaRect();
  TacTabContentLayout CalcTabLayout(forms::TCanvas* Canvas, TsTabSheet* Sheet, bool IsButtonTab, int State,
                                    const TRect& R);
  // The horizontal padding the tab control gets (from margins, close buttons, images, bold captions, covering).
  int TabPaddingValue();
  void UpdatePadding();
  void UpdateCloseBtnSize();
  bool TabsOverflow();
  int VisiblePageCount() const;

  // ---- Painting ----
  bool PreparePageCache();
  void PaintTabs(TBitmap* Bmp);
  void PaintTab(int PageIndex, int State, win::HDC DC);
  void PaintStdTab(int PageIndex, int State, win::HDC DC);
  void PaintCloseButton(win::HDC DC, const TRect& R, TsTabSheet* Sheet, int State);
  void RepaintTab(int PageIndex, bool Animate);
  void StopTabAnimations();
  // The fade state of a page's tab: 0 none, 1 under the mouse, 2 pressed or dropped down, 3 close hovered, 4
  // close (or button tab) pressed.
  int GetTabAnimState(int PageIndex) const;

  // ---- Interaction ----
  // The close button of a page's tab in client coordinates (empty without one).
  TRect CloseRectOnControl(int PageIndex);
  bool CanSelectPage(TsTabSheet* Page);
  // Asks the tab control's change notification first; false when refused.
  bool ChangeActivePage(TsTabSheet* Page);
  void SetCurItem(int Value);
  void CheckUpDown();
  // The visible scroll arrows into DC, which holds the control's window image.
  void PrintScrollArrows(win::HDC DC);
  // Where a dragged tab would land under the cursor, -1 none.
  int GetDropIndex();
  void StopTabDragging();

  // ---- Properties ----
  bool AccessibleDisabledPages() const { return FAccessibleDisabledPages; }
  void SetAccessibleDisabledPages(bool Value) { FAccessibleDisabledPages = Value; }
  bool ActiveIsBold() const { return FActiveIsBold; }
  void SetActiveIsBold(bool Value);
  bool ActiveTabEnlarged() const { return FActiveTabEnlarged; }
  void SetActiveTabEnlarged(bool Value) { SetInvalidatingFlag(FActiveTabEnlarged, Value); }
  bool AllowAnimSwitching() const { return FAllowAnimSwitching; }
  void SetAllowAnimSwitching(bool Value) { FAllowAnimSwitching = Value; }
  bool AllowTabsDrag() const { return FAllowTabsDrag; }
  void SetAllowTabsDrag(bool Value) { FAllowTabsDrag = Value; }
  TacAnimatEvents AnimatEvents() const { return FAnimatEvents; }
  void SetAnimatEvents(TacAnimatEvents Value) { FAnimatEvents = Value; }
  const String& CloseBtnSkin() const { return FCloseBtnSkin; }
  void SetCloseBtnSkin(const String& Value);
  TacCloseBtnVisibility CloseBtnVisibility() const { return FCloseBtnVisibility; }
  void SetCloseBtnVisibility(TacCloseBtnVisibility Value);
  TacGlyphLayout GlyphLayout() const { return FGlyphLayout; }
  void SetGlyphLayout(TacGlyphLayout Value);
  bool ReflectedGlyphs() const { return FReflectedGlyphs; }
  void SetReflectedGlyphs(bool Value) { SetInvalidatingFlag(FReflectedGlyphs, Value); }
  bool RotateCaptions() const { return FRotateCaptions; }
  void SetRotateCaptions(bool Value);
  bool ShowCloseBtns() const { return FShowCloseBtns; }
  void SetShowCloseBtns(bool Value);
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool Value) { SetInvalidatingFlag(FShowFocus, Value); }
  bool ShowDropDownBtn() const { return FShowDropDownBtn; }
  void SetShowDropDownBtn(bool Value) { SetInvalidatingFlag(FShowDropDownBtn, Value); }
  bool ShowNextPrev() const { return FShowNextPrev; }
  void SetShowNextPrev(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { SetInvalidatingFlag(FWordWrap, Value); }
  TacPadding* Padding() const { return FPadding; }
  TacPageMargins* PageMargins() const { return FPageMargins; }
  int TabMargin() const { return FTabMargin; }
  void SetTabMargin(int Value);
  int TabPadding() const { return FTabPadding; }
  void SetTabPadding(int Value);
  int TabSpacing() const { return FTabSpacing; }
  void SetTabSpacing(int Value);
  const String& TabsLineSkin() const { return FTabsLineSkin; }
  void SetTabsLineSkin(const String& Value);
  forms::TAlignment TabAlignment() const { return FTabAlignment; }
  void SetTabAlignment(forms::TAlignment Value);
  void SetImages(forms::TCustomImageList* Value);

  TacCloseBtnClick OnCloseBtnClick;
  TacTabChangingEvent OnPageChanging;
  TacTabMouseEvent OnTabMouseEnter, OnTabMouseLeave;
  TacTabStartDrag OnTabStartDrag;
  TacTabDrop OnTabDrop;
  forms::TNotifyEvent OnDblClick;

  // State.
  int StoredVisiblePageCount = 0;
  int FHoveredBtnIndex = -1, FPressedBtnIndex = -1, FCurItem = -1, DraggedItem = -1, DroppedDownItem = -1;
  int FTabsLineIndex = -1;
  int BtnIndex = -1, BtnWidth = 0, BtnHeight = 0;
  bool SkipDropDown = false, UpDownChecking = false;
  TRect FAddedPadding{};
  TBitmap* TabsBG = nullptr;
  TacSpinWnd* SpinWnd = nullptr;  // the handler of the scroll arrows while the control is skinned
  TacDropBtn* DropBtn = nullptr;
  TPoint DraggedPos{};
  bool acDragging = false;
  TBitmap* DraggedBmp = nullptr;
  TacGlowForm *DraggedForm = nullptr, *DraggedInsForm = nullptr;

 protected:
  // A control docking here gets a page of its own that it fills, shown and active when the control is visible (a
  // page of this control it is on already moves to the end).
  void DoAddDockClient(forms::TControl* Client, const forms::TRect& ARect) override;

 private:
  void SetInvalidatingFlag(bool& Field, bool Value);
  void FreeDropBtn();
  // Tells the tab control how much room the page list's button takes before its arrows (0: none).
  void KeepRowEndRoom(int Room);
  friend class TacDropBtn;
  void Change() override;
  void SetPadding(bool CloseBtns);
  void PaintControl(win::HDC PrintDC);
  void PaintStdTabs(win::HDC DC);
  TRect GetTabsBGRect();
  void PaintTabContent(TBitmap* Bmp, TsTabSheet* Sheet, int PageIndex, int State, int TextSection, int Section,
                       const TRect& R, bool Standard);
  void InitTabAnimation(TacThreadedTimer* Timer, TsTabSheet* Sheet, int Steps, bool Fast, int NewState);
  friend bool TabAnimationStepProc(rtl::TObject* Data, int Iteration);
  bool TabAnimationStep(TsTabSheet* Sheet);
  bool HandleMouseMove(forms::TMessage& Message);
  bool HandleLeftButton(forms::TMessage& Message);
  void HandleMouseLeave();
  void CloseTab(int PageIndex);
  void StartTabDragging();
  void UpdateDragging();
  void ShowInsertMark(int Index);
  bool HandleKeys(forms::TMessage& Message);
  bool SelectNeighbour(bool Forward, bool Wrap);
  bool HandlePageCommand(forms::TMessage& Message);
  // The window procedure's parts by job; each answers true when it has handled the message whole, false to let it
  // go on along the common path. What the face depends on (size, focus, style, items) marks it to be rebuilt.
  bool HandleFaceChange(forms::TMessage& Message);
  // The frame (padding), painting and printing.
  bool HandlePainting(forms::TMessage& Message, bool Skinned);
  // The mouse over the tabs, hit testing and keys.
  bool HandleInput(forms::TMessage& Message, bool Skinned);
  // The tab control's own messages: scrolling, images, selection, the page area.
  bool HandleTabRowMessage(forms::TMessage& Message, bool Skinned);
  // The page change asked and told while skinned: the old look frozen under a cover and the new one faded in.
  bool HandlePageChangeNotify(forms::TMessage& Message);
  // What follows once the tab control has handled a message: the arrows and the button checked again, the face
  // marked, a double click and a tab's hint answered.
  void AfterDefault(forms::TMessage& Message, bool Skinned, int PagesBefore);
  // A child made or destroyed, or a control added or taken away: the arrows checked when the pages changed, and
  // standard controls that came with a page skinned as the manager's rules ask.
  void FollowChildren(forms::TMessage& Message, int PagesBefore);
  void AnswerTabHint(forms::TMessage& Message);
  void SendToScrollArrows(forms::TMessage& Message);
  void CallInherited(forms::TMessage& Message);
  bool Designing() const;
  bool LoadingOrDestroying() const;

  TsCommonData* FCommonData;
  TacPageMargins* FPageMargins;
  TacPadding* FPadding;
  TacAnimatEvents FAnimatEvents{TacAnimatEvent::aeGlobalDef};
  String FCloseBtnSkin, FTabsLineSkin;
  bool FWordWrap = false, FShowCloseBtns = false, FAllowAnimSwitching = true, FShowFocus = true, FActiveIsBold = false,
       FAllowTabsDrag = false, FRotateCaptions = false, FReflectedGlyphs = false, FActiveTabEnlarged = true,
       FAccessibleDisabledPages = true, FShowDropDownBtn = true, FShowNextPrev = true;
  bool FClosePressed = false, FInPadding = false, FPageFrozen = false;
  int FTabMargin = 3, FTabPadding = 0, FTabSpacing = 6;
  TacCloseBtnVisibility FCloseBtnVisibility = TacCloseBtnVisibility::cvAlways;
  TacGlyphLayout FGlyphLayout = TacGlyphLayout::glLeft;
  forms::TAlignment FTabAlignment = forms::TAlignment::taCenter;
};

}  // namespace skin
