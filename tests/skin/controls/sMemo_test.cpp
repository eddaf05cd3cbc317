// The skinned memo and rich edit: the edit handler kept while a skin is active and let go with it, background and
// text colours that follow the skin's section for the normal and the focused state unless the application set its
// own, the rich edit's default text colour across skin changes, its text limit, printing and scaling.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/stdctl.h"
#include "skin/controls/sMemo.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/checkskin.h"

using forms::TColor;
using skin::TsMemo;
using skin::TsRichEdit;

namespace {

constexpr TColor kEditColor = 0xFFFFFF, kEditFont = 0x000000;
constexpr TColor kFocusColor = 0xE0FFFF, kFocusFont = 0x800000;

class MemoTest : public checktest::CheckForm {
 protected:
  // The test skin whose EDIT section has a second state of its own colours.
  void StartSkinned() {
    testskin::Skin s = testskin::StandardSkin();
    const std::string edit = "[EDIT]\r\n";
    s.options.insert(s.options.find(edit) + edit.size(), "HOTCOLOR=" + std::to_string(kFocusColor) +
                                                             "\r\nHOTFONTCOLOR=" + std::to_string(kFocusFont) + "\r\n");
    const std::u16string dir = TempFolder();
    testskin::WriteFolder(s, rtl::StringToUtf8(dir), "Memo");
    manager = NewManager();
    manager->SetSkinDirectory(dir);
    manager->SetSkinName(u"Memo");
    ASSERT_TRUE(manager->IsActive());
    form = new forms::TForm(forms::Application);
    form->SetBounds(0, 0, 300, 200);
    form->Show();
  }
  void Paint(forms::TWinControl* C) {
    Pump();
    C->Invalidate();
    win::UpdateWindow(C->Handle());
  }
};

TEST_F(MemoTest, WithoutSkinTheMemoIsThePlatformMemo) {
  Start(false);
  auto* m = New<TsMemo>({10, 10, 200, 100});
  m->Lines()->Add(u"Событие 1");
  Paint(m);
  EXPECT_EQ(m->ListSW, nullptr);
  EXPECT_EQ(m->Color(), forms::clWindow);
  EXPECT_EQ(m->Lines()->Strings(0), u"Событие 1");
}

TEST_F(MemoTest, ColoursFollowTheFocusStateUnlessTheApplicationSetsItsOwn) {
  StartSkinned();
  auto* m = New<TsMemo>({10, 10, 200, 100});
  auto* other = New<TsMemo>({10, 110, 200, 190});
  ASSERT_NE(m->ListSW, nullptr);
  Paint(m);
  EXPECT_EQ(m->Color(), kEditColor);
  EXPECT_EQ(m->Font()->Color(), kEditFont);
  m->SetFocus();
  Paint(m);
  EXPECT_EQ(m->Color(), kFocusColor);
  EXPECT_EQ(m->Font()->Color(), kFocusFont);
  other->SetFocus();
  Paint(m);
  EXPECT_EQ(m->Color(), kEditColor);
  EXPECT_EQ(m->Font()->Color(), kEditFont);
  // The application's own colour and font stay through focus changes.
  m->SkinData()->SetCustomColor(true);
  m->SkinData()->SetCustomFont(true);
  m->SetColor(0x123456);
  m->Font()->SetColor(0x654321);
  m->SetFocus();
  Paint(m);
  EXPECT_EQ(m->Color(), 0x123456);
  EXPECT_EQ(m->Font()->Color(), 0x654321);
}

TEST_F(MemoTest, RemovingTheSkinLetsTheHandlerGoAndKeepsTheText) {
  StartSkinned();
  auto* m = New<TsMemo>({10, 10, 200, 100});
  auto* r = New<TsRichEdit>({10, 110, 200, 190});
  m->Lines()->Add(u"Обмен");
  r->Lines()->Add(u"СМС");
  ASSERT_NE(m->ListSW, nullptr);
  ASSERT_NE(r->ListSW, nullptr);
  r->Font()->SetColor(0x0000C0);
  r->DefAttributes()->SetColor(0x00C000);
  manager->SetActive(false);
  Pump();
  EXPECT_EQ(m->ListSW, nullptr);
  EXPECT_EQ(r->ListSW, nullptr);
  EXPECT_EQ(m->Lines()->Strings(0), u"Обмен");
  EXPECT_EQ(r->Lines()->Strings(0), u"СМС");
  EXPECT_EQ(r->DefAttributes()->Color(), r->Font()->Color());
  // The skin back: the handlers return.
  manager->SetActive(true);
  Pump();
  EXPECT_NE(m->ListSW, nullptr);
  EXPECT_NE(r->ListSW, nullptr);
}

TEST_F(MemoTest, RichEditAnswersTheLibraryAndTakesLongTexts) {
  StartSkinned();
  auto* r = New<TsRichEdit>({10, 10, 200, 100});
  EXPECT_EQ(win::SendMessageW(r->Handle(), forms::EM_GETLIMITTEXT, 0, 0), 0x7FFFFFF0);
  EXPECT_EQ(win::SendMessageW(r->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcIsSkinned), 0), 1);
  EXPECT_EQ(win::SendMessageW(r->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(skin::skcGetApplication), 0),
            reinterpret_cast<win::LRESULT>(forms::Application));
  std::uint8_t kind = 0xFF;
  win::SendMessageW(r->Handle(), skin::SM_ALPHACMD, skin::AlphaCmdWParam(35), reinterpret_cast<win::LPARAM>(&kind));
  EXPECT_EQ(kind, 1);  // dkBlended
  // Disabled, the text takes the average of the section's text and background colours.
  r->SetEnabled(false);
  EXPECT_EQ(r->Color(), kEditColor);
  EXPECT_EQ(r->Font()->Color(), 0x808080);
  EXPECT_EQ(r->DefAttributes()->Color(), r->Font()->Color());
}

// A rich edit on a form not shown yet has painted nothing; printed, it builds its look then: the frame it prints is
// the one it shows once the form is on the screen.
TEST_F(MemoTest, RichEditOnAFormNotShownPrintsTheFrameItShows) {
  StartSkinned();
  form->Hide();
  auto* r = New<TsRichEdit>({10, 10, 200, 100});
  r->Lines()->Add(u"WWWWWW 1");
  ASSERT_FALSE(win::IsWindowVisible(r->Handle()));
  const int w = r->Width(), h = r->Height();
  forms::TBitmap* bmp = skin::NewBitmap32(w, h);
  skin::FillRectWithColor(bmp->Canvas()->Handle(), forms::TRect(0, 0, w, h), 0xFF00FF);
  win::SendMessageW(r->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()),
                    win::PRF_CLIENT | win::PRF_NONCLIENT | win::PRF_ERASEBKGND);
  form->Show();
  win::SetFocus(form->Handle());  // the look without focus, as printed
  Paint(r);
  ASSERT_FALSE(r->Focused());
  const win::HDC dc = win::GetWindowDC(r->Handle());
  int frameOff = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x < 2 || y < 2 || x >= w - 2 || y >= h - 2) &&
          skin::SwapRedBlue(Rgb(bmp, x, y)) != (win::GetPixel(dc, x, y) & 0xFFFFFF))
        ++frameOff;
  win::ReleaseDC(r->Handle(), dc);
  EXPECT_EQ(frameOff, 0);
  EXPECT_NE(Rgb(bmp, 0, h / 2), 0xFF00FFu) << "no frame printed";
  delete bmp;
}

// Printing a skinned rich edit gives its frame as on screen, its background, and its text as a formatted range
// from the first line, inside the frame and clear of the scroll bar. (The test skin has no scroll-bar images: the
// handler's bars are not drawn, and the bar's place is only checked to be free of text.)
TEST_F(MemoTest, PrintingASkinnedRichEditDrawsFrameBackgroundTextAndBars) {
  StartSkinned();
  auto* r = New<TsRichEdit>({10, 10, 200, 100});
  r->SetScrollBars(forms::TScrollStyle::ssVertical);
  for (int i = 0; i < 12; ++i) r->Lines()->Add(u"WWWWWW " + rtl::IntToStr(i));
  Paint(r);
  ASSERT_NE(r->ListSW, nullptr);
  const int w = r->Width(), h = r->Height();
  std::vector<win::COLORREF> screen;
  {
    const win::HDC dc = win::GetWindowDC(r->Handle());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) screen.push_back(win::GetPixel(dc, x, y));
    win::ReleaseDC(r->Handle(), dc);
  }
  forms::TBitmap* bmp = skin::NewBitmap32(w, h);
  skin::FillRectWithColor(bmp->Canvas()->Handle(), forms::TRect(0, 0, w, h), 0xFF00FF);
  const win::LRESULT result =
      win::SendMessageW(r->Handle(), win::WM_PRINT, reinterpret_cast<win::WPARAM>(bmp->Canvas()->Handle()),
                        win::PRF_CLIENT | win::PRF_NONCLIENT | win::PRF_ERASEBKGND);
  EXPECT_EQ(result, 2);
  // Pixels are blue, green, red in memory; the screen answers in colour order.
  auto printed = [&](int x, int y) { return skin::SwapRedBlue(Rgb(bmp, x, y)); };
  auto shown = [&](int x, int y) { return screen[static_cast<std::size_t>(y * w + x)]; };
  const int edge = r->ListSW->cxLeftEdge;
  const int bar = skin::GetScrollBarSize(r->ListSW->sBarVert, true);
  ASSERT_GT(bar, 0);
  int frameOff = 0, barOff = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const bool inBar = x >= w - edge - bar && x < w - edge && y >= edge && y < h - edge;
      if (frame && !inBar && printed(x, y) != shown(x, y)) ++frameOff;
      if (inBar && Rgb(bmp, x, y) == kEditFont) ++barOff;
    }
  EXPECT_EQ(frameOff, 0);
  EXPECT_EQ(barOff, 0) << "text drawn under the scroll bar";
  // Text rows from one pixel inside the frame; between the text and the bar, the section's background.
  const int textLeft = edge + 1, textRight = w - edge - bar;
  auto darkIn = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = textLeft; x < textRight; ++x) n += Rgb(bmp, x, y) == kEditFont;
    return n;
  };
  EXPECT_GT(darkIn(edge + 1, edge + 1 + 8), 0);
  EXPECT_EQ(Rgb(bmp, textRight - 2, edge + 4), kEditColor);
  // Nothing is drawn outside the frame's inside: no text over the frame or the bar.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) {
        EXPECT_NE(Rgb(bmp, x, y), 0xFF00FFu) << x << "," << y;
      }
  bmp->Free();
}

// A rich edit's skin data paints at the density the control is laid out for, whoever scaled it; a font of its own
// is scaled once, with the bounds.
TEST_F(MemoTest, RichEditFollowsTheManagersScaleWithItsOwnFont) {
  StartSkinned();
  auto* r = New<TsRichEdit>({10, 10, 200, 100});
  r->SetParentFont(false);
  r->Font()->SetHeight(-16);
  r->ChangeScale(120, 96);
  EXPECT_EQ(r->SkinData()->CurrentPPI(), 120);
  EXPECT_EQ(r->Font()->Height(), -20);
  using MS = skin::TacManagerStateValue;
  for (MS state : {MS::msScaleChanging, MS::msAnimScaling, MS::msFormScaling}) {
    manager->ManagerState.Include(state);
    r->ChangeScale(144, 120);
    manager->ManagerState.Exclude(state);
    EXPECT_EQ(r->SkinData()->CurrentPPI(), 144) << int(state);
    EXPECT_EQ(r->Font()->Height(), -24) << int(state);
    r->ChangeScale(120, 144);
  }
  // A font taken from the parent is not the control's to scale.
  r->SetParentFont(true);
  r->ChangeScale(144, 120);
  EXPECT_EQ(r->SkinData()->CurrentPPI(), 144);
  EXPECT_EQ(r->Font()->Height(), r->Parent()->Font()->Height());
}

// A typed key shows in the memo as soon as it is handled, even while more input waits (input goes before painting,
// and keys can come faster than a skinned memo paints): its window then looks as it does once everything is painted.
TEST_F(MemoTest, TypedTextShowsAtOnceWhileMoreInputWaits) {
  StartSkinned();
  auto* m = New<TsMemo>({10, 10, 200, 100});
  m->SetScrollBars(forms::TScrollStyle::ssVertical);
  m->SetFocus();
  Pump();
  auto image = [&] {
    std::vector<win::COLORREF> v;
    const win::HDC dc = win::GetWindowDC(m->Handle());
    for (int y = 0; y < m->Height(); ++y)
      for (int x = 0; x < m->Width(); ++x) v.push_back(win::GetPixel(dc, x, y));
    win::ReleaseDC(m->Handle(), dc);
    return v;
  };
  struct Key {
    int vk;
    const char16_t* text;
  };
  // Enough lines for the bar to move.
  for (const Key& k : {Key{'W', u"W"}, Key{win::VK_RETURN, u"\r"}, Key{'Q', u"Q"}, Key{win::VK_RETURN, u"\r"},
                       Key{win::VK_RETURN, u"\r"}, Key{win::VK_RETURN, u"\r"}, Key{win::VK_RETURN, u"\r"},
                       Key{win::VK_RETURN, u"\r"}, Key{'Z', u"Z"}, Key{win::VK_BACK, u"\b"}}) {
    SCOPED_TRACE(testing::Message() << "key " << k.vk << " after \"" << rtl::StringToUtf8(m->Text()) << "\"");
    const std::vector<win::COLORREF> before = image();
    display::Event e;
    e.kind = display::EventKind::KeyDown;
    e.vk = k.vk;
    e.text = k.text;
    display::Headless().Inject(e);
    e.kind = display::EventKind::KeyUp;
    e.text.clear();
    display::Headless().Inject(e);
    // Only the key's own messages are handled, as when the next key is already waiting.
    win::MSG msg;
    while (win::PeekMessageW(&msg, nullptr, win::WM_KEYFIRST, win::WM_KEYLAST, win::PM_REMOVE)) {
      win::TranslateMessage(&msg);
      win::DispatchMessageW(&msg);
    }
    const std::vector<win::COLORREF> shown = image();
    EXPECT_NE(shown, before);
    Pump();
    EXPECT_EQ(shown, image());
  }
  EXPECT_EQ(rtl::StringToUtf8(m->Text()), "W\r\nQ\r\n\r\n\r\n\r\n\r\n");
  win::SCROLLINFO si;
  si.fMask = win::SIF_ALL;
  win::GetScrollInfo(m->Handle(), win::SB_VERT, &si);
  EXPECT_GT(si.nPos, 0);
}

}  // namespace
