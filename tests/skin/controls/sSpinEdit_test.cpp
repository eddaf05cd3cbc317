// The skinned spin edit: its value rules, the steps of its buttons (with the repeat on virtual time), keys, wheel,
// paste and leaving, the button column in its frame, and with the generated test skin the buttons' sections.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/stdctl.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "platform/win/clipboard.h"
#include "platform/win/host.h"
#include "skin/controls/sSpinEdit.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "skin/paint/sStyleSimply.h"
#include "tests/skin/engine/support/managerfixture.h"
#include "tests/skin/engine/support/test_skin.h"

using namespace skin;
using rtl::Int64;

namespace {

std::uint32_t Rgb(TBitmap* b, int x, int y) { return GetPixel32(b, x, y) & 0xFFFFFF; }

std::uint32_t RgbOf(forms::TColor c) {
  const auto v = static_cast<std::uint32_t>(forms::ColorToRGB(c));
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Whether a pixel of R has the colour (each channel within 2: arrows are mixed over their background).
bool HasColour(TBitmap* b, const TRect& R, std::uint32_t rgb) {
  auto near = [](std::uint32_t a, std::uint32_t c) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((c >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  for (int y = R.top; y < R.bottom; ++y)
    for (int x = R.left; x < R.right; ++x)
      if (near(Rgb(b, x, y), rgb)) return true;
  return false;
}

class SpinTest : public managertest::ManagerTest {
 protected:
  void SetUp() override {
    managertest::ManagerTest::SetUp();
    form = new forms::TForm(nullptr);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    win::SetBeepHook([this](win::UINT t) { beeps.push_back(t); });
  }
  void TearDown() override {
    win::SetBeepHook(nullptr);
    delete form;
    managertest::ManagerTest::TearDown();
  }
  // The test skin with an UPDOWNBTN section (and Extra lines after it); Files are added to the skin's folder.
  void LoadSkin(const std::string& Extra = "", const std::vector<testskin::File>& Files = {}) {
    testskin::Skin s = testskin::StandardSkin();
    s.options +=
        "[UPDOWNBTN]\r\nSTATES=3\r\nCOLOR=255\r\nFONTCOLOR=16776960\r\nHOTCOLOR=65280\r\nHOTFONTCOLOR=16711680\r\n" +
        Extra;
    for (const testskin::File& f : Files) s.files.push_back(f);
    manager = NewManagerWith(s);
    ASSERT_TRUE(manager->IsActive());
  }
  TsSpinEdit* NewSpin(Int64 Min = 1, Int64 Max = 9999, int H = 23) {
    auto* e = new TsSpinEdit(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 80, H);
    e->SetMinValue(Min);
    e->SetMaxValue(Max);
    e->AfterConstruction();
    e->HandleNeeded();
    return e;
  }
  // A screen point (as WM_NC* messages carry it) at the centre of a button.
  static win::LPARAM OnButton(TsSpinEdit* e, bool Up) {
    win::RECT wr{};
    win::GetWindowRect(e->Handle(), &wr);
    const TRect r = e->SpinButtonRect(Up);
    return win::MAKELPARAM(static_cast<win::WORD>(wr.left + (r.left + r.right) / 2),
                           static_cast<win::WORD>(wr.top + (r.top + r.bottom) / 2));
  }
  static void Char(TsSpinEdit* e, char16_t c) { win::SendMessageW(e->Handle(), win::WM_CHAR, c, 0); }
  static void Key(TsSpinEdit* e, win::WORD vk) { win::SendMessageW(e->Handle(), win::WM_KEYDOWN, vk, 0); }

  forms::TForm* form = nullptr;
  TsSkinManager* manager = nullptr;
  std::vector<win::UINT> beeps;
};

// ---- Value rules ----------------------------------------------------------------------------------------------------

TEST_F(SpinTest, ValueIsBroughtIntoTheBounds) {
  struct Case {
    Int64 min, max;
    bool allowNegative;
    Int64 set;
    const char16_t* shown;
  } cases[] = {
      {1, 9999, true, 0, u"1"},     {1, 9999, true, 12000, u"9999"},
      {1, 9999, true, 500, u"500"}, {0, 0, true, -70000, u"-70000"},
      {0, 0, false, -5, u"0"},      {5, 0, true, 1000000, u"1000000"},
      {5, 0, true, 2, u"5"},        {-10, 10, true, -11, u"-10"},
      {3, 3, false, -5, u"3"},      {0, 0, true, 9000000000LL, u"9000000000"},  // 64-bit
  };
  for (const Case& c : cases) {
    TsSpinEdit* e = NewSpin(c.min, c.max);
    e->SetAllowNegative(c.allowNegative);
    e->SetValue(c.set);
    EXPECT_EQ(e->Text(), c.shown) << c.min << ".." << c.max << " set " << c.set;
  }
}

TEST_F(SpinTest, TextReadsAsNumberEmptyAsZeroAndOtherwiseAsMinValue) {
  TsSpinEdit* e = NewSpin(7, 100);
  e->SetText(u"");
  EXPECT_EQ(e->Value(), 0);
  e->SetText(u"-42");
  EXPECT_EQ(e->Value(), -42);
  e->SetText(u"abc");
  EXPECT_EQ(e->Value(), 7);
  EXPECT_EQ(e->Text(), u"abc");  // reading never changes the text
  // The up step starts from MinValue then.
  e->UpClick();
  EXPECT_EQ(e->Text(), u"8");
}

TEST_F(SpinTest, StepsByIncrementUnlessReadOnlyOrTheEventsTakeThem) {
  TsSpinEdit* e = NewSpin(1, 9999);
  e->SetIncrement(5);
  e->SetValue(10);
  int changes = 0;
  e->OnChange = [&](rtl::TObject*) { ++changes; };
  e->UpClick();
  EXPECT_EQ(e->Value(), 15);
  e->DownClick();
  e->DownClick();
  EXPECT_EQ(e->Value(), 5);
  EXPECT_EQ(changes, 3);
  e->DownClick();  // limited at MinValue
  EXPECT_EQ(e->Value(), 1);
  // Arrow keys step too.
  Key(e, win::VK_UP);
  EXPECT_EQ(e->Value(), 6);
  Key(e, win::VK_DOWN);
  EXPECT_EQ(e->Value(), 1);
  // Read-only: a beep and no step.
  e->SetReadOnly(true);
  e->UpClick();
  EXPECT_EQ(e->Value(), 1);
  EXPECT_EQ(beeps.size(), 1u);
  e->SetReadOnly(false);
  // The events replace the step.
  int ups = 0;
  e->OnUpClick = [&](rtl::TObject*) { ++ups; };
  e->UpClick();
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(e->Value(), 1);
}

TEST_F(SpinTest, LeavingBringsTheTextIntoRange) {
  TsSpinEdit* e = NewSpin(1, 9999);
  struct Case {
    const char16_t* typed;
    const char16_t* left;
  } cases[] = {{u"12000", u"9999"}, {u"-", u"1"}, {u"+0", u"1"}, {u"0", u"1"}, {u"77", u"77"}};
  for (const Case& c : cases) {
    e->SetText(c.typed);
    e->Perform(forms::CM_EXIT, 0);
    EXPECT_EQ(e->Text(), c.left) << rtl::StringToUtf8(c.typed);
  }
  // Without bounds a lone sign becomes 0.
  TsSpinEdit* f = NewSpin(0, 0);
  f->SetText(u"-");
  f->Perform(forms::CM_EXIT, 0);
  EXPECT_EQ(f->Text(), u"0");
}

// ---- Keys -----------------------------------------------------------------------------------------------------------

TEST_F(SpinTest, TypedKeysAreThoseOfAWholeNumber) {
  struct Case {
    const char16_t* text;
    int selStart, selLength;
    char16_t key;
    const char16_t* after;
    bool beep;
  } cases[] = {
      {u"12", 2, 0, u'3', u"123", false},  {u"12", 2, 0, u'a', u"12", true},  // refused keys are not typed
      {u"12", 2, 0, u',', u"12", true},                                       // no decimal separator in a whole number
      {u"12", 2, 0, u'-', u"-12", false},                                     // a sign goes in front
      {u"12", 1, 0, u'+', u"+12", false},  {u"-12", 3, 0, u'+', u"+12", false},  // replacing the other sign
      {u"+12", 3, 0, u'-', u"-12", false}, {u"-12", 3, 0, u'-', u"-12", true},   // a second sign
      {u"12", 1, 1, u'-', u"12", true},                                          // a selection not at the start
      {u"12", 0, 1, u'-', u"-2", false},
  };
  TsSpinEdit* e = NewSpin(-100, 100);
  for (const Case& c : cases) {
    beeps.clear();
    e->SetText(c.text);
    e->SetSelStart(c.selStart);
    e->SetSelLength(c.selLength);
    Char(e, c.key);
    EXPECT_EQ(e->Text(), c.after) << rtl::StringToUtf8(c.text) << " + " << static_cast<char>(c.key);
    EXPECT_EQ(!beeps.empty(), c.beep) << rtl::StringToUtf8(c.text) << " + " << static_cast<char>(c.key);
  }
  // A minus needs negative values to be possible.
  TsSpinEdit* p = NewSpin(1, 100);
  p->SetText(u"5");
  p->SetSelStart(1);
  Char(p, u'-');
  EXPECT_EQ(p->Text(), u"5");
  TsSpinEdit* n = NewSpin(-5, 5);
  n->SetAllowNegative(false);
  n->SetText(u"5");
  Char(n, u'-');
  EXPECT_EQ(n->Text(), u"5");
  // Without the editor nothing can be typed or deleted.
  TsSpinEdit* r = NewSpin(0, 0);
  r->SetEditorEnabled(false);
  r->SetText(u"5");
  r->SetSelStart(1);
  Char(r, u'6');
  Char(r, 8);
  EXPECT_EQ(r->Text(), u"5");
}

TEST_F(SpinTest, TabAndEnterGoToTheNamedControls) {
  TsSpinEdit* e = NewSpin();
  TsSpinEdit* next = NewSpin();
  TsSpinEdit* prev = NewSpin();
  e->SetNextTabControl(next);
  e->SetPrevTabControl(prev);
  e->SetFocus();
  Key(e, win::VK_TAB);
  EXPECT_TRUE(next->Focused());
  e->SetFocus();
  win::SendMessageW(e->Handle(), win::WM_KEYDOWN, win::VK_RETURN, 0);
  EXPECT_TRUE(next->Focused());
}

// In the spin edit the user works in; over another one the wheel is its parent's.
TEST_F(SpinTest, WheelStepsByIncrementPerNotchWhenFocused) {
  TsSpinEdit* e = NewSpin(1, 9999);
  e->SetIncrement(2);
  e->SetValue(10);
  win::SendMessageW(e->Handle(), win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(e->Value(), 10);
  e->SetFocus();
  win::SendMessageW(e->Handle(), win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(e->Value(), 14);
  win::SendMessageW(e->Handle(), win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, static_cast<win::WORD>(-120)), 0);
  EXPECT_EQ(e->Value(), 12);
  e->SetReadOnly(true);
  win::SendMessageW(e->Handle(), win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(e->Value(), 12);
}

TEST_F(SpinTest, PasteKeepsOnlyWholeNumbers) {
  TsSpinEdit* e = NewSpin(0, 0);
  auto paste = [&](const std::u16string& text) {
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    win::EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    win::HGLOBAL mem = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes);
    std::memcpy(win::GlobalLock(mem), text.c_str(), bytes);
    win::GlobalUnlock(mem);
    win::SetClipboardData(win::CF_UNICODETEXT, mem);
    win::CloseClipboard();
    e->SelectAll();
    win::SendMessageW(e->Handle(), forms::WM_PASTE, 0, 0);
  };
  e->SetText(u"6000000000");
  paste(u"abc");
  EXPECT_EQ(e->Text(), u"6000000000");  // the previous 64-bit value comes back whole
  paste(u"7000000000");
  EXPECT_EQ(e->Text(), u"7000000000");
  e->SetEditorEnabled(false);
  paste(u"5");
  EXPECT_EQ(e->Text(), u"7000000000");
}

// ---- Buttons --------------------------------------------------------------------------------------------------------

TEST_F(SpinTest, ButtonColumnSitsInTheFrameWithARowBetweenOddHalves) {
  TsSpinEdit* e = NewSpin(1, 9999, 23);
  const int w = e->SpinButtonWidth(), b = e->BorderWidth();
  const TRect up = e->SpinButtonRect(true), down = e->SpinButtonRect(false);
  EXPECT_EQ(up.right, 80 - b);
  EXPECT_EQ(up.left, 80 - b - w);
  EXPECT_EQ(up.bottom, 11);
  EXPECT_EQ(down.top, 12);
  EXPECT_EQ(down.bottom, 23 - b);
  // The client area leaves the column out.
  win::RECT cr{};
  win::GetClientRect(e->Handle(), &cr);
  EXPECT_EQ(cr.right, 80 - 2 * b - w);
  // Hit codes of the buttons.
  EXPECT_EQ(win::SendMessageW(e->Handle(), win::WM_NCHITTEST, 0, OnButton(e, true)), win::HTMINBUTTON);
  EXPECT_EQ(win::SendMessageW(e->Handle(), win::WM_NCHITTEST, 0, OnButton(e, false)), win::HTMAXBUTTON);
  // Elsewhere, on the frame too, the spin edit is client area.
  win::RECT wr{};
  win::GetWindowRect(e->Handle(), &wr);
  EXPECT_EQ(win::SendMessageW(e->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(wr.left + 1, wr.top + 5)),
            win::HTCLIENT);
  // Even height: no row between.
  TsSpinEdit* f = NewSpin(1, 9999, 24);
  EXPECT_EQ(f->SpinButtonRect(true).bottom, f->SpinButtonRect(false).top);
  // Without buttons the client area takes the whole inside.
  e->SetShowSpinButtons(false);
  win::GetClientRect(e->Handle(), &cr);
  EXPECT_EQ(cr.right, 80 - 2 * b);
}

TEST_F(SpinTest, HoldingAButtonRepeatsAfter300MsThenEvery80Ms) {
  TsSpinEdit* e = NewSpin(1, 9999);
  e->SetValue(1);
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONDOWN, win::HTMINBUTTON, OnButton(e, true));
  EXPECT_EQ(e->Btn1State(), 2);
  ASSERT_NE(e->RepeatTimer(), nullptr);
  EXPECT_EQ(e->Value(), 1);  // no step on the press
  RunFor(299);
  EXPECT_EQ(e->Value(), 1);
  RunFor(2);
  EXPECT_EQ(e->Value(), 2);
  RunFor(80);
  EXPECT_EQ(e->Value(), 3);
  RunFor(619);  // to 1000 ms: 380, 460, ..., 940
  EXPECT_EQ(e->Value(), 10);
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONUP, win::HTMINBUTTON, OnButton(e, true));
  EXPECT_EQ(e->Value(), 11);  // one more on release
  EXPECT_EQ(e->Btn1State(), 1);
  EXPECT_EQ(e->RepeatTimer(), nullptr);
  // A click on the down button: one step on release; a double click is another press.
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONDOWN, win::HTMAXBUTTON, OnButton(e, false));
  EXPECT_EQ(e->Btn2State(), 2);
  EXPECT_EQ(e->Btn1State(), 0);
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONUP, win::HTMAXBUTTON, OnButton(e, false));
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONDBLCLK, win::HTMAXBUTTON, OnButton(e, false));
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONUP, win::HTMAXBUTTON, OnButton(e, false));
  EXPECT_EQ(e->Value(), 9);
  // Released away from the button: no step, the states go back to normal.
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONDOWN, win::HTMINBUTTON, OnButton(e, true));
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONUP, win::HTCLIENT, win::MAKELPARAM(0, 0));
  EXPECT_EQ(e->Value(), 9);
  EXPECT_EQ(e->Btn1State(), 0);
}

TEST_F(SpinTest, StandardLookDrawsRaisedButtonsOnlyWhenNotFlat) {
  TsSpinEdit* e = NewSpin();
  EXPECT_FALSE(e->SkinData()->Skinned());
  EXPECT_TRUE(e->FlatSpinButtons());
  const TRect up = e->SpinButtonRect(true);
  win::SendMessageW(e->Handle(), win::WM_NCPAINT, 0, 0);
  TBitmap* cache = e->SkinData()->CacheBmp();
  ASSERT_NE(cache, nullptr);
  const std::uint32_t face = RgbOf(forms::clBtnFace), text = RgbOf(forms::clWindowText);
  ASSERT_NE(face, RgbOf(forms::clWindow));
  // Flat: the arrows on the edit's colour, no button faces.
  EXPECT_TRUE(HasColour(cache, up, text));
  EXPECT_FALSE(HasColour(cache, up, face));
  // The column reaches the window's frame (whose own background is the button face).
  win::HDC wdc = win::GetWindowDC(e->Handle());
  const auto onWindow = static_cast<forms::TColor>(win::GetPixel(wdc, up.left + 3, (up.top + up.bottom) / 2));
  win::ReleaseDC(e->Handle(), wdc);
  EXPECT_EQ(RgbOf(onWindow), RgbOf(forms::clWindow));
  e->SetFlatSpinButtons(false);
  win::SendMessageW(e->Handle(), win::WM_NCPAINT, 0, 0);
  EXPECT_TRUE(HasColour(e->SkinData()->CacheBmp(), up, face));
  EXPECT_TRUE(HasColour(e->SkinData()->CacheBmp(), up, text));
  // Pressed flat buttons get a sunken edge.
  e->SetFlatSpinButtons(true);
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONDOWN, win::HTMINBUTTON, OnButton(e, true));
  EXPECT_TRUE(HasColour(e->SkinData()->CacheBmp(), up, RgbOf(forms::clBtnShadow)));
  win::SendMessageW(e->Handle(), win::WM_NCLBUTTONUP, win::HTMINBUTTON, OnButton(e, true));
}

TEST_F(SpinTest, SkinnedButtonsTakeTheirSectionByStateAndFlatness) {
  LoadSkin();
  TsSpinEdit* e = NewSpin();
  e->Loaded();
  ASSERT_TRUE(e->SkinData()->Skinned());
  const int tool = manager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssToolButton)];
  const int updown = manager->SkinCommonInfo.Sections[static_cast<size_t>(TacSection::ssUpDown)];
  EXPECT_EQ(e->BtnSkinIndex(), tool);
  e->SetFlatSpinButtons(false);
  EXPECT_EQ(e->BtnSkinIndex(), updown);
  // UPDOWNBTN: red normal, green hot; the arrow in the state's font colour.
  e->SkinData()->SetBGChanged(true);
  ASSERT_TRUE(e->PrepareCache());
  const TRect up = e->SpinButtonRect(true);
  EXPECT_TRUE(HasColour(e->SkinData()->CacheBmp(), up, 0xFF0000));
  EXPECT_TRUE(HasColour(e->SkinData()->CacheBmp(), up, 0x00FFFF));
  win::SendMessageW(e->Handle(), win::WM_NCMOUSEMOVE, win::HTMINBUTTON, OnButton(e, true));
  EXPECT_EQ(e->Btn1State(), 1);
  EXPECT_TRUE(HasColour(e->SkinData()->CacheBmp(), up, 0x00FF00));
  EXPECT_TRUE(HasColour(e->SkinData()->CacheBmp(), up, 0x0000FF));
  EXPECT_FALSE(HasColour(e->SkinData()->CacheBmp(), e->SpinButtonRect(false), 0x00FF00));
  // Moving into the text area: both buttons normal again.
  win::SendMessageW(e->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(5, 5));
  EXPECT_EQ(e->Btn1State(), 0);
  // The skin goes: the buttons lose their section.
  manager->SetActive(false);
  e->Perform(SM_ALPHACMD, AlphaCmdWParam(skcSkinRemoved), reinterpret_cast<win::LPARAM>(manager));
  EXPECT_EQ(e->BtnSkinIndex(), -1);
}

// Without the focus the skin paints the text where the edit writes it with the focus: the edit's text rectangle,
// clipped to its client area (the inside of the frame and the padding, less the button column).
TEST_F(SpinTest, PaintedTextStandsWhereTheEditWritesIt) {
  LoadSkin();
  struct Case {
    forms::TBiDiMode mode;
    bool buttons;
    int padding;
  } cases[] = {
      {forms::TBiDiMode::bdLeftToRight, true, 0},  {forms::TBiDiMode::bdRightToLeft, true, 0},
      {forms::TBiDiMode::bdRightToLeft, false, 0}, {forms::TBiDiMode::bdLeftToRight, true, 3},
      {forms::TBiDiMode::bdRightToLeft, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "right to left " << (c.mode != forms::TBiDiMode::bdLeftToRight) << ", buttons "
                                    << c.buttons << ", padding " << c.padding);
    // Set up before its window exists, as a form builds it.
    auto* e = new TsSpinEdit(form);
    e->SetBounds(10, 10, 80, 23);
    e->SetBiDiMode(c.mode);
    e->SetShowSpinButtons(c.buttons);
    for (int side = 0; side < 4; ++side) e->Padding()->SetPadding(side, c.padding);
    e->Loaded();
    e->SetParent(form);
    e->HandleNeeded();
    // The client area and the edit's text rectangle, in window coordinates, as the window has them.
    win::RECT wr{}, cr{}, fr{};
    win::GetWindowRect(e->Handle(), &wr);
    win::GetClientRect(e->Handle(), &cr);
    win::POINT o{0, 0};
    win::ClientToScreen(e->Handle(), &o);
    o = {o.x - wr.left, o.y - wr.top};
    e->Perform(forms::EM_GETRECT, 0, reinterpret_cast<win::LPARAM>(&fr));
    const std::array<int, 4> expected{o.x + std::max<int>(fr.left, 0), o.y + std::max<int>(fr.top, 0),
                                      o.x + std::min(fr.right, cr.right), o.y + std::min(fr.bottom, cr.bottom)};
    const TRect t = e->SpinTextRect();
    EXPECT_EQ((std::array<int, 4>{t.left, t.top, t.right, t.bottom}), expected);
    // Left to right: every column from the frame (and the padding) to the buttons, with no gap kept before them.
    if (c.mode == forms::TBiDiMode::bdLeftToRight) {
      EXPECT_EQ(t.left, e->BorderWidth() + c.padding);
      EXPECT_EQ(t.right, e->SpinButtonRect(true).left - c.padding);
    }
    delete e;
  }
}

TEST_F(SpinTest, PrintingMovesTheOriginInsideTheFrameAndPastALeftButtonColumn) {
  LoadSkin();
  TsSpinEdit* e = NewSpin();
  e->Loaded();
  const int b = e->BorderWidth();
  ASSERT_GT(b, 0);
  struct Case {
    forms::TBiDiMode mode;
    bool buttons;
    int dx;
  } cases[] = {
      {forms::TBiDiMode::bdLeftToRight, true, b},
      {forms::TBiDiMode::bdRightToLeft, true, b + e->SpinButtonWidth()},
      {forms::TBiDiMode::bdRightToLeft, false, b},
  };
  for (const Case& c : cases) {
    e->SetBiDiMode(c.mode);
    e->SetShowSpinButtons(c.buttons);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HBITMAP bmp = win::CreateCompatibleBitmap(dc, 80, 23);
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    win::SendMessageW(e->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(dc),
                      win::PRF_CLIENT | win::PRF_NONCLIENT);
    win::POINT org{};
    win::GetWindowOrgEx(dc, &org);
    EXPECT_EQ(org.x, -c.dx) << int(c.mode) << c.buttons;
    EXPECT_EQ(org.y, -b);
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);
  }
}

// The arrows are the skin's images: the up-down section's own glyph, else the scroll buttons' of the same sides,
// in the button's state; a spin edit built in code (never loaded) takes them as well.
TEST_F(SpinTest, ArrowsAreTheSkinsGlyphImagesInTheButtonsState) {
  // 3 frames of 5 x 5, one colour each: normal, hot, pressed.
  const std::uint32_t frames[3] = {0x102030, 0x405060, 0x708090};
  const testskin::File arrow{"ARROW.BMP", testskin::Bmp24(15, 5, [&](int x, int) { return frames[x / 5]; })};
  struct Case {
    const char* name;
    std::string options;
  };
  const Case cases[] = {
      {"up-down glyph", "GLYPHMASK=!ARROW.BMP!3!0!2\r\n"},
      {"scroll button glyphs",
       "[SCROLLBTNTOP]\r\nGLYPHMASK=!ARROW.BMP!3!0!2\r\n[SCROLLBTNBOTTOM]\r\nGLYPHMASK=!ARROW.BMP!3!0!2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadSkin(c.options, {arrow});
    TsSpinEdit* e = NewSpin();
    ASSERT_TRUE(e->SkinData()->Skinned());
    e->SkinData()->SetBGChanged(true);
    ASSERT_TRUE(e->PrepareCache());
    // The centre pixel of a button (within 2 per channel: the glyph is mixed into the cache).
    auto centre = [e](bool Up, std::uint32_t Colour) {
      const TRect r = e->SpinButtonRect(Up);
      const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
      return HasColour(e->SkinData()->CacheBmp(), TRect{x, y, x + 1, y + 1}, Colour);
    };
    EXPECT_TRUE(centre(true, frames[0]));
    EXPECT_TRUE(centre(false, frames[0]));
    win::SendMessageW(e->Handle(), win::WM_NCMOUSEMOVE, win::HTMINBUTTON, OnButton(e, true));
    EXPECT_TRUE(centre(true, frames[1]));
    EXPECT_TRUE(centre(false, frames[0]));
    win::SendMessageW(e->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(5, 5));
    delete e;
  }
}

}  // namespace
