#include "skin/handlers/acSBUtils.h"

#include <map>
#include <memory>
#include <vector>

#include "platform/forms/buttons.h"
#include "platform/forms/forms.h"
#include "platform/forms/objinstance.h"
#include "platform/rtl/strings.h"
#include "platform/win/dwmapi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

bool DialogCtrlMode = false;
bool acCustomDlgFont = false;

TInitializeFlatSB acInitializeFlatSB = nullptr;
TUninitializeFlatSB acUninitializeFlatSB = nullptr;
TGetScrollBarInfo acGetScrollBarInfo = nullptr;
TSetWindowTheme acSetWindowTheme = nullptr;
bool acThemeLibLoaded = false;

namespace {

constexpr UINT kUpdateUIState = 0x0128;  // WM_UPDATEUISTATE

// The libraries loaded for the entry points, freed again when the library shuts down.
std::vector<HMODULE>& LoadedLibraries() {
  static std::vector<HMODULE> modules;
  return modules;
}

HMODULE Load(const char16_t* Library) {
  HMODULE m = LoadLibraryW(Library);
  if (m) LoadedLibraries().push_back(m);
  return m;
}

template <class F>
F Bind(const char16_t* Library, const char* Name) {
  HMODULE m = Load(Library);
  return m ? reinterpret_cast<F>(GetProcAddress(m, Name)) : nullptr;
}

void UnbindHandlerEntryPoints() {
  acInitializeFlatSB = nullptr;
  acUninitializeFlatSB = nullptr;
  acGetScrollBarInfo = nullptr;
  acSetWindowTheme = nullptr;
  acThemeLibLoaded = false;
  for (HMODULE m : LoadedLibraries()) FreeLibrary(m);
  LoadedLibraries().clear();
}

// Deliberate: the class gets back the background brush it had before a handler first gave it the skin's brush,
// not the button-face brush: handlers change the brush of the whole class, and other windows of the class keep it.
std::map<String, HBRUSH>& OriginalClassBrushes() {
  static std::map<String, HBRUSH> brushes;
  return brushes;
}

void SetClassBrush(HWND Wnd, HBRUSH Brush) {
  const String cls = GetWindowClassName(Wnd);
  auto& saved = OriginalClassBrushes();
  if (!saved.count(cls)) saved[cls] = reinterpret_cast<HBRUSH>(GetClassLongPtrW(Wnd, GCLP_HBRBACKGROUND));
  SetClassLongPtrW(Wnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(Brush));
}

void RestoreClassBrush(HWND Wnd) {
  auto& saved = OriginalClassBrushes();
  auto it = saved.find(GetWindowClassName(Wnd));
  if (it == saved.end()) return;  // never changed by a handler
  SetClassLongPtrW(Wnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(it->second));
}

bool IsDestroying(rtl::TComponent* c) { return c && (c->ComponentState() & rtl::csDestroying) != 0; }

}  // namespace

// The entry points are bound when the skin library starts: the platform's module table is filled by then.
void RegisterScrollBarUnit() { RegisterSkinUnit(supScrollBars, BindHandlerEntryPoints, UnbindHandlerEntryPoints); }

void BindHandlerEntryPoints() {
  // Binding again (tests change the module table) lets the libraries of the previous binding go first.
  UnbindHandlerEntryPoints();
  acInitializeFlatSB = Bind<TInitializeFlatSB>(u"comctl32.dll", "InitializeFlatSB");
  acUninitializeFlatSB = Bind<TUninitializeFlatSB>(u"comctl32.dll", "UninitializeFlatSB");
  acGetScrollBarInfo = Bind<TGetScrollBarInfo>(u"user32.dll", "GetScrollBarInfo");
  HMODULE theme = Load(u"UXTHEME");
  acThemeLibLoaded = theme != nullptr;
  acSetWindowTheme = theme ? reinterpret_cast<TSetWindowTheme>(GetProcAddress(theme, "SetWindowTheme")) : nullptr;
}

TacHandlerServices& HandlerServices() {
  static TacHandlerServices s;
  return s;
}

// The object behind a handler's window procedure. It outlives the handler where the window may still call it:
// a raw window whose procedure was replaced after the handler keeps calling the handler's instance, which then
// passes every message to the procedure the handler had replaced.
struct TacMainWnd::InstanceTarget {
  TacMainWnd* Handler = nullptr;
  HWND Wnd = nullptr;
  WNDPROC Prev = nullptr;        // raw mode, once the handler is gone
  forms::TWndMethod PrevMethod;  // control mode, once the handler is gone
  WNDPROC Instance = nullptr;    // the raw-mode object instance
};

// ---- Construction and destruction -------------------------------------------------------------------------------

void TacMainWnd::Create(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager, TacSkinParams& SkinParams,
                        bool Repaint) {
  CtrlHandle = AHandle;
  OldWndProc = nullptr;
  OldProc = nullptr;
  if (acThemeLibLoaded && acSetWindowTheme && (!ASkinData || ASkinData->COC != COC_TsSkinProvider) &&
      !KeepsVisualStyles() && rtl::UpperCase(SkinParams.SkinSection) != u"DIALOG" && !DialogCtrlMode)
    acSetWindowTheme(AHandle, u" ", u" ");
  NewWndProcInstance = nullptr;
  SkinManager = ASkinManager;
  Destroyed = false;
  if (ASkinData) {
    SkinData = ASkinData;
  } else {
    OwnSkinData = true;
    CreateSkinData();
    if (!SkinParams.SkinSection.empty()) SkinData->SetSkinSection(SkinParams.SkinSection);
    SkinData->FOwnerControl = SkinParams.Control;
    SkinData->SetOwnerObject(SkinParams.Control);
    SkinData->SetCustomProp(1, !SkinParams.UseSkinFontColor);
    SkinData->SetCustomProp(0, !SkinParams.UseSkinColor);
  }
  SkinData->FCustomFont = SkinData->FCustomFont || acCustomDlgFont;
  SkinData->FSWHandle = AHandle;
  Tag = 0;
  DlgMode = DialogCtrlMode;
  SaveStdParams();
  ParamsChanged = false;
  Caption = GetWindowTextString(AHandle);
  if (IsScrollWnd())
    InitScrollWndHandler(this, AHandle, Repaint);
  else
    AttachWndHandler(this, AHandle);
  if (forms::TControl* c = SkinData->FOwnerControl) {
    OldCtrlStyle = c->ControlStyle();
    forms::TControlStyle s = OldCtrlStyle;
    c->SetControlStyle(s.Include(forms::TControlStyleFlag::csOpaque));
  }
  AfterCreation();
}

TacMainWnd::~TacMainWnd() {
  // A handler deleted without Free still leaves the window with its own procedure.
  if (!Destroyed) RestoreWndProc();
  ForgetInstance();
}

void TacMainWnd::BeforeDestruction() {
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (SkinData && SkinManager && !Destroyed) {
    if (owner && !OldCtrlStyle.Empty()) owner->SetControlStyle(OldCtrlStyle);
    bool restore = true;
    auto& services = HandlerServices();
    if (Adapter && services.AdapterReleasingAll && services.AdapterReleasingAll(Adapter)) {
      auto removing = [](TsSkinManager* m) {
        return m && m->ManagerState.Contains(TacManagerStateValue::msSkinRemoving);
      };
      restore = removing(SkinManager) || (services.AdapterManager && removing(services.AdapterManager(Adapter)));
    }
    // Deliberate: the window's look stays while an adapter lets its windows go with the skin still on, but the
    // window procedure is put back in every case, so that it never keeps pointing at a freed handler.
    RestoreWndProc();
    if (restore) RestoreStdParams();
    if (acThemeLibLoaded && acSetWindowTheme) {
      bool themeBack = true;
      if (TacSkinnedFormProvider* p = SkinData->OwnerProvider()) {
        auto* comp = dynamic_cast<rtl::TComponent*>(p);
        themeBack = !IsDestroying(comp) && p->DrawsNonClientArea();
      } else if (SkinData->COC == COC_ListViewHandler || SkinData->COC == 14) {
        BOOL composition = FALSE;
        DwmIsCompositionEnabled(&composition);
        themeBack = !composition;
      }
      if (themeBack) acSetWindowTheme(CtrlHandle, nullptr, nullptr);
    }
    Destroyed = true;
  } else if (Destroyed) {
    if (owner && !IsDestroying(owner)) RestoreStdParams();
  } else {
    // Deliberate: without a manager nothing of the look is undone, but the window still gets its own procedure
    // back: otherwise its next message would reach a freed handler.
    RestoreWndProc();
    Destroyed = true;
  }
  ForgetInstance();
  if (OwnSkinData && SkinData) {
    // Deliberate: the property "ACSDATA" goes with the own data, so the window never finds freed data through it.
    if (CtrlHandle && GetWndCommonData(CtrlHandle) == SkinData) RemovePropW(CtrlHandle, u"ACSDATA");
    delete SkinData;
  }
  SkinData = nullptr;
  if (CtrlHandle && GetPropW(CtrlHandle, acPropScrollHandler) == static_cast<HANDLE>(this))
    RemovePropW(CtrlHandle, acPropScrollHandler);
  SkinManager = nullptr;
}

void TacMainWnd::Release() {
  if (FCallDepth > 0) {
    FFreePending = true;
    return;
  }
  Free();
}

void TacMainWnd::ForgetInstance() {
  if (!FTarget) return;
  FTarget->Handler = nullptr;
  if (NewWndProcInstance) {
    // Still installed under a later procedure: from now on it only passes messages on; it is freed with the
    // window.
    FTarget->Prev = OldProc;
    FTarget->Wnd = CtrlHandle;
    NewWndProcInstance = nullptr;
  } else {
    FTarget->PrevMethod = OldWndProc;
  }
  FTarget.reset();
}

// ---- Attaching and detaching ------------------------------------------------------------------------------------

bool TacMainWnd::InstallWndProc() {
  if (!FTarget) {
    FTarget = std::make_shared<InstanceTarget>();
    FTarget->Handler = this;
  }
  FTarget->Wnd = CtrlHandle;
  auto target = FTarget;
  TacSkinnedFormProvider* provider = SkinData ? SkinData->OwnerProvider() : nullptr;
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (!owner && !provider) {
    OldProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(CtrlHandle, GWLP_WNDPROC));
    NewWndProcInstance = forms::MakeObjectInstance([target](TMessage& m) {
      const std::shared_ptr<InstanceTarget> t = target;
      if (TacMainWnd* h = t->Handler) {
        h->DispatchMessage(m);
        return;
      }
      const HWND wnd = t->Wnd;
      m.Result = t->Prev ? CallWindowProcW(t->Prev, wnd, m.Msg, m.WParam, m.LParam)
                         : DefWindowProcW(wnd, m.Msg, m.WParam, m.LParam);
      if (m.Msg == WM_NCDESTROY) forms::FreeObjectInstance(t->Instance);
    });
    FTarget->Instance = NewWndProcInstance;
    if (!NewWndProcInstance) return false;
    SetWindowLongPtrW(CtrlHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NewWndProcInstance));
    return true;
  }
  forms::TWndMethod method = [target](TMessage& m) {
    // The closure may be replaced (and destroyed) while it runs, when the handler detaches inside the call.
    const std::shared_ptr<InstanceTarget> t = target;
    if (TacMainWnd* h = t->Handler) {
      h->DispatchMessage(m);
    } else if (t->PrevMethod) {
      const forms::TWndMethod prev = t->PrevMethod;
      prev(m);
    }
  };
  SkinData->WndProc = method;
  if (provider) {
    forms::TCustomForm* form = provider->Form();
    OldWndProc = form->WindowProc;
    form->WindowProc = method;
  } else {
    OldWndProc = owner->WindowProc;
    owner->WindowProc = method;
  }
  return true;
}

bool TacMainWnd::RestoreWndProc() {
  if (NewWndProcInstance) {
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(CtrlHandle, GWLP_WNDPROC)) != NewWndProcInstance) return false;
    SetWindowLongPtrW(CtrlHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldProc));
    OldProc = nullptr;
    forms::FreeObjectInstance(NewWndProcInstance);  // safe inside a call through it
    NewWndProcInstance = nullptr;
    if (FTarget) FTarget->Instance = nullptr;
    return true;
  }
  if (!OldWndProc || !SkinData) return true;
  SkinData->WndProc = OldWndProc;
  if (TacSkinnedFormProvider* p = SkinData->OwnerProvider()) {
    if (forms::TCustomForm* form = p->Form()) form->WindowProc = OldWndProc;
  } else if (forms::TControl* c = SkinData->FOwnerControl) {
    c->WindowProc = OldWndProc;
  }
  return true;
}

void AttachWndHandler(TacMainWnd* Handler, HWND Wnd) {
  Handler->DontRepaint = false;
  Handler->CtrlHandle = Wnd;
  Handler->InstallWndProc();
}

void InitScrollWndHandler(TacMainWnd* Handler, HWND Wnd, bool Repaint) {
  Handler->DontRepaint = false;
  Handler->CtrlHandle = Wnd;
  Handler->CreateScrollBars();
  SetPropW(Wnd, acPropScrollHandler, static_cast<HANDLE>(Handler));
  AttachWndHandler(Handler, Wnd);
  Handler->ScrollBarsAttached();
  if (Repaint) RefreshWndFrame(Wnd, true);
}

TacMainWnd* GetWndHandler(HWND Wnd) {
  return Wnd ? static_cast<TacMainWnd*>(GetPropW(Wnd, acPropScrollHandler)) : nullptr;
}

void DetachWndHandler(HWND Wnd, bool FreeHandler, bool Repaint, TacMainWnd*& Handler) {
  TacMainWnd* h = Handler;
  if (!h) return;
  if (!h->Destroyed) {
    bool restored = h->RestoreWndProc();
    h->RestoreStdParams();
    if (IsWindowVisible(Wnd)) RefreshWndFrame(Wnd, Repaint);
    if (h->OwnSkinData && h->SkinData) h->SkinData->ClearLinks();
    h->Destroyed = restored;
  }
  if (FreeHandler) {
    // Nothing more is restored on freeing. A raw instance still installed under a later procedure, and a
    // WindowProc someone saved from the handler, stay as plain pass-ons to what the handler had replaced.
    h->Destroyed = true;
    FreeWndHandler(Handler);
  }
}

void DetachScrollWndHandler(HWND Wnd, bool FreeHandler, bool Repaint, TacMainWnd*& Handler) {
  TacMainWnd* h = Handler;
  if (!h) return;
  if (!h->Destroyed && h->SkinData && h->SkinData->FOwnerControl) {
    h->RestoreWndProc();
    h->RestoreStdParams();
    h->FreeScrollBars();
    if (IsWindowVisible(Wnd)) RefreshWndFrame(Wnd, Repaint);
    if (h->OwnSkinData) h->SkinData->ClearLinks();
    h->Destroyed = true;
  }
  if (FreeHandler) {
    // Deliberate: the previous procedure goes back only where the handler's own instance is still the window's
    // procedure; putting it back over a procedure installed later would cut that procedure off. The instance
    // under it keeps passing messages on.
    if (h->NewWndProcInstance) h->RestoreWndProc();
    h->Destroyed = true;
    FreeWndHandler(Handler);
  }
}

void RefreshWndFrame(HWND Wnd, bool FrameChanged) {
  if (FrameChanged)
    SetWindowPos(Wnd, nullptr, 0, 0, 0, 0, swpFrameChanged);
  else
    SendMessageDirect(Wnd, WM_NCPAINT, 1, 0);
}

void BroadcastSkinCommand(forms::TControl* OwnerControl, HWND Wnd, TMessage& Message) {
  if (OwnerControl)
    BroadcastToChildControls(OwnerControl, Message);
  else
    BroadcastToChildWindows(Wnd, Message);
}

void AdaptTopParent(HWND Wnd) {
  HWND top = Wnd;
  while (top) {
    HWND p = GetParent(top);
    if (!p) break;
    top = p;
  }
  if (top) SendSkinCommand(top, skcAdaptControl, 0);
}

// ---- The window procedure ---------------------------------------------------------------------------------------

void TacMainWnd::DispatchMessage(TMessage& Message) {
  if (Message.Msg == WM_NCPAINT) {
    FFramePainted = true;
    FrameRepainted();
  }
  ++FCallDepth;
  rtl::ScopeExit leave([this] {
    if (--FCallDepth == 0 && FFreePending) Free();
  });
  acWndProc(Message);
}

LRESULT TacMainWnd::ProcessMessage(UINT Msg, WPARAM WPar, LPARAM LPar) {
  TMessage m{Msg, WPar, LPar, 0};
  DispatchMessage(m);
  return m.Result;
}

LRESULT TacMainWnd::CallPrevWndProc(HWND Wnd, UINT Msg, LPARAM& LParam, WPARAM WParam) {
  if (OldWndProc) {
    TMessage m{Msg, WParam, LParam, 0};
    OldWndProc(m);
    LParam = m.LParam;
    return m.Result;
  }
  if (OldProc) {
    try {
      return CallWindowProcW(OldProc, Wnd, Msg, WParam, LParam);
    } catch (...) {
      return 0;  // the window's own faults stay its own
    }
  }
  return 0;
}

void TacMainWnd::AfterCreation() {
  if (!SkinData) return;
  SkinData->Loading = false;
  SkinData->InitCommonProp();
}

void TacMainWnd::RestoreStdParams() {
  if (OwnSkinData && SkinData) SkinData->RemoveCommonProp();
  if (CtrlHandle && GetPropW(CtrlHandle, acPropScrollHandler) == static_cast<HANDLE>(this))
    RemovePropW(CtrlHandle, acPropScrollHandler);
  if (CtrlHandle) RestoreClassBrush(CtrlHandle);
}

void TacMainWnd::CreateSkinData() {
  if (!SkinData) SkinData = new TsCommonData(nullptr, true);
  SkinData->Loading = true;
}

void TacMainWnd::SetSkinParams() {
  ParamsChanged = true;
  if (CtrlHandle && SkinManager)
    SetClassBrush(CtrlHandle, SkinManager->Brushes[static_cast<std::size_t>(TacPaletteColors::pcMainColor)]);
}

void TacMainWnd::DoTeardown(TMessage& Message) {
  if (SkinData) {
    StopStateAnimation(SkinData);
    HideGlow(SkinData->GlowID, false);
  }
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (auto* wc = dynamic_cast<forms::TWinControl*>(owner)) {
    for (int i = 0; i < wc->ControlCount(); ++i)
      if (auto* sb = dynamic_cast<forms::TSpeedButton*>(wc->Controls(i))) sb->Perform(Message.Msg, 0, 0);
  }
  TsCommonData* data = SkinData;
  if (OldProc || OldWndProc) {
    TacMainWnd* self = this;
    rtl::ScopeExit handled([&Message] { Message.Result = 1; });
    if (owner) {
      DetachWndHandler(CtrlHandle, false, false, self);
      SendMessageW(CtrlHandle, Message.Msg, Message.WParam, Message.LParam);
    } else if (CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam) == 0) {
      DetachWndHandler(CtrlHandle, false, false, self);
    }
  } else {
    Message.Result = SendMessageW(CtrlHandle, Message.Msg, Message.WParam, Message.LParam);
  }
  if (data && data->FCacheBmp) data->FCacheBmp->SetSize(0, 0);
}

void TacMainWnd::acWndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
    case WM_NCCREATE:
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      if (SkinData) SkinData->InitCommonProp();
      return;
    case WM_DESTROY:
    case WM_NCDESTROY: DoTeardown(Message); return;
    case WM_SIZE:
      if (SkinData) SkinData->SetBGChanged(true);
      break;
    case WM_SETTEXT:
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      Caption = GetWindowTextString(CtrlHandle);
      return;
    case WM_CONTEXTMENU:
      if (SkinData && SkinData->FOwnerControl)
        HookControlMenu(SkinData->FOwnerControl->PopupMenu(), SkinData->SkinManager());
      break;
    case WM_MOUSEMOVE:
      if (TsSkinManager* m = DefaultManager())
        if (!m->IsDesigning() && IsWindowEnabled(CtrlHandle) && m->ActiveControl() != CtrlHandle)
          m->SetActiveControl(CtrlHandle);
      break;
    case WM_PRINT: Message.Result = SendMessageW(CtrlHandle, WM_PAINT, Message.WParam, Message.LParam); return;
    case kUpdateUIState: return;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcSkinRemoved && SkinData &&
          Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager())) {
        RestoreStdParams();
        BroadcastSkinCommand(SkinData->FOwnerControl, CtrlHandle, Message);
      }
      break;
    default: break;
  }
  DefaultWndProc(Message);
}

void TacMainWnd::DefaultWndProc(TMessage& Message) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (Message.Msg == SM_ALPHACMD && m && m->IsActive())
    HandleCommand(Message);
  else
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
}

void TacMainWnd::HandleCommand(TMessage& Message) {
  auto passOn = [&] { Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam); };
  TsSkinManager* own = SkinData ? SkinData->SkinManager() : nullptr;
  const bool ownManager = own && Message.LParam == reinterpret_cast<LPARAM>(own);
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (ownManager) {
        SkinData->UpdateIndexes(true);
        SkinData->SetBGChanged(true);
        BroadcastSkinCommand(owner, CtrlHandle, Message);
      }
      passOn();
      return;
    case skcSkinApplied:
      if (!ownManager) {
        passOn();
        return;
      }
      SkinData->UpdateIndexes(true);
      SkinData->SetBGChanged(true);
      SkinData->SetUpdating(false);
      if (!WindowAnimationActive) {
        if (owner ? owner->Visible() : IsWindowVisible(CtrlHandle) != FALSE) SendMessageW(CtrlHandle, WM_PAINT, 0, 0);
      }
      BroadcastSkinCommand(owner, CtrlHandle, Message);
      return;
    case skcParentUpdated:
      if (SkinData && SkinData->FUpdating) {
        if (!CheckUpdating(SkinData, true)) {
          SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
          RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawAll);
          if (owner) RefreshChildControls(owner);
        }
        return;
      }
      passOn();
      return;
    case skcIsSkinned: Message.Result = 1; return;
    case skcIsUpdating:
      if (SkinData)
        Message.Result = SkinData->Updating() ? 1 : 0;
      else
        passOn();
      return;
    case skcGetHandler: Message.Result = reinterpret_cast<LRESULT>(this); return;
    case skcSetSection:
      if (SkinData && Message.LParam) {
        SkinData->SetSkinSection(*reinterpret_cast<const String*>(Message.LParam));
        Message.Result = 1;
      } else {
        Message.Result = 0;
      }
      return;
    case skcChildMoved:
      if (owner)
        HandleSkinCommand(Message, SkinData);
      else
        passOn();
      return;
    case skcGetBGColor:
      passOn();
      if (Message.Result == 0 && SkinData)
        Message.Result = static_cast<LRESULT>(GetStateBgColor(SkinData, 0, CtrlHandle));
      return;
    case skcPrepareCache:
      if (SkinData) PrepareCtrlCache(SkinData, CtrlHandle, false);
      passOn();
      return;
    case skcGetBackground:
      if (SkinData && Message.LParam)
        FillBackgroundInfo(SkinData, *reinterpret_cast<TacBackgroundQuery*>(Message.LParam), 0, CtrlHandle);
      else
        passOn();
      return;
    case skcGetSkinData: Message.Result = reinterpret_cast<LRESULT>(SkinData); return;
    case skcSetPrintDC:
      if (SkinData) {
        if (Message.LParam == 0)
          SkinData->CtrlSkinState &= ~ACS_PRINTING;
        else
          SkinData->CtrlSkinState |= ACS_PRINTING;
        SkinData->PrintDC = reinterpret_cast<HDC>(Message.LParam);
      }
      passOn();
      return;
    case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); return;
    default:
      if (!(SkinData && HandleSkinCommand(Message, SkinData))) passOn();
      return;
  }
}

}  // namespace skin
