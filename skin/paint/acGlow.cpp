#include "platform/win/flagsets.h"
#include "skin/paint/acGlow.h"

#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SkinImages.h"
#include "skin/paint/sGraphUtils.h"

namespace skin {

std::vector<TacGlowEffect*> GlowEffects;
bool GlowWindowFreeing = false;

namespace {

// Puts the glow image on its layered window with a constant alpha over the image's own.
void PushImage(TacGlowForm* Wnd, TBitmap* Bmp, std::uint8_t Alpha) {
  if (!Wnd || !Bmp || !Wnd->HandleAllocated()) return;
  win::HDC screen = win::GetDC(nullptr);
  win::SIZE size{Bmp->Width(), Bmp->Height()};
  win::POINT src{0, 0};
  win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, Alpha, win::AC_SRC_ALPHA};
  win::UpdateLayeredWindow(Wnd->Handle(), screen, nullptr, &size, Bmp->Canvas()->Handle(), &src, 0, &blend,
                           win::ULW_ALPHA);
  win::ReleaseDC(nullptr, screen);
}

// A window freed at once would be freed under a message of its own that hides the glow: in normal operation it is
// released (freed from the message loop); only while the manager goes or the application ends is it freed now.
void DisposeWindow(TacGlowForm* Wnd, TsSkinManager* Manager) {
  bool now = (Manager && (Manager->ComponentState() & rtl::csDestroying)) ||
             (forms::Application && forms::Application->Terminated());
  if (now)
    Wnd->Free();
  else
    Wnd->Release();
}

// Deliberate: an index past the skin's images is no glow image: the glow would be painted from outside the image table.
const TsMaskData* GlowImage(TacGlowSkinData* SkinData, int MaskIndex) {
  TacSkinData* data = SkinData ? SkinData->GlowSkinData() : nullptr;
  if (!data || MaskIndex < 0 || MaskIndex >= static_cast<int>(data->ma.size())) return nullptr;
  return &data->ma[MaskIndex];
}

int AddGlow(const TRect& R, int MaskIndex, TacGlowSkinData* SkinData, win::HWND WndHandle, std::uint8_t Alpha,
            int Margin) {
  auto* effect = new TacGlowEffect(SkinData, SkinData->GlowManager());
  effect->Margin = Margin;
  effect->MaskIndex = MaskIndex;
  GlowEffects.push_back(effect);
  effect->Show(R, WndHandle, Alpha);
  return static_cast<int>(GlowEffects.size()) - 1;
}

bool GlowPossible(TacGlowSkinData* SkinData) { return LayeredWindowsSupported() && SkinData && !win::GetCapture(); }

}  // namespace

TacGlowEffect::TacGlowEffect(TacGlowSkinData* ASkinData, TsSkinManager* AManager)
    : SkinManager(AManager), SkinData(ASkinData) {}

TacGlowEffect::~TacGlowEffect() {
  Destroyed = true;
  if (Wnd) {
    Wnd->WindowProc = OldWndProc;
    DisposeWindow(Wnd, SkinManager);
    Wnd = nullptr;
  }
  if (AlphaBmp) AlphaBmp->Free();
  AlphaBmp = nullptr;
}

void TacGlowEffect::NewWndProc(forms::TMessage& Message) {
  if (Message.Msg == win::WM_NCHITTEST) {
    Message.Result = win::HTTRANSPARENT;
    return;
  }
  OldWndProc(Message);
}

void TacGlowEffect::CreateAlphaBmp(int W, int H) {
  if (AlphaBmp) AlphaBmp->Free();
  AlphaBmp = NewBitmap32(W, H);
  for (int y = 0; y < AlphaBmp->Height(); ++y)
    std::fill_n(static_cast<std::uint32_t*>(AlphaBmp->ScanLine(y)), AlphaBmp->Width(), 0u);
  // The image goes onto a translucent window: the painter that builds the alpha, so that a masked glow shows through
  // its mask (premultiplied) and the rest stays transparent.
  if (const TsMaskData* image = GlowImage(SkinData, MaskIndex))
    PaintSkinImageAlpha(AlphaBmp, TRect{0, 0, W, H}, acEmptyCacheInfo, 0, *image);
  // The control's window writes its tone into the record it is given and answers non-zero; a window that does not
  // answer leaves the glow without a tone.
  TacColoring coloring{forms::clNone, forms::clNone, forms::clNone};
  const bool toned = SendSkinCommand(ControlWnd, skcGetGlowTone, reinterpret_cast<win::LPARAM>(&coloring)) != 0;
  SkinData->ApplyGlowColorFilters(AlphaBmp, toned ? coloring.ColorToneBG : forms::clNone);
}

void TacGlowEffect::Show(const TRect& R, win::HWND WndHandle, std::uint8_t Alpha) {
  if (Wnd) return;
  const TsMaskData* image = GlowImage(SkinData, MaskIndex);
  if (!image) return;
  ControlWnd = WndHandle;
  Wnd = new TacGlowForm;
  forms::TControlStyle style = Wnd->ControlStyle();
  style.Exclude(forms::TControlStyleFlag::csCaptureMouse);
  Wnd->SetControlStyle(style);
  OldWndProc = Wnd->WindowProc;
  Wnd->WindowProc = [this](forms::TMessage& m) { NewWndProc(m); };

  const int w = R.right - R.left + image->WL + image->WR - 2 * Margin;
  const int h = R.bottom - R.top + image->WT + image->WB - 2 * Margin;
  CreateAlphaBmp(w, h);
  Wnd->SetBounds(R.left + Margin - image->WL, R.top + Margin - image->WT, w, h);

  // The window exists before its place is chosen: it is the one just above the control's window when that was on
  // top, and taking the control's window itself for that place would put the glow beneath it.
  win::HWND h_ = Wnd->Handle();
  win::HWND after;
  const bool topmost = (WndHandle && (win::GetWindowLongPtrW(WndHandle, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST)) ||
                       !SkinData->HasOwnerObject();
  if (topmost) {
    after = win::HWND_TOPMOST;
  } else {
    after = WndHandle ? win::GetWindow(WndHandle, win::GW_HWNDPREV) : nullptr;
    if (!after) after = WndHandle;
  }

  win::SetWindowLongPtrW(h_, win::GWL_EXSTYLE,
                         win::GetWindowLongPtrW(h_, win::GWL_EXSTYLE) | win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT);
  PushImage(Wnd, AlphaBmp, Alpha);
  win::SetWindowPos(h_, after, Wnd->Left(), Wnd->Top(), 0, 0, win::swpShowOverlayAt);
}

int ShowGlow(const TRect& R, const String& SkinSection, const String& BaseName, TacGlowSkinData* SkinData,
             win::HWND WndHandle, std::uint8_t Alpha, int Margin) {
  if (!GlowPossible(SkinData)) return -1;
  TsSkinManager* manager = SkinData->GlowManager();
  if (!manager) return -1;
  TacSkinData* data = SkinData->GlowSkinData();
  const String name = BaseName + u"0";
  // A named section, like the control's own, takes the image along its parents; a name that is no section of the
  // skin is looked for among the images as it stands.
  const int section = SkinSection.empty() ? SkinData->GlowSkinIndex() : manager->GetSkinIndex(SkinSection, data);
  const int mask = section >= 0 || SkinSection.empty() ? manager->GetMaskIndex(section, name, data)
                                                       : manager->GetMaskIndex(SkinSection, name, data);
  if (!GlowImage(SkinData, mask)) return -1;
  return AddGlow(R, mask, SkinData, WndHandle, Alpha, Margin);
}

int ShowGlowByIndex(const TRect& R, int MaskIndex, TacGlowSkinData* SkinData, win::HWND WndHandle, std::uint8_t Alpha,
                    int Margin) {
  if (MaskIndex < 0 || !GlowPossible(SkinData) || !GlowImage(SkinData, MaskIndex)) return -1;
  return AddGlow(R, MaskIndex, SkinData, WndHandle, Alpha, Margin);
}

void HideGlow(int& Index, bool Animate) {
  if (Index < 0 || Index >= static_cast<int>(GlowEffects.size()) || !GlowEffects[Index]) {
    Index = -1;
    return;
  }
  TacGlowEffect* effect = GlowEffects[Index];
  if (Animate && effect->SkinManager && effect->SkinManager->Effects()->AllowAnimation() &&
      !(forms::Application && forms::Application->Terminated()) && effect->SkinData->FadeOutGlow(Index))
    return;
  TacGlowSkinData* skinData = effect->SkinData;
  GlowEffects[Index] = nullptr;
  GlowWindowFreeing = true;
  delete effect;
  GlowWindowFreeing = false;
  Index = -1;
  skinData->StopStateAnimation();
}

void SetGlowAlpha(int Index, std::uint8_t Alpha) {
  if (Index < 0 || Index >= static_cast<int>(GlowEffects.size()) || !GlowEffects[Index]) return;
  PushImage(GlowEffects[Index]->Wnd, GlowEffects[Index]->AlphaBmp, Alpha);
}

void ClearGlows(bool FreeWindows) {
  if (GlowWindowFreeing) return;
  // Taken out first: freeing a window may dispatch messages that come back here.
  std::vector<TacGlowEffect*> effects;
  effects.swap(GlowEffects);
  for (TacGlowEffect* effect : effects) {
    if (!effect) continue;
    if (FreeWindows && effect->Wnd) {
      GlowWindowFreeing = true;
      effect->Wnd->WindowProc = effect->OldWndProc;
      effect->Wnd->Free();
      effect->Wnd = nullptr;
      GlowWindowFreeing = false;
    }
    effect->SkinData->SetGlowID(-1);
    delete effect;
  }
}

void StartGlows() {
  ManagerServices().ClearGlows = [] { ClearGlows(false); };
}

void StopGlows() {
  ClearGlows(false);
  ManagerServices().ClearGlows = nullptr;
}

}  // namespace skin
