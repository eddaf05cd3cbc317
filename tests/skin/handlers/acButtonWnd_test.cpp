// The push-button handlers with the generated test skin: the section state painted for normal, hot, pressed,
// default and disabled buttons, the tint of a dialog's OK, Cancel and No buttons, the caption and image places of
// a class-library button, and the messages the handler leaves to the window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/buttons.h"
#include "platform/forms/containers.h"
#include "platform/forms/imglist.h"
#include "platform/win/dialog.h"
#include "skin/handlers/acButtonWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

// A button section with three distinct state colours (grey values read the same as TColor and as 0xRRGGBB).
constexpr std::uint32_t kNormal = 0xA0A0A0, kHot = 0xFFFFFF, kPressed = 0x606060;
const std::string kButtonSection = "[TESTBUTTON]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + std::to_string(kNormal) +
                                   "\r\nHOTCOLOR=" + std::to_string(kHot) + "\r\nCOLOR2=" + std::to_string(kPressed) +
                                   "\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=0\r\nFONTCOLOR2=0\r\n";

using handlertest::CachePixel;
using handlertest::Rgb;
using controltest::WindowPixel;

class ButtonWndTest : public handlertest::HandlerForm {
 protected:
  // A raw push button of the form, without text so that the centre shows the section colour.
  win::HWND MakeButton(int Id, win::DWORD Type = win::BS_PUSHBUTTON, const char16_t* Text = u"", int X = 10,
                       int Y = 10) {
    win::HWND h =
        win::CreateWindowExW(0, u"Button", Text, win::WS_CHILD | win::WS_VISIBLE | Type, X, Y, 80, 26, form->Handle(),
                             reinterpret_cast<win::HMENU>(static_cast<std::intptr_t>(Id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  template <class T>
  T* Attach(win::HWND h, forms::TControl* Control = nullptr) {
    TacSkinParams p;
    p.Control = Control;
    p.SkinSection = u"TESTBUTTON";
    T* r = NewWndHandler<T>(h, nullptr, manager, p, true);
    handlers.push_back(r);
    return r;
  }
  TacBtnWnd* RawButton(int Id, win::DWORD Type = win::BS_PUSHBUTTON, int X = 10, int Y = 10) {
    return Attach<TacBtnWnd>(MakeButton(Id, Type, u"", X, Y));
  }
  void Paint(TacMainWnd* h) {
    win::RedrawWindow(h->CtrlHandle, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
    Pump();
  }
};

TEST_F(ButtonWndTest, SectionStateFollowsTheButtonState) {
  Start(true, kButtonSection);
  TacBtnWnd* b = RawButton(100);
  TacBtnWnd* def = RawButton(101, win::BS_DEFPUSHBUTTON, 10, 50);
  EXPECT_EQ(b->SkinData->SkinSection(), u"TESTBUTTON");
  {
    TacSkinParams p;  // no section given: the handler takes "BUTTON"
    TacBtnWnd* plain = NewWndHandler<TacBtnWnd>(MakeButton(102, win::BS_PUSHBUTTON, u"", 10, 90), nullptr, manager, p);
    EXPECT_EQ(plain->SkinData->SkinSection(), u"BUTTON");
    FreeWndHandler(plain);
  }
  EXPECT_EQ(b->SkinData->COC, COC_TacBtnWnd);
  EXPECT_EQ(b->ID, 100u);
  Paint(b);
  EXPECT_EQ(b->CurrentState(), 0);
  EXPECT_EQ(CachePixel(b, 40, 13), kNormal);
  EXPECT_EQ(WindowPixel(b->CtrlHandle, 40, 13), kNormal);

  // A raw default button asks for state 3; with three states in the section it paints the hot one.
  Paint(def);
  EXPECT_EQ(def->CurrentState(), 3);
  EXPECT_EQ(CachePixel(def, 40, 13), kHot);

  win::SendMessageW(b->CtrlHandle, win::BM_SETSTATE, 1, 0);
  Pump();
  EXPECT_EQ(b->CurrentState(), 2);
  EXPECT_EQ(CachePixel(b, 40, 13), kPressed);
  EXPECT_EQ(WindowPixel(b->CtrlHandle, 40, 13), kPressed);
  win::SendMessageW(b->CtrlHandle, win::BM_SETSTATE, 0, 0);
  Pump();
  EXPECT_EQ(WindowPixel(b->CtrlHandle, 40, 13), kNormal);

  // The focused button is hot.
  win::SetFocus(b->CtrlHandle);
  Pump();
  EXPECT_TRUE(b->SkinData->FFocused);
  EXPECT_EQ(b->CurrentState(), 1);
  EXPECT_EQ(WindowPixel(b->CtrlHandle, 40, 13), kHot);
}

TEST_F(ButtonWndTest, MouseEnteringAndLeavingTurnsTheButtonHotAndBack) {
  Start(true, kButtonSection);
  TacBtnWnd* b = RawButton(100);
  Paint(b);
  win::RECT r{};
  win::GetWindowRect(b->CtrlHandle, &r);
  auto moveTo = [&](int X, int Y) {
    display::Event e;
    e.kind = display::EventKind::MouseMove;
    e.x = X;
    e.y = Y;
    display::Headless().Inject(e);
    Pump();
  };
  auto command = [&](int Code) {
    win::SendMessageW(b->CtrlHandle, SM_ALPHACMD, static_cast<win::WPARAM>(Code) << 16, 0);
  };
  // Entering: the window becomes the manager's active control and the hot state is shown.
  moveTo(r.left + 40, r.top + 13);
  EXPECT_EQ(DefaultManager()->ActiveControl(), b->CtrlHandle);
  command(skcMouseEnter);
  EXPECT_TRUE(b->SkinData->FMouseAbove);
  RunFor(1000);
  EXPECT_EQ(b->CurrentState(), 1);
  EXPECT_EQ(WindowPixel(b->CtrlHandle, 40, 13), kHot);
  // Leaving: back to normal once another window is under the mouse.
  moveTo(r.left + 200, r.top + 150);
  DefaultManager()->SetActiveControl(nullptr);
  command(skcMouseLeave);
  EXPECT_FALSE(b->SkinData->FMouseAbove);
  RunFor(1000);
  EXPECT_EQ(WindowPixel(b->CtrlHandle, 40, 13), kNormal);
  // Entering is ignored while the cursor is outside the window.
  DefaultManager()->SetActiveControl(b->CtrlHandle);
  command(skcMouseEnter);
  EXPECT_FALSE(b->SkinData->FMouseAbove);
}

TEST_F(ButtonWndTest, DisabledButtonIsFadedTowardItsParent) {
  Start(true, kButtonSection);
  TacBtnWnd* b = RawButton(100);
  win::SetFocus(b->CtrlHandle);
  win::EnableWindow(b->CtrlHandle, win::FALSE);
  Pump();
  Paint(b);
  EXPECT_EQ(b->CurrentState(), 0);
  TacBackgroundQuery q;
  QueryWindowBackground(q, form->Handle(), false);
  const std::uint32_t bg = Rgb(q.Color), p = CachePixel(b, 40, 13);
  ASSERT_NE(bg, kNormal);
  // The library's disabled blend keeps 100 of 255 of the face and takes the rest from the background.
  for (int shift : {0, 8, 16}) {
    const int face = (kNormal >> shift) & 0xFF, back = (bg >> shift) & 0xFF, got = (p >> shift) & 0xFF;
    EXPECT_NEAR(got, (face * 100 + back * 155) / 255, 2) << shift;
  }
}

TEST_F(ButtonWndTest, DialogButtonsTakeTheTintOfTheirRole) {
  Start(true, kButtonSection);
  manager->ButtonsOptions()->SetModalButtonsColoring(
      TacModalButtonsColoring{TacModalButtonsColoringItem::bcBackground, TacModalButtonsColoringItem::bcText});
  struct Case {
    std::vector<int> siblings;
    int id;
    TColor back, text;
  };
  const TColor none = forms::clNone;
  const Case cases[] = {
      {{2}, 1, static_cast<TColor>(0xFFE1FFD2), static_cast<TColor>(0xFF28851A)},     // OK
      {{1}, 2, static_cast<TColor>(0xFFD5D5FF), static_cast<TColor>(0xFF0000B4)},     // Cancel beside OK
      {{1, 7}, 2, static_cast<TColor>(0xFFFFEDC9), static_cast<TColor>(0xFFAE7400)},  // Cancel beside OK and No
      {{1, 2}, 7, static_cast<TColor>(0xFFD5D5FF), static_cast<TColor>(0xFF0000B4)},  // No
      {{}, 2, none, none},                                                            // Cancel alone
      {{1}, 9, none, none},                                                           // no role
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    forms::TForm* page = new forms::TForm(forms::Application);
    page->SetBounds(0, 0, 300, 200);
    page->Show();
    forms::TForm* saved = form;
    form = page;
    int y = 40;
    for (int id : c.siblings) MakeButton(id, win::BS_PUSHBUTTON, u"", 10, y += 30);
    TacBtnWnd* b = RawButton(c.id);
    form = saved;
    const TacModalButtonColors got = b->GetModalButtonColors();
    EXPECT_EQ(got.Background, c.back);
    EXPECT_EQ(got.Text, c.text);
    handlers.pop_back();
    FreeWndHandler(b);
    delete page;
  }
  // Without bcBackground and bcText nothing is tinted.
  manager->ButtonsOptions()->SetModalButtonsColoring(TacModalButtonsColoring{});
  MakeButton(2, win::BS_PUSHBUTTON, u"", 10, 60);
  EXPECT_EQ(RawButton(1)->GetModalButtonColors().Background, forms::clNone);
}

// Class-library buttons take the tint by their modal result as a raw dialog's do by identifier: OK and Yes are
// always tinted, Cancel only beside an OK or Yes button, and in the "No" variant beside a No button.
TEST_F(ButtonWndTest, ClassLibraryButtonsTakeTheTintOfTheirModalResult) {
  Start(true, kButtonSection);
  manager->ButtonsOptions()->SetModalButtonsColoring(
      TacModalButtonsColoring{TacModalButtonsColoringItem::bcBackground});
  const TColor green = static_cast<TColor>(0xFFE1FFD2), red = static_cast<TColor>(0xFFD5D5FF),
               blue = static_cast<TColor>(0xFFFFEDC9), none = forms::clNone;
  struct Case {
    std::vector<forms::TModalResult> siblings;
    forms::TModalResult result;
    TColor back;
  };
  const Case cases[] = {
      {{forms::mrCancel}, forms::mrOk, green},              // OK beside Cancel
      {{}, forms::mrOk, green},                             // OK alone
      {{forms::mrNo}, forms::mrYes, green},                 // Yes beside No
      {{forms::mrOk}, forms::mrCancel, red},                // Cancel beside OK
      {{forms::mrOk, forms::mrNo}, forms::mrCancel, blue},  // Cancel beside OK and No
      {{}, forms::mrCancel, none},                          // Cancel alone
      {{forms::mrOk}, forms::mrNone, none},                 // no role
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    auto* page = new forms::TPanel(form);
    page->SetParent(form);
    page->SetBounds(0, 0, 300, 200);
    int y = 0;
    for (forms::TModalResult r : c.siblings) {
      auto* b = new forms::TButton(page);
      b->SetParent(page);
      b->SetBounds(10, y += 30, 80, 26);
      b->SetModalResult(r);
    }
    auto* btn = new forms::TButton(page);
    btn->SetParent(page);
    btn->SetBounds(100, 10, 80, 26);
    btn->SetModalResult(c.result);
    btn->HandleNeeded();
    TacButtonWnd* h = Attach<TacButtonWnd>(btn->Handle(), btn);
    EXPECT_EQ(h->GetModalButtonColors().Background, c.back);
    handlers.pop_back();
    FreeWndHandler(h);
    delete page;
  }
}

TEST_F(ButtonWndTest, TintedOkButtonIsPaintedInItsTone) {
  Start(true, kButtonSection);
  manager->ButtonsOptions()->SetModalButtonsColoring(
      TacModalButtonsColoring{TacModalButtonsColoringItem::bcBackground});
  MakeButton(2, win::BS_PUSHBUTTON, u"", 10, 60);
  TacBtnWnd* ok = RawButton(1);
  Paint(ok);
  const std::uint32_t p = CachePixel(ok, 40, 13);
  EXPECT_NE(p, kNormal);
  EXPECT_GT((p >> 8) & 0xFF, (p >> 16) & 0xFF);  // green above red
  EXPECT_GT((p >> 8) & 0xFF, p & 0xFF);          // and above blue
}

TEST_F(ButtonWndTest, CaptionWidthAndFocusFrame) {
  Start(true, kButtonSection);
  TacBtnWnd* empty = RawButton(100);
  Paint(empty);
  EXPECT_EQ(empty->MaxCaptionWidth(), 0);
  win::HWND h = MakeButton(101, win::BS_PUSHBUTTON, u"Apply", 10, 50);
  TacBtnWnd* b = Attach<TacBtnWnd>(h);
  Paint(b);
  EXPECT_EQ(b->MaxCaptionWidth(), 81);
  const TRect r = b->CaptionRect();
  EXPECT_GT(r.right - r.left, 3);
  EXPECT_EQ(r.left + r.right, 80 + 1);  // centred: dx - 1 and W - dx + 2
  // The focused captioned button gets a dotted frame around its caption; the empty one none.
  win::SetFocus(h);
  Pump();
  Paint(b);
  const TRect f{r.left - 2, std::max(3, r.top - 1), r.right + 2, std::min(26 - 3, r.bottom + 1)};
  int dark = 0;
  for (int x = f.left; x < f.right; ++x)
    if (CachePixel(b, x, f.top) == 0) ++dark;
  EXPECT_GT(dark, (f.right - f.left) / 3);
  win::SetFocus(empty->CtrlHandle);
  Pump();
  Paint(empty);
  for (int x = 10; x < 70; ++x) ASSERT_EQ(CachePixel(empty, x, 5), kHot) << x;
}

TEST_F(ButtonWndTest, ClassLibraryButtonPlacesItsImageAboveTheCaption) {
  Start(true, kButtonSection);
  auto* images = new forms::TImageList(form);
  images->SetWidth(16);
  images->SetHeight(16);
  std::unique_ptr<forms::TBitmap> img(NewBitmap32(16, 16));
  FillRectWithColor(img->Canvas()->Handle(), TRect{0, 0, 16, 16}, 0x0000FF);
  images->Add(img.get(), nullptr);
  auto* btn = new forms::TButton(form);
  btn->SetParent(form);
  btn->SetBounds(10, 10, 100, 60);
  btn->SetCaption(u"Open");
  btn->SetImages(images);
  btn->SetImageIndex(0);
  btn->SetImageAlignment(forms::TImageAlignment::iaTop);
  btn->SetImageMargins(forms::TImageMargins{0, 4, 0, 0});
  btn->SetModalResult(forms::mrCancel);
  btn->HandleNeeded();
  TacButtonWnd* h = Attach<TacButtonWnd>(btn->Handle(), btn);
  EXPECT_EQ(h->Btn, btn);
  EXPECT_EQ(h->ID, 7u);
  ASSERT_TRUE(h->HasImage());
  const TRect ir = h->ImageRect();
  EXPECT_EQ(ir.top, 4 + 3);
  EXPECT_EQ(ir.left, (100 - 16) / 2);
  const TRect cr = h->CaptionRect();
  EXPECT_GE(cr.top, ir.bottom);
  Paint(h);
  EXPECT_EQ(CachePixel(h, ir.left + 8, ir.top + 8), 0xFF0000u);
}

// A character image takes the section's font colour for the state, not the text tint a Cancel button's caption
// has beside an OK button.
TEST_F(ButtonWndTest, CharacterImageTakesTheSectionFontColourUnderATextTint) {
  Start(true, kButtonSection);
  manager->ButtonsOptions()->SetModalButtonsColoring(TacModalButtonsColoring{TacModalButtonsColoringItem::bcText});
  auto* chars = new TsCharImageList(form);
  chars->AfterConstruction();
  chars->SetWidth(16);
  chars->SetHeight(16);
  TacCharItemData item;
  item.Char = 0x2588;  // a full block, in no colour of its own
  item.FontName = u"DejaVu Sans";
  chars->AddItem(item);
  auto* ok = new forms::TButton(form);
  ok->SetParent(form);
  ok->SetBounds(10, 80, 80, 26);
  ok->SetModalResult(forms::mrOk);
  auto* cancel = new forms::TButton(form);
  cancel->SetParent(form);
  cancel->SetBounds(10, 10, 80, 40);
  cancel->SetModalResult(forms::mrCancel);
  cancel->SetImages(chars);
  cancel->SetImageIndex(0);
  cancel->SetImageAlignment(forms::TImageAlignment::iaCenter);
  cancel->HandleNeeded();
  TacButtonWnd* h = Attach<TacButtonWnd>(cancel->Handle(), cancel);
  ASSERT_NE(h->GetModalButtonColors().Text, forms::clNone);
  Paint(h);
  const TRect ir = h->ImageRect();
  EXPECT_EQ(CachePixel(h, (ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2), 0u);
}

TEST_F(ButtonWndTest, BitmapButtonPlacesItsGlyphBesideTheCaptionAndShowsDefaultWhileNothingElseIsFocused) {
  Start(true, kButtonSection);
  auto* btn = new forms::TBitBtn(form);
  btn->SetParent(form);
  btn->SetBounds(10, 10, 120, 40);
  btn->SetCaption(u"Go");
  auto glyph = std::make_unique<forms::TBitmap>();
  glyph->SetPixelFormat(forms::TPixelFormat::pf24bit);
  glyph->SetSize(16, 16);
  FillRectWithColor(glyph->Canvas()->Handle(), TRect{0, 0, 16, 16}, 0x0000FF);
  FillRectWithColor(glyph->Canvas()->Handle(), TRect{0, 15, 16, 16}, 0x00FF00);  // bottom-left: see-through colour
  btn->SetGlyph(glyph.get());
  btn->SetNumGlyphs(1);
  btn->SetDefault(true);
  btn->HandleNeeded();
  TacBitBtnWnd* h = Attach<TacBitBtnWnd>(btn->Handle(), btn);
  Paint(h);
  EXPECT_EQ(h->GlyphSize(), (forms::TSize{16, 16}));
  const TRect g = h->GlyphRect(), c = h->CaptionRect();
  const int w = h->CaptionSize().cx;
  EXPECT_EQ(g.left, (120 - 16 - w - btn->Spacing()) / 2);
  EXPECT_EQ(g.top, (40 - 16) / 2);
  EXPECT_GE(c.left, g.right);
  EXPECT_EQ(CachePixel(h, g.left + 8, g.top + 8), 0xFF0000u);
  EXPECT_EQ(h->MaxCaptionWidth(), 120 - 2 * std::max(0, btn->Margin()) - 16 - btn->Spacing());

  // A default bitmap button shows the default state unless the focused window's style has bit 3.
  win::HWND other = MakeButton(200, win::BS_PUSHBUTTON, u"", 10, 60);
  win::HWND flagged = MakeButton(201, 0x0008, u"", 10, 100);
  win::SetFocus(nullptr);
  EXPECT_EQ(h->CurrentState(), 3);
  win::SetFocus(other);
  EXPECT_EQ(h->CurrentState(), 3);
  win::SetFocus(flagged);
  EXPECT_EQ(h->CurrentState(), 0);
  win::SetFocus(btn->Handle());
  EXPECT_EQ(h->CurrentState(), 1);
}

TEST_F(ButtonWndTest, MovedButtonRebuildsItsFaceWhenItsSectionIsSeeThroughAtAll) {
  Start(true, kButtonSection + "[SEE0]\r\nCOLOR=255\r\n[SEE30]\r\nCOLOR=255\r\nTRANSPARENCY=30\r\n" +
                  "[SEE100]\r\nCOLOR=255\r\nTRANSPARENCY=100\r\n");
  const std::pair<const char16_t*, bool> cases[] = {{u"SEE0", false}, {u"SEE30", true}, {u"SEE100", true}};
  int y = 10;
  for (const auto& [section, rebuilt] : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(section));
    TacBtnWnd* b = RawButton(100 + y, win::BS_PUSHBUTTON, 10, y);
    b->SkinData->SetSkinSection(section);
    Paint(b);
    // A mark in the cache survives only while the face is not built again.
    constexpr std::uint32_t kMark = 0x123456;
    PutPixel32(b->SkinData->FCacheBmp, 40, 13, kMark);
    win::SetWindowPos(b->CtrlHandle, nullptr, 30, y + 5, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    EXPECT_EQ(CachePixel(b, 40, 13) != kMark, rebuilt);
    y += 40;
  }
}

TEST_F(ButtonWndTest, StateChangeOfAnInvisibleButtonIsLeftToTheWindow) {
  Start(true, kButtonSection);
  TacBtnWnd* b = RawButton(100);
  win::ShowWindow(b->CtrlHandle, win::SW_HIDE);
  b->SkinData->SetBGChanged(false);
  win::SendMessageW(b->CtrlHandle, win::BM_SETSTATE, 1, 0);
  EXPECT_TRUE(b->IsPressed());
  EXPECT_FALSE(b->SkinData->BGChanged);
  // Visible, the handler repaints at once.
  win::SendMessageW(b->CtrlHandle, win::BM_SETSTATE, 0, 0);
  win::ShowWindow(b->CtrlHandle, win::SW_SHOW);
  Pump();
  win::SendMessageW(b->CtrlHandle, win::BM_SETSTATE, 1, 0);
  EXPECT_EQ(WindowPixel(b->CtrlHandle, 40, 13), kPressed);
}

}  // namespace

namespace {

// Check boxes and radio buttons with the test skin's check images (16 x 16, three state frames each).
class CheckBoxWndTest : public ButtonWndTest {
 protected:
  void StartWithImages() {
    testskin::Skin s = testskin::StandardSkin();
    testskin::AddCheckImages(s);
    StartWith(s);
  }
  TacCheckBoxWnd* MakeCheck(win::DWORD Type, const char16_t* Text = u"Option", int Y = 10) {
    win::HWND h = win::CreateWindowExW(0, u"Button", Text, win::WS_CHILD | win::WS_VISIBLE | Type, 10, Y, 120, 20,
                                       form->Handle(), nullptr, nullptr, nullptr);
    TacSkinParams p;
    auto* r = NewWndHandler<TacCheckBoxWnd>(h, nullptr, manager, p, true);
    handlers.push_back(r);
    Paint(r);
    return r;
  }
  // Whether a window pixel shows the frame of an image (the glyph painter may round each channel by one).
  static ::testing::AssertionResult Shows(win::HWND h, int X, int Y, int Index, int Frame) {
    const std::uint32_t got = WindowPixel(h, X, Y), want = testskin::CheckImageColor(Index, Frame);
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
        return ::testing::AssertionFailure() << std::hex << got << " is not image " << Index << " frame " << Frame;
    return ::testing::AssertionSuccess();
  }
};

TEST_F(CheckBoxWndTest, GlyphFollowsTheCheckStateAndTheKind) {
  StartWithImages();
  TacCheckBoxWnd* box = MakeCheck(win::BS_3STATE);
  TacCheckBoxWnd* radio = MakeCheck(win::BS_RADIOBUTTON, u"Choice", 40);
  EXPECT_EQ(box->SkinData->SkinSection(), u"CHECKBOX");
  EXPECT_EQ(box->SkinData->COC, COC_TacCheckBoxWnd);
  // Check state, then the image of the box and of the radio button.
  const int table[3][3] = {{0, 0, 3}, {1, 1, 4}, {2, 2, -1}};
  for (const auto& row : table) {
    SCOPED_TRACE(row[0]);
    for (TacCheckBoxWnd* w : {box, radio}) win::SendMessageW(w->CtrlHandle, win::BM_SETCHECK, row[0], 0);
    EXPECT_EQ(box->CheckState(), row[0]);
    EXPECT_TRUE(Shows(box->CtrlHandle, 8, 10, row[1], 0));
    if (row[2] >= 0) {
      EXPECT_TRUE(Shows(radio->CtrlHandle, 8, 10, row[2], 0));
    }
  }
  // Radio buttons have no indeterminate image: that state shows the unchecked one.
  EXPECT_EQ(radio->GlyphIndex(2), radio->GlyphIndex(0));
  EXPECT_NE(radio->GlyphIndex(1), radio->GlyphIndex(0));
}

TEST_F(CheckBoxWndTest, LeftTextPutsTheGlyphAtTheRightEdgeAndTheTextFromTwo) {
  StartWithImages();
  TacCheckBoxWnd* w = MakeCheck(win::BS_CHECKBOX | win::BS_LEFTTEXT);
  EXPECT_EQ(w->GlyphRect(w->GlyphIndex(0)), (TRect{104, 2, 120, 18}));
  EXPECT_TRUE(Shows(w->CtrlHandle, 112, 10, 0, 0));
  const std::uint32_t bg = WindowPixel(w->CtrlHandle, 1, 1);
  int first = -1;
  for (int x = 0; x < 100 && first < 0; ++x)
    for (int y = 0; y < 20; ++y)
      if (WindowPixel(w->CtrlHandle, x, y) != bg) {
        first = x;
        break;
      }
  EXPECT_GE(first, 2);
  EXPECT_LE(first, 4);
}

TEST_F(CheckBoxWndTest, FocusAndTheSpaceBarRepaintAtOnce) {
  StartWithImages();
  TacCheckBoxWnd* w = MakeCheck(win::BS_AUTOCHECKBOX);
  win::SetFocus(w->CtrlHandle);
  Pump();
  EXPECT_EQ(w->GlyphState(), 1);
  EXPECT_TRUE(Shows(w->CtrlHandle, 8, 10, 0, 1));
  // Space down pushes the box: the pressed frame shows without waiting for the queue.
  win::SendMessageW(w->CtrlHandle, win::WM_KEYDOWN, 32, 0);
  EXPECT_TRUE(Shows(w->CtrlHandle, 8, 10, 0, 2));
  win::SendMessageW(w->CtrlHandle, win::WM_KEYUP, 32, 0);
  EXPECT_EQ(w->CheckState(), 1);
  EXPECT_TRUE(Shows(w->CtrlHandle, 8, 10, 1, 1));
}

TEST_F(CheckBoxWndTest, OwnerDrawnBoxIsOnlyValidated) {
  StartWithImages();
  TacCheckBoxWnd* w = MakeCheck(win::BS_OWNERDRAW);
  EXPECT_TRUE(w->OwnerDraw);
  win::HDC dc = win::GetWindowDC(w->CtrlHandle);
  FillRectWithColor(dc, TRect{0, 0, 120, 20}, 0x00FF00);
  win::ReleaseDC(w->CtrlHandle, dc);
  win::InvalidateRect(w->CtrlHandle, nullptr, win::FALSE);
  Pump();
  EXPECT_EQ(WindowPixel(w->CtrlHandle, 8, 10), 0x00FF00u);
  EXPECT_FALSE(win::GetUpdateRect(w->CtrlHandle, nullptr, win::FALSE));
}

}  // namespace
