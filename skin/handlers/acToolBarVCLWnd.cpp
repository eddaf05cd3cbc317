#include "skin/handlers/acToolBarVCLWnd.h"

#include <algorithm>

#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;
using Flag = forms::TCustomDrawStateFlag;

namespace {

bool Designing(forms::TControl* c) { return c && (c->ComponentState() & rtl::csDesigning); }

const TsMaskData* BorderOf(TacSkinData* sd, int Section) {
  if (!IsValidSection(sd, Section)) return nullptr;
  const int b = sd->gd[static_cast<size_t>(Section)].BorderIndex;
  return b >= 0 && b < static_cast<int>(sd->ma.size()) ? &sd->ma[static_cast<size_t>(b)] : nullptr;
}

}  // namespace

// The bar's events while the handler paints through them, told apart by their type from whatever else the bar may
// hold then.
struct TacToolBarVCLWnd::BarDraw {
  TacToolBarVCLWnd* Handler;
  void operator()(forms::TToolBar* Sender, const TRect& R, forms::TCustomDrawStage Stage, bool& DefaultDraw) const {
    Handler->DrawBar(Sender, R, Stage, DefaultDraw);
  }
};
struct TacToolBarVCLWnd::ButtonDraw {
  TacToolBarVCLWnd* Handler;
  void operator()(forms::TToolBar* Sender, forms::TToolButton* Button, forms::TCustomDrawState State,
                  forms::TCustomDrawStage Stage, forms::TTBCustomDrawFlags& Flags, bool& DefaultDraw) const {
    Handler->DrawButton(Sender, Button, State, Stage, Flags, DefaultDraw);
  }
};

void TacToolBarVCLWnd::AfterCreation() {
  HotButtonIndex = -1;
  ToolBar = SkinData ? dynamic_cast<forms::TToolBar*>(SkinData->FOwnerControl) : nullptr;
  if (ToolBar) {
    OldDrawBarEvent = ToolBar->OnAdvancedCustomDraw;
    OldDrawBtnEvent = ToolBar->OnAdvancedCustomDrawButton;
    HookEvents();
    if (SkinData->SkinSection().empty()) SkinData->SetSkinSection(u"TOOLBAR");
  }
  TacMainWnd::AfterCreation();
}

void TacToolBarVCLWnd::HookEvents() {
  if (!ToolBar) return;
  ToolBar->OnAdvancedCustomDraw = BarDraw{this};
  ToolBar->OnAdvancedCustomDrawButton = ButtonDraw{this};
}

void TacToolBarVCLWnd::GiveEventsBack() {
  if (!ToolBar) return;
  // Deliberate: an event the application set meanwhile stays; the handler's own go back to what the bar had before.
  // This holds when the skin is removed too, rather than leaving the bar's event cleared: the bar would otherwise
  // lose for good the drawing the application had given it, though the skin that replaced it is gone.
  // The test of the handler guards only against another handler's hook (a bar whose window was made again under a
  // second handler while this one still held it): that one's stays, and the older events saved here do not come
  // back over it. The application's events are spared by the type test alone.
  if (const auto* f = ToolBar->OnAdvancedCustomDraw.target<BarDraw>(); f && f->Handler == this)
    ToolBar->OnAdvancedCustomDraw = OldDrawBarEvent;
  if (const auto* f = ToolBar->OnAdvancedCustomDrawButton.target<ButtonDraw>(); f && f->Handler == this)
    ToolBar->OnAdvancedCustomDrawButton = OldDrawBtnEvent;
}

void TacToolBarVCLWnd::RestoreStdParams() {
  // The handler goes, or leaves the bar (whose window may come again without it): the bar must not keep calling it.
  GiveEventsBack();
  TacMainWnd::RestoreStdParams();
}

bool TacToolBarVCLWnd::Flat() const { return !ToolBar || ToolBar->Flat(); }

TRect TacToolBarVCLWnd::ClientRectInWindow() {
  RECT c{};
  GetClientRect(CtrlHandle, &c);
  RECT w{};
  GetWindowRect(CtrlHandle, &w);
  if (c.right == w.right - w.left && c.bottom == w.bottom - w.top) return TRect{c.left, c.top, c.right, c.bottom};
  POINT origin{0, 0};
  ClientToScreen(CtrlHandle, &origin);
  const int dx = origin.x - w.left, dy = origin.y - w.top;
  return TRect{dx, dy, dx + c.right, dy + c.bottom};
}

int TacToolBarVCLWnd::ButtonAtPoint(const TPoint& P) {
  if (!ToolBar) return -1;
  for (int i = 0; i < ToolBar->ButtonCount(); ++i) {
    RECT r{};
    ToolBar->Perform(forms::TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    if (P.x < r.left || P.x >= r.right || P.y < r.top || P.y >= r.bottom) continue;
    using S = forms::TToolButtonStyle;
    const S s = ToolBar->Buttons(i)->Style();
    return s == S::tbsButton || s == S::tbsCheck || s == S::tbsDropDown ? i : -1;
  }
  return -1;
}

void TacToolBarVCLWnd::PrepareCache() {
  GetWindowAndParentRects(this);
  PrepareCacheBitmap(SkinData);
  TBitmap* cache = SkinData->FCacheBmp;
  MakeBitmap32(cache);
  if (cache->Width() != WndSize.cx || cache->Height() != WndSize.cy) cache->SetSize(WndSize.cx, WndSize.cy);
  TCacheInfo ci = acEmptyCacheInfo;
  QueryParentBackground(SkinData, ci);
  PaintControlSkin(SkinData, ci, true, cache, WndPos, TRect{0, 0, WndSize.cx, WndSize.cy}, 0);
  SkinData->SetBGChanged(false);
}

void TacToolBarVCLWnd::RepaintButton(int Index) {
  if (!ToolBar || Index < 0 || Index >= ToolBar->ButtonCount()) return;
  forms::TToolButton* b = ToolBar->Buttons(Index);
  if (!b->Visible()) return;
  // Straight onto the bar through its canvas: only this button changes.
  auto* canvas = dynamic_cast<forms::TControlCanvas*>(ToolBar->Canvas());
  if (!canvas) return;
  forms::TTBCustomDrawFlags flags{forms::TTBCustomDrawFlag::tbNoEdges, forms::TTBCustomDrawFlag::tbNoEtchedEffect};
  bool draw = true;
  DrawButton(ToolBar, b, forms::TCustomDrawState{}, forms::TCustomDrawStage::cdPrePaint, flags, draw);
  canvas->FreeHandle();
}

void TacToolBarVCLWnd::CopyCacheToBar(HDC DC, const TRect& Area) {
  TBitmap* cache = SkinData->FCacheBmp;
  if (!cache) return;
  PaintTransparentCorners(SkinData, 0, 15);
  const TRect c = ClientRectInWindow();
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, Area.left, Area.top, Area.right, Area.bottom);
  // Children that paint themselves keep their place.
  const bool graphicsOwn = SkinManager && SkinManager->Options()->StdImgTransparency();
  for (int i = 0; i < ToolBar->ControlCount(); ++i) {
    forms::TControl* ch = ToolBar->Controls(i);
    if (!ch->Visible()) continue;
    const bool graphic = !dynamic_cast<forms::TWinControl*>(ch);
    if (graphic && graphicsOwn) continue;
    if (!(ch->ControlStyle().Contains(forms::TControlStyleFlag::csOpaque) || graphic)) continue;
    ExcludeClipRect(DC, ch->Left(), ch->Top(), ch->Left() + ch->Width(), ch->Top() + ch->Height());
  }
  BitBlt(DC, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top, cache->Canvas()->Handle(),
         c.left + Area.left, c.top + Area.top, SRCCOPY);
  RestoreDC(DC, saved);
}

void TacToolBarVCLWnd::DrawBar(forms::TToolBar* Sender, const TRect& ARect, forms::TCustomDrawStage Stage,
                               bool& DefaultDraw) {
  if (!SkinData || !SkinData->Skinned()) {
    DefaultDraw = true;
    return;
  }
  if (CheckUpdating(SkinData)) return;
  DefaultDraw = false;
  if (Stage != forms::TCustomDrawStage::cdPrePaint) return;
  if (SkinData->BGChanged || !SkinData->FCacheBmp) PrepareCache();
  SkinData->FCacheBmp->Canvas()->Font()->Assign(Sender->Font());
  CopyCacheToBar(Sender->Canvas()->Handle(), ARect);
  PaintGraphicChildren(Sender->Canvas()->Handle(), Sender, false, TPoint{0, 0});
  RefreshChildControls(Sender);
  const TRect c = ClientRectInWindow();
  if (c.left != 0 || c.top != 0 || c.right != WndSize.cx || c.bottom != WndSize.cy)
    SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
}

TRect TacToolBarVCLWnd::TextRect(forms::TToolButton* Button, int PaintState) {
  const bool dropDown = Button->Style() == forms::TToolButtonStyle::tbsDropDown;
  const int d = dropDown ? GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
  const int cw = Button->Width() - d;
  forms::TCustomImageList* images = ToolBar->Images();
  TRect r{};
  if (ToolBar->List()) {
    r.left = !images || Button->ImageIndex() < 0 ? 1 : images->Width() + 6;
    r.right = cw - 2;
    r.top = 2;
    r.bottom = Button->Height() - 2;
  } else {
    TCanvas* c = SkinData->FCacheBmp->Canvas();
    const int tw = c->TextWidth(Button->Caption());
    const int th = c->TextHeight(u"A");
    r.left = (cw - tw) / 2 - 1;
    r.right = cw - (cw - tw) / 2 + 2;
    int t;
    if (images) {
      t = (Button->Height() - images->Height() - th - 3) / 2;
      r.top = t + images->Height() + 3;
    } else {
      t = (Button->Height() - th) / 2;
      r.top = t;
    }
    r.bottom = Button->Height() - t;
  }
  if (PaintState == 2 &&
      ContentShiftsOnClick(SkinManager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssToolButton)],
                           SkinData->CommonSkinData()))
    OffsetRect(&r, 1, 1);
  return r;
}

void TacToolBarVCLWnd::DrawDropDown(forms::TToolButton* Button, forms::TCustomDrawState State, TBitmap* Bmp) {
  TacSkinData* sd = SkinData->CommonSkinData();
  const TacConstElementData& e = sd->ScrollBtns[static_cast<size_t>(TacSide::asBottom)];
  if (e.GlyphIndex < 0) return;
  const int state = (Button == DroppedButton && Button->DropdownMenu()) || Button->Down() ? 2
                    : State.Contains(Flag::cdsHot)                                        ? 1
                                                                                          : 0;
  const int d = GetSystemMetrics(SM_CXVSCROLL) - 2;
  const int cw = Button->Width() - d;
  const TRect part{cw, 0, Button->Width(), Bmp->Height()};
  const TCacheInfo none = BitmapToCacheInfo(Bmp, 0, 0);
  if (const TsMaskData* border = BorderOf(sd, e.SkinIndex)) PaintSkinImage(Bmp, part, none, true, state, *border);
  if (e.GlyphIndex < static_cast<int>(sd->ma.size())) {
    const TsMaskData& g = sd->ma[static_cast<size_t>(e.GlyphIndex)];
    PaintSkinGlyph(Bmp, TPoint{(d - g.Width - 3) / 2 + cw + 2, (ToolBar->ButtonHeight() - g.Height) / 2}, state, none,
                   g, 1);
  }
}

void TacToolBarVCLWnd::DrawButton(forms::TToolBar* Sender, forms::TToolButton* Button, forms::TCustomDrawState State,
                                  forms::TCustomDrawStage Stage, forms::TTBCustomDrawFlags& Flags, bool& DefaultDraw) {
  if (!SkinData || !SkinData->Skinned()) {
    DefaultDraw = true;
    return;
  }
  DefaultDraw = false;
  if (Stage != forms::TCustomDrawStage::cdPrePaint || !Button) return;
  if (!Sender->Flat() && !Designing(Sender) && Button->Index() == HotButtonIndex) State.Include(Flag::cdsHot);
  Flags.Include(forms::TTBCustomDrawFlag::tbNoEdges).Include(forms::TTBCustomDrawFlag::tbNoEtchedEffect);
  RECT br{};
  Sender->Perform(forms::TB_GETITEMRECT, static_cast<WPARAM>(Button->Index()), reinterpret_cast<LPARAM>(&br));
  const int w = br.right - br.left, h = br.bottom - br.top;
  if (w <= 0 || h <= 0) return;
  if (SkinData->BGChanged || !SkinData->FCacheBmp) PrepareCache();
  TBitmap* bmp = NewBitmap32(w, h);
  bmp->Canvas()->Font()->Assign(Sender->Font());
  int state = 0;
  if (Button->Marked() || Button->Indeterminate() || State.Contains(Flag::cdsSelected) ||
      State.Contains(Flag::cdsChecked))
    state = 2;
  else if (!(State - forms::TCustomDrawState{Flag::cdsDisabled, Flag::cdsGrayed}).Empty())
    state = 1;  // Deliberate: a disabled button comes greyed as well: neither makes it hot
  TacSkinData* sd = SkinData->CommonSkinData();
  const int section = SkinManager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssToolButton)];
  // The bar's cache seen from the client area: the edges and the border width lie before it.
  const int edges = (ToolBar->EdgeInner() != forms::TEdgeStyle::esNone ? 1 : 0) +
                    (ToolBar->EdgeOuter() != forms::TEdgeStyle::esNone ? 1 : 0);
  int x = (ToolBar->EdgeBorders().Contains(forms::TEdgeBorder::ebLeft) ? edges : 0) + 2 * ToolBar->BorderWidth();
  int y = (ToolBar->EdgeBorders().Contains(forms::TEdgeBorder::ebTop) ? edges : 0) + 2 * ToolBar->BorderWidth();
  TCacheInfo parent = BitmapToCacheInfo(SkinData->FCacheBmp, x, y);
  PaintSectionBackground(section, parent, state, 0xFF00FF, -1, -1, sd, bmp, TPoint{Button->Left(), Button->Top()},
                         TRect{0, 0, w, Button->Height()});
  parent.X += Button->Left();
  parent.Y += Button->Top();
  if (const TsMaskData* border = BorderOf(sd, section))
    PaintSkinImage(bmp, TRect{0, 0, w, h}, parent, true, state, *border);
  if (Sender->ShowCaptions()) {
    const int under = GetBGSectionIndex(Button, section, SkinManager, 0);
    DrawSectionText(bmp->Canvas(), Button->Caption(), true, SkinManager, state > 0 ? 1 : 0, under,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE, TextRect(Button, state));
  }
  if (forms::TCustomImageList* images = Sender->Images();
      images && Button->ImageIndex() >= 0 && Button->ImageIndex() < images->Count())
    PaintToolButtonGlyph(Sender, Button, State, bmp);
  if (Button->Style() == forms::TToolButtonStyle::tbsDropDown) DrawDropDown(Button, State, bmp);
  if (!Button->IsEnabledInParents() || Button->Indeterminate()) {
    TCacheInfo bg;
    QueryParentBackground(SkinData, bg);
    ApplyDisabledKind(bmp, TsDisabledKind{TsDisabledKindItem::dkBlended}, Sender,
                      TPoint{WndPos.x + Button->Left(), WndPos.y + Button->Top()}, bg);
  }
  BitBlt(Sender->Canvas()->Handle(), Button->Left(), Button->Top(), w, h, bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
  bmp->Free();
  if (OldDrawBtnEvent) OldDrawBtnEvent(Sender, Button, State, forms::TCustomDrawStage::cdPostPaint, Flags, DefaultDraw);
}

void TacToolBarVCLWnd::CopyBorderBands(HDC DC) {
  TBitmap* cache = SkinData->FCacheBmp;
  if (!cache) return;
  const TRect c = ClientRectInWindow();
  const HDC src = cache->Canvas()->Handle();
  BitBlt(DC, 0, 0, WndSize.cx, c.top, src, 0, 0, SRCCOPY);
  BitBlt(DC, 0, c.top, c.left, c.bottom - c.top, src, 0, c.top, SRCCOPY);
  BitBlt(DC, 0, c.bottom, WndSize.cx, WndSize.cy - c.bottom, src, 0, c.bottom, SRCCOPY);
  BitBlt(DC, c.right, c.top, WndSize.cx - c.right, c.bottom - c.top, src, c.right, c.top, SRCCOPY);
}

void TacToolBarVCLWnd::PaintBorder(HDC DC) {
  if (CheckUpdating(SkinData)) return;
  GetWindowAndParentRects(this);
  const TRect c = ClientRectInWindow();
  if (c.left == 0 && c.top == 0 && c.right == WndSize.cx && c.bottom == WndSize.cy) return;
  const HDC dc = DC ? DC : GetWindowDC(CtrlHandle);
  if (SkinData->BGChanged || !SkinData->FCacheBmp) PrepareCache();
  CopyBorderBands(dc);
  if (!DC) ReleaseDC(CtrlHandle, dc);
}

void TacToolBarVCLWnd::ButtonNotified(const forms::NMTOOLBAR* Info) {
  if (!Info || !ToolBar) return;
  if (Info->hdr.code == forms::TBN_DELETINGBUTTON) {
    if (HotButtonIndex >= ToolBar->ButtonCount()) HotButtonIndex = -1;
    // Deliberate: a dropped button that went is forgotten, never repainted through a stale pointer.
    if (DroppedButton && DroppedButton->Index() < 0) DroppedButton = nullptr;
  } else if (Info->hdr.code == forms::TBN_DROPDOWN) {
    // The button keeps its pressed drop-down part for as long as its menu is open.
    forms::TBBUTTON b;
    if (ToolBar->Perform(forms::TB_GETBUTTON, static_cast<WPARAM>(Info->iItem), reinterpret_cast<LPARAM>(&b))) {
      DroppedButton = reinterpret_cast<forms::TToolButton*>(b.dwData);
      RepaintButton(DroppedButton->Index());
    }
  }
}

void TacToolBarVCLWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData) {
    TacMainWnd::acWndProc(Message);
    return;
  }
  const bool ownManager = Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager());
  if (Message.Msg == SM_ALPHACMD) {
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
        SkinData->SetCommonSkinData(nullptr);
        HookEvents();
        break;
      case skcSkinRemoved:
        if (ownManager && ToolBar) {
          GiveEventsBack();
          DroppedButton = nullptr;
        }
        break;
      case skcSkinApplied:
        if (ownManager) DroppedButton = nullptr;
        break;
      case skcPrepareCache: return;
      case skcGetBackground:
        if (auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam)) {
          GetWindowAndParentRects(this);
          FillBackgroundInfo(SkinData, *q, 0, CtrlHandle);
          const TRect c = ClientRectInWindow();
          q->X += c.left;
          q->Y += c.top;
        }
        return;
      default:
        if (HandleSkinCommand(Message, SkinData)) return;
        break;
    }
  }
  const bool skinned = SkinData->Skinned();
  if (skinned) {
    switch (Message.Msg) {
      case WM_PAINT:
        if (CheckUpdating(SkinData)) {
          PAINTSTRUCT ps{};
          BeginPaint(CtrlHandle, &ps);
          EndPaint(CtrlHandle, &ps);
          return;
        }
        break;
      case WM_ERASEBKGND: Message.Result = 1; return;
      case WM_NCPAINT:
        if (!WindowAnimationActive) PaintBorder(nullptr);
        return;
      case WM_PRINTCLIENT: {
        SkinData->SetUpdating(false);
        if (SkinData->BGChanged || !SkinData->FCacheBmp) PrepareCache();
        const HDC dc = reinterpret_cast<HDC>(Message.WParam);
        if (!dc) return;
        CopyBorderBands(dc);
        const TRect c = ClientRectInWindow();
        const int saved = SaveDC(dc);
        OffsetViewportOrgEx(dc, c.left, c.top, nullptr);
        IntersectClipRect(dc, 0, 0, c.right - c.left, c.bottom - c.top);
        SendMessageW(CtrlHandle, WM_PAINT, Message.WParam, 0);
        RestoreDC(dc, saved);
        return;
      }
      case forms::CN_NOTIFY: ButtonNotified(reinterpret_cast<const forms::NMTOOLBAR*>(Message.LParam)); break;
      default: break;
    }
  }
  if (HandleCommonMessage(Message, SkinData)) return;
  TacMainWnd::acWndProc(Message);
  if (Destroyed || !skinned || !ToolBar) return;
  switch (Message.Msg) {
    case WM_SIZE:
      if (!SkinData->Updating()) RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE);
      break;
    case WM_MOUSEMOVE: {
      if (Flat() || Designing(ToolBar)) break;
      const int i = ButtonAtPoint(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      if (i == HotButtonIndex || (i >= 0 && !ToolBar->Buttons(i)->IsEnabledInParents())) break;
      const int old = HotButtonIndex;
      HotButtonIndex = i;
      if (old >= 0 && old < ToolBar->ButtonCount() && !ToolBar->Buttons(old)->Down()) RepaintButton(old);
      if (i >= 0 && !ToolBar->Buttons(i)->Down()) RepaintButton(i);
      break;
    }
    case forms::CN_DROPDOWNCLOSED:
      if (forms::TToolButton* dropped = DroppedButton) {
        HotButtonIndex = -1;
        DroppedButton = nullptr;
        RepaintButton(dropped->Index());
      }
      break;
    case forms::CM_MOUSELEAVE:
      if (Flat() || Designing(ToolBar)) break;
      if (HotButtonIndex >= 0 && HotButtonIndex < ToolBar->ButtonCount()) {
        const int old = HotButtonIndex;
        HotButtonIndex = -1;
        if (!ToolBar->Buttons(old)->Down()) RepaintButton(old);
      }
      HotButtonIndex = -1;
      break;
    default: break;
  }
}

}  // namespace skin
