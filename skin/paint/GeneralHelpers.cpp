#include "skin/paint/GeneralHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/forms/forms.h"
#include "platform/forms/typinfo.h"
#include "platform/rtl/winbase.h"
#include "platform/win/dwmapi.h"
#include "platform/win/winuser.h"
#include "skin/paint/acntTypes.h"

namespace skin {

namespace {

using IsDebuggerPresentProc = win::BOOL (*)();
using IsWow64ProcessProc = win::BOOL (*)(win::HANDLE, win::BOOL*);
using SHGetFileInfoWProc = std::uintptr_t (*)(const char16_t*, win::DWORD, void*, win::UINT, win::UINT);
using SystemParametersInfoForDpiProc = win::BOOL (*)(win::UINT, win::UINT, void*, win::UINT, win::UINT);

struct Entries {
  win::HMODULE kernel = nullptr, shell = nullptr, user = nullptr;
  IsDebuggerPresentProc isDebuggerPresent = nullptr;
  IsWow64ProcessProc isWow64Process = nullptr;
  SHGetFileInfoWProc shGetFileInfo = nullptr;
  SystemParametersInfoForDpiProc spiForDpi = nullptr;
};
Entries gEntries;

template <class F>
F Lookup(win::HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(win::GetProcAddress(module, name)) : nullptr;
}

bool PlatformComposition() {
  static const bool enabled = [] {
    win::BOOL on = win::FALSE;
    return IsWinXPOrLater() && win::DwmIsCompositionEnabled(&on) >= 0 && on;
  }();
  return enabled;
}

bool VersionAbove(unsigned major, unsigned minor) {
  win::OSVERSIONINFOW vi;
  if (!win::GetVersionExW(&vi)) return false;
  return vi.dwMajorVersion > major || (vi.dwMajorVersion == major && vi.dwMinorVersion > minor);
}

}  // namespace

bool GlowsDisabled = false;
TCompositionQuery CompositionQuery = PlatformComposition;

bool CompositionEnabled() { return CompositionQuery ? CompositionQuery() : false; }

void InitGeneralHelpers() {
  if (!gEntries.kernel) gEntries.kernel = win::LoadLibraryW(u"kernel32.dll");
  if (!gEntries.isDebuggerPresent)
    gEntries.isDebuggerPresent = Lookup<IsDebuggerPresentProc>(gEntries.kernel, "IsDebuggerPresent");
  gEntries.isWow64Process = Lookup<IsWow64ProcessProc>(gEntries.kernel, "IsWow64Process");
  GlowsDisabled = RunningUnderWow64() && !CompositionEnabled();
  LoadShellFileInfoProc();
  if (!gEntries.user) gEntries.user = win::LoadLibraryW(u"user32.dll");
  gEntries.spiForDpi = Lookup<SystemParametersInfoForDpiProc>(gEntries.user, "SystemParametersInfoForDpi");
}

void DoneGeneralHelpers() {
  for (win::HMODULE m : {gEntries.kernel, gEntries.shell, gEntries.user})
    if (m) win::FreeLibrary(m);
  gEntries = Entries{};
}

// ---- Versions, metrics and system state --------------------------------------------------------------------------

bool IsWinXPOrLater() { return VersionAbove(5, 0); }
bool IsWin81OrLater() { return VersionAbove(6, 2); }

bool SystemParametersForPPI(win::UINT Action, win::UINT Param, void* Data, int PPI) {
  if (IsWin81OrLater() && gEntries.spiForDpi && gEntries.spiForDpi(Action, Param, Data, 0, win::UINT(PPI))) return true;
  return win::SystemParametersInfoW(Action, Param, Data, 0) != 0;
}

namespace {
bool CaptionLogFont(int PPI, win::LOGFONTW& lf) {
  win::NONCLIENTMETRICSW ncm;
  if (!SystemParametersForPPI(win::SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, PPI)) return false;
  lf = ncm.lfCaptionFont;
  lf.lfHeight = std::min<win::LONG>(lf.lfHeight, -11);
  return true;
}
}  // namespace

int GetCaptionFontHeight(int PPI) {
  win::LOGFONTW lf;
  return CaptionLogFont(PPI, lf) ? lf.lfHeight : 0;
}

win::HFONT CreateCaptionFont(int PPI) {
  win::LOGFONTW lf;
  return CaptionLogFont(PPI, lf) ? win::CreateFontIndirectW(&lf) : nullptr;
}

namespace {
struct AnimationInfo {
  win::UINT cbSize = sizeof(AnimationInfo);
  int iMinAnimate = 0;
};
}  // namespace

bool IsMinAnimateOn() {
  AnimationInfo ai;
  return win::SystemParametersInfoW(win::SPI_GETANIMATION, sizeof ai, &ai, 0) && ai.iMinAnimate != 0;
}

bool SetMinAnimate(bool On) {
  AnimationInfo ai;
  ai.iMinAnimate = On ? -1 : 0;
  return win::SystemParametersInfoW(win::SPI_SETANIMATION, sizeof ai, &ai, 0) != 0;
}

bool RunningUnderWow64() {
  win::BOOL wow = win::FALSE;
  return gEntries.isWow64Process && gEntries.isWow64Process(reinterpret_cast<win::HANDLE>(std::intptr_t(-1)), &wow) &&
         wow;
}

bool IsDebuggerAttached() { return gEntries.isDebuggerPresent ? gEntries.isDebuggerPresent() != 0 : true; }

// ---- Display scale -------------------------------------------------------------------------------------------------

int ScaleByStep(int Value, int Step) {
  switch (Step) {
    case 1: return Value + Value / 4;
    case 2: return Value + Value / 2;
    case 3: return Value * 2;
    default: return Value;
  }
}

int ScaleToPPI(int Value, int PPI) { return Value * PPI / 96; }

int ScaleStepOfPPI(int PPI) { return PPI <= 110 ? 0 : PPI <= 134 ? 1 : PPI <= 170 ? 2 : 3; }

TRect ScalePaddingRect(TacPadding* Padding, int PPI) {
  return TRect{ScaleToPPI(Padding->Left(), PPI), ScaleToPPI(Padding->Top(), PPI), ScaleToPPI(Padding->Right(), PPI),
               ScaleToPPI(Padding->Bottom(), PPI)};
}

// ---- Text --------------------------------------------------------------------------------------------------------

TSysCharSet MakeCharSet(const char* Chars) {
  TSysCharSet s;
  for (; *Chars; ++Chars) s.set(static_cast<unsigned char>(*Chars));
  return s;
}

std::int64_t HexTextToInt64(const AnsiString& Text) {
  AnsiString t = rtl::UpperCase(Text);
  if (!t.empty() && t.back() == 'H') t.pop_back();
  std::uint64_t v = 0;
  for (char c : t) {
    if (c >= '0' && c <= '9')
      v = v << 4 | unsigned(c - '0');
    else if (c >= 'A' && c <= 'F')
      v = v << 4 | unsigned(c - 'A' + 10);
    else
      return 0;
  }
  return std::int64_t(v);
}

bool IsDelimiterChar(char16_t Ch, const TSysCharSet& Delims) { return Ch <= 255 && Delims.test(Ch); }

namespace {

template <class S>
int WordStart(int N, const S& Text, const TSysCharSet& Delims) {
  int count = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const bool delim = IsDelimiterChar(static_cast<std::make_unsigned_t<typename S::value_type>>(Text[i]), Delims);
    const bool prevDelim =
        i == 0 || IsDelimiterChar(static_cast<std::make_unsigned_t<typename S::value_type>>(Text[i - 1]), Delims);
    if (!delim && prevDelim && ++count == N) return int(i) + 1;
  }
  return 0;
}

template <class S>
S NthWord(int N, const S& Text, const TSysCharSet& Delims) {
  const int start = WordStart(N, Text, Delims);
  if (start == 0) return S();
  std::size_t end = start - 1;
  while (end < Text.size() &&
         !IsDelimiterChar(static_cast<std::make_unsigned_t<typename S::value_type>>(Text[end]), Delims))
    ++end;
  return Text.substr(start - 1, end - (start - 1));
}

template <class S>
int WordCount(const S& Text, const TSysCharSet& Delims) {
  int n = 0;
  while (WordStart(n + 1, Text, Delims) != 0) ++n;
  return n;
}

}  // namespace

int FindWordStart(int N, const String& Text, const TSysCharSet& Delims) { return WordStart(N, Text, Delims); }
int FindWordStartAnsi(int N, const AnsiString& Text, const TSysCharSet& Delims) { return WordStart(N, Text, Delims); }
String GetNthWord(int N, const String& Text, const TSysCharSet& Delims) { return NthWord(N, Text, Delims); }
AnsiString GetNthWordAnsi(int N, const AnsiString& Text, const TSysCharSet& Delims) { return NthWord(N, Text, Delims); }
int CountWords(const String& Text, const TSysCharSet& Delims) { return WordCount(Text, Delims); }
int CountWordsAnsi(const AnsiString& Text, const TSysCharSet& Delims) { return WordCount(Text, Delims); }

std::vector<AnsiString> SplitWordsAnsi(const AnsiString& Text, const TSysCharSet& Delims) {
  std::vector<AnsiString> words;
  auto delim = [&](std::size_t i) { return IsDelimiterChar(static_cast<unsigned char>(Text[i]), Delims); };
  for (std::size_t i = 0; i < Text.size();) {
    while (i < Text.size() && delim(i)) ++i;
    const std::size_t start = i;
    while (i < Text.size() && !delim(i)) ++i;
    if (i > start) words.push_back(Text.substr(start, i - start));
  }
  return words;
}

String RemoveChar(const String& Text, char16_t Ch) {
  String r = Text;
  r.erase(std::remove(r.begin(), r.end(), Ch), r.end());
  return r;
}

void ReplaceSubstr(const String& Text, const String& Old, const String& New, String& Result) {
  if (Old.empty()) {
    Result += Text;
    return;
  }
  std::size_t from = 0;
  for (std::size_t at; (at = Text.find(Old, from)) != String::npos; from = at + Old.size())
    Result.append(Text, from, at - from).append(New);
  Result.append(Text, from, String::npos);
}

AnsiString PadLeftAnsi(char Ch, const AnsiString& Text, int Len) {
  return int(Text.size()) >= Len ? Text : AnsiString(Len - Text.size(), Ch) + Text;
}

void FillWithChar(String& Text, int Count, char16_t Ch) { Text.assign(std::max(Count, 0), Ch); }
void FillWithCharAnsi(AnsiString& Text, int Count, char Ch) { Text.assign(std::max(Count, 0), Ch); }

// ---- Ini-style text ----------------------------------------------------------------------------------------------

void SplitIniSections(rtl::TStringList* Lines, rtl::TStringList* Sections) {
  Sections->Clear();
  rtl::TStringList* current = nullptr;
  for (int i = 0; i < Lines->Count(); ++i) {
    const String line = Lines->Strings(i);
    if (line.empty() || line[0] == u';') continue;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      current = new rtl::TStringList;
      Sections->AddObject(line.substr(1, line.size() - 2), current);
    } else if (current) {
      current->Add(line);
    }
  }
}

String ReadSectionString(rtl::TStringList* Sections, const String& Section, const String& Name, const String& Default) {
  const int i = Sections->IndexOf(Section);
  if (i < 0) return Default;
  auto* list = dynamic_cast<rtl::TStringList*>(Sections->Objects(i));
  if (!list) return Default;
  const int j = list->IndexOfName(Name);
  if (j < 0) return Default;
  const String line = list->Strings(j);
  return line.size() > Name.size() + 1 ? line.substr(Name.size() + 1) : String();
}

int ReadSectionInteger(rtl::TStringList* Sections, const String& Section, const String& Name, int Default) {
  const String s = ReadSectionString(Sections, Section, Name, String());
  if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
    return rtl::StrToIntDef(u"$" + s.substr(2), Default);
  return rtl::StrToIntDef(s, Default);
}

// ---- Integers, messages ------------------------------------------------------------------------------------------

bool IntBetween(int Value, int Min, int Max, bool AllowReversed) {
  if (AllowReversed && Max <= Min) return Max <= Value && Value <= Min;
  return Min <= Value && Value <= Max;
}

forms::TMessage MakeWndMessage(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam, win::LRESULT Result) {
  forms::TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  m.Result = Result;
  return m;
}

void InitBlendFunction(win::BLENDFUNCTION& BF, std::uint8_t Alpha) {
  BF.BlendOp = win::AC_SRC_OVER;
  BF.BlendFlags = 0;
  BF.SourceConstantAlpha = Alpha;
  BF.AlphaFormat = win::AC_SRC_ALPHA;
}

// ---- Rectangles --------------------------------------------------------------------------------------------------

int RectWidth(const TRect& R, bool ClampNegative) {
  const int w = R.right - R.left;
  return ClampNegative && w < 0 ? 0 : w;
}
int RectHeight(const TRect& R, bool ClampNegative) {
  const int h = R.bottom - R.top;
  return ClampNegative && h < 0 ? 0 : h;
}
TRect RectOfWidthHeight(int Width, int Height, int Left, int Top) { return TRect{Left, Top, Width, Height}; }
TRect RectOfBitmap(TBitmap* Bmp) { return TRect{0, 0, Bmp->Width(), Bmp->Height()}; }
TRect RectOfControl(forms::TControl* Control) { return TRect{0, 0, Control->Width(), Control->Height()}; }
TRect RectOfSize(const TSize& Size) { return TRect{0, 0, Size.cx, Size.cy}; }
TSize SizeOfBitmap(TBitmap* Bmp) { return TSize{Bmp->Width(), Bmp->Height()}; }
TSize SizeOfRect(const TRect& R) { return TSize{RectWidth(R, true), RectHeight(R, true)}; }
TPoint MakePoint(int X, int Y) { return TPoint{X, Y}; }
TSize MakeSize(int cx, int cy) { return TSize{cx, cy}; }
TPoint PosOfControl(forms::TControl* Control) { return TPoint{Control->Left(), Control->Top()}; }
TRect ShiftRect(const TRect& R, int D) { return TRect{R.left + D, R.top + D, R.right + D, R.bottom + D}; }
TRect MovedRect(const TRect& R, int DX, int DY) { return TRect{R.left + DX, R.top + DY, R.right + DX, R.bottom + DY}; }
TRect& ShrinkRectBy(TRect& R, const TRect& Margins) {
  R.left += Margins.left;
  R.top += Margins.top;
  R.right -= Margins.right;
  R.bottom -= Margins.bottom;
  return R;
}
TRect RectsIntersection(const TRect& A, const TRect& B) {
  return TRect{std::max(A.left, B.left), std::max(A.top, B.top), std::min(A.right, B.right),
               std::min(A.bottom, B.bottom)};
}
TRect RectsUnion(const TRect& A, const TRect& B) {
  return TRect{std::min(A.left, B.left), std::min(A.top, B.top), std::max(A.right, B.right),
               std::max(A.bottom, B.bottom)};
}
bool IsRectVisible(const TRect& Area, const TRect& R) {
  return R.left < R.right && R.top < R.bottom && R.bottom > Area.top && R.right > Area.left && R.left < Area.right &&
         R.top < Area.bottom;
}
bool IsRectInArea(const TRect& Area, const TRect& R, bool Entirely) {
  auto in = [&](int x, int y) { return Area.left <= x && x <= Area.right && Area.top <= y && y <= Area.bottom; };
  if (Entirely) return in(R.left, R.top) && in(R.right, R.bottom);
  return R.left <= Area.right && Area.left < R.right && R.top <= Area.bottom && Area.top < R.bottom;
}
TRect RotateRect90(const TRect& R, bool Transpose, int Extent) {
  if (Transpose) return TRect{R.top, R.left, R.bottom, R.right};
  return TRect{R.top, Extent - R.right, R.bottom, Extent - R.left};
}
void MirrorRect(TRect& R, int Width, int Height, bool Horizontal) {
  if (Horizontal)
    R = TRect{Width - R.right, R.top, Width - R.left, R.bottom};
  else
    R = TRect{R.left, Height - R.bottom, R.right, Height - R.top};
}
void MirrorRectIn(TRect& R, const TRect& Bounds, bool Horizontal) {
  if (Horizontal)
    R = TRect{Bounds.left + Bounds.right - R.right, R.top, Bounds.left + Bounds.right - R.left, R.bottom};
  else
    R = TRect{R.left, Bounds.top + Bounds.bottom - R.bottom, R.right, Bounds.top + Bounds.bottom - R.top};
}

// ---- Waits -------------------------------------------------------------------------------------------------------
// Both waits measure with 32-bit tick differences, which stay right across a wrap of the tick count, and sleep
// between checks instead of spinning.

void DelayWithMessages(int Ms) {
  const std::uint32_t start = win::GetTickCount();
  while (win::GetTickCount() - start < std::uint32_t(std::max(Ms, 0))) {
    if (forms::Application) forms::Application->ProcessMessages();
    win::Sleep(1);
  }
}

void WaitUntilTick(std::uint32_t Start, std::uint32_t Interval) {
  for (std::uint32_t elapsed; (elapsed = win::GetTickCount() - Start) < Interval;) win::Sleep(Interval - elapsed);
}

// ---- Published properties ------------------------------------------------------------------------------------------

bool HasPublishedProp(rtl::TObject* Obj, const String& Name) { return Obj && forms::IsPublishedProp(Obj, Name); }

rtl::TObject* GetObjectPropByName(rtl::TObject* Obj, const String& Name) {
  const forms::TPropInfo* p = Obj ? forms::GetPropInfo(Obj, Name) : nullptr;
  return p && p->GetObj ? p->GetObj(Obj) : nullptr;
}

std::int64_t GetOrdPropByName(rtl::TObject* Obj, const String& Name) {
  const forms::TPropInfo* p = Obj ? forms::GetPropInfo(Obj, Name) : nullptr;
  return p && p->GetOrd ? p->GetOrd(Obj) : -1;
}

void SetOrdPropByName(rtl::TObject* Obj, const String& Name, std::int64_t Value) {
  const forms::TPropInfo* p = Obj ? forms::GetPropInfo(Obj, Name) : nullptr;
  if (p && p->SetOrd) p->SetOrd(Obj, Value);
}

bool SetPropContains(rtl::TObject* Obj, const String& Name, const String& Element) {
  const forms::TPropInfo* p = Obj ? forms::GetPropInfo(Obj, Name) : nullptr;
  if (!p || p->Kind != forms::TTypeKind::tkSet || !p->GetOrd) return false;
  const std::uint32_t bits = std::uint32_t(p->GetOrd(Obj));
  for (int i = 0; i < 32 && i < int(p->Names.size()); ++i)
    if ((bits >> i & 1) && p->Names[i] == Element) return true;
  return false;
}

bool ChangeSetProp(rtl::TObject* Obj, const String& Name, const String& Element, bool Include) {
  const forms::TPropInfo* p = Obj ? forms::GetPropInfo(Obj, Name) : nullptr;
  if (!p || p->Kind != forms::TTypeKind::tkSet) return false;
  // Elements are compared whole: a name contained in a longer one ("akTop" in "akTopLeft") is another element.
  std::vector<String> items;
  const String text = forms::GetSetProp(Obj, Name);
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t comma = text.find(u',', from);
    if (comma == String::npos) comma = text.size();
    if (comma > from) items.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  const auto at = std::find(items.begin(), items.end(), Element);
  if (Include == (at != items.end())) return false;
  if (Include)
    items.push_back(Element);
  else
    items.erase(at);
  String joined;
  for (const String& s : items) joined += (joined.empty() ? u"" : u",") + s;
  forms::SetSetProp(Obj, Name, joined);
  return false;
}

// ---- Files -------------------------------------------------------------------------------------------------------
// Folders here are delimited by '/', so the folder rules use '/' where a drive-letter system uses '\'.

String NormalizeDirPath(const String& Path) {
  if (Path.empty()) return Path;
  if (Path.back() == u'/') return Path;
  if (Path.back() == u'\\') return Path.substr(0, Path.size() - 1) + u"/";
  return Path + u"/";
}

namespace {
bool OpensAsDirectory(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  ::closedir(d);
  return true;
}

// Whether the path opens at all, as a file or a folder. The open does not wait (a named pipe would hold it).
bool Opens(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
}  // namespace

bool DirectoryExistsEx(const String& Path, bool FollowLink) {
  namespace fs = std::filesystem;
  const std::string path = rtl::StringToUtf8(Path);
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) {
    // Only "not there" answers false; any other failure (no access, for one) may hide an existing folder.
    const int e = ec.value();
    return !(st.type() == fs::file_type::not_found || e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG || e == EINVAL ||
             e == ELOOP);
  }
  if (st.type() != fs::file_type::symlink) return st.type() == fs::file_type::directory;
  const bool targetIsDir = fs::is_directory(fs::status(path, ec));
  if (FollowLink) return targetIsDir && OpensAsDirectory(path);
  // A link that does not lead to a folder counts as one only when it cannot be opened: one to a file opens.
  return targetIsDir || !Opens(path);
}

// Deliberate: quiet as it stands: this system shows no box for a drive that is not ready, so there is no error mode to
// switch off around the test.
bool DirectoryExistsQuiet(const String& Path) { return DirectoryExistsEx(Path, true); }

int FileSearchFirst(const String& Path, int Attr, rtl::TSearchRec& F) { return rtl::FindFirst(Path, Attr, F); }
int FileSearchNext(rtl::TSearchRec& F) { return rtl::FindNext(F); }
void FileSearchClose(rtl::TSearchRec& F) { rtl::FindClose(F); }

String GetAppDirectory() { return rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(rtl::ParamStr(0))); }

forms::TIcon* GetShellIcon(const String& FileName, win::UINT Flags) {
  // The program's icons are asked for at start-up, before the shell's entry point is otherwise looked up.
  if (!gEntries.shGetFileInfo) LoadShellFileInfoProc();
  if (!gEntries.shGetFileInfo || !rtl::FileExists(FileName)) return nullptr;
  struct {
    win::HICON hIcon = nullptr;
    int iIcon = 0;
    win::DWORD dwAttributes = 0;
    char16_t szDisplayName[260] = {};
    char16_t szTypeName[80] = {};
  } info;
  constexpr win::UINT SHGFI_ICON = 0x100;
  if (!gEntries.shGetFileInfo(FileName.c_str(), 0, &info, sizeof info, Flags | SHGFI_ICON)) return nullptr;
  auto* icon = new forms::TIcon;
  icon->SetHandle(info.hIcon);
  if (icon->Empty()) {
    delete icon;
    return nullptr;
  }
  return icon;
}

void LoadShellFileInfoProc() {
  if (!gEntries.shell) gEntries.shell = win::LoadLibraryW(u"shell32.dll");
  if (!gEntries.shGetFileInfo) gEntries.shGetFileInfo = Lookup<SHGetFileInfoWProc>(gEntries.shell, "SHGetFileInfoW");
}

}  // namespace skin
