#include "skin/handlers/acScrollBar.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/forms/edits.h"
#include "platform/forms/forms.h"
#include "platform/forms/graphics.h"
#include "platform/forms/lists.h"
#include "platform/forms/buttons.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/handlers/acHandlerUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

namespace {

constexpr win::DWORD kScrollStyles = win::WS_HSCROLL | win::WS_VSCROLL;
constexpr std::uint32_t kKeyPixel = 0xFF00FF;
// Thumb length when the bar has no arrows and the computed one is shorter.
constexpr int kThumbWithoutArrows = 19;
// The nominal button length the skins' wider arrow images are measured against.
constexpr int kNominalButtonLength = 17;

// Sides of the skin's element tables; they double as the directions of drawn arrows (left, up, right, down).
constexpr int asLeft = static_cast<int>(TacSide::asLeft), asTop = static_cast<int>(TacSide::asTop),
              asRight = static_cast<int>(TacSide::asRight), asBottom = static_cast<int>(TacSide::asBottom);

// Inputs of the thumb arithmetic stay within int (a range of the whole int span would overflow range + 1).
int ClampToInt(long long V) { return static_cast<int>(std::clamp<long long>(V, INT_MIN, INT_MAX)); }

TacSkinData* SkinDataOf(TacScrollWnd* sw) { return sw && sw->SkinData ? sw->SkinData->CommonSkinData() : nullptr; }

TsSkinManager* ManagerOf(TacScrollWnd* sw) {
  if (!sw) return nullptr;
  if (sw->SkinData && sw->SkinData->SkinManager()) return sw->SkinData->SkinManager();
  return sw->SkinManager;
}

// The window's top-left corner on the screen.
TPoint WindowOrigin(win::HWND Wnd) {
  TRect r{};
  win::GetWindowRect(Wnd, &r);
  return TPoint{r.left, r.top};
}

// The background behind a rectangle of the window (window coordinates), as the window's parent answers for it.
struct ParentBackground {
  TCacheInfo Info;
  TColor Color = 0;  // the fill colour when no bitmap came
};

ParentBackground QueryBackground(win::HWND Wnd, const TRect& R, const TPoint& Extra, TsSkinManager* Manager) {
  ParentBackground b;
  b.Info = acEmptyCacheInfo;
  b.Color = Manager ? Manager->GetGlobalColor() : forms::clBtnFace;
  const win::HWND parent = win::GetParent(Wnd);
  if (!parent) return b;
  win::POINT at{R.left, R.top};
  const TPoint origin = WindowOrigin(Wnd);
  at.x += origin.x;
  at.y += origin.y;
  win::ScreenToClient(parent, &at);
  TacBackgroundQuery q;
  q.R = TRect{0, 0, RectWidth(R), RectHeight(R)};
  QueryWindowBackground(q, parent, false);
  if (q.AnswerType == 3) return b;
  // A picture comes with the place of the parent's client origin in it: the rectangle lies that much further on.
  if (q.AnswerType == 2) {
    q.X += at.x + Extra.x;
    q.Y += at.y + Extra.y;
  }
  b.Info = BackgroundQueryToCacheInfo(q);
  if (!b.Info.Ready && b.Info.FillColor != static_cast<TColor>(kKeyPixel)) b.Color = b.Info.FillColor;
  return b;
}

// A work bitmap kept in Slot between paints, made again only when the size changes.
TBitmap* KeptBitmap(std::unique_ptr<TBitmap>* Slot, std::unique_ptr<TBitmap>& Own, int W, int H) {
  std::unique_ptr<TBitmap>& b = Slot ? *Slot : Own;
  if (!b || b->Width() != W || b->Height() != H) b.reset(NewBitmap32(W, H));
  return b.get();
}

// Copies Src at (X, Y) over the whole of Work. Pixels the copy does not reach (Src is smaller) hold what a new
// bitmap holds, whatever an earlier paint left in a kept one.
void CopyOver(TBitmap* Work, TBitmap* Src, int X, int Y) {
  const int w = Work->Width(), h = Work->Height();
  if (X < 0 || Y < 0 || X + w > Src->Width() || Y + h > Src->Height()) {
    PixelRows rows;
    if (rows.Open(Work))
      for (int y = 0; y < h; ++y) std::fill(rows.Row(y), rows.Row(y) + w, 0x00FFFFFFu);
  }
  win::BitBlt(Work->Canvas()->Handle(), 0, 0, w, h, Src->Canvas()->Handle(), X, Y, win::SRCCOPY);
}

// Fills the whole work bitmap with what lies behind it.
void FillWithBackground(TBitmap* Bmp, const ParentBackground& B) {
  const int w = Bmp->Width(), h = Bmp->Height();
  if (B.Info.Ready && B.Info.Bmp) {
    CopyOver(Bmp, B.Info.Bmp, B.Info.X, B.Info.Y);
    return;
  }
  FillColorRect(Bmp, TRect{0, 0, w, h}, static_cast<TColor>(forms::ColorToRGB(B.Color)), 255);
}

// A skin image of the state, its top-left at the rectangle's centre minus half its size.
void PaintCenteredGlyph(TBitmap* Bmp, const TRect& R, int State, TacSkinData* sd, int Image) {
  if (!IsValidImage(sd, Image)) return;
  const TsMaskData& m = sd->ma[static_cast<size_t>(Image)];
  const TPoint p{R.left + RectWidth(R) / 2 - m.Width / 2, R.top + RectHeight(R) / 2 - m.Height / 2};
  PaintSkinGlyph(Bmp, p, State, BitmapToCacheInfo(Bmp, 0, 0), m, 1);
}

// A fixed element (page area, thumb) over what the bitmap already holds at R.
void PaintElement(TBitmap* Bmp, const TacConstElementData& E, TacSkinData* sd, const TRect& R, int State) {
  if (RectWidth(R) <= 0 || RectHeight(R) <= 0) return;
  PaintConstElement(E.SkinIndex, E.MaskIndex, E.BGIndex[0], sd, Bmp, TPoint{R.left, R.top}, R, State,
                    BitmapToCacheInfo(Bmp, 0, 0), E.BGIndex[1]);
}

// Arrow button of a side: its element (widened along the bar for skins whose button image is longer than the
// nominal length), then its glyph image or a drawn arrow. Scratch, when given, keeps the button's work bitmap.
void PaintScrollButton(TBitmap* Bmp, TsSkinManager* m, TacSkinData* sd, int Side, const TRect& R, int State,
                       std::unique_ptr<TBitmap>* Scratch = nullptr) {
  if (RectWidth(R) <= 0 || RectHeight(R) <= 0) return;
  const TacConstElementData& e = sd->ScrollBtns[static_cast<size_t>(Side)];
  TRect paint = R;
  if (IsValidSection(sd, e.SkinIndex) && sd->gd[static_cast<size_t>(e.SkinIndex)].ReservedBoolean &&
      IsValidImage(sd, e.MaskIndex)) {
    const TsMaskData& m = sd->ma[static_cast<size_t>(e.MaskIndex)];
    switch (Side) {
      case asLeft: paint.right += m.Width - kNominalButtonLength; break;
      case asTop: paint.bottom += m.Height - kNominalButtonLength; break;
      case asRight: paint.left += kNominalButtonLength - m.Width; break;
      default: paint.top += kNominalButtonLength - m.Height; break;
    }
  }
  if (RectWidth(paint) > 0 && RectHeight(paint) > 0) {
    std::unique_ptr<TBitmap> own;
    TBitmap* work = KeptBitmap(Scratch, own, RectWidth(paint), RectHeight(paint));
    if (!work->Empty()) {
      CopyOver(work, Bmp, paint.left, paint.top);
      PaintElement(work, e, sd, TRect{0, 0, RectWidth(paint), RectHeight(paint)}, State);
      win::BitBlt(Bmp->Canvas()->Handle(), paint.left, paint.top, RectWidth(paint), RectHeight(paint),
                  work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    }
  }
  if (e.GlyphIndex >= 0) {
    PaintCenteredGlyph(Bmp, R, State, sd, e.GlyphIndex);
    return;
  }
  TColor color = forms::clBlack;
  if (IsValidSection(sd, e.SkinIndex)) {
    const TsGeneralData& g = sd->gd[static_cast<size_t>(e.SkinIndex)];
    color = g.Props[static_cast<size_t>(std::clamp(State, 0, 2))].FontColor.Color;
  }
  TRect arrow = R;
  if (State == 2 && ContentShiftsOnClick(e.SkinIndex, sd)) arrow = MovedRect(arrow, 1, 1);
  const TacArrowsStyle style = m ? m->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1;
  PaintArrow(Bmp, color, forms::clNone, sd->PPI, style, 0, 0, 0, Side, arrow);
}

void PaintScrollThumb(TBitmap* Bmp, TacSkinData* sd, bool Vertical, const TRect& R, int State) {
  const TacConstElementData& e = sd->Sliders[Vertical ? 1 : 0];
  PaintElement(Bmp, e, sd, R, State);
  PaintCenteredGlyph(Bmp, R, State, sd, e.GlyphIndex);
}

// The bar's image into Bmp (its size): page areas, arrows and, when shown, the thumb (ThumbStart and ThumbLength
// along the bitmap), each part in its state.
void PaintBarImage(TBitmap* Bmp, TacScrollBar* Bar, TacSkinData* sd, const TacBarLook& S) {
  const bool ShowThumb = S.ShowThumb;
  const int ThumbStart = S.ThumbStart, ThumbLength = S.ThumbLength;
  const bool horz = Bar->IsHorz();
  const int along = horz ? Bmp->Width() : Bmp->Height();
  const int thick = horz ? Bmp->Height() : Bmp->Width();
  auto span = [&](int a, int b) { return horz ? TRect{a, 0, b, thick} : TRect{0, a, thick, b}; };
  const int before = horz ? asLeft : asTop, after = horz ? asRight : asBottom;
  const int a = GetScrollBarSize(Bar, false);
  if (2 * a < along) {
    // The pages meet at the thumb's middle also where no thumb is shown (a disabled bar).
    const int middle = ThumbLength > 0 ? ThumbStart + ThumbLength / 2 : along / 2;
    PaintElement(Bmp, sd->Scrolls[static_cast<size_t>(before)], sd, span(0, middle), S.PageBefore);
    PaintElement(Bmp, sd->Scrolls[static_cast<size_t>(after)], sd, span(middle, along), S.PageAfter);
    if (a > 0) {
      PaintScrollButton(Bmp, ManagerOf(Bar->sw), sd, before, span(0, a), S.FirstArrow, &Bar->ButtonBmp);
      PaintScrollButton(Bmp, ManagerOf(Bar->sw), sd, after, span(along - a, along), S.SecondArrow, &Bar->ButtonBmp);
    }
    if (ShowThumb) PaintScrollThumb(Bmp, sd, !horz, span(ThumbStart, ThumbStart + ThumbLength), S.Thumb);
    return;
  }
  // The arrows share a short bar: each covers its half.
  const int half = along / 2;
  PaintElement(Bmp, sd->Scrolls[static_cast<size_t>(before)], sd, span(0, half), 0);
  PaintElement(Bmp, sd->Scrolls[static_cast<size_t>(after)], sd, span(half, along), 0);
  PaintScrollButton(Bmp, ManagerOf(Bar->sw), sd, before, span(0, half), S.FirstArrow, &Bar->ButtonBmp);
  PaintScrollButton(Bmp, ManagerOf(Bar->sw), sd, after, span(half, along), S.SecondArrow, &Bar->ButtonBmp);
}

// Deliberate: a control inside a disabled container counts as disabled too: it takes no input there, so its bars
// are drawn faded and answer no hit.
bool OwnerEnabled(TacScrollWnd* sw) {
  forms::TControl* c = sw && sw->SkinData ? sw->SkinData->FOwnerControl : nullptr;
  return !c || c->IsEnabledInParents();
}

// A single-line edit reserves its own frame and never shows bars of its own.
bool IsSingleLineEdit(forms::TControl* C) {
  return dynamic_cast<forms::TCustomEdit*>(C) && !dynamic_cast<forms::TCustomMemo*>(C);
}

// Controls that handle the release of a pressed bar themselves.
bool KeepsReleaseForItself(forms::TControl* C) {
  if (!C) return false;
  const String name = C->ClassName();
  return name == u"TImageEnView" || name == u"TImageEnVect";
}

win::POINT MessagePos() {
  const win::DWORD p = win::GetMessagePos();
  return win::POINT{win::GET_X_LPARAM(static_cast<win::LPARAM>(p)), win::GET_Y_LPARAM(static_cast<win::LPARAM>(p))};
}

bool Inside(const TRect& R, const win::POINT& P) {
  return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

// Sets DontRepaint for the scope of a message sent to the control.
class NoRepaint {
 public:
  explicit NoRepaint(TacScrollWnd* H) : h_(H), old_(H->DontRepaint) { h_->DontRepaint = true; }
  ~NoRepaint() { h_->DontRepaint = old_; }

 private:
  TacScrollWnd* h_;
  bool old_;
};

}  // namespace

void PaintScrollBarButton(TBitmap* Bmp, TsSkinManager* Manager, TacSkinData* sd, int Side, const TRect& R, int State) {
  if (sd) PaintScrollButton(Bmp, Manager, sd, Side, R, State);
}

void PaintScrollBarThumb(TBitmap* Bmp, TacSkinData* sd, bool Vertical, const TRect& R, int State) {
  if (sd) PaintScrollThumb(Bmp, sd, Vertical, R, State);
}

// ---- The bar ---------------------------------------------------------------------------------------------------------
TacScrollBar::TacScrollBar() {
  ScrollInfo.cbSize = sizeof(win::SCROLLINFO);
  ScrollInfo.fMask = win::SIF_ALL;
}

void TacScrollBar::ReadScrollInfo() {
  if (!sw || !sw->CtrlHandle) return;
  ScrollInfo.cbSize = sizeof(win::SCROLLINFO);
  ScrollInfo.fMask = win::SIF_ALL;
  if (!win::GetScrollInfo(sw->CtrlHandle, nBarType, &ScrollInfo)) {
    ScrollInfo.nMin = ScrollInfo.nMax = ScrollInfo.nPos = ScrollInfo.nTrackPos = 0;
    ScrollInfo.nPage = 0;
  }
}

TacScrollBar* GetWndScrollBar(win::HWND Wnd, int BarCode) {
  auto* h = dynamic_cast<TacScrollWnd*>(GetWndHandler(Wnd));
  return h ? h->Bar(BarCode) : nullptr;
}

bool SetWndMinThumbSize(win::HWND Wnd, int BarCode, int Size) {
  auto* h = dynamic_cast<TacScrollWnd*>(GetWndHandler(Wnd));
  if (!h) return false;
  if ((BarCode == 0 || BarCode == 3) && h->sBarHorz) h->sBarHorz->nMinThumbSize = Size;
  if ((BarCode == 1 || BarCode == 3) && h->sBarVert) h->sBarVert->nMinThumbSize = Size;
  return true;
}

int GetScrollBarSize(TacScrollBar* Bar, bool Thickness) {
  if (!Bar) return 0;
  TacScrollWnd* sw = Bar->sw;
  auto* data = sw ? dynamic_cast<TsScrollWndData*>(sw->SkinData) : nullptr;
  TacScrollData* own = data ? (Bar->IsHorz() ? data->HorzScrollData() : data->VertScrollData()) : nullptr;
  TsSkinManager* m = ManagerOf(sw);
  const int managerWidth = m ? m->GetScrollWidth(96) : -1;
  if (Thickness) {
    if (own && own->ScrollWidth() >= 0) return ScaleByCommonData(own->ScrollWidth(), data);
    if (managerWidth >= 0) return managerWidth;
    if (Bar->nArrowWidth >= 0) return Bar->nArrowWidth;
    return -Bar->nArrowWidth * win::GetSystemMetrics(Bar->IsHorz() ? win::SM_CYHSCROLL : win::SM_CXVSCROLL);
  }
  if (own && own->ButtonsSize() >= 0) return ScaleByCommonData(own->ButtonsSize(), data);
  if (m && m->ScrollsOptions()->ButtonsSize() >= 0) return m->ScrollsOptions()->ButtonsSize();
  if (Bar->nArrowLength >= 0) return Bar->nArrowLength;
  if (managerWidth >= 0) return managerWidth;
  TacSkinData* sd = SkinDataOf(sw);
  return sd ? sd->ScrollBtnLength * -Bar->nArrowLength : 0;
}

void GetThumbRect(TacScrollBar* Bar, const TRect& BarRect, int& ThumbLength, int& ThumbStart) {
  const win::SCROLLINFO& si = Bar->ScrollInfo;
  const int a = GetScrollBarSize(Bar, false);
  const bool horz = Bar->IsHorz();
  const int along = horz ? RectWidth(BarRect) : RectHeight(BarRect);
  const int start = horz ? BarRect.left : BarRect.top;
  const int range = ClampToInt(static_cast<long long>(si.nMax) - si.nMin + 1);
  const int track = along - 2 * a;
  const int page = ClampToInt(si.nPage);
  int length;
  if (page == 0)
    length = std::max(a, Bar->nMinThumbSize);
  else
    length = range > 0 ? forms::MulDiv(page, track, range) : 0;
  if (a == 0 && length < kThumbWithoutArrows)
    length = kThumbWithoutArrows;
  else
    length = std::max(length, Bar->nMinThumbSize);
  int offset = 0;
  if (range > 0) {
    // A zero divisor (the page covers the range) gives -1 and so the start of the track.
    offset =
        forms::MulDiv(ClampToInt(static_cast<long long>(si.nPos) - si.nMin), track - length, range - std::max(1, page));
    offset = std::max(0, std::min(offset, track - length));
  }
  ThumbLength = length;
  ThumbStart = start + a + offset;
}

int ScrollBarHitTest(TacScrollBar* Bar, win::HWND, const TRect& BarRect, const win::POINT& Pt) {
  if (!Bar) return sbpNone;
  const bool horz = Bar->IsHorz();
  const int cross = horz ? Pt.y : Pt.x;
  const int crossFrom = horz ? BarRect.top : BarRect.left, crossTo = horz ? BarRect.bottom : BarRect.right;
  if (cross < crossFrom || cross >= crossTo) return sbpNone;
  const int p = horz ? Pt.x : Pt.y;
  const int from = horz ? BarRect.left : BarRect.top, to = horz ? BarRect.right : BarRect.bottom;
  const int along = to - from;
  const int a = GetScrollBarSize(Bar, false);
  const int e = 2 * a < along ? a : along / 2;
  if (p >= from && p < from + e) return sbpFirstArrow;
  if (p >= to - e && p < to) return sbpSecondArrow;
  int length = 0, start = 0;
  GetThumbRect(Bar, BarRect, length, start);
  if (length >= along - 2 * a) return sbpNone;
  int part = sbpNone;
  if (p >= start && p < start + length)
    part = sbpThumb;
  else if (p >= from + e && p < start)
    part = sbpPageBefore;
  else if (p >= start + length && p < to - e)
    part = sbpPageAfter;
  if ((part == sbpPageBefore || part == sbpPageAfter) && win::GetAsyncKeyState(win::VK_SHIFT) < 0) part = sbpPageJump;
  return part;
}

bool IsScrollEnabled(TacScrollBar* Bar) {
  if (!Bar || !Bar->sw) return false;
  const win::HWND wnd = Bar->sw->CtrlHandle;
  if (!acGetScrollBarInfo) {
    const win::DWORD bit = Bar->IsHorz() ? win::WS_HSCROLL : win::WS_VSCROLL;
    return (static_cast<win::DWORD>(win::GetWindowLongW(wnd, win::GWL_STYLE)) & bit) != 0;
  }
  win::SCROLLBARINFO info;
  info.cbSize = sizeof(win::SCROLLBARINFO);
  if (!acGetScrollBarInfo(wnd, Bar->IsHorz() ? win::OBJID_HSCROLL : win::OBJID_VSCROLL, &info)) return false;
  return (info.rgstate[0] & win::STATE_SYSTEM_UNAVAILABLE) == 0;
}

namespace {

// The look a bar is to be painted with now (its SCROLLINFO read again); false when the bar is not painted at all.
bool BarLookNow(TacScrollBar* Bar, win::HWND Wnd, int ThumbPos, int PressedPart, const TRect& BarRect, TacBarLook& L) {
  TacScrollWnd* sw = Bar ? Bar->sw : nullptr;
  if (!sw || sw->fThumbTracking || (!Bar->IsHorz() && sw->DontRepaint) || !Bar->fScrollVisible) return false;
  TacSkinData* sd = SkinDataOf(sw);
  if (!sd || !IsValidSection(sd, sd->Scrolls[Bar->IsHorz() ? asLeft : asTop].SkinIndex)) return false;
  const bool horz = Bar->IsHorz();
  const int along = horz ? RectWidth(BarRect) : RectHeight(BarRect);
  const int thick = horz ? RectHeight(BarRect) : RectWidth(BarRect);
  if (along <= 1 || thick <= 0) return false;
  Bar->ReadScrollInfo();

  L = TacBarLook{};
  L.Rect = BarRect;
  L.Enabled = IsScrollEnabled(Bar) && OwnerEnabled(sw);
  const TacScrollTracking& t = ScrollTracking();
  if (t.TrackWnd == Wnd) {
    const int hover = t.HoverBar == Bar->nBarType ? t.HoverPart : sbpNone;
    L.FirstArrow = PressedPart == sbpFirstArrow ? 2 : hover == sbpFirstArrow ? 1 : 0;
    L.SecondArrow = PressedPart == sbpSecondArrow ? 2 : hover == sbpSecondArrow ? 1 : 0;
    L.PageBefore = PressedPart == sbpPageBefore ? 2 : 0;
    L.PageAfter = PressedPart == sbpPageAfter ? 2 : 0;
    L.Thumb = hover == sbpThumb ? 1 : 0;
  }

  const TRect local{0, 0, RectWidth(BarRect), RectHeight(BarRect)};
  GetThumbRect(Bar, local, L.ThumbLength, L.ThumbStart);
  if (ThumbPos != -1) L.ThumbStart = ThumbPos - (horz ? BarRect.left : BarRect.top);
  // Deliberate: the thumb shows exactly where the hit test finds one, not by a second length computed apart, which
  // divides by zero for a range of one and lets the two disagree (a thumb shown that no click can take).
  L.ArrowLength = GetScrollBarSize(Bar, false);
  const int track = along - 2 * L.ArrowLength;
  L.ShowThumb = L.Enabled && L.ThumbLength > 0 && L.ThumbLength < track;
  return true;
}

// Brings F to what a bar of the look would be painted from now: the skin, the arrow style, and behind the bar a
// colour or the pixels of the parent's picture (a picture that does not cover the bar leaves it unknown, Valid
// false, and the bar is painted). True when F held that already; the pixels are compared where they lie, so a bar
// repainted unchanged copies nothing.
bool SamePaintSources(TacScrollBar::PaintedFrom& F, const TacBarLook& L, const TacSkinData* sd, const TsSkinManager* m,
                      const ParentBackground& B) {
  const int arrowStyle = m ? static_cast<int>(m->Options()->ActualArrowStyle()) : -1;
  const bool pixels = B.Info.Ready && B.Info.Bmp;
  const int w = RectWidth(L.Rect), h = RectHeight(L.Rect), x = B.Info.X, y = B.Info.Y;
  PixelRows rows;
  const bool known =
      !pixels || (rows.OpenToRead(B.Info.Bmp) && x >= 0 && y >= 0 && x + w <= rows.width && y + h <= rows.height);
  const TColor color = pixels ? 0 : B.Color;
  bool same = F.Valid && known && F.Look == L && F.Skin == sd && F.ArrowStyle == arrowStyle && F.Pixels == pixels &&
              F.Color == color;
  if (same && pixels) {
    same = F.Behind.size() == static_cast<std::size_t>(w) * h;
    for (int i = 0; same && i < h; ++i) {
      const std::uint32_t* row = rows.Row(y + i) + x;
      same = std::equal(row, row + w, F.Behind.begin() + static_cast<std::ptrdiff_t>(i) * w);
    }
  }
  if (same) return true;
  F.Look = L;
  F.Skin = sd;
  F.ArrowStyle = arrowStyle;
  F.Valid = known;
  F.Pixels = pixels && known;
  F.Color = color;
  F.Behind.clear();
  if (F.Pixels) {
    F.Behind.resize(static_cast<std::size_t>(w) * h);
    for (int i = 0; i < h; ++i)
      std::copy_n(rows.Row(y + i) + x, w, F.Behind.begin() + static_cast<std::ptrdiff_t>(i) * w);
  }
  return false;
}

// Paints a bar of the given look into DC; the image painted last serves again when it was painted from the same.
void PaintBarLook(TacScrollBar* Bar, win::HWND Wnd, win::HDC DC, const TacBarLook& L) {
  TacScrollWnd* sw = Bar->sw;
  TacSkinData* sd = SkinDataOf(sw);
  const TRect& r = L.Rect;
  const TRect local{0, 0, RectWidth(r), RectHeight(r)};
  std::unique_ptr<TBitmap> own;
  TBitmap* work = KeptBitmap(&Bar->BarBmp, own, local.right, local.bottom);
  if (work->Empty()) return;
  TsSkinManager* m = ManagerOf(sw);
  const ParentBackground bg = QueryBackground(Wnd, r, sw->ParentBackgroundOffset(), m);
  if (SamePaintSources(Bar->Painted, L, sd, m, bg)) {
    CopyUnlessShown(DC, r.left, r.top, local.right, local.bottom, work, 0, 0);
    return;
  }
  FillWithBackground(work, bg);
  PaintBarImage(work, Bar, sd, L);

  if (!L.Enabled) {
    if (bg.Info.Ready && bg.Info.Bmp) {
      BlendBitmapRectKeyed(work, 0, 0, kKeyPixel, DisabledBlendValue,
                           TRect{bg.Info.X, bg.Info.Y, bg.Info.X + local.right - 1, bg.Info.Y + local.bottom - 1},
                           bg.Info.Bmp);
    } else {
      const int thick = Bar->IsHorz() ? local.bottom : local.right;
      TintRectRounded(work, local, 60, thick / 2, thick / 2, bg.Color);
    }
  }
  win::BitBlt(DC, r.left, r.top, local.right, local.bottom, work->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

}  // namespace

bool PaintScrollBar(TacScrollBar* Bar, win::HWND Wnd, win::HDC DC, int ThumbPos, int PressedPart,
                    const TRect& BarRect) {
  TacBarLook look;
  if (!BarLookNow(Bar, Wnd, ThumbPos, PressedPart, BarRect, look)) return false;
  PaintBarLook(Bar, Wnd, DC, look);
  return true;
}

void SendScrollMessage(win::HWND Wnd, win::UINT Msg, int ScrollCode, int Position) {
  const win::LPARAM code = win::MAKELPARAM(static_cast<win::WORD>(ScrollCode), static_cast<win::WORD>(Msg));
  win::LPARAM lParam = 0;
  if (SendSkinCommand(Wnd, skcBeginScroll, code) == 1) {
    lParam = Position;
  } else {
    const int bar = Msg == win::WM_HSCROLL ? win::SB_HORZ : win::SB_VERT;
    win::SCROLLINFO si;
    si.fMask = win::SIF_ALL;
    win::GetScrollInfo(Wnd, bar, &si);
    // Deliberate: the thumb's place goes into the bar before each track and before the last position: a control that
    // renewed its bar while the thumb was held (rows added, a resize) has put its old position back, and it reads
    // the thumb from the bar when the thumb is let go.
    if (ScrollCode == win::SB_THUMBTRACK || ScrollCode == win::SB_THUMBPOSITION) {
      si.fMask = win::SIF_POS;
      si.nPos = Position;
      win::SetScrollInfo(Wnd, bar, &si, win::FALSE);
    }
  }
  const int shown = std::min(Position, 65535);
  SendMessageDirect(Wnd, Msg, win::MAKEWPARAM(static_cast<win::WORD>(ScrollCode), static_cast<win::WORD>(shown)),
                    lParam);
  SendSkinCommand(Wnd, skcEndScroll, code);
}

// ---- Tracking state ---------------------------------------------------------------------------------------------
TacScrollTracking& ScrollTracking() {
  static TacScrollTracking t;
  return t;
}

void ResetScrollTracking() {
  TacScrollTracking& t = ScrollTracking();
  if (t.TrackWnd && win::IsWindow(t.TrackWnd)) {
    if (t.HoverTimer) win::KillTimer(t.TrackWnd, acHoverTimerID);
    if (t.RepeatTimer) {
      win::KillTimer(t.TrackWnd, acFirstRepeatTimerID);
      win::KillTimer(t.TrackWnd, acRepeatTimerID);
    }
  }
  t = TacScrollTracking{};
}

// ---- The handler ------------------------------------------------------------------------------------------------
namespace {
// The room the shown skinned bars of Wnd's scroll handler take beyond its client area.
TPoint ScrollBarsRoom(win::HWND Wnd) {
  TPoint room{0, 0};
  if (TacScrollBar* v = GetWndScrollBar(Wnd, 1); v && v->fScrollVisible) room.x = GetScrollBarSize(v, true);
  if (TacScrollBar* h = GetWndScrollBar(Wnd, 0); h && h->fScrollVisible) room.y = GetScrollBarSize(h, true);
  return room;
}
}  // namespace

TacScrollWnd::~TacScrollWnd() { FreeScrollBars(); }

void TacScrollWnd::BeforeDestruction() {
  if (ScrollTracking().TrackWnd == CtrlHandle && CtrlHandle) ResetScrollTracking();
  auto* owner = dynamic_cast<forms::TWinControl*>(SkinData ? SkinData->FOwnerControl : nullptr);
  const bool updating = SkinData && (SkinData->FUpdating || SkinData->FUpdateCount > 0);
  FreeScrollBars();
  TacMainWnd::BeforeDestruction();
  // The control takes its standard bars back.
  if (owner && !(owner->ComponentState() & rtl::csDestroying) && !forms::Application->Terminated() && !updating &&
      owner->HandleAllocated())
    win::SetWindowPos(owner->Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
}

void TacScrollWnd::CreateSkinData() {
  cxLeftEdge = -1;  // the edges are not measured until the window's frame is next calculated
  ScrollsInitialized = false;
  if (!SkinData) SkinData = new TsScrollWndData(nullptr, true);
  SkinData->Loading = true;
}

void TacScrollWnd::CreateScrollBars() {
  CommonDataServices().ScrollBarsRoom = ScrollBarsRoom;
  FreeScrollBars();
  sBarHorz = new TacScrollBar();
  sBarVert = new TacScrollBar();
  sBarHorz->sw = sBarVert->sw = this;
  sBarHorz->nBarType = win::SB_HORZ;
  sBarVert->nBarType = win::SB_VERT;
  sBarHorz->ReadScrollInfo();
  sBarVert->ReadScrollInfo();
  fLeftScrollbar = (win::GetWindowLongW(CtrlHandle, win::GWL_EXSTYLE) & win::WS_EX_LEFTSCROLLBAR) != 0;
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(CtrlHandle, win::GWL_STYLE));
  sBarHorz->fScrollFlags = (style & win::WS_HSCROLL) ? 8 : 0;
  sBarVert->fScrollFlags = (style & win::WS_VSCROLL) ? 8 : 0;
  bPreventStyleChange = false;
}

void TacScrollWnd::ScrollBarsAttached() {
  SetWndMinThumbSize(CtrlHandle, 3, 16);
  if (TacScrollBar* v = GetWndScrollBar(CtrlHandle, 1)) sBarVert = v;
  if (TacScrollBar* h = GetWndScrollBar(CtrlHandle, 0)) sBarHorz = h;
}

void TacScrollWnd::FreeScrollBars() {
  for (TacScrollBar** b : {&sBarHorz, &sBarVert}) {
    if (!*b) continue;
    (*b)->sw = nullptr;
    delete *b;
    *b = nullptr;
  }
}

void TacScrollWnd::HorzBarRect(win::HWND Wnd, TRect& R) {
  TRect w{};
  win::GetWindowRect(Wnd, &w);
  const int h = sBarHorz && sBarHorz->fScrollVisible ? GetScrollBarSize(sBarHorz, true) : 0;
  const int v = sBarVert && sBarVert->fScrollVisible ? GetScrollBarSize(sBarVert, true) : 0;
  R.bottom = w.bottom - cyBottomEdge;
  R.top = R.bottom - h;
  R.left = w.left + cxLeftEdge + (fLeftScrollbar ? v : 0);
  R.right = w.right - cxRightEdge - (fLeftScrollbar ? 0 : v);
}

void TacScrollWnd::VertBarRect(win::HWND Wnd, TRect& R) {
  TRect w{};
  win::GetWindowRect(Wnd, &w);
  const int h = sBarHorz && sBarHorz->fScrollVisible ? GetScrollBarSize(sBarHorz, true) : 0;
  const int v = sBarVert && sBarVert->fScrollVisible ? GetScrollBarSize(sBarVert, true) : 0;
  R.top = w.top + cyTopEdge;
  R.bottom = w.bottom - cyBottomEdge - h;
  if (fLeftScrollbar) {
    R.left = w.left + cxLeftEdge;
    R.right = R.left + v;
  } else {
    R.right = w.right - cxRightEdge;
    R.left = R.right - v;
  }
}

bool TacScrollWnd::GetBarRect(int BarCode, win::HWND Wnd, TRect& R) {
  if (BarCode == 0)
    HorzBarRect(Wnd, R);
  else if (BarCode == 1)
    VertBarRect(Wnd, R);
  else
    return false;
  return true;
}

win::LRESULT TacScrollWnd::CallPrevWithoutScrollStyle(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam,
                                                      win::LPARAM LParam) {
  const win::LONG_PTR style = win::GetWindowLongW(Wnd, win::GWL_STYLE);
  if (!(static_cast<win::DWORD>(style) & kScrollStyles)) return CallPrevWndProc(Wnd, Msg, LParam, WParam);
  const bool old = bPreventStyleChange;
  bPreventStyleChange = true;
  win::SetWindowLongW(Wnd, win::GWL_STYLE, static_cast<win::LONG>(static_cast<win::DWORD>(style) & ~kScrollStyles));
  const win::LRESULT r = CallPrevWndProc(Wnd, Msg, LParam, WParam);
  win::SetWindowLongW(Wnd, win::GWL_STYLE, static_cast<win::LONG>(style));
  bPreventStyleChange = old;
  return r;
}

win::LRESULT TacScrollWnd::NCCalcSize(win::HWND Wnd, win::WPARAM WParam, win::LPARAM LParam) {
  auto* r = reinterpret_cast<TRect*>(LParam);  // the proposed window rectangle; rgrc[0] in both forms
  if (!r) return CallPrevWndProc(Wnd, win::WM_NCCALCSIZE, LParam, WParam);
  const TRect window = *r;
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  const bool singleLine = IsSingleLineEdit(owner);
  const auto style = static_cast<win::DWORD>(win::GetWindowLongW(Wnd, win::GWL_STYLE));
  const win::LRESULT result = singleLine ? CallPrevWndProc(Wnd, win::WM_NCCALCSIZE, LParam, WParam)
                                         : CallPrevWithoutScrollStyle(Wnd, win::WM_NCCALCSIZE, WParam, LParam);
  TRect& client = *r;
  const int coc = SkinData ? SkinData->COC : 0;
  if (!singleLine && coc != COC_ListViewHandler && coc != COC_TsSkinProvider && coc != COC_VirtualTreeHandler) {
    TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
    if (sd && IsValidSection(sd, SkinData->SkinIndex)) {
      const int offset = sd->gd[static_cast<size_t>(SkinData->SkinIndex)].ScrollBorderOffset;
      if (offset < 0 && client.left - window.left > 1) {
        client.left += offset;
        client.top += offset;
        client.right -= offset;
        client.bottom -= offset;
      }
    }
  }
  cxLeftEdge = client.left - window.left;
  cxRightEdge = window.right - client.right;
  cyTopEdge = client.top - window.top;
  cyBottomEdge = window.bottom - client.bottom;
  if (sBarHorz) {
    sBarHorz->fScrollFlags = (style & win::WS_HSCROLL) ? 8 : 0;
    const int thick = GetScrollBarSize(sBarHorz, true);
    sBarHorz->fScrollVisible = sBarHorz->fScrollFlags && RectHeight(client) >= thick;
    if (sBarHorz->fScrollVisible) client.bottom -= thick;
  }
  if (sBarVert) {
    sBarVert->fScrollFlags = (style & win::WS_VSCROLL) ? 8 : 0;
    const int thick = GetScrollBarSize(sBarVert, true);
    sBarVert->fScrollVisible = sBarVert->fScrollFlags && RectWidth(client) >= thick;
    if (sBarVert->fScrollVisible) {
      if (fLeftScrollbar)
        client.left += thick;
      else
        client.right -= thick;
    }
  }
  return result;
}

bool TacScrollWnd::CornerAtParentGrip() {
  if (!sBarHorz || !sBarVert || !sBarHorz->fScrollVisible || !sBarVert->fScrollVisible || fLeftScrollbar) return false;
  const win::HWND parent = win::GetParent(CtrlHandle);
  if (!parent) return true;
  if (win::GetWindowLongW(parent, win::GWL_STYLE) & win::WS_CHILD) return false;
  TRect h{}, v{}, pc{};
  HorzBarRect(CtrlHandle, h);
  VertBarRect(CtrlHandle, v);
  win::GetClientRect(parent, &pc);
  win::POINT br{pc.right, pc.bottom};
  win::ClientToScreen(parent, &br);
  return v.right == br.x && h.bottom == br.y;
}

bool TacScrollWnd::InCorner(const win::POINT& P) {
  if (!sBarHorz || !sBarVert || !sBarHorz->fScrollVisible || !sBarVert->fScrollVisible) return false;
  TRect h{}, v{};
  HorzBarRect(CtrlHandle, h);
  VertBarRect(CtrlHandle, v);
  return Inside(TRect{v.left, h.top, v.right, h.bottom}, P);
}

void TacScrollWnd::PaintScrollBars(win::HWND Wnd, int ThumbPos, win::HDC DC) {
  TsSkinManager* m = ManagerOf(this);
  if (!m || !m->IsActive() || !SkinData) return;
  // Deliberate: a window whose frame was never painted has no bars on the screen to bring up to date: its first
  // frame paint draws them whole, at the size it then has (a window being shown hears of the focus before it is
  // sized).
  if ((!DC && !FramePainted()) || CheckUpdating(SkinData)) return;
  forms::TControl* owner = SkinData->FOwnerControl;
  if (owner && owner->ControlState().Contains(forms::TControlStateFlag::csCreating)) return;
  if (!win::IsWindowVisible(Wnd) && !(owner && owner->Showing())) return;
  if (SkinData->BGChanged) {
    // Deliberate: the control's look changed: what the window shows is no longer known to match. The cache is made here
    // only for bars painted over it; without a bar shown it waits for the control's own paint, which comes once the
    // window has its size (a window being shown takes the focus before it is sized and its children aligned).
    FrameRepainted();
    const bool barShown = (sBarHorz && sBarHorz->fScrollVisible) || (sBarVert && sBarVert->fScrollVisible);
    if (barShown) SendSkinCommand(Wnd, skcPrepareCache, 0);
  }
  TacSkinData* sd = SkinData->CommonSkinData();
  if (!sd || !sBarHorz || !sBarVert) return;
  // Without a DC the bars go to the window itself, where only what changed is painted; a given DC is painted whole
  // (it may be a bitmap, or a window DC whose frame was just painted).
  const bool onlyChanged = !DC;
  const bool ownSurface = !DC || win::WindowFromDC(DC) == Wnd;
  win::HDC dc = DC;
  auto target = [&] {
    if (!dc) dc = win::GetWindowDC(Wnd);
    return dc;
  };
  const TPoint origin = WindowOrigin(Wnd);
  const TacScrollTracking& t = ScrollTracking();
  TRect hr{}, vr{};
  HorzBarRect(Wnd, hr);
  VertBarRect(Wnd, vr);
  hr = MovedRect(hr, -origin.x, -origin.y);
  vr = MovedRect(vr, -origin.x, -origin.y);
  auto pressed = [&](int Code) { return t.TrackWnd == Wnd && t.PressedBar == Code ? t.HitPart : sbpNone; };
  auto paintBar = [&](int Code, const TRect& R) {
    TacScrollBar* b = Bar(Code);
    TacBarLook look;
    if (!BarLookNow(b, Wnd, ThumbPos, pressed(Code), R, look)) return;
    if (onlyChanged && FLookShown[Code] && FShownLook[Code] == look) return;
    PaintBarLook(b, Wnd, target(), look);
    if (ownSurface) {
      FShownLook[Code] = look;
      FLookShown[Code] = true;
    }
  };
  if (sBarHorz->fScrollVisible) paintBar(0, hr);
  if (sBarVert->fScrollVisible) paintBar(1, vr);

  if (sBarHorz->fScrollVisible && sBarVert->fScrollVisible) {
    CornerLook look;
    look.Rect = TRect{vr.left, hr.top, vr.right, hr.bottom};
    const TRect& corner = look.Rect;
    if (RectWidth(corner) > 0 && RectHeight(corner) > 0) {
      const int page = sd->Scrolls[asLeft].SkinIndex;
      look.FromColor = IsValidSection(sd, page) && sd->gd[static_cast<size_t>(page)].Props[0].Transparency != 100;
      if (look.FromColor) {
        TColor c = sd->gd[static_cast<size_t>(page)].Props[0].Color;
        if (c == static_cast<TColor>(kKeyPixel)) c = m->GetGlobalColor();
        if (!IsScrollEnabled(sBarHorz) || !IsScrollEnabled(sBarVert) || !OwnerEnabled(this)) {
          TColor own = c;
          if (IsValidSection(sd, SkinData->SkinIndex)) {
            const TsGeneralData& g = sd->gd[static_cast<size_t>(SkinData->SkinIndex)];
            own = g.Props[static_cast<size_t>(std::clamp(GetCtrlState(SkinData), 0, std::max(0, g.States - 1)) % 3)]
                      .Color;
          }
          c = static_cast<TColor>(
              MixColorsWeighted(static_cast<std::uint32_t>(own), static_cast<std::uint32_t>(c), 100));
        }
        look.Color = c;
      }
      look.Grip = CornerAtParentGrip() && IsValidImage(sd, sd->GripRightBottom);
      if (!(onlyChanged && FCornerShown && FShownCorner == look)) {
        std::unique_ptr<TBitmap> work(NewBitmap32(RectWidth(corner), RectHeight(corner)));
        if (look.FromColor)
          FillColorRect(work.get(), TRect{0, 0, RectWidth(corner), RectHeight(corner)}, look.Color & 0xFFFFFF, 255);
        else
          FillWithBackground(work.get(), QueryBackground(Wnd, corner, ParentBackgroundOffset(), m));
        if (look.Grip) {
          const TsMaskData& g = sd->ma[static_cast<size_t>(sd->GripRightBottom)];
          PaintSkinGlyph(work.get(), TPoint{RectWidth(corner) - g.Width, RectHeight(corner) - g.Height}, 0,
                         BitmapToCacheInfo(work.get(), 0, 0), g, 1);
        }
        CopyUnlessShown(target(), corner.left, corner.top, RectWidth(corner), RectHeight(corner), work.get(), 0, 0);
        if (ownSurface) {
          FShownCorner = look;
          FCornerShown = true;
        }
      }
    }
  }
  if (!DC && dc) win::ReleaseDC(Wnd, dc);
}

void TacScrollWnd::FrameRepainted() {
  FLookShown[0] = FLookShown[1] = false;
  FCornerShown = false;
}

void TacScrollWnd::ForgetBarImages() {
  for (TacScrollBar* b : {sBarHorz, sBarVert})
    if (b) b->Painted = {};
}

void TacScrollWnd::UpdateScrolls(bool Repaint) {
  if (InDestroying || !SkinData || SkinData->FUpdating || SkinData->FUpdateCount > 0) return;
  if (!CtrlHandle || !win::IsWindowVisible(CtrlHandle)) return;
  if (sBarHorz) sBarHorz->ReadScrollInfo();
  if (sBarVert) sBarVert->ReadScrollInfo();
  if (Repaint && !WindowAnimationActive) PaintScrollBars(CtrlHandle, -1, nullptr);
}

void TacScrollWnd::RepaintBar(int BarCode, int PressedPart) {
  TacScrollBar* b = Bar(BarCode);
  if (!b || !b->fScrollVisible) return;
  TRect r{};
  GetBarRect(BarCode, CtrlHandle, r);
  const TPoint origin = WindowOrigin(CtrlHandle);
  r = MovedRect(r, -origin.x, -origin.y);
  TacBarLook look;
  if (!BarLookNow(b, CtrlHandle, -1, PressedPart, r, look)) return;
  const win::HDC dc = win::GetWindowDC(CtrlHandle);
  PaintBarLook(b, CtrlHandle, dc, look);
  win::ReleaseDC(CtrlHandle, dc);
  FShownLook[BarCode] = look;
  FLookShown[BarCode] = true;
}

// ---- Mouse ------------------------------------------------------------------------------------------------------------
void TacScrollWnd::NCHitTest(forms::TMessage& Message) {
  TacScrollTracking& t = ScrollTracking();
  if (t.InNCHitTest) {
    Message.Result = 0;
    return;
  }
  t.InNCHitTest = true;
  const win::HWND wnd = CtrlHandle;
  TsSkinManager* m = ManagerOf(this);
  if (m && m->ActiveControl() != wnd && SkinData && !SkinData->FMouseAbove) {
    forms::TControl* owner = SkinData->FOwnerControl;
    if (!owner || IsMouseOverControl(owner)) m->SetActiveControl(wnd);
  }
  const win::POINT p{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
  TRect h{}, v{};
  HorzBarRect(wnd, h);
  VertBarRect(wnd, v);
  if (sBarHorz && sBarHorz->fScrollVisible && Inside(h, p)) {
    Message.Result = IsScrollEnabled(sBarHorz) && OwnerEnabled(this) ? win::HTHSCROLL : win::HTNOWHERE;
  } else if (sBarVert && sBarVert->fScrollVisible && Inside(v, p)) {
    Message.Result = IsScrollEnabled(sBarVert) && OwnerEnabled(this) ? win::HTVSCROLL : win::HTNOWHERE;
  } else if (InCorner(p) && CornerAtParentGrip()) {
    Message.Result = win::HTBOTTOMRIGHT;
  } else {
    Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
  }
  t.InNCHitTest = false;
}

void TacScrollWnd::NCMouseMove(forms::TMessage& Message) {
  TacScrollTracking& t = ScrollTracking();
  const win::HWND wnd = CtrlHandle;
  if (t.TrackWnd != wnd && t.HoverTimer && t.TrackWnd && win::IsWindow(t.TrackWnd)) {
    // Deliberate: the hover moves to another window: the old one's check stops, else it would tick on there.
    win::KillTimer(t.TrackWnd, acHoverTimerID);
    t.HoverTimer = 0;
    t.HoverBar = t.HoverPart = t.LastHoverPart = -1;
  }
  t.TrackWnd = wnd;
  const int bar = Message.WParam == win::HTHSCROLL ? 0 : Message.WParam == win::HTVSCROLL ? 1 : -1;
  if (bar >= 0 && bar != t.HoverBar) {
    t.LastHoverPart = t.HoverPart = -1;
    GetBarRect(bar, wnd, t.HoverBarRect);
    t.HoverBar = bar;
    t.HoverTimer = win::SetTimer(wnd, acHoverTimerID, acHoverInterval, nullptr);
    PaintScrollBars(wnd, -1, nullptr);
  }
  Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
}

void TacScrollWnd::NCLButtonDown(forms::TMessage& Message) {
  TacScrollTracking& t = ScrollTracking();
  const win::HWND wnd = CtrlHandle;
  t.TrackWnd = wnd;
  const bool horz = Message.WParam == win::HTHSCROLL;
  t.ScrollMsg = horz ? win::WM_HSCROLL : win::WM_VSCROLL;
  t.PressedBar = horz ? 0 : 1;
  TacScrollBar* b = Bar(t.PressedBar);
  const win::POINT p{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
  TRect r{};
  GetBarRect(t.PressedBar, wnd, r);
  if (b) b->ReadScrollInfo();
  t.PressedPart = b && b->fScrollVisible ? ScrollBarHitTest(b, wnd, r, p) : sbpNone;
  if (t.PressedPart == sbpNone) {
    t.PressedBar = -1;
    t.ScrollMsg = 0;
    Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  // Deliberate: a disabled bar takes no press at all (no capture, no scroll and no end-of-scroll message).
  if (!IsScrollEnabled(b) || !OwnerEnabled(this)) t.PressedPart = sbpNone;
  switch (t.PressedPart) {
    case sbpFirstArrow:
    case sbpSecondArrow:
    case sbpPageBefore:
    case sbpPageAfter:
      t.HitPart = t.PressedPart;
      t.LastMovePart = t.PressedPart;
      RepaintBar(t.PressedBar, t.HitPart);
      SendScrollMessage(wnd, t.ScrollMsg, t.PressedPart, 0);
      t.HitPart = t.PressedPart;
      t.RepeatTimer = win::SetTimer(wnd, acFirstRepeatTimerID, acFirstRepeatDelay, nullptr);
      break;
    case sbpPageJump:
      GetThumbRect(b, r, t.ThumbSize, t.ThumbPos);
      t.TrackBounds = r;
      t.ThumbMouseOffset = t.ThumbSize / 2;
      t.LastThumbPos = b->ScrollInfo.nPos;
      TrackThumb(t.PressedBar, p);
      t.PressedPart = sbpNone;
      RepaintBar(t.PressedBar, sbpNone);
      t.PressedBar = -1;
      t.ScrollMsg = 0;
      break;
    case sbpThumb: {
      GetThumbRect(b, r, t.ThumbSize, t.ThumbPos);
      t.TrackBounds = r;
      fThumbTracking = true;
      b->ScrollInfo.nTrackPos = b->ScrollInfo.nPos;
      t.ThumbMouseOffset = (horz ? p.x : p.y) - t.ThumbPos;
      t.LastThumbPos = b->ScrollInfo.nPos;
      PaintTrackedThumb(t.PressedBar, t.ThumbPos);
      break;
    }
    default:
      t.PressedBar = -1;
      t.ScrollMsg = 0;
      break;
  }
  if (t.PressedPart != sbpNone) win::SetCapture(wnd);
  Message.Result = 0;
}

void TacScrollWnd::PressStep(const win::POINT& Pt) {
  TacScrollTracking& t = ScrollTracking();
  TacScrollBar* b = Bar(t.PressedBar);
  if (!b) return;
  b->ReadScrollInfo();
  TRect r{};
  GetBarRect(t.PressedBar, CtrlHandle, r);
  const int part = ScrollBarHitTest(b, CtrlHandle, r, Pt);
  t.HitPart = part == t.PressedPart ? t.PressedPart : sbpNone;
  if (part != t.LastMovePart) RepaintBar(t.PressedBar, t.HitPart);
  t.LastMovePart = part;
}

void TacScrollWnd::MouseMove(forms::TMessage& Message) {
  TacScrollTracking& t = ScrollTracking();
  const bool ours = t.TrackWnd == CtrlHandle;
  if (ours && fThumbTracking) {
    TrackThumb(t.PressedBar, MessagePos());
    Message.Result = 0;
    return;
  }
  if (!ours || t.PressedPart == sbpNone) {
    Message.Result = CallPrevWndProc(CtrlHandle, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  PressStep(MessagePos());
  Message.Result = 0;
}

void TacScrollWnd::LButtonUp(forms::TMessage& Message) {
  TacScrollTracking& t = ScrollTracking();
  const win::HWND wnd = CtrlHandle;
  if (t.PressedPart == sbpNone || t.TrackWnd != wnd) {
    Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  EndPress(!(IsDropDownListHandler() && Tag != -1));
  const bool passOn = static_cast<win::LONG_PTR>(Message.WParam) != -1 &&
                      !KeepsReleaseForItself(SkinData ? SkinData->FOwnerControl : nullptr) && !IsDropDownListHandler();
  Message.Result = passOn ? CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam) : 0;
}

void TacScrollWnd::EndPress(bool ReleaseMouse) {
  TacScrollTracking& t = ScrollTracking();
  const win::HWND wnd = CtrlHandle;
  const int part = t.PressedPart, bar = t.PressedBar, last = t.LastThumbPos;
  const win::UINT msg = t.ScrollMsg;
  const bool dragging = fThumbTracking;
  // Deliberate: nothing is pressed before the capture goes, so that the capture change this causes finds no press
  // to end.
  fThumbTracking = false;
  t.PressedPart = t.HitPart = t.PressedBar = -1;
  t.RepeatTimer = 0;
  t.ScrollMsg = 0;
  if (ReleaseMouse) win::ReleaseCapture();
  if (part >= sbpFirstArrow && part <= sbpPageAfter) {
    win::KillTimer(wnd, acFirstRepeatTimerID);
    win::KillTimer(wnd, acRepeatTimerID);
    NoRepaint guard(this);
    SendScrollMessage(wnd, msg, win::SB_ENDSCROLL, 0);
  } else if (part == sbpThumb) {
    NoRepaint guard(this);
    if (dragging) SendScrollMessage(wnd, msg, win::SB_THUMBPOSITION, last);
    SendScrollMessage(wnd, msg, win::SB_ENDSCROLL, last);
  }
  if (Bar(bar)) {
    Bar(bar)->ReadScrollInfo();
    RepaintBar(bar, sbpNone);
  }
}

void TacScrollWnd::Timer(forms::TMessage& Message) {
  TacScrollTracking& t = ScrollTracking();
  const win::HWND wnd = CtrlHandle;
  bool passed = false;
  if (!t.RepeatTimer && !t.HoverTimer) {
    Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
    passed = true;
  }
  switch (Message.WParam) {
    case acHoverTimerID: {
      if (fThumbTracking) break;
      if (t.TrackWnd != wnd) {  // a check left over from an earlier hover
        win::KillTimer(wnd, acHoverTimerID);
        break;
      }
      win::POINT p{};
      win::GetCursorPos(&p);
      // Deliberate: a window covering part of the bar's rectangle has the pointer there, not the bar.
      if (Inside(t.HoverBarRect, p) && Bar(t.HoverBar) && win::WindowFromPoint(p) == wnd) {
        TacScrollBar* b = Bar(t.HoverBar);
        b->ReadScrollInfo();
        t.HoverPart = ScrollBarHitTest(b, wnd, t.HoverBarRect, p);
        if (t.HoverPart != t.LastHoverPart) RepaintBar(t.HoverBar, sbpNone);
        t.LastHoverPart = t.HoverPart;
      } else {
        win::KillTimer(wnd, acHoverTimerID);
        const int bar = t.HoverBar;
        t.HoverTimer = 0;
        t.HoverBar = t.HoverPart = t.LastHoverPart = -1;
        RepaintBar(bar, sbpNone);  // without its hot part
      }
      break;
    }
    case acFirstRepeatTimerID:
    case acRepeatTimerID: {
      // Deliberate: the first repeat comes 300 ms after the press; it hands over to the 55 ms repeat. The first timer
      // also steps at once, rather than only starting the repeat timer: that would put the second step 355 ms after the
      // press, where holding an arrow is meant to step again 300 ms after it.
      if (Message.WParam == acFirstRepeatTimerID) {
        win::KillTimer(wnd, acFirstRepeatTimerID);
        if (t.TrackWnd == wnd && t.PressedPart != sbpNone)
          t.RepeatTimer = win::SetTimer(wnd, acRepeatTimerID, acRepeatInterval, nullptr);
      }
      if (t.TrackWnd != wnd || t.PressedPart == sbpNone) {
        win::KillTimer(wnd, acRepeatTimerID);
      } else {
        win::POINT p{};
        win::GetCursorPos(&p);
        PressStep(p);
        if (t.HitPart != sbpNone) {
          NoRepaint guard(this);
          SendScrollMessage(wnd, t.ScrollMsg, t.HitPart, 0);
        }
      }
      Message.Result = 0;
      break;
    }
    default:
      if (!passed) Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
  }
}

void TacScrollWnd::TrackHorzThumb(const win::POINT& Pt) { TrackThumb(0, Pt); }
void TacScrollWnd::TrackVertThumb(const win::POINT& Pt) { TrackThumb(1, Pt); }

void TacScrollWnd::PaintTrackedThumb(int BarCode, int ThumbStart) {
  const TacScrollTracking& t = ScrollTracking();
  TacScrollBar* b = Bar(BarCode);
  TacSkinData* sd = SkinDataOf(this);
  if (!b || !sd || !b->fScrollVisible) return;
  const bool horz = b->IsHorz();
  const TPoint origin = WindowOrigin(CtrlHandle);
  const TRect local = MovedRect(t.TrackBounds, -origin.x, -origin.y);
  if (RectWidth(local) <= 0 || RectHeight(local) <= 0) return;
  std::unique_ptr<TBitmap> own;
  TBitmap* work = KeptBitmap(&b->BarBmp, own, RectWidth(local), RectHeight(local));
  if (work->Empty()) return;
  FillWithBackground(work, QueryBackground(CtrlHandle, local, ParentBackgroundOffset(), ManagerOf(this)));
  TacBarLook look;
  look.Thumb = 2;
  const int along = horz ? RectWidth(local) : RectHeight(local);
  look.ThumbStart = ThumbStart - (horz ? t.TrackBounds.left : t.TrackBounds.top);
  look.ThumbLength = t.ThumbSize;
  look.ShowThumb = 2 * GetScrollBarSize(b, false) < along;
  PaintBarImage(work, b, sd, look);
  FLookShown[BarCode] = false;  // the dragged thumb is no look a later paint compares with
  b->Painted = {};
  const win::HDC dc = win::GetWindowDC(CtrlHandle);
  win::BitBlt(dc, local.left, local.top, RectWidth(local), RectHeight(local), work->Canvas()->Handle(), 0, 0,
              win::SRCCOPY);
  win::ReleaseDC(CtrlHandle, dc);
}

void TacScrollWnd::TrackThumb(int BarCode, const win::POINT& Pt) {
  TacScrollTracking& t = ScrollTracking();
  TacScrollBar* b = Bar(BarCode);
  if (!b) return;
  b->ReadScrollInfo();
  const bool horz = b->IsHorz();
  const int a = GetScrollBarSize(b, false);
  const int trackFrom = (horz ? t.TrackBounds.left : t.TrackBounds.top) + a;
  const int trackTo = (horz ? t.TrackBounds.right : t.TrackBounds.bottom) - a;
  int thumb = (horz ? Pt.x : Pt.y) - t.ThumbMouseOffset;
  thumb = std::max(trackFrom, std::min(thumb, trackTo - t.ThumbSize));
  PaintTrackedThumb(BarCode, thumb);

  // Deliberate: the largest position the thumb stands for is nMax - max(nPage - 1, 0), at the end of the track, on a
  // vertical bar as on a horizontal one: one more on the vertical bar would report a position the bar cannot take,
  // and a control following the thumb would scroll one line past its end.
  const win::SCROLLINFO& si = b->ScrollInfo;
  const int offset = thumb - trackFrom;
  const long long r = static_cast<long long>(si.nMax) - si.nMin;
  int position;
  if (r < 1) {
    position = offset;
  } else {
    const int last = ClampToInt(r - std::max<long long>(static_cast<long long>(si.nPage) - 1, 0));
    position = forms::MulDiv(offset, last, (trackTo - trackFrom) - t.ThumbSize);
    position = std::max(0, std::min(position, last));
  }
  const int value = ClampToInt(static_cast<long long>(position) + si.nMin);
  if (value != t.LastThumbPos) {
    b->ScrollInfo.nTrackPos = value;
    NoRepaint guard(this);
    SendScrollMessage(CtrlHandle, t.ScrollMsg, win::SB_THUMBTRACK, value);
  }
  t.LastThumbPos = value;
}

// ---- Window procedure ---------------------------------------------------------------------------------------------------
bool TacScrollWnd::CommandSwitch(forms::TMessage& Message) {
  const win::HWND wnd = CtrlHandle;
  TsCommonData* d = SkinData;
  auto passOn = [&] { Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam); };
  const bool ownManager = d && reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
  switch (AlphaCmdOf(Message)) {
    case skcSkinLoaded:
      FrameRepainted();  // the bars take the new skin's pictures
      ForgetBarImages();
      if (ownManager) {
        d->UpdateIndexes(true);
        passOn();
        BroadcastSkinCommand(d->FOwnerControl, wnd, Message);
      } else {
        passOn();
      }
      return true;
    case skcSkinRemoved:
      if (ownManager && !Destroyed) RestoreStdParams();
      passOn();
      return true;
    case skcSkinApplied:
      FrameRepainted();
      ForgetBarImages();
      if (ownManager) {
        d->UpdateIndexes(true);
        d->SetBGChanged(true);
      }
      passOn();
      return true;
    case skcParentUpdated:
      if (d && (d->COC == COC_TsFrameAdapter || d->OwnerProvider())) {
        passOn();
      } else if (d && d->FUpdating && !CheckUpdating(d, true)) {
        win::RedrawWindow(wnd, nullptr, nullptr, win::rdwRedrawAll);
        if (d->FOwnerControl) RefreshChildControls(d->FOwnerControl);
      }
      return true;
    case skcIsSkinned:
    case skcChildMoved: Message.Result = 1; return true;
    case skcSetUpdating:
      if (d) d->SetUpdating(win::LOWORD(Message.WParam) == 1);
      passOn();
      return true;
    case skcGetHandler: Message.Result = reinterpret_cast<win::LRESULT>(static_cast<TacMainWnd*>(this)); return true;
    case skcSetSection:
      if (Message.LParam && d) {
        d->SetSkinSection(*reinterpret_cast<const String*>(Message.LParam));
        Message.Result = 1;
      } else {
        Message.Result = 0;
      }
      return true;
    case skcGetBGColor:
      passOn();
      if (Message.Result == 0 && d) Message.Result = static_cast<win::LRESULT>(GetStateBgColor(d, 0, nullptr));
      return true;
    case skcPrepareCache:
      passOn();
      if (d && d->BGChanged && !CheckUpdating(d) && Message.Result != -2) {
        GetWindowAndParentRects(this);
        PrepareCtrlCache(d, wnd, DlgMode);
        PaintBorderCorners(d, 0, this);
      }
      return true;
    case skcMouseEnter:
    case skcMouseLeave: {
      if (d) {
        forms::TMessage m{AlphaCmdOf(Message) == skcMouseEnter ? forms::CM_MOUSEENTER : forms::CM_MOUSELEAVE, 0, 0, 0};
        HandleCommonMessage(m, d);
      }
      return true;
    }
    case skcGetBackground:
      if (!d) {
        passOn();
        return true;
      }
      passOn();
      if (auto* q = reinterpret_cast<TacBackgroundQuery*>(Message.LParam); q && q->AnswerType == 0)
        FillBackgroundInfo(d, *q, 0, nullptr);
      return true;
    case skcGetSkinData: Message.Result = reinterpret_cast<win::LRESULT>(d); return true;
    case skcGetApplication: Message.Result = reinterpret_cast<win::LRESULT>(forms::Application); return true;
    case skcGetPPI: Message.Result = d ? d->CurrentPPI() : 96; return true;
    default: passOn(); return true;
  }
}

void TacScrollWnd::acWndProc(forms::TMessage& Message) {
  const win::HWND wnd = CtrlHandle;
  forms::TControl* owner = SkinData ? SkinData->FOwnerControl : nullptr;
  // Step 1: whatever the state.
  switch (Message.Msg) {
    case win::WM_DESTROY:
    case win::WM_NCDESTROY:
      if (Destroyed) break;
      if (auto* w = dynamic_cast<forms::TWinControl*>(owner)) {
        for (int i = 0; i < w->ControlCount(); ++i)
          if (auto* sb = dynamic_cast<forms::TSpeedButton*>(w->Controls(i))) sb->Perform(win::WM_DESTROY, 0, 0);
      }
      if (OldProc || OldWndProc) {
        TacMainWnd* self = this;
        if (owner) {
          DetachScrollWndHandler(wnd, false, false, self);
          SendMessageDirect(wnd, Message.Msg, Message.WParam, Message.LParam);
        } else if (CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam) == 0) {
          DetachScrollWndHandler(wnd, false, false, self);
        }
        Message.Result = 1;
      } else {
        Message.Result = SendMessageDirect(wnd, Message.Msg, Message.WParam, Message.LParam);
      }
      if (SkinData && SkinData->FCacheBmp) SkinData->FCacheBmp->SetSize(0, 0);
      return;
    case win::WM_UPDATEUISTATE: return;
    case win::WM_CONTEXTMENU:
      if (owner) HookControlMenu(owner->PopupMenu(), SkinData->SkinManager());
      break;
    case win::WM_STYLECHANGED:
      fLeftScrollbar = (win::GetWindowLongW(wnd, win::GWL_EXSTYLE) & win::WS_EX_LEFTSCROLLBAR) != 0;
      break;
    case forms::CM_RECREATEWND:
      if (!win::IsWindowVisible(wnd)) {
        auto* combo = dynamic_cast<forms::TCustomComboBox*>(owner);
        if (combo && combo->Name().empty()) return;
      }
      break;
    default: break;
  }
  // Step 2: detached, or not skinned.
  if (Destroyed) {
    if (Message.Msg == win::WM_NOTIFY || Message.Msg == forms::CN_NOTIFY)
      Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  if (!SkinData || !SkinData->Skinned()) {
    if (Message.Msg == SM_ALPHACMD && SkinData) {
      const int code = AlphaCmdOf(Message);
      if (code == skcSkinLoaded && reinterpret_cast<TsSkinManager*>(Message.LParam) == SkinData->SkinManager())
        SkinData->UpdateIndexes(true);
      if (code == skcGetSkinData) {
        Message.Result = reinterpret_cast<win::LRESULT>(SkinData);
        return;
      }
    }
    Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
    return;
  }
  // Step 3: skinned.
  switch (Message.Msg) {
    case win::WM_NOTIFY: Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam); return;
    case win::WM_STYLECHANGED:
      if (bPreventStyleChange) {
        Message.Result = 0;
        return;
      }
      Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
      return;
    case win::WM_NCCALCSIZE:
      Message.Result = NCCalcSize(wnd, Message.WParam, Message.LParam);
      ScrollsInitialized = true;
      return;
    case win::WM_NCHITTEST: NCHitTest(Message); return;
    case win::WM_NCPAINT:
      if (win::IsWindowVisible(wnd) && !ScrollsInitialized)
        win::SetWindowPos(wnd, nullptr, 0, 0, 0, 0, win::swpFrameChanged);
      // Deliberate: the previous procedure paints the frame first; the skinned bars then cover what it drew for
      // the standard ones (painted the other way round, its frame would cover the bars).
      Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
      if (win::IsWindowVisible(wnd) && !CheckUpdating(SkinData) && !DontRepaint && ScrollsInitialized)
        PaintScrollBars(wnd, -1, nullptr);
      return;
    case win::WM_NCMOUSEMOVE: NCMouseMove(Message); return;
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCLBUTTONDBLCLK:
      if (Message.WParam == win::HTHSCROLL || Message.WParam == win::HTVSCROLL)
        NCLButtonDown(Message);
      else
        Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
      return;
    case win::WM_NCRBUTTONDOWN:
    case win::WM_NCRBUTTONUP:
    case win::WM_NCMBUTTONDOWN:
    case win::WM_NCMBUTTONUP:
      if (Message.WParam == win::HTHSCROLL || Message.WParam == win::HTVSCROLL)
        Message.Result = 0;
      else
        Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
      return;
    case win::WM_SYSCOMMAND:
      if (Message.WParam == (win::SC_VSCROLL | win::HTVSCROLL)) return;
      Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
      return;
    case win::WM_TIMER:
      Timer(Message);
      // Deliberate: the hover check repaints the bar itself when the hovered part changes; repainting after each tick
      // would redraw the bars fifty times a second for as long as the pointer rests on them.
      if (Message.WParam != acHoverTimerID && !DontRepaint && !fThumbTracking) UpdateScrolls(true);
      return;
    case win::WM_CAPTURECHANGED: {
      // Deliberate: another window took the mouse in the middle of a press (a menu, a message box): the press ends as
      // if the button were released there, else the thumb would stay stuck to the pointer.
      const TacScrollTracking& t = ScrollTracking();
      if (t.TrackWnd == wnd && t.PressedPart != sbpNone && reinterpret_cast<win::HWND>(Message.LParam) != wnd)
        EndPress(false);
      Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
      return;
    }
    case win::WM_MOUSEMOVE: MouseMove(Message); return;
    case win::WM_LBUTTONUP: LButtonUp(Message); return;
    case SM_ALPHACMD: CommandSwitch(Message); return;
    default: break;
  }
  Message.Result = CallPrevWndProc(wnd, Message.Msg, Message.LParam, Message.WParam);
  switch (Message.Msg) {
    case win::WM_MOUSEWHEEL:
    case forms::CM_MOUSEWHEEL:
      if (!DontRepaint) UpdateScrolls(true);
      break;
    case forms::CM_FOCUSCHANGED: UpdateScrolls(true); break;
    case forms::CM_BIDIMODECHANGED:
      fLeftScrollbar = (win::GetWindowLongW(wnd, win::GWL_EXSTYLE) & win::WS_EX_LEFTSCROLLBAR) != 0;
      win::SetWindowPos(wnd, nullptr, 0, 0, 0, 0, win::swpFrameChanged);
      break;
    default: break;
  }
}

}  // namespace skin
