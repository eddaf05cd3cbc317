// The skinned scroll box: its default section by border style, its cache from the skin and the scroll handler
// while skinned, the background it gives its children offset by its frame, the wheel with AutoMouseWheel (offered
// to the focused child first, then WheelDelta per notch), the scroll announcements around a scroll, and the box
// waiting for a parent's picture no longer than the parent. And the skinned children of containers whose section the
// skin lacks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/win/flagsets.h"
#include "skin/controls/sEdit.h"
#include "skin/controls/sGroupBox.h"
#include "skin/controls/sPanel.h"
#include "skin/controls/sScrollBox.h"
#include "skin/engine/sVclUtils.h"
#include "skin/paint/DCUtils.h"
#include "tests/skin/controls/support/skinnedform.h"

using forms::TBorderStyle;
using skin::TsScrollBox;

namespace {

class ScrollBoxTest : public controltest::SkinnedForm {
 protected:
  TsScrollBox* NewBox(forms::TBorderStyle Border = TBorderStyle::bsSingle) {
    auto* b = new TsScrollBox(form);
    b->SetParent(form);
    b->AfterConstruction();
    b->SetBorderStyle(Border);
    b->SetBounds(10, 10, 200, 100);
    // A child far below makes the box scroll.
    auto* tall = new forms::TEdit(form);
    tall->SetParent(b);
    tall->SetBounds(0, 400, 50, 20);
    b->HandleNeeded();
    b->UpdateScrollBars();
    return b;
  }
  win::LRESULT Command(TsScrollBox* B, int Code, win::LPARAM LParam = 0) {
    return win::SendMessageW(B->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(Code), LParam);
  }
  void Wheel(forms::TWinControl* Target, int Notches) {
    win::SendMessageW(Target->Handle(), win::WM_MOUSEWHEEL,
                      win::MAKEWPARAM(0, static_cast<win::WORD>(-Notches * win::WHEEL_DELTA)), 0);
    forms::Application->ProcessMessages();
  }
  int Section(const char16_t* Name) { return manager->GetSkinIndex(Name); }
};

TEST_F(ScrollBoxTest, SkinnedBoxPaintsItsSectionAndAnswersItsDefaultByBorder) {
  Start(true);
  TsScrollBox* b = NewBox();
  ASSERT_NE(b->ListSW, nullptr);
  EXPECT_EQ(Command(b, skin::skcGetDefaultSection), Section(u"PANEL_LOW") + 1);
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(Pixel(b->SkinData()->CacheBmp(), 100, 50), controltest::kPanelLowColor);
  TsScrollBox* flat = NewBox(TBorderStyle::bsNone);
  EXPECT_EQ(Command(flat, skin::skcGetDefaultSection), Section(u"TRANSPARENT") + 1);
  EXPECT_EQ(flat->FrameWidth(), 0);
  EXPECT_EQ(b->FrameWidth(), b->ListSW->cxLeftEdge);
  manager->SetActive(false);
  forms::Application->ProcessMessages();
  EXPECT_EQ(b->ListSW, nullptr);
}

// A paint copies the box's picture once: the erase its BeginPaint sends leaves it to the paint. A paint into a DC
// given paints that DC as well as the window its erase paints.
TEST_F(ScrollBoxTest, APaintCopiesThePictureOnce) {
  Start(true);
  TsScrollBox* b = NewBox();
  auto* child = new controltest::CountedChild(form);
  child->SetParent(b);
  child->SetBounds(150, 5, 20, 20);
  forms::Application->ProcessMessages();
  forms::TBitmap* given = FilledBitmap(b->Width(), b->Height(), 0xFF00FF);
  struct Case {
    const char* name;
    win::HDC dc;
    int copies;
  };
  for (const Case& c : {Case{"own DC", nullptr, 1}, Case{"a DC given", given->Canvas()->Handle(), 2}}) {
    SCOPED_TRACE(c.name);
    win::RedrawWindow(b->Handle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE);
    child->paints = 0;
    win::SendMessageW(b->Handle(), win::WM_PAINT, reinterpret_cast<win::WPARAM>(c.dc), 0);
    EXPECT_EQ(child->paints, c.copies);
    EXPECT_EQ(controltest::ClientPixel(b->Handle(), 60, 50), controltest::Rgb(controltest::kPanelLowColor));
  }
  EXPECT_EQ(Pixel(given, 60, 50), controltest::kPanelLowColor);
  given->Free();
}

TEST_F(ScrollBoxTest, ChildBackgroundIsTheCacheOffsetByTheFrame) {
  Start(true);
  TsScrollBox* b = NewBox();
  ASSERT_NE(b->ListSW, nullptr);
  skin::TacBackgroundQuery q;
  q.R = {0, 0, 20, 20};
  Command(b, skin::skcGetBackground, reinterpret_cast<win::LPARAM>(&q));
  ASSERT_EQ(q.AnswerType, 2);
  EXPECT_EQ(q.Bmp, b->SkinData()->CacheBmp());
  EXPECT_EQ(q.X, b->ListSW->cxLeftEdge);
  EXPECT_EQ(q.Y, b->ListSW->cyTopEdge);
}

TEST_F(ScrollBoxTest, ACustomColourIsTheSkinsReadingOfTheColourInsideTheBorder) {
  Start(true);
  TsScrollBox* b = NewBox();
  const forms::TColor skinFace = forms::ColorToRGB(skin::ResolveSkinColor(forms::clBtnFace, manager));
  ASSERT_NE(skinFace, forms::ColorToRGB(forms::clBtnFace)) << "the skin gives the system colour its own value";
  b->SetColor(forms::clBtnFace);
  b->SkinData()->SetCustomColor(true);
  forms::TBitmap* bmp = FilledBitmap(b->Width(), b->Height(), 0x00FF00);
  b->Paint(bmp->Canvas()->Handle(), true);
  EXPECT_EQ(Pixel(bmp, 20, 20), skinFace);
  EXPECT_EQ(b->SkinData()->CacheBmp(), nullptr) << "the cache made for the border goes";
  delete bmp;
}

TEST_F(ScrollBoxTest, AutoMouseWheelScrollsByWheelDeltaAfterTheFocusedChild) {
  Start(false);
  TsScrollBox* b = NewBox();
  forms::TControlScrollBar* vb = b->VertScrollBar();
  ASSERT_TRUE(vb->IsScrollBarVisible());
  vb->SetIncrement(10);
  b->SetAutoMouseWheel(true);
  b->SetWheelDelta(240);
  int before = 0, after = 0;
  b->OnBeforeScroll = [&](rtl::TObject*) { ++before; };
  b->OnAfterScroll = [&](rtl::TObject*) { ++after; };
  Wheel(b, 1);
  EXPECT_EQ(vb->Position(), 20);
  EXPECT_GE(before, 1);
  EXPECT_GE(after, 1);
  // A focused child that takes the wheel keeps it from the box.
  auto* edit = new forms::TEdit(form);
  edit->SetParent(b);
  edit->SetBounds(5, 5, 80, 20);  // in view: focusing it scrolls nothing
  int seen = 0;
  edit->OnMouseWheel = [&](rtl::TObject*, forms::TShiftState, int, forms::TPoint, bool& handled) {
    ++seen;
    handled = true;
  };
  edit->SetFocus();
  forms::Application->ProcessMessages();
  Wheel(b, 1);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(vb->Position(), 20);
  // A child that leaves it: the box scrolls.
  edit->OnMouseWheel = nullptr;
  Wheel(b, 1);
  EXPECT_EQ(vb->Position(), 40);
}

TEST_F(ScrollBoxTest, TrackedScrollIsAnnouncedAndTheTrackDistanceKept) {
  Start(true);
  TsScrollBox* b = NewBox();
  forms::TControlScrollBar* vb = b->VertScrollBar();
  vb->SetTracking(true);
  int before = 0, after = 0;
  b->OnBeforeScroll = [&](rtl::TObject*) { ++before; };
  b->OnAfterScroll = [&](rtl::TObject*) { ++after; };
  vb->SetIncrement(30);
  skin::SendScrollMessage(b->Handle(), win::WM_VSCROLL, win::SB_LINEDOWN, 0);
  EXPECT_EQ(vb->Position(), 30);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  // Painting is back on after the scroll: a repaint reaches the screen image of the box.
  ASSERT_TRUE(b->PrepareCache());
  EXPECT_EQ(Pixel(b->SkinData()->CacheBmp(), 100, 50), controltest::kPanelLowColor);
}

// A child scrolled out of view keeps no cached face, and shows the same pixels once scrolled back.
TEST_F(ScrollBoxTest, AChildScrolledOutOfViewDropsItsCacheAndPaintsTheSameWhenBack) {
  Start(true);
  TsScrollBox* b = NewBox();
  auto* panel = new skin::TsPanel(form);
  panel->SetParent(b);
  panel->AfterConstruction();
  panel->SetBounds(0, 0, 150, 40);
  panel->SetCaption(u"Tile");
  forms::Application->ProcessMessages();
  win::RedrawWindow(b->Handle(), nullptr, nullptr, win::RDW_UPDATENOW | win::RDW_ALLCHILDREN | win::RDW_INVALIDATE);
  const auto face = [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < panel->Height(); y += 3)
      for (int x = 0; x < panel->Width(); x += 3) pixels.push_back(controltest::ClientPixel(panel->Handle(), x, y));
    return pixels;
  };
  const std::vector<std::uint32_t> before = face();
  forms::TBitmap* cache = panel->SkinData()->CacheBmp();
  ASSERT_TRUE(cache && !cache->Empty());
  forms::TControlScrollBar* vb = b->VertScrollBar();
  vb->SetIncrement(200);
  skin::SendScrollMessage(b->Handle(), win::WM_VSCROLL, win::SB_LINEDOWN, 0);
  forms::Application->ProcessMessages();
  ASSERT_EQ(vb->Position(), 200);
  EXPECT_TRUE(panel->SkinData()->CacheBmp()->Empty());
  skin::SendScrollMessage(b->Handle(), win::WM_VSCROLL, win::SB_LINEUP, 0);
  forms::Application->ProcessMessages();
  ASSERT_EQ(vb->Position(), 0);
  EXPECT_FALSE(panel->SkinData()->CacheBmp()->Empty());
  EXPECT_EQ(face(), before);
}

// The bars of a box whose look changed are painted over its cache, which they make first. A box that shows no bar
// leaves its cache to its own paint, and so do the bars of a box whose frame was never painted, which have nothing
// on the screen to bring up to date (a window being shown hears of the focus before it is sized).
TEST_F(ScrollBoxTest, BarsRepaintedInPlaceMakeTheCacheOnlyOverAShownFrame) {
  Start(true);
  TsScrollBox* b = NewBox();
  ASSERT_NE(b->ListSW, nullptr);
  ASSERT_TRUE(b->ListSW->sBarVert->fScrollVisible);
  auto made = [&] {
    forms::TBitmap* cache = b->SkinData()->CacheBmp();
    if (cache) win::SetPixel(cache->Canvas()->Handle(), 100, 50, 0x123456);
    b->SkinData()->SetBGChanged(true);
    b->ListSW->PaintScrollBars(b->Handle(), -1, nullptr);
    cache = b->SkinData()->CacheBmp();
    return cache && cache->Width() == b->Width() && Pixel(cache, 100, 50) != 0x123456;
  };
  ASSERT_FALSE(b->ListSW->FramePainted());
  EXPECT_FALSE(made());
  forms::TControl* tall = b->Controls(0);
  for (bool barShown : {true, false}) {
    SCOPED_TRACE(barShown);
    tall->SetTop(barShown ? 400 : 0);
    b->UpdateScrollBars();
    forms::Application->ProcessMessages();
    ASSERT_TRUE(b->ListSW->FramePainted());
    ASSERT_EQ(b->ListSW->sBarVert->fScrollVisible, barShown);
    EXPECT_EQ(made(), barShown);
  }
}

// A skinned box put on a skinned panel that has no picture yet: the panel builds its picture, asking its children to
// paint their outer effects into it, and the box answers without asking back whether the panel waits (which would
// have the panel build its picture again, and again, until the stack ran out). Then the box paints over the panel.
TEST_F(ScrollBoxTest, ABoxPutOnAPanelWithoutAPictureYetPaintsOverIt) {
  Start(true);
  auto* page = new skin::TsPanel(form);
  page->SetParent(form);
  page->AfterConstruction();
  page->SetBounds(0, 0, 300, 200);
  TsScrollBox* b = NewBox();
  b->SetParent(page);
  forms::Application->ProcessMessages();
  win::RedrawWindow(page->Handle(), nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
  EXPECT_EQ(controltest::ClientPixel(b->Handle(), 150, 60), controltest::Rgb(controltest::kPanelLowColor));
  EXPECT_EQ(controltest::ClientPixel(page->Handle(), 250, 150), controltest::Rgb(controltest::kPanelColor));
}

// A print shows the client where the window has it: after the frame, and after the vertical bar where the bar
// stands at the left (the side a right-to-left box may ask for).
TEST_F(ScrollBoxTest, APrintShowsTheClientWhereTheWindowHasIt) {
  Start(true);
  for (const bool left : {false, true}) {
    SCOPED_TRACE(left ? "bar at the left" : "bar at the right");
    TsScrollBox* b = NewBox();
    auto* mark = new forms::TShape(form);  // painted with the client, at its left edge
    mark->SetParent(b);
    mark->SetBounds(0, 0, 20, 80);
    if (left) {
      b->SetBiDiMode(forms::TBiDiMode::bdRightToLeft);
      const auto ex = static_cast<win::DWORD>(win::GetWindowLongW(b->Handle(), win::GWL_EXSTYLE));
      win::SetWindowLongW(b->Handle(), win::GWL_EXSTYLE, static_cast<win::LONG>(ex | win::WS_EX_LEFTSCROLLBAR));
      win::SetWindowPos(b->Handle(), nullptr, 0, 0, 0, 0, win::swpFrameChanged);
    }
    win::RedrawWindow(b->Handle(), nullptr, nullptr,
                      win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    forms::Application->ProcessMessages();
    ASSERT_NE(b->ListSW, nullptr);
    ASSERT_EQ(b->ListSW->fLeftScrollbar, left);
    ASSERT_TRUE(b->ListSW->sBarVert->fScrollVisible);
    win::RECT window{};
    win::GetWindowRect(b->Handle(), &window);
    win::POINT client{0, 0};
    win::ClientToScreen(b->Handle(), &client);
    const int cx = client.x - window.left, y = client.y - window.top + 40;
    forms::TBitmap* printed = FilledBitmap(b->Width(), b->Height(), 0xFF00FF);
    win::SendMessageW(b->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(printed->Canvas()->Handle()),
                      win::PRF_NONCLIENT | win::PRF_CLIENT | win::PRF_ERASEBKGND);
    int differing = 0;
    for (int x = cx; x < cx + 40; ++x)
      differing += controltest::Rgb(Pixel(printed, x, y)) != controltest::WindowPixel(b->Handle(), x, y);
    EXPECT_EQ(differing, 0);
    printed->Free();
  }
}

// A disabled box counts as half visible whenever the DC shows less than all of it: it keeps its cache while the
// background under it stays the same, and shows a change of its parent's image under it on the next paint.
TEST_F(ScrollBoxTest, HalfVisibleBoxRepaintsWhenTheBackgroundUnderItChanges) {
  Start(true);
  auto* parent = new controltest::ImageParent(form);
  parent->SetParent(form);
  parent->SetBounds(0, 0, 300, 150);
  parent->image = FilledBitmap(300, 150, 0x808080);
  auto* b = new TsScrollBox(form);
  b->SetParent(parent);
  b->AfterConstruction();
  b->SetBorderStyle(TBorderStyle::bsNone);
  b->SetBounds(10, 10, 200, 100);
  b->HandleNeeded();
  b->SetEnabled(false);
  auto paint = [&] {
    forms::TBitmap* bmp = FilledBitmap(100, 50, 0xFF00FF);  // a DC showing part of the box
    b->Paint(bmp->Canvas()->Handle(), false);
    const forms::TColor c = Pixel(bmp, 20, 20);
    bmp->Free();
    return c;
  };
  EXPECT_EQ(paint(), 0x808080);
  ASSERT_TRUE(b->SkinData()->HalfVisible);
  win::SetPixel(b->SkinData()->CacheBmp()->Canvas()->Handle(), 20, 20, 0x123456);
  EXPECT_EQ(paint(), 0x123456);  // nothing changed: the cache is what is shown
  const forms::TRect under = b->BoundsRect();
  win::HBRUSH white = win::CreateSolidBrush(0xFFFFFF);
  win::FillRect(parent->image->Canvas()->Handle(), &under, white);
  win::DeleteObject(white);
  EXPECT_EQ(paint(), 0xFFFFFF);
  delete b;
  parent->image->Free();
}

}  // namespace

namespace {

// A skin may lack the sections of containers (here PANEL_LOW and GROUPBOX): a container of such a section paints
// in the standard look, and a skinned child on it paints at once: it does not wait for a picture its parent never
// builds.
TEST_F(ScrollBoxTest, AChildPaintsAtOnceOnAContainerOfASectionTheSkinLacks) {
  testskin::Skin s = testskin::StandardSkin();
  s.options = controltest::detail::Replace(s.options, "[PANEL_LOW]\r\nPARENTCLASS=PANEL\r\n", "");
  StartWith(s);
  ASSERT_LT(Section(u"GROUPBOX"), 0);
  auto* box = new TsScrollBox(form);
  box->SetParent(form);
  box->AfterConstruction();
  box->SetBounds(10, 10, 100, 60);
  auto* panel = new skin::TsPanel(form);
  panel->SetParent(form);
  panel->SetBevelOuter(forms::TPanelBevel::bvLowered);
  panel->SetBounds(120, 10, 100, 60);
  auto* group = new skin::TsGroupBox(form);
  group->SetParent(form);
  group->SetBounds(10, 80, 100, 60);
  for (forms::TWinControl* parent : std::initializer_list<forms::TWinControl*>{box, panel, group}) {
    SCOPED_TRACE(rtl::StringToUtf8(parent->ClassName()));
    auto* edit = new skin::TsEdit(form);
    edit->SetParent(parent);
    edit->SetBounds(8, 24, 60, 21);
    forms::Application->ProcessMessages();
    EXPECT_FALSE(skin::ControlIsSkinned(parent));
    EXPECT_TRUE(edit->SkinData()->Skinned());
    EXPECT_EQ(controltest::ClientPixel(edit->Handle(), 30, 10), 0xFFFFFFu) << "the skin's edit colour";
    EXPECT_EQ(controltest::ClientPixel(parent->Handle(), 85, 50),
              controltest::Rgb(win::GetSysColor(win::COLOR_BTNFACE)));
  }
}

// A box of a section the skin lacks, on a skinned panel whose picture could not be built: a skinned child asking the
// box whether to wait is told to, the box waiting with the panel. Once the panel is painted and tells the box, the box
// waits no longer and the child paints.
TEST_F(ScrollBoxTest, AChildOnABoxOfASectionTheSkinLacksPaintsOnceThePanelUnderItIsPainted) {
  testskin::Skin s = testskin::StandardSkin();
  s.options = controltest::detail::Replace(s.options, "[PANEL_LOW]\r\nPARENTCLASS=PANEL\r\n", "");
  StartWith(s);
  auto* page = new skin::TsPanel(form);
  page->SetParent(form);
  page->SetBounds(0, 0, 300, 200);
  auto* box = new TsScrollBox(form);
  box->SetParent(page);
  box->AfterConstruction();
  box->SetBounds(10, 10, 200, 100);
  auto* edit = new skin::TsEdit(form);
  edit->SetParent(box);
  edit->SetBounds(8, 24, 60, 21);
  forms::Application->ProcessMessages();
  ASSERT_TRUE(skin::ControlIsSkinned(page));
  ASSERT_FALSE(skin::ControlIsSkinned(box));
  ASSERT_EQ(controltest::ClientPixel(edit->Handle(), 30, 10), 0xFFFFFFu);
  page->SkinData()->SetUpdating(true);  // as when the panel's picture could not be built
  win::HDC dc = win::GetDC(edit->Handle());
  const win::RECT all{0, 0, edit->ClientWidth(), edit->ClientHeight()};
  win::HBRUSH pink = win::CreateSolidBrush(0xFF00FF);
  win::FillRect(dc, &all, pink);
  win::DeleteObject(pink);
  win::ReleaseDC(edit->Handle(), dc);
  win::RedrawWindow(edit->Handle(), nullptr, nullptr,
                    win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
  ASSERT_EQ(controltest::ClientPixel(edit->Handle(), 30, 10), 0xFF00FFu) << "the child did not wait";
  // The panel's own parent tells it that it is painted: the panel paints and tells its children.
  win::SendMessageW(page->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcParentUpdated), 0);
  forms::Application->ProcessMessages();
  EXPECT_EQ(controltest::ClientPixel(edit->Handle(), 30, 10), 0xFFFFFFu) << "the child still waits";
}

// A panel made after its window was scaled to a denser desktop, and put in a box of that window, paints at the box's
// density, and its own skinned panel with it, as the controls scaled with the window do.
TEST_F(ScrollBoxTest, APanelPutInTheBoxOfAScaledWindowPaintsAtItsDensity) {
  Start(true);
  TsScrollBox* box = NewBox();
  manager->UpdateScale(box, 96, 192);  // as the manager scales the window of a denser desktop
  ASSERT_EQ(box->SkinData()->CurrentPPI(), 192);
  auto* tile = new skin::TsPanel(form);
  tile->SetBounds(0, 0, 100, 30);
  auto* caption = new skin::TsPanel(form);
  caption->SetParent(tile);
  caption->SetBounds(0, 0, 100, 12);
  tile->SetParent(box);
  EXPECT_EQ(tile->Width(), 200);
  EXPECT_EQ(caption->Height(), 24);
  EXPECT_EQ(tile->SkinData()->CurrentPPI(), 192);
  EXPECT_EQ(caption->SkinData()->CurrentPPI(), 192);
}

}  // namespace
