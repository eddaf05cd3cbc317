#pragma once
// Forms, frames, the application object, the screen and the hint window of the class library. A form is a
// top-level window of the platform; ShowModal runs a nested message loop; Release frees a form once the handler
// that asked for it has returned. Application and Screen exist for the life of the program.
#include <functional>
#include <optional>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/stdpaint.h"

namespace forms {

class TMainMenu;
class TMenuItem;
class TPopupMenu;

class TScrollingWinControl;

// One of a scrolling control's own bars: Range follows the children while AutoScroll is on.
class TControlScrollBar : public TPersistent {
 public:
  TControlScrollBar(TScrollingWinControl* Control, TScrollBarKind Kind) : control_(Control), kind_(Kind) {}
  TScrollBarKind Kind() const { return kind_; }
  int Position() const { return position_; }
  void SetPosition(int Value);
  int Range() const { return range_; }
  void SetRange(int Value);
  int Increment() const { return increment_; }
  void SetIncrement(int Value) { increment_ = Value < 1 ? 1 : Value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool Tracking() const { return tracking_; }
  void SetTracking(bool Value) { tracking_ = Value; }
  // Shown: the range exceeds the client extent.
  bool IsScrollBarVisible() const;
  int ScrollPos() const { return IsScrollBarVisible() ? position_ : 0; }

 private:
  friend class TScrollingWinControl;
  int ControlSize() const;
  void Update();
  void ScrollMessage(win::WPARAM WParam);
  TScrollingWinControl* control_;
  TScrollBarKind kind_;
  int position_ = 0, range_ = 0, increment_ = 8;
  bool visible_ = true, tracking_ = false;
};

// A windowed container with scroll bars of its own (forms, frames and scroll boxes derive from it). With
// AutoScroll the ranges reach the farthest child, the bars show where the client area is smaller than a range, and
// the bars, the wheel and the focus moving to a control out of view scroll the children. A scroll box scrolls so
// from the start; a form once it is made smaller than the work area to fit it.
class TScrollingWinControl : public TWinControl {
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  TControlScrollBar* HorzScrollBar() const { return horz_; }
  TControlScrollBar* VertScrollBar() const { return vert_; }
  bool AutoScroll() const { return auto_scroll_; }
  void SetAutoScroll(bool Value);
  // Moves the children by the difference (positive: content moves right/down).
  void ScrollBy(int DeltaX, int DeltaY);
  // Scrolls the least that brings the control inside the client area; one larger than the area shows its top and
  // left edges. With Focusing (the control just got the focus, often by a click on it), one larger than the area
  // that already shows in part stays where it is: scrolling it would take away what the user clicked.
  void ScrollInView(TControl* AControl, bool Focusing = false);
  // Recomputes the ranges from the children (AutoScroll) and shows or hides the bars.
  void UpdateScrollBars();
  // The least extent scales with the children.
  void ChangeScale(int M, int D) override;
  // One that scrolls its content gives way down to its constraints and its frame.
  TSize LeastSize() override;

 protected:
  void CreateWnd() override;
  // Aligned and anchored children are laid out in the content's area (at least the least extent), where the bars'
  // positions put it.
  void AdjustClientRect(TRect& Rect) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Dispatch(TMessage& Message) override;
  // The content keeps at least the extent asked here, however small the client area: the ranges never fall below
  // it, and the aligned children fill it. {0, 0}: the client area's. A layout never changes what was asked.
  void SetLeastExtent(TSize Value);
  TSize AskedLeastExtent() const { return asked_least_; }
  // The content also keeps what of it cannot give way to the client area, found at every layout (a page's).
  void SetLeastFromContent(bool Value) { least_from_content_ = Value; }
  bool LeastFromContent() const { return least_from_content_; }
  // The least size of the content laid out to `room`: content that follows its least extent may close up there,
  // so it is laid out to that room, measured, and laid out again to the client area.
  TSize LeastContentSizeIn(TSize room);

 private:
  // Moves the children without realigning them.
  void MoveChildren(int DeltaX, int DeltaY);
  // What setting the bars did: nothing (none was shown and none is to be), or set them, changing the client area
  // or not. Laying the children out in a changed client area is the caller's.
  enum class BarsSet { Untouched, Kept, Resized };
  // Takes the ranges from the children (AutoScroll) and shows or hides the bars.
  BarsSet SetBars();
  // A position past what its bar's range now lets it scroll comes back to the range's end.
  void ClampPositions();
  // The extent the content is laid out in and scrolls over at the least: the most of the asked and the content's.
  TSize KeptLeastExtent() const;
  TControlScrollBar* horz_;
  TControlScrollBar* vert_;
  TSize asked_least_{0, 0};    // SetLeastExtent's
  TSize content_least_{0, 0};  // what the content needed at the last layout, with least_from_content_
  bool auto_scroll_ = false, updating_bars_ = false, bars_shown_ = false, least_from_content_ = false;
};

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormStateFlag { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateFlag>;
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TTileMode { tbHorizontal, tbVertical };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TScrollingWinControl {
 public:
  // CreateNew: a form without a stored layout (the layout is built in code).
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  // OnCreate fires here; the creating code calls it right after new (Application->CreateForm does).
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& Message) override;

  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(TBorderIcons Value);
  TFormStyle FormStyle() const { return form_style_; }
  void SetFormStyle(TFormStyle Value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition Value) { position_ = Value; }
  TWindowState WindowState();
  void SetWindowState(TWindowState Value);
  TFormState FormState() const { return form_state_; }
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool Value) { key_preview_ = Value; }

  void Show();
  void Hide();
  void Close();
  virtual bool CloseQuery();
  // Runs a nested message loop until ModalResult becomes non-zero (or the application terminates: mrCancel).
  virtual int ShowModal();
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult Value) { modal_result_ = Value; }
  // Frees the form once the current message has been handled.
  void Release();

  bool Active() const { return active_; }
  TWinControl* ActiveControl() const { return active_control_; }
  void SetActiveControl(TWinControl* Control);
  // Moves the focus to Control (activating the form first when needed).
  void FocusControl(TWinControl* Control);
  // Called when a control of the form got the focus: sends CM_EXIT/CM_ENTER along the two parent chains,
  // CM_ACTIVATE/CM_DEACTIVATE when the focused form changes, and CM_FOCUSCHANGED. False when refused.
  virtual bool SetFocusedControl(TWinControl* Control);
  // A control that goes away or becomes unfocusable leaves the active control.
  void DefocusControl(TWinControl* Control, bool Removing);
  void SetFocus() override;
  bool CanFocus() override;

  bool AlphaBlend() const { return alpha_blend_; }
  void SetAlphaBlend(bool Value);
  win::BYTE AlphaBlendValue() const { return alpha_blend_value_; }
  void SetAlphaBlendValue(win::BYTE Value);
  bool Scaled() const { return scaled_; }
  void SetScaled(bool Value) { scaled_ = Value; }
  // The density the form was designed at: 96 for a form built in code (its lengths are those of 96 pixels per inch,
  // whatever the screen's), else what its stored form said. Not the screen's (ScreenPixelsPerInch) nor the one it
  // is laid out for now (CurrentPPI).
  int PixelsPerInch() const { return pixels_per_inch_; }
  // Rescales the form and its controls from the current resolution (when Scaled).
  void SetPixelsPerInch(int Value);
  TIcon* Icon() const { return icon_; }
  void SetIcon(TIcon* Value) { icon_->Assign(Value); }
  TMainMenu* Menu() const { return menu_; }
  // Before the window exists, the bounds less the frame (and menu bar) its styles will give it, so client sizes
  // set before Show come out as asked.
  TRect ClientRect() override;
  // The client size asked for is kept: a window larger than the screen lets it be still lays its content out so.
  void SetClientSize(int AWidth, int AHeight) override;
  void SetMenu(TMainMenu* Value);
  TCanvas* Canvas() const { return canvas_; }
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int Value);
  TCustomForm* ActiveMDIChild() const;
  int MDIChildCount() const;
  TCustomForm* MDIChildren(int I) const;
  // The MDI client window of an fsMDIForm form (made with the form's window), else 0.
  win::HWND ClientHandle() const { return client_handle_; }
  // The menu under which the MDI client lists the children.
  TMenuItem* WindowMenu() const { return window_menu_; }
  void SetWindowMenu(TMenuItem* Value);
  TTileMode TileMode() const { return tile_mode_; }
  void SetTileMode(TTileMode Value) { tile_mode_ = Value; }
  // Arrange the MDI children of an fsMDIForm form.
  void Tile();
  void Cascade();
  // The menu handle changed (a TMainMenu tells its form).
  void MenuChanged();
  // The main menu was made again with new handles (a TMainMenu tells its form).
  void MenuRebuilt();
  // An MDI child's menu joins the main form's menu bar (Merge) or leaves it.
  void MergeMenu(bool Merge);

  TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnPaint, OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  friend class TApplication;
  friend class TWinControl;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // An MDI child's window is made and destroyed by the main form's MDI client.
  void CreateWindowHandle(const TCreateParams& Params) override;
  void DestroyWindowHandle() override;
  // An MDI main form passes what it does not handle to the frame default, an MDI child to the child default.
  void DefaultHandler(TMessage& Message) override;
  // The MDI client takes the client area the aligned controls leave.
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PaintWindow(win::HDC DC) override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();
  void SetActive(bool Value);
  void SetWindowFocus();
  void CloseModal();

 private:
  void PlaceByPosition();
  // A window larger than the work area is made to fit it; its content lays out to it down to its least size and
  // scrolls beyond that.
  void FitWorkArea();
  // The work area changed under the shown window: it is fitted to the new one, given back what an earlier fitting
  // took where the new one has room, and brought inside it as far as its size allows.
  void RefitWorkArea();
  // Fits the window to the work area as it is now, given back what an earlier fitting took where there is room.
  void RefitExtent();
  // The window's size measured for fitting, and what it takes to fit a work area: the content's extent and the
  // window's new size (nothing when it fits already, or the work area is empty).
  struct Extent {
    TSize window, frame;
    bool zoomed = false;
  };
  struct Fitting {
    TSize content, window;
  };
  Extent MeasureExtent();
  static std::optional<Fitting> FitExtent(const Extent& e, TSize least, const TRect& workArea);
  // Fits a window of the extent to the work area; a window that fits already is given the size `fits` and brought
  // inside the area, or else left as it is.
  void FitExtentToWorkArea(const Extent& e, std::optional<TSize> fits);
  void ApplyAlpha();

  TFormBorderStyle border_style_ = TFormBorderStyle::bsSizeable;
  TBorderIcons border_icons_{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
  TFormStyle form_style_ = TFormStyle::fsNormal;
  TPosition position_ = TPosition::poDesigned;
  TWindowState window_state_ = TWindowState::wsNormal;
  TFormState form_state_;
  bool key_preview_ = false;
  TModalResult modal_result_ = mrNone;
  bool active_ = false;
  TWinControl* active_control_ = nullptr;
  TWinControl* focused_control_ = nullptr;
  bool alpha_blend_ = false;
  win::BYTE alpha_blend_value_ = 255;
  bool scaled_ = true;
  int pixels_per_inch_;
  TIcon* icon_;
  TMainMenu* menu_ = nullptr;
  TControlCanvas* canvas_;
  int border_width_ = 0;
  bool positioned_ = false;
  TSize asked_client_{0, 0};
  TSize unfitted_{0, 0};  // the window's size before it was last fitted to the work area
  win::HWND client_handle_ = nullptr;
  TMenuItem* window_menu_ = nullptr;
  TTileMode tile_mode_ = TTileMode::tbHorizontal;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

// A container of controls placed on a form or another container like a control.
class TCustomFrame : public TScrollingWinControl {
 public:
  explicit TCustomFrame(TComponent* AOwner);
};
class TFrame : public TCustomFrame {
 public:
  using TCustomFrame::TCustomFrame;
};

// The hint window: a borderless popup in the info colours showing one hint text.
class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows the hint at Rect (screen coordinates).
  virtual void ActivateHint(TRect Rect, const String& AHint);
  // The size the text needs, at most MaxWidth wide, as a rectangle at the origin.
  virtual TRect CalcHintRect(int MaxWidth, const String& AHint, void* AData);
  // Hides the hint and frees its window.
  void ReleaseHandle();
  // The mouse passes through a hint to the window under it.
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};
using THintWindowClass = std::function<THintWindow*(TComponent* AOwner)>;
// The standard hint window class.
THintWindowClass StandardHintWindowClass();

// What the application knows of a hint about to be shown; OnShowHint may change it.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos{};      // screen point of the hint window's top-left corner
  int HintMaxWidth = 0;  // the width the text may take
  TColor HintColor = clInfoBk;
  TRect CursorRect{};  // the hint goes when the mouse leaves this rectangle (client coordinates of HintControl)
  TPoint CursorPos{};  // the mouse in client coordinates of HintControl
  int ReshowTimeout = 0;
  int HideTimeout = 0;  // ms until the hint hides; 0 or less: the application's HintHidePause
  String HintStr;
  void* HintData = nullptr;  // handed to the hint window's CalcHintRect
};

using TExceptionEvent = std::function<void(TObject* Sender, rtl::Exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TMessageEvent = std::function<void(win::MSG& Msg, bool& Handled)>;
using TShowHintEvent = std::function<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)>;
// Asked for help (Command HELP_CONTEXT with the context number as Data); CallHelp false: no help system is asked.
using THelpEvent = std::function<bool(std::uint16_t Command, rtl::NativeInt Data, bool& CallHelp)>;
constexpr std::uint16_t HELP_CONTEXT = 1;
// A hook on the application window: sees each message first and returns true when it handled it.
using TWindowHook = std::function<bool(TMessage& Message)>;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  // Creates a form owned by the application; the first form created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    T* form = new T(this);
    Reference = form;
    rtl::ScopeExit unmade([&Reference] { Reference = nullptr; });
    form->AfterConstruction();
    unmade.Dismiss();
    if (auto* f = dynamic_cast<TCustomForm*>(static_cast<TComponent*>(form)); f && !main_form_) BecomeMainForm(f);
  }
  // Shows the main form and runs the message loop until Terminate.
  void Run();
  // The main form carries the program's taskbar button where the application's window (which never shows on this
  // desktop) would: its window, made before it became the main form, is marked for the button.
  void StandForTheApplication(TCustomForm* Main);
  // The first form created: it gets its window and stands for the application.
  void BecomeMainForm(TCustomForm* Main);
  void ProcessMessages();
  // Handles one message, or idles (waits for the next one) when there is none.
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Clears Terminated (a program that runs the loop again, e.g. a test).
  void ResetTerminated() { terminated_ = false; }

  // Handles the exception being thrown now (call inside a catch block): OnException, or the standard error box.
  void HandleException(TObject* Sender);
  void ShowException(const rtl::Exception& E);
  int MessageBox(const String& Text, const String& Caption, win::UINT Flags);

  win::HWND Handle();
  // Hooks on the application window, called in the order they were set until one handles the message; Key
  // identifies the hook for UnhookMainWindow (a hook may unhook itself or others while it runs).
  void HookMainWindow(const void* Key, TWindowHook Hook);
  void UnhookMainWindow(const void* Key);
  String Title() const;
  void SetTitle(const String& Value);
  TCustomForm* MainForm() const { return main_form_; }
  bool MainFormOnTaskBar() const { return main_form_on_task_bar_; }
  void SetMainFormOnTaskBar(bool Value) { main_form_on_task_bar_ = Value; }
  bool ShowMainForm() const { return show_main_form_; }
  void SetShowMainForm(bool Value) { show_main_form_ = Value; }
  TIcon* Icon() const { return icon_; }
  // The application's reading order: what windows made by the library for it (menus, mirrored frames) follow.
  TBiDiMode BiDiMode() const { return bidi_mode_; }
  void SetBiDiMode(TBiDiMode Value) { bidi_mode_ = Value; }
  bool Active() const;
  void BringToFront();
  void Minimize();
  void Restore();

  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool Value);
  int HintPause() const { return hint_pause_; }
  void SetHintPause(int Value) { hint_pause_ = Value; }
  int HintShortPause() const { return hint_short_pause_; }
  void SetHintShortPause(int Value) { hint_short_pause_ = Value; }
  int HintHidePause() const { return hint_hide_pause_; }
  void SetHintHidePause(int Value) { hint_hide_pause_ = Value; }
  TColor HintColor() const { return hint_color_; }
  void SetHintColor(TColor Value) { hint_color_ = Value; }
  THintWindowClass HintWindowClass;
  // A new class takes effect with the next hint: the current hint window is hidden and freed.
  void SetHintWindowClass(THintWindowClass Value);
  String Hint() const { return hint_; }
  void SetHint(const String& Value);
  void ActivateHint(TPoint CursorPos);
  void CancelHint();
  void HideHint();
  // The hint window while one is shown, else nullptr.
  THintWindow* HintWindow() const { return hint_window_; }

  friend class TCustomForm;
  void ModalStarted();
  void ModalFinished();
  // Help for a context number through OnHelp (this program has no help system of its own): its answer, false
  // without a handler.
  bool HelpContext(rtl::NativeInt Context);
  int ModalLevel() const { return modal_level_; }

  // A control was freed: forget references to it.
  void ControlDestroyed(TControl* Control);

  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TNotifyEvent OnHint, OnActivate, OnDeactivate, OnModalBegin, OnModalEnd, OnMinimize, OnRestore;
  TShowHintEvent OnShowHint;
  THelpEvent OnHelp;

 private:
  bool ProcessMessage(win::MSG& Msg);
  void Idle(const win::MSG& Msg);
  void DoMouseIdle();
  bool IsKeyMsg(win::MSG& Msg);
  void HintTimerExpired();
  void WndProc(TMessage& Message);
  static win::LRESULT AppWndProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

  win::HWND handle_ = nullptr;
  std::vector<std::pair<const void*, TWindowHook>> window_hooks_;
  String title_;
  bool title_set_ = false;
  TCustomForm* main_form_ = nullptr;
  bool main_form_on_task_bar_ = false;
  TBiDiMode bidi_mode_ = TBiDiMode::bdLeftToRight;
  bool show_main_form_ = true;
  bool terminated_ = false;
  TIcon* icon_;
  bool show_hint_ = true;
  int hint_pause_ = 500, hint_short_pause_ = 0, hint_hide_pause_ = 2500;
  TColor hint_color_ = clInfoBk;
  String hint_;
  THintWindow* hint_window_ = nullptr;
  TControl* hint_control_ = nullptr;
  TControl* mouse_control_ = nullptr;
  bool hint_active_ = false;
  int modal_level_ = 0;
};

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int Index) const;
  int CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(int Index) const { return Forms(Index); }
  TCustomForm* ActiveForm() const { return active_form_; }
  TCustomForm* ActiveCustomForm() const { return active_form_; }
  TWinControl* ActiveControl() const { return active_control_; }
  TCursor Cursor() const { return cursor_; }
  // crDefault lets every control show its own cursor again; any other value shows everywhere.
  void SetCursor(TCursor Value);
  win::HCURSOR Cursors(int Index) const;
  void SetCursors(int Index, win::HCURSOR Handle);
  // Installed font family names, sorted.
  rtl::TStrings* Fonts();
  int PixelsPerInch() const;
  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().left; }
  int WorkAreaTop() const { return WorkAreaRect().top; }
  int WorkAreaWidth() const { return WorkAreaRect().right - WorkAreaRect().left; }
  int WorkAreaHeight() const { return WorkAreaRect().bottom - WorkAreaRect().top; }
  // The system's fonts (from the non-client metrics), read on first use.
  TFont* MenuFont() const { return SystemFont(0); }
  TFont* IconFont() const { return SystemFont(1); }
  TFont* HintFont() const { return SystemFont(2); }
  TFont* MessageFont() const { return SystemFont(3); }
  TFont* CaptionFont() const { return SystemFont(4); }
  // Reads the fonts of the non-client metrics again.
  void ResetFonts();

  TNotifyEvent OnActiveFormChange, OnActiveControlChange;

 private:
  friend class TCustomForm;
  friend class TApplication;
  void AddForm(TCustomForm* Form);
  void RemoveForm(TCustomForm* Form);
  void SetActive(TCustomForm* Form, TWinControl* Control);

  std::vector<TCustomForm*> forms_;
  TCustomForm* active_form_ = nullptr;
  TCustomForm* focused_form_ = nullptr;
  TWinControl* active_control_ = nullptr;
  TCursor cursor_ = crDefault;
  std::vector<std::pair<int, win::HCURSOR>> cursors_;
  TFont* SystemFont(int which) const;
  rtl::TStringList* fonts_ = nullptr;
  // Menu, icon, hint, message and caption fonts; made on first use (Screen exists before the painting
  // stand-in is up).
  mutable TFont* system_fonts_[5] = {};
};

// The visible, enabled windows of this thread but `except`, disabled while a modal window is open; the list is
// handed back to EnableTaskWindows afterwards.
std::vector<win::HWND> DisableTaskWindows(win::HWND except);
void EnableTaskWindows(const std::vector<win::HWND>& list);

// The form's controls, as they stand now (its design, at 96 PPI), stay together as one block: in a form larger than
// its design (maximised) the block stands in the middle, its controls at their design distances, rather than in the
// top-left corner with the rest of the form empty. For a form whose controls cannot use more room: they do not
// spread apart either.
void KeepDesignCentred(TCustomForm* Form);

extern TApplication* Application;
extern TScreen* Screen;

// The text before "|" (short) or after it (long) of a hint.
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);

}  // namespace forms
