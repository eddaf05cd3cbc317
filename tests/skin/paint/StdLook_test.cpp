#include "skin/paint/StdLook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/engine/sMaskData.h"
#include "skin/paint/DCUtils.h"
#include "skin/paint/SkinImages.h"
#include "tests/skin/paint/support/fake_skin.h"

namespace skin {
namespace {

// A TColor as the 32-bit pixel GDI writes (blue in the low byte, alpha 0).
std::uint32_t Px(win::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
std::uint32_t Sys(int index) { return Px(win::GetSysColor(index)); }
constexpr std::uint32_t kWhite = 0x00FFFFFF;

struct Surface {
  Surface(int w, int h) {
    bmp.SetPixelFormat(forms::TPixelFormat::pf32bit);
    bmp.SetSize(w, h);
  }
  std::uint32_t At(int x, int y) { return static_cast<std::uint32_t*>(bmp.ScanLine(y))[x]; }
  TBitmap bmp;
};

// The skin side of check-box sizes: an owner whose skin is active or not.
using testskinpaint::FakeOwner;

TsMaskData Image(int w, int h) {
  TsMaskData m;
  m.Width = w;
  m.Height = h;
  return m;
}

TEST(CheckBoxSize, FromTheSkinsCheckedImageWhileTheSkinIsActive) {
  LoadStdCheckBoxSize();
  // The system's check-box bitmap is a grid of 4 x 3 glyphs.
  win::BITMAP info{};
  win::HBITMAP boxes = win::LoadBitmapW(nullptr, reinterpret_cast<win::LPCWSTR>(win::OBM_CHECKBOXES));
  ASSERT_TRUE(win::GetObjectW(boxes, sizeof info, &info));
  win::DeleteObject(boxes);
  EXPECT_EQ(StdCheckBoxWidth, info.bmWidth / 4);
  EXPECT_EQ(StdCheckBoxHeight, info.bmHeight / 3);

  FakeOwner owner;
  TacSkinData data(&owner, 96);
  data.ma = {Image(10, 9), Image(18, 17), Image(12, 11)};
  data.CheckBox = {0, 1, -1};
  data.SmallCheckBox = {-1, -1, -1};  // no small images
  struct Case {
    TacSkinData* data;
    bool active, small;
    int w, h;
  };
  for (const Case& c : {Case{nullptr, true, false, StdCheckBoxWidth, StdCheckBoxHeight},
                        Case{&data, true, false, 20, 17},  // the checked image, 2 pixels wider
                        Case{&data, true, true, StdCheckBoxWidth, StdCheckBoxHeight},
                        Case{&data, false, false, StdCheckBoxWidth, StdCheckBoxHeight}}) {
    owner.active = c.active;
    EXPECT_EQ(GetCheckBoxWidth(c.data, c.small), c.w) << c.active << c.small;
    EXPECT_EQ(GetCheckBoxHeight(c.data, c.small), c.h) << c.active << c.small;
  }
  data.CheckBox[1] = 7;  // an index beyond the skin's images counts as missing
  owner.active = true;
  EXPECT_EQ(GetCheckBoxWidth(&data, false), StdCheckBoxWidth);
}

// ---- The check-box glyph of list items ------------------------------------------------------------------------------

void Fill(Surface& s, std::uint32_t v) {
  for (int y = 0; y < s.bmp.Height(); ++y)
    for (int x = 0; x < s.bmp.Width(); ++x) static_cast<std::uint32_t*>(s.bmp.ScanLine(y))[x] = v;
}

bool SameImage(Surface& a, Surface& b) {
  for (int y = 0; y < a.bmp.Height(); ++y)
    for (int x = 0; x < a.bmp.Width(); ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

TEST(CheckGlyph, StandardGlyphCentredOverTheBackgroundStrip) {
  LoadStdCheckBoxSize();
  FakeOwner owner;
  TacSkinData data(&owner, 96);  // a skin without check-box images
  const int w = StdCheckBoxWidth, h = StdCheckBoxHeight;
  const TRect rect{3, 2, 3 + w + 7, 2 + h + 4};
  struct Case {
    int state;
    bool enabled;
    win::UINT flags;
  };
  for (const Case& c : {Case{0, true, win::DFCS_BUTTONCHECK}, Case{1, true, win::DFCS_BUTTONCHECK | win::DFCS_CHECKED},
                        Case{2, true, win::DFCS_BUTTONCHECK | win::DFCS_CHECKED | win::DFCS_BUTTON3STATE},
                        Case{1, false, win::DFCS_BUTTONCHECK | win::DFCS_CHECKED | win::DFCS_INACTIVE}}) {
    Surface got(40, 30), want(40, 30);
    Fill(got, 0xAABBCC);
    Fill(want, 0xAABBCC);
    TCacheInfo ci;
    ci.FillColor = 0x00FF00;
    PaintCheckGlyph(rect, c.state, c.enabled, false, &data, ci, &got.bmp);
    // Without the skin the glyph is placed as if the rectangle stood at the origin.
    win::HDC dc = want.bmp.Canvas()->Handle();
    FillRectWithColor(dc, TRect{0, 0, w + 2, rect.bottom - rect.top}, 0x00FF00);
    win::RECT glyph{(rect.right - rect.left - w) / 2, (rect.bottom - rect.top - h) / 2, 0, 0};
    glyph.right = glyph.left + w;
    glyph.bottom = glyph.top + h;
    win::DrawFrameControl(dc, &glyph, win::DFC_BUTTON, c.flags);
    EXPECT_TRUE(SameImage(got, want)) << c.state << c.enabled;
  }
  // Over a parent's image that is ready, the strip is copied from it.
  Surface parent(60, 40), got(40, 30);
  Fill(parent, 0x112233);
  static_cast<std::uint32_t*>(parent.bmp.ScanLine(5 + 2 + 1))[7 + 3 + 1] = 0x445566;
  TCacheInfo ready = BitmapToCacheInfo(&parent.bmp, 7, 5);
  PaintCheckGlyph(rect, 0, true, false, &data, ready, &got.bmp);
  EXPECT_EQ(got.At(0, 0), 0x445566u);
  EXPECT_EQ(got.At(1, 0), 0x112233u);
  EXPECT_EQ(got.At(w + 2, 0), 0x00FFFFFFu);  // beyond the strip nothing is laid
}

TEST(CheckGlyph, SkinImagesWhereTheSkinHasThem) {
  FakeOwner owner;
  TacSkinData data(&owner, 96);
  // One 6 x 5 frame per image: unchecked red, checked blue.
  Surface images(12, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 12; ++x) static_cast<std::uint32_t*>(images.bmp.ScanLine(y))[x] = x < 6 ? 0xFF0000u : 0x0000FFu;
  auto image = [&](int left) {
    TsMaskData m = Image(6, 5);
    m.Bmp = &images.bmp;
    m.Manager = reinterpret_cast<rtl::TObject*>(&owner);
    m.R = TRect{left, 0, left + 6, 5};
    m.ImageCount = 1;
    m.ImgType = TacImgType::itisaGlyph;
    return m;
  };
  data.ma = {image(0), image(6)};
  data.CheckBox = {0, 1, 1};
  const TRect rect{10, 4, 30, 20};  // the glyph (8 x 5 with its 2 extra pixels of width) centred in it
  Surface got(40, 30);
  Fill(got, 0x00FFFFFF);
  PaintCheckGlyph(rect, 1, true, false, &data, TCacheInfo{}, &got.bmp);
  const int left = 10 + (20 - 8) / 2, top = 4 + (16 - 5) / 2;
  Surface want(40, 30);
  Fill(want, 0x00FFFFFF);
  PaintSkinGlyph(&want.bmp, TPoint{left, top}, 0, TCacheInfo{}, data.ma[1], 1);
  EXPECT_TRUE(SameImage(got, want));  // the checked image, no background laid under it
  EXPECT_NE(got.At(left + 5, top + 4), 0x00FFFFFFu);

  // Disabled: the faded glyph of the state's image.
  Fill(got, 0x00FFFFFF);
  Fill(want, 0x00FFFFFF);
  PaintCheckGlyph(rect, 0, false, false, &data, TCacheInfo{}, &got.bmp);
  PaintSkinGlyph(&want.bmp, TPoint{left, top}, 0, TCacheInfo{}, data.ma[0], 2);
  EXPECT_TRUE(SameImage(got, want));

  // Small glyphs: this skin has none, so they come in the standard look.
  Fill(got, 0x00FFFFFF);
  TCacheInfo ci;
  ci.FillColor = 0x00FF00;
  PaintCheckGlyph(rect, 1, true, true, &data, ci, &got.bmp);
  EXPECT_EQ(got.At(0, 0), Px(0x00FF00));
  // Without skin data nothing is painted.
  Fill(got, 0x00FFFFFF);
  PaintCheckGlyph(rect, 1, true, false, nullptr, ci, &got.bmp);
  EXPECT_EQ(got.At(0, 0), 0x00FFFFFFu);
}

TEST(StdLook, CloseButtonByState) {
  struct Case {
    int state;
    std::uint32_t face;
  };
  for (const Case& c : {Case{0, Px(0x5858AB)}, Case{1, Px(0x0000FF)}, Case{2, Px(0x000080)}}) {
    Surface s(16, 16);
    PaintStdCloseButton(s.bmp.Canvas()->Handle(), TRect{0, 0, 16, 16}, c.state);
    EXPECT_EQ(s.At(0, 0), kWhite);  // a white frame
    EXPECT_EQ(s.At(15, 8), kWhite);
    EXPECT_EQ(s.At(1, 1), c.face) << c.state;
    EXPECT_EQ(s.At(14, 8), c.face);
    EXPECT_EQ(s.At(7, 7), kWhite);  // the cross
    EXPECT_EQ(s.At(8, 7), kWhite);
    EXPECT_EQ(s.At(7, 2), c.face);
  }
}

TEST(StdLook, PushButtonFramesByState) {
  const int w = 20, h = 12;
  struct Case {
    int state;
    std::uint32_t corner, ring1, centre;
  };
  for (const Case& c : {
           Case{3, Sys(win::COLOR_WINDOWFRAME), Sys(win::COLOR_3DLIGHT), Sys(win::COLOR_BTNFACE)},  // default
           Case{2, 0xAABBCCu, Sys(win::COLOR_BTNSHADOW), Sys(win::COLOR_BTNFACE)},                  // pressed
           Case{0, Sys(win::COLOR_3DLIGHT), Sys(win::COLOR_3DHILIGHT), Sys(win::COLOR_BTNFACE)},
       }) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) static_cast<std::uint32_t*>(s.bmp.ScanLine(y))[x] = 0xAABBCC;
    PaintStdPushButton(s.bmp.Canvas(), TRect{0, 0, w, h}, true, c.state, false);
    EXPECT_EQ(s.At(0, 0), c.corner) << c.state;
    EXPECT_EQ(s.At(1, 1), c.ring1) << c.state;
    EXPECT_EQ(s.At(w / 2, h / 2), c.centre) << c.state;
  }
  // Pressed: a shadow line inside the frame on the left and top, a white one on the right and bottom.
  Surface s(w, h);
  PaintStdPushButton(s.bmp.Canvas(), TRect{0, 0, w, h}, true, 2, false);
  EXPECT_EQ(s.At(2, 5), Sys(win::COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(5, 2), Sys(win::COLOR_BTNSHADOW));
  EXPECT_EQ(s.At(w - 3, 5), kWhite);
  EXPECT_EQ(s.At(5, h - 3), kWhite);
  EXPECT_EQ(s.At(w - 2, 5), Sys(win::COLOR_BTNSHADOW));  // the frame
  // The focus rectangle lies 3 pixels inside.
  Surface f(w, h), plain(w, h);
  PaintStdPushButton(f.bmp.Canvas(), TRect{0, 0, w, h}, true, 0, true);
  PaintStdPushButton(plain.bmp.Canvas(), TRect{0, 0, w, h}, true, 0, false);
  EXPECT_NE(f.At(3, 3), plain.At(3, 3));
  EXPECT_EQ(f.At(2, 2), plain.At(2, 2));
  EXPECT_EQ(f.At(w / 2, h / 2), plain.At(w / 2, h / 2));
}

TEST(ButtonContentLayout, GlyphAndCaptionPlaces) {
  struct Case {
    const char* what;
    TRect cr;
    int gw, gh, tw, th, va, flags, spacing, margin, alignment, layout;
    TRect tr;
    TPoint gp;
  };
  const Case cases[] = {
      {"automatic margin and spacing: a third of the free width each",
       {0, 0, 100, 40},
       16,
       16,
       40,
       10,
       2,
       0,
       -1,
       -1,
       0,
       0,
       {44, 15, 86, 25},
       {14, 12}},
      {"the caption ends at the right margin of a moved client rectangle",
       {10, 5, 110, 45},
       16,
       16,
       40,
       10,
       2,
       0,
       -1,
       -1,
       0,
       0,
       {54, 20, 96, 30},
       {24, 17}},
      {"no glyph: the caption starts at the margin",
       {0, 0, 100, 40},
       0,
       0,
       40,
       10,
       2,
       0,
       -1,
       -1,
       0,
       0,
       {2, 15, 44, 25},
       {0, 20}},
      {"right to left: the glyph at the right edge",
       {0, 0, 100, 40},
       16,
       16,
       40,
       10,
       2,
       kLayoutRightToLeft,
       -1,
       -1,
       0,
       0,
       {14, 15, 56, 25},
       {70, 12}},
      {"glyph right, aligned right", {0, 0, 100, 40}, 16, 16, 40, 10, 2, 0, 2, 4, 1, 1, {0, 15, 78, 25}, {80, 12}},
      {"glyph top, centred: the margin halves the free height",
       {0, 0, 60, 50},
       16,
       16,
       30,
       10,
       2,
       0,
       3,
       -1,
       2,
       2,
       {15, 29, 45, 39},
       {22, 10}},
      {"glyph bottom, at the top", {0, 0, 60, 50}, 16, 16, 30, 10, 0, 0, 2, 4, 2, 3, {15, 4, 45, 14}, {22, 16}},
      {"glyph left, centred, at the bottom",
       {0, 0, 100, 40},
       16,
       16,
       40,
       10,
       1,
       0,
       4,
       3,
       2,
       0,
       {40, 27, 80, 37},
       {20, 21}},
      {"margin given: the spacing takes half the rest",
       {0, 0, 100, 40},
       16,
       16,
       40,
       10,
       2,
       0,
       -1,
       5,
       0,
       0,
       {40, 15, 95, 25},
       {5, 12}},
      {"at the top of a moved client rectangle",
       {0, 10, 100, 50},
       16,
       16,
       40,
       10,
       0,
       0,
       2,
       2,
       0,
       0,
       {20, 12, 98, 22},
       {2, 12}},
  };
  for (const Case& c : cases) {
    TRect tr{-1, -1, -1, -1};
    TPoint gp{-1, -1};
    CalcButtonContentLayout(c.cr, forms::TSize{c.gw, c.gh}, forms::TSize{c.tw, c.th}, c.va, c.flags, tr, gp, c.spacing,
                            c.margin, c.alignment, c.layout);
    EXPECT_EQ(tr, c.tr) << c.what;
    EXPECT_EQ(gp.x, c.gp.x) << c.what;
    EXPECT_EQ(gp.y, c.gp.y) << c.what;
  }
}

}  // namespace
}  // namespace skin
