#include "skin/engine/sSkinManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/forms/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"
#include "platform/win/dwmapi.h"
#include "platform/win/winuser.h"
#include "skin/engine/acFontStore.h"
#include "skin/engine/acSkinPack.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/MessageBox.h"
#include "skin/paint/acPNG.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;
using P = TacPaletteColors;
using MS = TacManagerStateValue;

namespace {

TsSkinManager* defaultManager = nullptr;
// Re-entry guard of the live-preview branch of the application-window hook.
bool copyDataBusy = false;

constexpr const char16_t* kDefaultSkinDirectory = u"c:\\Skins";

bool HasState(const TsSkinManager* m, MS v) { return m->ManagerState.Contains(v); }

// A skin folder as a path of this system: either separator is accepted, the result ends with '/' (empty stays
// empty). A drive-letter path such as the default "c:\Skins" names no folder here and is simply not found.
String SkinFolderPath(String Path) {
  std::replace(Path.begin(), Path.end(), u'\\', u'/');
  return Path.empty() ? Path : rtl::IncludeTrailingPathDelimiter(Path);
}

String ProgramFolder() { return rtl::ExtractFilePath(rtl::ParamStr(0)); }

// The options text of a packed or internal skin: its "Options.dat" entry, case-sensitive.
void OptionsFromStream(rtl::TStream* Stream, TMemIniFile* Options) {
  rtl::TStringList lines;
  lines.SetCaseSensitive(true);
  Stream->SetPosition(0);
  lines.LoadFromStream(Stream);
  Options->SetStrings(&lines);
}

win::LRESULT SendToControl(forms::TControl* Control, int Code, win::LPARAM LParam, bool Post) {
  if (!Control) return 0;
  auto* w = dynamic_cast<forms::TWinControl*>(Control);
  if (w && w->HandleAllocated()) {
    if (Post) return win::PostMessageW(w->Handle(), SM_ALPHACMD, AlphaCmdWParam(Code), LParam);
    return win::SendMessageW(w->Handle(), SM_ALPHACMD, AlphaCmdWParam(Code), LParam);
  }
  return Control->Perform(SM_ALPHACMD, AlphaCmdWParam(Code), LParam);
}

TMessage SkinCommand(int Code, const void* LParam) {
  return TMessage{SM_ALPHACMD, AlphaCmdWParam(Code), reinterpret_cast<win::LPARAM>(LParam), 0};
}

void ClearGlows() {
  if (ManagerServices().ClearGlows) ManagerServices().ClearGlows();
}

// The system routines answer with skin colours only through the default manager with a loaded skin.
TsSkinManager* ColourSource() {
  return defaultManager && defaultManager->SkinCommonInfo.Active ? defaultManager : nullptr;
}

TColor MixedShadow(const TsSkinManager* m, bool Light) {
  return static_cast<TColor>(
      MixColorsWeighted(static_cast<std::uint32_t>(m->PaletteColor(P::pcMainColor)), Light ? 0xFFFFFF : 0, 205));
}

}  // namespace

rtl::TList* ForeignProviderList = nullptr;
rtl::TStringList* acPreviewList = nullptr;
bool acDialogsUnskinned = true;
bool acPreviewMode = false;
bool acIconicThumbnails = false;
bool acSkinChanging = false;
bool acOldGlyphsMode = true;

TacManagerServices& ManagerServices() {
  static TacManagerServices services;
  return services;
}

TsSkinManager* DefaultManager() { return defaultManager; }

win::LRESULT SendSkinCommand(win::HWND Wnd, int Code, win::LPARAM LParam) {
  return Wnd ? win::SendMessageW(Wnd, SM_ALPHACMD, AlphaCmdWParam(Code), LParam) : 0;
}

win::LRESULT SendSkinCommandToControl(forms::TControl* Control, int Code, win::LPARAM LParam) {
  return SendToControl(Control, Code, LParam, false);
}

void StartSkinManager() {
  StartSkinData();
  for (int i = 1; i <= rtl::ParamCount(); ++i)
    if (rtl::LowerCase(rtl::ParamStr(i)) == u"/acver") {
      forms::ShowMessage(u"Tesselux v14.20");
      break;
    }
}

void StopSkinManager() { StopSkinData(); }

// ---- System-colour redirection --------------------------------------------------------------------------------------
// The platform lets the three routines be replaced outright, so a replacement reaches the system's answer through
// the platform's Real... routine instead of unpatching and patching code.
namespace {
bool sysColorHooked = false, sysColorBrushHooked = false, createPenHooked = false;
}

void HookGetSysColor() {
  if (sysColorHooked) return;
  sysColorHooked = true;
  win::SetGetSysColorRedirect(acGetSysColor);
}
void HookGetSysColorBrush() {
  if (sysColorBrushHooked) return;
  sysColorBrushHooked = true;
  win::SetGetSysColorBrushRedirect(acGetSysColorBrush);
}
void HookCreatePen() {
  if (createPenHooked) return;
  createPenHooked = true;
  win::SetCreatePenRedirect(acCreatePen);
}
void UnhookGetSysColor() {
  if (!sysColorHooked) return;
  sysColorHooked = false;
  win::SetGetSysColorRedirect(nullptr);
}
void UnhookGetSysColorBrush() {
  if (!sysColorBrushHooked) return;
  sysColorBrushHooked = false;
  win::SetGetSysColorBrushRedirect(nullptr);
}
void UnhookCreatePen() {
  if (!createPenHooked) return;
  createPenHooked = false;
  win::SetCreatePenRedirect(nullptr);
}
bool SysColorsRedirected() { return sysColorHooked || sysColorBrushHooked || createPenHooked; }

win::DWORD acGetSysColor(int Index) {
  TsSkinManager* m = ColourSource();
  forms::TCustomForm* f = forms::Screen ? forms::Screen->ActiveForm() : nullptr;
  if (m && f && f->HandleAllocated() && win::IsWindowVisible(f->Handle())) {
    switch (Index) {
      case win::COLOR_WINDOW: return static_cast<win::DWORD>(m->PaletteColor(P::pcEditBG));
      case win::COLOR_WINDOWFRAME: return static_cast<win::DWORD>(m->PaletteColor(P::pcBorder));
      case win::COLOR_WINDOWTEXT: return static_cast<win::DWORD>(m->PaletteColor(P::pcEditText));
      case win::COLOR_INACTIVEBORDER: return static_cast<win::DWORD>(m->SkinCommonInfo.SysInactiveBorderColor);
      case win::COLOR_HIGHLIGHT: return static_cast<win::DWORD>(m->PaletteColor(P::pcSelectionBG_Focused));
      case win::COLOR_HIGHLIGHTTEXT: return static_cast<win::DWORD>(m->PaletteColor(P::pcSelectionText_Focused));
      case win::COLOR_BTNSHADOW:
      case win::COLOR_3DDKSHADOW: return static_cast<win::DWORD>(MixedShadow(m, false));
      case win::COLOR_3DLIGHT: return static_cast<win::DWORD>(MixedShadow(m, true));
      default: break;
    }
  }
  return win::RealGetSysColor(Index);
}

win::HBRUSH acGetSysColorBrush(int Index) {
  // The brushes belong to the manager and live as long as its skin: callers never free system brushes.
  if (TsSkinManager* m = ColourSource()) {
    switch (Index) {
      case win::COLOR_WINDOW: return m->Brushes[5];
      case win::COLOR_WINDOWTEXT: return m->SysBrushes[0];
      case win::COLOR_HIGHLIGHT: return m->SysBrushes[1];
      case win::COLOR_HIGHLIGHTTEXT: return m->SysBrushes[2];
      default: break;
    }
  }
  return win::RealGetSysColorBrush(Index);
}

win::HPEN acCreatePen(int Style, int Width, win::COLORREF Color) {
  if (TsSkinManager* m = ColourSource()) {
    switch (Color) {
      case 5: Color = static_cast<win::COLORREF>(m->PaletteColor(P::pcEditBG)); break;
      case 6: Color = static_cast<win::COLORREF>(m->PaletteColor(P::pcBorder)); break;
      case 11: Color = static_cast<win::COLORREF>(m->SkinCommonInfo.SysInactiveBorderColor); break;
      case 13: Color = static_cast<win::COLORREF>(m->PaletteColor(P::pcSelectionBG_Focused)); break;
      case 14: Color = static_cast<win::COLORREF>(m->PaletteColor(P::pcSelectionText_Focused)); break;
      case 15: Color = static_cast<win::COLORREF>(m->PaletteColor(P::pcMainColor)); break;
      case 16:
      case 21: Color = static_cast<win::COLORREF>(MixedShadow(m, false)); break;
      case 22: Color = static_cast<win::COLORREF>(MixedShadow(m, true)); break;
      case 0xC0C0C0:
      case 0xF0F0F0:
        Color = MixColorsWeighted(static_cast<std::uint32_t>(m->PaletteColor(P::pcEditText)),
                                  static_cast<std::uint32_t>(m->PaletteColor(P::pcEditBG)), 38);
        break;
      default: break;
    }
  }
  return win::RealCreatePen(Style, Width, Color);
}

namespace {
void RedirectSysColors(bool On) {
  if (On) {
    HookGetSysColor(), HookGetSysColorBrush(), HookCreatePen();
  } else {
    UnhookGetSysColor(), UnhookGetSysColorBrush(), UnhookCreatePen();
  }
}
}  // namespace

// ---- Option classes --------------------------------------------------------------------------------------------
bool TacOptions::GetBoolOption(int Index) const {
  switch (Index) {
    case 0: return FCheckEmptyAlpha;
    case 1: return FNoMouseHover;
    case 2: return FNativeBordersMaximized;
    case 3: return FStdGlyphsOrder;
    case 5: return FStdImgTransparency;
    case 6: return FDrawNonClientArea;
    default: return FChangeSysColors;
  }
}

void TacOptions::SetByIndex(int Index, bool Value) {
  switch (Index) {
    case 0: FCheckEmptyAlpha = Value; break;
    case 1: FNoMouseHover = Value; break;
    case 2: FNativeBordersMaximized = Value; break;
    case 3: FStdGlyphsOrder = Value; break;
    case 4:
      if (FChangeSysColors == Value) break;
      FChangeSysColors = Value;
      if (FOwner->IsDefault() && !FOwner->IsLoading() && !FOwner->IsDesigning() && FOwner->IsActive())
        RedirectSysColors(Value);
      break;
    case 5: FStdImgTransparency = Value; break;
    case 6:
      if (FDrawNonClientArea == Value) break;
      FDrawNonClientArea = Value;
      if (!FOwner->IsDesigning()) {
        TMessage m{SM_ALPHACMD, AlphaCmdWParam(skcNonClientAreaChanged), Value ? 1 : 0, 0};
        BroadcastToSkinnedForms(m);
      }
      break;
    default: break;
  }
}

void TacOptions::SetArrowsStyle(TacArrowsStyle Value) {
  if (FArrowsStyle == Value) return;
  FArrowsStyle = Value;
  FOwner->UpdateSkin(true);
}

TacArrowsStyle TacOptions::ActualArrowStyle() const {
  return FArrowsStyle == TacArrowsStyle::arsDefault ? FOwner->SkinCommonInfo.ArrowStyle : FArrowsStyle;
}

void TacOptions::SetScaleMode(TacScaleMode Value) {
  ChangeScaleMode(FScaleMode, Value, 0, 0);
  if (FOwner->IsDefault()) LibraryScaleMode = ScaleMode();
}

void TacOptions::SetPixelsPerInch(TacPixelsPerInch Value) {
  if (Value == FPixelsPerInch) return;
  if (ScaleMode() == TacScaleMode::smCustomPPI)
    ChangeScaleMode(TacScaleMode::smCustomPPI, TacScaleMode::smCustomPPI, Value, FPixelsPerInch);
  else
    FPixelsPerInch = static_cast<std::uint16_t>(Value);
}

void TacOptions::ChangeScaleMode(TacScaleMode OldMode, TacScaleMode NewMode, int NewPPI, int OldPPI) {
  TsSkinManager* m = FOwner;
  if (NewMode == TacScaleMode::smVCL) NewMode = TacScaleMode::smAuto;
  int oldPercent, newPercent;
  if (NewMode == TacScaleMode::smCustomPPI) {
    if (OldMode == TacScaleMode::smCustomPPI) {
      OldPPI = FPixelsPerInch;
      if (NewPPI) FPixelsPerInch = static_cast<std::uint16_t>(NewPPI); else NewPPI = OldPPI;
      oldPercent = OldPPI * 100 / 96;
      newPercent = NewPPI * 100 / 96;
    } else {
      oldPercent = acScalePercent[static_cast<size_t>(m->GetScale())];
      NewPPI = FPixelsPerInch;
      newPercent = NewPPI * 100 / 96;
      OldPPI = oldPercent * 96 / 100;
    }
  } else {
    oldPercent = ScaleMode() == TacScaleMode::smCustomPPI ? FPixelsPerInch * 100 / 96
                                                          : acScalePercent[static_cast<size_t>(m->GetScale())];
    size_t step = 0;
    if (NewMode == TacScaleMode::smAuto) step = static_cast<size_t>(std::min(3, m->SysFontScale));
    else if (NewMode != TacScaleMode::smOldMode) step = static_cast<size_t>(NewMode);
    newPercent = acScalePercent[step];
    NewPPI = acScalePPI[step];
  }
  const bool decreasing = newPercent < oldPercent;
  m->ManagerState.Include(MS::msScaleChanging);
  if (!m->IsDesigning() && m->OnScaleModeChange) {
    TScaleChangeData d{OldMode, NewMode, oldPercent, newPercent, OldPPI, NewPPI};
    m->OnScaleModeChange(m, d);
  }
  FPixelsPerInch = static_cast<std::uint16_t>(NewPPI);
  if (m->IsLoading() || m->IsDesigning()) {
    FScaleMode = NewMode;
    if (m->IsDefault() && !m->IsDesigning() && forms::Screen && oldPercent) {
      forms::TFont* f = forms::Screen->MessageFont();
      f->SetSize(forms::MulDiv(f->Size(), newPercent, oldPercent));
    }
    m->ManagerState.Exclude(MS::msScaleChanging);
  } else {
    ApplyScaleMode(NewMode, decreasing);
  }
}

void TacOptions::ApplyScaleMode(TacScaleMode NewMode, bool Decreasing) {
  TsSkinManager* m = FOwner;
  const bool wasNoUpdate = m->NoAutoUpdate;
  m->BeginUpdate();
  const std::intptr_t v = Decreasing ? 2 : 0;
  EnumSkinnedForms(m, [](TacSkinnedFormProvider* p, std::intptr_t) {
    p->SetFormState(p->FormState() | 0x1180);
    p->SetFormState(0x10000);
    if (p->Form()->BorderStyle() != forms::TFormBorderStyle::bsNone)
      win::SendMessageW(p->Form()->Handle(), win::WM_SETREDRAW, 0, 0);
  }, v);
  FScaleMode = NewMode;
  m->RefreshSkinData();
  m->UpdateAllScale();
  EnumSkinnedForms(m, [](TacSkinnedFormProvider* p, std::intptr_t) {
    p->SetFormState(p->FormState() & ~0x11180);
    SendSkinCommand(p->Form()->Handle(), skcPrepareCache, 0);
    p->SetFormState(0);
    win::SendMessageW(p->Form()->Handle(), win::WM_SETREDRAW, 1, 0);
    win::RedrawWindow(p->Form()->Handle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN |
                          win::RDW_UPDATENOW);
  }, v + 1);
  if (!wasNoUpdate) m->EndUpdate(true, false);
  if (m->OnScaleChanged) m->OnScaleChanged(this);
  m->ManagerState.Exclude(MS::msScaleChanging).Exclude(MS::msAnimScaling);
}

void TacSkinEffects::SetByIndex(int Index, bool Value) {
  bool& field = Index == 0 ? FAllowOuterEffects : FDiscoloredGlyphs;
  if (field == Value) return;
  field = Value;
  if (!Manager->IsLoading() && !Manager->NoAutoUpdate) Manager->RepaintForms(false);
}

void TacButtonsSupport::SetOldGlyphsMode(bool Value) {
  if (acOldGlyphsMode == Value) return;
  acOldGlyphsMode = Value;
  if (!FOwner->IsLoading() && !FOwner->IsDesigning()) FOwner->RepaintForms(true);
}

void TacScrollBarsSupport::SetByIndex(int Index, int Value) {
  int& field = Index == 0 ? FButtonsSize : FScrollSize;
  if (field == Value) return;
  field = Value;
  if (FOwner->IsLoading()) return;
  if (Index == 0) {
    FOwner->RepaintForms(false);
  } else {
    TMessage m = SkinCommand(skcScrollBarsChanged, nullptr);
    BroadcastToAppForms(m);
  }
}

void TacFonts::SetMainMode(TacFontMode Value) {
  if (FMainMode == Value) return;
  FMainMode = Value;
  TsSkinManager* m = SkinManager;
  if (m->IsLoading()) return;
  switch (Value) {
    case TacFontMode::fmDefault:
      if (!m->DefStoredFontName.empty()) m->ChangeAppFont(m->DefStoredFontName, true);
      break;
    case TacFontMode::fmFromSkin:
      m->ChangeAppFont(m->SkinCommonInfo.MainFont.empty() ? m->DefStoredFontName : m->SkinCommonInfo.MainFont, true);
      break;
    case TacFontMode::fmCustom: m->ChangeAppFont(FMainFont, true); break;
  }
}

void TacFonts::SetMainFont(const String& Value) {
  if (FMainFont == Value) return;
  FMainFont = Value;
  if (FMainMode == TacFontMode::fmCustom && !SkinManager->IsLoading()) SkinManager->ChangeAppFont(Value, true);
}

TsStoredSkin::TsStoredSkin(rtl::TCollection* Collection)
    : rtl::TCollectionItem(Collection), FMasterBitmap(new TBitmap), PackedData(new rtl::TMemoryStream) {
  if (auto* skins = dynamic_cast<TsStoredSkins*>(Collection); skins && skins->FOwner)
    skins->FOwner->SkinListController->UpdateNeeded = true;
}

TsStoredSkin::~TsStoredSkin() {
  delete FMasterBitmap;
  delete PackedData;
}

void TsStoredSkin::Assign(rtl::TPersistent* Source) {
  auto* s = dynamic_cast<TsStoredSkin*>(Source);
  if (!s) return rtl::TCollectionItem::Assign(Source);
  PackedData->Clear();
  s->PackedData->SetPosition(0);
  PackedData->CopyFrom(s->PackedData, s->PackedData->Size());
  FMasterBitmap->Assign(s->FMasterBitmap);
  FName = s->FName, FAuthor = s->FAuthor, FVersion = s->FVersion, FBorderColor = s->FBorderColor;
  FDescription = s->FDescription;
  FShadow1Color = s->FShadow1Color, FShadow1Offset = s->FShadow1Offset, FShadow1Blur = s->FShadow1Blur;
  FShadow1Transparency = s->FShadow1Transparency;
}

TsStoredSkins::TsStoredSkins(TsSkinManager* Owner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TsStoredSkin>(), Owner), FOwner(Owner) {}

int TsStoredSkins::IndexOf(const String& SkinName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name() == SkinName) return i;
  return -1;
}

void TsStoredSkins::Assign(rtl::TPersistent*) {}

void TsStoredSkins::Update(rtl::TCollectionItem* Item) {
  rtl::TCollection::Update(Item);
  if (FOwner && FOwner->OnSkinListChanged) FOwner->OnSkinListChanged(FOwner);
}


// ---- The skin list ---------------------------------------------------------------------------------------------
TacAddThread::TacAddThread(TacSkinListController* Owner)
    : rtl::TThread(true), FOwner(Owner), TimeEvent(new rtl::TSimpleEvent) {
  SetPriority(rtl::TThreadPriority::tpLower);
}

TacAddThread::~TacAddThread() { delete TimeEvent; }

void TacAddThread::Execute() {
  // The thread only paces the work: each step runs on the main thread.
  while (!Terminated() && !(forms::Application && forms::Application->Terminated())) {
    if (TimeEvent->WaitFor(12) != rtl::TWaitResult::wrTimeout) break;
    if (Terminated()) break;
    Synchronize([this] { DoTimer(); });
  }
}

void TacAddThread::DoTimer() {
  if (Terminated()) return;
  TacSkinListController* c = FOwner;
  c->stepping_ = true;
  c->DosCode = c->AddSkinData();
  if (c->DosCode != 0) {
    Terminate();
    c->FinishSearch();
    c->SendListChanged();
  }
  c->stepping_ = false;
}

TacSkinListController::TacSkinListController(TsSkinManager* AOwner)
    : ImgList(new forms::TImageList(nullptr)), SkinManager(AOwner) {
  ImgList->SetSize(140, 100);
}

TacSkinListController::~TacSkinListController() {
  StopThread();
  ReapThreads();
  if (FileInfo.FindHandle != rtl::INVALID_FILE_HANDLE) rtl::FindClose(FileInfo);
  ImgList->Free();
}

// The controller owns its adder thread and reaps it here, so no thread outlives the controller or clears the
// reference to a newer thread.
void TacSkinListController::StopThread() {
  if (!stepping_) ReapThreads();
  if (!Thread) return;
  Thread->Terminate();
  Thread->TimeEvent->SetEvent();
  // Inside a step the thread waits for that step to return: it is freed afterwards.
  if (stepping_) {
    retired_.push_back(Thread);
  } else {
    Thread->WaitFor();
    delete Thread;
  }
  Thread = nullptr;
}

void TacSkinListController::ReapThreads() {
  for (TacAddThread* t : std::exchange(retired_, {})) {
    t->WaitFor();
    delete t;
  }
}

void TacSkinListController::FinishSearch() {
  if (FileInfo.FindHandle != rtl::INVALID_FILE_HANDLE) rtl::FindClose(FileInfo);
  FileInfo.Name.clear();
  DosCode = 1;
  UpdateNeeded = false;
}

void TacSkinListController::AddControl(forms::TControl* Ctrl) {
  if (CtrlIndex(Ctrl) >= 0) return;
  const bool first = Controls.empty() && SkinList.empty();
  Controls.push_back(Ctrl);
  if (first) Reset(true, true);
}

void TacSkinListController::DelControl(forms::TControl* Ctrl) {
  const int i = CtrlIndex(Ctrl);
  if (i >= 0) Controls[static_cast<size_t>(i)] = nullptr;
}

int TacSkinListController::CtrlIndex(forms::TControl* Ctrl) const {
  if (!Ctrl) return -1;
  auto it = std::find(Controls.begin(), Controls.end(), Ctrl);
  return it == Controls.end() ? -1 : static_cast<int>(it - Controls.begin());
}

void TacSkinListController::Reset(bool MarkUpdate, bool Notify) {
  StopThread();
  if (FileInfo.FindHandle != rtl::INVALID_FILE_HANDLE) FinishSearch();
  SkinList.clear();
  ImgList->Clear();
  if (MarkUpdate) {
    UpdateNeeded = true;
    if (Notify) SendListChanged();
  }
}

void TacSkinListController::UpdateIfNeeded(bool Force) {
  if (UpdateNeeded) UpdateNeeded = !UpdateData(Force);
}

bool TacSkinListController::UpdateData(bool UpdateNow) {
  TsSkinManager* m = SkinManager;
  if (m->IsLoading() || (m->ComponentState() & rtl::csDestroying)) return false;
  TsSkinManager* def = DefaultManager();
  bool started = false;
  if (def == m || !def || rtl::CompareText(m->SkinDirectory(), def->SkinDirectory()) != 0) {
    Reset(false, false);
    if (m->SkinsFilter().Contains(TacSkinsFilterItem::sfiInternal))
      for (int i = 0; i < m->InternalSkins()->Count(); ++i) AddSkin(m->InternalSkins()->Items(i)->Name(), i);
    if (m->SkinsFilter().Contains(TacSkinsFilterItem::sfiExternal)) {
      sPath = m->GetFullSkinDirectory();
      if (rtl::DirectoryExists(sPath)) {
        DosCode = rtl::FindFirst(sPath + u"*.*", rtl::faAnyFile, FileInfo);
        if (UpdateNow) {
          while (DosCode == 0) DosCode = AddSkinData();
          FinishSearch();
        } else if (!Thread || Thread->Terminated()) {
          StartDelayedLoading();
          started = true;
        }
      } else if (FileInfo.FindHandle != rtl::INVALID_FILE_HANDLE) {
        FinishSearch();
      }
    }
  } else {
    ImgList->Clear();
    SkinList.clear();
    TacSkinListController* src = def->SkinListController;
    src->CheckThread();
    src->UpdateIfNeeded(true);
    SkinList = src->SkinList;
    for (int i = 0; i < src->ImgList->Count(); ++i) ImgList->AddImage(src->ImgList, i);
    UpdateNeeded = false;
  }
  if (!started) SendListChanged();
  return true;
}

int TacSkinListController::AddSkinData() {
  if (FileInfo.Name.empty()) return 1;
  const String& n = FileInfo.Name;
  // The extension is compared as written: only ".asz" in lower case names a packed skin.
  if (n[0] != u'.' && !(FileInfo.Attr & rtl::faDirectory) && rtl::ExtractFileExt(n) == u".asz") AddSkin(n, -1);
  return rtl::FindNext(FileInfo);
}

void TacSkinListController::AddSkin(const String& Name, int IntIndex) {
  TacSkinListData item{TacSkinMode::smExtPacked, -1, Name};
  rtl::TMemoryStream preview;
  bool found;
  if (IntIndex < 0) {
    found = LoadPreviewFromFile(&preview, sPath + Name);
    // The entry was taken for its ".asz" extension, which is what is cut off.
    item.skName = Name.substr(0, Name.size() - 4);
  } else {
    found = ExtractPreviewImage(&preview, SkinManager->InternalSkins()->Items(IntIndex)->PackedData);
    item.skSkinMode = TacSkinMode::smInternal;
  }
  if (found) {
    std::unique_ptr<TBitmap> bmp(new TBitmap);
    try {
      preview.SetPosition(0);
      LoadBitmapFromPngStream(bmp.get(), &preview);
      if (bmp->Width() > 0 && bmp->Height() > 0) item.skImageIndex = ImgList->Add(bmp.get(), nullptr);
    } catch (const rtl::Exception&) {
      // A preview that is not a readable PNG leaves the entry without a picture.
    }
  }
  SkinList.push_back(item);
}

void TacSkinListController::CheckThread() {
  if (!Thread || Thread->Terminated()) return;
  StopThread();
  while (DosCode == 0) DosCode = AddSkinData();
  FinishSearch();
  SendListChanged();
}

void TacSkinListController::StartDelayedLoading() {
  StopThread();
  Thread = new TacAddThread(this);
  Thread->AfterConstruction();
  Thread->Start();
}

void TacSkinListController::SendListChanged() {
  for (size_t i = 0; i < Controls.size(); ++i)
    if (Controls[i]) Controls[i]->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinListChanged), 0);
}

void TacSkinListController::SendSkinChanged() {
  for (forms::TControl* c : Controls) SendToControl(c, skcSkinListSkinChanged, 0, true);
}

namespace {
bool MatchesSkinType(const TacSkinListData& d, TacSkinTypes Type) {
  switch (Type) {
    case TacSkinTypes::stUnpacked: return d.skSkinMode != TacSkinMode::smInternal;
    case TacSkinTypes::stPacked: return d.skSkinMode == TacSkinMode::smInternal;
    default: return true;
  }
}

// Names of the list's entries that pass Filter into List (itself when a string list, else sorted through a
// temporary list); the first name collected, or empty for another kind of list.
String CollectSkinNames(TacSkinListController* c, rtl::TStrings* List, bool CreateDataObject, TacSkinTypes Type,
                        bool ExternalOnly) {
  List->Clear();
  auto* own = dynamic_cast<rtl::TStringList*>(List);
  rtl::TStringList temp;
  rtl::TStringList* target = own ? own : &temp;
  c->CheckThread();
  c->UpdateIfNeeded(true);
  for (const TacSkinListData& d : c->SkinList) {
    if (!MatchesSkinType(d, Type) || (ExternalOnly && d.skSkinMode == TacSkinMode::smInternal)) continue;
    if (CreateDataObject) {
      auto* data = new TacItemDrawData;
      data->ImageIndex = d.skImageIndex;
      target->AddObject(d.skName, data);
    } else {
      target->Add(d.skName);
    }
  }
  String first = own && own->Count() > 0 ? own->Strings(0) : String();
  if (!own) {
    temp.Sort();
    for (int i = 0; i < temp.Count(); ++i) List->AddObject(temp.Strings(i), temp.Objects(i));
  }
  return first;
}
}  // namespace

}  // namespace skin
