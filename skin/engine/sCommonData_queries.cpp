// The questions between a control and its parent: the background under a child (image, colour or drawn at once),
// the background colour, and the section that paints the area under a child; and the outer effects a parent asks
// its children to paint into its image.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace detail {
bool ControlIsReady(forms::TControl* c);
TColor BGColorAnswer(TsCommonData* d);
}  // namespace detail

namespace {

bool CacheEmpty(const TsCommonData* d) { return d->FCacheBmp->Width() == 0 || d->FCacheBmp->Height() == 0; }

TColor RGBOf(TColor c) { return static_cast<TColor>(forms::ColorToRGB(c)); }

// Tells the owner to rebuild its cache.
void PrepareCache(TsCommonData* d) {
  if (d->FOwnerControl) d->FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcPrepareCache), 0);
}

const TsGeneralData* SectionOf(TsSkinManager* m, int SkinIndex) {
  if (!m || !m->IsActive() || SkinIndex < 0) return nullptr;
  TacSkinData* sd = m->CommonSkinData(96);
  if (!sd || SkinIndex >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<size_t>(SkinIndex)];
}

}  // namespace

// ---- Background image --------------------------------------------------------------------------------------------
void MoveBackgroundAnswer(TacBackgroundQuery& Query, int X, int Y) {
  Query.X += X;
  if (Query.X != 0) Query.FillRect.left = std::max(0, Query.FillRect.left - Query.X);
  Query.Y += Y;
  if (Query.Y != 0) Query.FillRect.top = std::max(0, Query.FillRect.top - Query.Y);
}

void FillBackgroundInfo(TsCommonData* Data, TacBackgroundQuery& Query, int State, win::HWND Wnd) {
  TsCommonData* d = Data;
  if (Query.DrawNow) {
    if (d->BGChanged && d->FOwnerControl) PrepareCache(d);
    if (!d->BGChanged && d->FCacheBmp)
      win::BitBlt(Query.DrawDC, Query.R.left, Query.R.top, Query.R.right - Query.R.left, Query.R.bottom - Query.R.top,
                  d->FCacheBmp->Canvas()->Handle(), Query.X, Query.Y, win::SRCCOPY);
    Query.AnswerType = 2;
    return;
  }
  Query.Bmp = nullptr;
  if (!d->Skinned() || d->FCustomColor) {
    Query.AnswerType = 1;
    if (TacSkinnedFormProvider* p = d->OwnerProvider(); p && p->Form())
      Query.Color = RGBOf(p->Form()->Color());
    else if (d->FOwnerControl)
      Query.Color = RGBOf(d->FOwnerControl->Color());
    return;
  }
  TacSkinData* sd = d->CommonSkinData();
  const TsGeneralData& g = sd->gd[static_cast<size_t>(d->SkinIndex)];
  const int st = std::clamp(std::min(State, g.States - 1), 0, 2);
  const TsGenState& s = g.Props[static_cast<size_t>(st)];
  const int T = s.Transparency;

  if (T > 0 && T < 100) {
    if (!d->FCacheBmp) {
      Query.AnswerType = 1;
      Query.Color = 0xFF00FF;
      return;
    }
    if (CacheEmpty(d)) {
      if (d->BGChanged && d->FOwnerControl) PrepareCache(d);
      if (CacheEmpty(d)) {
        d->SetUpdating(true);
        Query.AnswerType = 3;
        return;
      }
    }
    Query.AnswerType = 2;
    Query.Bmp = d->FCacheBmp;
    Query.X = Query.Y = 0;
    return;
  }

  if (T >= 100) {
    if (!d->FCacheBmp) {
      // The owner: the control, or the form of a provider.
      forms::TControl* owner = d->FOwnerControl;
      if (TacSkinnedFormProvider* p = d->OwnerProvider(); p && p->Form()) owner = p->Form();
      if (forms::TWinControl* parent = owner ? owner->Parent() : nullptr) {
        QueryControlBackground(Query, parent, false);
        // A solid parent's colour answer may carry its border image too: it is placed like a bitmap answer.
        if (Query.Bmp) {
          Query.X += owner->Left();
          Query.Y += owner->Top();
          Query.FillRect.left -= owner->Left();
          Query.FillRect.top -= owner->Top();
        }
      } else if (Wnd) {
        const win::HWND pw = win::GetParent(Wnd);
        QueryWindowBackground(Query, pw, false);
        if (Query.AnswerType == 2) {
          win::RECT r{};
          win::GetWindowRect(Wnd, &r);
          win::POINT p{r.left, r.top};
          win::ScreenToClient(pw, &p);
          Query.X += p.x;
          Query.Y += p.y;
        }
      } else {
        Query.AnswerType = 1;
        TsSkinManager* def = DefaultManager();
        Query.Color = def ? def->GetGlobalColor() : RGBOf(forms::clBtnFace);
      }
      return;
    }
    if (d->FOwnerControl && d->BGChanged) PrepareCache(d);
    Query.X = Query.Y = 0;
    if (d->BGChanged) {
      Query.AnswerType = 1;
      Query.Color = GetStateBgColor(d, 0);
    } else {
      Query.AnswerType = 2;
      Query.Bmp = d->FCacheBmp;
    }
    return;
  }

  // Opaque.
  const bool noCorners = g.ImgTL < 0 && g.ImgTR < 0 && g.ImgBL < 0 && g.ImgBR < 0;
  if (s.ImagePercent < 1 && s.GradientPercent < 1 && noCorners && !OuterEffectsAllowed(d)) {
    Query.AnswerType = 1;
    Query.Color = GetStateBgColor(d, State);
    const int b = g.BorderIndex;
    if (b >= 0 && b < static_cast<int>(sd->ma.size()) && (sd->ma[static_cast<size_t>(b)].DrawMode & 2) == 0 &&
        sd->ma[static_cast<size_t>(b)].ImageCount > 0) {
      const TsMaskData& md = sd->ma[static_cast<size_t>(b)];
      Query.FillRect = TRect{md.WL, md.WT, md.WR, md.WB};
      Query.Bmp = d->FCacheBmp;
      Query.X = Query.Y = 0;
    }
    return;
  }
  TsSkinManager* m = d->SkinManager();
  Query.Color = m ? m->GetGlobalColor() : RGBOf(forms::clBtnFace);
  const bool sizeDiffers =
      d->FCacheBmp && d->FOwnerControl &&
      (d->FCacheBmp->Width() != d->FOwnerControl->Width() || d->FCacheBmp->Height() != d->FOwnerControl->Height());
  if (d->BGChanged || !d->FCacheBmp || CacheEmpty(d) || sizeDiffers) {
    TacSkinnedFormProvider* p = d->OwnerProvider();
    if (!(p && (p->FormState() & 0x80) != 0 && d->FCacheBmp && !CacheEmpty(d))) {
      d->SetBGChanged(true);
      if (d->FCacheBmp) d->FCacheBmp->SetSize(0, 0);
      if (d->FOwnerControl)
        SendSkinCommandToControl(d->FOwnerControl, skcPrepareCache, 0);
      else if (p && p->Form())
        SendSkinCommandToControl(p->Form(), skcPrepareCache, 0);
    }
    if (!d->FCacheBmp || CacheEmpty(d)) {
      Query.AnswerType = 3;
      return;
    }
  }
  Query.AnswerType = 2;
  TBitmap* animated = CommonDataServices().AnimationImage ? CommonDataServices().AnimationImage(d) : nullptr;
  Query.Bmp = animated ? animated : d->FCacheBmp;
  Query.X = Query.Y = 0;
}

void QueryParentBackground(TsCommonData* Data, TCacheInfo& CacheInfo) {
  forms::TControl* owner = Data ? Data->FOwnerControl : nullptr;
  auto* w = dynamic_cast<forms::TWinControl*>(owner);
  const bool canAsk = owner && Data->Skinned() && (owner->Parent() || (w && w->ParentWindow()));
  if (!canAsk) {
    CacheInfo.X = CacheInfo.Y = 0;
    CacheInfo.FillColor = GetStateBgColor(Data, 0);
    CacheInfo.Ready = false;
    return;
  }
  TacBackgroundQuery q;
  q.DrawNow = false;
  q.DrawDC = nullptr;
  q.AnswerType = 0;
  if (owner->Parent())
    QueryControlBackground(q, owner->Parent(), false);
  else
    QueryWindowBackground(q, w->ParentWindow(), false);
  if (q.AnswerType == 3) {
    CacheInfo.FillColor = 0xFF00FF;
    CacheInfo.Ready = false;
    return;
  }
  CacheInfo = BackgroundQueryToCacheInfo(q);
}

void QueryWndParentBackground(win::HWND Wnd, TCacheInfo& CacheInfo) {
  const win::HWND parent = Wnd ? win::GetParent(Wnd) : nullptr;
  if (!parent) {
    CacheInfo = acEmptyCacheInfo;
    return;
  }
  TacBackgroundQuery q;
  QueryWindowBackground(q, parent, false);
  CacheInfo = BackgroundQueryToCacheInfo(q);
}

// ---- Background colour --------------------------------------------------------------------------------------------
TColor detail::BGColorAnswer(TsCommonData* d) {
  forms::TControl* owner = d->FOwnerControl;
  if (!d->Skinned()) return RGBOf(owner->Color());
  const TsGenState& s = d->CommonSkinData()->gd[static_cast<size_t>(d->SkinIndex)].Props[0];
  if (s.Transparency == 0) return s.Color;
  TColor parent;
  if (forms::TWinControl* p = owner->Parent()) {
    if (p->HandleAllocated() && WndIsSkinned(p->Handle()))
      parent = static_cast<TColor>(SendMessageDirect(p->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcGetBGColor), 0));
    else if (s.Transparency >= 100)
      return p->Color();
    else
      parent = RGBOf(p->Color());
  } else {
    parent = RGBOf(owner->Color());
  }
  if (s.Transparency >= 100) return parent;
  return static_cast<TColor>(MixColorsWeighted(static_cast<std::uint32_t>(parent), static_cast<std::uint32_t>(s.Color),
                                               static_cast<std::uint8_t>(s.Transparency * 255 / 100)));
}

TColor GetControlBgColor(forms::TControl* Control) {
  if (!Control) return 0xFF00FF;
  if (ControlIsSkinned(Control, false))
    return RGBOf(static_cast<TColor>(SendSkinCommandToControl(Control, skcGetBGColor, 0xFF00FF)));
  return RGBOf(Control->Color());
}

TColor GetWndBgColor(win::HWND Wnd) {
  if (!Wnd) return 0xFF00FF;
  return RGBOf(static_cast<TColor>(SendMessageDirect(Wnd, SM_ALPHACMD, AlphaCmdWParam(skcGetBGColor), 0)));
}

// ---- Section under a control ----------------------------------------------------------------------------------------
int ForwardBGSectionQuery(forms::TControl* Parent, TacBGSectionQuery& Query) {
  if (!Parent) return 0;
  if (Parent->Parent()) win::OffsetRect(&Query.R, Parent->Left(), Parent->Top());
  win::LRESULT answer;
  auto* w = dynamic_cast<forms::TWinControl*>(Parent);
  const auto lp = reinterpret_cast<win::LPARAM>(&Query);
  if (w && w->HandleAllocated())
    answer = SendMessageDirect(w->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcGetBGSection), lp);
  else
    answer = Parent->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBGSection), lp);
  if ((Parent->ComponentState() & rtl::csDesigning) || (answer != -1 && answer != 0)) return static_cast<int>(answer);
  return Query.SkinIndex;
}

int SendBGSectionQuery(win::HWND Wnd, TacBGSectionQuery& Query) {
  return static_cast<int>(
      win::SendMessageW(Wnd, SM_ALPHACMD, AlphaCmdWParam(skcGetBGSection), reinterpret_cast<win::LPARAM>(&Query)));
}

int GetBGSectionIndex(forms::TControl* Control, int SkinIndex, TsSkinManager* Manager, int State) {
  const int s = std::min(State, 2);
  if (s > 0 && SkinIndex >= 0) {
    const TsGeneralData* g = SectionOf(Manager, SkinIndex);
    if (g && State < g->States && g->Props[static_cast<size_t>(s)].Transparency < 40) return SkinIndex;
  }
  if (!Control) return SkinIndex;
  TacBGSectionQuery q{State, 0, Control->BoundsRect(), Manager};
  const win::LRESULT r =
      Control->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBGSection), reinterpret_cast<win::LPARAM>(&q));
  if (r == -1) return SkinIndex;
  if (r == 0) return -1;
  return q.SkinIndex >= 0 ? q.SkinIndex : SkinIndex;
}

TColor GetSectionFontColor(forms::TControl* Control, int SkinIndex, TsSkinManager* Manager, int State,
                           TsCommonData* Data) {
  if (Data && Data->FCustomFont && Control) return Control->Font()->Color();
  const int s = std::min(State, 2);
  const TsGeneralData* g = SectionOf(Manager, SkinIndex);
  const bool opaque = g && State < g->States && g->Props[static_cast<size_t>(s)].Transparency <= 39;
  if (!opaque && Control) {
    TacBGSectionQuery q{s, SkinIndex, Control->BoundsRect(), Manager};
    const win::LRESULT r =
        Control->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBGSection), reinterpret_cast<win::LPARAM>(&q));
    if (r == 0) return Control->Parent() ? Control->Parent()->Font()->Color() : Control->Font()->Color();
    if (r != -1 && q.SkinIndex >= 0) SkinIndex = q.SkinIndex;
  }
  if (Manager && Manager->IsActive()) {
    g = SectionOf(Manager, SkinIndex);
    if (!g) return Manager->PaletteColor(TacPaletteColors::pcLabelText);
    return g->Props[static_cast<size_t>(std::clamp(std::min(g->States - 1, s), 0, 2))].FontColor.Color;
  }
  return Control ? Control->Font()->Color() : forms::clWindow;
}

TColor GetWndFontColor(win::HWND Wnd, int SkinIndex, TsSkinManager* Manager, int State) {
  const TsGeneralData* g = SectionOf(Manager, SkinIndex);
  const bool opaque = State > 0 && g && State < 3 && g->Props[static_cast<size_t>(State)].Transparency <= 39;
  if (!opaque) {
    TacBGSectionQuery q{State, SkinIndex, TRect{}, Manager};
    const win::LRESULT r =
        SendMessageDirect(Wnd, SM_ALPHACMD, AlphaCmdWParam(skcGetBGSection), reinterpret_cast<win::LPARAM>(&q));
    if (r == 0) return forms::clBtnText;
    if (r != -1 && q.SkinIndex >= 0) SkinIndex = q.SkinIndex;
  }
  if (!Manager || !Manager->IsActive()) return forms::clBtnText;
  g = SectionOf(Manager, SkinIndex);
  if (!g) return Manager->PaletteColor(TacPaletteColors::pcLabelText);
  return g->Props[static_cast<size_t>(std::clamp(std::min(State, g->States - 1), 0, 2))].FontColor.Color;
}

// ---- Outer effects ------------------------------------------------------------------------------------------------
void TacOuterEffects::SetVisibility(TacOuterVisibility Value) {
  if (FVisibility == Value) return;
  FVisibility = Value;
  forms::TControl* c = FOwner ? FOwner->FOwnerControl : nullptr;
  if (!c || !(c->ComponentState() & rtl::csLoading)) Invalidate();
}

void TacOuterEffects::Invalidate() {
  forms::TControl* c = FOwner ? FOwner->FOwnerControl : nullptr;
  forms::TWinControl* p = c ? c->Parent() : nullptr;
  if (!p || !p->HandleAllocated() || (p->ComponentState() & (rtl::csLoading | rtl::csDestroying))) return;
  SendSkinCommand(p->Handle(), skcInvalidate, 0);
  FOwner->Invalidate(false);
}

void TsCommonData::PaintOuterEffects(forms::TWinControl* OwnerCtrl, const TPoint& Offset) {
  TsSkinManager* m = SkinManager();
  if (!OwnerCtrl || !Skinned() || !m || !m->Effects()->AllowOuterEffects()) return;
  TacBackgroundQuery q;
  q.Bmp = FCacheBmp;
  q.X = Offset.x;
  q.Y = Offset.y;
  q.AnswerType = 2;
  for (int i = 0; i < OwnerCtrl->ControlCount(); ++i) {
    forms::TControl* c = OwnerCtrl->Controls(i);
    if (detail::ControlIsReady(c) && c->Visible())
      c->Perform(SM_ALPHACMD, AlphaCmdWParam(skcPaintOuterEffect), reinterpret_cast<win::LPARAM>(&q));
  }
}

void PaintOuterEffect(TsCommonData* Data, const TacBackgroundQuery* Query) {
  if (!Data || !Query || !Data->Skinned() || !Data->FOuterEffects ||
      Data->FOuterEffects->Visibility() == TacOuterVisibility::ovNone)
    return;
  TacSkinData* sd = Data->CommonSkinData();
  const TsGeneralData& g = sd->gd[static_cast<size_t>(Data->SkinIndex)];
  if (g.OuterMode < 1) return;
  int mask = g.OuterMask, opacity = g.OuterOpacity;
  TRect off = g.OuterOffset;
  if (g.OuterMask < 0 && (g.OuterMode == 1 || g.OuterMode == 2)) {
    if (g.OuterMode > static_cast<int>(sd->oe.size())) return;
    const TacOutEffData& e = sd->oe[static_cast<size_t>(g.OuterMode - 1)];
    if (e.Source == 0 || e.Mask < 0) return;
    mask = e.Mask;
    opacity = e.Opacity;
    off = TRect{e.OffsetL, e.OffsetT, e.OffsetR, e.OffsetB};
  }
  if (!Query->Bmp || !Data->FOwnerControl) return;
  TRect r{};
  Data->FOwnerControl->Perform(SM_ALPHACMD, AlphaCmdWParam(skcGetBounds), reinterpret_cast<win::LPARAM>(&r));
  win::OffsetRect(&r, Query->X, Query->Y);
  r.left -= off.left;
  r.top -= off.top;
  r.right += off.right;
  r.bottom += off.bottom;
  const int w = std::max(0, r.right - r.left), h = std::max(0, r.bottom - r.top);
  if (!Data->FOuterCache) Data->FOuterCache = NewBitmap32(w, h);
  Data->FOuterCache->SetSize(w, h);
  win::BitBlt(Data->FOuterCache->Canvas()->Handle(), 0, 0, w, h, Query->Bmp->Canvas()->Handle(), r.left, r.top,
              win::SRCCOPY);
  if (mask >= 0 && mask < static_cast<int>(sd->ma.size()))  // the first image of the table is one too
    PaintSkinImageBlended(Query->Bmp, r, acEmptyCacheInfo, static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)), off,
                          0, sd->ma[static_cast<size_t>(mask)]);
}

}  // namespace skin
