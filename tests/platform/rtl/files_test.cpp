#include "platform/rtl/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/random.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"
#include "tests/platform/rtl/support/rtl_fixture.h"

namespace rtl {
namespace {

TEST(PathTest, ExtractAndChangeParts) {
  struct Case {
    const char16_t *name, *path, *dir, *file, *ext, *changed;
  };
  const Case cases[] = {
      {u"/var/log/ltr.txt", u"/var/log/", u"/var/log", u"ltr.txt", u".txt", u"/var/log/ltr.bak"},
      {u"/ltr", u"/", u"/", u"ltr", u"", u"/ltr.bak"},
      {u"a.b/c", u"a.b/", u"a.b", u"c", u"", u"a.b/c.bak"},
      {u"archive.tar.gz", u"", u"", u"archive.tar.gz", u".gz", u"archive.tar.bak"},
      {u"dir/.profile", u"dir/", u"dir", u".profile", u".profile", u"dir/.bak"},
      {u"dir/", u"dir/", u"dir", u"", u"", u"dir/.bak"},
      {u"", u"", u"", u"", u"", u".bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.name));
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    EXPECT_EQ(ChangeFileExt(c.name, u".bak"), c.changed);
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp"), u"/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp/"), u"/tmp/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/tmp/"), u"/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/tmp"), u"/tmp");
}

TEST(PathTest, ExpandFileNameAndTempPath) {
  EXPECT_EQ(ExpandFileName(u"/a/b/../c/./d"), u"/a/c/d");
  EXPECT_EQ(ExpandFileName(u"//a//b/"), u"/a/b/");
  EXPECT_EQ(ExpandFileName(u"/../.."), u"/");
  EXPECT_EQ(ExpandFileName(u"x/y"), IncludeTrailingPathDelimiter(GetCurrentDir()) + u"x/y");
  String temp = GetTempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), u'/');
  EXPECT_TRUE(DirectoryExists(temp));
}

class FilesTest : public ::testing::Test {
 protected:
  void Make(const std::string& name, const std::string& bytes = "") {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::vector<std::string> Find(const String& pattern, Integer attr) {
    std::vector<std::string> names;
    TSearchRec sr;
    for (Integer r = FindFirst(base_ + pattern, attr, sr); r == 0; r = FindNext(sr))
      names.push_back(StringToUtf8(sr.Name));
    FindClose(sr);
    return names;
  }
  // Saves keep their records in a state folder of the test's own, which a child saving as another user may write.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_state_ = old;
    ::chmod(state_.c_str(), 0777);
    ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
  }
  void TearDown() override {
    if (old_state_.empty())
      ::unsetenv("XDG_STATE_HOME");
    else
      ::setenv("XDG_STATE_HOME", old_state_.c_str(), 1);
  }
  rtl_test::TempFolder folder_{"rtl_files"};
  const std::string dir_ = folder_.path();
  const String base_ = Utf8ToString(dir_ + "/");
  rtl_test::TempFolder state_folder_{"rtl_state"};
  const std::string state_ = state_folder_.path();
  std::string old_state_;
};

TEST_F(FilesTest, FindFirstMatchesPatternsAndFiltersAttributes) {
  Make("a.txt", "12345");
  Make("B.TXT");
  Make("c.log");
  Make("README");
  Make(".hidden");
  Make("Счёт.txt");
  ASSERT_TRUE(CreateDir(base_ + u"sub"));
  struct Case {
    const char16_t* pattern;
    Integer attr;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {u"*.txt", 0, {"a.txt", "B.TXT", "Счёт.txt"}},
      {u"*", 0, {"a.txt", "B.TXT", "c.log", "README", "Счёт.txt"}},
      {u"*.*", 0, {"a.txt", "B.TXT", "c.log", "README", "Счёт.txt"}},
      {u"*", faAnyFile, {".", "..", ".hidden", "a.txt", "B.TXT", "c.log", "README", "sub", "Счёт.txt"}},
      {u"*", faDirectory, {".", "..", "a.txt", "B.TXT", "c.log", "README", "sub", "Счёт.txt"}},
      {u"?.log", 0, {"c.log"}},
      {u"readme", 0, {"README"}},
      {u"СЧЁТ.*", 0, {"Счёт.txt"}},
      {u"a?txt", 0, {"a.txt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.pattern, c.attr), c.names) << StringToUtf8(c.pattern);

  TSearchRec sr;
  EXPECT_EQ(FindFirst(base_ + u"none*", faAnyFile, sr), 2);
  EXPECT_EQ(FindFirst(base_ + u"missing/*", faAnyFile, sr), 3);
  EXPECT_EQ(FindFirst(base_ + u".hidden", 0, sr), 18);  // found, but hidden files were not asked for
  ASSERT_EQ(FindFirst(base_ + u"a.txt", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Size, 5);
  EXPECT_EQ(sr.Attr, faArchive);
  EXPECT_EQ(String(sr.FindData.cFileName), u"a.txt");
  EXPECT_EQ(FindNext(sr), 18);
  FindClose(sr);
}

TEST_F(FilesTest, SearchRecordCarries64BitSizesTimesAndAttributes) {
  THandle h = FileCreate(base_ + u"big.bin");
  ASSERT_NE(h, INVALID_FILE_HANDLE);
  ASSERT_TRUE(FileSetSize(h, (Int64(1) << 32) + 7));  // sparse
  FileClose(h);
  Make("ro.txt");
  chmod((dir_ + "/ro.txt").c_str(), 0444);
  setenv("TZ", "UTC", 1);
  tzset();
  timespec times[2] = {{1714979290, 0}, {1714979290, 0}};  // 2024-05-06 07:08:10
  utimensat(AT_FDCWD, (dir_ + "/big.bin").c_str(), times, 0);

  TSearchRec sr;
  ASSERT_EQ(FindFirst(base_ + u"big.bin", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Size, (Int64(1) << 32) + 7);
  EXPECT_EQ(sr.FindData.nFileSizeHigh, 1u);
  EXPECT_EQ(sr.FindData.nFileSizeLow, 7u);
  EXPECT_EQ(sr.Time, 1487288581);
  EXPECT_NEAR(sr.TimeStamp(), 45418.29733796296, 1e-9);
  UInt64 ft = (UInt64(sr.FindData.ftLastWriteTime.dwHighDateTime) << 32) | sr.FindData.ftLastWriteTime.dwLowDateTime;
  EXPECT_NEAR(double(ft) / 864000000000.0 - 109205.0, 45418.29733796296, 1e-9);
  FindClose(sr);
  EXPECT_EQ(FileAge(base_ + u"big.bin"), 1487288581);
  TDateTime age = 0;
  EXPECT_TRUE(FileAge(base_ + u"big.bin", age));
  EXPECT_NEAR(age, 45418.29733796296, 1e-9);
  EXPECT_EQ(FileAge(base_ + u"none"), -1);
  EXPECT_EQ(FileSize(base_ + u"big.bin"), (Int64(1) << 32) + 7);

  EXPECT_EQ(FileGetAttr(base_ + u"ro.txt"), faArchive | faReadOnly);
  EXPECT_EQ(FileGetAttr(base_), faDirectory);
  EXPECT_EQ(FileGetAttr(base_ + u"none"), -1);
}

TEST_F(FilesTest, FileSystemOperationsSetThePlatformErrors) {
  String a = base_ + u"a.txt", b = base_ + u"b.txt";
  Make("a.txt", "A");
  Make("b.txt", "B");
  EXPECT_TRUE(FileExists(a));
  EXPECT_FALSE(FileExists(base_));
  EXPECT_TRUE(DirectoryExists(base_));

  struct Case {
    const char* what;
    std::function<bool()> op;
    Cardinal error;
  };
  THandle open_a = FileOpen(a, fmOpenRead | fmShareDenyNone);
  ASSERT_NE(open_a, INVALID_FILE_HANDLE);
  const Case cases[] = {
      {"open missing file", [&] { return FileOpen(base_ + u"none", fmOpenRead) != INVALID_FILE_HANDLE; }, 2},
      {"open in missing folder", [&] { return FileOpen(base_ + u"no/x", fmOpenRead) != INVALID_FILE_HANDLE; }, 3},
      {"open a folder", [&] { return FileOpen(base_, fmOpenRead) != INVALID_FILE_HANDLE; }, 5},
      {"bad mode", [&] { return FileOpen(a, 3) != INVALID_FILE_HANDLE; }, 87},
      {"name with NUL", [&] { return FileExists(String(u"a\0b", 3)) || DeleteFile(String(u"a\0b", 3)); }, 123},
      {"delete an open file", [&] { return DeleteFile(a); }, 32},
      {"rename an open file", [&] { return RenameFile(a, base_ + u"c.txt"); }, 32},
      {"rename onto a file", [&] { return RenameFile(b, a); }, 183},
      {"delete missing", [&] { return DeleteFile(base_ + u"none"); }, 2},
      {"create existing folder", [&] { return CreateDir(base_); }, 183},
      {"remove a full folder", [&] { return RemoveDir(ExcludeTrailingPathDelimiter(base_)); }, 145},
      {"read a write-only handle",
       [&] {
         THandle h = FileOpen(b, fmOpenWrite | fmShareDenyNone);
         char c;
         bool ok = FileRead(h, &c, 1) >= 0;
         FileClose(h);
         return ok;
       },
       5},
      {"read a closed handle",
       [&] {
         char c;
         return FileRead(12345, &c, 1) >= 0;
       },
       6},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.op()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  FileClose(open_a);
  EXPECT_TRUE(RenameFile(a, base_ + u"c.txt"));
  EXPECT_TRUE(DeleteFile(base_ + u"c.txt"));
  EXPECT_FALSE(FileExists(a));

  chmod(StringToUtf8(b).c_str(), 0444);  // read-only refuses writing and deleting, even to root
  EXPECT_EQ(FileOpen(b, fmOpenWrite), INVALID_FILE_HANDLE);
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_FALSE(DeleteFile(b));
  EXPECT_EQ(GetLastError(), 5u);
}

TEST_F(FilesTest, HandlesReadWriteSeekAndForceDirectories) {
  String deep = base_ + u"x/y/z";
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep + u"/"));  // already there
  EXPECT_FALSE(ForceDirectories(u""));

  String name = deep + u"/f.bin";
  THandle h = FileCreate(name);
  ASSERT_NE(h, INVALID_FILE_HANDLE);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(FileWrite(h, "abcdef", 6), 6);
  EXPECT_EQ(FileSeek(h, -2, soFromEnd), 4);
  char buf[8] = {};
  EXPECT_EQ(FileRead(h, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(FileSeek(h, -10, soFromBeginning), -1);
  EXPECT_EQ(GetLastError(), 131u);
  EXPECT_EQ(FileSeek(h, 0, 7), -1);
  EXPECT_EQ(GetLastError(), 87u);
  FileClose(h);
  EXPECT_EQ(FileWrite(h, "x", 1), -1);
  EXPECT_EQ(GetLastError(), 6u);
  h = FileCreate(name);  // replaces the file and says so
  EXPECT_EQ(GetLastError(), 183u);
  EXPECT_EQ(FileSeek(h, 0, soFromEnd), 0);
  FileClose(h);
}

// An exclusive create makes only a new file: a name taken by a file, a link to one or a link to nothing fails
// with 80, and neither the file nor the link's target is opened, emptied or made.
TEST_F(FilesTest, ExclusiveCreateMakesOnlyANewFile) {
  auto read = [&](const std::string& name) {
    std::ifstream f(dir_ + "/" + name, std::ios::binary);
    return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("(none)");
  };
  std::ofstream(dir_ + "/kept.txt") << "kept";
  ASSERT_EQ(::symlink((dir_ + "/kept.txt").c_str(), (dir_ + "/link").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ + "/made").c_str(), (dir_ + "/dangling").c_str()), 0);
  const struct {
    const char* name;
    bool created;
  } cases[] = {{"new.bin", true}, {"kept.txt", false}, {"link", false}, {"dangling", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THandle h = FileCreate(base_ + Utf8ToString(c.name), fmExclusive);
    EXPECT_EQ(h != INVALID_FILE_HANDLE, c.created);
    if (h == INVALID_FILE_HANDLE) {
      EXPECT_EQ(GetLastError(), 80u);
      EXPECT_THROW(TFileStream(base_ + Utf8ToString(c.name), fmCreate | fmExclusive), EFCreateError);
      continue;
    }
    EXPECT_EQ(FileWrite(h, "x", 1), 1);
    FileClose(h);
    EXPECT_EQ(read(c.name), "x");
  }
  EXPECT_EQ(read("kept.txt"), "kept");
  EXPECT_EQ(read("made"), "(none)");
}

// A file written whole replaces the earlier one only once it is all on disk (a write that fails, past the file-size
// limit, leaving the earlier file and nothing beside it, is tried by the program's start test, which sets the
// process up as the program does). A replaced file keeps its mode, and a link keeps pointing to the file it
// replaced.
TEST_F(FilesTest, WriteFileWholeReplacesOnlyAWholeFile) {
  auto read = [&](const std::string& name) {
    std::ifstream f(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  auto entries = [&] { return Find(u"*", faAnyFile).size(); };
  EXPECT_EQ(WriteFileWhole(base_ + u"new.txt", "fresh", 5), TWholeWrite::wwWritten);
  EXPECT_EQ(read("new.txt"), "fresh");
  // The file made beside has a short name of its own: a name of 250 bytes, near the longest a folder takes, is
  // written, and one past it is refused before anything is made.
  const String longest = String(123, u'ж') + u".txt", too_long = String(126, u'ж') + u".txt";
  ASSERT_EQ(StringToUtf8(longest).size(), 250u);
  const size_t named = entries();
  EXPECT_EQ(WriteFileWhole(base_ + longest, "long", 4), TWholeWrite::wwWritten);
  EXPECT_EQ(read(StringToUtf8(longest)), "long");
  EXPECT_EQ(WriteFileWhole(base_ + longest, "longer", 6), TWholeWrite::wwWritten);
  EXPECT_EQ(read(StringToUtf8(longest)), "longer");
  EXPECT_EQ(WriteFileWhole(base_ + too_long, "x", 1), TWholeWrite::wwNotCreated);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(entries(), named + 1) << "a file was left beside";
  Make("kept.txt", "the earlier reply");
  ::chmod((dir_ + "/kept.txt").c_str(), 0640);
  ASSERT_EQ(::symlink("kept.txt", (dir_ + "/link.txt").c_str()), 0);
  EXPECT_EQ(WriteFileWhole(base_ + u"link.txt", "new", 3), TWholeWrite::wwWritten);
  EXPECT_EQ(read("kept.txt"), "new");
  struct stat st;
  ASSERT_EQ(::lstat((dir_ + "/link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat((dir_ + "/kept.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A file with another name keeps it, and a link to nothing gets its file: both are written where they are.
  ASSERT_EQ(::link((dir_ + "/kept.txt").c_str(), (dir_ + "/other.txt").c_str()), 0);
  EXPECT_EQ(WriteFileWhole(base_ + u"kept.txt", "both", 4), TWholeWrite::wwWritten);
  EXPECT_EQ(read("other.txt"), "both");
  ASSERT_EQ(::symlink("later.txt", (dir_ + "/dangling.txt").c_str()), 0);
  EXPECT_EQ(WriteFileWhole(base_ + u"dangling.txt", "made", 4), TWholeWrite::wwWritten);
  EXPECT_EQ(read("later.txt"), "made");
  ASSERT_EQ(::lstat((dir_ + "/dangling.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A pipe (or a device) is written, not replaced by a file.
  const std::string pipe = dir_ + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(WriteFileWhole(Utf8ToString(pipe), "through", 7), TWholeWrite::wwWritten);
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "through");
  ::close(reader);
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  EXPECT_EQ(WriteFileWhole(base_ + u"missing/f.txt", "x", 1), TWholeWrite::wwNotCreated);
  ForceDirectories(base_ + u"folder");
  EXPECT_EQ(WriteFileWhole(base_ + u"folder", "x", 1), TWholeWrite::wwNotCreated);
  EXPECT_TRUE(DirectoryExists(base_ + u"folder"));
}

// A file written where it is (one with another name, one in a folder that takes no new file) is cut to the new text
// once that is on disk: a shorter text leaves none of the earlier bytes after it, even in a file one may write but
// not read. (A write the disk has no room for puts the earlier bytes back: tried past the file-size limit by the
// program's start test, which sets the process up as the program does.) A child process saves, as a user who may
// not add to the folder even when the tests run as root.
TEST_F(FilesTest, WriteFileWholeInPlaceCutsTheFileToTheNewText) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ForceDirectories(base_ + u"linked");
  ForceDirectories(base_ + u"locked");
  auto save = [&](const std::string& name, const std::string& text) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
      const TWholeWrite result = WriteFileWhole(base_ + Utf8ToString(name), text.data(), text.size());
      ::_exit(result == TWholeWrite::wwWritten ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  struct Case {
    const char* what;
    bool linked;  // a second name; else a locked folder
    mode_t mode;
  };
  const char* const earlier = "the earlier reply";
  const Case cases[] = {
      {"a second name, shorter", true, 0644},
      {"a second name, written only", true, 0200},
      {"a locked folder, shorter", false, 0644},
      {"a locked folder, written only", false, 0200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.linked ? "linked/reply.txt" : "locked/reply.txt", file = dir_ + "/" + name;
    const std::string folder = file.substr(0, file.rfind('/')), other = folder + "/other.txt";
    const String all = Utf8ToString(name.substr(0, name.find('/') + 1) + "*");
    ::chmod(folder.c_str(), 0777);  // the child may add to the folder unless it is locked
    ::unlink(file.c_str());
    ::unlink(other.c_str());
    Make(name, earlier);
    ASSERT_EQ(c.linked ? ::link(file.c_str(), other.c_str()) : 0, 0);
    ASSERT_EQ(root ? ::chown(file.c_str(), kNobody, kNobody) : 0, 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    ASSERT_EQ(c.linked ? 0 : ::chmod(folder.c_str(), 0555), 0);
    const size_t entries = Find(all, faAnyFile).size();
    const int result = save(name, "short");
    if (result == 100) GTEST_SKIP() << "this machine lets no test run as another user";
    EXPECT_EQ(result, 0);
    ::chmod(file.c_str(), 0644);
    std::ifstream f(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "short");
    EXPECT_EQ(Find(all, faAnyFile).size(), entries) << "a file was left beside";
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, c.linked ? 2u : 1u) << "the file was parted from its other name";
  }
}

// The step at which a child saving below is killed.
const char* kill_at = nullptr;

// A save killed at any step leaves the earlier text or the new one whole once the next save, or the program's next
// start, has finished what it left: a file written where it is (a second name, a folder that takes no new file)
// gets the earlier text back from the copy kept before it was written over, and a file made beside it to take its
// name goes. A child process saves and is killed at one step; a start may itself be killed while it puts the
// earlier text back. The child saves as a user who may not add to the locked folder even when the tests run as root.
TEST_F(FilesTest, ASaveKilledAtAnyStepLeavesTheEarlierOrTheNewTextWhole) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  // The new text is shorter: written over the earlier one and not yet cut, the file is new bytes, then old ones.
  const std::string earlier(40960, 'o'), fresh(4096, 'n');
  // Runs f in a child as the saving user, killed at `step` if it reaches it.
  enum Ended { kKilled, kRan, kNoUser };
  auto run = [&](const char* step, auto f) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
      kill_at = step;
      WholeWriteStep = [](const char* reached) {
        if (kill_at && std::strcmp(reached, kill_at) == 0) ::raise(SIGKILL);
      };
      f();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 100) return kNoUser;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? kKilled : kRan;
  };
  if (run(nullptr, [] {}) == kNoUser) GTEST_SKIP() << "this machine lets no test run as another user";
  auto read = [](const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  auto entries = [](const std::string& folder) {
    size_t n = 0;
    std::error_code ec;
    for (auto i = std::filesystem::recursive_directory_iterator(folder, ec); i != decltype(i)(); i.increment(ec))
      n += !i->is_directory();
    return n;
  };
  enum Road { kBeside, kLinked, kLocked };
  const char* const roads[] = {"a new file beside", "a second name", "a locked folder"};
  struct Case {
    Road road;
    const char* step;
  };
  const Case cases[] = {
      {kBeside, "made"},    {kBeside, "written"}, {kBeside, "synced"}, {kBeside, "renamed"}, {kLinked, "copied"},
      {kLinked, "written"}, {kLinked, "synced"},  {kLinked, "cut"},    {kLinked, "done"},    {kLocked, "copied"},
      {kLocked, "written"}, {kLocked, "synced"},  {kLocked, "cut"},    {kLocked, "done"},
  };
  enum Finish { kNextSave, kStart, kStartKilled };
  const char* const finishes[] = {"the next save", "the start", "a start killed putting the text back, then one"};
  ForceDirectories(base_ + u"other");
  ::chmod((dir_ + "/other").c_str(), 0777);
  int round = 0;
  for (const Case& c : cases) {
    for (const Finish finish : {kNextSave, kStart, kStartKilled}) {
      SCOPED_TRACE(std::string(roads[c.road]) + ", killed at " + c.step + ", finished by " + finishes[finish]);
      const std::string folder = dir_ + "/f" + std::to_string(round++), file = folder + "/reply.txt";
      ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
      ::chmod(folder.c_str(), 0777);
      std::ofstream(file, std::ios::binary) << earlier;
      ASSERT_EQ(c.road == kLinked ? ::link(file.c_str(), (folder + "/other.txt").c_str()) : 0, 0);
      ASSERT_EQ(root ? ::chown(file.c_str(), kNobody, kNobody) : 0, 0);
      ASSERT_EQ(c.road == kLocked ? ::chmod(folder.c_str(), 0555) : 0, 0);
      const size_t before = entries(folder);
      const String name = Utf8ToString(file);
      ASSERT_EQ(run(c.step, [&] { WriteFileWhole(name, fresh.data(), fresh.size()); }), kKilled);
      // A file replaced by another is never torn, even before anything is finished.
      if (c.road == kBeside) {
        EXPECT_TRUE(read(file) == earlier || read(file) == fresh);
      }
      switch (finish) {
        case kNextSave: run(nullptr, [&] { WriteFileWhole(base_ + u"other/next.txt", "next", 4); }); break;
        case kStartKilled:
          // Only a file written where it is has its earlier text put back.
          EXPECT_EQ(run("restored", [] { FinishInterruptedSaves(); }) == kKilled, c.road != kBeside);
          [[fallthrough]];
        case kStart: run(nullptr, [] { FinishInterruptedSaves(); }); break;
      }
      const std::string now = read(file);
      EXPECT_TRUE(now == earlier || now == fresh)
          << now.size() << " bytes, " << std::count(now.begin(), now.end(), 'n') << " of them new";
      if (c.road == kLinked) {
        EXPECT_EQ(read(folder + "/other.txt"), now);
      }
      ::chmod(folder.c_str(), 0777);
      EXPECT_EQ(entries(folder), before) << "a file was left beside";
      EXPECT_EQ(entries(state_), 0u) << "a record of the save was left";
    }
  }
}

TEST(LastErrorTest, IsKeptPerThreadAndHasEnglishTexts) {
  SetLastError(5);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(32);
  }).join();
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(SysErrorMessage(2), u"Не удается найти указанный файл");
  EXPECT_EQ(SysErrorMessage(32), u"Процесс не может получить доступ к файлу, так как этот файл занят другим процессом");
  EXPECT_EQ(SysErrorMessage(10061),
            u"Подключение не установлено, т.к. конечный компьютер отверг запрос на подключение");
  EXPECT_EQ(SysErrorMessage(999999), u"");
  EXPECT_EQ(SetLastErrorFromErrno(EEXIST), 80u);
  EXPECT_EQ(SetLastErrorFromErrno(EACCES), 5u);
  try {
    RaiseLastOSError(5);
    ADD_FAILURE();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), u"Системная ошибка. Код: 5.\r\nОтказано в доступе");
  }
}

TEST(CommandLineTest, OwnParametersCanBeReplacedAndRestored) {
  const Integer own = ParamCount();
  const String program = ParamStr(0);
  EXPECT_EQ(program.substr(0, 1), u"/");
  EXPECT_EQ(ExtractFileName(program), u"rtl_files_test");
  SetCommandLine({u"/acpreview", u"x y"});
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(0), program);
  EXPECT_EQ(ParamStr(1), u"/acpreview");
  EXPECT_EQ(ParamStr(2), u"x y");
  EXPECT_EQ(ParamStr(3), u"");
  EXPECT_EQ(ParamStr(-1), u"");
  SetCommandLine({});
  EXPECT_EQ(ParamCount(), 0);
  RestoreCommandLine();
  EXPECT_EQ(ParamCount(), own);
}

TEST(RandomTest, FillsBuffersWithFreshBytes) {
  unsigned char a[64] = {}, b[64] = {};
  ASSERT_TRUE(RandomBytes(a, sizeof a));
  ASSERT_TRUE(RandomBytes(b, sizeof b));
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
  EXPECT_TRUE(RandomBytes(nullptr, 0));
}

}  // namespace
}  // namespace rtl
