#pragma once
// The clipboard and the global memory blocks it exchanges. Text (CF_UNICODETEXT) is shared with other programs
// through the display; other formats stay inside the process.
#include <cstddef>

#include "platform/rtl/wintypes.h"

namespace win {

using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40, GHND = 0x42;
constexpr UINT CF_TEXT = 1, CF_UNICODETEXT = 13;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
std::size_t GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // nullptr on success, the handle when it is not a block

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard owns the block from now on (the caller must not free it).
HANDLE SetClipboardData(UINT format, HANDLE mem);
// The block belongs to the clipboard; valid until the clipboard is emptied or closed.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

}  // namespace win
