// The shell namespace over the file system: item lists of paths, attributes, display names and renames of items in
// a temporary folder tree, and the system image list handed out by SHGetFileInfoW through the module table.
#include "platform/win/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/imagelist.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/winbase.h"
#include "platform/win/winuser.h"

namespace win {
namespace {

namespace fs = std::filesystem;

class ShellNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("shell_" + std::to_string(::getpid()));
    fs::create_directories(root / "docs" / "inner");
    fs::create_directories(root / "empty");
    std::ofstream(root / "docs" / "Report.txt") << "x";
    std::ofstream(root / ".hidden") << "x";
    fs::create_symlink(root / "docs", root / "link");
    pidl = ShellPidlFromPath(root.c_str());
    ASSERT_EQ(SHGetDesktopFolder(desktop), S_OK);
    ASSERT_EQ(desktop->BindToObject(pidl, folder), S_OK);
  }
  void TearDown() override {
    SHFree(pidl);
    fs::remove_all(root);
  }
  ULONG Attributes(const char* name, ULONG asked = 0) {
    PItemIDList item = ShellPidlFromPath((std::string("/") + name).c_str());
    ULONG a = asked;
    EXPECT_EQ(folder->GetAttributesOf(item, a), S_OK) << name;
    SHFree(item);
    return a;
  }
  std::u16string Name(IShellFolder* f, const ITEMIDLIST* item, DWORD flags) {
    STRRET s;
    EXPECT_EQ(f->GetDisplayNameOf(item, flags, s), S_OK);
    std::u16string r = s.pOleStr;
    SHFree(s.pOleStr);
    return r;
  }
  fs::path root;
  IShellFolderPtr desktop, folder;
  PItemIDList pidl = nullptr;
};

TEST_F(ShellNamespace, PathsAndItemListsConvertBothWays) {
  EXPECT_EQ(ShellPathFromPidl(pidl), root.string());
  PItemIDList desk = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desk), S_OK);
  EXPECT_EQ(desk->mkid.cb, 0);
  EXPECT_EQ(ShellPathFromPidl(desk), "/");
  SHFree(desk);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 5, &desk), E_INVALIDARG);
  EXPECT_EQ(ShellPidlFromPath("relative/path"), nullptr);
  EXPECT_EQ(Name(desktop.get(), pidl, SHGDN_FORPARSING), rtl::Utf8ToString(root.string()));
  EXPECT_EQ(Name(desktop.get(), pidl, SHGDN_INFOLDER), rtl::Utf8ToString(root.filename().string()));
}

TEST_F(ShellNamespace, AttributesOfFilesFoldersLinksAndHiddenItems) {
  struct Case {
    const char* name;
    ULONG set, clear;
  } cases[] = {
      {"docs", SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER | SFGAO_DROPTARGET | SFGAO_CANRENAME,
       SFGAO_LINK | SFGAO_HIDDEN | SFGAO_READONLY},
      {"empty", SFGAO_FOLDER, SFGAO_HASSUBFOLDER},
      {"docs/Report.txt", SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANDELETE, SFGAO_FOLDER | SFGAO_HASSUBFOLDER},
      {".hidden", SFGAO_HIDDEN | SFGAO_GHOSTED, SFGAO_FOLDER},
      {"link", SFGAO_LINK | SFGAO_FOLDER, 0},
  };
  for (const Case& c : cases) {
    const ULONG a = Attributes(c.name);
    EXPECT_EQ(a & c.set, c.set) << c.name;
    EXPECT_EQ(a & c.clear, 0u) << c.name;
  }
  EXPECT_EQ(Attributes("docs", SFGAO_FOLDER | SFGAO_LINK), SFGAO_FOLDER);  // only what was asked
  PItemIDList missing = ShellPidlFromPath("/nothing");
  ULONG a = 0;
  EXPECT_EQ(folder->GetAttributesOf(missing, a), E_FAIL);
  SHFree(missing);
}

TEST_F(ShellNamespace, RenamesGiveTheNewItemAndRefuseBadNames) {
  PItemIDList item = ShellPidlFromPath("/docs/Report.txt");
  PItemIDList renamed = nullptr;
  ASSERT_EQ(folder->SetNameOf(nullptr, item, u"Final.txt", 0, &renamed), S_OK);
  EXPECT_TRUE(fs::exists(root / "docs" / "Final.txt"));
  EXPECT_EQ(ShellPathFromPidl(renamed), "/docs/Final.txt");
  for (const char16_t* bad : {u"", u"a/b", u"..", u"inner"})
    EXPECT_NE(folder->SetNameOf(nullptr, renamed, bad, 0, nullptr), S_OK) << rtl::StringToUtf8(bad);
  EXPECT_TRUE(fs::exists(root / "docs" / "inner"));
  SHFree(item);
  SHFree(renamed);
}

TEST_F(ShellNamespace, TheSystemImageListHoldsFileAndFolderIcons) {
  using Fn = DWORD_PTR (*)(const WCHAR*, DWORD, SHFILEINFOW*, UINT, UINT);
  auto fn = reinterpret_cast<Fn>(GetProcAddress(LoadLibraryW(u"shell32.dll"), "SHGetFileInfoW"));
  ASSERT_NE(fn, nullptr);
  const std::u16string file = rtl::Utf8ToString((root / "docs" / "Report.txt").string());
  SHFILEINFOW info;
  const auto small = HIMAGELIST(fn(file.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(info.iIcon, 0);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(small, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(ImageList_GetImageCount(small), 3);
  PItemIDList docs = ShellPidlFromPath((root / "docs").c_str());
  const auto large = HIMAGELIST(fn(reinterpret_cast<const WCHAR*>(docs), 0, &info, sizeof info,
                                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_OPENICON));
  EXPECT_EQ(info.iIcon, 2);
  ImageList_GetIconSize(large, &cx, &cy);
  EXPECT_EQ(cx, 32);
  fn(reinterpret_cast<const WCHAR*>(docs), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_SYSICONINDEX);
  EXPECT_EQ(info.iIcon, 1);
  SHFree(docs);
  EXPECT_EQ(fn(u"/no/such/file", 0, &info, sizeof info, SHGFI_SYSICONINDEX), 0u);
}

TEST_F(ShellNamespace, ChangeNotificationsSignalPendingChangesOfTheirKind) {
  const std::u16string docs = rtl::Utf8ToString((root / "docs").string());
  struct Case {
    BOOL subtree;
    DWORD filter;
    const char* touched;  // made below docs
    bool signalled;
  } cases[] = {
      {FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, "new.txt", true},
      {FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, "inner/deep.txt", false},
      {TRUE, FILE_NOTIFY_CHANGE_FILE_NAME, "inner/deep.txt", true},
      {FALSE, FILE_NOTIFY_CHANGE_ATTRIBUTES, "other.txt", false},
  };
  for (const Case& c : cases) {
    const HANDLE h = FindFirstChangeNotificationW(docs.c_str(), c.subtree, c.filter);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    std::ofstream(root / "docs" / c.touched) << "x";
    EXPECT_EQ(WaitForSingleObject(h, 0) == WAIT_OBJECT_0, c.signalled) << c.touched;
    EXPECT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT) << c.touched;  // taken
    fs::remove(root / "docs" / c.touched);
    EXPECT_TRUE(FindCloseChangeNotification(h));
  }
  // A folder made below a watched subtree is watched from then on.
  const HANDLE h = FindFirstChangeNotificationW(docs.c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
  fs::create_directories(root / "docs" / "fresh");
  FindNextChangeNotification(h);
  std::ofstream(root / "docs" / "fresh" / "f.txt") << "x";
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  FindCloseChangeNotification(h);
  EXPECT_EQ(FindFirstChangeNotificationW(u"/no/such/folder", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME),
            INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindNextChangeNotification(h));  // closed
}

}  // namespace
}  // namespace win
