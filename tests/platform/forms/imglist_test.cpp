// Image lists: adding, drawing (masked, disabled), replacing, deleting, and the change links.
#include "platform/forms/imglist.h"

#include <gtest/gtest.h>

#include "platform/rtl/filer.h"

namespace forms {
namespace {

// A strip of 4 x 4 images in the given colours; a fuchsia 2 x 2 corner (bottom right) in each.
TBitmap* Strip(std::initializer_list<TColor> colors) {
  auto* b = new TBitmap(4 * static_cast<int>(colors.size()), 4);
  int x = 0;
  for (TColor c : colors) {
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(TRect{x, 0, x + 4, 4});
    b->Canvas()->Brush()->SetColor(clFuchsia);
    b->Canvas()->FillRect(TRect{x + 2, 2, x + 4, 4});
    x += 4;
  }
  return b;
}

struct Target {
  TBitmap bmp{12, 6};
  explicit Target(TColor bg = clBlue) {
    bmp.Canvas()->Brush()->SetColor(bg);
    bmp.Canvas()->FillRect(TRect{0, 0, 12, 6});
  }
  TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
};

struct ImageListTest : ::testing::Test {
  TImageList list{4, 4};
  TChangeLink link;
  int changes = 0;
  void SetUp() override {
    link.OnChange = [this](TObject* s) {
      ++changes;
      EXPECT_EQ(s, &list);
    };
    list.RegisterChanges(&link);
  }
};

TEST_F(ImageListTest, AddSplitsStripsAndDrawsMaskedImages) {
  std::unique_ptr<TBitmap> strip(Strip({clRed, clLime, clYellow}));
  EXPECT_EQ(list.AddMasked(strip.get(), clFuchsia), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(changes, 1);
  std::unique_ptr<TBitmap> one(Strip({clAqua}));
  EXPECT_EQ(list.Add(one.get(), nullptr), 3);  // no mask: the corner is drawn
  EXPECT_EQ(changes, 2);

  Target t;
  list.Draw(t.bmp.Canvas(), 0, 0, 1);
  list.Draw(t.bmp.Canvas(), 4, 0, 3);
  list.Draw(t.bmp.Canvas(), 8, 0, 7);  // out of range: nothing
  EXPECT_EQ(t.At(0, 0), clLime);
  EXPECT_EQ(t.At(3, 3), clBlue);  // masked corner shows the background
  EXPECT_EQ(t.At(4, 0), clAqua);
  EXPECT_EQ(t.At(7, 3), clFuchsia);
  EXPECT_EQ(t.At(8, 0), clBlue);

  list.SetBkColor(clWhite);  // a background colour fills masked pixels
  list.Draw(t.bmp.Canvas(), 0, 0, 0);
  EXPECT_EQ(t.At(0, 0), clRed);
  EXPECT_EQ(t.At(3, 3), clWhite);
  list.Draw(t.bmp.Canvas(), 0, 0, 0, TDrawingStyle::dsTransparent, TImageType::itImage);
  EXPECT_EQ(t.At(3, 3), clWhite);
}

TEST_F(ImageListTest, DeleteReplaceAndClearKeepImagesInStep) {
  std::unique_ptr<TBitmap> strip(Strip({clRed, clLime, clYellow}));
  list.AddMasked(strip.get(), clFuchsia);
  changes = 0;
  list.Delete(1);
  EXPECT_EQ(list.Count(), 2);
  Target t;
  list.Draw(t.bmp.Canvas(), 0, 0, 1);
  EXPECT_EQ(t.At(0, 0), clYellow);
  EXPECT_THROW(list.Delete(2), rtl::EInvalidOperation);
  EXPECT_THROW(list.Delete(-1), rtl::EInvalidOperation);

  std::unique_ptr<TBitmap> navy(Strip({clNavy}));
  std::unique_ptr<TBitmap> mask(new TBitmap(4, 4));
  mask->SetMonochrome(true);
  mask->Canvas()->Brush()->SetColor(clBlack);
  mask->Canvas()->FillRect(TRect{0, 0, 4, 4});
  mask->Canvas()->Brush()->SetColor(clWhite);
  mask->Canvas()->FillRect(TRect{0, 0, 1, 4});  // left column transparent
  list.Replace(0, navy.get(), mask.get());
  Target u;
  list.Draw(u.bmp.Canvas(), 0, 0, 0);
  EXPECT_EQ(u.At(0, 0), clBlue);
  EXPECT_EQ(u.At(1, 0), clNavy);
  EXPECT_THROW(list.Replace(5, navy.get(), nullptr), rtl::EInvalidOperation);
  EXPECT_EQ(changes, 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(changes, 3);
}

TEST_F(ImageListTest, GetBitmapIconAndAddIcon) {
  std::unique_ptr<TBitmap> strip(Strip({clRed, clLime}));
  list.AddMasked(strip.get(), clFuchsia);
  TBitmap out;
  EXPECT_TRUE(list.GetBitmap(1, &out));
  EXPECT_EQ(out.Width(), 4);
  EXPECT_EQ(out.Canvas()->Pixels(0, 0), clLime);
  EXPECT_EQ(out.Canvas()->Pixels(3, 3), clWhite);  // masked: white
  EXPECT_FALSE(list.GetBitmap(2, &out));

  TIcon icon;
  list.GetIcon(0, &icon);
  ASSERT_FALSE(icon.Empty());
  Target t(clBlue);
  t.bmp.Canvas()->Draw(0, 0, &icon);
  EXPECT_EQ(t.At(0, 0), clRed);
  EXPECT_EQ(t.At(3, 3), clBlue);

  EXPECT_EQ(list.AddIcon(&icon), 2);
  Target u(clYellow);
  list.Draw(u.bmp.Canvas(), 0, 0, 2);
  EXPECT_EQ(u.At(0, 0), clRed);
  EXPECT_EQ(u.At(3, 3), clYellow);
}

TEST_F(ImageListTest, ThirtyTwoBitListsBlendByAlpha) {
  list.SetColorDepth(TColorDepth::cd32Bit);
  list.SetMasked(false);
  TBitmap img(8, 4);  // two images
  img.SetPixelFormat(TPixelFormat::pf32bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) static_cast<std::uint32_t*>(img.ScanLine(y))[x] = x < 2 ? 0x80FF0000 : 0xFFFF0000;
  static_cast<std::uint32_t*>(img.ScanLine(3))[7] = 0x00FF0000;  // fully transparent
  EXPECT_EQ(list.Add(&img, nullptr), 0);
  Target t(clBlue);
  list.Draw(t.bmp.Canvas(), 0, 0, 0);
  list.Draw(t.bmp.Canvas(), 4, 0, 1);
  const TColor half = t.At(0, 0);
  EXPECT_NEAR(half & 0xFF, 0x80, 1);  // red over blue at half alpha
  EXPECT_NEAR((half >> 16) & 0xFF, 0x7F, 1);
  EXPECT_EQ(t.At(2, 0), clRed);
  EXPECT_EQ(t.At(7, 3), clBlue);
  win::IMAGEINFO info;
  ASSERT_TRUE(win::ImageList_GetImageInfo(list.Handle(), 1, &info));
  EXPECT_EQ(info.rcImage.left, 4);
  EXPECT_EQ(info.rcImage.right, 8);
  EXPECT_EQ(info.hbmMask, nullptr);
  win::BITMAP bm;
  win::GetObjectW(info.hbmImage, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 8);
}

TEST_F(ImageListTest, DisabledImagesAreEmbossedInTheSystemColours) {
  TBitmap black(4, 4);
  black.Canvas()->Brush()->SetColor(clBlack);
  black.Canvas()->FillRect(TRect{0, 0, 2, 2});  // a dark 2 x 2 square on white
  list.Add(&black, nullptr);
  Target t(clWhite);
  list.Draw(t.bmp.Canvas(), 0, 0, 0, false);
  EXPECT_EQ(t.At(0, 0), static_cast<TColor>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(t.At(1, 1), static_cast<TColor>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(t.At(2, 2), static_cast<TColor>(ColorToRGB(clBtnHighlight)));  // the highlight, one pixel down-right
  EXPECT_EQ(t.At(3, 3), clWhite);
}

TEST_F(ImageListTest, ChangeLinksComeAndGo) {
  std::unique_ptr<TBitmap> strip(Strip({clRed}));
  {
    TChangeLink second;
    int secondChanges = 0;
    second.OnChange = [&](TObject*) { ++secondChanges; };
    list.RegisterChanges(&second);
    list.RegisterChanges(&second);  // registering twice keeps one entry
    list.Add(strip.get(), nullptr);
    EXPECT_EQ(secondChanges, 1);
    list.UnRegisterChanges(&second);
    EXPECT_EQ(second.Sender(), nullptr);
    list.Add(strip.get(), nullptr);
    EXPECT_EQ(secondChanges, 1);
    list.RegisterChanges(&second);
  }  // a link that goes away unregisters itself
  list.Add(strip.get(), nullptr);
  EXPECT_EQ(changes, 3);

  list.BeginUpdate();
  list.Add(strip.get(), nullptr);
  list.Delete(0);
  EXPECT_EQ(changes, 3);
  list.EndUpdate();  // one change for the batch
  EXPECT_EQ(changes, 4);

  int onChange = 0;
  list.OnChange = [&](TObject*) { ++onChange; };
  list.SetWidth(8);  // a new size empties the list
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(onChange, 1);

  auto* gone = new TImageList(nullptr);
  TChangeLink orphan;
  gone->RegisterChanges(&orphan);
  gone->Free();  // the list lets its links go
  EXPECT_EQ(orphan.Sender(), nullptr);
}

TEST_F(ImageListTest, AssignCopiesImagesAndSettings) {
  std::unique_ptr<TBitmap> strip(Strip({clRed, clLime}));
  list.AddMasked(strip.get(), clFuchsia);
  TImageList copy(nullptr);
  copy.Assign(&list);
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.Count(), 2);
  list.Clear();
  Target t;
  copy.Draw(t.bmp.Canvas(), 0, 0, 1);
  EXPECT_EQ(t.At(0, 0), clLime);
  EXPECT_EQ(t.At(3, 3), clBlue);
}

TEST_F(ImageListTest, AStoredListComesBackWithItsImagesAndADamagedOneIsRefused) {
  std::unique_ptr<TBitmap> strip(Strip({clRed, clLime}));
  list.AddMasked(strip.get(), clFuchsia);
  list.SetBkColor(clWhite);
  rtl::TMemoryStream stored;
  rtl::TWriter(&stored).WriteRootComponent(&list);

  TImageList copy(nullptr);
  stored.SetPosition(0);
  rtl::TReader(&stored).ReadRootComponent(&copy);
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.Height(), 4);
  EXPECT_EQ(copy.BkColor(), clWhite);
  ASSERT_EQ(copy.Count(), 2);
  Target t;
  copy.Draw(t.bmp.Canvas(), 0, 0, 1);
  EXPECT_EQ(t.At(0, 0), clLime);
  EXPECT_EQ(t.At(3, 3), clWhite);  // the mask came along

  // The stored images are outside input: cut anywhere, or with an image count the bytes do not hold.
  const std::string good(static_cast<const char*>(stored.Memory()), static_cast<std::size_t>(stored.Size()));
  for (std::size_t n = 0; n < good.size(); ++n) {
    rtl::TMemoryStream cut;
    cut.WriteBuffer(good.data(), rtl::Int64(n));
    cut.SetPosition(0);
    TImageList other(nullptr);
    EXPECT_THROW(rtl::TReader(&cut).ReadRootComponent(&other), rtl::EStreamError) << "cut at " << n;
  }
  const std::size_t head = good.find(std::string("IL\x01\x01", 4));
  ASSERT_NE(head, std::string::npos);
  std::string many = good;
  many[head + 4] = '\xFF', many[head + 5] = '\xFF';  // 65535 images
  rtl::TMemoryStream bad;
  bad.WriteBuffer(many.data(), rtl::Int64(many.size()));
  bad.SetPosition(0);
  TImageList other(nullptr);
  EXPECT_THROW(rtl::TReader(&bad).ReadRootComponent(&other), rtl::EReadError);
}

}  // namespace
}  // namespace forms
