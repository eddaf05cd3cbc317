// Published properties by name.
#include <gtest/gtest.h>

#include "platform/forms/forms.h"
#include "platform/forms/typinfo.h"

using namespace forms;

namespace {

class Flat : public TWinControl {
 public:
  using TWinControl::TWinControl;
  bool flat = false;
};

TEST(TypInfo, OrdinalEnumSetStringAndObjectProperties) {
  TWinControl c(nullptr);
  SetOrdProp(&c, u"color", clRed);
  EXPECT_EQ(c.Color(), clRed);
  EXPECT_EQ(GetEnumProp(&c, u"ParentColor"), u"False");
  SetEnumProp(&c, u"Align", u"alClient");
  EXPECT_EQ(c.Align(), TAlign::alClient);
  EXPECT_EQ(GetSetProp(&c, u"Anchors", true), u"[akLeft,akTop]");
  SetSetProp(&c, u"Anchors", u"[akRight, akBottom]");
  EXPECT_EQ(c.Anchors(), (TAnchors{TAnchorKind::akRight, TAnchorKind::akBottom}));
  SetStrProp(&c, u"Caption", u"Hello");
  EXPECT_EQ(c.Caption(), u"Hello");
  EXPECT_EQ(GetObjectProp(&c, u"Font"), c.Font());
  TFont f;
  f.SetSize(20);
  SetObjectProp(&c, u"Font", &f);
  EXPECT_EQ(c.Font()->Size(), 20);
  EXPECT_EQ(PropType(&c, u"TabStop"), TTypeKind::tkEnumeration);
}

TEST(TypInfo, ClassesSeeTheirOwnAndInheritedProperties) {
  RegisterOrdProp<Flat>(
      u"Flat", TTypeKind::tkEnumeration, [](Flat* c) { return c->flat; },
      [](Flat* c, std::int64_t v) { c->flat = v != 0; }, {u"False", u"True"});
  RegisterOrdProp<Flat>(
      u"Color", TTypeKind::tkInteger, [](Flat*) { return 7; }, nullptr);  // read-only here
  Flat flat(nullptr);
  TWinControl plain(nullptr);
  SetEnumProp(&flat, u"Flat", u"true");
  EXPECT_TRUE(flat.flat);
  EXPECT_TRUE(IsPublishedProp(&flat, u"Visible"));
  EXPECT_FALSE(IsPublishedProp(&plain, u"Flat"));
  EXPECT_EQ(GetOrdProp(&flat, u"Color"), 7) << "the derived class's registration wins";
  EXPECT_THROW(SetOrdProp(&flat, u"Color", 1), EPropertyError);
  EXPECT_THROW(GetOrdProp(&plain, u"NoSuchProperty"), EPropertyError);
  EXPECT_THROW(SetEnumProp(&plain, u"Align", u"alSideways"), EPropertyConvertError);
  EXPECT_THROW(GetSetProp(&plain, u"Align"), EPropertyError);
  auto names = GetPropList(&flat);
  EXPECT_EQ(std::count(names.begin(), names.end(), u"Color"), 1);
  EXPECT_NE(std::find(names.begin(), names.end(), u"Flat"), names.end());
}

class Evented : public TWinControl {
 public:
  using TWinControl::TWinControl;
  using Handler = std::function<void(int& Value)>;
  Handler OnProbe;
};

TEST(TypInfo, EventPropertiesReadAssignAndClear) {
  RegisterMethodProp<Evented, Evented::Handler>(
      u"OnProbe", [](Evented* e) { return e->OnProbe; }, [](Evented* e, const Evented::Handler& h) { e->OnProbe = h; });
  Evented e(nullptr);
  EXPECT_EQ(PropType(&e, u"OnProbe"), TTypeKind::tkMethod);
  EXPECT_FALSE(GetMethodProp(&e, u"OnProbe").has_value()) << "an unassigned event reads empty";
  SetMethodProp(&e, u"OnProbe", Evented::Handler([](int& v) { v = 42; }));
  std::any read = GetMethodProp(&e, u"OnProbe");
  ASSERT_TRUE(read.has_value());
  int v = 0;
  std::any_cast<Evented::Handler>(read)(v);
  EXPECT_EQ(v, 42);
  EXPECT_THROW(SetMethodProp(&e, u"OnProbe", std::any(5)), EPropertyConvertError);
  EXPECT_TRUE(e.OnProbe) << "a rejected value leaves the event as it was";
  SetMethodProp(&e, u"OnProbe", std::any());
  EXPECT_FALSE(e.OnProbe);
  EXPECT_THROW(GetMethodProp(&e, u"Color"), EPropertyError);
}

}  // namespace
