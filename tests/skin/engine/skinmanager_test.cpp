// The skin manager's lifecycle without a loadable skin: the default manager, the skin lookup that finds nothing
// (the manager switches itself off and the forms keep the standard look), the skin folder, and the option objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/paint/GeneralHelpers.h"
#include "tests/skin/engine/support/managerfixture.h"

using namespace skin;
using managertest::CommandForm;

namespace {

class SkinManager : public managertest::ManagerTest {};

TEST_F(SkinManager, FirstManagerIsTheDefaultUntilItIsDestroyed) {
  TsSkinManager* first = NewManager();
  TsSkinManager* second = NewManager();
  EXPECT_EQ(DefaultManager(), first);
  EXPECT_TRUE(first->IsDefault());
  EXPECT_FALSE(second->IsDefault());

  // False is ignored while a default exists.
  second->SetIsDefault(false);
  EXPECT_EQ(DefaultManager(), first);

  first->Free();
  managers_.erase(managers_.begin());
  EXPECT_EQ(DefaultManager(), nullptr) << "no other manager takes over";

  second->SetIsDefault(false);  // with no default, even False makes it the default
  EXPECT_EQ(DefaultManager(), second);
}

// The console's main window: the skin "Opus" in a folder that does not exist on this machine.
TEST_F(SkinManager, MissingSkinSwitchesTheManagerOffAndLeavesTheStandardLook) {
  auto* form = new CommandForm;
  form->HandleNeeded();
  TsSkinManager* m = NewManager();
  m->Options()->SetChangeSysColors(true);
  int deactivated = 0, activated = 0;
  m->OnDeactivate = [&](rtl::TObject*) { ++deactivated; };
  m->OnActivate = [&](rtl::TObject*) { ++activated; };
  const win::DWORD window = win::GetSysColor(win::COLOR_WINDOW);

  m->SetSkinName(u"Opus");

  EXPECT_FALSE(m->Active());
  EXPECT_FALSE(m->IsActive());
  EXPECT_EQ(m->SkinName(), u"Opus");
  EXPECT_EQ(m->GetSkinInfo(), u"N/A");
  EXPECT_EQ(form->Codes, std::vector<int>{skcSkinRemoved});
  EXPECT_EQ(deactivated, 0) << "switching off for lack of a skin is no deactivation";
  EXPECT_EQ(activated, 0);
  EXPECT_FALSE(m->GlobalHookInstalled);
  EXPECT_FALSE(SysColorsRedirected());
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), window);
  EXPECT_TRUE(acDialogsUnskinned);
  EXPECT_TRUE(dialogs_.empty());
  // Lookups answer "nothing" without a skin.
  EXPECT_EQ(m->GetSkinIndex(u"BUTTON"), -1);
  EXPECT_EQ(m->LengthOfGD(), 0);
  EXPECT_NE(m->CommonSkinData(), nullptr) << "the library's default data answers metrics";
  // Whatever the density asked, the first default object answers: it reports that density, with the metrics of 96.
  TacSkinData* standard = m->CommonSkinData(144);
  EXPECT_EQ(standard, acDefaultSkinData[0]);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->PPI, 144);
  EXPECT_EQ(standard->ScalePercent, 150);
  EXPECT_EQ(standard->ArrowSize, 5);
  m->CommonSkinData(96);

  // Switching it on again looks again, and finds nothing again.
  form->Codes.clear();
  m->SetActive(true);
  EXPECT_FALSE(m->Active());
  EXPECT_EQ(form->Codes, std::vector<int>{skcSkinRemoved});
}

// An internal skin without data stands in for any skin here: it is always found.
// The manager as a form holds it: created by the form, its properties set while the form loads, then Loaded.
class LoadingManager : public TsSkinManager {
 public:
  explicit LoadingManager(rtl::TComponent* Owner) : TsSkinManager(Owner) { SetState(rtl::csLoading, true); }
};

TEST_F(SkinManager, MainWindowsManagerWithoutItsSkinStaysOffThroughLoading) {
  auto* form = new CommandForm;
  form->HandleNeeded();
  auto* m = new LoadingManager(form);
  m->AfterConstruction();
  m->SetSkinDirectory(u"c:\\Skins");
  m->SetSkinName(u"Opus");
  m->Loaded();

  EXPECT_FALSE(m->Active());
  EXPECT_FALSE(m->IsActive());
  EXPECT_EQ(DefaultManager(), m);
  EXPECT_EQ(form->Codes, std::vector<int>{skcSkinRemoved});
  EXPECT_FALSE(SysColorsRedirected());
  EXPECT_TRUE(dialogs_.empty());
  RunFor(300);  // the hot-window check runs with nothing to do

  form->Free();  // frees the manager with it
  EXPECT_EQ(DefaultManager(), nullptr);
}

TEST_F(SkinManager, PackedExtensionIsDroppedFromTheName) {
  TsSkinManager* m = NewManager();
  m->SetSkinDirectory(TempFolder());
  m->InternalSkins()->Add()->SetName(u"Opus");
  m->SetSkinName(u"Opus.asz");
  EXPECT_TRUE(m->Active());
  EXPECT_EQ(m->SkinName(), u"Opus");
  m->SetSkinName(u"Opus.ASZ");
  EXPECT_EQ(m->SkinName(), u"Opus");
  m->SetSkinName(u".asz");  // too short to be a name with the extension: no such skin, the first stored one
  EXPECT_EQ(m->SkinName(), u"Opus");
}

TEST_F(SkinManager, UnknownNameFallsBackToTheFirstInternalSkin) {
  TsSkinManager* m = NewManager();
  m->SetSkinDirectory(TempFolder());
  m->InternalSkins()->Add()->SetName(u"First");
  m->InternalSkins()->Add()->SetName(u"Second");
  m->SetSkinName(u"Elsewhere");
  EXPECT_TRUE(m->Active());
  EXPECT_EQ(m->SkinName(), u"First");
  m->SetSkinName(u"Second");
  EXPECT_EQ(m->SkinName(), u"Second");
}

TEST_F(SkinManager, DeactivatingWithoutSkinNameOnlyStoresTheFlag) {
  auto* form = new CommandForm;
  form->HandleNeeded();
  TsSkinManager* m = NewManager();
  int deactivated = 0;
  m->OnDeactivate = [&](rtl::TObject*) { ++deactivated; };
  m->SetActive(false);
  EXPECT_FALSE(m->Active());
  EXPECT_TRUE(form->Codes.empty());
  EXPECT_EQ(deactivated, 0);
}

TEST_F(SkinManager, FullSkinDirectoryIsResolvedAgainstTheProgramFolder) {
  const std::u16string prog = rtl::ExtractFilePath(rtl::ParamStr(0));  // ends with '/'
  std::u16string parent = prog.substr(0, prog.size() - 1);
  parent.erase(parent.rfind(u'/') + 1);
  struct Case {
    std::u16string dir, full;
  };
  const Case cases[] = {
      {u"..\\Skins", parent + u"Skins/"},
      {u"../Skins", parent + u"Skins/"},
      {u".\\Skins", prog + u"Skins/"},
      {u"./Skins", prog + u"Skins/"},
      {u".", prog},
      {u"Skins", prog + u"Skins/"},
      {u"/srv/skins", u"/srv/skins/"},
      {u"/srv/skins/", u"/srv/skins/"},
      {u"c:\\Skins", u"c:/Skins/"},
  };
  TsSkinManager* m = NewManager();
  EXPECT_EQ(m->SkinDirectory(), u"c:\\Skins") << "an empty folder becomes the default after construction";
  for (const Case& c : cases) {
    m->SetSkinDirectory(c.dir);
    EXPECT_EQ(m->GetFullSkinDirectory(), c.full) << rtl::StringToUtf8(c.dir);
  }
}

TEST_F(SkinManager, OptionObjectsKeepTheirRules) {
  TsSkinManager* m = NewManager();
  TacOptions* o = m->Options();

  LibraryScaleMode = TacScaleMode::sm100;  // whatever an earlier test left
  o->SetScaleMode(TacScaleMode::smVCL);
  EXPECT_EQ(o->ScaleMode(), TacScaleMode::smAuto);
  EXPECT_EQ(o->FScaleMode, TacScaleMode::smAuto) << "smVCL is never stored";
  EXPECT_EQ(LibraryScaleMode, TacScaleMode::smVCL) << "the default manager's forms are scaled by the class library";
  NewManager()->Options()->SetScaleMode(TacScaleMode::sm150);
  EXPECT_EQ(LibraryScaleMode, TacScaleMode::smVCL) << "only the default manager sets it";

  // In smAuto a PPI is only stored; in smCustomPPI it rescales.
  double changes = 0;
  m->OnScaleModeChange = [&](rtl::TObject*, TScaleChangeData&) { ++changes; };
  o->SetPixelsPerInch(120);
  EXPECT_EQ(o->PixelsPerInch(), 120);
  EXPECT_EQ(changes, 0);

  // The Booleans by index; an index outside 0..6 reads ChangeSysColors.
  o->SetByIndex(4, true);
  EXPECT_TRUE(o->GetBoolOption(4));
  EXPECT_TRUE(o->GetBoolOption(9));
  EXPECT_TRUE(o->GetBoolOption(6)) << "DrawNonClientArea is on by default";

  m->SkinCommonInfo.ArrowStyle = TacArrowsStyle::arsSolid2;
  EXPECT_EQ(o->ActualArrowStyle(), TacArrowsStyle::arsSolid2);
  o->SetArrowsStyle(TacArrowsStyle::arsLines1);
  EXPECT_EQ(o->ActualArrowStyle(), TacArrowsStyle::arsLines1);

  // Layered windows exist here, so extended borders can be switched on.
  m->SetExtendedBorders(true);
  EXPECT_TRUE(m->ExtendedBorders());
  m->SetExtendedBorders(false);

  // Brightness is limited to -100..100.
  m->SetBrightness(150);
  EXPECT_EQ(m->Brightness(), 100);
  m->SetBrightness(-250);
  EXPECT_EQ(m->Brightness(), -100);
  EXPECT_TRUE(m->Active()) << "a colour setting made before the skin is named leaves the manager on";

  // The foreign-control lists get their built-in defaults where empty.
  EXPECT_EQ(m->ThirdParty()->ThirdButtons(), u"TButton");
  EXPECT_EQ(m->ThirdParty()->ThirdEdits(), u" ");
  EXPECT_EQ(m->ThirdLists[1]->Strings(0), u"TButton");

  // Assigning a collection to the stored skins leaves them as they are.
  m->InternalSkins()->Add()->SetName(u"Inner");
  TsStoredSkins other(nullptr);
  m->InternalSkins()->Assign(&other);
  ASSERT_EQ(m->InternalSkins()->Count(), 1);
  EXPECT_EQ(m->InternalSkins()->IndexOf(u"Inner"), 0);
  EXPECT_EQ(m->InternalSkins()->IndexOf(u"inner"), -1) << "names match exactly";
}

TEST_F(SkinManager, ScaleModeChangeReportsPercentsAndPPI) {
  TsSkinManager* m = NewManager();
  std::vector<TScaleChangeData> seen;
  m->OnScaleModeChange = [&](rtl::TObject*, TScaleChangeData& d) { seen.push_back(d); };
  int scaled = 0;
  m->OnScaleChanged = [&](rtl::TObject*) { ++scaled; };
  m->Options()->SetScaleMode(TacScaleMode::sm150);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].NewScaleMode, TacScaleMode::sm150);
  EXPECT_EQ(seen[0].OldScalePercent, 100);
  EXPECT_EQ(seen[0].NewScalePercent, 150);
  EXPECT_EQ(seen[0].NewPPI, 144);
  EXPECT_EQ(m->Options()->PixelsPerInch(), 144);
  EXPECT_EQ(m->GetScale(), 2);
  EXPECT_EQ(scaled, 1);
  EXPECT_FALSE(m->ManagerState.Contains(TacManagerStateValue::msScaleChanging));
  EXPECT_EQ(LibraryScaleMode, TacScaleMode::sm150) << "the default manager sets the forms' scale mode";

  m->Options()->SetScaleMode(TacScaleMode::smCustomPPI);
  m->Options()->SetPixelsPerInch(120);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].OldPPI, 144);
  EXPECT_EQ(seen[2].NewPPI, 120);
  EXPECT_EQ(seen[2].NewScalePercent, 125);
}

// The automatic scale follows the system's density: a screen between two steps is drawn at the lower step, only a
// screen denser than the last step at its own density, whichever way the mode is reached.
TEST_F(SkinManager, AutomaticScaleTakesTheStepOfTheSystemsDensity) {
  struct Case {
    int system, drawn;
  };
  for (const Case c : {Case{110, 96}, {130, 120}, {160, 144}, {200, 200}, {300, 300}}) {
    SCOPED_TRACE(c.system);
    TsSkinManager* m = NewManager();
    m->SysPPI = c.system;
    m->SysFontScale = ScaleStepOfPPI(c.system);
    m->Options()->SetScaleMode(TacScaleMode::sm100);
    int told = 0;
    m->OnScaleModeChange = [&](rtl::TObject*, TScaleChangeData& d) { told = d.NewPPI; };
    m->Options()->SetScaleMode(TacScaleMode::smAuto);
    EXPECT_EQ(told, c.drawn);
    EXPECT_EQ(m->Options()->PixelsPerInch(), c.drawn);
    EXPECT_EQ(m->StepPPI(), c.drawn);
    EXPECT_EQ(m->ScaleInt(96, -1), c.drawn);
  }
}

TEST_F(SkinManager, ScaledSizes) {
  TsSkinManager* m = NewManager();
  m->Options()->SetScaleMode(TacScaleMode::sm150);
  EXPECT_EQ(m->ScaleInt(7, -1), 10);
  EXPECT_EQ(m->ScaleInt(7, 3), 14);
  EXPECT_EQ(m->ScalePPI(10), 15);
  EXPECT_EQ(m->ScalePPI(10, 192), 20);

  const int system = win::GetSystemMetrics(win::SM_CXVSCROLL);
  m->ScrollsOptions()->SetScrollSize(20);
  EXPECT_EQ(m->GetScrollWidth(144), 30);
  m->ScrollsOptions()->SetScrollSize(-1);
  EXPECT_EQ(m->GetScrollWidth(144), forms::MulDiv(system, 150, 100)) << "sm150 against a 96 PPI system";
  m->Options()->SetScaleMode(TacScaleMode::smAuto);
  EXPECT_EQ(m->GetScrollWidth(144), system);
  m->Options()->SetScaleMode(TacScaleMode::smOldMode);
  EXPECT_EQ(m->ScaleInt(7, -1), 7);
  EXPECT_EQ(m->ScalePPI(10, 192), 10);
  m->Options()->SetScaleMode(TacScaleMode::smCustomPPI);
  m->Options()->SetPixelsPerInch(192);
  EXPECT_EQ(m->ScaleInt(7, -1), 14);
}

TEST_F(SkinManager, UpdateScaleGrowsTheClientAreaAndKeepsThePosition) {
  TsSkinManager* m = NewManager();
  auto* form = new CommandForm;
  form->SetBounds(30, 40, 200, 100);
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  form->Constraints()->SetMinWidth(100);
  m->UpdateScale(form, 96, 144);
  EXPECT_EQ(form->ClientWidth(), 600);
  EXPECT_EQ(form->ClientHeight(), 450);
  EXPECT_EQ(form->Left(), 30);
  EXPECT_EQ(form->Top(), 40);
  EXPECT_EQ(form->Constraints()->MinWidth(), 150);
  EXPECT_FALSE(form->Scaled());
  EXPECT_TRUE(m->Effects()->AllowAnimation()) << "animation is allowed again afterwards";
  EXPECT_NE(std::find(form->Codes.begin(), form->Codes.end(), skcSetPPI), form->Codes.end());
}

TEST_F(SkinManager, VersionParameterShowsTheLibraryVersionOnce) {
  StopSkinManager();
  rtl::SetCommandLine({u"-x", u"/ACVER", u"/acver"});
  StartSkinManager();
  rtl::RestoreCommandLine();
  EXPECT_EQ(dialogs_, std::vector<std::u16string>{u"Tesselux v14.20"});
  EXPECT_EQ(NewManager()->Version(), u"14.20");
}

// A form that keeps the section name of a section-changed command.
class SectionForm : public CommandForm {
 public:
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == SM_ALPHACMD && AlphaCmdOf(Message) == skcSectionChanged)
      Section = reinterpret_cast<const char16_t*>(Message.LParam);
    CommandForm::WndProc(Message);
  }
  std::u16string Section;
};

TEST_F(SkinManager, SectionChangeNamesTheSectionInUpperCase) {
  auto* form = new SectionForm;
  form->HandleNeeded();
  NewManager()->UpdateSkinSection(u"Button");
  EXPECT_EQ(form->Section, u"BUTTON");
}

TEST_F(SkinManager, MainFontModesChangeTheApplicationFont) {
  auto* form = new CommandForm;
  form->HandleNeeded();
  TsSkinManager* m = NewManager();
  const std::u16string standard = forms::TFont().Name();
  std::vector<std::pair<std::u16string, std::u16string>> changes;
  m->OnFontChanged = [&](rtl::TObject*, const String& Old, const String& New) { changes.emplace_back(Old, New); };

  m->Fonts()->SetMainFont(u"Serif");
  EXPECT_TRUE(changes.empty()) << "a custom font applies only in the custom mode";
  m->Fonts()->SetMainMode(TacFontMode::fmCustom);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(standard, std::u16string(u"Serif")));
  EXPECT_EQ(std::count(form->Codes.begin(), form->Codes.end(), skcFontChanged), 1);
  EXPECT_FALSE(m->ManagerState.Contains(TacManagerStateValue::msFontChanging));

  m->ChangeAppFont(u"Serif", true);  // the font in use already
  EXPECT_EQ(changes.size(), 1u);

  // A control that still has the standard font follows; one with a font of its own, or its parent's, does not.
  auto* own = new CommandForm;
  own->HandleNeeded();
  own->Font()->SetName(u"Monospace");
  EXPECT_FALSE(m->UpdateFontName(own));
  EXPECT_EQ(own->Font()->Name(), u"Monospace");
  auto* plain = new CommandForm;
  plain->HandleNeeded();
  plain->Font()->SetName(standard);
  EXPECT_TRUE(m->UpdateFontName(plain));
  EXPECT_EQ(plain->Font()->Name(), standard) << "without a skin the stored font applies";

  m->Fonts()->SetMainMode(TacFontMode::fmDefault);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1], std::make_pair(std::u16string(u"Serif"), standard));
}

}  // namespace
