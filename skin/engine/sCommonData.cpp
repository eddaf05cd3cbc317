// The per-control skin data: manager, skin data per density, section, cache state, update brackets, state and
// skin colours of the control.
#include "skin/engine/sCommonData.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"

#include <algorithm>
#include <vector>

#include "platform/forms/comctrls.h"
#include "platform/forms/containers.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/flagsets.h"
#include "skin/paint/Borders.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using MS = TacManagerStateValue;

namespace {

bool HasState(const rtl::TComponent* C, rtl::TComponentState Bits) { return C && (C->ComponentState() & Bits) != 0; }

bool DefaultControlIsReady(forms::TControl* c) {
  if (!c || !c->Parent()) return false;
  if (auto* w = WinControlOf(c); w && !w->HandleAllocated()) return false;
  if (HasState(c, rtl::csLoading | rtl::csDestroying | rtl::csReading)) return false;
  return !c->ControlState().Contains(forms::TControlStateFlag::csReadingState) &&
         !c->ControlState().Contains(forms::TControlStateFlag::csCreating);
}

bool ManagerDestroying(const TsSkinManager* m) { return HasState(m, rtl::csDestroying); }

const TsGenState* StateOf(TsCommonData* d, int State) {
  TacSkinData* sd = d->CommonSkinData();
  if (!sd || d->SkinIndex < 0 || d->SkinIndex >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<size_t>(d->SkinIndex)].Props[static_cast<size_t>(std::clamp(State, 0, 2))];
}

// Colour filters of the data over a skin colour.
TColor Filtered(TsCommonData* d, TColor c) {
  TColor r = d->FHUEOffset ? ShiftColorHue(d->FHUEOffset, c) : c;
  if (d->FSaturation)
    r = static_cast<TColor>(AdjustColorSaturation(static_cast<std::uint32_t>(r), SaturationAmount(d->FSaturation)));
  return r;
}

// Sets the owner's font colour under bit 0x2000, with the font's change handler detached when asked.
bool SetFontColor(TsCommonData* d, TColor c, bool Detach) {
  forms::TFont* f = d->FOwnerControl->Font();
  if (f->Color() == c) return false;
  d->CtrlSkinState |= ACS_CHANGING;
  if (Detach) {
    rtl::TNotifyEvent saved = std::exchange(f->OnChange, nullptr);
    f->SetColor(c);
    f->OnChange = saved;
  } else {
    f->SetColor(c);
  }
  d->CtrlSkinState &= ~ACS_CHANGING;
  return true;
}

bool SetOwnerColor(TsCommonData* d, TColor c) {
  if (d->FOwnerControl->Color() == c) return false;
  d->CtrlSkinState |= ACS_CHANGING;
  d->FOwnerControl->SetColor(c);
  d->CtrlSkinState &= ~ACS_CHANGING;
  return true;
}

// Kinds whose section is found by UpdateIndexes (their own default section or a named one).
constexpr TacKindSet kIndexedKinds{{2, 10},    {12, 14},   {32, 34},   {50, 51},   {53, 54},   {57, 59},
                                   {74, 76},   {78, 78},   {81, 85},   {92, 94},   {132, 141}, {143, 143},
                                   {151, 151}, {161, 161}, {165, 165}, {224, 224}, {226, 227}};

void SetClassBrush(forms::TWinControl* w, win::HBRUSH b) {
  win::SetClassLongPtrW(w->Handle(), win::GCL_HBRBACKGROUND, reinterpret_cast<win::LONG_PTR>(b));
}

// The data that name a manager of their own, so that a manager being destroyed can be forgotten by them.
std::vector<TsCommonData*>& DataWithOwnManager() {
  // Never freed: data of controls destroyed during the process's exit still take themselves off.
  static auto* list = new std::vector<TsCommonData*>;
  return *list;
}

}  // namespace

TacCommonDataServices& CommonDataServices() {
  static TacCommonDataServices services;
  return services;
}

namespace detail {
bool ControlIsReady(forms::TControl* c) {
  auto& s = CommonDataServices();
  return s.ControlIsReady ? s.ControlIsReady(c) : DefaultControlIsReady(c);
}
void StopAnimation(TsCommonData* d) {
  if (auto& f = CommonDataServices().StopAnimation) f(d);
}
}  // namespace detail

// ---- Life --------------------------------------------------------------------------------------------------------
TsCommonData::TsCommonData(rtl::TObject* AOwner, bool CreateCacheBmp) {
  StartCommonData();
  SetOwnerObject(AOwner);
  FOwnerControl = dynamic_cast<forms::TControl*>(AOwner);
  if (auto* w = dynamic_cast<forms::TWinControl*>(FOwnerControl)) WndProc = w->WindowProc;
  InvalidRectH.right = InvalidRectH.bottom = 0;
  InvalidRectV.right = InvalidRectV.bottom = 0;
  FOuterEffects = new TacOuterEffects(this);
  if (CreateCacheBmp) {
    FCacheBmp = NewBitmap32(0, 0);
    FCacheBmp->Canvas()->OnChange = nullptr;
  }
  InitCommonProp();
}

TsCommonData::~TsCommonData() {
  RemoveCommonProp();
  SkinIndex = -1;
  FSkinManager = nullptr;
  std::erase(DataWithOwnManager(), this);
  ClearLinks();
  if (AnimTimer)
    if (auto& f = CommonDataServices().FreeAnimTimer) f(this);
  delete FCacheBmp;
  FCacheBmp = nullptr;
  HideGlow(GlowID, false);
  delete FOuterEffects;
  delete FOuterCache;
}

void TsCommonData::SetOwnerObject(rtl::TObject* Value) {
  FOwnerObject = Value;
  ownerComponent_ = dynamic_cast<rtl::TComponent*>(Value);
}

void TsCommonData::ClearLinks() {
  FOwnerControl = nullptr;
  SetOwnerObject(nullptr);
  FSWHandle = nullptr;
}

void TsCommonData::Loaded(bool UpdateColors) {
  Loading = false;
  SetCommonSkinData(nullptr);
  SetDefaultSection(this);
  if (Skinned() && FOwnerControl && FOwnerControl->Parent() && !HasState(FOwnerControl, rtl::csLoading)) {
    if (dynamic_cast<forms::TWinControl*>(FOwnerControl)) AdaptChildControls(FOwnerControl);
    if (UpdateColors) ApplySkinColors(this, false);
  }
  InitCommonProp();
  if (TsSkinManager* m = SkinManager(); m && FOwnerControl && !HasState(FOwnerControl, rtl::csLoading))
    m->UpdateFontName(FOwnerControl);
}

// The data of every control asks this again and again while forms are made and painted: an owner control is
// answered without a search of the class tree (a control is never a form's provider).
TacSkinnedFormProvider* TsCommonData::OwnerProvider() const {
  return FOwnerControl ? nullptr : dynamic_cast<TacSkinnedFormProvider*>(FOwnerObject);
}

forms::TWinControl* TsCommonData::OwnerWinControl() const { return WinControlOf(FOwnerControl); }

int TsCommonData::CurrentPPI() const {
  if (FOwnerControl) return FOwnerControl->CurrentPPI();
  if (TacSkinnedFormProvider* p = OwnerProvider(); p && p->Form()) return p->Form()->CurrentPPI();
  return FWindowPPI;
}

win::HWND TsCommonData::OwnerHandle() {
  try {
    if (TacSkinnedFormProvider* p = OwnerProvider(); p && !HasState(ownerComponent_, rtl::csDestroying)) {
      forms::TCustomForm* f = p->Form();
      if (f && !HasState(f, rtl::csDestroying)) return f->HandleAllocated() ? f->Handle() : nullptr;
    }
    if (!FOwnerControl || HasState(FOwnerControl, rtl::csDestroying)) return FSWHandle;
    if (auto* w = OwnerWinControl(); w && w->HandleAllocated()) return w->Handle();
  } catch (...) {
  }
  return nullptr;
}

// ---- Manager and skin data ---------------------------------------------------------------------------------------
TsSkinManager* TsCommonData::SkinManager() const { return FSkinManager ? FSkinManager : DefaultManager(); }

void TsCommonData::SetSkinManager(TsSkinManager* Value) {
  if (Value == FSkinManager) return;
  FCommonSkinData = nullptr;
  FSkinManager = Value == DefaultManager() ? nullptr : Value;
  auto& named = DataWithOwnManager();
  std::erase(named, this);
  if (FSkinManager) named.push_back(this);
  if (FOwnerControl && HasState(FOwnerControl, rtl::csLoading)) return;
  const bool hasSections = Value && Value->LengthOfGD() > 0;
  if (hasSections)
    UpdateIndexes(true);
  else
    SkinIndex = -1;
  if (OwnerProvider() || !FOwnerControl || !FOwnerControl->Parent() || HasState(FOwnerControl, rtl::csDestroying))
    return;
  const int code = hasSections && SkinIndex >= 0 ? skcSkinApplied : skcSkinRemoved;
  FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(code), reinterpret_cast<win::LPARAM>(Value));
}

void TsCommonData::ForgetManager(TsSkinManager* Manager) {
  auto& named = DataWithOwnManager();
  for (TsCommonData* d : named) {
    if (d->FSkinManager != Manager) continue;
    d->FSkinManager = nullptr;
    d->FCommonSkinData = nullptr;
    d->SkinIndex = -1;
    detail::StopAnimation(d);
  }
  std::erase_if(named, [Manager](const TsCommonData* d) { return !d->FSkinManager; });
}

TacSkinData* TsCommonData::CommonSkinData() {
  TsSkinManager* m = SkinManager();
  if (m && SkinIndex >= 0 && m->SkinCommonInfo.Active && !m->SkinDataArray.empty()) {
    if (FCommonSkinData) return FCommonSkinData;
    if (TacSkinnedFormProvider* p = OwnerProvider()) {
      forms::TCustomForm* f = p->Form();
      if (f && f->HandleAllocated()) {
        const int ppi = HasState(f, rtl::csLoading | rtl::csReading) ? GetMainFormPPI() : GetControlPPI(f);
        SetCommonSkinData(m->CommonSkinData(ppi));
        return FCommonSkinData;
      }
    }
    if (!FOwnerControl) {
      SetCommonSkinData(m->CommonSkinData(GetMainFormPPI()));
      return FCommonSkinData;
    }
    forms::TWinControl* parent = FOwnerControl->Parent();
    if (detail::ControlIsReady(FOwnerControl) && parent && parent->Showing() && parent->HandleAllocated()) {
      int ppi;
      if (m->ManagerState.Contains(MS::msFormScaling)) {
        ppi = CurrentPPI();
      } else {
        switch (m->Options()->ScaleMode()) {
          case TacScaleMode::smOldMode: ppi = 96; break;
          case TacScaleMode::smCustomPPI: ppi = m->Options()->PixelsPerInch(); break;
          case TacScaleMode::sm100: ppi = 96; break;
          case TacScaleMode::sm125: ppi = 120; break;
          case TacScaleMode::sm150: ppi = 144; break;
          case TacScaleMode::sm200: ppi = 192; break;
          default: ppi = GetControlPPI(FOwnerControl); break;
        }
      }
      SetCommonSkinData(m->CommonSkinData(ppi));
      return FCommonSkinData;
    }
    return m->CommonSkinData(GetMainFormPPI());
  }
  FCommonSkinData = nullptr;
  if (!m) {
    const bool designing = FOwnerControl && HasState(FOwnerControl, rtl::csDesigning);
    return acDefaultSkinData[designing ? 0 : static_cast<size_t>(ScaleStepOfPPI(GetControlPPI(FOwnerControl)))];
  }
  if (m->IsDesigning()) return m->CommonSkinData(96);
  if (m->Options()->ScaleMode() == TacScaleMode::smCustomPPI) return m->CommonSkinData(m->Options()->PixelsPerInch());
  return m->CommonSkinData(GetMainFormPPI());
}

void TsCommonData::SetCommonSkinData(TacSkinData* Value) {
  FCommonSkinData = Value;
  PPIIndex = Value ? Value->ScaleValue : -1;
}

bool TsCommonData::IsSkinChanging() const {
  TsSkinManager* m = SkinManager();
  return m && m->IsSkinChanging();
}

bool TsCommonData::Skinned(bool CheckSkinActive) {
  try {
    TsSkinManager* m = SkinManager();
    if (!m || ManagerDestroying(m) || SkinIndex < 0) return false;
    TacSkinData* sd = CommonSkinData();
    if (!sd || SkinIndex >= static_cast<int>(sd->gd.size())) return false;
    if (ownerComponent_ && HasState(ownerComponent_, rtl::csDestroying)) return false;
    return !CheckSkinActive || m->IsActive();
  } catch (...) {
    return false;
  }
}

// ---- Section -------------------------------------------------------------------------------------------------------
void SetDefaultSection(TsCommonData* Data) {
  if (!Data) return;
  if (!Data->FSkinSection.empty() || kIndexedKinds.Contains(Data->COC)) {
    Data->UpdateIndexes(true);
    return;
  }
  switch (Data->COC) {
    case 18: Data->SetSkinSection(u"COMBOBOX"); break;
    case 19: Data->SetSkinSection(u"BAR"); break;
    case 20: Data->SetSkinSection(u"BARTITLE"); break;
    case 56: Data->SetSkinSection(u"DRAGBAR"); break;
    case 98: Data->SetSkinSection(u"TOOLBUTTON"); break;
    case 230: Data->SetSkinSection(u"EDIT"); break;
    default:
      if (Data->OwnerObject()) Data->SetSkinSection(Data->OwnerObject()->ClassName());
      break;
  }
}

void FindSectionInList(TsCommonData* Data, const String* Names, int Last) {
  TsSkinManager* m = Data ? Data->SkinManager() : nullptr;
  if (!m || !Names) return;
  for (int i = 0; i <= Last; ++i) {
    if (Names[i].empty()) continue;
    const int index = m->GetSkinIndex(Names[i]);
    if (index >= 0) {
      Data->SkinIndex = index;
      return;
    }
  }
}

void TsCommonData::UpdateIndexes(bool UpdateMain) {
  SetBGChanged(true);
  if (UpdateMain) {
    FCommonSkinData = nullptr;
    SkinIndex = -1;
    TsSkinManager* m = SkinManager();
    if (m && m->Active()) {
      if (!FSkinSection.empty()) {
        SkinIndex = m->GetSkinIndex(FSkinSection);
      } else {
        win::LRESULT answer = 0;
        if (TacSkinnedFormProvider* p = OwnerProvider()) {
          if (p->Form()) answer = SendSkinCommandToControl(p->Form(), skcGetDefaultSection, 0);
        } else if (auto* w = OwnerWinControl(); w && w->HandleAllocated()) {
          answer = SendSkinCommandToControl(w, skcGetDefaultSection, 0);
        } else if (FOwnerControl) {
          answer = FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0);
        }
        SkinIndex = static_cast<int>(answer) - 1;
      }
    }
  }
  UpdateBGType(this);
}

void TsCommonData::SetSkinSection(const String& Value) {
  if (Value == FSkinSection) return;
  HideGlow(GlowID, false);
  FSkinSection = rtl::UpperCase(Value);
  TsSkinManager* m = SkinManager();
  if (m && m->LengthOfGD() > 0)
    UpdateIndexes(true);
  else
    SkinIndex = -1;
  const bool noParent = !FOwnerControl || !FOwnerControl->Parent();
  if (noParent || HasState(ownerComponent_, rtl::csLoading | rtl::csReading | rtl::csDestroying)) {
    if (OwnerProvider()) SetBGChanged(true);
    return;
  }
  if (auto* w = OwnerWinControl()) {
    if (FCacheBmp) FCacheBmp->SetSize(0, 0);
    forms::TMessage msg{SM_ALPHACMD, AlphaCmdWParam(skcSetBGChanged, 1), 0, 0};
    BroadcastToChildControls(w, msg);
  }
  if (FUpdating || Loading) {
    if (!Loading) ApplyStateColors(this, false);
  } else {
    const bool valid = m && SkinIndex >= 0;
    FOwnerControl->Perform(SM_ALPHACMD, valid ? AlphaCmdWParam(skcSkinApplied, 1) : AlphaCmdWParam(skcSkinRemoved),
                           reinterpret_cast<win::LPARAM>(m));
  }
}

void UpdateBGType(TsCommonData* Data) {
  if (!Data) return;
  Data->BGType = 0;
  TsSkinManager* m = Data->SkinManager();
  if (!m || Data->SkinIndex < 0) return;
  std::uint16_t bits = 0;
  for (TacSkinData* sd : m->SkinDataArray) {
    if (!sd || Data->SkinIndex >= static_cast<int>(sd->gd.size())) continue;
    const TsGenState& s = sd->gd[static_cast<size_t>(Data->SkinIndex)].Props[0];
    if (s.ImagePercent > 0 && s.TextureIndex >= 0 && s.TextureIndex < static_cast<int>(sd->ma.size())) {
      switch (sd->ma[static_cast<size_t>(s.TextureIndex)].DrawMode) {
        case 0: bits |= 0x10 | 0x40 | 0x20 | 0x80; break;
        case 1: bits |= 0x04 | 0x10 | 0x40 | 0x20 | 0x80; break;
        case 2: bits |= 0x20; break;
        case 3: bits |= 0x10; break;
        case 4: bits |= 0x04 | 0x20; break;
        case 5: bits |= 0x04 | 0x10; break;
        case 6: bits |= 0x80; break;
        case 7: bits |= 0x40; break;
        case 8: bits |= 0x04 | 0x80; break;
        case 9: bits |= 0x04 | 0x40; break;
        case 10: bits |= 0x10 | 0x40 | 0x20 | 0x80; break;
        case 11: bits |= 0x04 | 0x20 | 0x80; break;
        case 12: bits |= 0x04 | 0x10 | 0x40; break;
        default: break;
      }
    }
    if (!s.GradientArray.empty() && (s.GradientPercent > 0 || (s.GradientArray[0].Mode & 0x20) != 0)) {
      switch (s.GradientArray[0].Mode & 3) {
        case 0: bits |= 0x02; break;
        case 1: bits |= 0x01; break;
        case 2: bits |= 0x03; break;
        default: break;
      }
    }
  }
  if (Data->COC == COC_TsSkinProvider)
    if (TacSkinnedFormProvider* p = Data->OwnerProvider(); p && p->Form() && p->Form()->OnPaint) bits |= 0x04;
  Data->BGType = bits;
}

// ---- Invalidation and updates ----------------------------------------------------------------------------------------
void TsCommonData::Invalidate(bool UpdateNow) {
  SetBGChanged(true);
  if (Loading) return;
  const win::UINT flags = UpdateNow ? win::rdwRedrawAll : win::rdwInvalidateAll;
  if (!FOwnerControl) {
    if (TacSkinnedFormProvider* p = OwnerProvider(); p && p->Form() && p->Form()->HandleAllocated())
      win::RedrawWindow(p->Form()->Handle(), nullptr, nullptr, flags);
    return;
  }
  if (HasState(FOwnerControl, rtl::csLoading | rtl::csDestroying) || !detail::ControlIsReady(FOwnerControl)) return;
  if (auto* w = OwnerWinControl()) {
    if (w->HandleAllocated()) win::RedrawWindow(w->Handle(), nullptr, nullptr, flags);
  } else if (COC == COC_TsSpeedButton && !invalidating_) {
    // An owner that hands the command back to the common handler lands here again: it is repainted then.
    invalidating_ = true;
    FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcInvalidate), 0);
    invalidating_ = false;
  } else {
    FOwnerControl->Repaint();
  }
}

namespace {
void SendToOwner(TsCommonData* d, int Code) {
  if (d->FOwnerControl) {
    d->FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(Code), 0);
  } else if (TacSkinnedFormProvider* p = d->OwnerProvider(); p && p->Form()) {
    p->Form()->Perform(SM_ALPHACMD, AlphaCmdWParam(Code), 0);
  }
}
}  // namespace

void TsCommonData::BeginUpdate() {
  ++FUpdateCount;
  SetUpdating(true);
  CtrlSkinState |= ACS_LOCKED;
  SendToOwner(this, skcBeginUpdate);
}

void TsCommonData::EndUpdate(bool Repaint) {
  --FUpdateCount;
  SetUpdating(false);
  CtrlSkinState &= ~ACS_LOCKED;
  if (FUpdateCount > 0) return;
  SendToOwner(this, skcEndUpdate);
  if (Repaint) Invalidate(true);
}

win::HDC TsCommonData::BeginOwnPaint(win::HWND Wnd, win::PAINTSTRUCT& PS) {
  paintFollows_ = true;
  rtl::ScopeExit done([this] { paintFollows_ = false; });
  return win::BeginPaint(Wnd, &PS);
}

bool TsCommonData::EraseDeferred() {
  if (paintFollows_) eraseDeferred_ = true;
  return paintFollows_;
}

bool TsCommonData::Updating() {
  TsSkinManager* m = SkinManager();
  if (!m || m->IsDesigning()) return false;
  if (FUpdating) return true;
  if (FOwnerControl && HasState(FOwnerControl, rtl::csDestroying)) return false;
  forms::TWinControl* parent = nullptr;
  if (FOwnerControl)
    parent = FOwnerControl->Parent();
  else if (TacSkinnedFormProvider* p = OwnerProvider(); p && p->Form())
    parent = p->Form()->Parent();
  return parent && SendSkinCommandToControl(parent, skcIsUpdating, 0) != 0;
}

bool CheckUpdating(TsCommonData* Data, bool Reset) {
  if (!Data) return false;
  if (Reset) Data->SetUpdating(false);
  if (Data->Updating()) {
    Data->SetUpdating(true);
    return true;
  }
  return false;
}

// ---- Colours ---------------------------------------------------------------------------------------------------------
void ApplySkinColors(TsCommonData* Data, bool Repaint) {
  if (!Data || !Data->FOwnerControl || Data->SkinIndex < 0) return;
  auto* w = Data->OwnerWinControl();
  if (w && !w->HandleAllocated()) return;
  if (Data->Skinned()) {
    Data->CtrlSkinState |= ACS_CHANGING;
    const TsGenState* s0 = StateOf(Data, 0);
    const TsGenState* s1 = StateOf(Data, 1);
    if (acKindsStateColors.Contains(Data->COC) && s0 && (s0->Transparency != 100 || s1->Transparency != 100)) {
      if (!Data->FCustomColor) SetOwnerColor(Data, Filtered(Data, s0->Color));
      if (!Data->FCustomFont && Data->COC != COC_ListViewHandler)
        SetFontColor(Data, Filtered(Data, s0->FontColor.Color), Data->FColorTone == forms::clNone);
    }
    if (w)
      if (TsSkinManager* m = Data->SkinManager()) SetClassBrush(w, m->Brushes[0]);
    Data->CtrlSkinState &= ~ACS_CHANGING;
  } else if (w && Data->COC != 142) {
    SetClassBrush(w, win::GetSysColorBrush(win::COLOR_BTNFACE));
  }
  if (Repaint) Data->Invalidate(true);
}

void ApplyStateColors(TsCommonData* Data, bool KeepRedraw) {
  if (!Data || !Data->FOwnerControl) return;
  auto* w = Data->OwnerWinControl();
  const bool redrawOff = !KeepRedraw && Data->FOwnerControl->Visible() && w && w->HandleAllocated();
  if (redrawOff) SendSetRedraw(w->Handle(), 0);
  if (const TsGenState* s = Data->SkinIndex >= 0 ? StateOf(Data, GetCtrlState(Data)) : nullptr) {
    if (!Data->FCustomColor) SetOwnerColor(Data, s->Color);
    if (!Data->FCustomFont) SetFontColor(Data, s->FontColor.Color, false);
  }
  if (redrawOff) SendSetRedraw(w->Handle(), 1);
}

void TsCommonData::SetCustomProp(int Index, bool Value) {
  bool& field = Index == 0 ? FCustomColor : FCustomFont;
  if (field == Value) return;
  field = Value;
  if (Loading || !FOwnerControl || HasState(FOwnerControl, rtl::csLoading)) return;
  TColor& saved = Index == 0 ? SavedColor : SavedFontColor;
  const TColor current = Index == 0 ? FOwnerControl->Color() : FOwnerControl->Font()->Color();
  if (Value && saved != forms::clNone) {
    if (Index == 0)
      FOwnerControl->SetColor(saved);
    else
      FOwnerControl->Font()->SetColor(saved);
  } else {
    saved = current;
  }
  ApplySkinColors(this, true);
}

void TsCommonData::SetHUEOffset(int Value) {
  if (FHUEOffset == Value) return;
  FHUEOffset = Value;
  Loaded(true);
  Invalidate(false);
}

void TsCommonData::SetSaturation(int Value) {
  if (FSaturation == Value) return;
  FSaturation = Value;
  Loaded(true);
  Invalidate(false);
}

void TsCommonData::SetColorTone(TColor Value) {
  if (FColorTone == Value) return;
  FColorTone = Value;
  Loaded(true);
  Invalidate(false);
}

// The glow is toned as the control's face is: the same filters, the tone given as a TColor.
void TsCommonData::ApplyGlowColorFilters(TBitmap* Bmp, TColor Tone) { ApplyColorFilters(Bmp, this, Tone, 0); }

bool TsCommonData::FadeOutGlow(int Index) { return FadeOutHoverGlow(this, Index); }

void TsCommonData::StopStateAnimation() { detail::StopAnimation(this); }

// ---- State -----------------------------------------------------------------------------------------------------------
int GetCtrlState(TsCommonData* Data) {
  if (!Data || !Data->FOwnerControl) return 0;
  forms::TControl* c = Data->FOwnerControl;
  // Disabled by itself or by a parent, a control stays at rest (the rule beside TControl::IsEnabledInParents).
  if (HasState(c, rtl::csDesigning | rtl::csDestroying) || !c->IsEnabledInParents()) return 0;
  if (Data->FFocused) return 1;
  if (auto* w = Data->OwnerWinControl(); w && w->HandleAllocated() && win::GetFocus() == w->Handle())
    return dynamic_cast<forms::TCustomPanel*>(c) ? 0 : 1;
  TsSkinManager* m = Data->SkinManager();
  if (!Data->FMouseAbove || (m && m->Options()->NoMouseHover())) return 0;
  return !acKindsNoHover.Contains(Data->COC) && !acKindsEditHover.Contains(Data->COC) ? 1 : 0;
}

TColor GetStateBgColor(TsCommonData* Data, int State, win::HWND Wnd) {
  if (!Data) return forms::clBtnFace;
  auto ownColor = [&]() -> TColor {
    if (TacSkinnedFormProvider* p = Data->OwnerProvider(); p && p->Form()) return p->Form()->Color();
    return Data->FOwnerControl ? Data->FOwnerControl->Color() : forms::clBtnFace;
  };
  if (!Data->Skinned()) return ownColor();
  TacSkinData* sd = Data->CommonSkinData();
  const TsGeneralData& g = sd->gd[static_cast<size_t>(Data->SkinIndex)];
  const int st = State > 0 && g.States > 1 ? 1 : 0;
  const TsGenState& s = g.Props[static_cast<size_t>(st)];
  if (s.Transparency == 0) return Data->FCustomColor ? ownColor() : s.Color;
  // The parent's colour: of the owner's parent, or of the parent window of Wnd for data without owner.
  bool known = false;
  TColor parent = s.Color;
  if (Data->FOwnerControl) {
    if (forms::TWinControl* p = Data->FOwnerControl->Parent()) parent = GetControlBgColor(p), known = true;
  } else if (Wnd) {
    // A window without parent or owner has nothing of one to show; an owner without skin shows the standard face.
    if (const win::HWND p = win::GetParent(Wnd)) {
      parent = WndIsSkinned(p) ? GetWndBgColor(p) : static_cast<TColor>(forms::ColorToRGB(forms::clBtnFace));
      known = true;
    }
  } else {
    parent = static_cast<TColor>(forms::ColorToRGB(forms::clBtnFace));
  }
  if (s.Transparency >= 100) return known ? parent : s.Color;
  return static_cast<TColor>(MixColorsWeighted(static_cast<std::uint32_t>(parent), static_cast<std::uint32_t>(s.Color),
                                               static_cast<std::uint8_t>(s.Transparency * 255 / 100)));
}

// ---- Density -----------------------------------------------------------------------------------------------------------
int GetSkinDataPPI(TsCommonData* Data) {
  TsSkinManager* m = Data ? Data->SkinManager() : DefaultManager();
  if (m && m->IsDesigning()) return 96;
  if (Data && m && Data->SkinIndex >= 0 && m->SkinCommonInfo.Active && !m->SkinDataArray.empty()) {
    if (TacSkinData* sd = Data->CommonSkinData()) return sd->PPI;
    if (TacSkinnedFormProvider* p = Data->OwnerProvider(); p && p->Form())
      return HasState(p->Form(), rtl::csLoading | rtl::csReading) ? GetMainFormPPI() : GetControlPPI(p->Form());
    if (Data->FOwnerControl && detail::ControlIsReady(Data->FOwnerControl)) return GetControlPPI(Data->FOwnerControl);
    return GetMainFormPPI();
  }
  if (m && m->Options()->ScaleMode() == TacScaleMode::smCustomPPI) return m->Options()->PixelsPerInch();
  return Data && Data->FOwnerControl ? GetControlPPI(Data->FOwnerControl) : GetMainFormPPI();
}

int ScaleByCommonData(int Value, TsCommonData* Data, bool) {
  TsSkinManager* m = Data ? Data->SkinManager() : DefaultManager();
  if (!m) return Value * GetMainFormPPI() / 96;
  switch (m->Options()->ScaleMode()) {
    case TacScaleMode::smOldMode: return Value;
    case TacScaleMode::smCustomPPI: return Value * m->Options()->PixelsPerInch() / 96;
    default: return Value * m->StepPPI() / 96;
  }
}

TacSkinData* GetSkinDataOf(TsCommonData* Data, forms::TControl* Control) {
  if (Data) return Data->CommonSkinData();
  TsSkinManager* m = DefaultManager();
  if (m && m->IsActive() && !m->SkinDataArray.empty()) return m->CommonSkinData(GetControlPPI(Control));
  return acDefaultSkinData[static_cast<size_t>(ScaleStepOfPPI(GetControlPPI(Control)))];
}

bool OuterEffectsAllowed(TsCommonData* Data) {
  if (!Data || (!Data->OwnerProvider() && !Data->OwnerWinControl())) return false;
  TsSkinManager* m = Data->SkinManager();
  return m && m->Effects()->AllowOuterEffects();
}

bool SizeChangeNeedsChildRepaint(TsCommonData* Data) {
  return Data && (((Data->CtrlSkinState & ACS_WIDTHCHANGING) && (Data->BGType & BGT_WIDTHDEPENDENT)) ||
                  ((Data->CtrlSkinState & ACS_HEIGHTCHANGING) && (Data->BGType & BGT_HEIGHTDEPENDENT)));
}

bool TsCommonData::RepaintIfMoved() {
  if (!Skinned() || !FOwnerControl || IsSkinChanging() || !FOwnerControl->IsEnabledInParents()) return true;
  // Any sheet of a page control, descendants of the skinned sheet included: the class library's sheet class holds
  // them all.
  if (dynamic_cast<forms::TTabSheet*>(FOwnerControl)) return true;
  const TsGenState* s = StateOf(this, 0);
  if (!s || s->Transparency <= 0) return false;
  forms::TWinControl* parent = FOwnerControl->Parent();
  return parent && parent->HandleAllocated() && SendSkinCommand(parent->Handle(), skcChildMoved, 0) != 0;
}

// ---- Services registered with the painters ---------------------------------------------------------------------------
void StartCommonData() {
  static bool started = false;
  if (started) return;
  started = true;
  ControlBgColorQuery = GetControlBgColor;
  BGSectionQuery = GetBGSectionIndex;
  TacFormRegistryServices& r = FormRegistryServices();
  r.WndIsSkinned = WndIsSkinned;
  r.BroadcastToChildControls = [](forms::TWinControl* c, forms::TMessage& m) { BroadcastToChildControls(c, m); };
}

}  // namespace skin
