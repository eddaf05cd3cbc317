// System information: the metrics table, system parameters, monitors, version, cursors, the beep and the module
// table of optional entry points.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "platform/display/display.h"
#include "platform/gdi/gdiplus.h"
#include "platform/gdi/image_file.h"
#include "platform/rtl/charcase.h"
#include "platform/rtl/resources.h"
#include "platform/win/dwmapi.h"
#include "platform/win/internal.h"
#include "platform/win/locale.h"
#include "platform/win/shell.h"

namespace win::detail {
namespace {

// The classic frame at 96 PPI. Screen-dependent entries are computed.
int TableMetric(int index) {
  switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    // Small captions (tool windows; dialogs in a skin) are as tall as normal ones, as on the system the stand-in
    // reports itself to be.
    case SM_CYCAPTION:
    case SM_CYSMCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    // The check box of the button class and of menus.
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 19;
    case SM_CXSIZE: return 36;
    case SM_CYSIZE: return 22;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 22;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 39;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 28;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON: return 0;
  }
  return -1;
}

bool ScalesWithDpi(int index) {
  return index != SM_CMOUSEBUTTONS && index != SM_MOUSEWHEELPRESENT && index != SM_CMONITORS && index != SM_SWAPBUTTON;
}

std::mutex gSysMu;
bool gClientAnimation = true;
int gMinAnimate = 0;
RECT gWorkOverride{};
bool gHasWorkOverride = false;
HCURSOR gCursor = nullptr;
std::function<void(UINT)> gBeepHook;

const HMONITOR kMonitor = reinterpret_cast<HMONITOR>(0x10001);

LOGFONTW SystemFont(bool bold) {
  LOGFONTW lf;
  lf.lfHeight = -11;
  lf.lfWeight = bold ? 700 : 400;
  lf.lfCharSet = 1;
  const char16_t face[] = u"Tahoma";
  std::memcpy(lf.lfFaceName, face, sizeof face);
  return lf;
}

// ---- module table ----
const char* const kBuiltinLibraries[] = {"user32",   "gdi32",   "kernel32", "msimg32", "gdiplus", "dwmapi", "uxtheme",
                                         "comctl32", "shell32", "advapi32", "wsock32", "ws2_32",  "wship6", "wintrust",
                                         "comdlg32", "colorui", "compstui", "inetres", "shcore"};

// The string tables of the built-in libraries, for LoadStringW: the system texts of the workstation's language.
struct StringEntry {
  const char* library;
  UINT id;
  const char16_t* text;
};
const StringEntry kStringTable[] = {
    {"user32", 800, u"ОК"},
    {"user32", 801, u"Отмена"},
    {"user32", 802, u"&Прервать"},
    {"user32", 803, u"П&овторить"},
    {"user32", 804, u"Пр&опустить"},
    {"user32", 805, u"&Да"},
    {"user32", 806, u"&Нет"},
    {"user32", 807, u"&Закрыть"},
    {"user32", 808, u"&Справка"},
    {"user32", 809, u"&Повторить"},
    {"user32", 810, u"&Продолжить"},
    {"user32", 905, u"Закрыть"},
    {"colorui", 1810, u"Добавить в набор"},
    {"shell32", 4151, u"Определить цвет"},
    {"shell32", 16514, u"Десятичный"},
    {"shell32", 31153, u"Дополнительные цвета"},
    {"shell32", 33015, u"Корень"},
    {"comctl32", 32768, u"Размер"},
    {"comctl32", 32784, u"Переместить"},
    {"comctl32", 32800, u"Свернуть"},
    {"comctl32", 32816, u"Развернуть"},
    {"comctl32", 33056, u"Восстановить"},
    {"comdlg32", 436, u"Открытие файла"},
    {"comdlg32", 439, u"Выбор папки"},
    {"comdlg32", 1042, u"Зеленый"},
    {"comdlg32", 1049, u"Красный"},
    {"comdlg32", 1052, u"Синий"},
    {"compstui", 64744, u"Цвет"},
    {"inetres", 1175, u"Шрифт"},
    {"inetres", 5273, u"Цвет шрифта"},
};

struct Modules {
  std::mutex mu;
  std::map<std::string, std::map<std::string, FARPROC>> entries;  // library -> name -> entry
  std::map<std::string, int> builtinIndex;
};
Modules& Mods() {
  static auto* m = new Modules;
  return *m;
}

std::string ToUtf8(LPCWSTR s, bool lower = false) {
  std::string out;
  for (; s && *s; ++s) {
    char16_t c = *s;
    if (c < 0x80)
      out.push_back(static_cast<char>(lower && c >= 'A' && c <= 'Z' ? c + 32 : c));
    else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// "C:\Windows\System32\USER32.DLL" -> "user32"; empty when it is not a built-in library.
std::string BuiltinName(const std::string& lowered) {
  std::string base =
      lowered.substr(lowered.find_last_of("\\/") == std::string::npos ? 0 : lowered.find_last_of("\\/") + 1);
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0) base.resize(base.size() - 4);
  for (const char* b : kBuiltinLibraries)
    if (base == b) return base;
  return {};
}

// Built-in module handles are small odd numbers that no dlopen handle (a pointer) can be.
HMODULE BuiltinHandle(const std::string& name) {
  for (std::size_t i = 0; i < std::size(kBuiltinLibraries); ++i)
    if (name == kBuiltinLibraries[i]) return reinterpret_cast<HMODULE>(0x1001 + 2 * i);
  return nullptr;
}
const char* BuiltinFromHandle(HMODULE h) {
  auto v = reinterpret_cast<UINT_PTR>(h);
  if (v < 0x1001 || v >= 0x1001 + 2 * std::size(kBuiltinLibraries) || !(v & 1)) return nullptr;
  return kBuiltinLibraries[(v - 0x1001) / 2];
}
const HMODULE kMainModule = reinterpret_cast<HMODULE>(rtl::kHInstanceValue);

void RegisterOwnEntries() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The painting library's optional entry points (GDI+ subset, GradientFill).
    for (const ExportedEntry& e : GdiExportedEntries())
      RegisterEntryPoint(std::string(e.library), std::string(e.name), reinterpret_cast<FARPROC>(e.entry));
    RegisterEntryPoint("user32", "SetLayeredWindowAttributes", reinterpret_cast<FARPROC>(&SetLayeredWindowAttributes));
    RegisterEntryPoint("user32", "GetLayeredWindowAttributes", reinterpret_cast<FARPROC>(&GetLayeredWindowAttributes));
    RegisterEntryPoint("user32", "UpdateLayeredWindow", reinterpret_cast<FARPROC>(&UpdateLayeredWindow));
    RegisterEntryPoint("user32", "GetSystemMetricsForDpi", reinterpret_cast<FARPROC>(&GetSystemMetricsForDpi));
    RegisterEntryPoint("user32", "TrackMouseEvent", reinterpret_cast<FARPROC>(&TrackMouseEvent));
    RegisterEntryPoint("dwmapi", "DwmIsCompositionEnabled", reinterpret_cast<FARPROC>(&DwmIsCompositionEnabled));
    RegisterEntryPoint("dwmapi", "DwmSetWindowAttribute", reinterpret_cast<FARPROC>(&DwmSetWindowAttribute));
    RegisterEntryPoint("user32", "MonitorFromWindow", reinterpret_cast<FARPROC>(&MonitorFromWindow));
    RegisterEntryPoint("user32", "MonitorFromPoint", reinterpret_cast<FARPROC>(&MonitorFromPoint));
    RegisterEntryPoint("user32", "GetMonitorInfoW", reinterpret_cast<FARPROC>(&GetMonitorInfoW));
    RegisterEntryPoint("shcore", "GetDpiForMonitor", reinterpret_cast<FARPROC>(&GetDpiForMonitor));
    RegisterEntryPoint("gdi32", "SetLayout", reinterpret_cast<FARPROC>(&SetLayout));
    RegisterEntryPoint("gdi32", "GetLayout", reinterpret_cast<FARPROC>(&GetLayout));
    RegisterEntryPoint("shell32", "SHGetFileInfoW", reinterpret_cast<FARPROC>(&SHGetFileInfoW));
    RegisterEntryPoint("kernel32", "IsDebuggerPresent", reinterpret_cast<FARPROC>(&IsDebuggerPresent));
  });
}

}  // namespace

RECT WorkArea() {
  std::lock_guard lk(gSysMu);
  return gHasWorkOverride ? gWorkOverride : display::Current().WorkArea();
}

}  // namespace win::detail

namespace win {
using namespace detail;

namespace {
// An entry of the table for a density: the platform draws frames, captions and bars of a program that follows the
// desktop's density at that density, so a caption keeps room for the caption font drawn at it.
int TableMetricForDpi(int index, UINT dpi) {
  const int v = TableMetric(index);
  if (v < 0) return 0;
  if (dpi == 0 || dpi == 96 || !ScalesWithDpi(index)) return v;
  return gdi::AtPpi(v, static_cast<int>(dpi));
}
UINT ScreenDpi() { return static_cast<UINT>(gdi::Ppi()); }
}  // namespace

namespace {
// The languages written from right to left: Arabic, Hebrew, Persian, Urdu, Yiddish, Pashto, Sindhi, Uyghur, Dhivehi,
// Syriac and Central Kurdish.
bool MiddleEastLocale() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) {
      locale = v;
      break;
    }
  if (!locale) return false;
  const std::string lang(locale, std::strcspn(locale, "_.@"));
  for (const char* rtl : {"ar", "he", "iw", "fa", "ur", "yi", "ps", "sd", "ug", "dv", "syr", "ckb"})
    if (lang == rtl) return true;
  return false;
}
}  // namespace

int GetSystemMetrics(int index) {
  if (index == SM_MIDEASTENABLED) return MiddleEastLocale() ? 1 : 0;
  auto& d = display::Current();
  SIZE scr = d.ScreenSize();
  RECT work = WorkArea();
  const UINT dpi = ScreenDpi();
  auto m = [dpi](int i) { return TableMetricForDpi(i, dpi); };
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return scr.cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return scr.cy;
    case SM_CYFULLSCREEN: return work.bottom - work.top - m(SM_CYCAPTION);
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXMAXTRACK: return scr.cx + 2 * (m(SM_CXFRAME) + m(SM_CXPADDEDBORDER)) + 10;
    case SM_CYMAXTRACK: return scr.cy + 2 * (m(SM_CYFRAME) + m(SM_CXPADDEDBORDER)) + 10;
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * (m(SM_CXFRAME) + m(SM_CXPADDEDBORDER));
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * (m(SM_CYFRAME) + m(SM_CXPADDEDBORDER));
  }
  return m(index);
}

// The screen's measures do not depend on the density asked; the table's entries are those of that density.
int GetSystemMetricsForDpi(int index, UINT dpi) {
  if (TableMetric(index) < 0) return GetSystemMetrics(index);
  return TableMetricForDpi(index, dpi == 0 ? ScreenDpi() : dpi);
}

BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni) {
  if (action == SPI_SETWORKAREA) {
    {
      std::lock_guard lk(gSysMu);
      gHasWorkOverride = data != nullptr;
      if (data) gWorkOverride = *static_cast<RECT*>(data);
    }
    if (winIni & 2)  // SPIF_SENDCHANGE
      SendMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    return TRUE;
  }
  std::lock_guard lk(gSysMu);
  auto setBool = [&](BOOL v) {
    if (!data) return FALSE;
    *static_cast<BOOL*>(data) = v;
    return TRUE;
  };
  switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSW*>(data);
      if (!m || m->cbSize < sizeof(NONCLIENTMETRICSW) - sizeof(int)) return FALSE;
      m->iBorderWidth = 1;
      m->iScrollWidth = TableMetric(SM_CXVSCROLL);
      m->iScrollHeight = TableMetric(SM_CYHSCROLL);
      m->iCaptionWidth = TableMetric(SM_CXSIZE);
      m->iCaptionHeight = TableMetric(SM_CYSIZE);
      m->lfCaptionFont = SystemFont(true);
      m->iSmCaptionWidth = TableMetric(SM_CXSMSIZE);
      m->iSmCaptionHeight = TableMetric(SM_CYSMSIZE);
      m->lfSmCaptionFont = SystemFont(true);
      m->iMenuWidth = TableMetric(SM_CXMENUSIZE);
      m->iMenuHeight = TableMetric(SM_CYMENUSIZE);
      m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = SystemFont(false);
      if (m->cbSize >= sizeof(NONCLIENTMETRICSW)) m->iPaddedBorderWidth = TableMetric(SM_CXPADDEDBORDER);
      return TRUE;
    }
    case SPI_GETWORKAREA:
      if (!data) return FALSE;
      *static_cast<RECT*>(data) = gHasWorkOverride ? gWorkOverride : display::Current().WorkArea();  // lock held
      return TRUE;
    case SPI_GETANIMATION: {
      auto* ai = static_cast<UINT*>(data);  // ANIMATIONINFO {cbSize, iMinAnimate}
      if (!ai) return FALSE;
      ai[1] = static_cast<UINT>(gMinAnimate);
      return TRUE;
    }
    case SPI_SETANIMATION: {
      auto* ai = static_cast<UINT*>(data);
      if (!ai) return FALSE;
      gMinAnimate = static_cast<int>(ai[1]);
      return TRUE;
    }
    case SPI_GETCLIENTAREAANIMATION: return setBool(gClientAnimation);
    case SPI_GETDROPSHADOW:
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETUIEFFECTS:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETHOTTRACKING:
    case SPI_GETSNAPTODEFBUTTON: return setBool(TRUE);
    case SPI_GETKEYBOARDCUES:
    case SPI_GETFLATMENU:
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETMENUFADE:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETCURSORSHADOW: return setBool(FALSE);
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETBORDER:
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT:
    case SPI_GETMENUSHOWDELAY:
    case SPI_GETMOUSEHOVERTIME: {
      if (!data) return FALSE;
      UINT v = action == SPI_GETWHEELSCROLLLINES                                   ? 3
               : action == SPI_GETMENUSHOWDELAY || action == SPI_GETMOUSEHOVERTIME ? 400
                                                                                   : 1;
      *static_cast<UINT*>(data) = v;
      return TRUE;
    }
  }
  (void)param;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  SIZE s = display::Current().ScreenSize();
  if (pt.x >= 0 && pt.y >= 0 && pt.x < s.cx && pt.y < s.cy) return kMonitor;
  return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
}

HMONITOR MonitorFromRect(const RECT* rc, DWORD flags) {
  if (!rc) return nullptr;
  SIZE s = display::Current().ScreenSize();
  if (!Empty(Intersect(*rc, RECT{0, 0, s.cx, s.cy}))) return kMonitor;
  return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
  if (IsIconic(hwnd)) return kMonitor;
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  if (monitor != kMonitor || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  SIZE s = display::Current().ScreenSize();
  info->rcMonitor = {0, 0, s.cx, s.cy};
  info->rcWork = WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  if (info->cbSize >= sizeof(MONITORINFO) + 32 * sizeof(WCHAR)) {  // MONITORINFOEXW: the device name follows
    const char16_t name[] = u"\\\\.\\DISPLAY1";
    std::memcpy(reinterpret_cast<char*>(info) + sizeof(MONITORINFO), name, sizeof name);
  }
  return TRUE;
}

long GetDpiForMonitor(HMONITOR monitor, int kind, UINT* dpiX, UINT* dpiY) {
  constexpr long kInvalidArg = static_cast<long>(0x80070057);
  if (monitor != kMonitor || kind < 0 || kind > 2 || !dpiX || !dpiY) return kInvalidArg;
  *dpiX = *dpiY = ScreenDpi();
  return 0;
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 19045;
  info->dwPlatformId = 2;  // VER_PLATFORM_WIN32_NT
  info->szCSDVersion[0] = 0;
  return TRUE;
}

BOOL IsDebuggerPresent() {
  // The kernel names the tracer of the process (a debugger, strace) in its status; 0 when none is attached.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::strtol(line.c_str() + 10, nullptr, 10) != 0 ? TRUE : FALSE;
  return FALSE;
}

// ---- Cursors and the beep -----------------------------------------------------------------------------------------

namespace {

// The program's own cursors: cursor files compiled in as resources of the main module, loaded once by name.
struct ProgramCursor {
  HCURSOR handle;
  display::CursorImage picture;
  int id;                                 // the display's number for it
  display::Backend* definedOn = nullptr;  // the back end that has its picture
};
std::map<std::u16string, ProgramCursor>& ProgramCursors() {
  static auto* cursors = new std::map<std::u16string, ProgramCursor>;
  return *cursors;
}

// The cursor's pixels as B G R A rows top-down; a cursor without alpha takes its opacity from the mask.
std::optional<display::CursorImage> CursorPicture(HCURSOR cursor) {
  ICONINFO info;
  if (!GetIconInfo(cursor, &info)) return std::nullopt;
  auto rows = [](HBITMAP bmp, int& w, int& h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    GetDIBits(nullptr, bmp, 0, 0, nullptr, &bi, DIB_RGB_COLORS);
    w = bi.bmiHeader.biWidth, h = std::abs(bi.bmiHeader.biHeight);
    bi.bmiHeader.biHeight = -h, bi.bmiHeader.biBitCount = 32, bi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    if (w > 0 && h > 0) GetDIBits(nullptr, bmp, 0, h, px.data(), &bi, DIB_RGB_COLORS);
    return px;
  };
  int mw = 0, mh = 0, cw = 0, ch = 0;
  const std::vector<std::uint8_t> mask = rows(info.hbmMask, mw, mh);
  display::CursorImage p;
  if (info.hbmColor) {
    p.pixels = rows(info.hbmColor, cw, ch);
    p.width = cw, p.height = ch;
    bool alpha = false;
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) alpha |= p.pixels[i] != 0;
    if (!alpha)  // a white AND-mask pixel leaves the screen as it is
      for (std::size_t i = 0; i + 3 < p.pixels.size() && i < mask.size(); i += 4) p.pixels[i + 3] = mask[i] ? 0 : 255;
  } else {
    // Monochrome: the AND mask above the XOR picture; what the screen would show inverted stays see-through.
    p.width = mw, p.height = mh / 2;
    p.pixels.assign(std::size_t(p.width) * p.height * 4, 0);
    const std::size_t half = std::size_t(p.width) * p.height * 4;
    for (std::size_t i = 0; i < half; i += 4)
      if (!mask[i]) std::fill_n(p.pixels.begin() + i, 4, mask[half + i] ? 255 : 0), p.pixels[i + 3] = 255;
  }
  p.hotX = static_cast<int>(info.xHotspot), p.hotY = static_cast<int>(info.yHotspot);
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (p.width <= 0 || p.height <= 0) return std::nullopt;
  return p;
}

// The display's number for a cursor handle (0, the arrow, for one it does not know), its picture given to the
// back end in use first when that has not seen it.
int DisplayCursorId(HCURSOR cursor) {
  auto v = reinterpret_cast<UINT_PTR>(cursor);
  if (v > 0x70000 && v <= 0x70000 + IDC_HELP) return static_cast<int>(v - 0x70000);
  if (!cursor) return 0;
  display::Backend& backend = display::Current();
  std::lock_guard lk(gSysMu);
  for (auto& [name, c] : ProgramCursors()) {
    if (c.handle != cursor) continue;
    if (c.definedOn != &backend) {
      backend.DefineCursor(c.id, c.picture);
      c.definedOn = &backend;
    }
    return c.id;
  }
  return 0;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE inst, LPCWSTR name) {
  if (!IS_INTRESOURCE(name)) {
    // A program cursor: a cursor file among the main module's resources, names compared without regard to case.
    if (inst != kMainModule || !name) return nullptr;
    std::u16string key(name);
    for (char16_t& c : key) c = rtl::AsciiUpper(c);
    {
      std::lock_guard lk(gSysMu);
      if (auto it = ProgramCursors().find(key); it != ProgramCursors().end()) return it->second.handle;
    }
    HRSRC res = FindResourceW(inst, name, RT_RCDATA);
    if (!res) return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(inst, res)));
    HICON cursor = bytes ? gdi::ReadIco(std::span(bytes, SizeofResource(inst, res))) : nullptr;
    ICONINFO info;
    const bool isCursor = cursor && GetIconInfo(cursor, &info) && !info.fIcon;
    if (cursor && isCursor) {
      DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
    }
    std::optional<display::CursorImage> picture = isCursor ? CursorPicture(cursor) : std::nullopt;
    if (!picture) {
      if (cursor) DestroyIcon(cursor);
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    std::lock_guard lk(gSysMu);
    auto& all = ProgramCursors();
    const int id = display::kFirstProgramCursor + static_cast<int>(all.size());
    return all.emplace(key, ProgramCursor{cursor, std::move(*picture), id}).first->second.handle;
  }
  if (inst) return nullptr;
  auto id = reinterpret_cast<UINT_PTR>(name);
  if (id < IDC_ARROW || id > IDC_HELP) return nullptr;
  return reinterpret_cast<HCURSOR>(0x70000 + id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard lk(gSysMu);
    old = gCursor;
    gCursor = cursor;
  }
  if (old != cursor) display::Current().SetCursorShape(DisplayCursorId(cursor));
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard lk(gSysMu);
  return gCursor;
}

BOOL MessageBeep(UINT type) {
  std::function<void(UINT)> hook;
  {
    std::lock_guard lk(gSysMu);
    hook = gBeepHook;
  }
  if (hook)
    hook(type);
  else
    display::Current().Bell();
  return TRUE;
}

void SetBeepHook(std::function<void(UINT type)> hook) {
  std::lock_guard lk(gSysMu);
  gBeepHook = std::move(hook);
}

// ---- Module table -------------------------------------------------------------------------------------------------

void RegisterEntryPoint(const std::string& library, const std::string& name, FARPROC fn) {
  auto& m = Mods();
  std::lock_guard lk(m.mu);
  std::string lib;
  for (char c : library) lib.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (lib.size() > 4 && lib.compare(lib.size() - 4, 4, ".dll") == 0) lib.resize(lib.size() - 4);
  m.entries[lib][name] = fn;
}

HMODULE LoadLibraryW(LPCWSTR name) {
  RegisterOwnEntries();
  if (!name || !*name) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string builtin = BuiltinName(ToUtf8(name, true));
  if (!builtin.empty()) return BuiltinHandle(builtin);
  void* h = ::dlopen(ToUtf8(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(h);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  RegisterOwnEntries();
  if (!name) return kMainModule;
  std::string builtin = BuiltinName(ToUtf8(name, true));
  if (!builtin.empty()) return BuiltinHandle(builtin);
  void* h = ::dlopen(ToUtf8(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ::dlclose(h);  // GetModuleHandle takes no reference
  return reinterpret_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  RegisterOwnEntries();
  if (!module || !name || (reinterpret_cast<UINT_PTR>(name) >> 16) == 0) {  // ordinals are not supported
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (module == kMainModule) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (const char* lib = BuiltinFromHandle(module)) {
    auto& m = Mods();
    std::lock_guard lk(m.mu);
    auto l = m.entries.find(lib);
    if (l != m.entries.end()) {
      auto e = l->second.find(name);
      if (e != l->second.end()) return e->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* sym = ::dlsym(reinterpret_cast<void*>(module), name);
  if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(sym);
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* lib = BuiltinFromHandle(reinterpret_cast<HMODULE>(instance));
  const StringEntry* found = nullptr;
  for (const StringEntry& e : kStringTable)
    if (lib && e.id == id && std::strcmp(e.library, lib) == 0) found = &e;
  if (!found) {
    if (bufferMax > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  int len = static_cast<int>(std::char_traits<char16_t>::length(found->text));
  if (bufferMax == 0) {  // the caller gets a pointer to the read-only text
    *reinterpret_cast<LPCWSTR*>(buffer) = found->text;
    return len;
  }
  int n = std::min(len, bufferMax - 1);
  std::copy_n(found->text, n, buffer);
  buffer[n] = 0;
  return n;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  if (BuiltinFromHandle(module) || module == kMainModule) return TRUE;
  return ::dlclose(reinterpret_cast<void*>(module)) == 0 ? TRUE : FALSE;
}

}  // namespace win
