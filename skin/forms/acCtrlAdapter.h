#pragma once
// The control adapter of a skinned form: walks the form's components and controls and puts a window handler in
// front of every plain control whose class name stands in one of the class lists (the provider's own lists when
// it has any, else the skin manager's), gives plain labels the skin's text colour, hooks plain speed buttons
// through graphic items, gives frames their frame adapter and embedded forms a provider of their own. Controls that
// skin themselves, controls tagged to be left alone and controls the provider's events veto stay as they are.
#include <unordered_set>
#include <vector>

#include "platform/forms/buttons.h"
#include "platform/forms/controls.h"
#include "platform/rtl/classes.h"
#include "skin/engine/sCommonData.h"
#include "skin/handlers/acSBUtils.h"

namespace skin {

class TsSkinProvider;
class TacCtrlAdapter;
class TacSpeedButtonHandler;

// One windowed control with its handler; the item lives as long as the handler is attached.
class TacAdapterItem : public rtl::TPersistent {
 public:
  TacAdapterItem(TacCtrlAdapter* AAdapter, forms::TWinControl* ACtrl);
  ~TacAdapterItem() override;
  void DoHook(forms::TWinControl* Control, TacSkinParams& SkinParams);
  void CreateHandler(const String& ClassName, TacSkinParams& SkinParams);
  // No handler, or the handler let its window go.
  bool Dead() const;

  int COC = 0;
  TacCtrlAdapter* Adapter = nullptr;
  forms::TWinControl* WinCtrl = nullptr;
  TacMainWnd* ScrollWnd = nullptr;
};

// One speed button hooked through a speed-button handler over skin data of the item's own.
class TacGraphItem : public rtl::TPersistent {
 public:
  TacGraphItem();
  ~TacGraphItem() override;
  void DoHook(forms::TControl* Control);
  bool Dead() const;

  rtl::TObject* Adapter = nullptr;
  forms::TControl* Ctrl = nullptr;
  TsCommonData* SkinData = nullptr;
  TacSpeedButtonHandler* Handler = nullptr;
};

class TacCtrlAdapter : public rtl::TPersistent {
 public:
  explicit TacCtrlAdapter(TsSkinProvider* AProvider);
  ~TacCtrlAdapter() override;

  void AddNewItem(forms::TWinControl* Ctrl);
  void AddNewItem(forms::TWinControl* Ctrl, const String& SkinSection);
  void AddNewItem(forms::TSpeedButton* Ctrl);
  // Nil: the provider's form.
  void AddAllItems(forms::TWinControl* OwnerCtrl = nullptr);
  // Passes a message to every live handler whose control still has a parent.
  void WndProc(forms::TMessage& Message);
  bool IsAdaptable(rtl::TComponent* Component);
  void ClearItems();
  void RemoveDeadItems();
  // The class list of the given index the handlers are chosen from.
  rtl::TStringList* ThirdList(int Index) const;
  TsSkinManager* SkinManager() const;
  // True while the adapter frees its items.
  bool ReleasingAll() const { return FReleasing; }
  // Adapts Owner itself (when adaptable) and walks its children.
  void AdaptControl(forms::TWinControl* Owner);
  // The walk of Owner's children asked for because a child window of it was just made. The first ask holds Owner
  // and posts one command to the form; the asks that come before the form handles it add nothing: a control given
  // many children in one go is walked once, after the last, not once a child (each walk goes through every child).
  void AdaptAfterChildMade(forms::TWinControl* Owner);
  // Runs the held walks now, in the order asked: the form painted or printed before the posted command is handled
  // must find the children adapted. A control whose window was destroyed meanwhile is let go unwalked, and without an active skin all are.
  // Posted: run for the command posted, which is then no longer on its way.
  void AdaptHeld(bool Posted = false);
  bool HoldsWalks() const { return !FHeld.empty(); }

  bool bFlag = false;
  rtl::TObject* CtrlClass = nullptr;
  String DefaultSection;
  std::vector<TacAdapterItem*> Items;
  std::vector<TacGraphItem*> GraphItems;
  TsSkinProvider* Provider = nullptr;

 private:
  // The provider's events; false when one of them vetoes. Params carries the section in and out.
  bool AskEvents(rtl::TObject* Item, TacSkinParams& Params);
  // The walk of AddAllItems: adapts the children of OwnerCtrl and, depth first, those of every windowed child with a
  // window and a parent.
  void WalkChildren(forms::TWinControl* OwnerCtrl);
  bool FReleasing = false;
  // The held walks: each control with its window as it was asked for. The window, whose handle is never reused,
  // tells whether the control still lives: its control may be freed while it is held.
  struct THeldWalk {
    forms::TWinControl* Ctrl;
    win::HWND Wnd;
  };
  std::vector<THeldWalk> FHeld;
  std::unordered_set<win::HWND> FHeldWnds;
  // The form's window the command that runs the held walks was posted to, while it is on its way.
  win::HWND FPostedTo = nullptr;
};

// The provider's handling of the library command for its adapter: command 25 adapts the control in LParam (or
// walks the form when LParam is nil), holds the walk when a child of the control was just made, runs the held walks
// when they are due, and is answered; the removal of the skin lets every handler go and frees
// the adapter; a new skin makes the adapter (when missing) and walks the form again. False: the provider goes on
// with the message.
bool AdapterCommand(TsSkinProvider* Provider, forms::TMessage& Message);
// Makes the provider's adapter when it has none and walks the form.
void AdaptFormControls(TsSkinProvider* Provider);

}  // namespace skin
