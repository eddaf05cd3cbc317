#include "skin/handlers/acComboWnd.h"

#include <algorithm>
#include <memory>

#include "platform/forms/stdctl.h"
#include "platform/rtl/strings.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr UINT kWidenFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOCOPYBITS |
                             SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;  // 0x736
constexpr int kMaxItemText = 4096;

TColor SectionFontColor(TacSkinData* sd, int Index, int State) {
  if (!IsValidSection(sd, Index)) return forms::clWindowText;
  return sd->gd[static_cast<size_t>(Index)].Props[static_cast<size_t>(std::clamp(State, 0, 2))].FontColor.Color;
}

TColor SectionColor(TacSkinData* sd, int Index, int State) {
  return sd->gd[static_cast<size_t>(Index)].Props[static_cast<size_t>(std::clamp(State, 0, 2))].Color;
}

std::uint32_t PixelColor(TColor c) {
  return 0xFF000000u | SwapRedBlue(static_cast<std::uint32_t>(forms::ColorToRGB(c)));
}

int SelectionSection(TsSkinManager* m) {
  return m ? m->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssSelection)] : -1;
}

bool OwnerDrawStyle(forms::TCustomComboBox* cb) {
  return cb->Style() == forms::TComboBoxStyle::csOwnerDrawFixed ||
         cb->Style() == forms::TComboBoxStyle::csOwnerDrawVariable;
}

bool DropDownStyle(forms::TCustomComboBox* cb) {
  return cb->Style() == forms::TComboBoxStyle::csDropDown || cb->Style() == forms::TComboBoxStyle::csSimple;
}

// A class-library combo box with an edit field: its edit loses the selection so that the skinned field shows.
void ClearEditSelection(forms::TControl* Owner) {
  auto* cb = dynamic_cast<forms::TComboBox*>(Owner);
  if (cb && cb->Style() == forms::TComboBoxStyle::csDropDown && !cb->Focused())
    if (HWND e = cb->EditHandle()) SendMessageW(e, forms::EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

}  // namespace

// ---- TacComboBoxWnd -------------------------------------------------------------------------------------------------

int TacComboBoxWnd::ComboStyle() const { return static_cast<int>(GetWindowLongW(CtrlHandle, GWL_STYLE) & 3); }

void TacComboBoxWnd::AfterCreation() {
  LBoxOpening = false;
  TacEditWnd::AfterCreation();
}

void TacComboBoxWnd::DetachList() {
  if (ListSW) DetachScrollWndHandler(FListHandle, true, false, ListSW);
  FListHandle = nullptr;
}

void TacComboBoxWnd::BeforeDestruction() {
  DetachList();
  TacEditWnd::BeforeDestruction();
}

void TacComboBoxWnd::ButtonRect(TRect& R) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  const int bw = m ? m->GetComboButtonWidth(GetSkinDataPPI(SkinData)) : GetSystemMetrics(SM_CXVSCROLL);
  const int style = ComboStyle();
  int w;
  if (DlgMode && style != acCbsDropDownList)
    w = (style & acCbsDropDown) ? bw : 0;  // a simple combo box in a dialog has no button
  else
    w = bw + 1;
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const int margin = sd ? sd->ComboBoxMargin : 2;
  RECT wr{};
  GetWindowRect(CtrlHandle, &wr);
  const int ww = wr.right - wr.left, wh = wr.bottom - wr.top;
  R.left = (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) ? margin : ww - w - margin;
  R.top = margin;
  R.right = R.left + w;
  R.bottom = wh - margin;
}

int TacComboBoxWnd::GlyphHeight() {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  if (sd && IsValidImage(sd, sd->ComboBtn.GlyphIndex)) {
    const TsMaskData& g = sd->ma[static_cast<size_t>(sd->ComboBtn.GlyphIndex)];
    return g.Height;
  }
  return 16;
}

void TacComboBoxWnd::PaintButton(HDC DC) {
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  TBitmap* cache = SkinData ? SkinData->FCacheBmp : nullptr;
  if (m && m->IsActive() && sd && cache && cache->Width() > 0 && DC) {
    int state;
    if (FListHandle && IsWindow(FListHandle) && IsWindowVisible(FListHandle))
      state = 2;
    else if (GetCtrlState(SkinData) != 0 || (DefaultManager() && DefaultManager()->ActiveControl() == CtrlHandle))
      state = 1;
    else
      state = 0;
    std::unique_ptr<TBitmap> bmp(NewBitmapLike(cache));
    BitBlt(bmp->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    TRect r{};
    ButtonRect(r);
    const TacConstElementData& e = sd->ComboBtn;
    if (r.right > r.left && r.bottom > r.top) {
      if (IsValidSection(sd, e.SkinIndex))
        PaintConstElement(e.SkinIndex, e.MaskIndex, e.BGIndex[0], sd, bmp.get(), TPoint{r.left, r.top}, r, state,
                          BitmapToCacheInfo(bmp.get(), 0, 0), e.BGIndex[1]);
      if (!IsValidImage(sd, e.GlyphIndex)) {
        // Black without an element section, not the system's text colour.
        const TColor fc = IsValidSection(sd, e.SkinIndex) ? SectionFontColor(sd, e.SkinIndex, std::min(state, 2)) : 0;
        PaintArrowTriangle(bmp.get(), PixelColor(fc), r, GetSkinDataPPI(SkinData), adDown);
      } else {
        const TsMaskData& g = sd->ma[static_cast<size_t>(e.GlyphIndex)];
        PaintSkinGlyph(bmp.get(), TPoint{r.left + (r.right - r.left - g.Width) / 2, (WndSize.cy - GlyphHeight()) / 2},
                       state, BitmapToCacheInfo(bmp.get(), 0, 0), g, 1);
      }
      BitBlt(DC, r.left, r.top, r.right - r.left, r.bottom - r.top, bmp->Canvas()->Handle(), r.left, r.top, SRCCOPY);
    }
  }
  if (SkinData && !IsMouseOverWindow(CtrlHandle) && SkinData->GlowID >= 0) HideGlow(SkinData->GlowID, true);
}

void TacComboBoxWnd::UpdateButtonGlow() {
  if (!SkinData) return;
  TsSkinManager* m = SkinData->SkinManager();
  if (IsMouseOverWindow(CtrlHandle) && ComboStyle() != acCbsSimple) {
    UpdateHoverGlow(SkinData, false, CtrlHandle, 255, m && m->Effects() && m->Effects()->AllowAnimation());
  } else if (SkinData->GlowID >= 0) {
    HideGlow(SkinData->GlowID, true);
  }
  HDC dc = GetWindowDC(CtrlHandle);
  if (!dc) return;
  PaintButton(dc);
  ReleaseDC(CtrlHandle, dc);
}

void TacComboBoxWnd::PrepareSimpleCache() {
  const int w = std::max(static_cast<int>(WndSize.cx), 0);
  const int h = std::max(static_cast<int>(SendMessageW(CtrlHandle, forms::CB_GETITEMHEIGHT, 0, 0)), 0) + 8;
  if (!SkinData->FCacheBmp) SkinData->FCacheBmp = NewBitmap32(w, h);
  TBitmap* c = SkinData->FCacheBmp;
  MakeBitmap32(c);
  c->SetSize(w, h);
  TsSkinManager* dm = DefaultManager();
  const TColor border = dm ? dm->PaletteColor(TacPaletteColors::pcBorder) : 0xFF00FF;
  if (DlgMode && border != 0xFF00FF) {
    FillColorRect(c, TRect{0, 0, w, h}, static_cast<TColor>(forms::ColorToRGB(forms::clWindow)), 255);
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(forms::ColorToRGB(border)));
    RECT r{0, 0, w, h};
    FrameRect(c->Canvas()->Handle(), &r, b);
    DeleteObject(b);
  } else {
    TCacheInfo ci = acEmptyCacheInfo;
    QueryParentBackground(SkinData, ci);
    PaintControlSkin(SkinData, ci, true, c, TPoint{WndPos.x, WndPos.y}, TRect{0, 0, w, h}, GetCtrlState(SkinData));
  }
}

void TacComboBoxWnd::PaintText() {
  TBitmap* cache = SkinData->FCacheBmp;
  if (!cache) return;
  TCanvas* cv = cache->Canvas();
  if (forms::TControl* owner = SkinData->FOwnerControl) cv->Font()->Assign(owner->Font());
  TRect br{};
  ButtonRect(br);
  TRect r = (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_RTLREADING)
                ? TRect{br.right, 3, WndSize.cx - 3, WndSize.cy - 3}
                : TRect{3, 3, br.left, WndSize.cy - 3};
  String text;
  if (SendMessageW(CtrlHandle, forms::CB_GETCURSEL, 0, 0) < 0) {
    const auto len = SendMessageW(CtrlHandle, WM_GETTEXTLENGTH, 0, 0);
    if (len > 0) {
      text.assign(static_cast<size_t>(len) + 1, u'\0');
      const auto got =
          SendMessageW(CtrlHandle, WM_GETTEXT, static_cast<WPARAM>(len + 1), reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, len)));
    }
  } else {
    // Longer item texts are cut to the buffer.
    const auto cur = SendMessageW(CtrlHandle, forms::CB_GETCURSEL, 0, 0);
    const auto len = SendMessageW(CtrlHandle, forms::CB_GETLBTEXTLEN, static_cast<WPARAM>(cur), 0);
    if (len > 0) {
      String buf(static_cast<size_t>(std::max<LRESULT>(len, kMaxItemText)) + 1, u'\0');
      const auto got =
          SendMessageW(CtrlHandle, forms::CB_GETLBTEXT, static_cast<WPARAM>(cur), reinterpret_cast<LPARAM>(buf.data()));
      if (got > 0) text = buf.substr(0, static_cast<size_t>(std::min<LRESULT>(got, kMaxItemText)));
    }
  }
  const bool dropList = ComboStyle() == acCbsDropDownList;
  const bool focused = dropList && GetFocus() == CtrlHandle;
  if (focused) {
    cv->Brush()->SetColor(forms::clHighlight);
    cv->FillRect(r);
    cv->Font()->SetColor(forms::clHighlightText);
  }
  cv->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  if (!text.empty()) {
    const int d = dropList ? 1 : 0;
    cv->TextRect(r, r.left + d, r.top + d, text);
  }
  if (focused) cv->DrawFocusRect(r);
}

void TacComboBoxWnd::PaintItem(int Index, const TRect& R, HDC DC, UINT State) {
  auto* cb = dynamic_cast<forms::TCustomComboBox*>(SkinData->FOwnerControl);
  if (!cb || R.right <= 0 || R.bottom <= 0) return;
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  UINT flags = DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX;
  if (cb->BiDiMode() == forms::TBiDiMode::bdRightToLeft) flags |= DT_RIGHT;
  if (cb->BiDiMode() != forms::TBiDiMode::bdLeftToRight) flags |= DT_RTLREADING;
  if (SkinData->BGChanged && !DlgMode) PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
  std::unique_ptr<TBitmap> bmp(NewBitmap32(R.right, R.bottom));
  bmp->Canvas()->Font()->Assign(cb->Font());
  const bool field = (State & forms::ODS_COMBOBOXEDIT) != 0;
  const bool multi =
      IsValidSection(sd, SkinData->SkinIndex) && sd->gd[static_cast<size_t>(SkinData->SkinIndex)].States > 1;
  int look = 0;
  if (field)
    look = multi && (GetCtrlState(SkinData) != 0 || cb->Focused() || SkinData->FFocused) ? 1 : 0;
  else
    look = multi ? 1 : 0;
  auto putBackground = [&] {
    if (field && SkinData->FCacheBmp)
      BitBlt(bmp->Canvas()->Handle(), R.left, R.top, R.right - R.left, R.bottom - R.top,
             SkinData->FCacheBmp->Canvas()->Handle(), R.left, R.top, SRCCOPY);
    else
      FillColorRect(bmp.get(), R, static_cast<TColor>(forms::ColorToRGB(Color)), 255);
  };
  const String text = Index >= 0 && Index < cb->Items()->Count() ? cb->Items()->Strings(Index) : String();
  const bool selected = (State & forms::ODS_SELECTED) != 0;
  const int sel = SelectionSection(m);
  if (selected) {
    cb->Canvas()->Brush()->SetColor(m ? m->GetHighLightColor(true) : forms::clHighlight);
    if (IsValidSection(sd, sel))
      PaintSection(sel, BitmapToCacheInfo(bmp.get(), 0, 0), -1, -1, sd, bmp.get(), TPoint{R.left, R.top}, R, 1);
    else
      FillColorRect(bmp.get(), R,
                    static_cast<TColor>(forms::ColorToRGB(m ? m->GetHighLightColor(true) : forms::clHighlight)), 255);
    const TColor fc = m ? m->GetHighLightFontColor(true) : forms::clHighlightText;
    bmp->Canvas()->Font()->SetColor(fc);
    cb->Canvas()->Font()->SetColor(fc);
  } else {
    putBackground();
    if (IsValidSection(sd, SkinData->SkinIndex)) {
      cb->Canvas()->Brush()->SetColor(SectionColor(sd, SkinData->SkinIndex, look));
      bmp->Canvas()->Font()->SetColor(SectionFontColor(sd, SkinData->SkinIndex, look));
      cb->Canvas()->Font()->SetColor(SectionFontColor(sd, SkinData->SkinIndex, look));
    }
  }
  if (cb->OnDrawItem && OwnerDrawStyle(cb) && Index >= 0 && Index < cb->Items()->Count()) {
    TCanvas* cv = cb->Canvas();
    cv->Lock();
    bmp->Canvas()->Lock();
    const HDC old = cv->Handle();
    const int saved = SaveDC(bmp->Canvas()->Handle());
    cv->SetHandle(bmp->Canvas()->Handle());
    cv->Font()->Assign(cb->Font());
    SelectObject(bmp->Canvas()->Handle(), cv->Font()->Handle());
    cb->OnDrawItem(cb, Index, R, forms::OwnerDrawState(State));
    cv->SetHandle(old);
    RestoreDC(bmp->Canvas()->Handle(), saved);
    bmp->Canvas()->Unlock();
    cv->Unlock();
  } else if (field && DropDownStyle(cb)) {
    TRect tr = R;
    SetBkMode(bmp->Canvas()->Handle(), TRANSPARENT);
    SelectObject(bmp->Canvas()->Handle(), bmp->Canvas()->Font()->Handle());
    SetTextColor(bmp->Canvas()->Handle(), static_cast<COLORREF>(forms::ColorToRGB(bmp->Canvas()->Font()->Color())));
    DrawTextCapped(bmp->Canvas()->Handle(), cb->Text(), tr, flags);
  } else {
    TRect tr{R.left + 2, R.top + 2, R.right - 2, R.bottom - 2};
    if (selected && IsValidSection(sd, sel)) {
      DrawSectionText(bmp->Canvas(), text, true, m, 1, sel, flags, tr);
    } else {
      SetBkMode(bmp->Canvas()->Handle(), TRANSPARENT);
      SelectObject(bmp->Canvas()->Handle(), bmp->Canvas()->Font()->Handle());
      SetTextColor(bmp->Canvas()->Handle(), static_cast<COLORREF>(forms::ColorToRGB(bmp->Canvas()->Font()->Color())));
      DrawTextCapped(bmp->Canvas()->Handle(), text, tr, flags);
      if ((State & forms::ODS_FOCUS) && !IsValidSection(sd, sel)) {
        RECT fr{R.left, R.top, R.right, R.bottom};
        DrawFocusRect(bmp->Canvas()->Handle(), &fr);
      }
    }
  }
  BitBlt(DC, R.left, R.top, R.right - R.left, R.bottom - R.top, bmp->Canvas()->Handle(), R.left, R.top, SRCCOPY);
}

void TacComboBoxWnd::PaintDrawItem(TMessage& Message) {
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
  if (!dis) return;
  PaintItem(static_cast<int>(dis->itemID),
            TRect{dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom}, dis->hDC, dis->itemState);
  Message.Result = 1;
}

void TacComboBoxWnd::RepaintNow() {
  if (SkinData && SkinData->FOwnerControl) RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNow);
}

void TacComboBoxWnd::WndPrint(TMessage& Message) {
  GetWindowAndParentRects(this);
  SkinData->SetUpdating(true);
  if (!ParamsChanged) SetSkinParams();
  if (Destroyed) return;
  SkinData->SetUpdating(false);
  SkinData->SetBGChanged(true);
  if (ComboStyle() == acCbsSimple)
    PrepareSimpleCache();
  else
    PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
  TBitmap* cache = SkinData->FCacheBmp;
  if (!cache) return;
  auto* cb = dynamic_cast<forms::TComboBox*>(SkinData->FOwnerControl);
  if (cb && cb->ItemIndex() >= 0) {
    TRect br{};
    ButtonRect(br);
    PaintItem(cb->ItemIndex(), TRect{3, 3, WndSize.cx - (br.right - br.left), WndSize.cy - 3},
              cache->Canvas()->Handle(), forms::ODS_COMBOBOXEDIT);
  } else {
    PaintText();
  }
  PaintBorderCorners(SkinData, GetCtrlState(SkinData), this);
  auto dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc) return;
  BitBlt(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
  PaintButton(dc);
}

void TacComboBoxWnd::CtlColorListBox(TMessage& Message) {
  if (LBoxOpening) return;
  LBoxOpening = true;
  TacEditWnd::acWndProc(Message);
  if (!Destroyed && !FListHandle && Message.LParam) {
    FListHandle = reinterpret_cast<HWND>(Message.LParam);
    if (!ListSW) {
      const bool saved = DialogCtrlMode;
      if (!SkinData->FOwnerControl) DialogCtrlMode = DlgMode;
      ListSW = new TacComboListWnd();
      ListSW->CreateEx(FListHandle, nullptr, SkinData->SkinManager(), u"EDIT",
                       SendMessageW(CtrlHandle, forms::CB_GETCOUNT, 0, 0) > 0, ComboStyle() == acCbsSimple);
      // Deliberate: the mode goes back to what it was, not to off: the dialog hook may be making handlers for a
      // dialog's children right now.
      DialogCtrlMode = saved;
    }
    int info[2] = {0, -1};
    SendMessageW(FListHandle, SM_ALPHACMD, AlphaCmdWParam(skcGetSkinIndex), reinterpret_cast<LPARAM>(info));
    TacSkinData* sd = SkinData->CommonSkinData();
    if (info[1] >= 0 && !DlgMode && IsValidSection(sd, info[1])) {
      auto dc = reinterpret_cast<HDC>(Message.WParam);
      const TColor fc = SectionFontColor(sd, info[1], 0);
      if (fc >= 0) SetTextColor(dc, static_cast<COLORREF>(forms::ColorToRGB(fc)));
      const auto bg = static_cast<COLORREF>(forms::ColorToRGB(SectionColor(sd, info[1], 0)));
      SetBkColor(dc, bg);
      Message.Result = reinterpret_cast<LRESULT>(CreateSolidBrush(bg));
    }
  }
  LBoxOpening = false;
}

void TacComboBoxWnd::FocusChange(TMessage& Message) {
  auto* owner = dynamic_cast<forms::TWinControl*>(SkinData->FOwnerControl);
  const bool withStates = BorderHasStates(SkinData, false) && owner && owner->CanFocus() && owner->TabStop();
  const bool gaining = Message.Msg == WM_SETFOCUS || Message.Msg == WM_LBUTTONUP;
  if (gaining) {
    SkinData->FFocused = true;
    if (withStates) {
      SetSkinParams();
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNoChildren);
    }
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
  } else {
    SkinData->FFocused = owner && owner->HandleAllocated() && GetFocus() == owner->Handle();
    SkinData->SetBGChanged(true);
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
    if (Destroyed) return;
    if (withStates) {
      SetSkinParams();
      ClearEditSelection(owner);
      RedrawWindow(CtrlHandle, nullptr, nullptr, rdwRedrawNoChildren);
    }
  }
  if (!Destroyed) UpdateButtonGlow();
}

void TacComboBoxWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacEditWnd::acWndProc(Message);
    return;
  }
  forms::TControl* owner = SkinData->FOwnerControl;
  auto prev = [&] { return CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam); };
  switch (Message.Msg) {
    case WM_SIZE: Message.Result = prev(); return;
    case WM_SETFOCUS:
    case WM_LBUTTONUP:
    case WM_KILLFOCUS:
    case forms::CM_EXIT: FocusChange(Message); return;
    case WM_SETREDRAW:
      Message.Result = prev();
      // Deliberate: the counts stay at 0 or above: a redraw switched on more often than it was switched off would leave
      // a count below 0, and the next switch-off would then not count as updating.
      if (Message.WParam) {
        SkinData->FUpdateCount = std::max(SkinData->FUpdateCount - 1, 0);
        if (ListSW && ListSW->SkinData)
          ListSW->SkinData->FUpdateCount = std::max(ListSW->SkinData->FUpdateCount - 1, 0);
      } else {
        ++SkinData->FUpdateCount;
        if (ListSW && ListSW->SkinData) ++ListSW->SkinData->FUpdateCount;
      }
      return;
    case WM_PAINT: {
      if (!ParamsChanged) SetSkinParams();
      GetWindowAndParentRects(this);
      Message.Result = prev();
      if (Destroyed) return;
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      const bool own = !dc;
      if (own) dc = GetWindowDC(CtrlHandle);
      if (!dc) return;
      if (ComboStyle() == acCbsSimple) {
        PrepareSimpleCache();
        if (TBitmap* c = SkinData->FCacheBmp)
          CopyBorderStrips(dc, 0, 0, c->Width(), c->Height(), c->Canvas()->Handle(), 0, 0, 3, 3, 3, 3);
      } else {
        SkinData->SetBGChanged(true);
        SendMessageW(CtrlHandle, SM_ALPHACMD, AlphaCmdWParam(skcPrepareCache), 0);
        if (TBitmap* c = SkinData->FCacheBmp) {
          CopyBorderStrips(dc, 0, 0, c->Width(), c->Height(), c->Canvas()->Handle(), 0, 0, 3, 3, 3, 3);
        }
        PaintButton(dc);
      }
      if (own) ReleaseDC(CtrlHandle, dc);
      return;
    }
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_DRAWITEM:
      if (const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam)) SelectSkinMainFont(dis->hDC);
      Message.Result = prev();
      RepaintNow();
      return;
    case WM_NCCALCSIZE:
      TacEditWnd::acWndProc(Message);
      cxLeftEdge = 3;
      return;
    case WM_COMMAND:
      if (!(GetWindowLongW(CtrlHandle, GWL_STYLE) & 1) && HIWORD(Message.WParam) == forms::CBN_CLOSEUP) {
        SkinData->SetBGChanged(true);
        UpdateButtonGlow();
      }
      break;
    case forms::CN_COMMAND:
      if (HIWORD(Message.WParam) == forms::CBN_CLOSEUP) {
        SkinData->SetBGChanged(true);
        UpdateButtonGlow();
      }
      break;
    case forms::WM_CTLCOLORLISTBOX:
      if (!FListHandle) {
        CtlColorListBox(Message);
        return;
      }
      break;
    case forms::CB_SETCURSEL:
    case forms::CM_TEXTCHANGED:
    case forms::CM_CHANGED:
      if (dynamic_cast<forms::TCustomComboBox*>(owner) && SkinData->FUpdateCount < 1) {
        SendMessageW(CtrlHandle, WM_SETREDRAW, 0, 0);
        SkinData->SetBGChanged(true);
        Message.Result = prev();
        SendMessageW(CtrlHandle, WM_SETREDRAW, 1, 0);
        RedrawWindow(CtrlHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      } else {
        Message.Result = prev();
      }
      return;
    case WM_PRINT: WndPrint(Message); return;
    case SM_ALPHACMD: {
      const int cmd = AlphaCmdOf(Message);
      const bool removal = cmd == skcSkinRemoved && Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager());
      const HWND list = FListHandle;
      TacEditWnd::acWndProc(Message);
      if (removal) {
        if (list && IsWindow(list)) {
          const LONG st = GetWindowLongW(list, GWL_STYLE);
          SetWindowLongW(list, GWL_STYLE, (st & ~static_cast<LONG>(WS_THICKFRAME)) | static_cast<LONG>(WS_BORDER));
        }
        if (ListSW) DetachScrollWndHandler(list, true, false, ListSW);
        FListHandle = nullptr;
      } else if (!Destroyed && (cmd == skcMouseEnter || cmd == skcMouseLeave)) {
        UpdateButtonGlow();
      }
      return;
    }
    case forms::CM_MOUSEENTER:
      if (SkinData->FMouseAbove) return;
      SkinData->FMouseAbove = true;
      SkinData->SetBGChanged(true);
      TacEditWnd::acWndProc(Message);
      if (Destroyed) return;
      ClearEditSelection(owner);
      RepaintNow();
      return;
    case forms::CM_MOUSELEAVE: {
      if (!SkinData->FMouseAbove) return;
      auto* wo = dynamic_cast<forms::TWinControl*>(owner);
      if (!SkinData->FFocused && wo && wo->HandleAllocated() && GetFocus() == wo->Handle()) SkinData->FFocused = true;
      POINT p{};
      GetCursorPos(&p);
      RECT wr{};
      GetWindowRect(CtrlHandle, &wr);
      if (p.x >= wr.left && p.x < wr.right && p.y >= wr.top && p.y < wr.bottom) return;
      SkinData->FMouseAbove = false;
      SkinData->SetBGChanged(true);
      TacEditWnd::acWndProc(Message);
      if (Destroyed) return;
      ClearEditSelection(owner);
      RepaintNow();
      return;
    }
    case forms::CN_DRAWITEM:
      if (dynamic_cast<forms::TCustomComboBox*>(owner))
        PaintDrawItem(Message);
      else
        Message.Result = prev();
      return;
    default: break;
  }
  TacEditWnd::acWndProc(Message);
}

// ---- TacComboListWnd ------------------------------------------------------------------------------------------------

void TacComboListWnd::CreateEx(HWND AHandle, TsCommonData* ASkinData, TsSkinManager* ASkinManager,
                               const String& SkinSection, bool Repaint, bool Simply) {
  SimplyBox = Simply;
  TacSkinParams p;
  p.SkinSection = SkinSection;
  p.UseSkinColor = p.UseSkinFontColor = true;
  Create(AHandle, ASkinData, ASkinManager, p, Repaint);
  if (!AHandle) return;
  SetWindowLayered(AHandle, true, 255);
  if (!Simply) {
    RECT wr{};
    GetWindowRect(AHandle, &wr);
    SetWindowPos(AHandle, nullptr, 0, 0, wr.right - wr.left + 1, wr.bottom - wr.top, kWidenFlags);
  }
}

void TacComboListWnd::AfterCreation() {
  if (!SkinData) CreateSkinData();
  Shown = false;
  RECT wr{};
  GetWindowRect(CtrlHandle, &wr);
  WndRect = TRect{wr.left, wr.top, wr.right, wr.bottom};
  TacEditWnd::AfterCreation();
}

void TacComboListWnd::BeforeDestruction() {
  if (acThemeLibLoaded && acSetWindowTheme && CtrlHandle) acSetWindowTheme(CtrlHandle, nullptr, nullptr);
  TacEditWnd::BeforeDestruction();
}

void TacComboListWnd::SetSkinParams() {
  if (bPreventStyleChange || !SkinData) return;
  bPreventStyleChange = true;
  SkinData->SetUpdating(true);
  TacSkinData* sd = SkinData->CommonSkinData();
  TsSkinManager* m = SkinData->SkinManager();
  if (IsValidSection(sd, SkinData->SkinIndex)) {
    if (!SkinData->CustomColor())
      Color = DlgMode ? static_cast<TColor>(forms::ColorToRGB(forms::clWindow))
                      : SectionColor(sd, SkinData->SkinIndex, GetCtrlState(SkinData));
    FrameColor = m ? static_cast<int>(m->PaletteColor(TacPaletteColors::pcBorder)) : 0;
    SkinData->SetBGChanged(true);
    SkinData->SetUpdating(false);
  } else {
    FrameColor = 0;
  }
  bPreventStyleChange = false;
}

void TacComboListWnd::PrepareListCache() {
  GetWindowAndParentRects(this);
  if (SimplyBox) {
    SendSkinCommand(CtrlHandle, skcPrepareCache, 0);
    return;
  }
  SkinData->UpdateIndexes();
  SetSkinParams();
  const int w = std::max(static_cast<int>(WndSize.cx), 0), h = std::max(static_cast<int>(WndSize.cy), 0);
  if (!SkinData->FCacheBmp) SkinData->FCacheBmp = NewBitmap32(w, h);
  TBitmap* c = SkinData->FCacheBmp;
  MakeBitmap32(c);
  c->SetSize(w, h);
  HDC dc = c->Canvas()->Handle();
  HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(forms::ColorToRGB(Color)));
  HPEN pen = CreatePen(PS_SOLID, 1, static_cast<COLORREF>(forms::ColorToRGB(static_cast<TColor>(FrameColor))));
  HGDIOBJ ob = SelectObject(dc, fill), op = SelectObject(dc, pen);
  Rectangle(dc, 0, 0, w, h);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(fill);
  DeleteObject(pen);
  SkinData->SetBGChanged(false);
}

// The combo box of a simple list shows its parent's background below the list.
void TacComboListWnd::PaintBelowSimpleList() {
  const HWND combo = GetParent(CtrlHandle);
  if (!combo) return;
  RECT cr{}, lr{};
  GetWindowRect(combo, &cr);
  GetWindowRect(CtrlHandle, &lr);
  const int ch = cr.bottom - cr.top, cw = cr.right - cr.left;
  const int top = ch + lr.bottom - cr.bottom;
  if (top >= ch) return;
  const HWND parent = GetParent(combo);
  if (!parent) return;
  POINT pos{cr.left, cr.top};
  ScreenToClient(parent, &pos);
  TacBackgroundQuery q;
  q.R = TRect{0, 0, cw, ch};
  QueryWindowBackground(q, parent, false);
  // Deliberate: a parent whose picture is not ready is not filled over with a colour: its own paint comes later.
  if (q.AnswerType == 3) return;
  // A picture comes with the place of the parent's client origin in it: the combo box lies that much further on.
  if (q.AnswerType == 2) {
    q.X += pos.x;
    q.Y += pos.y;
  }
  HDC dc = GetWindowDC(combo);
  if (!dc) return;
  if (q.AnswerType == 2 && q.Bmp)
    BitBlt(dc, 0, top, cw, ch - top, q.Bmp->Canvas()->Handle(), q.X, q.Y + top, SRCCOPY);
  else
    FillRectWithColor(dc, TRect{0, top, cw, ch}, static_cast<TColor>(forms::ColorToRGB(q.Color)));
  ReleaseDC(combo, dc);
}

void TacComboListWnd::acWndProc(TMessage& Message) {
  if (Destroyed || !SkinData || !SkinData->Skinned()) {
    TacEditWnd::acWndProc(Message);
    return;
  }
  auto prev = [&] { return CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam); };
  switch (Message.Msg) {
    case WM_SIZE:
      SkinData->SetBGChanged(true);
      Message.Result = prev();
      if (!Destroyed && !DontRepaint) UpdateScrolls(true);
      return;
    case WM_ERASEBKGND:
      if (Message.WParam) {
        Message.Result = 1;
        FillRectWithColor(reinterpret_cast<HDC>(Message.WParam), TRect{0, 0, WndSize.cx, WndSize.cy},
                          static_cast<TColor>(forms::ColorToRGB(Color)));
      } else {
        Message.Result = prev();
      }
      return;
    case WM_NCCALCSIZE: Message.Result = NCCalcSize(CtrlHandle, Message.WParam, Message.LParam); return;
    case WM_NCHITTEST:
      NCHitTest(Message);
      if (Message.Result == 0) Message.Result = prev();
      return;
    case WM_NCPAINT: {
      if (DontRepaint) break;
      PrepareListCache();
      if (!DlgMode) PaintBorderCorners(SkinData, 0, this);
      HDC dc = GetWindowDC(CtrlHandle);
      if (dc) {
        const int saved = SaveDC(dc);
        if (TBitmap* c = SkinData->FCacheBmp)
          CopyBorderStrips(dc, 0, 0, c->Width(), c->Height(), c->Canvas()->Handle(), 0, 0, 1, 1, 1, 1);
        PaintScrollBars(CtrlHandle, -1, dc);
        RestoreDC(dc, saved);
        ReleaseDC(CtrlHandle, dc);
      }
      Message.Result = 0;
      if (SimplyBox) PaintBelowSimpleList();
      return;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      TMessage hit{WM_NCHITTEST, 0, Message.LParam, 0};
      NCHitTest(hit);
      Message.WParam = static_cast<WPARAM>(hit.Result);
      if (hit.Result == HTHSCROLL || hit.Result == HTVSCROLL) NCLButtonDown(Message);
      return;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: Message.Result = prev(); return;
    case forms::LBCB_STARTTRACK: Shown = true; break;
    case forms::LBCB_ENDTRACK:
      Shown = false;
      SkinData->SetBGChanged(true);
      break;
    case WM_LBUTTONUP: {
      POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      ClientToScreen(CtrlHandle, &p);
      TMessage hit{WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), 0};
      NCHitTest(hit);
      if (hit.Result == HTNOWHERE || hit.Result == HTCLIENT || hit.Result == 0) {
        LButtonUp(Message);
      } else {
        TMessage up{Message.Msg, Message.WParam, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), 0};
        LButtonUp(up);
        Message.Result = up.Result;
        if (SimplyBox) ReleaseCapture();
      }
      return;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT:
      if (Message.WParam && IsWindowVisible(CtrlHandle)) {
        PrepareListCache();
        Message.Result = prev();
        if (Message.Msg == WM_PRINT && SendMessageW(CtrlHandle, forms::LB_GETCOUNT, 0, 0) > 0 && !Shown) {
          auto dc = reinterpret_cast<HDC>(Message.WParam);
          if (ScrollTracking().PressedPart == -1)
            if (TBitmap* c = SkinData->FCacheBmp)
              CopyBorderStrips(dc, 0, 0, c->Width(), c->Height(), c->Canvas()->Handle(), 0, 0, 1, 1, 1, 1);
          PaintScrollBars(CtrlHandle, -1, dc);
        }
        return;
      }
      break;
    default: break;
  }
  TacEditWnd::acWndProc(Message);
  if (!Destroyed && Message.Msg == WM_WINDOWPOSCHANGED) UpdateScrolls(true);
}

// ---- TacWWComboBoxWnd -----------------------------------------------------------------------------------------------

void TacWWComboBoxWnd::AfterCreation() {
  ListBox = nullptr;
  ListBoxSkinData = nullptr;
  if (auto* cb = dynamic_cast<forms::TComboBox*>(SkinData ? SkinData->FOwnerControl : nullptr))
    FShowButton =
        cb->Style() == forms::TComboBoxStyle::csDropDown || cb->Style() == forms::TComboBoxStyle::csDropDownList;
  TacComboBoxWnd::AfterCreation();
}

void TacWWComboBoxWnd::BeforeDestruction() {
  // The list box's handler refers to the data: it goes first.
  FreeWndHandler(ListBoxSW);
  delete ListBoxSkinData;
  ListBoxSkinData = nullptr;
  TacComboBoxWnd::BeforeDestruction();
}

void TacWWComboBoxWnd::ButtonRect(TRect& R) {
  const int b = FShowButton ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  RECT wr{};
  GetWindowRect(CtrlHandle, &wr);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  R.left = (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) ? 2 : w - b - 2;
  R.top = 2;
  R.right = R.left + b;
  R.bottom = h - 2;
}

void TacWWComboBoxWnd::FindListBox() {
  auto* owner = dynamic_cast<forms::TWinControl*>(SkinData->FOwnerControl);
  if (!owner) return;
  for (int i = 0; i < owner->ControlCount(); ++i) {
    auto* lb = dynamic_cast<forms::TCustomListBox*>(owner->Controls(i));
    if (!lb) continue;
    ListBox = lb;
    // A list box announced again, or a second one, gets fresh data; the old handler goes before its data.
    FreeWndHandler(ListBoxSW);
    delete ListBoxSkinData;
    ListBoxSkinData = new TsScrollWndData(lb, true);
    ListBoxSkinData->FOwnerControl = lb;
    ListBoxSkinData->SetSkinSection(u"EDIT");
    ListBoxSkinData->Loading = false;
    RefreshEditWnd(ListBoxSkinData, ListBoxSW);
  }
}

void TacWWComboBoxWnd::acWndProc(TMessage& Message) {
  if (Message.Msg == forms::WM_CTLCOLORLISTBOX) {
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  TacComboBoxWnd::acWndProc(Message);
  if (!Destroyed && Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE && SkinData &&
      SkinData->FOwnerControl)
    FindListBox();
}

}  // namespace skin
