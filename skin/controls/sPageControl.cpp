#include "skin/controls/sPageControl.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/forms/docking.h"
#include "platform/forms/forms.h"
#include "platform/forms/imglist.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/flagsets.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/handlers/acSpinWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/StdLook.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using forms::TTabPosition;
using forms::TTabStyle;

namespace {
constexpr std::uint32_t ACS_FRAMECHANGED = 0x40000;  // the non-client margins must be recalculated

bool IsEmpty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
forms::TShiftState KeysToShift(win::WPARAM Keys) {
  forms::TShiftState s;
  if (Keys & win::MK_CONTROL) s = s + forms::TShiftState{forms::TShiftStateFlag::ssCtrl};
  if (Keys & win::MK_SHIFT) s = s + forms::TShiftState{forms::TShiftStateFlag::ssShift};
  if (win::GetKeyState(win::VK_MENU) < 0) s = s + forms::TShiftState{forms::TShiftStateFlag::ssAlt};
  return s;
}
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The part R of Src into a new 32-bit bitmap.
TBitmap* CopyPart(TBitmap* Src, const TRect& R) {
  TBitmap* b = NewBitmap32(std::max(0, RectWidth(R)), std::max(0, RectHeight(R)));
  if (Src)
    win::BitBlt(b->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), Src->Canvas()->Handle(), R.left, R.top,
                win::SRCCOPY);
  return b;
}

// The parent's background (or its colour) into R of Bmp; CacheInfo's origin is the bitmap's origin in the parent.
void FillFromBackground(TBitmap* Bmp, const TRect& R, const TCacheInfo& CacheInfo) {
  if (IsEmpty(R)) return;
  if (CacheInfo.Ready && CacheInfo.Bmp)
    win::BitBlt(Bmp->Canvas()->Handle(), R.left, R.top, RectWidth(R), RectHeight(R), CacheInfo.Bmp->Canvas()->Handle(),
                CacheInfo.X + R.left, CacheInfo.Y + R.top, win::SRCCOPY);
  else
    FillRectWithColor(Bmp->Canvas()->Handle(), R, CacheInfo.FillColor);
}

bool SideTabs(TTabPosition P) { return P == TTabPosition::tpLeft || P == TTabPosition::tpRight; }
}  // namespace

// ---- TsTabSkinData --------------------------------------------------------------------------------------------------

void TsTabSkinData::SetCustomFont(bool Value) {
  FCustomFont = Value;
  TsPageControl* pc = FPage ? FPage->SkinnedPageControl() : nullptr;
  if (pc && !(pc->ComponentState() & rtl::csLoading)) {
    pc->SkinData()->SetBGChanged(true);
    if (pc->HandleAllocated()) win::RedrawWindow(pc->Handle(), nullptr, nullptr, win::rdwPaintFrameNowNoErase);
  }
}

void TsTabSkinData::SetSkinSection(const String& Value) {
  if (FSkinSection == Value) return;
  FSkinSection = Value;
  if (TsPageControl* pc = FPage ? FPage->SkinnedPageControl() : nullptr) pc->SkinData()->Invalidate();
}

// ---- TacPageMargins -------------------------------------------------------------------------------------------------

TacPageMargins::TacPageMargins(forms::TControl* AOwner) : FOwner(AOwner) { Clear(); }

void TacPageMargins::AssignTo(rtl::TPersistent* Dest) const {
  auto* d = dynamic_cast<TacPageMargins*>(Dest);
  if (!d) throw rtl::Exception(u"Cannot assign page margins to another kind of object");
  d->FOffsetLeft = FOffsetLeft;
  d->FOffsetTop = FOffsetTop;
  d->FOffsetRight = FOffsetRight;
  d->FOffsetBottom = FOffsetBottom;
}

void TacPageMargins::SetOffset(int Index, int Value) {
  int* field = Index == 0 ? &FOffsetLeft : Index == 1 ? &FOffsetTop : Index == 2 ? &FOffsetRight : &FOffsetBottom;
  if (*field == Value) return;
  *field = Value;
  auto* w = dynamic_cast<forms::TWinControl*>(FOwner);
  if (w && !(w->ComponentState() & rtl::csLoading) && w->HandleAllocated())
    w->Perform(win::WM_SIZE, 0, win::MAKELPARAM(w->Width(), w->Height()));
}

// ---- TsTabSheet -----------------------------------------------------------------------------------------------------

TsTabSheet::TsTabSheet(rtl::TComponent* AOwner) : forms::TTabSheet(AOwner), FCommonData(new TsTabSkinData(this)) {}

TsTabSheet::~TsTabSheet() {
  FreeWndHandler(FBarsWnd);
  delete AnimTimer;
  AnimTimer = nullptr;
  delete FCommonData;
}

TsPageControl* TsTabSheet::SkinnedPageControl() const { return dynamic_cast<TsPageControl*>(PageControl()); }

void TsTabSheet::CreateParams(forms::TCreateParams& Params) {
  forms::TTabSheet::CreateParams(Params);
  Params.WindowClass.style &= ~(win::CS_VREDRAW | win::CS_HREDRAW);
}

void TsTabSheet::CreateWnd() {
  forms::TTabSheet::CreateWnd();
  RefreshBars();
}

void TsTabSheet::RefreshBars() {
  TsPageControl* pc = SkinnedPageControl();
  if (FBarsWnd && FBarsWnd->Destroyed) FreeWndHandler(FBarsWnd);
  // A bordered page keeps the platform's bars: the handler would move the border by the skin's offset for bars.
  if (!pc || !HandleAllocated() || (ComponentState() & rtl::csDestroying) || !pc->SkinData()->Skinned(true) ||
      FBorderWidth) {
    FreeWndHandler(FBarsWnd);
    return;
  }
  if (FBarsWnd) return;
  // Its own skin data: the page's background and skin commands stay the page control's.
  TacSkinParams p;
  p.SkinSection = u"TRANSPARENT";
  FBarsWnd = NewWndHandler<TacScrollWnd>(Handle(), nullptr, pc->SkinData()->SkinManager(), p, true);
}

void TsTabSheet::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TTabSheet::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == FTabMenu) FTabMenu = nullptr;
}

void TsTabSheet::SetButtonSkin(const String& Value) {
  if (FButtonSkin == Value) return;
  FButtonSkin = Value;
  if (TsPageControl* pc = SkinnedPageControl()) pc->SkinData()->Invalidate();
}

void TsTabSheet::SetTabMenu(forms::TPopupMenu* Value) {
  if (FTabMenu == Value) return;
  if (FTabMenu) FTabMenu->RemoveFreeNotification(this);
  FTabMenu = Value;
  if (FTabMenu) FTabMenu->FreeNotification(this);
}

void TsTabSheet::SetTabSkin(const String& Value) {
  if (FTabSkin == Value) return;
  FTabSkin = Value;
  TsPageControl* pc = SkinnedPageControl();
  if (pc && !(pc->ComponentState() & rtl::csLoading) && Visible()) {
    pc->SkinData()->SetBGChanged(true);
    if (pc->HandleAllocated()) win::RedrawWindow(pc->Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
  }
}

void TsTabSheet::SetUseCloseBtn(bool Value) {
  if (FUseCloseBtn == Value) return;
  FUseCloseBtn = Value;
  TsPageControl* pc = SkinnedPageControl();
  if (pc && !(pc->ComponentState() & rtl::csLoading)) pc->RepaintTab(PageIndex(), false);
}

void TsTabSheet::SetBorderWidth(int Value) {
  Value = std::max(Value, 0);
  if (FBorderWidth == Value) return;
  FBorderWidth = Value;
  RefreshBars();
  if (HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
  Realign();
}

void TsTabSheet::SetTabType(TacTabType Value) {
  if (FTabType == Value) return;
  FTabType = Value;
  if (FTabSkin.empty()) {
    if (Value == TacTabType::ttButton) FTabSkin = u"SPEEDBUTTON";
    if (Value == TacTabType::ttMenu) FTabSkin = u"MENUBTN";
  } else if (Value == TacTabType::ttTab) {
    FTabSkin.clear();
  }
  if (TsPageControl* pc = SkinnedPageControl()) {
    pc->UpdateCloseBtnSize();
    Perform(forms::CM_TEXTCHANGED, 0, 0);
    // A page that became a button tab stops being the active one.
    if (pc->ActivePage()) pc->SetActivePage(pc->GetSelectablePage(pc->ActivePage()->PageIndex()));
  }
}

void TsTabSheet::EraseBackground(TMessage& Message) {
  TsPageControl* pc = SkinnedPageControl();
  TsCommonData* d = pc->SkinData();
  d->SetUpdating(d->Updating());
  auto dc = reinterpret_cast<win::HDC>(Message.WParam);
  Message.Result = 1;
  if (!dc) return;
  if ((d->CtrlSkinState & ACS_PRINTING) && d->PrintDC && d->PrintDC != dc) return;
  if (d->FUpdating) return;
  if (d->BGChanged) pc->PreparePageCache();
  if (!d->FCacheBmp) return;
  const int x = Left() + BorderWidth() + pc->FAddedPadding.left, y = Top() + BorderWidth() + pc->FAddedPadding.top;
  CopyCacheExcludingChildren(this, d, TRect{x, y, x + ClientWidth(), y + ClientHeight()},
                             TRect{0, 0, ClientWidth(), ClientHeight()}, dc, false);
  PaintGraphicChildren(dc, this, true, TPoint{0, 0});
  RefreshChildControls(this);
}

void TsTabSheet::PaintBorder(win::HDC DC) {
  TsPageControl* pc = SkinnedPageControl();
  const int b = BorderWidth();
  if (!b || !Showing() || WindowAnimationActive) return;
  TsCommonData* d = pc->SkinData();
  if (d->Skinned()) {
    d->SetUpdating(d->Updating());
    if (d->FUpdating || !d->FCacheBmp) return;
    CopyBorderStrips(DC, 0, 0, Width(), Height(), d->FCacheBmp->Canvas()->Handle(), Left() + pc->FAddedPadding.left,
                     Top() + pc->FAddedPadding.top, b, b, b, b);
  } else {
    FillBorderWithColor(DC, TRect{0, 0, Width(), Height()}, b, b, b, b, Color());
  }
}

void TsTabSheet::AnswerBackground(TMessage& Message) {
  TsPageControl* pc = SkinnedPageControl();
  TsCommonData* d = pc->SkinData();
  auto& q = *reinterpret_cast<TacBackgroundQuery*>(Message.LParam);
  Message.Result = 1;
  if (!FCommonData->SkinSection().empty() && d->FCacheBmp && d->FCacheBmp->Width() > 0) {
    if (d->BGChanged) pc->PreparePageCache();
    q.AnswerType = 2;
    q.Bmp = d->FCacheBmp;
    q.X = q.Y = 0;
  } else {
    HandleSkinCommand(Message, d);
    if (q.AnswerType == 3) {
      d->SetUpdating(true);
      return;
    }
    q.FillRect = TRect{0, 0, 0, 0};
  }
  if (!q.Bmp || q.DrawNow) return;
  q.X += Left() + BorderWidth() + pc->FAddedPadding.left;
  q.Y += Top() + BorderWidth() + pc->FAddedPadding.top;
  if (q.AnswerType == 1) {
    q.R.left = q.X - Left();
    q.R.top = q.Y - Top();
  }
}

bool TsTabSheet::HandleSkinCommandOfSheet(TMessage& Message) {
  TsPageControl* pc = SkinnedPageControl();
  TsCommonData* d = pc->SkinData();
  TsSkinManager* m = d->SkinManager();
  const int code = AlphaCmdOf(Message);
  const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == m;
  switch (code) {
    case skcSkinLoaded:
    case skcFontChanged: BroadcastToChildControls(this, Message); return false;
    case skcSkinRemoved:
      if (own) {
        FreeWndHandler(FBarsWnd);
        Repaint();
        if (HandleAllocated())
          win::SetClassLongPtrW(Handle(), win::GCLP_HBRBACKGROUND,
                                reinterpret_cast<win::LONG_PTR>(win::GetSysColorBrush(win::COLOR_BTNFACE)));
      }
      BroadcastToChildControls(this, Message);
      return false;
    case skcSkinApplied:
      if (own) RefreshBars();
      if (own && (Visible() || (ComponentState() & rtl::csDesigning))) Repaint();
      BroadcastToChildControls(this, Message);
      if (m && m->IsActive() && HandleAllocated() && m->Brushes[0])
        win::SetClassLongPtrW(Handle(), win::GCLP_HBRBACKGROUND, reinterpret_cast<win::LONG_PTR>(m->Brushes[0]));
      return false;
    case skcParentUpdated:
      if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNow);
      RefreshChildControls(this);
      return true;
    case skcIsSkinned:
    case skcSetPrintDC: Message.Result = 1; return true;
    case skcGetDefaultSection:
      if (!m) return false;
      Message.Result = m->GetSkinIndex(u"TABSHEET") + 1;
      return true;
    case skcIsUpdating:
      if (!d->Skinned()) return false;
      Message.Result = d->Updating() ? 1 : 0;
      return true;
    case skcChildMoved:
      if (!d->Skinned()) return false;
      {
        const TsGeneralData* g = IsValidSection(d->CommonSkinData(), d->SkinIndex)
                                     ? &d->CommonSkinData()->gd[static_cast<size_t>(d->SkinIndex)]
                                     : nullptr;
        Message.Result = g && g->Props[0].GradientPercent + g->Props[0].ImagePercent > 0 ? 1 : d->RepaintIfMoved();
      }
      return true;
    case skcCheckRepaint: {
      d->SetBGChanged(d->BGChanged || d->RepaintIfMoved());
      if ((Message.WParam & 0xFFFF) == 1 && HandleAllocated())
        win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateTreeNoErase);
      if (d->RepaintIfMoved())
        for (int i = 0; i < ControlCount(); ++i)
          if (!(Controls(i)->ComponentState() & rtl::csDestroying))
            Controls(i)->Perform(SM_ALPHACMD, AlphaCmdWParam(skcCheckRepaint) | 1, 0);
      return true;
    }
    case skcGetBGColor:
      Message.Result = d->Skinned() ? pc->Perform(SM_ALPHACMD, Message.WParam, Message.LParam)
                                    : static_cast<win::LRESULT>(forms::ColorToRGB(pc->Color()));
      return true;
    case skcGetSkinIndex: {
      auto* q = reinterpret_cast<TacBGSectionQuery*>(Message.LParam);
      int index = -1;
      if (m && !d->SkinSection().empty()) index = m->GetSkinIndex(d->SkinSection());
      if (q) q->SkinIndex = index >= 0 ? index : d->SkinIndex;
      Message.Result = 1;
      return true;
    }
    case skcGetBackground:
      if (!d->Skinned()) return false;
      AnswerBackground(Message);
      return true;
    case skcGetApplication: Message.Result = reinterpret_cast<win::LRESULT>(forms::Application); return true;
    case skcGetBGSection:
      if (!d->Skinned()) return false;
      if (auto* q = reinterpret_cast<TacBGSectionQuery*>(Message.LParam)) {
        if (IsTransparentState(d, q->State)) {
          win::OffsetRect(&q->R, pc->Left(), pc->Top());
          Message.Result = pc->Parent() ? ForwardBGSectionQuery(pc->Parent(), *q) : 0;
          return true;
        }
        q->SkinIndex = d->SkinIndex;
      }
      Message.Result = 1;
      return true;
    case skcDrawsOverParent: Message.Result = 1; return true;
    case skcSetPPI: BroadcastToChildControls(this, Message); return true;
  }
  return false;
}

void TsTabSheet::WndProc(TMessage& Message) {
  TsPageControl* pc = SkinnedPageControl();
  if (!pc || !FCommonData) {
    forms::TTabSheet::WndProc(Message);
    return;
  }
  TsCommonData* d = pc->SkinData();
  if (Message.Msg == win::WM_NCCALCSIZE) {
    forms::TTabSheet::WndProc(Message);
    if (auto* p = reinterpret_cast<win::NCCALCSIZE_PARAMS*>(Message.LParam); p && FBorderWidth)
      win::InflateRect(&p->rgrc[0], -FBorderWidth, -FBorderWidth);
    return;
  }
  if (Message.Msg == SM_ALPHACMD) {
    if (HandleSkinCommandOfSheet(Message)) return;
    forms::TTabSheet::WndProc(Message);
    return;
  }
  const bool destroying = (ComponentState() & rtl::csDestroying) || (pc->ComponentState() & rtl::csDestroying);
  const bool skinned = !destroying && d->Skinned();
  if (Message.Msg == win::WM_ERASEBKGND) {
    if (!skinned || !Showing()) {
      forms::TTabSheet::WndProc(Message);
      return;
    }
    EraseBackground(Message);
    return;
  }
  if (Message.Msg == win::WM_NCPAINT) {
    // The platform draws the bars of a page that scrolls (a skinned page's handler then covers them with its own).
    if (win::GetWindowLongW(Handle(), win::GWL_STYLE) & (win::WS_HSCROLL | win::WS_VSCROLL))
      forms::TTabSheet::WndProc(Message);
    // Without a skin the border takes the sheet's colour: there are no visual styles here to draw it otherwise.
    if (destroying || !BorderWidth() || !Showing() || WindowAnimationActive) return;
    win::HDC dc = win::GetWindowDC(Handle());
    PaintBorder(dc);
    win::ReleaseDC(Handle(), dc);
    Message.Result = 1;
    return;
  }
  if (skinned) {
    switch (Message.Msg) {
      case win::WM_PAINT:
        if (Visible() || (ComponentState() & rtl::csDesigning)) {
          if (Parent()) win::InvalidateRect(Handle(), nullptr, win::TRUE);
          win::PAINTSTRUCT ps{};
          win::BeginPaint(Handle(), &ps);
          win::EndPaint(Handle(), &ps);
        }
        Message.Result = 0;
        return;
      case win::WM_MOUSEMOVE:
        if (!(ComponentState() & rtl::csDesigning) && DefaultManager()) DefaultManager()->SetActiveControl(Handle());
        break;
      case win::WM_PRINT: {
        auto dc = reinterpret_cast<win::HDC>(Message.WParam);
        win::POINT old{};
        if (BorderWidth()) {
          PaintBorder(dc);
          win::OffsetWindowOrgEx(dc, -BorderWidth(), -BorderWidth(), &old);
        }
        TMessage erase{win::WM_ERASEBKGND, Message.WParam, static_cast<win::LPARAM>(Message.WParam), 0};
        EraseBackground(erase);
        if (BorderWidth()) win::SetWindowOrgEx(dc, old.x, old.y, nullptr);
        Message.Result = 0;
        return;
      }
      case forms::CM_TEXTCHANGED: d->SetBGChanged(true); break;
      case win::WM_PARENTNOTIFY: {
        // A control made on the page later than the page itself is skinned as it comes.
        const int what = win::LOWORD(Message.WParam);
        if ((ComponentState() & (rtl::csLoading | rtl::csDesigning)) ||
            (what != win::WM_CREATE && what != win::WM_DESTROY))
          break;
        forms::TTabSheet::WndProc(Message);
        if (what == win::WM_CREATE) AdaptChildControls(this, true);
        return;
      }
    }
  }
  forms::TTabSheet::WndProc(Message);
  if (!skinned) return;
  switch (Message.Msg) {
    case win::WM_SIZE:
      if (HandleAllocated() && win::IsWindowVisible(Handle())) HandleCommonMessage(Message, d);
      break;
    case forms::CM_ENABLEDCHANGED:
      if (!(ComponentState() & (rtl::csLoading | rtl::csDestroying))) {
        d->SetBGChanged(true);
        if (pc->HandleAllocated()) win::RedrawWindow(pc->Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
      }
      break;
    case forms::CM_TEXTCHANGED: pc->StopTabAnimations(); break;
    case forms::CM_VISIBLECHANGED:
      if (!(ComponentState() & rtl::csDestroying)) VisibilityChanged(Message.WParam != 0);
      break;
  }
}

void TsTabSheet::VisibilityChanged(bool Shown) {
  TsPageControl* pc = SkinnedPageControl();
  TsSkinManager* m = pc->SkinData()->SkinManager();
  // Only a manager that saves memory drops the pictures of what is hidden.
  if (!m || m->Options()->OptimizingPriority() != TacOptimizingPriority::opMemory) return;
  if (!Shown) {
    for (int i = 0; i < ControlCount(); ++i)
      if (auto* c = dynamic_cast<forms::TWinControl*>(Controls(i)); c && c->HandleAllocated())
        SendSkinCommand(c->Handle(), skcDropCache, 0);
    return;
  }
  // A page change that fades paints the control itself; otherwise the control is painted anew before its children.
  const bool fading =
      pc->AllowAnimSwitching() && m->AnimEffects()->PageChange()->Active() && m->Effects()->AllowAnimation();
  if (!fading && pc->HandleAllocated()) win::RedrawWindow(pc->Handle(), nullptr, nullptr, win::rdwRedrawAll);
  if (HandleAllocated()) RefreshChildWindows(Handle());
}

// ---- TacDropBtn -----------------------------------------------------------------------------------------------------

// Not owned as a component: the page control frees it (or it goes with its parent).
TacDropBtn::TacDropBtn(TsPageControl* AOwner) : TsBitBtn(nullptr), FOwner(AOwner) {
  SkinData()->SetSkinSection(u"UPDOWNBTN");
  SetTabStop(false);
  SetShowFocus(false);
  OnPaint = [this](rtl::TObject* Sender, TBitmap* Bmp) { PaintGlyph(Sender, Bmp); };
  Menu = new forms::TPopupMenu(forms::Application);
  AfterConstruction();
}

TacDropBtn::~TacDropBtn() {
  if (Menu) Menu->Free();
  Menu = nullptr;
}

int TacDropBtn::CurrentState() {
  const int s = TsBitBtn::CurrentState();
  return s == 1 && !IsMouseOverControl(this) ? 0 : s;
}

void TacDropBtn::FillPageList() {
  Menu->Items()->Clear();
  Menu->SetImages(FOwner->Images());
  for (int i = 0; i < FOwner->PageCount(); ++i) {
    TsTabSheet* p = FOwner->GetPage(i);
    if (!p || !p->TabVisible() || p->TabType() != TacTabType::ttTab) continue;
    auto* item = new forms::TMenuItem(Menu);
    item->SetCaption(p->Caption());
    item->SetImageIndex(p->ImageIndex());
    item->OnClick = [this](rtl::TObject* Sender) { ItemClick(Sender); };
    item->SetRadioItem(true);
    item->SetName(u"DropItem" + rtl::IntToStr(i));
    item->SetTag(i);
    item->SetGroupIndex(1);
    item->SetChecked(p == FOwner->ActivePage());
    item->SetDefault(p == FOwner->ActivePage());
    item->SetEnabled(p->Enabled() || FOwner->AccessibleDisabledPages());
    Menu->Items()->Add(item);
  }
}

void TacDropBtn::Click() {
  FillPageList();
  TsSkinManager* m = FOwner->SkinData()->SkinManager();
  if (FOwner->SkinData()->Skinned() && m && m->IsActive()) HookControlMenu(Menu, m);
  const TPoint at = FOwner->ClientToScreen(
      TPoint{FOwner->BiDiMode() == forms::TBiDiMode::bdRightToLeft ? Left() + Width() : Left(), Top() + Height()});
  Menu->Popup(at.x, at.y);
  // Deliberate: the keyboard focus stays where it was (the button itself never takes it): taken from every window, the
  // keys typed after a page is picked would reach none.
}

void TacDropBtn::ItemClick(rtl::TObject* Sender) {
  auto* item = dynamic_cast<forms::TMenuItem*>(Sender);
  if (!item) return;
  // Deliberate: a page picked from the list changes as a click on its tab does: the owner's OnPageChanging and the
  // change notification may still refuse it, which setting the active page directly would pass over.
  TsTabSheet* p = FOwner->GetPage(static_cast<int>(item->Tag()));
  if (p && p != FOwner->ActivePage() && FOwner->CanSelectPage(p)) FOwner->ChangeActivePage(p);
}

void TacDropBtn::PaintGlyph(rtl::TObject*, TBitmap* Bmp) {
  const TRect all{0, 0, Bmp->Width(), Bmp->Height()};
  const int ppi = GetSkinDataPPI(SkinData());
  if (SkinData()->Skinned()) {
    TacSkinData* sd = SkinData()->CommonSkinData();
    const int state = std::min(CurrentState(), 2);
    const TColor c =
        IsValidSection(sd, SkinData()->SkinIndex)
            ? sd->gd[static_cast<size_t>(SkinData()->SkinIndex)].Props[static_cast<size_t>(state)].FontColor.Color
            : forms::ColorToRGB(forms::clBtnText);
    TsSkinManager* m = SkinData()->SkinManager();
    PaintArrow(Bmp, c, forms::clNone, ppi, m ? m->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1, 0, 0, 0, 3,
               all);
  } else {
    PaintArrow(Bmp, forms::ColorToRGB(forms::clBtnText), forms::clNone, ppi, TacArrowsStyle::arsSolid1, 0, 0, 0, 3,
               all);
  }
}

TRect TacDropBtn::GetBtnBounds(bool CheckVisibility) {
  TRect r{0, 0, 0, 0};
  if ((CheckVisibility && !FOwner->TabsOverflow()) || !FOwner->ShowDropDownBtn()) {
    SetVisible(false);
    return r;
  }
  const bool rtl = FOwner->BiDiMode() == forms::TBiDiMode::bdRightToLeft;
  const win::HWND arrows = FOwner->TabRow().arrows;
  if (FOwner->ShowNextPrev() && arrows && win::IsWindowVisible(arrows)) {
    win::RECT wr{};
    win::GetWindowRect(arrows, &wr);
    win::MapWindowPoints(nullptr, FOwner->Handle(), reinterpret_cast<win::POINT*>(&wr), 2);
    const int size = wr.bottom - wr.top;
    const int left = rtl ? wr.right : wr.left - size;
    r = TRect{left, static_cast<int>(wr.top), size, size};
  } else {
    // Deliberate: at the client area's end: with Padding, the window's width would put the button past it, cut off.
    const int size = 22 * GetControlPPI(FOwner) / 96;
    r = rtl ? TRect{1, 1, size, size} : TRect{FOwner->ClientWidth() - size - 1, 1, size, size};
  }
  return r;
}

void TacDropBtn::UpdatePosition(bool CheckVisibility) {
  const TRect b = GetBtnBounds(CheckVisibility);
  // The tab row scrolls its last tab wholly into view before the button, not under it (right to left the button
  // stands beyond the arrows).
  FOwner->KeepRowEndRoom(FOwner->BiDiMode() == forms::TBiDiMode::bdRightToLeft ? 0 : b.right);
  if (b.right == 0) {
    SetVisible(false);
    return;
  }
  if (Parent() != FOwner) SetParent(FOwner);
  SetBounds(b.left, b.top, b.right, b.bottom);
  SetVisible(true);
}

// ---- TsPageControl: construction ------------------------------------------------------------------------------------

TsPageControl::TsPageControl(rtl::TComponent* AOwner)
    : forms::TPageControl(AOwner), FCommonData(new TsCommonData(this, true)) {
  FCommonData->COC = COC_TsPageControl;
  FCommonData->CtrlSkinState |= ACS_FRAMECHANGED;
  TabsBG = NewBitmap32(0, 0);
  FPageMargins = new TacPageMargins(this);
  FPadding = new TacPadding(this, [this](rtl::TObject*) {
    if (ComponentState() & rtl::csLoading) return;
    FCommonData->CtrlSkinState |= ACS_FRAMECHANGED;
    FCommonData->Invalidate(true);
    if (HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
  });
}

void TsPageControl::BeforeDestruction() {
  StopTabDragging();
  FreeDropBtn();
  forms::TPageControl::BeforeDestruction();
}

void TsPageControl::FreeDropBtn() {
  if (!DropBtn) return;
  TacDropBtn* b = DropBtn;
  DropBtn = nullptr;
  b->Free();
  KeepRowEndRoom(0);
}

void TsPageControl::KeepRowEndRoom(int Room) {
  if (HandleAllocated() && !(ComponentState() & rtl::csDestroying))
    win::SendMessageW(Handle(), forms::TCM_SETROWENDROOM, static_cast<win::WPARAM>(Room), 0);
}

TsPageControl::~TsPageControl() {
  delete TabsBG;
  FreeWndHandler(SpinWnd);
  delete FCommonData;
  FCommonData = nullptr;
  delete FPageMargins;
  delete FPadding;
}

void TsPageControl::AfterConstruction() {
  forms::TPageControl::AfterConstruction();
  FCommonData->Loaded(true);
}

void TsPageControl::Loaded() {
  forms::TPageControl::Loaded();
  FCommonData->Loaded(true);
  if (ActivePage()) {
    AdaptChildControls(ActivePage());
    SetActivePage(GetSelectablePage(ActivePage()->PageIndex()));
  }
  UpdatePadding();
  if (FTabPadding != 0) {
    UpdateCloseBtnSize();
    if (HandleAllocated()) Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
  }
  TsSkinManager* m = FCommonData->SkinManager();
  if (m && m->IsActive() && HandleAllocated() && m->Brushes[0])
    win::SetClassLongPtrW(Handle(), win::GCLP_HBRBACKGROUND, reinterpret_cast<win::LONG_PTR>(m->Brushes[0]));
}

bool TsPageControl::Designing() const { return (ComponentState() & rtl::csDesigning) != 0; }
bool TsPageControl::LoadingOrDestroying() const {
  return (ComponentState() & (rtl::csLoading | rtl::csDestroying)) != 0;
}

TsTabSheet* TsPageControl::GetPage(int Index) const {
  return Index >= 0 && Index < PageCount() ? dynamic_cast<TsTabSheet*>(Pages(Index)) : nullptr;
}

TsTabSheet* TsPageControl::ActivePage() const { return dynamic_cast<TsTabSheet*>(forms::TPageControl::ActivePage()); }

TsTabSheet* TsPageControl::GetSelectablePage(int PageIndex) const {
  auto selectable = [&](int i) {
    TsTabSheet* p = GetPage(i);
    return p && p->TabVisible() && p->TabType() == TacTabType::ttTab ? p : nullptr;
  };
  if (PageIndex < 0 || PageIndex >= PageCount()) return nullptr;
  if (TsTabSheet* p = GetPage(PageIndex); p && p->TabType() == TacTabType::ttTab) return p;
  for (int i = PageIndex - 1; i >= 0; --i)
    if (TsTabSheet* p = selectable(i)) return p;
  for (int i = PageIndex + 1; i < PageCount(); ++i)
    if (TsTabSheet* p = selectable(i)) return p;
  return nullptr;
}

void TsPageControl::SetActivePage(TsTabSheet* Page) {
  if (!Page) {
    forms::TPageControl::SetActivePage(nullptr);
    return;
  }
  TsTabSheet* p = GetSelectablePage(Page->PageIndex());
  if (!p) return;
  forms::TPageControl::SetActivePage(p);
  AdaptChildControls(p);
  if (!Page->TabVisible() && !FCommonData->Updating()) RefreshChildControls(p);
}

void TsPageControl::SetActivePageIndex(int Value) {
  TsTabSheet* p = GetPage(Value);
  if (!p || p->TabType() != TacTabType::ttTab) return;
  forms::TPageControl::SetActivePage(p);
  AdaptChildControls(p);
  if (!p->TabVisible()) RefreshChildControls(p);
}

void TsPageControl::SetTabIndex(int Value) {
  if (Value < 0 || Value >= VisiblePageCount()) {
    forms::TPageControl::SetTabIndex(Value);
    return;
  }
  for (int i = 0; i < PageCount(); ++i)
    if (TsTabSheet* p = GetPage(i); p && p->TabIndex() == Value) {
      if (p->TabType() != TacTabType::ttTab) return;
      forms::TPageControl::SetActivePage(p);
      AdaptChildControls(p);
      return;
    }
}

void TsPageControl::ChangeScale(int M, int D) {
  forms::TPageControl::ChangeScale(M, D);
  if (HandleAllocated()) SendMessageDirect(Handle(), forms::TCM_SETPADDING, 0, 0);
  if (TabHeight() > 0) SetTabHeight(forms::MulDiv(TabHeight(), M, D));
  if (TabWidth() > 0) SetTabWidth(forms::MulDiv(TabWidth(), M, D));
  UpdateCloseBtnSize();
}

void TsPageControl::ChangeTabsVisibility(bool AVisible) {
  FCommonData->BeginUpdate();
  for (int i = 0; i < PageCount(); ++i) Pages(i)->SetTabVisible(AVisible);
  FCommonData->EndUpdate(true);
}

int TsPageControl::VisiblePageCount() const {
  int n = 0;
  for (int i = 0; i < PageCount(); ++i) n += Pages(i)->TabVisible() ? 1 : 0;
  return n;
}

bool TsPageControl::IsButtonTab(int PageIndex) const {
  TsTabSheet* p = GetPage(PageIndex);
  return p && p->TabType() != TacTabType::ttTab;
}

// ---- Geometry -------------------------------------------------------------------------------------------------------

TacSide TsPageControl::TabSide() const {
  const bool rtl = BiDiMode() == forms::TBiDiMode::bdRightToLeft && !Designing();
  switch (TabPosition()) {
    case TTabPosition::tpTop: return TacSide::asTop;
    case TTabPosition::tpBottom: return TacSide::asBottom;
    case TTabPosition::tpLeft: return rtl ? TacSide::asRight : TacSide::asLeft;
    case TTabPosition::tpRight: return rtl ? TacSide::asLeft : TacSide::asRight;
  }
  return TacSide::asTop;
}

TRect GrowItemRectForPPI(TRect R, bool Active, bool SideTabs, int PPI) {
  if (PPI < 192) return R;
  const int d = (2 * PPI - 384) / 48 + 2;
  if (Active)
    win::InflateRect(&R, d, d);
  else if (SideTabs)
    win::InflateRect(&R, d, 0);
  else
    win::InflateRect(&R, 0, d);
  return R;
}

TRect TsPageControl::GetItemRect(int TabIndex) {
  if (!HandleAllocated() || TabIndex < 0) return TRect{0, 0, 0, 0};
  TRect r = TabRect(TabIndex);
  if (IsEmpty(r)) return r;
  // Deliberate: grown by the control's own density, not the main form's: the tab control measured its tabs at the
  // control's density, so on a form of another monitor the main form's would grow them out of step with their contents.
  r = GrowItemRectForPPI(r, TabIndex == forms::TPageControl::TabIndex(), SideTabs(TabPosition()), CurrentPPI());
  if (BiDiMode() == forms::TBiDiMode::bdRightToLeft && !Designing() && !SideTabs(TabPosition()))
    MirrorRect(r, ClientWidth(), ClientHeight(), true);
  return r;
}

int TsPageControl::GetTabCovering(int PageIndex) const {
  TsTabSheet* p = GetPage(PageIndex);
  if (Style() != TTabStyle::tsTabs || !p || p->TabType() != TacTabType::ttTab) return 0;
  TacSkinData* sd = FCommonData->Skinned() ? FCommonData->CommonSkinData() : nullptr;
  if (!sd) return 0;
  if (p->TabSkin().empty()) return sd->TabsCovering;
  if (p->TabSkin() == u"RIBBONTAB") return 0;
  return sd->RibbonCovering;
}

TRect TsPageControl::GetTabRect(int PageIndex, bool Active) {
  TsTabSheet* page = GetPage(PageIndex);
  if (!page || !page->TabVisible()) return TRect{0, 0, 0, 0};
  TRect r = GetItemRect(page->TabIndex());
  const TacSide side = TabSide();
  const bool side_tabs = side == TacSide::asLeft || side == TacSide::asRight;
  const bool ltr = BiDiMode() != forms::TBiDiMode::bdRightToLeft;
  TsSkinManager* m = FCommonData->Skinned() ? FCommonData->SkinManager() : nullptr;
  const bool btn = page->TabType() != TacTabType::ttTab;
  // The covering of an ordinary tab, or the room a button tab leaves to the ordinary tab beside it.
  auto covering = [&]() {
    if (Style() != TTabStyle::tsTabs || !m) return 0;
    if (!btn) return GetTabCovering(PageIndex);
    if (PageIndex > 0)
      r.left += GetTabCovering(PageIndex - 1) + 1;
    else if (PageIndex + 1 < PageCount())
      r.right -= GetTabCovering(PageIndex + 1) + 1;
    return 0;
  };
  if (FActiveTabEnlarged) {
    if (Style() == TTabStyle::tsTabs && !IsEmpty(r) && Active) {
      win::InflateRect(&r, std::min<int>(r.left, 2), std::min<int>(r.top, 2));
      if (m && m->SkinCommonInfo.Version >= 13.0) switch (side) {
          case TacSide::asTop: r.bottom -= 1; break;
          case TacSide::asBottom: r.top += 1; break;
          case TacSide::asLeft: r.right -= 1; break;
          case TacSide::asRight: r.left += 1; break;
        }
    }
    const int c = covering();
    if (c > 0) {
      if (!side_tabs && ltr)
        r.left -= 2 * c;
      else if (!side_tabs)
        r.right += 2 * c;
      else
        r.bottom += 2 * c;
    }
    if (btn) {
      const int far_side = PageIndex > 0 ? 3 : 2;
      if (!side_tabs) {
        r.right -= far_side;
        r.left += 2;
      } else {
        r.bottom -= far_side;
        r.top += 2;
      }
    }
  } else if (side_tabs) {
    if (Active) win::InflateRect(&r, 2, 2);
    if (!Active) {
      if (side == TacSide::asLeft)
        r.right -= 1;
      else
        r.left += 1;
    }
  } else {
    const int c = covering();
    if (c > 0) {
      if (ltr)
        r.right += 2 * c;
      else
        r.left -= 2 * c;
    }
    if (Active) {
      r.top -= 2;
      r.bottom += 1;
    }
    if (page->TabType() == TacTabType::ttButton && m) {
      TacSkinData* sd = FCommonData->CommonSkinData();
      win::InflateRect(&r, -sd->Spacing, 0);
    }
    if (r.left >= 0 && r.left <= 4) r.left = 0;
  }
  return r;
}

TacTabLayout TsPageControl::GetTabLayout(int PageIndex) const {
  TacSkinData* sd = FCommonData->Skinned(true) ? FCommonData->CommonSkinData() : nullptr;
  const int side = static_cast<int>(TabSide());
  if (!sd || sd->Tabs[static_cast<int>(TacTabLayout::tlFirst)][side].SkinIndex < 0) return TacTabLayout::tlSingle;
  auto tab = [&](int i) {
    TsTabSheet* p = GetPage(i);
    return p && p->TabVisible() && p->TabType() == TacTabType::ttTab;
  };
  bool before = false, after = false;
  for (int i = 0; i < PageIndex; ++i) before = before || tab(i);
  for (int i = PageIndex + 1; i < PageCount(); ++i) after = after || tab(i);
  if (!before) return TacTabLayout::tlFirst;
  if (!after) return TacTabLayout::tlLast;
  return TacTabLayout::tlMiddle;
}

int TsPageControl::GetTabSection(int PageIndex) const {
  TsSkinManager* m = FCommonData->SkinManager();
  TsTabSheet* p = GetPage(PageIndex);
  if (!p || !m || !FCommonData->Skinned()) return -1;
  TacSkinData* sd = FCommonData->CommonSkinData();
  const auto& sections = m->SkinCommonInfo.Sections;
  auto standard = [&](TacSection s) { return sections[static_cast<int>(s)]; };
  if (p->TabType() != TacTabType::ttTab) {
    int i = p->TabSkin().empty() ? -1 : sd->SectionIndex(p->TabSkin());
    if (i < 0) i = standard(TacSection::ssMenuButton);
    if (i < 0) i = standard(p->TabType() == TacTabType::ttMenu ? TacSection::ssMenuItem : TacSection::ssSpeedButton);
    return i;
  }
  if (!p->TabSkin().empty()) return sd->SectionIndex(p->TabSkin());
  if (Style() == TTabStyle::tsButtons) return standard(TacSection::ssButton);
  if (Style() == TTabStyle::tsFlatButtons) return standard(TacSection::ssToolButton);
  const int side = static_cast<int>(TabSide());
  const int i = sd->Tabs[static_cast<int>(GetTabLayout(PageIndex))][side].SkinIndex;
  return i >= 0 ? i : sd->Tabs[static_cast<int>(TacTabLayout::tlSingle)][side].SkinIndex;
}

int TsPageControl::GetTabUnderMouse(const TPoint& P) {
  const int active = ActivePageIndex();
  for (int i = 0; i < PageCount(); ++i) {
    TsTabSheet* p = GetPage(i);
    if (!p || !p->TabVisible()) continue;
    const TRect r = i == active ? GetTabRect(i, true) : GetItemRect(p->TabIndex());
    if (win::PtInRect(&r, P)) return i;
  }
  return -1;
}

TRect TsPageControl::GetPageFrameRect() {
  TRect f = DisplayRect();
  win::InflateRect(&f, forms::kTabFrameInset, forms::kTabFrameInset);
  switch (TabPosition()) {
    case TTabPosition::tpTop: f.top += forms::kTabFrameInset - 4; break;
    case TTabPosition::tpBottom: f.bottom -= forms::kTabFrameInset - 2; break;
    case TTabPosition::tpLeft: f.left += forms::kTabFrameInset - 1; break;
    case TTabPosition::tpRight: f.right -= forms::kTabFrameInset - 1; break;
  }
  // The page margins move the page area, not the frame around it.
  f.left -= FPageMargins->OffsetLeft();
  f.top -= FPageMargins->OffsetTop();
  f.right -= FPageMargins->OffsetRight();
  f.bottom -= FPageMargins->OffsetBottom();
  f.left = std::max<int>(f.left, 0);
  f.top = std::max<int>(f.top, 0);
  f.right = std::min<int>(f.right, ClientWidth());
  f.bottom = std::min<int>(f.bottom, ClientHeight());
  return MovedRect(f, FAddedPadding.left, FAddedPadding.top);
}

TRect TsPageControl::GetTabsAreaRect() {
  const TRect f = MovedRect(GetPageFrameRect(), -FAddedPadding.left, -FAddedPadding.top);
  const int w = ClientWidth(), h = ClientHeight();
  switch (TabPosition()) {
    case TTabPosition::tpTop: return TRect{0, 0, w, f.top};
    case TTabPosition::tpBottom: return TRect{0, f.bottom, w, h};
    case TTabPosition::tpLeft: return TRect{0, 0, f.left, h};
    case TTabPosition::tpRight: return TRect{f.right, 0, w, h};
  }
  return TRect{0, 0, 0, 0};
}

TRect TsPageControl::GetTabsBGRect() { return MovedRect(GetTabsAreaRect(), FAddedPadding.left, FAddedPadding.top); }

bool TsPageControl::TabsOverflow() {
  if (MultiLine() || SideTabs(TabPosition()) || PageCount() == 0 || !HandleAllocated() ||
      ControlState().Contains(forms::TControlStateFlag::csAlignmentNeeded))
    return false;
  // Deliberate: the row says itself whether it scrolls: it gives no place to a tab that would reach past its end, so
  // where the first and last tabs lie cannot tell.
  return TabRow().scrolls;
}

int TsPageControl::TabPaddingValue() {
  int a = ScaleByCommonData((FTabPadding + FTabMargin) * 2 + 6, FCommonData);
  TacSkinData* sd = FCommonData->Skinned() ? FCommonData->CommonSkinData() : nullptr;
  const int spacing = sd ? sd->Spacing : 0, arrow = sd ? sd->ArrowSize : DefaultArrowSize;
  if (FShowCloseBtns) {
    a += spacing + BtnWidth;
  } else {
    for (int i = 0; i < PageCount(); ++i)
      if (TsTabSheet* p = GetPage(i); p && p->TabVisible() && p->TabType() == TacTabType::ttMenu) {
        a += (arrow + spacing) * 2;
        break;
      }
  }
  if (Images()) a += std::max(ScaleByCommonData(FTabSpacing, FCommonData), 2) - 2;
  if (FActiveIsBold) a += 18;
  a += (sd ? sd->TabsCovering : 0) * 2;
  return Images() ? a / 3 : a / 2;
}

void TsPageControl::SetPadding(bool /*CloseBtns*/) {
  if (!HandleAllocated() || (ComponentState() & rtl::csLoading)) return;
  SendMessageDirect(Handle(), forms::TCM_SETPADDING, 0, win::MAKELPARAM(TabPaddingValue(), 3));
  Realign();
}

void TsPageControl::UpdatePadding() {
  if (FInPadding) return;
  FInPadding = true;
  SetPadding(FShowCloseBtns);
  FInPadding = false;
}

void TsPageControl::UpdateCloseBtnSize() {
  BtnIndex = -1;
  if (FCommonData->Skinned()) {
    TacSkinData* sd = FCommonData->CommonSkinData();
    if (!FCloseBtnSkin.empty()) {
      BtnIndex = sd->SectionIndex(FCloseBtnSkin);
      if (BtnIndex >= 0) BtnWidth = BtnHeight = ScaleByCommonData(15, FCommonData);
    } else {
      BtnIndex = sd->TitleGlyphs[6];
      if (IsValidImage(sd, BtnIndex)) {
        const TsMaskData& g = sd->ma[static_cast<size_t>(BtnIndex)];
        BtnWidth = std::max(g.Width, 8);
        BtnHeight = g.Height;
      } else {
        BtnIndex = -1;
      }
    }
  }
  if (BtnIndex < 0) BtnWidth = BtnHeight = 15 * GetControlPPI(this) / 96;
  UpdatePadding();
}

TacTabContentLayout TsPageControl::CalcTabLayout(forms::TCanvas* Canvas, TsTabSheet* Sheet, bool IsButtonTab, int State,
                                                 const TRect& RIn) {
  TacTabContentLayout out;
  TRect R = RIn;
  TacSkinData* sd = FCommonData->Skinned() ? FCommonData->CommonSkinData() : nullptr;
  const int spacing = sd ? sd->Spacing : 0, arrow_size = sd ? sd->ArrowSize : DefaultArrowSize;
  const int ppi = GetSkinDataPPI(FCommonData);
  const int index = Sheet->PageIndex();
  const String caption = Sheet->Caption();
  int iw = 0, ih = 0;
  if (Images() && Sheet->ImageIndex() >= 0 && Sheet->ImageIndex() < GetImageCount(Images())) {
    iw = GetImageWidth(Images(), Sheet->ImageIndex(), ppi);
    ih = GetImageHeight(Images(), Sheet->ImageIndex(), ppi);
  }
  const int m = ScaleByCommonData(FTabMargin, FCommonData);
  const int s = !caption.empty() && iw > 0 ? FTabSpacing : 0;
  const bool menu = IsButtonTab && Sheet->TabType() == TacTabType::ttMenu;
  const int arrow_gap = menu && (!caption.empty() || iw > 0) ? spacing : 0;
  const int cover = 2 * GetTabCovering(index);
  const int aw = menu ? 2 * arrow_size : 0, ah = menu ? arrow_size : 0;
  const bool side = SideTabs(TabPosition());
  out.Vertical = FRotateCaptions != side;
  const forms::TAlignment align =
      IsButtonTab || Style() != TTabStyle::tsTabs ? forms::TAlignment::taCenter : FTabAlignment;
  const bool may_close = FShowCloseBtns && !IsButtonTab && Sheet->UseCloseBtn();
  bool shown = false;
  if (may_close) switch (FCloseBtnVisibility) {
      case TacCloseBtnVisibility::cvAlways: shown = true; break;
      case TacCloseBtnVisibility::cvActiveTab: shown = State == 2; break;
      case TacCloseBtnVisibility::cvUnactiveTabs: shown = State != 2; break;
      case TacCloseBtnVisibility::cvMouseHovered: shown = false; break;
    }
  const int cw = shown ? BtnWidth : 0, ch = shown ? BtnHeight : 0, close_gap = shown ? spacing : 0;
  if (State == 2 && !IsButtonTab && TabPosition() == TTabPosition::tpTop && !FActiveTabEnlarged) R.bottom -= 1;
  int W = RectWidth(R), H = RectHeight(R);
  if (out.Vertical) {
    std::swap(W, H);
    std::swap(iw, ih);
  }
  auto close_rect = [&](int w, int h) {
    TRect c;
    if (!out.Vertical) {
      c.top = (H - h) / 2;
      c.right = W + cover - 4;
      c.left = c.right - w;
      c.bottom = c.top + h;
    } else {
      c.top = (H - w) / 2;
      c.right = W - 4;
      c.left = c.right - h;
      c.bottom = c.top + w;
    }
    return c;
  };
  // Deliberate: without a close button the empty rectangle stands at W + cover - 4 on vertical tabs too, not at W - 4:
  // the content is laid out up to it, and a side tab that covers its neighbour would otherwise set its caption off
  // centre, short of the covering at one end.
  out.Close = shown ? close_rect(cw, ch) : TRect{W + cover - 4, 0, W + cover - 4, 0};
  out.CloseShown = shown;
  out.Arrow.left = out.Close.left - close_gap - aw - m;
  out.Arrow.top = (H - ah) / 2;
  out.Arrow.right = out.Arrow.left + aw;
  out.Arrow.bottom = out.Arrow.top + ah;
  // The caption's size. The width given only wraps captions; a single line keeps its whole width, since the tab
  // control made the tab that wide plus the padding, though the room taken off below is larger than the padding.
  win::HDC dc = Canvas->Handle();
  const win::UINT measure = win::DT_CALCRECT | (FWordWrap ? win::DT_WORDBREAK : win::DT_SINGLELINE);
  auto measure_text = [&](int width) {
    TRect t{0, 0, std::max(width, 0), 0};
    if (!caption.empty()) DrawTextCapped(dc, caption, t, measure);
    out.TextWidth = RectWidth(t);
    out.TextHeight = RectHeight(t);
  };
  if (FGlyphLayout == TacGlyphLayout::glLeft) {
    measure_text(out.Arrow.left + s - 2 * m - spacing - iw);
    const int d = out.TextWidth + iw + s + arrow_gap + aw + close_gap + cw;
    int il = 0;
    switch (align) {
      case forms::TAlignment::taLeftJustify: il = m; break;
      case forms::TAlignment::taRightJustify: il = W - d - m; break;
      case forms::TAlignment::taCenter: il = std::max(m, (W - d) / 2); break;
    }
    il += cover;
    out.Image = TRect{il, (H - ih) / 2, il + iw, (H - ih) / 2 + ih};
    const int tt = (H - out.TextHeight + 1) / 2;
    out.Text = TRect{out.Image.right + s, tt, out.Image.right + s + out.TextWidth, tt + out.TextHeight};
  } else {
    measure_text(out.Arrow.left - m - spacing);
    const int e = std::max(ih + s + out.TextHeight, ah);
    const int itop = (H - e) / 2;
    out.Image = TRect{(out.Close.left - iw) / 2, itop, (out.Close.left - iw) / 2 + iw, itop + ih};
    const int tl = (out.Close.left - out.TextWidth) / 2;
    out.Text = TRect{tl, out.Image.bottom + s, tl + out.TextWidth, out.Image.bottom + s + out.TextHeight};
  }
  // Deliberate: a caption wider than its tab (a fixed tab width) ends with its ellipsis before the arrow, or before the
  // close button's gap (the tab's edge without one).
  const int text_end = menu ? out.Arrow.left - arrow_gap : out.Close.left - close_gap;
  out.Text.left = std::max<int>(out.Text.left, 0);
  out.Text.right = std::max<int>(out.Text.left, std::min<int>(out.Text.right, text_end));
  // A hidden close button still has its place where the mouse may find it, without reserving room.
  if (!shown && may_close &&
      (State == 1 ||
       (State == 2 && FCloseBtnVisibility == TacCloseBtnVisibility::cvMouseHovered && index == FCurItem))) {
    out.Close = close_rect(BtnWidth, BtnHeight);
    out.CloseShown = true;
  }
  const bool has_close = !IsEmpty(out.Close);
  if (has_close) out.Text.right = std::min<int>(out.Text.right, out.Close.left - spacing);
  // The active tab stands out: its content moves towards the free side.
  if (State == 2 && !IsButtonTab && FActiveTabEnlarged) {
    TRect* content[] = {&out.Image, &out.Text};
    TRect* extras[] = {&out.Close, &out.Arrow};
    switch (align) {
      case forms::TAlignment::taLeftJustify:
        for (TRect* r : content) win::OffsetRect(r, 2, 0);
        for (TRect* r : extras) win::OffsetRect(r, -2, 0);
        break;
      case forms::TAlignment::taRightJustify:
        for (TRect* r : content) win::OffsetRect(r, -2, 0);
        for (TRect* r : extras) win::OffsetRect(r, 2, 0);
        break;
      case forms::TAlignment::taCenter: win::OffsetRect(&out.Close, -2, 0); break;
    }
    if (!FRotateCaptions && Style() == TTabStyle::tsTabs) {
      const int sec = GetTabSection(index);
      const int k = sd && ContentShiftsOnClick(sec, sd) ? 2 : 1;
      const bool rtl = BiDiMode() == forms::TBiDiMode::bdRightToLeft;
      int sign;
      if (!rtl)
        sign = TabPosition() == TTabPosition::tpTop || TabPosition() == TTabPosition::tpLeft ? -1 : 1;
      else
        sign = TabPosition() == TTabPosition::tpBottom || TabPosition() == TTabPosition::tpLeft ? 1 : -1;
      for (TRect* r : {&out.Image, &out.Text, &out.Close, &out.Arrow}) win::OffsetRect(r, 0, k * sign);
    }
  }
  if (BiDiMode() == forms::TBiDiMode::bdRightToLeft && !out.Vertical)
    for (TRect* r : {&out.Image, &out.Text, &out.Close, &out.Arrow}) MirrorRect(*r, W, H, true);
  if (FShowFocus && (Focused() || FCommonData->FFocused) && State == 2 && !caption.empty() && !IsButtonTab) {
    out.Focus = out.Text;
    out.Focus.left -= 3;
    out.Focus.right += 3;
    out.Focus.bottom += 3;
  }
  if (out.Vertical)
    for (TRect* r : {&out.Image, &out.Text, &out.Close, &out.Arrow, &out.Focus})
      if (!IsEmpty(*r)) *r = RotateRect90(*r, true, W);
  if (State == 2 && IsButtonTab && sd && ContentShiftsOnClick(GetTabSection(index), sd))
    for (TRect* r : {&out.Image, &out.Text, &out.Close, &out.Arrow, &out.Focus}) win::OffsetRect(r, 1, 1);
  if (out.Vertical)
    out.TextOrigin = TPoint{out.Text.left + (out.TextWidth - out.TextHeight) / 2, out.Text.bottom};
  else
    out.TextOrigin = TPoint{out.Text.left, out.Text.top};
  return out;
}

// ---- Painting -------------------------------------------------------------------------------------------------------

void TsPageControl::PaintCloseButton(win::HDC DC, const TRect& R, TsTabSheet* /*Sheet*/, int State) {
  if (BtnIndex < 0) return;
  TacSkinData* sd = FCommonData->CommonSkinData();
  std::unique_ptr<TBitmap> b(NewBitmap32(BtnWidth, BtnHeight));
  win::HDC bdc = b->Canvas()->Handle();
  win::BitBlt(bdc, 0, 0, BtnWidth, BtnHeight, DC, R.left, R.top, win::SRCCOPY);
  if (!FCloseBtnSkin.empty()) {
    if (!IsValidSection(sd, BtnIndex)) return;
    PaintSection(BtnIndex, BitmapToCacheInfo(b.get(), 0, 0), -1, -1, sd, b.get(), TPoint{0, 0},
                 TRect{0, 0, BtnWidth, BtnHeight}, State);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 2, 0x0000FF);
    win::HGDIOBJ old = win::SelectObject(bdc, pen);
    win::MoveToEx(bdc, 4, 4, nullptr);
    win::LineTo(bdc, BtnWidth - 5, BtnHeight - 5);
    win::MoveToEx(bdc, 4, BtnHeight - 5, nullptr);
    win::LineTo(bdc, BtnWidth - 5, 4);
    win::SelectObject(bdc, old);
    win::DeleteObject(pen);
  } else {
    if (!IsValidImage(sd, BtnIndex)) return;
    const TsMaskData& g = sd->ma[static_cast<size_t>(BtnIndex)];
    PaintSkinGlyph(b.get(), TPoint{BtnWidth - g.Width, 0}, State, BitmapToCacheInfo(b.get(), 0, 0), g, 1);
  }
  win::BitBlt(DC, R.left, R.top, BtnWidth, BtnHeight, bdc, 0, 0, win::SRCCOPY);
}

// Glyph, caption, focus, close button and menu arrow of one tab into its work bitmap.
void TsPageControl::PaintTabContent(TBitmap* Bmp, TsTabSheet* Sheet, int PageIndex, int State, int TextSection,
                                    int Section, const TRect& R, bool Standard) {
  forms::TCanvas* c = Bmp->Canvas();
  TsSkinManager* m = FCommonData->SkinManager();
  const bool btn = IsButtonTab(PageIndex);
  const bool rtl_reading = BiDiMode() != forms::TBiDiMode::bdLeftToRight;
  win::UINT flags = win::DT_CENTER | win::DT_VCENTER | (FWordWrap ? win::DT_WORDBREAK : win::DT_SINGLELINE);
  if (rtl_reading) flags |= win::DT_RTLREADING | win::DT_NOCLIP;
  const bool turned = FRotateCaptions != SideTabs(TabPosition());
  TacTabContentLayout l = CalcTabLayout(c, Sheet, btn, std::min(State, 2), R);
  const int ppi = GetSkinDataPPI(FCommonData);
  const bool enabled = Sheet->IsEnabledInParents();
  // Glyph.
  if (Images() && Sheet->ImageIndex() >= 0 && !IsEmpty(l.Image)) {
    TColor blend = forms::clNone;
    if (!Standard && m && m->Effects()->DiscoloredGlyphs() && State == 0)
      blend = Section >= 0 ? FCommonData->CommonSkinData()->gd[static_cast<size_t>(Section)].Props[0].Color
                           : forms::ColorToRGB(forms::clBtnFace);
    forms::TSize size{};
    // A skinned disabled tab fades whole, glyph included, when it is blended over the strip.
    const int fade = enabled || !Standard ? 0 : DisabledBlendValue;
    PaintImageItem(Images(), Bmp, l.Image.left, l.Image.top, Sheet->ImageIndex(), fade, blend, 0, 1, FReflectedGlyphs,
                   ppi, size);
  }
  if (IsEmpty(l.Arrow) || Standard) flags |= 0x48000;
  // Caption.
  const String caption = Sheet->Caption();
  if (!caption.empty()) {
    const bool custom = Sheet->SkinData()->CustomFont();
    if (turned) {
      String text;
      EllipsizeText(c, caption, RectHeight(l.Text), text);
      win::HFONT old = SelectRotatedFont(c->Handle(), c->Font(), -2700);
      win::SetBkMode(c->Handle(), win::TRANSPARENT);
      win::TextOutW(c->Handle(), l.TextOrigin.x, l.TextOrigin.y, text.c_str(), static_cast<int>(text.size()));
      win::DeleteObject(win::SelectObject(c->Handle(), old));
    } else if (Standard || custom || TextSection < 0) {
      TRect t = l.Text;
      win::SetBkMode(c->Handle(), win::TRANSPARENT);
      win::SetTextColor(c->Handle(), static_cast<win::COLORREF>(forms::ColorToRGB(c->Font()->Color())));
      DrawTextCapped(c->Handle(), caption, t, flags & ~(win::DT_CENTER | win::DT_VCENTER));
    } else {
      PaintSkinText(Bmp, caption, false, m, std::min(State, 2), TextSection, flags, l.Text);
    }
  }
  if (!IsEmpty(l.Focus)) {
    c->Pen()->SetColor(forms::clWindowFrame);
    c->Brush()->SetColor(forms::clBtnFace);
    c->DrawFocusRect(l.Focus);
  }
  if (l.CloseShown && !IsEmpty(l.Close)) {
    const int cs = (PageIndex == FHoveredBtnIndex ? 1 : 0) + (PageIndex == FPressedBtnIndex ? 1 : 0);
    if (Standard)
      PaintStdCloseButton(c->Handle(), l.Close, cs);
    else
      PaintCloseButton(c->Handle(), l.Close, Sheet, cs);
  }
  if (!IsEmpty(l.Arrow) && (Standard || TextSection >= 0)) {
    TColor color = c->Font()->Color();
    TacArrowsStyle style = TacArrowsStyle::arsSolid1;
    if (!Standard) {
      color = FCommonData->CommonSkinData()
                  ->gd[static_cast<size_t>(TextSection)]
                  .Props[static_cast<size_t>(std::min(State, 2))]
                  .FontColor.Color;
      style = m->Options()->ActualArrowStyle();
    }
    PaintArrow(Bmp, color, forms::clNone, ppi, style, 0, 0, 0, 3, l.Arrow);
  }
}

void TsPageControl::PaintTab(int PageIndex, int State, win::HDC DC) {
  TsTabSheet* sheet = GetPage(PageIndex);
  if (PageIndex < 0 || FCommonData->FUpdating || !sheet || (sheet->ComponentState() & rtl::csDestroying) ||
      !sheet->TabVisible())
    return;
  const bool btn = IsButtonTab(PageIndex);
  TRect R = GetTabRect(PageIndex, State == 2 && !btn);
  TsSkinManager* m = FCommonData->SkinManager();
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (IsEmpty(R) || !m || !m->IsActive() || !sd ||
      sd->Tabs[static_cast<int>(TacTabLayout::tlSingle)][static_cast<int>(TacSide::asTop)].SkinIndex < 0)
    return;
  const int sec = GetTabSection(PageIndex);
  if (btn) {
    if (SideTabs(TabPosition()))
      win::InflateRect(&R, -2, -1);
    else
      win::InflateRect(&R, -1, -2);
  }
  int ts = sec;
  if (sec >= 0 && SectionIsTransparent(m, sec, State, this) && Parent()) {
    TacBGSectionQuery q;
    q.State = State;
    q.R = MovedRect(R, Left(), Top());
    q.Manager = m;
    ts = ForwardBGSectionQuery(Parent(), q) ? q.SkinIndex : -1;
  }
  const int w = RectWidth(R), h = RectHeight(R);
  std::unique_ptr<TBitmap> bmp(NewBitmap32(w, h));
  forms::TCanvas* c = bmp->Canvas();
  if (sheet->SkinData()->CustomFont() || ts < 0) {
    c->Font()->Assign(sheet->Font());
  } else {
    c->Font()->Assign(Font());
    c->Font()->SetColor(sd->gd[static_cast<size_t>(ts)].Props[static_cast<size_t>(std::min(State, 2))].FontColor.Color);
  }
  if (FActiveIsBold && PageIndex == ActivePageIndex())
    c->Font()->SetStyle(c->Font()->Style() + forms::TFontStyles{forms::TFontStyle::fsBold});
  c->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  // A section with fewer states shows the tab in its last one, and so do the content's layout, caption and arrow.
  int state = State;
  if (sec >= 0) state = std::clamp(std::min(State, sd->gd[static_cast<size_t>(sec)].States - 1), 0, 2);
  const int cover = GetTabCovering(PageIndex);
  const TPoint at{R.left + FAddedPadding.left, R.top + FAddedPadding.top};
  if (sec >= 0) {
    if (cover == 0) {
      const TRect bg = GetTabsBGRect();
      PaintSection(sec, BitmapToCacheInfo(TabsBG, -bg.left, -bg.top), -1, -1, sd, bmp.get(), at, TRect{0, 0, w, h},
                   state);
    } else {
      PaintSection(sec, BitmapToCacheInfo(FCommonData->FCacheBmp, 0, 0), -1, -1, sd, bmp.get(), at, TRect{0, 0, w, h},
                   state);
    }
  }
  // The content keeps off the part that covers the neighbours.
  TRect content{0, 0, w, h};
  if (SideTabs(TabPosition()))
    win::InflateRect(&content, 0, -2 * cover);
  else
    win::InflateRect(&content, -2 * cover, 0);
  if (!OwnerDraw()) {
    PaintTabContent(bmp.get(), sheet, PageIndex, state, ts, sec, content, false);
    const bool disabled = !sheet->IsEnabledInParents();
    if (disabled && PageIndex != ActivePageIndex() && FCommonData->FCacheBmp) {
      std::unique_ptr<TBitmap> under(CopyPart(FCommonData->FCacheBmp, TRect{at.x, at.y, at.x + w, at.y + h}));
      BlendBitmapRectKeyed(bmp.get(), 0, 0, 0xFF00FF, DisabledBlendValue, TRect{0, 0, w, h}, under.get());
    }
    win::BitBlt(DC, at.x, at.y, w, h, c->Handle(), 0, 0, win::SRCCOPY);
  } else {
    win::BitBlt(DC, at.x, at.y, w, h, c->Handle(), 0, 0, win::SRCCOPY);
    if (OnDrawTab) {
      forms::TCanvas* own = Canvas();
      win::HDC saved = own->Handle();
      own->SetHandle(DC);
      OnDrawTab(this, sheet->TabIndex(), R, state != 0);
      own->SetHandle(saved);
    }
  }
}

void TsPageControl::PaintStdTab(int PageIndex, int State, win::HDC DC) {
  TsTabSheet* sheet = GetPage(PageIndex);
  if (!sheet || !sheet->TabVisible()) return;
  TRect R = GetItemRect(sheet->TabIndex());
  if (IsEmpty(R)) return;
  const bool btn = IsButtonTab(PageIndex);
  const bool side = SideTabs(TabPosition());
  if (btn) {
    if (side)
      win::InflateRect(&R, -1, -3);
    else
      win::InflateRect(&R, -3, -1);
  }
  const bool active = PageIndex == ActivePageIndex() && !btn;
  if (active && Style() == TTabStyle::tsTabs) win::InflateRect(&R, 2, 2);
  const int w = RectWidth(R), h = RectHeight(R);
  std::unique_ptr<TBitmap> bmp(NewBitmap32(w, h));
  forms::TCanvas* c = bmp->Canvas();
  win::HDC bdc = c->Handle();
  c->Font()->Assign(Font());
  if (FActiveIsBold && active) c->Font()->SetStyle(c->Font()->Style() + forms::TFontStyles{forms::TFontStyle::fsBold});
  TRect all{0, 0, w, h};
  FillRectWithColor(bdc, all, forms::ColorToRGB(Color()));
  const bool pressed = State == 2;
  if (btn && sheet->TabType() == TacTabType::ttMenu && (State == 1 || State == 2)) {
    TRect in = all;
    win::InflateRect(&in, -1, -1);
    FillRectWithColor(bdc, in, forms::ColorToRGB(forms::clMenuHighlight));
  } else if (btn || Style() == TTabStyle::tsFlatButtons) {
    TRect e = all;
    int width = 1;
    DrawBevelFrameDC(bdc, e, pressed ? forms::clBtnShadow : forms::clWhite, width,
                     pressed ? forms::clWhite : forms::clBtnShadow);
  } else if (Style() == TTabStyle::tsButtons) {
    TRect e = all;
    win::DrawEdge(bdc, &e, pressed ? win::EDGE_SUNKEN : win::EDGE_RAISED, win::BF_RECT);
  } else {
    TRect e = all;
    win::UINT sides = win::BF_RECT;
    switch (TabPosition()) {
      case TTabPosition::tpTop: sides &= ~win::BF_BOTTOM; break;
      case TTabPosition::tpBottom: sides &= ~win::BF_TOP; break;
      case TTabPosition::tpLeft: sides &= ~win::BF_RIGHT; break;
      case TTabPosition::tpRight: sides &= ~win::BF_LEFT; break;
    }
    win::DrawEdge(bdc, &e, win::EDGE_RAISED, sides);
  }
  TColor text = sheet->SkinData()->CustomFont() ? sheet->Font()->Color() : forms::clBtnText;
  if (!sheet->IsEnabledInParents())
    text =
        static_cast<TColor>(MixColorsWeighted(static_cast<std::uint32_t>(forms::ColorToRGB(forms::clBtnFace)),
                                              static_cast<std::uint32_t>(forms::ColorToRGB(text)), DisabledBlendValue));
  if (btn && sheet->TabType() == TacTabType::ttMenu && (State == 1 || State == 2)) text = forms::clHighlightText;
  c->Font()->SetColor(text);
  PaintTabContent(bmp.get(), sheet, PageIndex, State, -1, -1, all, true);
  win::BitBlt(DC, R.left + FAddedPadding.left, R.top + FAddedPadding.top, w, h, bdc, 0, 0, win::SRCCOPY);
}

void TsPageControl::PaintStdTabs(win::HDC DC) {
  const int active = ActivePageIndex();
  for (int i = PageCount() - 1; i >= 0; --i) {
    if (i == active && !IsButtonTab(i)) continue;
    const int state = i == DroppedDownItem ? 2 : i == FCurItem ? 1 : 0;
    PaintStdTab(i, state, DC);
  }
  if (active >= 0 && !IsButtonTab(active)) PaintStdTab(active, 2, DC);
}

void TsPageControl::PaintTabs(TBitmap* Bmp) {
  if (ComponentState() & rtl::csDestroying) return;
  const bool skinned = FCommonData->Skinned();
  TCacheInfo ci;
  if (skinned) {
    QueryParentBackground(FCommonData, ci);
  } else {
    ci.FillColor = forms::ColorToRGB(Color());
    ci.Ready = false;
  }
  const TRect strip = GetTabsBGRect();
  win::HDC dc = Bmp->Canvas()->Handle();
  // The active tab joins its page over the parent's background: the page frame's edge must not show through where
  // the tab's image is not opaque.
  if (const int active = ActivePageIndex(); active >= 0) {
    const TRect tab = MovedRect(GetTabRect(active, true), FAddedPadding.left, FAddedPadding.top);
    const TRect frame = GetPageFrameRect();
    TRect join{};
    if (win::IntersectRect(&join, &tab, &frame)) FillFromBackground(Bmp, join, ci);
  }
  if (skinned && FTabsLineIndex >= 0 && IsValidSection(FCommonData->CommonSkinData(), FTabsLineIndex)) {
    FillFromBackground(Bmp, strip, ci);
    PaintSection(FTabsLineIndex, BitmapToCacheInfo(Bmp, 0, 0), -1, -1, FCommonData->CommonSkinData(), Bmp,
                 TPoint{strip.left, strip.top}, strip, 0);
  } else {
    FillFromBackground(Bmp, strip, ci);
  }
  if (Bmp == FCommonData->FCacheBmp) {
    delete TabsBG;
    TabsBG = CopyPart(Bmp, strip);
    FillAlphaRect(TabsBG, TRect{0, 0, TabsBG->Width(), TabsBG->Height()}, 255);
  }
  // A tab reaching past the client area (scrolled, enlarged or covering its neighbour) stays out of the padding.
  // Deliberate: page margins clip nothing here: they place the page area inside its frame, and the tabs lie outside
  // that area, so a clip to it would take the tabs away.
  const int saved = win::SaveDC(dc);
  win::IntersectClipRect(dc, FAddedPadding.left, FAddedPadding.top, FAddedPadding.left + ClientWidth(),
                         FAddedPadding.top + ClientHeight());
  // The row places whole tabs only; this keeps the grown edge of an active tab that ends the row off the button and
  // the arrows standing there.
  if (const int end = TabRow().end; end < ClientWidth() && !SideTabs(TabPosition()))
    win::ExcludeClipRect(dc, FAddedPadding.left + end, strip.top, FAddedPadding.left + ClientWidth(), strip.bottom);
  if (!skinned) {
    PaintStdTabs(dc);
  } else {
    const int active = ActivePageIndex();
    for (int i = PageCount() - 1; i >= 0; --i) {
      if (i == active && !IsButtonTab(i)) continue;
      const int state = i == DroppedDownItem || (i == FPressedBtnIndex && IsButtonTab(i)) ? 2 : i == FCurItem ? 1 : 0;
      PaintTab(i, state, dc);
    }
    if (active >= 0 && !IsButtonTab(active)) PaintTab(active, 2, dc);
  }
  win::RestoreDC(dc, saved);
}

bool TsPageControl::PreparePageCache() {
  PrepareCacheBitmap(FCommonData);
  TBitmap* cache = FCommonData->FCacheBmp;
  const TRect F = GetPageFrameRect();
  const TRect all{0, 0, Width(), Height()};
  win::HDC dc = cache->Canvas()->Handle();
  if (FCommonData->Skinned()) {
    TCacheInfo ci;
    QueryParentBackground(FCommonData, ci);
    FillFromBackground(cache, all, ci);
    TacSkinData* sd = FCommonData->CommonSkinData();
    if (IsValidSection(sd, FCommonData->SkinIndex)) {
      // The page frame's border image shows in its second state; background and corners in the first.
      const TsGeneralData& g = sd->gd[static_cast<size_t>(FCommonData->SkinIndex)];
      PaintSectionBackground(FCommonData->SkinIndex, BitmapToCacheInfo(cache, 0, 0), 0, 0xFF00FF, -1, -1, sd, cache,
                             TPoint{F.left, F.top}, F);
      if (IsValidImage(sd, g.BorderIndex))
        PaintSkinImage(cache, F, BitmapToCacheInfo(cache, F.left, F.top), true, 1,
                       sd->ma[static_cast<size_t>(g.BorderIndex)]);
      PaintCornerImages(g, sd, cache, F, 0);
    }
    if (TsTabSheet* p = ActivePage(); p && !p->SkinData()->SkinSection().empty()) {
      const int s = sd->SectionIndex(p->SkinData()->SkinSection());
      if (IsValidSection(sd, s)) {
        const TRect pr = MovedRect(p->BoundsRect(), FAddedPadding.left, FAddedPadding.top);
        PaintSection(s, BitmapToCacheInfo(cache, 0, 0), -1, -1, sd, cache, TPoint{pr.left, pr.top}, pr, 0);
      }
    }
    if (TsTabSheet* p = ActivePage())
      FCommonData->PaintOuterEffects(p, TPoint{p->Left() + p->BorderWidth() + FAddedPadding.left,
                                               p->Top() + p->BorderWidth() + FAddedPadding.top});
  } else if (Style() != TTabStyle::tsTabs) {
    FillRectWithColor(dc, all, forms::ColorToRGB(Color()));
  } else {
    FillRectWithColor(dc, all, forms::ColorToRGB(Color()));
    TRect e = F;
    win::DrawEdge(dc, &e, win::EDGE_RAISED, win::BF_RECT);
  }
  if (PageCount() > 0) PaintTabs(cache);
  StoredVisiblePageCount = VisiblePageCount();
  FCommonData->SetBGChanged(false);
  return true;
}

void TsPageControl::PaintControl(win::HDC PrintDC) {
  if ((Parent() && (Parent()->ComponentState() & rtl::csDestroying)) || (ComponentState() & rtl::csLoading)) return;
  if (!CheckUpdating(FCommonData) && FCommonData->Skinned() && Parent())
    FCommonData->SetUpdating(SendSkinCommandToControl(Parent(), skcIsUpdating, 0) == 1);
  if (FCommonData->FUpdating) return;
  win::HDC dc = PrintDC ? PrintDC : win::GetWindowDC(Handle());
  win::RECT clip{};
  win::GetClipBox(dc, &clip);
  bool rebuild = FCommonData->BGChanged || FCommonData->HalfVisible || !FCommonData->FCacheBmp ||
                 FCommonData->FCacheBmp->Width() != Width() || FCommonData->FCacheBmp->Height() != Height();
  if (!rebuild && FCommonData->Skinned() && Parent())
    rebuild = SendSkinCommandToControl(Parent(), skcGetHalfVisible, 0) == 1;
  FCommonData->HalfVisible = RectWidth(clip) < Width() || RectHeight(clip) < Height();
  if (rebuild) PreparePageCache();
  const int saved = win::SaveDC(dc);
  // Deliberate: the scroll arrows, a child window, are kept out of the DC's clip by the tab control's WS_CLIPCHILDREN.
  if (DroppedDownItem >= 0)
    if (TsTabSheet* p = GetPage(DroppedDownItem)) {
      const TRect r = MovedRect(GetItemRect(p->TabIndex()), FAddedPadding.left, FAddedPadding.top);
      win::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
  const TRect all{0, 0, Width(), Height()};
  CopyCacheExcludingChildren(this, FCommonData, all, all, dc, false, FAddedPadding.left, FAddedPadding.top);
  PaintGraphicChildren(dc, this, true, TPoint{FAddedPadding.left, FAddedPadding.top});
  win::RestoreDC(dc, saved);
  if (!PrintDC) win::ReleaseDC(Handle(), dc);
  // Deliberate: no designer runs here, so the active page is never redrawn at once for one.
  if (TsTabSheet* p = ActivePage()) {
    if (p->BorderWidth() && p->HandleAllocated()) p->Perform(win::WM_NCPAINT, 0, 0);
    if (FCommonData->Skinned()) RefreshChildControls(p);
  }
  StoredVisiblePageCount = VisiblePageCount();
}

// ---- Tab fades ------------------------------------------------------------------------------------------------------

int TsPageControl::GetTabAnimState(int PageIndex) const {
  if (PageIndex < 0 || PageIndex != FCurItem) return 0;
  if (PageIndex == FPressedBtnIndex) return 4;
  if (PageIndex == FHoveredBtnIndex) return 3;
  if (PageIndex == DroppedDownItem) return 2;
  return 1;
}

void TsPageControl::StopTabAnimations() {
  for (int i = 0; i < PageCount(); ++i)
    if (TsTabSheet* p = GetPage(i); p && p->AnimTimer) {
      delete p->AnimTimer;
      p->AnimTimer = nullptr;
    }
}

bool TabAnimationStepProc(rtl::TObject* Data, int /*Iteration*/) {
  auto* sheet = dynamic_cast<TsTabSheet*>(Data);
  TsPageControl* pc = sheet ? sheet->SkinnedPageControl() : nullptr;
  return pc && pc->TabAnimationStep(sheet);
}

void TsPageControl::InitTabAnimation(TacThreadedTimer* Timer, TsTabSheet* Sheet, int Steps, bool Fast, int NewState) {
  Timer->SetEnabled(false);
  int iterations = NewState == 0 ? 18 : 6;
  if (Fast) iterations /= 2;
  if (Timer->BmpOut)
    TacThreadedTimer::CopyFrom(Timer->BmpFrom, Timer->BmpOut,
                               TRect{0, 0, Timer->BmpOut->Width(), Timer->BmpOut->Height()});
  int start = 0;
  if (NewState == 0)
    start = Timer->State == 1 ? std::max(0, 12 - 2 * Timer->Iteration) : 0;
  else if (NewState == 1)
    start = Timer->State == 0 || Timer->State == 2 || Timer->State == 3 ? Steps : 0;
  Timer->Iterations = iterations;
  Timer->Iteration = std::min(start, iterations);
  Timer->Value = std::clamp(static_cast<double>(RoundHalfEven(Timer->Iteration * 255.0 / iterations)), 0.0, 255.0);
  Timer->ValueStep = (255 - Timer->Value) / iterations;
  Timer->SetInterval(12);
  Timer->AnimData = Sheet;
  Timer->AnimProc = TabAnimationStepProc;
  Timer->OldState = Timer->State;
  Timer->State = NewState;
  Timer->SetEnabled(true);
}

// One frame; the timer counts the frames (Iteration) before it calls this.
bool TsPageControl::TabAnimationStep(TsTabSheet* Sheet) {
  TacThreadedTimer* t = Sheet->AnimTimer;
  if (!t || !t->BmpFrom || !t->BmpTo || !HandleAllocated()) return false;
  const int index = Sheet->PageIndex();
  const TRect R = MovedRect(GetTabRect(index, index == ActivePageIndex() && !IsButtonTab(index)), FAddedPadding.left,
                            FAddedPadding.top);
  auto frame = [&]() {
    if (!t->BmpOut) t->BmpOut = NewBitmap32(t->BmpFrom->Width(), t->BmpFrom->Height());
    TacThreadedTimer::CopyFrom(t->BmpOut, t->BmpFrom, TRect{0, 0, t->BmpFrom->Width(), t->BmpFrom->Height()});
    t->Value += t->ValueStep;
    const int a = std::clamp(RoundHalfEven(t->Value), 0, 255);
    // The weight is that of the start image.
    BlendEqualBitmaps(t->BmpOut, t->BmpTo, static_cast<std::uint8_t>(255 - a));
    win::HDC dc = win::GetWindowDC(Handle());
    win::BitBlt(dc, R.left, R.top, t->BmpOut->Width(), t->BmpOut->Height(), t->BmpOut->Canvas()->Handle(), 0, 0,
                win::SRCCOPY);
    win::ReleaseDC(Handle(), dc);
    return a;
  };
  frame();
  if (t->Iteration < t->Iterations) return true;
  // A fade back ends exactly on the target image.
  if (t->State == 0 || t->State == 3)
    while (std::clamp(RoundHalfEven(t->Value), 0, 255) < 255 && t->ValueStep > 0) frame();
  t->SetEnabled(false);
  return false;
}

void TsPageControl::RepaintTab(int PageIndex, bool Animate) {
  const bool skinned = FCommonData->Skinned();
  if ((skinned && FCommonData->Updating()) || PageIndex < 0 || PageIndex >= PageCount() || !HandleAllocated()) return;
  TsTabSheet* sheet = GetPage(PageIndex);
  if (!sheet || !sheet->TabVisible()) return;
  if (!skinned) {
    // Deliberate: the tab is painted into the cached strip and the strip is copied, not drawn straight into the window
    // clipped to the tab: the control without a skin paints from the same cache, and a tab drawn only into the window
    // would fall back to its old state at the next painting.
    if (!FCommonData->FCacheBmp || FCommonData->BGChanged) {
      PreparePageCache();
    } else {
      // The tab in its new state over the cached strip.
      PaintTabs(FCommonData->FCacheBmp);
    }
    win::HDC dc = win::GetWindowDC(Handle());
    const TRect strip = GetTabsBGRect();
    win::BitBlt(dc, strip.left, strip.top, RectWidth(strip), RectHeight(strip),
                FCommonData->FCacheBmp->Canvas()->Handle(), strip.left, strip.top, win::SRCCOPY);
    win::ReleaseDC(Handle(), dc);
    return;
  }
  // Deliberate: a stale face is built anew, and then already shows the tab in its new state: there is nothing to fade
  // from.
  if (FCommonData->BGChanged || !FCommonData->FCacheBmp) {
    PreparePageCache();
    Animate = false;
  }
  const bool active = PageIndex == ActivePageIndex() && !IsButtonTab(PageIndex);
  const TRect R = MovedRect(GetTabRect(PageIndex, active), FAddedPadding.left, FAddedPadding.top);
  TBitmap* cache = FCommonData->FCacheBmp;
  std::unique_ptr<TBitmap> before(CopyPart(cache, R));
  // Deliberate: the strip with every tab in its present state, painted into the cache itself rather than a copy of it:
  // the window is painted from the cache, and a copy thrown away after the fade would leave the tab in its old state at
  // the next painting.
  PaintTabs(cache);
  TsSkinManager* m = FCommonData->SkinManager();
  if (m && m->Effects()->AllowAnimation() && Animate && !IsEmpty(R)) {
    const int s = GetTabAnimState(PageIndex);
    // The sheet keeps the timer itself (freed with it), so no owner frees it first.
    const int steps = PrepareAnimTimer(sheet->AnimTimer, nullptr, s);
    TacThreadedTimer* t = sheet->AnimTimer;
    if (t->BmpTo) {
      TacThreadedTimer::CopyFrom(t->BmpFrom, t->BmpTo, TRect{0, 0, t->BmpTo->Width(), t->BmpTo->Height()});
    } else {
      delete t->BmpFrom;
      t->BmpFrom = before.release();
    }
    TacThreadedTimer::CopyFrom(t->BmpTo, cache, R);
    if (t->BmpFrom->Width() != t->BmpTo->Width() || t->BmpFrom->Height() != t->BmpTo->Height())
      TacThreadedTimer::CopyFrom(t->BmpFrom, t->BmpTo, TRect{0, 0, t->BmpTo->Width(), t->BmpTo->Height()});
    if (t->State == -1 || t->State != s) {
      InitTabAnimation(t, sheet, steps, s == 4 || (s == 2 && IsButtonTab(PageIndex)), s);
      // The first frame at once, counted as the timer counts its ticks.
      ++t->Iteration;
      TabAnimationStep(sheet);
    }
    return;
  }
  win::HDC dc = win::GetWindowDC(Handle());
  win::BitBlt(dc, R.left, R.top, RectWidth(R), RectHeight(R), cache->Canvas()->Handle(), R.left, R.top, win::SRCCOPY);
  win::ReleaseDC(Handle(), dc);
}

// ---- Interaction ----------------------------------------------------------------------------------------------------

void TsPageControl::Change() {
  // Deliberate: the tab control's own keys (Up, Down, Home, End) may land on a button tab, which never becomes the
  // active page.
  const int index = forms::TPageControl::TabIndex();
  for (int i = 0; i < PageCount(); ++i)
    if (TsTabSheet* p = GetPage(i); p && index >= 0 && p->TabIndex() == index && p->TabType() != TacTabType::ttTab) {
      forms::TPageControl::SetTabIndex(ActivePage() ? ActivePage()->TabIndex() : -1);
      return;
    }
  forms::TPageControl::Change();
  // A page chosen by those keys comes with no TCM_SETCURSEL: the face is built anew here, or the cache would go on
  // showing the tab that was active. While the face waits (a frozen page change) its end builds it.
  if (!FCommonData->Updating() && HandleAllocated()) {
    FCommonData->SetBGChanged(true);
    win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
  }
}

bool TsPageControl::CanSelectPage(TsTabSheet* Page) {
  if (!Page || Page->TabType() != TacTabType::ttTab) return false;
  if (!Page->Enabled() && !FAccessibleDisabledPages) return false;
  bool allow = true;
  if (OnPageChanging) OnPageChanging(this, Page, allow);
  return allow;
}

bool TsPageControl::ChangeActivePage(TsTabSheet* Page) {
  if (!Page || Page == ActivePage()) return Page != nullptr;
  win::NMHDR hdr{};
  hdr.hwndFrom = Handle();
  hdr.code = forms::TCN_SELCHANGING;
  if (Perform(forms::CN_NOTIFY, reinterpret_cast<win::WPARAM>(Handle()), reinterpret_cast<win::LPARAM>(&hdr)) != 0)
    return false;
  SetActivePage(Page);
  hdr.code = forms::TCN_SELCHANGE;
  Perform(forms::CN_NOTIFY, reinterpret_cast<win::WPARAM>(Handle()), reinterpret_cast<win::LPARAM>(&hdr));
  return ActivePage() == Page;
}

void TsPageControl::SetCurItem(int Value) {
  if (Value == FCurItem) return;
  const int old = FCurItem;
  FCurItem = Value;
  if (DroppedDownItem >= 0) return;
  const int active = ActivePageIndex();
  if (Value >= 0 && (Value != active || FShowCloseBtns)) RepaintTab(Value, true);
  if (old >= 0 && old < PageCount() && (old != active || FShowCloseBtns)) RepaintTab(old, true);
}

TRect TsPageControl::CloseRectOnControl(int PageIndex) {
  TsTabSheet* p = GetPage(PageIndex);
  if (!p || !FShowCloseBtns || p->TabType() != TacTabType::ttTab) return TRect{0, 0, 0, 0};
  const bool active = PageIndex == ActivePageIndex();
  const TRect T = FCommonData->Skinned() ? GetTabRect(PageIndex, active) : GetItemRect(p->TabIndex());
  if (IsEmpty(T)) return T;
  std::unique_ptr<TBitmap> b(NewBitmap32(1, 1));
  b->Canvas()->Font()->Assign(Font());
  TacTabContentLayout l =
      CalcTabLayout(b->Canvas(), p, false, active ? 2 : 1, TRect{0, 0, RectWidth(T), RectHeight(T)});
  if (IsEmpty(l.Close)) return l.Close;
  return MovedRect(l.Close, T.left - 4 * GetTabCovering(PageIndex), T.top);
}

bool TsPageControl::HandleMouseMove(TMessage& Message) {
  if (FCommonData->CtrlSkinState & ACS_LOCKED) return true;
  if (DraggedItem >= 0) {
    StartTabDragging();
    UpdateDragging();
  }
  if (!Designing() && DefaultManager()) DefaultManager()->SetActiveControl(Handle());
  const TPoint P{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
  int i = GetTabUnderMouse(P);
  TsTabSheet* page = GetPage(i);
  if (page && page->Enabled()) {
    // The control's own handling of the move (its OnMouseMove) comes first, before the tab's close button and its
    // enter and leave.
    // Deliberate: no pending paint is taken from the queue and no messages are run inside this handler: a handler run
    // from here could free the control or its pages while the move is still being handled.
    if (!(FCommonData->Skinned() && HandleCommonMessage(Message, FCommonData))) CallInherited(Message);
    // The close button under the mouse.
    const TRect c = CloseRectOnControl(i);
    if (!IsEmpty(c) && page->UseCloseBtn() && win::PtInRect(&c, P)) {
      if (i != FHoveredBtnIndex) {
        const int old = FHoveredBtnIndex;
        FHoveredBtnIndex = i;
        if (i == FCurItem) RepaintTab(i, true);
        if (old >= 0 && old != i) RepaintTab(old, true);
      }
    } else if (FHoveredBtnIndex >= 0) {
      const int old = FHoveredBtnIndex;
      FHoveredBtnIndex = FPressedBtnIndex = -1;
      RepaintTab(old, true);
    }
    if (i != FCurItem) {
      const int active = ActivePageIndex();
      if (FCurItem >= 0) {
        // The hint follows the mouse from tab to tab.
        if (ShowHint() && !page->Hint().empty() && forms::Application) {
          forms::Application->CancelHint();
          forms::Application->ActivateHint(ClientToScreen(P));
        }
        if (OnTabMouseLeave) OnTabMouseLeave(this, FCurItem);
        // Coming from another tab onto the active one leaves no tab hot; the next move enters it.
        if (i == active) i = -1;
      }
      if (OnTabMouseEnter) OnTabMouseEnter(this, i);
      SetCurItem(i);
    }
    if (FCurItem >= 0) {
      // Leaving the window must take the hot tab back.
      win::TRACKMOUSEEVENT tme{};
      tme.dwFlags = win::TME_LEAVE;
      tme.hwndTrack = Handle();
      win::TrackMouseEvent(&tme);
    }
    return true;
  }
  FHoveredBtnIndex = FPressedBtnIndex = -1;
  if (FCurItem < 0) return false;
  // Deliberate: a tab left for the page area is left: without this its handler would see the next tab entered, or the
  // same one entered again, with no leave between.
  if (OnTabMouseLeave) OnTabMouseLeave(this, FCurItem);
  if (FCurItem != ActivePageIndex() || FShowCloseBtns) {
    SetCurItem(-1);
    FClosePressed = false;
  } else {
    // Deliberate: the active tab never looks hot: nothing to repaint, but no page change may make a tab the mouse left
    // hot.
    FCurItem = -1;
  }
  return false;
}

void TsPageControl::CloseTab(int PageIndex) {
  bool can_close = true;
  TacCloseAction action = TacCloseAction::acaFree;
  if (OnCloseBtnClick) OnCloseBtnClick(this, PageIndex, can_close, action);
  TsTabSheet* page = GetPage(PageIndex);
  if (can_close && page) {
    // Deliberate: the page that stays active is the one that was, unless it is the page that goes. Found by its former
    // index instead, the page after it would take its place when a tab before it closes; and a page whose tab is hidden
    // (the closed one among them) is passed over, or the page just closed would come back as the active one.
    TsTabSheet* was_active = ActivePage();
    int a = ActivePageIndex();
    win::SendMessageW(Handle(), win::WM_SETREDRAW, win::FALSE, 0);
    StopTabAnimations();
    FCommonData->BeginUpdate();
    FHoveredBtnIndex = FPressedBtnIndex = FCurItem = -1;
    if (action == TacCloseAction::acaFree)
      page->Free();
    else
      page->SetTabVisible(false);
    if (was_active != page && was_active) {
      SetActivePage(was_active);
    } else {
      while (a >= 0 && PageCount() > 0) {
        TsTabSheet* p = GetPage(std::min(a, PageCount() - 1));
        if (p && p->TabType() == TacTabType::ttTab && p->TabVisible() && ChangeActivePage(p)) break;
        --a;
      }
    }
    FCommonData->EndUpdate(false);
    win::SendMessageW(Handle(), win::WM_SETREDRAW, win::TRUE, 0);
    FCommonData->SetBGChanged(true);
    win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
  }
  FClosePressed = false;
  FPressedBtnIndex = -1;
}

bool TsPageControl::HandleLeftButton(TMessage& Message) {
  if (Designing() || !IsEnabledInParents()) return false;
  const bool down = Message.Msg == win::WM_LBUTTONDOWN;
  const TPoint P{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
  const forms::TShiftState shift = KeysToShift(Message.WParam);
  const bool ctrl_only = shift.Contains(forms::TShiftStateFlag::ssCtrl) &&
                         !shift.Contains(forms::TShiftStateFlag::ssShift) &&
                         !shift.Contains(forms::TShiftStateFlag::ssAlt);
  if (FAllowTabsDrag && DraggedItem >= 0 && !down && ctrl_only) {
    CallInherited(Message);
    if (acDragging) {
      win::ReleaseCapture();
      UpdateDragging();
    } else {
      DraggedItem = -1;
    }
    return true;
  }
  const int i = GetTabUnderMouse(P);
  if (i < 0) {
    // The tab control scrolls its tabs: the cached strip is stale then.
    FCommonData->SetBGChanged(true);
    return false;
  }
  TsTabSheet* page = GetPage(i);
  if (FAllowTabsDrag && down && ctrl_only) {
    bool allowed = true;
    if (OnTabStartDrag) OnTabStartDrag(this, i, allowed);
    if (allowed) {
      win::GetCursorPos(&DraggedPos);
      DraggedItem = i;
    }
    Message.Result = 0;
    return true;
  }
  if (!down && DraggedItem >= 0) {
    // Deliberate: released without Ctrl, the drag ends without a drop; only Ctrl drops, and a drag left running
    // would keep the floating tab and the mouse capture.
    StopTabDragging();
    Message.Result = 0;
    return true;
  }
  if (!page->Enabled() && !FAccessibleDisabledPages) return true;
  const forms::TMouseButton left = forms::TMouseButton::mbLeft;
  switch (page->TabType()) {
    case TacTabType::ttButton:
      if (!page->Enabled()) return false;
      if (down) {
        FPressedBtnIndex = i;
        RepaintTab(i, true);
      } else {
        const bool was = FPressedBtnIndex == i;
        FPressedBtnIndex = -1;
        RepaintTab(i, true);
        if (was && page->OnClickBtn) page->OnClickBtn(page);
      }
      return true;
    case TacTabType::ttMenu:
      if (down && page->TabMenu()) {
        if (SkipDropDown) {
          SkipDropDown = false;
        } else {
          SkipDropDown = true;
          DroppedDownItem = i;
          RepaintTab(i, false);
          forms::TPopupMenu* menu = page->TabMenu();
          menu->SetPopupComponent(this);
          HookControlMenu(menu, FCommonData->SkinManager());
          const TRect r = GetItemRect(page->TabIndex());
          const bool turned = SideTabs(TabPosition()) != FRotateCaptions;
          TPoint at = turned                                          ? TPoint{r.right, r.top}
                      : BiDiMode() == forms::TBiDiMode::bdRightToLeft ? TPoint{r.right, r.bottom - 2}
                                                                      : TPoint{r.left, r.bottom - 2};
          at = ClientToScreen(at);
          menu->Popup(at.x, at.y);
          menu->SetPopupComponent(nullptr);
          TPoint now{};
          win::GetCursorPos(&now);
          if (GetTabUnderMouse(ScreenToClient(now)) != i) SkipDropDown = false;
        }
      } else {
        SkipDropDown = false;
      }
      DroppedDownItem = -1;
      SetCurItem(-1);
      StopTabAnimations();
      FCommonData->SetUpdating(false);
      FCommonData->SetBGChanged(true);
      win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
      return true;
    case TacTabType::ttTab: break;
  }
  const bool closable = FShowCloseBtns && page->UseCloseBtn();
  const TRect c = closable ? CloseRectOnControl(i) : TRect{0, 0, 0, 0};
  if (!IsEmpty(c) && win::PtInRect(&c, P)) {
    if (down) {
      FPressedBtnIndex = i;
      FClosePressed = true;
      RepaintTab(i, true);
    } else {
      FPressedBtnIndex = -1;
      if (FClosePressed)
        CloseTab(i);
      else
        RepaintTab(i, true);
    }
    return true;
  }
  if (down && closable) {
    // Beside close buttons a press reports only on a page that may become the active one.
    if (CanSelectPage(page)) {
      MouseDown(left, shift, P.x, P.y);
      ChangeActivePage(page);
    }
  } else if (down) {
    MouseDown(left, shift, P.x, P.y);
    if (CanSelectPage(page)) ChangeActivePage(page);
  } else {
    FPressedBtnIndex = -1;
    MouseUp(left, shift, P.x, P.y);
  }
  return true;
}

void TsPageControl::HandleMouseLeave() {
  if (Designing() || (ComponentState() & rtl::csDestroying) || FCurItem < 0) return;
  FPressedBtnIndex = FHoveredBtnIndex = -1;
  FClosePressed = false;
  if (OnTabMouseLeave) OnTabMouseLeave(this, FCurItem);
  SetCurItem(-1);
}

bool TsPageControl::SelectNeighbour(bool Forward, bool Wrap) {
  const int a = ActivePageIndex(), n = PageCount();
  if (a < 0 || n == 0) return false;
  TsTabSheet* target = nullptr;
  for (int k = 1; k < n && !target; ++k) {
    int i = Forward ? a + k : a - k;
    if (i < 0 || i >= n) {
      if (!Wrap) break;
      i = (i + n) % n;
    }
    if (Pages(i)->TabVisible()) target = GetPage(i);
  }
  if (target && CanSelectPage(target)) ChangeActivePage(target);
  return true;
}

bool TsPageControl::HandleKeys(TMessage& Message) {
  if (Message.Msg == win::WM_KEYDOWN && ActivePage()) {
    if (Message.WParam == win::VK_LEFT || Message.WParam == win::VK_RIGHT) {
      // Deliberate: the page asked about is made active here, not left to the tab control the key would go on to: that
      // one steps from its own selection, which an active page whose tab is hidden does not have, and would land on
      // another tab than the page OnPageChanging allowed.
      SelectNeighbour(Message.WParam == win::VK_RIGHT, false);
      Message.Result = 0;
      return true;
    }
  }
  // Deliberate: Ctrl+Tab only while the focus is in this control: the form hands a dialog key to its controls in turn
  // until one takes it, so without the test the first page control of the form would switch, whichever one the operator
  // is in.
  if (Message.Msg == forms::CM_DIALOGKEY && Message.WParam == win::VK_TAB && win::GetKeyState(win::VK_CONTROL) < 0 &&
      HandleAllocated() && (Focused() || win::IsChild(Handle(), win::GetFocus()))) {
    SelectNeighbour(win::GetKeyState(win::VK_SHIFT) >= 0, true);
    Message.Result = 1;
    return true;
  }
  return false;
}

// The scroll arrows are a window, no control, so the broadcast to the children misses them: their handler learns of a
// new skin here, else it goes on with the sections of the skin it was made under.
void TsPageControl::SendToScrollArrows(TMessage& Message) {
  if (const win::HWND arrows = TabRow().arrows) win::SendMessageW(arrows, Message.Msg, Message.WParam, Message.LParam);
}

void TsPageControl::PrintScrollArrows(win::HDC DC) {
  const win::HWND arrows = DC ? TabRow().arrows : nullptr;
  if (!arrows || !win::IsWindowVisible(arrows)) return;
  win::RECT r{};
  win::GetWindowRect(arrows, &r);
  win::MapWindowPoints(nullptr, Handle(), reinterpret_cast<win::POINT*>(&r), 2);
  // The client area, where the arrows stand, lies inside the padding of the window image.
  win::POINT old{};
  win::OffsetWindowOrgEx(DC, -(FAddedPadding.left + r.left), -(FAddedPadding.top + r.top), &old);
  win::SendMessageW(arrows, win::WM_PAINT, reinterpret_cast<win::WPARAM>(DC), 0);
  win::SetWindowOrgEx(DC, old.x, old.y, nullptr);
}

void TsPageControl::CheckUpDown() {
  if ((ComponentState() & rtl::csLoading) || ControlState().Contains(forms::TControlStateFlag::csCreating) ||
      !HandleAllocated() || !win::IsWindowVisible(Handle()) || UpDownChecking)
    return;
  if (ControlState().Contains(forms::TControlStateFlag::csRecreating)) {
    win::PostMessageW(Handle(), SM_ALPHACMD, AlphaCmdWParam(skcCheckUpDown), 0);
    return;
  }
  UpDownChecking = true;
  win::HWND arrows = TabRow().arrows;
  const bool o = TabsOverflow();
  if (!(arrows && o)) {
    if (arrows && !FShowNextPrev) win::DestroyWindow(arrows);
  } else if (FShowNextPrev) {
    if (SpinWnd && SpinWnd->CtrlHandle != arrows) FreeWndHandler(SpinWnd);  // left on arrows made before
    if (!SpinWnd && FCommonData->Skinned()) {
      TsSkinManager* m = FCommonData->SkinManager();
      TacSkinParams p;
      p.SkinSection = m && m->SkinCommonInfo.Sections[static_cast<int>(TacSection::ssUpDown)] >= 0
                          ? SectionNames[static_cast<int>(TacSection::ssUpDown)]
                          : u"BUTTON";
      SpinWnd = NewWndHandler<TacSpinWnd>(arrows, nullptr, m, p, true);
      SpinWnd->OwnerWnd = this;
      if (BiDiMode() == forms::TBiDiMode::bdRightToLeft) SpinWnd->SetRTL(true);
    }
    if (SpinWnd) SpinWnd->Skinned = FCommonData->Skinned();
  } else {
    win::DestroyWindow(arrows);
  }
  if (SpinWnd && !FCommonData->Skinned()) FreeWndHandler(SpinWnd);
  const bool visible_arrows = arrows && win::IsWindow(arrows) && win::IsWindowVisible(arrows);
  if ((visible_arrows || o) && FShowDropDownBtn) {
    if (!DropBtn) DropBtn = new TacDropBtn(this);
    DropBtn->UpdatePosition(false);
  } else {
    FreeDropBtn();
  }
  UpDownChecking = false;
}

// ---- Dragging tabs --------------------------------------------------------------------------------------------------

namespace {
// Shows a premultiplied image on a layered window at full constant alpha.
void PushLayered(TacGlowForm* Wnd, TBitmap* Bmp) {
  if (!Wnd || !Bmp || !Wnd->HandleAllocated()) return;
  win::HDC screen = win::GetDC(nullptr);
  win::SIZE size{Bmp->Width(), Bmp->Height()};
  win::POINT src{0, 0};
  win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
  win::UpdateLayeredWindow(Wnd->Handle(), screen, nullptr, &size, Bmp->Canvas()->Handle(), &src, 0, &blend,
                           win::ULW_ALPHA);
  win::ReleaseDC(nullptr, screen);
}

TacGlowForm* NewClickThroughForm() {
  auto* f = new TacGlowForm();
  f->HandleNeeded();
  win::SetWindowLongPtrW(f->Handle(), win::GWL_EXSTYLE,
                         win::GetWindowLongPtrW(f->Handle(), win::GWL_EXSTYLE) | win::WS_EX_TRANSPARENT);
  return f;
}
}  // namespace

void TsPageControl::StartTabDragging() {
  if (acDragging) return;
  TsTabSheet* page = GetPage(DraggedItem);
  if (!page) return;
  acDragging = true;
  TPoint cur{};
  win::GetCursorPos(&cur);
  DraggedPos = cur;
  const TRect r = FCommonData->Skinned() ? GetTabRect(DraggedItem, DraggedItem == ActivePageIndex())
                                         : GetItemRect(page->TabIndex());
  if (FCommonData->BGChanged || !FCommonData->FCacheBmp) PreparePageCache();
  delete DraggedBmp;
  DraggedBmp = CopyPart(FCommonData->FCacheBmp, MovedRect(r, FAddedPadding.left, FAddedPadding.top));
  FillAlphaRect(DraggedBmp, TRect{0, 0, DraggedBmp->Width(), DraggedBmp->Height()}, 127);
  PremultiplyBitmap(DraggedBmp);
  DraggedForm = NewClickThroughForm();
  const TPoint at = ClientToScreen(TPoint{r.left, r.top});
  win::SetWindowPos(DraggedForm->Handle(), win::HWND_TOPMOST, at.x, at.y, RectWidth(r), RectHeight(r),
                    win::swpShowOverlayAt);
  PushLayered(DraggedForm, DraggedBmp);
  win::SetCapture(Handle());
}

int TsPageControl::GetDropIndex() {
  if (DraggedItem < 0) return -1;
  TPoint cur{};
  win::GetCursorPos(&cur);
  const TPoint p = ScreenToClient(cur);
  const int t = GetTabUnderMouse(p);
  if (t < 0 || t == DraggedItem) return -1;
  const TRect r = GetItemRect(GetPage(t)->TabIndex());
  const bool second = SideTabs(TabPosition()) ? p.y - r.top > RectHeight(r) / 2 : p.x - r.left > RectWidth(r) / 2;
  int result = t;
  if (second && t < DraggedItem) result = t + 1;
  if (!second && DraggedItem < t) result = t - 1;
  if (result == DraggedItem || result >= PageCount() || !Pages(result)->TabVisible()) return -1;
  return result;
}

void TsPageControl::ShowInsertMark(int Index) {
  if (Index < 0) {
    if (DraggedInsForm) win::ShowWindow(DraggedInsForm->Handle(), win::SW_HIDE);
    return;
  }
  int at = DraggedItem < Index ? Index + 1 : Index;
  const bool end = at >= PageCount();
  TsTabSheet* p = GetPage(end ? PageCount() - 1 : at);
  if (!p) return;
  TRect r = GetItemRect(p->TabIndex());
  const bool side = SideTabs(TabPosition());
  if (side)
    win::InflateRect(&r, 3, 0);
  else
    win::InflateRect(&r, 0, 3);
  TacSkinData* sd = FCommonData->Skinned() ? FCommonData->CommonSkinData() : nullptr;
  const int b = (sd ? sd->ArrowSize : DefaultArrowSize) + 1;
  const int w = side ? RectWidth(r) + 2 * b : 2 * b, h = side ? 2 * b : RectHeight(r) + 2 * b;
  if (!DraggedInsForm) {
    DraggedInsForm = NewClickThroughForm();
    std::unique_ptr<TBitmap> mark(NewBitmap32(w, h));
    FillAlphaRect(mark.get(), TRect{0, 0, w, h}, 0);
    const int stroke = (sd ? sd->LineWidth : 1) + 1, ppi = GetSkinDataPPI(FCommonData);
    const TColor c = forms::ColorToRGB(forms::clHighlight);
    // Two arrows at both ends pointing at the gap.
    if (side) {
      PaintArrow(mark.get(), c, forms::clNone, ppi, TacArrowsStyle::arsLines1, 0, 0, stroke, 2, TRect{0, 0, b, h});
      PaintArrow(mark.get(), c, forms::clNone, ppi, TacArrowsStyle::arsLines1, 0, 0, stroke, 0, TRect{w - b, 0, w, h});
    } else {
      PaintArrow(mark.get(), c, forms::clNone, ppi, TacArrowsStyle::arsLines1, 0, 0, stroke, 3, TRect{0, 0, w, b});
      PaintArrow(mark.get(), c, forms::clNone, ppi, TacArrowsStyle::arsLines1, 0, 0, stroke, 1, TRect{0, h - b, w, h});
    }
    PremultiplyBitmap(mark.get());
    win::SetWindowPos(DraggedInsForm->Handle(), win::HWND_TOPMOST, 0, 0, w, h, win::swpShowOverlayAt);
    PushLayered(DraggedInsForm, mark.get());
    win::ShowWindow(DraggedInsForm->Handle(), win::SW_SHOWNA);
  }
  TPoint c = side ? TPoint{r.left - b, (end ? r.bottom : r.top) - b} : TPoint{(end ? r.right : r.left) - b, r.top - b};
  c = ClientToScreen(c);
  win::SetWindowPos(DraggedInsForm->Handle(), win::HWND_TOPMOST, c.x, c.y, 0, 0, win::swpShowOverlayAt);
  if (!win::IsWindowVisible(DraggedInsForm->Handle())) win::ShowWindow(DraggedInsForm->Handle(), win::SW_SHOWNA);
}

void TsPageControl::UpdateDragging() {
  if (!acDragging) return;
  if (win::GetCapture() == Handle()) {
    TPoint cur{};
    win::GetCursorPos(&cur);
    if (cur.x != DraggedPos.x || cur.y != DraggedPos.y) {
      win::RECT wr{};
      win::GetWindowRect(DraggedForm->Handle(), &wr);
      win::SetWindowPos(DraggedForm->Handle(), win::HWND_TOPMOST, wr.left + cur.x - DraggedPos.x,
                        wr.top + cur.y - DraggedPos.y, 0, 0, win::swpShowOverlayAt);
      DraggedPos = cur;
    }
    ShowInsertMark(GetDropIndex());
    return;
  }
  // The capture is gone: the tab is dropped.
  const int target = GetDropIndex(), dragged = DraggedItem;
  StopTabDragging();
  if (target < 0) return;
  bool allowed = true;
  if (OnTabDrop) OnTabDrop(this, dragged, target, allowed);
  if (!allowed) return;
  FCommonData->SetBGChanged(true);
  if (TsTabSheet* p = GetPage(dragged)) p->SetPageIndex(target);
  if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
}

void TsPageControl::StopTabDragging() {
  DraggedItem = -1;
  if (!acDragging) return;
  acDragging = false;
  if (HandleAllocated() && win::GetCapture() == Handle()) win::ReleaseCapture();
  if (DraggedForm) DraggedForm->Free();
  if (DraggedInsForm) DraggedInsForm->Free();
  DraggedForm = DraggedInsForm = nullptr;
  delete DraggedBmp;
  DraggedBmp = nullptr;
}

// ---- Property setters -----------------------------------------------------------------------------------------------

void TsPageControl::SetInvalidatingFlag(bool& Field, bool Value) {
  if (Field == Value) return;
  Field = Value;
  FCommonData->Invalidate(true);
}

void TsPageControl::SetActiveIsBold(bool Value) {
  if (FActiveIsBold == Value) return;
  FActiveIsBold = Value;
  if ((ComponentState() & rtl::csLoading) || (!Visible() && !Designing())) return;
  FCommonData->SetBGChanged(true);
  UpdateCloseBtnSize();
  if (HandleAllocated()) Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
}

void TsPageControl::SetCloseBtnSkin(const String& Value) {
  if (FCloseBtnSkin == Value) return;
  FCloseBtnSkin = Value;
  // Deliberate: the button's picture and size come from the section named: they are looked up again now.
  UpdateCloseBtnSize();
  FCommonData->Invalidate();
}

void TsPageControl::SetCloseBtnVisibility(TacCloseBtnVisibility Value) {
  if (FCloseBtnVisibility == Value) return;
  FCloseBtnVisibility = Value;
  StopTabAnimations();
  FCommonData->Invalidate();
}

void TsPageControl::SetGlyphLayout(TacGlyphLayout Value) {
  if (FGlyphLayout == Value) return;
  FGlyphLayout = Value;
  StopTabAnimations();
  FCommonData->Invalidate(true);
}

void TsPageControl::SetTabAlignment(forms::TAlignment Value) {
  if (FTabAlignment == Value) return;
  FTabAlignment = Value;
  StopTabAnimations();
  FCommonData->Invalidate(true);
}

void TsPageControl::SetRotateCaptions(bool Value) {
  if (FRotateCaptions == Value) return;
  FRotateCaptions = Value;
  if ((ComponentState() & rtl::csLoading) || !Visible() || !HandleAllocated()) return;
  win::SendMessageW(Handle(), win::WM_SETREDRAW, win::FALSE, 0);
  if (Value) {
    const TRect r = PageCount() > 0 ? GetItemRect(0) : TRect{0, 0, 24, 24};
    const bool side = SideTabs(TabPosition());
    SetTabWidth(PageCount() > 0 ? (side ? RectWidth(r) : RectHeight(r)) : 24);
    SetTabHeight(std::max(side ? RectHeight(r) : RectWidth(r), 140));
  } else {
    SetTabWidth(0);
    SetTabHeight(0);
  }
  FCommonData->SetBGChanged(true);
  win::SendMessageW(Handle(), win::WM_SETREDRAW, win::TRUE, 0);
  win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateAll);
}

void TsPageControl::SetShowCloseBtns(bool Value) {
  if (FShowCloseBtns == Value) return;
  FShowCloseBtns = Value;
  UpdateCloseBtnSize();
  if (HandleAllocated() && !(ComponentState() & rtl::csLoading)) {
    StopTabAnimations();
    Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
    FCommonData->SetBGChanged(true);
    if (FCommonData->Skinned()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNow);
  }
}

void TsPageControl::SetShowNextPrev(bool Value) {
  if (FShowNextPrev == Value) return;
  FShowNextPrev = Value;
  // The tab control makes its scroll arrows once per window: arrows destroyed earlier come back with a new one.
  if (Value && HandleAllocated() && !(ComponentState() & rtl::csLoading)) RecreateWnd();
  CheckUpDown();
  FCommonData->Invalidate();
  if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::RDW_FRAME | win::RDW_UPDATENOW);
}

void TsPageControl::SetTabMargin(int Value) {
  if (FTabMargin == Value) return;
  FTabMargin = Value;
  // Deliberate: the tabs' padding holds the margins: told again, the tabs keep room for their content.
  UpdatePadding();
  FCommonData->Invalidate(true);
}

void TsPageControl::SetTabPadding(int Value) {
  if (FTabPadding == Value) return;
  FTabPadding = Value;
  if (ComponentState() & rtl::csLoading) return;
  UpdateCloseBtnSize();
  if (HandleAllocated()) Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
  FCommonData->Invalidate();
}

void TsPageControl::SetTabSpacing(int Value) {
  if (FTabSpacing == Value) return;
  FTabSpacing = Value;
  if (ComponentState() & rtl::csLoading) return;
  UpdateCloseBtnSize();
  if (HandleAllocated()) Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
  FCommonData->Invalidate();
}

void TsPageControl::SetTabsLineSkin(const String& Value) {
  if (FTabsLineSkin == Value) return;
  FTabsLineSkin = Value;
  if (TsSkinManager* m = FCommonData->SkinManager()) FTabsLineIndex = Value.empty() ? -1 : m->GetSkinIndex(Value);
  FCommonData->Invalidate();
}

void TsPageControl::SetImages(forms::TCustomImageList* Value) {
  forms::TPageControl::SetImages(Value);
  UpdatePadding();
  if (HandleAllocated()) Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
}

// ---- Window procedure -----------------------------------------------------------------------------------------------

void TsPageControl::CallInherited(TMessage& Message) { forms::TPageControl::WndProc(Message); }

bool TsPageControl::HandlePageCommand(TMessage& Message) {
  TsSkinManager* m = FCommonData->SkinManager();
  const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == m;
  const bool showing = HandleAllocated() && win::IsWindowVisible(Handle());
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (own) {
        HandleSkinCommand(Message, FCommonData);
        UpdateCloseBtnSize();
        if (!(ComponentState() & rtl::csLoading) && m && !m->IsSkinChanging() && HandleAllocated())
          Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
        FTabsLineIndex = m && !FTabsLineSkin.empty() ? m->GetSkinIndex(FTabsLineSkin) : -1;
      }
      SendToScrollArrows(Message);
      BroadcastToChildControls(this, Message);
      return true;
    case skcSkinRemoved:
      // Deliberate: no test of the section here: by the time this command comes the skin's sections are gone, so such a
      // test would leave a removed skin's handlers and colours on the control.
      if (own) {
        FCommonData->SetBGChanged(true);
        HandleSkinCommand(Message, FCommonData);
        FreeWndHandler(SpinWnd);
        CheckUpDown();
        UpdateCloseBtnSize();
        PreparePageCache();
        BroadcastToChildControls(this, Message);
        if (HandleAllocated()) {
          win::SetClassLongPtrW(Handle(), win::GCLP_HBRBACKGROUND,
                                reinterpret_cast<win::LONG_PTR>(win::GetSysColorBrush(win::COLOR_BTNFACE)));
          if (showing && !LoadingOrDestroying())
            win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
        }
      } else {
        BroadcastToChildControls(this, Message);
      }
      return true;
    case skcSkinApplied:
      if (!own) return false;
      StopTabAnimations();
      HandleSkinCommand(Message, FCommonData);
      if (HandleAllocated() && m && m->Brushes[0])
        win::SetClassLongPtrW(Handle(), win::GCLP_HBRBACKGROUND, reinterpret_cast<win::LONG_PTR>(m->Brushes[0]));
      if (showing && !(ComponentState() & rtl::csLoading))
        win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
      if (ActivePage()) AdaptChildControls(ActivePage());
      CheckUpDown();
      SendToScrollArrows(Message);
      BroadcastToChildControls(this, Message);
      return true;
    case skcParentUpdated:
      if (FCommonData->FUpdating) {
        // The parent is asked afresh: the control's own flag is the very wait this command ends.
        if (CheckUpdating(FCommonData, true)) {
          RefreshChildControls(this);
        } else if (HandleAllocated()) {
          win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawNoChildren);
        }
      }
      CheckUpDown();
      return true;
    case skcGetDefaultSection: {
      if (!m) return true;
      String name = u"PAGECONTROL";
      switch (TabPosition()) {
        case TTabPosition::tpBottom: name += u"BOTTOM"; break;
        case TTabPosition::tpLeft: name += u"LEFT"; break;
        case TTabPosition::tpRight: name += u"RIGHT"; break;
        default: break;
      }
      int index = m->GetSkinIndex(name);
      // Deliberate: a skin without a section for this side paints the frame as for top tabs, not with none.
      if (index < 0) index = m->GetSkinIndex(u"PAGECONTROL");
      Message.Result = index + 1;
      return true;
    }
    case skcCheckRepaint:
      FCommonData->SetBGChanged(true);
      HandleSkinCommand(Message, FCommonData);
      return true;
    case skcPrepareCache:
      if (!CheckUpdating(FCommonData)) PreparePageCache();
      return true;
    case skcMouseLeave: Perform(win::WM_MOUSELEAVE, 0, 0); return true;
    case skcEndUpdate:
      if (!FCommonData->Updating() && HandleAllocated()) {
        win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawAll);
        RefreshChildControls(this);
      }
      return false;
    case skcGetBackground:
      HandleSkinCommand(Message, FCommonData);
      if (auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam)) q->FillRect = TRect{0, 0, 0, 0};
      return true;
    case skcGetBounds:
      if (auto* r = reinterpret_cast<TRect*>(Message.LParam)) *r = MovedRect(GetPageFrameRect(), Left(), Top());
      return true;
    case skcCheckUpDown: CheckUpDown(); return true;
    case skcSetPPI:
      FCommonData->CtrlSkinState |= ACS_FRAMECHANGED;
      StopTabAnimations();
      delete DraggedBmp;
      DraggedBmp = nullptr;
      // Deliberate: skinned, the common path hands the command to the skin data's handler; handled here as well, it
      // would reach the children twice at every level below.
      if (!FCommonData->Skinned()) HandleSkinCommand(Message, FCommonData);
      return false;
  }
  return HandleSkinCommand(Message, FCommonData);
}

void TsPageControl::DoAddDockClient(forms::TControl* Client, const forms::TRect&) {
  forms::TTabSheet* sheet = dynamic_cast<forms::TTabSheet*>(Client->Parent());
  if (sheet && sheet->PageControl() == this) {
    sheet->SetPageIndex(PageCount() - 1);
  } else {
    auto* page = new TsTabSheet(this);
    try {
      if (auto* form = dynamic_cast<forms::TCustomForm*>(Client)) page->SetCaption(form->Caption());
      page->SetPageControl(this);
      Client->SetParent(page);
    } catch (...) {
      page->Free();
      throw;
    }
    sheet = page;
  }
  sheet->SetTabVisible(Client->Visible());
  if (Client->Visible()) SetActivePageIndex(sheet->PageIndex());
  Client->SetAlign(forms::TAlign::alClient);
}

void TsPageControl::WndProc(TMessage& Message) {
  if (!FCommonData) {
    CallInherited(Message);
    return;
  }
  if (Message.Msg == SM_ALPHACMD) {
    if (HandlePageCommand(Message)) return;
    if (FCommonData->Skinned() && HandleCommonMessage(Message, FCommonData)) return;
    CallInherited(Message);
    return;
  }
  const bool skinned = FCommonData->Skinned();
  if (HandleFaceChange(Message) || HandlePainting(Message, skinned) || HandleInput(Message, skinned) ||
      HandleTabRowMessage(Message, skinned) || (skinned && HandlePageChangeNotify(Message)))
    return;
  // The common path.
  if (skinned && HandleCommonMessage(Message, FCommonData)) return;
  const int pages = PageCount();
  CallInherited(Message);
  AfterDefault(Message, skinned, pages);
}

bool TsPageControl::HandleFaceChange(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_SIZE:
    case win::WM_WINDOWPOSCHANGED:
    case 0x1307:  // an item inserted
    case forms::TCM_INSERTITEMW: FCommonData->SetBGChanged(true); return false;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
      if (Designing()) return true;
      FCommonData->SetBGChanged(true);
      CallInherited(Message);
      if (ActivePage() && !FCommonData->Updating()) RepaintTab(ActivePageIndex(), false);
      return true;
    case win::WM_STYLECHANGING:
    case win::WM_STYLECHANGED:
      if (!(ComponentState() & rtl::csLoading)) {
        StopTabAnimations();
        FCommonData->SetBGChanged(true);
      }
      return false;
    case forms::CM_SHOWINGCHANGED:
      if (Visible() && HandleAllocated()) Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
      return false;
    case forms::CM_BIDIMODECHANGED:
      FreeDropBtn();
      FCommonData->SetBGChanged(true);
      return false;
  }
  return false;
}

bool TsPageControl::HandlePainting(TMessage& Message, bool Skinned) {
  switch (Message.Msg) {
    case win::WM_PAINT: {
      if (!Visible() && !Designing()) return false;
      if (FCommonData->CtrlSkinState & ACS_FRAMECHANGED) {
        FCommonData->CtrlSkinState &= ~ACS_FRAMECHANGED;
        win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
      }
      // Deliberate: the page area needs no leaving out of its own: the active page's window covers it, and the tab
      // control's WS_CLIPCHILDREN keeps its children out of the DC.
      win::PAINTSTRUCT ps{};
      win::BeginPaint(Handle(), &ps);
      bool fading = false;
      for (int i = 0; i < PageCount(); ++i)
        if (TsTabSheet* p = GetPage(i); p && p->AnimTimer && p->AnimTimer->Enabled()) fading = true;
      if (!(WindowAnimationActive && !Designing()) && !fading) PaintControl(nullptr);
      win::EndPaint(Handle(), &ps);
      Message.Result = 0;
      return true;
    }
    case win::WM_ERASEBKGND:
      // The face is painted whole from the cache; an unskinned control still gives an erase its page colour.
      if (!Skinned && Message.WParam)
        FillRectWithColor(reinterpret_cast<win::HDC>(Message.WParam),
                          MovedRect(GetPageFrameRect(), -FAddedPadding.left, -FAddedPadding.top),
                          forms::ColorToRGB(Color()));
      Message.Result = 1;
      return true;
    case win::WM_NCCALCSIZE:
      CallInherited(Message);
      if (!(ComponentState() & rtl::csLoading)) {
        FAddedPadding = ScalePaddingRect(FPadding, GetSkinDataPPI(FCommonData));
        if (auto* p = reinterpret_cast<win::NCCALCSIZE_PARAMS*>(Message.LParam)) {
          win::RECT& r = p->rgrc[0];
          r.left += FAddedPadding.left;
          r.top += FAddedPadding.top;
          r.right -= FAddedPadding.right;
          r.bottom -= FAddedPadding.bottom;
        }
      }
      return true;
    case win::WM_NCPAINT: return true;
    case win::WM_PRINT:
      CheckUpDown();
      FCommonData->SetUpdating(false);
      PaintControl(reinterpret_cast<win::HDC>(Message.WParam));
      PrintScrollArrows(reinterpret_cast<win::HDC>(Message.WParam));
      return true;
  }
  return false;
}

bool TsPageControl::HandleInput(TMessage& Message, bool Skinned) {
  switch (Message.Msg) {
    case win::WM_NCHITTEST: {
      TPoint p = ScreenToClient(TPoint{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)});
      const TRect area = GetTabsAreaRect();
      if (!win::PtInRect(&area, p)) return false;
      Message.Result = Designing() || GetTabUnderMouse(p) >= 0 ? win::HTCLIENT : win::HTTRANSPARENT;
      return true;
    }
    case win::WM_KEYDOWN:
    case forms::CM_DIALOGKEY: return HandleKeys(Message);
    case win::WM_MOUSEMOVE:
      if (Designing() || (ComponentState() & rtl::csDestroying)) return false;
      return HandleMouseMove(Message);
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP: return HandleLeftButton(Message);
    case win::WM_MOUSELEAVE:
    case forms::CM_MOUSELEAVE:
      if (!Skinned && FCurItem < 0) return false;
      HandleMouseLeave();
      // Deliberate: the class library's leave goes on while skinned too: it brings the control's OnMouseLeave and tells
      // the parent, which would otherwise never learn that the mouse left.
      return Skinned && Message.Msg == win::WM_MOUSELEAVE;
  }
  return false;
}

bool TsPageControl::HandleTabRowMessage(TMessage& Message, bool Skinned) {
  switch (Message.Msg) {
    case win::WM_HSCROLL:
      if (ComponentState() & rtl::csLoading) return false;
      StopTabAnimations();
      FCommonData->SetBGChanged(true);
      CallInherited(Message);
      if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
      return true;
    case forms::TCM_SETIMAGELIST:
      CallInherited(Message);
      if (HandleAllocated()) Perform(win::WM_SIZE, 0, win::MAKELPARAM(Width(), Height()));
      CheckUpDown();
      return true;
    case forms::TCM_SETCURSEL:
      // Deliberate: every change of the active page comes through here: the class library has no separate step after it
      // to hook, so the new active tab is not painted at once in its pressed state on its own; the face rebuilt and
      // redrawn below shows it so, with the page it belongs to.
      StopTabAnimations();
      CallInherited(Message);
      FCommonData->SetBGChanged(true);
      if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
      if (Skinned && !FCommonData->Updating()) RefreshChildControls(this);
      // The tab control sets the selection again after every change of its items.
      CheckUpDown();
      return true;
    case forms::TCM_ADJUSTRECT:
      // Deliberate: only the page area asked from a window rectangle: the margins are offsets from this control's
      // client area, so the reverse question (the window for a given page area) would get the client area back instead.
      if (Message.WParam == 0 && Message.LParam) {
        auto* r = reinterpret_cast<win::RECT*>(Message.LParam);
        r->left = FPageMargins->OffsetLeft();
        r->top += FPageMargins->OffsetTop();
        r->right = ClientWidth() + FPageMargins->OffsetRight();
        r->bottom = ClientHeight() + FPageMargins->OffsetBottom();
      }
      return false;
  }
  return false;
}

bool TsPageControl::HandlePageChangeNotify(TMessage& Message) {
  if (Message.Msg != forms::CN_NOTIFY || !Message.LParam) return false;
  auto* hdr = reinterpret_cast<win::NMHDR*>(Message.LParam);
  TsSkinManager* m = FCommonData->SkinManager();
  const bool animate = !Designing() && FAllowAnimSwitching && m && m->AnimEffects()->PageChange()->Active() &&
                       m->Effects()->AllowAnimation();
  if (hdr->code == forms::TCN_SELCHANGING) {
    // The old look is frozen under a cover until the new page is ready.
    if (animate) FreezeWindowImage(this, 0);
    const bool frozen = animate && OutputWindow();
    if (frozen) FCommonData->SetUpdating(true);
    CallInherited(Message);
    if (Message.Result != 0 || !frozen) {
      FCommonData->SetUpdating(false);
      SendSetRedraw(Handle(), 1);
      // A zero-time change shows the unchanged look and frees the cover.
      if (frozen) AnimateWindowChange(this, 0, 255, 0);
    }
    FPageFrozen = frozen && Message.Result == 0;
    return true;
  }
  if (hdr->code != forms::TCN_SELCHANGE) return false;
  ClearGlows(false);
  if (FPageFrozen && animate) {
    FPageFrozen = false;
    StopTabAnimations();
    CallInherited(Message);
    // Deliberate: not left waiting through the fade: the new look is printed for it (printing paints whatever the
    // flag), and when there is nothing to animate no print comes, so a control left waiting would stay unpainted.
    FCommonData->SetUpdating(false);
    FCommonData->SetBGChanged(true);
    AnimateWindowChange(this, m->AnimEffects()->PageChange()->Time(), 255, 0);
    if (TsTabSheet* p = ActivePage(); p && p->HandleAllocated())
      win::RedrawWindow(p->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN);
    return true;
  }
  FPageFrozen = false;
  const bool own_section = ActivePage() && !ActivePage()->SkinData()->SkinSection().empty();
  if (own_section && !FCommonData->Updating()) {
    FCommonData->SetUpdating(true);
    CallInherited(Message);
    FCommonData->SetUpdating(false);
    FCommonData->SetBGChanged(true);
    if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawAll);
    return true;
  }
  CallInherited(Message);
  return true;
}

void TsPageControl::AfterDefault(TMessage& Message, bool Skinned, int PagesBefore) {
  switch (Message.Msg) {
    case win::WM_CREATE:
      if (HandleAllocated() && !(ComponentState() & rtl::csLoading)) {
        UpdateCloseBtnSize();
        CheckUpDown();
      }
      break;
    case win::WM_SIZE: CheckUpDown(); break;
    case win::WM_WINDOWPOSCHANGED:
      if (DropBtn) DropBtn->UpdatePosition(true);
      break;
    case win::WM_STYLECHANGED:
      if (!(ComponentState() & rtl::csLoading)) {
        FCommonData->UpdateIndexes(true);
        if (Skinned) {
          UpdateCloseBtnSize();
          CheckUpDown();
        }
      }
      break;
    case win::WM_PARENTNOTIFY:
    case forms::CM_CONTROLLISTCHANGE: FollowChildren(Message, PagesBefore); break;
    case win::WM_LBUTTONDBLCLK: {
      const TPoint P{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
      const int i = GetTabUnderMouse(P);
      if (i >= 0 && (GetPage(i)->TabType() == TacTabType::ttButton || Style() != TTabStyle::tsTabs))
        RepaintTab(i, false);
      if (OnDblClick) OnDblClick(this);
      break;
    }
    case forms::TCM_DELETEITEM:
      if (Skinned && !FCommonData->Updating()) FCommonData->SetBGChanged(true);
      break;
    case forms::CM_DIALOGCHAR:
      if (Skinned) {
        FCommonData->SetBGChanged(true);
        if (HandleAllocated()) win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
        RefreshChildControls(this);
      }
      break;
    case forms::CM_ENABLEDCHANGED:
      if (!LoadingOrDestroying()) FCommonData->Invalidate();
      break;
    case forms::CM_HINTSHOW: AnswerTabHint(Message); break;
  }
}

void TsPageControl::FollowChildren(TMessage& Message, int PagesBefore) {
  if (Message.Msg == win::WM_PARENTNOTIFY && (ComponentState() & (rtl::csLoading | rtl::csDesigning))) return;
  if (PagesBefore != PageCount()) CheckUpDown();
  // A sheet joins the list before it is counted among the pages: it changes their count all the same.
  const bool listed = Message.Msg == forms::CM_CONTROLLISTCHANGE;
  const bool sheetComes = listed && Message.LParam != 0 &&
                          dynamic_cast<forms::TTabSheet*>(reinterpret_cast<forms::TControl*>(Message.WParam));
  const bool made = listed || win::LOWORD(Message.WParam) == win::WM_CREATE;
  // Standard controls that came with a page are skinned as the manager's rules ask.
  TsSkinManager* m = FCommonData->SkinManager();
  if ((PagesBefore != PageCount() || sheetComes) && made && m &&
      m->SkinningRules().Contains(TacSkinningRule::srThirdParty))
    AdaptChildControls(this);
}

void TsPageControl::AnswerTabHint(TMessage& Message) {
  auto* info = reinterpret_cast<forms::THintInfo*>(Message.LParam);
  if (!info) return;
  const int i = GetTabUnderMouse(info->CursorPos);
  if (TsTabSheet* p = GetPage(i); p && !p->Hint().empty()) {
    TPoint at = ClientToScreen(info->CursorPos);
    at.x += win::GetSystemMetrics(win::SM_CXCURSOR) / 2;
    at.y += win::GetSystemMetrics(win::SM_CYCURSOR) / 2;
    info->HintPos = at;
    info->HintStr = p->Hint();
    Message.Result = 0;
  }
}

}  // namespace skin
