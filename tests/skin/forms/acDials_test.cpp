// Standard dialogs and foreign windows skinned through the window-creation hook: which windows are taken, the
// handlers their children get, the dialog frame's image, hit codes and caption-button clicks, the dialog system
// menu (beside a form's), and the standard look coming back when the hook goes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/controls.h"
#include "platform/rtl/clock.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/menu.h"
#include "platform/win/nonclient.h"
#include "platform/win/winuser.h"
#include "skin/forms/acDials.h"
#include "skin/forms/acFades.h"
#include "skin/handlers/acMnuWnd.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/MessageBox.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TacDialogWnd;
using skin::TacProvider;

constexpr std::uint32_t kDialogColor = 0x20C080;
constexpr win::WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

// A dialog template in memory: the header, then items of predefined classes (atoms) or named classes.
class Template {
 public:
  Template(win::DWORD Style, const std::u16string& Title, win::DWORD ExStyle = 0) {
    Dword(Style);
    Dword(ExStyle);
    count_ = w_.size();
    for (short v : {short(0), short(20), short(20), short(160), short(90)}) w_.push_back(static_cast<win::WORD>(v));
    w_.push_back(0);  // menu
    w_.push_back(0);  // class
    Sz(Title);
  }
  Template& Item(win::WORD Atom, win::DWORD Style, win::WORD Id, const std::u16string& ClassName = {}) {
    if (w_.size() % 2) w_.push_back(0);
    Dword(Style | win::WS_CHILD);
    Dword(0);
    const short y = static_cast<short>(4 + 12 * w_[count_]);
    for (short v : {short(4), y, short(60), short(10)}) w_.push_back(static_cast<win::WORD>(v));
    w_.push_back(Id);
    if (ClassName.empty()) {
      w_.push_back(0xFFFF);
      w_.push_back(Atom);
    } else {
      Sz(ClassName);
    }
    Sz(u"Text");
    w_.push_back(0);
    ++w_[count_];
    return *this;
  }
  const win::DLGTEMPLATE* get() const { return reinterpret_cast<const win::DLGTEMPLATE*>(w_.data()); }

 private:
  void Dword(win::DWORD v) {
    w_.push_back(static_cast<win::WORD>(v));
    w_.push_back(static_cast<win::WORD>(v >> 16));
  }
  void Sz(const std::u16string& s) {
    for (char16_t c : s) w_.push_back(c);
    w_.push_back(0);
  }
  std::vector<win::WORD> w_;
  size_t count_ = 0;
};

std::vector<int> commands;  // WM_COMMAND ids the dialogs received

win::INT_PTR CALLBACK_Recorder(win::HWND, win::UINT Msg, win::WPARAM W, win::LPARAM) {
  if (Msg == win::WM_INITDIALOG) return 1;
  if (Msg == win::WM_COMMAND) {
    commands.push_back(static_cast<int>(W & 0xFFFF));
    return 1;
  }
  return 0;
}

constexpr win::DWORD kFixed = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME;
constexpr win::DWORD kSizeable =
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX;

class DialogTest : public formtest::FormTest {
 protected:
  static void SetUpTestSuite() { skin::RegisterDialogsUnit(); }  // the folder's start-up leaves the hook out
  void SetUp() override {
    formtest::FormTest::SetUp();
    commands.clear();
  }
  void TearDown() override {
    for (win::HWND d : dialogs)
      if (win::IsWindow(d)) win::DestroyWindow(d);
    Pump();
    formtest::FormTest::TearDown();
  }

  // The test skin with caption-button glyphs, a dialog section whose border has see-through corners, and a
  // two-state title (the dialog title falls back to the form title). Metrics: the skin's global metric lines in
  // place of its title height line; DialogLines, TitleLines: more lines of the dialog and the title sections.
  void StartDialogSkin(const std::string& Metrics = "TITLEHEIGHT=24\r\n", const std::string& DialogLines = "",
                       const std::string& TitleLines = "") {
    testskin::Skin s = testskin::StandardSkin();
    s.options = formtest::Replace(s.options, "TITLEHEIGHT=24\r\n",
                                  Metrics +
                                      "BICONCLOSE=@0064@0016@0094@0026@3@0\r\n"
                                      "BICONMAX=@0000@0000@0016@0016@1@0\r\n"
                                      "BICONMIN=@0000@0000@0016@0016@1@0\r\n"
                                      "BICONHELP=@0000@0016@0060@0036@3@0\r\n");
    s.options += "[DIALOG]\r\n" + DialogLines + "COLOR=" + formtest::Bgr(kDialogColor) +
                 "\r\nFONTCOLOR=0\r\nSTATES=1\r\nBORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n"
                 "[FORMTITLE]\r\nSTATES=2\r\nCOLOR=" +
                 formtest::Bgr(formtest::kTitleInactive) + "\r\nHOTCOLOR=" + formtest::Bgr(formtest::kTitleActive) +
                 "\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=16777215\r\n" + TitleLines;
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(s, rtl::StringToUtf8(dir), "Dialogs");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Dialogs");
    ASSERT_TRUE(manager->IsActive());
    ASSERT_NE(skin::CBTHookHandle(), nullptr);
  }

  win::HWND NewDialog(const Template& T, bool Show = true, win::HWND Owner = nullptr,
                      win::DLGPROC Proc = CALLBACK_Recorder) {
    win::HWND d = win::CreateDialogIndirectParamW(nullptr, T.get(), Owner, Proc, 0);
    EXPECT_NE(d, nullptr);
    dialogs.push_back(d);
    if (Show) {
      win::ShowWindow(d, win::SW_SHOW);
      Pump();
    }
    return d;
  }
  win::HWND Fixed(bool Show = true) { return NewDialog(Template(kFixed, u"Fixed"), Show); }

  static TacDialogWnd* Handler(win::HWND Dialog) {
    TacProvider* p = skin::FindProvider(Dialog);
    return p ? p->ListSW : nullptr;
  }
  // The screen point of a point of the window image, packed as a message's LParam.
  static win::LPARAM At(win::HWND Wnd, int X, int Y) {
    win::RECT w{};
    win::GetWindowRect(Wnd, &w);
    return static_cast<win::LPARAM>(((w.top + Y) & 0xFFFF) << 16 | ((w.left + X) & 0xFFFF));
  }
  static win::LPARAM Centre(win::HWND Wnd, const skin::TRect& r) {
    return At(Wnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  // The leftmost x of the caption text's white pixels in the caption strip of the dialog's image, -1 when none.
  static int CaptionTextLeft(TacDialogWnd* h) {
    forms::TBitmap* image = h->SkinData->FCacheBmp;
    const int top = h->FrameWidth(), bottom = top + h->CaptionHeight();
    for (int x = 0; x < image->Width(); ++x)
      for (int y = top; y < bottom; ++y)
        if (Pixel(image, x, y) == 0xFFFFFF) return x;
    return -1;
  }

  std::vector<win::HWND> dialogs;
};

TEST_F(DialogTest, TemplateDialogGetsItsFrameHandlerAndOneHandlerPerChildByClassAndStyle) {
  StartDialogSkin();
  Template t(kFixed, u"Controls");
  struct Row {
    win::WORD atom;
    win::DWORD style;
    const char16_t* handler;  // the handler's class, empty: none
  };
  const Row rows[] = {
      {kButton, win::BS_PUSHBUTTON | win::WS_VISIBLE, u"TacBtnWnd"},
      {kButton, win::BS_AUTOCHECKBOX | win::WS_VISIBLE, u"TacCheckBoxWnd"},
      {kButton, win::BS_AUTORADIOBUTTON | win::WS_VISIBLE, u"TacCheckBoxWnd"},
      // The class map reads the type bits: a check box with its text on the left is a check box all the same.
      {kButton, win::BS_AUTOCHECKBOX | win::BS_LEFTTEXT | win::WS_VISIBLE, u"TacCheckBoxWnd"},
      {kButton, win::BS_AUTORADIOBUTTON | win::BS_LEFTTEXT | win::WS_VISIBLE, u"TacCheckBoxWnd"},
      {kButton, win::BS_GROUPBOX | win::BS_LEFTTEXT | win::WS_VISIBLE, u"TacGroupBoxWnd"},
      {kButton, win::BS_GROUPBOX | win::WS_VISIBLE, u"TacGroupBoxWnd"},
      {kButton, win::BS_OWNERDRAW | win::WS_VISIBLE, u""},
      {kButton, 0xC | win::WS_VISIBLE, u"TacSplitBtnWnd"},  // a split push button
      {kStatic, win::SS_LEFT | win::WS_VISIBLE, u"TacStaticWnd"},
      {kStatic, win::SS_ICON | win::WS_VISIBLE, u"TacIconWnd"},
      {kStatic, win::SS_BITMAP | win::WS_VISIBLE, u"TacIconWnd"},
      {kStatic, 0xB | win::WS_VISIBLE, u""},              // a simple text static keeps the platform's painting
      {kStatic, 0x7 | win::WS_VISIBLE, u"TacStaticWnd"},  // a frame static is no picture
      {kEdit, win::WS_VISIBLE | win::WS_BORDER, u"TacEditWnd"},
      {kEdit, win::WS_BORDER, u""},  // invisible
  };
  win::WORD id = 100;
  for (const Row& r : rows) t.Item(r.atom, r.style, id++);
  win::HWND d = NewDialog(t);
  TacProvider* p = skin::FindProvider(d);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->ListSW, nullptr);
  EXPECT_EQ(p->ListSW->ClassName(), u"TacDialogWnd");
  EXPECT_TRUE(skin::WndIsSkinned(d));
  // The platform draws no caption buttons of its own over the skinned ones.
  EXPECT_FALSE(win::GetWindowLongW(d, win::GWL_STYLE) & win::WS_SYSMENU);
  EXPECT_TRUE(p->ListSW->HasSysMenu());
  // An edit child lets the dialog paint its client area itself, even an invisible one.
  EXPECT_FALSE(p->ListSW->FWMPaintForbidden);
  id = 100;
  for (const Row& r : rows) {
    win::HWND c = win::GetDlgItem(d, id++);
    SCOPED_TRACE(id);
    skin::TacMainWnd* found = nullptr;
    for (int i = 0; i < p->acSkinnedCtrls->Count(); ++i) {
      auto* h = static_cast<skin::TacMainWnd*>(p->acSkinnedCtrls->Items(i));
      if (h->CtrlHandle == c) found = h;
    }
    if (*r.handler) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->ClassName(), r.handler);
      EXPECT_TRUE(found->DlgMode);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
}

TEST_F(DialogTest, FrameImageHoldsTitleClientColourAndSeeThroughCorners) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  forms::TBitmap* image = h->SkinData->FCacheBmp;
  ASSERT_NE(image, nullptr);
  win::RECT w{};
  win::GetWindowRect(d, &w);
  EXPECT_EQ(image->Width(), w.right - w.left);
  EXPECT_EQ(image->Height(), w.bottom - w.top);
  EXPECT_EQ(h->CaptionHeight(), win::GetSystemMetrics(win::SM_CYCAPTION));
  const int frame = h->FrameWidth();
  EXPECT_GT(frame, 0);
  // The title strip in the active colour left of the buttons, the client area in the dialog's colour.
  EXPECT_EQ(formtest::FormTest::Pixel(image, image->Width() / 2, frame + 2), formtest::kTitleActive);
  EXPECT_EQ(formtest::FormTest::Pixel(image, h->OffsetX() + 30, h->OffsetY() + 80), kDialogColor);
  // The close button stands at the right end of the caption; a fixed dialog has no others.
  EXPECT_EQ(h->ButtonClose.cpState, 0);
  EXPECT_EQ(h->ButtonMax.cpState, -1);
  EXPECT_LT(h->ButtonClose.cpRect.right, image->Width() - frame + 1);
  EXPECT_GT(h->ButtonClose.cpRect.left, image->Width() / 2);
  // The border image's keyed corner pixels are cut out of the window region.
  win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(win::GetWindowRgn(d, rgn), win::ERROR);
  EXPECT_FALSE(win::PtInRegion(rgn, 0, 0));
  EXPECT_TRUE(win::PtInRegion(rgn, 5, 5));
  EXPECT_FALSE(win::PtInRegion(rgn, w.right - w.left - 1, w.bottom - w.top - 1));
  win::DeleteObject(rgn);
}

TEST_F(DialogTest, CaptionHeightFollowsStyle) {
  StartDialogSkin();
  TacDialogWnd* tool = Handler(NewDialog(Template(kFixed, u"Tool", win::WS_EX_TOOLWINDOW)));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->BorderStyle, skin::TacBorderStyle::acbsToolWindow);
  EXPECT_EQ(tool->CaptionHeight(), win::GetSystemMetrics(win::SM_CYSMCAPTION));
  EXPECT_EQ(tool->ButtonClose.cpGlyphType, skin::TacTitleGlyph::tgSmallClose);
  TacDialogWnd* plain = Handler(NewDialog(Template(win::WS_POPUP | win::WS_BORDER, u"No caption")));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->CaptionHeight(), 0);
  EXPECT_EQ(plain->ButtonClose.cpState, -1);  // no system menu: no buttons at all
}

TEST_F(DialogTest, CloseButtonHitCodesAndClicks) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  const win::LPARAM close = Centre(d, h->ButtonClose.cpRect);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, close), win::HTCLOSE);
  EXPECT_EQ(h->ButtonClose.cpState, 1);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, At(d, 60, h->FrameWidth() + 4)), win::HTCAPTION);
  EXPECT_EQ(h->ButtonClose.cpState, 0);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, At(d, h->FrameWidth() + 2, h->FrameWidth() + 8)),
            win::HTSYSMENU);
  EXPECT_EQ(win::SendMessageW(d, win::WM_GETDLGCODE, 0, 0), 0);

  // Pressed on the close button and released on the caption: nothing happens.
  win::SendMessageW(d, win::WM_NCLBUTTONDOWN, win::HTCLOSE, close);
  EXPECT_EQ(h->ButtonClose.cpState, 2);
  win::SendMessageW(d, win::WM_NCLBUTTONUP, win::HTCAPTION, At(d, 60, h->FrameWidth() + 4));
  Pump();
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(h->ButtonClose.cpState, 0);
  // Pressed on it and released over the client with Shift and the middle button held: the release's key flags
  // (4 + 16) are the close button's hit code, and still nothing happens.
  win::SendMessageW(d, win::WM_NCLBUTTONDOWN, win::HTCLOSE, close);
  win::SendMessageW(d, win::WM_LBUTTONUP, win::MK_SHIFT | win::MK_MBUTTON, win::MAKELPARAM(20, 20));
  Pump();
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(h->ButtonClose.cpState, 0);
  // Pressed and released on it: the dialog is asked to close (the dialog manager answers with Cancel).
  win::SendMessageW(d, win::WM_NCLBUTTONDOWN, win::HTCLOSE, close);
  win::SendMessageW(d, win::WM_NCLBUTTONUP, win::HTCLOSE, close);
  Pump();
  EXPECT_EQ(commands, std::vector<int>{win::IDCANCEL});
  // A double click on the icon closes as well.
  win::SendMessageW(d, win::WM_NCLBUTTONDBLCLK, win::HTSYSMENU, At(d, 8, 8));
  Pump();
  EXPECT_EQ(commands, (std::vector<int>{win::IDCANCEL, win::IDCANCEL}));
}

TEST_F(DialogTest, ClassWithoutCloseGivesNoCloseCode) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  // The dialog class is shared by every dialog: its style goes back at the end.
  const auto cs = static_cast<win::LONG_PTR>(win::GetClassLongPtrW(d, win::GCL_STYLE));
  win::SetClassLongPtrW(d, win::GCL_STYLE, cs | win::CS_NOCLOSE);
  EXPECT_NE(win::SendMessageW(d, win::WM_NCHITTEST, 0, Centre(d, h->ButtonClose.cpRect)), win::HTCLOSE);
  win::SetClassLongPtrW(d, win::GCL_STYLE, cs);
}

TEST_F(DialogTest, MaximiseButtonAndMaximisedDialog) {
  StartDialogSkin("TITLEHEIGHT=24\r\nBICONNORM=@0000@0000@0016@0016@1@0\r\n");  // the restore glyph: the square
  win::HWND d = NewDialog(Template(kSizeable, u"Sizeable"));
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->BorderStyle, skin::TacBorderStyle::acbsSizeable);
  const win::LPARAM max = Centre(d, h->ButtonMax.cpRect);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, max), win::HTMAXBUTTON);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, Centre(d, h->ButtonMin.cpRect)), win::HTMINBUTTON);
  win::SendMessageW(d, win::WM_NCLBUTTONDOWN, win::HTMAXBUTTON, max);
  win::SendMessageW(d, win::WM_NCLBUTTONUP, win::HTMAXBUTTON, max);
  Pump();
  ASSERT_TRUE(win::IsZoomed(d));
  // The system menu of a maximised sizeable dialog: restore on, move and maximise off.
  EXPECT_TRUE(h->SystemMenu->ItemRestore->Visible());
  EXPECT_TRUE(h->SystemMenu->ItemRestore->Enabled());
  EXPECT_FALSE(h->SystemMenu->ItemMove->Enabled());
  EXPECT_FALSE(h->SystemMenu->ItemMaximize->Enabled());
  // The button, which restores now, shows the restore glyph as a working button, not faded.
  ASSERT_TRUE(h->FFormActive);
  const skin::TRect r = h->ButtonMax.cpRect;
  EXPECT_EQ(Pixel(h->SkinData->FCacheBmp, (r.left + r.right) / 2, (r.top + r.bottom) / 2),
            formtest::SquareGlyphColor());
  // Its outer pixels let the mouse through to what lies behind.
  win::RECT w{};
  win::GetWindowRect(d, &w);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, At(d, 1, (w.bottom - w.top) / 2)), win::HTTRANSPARENT);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, At(d, w.right - w.left - 3, (w.bottom - w.top) / 2)),
            win::HTTRANSPARENT);
  // The same button restores it.
  const win::LPARAM restore = Centre(d, h->ButtonMax.cpRect);
  win::SendMessageW(d, win::WM_NCHITTEST, 0, restore);
  win::SendMessageW(d, win::WM_NCLBUTTONDOWN, win::HTMAXBUTTON, restore);
  win::SendMessageW(d, win::WM_NCLBUTTONUP, win::HTMAXBUTTON, restore);
  Pump();
  EXPECT_FALSE(win::IsZoomed(d));
}

TEST_F(DialogTest, SystemMenuOfAFixedDialog) {
  StartDialogSkin();
  TacDialogWnd* h = Handler(Fixed());
  ASSERT_NE(h, nullptr);
  skin::TacSystemMenu* menu = h->SystemMenu;
  ASSERT_EQ(h->BorderStyle, skin::TacBorderStyle::acbsDialog);
  EXPECT_FALSE(menu->ItemRestore->Visible());
  EXPECT_TRUE(menu->ItemMove->Visible());
  EXPECT_TRUE(menu->ItemMove->Enabled());
  EXPECT_FALSE(menu->ItemSize->Visible());
  EXPECT_FALSE(menu->ItemMinimize->Visible());
  EXPECT_FALSE(menu->ItemMaximize->Visible());
  EXPECT_TRUE(menu->ItemClose->Visible());
  EXPECT_EQ(menu->ItemClose->ShortCut(),
            forms::ShortCut(win::VK_F4, forms::TShiftState{forms::TShiftStateFlag::ssAlt}));
  const int max = menu->ItemMaximize->MenuIndex();
  EXPECT_EQ(menu->Items()->Items(max + 1)->Caption(), u"-");
  EXPECT_EQ(menu->Items()->Items(max + 2), menu->ItemClose);
  // A click on an item sends its command to the dialog.
  menu->ItemClose->Click();
  Pump();
  EXPECT_EQ(commands, std::vector<int>{win::IDCANCEL});
}

// A form's and a dialog's skinned system menus in each window state. Each menu keeps its own rules, not the window
// menu's: a maximised window's "Размер" stays on in both, the form's "Развернуть" stays on while maximised and its
// "Свернуть" while minimised. An item chosen where the window then does nothing is still sent to it.
TEST_F(DialogTest, SkinnedSystemMenusOfAFormAndADialogInEachWindowState) {
  using forms::TWindowState;
  StartDialogSkin();
  const win::HWND d = NewDialog(Template(kSizeable, u"Sizeable"));
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  forms::TForm* form = NewForm();
  form->SetBorderIcons(
      {forms::TBorderIcon::biSystemMenu, forms::TBorderIcon::biMinimize, forms::TBorderIcon::biMaximize});
  skin::TsSystemMenu* fm = Attach(form)->SystemMenu;
  skin::TacSystemMenu* dm = h->SystemMenu;
  ASSERT_NE(fm, nullptr);
  constexpr win::WPARAM kCommands[] = {win::SC_RESTORE,  win::SC_MOVE,     win::SC_SIZE,
                                       win::SC_MINIMIZE, win::SC_MAXIMIZE, win::SC_CLOSE};
  struct Menu {
    win::HWND window;
    std::vector<forms::TMenuItem*> items;  // in the order of kCommands
  };
  const Menu formMenu{form->Handle(),
                      {fm->ItemRestore, fm->ItemMove, fm->ItemSize, fm->ItemMinimize, fm->ItemMaximize, fm->ItemClose}};
  const Menu dialogMenu{
      d, {dm->ItemRestore, dm->ItemMove, dm->ItemSize, dm->ItemMinimize, dm->ItemMaximize, dm->ItemClose}};
  struct Case {
    TWindowState state;
    int show;          // the dialog's
    const char* form;  // the items' states in the order of kCommands (see ItemStates)
    const char* dialog;
    std::vector<int> formIdle, dialogIdle;  // items (indices into kCommands) the window does nothing with
  };
  const Case cases[] = {
      {TWindowState::wsNormal, win::SW_RESTORE, "geeeee", "geeeee", {}, {}},
      {TWindowState::wsMaximized, win::SW_MAXIMIZE, "egeeee", "egeege", {2, 4}, {2}},
      {TWindowState::wsMinimized, win::SW_MINIMIZE, "eegeee", "eeggee", {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    form->SetWindowState(c.state);
    win::ShowWindow(d, c.show);
    Pump();
    ASSERT_EQ(win::IsZoomed(d) != 0, c.state == TWindowState::wsMaximized);
    ASSERT_EQ(win::IsIconic(form->Handle()) != 0, c.state == TWindowState::wsMinimized);
    fm->UpdateItems(false);
    dm->UpdateItems();
    EXPECT_EQ(ItemStates(formMenu.items), c.form);
    EXPECT_EQ(ItemStates(dialogMenu.items), c.dialog);
    for (const auto& [menu, idle] : {std::pair{formMenu, c.formIdle}, std::pair{dialogMenu, c.dialogIdle}}) {
      for (int i : idle) {
        SCOPED_TRACE(i);
        const bool zoomed = win::IsZoomed(menu.window), iconic = win::IsIconic(menu.window);
        win::trace::Clear();
        win::trace::Enable(true);
        menu.items[static_cast<size_t>(i)]->Click();
        Pump();
        win::trace::Enable(false);
        bool sent = false;
        for (const win::trace::Entry& e : win::trace::Take())
          sent |= e.hwnd == menu.window && e.message == win::WM_SYSCOMMAND && (e.wParam & 0xFFF0) == kCommands[i];
        EXPECT_TRUE(sent);
        EXPECT_EQ(win::IsZoomed(menu.window) != 0, zoomed);
        EXPECT_EQ(win::IsIconic(menu.window) != 0, iconic);
      }
    }
  }
  form->Free();
  Pump();
}

TEST_F(DialogTest, DeactivationRepaintsTheCaptionInactive) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  const int y = h->FrameWidth() + 2;
  ASSERT_EQ(formtest::FormTest::Pixel(h->SkinData->FCacheBmp, 40, y), formtest::kTitleActive);
  win::SendMessageW(d, win::WM_NCACTIVATE, 0, 0);
  Pump();
  EXPECT_FALSE(h->FFormActive);
  EXPECT_EQ(formtest::FormTest::Pixel(h->SkinData->FCacheBmp, 40, y), formtest::kTitleInactive);
  win::SendMessageW(d, win::WM_NCACTIVATE, 1, 0);
  Pump();
  EXPECT_EQ(formtest::FormTest::Pixel(h->SkinData->FCacheBmp, 40, y), formtest::kTitleActive);
}

// The caption text is written in the system caption font the handler took when it set the window up, at the
// skin's height: a bold one writes more ink than a light one.
TEST_F(DialogTest, TheCaptionIsWrittenInTheFontTakenAtSetUp) {
  StartDialogSkin();
  TacDialogWnd* h = Handler(NewDialog(Template(kFixed, u"Caption written wide")));
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->TitleFont, nullptr);
  auto ink = [&](forms::TFontStyles Style) {
    h->TitleFont->SetStyle(Style);
    h->SkinData->SetBGChanged(true);
    EXPECT_TRUE(h->PaintAll());
    forms::TBitmap* image = h->SkinData->FCacheBmp;
    int n = 0;
    for (int y = h->FrameWidth(); y < h->FrameWidth() + h->CaptionHeight(); ++y)
      for (int x = 0; x < h->ButtonClose.cpRect.left; ++x) n += Pixel(image, x, y) == 0xFFFFFF;
    return n;
  };
  const int light = ink({});
  EXPECT_GT(light, 0);
  EXPECT_GT(ink({forms::TFontStyle::fsBold}), light);
}

TEST_F(DialogTest, DialogBrushIsKeptNotMadeAnew) {
  StartDialogSkin();
  win::HWND d = Fixed();
  const win::LRESULT first = win::SendMessageW(d, win::WM_CTLCOLORDLG, 0, 0);
  EXPECT_NE(first, 0);
  EXPECT_EQ(win::SendMessageW(d, win::WM_CTLCOLORDLG, 0, 0), first);
}

TEST_F(DialogTest, WhichForeignWindowsAreTaken) {
  StartDialogSkin();
  // A popup without a border is left alone; so is a dialog inside another window.
  EXPECT_EQ(skin::FindProvider(NewDialog(Template(win::WS_POPUP, u"Bare"))), nullptr);
  win::HWND host = Fixed();
  Template child(win::WS_CHILD | win::WS_VISIBLE | win::DS_CONTROL, u"Page");
  win::HWND page = win::CreateDialogIndirectParamW(nullptr, child.get(), host, CALLBACK_Recorder, 0);
  EXPECT_TRUE(skin::SkinNewWindow(page));
  EXPECT_EQ(skin::FindProvider(page), nullptr);
  // A dialog owned by a window is a top-level window of its own and is skinned.
  EXPECT_NE(Handler(NewDialog(Template(kFixed, u"Owned"), true, host)), nullptr);
  // A window of another class is not a dialog.
  win::HWND other = win::CreateWindowExW(0, u"Static", u"x", win::WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                         nullptr, nullptr);
  EXPECT_TRUE(skin::SkinNewWindow(other));
  EXPECT_EQ(skin::FindProvider(other), nullptr);
  win::DestroyWindow(other);
  // The manager's event may keep a dialog in the standard look.
  manager->OnSysDlgInit = [](rtl::TObject*, win::HWND, bool& Allow) { Allow = false; };
  EXPECT_EQ(skin::FindProvider(Fixed()), nullptr);
  manager->OnSysDlgInit = nullptr;
  // Without the dialogs rule no dialog is taken.
  skin::TacSkinningRules rules = manager->SkinningRules();
  manager->SetSkinningRules(skin::TacSkinningRules{skin::TacSkinningRule::srStdForms});
  EXPECT_EQ(skin::FindProvider(Fixed()), nullptr);
  manager->SetSkinningRules(rules);
}

TEST_F(DialogTest, AThirdVisibleDialogIsTakenOnlyWithAToolBar) {
  StartDialogSkin();
  ASSERT_EQ(skin::MaxStdDialogs, 2);
  Fixed();
  Fixed();
  EXPECT_EQ(skin::VisibleDialogCount(), 2);
  win::HWND third = Fixed();
  EXPECT_EQ(skin::FindProvider(third), nullptr);
  // The tool bar is found at any depth.
  win::HWND fourth = Fixed(false);
  win::HWND pane =
      win::CreateWindowExW(0, u"Static", u"", win::WS_CHILD, 0, 0, 10, 10, fourth, nullptr, nullptr, nullptr);
  win::WNDCLASSW wc{};
  wc.lpfnWndProc = win::DefWindowProcW;
  wc.lpszClassName = u"ToolbarWindow32";
  win::RegisterClassW(&wc);
  win::CreateWindowExW(0, u"ToolbarWindow32", u"", win::WS_CHILD, 0, 0, 10, 10, pane, nullptr, nullptr, nullptr);
  EXPECT_TRUE(skin::HasChildOfClass(fourth, u"toolbarwindow32"));
  EXPECT_TRUE(skin::SkinNewWindow(fourth));
  EXPECT_NE(Handler(fourth), nullptr);
  win::DestroyWindow(fourth);
  win::UnregisterClassW(u"ToolbarWindow32", nullptr);
}

class TMessageForm : public forms::TForm {
 public:
  TMessageForm() : forms::TForm(forms::Application) {}
};
class TfcPopup : public forms::TForm {
 public:
  TfcPopup() : forms::TForm(forms::Application) {}
};

TEST_F(DialogTest, ClassLibraryFormsGetARunTimeProviderByRule) {
  StartDialogSkin();
  auto shown = [this](forms::TForm* f) {
    f->AfterConstruction();
    f->SetBounds(10, 10, 200, 120);
    f->Show();
    Pump();
    return f;
  };
  forms::TForm* plain = new forms::TForm(forms::Application);
  plain->AfterConstruction();
  plain->SetBounds(10, 10, 200, 120);
  plain->HandleNeeded();
  skin::TsSkinProvider* rt = skin::GetFormProvider(plain);
  ASSERT_NE(rt, nullptr);
  // The provider waits with its set-up until the form is shown; then the form's frame comes from the skin.
  EXPECT_TRUE(rt->RTInit);
  EXPECT_FALSE(rt->SkinData()->Skinned());
  EXPECT_FALSE(rt->MakeSkinMenu);
  plain->Show();
  Pump();
  EXPECT_FALSE(rt->RTInit);
  EXPECT_TRUE(rt->SkinData()->Skinned());
  EXPECT_EQ(win::GetWindowLongW(plain->Handle(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
  {
    const win::HDC dc = win::GetWindowDC(plain->Handle());
    const win::COLORREF c = win::GetPixel(dc, plain->Width() / 2, skin::SysBorderWidth(plain->Handle(), nullptr) + 2);
    win::ReleaseDC(plain->Handle(), dc);
    EXPECT_EQ(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), formtest::kTitleActive);
  }
  // The form's own provider, created later, replaces the run-time one.
  auto* own = new skin::TsSkinProvider(plain);
  own->AfterConstruction();
  EXPECT_EQ(skin::GetFormProvider(plain), own);

  forms::TForm* tagged = new forms::TForm(forms::Application);
  tagged->SetTag(256 | 1);
  shown(tagged);
  EXPECT_TRUE(skin::SkinNewWindow(tagged->Handle()));
  EXPECT_EQ(skin::GetFormProvider(tagged), nullptr);

  forms::TForm* excluded = shown(new TfcPopup());
  EXPECT_FALSE(skin::SkinNewWindow(excluded->Handle()));
  EXPECT_EQ(skin::GetFormProvider(excluded), nullptr);
  // The names are compared exactly: the same name in other letter case is skinned.
  win::CREATESTRUCTW cs;
  cs.lpszClass = u"TFCPopup";
  EXPECT_TRUE(skin::SkinNewWindow(excluded->Handle(), &cs));
  EXPECT_NE(skin::GetFormProvider(excluded), nullptr);

  // Message forms follow the dialogs rule, every other form the forms rule.
  manager->SetSkinningRules(skin::TacSkinningRules{skin::TacSkinningRule::srStdDialogs});
  forms::TForm* message = shown(new TMessageForm());
  forms::TForm* other = shown(new forms::TForm(forms::Application));
  EXPECT_NE(skin::GetFormProvider(message), nullptr);
  EXPECT_EQ(skin::GetFormProvider(other), nullptr);
}

// With composition the hook sets the run-time provider up as it takes the form, before the form shows: the form is
// skinned and its controls adapted at once.
TEST_F(DialogTest, UnderCompositionTheHookSetsARunTimeProviderUpAtOnce) {
  display::Headless().SetCompositionEnabled(true);
  StartDialogSkin();
  forms::TForm* plain = new forms::TForm(forms::Application);
  plain->AfterConstruction();
  plain->SetBounds(10, 10, 200, 120);
  plain->HandleNeeded();
  skin::TsSkinProvider* rt = skin::GetFormProvider(plain);
  ASSERT_NE(rt, nullptr);
  EXPECT_FALSE(plain->Visible());
  EXPECT_FALSE(rt->RTInit);
  EXPECT_TRUE(rt->SkinData()->Skinned());
  EXPECT_NE(rt->Adapter, nullptr);
}

TEST_F(DialogTest, RemovingTheHookGivesDialogsTheStandardLookBack) {
  StartDialogSkin();
  win::HWND d = Fixed();
  ASSERT_NE(Handler(d), nullptr);
  manager->UnInstallHook();
  EXPECT_EQ(skin::FindProvider(d), nullptr);
  EXPECT_FALSE(skin::WndIsSkinned(d));
  EXPECT_TRUE(win::GetWindowLongW(d, win::GWL_STYLE) & win::WS_SYSMENU);
  win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(win::GetWindowRgn(d, rgn), win::ERROR);
  win::DeleteObject(rgn);
  // The dialog works on with the platform's own frame, and new dialogs are no longer taken.
  win::RECT w{};
  win::GetWindowRect(d, &w);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCHITTEST, 0, At(d, (w.right - w.left) / 2, 8)), win::HTCAPTION);
  win::SendMessageW(d, win::WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(commands, std::vector<int>{win::IDCANCEL});
  EXPECT_EQ(skin::FindProvider(Fixed()), nullptr);
}

TEST_F(DialogTest, MessageBoxIsSkinnedAndPlacedWhereAsked) {
  StartDialogSkin();
  win::SetMessageBoxHook(nullptr);
  win::HWND box = nullptr;
  std::vector<rtl::String> handlers;
  win::RECT placed{};
  win::HWND timerWnd = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER || box) return;
    box = win::GetActiveWindow();
    if (TacProvider* p = skin::FindProvider(box)) {
      for (int i = 0; i < p->acSkinnedCtrls->Count(); ++i)
        handlers.push_back(static_cast<skin::TacMainWnd*>(p->acSkinnedCtrls->Items(i))->ClassName());
    }
    win::GetWindowRect(box, &placed);
    win::SendMessageW(win::GetDlgItem(box, win::IDOK), win::BM_CLICK, 0, 0);
  });
  win::SetTimer(timerWnd, 1, 10, nullptr);
  skin::MsgBoxPosX = 300;
  skin::MsgBoxPosY = 200;
  skin::acMsgBoxCentered = true;
  EXPECT_EQ(win::MessageBoxW(nullptr, u"Text", u"Title", win::MB_OK | win::MB_ICONINFORMATION), win::IDOK);
  skin::MsgBoxPosX = skin::MsgBoxPosY = -1;
  skin::acMsgBoxCentered = false;
  win::KillTimer(timerWnd, 1);
  forms::DeallocateHWnd(timerWnd);
  ASSERT_NE(box, nullptr);
  std::sort(handlers.begin(), handlers.end());
  EXPECT_EQ(handlers, (std::vector<rtl::String>{u"TacBtnWnd", u"TacIconWnd", u"TacStaticWnd"}));
  EXPECT_EQ((placed.left + placed.right) / 2, 300);
  EXPECT_EQ((placed.top + placed.bottom) / 2, 200);
}

TEST_F(DialogTest, PopupMenuWindowsGetTheMenuHandlerWhenPopupsAreSkinned) {
  StartDialogSkin();
  auto menuWindow = [] {
    return win::CreateWindowExW(win::WS_EX_TOOLWINDOW, win::MAKEINTATOM(32768), u"", win::WS_POPUP, 0, 0, 40, 40,
                                nullptr, nullptr, nullptr, nullptr);
  };
  win::HWND menu = menuWindow();
  ASSERT_EQ(skin::MenuWnds.size(), 1u);
  EXPECT_EQ(skin::MenuWnds[0]->CtrlHandle, menu);
  EXPECT_TRUE(skin::WndIsSkinned(menu));
  // The menu window takes its colours from the skin.
  ASSERT_NE(skin::MenuWnds[0]->SkinData, nullptr);
  EXPECT_FALSE(skin::MenuWnds[0]->SkinData->CustomColor());
  EXPECT_FALSE(skin::MenuWnds[0]->SkinData->CustomFont());
  win::DestroyWindow(menu);
  skin::FreeMenuWnds();
  // Not while popups keep the platform's look, nor on platform versions before 6.
  manager->SetSkinnedPopups(false);
  win::HWND plain = menuWindow();
  EXPECT_TRUE(skin::MenuWnds.empty());
  win::DestroyWindow(plain);
  manager->SetSkinnedPopups(true);
  const int version = skin::OSMajorVersion;
  skin::OSMajorVersion = 5;
  win::HWND old = menuWindow();
  EXPECT_TRUE(skin::MenuWnds.empty());
  win::DestroyWindow(old);
  skin::OSMajorVersion = version;
}

// A dialog procedure that keeps its window's own region.
win::INT_PTR CALLBACK_OwnRegion(win::HWND Wnd, win::UINT Msg, win::WPARAM W, win::LPARAM) {
  if (Msg == 0xBC4D && W == 0x41A2) {
    win::SetWindowLongPtrW(Wnd, win::DWLP_MSGRESULT, 0x41A2);
    return 1;
  }
  return Msg == win::WM_INITDIALOG;
}

TEST_F(DialogTest, AWindowAnsweringTheRegionQueryKeepsItsRegion) {
  StartDialogSkin();
  Template t(kFixed, u"Own region");
  win::HWND d = win::CreateDialogIndirectParamW(nullptr, t.get(), nullptr, CALLBACK_OwnRegion, 0);
  dialogs.push_back(d);
  ASSERT_NE(Handler(d), nullptr);
  win::ShowWindow(d, win::SW_SHOW);
  Pump();
  win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(win::GetWindowRgn(d, rgn), win::ERROR);
  win::DeleteObject(rgn);
}

TEST_F(DialogTest, ControlsPrintIntoABitmapAtTheirPlaces) {
  StartDialogSkin();
  Template t(kFixed, u"Print");
  t.Item(kEdit, win::WS_VISIBLE | win::WS_BORDER, 100);
  win::HWND d = NewDialog(t);
  TacProvider* p = skin::FindProvider(d);
  ASSERT_NE(p, nullptr);
  win::RECT c{};
  win::GetClientRect(d, &c);
  forms::TBitmap* bmp = skin::NewBitmap32(c.right, c.bottom);
  win::PatBlt(bmp->Canvas()->Handle(), 0, 0, c.right, c.bottom, win::BLACKNESS);
  p->PrintHwndControls(d, bmp->Canvas()->Handle());
  win::RECT e{};
  win::GetWindowRect(win::GetDlgItem(d, 100), &e);
  win::POINT at{e.right - 4, (e.top + e.bottom) / 2};
  win::ScreenToClient(d, &at);
  EXPECT_EQ(formtest::FormTest::Pixel(bmp, at.x, at.y), 0xFFFFFFu);          // the edit's white client area
  EXPECT_EQ(formtest::FormTest::Pixel(bmp, c.right - 2, c.bottom - 2), 0u);  // nothing painted beside it
  bmp->Free();
}

TEST_F(DialogTest, ExtendedBordersPutTheFrameOnABorderWindow) {
  StartDialogSkin("TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n");
  manager->SetExtendedBorders(true);
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->BorderForm, nullptr);
  ASSERT_NE(h->BorderForm->AForm, nullptr);
  const win::HWND border = h->BorderForm->AForm->Handle();
  EXPECT_TRUE(win::IsWindowVisible(border));
  win::RECT w{}, b{};
  win::GetWindowRect(d, &w);
  win::GetWindowRect(border, &b);
  EXPECT_LT(b.left, w.left);
  EXPECT_LT(b.top, w.top);
  EXPECT_GT(b.right, w.right);
  EXPECT_GT(b.bottom, w.bottom);
  // The taller caption of the skin, and an image as large as the border window.
  EXPECT_EQ(h->CaptionHeight(), 40);
  EXPECT_EQ(h->SkinData->FCacheBmp->Width(), b.right - b.left);
  // The dialog keeps only its client area; the frame is the border window's.
  win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(win::GetWindowRgn(d, rgn), win::ERROR);
  win::POINT c{0, 0};
  win::ClientToScreen(d, &c);
  EXPECT_TRUE(win::PtInRegion(rgn, c.x - w.left + 2, c.y - w.top + 2));
  EXPECT_FALSE(win::PtInRegion(rgn, 1, 1));
  win::DeleteObject(rgn);
  // The caption text is drawn opaque into the image the layered border window shows.
  forms::TBitmap* image = h->SkinData->FCacheBmp;
  bool opaqueText = false;
  for (int y = 0; y < 60 && !opaqueText; ++y)
    for (int x = 0; x < image->Width() / 2 && !opaqueText; ++x)
      opaqueText = skin::GetPixel32(image, x, y) == 0xFFFFFFFFu;
  EXPECT_TRUE(opaqueText);
  // The border window answers the caption's codes for the dialog.
  const skin::TRect close = h->ButtonClose.cpRect;
  forms::TMessage hit{win::WM_NCHITTEST, 0,
                      static_cast<win::LPARAM>(((b.top + (close.top + close.bottom) / 2) & 0xFFFF) << 16 |
                                               ((b.left + (close.left + close.right) / 2) & 0xFFFF)),
                      0};
  EXPECT_EQ(h->BorderForm->Ex_WMNCHitTest(hit), win::HTCLOSE);
  // Without extended borders the dialog draws its frame itself again once the skin is applied to it.
  manager->SetExtendedBorders(false);
  skin::SendSkinCommand(d, skin::skcSkinApplied, reinterpret_cast<win::LPARAM>(manager));
  Pump();
  EXPECT_EQ(h->BorderForm, nullptr);
  EXPECT_EQ(h->CaptionHeight(), win::GetSystemMetrics(win::SM_CYCAPTION));
}

// The images of the client's right corners were drawn where the client ended: a dialog whose client became smaller
// paints their places there again, even when its window (and image) kept its size.
// The cut-round corners of the dialog's frame show the shadow under the window: each takes the shadow template's
// own pixels at its place. A title with a border image of its own (here one without cut corners) decides for the
// top corners.
class CutCorners : public DialogTest, public testing::WithParamInterface<bool> {};

TEST_P(CutCorners, TheFramesCutCornersShowTheShadowTemplateAtTheirPlace) {
  const bool squareTitle = GetParam();
  StartDialogSkin("TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n" + formtest::kColumnsExBorder, "",
                  squareTitle ? "BORDERSMASK=^0000^0000^0016^0016^0003^0003^0003^0003^1^0^01\r\n" : "");
  manager->SetExtendedBorders(true);
  TacDialogWnd* h = Handler(Fixed());
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->BorderForm, nullptr);
  ASSERT_EQ(h->ShadowSize(), (skin::TRect{5, 3, 15, 3}));
  formtest::ExpectCornersShowTheColumnsTemplate(h->SkinData->FCacheBmp, h->ShadowSize(), !squareTitle);
}
INSTANTIATE_TEST_SUITE_P(Dialog, CutCorners, testing::Bool());

TEST_F(DialogTest, AShrunkClientOfADialogWithABorderWindowRepaintsItsRightCornerImages) {
  StartDialogSkin("TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n",
                  "IMGTOPRIGHT=@0000@0000@0020@0010@1@0\r\nIMGBTMRIGHT=@0000@0000@0012@0014@1@0\r\n");
  manager->SetExtendedBorders(true);
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->BorderForm, nullptr);
  win::RECT c{};
  win::GetClientRect(d, &c);
  const skin::TRect before{0, 0, c.right + 5, c.bottom + 5};  // the client was 5 pixels wider and higher
  h->FLastClientRect = before;
  win::ValidateRect(d, nullptr);
  win::SendMessageW(d, win::WM_SIZE, 0, static_cast<win::LPARAM>(c.bottom << 16 | c.right));
  win::HRGN update = win::CreateRectRgn(0, 0, 0, 0);
  win::GetUpdateRgn(d, update, win::FALSE);
  const skin::TacSkinData* sd = h->SkinData->CommonSkinData();
  const skin::TsGeneralData& g = sd->gd[static_cast<size_t>(h->SkinData->SkinIndex)];
  for (int index : {g.ImgTR, g.ImgBR}) {
    ASSERT_GE(index, 0);
    const skin::TsMaskData& m = sd->ma[static_cast<size_t>(index)];
    SCOPED_TRACE(m.Width);
    EXPECT_TRUE(win::PtInRegion(update, before.right - m.Width, before.bottom - m.Height));
    EXPECT_FALSE(win::PtInRegion(update, before.right - m.Width - 1, before.bottom - m.Height - 1));
  }
  win::DeleteObject(update);
  EXPECT_EQ(h->FLastClientRect, (skin::TRect{0, 0, c.right, c.bottom}));
}

// While a resized dialog's border window is fitted to the new size, the border window knows its owner is being
// resized (so it keeps its z-order and its region); not with a scroll bar shown.
TEST_F(DialogTest, ABorderWindowIsFittedToAResizedDialogAsItsOwnerIsResizing) {
  StartDialogSkin("TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n");
  manager->SetExtendedBorders(true);
  for (win::DWORD bars : {win::DWORD{0}, win::DWORD{win::WS_VSCROLL}}) {
    SCOPED_TRACE(bars);
    win::HWND d = NewDialog(Template(kFixed | bars, u"Resized"));
    TacDialogWnd* h = Handler(d);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->BorderForm && h->BorderForm->AForm);
    std::vector<std::uint32_t> seen;
    forms::TWndMethod old = h->BorderForm->AForm->WindowProc;
    h->BorderForm->AForm->WindowProc = [&](forms::TMessage& m) {
      if (m.Msg == win::WM_WINDOWPOSCHANGING) seen.push_back(h->FormState & skin::fsResizing);
      old(m);
    };
    win::RECT w{};
    win::GetWindowRect(d, &w);
    win::SetWindowPos(d, nullptr, 0, 0, w.right - w.left + 30, w.bottom - w.top + 20,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    h->BorderForm->AForm->WindowProc = old;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), bars ? 0u : skin::fsResizing);
    EXPECT_EQ(h->FormState & skin::fsResizing, 0u);
  }
}

// Glows of the dialog's controls live no longer than their skin data, which goes with the dialog.
TEST_F(DialogTest, ADestroyedDialogTakesEveryGlowWithIt) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  const int mask = h->SkinData->CommonSkinData()->gd[static_cast<size_t>(h->SkinData->SkinIndex)].BorderIndex;
  const int id = skin::ShowGlowByIndex(skin::TRect{10, 10, 60, 30}, mask, h->SkinData, d, 255, 0);
  ASSERT_GE(id, 0);
  const win::HWND glow = skin::GlowEffects[static_cast<size_t>(id)]->Wnd->Handle();
  win::DestroyWindow(d);
  skin::CleanProviderList();  // the handler goes with the ended window's provider
  for (skin::TacGlowEffect* e : skin::GlowEffects) EXPECT_EQ(e, nullptr);
  EXPECT_FALSE(win::IsWindow(glow));
}

TEST_F(DialogTest, CaptionTextFollowsTheWindowTextAndItsReadingOrder) {
  StartDialogSkin();
  win::HWND d = NewDialog(Template(kFixed, u"Ab"));
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  const int width = h->SkinData->FCacheBmp->Width();
  const int left = CaptionTextLeft(h);
  EXPECT_GE(left, 0);
  EXPECT_LT(left, width / 3);
  win::SetWindowTextW(d, u"");
  Pump();
  EXPECT_EQ(CaptionTextLeft(h), -1);
  // Right-to-left reading puts the text at the right end, before the buttons.
  win::HWND rtl = NewDialog(Template(kFixed, u"Ab", win::WS_EX_RTLREADING));
  TacDialogWnd* r = Handler(rtl);
  ASSERT_NE(r, nullptr);
  EXPECT_GT(CaptionTextLeft(r), width / 2);
  EXPECT_LT(CaptionTextLeft(r), r->ButtonClose.cpRect.left);
}

// A long caption ends, with its ellipsis, where the caption buttons begin: before the spacing that stands beside
// spaced buttons, right before buttons laid out side by side (a tool window's).
TEST_F(DialogTest, ALongCaptionEndsWhereTheButtonsBegin) {
  StartDialogSkin("TITLEHEIGHT=24\r\nBISPACE=20\r\n");
  const std::u16string text = u"A caption long enough to run on into the caption buttons of the dialog box";
  for (const bool tool : {false, true}) {
    SCOPED_TRACE(tool ? "tool window" : "dialog");
    win::HWND d = NewDialog(Template(kSizeable, text, tool ? win::WS_EX_TOOLWINDOW : 0));
    TacDialogWnd* h = Handler(d);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->ButtonsSpaced(), !tool);
    forms::TBitmap* image = h->SkinData->FCacheBmp;
    int buttonsLeft = image->Width(), widths = 0;
    for (const skin::TsCaptionButton* b : {&h->ButtonClose, &h->ButtonMax, &h->ButtonMin})
      if (b->cpState >= 0) {
        buttonsLeft = std::min<int>(buttonsLeft, b->cpRect.left);
        widths += b->cpRect.right - b->cpRect.left;
      }
    // The rightmost ink of the caption text.
    int textRight = -1;
    for (int x = 0; x < buttonsLeft + 60 && x < image->Width(); ++x)
      for (int y = h->FrameWidth(); y < h->CaptionBottom(); ++y)
        if (Pixel(image, x, y) == 0xFFFFFF) textRight = x;
    ASSERT_GT(textRight, 0);
    EXPECT_LT(textRight, buttonsLeft);
    if (tool) {
      EXPECT_LE(textRight, image->Width() - widths - 6);
      EXPECT_GT(textRight, image->Width() - widths - 6 - 20);
    }
  }
}

TEST_F(DialogTest, HoveredButtonFadesOrIsRepaintedInTheImage) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  const skin::TRect r = h->ButtonClose.cpRect;
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  forms::TBitmap* image = h->SkinData->FCacheBmp;
  ASSERT_EQ(Pixel(image, x, y), formtest::CloseGlyphColor(0));
  // With glowing the hot look fades in on a window of its own over the button.
  win::SendMessageW(d, win::WM_NCHITTEST, 0, Centre(d, r));
  ASSERT_NE(h->ButtonClose.cpTimer, nullptr);
  EXPECT_NE(h->ButtonClose.cpTimer->AForm, nullptr);
  EXPECT_EQ(Pixel(image, x, y), formtest::CloseGlyphColor(0));
  win::SendMessageW(d, win::WM_NCHITTEST, 0, At(d, 60, h->FrameWidth() + 4));
  // Without it the button is drawn hot into the image and copied to the window at once.
  manager->Effects()->SetAllowGlowing(false);
  h->KillAnimations();
  EXPECT_EQ(h->ButtonClose.cpTimer, nullptr);
  win::SendMessageW(d, win::WM_NCHITTEST, 0, Centre(d, r));
  EXPECT_EQ(h->ButtonClose.cpTimer, nullptr);
  EXPECT_EQ(Pixel(image, x, y), formtest::CloseGlyphColor(1));
  win::SendMessageW(d, win::WM_NCHITTEST, 0, At(d, 60, h->FrameWidth() + 4));
  EXPECT_EQ(Pixel(image, x, y), formtest::CloseGlyphColor(0));
}

TEST_F(DialogTest, RightClickOnTheCaptionDropsTheSystemMenuThere) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  win::HWND menu = nullptr;
  win::RECT shown{};
  win::HWND timerWnd = forms::AllocateHWnd([&](forms::TMessage& m) {
    if (m.Msg != win::WM_TIMER || menu) return;
    // The menu's window got the menu-window handler from the hook.
    if (!skin::MenuWnds.empty()) menu = skin::MenuWnds.back()->CtrlHandle;
    if (menu) win::GetWindowRect(menu, &shown);
    win::EndMenu();
  });
  win::SetTimer(timerWnd, 1, 10, nullptr);
  const win::LPARAM at = At(d, 60, h->FrameWidth() + 4);
  EXPECT_EQ(win::SendMessageW(d, win::WM_NCRBUTTONDOWN, win::HTCAPTION, at), 0);
  win::SendMessageW(d, win::WM_NCRBUTTONUP, win::HTCAPTION, at);
  win::KillTimer(timerWnd, 1);
  forms::DeallocateHWnd(timerWnd);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(shown.left, static_cast<short>(at & 0xFFFF));
  EXPECT_EQ(shown.top, static_cast<short>((at >> 16) & 0xFFFF));
  EXPECT_TRUE(commands.empty());
}

TEST_F(DialogTest, BroadcastsToSkinnedFormsReachVisibleDialogs) {
  StartDialogSkin();
  TacDialogWnd* shown = Handler(Fixed());
  TacDialogWnd* hidden = Handler(Fixed(false));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  hidden->SkinData->SetUpdating(false);
  shown->SkinData->SetUpdating(false);
  forms::TMessage m{skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcSetUpdating, 1), 0, 0};
  skin::BroadcastToSkinnedForms(m);
  EXPECT_TRUE(shown->SkinData->FUpdating);
  EXPECT_FALSE(hidden->SkinData->FUpdating);
}

TEST_F(DialogTest, CaptionDragBlendsTheDialogEvenCloseToOpaque) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  auto* blend = manager->AnimEffects()->BlendOnMoving();
  blend->SetActive(true);
  blend->BlendValue = 250;  // 5 below opaque: a thirtieth of it rounds to nothing
  win::RECT w{};
  win::GetWindowRect(d, &w);
  const int x0 = w.left + 60, y0 = w.top + h->FrameWidth() + 4;
  ASSERT_EQ(h->HitTest(x0, y0), win::HTNOWHERE);  // above the button row: the caption there blends as well
  int alphaDuringDrag = -1;
  bool movingDuringDrag = false;
  Drag(x0, y0, 40, 10, 100, 300, [&] {
    win::BYTE a = 0;
    win::DWORD flags = 0;
    if (win::GetLayeredWindowAttributes(d, nullptr, &a, &flags) && (flags & win::LWA_ALPHA)) alphaDuringDrag = a;
    movingDuringDrag = h->FormState & skin::fsBlendMoving;
  });
  EXPECT_TRUE(movingDuringDrag);
  EXPECT_LT(alphaDuringDrag, 255);
  EXPECT_GE(alphaDuringDrag, 250);
  EXPECT_EQ(h->FormState & skin::fsBlendMoving, 0u);
  EXPECT_FALSE(static_cast<std::uint32_t>(win::GetWindowLongW(d, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED);
  win::RECT moved{};
  win::GetWindowRect(d, &moved);
  EXPECT_EQ(moved.left, w.left + 40);
  EXPECT_EQ(moved.top, w.top + 10);
}

// What a dialog saw of its moves: the flags, when, and the opacity its border window showed meanwhile; and when
// its border window last took a place.
struct MoveSeen {
  win::UINT flags;
  std::uint64_t at;
  int borderAlpha;
};
std::vector<MoveSeen> movesSeen;
win::HWND seenBorder = nullptr;
std::uint64_t borderPlacedAt = 0;

int SurfaceAlpha(win::HWND Wnd) {
  auto state = display::Headless().State(win::DisplaySurfaceOf(Wnd));
  return state ? state->config.alpha : -1;
}

win::INT_PTR CALLBACK_MoveRecorder(win::HWND, win::UINT Msg, win::WPARAM, win::LPARAM L) {
  if (Msg == win::WM_INITDIALOG) return 1;
  const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(L);
  if (Msg == win::WM_WINDOWPOSCHANGED && pos && !(pos->flags & win::SWP_NOMOVE))
    movesSeen.push_back({pos->flags, rtl::clock::NowMs(), seenBorder ? SurfaceAlpha(seenBorder) : -1});
  return 0;
}

// With a border window it is the border window, carrying the whole dialog's picture, that fades and moves; the
// dialog waits unseen behind it. Dropped, the border window is opaque at once, the dialog goes to its place without
// a redraw of its own and is redrawn, and the border window is put behind it once that painting has settled.
TEST_F(DialogTest, CaptionDragWithABorderWindowFadesTheBorderWindowNotTheDialog) {
  StartDialogSkin("TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n");
  manager->SetExtendedBorders(true);
  auto* blend = manager->AnimEffects()->BlendOnMoving();
  blend->SetActive(true);
  blend->BlendValue = 150;
  win::HWND d = NewDialog(Template(kFixed, u"Fixed"), true, nullptr, CALLBACK_MoveRecorder);
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->BorderForm && h->BorderForm->AForm);
  const win::HWND border = h->BorderForm->AForm->Handle();
  seenBorder = border;
  movesSeen.clear();
  forms::TWndMethod own = h->BorderForm->AForm->WindowProc;
  h->BorderForm->AForm->WindowProc = [own](forms::TMessage& m) {
    if (m.Msg == win::WM_WINDOWPOSCHANGED) borderPlacedAt = rtl::clock::NowMs();
    own(m);
  };
  win::RECT b{};
  win::GetWindowRect(border, &b);
  // A point of the border window's caption that the border window takes.
  const int x = (b.left + b.right) / 2 - 20;
  const int y = BorderCaptionRow(h->BorderForm, x);
  ASSERT_LT(y, b.bottom);
  int dialogAlpha = -1, borderAlpha = -1;
  Drag(x, y, 40, 10, 100, 300, [&] {
    win::BYTE a = 0;
    win::DWORD flags = 0;
    if (win::GetLayeredWindowAttributes(d, nullptr, &a, &flags) && (flags & win::LWA_ALPHA)) dialogAlpha = a;
    borderAlpha = SurfaceAlpha(border);
  });
  seenBorder = nullptr;
  EXPECT_EQ(dialogAlpha, 0);
  EXPECT_LT(borderAlpha, 255);
  EXPECT_GE(borderAlpha, 150);
  win::RECT after{};
  win::GetWindowRect(border, &after);
  EXPECT_EQ(after.left, b.left + 40);
  EXPECT_EQ(after.top, b.top + 10);
  ASSERT_EQ(movesSeen.size(), 1u);
  EXPECT_EQ(movesSeen[0].borderAlpha, 255);
  EXPECT_EQ(movesSeen[0].flags & 0x7FF,
            win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOREDRAW | win::SWP_NOOWNERZORDER | win::SWP_NOSENDCHANGING);
  EXPECT_GE(borderPlacedAt, movesSeen[0].at + 40);
  EXPECT_FALSE(static_cast<std::uint32_t>(win::GetWindowLongW(d, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED);
  EXPECT_EQ(SurfaceAlpha(border), 255);
}

TEST_F(DialogTest, ShowAndHideAnimationsPlayOnACoverWithTheControls) {
  StartDialogSkin();
  auto* effects = manager->AnimEffects();
  effects->DialogShow()->SetTime(48);  // four frames
  effects->DialogShow()->SetMode(skin::TacAnimType::atFading);
  effects->DialogHide()->SetTime(48);
  effects->DialogHide()->SetMode(skin::TacAnimType::atFading);
  Template t(kFixed, u"Animated");
  t.Item(kEdit, win::WS_VISIBLE | win::WS_BORDER, 100);
  win::HWND d = NewDialog(t, false);
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  const std::uint64_t before = rtl::clock::NowMs();
  win::ShowWindow(d, win::SW_SHOW);
  EXPECT_GE(rtl::clock::NowMs() - before, 36u);  // the frames took their time
  Pump();
  EXPECT_TRUE(win::IsWindowVisible(d));
  EXPECT_FALSE(static_cast<std::uint32_t>(win::GetWindowLongW(d, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED);
  EXPECT_FALSE(skin::WindowAnimationActive);
  // The hide plays from a picture of the dialog with its edit, on a cover at the dialog's place.
  win::ShowWindow(d, win::SW_HIDE);
  skin::TacHideTimer* hide = skin::HideTimer();
  ASSERT_NE(hide, nullptr);
  ASSERT_NE(hide->Form, nullptr);
  ASSERT_NE(hide->SrcBmp, nullptr);
  win::RECT w{}, e{};
  win::GetWindowRect(d, &w);
  EXPECT_EQ(hide->Form->Left(), w.left);
  win::GetWindowRect(win::GetDlgItem(d, 100), &e);
  EXPECT_EQ(Pixel(hide->SrcBmp, e.right - w.left - 4, (e.top + e.bottom) / 2 - w.top), 0xFFFFFFu);
  RunFor(200);
  EXPECT_EQ(hide->Form, nullptr);
  // Shown again without animations, the dialog is opaque at once.
  effects->DialogShow()->SetTime(0);
  win::ShowWindow(d, win::SW_SHOW);
  Pump();
  EXPECT_FALSE(static_cast<std::uint32_t>(win::GetWindowLongW(d, win::GWL_EXSTYLE)) & win::WS_EX_LAYERED);
  effects->DialogHide()->SetTime(0);  // the dialog goes at the end of the test without a hide animation
}

TEST_F(DialogTest, ShellWindowsInsideDialogsGetContainerAndSearchHandlers) {
  StartDialogSkin();
  win::HWND d = NewDialog(Template(kSizeable, u"Shell"), false);
  TacProvider* p = skin::FindProvider(d);
  ASSERT_NE(p, nullptr);
  for (const char16_t* name : {u"msctls_progress32", u"DirectUIHWND"}) {
    win::WNDCLASSW wc{};
    wc.lpfnWndProc = win::DefWindowProcW;
    wc.lpszClassName = name;
    win::RegisterClassW(&wc);
  }
  auto child = [d](const char16_t* Class, int Height, bool Visible) {
    return win::CreateWindowExW(0, Class, u"", win::WS_CHILD | (Visible ? win::WS_VISIBLE : 0), 0, 0, 80, Height, d,
                                nullptr, nullptr, nullptr);
  };
  struct Row {
    win::HWND wnd;
    const char16_t* handler;
  };
  const Row rows[] = {{child(u"msctls_progress32", 20, true), u"TacContainerWnd"},
                      {child(u"msctls_progress32", 20, false), u""},
                      {child(u"DirectUIHWND", 24, true), u"TacSearchWnd"},
                      {child(u"DirectUIHWND", 30, true), u""}};
  win::ShowWindow(d, win::SW_SHOW);
  Pump();
  for (const Row& r : rows) {
    skin::TacMainWnd* found = nullptr;
    for (int i = 0; i < p->acSkinnedCtrls->Count(); ++i)
      if (auto* h = static_cast<skin::TacMainWnd*>(p->acSkinnedCtrls->Items(i)); h->CtrlHandle == r.wnd) found = h;
    EXPECT_EQ(found ? found->ClassName() : rtl::String(), r.handler);
  }
  win::DestroyWindow(d);
  for (const char16_t* name : {u"msctls_progress32", u"DirectUIHWND"}) win::UnregisterClassW(name, nullptr);
}

TEST_F(DialogTest, LibraryCommandsAnswerTheDialogsMeasuresAndBackground) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  auto command = [d](int Code, win::LPARAM L) { return skin::SendSkinCommand(d, Code, L); };
  win::RECT w{}, c{};
  win::GetWindowRect(d, &w);
  win::GetClientRect(d, &c);
  EXPECT_EQ(command(skin::skcGetFormMetric, 1), win::GetSystemMetrics(win::SM_CXFRAME));
  EXPECT_EQ(command(skin::skcGetFormMetric, 2), win::GetSystemMetrics(win::SM_CXFIXEDFRAME));
  EXPECT_EQ(command(skin::skcGetFormMetric, 0), ((w.right - w.left) - c.right) / 2);
  win::POINT origin{0, 0};
  win::ClientToScreen(d, &origin);
  const win::LRESULT offsets = command(skin::skcGetFormOffset, 0);
  EXPECT_EQ(offsets & 0xFFFF, origin.x - w.left);
  EXPECT_EQ((offsets >> 16) & 0xFFFF, origin.y - w.top);
  EXPECT_EQ(static_cast<std::uint32_t>(command(skin::skcGetBGColor, 0)),
            static_cast<std::uint32_t>(std::stoul(formtest::Bgr(kDialogColor))));
  // A child asking for the background under it gets the plain colour of the dialog's section.
  skin::TacBackgroundQuery q;
  q.R = skin::TRect{0, 0, 10, 10};
  command(skin::skcGetBackground, reinterpret_cast<win::LPARAM>(&q));
  EXPECT_EQ(q.AnswerType, 1);
  EXPECT_EQ(static_cast<std::uint32_t>(q.Color), static_cast<std::uint32_t>(std::stoul(formtest::Bgr(kDialogColor))));
}

// A see-through static in the client's corner shows the dialog's client there, not the frame and caption the
// dialog's image holds above and left of its client area (the image's border bands are read in the client's place).
TEST_F(DialogTest, AStaticInTheClientsCornerShowsTheClientNotTheFrame) {
  StartDialogSkin();
  win::HWND d = NewDialog(Template(kFixed, u"Corner").Item(kStatic, win::SS_LEFT | win::WS_VISIBLE, 100));
  TacProvider* p = skin::FindProvider(d);
  ASSERT_NE(p, nullptr);
  win::HWND c = win::GetDlgItem(d, 100);
  win::SetWindowTextW(c, u"");  // the background alone
  win::SetWindowPos(c, nullptr, 0, 0, 40, 20, win::SWP_NOZORDER);
  win::RedrawWindow(d, nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
  Pump();
  skin::TacMainWnd* h = nullptr;
  for (int i = 0; i < p->acSkinnedCtrls->Count(); ++i)
    if (auto* m = static_cast<skin::TacMainWnd*>(p->acSkinnedCtrls->Items(i)); m->CtrlHandle == c) h = m;
  ASSERT_NE(h, nullptr);
  forms::TBitmap* cache = h->SkinData->FCacheBmp;
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->Width(), 40);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(Pixel(cache, x, y), kDialogColor) << x << "," << y;
}

// The caption text glows in the title section's glow colour, unless text glow is off for the process (as it is
// under a 32-bit emulation layer without desktop composition).
TEST_F(DialogTest, CaptionGlowsUnlessTextGlowIsOff) {
  StartDialogSkin("TITLEHEIGHT=24\r\n", "", "GCOL=255\r\nGSIZE=4\r\nHGCOL=255\r\nHGSIZE=4\r\n");  // red
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  forms::TBitmap* image = h->SkinData->FCacheBmp;
  ASSERT_NE(image, nullptr);
  // The title and its white text are bluish: only the glow paints pixels more red than blue.
  auto reddish = [&] {
    int n = 0;
    for (int y = 0; y < h->OffsetY(); ++y)
      for (int x = 0; x < image->Width() / 2; ++x) {
        const std::uint32_t c = formtest::FormTest::Pixel(image, x, y);
        n += ((c >> 16) & 0xFF) > (c & 0xFF) + 0x20;
      }
    return n;
  };
  EXPECT_GT(reddish(), 0);
  const bool was = skin::GlowsDisabled;
  skin::GlowsDisabled = true;
  h->SkinData->SetBGChanged(true);
  h->PaintAll();
  EXPECT_EQ(reddish(), 0);
  skin::GlowsDisabled = was;
}

// A see-through dialog section answers its colour mixed with the owner's: a skinned form's, the standard face of an
// owner without skin; a dialog without owner answers the section's own colour.
TEST_F(DialogTest, SeeThroughDialogAnswersItsColourMixedWithItsOwners) {
  StartDialogSkin("TITLEHEIGHT=24\r\n", "TRANSPARENCY=50\r\n");
  forms::TForm* skinned = NewForm();
  skin::TsSkinProvider* provider = Attach(skinned);
  provider->SkinData()->SetCustomColor(true);
  skinned->SetColor(0x0000FF);  // red
  // A foreign window without skin.
  const win::HWND plain = win::CreateWindowExW(0, u"STATIC", u"", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 50,
                                               nullptr, nullptr, nullptr, nullptr);
  const std::uint32_t face = forms::ColorToRGB(forms::clBtnFace);
  auto mixed = [](std::uint32_t Bgr) {  // half the dialog's colour, half the owner's, as 0xRRGGBB
    const std::uint32_t rgb = ((Bgr & 0xFF) << 16) | (Bgr & 0xFF00) | ((Bgr >> 16) & 0xFF);
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) out |= ((((rgb >> shift) & 0xFF) + ((kDialogColor >> shift) & 0xFF)) / 2) << shift;
    return out;
  };
  struct Case {
    const char* name;
    win::HWND owner;
    std::uint32_t expected;  // 0xRRGGBB
  } cases[] = {{"no owner", nullptr, kDialogColor},
               {"skinned form", skinned->Handle(), mixed(0x0000FF)},
               {"window without skin", plain, mixed(face)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::HWND d = NewDialog(Template(kFixed, u"Fixed"), true, c.owner);
    ASSERT_NE(Handler(d), nullptr);
    const auto bgr = static_cast<std::uint32_t>(skin::SendSkinCommand(d, skin::skcGetBGColor, 0));
    const std::uint32_t got = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << std::hex << got << " for " << c.expected;
    win::DestroyWindow(d);  // only so many standard dialogs are skinned at once
  }
  win::DestroyWindow(plain);
}

// ---- Closing -------------------------------------------------------------------------------------------------------
struct ClosingSeen {
  skin::TacGlowForm* cover = nullptr;  // the dialog's cover while its procedure handles the command
  bool animClosing = false;
  bool coverVisible = false;
};
ClosingSeen closingSeen;
bool closeOnCancel = true;

// A modeless dialog that hides itself on Cancel (unless told to stay), noting what covered it meanwhile.
win::INT_PTR CALLBACK_Closer(win::HWND Dlg, win::UINT Msg, win::WPARAM W, win::LPARAM) {
  if (Msg == win::WM_INITDIALOG) return 1;
  if (Msg != win::WM_COMMAND) return 0;
  commands.push_back(static_cast<int>(W & 0xFFFF));
  if (TacProvider* p = skin::FindProvider(Dlg); p && p->ListSW) {
    closingSeen.cover = p->ListSW->CoverForm;
    closingSeen.animClosing = p->ListSW->AnimClosing;
    closingSeen.coverVisible = closingSeen.cover && win::IsWindowVisible(closingSeen.cover->Handle());
  }
  if (closeOnCancel) win::ShowWindow(Dlg, win::SW_HIDE);
  return 1;
}

TEST_F(DialogTest, CancelPutsASnapshotOverTheDialogThatItsHideAnimationPlaysAndFrees) {
  StartDialogSkin();
  auto* effects = manager->AnimEffects();
  effects->DialogShow()->SetTime(0);
  effects->DialogHide()->SetTime(48);  // four frames
  effects->DialogHide()->SetMode(skin::TacAnimType::atFading);
  struct Case {
    bool closes;
    win::WPARAM command;
  };
  for (const Case c : {Case{true, win::IDCANCEL}, Case{true, win::IDYES}, Case{false, win::IDCANCEL}}) {
    SCOPED_TRACE(static_cast<int>(c.command) * 10 + c.closes);
    closeOnCancel = c.closes;
    closingSeen = {};
    win::HWND d =
        win::CreateDialogIndirectParamW(nullptr, Template(kFixed, u"Closing").get(), nullptr, CALLBACK_Closer, 0);
    ASSERT_NE(d, nullptr);
    dialogs.push_back(d);
    win::ShowWindow(d, win::SW_SHOW);
    Pump();
    TacDialogWnd* h = Handler(d);
    ASSERT_NE(h, nullptr);
    win::RECT w{};
    win::GetWindowRect(d, &w);
    win::SendMessageW(d, win::WM_COMMAND, c.command, 0);
    // While the dialog's procedure ran, its last look stood over it.
    ASSERT_NE(closingSeen.cover, nullptr);
    EXPECT_TRUE(closingSeen.animClosing);
    EXPECT_TRUE(closingSeen.coverVisible);
    EXPECT_EQ(closingSeen.cover->Left(), w.left);
    EXPECT_EQ(closingSeen.cover->Top(), w.top);
    // The dialog no longer owns it: the hide animation took it over, or (the dialog stayed) it is gone.
    EXPECT_EQ(h->CoverForm, nullptr);
    EXPECT_FALSE(h->AnimClosing);
    skin::TacHideTimer* hide = skin::HideTimer();
    if (!c.closes) {
      EXPECT_TRUE(win::IsWindowVisible(d));
      EXPECT_TRUE(hide == nullptr || hide->Form == nullptr);
      continue;
    }
    ASSERT_NE(hide, nullptr);
    ASSERT_EQ(hide->Form, closingSeen.cover);
    const win::HWND cover = hide->Form->Handle();
    // It fades out on the clock, then it is freed.
    std::vector<int> alphas;
    for (int i = 0; i < 20 && hide->Form; ++i) {
      if (auto st = display::Headless().State(win::DisplaySurfaceOf(cover))) alphas.push_back(st->config.alpha);
      RunFor(12);
    }
    ASSERT_GE(alphas.size(), 2u);
    for (size_t i = 1; i < alphas.size(); ++i) EXPECT_LE(alphas[i], alphas[i - 1]) << i;
    EXPECT_LT(alphas.back(), alphas.front());
    EXPECT_EQ(hide->Form, nullptr);
    EXPECT_FALSE(win::IsWindow(cover));
  }
  // Without a hide animation nothing covers a closing dialog.
  effects->DialogHide()->SetTime(0);
  closeOnCancel = true;
  closingSeen = {};
  win::HWND d = win::CreateDialogIndirectParamW(nullptr, Template(kFixed, u"Plain").get(), nullptr, CALLBACK_Closer, 0);
  dialogs.push_back(d);
  win::ShowWindow(d, win::SW_SHOW);
  Pump();
  win::SendMessageW(d, win::WM_COMMAND, win::IDCANCEL, 0);
  EXPECT_EQ(closingSeen.cover, nullptr);
}

TEST_F(DialogTest, WindowIconIsOpaqueOnTheBorderWindowImage) {
  StartDialogSkin("TITLEHEIGHT=40\r\nBORDERWIDTH=10\r\n");
  manager->SetExtendedBorders(true);
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h->BorderForm, nullptr);
  // An icon of one colour drawn through its mask (its colour image has no alpha), given to the window after it
  // was skinned.
  constexpr std::uint32_t kIcon = 0x2050E0;
  forms::TBitmap* bmp = skin::NewBitmap32(16, 16);
  skin::FillColorRect(bmp, skin::TRect{0, 0, 16, 16}, 0xE05020, 0);  // a TColor: blue E0, green 50, red 20
  win::HICON icon = skin::BitmapToIcon(bmp);
  bmp->Free();
  win::SendMessageW(d, win::WM_SETICON, win::ICON_SMALL, reinterpret_cast<win::LPARAM>(icon));
  h->MakeTitleGlyph();
  ASSERT_NE(h->TitleGlyph, nullptr);
  h->SkinData->SetBGChanged(true);
  ASSERT_TRUE(h->PaintAll());
  forms::TBitmap* image = h->SkinData->FCacheBmp;
  const skin::TRect r = h->IconRect();
  const std::uint32_t centre = skin::GetPixel32(image, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(centre & 0xFFFFFF, kIcon);
  EXPECT_EQ(centre >> 24, 255u);  // seen on the layered border window
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ASSERT_EQ(skin::GetPixel32(image, x, y) >> 24, 255u) << x << "," << y;
  // The border window shows it.
  h->BorderForm->UpdateExBordersPos(true, 255);
  Pump();
  const win::HWND border = h->BorderForm->AForm->Handle();
  EXPECT_EQ(display::Headless().Pixel(win::DisplaySurfaceOf(border), (r.left + r.right) / 2, (r.top + r.bottom) / 2) &
                0xFFFFFF,
            kIcon);
  win::SendMessageW(d, win::WM_SETICON, win::ICON_SMALL, 0);
  win::DestroyIcon(icon);
}

TEST_F(DialogTest, FrameOfARightToLeftApplicationIsMirrored) {
  StartDialogSkin();
  win::HWND d = Fixed();
  TacDialogWnd* h = Handler(d);
  ASSERT_NE(h, nullptr);
  const skin::TRect close = h->ButtonClose.cpRect;
  const int y = (close.top + close.bottom) / 2;
  win::RECT w{};
  win::GetWindowRect(d, &w);
  const int W = w.right - w.left;
  auto shown = [&](int X) { return display::Headless().Pixel(win::DisplaySurfaceOf(d), X, y) & 0xFFFFFF; };
  const int x = (close.left + close.right) / 2;
  ASSERT_EQ(shown(x), formtest::CloseGlyphColor(0));
  forms::Application->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
  win::RedrawWindow(d, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
  Pump();
  const std::uint32_t mirrored = shown(W - 1 - x);
  // Its system menu reads right to left as well.
  win::HWND timerWnd = forms::AllocateHWnd([](forms::TMessage& m) {
    if (m.Msg == win::WM_TIMER) win::EndMenu();
  });
  win::SetTimer(timerWnd, 1, 10, nullptr);
  h->DropSysMenu(w.left + 20, w.top + 20);
  win::KillTimer(timerWnd, 1);
  forms::DeallocateHWnd(timerWnd);
  EXPECT_EQ(h->SystemMenu->BiDiMode(), forms::TBiDiMode::bdRightToLeft);
  forms::Application->SetBiDiMode(forms::TBiDiMode::bdLeftToRight);
  EXPECT_EQ(mirrored, formtest::CloseGlyphColor(0));  // the close button at the left end
  win::RedrawWindow(d, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
  Pump();
  EXPECT_EQ(shown(x), formtest::CloseGlyphColor(0));
}

}  // namespace
