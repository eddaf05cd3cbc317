// What the skinned push, bitmap and speed buttons share. Kept apart from the push button itself, so that a program
// using only the bitmap or speed button does not take the push button in.
#include "skin/controls/sButton.h"

#include <algorithm>

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "skin/controls/sBitBtn.h"
#include "skin/controls/sSpeedButton.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GlyphPainter.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acGlow.h"

namespace skin {

bool acPressRedraw = false;
forms::TControl* HoverControl = nullptr;
bool (*PushButtonGlyphPainter)(forms::TControl* Control, TCanvas* Canvas) = nullptr;

namespace {

// The slot that keeps Application.ShowHint while a press animates.
bool hintsSuppressed = false, savedShowHint = true;

// Skin colour with the alpha byte the colouring hooks use.
constexpr TColor kOkGlyph0 = static_cast<TColor>(0xFF28851A), kOkGlyph = static_cast<TColor>(0xFF008E00),
                 kOkBack0 = static_cast<TColor>(0xFFE1FFD2), kOkBack = static_cast<TColor>(0xFFCDFFB4),
                 kCancelGlyph0 = static_cast<TColor>(0xFF0000B4), kCancelGlyph = static_cast<TColor>(0xFF0000A2),
                 kCancelBack0 = static_cast<TColor>(0xFFD5D5FF), kCancelBack = static_cast<TColor>(0xFFBDBDFF);

}  // namespace

// ---- What the skinned buttons share --------------------------------------------------------------------------------

void SuppressButtonHints() {
  if (hintsSuppressed || !forms::Application) return;
  savedShowHint = forms::Application->ShowHint();
  hintsSuppressed = true;
  forms::Application->SetShowHint(false);
}

void RestoreButtonHints() {
  if (!hintsSuppressed) return;
  hintsSuppressed = false;
  if (forms::Application) forms::Application->SetShowHint(savedShowHint);
}

void ReleaseHoverControl() {
  forms::TControl* c = HoverControl;
  if (!c) return;
  HoverControl = nullptr;
  RestoreButtonHints();
  // The leave notification itself, not the skin command carrying WM_MOUSELEAVE's number: the command handler has
  // no such command and would leave the button lit, while the speed button (the one control that sets
  // HoverControl) takes CM_MOUSELEAVE as it takes WM_MOUSELEAVE.
  c->Perform(forms::CM_MOUSELEAVE, 0, 0);
}

const TsGeneralData* ButtonSection(TsCommonData* d) {
  TacSkinData* sd = d ? d->CommonSkinData() : nullptr;
  if (!sd || d->SkinIndex < 0 || d->SkinIndex >= static_cast<int>(sd->gd.size())) return nullptr;
  return &sd->gd[static_cast<size_t>(d->SkinIndex)];
}

const TsMaskData* ButtonBorderImage(TsCommonData* d) {
  const TsGeneralData* g = ButtonSection(d);
  TacSkinData* sd = g ? d->CommonSkinData() : nullptr;
  if (!g || !IsValidImage(sd, g->BorderIndex)) return nullptr;
  return &sd->ma[static_cast<size_t>(g->BorderIndex)];
}

int ButtonSkinState(TsCommonData* d, int State) {
  const TsGeneralData* g = ButtonSection(d);
  const int states = g ? g->States : 0;
  if (State == 3 && states < 4) return 1;
  return std::max(0, std::min(State, states - 1));
}

void ColorButtonByModalResult(TsCommonData* d, forms::TModalResult Result, int State, TacColoring& Coloring) {
  if (d->ColorTone() != forms::clNone) {
    Coloring.ColorToneBG = d->ColorTone();
    return;
  }
  TsSkinManager* m = d->SkinManager();
  const TacModalButtonsColoring how =
      m ? m->ButtonsOptions()->ModalButtonsColoring() : TacModalButtonsColoring{TacModalButtonsColoringItem::bcGlyph};
  const bool skinned = d->Skinned();
  const bool ok = Result == forms::mrOk || Result == forms::mrYes;
  const bool cancel = Result == forms::mrCancel || Result == forms::mrNo;
  if (!ok && !cancel) return;
  const TColor fore = ok ? (State == 0 ? kOkGlyph0 : kOkGlyph) : (State == 0 ? kCancelGlyph0 : kCancelGlyph);
  const TColor back = ok ? (State == 0 ? kOkBack0 : kOkBack) : (State == 0 ? kCancelBack0 : kCancelBack);
  if (how.Contains(TacModalButtonsColoringItem::bcGlyph)) Coloring.ColorGlyph = fore;
  if (skinned && how.Contains(TacModalButtonsColoringItem::bcText)) Coloring.ColorText = fore;
  if (skinned && how.Contains(TacModalButtonsColoringItem::bcBackground)) Coloring.ColorToneBG = back;
}

bool ButtonSeeThroughAt(TsCommonData* d, int W, int H, int X, int Y) {
  const TsMaskData* b = ButtonBorderImage(d);
  if (!b || !(b->Cfg & 1) || !b->Bmp) return false;
  const bool left = X <= b->WL, right = X >= W - b->WR, top = Y <= b->WT, bottom = Y >= H - b->WB;
  if (!((left || right) && (top || bottom))) return false;
  const int ix = left ? X : X + b->Width - W, iy = top ? Y : Y + b->Height - H;
  if (ix < 0 || iy < 0 || ix >= b->Bmp->Width() || iy >= b->Bmp->Height()) return false;
  return (GetPixel32(b->Bmp, ix, iy) & 0xFFFFFF) == 0xFF00FF;
}

void ButtonPressStart(TsCommonData* d, bool Left, bool Down, TacAnimatEvents Events) {
  d->SetUpdating(false);
  if (Left) SuppressButtonHints();
  if (Left && !Down) {
    d->SetUpdating(d->Updating());
    d->SetBGChanged(false);
    AnimateControlState(d, tsBlend, WindowBlendStep, false, true,
                        AnimEventAllowed(TacAnimatEvent::aeMouseDown, Events, d->SkinManager()));
  }
  RestoreButtonHints();
}

void ButtonPressEnd(TsCommonData* d, win::HWND Wnd, TacAnimatEvents Events) {
  if (StateAnimationActive(d)) {
    StopStateAnimation(d);
    d->SetBGChanged(true);
    // Deliberate: the pressed face is shown for a moment even after a very short click: only when a fade is cut short
    // here, since without one the pressed face has been on the screen since the press. Pausing every click as well
    // would hold the UI thread 30 ms for a face already seen.
    acPressRedraw = true;
    if (Wnd) win::RedrawWindow(Wnd, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
    acPressRedraw = false;
    rtl::clock::Sleep(30);
  }
  d->SetUpdating(false);
  d->SetBGChanged(false);
  if (d->FMouseAbove)
    AnimateControlState(d, tsFadeIn, WindowBlendStep, true, true,
                        AnimEventAllowed(TacAnimatEvent::aeMouseUp, Events, d->SkinManager()));
}

void ButtonHover(TsCommonData* d, bool Enter, TacAnimatEvents Events, const std::function<void()>& Notify) {
  TsSkinManager* m = d->SkinManager();
  if (Enter && (d->FMouseAbove || (m && m->Options()->NoMouseHover()))) return;
  if (Notify) Notify();
  d->SetBGChanged(false);
  d->FMouseAbove = Enter;
  AnimateControlState(d, Enter ? tsFadeIn : tsFadeOut, WindowBlendStep, Enter, false,
                      AnimEventAllowed(Enter ? TacAnimatEvent::aeMouseEnter : TacAnimatEvent::aeMouseLeave, Events, m));
}

// ---- The message core ----------------------------------------------------------------------------------------------

TacButtonCore::TacButtonCore(forms::TControl* Button, TsCtrlSkinData* const& Data, TProc Inherited)
    : FButton(Button), FData(Data), FInherited(std::move(Inherited)) {}

TacButtonCore::TacButtonCore(forms::TWinControl* Button, TsCtrlSkinData* const& Data, TProc Inherited,
                             std::function<void(win::HDC)> Paint, bool& FocusReentry)
    : FButton(Button),
      FWindow(Button),
      FData(Data),
      FInherited(std::move(Inherited)),
      FPaint(std::move(Paint)),
      FFocusReentry(&FocusReentry) {}

bool TacButtonCore::Start(forms::TMessage& M, const std::function<bool(forms::TMessage&)>& OwnCommand) {
  if (FWindow && M.Msg == win::WM_KILLFOCUS && Destroying()) return true;
  if (!FData) {
    FInherited(M);
    return true;
  }
  return M.Msg == SM_ALPHACMD && OwnCommand(M);
}

bool TacButtonCore::FromOwnManager(const forms::TMessage& M) const {
  return reinterpret_cast<TsSkinManager*>(M.LParam) == FData->SkinManager();
}

bool TacButtonCore::SkinCommand(forms::TMessage& M, const TProc& ToChildren,
                                const std::function<void(TacColoring&)>& Coloring) {
  TsCommonData* d = FData;
  switch (AlphaCmdOf(M)) {
    case skcSkinLoaded:
      if (!FromOwnManager(M)) return false;
      HandleSkinCommand(M, d);
      if (ToChildren) ToChildren(M);
      return true;
    case skcSkinRemoved:
      if (!FromOwnManager(M) || Destroying()) return false;
      if (ToChildren) ToChildren(M);
      HandleSkinCommand(M, d);
      FButton->Repaint();
      return true;
    case skcSkinApplied:
      if (!FromOwnManager(M)) return false;
      HandleSkinCommand(M, d);
      if (!d->PrintDC) FButton->Repaint();
      if (ToChildren) ToChildren(M);
      return true;
    case skcIsSkinned: M.Result = 1; return true;
    case skcGetGlowTone:
      if (M.LParam) {
        Coloring(*reinterpret_cast<TacColoring*>(M.LParam));
        M.Result = 1;
      }
      return true;
    default: return false;
  }
}

void TacButtonCore::InheritedWithoutRedraw(forms::TMessage& M) {
  SendSetRedraw(FWindow->Handle(), 0);
  FInherited(M);
  SendSetRedraw(FWindow->Handle(), 1);
}

bool TacButtonCore::FocusMessage(forms::TMessage& M) {
  TsCommonData* d = FData;
  if (!FWindow->Visible() || Designing()) return false;
  const bool gain = M.Msg == win::WM_SETFOCUS || M.Msg == forms::CM_ENTER;
  if (gain) {
    if (FWindow->IsEnabledInParents() && !Destroying() && !*FFocusReentry) {
      SendSetRedraw(FWindow->Handle(), 0);
      *FFocusReentry = true;
      FInherited(M);
      SendSetRedraw(FWindow->Handle(), 1);
      *FFocusReentry = false;
      if (StateAnimationActive(d)) {
        // A paint during a fade shows the fade's start image: the frame it has come to is made again at once
        // instead, and the focused face is made once the fade is over.
        d->SetBGChanged(true);
        d->AnimTimer->TimeHandler();
      } else {
        d->Invalidate(false);
      }
    } else {
      FInherited(M);
    }
    return true;
  }
  if (FWindow->IsEnabledInParents() && !Destroying()) {
    StopStateAnimation(d);
    InheritedWithoutRedraw(M);
    d->FFocused = false;
    d->Invalidate(false);
    HideGlow(d->GlowID, false);
  } else {
    FInherited(M);
  }
  return true;
}

bool TacButtonCore::SkinnedMessage(forms::TMessage& M) {
  TsCommonData* d = FData;
  forms::TWinControl* b = FWindow;
  switch (M.Msg) {
    case win::WM_SETFOCUS:
    case forms::CM_ENTER:
    case win::WM_KILLFOCUS:
    case forms::CM_EXIT: return FocusMessage(M);
    case win::WM_ENABLE: return true;
    case win::WM_PAINT:
      if (!b->Visible() && !Designing()) return false;
      if (!b->Parent()) return true;
      if (CheckUpdating(d, false)) {
        win::PAINTSTRUCT ps{};
        win::BeginPaint(b->Handle(), &ps);
        win::EndPaint(b->Handle(), &ps);
      } else {
        FPaint(reinterpret_cast<win::HDC>(M.WParam));
      }
      return true;
    case win::WM_WINDOWPOSCHANGED: d->SetBGChanged(true); return false;
    case win::WM_PRINT:
      d->SetUpdating(false);
      FPaint(reinterpret_cast<win::HDC>(M.WParam));
      return true;
    case win::WM_NCHITTEST: {
      win::RECT wr{};
      win::GetWindowRect(b->Handle(), &wr);
      if (!ButtonSeeThroughAt(d, b->Width(), b->Height(), win::GET_X_LPARAM(M.LParam) - wr.left,
                              win::GET_Y_LPARAM(M.LParam) - wr.top))
        return false;
      M.Result = win::HTTRANSPARENT;
      return true;
    }
    case win::WM_KEYUP:
      FInherited(M);
      if (M.WParam == win::VK_SPACE) {
        d->SetBGChanged(true);
        b->Repaint();
      }
      return true;
    case forms::CM_DIALOGCHAR:
      if (b->IsEnabledInParents() && b->Focused() && M.WParam == win::VK_SPACE) {
        StopStateAnimation(d);
        d->SetBGChanged(true);
        HideGlow(d->GlowID, false);
        b->Repaint();
      }
      return false;
    case forms::CM_FOCUSCHANGED:
      if (b->Visible()) {
        if (*FFocusReentry)
          FInherited(M);
        else
          InheritedWithoutRedraw(M);
      }
      return false;
    case forms::CM_UIACTIVATE: d->SetUpdating(false); return false;
    case forms::CN_DRAWITEM:
      M.WParam = 0;
      M.LParam = 0;
      M.Result = 1;
      return true;
    default: return false;
  }
}

bool TacButtonCore::CommonPath(forms::TMessage& M) {
  if (HandleCommonMessage(M, FData)) return false;
  FInherited(M);
  if (Destroying() || !FData) return false;
  if (!FWindow) return true;
  TsCommonData* d = FData;
  const bool shown = FWindow->Visible() || Designing();
  switch (M.Msg) {
    case win::WM_SETFONT:
      if (!shown) break;
      d->SetUpdating(false);
      StopStateAnimation(d);
      d->Invalidate(false);
      break;
    case forms::CM_CANCELMODE: HideGlow(d->GlowID, false); break;
    case forms::CM_ACTIONUPDATE:
      if (auto* a = dynamic_cast<forms::TCustomAction*>(FWindow->Action())) FWindow->SetEnabled(a->Enabled());
      break;
    case forms::CM_ENABLEDCHANGED:
      if (!shown) break;
      d->SetUpdating(false);
      StopStateAnimation(d);
      d->SetBGChanged(true);
      if (FWindow->HandleAllocated())
        win::RedrawWindow(FWindow->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
      break;
    default: break;
  }
  return true;
}

bool TacButtonCore::StartCache(TCacheInfo& CI) {
  TacBackgroundQuery q;
  q.X = FWindow->Left();
  q.Y = FWindow->Top();
  q.R = {0, 0, FWindow->Width(), FWindow->Height()};
  QueryControlBackground(q, FWindow->Parent(), false);
  if (q.AnswerType == 3) {
    FData->SetUpdating(true);
    return false;
  }
  CI = BackgroundQueryToCacheInfo(q);
  PrepareCacheBitmap(FData);
  return true;
}

void TacButtonCore::PaintBorderInPlace(const TCacheInfo& CI, int State, const TsMaskData& Border) {
  TCacheInfo moved = CI;
  moved.X += FWindow->Left();
  moved.Y += FWindow->Top();
  PaintSkinImage(FData->FCacheBmp, {0, 0, FWindow->Width(), FWindow->Height()}, moved, true, State, Border);
}

void TacButtonCore::CopyCache(win::HDC DC) {
  const TRect all{0, 0, FWindow->Width(), FWindow->Height()};
  CopyCacheExcludingChildren(FWindow, FData, all, all, DC, false);
}

void PaintButtonGlyph(forms::TControl* Control, TCanvas* Canvas, TColor Color) {
  TacGlyphPaintData gd;
  gd.Canvas = Canvas;
  TsCommonData* data = nullptr;
  const auto grayedWhenDisabled = [&](bool Enabled, TsDisabledKind Kind, TsDisabledGlyphKind GlyphKind, bool Grayed) {
    if (!Enabled && Kind.Contains(TsDisabledKindItem::dkGrayed)) Grayed = true;
    if (!Enabled && GlyphKind.Contains(TsDisabledGlyphKindItem::dgGrayed)) Grayed = true;
    return Grayed;
  };
  // What the bitmap and speed buttons give alike; the state is the button's.
  const auto fromButton = [&](auto* b) {
    data = b->SkinData();
    const int state = b->CurrentState();
    gd.Images = b->GetImages();
    gd.ImageIndex = b->CurrentImageIndex();
    // Deliberate: the glyph's state runs 0..2; a default button (state 3) takes the last of them, so a glyph of four
    // or more frames shows its pressed frame there rather than the frame after it.
    gd.CurrentState = std::min(state, 2);
    gd.Glyph = b->Glyph();
    gd.ImageCount = std::max(1, b->NumGlyphs() & 0x7F);
    gd.Enabled = b->IsEnabledInParents();
    gd.Blend = b->Blend();
    gd.Down = b->Down();
    gd.DisabledGlyphKind = b->DisabledGlyphKind();
    gd.Reflected = b->Reflected();
    return state;
  };
  if (PushButtonGlyphPainter && PushButtonGlyphPainter(Control, Canvas)) return;
  if (auto* b = dynamic_cast<TsBitBtn*>(Control)) {
    const int state = fromButton(b);
    TsSkinManager* m = data->SkinManager();
    gd.R = b->ImgRect();
    gd.Grayed = state == 0 && (b->Grayed() || (m && m->Effects()->DiscoloredGlyphs()));
    gd.Grayed = grayedWhenDisabled(b->IsEnabledInParents(), state == 0 ? b->DisabledKind() : TsDisabledKind{},
                                   b->DisabledGlyphKind(), gd.Grayed);
  } else if (auto* b = dynamic_cast<TsSpeedButton*>(Control)) {
    fromButton(b);
    gd.R = b->ImgRect(true);
    gd.Grayed = b->GlyphGrayed();
  } else {
    return;
  }
  FillGlyphDataFromSkin(data, gd);
  if (Color != forms::clNone) {
    if (dynamic_cast<TsCharImageList*>(gd.Images) && gd.Canvas) {
      // A character image takes the canvas font's colour when the font's size is 0.
      gd.Grayed = false;
      gd.Canvas->Font()->SetColor(Color);
      gd.Canvas->Font()->SetSize(0);
    } else {
      gd.Grayed = true;
      gd.ToneSource = Color;
    }
  }
  PaintGlyph(gd);
}

}  // namespace skin
