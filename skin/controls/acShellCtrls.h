#pragma once
// The wrapper of one item of the shell namespace that the library's shell controls browse (folder trees, lists,
// path dialogs), the item ID list routines it is built on, and the system small-icon image list shared as an alpha
// image list. At start-up the desktop wrapper and the shared image list are made.
#include <vector>

#include "platform/forms/sets.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/threads.h"
#include "platform/win/shell.h"
#include "skin/paint/sConst.h"

namespace skin {

class TsAlphaImageList;

using win::ITEMIDLIST;
using win::PItemIDList;

// Item ID lists live in shell memory: every routine that returns one hands it to the caller (ShellFreeMem).
void* ShellAllocZeroed(std::size_t Size);
void ShellFreeMem(void* P);
// The item after the first one of the list, nil at the terminator or for nil.
PItemIDList PidlNextItem(const ITEMIDLIST* PIDL);
// Total bytes including the 2-byte terminator; 0 for nil.
int PidlByteSize(const ITEMIDLIST* PIDL);
PItemIDList PidlDuplicate(const ITEMIDLIST* PIDL);
// The first list without its terminator, then the whole second list; a nil list contributes nothing.
PItemIDList PidlJoin(const ITEMIDLIST* First, const ITEMIDLIST* Second);
win::IShellFolderPtr GetDesktopShellFolder();
// The desktop's item list. Failing shell calls here raise EOleSysError.
PItemIDList GetRootPidl();

using rtl::Exception;
LTR_EXCEPTION_CLASS(EOleSysError, Exception);
LTR_EXCEPTION_CLASS(EacShellError, Exception);

enum class TacShellFolderCapability {
  fcCanCopy,
  fcCanDelete,
  fcCanLink,
  fcCanMove,
  fcCanRename,
  fcDropTarget,
  fcHasPropSheet
};
using TacShellFolderCapabilities = forms::TSet<TacShellFolderCapability>;
enum class TacShellFolderProperty {
  fpCut,
  fpIsLink,
  fpReadOnly,
  fpShared,
  fpFileSystem,
  fpFileSystemAncestor,
  fpRemovable,
  fpValidate
};
using TacShellFolderProperties = forms::TSet<TacShellFolderProperty>;
enum class TacShowExtension { seSystem, seShow, seHide };

class TacShellFolder : public rtl::TObject {
 public:
  // ID is relative to AParent (nil: to the desktop); SF is the folder the item lives in.
  TacShellFolder(TacShellFolder* AParent, win::IShellFolderPtr SF, const ITEMIDLIST* ID);
  ~TacShellFolder() override;

  const ITEMIDLIST* AbsoluteID() const { return FFullPIDL; }
  const ITEMIDLIST* RelativeID() const { return FPIDL; }
  int Level() const { return FLevel; }
  TacShellFolder* Parent() const { return FParent; }
  rtl::TStrings* Details() const { return FDetails; }
  const win::IShellFolderPtr& ShellFolder() const { return FIShellFolder; }
  const win::IShellFolderPtr& ShellFolder2();
  win::HWND ViewHandle() const { return FViewHandle; }
  void SetViewHandle(win::HWND Value) { FViewHandle = Value; }

  TacShellFolderCapabilities Capabilities();
  TacShellFolderProperties Properties();
  bool SubFolders();
  // A ".zip" name is no folder (and is a file) at once unless OpenZipFiles.
  bool IsFolder(const String& Name = String(), bool OpenZipFiles = true);
  bool IsFile(const String& Name = String(), bool OpenZipFiles = true);
  bool IsFileFolder();
  bool IsReadOnly();
  win::IShellFolderPtr ParenTacShellFolder() const;
  String PathName();
  String DisplayName(TacShowExtension ShowExt = TacShowExtension::seSystem);
  // False without the rename capability; raises EacShellError "Rename to %s failed" when the shell refuses.
  bool Rename(const String& NewName);
  int ImageIndex(bool LargeIcon);
  // Opens the item with the desktop's default program; false when it cannot be started.
  bool ExecuteDefault();
  // Details := the item's texts of the detail columns 1 .. ColumnCount - 1 (column 0 is the name), as many as the
  // folder has.
  void LoadColumnDetails(int ColumnCount);
  // Column texts of the item (1-based); reading before any were loaded raises EacShellError.
  String GetDetails(int Index);
  void SetDetails(int Index, const String& Value);

 private:
  win::ULONG Attributes(win::ULONG Asked);
  void LoadDetailInterface();

  PItemIDList FPIDL = nullptr;      // owned
  PItemIDList FFullPIDL = nullptr;  // owned
  int FLevel = 0;
  rtl::TStrings* FDetails;
  win::HWND FViewHandle = nullptr;
  TacShellFolder* FParent = nullptr;
  win::IShellFolderPtr FIShellFolder, FIShellFolder2, FDetailInterface;
};

// The folder's display name of PIDL with the extension shown or hidden as asked; "parentfolder = nil" without a
// folder, so that a list shows where an item lost its folder.
String GetShellDisplayName(const win::IShellFolderPtr& Folder, const ITEMIDLIST* PIDL, win::DWORD Flags,
                           TacShowExtension ShowExt);
// The system image list index of an absolute item list; 0 without the shell's file information entry.
int GetShellImageIndex(const ITEMIDLIST* PIDL, bool Large, bool Open);

// Watches a folder and calls ChangeEvent on the main thread for every batch of changes. Made suspended; the folder
// is given with SetDirectoryOptions before Start, and may be changed while it runs: the thread then watches the new
// folder. Free it with Free(), which wakes and ends the thread first.
class TacShellChangeThread : public rtl::TThread {
 public:
  explicit TacShellChangeThread(rtl::TThreadMethod ChangeEvent);
  ~TacShellChangeThread() override;
  void SetDirectoryOptions(const String& Directory, bool WatchSubTree, win::DWORD NotifyOptionFlags);

 protected:
  void Execute() override;
  void BeforeDestruction() override;

 private:
  bool TakeNextWatch();  // false when the folder given last cannot be watched

  win::HANDLE FWakeEvent;  // set to make the thread look at its settings or its end
  win::HANDLE FWaitHandle = nullptr;
  win::HANDLE FNextHandle = nullptr;  // the watch of the settings given last, until the thread takes it
  rtl::TThreadMethod FChangeEvent;
  String FDirectory;
  bool FWatchSubTree = false;
  bool FWaitChanged = false;
  win::DWORD FNotifyOptionFlags = 0;
};

// The running change threads (nil entries are free slots) and the lock of their settings.
extern std::vector<TacShellChangeThread*> ShellChangeThreads;
extern rtl::TCriticalSection ShellChangeLock;

extern TacShellFolder* DesktopShellFolder;
extern TsAlphaImageList* SysImageList;  // shares the system's list, never destroys it
extern bool ShellPropertiesExtended;
void CreateDesktopFolder();
void CreateSysImageList();
void StartShellControls();
void StopShellControls();

}  // namespace skin
