#include "skin/paint/sConst.h"

#include "platform/forms/forms.h"

namespace skin {

std::uint8_t DisabledBlendValue = 100;
int DisabledGrayPercent = -90;
int SkipSkinTag = 256;
TacScaleMode LibraryScaleMode = TacScaleMode::smVCL;
int ScrollArrowWidth = -1;
int OSMajorVersion = 0;
std::array<String, 23> ThirdPartyDefaults;

String CaptionOK, CaptionCancel, CaptionHelp, CaptionClose, CaptionAddToCustomColors, CaptionDefineColors,
    CaptionAdditionalColors, CaptionDecimal, CaptionRoot, CaptionCreate, CaptionRestore, CaptionSize, CaptionMove,
    CaptionMaximize, CaptionMinimize, CaptionFileOpen, CaptionSelectDirectory, CaptionRed, CaptionGreen, CaptionBlue,
    CaptionColor, CaptionFont, CaptionFontColor, CaptionCalculator, CaptionHex, CaptionInvalidDate,
    CaptionAvailableStyles, CaptionInternal, CaptionSkinDirectory, CaptionSelectSkin, CaptionSkinPreview,
    MessageFrameAdapterPlacement;

namespace {

struct DllCaption {
  String* caption;
  const char16_t* library;  // nullptr: the library's own text only
  win::UINT id;
  const char16_t* suffix;
  const char16_t* fallback;
};

// Grouped by library, each library loaded once in this order.
const DllCaption kCaptions[] = {
    {&CaptionOK, u"user32.dll", 800, nullptr, u"OK"},
    {&CaptionCancel, u"user32.dll", 801, nullptr, u"Cancel"},
    {&CaptionHelp, u"user32.dll", 808, nullptr, u"&Help"},
    {&CaptionClose, u"user32.dll", 905, nullptr, u"Close"},
    {&CaptionAddToCustomColors, u"colorui.dll", 1810, nullptr, u"Add to custom colors set"},
    {&CaptionDefineColors, u"shell32.dll", 4151, nullptr, u"Define colors"},
    {&CaptionAdditionalColors, u"shell32.dll", 31153, u":", u"Additional colors :"},
    {&CaptionDecimal, u"shell32.dll", 16514, u" - ", u"Decimal - "},
    {&CaptionRoot, u"shell32.dll", 33015, u":", u"Root:"},
    {&CaptionRestore, u"comctl32.dll", 33056, nullptr, u"Restore"},
    {&CaptionSize, u"comctl32.dll", 32768, nullptr, u"Size"},
    {&CaptionMove, u"comctl32.dll", 32784, nullptr, u"Move"},
    {&CaptionMaximize, u"comctl32.dll", 32816, nullptr, u"Maximize"},
    {&CaptionMinimize, u"comctl32.dll", 32800, nullptr, u"Minimize"},
    {&CaptionFileOpen, u"comdlg32.dll", 436, nullptr, u"File open"},
    {&CaptionSelectDirectory, u"comdlg32.dll", 439, nullptr, u"Select directory"},
    {&CaptionRed, u"comdlg32.dll", 1049, u":", u"Red :"},
    {&CaptionGreen, u"comdlg32.dll", 1042, u":", u"Green :"},
    {&CaptionBlue, u"comdlg32.dll", 1052, u":", u"Blue :"},
    {&CaptionColor, u"compstui.dll", 64744, nullptr, u"Color"},
    {&CaptionFont, u"inetres.dll", 1175, nullptr, u"Font"},
    {&CaptionFontColor, u"inetres.dll", 5273, u":", u"Font color:"},
    // Not taken from shell32: its string 4151 is the "define colors" text, which would put the wrong word on a
    // create command.
    {&CaptionCreate, nullptr, 0, nullptr, u"Create"},
    {&CaptionCalculator, nullptr, 0, nullptr, u"Calculator"},
    {&CaptionHex, nullptr, 0, nullptr, u"Hex - "},
    {&CaptionInvalidDate, nullptr, 0, nullptr, u"Invalid date"},
    {&CaptionAvailableStyles, nullptr, 0, nullptr, u"Available styles"},
    {&CaptionInternal, nullptr, 0, nullptr, u"(internal)"},
    {&CaptionSkinDirectory, nullptr, 0, nullptr, u"Directory with skins:"},
    {&CaptionSelectSkin, nullptr, 0, nullptr, u"Select skin"},
    {&CaptionSkinPreview, nullptr, 0, nullptr, u"Skin preview"},
    {&MessageFrameAdapterPlacement, nullptr, 0, nullptr, u"TsFrameAdapter adapter must be placed on the handled frame"},
};

void LoadCaptions() {
  const char16_t* loaded = nullptr;
  win::HMODULE module = nullptr;
  for (const DllCaption& c : kCaptions) {
    if (!c.library) {
      *c.caption = c.fallback;
      continue;
    }
    if (!loaded || String(loaded) != c.library) {
      if (module) win::FreeLibrary(module);
      loaded = c.library;
      module = win::LoadLibraryW(c.library);
    }
    LoadDllStringDef(*c.caption, module, c.id, c.suffix, c.fallback);
  }
  if (module) win::FreeLibrary(module);
}

// A design environment's main form has this class; the process is made DPI-aware only outside one.
void MakeProcessDpiAware() {
  win::HMODULE user = win::LoadLibraryW(u"user32.dll");
  if (!user) return;
  if (auto fn = reinterpret_cast<win::BOOL (*)()>(win::GetProcAddress(user, "SetProcessDPIAware"))) {
    forms::TCustomForm* main = forms::Application ? forms::Application->MainForm() : nullptr;
    if (!main || main->ClassName() != u"TAppBuilder") fn();
  }
  win::FreeLibrary(user);
}

}  // namespace

bool SkipSkinning(int Tag) { return (Tag & SkipSkinTag) == SkipSkinTag; }

// Deliberate: the one loader: there is no second form taking its fallback from a string table of the library's own,
// since the library keeps no such table here (its captions are the plain texts above) and every caller has its text.
void LoadDllStringDef(String& Caption, win::HMODULE Module, win::UINT Id, const char16_t* Suffix,
                      const String& Fallback) {
  if (!Module) return;
  const char16_t* text = nullptr;
  int len = win::LoadStringW(reinterpret_cast<win::HINSTANCE>(Module), Id, reinterpret_cast<win::LPWSTR>(&text), 0);
  if (len > 0) {
    Caption.assign(text, static_cast<std::size_t>(len));
    if (Suffix) Caption += Suffix;
  } else {
    Caption = Fallback;
  }
}

void InitScrollArrowWidth() {
  if (ScrollArrowWidth < 0) ScrollArrowWidth = win::GetSystemMetrics(win::SM_CXHSCROLL);
}

void StartConstants() {
  win::OSVERSIONINFOW v;
  win::GetVersionExW(&v);
  OSMajorVersion = static_cast<int>(v.dwMajorVersion);
  if (v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2)) OSMajorVersion = 8;
  InitScrollArrowWidth();
  LoadCaptions();
  ThirdPartyDefaults.fill(u" ");
  ThirdPartyDefaults[1] = u"TButton";
  MakeProcessDpiAware();
}

void StopConstants() {
  for (const DllCaption& c : kCaptions) c.caption->clear();
  ThirdPartyDefaults.fill(String());
}

}  // namespace skin
