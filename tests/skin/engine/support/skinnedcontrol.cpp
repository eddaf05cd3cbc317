#include "tests/skin/engine/support/skinnedcontrol.h"

#include "platform/gdi/gdi.h"

namespace testskin {

SkinnedControl::SkinnedControl(rtl::TComponent* AOwner, int Kind, const skin::String& ADefaultSection, bool CacheBmp)
    : forms::TCustomPanel(AOwner), DefaultSection(ADefaultSection) {
  SkinData = new skin::TsCommonData(this, CacheBmp);
  SkinData->COC = static_cast<std::uint8_t>(Kind);
}

SkinnedControl::~SkinnedControl() {
  delete SkinData;
  SkinData = nullptr;
}

void SkinnedControl::PlaceOn(forms::TWinControl* Parent, const skin::TRect& R) {
  SetParent(Parent);
  SetBoundsRect(R);
  HandleNeeded();
  SkinData->Loaded(true);
}

void SkinnedControl::WndProc(forms::TMessage& Message) {
  if (!SkinData) {
    forms::TCustomPanel::WndProc(Message);
    return;
  }
  if (Message.Msg == skin::SM_ALPHACMD) {
    const int code = skin::AlphaCmdOf(Message);
    Codes.push_back(code);
    if (code == skin::skcGetDefaultSection) {
      skin::TsSkinManager* m = SkinData->SkinManager();
      Message.Result = m ? m->GetSkinIndex(DefaultSection) + 1 : 0;
      return;
    }
    if (code == skin::skcPrepareCache) {
      if (!CanPrepareCache || !SkinData->FCacheBmp) return;
      SkinData->FCacheBmp->SetSize(Width(), Height());
      win::HBRUSH b = win::CreateSolidBrush(static_cast<win::COLORREF>(CacheColor));
      win::RECT r{0, 0, Width(), Height()};
      win::FillRect(SkinData->FCacheBmp->Canvas()->Handle(), &r, b);
      win::DeleteObject(b);
    }
    if (skin::HandleSkinCommand(Message, SkinData)) return;
  } else if (SkinData->Skinned() && skin::HandleCommonMessage(Message, SkinData)) {
    return;
  }
  forms::TCustomPanel::WndProc(Message);
}

}  // namespace testskin
