#include "skin/controls/sStatusBar.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TControlStateFlag;
using forms::TControlStyleFlag;
using forms::TStatusPanel;

namespace {
constexpr int kGripSpace = 18;  // kept free for the size grip at the right end
constexpr win::UINT SB_SETTEXTA = 0x401, SB_GETRECT = 0x40A, SB_SIMPLE = 0x409, SB_SETTEXTW = 0x40B;

int StandardSection(TsSkinManager* m, TacSection s) { return m ? m->SkinCommonInfo.Sections[static_cast<int>(s)] : -1; }
}  // namespace

TsStatusBar::TsStatusBar(rtl::TComponent* AOwner)
    : forms::TStatusBar(AOwner), FCommonData(new TsCommonData(this, true)) {
  FCommonData->COC = COC_TsStatusBar;
  SetControlStyle(ControlStyle() +
                  forms::TControlStyle{TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csOpaque});
}

TsStatusBar::~TsStatusBar() {
  delete FCommonData;
  FCommonData = nullptr;
}

void TsStatusBar::AfterConstruction() {
  forms::TStatusBar::AfterConstruction();
  FCommonData->Loaded(true);
}

void TsStatusBar::Loaded() {
  forms::TStatusBar::Loaded();
  FCommonData->Loaded(true);
}

void TsStatusBar::ChangeScale(int M, int D) {
  if (M != D)
    for (int i = 0; i < Panels()->Count(); ++i) {
      TStatusPanel* p = Panels()->Items(i);
      p->SetWidth(forms::MulDiv(p->Width(), M, D));
    }
  forms::TStatusBar::ChangeScale(M, D);
}

void TsStatusBar::ReflectPanels() {
  // The panels are plain values here: exchanging their settings reverses the order.
  forms::TStatusPanels* ps = Panels();
  ps->BeginUpdate();
  for (int i = 0, j = ps->Count() - 1; i < j; ++i, --j) {
    TStatusPanel* a = ps->Items(i);
    TStatusPanel* b = ps->Items(j);
    const String text = a->Text();
    const int width = a->Width();
    const auto style = a->Style();
    const auto bevel = a->Bevel();
    const auto alignment = a->Alignment();
    a->SetText(b->Text());
    a->SetWidth(b->Width());
    a->SetStyle(b->Style());
    a->SetBevel(b->Bevel());
    a->SetAlignment(b->Alignment());
    b->SetText(text);
    b->SetWidth(width);
    b->SetStyle(style);
    b->SetBevel(bevel);
    b->SetAlignment(alignment);
  }
  ps->EndUpdate();
}

bool TsStatusBar::IsSimple() const { return SimplePanel() || Panels()->Count() == 0; }

int TsStatusBar::PanelLeft(int Index) {
  int x = 0;
  for (int i = 0; i < Index && i < Panels()->Count(); ++i) x += Panels()->Items(i)->Width();
  return x;
}

TRect TsStatusBar::SkinnedPanelRect(int Index) {
  const int w = Width() - (SizeGrip() ? kGripSpace : 0);
  if (IsSimple()) return Index == 0 ? TRect{0, 1, w - 1, Height() - 1} : TRect{};
  if (Index < 0 || Index >= Panels()->Count()) return {};
  const int left = PanelLeft(Index);
  if (Index == Panels()->Count() - 1) return {left, 0, w, Height()};
  return {left, 0, left + Panels()->Items(Index)->Width(), Height()};
}

bool TsStatusBar::PrepareCache() {
  forms::TWinControl* parent = Parent();
  bool rebuild = FCommonData->BGChanged || FCommonData->HalfVisible;
  if (!rebuild && parent && parent->HandleAllocated())
    rebuild = SendMessageToControl(parent, SM_ALPHACMD, AlphaCmdWParam(skcGetHalfVisible), 0) != 0;
  if (parent) {
    const TRect pr = parent->ClientRect();
    auto outside = [&](int x, int y) { return x < pr.left || x >= pr.right || y < pr.top || y >= pr.bottom; };
    FCommonData->HalfVisible = outside(Left(), Top()) || outside(Left() + Width(), Top() + Height());
  }
  if (!rebuild) return true;
  const bool kept = FCommonData->FCacheBmp && FCommonData->FCacheBmp->Width() == Width() &&
                    FCommonData->FCacheBmp->Height() == Height();
  PrepareCacheBitmap(FCommonData);
  TBitmap* cache = FCommonData->FCacheBmp;
  if (!cache || cache->Width() == 0 || cache->Height() == 0) return true;
  TCacheInfo ci;
  QueryParentBackground(FCommonData, ci);
  if (kept && !FCommonData->BGChanged && BuiltOver(ci)) return true;
  PaintControlSkin(FCommonData, ci, true, cache, TPoint{Left(), Top()}, TRect{0, 0, Width(), Height()}, 0);
  PaintPanels();
  if (SizeGrip()) PaintGrip();
  FBuilt = Current();
  FBuiltOver.Remember(ci, BoundsRect());
  FCommonData->SetBGChanged(false);
  return true;
}

TsStatusBar::Built TsStatusBar::Current() const {
  return Built{Width(), Height(), GetCtrlState(FCommonData), FCommonData->SkinIndex, FCommonData->CommonSkinData()};
}

bool TsStatusBar::BuiltOver(const TCacheInfo& Background) const {
  // An owner-drawn panel may show anything its handler likes: it is drawn again on every rebuild asked for.
  if (OnDrawPanel)
    for (int i = 0; i < Panels()->Count(); ++i)
      if (Panels()->Items(i)->Style() == forms::TStatusPanelStyle::psOwnerDraw) return false;
  return Current() == FBuilt && FBuiltOver.Same(Background, BoundsRect());
}

void TsStatusBar::PaintPanels() {
  if (IsSimple()) {
    PaintPanel(nullptr, SimpleText(), SkinnedPanelRect(0));
    return;
  }
  for (int i = 0; i < Panels()->Count(); ++i) {
    TRect r = SkinnedPanelRect(i);
    win::InflateRect(&r, -1, -1);
    PaintPanel(Panels()->Items(i), u"", r);
  }
}

void TsStatusBar::PaintPanel(TStatusPanel* Panel, const String& Text, const TRect& R) {
  TacSkinData* sd = FCommonData->CommonSkinData();
  const int index = FCommonData->SkinIndex;
  if (!IsValidSection(sd, index)) return;
  TBitmap* cache = FCommonData->FCacheBmp;
  const int mask = sd->MaskIndex(index, u"STATUSPANELMASK");
  if (IsValidImage(sd, mask)) {
    const TRect d = Panel ? R : TRect{0, 0, Width(), Height()};
    PaintSkinImage(cache, d, acEmptyCacheInfo, true, 1, sd->ma[mask]);
  } else if (Panel && Panel->Index() < Panels()->Count() - 1 && Panel->Bevel() != forms::TStatusPanelBevel::pbNone) {
    const int div = StandardSection(FCommonData->SkinManager(), TacSection::ssDivider);
    const int divMask = IsValidSection(sd, div) ? sd->MaskIndex(div, u"BORDERSMASK") : -1;
    if (IsValidImage(sd, divMask)) {
      const TsMaskData& m = sd->ma[divMask];
      const int bw = std::max(2, m.WL + m.WR);
      const int bh = Height() - 2;
      if (bh > 0) {
        TBitmap* bmp = NewBitmap32(bw, bh);
        const TPoint at{R.right - bw / 2 - 1, 1};
        PaintSection(div, BitmapToCacheInfo(cache, 0, 0), -1, -1, sd, bmp, at, TRect{0, 0, bw, bh}, 1);
        win::BitBlt(cache->Canvas()->Handle(), at.x, at.y, bw, bh, bmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
        bmp->Free();
      }
    }
  }
  if (Panel && Panel->Style() == forms::TStatusPanelStyle::psOwnerDraw && OnDrawPanel) {
    win::HDC dc = cache->Canvas()->Handle();
    const int saved = win::SaveDC(dc);
    Canvas()->Lock();
    Canvas()->SetHandle(dc);
    OnDrawPanel(this, Panel, R);
    Canvas()->SetHandle(nullptr);
    Canvas()->Unlock();
    win::RestoreDC(dc, saved);
    return;
  }
  TRect tr = R;
  win::InflateRect(&tr, -1, -1);
  tr.bottom -= 1;
  tr.left += 2;
  tr.right -= 4;
  const auto alignment = Panel ? Panel->Alignment() : forms::TAlignment::taLeftJustify;
  WriteText(Panel ? Panel->Text() : Text, tr, GetDrawTextFlags(this, alignment) | win::DT_END_ELLIPSIS);
}

void TsStatusBar::WriteText(const String& Text, TRect R, win::UINT Flags) {
  // The reading order came with the caller's flags; right-to-left text goes to the right end.
  Flags |= win::DT_SINGLELINE | win::DT_VCENTER;
  if (BiDiMode() != forms::TBiDiMode::bdLeftToRight) Flags |= win::DT_RTLREADING | win::DT_RIGHT;
  TCanvas* c = FCommonData->FCacheBmp->Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  WriteControlText(c, Text, true, true, FCommonData->SkinManager(), GetCtrlState(FCommonData), FCommonData, Flags, R);
}

void TsStatusBar::PaintGrip() {
  TacSkinData* sd = FCommonData->CommonSkinData();
  if (!FCommonData->SkinManager() || !sd || !IsValidImage(sd, sd->GripRightBottom)) return;
  const TsMaskData& m = sd->ma[sd->GripRightBottom];
  TBitmap* cache = FCommonData->FCacheBmp;
  const TPoint at{Width() - m.Width - BorderWidth(), Height() - m.Height - BorderWidth()};
  PaintSkinGlyph(cache, at, 0, BitmapToCacheInfo(cache, 0, 0), m, 1);
}

void TsStatusBar::CopyCache(win::HDC DC) {
  // The cache holds the whole window; the client area starts inside the border.
  const int b = BorderWidth();
  CopyCacheExcludingChildren(this, FCommonData, TRect{b, b, Width(), Height()}, TRect{0, 0, Width(), Height()}, DC,
                             true);
  PaintGraphicChildren(DC, this, false, TPoint{0, 0});
}

void TsStatusBar::CopyBorder(win::HDC DC) {
  const int b = BorderWidth();
  if (b > 0 && FCommonData->FCacheBmp)
    CopyBorderStrips(DC, 0, 0, Width(), Height(), FCommonData->FCacheBmp->Canvas()->Handle(), 0, 0, b, b, b, b);
}

void TsStatusBar::PaintHandler(win::HDC DC) {
  win::PAINTSTRUCT ps{};
  if (DC)
    win::BeginPaint(Handle(), &ps);
  else
    FCommonData->BeginOwnPaint(Handle(), ps);
  const bool eraseOwed = FCommonData->TakeDeferredErase();
  win::HDC dc = DC ? DC : win::GetDC(Handle());
  const int saved = win::SaveDC(dc);
  if (!CheckUpdating(FCommonData)) {
    PrepareCache();
    CopyCache(dc);
    RefreshChildControls(this);
    FCommonData->SetBGChanged(false);
  } else if (eraseOwed) {
    CopyCache(ps.hdc);
  }
  win::RestoreDC(dc, saved);
  if (!DC) win::ReleaseDC(Handle(), dc);
  win::EndPaint(Handle(), &ps);
}

void TsStatusBar::PaintWindow(win::HDC DC) {
  forms::TStatusBar::PaintWindow(DC);
  if (FCommonData && FCommonData->Skinned()) PaintHandler(DC);
}

void TsStatusBar::WndProc(forms::TMessage& Message) {
  if (!FCommonData) {
    forms::TStatusBar::WndProc(Message);
    return;
  }
  TsSkinManager* manager = FCommonData->SkinManager();
  if (Message.Msg == SM_ALPHACMD) {
    const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == manager;
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
        if (own) HandleSkinCommand(Message, FCommonData);
        BroadcastToChildControls(this, Message);
        return;
      case skcSkinRemoved:
        if (own) {
          win::SetBkMode(Canvas()->Handle(), win::OPAQUE);
          HandleSkinCommand(Message, FCommonData);
          if (HandleAllocated()) RecreateWnd();
          BroadcastToChildControls(this, Message);
        }
        return;
      case skcSkinApplied:
        if (own) {
          HandleSkinCommand(Message, FCommonData);
          if (HandleAllocated() && !(ComponentState() & rtl::csLoading) && Visible()) {
            win::RedrawWindow(Handle(), nullptr, nullptr, win::rdwRedrawAll);
            BroadcastToChildControls(this, Message);
          }
        } else {
          BroadcastToChildControls(this, Message);
        }
        return;
      case skcIsSkinned: Message.Result = 1; return;
      case skcGetDefaultSection:
        Message.Result = manager ? StandardSection(manager, TacSection::ssStatusBar) + 1 : 0;
        return;
      default:
        if (HandleSkinCommand(Message, FCommonData)) return;
    }
  }
  if (!ControlIsReady(this) || !FCommonData->Skinned()) {
    forms::TStatusBar::WndProc(Message);
    return;
  }
  auto capturing = [] { return WindowAnimationActive; };
  switch (Message.Msg) {
    case win::WM_MOVE: {
      TacSkinData* sd = FCommonData->CommonSkinData();
      if (IsValidSection(sd, FCommonData->SkinIndex)) {
        const TsGeneralData& g = sd->gd[FCommonData->SkinIndex];
        if (g.Props[0].Transparency > 0 || g.Props[1].Transparency > 0) FCommonData->SetBGChanged(true);
      }
      break;
    }
    case win::WM_PAINT:
      if (!capturing()) {
        SetControlState(ControlState() + forms::TControlState{TControlStateFlag::csCustomPaint});
        PaintHandler(reinterpret_cast<win::HDC>(Message.WParam));
        SetControlState(ControlState() - forms::TControlState{TControlStateFlag::csCustomPaint});
      }
      return;
    case win::WM_ERASEBKGND:
      if (!FCommonData->Updating() && !FCommonData->BGChanged && !FCommonData->EraseDeferred())
        CopyCache(reinterpret_cast<win::HDC>(Message.WParam));
      Message.Result = 1;
      return;
    case win::WM_NCPAINT:
      if (Visible() && !capturing() && !FCommonData->Updating()) {
        PrepareCache();
        if (BorderWidth() > 0) {
          win::HDC dc = win::GetWindowDC(Handle());
          CopyBorder(dc);
          win::ReleaseDC(Handle(), dc);
        }
      }
      return;
    case win::WM_PRINT:
      if (Visible() && !CheckUpdating(FCommonData, true)) {
        const auto dc = reinterpret_cast<win::HDC>(Message.WParam);
        PrepareCache();
        CopyBorder(dc);
        // The client area is painted as on the screen, inside the border.
        const int saved = win::SaveDC(dc);
        win::OffsetWindowOrgEx(dc, -BorderWidth(), -BorderWidth(), nullptr);
        win::IntersectClipRect(dc, 0, 0, ClientWidth(), ClientHeight());
        PaintHandler(dc);
        win::RestoreDC(dc, saved);
      }
      return;
  }
  if (HandleCommonMessage(Message, FCommonData)) return;
  forms::TStatusBar::WndProc(Message);
  switch (Message.Msg) {
    case win::WM_SIZE:
      // The border strips come from the cache of the new size.
      if (Visible() && BorderWidth() > 0) Perform(win::WM_NCPAINT, 0, 0);
      break;
    case SB_SETTEXTA:
    case SB_SIMPLE:
    case SB_GETRECT:
    case SB_SETTEXTW: FCommonData->SetBGChanged(true); break;
  }
}

}  // namespace skin
