// Skinned non-client scroll bars: thumb geometry and hit testing, the room WM_NCCALCSIZE leaves for the bars,
// presses with auto-repeat on the virtual clock, thumb dragging and Shift jumps with the scroll messages they send,
// and the bars, corner and states painted from the skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/forms.h"
#include "platform/win/host.h"
#include "platform/win/scrollbar.h"
#include "skin/engine/sCommonDataCache.h"
#include "skin/handlers/acScrollBar.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/platform/forms/support/inject.h"
#include "tests/skin/controls/support/skinnedform.h"

using namespace skin;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

namespace {

// ---- Geometry without a window ---------------------------------------------------------------------------------------
// A bar with fixed arrow length and no handler: nothing but the bar's own fields decides its sizes.
std::unique_ptr<TacScrollBar> LooseBar(bool Vertical, int Arrow, int Min, int Max, unsigned Page, int Pos) {
  auto b = std::make_unique<TacScrollBar>();
  b->nBarType = Vertical ? win::SB_VERT : win::SB_HORZ;
  b->nArrowLength = Arrow;
  b->nArrowWidth = 17;
  b->ScrollInfo.nMin = Min;
  b->ScrollInfo.nMax = Max;
  b->ScrollInfo.nPage = Page;
  b->ScrollInfo.nPos = Pos;
  return b;
}

TEST(ScrollBarGeometry, ThumbLengthAndStart) {
  struct Case {
    const char* name;
    int arrow, min, max;
    unsigned page;
    int pos;
    int length, start;  // along a 200-pixel bar starting at 10
  };
  const Case cases[] = {
      {"page share of the track", 17, 0, 99, 10, 0, 17, 27},
      {"last position ends at the second arrow", 17, 0, 99, 10, 90, 17, 176},
      {"position beyond the range stays in the track", 17, 0, 99, 10, 5000, 17, 176},
      {"page 0: as long as the arrow", 20, 0, 99, 0, 0, 20, 30},
      {"page 0: at least the minimum", 8, 0, 99, 0, 99, 16, 10 + 8 + 168},
      {"tiny page: the minimum of 16", 17, 0, 99999, 10, 0, 16, 27},
      {"no arrows: at least 19", 0, 0, 99999, 10, 0, 19, 10},
      {"range below 1: after the first arrow", 17, 10, 5, 3, 7, 16, 27},
      {"page covers the range: no division by zero", 17, 0, 9, 10, 3, 166, 27},
  };
  for (const Case& c : cases) {
    for (bool vertical : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (vertical ? " (vertical)" : " (horizontal)"));
      auto b = LooseBar(vertical, c.arrow, c.min, c.max, c.page, c.pos);
      const TRect r = vertical ? TRect{0, 10, 17, 210} : TRect{10, 0, 210, 17};
      int length = -1, start = -1;
      GetThumbRect(b.get(), r, length, start);
      EXPECT_EQ(length, c.length);
      EXPECT_EQ(start, c.start);
    }
  }
}

TEST(ScrollBarGeometry, HitTestParts) {
  auto b = LooseBar(false, 17, 0, 99, 10, 45);  // thumb of 17 at 27 + 75 = 102
  const TRect r{10, 0, 210, 17};
  struct Case {
    int x, y, part;
  };
  for (const Case& c :
       {Case{10, 5, sbpFirstArrow}, Case{26, 5, sbpFirstArrow}, Case{27, 5, sbpPageBefore}, Case{101, 5, sbpPageBefore},
        Case{102, 5, sbpThumb}, Case{118, 5, sbpThumb}, Case{119, 5, sbpPageAfter}, Case{192, 5, sbpPageAfter},
        Case{193, 5, sbpSecondArrow}, Case{209, 5, sbpSecondArrow}, Case{210, 5, sbpNone}, Case{100, 17, sbpNone},
        Case{100, -1, sbpNone}}) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << ", y " << c.y);
    EXPECT_EQ(ScrollBarHitTest(b.get(), nullptr, r, win::POINT{c.x, c.y}), c.part);
  }
  // Nothing to scroll: no thumb and no page areas between the arrows.
  b->ScrollInfo.nPage = 100;
  EXPECT_EQ(ScrollBarHitTest(b.get(), nullptr, r, win::POINT{100, 5}), sbpNone);
  // A bar shorter than two arrows: its halves are the arrows.
  auto v = LooseBar(true, 17, 0, 99, 10, 0);
  const TRect shortBar{0, 0, 17, 30};
  EXPECT_EQ(ScrollBarHitTest(v.get(), nullptr, shortBar, win::POINT{5, 14}), sbpFirstArrow);
  EXPECT_EQ(ScrollBarHitTest(v.get(), nullptr, shortBar, win::POINT{5, 15}), sbpSecondArrow);
  EXPECT_EQ(ScrollBarHitTest(v.get(), nullptr, shortBar, win::POINT{5, 29}), sbpSecondArrow);
}

// ---- A raw window with skinned bars -----------------------------------------------------------------------------------
struct ScrollCall {
  UINT msg;
  int code;
  int high;  // HIWORD of WParam
  LPARAM lParam;
};

struct RawLog {
  std::vector<ScrollCall> scrolls;
  std::vector<UINT> msgs;
  std::vector<WPARAM> timers;
  bool positionsItself = false;  // answers command 51 with 1
};
RawLog gLog;

// The window's own procedure: records what it gets and scrolls by lines and pages like a list would.
LRESULT RawProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  gLog.msgs.push_back(m);
  if (m == SM_ALPHACMD && win::HIWORD(w) == skcBeginScroll) return gLog.positionsItself ? 1 : 0;
  if (m == win::WM_TIMER) gLog.timers.push_back(w);
  if (m == win::WM_HSCROLL || m == win::WM_VSCROLL) {
    const int code = win::LOWORD(w);
    gLog.scrolls.push_back({m, code, win::HIWORD(w), l});
    const int bar = m == win::WM_HSCROLL ? win::SB_HORZ : win::SB_VERT;
    win::SCROLLINFO si;
    si.fMask = win::SIF_ALL;
    win::GetScrollInfo(h, bar, &si);
    int pos = si.nPos;
    switch (code) {
      case win::SB_LINEUP: pos -= 1; break;
      case win::SB_LINEDOWN: pos += 1; break;
      case win::SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
      case win::SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
      default: return 0;
    }
    si.fMask = win::SIF_POS;
    si.nPos = pos;
    win::SetScrollInfo(h, bar, &si, win::TRUE);
    return 0;
  }
  return win::DefWindowProcW(h, m, w, l);
}

// Section colours of the bars (TColor).
constexpr TColor kPageBefore = 0x0000F0, kPageBefore2 = 0x000080, kPageAfter = 0x00F000, kPageAfter2 = 0x008000,
                 kButton = 0xF00000, kButtonHot = 0xF0F000, kButtonPressed = 0x800000, kThumb = 0x00F0F0,
                 kThumbHot = 0x808000;

std::string ScrollSections() {
  auto d = [](TColor c) { return std::to_string(static_cast<long>(c)); };
  std::string s;
  for (const char* n : {"SCROLLBAR1H", "SCROLLBAR1V"})
    s += std::string("[") + n + "]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + d(kPageBefore) +
         "\r\nHOTCOLOR=" + d(kPageBefore) + "\r\nCOLOR2=" + d(kPageBefore2) + "\r\n";
  for (const char* n : {"SCROLLBAR2H", "SCROLLBAR2V"})
    s += std::string("[") + n + "]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + d(kPageAfter) +
         "\r\nHOTCOLOR=" + d(kPageAfter) + "\r\nCOLOR2=" + d(kPageAfter2) + "\r\n";
  for (const char* n : {"SCROLLBTNLEFT", "SCROLLBTNTOP", "SCROLLBTNRIGHT", "SCROLLBTNBOTTOM"})
    s += std::string("[") + n + "]\r\nSTATES=3\r\nUSESTATE2=1\r\nCOLOR=" + d(kButton) +
         "\r\nHOTCOLOR=" + d(kButtonHot) + "\r\nCOLOR2=" + d(kButtonPressed) +
         "\r\nFONTCOLOR=0\r\nHOTFONTCOLOR=0\r\nFONTCOLOR2=0\r\n";
  for (const char* n : {"SCROLLSLIDERH", "SCROLLSLIDERV"})
    s += std::string("[") + n + "]\r\nSTATES=3\r\nCOLOR=" + d(kThumb) + "\r\nHOTCOLOR=" + d(kThumbHot) + "\r\n";
  return s;
}

class ScrollWndTest : public controltest::SkinnedForm {
 protected:
  void SetUp() override {
    controltest::SkinnedForm::SetUp();
    gLog = RawLog{};
    ResetScrollTracking();
    static bool registered = false;
    if (!registered) {
      win::WNDCLASSEXW wc;
      wc.lpfnWndProc = &RawProc;
      wc.lpszClassName = u"ScrollBarTestRaw";
      ASSERT_NE(win::RegisterClassExW(&wc), 0);
      registered = true;
    }
  }
  void TearDown() override {
    FreeWndHandler(handler);
    if (raw && win::IsWindow(raw)) win::DestroyWindow(raw);
    ResetScrollTracking();
    controltest::SkinnedForm::TearDown();
  }

  // A child of the form with both bars (vertical 0..99 page 10, horizontal 0..199 page 20) and the handler.
  void Make(win::DWORD Style = win::WS_BORDER, win::DWORD ExStyle = 0, int W = 160, int H = 120) {
    Start(true, ScrollSections());
    MakeWindow(Style, ExStyle, W, H, 20, 20);
  }
  void MakeWindow(win::DWORD Style, win::DWORD ExStyle, int W, int H, int X, int Y, HWND Parent = nullptr) {
    raw = win::CreateWindowExW(ExStyle, u"ScrollBarTestRaw", u"raw",
                               win::WS_CHILD | win::WS_VISIBLE | win::WS_HSCROLL | win::WS_VSCROLL | Style, X, Y, W, H,
                               Parent ? Parent : form->Handle(), nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    SetRange(win::SB_VERT, 0, 99, 10, 0);
    SetRange(win::SB_HORZ, 0, 199, 20, 0);
    TacSkinParams p;
    p.SkinSection = u"EDIT";
    handler = NewWndHandler<TacScrollWnd>(raw, nullptr, manager, p, true);
    Pump();
    ASSERT_TRUE(handler->sBarVert && handler->sBarVert->fScrollVisible);
  }
  void SetRange(int Bar, int Min, int Max, unsigned Page, int Pos) { SetRangeOf(raw, Bar, Min, Max, Page, Pos); }
  static void SetRangeOf(HWND Wnd, int Bar, int Min, int Max, unsigned Page, int Pos) {
    win::SCROLLINFO si;
    si.fMask = win::SIF_ALL;
    si.nMin = Min;
    si.nMax = Max;
    si.nPage = Page;
    si.nPos = Pos;
    win::SetScrollInfo(Wnd, Bar, &si, win::TRUE);
  }
  int Pos(int Bar) { return win::GetScrollPos(raw, Bar); }
  TRect BarRect(int Code) {
    TRect r{};
    handler->GetBarRect(Code, raw, r);
    return r;
  }
  // The thumb on the screen along the bar: start and length.
  std::pair<int, int> Thumb(int Code) {
    TacScrollBar* b = handler->Bar(Code);
    b->ReadScrollInfo();
    int length = 0, start = 0;
    GetThumbRect(b, BarRect(Code), length, start);
    return {start, length};
  }
  void Mouse(display::EventKind Kind, int X, int Y, display::Button Button = display::Button::Left) {
    formstest::InjectMouse(Kind, X, Y, Button);
    Pump();
  }
  void Key(display::EventKind Kind, int Vk) {
    display::Event e;
    e.kind = Kind;
    e.vk = Vk;
    display::Headless().Inject(e);
    Pump();
  }
  std::vector<ScrollCall> Scrolls(UINT Msg, int Code) {
    std::vector<ScrollCall> out;
    for (const ScrollCall& c : gLog.scrolls)
      if (c.msg == Msg && c.code == Code) out.push_back(c);
    return out;
  }
  // The window's non-client image: both bars and the corner painted into a bitmap of the window's size.
  std::unique_ptr<forms::TBitmap> Snapshot() {
    TRect w{};
    win::GetWindowRect(raw, &w);
    std::unique_ptr<forms::TBitmap> b(NewBitmap32(w.right - w.left, w.bottom - w.top));
    handler->PaintScrollBars(raw, -1, b->Canvas()->Handle());
    return b;
  }
  // A point of a screen rectangle as window coordinates.
  win::POINT InWindow(int X, int Y) {
    TRect w{};
    win::GetWindowRect(raw, &w);
    return win::POINT{X - w.left, Y - w.top};
  }
  TColor PixelAt(forms::TBitmap* B, int ScreenX, int ScreenY) {
    const win::POINT p = InWindow(ScreenX, ScreenY);
    return Pixel(B, p.x, p.y);
  }

  HWND raw = nullptr;
  TacScrollWnd* handler = nullptr;
};

TEST_F(ScrollWndTest, NonClientSizeReservesTheBarThickness) {
  struct Case {
    const char* name;
    win::DWORD style, exStyle;
    int edge;  // frame width left outside the client on each side
  };
  // EDIT has a one-pixel border, so the skin takes one pixel of a wider frame back for the client.
  for (const Case& c : {Case{"single border", win::WS_BORDER, 0, 1}, Case{"client edge", 0, win::WS_EX_CLIENTEDGE, 1},
                        Case{"no frame", 0, 0, 0}}) {
    SCOPED_TRACE(c.name);
    Make(c.style, c.exStyle);
    auto* data = dynamic_cast<TsScrollWndData*>(handler->SkinData);
    ASSERT_NE(data, nullptr);
    data->HorzScrollData()->FScrollWidth = 12;
    data->VertScrollData()->FScrollWidth = 14;
    gLog.msgs.clear();
    win::SetWindowPos(raw, nullptr, 0, 0, 0, 0, 0x737);
    // The style bits taken away for the standard calculation are not announced to the window.
    EXPECT_EQ(std::count(gLog.msgs.begin(), gLog.msgs.end(), win::WM_STYLECHANGED), 0);
    EXPECT_TRUE(win::GetWindowLongW(raw, win::GWL_STYLE) & win::WS_VSCROLL);
    TRect client{};
    win::GetClientRect(raw, &client);
    EXPECT_EQ(client.right, 160 - 2 * c.edge - 14);
    EXPECT_EQ(client.bottom, 120 - 2 * c.edge - 12);
    EXPECT_EQ(handler->cxLeftEdge, c.edge);
    EXPECT_EQ(handler->cyBottomEdge, c.edge);
    TRect w{};
    win::GetWindowRect(raw, &w);
    EXPECT_EQ(BarRect(1).right, w.right - c.edge);
    EXPECT_EQ(BarRect(1).bottom, w.bottom - c.edge - 12);
    EXPECT_EQ(BarRect(0).top, w.bottom - c.edge - 12);
    EXPECT_EQ(BarRect(0).right, w.right - c.edge - 14);
    TearDown();
    SetUp();
  }
}

TEST_F(ScrollWndTest, ThicknessAndArrowLengthComeFromTheControlThenTheManager) {
  Make();
  auto* data = dynamic_cast<TsScrollWndData*>(handler->SkinData);
  TacScrollBar* v = handler->sBarVert;
  const int system = manager->GetScrollWidth(96);
  EXPECT_EQ(GetScrollBarSize(v, true), system);
  EXPECT_EQ(GetScrollBarSize(v, false), system);
  v->nArrowLength = 5;  // below the manager's options, above its scroll width
  EXPECT_EQ(GetScrollBarSize(v, false), 5);
  manager->ScrollsOptions()->FButtonsSize = 13;
  EXPECT_EQ(GetScrollBarSize(v, false), 13);
  data->VertScrollData()->FButtonsSize = 11;
  data->VertScrollData()->FScrollWidth = 9;
  EXPECT_EQ(GetScrollBarSize(v, false), 11);
  EXPECT_EQ(GetScrollBarSize(v, true), 9);
  EXPECT_EQ(GetScrollBarSize(handler->sBarHorz, true), system);  // the other bar keeps its own
  manager->ScrollsOptions()->FButtonsSize = -1;
}

TEST_F(ScrollWndTest, TheMouseOverABarThickerThanTheSystemsIsStillInTheControl) {
  Make();
  auto* data = dynamic_cast<TsScrollWndData*>(handler->SkinData);
  data->VertScrollData()->FScrollWidth = 40;
  data->HorzScrollData()->FScrollWidth = 36;
  win::SetWindowPos(raw, nullptr, 0, 0, 0, 0, 0x737);
  Pump();
  ASSERT_GT(40, win::GetSystemMetrics(win::SM_CXVSCROLL) + 2);
  // Points of the window (its top-left at 0, 0) on the outer part of each bar, and just beyond them.
  auto at = [&](int X, int Y) {
    TRect w{};
    win::GetWindowRect(raw, &w);
    win::SetCursorPos(w.left + X, w.top + Y);
    return MouseInControlArea(handler->SkinData);
  };
  TRect client{};
  win::GetClientRect(raw, &client);
  EXPECT_TRUE(at(client.right + 36, 10)) << "the vertical bar";
  EXPECT_TRUE(at(10, client.bottom + 32)) << "the horizontal bar";
  EXPECT_FALSE(at(client.right + 41, 10));
  EXPECT_FALSE(at(10, client.bottom + 37));
}

TEST_F(ScrollWndTest, BarThatDoesNotFitIsHiddenButKeepsItsFlag) {
  Make(win::WS_BORDER, 0, 160, 14);  // client height 12 is less than the horizontal bar
  EXPECT_FALSE(handler->sBarHorz->fScrollVisible);
  EXPECT_EQ(handler->sBarHorz->fScrollFlags, 8);
  TRect client{};
  win::GetClientRect(raw, &client);
  EXPECT_EQ(client.bottom, 12);
  EXPECT_TRUE(handler->sBarVert->fScrollVisible);
}

TEST_F(ScrollWndTest, HitTestAnswersTheBarsAndNothingForADisabledBar) {
  Make();
  const TRect v = BarRect(1), h = BarRect(0);
  auto hit = [&](int x, int y) {
    return win::SendMessageW(raw, win::WM_NCHITTEST, 0,
                             win::MAKELPARAM(static_cast<win::WORD>(x), static_cast<win::WORD>(y)));
  };
  EXPECT_EQ(hit(v.left + 2, v.top + 30), win::HTVSCROLL);
  EXPECT_EQ(hit(h.left + 30, h.top + 2), win::HTHSCROLL);
  EXPECT_EQ(hit(v.left - 5, v.top + 30), win::HTCLIENT);
  win::EnableScrollBar(raw, win::SB_VERT, win::ESB_DISABLE_BOTH);
  EXPECT_EQ(hit(v.left + 2, v.top + 30), win::HTNOWHERE);
}

TEST_F(ScrollWndTest, HeldArrowStepsAtOnceThenAfter300AndEvery55AndPausesOffTheArrow) {
  Make();
  const TRect v = BarRect(1);
  const int x = v.left + 3, y = v.bottom - 3;  // the down arrow
  Mouse(display::EventKind::ButtonDown, x, y);
  EXPECT_EQ(win::GetCapture(), raw);
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 1u);
  // Timers of the platform run at least 10 ms, so the checks stay that far apart.
  RunFor(290);
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 1u);
  RunFor(15);  // 305 ms
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 2u);
  RunFor(45);  // 350 ms
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 2u);
  RunFor(10);  // 360 ms
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 3u);
  RunFor(110);  // 470 ms: two more
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 5u);
  EXPECT_EQ(ScrollTracking().HitPart, sbpSecondArrow);

  Mouse(display::EventKind::MouseMove, x - 40, y);  // off the bar, still captured
  EXPECT_EQ(ScrollTracking().HitPart, sbpNone);
  RunFor(300);
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 5u);
  Mouse(display::EventKind::MouseMove, x, y);
  RunFor(56);
  EXPECT_EQ(Scrolls(win::WM_VSCROLL, win::SB_LINEDOWN).size(), 6u);

  Mouse(display::EventKind::ButtonUp, x, y);
  EXPECT_EQ(win::GetCapture(), nullptr);
  ASSERT_FALSE(gLog.scrolls.empty());
  EXPECT_EQ(gLog.scrolls.back().code, win::SB_ENDSCROLL);
  EXPECT_EQ(Pos(win::SB_VERT), 6);
  const size_t count = gLog.scrolls.size();
  RunFor(500);
  EXPECT_EQ(gLog.scrolls.size(), count);  // no repeat after the release
}

TEST_F(ScrollWndTest, HeldPageAreaStopsWhenTheThumbReachesTheMouse) {
  Make();
  const TRect v = BarRect(1);
  const int x = v.left + 3, y = v.bottom - 25;  // page area near the bottom
  Mouse(display::EventKind::ButtonDown, x, y);
  RunFor(3000);
  const auto pages = Scrolls(win::WM_VSCROLL, win::SB_PAGEDOWN);
  ASSERT_GE(pages.size(), 2u);
  const auto [start, length] = Thumb(1);
  EXPECT_LE(start, y);
  EXPECT_GT(start + length, y);
  EXPECT_LT(Pos(win::SB_VERT), 90);  // stopped before the end of the range
  Mouse(display::EventKind::ButtonUp, x, y);
  EXPECT_EQ(gLog.scrolls.back().code, win::SB_ENDSCROLL);
}

TEST_F(ScrollWndTest, ShiftClickOnAPageJumpsTheThumbCentreToTheMouseWithoutCapture) {
  Make();
  const TRect v = BarRect(1);
  const int x = v.left + 3, y = v.top + 70;
  Key(display::EventKind::KeyDown, win::VK_SHIFT);
  Mouse(display::EventKind::ButtonDown, x, y);
  EXPECT_EQ(win::GetCapture(), nullptr);
  ASSERT_EQ(gLog.scrolls.size(), 1u);
  EXPECT_EQ(gLog.scrolls[0].code, win::SB_THUMBTRACK);
  EXPECT_EQ(gLog.scrolls[0].high, Pos(win::SB_VERT));  // the handler moved the position itself
  const auto [start, length] = Thumb(1);
  EXPECT_NEAR(start + length / 2, y, 1);
  Mouse(display::EventKind::ButtonUp, x, y);
  Key(display::EventKind::KeyUp, win::VK_SHIFT);
  EXPECT_EQ(gLog.scrolls.size(), 1u);
}

TEST_F(ScrollWndTest, DraggedThumbReportsTheLastValidPositionAtTheEndAndReleasesWithPositionThenEnd) {
  Make();
  // Thumbs pressed away from the start, where the pixel-to-position rounding could move them by itself.
  SetRange(win::SB_VERT, 0, 99, 10, 45);
  SetRange(win::SB_HORZ, 0, 199, 20, 77);
  handler->UpdateScrolls(false);
  struct Case {
    int bar;
    UINT msg;
    int last;  // nMax - nPage + 1
  };
  for (const Case& c : {Case{1, win::WM_VSCROLL, 90}, Case{0, win::WM_HSCROLL, 180}}) {
    SCOPED_TRACE(c.bar);
    gLog.scrolls.clear();
    const TRect r = BarRect(c.bar);
    const auto [start, length] = Thumb(c.bar);
    const bool vert = c.bar == 1;
    const int px = vert ? r.left + 3 : start + length / 2, py = vert ? start + length / 2 : r.top + 3;
    Mouse(display::EventKind::ButtonDown, px, py);
    EXPECT_TRUE(handler->fThumbTracking);
    EXPECT_TRUE(gLog.scrolls.empty());  // pressing alone moves nothing
    Mouse(display::EventKind::MouseMove, vert ? px : px + 500, vert ? py + 500 : py);
    auto tracks = Scrolls(c.msg, win::SB_THUMBTRACK);
    ASSERT_FALSE(tracks.empty());
    EXPECT_EQ(tracks.back().high, c.last);
    EXPECT_EQ(handler->Bar(c.bar)->ScrollInfo.nTrackPos, c.last);
    Mouse(display::EventKind::MouseMove, vert ? px : px - 500, vert ? py - 500 : py);
    tracks = Scrolls(c.msg, win::SB_THUMBTRACK);
    EXPECT_EQ(tracks.back().high, 0);
    Mouse(display::EventKind::MouseMove, vert ? px : px - 600, vert ? py - 600 : py);
    EXPECT_EQ(Scrolls(c.msg, win::SB_THUMBTRACK).size(), tracks.size());  // same place: nothing new
    Mouse(display::EventKind::ButtonUp, px, py);
    ASSERT_GE(gLog.scrolls.size(), 2u);
    const ScrollCall& pos = gLog.scrolls[gLog.scrolls.size() - 2];
    EXPECT_EQ(pos.code, win::SB_THUMBPOSITION);
    EXPECT_EQ(pos.high, 0);
    EXPECT_EQ(gLog.scrolls.back().code, win::SB_ENDSCROLL);
    EXPECT_FALSE(handler->fThumbTracking);
    EXPECT_EQ(win::GetCapture(), nullptr);
  }
}

TEST_F(ScrollWndTest, ACaptureTakenByAnotherWindowEndsTheThumbDrag) {
  Make();
  SetRange(win::SB_VERT, 0, 99, 10, 45);
  handler->UpdateScrolls(false);
  const TRect r = BarRect(1);
  const auto [start, length] = Thumb(1);
  const int px = r.left + 3, py = start + length / 2;
  Mouse(display::EventKind::ButtonDown, px, py);
  Mouse(display::EventKind::MouseMove, px, py + 20);
  const auto tracks = Scrolls(win::WM_VSCROLL, win::SB_THUMBTRACK);
  ASSERT_FALSE(tracks.empty());
  gLog.scrolls.clear();
  win::SetCapture(form->Handle());  // a menu or a message box takes the mouse
  EXPECT_FALSE(handler->fThumbTracking);
  EXPECT_EQ(ScrollTracking().PressedPart, sbpNone);
  ASSERT_EQ(gLog.scrolls.size(), 2u);  // as on a release: the last position, then the end
  EXPECT_EQ(gLog.scrolls[0].code, win::SB_THUMBPOSITION);
  EXPECT_EQ(gLog.scrolls[0].high, tracks.back().high);
  EXPECT_EQ(gLog.scrolls[1].code, win::SB_ENDSCROLL);
  EXPECT_EQ(win::GetCapture(), form->Handle());  // the new owner keeps the capture
  win::ReleaseCapture();
  Mouse(display::EventKind::MouseMove, px, py + 40);  // the thumb no longer follows the pointer
  Mouse(display::EventKind::ButtonUp, px, py + 40);
  EXPECT_TRUE(Scrolls(win::WM_VSCROLL, win::SB_THUMBTRACK).empty());
}

TEST_F(ScrollWndTest, LargePositionsAreCutInWParamUnlessTheControlPositionsItself) {
  for (bool itself : {false, true}) {
    SCOPED_TRACE(itself ? "control positions itself" : "standard path");
    Make();
    gLog.positionsItself = itself;
    SetRange(win::SB_VERT, 0, 199999, 1000, 0);
    handler->UpdateScrolls(false);
    const TRect r = BarRect(1);
    const auto [start, length] = Thumb(1);
    const int px = r.left + 3, py = start + length / 2;
    Mouse(display::EventKind::ButtonDown, px, py);
    Mouse(display::EventKind::MouseMove, px, py + 500);
    const auto tracks = Scrolls(win::WM_VSCROLL, win::SB_THUMBTRACK);
    ASSERT_FALSE(tracks.empty());
    EXPECT_EQ(tracks.back().high, 65535);
    EXPECT_EQ(tracks.back().lParam, itself ? 199000 : 0);
    EXPECT_EQ(Pos(win::SB_VERT), itself ? 0 : 199000);
    Mouse(display::EventKind::ButtonUp, px, py + 500);
    TearDown();
    SetUp();
  }
}

TEST_F(ScrollWndTest, RightAndMiddleClicksOnABarDoNothing) {
  Make();
  const TRect v = BarRect(1);
  for (auto button : {display::Button::Right, display::Button::Middle}) {
    Mouse(display::EventKind::ButtonDown, v.left + 3, v.bottom - 3, button);
    Mouse(display::EventKind::ButtonUp, v.left + 3, v.bottom - 3, button);
  }
  EXPECT_TRUE(gLog.scrolls.empty());
  for (UINT m : gLog.msgs) {
    EXPECT_NE(m, win::WM_NCRBUTTONDOWN);
    EXPECT_NE(m, win::WM_NCMBUTTONDOWN);
    EXPECT_NE(m, win::WM_CONTEXTMENU);
  }
}

TEST_F(ScrollWndTest, ControlsOwnTimerIsPassedOnOnce) {
  Make();
  win::SetTimer(raw, 7, 10, nullptr);
  RunFor(25);
  win::KillTimer(raw, 7);
  EXPECT_EQ(gLog.timers, (std::vector<WPARAM>{7, 7}));
}

// A class-library control with a vertical bar, skinned through its WindowProc.
class BarControl : public forms::TWinControl {
 public:
  explicit BarControl(rtl::TComponent* AOwner) : forms::TWinControl(AOwner) {}
  void CreateParams(forms::TCreateParams& Params) override {
    forms::TWinControl::CreateParams(Params);
    Params.Style |= win::WS_VSCROLL | win::WS_BORDER;
  }
  void WndProc(forms::TMessage& Message) override {
    seen.push_back(Message.Msg);
    forms::TWinControl::WndProc(Message);
  }
  using forms::TWinControl::DestroyHandle;
  std::vector<UINT> seen;
};

TEST_F(ScrollWndTest, ControlLosesItsBarsAndGetsWmDestroyWhenItsWindowGoes) {
  Start(true, ScrollSections());
  auto* c = new BarControl(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 120, 90);
  c->HandleNeeded();
  SetRangeOf(c->Handle(), win::SB_VERT, 0, 99, 10, 0);
  TacSkinParams p;
  p.Control = c;
  p.SkinSection = u"EDIT";
  handler = NewWndHandler<TacScrollWnd>(c->Handle(), nullptr, manager, p, true);
  Pump();
  TRect client{};
  win::GetClientRect(c->Handle(), &client);
  EXPECT_EQ(client.right, 120 - 2 - GetScrollBarSize(handler->sBarVert, true));
  EXPECT_EQ(GetWndScrollBar(c->Handle(), 1), handler->sBarVert);
  c->seen.clear();
  c->DestroyHandle();
  EXPECT_TRUE(handler->Destroyed);
  EXPECT_EQ(handler->sBarVert, nullptr);
  EXPECT_EQ(std::count(c->seen.begin(), c->seen.end(), win::WM_DESTROY), 1);
  FreeWndHandler(handler);
  c->HandleNeeded();  // the window made again is the control's own
  EXPECT_EQ(GetWndScrollBar(c->Handle(), 1), nullptr);
}

// ---- Painting -------------------------------------------------------------------------------------------------------------
TEST_F(ScrollWndTest, BarsPaintPagesArrowsThumbAndCornerFromTheSkin) {
  Make();
  SetRange(win::SB_VERT, 0, 99, 10, 45);
  handler->UpdateScrolls(false);
  auto b = Snapshot();
  const TRect v = BarRect(1), h = BarRect(0);
  const auto [start, length] = Thumb(1);
  const int x = v.left + 1;
  EXPECT_EQ(PixelAt(b.get(), x, v.top + 1), kButton);
  EXPECT_EQ(PixelAt(b.get(), x, v.bottom - 2), kButton);
  EXPECT_EQ(PixelAt(b.get(), x, start - 2), kPageBefore);
  EXPECT_EQ(PixelAt(b.get(), x, start + 1), kThumb);
  EXPECT_EQ(PixelAt(b.get(), x, start + length + 2), kPageAfter);
  EXPECT_EQ(PixelAt(b.get(), h.left + 1, h.top + 1), kButton);
  // The corner takes the colour of the page before the thumb.
  EXPECT_EQ(PixelAt(b.get(), v.left + 2, h.top + 2), kPageBefore);
}

TEST_F(ScrollWndTest, HoveredAndPressedPartsShowTheirStates) {
  Make();
  const TRect v = BarRect(1);
  const int x = v.left + 3;
  // Hover over the up arrow: the 20 ms check marks it hot.
  Mouse(display::EventKind::MouseMove, x, v.top + 3);
  RunFor(25);
  EXPECT_EQ(ScrollTracking().HoverPart, sbpFirstArrow);
  EXPECT_EQ(PixelAt(Snapshot().get(), v.left + 1, v.top + 1), kButtonHot);
  // Press the page below the thumb: it shows pressed while the mouse stays on it.
  const int y = v.bottom - 25;
  Mouse(display::EventKind::MouseMove, x, y);
  Mouse(display::EventKind::ButtonDown, x, y);
  EXPECT_EQ(PixelAt(Snapshot().get(), v.left + 1, v.bottom - 20), kPageAfter2);
  Mouse(display::EventKind::ButtonUp, x, y);
  // Press the down arrow.
  Mouse(display::EventKind::ButtonDown, x, v.bottom - 3);
  EXPECT_EQ(PixelAt(Snapshot().get(), v.left + 1, v.bottom - 2), kButtonPressed);
  Mouse(display::EventKind::ButtonUp, x, v.bottom - 3);
  RunFor(25);  // the hover check follows the mouse to the down arrow
  EXPECT_EQ(ScrollTracking().HoverPart, sbpSecondArrow);
  EXPECT_EQ(PixelAt(Snapshot().get(), v.left + 1, v.bottom - 2), kButtonHot);
  // Leaving the bar ends the hover.
  Mouse(display::EventKind::MouseMove, x - 60, v.top + 30);
  RunFor(25);
  EXPECT_EQ(ScrollTracking().HoverBar, -1);
  EXPECT_EQ(PixelAt(Snapshot().get(), v.left + 1, v.top + 1), kButton);
}

// While the pointer rests, a bar is painted only when the part under it changes, and not at all where another
// window covers the bar.
TEST_F(ScrollWndTest, ARestingPointerRepaintsTheBarOnlyWhenItsHotPartChanges) {
  Make();
  const TRect v = BarRect(1);
  const int x = v.left + 3;
  // Repaints over a number of hover checks: a marker pixel on the bar's page area survives none of them.
  const win::POINT mark = InWindow(v.left + 1, v.top + 30);
  auto repaints = [&](int Checks) {
    int n = 0;
    for (int i = 0; i < Checks; ++i) {
      const win::HDC dc = win::GetWindowDC(raw);
      win::SetPixel(dc, mark.x, mark.y, 0x123456);
      RunFor(acHoverInterval);
      n += win::GetPixel(dc, mark.x, mark.y) != 0x123456;
      win::ReleaseDC(raw, dc);
    }
    return n;
  };
  Mouse(display::EventKind::MouseMove, x, v.top + 3);  // on the up arrow
  RunFor(acHoverInterval / 4);                         // between two checks from here on
  EXPECT_EQ(repaints(1), 1);                           // the arrow turns hot
  EXPECT_EQ(ScrollTracking().HoverPart, sbpFirstArrow);
  EXPECT_EQ(repaints(10), 0);
  // A window over the lower half of the bar: the pointer moved onto it leaves the bar.
  win::POINT coverAt{v.left - 10, (v.top + v.bottom) / 2};
  win::ScreenToClient(form->Handle(), &coverAt);
  const HWND cover = win::CreateWindowExW(0, u"ScrollBarTestRaw", u"cover", win::WS_CHILD | win::WS_VISIBLE, coverAt.x,
                                          coverAt.y, 40, 60, form->Handle(), nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  win::SetWindowPos(cover, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);  // new children go below
  Pump();
  Mouse(display::EventKind::MouseMove, x, v.bottom - 10);
  ASSERT_EQ(win::WindowFromPoint(win::POINT{x, v.bottom - 10}), cover);
  EXPECT_EQ(repaints(1), 1);  // the hot arrow goes back to normal
  EXPECT_EQ(ScrollTracking().HoverBar, -1);
  EXPECT_EQ(repaints(10), 0);
  win::DestroyWindow(cover);
}

// Repaints asked for after keys, lines and timer ticks draw a bar only when what it shows changed; a repainted
// frame (WM_NCPAINT) gets its bars back whatever changed.
TEST_F(ScrollWndTest, ABarIsRepaintedWhenItsLookChangesOrItsFrameIsPainted) {
  Make();
  SetRange(win::SB_VERT, 0, 999, 10, 0);  // many positions to a pixel of the track
  Pump();
  const TRect v = BarRect(1);
  const win::POINT mark = InWindow(v.left + 1, v.top + 30);
  // Whether Action painted the vertical bar: a marker pixel on it survives no repaint.
  auto repainted = [&](const std::function<void()>& Action) {
    const win::HDC dc = win::GetWindowDC(raw);
    win::SetPixel(dc, mark.x, mark.y, 0x123456);
    Action();
    const bool gone = win::GetPixel(dc, mark.x, mark.y) != 0x123456;
    win::ReleaseDC(raw, dc);
    return gone;
  };
  auto setPos = [&](int Pos) {
    win::SCROLLINFO si;
    si.fMask = win::SIF_POS;
    si.nPos = Pos;
    win::SetScrollInfo(raw, win::SB_VERT, &si, win::FALSE);
  };
  // A position past 500 whose thumb stands where that of 500 does.
  setPos(500);
  const int at500 = Thumb(1).first;
  int samePlace = 501;
  while (samePlace < 990) {
    setPos(samePlace);
    if (Thumb(1).first == at500) break;
    ++samePlace;
  }
  ASSERT_LT(samePlace, 990);
  setPos(0);
  const win::UINT_PTR kControlTimer = 77;
  struct Case {
    const char* what;
    std::function<void()> action;
    bool repaints;
  } cases[] = {
      {"nothing changed", [&] { handler->UpdateScrolls(true); }, false},
      {"a timer of the control", [&] { win::SendMessageW(raw, win::WM_TIMER, kControlTimer, 0); }, false},
      {"a position that moves the thumb",
       [&] {
         setPos(500);
         handler->UpdateScrolls(true);
       },
       true},
      {"the same position again", [&] { handler->UpdateScrolls(true); }, false},
      {"a position the thumb cannot show",
       [&] {
         setPos(samePlace);
         handler->UpdateScrolls(true);
       },
       false},
      {"a page that lengthens the thumb",
       [&] {
         SetRange(win::SB_VERT, 0, 999, 400, samePlace);
         Pump();
         handler->UpdateScrolls(true);
       },
       true},
      {"the frame painted", [&] { win::SendMessageW(raw, win::WM_NCPAINT, 1, 0); }, true},
      {"a disabled bar",
       [&] {
         win::EnableScrollBar(raw, win::SB_VERT, win::ESB_DISABLE_BOTH);
         handler->UpdateScrolls(true);
       },
       true},
      {"still disabled", [&] { handler->UpdateScrolls(true); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(repainted(c.action), c.repaints) << c.what;
}

// Bars painted again with their frame take their kept images and draw only what the window no longer shows:
// nothing changed, nothing goes to the display; a bar or the corner drawn over is put back.
TEST_F(ScrollWndTest, BarsPaintedAgainUnchangedAreNotPresented) {
  Make();
  const TRect v = BarRect(1), hz = BarRect(0);
  const std::vector<win::POINT> marks{InWindow(v.left + 1, v.top + 30), InWindow(hz.left + 30, hz.top + 1),
                                      InWindow(v.left + 1, hz.top + 1)};
  const display::SurfaceId surface = win::DisplaySurfaceOf(form->Handle());
  auto pixel = [&](const win::POINT& p) {
    const win::HDC dc = win::GetWindowDC(raw);
    const win::COLORREF c = win::GetPixel(dc, p.x, p.y);
    win::ReleaseDC(raw, dc);
    return c;
  };
  std::vector<win::COLORREF> shown;
  for (const win::POINT& p : marks) shown.push_back(pixel(p));
  for (std::size_t marked = 0; marked <= marks.size(); ++marked) {
    if (marked < marks.size()) {
      const win::HDC dc = win::GetWindowDC(raw);
      win::SetPixel(dc, marks[marked].x, marks[marked].y, 0x123456);
      win::ReleaseDC(raw, dc);
    }
    const int before = display::Headless().State(surface)->presents;
    handler->FrameRepainted();  // as a frame painted again: the bars are drawn whatever they showed
    handler->UpdateScrolls(true);
    EXPECT_EQ(display::Headless().State(surface)->presents > before, marked < marks.size()) << marked;
    for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(pixel(marks[i]), shown[i]) << marked << " " << i;
  }
}

TEST_F(ScrollWndTest, DisabledBarIsFadedTowardTheParentAndHasNoThumb) {
  Make();
  SetRange(win::SB_VERT, 0, 99, 10, 45);
  const TRect v = BarRect(1);
  const auto [start, length] = Thumb(1);
  win::EnableScrollBar(raw, win::SB_VERT, win::ESB_DISABLE_BOTH);
  auto b = Snapshot();
  const TColor parent = manager->GetGlobalColor();
  const TColor thumbPlace = PixelAt(b.get(), v.left + 1, start + length / 2);
  EXPECT_NE(thumbPlace, kThumb);
  const TColor page = PixelAt(b.get(), v.left + 1, start - 2);
  EXPECT_NE(page, kPageBefore);
  for (int shift : {0, 8, 16}) {  // each channel moved from the page colour toward the parent's
    const int from = (kPageBefore >> shift) & 0xFF, to = (parent >> shift) & 0xFF, got = (page >> shift) & 0xFF;
    EXPECT_LE(std::abs(got - to), std::abs(from - to)) << shift;
  }
  // The horizontal bar stays as it was.
  EXPECT_EQ(PixelAt(b.get(), BarRect(0).left + 1, BarRect(0).top + 1), kButton);
}

// A disabled bar shows no thumb, but its pages still meet where the thumb's middle is: with the thumb at the top,
// the page after it starts there, not at the bar's middle.
TEST_F(ScrollWndTest, DisabledBarsPagesMeetAtTheThumbsMiddle) {
  Make();
  SetRange(win::SB_VERT, 0, 99, 10, 0);
  const TRect v = BarRect(1);
  const auto [start, length] = Thumb(1);
  win::EnableScrollBar(raw, win::SB_VERT, win::ESB_DISABLE_BOTH);
  auto b = Snapshot();
  const int x = (v.left + v.right) / 2;
  const TColor before = PixelAt(b.get(), x, start + length / 2 - 2);
  const TColor after = PixelAt(b.get(), x, start + length / 2 + 2);
  const TColor lower = PixelAt(b.get(), x, (v.top + v.bottom) / 2 + 10);
  EXPECT_NE(before, after);
  EXPECT_EQ(after, lower);
}

// A parent that answers the background question with a picture of its own, every pixel different (its colour
// tells where it lies), as a skinned group box or panel does with its cache.
forms::TBitmap* gPicture = nullptr;
std::uint32_t PicturePixel(int X, int Y) { return 0xFF000000u | ((X * 3) & 0xFF) << 16 | ((Y * 3) & 0xFF) << 8 | 0x40; }
LRESULT PictureProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == SM_ALPHACMD && win::HIWORD(w) == skcGetBackground && gPicture) {
    auto& q = *reinterpret_cast<TacBackgroundQuery*>(l);
    q.Bmp = gPicture;
    q.X = q.Y = 0;
    q.AnswerType = 2;
    return 1;
  }
  return win::DefWindowProcW(h, m, w, l);
}

TEST_F(ScrollWndTest, DisabledBarIsFadedTowardTheParentsPictureUnderTheBar) {
  Start(true, ScrollSections());
  std::unique_ptr<forms::TBitmap> picture(NewBitmap32(280, 180));
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 280; ++x) SetPixel32(picture.get(), x, y, PicturePixel(x, y));
  gPicture = picture.get();
  static bool registered = false;
  if (!registered) {
    win::WNDCLASSEXW wc;
    wc.lpfnWndProc = &PictureProc;
    wc.lpszClassName = u"ScrollBarTestPicture";
    ASSERT_NE(win::RegisterClassExW(&wc), 0);
    registered = true;
  }
  const HWND parent = win::CreateWindowExW(0, u"ScrollBarTestPicture", u"picture", win::WS_CHILD | win::WS_VISIBLE, 4,
                                           6, 280, 180, form->Handle(), nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  MakeWindow(win::WS_BORDER, 0, 160, 120, 30, 40, parent);
  const TRect v = BarRect(1);
  std::unique_ptr<forms::TBitmap> enabled = Snapshot();
  win::EnableScrollBar(raw, win::SB_VERT, win::ESB_DISABLE_BOTH);
  // The arrows at both ends: (155 x the parent's pixel under it + 100 x the bar's) / 256.
  auto expectFaded = [&](int Shift) {
    std::unique_ptr<forms::TBitmap> disabled = Snapshot();
    for (int y : {v.top + 1, v.bottom - 2}) {
      SCOPED_TRACE(y);
      const win::POINT w = InWindow(v.left + 1, y);
      win::POINT p{v.left + 1, y};
      win::ScreenToClient(parent, &p);
      const std::uint32_t under = PicturePixel(p.x + Shift, p.y), bar = GetPixel32(enabled.get(), w.x, w.y);
      const std::uint32_t got = GetPixel32(disabled.get(), w.x, w.y);
      for (int shift : {0, 8, 16}) {
        const int expected = (int((under >> shift) & 0xFF) * 155 + int((bar >> shift) & 0xFF) * 100) >> 8;
        EXPECT_EQ(int((got >> shift) & 0xFF), expected) << std::hex << got << " under " << under << " bar " << bar;
      }
    }
  };
  expectFaded(0);
  // The picture changes under the bar, nothing else does: the bar painted again is faded toward the new pixels.
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 280; ++x) SetPixel32(picture.get(), x, y, PicturePixel(x + 5, y));
  handler->FrameRepainted();
  handler->UpdateScrolls(true);
  expectFaded(5);
  FreeWndHandler(handler);
  handler = nullptr;
  win::DestroyWindow(raw);
  raw = nullptr;
  win::DestroyWindow(parent);
  gPicture = nullptr;
}

TEST_F(ScrollWndTest, CornerAtTheFormsBottomRightShowsTheGripAndSizesTheForm) {
  Start(true, ScrollSections());
  TRect fc{};
  win::GetClientRect(form->Handle(), &fc);
  for (bool atGrip : {false, true}) {
    SCOPED_TRACE(atGrip ? "at the form's corner" : "inside the form");
    MakeWindow(0, 0, 160, 120, atGrip ? fc.right - 160 : 20, atGrip ? fc.bottom - 120 : 20);
    TacSkinData* sd = handler->SkinData->CommonSkinData();
    ASSERT_GE(sd->CheckBox[1], 0);
    sd->GripRightBottom = sd->CheckBox[1];  // a 16 x 16 image of one colour stands in for the grip
    const TRect v = BarRect(1), h = BarRect(0);
    const LRESULT hit =
        win::SendMessageW(raw, win::WM_NCHITTEST, 0,
                          win::MAKELPARAM(static_cast<win::WORD>(v.right - 2), static_cast<win::WORD>(h.bottom - 2)));
    EXPECT_EQ(hit == win::HTBOTTOMRIGHT, atGrip);
    const TColor grip = PixelAt(Snapshot().get(), v.right - 2, h.bottom - 2);
    EXPECT_EQ(grip == 0x800000, atGrip);  // the master bitmap's check-box block
    FreeWndHandler(handler);
    win::DestroyWindow(raw);
    raw = nullptr;
  }
}

TEST_F(ScrollWndTest, LeftScrollBarPutsTheBarAndCornerAtTheLeft) {
  Make(win::WS_BORDER, win::WS_EX_LEFTSCROLLBAR);
  TRect w{};
  win::GetWindowRect(raw, &w);
  const TRect v = BarRect(1), h = BarRect(0);
  EXPECT_EQ(v.left, w.left + 1);
  EXPECT_EQ(h.left, v.right);
  EXPECT_EQ(h.right, w.right - 1);
  auto b = Snapshot();
  EXPECT_EQ(PixelAt(b.get(), v.left + 2, h.top + 2), kPageBefore);  // the corner, bottom left
  EXPECT_EQ(PixelAt(b.get(), v.left + 1, v.top + 1), kButton);
}

}  // namespace
