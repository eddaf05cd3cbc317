#include "skin/controls/sMemo.h"

#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;

namespace {

constexpr std::uint32_t kApplyingColors = 0x2000 | 0x20000;  // CtrlSkinState: the data is setting skin colours
constexpr win::UINT kStreamIn = 0x449;                       // EM_STREAMIN: the text was loaded from a stream

bool Loading(const rtl::TComponent* C) { return (C->ComponentState() & (rtl::csLoading | rtl::csReading)) != 0; }
bool IsDestroying(const rtl::TComponent* C) { return (C->ComponentState() & rtl::csDestroying) != 0; }

const TsGeneralData* OwnSection(TsCommonData* Data) {
  TacSkinData* sd = Data->CommonSkinData();
  if (!sd || Data->SkinIndex < 0 || Data->SkinIndex >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<std::size_t>(Data->SkinIndex)];
}

int EditSection(TsSkinManager* M) {
  return M ? M->SkinCommonInfo.Sections[static_cast<std::size_t>(TacSection::ssEdit)] : -1;
}

// The control's font colour set without the font's change event.
void SetFontColorQuietly(forms::TControl* Control, TColor Value) {
  forms::TFont* f = Control->Font();
  auto saved = f->OnChange;
  f->OnChange = nullptr;
  f->SetColor(Value);
  f->OnChange = saved;
}

void Redraw(forms::TWinControl* C) {
  if (C->HandleAllocated() && C->Showing()) win::RedrawWindow(C->Handle(), nullptr, nullptr, win::rdwInvalidateFrame);
}

// The skin commands the memo and the rich edit answer alike: a skin loaded by their own manager, whether they are
// skinned and their default section. True when answered.
bool AnswerSkinCommand(TMessage& Message, TsScrollWndData* d, bool own) {
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      if (!own) return false;
      HandleSkinCommand(Message, d);
      return true;
    case skcIsSkinned: Message.Result = 1; return true;
    case skcGetDefaultSection:
      if (TsSkinManager* m = d->SkinManager()) Message.Result = EditSection(m) + 1;
      return true;
    default: return false;
  }
}

}  // namespace

// ---- TacSkinnedMemo -------------------------------------------------------------------------------------------------

template <class Base>
TacSkinnedMemo<Base>::TacSkinnedMemo(rtl::TComponent* AOwner) : Base(AOwner) {
  FCommonData = new TsScrollWndData(this, true);
  FCommonData->COC = COC_TsMemo;
  FBoundLabel = new TsBoundLabel(this, FCommonData);
}

template <class Base>
TacSkinnedMemo<Base>::~TacSkinnedMemo() {
  FreeWndHandler(ListSW);
  delete FBoundLabel;
  FBoundLabel = nullptr;
  delete FCommonData;
  FCommonData = nullptr;
}

template <class Base>
void TacSkinnedMemo<Base>::SetDisabledKind(TsDisabledKind Value) {
  if (Value == FDisabledKind) return;
  FDisabledKind = Value;
  FCommonData->Invalidate(false);
}

template class TacSkinnedMemo<forms::TMemo>;
template class TacSkinnedMemo<forms::TRichEdit>;

// ---- TsMemo ---------------------------------------------------------------------------------------------------------

TsMemo::TsMemo(rtl::TComponent* AOwner) : TacSkinnedMemo<forms::TMemo>(AOwner) {
  SetControlStyle(ControlStyle() - forms::TControlStyle{forms::TControlStyleFlag::csOpaque});
}

void TsMemo::AfterConstruction() {
  forms::TMemo::AfterConstruction();
  FCommonData->Loaded(false);
  if (HandleAllocated()) RefreshEditWnd(FCommonData, ListSW);
}

void TsMemo::Loaded() {
  forms::TMemo::Loaded();
  FCommonData->Loaded(false);
}

void TsMemo::KeyDown(win::WORD& Key, forms::TShiftState Shift) {
  forms::TMemo::KeyDown(Key, Shift);
  if (Key != 0 && forms::ShortCut(Key, Shift) == (forms::scCtrl | 'A')) {
    SelectAll();
    Key = 0;
    // The character the key would type is not wanted either.
    win::MSG msg{};
    if (HandleAllocated()) win::PeekMessageW(&msg, Handle(), win::WM_CHAR, win::WM_CHAR, win::PM_REMOVE);
  }
}

void TsMemo::FollowStateColors() {
  TsCommonData* d = FCommonData;
  const TsGeneralData* g = OwnSection(d);
  if (!g) return;
  const int state = d->FFocused || (d->FMouseAbove && BorderHasStates(d, true)) ? 1 : 0;
  const auto& props = g->Props[static_cast<std::size_t>(state)];
  if (!d->CustomColor() && props.Color != Color()) {
    d->SavedColor = Color();
    SetColor(props.Color);
    d->SetBGChanged(true);
  }
  if (!d->CustomFont() && props.FontColor.Color != Font()->Color()) {
    d->SavedFontColor = Font()->Color();
    SetFontColorQuietly(this, props.FontColor.Color);
  }
}

void TsMemo::WndProc(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  if (!d) {
    forms::TMemo::WndProc(Message);
    return;
  }
  if (Message.Msg == SM_ALPHACMD) {
    const int code = AlphaCmdOf(Message);
    const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
    if (AnswerSkinCommand(Message, d, own)) return;
    switch (code) {
      case skcSkinRemoved:
        if (!own) break;
        if (ListSW) {
          FreeWndHandler(ListSW);
          if (HandleAllocated()) RecreateWnd();
        }
        return;
      case skcSkinApplied:
        if (!own) break;
        RefreshEditWnd(d, ListSW);
        HandleSkinCommand(Message, d);
        Redraw(this);
        return;
      default: break;
    }
  } else if (Message.Msg == forms::CM_FONTCHANGED) {
    Redraw(this);
  }
  if (d->Skinned() && ControlIsReady(this)) {
    if (Message.Msg == win::WM_PAINT) {
      FollowStateColors();
      if (CheckUpdating(d)) {
        win::PAINTSTRUCT ps{};
        win::BeginPaint(Handle(), &ps);
        win::EndPaint(Handle(), &ps);
      } else {
        forms::TMemo::WndProc(Message);
      }
    } else if (!HandleCommonMessage(Message, d)) {
      forms::TMemo::WndProc(Message);
      if (FCommonData) {
        switch (Message.Msg) {
          case win::WM_SETFONT:
          case forms::CM_VISIBLECHANGED:
          case forms::CM_ENABLEDCHANGED: d->Invalidate(false); break;
          case forms::EM_SETSEL:
            if (OnScrollCaret) OnScrollCaret(this);
            break;
          case win::WM_VSCROLL:
            if (OnVScroll) OnVScroll(this);
            break;
          case forms::CM_TEXTCHANGED:
          case forms::CM_CHANGED:
            if (ListSW) ListSW->UpdateScrolls(true);
            break;
          case forms::CM_SHOWINGCHANGED: RefreshEditWnd(d, ListSW); break;
          default: break;
        }
      }
    }
  } else {
    forms::TMemo::WndProc(Message);
  }
  if (FBoundLabel) FBoundLabel->HandleOwnerMsg(Message, this);
}

// ---- TsRichEdit -----------------------------------------------------------------------------------------------------

TsRichEdit::TsRichEdit(rtl::TComponent* AOwner) : TacSkinnedMemo<forms::TRichEdit>(AOwner) {}

void TsRichEdit::AfterConstruction() {
  forms::TRichEdit::AfterConstruction();
  // A rich edit made in code is never streamed in: its data stops loading here.
  FCommonData->Loaded(false);
  if (HandleAllocated()) RefreshEditWnd(FCommonData, ListSW);
  SetDefaultSection(FCommonData);
}

void TsRichEdit::Loaded() {
  forms::TRichEdit::Loaded();
  FCommonData->Loaded(false);
  if (HandleAllocated()) RefreshEditWnd(FCommonData, ListSW);
}

void TsRichEdit::CreateWnd() {
  forms::TRichEdit::CreateWnd();
  RefreshEditWnd(FCommonData, ListSW);
}

void TsRichEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == win::WM_PRINT && FCommonData && FCommonData->Skinned() && ListSW) {
    PrintFormatted(Message);
    return;
  }
  // Deliberate: without a skin the platform's own printing answers: left unanswered, the print would come out empty.
  forms::TRichEdit::Dispatch(Message);
}

void TsRichEdit::PrintFormatted(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  const auto dc = reinterpret_cast<win::HDC>(Message.WParam);
  if (!dc || !HandleAllocated()) return;
  const int ppi = forms::ScreenPixelsPerInch();  // the density of the DC the text is formatted for
  forms::FORMATRANGE range;
  range.hdc = range.hdcTarget = dc;
  range.rc = {0, 0, (Width() - 6) * 1440 / ppi, (Height() - 6) * 1440 / ppi};
  range.rcPage = range.rc;
  range.chrg.cpMin = 0;
  range.chrg.cpMax = -1;
  const int edge = ListSW->cxLeftEdge;
  const int cacheW = d->FCacheBmp ? d->FCacheBmp->Width() : Width();
  const int cacheH = d->FCacheBmp ? d->FCacheBmp->Height() : Height();
  const int vBar = ListSW->sBarVert && ListSW->sBarVert->fScrollVisible ? GetScrollBarSize(ListSW->sBarVert, true) : 0;
  const int hBar = ListSW->sBarHorz && ListSW->sBarHorz->fScrollVisible ? GetScrollBarSize(ListSW->sBarHorz, true) : 0;
  const int saved = win::SaveDC(dc);
  win::OffsetViewportOrgEx(dc, edge, edge, nullptr);
  d->SetUpdating(false);
  FillRectWithColor(dc, TRect(0, 0, Width(), Height()), Color());
  Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc));
  win::OffsetViewportOrgEx(dc, 1, 1, nullptr);
  win::IntersectClipRect(dc, 0, 0, cacheW - 2 * edge - vBar, cacheH - 2 * edge - hBar);
  Perform(forms::EM_FORMATRANGE, 1, reinterpret_cast<win::LPARAM>(&range));
  win::RestoreDC(dc, saved);
  Perform(forms::EM_FORMATRANGE, 0, 0);
  if (d->BGChanged) PrepareCtrlCache(d, Handle(), false);
  if (BorderStyle() != forms::TBorderStyle::bsNone && d->FCacheBmp) {
    PaintBorderCorners(d, GetCtrlState(d), ListSW);
    CopyBorderStrips(dc, 0, 0, d->FCacheBmp->Width(), d->FCacheBmp->Height(), d->FCacheBmp->Canvas()->Handle(), 0, 0, 2,
                     2, 2, 2);
  }
  ListSW->PaintScrollBars(Handle(), -1, dc);
  Message.Result = 2;
}

void TsRichEdit::EnabledChanged() {
  TsCommonData* d = FCommonData;
  const TsGeneralData* g = OwnSection(d);
  if (!d->CustomColor() && g) {
    SetColor(g->Props[0].Color);
    const TColor font = g->Props[0].FontColor.Color;
    SetFontColorQuietly(this, IsEnabledInParents() ? font
                                                   : static_cast<TColor>(AverageColorsRGB(forms::ColorToRGB(font),
                                                                                          forms::ColorToRGB(Color()))));
    DefAttributes()->SetColor(Font()->Color());
  }
  d->Invalidate(false);
}

void TsRichEdit::WndProc(TMessage& Message) {
  TsScrollWndData* d = FCommonData;
  if (!d) {
    forms::TRichEdit::WndProc(Message);
    return;
  }
  if (Message.Msg == SM_ALPHACMD) {
    const int code = AlphaCmdOf(Message);
    const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
    if (AnswerSkinCommand(Message, d, own)) return;
    switch (code) {
      case skcSkinRemoved:
        if (!own) break;
        if (!IsDestroying(this) && ListSW) {
          // Detached now, so that the standard colours are back before the text colour takes the font's.
          DetachScrollWndHandler(Handle(), true, false, ListSW);
          DefAttributes()->SetColor(Font()->Color());
          if (HandleAllocated()) RecreateWnd();
        }
        return;
      case skcSkinApplied:
        if (!own) break;
        if (Visible()) {
          RefreshEditWnd(d, ListSW);
          HandleSkinCommand(Message, d);
          if (d->Skinned() && !d->CustomFont())
            if (const TsGeneralData* g = OwnSection(d); g && DefAttributes()->Color() != g->Props[0].FontColor.Color)
              DefAttributes()->SetColor(g->Props[0].FontColor.Color);
          Perform(win::WM_NCPAINT, 0, 0);
        }
        return;
      case skcEndUpdate: Perform(forms::CM_INVALIDATE, 0, 0); break;
      case skcGetDisabledKind:  // asked for by a painter
        if (Message.LParam)
          *reinterpret_cast<std::uint8_t*>(Message.LParam) = static_cast<std::uint8_t>(FDisabledKind.Bits());
        break;
      case skcGetApplication: Message.Result = reinterpret_cast<win::LRESULT>(forms::Application); return;
      default: break;
    }
  } else if (Message.Msg == forms::CM_COLORCHANGED && Loading(this)) {
    return;
  } else if (Message.Msg == forms::CM_FONTCHANGED && (d->CtrlSkinState & kApplyingColors)) {
    const bool modified = HandleAllocated() && Modified();
    forms::TRichEdit::WndProc(Message);
    if (HandleAllocated()) SetModified(modified);
    return;
  }
  if (d->Skinned() && ControlIsReady(this)) {
    if (Message.Msg == SM_ALPHACMD && AlphaCmdOf(Message) == skcParentUpdated && d->Updating()) {
      if (!CheckUpdating(d)) Perform(win::WM_NCPAINT, 0, 0);
      return;
    }
    HandleCommonMessage(Message, d);
    forms::TRichEdit::WndProc(Message);
    if (FCommonData) {
      switch (Message.Msg) {
        case win::WM_SIZE:
        case kStreamIn: Perform(win::WM_NCPAINT, 0, 0); break;
        case forms::CM_ENABLEDCHANGED: EnabledChanged(); break;
        case forms::CM_SHOWINGCHANGED: RefreshEditWnd(d, ListSW); break;
        default: break;
      }
    }
  } else {
    forms::TRichEdit::WndProc(Message);
  }
  if (FBoundLabel) FBoundLabel->HandleOwnerMsg(Message, this);
}

}  // namespace skin
