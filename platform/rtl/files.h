#pragma once
// Files with the platform's semantics over POSIX: handles with open and share modes (sharing is enforced
// between the handles of this process), search records with wildcards, path helpers with '/' as the
// delimiter, and the thread's last error with the platform's error numbers and English texts.
// File names are String and become UTF-8 paths.
#include <vector>

#include "platform/rtl/types.h"
#include "platform/rtl/winbase.h"

namespace rtl {

// ---- last error ------------------------------------------------------------------------------------------
constexpr Cardinal ERROR_SUCCESS = 0;
constexpr Cardinal ERROR_INVALID_FUNCTION = 1;
constexpr Cardinal ERROR_FILE_NOT_FOUND = 2;
constexpr Cardinal ERROR_PATH_NOT_FOUND = 3;
constexpr Cardinal ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr Cardinal ERROR_ACCESS_DENIED = 5;
constexpr Cardinal ERROR_INVALID_HANDLE = 6;
constexpr Cardinal ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr Cardinal ERROR_NOT_SAME_DEVICE = 17;
constexpr Cardinal ERROR_NO_MORE_FILES = 18;
constexpr Cardinal ERROR_NOT_READY = 21;
constexpr Cardinal ERROR_GEN_FAILURE = 31;
constexpr Cardinal ERROR_SHARING_VIOLATION = 32;
constexpr Cardinal ERROR_HANDLE_EOF = 38;
constexpr Cardinal ERROR_NOT_SUPPORTED = 50;
constexpr Cardinal ERROR_BAD_NETPATH = 53;
constexpr Cardinal ERROR_FILE_EXISTS = 80;
constexpr Cardinal ERROR_INVALID_PARAMETER = 87;
constexpr Cardinal ERROR_BROKEN_PIPE = 109;
constexpr Cardinal ERROR_DISK_FULL = 112;
constexpr Cardinal ERROR_INVALID_NAME = 123;
constexpr Cardinal ERROR_NEGATIVE_SEEK = 131;
constexpr Cardinal ERROR_DIR_NOT_EMPTY = 145;
constexpr Cardinal ERROR_ALREADY_EXISTS = 183;
constexpr Cardinal ERROR_FILENAME_EXCED_RANGE = 206;
constexpr Cardinal ERROR_DIRECTORY = 267;
constexpr Cardinal ERROR_IO_DEVICE = 1117;
constexpr Cardinal ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr Cardinal ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Per thread, as the platform keeps it.
Cardinal GetLastError();
void SetLastError(Cardinal code);
// Sets the last error from errno (2, 3, 5, 32, 80 ... as the platform reports them); path, when given,
// tells a missing file (2) from a missing folder (3).
Cardinal SetLastErrorFromErrno(int err, const String& path = String());
// The platform's text in the workstation's language, without the final period ("Не удается найти указанный файл");
// an empty String for a code without text.
String SysErrorMessage(Cardinal code);
// Raises EOSError "Системная ошибка. Код: %d.\r\n%s" for the last error.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(Cardinal code);

// ---- handles ---------------------------------------------------------------------------------------------
using THandle = NativeUInt;
constexpr THandle INVALID_FILE_HANDLE = static_cast<THandle>(-1);

constexpr Word fmCreate = 0xFF00;  // the share mode goes in the low byte (0xFF: exclusive)
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;  // as exclusive
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;
// With fmCreate: only a new file is made; a name already taken, a link (even to nothing) included, fails with 80.
constexpr Word fmExclusive = 0x0004;

// Origins of the 64-bit Seek; the 32-bit Seek and FileSeek take the Word values soFromBeginning and so on.
enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soBeginning = TSeekOrigin::soBeginning;
constexpr TSeekOrigin soCurrent = TSeekOrigin::soCurrent;
constexpr TSeekOrigin soEnd = TSeekOrigin::soEnd;
constexpr Word soFromBeginning = 0;
constexpr Word soFromCurrent = 1;
constexpr Word soFromEnd = 2;

// Creates or truncates; read-write. Mode carries the share bits (none: exclusive), and fmExclusive to make only a
// new file. On success the last error is 183 when an existing file was emptied, else 0.
THandle FileCreate(const String& FileName, Cardinal Mode = 0, Cardinal Rights = 0);  // Rights: unused
// Mode & 3 is the access, Mode & 0xF0 the sharing. INVALID_FILE_HANDLE and the last error on failure
// (32 when another handle's sharing forbids this access).
THandle FileOpen(const String& FileName, Cardinal Mode);
// As FileOpen, for a regular file only: the open never waits (a named pipe would hold it until a writer came), and
// anything that is not a regular file (a pipe, a device, a folder) fails with 5.
THandle FileOpenRegular(const String& FileName, Cardinal Mode);
Integer FileRead(THandle Handle, void* Buffer, Integer Count);         // -1 on error
Integer FileWrite(THandle Handle, const void* Buffer, Integer Count);  // -1 on error
Int64 FileSeek(THandle Handle, Int64 Offset, Integer Origin);          // -1 on error
inline Int64 FileSeek(THandle Handle, Int64 Offset, TSeekOrigin Origin) {
  return FileSeek(Handle, Offset, static_cast<Integer>(Origin));
}
bool FileSetSize(THandle Handle, Int64 Size);  // moves nothing
void FileClose(THandle Handle);

// ---- file system -----------------------------------------------------------------------------------------
constexpr Integer faReadOnly = 0x01;
constexpr Integer faHidden = 0x02;  // names starting with '.'
constexpr Integer faSysFile = 0x04;
constexpr Integer faVolumeID = 0x08;
constexpr Integer faDirectory = 0x10;
constexpr Integer faArchive = 0x20;  // every regular file
constexpr Integer faNormal = 0x80;
constexpr Integer faSymLink = 0x400;
constexpr Integer faAnyFile = 0x3F;

bool FileExists(const String& FileName);  // false for folders
bool DirectoryExists(const String& Directory);
bool ForceDirectories(const String& Dir);  // creates every missing level
bool CreateDir(const String& Dir);
bool RemoveDir(const String& Dir);
bool DeleteFile(const String& FileName);  // fails with 32 while a handle of this process has it open
bool RenameFile(const String& OldName, const String& NewName);  // never replaces an existing file (183)
// Writes a file whole by way of a new file beside it that takes its name only once written and on disk: a failure
// (no room, no right) leaves any file of that name as it was. The file keeps the mode and owner it had. What no file
// can stand for (a device, a pipe), a file with other names or one may not write, a link to nothing, and a file in a
// folder that takes no new file, are written where they are; there too a failed write leaves a file as it was, from a
// whole copy of it kept in the user's state folder first (no room for the copy: the file is not touched), which also
// puts it back should the process be killed halfway (FinishInterruptedSaves). A file one may write but not read is
// written where it is without a copy.
enum class TWholeWrite { wwWritten, wwNotCreated, wwNotWritten };
TWholeWrite WriteFileWhole(const String& FileName, const void* Data, size_t Size);
// Finishes what saves of a process that was killed left: a file written where it is gets its earlier content back,
// whole, from the copy kept before it was written over, and a file made beside another to take its name goes. Run
// at the program's start, and by every save for what other processes that no longer run left.
void FinishInterruptedSaves();
// When set (by a test), called at each step of WriteFileWhole and FinishInterruptedSaves with the step's name.
extern void (*WholeWriteStep)(const char* Step);
Integer FileGetAttr(const String& FileName);  // -1 when absent
Int64 FileSize(const String& FileName);       // -1 when absent
// Last write time: the packed local date-time word pair (-1 when absent), or as TDateTime.
Integer FileAge(const String& FileName);
bool FileAge(const String& FileName, TDateTime& FileDateTime);
String GetCurrentDir();

using win::FILETIME;

struct WIN32_FIND_DATAW {
  Cardinal dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;  // UTC, 100 ns units since 1601-01-01
  Cardinal nFileSizeHigh = 0;
  Cardinal nFileSizeLow = 0;
  Cardinal dwReserved0 = 0;
  Cardinal dwReserved1 = 0;
  Char cFileName[260] = {};
  Char cAlternateFileName[14] = {};
};

struct TSearchRec {
  Integer Time = 0;  // packed local date-time of the last write
  Int64 Size = 0;
  Integer Attr = 0;
  String Name;
  Integer ExcludeAttr = 0;
  THandle FindHandle = INVALID_FILE_HANDLE;
  WIN32_FIND_DATAW FindData;
  TDateTime TimeStamp() const;
};

// Path is a folder plus a pattern with '*' and '?' (case-insensitive; "*.*" matches every name). Entries
// come in name order, "." and ".." first. Hidden files, system files and folders are returned only when
// Attr asks for them. 0 on success, else the error (2 nothing matched, 3 no such folder, 18 no more).
Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F);
Integer FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);
// The wildcard rule FindFirst uses, for callers that filter names themselves.
bool MatchesMask(const String& Name, const String& Mask);

// ---- path helpers ----------------------------------------------------------------------------------------
constexpr Char PathDelim = u'/';
String ExtractFilePath(const String& FileName);  // up to and including the last '/'
String ExtractFileDir(const String& FileName);   // the same without the last '/' (except for the root)
String ExtractFileName(const String& FileName);
String ExtractFileExt(const String& FileName);  // ".txt", including the dot
String ChangeFileExt(const String& FileName, const String& Extension);
String IncludeTrailingPathDelimiter(const String& S);
String ExcludeTrailingPathDelimiter(const String& S);
String ExpandFileName(const String& FileName);  // absolute, "." and ".." resolved, doubled '/' collapsed
String GetTempPath();                           // the system temp folder with a trailing '/'

// ---- command line ----------------------------------------------------------------------------------------
// ParamStr(0) is the program file (absolute); 1..ParamCount the parameters as given; out of range gives "".
// The process's own command line is read once; SetCommandLine replaces the parameters (tests, embedding)
// until RestoreCommandLine.
Integer ParamCount();
String ParamStr(Integer Index);
void SetCommandLine(const std::vector<String>& Params);
void RestoreCommandLine();

}  // namespace rtl
