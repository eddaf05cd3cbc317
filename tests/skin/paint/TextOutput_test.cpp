// Captions in section colours (contours, disabled mixes, the standard look), the glow behind a text and the blur
// of its mask, and the text measuring helpers.
#include "skin/paint/TextOutput.h"

#include <gtest/gtest.h>

#include "skin/engine/sCommonData.h"
#include "skin/engine/sMaskData.h"
#include "skin/engine/sSkinManager.h"
#include "platform/forms/containers.h"
#include "skin/paint/AlphaText.h"
#include "skin/paint/sStyleSimply.h"
#include "support/bitmap32.h"

using namespace skin;
using namespace skin_test;

namespace {

Bitmap WithFont(Bitmap B, int Height = -16) {
  B->Canvas()->Font()->SetName(u"DejaVu Sans");
  B->Canvas()->Font()->SetHeight(Height);
  B->Canvas()->Font()->SetStyle(forms::TFontStyles{forms::TFontStyle::fsBold});
  B->Canvas()->Brush()->SetStyle(forms::TBrushStyle::bsClear);
  return B;
}

// The box of pixels that differ from Background.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Box InkBox(forms::TBitmap* B, std::uint32_t Background) {
  Box b;
  for (int y = 0; y < B->Height(); ++y)
    for (int x = 0; x < B->Width(); ++x)
      if (At(B, x, y) != Background) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// An 8-bit bitmap of W x H whose bytes are given by F; palette index = grey level.
Bitmap ByteBitmap(int W, int H, const std::function<std::uint8_t(int, int)>& F) {
  Bitmap b(new TBitmap);
  b->SetPixelFormat(forms::TPixelFormat::pf8bit);
  b->SetSize(W, H);
  for (int y = 0; y < H; ++y) {
    auto* row = static_cast<std::uint8_t*>(b->ScanLine(y));
    for (int x = 0; x < W; ++x) row[x] = F(x, y);
  }
  return b;
}
std::uint8_t ByteAt(const Bitmap& B, int X, int Y) { return static_cast<std::uint8_t*>(B->ScanLine(Y))[X]; }

// ---- Blur ----------------------------------------------------------------------------------------------------------
TEST(TextBlur, KernelWeightsAreFlatAndTheHalfWidthDropsTheOutermostOne) {
  struct Case {
    double radius;
    int size;
  } cases[] = {{5, 4}, {2, 1}, {0.8, 1}, {0, 1}, {-3, 1}, {20, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    const TacBlurKernel k = MakeBlurKernel(c.radius);
    EXPECT_EQ(k.Size, c.size);
    const int n = 2 * c.size + 1;
    for (int i = -16; i <= 16; ++i) {
      const bool in = std::abs(i) <= c.size && (c.radius >= 0.85 || i == 0);
      EXPECT_NEAR(k.Weights[16 + i], in ? 1.0 / (c.radius >= 0.85 ? n : 1) : 0.0, 1e-6) << i;
    }
  }
}

TEST(TextBlur, ByteBitmapsBlurRowsThenColumnsWithEdgesRepeated) {
  // One black pixel in white: radius 5 averages over 9 pixels each way.
  Bitmap b = ByteBitmap(20, 20, [](int x, int y) { return x == 10 && y == 10 ? 0 : 255; });
  BlurByteBitmap(b.get(), 5);
  EXPECT_EQ(ByteAt(b, 10, 10), 252);  // (8 * 255 + 227) / 9
  EXPECT_EQ(ByteAt(b, 14, 14), 252);
  EXPECT_EQ(ByteAt(b, 15, 10), 255);
  EXPECT_EQ(ByteAt(b, 10, 5), 255);

  // A black first column: the row blur repeats the edge pixel.
  Bitmap edge = ByteBitmap(12, 1, [](int x, int) { return x == 0 ? 0 : 255; });
  BlurByteBitmap(edge.get(), 5);
  EXPECT_EQ(ByteAt(edge, 0, 0), 113);  // 4 of 9 samples white
  EXPECT_EQ(ByteAt(edge, 4, 0), 227);
  EXPECT_EQ(ByteAt(edge, 5, 0), 255);

  Bitmap flat = ByteBitmap(5, 5, [](int x, int) { return x == 2 ? 0 : 255; });
  BlurByteBitmap(flat.get(), 0.5);  // no blur
  EXPECT_EQ(ByteAt(flat, 2, 2), 0);
  EXPECT_EQ(ByteAt(flat, 1, 2), 255);

  Bitmap rgb = Filled(5, 5, 0xFF000000);
  BlurByteBitmap(rgb.get(), 5);  // only 8-bit bitmaps
  EXPECT_EQ(At(rgb.get(), 2, 2), 0xFF000000u);
}

// ---- Glow ----------------------------------------------------------------------------------------------------------
TEST(TextGlow, GlowLiesAroundTheShiftedTextAndTheMaskIsReusedAsItIs) {
  Bitmap b = WithFont(Filled(70, 50, 0));
  const TRect rect{20, 15, 44, 33};
  TBitmap* mask = nullptr;
  PaintTextGlow(b.get(), u"W", rect, mask, 0x0000FF, 3, goAll, win::DT_SINGLELINE);
  ASSERT_NE(mask, nullptr);
  // The text rectangle moved by (1, 1) and widened by Size + 4 on each side.
  EXPECT_EQ(mask->Width(), 24 + 14);
  EXPECT_EQ(mask->Height(), 18 + 14);
  EXPECT_EQ(mask->PixelFormat(), forms::TPixelFormat::pf8bit);
  const Box box = InkBox(b.get(), 0);
  EXPECT_GE(box.left, 21 - 7);
  EXPECT_GE(box.top, 16 - 7);
  EXPECT_LE(box.right, 44 + 7);
  EXPECT_LE(box.bottom, 33 + 7);
  EXPECT_LT(box.left, 21);  // the glow reaches beyond the text
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 70; ++x) {
      const std::uint32_t p = At(b.get(), x, y);
      EXPECT_EQ(Green(p) + Blue(p), 0);
      EXPECT_LE(Red(p), Alpha(p));
    }

  // The same mask again, even for another text: nothing is redrawn, the glow is laid once more.
  std::vector<std::uint8_t> before;
  for (int y = 0; y < mask->Height(); ++y)
    for (int x = 0; x < mask->Width(); ++x) before.push_back(static_cast<std::uint8_t*>(mask->ScanLine(y))[x]);
  Bitmap again = WithFont(Filled(70, 50, 0));
  PaintTextGlow(again.get(), u"I", rect, mask, 0x0000FF, 3, goAll, win::DT_SINGLELINE);
  std::size_t i = 0;
  for (int y = 0; y < mask->Height(); ++y)
    for (int x = 0; x < mask->Width(); ++x) ASSERT_EQ(static_cast<std::uint8_t*>(mask->ScanLine(y))[x], before[i++]);
  EXPECT_TRUE(SamePixels(again.get(), b.get()));
  delete mask;
}

TEST(TextGlow, TheGlowMixesIntoWhatIsThereAndRaisesAlpha) {
  Bitmap b = WithFont(Filled(60, 40, 0x80FFFFFF));
  TBitmap* mask = nullptr;
  PaintTextGlow(b.get(), u"H", TRect{15, 10, 35, 28}, mask, 0x000000, 2, goAll, win::DT_SINGLELINE);
  int darker = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const std::uint32_t p = At(b.get(), x, y);
      EXPECT_GE(Alpha(p), 0x80);
      if (p != 0x80FFFFFF) {
        ++darker;
        EXPECT_LT(Red(p), 255);
      }
    }
  EXPECT_GT(darker, 20);
  delete mask;
}

// The glow of a text whose rectangle (or glow) reaches past the bitmap is the part of the glow the whole
// rectangle would give; its mask covers that part and the blur's reach, not the whole rectangle.
TEST(TextGlow, RectanglesReachingPastTheTargetAreClipped) {
  const struct {
    TRect r;
    int size;
    win::UINT flags;
  } cases[] = {
      {{-5, -3, 35, 19}, 3, win::DT_SINGLELINE},
      {{-400, -293, 430, 308}, 3, win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER},  // a long run, a large font
      {{10, 5, 900, 700}, 2, win::DT_SINGLELINE},
      {{2, 1, 30, 16}, 600, win::DT_SINGLELINE},  // a glow far larger than the bitmap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r.left);
    // The whole glow on a bitmap that holds it, the text's rectangle moved in by the glow's margin.
    const int margin = c.size + 4 + 1;
    Bitmap whole = WithFont(Filled(c.r.right - c.r.left + 2 * margin, c.r.bottom - c.r.top + 2 * margin, 0xFF000000),
                            c.size == 3 ? -16 : -12);
    TBitmap* wholeMask = nullptr;
    PaintTextGlow(whole.get(), u"Глоу",
                  TRect{margin, margin, margin + c.r.right - c.r.left, margin + c.r.bottom - c.r.top}, wholeMask,
                  0x0000FF, c.size, goAll, c.flags);
    Bitmap small = WithFont(Filled(30, 15, 0xFF000000), c.size == 3 ? -16 : -12);
    TBitmap* mask = nullptr;
    PaintTextGlow(small.get(), u"Глоу", c.r, mask, 0x0000FF, c.size, goAll, c.flags);
    ASSERT_NE(mask, nullptr);
    EXPECT_LE(mask->Width(), 30 + 2 * 16);
    EXPECT_LE(mask->Height(), 15 + 2 * 16);
    int glow = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 30; ++x) {
        const int wx = x - c.r.left + margin, wy = y - c.r.top + margin;
        const bool inside = wx >= 0 && wy >= 0 && wx < whole->Width() && wy < whole->Height();
        ASSERT_EQ(At(small.get(), x, y), inside ? At(whole.get(), wx, wy) : 0xFF000000u) << x << "," << y;
        glow += At(small.get(), x, y) != 0xFF000000;
      }
    EXPECT_GT(glow, 10);
    delete mask;
    delete wholeMask;
  }
}

// ---- Contours, section colours, standard look ------------------------------------------------------------------
TEST(TextColours, ContoursGoOnePixelOffTheirSideBeforeTheText) {
  Bitmap b = WithFont(Filled(40, 40, 0x00FFFFFF), -24);
  TsFontColor fc;
  fc.Color = 0x000000;
  fc.Left = 0x0000FF;    // red
  fc.Top = 0x00FF00;     // green
  fc.Right = 0xFF0000;   // blue
  fc.Bottom = 0x00FFFF;  // yellow
  const win::HDC dc = b->Canvas()->Handle();
  win::SelectObject(dc, b->Canvas()->Font()->Handle());
  win::SetBkMode(dc, win::TRANSPARENT);
  DrawTextWithContours(dc, u"I", fc, win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER, TRect{0, 0, 40, 40},
                       [](TColor c) { return c; });
  const Box box = InkBox(b.get(), 0x00FFFFFF);
  ASSERT_LT(box.left, box.right);
  const int midX = (box.left + box.right) / 2, midY = (box.top + box.bottom) / 2;
  const std::uint32_t left = At(b.get(), box.left, midY), right = At(b.get(), box.right, midY);
  const std::uint32_t top = At(b.get(), midX, box.top), bottom = At(b.get(), midX, box.bottom);
  EXPECT_GT(Red(left), Green(left));
  EXPECT_GT(Red(left), Blue(left));
  EXPECT_GT(Blue(right), Red(right));
  EXPECT_GT(Green(top), Red(top));
  EXPECT_GT(Red(bottom) + Green(bottom), 2 * Blue(bottom) + 100);
  EXPECT_EQ(At(b.get(), midX, midY) & 0xFFFFFF, 0u);  // the text itself comes last, in its colour

  // The filter changes every colour.
  Bitmap f = WithFont(Filled(40, 40, 0x00FFFFFF), -24);
  const win::HDC fdc = f->Canvas()->Handle();
  win::SelectObject(fdc, f->Canvas()->Font()->Handle());
  win::SetBkMode(fdc, win::TRANSPARENT);
  DrawTextWithContours(fdc, u"I", fc, win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER, TRect{0, 0, 40, 40},
                       [](TColor) { return TColor(0x0000FF); });
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(Blue(At(f.get(), x, y)), Green(At(f.get(), x, y)));
}

TEST(TextColours, StandardLookDrawsDisabledTextInHighlightAndShadow) {
  Bitmap b = WithFont(Filled(40, 30, 0x00FFFFFF), -20);
  DrawStdControlText(b->Canvas(), u"L", false, win::DT_SINGLELINE, TRect{5, 2, 40, 30});
  const std::uint32_t shadow = std::uint32_t(forms::ColorToRGB(forms::clBtnShadow));
  const std::uint32_t highlight = std::uint32_t(forms::ColorToRGB(forms::clBtnHighlight));
  int shadowPixels = 0, highlightPixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint32_t p = SwapRedBlue(At(b.get(), x, y) & 0xFFFFFF);
      shadowPixels += p == shadow;
      highlightPixels += p == highlight && p != 0xFFFFFF;
    }
  EXPECT_GT(shadowPixels, 10);
  // On white the highlight (white in the classic look) is invisible; the shadow is drawn over it one pixel up-left.
  const Box box = InkBox(b.get(), 0x00FFFFFF);
  EXPECT_GE(box.left, 5);
}

TEST(TextColours, UnskinnedAndCustomFontControlsUseTheStandardLook) {
  for (bool customFont : {false, true}) {
    SCOPED_TRACE(customFont);
    TacCtrlTextData data;
    data.Skinned = customFont;
    data.CustomFont = customFont;
    Bitmap a = WithFont(Filled(50, 30, 0x00FFFFFF));
    a->Canvas()->Font()->SetColor(0x0000FF);
    WriteControlText(a->Canvas(), u"Ab", true, true, nullptr, 1, data, win::DT_SINGLELINE, TRect{2, 2, 50, 30});
    Bitmap b = WithFont(Filled(50, 30, 0x00FFFFFF));
    b->Canvas()->Font()->SetColor(0x0000FF);
    DrawStdControlText(b->Canvas(), u"Ab", true, win::DT_SINGLELINE, TRect{2, 2, 50, 30});
    EXPECT_TRUE(SamePixels(a.get(), b.get()));
    EXPECT_FALSE(SamePixels(a.get(), Filled(50, 30, 0x00FFFFFF).get()));
  }
  Bitmap none = WithFont(Filled(10, 10, 0x00FFFFFF));
  WriteControlText(none->Canvas(), u"", true, true, nullptr, 0, TacCtrlTextData{}, 0, TRect{0, 0, 10, 10});
  DrawSectionText(none->Canvas(), u"", true, nullptr, 0, 0, 0, TRect{0, 0, 10, 10});
  EXPECT_TRUE(SamePixels(none.get(), Filled(10, 10, 0x00FFFFFF).get()));
}

TEST(TextColours, SectionTextWithoutAManagerUsesTheCanvasFont) {
  Bitmap a = WithFont(Filled(50, 30, 0x00FFFFFF));
  a->Canvas()->Font()->SetColor(0x00AA00);
  DrawSectionText(a->Canvas(), u"Ab", false, nullptr, 2, 7, win::DT_SINGLELINE, TRect{2, 2, 50, 30});
  Bitmap b = WithFont(Filled(50, 30, 0x00FFFFFF));
  b->Canvas()->Font()->SetColor(0x00AA00);
  TRect r{2, 2, 50, 30};
  CanvasDrawText(b->Canvas(), u"Ab", win::DT_SINGLELINE, r);
  EXPECT_TRUE(SamePixels(a.get(), b.get()));
}

// A manager holding skin data with two sections, without loading any skin.
class SkinnedText : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = new TsSkinManager(nullptr);
    manager_->SkinCommonInfo.Active = true;
    manager_->SkinCommonInfo.Sections.fill(-1);
    auto* data = new TacSkinData(manager_, 96);
    data->gd.resize(2);
    for (int s = 0; s < 3; ++s) {
      TsGenState& st = data->gd[0].Props[s];
      st.Color = 0x808080;
      st.FontColor.Color = s == 0 ? 0x0000FF : s == 1 ? 0x00FF00 : 0xFF0000;  // red, green, blue by state
    }
    data->gd[1].Props[0].FontColor.Color = 0x000000;
    data->gd[1].Props[0].FontColor.Right = 0x0000FF;
    data->gd[1].Props[0].GlowSize = 3;
    data->gd[1].Props[0].GlowColor = 0x00FF00;
    manager_->SkinDataArray = {data};
  }
  void TearDown() override {
    manager_->SkinCommonInfo.Active = false;
    delete manager_;
  }
  // Pixels (as TColor values) of the strongest ink of a caption.
  static TColor DarkestInk(forms::TBitmap* B) {
    std::uint32_t best = 0x00FFFFFF;
    int bestSum = 3 * 255;
    for (int y = 0; y < B->Height(); ++y)
      for (int x = 0; x < B->Width(); ++x) {
        const std::uint32_t p = At(B, x, y) & 0xFFFFFF;
        const int sum = Red(p) + Green(p) + Blue(p);
        if (sum < bestSum) best = p, bestSum = sum;
      }
    return TColor(SwapRedBlue(best));
  }
  TsSkinManager* manager_ = nullptr;
};

TEST_F(SkinnedText, CaptionsTakeTheFontColourOfTheirStateUpToTheSecondHotState) {
  struct Case {
    int state;
    TColor ink;
  } cases[] = {{0, 0x0000FF}, {1, 0x00FF00}, {2, 0xFF0000}, {5, 0xFF0000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TacCtrlTextData data;
    data.Manager = manager_;
    data.Skinned = true;
    data.SkinIndex = 0;
    Bitmap b = WithFont(Filled(40, 30, 0x00FFFFFF), -24);
    WriteControlText(b->Canvas(), u"I", true, false, nullptr, c.state, data, win::DT_SINGLELINE, TRect{5, 2, 40, 30});
    EXPECT_EQ(DarkestInk(b.get()), c.ink);

    // Drawn without a control the same state reads the same colour (the state is held to the three a section has).
    Bitmap s = WithFont(Filled(40, 30, 0x00FFFFFF), -24);
    DrawSectionText(s->Canvas(), u"I", true, manager_, c.state, 0, win::DT_SINGLELINE, TRect{5, 2, 40, 30});
    EXPECT_TRUE(SamePixels(s.get(), b.get()));
  }
}

TEST_F(SkinnedText, DisabledCaptionsMixTheFontColourWithTheGlobalOrTheSectionColour) {
  TacCtrlTextData data;
  data.Manager = manager_;
  data.Skinned = true;
  data.SkinIndex = 0;
  // A control mixes its state's font colour with the global colour (black here) at weight 100 of 255.
  Bitmap b = WithFont(Filled(40, 30, 0x00FFFFFF), -24);
  WriteControlText(b->Canvas(), u"I", false, false, nullptr, 1, data, win::DT_SINGLELINE, TRect{5, 2, 40, 30});
  EXPECT_EQ(DarkestInk(b.get()), TColor(0x006300));  // 255 * 100 >> 8 = 99
  // A section text mixes state 0's font colour with state 0's colour, whatever the state.
  Bitmap s = WithFont(Filled(40, 30, 0x00FFFFFF), -24);
  DrawSectionText(s->Canvas(), u"I", false, manager_, 2, 0, win::DT_SINGLELINE, TRect{5, 2, 40, 30});
  EXPECT_EQ(DarkestInk(s.get()), TColor(0x4D4DB1));  // red: (255 * 100 + 128 * 155) >> 8, others (128 * 155) >> 8
}

TEST_F(SkinnedText, WebButtonsAreUnderlinedWhenHot) {
  manager_->SkinCommonInfo.Sections[std::size_t(TacSection::ssWebBtn)] = 0;
  TacCtrlTextData data;
  data.Manager = manager_;
  data.Skinned = true;
  data.SkinIndex = 0;
  Bitmap b = WithFont(Filled(40, 30, 0x00FFFFFF));
  WriteControlText(b->Canvas(), u"a", true, false, nullptr, 0, data, win::DT_SINGLELINE, TRect{0, 0, 40, 30});
  EXPECT_FALSE(b->Canvas()->Font()->Style().Contains(forms::TFontStyle::fsUnderline));
  WriteControlText(b->Canvas(), u"a", true, false, nullptr, 1, data, win::DT_SINGLELINE, TRect{0, 0, 40, 30});
  EXPECT_TRUE(b->Canvas()->Font()->Style().Contains(forms::TFontStyle::fsUnderline));
}

TEST_F(SkinnedText, GlowGoesIntoTheCacheBitmapAndContoursOntoTheCanvas) {
  Bitmap cache = WithFont(Filled(50, 40, 0));
  TacCtrlTextData data;
  data.Manager = manager_;
  data.Skinned = true;
  data.SkinIndex = 1;
  data.CacheBmp = cache.get();
  Bitmap canvas = WithFont(Filled(50, 40, 0x00FFFFFF), -24);
  WriteControlText(canvas->Canvas(), u"I", true, true, nullptr, 0, data, win::DT_SINGLELINE, TRect{10, 5, 40, 35});
  // The glow is green in the cache; the canvas holds the black text with its red right contour.
  const Box glow = InkBox(cache.get(), 0);
  EXPECT_LT(glow.left, glow.right);
  EXPECT_GT(Green(At(cache.get(), (glow.left + glow.right) / 2, (glow.top + glow.bottom) / 2)), 0);
  const Box text = InkBox(canvas.get(), 0x00FFFFFF);
  const std::uint32_t right = At(canvas.get(), text.right, (text.top + text.bottom) / 2);
  EXPECT_GT(Red(right), Green(right));
  EXPECT_EQ(DarkestInk(canvas.get()), TColor(0));

  // Without AllowGlow the cache stays as it was.
  Bitmap untouched = WithFont(Filled(50, 40, 0));
  data.CacheBmp = untouched.get();
  WriteControlText(canvas->Canvas(), u"I", true, false, nullptr, 0, data, win::DT_SINGLELINE, TRect{10, 5, 40, 35});
  EXPECT_TRUE(SamePixels(untouched.get(), Filled(50, 40, 0).get()));
}

TEST_F(SkinnedText, SkinTextOfAStatePastTheThirdTakesTheThirdWithItsContour) {
  TsFontColor& last = manager_->SkinDataArray[0]->gd[0].Props[2].FontColor;
  last.Left = 0x00FF00;
  const TRect r{4, 4, 44, 34};
  Bitmap asked = WithFont(Filled(48, 38, 0), -24);
  PaintSkinText(asked.get(), u"I", true, manager_, 3, 0, win::DT_SINGLELINE, r);
  Bitmap third = WithFont(Filled(48, 38, 0), -24);
  PaintSkinTextColors(third.get(), u"I", true, last, win::DT_SINGLELINE, r);
  EXPECT_TRUE(SamePixels(asked.get(), third.get()));
  EXPECT_FALSE(SamePixels(asked.get(), Filled(48, 38, 0).get()));
}

TEST_F(SkinnedText, AControlInAStandardSectionTakesTheSectionItsParentPaintsUnderIt) {
  manager_->SkinCommonInfo.Sections[0] = 0;  // section 0 is a standard section
  forms::TPanel parent(nullptr);
  parent.Font()->SetColor(0x00AAAA);
  forms::TPanel child(nullptr);
  child.SetParent(&parent);
  // The child answers the question about the section under it: none (0), or section 1.
  int answer = 0;
  const forms::TWndMethod inherited = child.WindowProc;
  child.WindowProc = [&](forms::TMessage& m) {
    if (m.Msg == SM_ALPHACMD && AlphaCmdOf(m) == skcGetBGSection) {
      if (answer > 0) reinterpret_cast<TacBGSectionQuery*>(m.LParam)->SkinIndex = 1;
      m.Result = answer;
      return;
    }
    inherited(m);
  };
  TacCtrlTextData data;
  data.Manager = manager_;
  data.Skinned = true;
  data.SkinIndex = 0;
  data.Owner = &child;
  BGSectionQuery = GetBGSectionIndex;  // as the engine registers it when it starts
  Bitmap b = WithFont(Filled(40, 30, 0x00FFFFFF), -24);
  WriteControlText(b->Canvas(), u"I", true, false, nullptr, 0, data, win::DT_SINGLELINE, TRect{5, 2, 40, 30});
  EXPECT_EQ(DarkestInk(b.get()), TColor(0x00AAAA));  // no section: the parent's font colour
  answer = 1;
  Bitmap c = WithFont(Filled(40, 30, 0x00FFFFFF), -24);
  WriteControlText(c->Canvas(), u"I", true, false, nullptr, 0, data, win::DT_SINGLELINE, TRect{5, 2, 40, 30});
  EXPECT_EQ(DarkestInk(c.get()), TColor(0));  // section 1's black
  BGSectionQuery = nullptr;
  child.WindowProc = inherited;
  child.SetParent(nullptr);
}

TEST(TextColours, AControlsSkinDataGivesTheCaptionItsView) {
  forms::TPanel panel(nullptr);
  TsCommonData data(&panel, false);
  data.SetHUEOffset(30);
  data.SetSaturation(-20);
  data.SetColorTone(0x00FF00);
  data.SetCustomFont(true);
  data.SkinIndex = 4;  // the setters above drop the resolved section
  const TacCtrlTextData v = CtrlTextData(&data);
  EXPECT_EQ(v.SkinIndex, 4);
  EXPECT_EQ(v.HUEOffset, 30);
  EXPECT_EQ(v.Saturation, -20);
  EXPECT_EQ(v.ColorTone, TColor(0x00FF00));
  EXPECT_TRUE(v.CustomFont);
  EXPECT_EQ(v.Owner, &panel);
  EXPECT_FALSE(v.Skinned);  // no manager
  EXPECT_EQ(ApplyControlColorFilters(0x3366CC, &data), ApplyControlColorFilters(0x3366CC, v));
  const TacCtrlTextData none = CtrlTextData(nullptr);
  EXPECT_FALSE(none.Skinned);
  EXPECT_EQ(none.Owner, nullptr);
}

TEST(TextColours, ControlColourFiltersToneShiftAndSaturate) {
  TacCtrlTextData data;
  EXPECT_EQ(ApplyControlColorFilters(0x123456, data), TColor(0x123456));
  EXPECT_EQ(ApplyControlColorFilters(forms::clBtnFace, data), forms::ColorToRGB(forms::clBtnFace));
  data.ColorTone = 0x0000FF;  // toned red: the brightest channel of the colour gives the level
  EXPECT_EQ(ApplyControlColorFilters(0x808080, data), TColor(0x00007F));
  data.ColorTone = forms::clNone;
  data.Saturation = -100;  // all grey
  const TColor grey = ApplyControlColorFilters(0x0000FF, data);
  EXPECT_NEAR(grey & 0xFF, (grey >> 8) & 0xFF, 2);
  EXPECT_NEAR(grey & 0xFF, (grey >> 16) & 0xFF, 2);
}

// ---- Measuring -------------------------------------------------------------------------------------------------------
TEST(TextMeasure, DrawTextCappedStopsAt5460Characters) {
  Bitmap b = WithFont(Filled(4, 4, 0x00FFFFFF), -8);
  const win::HDC dc = b->Canvas()->Handle();
  win::SelectObject(dc, b->Canvas()->Font()->Handle());
  const String longText(6000, u'x'), capped(5460, u'x');
  TRect r1{0, 0, 0, 0}, r2{0, 0, 0, 0};
  DrawTextCapped(dc, longText, r1, win::DT_SINGLELINE | win::DT_CALCRECT | win::DT_NOPREFIX);
  win::DrawTextW(dc, reinterpret_cast<const win::WCHAR*>(capped.c_str()), int(capped.size()), &r2,
                 win::DT_SINGLELINE | win::DT_CALCRECT | win::DT_NOPREFIX);
  EXPECT_GT(r1.right, 5000);
  EXPECT_EQ(r1.right, r2.right);
}

TEST(TextMeasure, EllipsizeTextFitsTheWidthOrGivesNothing) {
  Bitmap b = WithFont(Filled(4, 4, 0x00FFFFFF));
  TCanvas* c = b->Canvas();
  const String text = u"Temperature sensor";
  const int full = c->TextExtent(text).cx, dots = c->TextExtent(u"...").cx;
  String r;
  EllipsizeText(c, text, full, r);
  EXPECT_EQ(r, text);
  EllipsizeText(c, text, full / 2, r);
  ASSERT_GT(r.size(), 3u);
  EXPECT_EQ(r.substr(r.size() - 3), u"...");
  EXPECT_LE(c->TextExtent(r).cx, full / 2);
  EXPECT_EQ(text.substr(0, r.size() - 3), r.substr(0, r.size() - 3));
  EllipsizeText(c, text, dots - 1, r);
  EXPECT_EQ(r, u"");
  EllipsizeText(c, text, 0, r);
  EXPECT_EQ(r, u"");
}

TEST(TextMeasure, FontMetricsOnTheScreen) {
  forms::TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetHeight(-20);
  const int with = GetFontLineHeight(font.Handle(), false), without = GetFontLineHeight(font.Handle(), true);
  EXPECT_GE(without, 19);
  EXPECT_GE(with - without, 6);

  forms::TSize one{}, wrapped{}, plus{};
  GetFontTextSize(font.Handle(), u"word word word", 0, one, false, 0, false);
  GetFontTextSize(font.Handle(), u"word word word", 0, plus, true, 0, false);
  GetFontTextSize(font.Handle(), u"word word word", win::DT_WORDBREAK, wrapped, false, one.cx / 2, true);
  EXPECT_GT(one.cx, 0);
  EXPECT_GT(plus.cx, one.cx);
  EXPECT_EQ(plus.cy, one.cy);
  EXPECT_LE(wrapped.cx, one.cx / 2);
  EXPECT_GE(wrapped.cy, 2 * one.cy - 2);

  forms::TSize s{};
  EXPECT_TRUE(GetTextExtentDC(nullptr, u"word", s, font.Handle()));
  EXPECT_GT(s.cx, 0);
}

TEST(TextMeasure, FontsAreEqualByStyleSizeColourAndName) {
  forms::TFont a, b;
  a.SetName(u"DejaVu Sans");
  b.SetName(u"DejaVu Sans");
  EXPECT_TRUE(FontsAreEqual(&a, &b));
  b.SetName(u"dejavu sans");
  EXPECT_FALSE(FontsAreEqual(&a, &b));
  b.SetName(u"DejaVu Sans");
  b.SetColor(0x123456);
  EXPECT_FALSE(FontsAreEqual(&a, &b));
  b.SetColor(a.Color());
  b.SetStyle(forms::TFontStyles{forms::TFontStyle::fsItalic});
  EXPECT_FALSE(FontsAreEqual(&a, &b));
}

TEST(TextMeasure, RotatedFontTurnsTheTextAndMapsTheOldSansSerifName) {
  forms::TFont font;
  font.SetName(u"MS Sans Serif");
  font.SetHeight(-20);
  font.SetStyle(forms::TFontStyles{forms::TFontStyle::fsBold});
  font.SetColor(0x0000FF);
  Bitmap b = Filled(80, 80, 0x00FFFFFF);
  const win::HDC dc = b->Canvas()->Handle();
  const win::HGDIOBJ before = win::GetCurrentObject(dc, win::OBJ_FONT);
  const win::HFONT old = SelectRotatedFont(dc, &font, 900);
  EXPECT_EQ(old, before);
  win::LOGFONTW lf{};
  ASSERT_GT(win::GetObjectW(win::GetCurrentObject(dc, win::OBJ_FONT), sizeof lf, &lf), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(lf.lfFaceName)), u"Arial");
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfWeight, 700);
  // A quarter turn: the text runs upwards, taller than wide, in the font's colour.
  win::SetBkMode(dc, win::TRANSPARENT);
  win::TextOutW(dc, 30, 70, reinterpret_cast<const win::WCHAR*>(u"Wide text"), 9);
  const Box box = InkBox(b.get(), 0x00FFFFFF);
  EXPECT_GT(box.bottom - box.top, 2 * (box.right - box.left));
  EXPECT_GT(Red(At(b.get(), (box.left + box.right) / 2, (box.top + box.bottom) / 2)) +
                Red(At(b.get(), box.left + 1, box.bottom - 3)),
            0);
  win::SelectObject(dc, old);
}

}  // namespace
