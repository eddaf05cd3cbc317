#include "platform/forms/menus.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"

namespace forms {

namespace {

// Items alive, by command id and by address (item data of owner-drawn items is checked against it).
std::map<win::UINT, TMenuItem*>& Commands() {
  static std::map<win::UINT, TMenuItem*> m;
  return m;
}
std::set<TMenuItem*>& LiveItems() {
  static std::set<TMenuItem*> s;
  return s;
}

win::UINT NextCommand() {
  // Command ids fit the low word of WM_COMMAND; ids are reused after their item is gone.
  static win::UINT last = 0;
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    last = last % 0xFFFE + 1;
    if (!Commands().count(last)) return last;
  }
  throw rtl::EOutOfMemory(u"Слишком много пунктов меню");
}

struct KeyName {
  win::WORD key;
  const char16_t* name;
};
constexpr KeyName kKeyNames[] = {{win::VK_BACK, u"BkSp"},       {win::VK_TAB, u"Tab"},     {win::VK_ESCAPE, u"Esc"},
                                 {win::VK_RETURN, u"Enter"},    {win::VK_SPACE, u"Space"}, {win::VK_PRIOR, u"PgUp"},
                                 {win::VK_NEXT, u"PgDn"},       {win::VK_END, u"End"},     {win::VK_HOME, u"Home"},
                                 {win::VK_LEFT, u"Left"},       {win::VK_UP, u"Up"},       {win::VK_RIGHT, u"Right"},
                                 {win::VK_DOWN, u"Down"},       {win::VK_INSERT, u"Ins"},  {win::VK_DELETE, u"Del"},
                                 {win::VK_MULTIPLY, u"Num *"},  {win::VK_ADD, u"Num +"},   {win::VK_SUBTRACT, u"Num -"},
                                 {win::VK_DECIMAL, u"Num Del"}, {win::VK_DIVIDE, u"Num /"}};

String KeyText(win::WORD key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return String(1, static_cast<char16_t>(key));
  if (key >= win::VK_F1 && key <= win::VK_F1 + 23) return u"F" + rtl::IntToStr(key - win::VK_F1 + 1);
  if (key >= win::VK_NUMPAD0 && key <= win::VK_NUMPAD0 + 9) return u"Num " + rtl::IntToStr(key - win::VK_NUMPAD0);
  for (const KeyName& k : kKeyNames)
    if (k.key == key) return k.name;
  return {};
}

}  // namespace

String StripHotkey(const String& Text) {
  String out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      if (i + 1 < Text.size() && Text[i + 1] == u'&') out += u'&';
      ++i;
      if (i < Text.size() && Text[i] != u'&') out += Text[i];
      continue;
    }
    out += Text[i];
  }
  return out;
}

TShortCut ShortCut(win::WORD Key, TShiftState Shift) {
  if (Key & 0xFF00) return 0;
  TShortCut s = Key;
  if (Shift.Contains(TShiftStateFlag::ssShift)) s |= scShift;
  if (Shift.Contains(TShiftStateFlag::ssCtrl)) s |= scCtrl;
  if (Shift.Contains(TShiftStateFlag::ssAlt)) s |= scAlt;
  return s;
}

String ShortCutToText(TShortCut ShortCut) {
  String name = KeyText(ShortCut & 0xFF);
  if (name.empty()) return {};
  String prefix;
  if (ShortCut & scShift) prefix += u"Shift+";
  if (ShortCut & scCtrl) prefix += u"Ctrl+";
  if (ShortCut & scAlt) prefix += u"Alt+";
  return prefix + name;
}

TShortCut TextToShortCut(const String& Text) {
  String rest = Text;
  TShortCut mods = 0;
  for (bool found = true; found;) {
    found = false;
    for (auto [name, bit] :
         {std::pair<const char16_t*, TShortCut>{u"Shift+", scShift}, {u"Ctrl+", scCtrl}, {u"Alt+", scAlt}}) {
      String n = name;
      if (rest.size() > n.size() && rtl::CompareText(rest.substr(0, n.size()), n) == 0) {
        mods |= bit;
        rest = rest.substr(n.size());
        found = true;
      }
    }
  }
  if (rest.empty()) return 0;
  for (win::WORD key = 0x08; key <= 0xFF; ++key)
    if (String n = KeyText(key); !n.empty() && rtl::CompareText(n, rest) == 0) return key | mods;
  return 0;
}

// ---- TMenuItem ---------------------------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), command_(NextCommand()) {
  Commands()[command_] = this;
  LiveItems().insert(this);
}

TMenuItem::~TMenuItem() {
  Commands().erase(command_);
  LiveItems().erase(this);
  if (parent_) parent_->Remove(this);
  for (TMenuItem* i : items_) i->parent_ = nullptr;
  delete bitmap_;
}

void TMenuItem::BeforeDestruction() {
  Destroying();
  while (!items_.empty()) items_.back()->Free();
  if (parent_) parent_->Remove(this);
  TComponent::BeforeDestruction();
}

void TMenuItem::MenuChanged() {
  if (TMenu* m = GetParentMenu()) m->MenuChanged();
}

#define LTR_MENU_SETTER(Name, field) \
  if (field == Value) return;        \
  field = Value;                     \
  MenuChanged();

void TMenuItem::SetCaption(const String& Value) { LTR_MENU_SETTER(Caption, caption_) }
void TMenuItem::SetShortCut(TShortCut Value) { LTR_MENU_SETTER(ShortCut, shortcut_) }
void TMenuItem::SetRadioItem(bool Value) { LTR_MENU_SETTER(RadioItem, radio_item_) }
void TMenuItem::SetEnabled(bool Value) { LTR_MENU_SETTER(Enabled, enabled_) }
void TMenuItem::SetVisible(bool Value) { LTR_MENU_SETTER(Visible, visible_) }
void TMenuItem::SetBreak(TMenuBreak Value) { LTR_MENU_SETTER(Break, break_) }
void TMenuItem::SetImageIndex(int Value) { LTR_MENU_SETTER(ImageIndex, image_index_) }
void TMenuItem::SetGroupIndex(win::BYTE Value) { LTR_MENU_SETTER(GroupIndex, group_index_) }
void TMenuItem::SetSubMenuImages(TCustomImageList* Value) { LTR_MENU_SETTER(SubMenuImages, sub_menu_images_) }
#undef LTR_MENU_SETTER

void TMenuItem::SetDefault(bool Value) {
  if (default_ == Value) return;
  if (Value && parent_)
    for (TMenuItem* s : parent_->items_) s->default_ = false;
  default_ = Value;
  MenuChanged();
}

void TMenuItem::TurnSiblingsOff() {
  if (!parent_) return;
  for (TMenuItem* s : parent_->items_)
    if (s != this && s->radio_item_ && s->group_index_ == group_index_) s->checked_ = false;
}

void TMenuItem::SetChecked(bool Value) {
  if (checked_ == Value) return;
  checked_ = Value;
  if (Value && radio_item_) TurnSiblingsOff();
  MenuChanged();
}

TBitmap* TMenuItem::Bitmap() {
  if (!bitmap_) bitmap_ = new TBitmap;
  return bitmap_;
}

void TMenuItem::SetBitmap(TBitmap* Value) {
  Bitmap()->Assign(Value);
  MenuChanged();
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw rtl::EListError(u"Индекс меню вне допустимого диапазона");
  return items_[Index];
}

int TMenuItem::IndexOf(TMenuItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

void TMenuItem::SetMenuIndex(int Value) {
  if (!parent_) return;
  TMenuItem* p = parent_;
  p->Delete(p->IndexOf(this));
  p->Insert(std::clamp(Value, 0, p->Count()), this);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (Item->parent_) throw rtl::EInvalidOperation(u"Пункт меню вставлен дважды");
  if (Index < 0 || Index > Count()) throw rtl::EListError(u"Индекс меню вне допустимого диапазона");
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
  MenuChanged();
}

void TMenuItem::Delete(int Index) {
  TMenuItem* item = Items(Index);
  items_.erase(items_.begin() + Index);
  item->parent_ = nullptr;
  MenuChanged();
}

void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) throw rtl::EListError(u"Пункт меню не найден");
  Delete(i);
}

void TMenuItem::Clear() {
  while (!items_.empty()) items_.back()->Free();
}

TMenuItem* TMenuItem::Find(const String& ACaption) const {
  String want = StripHotkey(ACaption);
  for (TMenuItem* i : items_)
    if (rtl::AnsiUpperCase(StripHotkey(i->caption_)) == rtl::AnsiUpperCase(want)) return i;
  return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

win::HMENU TMenuItem::Handle() {
  if (TMenu* m = GetParentMenu()) m->Handle();
  return handle_;
}

void TMenuItem::Click() {
  if (!enabled_) return;
  if (auto_check_) SetChecked(!checked_);
  if (OnClick) OnClick(this);
}

void TMenuItem::Fill(win::HMENU menu, const std::vector<TMenuItem*>& Items, bool owner_draw) {
  for (TMenuItem* item : Items) {
    if (!item->visible_) continue;
    win::MENUITEMINFOW mi;
    mi.fMask = win::MIIM_FTYPE | win::MIIM_STATE | win::MIIM_ID | win::MIIM_DATA | win::MIIM_STRING;
    String text = item->caption_;
    if (item->IsLine()) {
      mi.fType = win::MFT_SEPARATOR;
    } else {
      if (item->shortcut_) text += u"\t" + ShortCutToText(item->shortcut_);
      if (item->radio_item_) mi.fType |= win::MFT_RADIOCHECK;
      if (owner_draw || item->OnMeasureItem || item->OnAdvancedDrawItem || item->OnDrawItem)
        mi.fType |= win::MFT_OWNERDRAW;
    }
    if (item->break_ == TMenuBreak::mbBreak) mi.fType |= win::MFT_MENUBREAK;
    if (item->break_ == TMenuBreak::mbBarBreak) mi.fType |= win::MFT_MENUBARBREAK;
    if (item->checked_) mi.fState |= win::MFS_CHECKED;
    if (!item->enabled_) mi.fState |= win::MFS_GRAYED;
    if (item->default_) mi.fState |= win::MFS_DEFAULT;
    mi.wID = item->command_;
    mi.dwItemData = reinterpret_cast<win::ULONG_PTR>(item);
    mi.dwTypeData = text.data();
    mi.cch = static_cast<win::UINT>(text.size());
    item->handle_ = nullptr;
    if (!item->items_.empty()) {
      item->handle_ = win::CreatePopupMenu();
      Fill(item->handle_, item->items_, owner_draw);
      mi.fMask |= win::MIIM_SUBMENU;
      mi.hSubMenu = item->handle_;
    }
    win::InsertMenuItemW(menu, static_cast<win::UINT>(win::GetMenuItemCount(menu)), win::TRUE, &mi);
  }
}

namespace {
// The image list an item's image comes from: its parent's SubMenuImages, else the menu's Images.
TCustomImageList* ImagesOf(const TMenuItem* item) {
  if (item->Parent() && item->Parent()->SubMenuImages()) return item->Parent()->SubMenuImages();
  TMenu* menu = item->GetParentMenu();
  return menu ? menu->Images() : nullptr;
}
}  // namespace

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
  if (OnMeasureItem) {
    OnMeasureItem(this, ACanvas, Width, Height);
    return;
  }
  if (IsLine()) {
    Height = 9;
    return;
  }
  String text = StripHotkey(caption_);
  if (shortcut_) text += u"    " + ShortCutToText(shortcut_);
  if (default_) ACanvas->Font()->SetStyle(ACanvas->Font()->Style() + TFontStyles{TFontStyle::fsBold});
  TSize s = ACanvas->TextExtent(text);
  int glyph = win::GetSystemMetrics(win::SM_CXMENUSIZE), glyph_h = 0;
  if (TCustomImageList* images = ImagesOf(this)) {
    glyph = std::max(glyph, images->Width() + 6);
    glyph_h = images->Height() + 4;
  } else if (bitmap_ && !bitmap_->Empty()) {
    glyph = std::max(glyph, bitmap_->Width() + 6);
    glyph_h = bitmap_->Height() + 4;
  }
  Width = s.cx + glyph + win::GetSystemMetrics(win::SM_CXMENUSIZE);
  Height = std::max({s.cy + 4, win::GetSystemMetrics(win::SM_CYMENUSIZE), glyph_h});
}

void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, TRect ARect, TOwnerDrawState State, bool) {
  if (OnAdvancedDrawItem) {
    OnAdvancedDrawItem(this, ACanvas, ARect, State);
    return;
  }
  bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
  if (OnDrawItem) {
    OnDrawItem(this, ACanvas, ARect, selected);
    return;
  }
  ACanvas->Brush()->SetColor(selected ? clHighlight : clMenu);
  ACanvas->FillRect(ARect);
  if (IsLine()) {
    ACanvas->Pen()->SetColor(clBtnShadow);
    int y = (ARect.top + ARect.bottom) / 2;
    ACanvas->MoveTo(ARect.left, y);
    ACanvas->LineTo(ARect.right, y);
    return;
  }
  int glyph = win::GetSystemMetrics(win::SM_CXMENUSIZE);
  TCustomImageList* images = ImagesOf(this);
  if (images && image_index_ >= 0 && image_index_ < images->Count()) {
    glyph = std::max(glyph, images->Width() + 6);
    images->Draw(ACanvas, ARect.left + 3, ARect.top + (ARect.bottom - ARect.top - images->Height()) / 2, image_index_,
                 enabled_);
  } else if (bitmap_ && !bitmap_->Empty()) {
    glyph = std::max(glyph, bitmap_->Width() + 6);
    ACanvas->Draw(ARect.left + 3, ARect.top + (ARect.bottom - ARect.top - bitmap_->Height()) / 2, bitmap_);
  }
  ACanvas->Font()->SetColor(!enabled_ ? clGrayText : selected ? clHighlightText : clMenuText);
  if (default_) ACanvas->Font()->SetStyle(ACanvas->Font()->Style() + TFontStyles{TFontStyle::fsBold});
  ACanvas->Brush()->SetStyle(TBrushStyle::bsClear);
  TRect r = ARect;
  r.left += glyph;
  String text = caption_;
  ACanvas->TextRect(r, text,
                    TTextFormat{TTextFormats::tfLeft, TTextFormats::tfVerticalCenter, TTextFormats::tfSingleLine});
  if (checked_) {
    String mark = radio_item_ ? u"\u2022" : u"\u2713";
    TRect m{ARect.left, ARect.top, r.left, ARect.bottom};
    ACanvas->TextRect(m, mark,
                      TTextFormat{TTextFormats::tfCenter, TTextFormats::tfVerticalCenter, TTextFormats::tfSingleLine});
  }
}

// ---- TMenu -------------------------------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }

TMenu::~TMenu() {
  if (items_) {
    items_->menu_ = nullptr;
    items_->Free();
  }
  if (handle_) win::DestroyMenu(handle_);
}

void TMenu::BeforeDestruction() {
  Destroying();
  if (items_) {
    items_->menu_ = nullptr;
    TMenuItem* root = items_;
    items_ = nullptr;
    root->Free();
  }
  TComponent::BeforeDestruction();
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == images_) SetImages(nullptr);
}

void TMenu::SetImages(TCustomImageList* Value) {
  if (SetLinked(this, images_, Value)) MenuChanged();
}

void TMenu::SetOwnerDraw(bool Value) {
  if (owner_draw_ == Value) return;
  owner_draw_ = Value;
  MenuChanged();
}

void TMenu::SetWindowHandle(win::HWND Value) {
  window_handle_ = Value;
  if (Value && !IsPopup()) win::SetMenu(Value, Handle());
}

void TMenu::MenuChanged() { dirty_ = true; }

void TMenu::Rebuild() {
  win::HMENU fresh = IsPopup() ? win::CreatePopupMenu() : win::CreateMenu();
  // Images need drawing of our own, so a menu with an image list is owner-drawn, as on the platform; a merged
  // item follows its own menu.
  for (TMenuItem* item : BarItems()) {
    const TMenu* m = item->GetParentMenu();
    TMenuItem::Fill(fresh, {item}, m && (m->owner_draw_ || m->images_ != nullptr));
  }
  if (items_) items_->handle_ = fresh;
  if (handle_) {
    if (window_handle_ && !IsPopup() && win::GetMenu(window_handle_) == handle_) win::SetMenu(window_handle_, fresh);
    win::DestroyMenu(handle_);
  }
  const bool replaced = handle_ != nullptr;
  handle_ = fresh;
  dirty_ = false;
  // Every sub-menu has a new handle too: the form's MDI client lists its children in the new window menu.
  if (replaced && window_handle_ && !IsPopup())
    if (auto* form = dynamic_cast<TCustomForm*>(FindControl(window_handle_))) form->MenuRebuilt();
}

std::vector<TMenuItem*> TMenu::BarItems() const { return items_ ? items_->items_ : std::vector<TMenuItem*>{}; }

win::HMENU TMenu::Handle() {
  if (dirty_ || !handle_) Rebuild();
  return handle_;
}

TMenuItem* TMenu::FindItem(win::UINT_PTR Value, TFindItemKind Kind) const {
  std::function<TMenuItem*(TMenuItem*)> walk = [&](TMenuItem* item) -> TMenuItem* {
    for (int i = 0; i < item->Count(); ++i) {
      TMenuItem* c = item->Items(i);
      bool match = Kind == TFindItemKind::fkCommand  ? c->Command() == Value
                   : Kind == TFindItemKind::fkHandle ? reinterpret_cast<win::UINT_PTR>(c->handle_) == Value
                                                     : c->ShortCut() == Value;
      if (match) return c;
      if (TMenuItem* found = walk(c)) return found;
    }
    return nullptr;
  };
  TMenuItem* found = items_ ? walk(items_) : nullptr;
  if (TMenu* merged = MergedMenu(); !found && merged) found = merged->FindItem(Value, Kind);
  return found;
}

bool TMenu::DispatchCommand(win::WORD ACommand) {
  TMenuItem* item = FindItem(ACommand, TFindItemKind::fkCommand);
  if (!item) return false;
  item->Click();
  return true;
}

bool TMenu::DispatchPopup(win::HMENU AHandle) {
  TMenuItem* item =
      AHandle == handle_ ? items_ : FindItem(reinterpret_cast<win::UINT_PTR>(AHandle), TFindItemKind::fkHandle);
  if (!item) return false;
  item->InitiateAction();
  return true;
}

bool TMenu::IsShortCut(TMessage& Message) {
  TShortCut sc = ShortCut(static_cast<win::WORD>(Message.WParam), KeyDataToShiftState(Message.LParam));
  if (!sc) return false;
  TMenuItem* item = FindItem(sc, TFindItemKind::fkShortCut);
  if (!item || !item->Enabled() || !item->Visible()) return false;
  for (TMenuItem* p = item->Parent(); p && p != items_; p = p->Parent())
    if (!p->Enabled() || !p->Visible()) return false;
  item->Click();
  return true;
}

bool TMenu::DispatchOwnerDraw(TMessage& m) {
  if (m.Msg == win::WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<win::MEASUREITEMSTRUCT*>(m.LParam);
    if (!mi || mi->CtlType != win::ODT_MENU) return false;
    auto* item = reinterpret_cast<TMenuItem*>(mi->itemData);
    if (!LiveItems().count(item)) return false;
    win::HDC dc = win::GetDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    if (Screen) canvas.Font()->Assign(Screen->MenuFont());
    int w = static_cast<int>(mi->itemWidth), h = static_cast<int>(mi->itemHeight);
    {
      rtl::ScopeExit release([&] {
        canvas.SetHandle(nullptr);
        win::ReleaseDC(nullptr, dc);
      });
      item->MeasureItem(&canvas, w, h);
    }
    mi->itemWidth = static_cast<win::UINT>(std::max(0, w));
    mi->itemHeight = static_cast<win::UINT>(std::max(0, h));
    m.Result = 1;
    return true;
  }
  if (m.Msg == win::WM_DRAWITEM) {
    auto* di = reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam);
    if (!di || di->CtlType != win::ODT_MENU) return false;
    auto* item = reinterpret_cast<TMenuItem*>(di->itemData);
    if (!LiveItems().count(item)) return false;
    const TOwnerDrawState state = OwnerDrawState(di->itemState);
    TCanvas canvas;
    int saved = win::SaveDC(di->hDC);
    canvas.SetHandle(di->hDC);
    if (Screen) canvas.Font()->Assign(Screen->MenuFont());
    {
      rtl::ScopeExit restore([&] {
        canvas.SetHandle(nullptr);
        win::RestoreDC(di->hDC, saved);
      });
      item->AdvancedDrawItem(&canvas, di->rcItem, state, item->Parent() && !item->Parent()->Parent());
    }
    m.Result = 1;
    return true;
  }
  return false;
}

// ---- TMainMenu / TPopupMenu --------------------------------------------------------------------------------------

void TMainMenu::MenuChanged() {
  TMenu::MenuChanged();
  if (merged_into_) merged_into_->MenuChanged();
  if (!WindowHandle()) return;
  Handle();
  if (auto* form = dynamic_cast<TCustomForm*>(FindControl(WindowHandle())))
    form->MenuChanged();
  else
    win::DrawMenuBar(WindowHandle());
}

void TMainMenu::Merge(TMainMenu* Menu) {
  if (Menu == merged_ || Menu == this) return;
  if (merged_) Unmerge(merged_);
  if (!Menu) return;
  if (Menu->merged_into_) Menu->merged_into_->Unmerge(Menu);
  merged_ = Menu;
  Menu->merged_into_ = this;
  Menu->FreeNotification(this);
  FreeNotification(Menu);
  MenuChanged();
}

void TMainMenu::Unmerge(TMainMenu* Menu) {
  if (!Menu || Menu != merged_) return;
  merged_ = nullptr;
  Menu->merged_into_ = nullptr;
  // Its sub-menus were made in this bar, which is made again without them: they get handles of their own.
  Menu->TMenu::MenuChanged();
  MenuChanged();
}

std::vector<TMenuItem*> TMainMenu::BarItems() const {
  std::vector<TMenuItem*> bar = TMenu::BarItems();
  if (!merged_) return bar;
  const std::vector<TMenuItem*> theirs = merged_->BarItems();
  std::erase_if(bar, [&](TMenuItem* own) {
    return std::any_of(theirs.begin(), theirs.end(),
                       [own](TMenuItem* t) { return t->GroupIndex() == own->GroupIndex(); });
  });
  for (TMenuItem* t : theirs)
    bar.insert(std::find_if(bar.begin(), bar.end(), [t](TMenuItem* i) { return i->GroupIndex() > t->GroupIndex(); }),
               t);
  return bar;
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  if (AComponent == merged_) {
    merged_ = nullptr;
    if (!(ComponentState() & rtl::csDestroying)) MenuChanged();
  }
  if (AComponent == merged_into_) merged_into_ = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

namespace {
// The window that owns tracked popups and answers their owner-draw and init messages.
win::HWND PopupWindow() {
  static win::HWND wnd = nullptr;
  if (!wnd || !win::IsWindow(wnd))
    wnd = AllocateHWnd([](TMessage& m) {
      if (TMenu::DispatchOwnerDraw(m)) return;
      m.Result = win::DefWindowProcW(wnd, m.Msg, m.WParam, m.LParam);
    });
  return wnd;
}
}  // namespace

void TPopupMenu::Popup(int X, int Y) {
  if (OnPopup) OnPopup(this);
  win::UINT flags = win::TPM_RETURNCMD | win::TPM_RIGHTBUTTON;
  if (alignment_ == TPopupAlignment::paRight) flags |= win::TPM_RIGHTALIGN;
  if (alignment_ == TPopupAlignment::paCenter) flags |= win::TPM_CENTERALIGN;
  win::HMENU menu = Handle();
  win::HWND owner = WindowHandle() ? WindowHandle() : PopupWindow();
  auto cmd = static_cast<win::WORD>(win::TrackPopupMenuEx(menu, flags, X, Y, owner, nullptr));
  if (cmd) DispatchCommand(cmd);
}

bool IsMenuKey(TControl* Control, TMessage& Message) {
  for (TControl* c = Control; c; c = c->Parent())
    if (c->PopupMenu() && c->PopupMenu()->IsShortCut(Message)) return true;
  TCustomForm* form = GetParentForm(Control);
  return form && form->Menu() && form->Menu()->IsShortCut(Message);
}

}  // namespace forms
