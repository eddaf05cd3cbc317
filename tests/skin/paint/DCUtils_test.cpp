#include "skin/paint/DCUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/containers.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/paint/support/headless_forms.h"

namespace skin {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;  // a new bitmap's pixel

// A 32-bit bitmap of the given size, every pixel kWhite.
struct Surface {
  Surface(int w, int h) {
    bmp.SetPixelFormat(forms::TPixelFormat::pf32bit);
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, kWhite);
  }
  win::HDC DC() { return bmp.Canvas()->Handle(); }
  std::uint32_t At(int x, int y) { return static_cast<std::uint32_t*>(bmp.ScanLine(y))[x]; }
  void Set(int x, int y, std::uint32_t v) { static_cast<std::uint32_t*>(bmp.ScanLine(y))[x] = v; }
  // The picture as rows of characters: the key of each pixel's value in `keys`, '?' for any other value.
  std::vector<std::string> Picture(const std::vector<std::pair<char, std::uint32_t>>& keys) {
    std::vector<std::string> rows;
    for (int y = 0; y < bmp.Height(); ++y) {
      std::string row;
      for (int x = 0; x < bmp.Width(); ++x) {
        char c = '?';
        for (auto& [k, v] : keys)
          if (At(x, y) == v) c = k;
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }
  TBitmap bmp;
};

// A TColor as the 32-bit pixel GDI writes (blue in the low byte, alpha 0).
std::uint32_t Px(win::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

const std::uint32_t kRed = Px(0x0000FF), kBlue = Px(0xFF0000);

TEST(DCFills, FillRectResolvesSystemColoursAndKeepsTheDCState) {
  Surface s(4, 3);
  win::HGDIOBJ brush = win::GetCurrentObject(s.DC(), win::OBJ_BRUSH);
  FillRectWithColor(s.DC(), TRect{1, 1, 3, 2}, forms::clBtnFace);
  EXPECT_EQ(s.Picture({{'.', kWhite}, {'F', Px(win::GetSysColor(win::COLOR_BTNFACE))}}),
            (std::vector<std::string>{"....", ".FF.", "...."}));
  EXPECT_EQ(win::GetCurrentObject(s.DC(), win::OBJ_BRUSH), brush);
}

TEST(DCFills, BorderStripsByWidth) {
  struct Case {
    int l, t, r, b;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {"......", "......", "......", "......", "......"}},
      {1, 1, 1, 1, {"......", ".####.", ".#..#.", ".####.", "......"}},
      {2, 1, 0, 0, {"......", ".####.", ".##...", ".##...", "......"}},
      {0, 0, 1, 2, {"......", "....#.", ".####.", ".####.", "......"}},
      // A left strip wider than the rectangle reaches past it up to the DC's clip.
      {9, 0, 0, 0, {"......", ".#####", ".#####", ".#####", "......"}},
  };
  for (const Case& c : cases) {
    Surface s(6, 5);
    int saved = win::SaveDC(s.DC());
    win::IntersectClipRect(s.DC(), 0, 0, 6, 5);
    FillBorderWithColor(s.DC(), TRect{1, 1, 5, 4}, c.l, c.t, c.r, c.b, 0x0000FF);
    win::RestoreDC(s.DC(), saved);
    EXPECT_EQ(s.Picture({{'.', kWhite}, {'#', kRed}}), c.want) << c.l << c.t << c.r << c.b;
  }
}

TEST(DCFills, CopyBorderStripsFromTheSamePlaceOfTheSource) {
  struct Case {
    int l, t, r, b;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // Only L given: a frame of that width on every side.
      {1, 0, 0, 0, {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"}},
      {2, 0, 0, 0, {"......", ".####.", ".####.", ".####.", ".####.", "......"}},
      {-3, 0, 0, 0, {"......", "......", "......", "......", "......", "......"}},  // negative L counts as 0
      // With B given, T and R are taken as they are.
      {1, 0, 0, 1, {"......", ".#....", ".#....", ".#....", ".####.", "......"}},
      {0, 2, 1, 1, {"......", ".####.", ".####.", "....#.", ".####.", "......"}},
  };
  for (const Case& c : cases) {
    Surface src(8, 8), dst(6, 6);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) src.Set(x, y, kBlue);
    CopyBorderStrips(dst.DC(), 1, 1, 4, 4, src.DC(), 3, 3, c.l, c.t, c.r, c.b);
    EXPECT_EQ(dst.Picture({{'.', kWhite}, {'#', kBlue}}), c.want) << c.l << c.t << c.r << c.b;
  }
  // The strips come from the matching place of the source.
  Surface src(8, 8), dst(4, 4);
  src.Set(5, 2, kRed);
  CopyBorderStrips(dst.DC(), 0, 0, 4, 4, src.DC(), 2, 2, 1, 0, 0, 0);
  EXPECT_EQ(dst.At(3, 0), kRed);
}

TEST(DCFrames, BevelFrameDrawsRingsAndShrinksTheRectangle) {
  Surface s(6, 6);
  TRect r{0, 0, 6, 6};
  int width = 2;
  // The first colour is resolved, the second taken as it is.
  DrawBevelFrameDC(s.DC(), r, forms::clBtnShadow, width, 0x0000FF);
  EXPECT_EQ(s.Picture({{'.', kWhite}, {'1', Px(win::GetSysColor(win::COLOR_BTNSHADOW))}, {'2', kRed}}),
            (std::vector<std::string>{"111112", "111122", "11..22", "11..22", "122222", "222222"}));
  EXPECT_EQ(r, (TRect{2, 2, 4, 4}));
  EXPECT_EQ(width, 0);
}

TEST(DCFrames, DottedFocusFrameStaysInsideTheRectangle) {
  struct Case {
    TColor c1, c2;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {0x0000FF, 0xFF0000, {".121..", "1..1..", "2122..", "......"}},
      {forms::clNone, 0xFF0000, {"..2...", "......", "2.22..", "......"}},
  };
  for (const Case& c : cases) {
    Surface s(6, 4);
    DrawDottedFocusFrame(s.bmp.Canvas(), TRect{0, 0, 4, 3}, c.c1, c.c2);
    EXPECT_EQ(s.Picture({{'.', kWhite}, {'1', kRed}, {'2', kBlue}}), c.want);
  }
}

TEST(Regions, RunsOfTheKeyColourAreCutOut) {
  Surface s(5, 3);
  const std::uint32_t key = 0x00FF00FF;
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {4, 0}, {2, 2}}) s.Set(x, y, key);
  s.Set(3, 1, key | 0xFF000000);  // the alpha byte counts: not a key pixel

  TRects runs;
  CollectColorRuns(runs, &s.bmp, 0xFF00FF);
  EXPECT_EQ(runs, (TRects{{0, 0, 2, 1}, {4, 0, 5, 1}, {2, 2, 3, 3}}));

  win::HRGN rgn = nullptr;
  MakeRgnExcludingColor(rgn, &s.bmp, 0xFF00FF);
  std::vector<std::string> inside;
  for (int y = 0; y < 3; ++y) {
    std::string row;
    for (int x = 0; x < 5; ++x) row += win::PtInRegion(rgn, x, y) ? '#' : '.';
    inside.push_back(row);
  }
  EXPECT_EQ(inside, (std::vector<std::string>{"..##.", "#####", "##.##"}));
  win::DeleteObject(rgn);

  // Without the key the region is the whole bitmap.
  Surface plain(5, 3);
  MakeRgnExcludingColor(rgn, &plain.bmp, 0xFF00FF);
  win::HRGN full = win::CreateRectRgn(0, 0, 5, 3);
  EXPECT_TRUE(win::EqualRgn(rgn, full));
  win::DeleteObject(rgn);
  win::DeleteObject(full);
}

TEST(Regions, TransparentCornersOfABorderImage) {
  // A border image 6 wide and 4 high (no mask) at (2, 1) of the master bitmap, borders 2 left and right, 1 top and
  // bottom; magenta marks the see-through corner pixels.
  Surface master(10, 6);
  const std::uint32_t m = 0x00FF00FF;
  master.Set(2, 1, m);
  master.Set(3, 1, m);
  master.Set(7, 1, m);
  master.Set(2, 4, m);
  master.Set(6, 4, m);
  master.Set(7, 4, m);
  master.Set(4, 1, m);  // outside the corner slices
  rtl::TObject manager;
  TsMaskData image;
  image.Bmp = &master.bmp;
  image.Manager = &manager;
  image.R = TRect{2, 1, 8, 5};
  image.Width = 6;
  image.Height = 4;
  image.WL = image.WR = 2;
  image.WT = image.WB = 1;

  TRects top;
  GetTransparentCornerRects(top, 20, image, 1, false, 10);
  // Left slice at Offset + column; right slice at TargetWidth + column - Width - Offset.
  EXPECT_EQ(top, (TRects{{1, 10, 3, 11}, {18, 10, 19, 11}}));

  TRects bottom;
  GetTransparentCornerRects(bottom, 20, image, 1, true, 10);
  EXPECT_EQ(bottom, (TRects{{1, 9, 2, 10}, {17, 9, 19, 10}}));

  // Rows beyond the bitmap, or no manager: nothing.
  TRects none;
  image.WB = 9;
  GetTransparentCornerRects(none, 20, image, 0, true, 0);
  image.WB = 1;
  image.Manager = nullptr;
  GetTransparentCornerRects(none, 20, image, 0, false, 0);
  EXPECT_TRUE(none.empty());
}

TEST(CacheInfo, FromABackgroundAnswer) {
  TBitmap bmp;
  TacBackgroundQuery q;
  q.Bmp = &bmp;
  q.X = 3;
  q.Y = 4;
  q.Color = forms::clBtnFace;
  q.FillRect = TRect{1, 2, 3, 4};
  q.AnswerType = 2;
  TCacheInfo ci = BackgroundQueryToCacheInfo(q);
  EXPECT_TRUE(ci.Ready);
  EXPECT_EQ(ci.Bmp, &bmp);
  EXPECT_EQ(ci.X, 3);
  EXPECT_EQ(ci.Y, 4);
  EXPECT_EQ(ci.FillColor, 0xFF00FF);
  EXPECT_EQ(ci.FillRect, (TRect{0, 0, 0, 0}));
  q.AnswerType = 1;
  ci = BackgroundQueryToCacheInfo(q);
  EXPECT_FALSE(ci.Ready);
  EXPECT_EQ(ci.FillColor, static_cast<TColor>(win::GetSysColor(win::COLOR_BTNFACE)));
  EXPECT_EQ(ci.FillRect, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(ci.X, 3);
}

TEST(EntryPoints, MissingOnesDoNothing) {
  StartDCUtils();
  win::HMODULE user = win::LoadLibraryW(u"user32.dll");
  EXPECT_EQ(LayeredWindowsSupported(), win::GetProcAddress(user, "UpdateLayeredWindow") != nullptr);
  StopDCUtils();
  EXPECT_FALSE(LayeredWindowsSupported());
  Surface s(2, 2);
  CallSetLayout(s.DC(), 1);
  EXPECT_EQ(CallGetLayout(s.DC()), 0u);
}

// ---- Children and the parent's background --------------------------------------------------------------------------

// A windowed control that answers the background questions as told and paints a red square at (10, 10, 20, 20).
class Parent : public forms::TWinControl {
 public:
  Parent() : forms::TWinControl(nullptr) {}
  int answerType = 0;
  win::LRESULT bgColor = 0;
  std::vector<win::UINT> painted;

 protected:
  void WndProc(forms::TMessage& m) override {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcGetBackground) {
      auto* q = reinterpret_cast<TacBackgroundQuery*>(m.LParam);
      q->AnswerType = answerType;
      m.Result = 1;
      return;
    }
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcGetBGColor) {
      m.Result = bgColor;
      return;
    }
    if (m.Msg == win::WM_ERASEBKGND || m.Msg == win::WM_PAINT) {
      painted.push_back(m.Msg);
      if (m.Msg == win::WM_PAINT) {
        win::RECT rc{10, 10, 20, 20};
        win::HBRUSH red = win::CreateSolidBrush(0x0000FF);
        win::FillRect(reinterpret_cast<win::HDC>(m.WParam), &rc, red);
        win::DeleteObject(red);
      }
      m.Result = 1;
      return;
    }
    forms::TWinControl::WndProc(m);
  }
};

TEST(BackgroundQuery, AnAnswerOfTheParentIsTakenAsItIs) {
  Parent parent;
  parent.answerType = 3;  // not ready yet
  TacBackgroundQuery q;
  q.Bmp = reinterpret_cast<TBitmap*>(&parent);
  EXPECT_TRUE(QueryControlBackground(q, &parent, false));
  EXPECT_EQ(q.AnswerType, 3);
  EXPECT_EQ(q.Bmp, nullptr);
  EXPECT_TRUE(parent.painted.empty());
}

TEST(BackgroundQuery, UnansweredWithoutDrawingGivesTheBackgroundColour) {
  Parent parent;
  parent.SetColor(forms::clBtnFace);
  TacBackgroundQuery q;
  parent.bgColor = 0x123456;
  EXPECT_TRUE(QueryControlBackground(q, &parent, false));
  EXPECT_EQ(q.AnswerType, 1);
  EXPECT_EQ(q.Color, 0x123456);
  parent.bgColor = 0;  // no colour answer: the control's own colour, resolved
  QueryControlBackground(q, &parent, false);
  EXPECT_EQ(q.Color, static_cast<TColor>(win::GetSysColor(win::COLOR_BTNFACE)));
}

TEST(BackgroundQuery, UnansweredWithDrawingPaintsTheParentUnderTheChild) {
  Parent parent;
  Surface s(10, 10);
  TacBackgroundQuery q;
  q.X = 5;  // the child's place in the parent
  q.Y = 5;
  q.R = TRect{0, 0, 8, 8};
  q.DrawDC = s.DC();
  EXPECT_TRUE(QueryControlBackground(q, &parent, true));
  EXPECT_EQ(q.AnswerType, 0);
  EXPECT_EQ(parent.painted, (std::vector<win::UINT>{win::WM_ERASEBKGND, win::WM_PAINT}));
  // The parent's square from (10, 10) lands at (5, 5) and is cut at the asked area.
  EXPECT_EQ(s.Picture({{'.', kWhite}, {'#', kRed}}),
            (std::vector<std::string>{"..........", "..........", "..........", "..........", "..........",
                                      ".....###..", ".....###..", ".....###..", "..........", ".........."}));
  EXPECT_EQ(q.R, (TRect{5, 5, 13, 13}));
  win::POINT origin{1, 1};
  win::GetViewportOrgEx(s.DC(), &origin);
  EXPECT_EQ(origin.x, 0);  // the DC is given back as it was
  EXPECT_EQ(origin.y, 0);
}

class WindowQuery : public skintest::HeadlessFormsTest {};

TEST_F(WindowQuery, OnlyAnAnsweredQueryIsTrue) {
  ASSERT_EQ(DefaultManager(), nullptr);
  auto* form = new forms::TForm(forms::Application);
  auto* answering = new Parent;
  answering->SetParent(form);
  answering->answerType = 2;
  auto* silent = new Parent;
  silent->SetParent(form);

  TacBackgroundQuery q;
  EXPECT_TRUE(QueryWindowBackground(q, answering->Handle(), false));
  EXPECT_EQ(q.AnswerType, 2);

  // No answer and no active skin: the button face colour.
  EXPECT_FALSE(QueryWindowBackground(q, silent->Handle(), false));
  EXPECT_EQ(q.AnswerType, 1);
  EXPECT_EQ(q.Color, forms::clBtnFace);

  Surface s(10, 10);
  q.X = q.Y = 5;
  q.R = TRect{0, 0, 10, 10};
  q.DrawDC = s.DC();
  EXPECT_FALSE(QueryWindowBackground(q, silent->Handle(), true));
  EXPECT_EQ(s.At(9, 9), kRed);
}

TEST_F(WindowQuery, ChildrenClippedOutOfTheParentsDC) {
  ASSERT_EQ(DefaultManager(), nullptr);
  auto* form = new forms::TForm(forms::Application);
  auto* container = new forms::TPanel(form);
  container->SetParent(form);
  container->SetBounds(0, 0, 40, 20);
  auto add = [&](forms::TControl* c, int left) {
    c->SetParent(container);
    c->SetBounds(left, 2, 4, 3);
  };
  add(new forms::TPanel(form), 1);
  auto* hidden = new forms::TPanel(form);
  add(hidden, 6);
  hidden->SetVisible(false);
  add(new forms::TSplitter(form), 11);
  add(new forms::TLabel(form), 16);  // graphic, no default manager: painted with the parent

  auto clipped = [&] {
    Surface s(24, 8);
    int saved = win::SaveDC(s.DC());
    ExcludeChildrenClip(s.DC(), container, 1, 1);
    FillRectWithColor(s.DC(), TRect{0, 0, 24, 8}, 0x0000FF);
    win::RestoreDC(s.DC(), saved);
    return s.Picture({{'.', kWhite}, {'#', kRed}});
  };
  std::vector<std::string> pic = clipped();
  EXPECT_EQ(pic[3], "##....##################");
  EXPECT_EQ(pic[5], "##....##################");
  EXPECT_EQ(pic[6], "########################");

  // With a default manager whose graphic controls are not see-through, they are clipped out too.
  {
    TsSkinManager manager(nullptr);
    ASSERT_EQ(DefaultManager(), &manager);
    ASSERT_FALSE(manager.Options()->StdImgTransparency());
    pic = clipped();
    EXPECT_EQ(pic[3], "##....###########....###");
    manager.Options()->SetByIndex(5, true);
    pic = clipped();
    EXPECT_EQ(pic[3], "##....##################");
  }
}

}  // namespace
}  // namespace skin
