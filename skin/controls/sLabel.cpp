#include "skin/controls/sLabel.h"

#include "platform/forms/stdpaint.h"
#include "platform/gdi/gdi.h"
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
    c = static_cast<TColor>(MixColorsWeighted(forms::ColorToRGB(c), forms::ColorToRGB(m->GetGlobalColor()),
                                              DisabledBlendValue));
  return c;
}

void TsCustomLabel::Paint() {
  if (ComponentState() & rtl::csDestroying) return;
  if (!ManagerActive()) {
    forms::TLabel::Paint();
    return;
  }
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
  DrawSkinnedText();
  FSkinIndex = -1;  // looked up again at the next paint
}

void TsCustomLabel::DrawSkinnedText() {
  win::HDC dc = Canvas()->Handle();
  TRect r = ClientRect();
  if (!Transparent()) {
    win::HBRUSH b = win::CreateSolidBrush(static_cast<win::COLORREF>(forms::ColorToRGB(Color())));
    win::RECT wr = r;
    win::FillRect(dc, &wr, b);
    win::DeleteObject(b);
  }
  String text = Text();
  win::UINT format = TextFormat();
  win::HGDIOBJ old = forms::stdpaint::SelectFont(dc, this);
  if (Layout() != forms::TTextLayout::tlTop) {
    win::RECT calc = r;
    win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, format | win::DT_CALCRECT);
    const int h = calc.bottom - calc.top;
    r.top = Layout() == forms::TTextLayout::tlBottom ? r.bottom - h : (r.bottom + r.top - h) / 2;
  }
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, static_cast<win::COLORREF>(forms::ColorToRGB(CurrentFontColor())));
  win::RECT wr = r;
  win::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wr, format);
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
    switch (static_cast<int>(Message.WParam >> 16)) {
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
  if (!m || !m->IsActive()) return Font()->Color();
  TColor c = FUseSkinColor ? GetSectionFontColor(this, CurrentSkinIndex(), m, 0, nullptr) : Font()->Color();
  if (!IsEnabledInParents())
    c = static_cast<TColor>(MixColorsWeighted(forms::ColorToRGB(c), forms::ColorToRGB(GetControlBgColor(this)),
                                              DisabledBlendValue));
  return c;
}

}  // namespace skin
