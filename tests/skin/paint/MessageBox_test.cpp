#include "skin/paint/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/win/dialog.h"
#include "skin/engine/LibraryResources.h"
#include "tests/skin/paint/support/headless_forms.h"

namespace skin {
namespace {

using B = forms::TMsgDlgBtn;

class LibraryMessages : public skintest::HeadlessFormsTest {
 protected:
  void TearDown() override {
    win::SetMessageBoxHook(nullptr);
    HeadlessFormsTest::TearDown();
  }
  // Boxes are seen (and answered with `answer`) by the platform's hook instead of being shown.
  void Record(int answer) {
    win::SetMessageBoxHook([this, answer](const win::MessageBoxRequest& r) {
      seen.push_back(r);
      return answer;
    });
  }
  std::vector<win::MessageBoxRequest> seen;
};

TEST_F(LibraryMessages, ButtonSetsAndKindsGiveTheSystemStyles) {
  struct Case {
    forms::TMsgDlgButtons buttons;
    std::uint8_t kind;
    win::UINT style;
    const char16_t* caption;
  };
  const Case cases[] = {
      {{B::mbOK}, 1, win::MB_OK | win::MB_ICONERROR, u"Error"},
      {{B::mbOK, B::mbCancel}, 0, win::MB_OKCANCEL | win::MB_ICONWARNING, u"Warning"},
      {{B::mbOK, B::mbYes}, 2, win::MB_OK | win::MB_ICONINFORMATION, u"Information"},
      {{B::mbYes, B::mbNo, B::mbCancel}, 3, win::MB_YESNOCANCEL | win::MB_ICONQUESTION, u"Confirm"},
      {{B::mbYes, B::mbNo}, 3, win::MB_YESNO | win::MB_ICONQUESTION, u"Confirm"},
      {{B::mbNo}, 3, win::MB_YESNO | win::MB_ICONQUESTION, u"Confirm"},
      {{B::mbRetry, B::mbCancel}, 1, win::MB_RETRYCANCEL | win::MB_ICONERROR, u"Error"},
      {{B::mbAbort, B::mbRetry, B::mbIgnore}, 1, win::MB_ABORTRETRYIGNORE | win::MB_ICONERROR, u"Error"},
      {{B::mbIgnore, B::mbYes}, 1, win::MB_ABORTRETRYIGNORE | win::MB_ICONERROR, u"Error"},
      {{B::mbAll}, 2, win::MB_OK | win::MB_ICONINFORMATION, u"Information"},
      {{B::mbOK, B::mbHelp}, 2, win::MB_OK | win::MB_HELP | win::MB_ICONINFORMATION, u"Information"},
      // Kind 4 and unknown kinds: no icon and an empty caption.
      {{B::mbOK}, 4, win::MB_OK, u""},
      {{B::mbOK}, 9, win::MB_OK, u""},
  };
  Record(win::IDNO);
  for (const Case& c : cases) {
    seen.clear();
    EXPECT_EQ(ShowLibraryMessage(u"text", c.kind, c.buttons, 0), win::IDNO);  // the answer comes back as it is
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].style, c.style) << int(c.kind);
    EXPECT_EQ(seen[0].caption, c.caption);
    EXPECT_EQ(seen[0].text, u"text");
  }
  seen.clear();
  ShowError(u"e");
  ShowWarning(u"w");
  ShowAlert(u"a");
  LibraryMessageBox(u"Own caption", u"o", 1, -1, -1, 0, {B::mbOK});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].style, win::MB_OK | win::MB_ICONERROR);
  EXPECT_EQ(seen[0].caption, u"Error");
  EXPECT_EQ(seen[1].style, win::MB_OK | win::MB_ICONWARNING);
  EXPECT_EQ(seen[2].caption, u"Warning");
  EXPECT_EQ(seen[3].caption, u"Own caption");
}

struct DuringBox {
  int posX = 0, posY = 0, modalLevel = 0;
  bool ownerEnabled = true, otherEnabled = true;
  win::HWND owner = nullptr, box = nullptr;
  std::u16string caption;
};
DuringBox* gDuring = nullptr;
win::HWND gOther = nullptr;

win::LRESULT WatchBox(int code, win::WPARAM wp, win::LPARAM lp) {
  if (code == win::HCBT_ACTIVATE && gDuring && !gDuring->box) {
    auto* box = reinterpret_cast<win::HWND>(wp);
    gDuring->box = box;
    gDuring->owner = win::GetWindow(box, win::GW_OWNER);
    gDuring->posX = MsgBoxPosX;
    gDuring->posY = MsgBoxPosY;
    gDuring->modalLevel = forms::Application->ModalLevel();
    gDuring->ownerEnabled = win::IsWindowEnabled(gDuring->owner);
    gDuring->otherEnabled = win::IsWindowEnabled(gOther);
    win::WCHAR buf[64];
    win::GetWindowTextW(box, buf, 64);
    gDuring->caption = buf;
  }
  return win::CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(LibraryMessages, AShownBoxIsModalOverTheTaskAndGivesTheFocusBack) {
  auto* main = new forms::TForm(forms::Application);
  main->SetBounds(0, 0, 300, 200);
  main->Show();
  auto* other = new forms::TForm(forms::Application);
  other->SetBounds(400, 0, 200, 100);
  other->Show();
  main->SetFocus();
  Pump();
  ASSERT_EQ(win::GetActiveWindow(), main->Handle());
  gOther = other->Handle();

  DuringBox during;
  gDuring = &during;
  win::HHOOK hook = win::SetWindowsHookExW(win::WH_CBT, WatchBox, nullptr, win::GetCurrentThreadId());
  InjectKey(win::VK_ESCAPE);  // answered by the box's own loop
  int result = LibraryMessageBox(String(), u"Remove the skin?", 3, 120, 80, 0, {B::mbYes, B::mbNo, B::mbCancel});
  win::UnhookWindowsHookEx(hook);
  gDuring = nullptr;

  EXPECT_EQ(result, win::IDCANCEL);
  ASSERT_NE(during.box, nullptr);
  EXPECT_EQ(during.caption, u"Confirm");
  EXPECT_EQ(during.owner, main->Handle());  // the application's active form owns the box
  EXPECT_EQ(during.posX, 120);              // the place the dialog skinning reads
  EXPECT_EQ(during.posY, 80);
  EXPECT_EQ(during.modalLevel, 1);
  EXPECT_FALSE(during.ownerEnabled);
  EXPECT_FALSE(during.otherEnabled);  // every window of the task is disabled

  EXPECT_EQ(MsgBoxPosX, -1);
  EXPECT_EQ(MsgBoxPosY, -1);
  EXPECT_EQ(forms::Application->ModalLevel(), 0);
  EXPECT_TRUE(win::IsWindowEnabled(main->Handle()));
  EXPECT_TRUE(win::IsWindowEnabled(other->Handle()));
  EXPECT_FALSE(win::IsWindow(during.box));
  EXPECT_EQ(win::GetActiveWindow(), main->Handle());
  EXPECT_EQ(win::GetFocus(), main->Handle());
}

win::LRESULT PressHelp(int code, win::WPARAM wp, win::LPARAM lp) {
  if (code == win::HCBT_ACTIVATE) win::PostMessageW(reinterpret_cast<win::HWND>(wp), win::WM_COMMAND, win::IDHELP, 0);
  return win::CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(LibraryMessages, TheHelpButtonAsksTheApplicationForTheBoxsContext) {
  std::vector<rtl::NativeInt> asked;
  forms::Application->OnHelp = [&asked](std::uint16_t Command, rtl::NativeInt Data, bool&) {
    EXPECT_EQ(Command, forms::HELP_CONTEXT);
    asked.push_back(Data);
    return true;
  };
  win::HHOOK hook = win::SetWindowsHookExW(win::WH_CBT, PressHelp, nullptr, win::GetCurrentThreadId());
  for (int context : {77, 0}) {  // context 0: no help asked
    InjectKey(win::VK_RETURN);
    EXPECT_EQ(ShowLibraryMessage(u"text", 2, {B::mbOK, B::mbHelp}, context), win::IDOK);
  }
  win::UnhookWindowsHookEx(hook);
  forms::Application->OnHelp = nullptr;
  EXPECT_EQ(asked, std::vector<rtl::NativeInt>{77});
}

TEST(CustomColors, TheEyedropperCursorAndEighteenWhiteEntries) {
  RegisterLibraryResources();
  StartColorUnit();
  ASSERT_NE(forms::Screen, nullptr);
  const win::HCURSOR eyedropper = forms::Screen->Cursors(crEyedropper);
  ASSERT_NE(eyedropper, nullptr);
  EXPECT_EQ(eyedropper, win::LoadCursorW(win::GetModuleHandleW(nullptr), u"CRASPIPETTE"));
  win::SetCursor(eyedropper);
  const auto picture = display::Headless().CursorPicture(display::Headless().CursorShape());
  ASSERT_TRUE(picture.has_value());
  // The pipette's tip, at the bottom left, is the hot spot; the opposite corners show the screen.
  EXPECT_EQ(picture->width, 32);
  EXPECT_EQ(picture->height, 32);
  EXPECT_EQ(picture->hotX, 1);
  EXPECT_EQ(picture->hotY, 30);
  auto alpha = [&](int x, int y) { return picture->pixels[(static_cast<std::size_t>(y) * 32 + x) * 4 + 3]; };
  EXPECT_GE(alpha(picture->hotX, picture->hotY), 128);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  win::SetCursor(nullptr);

  ASSERT_NE(CustomColors, nullptr);
  EXPECT_EQ(CustomColors->Count(), 18);
  for (int i = 0; i < CustomColors->Count(); ++i) EXPECT_EQ(CustomColors->Strings(i), u"FFFFFF");
  CreateCustomColors();  // made again: still 18
  EXPECT_EQ(CustomColors->Count(), 18);
  StopColorUnit();
  EXPECT_EQ(CustomColors, nullptr);
}

}  // namespace
}  // namespace skin
