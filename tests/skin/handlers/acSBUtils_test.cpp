// The window-handler base: attaching in front of a raw window's procedure and of a control's WindowProc, the
// messages it keeps from the window, the command answers, the WM_DESTROY order, detaching under a later
// procedure, and a handler freed while its own window procedure runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/objinstance.h"
#include "platform/rtl/strings.h"
#include "platform/win/host.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/handlers/acScrollBar.h"
#include "tests/skin/engine/support/formprovider.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

namespace {

constexpr UINT kUpdateUIState = 0x0128;
constexpr UINT kFreeHandlerMsg = win::WM_USER + 5, kThrowMsg = win::WM_USER + 6, kAnswerMsg = win::WM_USER + 7;

// What the raw window's own procedure saw, and what it answers to WM_DESTROY.
struct RawLog {
  std::vector<UINT> msgs;
  std::vector<WPARAM> wparams;
  LRESULT destroyAnswer = 0;
  TacMainWnd* freeOnMessage = nullptr;  // freed by the window's own procedure on kFreeHandlerMsg
};
RawLog gRaw;

LRESULT RawProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  gRaw.msgs.push_back(m);
  gRaw.wparams.push_back(w);
  if (m == win::WM_DESTROY) return gRaw.destroyAnswer;
  if (m == kFreeHandlerMsg) {
    FreeWndHandler(gRaw.freeOnMessage);
    return 11;
  }
  if (m == kThrowMsg) throw std::runtime_error("fault of the window's own procedure");
  if (m == kAnswerMsg) return 42;
  return win::DefWindowProcW(h, m, w, l);
}

// A procedure installed over the handler later by someone else; it passes everything to what it replaced.
win::WNDPROC gLaterPrev = nullptr;
int gLaterCalls = 0;
LRESULT LaterProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  ++gLaterCalls;
  return win::CallWindowProcW(gLaterPrev, h, m, w, l);
}

int gProbesFreed = 0;
class ProbeWnd : public TacMainWnd {
 public:
  ~ProbeWnd() override { ++gProbesFreed; }
};

// A windowed control that records what reaches its own window method.
class RecordingControl : public forms::TWinControl {
 public:
  explicit RecordingControl(rtl::TComponent* AOwner) : forms::TWinControl(AOwner) {}
  void WndProc(forms::TMessage& Message) override {
    seen.push_back(Message.Msg);
    forms::TWinControl::WndProc(Message);
  }
  std::vector<UINT> seen;
};

bool Saw(const std::vector<UINT>& v, UINT m) { return std::find(v.begin(), v.end(), m) != v.end(); }

// The visual-style library's entry point as this test gives it to the module table: it records each window that
// gets its visual styles back (nil names).
std::vector<HWND> gStylesBack;
win::LONG RecordSetWindowTheme(HWND h, const char16_t* App, const char16_t*) {
  if (!App) gStylesBack.push_back(h);
  return 0;
}

// A form's skin provider as far as the handler base sees it; whether it draws the form's frame is set by the test.
class FrameProvider : public rtl::TComponent, public testskin::PlainFormProvider {
 public:
  explicit FrameProvider(forms::TCustomForm* AForm) : rtl::TComponent(nullptr), testskin::PlainFormProvider(AForm) {}
  bool DrawsNonClientArea() const override { return draws; }
  bool draws = true;
};

class HandlerBaseTest : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    gRaw = RawLog{};
    gLaterCalls = 0;
    gProbesFreed = 0;
    static bool registered = false;
    if (!registered) {
      win::WNDCLASSEXW wc;
      wc.lpfnWndProc = &RawProc;
      wc.lpszClassName = u"HandlerTestRaw";
      wc.hbrBackground = win::GetSysColorBrush(win::COLOR_WINDOW);
      ASSERT_NE(win::RegisterClassExW(&wc), 0);
      registered = true;
    }
    form = new forms::TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->HandleNeeded();
    raw = win::CreateWindowExW(0, u"HandlerTestRaw", u"raw", win::WS_CHILD | win::WS_VISIBLE, 10, 10, 80, 40,
                               form->Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    instancesBefore = forms::ObjectInstancesInUse();
  }
  void TearDown() override {
    if (win::IsWindow(raw)) win::DestroyWindow(raw);
    managertest::ManagerTest::TearDown();
  }
  void ActivateSkin() {
    manager = NewManagerWith(testskin::StandardSkin());
    ASSERT_TRUE(manager->IsActive());
  }
  ProbeWnd* AttachRaw() {
    TacSkinParams p;
    return NewWndHandler<ProbeWnd>(raw, nullptr, manager, p, false);
  }
  win::WNDPROC ProcOf(HWND h) { return reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtrW(h, win::GWLP_WNDPROC)); }
  LRESULT Command(HWND h, int code, LPARAM l = 0) { return win::SendMessageW(h, SM_ALPHACMD, AlphaCmdWParam(code), l); }

  forms::TForm* form = nullptr;
  TsSkinManager* manager = nullptr;
  HWND raw = nullptr;
  int instancesBefore = 0;
};

TEST_F(HandlerBaseTest, RawModeStandsInFrontOfTheProcedureAndDetachPutsItBack) {
  ActivateSkin();
  ProbeWnd* h = AttachRaw();
  EXPECT_EQ(ProcOf(raw), h->WndProcInstance());
  EXPECT_NE(GetWndCommonData(raw), nullptr);                // "ACSDATA" names the handler's own data
  EXPECT_EQ(win::SendMessageW(raw, kAnswerMsg, 0, 0), 42);  // ordinary messages reach the window's procedure
  EXPECT_TRUE(Saw(gRaw.msgs, kAnswerMsg));

  TacMainWnd* v = h;
  DetachWndHandler(raw, true, false, v);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(gProbesFreed, 1);
  EXPECT_EQ(ProcOf(raw), &RawProc);
  EXPECT_EQ(GetWndCommonData(raw), nullptr);
  EXPECT_EQ(forms::ObjectInstancesInUse(), instancesBefore);
}

TEST_F(HandlerBaseTest, CommandAnswersOfEveryHandler) {
  ActivateSkin();
  ProbeWnd* h = AttachRaw();
  EXPECT_EQ(Command(raw, skcIsSkinned), 1);
  EXPECT_EQ(Command(raw, skcGetHandler), reinterpret_cast<LRESULT>(static_cast<TacMainWnd*>(h)));
  EXPECT_EQ(Command(raw, skcGetSkinData), reinterpret_cast<LRESULT>(h->SkinData));
  EXPECT_EQ(GetWndHandler(raw), nullptr);  // only the scroll-window family carries "ACSBSC"

  // Setting the section: without a name nothing changes and the answer is 0.
  const String before = h->SkinData->SkinSection();
  EXPECT_EQ(Command(raw, skcSetSection, 0), 0);
  EXPECT_EQ(h->SkinData->SkinSection(), before);
  String edit = u"Edit";
  EXPECT_EQ(Command(raw, skcSetSection, reinterpret_cast<LPARAM>(&edit)), 1);
  EXPECT_EQ(h->SkinData->SkinSection(), u"EDIT");
  EXPECT_GE(h->SkinData->SkinIndex, 0);

  // None of these reached the window's own procedure.
  EXPECT_FALSE(Saw(gRaw.msgs, SM_ALPHACMD));
  // Skin applied by another manager: passed on unchanged.
  TsSkinManager* other = NewManager();
  Command(raw, skcSkinApplied, reinterpret_cast<LPARAM>(other));
  ASSERT_TRUE(Saw(gRaw.msgs, SM_ALPHACMD));
  EXPECT_EQ(gRaw.wparams[gRaw.msgs.size() - 1], AlphaCmdWParam(skcSkinApplied));
  TacMainWnd* v = h;
  DetachWndHandler(raw, true, false, v);
}

TEST_F(HandlerBaseTest, MessagesKeptFromTheWindow) {
  ActivateSkin();
  ProbeWnd* h = AttachRaw();
  win::SendMessageW(raw, kUpdateUIState, 0, 0);
  EXPECT_FALSE(Saw(gRaw.msgs, kUpdateUIState));
  // WM_PRINT paints through WM_PAINT with the print DC in WParam.
  const WPARAM dc = 0x1234;
  win::SendMessageW(raw, win::WM_PRINT, dc, 0);
  EXPECT_FALSE(Saw(gRaw.msgs, win::WM_PRINT));
  ASSERT_TRUE(Saw(gRaw.msgs, win::WM_PAINT));
  EXPECT_EQ(gRaw.wparams.back(), dc);
  TacMainWnd* v = h;
  DetachWndHandler(raw, true, false, v);
}

TEST_F(HandlerBaseTest, WithoutAnActiveSkinEveryCommandGoesToTheWindow) {
  manager = NewManager();  // no skin loaded
  ProbeWnd* h = AttachRaw();
  EXPECT_EQ(Command(raw, skcIsSkinned), 0);  // the window's own answer
  EXPECT_EQ(Command(raw, skcGetHandler), 0);
  EXPECT_EQ(std::count(gRaw.msgs.begin(), gRaw.msgs.end(), SM_ALPHACMD), 2);
  TacMainWnd* v = h;
  DetachWndHandler(raw, true, false, v);
}

TEST_F(HandlerBaseTest, DestroyOfARawWindowRunsItsOwnProcedureFirst) {
  ActivateSkin();
  struct Case {
    LRESULT own;
    bool detached;
  };
  for (const Case c : {Case{0, true}, Case{5, false}}) {
    SCOPED_TRACE(c.own);
    gRaw.destroyAnswer = c.own;
    gRaw.msgs.clear();
    ProbeWnd* h = AttachRaw();
    EXPECT_EQ(win::SendMessageW(raw, win::WM_DESTROY, 0, 0), 1);  // what the sender sees
    EXPECT_EQ(std::count(gRaw.msgs.begin(), gRaw.msgs.end(), win::WM_DESTROY), 1);
    EXPECT_EQ(h->Destroyed, c.detached);
    EXPECT_EQ(ProcOf(raw) == &RawProc, c.detached);
    TacMainWnd* v = h;
    DetachWndHandler(raw, true, false, v);
    EXPECT_EQ(ProcOf(raw), &RawProc);
  }
}

TEST_F(HandlerBaseTest, ARawWindowDestroyedUnderTheHandlerLeavesItDetachedAndFreeable) {
  ActivateSkin();
  ProbeWnd* h = AttachRaw();
  win::DestroyWindow(raw);
  EXPECT_TRUE(h->Destroyed);
  EXPECT_EQ(std::count(gRaw.msgs.begin(), gRaw.msgs.end(), win::WM_DESTROY), 1);
  EXPECT_TRUE(Saw(gRaw.msgs, win::WM_NCDESTROY));
  EXPECT_EQ(forms::ObjectInstancesInUse(), instancesBefore);
  FreeWndHandler(h);  // its creator frees it later
  EXPECT_EQ(gProbesFreed, 1);
}

TEST_F(HandlerBaseTest, ALaterProcedureIsLeftInPlaceAndKeepsWorkingAfterTheHandlerIsFreed) {
  ActivateSkin();
  for (bool scrollFamily : {false, true}) {
    SCOPED_TRACE(scrollFamily);
    if (!win::IsWindow(raw))
      raw = win::CreateWindowExW(0, u"HandlerTestRaw", u"raw", win::WS_CHILD | win::WS_VISIBLE, 10, 10, 80, 40,
                                 form->Handle(), nullptr, nullptr, nullptr);
    gLaterCalls = 0;
    TacSkinParams p;
    TacMainWnd* h = scrollFamily
                        ? static_cast<TacMainWnd*>(NewWndHandler<TacScrollWnd>(raw, nullptr, manager, p, false))
                        : NewWndHandler<ProbeWnd>(raw, nullptr, manager, p, false);
    gLaterPrev = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtrW(raw, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&LaterProc)));
    EXPECT_EQ(gLaterPrev, h->WndProcInstance());
    if (scrollFamily)
      DetachScrollWndHandler(raw, true, false, h);
    else
      DetachWndHandler(raw, true, false, h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ProcOf(raw), &LaterProc);
    // The later procedure still chains through what it saved, which now leads to the window's own procedure.
    gRaw.msgs.clear();
    EXPECT_EQ(win::SendMessageW(raw, kAnswerMsg, 0, 0), 42);
    EXPECT_EQ(gLaterCalls, 1);
    EXPECT_TRUE(Saw(gRaw.msgs, kAnswerMsg));
    // The pass-on goes with the window.
    win::DestroyWindow(raw);
    EXPECT_EQ(forms::ObjectInstancesInUse(), instancesBefore);
  }
}

TEST_F(HandlerBaseTest, TheWindowClassGetsItsOwnBrushBack) {
  ActivateSkin();
  ProbeWnd* h = AttachRaw();
  const auto brush = [&] { return reinterpret_cast<win::HBRUSH>(win::GetClassLongPtrW(raw, win::GCLP_HBRBACKGROUND)); };
  h->SetSkinParams();
  EXPECT_EQ(brush(), manager->Brushes[static_cast<size_t>(TacPaletteColors::pcMainColor)]);
  TacMainWnd* v = h;
  DetachWndHandler(raw, true, false, v);
  EXPECT_EQ(brush(), win::GetSysColorBrush(win::COLOR_WINDOW));
}

TEST_F(HandlerBaseTest, HandlerFreedWhileItsProcedureRunsGoesWhenTheCallReturns) {
  ActivateSkin();
  gRaw.freeOnMessage = AttachRaw();
  EXPECT_EQ(win::SendMessageW(raw, kFreeHandlerMsg, 0, 0), 11);
  EXPECT_EQ(gProbesFreed, 1);
  EXPECT_EQ(gRaw.freeOnMessage, nullptr);
  EXPECT_EQ(ProcOf(raw), &RawProc);
  EXPECT_EQ(GetWndCommonData(raw), nullptr);
  EXPECT_EQ(forms::ObjectInstancesInUse(), instancesBefore);
}

TEST_F(HandlerBaseTest, FaultsOfTheWindowsOwnProcedureAreSwallowed) {
  ActivateSkin();
  ProbeWnd* h = AttachRaw();
  LRESULT r = -1;
  EXPECT_NO_THROW(r = win::SendMessageW(raw, kThrowMsg, 0, 0));
  EXPECT_EQ(r, 0);
  TacMainWnd* v = h;
  DetachWndHandler(raw, true, false, v);
}

TEST_F(HandlerBaseTest, FreedWithoutManagerTheWindowGetsItsProcedureBack) {
  // A handler without a skin manager undoes nothing of the look, but must not leave the window calling it.
  TacSkinParams p;
  auto* h = NewWndHandler<ProbeWnd>(raw, nullptr, nullptr, p, false);
  EXPECT_EQ(ProcOf(raw), h->WndProcInstance());
  FreeWndHandler(h);
  EXPECT_EQ(ProcOf(raw), &RawProc);
  EXPECT_EQ(GetWndCommonData(raw), nullptr);
  gRaw.msgs.clear();
  EXPECT_EQ(win::SendMessageW(raw, kAnswerMsg, 0, 0), 42);
}

TEST_F(HandlerBaseTest, ControlModeReplacesWindowProcAndDetachRestoresIt) {
  ActivateSkin();
  auto* c = new RecordingControl(form);
  c->SetParent(form);
  c->SetBounds(100, 10, 60, 30);
  c->HandleNeeded();
  TacSkinParams p;
  p.Control = c;
  ProbeWnd* h = NewWndHandler<ProbeWnd>(c->Handle(), nullptr, manager, p, false);
  EXPECT_TRUE(c->ControlStyle().Contains(forms::TControlStyleFlag::csOpaque));

  c->seen.clear();
  EXPECT_EQ(c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetHandler), 0),
            reinterpret_cast<LRESULT>(static_cast<TacMainWnd*>(h)));
  c->Perform(kUpdateUIState, 0, 0);
  c->Perform(win::WM_USER + 9, 0, 0);
  EXPECT_FALSE(Saw(c->seen, SM_ALPHACMD));
  EXPECT_FALSE(Saw(c->seen, kUpdateUIState));
  EXPECT_TRUE(Saw(c->seen, win::WM_USER + 9));
  // Direct delivery through the skin data reaches the handler too.
  EXPECT_EQ(SendMessageDirect(c->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);

  TacMainWnd* v = h;
  DetachWndHandler(c->Handle(), true, false, v);
  c->seen.clear();
  c->Perform(kUpdateUIState, 0, 0);
  EXPECT_TRUE(Saw(c->seen, kUpdateUIState));
}

TEST_F(HandlerBaseTest, DestroyOfAControlDetachesFirstThenTheControlHandlesIt) {
  ActivateSkin();
  auto* c = new RecordingControl(form);
  c->SetParent(form);
  c->SetBounds(100, 10, 60, 30);
  c->HandleNeeded();
  TacSkinParams p;
  p.Control = c;
  ProbeWnd* h = NewWndHandler<ProbeWnd>(c->Handle(), nullptr, manager, p, false);
  c->seen.clear();
  EXPECT_EQ(c->Perform(win::WM_DESTROY, 0, 0), 1);
  EXPECT_TRUE(h->Destroyed);
  EXPECT_TRUE(Saw(c->seen, win::WM_DESTROY));  // sent again to the window after detaching
  FreeWndHandler(h);
  EXPECT_EQ(gProbesFreed, 1);
}

// A handler of a provider's form gives the form its visual styles back when it goes only while the provider draws
// the form's frame; the manager's option of the same name does not decide it.
TEST_F(HandlerBaseTest, AProvidersHandlerGivesTheStylesBackOnlyWhileTheProviderDrawsTheFrame) {
  ActivateSkin();
  win::RegisterEntryPoint("UXTHEME.DLL", "SetWindowTheme", reinterpret_cast<win::FARPROC>(&RecordSetWindowTheme));
  BindHandlerEntryPoints();
  ASSERT_TRUE(acThemeLibLoaded);
  ASSERT_NE(acSetWindowTheme, nullptr);
  struct Case {
    bool providerDraws, managerOption, stylesBack;
  };
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.providerDraws << c.managerOption);
    FrameProvider provider(form);
    provider.draws = c.providerDraws;
    manager->Options()->SetDrawNonClientArea(c.managerOption);
    TsCommonData data(nullptr, true);
    data.SetOwnerObject(&provider);
    data.FSWHandle = form->Handle();
    TacSkinParams p;
    auto* h = NewWndHandler<ProbeWnd>(form->Handle(), &data, manager, p, false);
    gStylesBack.clear();
    FreeWndHandler(h);
    data.RemoveCommonProp();
    EXPECT_EQ(gStylesBack, c.stylesBack ? std::vector<HWND>{form->Handle()} : std::vector<HWND>{});
  }
  manager->Options()->SetDrawNonClientArea(true);
  acSetWindowTheme = nullptr;  // the other tests run without the visual-style library
  acThemeLibLoaded = false;
}

}  // namespace
