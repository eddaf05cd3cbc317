// The spin edit of the repeat count beside "Пуск", as the user reads it: a typed value shows whole, and in the same
// place, whether the edit has the focus (the edit writes the text) or not (the skin paints it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

#include "console/Unit1.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using console::Form1;

// The client area of a control on the screen: where an edit writes its text while it has the focus.
win::RECT ClientOnScreen(forms::TWinControl* c) {
  win::RECT r{};
  win::GetClientRect(c->Handle(), &r);
  win::MapWindowPoints(c->Handle(), nullptr, reinterpret_cast<win::POINT*>(&r), 2);
  return r;
}

// How far apart two colours are: the sum of the differences of their channels.
int Distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return d;
}

// The first and last columns with ink: pixels far from the picture's commonest colour, its background.
std::pair<int, int> InkColumns(const Picture& p) {
  std::map<std::uint32_t, int> count;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) ++count[p.Pixel(x, y)];
  const std::uint32_t bg =
      std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  int first = -1, last = -1;
  for (int x = 0; x < p.width; ++x)
    for (int y = 0; y < p.height; ++y)
      if (Distance(p.Pixel(x, y), bg) > 192) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

// The width of a text in the control's font.
int TextWidth(forms::TWinControl* c, const rtl::String& text) {
  win::HDC dc = win::GetDC(c->Handle());
  win::HGDIOBJ old = win::SelectObject(dc, c->Font()->Handle());
  win::SIZE s{};
  win::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  win::SelectObject(dc, old);
  win::ReleaseDC(c->Handle(), dc);
  return s.cx;
}

using SpinText = Desktop;

TEST_P(SpinText, TheRepeatCountShowsWholeWithAndWithoutTheFocus) {
  skin::TsSpinEdit* spin = Form1->SpinEdit1;
  Click(At(spin, 8, spin->Height() / 2));
  ASSERT_TRUE(SettleUntil([&] { return spin->Focused(); }));
  Key("ctrl+a");
  Xdo({"type", "--delay", "30", "100"});
  ASSERT_TRUE(SettleUntil([&] { return spin->Text() == u"100"; }));
  win::HideCaret(spin->Handle());  // the caret is not part of the text
  Settle();
  const win::RECT area = ClientOnScreen(spin);
  const Picture focused = Screen(area);

  Key("Tab");
  ASSERT_TRUE(SettleUntil([&] { return !spin->Focused(); }));
  EXPECT_EQ(spin->Value(), 100);
  const Picture painted = Screen(area);
  ASSERT_EQ(painted.width, focused.width);
  ASSERT_EQ(painted.height, focused.height);

  // Whole: the ink spans the text's width, less at most a pixel of side bearing on each side.
  const auto [first, last] = InkColumns(painted);
  ASSERT_GE(first, 0) << "no text painted";
  EXPECT_GE(last - first + 1, TextWidth(spin, u"100") - 2)
      << "the text shows in columns " << first << ".." << last << " of the " << painted.width << " the edit has";
  // The same as the edit showed it: no pixel moved, none cut. (The skin's face under the text may differ from the
  // edit's plain colour by a shade.)
  int differing = 0, firstX = -1;
  for (int y = 0; y < painted.height; ++y)
    for (int x = 0; x < painted.width; ++x)
      if (Distance(painted.Pixel(x, y), focused.Pixel(x, y)) > 24) {
        if (differing++ == 0) firstX = x;
      }
  EXPECT_EQ(differing, 0) << "pixels of the text changed with the focus, the first in column " << firstX;
}

INSTANTIATE_TEST_SUITE_P(Looks, SpinText, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
