#include "platform/rtl/files.h"

#include <dirent.h>
#include <limits.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace rtl {

namespace {

thread_local Cardinal last_error = 0;

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr Int64 kFileTimeEpochOffset = 116444736000000000LL;

// ---- open handles and their sharing ----------------------------------------------------------------------
// The platform refuses an open that conflicts with the access or sharing of a handle already open on the
// same file; this table gives the same answer between the handles of this process.
constexpr unsigned kRead = 1, kWrite = 2;

struct OpenFile {
  dev_t dev;
  ino_t ino;
  unsigned access;
  unsigned share;
};

std::mutex table_mutex;
std::map<THandle, OpenFile>& OpenFiles() {
  static std::map<THandle, OpenFile> table;
  return table;
}

bool Conflicts(const struct stat& st, unsigned access, unsigned share) {
  for (auto& [handle, f] : OpenFiles()) {
    if (f.dev != st.st_dev || f.ino != st.st_ino) continue;
    if ((f.access & ~share) || (access & ~f.share)) return true;
  }
  return false;
}

bool IsOpen(const struct stat& st) {
  return std::any_of(OpenFiles().begin(), OpenFiles().end(),
                     [&](auto& e) { return e.second.dev == st.st_dev && e.second.ino == st.st_ino; });
}

// Share bits of a mode: compat and exclusive share nothing, deny-write shares reading, and so on.
bool ShareOf(Cardinal mode, unsigned& share) {
  switch (mode & 0xF0) {
    case fmShareCompat:
    case fmShareExclusive: share = 0; return true;
    case fmShareDenyWrite: share = kRead; return true;
    case fmShareDenyRead: share = kWrite; return true;
    case fmShareDenyNone: share = kRead | kWrite; return true;
    default: return false;
  }
}

bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

// The UTF-8 path of a file name; false (error 123) for a name the platform would refuse. Like the platform,
// "." and ".." are resolved in the text, before the file system sees the name.
bool PathOf(const String& name, std::string& path) {
  if (name.find(u'\0') != String::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  path = StringToUtf8(ExpandFileName(name));
  return true;
}

bool Fail(Cardinal code) {
  SetLastError(code);
  return false;
}

THandle OpenChecked(const String& name, int flags, unsigned access, unsigned share, bool truncate,
                    bool regular_only = false) {
  std::string path;
  if (!PathOf(name, path)) return INVALID_FILE_HANDLE;
  std::lock_guard lock(table_mutex);
  struct stat st;
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && (access & kWrite) && IsReadOnly(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_HANDLE;
  }
  // Only a regular file is wanted: the open must not wait for a pipe's other end to come, so it does not wait at
  // all, and what it opened is looked at before it is used.
  const int wait_flag = regular_only ? O_NONBLOCK : 0;
  int fd;
  do fd = ::open(path.c_str(), flags | wait_flag | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetLastErrorFromErrno(errno, name);
    return INVALID_FILE_HANDLE;
  }
  Cardinal error = 0;
  if (::fstat(fd, &st) != 0)
    error = SetLastErrorFromErrno(errno, name);
  else if (S_ISDIR(st.st_mode) || (regular_only && !S_ISREG(st.st_mode)))
    error = ERROR_ACCESS_DENIED;
  else if (regular_only && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = SetLastErrorFromErrno(errno, name);
  else if (Conflicts(st, access, share))
    error = ERROR_SHARING_VIOLATION;
  else if (truncate && ::ftruncate(fd, 0) != 0)
    error = SetLastErrorFromErrno(errno, name);
  if (error) {
    ::close(fd);
    SetLastError(error);
    return INVALID_FILE_HANDLE;
  }
  auto handle = static_cast<THandle>(fd);
  OpenFiles()[handle] = OpenFile{st.st_dev, st.st_ino, access, share};
  // As the platform's create call does, a create that replaced a file reports it.
  SetLastError(truncate && existed ? ERROR_ALREADY_EXISTS : 0);
  return handle;
}

// The handle's descriptor when it is open with the access asked for; else -1 and the last error.
int DescriptorFor(THandle handle, unsigned access) {
  std::lock_guard lock(table_mutex);
  auto it = OpenFiles().find(handle);
  if (it == OpenFiles().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if ((it->second.access & access) != access) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return static_cast<int>(handle);
}

// ---- times -----------------------------------------------------------------------------------------------

Int64 FileTimeOf(const struct timespec& ts) {
  return (static_cast<Int64>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100) + kFileTimeEpochOffset;
}

TDateTime LocalDateTimeOf(Int64 file_time) {
  Int64 units = file_time - kFileTimeEpochOffset;
  time_t secs = static_cast<time_t>(units / 10000000);
  if (units < 0 && units % 10000000) --secs;
  struct tm tm {};
  localtime_r(&secs, &tm);
  double local = static_cast<double>(units) / 1e7 + static_cast<double>(tm.tm_gmtoff);
  return local / 86400.0 + 25569.0;
}

Integer DosDateTimeOf(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  return static_cast<Integer>((static_cast<Cardinal>(year - 1980) << 25) |
                              (static_cast<Cardinal>(tm.tm_mon + 1) << 21) | (static_cast<Cardinal>(tm.tm_mday) << 16) |
                              (static_cast<Cardinal>(tm.tm_hour) << 11) | (static_cast<Cardinal>(tm.tm_min) << 5) |
                              static_cast<Cardinal>(tm.tm_sec / 2));
}

// ---- attributes ------------------------------------------------------------------------------------------

Integer AttributesOf(const std::string& name, const struct stat& st, bool symlink) {
  Integer attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
  if (IsReadOnly(st)) attr |= faReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= faHidden;
  if (symlink) attr |= faSymLink;
  return attr;
}

// stat that follows a link, falling back to the link itself when it dangles.
bool StatEntry(const std::string& path, struct stat& st, bool& symlink) {
  struct stat lst;
  if (::lstat(path.c_str(), &lst) != 0) return false;
  symlink = S_ISLNK(lst.st_mode);
  if (!symlink || ::stat(path.c_str(), &st) != 0) st = lst;
  return true;
}

bool StatName(const String& name, struct stat& st) {
  std::string path;
  return PathOf(name, path) && ::stat(path.c_str(), &st) == 0;
}

// ---- searches --------------------------------------------------------------------------------------------

struct Search {
  std::vector<TSearchRec> entries;
  size_t next = 0;
};

std::mutex search_mutex;
std::map<THandle, Search>& Searches() {
  static std::map<THandle, Search> table;
  return table;
}
THandle next_search_handle = 1;

Integer TakeNext(TSearchRec& F) {
  std::lock_guard lock(search_mutex);
  auto it = Searches().find(F.FindHandle);
  if (it == Searches().end()) return static_cast<Integer>(ERROR_INVALID_HANDLE);
  Search& s = it->second;
  if (s.next >= s.entries.size()) return static_cast<Integer>(ERROR_NO_MORE_FILES);
  TSearchRec& e = s.entries[s.next++];
  F.Name = e.Name;
  F.Size = e.Size;
  F.Attr = e.Attr;
  F.Time = e.Time;
  F.FindData = e.FindData;
  return 0;
}

bool MatchFrom(const String& name, size_t n, const String& mask, size_t m) {
  size_t star_m = String::npos, star_n = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      ++n, ++m;
    } else if (m < mask.size() && mask[m] == u'*') {
      star_m = m++;
      star_n = n;
    } else if (star_m != String::npos) {
      m = star_m + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

// Writes all of data to fd, through interrupted and short writes.
bool WriteAll(int fd, const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = EIO;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool CopyFileContents(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  ::fstat(in, &st);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  bool ok = out >= 0;
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(out, buffer, static_cast<size_t>(n));
  }
  int err = errno;
  if (out >= 0) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::close(out);
    if (!ok) ::unlink(to.c_str());
  }
  ::close(in);
  errno = err;
  return ok;
}

}  // namespace

// ---- last error ------------------------------------------------------------------------------------------

Cardinal GetLastError() { return last_error; }
void SetLastError(Cardinal code) { last_error = code; }

Cardinal SetLastErrorFromErrno(int err, const String& path) {
  Cardinal code;
  switch (err) {
    case 0: code = ERROR_SUCCESS; break;
    case ENOENT:
      code = path.empty() || DirectoryExists(ExtractFileDir(ExpandFileName(path))) ? ERROR_FILE_NOT_FOUND
                                                                                   : ERROR_PATH_NOT_FOUND;
      break;
    case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: code = ERROR_ACCESS_DENIED; break;
    case EEXIST: code = ERROR_FILE_EXISTS; break;
    case EMFILE:
    case ENFILE: code = ERROR_TOO_MANY_OPEN_FILES; break;
    case EBADF: code = ERROR_INVALID_HANDLE; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case EXDEV: code = ERROR_NOT_SAME_DEVICE; break;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: code = ERROR_SHARING_VIOLATION; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: code = ERROR_DISK_FULL; break;
    case EINVAL: code = ERROR_INVALID_PARAMETER; break;
    case ENAMETOOLONG: code = ERROR_FILENAME_EXCED_RANGE; break;
    case ENOTEMPTY: code = ERROR_DIR_NOT_EMPTY; break;
    case EPIPE: code = ERROR_BROKEN_PIPE; break;
    case ENODEV:
    case ENXIO: code = ERROR_NOT_READY; break;
    case EIO: code = ERROR_IO_DEVICE; break;
    default: code = ERROR_GEN_FAILURE; break;
  }
  SetLastError(code);
  return code;
}

String SysErrorMessage(Cardinal code) {
  // In the workstation's language, as the platform gives them there.
  static const std::map<Cardinal, const char*> texts = {
      {0, "Операция успешно завершена."},
      {1, "Неверная функция."},
      {2, "Не удается найти указанный файл."},
      {3, "Системе не удается найти указанный путь."},
      {4, "Системе не удается открыть файл."},
      {5, "Отказано в доступе."},
      {6, "Неверный дескриптор."},
      {8, "Недостаточно ресурсов памяти для обработки команды."},
      {17, "Системе не удается переместить файл на другой диск."},
      {18, "Больше файлов нет."},
      {21, "Устройство не готово."},
      {31, "Присоединенное к системе устройство не работает."},
      {32, "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом."},
      {38, "Достигнут конец файла."},
      {50, "Запрос не поддерживается."},
      {53, "Не найден сетевой путь."},
      {80, "Файл существует."},
      {87, "Параметр задан неверно."},
      {109, "Канал был закрыт."},
      {112, "Недостаточно места на диске."},
      {121, "Превышен таймаут семафора."},
      {123, "Синтаксическая ошибка в имени файла, имени папки или метке тома."},
      {131, "Попытка установить указатель файла перед началом файла."},
      {145, "Папка не пуста."},
      {183, "Невозможно создать файл, так как он уже существует."},
      {206, "Имя файла или его расширение имеет слишком большую длину."},
      {267, "Неверно задано имя папки."},
      {995, "Операция ввода/вывода была прервана из-за завершения потока команд или по запросу приложения."},
      {997, "Идет наложенное событие ввода/вывода."},
      {1117, "Запрос не был выполнен из-за ошибки ввода/вывода на устройстве."},
      {1167, "Устройство не подключено."},
      {1460, "Операция возвратила результат из-за истечения периода ожидания."},
      {10004, "Операция блокирования была прервана вызовом WSACancelBlockingCall."},
      {10013, "Сделана попытка доступа к сокету методом, запрещенным правами доступа."},
      {10014, "При попытке использования для вызова аргумента указателя обнаружен недопустимый адрес указателя."},
      {10022, "Получен недопустимый аргумент."},
      {10024, "Слишком много открытых сокетов."},
      {10035, "Операция на незаблокированном сокете не может быть завершена немедленно."},
      {10036, "Операция блокирования выполняется в настоящее время."},
      {10037, "Сделана попытка выполнения операции на незаблокированном сокете, на котором уже выполняется операция."},
      {10038, "Сделана попытка выполнить операцию на объекте, не являющемся сокетом."},
      {10047, "Использован адрес, несовместимый с запрашиваемым протоколом."},
      {10048, "Обычно разрешается одно использование адреса сокета (протокол/сетевой адрес/порт)."},
      {10049, "Требуемый адрес для своего контекста неверен."},
      {10050, "Сокет обнаружил, что сеть не работает."},
      {10051, "Сделана попытка выполнить операцию на сокете при отключенной сети."},
      {10053, "Программа на вашем хост-компьютере разорвала установленное подключение."},
      {10054, "Удаленный хост принудительно разорвал существующее подключение."},
      {10055,
       "Операция на сокете не может быть выполнена, так как в системе недостаточно места в буфере или очередь "
       "переполнена."},
      {10056, "Запрос на подключение сделан для уже подключенного сокета."},
      {10057,
       "Запрос на отправку или получение данных был отклонен, так как сокет не подключен и (при отправке через "
       "сокет датаграмм вызовом sendto) не был указан адрес."},
      {10058,
       "Запрос на отправку или получение данных отклонен, так как сокет уже был закрыт в этом направлении "
       "предыдущим вызовом shutdown."},
      {10060,
       "Попытка установить соединение была безуспешной, т.к. от другого компьютера за требуемое время не получен "
       "нужный отклик, или было разорвано уже установленное соединение из-за неверного отклика уже подключенного "
       "компьютера."},
      {10061, "Подключение не установлено, т.к. конечный компьютер отверг запрос на подключение."},
      {10064, "Операция на сокете не выполнена, так как целевой узел не работает."},
      {10065, "Сделана попытка выполнить операцию на сокете для недоступного узла."},
      {10093, "Либо приложение не вызвало WSAStartup, либо выполнение WSAStartup не удалось."},
      {11001, "Этот хост неизвестен."},
      {11002,
       "Обычно это временная ошибка, возникающая при разрешении имени узла и означающая, что локальный сервер не "
       "получил ответа от полномочного сервера."},
      {11003, "Во время поиска в базе данных произошла неустранимая ошибка."},
      {11004, "Запрошенное имя верно, но данные запрошенного типа не найдены."},
  };
  auto it = texts.find(code);
  if (it == texts.end()) return String();
  // The platform's message routine trims the final period and line break.
  std::string_view text = it->second;
  while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= ' ')) text.remove_suffix(1);
  return Utf8ToString(text);
}

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(Cardinal code) {
  if (code == 0) throw EOSError(u"Ошибка при вызове функции операционной системы");
  throw EOSError(Format(u"Системная ошибка. Код: %d.\r\n%s", {Int64(code), SysErrorMessage(code)}));
}

// ---- handles ---------------------------------------------------------------------------------------------

THandle FileCreate(const String& FileName, Cardinal Mode, Cardinal) {
  unsigned share;
  if (!ShareOf(Mode, share)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_HANDLE;
  }
  // A new file only: the name is not followed through a link, and nothing that exists is opened or emptied.
  if (Mode & fmExclusive)
    return OpenChecked(FileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, kRead | kWrite, share, false);
  // Truncation waits until sharing allows it: a refused create must not empty the file.
  return OpenChecked(FileName, O_RDWR | O_CREAT, kRead | kWrite, share, true);
}

namespace {
THandle OpenExisting(const String& FileName, Cardinal Mode, bool RegularOnly) {
  unsigned share;
  Cardinal access = Mode & 3;
  if (access > fmOpenReadWrite || !ShareOf(Mode, share) || (Mode & ~Cardinal(0xF3))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_HANDLE;
  }
  static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  static const unsigned rights[] = {kRead, kWrite, kRead | kWrite};
  return OpenChecked(FileName, flags[access], rights[access], share, false, RegularOnly);
}
}  // namespace

THandle FileOpen(const String& FileName, Cardinal Mode) { return OpenExisting(FileName, Mode, false); }

THandle FileOpenRegular(const String& FileName, Cardinal Mode) { return OpenExisting(FileName, Mode, true); }

Integer FileRead(THandle Handle, void* Buffer, Integer Count) {
  int fd = DescriptorFor(Handle, kRead);
  if (fd < 0) return -1;
  if (Count < 0) return Fail(ERROR_INVALID_PARAMETER), -1;
  ssize_t n;
  do n = ::read(fd, Buffer, static_cast<size_t>(Count));
  while (n < 0 && errno == EINTR);
  if (n < 0) return SetLastErrorFromErrno(errno), -1;
  return static_cast<Integer>(n);
}

Integer FileWrite(THandle Handle, const void* Buffer, Integer Count) {
  int fd = DescriptorFor(Handle, kWrite);
  if (fd < 0) return -1;
  if (Count < 0) return Fail(ERROR_INVALID_PARAMETER), -1;
  auto* p = static_cast<const char*>(Buffer);
  Integer done = 0;
  while (done < Count) {
    ssize_t n = ::write(fd, p + done, static_cast<size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
      return done > 0 ? done : -1;
    }
    done += static_cast<Integer>(n);
  }
  return done;
}

Int64 FileSeek(THandle Handle, Int64 Offset, Integer Origin) {
  int fd = DescriptorFor(Handle, 0);
  if (fd < 0) return -1;
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (Origin < 0 || Origin > 2) return Fail(ERROR_INVALID_PARAMETER), -1;
  off_t r = ::lseek(fd, static_cast<off_t>(Offset), whence[Origin]);
  if (r < 0) return SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER), -1;
  return static_cast<Int64>(r);
}

bool FileSetSize(THandle Handle, Int64 Size) {
  int fd = DescriptorFor(Handle, kWrite);
  if (fd < 0) return false;
  if (Size < 0) return Fail(ERROR_NEGATIVE_SEEK);
  if (::ftruncate(fd, static_cast<off_t>(Size)) != 0) return SetLastErrorFromErrno(errno), false;
  return true;
}

void FileClose(THandle Handle) {
  std::lock_guard lock(table_mutex);
  if (OpenFiles().erase(Handle) == 0) return;
  ::close(static_cast<int>(Handle));
}

// ---- file system -----------------------------------------------------------------------------------------

bool FileExists(const String& FileName) {
  struct stat st;
  return StatName(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& Directory) {
  struct stat st;
  return StatName(Directory, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const String& Dir) {
  std::string path;
  if (!PathOf(Dir, path)) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  SetLastErrorFromErrno(errno, Dir);
  return false;
}

bool RemoveDir(const String& Dir) {
  std::string path;
  if (!PathOf(Dir, path)) return false;
  if (::rmdir(path.c_str()) == 0) return true;
  if (errno == ENOTDIR) return Fail(ERROR_DIRECTORY);
  SetLastErrorFromErrno(errno, Dir);
  return false;
}

bool ForceDirectories(const String& Dir) {
  if (Dir.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  String full = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
  if (full.empty() || DirectoryExists(full)) return true;
  String parent = ExtractFileDir(full);
  if (parent != full && !ForceDirectories(parent)) return false;
  return CreateDir(full) || DirectoryExists(full);
}

bool DeleteFile(const String& FileName) {
  std::string path;
  if (!PathOf(FileName, path)) return false;
  std::lock_guard lock(table_mutex);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {  // a link goes, not what it points to
    if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
    if (IsOpen(st)) return Fail(ERROR_SHARING_VIOLATION);
  }
  if (::unlink(path.c_str()) == 0) return true;
  SetLastErrorFromErrno(errno, FileName);
  return false;
}

bool RenameFile(const String& OldName, const String& NewName) {
  std::string from, to;
  if (!PathOf(OldName, from) || !PathOf(NewName, to)) return false;
  std::lock_guard lock(table_mutex);
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (::stat(from.c_str(), &st) == 0 && IsOpen(st)) return Fail(ERROR_SHARING_VIOLATION);
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Files move between file systems by copy; folders do not.
  if (errno == EXDEV && ::lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (CopyFileContents(from, to) && ::unlink(from.c_str()) == 0) return true;
    SetLastErrorFromErrno(errno, NewName);
    return false;
  }
  SetLastErrorFromErrno(errno, OldName);
  return false;
}

void (*WholeWriteStep)(const char* Step) = nullptr;

namespace {
void Step(const char* name) {
  if (WholeWriteStep) WholeWriteStep(name);
}

// ---- records of saves under way ----
// A save keeps a record of itself while it runs, in the user's state folder ($XDG_STATE_HOME/<program>/saves/, or
// ~/.local/state/<program>/saves/), named after its process and a serial: a record whose process no longer runs is
// of a save that was killed, which the program's next start or any later save finishes. A save by a new file beside
// the target records that file, which goes if the save never gave it the target's name. A save written where it is
// records the target's identity and a whole copy of its earlier content, on disk before the first byte is written
// over, so that a save killed halfway (new bytes followed by old ones) is undone from it. The copy lives here and not
// beside the target: the folder of a file written in place may take no new file, and the start finds every record
// in one folder whatever folder its target is in.
constexpr char kBeside[] = "beside", kInPlace[] = "in-place";
std::atomic<unsigned> save_serial{0};

std::string SavesFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state && state[0] == '/') {  // a relative one is to be ignored, as the base directory rules say
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    return std::string();
  }
  const std::string program = StringToUtf8(ExtractFileName(ParamStr(0)));
  return program.empty() ? std::string() : base + "/" + program + "/saves/";
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A new record of this process for a save with that serial, open; -1 (errno set) when none can be made.
int MakeRecord(unsigned serial, std::string& name) {
  const std::string folder = SavesFolder();
  if (folder.empty()) return errno = ENOENT, -1;
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    ::mkdir(folder.substr(0, slash).c_str(), 0700);  // the copies are the user's own
  name = folder + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".save";
  return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);  // read back to undo a failed write
}

// Copies size bytes from one file at an offset to another at an offset.
bool CopyRange(int from, off_t from_at, int to, off_t to_at, off_t size) {
  char buffer[65536];
  for (off_t done = 0; done < size;) {
    const ssize_t n =
        ::pread(from, buffer, static_cast<size_t>(std::min<off_t>(size - done, sizeof buffer)), from_at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? (errno = EIO, false) : false;
    for (ssize_t put = 0; put < n;) {
      const ssize_t w = ::pwrite(to, buffer + put, static_cast<size_t>(n - put), to_at + done + put);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w == 0 ? (errno = EIO, false) : false;
      put += w;
    }
    done += n;
  }
  return true;
}

// Puts the earlier content kept in a record (size bytes from at) back into the file written in place, whole: written
// over, on disk, cut to its size, on disk. Killed halfway, it is done again from the same record.
bool PutBack(int record, off_t at, off_t size, int file) {
  if (!CopyRange(record, at, file, 0, size)) return false;
  Step("restored");
  return ::fsync(file) == 0 && ::ftruncate(file, size) == 0 && ::fsync(file) == 0;
}

// Finishes the save a record is of. A record of a new file beside names its folder (the file's name is the record's);
// a record of a write in place whose copy is not whole was cut short before the target was touched. A target that
// is no longer the file written (removed, replaced) is left as it is. A record stays only when its target could not
// be put back (no right, a fault of the disk), for a later try.
void FinishRecord(const std::string& folder, const std::string& name, const std::string& pid_serial) {
  const std::string record = folder + name;
  const int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char head[128] = {};
  const ssize_t got = ::pread(fd, head, sizeof head - 1, 0);
  struct stat st;
  bool done = true;
  char kind[16] = {};
  unsigned long long dev = 0, ino = 0, length = 0, size = 0;
  int used = 0, more = 0;
  std::string path;
  const auto read_path = [&](off_t at) {
    path.assign(length, '\0');
    return ::pread(fd, path.data(), length, at) == static_cast<ssize_t>(length);
  };
  if (got > 0 && ::fstat(fd, &st) == 0 && std::sscanf(head, "%15s %llu%n", kind, &length, &used) == 2 &&
      length <= PATH_MAX) {
    if (std::strcmp(kind, kBeside) == 0 && head[used] == '\n') {
      if (read_path(used + 1)) ::unlink((path + ".saving-" + pid_serial + ".tmp").c_str());
    } else if (std::strcmp(kind, kInPlace) == 0 &&
               std::sscanf(head + used, " %llu %llu %llu%n", &size, &dev, &ino, &more) == 3 &&
               head[used + more] == '\n') {
      const off_t at = used + more + 1 + static_cast<off_t>(length);
      if (static_cast<unsigned long long>(st.st_size) == at + size && read_path(used + more + 1)) {
        const int file = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat target;
        if (file >= 0 && ::fstat(file, &target) == 0 && target.st_dev == dev && target.st_ino == ino)
          done = PutBack(fd, at, static_cast<off_t>(size), file);
        else if (file < 0 && errno != ENOENT && errno != ELOOP)
          done = false;
        if (file >= 0) ::close(file);
      }
    }
  }
  ::close(fd);
  if (done) ::unlink(record.c_str());
}

// Finishes the saves of processes that no longer run; at the start, this process's too, as it has made none yet
// and a process killed before it may have had its number.
void FinishRecords(bool starting) {
  const std::string folder = SavesFolder();
  DIR* d = folder.empty() ? nullptr : ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::pair<std::string, std::string>> left;
  while (const dirent* e = ::readdir(d)) {
    long long pid = 0;
    unsigned serial = 0;
    int used = 0;
    // A name that is not all a record's ("12-3.save") leaves used at 0 or short of its end.
    if (std::sscanf(e->d_name, "%lld-%u.save%n", &pid, &serial, &used) != 2 || used == 0 || e->d_name[used] != '\0' ||
        pid <= 0)
      continue;
    const bool own = pid == ::getpid();
    if (own ? !starting : (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;  // still saving
    left.emplace_back(e->d_name, std::to_string(pid) + "-" + std::to_string(serial));
  }
  ::closedir(d);
  for (const auto& [name, pid_serial] : left) FinishRecord(folder, name, pid_serial);
}

// Writes path where it is, as a file opened for writing is written: for what cannot be replaced by another file
// (a device, a pipe) and where no file can be made beside it. A file is not cut first: the new text goes over the
// earlier one and the file is cut to it only once it is on disk. A whole copy of the earlier content is kept in a
// record first, which puts it back when the write fails (no room, a fault of the disk) and, should the process be
// killed meanwhile, at the next start or save; without room for that copy the file is not touched. A file one may
// write but not read is written over without a copy, as nothing can read what it held.
TWholeWrite WriteInPlace(const std::string& path, bool file, const String& FileName, const void* Data, size_t Size) {
  // A pipe opened for reading too would take the text itself, so only a file is.
  int out = ::open(path.c_str(), (file ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC, 0666);
  const bool readable = out >= 0 && file;
  if (out < 0 && file && errno == EACCES) out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) {
    SetLastErrorFromErrno(errno, FileName);
    return TWholeWrite::wwNotCreated;
  }
  struct stat st;
  const bool regular = ::fstat(out, &st) == 0 && S_ISREG(st.st_mode);
  std::string record_name;
  int record = -1;
  off_t copy_at = 0;
  if (regular && readable) {
    const std::string head = std::string(kInPlace) + " " + std::to_string(path.size()) + " " +
                             std::to_string(st.st_size) + " " + std::to_string(st.st_dev) + " " +
                             std::to_string(st.st_ino) + "\n" + path;
    copy_at = static_cast<off_t>(head.size());
    record = MakeRecord(save_serial++, record_name);
    const bool kept = record >= 0 && WriteAll(record, head.data(), head.size()) &&
                      CopyRange(out, 0, record, copy_at, st.st_size) && ::fsync(record) == 0 &&
                      SyncFolder(record_name.substr(0, record_name.rfind('/')));
    if (!kept) {
      const int err = errno;
      if (record >= 0) ::close(record), ::unlink(record_name.c_str());
      ::close(out);
      SetLastErrorFromErrno(err, FileName);
      return TWholeWrite::wwNotWritten;
    }
  }
  Step("copied");
  bool ok = WriteAll(out, static_cast<const char*>(Data), Size);
  Step("written");
  if (regular) {
    ok = ok && ::fsync(out) == 0;
    Step("synced");
    ok = ok && ::ftruncate(out, static_cast<off_t>(Size)) == 0;
    Step("cut");
    ok = ok && ::fsync(out) == 0;
    Step("done");
  }
  int err = errno;
  // What the new text added is cut off first, which gives back the room the earlier bytes go into.
  const bool undone =
      !ok && record >= 0 && ::ftruncate(out, st.st_size) == 0 && PutBack(record, copy_at, st.st_size, out);
  if (::close(out) != 0 && ok) ok = false, err = errno;
  if (record >= 0) {
    ::close(record);
    // A write that failed and could not be undone keeps its copy for the program's next start to put back.
    if (ok || undone) ::unlink(record_name.c_str());
  }
  if (ok) return TWholeWrite::wwWritten;
  SetLastErrorFromErrno(err, FileName);
  return TWholeWrite::wwNotWritten;
}
}  // namespace

void FinishInterruptedSaves() { FinishRecords(true); }

TWholeWrite WriteFileWhole(const String& FileName, const void* Data, size_t Size) {
  std::string path;
  if (!PathOf(FileName, path)) return TWholeWrite::wwNotCreated;
  FinishRecords(false);
  // A link is kept: what it points to is replaced.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  struct stat old;
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  // A name the system refuses (too long, a loop of links) is refused before anything is made beside it.
  if (!replacing && errno != ENOENT) {
    SetLastErrorFromErrno(errno, FileName);
    return TWholeWrite::wwNotCreated;
  }
  // Written where it is, as before: what no file can stand for (a device, a pipe); a file with other names (hard
  // links), which a new file would part from them; a file one may not write, which is refused as before; and a link
  // to nothing, which would be replaced by a file.
  const bool file = !replacing || S_ISREG(old.st_mode);
  struct stat own;
  if ((replacing && (!file || old.st_nlink > 1 || ::access(path.c_str(), W_OK) != 0)) ||
      (!replacing && ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)))
    return WriteInPlace(path, file, FileName, Data, Size);
  // The new file is made beside the old one (a rename does not cross file systems), under a short name of its own
  // that no one uses: one made from the file's name would pass the longest name a folder takes when that name is
  // near it already. Its record is made first, so that no kill leaves the file without one; without a state folder
  // the save goes on unrecorded.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string head = std::string(kBeside) + " " + std::to_string(dir.size()) + "\n" + dir;
  std::string temporary, record_name;
  int out = -1, record = -1;
  for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
    const unsigned serial = save_serial++;
    if ((record = MakeRecord(serial, record_name)) >= 0) {
      const bool written = WriteAll(record, head.data(), head.size());
      ::close(record);
      if (!written) ::unlink(record_name.c_str()), record = -1;
    }
    temporary = dir + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(serial) + ".tmp";
    out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && record >= 0) {
      const int err = errno;
      ::unlink(record_name.c_str()), record = -1;
      errno = err;
    }
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    // A file one may write in a folder one may not add to is still written, in place.
    if (replacing && (errno == EACCES || errno == EPERM)) return WriteInPlace(path, file, FileName, Data, Size);
    SetLastErrorFromErrno(errno, FileName);
    return TWholeWrite::wwNotCreated;
  }
  Step("made");
  bool ok = WriteAll(out, static_cast<const char*>(Data), Size);
  Step("written");
  if (ok && replacing) {
    ::fchmod(out, old.st_mode & 07777);
    if (::fchown(out, old.st_uid, old.st_gid) != 0) ::fchmod(out, old.st_mode & 0777);
  }
  ok = ok && ::fsync(out) == 0;
  Step("synced");
  int err = errno;
  ok = ::close(out) == 0 && ok;
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) {
    Step("renamed");
    if (record >= 0) ::unlink(record_name.c_str());
    return TWholeWrite::wwWritten;
  }
  if (ok) err = errno;
  ::unlink(temporary.c_str());
  if (record >= 0) ::unlink(record_name.c_str());
  SetLastErrorFromErrno(err, FileName);
  return TWholeWrite::wwNotWritten;
}

Integer FileGetAttr(const String& FileName) {
  std::string path;
  struct stat st;
  bool symlink = false;
  if (!PathOf(FileName, path) || !StatEntry(path, st, symlink)) return -1;
  return AttributesOf(StringToUtf8(ExtractFileName(ExcludeTrailingPathDelimiter(FileName))), st, symlink);
}

Int64 FileSize(const String& FileName) {
  struct stat st;
  if (!StatName(FileName, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<Int64>(st.st_size);
}

Integer FileAge(const String& FileName) {
  struct stat st;
  if (!StatName(FileName, st) || S_ISDIR(st.st_mode)) return -1;
  return DosDateTimeOf(st.st_mtim.tv_sec);
}

bool FileAge(const String& FileName, TDateTime& FileDateTime) {
  struct stat st;
  if (!StatName(FileName, st) || S_ISDIR(st.st_mode)) return false;
  FileDateTime = LocalDateTimeOf(FileTimeOf(st.st_mtim));
  return true;
}

String GetCurrentDir() {
  std::vector<char> buffer(4096);
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return String();
    buffer.resize(buffer.size() * 2);
  }
  return Utf8ToString(buffer.data());
}

TDateTime TSearchRec::TimeStamp() const {
  return LocalDateTimeOf(static_cast<Int64>((static_cast<UInt64>(FindData.ftLastWriteTime.dwHighDateTime) << 32) |
                                            FindData.ftLastWriteTime.dwLowDateTime));
}

bool MatchesMask(const String& Name, const String& Mask) {
  String mask = Mask == u"*.*" ? String(u"*") : Mask;
  return MatchFrom(AnsiUpperCase(Name), 0, AnsiUpperCase(mask), 0);
}

Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F) {
  F.FindHandle = INVALID_FILE_HANDLE;
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faDirectory);
  String dir = ExtractFilePath(Path), mask = ExtractFileName(Path);
  std::string dir_path;
  if (!PathOf(dir.empty() ? String(u".") : dir, dir_path)) return static_cast<Integer>(GetLastError());
  if (mask.empty()) return static_cast<Integer>(ERROR_FILE_NOT_FOUND);
  DIR* d = ::opendir(dir_path.c_str());
  if (!d) return static_cast<Integer>(SetLastErrorFromErrno(errno == ENOENT ? ENOTDIR : errno));
  Search search;
  bool any_match = false;
  while (dirent* e = ::readdir(d)) {
    String name = Utf8ToString(e->d_name);
    if (!MatchesMask(name, mask)) continue;
    any_match = true;
    struct stat st;
    bool symlink = false;
    if (!StatEntry(dir_path + "/" + e->d_name, st, symlink)) continue;
    TSearchRec r;
    r.Name = name;
    r.Attr = AttributesOf(e->d_name, st, symlink);
    if (r.Attr & F.ExcludeAttr) continue;
    r.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<Int64>(st.st_size);
    r.Time = DosDateTimeOf(st.st_mtim.tv_sec);
    WIN32_FIND_DATAW& fd = r.FindData;
    fd.dwFileAttributes = static_cast<Cardinal>(r.Attr);
    auto set_time = [](FILETIME& ft, const struct timespec& ts) {
      auto v = static_cast<UInt64>(FileTimeOf(ts));
      ft.dwLowDateTime = static_cast<Cardinal>(v);
      ft.dwHighDateTime = static_cast<Cardinal>(v >> 32);
    };
    set_time(fd.ftCreationTime, st.st_ctim);
    set_time(fd.ftLastAccessTime, st.st_atim);
    set_time(fd.ftLastWriteTime, st.st_mtim);
    fd.nFileSizeHigh = static_cast<Cardinal>(static_cast<UInt64>(r.Size) >> 32);
    fd.nFileSizeLow = static_cast<Cardinal>(r.Size);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 259), fd.cFileName);
    search.entries.push_back(std::move(r));
  }
  ::closedir(d);
  if (search.entries.empty()) {
    Cardinal code = any_match ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND;
    SetLastError(code);
    return static_cast<Integer>(code);
  }
  // Name order as the platform's file system lists it, "." and ".." first.
  auto rank = [](const String& n) { return n == u"." ? 0 : n == u".." ? 1 : 2; };
  std::sort(search.entries.begin(), search.entries.end(), [&](const TSearchRec& a, const TSearchRec& b) {
    int ra = rank(a.Name), rb = rank(b.Name);
    if (ra != rb) return ra < rb;
    int c = CompareStr(AnsiUpperCase(a.Name), AnsiUpperCase(b.Name));
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
  {
    std::lock_guard lock(search_mutex);
    F.FindHandle = next_search_handle++;
    Searches()[F.FindHandle] = std::move(search);
  }
  return TakeNext(F);
}

Integer FindNext(TSearchRec& F) { return TakeNext(F); }

void FindClose(TSearchRec& F) {
  std::lock_guard lock(search_mutex);
  Searches().erase(F.FindHandle);
  F.FindHandle = INVALID_FILE_HANDLE;
}

// ---- path helpers ----------------------------------------------------------------------------------------

namespace {
size_t LastDelimiter(const String& s) { return s.rfind(PathDelim); }
}  // namespace

String ExtractFilePath(const String& FileName) {
  size_t p = LastDelimiter(FileName);
  return p == String::npos ? String() : FileName.substr(0, p + 1);
}

String ExtractFileDir(const String& FileName) {
  size_t p = LastDelimiter(FileName);
  if (p == String::npos) return String();
  if (p > 0 && FileName[p - 1] != PathDelim) return FileName.substr(0, p);
  return FileName.substr(0, p + 1);
}

String ExtractFileName(const String& FileName) {
  size_t p = LastDelimiter(FileName);
  return p == String::npos ? FileName : FileName.substr(p + 1);
}

String ExtractFileExt(const String& FileName) {
  size_t p = FileName.find_last_of(u"./");
  return p != String::npos && FileName[p] == u'.' ? FileName.substr(p) : String();
}

String ChangeFileExt(const String& FileName, const String& Extension) {
  size_t p = FileName.find_last_of(u"./");
  if (p == String::npos || FileName[p] != u'.') p = FileName.size();
  return FileName.substr(0, p) + Extension;
}

String IncludeTrailingPathDelimiter(const String& S) { return !S.empty() && S.back() == PathDelim ? S : S + PathDelim; }

String ExcludeTrailingPathDelimiter(const String& S) {
  return !S.empty() && S.back() == PathDelim ? S.substr(0, S.size() - 1) : S;
}

String ExpandFileName(const String& FileName) {
  if (FileName.empty()) return String();
  String full = FileName[0] == PathDelim ? FileName : IncludeTrailingPathDelimiter(GetCurrentDir()) + FileName;
  std::vector<String> parts;
  size_t p = 0;
  while (p <= full.size()) {
    size_t q = full.find(PathDelim, p);
    if (q == String::npos) q = full.size();
    String part = full.substr(p, q - p);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    p = q + 1;
  }
  String result;
  for (const String& part : parts) result += PathDelim + part;
  if (result.empty() || full.back() == PathDelim) result += PathDelim;
  return result;
}

String GetTempPath() {
  const char* env = std::getenv("TMPDIR");
  String dir = env && *env ? Utf8ToString(env) : String(u"/tmp");
  return IncludeTrailingPathDelimiter(dir);
}

}  // namespace rtl

namespace rtl {
namespace {

struct CommandLine {
  std::mutex lock;
  std::vector<String> own, given;
  bool read = false, replaced = false;
};

CommandLine& TheCommandLine() {
  static CommandLine cl;
  return cl;
}

// The program file and the parameters of this process, as the kernel recorded them.
std::vector<String> ReadOwnCommandLine() {
  std::vector<String> out;
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  out.push_back(n > 0 ? Utf8ToString(std::string_view(exe, static_cast<size_t>(n))) : String());
  if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string all;
    char buf[4096];
    for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, got);
    std::fclose(f);
    size_t start = all.find('\0');  // argv[0] is replaced by the resolved program file
    while (start != std::string::npos && start + 1 < all.size()) {
      const size_t end = all.find('\0', start + 1);
      const size_t stop = end == std::string::npos ? all.size() : end;
      out.push_back(Utf8ToString(std::string_view(all).substr(start + 1, stop - start - 1)));
      start = end;
    }
  }
  return out;
}

const std::vector<String>& Params(CommandLine& cl) {
  if (!cl.read) cl.own = ReadOwnCommandLine(), cl.read = true;
  return cl.replaced ? cl.given : cl.own;
}

}  // namespace

Integer ParamCount() {
  auto& cl = TheCommandLine();
  std::lock_guard<std::mutex> g(cl.lock);
  return static_cast<Integer>(Params(cl).size()) - 1;
}

String ParamStr(Integer Index) {
  auto& cl = TheCommandLine();
  std::lock_guard<std::mutex> g(cl.lock);
  const auto& p = Params(cl);
  return Index >= 0 && Index < static_cast<Integer>(p.size()) ? p[static_cast<size_t>(Index)] : String();
}

void SetCommandLine(const std::vector<String>& NewParams) {
  auto& cl = TheCommandLine();
  std::lock_guard<std::mutex> g(cl.lock);
  cl.given = {Params(cl)[0]};
  cl.given.insert(cl.given.end(), NewParams.begin(), NewParams.end());
  cl.replaced = true;
}

void RestoreCommandLine() {
  auto& cl = TheCommandLine();
  std::lock_guard<std::mutex> g(cl.lock);
  cl.replaced = false;
}

}  // namespace rtl
