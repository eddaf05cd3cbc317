#include "skin/controls/sListBox.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using forms::TOwnerDrawState;
using forms::TOwnerDrawStateFlag;

namespace {

constexpr win::UINT kItemTextFlags = 0x964;  // vcenter, single line, expand tabs, no clip, no prefix

bool Loading(const rtl::TComponent* C) { return (C->ComponentState() & rtl::csLoading) != 0; }
bool Designing(const rtl::TComponent* C) { return (C->ComponentState() & rtl::csDesigning) != 0; }

}  // namespace

namespace listpaint {

const TsGeneralData* Section(TacSkinData* SkinData, int Index) {
  if (!SkinData || Index < 0 || Index >= static_cast<int>(SkinData->gd.size())) return nullptr;
  return &SkinData->gd[static_cast<std::size_t>(Index)];
}

int ManagerSection(TsSkinManager* Manager, TacSection S) {
  return Manager ? Manager->SkinCommonInfo.Sections[static_cast<std::size_t>(S)] : -1;
}

void DrawText(TCanvas* Canvas, const String& Text, TColor Color, const TRect& R, win::UINT Flags) {
  win::HDC dc = Canvas->Handle();
  win::HGDIOBJ old = win::SelectObject(dc, Canvas->Font()->Handle());
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, static_cast<win::COLORREF>(forms::ColorToRGB(Color)));
  win::RECT rr{R.left, R.top, R.right, R.bottom};
  win::DrawTextW(dc, Text.c_str(), static_cast<int>(Text.size()), &rr, Flags);
  win::SelectObject(dc, old);
}

}  // namespace listpaint

using listpaint::ManagerSection;
using listpaint::Section;

TsCustomListBox::TsCustomListBox(rtl::TComponent* AOwner) : forms::TListBox(AOwner) {
  FCommonData = new TsScrollWndData(this, true);
  FCommonData->COC = COC_TsCustomListBox;
  SetControlStyle(ControlStyle() - forms::TControlStyle{forms::TControlStyleFlag::csOpaque});
  FBoundLabel = new TsBoundLabel(this, FCommonData);
  SetDoubleBuffered(false);
}

TsCustomListBox::~TsCustomListBox() {
  FreeWndHandler(ListSW);
  delete FCommonData;
  FCommonData = nullptr;
  delete FBoundLabel;
  FBoundLabel = nullptr;
}

void TsCustomListBox::AfterConstruction() {
  forms::TListBox::AfterConstruction();
  FCommonData->Loaded(false);
  if (HandleAllocated()) RefreshHandler();
}

void TsCustomListBox::Loaded() {
  forms::TListBox::Loaded();
  FCommonData->Loaded(false);
  if (HandleAllocated()) RefreshHandler();
}

void TsCustomListBox::RefreshHandler() { RefreshEditWnd(FCommonData, ListSW); }

void TsCustomListBox::CreateParams(forms::TCreateParams& Params) {
  forms::TListBox::CreateParams(Params);
  if (Style() == forms::TListBoxStyle::lbStandard) Params.Style |= forms::LBS_OWNERDRAWFIXED;
  if (!FAutoHideScroll) Params.Style |= forms::LBS_DISABLENOSCROLL;
}

void TsCustomListBox::CreateWnd() {
  forms::TListBox::CreateWnd();
  FCommonData->Loaded(false);
  if (HandleAllocated()) RefreshHandler();
}

void TsCustomListBox::SetAutoHideScroll(bool Value) {
  if (Value == FAutoHideScroll) return;
  FAutoHideScroll = Value;
  if (!Loading(this) && HandleAllocated()) RecreateWnd();
}

void TsCustomListBox::SetLeftPadding(int Value) {
  const auto v = static_cast<std::uint8_t>(std::clamp(Value, 0, 255));
  if (v == FLeftPadding) return;
  FLeftPadding = v;
  if (!Loading(this) && HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
}

void TsCustomListBox::SetDisabledKind(TsDisabledKind Value) {
  if (Value == FDisabledKind) return;
  FDisabledKind = Value;
  FCommonData->Invalidate(false);
}

// Deliberate: the virtual styles take the text from the window too: the platform's list box keeps every item itself and
// has no event that hands out the data of a virtual list, so there is nothing else to ask.
String TsCustomListBox::GetItemText(int Index) {
  if (!HandleAllocated()) return items_->Strings(Index);
  const auto len = SendMessageDirect(Handle(), forms::LB_GETTEXTLEN, static_cast<win::WPARAM>(Index), 0);
  if (len < 0) return String();
  String s(static_cast<std::size_t>(len) + 1, u'\0');
  const auto got = SendMessageDirect(Handle(), forms::LB_GETTEXT, static_cast<win::WPARAM>(Index),
                                     reinterpret_cast<win::LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(std::clamp<win::LRESULT>(got, 0, len)));
  return s;
}

int TsCustomListBox::HorzScrollPos() const {
  if (Columns() != 0 || !ListSW || !ListSW->sBarHorz || !ListSW->sBarHorz->fScrollVisible) return 0;
  return ListSW->sBarHorz->ScrollInfo.nPos;
}

TPoint TsCustomListBox::CacheOffset() const {
  if (!ListSW || BorderStyle() == forms::TBorderStyle::bsNone) return TPoint{0, 0};
  return TPoint{ListSW->cxLeftEdge, ListSW->cyTopEdge};
}

TBitmap* TsCustomListBox::ItemBackground(const TRect& Rect, TOwnerDrawState State) {
  const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
  if (w <= 0 || h <= 0) return nullptr;
  TsCommonData* d = FCommonData;
  if ((d->BGChanged || !d->FCacheBmp || d->FCacheBmp->Empty()) && HandleAllocated())
    PrepareCtrlCache(d, Handle(), false);
  TBitmap* bmp = NewBitmap32(w, h);
  const int p = HorzScrollPos() * (State.Bits() & odReserved1 ? 2 : 1);
  const TPoint off = CacheOffset();
  if (d->FCacheBmp && !d->FCacheBmp->Empty())
    win::BitBlt(bmp->Canvas()->Handle(), 0, 0, w, h, d->FCacheBmp->Canvas()->Handle(), Rect.left + off.x - p,
                Rect.top + off.y, win::SRCCOPY);
  else
    FillRectWithColor(bmp->Canvas()->Handle(), TRect{0, 0, w, h}, forms::ColorToRGB(Color()));
  return bmp;
}

void TsCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (Index < 0) return;
  if (Skinned())
    DrawSkinnedItem(Index, Rect, State);
  else
    DrawStdItem(Index, Rect, State);
}

void TsCustomListBox::DrawSkinnedItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  TsCommonData* d = FCommonData;
  TsSkinManager* m = d->SkinManager();
  TacSkinData* sd = d->CommonSkinData();
  const bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
  const bool focused = State.Contains(TOwnerDrawStateFlag::odFocused);
  TBitmap* bmp = ItemBackground(Rect, State);
  if (!bmp) return;
  const int w = bmp->Width(), h = bmp->Height(), p = HorzScrollPos();
  TCanvas* cv = bmp->Canvas();
  TCanvas* target = Canvas();
  auto copyOut = [&] {
    win::BitBlt(target->Handle(), Rect.left - p, Rect.top, w, h, cv->Handle(), 0, 0, win::SRCCOPY);
  };
  if (OnDrawItem) {
    copyOut();
    target->Brush()->SetColor(selected ? (m ? m->GetHighLightColor(focused) : forms::clHighlight) : Color());
    target->Font()->SetColor(selected ? (m ? m->GetHighLightFontColor(focused) : forms::clHighlightText)
                                      : Font()->Color());
    TRect r = Rect;
    if (OnBeforeItemDraw) OnBeforeItemDraw(target->Handle(), Index, r);
    const auto style = target->Font()->Style();
    OnDrawItem(this, Index, r, State);
    target->Font()->SetStyle(style);
    delete bmp;
    return;
  }
  const int selIndex = ManagerSection(m, TacSection::ssSelection);
  const TsGeneralData* selSection = Section(sd, selIndex);
  const TRect all{0, 0, w, h};
  if (selected) {
    if (selSection) {
      // The section lies over the item's own background.
      TBitmap* under = NewBitmap32Like(bmp);
      win::BitBlt(under->Canvas()->Handle(), 0, 0, w, h, cv->Handle(), 0, 0, win::SRCCOPY);
      TCacheInfo ci;
      ci.Bmp = under;
      ci.Ready = true;
      PaintSection(selIndex, ci, -1, -1, sd, bmp, TPoint{0, 0}, all, focused ? 1 : 0);
      delete under;
    } else {
      FillRectWithColor(cv->Handle(), all, forms::ColorToRGB(m ? m->GetHighLightColor(focused) : forms::clHighlight));
    }
  }
  if (Index < Count()) {
    cv->Font()->Assign(Font());
    TRect tr{1, 0, w - 1, h};
    const int stdEdge = BorderStyle() == forms::TBorderStyle::bsSingle ? 2 : 0;
    if (ListSW && ListSW->cxLeftEdge < stdEdge) ++tr.left;
    win::UINT flags = kItemTextFlags;
    if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) flags |= win::DT_RTLREADING | win::DT_RIGHT;
    const String text = GetItemText(Index);
    cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
    // Deliberate: only a selected item is written in the selection section's colours: that section's normal state is
    // the selected look, and an item not selected written in it would vanish against the list's background.
    if (selected && selSection) {
      if (OnBeforeItemDraw) {
        cv->Font()->SetColor(selSection->Props[static_cast<std::size_t>(std::min(GetCtrlState(d), 1))].FontColor.Color);
        OnBeforeItemDraw(cv->Handle(), Index, tr);
      }
      DrawSectionText(cv, text, !State.Contains(TOwnerDrawStateFlag::odDisabled), m, focused ? 1 : 0, selIndex, flags,
                      tr);
    } else {
      TColor c;
      if (selected)
        c = m ? m->GetHighLightFontColor(focused) : forms::clHighlightText;
      else if (d->CustomFont())
        c = Font()->Color();
      else {
        const TsGeneralData* own = Section(sd, d->SkinIndex);
        const int st = GetCtrlState(d) == 1 && own && own->States > 1 ? 1 : 0;
        c = own ? own->Props[static_cast<std::size_t>(st)].FontColor.Color : Font()->Color();
      }
      // A disabled item's text keeps DisabledBlendValue of its own colour, as a disabled label's text does.
      if (State.Contains(TOwnerDrawStateFlag::odDisabled))
        c = static_cast<TColor>(
            MixColorsWeighted(forms::ColorToRGB(c), forms::ColorToRGB(Color()), DisabledBlendValue));
      cv->Font()->SetColor(c);
      if (OnBeforeItemDraw) OnBeforeItemDraw(cv->Handle(), Index, tr);
      listpaint::DrawText(cv, text, cv->Font()->Color(), tr, flags);
      if (focused && selected) {
        win::RECT fr{tr.left - 1, tr.top, tr.right + 1, tr.bottom};
        win::DrawFocusRect(cv->Handle(), &fr);
      }
    }
  }
  if (!IsEnabledInParents()) {
    TCacheInfo ci;
    ci.Bmp = d->FCacheBmp;
    ci.Ready = d->FCacheBmp != nullptr;
    const TPoint off = CacheOffset();
    ApplyDisabledKind(bmp, FDisabledKind, this, TPoint{Rect.left + off.x - p, Rect.top + off.y}, ci);
  }
  copyOut();
  delete bmp;
}

void TsCustomListBox::DrawStdItem(int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* cv = Canvas();
  const bool selected = State.Contains(TOwnerDrawStateFlag::odSelected);
  const bool focused = State.Contains(TOwnerDrawStateFlag::odFocused);
  cv->Font()->Assign(Font());
  const TColor bg = forms::ColorToRGB(selected ? forms::clHighlight : Color());
  TColor fg = forms::ColorToRGB(selected ? forms::clHighlightText : Font()->Color());
  cv->Brush()->SetStyle(forms::TBrushStyle::bsSolid);
  cv->Brush()->SetColor(bg);
  cv->FillRect(Rect);
  if (State.Contains(TOwnerDrawStateFlag::odDisabled))
    fg = static_cast<TColor>(MixColorsWeighted(fg, bg, DisabledBlendValue));
  cv->Font()->SetColor(fg);
  if (OnBeforeItemDraw) {
    const int saved = win::SaveDC(cv->Handle());
    OnBeforeItemDraw(cv->Handle(), Index, Rect);
    win::RestoreDC(cv->Handle(), saved);
  }
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    win::RECT fr{Rect.left - 1, Rect.top, Rect.right + 1, Rect.bottom};
    if (focused) win::DrawFocusRect(cv->Handle(), &fr);
    return;
  }
  const TRect text{Rect.left + 1, Rect.top, Rect.right - 1, Rect.bottom};
  if (Index < Count()) {
    win::UINT flags = kItemTextFlags;
    if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) flags |= win::DT_RTLREADING | win::DT_RIGHT;
    cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
    listpaint::DrawText(cv, GetItemText(Index), cv->Font()->Color(), text, flags);
  }
  win::RECT fr{text.left, text.top, text.right, text.bottom};
  if (focused) win::DrawFocusRect(cv->Handle(), &fr);
}

void TsCustomListBox::DrawItemMessage(TMessage& Message) {
  auto& dis = *reinterpret_cast<win::DRAWITEMSTRUCT*>(Message.LParam);
  win::UINT state = dis.itemState;
  TRect r = dis.rcItem;
  if (Skinned() && Message.Result == 0) {
    if (FullPaint) win::OffsetRect(reinterpret_cast<win::RECT*>(&r), HorzScrollPos(), 0);
    state |= odReserved1;
    if (Focused() && static_cast<int>(dis.itemID) == ItemIndex()) state |= win::ODS_FOCUS;
  }
  TCanvas* cv = Canvas();
  const bool keep = FCommonData->PrintDC && dis.hDC == FCommonData->PrintDC;
  cv->Lock();
  win::HDC before = cv->HandleAllocated() ? cv->Handle() : nullptr;
  cv->SetHandle(dis.hDC);
  cv->Font()->Assign(Font());
  cv->Brush()->SetColor(Color());
  DrawItem(static_cast<int>(dis.itemID), r, forms::OwnerDrawState(state));
  if (!keep) cv->SetHandle(before);
  cv->Unlock();
  Message.Result = 1;
}

void TsCustomListBox::EraseBackground(win::HDC DC) {
  TsCommonData* d = FCommonData;
  if (d->FUpdating || !HandleAllocated()) return;
  if (d->BGChanged) PrepareCtrlCache(d, Handle(), false);
  win::HDC dc = DC ? DC : win::GetDC(Handle());
  const int saved = win::SaveDC(dc);
  const int n = Count();
  if (n > 0) {
    const TRect r = ItemRect(n - 1);
    if (Columns() > 0) {
      const int ih = std::max(ItemHeight(), 1);
      win::ExcludeClipRect(dc, 0, 0, r.left, ClientHeight() - ClientHeight() % ih);
    }
    win::ExcludeClipRect(dc, 0, 0, r.right, r.bottom);
  }
  const TPoint off = ListSW ? TPoint{ListSW->cxLeftEdge, ListSW->cyTopEdge} : TPoint{0, 0};
  if (d->FCacheBmp && !d->FCacheBmp->Empty())
    win::BitBlt(dc, 0, 0, ClientWidth(), ClientHeight(), d->FCacheBmp->Canvas()->Handle(), off.x, off.y, win::SRCCOPY);
  win::RestoreDC(dc, saved);
  if (!DC) win::ReleaseDC(Handle(), dc);
}

void TsCustomListBox::PaintFull(win::HDC DC) {
  TsCommonData* d = FCommonData;
  const bool skinned = Skinned();
  if (!skinned && Style() != forms::TListBoxStyle::lbOwnerDrawFixed) return;
  // Deliberate: a print paints into the DC it is given only: no BeginPaint, which would take from the window's own
  // pending paint.
  if (!HandleAllocated() || CheckUpdating(d)) return;
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  if (skinned && d->BGChanged) PrepareCtrlCache(d, Handle(), false);
  const TPoint off = BorderStyle() != forms::TBorderStyle::bsNone && ListSW
                         ? TPoint{ListSW->cxLeftEdge, ListSW->cyTopEdge}
                         : TPoint{0, 0};
  TBitmap* bmp = NewBitmap32(w, h);
  if (d->FCacheBmp && !d->FCacheBmp->Empty())
    win::BitBlt(bmp->Canvas()->Handle(), 0, 0, w, h, d->FCacheBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  else
    FillRectWithColor(bmp->Canvas()->Handle(), TRect{0, 0, w, h}, forms::ColorToRGB(Color()));
  // Items draw at their client positions; the bitmap's origin is the window's.
  win::SetWindowOrgEx(bmp->Canvas()->Handle(), -off.x, -off.y, nullptr);
  FullPaint = true;
  const TRect client = ClientRect();
  const int index = ItemIndex();
  for (int i = std::max(TopIndex(), 0); i < Count(); ++i) {
    const TRect r = ItemRect(i);
    if (r.top >= client.bottom || r.left >= client.right) break;
    win::DRAWITEMSTRUCT dis{};
    dis.CtlType = win::ODT_LISTBOX;
    dis.itemID = static_cast<win::UINT>(i);
    dis.itemAction = win::ODA_DRAWENTIRE;
    const bool sel = MultiSelect() ? Selected(i) : i == index;
    dis.itemState = (sel ? win::ODS_SELECTED : 0u) | (i == index && Focused() ? win::ODS_FOCUS : 0u);
    dis.hwndItem = Handle();
    dis.hDC = bmp->Canvas()->Handle();
    dis.rcItem = r;
    dis.itemData =
        static_cast<win::ULONG_PTR>(SendMessageDirect(Handle(), forms::LB_GETITEMDATA, static_cast<win::WPARAM>(i), 0));
    TMessage m{forms::CN_DRAWITEM, 0, reinterpret_cast<win::LPARAM>(&dis), 1};
    DrawItemMessage(m);
  }
  FullPaint = false;
  win::SetWindowOrgEx(bmp->Canvas()->Handle(), 0, 0, nullptr);
  win::HDC dc = DC ? DC : win::GetWindowDC(Handle());
  win::BitBlt(dc, 0, 0, w, h, bmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
  if (!DC) win::ReleaseDC(Handle(), dc);
  delete bmp;
  if (ListSW) ListSW->PaintScrollBars(Handle(), -1, DC);
}

void TsCustomListBox::FillPaddingStrip() {
  if (FLeftPadding == 0 || !HandleAllocated()) return;
  const int a = BorderStyle() != forms::TBorderStyle::bsNone ? 2 : 0;
  win::HDC dc = win::GetWindowDC(Handle());
  FillRectWithColor(dc, TRect{a, a, a + FLeftPadding, Height() - a}, forms::ColorToRGB(Color()));
  win::ReleaseDC(Handle(), dc);
}

bool TsCustomListBox::SkinCommand(TMessage& Message) {
  TsCommonData* d = FCommonData;
  const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (own) {
        HandleSkinCommand(Message, d);
        if (HandleAllocated()) RefreshHandler();
      }
      break;
    case skcSkinRemoved:
      if (own) FreeWndHandler(ListSW);
      break;
    case skcSkinApplied:
      if (own) {
        RefreshHandler();
        HandleSkinCommand(Message, d);
        if (HandleAllocated() && !WindowAnimationActive)
          win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
      }
      break;
    case skcIsSkinned: Message.Result = 1; return true;
    case skcGetDefaultSection:
      if (TsSkinManager* m = d->SkinManager()) Message.Result = ManagerSection(m, TacSection::ssEdit) + 1;
      return true;
    case skcGetBGColor:
      if (Skinned()) break;
      // Deliberate: answered here: passed on, the platform list's procedure would answer 0 over it.
      Message.Result = static_cast<win::LRESULT>(forms::ColorToRGB(Color()));
      return true;
    case skcEndUpdate: Perform(forms::CM_INVALIDATE, 0, 0); break;
    case skcSetPPI:
      HandleSkinCommand(Message, d);
      if (HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
      return true;
    default: break;
  }
  return Skinned();
}

void TsCustomListBox::WndProc(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  if (!d) {
    forms::TListBox::WndProc(Message);
    return;
  }
  if (Message.Msg == win::WM_PRINT && Style() != forms::TListBoxStyle::lbStandard && Message.WParam) {
    PaintFull(reinterpret_cast<win::HDC>(Message.WParam));
    return;
  }
  if (Message.Msg == SM_ALPHACMD) {
    if (SkinCommand(Message)) return;
  } else if (Message.Msg == forms::CM_MOUSEENTER || Message.Msg == forms::CM_MOUSELEAVE) {
    HandleCommonMessage(Message, d);
    forms::TListBox::WndProc(Message);
    if (IsEnabledInParents() && !Designing(this)) {
      if (d->FMouseAbove) {
        if (OnMouseEnter) OnMouseEnter(this);
      } else if (OnMouseLeave) {
        OnMouseLeave(this);
      }
    }
    return;
  }
  if (Skinned() && ControlIsReady(this)) {
    const win::UINT msg = Message.Msg;
    if (msg == win::WM_HSCROLL || msg == win::WM_VSCROLL) {
      win::SendMessageW(Handle(), win::WM_SETREDRAW, 0, 0);
      d->SetUpdating(true);
    } else if (msg == win::WM_MOUSEWHEEL) {
      win::SendMessageW(Handle(), win::WM_SETREDRAW, 0, 0);
    }
    HandleCommonMessage(Message, d);
    forms::TListBox::WndProc(Message);
    if (!FCommonData || !HandleAllocated()) return;
    const bool live = Visible() && !Loading(this);
    // Only a list on the screen is painted at once: one in a window not shown yet paints as the window shows.
    const bool onScreen = live && Showing();
    switch (msg) {
      case win::WM_SIZE:
        if (onScreen) {
          Perform(win::WM_NCPAINT, 0, 0);
          Perform(win::WM_ERASEBKGND, 0, 0);
        }
        break;
      case win::WM_SETREDRAW:
        // Deliberate: only redraw turned back on marks the face stale and repaints: while it is off the list paints
        // nothing, and the scrolls below turn it off and on around every step, which would rebuild the face twice.
        if (live && Message.WParam) {
          d->SetBGChanged(true);
          if (onScreen) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNow);
        }
        break;
      case win::WM_HSCROLL:
      case win::WM_VSCROLL:
        d->SetUpdating(false);
        win::SendMessageW(Handle(), win::WM_SETREDRAW, 1, 0);
        win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNow);
        break;
      case win::WM_MOUSEWHEEL:
        win::SendMessageW(Handle(), win::WM_SETREDRAW, 1, 0);
        win::InvalidateRect(Handle(), nullptr, win::FALSE);
        break;
      default: break;
    }
  } else {
    forms::TListBox::WndProc(Message);
    // The strip is filled after the platform's frame, not before it: the platform draws its sunken edge around the
    // client area, which the padding has moved right, so the edge's left lines fall inside the strip; filled first,
    // they would stay there as a line through the padding.
    if (Message.Msg == win::WM_NCPAINT) FillPaddingStrip();
  }
  if (FBoundLabel) FBoundLabel->HandleOwnerMsg(Message, this);
}

void TsCustomListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_NCCALCSIZE:
      forms::TListBox::Dispatch(Message);
      if (FLeftPadding && Message.LParam) reinterpret_cast<win::RECT*>(Message.LParam)->left += FLeftPadding;
      return;
    case forms::CN_DRAWITEM: DrawItemMessage(Message); return;
    case win::WM_PAINT:
      if (Skinned() && CheckUpdating(FCommonData)) {
        win::PAINTSTRUCT ps{};
        win::BeginPaint(Handle(), &ps);
        win::EndPaint(Handle(), &ps);
        return;
      }
      forms::TListBox::Dispatch(Message);
      if (Skinned() && Count() == 0) EraseBackground(nullptr);
      return;
    case win::WM_ERASEBKGND:
      if (!Skinned()) break;
      EraseBackground(reinterpret_cast<win::HDC>(Message.WParam));
      Message.Result = 1;
      return;
    default: break;
  }
  forms::TListBox::Dispatch(Message);
}

}  // namespace skin
