#include "tests/skin/engine/support/animfixture.h"

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/engine/acThdTimer.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acGlow.h"
#include "tests/skin/engine/support/test_skin.h"

namespace animtest {

FaceControl::FaceControl(rtl::TComponent* AOwner, const skin::String& ASection, int Kind)
    : forms::TCustomControl(AOwner), Section(ASection) {
  SkinData = new skin::TsCommonData(this, true);
  SkinData->COC = static_cast<std::uint8_t>(Kind);
}

FaceControl::~FaceControl() {
  delete SkinData;
  SkinData = nullptr;
}

void FaceControl::PlaceOn(forms::TWinControl* Parent, const skin::TRect& R) {
  SetParent(Parent);
  SetBoundsRect(R);
  HandleNeeded();
  SkinData->Loaded(false);
}

void FaceControl::WndProc(forms::TMessage& Message) {
  if (SkinData && Message.Msg == skin::SM_ALPHACMD) {
    const int code = skin::AlphaCmdOf(Message);
    if (code == skin::skcGetDefaultSection) {
      skin::TsSkinManager* m = SkinData->SkinManager();
      Message.Result = m ? m->GetSkinIndex(Section) + 1 : 0;
      return;
    }
    if (code == skin::skcPrepareCache) {
      ++Prepares;
      skin::PrepareCacheBitmap(SkinData);
      skin::FillColorRect(SkinData->FCacheBmp, skin::TRect{0, 0, Width(), Height()}, Face, 255);
      SkinData->SetBGChanged(false);
      Message.Result = 0;
      return;
    }
    if (skin::HandleSkinCommand(Message, SkinData)) return;
  }
  forms::TCustomControl::WndProc(Message);
}

void FaceControl::PaintWindow(win::HDC DC) {
  if (!SkinData) return;
  if (SkinData->BGChanged) Perform(skin::SM_ALPHACMD, static_cast<win::WPARAM>(skin::skcPrepareCache) << 16, 0);
  skin::TBitmap* shown = skin::StateAnimationActive(SkinData) && SkinData->AnimTimer->BmpOut
                             ? SkinData->AnimTimer->BmpOut
                             : SkinData->FCacheBmp;
  if (shown) win::BitBlt(DC, 0, 0, Width(), Height(), shown->Canvas()->Handle(), 0, 0, win::SRCCOPY);
}

void AnimTest::SetUp() {
  ManagerTest::SetUp();
  skin::StartDCUtils();
  skin::StartVclUtils();
}

void AnimTest::TearDown() {
  skin::ClearGlows(true);
  skin::StopVclUtils();
  delete form_;
  form_ = nullptr;
  ManagerTest::TearDown();
}

skin::TsSkinManager* AnimTest::SkinnedManager() {
  testskin::Skin s = testskin::StandardSkin();
  s.options +=
      "[GLOWBOX]\r\n"
      "COLOR=255\r\n"
      "STATES=2\r\n"
      "GLOW=1\r\n"
      "GLOWMARGIN=2\r\n"
      "GLOW0=!Glow.png!1!0!3!0004!0004!0004!0004!0\r\n"
      "[SEETHRU]\r\n"
      "TRANSPARENCY=60\r\n"
      "HOTTRANSPARENCY=60\r\n"
      "STATES=2\r\n"
      "BORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^01\r\n"
      "[SEETHRUC]\r\n"
      "TRANSPARENCY=60\r\n"
      "HOTTRANSPARENCY=60\r\n"
      "STATES=2\r\n"
      "BORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^05\r\n"
      "[FAINT]\r\n"
      "TRANSPARENCY=50\r\n"
      "[FRAMED]\r\n"
      "COLOR=65280\r\n"
      "BORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^01\r\n"
      "[TONED]\r\n"
      "COLOR=65280\r\n"
      "HOTCOLOR=65280\r\n"
      "STATES=2\r\n"
      "BORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^03\r\n"
      "[TONEDSEE]\r\n"
      "COLOR=65280\r\n"
      "HOTCOLOR=65280\r\n"
      "TRANSPARENCY=30\r\n"
      "HOTTRANSPARENCY=30\r\n"
      "STATES=2\r\n"
      "BORDERSMASK=^0064^0016^0094^0026^0002^0002^0002^0002^3^0^03\r\n";
  s.files.push_back({"Glow.png", testskin::Png32(12, 12, [](int, int) { return 0xFF00FF00u; })});
  return NewManagerWith(s);
}

FaceControl* AnimTest::ControlOnForm(const skin::String& Section, const skin::TRect& R, int Kind) {
  if (!form_) {
    form_ = new forms::TForm(nullptr);
    form_->SetBounds(100, 100, 300, 200);
    form_->Show();
  }
  auto* c = new FaceControl(form_, Section, Kind);
  c->PlaceOn(form_, R);
  Pump();
  return c;
}

std::uint32_t Rgb(skin::TBitmap* Bmp, int x, int y) {
  return static_cast<const std::uint32_t*>(Bmp->ScanLine(y))[x] & 0xFFFFFF;
}

std::uint32_t WindowRgb(win::HWND Wnd, int x, int y) {
  win::HDC dc = win::GetWindowDC(Wnd);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(Wnd, dc);
  // COLORREF is 0x00BBGGRR.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace animtest
