#include "skin/forms/sSkinProvider.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"
#include "platform/win/dwmapi.h"
#include "platform/win/flagsets.h"
#include "platform/win/menu.h"
#include "platform/win/nonclient.h"
#include "platform/win/winuser.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acFades.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/acDwm.h"
#include "skin/handlers/acSBUtils.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/MessageBox.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

constexpr win::UINT WM_DWMSENDICONICTHUMBNAIL = 0x0323, WM_DWMSENDICONICLIVEPREVIEWBITMAP = 0x0326;

bool Has(const rtl::TComponent* c, unsigned bits) { return c && (c->ComponentState() & bits) != 0; }

bool dpiGuard = false;      // a display-scale change is being handled
bool updatingMenu = false;  // UpdateMenu runs

// The messages that paint or print the form and its controls now, before the messages posted are handled.
bool PaintsControls(const forms::TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_PAINT:
    case win::WM_NCPAINT:
    case win::WM_PRINT:
    case win::WM_PRINTCLIENT: return true;
    default: return false;
  }
}

}  // namespace

TsSkinProvider* MainMDIProvider = nullptr;
TsSkinProvider* MaxChildProvider = nullptr;
bool PreviewRequested = false;
win::HWND PreviewHandle = nullptr;

TacProviderServices& ProviderServices() {
  static TacProviderServices services = [] {
    TacProviderServices s;
    s.StartButtonFade = [](TsSkinProvider* p, TsCaptionButton& b, int steps, bool up) {
      StartButtonFade(p, b, steps, up);
    };
    s.ShowButtonGlow = [](TsSkinProvider* p, TsCaptionButton& b, const TRect& R) {
      // The skin's first title glow of the button's glyph, around the button on the border window when there is
      // one; the glow the button showed before goes.
      HideGlow(b.cpGlowID, false);
      TacSkinData* sd = p->SkinData() ? p->SkinData()->CommonSkinData() : nullptr;
      const auto g = static_cast<size_t>(b.cpGlyphType);
      if (!sd || g >= sd->TitleGlows.size() || sd->TitleGlows[g].empty()) return -1;
      TacGlowForm* border = BorderWindowOf(p->BorderForm);
      const win::HWND wnd = border && border->HandleAllocated() ? border->Handle() : p->Form()->Handle();
      return ShowGlowByIndex(R, sd->TitleGlows[g].front(), p->SkinData(), wnd, 255, sd->GlowMargins[g]);
    };
    s.TitleItemAt = [](TsSkinProvider* p, int X, int Y) { return TitleItemHitCode(p->TitleBar(), TPoint{X, Y}); };
    s.TitleItemDblClick = [](TsSkinProvider* p, int Index, int X, int Y) {
      return TitleItemDoubleClick(p->TitleBar(), Index, X, Y);
    };
    return s;
  }();
  return services;
}

// ---- Unit routines -------------------------------------------------------------------------------------------------
TsSkinProvider* GetFormProvider(rtl::TComponent* Component) {
  while (Component && !dynamic_cast<forms::TCustomForm*>(Component)) Component = Component->Owner();
  auto* form = dynamic_cast<forms::TCustomForm*>(Component);
  if (!form) return nullptr;
  auto* p = reinterpret_cast<TacSkinnedFormProvider*>(form->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetProvider), 0));
  return dynamic_cast<TsSkinProvider*>(p);
}

forms::TWinControl* FindComponentByCtrlID(int Id, rtl::TComponent* Component) {
  if (!Component) return nullptr;
  for (int i = 0; i < Component->ComponentCount(); ++i) {
    rtl::TComponent* c = Component->Components(i);
    if (auto* w = dynamic_cast<forms::TWinControl*>(c);
        w && w->HandleAllocated() && win::GetDlgCtrlID(w->Handle()) == Id)
      return w;
    if (forms::TWinControl* found = FindComponentByCtrlID(Id, c)) return found;
  }
  return nullptr;
}

// ---- Construction ----------------------------------------------------------------------------------------------------
TsSkinProvider::TsSkinProvider(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
  ThirdParty = new TsThirdPartyList();
  for (auto& list : ThirdLists) {
    list = new rtl::TStringList();
    list->SetCaseSensitive(true);
  }
  auto* form = dynamic_cast<forms::TCustomForm*>(AOwner);
  if (!form) {
    ShowWarning(u"TsSkinProvider component may be used with forms only!");
    return;
  }
  if (!Has(this, rtl::csDesigning)) PreviewRequested = rtl::ParamStr(1) == u"/acpreview";
  FForm = form;
  if (Has(this, rtl::csDesigning)) {
    // The designer allows one provider per form.
    if (GetFormProvider(form)) {
      ShowWarning(u"Only one instance of the TsSkinProvider component is allowed!");
      FForm = nullptr;
      return;
    }
  } else if (TsSkinProvider* existing = GetFormProvider(form)) {
    if (existing->RTInit || existing->RunTimeMade)
      existing->Free();
    else
      RTEmpty = true;
  }
  Create2();
}

void TsSkinProvider::Create2() {
  win::BOOL composition = win::FALSE;
  InAero = win::DwmIsCompositionEnabled(&composition) == 0 && composition;
  FCommonData = new TsScrollWndData(this, false);
  FCommonData->COC = COC_TsSkinProvider;
  FCommonData->FSkinSection = u"FORM";
  // A form still being set up paints its frame once it is ready.
  if (!FForm->ControlState().Empty() && FForm->BorderStyle() != forms::TFormBorderStyle::bsNone)
    FCommonData->SetUpdating(true);
  AddedTitle = new TacAddedTitle();
  AddedTitle->FOwner = this;
  FormHeader = new TacFormHeader();
  FormHeader->FOwner = this;
  FTitleIcon = new TsTitleIcon(this);
  FTitleButtons = new TsTitleButtons(this);
  SysSubMenu = new TacSysSubMenu();
  GluedForms = new rtl::TStringList();
  if (Has(this, rtl::csDesigning) || RTEmpty) return;
  // The form's client is painted from the form image: the form's own off-screen buffer would only be in the way.
  FForm->SetDoubleBuffered(false);
  TempBmp = NewBitmap32(0, 0);
  MenuLineBmp = NewBitmap32(0, 0);
  ClearButtons = true;
  Rects.clear();
  FLinesCount = -1;
  OldWndProc = FForm->WindowProc;
  forms::TWndMethod own = [this](forms::TMessage& m) { NewWndProc(m); };
  FForm->WindowProc = own;
  FCommonData->WndProc = own;
  attached_ = true;
  AddSkinnedForm(FForm);
  FormActive = true;
}

void TsSkinProvider::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  if (FForm) CopyThirdLists(false);
  if (RTEmpty || RTInit || Has(this, rtl::csDesigning) || !FForm) return;
  TsSkinManager* m = SkinManager();
  if (m && m->IsActive()) PrepareForm();
}

void TsSkinProvider::Loaded() {
  rtl::TComponent::Loaded();
  CopyThirdLists(false);
  if (RTEmpty || !FForm || Has(this, rtl::csDesigning) || !SkinManager()) return;
  // Deliberate: a run-time provider's set-up runs here too: the dialog hook calls Loaded on one so that, under
  // composition, the form's controls are adapted at once (it asks for the adapter first).
  if (RTInit) {
    RTInit = false;
    InitRunTime();
    return;
  }
  // Built in code, the skin data has its section but not yet its index (a stored layout gives the section through
  // the setter, which takes the index of the active skin).
  if (!FCommonData->Skinned() && SkinManager()->IsActive()) FCommonData->UpdateIndexes(true);
  if (FCommonData->Skinned()) InitRunTime();
}

void TsSkinProvider::CopyThirdLists(bool Back) {
  if (!ThirdParty) return;
  for (int i = 0; i < TsThirdPartyList::Count; ++i) {
    rtl::TStringList* list = ThirdLists[static_cast<size_t>(i)];
    if (Back) {
      ThirdParty->SetString(i, list->Text());
    } else {
      list->SetText(ThirdParty->GetString(i));
      if (!ThirdParty->GetString(i).empty()) OwnThirdLists = true;
    }
  }
}

void TsSkinProvider::BeforeDestruction() {
  DetachFromForm();
  rtl::TComponent::BeforeDestruction();
}

// No hint timer of the provider's own is freed: title-bar items are hinted through the title bar's timer
// (acTitleBar.cpp), and no hot menu-line item is ever hinted.
void TsSkinProvider::DetachFromForm() {
  if (!AddedTitle) return;
  if (Adapter) {
    // The adapter's handlers hear that the skin goes before they are let go: the controls get their own look back.
    forms::TMessage removed{SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(SkinManager()),
                            0};
    if (!Has(this, rtl::csDesigning)) Adapter->WndProc(removed);
    delete Adapter;
    Adapter = nullptr;
  }
  FreeWndHandler(ListSW);
  if (auto& f = ProviderServices().FreeExBorders) f(this);
  BorderForm = nullptr;
  delete AddedTitle;
  AddedTitle = nullptr;
  if (Has(this, rtl::csDesigning)) return;
  KillAnimations();
  if (attached_) {
    RemoveSkinnedForm(FForm);
    FForm->WindowProc = OldWndProc;
    attached_ = false;
    if (FCommonData) FCommonData->WndProc = nullptr;
    // A form that lives on gets the platform's frame back whole: its caption buttons and its square corners.
    if (!Has(FForm, rtl::csDestroying) && FForm->HandleAllocated()) {
      ReleaseSysMenuRule();
      win::SetWindowRgn(FForm->Handle(), nullptr, win::TRUE);
      win::RedrawWindow(FForm->Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
    }
  }
  // A child with a menu of its own leaves the main form's menu line to be counted again.
  if (IsMDIChild() && FForm->Menu() && MainMDIProvider && MainMDIProvider != this &&
      !Has(MainMDIProvider, rtl::csDestroying)) {
    MainMDIProvider->SkinData()->SetBGChanged(true);
    MainMDIProvider->FLinesCount = -1;
    if (forms::TCustomForm* f = MainMDIProvider->Form(); f && f->HandleAllocated())
      win::SendMessageW(f->Handle(), win::WM_NCPAINT, 0, 0);
  }
  if (MainMDIProvider == this) {
    FreeMDIForm();
    MainMDIProvider = nullptr;
  }
  if (SystemMenu) {
    SystemMenu->Free();
    SystemMenu = nullptr;
  }
}

TsSkinProvider::~TsSkinProvider() {
  FreeFormAnimations(this);
  FreeHideCover();
  if (MaxChildProvider == this) MaxChildProvider = nullptr;
  if (FTitleBar && FTitleBar->SP == this) FTitleBar->SP = nullptr;
  delete FTitleIcon;
  // Let go of the list before deleting it: a button's hint window freed with it tells this provider.
  delete std::exchange(FTitleButtons, nullptr);
  delete SysSubMenu;
  if (FCommonData) FCommonData->Free();
  FCommonData = nullptr;
  if (FForm) CopyThirdLists(true);
  for (auto*& list : ThirdLists) {
    delete list;
    list = nullptr;
  }
  delete ThirdParty;
  delete FormHeader;
  delete GluedForms;
  delete AddedTitle;
  if (TempBmp) TempBmp->Free();
  if (MenuLineBmp) MenuLineBmp->Free();
  if (CoverBmp) CoverBmp->Free();
  FreeUWPTemplates();
  if (FGlow1) FGlow1->Free();
  if (FGlow2) FGlow2->Free();
}

void TsSkinProvider::KillAnimations() {
  for (TsCaptionButton* b : {&ButtonMin, &ButtonMax, &ButtonClose, &ButtonHelp}) FreeButtonFade(*b);
  for (int i = 0; FTitleButtons && i < FTitleButtons->Count(); ++i) FreeButtonFade(FTitleButtons->Items(i)->Data);
  if (FTitleBar && !Has(this, rtl::csDestroying))
    for (int i = 0; i < FTitleBar->Items()->Count(); ++i) FTitleBar->Items()->Items(i)->FreeTimer();
  if (auto& f = ProviderServices().KillAnimations) f(this);
}

// ---- Preparing the form ------------------------------------------------------------------------------------------
bool TsSkinProvider::NonClientSkinned() const {
  if (!FDrawNonClientArea) return false;
  TsSkinManager* m = SkinManager();
  return m && m->Options()->DrawNonClientArea();
}

void TsSkinProvider::PrepareForm() {
  TsSkinManager* m = SkinManager();
  if (RTInit || RTEmpty || !m || !FForm || !FForm->HandleAllocated() || !m->IsActive()) return;
  forms::TMainMenu* menu = FForm->Menu();
  FMenuOwnerDraw = menu && menu->OwnerDraw() && NonClientSkinned();
  if (FMenuOwnerDraw) MenusInitialized = true;
  FCommonData->Loaded(true);
  UpdateSkinIndexes();
  if (!SystemMenu) SystemMenu = new TsSystemMenu(this);
  SystemMenu->UpdateItems();
  ApplySysMenuRule();
  if (ClearButtons && m->IsActive()) {
    ClearButtons = false;
    if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm && !Has(this, rtl::csDesigning)) MakeMDIForm();
  }
  FCommonData->UpdateIndexes(true);
  InitTitleItems();
  InitCaptionButtons();
  if (IsMDIChild() && MainMDIProvider && !Has(MainMDIProvider, rtl::csDestroying)) {
    MainMDIProvider->SkinData()->SetBGChanged(true);
    MainMDIProvider->FLinesCount = -1;
  }
  const bool busy = Has(FForm, rtl::csLoading | rtl::csReading) || Has(this, rtl::csLoading) ||
                    FForm->FormState().Contains(forms::TFormStateFlag::fsCreating);
  if (!busy && FUseGlobalColor && !FCommonData->CustomColor()) FForm->SetColor(m->GetGlobalColor());
  if (SystemMenu) SystemMenu->UpdateGlyphs();
  if (FForm->Showing() && !Has(this, rtl::csLoading))
    if (auto& f = ProviderServices().CheckExBorders) f(this);
  UpdateSkinIndexes();
  AdaptFormControls(this);
}

void TsSkinProvider::UpdateSkinIndexes() {
  FTitleSkinIndex = FCaptionSkinIndex = FHeaderIndex = -1;
  TsSkinManager* m = SkinManager();
  // Asked while a new skin goes round (command 1), when the manager does not count it active yet; without a skin
  // every section index is -1 anyway.
  if (!m) return;
  const auto& sections = m->SkinCommonInfo.Sections;
  // Deliberate: the section TitleSkin names, else (also when the skin lacks it) the skin's form title.
  if (!FTitleSkin.empty()) FTitleSkinIndex = m->GetSkinIndex(FTitleSkin);
  if (FTitleSkinIndex < 0) FTitleSkinIndex = sections[static_cast<size_t>(TacSection::ssFormTitle)];
  FCaptionSkinIndex = sections[static_cast<size_t>(TacSection::ssCaption)];
  FHeaderIndex = sections[static_cast<size_t>(TacSection::ssFormHeader)];
}

void TsSkinProvider::ApplySysMenuRule() {
  if (!FForm || !FForm->HandleAllocated()) return;
  const win::HWND h = FForm->Handle();
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE));
  if (NonClientSkinned()) {
    if (style & win::WS_SYSMENU)
      win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style & ~win::WS_SYSMENU));
  } else if (!(style & win::WS_SYSMENU) && FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu)) {
    // Only a form that asks for a system menu gets it back.
    win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style | win::WS_SYSMENU));
  }
}

void TsSkinProvider::ReleaseSysMenuRule() {
  if (!FForm || !FForm->HandleAllocated()) return;
  if (!FForm->BorderIcons().Contains(forms::TBorderIcon::biSystemMenu)) return;
  const win::HWND h = FForm->Handle();
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE));
  win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style | win::WS_SYSMENU));
  const win::LRESULT icon = win::SendMessageW(h, win::WM_GETICON, win::ICON_BIG, 0);
  win::SendMessageW(h, win::WM_SETICON, win::ICON_BIG, icon);
}

// ---- Setters -------------------------------------------------------------------------------------------------------
void TsSkinProvider::SetAllowExtBorders(bool Value) {
  if (FAllowExtBorders == Value) return;
  FAllowExtBorders = Value;
  if (Has(this, rtl::csLoading | rtl::csDesigning) || !FForm || !FForm->HandleAllocated()) return;
  if (auto& f = ProviderServices().CheckExBorders) f(this);
  FCommonData->SetBGChanged(true);
  win::RedrawWindow(FForm->Handle(), nullptr, nullptr, win::rdwInvalidateFrameNoErase);
  UpdateFormRgn(true, false);
}

void TsSkinProvider::SetDrawNonClientArea(bool Value) {
  if (FDrawNonClientArea == Value) return;
  FDrawNonClientArea = Value;
  ApplyNonClientSwitch(Value);
}

void TsSkinProvider::SetShowAppIcon(bool Value) {
  if (FShowAppIcon == Value) return;
  FShowAppIcon = Value;
  if (Has(this, rtl::csDesigning) || !FCommonData) return;
  FCommonData->SetBGChanged(true);
  if (FForm && FForm->Visible()) RepaintFormFrame();
}

void TsSkinProvider::SetUseGlobalColor(bool Value) {
  if (FUseGlobalColor == Value) return;
  FUseGlobalColor = Value;
  if (Value && FForm && FCommonData->Skinned() && !FCommonData->CustomColor())
    FForm->SetColor(SkinManager()->GetGlobalColor());
}

void TsSkinProvider::SetUWPMode(bool Value) {
  if (FUWPMode == Value) return;
  FUWPMode = Value;
  if (!Has(this, rtl::csDesigning) && FCommonData) RefreshFrame();
}

void TsSkinProvider::SetTitleSkin(const String& Value) {
  if (FTitleSkin == Value) return;
  FTitleSkin = Value;
  FTitleSkinIndex = -1;
  if (!FCommonData) return;
  FCommonData->SetBGChanged(true);
  UpdateSkinIndexes();
  if (FForm && FForm->Visible() && FForm->HandleAllocated()) {
    if (BorderForm) {
      if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
    } else {
      win::SendMessageW(FForm->Handle(), win::WM_NCPAINT, 0, 0);
    }
  }
}

void TsSkinProvider::SetMenuLineSkin(const String& Value) { FMenuLineSkin = Value; }

void TsSkinProvider::SetCaptionAlignment(forms::TAlignment Value) {
  if (FCaptionAlignment == Value) return;
  FCaptionAlignment = Value;
  if (!FCommonData) return;
  FCommonData->SetBGChanged(true);
  if (FForm && FForm->Visible() && FCommonData->Skinned() && !Has(this, rtl::csDesigning)) RepaintFormFrame();
}

void TsSkinProvider::SetTitleButtons(TsTitleButtons* Value) {
  if (Value && Value != FTitleButtons) FTitleButtons->Assign(Value);
}

void TsSkinProvider::SetTitleBar(TsTitleBar* Value) {
  if (FTitleBar == Value) return;
  if (FTitleBar && FTitleBar->SP == this) FTitleBar->SP = nullptr;
  FTitleBar = Value;
  // Each hears of the other's end, also when the form frees its components.
  if (Value) {
    Value->FreeNotification(this);
    FreeNotification(Value);
  }
  // A bar linked to a prepared form gets its sections and painter now; the next skin change would be too late.
  if (FCommonData && FCommonData->Skinned()) InitTitleItems();
  RepaintFormFrame();
}

void TsSkinProvider::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  rtl::TComponent::Notification(AComponent, Operation);
  if (auto* m = dynamic_cast<TsSkinManager*>(AComponent); m && FCommonData) {
    if (Operation == rtl::opRemove && FCommonData->FSkinManager == m)
      FCommonData->SetSkinManager(nullptr);
    else if (Operation == rtl::opInsert && !FCommonData->FSkinManager)
      FCommonData->SetSkinManager(m);
  }
  if (Operation == rtl::opRemove) {
    ForgetLabel(AComponent);
    for (int i = 0; FTitleButtons && i < FTitleButtons->Count(); ++i)
      if (FTitleButtons->Items(i)->HintWnd == AComponent) FTitleButtons->Items(i)->HintWnd = nullptr;
  }
  // A windowed control given to the form later is skinned by the adapter like those it found.
  if (auto* w = dynamic_cast<forms::TWinControl*>(AComponent);
      w && Operation == rtl::opInsert && Adapter && !Has(this, rtl::csDesigning) && Adapter->IsAdaptable(w))
    Adapter->AddNewItem(w);
  // A title bar placed on the form is linked when none is; a bar that goes takes its link along.
  if (Operation == rtl::opRemove && FTitleBar && AComponent == static_cast<rtl::TComponent*>(FTitleBar))
    FTitleBar = nullptr;
  else if (auto* bar = dynamic_cast<TsTitleBar*>(AComponent);
           bar && Operation == rtl::opInsert && !FTitleBar && AComponent->Owner() == FForm)
    SetTitleBar(bar);
}

// ---- The non-client switch -----------------------------------------------------------------------------------------
void TsSkinProvider::ApplyNonClientSwitch(bool On) {
  if (Has(this, rtl::csDesigning) || !FForm || !SkinManager()) return;
  const bool handle = FForm->HandleAllocated();
  if (On) {
    ApplySysMenuRule();
    if (FForm->Showing() && FCommonData->Skinned() && handle) {
      FCommonData->SetBGChanged(true);
      InitMenus();
      if (auto& f = ProviderServices().CheckExBorders) f(this);
      win::RedrawWindow(FForm->Handle(), nullptr, nullptr, win::rdwPaintFrameNowNoErase);
      AttachScrollHandler();
    }
    return;
  }
  // The menu line is not set back to unskinned here: the switch runs off only once the provider's own flag is
  // off, so the step that would do it for a flag still set could never run.
  if (auto& f = ProviderServices().FreeExBorders) f(this);
  BorderForm = nullptr;
  if (handle && acSetWindowTheme) acSetWindowTheme(FForm->Handle(), nullptr, nullptr);
  FreeWndHandler(ListSW);
  ReleaseSysMenuRule();
  if (handle && FForm->Showing()) win::SetWindowRgn(FForm->Handle(), nullptr, win::TRUE);
  FCommonData->SetBGChanged(true);
  if (handle) win::RedrawWindow(FForm->Handle(), nullptr, nullptr, win::rdwInvalidateAll);
}

void TsSkinProvider::InitMenus() {
  if (MenusInitialized || !NonClientSkinned()) return;
  TsSkinManager* m = SkinManager();
  if (auto* painter = m ? dynamic_cast<TsSkinableMenus*>(m->SkinableMenus()) : nullptr)
    painter->InitMenuLine(FForm->Menu(), true);
  MenusInitialized = UpdateMenu();
}

bool TsSkinProvider::UpdateMenu() {
  if (updatingMenu || !FForm) return false;
  forms::TMainMenu* menu = FForm->Menu();
  if (!menu || !menu->Items() || menu->Items()->Count() < 1) return false;
  updatingMenu = true;
  FCommonData->BeginUpdate();
  // The class library's form rebuilds its bar from the items and redraws it, which is what marking the first item
  // changed brings about; its menus keep no reading order of their own that would have to be applied again.
  FForm->MenuChanged();
  FCommonData->EndUpdate();
  updatingMenu = false;
  return true;
}

void TsSkinProvider::RepaintMenu() {
  if (!FCommonData) return;
  FCommonData->SetBGChanged(true);
  MenuChanged = true;
  FLinesCount = -1;
  if (FForm && FForm->HandleAllocated()) win::SendMessageW(FForm->Handle(), win::WM_NCPAINT, 0, 0);
}

// ---- Skin change ----------------------------------------------------------------------------------------------------
namespace {

// The skin's title height of the maximised forms with a border window, as it stood at the last skin change.
int lastMaxTitleHeight = -1;

bool HasUnlockedBorderWindow(TacBorderForm* Border) {
  return Border && !Border->Locked && Border->AForm && Border->AForm->HandleAllocated();
}

}  // namespace

void TsSkinProvider::CaptureCover() {
  if (!BorderForm || !BorderForm->AForm) return;
  // The old look with the controls, taken before the new skin is loaded; the border window shows it meanwhile.
  SetFormState(static_cast<int>(FFormState | kFormStateCapturing));
  forms::TBitmap* image = MakeFormImage(this, false);
  if (CoverBmp) CoverBmp->Free();
  CoverBmp = image;
  SetFormState(static_cast<int>(FFormState & ~static_cast<std::uint32_t>(kFormStateCapturing)));
  FCommonData->SetBGChanged(true);
}

void TsSkinProvider::ShowCover() {
  if (!HasUnlockedBorderWindow(BorderForm) || !CoverBmp) return;
  const win::HWND border = BorderForm->AForm->Handle();
  ShowBitmapOnLayeredWindow(border, CoverBmp, FForm->AlphaBlend() ? FForm->AlphaBlendValue() : 255);
  win::SetWindowRgn(border, BorderForm->MakeRgn(), win::FALSE);
  // The border window holds the picture now; a later lock without a new capture must not show it again.
  CoverBmp->Free();
  CoverBmp = nullptr;
}

void TsSkinProvider::ShowNewSkin() {
  if (!FCommonData || !FForm || !FForm->HandleAllocated()) return;
  const win::HWND h = FForm->Handle();
  TsSkinManager* m = SkinManager();
  if (m && m->AnimEffects()->SkinChanging()->Active() && NonClientSkinned())
    AnimateFormChange(this, m->AnimEffects()->SkinChanging()->Time(),
                      FForm->AlphaBlend() ? FForm->AlphaBlendValue() : 255, m->AnimEffects()->SkinChanging()->Mode());
  else
    AnimateFormChange(this, 0, 255, TacAnimType::atFading);
  FFormState &= ~static_cast<std::uint32_t>(kFormStateCapturing);
  // A maximised form takes the place that the new skin's title height gives it.
  if (BorderForm && Zoomed()) {
    const int title = SkinTitleHeight(true);
    if (title != lastMaxTitleHeight) {
      lastMaxTitleHeight = title;
      const win::HWND active = win::GetActiveWindow();
      const auto style = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE));
      win::SetWindowLongW(h, win::GWL_STYLE, static_cast<win::LONG>(style & ~win::WS_VISIBLE));
      win::ShowWindow(h, win::SW_SHOWMAXIMIZED);
      win::SetWindowLongW(
          h, win::GWL_STYLE,
          static_cast<win::LONG>(static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_STYLE)) | win::WS_VISIBLE));
      if (active && active != win::GetActiveWindow()) win::SetActiveWindow(active);
    }
  }
  FCommonData->SetBGChanged(true);
  if (NonClientSkinned()) {
    if (!IsDwmCompositionEnabled()) win::SetWindowRgn(h, nullptr, win::FALSE);
    RgnChanged = true;
    CalcRgnRects();
    UpdateFormRgn(true, false);
    win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
    if (HasUnlockedBorderWindow(BorderForm)) {
      win::SetWindowRgn(BorderForm->AForm->Handle(), BorderForm->MakeRgn(), win::FALSE);
      BorderForm->UpdateExBordersPos(true, 255);
    }
  } else {
    win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawAll);
  }
  FInAnimation = false;
}

// ---- The window procedure --------------------------------------------------------------------------------------------
win::LRESULT TsSkinProvider::ProcessMessage(win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  forms::TMessage m{Msg, WParam, LParam, 0};
  NewWndProc(m);
  return m.Result;
}

void TsSkinProvider::PassOn(forms::TMessage& Message) {
  if (OldWndProc) OldWndProc(Message);
}

void TsSkinProvider::NewWndProc(forms::TMessage& Message) {
  // A provider made at run time sets itself up when the form is first painted, hit-tested or shown; shown, it also
  // takes or drops its border window by the skin.
  // Deliberate: the set-up runs before the skinned handlers are chosen, skinned or not: the provider's skin data
  // takes the skin only in that set-up, so handlers that waited for a skinned provider would never run it.
  if (RTInit && (Message.Msg == win::WM_NCHITTEST || Message.Msg == win::WM_NCPAINT ||
                 (Message.Msg == forms::CM_VISIBLECHANGED && Message.WParam != 0))) {
    RTInit = false;
    InitRunTime();
    if (Message.Msg == forms::CM_VISIBLECHANGED && FCommonData && FCommonData->Skinned())
      if (auto& f = ProviderServices().CheckExBorders) f(this);
  }
  if (Message.Msg == SM_ALPHACMD && (PreFilterCommand(Message) || AdapterCommand(this, Message))) return;
  // Children whose adaptation waits for a posted command are adapted before they are painted.
  if (Adapter && Adapter->HoldsWalks() && PaintsControls(Message)) Adapter->AdaptHeld();
  const bool skinned = !Has(FForm, rtl::csDestroying) && FCommonData && FCommonData->Skinned();
  if (!skinned) {
    switch (Message.Msg) {
      case SM_ALPHACMD:
        if (NotSkinnedCommand(Message)) return;
        break;
      case win::WM_SETREDRAW: RedrawMessage(Message); break;
      case win::WM_PRINT:
        if (Message.WParam) {
          const win::HDC dc = reinterpret_cast<win::HDC>(Message.WParam);
          FillRectWithColor(dc, TRect{0, 0, FForm->Width(), FForm->Height()}, FForm->Color());
        }
        FForm->Perform(win::WM_PAINT, Message.WParam, Message.LParam);
        return;
      case forms::CM_VISIBLECHANGED: VisibilityMessage(Message); break;
      case forms::CM_SYSFONTCHANGED: DoReinit = true; break;
      case forms::CM_MOUSEWHEEL: WheelMessage(Message); return;
      case win::WM_CREATE:
        // A child's skin data is set up after its window: the MDI steps of its creation cannot wait for that.
        if (IsMDIChild() && SkinManager() && SkinManager()->IsActive()) MDIChildCreating();
        break;
      default: break;
    }
    PassOn(Message);
    if (Message.Msg == win::WM_WINDOWPOSCHANGED)
      AfterWindowPosChanged(Message);
    else if (Message.Msg == win::WM_NCDESTROY)
      AfterNCDestroy(Message);
    return;
  }
  switch (Message.Msg) {
    case win::WM_ACTIVATE:
    case win::WM_NCACTIVATE:
    case win::WM_PAINT:
    case win::WM_ERASEBKGND:
    case win::WM_NCPAINT:
    case win::WM_PRINT:
    case win::WM_SETTEXT:
    case win::WM_SETICON:
    case win::WM_SETREDRAW:
    case win::WM_SYSCOLORCHANGE:
    case win::WM_ACTIVATEAPP:
    case forms::CM_ENABLEDCHANGED:
    case forms::CM_MENUCHANGED: PaintMessage(Message); return;
    case win::WM_NCHITTEST:
    case win::WM_NCMOUSEMOVE:
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCLBUTTONDBLCLK:
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCRBUTTONUP:
    case win::WM_MOUSEMOVE:
    case forms::CM_MOUSEENTER: CaptionMouseMessage(Message); return;
    case win::WM_NCLBUTTONUP:
    case win::WM_LBUTTONUP: ButtonReleaseMessage(Message); return;
    case win::WM_MOUSELEAVE:
    case forms::CM_MOUSELEAVE: MouseLeaveMessage(Message); return;
    case SM_ALPHACMD:
    case SM_ALPHAFORM:
    case win::WM_COPYDATA: CommandMessage(Message); return;
    case win::WM_MOVE:
    case win::WM_SIZE:
    case win::WM_SIZING:
    case win::WM_EXITSIZEMOVE:
    case win::WM_GETMINMAXINFO:
    case win::WM_WINDOWPOSCHANGING:
    case win::WM_WINDOWPOSCHANGED:
    case win::WM_SYSCOMMAND: SizeMoveMessage(Message); return;
    case win::WM_CREATE:
    case win::WM_NCCREATE:
    case win::WM_SHOWWINDOW:
    case win::WM_CLOSE:
    case win::WM_QUERYENDSESSION:
    case win::WM_SETTINGCHANGE:
    case win::WM_STYLECHANGED:
    case forms::CM_VISIBLECHANGED:
    case forms::CM_SHOWINGCHANGED: ShowCloseMessage(Message); return;
    case win::WM_INITMENUPOPUP:
    case win::WM_ENTERMENULOOP:
    case win::WM_EXITMENULOOP:
    case win::WM_MEASUREITEM:
    case win::WM_CONTEXTMENU:
    case win::WM_CHILDACTIVATE:
    case win::WM_PARENTNOTIFY:
    case win::WM_NOTIFY:
    case forms::CM_CONTROLLISTCHANGE:
    case forms::CM_RECREATEWND:
    case forms::CM_FLOAT:
    case forms::CM_MOUSEWHEEL: MenuMessage(Message); return;
    case win::WM_MDIDESTROY:
    case win::WM_MDIACTIVATE: MDIMessage(Message); return;
    case win::WM_SETFOCUS:
      PassOn(Message);
      // Only a border window that is missing or hidden is brought back: a shown one is left alone, as a show
      // animation running for the form may still be putting it in place.
      if (FForm->Visible() && BorderForm &&
          (!BorderForm->AForm || !BorderForm->AForm->HandleAllocated() ||
           !win::IsWindowVisible(BorderForm->AForm->Handle()))) {
        FInAnimation = false;
        if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
      }
      return;
    case win::WM_SETCURSOR:
      // A title-bar item under the mouse keeps its own cursor; the title bar reports it through CurrentHT.
      if (FTitleBar && CurrentHT >= HTITEM && CurrentHT < HTITEM + FTitleBar->Items()->Count()) return;
      PassOn(Message);
      return;
    case win::WM_ENTERIDLE:
      if (Message.WParam != 0) {
        Message.Result = 0;
        return;
      }
      PassOn(Message);
      return;
    case win::WM_DPICHANGED: DisplayScaleChanged(Message); return;
    case WM_POPUPSYSMENU: {
      TPoint p{};
      GetMouseCursorPos(p);
      DropSysMenu(p.x, p.y);
      return;
    }
    case win::WM_PRINTCLIENT:
    case forms::CM_COLORCHANGED: return;
    case WM_DWMSENDICONICTHUMBNAIL: {
      // Thumbnails are handed over only while the library's switch is on; nothing in this program sets it.
      const int maxWidth = win::HIWORD(static_cast<win::DWORD>(Message.LParam));
      const int maxHeight = win::LOWORD(static_cast<win::DWORD>(Message.LParam));
      if (acIconicThumbnails && maxWidth != 0 && maxHeight != 0)
        Message.Result = SetIconicThumbnail(FForm->Handle(), this, maxWidth, maxHeight) ? 1 : 0;
      return;
    }
    case WM_DWMSENDICONICLIVEPREVIEWBITMAP:
      if (acIconicThumbnails) Message.Result = SetIconicLivePreview(FForm->Handle(), this) ? 1 : 0;
      return;
    case forms::CM_WININICHANGE:
    case forms::CM_BIDIMODECHANGED:
      PassOn(Message);
      if (BorderForm)
        if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
      return;
    case forms::CM_SYSFONTCHANGED: DoReinit = true; return;
    case forms::CM_CONTROLLISTCHANGING:
    case WM_ACNOREGION: Message.Result = 0; return;
    default: PassOn(Message); return;
  }
}

void TsSkinProvider::DisplayScaleChanged(forms::TMessage& Message) {
  if (dpiGuard || !SkinManager() || Has(this, rtl::csDesigning)) return;
  dpiGuard = true;
  const int ppi = static_cast<int>((Message.WParam >> 16) & 0xFFFF);
  if (ppi == FCommonData->CurrentPPI()) {
    FCommonData->SetBGChanged(true);
    FCommonData->Invalidate();
  } else {
    UpdateMetrics(ppi);
    FCommonData->SetCommonSkinData(nullptr);
    RgnChanged = true;
    UpdateCaptionLayout();
    FCommonData->Invalidate();
  }
  dpiGuard = false;
}

// ---- The skin editor's handshake -------------------------------------------------------------------------------------
void TsSkinProvider::NotifySkinEditor(win::HWND Handle) {
  if (!PreviewRequested || PreviewHandle) return;
  forms::TCustomForm* main = forms::Application ? forms::Application->MainForm() : nullptr;
  if (main && (!main->HandleAllocated() || main->Handle() != Handle)) return;
  PreviewHandle = Handle;
  PreviewRequested = false;
  for (int attempt = 0; attempt < 101; ++attempt) {
    const win::HWND editor = win::FindWindowW(nullptr, u"Vennhides Editor");
    if (!editor) return;
    if (win::SendMessageW(editor, SM_ALPHAFORM, 3, reinterpret_cast<win::LPARAM>(Handle)) == 1) return;
  }
}

// ---- System menu -------------------------------------------------------------------------------------------------
TsSystemMenu::TsSystemMenu(TsSkinProvider* AOwner) : TsCustomSysMenu(AOwner), FOwner(AOwner), FForm(AOwner->Form()) {
  SetName(u"acSysMenu" + rtl::IntToStr(static_cast<int>(win::GetTickCount())));
  Generate();
}

bool TsSystemMenu::Iconic() { return FForm && FForm->HandleAllocated() && win::IsIconic(FForm->Handle()); }
bool TsSystemMenu::IsMDIChild() { return FForm && FForm->FormStyle() == forms::TFormStyle::fsMDIChild; }
bool TsSystemMenu::HasIcon(forms::TBorderIcon Icon) { return FForm && FForm->BorderIcons().Contains(Icon); }

namespace {
bool NoButtonsStyle(forms::TFormBorderStyle s) {
  using B = forms::TFormBorderStyle;
  return s == B::bsNone || s == B::bsDialog || s == B::bsToolWindow || s == B::bsSizeToolWin;
}
}  // namespace

bool TsSystemMenu::VisibleClose() {
  if (!HasIcon(forms::TBorderIcon::biSystemMenu)) return false;
  const win::HMENU menu = FForm->HandleAllocated() ? win::GetSystemMenu(FForm->Handle(), win::FALSE) : nullptr;
  if (!menu) return true;
  return win::GetMenuState(menu, static_cast<win::UINT>(win::SC_CLOSE), win::MF_BYCOMMAND) != 0xFFFFFFFFu;
}

bool TsSystemMenu::EnabledClose() {
  const win::HMENU menu = FForm && FForm->HandleAllocated() ? win::GetSystemMenu(FForm->Handle(), win::FALSE) : nullptr;
  if (!menu) return HasIcon(forms::TBorderIcon::biSystemMenu);
  const win::UINT state = win::GetMenuState(menu, static_cast<win::UINT>(win::SC_CLOSE), win::MF_BYCOMMAND);
  // Grayed counts as disabled too: close is usually taken away with MF_GRAYED alone, and the platform's own caption
  // then shows it disabled; by MF_DISABLED only, the skinned caption would offer a close the platform does not.
  return state != 0xFFFFFFFFu && !(state & (win::MF_DISABLED | win::MF_GRAYED));
}

bool TsSystemMenu::VisibleMax() {
  if (!HasIcon(forms::TBorderIcon::biSystemMenu)) return false;
  // A minimised form can be maximised from its menu; the main form that stands for the program on the taskbar
  // offers it only as its style and icons allow.
  if (Iconic() &&
      !(forms::Application && forms::Application->MainFormOnTaskBar() && forms::Application->MainForm() == FForm))
    return true;
  if (IsMDIChild()) return true;
  if (NoButtonsStyle(FForm->BorderStyle())) return false;
  return HasIcon(forms::TBorderIcon::biMaximize);
}

bool TsSystemMenu::VisibleMin() {
  if (!HasIcon(forms::TBorderIcon::biSystemMenu)) return false;
  if (Iconic() || IsMDIChild()) return true;
  if (NoButtonsStyle(FForm->BorderStyle())) return false;
  return HasIcon(forms::TBorderIcon::biMinimize);
}

bool TsSystemMenu::VisibleRestore() {
  if (!HasIcon(forms::TBorderIcon::biSystemMenu)) return false;
  if (IsMDIChild()) return true;
  return !NoButtonsStyle(FForm->BorderStyle());
}

bool TsSystemMenu::VisibleSize() {
  using B = forms::TFormBorderStyle;
  if (IsMDIChild()) return true;
  const B s = FForm->BorderStyle();
  return s != B::bsNone && s != B::bsDialog && s != B::bsToolWindow;
}

bool TsSystemMenu::EnabledMax() {
  using B = forms::TFormBorderStyle;
  const B s = FForm->BorderStyle();
  return (IsMDIChild() || s == B::bsSingle || s == B::bsSizeable) && HasIcon(forms::TBorderIcon::biMaximize);
}

bool TsSystemMenu::EnabledMin() { return HasIcon(forms::TBorderIcon::biMinimize); }

bool TsSystemMenu::EnabledMove() { return !(FForm->HandleAllocated() && win::IsZoomed(FForm->Handle())); }

bool TsSystemMenu::EnabledRestore() {
  return (HasIcon(forms::TBorderIcon::biMaximize) && FForm->WindowState() != forms::TWindowState::wsNormal) || Iconic();
}

bool TsSystemMenu::EnabledSize() { return !(FForm->BorderStyle() == forms::TFormBorderStyle::bsSingle || Iconic()); }

// ---- Caption items ------------------------------------------------------------------------------------------------
TsTitleIcon::TsTitleIcon(TsSkinProvider* AOwner) : FOwner(AOwner), FGlyph(new forms::TBitmap()) {
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}
TsTitleIcon::~TsTitleIcon() { FGlyph->Free(); }
void TsTitleIcon::SetGlyph(forms::TBitmap* Value) { FGlyph->Assign(Value); }
void TsTitleIcon::GlyphChanged() {
  if (FOwner && FOwner->SkinData()) FOwner->RepaintFormFrame();
}
void TsTitleIcon::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (!FOwner || !FOwner->SkinData() || (FOwner->ComponentState() & (rtl::csLoading | rtl::csDesigning)) ||
      FOwner->SkinData()->FUpdating)
    return;
  FOwner->SkinData()->SetBGChanged(true);
  FOwner->RepaintFormFrame();
}

TsTitleButton::TsTitleButton(rtl::TCollection* Collection)
    : rtl::TCollectionItem(Collection), FGlyph(new forms::TBitmap()) {
  FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
  if (FName.empty()) FName = u"TsTitleButton";
}
TsTitleButton::~TsTitleButton() {
  FreeButtonFade(Data);
  if (HintWnd) HintWnd->Free();
  FGlyph->Free();
}
void TsTitleButton::SetName(const String& Value) {
  if (FName != Value) FName = Value;
}
void TsTitleButton::SetGlyph(forms::TBitmap* Value) { FGlyph->Assign(Value); }
void TsTitleButton::GlyphChanged() { FreeButtonFade(Data); }
void TsTitleButton::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (auto* c = dynamic_cast<TsTitleButtons*>(Collection()); c && c->FOwner && c->FOwner->SkinData()) {
    c->FOwner->SkinData()->SetBGChanged(true);
    c->FOwner->RepaintFormFrame();
  }
}
void TsTitleButton::DoMouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TsTitleButton::DoMouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TsTitleButton::AssignTo(rtl::TPersistent* Dest) const {
  auto* d = dynamic_cast<TsTitleButton*>(Dest);
  if (!d) throw rtl::EConvertError(u"Cannot assign a TsTitleButton to another kind of object");
  d->Enabled = Enabled;
  d->SetGlyph(FGlyph);
  d->Hint = Hint;
  d->SetName(FName);
  d->UseSkinData = UseSkinData;
  d->OnMouseDown = OnMouseDown;
  d->OnMouseUp = OnMouseUp;
}

TsTitleButtons::TsTitleButtons(TsSkinProvider* AOwner)
    : rtl::TCollection(rtl::TCollection::ItemClassOf<TsTitleButton>(), AOwner), FOwner(AOwner) {}
TsTitleButtons::~TsTitleButtons() { FOwner = nullptr; }

TacAddedTitle::TacAddedTitle() : Font(new forms::TFont()) {
  Font->SetColor(forms::clNone);
  Font->SetHeight(-11);
  Font->SetName(u"Tahoma");
}
TacAddedTitle::~TacAddedTitle() { Font->Free(); }

// ---- Start-up ------------------------------------------------------------------------------------------------------
namespace {
void StartSkinProvider() {
  CommonDataServices().ProviderWndProc = [](TacSkinnedFormProvider* p) -> forms::TWndMethod {
    auto* sp = dynamic_cast<TsSkinProvider*>(p);
    if (!sp || !sp->Form()) return nullptr;
    return [sp](forms::TMessage& m) { sp->NewWndProc(m); };
  };
  CommonDataServices().MDIFrameForm = []() -> forms::TCustomForm* {
    return MainMDIProvider ? MainMDIProvider->Form() : nullptr;
  };
  // The engine's show and hide animations end with the form's OnAfterAnimation (0 shown, 1 hidden).
  AfterWindowAnimation = [](win::HWND Wnd, int Kind) {
    TsSkinProvider* p = GetFormProvider(forms::FindControl(Wnd));
    if (p && p->OnAfterAnimation) p->OnAfterAnimation(static_cast<TacAnimType>(Kind));
  };
}
void StopSkinProvider() {
  CommonDataServices().ProviderWndProc = nullptr;
  CommonDataServices().MDIFrameForm = nullptr;
  AfterWindowAnimation = nullptr;
  MainMDIProvider = MaxChildProvider = nullptr;
  PreviewRequested = false;
  PreviewHandle = nullptr;
}
}  // namespace

void RegisterSkinProviderUnit() { RegisterSkinUnit(supSkinProvider, StartSkinProvider, StopSkinProvider); }

}  // namespace skin
