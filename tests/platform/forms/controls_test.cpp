// Controls, forms, the application loop and timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/forms/forms.h"
#include "platform/forms/lists.h"  // with menus.h: both use the owner-draw state set
#include "platform/forms/menus.h"
#include "platform/forms/timer.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/scopeexit.h"
#include "tests/platform/forms/support/formstest.h"

using namespace forms;

namespace {

class FormsCore : public formstest::FormsTest {};

// Records the CM_ notifications a control's WindowProc sees (kept in the chain: the previous proc still runs).
// The record is shared with the watching procedures: the controls may outlive the trace (the fixture frees
// forms left over by a test).
struct CmTrace {
  using Seen = std::vector<std::pair<TControl*, win::UINT>>;
  std::shared_ptr<Seen> log = std::make_shared<Seen>();
  Seen& seen = *log;
  void Watch(TControl* c) {
    TWndMethod old = c->WindowProc;
    c->WindowProc = [log = log, c, old](TMessage& m) {
      if (m.Msg >= CM_BASE && m.Msg < CN_BASE) log->emplace_back(c, m.Msg);
      if (m.Msg == win::WM_SETTEXT) log->emplace_back(c, m.Msg);
      old(m);
    };
  }
};

class Watcher : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TComponent*> removed;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove) removed.push_back(AComponent);
  }
};

class Panel : public TWinControl {
 public:
  explicit Panel(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleFlag::csAcceptsControls});
  }
};

// A minimal push button: focusable, clicks on Enter when it is the default, on Esc when it is the cancel button.
class TestButton : public TWinControl {
 public:
  TestButton(TComponent* owner, TWinControl* parent) : TWinControl(owner) {
    SetParent(parent);
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
  }
  bool is_default = false, is_cancel = false;
  int clicks = 0;
  TModalResult result = mrNone;
  std::u16string chars;  // characters that reached the window's own procedure
  void Click() override {
    ++clicks;
    if (result != mrNone)
      if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(result);
    TWinControl::Click();
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_DIALOGKEY &&
        ((m.WParam == win::VK_RETURN && is_default) || (m.WParam == win::VK_ESCAPE && is_cancel))) {
      Click();
      m.Result = 1;
      return;
    }
    TWinControl::Dispatch(m);
  }
  void DefaultHandler(TMessage& m) override {
    if (m.Msg == win::WM_CHAR) chars += static_cast<char16_t>(m.WParam);
    TWinControl::DefaultHandler(m);
  }
};

TEST_F(FormsCore, OwnerFreesOwnedAndParentFreesChildrenWithNotifications) {
  auto* form = new TForm(nullptr);
  auto* owned = new Panel(form);
  owned->SetParent(form);
  auto* orphan = new Panel(nullptr);  // no owner: freed as a child of its parent
  orphan->SetParent(owned);
  Watcher watcher(nullptr);
  owned->FreeNotification(&watcher);
  orphan->FreeNotification(&watcher);
  form->Show();
  ASSERT_TRUE(orphan->HandleAllocated());
  win::HWND orphan_wnd = orphan->Handle();

  form->Free();
  EXPECT_EQ(watcher.removed.size(), 2u);
  EXPECT_FALSE(win::IsWindow(orphan_wnd));
  EXPECT_EQ(Screen->FormCount(), 0);
}

// Each way a child is laid out needs of its parent's area what it is placed by. A child's least size here is that of
// the block it holds; with a strip along the top and one along the left beside it, the parent laid out at the least
// content size it measures cuts no child (each lies in its parent, none over another), and a pixel narrower or
// lower cuts one.
TEST_F(FormsCore, AtTheMeasuredLeastContentSizeNoChildIsCutAndAPixelLessCutsOne) {
  const TAnchors leftRight{TAnchorKind::akLeft, TAnchorKind::akRight, TAnchorKind::akTop};
  struct Case {
    const char* name;
    TAlign align;
    TAnchors anchors;
    TRect start;  // in a parent 200 by 100
    TSize block, least;
  } cases[] = {
      {"client", TAlign::alClient, {}, {0, 0, 5, 5}, {40, 30}, {15 + 40, 10 + 30}},
      {"bottom", TAlign::alBottom, {}, {0, 0, 5, 12}, {50, 12}, {50, 10 + 20 + 12}},
      {"right", TAlign::alRight, {}, {0, 0, 25, 5}, {25, 35}, {15 + 25, 10 + 35}},
      {"by hand", TAlign::alNone, {}, {30, 40, 50, 50}, {20, 10}, {50, 50}},
      {"both sides", TAlign::alNone, leftRight, {20, 40, 190, 50}, {60, 10}, {20 + 60 + 10, 50}},
      {"by the handler", TAlign::alCustom, {}, {0, 0, 30, 12}, {30, 12}, {15 + 8 + 30, 10 + 20}},
  };
  const auto put = [](TWinControl* parent, TRect bounds, TAlign align, TSize block) {
    auto* c = new Panel(parent);
    c->SetParent(parent);
    c->SetBoundsRect(bounds);
    c->SetAlign(align);
    auto* inner = new Panel(c);
    inner->SetParent(c);
    inner->SetBounds(0, 0, block.cx, block.cy);
    return c;
  };
  const auto cut = [](TWinControl* host) {
    std::vector<TWinControl*> all{host};
    for (std::size_t i = 0; i < all.size(); ++i) {
      const TRect area = all[i]->ClientRect();
      for (int k = 0; k < all[i]->ControlCount(); ++k) {
        TControl* c = all[i]->Controls(k);
        if (c->Left() < area.left || c->Top() < area.top || c->Left() + c->Width() > area.right ||
            c->Top() + c->Height() > area.bottom)
          return true;
        for (int j = 0; j < k; ++j) {
          const TRect a = c->BoundsRect(), b = all[i]->Controls(j)->BoundsRect();
          if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return true;
        }
        all.push_back(static_cast<TWinControl*>(c));
      }
    }
    return false;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Panel host(nullptr);
    host.SetBounds(0, 0, 200, 100);
    host.OnAlignPosition = [](TWinControl*, TControl*, int& l, int& t, int&, int&, TRect& area) {
      l = area.left + 8;
      t = area.top + 4;
    };
    put(&host, {0, 0, 5, 10}, TAlign::alTop, {30, 10});
    put(&host, {0, 0, 15, 5}, TAlign::alLeft, {15, 20});
    TControl* c = put(&host, k.start, k.align, k.block);
    if (!k.anchors.Empty()) c->SetAnchors(k.anchors);
    const TSize least = host.LeastContentSize();
    EXPECT_EQ(least.cx, k.least.cx);
    EXPECT_EQ(least.cy, k.least.cy);
    host.SetBounds(0, 0, least.cx, least.cy);
    EXPECT_FALSE(cut(&host)) << "at the least";
    host.SetBounds(0, 0, least.cx - 1, least.cy);
    EXPECT_TRUE(cut(&host)) << "a pixel narrower";
    host.SetBounds(0, 0, least.cx, least.cy - 1);
    EXPECT_TRUE(cut(&host)) << "a pixel lower";
  }
}

TEST_F(FormsCore, AlignLaysOutInThePlatformOrder) {
  Panel host(nullptr);
  host.SetBounds(0, 0, 200, 100);
  struct Case {
    TAlign align;
    TRect start, expected;
  } cases[] = {
      {TAlign::alClient, {5, 5, 10, 10}, {30, 10, 160, 80}},
      {TAlign::alTop, {0, 0, 50, 10}, {0, 0, 200, 10}},
      {TAlign::alBottom, {0, 0, 50, 20}, {0, 80, 200, 100}},
      {TAlign::alLeft, {0, 0, 30, 5}, {0, 10, 30, 80}},
      {TAlign::alRight, {0, 0, 40, 5}, {160, 10, 200, 80}},
      {TAlign::alNone, {7, 8, 9, 10}, {7, 8, 9, 10}},
      // Placed by the parent's handler: here at the right end of the area the strips left.
      {TAlign::alCustom, {0, 0, 20, 5}, {140, 10, 160, 15}},
  };
  host.OnAlignPosition = [](TWinControl*, TControl*, int& l, int& t, int& w, int&, TRect& area) {
    l = area.right - w;
    t = area.top;
  };
  std::vector<TControl*> controls;
  host.DisableAlign();
  for (auto& c : cases) {
    auto* ctl = new Panel(&host);
    ctl->SetBoundsRect(c.start);
    ctl->SetAlign(c.align);
    ctl->SetParent(&host);
    controls.push_back(ctl);
  }
  EXPECT_EQ(controls[0]->Left(), 5) << "aligned while alignment was disabled";
  host.EnableAlign();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TRect r = controls[i]->BoundsRect();
    EXPECT_EQ(r.left, cases[i].expected.left) << i;
    EXPECT_EQ(r.top, cases[i].expected.top) << i;
    EXPECT_EQ(r.right, cases[i].expected.right) << i;
    EXPECT_EQ(r.bottom, cases[i].expected.bottom) << i;
  }
  // Resizing the container realigns (and fires OnResize); a hidden control gives its strip back.
  int resized = 0;
  host.OnResize = [&](TObject*) { ++resized; };
  host.SetBounds(0, 0, 300, 100);
  host.SetBounds(5, 5, 300, 100);  // a move alone is no resize
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(controls[0]->Width(), 300 - 30 - 40);
  EXPECT_EQ(controls[6]->Left(), 300 - 40 - 20) << "the handler does not place its control at every layout";
  controls[1]->SetVisible(false);
  EXPECT_EQ(controls[0]->Top(), 0);
  EXPECT_EQ(controls[3]->Top(), 0);
}

// Two panels on a host: one anchored to its top right corner, one to all its edges.
struct Anchored {
  Panel *right, *stretch;
};
Anchored PutAnchored(Panel& host, TRect right, TRect stretch) {
  Anchored a{new Panel(&host), new Panel(&host)};
  a.right->SetParent(&host);
  a.right->SetBounds(right.left, right.top, right.right - right.left, right.bottom - right.top);
  a.right->SetAnchors({TAnchorKind::akTop, TAnchorKind::akRight});
  a.stretch->SetParent(&host);
  a.stretch->SetBounds(stretch.left, stretch.top, stretch.right - stretch.left, stretch.bottom - stretch.top);
  a.stretch->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
  return a;
}

TEST_F(FormsCore, AnchorsFollowTheParentsSize) {
  Panel host(nullptr);
  host.SetBounds(0, 0, 200, 100);
  const auto [right, stretch] = PutAnchored(host, {150, 10, 190, 30}, {10, 40, 110, 90});
  host.SetBounds(0, 0, 260, 130);
  EXPECT_EQ(right->Left(), 210);
  EXPECT_EQ(right->Width(), 40);
  EXPECT_EQ(stretch->Width(), 160);
  EXPECT_EQ(stretch->Height(), 80);
  // Constraints clamp what the anchors ask for.
  stretch->Constraints()->SetMaxWidth(170);
  host.SetBounds(0, 0, 400, 130);
  EXPECT_EQ(stretch->Width(), 170);
  stretch->SetWidth(5);
  stretch->Constraints()->SetMinWidth(20);
  EXPECT_EQ(stretch->Width(), 20) << "a new limit applies at once";
}

// A parent scaled to a denser desktop scales its anchored children with it: each keeps its scaled margins to the
// parent's edges, and follows the parent's size from there.
TEST_F(FormsCore, AnchorsKeepTheirScaledMarginsWhenTheParentScales) {
  for (const int ppi : {120, 144, 192}) {
    SCOPED_TRACE(ppi);
    auto at = [ppi](int length) { return MulDiv(length, ppi, 96); };
    Panel host(nullptr);
    host.SetBounds(0, 0, 640, 480);
    const auto [right, stretch] = PutAnchored(host, {532, 6, 632, 33}, {8, 40, 632, 472});
    host.ChangeScale(ppi, 96);
    EXPECT_EQ(stretch->BoundsRect(), (TRect{at(8), at(40), at(632), at(472)}));
    EXPECT_EQ(right->Left(), at(532));
    host.SetBounds(0, 0, at(640) + 50, at(480) + 30);
    EXPECT_EQ(stretch->BoundsRect(), (TRect{at(8), at(40), at(632) + 50, at(472) + 30}));
    EXPECT_EQ(right->Left(), at(532) + 50);
  }
}

TEST_F(FormsCore, NotificationsOnVisibleEnabledFontAndText) {
  auto* form = new TForm(nullptr);
  auto* box = new Panel(form);
  box->SetParent(form);
  auto* child = new Panel(form);
  child->SetParent(box);
  CmTrace t;
  t.Watch(box);
  t.Watch(child);
  using Seen = std::vector<std::pair<TControl*, win::UINT>>;

  box->Font()->SetSize(14);
  EXPECT_EQ(t.seen, (Seen{{box, CM_FONTCHANGED}, {child, CM_PARENTFONTCHANGED}, {child, CM_FONTCHANGED}}));
  EXPECT_EQ(child->Font()->Size(), 14);
  EXPECT_TRUE(child->ParentFont()) << "a font taken from the parent keeps the link";
  t.seen.clear();

  box->SetText(u"Group");
  box->SetText(u"Group");  // unchanged: no notification
  EXPECT_EQ(t.seen, (Seen{{box, win::WM_SETTEXT}, {box, CM_TEXTCHANGED}}));
  t.seen.clear();

  // The children hear of it and their windows follow, so that they paint disabled; their own Enabled stays.
  box->SetEnabled(false);
  EXPECT_EQ(t.seen, (Seen{{box, CM_ENABLEDCHANGED}, {child, CM_ENABLEDCHANGED}}));
  EXPECT_FALSE(child->IsEnabledInParents());
  EXPECT_TRUE(child->Enabled());
  EXPECT_FALSE(win::IsWindowEnabled(child->Handle()));
  box->SetEnabled(true);
  EXPECT_TRUE(win::IsWindowEnabled(child->Handle()));
  child->SetEnabled(false);
  box->SetEnabled(false);
  box->SetEnabled(true);
  EXPECT_FALSE(win::IsWindowEnabled(child->Handle())) << "a child disabled of its own stays disabled";
  child->SetEnabled(true);
  box->SetEnabled(false);
  auto* late = new Panel(form);  // its window is made inside the disabled box
  late->SetParent(box);
  EXPECT_FALSE(win::IsWindowEnabled(late->Handle()));
  box->SetEnabled(true);
  EXPECT_TRUE(win::IsWindowEnabled(late->Handle()));
  box->SetEnabled(false);
  t.seen.clear();

  form->Show();
  t.seen.clear();
  box->SetVisible(false);
  ASSERT_FALSE(t.seen.empty());
  EXPECT_EQ(t.seen.front(), (std::pair<TControl*, win::UINT>{box, CM_VISIBLECHANGED}));
  EXPECT_NE(std::find(t.seen.begin(), t.seen.end(), std::pair<TControl*, win::UINT>{box, CM_SHOWINGCHANGED}),
            t.seen.end());
  EXPECT_FALSE(win::IsWindowVisible(box->Handle()));

  child->SetColor(clRed);
  box->SetColor(clBlue);
  EXPECT_EQ(child->Color(), clRed) << "a control with its own colour keeps it";
}

// A window control measures and draws with its font from the moment its window exists, also a control that takes
// its parent's font and never asked for the font's handle (an edit on a form with a larger font).
TEST_F(FormsCore, EveryWindowControlGetsItsFontWithItsWindow) {
  auto* form = new TForm(nullptr);
  form->Font()->SetName(u"Verdana");
  form->Font()->SetHeight(-15);
  for (bool parentFont : {true, false}) {
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    if (!parentFont) edit->Font()->SetHeight(-20);
    EXPECT_EQ(edit->ParentFont(), parentFont);
    win::LOGFONTW lf{};
    auto font = reinterpret_cast<win::HFONT>(win::SendMessageW(edit->Handle(), win::WM_GETFONT, 0, 0));
    ASSERT_TRUE(font) << parentFont;
    win::GetObjectW(font, sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, parentFont ? -15 : -20);
  }
  form->Free();
}

TEST_F(FormsCore, DisabledContainerStopsFocusOfItsChildren) {
  auto* form = new TForm(nullptr);
  auto* box = new Panel(form);
  box->SetParent(form);
  auto* button = new TestButton(form, box);
  form->Show();
  EXPECT_TRUE(button->CanFocus());
  box->SetEnabled(false);
  EXPECT_FALSE(button->CanFocus());
  EXPECT_FALSE(win::IsWindowEnabled(box->Handle()));
}

TEST_F(FormsCore, ShowModalReturnsModalResultWhileTimersAndPostsRun) {
  auto* form = new TForm(nullptr);
  TTimer timer(nullptr);
  int ticks = 0, posted = 0;
  win::HWND sink = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == win::WM_USER + 1) ++posted;
  });
  timer.SetInterval(100);
  timer.SetOnTimer([&](TObject*) {
    if (++ticks == 1) win::PostMessageW(sink, win::WM_USER + 1, 0, 0);
    if (ticks == 5) form->SetModalResult(mrOk);
  });
  bool showed = false;
  form->OnShow = [&](TObject*) { showed = true; };
  auto start = rtl::clock::NowMs();
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_TRUE(showed);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(rtl::clock::NowMs() - start, 500u);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_THROW(([&] {
                 form->Show();
                 form->ShowModal();
               })(),
               EInvalidOperation);
  DeallocateHWnd(sink);
}

TEST_F(FormsCore, CloseQueryAndCloseActionsDuringModalLoop) {
  auto* form = new TForm(nullptr);
  TTimer timer(nullptr);
  int asks = 0;
  form->OnCloseQuery = [&](TObject*, bool& can) { can = ++asks > 1; };  // refuses the first time
  TCloseAction given = TCloseAction::caNone;
  form->OnClose = [&](TObject*, TCloseAction& a) { given = a; };
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) { form->SetModalResult(mrCancel); });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(asks, 2);
  EXPECT_EQ(given, TCloseAction::caHide);
}

TEST_F(FormsCore, ReleaseFreesTheFormAfterTheHandlerReturns) {
  auto* form = new TForm(nullptr);
  Watcher watcher(nullptr);
  form->FreeNotification(&watcher);
  form->Show();
  TTimer timer(nullptr);
  bool alive_after_release = false;
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    form->Release();
    alive_after_release = watcher.removed.empty();
    form->SetCaption(u"still usable");
  });
  rtl::clock::Advance(10);
  Pump();
  EXPECT_TRUE(alive_after_release);
  EXPECT_EQ(watcher.removed, std::vector<TComponent*>{form});
}

TEST_F(FormsCore, CloseWithCaFreeReleasesTheForm) {
  auto* form = new TForm(nullptr);
  Watcher watcher(nullptr);
  form->FreeNotification(&watcher);
  form->OnClose = [](TObject*, TCloseAction& a) { a = TCloseAction::caFree; };
  form->Show();
  win::PostMessageW(form->Handle(), win::WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(watcher.removed.size(), 1u);
}

TEST_F(FormsCore, TabMovesFocusAndDialogKeysClickDefaultAndCancel) {
  auto* form = new TForm(nullptr);
  auto* a = new TestButton(form, form);
  auto* b = new TestButton(form, form);
  auto* c = new TestButton(form, form);
  b->is_default = true;
  c->is_cancel = true;
  std::vector<TObject*> entered;
  for (TestButton* x : {a, b, c}) x->OnEnter = [&entered](TObject* s) { entered.push_back(s); };
  form->Show();
  Pump();
  EXPECT_EQ(form->ActiveControl(), a) << "the first tab stop gets the focus";
  EXPECT_EQ(win::GetFocus(), a->Handle());

  PressKey(win::VK_TAB);
  Pump();
  EXPECT_EQ(form->ActiveControl(), b);
  EXPECT_EQ(win::GetFocus(), b->Handle());
  PressKey(win::VK_TAB);
  PressKey(win::VK_TAB);
  Pump();
  EXPECT_EQ(form->ActiveControl(), a) << "the tab order wraps";
  EXPECT_EQ(entered, (std::vector<TObject*>{a, b, c, a}));

  c->SetTabStop(false);
  PressKey(win::VK_TAB);
  PressKey(win::VK_TAB);
  Pump();
  EXPECT_EQ(form->ActiveControl(), a) << "a control without tab stop is skipped";

  PressKey(win::VK_RETURN);
  PressKey(win::VK_ESCAPE);
  Pump();
  EXPECT_EQ(b->clicks, 1);
  EXPECT_EQ(c->clicks, 1);
  EXPECT_EQ(a->clicks, 0);
}

// A windowed control deleted without Free (as a helper window is by whoever made it) leaves every list that held it:
// its parent's controls and tab order, its owner's components and its form's focus; Tab then walks only the living.
TEST_F(FormsCore, ControlDeletedWithoutFreeLeavesEveryList) {
  auto* form = new TForm(nullptr);
  auto* panel = new Panel(form);
  panel->SetParent(form);
  auto* a = new TestButton(form, panel);
  auto* b = new TestButton(form, panel);
  auto* c = new TestButton(form, panel);
  form->Show();
  Pump();
  b->SetFocus();
  Pump();
  ASSERT_EQ(form->ActiveControl(), b);
  const int components = form->ComponentCount();

  delete b;
  EXPECT_EQ(panel->ControlCount(), 2);
  EXPECT_EQ(c->TabOrder(), 1) << "the tab order still holds the deleted control";
  EXPECT_EQ(form->ComponentCount(), components - 1);
  const std::vector<TWinControl*> living{nullptr, form, panel, a, c};
  EXPECT_NE(std::find(living.begin(), living.end(), form->ActiveControl()), living.end())
      << "the form's focus is on the deleted control";

  a->SetFocus();
  Pump();
  for (TWinControl* next : {static_cast<TWinControl*>(c), static_cast<TWinControl*>(a)}) {
    PressKey(win::VK_TAB);
    Pump();
    EXPECT_EQ(form->ActiveControl(), next);
  }
  form->Free();
}

TEST_F(FormsCore, KeyPressCanSwallowTheCharacter) {
  auto* form = new TForm(nullptr);
  auto* box = new TestButton(form, form);
  box->OnKeyPress = [](TObject*, Char& k) {
    if (k == u'x') k = 0;
    if (k == u'a') k = u'b';
  };
  form->SetKeyPreview(true);
  int previewed = 0;
  form->OnKeyPress = [&](TObject*, Char&) { ++previewed; };
  form->Show();
  Pump();
  ASSERT_EQ(win::GetFocus(), box->Handle());
  for (int vk : {'A', 'X', 'C'}) PressKey(vk);
  Pump();
  EXPECT_EQ(box->chars, u"bc") << "x set to 0 is discarded, a changed to b is passed on";
  EXPECT_EQ(previewed, 3);
}

TEST_F(FormsCore, MainWindowHooksSeeApplicationMessagesFirst) {
  std::vector<std::pair<int, win::UINT>> seen;
  int a = 0, b = 0;
  Application->HookMainWindow(&a, [&](TMessage& m) {
    if (m.Msg < win::WM_USER) return false;
    seen.emplace_back(1, m.Msg);
    return m.Msg == win::WM_USER + 1;
  });
  Application->HookMainWindow(&b, [&](TMessage& m) {
    if (m.Msg < win::WM_USER) return false;
    seen.emplace_back(2, m.Msg);
    m.Result = 7;
    return true;
  });
  EXPECT_EQ(win::SendMessageW(Application->Handle(), win::WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(win::SendMessageW(Application->Handle(), win::WM_USER + 2, 0, 0), 7);
  Application->UnhookMainWindow(&b);
  win::SendMessageW(Application->Handle(), win::WM_USER + 2, 0, 0);
  Application->UnhookMainWindow(&a);
  win::SendMessageW(Application->Handle(), win::WM_USER + 2, 0, 0);
  const std::vector<std::pair<int, win::UINT>> expected{
      {1, win::WM_USER + 1}, {1, win::WM_USER + 2}, {2, win::WM_USER + 2}, {1, win::WM_USER + 2}};
  EXPECT_EQ(seen, expected);
}

TEST_F(FormsCore, ExceptionsInHandlersShowTheErrorBox) {
  Application->SetTitle(u"Console");
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    throw rtl::EConvertError(u"'x' не является допустимым целым значением");
  });
  rtl::clock::Advance(10);
  Pump();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, u"'x' не является допустимым целым значением.");
  EXPECT_EQ(boxes_[0].caption, u"Console");
  EXPECT_EQ(boxes_[0].style & win::MB_ICONMASK, win::MB_ICONSTOP);

  // EAbort is silent; OnException takes over from the box.
  std::u16string handled;
  Application->OnException = [&](TObject*, rtl::Exception& e) { handled = e.Message(); };
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    throw rtl::EAbort(u"quiet");
  });
  timer.SetEnabled(true);
  rtl::clock::Advance(10);
  Pump();
  timer.SetOnTimer([&](TObject*) {
    timer.SetEnabled(false);
    throw rtl::Exception(u"to the handler");
  });
  timer.SetEnabled(true);
  rtl::clock::Advance(10);
  Pump();
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(handled, u"to the handler");
}

TEST_F(FormsCore, TimerRestartsWhenEnabledOrIntervalIsSet) {
  TTimer timer(nullptr);
  std::vector<std::uint64_t> at;
  auto start = rtl::clock::NowMs();
  timer.SetInterval(100);
  timer.SetOnTimer([&](TObject*) { at.push_back(rtl::clock::NowMs() - start); });
  rtl::clock::Advance(60);
  Pump();
  timer.SetEnabled(true);  // already enabled: starts the interval afresh
  rtl::clock::Advance(90);
  Pump();
  EXPECT_TRUE(at.empty());
  rtl::clock::Advance(10);
  Pump();
  timer.SetInterval(50);
  rtl::clock::Advance(50);
  Pump();
  timer.SetEnabled(false);
  rtl::clock::Advance(500);
  Pump();
  EXPECT_EQ(at, (std::vector<std::uint64_t>{160, 210}));
  timer.SetInterval(0);
  timer.SetEnabled(true);
  rtl::clock::Advance(500);
  Pump();
  EXPECT_EQ(at.size(), 2u) << "interval 0 never fires";
}

TEST_F(FormsCore, ProcessMessagesIsReentrant) {
  std::vector<int> order;
  win::HWND sink = nullptr;
  sink = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != win::WM_USER) return;
    order.push_back(static_cast<int>(m.WParam));
    if (m.WParam == 1) {
      Application->ProcessMessages();
      order.push_back(-1);
    }
  });
  for (int i = 1; i <= 3; ++i) win::PostMessageW(sink, win::WM_USER, static_cast<win::WPARAM>(i), 0);
  Pump();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, -1}));
  DeallocateHWnd(sink);
}

TEST_F(FormsCore, FormPositionCentresOnScreenAndOwner) {
  auto* main = new TForm(nullptr);
  main->SetBounds(100, 100, 400, 300);
  main->SetPosition(TPosition::poDesigned);
  auto* child = new TForm(main);
  child->SetBounds(0, 0, 200, 100);
  child->SetPosition(TPosition::poOwnerFormCenter);
  main->Show();
  child->Show();
  EXPECT_EQ(child->Left(), 200);
  EXPECT_EQ(child->Top(), 200);
  auto* centred = new TForm(nullptr);
  centred->SetBounds(0, 0, 300, 200);
  centred->SetPosition(TPosition::poScreenCenter);
  centred->Show();
  TRect wa = Screen->WorkAreaRect();
  EXPECT_EQ(centred->Left(), wa.left + (wa.right - wa.left - 300) / 2);
  EXPECT_EQ(centred->Top(), wa.top + (wa.bottom - wa.top - 200) / 2);
}

TEST_F(FormsCore, ActivationEventsAndScreenActiveForm) {
  auto* f1 = new TForm(nullptr);
  auto* f2 = new TForm(nullptr);
  std::vector<std::string> events;
  f1->OnActivate = [&](TObject*) { events.push_back("activate1"); };
  f1->OnDeactivate = [&](TObject*) { events.push_back("deactivate1"); };
  f2->OnActivate = [&](TObject*) { events.push_back("activate2"); };
  f1->Show();
  Pump();
  EXPECT_EQ(Screen->ActiveForm(), f1);
  f2->Show();
  Pump();
  EXPECT_EQ(Screen->ActiveForm(), f2);
  EXPECT_EQ(events, (std::vector<std::string>{"activate1", "deactivate1", "activate2"}));
  f2->Free();
  f1->Free();
}

}  // namespace

namespace {

class Swatch : public TGraphicControl {
 public:
  explicit Swatch(TComponent* owner) : TGraphicControl(owner) {}
  TColor fill = clRed;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(fill);
    Canvas()->FillRect(ClientRect());
  }
};

// A control wrapping the platform's "Button" window class.
class WrappedButton : public TWinControl {
 public:
  using TWinControl::TWinControl;
  int commands = 0;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_COMMAND && (m.WParam >> 16) == win::BN_CLICKED) ++commands;
    TWinControl::Dispatch(m);
  }

 protected:
  void CreateParams(TCreateParams& p) override {
    TWinControl::CreateParams(p);
    CreateSubClass(p, u"Button");
  }
};

class FormsInput : public formstest::FormsTest {
 protected:
  // One round of the application's idle work (mouse tracking, hints) without waiting.
  void IdleOnce() {
    Pump();
    Application->OnIdle = [](TObject*, bool& done) { done = false; };
    Application->HandleMessage();
    Application->OnIdle = nullptr;
  }
  TPoint Screen(TControl* c, int x, int y) { return c->ClientToScreen({x, y}); }
};

TEST_F(FormsInput, GraphicControlPaintsOnItsParentAndTakesItsMouse) {
  auto* form = new TForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  auto* swatch = new Swatch(form);
  swatch->SetParent(form);
  swatch->SetBounds(10, 20, 40, 30);
  std::vector<TPoint> downs;
  int clicks = 0, enters = 0, leaves = 0;
  swatch->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { downs.push_back({x, y}); };
  swatch->OnClick = [&](TObject*) { ++clicks; };
  swatch->OnMouseEnter = [&](TObject*) { ++enters; };
  swatch->OnMouseLeave = [&](TObject*) { ++leaves; };
  form->Show();
  Pump();
  win::UpdateWindow(form->Handle());
  win::HDC dc = win::GetDC(form->Handle());
  EXPECT_EQ(win::GetPixel(dc, 15, 25), win::RGB(255, 0, 0));
  EXPECT_NE(win::GetPixel(dc, 5, 25), win::RGB(255, 0, 0));
  EXPECT_EQ(win::GetPixel(dc, 49, 49), win::RGB(255, 0, 0));
  EXPECT_NE(win::GetPixel(dc, 50, 50), win::RGB(255, 0, 0));
  // Painting through a memory bitmap gives the same pixels.
  form->SetDoubleBuffered(true);
  swatch->fill = clLime;
  form->Repaint();
  EXPECT_EQ(win::GetPixel(dc, 15, 25), win::RGB(0, 255, 0));
  EXPECT_EQ(win::GetPixel(dc, 5, 25), win::GetSysColor(win::COLOR_BTNFACE));
  win::ReleaseDC(form->Handle(), dc);

  TPoint in = Screen(form, 15, 25), out = Screen(form, 150, 100);
  MoveMouse(in.x, in.y);
  IdleOnce();
  EXPECT_EQ(enters, 1);
  Click(in.x, in.y);
  Pump();
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].x, 5);
  EXPECT_EQ(downs[0].y, 5);
  MoveMouse(out.x, out.y);
  IdleOnce();
  EXPECT_EQ(leaves, 1);

  swatch->SetVisible(false);
  Click(in.x, in.y);
  Pump();
  EXPECT_EQ(clicks, 1) << "a hidden graphic control gets no mouse";
}

TEST_F(FormsInput, CursorOfTheControlUnderTheMouseUnlessTheScreenSetsOne) {
  auto* form = new TForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  auto* swatch = new Swatch(form);
  swatch->SetParent(form);
  swatch->SetBounds(10, 10, 50, 50);
  swatch->SetCursor(crHandPoint);
  form->Show();
  Pump();
  auto set_cursor = [&] {
    win::SendMessageW(form->Handle(), win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(form->Handle()),
                      win::HTCLIENT | (win::WM_MOUSEMOVE << 16));
    return win::GetCursor();
  };
  TPoint in = Screen(form, 20, 20), out = Screen(form, 200, 100);
  MoveMouse(in.x, in.y);
  Pump();
  EXPECT_EQ(set_cursor(), forms::Screen->Cursors(crHandPoint));
  MoveMouse(out.x, out.y);
  Pump();
  EXPECT_EQ(set_cursor(), forms::Screen->Cursors(crArrow));
  forms::Screen->SetCursor(crHourGlass);
  MoveMouse(in.x, in.y);
  Pump();
  EXPECT_EQ(set_cursor(), forms::Screen->Cursors(crHourGlass));
  forms::Screen->SetCursor(crDefault);
}

TEST_F(FormsInput, RightClickOpensThePopupMenuOfTheControlUnderTheMouse) {
  auto* form = new TForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  auto* swatch = new Swatch(form);
  swatch->SetParent(form);
  swatch->SetBounds(10, 10, 50, 50);
  auto* swatch_menu = new TPopupMenu(form);
  auto* form_menu = new TPopupMenu(form);
  swatch->SetPopupMenu(swatch_menu);
  form->SetPopupMenu(form_menu);
  std::vector<TPopupMenu*> popped;
  for (TPopupMenu* m : {swatch_menu, form_menu}) {
    auto* item = new TMenuItem(form);
    item->SetCaption(u"Item");
    m->Items()->Add(item);
    m->OnPopup = [&popped, m](TObject*) { popped.push_back(m); };
  }
  form->Show();
  Pump();
  for (TPoint p : {Screen(form, 20, 20), Screen(form, 200, 100)}) {
    display::Event e;
    e.x = p.x;
    e.y = p.y;
    e.button = display::Button::Right;
    e.kind = display::EventKind::ButtonDown;
    display::Headless().Inject(e);
    e.kind = display::EventKind::ButtonUp;
    display::Headless().Inject(e);
    Key(win::VK_ESCAPE);
    Pump();
  }
  EXPECT_EQ(popped, (std::vector<TPopupMenu*>{swatch_menu, form_menu}));
  EXPECT_EQ(swatch_menu->PopupComponent(), swatch);
  swatch_menu->Free();
  EXPECT_EQ(swatch->PopupMenu(), nullptr) << "a freed menu leaves the control";
}

TEST_F(FormsInput, NotificationsOfChildWindowsComeBackAsCnMessages) {
  auto* form = new TForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  auto* button = new WrappedButton(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 80, 25);
  button->SetCaption(u"Press");
  form->Show();
  Pump();
  EXPECT_NE(button->DefWndProc(), win::DefWindowProcW) << "the platform class's procedure is kept";
  TPoint p = Screen(button, 20, 10);
  Click(p.x, p.y);
  Pump();
  EXPECT_EQ(button->commands, 1);
}

// A shown form with a swatch of the class S at (10, 10), 60 x 50, that shows the hint.
template <class S>
S* HintedSwatch(const String& Hint) {
  auto* form = new TForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  auto* swatch = new S(form);
  swatch->SetParent(form);
  swatch->SetBounds(10, 10, 60, 50);
  swatch->SetHint(Hint);
  swatch->SetShowHint(true);
  form->Show();
  Application->ProcessMessages();
  return swatch;
}

TEST_F(FormsInput, HintShowsAfterThePauseAndHides) {
  TForm* form = static_cast<TForm*>(HintedSwatch<Swatch>(u"Short|Longer text")->Parent());
  TPoint in = Screen(form, 20, 20);
  MoveMouse(in.x, in.y);
  auto start = rtl::clock::NowMs();
  IdleOnce();
  EXPECT_EQ(Application->Hint(), u"Longer text");
  while (!Application->HintWindow() || !Application->HintWindow()->HandleAllocated()) Application->HandleMessage();
  EXPECT_EQ(rtl::clock::NowMs() - start, static_cast<std::uint64_t>(Application->HintPause()));
  THintWindow* hint = Application->HintWindow();
  EXPECT_EQ(hint->Caption(), u"Short");
  EXPECT_TRUE(win::IsWindowVisible(hint->Handle()));
  EXPECT_GT(hint->Top(), in.y) << "under the cursor";
  while (hint->HandleAllocated()) Application->HandleMessage();
  EXPECT_EQ(rtl::clock::NowMs() - start,
            static_cast<std::uint64_t>(Application->HintPause() + Application->HintHidePause()));
}

// A hint window class that records what the application asks of it.
class RecordingHint : public THintWindow {
 public:
  using THintWindow::THintWindow;
  TRect CalcHintRect(int MaxWidth, const String& AHint, void* AData) override {
    max_width = MaxWidth;
    data = AData;
    return {0, 0, 40, 12};
  }
  void ActivateHint(TRect Rect, const String& AHint) override {
    shown_at = Rect;
    THintWindow::ActivateHint(Rect, AHint);
  }
  int max_width = 0;
  void* data = nullptr;
  TRect shown_at{};
};

// A swatch whose halves have hints of their own: the left half gives its text and place, the right half none.
class HalvedSwatch : public Swatch {
 public:
  using Swatch::Swatch;
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_HINTSHOW) {
      auto* info = reinterpret_cast<THintInfo*>(m.LParam);
      if (info->CursorPos.x >= Width() / 2) {
        m.Result = 1;
        return;
      }
      info->HintStr = u"Left half";
      info->HintPos = {5, 6};
      m.Result = 0;
      return;
    }
    Swatch::WndProc(m);
  }
};

// The control under the cursor is asked for the hint of that point: it may give another text and place, or none.
TEST_F(FormsInput, TheControlGivesTheHintOfThePointUnderTheCursor) {
  TForm* form = static_cast<TForm*>(HintedSwatch<HalvedSwatch>(u"Whole")->Parent());
  Application->SetHintWindowClass([](TComponent* owner) -> THintWindow* { return new RecordingHint(owner); });
  const TPoint left = Screen(form, 20, 20), right = Screen(form, 60, 20);
  MoveMouse(left.x, left.y);
  IdleOnce();
  Application->ActivateHint(left);
  auto* hint = dynamic_cast<RecordingHint*>(Application->HintWindow());
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->HandleAllocated());
  EXPECT_EQ(hint->Caption(), u"Left half");
  EXPECT_EQ(hint->shown_at, (TRect{5, 6, 45, 18}));
  Application->CancelHint();
  Application->ActivateHint(right);
  EXPECT_FALSE(hint->HandleAllocated()) << "the right half refuses a hint";
  Application->SetHintWindowClass(nullptr);
}

TEST_F(FormsInput, ShowHintEventSeesAndChangesTheHintInfo) {
  Swatch* swatch = HintedSwatch<Swatch>(u"Short");
  TForm* form = static_cast<TForm*>(swatch->Parent());
  Application->SetHintWindowClass([](TComponent* owner) -> THintWindow* { return new RecordingHint(owner); });
  int marker = 0;
  THintInfo seen;
  bool veto = false;
  Application->OnShowHint = [&](String& text, bool& can_show, THintInfo& info) {
    seen = info;
    if (veto) {
      can_show = false;
      return;
    }
    text = u"Changed";
    info.HintPos = {400, 300};
    info.HintMaxWidth = 77;
    info.HintData = &marker;
    info.HideTimeout = 700;
  };
  TPoint in = Screen(form, 20, 20);
  MoveMouse(in.x, in.y);
  IdleOnce();
  while (!Application->HintWindow() || !Application->HintWindow()->HandleAllocated()) Application->HandleMessage();
  auto start = rtl::clock::NowMs();
  auto* hint = dynamic_cast<RecordingHint*>(Application->HintWindow());
  ASSERT_NE(hint, nullptr) << "the window comes from the class set";
  EXPECT_EQ(seen.HintControl, swatch);
  EXPECT_EQ(seen.HintPos, (TPoint{in.x, in.y + win::GetSystemMetrics(win::SM_CYCURSOR)}));
  EXPECT_EQ(seen.CursorPos, (TPoint{10, 10}));
  EXPECT_EQ(seen.HideTimeout, Application->HintHidePause());
  EXPECT_EQ(hint->Caption(), u"Changed");
  EXPECT_EQ(hint->max_width, 77);
  EXPECT_EQ(hint->data, &marker);
  EXPECT_EQ(hint->shown_at, (TRect{400, 300, 440, 312})) << "the size placed at the event's position";
  EXPECT_NE(win::WindowFromPoint({410, 305}), hint->Handle()) << "the mouse passes through a hint";
  while (hint->HandleAllocated()) Application->HandleMessage();
  EXPECT_EQ(rtl::clock::NowMs() - start, 700u) << "the event's hide time";

  Application->CancelHint();
  veto = true;
  Application->ActivateHint(in);
  EXPECT_FALSE(hint->HandleAllocated()) << "a vetoed hint is not shown";
  Application->OnShowHint = nullptr;
  Application->SetHintWindowClass(nullptr);
  EXPECT_EQ(Application->HintWindow(), nullptr) << "the old class's window is freed";
}

TEST_F(FormsCore, ChangeScaleFollowsPixelsPerInch) {
  auto* form = new TForm(nullptr);
  auto* child = new Panel(form);
  child->SetParent(form);
  child->SetBounds(10, 10, 100, 20);
  child->Font()->SetHeight(-12);  // its own font: scaled with it
  form->SetPixelsPerInch(form->PixelsPerInch() * 3 / 2);
  EXPECT_EQ(child->BoundsRect().left, 15);
  EXPECT_EQ(child->Width(), 150);
  EXPECT_EQ(child->Height(), 30);
  EXPECT_EQ(child->Font()->Height(), -18);
}

// Scaled by a ratio given from another density than the one it is laid out for, a window is laid out for the new
// density all the same: a control put on it later is scaled to that density, not to one worked out from the ratio.
TEST_F(FormsCore, ChangeScaleLeavesTheControlAtTheNewDensity) {
  auto* form = new TForm(nullptr);
  form->ChangeScale(144, 120);
  EXPECT_EQ(form->CurrentPPI(), 144);
  auto* late = new Panel(form);
  late->SetBounds(0, 0, 100, 20);
  late->SetParent(form);
  EXPECT_EQ(late->CurrentPPI(), 144);
  EXPECT_EQ(late->Width(), 150);
  form->Free();
}

// A frame made while the program runs, once its form was scaled to a denser desktop, is laid out for 96 as built: put
// in a box of that form it takes the box's density, its own controls with it, as the box built with the form took
// the form's once; moved to a box of the same density it stays as it is, to a window at 96 it is as it was built.
TEST_F(FormsCore, AControlGivenAParentOfAnotherDensityIsScaledToIt) {
  auto* plain = new TForm(nullptr);
  for (const int ppi : {96, 144, 192}) {
    SCOPED_TRACE(ppi);
    auto at = [ppi](int length) { return MulDiv(length, ppi, 96); };
    auto* form = new TForm(nullptr);
    Panel* boxes[2];
    for (Panel*& box : boxes) {
      box = new Panel(form);
      box->SetParent(form);
      box->SetBounds(0, 0, 400, 300);
    }
    form->ChangeScale(ppi, form->CurrentPPI());  // the whole window, as it is drawn for the desktop
    EXPECT_EQ(boxes[0]->Width(), at(400)) << "scaled once, with the form";
    EXPECT_EQ(boxes[0]->CurrentPPI(), ppi);

    auto* frame = new TFrame(form);
    frame->SetBounds(10, 20, 100, 50);
    frame->SetParentFont(false);
    frame->Font()->SetHeight(-12);
    auto* inner = new Panel(frame);  // takes the frame's font
    inner->SetParent(frame);
    inner->SetBounds(4, 6, 40, 10);
    auto expect = [&](int density) {
      auto in = [density](int length) { return MulDiv(length, density, 96); };
      EXPECT_EQ(frame->CurrentPPI(), density);
      EXPECT_EQ(frame->BoundsRect(), (TRect{in(10), in(20), in(110), in(70)}));
      EXPECT_EQ(frame->Font()->Height(), -in(12));
      EXPECT_EQ(inner->BoundsRect(), (TRect{in(4), in(6), in(44), in(16)}));
      EXPECT_EQ(inner->Font()->Height(), -in(12)) << "the frame's font, scaled once";
    };
    frame->SetParent(boxes[0]);
    expect(ppi);
    frame->SetParent(boxes[1]);
    expect(ppi);
    frame->SetParent(plain);
    expect(96);
    form->Free();
  }
  plain->Free();
}

TEST_F(FormsCore, RecreateWndKeepsTextAndBoundsAndNotifies) {
  auto* form = new TForm(nullptr);
  form->SetBounds(50, 60, 320, 240);
  form->SetCaption(u"Title");
  form->Show();
  Pump();
  win::HWND before = form->Handle();
  CmTrace t;
  t.Watch(form);
  form->SetBorderStyle(TFormBorderStyle::bsDialog);
  EXPECT_NE(form->Handle(), before);
  EXPECT_FALSE(win::IsWindow(before));
  EXPECT_EQ(form->Caption(), u"Title");
  EXPECT_EQ(form->Left(), 50);
  EXPECT_EQ(form->Width(), 320);
  EXPECT_TRUE(win::IsWindowVisible(form->Handle()));
  EXPECT_EQ(win::GetWindowLongPtrW(form->Handle(), win::GWL_STYLE) & win::WS_THICKFRAME, 0);
  EXPECT_NE(std::find(t.seen.begin(), t.seen.end(), std::pair<TControl*, win::UINT>{form, CM_RECREATEWND}),
            t.seen.end());
}

class CreatedForm : public TForm {
 public:
  explicit CreatedForm(TComponent* owner) : TForm(owner) {
    OnCreate = [this](TObject*) { created_as = created_ref ? *created_ref : nullptr; };
  }
  static CreatedForm** created_ref;
  CreatedForm* created_as = nullptr;
};
CreatedForm** CreatedForm::created_ref = nullptr;

TEST_F(FormsCore, CreateFormOrderMainFormAndRun) {
  CreatedForm *main = nullptr, *second = nullptr;
  CreatedForm::created_ref = &main;
  Application->CreateForm(main);
  CreatedForm::created_ref = &second;
  Application->CreateForm(second);
  EXPECT_EQ(main->created_as, main) << "the reference is set before OnCreate runs";
  EXPECT_EQ(Application->MainForm(), main);
  EXPECT_EQ(main->Owner(), Application);
  EXPECT_LT(main->ComponentIndex(), second->ComponentIndex());
  EXPECT_TRUE(main->HandleAllocated());
  EXPECT_FALSE(second->Visible());

  TTimer timer(nullptr);
  timer.SetInterval(100);
  timer.SetOnTimer([&](TObject*) { main->Close(); });  // closing the main form ends the program
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(main->Visible());
  second->Free();
  main->Free();
  EXPECT_EQ(Application->MainForm(), nullptr);
}

}  // namespace

namespace {

TEST_F(FormsCore, BorderStyleAndIconsGiveTheWindowStyles) {
  using B = TFormBorderStyle;
  using I = TBorderIcon;
  struct Case {
    B border;
    TBorderIcons icons;
    win::DWORD present, absent, ex_present;
  } cases[] = {
      {B::bsSizeable,
       {I::biSystemMenu, I::biMinimize, I::biMaximize},
       win::WS_CAPTION | win::WS_THICKFRAME | win::WS_SYSMENU | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX,
       0,
       0},
      {B::bsSingle,
       {I::biSystemMenu},
       win::WS_CAPTION | win::WS_SYSMENU,
       win::WS_THICKFRAME | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX,
       0},
      {B::bsDialog,
       {I::biSystemMenu, I::biMinimize, I::biMaximize},
       win::WS_CAPTION | win::WS_SYSMENU,
       win::WS_THICKFRAME | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX,
       win::WS_EX_DLGMODALFRAME},
      {B::bsToolWindow, {I::biSystemMenu}, win::WS_CAPTION, win::WS_THICKFRAME, win::WS_EX_TOOLWINDOW},
      {B::bsSizeToolWin, {}, win::WS_THICKFRAME, win::WS_SYSMENU, win::WS_EX_TOOLWINDOW},
      {B::bsNone, {I::biSystemMenu}, win::WS_POPUP, win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME, 0},
  };
  for (const Case& c : cases) {
    auto* form = new TForm(nullptr);
    form->SetBorderStyle(c.border);
    form->SetBorderIcons(c.icons);
    auto style = static_cast<win::DWORD>(win::GetWindowLongPtrW(form->Handle(), win::GWL_STYLE));
    auto ex = static_cast<win::DWORD>(win::GetWindowLongPtrW(form->Handle(), win::GWL_EXSTYLE));
    EXPECT_EQ(style & c.present, c.present) << static_cast<int>(c.border);
    EXPECT_EQ(style & c.absent, 0u) << static_cast<int>(c.border);
    EXPECT_EQ(ex & c.ex_present, c.ex_present) << static_cast<int>(c.border);
    form->Free();
  }
}

TEST_F(FormsCore, WindowStateAlphaBlendAndMainFormCentre) {
  TForm* main = nullptr;
  Application->CreateForm(main);  // becomes the main form
  main->SetBounds(0, 0, 600, 400);
  main->SetWindowState(TWindowState::wsMaximized);
  main->Show();
  Pump();
  EXPECT_TRUE(win::IsZoomed(main->Handle()));
  EXPECT_EQ(main->WindowState(), TWindowState::wsMaximized);
  main->SetWindowState(TWindowState::wsNormal);
  EXPECT_FALSE(win::IsZoomed(main->Handle()));

  main->SetAlphaBlendValue(128);
  main->SetAlphaBlend(true);
  win::BYTE alpha = 0;
  win::DWORD flags = 0;
  ASSERT_TRUE(win::GetLayeredWindowAttributes(main->Handle(), nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  EXPECT_TRUE(flags & win::LWA_ALPHA);

  auto* other = new TForm(nullptr);
  other->SetBounds(0, 0, 200, 100);
  other->SetPosition(TPosition::poMainFormCenter);
  other->Show();
  EXPECT_EQ(other->Left(), main->Left() + (main->Width() - 200) / 2);
  EXPECT_EQ(other->Top(), main->Top() + (main->Height() - 100) / 2);
  other->Free();
  main->Free();
}

TEST_F(FormsCore, ScreenListsFontsAndSystemFonts) {
  rtl::TStrings* fonts = forms::Screen->Fonts();
  ASSERT_GT(fonts->Count(), 0);
  EXPECT_GE(fonts->IndexOf(u"DejaVu Sans"), 0);
  EXPECT_LT(forms::Screen->MenuFont()->Height(), 0);
  EXPECT_EQ(forms::Screen->HintFont()->Color(), clInfoText);
  EXPECT_GT(forms::Screen->WorkAreaWidth(), 0);
}

}  // namespace

TEST_F(FormsCore, ClientSizeSetBeforeShowIsTheClientAreaShown) {
  using B = TFormBorderStyle;
  for (B border : {B::bsSizeable, B::bsSingle, B::bsDialog, B::bsToolWindow, B::bsNone})
    for (bool with_menu : {false, true}) {
      auto* form = new TForm(nullptr);
      form->SetBorderStyle(border);
      if (with_menu) {
        auto* menu = new TMainMenu(form);
        auto* item = new TMenuItem(menu);
        item->SetCaption(u"File");
        menu->Items()->Add(item);
        form->SetMenu(menu);
      }
      form->SetClientWidth(300);
      form->SetClientHeight(200);
      EXPECT_EQ(form->ClientWidth(), 300);
      form->Show();
      win::RECT r;
      win::GetClientRect(form->Handle(), &r);
      EXPECT_EQ(r.right, 300) << static_cast<int>(border) << " menu " << with_menu;
      EXPECT_EQ(r.bottom, 200) << static_cast<int>(border) << " menu " << with_menu;
      form->Free();
    }
}

// A form whose controls lie where the window manager's work area, less a panel, has no room for: a column of
// buttons down a tall form, the last one on a strip aligned to the bottom, as a window drawn for a denser screen is.
struct TallForm {
  TForm* form;
  std::vector<TestButton*> buttons;
  TestButton* onStrip;
  Panel* strip;
};
TallForm MakeTallForm(int clientWidth, int clientHeight) {
  TallForm t{new TForm(nullptr), {}, nullptr, nullptr};
  t.form->SetBorderStyle(TFormBorderStyle::bsSingle);
  t.form->SetPosition(TPosition::poScreenCenter);
  t.form->SetClientWidth(clientWidth);
  t.form->SetClientHeight(clientHeight);
  for (int top = 10; top + 25 < clientHeight - 60; top += 120) {
    t.buttons.push_back(new TestButton(t.form, t.form));
    t.buttons.back()->SetBounds(clientWidth - 85, top, 75, 25);
  }
  t.strip = new Panel(t.form);
  t.strip->SetParent(t.form);
  t.strip->SetBounds(0, 0, clientWidth, 50);
  t.strip->SetAlign(TAlign::alBottom);
  t.onStrip = new TestButton(t.form, t.strip);
  t.onStrip->SetBounds(10, 12, 75, 25);
  return t;
}

// Where the control lies in the form's client area, through the strip it may sit on.
TRect InForm(TControl* c) {
  TRect r{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
  for (TWinControl* p = c->Parent(); p && !dynamic_cast<TCustomForm*>(p); p = p->Parent())
    r = {r.left + p->Left(), r.top + p->Top(), r.right + p->Left(), r.bottom + p->Top()};
  return r;
}

// A form larger than the work area opens within it; what it cannot show scrolls: the bars' ranges reach every
// control, the strip aligned to the bottom keeps its place below the others, the wheel scrolls, and Tab to a
// control out of view scrolls it into view. Only the bar it needs is shown where the work area has room for the
// other way, the window widened to what a control placed past its client area reaches.
TEST_F(FormsCore, AFormLargerThanTheWorkAreaOpensWithinItAndScrollsToEveryControl) {
  const win::RECT work{0, 40, 1000, 700};  // a panel above
  win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, const_cast<win::RECT*>(&work), 0);
  rtl::ScopeExit restore([] { win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, nullptr, 0); });
  struct Case {
    int width, height;
    int reach;          // where a panel placed past the client area ends (0: none is)
    bool across, down;  // the bars it has
  } cases[] = {{600, 1200, 0, false, true},
               {600, 1200, 900, false, true},
               {600, 1200, 1100, true, true},
               {1400, 500, 0, true, false},
               {1400, 1200, 0, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height) + " reaching " + std::to_string(k.reach));
    TallForm t = MakeTallForm(k.width, k.height);
    if (k.reach) {
      auto* past = new Panel(t.form);
      past->SetParent(t.form);
      past->SetBounds(k.reach - 100, 10, 100, 25);
    }
    t.form->Constraints()->SetMinHeight(t.form->Height());  // a least size as large as the form gives way
    t.form->Show();
    Pump();
    win::RECT r{};
    win::GetWindowRect(t.form->Handle(), &r);
    EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
        << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    TControlScrollBar *across = t.form->HorzScrollBar(), *down = t.form->VertScrollBar();
    EXPECT_EQ(across->IsScrollBarVisible(), k.across);
    EXPECT_EQ(down->IsScrollBarVisible(), k.down);
    EXPECT_EQ(!!(win::GetWindowLongW(t.form->Handle(), win::GWL_STYLE) & win::WS_VSCROLL), k.down);
    if (!k.across) {
      EXPECT_GE(t.form->ClientWidth(), std::max(k.width, k.reach));
    }
    // The content keeps its extent: the strip lies below the last button, at the content's bottom.
    EXPECT_EQ(InForm(t.strip).bottom + down->Position(), k.height);
    EXPECT_GT(InForm(t.strip).top, InForm(t.buttons.back()).bottom);
    std::vector<TControl*> all(t.buttons.begin(), t.buttons.end());
    all.push_back(t.onStrip);
    for (TControl* c : all) {
      const TRect in = InForm(c);
      EXPECT_LE(in.right + across->Position(), across->IsScrollBarVisible() ? across->Range() : t.form->ClientWidth());
      EXPECT_LE(in.bottom + down->Position(), down->IsScrollBarVisible() ? down->Range() : t.form->ClientHeight());
    }
    if (k.down) {
      // The wheel over a control scrolls the form down, and back.
      win::SendMessageW(t.buttons[0]->Handle(), win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(-win::WHEEL_DELTA) << 16,
                        0);
      EXPECT_GT(down->Position(), 0);
      const int top = t.buttons[1]->Top();
      win::SendMessageW(t.buttons[0]->Handle(), win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(win::WHEEL_DELTA) << 16,
                        0);
      EXPECT_EQ(down->Position(), 0);
      EXPECT_GT(t.buttons[1]->Top(), top);
    }
    // Tab from the first button goes down the column to the strip's button, each shown as it gets the focus.
    t.buttons[0]->SetFocus();
    Pump();
    for (std::size_t i = 1; i <= t.buttons.size(); ++i) {
      PressKey(win::VK_TAB);
      Pump();
      TControl* focused = i < t.buttons.size() ? static_cast<TControl*>(t.buttons[i]) : t.onStrip;
      ASSERT_TRUE(static_cast<TWinControl*>(focused)->Focused()) << i;
      const TRect in = InForm(focused);
      EXPECT_TRUE(in.left >= 0 && in.top >= 0 && in.right <= t.form->ClientWidth() &&
                  in.bottom <= t.form->ClientHeight())
          << "control " << i << " out of view at " << in.left << "," << in.top;
    }
    t.form->Free();
  }
}

// A form that fits the work area opens as it was made: its size, its controls' places, no bars, also when it fills
// the work area to the pixel.
TEST_F(FormsCore, AFormThatFitsTheWorkAreaOpensUnchanged) {
  const win::RECT work{0, 0, 1000, 700};
  win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, const_cast<win::RECT*>(&work), 0);
  rtl::ScopeExit restore([] { win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, nullptr, 0); });
  for (bool filling : {false, true}) {
    TallForm t = MakeTallForm(600, 500);
    if (filling) t.form->SetBounds(0, 0, 1000, 700);
    const TRect bounds = t.form->BoundsRect();
    const int clientWidth = t.form->ClientWidth(), clientHeight = t.form->ClientHeight();
    std::vector<TRect> places;
    for (TestButton* b : t.buttons) places.push_back(InForm(b));
    places.push_back(InForm(t.onStrip));
    t.form->SetPosition(TPosition::poDesigned);
    t.form->Show();
    Pump();
    EXPECT_EQ(t.form->BoundsRect(), bounds) << filling;
    EXPECT_EQ(t.form->ClientWidth(), clientWidth);
    EXPECT_EQ(t.form->ClientHeight(), clientHeight);
    EXPECT_FALSE(t.form->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(t.form->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(win::GetWindowLongW(t.form->Handle(), win::GWL_STYLE) & (win::WS_VSCROLL | win::WS_HSCROLL));
    for (std::size_t i = 0; i < t.buttons.size(); ++i) EXPECT_EQ(InForm(t.buttons[i]), places[i]) << i;
    EXPECT_EQ(InForm(t.onStrip), places.back());
    t.form->Free();
  }
}

// A form of strips around a box that scrolls its own content, asked larger than the work area, shown as it is or
// maximised: it lays out to its window, the box giving way, the strips along the bottom in view, and no vertical
// bar; a tool strip whose buttons are wider than the window scrolls it across, and only across.
TEST_F(FormsCore, AFormFittedToTheWorkAreaLaysOutToItsWindow) {
  const win::RECT work{0, 40, 1000, 700};  // a panel above
  win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, const_cast<win::RECT*>(&work), 0);
  rtl::ScopeExit restore([] { win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, nullptr, 0); });
  for (const bool maximised : {false, true})
    for (const int tools : {800, 1300}) {  // where the tool strip's last button ends
      SCOPED_TRACE(std::to_string(tools) + (maximised ? " maximised" : ""));
      auto* form = new TForm(nullptr);
      form->SetClientSize(1400, 1200);
      if (maximised) form->SetWindowState(TWindowState::wsMaximized);
      auto strip = [form](TAlign align, int height) {
        auto* p = new Panel(form);
        p->SetParent(form);
        p->SetAlign(align);
        p->SetHeight(height);
        return p;
      };
      auto* toolStrip = strip(TAlign::alTop, 40);
      (new TestButton(form, toolStrip))->SetBounds(tools - 75, 8, 75, 25);
      auto* status = strip(TAlign::alBottom, 20);
      auto* logs = strip(TAlign::alBottom, 150);
      status->SetTop(form->ClientHeight());  // the lowest of the bottom strips
      auto* box = new TScrollBox(form);
      box->SetParent(form);
      box->SetAlign(TAlign::alClient);
      (new TestButton(form, box))->SetBounds(10, 10, 1300, 1000);  // tiles to scroll to
      form->Show();
      Pump();
      TControlScrollBar *across = form->HorzScrollBar(), *down = form->VertScrollBar();
      EXPECT_FALSE(down->IsScrollBarVisible());
      EXPECT_EQ(across->IsScrollBarVisible(), tools > form->ClientWidth());
      EXPECT_EQ(InForm(status).bottom, form->ClientHeight());
      EXPECT_EQ(InForm(logs).bottom, InForm(status).top);
      EXPECT_EQ(box->Height(), form->ClientHeight() - 210);
      EXPECT_EQ(toolStrip->Width(), std::max(tools, form->ClientWidth()));
      form->Free();
    }
}

// A form whose memo is anchored to its four edges, asked larger than the work area, shown as it is or maximised:
// the memo gives way with the window, its margins kept, and no bar is needed, so none is made room for. So too where
// the form finds its least extent from its content, and is laid out to the work area's room to measure it.
TEST_F(FormsCore, AFittedFormsStretchingControlGivesWay) {
  const win::RECT work{0, 40, 1000, 700};
  win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, const_cast<win::RECT*>(&work), 0);
  rtl::ScopeExit restore([] { win::SystemParametersInfoW(win::SPI_SETWORKAREA, 0, nullptr, 0); });
  struct Form : TForm {
    using TForm::TForm;
    using TScrollingWinControl::SetLeastFromContent;
  };
  for (const bool fromContent : {false, true})
    for (const bool maximised : {false, true}) {
      SCOPED_TRACE(std::string(maximised ? "maximised" : "as it is") + (fromContent ? ", least from content" : ""));
      auto* form = new Form(nullptr);
      form->SetLeastFromContent(fromContent);
      form->SetClientSize(900, 960);
      if (maximised) form->SetWindowState(TWindowState::wsMaximized);
      (new TestButton(form, form))->SetBounds(684, 12, 200, 54);
      auto* memo = new Panel(form);
      memo->SetParent(form);
      memo->SetBounds(16, 80, 868, 864);
      memo->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
      form->Show();
      Pump();
      EXPECT_FALSE(form->VertScrollBar()->IsScrollBarVisible());
      if (!maximised) {
        EXPECT_EQ(form->ClientWidth(), 900);
      }
      EXPECT_EQ(InForm(memo), (TRect{16, 80, form->ClientWidth() - 16, form->ClientHeight() - 16}));
      form->Free();
    }
}

TEST_F(FormsCore, StandardControlClassesExistWithoutRegistering) {
  auto* form = new TForm(nullptr);
  form->Show();
  const char16_t* classes[] = {
      u"Edit",           u"ListBox", u"ComboBox", u"SysTabControl32", u"msctls_statusbar32", u"msctls_trackbar32",
      u"msctls_updown32"};
  for (int i = 0; i < static_cast<int>(std::size(classes)); ++i) {
    win::HWND h = win::CreateWindowExW(0, classes[i], u"", win::WS_CHILD, 0, 0, 50, 20, form->Handle(), nullptr,
                                       nullptr, nullptr);
    EXPECT_NE(h, nullptr) << "class " << i;
    if (h) win::DestroyWindow(h);
  }
}

// Answers WM_MEASUREITEM reflected from its parent.
class MeasuredChild : public Panel {
 public:
  using Panel::Panel;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_MEASUREITEM) {
      reinterpret_cast<win::MEASUREITEMSTRUCT*>(m.LParam)->itemHeight = 33;
      m.Result = 1;
      return;
    }
    Panel::Dispatch(m);
  }
};

TEST_F(FormsCore, ChildrenHaveDistinctIdsThatMeasureItemReachesByReflection) {
  auto* form = new TForm(nullptr);
  auto* plain = new Panel(form);
  plain->SetParent(form);
  auto* measured = new MeasuredChild(form);
  measured->SetParent(form);
  form->Show();
  const int id = win::GetDlgCtrlID(measured->Handle());
  EXPECT_NE(id, 0);
  EXPECT_GT(id, win::IDCANCEL) << "not taken for a dialog command";
  EXPECT_NE(id, win::GetDlgCtrlID(plain->Handle()));
  win::MEASUREITEMSTRUCT mi{};
  mi.CtlType = win::ODT_LISTBOX;
  mi.CtlID = static_cast<win::UINT>(id);
  win::SendMessageW(form->Handle(), win::WM_MEASUREITEM, mi.CtlID, reinterpret_cast<win::LPARAM>(&mi));
  EXPECT_EQ(mi.itemHeight, 33u);
}
