#include "skin/handlers/acSpeedBtnHandler.h"

#include <algorithm>

#include "skin/engine/sCommonDataCache.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/Borders.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {
constexpr UINT CM_MOUSEENTER_ = 0xB013, CM_MOUSELEAVE_ = 0xB014;
}  // namespace

// A free notification is the only word a graphic control gives of its end when no WM_DESTROY came first.
class TacSpeedButtonHandler::Watcher : public rtl::TComponent {
 public:
  Watcher(TacSpeedButtonHandler* AHandler, forms::TControl* Control) : rtl::TComponent(nullptr), handler(AHandler) {
    Control->FreeNotification(this);
  }
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && handler->Ctrl == AComponent) {
      if (handler->SkinData && handler->SkinData->FOwnerControl == handler->Ctrl) {
        handler->SkinData->FOwnerControl = nullptr;
        handler->SkinData->SetOwnerObject(nullptr);
      }
      handler->Destroyed = true;
      handler->Ctrl = nullptr;
      handler->PCtrl = nullptr;
    }
  }
  TacSpeedButtonHandler* handler;
};

TacSpeedButtonHandler::TacSpeedButtonHandler(forms::TControl* Btn, bool Repaint, const String& SkinSection,
                                             TsSkinManager* ASkinManager, TsCommonData* ASkinData)
    : Ctrl(Btn), PCtrl(Btn), SkinData(ASkinData) {
  SkinManager = ASkinManager ? ASkinManager : (SkinData ? SkinData->SkinManager() : nullptr);
  if (SkinData && SkinData->SkinSection().empty()) SkinData->SetSkinSection(SkinSection);
  if (!Ctrl) {
    Destroyed = true;
    return;
  }
  IsUpDown = Ctrl->ClassName() == u"TTimerSpeedButton";
  FWatcher = std::make_unique<Watcher>(this, Ctrl);
  OldWndProc = Ctrl->WindowProc;
  forms::TWndMethod own = [this](TMessage& m) { WndProc(m); };
  Ctrl->WindowProc = own;
  if (SkinData) SkinData->WndProc = own;
  if (Repaint && Ctrl->Visible()) Ctrl->Invalidate();
}

TacSpeedButtonHandler::~TacSpeedButtonHandler() {
  if (!Destroyed && Ctrl) Detach(false);
  FWatcher.reset();
  Ctrl = nullptr;
  PCtrl = nullptr;
  SkinManager = nullptr;
}

void TacSpeedButtonHandler::Detach(bool KeepControl) {
  Destroyed = true;
  if (!Ctrl) return;
  Ctrl->WindowProc = OldWndProc;
  if (SkinData) SkinData->WndProc = OldWndProc;
  if (!KeepControl) {
    if (FWatcher) Ctrl->RemoveFreeNotification(FWatcher.get());
    Ctrl = nullptr;
    PCtrl = nullptr;
  }
}

LRESULT TacSpeedButtonHandler::CallOldProc(TMessage& Message) {
  if (!OldWndProc) {
    Message.Result = 0;
    return 0;
  }
  TMessage m = Message;
  OldWndProc(m);
  Message.LParam = m.LParam;
  Message.Result = m.Result;
  return m.Result;
}

int TacSpeedButtonHandler::CurrentState() {
  if (forms::TSpeedButton* b = Button();
      b && (b->FState == forms::TButtonState::bsDown || b->FState == forms::TButtonState::bsExclusive))
    return 2;
  return SkinData ? GetCtrlState(SkinData) : 0;
}

bool TacSpeedButtonHandler::ContentShifts() {
  return SkinData && ContentShiftsOnClick(SkinData->SkinIndex, SkinData->CommonSkinData());
}

void TacSpeedButtonHandler::PrepareCache() {
  if (!Ctrl || !SkinData) return;
  PrepareCacheBitmap(SkinData);
  TBitmap* cache = SkinData->FCacheBmp;
  const int w = Ctrl->Width(), h = Ctrl->Height();
  MakeBitmap32(cache);
  if (cache->Width() != w || cache->Height() != h) cache->SetSize(w, h);
  cache->Canvas()->Font()->Assign(Ctrl->Font());
  TacBackgroundQuery q;
  TPoint pos{Ctrl->Left(), Ctrl->Top()};
  if (IsUpDown) {
    forms::TWinControl* spin = Ctrl->Parent();
    forms::TWinControl* edit = spin ? spin->Parent() : nullptr;
    QueryControlBackground(q, edit ? static_cast<forms::TControl*>(edit) : Ctrl->Parent(), false);
    if (SkinManager)
      SkinData->SkinIndex = SkinManager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssSpeedButton)];
    if (spin) pos = TPoint{spin->Left() + Ctrl->Left(), spin->Top() + Ctrl->Top()};
  } else {
    QueryControlBackground(q, Ctrl->Parent(), false);
  }
  TCacheInfo ci = BackgroundQueryToCacheInfo(q);
  if (ci.Ready && ci.Bmp && ci.Bmp->Width() == 0) return;
  const int state = CurrentState();
  PaintControlSkin(SkinData, ci, true, cache, pos, TRect{0, 0, w, h}, state);
  PaintTransparentCorners(SkinData, state, 15);
  DrawCaption();
  DrawGlyph();
  if (!Ctrl->IsEnabledInParents()) {
    TCacheInfo parent;
    QueryParentBackground(SkinData, parent);
    ApplyDisabledKind(cache, TsDisabledKind{TsDisabledKindItem::dkBlended}, Ctrl, pos, parent);
  }
  SkinData->SetBGChanged(false);
}

forms::TSize TacSpeedButtonHandler::CaptionSize() {
  const String text = Ctrl ? Ctrl->Caption() : String();
  if (text.empty() || !SkinData || !SkinData->FCacheBmp) return {0, 0};
  RECT r{0, 0, 255, 0};
  TCanvas* c = SkinData->FCacheBmp->Canvas();
  c->Font()->Assign(Ctrl->Font());
  DrawTextW(c->Handle(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  return {r.right - r.left, r.bottom - r.top};
}

TRect TacSpeedButtonHandler::GlyphRect() {
  forms::TSpeedButton* b = Button();
  if (!b) return {};
  TBitmap* g = b->Glyph();
  const bool empty = !g || g->Width() == 0 || g->Height() == 0;
  const int gw = empty ? 0 : g->Width() / std::max(1, b->NumGlyphs());
  const int gh = empty ? 0 : g->Height();
  const forms::TSize cs = CaptionSize();
  const bool text = !b->Caption().empty();
  const int sx = gw > 0 && text ? b->Spacing() : 0;
  const int sy = gh > 0 && text ? b->Spacing() : 0;
  const int x0 = (b->Width() - gw - sx - cs.cx) / 2;
  const int y0 = (b->Height() - gh - sy - cs.cy) / 2;
  const bool hasMargin = b->Margin() != -1;
  const int m = b->Margin();
  int x = 0, y = 0;
  using L = forms::TButtonLayout;
  switch (b->Layout()) {
    case L::blGlyphLeft:
      x = hasMargin ? m : x0;
      y = (b->Height() - gh) / 2;
      break;
    case L::blGlyphRight:
      x = b->Width() - gw - (hasMargin ? m : x0);
      y = (b->Height() - gh) / 2;
      break;
    case L::blGlyphTop:
      x = (b->Width() - gw) / 2;
      y = hasMargin ? m : y0;
      break;
    case L::blGlyphBottom:
      x = (b->Width() - gw) / 2;
      y = b->Height() - gh - (hasMargin ? m : y0);
      break;
  }
  if (CurrentState() == 2 && ContentShifts()) {
    ++x;
    ++y;
  }
  return TRect{x, y, x + gw, y + gh};
}

TRect TacSpeedButtonHandler::CaptionRect() {
  forms::TSpeedButton* b = Button();
  if (!b) return {};
  const forms::TSize cs = CaptionSize();
  const int w = cs.cx, h = cs.cy;
  const int W = b->Width(), H = b->Height();
  TBitmap* g = b->Glyph();
  const bool glyph = g && g->Width() > 0 && g->Height() > 0;
  const bool shifted = CurrentState() == 2 && ContentShifts();
  using L = forms::TButtonLayout;
  int x = (W - w) / 2, y = (H - h) / 2;
  if (!glyph) {
    if (b->Margin() != -1) {
      switch (b->Layout()) {
        case L::blGlyphLeft: x = b->Margin(); break;
        case L::blGlyphRight: x = W - b->Margin() - w; break;
        case L::blGlyphTop: y = b->Margin(); break;
        case L::blGlyphBottom: y = H - b->Margin() - h; break;
      }
    }
  } else {
    const TRect G = GlyphRect();
    switch (b->Layout()) {
      case L::blGlyphLeft: x = G.right + b->Spacing(); break;
      case L::blGlyphRight: x = G.left - (b->Spacing() + w); break;
      case L::blGlyphTop: y = G.bottom + b->Spacing() - (shifted ? 1 : 0); break;
      case L::blGlyphBottom: y = G.top - (b->Spacing() + h); break;
    }
  }
  TRect r{x, y, x + w, y + h};
  if (shifted) OffsetRect(&r, 1, 1);
  return r;
}

void TacSpeedButtonHandler::DrawCaption() {
  if (!Ctrl || Ctrl->Caption().empty() || !SkinData) return;
  TCanvas* c = SkinData->FCacheBmp->Canvas();
  c->Font()->Assign(Ctrl->Font());
  c->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  UINT flags = DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK;
  if (Ctrl->BiDiMode() != forms::TBiDiMode::bdLeftToRight) flags |= DT_RTLREADING | DT_RIGHT;
  WriteControlText(c, Ctrl->Caption(), true, true, nullptr, CurrentState() != 0 ? 1 : 0, SkinData, flags,
                   CaptionRect());
}

void TacSpeedButtonHandler::DrawGlyph() {
  if (!Ctrl || !SkinData) return;
  TBitmap* cache = SkinData->FCacheBmp;
  if (IsUpDown) {
    TacSkinData* sd = SkinData->CommonSkinData();
    const int index = SkinData->SkinIndex;
    const int state = CurrentState();
    TColor color = 0;
    forms::TWinControl* spin = Ctrl->Parent();
    forms::TWinControl* edit = spin ? spin->Parent() : nullptr;
    if (SkinManager && SectionIsTransparent(SkinManager, index, state, Ctrl) && edit && edit->HandleAllocated())
      color = GetWndFontColor(edit->Handle(), index, SkinManager, 0);
    else if (IsValidSection(sd, index))
      color = sd->gd[static_cast<size_t>(index)].Props[static_cast<size_t>(state)].FontColor.Color;
    const int ppi = GetSkinDataPPI(SkinData);
    const TacArrowsStyle style = SkinManager ? SkinManager->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1;
    const int size = sd ? sd->SmallArrowSize : 0;
    // The upper arrow button of a spin sits at the top of it.
    PaintArrow(cache, color, forms::clNone, ppi, style, size, 0, 0, Ctrl->Top() < 4 ? 1 : 3,
               TRect{0, 0, Ctrl->Width(), Ctrl->Height()});
    return;
  }
  forms::TSpeedButton* b = Button();
  if (!b || !b->Glyph() || b->Glyph()->Width() == 0) return;
  TacGlyphPaintData d;
  d.Glyph = b->Glyph();
  d.ImageIndex = 0;
  d.ImageCount = std::max(1, b->NumGlyphs());
  d.DstBmp = cache;
  d.Canvas = cache->Canvas();
  d.R = GlyphRect();
  d.Enabled = b->IsEnabledInParents();
  d.PPI = GetSkinDataPPI(SkinData);
  d.Down = b->Down();
  d.CurrentState = CurrentState();
  d.SkinIndex = SkinData->SkinIndex;
  if (d.CurrentState == 0 && SkinManager && SkinManager->Effects()->DiscoloredGlyphs() && SkinData->Skinned()) {
    d.Grayed = true;
    TacSkinData* sd = SkinData->CommonSkinData();
    if (IsValidSection(sd, SkinData->SkinIndex))
      d.ToneSource = sd->gd[static_cast<size_t>(SkinData->SkinIndex)].Props[0].Color;
  }
  PaintGlyph(d);
}

void TacSpeedButtonHandler::WndProc(TMessage& Message) {
  const bool ownManager = SkinManager && Message.LParam == reinterpret_cast<LPARAM>(SkinManager);
  auto repaint = [this] {
    if (Ctrl && Ctrl->Visible()) Ctrl->Invalidate();
  };
  switch (Message.Msg) {
    case WM_DESTROY:
      if (!Destroyed) {
        forms::TWndMethod old = OldWndProc;
        if (SkinData) SkinData->FOwnerControl = nullptr;
        Detach(false);
        TMessage m = Message;
        if (old) old(m);
        Message.Result = m.Result;
      } else {
        CallOldProc(Message);
      }
      return;
    case WM_PAINT: {
      if (Message.WParam == 0 || !Ctrl) return;
      const HDC dc = reinterpret_cast<HDC>(Message.WParam);
      const int saved = SaveDC(dc);
      PrepareCache();
      PaintTransparentCorners(SkinData, 0, 15);
      if (SkinData && SkinData->FCacheBmp)
        BitBlt(dc, 0, 0, Ctrl->Width(), Ctrl->Height(), SkinData->FCacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
      RestoreDC(dc, saved);
      return;
    }
    case CM_MOUSEENTER_:
    case CM_MOUSELEAVE_:
      if (SkinData) {
        SkinData->FMouseAbove = Message.Msg == CM_MOUSEENTER_;
        SkinData->SetBGChanged(true);
      }
      CallOldProc(Message);
      repaint();
      return;
    case SM_ALPHACMD:
      switch (AlphaCmdOf(Message)) {
        case skcSkinLoaded:
          if (ownManager && SkinData) {
            HandleCommonMessage(Message, SkinData);
            return;
          }
          break;
        case skcSkinRemoved:
          if (ownManager && Ctrl && !(Ctrl->ComponentState() & rtl::csDestroying)) {
            if (SkinData) HandleCommonMessage(Message, SkinData);
            // Deliberate: detached before the repaint, so that the repaint is already the button's own painting.
            Detach(true);
            repaint();
            return;
          }
          break;
        case skcSkinApplied:
          if (ownManager) {
            if (SkinData) HandleCommonMessage(Message, SkinData);
            repaint();
            return;
          }
          break;
        case skcParentUpdated:
          if (SkinData && CheckUpdating(SkinData)) {
            SkinData->SetUpdating(false);
            return;
          }
          break;
        case skcIsSkinned: Message.Result = 1; return;
        case skcInvalidate:
          if (SkinData) {
            SkinData->SetUpdating(false);
            SkinData->SetBGChanged(true);
          }
          repaint();
          return;
        case skcGetApplication: Message.Result = reinterpret_cast<LRESULT>(forms::Application); return;
        case skcGetBGSection:
          if (SkinData && HandleSkinCommand(Message, SkinData)) return;
          break;
        default: break;
      }
      break;
    default: break;
  }
  CallOldProc(Message);
}

}  // namespace skin
