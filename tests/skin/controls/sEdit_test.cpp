// The skinned edit: the platform edit without a skin, the skinned face painted from its cache with the generated
// test skin, the glyph strip in the frame, padding and vertical alignment of the text area.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sMaskEdit.h"
#include "platform/forms/mask.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;

namespace {

std::uint32_t Rgb(TBitmap* b, int x, int y) { return GetPixel32(b, x, y) & 0xFFFFFF; }

class EditTest : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    form = new forms::TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    form->HandleNeeded();
  }
  TsEdit* NewEdit(const TRect& R) {
    auto* e = new TsEdit(form);
    e->SetParent(form);
    e->SetBoundsRect(R);
    e->HandleNeeded();
    e->AfterConstruction();
    return e;
  }
  void ActivateSkin() {
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(testskin::StandardSkin(), rtl::StringToUtf8(dir), "Std");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Std");
    ASSERT_TRUE(manager->IsActive());
  }
  // An image list of one 16 x 16 image.
  forms::TCustomImageList* NewImages() {
    auto* il = new forms::TImageList(form);
    il->SetWidth(16);
    il->SetHeight(16);
    std::unique_ptr<TBitmap> b(NewBitmap32(16, 16));
    il->Add(b.get(), nullptr);
    EXPECT_EQ(il->Count(), 1);
    return il;
  }
  win::RECT ClientInWindow(TsEdit* e) {
    win::RECT wr{}, cr{};
    win::GetWindowRect(e->Handle(), &wr);
    win::GetClientRect(e->Handle(), &cr);
    win::POINT p{0, 0};
    win::ClientToScreen(e->Handle(), &p);
    return {p.x - wr.left, p.y - wr.top, p.x - wr.left + cr.right, p.y - wr.top + cr.bottom};
  }

  TsMaskEdit* NewMaskEdit(const TRect& R) {
    auto* e = new TsMaskEdit(form);
    e->SetParent(form);
    e->SetBoundsRect(R);
    e->HandleNeeded();
    e->AfterConstruction();
    return e;
  }

  forms::TForm* form = nullptr;
  TsSkinManager* manager = nullptr;
};

TEST_F(EditTest, WithoutSkinItIsThePlatformEdit) {
  TsEdit* e = NewEdit({10, 10, 110, 31});
  EXPECT_FALSE(e->SkinData()->Skinned());
  EXPECT_EQ(e->SkinData()->COC, COC_TsEdit);
  e->SetText(u"abc");
  EXPECT_EQ(e->Text(), u"abc");
  // No glyph: no room reserved and the platform's hit test.
  EXPECT_FALSE(e->GlyphVisible());
  EXPECT_EQ(e->GlyphSpace(), 0);
  const win::RECT c = ClientInWindow(e);
  EXPECT_EQ(c.left, 2);
  win::RECT wr{};
  win::GetWindowRect(e->Handle(), &wr);
  const win::LPARAM at = static_cast<win::LPARAM>((wr.left + 3) | ((wr.top + 8) << 16));
  EXPECT_EQ(win::SendMessageW(e->Handle(), win::WM_NCHITTEST, 0, at), win::HTCLIENT);
  // Its background colour answers for it when unskinned.
  e->SetColor(0x123456);
  EXPECT_EQ(win::SendMessageW(e->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcGetBGColor), 0), 0x123456);
}

TEST_F(EditTest, GlyphTakesRoomAndItsClicksAreClicksOfTheEdit) {
  TsEdit* e = NewEdit({10, 10, 110, 31});
  forms::TCustomImageList* il = NewImages();
  struct Case {
    int index;
    bool visible;
  } cases[] = {{-1, false}, {0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    e->AddedGlyph()->SetImages(il);
    e->AddedGlyph()->SetImageIndex(c.index);
    win::SetWindowPos(e->Handle(), nullptr, 0, 0, 0, 0, 0x737);
    EXPECT_EQ(e->GlyphVisible(), c.visible);
    EXPECT_EQ(ClientInWindow(e).left, 2 + (c.visible ? e->GlyphSpace() : 0));
  }
  e->AddedGlyph()->SetImageIndex(0);
  ASSERT_TRUE(e->GlyphVisible());
  int clicks = 0, dbl = 0;
  e->OnClick = [&](rtl::TObject*) { ++clicks; };
  e->OnDblClick = [&](rtl::TObject*) { ++dbl; };
  win::RECT wr{};
  win::GetWindowRect(e->Handle(), &wr);
  const TRect g = e->GlyphRect();
  const win::LPARAM at = static_cast<win::LPARAM>((wr.left + g.left + 2) | ((wr.top + g.top + 2) << 16));
  EXPECT_EQ(win::SendMessageW(e->Handle(), win::WM_NCHITTEST, 0, at), win::HTBORDER);
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONDOWN, win::HTBORDER, at);
  EXPECT_EQ(clicks, 0);  // fired on release
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONUP, win::HTBORDER, at);
  EXPECT_EQ(clicks, 1);
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONUP, win::HTBORDER, at);  // no press before it
  EXPECT_EQ(clicks, 1);
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONDBLCLK, win::HTBORDER, at);
  EXPECT_EQ(dbl, 1);
}

TEST_F(EditTest, PaddingAndVerticalAlignmentShrinkTheTextArea) {
  TsEdit* e = NewEdit({10, 10, 110, 50});
  const int h = 40, line = editpaint::FontLineHeight(e->Font());
  ASSERT_GT(line, 6);
  e->Padding()->SetTop(2);
  e->Padding()->SetBottom(4);
  e->Padding()->SetLeft(3);
  struct Case {
    forms::TVerticalAlignment a;
    int top;
  } cases[] = {
      {forms::TVerticalAlignment::taAlignTop, 2},
      {forms::TVerticalAlignment::taVerticalCenter, 2 + (h - line - 2 - 4) / 2},
      {forms::TVerticalAlignment::taAlignBottom, 2 + (h - line - 2 - 4)},
  };
  for (const Case& c : cases) {
    e->SetVerticalAlignment(c.a);
    win::SetWindowPos(e->Handle(), nullptr, 0, 0, 0, 0, 0x737);
    EXPECT_EQ(e->AddedPadding().top, c.top);
    EXPECT_EQ(e->AddedPadding().left, 3);
    EXPECT_EQ(ClientInWindow(e).top, 2 + c.top);
  }
  // A short edit gets a negative offset, applied as it is.
  e->SetVerticalAlignment(forms::TVerticalAlignment::taAlignBottom);
  e->SetBounds(10, 10, 100, 12);
  win::SetWindowPos(e->Handle(), nullptr, 0, 0, 0, 0, 0x737);
  EXPECT_EQ(e->AddedPadding().top, 2 + (12 - line - 2 - 4));
}

TEST_F(EditTest, PasswordTextShowsCircleForStar) {
  EXPECT_EQ(editpaint::PasswordText(u"abc", u'*'), u"\u25CF\u25CF\u25CF");
  EXPECT_EQ(editpaint::PasswordText(u"ab", u'#'), u"##");
  EXPECT_EQ(editpaint::PasswordText(u"", u'*'), u"");
}

TEST_F(EditTest, SkinnedFaceComesFromTheCache) {
  ActivateSkin();
  TsEdit* e = NewEdit({10, 10, 110, 31});
  ASSERT_TRUE(e->SkinData()->Skinned());
  EXPECT_EQ(e->SkinData()->SkinIndex, manager->GetSkinIndex(u"EDIT"));
  ASSERT_TRUE(e->PrepareCache());
  TBitmap* c = e->SkinData()->CacheBmp();
  ASSERT_EQ(c->Width(), 100);
  // The EDIT section: a one-pixel grey border around white.
  EXPECT_EQ(Rgb(c, 0, 10), 0x808080u);
  EXPECT_EQ(Rgb(c, 99, 10), 0x808080u);
  EXPECT_EQ(Rgb(c, 50, 10), 0xFFFFFFu);
  // Text in the section's black font colour somewhere in the text rectangle.
  e->SetText(u"WWW");
  ASSERT_TRUE(e->PrepareCache());
  const TRect t = e->TextRect();
  bool dark = false;
  for (int y = t.top; y < t.bottom && !dark; ++y)
    for (int x = t.left; x < t.left + 30 && !dark; ++x) dark = Rgb(c, x, y) < 0x404040u;
  EXPECT_TRUE(dark);
  // The skin leaves: the cache is dropped and the edit is the platform edit again.
  manager->SetActive(false);
  EXPECT_FALSE(e->SkinData()->Skinned());
  EXPECT_EQ(e->Text(), u"WWW");
}

TEST_F(EditTest, EmptyEditShowsItsHintMixedWithTheBackground) {
  ActivateSkin();
  TsEdit* e = NewEdit({10, 10, 110, 31});
  e->SetTextHint(u"WWW");
  ASSERT_TRUE(e->PrepareCache());
  TBitmap* c = e->SkinData()->CacheBmp();
  const TRect t = e->TextRect();
  std::uint32_t darkest = 0xFFFFFF;
  for (int y = t.top; y < t.bottom; ++y)
    for (int x = t.left; x < t.left + 30; ++x) darkest = std::min(darkest, Rgb(c, x, y) & 0xFF);
  // Black mixed 166/255 with white: never darker than about 89.
  EXPECT_LT(darkest, 0xFFu);
  EXPECT_GE(darkest, 80u);
}

TEST_F(EditTest, SkinnedPaintCopiesTheCacheToTheWindow) {
  ActivateSkin();
  TsEdit* e = NewEdit({10, 10, 110, 31});
  form->Show();
  Pump();
  win::RedrawWindow(e->Handle(), nullptr, nullptr, 0x585);
  Pump();
  EXPECT_FALSE(e->SkinData()->BGChanged);
  // The edit asks its parent for the background and answers the default-section question.
  EXPECT_EQ(win::SendMessageW(e->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcGetDefaultSection), 0),
            manager->GetSkinIndex(u"EDIT") + 1);
}

// ---- The masked edit -------------------------------------------------------------------------------------------

TEST_F(EditTest, MaskValidationFollowsCheckOnExit) {
  TsMaskEdit* e = NewMaskEdit({10, 10, 110, 31});
  EXPECT_TRUE(e->CheckOnExit());
  e->SetEditMask(u"00-00;1;_");
  std::vector<String> reported;
  e->OnValidateError = [&](rtl::TObject*, const String& Text) { reported.push_back(Text); };
  struct Case {
    bool check;
    bool raises;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    reported.clear();
    e->SetEditText(u"1_-__");
    e->SetModified(true);
    e->SetCheckOnExit(c.check);
    bool raised = false;
    try {
      e->ValidateEdit();
    } catch (const forms::EDBEditError& err) {
      raised = true;
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0], err.Message());
      EXPECT_FALSE(err.Message().empty());
    }
    EXPECT_EQ(raised, c.raises);
    if (!c.raises) EXPECT_TRUE(reported.empty());
  }
}

TEST_F(EditTest, MaskEditCacheWithoutSkinHoldsColourAndText) {
  TsMaskEdit* e = NewMaskEdit({10, 10, 110, 31});
  EXPECT_FALSE(e->SkinData()->Skinned());
  e->SetColor(0x00FFFF);  // yellow
  e->SetText(u"WWW");
  ASSERT_TRUE(e->PrepareCache());
  TBitmap* c = e->SkinData()->CacheBmp();
  EXPECT_EQ(Rgb(c, 98, 18), 0xFFFF00u);  // TColor 0x00FFFF is yellow in RGB order
  const TRect t = e->EditRect();
  EXPECT_EQ(t.left, 3);  // one pixel wider than the platform frame
  bool dark = false;
  for (int y = t.top; y < t.bottom && !dark; ++y)
    for (int x = t.left; x < t.left + 30 && !dark; ++x) dark = Rgb(c, x, y) < 0x404040u;
  EXPECT_TRUE(dark);
  // The glyph area is client area.
  e->AddedGlyph()->SetImages(NewImages());
  e->AddedGlyph()->SetImageIndex(0);
  ASSERT_TRUE(e->GlyphVisible());
  win::RECT wr{};
  win::GetWindowRect(e->Handle(), &wr);
  const TRect g = e->GlyphRect();
  const win::LPARAM at = static_cast<win::LPARAM>((wr.left + g.left + 1) | ((wr.top + g.top + 1) << 16));
  EXPECT_EQ(win::SendMessageW(e->Handle(), win::WM_NCHITTEST, 0, at), win::HTCLIENT);
}

TEST_F(EditTest, SkinnedMaskEditAndItsHint) {
  ActivateSkin();
  TsMaskEdit* e = NewMaskEdit({10, 10, 110, 31});
  ASSERT_TRUE(e->SkinData()->Skinned());
  EXPECT_EQ(win::SendMessageW(e->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcIsSkinned), 0), 1);
  e->SetTextHint(u"WWW");
  ASSERT_TRUE(e->PrepareCache());
  TBitmap* c = e->SkinData()->CacheBmp();
  EXPECT_EQ(Rgb(c, 0, 10), 0x808080u);
  EXPECT_EQ(Rgb(c, 95, 10), 0xFFFFFFu);
  const TRect t = e->EditRect();
  std::uint32_t darkest = 0xFF;
  for (int y = t.top; y < t.bottom; ++y)
    for (int x = t.left; x < t.left + 30; ++x) darkest = std::min(darkest, Rgb(c, x, y) & 0xFF);
  EXPECT_LT(darkest, 0xFFu);
  EXPECT_GE(darkest, 80u);
}

}  // namespace
