// Forms built in code, as the console builds each of its windows: the skin is active first, the form makes its
// provider and its controls in its constructor, and only then is it shown. It shows skinned at once, and its
// controls are set up as if read from a stored layout, also one made after the form was shown.
#include <gtest/gtest.h>

#include "platform/display/headless/headless.h"
#include "platform/win/host.h"
#include "platform/win/winuser.h"
#include "skin/controls/sSpinEdit.h"
#include "skin/forms/sSkinProvider.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using formtest::FormTest;

class CodeBuiltForm : public forms::TForm {
 public:
  explicit CodeBuiltForm(rtl::TComponent* AOwner) : forms::TForm(AOwner) {
    provider = rtl::CreateObject<skin::TsSkinProvider>(this);
    SetBorderStyle(forms::TFormBorderStyle::bsSizeable);
    SetBounds(40, 30, 300, 200);
    SetCaption(u"Form");
    spin = rtl::CreateObject<skin::TsSpinEdit>(this);
    spin->SetParent(this);
    spin->SetBounds(10, 10, 80, 24);
  }
  skin::TsSkinProvider* provider = nullptr;
  skin::TsSpinEdit* spin = nullptr;
};

TEST_F(FormTest, AFormBuiltInCodeIsSkinnedAtItsFirstShow) {
  StartSkin(true);
  auto* f = rtl::CreateObject<CodeBuiltForm>(forms::Application);
  f->Show();
  Pump();
  skin::TsSkinProvider* p = f->provider;
  EXPECT_TRUE(p->SkinData()->Skinned());
  EXPECT_NE(p->SystemMenu, nullptr);
  EXPECT_EQ(win::GetWindowLongW(f->Handle(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
  EXPECT_EQ(display::Headless().Pixel(win::DisplaySurfaceOf(f->Handle()), f->Width() / 2, 10) & 0xFFFFFF,
            formtest::kTitleActive);
  // The spin edit's buttons take their face from the skin, as they do once the control is loaded.
  const int face = manager->SkinCommonInfo.Sections[static_cast<size_t>(skin::TacSection::ssToolButton)];
  ASSERT_GE(face, 0);
  EXPECT_EQ(f->spin->BtnSkinIndex(), face);
  auto* later = rtl::CreateObject<skin::TsSpinEdit>(f);
  later->SetParent(f);
  later->SetBounds(10, 50, 80, 24);
  Pump();
  EXPECT_EQ(later->BtnSkinIndex(), face);
}

}  // namespace
