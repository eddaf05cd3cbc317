// What a form's provider answers to the library's commands in both stages, what the skinned form answers on its
// own and which commands reach the form's own code; the form's private message; the skin editor's live preview
// reaching the manager only from the announced form; the form's own scroll-bar handler.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/win/winuser.h"
#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/forms/sSkinProvider.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/DCUtils.h"
#include "tests/skin/forms/support/formfixture.h"

using namespace skin;

namespace {

class FormCmdTest : public formtest::FormTest {
 protected:
  void TearDown() override {
    PreviewHandle = nullptr;
    formtest::FormTest::TearDown();
  }
  // A shown form whose previous window method records the library commands and private messages reaching it.
  TsSkinProvider* Recorded(bool Skin) {
    StartSkin(Skin);
    form = NewForm();
    forms::TWndMethod old = form->WindowProc;
    form->WindowProc = [this, old](forms::TMessage& m) {
      if (m.Msg == SM_ALPHACMD) reached.push_back(AlphaCmdOf(m));
      if (m.Msg == SM_ALPHAFORM) reached.push_back(-static_cast<int>(m.WParam));
      old(m);
    };
    TsSkinProvider* p = Attach(form);
    reached.clear();
    return p;
  }
  win::LRESULT Command(int Code, win::LPARAM LParam = 0, int Param = 0) {
    return win::SendMessageW(form->Handle(), SM_ALPHACMD, AlphaCmdWParam(Code, Param), LParam);
  }
  // A child's question for its background, asked with the form image stale: the rebuilt image, moved by the
  // frame's offsets.
  void ExpectBackgroundIsTheFormImage(TsSkinProvider* P) {
    TacBackgroundQuery bg;
    bg.R = TRect{0, 0, 20, 20};
    Command(skcSetBGChanged);
    Command(skcGetBackground, reinterpret_cast<win::LPARAM>(&bg));
    EXPECT_EQ(bg.AnswerType, 2);
    EXPECT_EQ(bg.Bmp, P->SkinData()->FCacheBmp);
    EXPECT_EQ(bg.X, P->OffsetX());
    EXPECT_EQ(bg.Y, P->OffsetY());
    EXPECT_FALSE(P->SkinData()->BGChanged);
  }
  std::uint32_t WindowPixel(int X, int Y) {
    const win::HDC dc = win::GetWindowDC(form->Handle());
    const win::COLORREF c = win::GetPixel(dc, X, Y);
    win::ReleaseDC(form->Handle(), dc);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  bool Posted71() {
    win::MSG msg{};
    return win::PeekMessageW(&msg, forms::Application->Handle(), SM_ALPHACMD, SM_ALPHACMD, win::PM_REMOVE) &&
           (msg.wParam >> 16) == static_cast<win::WPARAM>(skcPreviewData);
  }

  forms::TForm* form = nullptr;
  std::vector<int> reached;
};

TEST_F(FormCmdTest, SkinnedFormAnswersItsCommands) {
  TsSkinProvider* p = Recorded(true);
  ASSERT_TRUE(p->SkinData()->Skinned());
  const win::HWND h = form->Handle();
  TsCommonData* d = p->SkinData();
  const int padded = p->PaddedBorder();
  win::RECT wr{}, cr{};
  win::GetWindowRect(h, &wr);
  win::GetClientRect(h, &cr);
  struct Case {
    const char* what;
    int code;
    win::LPARAM lparam;
    std::function<void()> before;
    std::function<win::LRESULT()> expected;
  };
  const Case cases[] = {
      {"are you skinned", skcIsSkinned, 0, nullptr, [] { return 1; }},
      {"section index", skcGetDefaultSection, 0, nullptr, [&] { return 1 + manager->GetSkinIndex(u"FORM"); }},
      {"application", skcGetApplication, 0, nullptr, [] { return reinterpret_cast<win::LRESULT>(forms::Application); }},
      {"frame offsets", skcGetFormOffset, 0, nullptr, [&] { return p->OffsetX() | (p->OffsetY() << 16); }},
      {"density", skcGetPPI, 0, nullptr, [&] { return d->CurrentPPI(); }},
      {"no rescale", skcGetPPI, 0, [&] { p->AllowScale = false; }, [] { return -1; }},
      {"updating on", skcIsUpdating, 0, [&] { Command(skcSetUpdating, 0, 1); }, [] { return 1; }},
      {"updating off", skcIsUpdating, 0, [&] { Command(skcSetUpdating, 0, 0); }, [] { return 0; }},
      {"background colour", skcGetBGColor, 0, nullptr, [] { return 15790320; }},
      {"cache ready", skcPrepareCache, 0, [&] { p->PaintAll(); }, [] { return -2; }},
      {"cache stale", skcPrepareCache, 0, [&] { Command(skcSetBGChanged); }, [] { return 0; }},
      {"sizeable frame", skcGetFormMetric, 1, nullptr,
       [&] { return GetSysMetricsForPPI(win::SM_CXFRAME, 96) + padded; }},
      {"fixed frame", skcGetFormMetric, 2, nullptr,
       [&] { return GetSysMetricsForPPI(win::SM_CXFIXEDFRAME, 96) + padded; }},
      {"measured frame", skcGetFormMetric, 0, nullptr, [&] { return ((wr.right - wr.left) - cr.right) / 2; }},
  };
  for (const Case& c : cases) {
    if (c.before) c.before();
    EXPECT_EQ(Command(c.code, c.lparam), c.expected()) << c.what;
  }
  EXPECT_FALSE(d->BGChanged) << "a rebuilt image is no longer stale";

  // The section under a child: the form's own for a state it has, no answer for one it lacks.
  TacBGSectionQuery q;
  q.R = TRect{0, 0, 10, 10};
  EXPECT_EQ(Command(skcGetBGSection, reinterpret_cast<win::LPARAM>(&q)), 1);
  EXPECT_EQ(q.SkinIndex, d->SkinIndex);
  q.State = 5;
  EXPECT_EQ(Command(skcGetBGSection, reinterpret_cast<win::LPARAM>(&q)), -1);

  // A child's background is the form image, moved by the frame's offsets.
  ExpectBackgroundIsTheFormImage(p);

  // Hot caption state goes with the mouse.
  p->biClicked = true;
  p->SetHotHitCode(win::HTCLOSE, false);
  Command(skcMouseLeave);
  EXPECT_FALSE(p->biClicked);
  EXPECT_NE(p->CurrentHT, win::HTCLOSE);

  // The form's own code hears its own commands only; everything else the skinned form keeps.
  reached.clear();
  for (int code : {76, 81, 5, skcIsSkinned, skcSetBGChanged, 99}) Command(code);
  EXPECT_EQ(reached, (std::vector<int>{76, 81}));

  // The non-client switch by command.
  Command(skcNonClientAreaChanged, 0);
  EXPECT_FALSE(p->GetDrawNonClientArea());
  EXPECT_NE(win::GetWindowLongW(h, win::GWL_STYLE) & win::WS_SYSMENU, 0);
  Command(skcNonClientAreaChanged, 1);
  EXPECT_TRUE(p->GetDrawNonClientArea());
  EXPECT_EQ(win::GetWindowLongW(h, win::GWL_STYLE) & win::WS_SYSMENU, 0);

  // Another manager's skin going leaves this form skinned.
  TsSkinManager* other = NewManager();
  Command(skcSkinRemoved, reinterpret_cast<win::LPARAM>(other));
  EXPECT_TRUE(d->Skinned());
  EXPECT_EQ(win::GetWindowLongW(h, win::GWL_STYLE) & win::WS_SYSMENU, 0);

  // Without a section of its own, a borderless form placed in another has no frame: its section is the skin's
  // transparent one, where a form with a border or on the desktop takes the form section.
  forms::TForm* inner = NewForm(forms::TFormBorderStyle::bsNone, 100, 60);
  Attach(inner)->SkinData()->SetSkinSection(u"");
  inner->SetParent(form);
  d->SetSkinSection(u"");
  const int transparent = manager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssTransparent)];
  ASSERT_NE(transparent, manager->GetSkinIndex(u"FORM"));
  EXPECT_EQ(win::SendMessageW(inner->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0), 1 + transparent);
  EXPECT_EQ(Command(skcGetDefaultSection), 1 + manager->GetSkinIndex(u"FORM"));
  inner->Free();
}

// A form made and never shown builds its picture only when it is asked for it: command 23 or a child's question
// for its background rebuild it as they do on a shown form, and the picture is the one the form shows.
TEST_F(FormCmdTest, HiddenFormBuildsItsPictureWhenAsked) {
  StartSkin(true);
  form = new forms::TForm(forms::Application);
  form->AfterConstruction();
  form->SetBounds(40, 30, 300, 200);
  form->SetCaption(u"Form");
  form->HandleNeeded();
  TsSkinProvider* p = Attach(form);
  TsCommonData* d = p->SkinData();
  ASSERT_TRUE(d->Skinned());
  ASSERT_FALSE(win::IsWindowVisible(form->Handle()));
  auto picture = [&] {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < d->FCacheBmp->Height(); ++y)
      for (int x = 0; x < d->FCacheBmp->Width(); ++x) px.push_back(Pixel(d->FCacheBmp, x, y));
    return px;
  };

  Command(skcSetBGChanged);
  EXPECT_EQ(Command(skcPrepareCache), 0);
  EXPECT_FALSE(d->BGChanged);
  ASSERT_NE(d->FCacheBmp, nullptr);
  ASSERT_EQ(d->FCacheBmp->Width(), form->Width());
  ASSERT_EQ(d->FCacheBmp->Height(), form->Height());
  const std::vector<std::uint32_t> hidden = picture();

  ExpectBackgroundIsTheFormImage(p);

  // Shown, the form paints the same picture.
  form->Show();
  Pump();
  Command(skcSetBGChanged);
  Command(skcPrepareCache);
  EXPECT_EQ(picture(), hidden);
}

TEST_F(FormCmdTest, UnskinnedFormAnswersWhatNeedsNoSkin) {
  TsSkinProvider* p = Recorded(false);
  ASSERT_FALSE(p->SkinData()->Skinned());
  EXPECT_EQ(Command(skcIsSkinned), 1);
  EXPECT_EQ(Command(skcGetProvider), reinterpret_cast<win::LRESULT>(static_cast<TacSkinnedFormProvider*>(p)));
  p->SkinData()->SetBGChanged(true);
  Command(skcPrepareCache);
  EXPECT_FALSE(p->SkinData()->BGChanged);
  // Unskinned, the question for the background is the form's own code's.
  TacBackgroundQuery bg;
  reached.clear();
  Command(skcGetBackground, reinterpret_cast<win::LPARAM>(&bg));
  EXPECT_EQ(reached, (std::vector<int>{skcGetBackground}));
  EXPECT_EQ(bg.AnswerType, 0);
  // A new skin of a manager that is not the form's ends with the provider (only its address is compared).
  reached.clear();
  Command(skcSkinLoaded, reinterpret_cast<win::LPARAM>(&bg));
  EXPECT_EQ(reached, std::vector<int>{});
}

TEST_F(FormCmdTest, PrivateMessageClosesPassesOnOrAnswersReady) {
  Recorded(true);
  const win::HWND h = form->Handle();
  EXPECT_EQ(win::SendMessageW(h, SM_ALPHAFORM, 4, 0), 1);
  EXPECT_EQ(win::SendMessageW(h, SM_ALPHAFORM, 7, 0), 0);
  EXPECT_EQ(reached, std::vector<int>{});
  win::SendMessageW(h, SM_ALPHAFORM, 3, 0);
  EXPECT_EQ(reached, std::vector<int>{-3});
  ASSERT_TRUE(form->Visible());
  win::SendMessageW(h, SM_ALPHAFORM, 1, 0);
  Pump();
  EXPECT_FALSE(form->Visible());
}

TEST_F(FormCmdTest, LivePreviewReachesTheManagerOnlyFromTheAnnouncedForm) {
  Recorded(true);
  std::vector<char> record(sizeof(TacSkinEditorData), 0);
  const std::int32_t magic = acPreviewMagic;
  std::memcpy(record.data(), &magic, sizeof magic);
  std::strcpy(record.data() + 4, "Preview");
  win::COPYDATASTRUCT cds{};
  cds.lpData = record.data();
  cds.cbData = static_cast<win::DWORD>(record.size());
  auto send = [&](win::WPARAM WParam) {
    win::SendMessageW(form->Handle(), win::WM_COPYDATA, WParam, reinterpret_cast<win::LPARAM>(&cds));
  };
  // Not announced to the editor: nothing is taken.
  send(acPreviewCopyDataId);
  EXPECT_STREQ(manager->PreviewBuffer->SkinName, "");
  EXPECT_FALSE(Posted71());

  PreviewHandle = form->Handle();
  const std::int32_t wrong = 0xA401;
  std::memcpy(record.data(), &wrong, sizeof wrong);
  send(acPreviewCopyDataId);
  EXPECT_STREQ(manager->PreviewBuffer->SkinName, "") << "data not starting with the record's mark";
  std::memcpy(record.data(), &magic, sizeof magic);
  send(6);
  EXPECT_STREQ(manager->PreviewBuffer->SkinName, "") << "another kind of copy";
  EXPECT_FALSE(Posted71());

  send(acPreviewCopyDataId);
  EXPECT_EQ(manager->PreviewBuffer->Magic, acPreviewMagic);
  EXPECT_STREQ(manager->PreviewBuffer->SkinName, "Preview");
  EXPECT_TRUE(Posted71()) << "the skin is reloaded after the sender's call";
}

TEST_F(FormCmdTest, FormWithScrollBarsGetsSkinnedBarsWhileTheSkinLasts) {
  StartSkin(true);
  form = NewForm();
  const win::HWND h = form->Handle();
  win::SCROLLINFO si{};
  si.fMask = win::SIF_ALL;
  si.nMax = 99;
  si.nPage = 10;
  win::SetScrollInfo(h, win::SB_VERT, &si, win::TRUE);
  win::ShowScrollBar(h, win::SB_VERT, win::TRUE);
  TsSkinProvider* p = Attach(form);
  EXPECT_EQ(p->ListSW, nullptr);
  // The handler comes with the form's activation.
  win::SendMessageW(h, win::WM_ACTIVATE, win::WA_ACTIVE, 0);
  Pump();
  ASSERT_NE(p->ListSW, nullptr);
  EXPECT_EQ(GetWndHandler(h), p->ListSW);
  ASSERT_NE(p->ListSW->sBarVert, nullptr);
  EXPECT_TRUE(p->ListSW->sBarVert->fScrollVisible);
  // The frame stays the skin's.
  win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
  EXPECT_EQ(WindowPixel(form->Width() / 2, SysBorderWidth(h, nullptr) + 2), formtest::kTitleActive);

  // The skin goes: the form's own bars are back.
  manager->SetActive(false);
  EXPECT_EQ(p->ListSW, nullptr);
  EXPECT_EQ(GetWndHandler(h), nullptr);
  EXPECT_EQ(form->Color(), forms::clBtnFace);
}

}  // namespace

namespace {

TEST_F(FormCmdTest, LabelsTakeTheSkinsTextColourAndGetTheirOwnLookBackWhenItGoes) {
  TsSkinProvider* p = Recorded(true);
  auto label = [&](TColor Color, bool Transparent, int Tag) {
    auto* l = new forms::TLabel(form);
    l->SetParent(form);
    l->Font()->SetColor(Color);
    l->SetTransparent(Transparent);
    l->SetTag(Tag);
    return l;
  };
  forms::TLabel* opaque = label(0x0000FF, false, 0);
  forms::TLabel* clear = label(0x00FF00, true, 0);
  forms::TLabel* tagged = label(0xFF0000, false, 256);
  for (forms::TLabel* l : {opaque, clear, tagged}) p->AdaptLabel(l, true);
  EXPECT_EQ(opaque->Font()->Color(), manager->GetGlobalFontColor());
  EXPECT_TRUE(opaque->Transparent()) << "the form image shows through";
  EXPECT_EQ(tagged->Font()->Color(), 0xFF0000);
  EXPECT_FALSE(tagged->Transparent());
  // A label freed meanwhile is forgotten.
  forms::TLabel* gone = label(0x123456, false, 0);
  p->AdaptLabel(gone, true);
  delete gone;
  EXPECT_EQ(p->SavedLabelColors.size(), 2u);

  manager->SetActive(false);
  EXPECT_EQ(opaque->Font()->Color(), 0x0000FF);
  EXPECT_FALSE(opaque->Transparent()) << "a label that was opaque is opaque again";
  EXPECT_EQ(clear->Font()->Color(), 0x00FF00);
  EXPECT_TRUE(clear->Transparent());
  EXPECT_TRUE(p->SavedLabelColors.empty());
}

}  // namespace
