// The control adapter of a skinned form: plain controls get the handler of the first class list naming their class,
// tagged, vetoed and self-skinned controls are left alone, walking twice attaches nothing twice, plain labels take
// the skin's text colour, speed buttons are hooked through graphic items, the removal of the skin lets every
// control go, and a container given many children in one go has them walked once, before the form is seen.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/forms/buttons.h"
#include "platform/forms/containers.h"
#include "platform/forms/grids.h"
#include "skin/controls/sLabel.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sScrollBox.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/handlers/acButtonWnd.h"
#include "skin/handlers/acContainerWnd.h"
#include "skin/handlers/acEditWnd.h"
#include "skin/handlers/acGridWnd.h"
#include "skin/handlers/acSpeedBtnHandler.h"
#include "tests/skin/forms/support/formfixture.h"

using namespace skin;

namespace {

// A windowed control of a class the skin library does not know, to be named in the class lists.
class TAdapterProbe : public forms::TCustomControl {
 public:
  using forms::TCustomControl::TCustomControl;
};

constexpr int kThirdEdits = 0, kThirdButtons = 1, kThirdGrids = 5, kThirdPanels = 8, kThirdSpeedButton = 17,
              kThirdScrollControl = 18;

class CtrlAdapterTest : public formtest::FormTest {
 protected:
  void SetUp() override {
    formtest::FormTest::SetUp();
    StartSkin(true);
    form = NewForm();
  }
  template <class T>
  T* Add(int Top, int Tag = 0) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(10, Top, 80, 24);
    c->SetTag(Tag);
    if (auto* w = dynamic_cast<forms::TWinControl*>(static_cast<forms::TControl*>(c))) w->HandleNeeded();
    return c;
  }
  // A skinned panel across the form's top, for children to be put on.
  TsPanel* SkinnedBox() {
    auto* box = new TsPanel(form);
    box->AfterConstruction();
    box->SetParent(form);
    box->SetBounds(0, 0, 290, 60);
    return box;
  }
  void List(int Index, const String& Name) { manager->ThirdLists[static_cast<size_t>(Index)]->Add(Name); }
  static TacMainWnd* HandlerOf(forms::TWinControl* c) {
    return reinterpret_cast<TacMainWnd*>(win::SendMessageW(c->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcGetHandler), 0));
  }
  forms::TForm* form = nullptr;
};

TEST_F(CtrlAdapterTest, ListedControlsGetTheHandlerOfTheFirstListNamingThem) {
  List(kThirdEdits, u"TAdapterProbe");
  List(kThirdPanels, u"TAdapterProbe");
  auto* button = Add<forms::TButton>(10);
  auto* tagged = Add<forms::TButton>(40, 256);
  auto* probe = Add<TAdapterProbe>(70);
  auto* plain = Add<forms::TPanel>(100);  // named in no list
  TsSkinProvider* p = Attach(form);
  ASSERT_NE(p->Adapter, nullptr);
  EXPECT_NE(dynamic_cast<TacButtonWnd*>(HandlerOf(button)), nullptr);
  EXPECT_EQ(HandlerOf(tagged), nullptr);
  TacMainWnd* h = HandlerOf(probe);
  EXPECT_NE(dynamic_cast<TacEditWnd*>(h), nullptr);
  EXPECT_EQ(HandlerOf(plain), nullptr);
  EXPECT_EQ(p->Adapter->Items.size(), 2u);

  // A second walk finds every control known and attaches nothing new.
  p->Adapter->AddAllItems(nullptr);
  EXPECT_EQ(p->Adapter->Items.size(), 2u);
  EXPECT_EQ(HandlerOf(probe), h);
}

TEST_F(CtrlAdapterTest, VetoedAndSelfSkinnedControlsAreLeftAlone) {
  auto* vetoed = Add<forms::TButton>(10);
  auto* skinned = Add<forms::TButton>(40);
  // A control that already has a handler of its own (as a skinned control has) is not adapted again.
  TacSkinParams params;
  params.Control = skinned;
  auto* own = NewWndHandler<TacButtonWnd>(skinned->Handle(), nullptr, manager, params, false);
  auto* p = new TsSkinProvider(form);
  std::vector<rtl::TObject*> asked;
  p->OnSkinItem = [&](rtl::TObject* Item, bool& CanBeAdded, String&) {
    asked.push_back(Item);
    if (Item == vetoed) CanBeAdded = false;
  };
  p->AfterConstruction();
  EXPECT_EQ(HandlerOf(vetoed), nullptr);
  EXPECT_EQ(HandlerOf(skinned), own);
  EXPECT_TRUE(p->Adapter->Items.empty());
  // Only the control that could be adapted is offered to the event (each walk asks again).
  ASSERT_FALSE(asked.empty());
  for (rtl::TObject* item : asked) EXPECT_EQ(item, vetoed);
  FreeWndHandler(own);
}

TEST_F(CtrlAdapterTest, ControlsAddedLaterAreAdaptedOnTheFormsRequest) {
  // A hidden control put on a panel (named in no list): the form hears of it neither through its control list
  // nor as a new visible child window.
  auto* panel = Add<forms::TPanel>(60);
  TsSkinProvider* p = Attach(form);
  auto* button = new forms::TButton(form);
  button->SetVisible(false);
  button->SetParent(panel);
  button->SetBounds(4, 4, 60, 20);
  button->HandleNeeded();
  EXPECT_EQ(HandlerOf(button), nullptr);
  AdaptChildControls(button);
  EXPECT_NE(dynamic_cast<TacButtonWnd*>(HandlerOf(button)), nullptr);
  EXPECT_EQ(p->Adapter->Items.size(), 1u);
}

// A form that skins no controls of other kinds makes no adapter when a child asks to be adapted.
TEST_F(CtrlAdapterTest, AFormThatSkinsNoOtherControlsMakesNoAdapterForAChild) {
  TsSkinProvider* p = Attach(form);
  p->AllowSkin3rdParty = false;
  delete p->Adapter;
  p->Adapter = nullptr;
  auto* button = Add<forms::TButton>(60);
  AdaptChildControls(button);
  EXPECT_EQ(p->Adapter, nullptr);
  EXPECT_EQ(HandlerOf(button), nullptr);
}

// A listed control on the form that the adapter passed over (its owner's event said no then) is adapted when it is
// given to the form later; a form that lost its adapter makes a new one with its next frame and adapts its controls.
TEST_F(CtrlAdapterTest, ControlsGivenToTheFormAndAFormWithoutAdapterAreAdaptedAgain) {
  List(kThirdEdits, u"TAdapterProbe");
  TsSkinProvider* p = Attach(form);
  bool veto = true;
  p->OnSkinItem = [&](rtl::TObject*, bool& CanBeAdded, String&) { CanBeAdded = !veto; };
  auto* keeper = new rtl::TComponent(nullptr);
  auto* given = new TAdapterProbe(keeper);
  given->SetParent(form);
  given->SetBounds(10, 10, 80, 24);
  given->HandleNeeded();
  ASSERT_EQ(HandlerOf(given), nullptr);
  veto = false;
  form->InsertComponent(given);
  EXPECT_NE(HandlerOf(given), nullptr);
  keeper->Free();

  delete p->Adapter;
  p->Adapter = nullptr;
  auto* later = Add<TAdapterProbe>(40);
  ASSERT_EQ(HandlerOf(later), nullptr);
  win::SendMessageW(form->Handle(), win::WM_NCPAINT, 0, 0);
  ASSERT_NE(p->Adapter, nullptr);
  EXPECT_NE(HandlerOf(later), nullptr);
  EXPECT_NE(HandlerOf(given), nullptr);
}

// A provider freed while its form lives lets the adapted controls go as the removal of the skin would: each hears
// that the skin goes (and takes its own look back) before its handler is let go.
TEST_F(CtrlAdapterTest, FreeingTheProviderTellsTheControlsTheSkinGoes) {
  List(kThirdEdits, u"TAdapterProbe");
  auto* probe = Add<TAdapterProbe>(10);
  int told = 0;
  const forms::TWndMethod own = probe->WindowProc;
  probe->WindowProc = [&](forms::TMessage& m) {
    told +=
        m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcSkinRemoved && m.LParam == reinterpret_cast<win::LPARAM>(manager);
    own(m);
  };
  TsSkinProvider* p = Attach(form);
  ASSERT_NE(HandlerOf(probe), nullptr);
  p->Free();
  EXPECT_EQ(HandlerOf(probe), nullptr);
  EXPECT_EQ(told, 1);
  probe->WindowProc = own;
}

// Plain labels placed on the form, on a panel of it, or only owned by the form take the skin's text colour when the
// provider skins the form, and again when a skin comes back; skinned, tagged and vetoed labels keep their own.
TEST_F(CtrlAdapterTest, PlainLabelsTakeTheSkinsTextColourWheneverTheFormIsSkinned) {
  constexpr TColor kOwn = 0x0000FF;
  ASSERT_NE(manager->GetGlobalFontColor(), kOwn);
  auto label = [&](forms::TLabel* l, forms::TWinControl* Parent, int Tag) {
    l->SetParent(Parent);
    l->SetCaption(u"Порт");
    l->Font()->SetColor(kOwn);
    l->SetTag(Tag);
    return l;
  };
  auto* panel = Add<forms::TPanel>(100);
  const struct {
    const char* name;
    forms::TLabel* label;
    bool skinColour;
  } cases[] = {
      {"on the form", label(new forms::TLabel(form), form, 0), true},
      {"on a panel", label(new forms::TLabel(form), panel, 0), true},
      // Not among the controls walked: reached as a component the form owns.
      {"owned by the form, not placed", label(new forms::TLabel(form), nullptr, 0), true},
      {"skinned label", label(new TsLabel(form), form, 0), false},
      {"tagged", label(new forms::TLabel(form), form, 256), false},
      {"vetoed", label(new forms::TLabel(form), form, 0), false},
  };
  forms::TLabel* vetoed = cases[5].label;
  auto* p = new TsSkinProvider(form);
  p->OnSkinItem = [&](rtl::TObject* Item, bool& CanBeAdded, String&) { CanBeAdded = Item != vetoed; };
  p->AfterConstruction();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first skin" : "skin back");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.label->Font()->Color(), c.skinColour ? manager->GetGlobalFontColor() : kOwn);
    }
    manager->SetActive(false);
    Pump();
    for (const auto& c : cases) EXPECT_EQ(c.label->Font()->Color(), kOwn) << c.name;
    manager->SetActive(true);
    Pump();
  }
}

TEST_F(CtrlAdapterTest, SpeedButtonsAreHookedThroughGraphicItemsBySection) {
  List(kThirdSpeedButton, u"TSpeedButton");
  auto* flat = Add<forms::TSpeedButton>(10);
  flat->SetFlat(true);
  auto* raised = Add<forms::TSpeedButton>(40);
  TsSkinProvider* p = Attach(form);
  ASSERT_EQ(p->Adapter->GraphItems.size(), 2u);
  for (TacGraphItem* item : p->Adapter->GraphItems) {
    SCOPED_TRACE(item->Ctrl == flat ? "flat" : "raised");
    ASSERT_NE(item->Handler, nullptr);
    EXPECT_EQ(item->SkinData->SkinSection(), item->Ctrl == flat ? u"SPEEDBUTTON_SMALL" : u"SPEEDBUTTON");
    EXPECT_EQ(item->Ctrl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  }
  p->Adapter->AddAllItems(nullptr);
  EXPECT_EQ(p->Adapter->GraphItems.size(), 2u);
  EXPECT_EQ(raised->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
}

TEST_F(CtrlAdapterTest, RemovingTheSkinLetsEveryControlGoAndANewSkinTakesThemAgain) {
  List(kThirdSpeedButton, u"TSpeedButton");
  auto* button = Add<forms::TButton>(10);
  auto* speed = Add<forms::TSpeedButton>(40);
  TsSkinProvider* p = Attach(form);
  ASSERT_NE(HandlerOf(button), nullptr);
  manager->SetActive(false);
  Pump();
  EXPECT_EQ(p->Adapter, nullptr);
  EXPECT_EQ(HandlerOf(button), nullptr);
  EXPECT_NE(speed->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);

  manager->SetActive(true);
  Pump();
  ASSERT_NE(p->Adapter, nullptr);
  EXPECT_NE(dynamic_cast<TacButtonWnd*>(HandlerOf(button)), nullptr);
  EXPECT_EQ(speed->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
}

// A provider with class lists of its own uses them instead of the manager's.
TEST_F(CtrlAdapterTest, TheProvidersOwnListsReplaceTheManagers) {
  auto* button = Add<forms::TButton>(10);  // named only by the manager
  auto* probe = Add<TAdapterProbe>(40);
  auto* p = new TsSkinProvider(form);
  p->ThirdParty->SetString(kThirdPanels, u"TAdapterProbe");
  p->AfterConstruction();
  ASSERT_TRUE(p->OwnThirdLists);
  EXPECT_EQ(HandlerOf(button), nullptr);
  EXPECT_NE(dynamic_cast<TacPanelWnd*>(HandlerOf(probe)), nullptr);
}

// A form placed inside the skinned form gets a provider of its own, with the form section.
TEST_F(CtrlAdapterTest, EmbeddedFormsGetTheirOwnProvider) {
  auto* inner = new forms::TForm(forms::Application);
  inner->AfterConstruction();
  inner->SetBorderStyle(forms::TFormBorderStyle::bsNone);
  inner->SetParent(form);
  inner->SetBounds(10, 10, 100, 60);
  inner->Show();
  inner->HandleNeeded();
  TsSkinProvider* p = Attach(form);
  TsSkinProvider* own = GetFormProvider(inner);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, p);
  EXPECT_EQ(own->SkinData()->SkinSection(), u"FORM");
  inner->Free();
}

// Controls freed while the form stays skinned leave dead items that the next walk collects.
TEST_F(CtrlAdapterTest, FreedControlsLeaveNothingBehind) {
  List(kThirdSpeedButton, u"TSpeedButton");
  auto* button = Add<forms::TButton>(10);
  auto* speed = Add<forms::TSpeedButton>(40);
  TsSkinProvider* p = Attach(form);
  ASSERT_EQ(p->Adapter->Items.size(), 1u);
  ASSERT_EQ(p->Adapter->GraphItems.size(), 1u);
  button->Free();
  speed->Free();
  p->Adapter->AddAllItems(nullptr);
  EXPECT_TRUE(p->Adapter->Items.empty());
  EXPECT_TRUE(p->Adapter->GraphItems.empty());
}

// A tile as the main window makes them while the skin is active: a plain frame with a listed grid, built first and
// then placed on a skinned scroll box of a form whose provider walked its controls long before. The frame gets its
// adapter and shows the scroll box's skinned background below the grid, and the grid its grid handler.
TEST_F(CtrlAdapterTest, AFramePlacedAfterTheWalkIsAdaptedWithItsListedControls) {
  List(kThirdGrids, u"TStringGrid");
  auto* box = new TsScrollBox(form);
  box->AfterConstruction();
  box->SetParent(form);
  box->SetBounds(0, 0, 280, 180);
  Attach(form);
  Pump();
  auto* frame = new forms::TFrame(box);
  auto* grid = new forms::TStringGrid(frame);
  grid->SetParent(frame);
  grid->SetBounds(0, 0, 200, 60);
  frame->SetParent(box);
  frame->SetBounds(0, 0, 200, 150);
  Pump();
  EXPECT_EQ(win::SendMessageW(frame->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  EXPECT_NE(dynamic_cast<TacGridWnd*>(HandlerOf(grid)), nullptr);

  win::RedrawWindow(form->Handle(), nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
  auto pixel = [](forms::TWinControl* c, int x, int y) {
    const win::HDC dc = win::GetDC(c->Handle());
    const win::COLORREF v = win::GetPixel(dc, x, y);
    win::ReleaseDC(c->Handle(), dc);
    return v;
  };
  const win::COLORREF under = pixel(frame, 100, 120);
  EXPECT_NE(under, win::GetSysColor(win::COLOR_BTNFACE));
  EXPECT_EQ(under, pixel(box, 240, 160));  // the box's own background beside the frame
}

// Containers of every kind given many children in one go, as a box of device tiles is rebuilt: each child gets the
// handler the walk gives it, and the container's children are walked once, not once a child. A plain label on the
// container counts the walks: each walk of its parent offers it to the provider's event.
TEST_F(CtrlAdapterTest, AContainerGivenManyChildrenInOneGoIsWalkedOnce) {
  List(kThirdPanels, u"TPanel");
  List(kThirdScrollControl, u"TScrollBox");
  auto place = [&](forms::TWinControl* c, int Top) {
    c->SetParent(form);
    c->SetBounds(0, Top, 290, 50);
    c->HandleNeeded();
    return c;
  };
  auto* skinned = new TsPanel(form);
  skinned->AfterConstruction();
  const struct {
    const char* name;
    forms::TWinControl* box;
  } cases[] = {
      {"skinned panel", place(skinned, 0)},
      {"plain panel", place(new forms::TPanel(form), 50)},
      {"plain scroll box", place(new forms::TScrollBox(form), 100)},
  };
  TsSkinProvider* p = Attach(form);
  std::map<rtl::TObject*, int> offered;
  p->OnSkinItem = [&](rtl::TObject* Item, bool&, String&) { ++offered[Item]; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* label = new forms::TLabel(form);
    label->SetParent(c.box);
    Pump();
    offered.clear();
    std::vector<forms::TButton*> buttons;
    for (int i = 0; i < 40; ++i) {
      auto* b = new forms::TButton(form);
      b->SetBounds(i * 7, 4, 6, 20);
      b->SetParent(c.box);
      b->HandleNeeded();
      buttons.push_back(b);
    }
    Pump();
    for (forms::TButton* b : buttons) EXPECT_NE(dynamic_cast<TacButtonWnd*>(HandlerOf(b)), nullptr);
    EXPECT_EQ(offered[label], 1);
  }
}

// The walk of a container's new children waits for a posted command; the form painted, printed, shown or pictured
// before that command is handled finds the children adapted already.
TEST_F(CtrlAdapterTest, ChildrenWaitingForTheirWalkAreAdaptedBeforeTheFormIsSeen) {
  TsPanel* box = SkinnedBox();
  TsSkinProvider* p = Attach(form);
  Pump();
  forms::TBitmap* shot = NewBitmap32(form->Width(), form->Height());
  const auto print = [&](win::UINT Msg) {
    win::SendMessageW(form->Handle(), Msg, reinterpret_cast<win::WPARAM>(shot->Canvas()->Handle()),
                      win::PRF_CLIENT | win::PRF_NONCLIENT | win::PRF_CHILDREN);
  };
  const struct {
    const char* name;
    std::function<void()> before, see;
  } cases[] = {
      {"painted", [] {},
       [&] { win::RedrawWindow(form->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW); }},
      {"frame painted", [] {}, [&] { win::SendMessageW(form->Handle(), win::WM_NCPAINT, 1, 0); }},
      {"printed", [] {}, [&] { print(win::WM_PRINT); }},
      {"client printed", [] {}, [&] { print(win::WM_PRINTCLIENT); }},
      {"shown", [&] { form->Hide(); }, [&] { form->Show(); }},
      {"pictured", [] {}, [&] { MakeFormImage(p, false)->Free(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    Pump();
    auto* button = new forms::TButton(form);
    button->SetParent(box);
    button->SetBounds(10, 10, 60, 20);
    button->HandleNeeded();
    ASSERT_EQ(HandlerOf(button), nullptr);  // held for the posted command
    c.see();
    EXPECT_NE(dynamic_cast<TacButtonWnd*>(HandlerOf(button)), nullptr);
    button->Free();
  }
  shot->Free();
}

// A container freed while the walk of its new children waits is let go: the posted command finds its window gone
// and does not reach for it.
TEST_F(CtrlAdapterTest, AContainerFreedWhileItsWalkWaitsIsLetGo) {
  TsPanel* box = SkinnedBox();
  TsSkinProvider* p = Attach(form);
  Pump();
  auto* button = new forms::TButton(box);
  button->SetParent(box);
  button->HandleNeeded();
  ASSERT_TRUE(p->Adapter->HoldsWalks());
  box->Free();
  Pump();
  EXPECT_FALSE(p->Adapter->HoldsWalks());
  EXPECT_TRUE(p->Adapter->Items.empty());
}

}  // namespace
