#include "skin/handlers/acEditWnd.h"

#include <algorithm>

#include "platform/forms/edits.h"
#include "platform/forms/forms.h"
#include "platform/forms/lists.h"
#include "platform/forms/stdctl.h"
#include "platform/rtl/strings.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr std::uint32_t kFramePending = 0x40000;  // CtrlSkinState: recompute the frame at the next paint
constexpr UINT kSwallowedMsg = 0x2100;

bool HasState(rtl::TComponent* c, unsigned state) { return c && (c->ComponentState() & state) != 0; }

bool ClipBoxEmpty(HDC dc) {
  RECT r{};
  return GetClipBox(dc, &r) == NULLREGION || r.right <= r.left || r.bottom <= r.top;
}

// Sets the owner's font colour as the library does: the font's change event and the skin data's own reaction
// to it are held off meanwhile.
void SetFontColorQuietly(TsCommonData* Data, forms::TControl* Owner, TColor Value) {
  forms::TFont* f = Owner->Font();
  Data->CtrlSkinState |= ACS_CHANGING;
  rtl::TNotifyEvent saved = f->OnChange;
  f->OnChange = nullptr;
  f->SetColor(Value);
  f->OnChange = saved;
  Data->CtrlSkinState &= ~ACS_CHANGING;
}

}  // namespace

// ---- TacBaseWnd -----------------------------------------------------------------------------------------------------

void TacBaseWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacScrollWnd::acWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE: SkinData->SetBGChanged(true); break;
    case WM_SETCURSOR:
      Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
      return;
    case kSwallowedMsg: return;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcSkinApplied &&
          Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager())) {
        TacScrollWnd::acWndProc(Message);
        if (!Destroyed && IsWindowVisible(CtrlHandle)) SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
        return;
      }
      if (AlphaCmdOf(Message) == skcPrepareCache && !DlgMode) PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
      break;
    default: break;
  }
  TacScrollWnd::acWndProc(Message);
  if (Destroyed) return;
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (!DontRepaint) UpdateScrolls(true);
      break;
    case WM_ENABLE:
    case forms::CM_ENABLEDCHANGED:
      if (IsWindowVisible(CtrlHandle)) SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
      break;
    default: break;
  }
}

// ---- TacEditWnd: construction -------------------------------------------------------------------------------------

void TacEditWnd::Create(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager, TacSkinParams& SkinParams,
                        bool Repaint) {
  if (!AHandle) return;
  const String section = rtl::UpperCase(SkinParams.SkinSection);
  if (!IsGridHandler() && !IsVirtualTreeHandler() && !(IsComboListHandler() && !Repaint) && acThemeLibLoaded &&
      acSetWindowTheme && section != u"DIALOG") {
    bool off;
    if (ASkinData) {
      forms::TControl* owner = ASkinData->FOwnerControl;
      // Deliberate: the platform counts as of version 6 or later: lists and views keep their visual styles, and
      // a window without skin data loses them only as a combo box's.
      off = ASkinData->COC != COC_ListViewHandler && ASkinData->COC != 14 &&
            !(owner && HasPublishedProp(owner, u"UseXPThemes"));
    } else {
      off = section == u"COMBOBOX";
    }
    if (off) acSetWindowTheme(AHandle, u" ", u" ");
  }
  CtrlHandle = AHandle;
  FClientRect.top = -1;
  CtrlState = TacCtrlState{};
  NewWndProcInstance = nullptr;
  SkinManager = ASkinManager;
  Destroyed = false;
  StdNCPaint = false;
  if (ASkinData) {
    SkinData = ASkinData;
  } else {
    OwnSkinData = true;
    CreateSkinData();
    SkinData->SetUpdating(true);
    if (!SkinParams.SkinSection.empty()) SkinData->SetSkinSection(SkinParams.SkinSection);
    SkinData->FOwnerControl = SkinParams.Control;
    SkinData->SetOwnerObject(SkinParams.Control);
    if (SkinParams.Control && HasPublishedProp(SkinParams.Control, u"PanelBorder"))
      SkinData->SetSkinSection(u"TRANSPARENT");
    SkinData->SetCustomProp(1, !SkinParams.UseSkinFontColor);
    SkinData->SetCustomProp(0, !SkinParams.UseSkinColor);
    if (auto* sd = dynamic_cast<TsScrollWndData*>(SkinData)) {
      if (SkinParams.HorzScrollBtnSize >= 0) sd->HorzScrollData()->SetScrollProp(1, SkinParams.HorzScrollBtnSize);
      if (SkinParams.VertScrollBtnSize >= 0) sd->VertScrollData()->SetScrollProp(1, SkinParams.VertScrollBtnSize);
      if (SkinParams.HorzScrollSize >= 0) sd->HorzScrollData()->SetScrollProp(0, SkinParams.HorzScrollSize);
      if (SkinParams.VertScrollSize >= 0) sd->VertScrollData()->SetScrollProp(0, SkinParams.VertScrollSize);
    }
    SkinData->SetUpdating(false);
  }
  SkinData->FCustomFont = SkinData->FCustomFont || acCustomDlgFont;
  if (OwnSkinData && SkinData->COC != COC_VirtualTreeHandler) SkinData->COC = COC_TacEditWnd;
  if (SkinData->SkinSection().empty() && SkinData->COC > 230)
    SkinData->SetSkinSection(SkinParams.SkinSection.empty() ? String(u"EDIT") : SkinParams.SkinSection);
  SkinData->FSWHandle = AHandle;
  SaveStdParams();
  ParamsChanged = false;
  DlgMode = DialogCtrlMode;
  InitScrollWndHandler(this, AHandle, Repaint);
  if (forms::TControl* owner = SkinData->FOwnerControl) {
    OldCtrlStyle = owner->ControlStyle();
    SingleLineEdit =
        dynamic_cast<forms::TCustomEdit*>(owner) && !(GetWindowLongW(AHandle, GWL_STYLE) & forms::ES_MULTILINE);
    forms::TControlStyle s = OldCtrlStyle;
    owner->SetControlStyle(s.Include(forms::TControlStyleFlag::csOpaque));
  } else {
    SingleLineEdit = false;
  }
  CtrlListChanged = false;
  AfterCreation();
}

void TacEditWnd::SaveStdParams() {
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (!owner) return;
  if (auto* g = dynamic_cast<forms::TCustomGrid*>(owner)) {
    DrawingStyle = g->DrawingStyle();
    FixedGradientFrom = g->GradientStartColor();
    FixedGradientTo = g->GradientEndColor();
  }
  StdColor = owner->Color();
  StdFontColor = owner->Font()->Color();
  if (HasPublishedProp(owner, u"FocusColor")) FocusColor = static_cast<TColor>(GetOrdPropByName(owner, u"FocusColor"));
}

void TacEditWnd::RestoreStdParams() {
  TacMainWnd::RestoreStdParams();
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (!owner) return;
  if (auto* g = dynamic_cast<forms::TCustomGrid*>(owner)) {
    g->SetDrawingStyle(DrawingStyle);
    g->SetGradientStartColor(FixedGradientFrom);
    g->SetGradientEndColor(FixedGradientTo);
  }
  if (!HasState(owner, rtl::csDestroying)) {
    if (!SkinData->CustomColor()) owner->SetColor(forms::clWindow);
    if (!SkinData->CustomFont()) SetFontColorQuietly(SkinData, owner, forms::clWindowText);
    if (HasPublishedProp(owner, u"FocusColor")) SetOrdPropByName(owner, u"FocusColor", FocusColor);
  }
  if (!(SkinData->FUpdating && SkinData->SkinIndex >= 0) && CtrlHandle)
    SetWindowPos(CtrlHandle, nullptr, 0, 0, 0, 0, swpFrameChanged);
}

void TacEditWnd::SetSkinParams() {
  if (bPreventStyleChange || !SkinData) return;
  bPreventStyleChange = true;
  const bool wasUpdating = SkinData->FUpdating;
  SkinData->SetUpdating(true);
  TacMainWnd::SetSkinParams();
  forms::TControl* owner = SkinData->FOwnerControl;
  TsSkinManager* m = SkinData->SkinManager();
  if (auto* g = dynamic_cast<forms::TCustomGrid*>(owner);
      g && m && DrawingStyle != forms::TGridDrawingStyle::gdsClassic) {
    g->SetDrawingStyle(forms::TGridDrawingStyle::gdsGradient);
    g->SetGradientStartColor(static_cast<TColor>(
        MixColorsWeighted(forms::ColorToRGB(m->GetGlobalColor()), forms::ColorToRGB(m->GetActiveEditColor()), 127)));
    g->SetGradientEndColor(m->GetGlobalColor());
  }
  const bool skinned = SkinData->Skinned();
  if (skinned && owner) {
    const TsGeneralData& gd = SkinData->CommonSkinData()->gd[static_cast<size_t>(SkinData->SkinIndex)];
    int state = 0;
    if (GetCtrlState(SkinData) != 0 && gd.States > 1) {
      state = 1;
      CtrlState.Include(TacCtrlStateItem::csNCPaintNeeded);
    }
    if (!SkinData->CustomColor()) {
      const TColor c = GetStateBgColor(SkinData, state, CtrlHandle);
      if (HasPublishedProp(owner, u"FocusColor")) {
        if (static_cast<TColor>(GetOrdPropByName(owner, u"Color")) != c) {
          SetOrdPropByName(owner, u"Color", c);
          CtrlState.Include(TacCtrlStateItem::csPaintNeeded);
        }
        SetOrdPropByName(owner, u"FocusColor", c);
      } else if (owner->Color() != c) {
        owner->SetColor(c);
        CtrlState.Include(TacCtrlStateItem::csPaintNeeded);
      }
      Color = c;
    }
    if (!SkinData->CustomFont()) {
      const TColor fc = gd.Props[static_cast<size_t>(std::min(state, 2))].FontColor.Color;
      if (owner->Font()->Color() != fc) {
        SetFontColorQuietly(SkinData, owner, fc);
        owner->Perform(forms::CM_FONTCHANGED, 0, 0);
        CtrlState.Include(TacCtrlStateItem::csPaintNeeded);
        if (Destroyed) {
          bPreventStyleChange = false;
          return;
        }
      }
    }
  } else if (skinned) {
    if (!SkinData->CustomColor())
      Color = DlgMode ? static_cast<TColor>(forms::ColorToRGB(forms::clWindow))
                      : SkinData->CommonSkinData()->gd[static_cast<size_t>(SkinData->SkinIndex)].Props[0].Color;
    FrameColor = m ? static_cast<int>(m->PaletteColor(TacPaletteColors::pcBorder)) : 0;
  }
  if (skinned) {
    SkinData->SetBGChanged(true);
    SkinData->SetUpdating(false);
  } else {
    FrameColor = 0;
    SkinData->SetUpdating(wasUpdating);
  }
  bPreventStyleChange = false;
}

// ---- TacEditWnd: the window procedure ------------------------------------------------------------------------------

bool NeedsStdNCPaint(TacEditWnd* Handler) {
  forms::TControl* owner = Handler->SkinData ? Handler->SkinData->FOwnerControl : nullptr;
  if (!dynamic_cast<forms::TCustomEdit*>(owner)) return false;
  if ((Handler->sBarHorz && Handler->sBarHorz->fScrollVisible) ||
      (Handler->sBarVert && Handler->sBarVert->fScrollVisible))
    return false;
  RECT cr{};
  GetClientRect(Handler->CtrlHandle, &cr);
  return cr.right != Handler->WndSize.cx - 2 * Handler->cxLeftEdge ||
         cr.bottom != Handler->WndSize.cy - 2 * Handler->cyTopEdge;
}

void TacEditWnd::FocusMsg(TMessage& Message) {
  auto* owner = dynamic_cast<forms::TWinControl*>(SkinData->FOwnerControl);
  if (BorderHasStates(SkinData, false) && owner && owner->CanFocus() && owner->TabStop()) {
    SkinData->SetBGChanged(true);
    SkinData->FFocused = Message.Msg == WM_SETFOCUS;
    TacBaseWnd::acWndProc(Message);
    if (Destroyed) return;
    SetSkinParams();
    if (CtrlState.Contains(TacCtrlStateItem::csPaintNeeded))
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwPaintFrameNow);
    else if (CtrlState.Contains(TacCtrlStateItem::csNCPaintNeeded))
      SendMessageW(CtrlHandle, WM_NCPAINT, 0, 0);
    return;
  }
  Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
}

void TacEditWnd::PaintMsg(TMessage& Message) {
  if (SkinData->CtrlSkinState & kFramePending) {
    SkinData->CtrlSkinState &= ~kFramePending;
    SetWindowPos(CtrlHandle, nullptr, 0, 0, 0, 0, swpFrameChanged);
  }
  auto dc = reinterpret_cast<HDC>(Message.WParam);
  PAINTSTRUCT ps{};
  auto validate = [&] {
    BeginPaint(CtrlHandle, &ps);
    EndPaint(CtrlHandle, &ps);
  };
  if (dc && dc != SkinData->PrintDC && ClipBoxEmpty(dc)) {
    validate();
    return;
  }
  if (SingleLineEdit && !IsWindowEnabled(CtrlHandle)) {
    // The disabled edit shows its cache: frame, background and the text as the skin draws it. Deliberate: a
    // stale cache is made again first, else the edit would show the text it had before it was disabled.
    BeginPaint(CtrlHandle, &ps);
    if (SkinData->BGChanged) PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
    if (TBitmap* cache = SkinData->FCacheBmp) {
      HDC wdc = GetWindowDC(CtrlHandle);
      BitBlt(wdc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
      ReleaseDC(CtrlHandle, wdc);
    }
    EndPaint(CtrlHandle, &ps);
    return;
  }
  if (CheckUpdating(SkinData) || (WindowAnimationActive && !SkinData->PrintDC)) {
    validate();
    return;
  }
  // Deliberate: the skin's colours come before the bars: taking them marks the cache as changed, and the bars
  // below build it; taken after, the bars would be painted over the old cache.
  if (!ParamsChanged) SetSkinParams();
  if (!(GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_RTLREADING)) PaintScrollBars(CtrlHandle, -1, dc);
  CtrlState = CtrlState - TacCtrlState{TacCtrlStateItem::csPaintNeeded};
  TacBaseWnd::acWndProc(Message);
}

void TacEditWnd::EraseBkgndMsg(TMessage& Message) {
  auto dc = reinterpret_cast<HDC>(Message.WParam);
  if (dc == SkinData->PrintDC || !ClipBoxEmpty(dc)) {
    if (CheckUpdating(SkinData)) return;  // swallowed without an answer: the paint comes later
    CtrlState = CtrlState - TacCtrlState{TacCtrlStateItem::csPaintNeeded};
    if (!ParamsChanged) SetSkinParams();
    const bool keep = (SingleLineEdit && !IsWindowEnabled(CtrlHandle)) || (WindowAnimationActive && !SkinData->PrintDC);
    if (!keep) {
      TacBaseWnd::acWndProc(Message);
      return;
    }
  }
  Message.Result = 1;
}

void TacEditWnd::NCPaintMsg(TMessage& Message) {
  Message.Result = 0;
  if (!IsWindowVisible(CtrlHandle) || bPreventStyleChange || WindowAnimationActive || StdNCPaint) return;
  GetWindowAndParentRects(this);
  HDC dc = GetWindowDC(CtrlHandle);
  if (!dc) return;
  // Deliberate: a frame nothing of which can show (scrolled out of its parent's view) is not painted, and asks its
  // parent for no picture to paint it over (the rule for windows out of view: skin/engine/sCommonDataCache.h).
  if ((dc != SkinData->PrintDC && (ClipBoxEmpty(dc) || WndOutOfView(CtrlHandle))) || CheckUpdating(SkinData)) {
    ReleaseDC(CtrlHandle, dc);
    return;
  }
  if (SkinData->BGChanged) {
    if (!ParamsChanged) SetSkinParams();
    PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
  }
  const int saved = SaveDC(dc);
  if (NeedsStdNCPaint(this)) {
    StdNCPaint = true;
    HRGN old = nullptr;
    bool limited = false;
    if (cxLeftEdge > 0) {
      old = CreateRectRgn(0, 0, 0, 0);
      if (GetWindowRgn(CtrlHandle, old) == ERROR) {
        DeleteObject(old);
        old = nullptr;
      }
      SetWindowRgn(CtrlHandle, CreateRectRgn(2, 2, WndSize.cx - 2, WndSize.cy - 2), FALSE);
      limited = true;
    }
    LPARAM lp = 0;
    CallPrevWndProc(CtrlHandle, WM_NCPAINT, lp, 1);
    if (limited) SetWindowRgn(CtrlHandle, old, FALSE);
    StdNCPaint = false;
  }
  PaintScrollBars(CtrlHandle, -1, dc);
  if (TBitmap* cache = SkinData->FCacheBmp) {
    CopyChangedBorderStrips(dc, 0, 0, cache->Width(), cache->Height(), cache, cxLeftEdge < 0 ? 2 : cxLeftEdge,
                            cyTopEdge, cxRightEdge, cyBottomEdge);
  }
  RestoreDC(dc, saved);
  ReleaseDC(CtrlHandle, dc);
  CtrlState = CtrlState - TacCtrlState{TacCtrlStateItem::csNCPaintNeeded};
}

void TacEditWnd::PrintMsg(TMessage& Message) {
  LPARAM lp = Message.LParam;
  if (CallPrevWndProc(CtrlHandle, Message.Msg, lp, Message.WParam) == 2) {
    Message.Result = 2;
    return;
  }
  GetWindowAndParentRects(this);
  SkinData->SetUpdating(false);
  SkinData->SetBGChanged(true);
  if (!ParamsChanged) SetSkinParams();
  PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
  if (!DlgMode) PaintBorderCorners(SkinData, GetCtrlState(SkinData), this);
  auto dc = reinterpret_cast<HDC>(Message.WParam);
  TBitmap* cache = SkinData->FCacheBmp;
  if (!dc || !cache) return;
  const int w = cache->Width(), h = cache->Height();
  const int saved = SaveDC(dc);
  if (Message.LParam & PRF_CLIENT) {
    OffsetViewportOrgEx(dc, -cxLeftEdge, -cyTopEdge, nullptr);
    IntersectClipRect(dc, 0, 0, w - cxRightEdge, h - cyBottomEdge);
  } else {
    CopyBorderStrips(dc, 0, 0, w, h, cache->Canvas()->Handle(), 0, 0, cxLeftEdge < 0 ? 2 : cxLeftEdge, cyTopEdge,
                     cxRightEdge, cyBottomEdge);
    PaintScrollBars(CtrlHandle, -1, dc);
  }
  int left = cxLeftEdge;
  if (fLeftScrollbar && sBarVert && sBarVert->fScrollVisible) left += GetScrollBarSize(sBarVert, true);
  RECT cr{};
  GetClientRect(CtrlHandle, &cr);
  OffsetViewportOrgEx(dc, left, cyTopEdge, nullptr);
  IntersectClipRect(dc, 0, 0, cr.right, cr.bottom);
  BitBlt(dc, 0, 0, cr.right, cr.bottom, cache->Canvas()->Handle(), left, cyTopEdge, SRCCOPY);
  SendMessageDirect(CtrlHandle, WM_PAINT, Message.WParam, 0);
  SendMessageDirect(CtrlHandle, WM_PRINTCLIENT, Message.WParam, PRF_CLIENT | PRF_OWNED);
  RestoreDC(dc, saved);
  if (SkinData->COC == COC_ListViewHandler) TacBaseWnd::acWndProc(Message);
}

bool EditSkinCommand(TacEditWnd* Handler, TMessage& Message) {
  TsCommonData* data = Handler->SkinData;
  const HWND wnd = Handler->CtrlHandle;
  auto prev = [&] { return Handler->CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam); };
  switch (AlphaCmdOf(Message)) {
    case skcParentUpdated:
      if (data && data->FUpdating && !CheckUpdating(data)) RedrawWindow(wnd, nullptr, nullptr, rdwRedrawAll);
      return false;
    case skcIsSkinned: Message.Result = 1; return true;
    case skcPrepareCache:
      GetWindowAndParentRects(Handler);
      PrepareCtrlCache(data, wnd, Handler->DlgMode);
      PaintBorderCorners(data, GetCtrlState(data), Handler);
      return true;
    case skcGetSkinIndex:
      // The record's second field is the section index.
      if (Message.LParam && data) reinterpret_cast<int*>(Message.LParam)[1] = data->SkinIndex;
      return true;
    case skcGetBackground: {
      if (!data || !Message.LParam) return false;
      auto& q = *reinterpret_cast<TacBackgroundQuery*>(Message.LParam);
      Message.Result = prev();
      if (q.AnswerType == 0) {
        if (data->CustomColor()) {
          q.AnswerType = 1;
          q.Color = data->FOwnerControl ? data->FOwnerControl->Color() : Handler->Color;
        } else {
          FillBackgroundInfo(data, q, 0, wnd);
        }
      }
      q.X += Handler->cxLeftEdge;
      q.Y += Handler->cyTopEdge;
      return true;
    }
    case skcBeginScroll:
      if (GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR)
        SendMessageW(wnd, WM_SETREDRAW, 0, 0);
      else
        Handler->TacBaseWnd::acWndProc(Message);
      return true;
    case skcEndScroll:
      if (GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) {
        SendMessageW(wnd, WM_SETREDRAW, 1, 0);
        InvalidateRect(wnd, nullptr, TRUE);
      } else {
        Handler->TacBaseWnd::acWndProc(Message);
      }
      return true;
    case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); return true;
    case skcSetPPI: {
      Message.Result = prev();
      const bool done = data && HandleSkinCommand(Message, data);
      if (data) data->CtrlSkinState |= kFramePending;
      return done;
    }
    default: return data && HandleSkinCommand(Message, data);
  }
}

void TacEditWnd::acWndProc(TMessage& Message) {
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  if (Message.Msg == WM_SIZE) {
    const bool hiddenResize = !(GetWindowLongW(CtrlHandle, GWL_STYLE) & WS_VISIBLE) && owner && owner->Visible() &&
                              SkinData->COC == COC_TacEditWnd && !IsVirtualTreeHandler();
    if (!hiddenResize) TacBaseWnd::acWndProc(Message);
    return;
  }
  if (Message.Msg == SM_ALPHACMD && SkinData) {
    switch (AlphaCmdOf(Message)) {
      case skcIsSkinned: Message.Result = 1; return;
      case skcMouseLeave:
        // Deliberate: handled once: passed on again, the leave would be taken a second time, also while the
        // mouse is still over the window.
        TacBaseWnd::acWndProc(Message);
        if (Destroyed) return;
        if (!IsMouseOverWindow(CtrlHandle)) SkinData->FMouseAbove = false;
        return;
      case skcSetPPI:
        if (EditSkinCommand(this, Message)) return;
        break;
      default: break;
    }
  }
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacBaseWnd::acWndProc(Message);
    return;
  }
  const bool visible = IsWindowVisible(CtrlHandle) != FALSE;
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: FocusMsg(Message); return;
    case WM_SETREDRAW:
      if (Message.WParam == 1 && CtrlListChanged) {
        AdaptChildControls(owner);
        CtrlListChanged = false;
      }
      break;
    case WM_SETTEXT:
    case forms::CM_ENABLEDCHANGED:
    case forms::CM_FONTCHANGED:
      SkinData->SetBGChanged(true);
      if (!(SkinData->CtrlSkinState & ACS_CHANGING) && !SkinData->FUpdating && SkinData->FUpdateCount == 0)
        RedrawWindow(CtrlHandle, nullptr, nullptr, rdwInvalidateFrame);
      break;
    case WM_PAINT:
      if (visible && !bPreventStyleChange) {
        PaintMsg(Message);
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (visible && !bPreventStyleChange) {
        EraseBkgndMsg(Message);
        return;
      }
      break;
    case WM_NCPAINT: NCPaintMsg(Message); return;
    case WM_PRINT: PrintMsg(Message); return;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcSkinApplied &&
          Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager())) {
        // Deliberate: the skin is taken in once, then the colours follow it; a second pass would only repeat the
        // work.
        TacBaseWnd::acWndProc(Message);
        if (!Destroyed) SetSkinParams();
        return;
      }
      if (EditSkinCommand(this, Message)) return;
      break;
    default: break;
  }
  TacBaseWnd::acWndProc(Message);
  if (Destroyed) return;
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_CHAR:
      // Deliberate: what the key changed is painted now, together with the bars: keys come in faster than a skinned
      // edit paints, and input goes before painting, so the text would wait for the typing to stop.
      if (!DontRepaint) UpdateWindow(CtrlHandle);
      [[fallthrough]];
    case WM_SETFONT:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case forms::CN_KEYDOWN:
    case forms::CN_KEYUP:
      if (!DontRepaint) UpdateScrolls(true);
      break;
    case forms::EM_REPLACESEL:
    case forms::LB_ADDSTRING:
    case forms::LB_INSERTSTRING:
    case forms::LB_SETCURSEL:
    case forms::LB_SETTOPINDEX: UpdateScrolls(true); break;
    case forms::LB_GETTOPINDEX:
      if (auto* lb = dynamic_cast<forms::TCustomListBox*>(owner); lb && lb->Count() == 0 && Message.Result == 0)
        Message.Result = -1;
      break;
    case WM_MOUSEMOVE:
      if (TsSkinManager* m = DefaultManager(); m && !m->IsDesigning() && IsWindowEnabled(CtrlHandle)) {
        if (m->ActiveControl() != CtrlHandle) m->SetActiveControl(CtrlHandle);
        if (GetCapture() && !SkinData->Updating()) UpdateScrolls(true);
      }
      break;
    case WM_PARENTNOTIFY:
      if ((Message.WParam & 0xFFFF) == WM_CREATE && SkinData->SkinManager() &&
          SkinData->SkinManager()->SkinningRules().Contains(TacSkinningRule::srThirdParty))
        CtrlListChanged = true;
      break;
    case forms::CM_CONTROLLISTCHANGE: CtrlListChanged = true; break;
    case forms::CM_MOUSEENTER:
    case forms::CM_MOUSELEAVE: HandleCommonMessage(Message, SkinData); break;
    default: break;
  }
}

// ---- Refresh entry points of the skinned controls -------------------------------------------------------------------

namespace {

HWND OwnerHandle(TsCommonData* Data) {
  if (auto* w = dynamic_cast<forms::TWinControl*>(Data->FOwnerControl)) return w->Handle();
  return Data->FSWHandle;
}

}  // namespace

void RefreshScrollWnd(TsScrollWndData* Data, TacScrollWnd*& Handler) {
  if (!Data) return;
  forms::TControl* owner = Data->FOwnerControl;
  if (HasState(owner, rtl::csLoading | rtl::csDestroying | rtl::csDesigning)) return;
  if (Data->Skinned()) {
    const HWND h = OwnerHandle(Data);
    if (acUninitializeFlatSB && h) acUninitializeFlatSB(h);
    if (Handler && Handler->Destroyed) FreeWndHandler(Handler);
    if (!Handler && h) {
      TacSkinParams p;
      Handler = NewWndHandler<TacScrollWnd>(h, Data, Data->SkinManager(), p, true);
    }
  } else {
    FreeWndHandler(Handler);
    const HWND h = owner ? OwnerHandle(Data) : nullptr;
    if (acInitializeFlatSB && h) acInitializeFlatSB(h);
  }
}

void RefreshEditWnd(TsScrollWndData* Data, TacEditWnd*& Handler) {
  if (!Data) return;
  if (Data->Skinned()) {
    if (Handler && Handler->Destroyed) FreeWndHandler(Handler);
    const HWND h = OwnerHandle(Data);
    if (!Handler && h) {
      TacSkinParams p;
      Handler = NewWndHandler<TacEditWnd>(h, Data, Data->SkinManager(), p, true);
    }
  } else {
    FreeWndHandler(Handler);
  }
}

}  // namespace skin
