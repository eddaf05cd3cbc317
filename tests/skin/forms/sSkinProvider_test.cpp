// The provider's life cycle and its idle window procedure: without an active skin every message reaches the
// form's previous window method unchanged and in order; the provider answers for itself; destroying it gives the
// form its window method back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/win/winuser.h"
#include "skin/forms/sSkinProvider.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using formtest::FormTest;
using skin::TsSkinProvider;

struct Seen {
  win::UINT msg;
  win::WPARAM wparam;
  win::LPARAM lparam;
  bool operator==(const Seen&) const = default;
};

class IdleProvider : public FormTest {
 protected:
  // Puts a recorder in front of the form's own window method, as the provider's predecessor.
  void Record(forms::TForm* f) {
    forms::TWndMethod own = f->WindowProc;
    f->WindowProc = [this, own](forms::TMessage& m) {
      seen.push_back({m.Msg, m.WParam, m.LParam});
      own(m);
    };
  }
  std::vector<Seen> seen;
};

TEST_F(IdleProvider, PassesEveryMessageOnUnchangedAndInOrder) {
  forms::TForm* f = NewForm();
  Record(f);
  TsSkinProvider* p = Attach(f);
  ASSERT_FALSE(p->SkinData()->Skinned());
  seen.clear();
  const std::vector<Seen> sent{{win::WM_NCHITTEST, 0, 0x00500060},
                               {win::WM_SETTEXT, 0, 0},
                               {win::WM_USER + 7, 1, 2},
                               {win::WM_NCPAINT, 1, 0},
                               {forms::CM_MOUSEENTER, 0, 0},
                               {win::WM_SYSCOMMAND, win::SC_KEYMENU, 0},
                               {skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcSkinApplied), 0}};
  for (const Seen& s : sent) f->Perform(s.msg, s.wparam, s.lparam);
  EXPECT_EQ(seen, sent);
  // A hit test answered by the form itself comes back as the form's own answer.
  const win::LRESULT withProvider = f->Perform(win::WM_NCHITTEST, 0, win::MAKELPARAM(45, 35));
  p->Free();
  EXPECT_EQ(f->Perform(win::WM_NCHITTEST, 0, win::MAKELPARAM(45, 35)), withProvider);
}

TEST_F(IdleProvider, PrintFillsWithTheFormColourThenPaints) {
  forms::TForm* f = NewForm();
  f->SetColor(0x0000FF);  // red
  Record(f);
  Attach(f);
  forms::TBitmap* b = skin::NewBitmap32(f->Width(), f->Height());
  seen.clear();
  f->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(b->Canvas()->Handle()), 8);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().msg, win::WM_PAINT);  // WM_PRINT itself never reaches the form
  for (const Seen& s : seen) EXPECT_NE(s.msg, win::WM_PRINT);
  EXPECT_EQ(Pixel(b, f->Width() - 1, f->Height() - 1), 0xFF0000u);
  b->Free();
}

TEST_F(IdleProvider, AnswersForItselfAndGivesTheWindowMethodBack) {
  forms::TForm* f = NewForm();
  Record(f);
  TsSkinProvider* p = Attach(f);
  EXPECT_EQ(skin::GetFormProvider(f), p);
  // A second provider on the same form stays a duplicate that never attaches.
  TsSkinProvider* second = Attach(f);
  EXPECT_TRUE(second->RTEmpty);
  EXPECT_EQ(skin::GetFormProvider(f), p);
  second->Free();
  p->Free();
  seen.clear();
  EXPECT_EQ(skin::GetFormProvider(f), nullptr);
  f->Perform(win::WM_USER + 1, 0, 0);
  ASSERT_EQ(seen.size(), 2u);  // the provider question and the message, both at the recorder again
  EXPECT_EQ(seen.back().msg, win::WM_USER + 1);
  EXPECT_TRUE(std::find(skin::SkinnedForms.begin(), skin::SkinnedForms.end(), f) == skin::SkinnedForms.end());
}

// The form is painted from the form image: its own off-screen buffer goes when the provider attaches, not with a
// duplicate that never attaches.
TEST_F(IdleProvider, AttachingTakesTheFormsOwnBufferAway) {
  forms::TForm* f = NewForm();
  f->SetDoubleBuffered(true);
  TsSkinProvider* p = Attach(f);
  EXPECT_FALSE(f->DoubleBuffered());
  f->SetDoubleBuffered(true);
  TsSkinProvider* second = Attach(f);
  ASSERT_TRUE(second->RTEmpty);
  EXPECT_TRUE(f->DoubleBuffered());
  second->Free();
  p->Free();
}

TEST_F(IdleProvider, OnSomethingOtherThanAFormItWarnsAndStaysInert) {
  auto* owner = new rtl::TComponent(nullptr);
  auto* p = new TsSkinProvider(owner);
  p->AfterConstruction();
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], u"TsSkinProvider component may be used with forms only!");
  EXPECT_EQ(p->Form(), nullptr);
  owner->Free();
}

TEST_F(IdleProvider, ActiveSkinMakesTheProviderSkinnedAndHidesTheSystemButtons) {
  StartSkin(true);
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  EXPECT_TRUE(p->SkinData()->Skinned());
  EXPECT_EQ(win::GetWindowLongW(f->Handle(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
  // Switching the non-client skinning off gives the system its buttons back.
  p->SetDrawNonClientArea(false);
  EXPECT_NE(win::GetWindowLongW(f->Handle(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
  p->Free();
}

TEST_F(IdleProvider, FormWithoutSystemMenuNeverGetsOne) {
  StartSkin(true);
  forms::TForm* f = NewForm();
  f->SetBorderIcons({});
  TsSkinProvider* p = Attach(f);
  p->SetDrawNonClientArea(false);
  p->PrepareForm();
  EXPECT_EQ(win::GetWindowLongW(f->Handle(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
  p->SetDrawNonClientArea(true);
  p->SetDrawNonClientArea(false);
  EXPECT_EQ(win::GetWindowLongW(f->Handle(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
}

TEST_F(IdleProvider, FreeingASkinnedProviderLeavesThePlatformFrameWhole) {
  StartSkin(true);
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  p->PaintNonClient();
  win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(win::GetWindowRgn(f->Handle(), r), 0);  // corners cut
  p->Free();
  EXPECT_EQ(win::GetWindowRgn(f->Handle(), r), 0);
  win::DeleteObject(r);
  EXPECT_NE(win::GetWindowLongW(f->Handle(), win::GWL_STYLE) & win::WS_SYSMENU, 0);
}

// A window captioned as the skin editor that counts the announcements and answers 1 from the given one on.
class EditorForm : public forms::TForm {
 public:
  explicit EditorForm(int AnswerFrom) : forms::TForm(forms::Application), answerFrom(AnswerFrom) {}
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == skin::SM_ALPHAFORM && m.WParam == 3) {
      announced.push_back(reinterpret_cast<win::HWND>(m.LParam));
      m.Result = static_cast<int>(announced.size()) >= answerFrom ? 1 : 0;
      return;
    }
    forms::TForm::WndProc(m);
  }
  int answerFrom;
  std::vector<win::HWND> announced;
};

class EditorHandshake : public FormTest {
 protected:
  EditorForm* Editor(int AnswerFrom) {
    auto* e = new EditorForm(AnswerFrom);
    e->AfterConstruction();
    e->SetCaption(u"Vennhides Editor");
    e->Show();
    return e;
  }
  void TearDown() override {
    skin::PreviewRequested = false;
    skin::PreviewHandle = nullptr;
    FormTest::TearDown();
  }
};

TEST_F(EditorHandshake, AnnouncesTheFormOnceUntilTheEditorAnswers) {
  EditorForm* editor = Editor(3);
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  skin::PreviewRequested = true;
  p->NotifySkinEditor(f->Handle());
  EXPECT_EQ(editor->announced, std::vector<win::HWND>(3, f->Handle()));
  EXPECT_EQ(skin::PreviewHandle, f->Handle());
  EXPECT_FALSE(skin::PreviewRequested);
  skin::PreviewRequested = true;  // a later request finds the form already announced
  p->NotifySkinEditor(f->Handle());
  EXPECT_EQ(editor->announced.size(), 3u);
}

TEST_F(EditorHandshake, GivesUpAfterAHundredAndOneUnansweredAttemptsOrWithoutEditor) {
  forms::TForm* f = NewForm();
  TsSkinProvider* p = Attach(f);
  skin::PreviewRequested = true;
  p->NotifySkinEditor(f->Handle());  // no editor window: nothing to send, silently
  EXPECT_EQ(skin::PreviewHandle, f->Handle());
  skin::PreviewHandle = nullptr;
  skin::PreviewRequested = true;
  EditorForm* editor = Editor(1000);
  p->NotifySkinEditor(f->Handle());
  EXPECT_EQ(editor->announced.size(), 101u);
}

}  // namespace
