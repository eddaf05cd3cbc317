// The menu options of the skin manager and the menu font they keep for the skinned menus.
#include "skin/engine/sSkinManager.h"

namespace skin {

forms::TFont* MenuFont = nullptr;

namespace {
forms::TFont* NewFont96() {
  auto* f = new forms::TFont();
  f->SetPixelsPerInch(96);
  return f;
}
}  // namespace

TacMenuSupport::TacMenuSupport(TsSkinManager* Owner)
    : FOwner(Owner), FFont(NewFont96()), FExtraLineFont(new forms::TFont()) {
  FFont->SetSize(8);
  // The icon column's section by default, also for a manager made in code that is never loaded from a form.
  FIcoLineSkin = u"ICOLINE";
}

TacMenuSupport::~TacMenuSupport() {
  FFont->Free();
  FExtraLineFont->Free();
  if (FCustomFont && MenuFont) {
    MenuFont->Free();
    MenuFont = nullptr;
  }
}

void TacMenuSupport::SetFont(forms::TFont* Value) {
  FFont->Assign(Value);
  if (!MenuFont) MenuFont = NewFont96();
  MenuFont->Assign(FFont);
}

void TacMenuSupport::SetExtraLineFont(forms::TFont* Value) { FExtraLineFont->Assign(Value); }

void TacMenuSupport::SetCustomFont(bool Value) {
  FCustomFont = Value;
  String name;
  if (FOwner) {
    switch (FOwner->Fonts()->MainMode()) {
      case TacFontMode::fmFromSkin: name = FOwner->SkinCommonInfo.MainFont; break;
      case TacFontMode::fmCustom: name = FOwner->Fonts()->MainFont(); break;
      default: break;
    }
  }
  if (Value || !name.empty()) {
    if (!MenuFont) MenuFont = NewFont96();
    MenuFont->Assign(FFont);
    if (!name.empty()) MenuFont->SetName(name);
  } else if (MenuFont) {
    MenuFont->Free();
    MenuFont = nullptr;
  }
}

}  // namespace skin
