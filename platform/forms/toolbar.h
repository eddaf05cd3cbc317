#pragma once
// Tool bars of the class library: a row of tool buttons (push, check with groups, drop-down, separators) laid
// out left to right and wrapped when the bar is too narrow, flat buttons raised while the mouse is over them,
// images from the bar's image list with optional captions. The bar answers the tool-bar messages the skin
// handlers ask it (TB_BUTTONCOUNT, TB_GETBUTTON, TB_GETITEMRECT, TB_GETBUTTONTEXTW, TB_GETIMAGELIST) and tells its
// own window procedure, as the platform's tool bar tells its owner, when a drop-down menu opens (CN_NOTIFY with
// TBN_DROPDOWN) and closes (CN_DROPDOWNCLOSED) and when a button has gone (CN_NOTIFY with TBN_DELETINGBUTTON).
#include "platform/forms/imglist.h"
#include "platform/forms/nmhdr.h"
#include "platform/forms/stdpaint.h"

namespace forms {

constexpr win::UINT TB_GETBUTTON = 0x417, TB_BUTTONCOUNT = 0x418, TB_GETITEMRECT = 0x41D, TB_GETIMAGELIST = 0x431,
                    TB_GETBUTTONTEXTW = 0x44B;

constexpr win::BYTE TBSTATE_CHECKED = 0x1, TBSTATE_PRESSED = 0x2, TBSTATE_ENABLED = 0x4, TBSTATE_HIDDEN = 0x8,
                    TBSTATE_INDETERMINATE = 0x10, TBSTATE_WRAP = 0x20, TBSTATE_MARKED = 0x80;
constexpr win::BYTE BTNS_BUTTON = 0x0, BTNS_SEP = 0x1, BTNS_CHECK = 0x2, BTNS_GROUP = 0x4, BTNS_DROPDOWN = 0x8;
struct TBBUTTON {
  int iBitmap = 0;
  int idCommand = 0;
  win::BYTE fsState = 0, fsStyle = 0;
  win::BYTE bReserved[6] = {};
  win::DWORD_PTR dwData = 0;
  win::INT_PTR iString = 0;
};

// Notification codes of tool bars, and the class library's message that a button's drop-down menu has closed.
constexpr win::UINT TBN_DROPDOWN = static_cast<win::UINT>(-710), TBN_DELETINGBUTTON = static_cast<win::UINT>(-715);
constexpr win::UINT CN_DROPDOWNCLOSED = 0x1400;
// iItem: the button's index (its idCommand in TB_GETBUTTON).
struct NMTOOLBAR {
  win::NMHDR hdr;
  int iItem = -1;
  TBBUTTON tbButton;
  int cchText = 0;
  char16_t* pszText = nullptr;
  win::RECT rcButton{};
};

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// Custom drawing: the bar and each button are offered to the events before (pre-paint) and after (post-paint)
// their own painting; DefaultDraw false in the pre-paint stage leaves out the default painting.
enum class TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum class TCustomDrawStateFlag {
  cdsSelected,
  cdsGrayed,
  cdsDisabled,
  cdsChecked,
  cdsFocused,
  cdsDefault,
  cdsHot,
  cdsMarked,
  cdsIndeterminate,
  cdsShowKeyboardCues,
  cdsNearHot,
  cdsOtherSideHot,
  cdsDropHilited
};
using TCustomDrawState = TSet<TCustomDrawStateFlag>;
enum class TTBCustomDrawFlag { tbNoEdges, tbHiliteHotTrack, tbNoOffset, tbNoMark, tbNoEtchedEffect };
using TTBCustomDrawFlags = TSet<TTBCustomDrawFlag>;
enum class TEdgeBorder { ebLeft, ebTop, ebRight, ebBottom };
using TEdgeBorders = TSet<TEdgeBorder>;
enum class TEdgeStyle { esNone, esRaised, esLowered };

class TToolBar;
class TToolButton;
class TPopupMenu;
using TTBCustomDrawEvent = std::function<void(TToolBar* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TTBCustomDrawBtnEvent =
    std::function<void(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, bool& DefaultDraw)>;
using TTBAdvancedCustomDrawEvent =
    std::function<void(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TTBAdvancedCustomDrawBtnEvent =
    std::function<void(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                       TTBCustomDrawFlags& Flags, bool& DefaultDraw)>;

class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle Value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int Value);
  bool Down() const { return down_; }
  // Down of a grouped check button raises the others of its group.
  void SetDown(bool Value);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool Value) { grouped_ = Value; }
  bool AllowAllUp() const { return allow_all_up_; }
  void SetAllowAllUp(bool Value) { allow_all_up_ = Value; }
  bool Marked() const { return marked_; }
  void SetMarked(bool Value);
  bool Indeterminate() const { return indeterminate_; }
  void SetIndeterminate(bool Value);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool Value);
  TPopupMenu* DropdownMenu() const { return dropdown_menu_; }
  void SetDropdownMenu(TPopupMenu* Value) { dropdown_menu_ = Value; }
  // Position among the bar's buttons.
  int Index() const;
  TToolBar* ToolBar() const;
  void SetParent(TWinControl* AParent) override;
  void Click() override;
  bool MouseInControl() const { return hot_; }
  // The state the custom-draw events get.
  TCustomDrawState DrawState() const;

 protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Paint() override;

 private:
  void PaintDefault(TTBCustomDrawFlags Flags);
  TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
  int image_index_ = -1;
  bool down_ = false, grouped_ = false, allow_all_up_ = false, marked_ = false, indeterminate_ = false, wrap_ = false,
       hot_ = false, pressed_ = false;
  TPopupMenu* dropdown_menu_ = nullptr;
};

class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TToolButton* Buttons(int Index) const;
  int ButtonWidth() const { return button_width_; }
  void SetButtonWidth(int Value);
  int ButtonHeight() const { return button_height_; }
  void SetButtonHeight(int Value);
  bool Flat() const { return flat_; }
  void SetFlat(bool Value);
  bool ShowCaptions() const { return show_captions_; }
  void SetShowCaptions(bool Value);
  bool List() const { return list_; }
  void SetList(bool Value);
  bool Wrapable() const { return wrapable_; }
  void SetWrapable(bool Value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  // The images of hot buttons and of disabled ones, when the bar has them (nil: Images).
  TCustomImageList* HotImages() const { return hot_images_; }
  void SetHotImages(TCustomImageList* Value);
  TCustomImageList* DisabledImages() const { return disabled_images_; }
  void SetDisabledImages(TCustomImageList* Value);
  // Places the buttons again (after a change of sizes, styles or the bar's width).
  void ArrangeButtons();
  // The edges around the bar, in its non-client area, and the border inside them.
  TEdgeBorders EdgeBorders() const { return edge_borders_; }
  void SetEdgeBorders(TEdgeBorders Value);
  TEdgeStyle EdgeInner() const { return edge_inner_; }
  void SetEdgeInner(TEdgeStyle Value);
  TEdgeStyle EdgeOuter() const { return edge_outer_; }
  void SetEdgeOuter(TEdgeStyle Value);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int Value);
  // The canvas of the custom-draw events (bar coordinates).
  TCanvas* Canvas() const { return canvas_; }
  ~TToolBar() override;

  TTBCustomDrawEvent OnCustomDraw;
  TTBCustomDrawBtnEvent OnCustomDrawButton;
  TTBAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTBAdvancedCustomDrawBtnEvent OnAdvancedCustomDrawButton;

 protected:
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintWindow(win::HDC DC) override;

 private:
  friend class TToolButton;
  // The bar's events for one stage (the plain event in the pre-paint stage only); false: no default drawing.
  bool CustomDrawBar(win::HDC DC, TCustomDrawStage Stage);
  void FrameChanged();
  int EdgeWidth(TEdgeBorder Side) const;
  TControlCanvas* canvas_;
  TEdgeBorders edge_borders_{TEdgeBorder::ebTop};
  TEdgeStyle edge_inner_ = TEdgeStyle::esRaised, edge_outer_ = TEdgeStyle::esLowered;
  int border_width_ = 0;
  void AddButton(TToolButton* Button);
  void RemoveButton(TToolButton* Button);
  // CN_NOTIFY with Code about the button at Index, through the bar's window procedure.
  void NotifyButton(win::UINT Code, int Index);
  std::vector<TToolButton*> buttons_;
  int button_width_ = 23, button_height_ = 22;
  bool flat_ = true, show_captions_ = false, list_ = false, wrapable_ = true, arranging_ = false;
  TCustomImageList* images_ = nullptr;
  TCustomImageList* hot_images_ = nullptr;
  TCustomImageList* disabled_images_ = nullptr;
};

}  // namespace forms
