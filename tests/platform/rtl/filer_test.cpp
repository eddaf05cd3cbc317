// Streaming of objects in the form format: properties of every kind, collections, binary properties, and streams
// that are cut short or damaged.
#include "platform/rtl/filer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/rtl/strings.h"
#include "tests/platform/rtl/support/rtl_fixture.h"

namespace rtl {
namespace {

constexpr std::array<const char16_t*, 3> kShapes = {u"shRound", u"shSquare", u"shStar"};

class TPart : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  int Number = 0;
  String Label;
  std::string Blob;

 protected:
  void DefineProperties(TFiler* Filer) override {
    TCollectionItem::DefineProperties(Filer);
    Filer->DefineProperty(
        u"Number", [this](TReader* r) { Number = static_cast<int>(r->ReadInteger()); },
        [this](TWriter* w) { w->WriteInteger(Number); }, Number != 0);
    Filer->DefineProperty(
        u"Label", [this](TReader* r) { Label = r->ReadString(); }, [this](TWriter* w) { w->WriteString(Label); },
        !Label.empty());
    Filer->DefineBinaryProperty(
        u"Blob",
        [this](TStream* s) {
          Blob.assign(static_cast<std::size_t>(s->Size()), '\0');
          s->ReadBuffer(Blob.data(), s->Size());
        },
        [this](TStream* s) { s->WriteBuffer(Blob.data(), Int64(Blob.size())); }, true);
  }
};

class TSample : public TComponent {
 public:
  TSample() : TComponent(nullptr), Parts(TCollection::ItemClassOf<TPart>(), this) {}
  Int64 Big = 0;
  int Small = 0;
  double Ratio = 0;
  bool Flag = false;
  int Shape = 0;
  std::vector<String> Styles;
  String Text;
  TCollection Parts;
  int LoadedCalls = 0;
  bool ReadWhileLoading = false;

  void Loaded() override {
    ++LoadedCalls;
    TComponent::Loaded();
  }

 protected:
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineProperty(
        u"Big", [this](TReader* r) { Big = r->ReadInteger(); }, [this](TWriter* w) { w->WriteInteger(Big); }, true);
    Filer->DefineProperty(
        u"Small",
        [this](TReader* r) {
          Small = static_cast<int>(r->ReadInteger());
          ReadWhileLoading = (ComponentState() & csLoading) != 0;
        },
        [this](TWriter* w) { w->WriteInteger(Small); }, true);
    Filer->DefineProperty(
        u"Ratio", [this](TReader* r) { Ratio = r->ReadFloat(); }, [this](TWriter* w) { w->WriteFloat(Ratio); }, true);
    Filer->DefineProperty(
        u"Flag", [this](TReader* r) { Flag = r->ReadBoolean(); }, [this](TWriter* w) { w->WriteBoolean(Flag); }, true);
    Filer->DefineProperty(
        u"Shape", [this](TReader* r) { Shape = r->ReadEnum(kShapes); },
        [this](TWriter* w) { w->WriteEnum(Shape, kShapes); }, true);
    Filer->DefineProperty(
        u"Styles", [this](TReader* r) { Styles = r->ReadSet(); }, [this](TWriter* w) { w->WriteSet(Styles); }, true);
    Filer->DefineProperty(
        u"Text", [this](TReader* r) { Text = r->ReadString(); }, [this](TWriter* w) { w->WriteString(Text); }, true);
    Filer->DefineProperty(
        u"Parts", [this](TReader* r) { r->ReadCollection(&Parts); }, [this](TWriter* w) { w->WriteCollection(&Parts); },
        Parts.Count() > 0);
  }
};

// A descendant stores Text its own way: its definition replaces the base's under the same name.
class TUpperSample : public TSample {
 protected:
  void DefineProperties(TFiler* Filer) override {
    TSample::DefineProperties(Filer);
    Filer->DefineProperty(
        u"TEXT", [this](TReader* r) { Text = u"read:" + r->ReadString(); },
        [this](TWriter* w) { w->WriteString(u"up:" + Text); }, true);
  }
};

std::string Write(TComponent* c) {
  TMemoryStream m;
  TWriter(&m).WriteRootComponent(c);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
}

void Read(const std::string& bytes, TComponent* c) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), Int64(bytes.size()));
  m.SetPosition(0);
  TReader(&m).ReadRootComponent(c);
}

TPart* PartAt(TSample& s, int i) { return static_cast<TPart*>(s.Parts.Items(i)); }

void Fill(TSample& s) {
  s.Ratio = 0.375;
  s.Flag = true;
  s.Shape = 2;
  s.Styles = {u"fsBold", u"fsItalic"};
  s.Text = u"Пуск";
  for (const char* blob : {"", "a\0b"}) {
    auto* p = static_cast<TPart*>(s.Parts.Add());
    p->Blob.assign(blob, blob[0] ? 3 : 0);
  }
  PartAt(s, 0)->Number = -7;
  PartAt(s, 1)->Label = String(300, u'x');  // longer than a short string
}

TEST(FilerTest, ARootComponentComesBackWithEveryKindOfValue) {
  // Integers of every width the format has.
  for (Int64 big : {Int64(-128), Int64(127), Int64(-32768), Int64(40000), Int64(-2147483648LL), Int64(5000000000LL)}) {
    TSample s;
    Fill(s);
    s.Big = big;
    s.Small = static_cast<int>(big % 1000);
    TSample t;
    Read(Write(&s), &t);
    EXPECT_EQ(t.Big, big);
    EXPECT_EQ(t.Small, s.Small);
    EXPECT_EQ(t.Ratio, 0.375);
    EXPECT_TRUE(t.Flag);
    EXPECT_EQ(t.Shape, 2);
    EXPECT_EQ(t.Styles, s.Styles);
    EXPECT_EQ(t.Text, u"Пуск");
    ASSERT_EQ(t.Parts.Count(), 2);
    EXPECT_EQ(PartAt(t, 0)->Number, -7);
    EXPECT_EQ(PartAt(t, 0)->Blob, "");
    EXPECT_EQ(PartAt(t, 1)->Blob, std::string("a\0b", 3));
    EXPECT_EQ(PartAt(t, 1)->Label, String(300, u'x'));
    // Read while loading; Loaded once at the end, which ends loading.
    EXPECT_TRUE(t.ReadWhileLoading);
    EXPECT_EQ(t.LoadedCalls, 1);
    EXPECT_EQ(t.ComponentState() & (csLoading | csReading), 0u);
  }
}

TEST(FilerTest, ABinaryPropertyIsItsNameThenTheByteCountThenTheBytes) {
  TCollection parts(TCollection::ItemClassOf<TPart>());
  auto* p = static_cast<TPart*>(parts.Add());
  p->Blob = "abc";
  TMemoryStream m;
  TWriter(&m).WriteProperties(p);
  EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size())),
            std::string("\x04"
                        "Blob"
                        "\x0A"
                        "\x03\x00\x00\x00"
                        "abc",
                        13));
}

TEST(FilerTest, ADescendantsDefinitionReplacesTheBasesOfTheSameName) {
  TUpperSample s;
  s.Text = u"t";
  const std::string bytes = Write(&s);
  EXPECT_NE(bytes.find("up:t"), std::string::npos);
  EXPECT_EQ(bytes.find("Text"), bytes.rfind("Text"));  // stored once
  TUpperSample t;
  Read(bytes, &t);
  EXPECT_EQ(t.Text, u"read:up:t");
}

TEST(FilerTest, ACutOrDamagedStreamIsRefusedWithoutReadingPastIt) {
  TSample s;
  Fill(s);
  const std::string good = Write(&s);
  // Every cut: a read error, never a crash or a read past the end.
  for (std::size_t n = 0; n < good.size(); ++n) {
    TSample t;
    EXPECT_THROW(Read(good.substr(0, n), &t), EStreamError) << "cut at " << n;
    EXPECT_EQ(t.ComponentState() & (csLoading | csReading), 0u);
  }
  // Byte counts beyond what is left, a tag the format does not have, a name nothing defines.
  const std::size_t blob = good.find("Blob\x0A");
  ASSERT_NE(blob, std::string::npos);
  std::string huge = good;
  huge.replace(blob + 5, 4, "\xFF\xFF\xFF\x7F");
  std::string negative = good;
  negative.replace(blob + 5, 4, "\x00\x00\x00\x80", 4);
  std::string tag = good;
  tag[good.find("Flag") + 4] = '\x7F';
  std::string unknown = good;
  unknown.replace(good.find("Ratio"), 5, "Ratia");
  for (const std::string* bad : {&huge, &negative, &tag}) {
    TSample t;
    EXPECT_THROW(Read(*bad, &t), EReadError);
  }
  TSample t;
  rtl_test::ExpectRaises<EReadError>([&] { Read(unknown, &t); },
                                     u"Ошибка чтения TSample.Ratia: свойство Ratia не существует");
  rtl_test::ExpectRaises<EReadError>([&] { Read("TPF1" + good.substr(4), &t); }, u"Недопустимый формат потока");
}

}  // namespace
}  // namespace rtl
