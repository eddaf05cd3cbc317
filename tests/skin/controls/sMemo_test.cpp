// The skinned memo and rich edit: the edit handler kept while a skin is active and let go with it, background and
// text colours that follow the skin's section for the normal and the focused state unless the application set its
// own, the rich edit's default text colour across skin changes, and its text limit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless/headless.h"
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


// A typed key shows in the memo as soon as it is handled, even while more input waits (input goes before painting,
// and keys can come faster than a skinned memo paints): its window then looks as it does once everything is painted.
TEST_F(MemoTest, TypedTextShowsAtOnceWhileMoreInputWaits) {
  StartSkinned();
  auto* m = New<TsMemo>({10, 10, 200, 100});
  m->SetScrollBars(forms::TScrollStyle::ssVertical);
  m->SetFocus();
  Pump();
  auto image = [&] {
    std::vector<win::COLORREF> v;
    const win::HDC dc = win::GetWindowDC(m->Handle());
    for (int y = 0; y < m->Height(); ++y)
      for (int x = 0; x < m->Width(); ++x) v.push_back(win::GetPixel(dc, x, y));
    win::ReleaseDC(m->Handle(), dc);
    return v;
  };
  struct Key {
    int vk;
    const char16_t* text;
  };
  // Enough lines for the bar to move.
  for (const Key& k : {Key{'W', u"W"}, Key{win::VK_RETURN, u"\r"}, Key{'Q', u"Q"}, Key{win::VK_RETURN, u"\r"},
                       Key{win::VK_RETURN, u"\r"}, Key{win::VK_RETURN, u"\r"}, Key{win::VK_RETURN, u"\r"},
                       Key{win::VK_RETURN, u"\r"}, Key{'Z', u"Z"}, Key{win::VK_BACK, u"\b"}}) {
    SCOPED_TRACE(testing::Message() << "key " << k.vk << " after \"" << rtl::StringToUtf8(m->Text()) << "\"");
    const std::vector<win::COLORREF> before = image();
    display::Event e;
    e.kind = display::EventKind::KeyDown;
    e.vk = k.vk;
    e.text = k.text;
    display::Headless().Inject(e);
    e.kind = display::EventKind::KeyUp;
    e.text.clear();
    display::Headless().Inject(e);
    // Only the key's own messages are handled, as when the next key is already waiting.
    win::MSG msg;
    while (win::PeekMessageW(&msg, nullptr, win::WM_KEYFIRST, win::WM_KEYLAST, win::PM_REMOVE)) {
      win::TranslateMessage(&msg);
      win::DispatchMessageW(&msg);
    }
    const std::vector<win::COLORREF> shown = image();
    EXPECT_NE(shown, before);
    Pump();
    EXPECT_EQ(shown, image());
  }
  EXPECT_EQ(rtl::StringToUtf8(m->Text()), "W\r\nQ\r\n\r\n\r\n\r\n\r\n");
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  win::GetScrollInfo(m->Handle(), win::SB_VERT, &si);
  EXPECT_GT(si.nPos, 0);
}

}  // namespace
