#include "skin/controls/sCheckListBox.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/StdLook.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;
using forms::TOwnerDrawState;
using forms::TOwnerDrawStateFlag;

namespace {
constexpr win::UINT kItemTextFlags = 0x964;
constexpr win::LRESULT kListError = -1;
// The check-list box names a bad index in its own words, whatever language the run-time library's lists speak.
constexpr char16_t kIndexError[] = u"List index out of bounds (%d)";
}  // namespace

TsCheckListBox::TsCheckListBox(rtl::TComponent* AOwner) : TsListBox(AOwner) {}

TsCheckListBox::~TsCheckListBox() {
  for (auto* w : FWrapperList) delete w;
  FWrapperList.clear();
}

// ---- Wrappers -------------------------------------------------------------------------------------------------------

win::ULONG_PTR TsCheckListBox::InternalGetItemData(int Index) {
  ++FRawData;
  const auto r = Perform(forms::LB_GETITEMDATA, static_cast<win::WPARAM>(Index), 0);
  --FRawData;
  return static_cast<win::ULONG_PTR>(r);
}

void TsCheckListBox::InternalSetItemData(int Index, win::ULONG_PTR Data) {
  ++FRawData;
  Perform(forms::LB_SETITEMDATA, static_cast<win::WPARAM>(Index), static_cast<win::LPARAM>(Data));
  --FRawData;
}

bool TsCheckListBox::IsWrapper(win::ULONG_PTR Data) const {
  return Data != 0 && std::any_of(FWrapperList.begin(), FWrapperList.end(), [&](TsCheckListBoxDataWrapper* w) {
           return reinterpret_cast<win::ULONG_PTR>(w) == Data;
         });
}

void TsCheckListBox::FreeWrapper(win::ULONG_PTR Data) {
  auto it = std::find_if(FWrapperList.begin(), FWrapperList.end(),
                         [&](TsCheckListBoxDataWrapper* w) { return reinterpret_cast<win::ULONG_PTR>(w) == Data; });
  if (it == FWrapperList.end()) return;
  delete *it;
  FWrapperList.erase(it);
}

TsCheckListBoxDataWrapper* TsCheckListBox::GetWrapper(int Index) {
  if (Index < 0) return nullptr;
  const win::ULONG_PTR data = InternalGetItemData(Index);
  if (static_cast<win::LRESULT>(data) == kListError) rtl::TList::Error(kIndexError, Index);
  return IsWrapper(data) ? reinterpret_cast<TsCheckListBoxDataWrapper*>(data) : nullptr;
}

TsCheckListBoxDataWrapper* TsCheckListBox::CreateWrapper(int Index) {
  auto* w = new TsCheckListBoxDataWrapper();
  FWrapperList.push_back(w);
  InternalSetItemData(Index, reinterpret_cast<win::ULONG_PTR>(w));
  return w;
}

TsCheckListBoxDataWrapper* TsCheckListBox::GetOrCreateWrapper(int Index) {
  if (TsCheckListBoxDataWrapper* w = GetWrapper(Index)) return w;
  return CreateWrapper(Index);
}

// ---- Item properties ------------------------------------------------------------------------------------------------

bool TsCheckListBox::Checked(int Index) {
  TsCheckListBoxDataWrapper* w = GetWrapper(Index);
  return w && w->Checked();
}

void TsCheckListBox::SetChecked(int Index, bool Value) {
  if (Value == Checked(Index)) return;
  GetOrCreateWrapper(Index)->SetChecked(Value);
  if (!FCommonData->FUpdating) InvalidateCheck(Index);
}

TCheckBoxState TsCheckListBox::State(int Index) {
  TsCheckListBoxDataWrapper* w = GetWrapper(Index);
  return w ? w->FState : TsCheckListBoxDataWrapper::GetDefaultState();
}

void TsCheckListBox::SetState(int Index, TCheckBoxState Value) {
  if (Value == State(Index)) return;
  GetOrCreateWrapper(Index)->FState = Value;
  InvalidateCheck(Index);
}

bool TsCheckListBox::ItemEnabled(int Index) {
  if (Index < 0 || Index >= Count()) return false;
  TsCheckListBoxDataWrapper* w = GetWrapper(Index);
  return !w || !w->FDisabled;
}

void TsCheckListBox::SetItemEnabled(int Index, bool Value) {
  if (Value == ItemEnabled(Index)) return;
  GetOrCreateWrapper(Index)->FDisabled = !Value;
  // The item's text is drawn in the disabled colour too, so its whole row is painted again, not its check only (the
  // skinned list repaints no more than it is told).
  if (HandleAllocated() && Items()->UpdateCount() == 0) {
    const TRect r = ItemRect(Index);
    win::InvalidateRect(Handle(), &r, win::FALSE);
  }
  InvalidateCheck(Index);
}

bool TsCheckListBox::Header(int Index) {
  TsCheckListBoxDataWrapper* w = GetWrapper(Index);
  return w && w->FHeader;
}

void TsCheckListBox::SetHeader(int Index, bool Value) {
  if (Value == Header(Index)) return;
  GetOrCreateWrapper(Index)->FHeader = Value;
  FCommonData->Invalidate(false);
}

win::ULONG_PTR TsCheckListBox::GetItemData(int Index) {
  TsCheckListBoxDataWrapper* w = GetWrapper(Index);
  return w ? w->FData : 0;
}

void TsCheckListBox::SetItemData(int Index, win::ULONG_PTR Data) {
  if (HaveWrapper(Index) || Data != 0) GetOrCreateWrapper(Index)->FData = Data;
}

void TsCheckListBox::SetHeaderColor(TColor Value) {
  if (Value == FHeaderColor) return;
  FHeaderColor = Value;
  FCommonData->Invalidate(false);
}

void TsCheckListBox::SetHeaderBackgroundColor(TColor Value) {
  if (Value == FHeaderBackgroundColor) return;
  FHeaderBackgroundColor = Value;
  FCommonData->Invalidate(false);
}

void TsCheckListBox::SetHeaderSkin(const String& Value) {
  if (Value == FHeaderSkin) return;
  FHeaderSkin = Value;
  FCommonData->Invalidate(false);
}

int TsCheckListBox::CheckWidth() { return GetCheckBoxWidth(Skinned() ? FCommonData->CommonSkinData() : nullptr, true); }

void TsCheckListBox::InvalidateCheck(int Index) {
  if (Index < 0 || Index >= Count() || Header(Index) || Items()->UpdateCount() > 0 || !HandleAllocated()) return;
  TRect r = ItemRect(Index);
  if (BiDiMode() != forms::TBiDiMode::bdLeftToRight)
    r.left = r.right - CheckWidth();
  else
    r.right = r.left + CheckWidth();
  const bool erase = !ControlStyle().Contains(forms::TControlStyleFlag::csOpaque);
  win::InvalidateRect(Handle(), &r, erase ? win::TRUE : win::FALSE);
  if (Skinned())
    win::UpdateWindow(Handle());
  else
    Repaint();
}

// ---- Toggling -------------------------------------------------------------------------------------------------------

void TsCheckListBox::ClickCheck() {
  if (OnClickCheck) OnClickCheck(this);
}

void TsCheckListBox::ToggleClickCheck(int Index) {
  if (Index < 0 || Index >= Count() || !ItemEnabled(Index)) return;
  TCheckBoxState next = TCheckBoxState::cbChecked;
  switch (State(Index)) {
    case TCheckBoxState::cbUnchecked: next = FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked; break;
    case TCheckBoxState::cbChecked: next = TCheckBoxState::cbUnchecked; break;
    case TCheckBoxState::cbGrayed: next = TCheckBoxState::cbChecked; break;
  }
  bool allowed = true;
  if (OnCheckChanging) OnCheckChanging(this, Index, next, allowed);
  if (!allowed) return;
  SetState(Index, next);
  ClickCheck();
}

void TsCheckListBox::ToggleAt(win::LPARAM Pos, bool Anywhere) {
  const TPoint p{win::GET_X_LPARAM(Pos), win::GET_Y_LPARAM(Pos)};
  const int i = ItemAtPos(p, true);
  if (i < 0 || !ItemEnabled(i)) return;
  if (!Anywhere) {
    const TRect r = ItemRect(i);
    const int cw = CheckWidth();
    if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) {
      const int x = p.x + cw - r.right;
      if (!(x > 0 && x < cw)) return;
    } else if (p.x - r.left >= cw) {
      return;
    }
  }
  ToggleClickCheck(i);
}

void TsCheckListBox::KeyPress(rtl::Char& Key) {
  if (Key == u' ') {
    ToggleClickCheck(ItemIndex());
    Key = 0;
    return;
  }
  TsListBox::KeyPress(Key);
}

int TsCheckListBox::NextEnabledItem(bool Forward) {
  const int index = ItemIndex();
  if (Forward) {
    for (int i = index + 1; i < Count(); ++i)
      if (ItemEnabled(i)) return i;
  } else {
    for (int i = index - 1; i >= 0; --i)
      if (ItemEnabled(i)) return i;
  }
  return index;
}

void TsCheckListBox::KeyDown(win::WORD& Key, forms::TShiftState Shift) {
  switch (Key) {
    case win::VK_HOME:
      if (Count() > 0 && !ItemEnabled(0))
        Key = 0;
      else
        TsListBox::KeyDown(Key, Shift);
      return;
    case win::VK_END:
      if (Count() > 0 && !ItemEnabled(Count() - 1))
        Key = 0;
      else
        TsListBox::KeyDown(Key, Shift);
      return;
    case win::VK_LEFT:
    case win::VK_RIGHT: {
      // A single-column list leaves the key to the platform list without telling OnKeyDown.
      if (Columns() <= 0) return;
      const int step = ClientHeight() / std::max(ItemHeight(), 1);
      const int target = ItemIndex() + (Key == win::VK_LEFT ? -step : step);
      if (target >= 0 && target < Count() && !ItemEnabled(target))
        Key = 0;
      else
        TsListBox::KeyDown(Key, Shift);
      return;
    }
    case win::VK_UP:
    case win::VK_DOWN: {
      if (MultiSelect()) {
        TsListBox::KeyDown(Key, Shift);
        return;
      }
      const int t = NextEnabledItem(Key == win::VK_DOWN);
      if (t == ItemIndex()) return;  // the platform list moves on its own
      Key = 0;
      SetItemIndex(t);
      Click();
      return;
    }
    default: TsListBox::KeyDown(Key, Shift); return;
  }
}

// ---- Messages -------------------------------------------------------------------------------------------------------

void TsCheckListBox::CreateWnd() {
  ++FRawData;
  TsListBox::CreateWnd();
  --FRawData;
}

void TsCheckListBox::DestroyWnd() {
  // The items and their wrappers are kept by the class library and given back to the new window.
  ++FRawData;
  TsListBox::DestroyWnd();
  --FRawData;
}

void TsCheckListBox::Dispatch(TMessage& Message) {
  if (FRawData == 0) {
    const int index = static_cast<int>(Message.WParam);
    auto inRange = [&] {
      if (!HandleAllocated() || index < 0) return false;
      ++FRawData;
      const auto n = Perform(forms::LB_GETCOUNT, 0, 0);
      --FRawData;
      return index < static_cast<int>(n);
    };
    switch (Message.Msg) {
      case forms::LB_GETITEMDATA:
        if (!inRange()) break;
        Message.Result = static_cast<win::LRESULT>(GetItemData(index));
        return;
      case forms::LB_SETITEMDATA:
        if (!inRange()) break;
        SetItemData(index, static_cast<win::ULONG_PTR>(Message.LParam));
        Message.Result = 0;
        return;
      case forms::LB_DELETESTRING:
        if (inRange()) FreeWrapper(InternalGetItemData(index));
        break;
      case forms::LB_RESETCONTENT:
        for (auto* w : FWrapperList) delete w;
        FWrapperList.clear();
        break;
      default: break;
    }
  }
  switch (Message.Msg) {
    case win::WM_LBUTTONDOWN:
      TsListBox::Dispatch(Message);
      ToggleAt(Message.LParam, false);
      return;
    case win::WM_LBUTTONDBLCLK:
      TsListBox::Dispatch(Message);
      if (FDblClickToggle) ToggleAt(Message.LParam, true);
      return;
    default: break;
  }
  TsListBox::Dispatch(Message);
}

// ---- Painting -------------------------------------------------------------------------------------------------------

void TsCheckListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (Index < 0 || Index >= Count()) return;
  if (Header(Index)) {
    DrawHeader(Index, Rect, State);
    return;
  }
  const int cw = CheckWidth();
  TRect textRect = Rect;
  if (BiDiMode() != forms::TBiDiMode::bdLeftToRight)
    textRect.right -= cw + 2;
  else
    textRect.left += cw + 2;
  if (!ItemEnabled(Index)) State = State + TOwnerDrawState{TOwnerDrawStateFlag::odDisabled};
  TsListBox::DrawItem(Index, textRect, State);
  DrawCheck(Index, Rect);
}

void TsCheckListBox::DrawCheck(int Index, const TRect& Rect) {
  const int cw = CheckWidth(), h = Rect.bottom - Rect.top;
  if (h <= 0) return;
  const bool rtl = BiDiMode() != forms::TBiDiMode::bdLeftToRight;
  const bool enabled = IsEnabledInParents() && ItemEnabled(Index);
  const int state = static_cast<int>(State(Index));
  TCanvas* cv = Canvas();
  if (Skinned()) {
    const int p = HorzScrollPos();
    const int x = rtl ? Rect.right - cw - 2 : Rect.left;
    const TRect column{x, Rect.top, x + cw + 2, Rect.bottom};
    TBitmap* bmp = ItemBackground(column, TOwnerDrawState{});
    if (!bmp) return;
    TBitmap* under = NewBitmap32Like(bmp);
    win::BitBlt(under->Canvas()->Handle(), 0, 0, bmp->Width(), h, bmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    TCacheInfo ci;
    ci.Bmp = under;
    ci.Ready = true;
    PaintCheckGlyph(TRect{0, 0, bmp->Width(), h}, state, enabled, true, FCommonData->CommonSkinData(), ci, bmp);
    win::BitBlt(cv->Handle(), x - p, Rect.top, bmp->Width(), h, bmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    delete under;
    delete bmp;
    return;
  }
  const int x = rtl ? Rect.right - cw : Rect.left;
  // Deliberate: the column is filled with the list's colour first: the list draws the item past the column only, so
  // what was there before (a selection bar, an item scrolled away) would stay around the glyph.
  FillRectWithColor(cv->Handle(), TRect{x, Rect.top, x + cw + (rtl ? 0 : 2), Rect.bottom}, forms::ColorToRGB(Color()));
  const int gw = std::min(GetCheckBoxWidth(nullptr, true), cw), gh = std::min(GetCheckBoxHeight(nullptr, true), h);
  win::RECT g{x + (cw - gw) / 2, Rect.top + (h - gh) / 2, 0, 0};
  g.right = g.left + gw;
  g.bottom = g.top + gh;
  win::UINT flags = win::DFCS_BUTTONCHECK | win::DFCS_FLAT;
  if (state == static_cast<int>(TCheckBoxState::cbChecked))
    flags |= win::DFCS_CHECKED;
  else if (state == static_cast<int>(TCheckBoxState::cbGrayed))
    flags |= win::DFCS_CHECKED | win::DFCS_BUTTON3STATE;
  if (!enabled) flags |= win::DFCS_INACTIVE;
  // Deliberate: the glyph's outer line keeps the list's colour: the flat box, whose frame is a single line, is drawn 1
  // px inside it, so that its frame shows at every density. Drawn at full size and clipped 1 px in instead, the clip
  // would take away that one frame line and leave a box without an outline.
  win::InflateRect(&g, -1, -1);
  win::DrawFrameControl(cv->Handle(), &g, win::DFC_BUTTON, flags);
}

void TsCheckListBox::DrawHeader(int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* cv = Canvas();
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  const bool skinned = Skinned();
  if (FCommonData->CustomColor()) {
    cv->Font()->SetColor(FHeaderColor);
    cv->Brush()->SetColor(FHeaderBackgroundColor);
    TsListBox::DrawItem(Index, Rect, State);
    return;
  }
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0) return;
  TBitmap* bmp = skinned ? ItemBackground(Rect, State) : NewBitmap32(w, h);
  if (!bmp) return;
  TCanvas* bc = bmp->Canvas();
  TsSkinManager* m = FCommonData->SkinManager();
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int headerIndex = skinned && m && !FHeaderSkin.empty() ? m->GetSkinIndex(FHeaderSkin) : -1;
  TColor textColor;
  if (headerIndex >= 0 && sd && headerIndex < static_cast<int>(sd->gd.size())) {
    TBitmap* under = NewBitmap32Like(bmp);
    win::BitBlt(under->Canvas()->Handle(), 0, 0, w, h, bc->Handle(), 0, 0, win::SRCCOPY);
    TCacheInfo ci;
    ci.Bmp = under;
    ci.Ready = true;
    PaintSection(headerIndex, ci, -1, -1, sd, bmp, TPoint{0, 0}, TRect{0, 0, w, h}, 1);
    delete under;
    textColor = sd->gd[static_cast<std::size_t>(headerIndex)].Props[1].FontColor.Color;
  } else if (skinned && m) {
    FillRectWithColor(bc->Handle(), TRect{0, 0, w, h}, forms::ColorToRGB(m->GetGlobalColor()));
    textColor = m->GetGlobalFontColor();
  } else {
    FillRectWithColor(bc->Handle(), TRect{0, 0, w, h}, forms::ColorToRGB(FHeaderBackgroundColor));
    textColor = FHeaderColor;
  }
  bc->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  const String text = GetItemText(Index);
  win::HDC dc = bc->Handle();
  win::HGDIOBJ old = win::SelectObject(dc, bc->Font()->Handle());
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, static_cast<win::COLORREF>(forms::ColorToRGB(textColor)));
  win::RECT r{4, 0, w - 4, h};
  win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, kItemTextFlags);
  win::SelectObject(dc, old);
  win::BitBlt(cv->Handle(), Rect.left - HorzScrollPos(), Rect.top, w, h, dc, 0, 0, win::SRCCOPY);
  delete bmp;
}

}  // namespace skin
