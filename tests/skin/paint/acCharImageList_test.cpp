#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/rtl/filer.h"
#include "platform/rtl/files.h"
#include "skin/paint/AlphaGraphics.h"
#include "skin/paint/TextOutput.h"
#include "skin/paint/acAlphaImageList.h"
#include "skin/paint/acgpUtils.h"
#include "skin/paint/sGraphUtils.h"
#include "tests/skin/paint/support/stored.h"

namespace skin {
namespace {

using forms::TRect;

constexpr std::uint16_t kFullBlock = 0x2588, kUpperHalf = 0x2580;
const String kFont = u"DejaVu Sans";

std::uint32_t Pixel(TBitmap* bmp, int x, int y) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<std::uint8_t*>(bmp->ScanLine(y)) + x * 4, 4);
  return v;
}

// Outlines and rotation are drawn through the GDI+ subset, which the library starts for the run.
struct GdiPlus : ::testing::Environment {
  void SetUp() override { StartGdiPlusUnit(); }
  void TearDown() override { StopGdiPlusUnit(); }
};
const auto* const gdiPlus = ::testing::AddGlobalTestEnvironment(new GdiPlus);

struct CharList {
  TsCharImageList list{nullptr};
  CharList() { list.AfterConstruction(); }
  int Add(std::uint16_t ch, TColor colour = forms::clNone, double scaling = 1.0, int offsetY = 0) {
    TacCharItemData d;
    d.Char = ch, d.FontName = kFont, d.Color = colour, d.ScalingFactor = scaling, d.OffsetY = offsetY;
    return list.AddItem(d);
  }
  TacCharListItem* Item(int i) { return list.Items()->Items(i); }
};

TEST(CharImageList, SizesFollowScalingOffsetAndAllowScale) {
  CharList c;
  c.list.SetHeight(20), c.list.SetWidth(22);
  c.Add(kFullBlock, forms::clNone, 1.5, -4);
  c.Add(kFullBlock);
  EXPECT_EQ(GetImageHeight(&c.list, 0, 96), 36);  // Round(1.5 * (20 + 4))
  EXPECT_EQ(GetImageHeight(&c.list, 0, 144), 54);
  EXPECT_EQ(GetImageWidth(&c.list, 0, 96), 33);  // Round(22 * 1.5)
  EXPECT_EQ(GetImageWidth(&c.list, 1, 120), 27);
  EXPECT_EQ(GetImageWidth(&c.list, 5, 192), 44);  // no such item: the list's width
  c.list.AllowScale = false;
  EXPECT_EQ(GetImageWidth(&c.list, 1, 192), 22);   // not scaled
  EXPECT_EQ(GetImageHeight(&c.list, 1, 192), 40);  // still scaled
  const int ppi = c.list.PixelsPerInch;
  SetImagePPI(&c.list, ppi + 48);
  EXPECT_EQ(c.list.PixelsPerInch, ppi);  // left alone without AllowScale

  c.Item(1)->SetAngle(90);
  EXPECT_EQ(c.Item(1)->ActualWidth(true), 21);  // the cell's height turned across, plus one
  EXPECT_EQ(c.Item(1)->ActualWidth(false), 22);
}

// The bitmap of an item is reported made only when it was: no item, no bitmap or nothing to draw into is a failure.
TEST(CharImageList, GetBitmap32SaysWhetherItDrewTheItem) {
  CharList c;
  c.list.SetHeight(16), c.list.SetWidth(16);
  c.Add(kFullBlock, forms::clBlack);
  TBitmap sized;
  sized.SetSize(10, 10);
  TBitmap empty;
  struct Case {
    int index;
    TBitmap* image;
    bool drawn;
  } cases[] = {{0, &sized, true}, {1, &sized, false}, {-1, &sized, false}, {0, nullptr, false}, {0, &empty, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    EXPECT_EQ(c.list.GetBitmap32(k.index, k.image, 0), k.drawn);
  }
  EXPECT_EQ(Pixel(&sized, 5, 5) >> 24, 255u);  // the block covers the middle
}

TEST(CharImageList, CharacterColourComesFromTheListTheItemOrBlack) {
  CharList c;
  c.Add(kFullBlock);            // no colour of its own
  c.Add(kFullBlock, 0xFF0000);  // blue
  std::unique_ptr<TBitmap> own(c.list.CreateBitmap32Color(1, 26, 24, forms::clNone, 24));
  ASSERT_TRUE(own);
  EXPECT_EQ(Pixel(own.get(), 13, 12), 0xFF0000FFu);
  EXPECT_EQ(Pixel(own.get(), 0, 0) >> 24, 0u);
  std::unique_ptr<TBitmap> black(c.list.CreateBitmap32Color(0, 26, 24, forms::clNone, 24));
  EXPECT_EQ(Pixel(black.get(), 13, 12), 0xFF000000u);
  std::unique_ptr<TBitmap> green(c.list.CreateBitmap32Color(0, 26, 24, 0x00FF00, 24));
  EXPECT_EQ(Pixel(green.get(), 13, 12), 0xFF00FF00u);
  EXPECT_EQ(c.list.CreateBitmap32Color(2, 26, 24, forms::clNone, 24), nullptr);

  // DoDraw: an item without colour takes the canvas font's, one with a colour keeps it.
  for (int index : {0, 1}) {
    std::unique_ptr<TBitmap> canvas(NewBitmap32(40, 40));
    FillColorRect(canvas.get(), TRect{0, 0, 40, 40}, 0xFFFFFF, 255);
    canvas->Canvas()->Font()->SetColor(0x0000FF);  // red
    c.list.Draw(canvas->Canvas(), 4, 4, index);
    EXPECT_EQ(Pixel(canvas.get(), 4 + 13, 4 + 12) & 0xFFFFFF, index == 0 ? 0xFF0000u : 0x0000FFu) << index;
    EXPECT_EQ(c.list.ForeColor, forms::clNone);
  }
  c.list.SetCharColor(0x00FF00, 1, false);
  EXPECT_EQ(c.list.ForeColor, 0xFF0000);
  c.list.SetCharColor(0x00FF00, 1, true);
  EXPECT_EQ(c.list.ForeColor, 0x00FF00);
  c.list.ForeColor = forms::clNone;
}

// The cached rendering is the character at the height it was asked for: the same bitmap size at another glyph
// height is rendered again.
TEST(CharImageList, ARenderingAtAnotherGlyphHeightIsNotTakenFromTheCache) {
  CharList c;
  c.Add(kFullBlock, 0xFF0000);
  auto inked = [&](int glyphHeight) {
    std::unique_ptr<TBitmap> b(c.list.CreateBitmap32Color(0, 26, 24, forms::clNone, glyphHeight));
    int n = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 26; ++x) n += Pixel(b.get(), x, y) >> 24 != 0;
    return n;
  };
  const int tall = inked(24), small = inked(8);
  EXPECT_LT(small, tall);
  EXPECT_EQ(inked(24), tall);
}

TEST(CharImageList, SecondColourMakesAVerticalGradientUnlessTheListColourIsTheItemsOwn) {
  CharList c;
  c.Add(kFullBlock, 0x0000FF);          // red
  c.Item(0)->SetSecondColor(0xFF0000);  // to blue
  c.list.SetHeight(40), c.list.SetWidth(40);
  std::unique_ptr<TBitmap> bmp(c.list.CreateBitmap32Color(0, 40, 40, forms::clNone, 40));
  ASSERT_TRUE(bmp);
  // Find the glyph's first and last covered rows in the middle column.
  int top = -1, bottom = -1;
  for (int y = 0; y < 40; ++y)
    if ((Pixel(bmp.get(), 20, y) >> 24) == 255) bottom = y, top = top < 0 ? y : top;
  ASSERT_GE(top, 0);
  const std::uint32_t upper = Pixel(bmp.get(), 20, top), lower = Pixel(bmp.get(), 20, bottom);
  EXPECT_GT(upper >> 16 & 0xFF, lower >> 16 & 0xFF);  // red fades
  EXPECT_LT(upper & 0xFF, lower & 0xFF);              // blue grows
  EXPECT_EQ(Pixel(bmp.get(), 0, 0), 0u);              // uncovered pixels are empty

  std::unique_ptr<TBitmap> plain(c.list.CreateBitmap32Color(0, 40, 40, 0x0000FF, 40));
  EXPECT_EQ(Pixel(plain.get(), 20, top), 0xFFFF0000u);
  EXPECT_EQ(Pixel(plain.get(), 20, bottom), 0xFFFF0000u);
}

TEST(CharImageList, ContoursDrawTheOutlineOnlyAndNothingForACharacterWithoutOne) {
  CharList c;
  c.list.SetHeight(48), c.list.SetWidth(48);
  c.Add(kFullBlock, 0x000000);
  c.Add(u' ', 0x000000);
  c.Item(0)->SetDrawContour(true);
  c.Item(1)->SetDrawContour(true);
  std::unique_ptr<TBitmap> block(c.list.CreateBitmap32Color(0, 48, 48, forms::clNone, 48));
  int covered = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) covered += (Pixel(block.get(), x, y) >> 24) > 128;
  EXPECT_GT(covered, 20);
  EXPECT_EQ(Pixel(block.get(), 24, 24) >> 24, 0u);  // the inside stays open
  std::unique_ptr<TBitmap> space(c.list.CreateBitmap32Color(1, 48, 48, forms::clNone, 48));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(Pixel(space.get(), x, y) >> 24, 0u);
}

TEST(CharImageList, RotationTurnsTheCharacterClockwise) {
  CharList c;
  c.list.SetHeight(40), c.list.SetWidth(40);
  c.Add(kUpperHalf, 0x000000);
  c.Item(0)->SetAngle(90);
  std::unique_ptr<TBitmap> bmp(c.list.CreateBitmap32Color(0, 40, 40, forms::clNone, 40));
  ASSERT_TRUE(bmp);
  EXPECT_GT(Pixel(bmp.get(), 30, 20) >> 24, 200u);  // the upper half went to the right
  EXPECT_LT(Pixel(bmp.get(), 10, 20) >> 24, 50u);
}

TEST(CharImageList, AddedCharacterSitsInTheBottomRightCorner) {
  CharList c;
  c.list.SetHeight(32), c.list.SetWidth(32);
  c.Add(kFullBlock, 0xFF0000);  // blue body
  c.Item(0)->SetAddedChar(kFullBlock);
  c.Item(0)->SetAddedFontName(kFont);
  c.Item(0)->SetAddedColor(0x0000FF);  // red
  std::unique_ptr<TBitmap> bmp(c.list.CreateBitmap32Color(0, 32, 32, forms::clNone, 32));
  ASSERT_TRUE(bmp);
  const std::uint32_t corner = Pixel(bmp.get(), 29, 28);
  EXPECT_GE(corner >> 16 & 0xFF, 0xFCu);  // red, within the mixing's rounding
  EXPECT_LE(corner & 0xFFFF, 0x0303u);
  EXPECT_GT(corner >> 24, 200u);
  EXPECT_EQ(Pixel(bmp.get(), 8, 8) & 0xFFFFFF, 0x0000FFu);  // the body stays blue away from it
  // Too large to fit its corner: not drawn.
  c.Item(0)->SetAddedSize(400);
  std::unique_ptr<TBitmap> none(c.list.CreateBitmap32Color(0, 32, 32, forms::clNone, 32));
  EXPECT_EQ(Pixel(none.get(), 29, 28) & 0xFFFFFF, 0x0000FFu);
}

TEST(CharImageList, AnAddedCharacterWithoutAFontNameTakesTheDefaultFaceNotTheItemsFont) {
  const auto picture = [](const String& addedFont) {
    CharList c;
    c.list.SetHeight(32), c.list.SetWidth(32);
    c.Add(kFullBlock, 0xFF0000);
    c.Item(0)->SetFontName(u"DejaVu Sans Mono");
    c.Item(0)->SetAddedChar(u'W');
    c.Item(0)->SetAddedFontName(addedFont);
    c.Item(0)->SetAddedColor(0x0000FF);
    std::unique_ptr<TBitmap> bmp(c.list.CreateBitmap32Color(0, 32, 32, forms::clNone, 32));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; bmp && y < 32; ++y)
      for (int x = 0; x < 32; ++x) pixels.push_back(Pixel(bmp.get(), x, y));
    return pixels;
  };
  const std::vector<std::uint32_t> blank = picture(u"");
  ASSERT_FALSE(blank.empty());
  EXPECT_EQ(blank, picture(u"Tahoma"));  // a name of the default face
  EXPECT_NE(blank, picture(u"DejaVu Sans Mono"));
}

struct LoadingCharList : TsCharImageList {
  LoadingCharList() : TsCharImageList(nullptr) {
    SetState(rtl::csLoading, true);
    AfterConstruction();
  }
};

TEST(CharImageList, ItemsStoredWithoutScalingTakeTheFontsHeightRatioWhenLoaded) {
  LoadingCharList list;
  TacCharListItem* stored = list.Items()->Add();
  stored->SetFontName(kFont), stored->SetChar(kFullBlock), stored->SetColor(0xFF0000), stored->SetScalingFactor(0);
  TacCharListItem* plain = list.Items()->Add();
  plain->SetFontName(kFont), plain->SetChar(kFullBlock), plain->SetColor(0x00FF00);
  list.Loaded();
  // The font's height without leading over 96, not its cell height.
  forms::TFont font;
  font.SetName(kFont);
  font.SetHeight(-96);
  const int withoutLeading = GetFontLineHeight(static_cast<win::HFONT>(font.Handle()), true);
  win::TEXTMETRICW tm{};
  const win::HDC dc = win::CreateCompatibleDC(nullptr);
  const win::HGDIOBJ old = win::SelectObject(dc, font.Handle());
  ASSERT_TRUE(win::GetTextMetricsW(dc, &tm));
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  ASSERT_GT(tm.tmInternalLeading, 0);
  EXPECT_DOUBLE_EQ(stored->ScalingFactor(), withoutLeading / 96.0);
  EXPECT_DOUBLE_EQ(FontHeightRatio(1, kFont), withoutLeading / 96.0);
  EXPECT_LT(stored->ScalingFactor(), tm.tmHeight / 96.0);
  EXPECT_EQ(stored->Color(), forms::clNone);
  EXPECT_EQ(plain->ScalingFactor(), 1.0);
  EXPECT_EQ(plain->Color(), 0x00FF00);
  EXPECT_EQ(win::ImageList_GetImageCount(list.Handle()), 2);
}

TEST(CharImageList, ThePlatformListIsMadeAtTheSkinManagersDensity) {
  auto& services = ImageListServices();
  const auto saved = services.ManagerPPI;
  services.ManagerPPI = [] { return 144; };
  {
    CharList c;
    c.Add(kFullBlock);
    int cx = 0, cy = 0;
    win::ImageList_GetIconSize(c.list.Handle(), &cx, &cy);
    EXPECT_EQ(cx, 39);
    EXPECT_EQ(cy, 36);
  }
  services.ManagerPPI = saved;
}

TEST(CharImageList, GlyphStrokesDescribeTheOutline) {
  TBitmap bmp;
  bmp.Canvas()->Font()->SetName(kFont);
  auto strokes = BuildGlyphStrokes(u'O', bmp.Canvas());
  ASSERT_TRUE(strokes);
  EXPECT_EQ(strokes->GetNumGlyphs(), 2);
  EXPECT_EQ(strokes->StartOfGlyph(0), 0);
  EXPECT_GT(strokes->StartOfGlyph(1), 0);
  EXPECT_EQ(strokes->StartOfGlyph(1), strokes->GlyphNumStrokes(0));
  EXPECT_EQ(strokes->StartOfGlyph(2), -1);
  EXPECT_EQ(strokes->GlyphNumStrokes(-1), -1);
  const TRect b = strokes->GetBounds();
  EXPECT_GT(b.right - b.left, 100);
  EXPECT_GT(b.bottom - b.top, 100);
  EXPECT_THROW(strokes->GetFontStroke(strokes->Count()), rtl::EListError);
  int seen = 0;
  strokes->EnumStrokes(
      [&](NativeInt v, int i, const TacStroke&) {
        ++seen;
        return v == 1 && i < 4;
      },
      1);
  EXPECT_EQ(seen, 5);
  // Every contour closes on itself.
  for (int g = 0; g < 2; ++g) {
    const TacStroke& first = strokes->GetFontStroke(strokes->StartOfGlyph(g));
    const TacStroke& last = strokes->GetFontStroke(strokes->StartOfGlyph(g) + strokes->GlyphNumStrokes(g) - 1);
    EXPECT_EQ(first.P1.x, last.P2.x);
    EXPECT_EQ(first.P1.y, last.P2.y);
  }
  EXPECT_EQ(BuildGlyphStrokes(u' ', bmp.Canvas()), nullptr);
  EXPECT_EQ(TacStrokeCollection().GetBounds(), (TRect{0, 0, 0, 0}));
}

TEST(CharImageList, EmbeddedFontsAreStoredOnceAndCopiesStartWithTheIconFontEntry) {
  const String file = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(rtl::FileExists(file));
  CharList c;
  EXPECT_FALSE(c.list.AddEmbeddedFont(u"/nonexistent/font.ttf", u"Nothing"));
  EXPECT_TRUE(c.list.AddEmbeddedFont(file, u"MyFont"));
  EXPECT_TRUE(c.list.AddEmbeddedFont(file, u"MYFONT"));
  EXPECT_EQ(c.list.EmbeddedFonts()->Count(), 1);
  EXPECT_EQ(c.list.FontIndex(u"myfont"), 0);
  EXPECT_EQ(c.list.FontIndex(u"other"), -1);
  EXPECT_NE(c.list.EmbeddedFonts()->Items(0)->Handle, nullptr);

  TacEmbeddedFonts copy(nullptr);
  copy.Assign(c.list.EmbeddedFonts());
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(0)->FontName, u"FontAwesome");
  EXPECT_EQ(copy.Items(0)->FontData.Size(), 0);
  EXPECT_EQ(copy.Items(1)->FontData.Size(), c.list.EmbeddedFonts()->Items(0)->FontData.Size());
  TacEmbeddedFonts again(nullptr);
  again.Assign(&copy);
  EXPECT_EQ(again.Count(), 2);
}

using testskinpaint::Bytes;
using testskinpaint::ReadStored;
using testskinpaint::Stored;

TEST(CharImageList, AListStoredWithAFormComesBackWithItsCharactersAndFonts) {
  const String file = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(rtl::FileExists(file));
  CharList c;
  c.list.SetHeight(20), c.list.SetWidth(22);
  ASSERT_TRUE(c.list.AddEmbeddedFont(file, u"Stored Face"));
  c.Add(kFullBlock, 0x0000FF, 1.25, -2);
  c.Add(u'A');
  TacCharListItem* item = c.Item(1);
  item->SetAngle(90), item->SetOrientation(3), item->SetImageName(u"Буква");
  item->SetPitch(forms::TFontPitch::fpFixed), item->SetCharset(204);
  item->SetStyle({forms::TFontStyle::fsBold, forms::TFontStyle::fsItalic}), item->SetDrawContour(true);
  item->SetSecondColor(0x00FF00), item->SetAddedChar(kUpperHalf), item->SetAddedColor(0xFF0000);
  item->SetAddedCharset(0), item->SetAddedOffsetX(-1), item->SetAddedOffsetY(2);
  item->SetAddedFontName(kFont), item->SetAddedSize(40);
  const std::string stored = Stored(&c.list);
  // The font file is stored as it is: the byte count, then the bytes.
  const std::string font = Bytes(c.list.EmbeddedFonts()->Items(0)->FontData);
  const auto n = static_cast<std::uint32_t>(font.size());
  EXPECT_NE(stored.find("\x08"
                        "FontData\x0A" +
                        std::string(reinterpret_cast<const char*>(&n), 4) + font),
            std::string::npos);

  CharList copy;
  ReadStored(stored, &copy.list);
  EXPECT_EQ(copy.list.Height(), 20);
  EXPECT_EQ(copy.list.Width(), 22);
  ASSERT_EQ(copy.list.EmbeddedFonts()->Count(), 1);
  TacEmbeddedFont* f = copy.list.EmbeddedFonts()->Items(0);
  EXPECT_EQ(f->FontName, u"Stored Face");
  EXPECT_EQ(f->FileName, file);
  EXPECT_EQ(Bytes(f->FontData), font);
  EXPECT_NE(f->Handle, nullptr);  // installed once loaded
  ASSERT_EQ(copy.list.Count(), 2);
  EXPECT_EQ(win::ImageList_GetImageCount(copy.list.Handle()), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TacCharListItem *a = c.Item(i), *b = copy.Item(i);
    EXPECT_EQ(b->Angle(), a->Angle());
    EXPECT_EQ(b->OffsetY(), a->OffsetY());
    EXPECT_EQ(b->Orientation(), a->Orientation());
    EXPECT_EQ(b->Char(), a->Char());
    EXPECT_EQ(b->ImageName(), a->ImageName());
    EXPECT_EQ(b->Pitch(), a->Pitch());
    EXPECT_EQ(b->Color(), a->Color());
    EXPECT_EQ(b->Charset(), a->Charset());
    EXPECT_EQ(b->FontName(), a->FontName());
    EXPECT_EQ(b->Style(), a->Style());
    EXPECT_EQ(b->ScalingFactor(), a->ScalingFactor());
    EXPECT_EQ(b->DrawContour(), a->DrawContour());
    EXPECT_EQ(b->SecondColor(), a->SecondColor());
    EXPECT_EQ(b->AddedChar(), a->AddedChar());
    EXPECT_EQ(b->AddedColor(), a->AddedColor());
    EXPECT_EQ(b->AddedCharset(), a->AddedCharset());
    EXPECT_EQ(b->AddedOffsetX(), a->AddedOffsetX());
    EXPECT_EQ(b->AddedOffsetY(), a->AddedOffsetY());
    EXPECT_EQ(b->AddedFontName(), a->AddedFontName());
    EXPECT_EQ(b->AddedSize(), a->AddedSize());
    std::unique_ptr<TBitmap> x(c.list.CreateBitmap32Color(i, 30, 30, forms::clNone, 24));
    std::unique_ptr<TBitmap> y(copy.list.CreateBitmap32Color(i, 30, 30, forms::clNone, 24));
    ASSERT_TRUE(x && y);
    for (int py = 0; py < 30; ++py)
      for (int px = 0; px < 30; ++px) ASSERT_EQ(Pixel(x.get(), px, py), Pixel(y.get(), px, py)) << px << "," << py;
  }
}

TEST(CharImageList, AStoredListThatIsCutOrOutOfProportionIsRefusedAndAFontOfJunkIsNotInstalled) {
  CharList c;
  c.Add(kFullBlock, 0x0000FF, 1.5);
  TacEmbeddedFont* junk = c.list.EmbeddedFonts()->Add();
  junk->FontName = u"Junk";
  junk->FontData.WriteBuffer("not a font file at all", 22);
  const std::string stored = Stored(&c.list);
  for (std::size_t n = 0; n < stored.size(); ++n) {
    CharList copy;
    EXPECT_THROW(ReadStored(stored.substr(0, n), &copy.list), rtl::EStreamError) << "cut at " << n;
  }
  // A scaling factor that would ask for a bitmap of any size is not taken.
  const double huge = 1e9;
  std::string scaled = stored;
  const std::size_t at = scaled.find("ScalingFactor") + 13;
  ASSERT_EQ(scaled[at], '\x15');  // a double follows
  scaled.replace(at + 1, 8, reinterpret_cast<const char*>(&huge), 8);
  CharList refused;
  EXPECT_THROW(ReadStored(scaled, &refused.list), rtl::EReadError);

  CharList copy;
  ReadStored(stored, &copy.list);
  ASSERT_EQ(copy.list.EmbeddedFonts()->Count(), 1);
  EXPECT_EQ(copy.list.EmbeddedFonts()->Items(0)->Handle, nullptr);
  EXPECT_EQ(copy.Item(0)->ScalingFactor(), 1.5);
}

TEST(CharImageList, PaintImageItemUsesTheCanvasFontColourAndRestoresTheList) {
  CharList c;
  c.Add(kFullBlock);
  std::unique_ptr<TBitmap> bmp(NewBitmap32(40, 40));
  FillColorRect(bmp.get(), TRect{0, 0, 40, 40}, 0xFFFFFF, 255);
  bmp->Canvas()->Font()->SetColor(0x00FF00);
  forms::TSize size{};
  PaintImageItem(&c.list, bmp.get(), 0, 0, 0, 0, forms::clNone, 0, 1, false, 144, size);
  EXPECT_EQ(size.cx, 39);  // 26 at 144 PPI
  EXPECT_EQ(size.cy, 36);
  EXPECT_EQ(Pixel(bmp.get(), 19, 18) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(c.list.ForeColor, forms::clNone);
  EXPECT_EQ(c.list.PixelsPerInch, 96);
}

}  // namespace
}  // namespace skin
