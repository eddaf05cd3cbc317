#pragma once
// The skinned check-list box: a skinned list box whose items carry a three-state check glyph and may be headers
// (a coloured band without a check) or disabled. The state of an item lives in a small wrapper object kept as the
// list window's item data; the application's own item data lives inside the wrapper. Items that never got a
// non-default state have no wrapper.
#include <functional>
#include <vector>

#include "skin/controls/sListBox.h"

namespace skin {

using forms::TCheckBoxState;

class TsCheckListBoxDataWrapper : public rtl::TObject {
 public:
  bool Checked() const { return FState == TCheckBoxState::cbChecked; }
  void SetChecked(bool Value) { FState = Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked; }
  static TCheckBoxState GetDefaultState() { return TCheckBoxState::cbUnchecked; }

  bool FHeader = false;
  bool FDisabled = false;
  win::ULONG_PTR FData = 0;  // the application's item data
  TCheckBoxState FState = TCheckBoxState::cbUnchecked;
};

using TCheckChanging =
    std::function<void(const rtl::TObject* Sender, int AItemIndex, TCheckBoxState ANewState, bool& ChangingAllowed)>;

class TsCheckListBox : public TsListBox {
 public:
  explicit TsCheckListBox(rtl::TComponent* AOwner);
  ~TsCheckListBox() override;

  bool Checked(int Index);
  void SetChecked(int Index, bool Value);
  TCheckBoxState State(int Index);
  void SetState(int Index, TCheckBoxState Value);
  bool ItemEnabled(int Index);
  void SetItemEnabled(int Index, bool Value);
  bool Header(int Index);
  void SetHeader(int Index, bool Value);
  // The application's data of an item.
  win::ULONG_PTR GetItemData(int Index);
  void SetItemData(int Index, win::ULONG_PTR Data);

  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  bool DblClickToggle() const { return FDblClickToggle; }
  void SetDblClickToggle(bool Value) { FDblClickToggle = Value; }
  TColor HeaderColor() const { return FHeaderColor; }
  void SetHeaderColor(TColor Value);
  TColor HeaderBackgroundColor() const { return FHeaderBackgroundColor; }
  void SetHeaderBackgroundColor(TColor Value);
  const String& HeaderSkin() const { return FHeaderSkin; }
  void SetHeaderSkin(const String& Value);

  // Width of the check column: the small check glyph of the skin, or the standard one.
  int CheckWidth();
  // Moves the item to its next check state (unless disabled or out of range), asking OnCheckChanging first.
  void ToggleClickCheck(int Index);
  // How many wrappers the list owns.
  int WrapperCount() const { return static_cast<int>(FWrapperList.size()); }

  forms::TNotifyEvent OnClickCheck;
  TCheckChanging OnCheckChanging;

 protected:
  virtual void ClickCheck();
  void DrawItem(int Index, TRect Rect, forms::TOwnerDrawState State) override;
  void KeyPress(rtl::Char& Key) override;
  void KeyDown(win::WORD& Key, forms::TShiftState Shift) override;
  void Dispatch(forms::TMessage& Message) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  TsCheckListBoxDataWrapper* GetWrapper(int Index);
  bool HaveWrapper(int Index) { return GetWrapper(Index) != nullptr; }
  TsCheckListBoxDataWrapper* CreateWrapper(int Index);
  TsCheckListBoxDataWrapper* GetOrCreateWrapper(int Index);
  bool IsWrapper(win::ULONG_PTR Data) const;
  void FreeWrapper(win::ULONG_PTR Data);
  win::ULONG_PTR InternalGetItemData(int Index);
  void InternalSetItemData(int Index, win::ULONG_PTR Data);
  void InvalidateCheck(int Index);
  int NextEnabledItem(bool Forward);
  void DrawHeader(int Index, const TRect& Rect, forms::TOwnerDrawState State);
  void DrawCheck(int Index, const TRect& Rect);
  void ToggleAt(win::LPARAM Pos, bool Anywhere);

  TColor FHeaderColor = forms::clInfoText;
  TColor FHeaderBackgroundColor = forms::clInfoBk;
  std::vector<TsCheckListBoxDataWrapper*> FWrapperList;
  bool FAllowGrayed = false;
  String FHeaderSkin;
  bool FDblClickToggle = false;
  // Item-data messages reach the window itself (the wrappers), not the application's data.
  int FRawData = 0;
};

}  // namespace skin
