#pragma once
// The window manager's own interface for the layers above it and for tests: the message trace, file
// descriptors watched by the event loop, the module table of optional entry points, the non-client painter
// hook, the beep recorder and the handler for exceptions that escape a window procedure.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/wintypes.h"

namespace win {

using FARPROC = void (*)();

namespace trace {
enum class Kind { Sent, Posted };
struct Entry {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  Kind kind = Kind::Sent;
  int depth = 0;  // nesting of window procedure calls on the receiving thread (1 = outermost)
};
void Enable(bool on);
bool Enabled();
void Clear();
std::vector<Entry> Take();  // returns and clears what was recorded, in call order across all threads
}  // namespace trace

// File descriptors served by the calling thread's wait (sockets, serial ports, pipes). The callback runs on
// that thread inside whichever message wait is active, with the poll() revents.
using FdCallback = std::function<void(int fd, short revents)>;
int WatchFd(int fd, short events, FdCallback callback);
void UnwatchFd(int watchId);
// Changes the events a watch of the calling thread waits for, keeping its callback; with none it waits for nothing
// (not even an error or a hang-up) until given some again.
void ChangeFdWatch(int watchId, short events);
// Tells the calling thread's queue that a call it made may have made one of its watched descriptors ready (bytes
// sent to a socket whose other end it watches): it looks at them before handing out its next posted message.
void DescriptorsMayBeReady();
// A kernel handle that is signalled while fd polls readable: usable in MsgWaitForMultipleObjects and the kernel
// waits; released with CloseHandle.
HANDLE FdWaitHandle(int fd);

// Optional entry points: other layers register what they provide by library and name. GetProcAddress returns
// them; an unregistered name of a built-in library is nullptr; other libraries go to dlopen.
void RegisterEntryPoint(const std::string& library, const std::string& name, FARPROC fn);

// Non-client painting of the standard look. DefWindowProc's WM_NCPAINT calls the installed painter with the
// window, the window DC and the update region (1 = whole frame); without one it paints nothing.
using NonClientPainter = std::function<void(HWND hwnd, HDC windowDc, HRGN update)>;
void SetNonClientPainter(NonClientPainter painter);

// The next layer's part of DefWindowProc (non-client mouse, the move and size loops, the system menu, keyboard
// menus): called first for every message DefWindowProc gets; returning true with *result answers the message.
using DefWindowProcExtension = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT* result)>;
void SetDefWindowProcExtension(DefWindowProcExtension extension);

// MessageBeep calls: recorded for tests (nullptr restores the default, which does nothing audible).
void SetBeepHook(std::function<void(UINT type)> hook);

// The display surface of a top-level window (0 for a child or a window without one), for tests that read what the
// display was given (the constant alpha of a layered window, its image).
std::uint64_t DisplaySurfaceOf(HWND hwnd);
// The size of the image a top-level window holds for the display (0 x 0: none, as for a window never shown), for
// tests and for the account of memory.
SIZE ImageSizeOf(HWND hwnd);
// The bytes a top-level holds to present its image, beside the image: where it is blended here (layered, no
// compositing manager) the blended image and the screen kept beneath it, and the display's copy of an image it
// cannot read in place. None for an opaque window whose image the display reads where it is.
std::size_t PresentingBytesOf(HWND hwnd);

// Makes the memory of a hidden top-level's image ready ahead of its first showing, normal or maximised with the
// standard limits, while the program does other work: showing it then takes that memory if it comes on the screen
// with that size.
void PrepareImage(HWND hwnd, bool maximized);

// The rectangle (screen coordinates) the desktop's panel published for a top-level window's taskbar button; FALSE
// while no panel published one.
BOOL GetTaskbarButtonGeometry(HWND hwnd, RECT* rect);

// The next count SetTimer calls fail (ERROR_NOT_ENOUGH_QUOTA), to test "no more timers" paths.
void SetTimerFailures(int count);

// Exceptions escaping a window procedure are caught at dispatch and handed here (default: ignored).
void SetDispatchExceptionHandler(std::function<void(std::exception_ptr)> handler);

}  // namespace win
