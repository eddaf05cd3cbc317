#pragma once
// The class library's lists: TListBox and TCheckListBox over the platform's "ListBox" window, TComboBox over
// "ComboBox". Items live in the window (the Items strings send LB_/CB_ messages) and survive a recreated window.
// OnClick of a list box comes from LBN_SELCHANGE, so it fires for the user's choices; ItemIndex set from code
// does not fire it, as on the platform.
#include <memory>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/stdctl.h"

namespace forms {

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

// Items of a list window: each operation is one window message (LB_ or CB_ as `Msgs` says).
class TListWindowStrings : public rtl::TStrings {
 public:
  struct Msgs {
    win::UINT add, insert, remove, reset, count, text, textLen, getData, setData, getCur, setCur;
  };
  TListWindowStrings(TWinControl* Owner, const Msgs& M) : owner_(Owner), m_(M) {}
  int Add(const String& S) override;
  int Count() const override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const String& S) override;

 protected:
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  // BeginUpdate/EndUpdate: the window stops and resumes drawing.
  void SetUpdateState(bool Updating) override;
  win::LRESULT Send(win::UINT Msg, win::WPARAM W = 0, win::LPARAM L = 0) const;
  void Check(int Index) const;

  TWinControl* owner_;
  Msgs m_;
};

// The items and their data kept across a destroyed window (RecreateWnd).
struct SavedListItems {
  std::vector<String> texts;
  std::vector<win::ULONG_PTR> data;
  int index = -1;
};

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  rtl::TStrings* Items() const { return items_; }
  void SetItems(rtl::TStrings* Value) { items_->Assign(Value); }
  int Count() const { return items_->Count(); }
  int ItemIndex();
  void SetItemIndex(int Value);
  bool Selected(int Index);
  void SetSelected(int Index, bool Value);
  int SelCount();
  bool MultiSelect() const { return multi_select_; }
  void SetMultiSelect(bool Value);
  bool ExtendedSelect() const { return extended_select_; }
  void SetExtendedSelect(bool Value);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle Value);
  int ItemHeight();
  void SetItemHeight(int Value);
  int TopIndex();
  void SetTopIndex(int Value);
  // Columns > 0: the items flow into that many columns across the width, scrolled sideways.
  int Columns() const { return columns_; }
  void SetColumns(int Value);
  bool IntegralHeight() const { return integral_height_; }
  void SetIntegralHeight(bool Value);
  TBorderStyle BorderStyle() const { return BorderStyleOfControl(); }
  void SetBorderStyle(TBorderStyle Value);
  TRect ItemRect(int Index);
  // The item at a client point; -1 when `Existing` and the point is past the last item.
  int ItemAtPos(TPoint Pos, bool Existing);
  void Clear() { items_->Clear(); }
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();

  TCanvas* Canvas() const { return canvas_; }
  TDrawItemEvent OnDrawItem;
  // The height of each new item of an lbOwnerDrawVariable list (starting from ItemHeight).
  TMeasureItemEvent OnMeasureItem;
  // The user's object behind an item's data.
  TObject* ItemObjectOf(win::ULONG_PTR Data) const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  // Paints an owner-drawn item: OnDrawItem, or the text on the canvas.
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  // The item data the window keeps for the user's objects (the check list keeps its own record there).
  virtual TObject* ItemObject(win::ULONG_PTR Data) const { return reinterpret_cast<TObject*>(Data); }

  rtl::TStrings* items_;

 private:
  TCanvas* canvas_;
  std::unique_ptr<SavedListItems> saved_;
  bool multi_select_ = false, extended_select_ = true, sorted_ = false, integral_height_ = false;
  TListBoxStyle style_ = TListBoxStyle::lbStandard;
  int item_height_ = 16;
  int columns_ = 0;
};

class TListBox : public TCustomListBox {
 public:
  using TCustomListBox::TCustomListBox;
};

// ---- check-list box -------------------------------------------------------------------------------------------------
enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckListBox : public TCustomListBox {
 public:
  explicit TCheckListBox(TComponent* AOwner);
  ~TCheckListBox() override;

  bool Checked(int Index);
  void SetChecked(int Index, bool Value);
  TCheckBoxState State(int Index);
  void SetState(int Index, TCheckBoxState Value);
  bool ItemEnabled(int Index);
  void SetItemEnabled(int Index, bool Value);
  bool Header(int Index);
  void SetHeader(int Index, bool Value);
  bool AllowGrayed() const { return allow_grayed_; }
  void SetAllowGrayed(bool Value) { allow_grayed_ = Value; }
  void CheckAll(TCheckBoxState AState, bool AllowGrayed = true, bool AllowDisabled = true);

  TNotifyEvent OnClickCheck;

 protected:
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void KeyPress(Char& Key) override;
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  TObject* ItemObject(win::ULONG_PTR Data) const override;

 private:
  struct ItemState {
    TObject* object = nullptr;
    TCheckBoxState state = TCheckBoxState::cbUnchecked;
    bool enabled = true;
    bool header = false;
  };
  ItemState* StateOf(int Index, bool create);
  void Toggle(int Index);
  int CheckWidth() const;

  std::vector<std::unique_ptr<ItemState>> states_;
  bool allow_grayed_ = false;
};

// ---- combo box ------------------------------------------------------------------------------------------------------
enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  rtl::TStrings* Items() const { return items_; }
  void SetItems(rtl::TStrings* Value) { items_->Assign(Value); }
  int ItemIndex();
  void SetItemIndex(int Value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle Value);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  int DropDownCount() const { return drop_down_count_; }
  void SetDropDownCount(int Value) { drop_down_count_ = std::max(Value, 1); }
  bool DroppedDown();
  void SetDroppedDown(bool Value);
  int ItemHeight();
  void SetItemHeight(int Value);
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int Value);
  // Typing in the edit completes the text from the first item that starts with it.
  bool AutoComplete() const { return auto_complete_; }
  void SetAutoComplete(bool Value) { auto_complete_ = Value; }
  int SelStart();
  void SetSelStart(int Value);
  int SelLength();
  void SetSelLength(int Value);
  void SelectAll();
  void Clear();
  // The window of the edit part (csDropDown, csSimple) and of the list.
  win::HWND EditHandle();
  win::HWND ListHandle();

  TCanvas* Canvas() const { return canvas_; }
  TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;
  TDrawItemEvent OnDrawItem;
  // The height of each new item of a csOwnerDrawVariable list (starting from ItemHeight).
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& Message) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  void KeyPress(Char& Key) override;
  // Every message of the edit part (csDropDown, csSimple) before the edit handles it; ComboProc is the edit's own
  // procedure. By default the keys reach the combo box's key events (OnKeyDown, OnKeyPress) first.
  virtual void ComboWndProc(TMessage& Message, win::HWND ComboWnd, win::WNDPROC ComboProc);

  rtl::TStrings* items_;

 private:
  static win::LRESULT EditKeys(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
  TCanvas* canvas_;
  std::unique_ptr<SavedListItems> saved_;
  TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
  bool sorted_ = false;
  int drop_down_count_ = 8;
  int item_height_ = 16;
  int max_length_ = 0;
  bool auto_complete_ = true;
};

class TComboBox : public TCustomComboBox {
 public:
  using TCustomComboBox::TCustomComboBox;
};

}  // namespace forms
