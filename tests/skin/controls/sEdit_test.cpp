// The skinned edit: the platform edit without a skin, the skinned face painted from its cache with the generated
// test skin, the glyph strip in the frame, padding and vertical alignment of the text area, the right-to-left
// layout, the bound label, and the unskinned masked edit's face.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sMaskEdit.h"
#include "platform/forms/mask.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/engine/sVclUtils.h"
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
    manager = NewManagerWith(testskin::StandardSkin());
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
  win::RECT ClientInWindow(forms::TWinControl* e) {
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

  // An edit at R and a masked edit 30 pixels under it, with what the tests look at.
  struct EditOfEither {
    const char* name;
    forms::TWinControl* control;
    TsCommonData* data;
    TacPadding* padding;
  };
  std::vector<EditOfEither> BothEdits(const TRect& R) {
    TsEdit* edit = NewEdit(R);
    TsMaskEdit* mask = NewMaskEdit({R.left, R.top + 30, R.right, R.bottom + 30});
    return {{"edit", edit, edit->SkinData(), edit->Padding()},
            {"masked edit", mask, mask->SkinData(), mask->Padding()}};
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
    if (!c.raises) {
      EXPECT_TRUE(reported.empty());
    }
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

// The caption label bound to either edit keeps in step with it: placed beside it and moved with it, enabled and
// shown with it, rescaled by the new-PPI command.
TEST_F(EditTest, BothEditsCarryABoundLabelThatFollowsThem) {
  TsEdit* edit = NewEdit({120, 10, 220, 31});
  TsMaskEdit* mask = NewMaskEdit({120, 50, 220, 71});
  struct Case {
    const char* name;
    forms::TWinControl* control;
    TsBoundLabel* bound;
  } cases[] = {{"edit", edit, edit->BoundLabel()}, {"mask edit", mask, mask->BoundLabel()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.bound, nullptr);
    TacSkinData* sd = GetSkinDataOf(c.bound->FCommonData, c.control);
    const int spacing = sd ? sd->Spacing : 0;
    EXPECT_EQ(c.bound->TheLabel(), nullptr);  // inactive: no label
    c.bound->SetCaption(u"Порт:");
    c.bound->SetActive(true);
    forms::TLabel* label = c.bound->TheLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), form);
    EXPECT_EQ(label->Left() + label->Width(), c.control->Left() - spacing);
    c.control->SetBounds(c.control->Left() + 30, c.control->Top() + 5, 100, 21);
    EXPECT_EQ(label->Left() + label->Width(), c.control->Left() - spacing);
    EXPECT_EQ(label->Top(), c.control->Top() + (21 - label->Height()) / 2 - 1);
    c.control->SetEnabled(false);
    EXPECT_FALSE(label->Enabled());
    c.control->SetEnabled(true);
    EXPECT_TRUE(label->Enabled());
    c.control->SetVisible(false);
    EXPECT_FALSE(label->Visible());
    c.control->SetVisible(true);
    EXPECT_TRUE(c.bound->TheLabel() && c.bound->TheLabel()->Visible());
    c.bound->SetMaxWidth(100);
    win::SendMessageW(c.control->Handle(), SM_ALPHACMD, AlphaCmdWParam(skcSetPPI), 144);
    EXPECT_EQ(c.bound->CurrentPPI, 144);
    EXPECT_EQ(c.bound->MaxWidth(), 150);
  }
}

// Freeing the glyph's image list leaves both edits without a glyph: no room is kept for it, and the edit is freed
// later without touching the freed list.
TEST_F(EditTest, FreedImageListIsLetGoByTheGlyph) {
  struct Case {
    const char* name;
    forms::TWinControl* control;
    TacAddedGlyph* added;
    std::function<bool()> visible;
  };
  TsEdit* edit = NewEdit({10, 10, 110, 31});
  TsMaskEdit* mask = NewMaskEdit({10, 50, 110, 71});
  const Case cases[] = {{"edit", edit, edit->AddedGlyph(), [&] { return edit->GlyphVisible(); }},
                        {"mask edit", mask, mask->AddedGlyph(), [&] { return mask->GlyphVisible(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::TCustomImageList* il = NewImages();
    c.added->SetImages(il);
    c.added->SetImageIndex(0);
    ASSERT_TRUE(c.visible());
    il->Free();
    EXPECT_EQ(c.added->Images(), nullptr);
    EXPECT_FALSE(c.visible());
    win::RECT wr{};
    win::GetWindowRect(c.control->Handle(), &wr);
    win::POINT p{0, 0};
    win::ClientToScreen(c.control->Handle(), &p);
    EXPECT_EQ(p.x - wr.left, 2) << "the glyph's room is given back";
    c.control->Free();
  }
}

// Right to left the glyph sits at the right end of the edit, its room is taken from the right of the client area,
// and the text rectangle leaves it free.
TEST_F(EditTest, RightToLeftPutsTheGlyphAtTheRightEnd) {
  TsEdit* edit = NewEdit({10, 10, 110, 31});
  TsMaskEdit* mask = NewMaskEdit({10, 50, 110, 71});
  forms::TCustomImageList* il = NewImages();
  TacSkinData* sd = edit->SkinData()->CommonSkinData();
  const int sp = (sd ? sd->Spacing : 0) / 2;
  struct Case {
    const char* name;
    forms::TWinControl* control;
    std::function<TRect()> glyph, text;
    std::function<int()> space;
    TacAddedGlyph* added;
    TacPadding* padding;
    int border;
    TRect expectedText;  // in a 100 x 21 edit with a 16-pixel glyph and a right padding of 4
  } cases[] = {
      {"edit", edit, [&] { return edit->GlyphRect(); }, [&] { return edit->TextRect(); },
       [&] { return edit->GlyphSpace(); }, edit->AddedGlyph(), edit->Padding(), 2,
       TRect{2, 3, 100 + 1 - 2 - (16 + sp) - sp - 4, 21 - 2}},
      {"mask edit", mask, [&] { return mask->GlyphRect(); }, [&] { return mask->EditRect(); },
       [&] { return mask->GlyphSpace(); }, mask->AddedGlyph(), mask->Padding(), 3,
       TRect{3, 3, 100 - 3 - (16 + sp) - 4, 21 - 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.added->SetImages(il);
    c.added->SetImageIndex(0);
    c.padding->SetRight(4);
    c.control->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);  // lays the frame out again by itself
    ASSERT_EQ(c.space(), 16 + sp);
    const TRect g = c.glyph();
    EXPECT_EQ(g.left, 100 - c.border - 16 - 4);
    EXPECT_EQ(g.right, 100 - c.border - 4);
    EXPECT_EQ(c.text(), c.expectedText);
    win::RECT wr{}, cr{};
    win::GetWindowRect(c.control->Handle(), &wr);
    win::GetClientRect(c.control->Handle(), &cr);
    win::POINT p{0, 0};
    win::ClientToScreen(c.control->Handle(), &p);
    EXPECT_EQ(p.x - wr.left, 2) << "the left side keeps only the frame";
    EXPECT_EQ(wr.right - (p.x + cr.right), 2 + 4 + 16 + sp) << "the right side: frame, padding and glyph room";
    c.control->SetBiDiMode(forms::TBiDiMode::bdLeftToRight);
    EXPECT_EQ(c.glyph().left, c.border);
    win::GetClientRect(c.control->Handle(), &cr);
    p = {0, 0};
    win::ClientToScreen(c.control->Handle(), &p);
    EXPECT_EQ(p.x - wr.left, 2 + 16 + sp) << "back to left to right, the glyph room is on the left";
  }
}

// Without a skin the masked edit shows its face from the cache inside the platform's frame while it has no focus,
// its added glyph in the frame's glyph column; focused, the platform paints the text.
TEST_F(EditTest, UnskinnedMaskEditPaintsItsFaceAndGlyphFromTheCache) {
  form->Show();
  TsMaskEdit* e = NewMaskEdit({10, 10, 110, 31});
  auto* il = new forms::TImageList(form);
  il->SetWidth(16);
  il->SetHeight(16);
  std::unique_ptr<TBitmap> red(NewBitmap32(16, 16));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel32(red.get(), x, y, 0xFFFF0000u);
  il->Add(red.get(), nullptr);
  e->AddedGlyph()->SetImages(il);
  e->AddedGlyph()->SetImageIndex(0);
  e->SetColor(0x00FFFF);
  e->SetText(u"WWW");
  win::SetWindowPos(e->Handle(), nullptr, 0, 0, 0, 0, 0x737);
  Pump();
  win::RedrawWindow(e->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
  TBitmap* c = e->SkinData()->CacheBmp();
  ASSERT_NE(c, nullptr);
  const win::HDC dc = win::GetWindowDC(e->Handle());
  int differ = 0, redInGlyph = 0;
  const TRect g = e->GlyphRect();
  for (int y = 2; y < e->Height() - 2; ++y)
    for (int x = 2; x < e->Width() - 2; ++x) {
      const std::uint32_t shown = SwapRedBlue(win::GetPixel(dc, x, y) & 0xFFFFFF);
      differ += shown != Rgb(c, x, y);
      redInGlyph += x >= g.left && x < g.right && y >= g.top && y < g.bottom && shown == 0xFF0000u;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(redInGlyph, 100);
  EXPECT_EQ(SwapRedBlue(win::GetPixel(dc, 95, 10) & 0xFFFFFF), 0xFFFF00u);  // the edit's own colour
  win::ReleaseDC(e->Handle(), dc);
  // Typed text reaches the face shown once the focus goes.
  e->SetFocus();
  e->SetEditText(u"MMM");
  Pump();
  NewEdit({10, 40, 110, 61})->SetFocus();
  win::RedrawWindow(e->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
  EXPECT_FALSE(e->Focused());
  c = e->SkinData()->CacheBmp();
  const win::HDC dc2 = win::GetWindowDC(e->Handle());
  differ = 0;
  for (int y = 2; y < e->Height() - 2; ++y)
    for (int x = 2; x < e->Width() - 2; ++x) differ += SwapRedBlue(win::GetPixel(dc2, x, y) & 0xFFFFFF) != Rgb(c, x, y);
  win::ReleaseDC(e->Handle(), dc2);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(e->EditText(), u"MMM");
}

// Printed (as a show animation takes a form's picture) either skinned edit gives its face as the cache holds it,
// frame and all; the edit asked for its client area alone gives the face's client part at the DC's origin.
TEST_F(EditTest, PrintedEditsGiveTheirFaceFromTheCache) {
  ActivateSkin();
  form->Show();
  const std::vector<EditOfEither> edits = BothEdits({10, 10, 110, 31});
  for (const EditOfEither& e : edits) e.control->SetText(u"WWW");
  Pump();
  // The pixels of the print with those flags that differ from the cache moved by Shift.
  auto differing = [&](const EditOfEither& e, win::LPARAM Flags, int Shift) {
    const int w = e.control->Width(), h = e.control->Height();
    std::unique_ptr<TBitmap> img(NewBitmap32(w, h));
    FillColorRect(img.get(), TRect{0, 0, w, h}, 0xFF00FF, 255);
    win::SendMessageW(e.control->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(img->Canvas()->Handle()),
                      Flags);
    int differ = 0;
    for (int y = 0; y < h - 2 * Shift; ++y)
      for (int x = 0; x < w - 2 * Shift; ++x)
        differ += Rgb(img.get(), x, y) != Rgb(e.data->CacheBmp(), x + Shift, y + Shift);
    return differ;
  };
  for (const EditOfEither& e : edits)
    EXPECT_EQ(differing(e, win::PRF_CLIENT | win::PRF_ERASEBKGND | win::PRF_NONCLIENT, 0), 0) << e.name;
  EXPECT_EQ(differing(edits[0], win::PRF_CLIENT, 2), 0) << "client only";
}

// A padding set while the form is hidden is laid out by the print its show animation takes first.
TEST_F(EditTest, PrintLaysOutAFrameChangedWhileHidden) {
  ActivateSkin();
  for (const EditOfEither& e : BothEdits({10, 10, 110, 31})) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(ClientInWindow(e.control).left, 2);
    e.padding->SetLeft(5);
    ASSERT_TRUE(e.data->CtrlSkinState & ACS_FRAMERECALC) << "a hidden edit is not painted";
    std::unique_ptr<TBitmap> img(NewBitmap32(e.control->Width(), e.control->Height()));
    win::SendMessageW(e.control->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(img->Canvas()->Handle()),
                      win::PRF_CLIENT | win::PRF_NONCLIENT);
    EXPECT_FALSE(e.data->CtrlSkinState & ACS_FRAMERECALC);
    EXPECT_EQ(ClientInWindow(e.control).left, 2 + 5);
  }
}

// Either skinned edit painted partly outside its parent's client area builds its face again at its next paint (what
// shows of the parent under it may have changed); inside, it keeps the face it has. Its paint validates the window
// also while an animation runs.
TEST_F(EditTest, EditsPartlyOutsideTheirParentRebuildTheirFace) {
  ActivateSkin();
  form->Show();
  for (bool half : {false, true}) {
    for (const EditOfEither& e : BothEdits(half ? TRect{250, 10, 350, 31} : TRect{10, 10, 110, 31})) {
      SCOPED_TRACE(std::string(e.name) + (half ? " across" : " inside"));
      Pump();
      for (bool animating : {false, true}) {
        win::InvalidateRect(e.control->Handle(), nullptr, true);
        WindowAnimationActive = animating;
        win::UpdateWindow(e.control->Handle());
        WindowAnimationActive = false;
        win::RECT pending{};
        EXPECT_FALSE(win::GetUpdateRect(e.control->Handle(), &pending, false)) << animating;
      }
      EXPECT_EQ(e.data->HalfVisible, half);
      SetPixel32(e.data->CacheBmp(), 50, 10, 0xFFFF0000u);  // a mark the next built face paints over
      win::RedrawWindow(e.control->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
      EXPECT_EQ(Rgb(e.data->CacheBmp(), 50, 10) == 0xFF0000u, !half);
    }
  }
}

// A colour tone given to a glyph from a character list colours the character, also one of its own colour.
TEST_F(EditTest, GlyphColourToneColoursACharacterOfItsOwnColour) {
  TsEdit* e = NewEdit({10, 10, 110, 31});
  auto* chars = new TsCharImageList(form);
  chars->AfterConstruction();
  chars->SetWidth(16);
  chars->SetHeight(16);
  TacCharItemData d;
  d.Char = 0x2588;  // a full block
  d.FontName = u"DejaVu Sans";
  d.Color = 0xFF0000;  // blue
  chars->AddItem(d);
  e->AddedGlyph()->SetImages(chars);
  e->AddedGlyph()->SetImageIndex(0);
  ASSERT_TRUE(e->GlyphVisible());
  struct Case {
    TColor tone;
    std::uint32_t shown;
  } cases[] = {{forms::clNone, 0x0000FFu}, {0x0000FF, 0xFF0000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone);
    e->AddedGlyph()->SetColorTone(c.tone);
    ASSERT_TRUE(e->PrepareCache());
    const TRect g = e->GlyphRect();
    EXPECT_EQ(Rgb(e->SkinData()->CacheBmp(), (g.left + g.right) / 2, (g.top + g.bottom) / 2), c.shown);
  }
}

}  // namespace
