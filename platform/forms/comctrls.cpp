#include "platform/forms/comctrls.h"

#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/forms/imglist.h"
#include "platform/forms/ncborder.h"
#include "platform/win/flagsets.h"
#include "platform/win/scrollbar.h"

namespace forms {
namespace {

win::LPARAM MakeLong(int lo, int hi) {
  return static_cast<win::LPARAM>((static_cast<win::DWORD>(hi & 0xFFFF) << 16) | static_cast<win::DWORD>(lo & 0xFFFF));
}

}  // namespace

// ---- TCustomTabControl -------------------------------------------------------------------------------------------

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csDoubleClicks});
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
}

TCustomTabControl::~TCustomTabControl() { delete canvas_; }

void TCustomTabControl::SetHotTrack(bool Value) { SetAndRecreate(hot_track_, Value); }

void TCustomTabControl::SetOwnerDraw(bool Value) { SetAndRecreate(owner_draw_, Value); }

void TCustomTabControl::SetImages(TCustomImageList* Value) {
  SetLinked(this, images_, Value);
  if (HandleAllocated())
    win::SendMessageW(Handle(), TCM_SETIMAGELIST, 0,
                      reinterpret_cast<win::LPARAM>(images_ ? images_->Handle() : nullptr));
  UpdateTabs();
}

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == images_) SetImages(nullptr);
}

void TCustomTabControl::DrawTab(int TabIndex, const TRect& Rect, bool Active) {
  if (OnDrawTab) {
    OnDrawTab(this, TabIndex, Rect, Active);
    return;
  }
  canvas_->FillRect(Rect);
}

void TCustomTabControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"SysTabControl32");
  Params.Style |= win::WS_CLIPCHILDREN;
  if (multi_line_) Params.Style |= TCS_MULTILINE;
  if (ragged_right_) Params.Style |= TCS_RAGGEDRIGHT;
  if (tab_position_ == TTabPosition::tpBottom || tab_position_ == TTabPosition::tpRight) Params.Style |= TCS_BOTTOM;
  if (tab_position_ == TTabPosition::tpLeft || tab_position_ == TTabPosition::tpRight)
    Params.Style |= TCS_VERTICAL | TCS_MULTILINE;
  if (style_ != TTabStyle::tsTabs)
    Params.Style |= TCS_BUTTONS | (style_ == TTabStyle::tsFlatButtons ? TCS_FLATBUTTONS : 0);
  if (tab_width_ > 0) Params.Style |= TCS_FIXEDWIDTH;
  if (hot_track_) Params.Style |= TCS_HOTTRACK;
  if (owner_draw_) Params.Style |= TCS_OWNERDRAWFIXED;
  Params.WindowClass.style &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

void TCustomTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  if (tab_width_ > 0 || tab_height_ > 0)
    win::SendMessageW(Handle(), TCM_SETITEMSIZE, 0, MakeLong(tab_width_, tab_height_));
  if (images_) win::SendMessageW(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<win::LPARAM>(images_->Handle()));
  UpdateTabs();
}

void TCustomTabControl::UpdateTabs() {
  if (!HandleAllocated()) return;
  int keep = tab_index_;
  win::HWND h = Handle();
  win::SendMessageW(h, TCM_DELETEALLITEMS, 0, 0);
  std::vector<String> captions = TabCaptions();
  for (std::size_t i = 0; i < captions.size(); ++i) {
    TCITEMW item;
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = captions[i].data();
    item.iImage = images_ ? GetImageIndex(static_cast<int>(i)) : -1;
    win::SendMessageW(h, TCM_INSERTITEMW, i, reinterpret_cast<win::LPARAM>(&item));
  }
  if (keep >= static_cast<int>(captions.size())) keep = static_cast<int>(captions.size()) - 1;
  tab_index_ = keep;
  win::SendMessageW(h, TCM_SETCURSEL, static_cast<win::WPARAM>(keep), 0);
  Realign();
}

void TCustomTabControl::SetMultiLine(bool Value) {
  if (multi_line_ == Value) return;
  multi_line_ = Value;
  RecreateWnd();
  Realign();
}
void TCustomTabControl::SetTabPosition(TTabPosition Value) {
  if (tab_position_ == Value) return;
  tab_position_ = Value;
  RecreateWnd();
  Realign();
}
void TCustomTabControl::SetRaggedRight(bool Value) { SetAndRecreate(ragged_right_, Value); }
void TCustomTabControl::SetStyle(TTabStyle Value) { SetAndRecreate(style_, Value); }
void TCustomTabControl::SetTabHeight(int Value) {
  tab_height_ = std::max(Value, 0);
  RecreateWnd();
  Realign();
}
void TCustomTabControl::SetTabWidth(int Value) {
  tab_width_ = std::max(Value, 0);
  RecreateWnd();
  Realign();
}

int TCustomTabControl::TabIndex() const { return tab_index_; }

void TCustomTabControl::SetTabIndex(int Value) {
  int count = static_cast<int>(TabCaptions().size());
  if (Value < -1 || Value >= count) return;
  tab_index_ = Value;
  if (HandleAllocated()) win::SendMessageW(const_cast<TCustomTabControl*>(this)->Handle(), TCM_SETCURSEL, Value, 0);
}

TRect TCustomTabControl::DisplayRect() {
  TRect r = TWinControl::ClientRect();
  if (HandleAllocated()) win::SendMessageW(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<win::LPARAM>(&r));
  return r;
}

int TCustomTabControl::IndexOfTabAt(int X, int Y) {
  TCHITTESTINFO info;
  info.pt = {X, Y};
  return static_cast<int>(win::SendMessageW(Handle(), TCM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&info)));
}

TRect TCustomTabControl::TabRect(int Index) {
  TRect r{0, 0, 0, 0};
  win::SendMessageW(Handle(), TCM_GETITEMRECT, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(&r));
  return r;
}

int TCustomTabControl::RowCount() { return static_cast<int>(win::SendMessageW(Handle(), TCM_GETROWCOUNT, 0, 0)); }

TCROWINFO TCustomTabControl::TabRow() {
  TCROWINFO info;
  info.end = ClientWidth();
  if (HandleAllocated()) win::SendMessageW(Handle(), TCM_GETROWINFO, 0, reinterpret_cast<win::LPARAM>(&info));
  return info;
}

void TCustomTabControl::AdjustClientRect(TRect& Rect) { Rect = DisplayRect(); }

bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: {
      auto* hdr = reinterpret_cast<win::NMHDR*>(m.LParam);
      if (hdr->code == TCN_SELCHANGING) {
        m.Result = CanChange() ? 0 : 1;
        return;
      }
      if (hdr->code == TCN_SELCHANGE) {
        tab_index_ = static_cast<int>(win::SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
        Change();
        return;
      }
      break;
    }
    case CN_DRAWITEM: {
      auto* dis = reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam);
      {
        CanvasOnDC lease(canvas_, dis->hDC);
        canvas_->Font()->Assign(Font());
        canvas_->Brush()->SetColor(clBtnFace);
        DrawTab(static_cast<int>(dis->itemID), dis->rcItem, (dis->itemState & win::ODS_SELECTED) != 0);
      }
      m.Result = 1;
      return;
    }
    case win::WM_SIZE:
      TWinControl::Dispatch(m);
      Realign();
      return;
    case CM_FONTCHANGED:
      TWinControl::Dispatch(m);
      Realign();
      return;
  }
  TWinControl::Dispatch(m);
}

// ---- TTabControl -------------------------------------------------------------------------------------------------

TTabControl::TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner), tabs_(new rtl::TStringList) {
  tabs_->OnChange = [this](TObject*) {
    int count = tabs_->Count();
    if (tab_index_ >= count) tab_index_ = count - 1;
    if (tab_index_ < 0 && count > 0) tab_index_ = 0;  // as the window selects the first tab it gets
    UpdateTabs();
  };
}

TTabControl::~TTabControl() {
  tabs_->OnChange = nullptr;
  delete tabs_;
}

std::vector<String> TTabControl::TabCaptions() const {
  std::vector<String> out;
  for (int i = 0; i < tabs_->Count(); ++i) out.push_back(tabs_->Strings(i));
  return out;
}

// ---- TTabSheet ---------------------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetControlStyle({TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                   TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                   TControlStyleFlag::csDoubleClicks});
  SetVisible(false);
  SetLeastFromContent(true);
  SetAutoScroll(true);
}

void TTabSheet::BeforeDestruction() {
  if (page_control_) page_control_->RemovePage(this);
  TScrollingWinControl::BeforeDestruction();
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  if (page_control_ == Value) return;
  if (page_control_) page_control_->RemovePage(this);
  TScrollingWinControl::SetParent(Value);
  if (Value) Value->InsertPage(this);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  auto* pc = dynamic_cast<TPageControl*>(AParent);
  if (pc || page_control_) {
    SetPageControl(pc);
    if (!pc) TScrollingWinControl::SetParent(AParent);
    return;
  }
  TScrollingWinControl::SetParent(AParent);
}

int TTabSheet::PageIndex() const {
  if (!page_control_) return -1;
  auto& p = page_control_->pages_;
  return static_cast<int>(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int Value) {
  if (!page_control_) return;
  auto& p = page_control_->pages_;
  int at = PageIndex();
  Value = std::clamp(Value, 0, static_cast<int>(p.size()) - 1);
  if (at == Value) return;
  p.erase(p.begin() + at);
  p.insert(p.begin() + Value, this);
  page_control_->PagesChanged();
}

int TTabSheet::TabIndex() const {
  if (!page_control_ || !tab_visible_) return -1;
  int n = 0;
  for (TTabSheet* s : page_control_->pages_) {
    if (s == this) return n;
    if (s->tab_visible_) ++n;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool Value) {
  if (tab_visible_ == Value) return;
  tab_visible_ = Value;
  if (page_control_) page_control_->PagesChanged();
}

void TTabSheet::SetImageIndex(int Value) {
  image_index_ = Value;
  if (page_control_) page_control_->UpdateTabs();
}

void TTabSheet::DoShow() {
  if (OnShow) OnShow(this);
}
void TTabSheet::DoHide() {
  if (OnHide) OnHide(this);
}

void TTabSheet::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
      if (page_control_) page_control_->UpdateTabs();
      break;
    case CM_SHOWINGCHANGED:
      TScrollingWinControl::Dispatch(m);
      try {
        if (Showing())
          DoShow();
        else
          DoHide();
      } catch (...) {
        if (Application) Application->HandleException(this);
      }
      return;
  }
  TScrollingWinControl::Dispatch(m);
}

// ---- TPageControl ------------------------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {
  SetControlStyle(ControlStyle() - TControlStyle{TControlStyleFlag::csAcceptsControls});
}

void TPageControl::BeforeDestruction() {
  for (TTabSheet* s : pages_) s->page_control_ = nullptr;
  pages_.clear();
  active_page_ = nullptr;
  TCustomTabControl::BeforeDestruction();
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) rtl::TList::Error(rtl::kListIndexError, Index);
  return pages_[static_cast<std::size_t>(Index)];
}

std::vector<String> TPageControl::TabCaptions() const {
  std::vector<String> out;
  for (TTabSheet* s : pages_)
    if (s->tab_visible_) out.push_back(s->Caption());
  return out;
}

int TPageControl::GetImageIndex(int TabIndex) const {
  for (TTabSheet* s : pages_)
    if (s->TabIndex() == TabIndex) return s->image_index_;
  return -1;
}

void TPageControl::InsertPage(TTabSheet* Page) {
  pages_.push_back(Page);
  Page->page_control_ = this;
  PagesChanged();
  // The first page to arrive becomes the active one.
  if (!active_page_) SetActivePage(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  if (Page == active_page_) {
    TTabSheet* next = FindNextPage(Page, true, false);
    ChangeActivePage(next == Page ? nullptr : next);
  }
  pages_.erase(std::find(pages_.begin(), pages_.end(), Page));
  Page->page_control_ = nullptr;
  PagesChanged();
}

void TPageControl::PagesChanged() {
  tab_index_ = active_page_ ? active_page_->TabIndex() : -1;
  UpdateTabs();
  Realign();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
  int n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), CurPage);
  int start = it == pages_.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - pages_.begin());
  int i = start;
  do {
    i = GoForward ? (i + 1) % n : (i + n - 1) % n;
    TTabSheet* p = pages_[static_cast<std::size_t>(i)];
    if (!CheckTabVisible || p->tab_visible_) return p;
  } while (i != start);
  return nullptr;
}

void TPageControl::ChangeActivePage(TTabSheet* Page) {
  if (active_page_ == Page) return;
  TCustomForm* form = GetParentForm(this);
  if (form && active_page_ && active_page_->ContainsControl(form->ActiveControl())) {
    form->SetActiveControl(active_page_);
  }
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
    if (form && active_page_ && form->ActiveControl() == active_page_) {
      if (Page->CanFocus())
        form->SetActiveControl(Page);
      else
        form->SetActiveControl(this);
    }
  }
  TTabSheet* old = active_page_;
  active_page_ = Page;
  if (old) old->SetVisible(false);
  Realign();
  // The focus that was on the old sheet goes to the first control of the new one.
  if (form && active_page_ && form->ActiveControl() == active_page_) active_page_->SelectNext(nullptr, true, true);
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->page_control_ != this) return;
  ChangeActivePage(Page);
  SetTabIndex(Page ? Page->TabIndex() : -1);
}

int TPageControl::ActivePageIndex() const { return active_page_ ? active_page_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
  SetActivePage(Value >= 0 && Value < PageCount() ? pages_[static_cast<std::size_t>(Value)] : nullptr);
}

void TPageControl::Change() {
  // The tab the user chose shows its sheet before OnChange runs.
  int index = TabIndex();
  TTabSheet* page = nullptr;
  for (TTabSheet* s : pages_)
    if (s->TabIndex() == index && index >= 0) page = s;
  ChangeActivePage(page);
  TCustomTabControl::Change();
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* page = FindNextPage(active_page_, GoForward, CheckTabVisible);
  if (!page || page == active_page_ || !CanChange()) return;
  SetTabIndex(page->TabIndex());
  Change();
}

TSize TPageControl::LeastSize() {
  const TRect page = DisplayRect();
  const int across = win::GetSystemMetrics(win::SM_CXVSCROLL) + 2 * win::GetSystemMetrics(win::SM_CXHSCROLL),
            down = win::GetSystemMetrics(win::SM_CYHSCROLL) + 2 * win::GetSystemMetrics(win::SM_CYVSCROLL);
  return {Width() - (page.right - page.left) + across, Height() - (page.bottom - page.top) + down};
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
  for (TTabSheet* s : pages_) s->SetBounds(Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top);
  TCustomTabControl::AlignControls(AControl, Rect);
}

void TPageControl::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGKEY && m.WParam == win::VK_TAB && win::GetKeyState(win::VK_CONTROL) < 0 && HandleAllocated() &&
      (Focused() || win::IsChild(Handle(), win::GetFocus()))) {
    SelectNextPage(win::GetKeyState(win::VK_SHIFT) >= 0);
    m.Result = 1;
    return;
  }
  // Ctrl+PgDn and Ctrl+PgUp turn the sheets as Ctrl+Tab does, before the focused control sees them (a control reports
  // its keys to its parents first).
  if (m.Msg == CM_CHILDKEY && (m.WParam == win::VK_NEXT || m.WParam == win::VK_PRIOR) &&
      win::GetKeyState(win::VK_CONTROL) < 0 && win::GetKeyState(win::VK_MENU) >= 0) {
    SelectNextPage(m.WParam == win::VK_NEXT);
    m.Result = 1;
    return;
  }
  TCustomTabControl::Dispatch(m);
}

// ---- Status bar --------------------------------------------------------------------------------------------------

int TStatusPanel::Index() const {
  auto& v = bar_->Panels()->items_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}
void TStatusPanel::SetText(const String& Value) {
  if (text_ == Value) return;
  text_ = Value;
  bar_->Panels()->Changed();
}
void TStatusPanel::SetWidth(int Value) {
  width_ = std::max(Value, 0);
  bar_->Panels()->Changed();
}
void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
  style_ = Value;
  bar_->Panels()->Changed();
}
void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
  bevel_ = Value;
  bar_->Panels()->Changed();
}
void TStatusPanel::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  bar_->Panels()->Changed();
}

TStatusPanel* TStatusPanels::Add() {
  auto* p = new TStatusPanel(bar_);
  items_.push_back(p);
  Changed();
  return p;
}

void TStatusPanels::Delete(int Index) {
  TStatusPanel* p = Items(Index);
  items_.erase(items_.begin() + Index);
  delete p;
  Changed();
}

void TStatusPanels::Clear() {
  for (TStatusPanel* p : items_) delete p;
  items_.clear();
  Changed();
}

TStatusPanel* TStatusPanels::Items(int Index) const {
  if (Index < 0 || Index >= Count()) rtl::TList::Error(rtl::kListIndexError, Index);
  return items_[static_cast<std::size_t>(Index)];
}

void TStatusPanels::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) Changed();
}

void TStatusPanels::Changed() {
  if (!updating_ && bar_) bar_->UpdatePanels();
}

TStatusBar::TStatusBar(TComponent* AOwner)
    : TWinControl(AOwner), panels_(new TStatusPanels(this)), canvas_(new TControlCanvas) {
  canvas_->SetControl(this);
  SetControlStyle({TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                   TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csOpaque});
  SetColor(clBtnFace);
  SetBounds(0, 0, 200, 19);
  SetAlign(TAlign::alBottom);
}

TStatusBar::~TStatusBar() {
  panels_->bar_ = nullptr;
  delete panels_;
  delete canvas_;
}

TSize TStatusBar::LeastSize() { return {Width() - ClientWidth(), Height() - ClientHeight()}; }

void TStatusBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"msctls_statusbar32");
  Params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | (size_grip_ ? SBARS_SIZEGRIP : 0);
  Params.WindowClass.style &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  UpdatePanels();
}

void TStatusBar::SetSimplePanel(bool Value) {
  simple_panel_ = Value;
  if (HandleAllocated()) win::SendMessageW(Handle(), SB_SIMPLE, Value, 0);
}

void TStatusBar::SetSimpleText(const String& Value) {
  simple_text_ = Value;
  if (HandleAllocated())
    win::SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<win::LPARAM>(simple_text_.c_str()));
}

void TStatusBar::SetSizeGrip(bool Value) { SetAndRecreate(size_grip_, Value); }

void TStatusBar::SetBorderWidth(int Value) {
  border_width_ = std::max(Value, 0);
  if (HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpRecalcFrame);
}

std::vector<int> SharedPanelWidths(std::span<const int> Widths, std::span<const std::pair<int, int>> GivingWay,
                                   int Grip, int Width) {
  std::vector<int> w(Widths.begin(), Widths.end());
  int excess = Grip - Width;
  for (int v : w) excess += v;
  for (auto [i, least] : GivingWay) {
    if (i < 0 || static_cast<std::size_t>(i) >= w.size()) continue;
    int& v = w[static_cast<std::size_t>(i)];
    const int givesWay = std::clamp(excess, 0, std::max(0, v - least));
    v -= givesWay;
    excess -= givesWay;
  }
  return w;
}

TRect TStatusBar::PanelRect(int Index) {
  TRect r{0, 0, 0, 0};
  if (Index >= 0 && Index < panels_->Count())
    win::SendMessageW(Handle(), SB_GETRECT, static_cast<win::WPARAM>(Index), reinterpret_cast<win::LPARAM>(&r));
  return r;
}

void TStatusBar::UpdatePanels() {
  if (!HandleAllocated()) return;
  win::HWND h = Handle();
  int n = std::min(panels_->Count(), kStatusMaxParts);
  std::vector<int> edges;
  int at = 0;
  for (int i = 0; i < n; ++i) {
    at += panels_->items_[static_cast<std::size_t>(i)]->Width();
    edges.push_back(i == n - 1 ? -1 : at);
  }
  if (edges.empty()) edges.push_back(-1);
  win::SendMessageW(h, SB_SETPARTS, edges.size(), reinterpret_cast<win::LPARAM>(edges.data()));
  for (int i = 0; i < n; ++i) {
    TStatusPanel* p = panels_->items_[static_cast<std::size_t>(i)];
    win::WPARAM flags = static_cast<win::WPARAM>(i);
    if (p->Bevel() == TStatusPanelBevel::pbNone) flags |= SBT_NOBORDERS;
    if (p->Bevel() == TStatusPanelBevel::pbRaised) flags |= SBT_POPOUT;
    if (p->Style() == TStatusPanelStyle::psOwnerDraw) {
      win::SendMessageW(h, SB_SETTEXTW, flags | SBT_OWNERDRAW, reinterpret_cast<win::LPARAM>(p));
    } else {
      String text = (p->Alignment() == TAlignment::taCenter         ? u"\t"
                     : p->Alignment() == TAlignment::taRightJustify ? u"\t\t"
                                                                    : u"") +
                    p->Text();
      win::SendMessageW(h, SB_SETTEXTW, flags, reinterpret_cast<win::LPARAM>(text.c_str()));
    }
  }
  win::SendMessageW(h, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<win::LPARAM>(simple_text_.c_str()));
  win::SendMessageW(h, SB_SIMPLE, simple_panel_, 0);
}

void TStatusBar::Dispatch(TMessage& m) {
  if (m.Msg == win::WM_NCCALCSIZE) {
    TWinControl::Dispatch(m);
    ShrinkClientRect(m, border_width_, border_width_, border_width_, border_width_);
    return;
  }
  if (m.Msg == win::WM_NCPAINT) {
    TWinControl::Dispatch(m);
    if (border_width_ > 0) {
      win::HDC dc = win::GetWindowDC(Handle());
      win::RECT w;
      win::GetWindowRect(Handle(), &w);
      FillBorderBand(dc, {0, 0, w.right - w.left, w.bottom - w.top}, border_width_, Brush()->Handle());
      win::ReleaseDC(Handle(), dc);
    }
    return;
  }
  if (m.Msg == CN_DRAWITEM) {
    auto* dis = reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam);
    auto* panel = reinterpret_cast<TStatusPanel*>(dis->itemData);
    auto& items = panels_->items_;
    // Only a panel of this bar (the item data comes through the window and might be stale).
    if (OnDrawPanel && std::find(items.begin(), items.end(), panel) != items.end()) {
      CanvasOnDC lease(canvas_, dis->hDC);
      canvas_->Font()->Assign(Font());
      canvas_->Brush()->SetColor(clBtnFace);
      OnDrawPanel(this, panel, dis->rcItem);
    }
    m.Result = 1;
    return;
  }
  TWinControl::Dispatch(m);
}

// ---- TTrackBar ---------------------------------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 150, 45);
}

void TTrackBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"msctls_trackbar32");
  if (orientation_ == TTrackBarOrientation::trVertical) Params.Style |= TBS_VERT;
  if (tick_style_ == TTickStyle::tsNone) Params.Style |= TBS_NOTICKS;
  if (tick_style_ == TTickStyle::tsAuto) Params.Style |= TBS_AUTOTICKS;
  if (tick_marks_ == TTickMark::tmTopLeft) Params.Style |= TBS_TOP;
  if (tick_marks_ == TTickMark::tmBoth) Params.Style |= TBS_BOTH;
  Params.Style |= TBS_ENABLESELRANGE;
}

void TTrackBar::CreateWnd() {
  TWinControl::CreateWnd();
  win::HWND h = Handle();
  win::SendMessageW(h, TBM_SETRANGEMIN, 0, min_);
  win::SendMessageW(h, TBM_SETRANGEMAX, 0, max_);
  win::SendMessageW(h, TBM_SETTICFREQ, static_cast<win::WPARAM>(frequency_), 0);
  win::SendMessageW(h, TBM_SETLINESIZE, 0, line_size_);
  win::SendMessageW(h, TBM_SETPAGESIZE, 0, page_size_);
  win::SendMessageW(h, TBM_SETSELSTART, 0, sel_start_);
  win::SendMessageW(h, TBM_SETSELEND, 0, sel_end_);
  for (int t : ticks_) win::SendMessageW(h, TBM_SETTIC, 0, t);
  win::SendMessageW(h, TBM_SETPOS, 1, position_);
}

void TTrackBar::SetRange(int AMin, int AMax) {
  if (AMax < AMin) AMax = AMin;
  min_ = AMin;
  max_ = AMax;
  position_ = std::clamp(position_, min_, max_);
  if (HandleAllocated()) {
    win::SendMessageW(Handle(), TBM_SETRANGEMIN, 0, min_);
    win::SendMessageW(Handle(), TBM_SETRANGEMAX, 1, max_);
  }
}

int TTrackBar::Position() const { return position_; }

void TTrackBar::SetPosition(int Value) {
  Value = std::clamp(Value, min_, max_);
  if (Value == position_) return;
  position_ = Value;
  if (HandleAllocated()) win::SendMessageW(Handle(), TBM_SETPOS, 1, Value);
  if (OnChange) OnChange(this);
}

void TTrackBar::SetFrequency(int Value) {
  frequency_ = std::max(Value, 1);
  if (HandleAllocated()) win::SendMessageW(Handle(), TBM_SETTICFREQ, static_cast<win::WPARAM>(frequency_), 0);
}
void TTrackBar::SetLineSize(int Value) {
  line_size_ = Value;
  if (HandleAllocated()) win::SendMessageW(Handle(), TBM_SETLINESIZE, 0, Value);
}
void TTrackBar::SetPageSize(int Value) {
  page_size_ = Value;
  if (HandleAllocated()) win::SendMessageW(Handle(), TBM_SETPAGESIZE, 0, Value);
}
void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
  if (orientation_ == Value) return;
  orientation_ = Value;
  SetBounds(Left(), Top(), Height(), Width());
  RecreateWnd();
}
void TTrackBar::SetTickMarks(TTickMark Value) {
  tick_marks_ = Value;
  RecreateWnd();
}
void TTrackBar::SetTickStyle(TTickStyle Value) {
  tick_style_ = Value;
  RecreateWnd();
}
void TTrackBar::SetTick(int Value) {
  ticks_.push_back(Value);
  if (HandleAllocated()) win::SendMessageW(Handle(), TBM_SETTIC, 0, Value);
}
void TTrackBar::SetSelection(int AStart, int AEnd) {
  sel_start_ = AStart;
  sel_end_ = AEnd;
  if (HandleAllocated()) {
    win::SendMessageW(Handle(), TBM_SETSELSTART, 0, AStart);
    win::SendMessageW(Handle(), TBM_SETSELEND, 1, AEnd);
  }
}

void TTrackBar::Dispatch(TMessage& m) {
  if (m.Msg == CN_HSCROLL || m.Msg == CN_VSCROLL) {
    int pos = static_cast<int>(win::SendMessageW(Handle(), TBM_GETPOS, 0, 0));
    if (pos != position_) {
      position_ = pos;
      if (OnChange) OnChange(this);
    }
    m.Result = 0;
    return;
  }
  TWinControl::Dispatch(m);
}

// ---- TScrollBar --------------------------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, win::GetSystemMetrics(win::SM_CYHSCROLL));
}

void TScrollBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"ScrollBar");
  Params.Style |= kind_ == TScrollBarKind::sbVertical ? win::SBS_VERT : win::SBS_HORZ;
}

void TScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateInfo();
}

void TScrollBar::UpdateInfo() {
  if (!HandleAllocated()) return;
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  si.nMin = min_;
  si.nMax = max_;
  si.nPage = static_cast<win::UINT>(page_size_);
  si.nPos = position_;
  win::SetScrollInfo(Handle(), win::SB_CTL, &si, win::TRUE);
}

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (kind_ == Value) return;
  kind_ = Value;
  SetBounds(Left(), Top(), Height(), Width());
  RecreateWnd();
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw rtl::EInvalidOperation(u"Значение свойства полосы прокрутки вне допустимого диапазона");
  int top = page_size_ > 0 ? AMax - page_size_ + 1 : AMax;
  APosition = std::clamp(APosition, AMin, std::max(top, AMin));
  bool changed = APosition != position_;
  min_ = AMin;
  max_ = AMax;
  position_ = APosition;
  UpdateInfo();
  if (changed && OnChange) OnChange(this);
}

void TScrollBar::SetPageSize(int Value) {
  page_size_ = std::clamp(Value, 0, max_ - min_ + 1);
  UpdateInfo();
}

void TScrollBar::Dispatch(TMessage& m) {
  if (m.Msg != CN_HSCROLL && m.Msg != CN_VSCROLL) {
    TWinControl::Dispatch(m);
    return;
  }
  int code = static_cast<int>(m.WParam & 0xFFFF);
  if (code > static_cast<int>(TScrollCode::scEndScroll)) return;
  auto sc = static_cast<TScrollCode>(code);
  int pos = position_;
  switch (sc) {
    case TScrollCode::scLineUp: pos -= small_change_; break;
    case TScrollCode::scLineDown: pos += small_change_; break;
    case TScrollCode::scPageUp: pos -= large_change_; break;
    case TScrollCode::scPageDown: pos += large_change_; break;
    case TScrollCode::scPosition:
    case TScrollCode::scTrack: {
      win::SCROLLINFO si;
      si.fMask = win::SIF_TRACKPOS;
      win::GetScrollInfo(Handle(), win::SB_CTL, &si);
      pos = si.nTrackPos;
      break;
    }
    case TScrollCode::scTop: pos = min_; break;
    case TScrollCode::scBottom: pos = max_; break;
    case TScrollCode::scEndScroll: break;
  }
  int top = page_size_ > 0 ? max_ - page_size_ + 1 : max_;
  pos = std::clamp(pos, min_, std::max(top, min_));
  if (OnScroll) OnScroll(this, sc, pos);
  SetPosition(pos);
}

}  // namespace forms
