// Regions: combinations, the band model under many rectangles, region data, shapes, clipping by regions.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "support/gdi_fixture.h"

using namespace win;
using gdi::Region;

namespace {

// Renders a region into a small character picture, one string per row, for readable expectations.
std::vector<std::string> Picture(HRGN rgn, int w, int h) {
  std::vector<std::string> rows(h, std::string(w, '.'));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (PtInRegion(rgn, x, y)) rows[y][x] = '#';
  return rows;
}

}  // namespace

TEST(Region, Combinations) {
  struct Case {
    int mode;
    int kind;
    std::vector<std::string> picture;
  };
  // a = (0,0)-(3,2), b = (2,1)-(4,3)
  const Case cases[] = {
      {RGN_AND, SIMPLEREGION, {"....", "..#.", "...."}},  {RGN_OR, COMPLEXREGION, {"###.", "####", "..##"}},
      {RGN_XOR, COMPLEXREGION, {"###.", "##.#", "..##"}}, {RGN_DIFF, COMPLEXREGION, {"###.", "##..", "...."}},
      {RGN_COPY, SIMPLEREGION, {"###.", "###.", "...."}},
  };
  HRGN a = CreateRectRgn(0, 0, 3, 2), b = CreateRectRgn(2, 1, 4, 3), d = CreateRectRgn(0, 0, 0, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(Picture(d, 4, 3), c.picture) << c.mode;
  }
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
  for (HRGN r : {a, b, d}) DeleteObject(r);
}

// Every operation on pairs that take the short ways (an empty side, boxes apart, a rectangle covering the other
// side, either way round) and pairs that need the band walk: pixel by pixel as the operation says, and equal in
// representation to the same set built from its rectangles.
TEST(Region, CombinationsOfEveryShapeAgreeWithThePixels) {
  const Region empty, square(RECT{2, 2, 8, 8}), big(RECT{0, 0, 12, 12}), apart(RECT{9, 0, 12, 3});
  const RECT ringRects[] = {{1, 1, 9, 3}, {1, 3, 3, 7}, {7, 3, 9, 7}, {1, 7, 9, 9}};
  const Region ring = Region::FromRects(ringRects);
  const Region inner(RECT{3, 3, 7, 7}), edge(RECT{4, 0, 6, 12});
  const std::pair<const char*, const Region*> shapes[] = {{"empty", &empty}, {"square", &square}, {"big", &big},
                                                          {"apart", &apart}, {"ring", &ring},     {"inner", &inner},
                                                          {"edge", &edge}};
  const std::pair<Region::Op, const char*> ops[] = {
      {Region::Op::And, "and"}, {Region::Op::Or, "or"}, {Region::Op::Xor, "xor"}, {Region::Op::Diff, "diff"}};
  for (auto [an, a] : shapes)
    for (auto [bn, b] : shapes)
      for (auto [op, opName] : ops) {
        const Region got = Region::Combine(*a, *b, op);
        std::vector<RECT> pixels;
        for (int y = -1; y < 13; ++y)
          for (int x = -1; x < 13; ++x) {
            const bool inA = a->Contains(x, y), inB = b->Contains(x, y);
            const bool want = op == Region::Op::And   ? inA && inB
                              : op == Region::Op::Or  ? inA || inB
                              : op == Region::Op::Xor ? inA != inB
                                                      : inA && !inB;
            EXPECT_EQ(got.Contains(x, y), want) << an << " " << opName << " " << bn << " at " << x << "," << y;
            if (want) pixels.push_back(RECT{x, y, x + 1, y + 1});
          }
        EXPECT_EQ(got, Region::FromRects(pixels)) << an << " " << opName << " " << bn;
      }
}

TEST(Region, ManyRectanglesStayCompactAndEqualToTheirUnion) {
  // A 40 x 40 checkerboard of 1-pixel cells, built at once and cell by cell.
  std::vector<RECT> cells;
  HRGN acc = CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = y % 2; x < 40; x += 2) {
      cells.push_back(RECT{x, y, x + 1, y + 1});
      HRGN cell = CreateRectRgn(x, y, x + 1, y + 1);
      CombineRgn(acc, acc, cell, RGN_OR);
      DeleteObject(cell);
    }
  const Region all = Region::FromRects(cells);
  EXPECT_EQ(all.bands().size(), 40u);
  HRGN built = gdi::NewRegion(all);
  EXPECT_TRUE(EqualRgn(built, acc));
  // Filling the gaps gives one rectangle again.
  HRGN full = CreateRectRgn(0, 0, 40, 40), gaps = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(gaps, full, built, RGN_DIFF);
  CombineRgn(gaps, gaps, built, RGN_OR);
  EXPECT_TRUE(EqualRgn(gaps, full));
  RECT box;
  EXPECT_EQ(GetRgnBox(gaps, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 40, 40}));
  for (HRGN r : {acc, built, full, gaps}) DeleteObject(r);
}

TEST(Region, DataRoundTripAndBadData) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), hole = CreateRectRgn(3, 3, 6, 6);
  CombineRgn(a, a, hole, RGN_DIFF);
  const DWORD size = GetRegionData(a, 0, nullptr);
  ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 4 * sizeof(RECT));
  std::vector<char> buf(size);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  EXPECT_EQ(GetRegionData(a, size - 1, data), 0u);
  ASSERT_EQ(GetRegionData(a, size, data), size);
  EXPECT_EQ(data->rdh.nCount, 4u);
  EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 10, 10}));
  HRGN back = ExtCreateRegion(nullptr, size, data);
  EXPECT_TRUE(EqualRgn(a, back));
  data->rdh.nCount = 1000;  // claims more rectangles than the buffer holds
  EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
  data->rdh.nCount = 4;
  data->rdh.iType = 7;
  EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
  EXPECT_EQ(ExtCreateRegion(nullptr, 4, data), nullptr);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.dwSize = 0x7FFFFFF0;  // a header claiming to be larger than the buffer
  EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
  for (HRGN r : {a, hole, back}) DeleteObject(r);
}

TEST(Region, PointsRectanglesOffsetAndShapes) {
  HRGN r = CreateRoundRectRgn(0, 0, 10, 10, 6, 6);
  EXPECT_FALSE(PtInRegion(r, 0, 0));  // corners are cut
  EXPECT_TRUE(PtInRegion(r, 5, 0));
  EXPECT_TRUE(PtInRegion(r, 0, 5));
  EXPECT_FALSE(PtInRegion(r, 10, 5));
  const RECT corner{0, 0, 1, 1}, edge{4, 9, 6, 12};
  EXPECT_FALSE(RectInRegion(r, &corner));
  EXPECT_TRUE(RectInRegion(r, &edge));
  EXPECT_EQ(OffsetRgn(r, 100, 0), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(r, 105, 5));
  HRGN e = CreateEllipticRgn(0, 0, 9, 5);
  EXPECT_EQ(Picture(e, 9, 5),
            (std::vector<std::string>{"..#####..", "#########", "#########", "#########", "..#####.."}));
  const POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
  HRGN p = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_EQ(Picture(p, 4, 4), (std::vector<std::string>{"###.", "##..", "#...", "...."}));  // pixel centres inside
  for (HRGN x : {r, e, p}) DeleteObject(x);
}

TEST(Region, ClipRegionsAndClipRectanglesCombine) {
  gdi_test::Canvas32 c(6, 1);
  HRGN clip = CreateRectRgn(1, 0, 5, 1);
  EXPECT_EQ(SelectClipRgn(c.dc, clip), SIMPLEREGION);
  OffsetRgn(clip, 10, 0);  // the DC holds its own copy
  EXPECT_EQ(ExcludeClipRect(c.dc, 2, 0, 3, 1), COMPLEXREGION);
  RECT all{0, 0, 6, 1};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  const std::uint32_t expected[] = {0x00FFFFFF, 0, 0x00FFFFFF, 0, 0, 0x00FFFFFF};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(c.at(x, 0), expected[x]) << x;
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(c.dc, got), 1);
  EXPECT_FALSE(PtInRegion(got, 2, 0));
  EXPECT_EQ(SelectClipRgn(c.dc, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(c.dc, got), 0);
  DeleteObject(clip);
  DeleteObject(got);
}
