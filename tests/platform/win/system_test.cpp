// System information: monitors and the work area, system parameters, the version, cursors and the module table
// of optional entry points.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gdi/gdiplus.h"
#include "platform/rtl/resources.h"
#include "platform/win/dwmapi.h"
#include "platform/win/locale.h"
#include "tests/platform/gdi/support/gdi_fixture.h"
#include "tests/platform/win/support/locale.h"
#include "tests/platform/win/support/wintest.h"

using namespace win;

namespace {

class System : public wintest::WindowTest {};

TEST_F(System, OneMonitorWithTheDisplaysWorkArea) {
  screen().SetWorkArea({0, 0, 1920, 1040});
  HMONITOR m = MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MonitorFromPoint({-10, 10}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint({-10, 10}, MONITOR_DEFAULTTONEAREST), m);
  HWND h = Top(u"mon", WS_POPUP, 100, 100, 10, 10);
  EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), m);
  MONITORINFO mi;
  ASSERT_TRUE(GetMonitorInfoW(m, &mi));
  EXPECT_EQ(mi.rcMonitor, (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(mi.rcWork, (RECT{0, 0, 1920, 1040}));
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, mi.rcWork);
  // A changed work area is announced to the top-levels.
  Taken();
  RECT smaller{0, 0, 1920, 1000};
  SystemParametersInfoW(SPI_SETWORKAREA, 0, &smaller, 2);
  EXPECT_EQ(Ids({h}), (std::vector<UINT>{WM_SETTINGCHANGE}));
  GetMonitorInfoW(m, &mi);
  EXPECT_EQ(mi.rcWork, smaller);
  SystemParametersInfoW(SPI_SETWORKAREA, 0, nullptr, 0);
  screen().SetWorkArea({0, 0, 1920, 1080});
}

TEST_F(System, NonClientMetricsAndFlags) {
  NONCLIENTMETRICSW ncm;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  EXPECT_EQ(ncm.iCaptionHeight, GetSystemMetrics(SM_CYSIZE));
  EXPECT_EQ(ncm.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(ncm.iPaddedBorderWidth, GetSystemMetrics(SM_CXPADDEDBORDER));
  EXPECT_LT(ncm.lfMessageFont.lfHeight, 0);
  EXPECT_NE(ncm.lfCaptionFont.lfFaceName[0], 0);
  ncm.cbSize = 10;
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 10, &ncm, 0));
  BOOL on = FALSE;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &on, 0));
  EXPECT_TRUE(on);
  UINT anim[2] = {8, 1};  // ANIMATIONINFO: cbSize, iMinAnimate
  SystemParametersInfoW(SPI_SETANIMATION, 8, anim, 0);
  anim[1] = 0;
  SystemParametersInfoW(SPI_GETANIMATION, 8, anim, 0);
  EXPECT_EQ(anim[1], 1u);
  anim[1] = 0;
  SystemParametersInfoW(SPI_SETANIMATION, 8, anim, 0);
}

// The system writes from right to left when the user's locale names a language written so; the first variable set
// of LC_ALL, LC_MESSAGES and LANG decides.
TEST_F(System, MiddleEastMetricFollowsTheLocalesLanguage) {
  struct {
    const char *all, *messages, *lang;
    int expected;
  } cases[] = {
      {"ar_EG.UTF-8", "", "", 1},
      {"he_IL", "", "", 1},
      {"fa", "", "", 1},
      {"ckb_IQ.UTF-8", "", "", 1},
      {"en_GB.UTF-8", "", "", 0},
      {"ru_RU.UTF-8", "", "", 0},
      {"", "ur_PK.UTF-8", "de_DE", 1},
      {"", "", "yi_US", 1},
      {"C", "", "ar_EG", 0},
      {"", "", "", 0},
      {"arn_CL", "", "", 0},
      {"ar@latin", "", "", 1},
  };
  for (const auto& c : cases) {
    wintest::ScopedLocale locale(c.all, c.messages, c.lang);
    EXPECT_EQ(GetSystemMetrics(SM_MIDEASTENABLED), c.expected) << c.all << "|" << c.messages << "|" << c.lang;
  }
}

TEST_F(System, VersionAndCursors) {
  OSVERSIONINFOW v;
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 10u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  v.dwOSVersionInfoSize = 4;
  EXPECT_FALSE(GetVersionExW(&v));
  HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
  HCURSOR we = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_SIZEWE));
  EXPECT_NE(arrow, nullptr);
  EXPECT_NE(arrow, we);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  SetCursor(we);
  EXPECT_EQ(GetCursor(), we);
  EXPECT_EQ(screen().CursorShape(), static_cast<int>(IDC_SIZEWE));
  SetCursorPos(40, 50);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{40, 50}));
}

TEST_F(System, ProgramCursorsAreFoundByNameAmongTheResources) {
  static const std::vector<std::uint8_t> cursor = gdi_test::CursorFile(), icon = gdi_test::CursorFile(true);
  static const rtl::TResourceEntry entries[] = {{u"TESTPOINTER", cursor.data(), cursor.size()},
                                                {u"TESTPICTURE", icon.data(), icon.size()}};
  rtl::RegisterResources(entries);
  const HINSTANCE program = GetModuleHandleW(nullptr);
  HCURSOR pointer = LoadCursorW(program, u"TestPointer");
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(LoadCursorW(program, u"TESTPOINTER"), pointer) << "loaded once, names in any case";
  EXPECT_EQ(LoadCursorW(program, u"NOSUCHCURSOR"), nullptr);
  EXPECT_EQ(LoadCursorW(program, u"TESTPICTURE"), nullptr) << "an icon is no cursor";
  EXPECT_EQ(LoadCursorW(nullptr, u"TESTPOINTER"), nullptr) << "the system has no cursors by name";

  SetCursor(pointer);
  const int shown = screen().CursorShape();
  EXPECT_GE(shown, display::kFirstProgramCursor);
  const auto picture = screen().CursorPicture(shown);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 2);
  EXPECT_EQ(picture->height, 2);
  EXPECT_EQ(picture->hotX, 1);
  EXPECT_EQ(picture->hotY, 0);
  const std::vector<std::uint8_t> bgra = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(picture->pixels, bgra);
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW)));
  EXPECT_EQ(screen().CursorShape(), static_cast<int>(IDC_ARROW));
}

TEST_F(System, DebuggerPresentWhenTheProcessIsTraced) {
  EXPECT_FALSE(IsDebuggerPresent()) << "the tests run untraced";
  EXPECT_EQ(GetProcAddress(LoadLibraryW(u"kernel32.dll"), "IsDebuggerPresent"),
            reinterpret_cast<FARPROC>(&IsDebuggerPresent));
  // A child that asks its parent to trace it has a tracer, as under a debugger.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
    _exit(IsDebuggerPresent() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this machine allows no tracing";
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

void Provided() {}

TEST_F(System, ModuleTableGivesRegisteredEntriesAndNilForTheRest) {
  HMODULE user = LoadLibraryW(u"USER32.DLL");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"user32"), user);
  EXPECT_EQ(GetProcAddress(user, "SetLayeredWindowAttributes"), reinterpret_cast<FARPROC>(&SetLayeredWindowAttributes));
  EXPECT_EQ(GetProcAddress(user, "NoSuchEntry"), nullptr);
  // The painting library's entries: GDI+ and GradientFill.
  HMODULE gdiplus = LoadLibraryW(u"gdiplus.dll");
  EXPECT_EQ(GetProcAddress(gdiplus, "GdipDrawLine"), reinterpret_cast<FARPROC>(&GdipDrawLine));
  EXPECT_EQ(GetProcAddress(gdiplus, "GdipDrawArc"), nullptr);
  EXPECT_EQ(GetProcAddress(LoadLibraryW(u"msimg32.dll"), "GradientFill"), reinterpret_cast<FARPROC>(&GradientFill));
  HMODULE theme = LoadLibraryW(u"uxtheme.dll");
  ASSERT_NE(theme, nullptr);
  static int run = 0;  // registrations last for the process: a new name for each run of the test
  std::string name = "TestOnlyEntry" + std::to_string(run++);
  EXPECT_EQ(GetProcAddress(theme, name.c_str()), nullptr);  // the caller's "missing" path runs
  RegisterEntryPoint("UXTHEME.DLL", name, &Provided);
  EXPECT_EQ(GetProcAddress(theme, name.c_str()), &Provided);
  EXPECT_TRUE(FreeLibrary(theme));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"no-such-library.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Other names go to the system's loader.
  HMODULE libc = LoadLibraryW(u"libc.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
  EXPECT_TRUE(FreeLibrary(libc));
}

TEST_F(System, TransitionsAttributeIsKeptPerWindowAndReachedByName) {
  HWND a = Top(u"a", WS_POPUP, 0, 0, 10, 10), b = Top(u"b", WS_POPUP, 20, 0, 10, 10);
  auto set = reinterpret_cast<HRESULT (*)(HWND, DWORD, const void*, DWORD)>(
      GetProcAddress(LoadLibraryW(u"dwmapi.dll"), "DwmSetWindowAttribute"));
  ASSERT_NE(set, nullptr);
  const BOOL on = TRUE, off = FALSE;
  EXPECT_EQ(set(a, DWMWA_TRANSITIONS_FORCEDISABLED, &on, sizeof on), 0);
  BOOL value = FALSE;
  EXPECT_EQ(DwmGetWindowAttribute(a, DWMWA_TRANSITIONS_FORCEDISABLED, &value, sizeof value), 0);
  EXPECT_TRUE(value);
  EXPECT_EQ(DwmGetWindowAttribute(b, DWMWA_TRANSITIONS_FORCEDISABLED, &value, sizeof value), 0);
  EXPECT_FALSE(value);
  EXPECT_EQ(set(a, DWMWA_TRANSITIONS_FORCEDISABLED, &off, sizeof off), 0);
  DwmGetWindowAttribute(a, DWMWA_TRANSITIONS_FORCEDISABLED, &value, sizeof value);
  EXPECT_FALSE(value);
  // Other attributes, short values and dead windows are refused.
  EXPECT_NE(set(a, 2, &on, sizeof on), 0);
  EXPECT_NE(set(a, DWMWA_TRANSITIONS_FORCEDISABLED, &on, 1), 0);
  DestroyWindow(b);
  EXPECT_NE(set(b, DWMWA_TRANSITIONS_FORCEDISABLED, &on, sizeof on), 0);
  EXPECT_NE(DwmGetWindowAttribute(b, DWMWA_TRANSITIONS_FORCEDISABLED, &value, sizeof value), 0);
}

TEST_F(System, StringTablesOfBuiltinLibraries) {
  HMODULE user = LoadLibraryW(u"user32.dll");
  char16_t buf[16];
  EXPECT_EQ(LoadStringW(user, 805, buf, 16), 3);
  EXPECT_EQ(std::u16string(buf), u"&Да");
  EXPECT_EQ(LoadStringW(user, 801, buf, 4), 3);  // cut to the buffer, terminated
  EXPECT_EQ(std::u16string(buf), u"Отм");
  LPCWSTR text = nullptr;
  EXPECT_EQ(LoadStringW(LoadLibraryW(u"COMDLG32.DLL"), 1049, reinterpret_cast<LPWSTR>(&text), 0), 7);
  EXPECT_EQ(std::u16string(text, 7), u"Красный");
  // A string the library does not have, the program's own module and a missing library give nothing.
  EXPECT_EQ(LoadStringW(user, 1049, buf, 16), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 800, buf, 16), 0);
  EXPECT_EQ(LoadStringW(nullptr, 800, buf, 16), 0);
}

}  // namespace
