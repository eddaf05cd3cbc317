// Small persistent objects hanging off a control's skin data: the bound caption label of edit-type controls and
// the per-control scroll-bar metrics.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/win/flagsets.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/TextOutput.h"

namespace skin {

std::function<forms::TLabel*(TsBoundLabel* Bound)> CreateBoundLabelControl;
int OpenDropDownCount = 0;

namespace {

bool HasState(const rtl::TComponent* C, rtl::TComponentState Bits) { return C && (C->ComponentState() & Bits) != 0; }

// Click is the control's own business; the label's click hands it on.
struct ClickAccess : forms::TControl {
  static void ClickOf(forms::TControl* c) { (c->*(&ClickAccess::Click))(); }
};

constexpr std::array<forms::TAlignment, 12> kLayoutAlignment{
    forms::TAlignment::taRightJustify, forms::TAlignment::taLeftJustify,  forms::TAlignment::taCenter,
    forms::TAlignment::taRightJustify, forms::TAlignment::taLeftJustify,  forms::TAlignment::taLeftJustify,
    forms::TAlignment::taCenter,       forms::TAlignment::taRightJustify, forms::TAlignment::taLeftJustify,
    forms::TAlignment::taLeftJustify,  forms::TAlignment::taLeftJustify,  forms::TAlignment::taRightJustify};

forms::TAlignment AlignmentOf(TsCaptionLayout L) { return kLayoutAlignment[static_cast<size_t>(L)]; }

TsCaptionLayout Mirrored(TsCaptionLayout L) {
  using CL = TsCaptionLayout;
  switch (L) {
    case CL::sclLeft: return CL::sclRight;
    case CL::sclRight: return CL::sclLeft;
    case CL::sclTopLeft: return CL::sclTopRight;
    case CL::sclTopRight: return CL::sclTopLeft;
    case CL::sclLeftTop: return CL::sclRightTop;
    case CL::sclRightTop: return CL::sclLeftTop;
    case CL::sclBottomLeft: return CL::sclBottomRight;
    case CL::sclBottomRight: return CL::sclBottomLeft;
    case CL::sclLeftLeft: return CL::sclRightRight;
    case CL::sclRightRight: return CL::sclLeftLeft;
    default: return L;
  }
}

}  // namespace

// ---- Scroll-bar metrics ---------------------------------------------------------------------------------------------
void TacScrollData::SetScrollProp(int Index, int Value) {
  int& field = Index == 0 ? FScrollWidth : FButtonsSize;
  if (field == Value) return;
  field = Value;
  auto* w = FOwner ? FOwner->OwnerWinControl() : nullptr;
  if (!w || !w->HandleAllocated() || HasState(w, rtl::csLoading)) return;
  if (Index == 0)
    win::SetWindowPos(w->Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
  else
    SendMessageDirect(w->Handle(), win::WM_NCPAINT, 0, 0);
}

TsScrollWndData::TsScrollWndData(rtl::TObject* AOwner, bool CreateCacheBmp) : TsCommonData(AOwner, CreateCacheBmp) {
  FVertScrollData = new TacScrollData(this);
  FHorzScrollData = new TacScrollData(this);
}

TsScrollWndData::~TsScrollWndData() {
  delete FVertScrollData;
  delete FHorzScrollData;
}

// ---- Bound labels -----------------------------------------------------------------------------------------------------
TsBoundLabel::TsBoundLabel(rtl::TObject* AOwner, TsCommonData* CommonData) : FCommonData(CommonData) {
  FFont = new forms::TFont;
  FFont->OnChange = [this](rtl::TObject* Sender) { FontChanged(Sender); };
  FOwnerControl = dynamic_cast<forms::TControl*>(AOwner);
}

TsBoundLabel::~TsBoundLabel() {
  if (FTheLabel && !HasState(FTheLabel, rtl::csDestroying)) FTheLabel->Free();
  FTheLabel = nullptr;
  delete FFont;
}

bool TsBoundLabel::OwnerLoading() const { return HasState(FOwnerControl, rtl::csLoading); }
bool TsBoundLabel::Designing() const { return HasState(FOwnerControl, rtl::csDesigning); }

void TsBoundLabel::UpdateVisibility() {
  if (OwnerLoading() && !Designing()) return;
  if (!FActive) {
    if (FTheLabel) {
      forms::TLabel* l = std::exchange(FTheLabel, nullptr);
      l->Free();
    }
    return;
  }
  if (!FOwnerControl) return;
  const bool created = !FTheLabel;
  if (created) {
    FTheLabel = CreateBoundLabelControl ? CreateBoundLabelControl(this) : new forms::TLabel(nullptr);
    if (!FParentFont && !OwnerLoading()) {
      FTheLabel->Font()->Assign(FFont);
      TsSkinManager* m = FCommonData ? FCommonData->SkinManager() : DefaultManager();
      if (FCommonData && (!m || m->Options()->ScaleMode() == TacScaleMode::smOldMode)) {
        FTheLabel->Font()->SetHeight(ScaleByCommonData(FTheLabel->Font()->Height(), FCommonData));
        CurrentPPI = GetSkinDataPPI(FCommonData);
      } else if (!FCommonData &&
                 (!DefaultManager() || DefaultManager()->Options()->ScaleMode() == TacScaleMode::smOldMode)) {
        CurrentPPI = GetMainFormPPI();
        FTheLabel->Font()->SetHeight(forms::MulDiv(FTheLabel->Font()->Height(), CurrentPPI, 96));
      }
    }
  }
  FTheLabel->SetVisible(false);
  if (auto* w = dynamic_cast<forms::TWinControl*>(FOwnerControl)) FTheLabel->SetFocusControl(w);
  if (auto* o = dynamic_cast<TacBoundLabelOptions*>(FTheLabel)) o->SetUseHTML(FUseHTML);
  FTheLabel->SetName(FOwnerControl->Name() + u"Label");
  if (FText.empty()) FText = FOwnerControl->Name();
  FTheLabel->SetCaption(FText);
  FTheLabel->SetParent(FOwnerControl->Parent());
  FTheLabel->SetAlignment(AlignmentOf(FLayout));
  FTheLabel->SetVisible(FOwnerControl->Visible() || Designing());
  FTheLabel->SetEnabled(FOwnerControl->Enabled() || FEnabledAlways);
  FTheLabel->SetAutoSize(true);
  if (created) ApplyAllowClick();
  AlignLabel();
}

void TsBoundLabel::AlignLabel() {
  forms::TLabel* l = FTheLabel;
  if (!l || !l->Parent()) return;
  forms::TWinControl* fc = l->FocusControl();
  if (!fc) fc = dynamic_cast<forms::TWinControl*>(FOwnerControl);
  if (!fc || (HasState(fc, rtl::csLoading) && !HasState(fc, rtl::csDesigning))) return;
  if (!l->Visible() && !Designing()) return;
  forms::TWinControl* parent = l->Parent();
  parent->DisableAlign();
  int W = FMaxWidth;
  if (FCommonData && CurrentPPI != 0) W = W * GetControlPPI(l) / CurrentPPI;
  l->Constraints()->SetMaxWidth(W);
  l->SetWidth(W > 0 ? W : 9999);
  l->SetHeight(0);
  if (auto* o = dynamic_cast<TacBoundLabelOptions*>(l)) {
    o->SetUseHTML(FUseHTML);
    o->SetFitToWidth(true);
  }
  const bool autoSize = !(FLayout == TsCaptionLayout::sclLeftLeft && FMaxWidth != 0);
  l->SetAutoSize(autoSize);
  l->SetWordWrap(autoSize);
  l->AdjustBounds();
  l->SetEnabled(FOwnerControl->Enabled() || FEnabledAlways);
  l->SetAlign(forms::TAlign::alNone);
  l->SetLayout(forms::TTextLayout::tlTop);

  TsCaptionLayout layout = FLayout;
  if (fc->BiDiMode() == forms::TBiDiMode::bdRightToLeft) layout = Mirrored(layout);
  TacSkinData* sd = GetSkinDataOf(FCommonData, fc);
  const int S = sd ? sd->Spacing : 0;
  const int Ind = FIndent, Off = FOffset;
  const int H2 = (fc->Height() - l->Height()) / 2;
  int left = l->Left(), top = l->Top();
  using CL = TsCaptionLayout;
  switch (layout) {
    case CL::sclLeft:
      if (fc->Align() == forms::TAlign::alLeft) {
        l->SetAlign(forms::TAlign::alLeft);
        l->SetLayout(forms::TTextLayout::tlCenter);
        // Deliberate: controls have no margins here: the label still comes before the control in the left-aligned row.
        left = fc->Left() - l->Width();
      } else {
        left = fc->Left() - l->Width() - S - Ind;
      }
      top = fc->Top() + H2 + Off - (fc->ClientHeight() != fc->Height() ? 1 : 0);
      break;
    case CL::sclTopLeft:
      left = fc->Left() + Off;
      top = fc->Top() - l->Height() - Ind;
      break;
    case CL::sclTopCenter:
      left = fc->Left() + (fc->Width() - l->Width()) / 2 + Off;
      top = fc->Top() - l->Height() - Ind;
      break;
    case CL::sclTopRight:
      left = fc->Left() + fc->Width() + Off - l->Width();
      top = fc->Top() - l->Height() - Ind;
      break;
    case CL::sclLeftTop:
      left = fc->Left() - l->Width() - S - Ind;
      top = fc->Top() + Off + 3;
      break;
    case CL::sclBottomLeft:
      left = fc->Left() + Off;
      top = fc->Top() + fc->Height() + Ind;
      break;
    case CL::sclBottomCenter:
      left = fc->Left() + (fc->Width() - l->Width()) / 2 + Off;
      top = fc->Top() + fc->Height() + Ind;
      break;
    case CL::sclBottomRight:
      left = fc->Left() + fc->Width() + Off - l->Width();
      top = fc->Top() + fc->Height() + Ind;
      break;
    case CL::sclRight:
      left = S + fc->Left() + fc->Width() + Ind;
      top = fc->Top() + H2 - 1 + Off;
      break;
    case CL::sclRightTop:
      left = S + fc->Left() + fc->Width() + Ind;
      top = fc->Top() + Off + 3;
      break;
    case CL::sclLeftLeft:
      left = fc->Left() + Ind - l->Width() - S;
      if (fc->Align() == forms::TAlign::alLeft) {
        l->SetAlign(forms::TAlign::alLeft);
        l->SetAlignment(forms::TAlignment::taLeftJustify);
      }
      l->SetHeight(GetFontLineHeight(l->Font()->Handle(), false));
      l->SetLayout(forms::TTextLayout::tlCenter);
      top = fc->Top() + (fc->Height() - l->Height()) / 2 - 1 + Off;
      break;
    case CL::sclRightRight:
      left = S + fc->Left() + fc->Width() - Ind;
      if (fc->Align() == forms::TAlign::alRight) {
        l->SetAlign(forms::TAlign::alRight);
        l->SetAlignment(forms::TAlignment::taRightJustify);
      }
      {
        forms::TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(l->Font());
        l->SetHeight(measure.Canvas()->TextHeight(l->Caption()));
      }
      top = fc->Top() + (fc->Height() - l->Height()) / 2 - 1 + Off;
      break;
  }
  l->SetLeft(left);
  l->SetTop(top);
  l->SetParent(FOwnerControl->Parent());
  parent->EnableAlign();
}

void TsBoundLabel::UpdateScale(int NewValue) {
  // Deliberate: a label whose density was never taken (its font follows the parent's) has nothing to scale from: the
  // width limit would be divided by zero.
  if (NewValue == CurrentPPI || CurrentPPI == 0) return;
  SetMaxWidth(NewValue * FMaxWidth / CurrentPPI);
  if (FActive) AlignLabel();
  CurrentPPI = NewValue;
}

void TsBoundLabel::HandleOwnerMsg(const forms::TMessage& Message, forms::TControl* OwnerControl) {
  if (OwnerControl) FOwnerControl = OwnerControl;
  if (!FTheLabel) {
    if (Message.Msg == forms::CM_VISIBLECHANGED || Message.Msg == forms::CM_SHOWINGCHANGED) UpdateVisibility();
    return;
  }
  switch (Message.Msg) {
    case win::WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const win::WINDOWPOS*>(Message.LParam);
      if (wp && (wp->flags & win::SWP_NOSIZE) && (wp->flags & win::SWP_NOMOVE)) return;
      [[fallthrough]];
    }
    case win::WM_SIZE: {
      TsSkinManager* m = FCommonData ? FCommonData->SkinManager() : nullptr;
      if (FCommonData && m && !m->ManagerState.Contains(TacManagerStateValue::msScaleChanging)) {
        const int ppi = GetSkinDataPPI(FCommonData);
        if (ppi != CurrentPPI) {
          UpdateScale(ppi);
          return;
        }
      }
      if (OpenDropDownCount <= 0) AlignLabel();
      return;
    }
    case SM_ALPHACMD:
      if (AlphaCmdOf(Message) == skcSetPPI) UpdateScale(static_cast<int>(Message.LParam));
      return;
    case forms::CM_VISIBLECHANGED: UpdateVisibility(); return;
    case forms::CM_ENABLEDCHANGED:
      FTheLabel->SetEnabled(FOwnerControl->Enabled() || FEnabledAlways);
      AlignLabel();
      return;
    case forms::CM_SHOWINGCHANGED:
      UpdateVisibility();
      if (FTheLabel) {
        FTheLabel->SetVisible(FOwnerControl->Visible() || Designing());
        AlignLabel();
      }
      return;
    case forms::CM_BIDIMODECHANGED:
      FTheLabel->SetBiDiMode(FOwnerControl->BiDiMode());
      AlignLabel();
      return;
    default: return;
  }
}

void TsBoundLabel::ApplyAllowClick() {
  if (!FTheLabel) return;
  if (FAllowClick && !Designing()) {
    forms::TControl* owner = FOwnerControl;
    auto click = [owner](rtl::TObject*) {
      if (owner) ClickAccess::ClickOf(owner);
    };
    FTheLabel->OnClick = click;
    FTheLabel->OnDblClick = click;
  } else {
    FTheLabel->OnClick = nullptr;
    FTheLabel->OnDblClick = nullptr;
  }
}

void TsBoundLabel::SetUseHTML(bool Value) {
  if (FUseHTML == Value) return;
  FUseHTML = Value;
  AlignLabel();
}

void TsBoundLabel::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  UpdateVisibility();
  ApplyAllowClick();
}

void TsBoundLabel::SetAllowClick(bool Value) {
  FAllowClick = Value;
  ApplyAllowClick();
}

void TsBoundLabel::SetEnabledAlways(bool Value) {
  if (FEnabledAlways == Value) return;
  FEnabledAlways = Value;
  if (FActive) AlignLabel();
}

bool TsBoundLabel::UseSkinColor() const {
  const auto* o = dynamic_cast<const TacBoundLabelOptions*>(FTheLabel);
  return o ? o->UseSkinColor() : true;
}

void TsBoundLabel::SetUseSkinColor(bool Value) {
  if (auto* o = dynamic_cast<TacBoundLabelOptions*>(FTheLabel)) o->SetUseSkinColor(Value);
}

void TsBoundLabel::SetIndent(int Value) {
  if (FIndent == Value) return;
  FIndent = Value;
  if (FActive) AlignLabel();
}

void TsBoundLabel::SetMaxWidth(int Value) {
  if (FMaxWidth == Value) return;
  FMaxWidth = Value;
  if (FActive) AlignLabel();
}

void TsBoundLabel::SetOffset(int Value) {
  if (FOffset == Value) return;
  FOffset = Value;
  if (FActive) AlignLabel();
}

void TsBoundLabel::SetCaption(const String& Value) {
  if (FText == Value) return;
  FText = Value;
  if (FActive && FTheLabel) {
    FTheLabel->SetCaption(Value);
    AlignLabel();
  }
}

void TsBoundLabel::SetLayout(TsCaptionLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  if (FTheLabel) FTheLabel->SetAlignment(AlignmentOf(Value));
  if (FActive) AlignLabel();
}

void TsBoundLabel::SetFont(forms::TFont* Value) {
  if (!FTheLabel || !Value) return;
  FTheLabel->Font()->Assign(Value);
  if (FOwnerControl) FTheLabel->SetParent(FOwnerControl->Parent());
  FTheLabel->SetParentFont(false);
  AlignLabel();
}

void TsBoundLabel::SetParentFont(bool Value) {
  FParentFont = Value;
  if (!FTheLabel) return;
  FTheLabel->SetParentFont(Value);
  if (Value) {
    rtl::TNotifyEvent saved = std::exchange(FFont->OnChange, nullptr);
    FFont->Assign(FTheLabel->Font());
    FFont->OnChange = saved;
  } else {
    FTheLabel->Font()->Assign(FFont);
  }
}

void TsBoundLabel::FontChanged(rtl::TObject*) {
  if (OwnerLoading()) return;
  FParentFont = false;
  if (FTheLabel) {
    FTheLabel->SetParentFont(false);
    FTheLabel->Font()->Assign(FFont);
  }
}

bool TsBoundLabel::DoStoreFont() const {
  forms::TFont fresh;
  return FFont->Color() != fresh.Color() || FFont->Size() != fresh.Size() ||
         FFont->Orientation() != fresh.Orientation() || FFont->Style() != fresh.Style() ||
         FFont->Pitch() != fresh.Pitch() || FFont->Name() != fresh.Name();
}

}  // namespace skin
