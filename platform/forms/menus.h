#pragma once
// Menus of the class library over the platform's menu handles: a tree of TMenuItem objects (caption, shortcut,
// check and radio marks, default, enabled, visible, breaks, images, owner drawing) that a TMainMenu shows in its
// form's menu bar and a TPopupMenu tracks as a modal popup. The handles are rebuilt from the tree whenever it
// changes; commands come back to the item's OnClick.
#include <functional>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/imglist.h"
#include "platform/win/menu.h"

namespace forms {

// Key code in the low byte plus scShift/scCtrl/scAlt.
using TShortCut = win::WORD;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(win::WORD Key, TShiftState Shift);
// "Ctrl+Shift+F5", "Alt+X", "Del"...; empty for keys without a name.
String ShortCutToText(TShortCut ShortCut);
// The inverse of ShortCutToText (case-insensitive); 0 for text that names no shortcut.
TShortCut TextToShortCut(const String& Text);

enum class TMenuBreak { mbNone, mbBreak, mbBarBreak };
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;
using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State)>;

class TMenu;

constexpr const char16_t* cLineCaption = u"-";

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  void BeforeDestruction() override;

  const String& Caption() const { return caption_; }
  void SetCaption(const String& Value);
  bool IsLine() const { return caption_ == cLineCaption; }
  TShortCut ShortCut() const { return shortcut_; }
  void SetShortCut(TShortCut Value);
  bool Checked() const { return checked_; }
  // A checked radio item unchecks the other radio items of its GroupIndex among its siblings.
  void SetChecked(bool Value);
  // Click toggles Checked when set (a radio item then checks itself and unchecks its group).
  bool AutoCheck() const { return auto_check_; }
  void SetAutoCheck(bool Value) { auto_check_ = Value; }
  bool RadioItem() const { return radio_item_; }
  void SetRadioItem(bool Value);
  bool Default() const { return default_; }
  void SetDefault(bool Value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  TMenuBreak Break() const { return break_; }
  void SetBreak(TMenuBreak Value);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int Value);
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* Value);
  win::BYTE GroupIndex() const { return group_index_; }
  void SetGroupIndex(win::BYTE Value);
  int HelpContext() const { return help_context_; }
  void SetHelpContext(int Value) { help_context_ = Value; }
  const String& Hint() const { return hint_; }
  void SetHint(const String& Value) { hint_ = Value; }
  TCustomImageList* SubMenuImages() const { return sub_menu_images_; }
  void SetSubMenuImages(TCustomImageList* Value);

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int Index) const;
  TMenuItem* operator[](int Index) const { return Items(Index); }
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void SetMenuIndex(int Value);
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Delete(int Index);  // removes without freeing
  void Remove(TMenuItem* Item);
  void Clear();  // frees the sub-items
  int IndexOf(TMenuItem* Item) const;
  // The sub-item whose caption (without "&") matches, case-insensitively.
  TMenuItem* Find(const String& ACaption) const;
  TMenu* GetParentMenu() const;
  // The command id the platform's menu reports for this item.
  win::UINT Command() const { return command_; }
  // The popup menu handle of an item with sub-items.
  win::HMENU Handle();

  virtual void Click();
  void InitiateAction() {}

  TNotifyEvent OnClick;
  TMenuMeasureItemEvent OnMeasureItem;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;

 protected:
  friend class TMenu;
  virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
  virtual void AdvancedDrawItem(TCanvas* ACanvas, TRect ARect, TOwnerDrawState State, bool TopLevel);
  void MenuChanged();

 private:
  // Appends the visible ones of Items (and their sub-items) to a menu handle.
  static void Fill(win::HMENU menu, const std::vector<TMenuItem*>& Items, bool owner_draw);
  void TurnSiblingsOff();

  String caption_;
  TShortCut shortcut_ = 0;
  bool checked_ = false, auto_check_ = false, radio_item_ = false, default_ = false, enabled_ = true, visible_ = true;
  TMenuBreak break_ = TMenuBreak::mbNone;
  int image_index_ = -1;
  TBitmap* bitmap_ = nullptr;
  win::BYTE group_index_ = 0;
  int help_context_ = 0;
  String hint_;
  TCustomImageList* sub_menu_images_ = nullptr;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item
  win::UINT command_;
  win::HMENU handle_ = nullptr;
};

enum class TFindItemKind { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  void BeforeDestruction() override;

  TMenuItem* Items() const { return items_; }
  // The menu handle, rebuilt from the items when they changed.
  win::HMENU Handle();
  // The window that receives the menu's messages (the form of a main menu).
  win::HWND WindowHandle() const { return window_handle_; }
  virtual void SetWindowHandle(win::HWND Value);
  bool OwnerDraw() const { return owner_draw_; }
  void SetOwnerDraw(bool Value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  TBiDiMode BiDiMode() const { return bidi_mode_; }
  void SetBiDiMode(TBiDiMode Value) { bidi_mode_ = Value; }
  bool ParentBiDiMode() const { return parent_bidi_mode_; }
  void SetParentBiDiMode(bool Value) { parent_bidi_mode_ = Value; }

  TMenuItem* FindItem(win::UINT_PTR Value, TFindItemKind Kind) const;
  // Runs the OnClick of the item with this command id; false when none is known.
  bool DispatchCommand(win::WORD ACommand);
  // A popup of this menu is about to open.
  bool DispatchPopup(win::HMENU AHandle);
  // Fires the item whose shortcut matches a key message (CN_KEYDOWN); true when one did.
  bool IsShortCut(TMessage& Message);
  // WM_MEASUREITEM/WM_DRAWITEM for owner-drawn items of any menu; true when the message was a menu item's.
  static bool DispatchOwnerDraw(TMessage& Message);

  // Called when the item tree changed.
  virtual void MenuChanged();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool IsPopup() const { return true; }
  // The items of the menu's bar or popup, in their order there.
  virtual std::vector<TMenuItem*> BarItems() const;
  // The menu whose items this one shows as its own (a main menu merged with an MDI child's).
  virtual TMenu* MergedMenu() const { return nullptr; }
  void Rebuild();

 private:
  TMenuItem* items_;
  win::HMENU handle_ = nullptr;
  bool dirty_ = true;
  win::HWND window_handle_ = nullptr;
  bool owner_draw_ = false;
  TCustomImageList* images_ = nullptr;
  TBiDiMode bidi_mode_ = TBiDiMode::bdLeftToRight;
  bool parent_bidi_mode_ = true;
};

class TMainMenu : public TMenu {
 public:
  using TMenu::TMenu;
  bool AutoMerge() const { return auto_merge_; }
  void SetAutoMerge(bool Value) { auto_merge_ = Value; }
  void MenuChanged() override;
  // The bar shows Menu's items among its own by group index: an item of Menu takes the place of this menu's
  // items of its group and comes before the first item of a higher group. Commands of those items reach them.
  void Merge(TMainMenu* Menu);
  // Takes Menu's items out of the bar again (nothing when another menu is merged).
  void Unmerge(TMainMenu* Menu);

 protected:
  bool IsPopup() const override { return false; }
  std::vector<TMenuItem*> BarItems() const override;
  TMenu* MergedMenu() const override { return merged_; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool auto_merge_ = false;
  TMainMenu* merged_ = nullptr;       // the menu merged into this one
  TMainMenu* merged_into_ = nullptr;  // the menu this one is merged into
};

enum class TPopupAlignment { paLeft, paRight, paCenter };
enum class TMenuAnimationFlag { maLeftToRight, maRightToLeft, maTopToBottom, maBottomToTop, maNone };
using TMenuAnimation = TSet<TMenuAnimationFlag>;

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu at a screen point and returns when it closes (the chosen item's OnClick has run then).
  virtual void Popup(int X, int Y);
  TComponent* PopupComponent() const { return popup_component_; }
  void SetPopupComponent(TComponent* Value) { popup_component_ = Value; }
  bool AutoPopup() const { return auto_popup_; }
  void SetAutoPopup(bool Value) { auto_popup_ = Value; }
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment Value) { alignment_ = Value; }
  TMenuAnimation MenuAnimation() const { return animation_; }
  void SetMenuAnimation(TMenuAnimation Value) { animation_ = Value; }
  TNotifyEvent OnPopup;

 private:
  TComponent* popup_component_ = nullptr;
  bool auto_popup_ = true;
  TPopupAlignment alignment_ = TPopupAlignment::paLeft;
  TMenuAnimation animation_;
};

// Asks the popup menus of Control and its parents, then its form's main menu, whether a key is their shortcut.
bool IsMenuKey(TControl* Control, TMessage& Message);
// "&File" -> "File" ("&&" stays one "&").
String StripHotkey(const String& Text);

}  // namespace forms
