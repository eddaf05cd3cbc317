// The skinned panel: its default section by the outer bevel, the cached face with its caption, the
// background it gives its children, and the class library's panel without a skin.
#include <gtest/gtest.h>

#include <functional>

#include "platform/forms/docking.h"

#include "platform/gdi/gdi.h"
#include "skin/controls/sPanel.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TColor;
using forms::TPanelBevel;
using forms::TRect;

namespace {

class SkinnedPanel : public controltest::SkinnedForm {
 protected:
  skin::TsPanel* NewPanel(forms::TWinControl* Parent, const TRect& R, TPanelBevel Outer = TPanelBevel::bvRaised) {
    auto* p = new skin::TsPanel(form);
    p->SetBevelOuter(Outer);
    p->SetParent(Parent);
    p->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
    p->HandleNeeded();
    p->AfterConstruction();
    return p;
  }
  // The panel's face as printed from its cache.
  forms::TBitmap* Printed(skin::TsPanel* P) {
    forms::TBitmap* bmp = FilledBitmap(P->Width(), P->Height(), 0xFF00FF);
    P->Perform(win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
    return bmp;
  }
};

// A panel given only DockSite paints a grabber above each visible dock client, where and as its own dock tree lays
// them out: a 12-pixel grip, or with the captioned dock tree a 23-pixel bar with the client's caption, whatever the
// default tree class became after the site's tree was made. Docking and undocking make the face stale, and the cache
// is not rebuilt on the children's request.
TEST_F(SkinnedPanel, DockSitePaintsGrabbersAboveItsClients) {
  constexpr TColor kGrip = 0x2080E0, kBar = 0x803020, kBarText = 0xFFFFFF;
  Start(true, "[GRIPV]\r\nSTATES=2\r\nCOLOR=" + std::to_string(kGrip) + "\r\nHOTCOLOR=" + std::to_string(kGrip) +
                  "\r\n[DRAGBAR]\r\nSTATES=2\r\nCOLOR=" + std::to_string(kBar) +
                  "\r\nHOTCOLOR=" + std::to_string(kBar) + "\r\nFONTCOLOR=" + std::to_string(kBarText) +
                  "\r\nHOTFONTCOLOR=" + std::to_string(kBarText) + "\r\n");
  struct Case {
    const forms::TDockTreeClass* tree;   // the default when the site is made
    const forms::TDockTreeClass* later;  // the default when its clients dock and it paints
    int grabber;
    TColor colour;
  } cases[] = {{&forms::kDockTreeClass, &forms::kDockTreeClass, 12, kGrip},
               {&forms::kCaptionedDockTreeClass, &forms::kCaptionedDockTreeClass, 23, kBar},
               {&forms::kCaptionedDockTreeClass, &forms::kDockTreeClass, 23, kBar},
               {&forms::kDockTreeClass, &forms::kCaptionedDockTreeClass, 12, kGrip}};
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.tree->ClassName) + " then " + rtl::StringToUtf8(c.later->ClassName));
    forms::DefaultDockTreeClass = *c.tree;
    skin::TsPanel* site = NewPanel(form, {0, 0, 200, 100}, TPanelBevel::bvNone);
    site->SkinData()->SetSkinSection(u"PANEL");
    site->SetShowCaption(false);
    site->SetDockSite(true);
    forms::DefaultDockTreeClass = *c.later;
    skin::TsPanel* a = NewPanel(form, {0, 0, 30, 30});
    a->SetCaption(u"ШШШШ");
    skin::TsPanel* b = NewPanel(form, {0, 0, 30, 30});
    b->SetCaption(u"");
    ASSERT_TRUE(a->ManualDock(site));
    ASSERT_TRUE(b->ManualDock(site));
    EXPECT_TRUE(site->SkinData()->BGChanged) << "docking makes the face stale";
    ASSERT_TRUE(site->PrepareCache());
    forms::TBitmap* cache = site->SkinData()->CacheBmp();
    for (skin::TsPanel* client : {a, b}) {
      const TRect r = client->BoundsRect();
      EXPECT_EQ(r.top, c.grabber);
      EXPECT_EQ(Pixel(cache, r.right - 3, 0), c.colour) << "the grabber's top row";
      EXPECT_EQ(Pixel(cache, r.right - 3, r.top - 1), c.colour) << "the grabber's bottom row";
      EXPECT_EQ(Pixel(cache, r.right - 3, r.top), controltest::kPanelColor) << "the panel under the client";
    }
    const TRect ar = a->BoundsRect(), br = b->BoundsRect();
    const TRect textA{ar.left + 5, 5, ar.right - 23, c.grabber - 5},
        textB{br.left + 5, 5, br.right - 23, c.grabber - 5};
    if (c.grabber == 23) {
      EXPECT_GT(Differing(cache, textA, kBar), 0) << "the caption on its bar";
      EXPECT_EQ(Differing(cache, textB, kBar), 0) << "an empty caption writes nothing";
    }
    // The children's request does not rebuild a dock site's face; an undocked client makes it stale.
    site->SkinData()->SetBGChanged(true);
    site->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcPrepareCache), 0);
    EXPECT_TRUE(site->SkinData()->BGChanged);
    ASSERT_TRUE(site->PrepareCache());
    b->Free();
    EXPECT_TRUE(site->SkinData()->BGChanged);
    site->Free();
    a = nullptr;
  }
  forms::DefaultDockTreeClass = forms::kDockTreeClass;
}

// The skin's small close glyph sits at the right end of each grabber, a pixel in from its edges on a 12-pixel grip.
TEST_F(SkinnedPanel, DockGrabbersCarryTheSkinsSmallCloseGlyph) {
  testskin::Skin s = testskin::StandardSkin();
  s.options = controltest::detail::Replace(s.options, "TITLEHEIGHT=24\r\n",
                                           "TITLEHEIGHT=24\r\nSICONCLOSE=@0064@0016@0094@0026@3@0\r\n");
  StartWith(s);
  skin::TsPanel* site = NewPanel(form, {0, 0, 200, 100}, TPanelBevel::bvNone);
  site->SetShowCaption(false);
  site->SetDockSite(true);
  site->SetUseDockManager(true);
  skin::TsPanel* a = NewPanel(form, {0, 0, 30, 30});
  ASSERT_TRUE(a->ManualDock(site));
  ASSERT_TRUE(site->PrepareCache());
  // The glyph's frames are the master bitmap's 10 x 10 tab frames; the first one shows.
  const TRect r = a->BoundsRect();
  const std::uint32_t rgb = testskin::MasterPixel(64 + 5, 21) & 0xFFFFFF;
  const TColor expected = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  EXPECT_EQ(Pixel(site->SkinData()->CacheBmp(), r.right - 1 - 5, 1 + 5), expected);
}

TEST_F(SkinnedPanel, DefaultSectionFollowsTheOuterBevel) {
  Start(true);
  struct Case {
    TPanelBevel outer;
    const char16_t* section;  // nullptr: the skin has none
  } cases[] = {
      {TPanelBevel::bvRaised, u"PANEL"},
      {TPanelBevel::bvLowered, u"PANEL_LOW"},
      {TPanelBevel::bvSpace, u"GROUPBOX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outer));
    skin::TsPanel* p = NewPanel(form, {0, 0, 60, 40}, c.outer);
    EXPECT_EQ(p->SkinData()->SkinIndex, manager->GetSkinIndex(c.section));
    p->Free();
  }
  skin::TsPanel* p = NewPanel(form, {0, 0, 60, 40}, TPanelBevel::bvRaised);
  p->SetBevelOuter(TPanelBevel::bvLowered);  // switches at the next invalidate
  EXPECT_EQ(p->SkinData()->SkinIndex, manager->GetSkinIndex(u"PANEL_LOW"));
  forms::TBitmap* bmp = Printed(p);
  EXPECT_EQ(Pixel(bmp, 5, 5), controltest::kPanelLowColor);
  bmp->Free();
}

// A panel with its own colour takes only its border from the skin, the colour inside it.
TEST_F(SkinnedPanel, OwnColourInsideTheSkinsBorder) {
  Start(true);
  skin::TsPanel* p = NewPanel(form, {0, 0, 60, 40});
  p->SkinData()->SetSkinSection(u"EDIT");  // a grey frame of one pixel
  p->SetShowCaption(false);
  p->SkinData()->SetCustomColor(true);
  p->SetColor(0x3366AA);
  forms::TBitmap* bmp = Printed(p);
  EXPECT_EQ(Pixel(bmp, 0, 20), 0x808080);
  EXPECT_EQ(Pixel(bmp, 30, 0), 0x808080);
  EXPECT_EQ(Pixel(bmp, 1, 20), 0x3366AA);
  EXPECT_EQ(Differing(bmp, {1, 1, 59, 39}, 0x3366AA), 0);
  bmp->Free();
}

TEST_F(SkinnedPanel, CaptionIsWrittenOnlyWhenShown) {
  Start(true);
  skin::TsPanel* p = NewPanel(form, {0, 0, 120, 40});
  p->SetCaption(u"Опрос");
  forms::TBitmap* bmp = Printed(p);
  EXPECT_GT(Differing(bmp, {0, 0, 120, 40}, controltest::kPanelColor), 0);
  bmp->Free();
  p->SetShowCaption(false);
  p->SkinData()->SetBGChanged(true);
  bmp = Printed(p);
  EXPECT_EQ(Differing(bmp, {0, 0, 120, 40}, controltest::kPanelColor), 0);
  bmp->Free();
}

TEST_F(SkinnedPanel, ChildrenGetTheBackgroundFromTheCache) {
  Start(true);
  skin::TsPanel* p = NewPanel(form, {10, 10, 120, 100});
  forms::TBitmap* bmp = Printed(p);  // the cache is ready
  bmp->Free();
  skin::TacBackgroundQuery q;
  q.R = {0, 0, 10, 10};
  p->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetBackground), reinterpret_cast<win::LPARAM>(&q));
  ASSERT_EQ(q.AnswerType, 2);
  EXPECT_EQ(q.Bmp, p->SkinData()->CacheBmp());
  EXPECT_EQ(Pixel(q.Bmp, 3, 3), controltest::kPanelColor);
}

TEST_F(SkinnedPanel, WithoutSkinPaintsAsTheClassLibrarysPanel) {
  Start(false);
  skin::TsPanel* mine = NewPanel(form, {0, 0, 100, 40});
  auto* theirs = new forms::TPanel(form);
  theirs->SetParent(form);
  theirs->SetBounds(0, 50, 100, 40);
  for (forms::TCustomPanel* p : {static_cast<forms::TCustomPanel*>(mine), static_cast<forms::TCustomPanel*>(theirs)}) {
    p->SetCaption(u"Панель");
    p->SetBevelOuter(TPanelBevel::bvLowered);
  }
  EXPECT_FALSE(mine->SkinData()->Skinned());
  forms::TBitmap* a = FilledBitmap(100, 40, 0);
  forms::TBitmap* b = FilledBitmap(100, 40, 0);
  skin::PaintControlToBitmap(a, mine, 0, 0);
  skin::PaintControlToBitmap(b, theirs, 0, 0);
  EXPECT_GT(Differing(a, {0, 0, 100, 40}, 0), 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(Pixel(a, x, y), Pixel(b, x, y)) << x << "," << y;
  a->Free();
  b->Free();
}

// The panel's window class keeps the button face as its background brush, which the skin engine replaces with the
// skin's when it applies the skin's colours: on loading and when a skin is applied.
TEST_F(SkinnedPanel, ClassBackgroundIsTheButtonFace) {
  Start(true);
  skin::TsPanel* p = NewPanel(form, {0, 0, 60, 40});
  const auto face = reinterpret_cast<win::ULONG_PTR>(win::GetSysColorBrush(win::COLOR_BTNFACE));
  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"loaded", [&] { p->Loaded(); }},
      {"skin applied",
       [&] {
         p->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcSkinApplied),
                    reinterpret_cast<win::LPARAM>(manager));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::SetClassLongPtrW(p->Handle(), win::GCL_HBRBACKGROUND, reinterpret_cast<win::LONG_PTR>(manager->Brushes[0]));
    ASSERT_NE(win::GetClassLongPtrW(p->Handle(), win::GCL_HBRBACKGROUND), face);
    c.run();
    EXPECT_EQ(win::GetClassLongPtrW(p->Handle(), win::GCL_HBRBACKGROUND), face);
  }
}

// A panel told to wait (its parent's background was not ready) on a form that is not shown paints once the form
// shows it, though no skinned form is there to tell it so.
TEST_F(SkinnedPanel, ShownOnAPlainFormItStopsWaiting) {
  Start(true);
  auto* plain = new forms::TForm(forms::Application);
  plain->SetBounds(0, 0, 200, 100);
  skin::TsPanel* p = NewPanel(plain, {0, 0, 60, 40});
  p->SetShowCaption(false);
  p->SkinData()->SetUpdating(true);
  plain->Show();
  p->Invalidate();
  forms::TBitmap* bmp = FilledBitmap(60, 40, 0xFF00FF);
  p->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()), 0);
  EXPECT_EQ(Differing(bmp, {0, 0, 60, 40}, controltest::kPanelColor), 0);
  bmp->Free();
  plain->Free();
}

// Told that its parent is painted again while it waited, the panel repaints, and its OnResize hears of a size it
// took meanwhile, which its cache does not have yet.
TEST_F(SkinnedPanel, RepaintAfterWaitingTellsOnResizeOfANewSize) {
  Start(true);
  skin::TsPanel* p = NewPanel(form, {0, 0, 60, 40});
  int resized = 0;
  p->OnResize = [&](rtl::TObject*) { ++resized; };
  for (int width : {60, 80}) {
    SCOPED_TRACE(width);
    forms::TBitmap* bmp = Printed(p);  // the cache has the panel's size
    bmp->Free();
    p->SkinData()->SetUpdating(true);
    p->SetWidth(width);
    p->SkinData()->SetUpdating(true);
    resized = 0;
    p->Perform(skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcParentUpdated), 0);
    EXPECT_EQ(resized, width == 60 ? 0 : 1);
    EXPECT_FALSE(p->SkinData()->FUpdating);
  }
}

TEST_F(SkinnedPanel, SideShadowDarkensTheInnerSideAndFadesAway) {
  Start(true);
  skin::TsPanel* p = NewPanel(form, {0, 0, 60, 40});
  p->SetShowCaption(false);
  p->SideShadow()->SetMode(skin::TacSideShadowMode::ssmInternal);  // asRight, 6 pixels, alpha 48 at the edge
  forms::TBitmap* bmp = Printed(p);
  const auto red = [&](int x) { return static_cast<int>(Pixel(bmp, x, 20) & 0xFF); };
  const int face = static_cast<int>(controltest::kPanelColor & 0xFF);
  EXPECT_EQ(red(53), face);                    // left of the strip
  EXPECT_LT(red(59), face - face * 40 / 255);  // the edge is darkened by about 48/255
  for (int x = 55; x <= 59; ++x) EXPECT_LE(red(x), red(x - 1)) << x;
  bmp->Free();
}

}  // namespace
