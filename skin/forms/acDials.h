#pragma once
// Skinning of windows the library does not create itself. A thread-local window-creation hook sees every window
// the GUI thread makes or activates: a class-library form without a skin provider of its own gets one made at run
// time; a standard dialog ("#32770") or a shell host window gets a dialog handler for its frame and one window
// handler per child control, chosen by the child's class and style. The dialog handler draws caption, frame,
// caption buttons and client background from the skin into one image, answers the caption's hit codes and shows
// its own system menu.
#include <array>
#include <cstdint>

#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/rtl/classes.h"
#include "platform/win/winuser.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acScrollBar.h"

namespace skin {

class TacDialogWnd;
class TacSystemMenu;
class TacMoveTimer;

// ---- The providers of foreign windows ------------------------------------------------------------------------------
// A form provider (owned by its form) gives the form a run-time skin provider; a dialog provider (no owner) owns
// the dialog handler and the handlers of the dialog's descendants. The manager's ForeignProviderList holds them.
class TacProvider : public rtl::TComponent {
 public:
  explicit TacProvider(rtl::TComponent* AOwner);
  ~TacProvider() override;

  bool InitForm(forms::TCustomForm* Form);
  bool InitDialog(win::HWND Handle);
  // Handlers for the descendants of Handle, deepest first.
  bool SkinChildren(win::HWND Handle);
  // The handler the class map names for one child window; true for every window.
  bool AddCtrlHandler(win::HWND Handle);
  // Paints the visible children of Handle (and theirs) into DC at their places.
  void PrintHwndControls(win::HWND Handle, win::HDC DC);

  rtl::TList* acSkinnedCtrls = nullptr;  // TacMainWnd*, owned
  TsSkinProvider* sp = nullptr;          // owned by the form
  win::HWND CtrlHandle = nullptr;
  TacDialogWnd* ListSW = nullptr;  // owned
};

// ---- The dialog system menu -----------------------------------------------------------------------------------------
class TacSystemMenu : public TsCustomSysMenu {
 public:
  explicit TacSystemMenu(rtl::TComponent* AOwner);
  bool VisibleClose() override;
  bool VisibleMax() override;
  bool VisibleMin() override;
  bool EnabledMax() override;
  bool EnabledMin() override;
  bool EnabledRestore() override;
  bool VisibleSize();
  bool EnabledMove();
  bool EnabledSize();
  void UpdateItems();

  TacDialogWnd* FOwner = nullptr;
  forms::TMenuItem *ItemMove, *ItemSize, *ItemClose, *ItemRestore, *ItemMinimize, *ItemMaximize;

 private:
  void Command(win::WPARAM Code, bool Update);
};

// ---- The dialog handler ------------------------------------------------------------------------------------------------
enum class TacBorderStyle { acbsDialog, acbsSingle, acbsNone, acbsSizeable, acbsToolWindow, acbsSizeToolWin };

class TacDialogWnd : public TacScrollWnd, public TacBorderOwner {
 public:
  ~TacDialogWnd() override;
  void BeforeDestruction() override;
  void AfterCreation() override;
  void acWndProc(forms::TMessage& Message) override;
  void RestoreStdParams() override;

  void InitParams();
  void InitButtons();
  void KillAnimations() override;
  // Makes the extended border window (Flag, under a skin with extended borders) or frees it.
  void SetExtBorders(bool Flag);
  bool NCSkinned();
  bool HasSysMenu() const { return dwStyle & win::WS_SYSMENU; }
  bool HasMaxBox() const { return dwStyle & win::WS_MAXIMIZEBOX; }
  bool HasMinBox() const { return dwStyle & win::WS_MINIMIZEBOX; }
  bool HasHelp() override { return dwExStyle & win::WS_EX_CONTEXTHELP; }
  bool CloseEnabled() override;
  bool MaxEnabled();
  bool MinEnabled();
  bool RestoreEnabled();
  bool Iconic();
  bool Zoomed();

  // Geometry of the window image.
  int CaptionHeight(bool WithExtra = true);
  int FrameWidth();  // the frame at the sides and the bottom
  int FrameTop();    // the frame above the caption
  int SizeFrameWidth();
  int FixedFrameWidth();
  int PaddedBorder();
  TRect ShadowSize();
  int OffsetX();
  int OffsetY();
  int ImageWidth();
  int ImageHeight();
  int CaptionBottom();
  TRect IconRect() override;
  int ButtonsWidth();
  // The caption buttons stand apart by the skin's spacing (big buttons, or a close button beside others).
  bool ButtonsSpaced();
  // The window region.
  void CalcRgnRects();
  win::HRGN MakeRgn(int X, int Y);
  void UpdateFormRgn(bool Redraw) override;

  // The window image and its output.
  bool PaintAll() override;
  void PaintCaption();
  // TitleIcon and TitleGlyph: the window's icon, the application icon when it has none.
  void MakeTitleGlyph();
  void PaintIcon(forms::TBitmap* Image);
  void PaintCaptionButtons();
  void PaintCaptionButton(TsCaptionButton& Button, bool Enabled);
  void NCPaint();
  void PaintBorders(win::HDC DC);
  void PaintBackground(win::HDC DC);
  void PaintClientArea(win::HDC DC);
  void RepaintButton(int Code);

  // The caption's hit codes and buttons.
  int HitTest(int X, int Y);
  void SetHotHT(int Code, bool Repaint = true) override;
  TsCaptionButton* ButtonOfCode(int Code);
  void DropSysMenu(int X, int Y);
  void FreeClosingCover();  // the snapshot put up for closing, if any

  int CurrentHT = 0;
  int FCaptionSkinIndex = -1;
  bool Initialized = false;
  bool FFormActive = true;
  bool FWMPaintForbidden = false;
  bool AnimClosing = false;           // CoverForm stands over the dialog while it closes
  TacMoveTimer* MoveTimer = nullptr;  // the fade of a translucent caption drag, nil when idle
  TsCaptionButton ButtonMin, ButtonMax, ButtonHelp, ButtonClose;
  forms::TBitmap* TitleBG = nullptr;  // the top of the frame image, frame and caption (one-state frames only)
  forms::TBitmap* TempBmp = nullptr;
  TsCaptionButton* Repainting = nullptr;  // the one button RepaintButton brings to the screen, while it paints
  forms::TIcon* TitleGlyph = nullptr;     // the window icon at small-icon size
  std::intptr_t dwStyle = 0, dwExStyle = 0;
  TRect FLastClientRect{};  // the client rectangle at the last WM_SIZE, at 0,0
  win::HICON TitleIcon = nullptr;
  forms::TFont* TitleFont = nullptr;  // the system caption font
  std::uint32_t FormState = 0;
  bool HiddenTransparent = false;  // an animated hide left the window layered and transparent
  bool RgnChanged = true;
  TacBorderStyle BorderStyle = TacBorderStyle::acbsSingle;
  TacSystemMenu* SystemMenu = nullptr;
  int TitleIndex = -1;
  TRects ArOR;
  TacProvider* Provider = nullptr;
  TacGlowForm* CoverForm = nullptr;     // the snapshot over a closing dialog, owned
  TacBorderForm* BorderForm = nullptr;  // the extended border window, nil without extended borders

  // What the extended border window asks of its owner.
  win::HWND BorderOwnerHandle() override { return CtrlHandle; }
  std::uint32_t BorderOwnerState() override { return FormState; }
  int OwnerCaptionHeight(bool WithExTitle) override { return CaptionHeight(WithExTitle); }
  TsCaptionButton& CaptionButton(int HitCode) override;
  TsCustomSysMenu* SysMenu() override { return SystemMenu; }
  void StartBlendMove() override;
  TPoint ClientOffset() override { return TPoint{OffsetX(), OffsetY()}; }
  TRect LastClientRect() override { return FLastClientRect; }

 private:
  void MouseDown(forms::TMessage& Message, int Code);
  void MouseUp(forms::TMessage& Message, int Code);
  void Sized(forms::TMessage& Message);
  void SizedWithBorder(forms::TMessage& Message);
  bool BorderVisible();
  // The hit code of a non-client message; the border window's code for one it forwarded.
  int ForwardedCode(forms::TMessage& Message);
  void Shown(forms::TMessage& Message);
  void Command(forms::TMessage& Message);
  // IDCANCEL or IDYES: the dialog's last look stands in for it while it closes, for its hide animation to take over.
  void Closing(forms::TMessage& Message);
  void SkinNewChildren();
  void ClearHot() { SetHotHT(0); }
  bool ValidSection(int Index);
  int SectionState(int Index, int Wanted);
  const TsMaskData* GlyphImage(TacTitleGlyph Glyph);
  win::HBRUSH DialogBrush();

  win::HBRUSH FBrush = nullptr;  // the client colour's brush, answered to WM_CTLCOLORDLG
  TColor FBrushColor = forms::clNone;
};

// ---- Process-wide state and routines ---------------------------------------------------------------------------------
// How many skinned dialogs may be visible before another is left alone (unless it holds a tool bar).
extern int MaxStdDialogs;
// A button of a dialog was pressed and is not yet released.
extern bool acDlgButtonPressed;
// The next message box shown at a requested place (MsgBoxPosX, MsgBoxPosY) has its centre there, not its corner.
extern bool acMsgBoxCentered;

win::LRESULT CBTHookProc(int Code, win::WPARAM WParam, win::LPARAM LParam);
bool SkinNewWindow(win::HWND Handle, const win::CREATESTRUCTW* CreateStruct = nullptr);
void CreateDialogHandler(win::HWND Handle, TacDialogWnd*& Handler);
void SendToChildWindows(win::HWND Handle, forms::TMessage& Message);
TacProvider* FindProvider(win::HWND Handle);
void CleanProviderList();
int VisibleDialogCount();
forms::TCustomForm* FindAppForm(win::HWND Handle);
bool HasChildOfClass(win::HWND Handle, const String& ClassName);

// The show and hide animations of a dialog (the manager's DialogShow and DialogHide): its image with the controls
// played on a cover window; the shown dialog appears under the cover at the end, a hidden one is already gone.
void AnimShowDialog(TacDialogWnd* Dialog, int Time, std::uint8_t MaxAlpha, TacAnimType Mode);
void AnimHideDialog(TacDialogWnd* Dialog);
// Paints the dialog's client area into Bmp at the client's place in the dialog image: from the screen, or its
// controls printed; that area becomes opaque.
void PaintDialogToBitmap(TacDialogWnd* Dialog, forms::TBitmap* Bmp, bool FromScreen);

}  // namespace skin
