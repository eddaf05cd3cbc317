// The skinned memo and rich edit: the edit handler kept while a skin is active and let go with it, background and
// text colours that follow the skin's section for the normal and the focused state unless the application set its
// own, the rich edit's default text colour across skin changes, and its text limit.
#include <gtest/gtest.h>

#include "platform/forms/stdctl.h"
#include "skin/controls/sMemo.h"
#include "tests/skin/controls/support/checkskin.h"

using forms::TColor;
using skin::TsMemo;
using skin::TsRichEdit;

namespace {

constexpr TColor kEditColor = 0xFFFFFF, kEditFont = 0x000000;
constexpr TColor kFocusColor = 0xE0FFFF, kFocusFont = 0x800000;

class MemoTest : public checktest::CheckForm {
 protected:
  // The test skin whose EDIT section has a second state of its own colours.
  void StartSkinned() {
    testskin::Skin s = testskin::StandardSkin();
    const std::string edit = "[EDIT]\r\n";
    s.options.insert(s.options.find(edit) + edit.size(),
                     "HOTCOLOR=" + std::to_string(kFocusColor) + "\r\nHOTFONTCOLOR=" + std::to_string(kFocusFont) +
                         "\r\n");
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(s, rtl::StringToUtf8(dir), "Memo");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Memo");
    ASSERT_TRUE(manager->IsActive());
    form = new forms::TForm(forms::Application);
    form->SetBounds(0, 0, 300, 200);
    form->Show();
  }
  void Paint(forms::TWinControl* C) {
    Pump();
    C->Invalidate();
    win::UpdateWindow(C->Handle());
  }
};

TEST_F(MemoTest, WithoutSkinTheMemoIsThePlatformMemo) {
  Start(false);
  auto* m = New<TsMemo>({10, 10, 200, 100});
  m->Lines()->Add(u"Событие 1");
  Paint(m);
  EXPECT_EQ(m->ListSW, nullptr);
  EXPECT_EQ(m->Color(), forms::clWindow);
  EXPECT_EQ(m->Lines()->Strings(0), u"Событие 1");
}

TEST_F(MemoTest, ColoursFollowTheFocusStateUnlessTheApplicationSetsItsOwn) {
  StartSkinned();
  auto* m = New<TsMemo>({10, 10, 200, 100});
  auto* other = New<TsMemo>({10, 110, 200, 190});
  ASSERT_NE(m->ListSW, nullptr);
  Paint(m);
  EXPECT_EQ(m->Color(), kEditColor);
  EXPECT_EQ(m->Font()->Color(), kEditFont);
  m->SetFocus();
  Paint(m);
  EXPECT_EQ(m->Color(), kFocusColor);
  EXPECT_EQ(m->Font()->Color(), kFocusFont);
  other->SetFocus();
  Paint(m);
  EXPECT_EQ(m->Color(), kEditColor);
  EXPECT_EQ(m->Font()->Color(), kEditFont);
  // The application's own colour and font stay through focus changes.
  m->SkinData()->SetCustomColor(true);
  m->SkinData()->SetCustomFont(true);
  m->SetColor(0x123456);
  m->Font()->SetColor(0x654321);
  m->SetFocus();
  Paint(m);
  EXPECT_EQ(m->Color(), 0x123456);
  EXPECT_EQ(m->Font()->Color(), 0x654321);
}

TEST_F(MemoTest, RemovingTheSkinLetsTheHandlerGoAndKeepsTheText) {
  StartSkinned();
  auto* m = New<TsMemo>({10, 10, 200, 100});
  auto* r = New<TsRichEdit>({10, 110, 200, 190});
  m->Lines()->Add(u"Обмен");
  r->Lines()->Add(u"СМС");
  ASSERT_NE(m->ListSW, nullptr);
  ASSERT_NE(r->ListSW, nullptr);
  r->Font()->SetColor(0x0000C0);
  r->DefAttributes()->SetColor(0x00C000);
  manager->SetActive(false);
  Pump();
  EXPECT_EQ(m->ListSW, nullptr);
  EXPECT_EQ(r->ListSW, nullptr);
  EXPECT_EQ(m->Lines()->Strings(0), u"Обмен");
  EXPECT_EQ(r->Lines()->Strings(0), u"СМС");
  EXPECT_EQ(r->DefAttributes()->Color(), r->Font()->Color());
  // The skin back: the handlers return.
  manager->SetActive(true);
  Pump();
  EXPECT_NE(m->ListSW, nullptr);
  EXPECT_NE(r->ListSW, nullptr);
}

TEST_F(MemoTest, RichEditAnswersTheLibraryAndTakesLongTexts) {
  StartSkinned();
  auto* r = New<TsRichEdit>({10, 10, 200, 100});
  EXPECT_EQ(win::SendMessageW(r->Handle(), forms::EM_GETLIMITTEXT, 0, 0), 0x7FFFFFF0);
  EXPECT_EQ(win::SendMessageW(r->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcIsSkinned), 0), 1);
  EXPECT_EQ(win::SendMessageW(r->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetApplication), 0),
            reinterpret_cast<win::LRESULT>(forms::Application));
  std::uint8_t kind = 0xFF;
  win::SendMessageW(r->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(35), reinterpret_cast<win::LPARAM>(&kind));
  EXPECT_EQ(kind, 1);  // dkBlended
  // Disabled, the text takes the average of the section's text and background colours.
  r->SetEnabled(false);
  EXPECT_EQ(r->Color(), kEditColor);
  EXPECT_EQ(r->Font()->Color(), 0x808080);
  EXPECT_EQ(r->DefAttributes()->Color(), r->Font()->Color());
}

}  // namespace
