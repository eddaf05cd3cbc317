// Device contexts: new bitmap contents, state stack, origins and clipping, surface DCs, layout, object lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <cstdint>

#include "platform/gdi/gdi_internal.h"
#include "support/gdi_fixture.h"

using namespace win;
using gdi_test::Canvas32;

TEST(Bitmap, NewBitmapsAreWhiteWithAlphaZero) {
  for (bool topDown : {true, false}) {
    Canvas32 c(3, 2, topDown);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(c.at(x, y), 0x00FFFFFFu) << topDown << x << y;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(dc, 2, 2);  // a fresh memory DC holds a monochrome bitmap...
  BITMAP bm;
  ASSERT_EQ(GetObjectW(ddb, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  Canvas32 screenLike(1, 1);
  HBITMAP color = CreateCompatibleBitmap(screenLike.dc, 2, 2);  // ...a DC holding a colour bitmap makes colour ones
  std::uint32_t px[4] = {};
  EXPECT_EQ(GetBitmapBits(color, sizeof px, px), LONG(sizeof px));
  for (auto p : px) EXPECT_EQ(p, 0x00FFFFFFu);
  DeleteObject(ddb);
  DeleteObject(color);
  DeleteDC(dc);
}

// Storage of a deleted bitmap is handed to the next one of about its size: what was painted there must not show.
TEST(Bitmap, ANewBitmapOnAnEarlierOnesStorageHoldsOnlyItsFill) {
  const struct {
    int bitCount;
    std::uint8_t fill[4];  // the first bytes of a new bitmap
  } cases[] = {{32, {0xFF, 0xFF, 0xFF, 0x00}}, {24, {0xFF, 0xFF, 0xFF, 0xFF}}, {8, {0, 0, 0, 0}}};
  constexpr int kWidth = 256, kHeight = 160;  // large enough for the storage to be kept
  for (const auto& c : cases) {
    for (int round = 0; round < 2; ++round) {
      void* bits = nullptr;
      HBITMAP b = gdi_test::MakeDib(kWidth, kHeight, c.bitCount, true, &bits);
      ASSERT_TRUE(b && bits);
      auto* bytes = static_cast<std::uint8_t*>(bits);
      const std::size_t n = std::size_t(kWidth) * kHeight * c.bitCount / 8;
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(bytes[i], c.fill[i % (c.bitCount == 32 ? 4 : 1)]) << c.bitCount << " round " << round << " " << i;
      std::fill_n(bytes, n, std::uint8_t{0x5A});  // what the next bitmap must not see
      DeleteObject(b);
    }
  }
}

// A window-sized picture stored compact leaves its whole storage to the next large bitmap made before the thread
// waits (fresh memory costs a fault per page), with none of its pixels showing; a small bitmap does not take it.
TEST(Bitmap, AWindowSizedPictureStoredCompactLendsItsStorageToTheNextLargeOne) {
  constexpr int kWidth = 1000, kHeight = 700;  // 2.8 MB: a window's picture
  void* first = nullptr;
  HBITMAP cache = gdi_test::MakeDib(kWidth, kHeight, 32, true, &first);
  ASSERT_TRUE(cache && first);
  std::fill_n(static_cast<std::uint32_t*>(first), std::size_t(kWidth) * kHeight, 0xFF5A5A5Au);  // one plain look
  ASSERT_TRUE(CompactBitmapRows(cache));
  void* next = nullptr;
  HBITMAP lower = gdi_test::MakeDib(kWidth, kHeight - 100, 32, true, &next);
  ASSERT_TRUE(lower && next);
  EXPECT_EQ(next, first) << "the compacted picture's storage serves the next large bitmap";
  const auto* px = static_cast<const std::uint32_t*>(next);
  for (std::size_t i = 0; i < std::size_t(kWidth) * (kHeight - 100); ++i) ASSERT_EQ(px[i], 0x00FFFFFFu) << i;
  DeleteObject(lower);  // its storage is kept again
  void* small = nullptr;
  HBITMAP icon = gdi_test::MakeDib(256, 160, 32, true, &small);
  EXPECT_NE(small, first) << "a small bitmap does not hold a window's worth of storage";
  DeleteObject(icon);
  DeleteObject(cache);
  gdi::ReleaseHeldMemory();
  // Storage made ready on another thread gives a bitmap that holds only its fill:
  // the new pixels it was made ready with for a 32-bit bitmap, a 24-bit one's own white.
  PrepareBitmapStorage(0, -1);  // nothing to make ready
  for (const int bits : {32, 24}) {
    PrepareBitmapStorage(kWidth, kHeight);
    while (gdi::HeldLargeBytes() == 0) std::this_thread::yield();  // made ready
    void* made = nullptr;
    HBITMAP prepared = gdi_test::MakeDib(kWidth, kHeight, bits, true, &made);
    ASSERT_TRUE(prepared && made);
    const auto* bytes = static_cast<const std::uint8_t*>(made);
    for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight * (bits / 8); ++i)
      ASSERT_EQ(bytes[i], bits == 32 && i % 4 == 3 ? 0 : 0xFF) << bits << " bits, byte " << i;
    DeleteObject(prepared);
    gdi::ReleaseHeldMemory();
  }
}

TEST(DcState, OriginMovesDrawingAndLogicalClipRectangles) {
  Canvas32 c(10, 10);
  auto* dc = gdi::FindDC(c.dc);
  SetViewportOrgEx(c.dc, -2, -3, nullptr);  // logical (x, y) lands on (x - 2, y - 3)
  EXPECT_EQ(IntersectClipRect(c.dc, 2, 3, 6, 7), SIMPLEREGION);
  gdi::FillSolid(*dc, RECT{0, 0, 20, 20}, RGB(255, 0, 0));
  EXPECT_EQ(c.at(0, 0), 0x00FF0000u);
  EXPECT_EQ(c.at(3, 3), 0x00FF0000u);
  EXPECT_EQ(c.at(4, 4), 0x00FFFFFFu);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{2, 3, 6, 7}));
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);  // the clip stays where it was put on the device
  EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
}

TEST(DcState, RestoreDcReturnsClipOriginObjectsAndColours) {
  Canvas32 c(8, 8);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const int level = SaveDC(c.dc);
  EXPECT_EQ(level, 1);
  SelectObject(c.dc, red);
  SetTextColor(c.dc, RGB(1, 2, 3));
  SetWindowOrgEx(c.dc, 5, 5, nullptr);
  ExcludeClipRect(c.dc, 5, 5, 7, 7);
  EXPECT_EQ(SaveDC(c.dc), 2);
  SetBkMode(c.dc, TRANSPARENT);
  EXPECT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
  EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
  EXPECT_TRUE(RestoreDC(c.dc, level));
  POINT org;
  GetWindowOrgEx(c.dc, &org);
  EXPECT_EQ(org, (POINT{0, 0}));
  EXPECT_EQ(GetTextColor(c.dc), 0u);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(c.dc, probe), 0);
  EXPECT_FALSE(RestoreDC(c.dc, 1));  // nothing left to restore
  EXPECT_FALSE(RestoreDC(c.dc, -1));
  DeleteObject(probe);
  DeleteObject(red);
}

TEST(DcState, DeletingASelectedObjectWaitsForItsRelease) {
  Canvas32 c(2, 2);
  LOGFONTW lf;
  lf.lfHeight = -12;
  HGDIOBJ font = gdi::AddObject([&] {
    auto f = std::make_unique<gdi::FontObject>();
    f->logfont = lf;
    return f;
  }());
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldFont = SelectObject(c.dc, font);
  HGDIOBJ oldBrush = SelectObject(c.dc, brush);
  SaveDC(c.dc);  // a saved state keeps them too
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(brush));
  LOGFONTW back;
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(back.lfHeight, -12);
  SelectObject(c.dc, oldFont);
  SelectObject(c.dc, oldBrush);
  EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));  // still held by the saved state
  RestoreDC(c.dc, -1);
  SelectObject(c.dc, oldFont);
  SelectObject(c.dc, oldBrush);
  EXPECT_EQ(GetObjectType(font), 0u);
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects survive
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), DWORD(OBJ_BRUSH));
}

TEST(DcState, BitmapIsSelectedIntoOneDcAtATime) {
  Canvas32 c(2, 2);
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, c.bmp), nullptr);
  DeleteDC(other);
}

TEST(SurfaceDc, PaintsOnlyTheVisibleRegionAtItsOrigin) {
  gdi::OwnedSurface img(8, 6);
  const RECT vis[] = {{0, 0, 4, 2}, {0, 2, 2, 3}};
  HDC dc = gdi::CreateSurfaceDC(&img.surface(), POINT{2, 1}, gdi::Region::FromRects(vis), SIZE{4, 3});
  gdi::FillSolid(*gdi::FindDC(dc), RECT{-10, -10, 10, 10}, RGB(0, 0, 255));
  auto px = [&](int x, int y) { return img.surface().Row(y)[x]; };
  EXPECT_EQ(px(2, 1), 0x000000FFu);
  EXPECT_EQ(px(5, 2), 0x000000FFu);
  EXPECT_EQ(px(3, 3), 0x000000FFu);
  EXPECT_EQ(px(4, 3), 0x00FFFFFFu);  // outside the visible region
  EXPECT_EQ(px(1, 1), 0x00FFFFFFu);  // outside the DC
  EXPECT_EQ(px(2, 0), 0x00FFFFFFu);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 4, 3}));
  // Moved and shrunk by the window manager.
  gdi::SetSurfaceDC(dc, &img.surface(), POINT{0, 0}, gdi::Region(RECT{0, 0, 1, 1}), SIZE{1, 1});
  gdi::FillSolid(*gdi::FindDC(dc), RECT{0, 0, 8, 8}, RGB(0, 255, 0));
  EXPECT_EQ(px(0, 0), 0x0000FF00u);
  EXPECT_EQ(px(1, 0), 0x00FFFFFFu);
  // A surface DC over the far edge of the image stays inside it.
  gdi::SetSurfaceDC(dc, &img.surface(), POINT{6, 4}, gdi::Region(RECT{0, 0, 10, 10}), SIZE{10, 10});
  gdi::FillSolid(*gdi::FindDC(dc), RECT{0, 0, 10, 10}, RGB(0, 255, 0));
  EXPECT_EQ(px(7, 5), 0x0000FF00u);
  DeleteDC(dc);
}

// A window's image may live in memory a display server reads (which comes zeroed): painting lands there, a resize
// moves the picture to new memory of the new size keeping its top left, and a copy is the surface's own.
TEST(SurfaceDc, ASurfaceOnGivenMemoryPaintsThereAndKeepsItsPictureAcrossResizes) {
  struct Memory : gdi::PixelMemory {
    std::vector<std::uint32_t> pixels;
    std::uint32_t* Pixels() override { return pixels.data(); }
  };
  std::vector<SIZE> asked;
  const std::uint32_t* given = nullptr;
  gdi::OwnedSurface img(4, 3, gdi::kNewBitmapPixel, [&](int w, int h) -> std::unique_ptr<gdi::PixelMemory> {
    asked.push_back({w, h});
    if (w > 6) return nullptr;  // none to be had: the surface keeps its own
    auto m = std::make_unique<Memory>();
    m->pixels.assign(std::size_t(w) * h, 0);
    given = m->pixels.data();
    return m;
  });
  auto px = [&](int x, int y) { return img.surface().Row(y)[x]; };
  ASSERT_EQ(reinterpret_cast<const std::uint32_t*>(img.surface().data), given);
  EXPECT_EQ(px(3, 2), 0x00FFFFFFu);  // a new bitmap's white, not the memory's zeros
  HDC dc = gdi::CreateSurfaceDC(&img.surface(), POINT{0, 0}, gdi::Region(RECT{0, 0, 4, 3}), SIZE{4, 3});
  gdi::FillSolid(*gdi::FindDC(dc), RECT{0, 0, 2, 2}, RGB(0, 0, 255));
  EXPECT_EQ(given[1 * 4 + 1], 0x000000FFu);
  for (const SIZE s : {SIZE{6, 2}, SIZE{7, 4}}) {
    img.Resize(s.cx, s.cy);
    EXPECT_EQ(img.surface().width, s.cx);
    EXPECT_EQ(px(1, 1), 0x000000FFu) << s.cx;
    EXPECT_EQ(px(2, 1), 0x00FFFFFFu) << s.cx;
    EXPECT_EQ(px(s.cx - 1, s.cy - 1), 0x00FFFFFFu) << s.cx;
  }
  EXPECT_NE(reinterpret_cast<const std::uint32_t*>(img.surface().data), given);  // 7 wide: its own storage
  EXPECT_EQ(asked, (std::vector<SIZE>{{4, 3}, {6, 2}, {7, 4}}));
  const gdi::OwnedSurface copy = img;
  EXPECT_NE(copy.surface().data, img.surface().data);
  EXPECT_EQ(copy.surface().Row(1)[1], 0x000000FFu);
  DeleteDC(dc);
}

TEST(DcState, ClipQueriesFollowEveryChangeOfClipBitmapAndVisibleRegion) {
  Canvas32 c(10, 10);
  const RECT corner{8, 8, 9, 9};
  EXPECT_TRUE(RectVisible(c.dc, &corner));
  const int level = SaveDC(c.dc);
  IntersectClipRect(c.dc, 0, 0, 5, 5);
  EXPECT_FALSE(RectVisible(c.dc, &corner));
  OffsetClipRgn(c.dc, 4, 4);
  EXPECT_TRUE(RectVisible(c.dc, &corner));
  ExcludeClipRect(c.dc, 8, 8, 9, 9);
  EXPECT_FALSE(PtVisible(c.dc, 8, 8));
  EXPECT_TRUE(PtVisible(c.dc, 7, 8));
  RestoreDC(c.dc, level);
  EXPECT_TRUE(PtVisible(c.dc, 8, 8));
  // Another bitmap of another size: the picture's edge moves with it.
  HBITMAP small = CreateCompatibleBitmap(c.dc, 4, 4);
  HGDIOBJ old = SelectObject(c.dc, small);
  RECT box;
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
  EXPECT_FALSE(RectVisible(c.dc, &corner));
  SelectObject(c.dc, old);
  EXPECT_TRUE(RectVisible(c.dc, &corner));
  DeleteObject(small);
  // A surface DC keeps its size while the window manager gives it another visible region.
  gdi::OwnedSurface img(8, 8);
  HDC dc = gdi::CreateSurfaceDC(&img.surface(), POINT{0, 0}, gdi::Region(RECT{0, 0, 8, 8}), SIZE{8, 8});
  EXPECT_TRUE(PtVisible(dc, 6, 6));
  gdi::SetSurfaceDC(dc, &img.surface(), POINT{0, 0}, gdi::Region(RECT{0, 0, 4, 4}), SIZE{8, 8});
  EXPECT_FALSE(PtVisible(dc, 6, 6));
  EXPECT_TRUE(PtVisible(dc, 3, 3));
  DeleteDC(dc);
}

TEST(SurfaceDc, CoverageBlendsColourAndWritesAlphaZero) {
  Canvas32 c(4, 1);
  c.fill(0x80FFFFFF);
  const std::uint8_t grey[] = {255, 128, 0, 255};
  SetViewportOrgEx(c.dc, 1, 0, nullptr);
  gdi::BlendCoverage(*gdi::FindDC(c.dc), -1, 0, grey, 4, 1, 4, 1, RGB(0, 0, 0));
  EXPECT_EQ(c.at(0, 0), 0x00000000u);  // full ink is exact
  EXPECT_EQ(c.at(1, 0), 0x007F7F7Fu);
  EXPECT_EQ(c.at(2, 0), 0x80FFFFFFu);  // no ink leaves the pixel alone
  const std::uint8_t rgb[] = {255, 0, 0};
  gdi::BlendCoverage(*gdi::FindDC(c.dc), 1, 0, rgb, 1, 1, 3, 3, RGB(0, 0, 0));
  EXPECT_EQ(c.at(2, 0), 0x0000FFFFu);  // only red was covered
}

TEST(DcState, RightToLeftLayoutMirrorsDrawing) {
  Canvas32 c(10, 1);
  SetLayout(c.dc, LAYOUT_RTL);
  gdi::FillSolid(*gdi::FindDC(c.dc), RECT{0, 0, 3, 1}, RGB(255, 0, 0));
  EXPECT_EQ(c.at(9, 0), 0x00FF0000u);
  EXPECT_EQ(c.at(7, 0), 0x00FF0000u);
  EXPECT_EQ(c.at(6, 0), 0x00FFFFFFu);
  EXPECT_EQ(GetLayout(c.dc), LAYOUT_RTL);
}
