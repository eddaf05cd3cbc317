#pragma once
// The control adapter of a skinned form: walks the form's components and controls and puts a window handler in
// front of every plain control whose class name stands in one of the class lists (the provider's own lists when
// it has any, else the skin manager's), gives plain labels the skin's text colour, hooks plain speed buttons
// through graphic items, gives frames their frame adapter and embedded forms a provider of their own. Controls that
// skin themselves, controls tagged to be left alone and controls the provider's events veto stay as they are.
#include <functional>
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
};

// The provider's handling of the library command for its adapter: command 25 adapts the control in LParam (or
// walks the form when LParam is nil) and is answered; the removal of the skin lets every handler go and frees
// the adapter; a new skin makes the adapter (when missing) and walks the form again. False: the provider goes on
// with the message.
bool AdapterCommand(TsSkinProvider* Provider, forms::TMessage& Message);
// Makes the provider's adapter when it has none and walks the form.
void AdaptFormControls(TsSkinProvider* Provider);
// Runs Work with the adaptation of Owner's children held: a skinned container asks its form's provider to adapt its
// children (command 25) as each child window is made, and each time the adapter walks all of them. Asked for while
// Work runs, the adaptation waits and runs once after it: a container given many children in one go is walked once,
// not once a child. When Work raises, the exception goes on and nothing more is adapted.
void AdaptChildrenAfter(forms::TWinControl* Owner, const std::function<void()>& Work);

}  // namespace skin
