#include "skin/paint/sStyleSimply.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "skin/engine/sSkinManager.h"
#include "tests/skin/paint/support/headless_forms.h"

namespace skin {
namespace {

using S = TacSection;

TEST(Sections, NamesInTheOrderTheLoaderResolvesThem) {
  ASSERT_EQ(SectionNames.size(), 53u);
  EXPECT_EQ(SectionNames[0], u"MENUITEM");
  EXPECT_EQ(SectionNames[static_cast<int>(S::ssWebBtn)], u"WEBBUTTON");
  EXPECT_EQ(SectionNames[static_cast<int>(S::ssButton)], u"BUTTON");
  EXPECT_EQ(SectionNames[static_cast<int>(S::ssUpDown)], u"UPDOWNBTN");
  EXPECT_EQ(SectionNames[static_cast<int>(S::ssMenuCaption)], u"MENUCAPTION");
  EXPECT_EQ(SectionNames[static_cast<int>(S::ssSlider_On)], u"SLIDER_ON");
  EXPECT_EQ(static_cast<int>(S::ssSlider_On), 52);
  EXPECT_EQ(std::set<String>(SectionNames.begin(), SectionNames.end()).size(), 53u);  // no name twice
  EXPECT_EQ(UpDownBtnImageNames[static_cast<int>(TacSide::asRight)], u"UPDOWNBTNRIGHT");
  EXPECT_EQ(TabImageNames[static_cast<int>(TacTabLayout::tlSingle)][static_cast<int>(TacSide::asBottom)], u"TABBOTTOM");
  EXPECT_EQ(TitleGlyphNames[static_cast<int>(TacTitleGlyph::tgNone)], u"");
}

// Resolves the standard sections of a skin that has the named sections (index = position in the list).
std::array<int, kSectionCount> Resolve(const std::vector<S>& present) {
  std::array<int, kSectionCount> idx;
  idx.fill(-1);
  for (std::size_t i = 0; i < present.size(); ++i) idx[static_cast<int>(present[i])] = static_cast<int>(i);
  ApplySectionFallbacks(idx);
  return idx;
}

TEST(Sections, MissingSectionsTakeTheirFallbacksInAscendingOrder) {
  struct Case {
    std::vector<S> present;
    S section;
    int want;  // index into present, or -1
  };
  const Case cases[] = {
      // ColHeader falls back to Button, and the three header variants then see that.
      {{S::ssButton}, S::ssColHeader, 0},
      {{S::ssButton}, S::ssColHeaderA, 0},
      {{S::ssButton}, S::ssColHeaderL, 0},
      {{S::ssButton}, S::ssColHeaderR, 0},
      {{S::ssButton, S::ssColHeader}, S::ssColHeaderR, 1},
      {{S::ssButton, S::ssColHeaderL}, S::ssColHeaderL, 1},
      {{}, S::ssColHeaderA, -1},
      {{S::ssButton}, S::ssMenuLine, -1},  // no fallback
      {{S::ssButton}, S::ssFormHeader, -1},
      {{S::ssButton}, S::ssTBMenuBtn, -1},
      {{S::ssToolBar}, S::ssMenuCaption, 0},
      {{S::ssFormTitle}, S::ssDialogTitle, 0},
      {{S::ssSpeedButton}, S::ssMenuButton, 0},
      {{S::ssToolButton}, S::ssTBBtn, 0},
      {{S::ssTabTop}, S::ssTBTab, 0},
      {{S::ssPanelLow}, S::ssSlider_Off, 0},
      {{S::ssPanelLow}, S::ssSlider_On, 0},
      {{S::ssPanelLow, S::ssSlider_On}, S::ssSlider_On, 1},
      {{S::ssToolBar}, S::ssPanel, -1},  // sections before the fallback range have none
  };
  for (const Case& c : cases)
    EXPECT_EQ(Resolve(c.present)[static_cast<int>(c.section)], c.want) << static_cast<int>(c.section);
}

TEST(IntInArrayRange, LooksOnlyBetweenLowAndHigh) {
  const TacIntArray values{5, 7, 9};
  EXPECT_TRUE(IntInArrayRange(values, 7, 0, 2));
  EXPECT_TRUE(IntInArrayRange(values, 7, 1, 1));
  EXPECT_FALSE(IntInArrayRange(values, 5, 1, 2));
  EXPECT_FALSE(IntInArrayRange(values, 9, 0, 1));
  EXPECT_FALSE(IntInArrayRange(values, 7, 2, 1));  // High below Low
  EXPECT_FALSE(IntInArrayRange({}, 0, 2, 1));
  EXPECT_TRUE(IntInArrayRange(values, 9, 1, 200));  // a range past the array stops at its end
  EXPECT_FALSE(IntInArrayRange(values, 0, 5, 9));
}

TEST(Registry, AddAndRemove) {
  auto* a = reinterpret_cast<forms::TCustomForm*>(0x1000);
  auto* b = reinterpret_cast<forms::TCustomForm*>(0x2000);
  auto* c = reinterpret_cast<forms::TCustomForm*>(0x3000);
  SkinnedForms.clear();
  AddSkinnedForm(a);
  RemoveSkinnedForm(a);
  EXPECT_TRUE(SkinnedForms.empty());  // the only form removed

  AddSkinnedForm(a);
  AddSkinnedForm(b);
  RemoveSkinnedForm(c);  // not registered: nothing changes
  EXPECT_EQ(SkinnedForms, (std::vector<forms::TCustomForm*>{a, b}));
  AddSkinnedForm(c);
  AddSkinnedForm(a);  // registered twice
  RemoveSkinnedForm(a);
  EXPECT_EQ(std::set<forms::TCustomForm*>(SkinnedForms.begin(), SkinnedForms.end()),
            (std::set<forms::TCustomForm*>{b, c}));
  EXPECT_EQ(SkinnedForms.size(), 2u);  // no empty entries left behind
  SkinnedForms.clear();
}

// ---- The registry with forms and providers ------------------------------------------------------------------------

std::vector<std::string>* gLog = nullptr;

class FakeProvider : public TacSkinnedFormProvider {
 public:
  std::string name;
  forms::TCustomForm* form = nullptr;
  TsSkinManager* manager = nullptr;
  int state = 0;
  bool inAnimation = false;

  forms::TCustomForm* Form() const override { return form; }
  TsSkinManager* SkinManager() const override { return manager; }
  int FormState() const override { return state; }
  void SetFormState(int State) override { state = State; }
  bool InAnimation() const override { return inAnimation; }
  void SetInAnimation(bool Value) override { inAnimation = Value; }
  void CaptureCover() override { gLog->push_back(name + " capture"); }
  void ShowCover() override { gLog->push_back(name + " cover"); }
  void ShowNewSkin() override { gLog->push_back(name + " new skin"); }
};

// A form that answers the provider question with its provider, when it has one, and logs what it is sent.
class SkinnedForm : public forms::TForm {
 public:
  SkinnedForm(const std::string& Name, TsSkinManager* Manager, bool HasProvider = true)
      : forms::TForm(forms::Application), hasProvider(HasProvider) {
    provider.name = Name;
    provider.form = this;
    provider.manager = Manager;
  }
  FakeProvider provider;
  bool hasProvider;
  std::function<void()> onBroadcast;

 protected:
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcGetProvider) {
      m.Result = hasProvider ? reinterpret_cast<win::LRESULT>(static_cast<TacSkinnedFormProvider*>(&provider)) : 0;
      return;
    }
    if (m.Msg == win::WM_SETREDRAW) gLog->push_back(provider.name + " redraw " + std::to_string(m.WParam));
    if (m.Msg == kBroadcast) {
      gLog->push_back(provider.name + " broadcast");
      if (onBroadcast) onBroadcast();
    }
    forms::TForm::WndProc(m);
  }

 public:
  static constexpr win::UINT kBroadcast = win::WM_USER + 77;
};

class RegistryForms : public skintest::HeadlessFormsTest {
 protected:
  void SetUp() override {
    HeadlessFormsTest::SetUp();
    gLog = &log;
    saved = FormRegistryServices();
    FormRegistryServices() = TacFormRegistryServices{};
    auto& s = FormRegistryServices();
    s.IsDefaultManager = [this](TsSkinManager* m) { return m == m1; };
    s.SkinChangeAnimated = [this](TsSkinManager*) { return animated; };
    SkinnedForms.clear();
    WindowAnimationActive = false;
  }
  void TearDown() override {
    SkinnedForms.clear();
    WindowAnimationActive = false;
    FormRegistryServices() = saved;
    HeadlessFormsTest::TearDown();
    gLog = nullptr;
  }
  SkinnedForm* Shown(const std::string& name, TsSkinManager* m, bool hasProvider = true) {
    auto* f = new SkinnedForm(name, m, hasProvider);
    f->SetBounds(10, 10, 200, 100);
    f->Show();
    AddSkinnedForm(f);
    return f;
  }
  std::vector<std::string> Names(TsSkinManager* m) {
    std::vector<std::string> names;
    EnumSkinnedForms(
        m,
        [&](TacSkinnedFormProvider* p, std::intptr_t v) {
          names.push_back(static_cast<FakeProvider*>(p)->name + ":" + std::to_string(v));
        },
        7);
    return names;
  }

  // Only compared, never used as objects.
  TsSkinManager* m1 = reinterpret_cast<TsSkinManager*>(0x100);
  TsSkinManager* m2 = reinterpret_cast<TsSkinManager*>(0x200);
  bool animated = true;
  std::vector<std::string> log;
  TacFormRegistryServices saved;
};

TEST_F(RegistryForms, EnumerationSkipsMinimisedHiddenForeignAndUnprovidedForms) {
  Shown("shown", m1);
  Shown("minimised", m1)->SetWindowState(forms::TWindowState::wsMinimized);
  Shown("hidden", m1)->Hide();
  Shown("other manager", m2);
  Shown("no provider", m1, false);
  AddSkinnedForm(new SkinnedForm("no handle", m1));
  EXPECT_EQ(Names(m1), std::vector<std::string>{"shown:7"});
  EXPECT_EQ(Names(m2), std::vector<std::string>{"other manager:7"});
}

TEST_F(RegistryForms, CaptureLockAndUnlockAroundASkinChange) {
  SkinnedForm* sizeable = Shown("a", m1);
  SkinnedForm* borderless = Shown("b", m1);
  borderless->SetBorderStyle(forms::TFormBorderStyle::bsNone);
  Shown("c", m2);
  log.clear();

  CaptureSkinnedForms(m1);
  EXPECT_TRUE(WindowAnimationActive);  // the default manager animates skin changes
  EXPECT_EQ(log, (std::vector<std::string>{"a capture", "b capture"}));
  EXPECT_TRUE(sizeable->provider.inAnimation);

  log.clear();
  LockSkinnedForms(m1);
  // Only forms with a border stop drawing.
  EXPECT_EQ(log, (std::vector<std::string>{"a cover", "a redraw 0", "b cover"}));
  EXPECT_EQ(sizeable->provider.state, kFormStateLocked);

  log.clear();
  sizeable->provider.state |= kFormStateCapturing;
  UnlockSkinnedForms(m1, 1);
  EXPECT_FALSE(WindowAnimationActive);
  // Every locked form draws again before any shows its new look.
  EXPECT_EQ(log, (std::vector<std::string>{"a redraw 1", "b redraw 1", "a new skin", "b new skin"}));
  EXPECT_EQ(borderless->provider.state, 0);
  EXPECT_FALSE(sizeable->provider.inAnimation);

  // Without animation the capturing bit is cleared here and the form is told to draw once more.
  LockSkinnedForms(m1);
  sizeable->provider.state |= kFormStateCapturing;
  log.clear();
  UnlockSkinnedForms(m1, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a redraw 1", "b redraw 1", "a redraw 1", "b redraw 1"}));
  EXPECT_EQ(sizeable->provider.state, 0);

  // A form that was not locked is left alone.
  log.clear();
  UnlockSkinnedForms(m1, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(RegistryForms, AManagerThatDoesNotAnimateOrIsNotTheDefaultLeavesTheAnimationFlag) {
  Shown("a", m2);
  CaptureSkinnedForms(m2);
  EXPECT_FALSE(WindowAnimationActive);
  animated = false;
  LockSkinnedForms(m1);
  EXPECT_FALSE(WindowAnimationActive);
  FormRegistryServices().ManagerBusy = [](TsSkinManager*) { return true; };
  log.clear();
  CaptureSkinnedForms(m2);  // a loading manager captures nothing
  EXPECT_TRUE(log.empty());
}

TEST_F(RegistryForms, NothingIsCapturedLockedOrUnlockedWhileTheApplicationIsMinimised) {
  forms::TForm* main = nullptr;
  forms::Application->CreateForm(main);
  main->Show();
  SkinnedForm* form = Shown("a", m1);
  LockSkinnedForms(m1);
  log.clear();
  forms::Application->Minimize();
  CaptureSkinnedForms(m1);
  LockSkinnedForms(m1);
  UnlockSkinnedForms(m1, 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(form->provider.state, kFormStateLocked);
  forms::Application->Restore();
}

TEST_F(RegistryForms, BroadcastReachesTheSkinnedFormsEvenWhenAHandlerFreesForms) {
  SkinnedForm* skinned = Shown("skinned", m1);
  auto* plain1 = new SkinnedForm("plain1", nullptr, false);
  auto* plain2 = new SkinnedForm("plain2", nullptr, false);
  auto* freeing = new SkinnedForm("freeing", nullptr, false);
  freeing->onBroadcast = [&] {
    plain1->Free();
    plain2->Free();
  };
  FormRegistryServices().WndIsSkinned = [skinned](win::HWND w) { return w == skinned->Handle(); };
  log.clear();
  forms::TMessage m{SkinnedForm::kBroadcast, 0, 0, 0};
  BroadcastToAppForms(m);
  EXPECT_EQ(log, (std::vector<std::string>{"freeing broadcast", "skinned broadcast"}));
}

}  // namespace
}  // namespace skin
