#include "skin/controls/sLabel.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/forms/forms.h"
#include "platform/forms/stdpaint.h"
#include "platform/gdi/gdi.h"
#include "platform/win/dialog.h"
#include "platform/win/shell.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sCommonData.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SectionPaint.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

using forms::TMessage;

// ---- TsCustomLabel ----------------------------------------------------------------------------------------------

TsCustomLabel::TsCustomLabel(rtl::TComponent* AOwner) : forms::TLabel(AOwner) { SetTransparent(true); }

void TsCustomLabel::Loaded() {
  forms::TLabel::Loaded();
  if (TsSkinManager* m = SkinManager()) m->UpdateFontName(this);
}

TsSkinManager* TsCustomLabel::SkinManager() const { return FSkinManager ? FSkinManager : DefaultManager(); }

void TsCustomLabel::SetSkinManager(TsSkinManager* Value) {
  if (Value == FSkinManager) return;
  if (FSkinManager) FSkinManager->RemoveFreeNotification(this);
  FSkinManager = Value;
  if (FSkinManager) FSkinManager->FreeNotification(this);
  Repaint();
}

void TsCustomLabel::SetSkinSection(const String& Value) {
  if (Value == FSkinSection) return;
  FSkinIndex = -1;
  FSkinSection = Value;
  Repaint();
}

void TsCustomLabel::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  forms::TLabel::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == FSkinManager) FSkinManager = nullptr;
}

bool TsCustomLabel::ManagerActive() const {
  TsSkinManager* m = SkinManager();
  return m && m->IsActive();
}

int TsCustomLabel::CurrentSkinIndex() {
  TsSkinManager* m = SkinManager();
  if (!m || !m->IsActive() || FSkinSection.empty()) {
    FSkinIndex = -1;
    return -1;
  }
  if (FSkinIndex < 0) FSkinIndex = m->GetSkinIndex(FSkinSection);
  return FSkinIndex;
}

TColor TsCustomLabel::CurrentFontColor() {
  TsSkinManager* m = SkinManager();
  const bool active = m && m->IsActive();
  TColor c = active ? m->GetGlobalFontColor() : Font()->Color();
  if (!IsEnabledInParents() && active)
    c = static_cast<TColor>(
        MixColorsWeighted(forms::ColorToRGB(c), forms::ColorToRGB(m->GetGlobalColor()), DisabledBlendValue));
  return c;
}

void TsCustomLabel::SetEllipsisPosition(TEllipsisPosition Value) {
  if (FEllipsisPosition == Value) return;
  FEllipsisPosition = Value;
  Invalidate();
}

void TsCustomLabel::Paint() {
  if (ComponentState() & rtl::csDestroying) return;
  const int index = CurrentSkinIndex();
  if (index >= 0 && Parent()) {
    // The section over what the parent shows under the label.
    TacBackgroundQuery q;
    q.X = Left();
    q.Y = Top();
    q.R = {0, 0, Width(), Height()};
    QueryControlBackground(q, Parent(), false);
    TsSkinManager* m = SkinManager();
    PaintSectionToDC(index, BackgroundQueryToCacheInfo(q), m->CommonSkinData(96), Canvas()->Handle(),
                     TPoint{Left(), Top()}, ClientRect(), 0);
  }
  forms::TLabel::Paint();
  FSkinIndex = -1;  // looked up again at the next paint
}

void TsCustomLabel::DoDrawText(TRect& Rect, win::UINT Flags) {
  String text = Text();
  const bool measuring = Flags & win::DT_CALCRECT;
  if (measuring && (text.empty() || (ShowAccelChar() && text == u"&"))) text += u' ';
  win::UINT format = DrawTextBiDiModeFlags(Flags) | (ShowAccelChar() ? 0 : win::DT_NOPREFIX);
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(CurrentFont());
  win::HDC dc = canvas->Handle();
  win::HGDIOBJ old = win::SelectObject(dc, canvas->Font()->Handle());
  if (FEllipsisPosition != TEllipsisPosition::epNone && !AutoSize()) {
    static constexpr win::UINT kEllipsis[] = {0, win::DT_PATH_ELLIPSIS, win::DT_END_ELLIPSIS, win::DT_WORD_ELLIPSIS};
    format = (format & ~win::DT_EXPANDTABS) | kEllipsis[static_cast<int>(FEllipsisPosition)];
    if (WordWrap() && FEllipsisPosition != TEllipsisPosition::epPathEllipsis) {
      // DrawText marks only the last line it shows; a wrapped caption is cut word by word until it fits.
      const String dots = u"...";
      const int dotsWidth = canvas->TextWidth(dots);
      const int fontHeight = std::abs(canvas->Font()->Height());
      for (;;) {
        win::RECT r = Rect;
        r.right -= dotsWidth;
        win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | win::DT_CALCRECT);
        const int h = r.bottom - r.top;
        if (h <= ClientHeight() || h <= fontHeight) break;
        const size_t cut = text.find_last_of(u" \t");
        if (cut == String::npos || cut == 0) break;
        text = text.substr(0, cut) + dots;
      }
    }
  }
  if (measuring) {
    win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &Rect, format);
  } else {
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, static_cast<win::COLORREF>(forms::ColorToRGB(CurrentFontColor())));
    win::DrawControlText(dc, text, Rect, format, IsEnabledInParents() || !EtchesDisabledText());
  }
  win::SelectObject(dc, old);
}

void TsCustomLabel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case forms::CM_HITTEST:
      if (FTransparentForMouse) {
        Message.Result = 0;  // the mouse passes through to what lies below
        return;
      }
      break;
    case forms::CM_FONTCHANGED:
    case forms::CM_TEXTCHANGED: {
      if ((ComponentState() & (rtl::csLoading | rtl::csDestroying)) || LabelAutoSizing) return;
      LabelAutoSizing = true;
      if (AutoSize()) {
        const int oldLeft = Left(), oldWidth = Width();
        SetWidth(Width() * 3 / 2);
        AdjustBounds();
        if (Alignment() == forms::TAlignment::taRightJustify) SetLeft(oldLeft + oldWidth - Width());
      }
      Invalidate();
      LabelAutoSizing = false;
      return;
    }
    case forms::CM_MOUSEENTER:
      if (OnMouseEnter) OnMouseEnter(this);
      break;
  }
  forms::TLabel::WndProc(Message);
  if (Message.Msg == SM_ALPHACMD) {
    const bool destroying = ComponentState() & rtl::csDestroying;
    switch (AlphaCmdOf(Message)) {
      case skcSkinRemoved:
        if (destroying) break;
        if (FSkinManager && (FSkinManager->ComponentState() & rtl::csDestroying)) FSkinManager = nullptr;
        if (FSavedParentFont) SetParentFont(true);
        FSkinIndex = -1;
        Invalidate();
        break;
      case skcSkinApplied:
        if (destroying || (ComponentState() & rtl::csDesigning)) break;
        if (ParentFont()) FSavedParentFont = true;
        FSkinIndex = -1;
        Invalidate();
        break;
      case skcFontChanged:
        if (TsSkinManager* m = SkinManager()) m->UpdateFontName(this);
        break;
      case skcGetBGSection:
        if (ManagerActive() && Parent()) {
          auto* q = reinterpret_cast<TacBGSectionQuery*>(Message.LParam);
          win::OffsetRect(&q->R, Left(), Top());
          Message.Result = ForwardBGSectionQuery(Parent(), *q);
        }
        break;
      case skcDrawsOverParent:
        Message.Result = ManagerActive() || !ControlStyle().Contains(forms::TControlStyleFlag::csOpaque) ? 1 : 0;
        break;
    }
  } else if (Message.Msg == forms::CM_MOUSELEAVE) {
    if (OnMouseLeave) OnMouseLeave(this);
  }
}

// ---- TsLabel ----------------------------------------------------------------------------------------------------

TsLabel::TsLabel(rtl::TComponent* AOwner) : TsCustomLabel(AOwner) {}

void TsLabel::SetUseSkinColor(bool Value) {
  FUseSkinColor = Value;
  if (!(ComponentState() & rtl::csLoading)) Repaint();
}

TColor TsLabel::CurrentFontColor() {
  TsSkinManager* m = SkinManager();
  TColor c = FUseSkinColor && m && m->IsActive() ? GetSectionFontColor(this, CurrentSkinIndex(), m, 0, nullptr)
                                                 : Font()->Color();
  if (!IsEnabledInParents())
    c = static_cast<TColor>(
        MixColorsWeighted(forms::ColorToRGB(c), forms::ColorToRGB(GetControlBgColor(this)), DisabledBlendValue));
  return c;
}

// ---- TsHTMLLabel ------------------------------------------------------------------------------------------------

TsHTMLLabel::TsHTMLLabel(rtl::TComponent* AOwner) : TsLabel(AOwner) {}

String TsHTMLLabel::PlainCaption() {
  String s = Caption();
  for (size_t open = s.find(u'<'); open != String::npos && open + 1 < s.size(); open = s.find(u'<', open)) {
    const size_t close = s.find(u'>', open + 1);
    if (close == String::npos) break;
    s.erase(open, close - open + 1);
  }
  return s;
}

void TsHTMLLabel::SetFitToWidth(bool Value) {
  FFitToWidth = Value;
  if (!(ComponentState() & rtl::csLoading) && AutoSize()) AdjustBounds();
}

void TsHTMLLabel::SetUseHTML(bool Value) {
  if (FUseHTML == Value) return;
  FUseHTML = Value;
  Repaint();
}

void TsHTMLLabel::DoClick(int LinkIndex) {
  if (LinkIndex < 0 || LinkIndex >= static_cast<int>(Links.size())) return;
  String url = Links[static_cast<size_t>(LinkIndex)].URL;
  bool defaultAction = true;
  if (OnLinkClick) OnLinkClick(this, url, defaultAction);
  if (url.empty() || !defaultAction) return;
  win::ShellExecuteW(forms::Application ? forms::Application->Handle() : nullptr, u"open", url.c_str(), nullptr,
                     nullptr, static_cast<int>(FShowMode));
}

int TsHTMLLabel::LinkAtCursor(int X, int Y) const {
  for (size_t i = 0; i < Links.size(); ++i) {
    const TRect& b = Links[i].Bounds;
    if (X >= b.left && X < b.right && Y >= b.top && Y < b.bottom) return static_cast<int>(i);
  }
  return -1;
}

void TsHTMLLabel::SetHotLink(int Index) {
  HotLink = Index;
  SetCursor(Index >= 0 ? forms::crHandPoint : forms::crDefault);
  Repaint();
}

void TsHTMLLabel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_MOUSEMOVE: {
      const int i = LinkAtCursor(win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam));
      if (i < 0) {
        if (HotLink >= 0) SetHotLink(-1);
      } else if (i != HotLink) {
        SetHotLink(i);
      }
      break;
    }
    case win::WM_LBUTTONDOWN:
      if (HotLink >= 0) {
        PressedLink = HotLink;
        Repaint();
      }
      break;
    case win::WM_LBUTTONUP:
      if (!LinkClicking && PressedLink >= 0) {
        LinkClicking = true;  // the handler or the opener may bring messages back here
        if (HotLink >= 0) DoClick(PressedLink);
        PressedLink = -1;
        LinkClicking = false;
        Repaint();
      }
      break;
    case win::WM_MOUSELEAVE:
    case forms::CM_MOUSELEAVE:
      if (HotLink >= 0 || PressedLink >= 0) {
        PressedLink = -1;
        SetHotLink(-1);
      }
      break;
    case forms::CM_TEXTCHANGED: {
      forms::TWinControl* focus = FocusControl();
      if ((focus && (focus->ComponentState() & rtl::csLoading)) ||
          (!Visible() && !(ComponentState() & rtl::csDesigning)))
        return;
      break;
    }
  }
  TsCustomLabel::WndProc(Message);
}

void TsHTMLLabel::DoDrawText(TRect& Rect, win::UINT Flags) {
  const String caption = Caption();
  if (!FUseHTML || caption.empty()) {
    TsCustomLabel::DoDrawText(Rect, Flags);
    return;
  }
  const int w = std::max(1, Width()), h = std::max(1, Height());
  std::unique_ptr<TBitmap, void (*)(TBitmap*)> bmp(NewBitmap32(w, h), [](TBitmap* b) { b->Free(); });
  TCanvas* c = bmp->Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  c->Font()->SetColor(CurrentFontColor());
  TsHtml html;
  html.SkinManager = SkinManager();
  TRect out;
  if (Flags & win::DT_CALCRECT) {
    TRect r = Rect;
    if (AutoSize() && !FFitToWidth) r.right = r.left + 65535;  // one line per break: no wrapping
    html.Init(bmp.get(), caption, PressedLink, HotLink, r);
    html.HTMLText(Links, true, out);
    Rect = out;
    return;
  }
  html.Alignment = Alignment();
  html.BidiMode = BiDiMode();
  html.Layout = Layout();
  html.Init(bmp.get(), caption, PressedLink, HotLink, Rect);
  win::HDC target = Canvas()->Handle();
  win::BitBlt(c->Handle(), 0, 0, Width(), Height(), target, 0, 0, win::SRCCOPY);
  html.HTMLText(Links, false, out);
  win::BitBlt(target, 0, 0, Width(), Height(), c->Handle(), 0, 0, win::SRCCOPY);
}

// ---- TsEditLabel ------------------------------------------------------------------------------------------------

TsEditLabel::TsEditLabel(TsBoundLabel* BoundStruct) : TsHTMLLabel(nullptr), BoundLabel(BoundStruct) {
  if (BoundStruct && BoundStruct->FCommonData) SetSkinManager(BoundStruct->FCommonData->SkinManager());
}

TsEditLabel::~TsEditLabel() {
  if (!BoundLabel) return;
  // Freed with its parent: the bound label must not keep it.
  BoundLabel->FActive = false;
  BoundLabel->FTheLabel = nullptr;
}

namespace {

// Bound labels of edit-type controls are made as edit labels while the library runs.
void StartLabels() {
  CreateBoundLabelControl = [](TsBoundLabel* Bound) -> forms::TLabel* { return new TsEditLabel(Bound); };
}
void StopLabels() { CreateBoundLabelControl = nullptr; }

}  // namespace

void RegisterLabelUnit() { RegisterSkinUnit(supLabel, StartLabels, StopLabels); }

}  // namespace skin
