// The shell folder wrapper over a temporary folder tree: item list routines, paths and display names with the
// extension shown or hidden, attributes as capabilities and properties, renames, icons of the shared system image
// list, column details, opening an item, and the unit's start and end.
#include "skin/controls/acShellCtrls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/imagelist.h"
#include "platform/rtl/strings.h"
#include "skin/paint/acAlphaImageList.h"
#include "tests/skin/controls/support/opener_stub.h"

using namespace skin;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// An item list of items of the given total sizes (each counting its own two size bytes).
Bytes ListOfSizes(std::initializer_list<int> sizes) {
  Bytes b;
  for (int s : sizes) {
    b.push_back(std::uint8_t(s));
    b.push_back(std::uint8_t(s >> 8));
    for (int i = 2; i < s; ++i) b.push_back(std::uint8_t(s + i));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

const ITEMIDLIST* L(const Bytes& b) { return reinterpret_cast<const ITEMIDLIST*>(b.data()); }
Bytes BytesOf(const ITEMIDLIST* p) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(p);
  return Bytes(b, b + PidlByteSize(p));
}

TEST(ItemIdLists, SizesNextItemsDuplicatesAndJoins) {
  const Bytes a = ListOfSizes({10, 20}), b = ListOfSizes({6});
  EXPECT_EQ(PidlByteSize(L(a)), 32);
  EXPECT_EQ(PidlByteSize(nullptr), 0);
  EXPECT_EQ(PidlByteSize(L(ListOfSizes({}))), 2);
  const ITEMIDLIST* second = PidlNextItem(L(a));
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(second) - a.data(), 10);
  EXPECT_EQ(PidlByteSize(second), 22);
  EXPECT_EQ(PidlByteSize(PidlNextItem(second)), 2);
  EXPECT_EQ(PidlNextItem(PidlNextItem(second)), nullptr);
  EXPECT_EQ(PidlNextItem(nullptr), nullptr);

  struct Case {
    const Bytes* first;
    const Bytes* second;
    Bytes joined;
  } cases[] = {
      {nullptr, &a, a},
      {&a, nullptr, a},
      {&a, &b, ListOfSizes({10, 20, 6})},
      {nullptr, nullptr, ListOfSizes({})},
  };
  for (const Case& c : cases) {
    PItemIDList j = PidlJoin(c.first ? L(*c.first) : nullptr, c.second ? L(*c.second) : nullptr);
    Bytes got = BytesOf(j);
    ShellFreeMem(j);
    // Item payloads are compared too: the joined bytes are the two lists' bytes.
    Bytes want = c.first ? Bytes(c.first->begin(), c.first->end() - 2) : Bytes{};
    const Bytes tail = c.second ? *c.second : ListOfSizes({});
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(got.size(), c.joined.size());
  }
  PItemIDList d = PidlDuplicate(L(a));
  EXPECT_EQ(BytesOf(d), a);
  ShellFreeMem(d);
  EXPECT_EQ(PidlDuplicate(nullptr), nullptr);
}

class ShellFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("shellctl_" + std::to_string(::getpid()));
    fs::create_directories(root / "docs" / "inner");
    std::ofstream(root / "docs" / "Report.txt") << "x";
    std::ofstream(root / "docs" / "README") << "x";
    std::ofstream(root / "docs" / ".cache") << "x";
    fs::create_symlink(root / "docs" / "inner", root / "docs" / "shortcut");
    StartShellControls();
    ASSERT_NE(DesktopShellFolder, nullptr);
    PItemIDList rootPidl = win::ShellPidlFromPath(root.c_str());
    top = std::make_unique<TacShellFolder>(nullptr, GetDesktopShellFolder(), rootPidl);
    ASSERT_EQ(GetDesktopShellFolder()->BindToObject(rootPidl, rootFolder), win::S_OK);
    ShellFreeMem(rootPidl);
    docs = Child(top.get(), rootFolder, "docs");
    ASSERT_EQ(rootFolder->BindToObject(docs->RelativeID(), docsFolder), win::S_OK);
  }
  void TearDown() override {
    items.clear();
    docs.reset();
    top.reset();
    StopShellControls();
    fs::remove_all(root);
  }
  std::unique_ptr<TacShellFolder> Child(TacShellFolder* parent, win::IShellFolderPtr folder, const char* name) {
    PItemIDList id = win::ShellPidlFromPath((std::string("/") + name).c_str());
    auto f = std::make_unique<TacShellFolder>(parent, folder, id);
    ShellFreeMem(id);
    return f;
  }
  TacShellFolder* Item(const char* name) {
    items.push_back(Child(docs.get(), docsFolder, name));
    return items.back().get();
  }
  fs::path root;
  win::IShellFolderPtr rootFolder, docsFolder;
  std::unique_ptr<TacShellFolder> top, docs;
  std::vector<std::unique_ptr<TacShellFolder>> items;
};

TEST_F(ShellFolders, PathsLevelsAndDisplayNames) {
  EXPECT_EQ(top->PathName(), rtl::Utf8ToString(root.string()));
  EXPECT_EQ(top->Parent(), DesktopShellFolder);
  // Levels count the parents up to and including the desktop's wrapper.
  EXPECT_EQ(top->Level(), 0);
  EXPECT_EQ(DesktopShellFolder->Level(), 0);
  EXPECT_EQ(docs->Level(), 2);
  EXPECT_EQ(Item("README")->Level(), 3);
  EXPECT_EQ(docs->PathName(), rtl::Utf8ToString((root / "docs").string()));
  EXPECT_EQ(docs->DisplayName(), u"docs");
  struct Case {
    const char* name;
    TacShowExtension show;
    const char16_t* shown;
  } cases[] = {
      {"Report.txt", TacShowExtension::seSystem, u"Report.txt"},
      {"Report.txt", TacShowExtension::seHide, u"Report"},
      {"Report.txt", TacShowExtension::seShow, u"Report.txt"},
      {"README", TacShowExtension::seHide, u"README"},
      {"inner", TacShowExtension::seHide, u"inner"},  // folders keep their names
  };
  for (const Case& c : cases) EXPECT_EQ(Item(c.name)->DisplayName(c.show), c.shown) << c.name << int(c.show);
  EXPECT_EQ(GetShellDisplayName(nullptr, docs->RelativeID(), win::SHGDN_INFOLDER, TacShowExtension::seSystem),
            u"parentfolder = nil");
  EXPECT_EQ(TacShellFolder(nullptr, nullptr, docs->RelativeID()).DisplayName(), u"?");
}

TEST_F(ShellFolders, KindsCapabilitiesAndProperties) {
  using C = TacShellFolderCapability;
  using P = TacShellFolderProperty;
  TacShellFolder* file = Item("Report.txt");
  TacShellFolder* link = Item("shortcut");
  TacShellFolder* hidden = Item(".cache");
  EXPECT_TRUE(docs->IsFolder());
  EXPECT_TRUE(docs->IsFileFolder());
  EXPECT_TRUE(docs->SubFolders());
  EXPECT_FALSE(docs->IsFile());
  EXPECT_TRUE(file->IsFile());
  EXPECT_FALSE(file->IsFolder());
  EXPECT_FALSE(Item("inner")->SubFolders());
  EXPECT_FALSE(link->IsFileFolder());
  EXPECT_FALSE(link->IsFile());
  // A zip name decides at once while zip files are not opened.
  EXPECT_FALSE(docs->IsFolder(u"archive.ZIP", false));
  EXPECT_TRUE(docs->IsFile(u"archive.ZIP", false));
  EXPECT_TRUE(docs->IsFolder(u"archive.ZIP", true));
  EXPECT_TRUE(file->Capabilities().Contains(C::fcCanRename));
  EXPECT_TRUE(file->Capabilities().Contains(C::fcCanCopy));
  EXPECT_FALSE(file->Capabilities().Contains(C::fcDropTarget));
  EXPECT_TRUE(docs->Capabilities().Contains(C::fcDropTarget));
  EXPECT_TRUE(file->Properties().Contains(P::fpFileSystem));
  EXPECT_FALSE(file->Properties().Contains(P::fpFileSystemAncestor));
  EXPECT_TRUE(docs->Properties().Contains(P::fpFileSystemAncestor));
  EXPECT_TRUE(link->Properties().Contains(P::fpIsLink));
  EXPECT_TRUE(hidden->Properties().Contains(P::fpCut));
  EXPECT_FALSE(file->Properties().Contains(P::fpCut));
  if (::geteuid() != 0) {
    fs::permissions(root / "docs" / "README", fs::perms::owner_read);
    EXPECT_TRUE(Item("README")->IsReadOnly());
    EXPECT_TRUE(Item("README")->Properties().Contains(P::fpReadOnly));
    EXPECT_FALSE(file->IsReadOnly());
  }
}

TEST_F(ShellFolders, RenamesFollowTheNewNameAndRefusalsRaise) {
  TacShellFolder* file = Item("Report.txt");
  EXPECT_TRUE(file->Rename(u"Final.txt"));
  EXPECT_TRUE(fs::exists(root / "docs" / "Final.txt"));
  EXPECT_EQ(file->PathName(), rtl::Utf8ToString((root / "docs" / "Final.txt").string()));
  EXPECT_EQ(file->DisplayName(), u"Final.txt");
  try {
    file->Rename(u"inner");
    FAIL() << "renamed onto an existing folder";
  } catch (const EacShellError& e) {
    EXPECT_EQ(e.Message(), u"Rename to inner failed");
  }
  EXPECT_TRUE(fs::exists(root / "docs" / "Final.txt"));
}

TEST_F(ShellFolders, IconsComeFromTheSharedSystemImageList) {
  ASSERT_NE(SysImageList, nullptr);
  EXPECT_TRUE(SysImageList->ShareImages());
  int cx = 0, cy = 0;
  win::ImageList_GetIconSize(SysImageList->Handle(), &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(win::ImageList_GetImageCount(SysImageList->Handle()), 3);
  EXPECT_EQ(Item("Report.txt")->ImageIndex(false), 0);
  EXPECT_EQ(docs->ImageIndex(false), 1);
  EXPECT_EQ(GetShellImageIndex(docs->AbsoluteID(), false, true), 2);
  EXPECT_EQ(docs->ImageIndex(true), 1);
  // The system's list survives the shared one.
  const win::HIMAGELIST system = SysImageList->Handle();
  StopShellControls();
  EXPECT_EQ(win::ImageList_GetImageCount(system), 3);
  StartShellControls();
}

// The folder's detail columns: headings, then the texts of a file, a file without extension and a folder, in a
// fixed time zone at a fixed modification time.
TEST_F(ShellFolders, DetailColumnsComeFromTheFolder) {
  const char* tz = std::getenv("TZ");
  const std::string savedTz = tz ? tz : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  std::ofstream(root / "docs" / "big.Data") << std::string(1025, 'x');
  for (const char* name : {"big.Data", "README", "inner"}) {
    const timeval times[2] = {{1767323040, 0}, {1767323040, 0}};  // 02.01.2026 03:04 UTC
    ASSERT_EQ(::utimes((root / "docs" / name).c_str(), times), 0);
  }
  const char16_t* headings[] = {u"Имя", u"Размер", u"Тип", u"Дата изменения"};
  for (win::UINT c = 0; c < 4; ++c) {
    win::SHELLDETAILS d;
    ASSERT_EQ(docsFolder->GetDetailsOf(nullptr, c, d), win::S_OK);
    EXPECT_EQ(String(d.str.pOleStr), headings[c]);
    EXPECT_EQ(d.fmt, c == 1 ? win::LVCFMT_RIGHT : win::LVCFMT_LEFT);
    win::SHFree(d.str.pOleStr);
  }
  win::SHELLDETAILS past;
  EXPECT_EQ(docsFolder->GetDetailsOf(nullptr, 4, past), win::E_FAIL);

  struct Case {
    const char* name;
    std::vector<String> details;  // columns 1 to 3
  } cases[] = {
      {"big.Data", {u"2 КБ", u"Файл \"DATA\"", u"02.01.2026 03:04"}},  // 1025 bytes round up
      {"README", {u"1 КБ", u"Файл", u"02.01.2026 03:04"}},
      {"inner", {u"", u"Папка с файлами", u"02.01.2026 03:04"}},
  };
  for (const Case& c : cases) {
    TacShellFolder* item = Item(c.name);
    item->LoadColumnDetails(10);  // more columns than the folder has: as many as it has
    ASSERT_EQ(item->Details()->Count(), 3) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(item->GetDetails(i + 1), c.details[i]) << c.name << " column " << i + 1;
    item->LoadColumnDetails(2);
    EXPECT_EQ(item->Details()->Count(), 1) << c.name;
  }
  if (tz)
    ::setenv("TZ", savedTz.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// The default action hands the item to the desktop's opener, here a stand-in first on PATH.
class ExecuteDefault : public ShellFolders {
 protected:
  void SetUp() override {
    ShellFolders::SetUp();
    opener = std::make_unique<controlstest::OpenerStub>(root);
  }
  void TearDown() override {
    opener.reset();
    ShellFolders::TearDown();
  }
  std::vector<std::string> Arguments() { return opener->Arguments(); }
  std::unique_ptr<controlstest::OpenerStub> opener;
};

TEST_F(ExecuteDefault, TheItemArrivesAsOneArgumentWithoutAShell) {
  const std::string name = "-n my $HOME `x`; file.txt";
  std::ofstream(root / "docs" / name) << "x";
  EXPECT_TRUE(Item(name.c_str())->ExecuteDefault());
  EXPECT_EQ(Arguments(), (std::vector<std::string>{(root / "docs" / name).string()}));
  EXPECT_TRUE(docs->ExecuteDefault());  // a folder opens too
  EXPECT_EQ(Arguments(), (std::vector<std::string>{(root / "docs").string()}));
}

TEST_F(ExecuteDefault, RefusesWhatCannotBeOpened) {
  TacShellFolder* gone = Item("gone.txt");
  EXPECT_FALSE(gone->ExecuteDefault());
  win::SHELLEXECUTEINFOW edit;
  edit.lpVerb = u"edit";
  const std::u16string file = rtl::Utf8ToString((root / "docs" / "README").string());
  edit.lpFile = reinterpret_cast<const win::WCHAR*>(file.c_str());
  EXPECT_FALSE(win::ShellExecuteExW(&edit));
  EXPECT_EQ(reinterpret_cast<win::INT_PTR>(edit.hInstApp), win::SE_ERR_NOASSOC);
  ::setenv("PATH", "/nonexistent", 1);  // no opener
  EXPECT_FALSE(Item("README")->ExecuteDefault());
  // None of these started the opener, so the one started now is the first to arrive.
  opener->Install();
  EXPECT_TRUE(Item("README")->ExecuteDefault());
  EXPECT_EQ(Arguments(), (std::vector<std::string>{(root / "docs" / "README").string()}));
}

TEST_F(ShellFolders, ColumnDetailsAreReadAfterTheyWereSet) {
  try {
    docs->GetDetails(1);
    FAIL() << "details read before any were loaded";
  } catch (const EacShellError& e) {
    EXPECT_EQ(e.Message(), u"docs: Missing call to LoadColumnDetails");
  }
  docs->SetDetails(1, u"a");
  docs->SetDetails(5, u"b");  // beyond the lines: added
  docs->SetDetails(1, u"c");  // replaced
  docs->SetDetails(2, u"d");  // the last line replaced too, not pushed on
  EXPECT_EQ(docs->GetDetails(1), u"c");
  EXPECT_EQ(docs->GetDetails(2), u"d");
  EXPECT_EQ(docs->Details()->Count(), 2);
}

// The watcher reports changes on the main thread and follows a new folder given while it runs.
TEST_F(ShellFolders, TheChangeThreadReportsChangesAndFollowsANewFolder) {
  rtl::SetMainThread();
  int changes = 0;
  auto* t = rtl::TThread::Create<TacShellChangeThread>([&] { ++changes; });
  EXPECT_EQ(ShellChangeThreads.size(), 1u);
  t->SetDirectoryOptions(rtl::Utf8ToString((root / "docs").string()), false, win::FILE_NOTIFY_CHANGE_FILE_NAME);
  t->Start();
  std::ofstream(root / "docs" / "a.txt") << "x";
  while (changes == 0) rtl::CheckSynchronize(win::INFINITE);
  t->SetDirectoryOptions(rtl::Utf8ToString((root / "docs" / "inner").string()), false,
                         win::FILE_NOTIFY_CHANGE_FILE_NAME);
  const int before = changes;
  std::ofstream(root / "docs" / "inner" / "b.txt") << "x";
  while (changes == before) rtl::CheckSynchronize(win::INFINITE);
  EXPECT_FALSE(t->Finished());
  t->Free();
  EXPECT_EQ(ShellChangeThreads.size(), 1u);
  EXPECT_EQ(ShellChangeThreads[0], nullptr);  // a free slot
  // A folder that cannot be watched ends the thread.
  auto* lost = rtl::TThread::Create<TacShellChangeThread>(nullptr);
  EXPECT_EQ(ShellChangeThreads.size(), 1u);  // took the free slot
  lost->SetDirectoryOptions(u"/no/such/folder", false, win::FILE_NOTIFY_CHANGE_FILE_NAME);
  lost->Start();
  lost->WaitFor();
  EXPECT_TRUE(lost->Finished());
  lost->Free();
}

}  // namespace
