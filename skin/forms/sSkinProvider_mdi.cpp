// The MDI side of the skin provider: the companion of an MDI main form, the main form's menu line kept in step
// with the activation and maximised state of its children, the list of children in the WindowMenu as skinnable
// menu items, and the small cover that hides the maximised child's buttons in the menu line while a menu runs.
// With them, the form's side of opening a popup: the system menu offers no sizing.
#include "platform/forms/menus.h"
#include "platform/win/menu.h"
#include "skin/forms/acMDIForm.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acMnuWnd.h"

namespace skin {

using forms::TMessage;

namespace {

constexpr rtl::NativeInt kWindowListTag = 0x200;  // Tag bit of the WindowMenu's items made for the children
constexpr int kCoverWidth = 60;

bool BeingDestroyed(const rtl::TComponent* c) { return c && (c->ComponentState() & rtl::csDestroying) != 0; }

// The process's cover of the maximised child's buttons, made on first need and freed with the menu loop.
forms::TForm* MDIIconsCover = nullptr;

}  // namespace

bool MDIRestoreGuard = false;

// ---- The companion --------------------------------------------------------------------------------------------------
void TsSkinProvider::MakeMDIForm() {
  if (MDIForm && !MDIForm->ListSW) FreeMDIForm();  // its client window lost the skin
  if (MDIForm) return;
  MainMDIProvider = this;
  MDIForm = new TsMDIForm(this);
  MDIForm->ConnectToClient();
}

void TsSkinProvider::FreeMDIForm() {
  delete MDIForm;
  MDIForm = nullptr;
}

void TsSkinProvider::RepaintMDIMainFrame(bool Full) {
  TsSkinProvider* p = MainMDIProvider;
  if (!p || !p->FForm || !p->FForm->HandleAllocated()) return;
  const win::HWND h = p->FForm->Handle();
  if (!p->NonClientSkinned()) {
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE);
    return;
  }
  TsScrollWndData* d = p->SkinData();
  d->BeginUpdate();
  if (p->MDIForm) p->MDIForm->UpdateMDIIconItem();
  d->SetBGChanged(true);
  p->FGlowText.clear();  // the glow masks are made again
  p->MenuChanged = true;
  p->FLinesCount = -1;
  d->EndUpdate(false);
  if (const win::HWND client = p->FForm->ClientHandle())
    win::RedrawWindow(client, nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | (Full ? win::RDW_FRAME : 0));
  win::RedrawWindow(h, nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE);
  if (Full && p->BorderForm)
    if (auto& f = ProviderServices().UpdateExBorders) f(p, true, 255);
}

// ---- Activation and destruction of MDI children ---------------------------------------------------------------------
void TsSkinProvider::MDIMessage(TMessage& Message) {
  PassOn(Message);
  if (!IsMDIChild() || !MainMDIProvider || BeingDestroyed(MainMDIProvider)) return;
  TsSkinProvider* main = MainMDIProvider;
  forms::TCustomForm* mainForm = main->Form();
  if (mainForm && mainForm->HandleAllocated() && win::IsZoomed(mainForm->Handle())) {
    main->SkinData()->SetBGChanged(true);
    main->ProcessMessage(win::WM_NCPAINT);
    RepaintMDIMainFrame(true);
  } else {
    main->MenusInitialized = false;
    main->MenuChanged = true;
    main->SkinData()->SetBGChanged(true);
    main->FLinesCount = -1;
    if (mainForm && mainForm->HandleAllocated()) win::SendMessageW(mainForm->Handle(), win::WM_NCPAINT, 0, 0);
  }
  MaxChildProvider = this;
}

// ---- Menus and children ---------------------------------------------------------------------------------------------
void TsSkinProvider::MDIChildItemClick(rtl::TObject* Sender) {
  auto* item = dynamic_cast<forms::TMenuItem*>(Sender);
  if (!item || !FForm) return;
  const int index = static_cast<int>(item->Tag() & ~kWindowListTag);
  if (index < FForm->MDIChildCount()) FForm->MDIChildren(index)->BringToFront();
}

bool TsSkinProvider::DropMDIChildSysMenu(int X, int Y) {
  forms::TCustomForm* child =
      FForm && FForm->FormStyle() == forms::TFormStyle::fsMDIForm ? FForm->ActiveMDIChild() : nullptr;
  TsSkinProvider* cp = child ? GetFormProvider(child) : nullptr;
  if (!cp || !child->HandleAllocated() || !win::IsZoomed(child->Handle())) return false;
  // The icon item is the bar's first place while the child is maximised.
  const win::HMENU bar = win::GetMenu(FForm->Handle());
  win::MENUITEMINFOW mi;
  mi.fMask = win::MIIM_FTYPE;
  win::RECT r{};
  if (!bar || !win::GetMenuItemInfoW(bar, 0, win::TRUE, &mi) || !(mi.fType & win::MFT_BITMAP) ||
      !win::GetMenuItemRect(FForm->Handle(), bar, 0, &r) || !win::PtInRect(&r, win::POINT{X, Y}))
    return false;
  cp->DropSysMenu(r.left, r.bottom);
  return true;
}

namespace {

// The part of the form image under the cover: the right end of the menu line.
void PaintMDIIconsCover(TsSkinProvider* Provider, forms::TCanvas* Canvas) {
  forms::TBitmap* image = Provider->SkinData() ? Provider->SkinData()->FCacheBmp : nullptr;
  forms::TCustomForm* form = Provider->Form();
  if (!image || !form || !form->HandleAllocated()) return;
  const TRect sh = Provider->ShadowSize();
  const int frame = SysBorderWidth(form->Handle(), Provider->BorderForm, false);
  win::BitBlt(Canvas->Handle(), 0, 0, kCoverWidth, win::GetSystemMetrics(win::SM_CYMENU) + 3, image->Canvas()->Handle(),
              frame + form->Width() - sh.right - kCoverWidth, Provider->CaptionHeight() + sh.top, win::SRCCOPY);
}

// Takes the platform's entries for the children and its separators without item data out of the popup.
// Deliberate: an item of the WindowMenu's own stays though it has a text in the popup: this class library writes
// its items' texts there, so a text alone does not tell them apart from the platform's entries.
void RemovePlatformWindowList(forms::TMenuItem* WindowMenu, win::HMENU Popup) {
  for (int i = win::GetMenuItemCount(Popup) - 1; i >= 0; --i) {
    const win::UINT id = win::GetMenuItemID(Popup, i);
    bool own = false;
    for (int k = 0; k < WindowMenu->Count() && !own; ++k) own = WindowMenu->Items(k)->Command() == id;
    if (own) continue;
    char16_t text[2] = {};
    win::MENUITEMINFOW mi;
    mi.fMask = win::MIIM_STATE | win::MIIM_DATA | win::MIIM_FTYPE;
    win::GetMenuItemInfoW(Popup, static_cast<win::UINT>(i), win::TRUE, &mi);
    const bool hasText = win::GetMenuStringW(Popup, static_cast<win::UINT>(i), text, 2, win::MF_BYPOSITION) > 0;
    if (hasText || (mi.dwItemData == 0 && (mi.fType & win::MFT_SEPARATOR)))
      win::DeleteMenu(Popup, static_cast<win::UINT>(i), win::MF_BYPOSITION);
  }
}

}  // namespace

bool TsSkinProvider::MDIMenuMessage(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_INITMENUPOPUP: {
      TsSkinManager* m = SkinManager();
      if (!m || !m->SkinnedPopups()) return false;
      const auto popup = reinterpret_cast<win::HMENU>(Message.WParam);
      if (win::HIWORD(static_cast<win::DWORD>(Message.LParam)) && FForm && FForm->HandleAllocated() &&
          popup == win::GetSystemMenu(FForm->Handle(), win::FALSE))
        win::EnableMenuItem(popup, win::SC_SIZE, win::MF_BYCOMMAND | win::MF_GRAYED);
      else
        acSkinnedMenuShowing = false;  // set again while the skinned menus measure this popup's items
      forms::TMenuItem* wm = FForm ? FForm->WindowMenu() : nullptr;
      // The handle being opened, taken before the items change (the class library makes the menu again later).
      const win::HMENU wmHandle = wm ? wm->Handle() : nullptr;
      if (wm)
        for (int i = wm->Count() - 1; i >= 0; --i)
          if (wm->Items(i)->Tag() & kWindowListTag) delete wm->Items(i);
      if (!wm || FForm->FormStyle() != forms::TFormStyle::fsMDIForm || FForm->MDIChildCount() == 0 || popup != wmHandle)
        return false;
      for (int i = 0; i < wm->Count(); ++i) wm->Items(i)->InitiateAction();
      RemovePlatformWindowList(wm, popup);
      if (wm->Count() == 0 || !wm->Items(wm->Count() - 1)->IsLine()) {
        auto* line = new forms::TMenuItem(wm);
        line->SetCaption(forms::cLineCaption);
        wm->Add(line);
      }
      forms::TCustomForm* active = FForm->ActiveMDIChild();
      for (int i = 0; i < FForm->MDIChildCount(); ++i) {
        forms::TCustomForm* child = FForm->MDIChildren(i);
        if (!child->Visible()) continue;
        auto* item = new forms::TMenuItem(wm);
        item->SetCaption(child->Caption());
        item->OnClick = [this](rtl::TObject* Sender) { MDIChildItemClick(Sender); };
        item->SetTag(i | kWindowListTag);
        item->SetChecked(child == active);
        wm->Add(item);
      }
      Message.Result = 0;
      return true;
    }
    case win::WM_ENTERMENULOOP: {
      forms::TCustomForm* child =
          FForm && FForm->FormStyle() == forms::TFormStyle::fsMDIForm ? FForm->ActiveMDIChild() : nullptr;
      if (!InMenu && child && child->HandleAllocated() && win::IsZoomed(child->Handle())) {
        InMenu = true;
        if (!MDIIconsCover) {
          MDIIconsCover = new forms::TForm(forms::Application);
          MDIIconsCover->AfterConstruction();
          MDIIconsCover->SetBorderStyle(forms::TFormBorderStyle::bsNone);
          MDIIconsCover->SetTag(256);  // the skin engine leaves it alone
          MDIIconsCover->SetName(u"acMDIIcons");
          const win::HWND h = MDIIconsCover->Handle();
          const auto cls = static_cast<win::DWORD>(win::GetClassLongPtrW(h, win::GCL_STYLE));
          win::SetClassLongPtrW(h, win::GCL_STYLE, cls & ~win::CS_DROPSHADOW);
        }
        forms::TForm* cover = MDIIconsCover;
        cover->OnPaint = [this, cover](rtl::TObject*) { PaintMDIIconsCover(this, cover->Canvas()); };
        const int frame = SysBorderWidth(FForm->Handle(), BorderForm, false);
        win::SetWindowPos(cover->Handle(), nullptr, FForm->Left() + FForm->Width() - frame - kCoverWidth,
                          FForm->Top() + frame + win::GetSystemMetrics(win::SM_CYCAPTION), kCoverWidth,
                          win::GetSystemMetrics(win::SM_CYMENU) + 3,
                          win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE | win::SWP_NOREDRAW);
      }
      PassOn(Message);
      return true;
    }
    case win::WM_EXITMENULOOP:
      InMenu = false;
      if (MDIIconsCover) {
        MDIIconsCover->Free();
        MDIIconsCover = nullptr;
      }
      PassOn(Message);
      return true;
    case win::WM_CHILDACTIVATE: {
      PassOn(Message);
      UpdateMenu();
      forms::TCustomForm* mainForm = MainMDIProvider ? MainMDIProvider->Form() : nullptr;
      forms::TCustomForm* child = mainForm ? mainForm->ActiveMDIChild() : nullptr;
      if (!child) return true;
      if (child->HandleAllocated() && win::IsZoomed(child->Handle())) {
        if (MainMDIProvider->MDIForm) MainMDIProvider->MDIForm->UpdateMDIIconItem();
      } else {
        ApplySysMenuRule();
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace skin
