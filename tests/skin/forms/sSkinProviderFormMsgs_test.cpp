// Messages of a skinned form that reach its children, its border window and the MDI machinery: restoring one of
// two maximised MDI children, controls put on the form at run time, the wheel over a skinned scroll box, enabling
// and activating a form with an extended border, sizing with children whose background follows the form's size,
// the font-name broadcast when the form shows, and the show action of a zoomed form whose parent closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/buttons.h"
#include "platform/forms/menus.h"
#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/win/winuser.h"
#include "skin/controls/sScrollBox.h"
#include "skin/engine/sCommonData.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acMDIForm.h"
#include "skin/handlers/acButtonWnd.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TsSkinProvider;

// A windowed child that records the library commands it hears, with their parameter.
class Recorder : public forms::TCustomControl {
 public:
  using forms::TCustomControl::TCustomControl;
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == skin::SM_ALPHACMD)
      Heard.push_back({skin::AlphaCmdOf(Message), static_cast<int>(Message.WParam & 0xFFFF)});
    forms::TCustomControl::WndProc(Message);
  }
  int Count(int Code, int Param) const {
    return static_cast<int>(std::count(Heard.begin(), Heard.end(), std::pair{Code, Param}));
  }
  std::vector<std::pair<int, int>> Heard;
};

class FormMsgsTest : public formtest::FormTest {
 protected:
  TsSkinProvider* Skinned(forms::TForm* f) {
    TsSkinProvider* p = Attach(f);
    Pump();
    return p;
  }
  template <class T>
  T* Put(forms::TWinControl* Parent, int X, int Y, int W, int H) {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    c->SetBounds(X, Y, W, H);
    return c;
  }
  static skin::TacMainWnd* HandlerOf(forms::TWinControl* c) {
    return reinterpret_cast<skin::TacMainWnd*>(
        win::SendMessageW(c->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetHandler), 0));
  }
  static void Inject(display::EventKind Kind, int X, int Y, int Wheel = 0) {
    display::Event e;
    e.kind = Kind;
    e.x = X;
    e.y = Y;
    e.wheel = Wheel;
    display::Headless().Inject(e);
  }
  static win::HWND BorderWnd(TsSkinProvider* p) {
    return p->BorderForm && p->BorderForm->AForm ? p->BorderForm->AForm->Handle() : nullptr;
  }
  // Whether window A lies above window B among the top-level windows.
  static bool Above(win::HWND A, win::HWND B) {
    for (win::HWND w = win::GetWindow(A, win::GW_HWNDNEXT); w; w = win::GetWindow(w, win::GW_HWNDNEXT))
      if (w == B) return true;
    return false;
  }
};

// ---- MDI ------------------------------------------------------------------------------------------------------------
class MDIMsgsTest : public FormMsgsTest {
 protected:
  void Start() {
    StartSkin(true);
    forms::Application->CreateForm(main);
    main->SetFormStyle(forms::TFormStyle::fsMDIForm);
    main->SetBounds(20, 20, 600, 400);
    auto* menu = new forms::TMainMenu(main);
    auto* file = new forms::TMenuItem(menu);
    file->SetCaption(u"&File");
    menu->Items()->Add(file);
    main->SetMenu(menu);
    main->Show();
    Pump();
    provider = Skinned(main);
    a = Child(u"A", 10, 10);
    b = Child(u"B", 60, 40);
  }
  void TearDown() override {
    if (main) main->Free();
    FormMsgsTest::TearDown();
  }
  forms::TForm* Child(const std::u16string& Caption, int X, int Y) {
    auto* f = new forms::TForm(forms::Application);
    f->AfterConstruction();
    f->SetFormStyle(forms::TFormStyle::fsMDIChild);
    f->SetCaption(Caption);
    f->SetBounds(X, Y, 200, 150);
    f->Show();
    Pump();
    Skinned(f);
    return f;
  }
  static void Command(forms::TForm* f, win::WPARAM Cmd) { win::SendMessageW(f->Handle(), win::WM_SYSCOMMAND, Cmd, 0); }
  forms::TForm* main = nullptr;
  TsSkinProvider* provider = nullptr;
  forms::TForm* a = nullptr;
  forms::TForm* b = nullptr;
};

TEST_F(MDIMsgsTest, RestoringAMaximisedChildLeavesNoOtherMaximisedAndRepaintsTheMainFrame) {
  Start();
  ASSERT_TRUE(skin::GetFormProvider(a) && skin::GetFormProvider(b));
  Command(a, win::SC_MAXIMIZE);
  Command(b, win::SC_MAXIMIZE);
  Pump();
  ASSERT_TRUE(win::IsZoomed(a->Handle()));
  ASSERT_TRUE(win::IsZoomed(b->Handle()));
  ASSERT_TRUE(provider->PaintAll());
  provider->FLinesCount = 3;  // a stale count that only a repaint of the main frame drops
  Command(b, win::SC_RESTORE);
  EXPECT_FALSE(win::IsZoomed(b->Handle()));
  EXPECT_FALSE(win::IsZoomed(a->Handle())) << "the other maximised child is set to normal";
  EXPECT_EQ(a->WindowState(), forms::TWindowState::wsNormal);
  EXPECT_TRUE(provider->SkinData()->BGChanged);
  EXPECT_EQ(provider->FLinesCount, -1);
  EXPECT_EQ(provider->SkinData()->CtrlSkinState & skin::ACS_LOCKED, 0u) << "the update bracket is closed";
}

TEST_F(MDIMsgsTest, AChildMadeOverAMaximisedOneIgnoresTheFirstRestoreUntilAPaint) {
  Start();
  Command(b, win::SC_MAXIMIZE);
  Pump();
  skin::MDIRestoreGuard = false;
  forms::TForm* c = Child(u"C", 30, 30);
  ASSERT_TRUE(skin::GetFormProvider(c));
  Command(c, win::SC_MAXIMIZE);
  skin::MDIRestoreGuard = true;  // as the creation over the maximised child left it, whatever painted since
  Command(c, win::SC_RESTORE);
  EXPECT_TRUE(win::IsZoomed(c->Handle())) << "the restore is dropped";
  win::RedrawWindow(main->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
  EXPECT_FALSE(skin::MDIRestoreGuard);
  Command(c, win::SC_RESTORE);
  EXPECT_FALSE(win::IsZoomed(c->Handle()));
}

TEST_F(MDIMsgsTest, CreatingAChildOverAMaximisedOneSetsTheRestoreGuard) {
  Start();
  Command(b, win::SC_MAXIMIZE);
  Pump();
  skin::MDIRestoreGuard = false;
  auto* c = new forms::TForm(forms::Application);
  c->SetFormStyle(forms::TFormStyle::fsMDIChild);
  TsSkinProvider* p = Attach(c);  // the provider is there before the window
  c->HandleNeeded();
  EXPECT_TRUE(skin::MDIRestoreGuard);
  EXPECT_TRUE(p);
}

TEST_F(MDIMsgsTest, AChildClosesWithTheMainFormInMenuModeAndAlsoWithoutAMainProvider) {
  Start();
  TsSkinProvider* pa = skin::GetFormProvider(a);
  ASSERT_TRUE(pa);
  bool inMenu = false;
  forms::TWndMethod previous = pa->OldWndProc;
  pa->OldWndProc = [&](forms::TMessage& m) {
    if (m.Msg == win::WM_SYSCOMMAND) inMenu = provider->InMenu;
    previous(m);
  };
  a->OnClose = [](rtl::TObject*, forms::TCloseAction& Action) { Action = forms::TCloseAction::caHide; };
  Command(a, win::SC_CLOSE);
  pa->OldWndProc = previous;
  EXPECT_TRUE(inMenu) << "the main form's menu line is left alone while the child closes";
  EXPECT_FALSE(provider->InMenu);
  EXPECT_FALSE(a->Visible());

  // Without the main form's provider the command still closes the child.
  skin::TsSkinProvider* saved = skin::MainMDIProvider;
  skin::MainMDIProvider = nullptr;
  b->OnClose = [](rtl::TObject*, forms::TCloseAction& Action) { Action = forms::TCloseAction::caHide; };
  Command(b, win::SC_CLOSE);
  skin::MainMDIProvider = saved;
  EXPECT_FALSE(b->Visible());
}

TEST_F(MDIMsgsTest, AChildHiddenBehindTheMaximisedOneIsNotPrinted) {
  Start();
  TsSkinProvider* pa = skin::GetFormProvider(a);
  ASSERT_TRUE(pa);
  forms::TBitmap* bmp = skin::NewBitmap32(a->Width(), a->Height());
  // Printing starts by letting the form's data paint (FUpdating off): whether it started at all.
  auto printed = [&] {
    pa->SkinData()->SetUpdating(true);
    win::SendMessageW(a->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()),
                      win::PRF_CLIENT | win::PRF_NONCLIENT);
    const bool started = !pa->SkinData()->FUpdating;
    pa->SkinData()->SetUpdating(false);
    return started;
  };
  EXPECT_TRUE(printed()) << "a child in view is printed";
  Command(b, win::SC_MAXIMIZE);
  Pump();
  ASSERT_EQ(main->ActiveMDIChild(), b);
  EXPECT_FALSE(printed());
  bmp->Free();
}

// ---- Children of a skinned form ------------------------------------------------------------------------------------
TEST_F(FormMsgsTest, AControlPutOnTheFormAtRunTimeIsAdapted) {
  StartSkin(true);
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Skinned(form);
  ASSERT_TRUE(p->Adapter);
  auto* button = Put<forms::TButton>(form, 10, 10, 80, 24);
  button->HandleNeeded();
  Pump();
  EXPECT_NE(dynamic_cast<skin::TacButtonWnd*>(HandlerOf(button)), nullptr);
}

TEST_F(FormMsgsTest, TheWheelOverASkinnedScrollBoxScrollsItWhateverControlHasTheFocus) {
  StartSkin(true);
  forms::TForm* form = NewForm(forms::TFormBorderStyle::bsSizeable, 400, 300);
  auto* edit = Put<forms::TEdit>(form, 10, 10, 100, 24);
  auto* box = Put<skin::TsScrollBox>(form, 150, 10, 200, 150);
  box->AfterConstruction();
  box->SetAutoMouseWheel(true);
  Put<forms::TPanel>(box, 0, 0, 150, 600);  // content four times the box's height
  Skinned(form);
  edit->SetFocus();
  Pump();
  ASSERT_EQ(win::GetFocus(), edit->Handle());
  ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  const auto over = box->ClientToScreen({50, 50});
  Inject(display::EventKind::MouseMove, over.x, over.y);
  Pump();
  const int before = box->VertScrollBar()->Position();
  Inject(display::EventKind::Wheel, over.x, over.y, -1);
  Pump();
  EXPECT_GT(box->VertScrollBar()->Position(), before);

  // Without AutoMouseWheel the wheel under the pointer is still the box's own: it scrolls, and back.
  box->SetAutoMouseWheel(false);
  const int kept = box->VertScrollBar()->Position();
  Inject(display::EventKind::Wheel, over.x, over.y, -1);
  Pump();
  EXPECT_GT(box->VertScrollBar()->Position(), kept);
  Inject(display::EventKind::Wheel, over.x, over.y, 1);
  Pump();
  EXPECT_EQ(box->VertScrollBar()->Position(), kept);
}

TEST_F(FormMsgsTest, SizingTellsTheChildrenWhoseBackgroundFollowsTheChangedDimension) {
  StartSkin(true);
  forms::TForm* form = NewForm();
  auto* child = Put<Recorder>(form, 10, 10, 50, 50);
  child->HandleNeeded();
  TsSkinProvider* p = Skinned(form);
  struct Case {
    std::uint16_t bgType;
    int dw, dh;
    bool told;
  };
  const Case cases[] = {{0x4, 0, 10, true}, {0x1, 10, 0, true},  {0x1, 0, 10, false},
                        {0x2, 0, 10, true}, {0x2, 10, 0, false}, {0x0, 10, 10, false}};
  for (const Case& c : cases) {
    p->SkinData()->BGType = c.bgType;
    child->Heard.clear();
    form->SetBounds(form->Left(), form->Top(), form->Width() + c.dw, form->Height() + c.dh);
    EXPECT_EQ(child->Count(skin::skcCheckRepaint, 1) > 0, c.told)
        << "type " << c.bgType << " dw " << c.dw << " dh " << c.dh;
  }
}

TEST_F(FormMsgsTest, TheFormThatTakesTheSkinsFontTellsItsChildrenWhenItShows) {
  StartSkin(true);
  auto* form = new forms::TForm(forms::Application);
  form->AfterConstruction();
  form->SetBounds(40, 30, 300, 200);
  auto* child = Put<Recorder>(form, 10, 10, 50, 50);
  form->HandleNeeded();
  Attach(form);
  form->Show();
  Pump();
  EXPECT_GE(child->Count(skin::skcFontChanged, 0), 1);
}

TEST_F(FormMsgsTest, AZoomedFormWhoseParentClosesIsShownMaximisedAgain) {
  StartSkin(true);
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Skinned(form);
  // Another form is the active one: a form that is deactivated forgets a maximised show.
  forms::TForm* other = NewForm();
  struct Case {
    forms::TWindowState state;
    skin::TShowAction expected;
  };
  for (const Case& c : {Case{forms::TWindowState::wsMaximized, skin::TShowAction::saMaximize},
                        Case{forms::TWindowState::wsNormal, skin::TShowAction::saRestore},
                        Case{forms::TWindowState::wsMinimized, skin::TShowAction::saMinimize}}) {
    form->SetWindowState(c.state);
    Pump();
    win::SetActiveWindow(other->Handle());
    Pump();
    p->ShowAction = skin::TShowAction::saRestore;
    win::SendMessageW(form->Handle(), win::WM_SHOWWINDOW, 0, win::SW_PARENTCLOSING);
    EXPECT_EQ(p->ShowAction, c.expected) << static_cast<int>(c.state);
  }
}

// ---- The extended border ------------------------------------------------------------------------------------------
class ExtendedMsgsTest : public FormMsgsTest {
 protected:
  void SetUp() override {
    FormMsgsTest::SetUp();
    StartBorderedSkin();
  }
};

TEST_F(ExtendedMsgsTest, DisablingTheFormDisablesItsBorderWindow) {
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Skinned(form);
  const win::HWND bw = BorderWnd(p);
  ASSERT_TRUE(bw);
  form->SetEnabled(false);
  EXPECT_FALSE(win::IsWindowEnabled(bw)) << "no move or size through the border of a disabled form";
  form->SetEnabled(true);
  EXPECT_TRUE(win::IsWindowEnabled(bw));
}

TEST_F(ExtendedMsgsTest, WithCompositionActivationPutsTheBorderWindowsPictureOverTheCaption) {
  display::Headless().SetCompositionEnabled(true);
  forms::TForm* form = NewForm();
  auto* menu = new forms::TMainMenu(form);
  auto* item = new forms::TMenuItem(menu);
  item->SetCaption(u"&File");
  menu->Items()->Add(item);
  form->SetMenu(menu);
  Pump();
  TsSkinProvider* p = Skinned(form);
  ASSERT_TRUE(p->PaintAll());
  const win::HWND bw = BorderWnd(p);
  ASSERT_TRUE(bw);
  ASSERT_GT(p->GetLinesCount(), 0);
  ASSERT_TRUE(Above(form->Handle(), bw));
  bool raised = false;
  forms::TWndMethod previous = p->OldWndProc;
  p->OldWndProc = [&](forms::TMessage& m) {
    if (m.Msg == win::WM_NCACTIVATE) raised = Above(bw, form->Handle());
    previous(m);
  };
  win::SendMessageW(form->Handle(), win::WM_NCACTIVATE, 0, 0);
  p->OldWndProc = previous;
  EXPECT_TRUE(raised) << "the platform's caption is covered while it is drawn";
  EXPECT_TRUE(Above(form->Handle(), bw)) << "and the border window is back behind the form afterwards";
}

TEST_F(ExtendedMsgsTest, ABorderWindowLostOnTheWayComesBackWithTheFormsNextPaint) {
  forms::TForm* form = NewForm();
  TsSkinProvider* p = Skinned(form);
  ASSERT_TRUE(BorderWnd(p));
  p->BorderForm->FreeForm();
  ASSERT_FALSE(BorderWnd(p));
  win::RedrawWindow(form->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
  ASSERT_TRUE(BorderWnd(p));
  EXPECT_TRUE(win::IsWindowVisible(BorderWnd(p)));
  EXPECT_TRUE(Above(form->Handle(), BorderWnd(p)));
}

}  // namespace
