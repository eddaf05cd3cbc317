// The static handlers with the generated test skin: a text static shows the skin background with its text in the
// section's font colour, statics with a tab stop or a static edge are left to the window, a link shows its text
// without the anchor tags and underlined, icon statics draw their icon or nothing, and a framed picture gets only
// the frame from the cache.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win/dialog.h"
#include "skin/handlers/acStaticWnd.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/controls/support/skinnedform.h"
#include "tests/skin/handlers/support/handlerform.h"

using namespace skin;

namespace {

// The section of statics: see-through, so that the text takes the font colour of the section under it.
const std::string kStaticSections = "[TRANSPARENT]\r\nTRANSPARENCY=100\r\n";

std::uint32_t WindowPixel(win::HWND h, int x, int y) {
  win::HDC dc = win::GetWindowDC(h);
  const win::COLORREF c = win::GetPixel(dc, x, y);
  win::ReleaseDC(h, dc);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class StaticWndTest : public handlertest::HandlerForm {
 protected:
  win::HWND MakeStatic(const char16_t* Class, const char16_t* Text, win::DWORD Style, win::DWORD ExStyle = 0,
                       int W = 120, int H = 30) {
    win::HWND h = win::CreateWindowExW(ExStyle, Class, Text, win::WS_CHILD | win::WS_VISIBLE | Style, 10, 10, W, H,
                                       form->Handle(), nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    return h;
  }
  template <class T>
  T* Attach(win::HWND h) {
    TacSkinParams p;
    T* r = NewWndHandler<T>(h, nullptr, manager, p, true);
    handlers.push_back(r);
    return r;
  }
  // The background colour the form gives its children, as 0xRRGGBB.
  std::uint32_t FormBackground() {
    TacBackgroundQuery q;
    QueryWindowBackground(q, form->Handle(), false);
    const TColor c = forms::ColorToRGB(q.Color);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  void Redraw(win::HWND h) {
    win::RedrawWindow(h, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW);
    Pump();
  }
  void StartSkinned() { Start(true, kStaticSections); }
  // Pixels of the window that differ from the skin background, and the first column holding one (-1: none).
  std::pair<int, int> Ink(win::HWND h, int W, int H) {
    const std::uint32_t bg = FormBackground();
    int count = 0, first = -1;
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < H; ++y)
        if (WindowPixel(h, x, y) != bg) {
          ++count;
          if (first < 0) first = x;
        }
    return {count, first};
  }
};

TEST_F(StaticWndTest, TextStaticShowsTheSkinBackgroundAndItsText) {
  StartSkinned();
  win::HWND h = MakeStatic(u"Static", u"Label", 0);
  TacStaticWnd* s = Attach<TacStaticWnd>(h);
  EXPECT_EQ(s->SkinData->SkinSection(), u"TRANSPARENT");
  Redraw(h);
  EXPECT_EQ(WindowPixel(h, 118, 1), FormBackground());
  EXPECT_GT(Ink(h, 120, 30).first, 5);

  // A new text is read at once and painted; an empty one leaves the background alone.
  win::SetWindowTextW(h, u"");
  Pump();
  EXPECT_EQ(s->Caption, u"");
  EXPECT_EQ(Ink(h, 120, 30).first, 0);
}

TEST_F(StaticWndTest, StaticsWithATabStopOrAStaticEdgeArePaintedByTheWindow) {
  StartSkinned();
  for (const auto& [style, ex] : {std::pair<win::DWORD, win::DWORD>{win::WS_TABSTOP, 0}, {0, 0x00020000}}) {
    SCOPED_TRACE(style | ex);
    win::HWND h = MakeStatic(u"Static", u"Label", style, ex);
    Attach<TacStaticWnd>(h);
    Redraw(h);
    EXPECT_NE(WindowPixel(h, 118, 15), FormBackground());
  }
}

TEST_F(StaticWndTest, TabsAdvanceToMultiplesOfTenAverageCharacters) {
  StartSkinned();
  win::HWND plain = MakeStatic(u"Static", u"x", 0, 0, 280, 20);
  win::HWND tabbed = MakeStatic(u"Static", u"\tx", 0, 0, 280, 20);
  win::SetWindowPos(tabbed, nullptr, 10, 40, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  Attach<TacStaticWnd>(plain);
  TacStaticWnd* t = Attach<TacStaticWnd>(tabbed);
  Redraw(plain);
  Redraw(tabbed);
  // The text is drawn with the cache canvas's font.
  win::TEXTMETRICW tm{};
  win::GetTextMetricsW(t->SkinData->FCacheBmp->Canvas()->Handle(), &tm);
  const int x0 = Ink(plain, 280, 20).second, x1 = Ink(tabbed, 280, 20).second;
  ASSERT_GE(x0, 0);
  EXPECT_EQ(x1 - x0, 10 * tm.tmAveCharWidth);
}

TEST_F(StaticWndTest, LinkShowsItsTextWithoutAnchorsUnderlinedDuringErasing) {
  EXPECT_EQ(StripLinkTags(u"Visit <A>home</A> now"), u"Visit home now");
  EXPECT_EQ(StripLinkTags(u"<a>lower</a>"), u"<a>lower</a>");  // only the exact upper-case tags
  StartSkinned();
  win::HWND link = MakeStatic(u"Static", u"Visit <A>home</A>", 0);
  win::HWND plain = MakeStatic(u"Static", u"Visit home", 0);
  win::SetWindowPos(plain, nullptr, 10, 50, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  TacLinkWnd* l = Attach<TacLinkWnd>(link);
  Attach<TacStaticWnd>(plain);
  Redraw(link);
  Redraw(plain);
  // The same words, plus the underline below them.
  const int linkInk = Ink(link, 120, 30).first, plainInk = Ink(plain, 120, 30).first;
  EXPECT_GT(plainInk, 5);
  EXPECT_GT(linkInk, plainInk + 20);
  // A WM_PAINT alone draws nothing over what erasing left.
  FillRectWithColor(l->SkinData->FCacheBmp->Canvas()->Handle(), TRect{0, 0, 120, 30}, 0x00FF00);
  win::InvalidateRect(link, nullptr, win::FALSE);
  Pump();
  EXPECT_EQ(Ink(link, 120, 30).first, linkInk);
}

TEST_F(StaticWndTest, IconStaticDrawsItsIconOrOnlyTheBackground) {
  StartSkinned();
  win::HWND h = MakeStatic(u"Static", nullptr, win::SS_ICON, 0, 40, 40);
  TacIconWnd* s = Attach<TacIconWnd>(h);
  EXPECT_FALSE(s->IsBmp);
  Redraw(h);
  EXPECT_EQ(Ink(h, 40, 40).first, 0);
  // A red 16 x 16 icon.
  std::unique_ptr<forms::TBitmap> colour(NewBitmap32(16, 16));
  FillRectWithColor(colour->Canvas()->Handle(), TRect{0, 0, 16, 16}, 0x0000FF);
  std::unique_ptr<forms::TBitmap> mask(NewBitmap32(16, 16));
  FillRectWithColor(mask->Canvas()->Handle(), TRect{0, 0, 16, 16}, 0);
  win::ICONINFO ii{};
  ii.fIcon = win::TRUE;
  ii.hbmColor = colour->Handle();
  ii.hbmMask = mask->Handle();
  win::HICON icon = win::CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  win::SendMessageW(h, win::STM_SETICON, reinterpret_cast<win::WPARAM>(icon), 0);
  Redraw(h);
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) red += WindowPixel(h, x, y) == 0xFF0000;
  EXPECT_EQ(red, 256);
  EXPECT_EQ(Ink(h, 40, 40).first, 256);
  win::SendMessageW(h, win::STM_SETICON, 0, 0);
  win::DestroyIcon(icon);
}

TEST_F(StaticWndTest, BitmapStaticDrawsItsPictureAndLeavesItToTheStatic) {
  StartSkinned();
  win::HWND h = MakeStatic(u"Static", nullptr, win::SS_BITMAP, 0, 40, 40);
  auto picture = std::make_unique<forms::TBitmap>();
  picture->SetPixelFormat(forms::TPixelFormat::pf24bit);
  picture->SetSize(60, 10);  // wider than the static: cut to the window
  FillRectWithColor(picture->Canvas()->Handle(), TRect{0, 0, 60, 10}, 0x0000FF);
  const win::HBITMAP bmp = picture->Handle();
  win::SendMessageW(h, win::STM_SETIMAGE, win::IMAGE_BITMAP, reinterpret_cast<win::LPARAM>(bmp));
  TacIconWnd* s = Attach<TacIconWnd>(h);
  EXPECT_TRUE(s->IsBmp);
  Redraw(h);
  EXPECT_EQ(WindowPixel(h, 39, 5), 0xFF0000u);
  EXPECT_EQ(WindowPixel(h, 20, 20), FormBackground());
  // The handler's wrapper does not own the picture: the static keeps a usable image after the handler is gone.
  FreeWndHandler(handlers.back());
  handlers.pop_back();
  EXPECT_EQ(win::SendMessageW(h, win::STM_GETIMAGE, win::IMAGE_BITMAP, 0), reinterpret_cast<win::LRESULT>(bmp));
  win::BITMAP info{};
  EXPECT_NE(win::GetObjectW(bmp, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 60);
}

// A picture the application puts in later is the one shown, also after it has deleted the one it replaced.
TEST_F(StaticWndTest, BitmapStaticShowsAPicturePutInLater) {
  StartSkinned();
  win::HWND h = MakeStatic(u"Static", nullptr, win::SS_BITMAP, 0, 40, 40);
  auto picture = [](TColor Colour) {
    auto b = std::make_unique<forms::TBitmap>();
    b->SetPixelFormat(forms::TPixelFormat::pf24bit);
    b->SetSize(30, 10);
    FillRectWithColor(b->Canvas()->Handle(), TRect{0, 0, 30, 10}, Colour);
    return b;
  };
  auto red = picture(0x0000FF);
  win::SendMessageW(h, win::STM_SETIMAGE, win::IMAGE_BITMAP, reinterpret_cast<win::LPARAM>(red->Handle()));
  Attach<TacIconWnd>(h);
  Redraw(h);
  ASSERT_EQ(WindowPixel(h, 20, 5), 0xFF0000u);
  auto green = picture(0x00FF00);
  win::SendMessageW(h, win::STM_SETIMAGE, win::IMAGE_BITMAP, reinterpret_cast<win::LPARAM>(green->Handle()));
  red.reset();
  Redraw(h);
  EXPECT_EQ(WindowPixel(h, 20, 5), 0x00FF00u);
  // Taken out again: only the background.
  win::SendMessageW(h, win::STM_SETIMAGE, win::IMAGE_BITMAP, 0);
  green.reset();
  Redraw(h);
  EXPECT_EQ(WindowPixel(h, 20, 5), FormBackground());
}

TEST_F(StaticWndTest, FramedPictureTakesOnlyItsFrameFromTheCache) {
  StartSkinned();
  win::HWND h = MakeStatic(u"Static", u"Label", 0, 0x00020000, 60, 30);
  TacEdgeWnd* e = Attach<TacEdgeWnd>(h);
  Redraw(h);
  const std::uint32_t bg = FormBackground();
  EXPECT_EQ(WindowPixel(h, 0, 0), bg);
  EXPECT_EQ(WindowPixel(h, 1, 15), bg);
  EXPECT_EQ(WindowPixel(h, 59, 29), bg);
  // Inside the frame the window's own painting stays.
  win::HDC dc = win::GetWindowDC(h);
  FillRectWithColor(dc, TRect{0, 0, 60, 30}, 0x00FF00);
  win::ReleaseDC(h, dc);
  forms::TMessage m{};
  m.Msg = win::WM_PAINT;
  e->PaintWnd(m);
  EXPECT_EQ(WindowPixel(h, 1, 15), bg);
  EXPECT_EQ(WindowPixel(h, 30, 15), 0x00FF00u);
}

}  // namespace
