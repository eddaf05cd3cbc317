#pragma once
// Window handlers: objects that skin an existing window by standing in front of its window procedure. A control
// of the class library gets its WindowProc replaced; a raw window of the platform (children of standard dialogs,
// windows of foreign components) gets its window procedure replaced by an object instance. TacMainWnd owns that
// attach and detach protocol, the link to the window's skin data, the window property "ACSBSC" through which the
// scroll-window family is found, and the answers to the library command message every handler gives alike.
//
// Handlers are built in two phases: `new` makes an empty object, the virtual Create attaches it, so that the
// construction steps reach the descendant's overrides. NewWndHandler<T>(...) does both. Free a handler with
// FreeWndHandler (or Release): a handler freed while one of its window procedures runs is released when that call
// returns.
#include <functional>
#include <memory>

#include "platform/forms/controls.h"
#include "platform/rtl/classes.h"
#include "platform/win/scrollbar.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"

namespace skin {

class TacMainWnd;
class TacScrollWnd;
class TacEditWnd;

// ---- Process-wide state of the handlers ---------------------------------------------------------------------------
// Set by the dialog hook while it makes handlers for the children of a dialog.
extern bool DialogCtrlMode;
// Handlers of dialog children take the custom dialog font; nothing in this program sets it.
extern bool acCustomDlgFont;

// The window property that holds the handler of the scroll-window family.
inline constexpr const char16_t* acPropScrollHandler = u"ACSBSC";

// Optional entry points, bound at start-up by name; nil when the library or the export is missing.
using TInitializeFlatSB = win::BOOL (*)(win::HWND);
using TUninitializeFlatSB = win::LONG (*)(win::HWND);
using TGetScrollBarInfo = win::BOOL (*)(win::HWND, win::LONG, win::SCROLLBARINFO*);
using TSetWindowTheme = win::LONG (*)(win::HWND, const char16_t*, const char16_t*);
extern TInitializeFlatSB acInitializeFlatSB;
extern TUninitializeFlatSB acUninitializeFlatSB;
extern TGetScrollBarInfo acGetScrollBarInfo;
extern TSetWindowTheme acSetWindowTheme;
// The visual-style library is loaded (its handle is not 0).
extern bool acThemeLibLoaded;
// Binds the entry points above again (tests change the module table).
void BindHandlerEntryPoints();

// ---- Parameters of every handler constructor ----------------------------------------------------------------------
struct TacSkinParams {
  forms::TControl* Control = nullptr;  // owner control, may be nil
  String SkinSection;
  bool UseSkinColor = false;
  bool UseSkinFontColor = false;
  // -1: the skin's default.
  int VertScrollSize = -1, HorzScrollSize = -1, VertScrollBtnSize = -1, HorzScrollBtnSize = -1;
};

// ---- Services of later units ----------------------------------------------------------------------------------------
// What the handler base uses of form, menu and dialog skinning; those units register their routines when they
// start. Unset entries mean "not in this program".
struct TacHandlerServices {
  // Whether the control adapter Adapter is releasing all its items now.
  std::function<bool(rtl::TObject* Adapter)> AdapterReleasingAll;
  // The skin manager of the skin data of the adapter's provider; nil when unknown.
  std::function<TsSkinManager*(rtl::TObject* Adapter)> AdapterManager;
};
TacHandlerServices& HandlerServices();

// ---- The handler base -------------------------------------------------------------------------------------------------
class TacMainWnd : public rtl::TObject {
 public:
  TacMainWnd() = default;
  ~TacMainWnd() override;
  // Detaches (unless detached already) and frees the own skin data; runs from Free with the overrides in place.
  void BeforeDestruction() override;

  // Attaches the handler to AHandle; ready and attached on return.
  virtual void Create(win::HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                      TacSkinParams& SkinParams, bool Repaint = true);
  // Last step of construction: the data stops loading and gets the window property "ACSDATA".
  virtual void AfterCreation();
  // Saves the control's own colours and styles before skinning (nothing in the base).
  virtual void SaveStdParams() {}
  // Undoes the skinning of the window's look.
  virtual void RestoreStdParams();
  // Makes the skin data when none was given; the data is loading afterwards in every case.
  virtual void CreateSkinData();
  // The handler's window procedure.
  virtual void acWndProc(forms::TMessage& Message);
  // Brings the window's colours in line with the skin.
  virtual void SetSkinParams();

  // Hooks of the scroll-window family (the base has no scroll bars).
  virtual bool IsScrollWnd() const { return false; }
  // Makes both bars and reads their state and the window's scroll styles (before the window is attached).
  virtual void CreateScrollBars() {}
  // After attaching: the bars' minimum thumb size and the bars as the window's property gives them.
  virtual void ScrollBarsAttached() {}
  // Frees both bars (their link to the handler cleared first).
  virtual void FreeScrollBars() {}
  // The window's frame is about to be painted again (WM_NCPAINT arrived): what the handler drew there is gone.
  virtual void FrameRepainted() {}
  // Handlers that keep the window's visual styles (panels, spin buttons, menu windows).
  virtual bool KeepsVisualStyles() const { return false; }

  // A message pushed through the handler without going through the window.
  win::LRESULT ProcessMessage(win::UINT Msg, win::WPARAM WPar, win::LPARAM LPar);
  // The previous procedure of the window: the saved WindowProc (control mode) or window procedure (raw mode).
  win::LRESULT CallPrevWndProc(win::HWND Wnd, win::UINT Msg, win::LPARAM& LParam, win::WPARAM WParam);
  // Frees the handler now, or when the outermost running call of its window procedure returns.
  void Release();
  // One of the handler's window procedures is running.
  bool InWndProc() const { return FCallDepth > 0; }
  // The window's frame has been painted (a WM_NCPAINT came) since the handler was attached.
  bool FramePainted() const { return FFramePainted; }
  // The raw window procedure the handler installed (raw mode), else nil.
  win::WNDPROC WndProcInstance() const { return NewWndProcInstance; }

  // Fields.
  bool DlgMode = false;
  bool Destroyed = false;
  bool DontRepaint = false;
  bool OwnSkinData = false;
  bool InDestroying = false;
  bool ParamsChanged = false;
  TRect WndRect{};
  TRect ParentRect{};
  TColor StdColor = forms::clNone;
  TColor StdFontColor = forms::clNone;
  win::HWND ParentWnd = nullptr;
  win::HWND CtrlHandle = nullptr;
  forms::TSize WndSize{};
  TPoint WndPos{};
  String Caption;
  int Tag = 0;
  forms::TControlStyle OldCtrlStyle{};
  forms::TWndMethod OldWndProc;
  win::WNDPROC OldProc = nullptr;
  TsSkinManager* SkinManager = nullptr;
  TsCommonData* SkinData = nullptr;
  win::WNDPROC NewWndProcInstance = nullptr;
  rtl::TObject* Adapter = nullptr;

 protected:
  // Entry of every call of the window procedure from outside: counts nested calls and frees a handler whose
  // release was asked for during them.
  void DispatchMessage(forms::TMessage& Message);
  // The part of the window procedure shared by every handler after its own switch: command switch while the
  // manager is active, else the previous procedure.
  void DefaultWndProc(forms::TMessage& Message);
  // The command switch of the base (Message is the library command message).
  void HandleCommand(forms::TMessage& Message);
  // Detaches on WM_DESTROY / WM_NCDESTROY.
  void DoTeardown(forms::TMessage& Message);

 public:
  // Installs the handler's window procedure (raw or control mode); false when no object instance was free.
  bool InstallWndProc();
  // Puts the previous procedure back; true when the window procedure or WindowProc is the previous one again.
  // A raw window whose procedure was replaced after the handler keeps it: once the handler is gone its
  // instance passes every message to the previous procedure until the window is destroyed.
  bool RestoreWndProc();

 private:
  // The handler is going: its installed procedure stops calling it.
  void ForgetInstance();
  int FCallDepth = 0;
  bool FFreePending = false;
  bool FFramePainted = false;
  struct InstanceTarget;
  std::shared_ptr<InstanceTarget> FTarget;  // shared with the installed procedure
};

// Makes and attaches a handler of class T.
template <class T>
T* NewWndHandler(win::HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager, TacSkinParams& Params,
                 bool Repaint = true) {
  T* h = new T();
  h->Create(AHandle, ASkinData, ASkinManager, Params, Repaint);
  return h;
}

// Frees the handler (deferred while its window procedure runs) and clears the variable.
template <class T>
void FreeWndHandler(T*& Handler) {
  T* h = Handler;
  Handler = nullptr;
  if (h) static_cast<TacMainWnd*>(h)->Release();
}

// ---- Entry points -----------------------------------------------------------------------------------------------------
// The handler of the scroll-window family in the window's "ACSBSC" property; nil when absent.
TacMainWnd* GetWndHandler(win::HWND Wnd);
void AttachWndHandler(TacMainWnd* Handler, win::HWND Wnd);
void InitScrollWndHandler(TacMainWnd* Handler, win::HWND Wnd, bool Repaint);
// Detach in place; with FreeHandler also free the handler and clear the variable.
void DetachWndHandler(win::HWND Wnd, bool FreeHandler, bool Repaint, TacMainWnd*& Handler);
void DetachScrollWndHandler(win::HWND Wnd, bool FreeHandler, bool Repaint, TacMainWnd*& Handler);
template <class T>
void DetachWndHandler(win::HWND Wnd, bool FreeHandler, bool Repaint, T*& Handler) {
  TacMainWnd* h = Handler;
  DetachWndHandler(Wnd, FreeHandler, Repaint, h);
  Handler = static_cast<T*>(h);
}
template <class T>
void DetachScrollWndHandler(win::HWND Wnd, bool FreeHandler, bool Repaint, T*& Handler) {
  TacMainWnd* h = Handler;
  DetachScrollWndHandler(Wnd, FreeHandler, Repaint, h);
  Handler = static_cast<T*>(h);
}
// Called by skinned controls whenever their skin state may have changed: makes, keeps or frees their handler
// (defined with the edit handler, acEditWnd.cpp).
void RefreshScrollWnd(TsScrollWndData* Data, TacScrollWnd*& Handler);
void RefreshEditWnd(TsScrollWndData* Data, TacEditWnd*& Handler);
// With FrameChanged the window recomputes its frame (SetWindowPos 0x737), else its frame is repainted.
void RefreshWndFrame(win::HWND Wnd, bool FrameChanged);
// The message to the owner control's children when there is an owner control, else to the window's children.
void BroadcastSkinCommand(forms::TControl* OwnerControl, win::HWND Wnd, forms::TMessage& Message);
// Skin command 25 to the top window above Wnd.
void AdaptTopParent(win::HWND Wnd);

}  // namespace skin
