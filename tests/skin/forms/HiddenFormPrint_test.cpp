// Controls on a form not shown yet do not ask their parent whether it is updating when they are moved, select text
// or paint their frame (to answer, the parent would build its picture for a window nobody sees). A form's show
// animation still prints the form before it is on the screen: the picture it takes is the one it takes when the
// control did ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/win/winuser.h"
#include "skin/controls/sComboBox.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sMaskEdit.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sSpinEdit.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sVclUtils.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

class HiddenFormPrint : public formtest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    StartSkin(true, "TITLEHEIGHT=24\r\n", "[COMBOBOX]\r\nPARENTCLASS=EDIT\r\n[UPDOWNBTN]\r\nPARENTCLASS=BUTTON\r\n");
    manager->Effects()->SetAllowOuterEffects(true);  // a moved control renews its parent's picture
  }
  // A skinned form made and not shown, with a skinned panel that holds a control of class T.
  template <class T>
  T* MakeForm() {
    form = new forms::TForm(forms::Application);
    form->AfterConstruction();
    form->SetBounds(40, 30, 300, 200);
    form->SetCaption(u"Form");
    form->HandleNeeded();
    provider = Attach(form);
    panel = Child<skin::TsPanel>(form, {10, 10, 280, 150});
    return Child<T>(panel, {20, 20, 160, 44});
  }
  template <class T>
  T* Child(forms::TWinControl* Parent, const forms::TRect& R) {
    auto* c = new T(form);
    c->SetParent(Parent);
    c->AfterConstruction();
    c->SetBoundsRect(R);
    c->HandleNeeded();
    return c;
  }
  // The form's picture as its show animation takes it, before the form is on the screen.
  std::vector<std::uint32_t> ShowPicture() {
    std::unique_ptr<forms::TBitmap> image(skin::NewBitmap32(form->Width(), form->Height()));
    skin::WindowAnimationActive = true;
    skin::PaintControlToBitmap(image.get(), form, 0, 0, provider);
    skin::WindowAnimationActive = false;
    std::vector<std::uint32_t> px;
    for (int y = 0; y < image->Height(); ++y)
      for (int x = 0; x < image->Width(); ++x) px.push_back(skin::GetPixel32(image.get(), x, y) & 0xFFFFFF);
    return px;
  }

  forms::TForm* form = nullptr;
  skin::TsSkinProvider* provider = nullptr;
  skin::TsPanel* panel = nullptr;
};

// Each path runs on a new form, once as it is and once after the ask; the two pictures are the same, and they show
// the skinned panel round the control.
TEST_F(HiddenFormPrint, APathThatDoesNotAskTheHiddenParentPrintsThePictureTheAskGives) {
  struct Path {
    const char* what;
    // Makes the form with its control; gives the control's skin data and sets what the path does.
    std::function<skin::TsCommonData*(std::function<void()>& run)> make;
  };
  const Path paths[] = {
      {"a control with outer effects is moved",
       [this](std::function<void()>& run) {
         auto* e = MakeForm<skin::TsEdit>();
         run = [e] { e->SetBounds(30, 40, 140, 24); };
         return e->SkinData();
       }},
      {"the combo box's text is selected",
       [this](std::function<void()>& run) {
         auto* c = MakeForm<skin::TsComboBox>();
         c->SetText(u"Порт 1");
         run = [c] { win::SendMessageW(c->EditHandle(), forms::EM_SETSEL, 0, -1); };
         return c->SkinData();
       }},
      {"the masked edit's frame is painted",
       [this](std::function<void()>& run) {
         auto* m = MakeForm<skin::TsMaskEdit>();
         run = [m] { win::SendMessageW(m->Handle(), win::WM_NCPAINT, 1, 0); };
         return m->SkinData();
       }},
      {"the spin edit's button column is painted",
       [this](std::function<void()>& run) {
         auto* s = MakeForm<skin::TsSpinEdit>();
         run = [s] { win::SendMessageW(s->Handle(), win::WM_NCPAINT, 1, 0); };
         return s->SkinData();
       }},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.what);
    std::vector<std::uint32_t> pictures[2];
    for (bool ask : {false, true}) {
      std::function<void()> run;
      skin::TsCommonData* d = p.make(run);
      ASSERT_TRUE(d->Skinned());
      ASSERT_TRUE(panel->SkinData()->Skinned());
      ASSERT_FALSE(win::IsWindowVisible(form->Handle()));
      if (ask) {
        skin::CheckUpdating(d);
        ASSERT_GT(panel->SkinData()->FCacheBmp->Width(), 0) << "the parent builds its picture to answer";
      }
      run();
      pictures[ask] = ShowPicture();
      // The panel is printed with its skinned face (a pattern of four stripes), as its own picture holds it.
      const std::uint32_t face = Pixel(panel->SkinData()->FCacheBmp, 5, 120);
      EXPECT_GT(std::count(pictures[ask].begin(), pictures[ask].end(), face), 5000) << ask;
      delete form;
      form = nullptr;
    }
    EXPECT_TRUE(pictures[false] == pictures[true]);
  }
}

}  // namespace
