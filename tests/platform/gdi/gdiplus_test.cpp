// The flat GDI+ subset: premultiplied writes into 32-bit DIBs, coverage antialiasing, gradient brushes, bitmaps
// with LockBits, transformed image drawing, the blur effect and HBITMAP conversion.
#include "platform/gdi/gdiplus.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gdi_fixture.h"

using namespace win;
using gdi_test::Canvas32;

namespace {

int A(std::uint32_t p) { return int(p >> 24); }
int R(std::uint32_t p) { return int((p >> 16) & 0xFF); }
int B(std::uint32_t p) { return int(p & 0xFF); }

class GdiPlus : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput in;
    ASSERT_EQ(GdiplusStartup(&token_, &in, nullptr), Ok);
  }
  void TearDown() override { GdiplusShutdown(token_); }

  // A graphics over the canvas; deleted at the end of the test.
  GpGraphics* Graphics(Canvas32& c, SmoothingMode mode = SmoothingModeHighQuality) {
    GpGraphics* g = nullptr;
    EXPECT_EQ(GdipCreateFromHDC(c.dc, &g), Ok);
    EXPECT_EQ(GdipSetSmoothingMode(g, mode), Ok);
    graphics_.emplace_back(g, &GdipDeleteGraphics);
    return g;
  }
  void Line(GpGraphics* g, ARGB color, REAL width, REAL x1, REAL y1, REAL x2, REAL y2) {
    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(color, width, UnitWorld, &pen), Ok);
    EXPECT_EQ(GdipDrawLine(g, pen, x1, y1, x2, y2), Ok);
    GdipDeletePen(pen);
  }

  ULONG_PTR token_ = 0;
  std::vector<std::unique_ptr<GpGraphics, GpStatus (*)(GpGraphics*)>> graphics_;
};

TEST_F(GdiPlus, LineWritesPremultipliedColourWithItsAlpha) {
  struct Case {
    ARGB color;
    std::uint32_t covered;  // on transparent black
  } cases[] = {{0xFF0000FF, 0xFF0000FF}, {0x800000FF, 0x80000080}, {0x00FF0000, 0x00000000}};
  for (const Case& c : cases) {
    Canvas32 cv(10, 10);
    cv.fill(0);
    Line(Graphics(cv), c.color, 1, 2, 5.5f, 8, 5.5f);  // exactly covers row 5, columns 2..7
    SCOPED_TRACE(std::to_string(c.color));
    EXPECT_EQ(cv.at(2, 5), c.covered);
    EXPECT_EQ(cv.at(7, 5), c.covered);
    EXPECT_EQ(cv.at(8, 5), 0u);
    EXPECT_EQ(cv.at(4, 4), 0u);
    EXPECT_EQ(cv.at(4, 6), 0u);
  }
}

TEST_F(GdiPlus, SourceOverMixesWithWhatIsThere) {
  Canvas32 cv(6, 6);
  cv.fill(0xFF0000FF);  // opaque blue
  Line(Graphics(cv), 0x80FF0000, 2, 0, 3, 6, 3);
  EXPECT_EQ(cv.at(1, 2), 0xFF80007Fu);  // half red over blue stays opaque
  EXPECT_EQ(cv.at(1, 0), 0xFF0000FFu);
}

TEST_F(GdiPlus, AntialiasingGivesPartialCoverageOnlyWhenSmoothing) {
  Canvas32 smooth(10, 10), hard(10, 10);
  smooth.fill(0), hard.fill(0);
  // A line centred on a pixel boundary covers two rows by half.
  Line(Graphics(smooth), 0xFFFFFFFF, 1, 0, 5, 10, 5);
  Line(Graphics(hard, SmoothingModeNone), 0xFFFFFFFF, 1, 0, 5, 10, 5);
  EXPECT_NEAR(A(smooth.at(3, 4)), 128, 1);
  EXPECT_NEAR(A(smooth.at(3, 5)), 128, 1);
  EXPECT_EQ(A(hard.at(3, 5)), 255);
  EXPECT_TRUE(A(hard.at(3, 4)) == 0 || A(hard.at(3, 4)) == 255);

  // A diagonal stroke: pixels along it are partly covered, and the coverage stays symmetric about it.
  Canvas32 diag(12, 12);
  diag.fill(0);
  Line(Graphics(diag), 0xFF000000, 2, 1, 1, 11, 11);
  EXPECT_EQ(A(diag.at(5, 5)), 255);
  EXPECT_GT(A(diag.at(6, 5)), 0);
  EXPECT_LT(A(diag.at(6, 5)), 255);
  EXPECT_EQ(A(diag.at(6, 5)), A(diag.at(5, 6)));
  EXPECT_EQ(A(diag.at(9, 2)), 0);
}

TEST_F(GdiPlus, PolygonOutlineClosesAndRespectsTheClip) {
  Canvas32 cv(20, 20);
  cv.fill(0);
  GpGraphics* g = Graphics(cv, SmoothingModeNone);
  IntersectClipRect(cv.dc, 0, 0, 20, 10);
  GpPen* pen = nullptr;
  ASSERT_EQ(GdipCreatePen1(0xFF00FF00, 1, UnitWorld, &pen), Ok);
  const GpPointF square[] = {{4.5f, 4.5f}, {15.5f, 4.5f}, {15.5f, 15.5f}, {4.5f, 15.5f}};
  EXPECT_EQ(GdipDrawPolygon(g, pen, square, 4), Ok);
  GdipDeletePen(pen);
  EXPECT_EQ(cv.at(10, 4), 0xFF00FF00u);  // top edge
  EXPECT_EQ(cv.at(4, 8), 0xFF00FF00u);   // left edge, the closing side
  EXPECT_EQ(cv.at(15, 8), 0xFF00FF00u);
  EXPECT_EQ(cv.at(10, 8), 0u);  // inside stays untouched
  EXPECT_EQ(cv.at(4, 12), 0u);  // clipped away
}

TEST_F(GdiPlus, LineGradientRunsBetweenItsPointsAndCarriesAlpha) {
  Canvas32 cv(100, 4);
  cv.fill(0);
  GpGraphics* g = Graphics(cv, SmoothingModeNone);
  const GpPointF p1{0, 0}, p2{100, 0};
  GpLineGradient* brush = nullptr;
  ASSERT_EQ(GdipCreateLineBrush(&p1, &p2, 0xFFFF0000, 0x000000FF, WrapModeTile, &brush), Ok);
  EXPECT_EQ(GdipFillRectangle(g, reinterpret_cast<GpBrush*>(brush), 0, 0, 100, 4), Ok);
  GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush));
  EXPECT_GE(A(cv.at(0, 0)), 253);
  EXPECT_GE(R(cv.at(0, 0)), 253);
  EXPECT_LE(A(cv.at(99, 3)), 2);
  for (int x = 1; x < 100; ++x) ASSERT_LE(A(cv.at(x, 2)), A(cv.at(x - 1, 2)));
  for (int x = 0; x < 100; ++x) ASSERT_LE(B(cv.at(x, 1)), A(cv.at(x, 1)));  // premultiplied
  const GpPointF same{0, 0};
  EXPECT_NE(GdipCreateLineBrush(&same, &same, 0, 0, WrapModeTile, &brush), Ok);
}

TEST_F(GdiPlus, FillsOfARectangleMatchTheSameFillPixelByPixel) {
  // A brush asked once per row or column, a rectangle on whole pixels that skips the rasteriser, and runs of like
  // pixels composed once must all give what filling each pixel on its own gives; the background has runs, lone
  // pixels and several alphas so that a result carried to a pixel it does not belong to shows.
  const int w = 23, h = 17;
  auto background = [](int x, int y) -> std::uint32_t {
    if ((x / 3 + y) % 3 == 0) return 0x80402010;
    return (x + y) % 5 == 0 ? 0xFF0000FF : 0;
  };
  struct Case {
    const char* name;
    GpPointF p1, p2;
    bool solid;
  } cases[] = {{"vertical", {0, 2}, {0, 13}, false},
               {"horizontal", {3, 0}, {19, 0}, false},
               {"diagonal", {0, 0}, {23, 17}, false},
               {"solid", {}, {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpBrush* brush = nullptr;
    if (c.solid) {
      GpSolidFill* solid = nullptr;
      ASSERT_EQ(GdipCreateSolidFill(0x9060C030, &solid), Ok);
      brush = reinterpret_cast<GpBrush*>(solid);
    } else {
      GpLineGradient* line = nullptr;
      ASSERT_EQ(GdipCreateLineBrush(&c.p1, &c.p2, 0xC0FF2000, 0x4010F0FF, WrapModeTile, &line), Ok);
      brush = reinterpret_cast<GpBrush*>(line);
    }
    Canvas32 whole(w, h), outline(w, h), single(w, h);
    for (Canvas32* cv : {&whole, &outline, &single})
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cv->at(x, y) = background(x, y);
    EXPECT_EQ(GdipFillRectangle(Graphics(whole), brush, 0, 0, w, h), Ok);
    // The same rectangle with a point in the middle of each side goes through the rasteriser.
    const GpPointF eight[] = {{0, 0}, {11, 0}, {w, 0}, {w, 8}, {w, h}, {11, h}, {0, h}, {0, 8}};
    EXPECT_EQ(GdipFillPolygon(Graphics(outline), brush, eight, 8, FillModeAlternate), Ok);
    GpGraphics* g = Graphics(single);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(GdipFillRectangle(g, brush, x, y, 1, 1), Ok);
    GdipDeleteBrush(brush);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(whole.at(x, y), single.at(x, y)) << x << "," << y;
        ASSERT_EQ(outline.at(x, y), single.at(x, y)) << x << "," << y;
      }
    EXPECT_NE(whole.at(0, 0), background(0, 0));
  }
}

TEST_F(GdiPlus, PathGradientGoesFromCentreToSurroundColours) {
  Canvas32 cv(41, 41);
  cv.fill(0);
  GpGraphics* g = Graphics(cv, SmoothingModeNone);
  const GpPointF corners[] = {{0, 0}, {41, 0}, {41, 41}, {0, 41}};
  GpPathGradient* brush = nullptr;
  ASSERT_EQ(GdipCreatePathGradient(corners, 4, WrapModeClamp, &brush), Ok);
  ASSERT_EQ(GdipSetPathGradientCenterColor(brush, 0xFFFFFFFF), Ok);
  const ARGB surround[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
  INT n = 4;
  ASSERT_EQ(GdipSetPathGradientSurroundColorsWithCount(brush, surround, &n), Ok);
  INT tooMany = 5;
  EXPECT_EQ(GdipSetPathGradientSurroundColorsWithCount(brush, surround, &tooMany), InvalidParameter);
  ASSERT_EQ(GdipFillRectangle(g, reinterpret_cast<GpBrush*>(brush), 0, 0, 41, 41), Ok);
  GdipDeleteBrush(reinterpret_cast<GpBrush*>(brush));
  EXPECT_EQ(cv.at(20, 20), 0xFFFFFFFFu);
  EXPECT_GE(R(cv.at(0, 0)), 240);  // red corner
  EXPECT_LE(B(cv.at(0, 0)), 15);
  EXPECT_GE(B(cv.at(40, 40)), 240);  // blue corner
  EXPECT_LE(R(cv.at(40, 40)), 15);
}

// A 3 x 2 straight-alpha bitmap with distinct pixels.
GpBitmap* Sample(std::uint32_t* pixels) {
  GpBitmap* b = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromScan0(3, 2, 12, PixelFormat32bppARGB, nullptr, &b), Ok);
  BitmapData data;
  EXPECT_EQ(GdipBitmapLockBits(b, nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride)[x] = pixels[y * 3 + x];
  EXPECT_EQ(GdipBitmapUnlockBits(b, &data), Ok);
  return b;
}

TEST_F(GdiPlus, LockBitsConvertsBetweenStraightAndPremultipliedAlpha) {
  std::uint32_t px[6] = {0x80FF0000, 0xFF00FF00, 0x00123456, 0x40404040, 0xFFFFFFFF, 0x80808080};
  GpBitmap* b = Sample(px);
  BitmapData data;
  ASSERT_EQ(GdipBitmapLockBits(b, nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
  EXPECT_EQ(GdipBitmapLockBits(b, nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), WrongState);
  const auto* row = static_cast<std::uint32_t*>(data.Scan0);
  EXPECT_EQ(row[0], 0x80800000u);
  EXPECT_EQ(row[2], 0u);
  EXPECT_EQ(GdipBitmapUnlockBits(b, &data), Ok);
  const GpRect outside{2, 1, 2, 1};
  EXPECT_EQ(GdipBitmapLockBits(b, &outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
  GdipDisposeImage(reinterpret_cast<GpImage*>(b));
}

TEST_F(GdiPlus, ImagesDrawAtSizeScaledAndTurned) {
  std::uint32_t px[6] = {0xFF010101, 0xFF020202, 0xFF030303, 0xFF040404, 0xFF050505, 0x80FF0000};
  GpBitmap* b = Sample(px);
  {
    Canvas32 cv(8, 8);
    cv.fill(0);
    GpGraphics* g = Graphics(cv);
    ASSERT_EQ(GdipSetCompositingMode(g, CompositingModeSourceCopy), Ok);
    ASSERT_EQ(GdipDrawImageRectRect(g, reinterpret_cast<GpImage*>(b), 1, 1, 3, 2, 0, 0, 3, 2, UnitPixel, nullptr,
                                    nullptr, nullptr),
              Ok);
    EXPECT_EQ(cv.at(1, 1), 0xFF010101u);
    EXPECT_EQ(cv.at(3, 2), 0x80800000u);  // premultiplied in the DIB
    EXPECT_EQ(cv.at(4, 1), 0u);
    EXPECT_EQ(cv.at(0, 0), 0u);
  }
  {
    Canvas32 cv(8, 8);
    cv.fill(0);
    GpGraphics* g = Graphics(cv);
    ASSERT_EQ(GdipSetInterpolationMode(g, InterpolationModeNearestNeighbor), Ok);
    ASSERT_EQ(GdipDrawImageRectRect(g, reinterpret_cast<GpImage*>(b), 0, 0, 6, 4, 0, 0, 3, 2, UnitPixel, nullptr,
                                    nullptr, nullptr),
              Ok);
    EXPECT_EQ(cv.at(0, 0), 0xFF010101u);
    EXPECT_EQ(cv.at(1, 1), 0xFF010101u);
    EXPECT_EQ(cv.at(5, 3), 0x80800000u);
    EXPECT_EQ(cv.at(6, 0), 0u);
  }
  {
    // A quarter turn clockwise: upper-left goes to (2, 0), upper-right to (2, 3), lower-left to (0, 0).
    Canvas32 cv(4, 4);
    cv.fill(0);
    GpGraphics* g = Graphics(cv);
    const GpPointF pts[] = {{2, 0}, {2, 3}, {0, 0}};
    ASSERT_EQ(GdipDrawImagePoints(g, reinterpret_cast<GpImage*>(b), pts, 3), Ok);
    EXPECT_EQ(cv.at(1, 0), 0xFF010101u);
    EXPECT_EQ(cv.at(1, 2), 0xFF030303u);
    EXPECT_EQ(cv.at(0, 0), 0xFF040404u);
    EXPECT_EQ(cv.at(0, 2), 0x80800000u);
    EXPECT_EQ(cv.at(2, 0), 0u);
  }
  GdipDisposeImage(reinterpret_cast<GpImage*>(b));
}

TEST_F(GdiPlus, BlurReachesAsFarAsItsRadius) {
  // Black on the left half, white on the right half: only columns within the radius of the edge change.
  Canvas32 src(20, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 20; ++x) src.at(x, y) = x < 10 ? 0x00000000 : 0x00FFFFFF;
  GpBitmap* b = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromHBITMAP(src.bmp, nullptr, &b), Ok);
  CGpEffect* blur = nullptr;
  ASSERT_EQ(GdipCreateEffect(BlurEffectGuid, &blur), Ok);
  const BlurParams params{3, FALSE};
  ASSERT_EQ(GdipSetEffectParameters(blur, &params, sizeof params), Ok);
  GpBitmap* out = nullptr;
  ASSERT_EQ(GdipBitmapCreateApplyEffect(&b, 1, blur, nullptr, nullptr, &out, FALSE, nullptr, nullptr), Ok);
  HBITMAP hbm = nullptr;
  ASSERT_EQ(GdipCreateHBITMAPFromBitmap(out, &hbm, 0), Ok);
  BITMAP info;
  ASSERT_EQ(GetObject(hbm, sizeof info, &info), int(sizeof info));
  ASSERT_EQ(info.bmWidth, 20);
  std::vector<std::uint32_t> bits(20 * 3);
  ASSERT_EQ(GetBitmapBits(hbm, LONG(bits.size() * 4), bits.data()), LONG(bits.size() * 4));
  const std::uint32_t* row = &bits[20];
  EXPECT_EQ(row[6], 0xFF000000u);  // the picture was read opaque
  EXPECT_GT(B(row[7]), 0);
  EXPECT_GT(B(row[9]), B(row[7]));
  EXPECT_LT(B(row[12]), 255);
  EXPECT_EQ(row[13], 0xFFFFFFFFu);
  DeleteObject(hbm);
  GdipDisposeImage(reinterpret_cast<GpImage*>(out));
  GdipDisposeImage(reinterpret_cast<GpImage*>(b));
  GdipDeleteEffect(blur);
  const GUID other{1, 2, 3, {}};
  EXPECT_EQ(GdipCreateEffect(other, &blur), NotImplemented);
}

TEST(GdiPlusModule, NothingWorksBeforeStartupAndTheTableNamesTheEntries) {
  GpGraphics* g = nullptr;
  Canvas32 cv(2, 2);
  EXPECT_EQ(GdipCreateFromHDC(cv.dc, &g), GdiplusNotInitialized);
  EXPECT_EQ(g, nullptr);
  bool line = false, gradientFill = false;
  for (const ExportedEntry& e : GdiExportedEntries()) {
    line |= e.library == "gdiplus" && e.name == "GdipDrawLine" && e.entry == reinterpret_cast<void*>(&GdipDrawLine);
    gradientFill |= e.library == "msimg32" && e.name == "GradientFill";
  }
  EXPECT_TRUE(line);
  EXPECT_TRUE(gradientFill);
}

}  // namespace
