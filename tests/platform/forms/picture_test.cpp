// TIcon and TPicture: ICO and BMP round trips, kinds chosen by extension or signature, change events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/forms/graphics.h"
#include "platform/rtl/strings.h"

namespace forms {
namespace {

// A 4 x 4 icon: red with a transparent right half (black in the colour image, as icons keep it).
win::HICON MakeIcon() {
  TBitmap color(4, 4), mask(4, 4);
  color.SetPixelFormat(TPixelFormat::pf32bit);
  color.Canvas()->Brush()->SetColor(clRed);
  color.Canvas()->FillRect(TRect{0, 0, 2, 4});
  color.Canvas()->Brush()->SetColor(clBlack);
  color.Canvas()->FillRect(TRect{2, 0, 4, 4});
  mask.SetMonochrome(true);
  mask.Canvas()->Brush()->SetColor(clBlack);
  mask.Canvas()->FillRect(TRect{0, 0, 4, 4});
  mask.Canvas()->Brush()->SetColor(clWhite);
  mask.Canvas()->FillRect(TRect{2, 0, 4, 4});
  win::ICONINFO ii;
  ii.hbmColor = color.Handle();
  ii.hbmMask = mask.Handle();
  return win::CreateIconIndirect(&ii);
}

// Draws the graphic on blue and reads back the left and right halves.
std::pair<TColor, TColor> DrawnOnBlue(TGraphic* g) {
  TBitmap b(4, 4);
  b.Canvas()->Brush()->SetColor(clBlue);
  b.Canvas()->FillRect(TRect{0, 0, 4, 4});
  b.Canvas()->Draw(0, 0, g);
  return {b.Canvas()->Pixels(0, 1), b.Canvas()->Pixels(3, 1)};
}

TEST(Icon, StreamRoundTripKeepsImageAndMask) {
  TIcon icon;
  icon.SetHandle(MakeIcon());
  EXPECT_EQ(icon.Width(), 4);
  EXPECT_EQ(icon.Height(), 4);
  EXPECT_EQ(DrawnOnBlue(&icon), std::make_pair(clRed, clBlue));
  rtl::TMemoryStream s;
  icon.SaveToStream(&s);
  s.SetPosition(0);
  TIcon back;
  int changes = 0;
  back.OnChange = [&](TObject*) { ++changes; };
  back.LoadFromStream(&s);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(back.Width(), 4);
  EXPECT_EQ(DrawnOnBlue(&back), std::make_pair(clRed, clBlue));
}

TEST(Icon, SizeIsFixedAndBadDataRaises) {
  TIcon icon;
  EXPECT_TRUE(icon.Empty());
  EXPECT_THROW(icon.SetWidth(3), EInvalidGraphicOperation);
  rtl::TStringStream bad(std::string("\0\0\1\0\1\0garbage", 13));
  EXPECT_THROW(icon.LoadFromStream(&bad), EInvalidGraphic);
  EXPECT_TRUE(icon.Empty());
  icon.SetHandle(MakeIcon());
  TIcon copy;
  copy.Assign(&icon);
  EXPECT_NE(copy.Handle(), icon.Handle());
  win::HICON h = copy.ReleaseHandle();
  EXPECT_TRUE(copy.Empty());
  win::DestroyIcon(h);
}

TEST(Picture, HoldsOneGraphicAndReportsChanges) {
  TPicture p;
  int changes = 0;
  p.OnChange = [&](TObject* s) {
    ++changes;
    EXPECT_EQ(s, &p);
  };
  TBitmap* b = p.Bitmap();  // made on demand
  EXPECT_EQ(changes, 1);
  b->SetSize(4, 4);  // changes of the graphic reach the picture
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(p.Width(), 4);
  TIcon* i = p.Icon();  // another kind replaces the bitmap
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(i->Empty());
  EXPECT_EQ(p.Graphic(), i);

  TBitmap src(2, 3);
  src.Canvas()->SetPixels(1, 1, clLime);
  p.Assign(&src);  // a copy of the same class
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_NE(p.Graphic(), &src);
  EXPECT_EQ(p.Bitmap()->Canvas()->Pixels(1, 1), clLime);
  TPicture q;
  q.Assign(&p);
  EXPECT_EQ(q.Height(), 3);
  q.Assign(nullptr);
  EXPECT_EQ(q.Graphic(), nullptr);
}

TEST(Picture, FilesByExtensionAndStreamsBySignature) {
  const std::string base = ::testing::TempDir() + "forms_picture_" + std::to_string(::getpid());
  const String bmpName = rtl::Utf8ToString(base + ".bmp"), icoName = rtl::Utf8ToString(base + ".ICO");
  TPicture p;
  p.Bitmap()->SetSize(3, 2);
  p.Bitmap()->Canvas()->SetPixels(2, 1, clRed);
  p.SaveToFile(bmpName);
  p.Icon()->SetHandle(MakeIcon());
  p.SaveToFile(icoName);

  TPicture r;
  r.LoadFromFile(bmpName);
  ASSERT_NE(dynamic_cast<TBitmap*>(r.Graphic()), nullptr);
  EXPECT_EQ(r.Bitmap()->Canvas()->Pixels(2, 1), clRed);
  r.LoadFromFile(icoName);  // the extension is compared without case
  ASSERT_NE(dynamic_cast<TIcon*>(r.Graphic()), nullptr);
  EXPECT_EQ(r.Width(), 4);
  EXPECT_THROW(r.LoadFromFile(rtl::Utf8ToString(base + ".xyz")), EInvalidGraphic);
  EXPECT_NE(dynamic_cast<TIcon*>(r.Graphic()), nullptr);  // a failed load keeps the graphic

  rtl::TMemoryStream s;
  r.SaveToStream(&s);
  s.SetPosition(0);
  TPicture fromStream;
  fromStream.LoadFromStream(&s);
  EXPECT_NE(dynamic_cast<TIcon*>(fromStream.Graphic()), nullptr);
  rtl::TStringStream junk("junk");
  EXPECT_THROW(fromStream.LoadFromStream(&junk), EInvalidGraphic);

  // A registered kind is found by its extension, and gone after unregistering.
  TPicture::RegisterFileFormat(u"dib", u"Device-independent bitmaps", &NewGraphic<TBitmap>);
  std::rename((base + ".bmp").c_str(), (base + ".dib").c_str());
  r.LoadFromFile(rtl::Utf8ToString(base + ".dib"));
  EXPECT_NE(dynamic_cast<TBitmap*>(r.Graphic()), nullptr);
  TPicture::UnregisterGraphicClass(&NewGraphic<TBitmap>);
  EXPECT_THROW(r.LoadFromFile(rtl::Utf8ToString(base + ".dib")), EInvalidGraphic);
  TPicture::RegisterFileFormat(u"bmp", u"Bitmaps", &NewGraphic<TBitmap>);
  std::remove((base + ".dib").c_str());
  std::remove((base + ".ICO").c_str());
}

// A graphic kind of its own: reads one byte per percent and reports its progress.
class TSlowGraphic : public TBitmap {
 public:
  void LoadFromStream(TStream* Stream) override {
    const TRect r{0, 0, 1, 1};
    Progress(this, TProgressStage::psStarting, 0, false, r, u"");
    std::uint8_t b;
    while (Stream->Read(&b, 1) == 1) Progress(this, TProgressStage::psRunning, b, false, r, u"");
    Progress(this, TProgressStage::psEnding, 100, true, r, u"");
    SetSize(1, 1);
  }
  TGraphic* NewOfSameClass() const override { return new TSlowGraphic; }
};

TEST(Picture, RegisteredKindsLoadWithProgressAndCopyAsTheirClass) {
  const std::string name = ::testing::TempDir() + "forms_slow_" + std::to_string(::getpid()) + ".slow";
  {
    rtl::TFileStream f(rtl::Utf8ToString(name), rtl::fmCreate);
    f.WriteBuffer("\x0A\x32", 2);
  }
  TPicture::RegisterFileFormat(u"SLOW", u"Slow pictures", &NewGraphic<TSlowGraphic>);
  TPicture p;
  std::string seen;
  p.OnProgress = [&](TObject*, TProgressStage st, std::uint8_t pct, bool, const TRect&, const String&) {
    seen += std::to_string(static_cast<int>(st)) + ":" + std::to_string(pct) + " ";
  };
  p.LoadFromFile(rtl::Utf8ToString(name));
  EXPECT_EQ(seen, "0:0 1:10 1:50 2:100 ");
  TPicture q;
  q.Assign(&p);
  EXPECT_NE(dynamic_cast<TSlowGraphic*>(q.Graphic()), nullptr);
  TPicture::UnregisterGraphicClass(&NewGraphic<TSlowGraphic>);
  EXPECT_THROW(p.LoadFromFile(rtl::Utf8ToString(name)), EInvalidGraphic);
  std::remove(name.c_str());
}

}  // namespace
}  // namespace forms
