// Dialogs and message boxes: templates, keyboard navigation (Tab, arrows, Enter, Esc, mnemonics), default buttons,
// modal loops with the owner disabled, and message boxes answered by the test hook and by keys.
#include "platform/win/dialog.h"

#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/win/menu.h"
#include "tests/platform/gdi/support/gdi_fixture.h"
#include "tests/platform/win/support/looktest.h"

using namespace win;

namespace {

// An in-memory DLGTEMPLATE (or DLGTEMPLATEEX) with its items, laid out as the platform defines them.
class Template {
 public:
  Template(DWORD style, const std::u16string& title, short cx, short cy, bool extended = false) : ex_(extended) {
    if (ex_) {
      w_.push_back(1);       // version
      w_.push_back(0xFFFF);  // signature
      Dword(0);              // help id
      Dword(0);              // extended style
      Dword(style | DS_SETFONT);
    } else {
      Dword(style | DS_SETFONT);
      Dword(0);
    }
    countAt_ = w_.size();
    w_.push_back(0);
    for (short v : {short(10), short(10), cx, cy}) w_.push_back(static_cast<WORD>(v));
    w_.push_back(0);  // menu
    w_.push_back(0);  // class
    Sz(title);
    w_.push_back(8);
    if (ex_) {
      w_.push_back(FW_NORMAL);
      w_.push_back(0);  // italic, charset
    }
    Sz(u"MS Shell Dlg");
  }
  // An item of a predefined class (atom) or of a class named in the template.
  Template& Item(WORD atom, const std::u16string& text, WORD id, DWORD style, short x, short y, short cx, short cy,
                 const std::u16string& className = {}) {
    if (w_.size() % 2) w_.push_back(0);  // DWORD alignment
    if (ex_) {
      Dword(0);  // help id
      Dword(0);
      Dword(style | WS_CHILD | WS_VISIBLE);
    } else {
      Dword(style | WS_CHILD | WS_VISIBLE);
      Dword(0);
    }
    for (short v : {x, y, cx, cy}) w_.push_back(static_cast<WORD>(v));
    if (ex_)
      Dword(id);
    else
      w_.push_back(id);
    if (className.empty()) {
      w_.push_back(0xFFFF);
      w_.push_back(atom);
    } else {
      Sz(className);
    }
    Sz(text);
    w_.push_back(0);  // no creation data
    ++w_[countAt_];
    return *this;
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(w_.data()); }

 private:
  void Dword(DWORD v) {
    w_.push_back(static_cast<WORD>(v));
    w_.push_back(static_cast<WORD>(v >> 16));
  }
  void Sz(const std::u16string& s) {
    for (char16_t c : s) w_.push_back(c);
    w_.push_back(0);
  }
  bool ex_;
  std::vector<WORD> w_;
  std::size_t countAt_ = 0;
};

constexpr WORD kButton = 0x80, kStatic = 0x82, kScrollBar = 0x84;

struct Log {
  std::vector<int> commands;
  LPARAM init = 0;
};
Log* gLog = nullptr;

INT_PTR Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    gLog->init = lp;
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    int id = LOWORD(static_cast<DWORD>(wp));
    gLog->commands.push_back(id);
    if (id == IDOK || id == IDCANCEL) EndDialog(dlg, id);
    return TRUE;
  }
  return FALSE;
}

class Dialogs : public wintest::LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    gLog = &log;
    owner = Top(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400);
    Pump();
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    SetBeepHook(nullptr);
    gLog = nullptr;
    LookTest::TearDown();
  }
  static Template Sample() {
    Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, u"Sample", 200, 100);
    t.Item(kStatic, u"&Name:", 20, SS_LEFT, 5, 5, 40, 8)
        .Item(kButton, u"&First", 10, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 20, 50, 14)
        .Item(kButton, u"Second", 11, BS_PUSHBUTTON | WS_TABSTOP, 60, 20, 50, 14)
        .Item(kScrollBar, u"", 30, WS_TABSTOP | WS_GROUP, 5, 40, 100, 10)
        .Item(kButton, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 80, 50, 14)
        .Item(kButton, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 60, 80, 50, 14);
    return t;
  }
  Log log;
  HWND owner = nullptr;
};

TEST_F(Dialogs, ModelessDialogFromATemplate) {
  Template t = Sample();
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), owner, Proc, 1234);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(log.init, 1234);
  WCHAR cls[16];
  GetClassNameW(dlg, cls, 16);
  EXPECT_EQ(std::u16string(cls), u"#32770");
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), owner);
  HWND first = GetDlgItem(dlg, 10), second = GetDlgItem(dlg, 11), ok = GetDlgItem(dlg, IDOK),
       cancel = GetDlgItem(dlg, IDCANCEL);
  ASSERT_TRUE(first && second && ok && cancel);
  EXPECT_EQ(GetDlgCtrlID(second), 11);
  EXPECT_EQ(GetFocus(), first);  // WM_INITDIALOG answered TRUE: the first tab stop
  // Dialog units follow the font: the controls keep the template's proportions.
  RECT a, b;
  GetWindowRect(first, &a);
  GetWindowRect(second, &b);
  EXPECT_GT(a.right - a.left, 50);
  EXPECT_NEAR(b.left - a.left, 55 * (a.right - a.left) / 50, 1);
  // Tab order, groups and wrapping.
  EXPECT_EQ(GetNextDlgTabItem(dlg, first, FALSE), second);
  EXPECT_EQ(GetNextDlgTabItem(dlg, cancel, FALSE), first);
  EXPECT_EQ(GetNextDlgTabItem(dlg, second, FALSE), GetDlgItem(dlg, 30));
  EXPECT_EQ(GetNextDlgTabItem(dlg, first, TRUE), cancel);
  EXPECT_EQ(GetNextDlgGroupItem(dlg, second, FALSE), first);
  EXPECT_EQ(GetNextDlgGroupItem(dlg, ok, FALSE), cancel);
  // Item text and messages.
  EXPECT_TRUE(SetDlgItemTextW(dlg, 20, u"&Label"));
  WCHAR buf[4];
  EXPECT_EQ(GetDlgItemTextW(dlg, 20, buf, 4), 3u);
  EXPECT_EQ(std::u16string(buf), u"&La");
  EXPECT_EQ(GetDlgItemTextW(dlg, 99, buf, 4), 0u);
  // The default look follows a focused push button; the default id stays the template's.
  auto isDefault = [](HWND b) { return (SendMessageW(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0; };
  EXPECT_TRUE(isDefault(first));
  EXPECT_FALSE(isDefault(ok));
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, DC_HASDEFID));
  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 20)), TRUE);
  EXPECT_TRUE(isDefault(ok));
  EXPECT_FALSE(isDefault(first));
  SendMessageW(dlg, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELPARAM(IDCANCEL, DC_HASDEFID));
  EXPECT_TRUE(isDefault(cancel));
  EXPECT_FALSE(isDefault(ok));
  DestroyWindow(dlg);
}

TEST_F(Dialogs, ExtendedTemplatesAndNamedClassesBuildTheSameDialog) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    Template t(WS_POPUP | WS_CAPTION | WS_VISIBLE, u"Ext", 120, 60, extended);
    t.Item(0, u"&Odd title", 1001, SS_LEFT, 4, 4, 60, 8, u"Static")
        .Item(kButton, u"Go", 0x7001, BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 30, 40, 14);
    HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), owner, Proc, 0);
    ASSERT_NE(dlg, nullptr);
    WCHAR buf[32];
    GetWindowTextW(dlg, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"Ext");
    GetDlgItemTextW(dlg, 1001, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"&Odd title");
    HWND go = GetDlgItem(dlg, 0x7001);
    ASSERT_NE(go, nullptr);
    GetClassNameW(go, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"Button");
    EXPECT_EQ(LOWORD(SendMessageW(dlg, DM_GETDEFID, 0, 0)), 0x7001);
    DestroyWindow(dlg);
  }
}

TEST_F(Dialogs, KeyboardNavigationInAModalDialog) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, unsigned>> keys;  // vk, modifiers
    std::vector<int> commands;
  };
  const unsigned shift = display::kShift;
  for (const Case& c : {
           Case{"enter on a focused push button", {{VK_RETURN, 0}, {VK_ESCAPE, 0}}, {10, IDCANCEL}},
           Case{"tab then enter", {{VK_TAB, 0}, {VK_RETURN, 0}, {VK_ESCAPE, 0}}, {11, IDCANCEL}},
           Case{"shift+tab wraps to the last", {{VK_TAB, shift}, {VK_RETURN, 0}}, {IDCANCEL}},
           Case{"arrows stay in the group",
                {{VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}, {VK_ESCAPE, 0}},
                {10, IDCANCEL}},
           Case{"enter elsewhere takes the default", {{VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}}, {IDOK}},
           Case{"a label's mnemonic focuses the next control",
                {{'N', 0}, {VK_TAB, 0}, {VK_RETURN, 0}, {VK_ESCAPE, 0}},
                {11, IDCANCEL}},
           Case{"mnemonic clicks", {{'F', 0}, {VK_ESCAPE, 0}}, {10, IDCANCEL}},
       }) {
    SCOPED_TRACE(c.name);
    Pump();  // what a previous case left over goes to the owner
    log.commands.clear();
    for (auto [vk, mods] : c.keys) Key(vk, mods, vk >= 'A' && vk <= 'Z' ? std::u16string(1, char16_t(vk + 32)) : u"");
    Template t = Sample();
    std::vector<WPARAM> enables;
    wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (h == owner && m == WM_ENABLE) enables.push_back(wp);
      return std::nullopt;
    });
    INT_PTR r = DialogBoxIndirectParamW(nullptr, t.get(), owner, Proc, 0);
    EXPECT_EQ(r, c.commands.back());
    EXPECT_EQ(log.commands, c.commands);
    EXPECT_EQ(enables, (std::vector<WPARAM>{FALSE, TRUE}));  // the owner is disabled while the dialog runs
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
  }
}

TEST_F(Dialogs, TheOwnerHearsWhenTheModalDialogWaits) {
  std::vector<LPARAM> idle;
  wintest::SetHandler([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (h == owner && m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX) {
      idle.push_back(lp);
      Key(VK_ESCAPE);  // the dialog is waiting: answer it
      return 0;
    }
    return std::nullopt;
  });
  Template t = Sample();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), owner, Proc, 0), IDCANCEL);
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(idle[0])));  // the dialog, gone now
}

TEST_F(Dialogs, MessageBoxAnsweredByTheTestHook) {
  std::vector<MessageBoxRequest> seen;
  std::vector<UINT> beeps;
  SetBeepHook([&](UINT type) { beeps.push_back(type); });
  SetMessageBoxHook([&](const MessageBoxRequest& r) {
    seen.push_back(r);
    return IDNO;
  });
  EXPECT_EQ(MessageBoxW(owner, u"Delete the site?", u"Console", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"plain", nullptr, MB_OK), IDNO);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].owner, owner);
  EXPECT_EQ(seen[0].text, u"Delete the site?");
  EXPECT_EQ(seen[0].caption, u"Console");
  EXPECT_EQ(seen[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(seen[1].caption, u"Ошибка");  // the platform's caption when none is given
  EXPECT_EQ(beeps, std::vector<UINT>{MB_ICONQUESTION});
  EXPECT_EQ(MessageBoxW(owner, u"x", u"y", 0x7), 0);  // an unknown button set fails
}

struct BoxView {
  std::u16string cls, caption;
  std::vector<std::u16string> texts;
  bool closeGrayed = false;
};
BoxView* gView = nullptr;

LRESULT CbtHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && gView && gView->cls.empty()) {
    HWND box = reinterpret_cast<HWND>(wp);
    WCHAR buf[64];
    GetClassNameW(box, buf, 64);
    gView->cls = buf;
    GetWindowTextW(box, buf, 64);
    gView->caption = buf;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      GetWindowTextW(c, buf, 64);
      gView->texts.push_back(buf);
    }
    gView->closeGrayed = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(Dialogs, MessageBoxAnsweredByKeys) {
  struct Case {
    UINT style;
    std::vector<std::pair<int, std::u16string>> keys;
    int want;
    std::vector<std::u16string> buttons;
  };
  for (const Case& c : {
           Case{MB_YESNO | MB_ICONWARNING, {{VK_RETURN, u""}}, IDYES, {u"&Да", u"&Нет"}},
           Case{MB_YESNO | MB_DEFBUTTON2, {{VK_RETURN, u""}}, IDNO, {u"&Да", u"&Нет"}},
           Case{MB_YESNO, {{VK_ESCAPE, u""}, {'L', u"д"}}, IDYES, {u"&Да", u"&Нет"}},  // Esc is ignored without Cancel
           Case{MB_OK, {{VK_ESCAPE, u""}}, IDOK, {u"ОК"}},
           Case{MB_OKCANCEL, {{VK_ESCAPE, u""}}, IDCANCEL, {u"ОК", u"Отмена"}},
           Case{MB_YESNOCANCEL, {{'Y', u"н"}}, IDNO, {u"&Да", u"&Нет", u"Отмена"}},
           Case{MB_ABORTRETRYIGNORE,
                {{VK_TAB, u""}, {VK_RETURN, u""}},
                IDRETRY,
                {u"&Прервать", u"П&овторить", u"Пр&опустить"}},
           Case{MB_CANCELTRYCONTINUE | MB_DEFBUTTON3,
                {{VK_SPACE, u" "}},
                IDCONTINUE,
                {u"Отмена", u"&Повторить", u"&Продолжить"}},
           Case{MB_RETRYCANCEL, {{VK_RIGHT, u""}, {VK_RETURN, u""}}, IDCANCEL, {u"П&овторить", u"Отмена"}},
       }) {
    SCOPED_TRACE(c.style);
    BoxView view;
    gView = &view;
    HHOOK hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
    for (auto& [vk, text] : c.keys) Key(vk, 0, text);
    EXPECT_EQ(MessageBoxW(owner, u"Line one of the text.\nLine two.", u"Caption", c.style), c.want);
    UnhookWindowsHookEx(hook);
    gView = nullptr;
    EXPECT_EQ(view.cls, u"#32770");
    EXPECT_EQ(view.caption, u"Caption");
    std::vector<std::u16string> buttons;
    for (auto& t : view.texts)
      if (std::find(c.buttons.begin(), c.buttons.end(), t) != c.buttons.end()) buttons.push_back(t);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_NE(std::find(view.texts.begin(), view.texts.end(), u"Line one of the text.\nLine two."), view.texts.end());
    bool hasCancel = std::find(c.buttons.begin(), c.buttons.end(), u"Отмена") != c.buttons.end();
    EXPECT_EQ(view.closeGrayed, !hasCancel && c.buttons.size() > 1);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

// A box's measures as it comes to the screen: window, client, the message's right edge.
struct BoxSize {
  RECT window{}, client{};
  int textRight = 0;
};
BoxSize* gSize = nullptr;

LRESULT MeasureBox(int code, WPARAM wp, LPARAM lp) {
  HWND box = reinterpret_cast<HWND>(wp);
  WCHAR cls[16] = {};
  if (code == HCBT_ACTIVATE && gSize && GetClassNameW(box, cls, 16) && std::u16string(cls) == u"#32770") {
    GetWindowRect(box, &gSize->window);
    GetClientRect(box, &gSize->client);
    RECT t{};
    GetWindowRect(GetDlgItem(box, 0xFFFF), &t);
    POINT p{t.right, 0};
    ScreenToClient(box, &p);
    gSize->textRight = p.x;
    gSize = nullptr;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The caption shows whole between the frame and the close button, up to two thirds of the screen; the message
// keeps its margin.
TEST_F(Dialogs, MessageBoxIsAsWideAsItsCaption) {
  NONCLIENTMETRICSW ncm;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  HFONT font = CreateFontIndirectW(&ncm.lfCaptionFont);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  const int cap = GetSystemMetrics(SM_CXSCREEN) * 2 / 3;
  const std::u16string captions[] = {u"Test of the console - 0.54", u"Тест ЛТР40 - 0.54", std::u16string(200, u'W')};
  for (const std::u16string& caption : captions) {
    SCOPED_TRACE(std::string(caption.begin(), caption.begin() + std::min<std::size_t>(caption.size(), 20)));
    SIZE ext{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &ext);
    BoxSize size;
    gSize = &size;
    HHOOK hook = SetWindowsHookExW(WH_CBT, MeasureBox, nullptr, GetCurrentThreadId());
    EXPECT_EQ(MessageBoxW(owner, u"No port", caption.c_str(), MB_OK), IDOK);
    UnhookWindowsHookEx(hook);
    ASSERT_EQ(gSize, nullptr) << "the box was seen";
    const int width = size.window.right - size.window.left;
    const int frame = (width - size.client.right) / 2;
    const int captionRoom = width - 2 * frame - GetSystemMetrics(SM_CXSIZE) - 4;
    if (ext.cx + 2 * frame + GetSystemMetrics(SM_CXSIZE) + 4 <= cap)
      EXPECT_GE(captionRoom, ext.cx);
    else
      EXPECT_EQ(width, cap);
    EXPECT_GE(size.client.right - size.textRight, 11);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
}

// Where a box's parts came to be laid out, in its client area.
struct BoxLayout {
  RECT client{}, icon{}, text{}, ok{};
  int fontHeight = 0, iconSide = 0;
};
BoxLayout* gLayout = nullptr;

RECT ChildRect(HWND box, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(box, id), &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(box, &a);
  ScreenToClient(box, &b);
  return {a.x, a.y, b.x, b.y};
}

LRESULT LayOutBox(int code, WPARAM wp, LPARAM lp) {
  HWND box = reinterpret_cast<HWND>(wp);
  WCHAR cls[16] = {};
  if (code == HCBT_ACTIVATE && gLayout && GetClassNameW(box, cls, 16) && std::u16string(cls) == u"#32770") {
    GetClientRect(box, &gLayout->client);
    gLayout->icon = ChildRect(box, 20);
    gLayout->text = ChildRect(box, 0xFFFF);
    gLayout->ok = ChildRect(box, IDOK);
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(box, 0xFFFF), WM_GETFONT, 0, 0)), sizeof lf, &lf);
    gLayout->fontHeight = lf.lfHeight;
    ICONINFO info{};
    if (GetIconInfo(reinterpret_cast<HICON>(SendDlgItemMessageW(box, 20, STM_GETICON, 0, 0)), &info)) {
      BITMAP bm{};
      GetObjectW(info.hbmColor, sizeof bm, &bm);
      gLayout->iconSide = bm.bmWidth;
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    gLayout = nullptr;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// A box is laid out at the screen's density: its font, margins, icon and button are as much larger as the screen
// is denser, and its message ends a margin short of its right edge.
TEST_F(Dialogs, MessageBoxIsLaidOutAtTheScreensDensity) {
  struct Row {
    int ppi, font, margin, icon, buttonW, buttonH;
  };
  for (const Row& r : {Row{96, -12, 11, 32, 75, 23}, Row{120, -15, 14, 40, 94, 29}, Row{144, -18, 17, 48, 113, 35},
                       Row{192, -24, 22, 64, 150, 46}}) {
    SCOPED_TRACE(r.ppi);
    gdi::SetDesktopPpi(r.ppi);
    BoxLayout box;
    gLayout = &box;
    HHOOK hook = SetWindowsHookExW(WH_CBT, LayOutBox, nullptr, GetCurrentThreadId());
    EXPECT_EQ(MessageBoxW(owner, u"Порт занят другой программой.", u"ltr40", MB_OK | MB_ICONERROR), IDOK);
    UnhookWindowsHookEx(hook);
    ASSERT_EQ(gLayout, nullptr) << "the box was seen";
    EXPECT_EQ(box.fontHeight, r.font);
    EXPECT_EQ(box.icon, (RECT{r.margin, r.margin, r.margin + r.icon, r.margin + r.icon}));
    EXPECT_EQ(box.iconSide, r.icon);
    EXPECT_EQ(box.text.left, r.margin + r.icon + r.margin);
    EXPECT_LE(box.text.right, box.client.right - r.margin);
    EXPECT_EQ(box.ok.right - box.ok.left, r.buttonW);
    EXPECT_EQ(box.ok.bottom - box.ok.top, r.buttonH);
    EXPECT_EQ(box.ok.bottom, box.client.bottom - r.margin);
    EXPECT_EQ(box.ok.top, std::max(box.icon.bottom, box.text.bottom) + r.margin);
    EXPECT_LE(std::abs(box.ok.left - (box.client.right - box.ok.right)), 1) << "the button is centred";
  }
  gdi::SetDesktopPpi(0);
}

std::vector<DWORD_PTR>* gHelped = nullptr;
void HelpCallback(HELPINFO* info) { gHelped->push_back(info->dwContextId); }

LRESULT PressHelp(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE) PostMessageW(reinterpret_cast<HWND>(wp), WM_COMMAND, IDHELP, 0);
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(Dialogs, MessageBoxHelpButtonCallsTheCallbackAndStaysOpen) {
  std::vector<DWORD_PTR> helped;
  gHelped = &helped;
  HHOOK hook = SetWindowsHookExW(WH_CBT, PressHelp, nullptr, GetCurrentThreadId());
  Key(VK_RETURN);  // after the help request: the default button answers
  MSGBOXPARAMSW p;
  p.hwndOwner = owner;
  p.lpszText = u"text";
  p.lpszCaption = u"caption";
  p.dwStyle = MB_OK | MB_HELP;
  p.dwContextHelpId = 4711;
  p.lpfnMsgBoxCallback = HelpCallback;
  EXPECT_EQ(MessageBoxIndirectW(&p), IDOK);
  UnhookWindowsHookEx(hook);
  gHelped = nullptr;
  EXPECT_EQ(helped, std::vector<DWORD_PTR>{4711});
}

}  // namespace

namespace {

// A screen pixel as a COLORREF.
COLORREF ScreenColor(display::HeadlessBackend& screen, display::SurfaceId id, int x, int y) {
  std::uint32_t p = screen.Pixel(id, x, y);
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace

TEST_F(Dialogs, ButtonClassChecksAndPaintsByStyle) {
  std::vector<int> clicked;
  wintest::SetHandler([&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_COMMAND && HIWORD(static_cast<DWORD>(wp)) == BN_CLICKED)
      clicked.push_back(LOWORD(static_cast<DWORD>(wp)));
    return std::nullopt;
  });
  HWND top = Top(u"buttons", WS_POPUP | WS_VISIBLE, 50, 50, 300, 240);
  auto make = [&](DWORD style, int y, int h, int id) {
    return CreateWindowExW(0, u"Button", u"Choice", WS_CHILD | WS_VISIBLE | style, 10, y, 120, h, top,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  };
  HWND check = make(BS_AUTOCHECKBOX | WS_GROUP, 10, 20, 101), three = make(BS_AUTO3STATE | WS_GROUP, 35, 20, 102);
  HWND r1 = make(BS_AUTORADIOBUTTON | WS_GROUP, 60, 20, 103), r2 = make(BS_AUTORADIOBUTTON, 85, 20, 104);
  HWND group = make(BS_GROUPBOX | WS_GROUP, 110, 60, 105);
  HWND r3 = make(BS_AUTORADIOBUTTON, 180, 20, 106);  // in the group box's group, not in r1's
  HWND push = make(BS_PUSHBUTTON | WS_GROUP, 205, 20, 107);

  std::vector<LRESULT> checks;
  for (int i = 0; i < 2; ++i) {
    SendMessageW(check, BM_CLICK, 0, 0);
    checks.push_back(SendMessageW(check, BM_GETCHECK, 0, 0));
  }
  for (int i = 0; i < 3; ++i) {
    SendMessageW(three, BM_CLICK, 0, 0);
    checks.push_back(SendMessageW(three, BM_GETCHECK, 0, 0));
  }
  EXPECT_EQ(checks, (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
  SendMessageW(r3, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(r2, BM_CLICK, 0, 0);
  SendMessageW(r1, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(r3, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group keeps its choice";
  SendMessageW(push, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(clicked, (std::vector<int>{101, 101, 102, 102, 102, 104, 103, 107}));
  EXPECT_EQ(SendMessageW(r1, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON, DLGC_RADIOBUTTON);
  EXPECT_EQ(SendMessageW(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  EXPECT_EQ(SendMessageW(group, WM_NCHITTEST, 0, MAKELPARAM(70, 190)), HTTRANSPARENT);

  // Painted as what they are, not as push buttons: the check box's empty white box, r1's dot, the group's etched
  // left edge.
  Pump();
  UpdateWindow(top);
  const display::SurfaceId id = SurfaceOf(top);
  EXPECT_EQ(ScreenColor(screen(), id, 10 + 5, 10 + 3 + 5), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ScreenColor(screen(), id, 10 + 6, 60 + 3 + 6), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(ScreenColor(screen(), id, 10, 150), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(ScreenColor(screen(), id, 11, 150), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(ScreenColor(screen(), id, 20, 215), GetSysColor(COLOR_BTNFACE)) << "the push button still is one";
}

// A check box and its caption are as much larger as the desktop is denser, so the box matches the caption's text.
TEST(CheckButtonLook, BoxAndGapFollowTheDensity) {
  for (const auto& [ppi, side, gap] : {std::tuple{96, 13, 4}, {144, 20, 6}, {192, 26, 8}}) {
    SCOPED_TRACE(ppi);
    gdi::SetDesktopPpi(ppi);
    gdi_test::Canvas32 cv(120, 40);
    const std::uint32_t back = 0x00123456;
    cv.fill(back);
    CheckButtonLook look;
    look.check = BST_CHECKED;
    DrawCheckButton(cv.dc, RECT{0, 0, 120, 40}, u"W", look);
    // The box: from the first column of its outer shadow edge to the last of its highlight edge.
    const std::uint32_t shadow = gdi::PixelFromColor(GetSysColor(COLOR_BTNSHADOW));
    const std::uint32_t light = gdi::PixelFromColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    const int top = (40 - side) / 2;
    EXPECT_EQ(cv.at(0, top), shadow);
    EXPECT_EQ(cv.at(side - 1, top + side - 1), light);
    EXPECT_NE(cv.at(side, top + side - 1), light);
    EXPECT_NE(cv.at(side - 1, top + side), light);
    // The tick's stroke grows with the box: 3 pixels thick in 13 at the box's middle column.
    int tick = 0;
    for (int y = top; y < top + side; ++y) tick += cv.at(side / 2, y) == 0 ? 1 : 0;
    EXPECT_GE(tick, side * 3 / 13);
    // The caption starts no nearer the box than the gap.
    for (int x = side; x < side + gap; ++x)
      for (int y = 0; y < 40; ++y) ASSERT_EQ(cv.at(x, y), back) << x << "," << y;
  }
  gdi::SetDesktopPpi(0);
}

// The focus shows on a check box or radio button with a caption round the caption, and on one without a caption
// round its box, also where the control is no larger than the box.
TEST(CheckButtonLook, TheFocusShowsWithOrWithoutACaption) {
  const struct {
    const char16_t* text;
    bool radio;
    int width, height;
  } cases[] = {{u"W", false, 120, 40}, {u"", false, 17, 17}, {u"", true, 17, 17}, {u"", false, 13, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.text[0] ? " with a caption" : " without a caption"));
    std::vector<std::uint32_t> faces[2];
    for (bool focused : {false, true}) {
      gdi_test::Canvas32 cv(c.width, c.height);
      cv.fill(0x00C0C0C0);
      CheckButtonLook look;
      look.radio = c.radio;
      look.focused = focused;
      DrawCheckButton(cv.dc, RECT{0, 0, c.width, c.height}, c.text, look);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) faces[focused].push_back(cv.at(x, y));
    }
    EXPECT_NE(faces[0], faces[1]) << "the focus does not show";
  }
}

TEST_F(Dialogs, BitmapStaticKeepsAndPaintsItsImage) {
  HWND top = Top(u"pictures", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100);
  HWND pic = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, 40, 40, top, nullptr,
                             nullptr, nullptr);
  const std::vector<std::uint32_t> red(8 * 8, 0x00FF0000);
  HBITMAP bmp = CreateBitmap(8, 8, 1, 32, red.data());
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bmp));
  EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, 99, 0), 0);  // unknown kinds are refused
  Pump();
  UpdateWindow(top);
  const display::SurfaceId id = SurfaceOf(top);
  EXPECT_EQ(ScreenColor(screen(), id, 10 + 4, 10 + 4), RGB(255, 0, 0));
  EXPECT_NE(ScreenColor(screen(), id, 10 + 20, 10 + 20), RGB(255, 0, 0));
  DestroyWindow(pic);
  DeleteObject(bmp);
}
