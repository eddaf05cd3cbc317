// The window-creation hook and the providers of foreign windows: which windows are skinned, the run-time provider
// of a class-library form, and the class map that gives each child of a dialog its window handler.
#include "skin/forms/acDials.h"

#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/forms/containers.h"
#include "platform/win/dialog.h"
#include "platform/win/flagsets.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acDwm.h"
#include "skin/handlers/acButtonWnd.h"
#include "skin/handlers/acComboWnd.h"
#include "skin/handlers/acContainerWnd.h"
#include "skin/handlers/acEditWnd.h"
#include "skin/handlers/acFramedWnd.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/handlers/acListViewWnd.h"
#include "skin/handlers/acMnuWnd.h"
#include "skin/handlers/acSplitBtnWnd.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/handlers/acStaticWnd.h"
#include "skin/handlers/acTabWnd.h"
#include "skin/handlers/acToolBarWnd.h"
#include "skin/handlers/acTrackWnd.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

int MaxStdDialogs = 2;

namespace {

constexpr win::ATOM kDialogAtom = 32770, kMenuAtom = 32768;
constexpr win::DWORD kEnhMetafile = 0xF;  // a static showing a metafile: a picture, as an icon or a bitmap is
constexpr win::UINT kRedrawAll = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW;

bool ApplicationGoing() {
  return !forms::Application || (forms::Application->ComponentState() & rtl::csDestroying) != 0;
}

String ClassOf(win::HWND Wnd) { return GetWindowClassName(Wnd); }

win::DWORD StyleOf(win::HWND Wnd) { return static_cast<win::DWORD>(win::GetWindowLongW(Wnd, win::GWL_STYLE)); }

// A window inside another window. Deliberate: an owned top-level window (a dialog over its owner) is not one,
// though the platform names its owner as its parent: taken for a child, no message box or dialog with an owner
// would ever be skinned.
bool IsChildWindow(win::HWND Wnd) { return (StyleOf(Wnd) & win::WS_CHILD) && win::GetParent(Wnd); }

std::vector<win::HWND> Children(win::HWND Wnd) {
  std::vector<win::HWND> list;
  for (win::HWND c = win::GetTopWindow(Wnd); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) list.push_back(c);
  return list;
}

bool HasRule(TsSkinManager* Manager, TacSkinningRule Rule) { return Manager->SkinningRules().Contains(Rule); }

// The providers as the manager's list holds them.
TacProvider* ProviderAt(int Index) { return static_cast<TacProvider*>(ForeignProviderList->Items(Index)); }

}  // namespace

// ---- Queries over the provider list -------------------------------------------------------------------------------------
TacProvider* FindProvider(win::HWND Handle) {
  if (!ForeignProviderList || (forms::Application && forms::Application->Terminated())) return nullptr;
  for (int i = 0; i < ForeignProviderList->Count(); ++i)
    if (TacProvider* p = ProviderAt(i); p && p->CtrlHandle == Handle) return p;
  return nullptr;
}

void CleanProviderList() {
  if (!ForeignProviderList) return;
  for (int i = ForeignProviderList->Count() - 1; i >= 0; --i) {
    TacProvider* p = ProviderAt(i);
    if (!p || (p->ListSW && !p->ListSW->Destroyed)) continue;
    ForeignProviderList->Delete(i);
    p->Free();
  }
}

int VisibleDialogCount() {
  CleanProviderList();
  int n = 0;
  if (ForeignProviderList)
    for (int i = 0; i < ForeignProviderList->Count(); ++i)
      if (TacProvider* p = ProviderAt(i); p && p->ListSW && win::IsWindowVisible(p->ListSW->CtrlHandle)) ++n;
  return n;
}

forms::TCustomForm* FindAppForm(win::HWND Handle) {
  if (!forms::Screen) return nullptr;
  for (int i = forms::Screen->CustomFormCount() - 1; i >= 0; --i) {
    forms::TCustomForm* f = forms::Screen->CustomForms(i);
    if (!f || (f->ComponentState() & rtl::csDestroying) || !f->HandleAllocated()) continue;
    if (f->Handle() == Handle) return f;
    if (f->FormStyle() == forms::TFormStyle::fsMDIForm)
      for (int k = 0; k < f->MDIChildCount(); ++k)
        if (forms::TCustomForm* c = f->MDIChildren(k); c && c->HandleAllocated() && c->Handle() == Handle) return c;
  }
  return nullptr;
}

bool HasChildOfClass(win::HWND Handle, const String& ClassName) {
  for (win::HWND c : Children(Handle))
    if (rtl::LowerCase(ClassOf(c)) == ClassName || HasChildOfClass(c, ClassName)) return true;
  return false;
}

void SendToChildWindows(win::HWND Handle, forms::TMessage& Message) {
  for (win::HWND c : Children(Handle)) win::SendMessageW(c, Message.Msg, Message.WParam, Message.LParam);
}

// ---- The hook ----------------------------------------------------------------------------------------------------------
win::LRESULT CBTHookProc(int Code, win::WPARAM WParam, win::LPARAM LParam) {
  const win::LRESULT result = win::CallNextHookEx(CBTHookHandle(), Code, WParam, LParam);
  if (ApplicationGoing()) return result;
  try {
    const auto wnd = reinterpret_cast<win::HWND>(WParam);
    if (Code == win::HCBT_ACTIVATE) {
      SkinNewWindow(wnd, nullptr);
    } else if (Code == win::HCBT_CREATEWND && wnd && LParam) {
      const win::CREATESTRUCTW* cs = reinterpret_cast<const win::CBT_CREATEWNDW*>(LParam)->lpcs;
      if (!cs) return result;
      const auto cls = reinterpret_cast<std::uintptr_t>(cs->lpszClass);
      if (cls == kDialogAtom) {
        SkinNewWindow(wnd, nullptr);
      } else if (cls == kMenuAtom) {
        TsSkinManager* m = DefaultManager();
        if (OSMajorVersion > 5 && m && m->SkinnedPopups() && !WndIsSkinned(wnd)) {
          TacSkinParams p;
          p.SkinSection = u"MAINMENU";
          p.UseSkinColor = p.UseSkinFontColor = true;
          TacMnuWnd* h = NewWndHandler<TacMnuWnd>(wnd, nullptr, m, p, false);
          h->CtrlHandle = wnd;
          MenuWnds.push_back(h);
        }
      } else if (cls >= 0x10000) {
        forms::TCustomForm* main = forms::Application ? forms::Application->MainForm() : nullptr;
        const bool mainPending = main && (!main->HandleAllocated() || main->Handle() == wnd);
        if (ClassOf(wnd) != u"TPUtilWindow" && cs->dwExStyle != 0 && cs->style != 0 && !mainPending &&
            !IsChildWindow(wnd))
          SkinNewWindow(wnd, nullptr);
      }
    }
  } catch (...) {
    // A failure while skinning never changes what the hook answers.
  }
  return result;
}

bool SkinNewWindow(win::HWND Handle, const win::CREATESTRUCTW* CreateStruct) {
  TsSkinManager* m = DefaultManager();
  if (!m || ApplicationGoing() || !Handle || WndIsSkinned(Handle)) return false;
  String cls;
  if (CreateStruct && CreateStruct->lpszClass && reinterpret_cast<std::uintptr_t>(CreateStruct->lpszClass) >= 0x10000)
    cls = CreateStruct->lpszClass;
  if (cls.empty()) cls = ClassOf(Handle);
  if ((StyleOf(Handle) & (win::WS_POPUP | win::WS_BORDER)) == win::WS_POPUP) return false;
  if (FindProvider(Handle)) return false;
  if (forms::TCustomForm* form = FindAppForm(Handle)) {
    if (SkipSkinning(form->Tag())) return true;
    if (ExcludedFormClasses && ExcludedFormClasses->IndexOf(cls) >= 0) {
      // IndexOf of a sorted list ignores case; the rule compares exactly.
      if (ExcludedFormClasses->Strings(ExcludedFormClasses->IndexOf(cls)) == cls) return false;
    }
    const TacSkinningRule rule = cls == u"TMessageForm" ? TacSkinningRule::srStdDialogs : TacSkinningRule::srStdForms;
    if (!HasRule(m, rule)) return false;
    if (!ForeignProviderList) ForeignProviderList = new rtl::TList;
    auto addFormProvider = [](forms::TCustomForm* Form) {
      auto* p = new TacProvider(Form);
      ForeignProviderList->Add(p);
      p->InitForm(Form);
    };
    addFormProvider(form);
    if (form->FormStyle() == forms::TFormStyle::fsMDIForm)
      for (int i = 0; i < form->MDIChildCount(); ++i)
        if (forms::TCustomForm* c = form->MDIChildren(i); c && !(c->HandleAllocated() && WndIsSkinned(c->Handle())))
          addFormProvider(c);
    return true;
  }
  if (cls != u"#32770" && cls != u"NativeHWNDHost") return true;
  if (IsChildWindow(Handle)) return true;
  if (!HasRule(m, TacSkinningRule::srStdDialogs)) return false;
  if (VisibleDialogCount() >= MaxStdDialogs && !HasChildOfClass(Handle, u"toolbarwindow32")) return false;
  bool allow = true;
  if (m->OnSysDlgInit) m->OnSysDlgInit(m, Handle, allow);
  if (!allow) return false;
  auto* p = new TacProvider(nullptr);
  p->CtrlHandle = Handle;
  if (p->InitDialog(Handle)) {
    if (!ForeignProviderList) ForeignProviderList = new rtl::TList;
    ForeignProviderList->Add(p);
  } else {
    p->Free();
  }
  return true;
}

// ---- The provider --------------------------------------------------------------------------------------------------------
TacProvider::TacProvider(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TacProvider::~TacProvider() {
  if (sp) {
    // The form keeps its run-time skin provider; only the list forgets this object.
    if (ForeignProviderList)
      for (int i = 0; i < ForeignProviderList->Count(); ++i)
        if (ProviderAt(i) == this) {
          ForeignProviderList->SetItems(i, nullptr);
          break;
        }
    sp = nullptr;
  }
  if (acSkinnedCtrls) {
    for (int i = 0; i < acSkinnedCtrls->Count(); ++i) {
      auto* h = static_cast<TacMainWnd*>(acSkinnedCtrls->Items(i));
      FreeWndHandler(h);
    }
    delete acSkinnedCtrls;
    acSkinnedCtrls = nullptr;
  }
  FreeWndHandler(ListSW);
}

bool TacProvider::InitForm(forms::TCustomForm* Form) {
  // The run-time provider waits with its set-up until the form first asks for it (RTInit).
  sp = TsSkinProvider::CreateRT(Form);
  sp->AfterConstruction();
  sp->SetUseGlobalColor(false);
  sp->MakeSkinMenu = false;
  CtrlHandle = Form->HandleAllocated() ? Form->Handle() : nullptr;
  if (IsDwmCompositionEnabled()) {
    if (!sp->Adapter) sp->Loaded();
    if (Form->HandleAllocated() && win::IsWindowVisible(Form->Handle())) {
      win::RedrawWindow(Form->Handle(), nullptr, nullptr, kRedrawAll);
      win::SendMessageW(Form->Handle(), win::WM_NCPAINT, 0, 0);
    }
  } else if (!IsDebuggerAttached() && Form->HandleAllocated() && win::IsWindowVisible(Form->Handle())) {
    win::UpdateWindow(Form->Handle());
    win::RedrawWindow(Form->Handle(), nullptr, nullptr, win::rdwInvalidateAll);
  }
  return true;
}

bool TacProvider::InitDialog(win::HWND Handle) {
  CtrlHandle = Handle;
  if (!acSkinnedCtrls) acSkinnedCtrls = new rtl::TList;
  TsSkinManager* m = DefaultManager();
  if (ListSW || !m || !m->IsActive()) return true;
  CreateDialogHandler(Handle, ListSW);
  if (!ListSW) return false;
  ListSW->Provider = this;
  if (SkinChildren(Handle)) {
    ListSW->InitParams();
    SendSkinCommand(Handle, skcSkinLoaded, reinterpret_cast<win::LPARAM>(m));
    return true;
  }
  if (ForeignProviderList)
    for (int i = 0; i < ForeignProviderList->Count(); ++i)
      if (ProviderAt(i) == this) ForeignProviderList->SetItems(i, nullptr);
  return false;
}

void CreateDialogHandler(win::HWND Handle, TacDialogWnd*& Handler) {
  TsSkinManager* m = DefaultManager();
  if (!m || !m->IsActive()) {
    FreeWndHandler(Handler);
    if (acInitializeFlatSB) acInitializeFlatSB(Handle);
    return;
  }
  if (acUninitializeFlatSB) acUninitializeFlatSB(Handle);
  if (Handler && Handler->Destroyed) FreeWndHandler(Handler);
  if (Handler) return;
  TacSkinParams params;
  params.SkinSection = u"DIALOG";
  params.UseSkinColor = params.UseSkinFontColor = true;
  Handler = NewWndHandler<TacDialogWnd>(Handle, nullptr, m, params, false);
  Handler->CtrlHandle = Handle;
  win::SetWindowLongW(Handle, win::GWL_STYLE, static_cast<win::LONG>(StyleOf(Handle) & ~0x100u));
}

bool TacProvider::SkinChildren(win::HWND Handle) {
  for (win::HWND c : Children(Handle)) {
    if (!win::IsWindow(c)) continue;
    if (!SkinChildren(c)) return false;
    if ((StyleOf(c) & win::WS_CHILD) && !AddCtrlHandler(c)) return false;
  }
  return true;
}

namespace {

// Handler kinds of the class map, made through the handler base's two-phase creation.
template <class T>
TacMainWnd* Make(win::HWND Wnd, TsSkinManager* Manager, TacSkinParams& Params, bool Repaint = true) {
  return NewWndHandler<T>(Wnd, nullptr, Manager, Params, Repaint);
}

// Windows of the shell's dialogs that only carry others: rebars, progress bars, address and search bands.
bool IsContainerClass(const String& LowerName) {
  static const char16_t* const names[] = {u"rebarwindow32",     u"msctls_progress32", u"universalsearchband",
                                          u"address band root", u"workerw",           u"search box",
                                          u"travelband",        u"breadcrumb parent"};
  return std::any_of(std::begin(names), std::end(names), [&](const char16_t* n) { return LowerName == n; });
}

bool CacheNotEmpty(TacDialogWnd* Dialog) {
  forms::TBitmap* b = Dialog && Dialog->SkinData ? Dialog->SkinData->FCacheBmp : nullptr;
  return b && b->Width() > 0 && b->Height() > 0;
}

}  // namespace

bool TacProvider::AddCtrlHandler(win::HWND Handle) {
  if (!Handle) return false;
  if (WndIsSkinned(Handle)) return true;
  DialogCtrlMode = true;
  const String cls = rtl::LowerCase(ClassOf(Handle));
  const win::DWORD style = StyleOf(Handle);
  const win::DWORD exStyle = static_cast<win::DWORD>(win::GetWindowLongW(Handle, win::GWL_EXSTYLE));
  TacSkinParams p;
  p.UseSkinColor = p.UseSkinFontColor = true;
  TsSkinManager* m = ListSW && ListSW->SkinData ? ListSW->SkinData->SkinManager() : DefaultManager();
  auto allowPaint = [this] {
    if (ListSW) ListSW->FWMPaintForbidden = false;
  };
  auto section = [&p](const char16_t* Name) { p.SkinSection = Name; };
  TacMainWnd* h = nullptr;
  rtl::ScopeExit done([] { DialogCtrlMode = false; });
  {
    // Deliberate: the type bits, without the flags beside them in the low byte (text on the left, icon, bitmap),
    // choose the handler: a check box with its text on the left is a check box, not a push button, and a frame
    // or a text static whose type shares bits with the picture types is no picture.
    const win::DWORD btn = style & win::BS_TYPEMASK, type = style & win::SS_TYPEMASK;
    if (cls == u"static") {
      const bool picture = type == win::SS_ICON || type == win::SS_BITMAP || type == kEnhMetafile;
      if (picture && (exStyle & win::WS_EX_STATICEDGE)) {
        section(u"EDIT");
        h = Make<TacEdgeWnd>(Handle, m, p);
      } else if (picture) {
        h = Make<TacIconWnd>(Handle, m, p);
      } else if ((style & 0xD) != 0xD && type != 5 && type != 6 && type != 11) {
        h = Make<TacStaticWnd>(Handle, m, p);
      }
    } else if (cls == u"#32770") {
      h = Make<TacTransPanelWnd>(Handle, m, p);
    } else if (cls == u"tpanel") {
      section(u"TRANSPARENT");
      p.Control = forms::FindControl(Handle);
      auto* panel = static_cast<TacPanelWnd*>(Make<TacPanelWnd>(Handle, m, p));
      h = panel;
      if (auto* owner = dynamic_cast<forms::TWinControl*>(panel->SkinData ? panel->SkinData->FOwnerControl : nullptr)) {
        for (int i = 0; i < owner->ControlCount(); ++i) {
          forms::TControl* c = owner->Controls(i);
          if (auto* label = dynamic_cast<forms::TLabel*>(c)) {
            label->Font()->SetColor(m->GetGlobalFontColor());
            label->SetTransparent(true);
          } else if (auto* w = dynamic_cast<forms::TWinControl*>(c); w && w->HandleAllocated()) {
            AddCtrlHandler(w->Handle());
          }
        }
        owner->SetColor(m->GetGlobalColor());
      }
    } else if (cls == u"tsilentpaintpanel") {
      section(u"GROUPBOX");
      p.Control = forms::FindControl(Handle);
      auto* panel = static_cast<TacPanelWnd*>(Make<TacPanelWnd>(Handle, m, p));
      h = panel;
      if (forms::TControl* owner = p.Control) {
        owner->SetTag(999);
        panel->Panel = dynamic_cast<TacAccessPanel*>(owner);
        owner->SetText(String());
      }
      if (panel->SkinData) panel->SkinData->SetBGChanged(true);
    } else if (cls == u"edit") {
      if (win::IsWindowVisible(Handle)) {
        section(u"EDIT");
        h = Make<TacEditWnd>(Handle, m, p, CacheNotEmpty(ListSW));
        h->DlgMode = true;
      }
      allowPaint();
    } else if ((cls == u"button" && (style & 0xB) != 0xB) || cls == u"tbutton") {
      if (btn == 2 || btn == 3 || btn == 4 || btn == 5 || btn == 9) {
        h = Make<TacCheckBoxWnd>(Handle, m, p);
      } else if (btn == 7) {
        section(u"GROUPBOX");
        h = Make<TacGroupBoxWnd>(Handle, m, p);
      } else if (btn >= 12) {
        h = Make<TacSplitBtnWnd>(Handle, m, p);
      } else {
        h = Make<TacBtnWnd>(Handle, m, p);
      }
    } else if (cls == u"combobox" || cls == u"comboboxex32") {
      section(u"COMBOBOX");
      h = Make<TacComboBoxWnd>(Handle, m, p, cls == u"combobox" ? CacheNotEmpty(ListSW) : true);
      if (cls == u"combobox") h->DlgMode = true;
      allowPaint();
    } else if (cls == u"combolbox") {
      section(u"COMBOBOX");
      h = Make<TacEditWnd>(Handle, m, p);
      allowPaint();
    } else if (cls == u"scrollbar") {
      if (style & 0x10) h = Make<TacSizerWnd>(Handle, m, p);
    } else if (cls == u"systabcontrol32") {
      if (!(style & 0x2000)) {
        section(u"PAGECONTROL");
        h = Make<TacTabControlWnd>(Handle, m, p);
      }
    } else if (cls == u"syslistview32") {
      section(u"EDIT");
      h = Make<TacListViewWnd>(Handle, m, p);
      h->DlgMode = true;
    } else if (cls == u"msctls_updown32") {
      section(u"SPEEDBUTTON_SMALL");
      auto* spin = static_cast<TacSpinWnd*>(Make<TacSpinWnd>(Handle, m, p));
      spin->lOffset = 2;
      h = spin;
    } else if (cls == u"msctls_trackbar32") {
      section(u"TRACKBAR");
      h = Make<TacTrackWnd>(Handle, m, p);
    } else if (cls == u"listbox") {
      section(u"EDIT");
      h = Make<TacEditWnd>(Handle, m, p);
      h->DlgMode = true;
      allowPaint();
    } else if (cls == u"link window" || cls == u"syslink") {
      h = Make<TacLinkWnd>(Handle, m, p);
    } else if (cls == u"toolbarwindow32") {
      section((style & 0x200) ? u"BAR" : u"TRANSPARENT");
      h = Make<TacToolBarWnd>(Handle, m, p);
    } else if (cls == u"shbrowseforfolder") {
      h = Make<TacTransPanelWnd>(Handle, m, p);
    } else if (IsContainerClass(cls)) {
      if (win::IsWindowVisible(Handle)) h = Make<TacContainerWnd>(Handle, m, p);
    } else if (cls == u"directuihwnd") {
      win::RECT r{};
      win::GetWindowRect(Handle, &r);
      if (r.bottom - r.top == 24) h = Make<TacSearchWnd>(Handle, m, p);
    }
  }
  if (h) {
    acSkinnedCtrls->Add(h);
    GetWindowAndParentRects(h);
    if (h->SkinData) h->SkinData->SetUpdating(false);
  }
  return true;
}

void TacProvider::PrintHwndControls(win::HWND Handle, win::HDC DC) {
  for (win::HWND c : Children(Handle)) {
    const int saved = win::SaveDC(DC);
    win::RECT r{};
    win::GetWindowRect(c, &r);
    win::POINT at{r.left, r.top};
    win::ScreenToClient(win::GetParent(c), &at);
    win::OffsetViewportOrgEx(DC, at.x, at.y, nullptr);
    const win::DWORD style = StyleOf(c);
    if ((style & win::WS_CHILD) && (style & win::WS_VISIBLE)) {
      SendSkinCommand(c, skcSetPrintDC, reinterpret_cast<win::LPARAM>(DC));
      win::SendMessageW(c, win::WM_PRINT, reinterpret_cast<win::WPARAM>(DC), 0);
      SendSkinCommand(c, skcSetPrintDC, 0);
    }
    PrintHwndControls(c, DC);
    win::RestoreDC(DC, saved);
  }
}

// ---- Start-up and shutdown ----------------------------------------------------------------------------------------------
namespace {

void FreeForeignProvider(void* Provider) {
  if (auto* p = static_cast<TacProvider*>(Provider)) p->Free();
}

void BroadcastToForeignWindows(forms::TMessage& Message) {
  if (!ForeignProviderList) return;
  for (int i = 0; i < ForeignProviderList->Count(); ++i)
    if (TacProvider* p = ProviderAt(i); p && p->ListSW && win::IsWindowVisible(p->CtrlHandle))
      win::SendMessageW(p->CtrlHandle, Message.Msg, Message.WParam, Message.LParam);
}

void RedrawForeignWindows() {
  if (!ForeignProviderList) return;
  for (int i = 0; i < ForeignProviderList->Count(); ++i)
    if (TacProvider* p = ProviderAt(i); p && p->ListSW && win::IsWindowVisible(p->CtrlHandle))
      win::RedrawWindow(p->CtrlHandle, nullptr, nullptr, win::rdwRedrawAll);
}

void StartDialogs() {
  TacManagerServices& s = ManagerServices();
  s.CBTHookProc = CBTHookProc;
  s.FreeForeignProvider = FreeForeignProvider;
  s.SkinNewWindow = [](win::HWND Wnd) { return SkinNewWindow(Wnd, nullptr); };
  s.RedrawForeignWindows = RedrawForeignWindows;
  FormRegistryServices().BroadcastToForeignWindows = BroadcastToForeignWindows;
}

void StopDialogs() {
  if (ForeignProviderList) {
    while (ForeignProviderList->Count() > 0) {
      TacProvider* p = ProviderAt(0);
      ForeignProviderList->Delete(0);
      if (p) p->Free();
    }
    delete ForeignProviderList;
    ForeignProviderList = nullptr;
  }
  TacManagerServices& s = ManagerServices();
  s.CBTHookProc = nullptr;
  s.FreeForeignProvider = nullptr;
  s.SkinNewWindow = nullptr;
  s.RedrawForeignWindows = nullptr;
  FormRegistryServices().BroadcastToForeignWindows = nullptr;
}

}  // namespace

void RegisterDialogsUnit() { RegisterSkinUnit(supDialogs, StartDialogs, StopDialogs); }

}  // namespace skin
