// A frame with a frame adapter on a skinned form: it paints its background from its section, or exactly its
// parent's background under a see-through section, answers the library commands, gets skinned bars and lets them
// go with the skin, and gives the frame its own window method back.
#include <gtest/gtest.h>

#include "platform/forms/menus.h"
#include "platform/win/host.h"
#include "skin/controls/sPanel.h"
#include "skin/forms/acCtrlAdapter.h"
#include "skin/forms/sFrameAdapter.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sConst.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/forms/support/formfixture.h"

namespace {

using skin::TsFrameAdapter;

constexpr std::uint32_t kSelection = 0x333399;  // the SELECTION section's colour

class FrameAdapterTest : public formtest::FormTest {
 protected:
  void Start(forms::TWinControl* Parent = nullptr) {
    StartSkin(true);
    form = NewForm(forms::TFormBorderStyle::bsSizeable, 400, 300);
    provider = Attach(form);
    // The tests give the frame their own adapter: the form's adapter leaves it alone.
    provider->OnSkinItem = [this](rtl::TObject* Item, bool& CanBeAdded, rtl::String&) { CanBeAdded = Item != frame; };
    frame = new forms::TFrame(form);
    frame->SetParent(Parent ? Parent : form);
    frame->SetBounds(20, 16, 120, 90);
    Pump();
  }
  TsFrameAdapter* Adapt(const std::u16string& Section) {
    auto* a = new TsFrameAdapter(frame);
    a->SkinData()->SetSkinSection(Section);
    a->AfterConstruction();
    frame->Perform(forms::CM_SHOWINGCHANGED, 0, 0);
    Pump();
    return a;
  }
  win::LRESULT Command(int Code) {
    return frame->Perform(skin::SM_ALPHACMD, win::MAKEWPARAM(0, static_cast<win::WORD>(Code)),
                          reinterpret_cast<win::LPARAM>(manager));
  }
  // The frame printed into a bitmap of its size.
  forms::TBitmap* Printed() {
    forms::TBitmap* bmp = skin::NewBitmap32(frame->Width(), frame->Height());
    win::SendMessageW(frame->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()),
                      win::PRF_CLIENT);
    return bmp;
  }
  forms::TForm* form = nullptr;
  forms::TFrame* frame = nullptr;
  skin::TsSkinProvider* provider = nullptr;
};

TEST_F(FrameAdapterTest, OnlyAFrameTakesAnAdapter) {
  Start();
  try {
    new TsFrameAdapter(form);
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), skin::MessageFrameAdapterPlacement);
  }
}

TEST_F(FrameAdapterTest, TheFramePaintsItsSectionAnswersCommandsAndLetsGoWithTheSkin) {
  Start();
  auto* popup = new forms::TPopupMenu(frame);
  auto* item = new forms::TMenuItem(popup);
  item->SetCaption(u"Item");
  popup->Items()->Add(item);
  TsFrameAdapter* a = Adapt(u"SELECTION");
  EXPECT_TRUE(popup->OwnerDraw());  // the frame's popup menus are painted by the skinned menus
  ASSERT_TRUE(a->SkinData()->Skinned());
  EXPECT_EQ(Command(skin::skcIsSkinned), 1);
  EXPECT_EQ(Command(skin::skcGetDefaultSection), manager->GetSkinIndex(u"SELECTION") + 1);
  EXPECT_EQ(Command(skin::skcGetSkinData), reinterpret_cast<win::LRESULT>(a->SkinData()));
  EXPECT_EQ(Command(skin::skcGetBGColor) & 0xFFFFFF, 0x993333);  // a colour value: blue in the low byte

  forms::TBitmap* bmp = Printed();
  for (auto [x, y] : {std::pair{0, 0}, std::pair{60, 45}, std::pair{119, 89}})
    EXPECT_EQ(skin::GetPixel32(bmp, x, y) & 0xFFFFFF, kSelection) << x;
  bmp->Free();
  // On the screen too.
  win::RedrawWindow(frame->Handle(), nullptr, nullptr,
                    win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
  const win::HDC dc = win::GetDC(frame->Handle());
  const win::COLORREF c = win::GetPixel(dc, 60, 45);
  win::ReleaseDC(frame->Handle(), dc);
  EXPECT_EQ(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), kSelection);

  // Skinned bars through a scroll-window handler, gone with the skin.
  ASSERT_TRUE(a->ListSW);
  EXPECT_EQ(skin::GetWndHandler(frame->Handle()), a->ListSW);
  Command(skin::skcSkinRemoved);
  EXPECT_EQ(a->ListSW, nullptr);
  EXPECT_EQ(skin::GetWndHandler(frame->Handle()), nullptr);

  // Freed, the adapter leaves the frame to its own method: nobody answers the library command any more.
  a->Free();
  EXPECT_EQ(Command(skin::skcIsSkinned), 0);
}

TEST_F(FrameAdapterTest, ASeeThroughSectionShowsExactlyTheParentsBackground) {
  StartSkin(true);
  form = NewForm(forms::TFormBorderStyle::bsSizeable, 400, 300);
  Attach(form);
  auto* panel = new skin::TsPanel(form);
  panel->AfterConstruction();
  panel->SetParent(form);
  panel->SetBounds(10, 10, 300, 200);
  frame = new forms::TFrame(form);
  frame->SetParent(panel);
  frame->SetBounds(21, 13, 120, 90);
  Pump();
  Adapt(u"CHECKBOX");
  skin::TacBackgroundQuery q;  // what the panel shows: the panel's place in the answer's bitmap
  q.X = frame->Left();
  q.Y = frame->Top();
  q.R = skin::TRect{0, 0, frame->Width(), frame->Height()};
  skin::QueryControlBackground(q, panel, false);
  ASSERT_EQ(q.AnswerType, 2);
  const int x0 = q.X + frame->Left(), y0 = q.Y + frame->Top();
  ASSERT_NE(skin::GetPixel32(q.Bmp, x0, y0) & 0xFFFFFF, skin::GetPixel32(q.Bmp, x0 + 1, y0) & 0xFFFFFF);
  // With outer effects allowed the frame's image is made over the same background; without, it is a copy.
  for (bool outer : {true, false}) {
    manager->Effects()->SetAllowOuterEffects(outer);
    forms::TBitmap* bmp = Printed();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 7}, std::pair{63, 40}, std::pair{119, 89}})
      EXPECT_EQ(skin::GetPixel32(bmp, x, y) & 0xFFFFFF, skin::GetPixel32(q.Bmp, x0 + x, y0 + y) & 0xFFFFFF)
          << outer << " " << x;
    bmp->Free();
  }
}

// A frame partly covered by its child rebuilds its image on every repaint, as what lies under it may have changed
// unseen; the erase and the paint of one repaint share that rebuild, and the uncovered part shows the image.
TEST_F(FrameAdapterTest, APartlyCoveredFrameRebuildsOncePerRepaint) {
  StartSkin(true, "TITLEHEIGHT=24\r\n", "[HALFTONE]\r\nCOLOR=" + formtest::Bgr(kSelection) + "\r\nTRANSPARENCY=50\r\n");
  form = NewForm(forms::TFormBorderStyle::bsSizeable, 400, 300);
  provider = Attach(form);
  provider->OnSkinItem = [this](rtl::TObject* Item, bool& CanBeAdded, rtl::String&) { CanBeAdded = Item != frame; };
  auto* panel = new skin::TsPanel(form);
  panel->AfterConstruction();
  panel->SetParent(form);
  panel->SetBounds(10, 10, 300, 200);
  frame = new forms::TFrame(form);
  frame->SetParent(panel);
  frame->SetBounds(21, 13, 120, 90);
  auto* cover = new forms::TPanel(form);
  cover->SetParent(frame);
  cover->SetBounds(0, 0, 60, 90);  // the left half
  Pump();
  TsFrameAdapter* a = Adapt(u"HALFTONE");
  // What the frame asks of the panel under it while the frame is repainted.
  auto repaint = [&] {
    win::trace::Clear();
    win::trace::Enable(true);
    win::RedrawWindow(frame->Handle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
    win::trace::Enable(false);
    int asked = 0;
    for (const win::trace::Entry& e : win::trace::Take())
      asked += e.hwnd == panel->Handle() && e.message == skin::SM_ALPHACMD &&
               win::HIWORD(e.wParam) == skin::skcGetBackground;
    return asked;
  };
  repaint();
  ASSERT_TRUE(a->SkinData()->HalfVisible);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(repaint(), 1) << i;
  forms::TBitmap* cache = a->SkinData()->FCacheBmp;
  ASSERT_TRUE(cache);
  const win::HDC dc = win::GetDC(frame->Handle());
  for (auto [x, y] : {std::pair{60, 0}, std::pair{90, 45}, std::pair{119, 89}}) {
    const win::COLORREF c = win::GetPixel(dc, x, y);
    EXPECT_EQ(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), Pixel(cache, x, y)) << x;
  }
  win::ReleaseDC(frame->Handle(), dc);
}

TEST_F(FrameAdapterTest, TheControlAdapterGivesAFrameItsAdapter) {
  Start();
  provider->OnSkinItem = nullptr;  // here the form's adapter is the one that takes the frame
  skin::AdaptFormControls(provider);
  TsFrameAdapter* a = nullptr;
  for (int i = 0; i < frame->ComponentCount() && !a; ++i) a = dynamic_cast<TsFrameAdapter*>(frame->Components(i));
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->SkinData()->Skinned());
  EXPECT_EQ(Command(skin::skcIsSkinned), 1);
}

TEST_F(FrameAdapterTest, AFrameSkinnedAlreadyKeepsItsOwnMethod) {
  Start();
  frame->HandleNeeded();
  auto* own = new skin::TsCommonData(frame, false);  // its window carries skin data already
  own->InitCommonProp();
  auto* a = new TsFrameAdapter(frame);
  a->AfterConstruction();
  EXPECT_EQ(Command(skin::skcIsSkinned), 0);  // the adapter's method is not in front of the frame
  a->Free();
  own->Free();
}

}  // namespace
