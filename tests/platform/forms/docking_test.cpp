// Docking: controls docked into a dock site become its dock clients and children, laid out by the site's dock tree
// side by side under their grabbers; a client that goes is undocked with the site told.
#include <gtest/gtest.h>

#include <vector>

#include "platform/forms/containers.h"
#include "platform/forms/docking.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

// A panel that notes the undock notifications it gets.
class Site : public TPanel {
 public:
  using TPanel::TPanel;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == CM_UNDOCKCLIENT) undocked.push_back(reinterpret_cast<TControl*>(Message.LParam));
    TPanel::WndProc(Message);
  }
  std::vector<TControl*> undocked;
};

class Docking : public ctltest::ControlTest {
 protected:
  void TearDown() override {
    DefaultDockTreeClass = kDockTreeClass;
    ctltest::ControlTest::TearDown();
  }
  Site* NewSite(TForm* Form) {
    auto* s = new Site(Form);
    s->SetParent(Form);
    s->SetBounds(10, 10, 300, 120);
    s->SetBorderWidth(0);
    s->SetBevelOuter(TPanelBevel::bvNone);
    s->SetDockSite(true);  // a panel has UseDockManager from the start
    return s;
  }
  TPanel* NewClient(TForm* Form) {
    auto* c = new TPanel(Form);
    c->SetParent(Form);
    c->SetBounds(0, 150, 50, 30);
    return c;
  }
};

TEST_F(Docking, DockedControlsAreLaidOutSideBySideUnderTheirGrabbers) {
  struct Case {
    const TDockTreeClass* tree;
    int grabber;
  } cases[] = {{&kDockTreeClass, 12}, {&kCaptionedDockTreeClass, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.tree->ClassName));
    DefaultDockTreeClass = *c.tree;
    TForm* form = NewForm(400, 300);
    Site* site = NewSite(form);
    ASSERT_NE(site->DockManager(), nullptr);
    EXPECT_EQ(site->DockManager()->GrabberSize(), c.grabber);
    TPanel* a = NewClient(form);
    TPanel* b = NewClient(form);
    EXPECT_TRUE(a->ManualDock(site));
    EXPECT_TRUE(b->ManualDock(site));
    ASSERT_EQ(site->DockClientCount(), 2);
    EXPECT_EQ(site->DockClients(0), a);
    EXPECT_EQ(a->Parent(), site);
    EXPECT_EQ(b->HostDockSite(), site);
    EXPECT_EQ(a->BoundsRect(), (TRect{0, c.grabber, 150, 120}));
    EXPECT_EQ(b->BoundsRect(), (TRect{150, c.grabber, 300, 120}));
    EXPECT_EQ(site->DockManager()->GrabberRect(b), (TRect{150, 0, 300, c.grabber}));
    // The site grows: its clients follow.
    site->SetWidth(400);
    EXPECT_EQ(b->BoundsRect(), (TRect{200, c.grabber, 400, 120}));
    // A client that is freed leaves the site, which is told; the other takes the whole width.
    a->Free();
    EXPECT_EQ(site->DockClientCount(), 1);
    EXPECT_EQ(site->undocked, std::vector<TControl*>{a});
    EXPECT_EQ(b->BoundsRect(), (TRect{0, c.grabber, 400, 120}));
    form->Free();
  }
}

TEST_F(Docking, DockingIntoAnotherSiteLeavesTheFirstAndNothingIsNoSite) {
  TForm* form = NewForm(400, 300);
  Site* first = NewSite(form);
  Site* second = NewSite(form);
  TPanel* a = NewClient(form);
  EXPECT_FALSE(a->ManualDock(nullptr));
  EXPECT_EQ(a->HostDockSite(), nullptr);
  EXPECT_LT(first->Perform(CM_DOCKCLIENT, 0, 0), 0) << "a dock message without a control";
  ASSERT_TRUE(a->ManualDock(first));
  ASSERT_TRUE(a->ManualDock(second));
  EXPECT_EQ(first->DockClientCount(), 0);
  EXPECT_EQ(first->undocked, std::vector<TControl*>{a});
  EXPECT_EQ(second->DockClientCount(), 1);
  EXPECT_EQ(a->Parent(), second);
  // The site goes with the client docked in it.
  second->Free();
  form->Free();
}

}  // namespace
