// Measures of a skinned form's non-client area across border styles and window states, the menu line, and the
// window region cut from the skin's see-through frame corners.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/win/winuser.h"
#include "skin/forms/sSkinProvider.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using forms::TFormBorderStyle;
using forms::TWindowState;
using formtest::FormTest;

// Where the platform put the client area inside the window.
win::POINT ClientOrigin(win::HWND h) {
  win::RECT w{};
  win::GetWindowRect(h, &w);
  win::POINT p{0, 0};
  win::ClientToScreen(h, &p);
  return {p.x - w.left, p.y - w.top};
}

struct GeometryCase {
  const char* name;
  TFormBorderStyle style;
  TWindowState state;
  int captionHeight;  // system caption of the style in that state
  int imageWidth;     // -1: the window's width
};

class ProviderGeometry : public FormTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(ProviderGeometry, MeasuresMatchThePlatformFrame) {
  const GeometryCase& c = GetParam();
  StartSkin(true);
  forms::TForm* f = NewForm(c.style);
  skin::TsSkinProvider* p = Attach(f);
  f->SetWindowState(c.state);
  Pump();
  const win::HWND h = f->Handle();
  EXPECT_EQ(skin::SysCaptionHeight(p), c.captionHeight);
  EXPECT_EQ(p->CaptionHeight(true), c.captionHeight);
  EXPECT_EQ(p->FormImageWidth(), c.imageWidth < 0 ? f->Width() : c.imageWidth);
  if (c.state == TWindowState::wsMinimized) return;
  const win::POINT o = ClientOrigin(h);
  EXPECT_EQ(p->OffsetX(), o.x);
  EXPECT_EQ(p->OffsetY(), o.y);
  EXPECT_EQ(p->TopAreaHeight(), o.y);  // no menu line: caption and top frame
  EXPECT_EQ(p->GetLinesCount(), 0);
  EXPECT_EQ(p->MenuLineHeight(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ProviderGeometry,
    ::testing::Values(GeometryCase{"Sizeable", TFormBorderStyle::bsSizeable, TWindowState::wsNormal, 23, -1},
                      GeometryCase{"Single", TFormBorderStyle::bsSingle, TWindowState::wsNormal, 23, -1},
                      GeometryCase{"Dialog", TFormBorderStyle::bsDialog, TWindowState::wsNormal, 23, -1},
                      GeometryCase{"ToolWindow", TFormBorderStyle::bsToolWindow, TWindowState::wsNormal, 23, -1},
                      GeometryCase{"SizeToolWin", TFormBorderStyle::bsSizeToolWin, TWindowState::wsNormal, 23, -1},
                      GeometryCase{"Maximized", TFormBorderStyle::bsSizeable, TWindowState::wsMaximized, 23, -1},
                      GeometryCase{"MinimizedDialog", TFormBorderStyle::bsDialog, TWindowState::wsMinimized, 23, 160},
                      GeometryCase{"MinimizedTool", TFormBorderStyle::bsToolWindow, TWindowState::wsMinimized, 23,
                                   160}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

TEST_F(FormTest, FrameWidthsComeFromTheFormsAnswers) {
  StartSkin(true);
  forms::TForm* sizeable = NewForm(TFormBorderStyle::bsSizeable);
  forms::TForm* single = NewForm(TFormBorderStyle::bsSingle);
  Attach(sizeable);
  Attach(single);
  // Sizing frame plus the padded border; a fixed frame has no padding.
  EXPECT_EQ(skin::SysBorderWidth(sizeable->Handle(), nullptr),
            win::GetSystemMetrics(win::SM_CXFRAME) + win::GetSystemMetrics(win::SM_CXPADDEDBORDER));
  EXPECT_EQ(skin::SysBorderWidth(single->Handle(), nullptr), win::GetSystemMetrics(win::SM_CXFIXEDFRAME));
  EXPECT_EQ(ClientOrigin(sizeable->Handle()).x, skin::SysBorderWidth(sizeable->Handle(), nullptr));
  EXPECT_EQ(ClientOrigin(single->Handle()).x, skin::SysBorderWidth(single->Handle(), nullptr));
}

// On a denser desktop the caption is the platform's caption of that density, the platform's frame leaves it that
// room, and the caption's buttons and text are centred in it: the caption font grows with the density.
// A density, the caption's height there, the caption icon's size and how far a maximised form's icon stands in
// from the screen's edge.
struct Density {
  int ppi, caption, icon, inset;
};

class DensityCaption : public FormTest, public ::testing::WithParamInterface<Density> {
 protected:
  void TearDown() override {
    FormTest::TearDown();
    win::gdi::SetDesktopPpi(0);
  }
};

TEST_P(DensityCaption, CaptionFollowsTheDesktopDensity) {
  const auto [ppi, caption, icon, inset] = GetParam();
  win::gdi::SetDesktopPpi(ppi);
  StartSkin(true);
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Attach(f);
  manager->UpdateScale(f, 96, ppi);  // as the manager scales the forms of a denser desktop
  Pump();
  p->SkinData()->SetBGChanged(true);
  p->PaintAll();
  const int F = skin::SysBorderWidth(f->Handle(), nullptr);
  EXPECT_EQ(p->CaptionHeight(true), caption);
  EXPECT_EQ(F,
            skin::GetSysMetricsForPPI(win::SM_CXFRAME, ppi) + skin::GetSysMetricsForPPI(win::SM_CXPADDEDBORDER, ppi));
  EXPECT_EQ(ClientOrigin(f->Handle()).y, F + caption);
  // The caption row is centred on the band's middle, off by no more than half the frame above it.
  EXPECT_LE(std::abs(p->VCenter - (F + caption / 2)), F / 2 + 1) << p->VCenter;
  const win::RECT& close = p->ButtonClose.cpRect;
  EXPECT_GE(close.top, F / 2);
  EXPECT_LE(close.bottom, F + caption);
  // The icon is drawn at the density too, beside the frame; maximised, its frame lies beyond the screen's edge and
  // the icon keeps off that edge on a denser screen.
  EXPECT_EQ(p->FIconRect.right - p->FIconRect.left, icon);
  EXPECT_EQ(p->FIconRect.bottom - p->FIconRect.top, icon);
  EXPECT_EQ(p->FIconRect.left, F);
  f->SetWindowState(TWindowState::wsMaximized);
  Pump();
  p->SkinData()->SetBGChanged(true);
  p->PaintAll();
  EXPECT_EQ(p->FIconRect.left - skin::SysBorderWidth(f->Handle(), nullptr), inset);
}

INSTANTIATE_TEST_SUITE_P(Densities, DensityCaption,
                         ::testing::Values(Density{96, 23, 16, 0}, Density{144, 35, 24, 2}, Density{192, 46, 32, 4}),
                         [](const ::testing::TestParamInfo<Density>& i) { return std::to_string(i.param.ppi); });

TEST_F(FormTest, MenuLineAddsItsLinesToTheTopArea) {
  StartSkin(true);
  const struct {
    int items;
    int lines;
  } cases[] = {{2, 1}, {7, 2}};  // seven items do not fit in one line of a 300-pixel form
  for (const auto& c : cases) {
    SCOPED_TRACE(c.items);
    forms::TForm* f = NewForm();
    auto* menu = new forms::TMainMenu(f);
    for (int i = 0; i < c.items; ++i) {
      auto* item = new forms::TMenuItem(menu);
      item->SetCaption(u"Item " + rtl::IntToStr(i));
      menu->Items()->Add(item);
    }
    f->SetMenu(menu);
    Pump();
    skin::TsSkinProvider* p = Attach(f);
    EXPECT_TRUE(p->HasMenuLine());
    EXPECT_EQ(p->MenuLineHeight(), win::GetSystemMetrics(win::SM_CYMENU) - 1);
    EXPECT_EQ(p->GetLinesCount(), c.lines);
    const win::POINT o = ClientOrigin(f->Handle());
    EXPECT_EQ(p->OffsetY(), o.y);
    EXPECT_EQ(p->TopAreaHeight(), o.y);
  }
}

// ---- With an extended-border window ---------------------------------------------------------------------------------
// The border window reports its measures through the provider services; a stand-in reports fixed ones here.
class ExtendedBorders : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    auto& s = skin::ProviderServices();
    s.ExBorderWidth = [](skin::TacBorderForm*) { return 10; };
    s.ExTitleHeight = [](skin::TacBorderForm*) { return 40; };
    s.ExtraTitleHeight = [](skin::TacBorderForm*) { return 9; };
    s.HasSkinManager = [](skin::TacBorderForm*) { return true; };
    s.ShadowSize = [](skin::TsSkinProvider*) { return win::RECT{5, 6, 7, 8}; };
  }
  void TearDown() override {
    skin::ProviderServices() = skin::TacProviderServices{};
    FormTest::TearDown();
  }
  int dummy_ = 0;
  skin::TacBorderForm* border() { return reinterpret_cast<skin::TacBorderForm*>(&dummy_); }
};

TEST_F(ExtendedBorders, ImageGrowsByShadowAndExtraBorderAndTheRegionKeepsTheClientInside) {
  StartSkin(true);
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Attach(f);
  p->BorderForm = border();
  const win::HWND h = f->Handle();
  const int plain = win::GetSystemMetrics(win::SM_CXFRAME) + win::GetSystemMetrics(win::SM_CXPADDEDBORDER);
  EXPECT_EQ(skin::SysBorderWidth(h, p->BorderForm, true), 10);
  EXPECT_EQ(skin::SysBorderWidth(h, p->BorderForm, false), plain);
  EXPECT_EQ(skin::SysFrameOrNone(h, p->BorderForm), 0);
  EXPECT_EQ(p->CaptionHeight(true), 40);
  EXPECT_EQ(p->CaptionHeight(false), 23);
  EXPECT_EQ(p->OffsetX(), 10 + 5);
  EXPECT_EQ(p->OffsetY(), 40 + 6);
  EXPECT_EQ(p->FormImageWidth(), f->Width() + 2 * (10 - plain) + 5 + 7);
  EXPECT_EQ(p->FormImageHeight(), f->Height() + 9 + (10 - plain) + 6 + 8);
  // The border window draws caption and frame: the form keeps only what lies inside its system frame.
  p->RgnChanged = true;
  p->UpdateFormRgn(false, true);
  win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(win::GetWindowRgn(h, r), 0);
  win::RECT box{};
  win::GetRgnBox(r, &box);
  EXPECT_EQ(box.left, plain);
  EXPECT_EQ(box.top, plain + 23);
  EXPECT_EQ(box.right, f->Width() - plain);
  EXPECT_EQ(box.bottom, f->Height() - plain);
  win::DeleteObject(r);
  // Caption buttons and frame edges are the border window's to answer.
  win::RECT w{};
  win::GetWindowRect(h, &w);
  EXPECT_EQ(p->FindCaptionElement(f->Width() - 20, 20), 0);
  EXPECT_EQ(p->HitTest(w.left + 1, w.top + f->Height() / 2), win::HTCLIENT);
  p->BorderForm = nullptr;
}

// ---- Window region ------------------------------------------------------------------------------------------------
class ProviderRegion : public FormTest {
 protected:
  // The window's region after the non-client painter renewed it; nil when the window has none.
  win::HRGN RegionOf(forms::TForm* f) {
    win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
    if (win::GetWindowRgn(f->Handle(), r) == 0) {  // ERROR: no region
      win::DeleteObject(r);
      return nullptr;
    }
    regions_.push_back(r);
    return r;
  }
  void TearDown() override {
    for (win::HRGN r : regions_) win::DeleteObject(r);
    FormTest::TearDown();
  }
  std::vector<win::HRGN> regions_;
};

TEST_F(ProviderRegion, CornerRunsOfTheFrameImageAreCutAway) {
  StartSkin(true);
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Attach(f);
  p->PaintNonClient();
  win::HRGN r = RegionOf(f);
  ASSERT_NE(r, nullptr);
  const int W = f->Width(), H = f->Height();
  struct {
    int x, y;
    bool inside;
  } points[] = {{0, 0, false}, {W - 1, 0, false}, {0, H - 1, false},    {W - 1, H - 1, false},
                {1, 0, true},  {0, 1, true},      {W - 2, H - 1, true}, {W / 2, H / 2, true}};
  for (const auto& pt : points) EXPECT_EQ(win::PtInRegion(r, pt.x, pt.y) != 0, pt.inside) << pt.x << "," << pt.y;
  EXPECT_FALSE(p->RgnChanged);
}

// Maximised without constraints the form is clipped to the inside of its frame; held to a maximum width it keeps
// the corner-cut region of its image.
TEST_F(ProviderRegion, MaximisedFormIsClippedInsideItsFrameUnlessHeldToAMaximumWidth) {
  StartSkin(true);
  for (const int maxWidth : {0, 500}) {
    SCOPED_TRACE(maxWidth);
    forms::TForm* f = NewForm();
    skin::TsSkinProvider* p = Attach(f);
    f->Constraints()->SetMaxWidth(maxWidth);
    f->SetWindowState(TWindowState::wsMaximized);
    Pump();
    p->RgnChanged = true;
    p->UpdateFormRgn(false, true);
    win::HRGN r = RegionOf(f);
    ASSERT_NE(r, nullptr);
    const int F = maxWidth == 0 ? skin::SysBorderWidth(f->Handle(), nullptr) : 0;
    win::RECT box{};
    win::GetRgnBox(r, &box);
    EXPECT_EQ(box.left, F);
    EXPECT_EQ(box.top, F);
    EXPECT_EQ(box.right, f->Width() - F);
    EXPECT_EQ(box.bottom, f->Height() - F);
    EXPECT_EQ(win::PtInRegion(r, F, F) != 0, maxWidth == 0);  // the corner is cut only with the constraint
    EXPECT_TRUE(win::PtInRegion(r, F + 1, F));
  }
}

TEST_F(ProviderRegion, DockedFormHasNoRegion) {
  StartSkin(true);
  forms::TForm* host = NewForm(TFormBorderStyle::bsSizeable, 400, 300);
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Attach(f);
  p->PaintNonClient();
  ASSERT_NE(RegionOf(f), nullptr);
  f->SetDragKind(forms::TDragKind::dkDock);
  f->SetParent(host);
  Pump();
  p->UpdateFormRgn(false, true);
  EXPECT_EQ(RegionOf(f), nullptr);
}

TEST_F(ProviderRegion, FormWithoutSkinGetsNone) {
  StartSkin(false);
  forms::TForm* f = NewForm();
  skin::TsSkinProvider* p = Attach(f);
  p->UpdateFormRgn(false, true);
  EXPECT_EQ(RegionOf(f), nullptr);
}

}  // namespace
