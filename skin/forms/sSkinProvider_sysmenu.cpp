// The items of the skinned system menu of a form, and how the provider pops it up.
#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/strings.h"
#include "platform/win/menu.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/forms/sSkinMenus.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TMenuItem;
using namespace win;

namespace {

constexpr int kSkinsPerColumn = 20;

struct Standard {
  WPARAM Command;
  const char16_t* Name;
  const String* Default;
};

// Caption and shortcut text of the window menu's entry; false when the menu has no such entry.
bool EntryText(HMENU Menu, UINT Item, UINT Flags, String& Caption, String& Shortcut) {
  WCHAR buf[256] = {};
  const int n = GetMenuStringW(Menu, Item, buf, 255, Flags);
  if (n <= 0) return false;
  String text(buf, static_cast<size_t>(std::min(n, 255)));
  const auto tab = text.find(u'\t');
  Caption = tab == String::npos ? text : text.substr(0, tab);
  Shortcut = tab == String::npos ? String() : text.substr(tab + 1);
  return true;
}

TMenuItem* NewLine(rtl::TComponent* Owner, const String& Name = {}) {
  auto* item = new TMenuItem(Owner);
  item->SetCaption(forms::cLineCaption);
  if (!Name.empty()) item->SetName(Name);
  return item;
}

// A copy of an item with its sub-items; the copy is named after the original with "Copy" appended when the
// original has a name (unnamed items would all get the same name otherwise).
TMenuItem* CopyMenuItem(rtl::TComponent* Owner, TMenuItem* Source) {
  auto* item = new TMenuItem(Owner);
  item->SetCaption(Source->Caption());
  item->SetShortCut(Source->ShortCut());
  item->SetChecked(Source->Checked());
  if (!Source->Name().empty()) item->SetName(Source->Name() + u"Copy");
  item->SetHelpContext(Source->HelpContext());
  item->OnClick = Source->OnClick;
  item->SetEnabled(Source->Enabled());
  item->SetImageIndex(Source->ImageIndex());
  for (int i = 0; i < Source->Count(); ++i) item->Add(CopyMenuItem(Owner, Source->Items(i)));
  return item;
}

// The skin name a skin item stands for: its caption with the hotkey marks undone ("&&" back to "&"), cut after
// the internal-skin mark.
String SkinNameOf(const String& Caption) {
  String name = forms::StripHotkey(Caption);
  if (const auto at = name.find(CaptionInternal); !CaptionInternal.empty() && at != String::npos)
    name.resize(at + CaptionInternal.size());
  return name;
}

String HotkeySafe(const String& Text) {
  String out;
  for (char16_t c : Text) {
    out += c;
    if (c == u'&') out += u'&';
  }
  return out;
}

}  // namespace

void TsSystemMenu::Generate() {
  Items()->Clear();
  ExtItemsCount = 0;
  SubMenu = ItemMove = ItemSize = ItemClose = ItemRestore = ItemMinimize = ItemMaximize = nullptr;
  const HWND h = FForm && FForm->HandleAllocated() ? FForm->Handle() : nullptr;
  const HMENU sys = h ? GetSystemMenu(h, FALSE) : nullptr;
  if (!sys) return;

  auto addSubMenu = [&](TacMenuItemPos Position) {
    TacSysSubMenu* sub = FOwner ? FOwner->SysSubMenu : nullptr;
    if (!sub || sub->Position != Position || sub->Caption.empty() || !sub->PopupMenu) return;
    if (Position == TacMenuItemPos::ipBottom) Items()->Add(NewLine(this, u"ac_BtmDiv"));
    SubMenu = new TMenuItem(this);
    SubMenu->SetCaption(sub->Caption);
    SubMenu->SetName(u"ac_SubMenu");
    Items()->Add(SubMenu);
    if (TMenuItem* source = sub->PopupMenu->Items())
      for (int i = 0; i < source->Count(); ++i) SubMenu->Add(CopyMenuItem(this, source->Items(i)));
    SetImages(sub->PopupMenu->Images());
    if (Position != TacMenuItemPos::ipBottom) Items()->Add(NewLine(this, u"ac_TopDiv"));
  };
  auto makeItem = [&](const Standard& s, void (TsSystemMenu::*Click)(TObject*), bool WithShortcut) {
    auto* item = new TMenuItem(this);
    String caption, shortcut;
    if (!EntryText(sys, static_cast<UINT>(s.Command), MF_BYCOMMAND, caption, shortcut)) {
      caption = *s.Default;
      shortcut.clear();
    }
    item->SetCaption(caption);
    if (WithShortcut && !shortcut.empty()) item->SetShortCut(forms::TextToShortCut(shortcut));
    item->SetName(s.Name);
    item->OnClick = [this, Click](TObject* Sender) { (this->*Click)(Sender); };
    item->SetTag(static_cast<rtl::NativeInt>(s.Command));
    Items()->Add(item);
    return item;
  };

  addSubMenu(TacMenuItemPos::ipTop);
  ItemRestore = makeItem({SC_RESTORE, u"acIR", &CaptionRestore}, &TsSystemMenu::RestoreClick, false);
  ItemMove = makeItem({SC_MOVE, u"acIM", &CaptionMove}, &TsSystemMenu::MoveClick, false);
  ItemSize = makeItem({SC_SIZE, u"acIS", &CaptionSize}, &TsSystemMenu::SizeClick, false);
  ItemMinimize = makeItem({SC_MINIMIZE, u"acIN", &CaptionMinimize}, &TsSystemMenu::MinClick, false);
  ItemMaximize = makeItem({SC_MAXIMIZE, u"acIX", &CaptionMaximize}, &TsSystemMenu::MaxClick, false);
  Items()->Add(NewLine(this));

  for (int pos = 0, n = GetMenuItemCount(sys); pos < n; ++pos) {
    const UINT id = GetMenuItemID(sys, pos);
    if (id >= 0xF000 && id <= 0xF1FF) continue;
    String caption, shortcut;
    if (!EntryText(sys, static_cast<UINT>(pos), MF_BYPOSITION, caption, shortcut)) continue;
    auto* item = new TMenuItem(this);
    item->SetCaption(caption);
    if (!shortcut.empty()) item->SetShortCut(forms::TextToShortCut(shortcut));
    item->SetTag(static_cast<rtl::NativeInt>(id));
    item->OnClick = [this](TObject* Sender) { ExtItemClick(Sender); };
    Items()->Add(item);
    ++ExtItemsCount;
  }
  if (ExtItemsCount > 0) Items()->Add(NewLine(this));

  addSubMenu(TacMenuItemPos::ipBeforeClose);
  ItemClose = makeItem({SC_CLOSE, u"acIC", &CaptionClose}, &TsSystemMenu::CloseClick, true);
  ItemClose->SetEnabled(EnabledClose());
  addSubMenu(TacMenuItemPos::ipBottom);
}

void TsSystemMenu::UpdateItems(bool Full) {
  if (Full || !ItemClose) Generate();
  auto set = [](TMenuItem* Item, bool Visible, bool Enabled) {
    if (!Item) return;
    Item->SetVisible(Visible);
    Item->SetEnabled(Enabled);
  };
  set(ItemRestore, VisibleRestore(), EnabledRestore());
  set(ItemMove, true, EnabledMove());
  set(ItemSize, VisibleSize(), EnabledSize());
  set(ItemMinimize, VisibleMin(), EnabledMin());
  set(ItemMaximize, VisibleMax(), EnabledMax());
  set(ItemClose, VisibleClose(), EnabledClose());
}

void TsSystemMenu::MakeSkinItems() {
  TsSkinManager* m = FOwner ? FOwner->SkinManager() : nullptr;
  if (!m) return;
  std::unique_ptr<rtl::TStringList> names(new rtl::TStringList);
  m->GetSkinNames(names.get());
  if (names->Count() == 0) return;
  auto* top = new TMenuItem(this);
  top->SetCaption(CaptionAvailableStyles);
  top->SetName(u"SkinSelectItem");
  Items()->Insert(0, top);
  Items()->Insert(1, NewLine(this));
  bool found = false;
  for (int i = 0; i < names->Count(); ++i) {
    auto* item = new TMenuItem(this);
    // Skin names may hold "&": doubled, it shows as itself rather than marking a hotkey.
    item->SetCaption(HotkeySafe(names->Strings(i)));
    item->SetRadioItem(true);
    item->SetName(u"SkinSelectItem" + rtl::IntToStr(i));
    item->OnClick = [this](TObject* Sender) { SkinItemClick(Sender); };
    if (!found && names->Strings(i) == m->SkinName()) {
      found = true;
      item->SetChecked(true);
      item->SetDefault(true);
    }
    if (i > 0 && i % kSkinsPerColumn == 0) item->SetBreak(forms::TMenuBreak::mbBreak);
    top->Add(item);
  }
}

void TsSystemMenu::RestoreClick(TObject*) {
  SendMessageW(FForm->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  UpdateItems(false);
}
void TsSystemMenu::MoveClick(TObject*) { SendMessageW(FForm->Handle(), WM_SYSCOMMAND, SC_MOVE, 0); }
void TsSystemMenu::SizeClick(TObject*) { SendMessageW(FForm->Handle(), WM_SYSCOMMAND, SC_SIZE, 0); }
void TsSystemMenu::MinClick(TObject*) {
  FOwner->SkipAnimation = true;
  SendMessageW(FForm->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  FOwner->SkipAnimation = false;
  if (FOwner->SystemMenu) FOwner->SystemMenu->UpdateItems(false);
}
void TsSystemMenu::MaxClick(TObject*) {
  SendMessageW(FForm->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  UpdateItems(false);
}
void TsSystemMenu::CloseClick(TObject*) { SendMessageW(FForm->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }
void TsSystemMenu::ExtItemClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender))
    PostMessageW(FForm->Handle(), WM_SYSCOMMAND, static_cast<WPARAM>(item->Tag()), 0);
}
void TsSystemMenu::SkinItemClick(TObject* Sender) {
  TsSkinManager* m = FOwner ? FOwner->SkinManager() : nullptr;
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (m && item) m->SetSkinName(SkinNameOf(item->Caption()));
}

namespace {

// The skinned drop of the system menu: items brought up to date, the skin list rebuilt, painted by the skinned
// menus, owned by the form while it is shown.
bool PopupSkinnedSysMenu(TsSkinProvider* p, int X, int Y) {
  TsSkinManager* m = p->SkinManager();
  auto* painter = m ? dynamic_cast<TsSkinableMenus*>(m->SkinableMenus()) : nullptr;
  TsSystemMenu* s = p->SystemMenu;
  if (!painter || !s || !p->Form()) return false;
  s->UpdateItems(s->ExtItemsCount > 0 || (p->SysSubMenu && p->SysSubMenu->PopupMenu));
  if (p->MakeSkinMenu && s->Items()->Count() > 0) {
    if (m->SkinListController) m->SkinListController->UpdateIfNeeded(false);
    TMenuItem* root = s->Items();
    if (root->Items(0)->Name() == u"SkinSelectItem") {
      // The line under the old list goes with it, so that drops do not pile up lines.
      if (root->Count() > 1 && root->Items(1)->IsLine()) {
        TMenuItem* line = root->Items(1);
        root->Delete(1);
        line->Free();
      }
      TMenuItem* old = root->Items(0);
      root->Delete(0);
      old->Free();
    }
    s->MakeSkinItems();
  }
  painter->HookPopupMenu(s, true);
  s->SetWindowHandle(p->Form()->Handle());
  s->SetBiDiMode(p->Form()->BiDiMode());
  s->SetParentBiDiMode(false);
  s->Popup(X, Y);
  s->SetWindowHandle(nullptr);
  return true;
}

void StartSystemMenus() { ProviderServices().PopupSkinnedSysMenu = PopupSkinnedSysMenu; }
void StopSystemMenus() { ProviderServices().PopupSkinnedSysMenu = nullptr; }

}  // namespace

void RegisterSystemMenusUnit() { RegisterSkinUnit(supSkinMenus, StartSystemMenus, StopSystemMenus); }

}  // namespace skin
