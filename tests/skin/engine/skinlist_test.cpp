// The list of skins a manager can load: its stored skins and the packed files of its folder, built at once or
// one file every 12 ms from the skin-list thread, and the notifications of the controls that show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/gdi/gdi.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/strings.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using managertest::CommandForm;

namespace {

class SkinList : public managertest::ManagerTest {
 protected:
  static void Touch(const std::u16string& path) { std::ofstream(rtl::StringToUtf8(path)) << "not a skin"; }
  // A folder with packed skins and entries that are no packed skins.
  std::u16string SkinFolder(std::initializer_list<const char16_t*> packed) {
    std::u16string dir = TempFolder();
    for (const char16_t* name : packed) Touch(dir + name);
    Touch(dir + u"Upper.ASZ");  // the extension is compared as written
    Touch(dir + u".hidden.asz");
    Touch(dir + u"readme.txt");
    std::filesystem::create_directory(rtl::StringToUtf8(dir + u"Folder.asz"));
    return dir;
  }
  static std::vector<std::u16string> Listed(TsSkinManager* m, TacSkinTypes type = TacSkinTypes::stAllSkins) {
    rtl::TStringList list;
    m->GetSkinNames(&list, false, type);
    std::vector<std::u16string> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list.Strings(i));
    std::sort(v.begin(), v.end());
    return v;
  }
  static int Count(const std::vector<int>& codes, int code) {
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
  }
};

using NameList = std::vector<std::u16string>;

// A list of another kind than the string list (as the items of a combo box are).
class PlainStrings : public rtl::TStrings {
 public:
  void Clear() override { items.clear(); }
  void Delete(int Index) override { items.erase(items.begin() + Index); }
  void Insert(int Index, const std::u16string& S) override { items.insert(items.begin() + Index, S); }
  int Count() const override { return static_cast<int>(items.size()); }
  std::u16string Get(int Index) const override { return items.at(static_cast<size_t>(Index)); }
  NameList items;
};

TEST_F(SkinList, ListsLowerCasePackedFilesAndStoredSkins) {
  TsSkinManager* m = NewManager();
  m->InternalSkins()->Add()->SetName(u"Alpha");
  m->SetSkinDirectory(SkinFolder({u"Alpha.asz", u"Beta.asz"}));
  EXPECT_EQ(Listed(m), (NameList{u"Alpha", u"Alpha", u"Beta"})) << "a stored and a packed skin of one name both show";
  EXPECT_EQ(Listed(m, TacSkinTypes::stPacked), (NameList{u"Alpha"})) << "stPacked means the stored skins";
  EXPECT_EQ(Listed(m, TacSkinTypes::stUnpacked), (NameList{u"Alpha", u"Beta"}));
  rtl::TStringList external;
  m->GetExternalSkinNames(&external);
  EXPECT_EQ(external.Count(), 2);

  m->SetSkinsFilter(TacSkinsFilter{TacSkinsFilterItem::sfiInternal});
  EXPECT_EQ(Listed(m), (NameList{u"Alpha"}));
  m->SetSkinsFilter(TacSkinsFilter{});
  EXPECT_TRUE(Listed(m).empty());
  EXPECT_EQ(m->GetRandomSkin(), u"");
  m->SetSkinsFilter(TacSkinsFilter{TacSkinsFilterItem::sfiExternal});
  const std::u16string random = m->GetRandomSkin();
  EXPECT_TRUE(random == u"Alpha" || random == u"Beta") << rtl::StringToUtf8(random);
}

TEST_F(SkinList, NamesGoFirstIntoAStringListAndSortedIntoOtherLists) {
  TsSkinManager* m = NewManager();
  m->SetSkinDirectory(SkinFolder({u"b.asz", u"c.asz", u"a.asz"}));
  rtl::TStringList list;
  const std::u16string first = m->GetSkinNames(&list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(first, list.Strings(0));

  // Any other kind of list gets the names sorted, and no first name is reported.
  PlainStrings other;
  EXPECT_EQ(m->GetSkinNames(&other), u"");
  EXPECT_EQ(other.items, (NameList{u"a", u"b", u"c"}));
}

TEST_F(SkinList, BackgroundBuildAddsOneFileAtATimeAndTellsTheControls) {
  TsSkinManager* m = NewManager();
  auto* picker = new CommandForm;
  picker->HandleNeeded();
  m->SkinListController->AddControl(picker);
  m->SetSkinDirectory(SkinFolder({u"a.asz", u"b.asz", u"c.asz"}));
  TacSkinListController* c = m->SkinListController;
  ASSERT_NE(c->Thread, nullptr) << "a folder set at run time is searched in the background";
  picker->Codes.clear();
  EXPECT_TRUE(c->SkinList.empty());
  RunFor(13);
  EXPECT_LT(c->SkinList.size(), 3u) << "one folder entry per step";
  EXPECT_EQ(Count(picker->Codes, skcSkinListChanged), 0);

  RunFor(200);
  EXPECT_EQ(c->SkinList.size(), 3u);
  EXPECT_FALSE(c->UpdateNeeded);
  EXPECT_EQ(Count(picker->Codes, skcSkinListChanged), 1) << "one notice when the list is complete";
  EXPECT_EQ(Listed(m), (NameList{u"a", u"b", u"c"}));
}

TEST_F(SkinList, QueryCompletesARunningBuildAtOnce) {
  TsSkinManager* m = NewManager();
  m->SetSkinDirectory(SkinFolder({u"a.asz", u"b.asz", u"c.asz", u"d.asz"}));
  ASSERT_NE(m->SkinListController->Thread, nullptr);
  EXPECT_EQ(Listed(m), (NameList{u"a", u"b", u"c", u"d"}));
  RunFor(200);  // the stopped thread adds nothing more
  EXPECT_EQ(m->SkinListController->SkinList.size(), 4u);
}

TEST_F(SkinList, ResetDuringABuildLeavesNoDuplicates) {
  TsSkinManager* m = NewManager();
  TacSkinListController* c = m->SkinListController;
  m->SetSkinDirectory(SkinFolder({u"a.asz", u"b.asz", u"c.asz", u"d.asz", u"e.asz"}));
  RunFor(30);  // a few steps done
  c->Reset(true, true);
  c->UpdateIfNeeded(false);
  RunFor(15);
  c->Reset(true, true);
  c->UpdateIfNeeded(false);
  RunFor(300);
  EXPECT_EQ(Listed(m), (NameList{u"a", u"b", u"c", u"d", u"e"}));
}

TEST_F(SkinList, ManagerWithTheDefaultsFolderSharesItsList) {
  const std::u16string dir = SkinFolder({u"a.asz", u"b.asz"});
  TsSkinManager* def = NewManager();
  def->SetSkinDirectory(dir);
  EXPECT_EQ(Listed(def), (NameList{u"a", u"b"}));
  std::filesystem::remove(rtl::StringToUtf8(dir + u"a.asz"));

  TsSkinManager* second = NewManager();
  second->SetSkinDirectory(dir);
  EXPECT_EQ(second->SkinListController->Thread, nullptr) << "the folder is not searched again";
  EXPECT_EQ(Listed(second), (NameList{u"a", u"b"}));
}

TEST_F(SkinList, ControlsHearOfSkinChangesAndLeaveTheList) {
  TsSkinManager* m = NewManager();
  auto* picker = new CommandForm;
  picker->HandleNeeded();
  TacSkinListController* c = m->SkinListController;
  c->AddControl(picker);
  c->AddControl(picker);
  EXPECT_EQ(c->Controls.size(), 1u);
  picker->Codes.clear();
  m->SetActive(false);
  Pump();  // command 74 is posted to windowed controls
  EXPECT_EQ(picker->Codes, std::vector<int>{skcSkinListSkinChanged});
  c->DelControl(picker);
  EXPECT_EQ(c->CtrlIndex(picker), -1);
  picker->Codes.clear();
  m->SetActive(true);
  c->SendListChanged();
  Pump();
  EXPECT_EQ(Count(picker->Codes, skcSkinListSkinChanged) + Count(picker->Codes, skcSkinListChanged), 0);
}

TEST_F(SkinList, ManagerFreedDuringABuildStopsItsThread) {
  TsSkinManager* m = NewManager();
  auto* picker = new CommandForm;
  picker->HandleNeeded();
  m->SkinListController->AddControl(picker);
  m->SetSkinDirectory(SkinFolder({u"a.asz", u"b.asz", u"c.asz"}));
  RunFor(13);
  ASSERT_NE(m->SkinListController->Thread, nullptr) << "the build is still under way";
  ASSERT_LT(m->SkinListController->SkinList.size(), 3u);
  m->Free();
  managers_.clear();
  picker->Codes.clear();
  RunFor(100);  // a build that went on would finish here and tell its controls
  EXPECT_EQ(Count(picker->Codes, skcSkinListChanged), 0);
}

TEST_F(SkinList, PreviewPicturesOfPackedSkinsAreListedAndShared) {
  const std::u16string dir = TempFolder();
  const std::string preview = testskin::Png32(140, 100, [](int x, int y) { return 0xFF000000u | (x * 256 + y); });
  const std::string dir8 = rtl::StringToUtf8(dir);
  testskin::WriteFile(dir8 + "Shown.asz", testskin::Pack(testskin::StandardSkin(), &preview));
  testskin::WriteFile(dir8 + "Plain.asz", testskin::Pack(testskin::StandardSkin()));
  TsSkinManager* def = NewManager();
  def->SetSkinDirectory(dir);
  Listed(def);
  TacSkinListController* c = def->SkinListController;
  ASSERT_EQ(c->SkinList.size(), 2u);
  for (const TacSkinListData& d : c->SkinList) {
    EXPECT_EQ(d.skSkinMode, TacSkinMode::smExtPacked);
    EXPECT_EQ(d.skImageIndex, d.skName == u"Shown" ? 0 : -1) << rtl::StringToUtf8(d.skName);
  }
  EXPECT_EQ(c->ImgList->Count(), 1);

  TsSkinManager* second = NewManager();
  second->SetSkinDirectory(dir);
  EXPECT_EQ(Listed(second).size(), 2u);
  EXPECT_EQ(second->SkinListController->ImgList->Count(), 1) << "the pictures come with the list";
}

// A preview of any size is one picture of the list's size, the whole preview shrunk or stretched into it.
TEST_F(SkinList, PreviewPicturesOfAnySizeFillOnePictureEach) {
  const std::u16string dir = TempFolder();
  const std::string dir8 = rtl::StringToUtf8(dir);
  const std::pair<int, int> sizes[] = {{140, 100}, {280, 200}, {70, 50}, {140, 50}};
  for (const auto& [w, h] : sizes) {
    // Quarters: red, green above; blue, yellow below.
    const std::string preview = testskin::Png32(w, h, [w = w, h = h](int x, int y) {
      return y < h / 2 ? (x < w / 2 ? 0xFFFF0000u : 0xFF00FF00u) : (x < w / 2 ? 0xFF0000FFu : 0xFFFFFF00u);
    });
    testskin::WriteFile(dir8 + std::to_string(w) + "x" + std::to_string(h) + ".asz",
                        testskin::Pack(testskin::StandardSkin(), &preview));
  }
  TsSkinManager* m = NewManager();
  m->SetSkinDirectory(dir);
  Listed(m);
  TacSkinListController* c = m->SkinListController;
  ASSERT_EQ(c->SkinList.size(), std::size(sizes));
  EXPECT_EQ(c->ImgList->Count(), static_cast<int>(std::size(sizes)));
  for (const TacSkinListData& d : c->SkinList) {
    SCOPED_TRACE(rtl::StringToUtf8(d.skName));
    ASSERT_GE(d.skImageIndex, 0);
    TBitmap picture;
    ASSERT_TRUE(c->ImgList->GetBitmap(d.skImageIndex, &picture));
    ASSERT_EQ(picture.Width(), 140);
    ASSERT_EQ(picture.Height(), 100);
    const win::HDC dc = picture.Canvas()->Handle();
    EXPECT_EQ(win::GetPixel(dc, 10, 10), 0x0000FFu);   // red
    EXPECT_EQ(win::GetPixel(dc, 130, 10), 0x00FF00u);  // green
    EXPECT_EQ(win::GetPixel(dc, 10, 90), 0xFF0000u);   // blue
    EXPECT_EQ(win::GetPixel(dc, 130, 90), 0x00FFFFu);  // yellow
  }
}

}  // namespace
