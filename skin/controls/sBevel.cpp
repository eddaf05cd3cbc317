#include "skin/controls/sBevel.h"

#include "platform/gdi/gdi.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sConst.h"

namespace skin {

using forms::TBevelShape;
using forms::TBevelStyle;

namespace {
constexpr int kLine = 3;  // width of the strip a line or frame shows
}

TsBevel::TsBevel(rtl::TComponent* AOwner) : forms::TBevel(AOwner), FCommonData(new TsCommonData(this, true)) {
  FCommonData->COC = COC_TsBevel;
  StoredBevel = Style();
  StoredShape = Shape();
}

TsBevel::~TsBevel() {
  delete FCommonData;
  FCommonData = nullptr;
}

void TsBevel::AfterConstruction() {
  forms::TBevel::AfterConstruction();
  CheckSkinSection();
  FCommonData->Loaded(true);
}

void TsBevel::Loaded() {
  forms::TBevel::Loaded();
  CheckSkinSection();
  FCommonData->Loaded(true);
}

void TsBevel::CheckSkinSection() {
  if (!FCommonData) return;
  if (Shape() == TBevelShape::bsFrame)
    FCommonData->SetSkinSection(u"GROUPBOX");
  else
    FCommonData->SetSkinSection(Style() == TBevelStyle::bsLowered ? u"PANEL_LOW" : u"PANEL");
}

void TsBevel::Invalidate() {
  if (FCommonData) {
    if (Style() != StoredBevel) {
      StoredBevel = Style();
      CheckSkinSection();
      FCommonData->SetBGChanged(true);
    }
    if (Shape() != StoredShape) {
      StoredShape = Shape();
      CheckSkinSection();
      FCommonData->SetBGChanged(true);
    }
  }
  forms::TBevel::Invalidate();
}

void TsBevel::Paint() {
  if (!FCommonData || !FCommonData->Skinned()) {
    forms::TBevel::Paint();
    return;
  }
  if (Shape() == TBevelShape::bsSpacer) {
    forms::TBevel::Paint();
    return;
  }
  const int w = Width(), h = Height();
  if (FCommonData->BGChanged) {
    PrepareCacheBitmap(FCommonData);
    TacBackgroundQuery q;
    q.X = Left();
    q.Y = Top();
    q.R = {0, 0, w, h};
    if (Parent()) QueryControlBackground(q, Parent(), false);
    PaintSection(FCommonData->SkinIndex, BackgroundQueryToCacheInfo(q), -1, -1, FCommonData->CommonSkinData(),
                 FCommonData->FCacheBmp, TPoint{Left(), Top()}, TRect{0, 0, w, h}, 0);
    FCommonData->SetBGChanged(false);
  }
  win::HDC dst = Canvas()->Handle();
  win::HDC src = FCommonData->FCacheBmp->Canvas()->Handle();
  auto copy = [&](int x, int y, int cx, int cy) {
    if (cx > 0 && cy > 0) win::BitBlt(dst, x, y, cx, cy, src, x, y, win::SRCCOPY);
  };
  switch (Shape()) {
    case TBevelShape::bsTopLine: copy(kLine, 0, w - 2 * kLine, kLine); break;
    case TBevelShape::bsBottomLine: copy(kLine, h - kLine, w - 2 * kLine, kLine); break;
    case TBevelShape::bsLeftLine: copy(0, kLine, kLine, h - 2 * kLine); break;
    case TBevelShape::bsRightLine: copy(w - kLine, kLine, kLine, h - 2 * kLine); break;
    default: CopyBorderStrips(dst, 0, 0, w, h, src, 0, 0, kLine, kLine, kLine, kLine); break;
  }
}

void TsBevel::WndProc(forms::TMessage& Message) {
  if (!FCommonData) {
    forms::TBevel::WndProc(Message);
    return;
  }
  if (Message.Msg == SM_ALPHACMD) {
    const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == FCommonData->SkinManager();
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
        if (own) {
          HandleSkinCommand(Message, FCommonData);
          return;
        }
        break;
      case skcSkinRemoved:
        if (own && !(ComponentState() & rtl::csDestroying)) {
          HandleSkinCommand(Message, FCommonData);
          if (Visible()) Repaint();
        }
        break;
      case skcSkinApplied:
        if (own) {
          HandleSkinCommand(Message, FCommonData);
          if (Visible()) Repaint();
          return;
        }
        break;
      case skcIsSkinned: Message.Result = 1; return;
      case skcInvalidate:
        FCommonData->SetUpdating(false);
        FCommonData->SetBGChanged(true);
        Repaint();
        return;
      case skcGetApplication: Message.Result = reinterpret_cast<win::LRESULT>(forms::Application); return;
    }
  }
  if (ControlIsReady(this) && FCommonData->Skinned()) {
    switch (Message.Msg) {
      case win::WM_SIZE:
      case win::WM_WINDOWPOSCHANGED:
        if (Visible()) FCommonData->SetBGChanged(true);
        break;
      case win::WM_ERASEBKGND: return;
    }
    if (Message.Msg == SM_ALPHACMD ? HandleSkinCommand(Message, FCommonData)
                                   : HandleCommonMessage(Message, FCommonData))
      return;
  }
  forms::TBevel::WndProc(Message);
}

}  // namespace skin
