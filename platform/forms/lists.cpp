#include "platform/forms/lists.h"

#include <map>

#include "platform/forms/editbuf.h"
#include "platform/forms/stdpaint.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/menu.h"

namespace forms {

// ---- TListWindowStrings --------------------------------------------------------------------------------------------

win::LRESULT TListWindowStrings::Send(win::UINT Msg, win::WPARAM W, win::LPARAM L) const {
  return win::SendMessageW(owner_->Handle(), Msg, W, L);
}

void TListWindowStrings::Check(int Index) const {
  if (Index < 0 || Index >= Count()) Error(rtl::kListIndexError, Index);
}

int TListWindowStrings::Count() const { return static_cast<int>(Send(m_.count)); }

String TListWindowStrings::Get(int Index) const {
  Check(Index);
  const auto len = Send(m_.textLen, static_cast<win::WPARAM>(Index));
  String s(static_cast<std::size_t>(std::max<win::LRESULT>(len, 0)) + 1, u'\0');
  const auto got = Send(m_.text, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(std::max<win::LRESULT>(got, 0)));
  return s;
}

int TListWindowStrings::Add(const String& S) {
  const auto i = Send(m_.add, 0, reinterpret_cast<win::LPARAM>(S.c_str()));
  if (i < 0) Error(u"Недостаточно места для элемента списка (%d)", Count());
  return static_cast<int>(i);
}

void TListWindowStrings::Insert(int Index, const String& S) {
  if (Send(m_.insert, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(S.c_str())) < 0)
    Error(rtl::kListIndexError, Index);
}

void TListWindowStrings::Delete(int Index) {
  Check(Index);
  Send(m_.remove, static_cast<win::WPARAM>(Index));
}

void TListWindowStrings::Clear() { Send(m_.reset); }

void TListWindowStrings::Put(int Index, const String& S) {
  // The item keeps its data; a selected item stays selected.
  Check(Index);
  const auto data = Send(m_.getData, static_cast<win::WPARAM>(Index));
  const bool selected = Send(m_.getCur) == Index;
  Delete(Index);
  Insert(Index, S);
  Send(m_.setData, static_cast<win::WPARAM>(Index), data);
  if (selected) Send(m_.setCur, static_cast<win::WPARAM>(Index));
}

TObject* TListWindowStrings::GetObject(int Index) const {
  Check(Index);
  const auto data = static_cast<win::ULONG_PTR>(Send(m_.getData, static_cast<win::WPARAM>(Index)));
  if (auto* list = dynamic_cast<TCustomListBox*>(owner_)) return list->ItemObjectOf(data);
  return reinterpret_cast<TObject*>(data);
}

void TListWindowStrings::PutObject(int Index, TObject* AObject) {
  Check(Index);
  Send(m_.setData, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(AObject));
}

void TListWindowStrings::SetUpdateState(bool Updating) {
  if (!owner_->HandleAllocated()) return;
  Send(win::WM_SETREDRAW, !Updating);
  if (!Updating) owner_->Invalidate();
}

namespace {

constexpr TListWindowStrings::Msgs kComboMsgs{CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
                                              CB_GETCOUNT,    CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETITEMDATA,
                                              CB_SETITEMDATA, CB_GETCURSEL,    CB_SETCURSEL};
constexpr TListWindowStrings::Msgs kListMsgs{LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                             LB_GETCOUNT,    LB_GETTEXT,      LB_GETTEXTLEN,   LB_GETITEMDATA,
                                             LB_SETITEMDATA, LB_GETCURSEL,    LB_SETCURSEL};

std::unique_ptr<SavedListItems> SaveItems(TWinControl* c, rtl::TStrings* items, win::UINT getData, win::UINT getCur) {
  auto saved = std::make_unique<SavedListItems>();
  for (int i = 0; i < items->Count(); ++i) {
    saved->texts.push_back(items->Strings(i));
    saved->data.push_back(static_cast<win::ULONG_PTR>(c->Perform(getData, static_cast<win::WPARAM>(i))));
  }
  saved->index = static_cast<int>(c->Perform(getCur));
  return saved;
}

void RestoreItems(TWinControl* c, const SavedListItems& saved, win::UINT add, win::UINT setData, win::UINT setCur) {
  for (std::size_t i = 0; i < saved.texts.size(); ++i) {
    const auto at = c->Perform(add, 0, reinterpret_cast<win::LPARAM>(saved.texts[i].c_str()));
    c->Perform(setData, static_cast<win::WPARAM>(at), static_cast<win::LPARAM>(saved.data[i]));
  }
  if (saved.index >= 0) c->Perform(setCur, static_cast<win::WPARAM>(saved.index));
}

// The DRAWITEMSTRUCT of an owner-drawn list item, painted through the control's canvas.
template <class Draw>
void PaintOwnerDrawn(TCanvas* canvas, win::LPARAM lp, Draw draw) {
  const auto& dis = *reinterpret_cast<const win::DRAWITEMSTRUCT*>(lp);
  const TOwnerDrawState state = OwnerDrawState(dis.itemState);
  CanvasOnDC lease(canvas, dis.hDC);
  if (state.Contains(TOwnerDrawStateFlag::odSelected)) canvas->Brush()->SetColor(clHighlight);
  const TRect r = dis.rcItem;
  if (static_cast<int>(dis.itemID) >= 0)
    draw(static_cast<int>(dis.itemID), r, state);
  else
    canvas->FillRect(r);
  if (state.Contains(TOwnerDrawStateFlag::odFocused)) win::DrawFocusRect(dis.hDC, &r);
}

// The default drawing of an owner-drawn item of a list or combo box: the control's font (highlighted when
// selected) and colour, then OnDrawItem or the item's text.
void DrawListItem(TWinControl* control, TCanvas* canvas, rtl::TStrings* items, const TDrawItemEvent& onDraw, int index,
                  TRect rect, TOwnerDrawState state) {
  canvas->Font()->Assign(control->Font());
  if (state.Contains(TOwnerDrawStateFlag::odSelected))
    canvas->Font()->SetColor(clHighlightText);
  else
    canvas->Brush()->SetColor(control->Color());
  if (onDraw) {
    onDraw(control, index, rect, state);
    return;
  }
  canvas->FillRect(rect);
  if (index >= 0 && index < items->Count()) canvas->TextOut(rect.left + 2, rect.top, items->Strings(index));
}

// Answers a reflected WM_MEASUREITEM: the item's height as `measure` sets it, starting from `height`.
template <class Measure>
void AnswerMeasureItem(win::LPARAM lp, int height, Measure measure) {
  auto* mi = reinterpret_cast<win::MEASUREITEMSTRUCT*>(lp);
  measure(static_cast<int>(mi->itemID), height);
  mi->itemHeight = static_cast<win::UINT>(std::max(height, 1));
}

}  // namespace

// ---- TCustomListBox ------------------------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(new TListWindowStrings(this, kListMsgs)), canvas_(new TCanvas) {
  SetControlStyle(TControlStyle{TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks});
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyleOfControl(TBorderStyle::bsSingle);
}

TCustomListBox::~TCustomListBox() {
  delete items_;
  delete canvas_;
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"LISTBOX");
  Params.Style |= LBS_NOTIFY | LBS_HASSTRINGS | (columns_ > 0 ? LBS_MULTICOLUMN | win::WS_HSCROLL : win::WS_VSCROLL);
  if (multi_select_) Params.Style |= extended_select_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (sorted_) Params.Style |= LBS_SORT;
  if (!integral_height_) Params.Style |= LBS_NOINTEGRALHEIGHT;
  if (style_ == TListBoxStyle::lbOwnerDrawFixed || style_ == TListBoxStyle::lbVirtualOwnerDraw)
    Params.Style |= LBS_OWNERDRAWFIXED;
  if (style_ == TListBoxStyle::lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
  if (BorderStyle() == TBorderStyle::bsSingle) Params.ExStyle |= win::WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (columns_ > 0) Perform(LB_SETCOLUMNWIDTH, static_cast<win::WPARAM>(std::max(ClientWidth() / columns_, 1)));
  if (style_ != TListBoxStyle::lbStandard) Perform(LB_SETITEMHEIGHT, 0, item_height_);
  if (saved_) {
    RestoreItems(this, *saved_, LB_ADDSTRING, LB_SETITEMDATA, multi_select_ ? LB_SETCARETINDEX : LB_SETCURSEL);
    saved_.reset();
  }
}

void TCustomListBox::DestroyWnd() {
  if (HandleAllocated() && items_->Count() > 0)
    saved_ = SaveItems(this, items_, LB_GETITEMDATA, multi_select_ ? LB_GETCARETINDEX : LB_GETCURSEL);
  TWinControl::DestroyWnd();
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      switch (win::HIWORD(m.WParam)) {
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
      }
      return;
    case CN_DRAWITEM:
      PaintOwnerDrawn(canvas_, m.LParam, [&](int i, TRect r, TOwnerDrawState s) { DrawItem(i, r, s); });
      m.Result = 1;
      return;
    case CN_CTLCOLORLISTBOX: m.Result = stdpaint::ControlColors(this, m.WParam); return;
    case CN_MEASUREITEM:
      AnswerMeasureItem(m.LParam, item_height_, [&](int i, int& h) { MeasureItem(i, h); });
      m.Result = 1;
      return;
    case CM_COLORCHANGED: Brush()->SetColor(Color()); break;
    case win::WM_SIZE:
      TWinControl::Dispatch(m);
      if (columns_ > 0) Perform(LB_SETCOLUMNWIDTH, static_cast<win::WPARAM>(std::max(ClientWidth() / columns_, 1)));
      return;
  }
  TWinControl::Dispatch(m);
}

void TCustomListBox::SetColumns(int Value) {
  Value = std::max(Value, 0);
  if (columns_ == Value) return;
  const bool restyle = (columns_ > 0) != (Value > 0);
  columns_ = Value;
  if (!HandleAllocated()) return;
  if (restyle)
    RecreateWnd();
  else
    Perform(LB_SETCOLUMNWIDTH, static_cast<win::WPARAM>(std::max(ClientWidth() / columns_, 1)));
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  DrawListItem(this, canvas_, items_, OnDrawItem, Index, Rect, State);
}

int TCustomListBox::ItemIndex() { return static_cast<int>(Perform(multi_select_ ? LB_GETCARETINDEX : LB_GETCURSEL)); }

void TCustomListBox::SetItemIndex(int Value) {
  if (ItemIndex() == Value) return;
  if (multi_select_)
    Perform(LB_SETCARETINDEX, static_cast<win::WPARAM>(Value));
  else
    Perform(LB_SETCURSEL, static_cast<win::WPARAM>(Value));
}

bool TCustomListBox::Selected(int Index) {
  const auto r = Perform(LB_GETSEL, static_cast<win::WPARAM>(Index));
  if (r < 0) rtl::TList::Error(rtl::kListIndexError, Index);
  return r != 0;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
  if (Index < 0 || Index >= Count()) rtl::TList::Error(rtl::kListIndexError, Index);
  if (multi_select_)
    Perform(LB_SETSEL, Value, Index);
  else if (Value)
    SetItemIndex(Index);
  else if (ItemIndex() == Index)
    SetItemIndex(-1);
}

int TCustomListBox::SelCount() { return multi_select_ ? static_cast<int>(Perform(LB_GETSELCOUNT)) : -1; }

void TCustomListBox::ClearSelection() {
  if (multi_select_)
    Perform(LB_SETSEL, 0, -1);
  else
    SetItemIndex(-1);
}

void TCustomListBox::SelectAll() {
  if (multi_select_) Perform(LB_SETSEL, 1, -1);
}

void TCustomListBox::DeleteSelected() {
  for (int i = Count() - 1; i >= 0; --i)
    if (Selected(i)) items_->Delete(i);
}

void TCustomListBox::SetMultiSelect(bool Value) { SetAndRecreate(multi_select_, Value); }

void TCustomListBox::SetExtendedSelect(bool Value) { SetAndRecreate(extended_select_, Value); }

void TCustomListBox::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  sorted_ = Value;
  if (!HandleAllocated()) return;
  // The window sorts only what is added; the items go in again, in order.
  RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) { SetAndRecreate(style_, Value); }

void TCustomListBox::SetIntegralHeight(bool Value) { SetAndRecreate(integral_height_, Value); }

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (BorderStyle() == Value) return;
  SetBorderStyleOfControl(Value);
  if (HandleAllocated()) RecreateWnd();
}

int TCustomListBox::ItemHeight() {
  return HandleAllocated() && style_ == TListBoxStyle::lbStandard ? static_cast<int>(Perform(LB_GETITEMHEIGHT))
                                                                  : item_height_;
}

void TCustomListBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  item_height_ = Value;
  // A variable list keeps the heights its items were measured with; new items start from this one.
  if (HandleAllocated() && style_ != TListBoxStyle::lbStandard && style_ != TListBoxStyle::lbOwnerDrawVariable)
    Perform(LB_SETITEMHEIGHT, 0, Value);
}

int TCustomListBox::TopIndex() { return static_cast<int>(Perform(LB_GETTOPINDEX)); }
void TCustomListBox::SetTopIndex(int Value) { Perform(LB_SETTOPINDEX, static_cast<win::WPARAM>(Value)); }

TRect TCustomListBox::ItemRect(int Index) {
  win::RECT r{};
  Perform(LB_GETITEMRECT, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(&r));
  return r;
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
  const auto r = static_cast<win::DWORD>(
      Perform(LB_ITEMFROMPOINT, 0, win::MAKELPARAM(static_cast<win::WORD>(Pos.x), static_cast<win::WORD>(Pos.y))));
  const int i = win::LOWORD(r);
  if (win::HIWORD(r) == 0) return i;
  if (Existing) return -1;
  return Count() == 0 ? 0 : i + (Pos.y >= ItemRect(i).bottom ? 1 : 0);
}

TObject* TCustomListBox::ItemObjectOf(win::ULONG_PTR Data) const { return ItemObject(Data); }

// ---- TCheckListBox -------------------------------------------------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) { SetStyle(TListBoxStyle::lbOwnerDrawFixed); }

TCheckListBox::~TCheckListBox() = default;

void TCheckListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  // Items are at least as tall as the check box.
  if (ItemHeight() < CheckWidth() + 2) SetItemHeight(CheckWidth() + 2);
}

// The platform's check box, as large as the desktop's density makes it.
int TCheckListBox::CheckWidth() const { return win::GetSystemMetrics(win::SM_CXMENUCHECK); }

TCheckListBox::ItemState* TCheckListBox::StateOf(int Index, bool create) {
  if (Index < 0 || Index >= Count()) rtl::TList::Error(rtl::kListIndexError, Index);
  const auto data = static_cast<win::ULONG_PTR>(Perform(LB_GETITEMDATA, static_cast<win::WPARAM>(Index)));
  for (const auto& s : states_)
    if (reinterpret_cast<win::ULONG_PTR>(s.get()) == data) return s.get();
  if (!create) return nullptr;
  // The item's data moves into the record: what was stored there is the user's object.
  states_.push_back(std::make_unique<ItemState>());
  ItemState* s = states_.back().get();
  s->object = reinterpret_cast<TObject*>(data);
  Perform(LB_SETITEMDATA, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(s));
  return s;
}

TObject* TCheckListBox::ItemObject(win::ULONG_PTR Data) const {
  for (const auto& s : states_)
    if (reinterpret_cast<win::ULONG_PTR>(s.get()) == Data) return s->object;
  return reinterpret_cast<TObject*>(Data);
}

bool TCheckListBox::Checked(int Index) { return State(Index) == TCheckBoxState::cbChecked; }

void TCheckListBox::SetChecked(int Index, bool Value) {
  SetState(Index, Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

TCheckBoxState TCheckListBox::State(int Index) {
  const ItemState* s = StateOf(Index, false);
  return s ? s->state : TCheckBoxState::cbUnchecked;
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value) {
  ItemState* s = StateOf(Index, true);
  if (s->state == Value) return;
  s->state = Value;
  const TRect r = ItemRect(Index);
  if (HandleAllocated()) win::InvalidateRect(Handle(), &r, win::FALSE);
}

bool TCheckListBox::ItemEnabled(int Index) {
  const ItemState* s = StateOf(Index, false);
  return !s || s->enabled;
}

void TCheckListBox::SetItemEnabled(int Index, bool Value) {
  StateOf(Index, true)->enabled = Value;
  Invalidate();
}

bool TCheckListBox::Header(int Index) {
  const ItemState* s = StateOf(Index, false);
  return s && s->header;
}

void TCheckListBox::SetHeader(int Index, bool Value) {
  StateOf(Index, true)->header = Value;
  Invalidate();
}

void TCheckListBox::CheckAll(TCheckBoxState AState, bool AllowGrayed, bool AllowDisabled) {
  for (int i = 0; i < Count(); ++i) {
    if (Header(i) || (!AllowDisabled && !ItemEnabled(i))) continue;
    if (!AllowGrayed && State(i) == TCheckBoxState::cbGrayed) continue;
    SetState(i, AState);
  }
}

void TCheckListBox::Toggle(int Index) {
  if (Header(Index) || !ItemEnabled(Index)) return;
  TCheckBoxState next = TCheckBoxState::cbChecked;
  switch (State(Index)) {
    case TCheckBoxState::cbUnchecked: next = TCheckBoxState::cbChecked; break;
    case TCheckBoxState::cbChecked:
      next = allow_grayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked;
      break;
    case TCheckBoxState::cbGrayed: next = TCheckBoxState::cbUnchecked; break;
  }
  SetState(Index, next);
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::Dispatch(TMessage& m) {
  if (m.Msg == win::WM_LBUTTONDOWN || m.Msg == win::WM_LBUTTONDBLCLK) {
    // A click on the check column toggles the box of that item.
    const TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
    const int i = ItemAtPos(p, true);
    TCustomListBox::Dispatch(m);
    if (i >= 0 && p.x < CheckWidth() + 4) Toggle(i);
    return;
  }
  TCustomListBox::Dispatch(m);
}

void TCheckListBox::KeyPress(Char& Key) {
  TCustomListBox::KeyPress(Key);
  if (Key == u' ' && ItemIndex() >= 0) {
    Toggle(ItemIndex());
    Key = 0;
  }
}

void TCheckListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  const bool header = Header(Index), enabled = ItemEnabled(Index) && Enabled();
  const TRect box{Rect.left + 1, Rect.top + (Rect.bottom - Rect.top - CheckWidth()) / 2, Rect.left + 1 + CheckWidth(),
                  Rect.top + (Rect.bottom - Rect.top - CheckWidth()) / 2 + CheckWidth()};
  // The check column keeps the list's colour; the text part shows the selection.
  Canvas()->Brush()->SetColor(header ? clInfoBk : Color());
  Canvas()->FillRect(TRect{Rect.left, Rect.top, box.right + 2, Rect.bottom});
  if (!header) {
    win::UINT flags = win::DFCS_BUTTONCHECK;
    if (this->State(Index) == TCheckBoxState::cbChecked) flags |= win::DFCS_CHECKED;
    if (this->State(Index) == TCheckBoxState::cbGrayed) flags = win::DFCS_BUTTON3STATE | win::DFCS_CHECKED;
    if (!enabled) flags |= win::DFCS_INACTIVE;
    win::RECT b = box;
    win::DrawFrameControl(Canvas()->Handle(), &b, win::DFC_BUTTON, flags);
  }
  TRect text = Rect;
  text.left = box.right + 2;
  Canvas()->Font()->Assign(Font());
  if (State.Contains(TOwnerDrawStateFlag::odSelected) && !header) {
    Canvas()->Brush()->SetColor(clHighlight);
    Canvas()->Font()->SetColor(clHighlightText);
  } else {
    Canvas()->Brush()->SetColor(header ? clInfoBk : Color());
    if (!enabled) Canvas()->Font()->SetColor(clGrayText);
  }
  if (OnDrawItem) {
    OnDrawItem(this, Index, text, State);
    return;
  }
  Canvas()->FillRect(text);
  if (Index < items_->Count()) Canvas()->TextOut(text.left + 2, text.top, items_->Strings(Index));
}

// ---- TCustomComboBox -----------------------------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(new TListWindowStrings(this, kComboMsgs)), canvas_(new TCanvas) {
  SetControlStyle(TControlStyle{TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks,
                                TControlStyleFlag::csFixedHeight});
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomComboBox::~TCustomComboBox() {
  delete items_;
  delete canvas_;
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"COMBOBOX");
  Params.Style |= win::WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  switch (style_) {
    case TComboBoxStyle::csDropDown: Params.Style |= CBS_DROPDOWN; break;
    case TComboBoxStyle::csSimple: Params.Style |= CBS_SIMPLE; break;
    case TComboBoxStyle::csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    case TComboBoxStyle::csOwnerDrawFixed: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case TComboBoxStyle::csOwnerDrawVariable: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
  if (sorted_) Params.Style |= CBS_SORT;
}

namespace {
// The edit part of a combo box: its keys reach the combo box's key events first (OnKeyDown, OnKeyPress).
std::map<win::HWND, win::WNDPROC>& EditChain() {
  static auto* m = new std::map<win::HWND, win::WNDPROC>;
  return *m;
}
}  // namespace

win::LRESULT TCustomComboBox::EditKeys(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  const auto it = EditChain().find(hwnd);
  if (it == EditChain().end()) return 0;
  const win::WNDPROC next = it->second;
  if (msg == win::WM_NCDESTROY) EditChain().erase(hwnd);
  if (auto* combo = dynamic_cast<TCustomComboBox*>(FindControl(win::GetParent(hwnd)))) {
    TMessage m{msg, wp, lp, 0};
    combo->ComboWndProc(m, hwnd, next);
    return m.Result;
  }
  return win::CallWindowProcW(next, hwnd, msg, wp, lp);
}

void TCustomComboBox::ComboWndProc(TMessage& Message, win::HWND ComboWnd, win::WNDPROC ComboProc) {
  const win::UINT msg = Message.Msg;
  const bool eaten = (msg == win::WM_KEYDOWN && DoKeyDown(Message)) || (msg == win::WM_KEYUP && DoKeyUp(Message)) ||
                     (msg == win::WM_CHAR && DoKeyPress(Message));
  if (eaten) {
    Message.Result = 0;
    return;
  }
  Message.Result = win::CallWindowProcW(ComboProc, ComboWnd, msg, Message.WParam, Message.LParam);
}

void TCustomComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  Perform(CB_SETMINVISIBLE, static_cast<win::WPARAM>(drop_down_count_));
  Perform(CB_LIMITTEXT, static_cast<win::WPARAM>(max_length_));
  if (style_ == TComboBoxStyle::csOwnerDrawFixed || style_ == TComboBoxStyle::csOwnerDrawVariable) {
    Perform(CB_SETITEMHEIGHT, static_cast<win::WPARAM>(-1), item_height_);
    Perform(CB_SETITEMHEIGHT, 0, item_height_);
  }
  if (win::HWND edit = EditHandle()) {
    EditChain()[edit] = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtrW(edit, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&EditKeys)));
  }
  if (saved_) {
    RestoreItems(this, *saved_, CB_ADDSTRING, CB_SETITEMDATA, CB_SETCURSEL);
    saved_.reset();
  }
}

void TCustomComboBox::DestroyWnd() {
  if (HandleAllocated() && items_->Count() > 0) saved_ = SaveItems(this, items_, CB_GETITEMDATA, CB_GETCURSEL);
  TWinControl::DestroyWnd();
}

void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      switch (win::HIWORD(m.WParam)) {
        case CBN_SELCHANGE:
          Click();
          Select();
          break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
      }
      return;
    case CN_DRAWITEM:
      PaintOwnerDrawn(canvas_, m.LParam, [&](int i, TRect r, TOwnerDrawState s) { DrawItem(i, r, s); });
      m.Result = 1;
      return;
    case CN_MEASUREITEM:
      AnswerMeasureItem(m.LParam, item_height_, [&](int i, int& h) { MeasureItem(i, h); });
      m.Result = 1;
      return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSTATIC: m.Result = stdpaint::ControlColors(this, m.WParam); return;
    case CM_COLORCHANGED: Brush()->SetColor(Color()); break;
  }
  TWinControl::Dispatch(m);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  DrawListItem(this, canvas_, items_, OnDrawItem, Index, Rect, State);
}

void TCustomComboBox::KeyPress(Char& Key) {
  TWinControl::KeyPress(Key);
  if (!auto_complete_ || style_ != TComboBoxStyle::csDropDown || Key < 0x20 || !HandleAllocated()) return;
  // The text as it would be with the key typed over the selection, completed from the first matching item.
  const String text = Text();
  const int start = std::min(SelStart(), static_cast<int>(text.size()));
  const String typed =
      text.substr(0, static_cast<std::size_t>(start)) + Key +
      text.substr(static_cast<std::size_t>(std::min<int>(start + SelLength(), static_cast<int>(text.size()))));
  if (start + SelLength() < static_cast<int>(text.size())) return;  // typing inside the text: no completion
  const auto found = Perform(CB_FINDSTRING, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(typed.c_str()));
  if (found < 0) return;
  Key = 0;
  Perform(CB_SETCURSEL, static_cast<win::WPARAM>(found));
  const int len = static_cast<int>(Text().size());
  Perform(CB_SETEDITSEL, 0, win::MAKELPARAM(static_cast<win::WORD>(typed.size()), static_cast<win::WORD>(len)));
  Change();
}

int TCustomComboBox::ItemIndex() { return static_cast<int>(Perform(CB_GETCURSEL)); }

void TCustomComboBox::SetItemIndex(int Value) {
  if (ItemIndex() != Value) Perform(CB_SETCURSEL, static_cast<win::WPARAM>(Value));
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) { SetAndRecreate(style_, Value); }

void TCustomComboBox::SetSorted(bool Value) { SetAndRecreate(sorted_, Value); }

bool TCustomComboBox::DroppedDown() { return HandleAllocated() && Perform(CB_GETDROPPEDSTATE) != 0; }
void TCustomComboBox::SetDroppedDown(bool Value) { Perform(CB_SHOWDROPDOWN, Value); }

int TCustomComboBox::ItemHeight() {
  return HandleAllocated() && style_ != TComboBoxStyle::csOwnerDrawVariable
             ? static_cast<int>(Perform(CB_GETITEMHEIGHT))
             : item_height_;
}

void TCustomComboBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  item_height_ = Value;
  // A variable list keeps the heights its items were measured with; new items start from this one.
  if (HandleAllocated() && style_ == TComboBoxStyle::csOwnerDrawFixed) Perform(CB_SETITEMHEIGHT, 0, Value);
}

void TCustomComboBox::SetMaxLength(int Value) {
  max_length_ = std::max(Value, 0);
  if (HandleAllocated()) Perform(CB_LIMITTEXT, static_cast<win::WPARAM>(max_length_));
}

int TCustomComboBox::SelStart() {
  win::DWORD start = 0;
  Perform(CB_GETEDITSEL, reinterpret_cast<win::WPARAM>(&start), 0);
  return static_cast<int>(start);
}

int TCustomComboBox::SelLength() {
  win::DWORD start = 0, end = 0;
  Perform(CB_GETEDITSEL, reinterpret_cast<win::WPARAM>(&start), reinterpret_cast<win::LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomComboBox::SetSelStart(int Value) {
  Perform(CB_SETEDITSEL, 0, win::MAKELPARAM(static_cast<win::WORD>(Value), static_cast<win::WORD>(Value)));
}

void TCustomComboBox::SetSelLength(int Value) {
  const int start = SelStart();
  Perform(CB_SETEDITSEL, 0, win::MAKELPARAM(static_cast<win::WORD>(start), static_cast<win::WORD>(start + Value)));
}

void TCustomComboBox::SelectAll() { Perform(CB_SETEDITSEL, 0, win::MAKELPARAM(0, 0xFFFF)); }

void TCustomComboBox::Clear() {
  items_->Clear();
  SetText(String());
}

win::HWND TCustomComboBox::EditHandle() {
  COMBOBOXINFO info;
  return GetComboBoxInfo(Handle(), &info) && info.hwndItem != info.hwndCombo ? info.hwndItem : nullptr;
}

win::HWND TCustomComboBox::ListHandle() {
  COMBOBOXINFO info;
  return GetComboBoxInfo(Handle(), &info) ? info.hwndList : nullptr;
}

}  // namespace forms
