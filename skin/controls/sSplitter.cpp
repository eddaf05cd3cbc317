#include "skin/controls/sSplitter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/Arrows.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/acGlow.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"

namespace skin {

using forms::TAlign;
using forms::TColor;
using forms::TControl;
using forms::TRect;

namespace {

// The application's hints are off while the mouse button is down on a splitter.
bool HintsSaved = false;
bool SavedShowHint = true;

void SuspendHints() {
  if (HintsSaved || !forms::Application) return;
  SavedShowHint = forms::Application->ShowHint();
  HintsSaved = true;
  forms::Application->SetShowHint(false);
}

void RestoreHints() {
  if (!HintsSaved) return;
  HintsSaved = false;
  if (forms::Application) forms::Application->SetShowHint(SavedShowHint);
}

int SectionIndex(TsSkinManager* m, TacSection s) { return m ? m->SkinCommonInfo.Sections[static_cast<size_t>(s)] : -1; }

}  // namespace

TsSplitter::TsSplitter(rtl::TComponent* AOwner)
    : forms::TSplitter(AOwner), FGlyph(new forms::TBitmap), FCommonData(new TsCommonData(this, false)) {
  FCommonData->COC = COC_TsSplitter;
  using F = forms::TControlStyleFlag;
  SetControlStyle({F::csAcceptsControls, F::csCaptureMouse, F::csClickEvents, F::csOpaque, F::csDoubleClicks});
  SetResizeStyle(forms::TResizeStyle::rsUpdate);
  SetWidth(6);
}

TsSplitter::~TsSplitter() {
  if (Pressed || FSizing) RestoreHints();
  delete FCommonData;
  FCommonData = nullptr;
  delete FGlyph;
  FGlyph = nullptr;
}

void TsSplitter::AfterConstruction() {
  forms::TSplitter::AfterConstruction();
  FCommonData->Loaded(true);
}

void TsSplitter::Loaded() {
  forms::TSplitter::Loaded();
  FCommonData->Loaded(true);
}

void TsSplitter::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TSplitter::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  if (AComponent == SavedControl) SavedControl = nullptr;
  if (AComponent == FControl) FControl = nullptr;
}

void TsSplitter::SetBoolean(int Index, bool Value) {
  bool& field = Index == 0 ? FSizingByClick : FShowGrip;
  if (field == Value) return;
  field = Value;
  FCommonData->Invalidate(false);
}

void TsSplitter::SetGlyph(forms::TBitmap* Value) {
  FGlyph->Assign(Value);
  Repaint();
}

void TsSplitter::SetGripState(int S) {
  if (FGripState == S) return;
  FGripState = static_cast<std::int16_t>(S);
  FCommonData->SetBGChanged(true);
  Repaint();
}

bool TsSplitter::Vertical() const { return Align() == TAlign::alLeft || Align() == TAlign::alRight; }

int TsSplitter::SizeOf(TControl* Control) const { return Vertical() ? Control->Width() : Control->Height(); }

TRect TsSplitter::GetGripRect(bool Full) const {
  const int w = Width(), h = Height();
  TRect r{};
  if (!Vertical()) {
    r.left = (w - w / 3) / 2;
    r.right = r.left + w / 3;
    r.top = Full ? 0 : (h - 4) / 2;
    r.bottom = Full ? h : r.top + 4;
  } else {
    r.top = (h - h / 3) / 2;
    r.bottom = r.top + h / 3;
    r.left = Full ? 0 : (w - 4) / 2;
    r.right = Full ? w : r.left + 4;
  }
  return r;
}

int TsSplitter::ArrowDirection() const {
  const bool open = FPrevSize == 0;
  switch (Align()) {
    case TAlign::alTop: return open ? 1 : 3;
    case TAlign::alBottom: return open ? 3 : 1;
    case TAlign::alLeft: return open ? 0 : 2;
    default: return open ? 2 : 0;
  }
}

TControl* TsSplitter::FindSizedControl() {
  forms::TWinControl* p = Parent();
  if (!p) return nullptr;
  // Deliberate: the class library gives controls no margins to align with: the probe and the bounds are taken as they
  // stand.
  forms::TPoint at{Left(), Top()};
  switch (Align()) {
    case TAlign::alTop: at.y -= 1; break;
    case TAlign::alBottom: at.y += Height(); break;
    case TAlign::alLeft: at.x -= 1; break;
    case TAlign::alRight: at.x += Width(); break;
    default: return nullptr;
  }
  const TRect own = BoundsRect();
  auto inside = [](const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  TControl* flat = nullptr;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    const bool before = c->Align() == TAlign::alTop || c->Align() == TAlign::alLeft;
    if (r.right == r.left) (before ? r.left : r.right) += before ? -1 : 1;
    if (inside(r, at.x, at.y)) return c;
    if (r.bottom == r.top && !flat) {
      // A control collapsed to no height: one whose corner touches the splitter is its neighbour.
      if (before)
        r.top -= 1;
      else {
        r.right -= 1;
        r.bottom -= 1;
      }
      if (inside(own, r.left, r.top) || inside(own, r.right, r.top) || inside(own, r.left, r.bottom) ||
          inside(own, r.right, r.bottom))
        flat = c;
    }
  }
  if (!flat) return nullptr;
  switch (Align()) {
    case TAlign::alTop:
      flat->SetTop(Top() - 1);
      SetTop(Top() + 1);
      break;
    case TAlign::alBottom: flat->SetTop(Top() + Height() + 1); break;
    case TAlign::alLeft:
      flat->SetLeft(Left() - 1);
      SetLeft(Left() + 1);
      break;
    case TAlign::alRight: flat->SetLeft(Left() + Width() + 1); break;
    default: break;
  }
  return flat;
}

void TsSplitter::MouseDown(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  StopStateAnimation(FCommonData);
  FControl = FindSizedControl();
  const TRect grip = GetGripRect(true);
  if (FSizingByClick && X >= grip.left && X < grip.right && Y >= grip.top && Y < grip.bottom) {
    Pressed = true;
    SetGripState(2);
  }
  SuspendHints();
  if (AutoSnap() && Parent()) {
    forms::TWinControl* p = Parent();
    for (int i = 0; i < p->ControlCount(); ++i) {
      TControl* c = p->Controls(i);
      if (c == this) continue;
      if (c->Align() == TAlign::alTop && c->Height() == 0)
        c->SetTop(Top());
      else if (c->Align() == TAlign::alBottom && c->Height() == 0)
        c->SetTop(Top() + Height());
      else if (c->Align() == TAlign::alLeft && c->Width() == 0)
        c->SetLeft(Left());
    }
  }
  // Deliberate: no key handler of the focused control is taken away: the class library's splitter hears Esc as a dialog
  // key.
  FDragStarted = !FSizingByClick || Pressed;
  if (FDragStarted) forms::TSplitter::MouseDown(Button, Shift, X, Y);
  if (FSizingByClick && FGripState == 0) return;
  FSizing = true;
  if (ResizeStyle() == forms::TResizeStyle::rsUpdate) Repaint();
}

void TsSplitter::MouseMove(forms::TShiftState Shift, int X, int Y) {
  const forms::TPoint down = DownPos();
  if (X != down.x || Y != down.y) Pressed = false;
  if (!FSizingByClick || !FShowGrip) {
    forms::TSplitter::MouseMove(Shift, X, Y);
    return;
  }
  const TRect grip = GetGripRect(true);
  const int was = FGripState;
  std::optional<TacTimerState> anim;
  if (X >= grip.left && X < grip.right && Y >= grip.top && Y < grip.bottom) {
    if (FOldCursor == 0) FOldCursor = Cursor();
    SetCursor(forms::crArrow);
    FGripState = static_cast<std::int16_t>(Pressed ? 2 : 1);
    if (FGripState != was) anim = tsPartEnter;
  } else {
    if (Cursor() == forms::crDefault || Cursor() == forms::crArrow) {
      if (FOldCursor != 0)
        SetCursor(FOldCursor);
      else
        SetCursor(Vertical() ? forms::crHSplit : forms::crVSplit);
    }
    FGripState = 0;
    if (was != 0) anim = tsPartLeave;
  }
  if (anim) {
    FCommonData->SetBGChanged(false);
    AnimateControlState(FCommonData, *anim, GraphicBlendStep, true, false, true);
  }
}

void TsSplitter::MouseUp(forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y) {
  const bool byClick = FSizingByClick && Pressed;
  if (byClick) {
    FControl = FindSizedControl();
    if (FControl) {
      int newSize, remembered;
      if (FPrevSize != 0) {
        newSize = FPrevSize;
        remembered = 0;
      } else {
        newSize = 0;
        remembered = SizeOf(FControl);
      }
      if (CanResize(newSize)) {
        FPrevSize = static_cast<std::int16_t>(remembered);
        SetNewSize(newSize);
        FSplitterState = newSize == 0 ? TacSplitterState::ssClosed : TacSplitterState::ssOpened;
      }
    }
    SetGripState(0);
  }
  // Deliberate: a drag begun on the grip ends here too, although moving the mouse let go of the press: the class
  // library's splitter hears the button come up whenever it heard it go down, or its drag would never end.
  if (!FSizingByClick || byClick || FDragStarted) {
    FDragStarted = false;
    Pressed = false;
    forms::TSplitter::MouseUp(Button, Shift, X, Y);
    FSizing = false;
    if (ResizeStyle() == forms::TResizeStyle::rsUpdate) Repaint();
  }
  RestoreHints();
}

void TsSplitter::SetState(TacSplitterState Value) {
  if (FSplitterState == Value) return;
  FSplitterState = Value;
  if (ComponentState() & rtl::csLoading) return;
  FSizing = true;
  FControl = FindSizedControl();
  TControl* c = FControl ? FControl : SavedControl;
  int newSize = 0;
  if (Value == TacSplitterState::ssClosed) {
    FPrevSize = static_cast<std::int16_t>(c ? SizeOf(c) : MinSize());
    SavedControl = c;
  } else {
    newSize = FPrevSize;
    FPrevSize = 0;
    // Deliberate: a splitter that never found a neighbour has no control to open beside; it only takes the state,
    // where moving to a control that is not there would fail.
    if (c) {
      if (Align() == TAlign::alTop) SetTop(c->Top() + 1);
      if (Align() == TAlign::alLeft) SetLeft(c->Left() + 1);
    }
  }
  SetGripState(0);
  ResizeControlTo(c, newSize);
  if (Value == TacSplitterState::ssClosed && Align() == TAlign::alLeft && FControl) {
    FControl->SetLeft(FControl->Left() - 1);
    SetLeft(Left() + 1);
  }
  FSizing = false;
  Repaint();
}

void TsSplitter::DrawGlyph(forms::TBitmap* Dst, win::HDC DC, const TRect& R) {
  const int gw = FGlyph->Width(), gh = FGlyph->Height();
  const int x = R.left + (R.right - R.left - gw) / 2, y = R.top + (R.bottom - R.top - gh) / 2;
  if (FGlyph->PixelFormat() == forms::TPixelFormat::pf32bit) {
    forms::TBitmap* under = Dst;
    if (!under) {
      // A copy of the target's pixels to composite over.
      under = NewBitmap32(gw, gh);
      win::BitBlt(under->Canvas()->Handle(), 0, 0, gw, gh, DC, x, y, win::SRCCOPY);
    }
    const TRect dst = Dst ? TRect{x, y, x + gw, y + gh} : TRect{0, 0, gw, gh};
    BlendBitmapRectOverCache(dst, TRect{0, 0, gw, gh}, under, false, acEmptyCacheInfo, FGlyph);
    if (!Dst) {
      win::BitBlt(DC, x, y, gw, gh, under->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      delete under;
    }
    return;
  }
  FGlyph->SetTransparent(true);
  forms::TCanvas canvas;
  canvas.SetHandle(DC);
  canvas.Draw(x, y, FGlyph);
  canvas.SetHandle(nullptr);
}

void TsSplitter::PaintDottedGrip(forms::TCanvas* Canvas, const TRect& R) {
  TsSkinManager* m = FCommonData->SkinManager();
  // Deliberate: a manager without a skin has no palette of its own (zeros, or the colours of a skin no longer shown):
  // the dots then take the splitter's colour.
  const std::uint32_t c = forms::ColorToRGB(m && m->Active() ? m->GetGlobalColor() : Color());
  const auto light = static_cast<win::COLORREF>(MixColorsWeighted(c, 0xFFFFFF, 127));
  const auto dark = static_cast<win::COLORREF>(MixColorsWeighted(c, 0, 127));
  win::HDC dc = Canvas->Handle();
  for (int y = R.top; y < R.bottom; y += 2)
    for (int x = R.left; x < R.right; x += 2) {
      win::SetPixel(dc, x, y, light);
      win::SetPixel(dc, x + 1, y + 1, dark);
    }
}

TCacheInfo TsSplitter::BackgroundUnder() {
  TacBackgroundQuery q;
  q.X = Left();
  q.Y = Top();
  q.R = TRect{0, 0, Width(), Height()};
  if (Parent()) QueryControlBackground(q, Parent(), false);
  return BackgroundQueryToCacheInfo(q);
}

int TsSplitter::FaceState() const {
  if (FSizingByClick) return 0;
  return FSizing && ResizeStyle() == forms::TResizeStyle::rsUpdate ? 2 : GetCtrlState(FCommonData);
}

TsSplitter::Face TsSplitter::CurrentFace() const {
  TsSkinManager* m = FCommonData->SkinManager();
  return Face{Width(),
              Height(),
              FaceState(),
              FGripState,
              FPrevSize,
              FCommonData->SkinIndex,
              FShowGrip,
              FSizingByClick,
              Align(),
              Parent() ? Parent()->Font()->Color() : forms::clNone,
              m && m->Active() ? m->GetGlobalColor() : Color(),
              FCommonData->CommonSkinData()};
}

void TsSplitter::PrepareCache() { PaintCache(BackgroundUnder()); }

void TsSplitter::PaintCache(const TCacheInfo& Background) {
  TsCommonData* d = FCommonData;
  PrepareCacheBitmap(d);
  forms::TBitmap* bmp = d->FCacheBmp;
  const int w = Width(), h = Height();
  const TRect all{0, 0, w, h};
  const int state = FaceState();
  PaintControlSkin(d, Background, true, bmp, forms::TPoint{Left(), Top()}, all, state);
  TsSkinManager* m = d->SkinManager();
  TacSkinData* sd = d->CommonSkinData();
  if (!FGlyph->Empty()) {
    DrawGlyph(bmp, bmp->Canvas()->Handle(), all);
  } else if (FShowGrip && FSizingByClick) {
    const TRect grip = GetGripRect(true);
    TColor color = Parent() ? Parent()->Font()->Color() : forms::clBtnText;
    const int btn = SectionIndex(m, TacSection::ssSpeedButton);
    if (sd && btn >= 0 && btn < static_cast<int>(sd->gd.size())) {
      const TCacheInfo ci{bmp, 0, 0, 0xFF00FF, {}, true};
      PaintSection(btn, ci, -1, -1, sd, bmp, forms::TPoint{grip.left, grip.top}, grip, FGripState);
      const int s = std::min<int>(FGripState, 2);
      color = sd->gd[static_cast<size_t>(btn)].Props[static_cast<size_t>(s)].FontColor.Color;
      if (SectionIsTransparent(m, btn, FGripState, this)) {
        const int bg = GetBGSectionIndex(this, btn, m, FGripState);
        color = bg >= 0 && bg < static_cast<int>(sd->gd.size())
                    ? sd->gd[static_cast<size_t>(bg)].Props[static_cast<size_t>(s)].FontColor.Color
                    : (Parent() ? Parent()->Font()->Color() : color);
      }
    }
    // An arrow says which way the click moves the splitter: only a splitter along an edge has one.
    if (Align() == TAlign::alTop || Align() == TAlign::alBottom || Vertical())
      PaintArrow(bmp, color, forms::clNone, GetSkinDataPPI(d),
                 m ? m->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1, std::min(std::min(w, h) - 2, 5), 0,
                 0, ArrowDirection(), grip);
  } else if (FShowGrip) {
    const int img = sd ? (Vertical() ? sd->GripVertical : sd->GripHorizontal) : -1;
    if (img >= 0 && img < static_cast<int>(sd->ma.size())) {
      const TsMaskData& md = sd->ma[static_cast<size_t>(img)];
      const TCacheInfo ci{bmp, 0, 0, 0xFF00FF, {}, true};
      PaintSkinGlyph(bmp, forms::TPoint{(w - md.Width) / 2, (h - md.Height) / 2}, state, ci, md, 1);
    } else {
      PaintDottedGrip(bmp->Canvas(), GetGripRect(false));
    }
  }
  FBuiltFace = CurrentFace();
  FBuiltOver.Remember(Background, BoundsRect());
  d->SetBGChanged(false);
}

void TsSplitter::Paint() {
  TsCommonData* d = FCommonData;
  win::HDC dc = Canvas()->Handle();
  if (d->Skinned()) {
    if (StateAnimationActive(d)) {
      forms::TBitmap* frame = d->AnimTimer ? d->AnimTimer->BmpOut : nullptr;
      if (frame && frame->Width() == Width())
        win::BitBlt(dc, 0, 0, Width(), Height(), frame->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      return;
    }
    const bool kept = d->FCacheBmp && d->FCacheBmp->Width() == Width() && d->FCacheBmp->Height() == Height();
    const TCacheInfo background = BackgroundUnder();
    if (!kept || d->BGChanged || !FGlyph->Empty() || !(CurrentFace() == FBuiltFace) ||
        !FBuiltOver.Same(background, BoundsRect()))
      PaintCache(background);
    win::BitBlt(dc, 0, 0, Width(), Height(), d->FCacheBmp->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    if (ComponentState() & rtl::csDesigning) {
      Canvas()->Pen()->SetStyle(forms::TPenStyle::psDot);
      Canvas()->Pen()->SetMode(forms::TPenMode::pmXor);
      Canvas()->Pen()->SetColor(0xFFD8CE);
      Canvas()->Brush()->SetStyle(forms::TBrushStyle::bsClear);
      Canvas()->Rectangle(0, 0, Width(), Height());
    }
    if (OnPaint) OnPaint(this);
    return;
  }
  forms::TSplitter::Paint();
  if (!FGlyph->Empty()) {
    DrawGlyph(nullptr, dc, ClientRect());
  } else if (FShowGrip && FSizingByClick) {
    const TRect grip = GetGripRect(true);
    TColor fill = forms::ColorToRGB(forms::clScrollBar);
    if (FGripState == 1) fill = MixColorsWeighted(fill, 0xFFFFFF, 180);
    if (FGripState == 2) fill = 0x808080;
    FillRectWithColor(dc, grip, fill);
    TsSkinManager* m = d->SkinManager();
    PaintArrowOnDC(dc, forms::ColorToRGB(forms::clBtnText), forms::clNone, GetSkinDataPPI(d),
                   m ? m->Options()->ActualArrowStyle() : TacArrowsStyle::arsSolid1,
                   std::min(std::min(Width(), Height()) - 2, 5), 0, 0, ArrowDirection(), grip);
  } else if (FShowGrip) {
    PaintDottedGrip(Canvas(), GetGripRect(false));
  }
}

void TsSplitter::WndProc(forms::TMessage& Message) {
  TsCommonData* d = FCommonData;
  if (!d) {
    forms::TSplitter::WndProc(Message);
    return;
  }
  if (Message.Msg == forms::CM_MOUSELEAVE && Message.LParam == 0 && OnMouseLeave) {
    // The leave is told once the grip and the hover look have let the mouse go, not from within the class
    // library's handling before them.
    rtl::TNotifyEvent leave = std::exchange(OnMouseLeave, nullptr);
    WndProc(Message);
    OnMouseLeave = std::move(leave);
    OnMouseLeave(this);
    return;
  }
  if (Message.Msg == SM_ALPHACMD) {
    const bool own = reinterpret_cast<TsSkinManager*>(Message.LParam) == d->SkinManager();
    switch (AlphaCmdOf(Message)) {
      case skcSkinLoaded:
      case skcSkinRemoved:
      case skcSkinApplied:
        if (own) {
          HandleSkinCommand(Message, d);
          if (AlphaCmdOf(Message) != skcSkinLoaded) Repaint();
          return;
        }
        break;
      case skcIsSkinned: Message.Result = 1; return;
      case skcGetDefaultSection: {
        TsSkinManager* m = d->SkinManager();
        Message.Result = m ? SectionIndex(m, TacSection::ssSplitter) + 1 : 0;
        return;
      }
      case skcInvalidate: Repaint(); break;
      case skcPrepareCache: PrepareCache(); return;
    }
  }
  // A drag ended by losing the mouse gets no button-up: the hints come back all the same.
  if (Message.Msg == win::WM_CANCELMODE) RestoreHints();
  const bool skinned = ControlIsReady(this) && d->Skinned();
  if (!skinned) {
    forms::TSplitter::WndProc(Message);
    if (Message.Msg == forms::CM_MOUSELEAVE) SetGripState(0);
    return;
  }
  switch (Message.Msg) {
    case win::WM_MOVE:
    case win::WM_SIZE:
    case win::WM_MOUSEWHEEL:
    case forms::CM_VISIBLECHANGED:
    case forms::CM_ENABLEDCHANGED: d->SetBGChanged(true); break;
    case win::WM_ERASEBKGND:
    case win::WM_NCPAINT: Message.Result = 1; return;
    case win::WM_WINDOWPOSCHANGING:
    case win::WM_WINDOWPOSCHANGED:
      d->SetBGChanged(true);
      HideGlow(d->GlowID, false);
      break;
  }
  if (Message.Msg == SM_ALPHACMD && AlphaCmdOf(Message) == skcParentUpdated && d->FUpdating) {
    // The parent has finished updating: the face held back meanwhile is shown now. A splitter has no window of its
    // own for the common handler to redraw.
    d->SetUpdating(false);
    Repaint();
    return;
  }
  if (Message.Msg == SM_ALPHACMD ? HandleSkinCommand(Message, d) : HandleCommonMessage(Message, d)) return;
  forms::TSplitter::WndProc(Message);
  switch (Message.Msg) {
    case forms::CM_MOUSEENTER:
    case forms::CM_MOUSELEAVE:
      if (!d->FFocused && !(ComponentState() & rtl::csDesigning)) {
        d->FMouseAbove = Message.Msg == forms::CM_MOUSEENTER;
        FGripState = 0;
        if (d->BGChanged) PrepareCache();
        if (!(d->FMouseAbove && FSizingByClick))
          AnimateControlState(d, d->FMouseAbove ? tsFadeIn : tsFadeOut, GraphicBlendStep, true, false, true);
      }
      break;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
    case forms::CM_ENTER:
    case forms::CM_EXIT:
      d->FFocused = Message.Msg == win::WM_SETFOCUS || Message.Msg == forms::CM_ENTER;
      d->FMouseAbove = false;
      d->SetBGChanged(true);
      Repaint();
      break;
  }
}

}  // namespace skin
