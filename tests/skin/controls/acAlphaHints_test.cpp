// Hint templates: the "AShh" stream byte for byte, round trips of all four pictures, damaged streams that add
// nothing, template files and their names, picture-derived borders and the change notifications.
#include "skin/controls/acAlphaHints.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/rtl/resources.h"
#include "platform/rtl/strings.h"
#include "tests/skin/controls/support/controls_fixture.h"

using namespace skin;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(rtl::TMemoryStream& s) {
  const auto* p = static_cast<const std::uint8_t*>(s.Memory());
  return Bytes(p, p + s.Size());
}

void Fill(rtl::TMemoryStream& s, const Bytes& b) {
  s.SetSize(0);
  s.Seek(0, rtl::soBeginning);
  if (!b.empty()) s.WriteBuffer(b.data(), std::int64_t(b.size()));
}

std::int32_t IntAt(const Bytes& b, size_t at) {
  return std::int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24);
}

void PutInt(Bytes& b, size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

void SetPng(TacHintImage* img) {
  img->ImageData()->Clear();
  const auto png = DefaultHintPicture();
  img->ImageData()->WriteBuffer(png.data(), std::int64_t(png.size()));
  img->StreamChanged();
}

class HintTemplates : public controlstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StartHintTemplates();
    hints = std::make_unique<TsAlphaHints>(nullptr);
  }
  void TearDown() override {
    hints.reset();
    StopHintTemplates();
    FormsTest::TearDown();
  }
  // A template with PNG bytes in its default and left-bottom pictures and every other field away from its default.
  TacHintTemplate* FullTemplate() {
    TacHintTemplate* t = hints->Templates()->Add();
    SetPng(t->ImageDefault());
    SetPng(t->Img_LeftBottom());
    t->Img_RightTop()->BordersWidths()->SetValues(1, 2, 3, 4);
    t->Img_RightTop()->BorderDrawModes()->SetByIndex(4, TacBorderDrawMode::dmRepeat);
    t->Img_LeftBottom()->ShadowSizes()->SetValues(5, 6, 7, 8);
    t->Img_LeftBottom()->ClientMargins()->FTop = -3;
    t->Font()->SetName(u"DejaVu Sans");
    t->Font()->SetSize(11);
    t->Font()->SetColor(0x123456);
    t->Font()->SetStyle({forms::TFontStyle::fsBold, forms::TFontStyle::fsStrikeOut});
    hints->SetTemplateIndex(t->Index());
    return t;
  }
  Bytes Saved() {
    rtl::TMemoryStream s;
    hints->SaveToStream(&s);
    return BytesOf(s);
  }
  TacHintTemplate* Load(const Bytes& b) {
    rtl::TMemoryStream s;
    Fill(s, b);
    return hints->LoadFromStream(&s);
  }
  std::unique_ptr<TsAlphaHints> hints;
};

TEST_F(HintTemplates, TheDefaultTemplateHasItsPictureAndSizes) {
  TacHintTemplate* t = acDefaultHintTemplate;
  ASSERT_NE(t, nullptr);
  TacHintImage* img = t->ImageDefault();
  EXPECT_EQ(img->ImageWidth(), 27);
  EXPECT_EQ(img->ImageHeight(), 27);
  EXPECT_EQ(img->ImageData()->Size(), 0);
  const TacBordersSizes* sizes[] = {img->BordersWidths(), img->ShadowSizes(), img->ClientMargins()};
  const int expected[3][4] = {{11, 10, 14, 15}, {6, 5, 7, 8}, {11, 8, 16, 15}};  // left, top, right, bottom
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sizes[i]->Left(), expected[i][0]);
    EXPECT_EQ(sizes[i]->Top(), expected[i][1]);
    EXPECT_EQ(sizes[i]->Right(), expected[i][2]);
    EXPECT_EQ(sizes[i]->Bottom(), expected[i][3]);
  }
  EXPECT_EQ(t->Font()->Height(), -12);
  EXPECT_TRUE(t->SingleImageUsed());
  // A see-through corner, a half-transparent shadow band, an opaque body.
  TPNGGraphic* p = img->Image();
  ASSERT_EQ(p->PixelFormat(), forms::TPixelFormat::pf32bit);
  auto alpha = [&](int x, int y) { return static_cast<const std::uint8_t*>(p->ScanLine(y))[4 * x + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(13, 12), 255);
  EXPECT_GT(alpha(22, 21), 0);
  EXPECT_LT(alpha(22, 21), 255);
  // The picture is the program's resource of that name, as a program's own template would name one.
  win::HRSRC r = win::FindResourceW(nullptr, u"achint", win::RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(win::SizeofResource(nullptr, r), DefaultHintPicture().size());
}

TEST_F(HintTemplates, TheDefaultTemplateIsWrittenWithOneBitmapBlock) {
  const Bytes b = Saved();
  EXPECT_EQ(acCurrentHintTemplate, acDefaultHintTemplate);
  ASSERT_GT(b.size(), 18u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "AShh");
  EXPECT_EQ(b[4], '1');
  EXPECT_EQ(IntAt(b, 5), 0);  // the font's system colour is written as 0
  EXPECT_EQ(IntAt(b, 9), acDefaultHintTemplate->Font()->Size());
  EXPECT_EQ(b[13], 0);
  const std::int32_t n = IntAt(b, 14);
  EXPECT_EQ(std::string(b.begin() + 18, b.begin() + 18 + n), rtl::StringToUtf8(acDefaultHintTemplate->Font()->Name()));
  size_t at = 18 + size_t(n);
  const Bytes modes(b.begin() + long(at), b.begin() + long(at) + 5);
  EXPECT_EQ(modes, Bytes(5, 1));
  at += 5;
  const std::int32_t sizes[12] = {10, 11, 14, 15, 8, 11, 16, 15, 5, 6, 7, 8};  // top, left, right, bottom each
  for (int i = 0; i < 12; ++i) EXPECT_EQ(IntAt(b, at + 4 * size_t(i)), sizes[i]) << i;
  at += 48;
  EXPECT_EQ(b[at], '0');
  const std::int32_t s = IntAt(b, at + 1);
  EXPECT_EQ(b[at + 5], 'B');
  EXPECT_EQ(b[at + 6], 'M');
  EXPECT_EQ(at + 5 + size_t(s), b.size());  // no further blocks
}

TEST_F(HintTemplates, AllFourPicturesMakeTheRoundTripByteForByte) {
  TacHintTemplate* src = FullTemplate();
  const Bytes first = Saved();
  EXPECT_FALSE(src->SingleImageUsed());

  TacHintTemplate* t = Load(first);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(hints->Templates()->Count(), 2);
  EXPECT_TRUE(t->Name().empty());
  EXPECT_EQ(t->Font()->Name(), u"DejaVu Sans");
  EXPECT_EQ(t->Font()->Size(), 11);
  EXPECT_EQ(t->Font()->Color(), 0x123456);
  EXPECT_EQ(t->Font()->Style(), (forms::TFontStyles{forms::TFontStyle::fsBold, forms::TFontStyle::fsStrikeOut}));
  for (int i = 0; i < 4; ++i) {
    TacHintImage* a = src->GetImage(i);
    TacHintImage* b = t->GetImage(i);
    rtl::TMemoryStream da, db;
    a->WriteImgData(&da);
    b->WriteImgData(&db);
    EXPECT_EQ(BytesOf(da), BytesOf(db)) << i;
    EXPECT_EQ(b->ImageWidth(), a->ImageWidth()) << i;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(b->BorderDrawModes()->GetByIndex(k), a->BorderDrawModes()->GetByIndex(k));
    for (auto pick : {&TacHintImage::BordersWidths, &TacHintImage::ClientMargins, &TacHintImage::ShadowSizes}) {
      const TacBordersSizes* x = (a->*pick)();
      const TacBordersSizes* y = (b->*pick)();
      EXPECT_EQ((std::vector{x->FTop, x->FLeft, x->FRight, x->FBottom}),
                (std::vector{y->FTop, y->FLeft, y->FRight, y->FBottom}))
          << i;
    }
  }
  EXPECT_EQ(t->Img_LeftBottom()->ImageWidth(), 27);
  // A negative size is kept raw but reads as 0.
  EXPECT_EQ(t->Img_LeftBottom()->ClientMargins()->FTop, -3);
  EXPECT_EQ(t->Img_LeftBottom()->ClientMargins()->Top(), 0);

  hints->SetTemplateIndex(t->Index());
  EXPECT_EQ(Saved(), first);
}

TEST_F(HintTemplates, VersionZeroReadsOnlyTheDefaultPicture) {
  FullTemplate();
  Bytes b = Saved();
  b[4] = '0';
  TacHintTemplate* t = Load(b);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ImageDefault()->ImageWidth(), 27);
  EXPECT_EQ(t->Img_LeftBottom()->ImageWidth(), 0);
  EXPECT_EQ(t->Img_RightTop()->BordersWidths()->Left(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HintTemplates, DamagedStreamsAddNothingAndSayUnknownFormat) {
  FullTemplate();
  const Bytes good = Saved();
  const size_t nameAt = 14, blockAt = 18 + size_t(IntAt(good, 14)), sizeAt = blockAt + 5 + 48 + 1;
  std::vector<std::pair<const char*, Bytes>> cases;
  Bytes b = good;
  b[1] = 'X';
  cases.push_back({"magic", b});
  cases.push_back({"empty", Bytes{}});
  for (std::int32_t n : {-1, 0x7FFFFFFF}) {
    b = good;
    PutInt(b, nameAt, n);
    cases.push_back({"name length", b});
  }
  for (std::int32_t s : {-5, 0x7FFFFFF0}) {
    b = good;
    PutInt(b, sizeAt, s);
    cases.push_back({"picture size", b});
  }
  b = good;
  PutInt(b, 9, 1 << 30);
  cases.push_back({"font size", b});
  // Cut anywhere before the end; a cut right after a whole block of a version "1" stream is also damaged.
  for (size_t len = 0; len < good.size(); len += (len < 100 ? 1 : 97))
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + long(len))});
  for (const auto& [what, bytes] : cases) {
    boxes.clear();
    EXPECT_EQ(Load(bytes), nullptr) << what << " " << bytes.size();
    EXPECT_EQ(hints->Templates()->Count(), 1) << what;
    ASSERT_EQ(boxes.size(), 1u) << what;
    EXPECT_EQ(boxes[0].text, u"Unknown file format");
    EXPECT_EQ(boxes[0].caption, u"Error");
  }
}

TEST_F(HintTemplates, LongFontNamesAreReadUpTo63Bytes) {
  TacHintTemplate* src = hints->Templates()->Add();
  src->Font()->SetName(String(70, u'N'));
  hints->SetTemplateIndex(src->Index());
  TacHintTemplate* t = Load(Saved());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Font()->Name(), String(63, u'N'));
}

TEST_F(HintTemplates, APictureThatDoesNotDecodeRaisesAndAddsNothing) {
  FullTemplate();
  Bytes b = Saved();
  const size_t pngAt = 18 + size_t(IntAt(b, 14)) + 5 + 48 + 1 + 4;
  b[pngAt + 1] = 'X';  // the PNG signature
  EXPECT_ANY_THROW(Load(b));
  EXPECT_EQ(hints->Templates()->Count(), 1);
}

TEST_F(HintTemplates, FilesNameTheTemplateAndAreReplacedWhole) {
  FullTemplate();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hints_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const String blue = rtl::Utf8ToString((dir / "blue.hint.dat").string());
  const String plain = rtl::Utf8ToString((dir / "plain").string());
  { std::ofstream(rtl::StringToUtf8(blue)) << "old contents"; }
  hints->SaveToFile(blue);
  hints->SaveToFile(plain);
  EXPECT_EQ(std::filesystem::file_size(dir / "blue.hint.dat"), Saved().size());
  EXPECT_FALSE(std::filesystem::exists(dir / "blue.hint.dat.new"));
  TacHintTemplate* t = hints->LoadFromFile(blue);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name(), u"blue");
  t = hints->LoadFromFile(plain);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name(), u"plain");
  std::filesystem::remove_all(dir);
}

TEST_F(HintTemplates, APictureSetsBordersAndMarginsFromItsSize) {
  TacHintTemplate* t = hints->Templates()->Add();
  forms::TBitmap bmp;
  bmp.SetPixelFormat(forms::TPixelFormat::pf32bit);
  bmp.SetSize(21, 9);
  int changes = 0;
  hints->OnChange = [&](rtl::TObject*) { ++changes; };
  t->ImageDefault()->SetImage(&bmp);
  EXPECT_EQ(changes, 1);
  for (TacBordersSizes* s : {t->ImageDefault()->BordersWidths(), t->ImageDefault()->ClientMargins()}) {
    EXPECT_EQ(s->Left(), 10);
    EXPECT_EQ(s->Right(), 10);
    EXPECT_EQ(s->Top(), 4);
    EXPECT_EQ(s->Bottom(), 4);
  }
}

TEST_F(HintTemplates, ChangesNotifyTheComponentOncePerChange) {
  TacHintTemplate* t = hints->Templates()->Add();
  int changes = 0;
  hints->OnChange = [&](rtl::TObject*) {
    // A size changed while a size change is being told is not told again.
    if (++changes == 1) t->ImageDefault()->ShadowSizes()->SetTop(101);
  };
  TacBordersSizes* s = t->ImageDefault()->ShadowSizes();
  s->SetLeft(3);
  s->SetLeft(3);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(s->Top(), 101);
  s->SetValues(3, 4, 5, 6);  // only three change
  EXPECT_EQ(changes, 4);
  t->ImageDefault()->BorderDrawModes()->SetByIndex(0, TacBorderDrawMode::dmStretch);  // unchanged, still told
  EXPECT_EQ(changes, 5);
  t->ImageDefault()->SetOffsetHorz(2);
  EXPECT_EQ(changes, 6);
  // A template outside a component tells nobody.
  TacHintTemplate loose(nullptr);
  loose.ImageDefault()->ShadowSizes()->SetLeft(9);
  loose.ImageDefault()->SetOffsetVert(1);
  EXPECT_EQ(changes, 6);
}

}  // namespace
