#pragma once
// The control hierarchy of the class library: TControl (bounds, alignment, visibility, colour and font with
// their parent links, mouse events, the replaceable WindowProc), TWinControl (a window of the platform: creation
// parameters, handle life, child controls, focus, keys, painting of graphic children), TGraphicControl and
// TCustomControl. Every message a control gets passes through its WindowProc; the CM_ notifications carry the
// platform's numbers and are sent at the platform's moments; CN_ notifications are the parent's reflections of
// WM_COMMAND, WM_NOTIFY, WM_DRAWITEM and the like, sent to the child control the message concerns.
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/forms/graphics.h"
#include "platform/forms/sets.h"
#include "platform/rtl/classes.h"
#include "platform/win/dialog.h"
#include "platform/win/winuser.h"

namespace forms {

using rtl::EInvalidOperation;
using rtl::TComponent;
using rtl::TOperation;
using Char = char16_t;

// ---- Messages ----------------------------------------------------------------------------------------------------
struct TMessage {
  win::UINT Msg = 0;
  win::WPARAM WParam = 0;
  win::LPARAM LParam = 0;
  win::LRESULT Result = 0;
};
using TWndMethod = std::function<void(TMessage& Message)>;

constexpr win::UINT CM_BASE = 0xB000;
constexpr win::UINT CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_GOTFOCUS = CM_BASE + 2,
                    CM_LOSTFOCUS = CM_BASE + 3, CM_CANCELMODE = CM_BASE + 4, CM_DIALOGKEY = CM_BASE + 5,
                    CM_DIALOGCHAR = CM_BASE + 6, CM_FOCUSCHANGED = CM_BASE + 7, CM_PARENTFONTCHANGED = CM_BASE + 8,
                    CM_PARENTCOLORCHANGED = CM_BASE + 9, CM_HITTEST = CM_BASE + 10, CM_VISIBLECHANGED = CM_BASE + 11,
                    CM_ENABLEDCHANGED = CM_BASE + 12, CM_COLORCHANGED = CM_BASE + 13, CM_FONTCHANGED = CM_BASE + 14,
                    CM_CURSORCHANGED = CM_BASE + 15, CM_CTL3DCHANGED = CM_BASE + 16,
                    CM_PARENTCTL3DCHANGED = CM_BASE + 17, CM_TEXTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19,
                    CM_MOUSELEAVE = CM_BASE + 20, CM_MENUCHANGED = CM_BASE + 21, CM_APPKEYDOWN = CM_BASE + 22,
                    CM_APPSYSCOMMAND = CM_BASE + 23, CM_BUTTONPRESSED = CM_BASE + 24, CM_SHOWINGCHANGED = CM_BASE + 25,
                    CM_ENTER = CM_BASE + 26, CM_EXIT = CM_BASE + 27, CM_DESIGNHITTEST = CM_BASE + 28,
                    CM_ICONCHANGED = CM_BASE + 29, CM_WANTSPECIALKEY = CM_BASE + 30, CM_INVOKEHELP = CM_BASE + 31,
                    CM_WINDOWHOOK = CM_BASE + 32, CM_RELEASE = CM_BASE + 33, CM_SHOWHINTCHANGED = CM_BASE + 34,
                    CM_PARENTSHOWHINTCHANGED = CM_BASE + 35, CM_SYSCOLORCHANGE = CM_BASE + 36,
                    CM_WININICHANGE = CM_BASE + 37, CM_FONTCHANGE = CM_BASE + 38, CM_TIMECHANGE = CM_BASE + 39,
                    CM_TABSTOPCHANGED = CM_BASE + 40, CM_UIACTIVATE = CM_BASE + 41, CM_UIDEACTIVATE = CM_BASE + 42,
                    CM_DOCWINDOWACTIVATE = CM_BASE + 43, CM_CONTROLLISTCHANGE = CM_BASE + 44,
                    CM_GETDATALINK = CM_BASE + 45, CM_CHILDKEY = CM_BASE + 46, CM_DRAG = CM_BASE + 47,
                    CM_HINTSHOW = CM_BASE + 48, CM_DIALOGHANDLE = CM_BASE + 49, CM_ISTOOLCONTROL = CM_BASE + 50,
                    CM_RECREATEWND = CM_BASE + 51, CM_INVALIDATE = CM_BASE + 52, CM_SYSFONTCHANGED = CM_BASE + 53,
                    CM_CONTROLCHANGE = CM_BASE + 54, CM_CHANGED = CM_BASE + 55, CM_DOCKCLIENT = CM_BASE + 56,
                    CM_UNDOCKCLIENT = CM_BASE + 57, CM_FLOAT = CM_BASE + 58, CM_BORDERCHANGED = CM_BASE + 59,
                    CM_BIDIMODECHANGED = CM_BASE + 60, CM_PARENTBIDIMODECHANGED = CM_BASE + 61,
                    CM_ALLCHILDRENFLIPPED = CM_BASE + 62, CM_ACTIONUPDATE = CM_BASE + 63,
                    CM_ACTIONEXECUTE = CM_BASE + 64, CM_HINTSHOWPAUSE = CM_BASE + 65,
                    CM_DOCKNOTIFICATION = CM_BASE + 66, CM_MOUSEWHEEL = CM_BASE + 67, CM_ISSHORTCUT = CM_BASE + 68,
                    CM_INVALIDATEDOCKHOST = CM_BASE + 70, CM_SETACTIVECONTROL = CM_BASE + 71,
                    CM_POPUPHWNDDESTROY = CM_BASE + 72, CM_CREATEPOPUP = CM_BASE + 73, CM_DESTROYHANDLE = CM_BASE + 74,
                    CM_MOUSEACTIVATE = CM_BASE + 75, CM_CONTROLLISTCHANGING = CM_BASE + 76;

constexpr win::UINT CN_BASE = 0xBC00;
constexpr win::UINT CN_CHARTOITEM = CN_BASE + 0x002F, CN_COMMAND = CN_BASE + win::WM_COMMAND,
                    CN_COMPAREITEM = CN_BASE + 0x0039, CN_CTLCOLORBTN = CN_BASE + 0x0135,
                    CN_CTLCOLORDLG = CN_BASE + win::WM_CTLCOLORDLG, CN_CTLCOLOREDIT = CN_BASE + 0x0133,
                    CN_CTLCOLORLISTBOX = CN_BASE + 0x0134, CN_CTLCOLORMSGBOX = CN_BASE + 0x0132,
                    CN_CTLCOLORSCROLLBAR = CN_BASE + 0x0137, CN_CTLCOLORSTATIC = CN_BASE + 0x0138,
                    CN_DELETEITEM = CN_BASE + 0x002D, CN_DRAWITEM = CN_BASE + win::WM_DRAWITEM,
                    CN_HSCROLL = CN_BASE + win::WM_HSCROLL, CN_MEASUREITEM = CN_BASE + win::WM_MEASUREITEM,
                    CN_PARENTNOTIFY = CN_BASE + win::WM_PARENTNOTIFY, CN_VKEYTOITEM = CN_BASE + 0x002E,
                    CN_VSCROLL = CN_BASE + win::WM_VSCROLL, CN_KEYDOWN = CN_BASE + win::WM_KEYDOWN,
                    CN_KEYUP = CN_BASE + win::WM_KEYUP, CN_CHAR = CN_BASE + win::WM_CHAR,
                    CN_SYSKEYDOWN = CN_BASE + win::WM_SYSKEYDOWN, CN_SYSCHAR = CN_BASE + win::WM_SYSCHAR,
                    CN_NOTIFY = CN_BASE + win::WM_NOTIFY;

// ---- Enumerations and sets ------------------------------------------------------------------------------------------
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum class TControlStyleFlag {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csNeedsBorderPaint,
  csParentBackground,
  csPannable,
  csAlignWithMargins,
  csGestures,
  csPaintBlackOpaqueOnGlass,
  csOverrideStylePaint
};
using TControlStyle = TSet<TControlStyleFlag>;
enum class TControlStateFlag {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
  csDesignerHide,
  csPanning,
  csRecreating,
  csAligning,
  csGlassPaint,
  csPrintClient
};
using TControlState = TSet<TControlStateFlag>;
// The owner-draw state bits of DRAWITEMSTRUCT.itemState as a set (ODS_SELECTED is bit 0 ... ODS_COMBOBOXEDIT 12);
// menus and lists share it.
enum class TOwnerDrawStateFlag {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;
constexpr TOwnerDrawState OwnerDrawState(win::UINT itemState) { return TOwnerDrawState::FromBits(itemState & 0x1FFF); }
enum class TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum class TDragKind { dkDrag, dkDock };
enum class TBorderStyle { bsNone, bsSingle };

using TCursor = short;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;

// Modal results (also the ids of the standard buttons).
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = win::IDOK, mrCancel = win::IDCANCEL, mrAbort = win::IDABORT,
                       mrRetry = win::IDRETRY, mrIgnore = win::IDIGNORE, mrYes = win::IDYES, mrNo = win::IDNO,
                       mrClose = win::IDCLOSE, mrHelp = win::IDHELP, mrAll = mrClose + 4, mrNoToAll = mrAll + 1,
                       mrYesToAll = mrNoToAll + 1;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, win::WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// Shift state from the key state of the moment (KeyboardStateToShiftState) or from a key message's lParam.
TShiftState KeyboardStateToShiftState();
TShiftState KeyDataToShiftState(win::LPARAM KeyData);

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TDockTree;
class TBasicAction;
class TControl;
// Places a child aligned alCustom at every layout: its bounds come in as they are and go out as the handler sets
// them; AlignRect is the area the aligned strips left, the handler's own copy. It is also asked where a child would
// go when the parent measures its content, so it places and changes nothing else.
using TAlignPositionEvent = std::function<void(TWinControl* Sender, TControl* Control, int& NewLeft, int& NewTop,
                                               int& NewWidth, int& NewHeight, TRect& AlignRect)>;

// Minimum and maximum size of a control (0 = no limit).
class TSizeConstraints : public TPersistent {
 public:
  int MinWidth() const { return min_width_; }
  void SetMinWidth(int v) { Set(min_width_, v); }
  int MinHeight() const { return min_height_; }
  void SetMinHeight(int v) { Set(min_height_, v); }
  int MaxWidth() const { return max_width_; }
  void SetMaxWidth(int v) { Set(max_width_, v); }
  int MaxHeight() const { return max_height_; }
  void SetMaxHeight(int v) { Set(max_height_, v); }
  void Assign(TPersistent* Source) override;
  // Clamps a proposed size.
  void Apply(int& Width, int& Height) const;
  TNotifyEvent OnChange;

 private:
  void Set(int& field, int v);
  int min_width_ = 0, min_height_ = 0, max_width_ = 0, max_height_ = 0;
};

struct TCreateParams {
  String Caption;
  win::DWORD Style = 0;
  win::DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  win::HWND WndParent = nullptr;
  void* Param = nullptr;
  win::WNDCLASSW WindowClass;
  String WinClassName;
};

// Points `field` at `value`, moving the free notification that clears it from the old component to the new one;
// false when it already pointed there.
template <class T>
bool SetLinked(TComponent* self, T*& field, T* value) {
  if (field == value) return false;
  if (field) field->RemoveFreeNotification(self);
  field = value;
  if (value) value->FreeNotification(self);
  return true;
}

// ---- TControl ------------------------------------------------------------------------------------------------------
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  void BeforeDestruction() override;

  // Every message passes through WindowProc; it starts as WndProc and may be replaced (the previous value is
  // kept by whoever replaces it and called for what it does not handle).
  TWndMethod WindowProc;
  win::LRESULT Perform(win::UINT Msg, win::WPARAM WParam = 0, win::LPARAM LParam = 0);
  virtual void WndProc(TMessage& Message);
  // The message handlers of the class; what no class handles ends in DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);
  // Docks the control into NewDockSite by sending it CM_DOCKCLIENT; true when the site took it.
  bool ManualDock(TWinControl* NewDockSite);
  // Joins NewDockSite as its dock client (leaving the site it was docked in); the site's DoAddDockClient gives it
  // its parent.
  void Dock(TWinControl* NewDockSite, const TRect& ARect);
  TWinControl* HostDockSite() const { return host_dock_site_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  void SetBoundsRect(const TRect& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().right; }
  int ClientHeight() { return ClientRect().bottom; }
  void SetClientWidth(int v) { SetClientSize(v, ClientHeight()); }
  void SetClientHeight(int v) { SetClientSize(ClientWidth(), v); }
  virtual void SetClientSize(int AWidth, int AHeight);
  // Screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(TPoint p);
  TPoint ScreenToClient(TPoint p);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* Constraints() const { return constraints_; }

  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  void Show();
  void Hide();
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  // False when this control or a parent is disabled. This, not Enabled() alone, is what every control looks and
  // acts by: its face, glyph, caption, focus frame and hot state show disabled, and it ignores the mouse and keys,
  // while any parent is disabled. A disabled parent disables the windows inside it, so such a control takes no
  // input; drawing it enabled there would show a button that cannot be pressed. Enabled() stays the control's own
  // setting (what is stored, what actions and bound labels copy).
  bool IsEnabledInParents() const;

  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool Value);
  TFont* Font() const { return font_; }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool Value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value);
  const String& Hint() const { return hint_; }
  void SetHint(const String& Value) { hint_ = Value; }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool Value);
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool Value);
  TBiDiMode BiDiMode() const { return bidi_mode_; }
  void SetBiDiMode(TBiDiMode Value);
  // A right-to-left control mirrors its alignment only in bdRightToLeft and reads from right to left in every
  // right-to-left mode.
  bool UseRightToLeftAlignment() const { return bidi_mode_ == TBiDiMode::bdRightToLeft; }
  bool UseRightToLeftReading() const { return bidi_mode_ != TBiDiMode::bdLeftToRight; }
  // DrawText flags in the control's reading order: left and right alignment swapped where it is mirrored (centred
  // text stays), DT_RTLREADING where it reads from right to left.
  win::UINT DrawTextBiDiModeFlags(win::UINT Flags) const;
  TDragKind DragKind() const { return drag_kind_; }
  void SetDragKind(TDragKind Value) { drag_kind_ = Value; }
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* Value);
  // The action whose caption, enabled state, hint and visibility the control shows (nil: none).
  TBasicAction* Action() const { return action_; }
  void SetAction(TBasicAction* Value);

  // The text: WM_GETTEXT/WM_SETTEXT of the control; setting it sends CM_TEXTCHANGED when it changed.
  virtual String Text();
  void SetText(const String& Value);
  String Caption() { return Text(); }
  void SetCaption(const String& Value) { SetText(Value); }

  TControlStyle ControlStyle() const { return control_style_; }
  void SetControlStyle(TControlStyle Value) { control_style_ = Value; }
  TControlState ControlState() const { return control_state_; }
  void SetControlState(TControlState Value) { control_state_ = Value; }

  virtual void Invalidate();
  virtual void Repaint();
  virtual void Update();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();
  // True while the control is visible and its parent is showing.
  virtual bool Showing() const;

  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;

  // Scales position, size and font by M / D, M and D being densities (pixels per inch): the new one and the one the
  // lengths were laid out for. The control is laid out for M afterwards, whatever D was.
  virtual void ChangeScale(int M, int D);
  // The density the control's bounds and font are laid out for: 96 as built, then what ChangeScale made it. The one
  // copy of it: the skin's painting reads it here. A control
  // given a parent laid out for another density (one made while the program runs, its window scaled to the
  // desktop's density by then) is scaled to the parent's as it is put on it.
  int CurrentPPI() const { return current_ppi_; }
  // Lays the control out for another density, its children with it, and tells the library that keeps a density of
  // its own for each control (see SetScaledHandler).
  void ScaleTo(int PPI);
  // Lays a window (a form, or a control that stands as one) out for another density: its place kept, its client
  // area and least size as much larger (or smaller), its controls and font with it (ScaleTo). A window built at 96
  // is drawn at the screen's density so.
  void ScaleWindowTo(int PPI);

  // Called by the alignment of the parent: places the control without touching its anchor rules.
  void AlignBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // Remembers the distances that anchors keep (after a bounds change made by code).
  void UpdateAnchorRules();

 protected:
  friend class TWinControl;
  friend class TBasicAction;
  virtual void Click();
  // The linked action changed (CheckDefaults: only properties still at their defaults take the action's values).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void Resize();
  virtual void RequestAlign();
  virtual void Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<win::LPARAM>(this)); }
  virtual void FontChanged();
  // Parent chain: the rectangle to invalidate in the parent for a graphic control.
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  virtual bool CheckNewSize(int& NewWidth, int& NewHeight);
  // Stores new bounds and tells the parent (no window call); a windowed control lays its children out for a new
  // size, or, not Realigning, at its next WM_SIZE.
  void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight, bool Realigning = true);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  String text_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;

 private:
  void HandleMouse(TMessage& m);
  void SetOwnFont(bool parent_flag);
  // Lets go of what points at the control (its dock site, its action, the application): as its destruction begins,
  // and in the destructor for a control deleted without that beginning (nothing is left then when it ran). The
  // parent is left apart: through SetParent as destruction begins, its overrides hearing of it, directly in the
  // destructor.
  void Unlink();

  TWinControl* parent_ = nullptr;
  int current_ppi_ = 96;
  TWinControl* host_dock_site_ = nullptr;
  TAlign align_ = TAlign::alNone;
  TAnchors anchors_{TAnchorKind::akLeft, TAnchorKind::akTop};
  TSizeConstraints* constraints_;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clWindow;
  bool parent_color_ = true;
  TFont* font_;
  bool parent_font_ = true;
  bool updating_font_ = false;
  TCursor cursor_ = crDefault;
  String hint_;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
  TBiDiMode bidi_mode_ = TBiDiMode::bdLeftToRight;
  TDragKind drag_kind_ = TDragKind::dkDrag;
  TPopupMenu* popup_menu_ = nullptr;
  TBasicAction* action_ = nullptr;
  TControlStyle control_style_{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                               TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
  TControlState control_state_;
  // Anchor rules: the bounds and the parent's client size when they were last set by code.
  TRect anchor_origin_{};
  TSize anchor_parent_{};
};

using TControlClass = TControl* (*)(TComponent*);

// Told after a control was laid out for another density (ScaleTo: the density of the parent it was given, or a
// window of the library's own drawn for the screen's): a library that keeps a density of its own for each control
// (the skin's painting) follows it there. Nil: none.
using TScaledHandler = std::function<void(TControl* Control, int PPI)>;
void SetScaledHandler(TScaledHandler Handler);

// ---- TLayout -------------------------------------------------------------------------------------------------------
// How a control's children are laid out: placed in an area of its client, and the least size they need there. Every
// control lays its children out by the alignment (its own rule: strips along the edges, the client-aligned child in
// what they leave, anchored ones following the area) unless it is given a layout of its own (SetLayout: the flow
// layout of a page). The control asks its layout once for each layout of its children, and once for each measure; a
// child's own least size is its LeastSize, at least its constraints' minimum.
class TLayout {
 public:
  virtual ~TLayout() = default;
  // Places Control's children in Area (its client coordinates).
  virtual void Place(TWinControl* Control, const TRect& Area) = 0;
  // The least size of Control's content laid out in Area: the least width it needs, and the height it needs laid out
  // to Area's width.
  virtual TSize LeastSize(TWinControl* Control, const TRect& Area) = 0;
  // Whether a control it lays out, lying along the top or the bottom edge, is as tall as its content needs at its
  // width (rows that wrap): its parent then places and measures it so. A strip otherwise keeps its height.
  virtual bool TakesContentHeight() const { return false; }
};

// ---- TWinControl ---------------------------------------------------------------------------------------------------
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  void BeforeDestruction() override;
  // A control that lives inside a window that is not a control (ParentWindow).
  static TWinControl* CreateParented(win::HWND ParentWindow);

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // The window; getting it creates it (and the parent's) when needed.
  win::HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  // Destroys the window and creates it again with fresh creation parameters (the text and bounds stay).
  void RecreateWnd();
  win::HWND ParentWindow() const { return parent_window_; }
  void SetParentWindow(win::HWND Value);
  // The platform procedure behind this control's window class (DefWindowProc or a wrapped class's own).
  win::WNDPROC DefWndProc() const { return def_wnd_proc_; }

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control) const;
  // The child control at a client point (topmost first): disabled ones only with AllowDisabled, windowed ones
  // only with AllowWinControls.
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
  // Sends the message to every child control until one answers non-zero.
  void Broadcast(TMessage& Message);
  void NotifyControls(win::UINT Msg);

  // A dock site takes controls docked into it; with UseDockManager a dock tree of DefaultDockTreeClass lays them out.
  bool DockSite() const { return dock_site_; }
  void SetDockSite(bool Value);
  bool UseDockManager() const { return use_dock_manager_; }
  void SetUseDockManager(bool Value);
  int DockClientCount() const { return static_cast<int>(dock_clients_.size()); }
  TControl* DockClients(int Index) const { return dock_clients_.at(static_cast<size_t>(Index)); }
  TDockTree* DockManager() const { return dock_manager_; }

  void DisableAlign();
  void EnableAlign();  // the last call realigns when something asked for it meanwhile
  void Realign();
  // The least size of the content its layout lays out in its client area (MeasureContent).
  TSize LeastContentSize();
  // The least size the control itself may be given with its content laid out whole.
  virtual TSize LeastSize();
  // The least size its content lets the control take: the least width, and the least height laid out to that width,
  // with its frame. A window's least size.
  TSize SmallestSize();
  // The layout of its children: the alignment unless one was set. The control does not own one it is given.
  TLayout* Layout() const;
  void SetLayout(TLayout* Value);
  bool AlignDisabled() const { return align_level_ > 0; }

  int TabOrder() const;
  void SetTabOrder(int Value);
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool Value);
  // Whether the Tab walk stops at the control: where TabStop says, or where the control takes a stop of its own (the
  // first radio button of a group none of which is chosen).
  virtual bool StopsTab() { return TabStop(); }
  // Windowed children in tab order, descending into containers.
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  virtual bool CanFocus();
  virtual bool Focused();
  virtual void SetFocus();
  bool Showing() const override { return showing_; }

  bool DoubleBuffered() const { return double_buffered_; }
  void SetDoubleBuffered(bool Value) { double_buffered_ = Value; }
  TBrush* Brush() const { return brush_; }
  TBorderStyle BorderStyleOfControl() const { return border_style_; }

  void Invalidate() override;
  void Repaint() override;
  void Update() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  String Text() override;
  void ChangeScale(int M, int D) override;

  // Paints the graphic children over the DC (DC origin at this control's client origin).
  void PaintControls(win::HDC DC, TControl* First);

  TNotifyEvent OnEnter, OnExit;
  TAlignPositionEvent OnAlignPosition;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  friend class TControl;
  friend class TCustomForm;
  virtual void CreateParams(TCreateParams& Params);
  // Sets a property the creation parameters carry: an existing window is made again when the value changes.
  template <class T>
  void SetAndRecreate(T& field, const std::type_identity_t<T>& value) {
    if (field == value) return;
    field = value;
    RecreateWnd();
  }
  // Makes the creation parameters wrap a window class of the platform ("Button", "Static", ...): the window gets
  // that class's procedure as DefWndProc.
  void CreateSubClass(TCreateParams& Params, const String& ClassName);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void CreateHandle();
  void DestroyHandle();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect) {}
  // The least size of the content laid out in Area, by its layout. The alignment's, by the rule AlignControls places
  // each child by (AlignSlot): the strips aligned to an edge keep their thickness and need along it what their own
  // children need, a client-aligned child gives way down to its own least size, a child placed by hand keeps its
  // extent, and one anchored to both edges of a way gives way down to its own least size with its margins kept.
  TSize MeasureContent(const TRect& Area);
  // Lays the children out in Area by this class's rule, as a layout does: what it moves keeps its anchor rules.
  void AlignChildrenIn(TRect Area);
  virtual void PaintWindow(win::HDC DC);
  void PaintHandler(TMessage& Message);
  // Key handling: true when an event consumed the key.
  virtual bool DoKeyDown(TMessage& Message);
  virtual bool DoKeyUp(TMessage& Message);
  virtual bool DoKeyPress(TMessage& Message);
  virtual void KeyDown(win::WORD& Key, TShiftState Shift);
  virtual void KeyUp(win::WORD& Key, TShiftState Shift);
  virtual void KeyPress(Char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  void UpdateShowing();
  void UpdateControlState();
  // Reads the window's bounds back into the fields after the window manager moved it.
  void UpdateBounds(bool Realigning = true);
  // The window to put this control's window after in z-order (the previous windowed sibling).
  win::HWND PrecedingWindow(TWinControl* Control);
  void SetBorderStyleOfControl(TBorderStyle Value);
  // Tells the form a focus change: sent by WM_SETFOCUS.
  virtual void FocusEntered();
  // A control docking here: it becomes a child of this site.
  virtual void DoAddDockClient(TControl* Client, const TRect& ARect);

  std::vector<TControl*> controls_;     // all children in z-order (back first)
  std::vector<TWinControl*> tab_list_;  // windowed children in tab order

 private:
  friend win::LRESULT ControlWndProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  friend class TAlignLayout;
  void AlignNow(TControl* AControl);
  // The alignment: lays the children out in Rect, AControl first among those of its alignment, and measures them.
  void AlignByRule(TControl* AControl, TRect& Rect);
  TSize MeasureByRule(const TRect& Area);
  struct TAlignSlot;
  // The visible children in the order they are laid out: those placed by hand first (they follow the whole area),
  // then the strips along the top, the bottom, the left and the right, the client-aligned ones and those the
  // handler places. Within one alignment AControl (the child that asked) comes first, the others where they lie.
  std::vector<TControl*> AlignOrder(TControl* AControl);
  // Where a child goes in Area and what it needs of it: the one rule placing and measuring share.
  TAlignSlot AlignSlot(TControl* Control, const TRect& Area, bool RightStrip, bool BottomStrip);
  bool IsControlMouseMsg(TMessage& m);
  void ReflectToChild(TMessage& m);

  win::HWND handle_ = nullptr;
  win::HWND parent_window_ = nullptr;
  win::WNDPROC def_wnd_proc_ = nullptr;
  bool showing_ = false;
  bool tab_stop_ = false;
  bool double_buffered_ = false;
  int align_level_ = 0;
  TLayout* layout_ = nullptr;     // nil: the alignment
  bool realign_pending_ = false;  // a new size was stored at WM_MOVE: the children are laid out at WM_SIZE
  TBrush* brush_;
  TBorderStyle border_style_ = TBorderStyle::bsNone;
  // A dock client leaves: the dock manager forgets it and the site hears CM_UNDOCKCLIENT.
  void UndockClient(TControl* Client);
  void UpdateDockManager();
  bool dock_site_ = false, use_dock_manager_ = false;
  std::vector<TControl*> dock_clients_;
  TDockTree* dock_manager_ = nullptr;
  TControl* mouse_control_ = nullptr;    // graphic child under the mouse (CM_MOUSEENTER/LEAVE)
  TControl* capture_control_ = nullptr;  // graphic child that got a button press
};

// ---- TGraphicControl / TCustomControl ------------------------------------------------------------------------------
// A control without a window: painted by its parent's WM_PAINT onto the parent's DC.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return canvas_; }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint() {}

 private:
  TControlCanvas* canvas_;
};

// A windowed control that paints itself on its Canvas.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return canvas_; }

 protected:
  virtual void Paint() {}
  void PaintWindow(win::HDC DC) override;

 private:
  TControlCanvas* canvas_;
};

// True when Caption marks Key as its accelerator ("&Yes" for 'y' or 'Y').
bool IsAccel(win::WORD Key, const String& Caption);

// The control owning a window of this process, or nullptr.
TWinControl* FindControl(win::HWND Handle);
// The form a control lives on (its top parent when that is a form), or nullptr.
TCustomForm* GetParentForm(TControl* Control);
// The screen cursor handle of a TCursor (built-in ones; the screen's list for others).
win::HCURSOR CursorHandle(TCursor Cursor);

// A hidden window whose every message goes to Method, which answers through Result (calling DefWindowProc itself
// for what it does not handle); an exception escaping Method goes to the application's handler. The serial-port
// component and the socket library use it. DeallocateHWnd destroys the window.
// Registers the window classes of the standard controls ("Edit", "ListBox", "ComboBox", "SysTabControl32",
// "msctls_statusbar32", ...) once per process. The class library's start-up (TApplication::Initialize) and every
// control creating a window of a platform class call it, so neither callers nor raw CreateWindowEx code must.
void RegisterControlClasses();
win::HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(win::HWND Wnd);

}  // namespace forms
