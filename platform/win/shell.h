#pragma once
// The shell namespace over the Linux file system: item ID lists whose items are the UTF-8 names of the path's
// components below the root "/" (the desktop), folder objects that answer attributes, display names and renames of
// their items, and SHGetFileInfoW's system image list (a file, a folder and an open folder icon, small and large).
// Folders answer the detail columns of their items (name, size, type, date modified); view objects and UI objects
// of the platform's shell are not provided. Items are opened with the desktop's default program.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/wintypes.h"
#include "platform/win/dwmapi.h"

namespace win {

constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u), E_INVALIDARG = HRESULT(0x80070057u),
                  E_NOINTERFACE = HRESULT(0x80004002u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;  // counts itself
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
using PItemIDList = ITEMIDLIST*;

// The shell allocator.
void* SHAlloc(std::size_t size);
void SHFree(void* p);

// Attribute bits (SFGAO_).
constexpr ULONG SFGAO_CANCOPY = 0x1, SFGAO_CANMOVE = 0x2, SFGAO_CANLINK = 0x4, SFGAO_CANRENAME = 0x10,
                SFGAO_CANDELETE = 0x20, SFGAO_HASPROPSHEET = 0x40, SFGAO_DROPTARGET = 0x100, SFGAO_ISSLOW = 0x4000,
                SFGAO_GHOSTED = 0x8000, SFGAO_LINK = 0x10000, SFGAO_SHARE = 0x20000, SFGAO_READONLY = 0x40000,
                SFGAO_HIDDEN = 0x80000, SFGAO_VALIDATE = 0x1000000, SFGAO_REMOVABLE = 0x2000000,
                SFGAO_FILESYSANCESTOR = 0x10000000, SFGAO_FOLDER = 0x20000000, SFGAO_FILESYSTEM = 0x40000000,
                SFGAO_HASSUBFOLDER = 0x80000000;
// Display name kinds (SHGDN_).
constexpr DWORD SHGDN_NORMAL = 0, SHGDN_INFOLDER = 1, SHGDN_FORPARSING = 0x8000;
constexpr int CSIDL_DESKTOP = 0;

enum : UINT { STRRET_WSTR = 0, STRRET_OFFSET = 1, STRRET_CSTR = 2 };
struct STRRET {
  UINT uType = STRRET_WSTR;
  union {
    WCHAR* pOleStr;  // SHAlloc'ed; the receiver frees it
    UINT uOffset;    // UTF-16 text inside the item ID list
    char cStr[260];
  };
};

// One detail column: its heading (for no item) or an item's text in it.
constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1;
struct SHELLDETAILS {
  int fmt = LVCFMT_LEFT;  // the column's alignment
  int cxChar = 0;         // the column's width in average characters
  STRRET str;
};

// A folder of the namespace and the items directly in it.
class IShellFolder {
 public:
  virtual ~IShellFolder() = default;
  // The folder of an item list relative to this folder.
  virtual HRESULT BindToObject(const ITEMIDLIST* pidl, std::shared_ptr<IShellFolder>& folder) = 0;
  // In: the attributes asked for (0: all); out: those the item has.
  virtual HRESULT GetAttributesOf(const ITEMIDLIST* pidl, ULONG& attributes) = 0;
  virtual HRESULT GetDisplayNameOf(const ITEMIDLIST* pidl, DWORD flags, STRRET& name) = 0;
  // Renames the last item of the list; *newPidl (when given) receives the list with the new name.
  virtual HRESULT SetNameOf(HWND owner, const ITEMIDLIST* pidl, const WCHAR* name, DWORD flags,
                            PItemIDList* newPidl) = 0;
  // Column 0 name, 1 size, 2 type, 3 date modified: with pidl nil the heading, else the text of the item (the last
  // item of the list). A column past the last gives E_FAIL, which ends the columns.
  virtual HRESULT GetDetailsOf(const ITEMIDLIST* pidl, UINT column, SHELLDETAILS& details) = 0;
};
using IShellFolderPtr = std::shared_ptr<IShellFolder>;

HRESULT SHGetDesktopFolder(IShellFolderPtr& folder);
// CSIDL_DESKTOP: the empty item list; other folders are unknown (E_INVALIDARG).
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, PItemIDList* pidl);
// The absolute item list of a path and back ("/" is the empty list); nullptr for a relative path.
PItemIDList ShellPidlFromPath(const char* path);
std::string ShellPathFromPidl(const ITEMIDLIST* pidl);

// SHGetFileInfoW (path, or absolute item list with SHGFI_PIDL): with SHGFI_SYSICONINDEX the result is the system
// image list and iIcon the item's icon (0 file, 1 folder, 2 open folder); with SHGFI_ICON hIcon is a new icon of
// that image (the caller destroys it) and the result 1; 0 for an item that does not exist.
constexpr UINT SHGFI_LARGEICON = 0, SHGFI_SMALLICON = 0x1, SHGFI_OPENICON = 0x2, SHGFI_PIDL = 0x8, SHGFI_ICON = 0x100,
               SHGFI_SYSICONINDEX = 0x4000;
struct SHFILEINFOW {
  HICON hIcon = nullptr;
  int iIcon = 0;
  DWORD dwAttributes = 0;
  WCHAR szDisplayName[260] = {};
  WCHAR szTypeName[80] = {};
};
DWORD_PTR SHGetFileInfoW(const WCHAR* path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);

// ShellExecuteExW: only the default action ("open", or no verb) of an item given by absolute item list
// (SEE_MASK_IDLIST or SEE_MASK_INVOKEIDLIST) or by path. The item is handed to the desktop's opener "xdg-open",
// found on PATH, as its one argument; the opener is started in a process of its own and not waited for. FALSE
// (hInstApp SE_ERR_FNF, SE_ERR_NOASSOC or SE_ERR_ACCESSDENIED) for an item that does not exist, another verb,
// or no opener.
constexpr ULONG SEE_MASK_IDLIST = 0x4, SEE_MASK_INVOKEIDLIST = 0xC;
constexpr INT_PTR SE_ERR_FNF = 2, SE_ERR_ACCESSDENIED = 5, SE_ERR_NOASSOC = 31;
struct SHELLEXECUTEINFOW {
  DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
  ULONG fMask = 0;
  HWND hwnd = nullptr;
  const WCHAR* lpVerb = nullptr;
  const WCHAR* lpFile = nullptr;
  const WCHAR* lpParameters = nullptr;
  const WCHAR* lpDirectory = nullptr;
  int nShow = 0;
  HINSTANCE hInstApp = nullptr;  // out: above 32 on success, else the error code
  const void* lpIDList = nullptr;
};
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

// Change notifications of a folder: a kernel handle (for the kernel waits) signalled while changes of the kinds in
// the filter are pending; FindNextChangeNotification takes the pending ones and watches on. A folder that does not
// exist gives INVALID_HANDLE_VALUE.
constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x1, FILE_NOTIFY_CHANGE_DIR_NAME = 0x2,
                FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x4, FILE_NOTIFY_CHANGE_SIZE = 0x8,
                FILE_NOTIFY_CHANGE_LAST_WRITE = 0x10;
HANDLE FindFirstChangeNotificationW(const WCHAR* path, BOOL watchSubtree, DWORD filter);
BOOL FindNextChangeNotification(HANDLE handle);
BOOL FindCloseChangeNotification(HANDLE handle);

// ShellExecuteW: the verb "open" (or none) hands File, as it is given, to the desktop's opener as ShellExecuteExW
// does, without looking at it first. Parameters, Directory and the show command have no counterpart there and are
// ignored. The result is above 32 when the opener was started, else SE_ERR_NOASSOC for another verb or SE_ERR_FNF
// for no file or no opener.
HINSTANCE ShellExecuteW(HWND owner, const WCHAR* verb, const WCHAR* file, const WCHAR* parameters,
                        const WCHAR* directory, int showCmd);

}  // namespace win
