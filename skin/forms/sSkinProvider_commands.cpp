// The skinned form's side of the skinned menus and of the library commands that other units of the skin send to a
// form: a new skin hooks the form's menus into the menu painter and drops the painter's cached popup images; owner
// drawn items and context menus are hooked as the platform asks for them; a removed skin gives the form the
// platform's look back whole and an applied one repaints it; glued moves, the form's opacity and the animated
// rescale are switched by command.
#include <algorithm>
#include <functional>

#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/win/flagsets.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sCommonData.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/acDwm.h"
#include "skin/forms/acMDIForm.h"
#include "skin/forms/acTitleBar.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/forms/sSkinProvider_anim.h"
#include "skin/handlers/acScrollBar.h"

namespace skin {

namespace {

bool Has(const rtl::TComponent* c, unsigned bits) { return c && (c->ComponentState() & bits) != 0; }

TsSkinableMenus* PainterOf(TsSkinManager* Manager) {
  return Manager ? dynamic_cast<TsSkinableMenus*>(Manager->SkinableMenus()) : nullptr;
}

void DropMenuImages(TsSkinManager* Manager) {
  if (TacMenuPainter* p = Manager ? Manager->SkinableMenus() : nullptr) p->ClearMenuInfos();
}

}  // namespace

// ---- Menus ----------------------------------------------------------------------------------------------------------
void TsSkinProvider::HookFormMenus(bool Active) {
  TsSkinManager* m = SkinManager();
  TsSkinableMenus* painter = PainterOf(m);
  if (!painter || !FForm || m != DefaultManager() || m->IsDesigning()) return;
  const bool popups = Active && m->SkinnedPopups();
  const bool line = Active && NonClientSkinned();
  std::function<void(rtl::TComponent*)> walk = [&](rtl::TComponent* Owner) {
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
      rtl::TComponent* c = Owner->Components(i);
      if (auto* mm = dynamic_cast<forms::TMainMenu*>(c)) {
        painter->InitMenuLine(mm, line);
        for (int j = 0; mm->Items() && j < mm->Items()->Count(); ++j) painter->HookItem(mm->Items()->Items(j), popups);
      } else if (auto* pm = dynamic_cast<forms::TPopupMenu*>(c)) {
        painter->HookPopupMenu(pm, popups);
      } else if (auto* item = dynamic_cast<forms::TMenuItem*>(c)) {
        // The items of a main menu were reached through their menu.
        if (!dynamic_cast<forms::TMainMenu*>(item->GetParentMenu())) painter->HookItem(item, popups);
      } else if (dynamic_cast<forms::TFrame*>(c)) {
        walk(c);
      }
    }
  };
  walk(FForm);
}

bool TsSkinProvider::FormMenuMessage(forms::TMessage& Message) {
  TsSkinManager* m = SkinManager();
  switch (Message.Msg) {
    case win::WM_MEASUREITEM: {
      // The platform measures the menu line's items before they are drawn: they get the skinned painter first.
      const auto* mis = reinterpret_cast<const win::MEASUREITEMSTRUCT*>(Message.LParam);
      if (mis && mis->CtlType == win::ODT_MENU && HasMenuLine() && m && NonClientSkinned() && FForm->Menu())
        if (TsSkinableMenus* painter = PainterOf(m))
          painter->InitItem(FForm->Menu()->FindItem(mis->itemID, forms::TFindItemKind::fkCommand), true);
      PassOn(Message);
      return true;
    }
    case win::WM_CONTEXTMENU:
      if (forms::TPopupMenu* menu = FForm->PopupMenu())
        if (TsSkinableMenus* painter = PainterOf(m)) painter->HookPopupMenu(menu, m->SkinnedPopups());
      PassOn(Message);
      return true;
    default: return false;
  }
}

// ---- Library commands -----------------------------------------------------------------------------------------------
// A new skin was loaded (before the skinned/unskinned split): the old skin's table and fades go.
void TsSkinProvider::SkinLoadedCommand(forms::TMessage& Message) {
  FCommonData->SetCommonSkinData(nullptr);
  KillAnimations();
  auto* m = reinterpret_cast<TsSkinManager*>(Message.LParam);
  if (!Has(FForm, rtl::csDestroying) && m && m == SkinManager() && !SystemMenu) PrepareForm();
}

// The skin goes. For the form's own manager the form gets the platform's look back whole: its scroll bars, menus,
// caption buttons, square corners, colour and frame; for another manager only the data and the children hear it.
void TsSkinProvider::SkinRemovedCommand(forms::TMessage& Message) {
  auto* m = reinterpret_cast<TsSkinManager*>(Message.LParam);
  if (!m || m != SkinManager()) {
    HandleSkinCommand(Message, FCommonData);
    if (FForm) BroadcastToChildControls(FForm, Message);
    return;
  }
  const win::HWND h = FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr;
  FreeWndHandler(ListSW);
  if (h) SetDwmTransitions(h, false);
  // The form's skin data lets the sections go, so the next skin reaches it as a form to be skinned anew.
  HandleSkinCommand(Message, FCommonData);
  FLinesCount = FTitleSkinIndex = FCaptionSkinIndex = -1;
  BroadcastToChildControls(FForm, Message);
  AdapterCommand(this, Message);
  KillAnimations();
  DropMenuImages(m);
  if (Has(FForm, rtl::csDestroying) || Has(this, rtl::csDestroying)) return;
  HookFormMenus(false);
  ReleaseSysMenuRule();
  if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm) FreeMDIForm();
  if (h && (FormHasBorder(this) || FForm->Parent()) && !InMenu) win::SetWindowRgn(h, nullptr, win::TRUE);
  if (forms::TMainMenu* menu = FForm->Menu()) {
    // The platform measures the items again without the skinned painter's images.
    forms::TCustomImageList* images = menu->Images();
    menu->SetImages(nullptr);
    UpdateMenu();
    menu->SetImages(images);
  }
  if (FUseGlobalColor && !FCommonData->CustomColor()) FForm->SetColor(forms::clBtnFace);
  if (auto& f = ProviderServices().FreeExBorders) f(this);
  if (h && FForm->AlphaBlend()) {
    const auto ex = static_cast<win::DWORD>(win::GetWindowLongW(h, win::GWL_EXSTYLE));
    win::SetWindowLongW(h, win::GWL_EXSTYLE, static_cast<win::LONG>(ex | win::WS_EX_LAYERED));
    win::SetLayeredWindowAttributes(h, 0, FForm->AlphaBlendValue(), win::LWA_ALPHA);
  }
  if (FForm->ClientHandle()) win::RedrawWindow(FForm->ClientHandle(), nullptr, nullptr, win::rdwRedrawAll);
  // Every label the skin coloured gets its own look back, also those the adapter reached on panels or as owned
  // components: left in the skin's text colour they could not be read on the standard face.
  const std::vector<TacLabelsColors> coloured = SavedLabelColors;
  for (const TacLabelsColors& e : coloured) AdaptLabel(e.Control, false);
  if (FCommonData->FCacheBmp) {
    FCommonData->FCacheBmp->Free();
    FCommonData->FCacheBmp = nullptr;
  }
  if (!h) return;
  win::SetClassLongPtrW(h, win::GCLP_HBRBACKGROUND,
                        reinterpret_cast<win::LONG_PTR>(win::GetSysColorBrush(win::COLOR_BTNFACE)));
  SendSkinCommand(h, skcFormChanged, 0);
}

bool TsSkinProvider::UnskinnedCommand(forms::TMessage& Message) {
  if (AlphaCmdOf(Message) != skcSkinLoaded) return false;
  auto* m = reinterpret_cast<TsSkinManager*>(Message.LParam);
  if (Has(FForm, rtl::csDestroying) || !FCommonData) return false;
  // Another manager's skin is no business of this form: the command ends here, the form's own code does not hear it.
  if (!m || m != SkinManager()) return true;
  // The form becomes skinned by this skin: it takes its sections and its menus are hooked into the painter.
  DropMenuImages(m);
  FCommonData->UpdateIndexes(true);
  UpdateSkinIndexes();
  // A form without a window takes only what needs none: its image and its menu line are made anew. The making of
  // its window runs PrepareForm, which takes the title items, the MDI object and the adapter's walk with this
  // skin; the rest below is about the window itself (its frame, menus, caption buttons and activity).
  if (!FForm->HandleAllocated()) {
    FCommonData->SetBGChanged(true);
    FLinesCount = -1;
    return true;
  }
  FSysExHeight = BorderForm && Zoomed() && SkinTitleHeight(true) > SysCaptionHeight(this) + 4;
  ApplySysMenuRule();
  InitCaptionButtons();
  // An MDI main form is active through its active child.
  if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm) {
    if (FForm->ActiveMDIChild() && forms::Screen && forms::Screen->ActiveForm() == FForm->ActiveMDIChild())
      FormActive = true;
  } else if (FForm->Active()) {
    FormActive = true;
  }
  if (!m->IsLoading()) {
    if (FForm->Menu() && FMenuOwnerDraw) MenusInitialized = true;
    HookFormMenus(true);
    InitMenus();
    if (Adapter)
      for (int i = 0; i < FForm->ControlCount(); ++i)
        if (Adapter->IsAdaptable(FForm->Controls(i))) AdaptLabel(FForm->Controls(i), true);
  }
  FCommonData->SetBGChanged(true);
  FLinesCount = -1;
  if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm) MakeMDIForm();
  InitTitleItems();
  SetDwmTransitions(FForm->Handle(), NonClientSkinned());
  AdaptFormControls(this);
  return true;
}

bool TsSkinProvider::SkinnedCommand(forms::TMessage& Message) {
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded: {
      auto* m = reinterpret_cast<TsSkinManager*>(Message.LParam);
      if (!m || m != SkinManager()) return true;
      DropMenuImages(m);
      FCommonData->UpdateIndexes(true);
      FreeUWPTemplates();  // the new skin's shadows are taken when next needed
      UpdateSkinIndexes();
      if (TempBmp) TempBmp->SetSize(0, 0);
      InitCaptionButtons();
      ApplySysMenuRule();
      // The painter takes the new skin for every menu of the program.
      m->SkinableMenus()->UpdateMenus();
      FCommonData->SetBGChanged(true);
      FLinesCount = -1;
      InitTitleItems();
      if (FForm->FormStyle() == forms::TFormStyle::fsMDIForm) MakeMDIForm();
      if (FTitleBar)
        for (int i = 0; i < FTitleBar->Items()->Count(); ++i) FTitleBar->Items()->Items(i)->FreeTimer();
      return true;
    }
    case skcSkinApplied: {
      // The adapter has skinned the controls already (AdapterCommand); the frame, menus and colours follow.
      auto* m = reinterpret_cast<TsSkinManager*>(Message.LParam);
      if (!m || m != SkinManager()) return true;
      if (NonClientSkinned() && DrawClientArea) AttachScrollHandler();
      FLinesCount = -1;
      if (!m->IsLoading()) {
        UpdateMenu();
        HookFormMenus(FCommonData->Skinned());
      }
      if (FormHasBorder(this)) RgnChanged = true;
      InitTitleItems();
      if (!FForm->HandleAllocated()) return true;
      const win::HWND h = FForm->Handle();
      if (FForm->Visible()) {
        FCommonData->SetBGChanged(true);
        if (auto& f = ProviderServices().CheckExBorders) f(this);
        if (!WindowAnimationActive) {
          forms::TCustomForm* child = FForm->ActiveMDIChild();
          if (child && child->WindowState() == forms::TWindowState::wsMaximized && child->HandleAllocated()) {
            win::SendMessageW(h, win::WM_NCPAINT, 0, 0);
            win::InvalidateRect(child->Handle(), nullptr, win::TRUE);
          } else {
            win::RedrawWindow(h, nullptr, nullptr, win::rdwRedrawNoChildren);
          }
          if (FForm->ClientHandle())
            win::RedrawWindow(FForm->ClientHandle(), nullptr, nullptr, win::rdwRedrawNoChildren);
        }
      }
      if (FUseGlobalColor && !FCommonData->CustomColor()) FForm->SetColor(m->GetGlobalColor());
      if (MDIForm) MDIForm->ConnectToClient();
      FCommonData->SetUpdating(false);
      if (Adapter) Adapter->WndProc(Message);
      if (BorderForm)
        if (auto& f = ProviderServices().UpdateExBorders) f(this, true, 255);
      SendSkinCommand(h, skcFormChanged, 0);
      win::SetClassLongPtrW(
          h, win::GCLP_HBRBACKGROUND,
          reinterpret_cast<win::LONG_PTR>(m->Brushes[static_cast<size_t>(TacPaletteColors::pcMainColor)]));
      return true;
    }
    case skcSetFormMoving:
      // While set, the forms glued to this one stay where they are when it moves.
      if (Message.LParam == 1)
        FFormState |= fsGluedMove;
      else
        FFormState &= ~fsGluedMove;
      return true;
    case skcIsFormMoving: Message.Result = (FFormState & fsGluedMove) ? 1 : 0; return true;
    case skcSetFormAlpha:
      SetFormAlpha(this, static_cast<std::uint8_t>(std::clamp<win::LPARAM>(Message.LParam, 0, 255)));
      return true;
    case skcAnimatedRescale:
      StartAnimatedRescale(this, static_cast<int>((Message.LParam >> 16) & 0xFFFF), (Message.LParam & 0xFFFF) != 0);
      return true;
    default: return false;
  }
}

// ---- The application window ------------------------------------------------------------------------------------------
namespace {

// What the manager's hook of the application window leaves to form skinning: the taskbar's request for the window
// menu of a main form that the taskbar shows drops the form's skinned system menu. The main form's minimise and
// restore never come this way here (the platform gives them to the form's own window): its provider plays them
// (TsSkinProvider::SystemCommand).
bool ApplicationWindowMessage(TsSkinManager*, forms::TMessage& Message) {
  if (Message.Msg != WM_POPUPSYSMENU || !forms::Application || !forms::Application->MainFormOnTaskBar()) return false;
  TsSkinProvider* p = GetFormProvider(forms::Application->MainForm());
  if (!p) return false;
  p->ProcessMessage(WM_POPUPSYSMENU);
  return true;
}

void StartProviderCommands() { ManagerServices().FormAnimationMessage = ApplicationWindowMessage; }
void StopProviderCommands() { ManagerServices().FormAnimationMessage = nullptr; }

}  // namespace

void RegisterProviderCommandsUnit() { RegisterSkinUnit(supSkinProvider, StartProviderCommands, StopProviderCommands); }

}  // namespace skin
