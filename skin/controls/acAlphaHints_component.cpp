// The hint component: installation as the application's hint machinery, hints shown by code, the hide and check
// timers, the placement against the hinted control, and the show animation (fade in place, or slide and cross-fade
// from the hint shown before).
#include <algorithm>
#include <cmath>

#include "platform/rtl/strings.h"
#include "skin/controls/acAlphaHints.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

TsAlphaHints* acCurrentHints = nullptr;
TacCustomHintWindow* acCurrentHintWindow = nullptr;

namespace {

constexpr int kWatchInterval = 300;  // checks of the control under the mouse for hints without a hide time
constexpr int kShowSteps = 20;
constexpr unsigned kShowInterval = 12;
constexpr int kAnimatedHintPause = 100;  // Application.HintPause while hints follow each other

bool IsBottomCorner(TacMousePosition P) {
  return P == TacMousePosition::mpLeftBottom || P == TacMousePosition::mpRightBottom;
}
bool IsRightCorner(TacMousePosition P) {
  return P == TacMousePosition::mpRightTop || P == TacMousePosition::mpRightBottom;
}

// The control's rectangle on the screen.
TRect GetControlScreenRect(forms::TControl* Control) {
  TRect r{};
  if (auto* w = dynamic_cast<forms::TWinControl*>(Control)) {
    if (w->HandleAllocated()) {
      win::GetWindowRect(w->Handle(), &r);
      return r;
    }
  }
  // A graphic control lies in its parent's client area.
  TPoint origin{Control->Left(), Control->Top()};
  if (forms::TWinControl* parent = Control->Parent()) origin = parent->ClientToScreen(origin);
  return TRect{origin.x, origin.y, origin.x + Control->Width(), origin.y + Control->Height()};
}

TacGlowForm* FreeForm(TacGlowForm*& Form) {
  if (Form) {
    TacGlowForm* f = Form;
    Form = nullptr;
    f->Free();
  }
  return nullptr;
}

void FreeBitmap(TBitmap*& Bmp) {
  delete Bmp;
  Bmp = nullptr;
}

}  // namespace

// ---- Life ------------------------------------------------------------------------------------------------------
TsAlphaHints::TsAlphaHints(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner), FTemplates(new TacHintTemplates(this)), FCacheBmp(NewBitmap32(0, 0)) {}

void TsAlphaHints::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  if (FSkinSection.empty()) FSkinSection = u"HINT";
}

TsAlphaHints::~TsAlphaHints() {
  Destroying();
  HideAll();
  // Another component that is current keeps its hold on the application's hints.
  if (forms::Application && (!acCurrentHints || acCurrentHints == this)) {
    forms::Application->OnShowHint = nullptr;
    forms::Application->SetHintWindowClass(forms::StandardHintWindowClass());
  }
  UpdateHintWindowClass();
  delete FTemplates;
  FTemplates = nullptr;
  FreeBitmap(FCacheBmp);
  if (HideTimer) HideTimer->Free();
  HideTimer = nullptr;
  if (ShowTimer) ShowTimer->Free();
  ShowTimer = nullptr;
  FreeForm(AnimWindow);
  FreeForm(NewWindow);
  if (CheckTimer) CheckTimer->Free();
  CheckTimer = nullptr;
  FreeBitmap(OldAlphaBmp);
}

bool TsAlphaHints::Designing() const { return (ComponentState() & rtl::csDesigning) != 0; }
bool TsAlphaHints::Skipped() const { return Tag() == SkipSkinTag; }

void TsAlphaHints::Loaded() {
  rtl::TComponent::Loaded();
  if (!Designing() && !Skipped() && forms::Application) {
    forms::Application->SetHintHidePause(FPauseHide);
    FHintPos = TPoint{-1, -1};
    forms::Application->OnShowHint = [this](String& HintStr, bool& CanShow, forms::THintInfo& HintInfo) {
      OnShowHintApp(HintStr, CanShow, HintInfo);
    };
  }
  if (FSkinSection.empty()) FSkinSection = u"HINT";
  UpdateHintWindowClass();
}

void TsAlphaHints::UpdateHintWindowClass() {
  if (Designing() || Skipped() || !forms::Application) return;
  if (FActive && LayeredWindowsSupported() && (ComponentState() & rtl::csDestroying) == 0) {
    acCurrentHints = this;
    forms::Application->SetHintWindowClass(
        [](rtl::TComponent* Owner) -> forms::THintWindow* { return new TacPngHintWindow(Owner); });
    // Title-bar hints of skinned forms come through the current component.
    AlphaHintsShowText = [](const String& Text, const TPoint& P) -> forms::THintWindow* {
      TsAlphaHints* hints = acCurrentHints;
      if (!hints || Text.empty()) return nullptr;
      hints->ShowHint(P, Text, forms::Application ? forms::Application->HintHidePause() : 0);
      return hints->HintWindow;
    };
  } else if (acCurrentHints == this) {
    acCurrentHints = nullptr;
    AlphaHintsShowText = nullptr;
    forms::Application->SetHintWindowClass(forms::StandardHintWindowClass());
  } else if (acCurrentHints) {
    acCurrentHints->FHintLocation = TPoint{0, 0};
  }
}

void TsAlphaHints::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  rtl::TComponent::Notification(AComponent, Operation);
  if (Operation != rtl::opRemove) return;
  if (AComponent == HintTimeCtrl) HintTimeCtrl = nullptr;
  if (AComponent == CurrentHintInfo.HintControl) CurrentHintInfo.HintControl = nullptr;
  if (AComponent == TmpShowData.Control) TmpShowData.Control = nullptr;
  if (AComponent == HintFrame) HintFrame = nullptr;
  if (AComponent == AnimWindow) AnimWindow = nullptr;
  if (AComponent == NewWindow) NewWindow = nullptr;
  if (AComponent == HintWindow) {
    HintWindow = nullptr;
    HintWindowHandle = nullptr;
  }
}

// ---- Properties ------------------------------------------------------------------------------------------------
void TsAlphaHints::SetActive(bool Value) {
  FActive = Value;
  if (!Value && (ComponentState() & rtl::csDestroying) == 0) HideAll();
  UpdateHintWindowClass();
}

void TsAlphaHints::SetPauseHide(int Value) {
  if (FPauseHide == Value) return;
  FPauseHide = Value;
  if (!Designing() && !Skipped() && forms::Application) forms::Application->SetHintHidePause(Value);
}

void TsAlphaHints::SetTemplateName(const String& Value) {
  FTemplateIndex = -1;
  FTemplateName = Value;
  const String wanted = rtl::AnsiUpperCase(Value);
  for (int i = 0; i < FTemplates->Count(); ++i)
    if (rtl::AnsiUpperCase(FTemplates->Items(i)->Name()) == wanted) {
      FTemplateIndex = i;
      break;
    }
}

void TsAlphaHints::SetAutoAlignment(bool Value) {
  FAutoAlignment = Value;
  FHintLocation = TPoint{0, 0};
}

void TsAlphaHints::AssignTo(rtl::TPersistent* Dest) {
  auto* d = dynamic_cast<TsAlphaHints*>(Dest);
  if (!d) {
    rtl::TComponent::AssignTo(Dest);
    return;
  }
  d->FTemplates->Clear();
  d->FTemplates->Assign(FTemplates);
  d->SetTemplateName(FTemplateName);
  d->SetAnimated(FAnimated);
  d->SetAutoAlignment(FAutoAlignment);
  d->FDefaultMousePos = FDefaultMousePos;
  d->SetHTMLMode(FHTMLMode);
  d->SetPauseHide(FPauseHide);
  d->SetSkinSection(FSkinSection);
  d->SetUseSkinData(FUseSkinData);
}

void TsAlphaHints::Changed() {
  if ((ComponentState() & rtl::csLoading) == 0 && OnChange) OnChange(this);
}

// ---- Look and placement ----------------------------------------------------------------------------------------
bool TsAlphaHints::Skinned() {
  TsSkinManager* m = DefaultManager();
  if (!acCurrentHints || !m || !FUseSkinData || acCurrentHints->FSkinSection.empty() || !m->IsActive()) return false;
  return m->GetSkinIndex(acCurrentHints->FSkinSection) >= 0;
}

int TsAlphaHints::GetSkinIndex() {
  ShadowCalculated = false;
  if (!FUseSkinData || !Skinned()) return -1;
  TsSkinManager* m = DefaultManager();
  const int index = m->GetSkinIndex(FSkinSection);
  TacSkinData* sd = m->CommonSkinData();
  if (index >= 0 && sd && index < static_cast<int>(sd->gd.size())) ShadowCalculated = sd->gd[index].OuterMode > 2;
  return index;
}

void TsAlphaHints::InitTemplate() {
  acCurrentHintTemplate = FTemplateIndex >= 0 && FTemplateIndex < FTemplates->Count()
                              ? FTemplates->Items(FTemplateIndex)
                              : acDefaultHintTemplate;
  TacHintTemplate* t = acCurrentHintTemplate;
  if (!t) {
    acCurrentHintImage = nullptr;
    return;
  }
  if (FDefaultMousePos == TacMousePosition::mpLeftTop || t->SingleImageUsed()) {
    acCurrentHintImage = t->ImageDefault();
    return;
  }
  switch (FDefaultMousePos) {
    case TacMousePosition::mpLeftBottom: acCurrentHintImage = t->Img_LeftBottom(); break;
    case TacMousePosition::mpRightTop: acCurrentHintImage = t->Img_RightTop(); break;
    case TacMousePosition::mpRightBottom: acCurrentHintImage = t->Img_RightBottom(); break;
    default: acCurrentHintImage = t->ImageDefault(); break;
  }
}

void TsAlphaHints::CheckAutoHintPos() {
  if (!acCurrentHints || !acCurrentHints->FAutoAlignment || !CurrentHintInfo.HintControl) return;
  const TRect r = GetControlScreenRect(CurrentHintInfo.HintControl);
  const int w = r.right - r.left, h = r.bottom - r.top;
  TacHintTemplate* t = acCurrentHintTemplate;
  TacHintImage* img = acCurrentHintImage;
  if (!t || !img) {
    FHintPos = TPoint{r.left + w / 2, r.bottom};
  } else {
    const bool bottom = img == t->Img_RightBottom() || img == t->Img_LeftBottom();
    const bool right = img == t->Img_RightTop() || img == t->Img_RightBottom();
    if (t->HintAlign() == TacHintAlign::haHorzCenter) {
      FHintPos.x = r.left + w / 2;
      FHintPos.y = bottom ? r.top : r.bottom;
    } else {
      FHintPos.y = r.top + h / 2;
      FHintPos.x = right ? r.left : r.right;
    }
    FHintPos.x += right ? -img->ShadowSizes()->Right() : img->ShadowSizes()->Left();
    FHintPos.y += bottom ? -img->ShadowSizes()->Bottom() : img->ShadowSizes()->Top();
    FHintPos.x += img->OffsetHorz();
    FHintPos.y += img->OffsetVert();
  }
  FHintLocation = FHintPos;
}

void TsAlphaHints::FreeHintFrame() {
  if (HintFrame) {
    forms::TFrame* f = HintFrame;
    HintFrame = nullptr;
    f->Free();
  }
  if (acCurrentHints) acCurrentHints->HintShowing = false;
}

void TsAlphaHints::AskShowHint(String& Text, bool& CanShow, forms::THintInfo& Info) {
  FreeHintFrame();
  forms::TFrame* frame = nullptr;
  OnShowHint(Text, CanShow, Info, frame);
  HintFrame = frame;
  if (HintFrame) {
    HintFrame->FreeNotification(this);
    if (TsSkinManager* m = DefaultManager()) m->UpdateScale(HintFrame, 96);
  }
}

void TsAlphaHints::OnShowHintApp(String& HintStr, bool& CanShow, forms::THintInfo& HintInfo) {
  FHintPos = HintInfo.HintPos;
  if (FAutoAlignment) {
    CurrentHintInfo = HintInfo;
    InitTemplate();
    CheckAutoHintPos();
    HintInfo.HintPos = FHintPos;
  }
  if (OnShowHint) AskShowHint(HintStr, CanShow, HintInfo);
  CurrentHintInfo = HintInfo;
  if (CurrentHintInfo.HintControl) CurrentHintInfo.HintControl->FreeNotification(this);
  FHintPos = HintInfo.HintPos;
}

// ---- Hints shown by code ---------------------------------------------------------------------------------------
TacCustomHintWindow* TsAlphaHints::CreateHintWindow() {
  auto* w = new TacPngHintWindow(this);
  w->FreeNotification(this);
  return w;
}

int TsAlphaHints::TextWidthLimit() {
  const int w = GetScaledPPI(nullptr, HintWindow, false) * FMaxWidth / 96;
  return w < 1 && forms::Screen ? forms::Screen->Width() : w;
}

void TsAlphaHints::EndShowAnimation() {
  if (!ShowTimer || !ShowTimer->Enabled()) return;
  FreeForm(AnimWindow);
  AnimWindow = NewWindow;
  NewWindow = nullptr;
  ShowTimer->Free();
  ShowTimer = nullptr;
}

void TsAlphaHints::SwapHintControl(forms::TControl* Control) {
  HintTimeCtrl = Control;
  if (Control) Control->FreeNotification(this);
}

namespace {
// Clears the re-entrance guard of ShowHint however it ends.
struct CreatingGuard {
  bool& flag;
  explicit CreatingGuard(bool& f) : flag(f) { flag = true; }
  ~CreatingGuard() { flag = false; }
};
}  // namespace

void TsAlphaHints::ShowHint(forms::TControl* TheControl, const String& HintText, int HideTime) {
  if (HintCreating) return;
  CreatingGuard guard(HintCreating);
  EndShowAnimation();
  if (!TheControl) return;
  SwapHintControl(TheControl);
  if (!HintWindow) {
    HintWindow = CreateHintWindow();
    HintWindowHandle = HintWindow->Handle();
  }
  const int width = TextWidthLimit();
  String text = HintText;
  TRect r = HintWindow->CalcHintRect(width, text, nullptr);
  const TRect cr = GetControlScreenRect(TheControl);
  FHintLocation = TPoint{cr.left + TheControl->Width() / 2, cr.top + TheControl->Height() / 3};
  if (OnShowHint) {
    bool canShow = true;
    forms::THintInfo info;
    info.HintControl = TheControl;
    info.HintPos = FHintLocation;
    HintWindow->Text = HintText;
    AskShowHint(text, canShow, info);
    // Deliberate: a handler that refuses the hint is heard: nothing is shown.
    if (!canShow) {
      FreeHintFrame();
      return;
    }
    CurrentHintInfo = info;
    if (text != HintText || HintFrame) r = HintWindow->CalcHintRect(width, text, nullptr);
    FHintLocation = info.HintPos;
  } else if (!HintText.empty()) {
    r = HintWindow->CalcHintRect(width, text, nullptr);
  }
  HintWindow->ActivateHint(r, text);
  if (acCurrentHints) acCurrentHints->FHintLocation = TPoint{0, 0};
  StartHideTimer(HideTime);
}

void TsAlphaHints::ShowHint(const TPoint& Position, const String& HintText, int HideTime) {
  if (HintCreating) return;
  CreatingGuard guard(HintCreating);
  EndShowAnimation();
  forms::TControl* under = ControlUnderMouse();
  if (under != HintTimeCtrl) HideAll();
  SwapHintControl(under);
  if (HintWindow && (!HintWindowHandle || !win::IsWindow(HintWindowHandle))) HintWindow = nullptr;
  if (!HintWindow) {
    HintWindow = CreateHintWindow();
    HintWindowHandle = HintWindow->Handle();
  }
  const int width = TextWidthLimit();
  String text = HintText;
  FHintLocation = Position;
  TRect r = HintWindow->CalcHintRect(width, text, nullptr);
  if (OnShowHint) {
    bool canShow = true;
    forms::THintInfo info;
    info.HintControl = nullptr;
    info.HintPos = Position;
    HintWindow->Text = HintText;
    AskShowHint(text, canShow, info);
    if (!canShow) {
      FreeHintFrame();
      return;
    }
    FHintLocation = info.HintPos;
    if (text != HintText || HintFrame) r = HintWindow->CalcHintRect(width, text, nullptr);
  } else if (!HintText.empty()) {
    r = HintWindow->CalcHintRect(width, text, nullptr);
  }
  HintWindow->ActivateHint(r, text);
  FHintLocation = TPoint{0, 0};
  StartHideTimer(HideTime);
}

void TsAlphaHints::ShowHint(const TacShowHintData& ShowHintData, int HideTime) {
  if (HintCreating) return;
  CreatingGuard guard(HintCreating);
  EndShowAnimation();
  if (!acCurrentHints) return;
  SwapHintControl(ShowHintData.Control ? ShowHintData.Control : ControlUnderMouse());
  TmpShowData = ShowHintData;
  if (TmpShowData.Control) TmpShowData.Control->FreeNotification(this);
  const TPoint p = ShowHintData.Control ? TPoint{0, 0} : ShowHintData.Position;
  if (HintWindow && (!HintWindowHandle || !win::IsWindow(HintWindowHandle))) HintWindow = nullptr;
  if (!HintWindow) {
    HintWindow = CreateHintWindow();
    HintWindowHandle = HintWindow->Handle();
  }
  HintWindow->FMousePos = acCurrentHints->FDefaultMousePos;
  TRect r{p.x, p.y, p.x + ShowHintData.Width, p.y + ShowHintData.Height};
  FHintLocation = p;
  r = HintWindow->CalcHintRect(ShowHintData.Width, ShowHintData.Caption, &TmpShowData);
  HintWindow->ActivateHint(r, String());
  acCurrentHints->FHintLocation = TPoint{0, 0};
  StartHideTimer(HideTime);
  TmpShowData = TacShowHintData{};
}

// ---- Hiding ----------------------------------------------------------------------------------------------------
void TsAlphaHints::KillTimer() {
  if (!ShowTimer) return;
  ShowTimer->SetEnabled(false);
  ShowTimer->Free();
  ShowTimer = nullptr;
}

void TsAlphaHints::HideHint() {
  // Deliberate: a frame given by OnShowHint lives on the hint window: it is freed first, then the window, rather than
  // only forgotten and left to a window that may already be gone.
  if (HintFrame) {
    forms::TFrame* f = HintFrame;
    HintFrame = nullptr;
    f->Free();
  }
  if (HintWindow && HintWindowHandle && win::IsWindow(HintWindowHandle)) {
    TacCustomHintWindow* w = HintWindow;
    HintWindow = nullptr;
    w->Free();
  }
  HintWindow = nullptr;
  HintWindowHandle = nullptr;
  HintTimeCtrl = nullptr;
}

void TsAlphaHints::HideAll() {
  FreeHintFrame();
  HideHint();
  FreeForm(AnimWindow);
  FreeForm(NewWindow);
}

void TsAlphaHints::StartHideTimer(int HideTime) {
  if (!HideTimer) {
    // No owner: the destructor frees it, after the owned components are gone.
    HideTimer = new TacThreadedTimer(nullptr);
    HideTimer->SetEnabled(false);
  }
  HideTimer->SetEnabled(false);
  HideTimer->SetInterval(static_cast<unsigned>(HideTime > 0 ? HideTime : kWatchInterval));
  if (HideTime > 0)
    HideTimer->SetOnTimer([this](rtl::TObject*) { HideTimerExpired(); });
  else
    HideTimer->SetOnTimer([this](rtl::TObject*) { WatchHintControl(); });
  HideTimer->SetEnabled(true);
}

void TsAlphaHints::HideTimerExpired() {
  HideHint();
  if (HideTimer) HideTimer->SetEnabled(false);
}

void TsAlphaHints::WatchHintControl() {
  forms::TControl* under = ControlUnderMouse();
  if (under && under == HintTimeCtrl) return;
  if (HideTimer) HideTimer->SetEnabled(false);
  if (CheckTimer) CheckTimer->SetEnabled(false);
  HideAll();
  HintTimeCtrl = nullptr;
}

void TsAlphaHints::StartCheckTimer() {
  if (CheckTimer) CheckTimer->Free();
  CheckTimer = new TacThreadedTimer(nullptr);
  CheckTimer->SetEnabled(false);
  CheckTimer->SetOnTimer([this](rtl::TObject*) { CheckTimerTick(); });
  const int pause = forms::Application ? forms::Application->HintShortPause() : 0;
  CheckTimer->SetInterval(static_cast<unsigned>(std::max(0, pause) + 300));
  CheckTimer->SetEnabled(true);
}

void TsAlphaHints::CheckTimerTick() {
  if (acCurrentHints && (!acCurrentHintWindow || !acCurrentHintWindow->HandleAllocated() ||
                         !win::IsWindowVisible(acCurrentHintWindow->Handle()) || !HintShowing)) {
    Blend = 0;
    FreeForm(AnimWindow);
    FreeForm(NewWindow);
    FreeBitmap(OldAlphaBmp);
    // Deliberate: the pause is given back only when a show animation took it: otherwise hints would come without delay.
    if (FOldHintPause != 0 && forms::Application) forms::Application->SetHintPause(FOldHintPause);
  }
  if (CheckTimer) CheckTimer->SetEnabled(false);
}

void TsAlphaHints::RepaintHint() {
  if (!acCurrentHintWindow || !HintShowing) return;
  if (OnShowHint) {
    forms::THintInfo info = CurrentHintInfo;
    String text = info.HintStr;
    bool canShow = true;
    forms::TFrame* frame = HintFrame;
    OnShowHint(text, canShow, info, frame);
    CurrentHintInfo = info;
  }
  acCurrentHintWindow->RefreshAlphaImage(0, 0);
}

// ---- Show animation --------------------------------------------------------------------------------------------
TsShowTimer::TsShowTimer() : TacThreadedTimer(nullptr) { SetEnabled(false); }

void TsShowTimer::Init(TacCustomHintWindow* HintForm, int w, int h) {
  TsAlphaHints* hints = acCurrentHints;
  SetInterval(kShowInterval);
  SetOnTimer([this](rtl::TObject*) { IntOnTimer(); });
  Step = 0;
  StepCount = kShowSteps;
  CurrentHintForm = HintForm;
  Transparency = 0;
  if (hints && hints->Skinned()) {
    TsSkinManager* m = DefaultManager();
    const int index = m->GetSkinIndex(hints->FSkinSection);
    TacSkinData* sd = m->CommonSkinData();
    if (sd && index >= 0 && index < static_cast<int>(sd->gd.size())) {
      const int t = sd->gd[index].Props[0].Transparency;
      if (t < 100) Transparency = std::max(0, forms::MulDiv(t, 255, 100));
    }
  }
  HintWidth = w;
  HintHeight = h;
  FBmpSize = forms::TSize{w, h};
  FBmpTopLeft = TPoint{0, 0};
  HintForm->CreateAlphaBmp(w, h);
  StepB = (255.0 - Transparency) / kShowSteps;
  if (!hints) return;
  SrcRect = hints->AnimWindow ? hints->AnimWindow->BoundsRect() : hints->NewBounds;
  const TacMousePosition corner = HintForm->FMousePos;
  dx = IsRightCorner(corner) ? (SrcRect.left - hints->NewBounds.left) / 5.0
                             : (hints->NewBounds.left - SrcRect.left) / 5.0;
  dy = IsBottomCorner(corner) ? (SrcRect.top - hints->NewBounds.top) / 5.0 : (hints->NewBounds.top - SrcRect.top) / 5.0;
  x = SrcRect.left;
  y = SrcRect.top;
  SetEnabled(true);
  if (forms::Application) {
    if (hints->FOldHintPause == 0) hints->FOldHintPause = forms::Application->HintPause();
    forms::Application->SetHintPause(kAnimatedHintPause);
  }
}

void TsShowTimer::IntOnTimer() {
  TsAlphaHints* hints = acCurrentHints;
  if ((ComponentState() & rtl::csDestroying) || !hints || !hints->AnimWindow || !hints->AnimWindow->HandleAllocated() ||
      !CurrentHintForm || !CurrentHintForm->AlphaBmp)
    return;
  TacCustomHintWindow* form = CurrentHintForm;
  const win::UINT moveFlags = win::SWP_NOOWNERZORDER | win::SWP_NOACTIVATE;
  if (Step < kShowSteps && 255 - Transparency - StepB >= hints->Blend) {
    ++Step;
    hints->Blend += StepB;
    const auto blend = static_cast<std::uint8_t>(std::clamp<long>(std::lround(hints->Blend), 0, 255));
    if (dx == 0 && dy == 0) {
      ShowBitmapOnLayeredWindow(hints->AnimWindow->Handle(), form->AlphaBmp, blend);
      win::ShowWindow(hints->AnimWindow->Handle(), win::SW_SHOWNOACTIVATE);
      return;
    }
    x += dx;
    y += dy;
    dx = (hints->NewBounds.left - x) / 5.0;
    dy = (hints->NewBounds.top - y) / 5.0;
    if (hints->NewWindow && hints->NewWindow->HandleAllocated()) {
      const bool dropShadow =
          (win::GetClassLongPtrW(hints->NewWindow->Handle(), win::GCL_STYLE) & win::CS_DROPSHADOW) != 0;
      if (dropShadow == form->HasOwnShadow()) FreeForm(hints->NewWindow);
    }
    if (!hints->NewWindow) {
      hints->NewWindow = form->CreateAnimWindow(SrcRect);
      hints->NewWindow->FreeNotification(hints);
    }
    if (!hints->OldAlphaBmp) hints->OldAlphaBmp = NewBitmap32(0, 0);
    const TPoint at{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    win::HWND anim = hints->AnimWindow->Handle(), fresh = hints->NewWindow->Handle();
    win::SetWindowPos(anim, win::HWND_TOPMOST, at.x, at.y, hints->OldAlphaBmp->Width(), hints->OldAlphaBmp->Height(),
                      moveFlags);
    ShowBitmapOnLayeredWindow(anim, hints->OldAlphaBmp, static_cast<std::uint8_t>(255 - blend), &at);
    win::SetWindowPos(fresh, anim, at.x, at.y, form->AlphaBmp->Width(), form->AlphaBmp->Height(), moveFlags);
    ShowBitmapOnLayeredWindow(fresh, form->AlphaBmp, blend, &at);
    win::ShowWindow(fresh, win::SW_SHOWNOACTIVATE);
    return;
  }
  SetEnabled(false);
  if (hints->NewWindow) {
    FreeForm(hints->AnimWindow);
    hints->AnimWindow = hints->NewWindow;
    hints->NewWindow = nullptr;
  }
  const TPoint at{hints->NewBounds.left, hints->NewBounds.top};
  win::HWND anim = hints->AnimWindow->Handle();
  ShowBitmapOnLayeredWindow(anim, form->AlphaBmp, static_cast<std::uint8_t>(255 - Transparency), &at);
  win::SetWindowPos(anim, win::HWND_TOPMOST, at.x, at.y, form->AlphaBmp->Width(), form->AlphaBmp->Height(), moveFlags);
  win::ShowWindow(anim, win::SW_SHOWNOACTIVATE);
  hints->Blend = 0;
  FreeBitmap(hints->OldAlphaBmp);
  hints->OldAlphaBmp = form->AlphaBmp;
  form->AlphaBmp = nullptr;
}

}  // namespace skin
