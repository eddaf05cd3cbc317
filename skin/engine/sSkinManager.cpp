#include "skin/engine/sSkinManager.h"

#include <algorithm>
#include <optional>
#include <cstring>
#include <cstdio>
#include <memory>
#include <new>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/forms/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/files.h"
#include "platform/rtl/random.h"
#include "platform/rtl/strings.h"
#include "platform/win/dwmapi.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/acFontStore.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/MessageBox.h"
#include "skin/paint/PixelRows.h"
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

// The options text of a skin (its "Options.dat" file or entry), case-sensitive; whether its bytes end inside a line
// (skin editors end every line, so the text was cut short; the zero bytes of a 16-bit text's last character aside),
// told from the bytes as they are read.
bool OptionsFromStream(rtl::TStream* Stream, TMemIniFile* Options) {
  bool cutShort = false;
  Stream->SetPosition(0);
  Options->LoadFromStream(Stream, [&cutShort](std::string_view bytes) {
    std::size_t end = bytes.size();
    while (end > 1 && bytes[end - 1] == 0) --end;
    cutShort = end > 0 && bytes[end - 1] != '\n';
  });
  return cutShort;
}

// What makes a skin's options text, read whole, unusable: an end inside a line, no skin-wide section (not a skin's
// options at all), or more sections than a skin has. A skin may leave out any standard section: the controls of a
// missing one keep their standard look.
std::optional<TacSkinFault> OptionsFault(bool CutShort, const TMemIniFile& Options) {
  if (CutShort) return TacSkinFault::sfCutShort;
  if (!Options.SectionExists(u"GLOBALINFO")) return TacSkinFault::sfBadOptions;
  if (Options.SectionCount() > kMaxSkinSections) return TacSkinFault::sfTooManySections;
  return std::nullopt;
}

[[noreturn]] void ThrowRefusal(const String& FileName, TacSkinFault Fault, const String& Detail = String()) {
  throw ESkinRefused(TacSkinRefusal{FileName, Fault, Detail});
}

// The options of a packed skin read into Packed (from the file Source, empty for a stored skin), held to the options
// file's bound and checked as that file is.
void TakePackedOptions(const TacSkinConvertor& Packed, TMemIniFile* Options, const String& Source) {
  if (!Packed.Options) ThrowRefusal(Source, TacSkinFault::sfNoOptions);
  if (Packed.Options->Size() > kMaxOptionsFileSize) ThrowRefusal(Source, TacSkinFault::sfTooLarge, u"Options.dat");
  const bool cutShort = OptionsFromStream(Packed.Options, Options);
  if (const auto fault = OptionsFault(cutShort, *Options)) ThrowRefusal(Source, *fault, u"Options.dat");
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

// Deliberate: the system routines answer with skin colours only through the default manager with a loaded skin, not
// whenever a default manager exists: without a loaded skin its palette is not what any window is drawn in (left from an
// earlier skin, or never read), and a window of the standard look asking then would be drawn in it instead of the
// system's colours.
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
bool acDefaultCharset = false;
bool acSkinChanging = false;
bool acOldGlyphsMode = true;

TacManagerServices& ManagerServices() {
  static TacManagerServices services;
  return services;
}

TsSkinManager* DefaultManager() { return defaultManager; }

void HookControlMenu(forms::TPopupMenu* Menu, TsSkinManager* Manager) {
  if (Menu && Manager) Manager->SkinableMenus()->HookPopupMenu(Menu, Manager->Active());
}

int GetScaledPPI(rtl::TComponent* Component, forms::TControl* Control, bool RequireActive) {
  auto* m = dynamic_cast<TsSkinManager*>(Component);
  if (!m) m = defaultManager;
  if (m && (!RequireActive || m->IsActive())) {
    if (m->IsDesigning()) return 96;
    if (m->CurrentScaleMode() == TacScaleMode::smCustomPPI) return m->Options()->PixelsPerInch();
    return m->StepPPI();
  }
  return Control ? GetControlPPI(Control) : GetMainFormPPI();
}

win::LRESULT SendSkinCommand(win::HWND Wnd, int Code, win::LPARAM LParam) {
  return Wnd ? SendMessageDirect(Wnd, SM_ALPHACMD, AlphaCmdWParam(Code), LParam) : 0;
}

win::LRESULT SendSkinCommandToControl(forms::TControl* Control, int Code, win::LPARAM LParam) {
  auto* w = dynamic_cast<forms::TWinControl*>(Control);
  // A control whose window is not made yet still answers (its default section, its density): by Perform, not with
  // 0. Every skinned window asks its controls while it is built, before their windows exist; an answer of 0 would
  // give such a control no section (0 - 1) and no density, so it would stay unskinned until asked again.
  if (w && !w->HandleAllocated() && !(w->ComponentState() & rtl::csDestroying))
    return w->Perform(SM_ALPHACMD, AlphaCmdWParam(Code), LParam);
  return SendMessageToControl(Control, SM_ALPHACMD, AlphaCmdWParam(Code), LParam);
}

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

void StartSkinManager() {
  StartSkinData();
  // A control the class library scaled to another density (that of the parent it was given, say) paints at that
  // density, its skinned children with it.
  forms::SetScaledHandler([](forms::TControl* Control, int PPI) { SendSkinCommandToControl(Control, skcSetPPI, PPI); });
  // The error box of a packed skin in the wrong format is a standard dialog in the system's own colours.
  acShowPackedSkinError = [](TObject* Manager, const String& Message) {
    auto* m = dynamic_cast<TsSkinManager*>(Manager);
    const TacSkinningRules rules = m ? m->SkinningRules() : TacSkinningRules{};
    if (m) {
      TacSkinningRules standard = rules;
      standard.Exclude(TacSkinningRule::srStdDialogs);
      m->SetSkinningRules(standard);
    }
    const bool redirected = SysColorsRedirected();
    if (redirected) RedirectSysColors(false);
    forms::MessageDlg(Message, forms::TMsgDlgType::mtError, forms::TMsgDlgButtons{forms::TMsgDlgBtn::mbOK});
    if (redirected) RedirectSysColors(true);
    if (m) m->SetSkinningRules(rules);
  };
  for (int i = 1; i <= rtl::ParamCount(); ++i)
    if (rtl::LowerCase(rtl::ParamStr(i)) == u"/acver") {
      forms::ShowMessage(u"Tesselux v14.20");
      break;
    }
}

void StopSkinManager() {
  forms::SetScaledHandler(nullptr);
  StopSkinData();
}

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
  // The forms get the mode asked for: smVCL hands their scaling to the class library while the skin is drawn as in
  // smAuto.
  if (FOwner->IsDefault()) LibraryScaleMode = Value;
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
      if (NewPPI)
        FPixelsPerInch = static_cast<std::uint16_t>(NewPPI);
      else
        NewPPI = OldPPI;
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
    if (NewMode == TacScaleMode::smAuto) {
      NewPPI = m->AutoPPI();
    } else {
      NewPPI = acScalePPI[NewMode == TacScaleMode::smOldMode ? 0 : static_cast<size_t>(NewMode)];
    }
    newPercent = NewPPI * 100 / 96;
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
  EnumSkinnedForms(
      m,
      [](TacSkinnedFormProvider* p, std::intptr_t) {
        // The border window shows the whole form as it stands, client area included, while the frozen form changes
        // size under it: the place a shrinking form leaves shows its old picture until the release, not what lies
        // behind the form.
        p->CaptureCover();
        p->SetFormState(p->FormState() | 0x1180);
        p->SetFormState(p->FormState() | 0x10000);
        p->ShowCover();
        if (p->Form()->BorderStyle() != forms::TFormBorderStyle::bsNone)
          win::SendMessageW(p->Form()->Handle(), win::WM_SETREDRAW, 0, 0);
      },
      v);
  FScaleMode = NewMode;
  m->RefreshSkinData(true);
  m->UpdateAllScale();
  EnumSkinnedForms(
      m,
      [](TacSkinnedFormProvider* p, std::intptr_t) {
        const win::HWND h = p->Form()->Handle();
        p->SetFormState(p->FormState() & ~0x11180);
        // The picture is made again at the new scale: a provider that kept its background as unchanged would
        // answer that nothing needs painting.
        SendSkinCommand(h, skcSetBGChanged, 0);
        SendSkinCommand(h, skcPrepareCache, 0);
        p->SetFormState(0);
        win::SendMessageW(h, win::WM_SETREDRAW, 1, 0);
        if (!p->HasSkinSection()) win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
      },
      v + 1);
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

void TsStoredSkin::DefineProperties(rtl::TFiler* Filer) {
  rtl::TCollectionItem::DefineProperties(Filer);
  const auto text = [Filer](const char16_t* Name, String& Field) {
    Filer->DefineProperty(
        Name, [&Field](rtl::TReader* r) { Field = r->ReadString(); },
        [&Field](rtl::TWriter* w) { w->WriteString(Field); }, !Field.empty());
  };
  const auto number = [Filer](const char16_t* Name, auto& Field, int Default) {
    Filer->DefineProperty(
        Name,
        [&Field](rtl::TReader* r) { Field = static_cast<std::remove_reference_t<decltype(Field)>>(r->ReadInteger()); },
        [&Field](rtl::TWriter* w) { w->WriteInteger(Field); }, Field != Default);
  };
  text(u"Name", FName);
  // The picture as the class library stores a bitmap: its byte count, then the BMP file.
  Filer->DefineBinaryProperty(
      u"MasterBitmap.Data",
      [this](rtl::TStream* s) {
        std::int32_t size = 0;
        s->ReadBuffer(&size, sizeof size);
        if (size < 0 || size > s->Size() - s->Position()) throw rtl::EReadError(u"Неверный размер рисунка в потоке");
        FMasterBitmap->LoadFromStream(s);
      },
      [this](rtl::TStream* s) {
        rtl::TMemoryStream bmp;
        FMasterBitmap->SaveToStream(&bmp);
        const auto size = static_cast<std::int32_t>(bmp.Size());
        s->WriteBuffer(&size, sizeof size);
        s->WriteBuffer(bmp.Memory(), size);
      },
      !FMasterBitmap->Empty());
  number(u"Shadow1Color", FShadow1Color, 0);
  number(u"Shadow1Offset", FShadow1Offset, 0);
  number(u"Shadow1Blur", FShadow1Blur, -1);
  number(u"Shadow1Transparency", FShadow1Transparency, 0);
  number(u"BorderColor", FBorderColor, 0xFF00FF);
  Filer->DefineProperty(
      u"Version", [this](rtl::TReader* r) { FVersion = r->ReadFloat(); },
      [this](rtl::TWriter* w) { w->WriteFloat(FVersion); }, FVersion != 0);
  text(u"Author", FAuthor);
  text(u"Description", FDescription);
  Filer->DefineBinaryProperty(
      u"Data",
      [this](rtl::TStream* s) {
        PackedData->Clear();
        PackedData->CopyFrom(s, 0);
        PackedData->SetPosition(0);
      },
      [this](rtl::TStream* s) { s->WriteBuffer(PackedData->Memory(), PackedData->Size()); }, PackedData->Size() > 0);
  text(u"OriginName", OrigName);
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
    : ImgList(new TsAlphaImageList(nullptr)), SkinManager(AOwner) {
  ImgList->AfterConstruction();
  // The previews follow the display density as every alpha image list does: that list has no switch to keep its
  // images at their design size (only the character image list has one), and adding one for the previews alone
  // would give them a size no other image of a dense screen has.
  ImgList->SetWidth(140);
  ImgList->SetHeight(100);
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
  // A preview of any size becomes one picture of the list's size; one that is not a readable PNG leaves the entry
  // without a picture.
  preview.SetPosition(0);
  if (found && ImgList->TryLoadFromPngStream(&preview)) item.skImageIndex = ImgList->Count() - 1;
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

String TsSkinManager::GetSkinNames(rtl::TStrings* List, bool CreateDataObject, TacSkinTypes SkinType) {
  return CollectSkinNames(SkinListController, List, CreateDataObject, SkinType, false);
}

void TsSkinManager::GetExternalSkinNames(rtl::TStrings* List, bool CreateDataObject, TacSkinTypes SkinType) {
  TsSkinManager* def = DefaultManager();
  // A manager sharing the default's folder takes the default's list as it is now.
  if (def && def != this && rtl::CompareText(SkinDirectory(), def->SkinDirectory()) == 0)
    SkinListController->UpdateNeeded = true;
  CollectSkinNames(SkinListController, List, CreateDataObject, SkinType, true);
}

String TsSkinManager::GetRandomSkin() {
  rtl::TStringList names;
  GetSkinNames(&names, false, TacSkinTypes::stAllSkins);
  if (names.Count() == 0) return String();
  std::mt19937 gen(static_cast<std::uint32_t>(rtl::clock::NowNs() ^ (rtl::clock::NowNs() >> 32)));
  return names.Strings(static_cast<int>(gen() % static_cast<std::uint32_t>(names.Count())));
}

// ---- The skin manager: lifecycle -----------------------------------------------------------------------------------
namespace {

// A command to every form: the designed form and its children plus the skinned forms at design time, every form
// of the application at run time.
void BroadcastCommand(TsSkinManager* m, TMessage& Message) {
  if (m->IsDesigning()) {
    if (auto* form = dynamic_cast<forms::TWinControl*>(m->Owner())) {
      form->Perform(Message.Msg, Message.WParam, Message.LParam);
      if (FormRegistryServices().BroadcastToChildControls)
        FormRegistryServices().BroadcastToChildControls(form, Message);
    }
    BroadcastToSkinnedForms(Message);
  } else {
    BroadcastToAppForms(Message);
  }
}

// The font controls have when nothing chose another.
String DefaultFontName() {
  forms::TFont f;
  return f.Name();
}

void RegisterRegistryServices() {
  TacFormRegistryServices& s = FormRegistryServices();
  s.IsDefaultManager = [](TsSkinManager* m) { return m && m == defaultManager; };
  // The skin-change effect being on is enough, whether animations are allowed or not: the forms are locked for the
  // change either way, and their controls wait for the unlock rather than paint under the lock.
  s.SkinChangeAnimated = [](TsSkinManager* m) { return m && m->AnimEffects()->SkinChanging()->Active(); };
  s.ManagerBusy = [](TsSkinManager* m) { return m && (m->IsLoading() || m->IsDesigning()); };
  AltGlyphOrderQuery = [] { return defaultManager && !defaultManager->Options()->StdGlyphsOrder(); };
}

// Keeps a manager state for the length of a scope, also when an exception leaves it.
// A state already set by an outer scope stays set.
class StateScope {
 public:
  StateScope(TsSkinManager* m, MS v) : m_(m), v_(v), was_(m->ManagerState.Contains(v)) { m_->ManagerState.Include(v_); }
  ~StateScope() {
    if (!was_) m_->ManagerState.Exclude(v_);
  }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  TsSkinManager* m_;
  MS v_;
  bool was_;
};

}  // namespace

namespace {
// The keyed pixels of one picture counted by rectangle: the count above and left of each pixel, one table made in a
// pass over the picture.
class KeyedPixels {
 public:
  explicit KeyedPixels(PixelRows& Rows)
      : w_(Rows.width), sums_(std::size_t(Rows.width + 1) * std::size_t(Rows.height + 1)) {
    for (int y = 0; y < Rows.height; ++y) {
      const std::uint32_t* row = Rows.Row(y);
      std::uint32_t inRow = 0;
      for (int x = 0; x < w_; ++x) {
        inRow += (row[x] & 0xFFFFFF) == acTransparentColor ? 1 : 0;
        At(x + 1, y + 1) = At(x + 1, y) + inRow;
      }
    }
  }
  // Whether columns X0 .. X1 of rows Y0 .. Y1 (ends exclusive, within the picture) hold a keyed pixel.
  bool Any(int X0, int Y0, int X1, int Y1) const {
    return X1 > X0 && Y1 > Y0 && At(X1, Y1) - At(X0, Y1) - At(X1, Y0) + At(X0, Y0) > 0;
  }

 private:
  std::uint32_t& At(int X, int Y) { return sums_[std::size_t(Y) * std::size_t(w_ + 1) + std::size_t(X)]; }
  std::uint32_t At(int X, int Y) const { return sums_[std::size_t(Y) * std::size_t(w_ + 1) + std::size_t(X)]; }
  int w_;
  std::vector<std::uint32_t> sums_;
};

}  // namespace

struct TsSkinManager::BorderScans {
  struct Picture {
    std::uint64_t scanned = 0;  // pixels read one by one
    std::unique_ptr<KeyedPixels> index;
  };
  // By picture: the pictures a load asks of stay as they are until it ends (the cache and the master hold them).
  std::unordered_map<const TBitmap*, Picture> pictures;
};

TsSkinManager::TsSkinManager(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  SkinCommonInfo.OptionsDat = new TMemIniFile;
  SkinCommonInfo.OptionsDat->SetCaseSensitive(true);
  FSkinableMenus = nullptr;
  SkinListController = nullptr;
  MasterBitmap = nullptr;
  ResetSkinData();
  EmbeddedFonts = new fontstore::TacEmbeddedFonts(nullptr);
  FEffects = new TacSkinEffects(this);
  FFonts = new TacFonts(this);
  FThirdParty = new TsThirdPartyList;
  for (auto& list : ThirdLists) {
    list = new rtl::TStringList;
    list->SetCaseSensitive(true);
  }
  SkinCommonInfo.SysInactiveBorderColor = static_cast<TColor>(forms::ColorToRGB(forms::clInactiveBorder));
  FBuiltInSkins = new TsStoredSkins(this);
  FCommonSections = new rtl::TStringList;
  FCommonSections->SetCaseSensitive(true);
  FMenuSupport = new TacMenuSupport(this);
  FOptions = new TacOptions(this);
  FScrollsOptions = new TacScrollBarsSupport(this);
  FButtonsSupport = new TacButtonsSupport(this);
  FLabelsSupport = new TacLabelsSupport;
  FAnimEffects = new TacAnimEffects(this);
  SkinListController = new TacSkinListController(this);
  FSkinableMenus = ManagerServices().CreateMenuPainter ? ManagerServices().CreateMenuPainter(this) : nullptr;
  if (!FSkinableMenus) FSkinableMenus = new TacMenuPainter;
  PreviewBuffer = new TacSkinEditorData{};
  MasterBitmap = new TBitmap;
  SysPPI = forms::ScreenPixelsPerInch();
  SysFontScale = ScaleStepOfPPI(SysPPI);
  if (!defaultManager) {
    defaultManager = this;
    RegisterRegistryServices();
    if (!IsDesigning() && forms::Application)
      forms::Application->HookMainWindow(this, [this](TMessage& m) { return MainWindowHook(m); });
  }
  TimerCheckHot = new forms::TTimer(nullptr);
  TimerCheckHot->SetInterval(100);
  TimerCheckHot->SetOnTimer([this](TObject*) { CheckHot(); });
}

void TsSkinManager::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  LoadThirdLists(false);
  if (FSkinDirectory.empty()) FSkinDirectory = kDefaultSkinDirectory;
  SkinListController->UpdateIfNeeded(false);
}

void TsSkinManager::Loaded() {
  const bool wasActive = IsActive();
  rtl::TComponent::Loaded();
  if (FSkinDirectory.empty()) FSkinDirectory = kDefaultSkinDirectory;
  if (FMenuSupport->FIcoLineSkin.empty()) FMenuSupport->FIcoLineSkin = u"ICOLINE";
  LoadThirdLists(false);
  if (FActive && !FSkinName.empty()) SendNewSkin(false);
  UpdateDialogFlag();
  if (!wasActive && IsActive() && !IsDesigning()) FireEvent(OnActivate);
  if (!IsDesigning() && IsActive()) {
    if (auto* frame = dynamic_cast<forms::TCustomFrame*>(Owner()); frame && frame->HandleAllocated()) {
      if (!ForeignProviderList) ForeignProviderList = new rtl::TList;
      if (ManagerServices().SkinNewWindow) ManagerServices().SkinNewWindow(frame->Handle());
    }
  }
  SkinListController->Reset(true, false);
  SkinListController->UpdateIfNeeded(true);
}

TsSkinManager::~TsSkinManager() {
  // The skin list's adder thread calls back into the manager: it stops first.
  delete SkinListController;
  SkinListController = nullptr;
  if (SkinCommonInfo.Active) FireEvent(OnDeactivate);
  // The redirections and the window-creation hook must not outlive the manager whose colours they answer with.
  if (GlobalHookInstalled) UnInstallHook();
  ResetSkinData();
  TsCommonData::ForgetManager(this);
  FExtendedBorders = false;
  if (defaultManager == this && ColourSource() == nullptr) RedirectSysColors(false);
  delete FAnimEffects;
  delete FBuiltInSkins;
  delete EmbeddedFonts;
  delete SkinCommonInfo.OptionsDat;
  SkinCommonInfo.OptionsDat = nullptr;
  SkinFile = nullptr;
  delete FSkinableMenus;
  FSkinableMenus = nullptr;
  TimerCheckHot->Free();
  delete FEffects;
  delete FCommonSections;
  delete FMenuSupport;
  delete FOptions;
  delete FScrollsOptions;
  delete FButtonsSupport;
  delete FLabelsSupport;
  delete FFonts;
  delete MasterBitmap;
  delete PreviewBuffer;
  if (defaultManager == this) {
    if (!IsDesigning() && forms::Application) forms::Application->UnhookMainWindow(this);
    defaultManager = nullptr;
  }
  SaveThirdLists();
  for (auto& list : ThirdLists) delete list;
  FreeBrushes();
  delete FThirdParty;
  delete sc;
}

void TsSkinManager::SetActive(bool Value) {
  if (FActive != Value) {
    FActive = Value;
    if (Value) {
      SetSkinName(FSkinName);
    } else if (!FSkinName.empty()) {
      if (defaultManager == this) LibraryScaleMode = TacScaleMode::smVCL;
      if (!IsLoading()) SendRemoveSkin();
      ResetSkinData();
      UpdateDialogFlag();
      if (!IsDesigning()) FireEvent(OnDeactivate);
    }
  }
  SkinListController->SendSkinChanged();
}

void TsSkinManager::SetSkinName(const String& Value) {
  const String oldName = FSkinName;
  FSkinName = Value;
  const bool wasActive = IsActive();
  if (FActive) {
    FireEvent(OnBeforeChange);
    if (GetExtendedBorders() && !NoAutoUpdate && FAnimEffects->SkinChanging()->Active() && FEffects->AllowAnimation())
      CaptureSkinnedForms(this);
    {
      StateScope changing(this, MS::msSkinChanging);
      if (Value.size() > 4 && rtl::UpperCase(Value.substr(Value.size() - 4)) == u".ASZ")
        FSkinName = Value.substr(0, Value.size() - 4);
      ResetSkinData();
      std::optional<TacSkinRefusal> refused;
      try {
        LoadSkin();
      } catch (const ESkinRefused& e) {
        refused = e.Refusal;
      } catch (const rtl::Exception& e) {
        FSkinName = oldName;
        ShowError(e.Message());
      }
      if (refused) RefuseSkin(*refused);
      if (!FActive) {
        SendRemoveSkin();
      } else if (!NoAutoUpdate) {
        SendNewSkin(true);
      }
      if (!wasActive && FActive && IsActive() && !IsDesigning()) FireEvent(OnActivate);
    }
    SkinCommonInfo.Active = !SkinDataArray.empty() && SkinDataArray[0] && !SkinDataArray[0]->gd.empty();
    if (!NoAutoUpdate) FireEvent(OnAfterChange);
  }
  if (!IsSkinChanging()) SkinListController->SendSkinChanged();
  UpdateDialogFlag();
}

void TsSkinManager::SetSkinDirectory(const String& Value) {
  if (rtl::CompareText(FSkinDirectory, Value) == 0 && FSkinDirectory.size() == Value.size()) return;
  FSkinDirectory = Value;
  SkinCommonInfo.SkinPath = GetFullSkinDirectory();
  SkinListController->Reset(true, true);
  if (!IsLoading()) SkinListController->UpdateIfNeeded(false);
  FireEvent(OnSkinListChanged);
}

void TsSkinManager::SetCommonSections(rtl::TStrings* Value) {
  FCommonSections->Clear();
  for (int i = 0; Value && i < Value->Count(); ++i) {
    String line = Value->Strings(i);
    if (line.empty() || line[0] != u';') line.erase(std::remove(line.begin(), line.end(), u' '), line.end());
    FCommonSections->Add(line);
  }
  if (FActive && !IsLoading()) SetSkinName(FSkinName);
}

void TsSkinManager::SetSkinsFilter(TacSkinsFilter Value) {
  if (FSkinsFilter == Value) return;
  FSkinsFilter = Value;
  SkinListController->Reset(true, true);
  FireEvent(OnSkinListChanged);
}

void TsSkinManager::SetSkinnedPopups(bool Value) {
  if (FSkinnedPopups == Value) return;
  FSkinnedPopups = Value;
  if (IsDesigning() || defaultManager != this) return;
  if (Value)
    FSkinableMenus->UpdateMenus();
  else
    FSkinableMenus->InitItems(false);
}

void TsSkinManager::SetSkinningRules(TacSkinningRules Value) {
  FSkinningRules = Value;
  UpdateDialogFlag();
}

String TsSkinManager::GetSkinInfo() const {
  if (!SkinCommonInfo.Active) return u"N/A";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", SkinCommonInfo.Version);
  return rtl::Utf8ToString(buf);
}

String TsSkinManager::GetFullSkinDirectory() const {
  // Either separator is accepted; the result uses this system's.
  String d = FSkinDirectory;
  std::replace(d.begin(), d.end(), u'\\', u'/');
  const String prog = rtl::IncludeTrailingPathDelimiter(ProgramFolder());
  if (d.rfind(u"..", 0) == 0) {
    String up = prog.substr(0, prog.empty() ? 0 : prog.size() - 1);
    while (!up.empty() && up.back() != u'/') up.pop_back();
    d = up + (d.size() > 3 ? d.substr(3) : String());
  } else if (d.rfind(u"./", 0) == 0) {
    d = prog + d.substr(2);
  } else if (d == u".") {
    d = prog;
  } else if (d.find(u':') == String::npos && d.rfind(u"//", 0) != 0 && (d.empty() || d[0] != u'/')) {
    d = prog + d;
  }
  return SkinFolderPath(NormalizeDirPath(d));
}

bool TsSkinManager::InitSkinFile() {
  TMemIniFile* options = SkinCommonInfo.OptionsDat;
  // Folder, options and packed file are found as their names are written in any letter case.
  // Without a name the skin folder itself is the skin's: its options and images are taken from it.
  SkinCommonInfo.SkinPath = rtl::IncludeTrailingPathDelimiter(FindSkinFile(GetFullSkinDirectory() + FSkinName));
  SkinIsPacked = false;
  // The previous skin's packed reader goes with it: a folder skin's separate images must not be found in it.
  delete sc;
  sc = nullptr;
  // The packed file is looked for in the same folder as the skin folders (and as the skin list searches), not
  // relative to the process's current folder.
  const String packed = FindSkinFile(GetFullSkinDirectory() + FSkinName + u".asz");
  const String optionsFile = FindSkinFile(SkinCommonInfo.SkinPath + u"Options.dat");
  OptionsSource.clear();
  // A skin is used only when it can be read whole: any file of it that cannot refuses the skin (ESkinRefused).
  if (acPreviewList) {
    options->SetStrings(acPreviewList);
  } else if (rtl::FileExists(optionsFile)) {
    OptionsSource = optionsFile;
    // Read from the file itself: its bytes are not held beside their text.
    bool cutShort = false;
    const TacFileRead read = ReadSkinFile(optionsFile, kMaxOptionsFileSize, [&](rtl::TStream& file, rtl::Int64) {
      cutShort = OptionsFromStream(&file, options);
    });
    if (read != TacFileRead::frRead) ThrowRefusal(optionsFile, FaultOfRead(read));
    if (const auto fault = OptionsFault(cutShort, *options)) ThrowRefusal(optionsFile, *fault);
  } else if (rtl::FileExists(packed)) {
    OptionsSource = packed;
    if (const auto fault = LoadPackedSkinFile(packed, sc)) ThrowRefusal(packed, *fault);
    TakePackedOptions(*sc, options, packed);
    SkinIsPacked = true;
  } else {
    SkinCommonInfo.SkinPath.clear();
    int index = FBuiltInSkins->IndexOf(FSkinName);
    if (index < 0) {
      if (FBuiltInSkins->Count() == 0) {
        FActive = false;
        return false;
      }
      FSkinName = FBuiltInSkins->Items(0)->Name();
      index = 0;
    }
    TsStoredSkin* stored = FBuiltInSkins->Items(index);
    if (stored->PackedData->Size() > 0) {
      sc = new TacSkinConvertor;
      sc->OwnsPackedData = false;
      sc->PackedData = stored->PackedData;
      const std::optional<TacSkinFault> fault = ReadPackedSkin(sc);
      sc->PackedData = nullptr;
      // Stored bytes that are not a whole packed skin are refused as such a file is (no file name: they have none),
      // rather than loading a skin without sections under the stored name.
      if (fault) ThrowRefusal(String(), *fault);
      TakePackedOptions(*sc, options, String());
      SkinIsPacked = true;
    } else {
      // A stored skin without data has no options of its own: the previous skin's must not load in its name.
      SkinIsPacked = false;
      options->Clear();
    }
  }
  SkinFile = options;
  return true;
}

void TsSkinManager::ReloadSkin(int PPI) {
  if (!FActive) return;
  borderScans_ = std::make_unique<BorderScans>();
  const rtl::ScopeExit scansDone([this] { borderScans_.reset(); });
  try {
    if (!InitSkinFile()) return;
    try {
      LoadFonts();
      LoadCommonData();
      TacSkinData* d = CommonSkinData(PPI);
      d->LoadParams();
      d->LoadOptions();
      d->InitConstantIndexes();
      d->InitMaskIndexes();
      d->InitMaskParams();
      InitSkinParams();
      d->CheckShadows();
    } catch (const ESkinRefused&) {
      throw;
    } catch (const rtl::Exception& e) {
      // A value of the options the loader cannot read (an image descriptor with a field that is not a number).
      if (OptionsSource.empty()) throw;
      ThrowRefusal(OptionsSource, TacSkinFault::sfBadOptions, SkinIsPacked ? String(u"Options.dat") : String());
    }
  } catch (const std::bad_alloc&) {
    // The system gave no more memory part way: the skin is refused as one that cannot be read whole. What was
    // loaded goes first, so that the refusal and the standard look have memory to be made with.
    for (TacSkinData* d : SkinDataArray)
      if (d) d->Reset();
    delete MasterBitmap;
    MasterBitmap = nullptr;
    DecodedMaster.reset();
    delete sc;
    sc = nullptr;
    ThrowRefusal(OptionsSource.empty() ? FSkinName : OptionsSource, TacSkinFault::sfOutOfMemory);
  }
  FireEvent(OnSkinLoading);
}

void TsSkinManager::RefuseSkin(const TacSkinRefusal& Refusal) {
  // The standard look, as when no skin is found.
  ResetSkinData();
  CloseSkinFile();
  delete sc;
  sc = nullptr;
  SkinIsPacked = false;
  SkinCommonInfo.SkinPath.clear();
  FActive = false;
  if (OnSkinRefused) {
    OnSkinRefused(this, Refusal);
  } else if (Refusal.Fault == TacSkinFault::sfNotPacked || Refusal.Fault == TacSkinFault::sfPackTooLarge) {
    if (acShowPackedSkinError) acShowPackedSkinError(this, acNotPackedMessage);
  } else {
    forms::ShowMessage(u"Internal format error in the \"" + FSkinName +
                       u"\" skin. Please, update this skin to latest version.");
  }
}

void TsSkinManager::LoadSkin() {
  const int ppi = FOptions->ScaleMode() == TacScaleMode::smCustomPPI ? FOptions->PixelsPerInch() : StepPPI();
  CommonSkinData(ppi);
}

TacSkinData* TsSkinManager::CommonSkinData(int aPPI) {
  if (!SkinCommonInfo.Active && !HasState(this, MS::msSkinChanging) && !HasState(this, MS::msBroadCasting)) {
    TacSkinData* def = acDefaultSkinData[0];
    if (def) {
      def->PPI = aPPI;
      def->ScalePercent = aPPI * 100 / 96;
    }
    return def;
  }
  if (IsDesigning()) aPPI = 96;
  if (SkinDataArray.empty()) SkinDataArray.push_back(nullptr);
  TacSkinData*& slot = SkinDataArray[0];
  if (slot) {
    if (HasState(this, MS::msSkinChanging) && !slot->Initializing && slot->gd.empty()) slot->Init();
  } else {
    slot = new TacSkinData(this, aPPI);
    if (HasState(this, MS::msSkinChanging)) slot->Init();
  }
  return slot;
}

void TsSkinManager::LoadFonts() {
  // Only the skin being loaded brings fonts: a packed reader left from an earlier skin does not.
  fontstore::LoadSkinFonts(EmbeddedFonts, SkinIsPacked ? sc : nullptr, SkinCommonInfo.OptionsDat,
                           SkinCommonInfo.SkinPath);
}

void TsSkinManager::LoadCommonData() {
  const TMemIniFile& ini = *SkinCommonInfo.OptionsDat;
  // The colour filters change MasterBitmap, never the decoded image: a reload of the same files starts from it. A
  // master no filter has changed is the decoded image itself (the copy is made before a filter changes it, see
  // KeepDecodedMaster): a skin's largest picture is held once.
  const String source = SkinCommonInfo.SkinPath + u"|" + FSkinName + u"|" + (SkinIsPacked ? u"packed|" : u"|") +
                        ini.ReadString(u"GLOBALINFO", u"MASTERBITMAP", String());
  const bool same = ReloadSameFiles && source == DecodedMasterSource && MasterBitmap;
  if (same && DecodedMaster) {
    delete MasterBitmap;
    MasterBitmap = new TBitmap;
    AssignMasterBitmap(MasterBitmap, DecodedMaster.get());
  } else if (!same) {
    delete MasterBitmap;
    MasterBitmap = new TBitmap;
    DecodedMaster.reset();
    const std::unique_ptr<TBitmap> decoded(
        DecodeMasterBitmap(ini, SkinCommonInfo.SkinPath, SkinIsPacked ? sc : nullptr));
    TakeMasterBitmap(MasterBitmap, decoded.get());
    DecodedMasterSource = source;
  }
  const String g = u"GLOBALINFO";
  SkinCommonInfo.Author = ini.ReadString(g, u"AUTHOR", String());
  SkinCommonInfo.Description = ini.ReadString(g, u"DESCRIPTION", String());
  SkinCommonInfo.MainFont = ini.ReadString(g, u"MainFont", String());
  SkinCommonInfo.UseAeroBluring = ini.ReadBool(g, u"AEROBLUR", false);
  SkinCommonInfo.BrightMin = ini.ReadInteger(g, u"BRIGHTMIN", -50);
  SkinCommonInfo.BrightMax = ini.ReadInteger(g, u"BRIGHTMAX", 50);
  SkinCommonInfo.BIVAlign = ini.ReadInteger(g, u"BIVALIGN", 0);
  SkinCommonInfo.BIKeepHUE = ini.ReadInteger(g, u"BIKEEPHUE", 0);
  SkinCommonInfo.Shadow1Color = ini.ReadInteger(g, u"SHADOW1COLOR", 0);
  // Deliberate: a number past the four styles is the first: painters choose their arrow tables by it. The last ordinal
  // means "as the skin says" in the manager's own setting, which a skin cannot mean of itself.
  const int arrows = ini.ReadInteger(g, u"ARROWSTYLE", 0);
  SkinCommonInfo.ArrowStyle = arrows >= 0 && arrows < static_cast<int>(TacArrowsStyle::arsDefault)
                                  ? static_cast<TacArrowsStyle>(arrows)
                                  : TacArrowsStyle::arsSolid1;
  SkinCommonInfo.Version = ReadSkinVersion(ini);
  CheckVersion();
}

void TsSkinManager::CheckVersion() {
  const double v = SkinCommonInfo.Version;
  if (v < 10.26 && IsDesigning()) {
    forms::ShowMessage(u"You are using an old version of the \"" + FSkinName + u"\" skin. " +
                       u"Please, update skins to latest or contact the Tesselux support for upgrading of existing "
                       u"skin.\r\n\r\nThis notification occurs in design-time only for your information and will "
                       u"not be shown in real-time.");
  } else if (v > 14.99 && !(rtl::ParamCount() >= 1 && rtl::ParamStr(1) == u"/acpreview")) {
    const bool dialogs = FSkinningRules.Contains(TacSkinningRule::srStdDialogs);
    FSkinningRules.Exclude(TacSkinningRule::srStdDialogs);
    forms::MessageDlg(
        u"This version of the skin has not complete support by used Tesselux package release.\r\n"
        u"Components must be updated to latest version for using this skin.",
        forms::TMsgDlgType::mtWarning, forms::TMsgDlgButtons{forms::TMsgDlgBtn::mbOK});
    if (dialogs) FSkinningRules.Include(TacSkinningRule::srStdDialogs);
  }
}

void TsSkinManager::UpdateSkin(bool Repaint) {
  if (FActive) SendNewSkin(Repaint);
}

void TsSkinManager::UpdateSkinSection(const String& SectionName) {
  const String upper = rtl::UpperCase(SectionName);
  TMessage m = SkinCommand(skcSectionChanged, upper.c_str());
  BroadcastCommand(this, m);
}

void TsSkinManager::SendNewSkin(bool Repaint) {
  if (IsLoading()) return;
  {
    StateScope broadcasting(this, MS::msBroadCasting);
    if (defaultManager == this) ClearGlows();
    if (!IsDesigning() && Repaint) LockSkinnedForms(this);
    FSkinableMenus->ResetBorderWidth();
    SkinCommonInfo.Active = false;
    acSkinChanging = true;
    if (ManagerServices().ClearCharImageCaches) ManagerServices().ClearCharImageCaches();
    TMessage m = SkinCommand(skcSkinLoaded, this);
    BroadcastCommand(this, m);
    acSkinChanging = false;
    SkinCommonInfo.Active = !SkinDataArray.empty() && SkinDataArray[0] && !SkinDataArray[0]->gd.empty();
    if (defaultManager == this && !GlobalHookInstalled && !IsDesigning()) InstallHook();
    if (FFonts->MainMode() == TacFontMode::fmFromSkin)
      ChangeAppFont(SkinCommonInfo.MainFont.empty() ? DefStoredFontName : SkinCommonInfo.MainFont, false);
    if (Repaint) RepaintForms(false);
  }
}

void TsSkinManager::SendRemoveSkin() {
  StateScope removing(this, MS::msSkinRemoving);
  if (FFonts->MainMode() == TacFontMode::fmFromSkin && !(forms::Application && forms::Application->Terminated()))
    ChangeAppFont(DefStoredFontName, false);
  ClearGlows();
  UnInstallHook();
  ResetSkinData();
  TMessage m = SkinCommand(skcSkinRemoved, this);
  BroadcastCommand(this, m);
  delete MasterBitmap;
  MasterBitmap = nullptr;
  DecodedMaster.reset();
  DecodedMasterSource.clear();
}

void TsSkinManager::RepaintForms(bool DoLockForms) {
  if (!IsDesigning()) {
    TMessage stop = SkinCommand(skcStopAnimation, this);
    BroadcastToAppForms(stop);
  }
  TMessage m = SkinCommand(skcSkinApplied, this);
  if (IsDesigning()) {
    BroadcastCommand(this, m);
    return;
  }
  if (IsLoading()) {
    BroadcastToAppForms(m);
  } else {
    if (DoLockForms) LockSkinnedForms(this);
    BroadcastToAppForms(m);
    UnlockSkinnedForms(this, NoAutoUpdate ? 0 : 1);
  }
  if (ManagerServices().RedrawForeignWindows) ManagerServices().RedrawForeignWindows();
}

void TsSkinManager::ResetSkinData() {
  ClearGlows();
  SkinCommonInfo.Active = false;
  if (FSkinableMenus) FSkinableMenus->ForgetSkinData();
  SkinCommonInfo.Sections.fill(-1);
  ClearSkinData();
}

void TsSkinManager::ClearSkinData() {
  for (TacSkinData* d : SkinDataArray) delete d;
  SkinDataArray.clear();
}

void TsSkinManager::CloseSkinFile() {
  SkinCommonInfo.OptionsDat->Clear();
  SkinFile = nullptr;
}

void TsSkinManager::EndUpdate(bool Repaint, bool AllowAnimation) {
  NoAutoUpdate = false;
  const bool animation = FEffects->AllowAnimation();
  if (!AllowAnimation) FEffects->SetAllowAnimation(false);
  UpdateSkin(Repaint);
  FEffects->SetAllowAnimation(animation);
  FireEvent(OnAfterChange);
}

void TsSkinManager::ChangeAppFont(const String& FontName, bool DoLockForms) {
  if (IsDesigning() || FontName == DefOldFontName) return;
  StateScope changing(this, MS::msFontChanging);
  if (DoLockForms) LockSkinnedForms(this);
  DefNewFontName = FontName;
  FMenuSupport->SetCustomFont(FMenuSupport->FCustomFont);
  StoreDefFont();
  TMessage m = SkinCommand(skcFontChanged, this);
  BroadcastToAppForms(m);
  if (OnFontChanged) OnFontChanged(this, DefOldFontName, FontName);
  DefOldFontName = FontName;
  if (DoLockForms) UnlockSkinnedForms(this, NoAutoUpdate ? 0 : 1);
}

void TsSkinManager::StoreDefFont() {
  if (!DefStoredFontName.empty()) return;
  if (forms::Application && forms::Application->MainForm())
    DefStoredFontName = forms::Application->MainForm()->Font()->Name();
  else
    DefStoredFontName = DefaultFontName();
  DefOldFontName = DefStoredFontName;
}

bool TsSkinManager::UpdateFontName(forms::TControl* Ctrl) {
  if (!Ctrl) return false;
  const String name = SkinCommonInfo.Active ? DefNewFontName : DefStoredFontName;
  if (Ctrl->Parent() && Ctrl->ParentFont()) return false;
  const String& current = Ctrl->Font()->Name();
  if (current != DefOldFontName && current != DefStoredFontName) return false;
  auto* w = dynamic_cast<forms::TWinControl*>(Ctrl);
  if ((w && w->HandleAllocated()) || (!w && Ctrl->Parent())) {
    Ctrl->Font()->SetName(name);
    return true;
  }
  return false;
}

void TsSkinManager::UpdateDialogFlag() {
  if (defaultManager == this) acDialogsUnskinned = !(FSkinningRules.Contains(TacSkinningRule::srStdDialogs) && FActive);
}

void TsSkinManager::LoadThirdLists(bool Overwrite) {
  static const std::array<const char16_t*, TsThirdPartyList::Count> defaults = [] {
    std::array<const char16_t*, TsThirdPartyList::Count> d{};
    d.fill(u" ");
    d[1] = u"TButton";
    return d;
  }();
  for (int i = 0; i < TsThirdPartyList::Count; ++i) {
    if (Overwrite || FThirdParty->GetString(i).empty()) FThirdParty->SetString(i, defaults[static_cast<size_t>(i)]);
    ThirdLists[static_cast<size_t>(i)]->SetText(FThirdParty->GetString(i));
  }
}

void TsSkinManager::SaveThirdLists() {
  for (int i = 0; i < TsThirdPartyList::Count; ++i)
    if (ThirdLists[static_cast<size_t>(i)]) FThirdParty->SetString(i, ThirdLists[static_cast<size_t>(i)]->Text());
}

void TsSkinManager::ExtractByIndex(int Index, const String& DestDir) {
  if (Index < 0 || Index >= FBuiltInSkins->Count()) return;
  const String dir = SkinFolderPath(DestDir);
  if (!rtl::DirectoryExists(dir) && !rtl::ForceDirectories(dir)) {
    ShowError(dir + u" directory creation error.");
    return;
  }
  TsStoredSkin* s = FBuiltInSkins->Items(Index);
  s->PackedData->SaveToFile(dir + s->Name() + u" extracted.asz");
}

void TsSkinManager::ExtractInternalSkin(const String& NameOfSkin, const String& DestDir) {
  if (!rtl::DirectoryExists(SkinFolderPath(DestDir))) {
    ShowError(u"Directory does not exists.");
    return;
  }
  bool found = false;
  for (int i = 0; i < FBuiltInSkins->Count(); ++i)
    if (FBuiltInSkins->Items(i)->Name() == NameOfSkin) {
      found = true;
      ExtractByIndex(i, DestDir);
    }
  if (!found) ShowError(u"Skin does not exists.");
}

// ---- Lookups -----------------------------------------------------------------------------------------------------
namespace {
TacSkinData* DataOr(TsSkinManager* m, TacSkinData* Data) { return Data ? Data : m->CommonSkinData(); }
}  // namespace

bool TsSkinManager::IsValidSkinIndex(int SkinIndex) { return SkinIndex >= 0 && SkinIndex < LengthOfGD(); }

bool TsSkinManager::IsValidImgIndex(int ImageIndex) {
  TacSkinData* d = CommonSkinData();
  return d && ImageIndex >= 0 && ImageIndex < static_cast<int>(d->ma.size());
}

int TsSkinManager::LengthOfGD() {
  return !SkinDataArray.empty() && SkinDataArray[0] ? static_cast<int>(SkinDataArray[0]->gd.size()) : 0;
}

int TsSkinManager::GetSkinIndex(const String& SkinSection, TacSkinData* SkinData) {
  TacSkinData* d = DataOr(this, SkinData);
  return d ? d->SectionIndex(SkinSection) : -1;
}

// Deliberate: the section's name is not needed: the walk along the parents starts at the section itself and stops where
// a section comes back (one naming itself among them), which is what comparing each parent with the name asked was for;
// a name other than the section's own would only cut the walk short at a parent of that name.
int TsSkinManager::GetMaskIndex(int SkinIndex, const String& /*SkinSection*/, const String& Mask,
                                TacSkinData* SkinData) {
  TacSkinData* d = DataOr(this, SkinData);
  return d ? d->MaskIndex(SkinIndex, Mask) : -1;
}

int TsSkinManager::GetMaskIndex(const String& SkinSection, const String& Mask, TacSkinData* SkinData) {
  TacSkinData* d = DataOr(this, SkinData);
  return d ? d->MaskIndex(SkinSection, Mask) : -1;
}

// Deliberate: the parents are found in the data asked, not in the current data: both are loaded from one options text,
// so a parent's index is the same in each, and a data object without that section table answers none.
int TsSkinManager::GetMaskIndex(int SkinIndex, const String& Mask, TacSkinData* SkinData) {
  TacSkinData* d = DataOr(this, SkinData);
  if (!d || SkinIndex < 0 || SkinIndex >= static_cast<int>(d->gd.size())) return -1;
  return d->MaskIndex(SkinIndex, Mask);
}

int TsSkinManager::GetTextureIndex(int aSkinIndex, const String& SkinSection, const String& PropName,
                                   TacSkinData* SkinData) {
  TacSkinData* d = DataOr(this, SkinData);
  if (!d || aSkinIndex < 0 || SkinSection.empty()) return -1;
  // From the section of that name along its parents by the walk every lookup along them takes (each section once, at
  // most the depth, ending where a loop comes back), over the images indexed by section.
  const int section = d->SectionIndex(SkinSection);
  if (section >= 0) return d->TextureIndex(section, PropName);
  // An image may carry a class name no section has (one added under a name of its own): found by that name alone,
  // as there are no parents to follow.
  for (size_t i = 0; i < d->ma.size(); ++i) {
    const TsMaskData& m = d->ma[i];
    if (m.ImgType == TacImgType::itisaTexture && m.PropertyName == PropName && m.ClassName == SkinSection)
      return static_cast<int>(i);
  }
  return -1;
}

int TsSkinManager::GetTextureIndex(int aSkinIndex, const String& PropName, TacSkinData* SkinData) {
  TacSkinData* d = DataOr(this, SkinData);
  if (!d || aSkinIndex < 0 || aSkinIndex >= static_cast<int>(d->gd.size())) return -1;
  return d->TextureIndex(aSkinIndex, PropName);
}

std::vector<TsGeneralData>& TsSkinManager::gd() { return CommonSkinData()->gd; }
std::vector<TsMaskData>& TsSkinManager::ma() { return CommonSkinData()->ma; }
std::vector<TacOutEffData>& TsSkinManager::oe() { return CommonSkinData()->oe; }

void TsSkinManager::GetSkinSections(rtl::TStrings* List, TacSkinData* SkinData) {
  List->Clear();
  if (!IsActive()) return;
  TacSkinData* d = DataOr(this, SkinData);
  for (const TsGeneralData& g : d->gd) List->Add(g.ClassName.Str());
}

TColor TsSkinManager::GetHighLightColor(bool Focused) const {
  return PaletteColor(Focused ? P::pcSelectionBG_Focused : P::pcSelectionBG);
}

TColor TsSkinManager::GetHighLightFontColor(bool Focused) const {
  return PaletteColor(Focused ? P::pcSelectionText_Focused : P::pcSelectionText);
}

bool TsSkinManager::GetIsDefault() const { return defaultManager == this; }

// ---- Scaling -------------------------------------------------------------------------------------------------------
int TsSkinManager::GetScale() const {
  if (IsDesigning()) return 0;
  switch (FOptions->ScaleMode()) {
    case TacScaleMode::smOldMode: return 0;
    case TacScaleMode::smAuto: return std::clamp(SysFontScale, 0, 3);
    // Deliberate: the density step of that PPI, not the mode's ordinal: callers index the step tables with it.
    case TacScaleMode::smCustomPPI: return ScaleStepOfPPI(FOptions->PixelsPerInch());
    default: return static_cast<int>(FOptions->ScaleMode());
  }
}

int TsSkinManager::AutoPPI() const {
  return SysPPI > acScalePPI.back() ? SysPPI : acScalePPI[static_cast<size_t>(std::clamp(SysFontScale, 0, 3))];
}

int TsSkinManager::StepPPI() const {
  if (FOptions->ScaleMode() == TacScaleMode::smAuto && !IsDesigning()) return AutoPPI();
  return acScalePPI[static_cast<size_t>(std::clamp(GetScale(), 0, 3))];
}

int TsSkinManager::ScaleInt(int Value, int SysScale) {
  switch (FOptions->ScaleMode()) {
    case TacScaleMode::smCustomPPI: return Value * FOptions->PixelsPerInch() / 96;
    case TacScaleMode::smOldMode: return Value;
    // Deliberate: by the step's density: the same as ScaleByStep of the step, and a screen denser than the last step
    // scales by its own density (AutoPPI).
    default: return SysScale < 0 ? Value * StepPPI() / 96 : ScaleByStep(Value, SysScale);
  }
}

int TsSkinManager::ScalePPI(int Value, int aPPI) const {
  if (FOptions->ScaleMode() == TacScaleMode::smOldMode) return Value;
  return Value * (aPPI ? aPPI : StepPPI()) / 96;
}

int TsSkinManager::GetScrollWidth(int PPI) const {
  const int system = win::GetSystemMetrics(win::SM_CXVSCROLL);
  if (FScrollsOptions->ScrollSize() >= 0) return FScrollsOptions->ScrollSize() * PPI / 96;
  const size_t sys = static_cast<size_t>(std::clamp(SysFontScale, 0, 3));
  switch (FOptions->ScaleMode()) {
    case TacScaleMode::smAuto:
    case TacScaleMode::smOldMode: return system;
    case TacScaleMode::smCustomPPI: return forms::MulDiv(system, FOptions->PixelsPerInch(), acScalePPI[sys]);
    default: return forms::MulDiv(system, acScalePercent[static_cast<size_t>(GetScale())], acScalePercent[sys]);
  }
}

int TsSkinManager::GetScaledMaskData(const String& SectionName, const String& PropName, TsMaskData& MaskData,
                                     int MulPPI) {
  if (!IsActive() || !SkinCommonInfo.OptionsDat) return -1;
  const TMemIniFile& ini = *SkinCommonInfo.OptionsDat;
  // The variant a load at MulPPI takes.
  int sourcePPI = MulPPI;
  const std::u16string_view* value =
      ScaledImageValue(ini.FindSection(SectionName), PropName, ScaleStepOfPPI(MulPPI), MulPPI, sourcePPI);
  if (!value) return -1;
  TsMaskData md;
  // A lookup answers -1 for an image it cannot give: a malformed descriptor (its conversion error) or a damaged
  // image file (the refusal a skin load raises for it) must not reach a caller that asked for one picture.
  try {
    const ImageRecord f = ReadImageRecord(NormalizeImageValue(*value));
    md.PropertyName = PropName;
    md.ClassName = SectionName;
    md.SkinIndex = 0;
    md.Manager = this;
    md.R = f.r;
    md.WL = f.wl;
    md.WT = f.wt;
    md.WR = f.wr;
    md.WB = f.wb;
    // Deliberate: at least one frame: the frame width below divides by it.
    md.ImageCount = static_cast<rtl::SmallInt>(FrameDivisor(f.imageCount));
    md.MaskType = static_cast<rtl::SmallInt>(f.maskType);
    md.ImgType = f.imgType;
    md.DrawMode = static_cast<rtl::SmallInt>(f.drawMode);
    md.DivPPI = sourcePPI;
    md.MulPPi = MulPPI;
    const bool keepColors = md.ImgType == TacImgType::itisaTexture || md.ImgType == TacImgType::itisaGlow;
    const String& file = f.file;
    if (!file.empty()) {
      rtl::TStream* stream = nullptr;
      if (SkinIsPacked) {
        if (!sc) return -1;
        stream = sc->FindFile(rtl::UpperCase(file));
        if (!stream) return -1;
      }
      if (!LoadSkinImageFile(md, file, stream, nullptr, this, keepColors) || !md.Bmp) return -1;
    } else {
      // Deliberate: a piece of no area (or with no master to cut it from) is answered as no image rather than as an
      // empty picture: painters skip an empty one, so the caller is told at once that there is nothing to draw.
      if (!MasterBitmap || md.R.right <= md.R.left || md.R.bottom <= md.R.top) return -1;
      if (md.MulPPi == md.DivPPI || (md.DrawMode & 8)) {
        // The copy holds only the part of the rectangle that lies in the master, as a rescaled piece does: a
        // damaged descriptor may name one of up to 9999 pixels a side, a picture of hundreds of megabytes.
        md.R = ClipToBitmap(md.R, MasterBitmap);
        if (md.R.right <= md.R.left || md.R.bottom <= md.R.top) return -1;
        auto bmp = std::make_unique<TBitmap>();
        bmp->SetPixelFormat(forms::TPixelFormat::pf32bit);
        bmp->SetSize(md.R.right - md.R.left, md.R.bottom - md.R.top);
        win::BitBlt(bmp->Canvas()->Handle(), 0, 0, bmp->Width(), bmp->Height(), MasterBitmap->Canvas()->Handle(),
                    md.R.left, md.R.top, win::SRCCOPY);
        md.R = TRect{0, 0, bmp->Width(), bmp->Height()};
        md.Height = bmp->Height() / (md.MaskType + 1);
        md.Width = bmp->Width() / md.ImageCount;
        md.Bmp = bmp.release();
      } else {
        ScaleSkinImage(md, MasterBitmap, keepColors, PaletteColor(P::pcMainColor));
      }
    }
  } catch (const rtl::Exception&) {
    delete md.Bmp;
    return -1;
  }
  if (md.ImgType == TacImgType::itisaBorder) md.Cfg |= GetBorderImageFlags(md);
  MaskData = md;
  return MulPPI;
}

TColor TsSkinManager::SkinColor(TColor Color) { return ResolveSkinColor(Color, this); }

int TsSkinManager::GetBorderImageFlags(const TsMaskData& MD) {
  if (IsHugeButtonBorder(MD)) return 2;
  TBitmap* bmp = MD.Bmp ? MD.Bmp : MasterBitmap;
  const TRect& R = MD.R;
  if (!bmp || R.bottom <= R.top || bmp->PixelFormat() != forms::TPixelFormat::pf32bit) return 0;
  const int count = std::max<int>(1, MD.ImageCount);
  const int frameW = (R.right - R.left) / count;
  const int frameH = (R.bottom - R.top) / (std::max<int>(0, MD.MaskType) + 1);
  // Read where the rows lie, each found by a step from the first rather than a lookup of the bitmap.
  PixelRows rows;
  if (!rows.OpenToRead(bmp)) return 0;
  const int maxX = rows.width - 1, maxY = rows.height - 1;
  // Deliberate: a load asks the corners of every border image of the options. Each piece of a picture is read pixel
  // by pixel until the pieces asked of it have cost its area; from then on its keyed pixels are counted by
  // rectangle, so that options naming thousands of large pieces of the master (a damaged or hostile skin) cost a
  // pass over it and a few sums each, not minutes. The answers are the same.
  BorderScans::Picture* picture = nullptr;
  if (borderScans_) {
    picture = &borderScans_->pictures[bmp];
    const std::uint64_t area = std::uint64_t(rows.width) * std::uint64_t(rows.height);
    if (!picture->index && picture->scanned >= area) {
      picture->index = std::make_unique<KeyedPixels>(rows);
      BorderScanSteps += area;
    }
  }
  // The corners of every frame: a band of rows at the top and one at the bottom, each row found once for the
  // corners of all the frames in it (the same pixels as corner by corner, read in another order).
  const KeyedPixels* index = picture ? picture->index.get() : nullptr;
  std::uint64_t scanned = 0;
  const auto keyedIn = [&](const std::uint32_t* Row, int X0, int X1) {
    for (int x = std::max(X0, 0), end = std::min(X1, maxX); x < end; ++x, ++scanned)
      if ((Row[x] & 0xFFFFFF) == acTransparentColor) return true;
    return false;
  };
  const auto keyed = [&](int Y0, int Y1) {
    const int top = std::max(Y0, 0), bottom = std::min(Y1, maxY);
    if (index) {
      for (int f = 0, x = R.left; f < count; ++f, x += frameW) {
        BorderScanSteps += 2;
        if (index->Any(std::max(x, 0), top, std::min(x + MD.WL, maxX), bottom) ||
            index->Any(std::max(x + frameW - MD.WR, 0), top, std::min(x + frameW, maxX), bottom))
          return true;
      }
      return false;
    }
    for (int y = top; y < bottom; ++y) {
      const std::uint32_t* row = rows.Row(y);
      for (int f = 0, x = R.left; f < count; ++f, x += frameW)
        if (keyedIn(row, x, x + MD.WL) || keyedIn(row, x + frameW - MD.WR, x + frameW)) return true;
    }
    return false;
  };
  const bool any = keyed(R.top, R.top + MD.WT) || keyed(R.top + frameH - MD.WB, R.top + frameH);
  BorderScanSteps += scanned;
  if (picture) picture->scanned += scanned;
  return any ? 1 : 0;
}

void TsSkinManager::UpdateScale(forms::TControl* Ctrl, int iCurrentPPI, int NewPPI) {
  if (!Ctrl) return;
  auto* form = dynamic_cast<forms::TCustomForm*>(Ctrl);
  if (form) form->SetScaled(false);
  StoreDefFont();
  int old;
  if (NewPPI) {
    old = iCurrentPPI;
  } else {
    old = static_cast<int>(SendSkinCommandToControl(Ctrl, skcGetPPI, 1));
    if (old == 0) old = 96;
  }
  if (NewPPI == 0) {
    if (FOptions->ScaleMode() == TacScaleMode::smCustomPPI) {
      NewPPI = FOptions->PixelsPerInch();
    } else {
      if (old == -1) return;
      if (old == 0) old = iCurrentPPI;
      NewPPI = StepPPI();
    }
  }
  if (NewPPI == old || NewPPI == 0 || old <= 0) return;
  StateScope scaling(this, MS::msFormScaling);
  const TRect oldBounds = Ctrl->BoundsRect();
  const bool animation = FEffects->AllowAnimation();
  FEffects->SetAllowAnimation(false);
  // From the density the control is laid out for (the one copy; the skin data hears of the new one through the
  // class library's scaled handler). That handler runs inside the scaling, so the density command reaches the skin
  // data before Left, Top and the client size are set back rather than after: the data takes only the density and
  // its table for it from the command, no bounds, so the order changes nothing it holds.
  Ctrl->ScaleWindowTo(NewPPI);
  if (NewPPI < old) {
    win::RECT r{oldBounds.left, oldBounds.top, oldBounds.right, oldBounds.bottom};
    if (Ctrl->Parent()) {
      win::POINT p{0, 0};
      win::ClientToScreen(Ctrl->Parent()->Handle(), &p);
      r.left += p.x, r.right += p.x, r.top += p.y, r.bottom += p.y;
    }
    win::InvalidateRect(win::GetDesktopWindow(), &r, win::TRUE);
  }
  FEffects->SetAllowAnimation(animation);
}

void TsSkinManager::UpdateAllScale() {
  FSkinableMenus->ForgetSkinData();
  if (ManagerServices().SetImageListsPPI) {
    TacSkinData* d = !SkinDataArray.empty() && SkinDataArray[0] ? SkinDataArray[0] : CommonSkinData();
    ManagerServices().SetImageListsPPI(d ? d->PPI : 96);
  }
  const std::vector<forms::TCustomForm*> forms = SkinnedForms;
  for (forms::TCustomForm* f : forms) UpdateScale(f, 96, 0);
}

void TsSkinManager::RefreshSkinData(bool SameFiles) {
  // Without a skin name there is nothing to reload; looking for it would switch the manager off before its skin
  // is named.
  if (!FActive || FSkinName.empty() || IsLoading()) return;
  {
    StateScope changing(this, MS::msSkinChanging);
    ResetSkinData();
    ReloadSameFiles = SameFiles;
    rtl::ScopeExit sameFiles([this] { ReloadSameFiles = false; });
    // The files are read again: damaged since they were taken, they are refused as at the first load.
    std::optional<TacSkinRefusal> refused;
    try {
      LoadSkin();
    } catch (const ESkinRefused& e) {
      refused = e.Refusal;
    }
    if (refused) {
      RefuseSkin(*refused);
      SendRemoveSkin();
    } else if (!HasState(this, MS::msScaleChanging)) {
      SendNewSkin(true);
    }
  }
  if (!NoAutoUpdate) {
    FireEvent(OnAfterChange);
    if (!HasState(this, MS::msScaleChanging)) RepaintForms(true);
  }
}

void TsSkinManager::SetByIndex(int Index, int Value) {
  int* field = Index == 0 ? &FBrightness : Index == 1 ? &FHueOffset : Index == 2 ? &FSaturation : nullptr;
  if (!field) return;
  if (Index == 0) Value = std::clamp(Value, -100, 100);
  if (*field == Value) return;
  *field = Value;
  RefreshSkinData(true);
}

void TsSkinManager::SetIsDefault(bool Value) {
  if (!Value && defaultManager) return;
  defaultManager = this;
  RegisterRegistryServices();
  if (Value) LibraryScaleMode = FOptions->ScaleMode();
  if (FActive)
    SendNewSkin(true);
  else
    SendRemoveSkin();
}

bool TsSkinManager::GetExtendedBorders() const {
  if (!FExtendedBorders) return false;
  win::HMODULE user = win::GetModuleHandleW(u"user32.dll");
  return user && win::GetProcAddress(user, "UpdateLayeredWindow") != nullptr;
}

void TsSkinManager::SetExtendedBorders(bool Value) {
  FExtendedBorders = Value;
  if (IsActive()) {
    StateScope changing(this, MS::msSkinChanging);
    for (TacSkinData* d : SkinDataArray)
      if (d) d->CheckShadows();
  }
  if (!IsLoading() && !IsDesigning()) RepaintForms(true);
}

// ---- Colour settings -----------------------------------------------------------------------------------------------
void TsSkinManager::MakeBrushes() {
  FreeBrushes();
  for (size_t i = 0; i < Brushes.size(); ++i)
    Brushes[i] = win::CreateSolidBrush(static_cast<win::COLORREF>(Palette[i]));
  SysBrushes[0] = win::CreateSolidBrush(static_cast<win::COLORREF>(PaletteColor(P::pcEditText)));
  SysBrushes[1] = win::CreateSolidBrush(static_cast<win::COLORREF>(PaletteColor(P::pcSelectionBG_Focused)));
  SysBrushes[2] = win::CreateSolidBrush(static_cast<win::COLORREF>(PaletteColor(P::pcSelectionText_Focused)));
}

void TsSkinManager::KeepDecodedMaster() {
  if (DecodedMaster || !MasterBitmap) return;
  DecodedMaster = std::make_unique<TBitmap>();
  DecodedMaster->Assign(MasterBitmap);
}

void TsSkinManager::FreeBrushes() {
  for (auto& b : Brushes)
    if (b) win::DeleteObject(std::exchange(b, nullptr));
  for (auto& b : SysBrushes)
    if (b) win::DeleteObject(std::exchange(b, nullptr));
}

void TsSkinManager::InitSkinParams() {
  TacSkinData* d = !SkinDataArray.empty() && SkinDataArray[0] ? SkinDataArray[0] : nullptr;
  if (d) ReadSkinPalette(*SkinCommonInfo.OptionsDat, *d, Palette);
  if (FHueOffset != 0 || FSaturation != 0 || FBrightness != 0) KeepDecodedMaster();
  ApplyHueOffset(FHueOffset);
  ApplySaturation(FSaturation);
  ApplyBrightness(FBrightness);
  // Deliberate: the brushes stand for the colours the skin is painted with, so they are made from the filtered palette:
  // made before the filters, they would erase windows and answer the system's window brush in colours the skin no
  // longer has.
  MakeBrushes();
}

namespace {

// The palette entries the hue and saturation filters change.
constexpr std::array<P, 25> kFilteredPalette{P::pcMainColor,
                                             P::pcLabelText,
                                             P::pcWebText,
                                             P::pcEditText,
                                             P::pcEditBG,
                                             P::pcSelectionBG,
                                             P::pcSelectionText,
                                             P::pcSelectionBG_Focused,
                                             P::pcSelectionText_Focused,
                                             P::pcEditBG_Inverted,
                                             P::pcEditText_Inverted,
                                             P::pcEditBG_OddRow,
                                             P::pcEditBG_EvenRow,
                                             P::pcBtnColor1Active,
                                             P::pcBtnColor2Active,
                                             P::pcBtnBorderActive,
                                             P::pcBtnFontActive,
                                             P::pcBtnColor1Normal,
                                             P::pcBtnColor2Normal,
                                             P::pcBtnBorderNormal,
                                             P::pcBtnFontNormal,
                                             P::pcBtnColor1Pressed,
                                             P::pcBtnColor2Pressed,
                                             P::pcBtnBorderPressed,
                                             P::pcBtnFontPressed};
constexpr std::array<P, 4> kFilteredPaletteTail{P::pcBorder, P::pcGrid, P::pcHintBG, P::pcHintText};

TColor ColorSaturated(TColor c, int amount) {
  return static_cast<TColor>(SwapRedBlue(AdjustColorSaturation(SwapRedBlue(static_cast<std::uint32_t>(c)), amount)));
}
TColor ColorBrightened(TColor c, int amount) {
  return static_cast<TColor>(AdjustColorBrightness(static_cast<std::uint32_t>(c), amount));
}

// Every colour of every section state; Filter changes one colour. Gradient colours only where OnlyUsedGradients
// is false or the state uses its gradient. A -1 colour means "none" (no contour, no glow) and stays so.
template <class F>
void FilterSectionColors(TacSkinData* d, F Filter, bool OnlyUsedGradients) {
  auto apply = [&](TColor& c) {
    if (c != -1) c = Filter(c);
  };
  for (TsGeneralData& g : d->gd)
    for (TsGenState& s : g.Props) {
      if (!OnlyUsedGradients || s.GradientPercent > 0)
        for (TsGradPoint& p : s.GradientArray) apply(p.Color.C);
      apply(s.Color);
      apply(s.GlowColor);
      apply(s.FontColor.Color), apply(s.FontColor.Left), apply(s.FontColor.Top), apply(s.FontColor.Right),
          apply(s.FontColor.Bottom);
    }
}

template <class F>
void FilterPalette(std::array<TColor, kPaletteColorCount>& Palette, F Filter) {
  for (P p : kFilteredPalette) Palette[static_cast<size_t>(p)] = Filter(Palette[static_cast<size_t>(p)]);
  for (P p : kFilteredPaletteTail) Palette[static_cast<size_t>(p)] = Filter(Palette[static_cast<size_t>(p)]);
}

}  // namespace

void TsSkinManager::ApplyHueOffset(int H) {
  if (H == 0) return;
  for (TacSkinData* d : SkinDataArray) {
    if (!d) continue;
    // Close buttons (and with BIKEEPHUE 1 all title buttons) keep their colours.
    std::vector<std::pair<TRect, std::unique_ptr<TBitmap>>> kept;
    std::vector<TBitmap*> keptOwn;
    if (SkinCommonInfo.BIKeepHUE >= 1) {
      std::vector<String> names{u"BICONCLOSE", u"BICLOSEALONE", u"SICONCLOSE"};
      if (SkinCommonInfo.BIKeepHUE == 1)
        names.insert(names.end(),
                     {u"BICONMAX", u"BICONMIN", u"BICONNORM", u"BICONHELP", u"SICONMAX", u"SICONMIN", u"SICONNORM"});
      for (const TsMaskData& m : d->ma) {
        if (m.ClassName != u"GLOBALINFO" || std::find(names.begin(), names.end(), m.PropertyName) == names.end())
          continue;
        // Only the part of the rectangle in the master is kept: a damaged descriptor may name one far past it.
        const TRect r = ClipToBitmap(m.R, MasterBitmap);
        if (m.Bmp) {
          keptOwn.push_back(m.Bmp);
        } else if (r.right > r.left && r.bottom > r.top) {
          auto piece = std::make_unique<TBitmap>();
          piece->SetPixelFormat(forms::TPixelFormat::pf32bit);
          piece->SetSize(r.right - r.left, r.bottom - r.top);
          win::BitBlt(piece->Canvas()->Handle(), 0, 0, piece->Width(), piece->Height(),
                      MasterBitmap->Canvas()->Handle(), r.left, r.top, win::SRCCOPY);
          kept.emplace_back(r, std::move(piece));
        }
      }
    }
    if (MasterBitmap && !MasterBitmap->Empty()) {
      FilterBitmapPixels(MasterBitmap, HuePixelFilter, H, forms::clFuchsia);
      for (auto& [r, piece] : kept)
        win::BitBlt(MasterBitmap->Canvas()->Handle(), r.left, r.top, piece->Width(), piece->Height(),
                    piece->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    }
    for (TacBmpData& b : d->BmpArray)
      if (b.Bmp && std::find(keptOwn.begin(), keptOwn.end(), b.Bmp) == keptOwn.end())
        FilterBitmapPixels(b.Bmp, HuePixelFilter, H, forms::clFuchsia);
    FilterSectionColors(
        d, [H](TColor c) { return ShiftColorHue(H, c); }, true);
  }
  SkinCommonInfo.Shadow1Color = ShiftColorHue(H, SkinCommonInfo.Shadow1Color);
  FilterPalette(Palette, [H](TColor c) { return ShiftColorHue(H, c); });
}

void TsSkinManager::ApplySaturation(int S) {
  if (S == 0) return;
  const int amount = SaturationAmount(S);
  for (TacSkinData* d : SkinDataArray) {
    if (!d) continue;
    if (MasterBitmap && !MasterBitmap->Empty())
      FilterBitmapPixels(MasterBitmap, SaturationPixelFilter, amount, forms::clFuchsia);
    for (TacBmpData& b : d->BmpArray)
      if (b.Bmp) FilterBitmapPixels(b.Bmp, SaturationPixelFilter, amount, forms::clFuchsia);
    FilterSectionColors(
        d, [amount](TColor c) { return ColorSaturated(c, amount); }, false);
  }
  SkinCommonInfo.Shadow1Color = ColorSaturated(SkinCommonInfo.Shadow1Color, amount);
  FilterPalette(Palette, [amount](TColor c) { return ColorSaturated(c, amount); });
}

void TsSkinManager::ApplyBrightness(int B) {
  if (B == 0) return;
  for (TacSkinData* d : SkinDataArray) {
    if (!d) continue;
    if (MasterBitmap && !MasterBitmap->Empty())
      FilterBitmapPixels(MasterBitmap, BrightnessPixelFilter, B, forms::clFuchsia);
    for (TacBmpData& b : d->BmpArray) {
      if (!b.Bmp || b.Bmp->Empty()) continue;
      if (b.MaskType > 0) {
        // Only the image half changes; the mask below it is put back.
        const int half = b.Bmp->Height() / 2;
        TBitmap mask;
        mask.SetPixelFormat(forms::TPixelFormat::pf32bit);
        mask.SetSize(b.Bmp->Width(), b.Bmp->Height() - half);
        win::BitBlt(mask.Canvas()->Handle(), 0, 0, mask.Width(), mask.Height(), b.Bmp->Canvas()->Handle(), 0, half,
                    win::SRCCOPY);
        FilterBitmapPixels(b.Bmp, BrightnessPixelFilter, B, forms::clFuchsia);
        win::BitBlt(b.Bmp->Canvas()->Handle(), 0, half, mask.Width(), mask.Height(), mask.Canvas()->Handle(), 0, 0,
                    win::SRCCOPY);
      } else {
        FilterBitmapPixels(b.Bmp, BrightnessPixelFilter, B, forms::clFuchsia);
        if (B > 0 && rtl::Pos(u".PNG", rtl::UpperCase(b.FileName)) > 0) PremultiplyBitmap(b.Bmp);
      }
    }
    FilterSectionColors(
        d, [B](TColor c) { return ColorBrightened(c, B); }, false);
  }
}

// ---- Hooks, mouse tracking and live preview ----------------------------------------------------------------------
namespace {
win::HHOOK cbtHook = nullptr;
constexpr win::UINT kThemeChanged = 0x031A;

bool MouseOverWindow(win::HWND Wnd) {
  win::POINT p{};
  win::RECT r{};
  return win::GetCursorPos(&p) && win::GetWindowRect(Wnd, &r) && p.x >= r.left && p.x < r.right && p.y >= r.top &&
         p.y < r.bottom;
}

// A window and its ancestors.
bool IsSelfOrAncestor(win::HWND Candidate, win::HWND Wnd) {
  for (win::HWND w = Wnd; w; w = win::GetParent(w))
    if (w == Candidate) return true;
  return false;
}

String WindowClass(win::HWND Wnd) {
  char16_t buf[128] = {};
  const int n = win::GetClassNameW(Wnd, buf, 128);
  return String(buf, static_cast<size_t>(std::max(0, n)));
}
}  // namespace

win::HHOOK CBTHookHandle() { return cbtHook; }

void TsSkinManager::InstallHook() {
  if (GlobalHookInstalled || defaultManager != this || IsDesigning()) return;
  GlobalHookInstalled = true;
  if (!ForeignProviderList) ForeignProviderList = new rtl::TList;
  if (ManagerServices().CBTHookProc && !cbtHook)
    cbtHook = win::SetWindowsHookExW(win::WH_CBT, ManagerServices().CBTHookProc, nullptr, win::GetCurrentThreadId());
  if (FOptions->ChangeSysColors()) RedirectSysColors(true);
}

void TsSkinManager::UnInstallHook() {
  if (!GlobalHookInstalled) return;
  if (ManagerServices().FreeMenuWnds) ManagerServices().FreeMenuWnds();
  if (cbtHook) win::UnhookWindowsHookEx(std::exchange(cbtHook, nullptr));
  if (ForeignProviderList) {
    if (ManagerServices().FreeForeignProvider)
      for (int i = ForeignProviderList->Count() - 1; i >= 0; --i)
        ManagerServices().FreeForeignProvider(ForeignProviderList->Items(i));
    delete ForeignProviderList;
    ForeignProviderList = nullptr;
  }
  if (FOptions->ChangeSysColors()) RedirectSysColors(false);
  GlobalHookInstalled = false;
}

void TsSkinManager::CheckHot() {
  if (!FActiveControl || HasState(this, MS::msAnimScaling)) return;
  if (!win::IsWindow(FActiveControl) || !MouseOverWindow(FActiveControl)) SetActiveControl(nullptr);
  forms::TGraphicControl* g = FActiveGraphControl;
  if (g && !(g->ComponentState() & rtl::csDestroying) && !IsMouseOverControl(g))
    SendSkinCommandToControl(g, skcMouseLeave, reinterpret_cast<win::LPARAM>(g));
}

void TsSkinManager::SetActiveControl(win::HWND Value) {
  if (Value == FActiveControl) return;
  if (FActiveControl && win::IsWindow(FActiveControl) && MouseOverWindow(FActiveControl) && Value &&
      IsSelfOrAncestor(Value, FActiveControl))
    return;
  if (FActiveControl && FActiveGraphControl) SetActiveGraphControl(nullptr);
  const win::LPARAM self = reinterpret_cast<win::LPARAM>(this);
  if (!FActiveGraphControl) {
    win::HWND old = std::exchange(FActiveControl, Value);
    if (old && win::IsWindow(old)) SendSkinCommand(old, skcMouseLeave, self);
    if (Value) SendSkinCommand(Value, skcMouseEnter, self);
  } else if (FActiveControl) {
    SendSkinCommand(FActiveControl, skcMouseLeave, self);
  }
}

void TsSkinManager::SetActiveGraphControl(forms::TGraphicControl* Value) {
  if ((ComponentState() & rtl::csDestroying) || Value == FActiveGraphControl) return;
  forms::TGraphicControl* previous = FActiveGraphControl;
  if (!Value && previous && ManagerServices().MouseStillAbove && ManagerServices().MouseStillAbove(previous)) return;
  FActiveGraphControl = Value;
  if (previous) SendSkinCommandToControl(previous, skcMouseLeave, reinterpret_cast<win::LPARAM>(this));
}

bool TsSkinManager::MainWindowHook(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(Message.LParam);
      if (Message.Result != 0 || copyDataBusy || !cds || Message.WParam != acPreviewCopyDataId) return false;
      // Never read past what the sender gave: a short record is taken as far as it goes, the rest stays zero.
      if (!cds->lpData || cds->cbData < sizeof(std::int32_t)) return false;
      std::int32_t magic;
      std::memcpy(&magic, cds->lpData, sizeof magic);
      if (magic != acPreviewMagic) return false;
      copyDataBusy = true;
      *PreviewBuffer = TacSkinEditorData{};
      std::memcpy(PreviewBuffer, cds->lpData, std::min<size_t>(cds->cbData, sizeof(TacSkinEditorData)));
      copyDataBusy = false;
      if (forms::Application)
        win::PostMessageW(forms::Application->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcPreviewData), 0);
      return true;
    }
    case win::WM_SYSCOMMAND:
      if (!IsActive()) return false;
      switch (Message.WParam & 0xFFF0) {
        case win::SC_MINIMIZE: ShowState = TShowAction::saMinimize; break;
        case win::SC_RESTORE: ShowState = TShowAction::saRestore; break;
        default: ShowState = TShowAction::saIgnore; return false;
      }
      break;
    case kThemeChanged: return true;
    case 803:
    case 806:
      if (!acIconicThumbnails) return false;
      break;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcPreviewData) {
        LoadPreviewData();
        return true;
      }
      return false;
    case WM_ACREPAINTALL:
      if (forms::Screen)
        for (int i = forms::Screen->FormCount() - 1; i >= 0; --i) {
          forms::TCustomForm* f = forms::Screen->Forms(i);
          if (f->HandleAllocated()) SendSkinCommand(f->Handle(), skcInvalidate, 0);
        }
      return false;
    case WM_ACMENUITEMBORDER:
    case WM_ACMENUWNDBORDER:
      if (!FSkinnedPopups || !Message.LParam) return false;
      if (Message.Msg == WM_ACMENUWNDBORDER) {
        auto wnd = reinterpret_cast<win::HWND>(Message.LParam);
        if (WindowClass(wnd) == u"#32768") FSkinableMenus->DrawPopupBorder(wnd, nullptr);
      } else {
        FSkinableMenus->DrawPopupBorder(nullptr, reinterpret_cast<void*>(Message.LParam));
      }
      return true;
    default: break;
  }
  // Minimising, restoring, hiding the main form and the taskbar's menu belong to form skinning. The main form's
  // own minimise and restore reach its window rather than this one: its provider notes them in ShowState.
  if (Message.Msg == win::WM_WINDOWPOSCHANGED || Message.Msg == win::WM_SYSCOMMAND || Message.Msg == 787 ||
      Message.Msg == 803 || Message.Msg == 806) {
    if (ManagerServices().FormAnimationMessage) return ManagerServices().FormAnimationMessage(this, Message);
  }
  return false;
}

void TsSkinManager::LoadPreviewData() {
  if (PreviewBuffer->Magic != acPreviewMagic) return;
  auto text = [](const char* field, size_t size) {
    return rtl::AnsiToString(std::string_view(field, strnlen(field, size)));
  };
  acPreviewMode = true;
  BeginUpdate();
  acPreviewList = new rtl::TStringList;
  acPreviewList->SetText(text(PreviewBuffer->Data, sizeof PreviewBuffer->Data));
  SetSkinDirectory(text(PreviewBuffer->SkinDir, sizeof PreviewBuffer->SkinDir));
  try {
    SetSkinName(text(PreviewBuffer->SkinName, sizeof PreviewBuffer->SkinName));
  } catch (...) {
    delete std::exchange(acPreviewList, nullptr);
    NoAutoUpdate = false;
    throw;
  }
  EndUpdate(true, false);
  delete std::exchange(acPreviewList, nullptr);
}

void TsSkinManager::SetIconicBitmapMode(win::HWND Window, bool Flag) {
  if (!acIconicThumbnails || !Window) return;
  // Taskbar thumbnails drawn by the application need a desktop window manager that asks for them; the desktops
  // this system runs on have none, so there is nothing to switch.
  (void)Flag;
}
void SetCaptionFace(win::LOGFONTW& Font, TsSkinManager* Manager) {
  String face;
  if (Manager->Fonts()->MainMode() == TacFontMode::fmFromSkin) face = Manager->SkinCommonInfo.MainFont;
  if (Manager->Fonts()->MainMode() == TacFontMode::fmCustom) face = Manager->Fonts()->MainFont();
  if (face.empty()) return;
  const size_t n = std::min<size_t>(face.size(), std::size(Font.lfFaceName) - 1);
  std::copy_n(face.data(), n, Font.lfFaceName);
  Font.lfFaceName[n] = 0;
}

}  // namespace skin
