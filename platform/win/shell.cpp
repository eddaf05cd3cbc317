#include "platform/win/shell.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/imagelist.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/syncobjs.h"
#include "platform/win/host.h"

namespace win {

namespace {

// The names of the items of a list, in order.
std::vector<std::string> ItemNames(const ITEMIDLIST* pidl) {
  std::vector<std::string> names;
  const auto* p = reinterpret_cast<const BYTE*>(pidl);
  while (p) {
    USHORT cb;
    std::memcpy(&cb, p, 2);
    if (cb < 2) break;
    names.emplace_back(reinterpret_cast<const char*>(p + 2), cb - 2);
    p += cb;
  }
  return names;
}

PItemIDList ListOf(const std::vector<std::string>& names) {
  std::size_t size = 2;
  for (const std::string& n : names) size += 2 + n.size();
  auto* p = static_cast<BYTE*>(SHAlloc(size));
  BYTE* at = p;
  for (const std::string& n : names) {
    const USHORT cb = USHORT(2 + n.size());
    std::memcpy(at, &cb, 2);
    std::memcpy(at + 2, n.data(), n.size());
    at += cb;
  }
  at[0] = at[1] = 0;
  return reinterpret_cast<PItemIDList>(p);
}

std::string Join(const std::string& folder, const ITEMIDLIST* pidl) {
  std::string path = folder;
  for (const std::string& n : ItemNames(pidl)) path += "/" + n;
  return path.empty() ? "/" : path;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool HasSubfolder(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    if (stat((path + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

WCHAR* OleString(const std::string& utf8) {
  const std::u16string s = rtl::Utf8ToString(utf8);
  auto* p = static_cast<WCHAR*>(SHAlloc((s.size() + 1) * sizeof(WCHAR)));
  std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return p;
}

// A folder of the file system; the empty path is the root.
class FileSystemFolder : public IShellFolder {
 public:
  explicit FileSystemFolder(std::string path) : path_(std::move(path)) {}

  HRESULT BindToObject(const ITEMIDLIST* pidl, IShellFolderPtr& folder) override {
    const std::string path = Join(path_, pidl);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return E_FAIL;
    folder = std::make_shared<FileSystemFolder>(path == "/" ? std::string() : path);
    return S_OK;
  }

  HRESULT GetAttributesOf(const ITEMIDLIST* pidl, ULONG& attributes) override {
    const std::string path = Join(path_, pidl);
    struct stat lst, st;
    if (lstat(path.c_str(), &lst) != 0) return E_FAIL;
    const bool dir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const bool parentWritable = access(Parent(path).c_str(), W_OK) == 0;
    const bool writable = access(path.c_str(), W_OK) == 0;
    const std::vector<std::string> names = ItemNames(pidl);
    const bool hidden = !names.empty() && !names.back().empty() && names.back()[0] == '.';
    ULONG a = SFGAO_CANLINK | SFGAO_HASPROPSHEET | SFGAO_FILESYSTEM;
    if (access(path.c_str(), R_OK) == 0) a |= SFGAO_CANCOPY;
    if (parentWritable) a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
    if (dir) a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    if (dir && writable) a |= SFGAO_DROPTARGET;
    if (!writable) a |= SFGAO_READONLY;
    if (hidden) a |= SFGAO_HIDDEN | SFGAO_GHOSTED;
    if (S_ISLNK(lst.st_mode)) a |= SFGAO_LINK;
    if ((attributes == 0 || (attributes & SFGAO_HASSUBFOLDER)) && dir && HasSubfolder(path)) a |= SFGAO_HASSUBFOLDER;
    attributes = attributes == 0 ? a : (attributes & a);
    return S_OK;
  }

  HRESULT GetDisplayNameOf(const ITEMIDLIST* pidl, DWORD flags, STRRET& name) override {
    const std::string path = Join(path_, pidl);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return E_FAIL;
    std::string text;
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
      text = path;
    } else {
      const std::vector<std::string> names = ItemNames(pidl);
      text = !names.empty() ? names.back() : path_.empty() ? "/" : path_.substr(path_.find_last_of('/') + 1);
    }
    name.uType = STRRET_WSTR;
    name.pOleStr = OleString(text);
    return S_OK;
  }

  HRESULT SetNameOf(HWND, const ITEMIDLIST* pidl, const WCHAR* newName, DWORD, PItemIDList* newPidl) override {
    if (!newName || !*newName) return E_INVALIDARG;
    const std::string name = rtl::StringToUtf8(newName);
    if (name.find('/') != std::string::npos || name == "." || name == "..") return E_INVALIDARG;
    if (ItemNames(pidl).empty()) return E_INVALIDARG;
    const std::string path = Join(path_, pidl);
    const std::string target = Parent(path) + (Parent(path) == "/" ? "" : "/") + name;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 || std::rename(path.c_str(), target.c_str()) != 0) return E_FAIL;
    if (newPidl) {  // the list as given with its last item renamed
      std::vector<std::string> names = ItemNames(pidl);
      if (names.empty()) return E_INVALIDARG;
      names.back() = name;
      *newPidl = ListOf(names);
    }
    return S_OK;
  }

  HRESULT GetDetailsOf(const ITEMIDLIST* pidl, UINT column, SHELLDETAILS& details) override {
    struct Column {
      const char* heading;
      int fmt, width;
    };
    // Headings and kinds in the workstation's language, as the platform's folders show them there.
    static constexpr Column kColumns[] = {{"Имя", LVCFMT_LEFT, 30},
                                          {"Размер", LVCFMT_RIGHT, 10},
                                          {"Тип", LVCFMT_LEFT, 20},
                                          {"Дата изменения", LVCFMT_LEFT, 16}};
    if (column >= std::size(kColumns)) return E_FAIL;
    details.fmt = kColumns[column].fmt;
    details.cxChar = kColumns[column].width;
    std::string text;
    if (!pidl) {
      text = kColumns[column].heading;
    } else {
      const std::string path = Join(path_, pidl);
      struct stat lst, st;
      if (lstat(path.c_str(), &lst) != 0) return E_FAIL;
      const bool dir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      if (!dir && stat(path.c_str(), &st) != 0) st = lst;  // a broken link: the link itself
      const std::vector<std::string> names = ItemNames(pidl);
      const std::string name = names.empty() ? std::string() : names.back();
      switch (column) {
        case 0: text = name.empty() ? "/" : name; break;
        case 1:  // whole kilobytes, rounded up; folders have no size
          if (!dir) text = std::to_string((static_cast<unsigned long long>(st.st_size) + 1023) / 1024) + " КБ";
          break;
        case 2: {
          const std::size_t dot = name.find_last_of('.');
          if (dir)
            text = "Папка с файлами";
          else if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
            text = "Файл";
          else {
            text = "Файл \"";
            for (char c : name.substr(dot + 1)) text += char(std::toupper(static_cast<unsigned char>(c)));
            text += "\"";
          }
          break;
        }
        default: {
          char buf[32];
          std::tm tm{};
          localtime_r(&st.st_mtime, &tm);
          std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M", &tm);
          text = buf;
        }
      }
    }
    details.str.uType = STRRET_WSTR;
    details.str.pOleStr = OleString(text);
    return S_OK;
  }

 private:
  std::string path_;
};

// The system image lists: a file, a folder and an open folder, drawn in code.
HIMAGELIST SystemImageList(bool large) {
  static HIMAGELIST lists[2] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int l = 0; l < 2; ++l) {
      const int size = l ? 32 : 16;
      lists[l] = ImageList_Create(size, size, ILC_COLOR32, 3, 0);
      BITMAPINFO bi{};
      bi.bmiHeader.biWidth = size * 3;
      bi.bmiHeader.biHeight = -size;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
      auto* px = static_cast<std::uint32_t*>(bits);
      const std::uint32_t fills[3] = {0xFFFFFFFF, 0xFFE8C040, 0xFFF8DC80};  // page, folder, open folder
      for (int i = 0; i < 3; ++i)
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) {
            const bool inside =
                x >= size / 8 && x < size - size / 8 && y >= size / 8 + (i ? size / 8 : 0) && y < size - size / 8;
            const bool edge = inside && (x == size / 8 || x == size - size / 8 - 1 || y == size - size / 8 - 1 ||
                                         y == size / 8 + (i ? size / 8 : 0));
            px[y * size * 3 + i * size + x] = !inside ? 0 : edge ? 0xFF606060 : fills[i];
          }
      ImageList_Add(lists[l], bmp, nullptr);
      DeleteObject(bmp);
    }
  });
  return lists[large ? 1 : 0];
}

// The watch of a folder (and, with the subtree, of every folder below it) on one inotify descriptor.
class ChangeWatch : public rtl::KernelObject {
 public:
  ChangeWatch(int fd, std::string root, bool subtree, std::uint32_t mask)
      : fd_(fd), root_(std::move(root)), subtree_(subtree), mask_(mask) {
    Add(root_);
  }
  ~ChangeWatch() override { close(fd_); }
  int Fd() const override { return fd_; }
  bool Valid() const { return valid_; }

  // Takes every pending event; folders made below a watched subtree are watched too.
  void Drain() {
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (subtree_ && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len > 0) {
          const auto it = dirs_.find(e->wd);
          if (it != dirs_.end()) Add(it->second + "/" + e->name);
        }
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  void Add(const std::string& dir) {
    // Folders are always watched for new subfolders of a subtree; the filter says what is reported.
    const int wd = inotify_add_watch(fd_, dir.c_str(), mask_ | (subtree_ ? IN_CREATE | IN_MOVED_TO : 0u));
    if (wd < 0) {
      if (dir == root_) valid_ = false;
      return;
    }
    dirs_[wd] = dir;
    if (!subtree_) return;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        struct stat st;
        const std::string child = dir + "/" + e->d_name;
        if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Add(child);
      }
      closedir(d);
    }
  }

  int fd_;
  std::string root_;
  bool subtree_;
  std::uint32_t mask_;
  bool valid_ = true;
  std::map<int, std::string> dirs_;
};

std::shared_ptr<ChangeWatch> FindWatch(HANDLE handle) {
  return std::dynamic_pointer_cast<ChangeWatch>(rtl::kernel::Find(handle));
}

}  // namespace

void* SHAlloc(std::size_t size) {
  void* p = std::calloc(1, size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void SHFree(void* p) { std::free(p); }

HRESULT SHGetDesktopFolder(IShellFolderPtr& folder) {
  folder = std::make_shared<FileSystemFolder>(std::string());
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PItemIDList* pidl) {
  if (!pidl) return E_INVALIDARG;
  *pidl = nullptr;
  if (csidl != CSIDL_DESKTOP) return E_INVALIDARG;
  *pidl = ListOf({});
  return S_OK;
}

PItemIDList ShellPidlFromPath(const char* path) {
  if (!path || path[0] != '/') return nullptr;
  std::vector<std::string> names;
  std::string s(path);
  for (std::size_t at = 1; at <= s.size();) {
    std::size_t next = s.find('/', at);
    if (next == std::string::npos) next = s.size();
    if (next > at) names.push_back(s.substr(at, next - at));
    at = next + 1;
  }
  return ListOf(names);
}

std::string ShellPathFromPidl(const ITEMIDLIST* pidl) { return Join(std::string(), pidl); }

DWORD_PTR SHGetFileInfoW(const WCHAR* path, DWORD, SHFILEINFOW* info, UINT, UINT flags) {
  if (!path) return 0;
  const std::string file =
      (flags & SHGFI_PIDL) ? ShellPathFromPidl(reinterpret_cast<const ITEMIDLIST*>(path)) : rtl::StringToUtf8(path);
  struct stat st;
  if (stat(file.c_str(), &st) != 0) return 0;
  if (!(flags & (SHGFI_SYSICONINDEX | SHGFI_ICON))) return 1;
  const int index = !S_ISDIR(st.st_mode) ? 0 : (flags & SHGFI_OPENICON) ? 2 : 1;
  HIMAGELIST list = SystemImageList(!(flags & SHGFI_SMALLICON));
  if (info) {
    info->iIcon = index;
    if (flags & SHGFI_ICON) info->hIcon = ImageList_GetIcon(list, index, 0);
  }
  if (!(flags & SHGFI_SYSICONINDEX)) return 1;
  return reinterpret_cast<DWORD_PTR>(list);
}

HANDLE FindFirstChangeNotificationW(const WCHAR* path, BOOL watchSubtree, DWORD filter) {
  if (!path) return INVALID_HANDLE_VALUE;
  std::uint32_t mask = 0;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  const std::string dir = rtl::StringToUtf8(path);
  struct stat st;
  if (mask == 0 || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return INVALID_HANDLE_VALUE;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  auto watch = std::make_shared<ChangeWatch>(fd, dir, watchSubtree != 0, mask);
  if (!watch->Valid()) return INVALID_HANDLE_VALUE;
  return rtl::kernel::Add(watch);
}

namespace {

// The program file of Name on PATH, empty when there is none.
std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
    const std::string file = dir + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    at = end + 1;
  }
  return std::string();
}

// Starts Program with the one argument Arg, without a shell, in a process of its own that nobody waits for: an
// intermediate child starts it and ends at once, so the opener is never left as a zombie of this process.
bool StartDetached(const std::string& Program, const std::string& Arg) {
  char* const argv[] = {const_cast<char*>(Program.c_str()), const_cast<char*>(Arg.c_str()), nullptr};
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {  // only calls that are safe after a fork from a threaded process
    setsid();
    const pid_t opener = fork();
    if (opener == 0) {
      close_range(3, ~0u, 0);  // the program's windows, sockets and watches are none of the opener's business
      execv(argv[0], argv);
      _exit(127);
    }
    _exit(opener < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info) return FALSE;
  auto fail = [info](INT_PTR code) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(code);
    return FALSE;
  };
  if (info->lpVerb && *info->lpVerb && rtl::LowerCase(rtl::String(info->lpVerb)) != u"open")
    return fail(SE_ERR_NOASSOC);
  std::string item;
  if ((info->fMask & SEE_MASK_IDLIST) && info->lpIDList)
    item = ShellPathFromPidl(static_cast<const ITEMIDLIST*>(info->lpIDList));
  else if (info->lpFile)
    item = rtl::StringToUtf8(info->lpFile);
  struct stat st;
  if (item.empty() || lstat(item.c_str(), &st) != 0) return fail(SE_ERR_FNF);
  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) return fail(SE_ERR_NOASSOC);
  if (!StartDetached(opener, item)) return fail(SE_ERR_ACCESSDENIED);
  info->hInstApp = reinterpret_cast<HINSTANCE>(INT_PTR(42));
  return TRUE;
}

BOOL FindNextChangeNotification(HANDLE handle) {
  const std::shared_ptr<ChangeWatch> watch = FindWatch(handle);
  if (!watch) return FALSE;
  watch->Drain();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE handle) { return FindWatch(handle) && rtl::kernel::Close(handle); }

HINSTANCE ShellExecuteW(HWND, const WCHAR* verb, const WCHAR* file, const WCHAR*, const WCHAR*, int) {
  const auto result = [](INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
  if (verb && *verb && rtl::LowerCase(rtl::String(verb)) != u"open") return result(SE_ERR_NOASSOC);
  if (!file || !*file) return result(SE_ERR_FNF);
  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty() || !StartDetached(opener, rtl::StringToUtf8(file))) return result(SE_ERR_FNF);
  return result(42);
}

}  // namespace win
