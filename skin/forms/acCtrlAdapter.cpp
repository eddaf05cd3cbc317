#include "skin/forms/acCtrlAdapter.h"

#include <algorithm>

#include "platform/forms/containers.h"
#include "platform/forms/forms.h"
#include "skin/controls/sLabel.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/sFrameAdapter.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acButtonWnd.h"
#include "skin/handlers/acComboWnd.h"
#include "skin/handlers/acContainerWnd.h"
#include "skin/handlers/acEditWnd.h"
#include "skin/handlers/acGridWnd.h"
#include "skin/handlers/acListViewWnd.h"
#include "skin/handlers/acPageCtrlWnd.h"
#include "skin/handlers/acScrollBarWnd.h"
#include "skin/handlers/acScrollBoxWnd.h"
#include "skin/handlers/acSpeedBtnHandler.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/handlers/acStatusWnd.h"
#include "skin/handlers/acTabWnd.h"
#include "skin/handlers/acToolBarVCLWnd.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TMessage;

namespace {

bool clearing = false;  // ClearItems runs (nested clean-ups are ignored)

using HandlerFactory = TacMainWnd* (*)(win::HWND, TsSkinManager*, TacSkinParams&);
template <class T>
TacMainWnd* Make(win::HWND Wnd, TsSkinManager* Manager, TacSkinParams& Params) {
  return NewWndHandler<T>(Wnd, nullptr, Manager, Params, true);
}

// The handler class of each class list, in the lists' order. Speed buttons are hooked through graphic items; their
// slot keeps the edit handler for a windowed control of a listed name.
const std::array<HandlerFactory, TsThirdPartyList::Count> kFactories = {Make<TacEditWnd>,
                                                                        Make<TacButtonWnd>,
                                                                        Make<TacBitBtnWnd>,
                                                                        Make<TacCheckBoxWnd>,
                                                                        Make<TacComboBoxWnd>,
                                                                        Make<TacGridWnd>,
                                                                        Make<TacGroupBoxWnd>,
                                                                        Make<TacListViewWnd>,
                                                                        Make<TacPanelWnd>,
                                                                        Make<TacTreeViewWnd>,
                                                                        Make<TacWWComboBoxWnd>,
                                                                        Make<TacGridEhWnd>,
                                                                        Make<TacVirtualTreeViewWnd>,
                                                                        Make<TacPageControlWnd>,
                                                                        Make<TacTabControlWnd>,
                                                                        Make<TacToolBarVCLWnd>,
                                                                        Make<TacStatusBarWnd>,
                                                                        Make<TacEditWnd>,
                                                                        Make<TacScrollBoxWnd>,
                                                                        Make<TacSpinWnd>,
                                                                        Make<TacSBWnd>,
                                                                        Make<TacStaticTextWnd>,
                                                                        Make<TacNativePaint>};

bool Tagged(rtl::TComponent* c) { return c && SkipSkinning(static_cast<int>(c->Tag())); }

bool IsDestroying(rtl::TComponent* c) { return c && (c->ComponentState() & rtl::csDestroying); }

bool InList(rtl::TStringList* List, const String& Name) {
  if (!List) return false;
  for (int i = 0; i < List->Count(); ++i)
    if (List->Strings(i) == Name) return true;
  return false;
}

// A label of the class library's own; a skinned label takes its colours from the skin itself.
forms::TLabel* PlainLabel(rtl::TComponent* c) {
  auto* label = dynamic_cast<forms::TLabel*>(c);
  return label && !dynamic_cast<TsCustomLabel*>(c) ? label : nullptr;
}

}  // namespace

// ---- Items ------------------------------------------------------------------------------------------------------
TacAdapterItem::TacAdapterItem(TacCtrlAdapter* AAdapter, forms::TWinControl* ACtrl)
    : Adapter(AAdapter), WinCtrl(ACtrl) {}

TacAdapterItem::~TacAdapterItem() { FreeWndHandler(ScrollWnd); }

bool TacAdapterItem::Dead() const { return !ScrollWnd || ScrollWnd->Destroyed; }

void TacAdapterItem::DoHook(forms::TWinControl* Control, TacSkinParams& SkinParams) {
  if (!Control || Tagged(Control) || !Control->HandleAllocated() || WndIsSkinned(Control->Handle())) return;
  if (!Adapter || !Adapter->SkinManager()) return;
  WinCtrl = Control;
  SkinParams.Control = Control;
  CreateHandler(Control->ClassName(), SkinParams);
}

void TacAdapterItem::CreateHandler(const String& ClassName, TacSkinParams& SkinParams) {
  for (int i = 0; i < TsThirdPartyList::Count; ++i) {
    if (!InList(Adapter->ThirdList(i), ClassName)) continue;
    ScrollWnd = kFactories[static_cast<size_t>(i)](WinCtrl->Handle(), Adapter->SkinManager(), SkinParams);
    if (ScrollWnd) ScrollWnd->Adapter = Adapter;
    return;
  }
}

TacGraphItem::TacGraphItem() {
  SkinData = new TsCommonData(this, true);
  SkinData->COC = COC_TacGraphItem;
}

TacGraphItem::~TacGraphItem() {
  delete Handler;
  Handler = nullptr;
  if (SkinData) {
    SkinData->FOwnerControl = nullptr;
    SkinData->SetOwnerObject(nullptr);
    delete SkinData;
  }
  SkinData = nullptr;
}

bool TacGraphItem::Dead() const { return !Handler || Handler->Destroyed; }

void TacGraphItem::DoHook(forms::TControl* Control) {
  if (!Control || Tagged(Control)) return;
  Ctrl = Control;
  SkinData->FOwnerControl = Control;
  SkinData->SetOwnerObject(Control);
  auto* a = dynamic_cast<TacCtrlAdapter*>(Adapter);
  Handler = new TacSpeedButtonHandler(Control, true, SkinData->SkinSection(), a ? a->SkinManager() : nullptr, SkinData);
}

// ---- The adapter --------------------------------------------------------------------------------------------------
TacCtrlAdapter::TacCtrlAdapter(TsSkinProvider* AProvider) : Provider(AProvider) {
  clearing = false;
  bFlag = false;
}

TacCtrlAdapter::~TacCtrlAdapter() {
  RemoveDeadItems();
  ClearItems();
}

TsSkinManager* TacCtrlAdapter::SkinManager() const { return Provider ? Provider->SkinManager() : nullptr; }

rtl::TStringList* TacCtrlAdapter::ThirdList(int Index) const {
  if (Index < 0 || Index >= TsThirdPartyList::Count) return nullptr;
  if (Provider && Provider->OwnThirdLists) return Provider->ThirdLists[static_cast<size_t>(Index)];
  TsSkinManager* m = SkinManager();
  return m ? m->ThirdLists[static_cast<size_t>(Index)] : nullptr;
}

bool TacCtrlAdapter::AskEvents(rtl::TObject* Item, TacSkinParams& Params) {
  bool can = true;
  if (!Provider) return can;
  if (Provider->OnSkinItem) Provider->OnSkinItem(Item, can, Params.SkinSection);
  if (Provider->OnSkinItemEx) Provider->OnSkinItemEx(Item, can, Params);
  return can;
}

bool TacCtrlAdapter::IsAdaptable(rtl::TComponent* Component) {
  if (!Component || Tagged(Component)) return false;
  auto* win = dynamic_cast<forms::TWinControl*>(Component);
  if (win && (!win->HandleAllocated() || WndIsSkinned(win->Handle()))) return false;
  TacSkinParams p;
  p.UseSkinColor = p.UseSkinFontColor = true;
  if (!win) {
    if (PlainLabel(Component)) return AskEvents(Component, p);
    if (auto* sb = dynamic_cast<forms::TSpeedButton*>(Component)) {
      bool listed = false;
      for (int i = 0; i < TsThirdPartyList::Count && !listed; ++i) listed = InList(ThirdList(i), sb->ClassName());
      return listed && AskEvents(Component, p);
    }
    return false;
  }
  if (dynamic_cast<forms::TCustomFrame*>(Component) || dynamic_cast<forms::TCustomForm*>(Component))
    return AskEvents(Component, p);
  const String name = Component->ClassName();
  for (int i = 0; i < TsThirdPartyList::Count; ++i)
    if (InList(ThirdList(i), name)) return true;
  return false;
}

void TacCtrlAdapter::AddNewItem(forms::TWinControl* Ctrl) { AddNewItem(Ctrl, DefaultSection); }

void TacCtrlAdapter::AddNewItem(forms::TWinControl* Ctrl, const String& SkinSection) {
  if (!Provider || !Provider->AllowSkin3rdParty || !Ctrl) return;
  if (Tagged(Ctrl) || !Ctrl->Parent()) return;
  if (Ctrl->HandleAllocated() && WndIsSkinned(Ctrl->Handle())) return;
  TacSkinParams params;
  params.SkinSection = SkinSection;
  params.UseSkinColor = params.UseSkinFontColor = true;
  if (!AskEvents(Ctrl, params)) return;
  if (dynamic_cast<forms::TCustomFrame*>(Ctrl)) {
    auto* a = new TsFrameAdapter(Ctrl);
    if (!params.SkinSection.empty()) a->SkinData()->SetSkinSection(params.SkinSection);
    a->AfterConstruction();
    win::Sleep(0);
    return;
  }
  if (auto* form = dynamic_cast<forms::TCustomForm*>(Ctrl)) {
    auto* p = new TsSkinProvider(form);
    p->AfterConstruction();
    p->SkinData()->SetSkinSection(params.SkinSection.empty() ? String(u"FORM") : params.SkinSection);
    p->PrepareForm();
    if (form->HandleAllocated()) SetDwmTransitions(form->Handle(), true);
    return;
  }
  auto found = std::find_if(Items.begin(), Items.end(), [Ctrl](TacAdapterItem* i) { return i->WinCtrl == Ctrl; });
  if (found == Items.end()) {
    auto* item = new TacAdapterItem(this, Ctrl);
    Items.push_back(item);
    if (Ctrl->Parent()) item->DoHook(Ctrl, params);
    if (!item->ScrollWnd) {
      Items.erase(std::find(Items.begin(), Items.end(), item));
      delete item;
    }
    return;
  }
  TacAdapterItem* item = *found;
  if (item->ScrollWnd && item->ScrollWnd->Destroyed) {
    FreeWndHandler(item->ScrollWnd);
    if (Ctrl->Parent()) item->DoHook(Ctrl, params);
  }
}

void TacCtrlAdapter::AddNewItem(forms::TSpeedButton* Ctrl) {
  if (!Provider || !Provider->AllowSkin3rdParty || !Ctrl || Tagged(Ctrl) || !Ctrl->Parent()) return;
  if (Ctrl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0) == 1) return;
  TacSkinParams params;
  params.SkinSection = u"SPEEDBUTTON";
  params.UseSkinFontColor = true;
  if (!AskEvents(Ctrl, params)) return;
  auto found = std::find_if(GraphItems.begin(), GraphItems.end(), [Ctrl](TacGraphItem* i) { return i->Ctrl == Ctrl; });
  if (found != GraphItems.end()) {
    TacGraphItem* item = *found;
    if (item->Handler && item->Handler->Destroyed) {
      delete item->Handler;
      item->Handler = nullptr;
      item->DoHook(Ctrl);
    }
    return;
  }
  auto* item = new TacGraphItem();
  item->Adapter = this;
  item->Ctrl = Ctrl;
  item->SkinData->SetSkinManager(SkinManager());
  item->SkinData->SetSkinSection(Ctrl->Flat() ? u"SPEEDBUTTON_SMALL" : u"SPEEDBUTTON");
  GraphItems.push_back(item);
  if (Ctrl->Parent()) item->DoHook(Ctrl);
  if (!item->Handler) {
    GraphItems.erase(std::find(GraphItems.begin(), GraphItems.end(), item));
    delete item;
    return;
  }
  item->SkinData->UpdateIndexes(true);
  Ctrl->Invalidate();
}

void TacCtrlAdapter::AddAllItems(forms::TWinControl* OwnerCtrl) {
  TsSkinManager* m = SkinManager();
  if (!Provider || !Provider->AllowSkin3rdParty || bFlag || !m ||
      !m->SkinningRules().Contains(TacSkinningRule::srThirdParty))
    return;
  bFlag = true;
  if (!OwnerCtrl) OwnerCtrl = Provider->Form();
  // Dead items are swept once a walk, not again for each control it goes into: a sweep looks at every item.
  RemoveDeadItems();
  if (OwnerCtrl) WalkChildren(OwnerCtrl);
  bFlag = false;
}

void TacCtrlAdapter::WalkChildren(forms::TWinControl* OwnerCtrl) {
  auto walk = [this](forms::TWinControl* w) {
    if (w && w->HandleAllocated() && w->Parent()) WalkChildren(w);
  };
  // Components first (controls owned but placed elsewhere), then the controls placed on the owner.
  for (int i = 0; i < OwnerCtrl->ComponentCount(); ++i) {
    rtl::TComponent* c = OwnerCtrl->Components(i);
    auto* w = dynamic_cast<forms::TWinControl*>(c);
    if (IsAdaptable(c)) {
      if (w)
        AddNewItem(w, String());
      else if (forms::TLabel* label = PlainLabel(c))
        Provider->AdaptLabel(label, true);
    }
    walk(w);
  }
  for (int i = 0; i < OwnerCtrl->ControlCount(); ++i) {
    forms::TControl* c = OwnerCtrl->Controls(i);
    auto* w = dynamic_cast<forms::TWinControl*>(c);
    if (IsAdaptable(c)) {
      if (w)
        AddNewItem(w, String());
      else if (forms::TLabel* label = PlainLabel(c))
        Provider->AdaptLabel(label, true);
      else if (auto* sb = dynamic_cast<forms::TSpeedButton*>(c))
        AddNewItem(sb);
    }
    walk(w);
  }
}

void TacCtrlAdapter::AdaptControl(forms::TWinControl* Owner) {
  if (IsAdaptable(Owner)) AddNewItem(Owner, String());
  AddAllItems(Owner);
}

// The walk is held, not run at each child's making, which would walk every child again for each new one. The price,
// kept: a child has no handler right after it is made, only once the held walk has run, and a container that paints
// itself before then (outside the form's painting, which runs the held walks first) shows its new children
// unskinned that once.
void TacCtrlAdapter::AdaptAfterChildMade(forms::TWinControl* Owner) {
  if (!Owner->HandleAllocated()) {
    AdaptControl(Owner);
    return;
  }
  if (!FHeldWnds.insert(Owner->Handle()).second) return;
  FHeld.push_back({Owner, Owner->Handle()});
  // One command on its way runs every walk held: a form whose window was made again has lost the one posted before.
  if (FPostedTo && win::IsWindow(FPostedTo)) return;
  forms::TCustomForm* form = Provider ? Provider->Form() : nullptr;
  FPostedTo = form && form->HandleAllocated() ? form->Handle() : nullptr;
  if (!FPostedTo || !win::PostMessageW(FPostedTo, SM_ALPHACMD, AlphaCmdWParam(skcAdaptControl, acAdaptHeldDue), 0)) {
    FPostedTo = nullptr;
    AdaptHeld();
  }
}

void TacCtrlAdapter::AdaptHeld(bool Posted) {
  if (Posted) FPostedTo = nullptr;
  // Walks asked for while these run are held anew.
  std::vector<THeldWalk> held;
  held.swap(FHeld);
  FHeldWnds.clear();
  TsSkinManager* m = SkinManager();
  if (!m || !m->IsActive()) return;
  for (const THeldWalk& h : held)
    if (win::IsWindow(h.Wnd) && forms::FindControl(h.Wnd) == h.Ctrl) AdaptControl(h.Ctrl);
}

void TacCtrlAdapter::WndProc(TMessage& Message) {
  // A handler may free itself while it handles the message: the list is copied first.
  const std::vector<TacAdapterItem*> items = Items;
  for (TacAdapterItem* item : items) {
    if (std::find(Items.begin(), Items.end(), item) == Items.end()) continue;
    if (item->Dead() || !item->WinCtrl || !item->WinCtrl->Parent()) continue;
    item->ScrollWnd->ProcessMessage(Message.Msg, Message.WParam, Message.LParam);
  }
}

void TacCtrlAdapter::RemoveDeadItems() {
  // In one pass: the live items move down over the dead ones, whose number does not change the cost.
  std::erase_if(Items, [](TacAdapterItem* item) {
    if (!item->Dead()) return false;
    // A detached handler may outlive its control: it must not reach for it.
    if (item->ScrollWnd && item->ScrollWnd->SkinData) item->ScrollWnd->SkinData->FOwnerControl = nullptr;
    delete item;
    return true;
  });
  std::erase_if(GraphItems, [](TacGraphItem* item) {
    if (!item->Dead()) return false;
    delete item;
    return true;
  });
}

void TacCtrlAdapter::ClearItems() {
  if (clearing) return;
  clearing = true;
  FReleasing = true;
  while (!Items.empty()) {
    TacAdapterItem* item = Items.back();
    Items.pop_back();
    if (item->ScrollWnd && item->ScrollWnd->Destroyed && item->ScrollWnd->SkinData)
      item->ScrollWnd->SkinData->FOwnerControl = nullptr;
    delete item;
  }
  const bool terminating = forms::Application && forms::Application->Terminated();
  while (!GraphItems.empty()) {
    TacGraphItem* item = GraphItems.back();
    GraphItems.pop_back();
    if (terminating) {
      item->Ctrl = nullptr;
      if (item->Handler) item->Handler->Ctrl = nullptr;
    }
    delete item;
  }
  FReleasing = false;
  clearing = false;
}

// ---- The provider's side ----------------------------------------------------------------------------------------
void AdaptFormControls(TsSkinProvider* Provider) {
  if (!Provider || !Provider->AllowSkin3rdParty || !Provider->Form() || IsDestroying(Provider)) return;
  if (!Provider->Adapter) Provider->Adapter = new TacCtrlAdapter(Provider);
  Provider->Adapter->AddAllItems(nullptr);
}

bool AdapterCommand(TsSkinProvider* Provider, TMessage& Message) {
  const int code = AlphaCmdOf(Message);
  TsSkinManager* m = Provider->SkinManager();
  const bool ownManager = m && Message.LParam == reinterpret_cast<win::LPARAM>(m);
  switch (code) {
    case skcAdaptControl: {
      const int when = static_cast<int>(Message.WParam & 0xFFFF);
      // The adapter's own command, posted to run the walks it held back (AdaptAfterChildMade): it is answered
      // whatever the form's state, since the held controls are waiting for it.
      if (when == acAdaptHeldDue) {
        if (Provider->Adapter) Provider->Adapter->AdaptHeld(true);
        Message.Result = 1;
        return true;
      }
      // A form that skins no other controls makes no adapter for them, nor does a form being made or freed. One that
      // does makes its adapter when it has none, as its next frame would, so that a child made after the adapter
      // went is still skinned. The request comes before the form's own stages: the manager's skin being on decides,
      // not whether this form's data has taken it yet. A graphic control named has no window to hook: the walk of
      // the whole form takes it among the graphic items.
      forms::TCustomForm* form = Provider->Form();
      if (!m || !m->IsActive() || !Provider->AllowSkin3rdParty || !form ||
          (form->ComponentState() & (rtl::csLoading | rtl::csDestroying)))
        return false;
      if (!Provider->Adapter) Provider->Adapter = new TacCtrlAdapter(Provider);
      auto* w = dynamic_cast<forms::TWinControl*>(reinterpret_cast<forms::TControl*>(Message.LParam));
      if (!w || w == Provider->Form())
        Provider->Adapter->AddAllItems(nullptr);
      else if (when == acAdaptChildMade)
        Provider->Adapter->AdaptAfterChildMade(w);
      else
        Provider->Adapter->AdaptControl(w);
      Message.Result = 1;
      return true;
    }
    case skcSkinRemoved:
      if (ownManager && Provider->Adapter) {
        Provider->Adapter->WndProc(Message);
        delete Provider->Adapter;
        Provider->Adapter = nullptr;
      }
      return false;
    case skcSkinApplied:
      if (ownManager && m->IsActive()) AdaptFormControls(Provider);
      return false;
    default: return false;
  }
}

namespace {
void StartAdapter() {
  HandlerServices().AdapterReleasingAll = [](rtl::TObject* a) {
    auto* adapter = dynamic_cast<TacCtrlAdapter*>(a);
    return adapter && adapter->ReleasingAll();
  };
  HandlerServices().AdapterManager = [](rtl::TObject* a) -> TsSkinManager* {
    auto* adapter = dynamic_cast<TacCtrlAdapter*>(a);
    return adapter ? adapter->SkinManager() : nullptr;
  };
}
void StopAdapter() {
  HandlerServices().AdapterReleasingAll = nullptr;
  HandlerServices().AdapterManager = nullptr;
}
}  // namespace

void RegisterCtrlAdapterUnit() { RegisterSkinUnit(supSkinProvider, StartAdapter, StopAdapter); }

}  // namespace skin
