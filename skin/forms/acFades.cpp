#include "skin/forms/acFades.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/win/flagsets.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/engine/sVclUtils.h"
#include "skin/forms/acBorderForm.h"
#include "skin/forms/acTitleBar.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/GeneralHelpers.h"
#include "skin/paint/PixelRows.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

namespace {

template <class T>
void FreeObject(T*& Object) {
  if (!Object) return;
  T* o = Object;
  Object = nullptr;
  o->Free();
}

bool Contains(const TRect& r, int X, int Y) { return X >= r.left && X < r.right && Y >= r.top && Y < r.bottom; }

const TsMaskData* ImageOf(TacSkinData* sd, int Index) {
  if (!sd || Index < 0 || Index >= static_cast<int>(sd->ma.size())) return nullptr;
  return &sd->ma[static_cast<size_t>(Index)];
}

TsSkinManager* ManagerOf(TsCommonData* Data) { return Data ? Data->SkinManager() : nullptr; }

}  // namespace

TacGlowForm* BorderWindowOf(TacBorderForm* Border) { return Border ? Border->AForm : nullptr; }

// ---- Common body -------------------------------------------------------------------------------------------------------
TacFadeAnimation::TacFadeAnimation(rtl::TComponent* AOwner) : forms::TTimer(AOwner) {
  SetOnTimer([this](rtl::TObject*) { OnAnimTimer(); });
  SetEnabled(false);
}

TacFadeAnimation::~TacFadeAnimation() {
  SetEnabled(false);
  DropImage();
}

void TacFadeAnimation::DropImage() {
  FreeObject(AForm);
  FreeObject(ABmp);
}

int TacFadeAnimation::Step() const { return MaxIterations > 0 ? 255 / MaxIterations : 0; }

void TacFadeAnimation::StartAnimation(int NewState, bool ToUp) {
  if (NewState == CurrentState) return;
  CurrentState = NewState;
  if (NewState != 0) {
    // A press shows a new picture in the pressed look.
    if (NewState == 2) DropImage();
    CurrentLevel = 1;
    Up = ToUp;
    UpdateForm(static_cast<std::uint8_t>(std::min(Step(), 255)));
    CurrentLevel = 2;
  } else {
    Up = false;
    --CurrentLevel;
    UpdateForm(FirstFadeOutOpacity());
  }
  if (TimerAfterFirstFrame()) SetEnabled(true);
}

void TacFadeAnimation::OnAnimTimer() {
  if (Up) {
    if (CurrentLevel >= MaxIterations) {
      CheckMouseLeave();
      // The owner, told that the mouse left, has turned this fade around: it goes on from there.
      if (!Up) return;
      if (MaxIterations != -1) {
        MaxIterations = -1;
        UpdateForm(255);
        FadeInCompleted();
      }
      return;
    }
    UpdateForm(static_cast<std::uint8_t>(std::clamp(Step() * CurrentLevel, 0, 255)));
    ++CurrentLevel;
    return;
  }
  if (CurrentLevel <= 0) {
    CurrentState = -1;
    SetEnabled(false);
    DropImage();
    return;
  }
  UpdateForm(static_cast<std::uint8_t>(std::clamp(Step() * CurrentLevel, 0, 255)));
  --CurrentLevel;
}

void TacFadeAnimation::CheckMouseLeave() {
  const win::HWND ref = ReferenceWindow();
  if (!ref) return;
  win::RECT r{};
  win::GetWindowRect(ref, &r);
  TPoint c{};
  GetMouseCursorPos(c);
  if (Contains(CoveredRect(), c.x - r.left, c.y - r.top)) return;
  SetEnabled(false);
  if (FormHandle) win::SendMessageW(FormHandle, win::WM_MOUSELEAVE, 0, 0);
}

TRect TacFadeAnimation::GetFormBounds() {
  win::RECT r{};
  if (const win::HWND ref = ReferenceWindow()) win::GetWindowRect(ref, &r);
  const TRect c = CoveredRect();
  return TRect{r.left + c.left, r.top + c.top, r.left + c.left + std::max(0, c.right - c.left),
               r.top + c.top + std::max(0, c.bottom - c.top)};
}

bool TacFadeAnimation::MakeForm() {
  if (AForm) return true;
  AForm = new TacGlowForm();
  const win::HWND h = AForm->Handle();
  auto ex = win::GetWindowLongPtrW(h, win::GWL_EXSTYLE) | win::WS_EX_TRANSPARENT;
  if (const win::HWND ref = ReferenceWindow();
      ref && (win::GetWindowLongPtrW(ref, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST))
    ex |= win::WS_EX_TOPMOST;
  win::SetWindowLongPtrW(h, win::GWL_EXSTYLE, ex);
  return true;
}

void TacFadeAnimation::UpdateForm(std::uint8_t Blend) {
  if (!ABmp) MakeImg();
  if (!AForm) MakeForm();
  if (!ABmp || !AForm || !AForm->HandleAllocated() || ABmp->Width() <= 0 || ABmp->Height() <= 0) return;
  TRect b = GetFormBounds();
  const int bw = b.right - b.left, bh = b.bottom - b.top;
  if (bw != ABmp->Width()) {
    // The picture (a glow reaches beyond the element) stays centred on the element.
    const int dx = (ABmp->Width() - bw) / 2, dy = (ABmp->Height() - bh) / 2;
    b = TRect{b.left - dx, b.top - dy, b.right + dx, b.bottom + dy};
  }
  const win::HWND ref = ReferenceWindow();
  win::HWND anchor = nullptr;
  if (ref && (win::GetWindowLongPtrW(ref, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST))
    anchor = win::HWND_TOPMOST;
  else if (ref)
    anchor = win::GetWindow(ref, win::GW_HWNDPREV);
  const win::HWND h = AForm->Handle();
  AForm->SetBounds(b.left, b.top, ABmp->Width(), ABmp->Height());
  win::UINT flags = win::swpRestackQuietly;
  if (!RedrawOnMove()) flags |= win::SWP_NOREDRAW;
  win::SetWindowPos(h, anchor, 0, 0, 0, 0, flags);
  win::SetWindowLongPtrW(h, win::GWL_EXSTYLE,
                         win::GetWindowLongPtrW(h, win::GWL_EXSTYLE) | win::WS_EX_NOACTIVATE | win::WS_EX_LAYERED |
                             win::WS_EX_TRANSPARENT);
  const win::HDC screen = win::GetDC(nullptr);
  win::SIZE size{ABmp->Width(), ABmp->Height()};
  win::POINT src{0, 0};
  win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, Blend, win::AC_SRC_ALPHA};
  win::UpdateLayeredWindow(h, screen, nullptr, &size, ABmp->Canvas()->Handle(), &src, 0, &blend, win::ULW_ALPHA);
  win::ReleaseDC(nullptr, screen);
  win::ShowWindow(h, win::SW_SHOWNOACTIVATE);
}

// ---- Caption buttons ---------------------------------------------------------------------------------------------------
TacSBAnimation::TacSBAnimation(rtl::TComponent* AOwner) : TacFadeAnimation(AOwner) {}

TacSBAnimation::~TacSBAnimation() {
  if (PBtnData && PBtnData->cpTimer == this) PBtnData->cpTimer = nullptr;
}

TRect TacSBAnimation::CoveredRect() { return PBtnData ? PBtnData->cpRect : TRect{}; }

win::HWND TacSBAnimation::ReferenceWindow() {
  if (TacGlowForm* b = BorderWindowOf(BorderForm); b && b->HandleAllocated()) return b->Handle();
  return FormHandle;
}

bool TacSBAnimation::Glowing() {
  TsSkinManager* m = ManagerOf(SkinData);
  if (!m || !m->Effects()->AllowGlowing() || CurrentState != 1 || !PBtnData) return false;
  const win::UINT code = PBtnData->cpHitCode;
  return code == win::HTMINBUTTON || code == win::HTMAXBUTTON || code == win::HTCLOSE;
}

int TacSBAnimation::Offset() {
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const int g = PBtnData ? static_cast<int>(PBtnData->cpGlyphType) : -1;
  if (!sd || !Glowing() || g < 0 || g >= static_cast<int>(sd->GlowMargins.size())) return 0;
  return sd->GlowMargins[static_cast<size_t>(g)];
}

TRect TacSBAnimation::GetFormBounds() {
  TRect r = TacFadeAnimation::GetFormBounds();
  const int offset = Offset();
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const int g = PBtnData ? static_cast<int>(PBtnData->cpGlyphType) : -1;
  if (offset == 0 || !sd || g < 0 || g > static_cast<int>(TacTitleGlyph::tgNormal)) return r;
  const std::vector<int>& glows = sd->TitleGlows[static_cast<size_t>(g)];
  const TsMaskData* glow = glows.empty() ? nullptr : ImageOf(sd, glows.front());
  if (!glow) return r;
  r.left -= offset;
  r.top -= offset;
  r.right = r.left + glow->Width;
  r.bottom = r.top + glow->Height;
  return r;
}

void TacSBAnimation::MakeImg() {
  if (CurrentState == 0 && ABmp) return;
  if (!PBtnData) return;
  TacSkinData* sd = SkinData ? SkinData->CommonSkinData() : nullptr;
  const bool glow = Glowing();
  using G = TacTitleGlyph;
  const G type = PBtnData->cpGlyphType;
  int glyph = -1;
  if (sd && type != G::tgNone) {
    const bool iconicMin = Provider && PBtnData == &Provider->ButtonMin && Provider->Form() &&
                           Provider->Form()->HandleAllocated() && win::IsIconic(Provider->Form()->Handle());
    glyph = sd->TitleGlyphs[static_cast<size_t>(iconicMin ? G::tgNormal : type)];
  }
  int glowIndex = -1;
  if (glow && glyph >= 0 && type < G::tgHelp) {
    const std::vector<int>& glows = sd->TitleGlows[static_cast<size_t>(type)];
    if (!glows.empty()) glowIndex = glows.front();
  }
  const TRect bounds = GetFormBounds();
  if (!ABmp) ABmp = NewBitmap32(std::max(0, bounds.right - bounds.left), std::max(0, bounds.bottom - bounds.top));
  const TRect all{0, 0, ABmp->Width(), ABmp->Height()};
  if (const TsMaskData* g = ImageOf(sd, glowIndex); g && g->Bmp) {
    win::BitBlt(ABmp->Canvas()->Handle(), 0, 0, all.right, all.bottom, g->Bmp->Canvas()->Handle(), g->R.left, g->R.top,
                win::SRCCOPY);
  } else {
    const TsMaskData* image = ImageOf(sd, glyph);
    // The glyph goes onto nothing: what it leaves out (its keyed corners) stays see-through, not the key colour.
    FillColorRect(ABmp, all, 0, 0);
    if (image)
      PaintSkinGlyph(ABmp, TPoint{0, 0}, std::max(0, PBtnData->cpState), BitmapToCacheInfo(ABmp, 0, 0), *image, 1);
    PixelRows rows;
    if (!BorderForm && (!image || image->MaskType == 0) && rows.Open(ABmp))
      for (int y = 0; y < rows.height; ++y) {
        std::uint32_t* row = rows.Row(y);
        for (int x = 0; x < rows.width; ++x)
          if (row[x] == 0x00FF00FF) row[x] = 0xFFFF00FF;
      }
    if (!CompositionEnabled()) PremultiplyBitmap(ABmp);
  }
  // A user title button's own glyph over the skin's picture, a pixel lower and righter while pressed.
  const int code = static_cast<int>(PBtnData->cpHitCode);
  if (!Provider || code < HTUDBTN || code >= HTUDBTN + Provider->TitleButtons()->Count()) return;
  forms::TBitmap* g = Provider->TitleButtons()->Items(code - HTUDBTN)->Glyph();
  if (g->Width() <= 0 || g->Height() <= 0) return;
  const int shift = PBtnData->cpState == 2 ? 1 : 0;
  if (g->PixelFormat() == forms::TPixelFormat::pf32bit) {
    const int x = (ABmp->Width() - g->Width()) / 2 + shift, y = (ABmp->Height() - g->Height()) / 2 + shift;
    BlendBitmapRectAlpha(ABmp, g, TRect{0, 0, g->Width(), g->Height()}, 255, TPoint{x, y});
  } else {
    const TRect& c = PBtnData->cpRect;
    const int x = (c.right - c.left - g->Width()) / 2 + shift, y = (c.bottom - c.top - g->Height()) / 2 + shift;
    CopyBitmapKeyed(ABmp, g, x, static_cast<TColor>(GetPixel32(g, 0, g->Height() - 1) & 0xFFFFFF), y);
  }
}

// ---- Title-bar items -------------------------------------------------------------------------------------------------------
TacItemAnimation::TacItemAnimation(rtl::TComponent* AOwner) : TacFadeAnimation(AOwner) {}

TacItemAnimation::~TacItemAnimation() {
  FreeObject(OldForm);
  if (Item && Item->Timer == this) Item->Timer = nullptr;
}

TRect TacItemAnimation::CoveredRect() { return Item ? Item->Rect : TRect{}; }

win::HWND TacItemAnimation::ReferenceWindow() {
  if (Item && Item->ExtForm && Item->ExtForm->HandleAllocated()) return Item->ExtForm->Handle();
  return FormHandle;
}

bool TacItemAnimation::MakeForm() {
  if (AForm) return true;
  AForm = new TacGlowForm();
  // A window that cannot be made leaves the item without a fade.
  if (!AForm->Handle()) {
    FreeObject(AForm);
    return false;
  }
  return TacFadeAnimation::MakeForm();
}

void TacItemAnimation::MakeImg() {
  if ((CurrentState == 0 && ABmp) || !Item) return;
  const int w = std::max(0, Item->Rect.right - Item->Rect.left), h = std::max(0, Item->Rect.bottom - Item->Rect.top);
  if (!ABmp) ABmp = NewBitmap32(w, h);
  const TRect all{0, 0, w, h};
  if (Item->FOnInternalDraw)
    Item->FOnInternalDraw(Item, all, ABmp);
  else
    FillColorRect(ABmp, all, 0x00FFFF, 255);
}

void TacItemAnimation::FadeInCompleted() { FreeObject(OldForm); }

// ---- Starters -------------------------------------------------------------------------------------------------------------
void StartButtonFade(TsCaptionButton& Button, int Steps, bool Up, const TacFadeOwner& Owner) {
  if (forms::Application && forms::Application->Terminated()) return;
  TsSkinManager* m = ManagerOf(Owner.SkinData);
  const int E = m && m->Effects()->AllowAnimation() ? 1 : 0;
  if (TacSBAnimation* t = Button.cpTimer) {
    if (Up) t->CurrentState = Button.cpState;
    t->MaxIterations = Steps;
    t->Up = Up;
    t->SetEnabled(true);
    if (Button.cpState == 2) {
      FreeObject(t->ABmp);
      t->MakeForm();
      t->MakeImg();
    }
    t->CurrentLevel = std::max(1, Steps * E);
    return;
  }
  auto* t = new TacSBAnimation(Owner.Owner);
  Button.cpTimer = t;
  t->BorderForm = Owner.BorderForm;
  t->FormHandle = Owner.Handle;
  t->SkinData = Owner.SkinData;
  t->Provider = Owner.Provider;
  t->SetEnabled(false);
  t->PBtnData = &Button;
  t->MaxIterations = std::max(1, Steps * E);
  t->SetInterval(acFadeInterval);
  t->StartAnimation(Button.cpState, true);
}

void StartButtonFade(TsSkinProvider* Provider, TsCaptionButton& Button, int Steps, bool Up) {
  if (!Provider || !Provider->Form() || !Provider->Form()->HandleAllocated()) return;
  TacFadeOwner owner;
  owner.Owner = Provider;
  owner.BorderForm = Provider->BorderForm;
  owner.Handle = Provider->Form()->Handle();
  owner.SkinData = Provider->SkinData();
  owner.Provider = Provider;
  StartButtonFade(Button, Steps, Up, owner);
}

void FreeButtonFade(TsCaptionButton& Button) {
  if (TacSBAnimation* t = Button.cpTimer) {
    Button.cpTimer = nullptr;
    t->PBtnData = nullptr;
    t->Free();
  }
}

void StartItemAnimation(TacTitleBarItem* Item, int N, bool Show, TacGlowForm* ExtForm) {
  if (!Item) return;
  const int state = Item->State();
  if (TacItemAnimation* t = Item->Timer) {
    if ((state == 1 && t->CurrentState == 2) || state == 2) {
      // The old picture stays on screen until the new one has faded in over it.
      FreeObject(t->OldForm);
      t->OldForm = t->AForm;
      t->AForm = nullptr;
      FreeObject(t->ABmp);
    }
    if (Show) t->CurrentState = state;
    t->MaxIterations = N;
    t->Up = Show;
    t->SetEnabled(true);
    Item->ExtForm = ExtForm;
    t->StartAnimation(state, true);
    if (state == 2) t->CurrentLevel = N;
    return;
  }
  TsTitleBar* bar = Item->TitleBar();
  if (!bar || !bar->Form || !bar->Form->HandleAllocated()) return;
  auto* t = new TacItemAnimation(bar->Form);
  Item->Timer = t;
  Item->ExtForm = ExtForm;
  t->FormHandle = bar->Form->Handle();
  t->SetEnabled(false);
  t->Item = Item;
  t->MaxIterations = N;
  t->SetInterval(acFadeInterval);
  t->StartAnimation(state, true);
}

}  // namespace skin
