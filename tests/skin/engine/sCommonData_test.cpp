// The per-control skin data following the manager's skin, the library command message answered and passed on,
// and the background, colour and section questions a child asks its parent.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/formprovider.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/skinnedcontrol.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using testskin::SkinnedControl;

namespace {

constexpr TColor kHalfColor = 0x604020;    // the HALF section's colour
constexpr TColor kParentColor = 0x0000FF;  // a parent's own colour (red as TColor)

class CommonData : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    testskin::Skin s = testskin::StandardSkin();
    s.options +=
        "[HALF]\r\nCOLOR=6307872\r\nFONTCOLOR=255\r\nTRANSPARENCY=50\r\n"
        "[CLEAR]\r\nCOLOR=6307872\r\nTRANSPARENCY=100\r\nHOTTRANSPARENCY=100\r\nSTATES=2\r\n";
    manager = NewManagerWith(s);
    ASSERT_TRUE(manager->IsActive());
    form = new managertest::CommandForm;
    form->SetBounds(0, 0, 300, 200);
    form->HandleNeeded();
  }
  SkinnedControl* NewControl(int Kind, const TRect& R, forms::TWinControl* Parent = nullptr,
                             const String& Section = u"", const String& Default = u"PANEL", bool Cache = true) {
    auto* c = new SkinnedControl(form, Kind, Default, Cache);
    if (!Section.empty()) c->SkinData->SetSkinSection(Section);
    c->PlaceOn(Parent ? Parent : form, R);
    return c;
  }
  int Index(const char16_t* Name) { return manager->GetSkinIndex(Name); }

  TsSkinManager* manager = nullptr;
  managertest::CommandForm* form = nullptr;
};

// ---- The data follows the manager's skin ----------------------------------------------------------------------------

TEST_F(CommonData, SectionFollowsNameKindAndDefault) {
  struct Case {
    int kind;
    const char16_t* section;   // set before the control is loaded
    const char16_t* stored;    // SkinSection afterwards
    const char16_t* expected;  // section whose index the data takes; nullptr: none
  } cases[] = {
      {COC_TsCustomPanel, u"", u"", u"PANEL"},  // asks the control for its default section
      {COC_TsEdit, u"edit", u"EDIT", u"EDIT"},  // a name is stored upper-case
      {COC_TsCustomPanel, u"Panel_Low", u"PANEL_LOW", u"PANEL_LOW"},
      {98, u"", u"TOOLBUTTON", u"TOOLBUTTON"},  // fixed sections of some kinds
      {COC_TacGraphItem, u"", u"EDIT", u"EDIT"},
      {200, u"", u"TESTSKIN::SKINNEDCONTROL", nullptr},  // other kinds: the owner's class name
      {COC_TsCustomPanel, u"NoSuchSection", u"NOSUCHSECTION", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.section) + " kind " + std::to_string(c.kind));
    auto* ctl = new SkinnedControl(form, c.kind);
    if (*c.section) ctl->SkinData->SetSkinSection(c.section);
    ctl->PlaceOn(form, {0, 0, 40, 20});
    TsCommonData* d = ctl->SkinData;
    if (c.kind == 200) {
      // The class name comes from the platform's type information; only its upper-case form is fixed.
      EXPECT_EQ(d->SkinSection(), rtl::UpperCase(ctl->ClassName()));
    } else {
      EXPECT_EQ(d->SkinSection(), c.stored);
    }
    EXPECT_EQ(d->SkinIndex, c.expected ? Index(c.expected) : -1);
    EXPECT_EQ(d->Skinned(), c.expected != nullptr);
    ctl->Free();
  }
}

TEST_F(CommonData, FindSectionInListTakesTheFirstKnownName) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  const String names[] = {u"", u"MISSING", u"BUTTON", u"EDIT"};
  FindSectionInList(c->SkinData, names, 3);
  EXPECT_EQ(c->SkinData->SkinIndex, Index(u"BUTTON"));
  c->SkinData->SkinIndex = 7;
  FindSectionInList(c->SkinData, names, 1);  // nothing known up to the last name given
  EXPECT_EQ(c->SkinData->SkinIndex, 7);
}

TEST_F(CommonData, SkinSwitchedOffAndOnAgain) {
  SkinnedControl* edit = NewControl(COC_TsEdit, {0, 0, 60, 20}, nullptr, u"EDIT");
  SkinnedControl* panel = NewControl(COC_TsCustomPanel, {0, 30, 60, 50});
  ASSERT_TRUE(panel->SkinData->Skinned());
  panel->SkinData->SetBGChanged(false);

  manager->SetActive(false);
  for (SkinnedControl* c : {edit, panel}) {
    EXPECT_EQ(c->SkinData->SkinIndex, -1);
    EXPECT_FALSE(c->SkinData->Skinned());
    EXPECT_EQ(c->SkinData->CacheBmp()->Width(), 0);
  }

  edit->Codes.clear();
  manager->SetActive(true);
  EXPECT_EQ(edit->SkinData->SkinIndex, Index(u"EDIT"));
  EXPECT_EQ(panel->SkinData->SkinIndex, Index(u"PANEL"));
  EXPECT_TRUE(panel->SkinData->BGChanged);
  EXPECT_NE(std::find(edit->Codes.begin(), edit->Codes.end(), skcSkinLoaded), edit->Codes.end());
  // The edit kind takes its section's colours when the skin is applied.
  EXPECT_EQ(edit->Color(), manager->CommonSkinData()->gd[static_cast<size_t>(Index(u"EDIT"))].Props[0].Color);
}

TEST_F(CommonData, CommandsOfAnotherManagerLeaveTheDataAlone) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  c->SkinData->CacheBmp()->SetSize(40, 20);
  TsSkinManager* other = NewManager();
  for (int code : {skcSkinLoaded, skcSkinRemoved, skcSkinApplied}) {
    forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(code), reinterpret_cast<win::LPARAM>(other), 0};
    EXPECT_TRUE(HandleSkinCommand(m, c->SkinData)) << code;
  }
  EXPECT_EQ(c->SkinData->SkinIndex, Index(u"PANEL"));
  EXPECT_EQ(c->SkinData->CacheBmp()->Width(), 40);
}

TEST_F(CommonData, SkinRemovedTwiceIsDoneTheSecondTime) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager), 0};
  EXPECT_FALSE(HandleSkinCommand(m, c->SkinData)) << "the owner runs its own handling too";
  EXPECT_EQ(c->SkinData->SkinIndex, -1);
  EXPECT_TRUE(HandleSkinCommand(m, c->SkinData));
  EXPECT_EQ(c->SkinData->SkinIndex, -1);
}

TEST_F(CommonData, SectionSetInOtherCaseCountsOnceAndIsApplied) {
  SkinnedControl* c = NewControl(COC_TsEdit, {0, 0, 40, 20}, nullptr, u"BUTTON");
  c->Codes.clear();
  c->SkinData->SetSkinSection(u"edit");
  EXPECT_EQ(c->SkinData->SkinSection(), u"EDIT");
  EXPECT_EQ(c->SkinData->SkinIndex, Index(u"EDIT"));
  EXPECT_EQ(c->Codes, std::vector<int>{skcSkinApplied});
  c->Codes.clear();
  c->SkinData->SetSkinSection(u"EDIT");
  EXPECT_TRUE(c->Codes.empty());
  c->SkinData->SetSkinSection(u"NOSUCH");
  EXPECT_EQ(c->Codes, std::vector<int>{skcSkinRemoved});
}

TEST_F(CommonData, DefaultManagerIsNotStored) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  c->SkinData->SetSkinManager(manager);
  EXPECT_FALSE(c->SkinData->IsSkinManagerStored());
  EXPECT_EQ(c->SkinData->SkinManager(), manager);
  EXPECT_EQ(c->SkinData->SkinIndex, Index(u"PANEL"));
}

TEST_F(CommonData, DestroyedManagerIsForgottenByItsControls) {
  for (const bool withSkin : {true, false}) {
    SCOPED_TRACE(withSkin ? "its skin in use" : "no skin loaded");
    SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
    TsSkinManager* second = NewManager();
    managers_.pop_back();  // freed here
    if (withSkin) {
      second->SetSkinDirectory(manager->SkinDirectory());
      second->SetSkinName(u"Std");
      ASSERT_TRUE(second->IsActive());
    }
    c->SkinData->SetSkinManager(second);
    ASSERT_TRUE(c->SkinData->IsSkinManagerStored());
    EXPECT_EQ(c->SkinData->SkinIndex >= 0, withSkin);
    if (withSkin) {
      ASSERT_NE(c->SkinData->CommonSkinData(), nullptr);
    }
    second->Free();
    EXPECT_FALSE(c->SkinData->IsSkinManagerStored());
    EXPECT_EQ(c->SkinData->SkinManager(), manager) << "the default manager again";
    EXPECT_EQ(c->SkinData->SkinIndex, -1) << "no section of a skin that is gone";
    c->Free();
  }
}

TEST_F(CommonData, NestedUpdatesEndWithTheLastEndUpdate) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  TsCommonData* d = c->SkinData;
  c->Codes.clear();
  d->BeginUpdate();
  d->BeginUpdate();
  d->EndUpdate(false);
  EXPECT_EQ(d->FUpdateCount, 1);
  EXPECT_FALSE(d->FUpdating);
  EXPECT_EQ(d->CtrlSkinState & ACS_LOCKED, 0u);
  EXPECT_EQ(c->Codes, (std::vector<int>{skcBeginUpdate, skcBeginUpdate}));
  d->EndUpdate(false);
  EXPECT_EQ(c->Codes.back(), skcEndUpdate);
}

// A control's erase is left to its paint only when its own BeginOwnPaint sent it; the note of that is taken once.
TEST_F(CommonData, EraseIsLeftToThePaintOnlyInsideTheOwnersOwnPaint) {
  struct EraseProbe : SkinnedControl {
    using SkinnedControl::SkinnedControl;
    std::vector<bool> deferred;  // per erase received: whether it was left to a paint
    void WndProc(forms::TMessage& Message) override {
      if (Message.Msg != win::WM_ERASEBKGND) return SkinnedControl::WndProc(Message);
      deferred.push_back(SkinData->EraseDeferred());
      Message.Result = 1;
    }
  };
  auto* c = new EraseProbe(form, COC_TsCustomPanel);
  c->PlaceOn(form, {0, 0, 40, 20});
  form->Show();
  c->deferred.clear();  // the erase of showing
  const win::HWND h = c->Handle();
  TsCommonData* d = c->SkinData;
  win::PAINTSTRUCT ps{};
  win::InvalidateRect(h, nullptr, win::TRUE);
  d->BeginOwnPaint(h, ps);
  win::EndPaint(h, &ps);
  EXPECT_EQ(c->deferred, std::vector<bool>{true});
  EXPECT_TRUE(d->TakeDeferredErase());
  EXPECT_FALSE(d->TakeDeferredErase());
  // A plain BeginPaint and an erase asked for outside any paint are done where they are asked.
  win::InvalidateRect(h, nullptr, win::TRUE);
  win::BeginPaint(h, &ps);
  win::EndPaint(h, &ps);
  win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ERASENOW);
  EXPECT_EQ(c->deferred, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(d->TakeDeferredErase());
}

TEST_F(CommonData, ControlState) {
  SkinnedControl* panel = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  SkinnedControl* button = NewControl(COC_TsButton, {0, 30, 40, 50}, nullptr, u"BUTTON");
  SkinnedControl* edit = NewControl(COC_TsEdit, {0, 60, 40, 80}, nullptr, u"EDIT");

  panel->SetTabStop(true);
  form->Show();
  win::SetFocus(panel->Handle());
  EXPECT_TRUE(panel->SkinData->FFocused) << "a skinned control that takes the focus shows it";
  panel->SkinData->FFocused = false;
  EXPECT_EQ(GetCtrlState(panel->SkinData), 0) << "the input focus alone leaves a panel in state 0";
  panel->SkinData->FFocused = true;
  EXPECT_EQ(GetCtrlState(panel->SkinData), 1);

  button->SkinData->FMouseAbove = true;
  edit->SkinData->FMouseAbove = true;
  EXPECT_EQ(GetCtrlState(button->SkinData), 1);
  EXPECT_EQ(GetCtrlState(edit->SkinData), 0) << "the mouse alone never makes an edit hot";
  manager->Options()->SetByIndex(1, true);  // NoMouseHover
  EXPECT_EQ(GetCtrlState(button->SkinData), 0);
  manager->Options()->SetByIndex(1, false);
  button->SetEnabled(false);
  EXPECT_EQ(GetCtrlState(button->SkinData), 0);
}

TEST_F(CommonData, MouseAboveFollowsTheKind) {
  struct Case {
    int kind;
    const char16_t* section;
    bool above;  // FMouseAbove after the mouse entered
    int state;   // GetCtrlState then
  } cases[] = {
      {COC_TsButton, u"BUTTON", true, 1},
      {COC_TsEdit, u"EDIT", true, 0},           // edits are never hot from the mouse alone
      {COC_TsCustomPanel, u"PANEL", false, 0},  // containers never mark the mouse
      {COC_TsPageControl, u"PANEL", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SkinnedControl* ctl = NewControl(c.kind, {0, 0, 40, 20}, nullptr, c.section);
    forms::TMessage enter{forms::CM_MOUSEENTER, 0, 0, 0};
    EXPECT_FALSE(HandleCommonMessage(enter, ctl->SkinData));
    EXPECT_EQ(ctl->SkinData->FMouseAbove, c.above);
    EXPECT_EQ(GetCtrlState(ctl->SkinData), c.state);
    forms::TMessage leave{forms::CM_MOUSELEAVE, 0, 0, 0};
    HandleCommonMessage(leave, ctl->SkinData);
    EXPECT_FALSE(ctl->SkinData->FMouseAbove);
  }
}

// A graphic speed-button kind that leaves the repaint command to the common handler.
class GraphicButton : public forms::TGraphicControl {
 public:
  explicit GraphicButton(rtl::TComponent* AOwner) : forms::TGraphicControl(AOwner), Data(this, true) {
    Data.COC = COC_TsSpeedButton;
  }
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == SM_ALPHACMD) {
      ++Commands;
      if (HandleSkinCommand(Message, &Data)) return;
    }
    forms::TGraphicControl::WndProc(Message);
  }
  TsCommonData Data;
  int Commands = 0;
};

TEST_F(CommonData, GraphicButtonHandingTheRepaintBackIsRepaintedOnce) {
  auto* b = new GraphicButton(form);
  b->SetParent(form);
  b->SetBounds(0, 0, 30, 20);
  b->Data.Loaded(true);
  b->Commands = 0;
  b->Data.Invalidate(false);
  EXPECT_EQ(b->Commands, 1);
  EXPECT_TRUE(b->Data.BGChanged);
}

TEST_F(CommonData, CustomColorRestoresTheColourTheControlHad) {
  SkinnedControl* c = NewControl(COC_TsEdit, {0, 0, 40, 20}, nullptr, u"EDIT");
  const TColor skin = c->Color();
  c->SkinData->SetCustomColor(true);  // remembers nothing yet: keeps the current colour
  c->SetColor(forms::clLime);
  c->SkinData->SetCustomColor(false);  // remembers lime; the skin colour comes back
  EXPECT_EQ(c->Color(), skin);
  c->SkinData->SetCustomColor(true);
  EXPECT_EQ(c->Color(), forms::clLime);
}

// ---- The command message -----------------------------------------------------------------------------------------

TEST_F(CommonData, CommandAnswers) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {5, 6, 45, 26});
  TsCommonData* d = c->SkinData;
  d->HalfVisible = true;
  c->ScaleTo(120);  // the control's density is the skin data's
  c->SetBounds(5, 6, 40, 20);
  int index = -5;
  TRect bounds{};
  struct Case {
    int code;
    win::LPARAM lparam;
    bool done;
    win::LRESULT result;
  } cases[] = {
      {skcIsSkinned, 0, true, 1},
      {skcGetHalfVisible, 0, true, 1},
      {skcChildMoved, 0, true, 1},
      {skcGetSkinData, 0, true, reinterpret_cast<win::LRESULT>(d)},
      {skcGetPPI, 0, true, 120},
      {skcGetSkinIndex, reinterpret_cast<win::LPARAM>(&index), true, 0},
      {skcGetBounds, reinterpret_cast<win::LPARAM>(&bounds), true, 0},
      {skcSetSection, 0, true, 0},
      {skcDrawsOverParent, 0, true, 1},
      {skcGetApplication, 0, true, reinterpret_cast<win::LRESULT>(forms::Application)},
      {skcGetCommonSkinData, 0, true, reinterpret_cast<win::LRESULT>(d->CommonSkinData())},
      {skcChildPainted, 0, false, 0},
      {skcGetProvider, 0, false, 0},
      {skcMenuBorderDrawn, 0, false, 0},
      {99, 0, false, 0},
  };
  for (const Case& k : cases) {
    forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(k.code), k.lparam, 0};
    EXPECT_EQ(HandleSkinCommand(m, d), k.done) << k.code;
    EXPECT_EQ(m.Result, k.result) << k.code;
  }
  EXPECT_EQ(index, d->SkinIndex);
  EXPECT_EQ(bounds, (TRect{5, 6, 45, 26}));

  forms::TMessage other{win::WM_PAINT, 0, 0, 0};
  EXPECT_TRUE(HandleSkinCommand(other, d)) << "not the command message";
  EXPECT_TRUE(HandleSkinCommand(other, nullptr));
}

TEST_F(CommonData, CommandsChangingTheData) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  TsCommonData* d = c->SkinData;
  auto send = [&](int code, int param, win::LPARAM lp) {
    forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(code, param), lp, 0};
    return HandleSkinCommand(m, d);
  };
  EXPECT_TRUE(send(skcSetUpdating, 1, 0));
  EXPECT_TRUE(d->FUpdating);
  send(skcSetUpdating, 0, 0);
  EXPECT_FALSE(d->FUpdating);

  int dcStandIn = 0;
  send(skcSetPrintDC, 0, reinterpret_cast<win::LPARAM>(&dcStandIn));
  EXPECT_EQ(d->CtrlSkinState & ACS_PRINTING, ACS_PRINTING);
  send(skcSetPrintDC, 0, 0);
  EXPECT_EQ(d->CtrlSkinState & ACS_PRINTING, 0u);
  EXPECT_EQ(d->PrintDC, nullptr);

  const String section = u"BUTTON";
  forms::TMessage set{SM_ALPHACMD, AlphaCmdWParam(skcSetSection), reinterpret_cast<win::LPARAM>(&section), 0};
  HandleSkinCommand(set, d);
  EXPECT_EQ(set.Result, 1);
  EXPECT_EQ(d->SkinIndex, Index(u"BUTTON"));

  EXPECT_FALSE(send(skcSetPPI, 0, 144)) << "the owner rescales too";
  EXPECT_EQ(d->CurrentPPI(), d->OwnerControl()->CurrentPPI()) << "told, not laid out: the control's density stays";

  d->SetBGChanged(false);
  d->CacheBmp()->SetSize(10, 10);
  send(skcDropCache, 0, 0);
  EXPECT_TRUE(d->BGChanged);
  EXPECT_EQ(d->CacheBmp()->Width(), 0);
}

TEST_F(CommonData, SectionChangeInvalidatesTheControlsOfThatSectionOnly) {
  SkinnedControl* button = NewControl(COC_TsCustomPanel, {0, 0, 40, 20}, nullptr, u"Button");
  SkinnedControl* panel = NewControl(COC_TsCustomPanel, {0, 30, 40, 50});
  SkinnedControl* longer = NewControl(COC_TsCustomPanel, {0, 60, 40, 80}, nullptr, u"SpeedButton");
  Pump();
  for (SkinnedControl* c : {button, panel, longer}) c->SkinData->SetBGChanged(false);
  manager->UpdateSkinSection(u"button");
  EXPECT_TRUE(button->SkinData->BGChanged) << "a section named in other case is the same section";
  EXPECT_FALSE(panel->SkinData->BGChanged);
  EXPECT_FALSE(longer->SkinData->BGChanged) << "the whole name must match";
}

TEST_F(CommonData, DirectDeliveryAndSkinnedQuestion) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  auto* plain = new forms::TPanel(form);
  plain->SetParent(form);
  plain->HandleNeeded();

  c->Codes.clear();
  std::vector<win::UINT> direct;
  c->SkinData->WndProc = [&](forms::TMessage& m) {
    direct.push_back(m.Msg);
    m.Result = 77;
  };
  EXPECT_EQ(SendMessageDirect(c->Handle(), 0x7001, 0, 0), 77);
  EXPECT_EQ(direct, std::vector<win::UINT>{0x7001});
  EXPECT_TRUE(c->Codes.empty()) << "the window manager is bypassed";

  c->SkinData->WndProc = nullptr;  // without a saved procedure the message goes through the window
  EXPECT_EQ(SendMessageDirect(c->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  EXPECT_EQ(c->Codes, std::vector<int>{skcIsSkinned});

  EXPECT_TRUE(QuerySkinCommand(c->Handle(), skcIsSkinned));
  EXPECT_FALSE(QuerySkinCommand(plain->Handle(), skcIsSkinned));
  EXPECT_TRUE(WndIsSkinned(c->Handle()));
  EXPECT_FALSE(WndIsSkinned(plain->Handle()));
  EXPECT_EQ(GetWndCommonData(c->Handle()), c->SkinData);
  EXPECT_EQ(GetWndCommonData(plain->Handle()), nullptr);
}

TEST_F(CommonData, CommandsTakeTheDirectRoadAndSpareALeavingControl) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  SkinnedControl* leaving = NewControl(COC_TsCustomPanel, {50, 0, 90, 20});
  std::vector<win::UINT> direct;
  c->SkinData->WndProc = [&](forms::TMessage& m) {
    direct.push_back(m.Msg);
    m.Result = 77;
  };
  c->Codes.clear();
  EXPECT_EQ(SendSkinCommand(c->Handle(), skcGetHalfVisible, 0), 77);
  EXPECT_EQ(direct, std::vector<win::UINT>{SM_ALPHACMD});
  EXPECT_TRUE(c->Codes.empty()) << "the window manager is bypassed";

  // A control on its way out is asked nothing, through its window or without it.
  leaving->Codes.clear();
  leaving->Destroying();
  EXPECT_EQ(SendSkinCommandToControl(leaving, skcIsSkinned, 0), 0);
  EXPECT_TRUE(leaving->Codes.empty());

  // A control whose window is not made yet is asked all the same: its answer does not wait for the window.
  auto* unmade = new SkinnedControl(form, COC_TsCustomPanel);
  unmade->SkinData->SetSkinSection(u"PANEL");
  ASSERT_FALSE(unmade->HandleAllocated());
  int index = -2;
  SendSkinCommandToControl(unmade, skcGetSkinIndex, reinterpret_cast<win::LPARAM>(&index));
  EXPECT_EQ(index, Index(u"PANEL"));
  EXPECT_FALSE(unmade->HandleAllocated()) << "asking makes no window";
  delete unmade;
}

TEST_F(CommonData, BroadcastStopsAtSkinnedChildren) {
  auto* plain = new forms::TPanel(form);
  plain->SetParent(form);
  plain->HandleNeeded();
  SkinnedControl* underPlain = NewControl(COC_TsCustomPanel, {0, 0, 20, 20}, plain);
  SkinnedControl* skinnedParent = NewControl(COC_TsCustomPanel, {50, 0, 150, 100});
  SkinnedControl* underSkinned = NewControl(COC_TsCustomPanel, {0, 0, 20, 20}, skinnedParent);
  for (SkinnedControl* c : {underPlain, skinnedParent, underSkinned}) c->Codes.clear();

  forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcGetHalfVisible), 0, 0};
  BroadcastToChildControls(form, m);
  EXPECT_EQ(underPlain->Codes, std::vector<int>{skcGetHalfVisible}) << "reached through the plain panel";
  EXPECT_EQ(skinnedParent->Codes, std::vector<int>{skcGetHalfVisible});
  EXPECT_TRUE(underSkinned->Codes.empty()) << "a skinned child passes messages on itself";
}

// A child on its way out does not keep the message from the siblings after it: they would keep a stale skin.
TEST_F(CommonData, BroadcastPassesOverAChildBeingDestroyed) {
  SkinnedControl* first = NewControl(COC_TsCustomPanel, {0, 0, 20, 20});
  SkinnedControl* leaving = NewControl(COC_TsCustomPanel, {30, 0, 50, 20});
  SkinnedControl* last = NewControl(COC_TsCustomPanel, {60, 0, 80, 20});
  for (SkinnedControl* c : {first, leaving, last}) c->Codes.clear();
  leaving->Destroying();

  forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcGetHalfVisible), 0, 0};
  BroadcastToChildControls(form, m);
  EXPECT_EQ(first->Codes, std::vector<int>{skcGetHalfVisible});
  EXPECT_TRUE(leaving->Codes.empty());
  EXPECT_EQ(last->Codes, std::vector<int>{skcGetHalfVisible});
}

TEST_F(CommonData, PropertyGoesWithTheData) {
  SkinnedControl* c = NewControl(COC_TsCustomPanel, {0, 0, 40, 20});
  const win::HWND h = c->Handle();
  ASSERT_EQ(GetWndCommonData(h), c->SkinData);
  delete c->SkinData;
  c->SkinData = nullptr;
  EXPECT_EQ(GetWndCommonData(h), nullptr);
}

// ---- Questions between a child and its parent ----------------------------------------------------------------------

TEST_F(CommonData, TexturedParentAnswersWithItsCache) {
  SkinnedControl* panel = NewControl(COC_TsCustomPanel, {10, 10, 110, 90});
  SkinnedControl* child = NewControl(COC_TsEdit, {5, 5, 45, 25}, panel, u"EDIT");
  panel->SkinData->Invalidate();  // its image is stale now
  panel->Codes.clear();

  TacBackgroundQuery q;
  QueryControlBackground(q, panel, false);
  EXPECT_EQ(q.AnswerType, 2);
  EXPECT_EQ(q.Bmp, panel->SkinData->CacheBmp());
  EXPECT_EQ(q.X, 0);
  EXPECT_EQ(q.Y, 0);
  EXPECT_EQ(panel->Codes, (std::vector<int>{skcGetBackground, skcPrepareCache})) << "the stale cache is rebuilt";
  EXPECT_EQ(panel->SkinData->CacheBmp()->Width(), 100);
  EXPECT_FALSE(panel->SkinData->BGChanged);

  TCacheInfo ci;
  QueryParentBackground(child->SkinData, ci);
  EXPECT_TRUE(ci.Ready);
  EXPECT_EQ(ci.Bmp, panel->SkinData->CacheBmp());
}

TEST_F(CommonData, ParentNotReadyYet) {
  SkinnedControl* panel = NewControl(COC_TsCustomPanel, {10, 10, 110, 90});
  SkinnedControl* child = NewControl(COC_TsEdit, {5, 5, 45, 25}, panel, u"EDIT");
  panel->CanPrepareCache = false;
  panel->SkinData->CacheBmp()->SetSize(0, 0);
  panel->SkinData->Invalidate();
  TCacheInfo ci{nullptr, 3, 4, 0, {}, true};
  QueryParentBackground(child->SkinData, ci);
  EXPECT_FALSE(ci.Ready);
  EXPECT_EQ(ci.FillColor, 0xFF00FF);

  // Asked to draw at once, a parent that cannot rebuild its stale cache answers without drawing.
  TBitmap* target = NewBitmap32(20, 20);
  TacBackgroundQuery q;
  q.DrawNow = true;
  q.DrawDC = target->Canvas()->Handle();
  q.R = TRect{0, 0, 20, 20};
  forms::TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcGetBackground), reinterpret_cast<win::LPARAM>(&q), 0};
  HandleSkinCommand(m, panel->SkinData);
  EXPECT_EQ(q.AnswerType, 2);
  EXPECT_EQ(win::GetPixel(q.DrawDC, 5, 5), 0xFFFFFFu);

  panel->CanPrepareCache = true;
  HandleSkinCommand(m, panel->SkinData);
  EXPECT_EQ(win::GetPixel(q.DrawDC, 5, 5), static_cast<win::COLORREF>(forms::ColorToRGB(panel->CacheColor)));
  delete target;
}

// Asked whether it is updating, a control with a stale or missing cache rebuilds it first and answers by what it
// holds then, on a form not shown (as here) as on a shown one.
TEST_F(CommonData, AskedWhetherUpdatingAControlOffTheScreenBuildsItsCacheFirst) {
  ASSERT_FALSE(win::IsWindowVisible(form->Handle()));
  struct Case {
    const char* what;
    bool canPrepare;
    win::LRESULT answer;
  } cases[] = {{"cache built", true, 0}, {"cache could not be built", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SkinnedControl* panel = NewControl(COC_TsCustomPanel, {10, 10, 110, 90});
    panel->CanPrepareCache = c.canPrepare;
    panel->SkinData->CacheBmp()->SetSize(0, 0);
    panel->SkinData->Invalidate();
    panel->Codes.clear();
    EXPECT_EQ(win::SendMessageW(panel->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcIsUpdating), 0), c.answer);
    EXPECT_EQ(panel->Codes, (std::vector<int>{skcIsUpdating, skcPrepareCache}));
    EXPECT_EQ(panel->SkinData->CacheBmp()->Width(), c.canPrepare ? 100 : 0);
  }
}

TEST_F(CommonData, SolidSectionAnswersItsColourAndBorderWidths) {
  manager->Effects()->SetAllowOuterEffects(false);  // outer effects need the section's image
  SkinnedControl* edit = NewControl(COC_TsEdit, {10, 10, 110, 40}, nullptr, u"EDIT");
  TacBackgroundQuery q;
  QueryControlBackground(q, edit, false);
  EXPECT_EQ(q.AnswerType, 1);
  EXPECT_EQ(q.Color, 0xFFFFFF);
  EXPECT_EQ(q.FillRect, (TRect{1, 1, 1, 1}));
  EXPECT_EQ(q.Bmp, edit->SkinData->CacheBmp());
}

// The answer passed back through a see-through control without cache is moved to that control's place, and so are
// the border strips a solid parent's answer carries along with its colour.
TEST_F(CommonData, TransparentParentWithoutCachePassesTheQuestionOn) {
  manager->Effects()->SetAllowOuterEffects(false);  // outer effects need the section's image
  struct Case {
    const char16_t* parentSection;
    int answerType;
    TRect fillRect;
  } cases[] = {
      {u"PANEL", 2, {-30, -40, 0, 0}},
      {u"EDIT", 1, {1 - 30, 1 - 40, 1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(k.parentSection));
    SkinnedControl* parent = NewControl(COC_TsCustomPanel, {10, 10, 210, 190}, nullptr, k.parentSection);
    SkinnedControl* clear = NewControl(COC_TsCustomPanel, {30, 40, 130, 140}, parent, u"CLEAR", u"PANEL", false);
    TacBackgroundQuery q;
    QueryControlBackground(q, clear, false);
    EXPECT_EQ(q.AnswerType, k.answerType);
    EXPECT_EQ(q.Bmp, parent->SkinData->CacheBmp());
    EXPECT_EQ(q.X, 30);
    EXPECT_EQ(q.Y, 40);
    EXPECT_EQ(q.FillRect, k.fillRect);
  }
}

// A form's skin provider as the owner of skin data.
class DataProvider : public rtl::TObject, public testskin::PlainFormProvider {
 public:
  using testskin::PlainFormProvider::PlainFormProvider;
};

// A see-through form placed inside a control passes the question on to that control from its own place there.
TEST_F(CommonData, TransparentFormWithoutCachePassesTheQuestionOnFromItsPlace) {
  SkinnedControl* parent = NewControl(COC_TsCustomPanel, {10, 10, 210, 190});
  auto* inner = new forms::TForm(form);
  inner->SetBorderStyle(forms::TFormBorderStyle::bsNone);
  inner->SetParent(parent);
  inner->SetBounds(30, 40, 100, 100);
  DataProvider provider(inner);
  TsCommonData data(&provider, false);
  data.SetSkinSection(u"CLEAR");
  data.UpdateIndexes();
  ASSERT_TRUE(data.Skinned());
  TacBackgroundQuery q;
  FillBackgroundInfo(&data, q, 0, nullptr);
  EXPECT_EQ(q.AnswerType, 2);
  EXPECT_EQ(q.Bmp, parent->SkinData->CacheBmp());
  EXPECT_EQ(q.X, 30);
  EXPECT_EQ(q.Y, 40);
}

TEST_F(CommonData, UnskinnedParentGivesItsColour) {
  auto* plain = new forms::TPanel(form);
  plain->SetParent(form);
  plain->SetColor(kParentColor);
  plain->HandleNeeded();
  SkinnedControl* child = NewControl(COC_TsEdit, {5, 5, 45, 25}, plain, u"EDIT");
  TCacheInfo ci;
  QueryParentBackground(child->SkinData, ci);
  EXPECT_FALSE(ci.Ready);
  EXPECT_EQ(ci.FillColor, kParentColor);
}

TEST_F(CommonData, BackgroundColourMixesBySectionTransparency) {
  auto* plain = new forms::TPanel(form);
  plain->SetParent(form);
  plain->SetColor(kParentColor);
  plain->HandleNeeded();
  auto mix = [](TColor p, TColor c, int w) {
    return static_cast<TColor>(
        MixColorsWeighted(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(c), static_cast<std::uint8_t>(w)));
  };
  struct Case {
    const char16_t* section;
    TColor expected;
  } cases[] = {
      {u"HALF", mix(kParentColor, kHalfColor, 127)},
      {u"EDIT", 0xFFFFFF},
      {u"CLEAR", kParentColor},
  };
  for (const Case& k : cases) {
    SkinnedControl* c = NewControl(COC_TsCustomPanel, {5, 5, 45, 25}, plain, k.section);
    EXPECT_EQ(GetControlBgColor(c), k.expected) << rtl::StringToUtf8(k.section);
  }
  const TColor half = GetControlBgColor(plain->Controls(0));
  for (int shift : {0, 8, 16}) {
    const int p = (kParentColor >> shift) & 0xFF, h = (kHalfColor >> shift) & 0xFF, got = (half >> shift) & 0xFF;
    EXPECT_LE(std::abs(got - (p + h) / 2), 1) << "half way between the parent's colour and the section's";
  }
  EXPECT_EQ(GetControlBgColor(nullptr), 0xFF00FF);
  EXPECT_EQ(GetWndBgColor(nullptr), 0xFF00FF);
}

TEST_F(CommonData, SectionUnderAControl) {
  SkinnedControl* panel = NewControl(COC_TsCustomPanel, {10, 10, 210, 190});
  SkinnedControl* clear = NewControl(COC_TsCustomPanel, {30, 40, 130, 140}, panel, u"CLEAR");
  const int button = Index(u"BUTTON");

  panel->Codes.clear();
  EXPECT_EQ(GetBGSectionIndex(panel, button, manager, 1), button) << "an opaque hot state needs no question";
  EXPECT_TRUE(panel->Codes.empty());
  EXPECT_EQ(GetBGSectionIndex(panel, button, manager, 0), Index(u"PANEL"));
  EXPECT_EQ(panel->Codes, std::vector<int>{skcGetBGSection});

  // A see-through section passes the question on to its parent.
  EXPECT_EQ(GetBGSectionIndex(clear, button, manager, 0), Index(u"PANEL"));

  // Under a plain control there is no skinned section.
  auto* plain = new forms::TPanel(form);
  plain->SetParent(form);
  EXPECT_EQ(GetBGSectionIndex(plain, button, manager, 0), -1);

  // Font colours follow the section seen.
  const TColor panelFont = manager->CommonSkinData()->gd[static_cast<size_t>(Index(u"PANEL"))].Props[0].FontColor.Color;
  EXPECT_EQ(GetSectionFontColor(clear, Index(u"CLEAR"), manager, 0, clear->SkinData), panelFont);
}

TEST_F(CommonData, TopLevelWindowHasNoParentBackground) {
  TCacheInfo ci{};
  QueryWndParentBackground(form->Handle(), ci);
  EXPECT_EQ(ci.X, -99);
  EXPECT_EQ(ci.Y, -99);
  EXPECT_EQ(ci.FillColor, 0xFF00FF);
  EXPECT_FALSE(ci.Ready);
}

}  // namespace
