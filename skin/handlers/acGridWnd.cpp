#include "skin/handlers/acGridWnd.h"

#include <algorithm>
#include <initializer_list>

#include "platform/forms/typinfo.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TMessage;
using namespace win;

namespace {

constexpr UINT kSetRedrawOff = 0, kSetRedrawOn = 1;
constexpr TColor clHighlightDefault = static_cast<TColor>(0xFF00000D);
constexpr TColor clHighlightTextDefault = static_cast<TColor>(0xFF00000E);

// The object reached from Obj through the object properties named in Path; nil when any step is missing.
rtl::TObject* ObjectAt(rtl::TObject* Obj, std::initializer_list<const char16_t*> Path) {
  for (const char16_t* name : Path) {
    if (!Obj || !HasPublishedProp(Obj, name)) return nullptr;
    Obj = GetObjectPropByName(Obj, name);
  }
  return Obj;
}

bool Has(rtl::TObject* Obj, const char16_t* Name) { return Obj && HasPublishedProp(Obj, Name); }

// Colour property Name of Obj read as RGB into Field; nothing when Obj does not publish it.
void SaveColor(rtl::TObject* Obj, const char16_t* Name, TColor& Field) {
  if (Has(Obj, Name)) Field = static_cast<TColor>(forms::ColorToRGB(static_cast<TColor>(GetOrdPropByName(Obj, Name))));
}
void SaveOrd(rtl::TObject* Obj, const char16_t* Name, int& Field) {
  if (Has(Obj, Name)) Field = static_cast<int>(GetOrdPropByName(Obj, Name));
}
void Put(rtl::TObject* Obj, const char16_t* Name, std::int64_t Value) {
  if (Has(Obj, Name)) SetOrdPropByName(Obj, Name, Value);
}
// A gradient colour kept as clNone comes back as the button face.
TColor GradientBack(TColor c) { return c == forms::clNone ? forms::clBtnFace : c; }

TColor Mix(TColor A, TColor B, int W) {
  return static_cast<TColor>(
      MixColorsWeighted(forms::ColorToRGB(A), forms::ColorToRGB(B), static_cast<std::uint8_t>(W)));
}

TColor Pal(TsSkinManager* m, TacPaletteColors c) { return m->PaletteColor(c); }

// State 0 of the skin's global-info section.
TColor GlobalInfoColor(TsSkinManager* m, TacSkinData* sd) {
  const int i = m->SkinCommonInfo.IndexGlobalInfo;
  return IsValidSection(sd, i) ? sd->gd[static_cast<size_t>(i)].Props[0].Color : m->GetGlobalColor();
}
TColor SectionFontColor(TsCommonData* d) {
  TacSkinData* sd = d->CommonSkinData();
  return IsValidSection(sd, d->SkinIndex) ? sd->gd[static_cast<size_t>(d->SkinIndex)].Props[0].FontColor.Color
                                          : forms::clWindowText;
}

bool OwnerGone(TsCommonData* d) {
  forms::TControl* o = d ? d->FOwnerControl : nullptr;
  return !o || (o->ComponentState() & rtl::csDestroying);
}

// The bar's SCROLLINFO gets its tracking position as position, without a redraw.
void TrackPosToPos(HWND Wnd, int Bar) {
  SCROLLINFO si{};
  si.cbSize = sizeof(SCROLLINFO);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  GetScrollInfo(Wnd, Bar, &si);
  si.nPos = si.nTrackPos;
  SetScrollInfo(Wnd, Bar, &si, FALSE);
}

int BarThickness(TacScrollBar* Bar) { return Bar && Bar->fScrollVisible ? GetScrollBarSize(Bar, true) : 0; }

}  // namespace

// ---- TacGridWnd --------------------------------------------------------------------------------------------------
void TacGridWnd::SaveStdParams() {
  TacEditWnd::SaveStdParams();
  forms::TControl* o = SkinData ? SkinData->FOwnerControl : nullptr;
  if (!o) return;
  SaveColor(o, u"FixedColor", FixedColor);
  if (rtl::TObject* f = ObjectAt(o, {u"TitleFont"})) SaveColor(f, u"Color", TitleFontColor);
  const bool look = Has(o, u"ControlLook");
  if (look) {
    if (rtl::TObject* f = ObjectAt(o, {u"FixedFont"})) SaveColor(f, u"Color", TitleFontColor);
    SaveColor(o, u"GridFixedLineColor", GridFixedLineColor);
    SaveColor(o, u"GridLineColor", GridLineColor);
    SaveColor(o, u"SelectionColor", SelectionColor);
    SaveColor(o, u"SelectionTextColor", SelectionTextColor);
  }
  if (rtl::TObject* cl = ObjectAt(o, {u"ControlLook"})) {
    SaveOrd(cl, u"FixedGradientFrom", FixedGradientFrom);
    SaveOrd(cl, u"FixedGradientTo", FixedGradientTo);
    SaveOrd(cl, u"FixedGradientMirrorFrom", FixedGradientMirrorFrom);
    SaveOrd(cl, u"FixedGradientMirrorTo", FixedGradientMirrorTo);
  }
  if (rtl::TObject* t = ObjectAt(o, {u"GridStyle", u"Title"})) {
    SaveOrd(t, u"StartColor", FixedGradientFrom);
    SaveOrd(t, u"EndColor", FixedGradientTo);
  }
  if (rtl::TObject* lc = ObjectAt(o, {u"LineColors"})) {
    SaveColor(lc, u"FixedColor", GridFixedLineColor);
    SaveColor(lc, u"DataColor", GridLineColor);
    SaveColor(lc, u"ShadowColor", ShadowColor);
  }
  SaveColor(o, u"FooterColor", FooterColor);
  SaveColor(o, u"FooterCellColor", FooterCellColor);
  SaveColor(o, u"TitleColor", TitleColor);
  SaveColor(o, u"IndicatorIconColor", IndColor);
}

void TacGridWnd::SetSkinParams() {
  TacEditWnd::SetSkinParams();
  forms::TControl* o = SkinData ? SkinData->FOwnerControl : nullptr;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!o || !m || !SkinData->Skinned()) return;
  TacSkinData* sd = SkinData->CommonSkinData();
  using P = TacPaletteColors;
  const TColor main = Pal(m, P::pcMainColor), label = Pal(m, P::pcLabelText);
  const TColor gradFrom = Mix(main, m->GetActiveEditColor(), 127);
  Put(o, u"FixedColor", main);
  if (rtl::TObject* f = ObjectAt(o, {u"TitleFont"})) Put(f, u"Color", label);
  if (Has(o, u"ControlLook")) {
    if (rtl::TObject* f = ObjectAt(o, {u"FixedFont"})) Put(f, u"Color", label);
    Put(o, u"GridFixedLineColor", Pal(m, P::pcBorder));
    Put(o, u"GridLineColor", Pal(m, P::pcGrid));
    Put(o, u"SelectionColor", m->GetHighLightColor(true));
    Put(o, u"SelectionTextColor", m->GetHighLightFontColor(true));
  }
  if (rtl::TObject* cl = ObjectAt(o, {u"ControlLook"})) {
    Put(cl, u"FixedGradientFrom", gradFrom);
    Put(cl, u"FixedGradientTo", main);
    Put(cl, u"FixedGradientMirrorFrom", Mix(main, 0, 243));
    Put(cl, u"FixedGradientMirrorTo", Mix(main, 0xFFFFFF, 230));
  }
  if (rtl::TObject* t = ObjectAt(o, {u"GridStyle", u"Title"})) {
    Put(t, u"StartColor", gradFrom);
    Put(t, u"EndColor", main);
  }
  if (rtl::TObject* lc = ObjectAt(o, {u"LineColors"})) {
    const TColor line = Mix(m->GetActiveEditColor(), m->GetActiveEditFontColor(), 205);
    Put(lc, u"FixedColor", Pal(m, P::pcBorder));
    Put(lc, u"DataColor", line);
    Put(lc, u"ShadowColor", line);
  }
  const TColor info = GlobalInfoColor(m, sd);
  Put(o, u"FooterColor", info);
  Put(o, u"FooterCellColor", info);
  Put(o, u"TitleColor", info);
  Put(o, u"IndicatorIconColor", SectionFontColor(SkinData));
}

void TacGridWnd::RestoreStdParams() {
  TacEditWnd::RestoreStdParams();
  if (!SkinData || OwnerGone(SkinData)) return;
  forms::TControl* o = SkinData->FOwnerControl;
  Put(o, u"FixedColor", FixedColor);
  if (rtl::TObject* f = ObjectAt(o, {u"TitleFont"})) Put(f, u"Color", TitleFontColor);
  if (Has(o, u"ControlLook")) {
    if (rtl::TObject* f = ObjectAt(o, {u"FixedFont"})) Put(f, u"Color", TitleFontColor);
    Put(o, u"GridFixedLineColor", GridFixedLineColor);
    Put(o, u"GridLineColor", GridLineColor);
    Put(o, u"SelectionColor", SelectionColor);
    Put(o, u"SelectionTextColor", SelectionTextColor);
  }
  if (rtl::TObject* cl = ObjectAt(o, {u"ControlLook"})) {
    Put(cl, u"FixedGradientFrom", GradientBack(FixedGradientFrom));
    Put(cl, u"FixedGradientTo", GradientBack(FixedGradientTo));
    Put(cl, u"FixedGradientMirrorFrom", GradientBack(FixedGradientMirrorFrom));
    Put(cl, u"FixedGradientMirrorTo", GradientBack(FixedGradientMirrorTo));
  }
  if (rtl::TObject* t = ObjectAt(o, {u"GridStyle", u"Title"})) {
    Put(t, u"StartColor", GradientBack(FixedGradientFrom));
    Put(t, u"EndColor", GradientBack(FixedGradientTo));
  }
  if (rtl::TObject* lc = ObjectAt(o, {u"LineColors"})) {
    Put(lc, u"FixedColor", GridFixedLineColor);
    Put(lc, u"DataColor", GridLineColor);
    // Deliberate: the shadow colour has its own saved value: the data line colour is not the grid's shadow
    // colour, and putting it there would leave the grid with a colour it never had.
    Put(lc, u"ShadowColor", ShadowColor);
  }
  Put(o, u"FooterColor", FooterColor);
  Put(o, u"FooterCellColor", FooterCellColor);
  Put(o, u"TitleColor", TitleColor);
  Put(o, u"IndicatorIconColor", IndColor);
}

void TacGridWnd::PrintGrid(TMessage& Message) {
  GetWindowAndParentRects(this);
  const int a = BarThickness(sBarVert);
  if (SkinData->BGChanged || !SkinData->FCacheBmp || SkinData->FCacheBmp->Width() == 0) {
    if (!ParamsChanged) SetSkinParams();
    PrepareCtrlCache(SkinData, CtrlHandle, false);
  }
  TBitmap* cache = SkinData->FCacheBmp;
  const HDC target = reinterpret_cast<HDC>(Message.WParam);
  if (!cache || !target) return;
  TBitmap* bmp = NewBitmap32(WndSize.cx + a, WndSize.cy);
  TCanvas* c = bmp->Canvas();
  c->Lock();
  const HDC dc = c->Handle();
  const int saved = SaveDC(dc);
  OffsetViewportOrgEx(dc, cxLeftEdge, cyTopEdge, nullptr);
  if (sBarHorz || sBarVert)
    IntersectClipRect(dc, 0, 0, cache->Width() - cxLeftEdge - cxRightEdge - a,
                      cache->Height() - cyTopEdge - cyBottomEdge - BarThickness(sBarHorz));
  LPARAM lp = Message.LParam;
  Message.Result = CallPrevWndProc(CtrlHandle, WM_PAINT, lp, reinterpret_cast<WPARAM>(dc));
  RestoreDC(dc, saved);
  CopyBorderStrips(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, cxLeftEdge, cyTopEdge,
                   cxRightEdge, cyBottomEdge);
  PaintScrollBars(CtrlHandle, -1, dc);
  c->Unlock();
  BitBlt(target, fLeftScrollbar ? a : 0, 0, bmp->Width(), bmp->Height(), dc, 0, 0, SRCCOPY);
  // The caller goes on in client coordinates.
  OffsetViewportOrgEx(target, cxLeftEdge, cyTopEdge, nullptr);
  bmp->Free();
}

void TacGridWnd::acWndProc(TMessage& Message) {
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (SkinData) {
        SkinData->SetUpdating(SkinData->Updating());
        Message.Result = 1;
        return;
      }
      break;
    case WM_VSCROLL:
      if (Has(owner, u"DataSource")) {
        const int code = LOWORD(Message.WParam);
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
          TrackPosToPos(CtrlHandle, SB_VERT);
        } else if (code == SB_ENDSCROLL && owner->ClassName() != u"TwwDBGrid") {
          SCROLLINFO si{};
          si.cbSize = sizeof(SCROLLINFO);
          si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
          GetScrollInfo(CtrlHandle, SB_VERT, &si);
          SendScrollMessage(CtrlHandle, WM_VSCROLL, SB_THUMBPOSITION, si.nTrackPos);
        }
      }
      break;
    case WM_LBUTTONUP:
      if (sBarVert && sBarVert->fScrollVisible) {
        TRect r{};
        VertBarRect(CtrlHandle, r);
        POINT p{};
        GetCursorPos(&p);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
          TMessage m{WM_LBUTTONUP, static_cast<WPARAM>(-1), Message.LParam, 0};
          LButtonUp(m);
          Message.Result = m.Result;
          return;
        }
      }
      break;
    case WM_PRINT:
      if (SkinData && SkinData->Skinned()) {
        PrintGrid(Message);
        return;
      }
      break;
    default: break;
  }
  TacEditWnd::acWndProc(Message);
  if (Destroyed || !SkinData) return;
  switch (Message.Msg) {
    case WM_PAINT: UpdateScrolls(true); break;
    case WM_WINDOWPOSCHANGED:
      if (IsWindowVisible(CtrlHandle)) ProcessMessage(WM_NCPAINT, 0, 0);
      break;
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcSkinRemoved && Message.LParam == reinterpret_cast<LPARAM>(SkinData->SkinManager()))
        if (auto* g = dynamic_cast<forms::TCustomGrid*>(owner)) {
          // The grid rebuilds its own bars.
          const forms::TScrollStyle old = g->ScrollBars();
          g->SetScrollBars(forms::TScrollStyle::ssNone);
          g->SetScrollBars(old);
        }
      break;
    default: break;
  }
}

// ---- TacGridEhWnd ------------------------------------------------------------------------------------------------
void TacGridEhWnd::SaveStdParams() {
  TacGridWnd::SaveStdParams();
  forms::TControl* o = SkinData ? SkinData->FOwnerControl : nullptr;
  if (!o) return;
  // Deliberate: visual styles are off on this platform, so the grid's own 3-D fixed cells stay untouched.
  SaveColor(o, u"EvenRowColor", EvenRowColor);
  SaveColor(o, u"OddRowColor", OddRowColor);
  if (EvenRowColor == forms::clNone) EvenRowColor = static_cast<TColor>(forms::ColorToRGB(forms::clWindow));
  if (OddRowColor == forms::clNone) OddRowColor = static_cast<TColor>(forms::ColorToRGB(forms::clWindow));
  if (rtl::TObject* g = ObjectAt(o, {u"GridLineParams"})) {
    SaveColor(g, u"BrightColor", BrightColor);
    SaveColor(g, u"DataHorzColor", DataHorzColor);
    SaveColor(g, u"DataVertColor", DataVertColor);
    SaveColor(g, u"DarkColor", DarkColor);
  }
  if (rtl::TObject* i = ObjectAt(o, {u"IndicatorParams"})) {
    SaveOrd(i, u"Color", IndColor);
    SaveOrd(i, u"HorzLines", IndHorzLines);
    SaveOrd(i, u"VertLines", IndVertLines);
    SaveOrd(i, u"FillStyle", InfFillStyle);
  }
  if (rtl::TObject* t = ObjectAt(o, {u"TitleParams"})) {
    SaveColor(t, u"Color", TitleColor);
    SaveColor(t, u"SecondColor", FixedGradientTo);
    SaveOrd(t, u"FillStyle", TitleFillStyle);
    SaveColor(t, u"VertLineColor", GridFixedLineColor);
  }
  if (rtl::TObject* d = ObjectAt(o, {u"DataGrouping"})) SaveColor(d, u"Color", DataGroupColor);
  if (rtl::TObject* r = ObjectAt(o, {u"RowCategories"})) {
    SaveColor(r, u"Color", CategoriesColor);
    if (rtl::TObject* f = ObjectAt(r, {u"Font"})) SaveColor(f, u"Color", CategoriesFontColor);
  }
  if (rtl::TObject* r = ObjectAt(o, {u"RowDetailPanel"})) SaveColor(r, u"Color", RowDetailColor);
}

void TacGridEhWnd::SetSkinParams() {
  TacGridWnd::SetSkinParams();
  forms::TControl* o = SkinData ? SkinData->FOwnerControl : nullptr;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!o || !m || !SkinData->Skinned()) return;
  using P = TacPaletteColors;
  const TColor main = Pal(m, P::pcMainColor);
  const TColor light = Mix(0xFFFFFF, main, 26);
  // Rows the application coloured alike stay alike.
  if (EvenRowColor != OddRowColor) {
    Put(o, u"EvenRowColor", Pal(m, P::pcEditBG_EvenRow));
    Put(o, u"OddRowColor", Pal(m, P::pcEditBG_OddRow));
  }
  if (rtl::TObject* g = ObjectAt(o, {u"GridLineParams"})) {
    Put(g, u"BrightColor", Mix(0xFFFFFF, m->GetActiveEditColor(), 51));
    Put(g, u"DataHorzColor", Pal(m, P::pcGrid));
    Put(g, u"DataVertColor", Pal(m, P::pcGrid));
    Put(g, u"DarkColor", Mix(0, m->GetGlobalColor(), 77));
  }
  if (rtl::TObject* i = ObjectAt(o, {u"IndicatorParams"})) {
    Put(i, u"Color", main);
    Put(i, u"HorzLines", 0);
    Put(i, u"VertLines", 0);
    Put(i, u"FillStyle", 2);
  }
  if (rtl::TObject* t = ObjectAt(o, {u"TitleParams"})) {
    Put(t, u"Color", main);
    Put(t, u"SecondColor", light);
    Put(t, u"FillStyle", 3);
    Put(t, u"VertLineColor", Pal(m, P::pcBorder));
  }
  if (rtl::TObject* d = ObjectAt(o, {u"DataGrouping"}); d && GetOrdPropByName(d, u"ParentColor") == 1)
    Put(d, u"Color", light);
  if (rtl::TObject* r = ObjectAt(o, {u"RowCategories"})) {
    Put(r, u"Color", light);
    if (rtl::TObject* f = ObjectAt(r, {u"Font"})) Put(f, u"Color", Pal(m, P::pcLabelText));
  }
  if (rtl::TObject* r = ObjectAt(o, {u"RowDetailPanel"})) Put(r, u"Color", main);
  AdaptChildControls(o);
}

void TacGridEhWnd::RestoreStdParams() {
  TacGridWnd::RestoreStdParams();
  if (!SkinData || OwnerGone(SkinData)) return;
  forms::TControl* o = SkinData->FOwnerControl;
  Put(o, u"EvenRowColor", EvenRowColor);
  Put(o, u"OddRowColor", OddRowColor);
  if (rtl::TObject* g = ObjectAt(o, {u"GridLineParams"})) {
    Put(g, u"BrightColor", BrightColor);
    Put(g, u"DataHorzColor", DataHorzColor);
    Put(g, u"DataVertColor", DataVertColor);
    Put(g, u"DarkColor", DarkColor);
  }
  if (rtl::TObject* i = ObjectAt(o, {u"IndicatorParams"})) {
    Put(i, u"Color", IndColor);
    Put(i, u"HorzLines", IndHorzLines);
    Put(i, u"VertLines", IndVertLines);
    Put(i, u"FillStyle", InfFillStyle);
  }
  if (rtl::TObject* t = ObjectAt(o, {u"TitleParams"})) {
    Put(t, u"Color", TitleColor);
    Put(t, u"SecondColor", FixedGradientTo);
    Put(t, u"FillStyle", TitleFillStyle);
    Put(t, u"VertLineColor", GridFixedLineColor);
  }
  if (rtl::TObject* d = ObjectAt(o, {u"DataGrouping"}); d && GetOrdPropByName(d, u"ParentColor") == 1)
    Put(d, u"Color", DataGroupColor);
  if (rtl::TObject* r = ObjectAt(o, {u"RowCategories"})) {
    Put(r, u"Color", CategoriesColor);
    if (rtl::TObject* f = ObjectAt(r, {u"Font"})) Put(f, u"Color", CategoriesFontColor);
  }
  if (rtl::TObject* r = ObjectAt(o, {u"RowDetailPanel"})) Put(r, u"Color", RowDetailColor);
}

void TacGridEhWnd::acWndProc(TMessage& Message) {
  TacGridWnd::acWndProc(Message);
  if (Destroyed || !SkinData) return;
  forms::TControl* o = SkinData->FOwnerControl;
  if (Message.Msg == WM_WINDOWPOSCHANGED) {
    const auto* wp = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
    if (wp && (wp->flags & SWP_FRAMECHANGED) && IsWindowVisible(CtrlHandle)) AdaptChildControls(o);
  } else if (Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE) {
    TsSkinManager* m = SkinData->SkinManager();
    if (m && m->SkinningRules().Contains(TacSkinningRule::srThirdParty)) AdaptChildControls(o, true);
  }
}

// ---- TacVirtualTreeViewWnd ---------------------------------------------------------------------------------------
void TacVirtualTreeViewWnd::CreateSkinData() {
  TacScrollWnd::CreateSkinData();
  if (SkinData) SkinData->COC = 232;
}

namespace {
// The tree's colours the skin paints over: read at SaveStdParams, written back as read at RestoreStdParams.
struct TreeColor {
  const char16_t* Group;
  const char16_t* Name;
  TColor TacVirtualTreeViewWnd::*Field;
};
constexpr TreeColor kTreeColors[] = {
    {u"VETColors", u"CompressedTextColor", &TacVirtualTreeViewWnd::CompressedTextColor},
    {u"VETColors", u"FileTextColor", &TacVirtualTreeViewWnd::FileTextColor},
    {u"VETColors", u"FolderTextColor", &TacVirtualTreeViewWnd::FolderTextColor},
    {u"Colors", u"FocusedSelectionBorderColor", &TacVirtualTreeViewWnd::FocusedSelectionBorderColor},
    {u"Colors", u"FocusedSelectionColor", &TacVirtualTreeViewWnd::FocusedSelectionColor},
    {u"Colors", u"UnfocusedSelectionBorderColor", &TacVirtualTreeViewWnd::UnfocusedSelectionBorderColor},
    {u"Colors", u"UnfocusedSelectionColor", &TacVirtualTreeViewWnd::UnfocusedSelectionColor},
    {u"Colors", u"SelectionTextColor", &TacVirtualTreeViewWnd::SelectionTextColor},
    {u"Colors", u"HotColor", &TacVirtualTreeViewWnd::HotColor},
};
}  // namespace

void TacVirtualTreeViewWnd::SaveStdParams() {
  TacEditWnd::SaveStdParams();
  forms::TControl* o = SkinData ? SkinData->FOwnerControl : nullptr;
  if (!o) return;
  for (const TreeColor& t : kTreeColors) SaveOrd(ObjectAt(o, {t.Group}), t.Name, this->*t.Field);
  OwnerDraw = SetPropContains(ObjectAt(o, {u"Header"}), u"Options", u"hoOwnerDraw");
}

void TacVirtualTreeViewWnd::SetSkinParams() {
  TacEditWnd::SetSkinParams();
  forms::TControl* o = SkinData ? SkinData->FOwnerControl : nullptr;
  TsSkinManager* m = SkinData ? SkinData->SkinManager() : nullptr;
  if (!o || !m || !SkinData->Skinned()) return;
  if (rtl::TObject* v = ObjectAt(o, {u"VETColors"})) {
    const TColor font = SectionFontColor(SkinData);
    Put(v, u"CompressedTextColor", font);
    Put(v, u"FileTextColor", font);
    Put(v, u"FolderTextColor", font);
  }
  if (rtl::TObject* c = ObjectAt(o, {u"Colors"})) {
    // Only the system defaults give way to the skin; colours the application chose stay.
    if (FocusedSelectionColor == clHighlightDefault) Put(c, u"FocusedSelectionColor", m->GetHighLightColor(true));
    if (FocusedSelectionBorderColor == clHighlightDefault)
      Put(c, u"FocusedSelectionBorderColor", m->GetHighLightColor(true));
    if (UnfocusedSelectionColor == clHighlightDefault) Put(c, u"UnfocusedSelectionColor", m->GetHighLightColor(false));
    if (UnfocusedSelectionBorderColor == clHighlightDefault)
      Put(c, u"UnfocusedSelectionBorderColor", m->GetHighLightColor(false));
    if (SelectionTextColor == clHighlightTextDefault) Put(c, u"SelectionTextColor", m->GetHighLightFontColor(true));
    Put(c, u"HotColor", m->GetActiveEditFontColor());
  }
  if (Has(o, u"OnAdvancedHeaderDraw") && !forms::GetMethodProp(o, u"OnAdvancedHeaderDraw").has_value()) {
    forms::SetMethodProp(
        o, u"OnAdvancedHeaderDraw",
        TVTAdvancedHeaderPaintEvent([this](rtl::TObject* s, TacVTHeaderPaintInfo& p, int e) { HeaderDraw(s, p, e); }));
    FHeaderDrawSet = true;
  }
  if (Has(o, u"OnHeaderDrawQueryElements")) {
    if (!forms::GetMethodProp(o, u"OnHeaderDrawQueryElements").has_value()) {
      forms::SetMethodProp(o, u"OnHeaderDrawQueryElements",
                           TVTHeaderPaintQueryElementsEvent([this](rtl::TObject* s, TacVTHeaderPaintInfo& p, int& e) {
                             HeaderQueryElements(s, p, e);
                           }));
      FQueryElementsSet = true;
    }
    ChangeSetProp(ObjectAt(o, {u"Header"}), u"Options", u"hoOwnerDraw", true);
  }
  if (rtl::TObject* col = ObjectAt(o, {u"PaintInfoColumn"})) {
    Put(col, u"Color", m->GetGlobalColor());
    Put(col, u"Style", 1);
    if (rtl::TObject* h = ObjectAt(o, {u"Header"})) {
      Put(h, u"Color", m->GetActiveEditColor());
      if (rtl::TObject* f = ObjectAt(h, {u"Font"})) Put(f, u"Color", m->GetGlobalFontColor());
    }
    if (auto* w = dynamic_cast<forms::TWinControl*>(o); w && w->HandleAllocated())
      RedrawWindow(w->Handle(), nullptr, nullptr, rdwRedrawNoChildren);
  }
}

void TacVirtualTreeViewWnd::RestoreStdParams() {
  TacEditWnd::RestoreStdParams();
  if (!SkinData || OwnerGone(SkinData)) return;
  forms::TControl* o = SkinData->FOwnerControl;
  for (const TreeColor& t : kTreeColors) Put(ObjectAt(o, {t.Group}), t.Name, this->*t.Field);
  // Deliberate: only the events this handler hooked are cleared: the application's own header painting stays.
  if (FHeaderDrawSet && Has(o, u"OnAdvancedHeaderDraw")) forms::SetMethodProp(o, u"OnAdvancedHeaderDraw", std::any());
  if (FQueryElementsSet && Has(o, u"OnHeaderDrawQueryElements"))
    forms::SetMethodProp(o, u"OnHeaderDrawQueryElements", std::any());
  FHeaderDrawSet = FQueryElementsSet = false;
  ChangeSetProp(ObjectAt(o, {u"Header"}), u"Options", u"hoOwnerDraw", OwnerDraw);
  if (rtl::TObject* col = ObjectAt(o, {u"PaintInfoColumn"})) {
    Put(o, u"Themed", 1);
    Put(col, u"Color", forms::clBtnFace);
    if (rtl::TObject* h = ObjectAt(o, {u"Header"})) {
      Put(h, u"Color", forms::clBtnFace);
      if (rtl::TObject* f = ObjectAt(h, {u"Font"})) Put(f, u"Color", forms::clBtnText);
    }
  }
}

void TacVirtualTreeViewWnd::HeaderQueryElements(rtl::TObject*, TacVTHeaderPaintInfo&, int& Elements) {
  Elements = hpeBackground | hpeDropMark | hpeSortGlyph | hpeText;  // 27
}

void TacVirtualTreeViewWnd::HeaderDraw(rtl::TObject*, TacVTHeaderPaintInfo& PaintInfo, int Elements) {
  if (DontRepaint || !SkinData || !SkinData->Skinned() || !PaintInfo.TargetCanvas) return;
  TsSkinManager* m = SkinData->SkinManager();
  TacSkinData* sd = SkinData->CommonSkinData();
  if (!m || !sd) return;
  const auto& sections = m->SkinCommonInfo.Sections;
  int section = sections[static_cast<size_t>(TacSection::ssColHeader)];
  if (!IsValidSection(sd, section)) section = sections[static_cast<size_t>(TacSection::ssButton)];
  const int state = PaintInfo.IsDownIndex ? 2 : PaintInfo.IsHoverIndex ? 1 : 0;
  const TRect pr = PaintInfo.PaintRectangle;
  const int w = pr.right - pr.left, h = pr.bottom - pr.top;
  if (w <= 0 || h <= 0) return;
  const HDC canvas = PaintInfo.TargetCanvas->Handle();
  TBitmap* bmp = NewBitmap32(w, h);
  const TCacheInfo parent = BitmapToCacheInfo(SkinData->FCacheBmp, 0, 0);
  auto copyOut = [&] { BitBlt(canvas, pr.left, pr.top, w, h, bmp->Canvas()->Handle(), 0, 0, SRCCOPY); };
  if (!PaintInfo.Column || (Elements & hpeBackground)) {
    PaintSection(section, parent, -1, -1, sd, bmp, TPoint{pr.left, pr.top}, TRect{0, 0, w, h},
                 PaintInfo.Column ? state : 0);
    copyOut();
    bmp->Free();
    return;
  }
  BitBlt(bmp->Canvas()->Handle(), 0, 0, w, h, canvas, pr.left, pr.top, SRCCOPY);
  forms::TControl* o = SkinData->FOwnerControl;
  rtl::TObject* col = PaintInfo.Column;
  const String text = Has(col, u"Text") ? forms::GetStrProp(col, u"Text") : String();
  auto writeText = [&](UINT Flags) {
    TCanvas* c = bmp->Canvas();
    if (rtl::TObject* f = ObjectAt(o, {u"Header", u"Font"}))
      if (auto* font = dynamic_cast<forms::TFont*>(f)) c->Font()->Assign(font);
    TRect r = PaintInfo.TextRectangle;
    OffsetRect(&r, -pr.left, -pr.top);
    c->Brush()->SetStyle(forms::TBrushStyle::bsClear);
    DrawSectionText(c, text, true, m, state != 0 ? 1 : 0, section, Flags, r);
  };
  if ((Elements & hpeText) && !(Elements & hpeDropMark)) writeText(0);
  if ((Elements & hpeSortGlyph) && PaintInfo.ShowSortGlyph) {
    const bool ascending = GetOrdPropByName(ObjectAt(o, {u"Header"}), u"SortDirection") <= 0;
    const int glyph = sd->ScrollBtns[static_cast<size_t>(ascending ? TacSide::asTop : TacSide::asBottom)].GlyphIndex;
    const int x = PaintInfo.SortGlyphPos.x - pr.left;
    if (glyph >= 0 && glyph < static_cast<int>(sd->ma.size())) {
      const TsMaskData& md = sd->ma[static_cast<size_t>(glyph)];
      const int gh = md.Height;
      PaintSkinGlyph(bmp, TPoint{x, (h - gh) / 2}, state, parent, md, 1);
    } else {
      int y = (h - 3) / 2, gx = x;
      if (state == 2 && ContentShiftsOnClick(section, sd)) {
        ++gx;
        ++y;
      }
      const int btn = sections[static_cast<size_t>(TacSection::ssButton)];
      const int scrollBtn = sd->ScrollBtns[static_cast<size_t>(TacSide::asTop)].SkinIndex;
      const int fs = IsValidSection(sd, scrollBtn) ? scrollBtn : btn;
      const TColor fc =
          IsValidSection(sd, fs)
              ? sd->gd[static_cast<size_t>(fs)].Props[static_cast<size_t>(std::min(state, 2))].FontColor.Color
              : 0;
      PaintArrowTriangle(bmp, OpaquePixel(fc), TRect{gx, y, gx + 6, y + 3}, GetSkinDataPPI(SkinData),
                         ascending ? 1 : 3);
    }
  }
  if (Elements & hpeDropMark) {
    const bool wrap = SetPropContains(col, u"Options", u"coWrapCaption");
    writeText(DT_END_ELLIPSIS | DT_VCENTER | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  }
  copyOut();
  bmp->Free();
}

void TacVirtualTreeViewWnd::NCPaintTree(TMessage& Message) {
  GetWindowAndParentRects(this);
  if (CheckUpdating(SkinData)) return;
  if (SkinData->BGChanged) {
    if (!ParamsChanged) SetSkinParams();
    PrepareCtrlCache(SkinData, CtrlHandle, DlgMode);
  }
  PaintBorderCorners(SkinData, GetCtrlState(SkinData), this);
  const HDC dc = GetWindowDC(CtrlHandle);
  const int saved = SaveDC(dc);
  TBitmap* cache = SkinData->FCacheBmp;
  if (cache && (GetWindowLongW(CtrlHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
    CopyBorderStrips(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, 2, 2, 2, 2);
  LPARAM lp = 0;
  CallPrevWndProc(CtrlHandle, WM_PRINT, lp, reinterpret_cast<WPARAM>(dc));
  PaintScrollBars(CtrlHandle, -1, dc);
  Message.Result = 0;
  RestoreDC(dc, saved);
  ReleaseDC(CtrlHandle, dc);
}

void TacVirtualTreeViewWnd::PrintTree(TMessage& Message) {
  SkinData->SetUpdating(false);
  if (SkinData->BGChanged) {
    if (!ParamsChanged) SetSkinParams();
    PrepareCtrlCache(SkinData, CtrlHandle, false);
  }
  const HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc) return;
  forms::TControl* o = SkinData->FOwnerControl;
  rtl::TObject* header = ObjectAt(o, {u"Header"});
  const int headerHeight =
      SetPropContains(header, u"Options", u"hoVisible") ? static_cast<int>(GetOrdPropByName(header, u"Height")) : 0;
  const int saved = SaveDC(dc);
  // Deliberate: the client area lies below the frame's top edge and the header, not below the left edge's width.
  OffsetViewportOrgEx(dc, cxLeftEdge, cyTopEdge + headerHeight, nullptr);
  LPARAM lp = 0;
  CallPrevWndProc(CtrlHandle, WM_PRINTCLIENT, lp, Message.WParam);
  RestoreDC(dc, saved);
  lp = Message.LParam;
  CallPrevWndProc(CtrlHandle, WM_PRINT, lp, Message.WParam);
  PaintBorderCorners(SkinData, GetCtrlState(SkinData), this);
  if (TBitmap* cache = SkinData->FCacheBmp)
    CopyBorderStrips(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, cxLeftEdge, cxLeftEdge,
                     cxLeftEdge, cxLeftEdge);
  PaintScrollBars(CtrlHandle, -1, dc);
  Message.Result = 0;
}

void TacVirtualTreeViewWnd::acWndProc(TMessage& Message) {
  if (!SkinData || !SkinData->Skinned()) {
    TacEditWnd::acWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_ERASEBKGND: return;
    case WM_NCPAINT:
      if (IsWindowVisible(CtrlHandle)) {
        NCPaintTree(Message);
        return;
      }
      break;
    case WM_HSCROLL:
      if (LOWORD(Message.WParam) == SB_THUMBTRACK) TrackPosToPos(CtrlHandle, SB_HORZ);
      break;
    case WM_VSCROLL: {
      if (LOWORD(Message.WParam) == SB_THUMBTRACK) TrackPosToPos(CtrlHandle, SB_VERT);
      SendMessageW(CtrlHandle, WM_SETREDRAW, kSetRedrawOff, 0);
      TacEditWnd::acWndProc(Message);
      SendMessageW(CtrlHandle, WM_SETREDRAW, kSetRedrawOn, 0);
      if (auto* w = dynamic_cast<forms::TWinControl*>(SkinData ? SkinData->FOwnerControl : nullptr);
          w && w->HandleAllocated())
        RedrawWindow(w->Handle(), nullptr, nullptr, rdwRedrawAll);
      return;
    }
    case WM_PRINT: PrintTree(Message); return;
    default: break;
  }
  TacEditWnd::acWndProc(Message);
}

}  // namespace skin
