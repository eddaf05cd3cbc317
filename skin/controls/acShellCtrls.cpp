#include "skin/controls/acShellCtrls.h"

#include <cstring>

#include "platform/forms/forms.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/paint/acAlphaImageList.h"

namespace skin {

TacShellFolder* DesktopShellFolder = nullptr;
TsAlphaImageList* SysImageList = nullptr;
bool ShellPropertiesExtended = true;
std::vector<TacShellChangeThread*> ShellChangeThreads;
rtl::TCriticalSection ShellChangeLock;

namespace {

using win::ULONG;

using SHGetFileInfoFn = win::DWORD_PTR (*)(const win::WCHAR*, win::DWORD, win::SHFILEINFOW*, win::UINT, win::UINT);

// The shell's file information entry, looked up once.
SHGetFileInfoFn FileInfoEntry() {
  static const SHGetFileInfoFn fn =
      reinterpret_cast<SHGetFileInfoFn>(win::GetProcAddress(win::LoadLibraryW(u"shell32.dll"), "SHGetFileInfoW"));
  return fn;
}

int ItemSize(const ITEMIDLIST* P) {
  win::USHORT cb;
  std::memcpy(&cb, P, 2);
  return cb;
}

String StrRetToString(const ITEMIDLIST* PIDL, win::STRRET& S) {
  String r;
  switch (S.uType) {
    case win::STRRET_WSTR:
      if (S.pOleStr) r = S.pOleStr;
      win::SHFree(S.pOleStr);
      break;
    case win::STRRET_OFFSET: {
      // UTF-16 text at an offset inside the list, never read past the list's end.
      const int size = PidlByteSize(PIDL);
      const auto* base = reinterpret_cast<const std::uint8_t*>(PIDL);
      for (int at = int(S.uOffset); at + 1 < size; at += 2) {
        const char16_t c = char16_t(base[at] | base[at + 1] << 8);
        if (!c) break;
        r += c;
      }
      break;
    }
    default: r = rtl::AnsiToString(std::string(S.cStr, strnlen(S.cStr, sizeof S.cStr))); break;
  }
  return r;
}

String DisplayNameOf(const win::IShellFolderPtr& Folder, const ITEMIDLIST* PIDL, win::DWORD Flags) {
  win::STRRET s;
  s.pOleStr = nullptr;
  if (!win::SUCCEEDED(Folder->GetDisplayNameOf(PIDL, Flags, s))) return String();
  return StrRetToString(PIDL, s);
}

}  // namespace

// ---- Item ID lists -----------------------------------------------------------------------------------------------
void* ShellAllocZeroed(std::size_t Size) { return win::SHAlloc(Size); }

void ShellFreeMem(void* P) {
  if (P) win::SHFree(P);
}

PItemIDList PidlNextItem(const ITEMIDLIST* PIDL) {
  if (!PIDL || ItemSize(PIDL) == 0) return nullptr;
  return reinterpret_cast<PItemIDList>(const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(PIDL)) +
                                       ItemSize(PIDL));
}

int PidlByteSize(const ITEMIDLIST* PIDL) {
  if (!PIDL) return 0;
  int size = 0;
  for (const auto* p = reinterpret_cast<const std::uint8_t*>(PIDL); ItemSize(reinterpret_cast<const ITEMIDLIST*>(p));
       p += ItemSize(reinterpret_cast<const ITEMIDLIST*>(p)))
    size += ItemSize(reinterpret_cast<const ITEMIDLIST*>(p));
  return size + 2;
}

PItemIDList PidlDuplicate(const ITEMIDLIST* PIDL) {
  if (!PIDL) return nullptr;
  const int size = PidlByteSize(PIDL);
  void* p = ShellAllocZeroed(std::size_t(size));
  std::memcpy(p, PIDL, std::size_t(size));
  return static_cast<PItemIDList>(p);
}

PItemIDList PidlJoin(const ITEMIDLIST* First, const ITEMIDLIST* Second) {
  const int first = First ? PidlByteSize(First) - 2 : 0;
  const int second = Second ? PidlByteSize(Second) : 2;
  auto* p = static_cast<std::uint8_t*>(ShellAllocZeroed(std::size_t(first + second)));
  if (first > 0) std::memcpy(p, First, std::size_t(first));
  if (Second) std::memcpy(p + first, Second, std::size_t(second));
  return reinterpret_cast<PItemIDList>(p);
}

win::IShellFolderPtr GetDesktopShellFolder() {
  win::IShellFolderPtr folder;
  if (!win::SUCCEEDED(win::SHGetDesktopFolder(folder)) || !folder) throw EOleSysError(u"Unspecified error");
  return folder;
}

PItemIDList GetRootPidl() {
  PItemIDList p = nullptr;
  if (!win::SUCCEEDED(win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_DESKTOP, &p)) || !p)
    throw EOleSysError(u"Unspecified error");
  return p;
}

// ---- TacShellFolder ----------------------------------------------------------------------------------------------
TacShellFolder::TacShellFolder(TacShellFolder* AParent, win::IShellFolderPtr SF, const ITEMIDLIST* ID)
    : FDetails(new rtl::TStringList), FParent(AParent), FIShellFolder(std::move(SF)) {
  FPIDL = PidlDuplicate(ID);
  if (AParent) {
    FFullPIDL = PidlJoin(AParent->FFullPIDL, ID);
  } else {
    PItemIDList desktop = GetRootPidl();
    FFullPIDL = PidlJoin(desktop, ID);
    ShellFreeMem(desktop);
  }
  if (!FParent) FParent = DesktopShellFolder;
  // AParent itself counts, so that a folder stands one level below its parent: counting only AParent's own
  // ancestors would give the desktop wrapper and its children the same level 0.
  for (TacShellFolder* p = AParent; p; p = p->FParent) ++FLevel;
}

TacShellFolder::~TacShellFolder() {
  delete FDetails;
  ShellFreeMem(FPIDL);
  ShellFreeMem(FFullPIDL);
}

void TacShellFolder::LoadDetailInterface() {
  // The namespace's folders answer the detail questions themselves.
  if (FDetailInterface || !FIShellFolder) return;
  FIShellFolder2 = FIShellFolder;
  FDetailInterface = FIShellFolder2;
}

const win::IShellFolderPtr& TacShellFolder::ShellFolder2() {
  LoadDetailInterface();
  return FIShellFolder2;
}

ULONG TacShellFolder::Attributes(ULONG Asked) {
  if (!FIShellFolder) return 0;
  ULONG a = Asked;
  return win::SUCCEEDED(FIShellFolder->GetAttributesOf(FPIDL, a)) ? a : 0;
}

TacShellFolderCapabilities TacShellFolder::Capabilities() {
  using C = TacShellFolderCapability;
  const ULONG a = Attributes(win::SFGAO_CANCOPY | win::SFGAO_CANDELETE | win::SFGAO_CANLINK | win::SFGAO_CANMOVE |
                             win::SFGAO_CANRENAME | win::SFGAO_DROPTARGET | win::SFGAO_HASPROPSHEET);
  TacShellFolderCapabilities r;
  const std::pair<ULONG, C> bits[] = {
      {win::SFGAO_CANCOPY, C::fcCanCopy},          {win::SFGAO_CANDELETE, C::fcCanDelete},
      {win::SFGAO_CANLINK, C::fcCanLink},          {win::SFGAO_CANMOVE, C::fcCanMove},
      {win::SFGAO_CANRENAME, C::fcCanRename},      {win::SFGAO_DROPTARGET, C::fcDropTarget},
      {win::SFGAO_HASPROPSHEET, C::fcHasPropSheet}};
  for (const auto& [bit, c] : bits)
    if (a & bit) r.Include(c);
  return r;
}

TacShellFolderProperties TacShellFolder::Properties() {
  using P = TacShellFolderProperty;
  ULONG asked = win::SFGAO_GHOSTED | win::SFGAO_LINK | win::SFGAO_SHARE;
  if (ShellPropertiesExtended) asked |= win::SFGAO_READONLY | win::SFGAO_HIDDEN | win::SFGAO_ISSLOW;
  const ULONG a = Attributes(asked);
  TacShellFolderProperties r;
  if (a & win::SFGAO_GHOSTED) r.Include(P::fpCut);
  if (a & win::SFGAO_LINK) r.Include(P::fpIsLink);
  if (a & win::SFGAO_READONLY) r.Include(P::fpReadOnly);
  if (a & win::SFGAO_SHARE) r.Include(P::fpShared);
  const ULONG all = Attributes(0);
  if (all & win::SFGAO_FILESYSTEM) r.Include(P::fpFileSystem);
  if (all & win::SFGAO_FILESYSANCESTOR) r.Include(P::fpFileSystemAncestor);
  if (all & win::SFGAO_REMOVABLE) r.Include(P::fpRemovable);
  if (all & win::SFGAO_VALIDATE) r.Include(P::fpValidate);
  return r;
}

bool TacShellFolder::SubFolders() { return Attributes(win::SFGAO_HASSUBFOLDER) != 0; }

namespace {
bool IsZipName(const String& Name) { return rtl::AnsiLowerCase(rtl::ExtractFileExt(Name)) == u".zip"; }
}  // namespace

bool TacShellFolder::IsFolder(const String& Name, bool OpenZipFiles) {
  if (!OpenZipFiles && IsZipName(Name)) return false;
  return Attributes(win::SFGAO_FOLDER) != 0;
}

bool TacShellFolder::IsFile(const String& Name, bool OpenZipFiles) {
  if (!OpenZipFiles && IsZipName(Name)) return true;
  const ULONG a = Attributes(win::SFGAO_FILESYSTEM | win::SFGAO_FOLDER | win::SFGAO_LINK);
  return (a & win::SFGAO_FILESYSTEM) && !(a & (win::SFGAO_FOLDER | win::SFGAO_LINK));
}

bool TacShellFolder::IsFileFolder() {
  const ULONG a = Attributes(win::SFGAO_FILESYSTEM | win::SFGAO_FOLDER | win::SFGAO_LINK);
  return (a & win::SFGAO_FILESYSTEM) && (a & win::SFGAO_FOLDER) && !(a & win::SFGAO_LINK);
}

bool TacShellFolder::IsReadOnly() { return Attributes(win::SFGAO_READONLY) != 0; }

win::IShellFolderPtr TacShellFolder::ParenTacShellFolder() const {
  return FParent ? FParent->FIShellFolder : GetDesktopShellFolder();
}

String TacShellFolder::PathName() {
  return GetShellDisplayName(GetDesktopShellFolder(), FFullPIDL, win::SHGDN_FORPARSING, TacShowExtension::seSystem);
}

String TacShellFolder::DisplayName(TacShowExtension ShowExt) {
  if (!FIShellFolder) return u"?";
  return GetShellDisplayName(FIShellFolder, FPIDL, win::SHGDN_INFOLDER, ShowExt);
}

bool TacShellFolder::Rename(const String& NewName) {
  if (!Capabilities().Contains(TacShellFolderCapability::fcCanRename)) return false;
  PItemIDList renamed = nullptr;
  if (!win::SUCCEEDED(FIShellFolder->SetNameOf(FViewHandle, FPIDL, NewName.c_str(), win::SHGDN_NORMAL, &renamed)) ||
      !renamed)
    throw EacShellError(u"Rename to " + NewName + u" failed");
  ShellFreeMem(FPIDL);
  FPIDL = renamed;
  ShellFreeMem(FFullPIDL);
  FFullPIDL = FParent ? PidlJoin(FParent->FFullPIDL, FPIDL) : PidlDuplicate(FPIDL);
  return true;
}

int TacShellFolder::ImageIndex(bool LargeIcon) { return GetShellImageIndex(FFullPIDL, LargeIcon, false); }

bool TacShellFolder::ExecuteDefault() {
  win::SHELLEXECUTEINFOW info;
  info.fMask = win::SEE_MASK_INVOKEIDLIST;
  info.hwnd = forms::Application ? forms::Application->Handle() : nullptr;
  info.lpIDList = FFullPIDL;
  info.nShow = win::SW_SHOW;
  return win::ShellExecuteExW(&info) != 0;
}

void TacShellFolder::LoadColumnDetails(int ColumnCount) {
  FDetails->Clear();
  const win::IShellFolderPtr& folder = ShellFolder2();
  if (!folder) return;
  for (int column = 1; column < ColumnCount; ++column) {
    win::SHELLDETAILS d;
    d.str.pOleStr = nullptr;
    if (!win::SUCCEEDED(folder->GetDetailsOf(FPIDL, win::UINT(column), d))) break;
    FDetails->Add(StrRetToString(FPIDL, d.str));
  }
}

String TacShellFolder::GetDetails(int Index) {
  if (FDetails->Count() == 0) throw EacShellError(DisplayName() + u": Missing call to LoadColumnDetails");
  if (Index < 1 || Index > FDetails->Count()) return String();
  return FDetails->Strings(Index - 1);
}

// A line that exists, the last one too, is replaced; a line past the end is added after the others. Setting the last
// line by inserting before it would push the old value one column on, so every later column would read the wrong
// detail.
void TacShellFolder::SetDetails(int Index, const String& Value) {
  if (Index < 1) return;
  if (Index <= FDetails->Count())
    FDetails->SetStrings(Index - 1, Value);
  else
    FDetails->Insert(std::min(Index - 1, FDetails->Count()), Value);
}

// ---- Names and icons ---------------------------------------------------------------------------------------------
String GetShellDisplayName(const win::IShellFolderPtr& Folder, const ITEMIDLIST* PIDL, win::DWORD Flags,
                           TacShowExtension ShowExt) {
  if (!Folder) return u"parentfolder = nil";
  String r = DisplayNameOf(Folder, PIDL, Flags);
  if (r.size() > 1 && r[0] == u'?' && r[1] >= u'0' && r[1] <= u'9') std::erase(r, u'?');
  if (ShowExt != TacShowExtension::seSystem) {
    const String path = DisplayNameOf(Folder, PIDL, win::SHGDN_FORPARSING);
    if (!path.empty() && rtl::FileExists(path)) {
      const String ext = rtl::ExtractFileExt(path);
      if (ShowExt == TacShowExtension::seShow) {
        if (!ext.empty() && (r.size() < ext.size() || r.compare(r.size() - ext.size(), ext.size(), ext) != 0)) r += ext;
      } else {
        const String own = rtl::ExtractFileExt(r);
        if (!own.empty()) r.erase(r.size() - own.size());
      }
    }
  }
  if (r.starts_with(u"::{")) r = DisplayNameOf(Folder, PIDL, win::SHGDN_NORMAL);
  return r;
}

int GetShellImageIndex(const ITEMIDLIST* PIDL, bool Large, bool Open) {
  const SHGetFileInfoFn fn = FileInfoEntry();
  if (!fn) return 0;
  win::UINT flags = win::SHGFI_PIDL | win::SHGFI_SYSICONINDEX;
  if (Open) flags |= win::SHGFI_OPENICON;
  if (!Large) flags |= win::SHGFI_SMALLICON;
  win::SHFILEINFOW info;
  fn(reinterpret_cast<const win::WCHAR*>(PIDL), 0, &info, sizeof info, flags);
  return info.iIcon;
}

// ---- Change thread ---------------------------------------------------------------------------------------------

TacShellChangeThread::TacShellChangeThread(rtl::TThreadMethod ChangeEvent)
    : rtl::TThread(true),
      FWakeEvent(win::CreateEventW(nullptr, win::FALSE, win::FALSE, nullptr)),
      FChangeEvent(std::move(ChangeEvent)) {
  rtl::TCriticalSectionLock lock(ShellChangeLock);
  for (TacShellChangeThread*& slot : ShellChangeThreads)
    if (!slot) {
      slot = this;
      return;
    }
  ShellChangeThreads.push_back(this);
}

void TacShellChangeThread::BeforeDestruction() {
  Terminate();
  win::SetEvent(FWakeEvent);
  rtl::TThread::BeforeDestruction();
}

TacShellChangeThread::~TacShellChangeThread() {
  {
    rtl::TCriticalSectionLock lock(ShellChangeLock);
    for (TacShellChangeThread*& slot : ShellChangeThreads)
      if (slot == this) slot = nullptr;
  }
  for (win::HANDLE h : {FWaitHandle, FNextHandle})
    if (h && h != win::INVALID_HANDLE_VALUE) win::FindCloseChangeNotification(h);
  win::CloseHandle(FWakeEvent);
}

void TacShellChangeThread::SetDirectoryOptions(const String& Directory, bool WatchSubTree,
                                               win::DWORD NotifyOptionFlags) {
  rtl::TCriticalSectionLock lock(ShellChangeLock);
  FDirectory = Directory;
  FWatchSubTree = WatchSubTree;
  FNotifyOptionFlags = NotifyOptionFlags;
  // The new watch starts now, so no change made after this call is missed; the thread takes it over when woken
  // (closing the handle it waits on would end its wait with a failure instead).
  if (FNextHandle && FNextHandle != win::INVALID_HANDLE_VALUE) win::FindCloseChangeNotification(FNextHandle);
  FNextHandle = win::FindFirstChangeNotificationW(FDirectory.c_str(), FWatchSubTree, FNotifyOptionFlags);
  FWaitChanged = true;
  win::SetEvent(FWakeEvent);
}

bool TacShellChangeThread::TakeNextWatch() {
  rtl::TCriticalSectionLock lock(ShellChangeLock);
  if (!FWaitChanged) return true;
  if (FWaitHandle && FWaitHandle != win::INVALID_HANDLE_VALUE) win::FindCloseChangeNotification(FWaitHandle);
  FWaitHandle = FNextHandle;
  FNextHandle = nullptr;
  FWaitChanged = false;
  return FWaitHandle && FWaitHandle != win::INVALID_HANDLE_VALUE;
}

void TacShellChangeThread::Execute() {
  // A folder that cannot be watched ends the thread.
  if (!TakeNextWatch() || !FWaitHandle) return;
  while (!Terminated()) {
    const win::HANDLE handles[2] = {FWaitHandle, FWakeEvent};
    const win::DWORD r = win::WaitForMultipleObjects(2, handles, win::FALSE, win::INFINITE);
    if (r == win::WAIT_OBJECT_0) {
      // The watch is armed again before the event: a change made while the main thread runs the event (which
      // usually reads the folder again) then wakes the thread once more instead of being missed.
      win::FindNextChangeNotification(FWaitHandle);
      if (FChangeEvent && !Terminated()) Synchronize(FChangeEvent);
    } else if (r != win::WAIT_OBJECT_0 + 1) {
      break;
    }
    if (!Terminated() && !TakeNextWatch()) break;
  }
}

// ---- Start-up ----------------------------------------------------------------------------------------------------
void CreateDesktopFolder() {
  PItemIDList desktop = nullptr;
  if (!win::SUCCEEDED(win::SHGetSpecialFolderLocation(nullptr, win::CSIDL_DESKTOP, &desktop)) || !desktop) return;
  win::IShellFolderPtr folder;
  if (win::SUCCEEDED(win::SHGetDesktopFolder(folder)) && folder)
    DesktopShellFolder = new TacShellFolder(nullptr, folder, desktop);
  ShellFreeMem(desktop);
}

void CreateSysImageList() {
  const SHGetFileInfoFn fn = FileInfoEntry();
  if (!fn || SysImageList) return;
  win::SHFILEINFOW info;
  // The root of the file system stands where the system drive's root would.
  const auto handle = reinterpret_cast<win::HIMAGELIST>(
      fn(u"/", 0, &info, sizeof info, win::SHGFI_SYSICONINDEX | win::SHGFI_SMALLICON));
  if (!handle) return;
  SysImageList = new TsAlphaImageList(nullptr);
  SysImageList->SetShareImages(true);  // the system list outlives this one
  SysImageList->SetHandle(handle);
  SysImageList->AcEndUpdate(false);
  SysImageList->SetBkColor(forms::clNone);
}

// Deliberate: the shell namespace here is served without OLE, so nothing is initialised for it on the GUI thread.
void StartShellControls() {
  if (!DesktopShellFolder) CreateDesktopFolder();
  CreateSysImageList();
}

void StopShellControls() {
  std::vector<TacShellChangeThread*> left;
  {
    rtl::TCriticalSectionLock lock(ShellChangeLock);
    left = ShellChangeThreads;
  }
  for (TacShellChangeThread* t : left)
    if (t) t->Free();
  ShellChangeThreads.clear();
  delete DesktopShellFolder;
  DesktopShellFolder = nullptr;
  delete SysImageList;
  SysImageList = nullptr;
}

void RegisterShellControlsUnit() { RegisterSkinUnit(supShellControls, StartShellControls, StopShellControls); }

}  // namespace skin
