// Key symbols of the X11 back end to virtual keys and typed text (key symbol numbers as the X protocol fixes them).
#include "platform/display/x11/keys.h"

#include <gtest/gtest.h>

#include <vector>

using namespace display::x11;

namespace {

TEST(Keys, KeysymsMapToVirtualKeys) {
  struct Case {
    unsigned long sym;
    int vk;
  } cases[] = {
      {0x61, 'A'},    {0x5a, 'Z'},    {0x37, '7'},    {0x20, 0x20},   {0x3b, 0xBA},   {0x3a, 0xBA},
      {0x2f, 0xBF},   {0x60, 0xC0},   {0x5b, 0xDB},   {0x27, 0xDE},   {0xff0d, 0x0D}, {0xff08, 0x08},
      {0xff1b, 0x1B}, {0xff51, 0x25}, {0xff55, 0x21}, {0xffff, 0x2E}, {0xffbe, 0x70}, {0xffc9, 0x7B},
      {0xffb5, 0x65}, {0xff8d, 0x0D}, {0xff9c, 0x23}, {0xffab, 0x6B}, {0xffe1, 0x10}, {0xffe4, 0x11},
      {0xffe9, 0x12}, {0xfe03, 0x12}, {0xffeb, 0x5B}, {0xff67, 0x5D}, {0x6c6, 0},     {0xe9, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyOfKeysym(c.sym), c.vk) << std::hex << c.sym;
}

TEST(Keys, LayoutsKeepTheLatinCodesOfTheirKeys) {
  struct Case {
    const char* what;
    unsigned keycode;
    unsigned long current;
    std::vector<unsigned long> groups;
    int vk;
  } cases[] = {
      {"Cyrillic letter takes the Latin letter of its key", 38, 0x6c6, {0x61, 0x6c6}, 'A'},
      {"Latin group first or second", 38, 0x6c6, {0x6c6, 0x61}, 'A'},
      {"punctuation of another layout keeps the US code", 61, 0x2e, {0x2f, 0x2e}, 0xBF},
      {"Cyrillic letter on a US punctuation key", 47, 0x6d6, {0x3b, 0x6d6}, 0xBA},
      {"a French layout's A on the US Q key", 24, 0x61, {0x61}, 'A'},
      {"a layout with no Latin group falls back to the key's place", 38, 0x6c6, {0x6c6}, 'A'},
      {"digits stay digits", 10, 0x31, {0x31, 0x31}, '1'},
      {"non-printing keys by their own symbol", 36, 0xff0d, {0xff0d, 0xff0d}, 0x0D},
      {"an unknown key with nothing to go by", 200, 0x6c6, {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyOfKey(c.keycode, c.current, c.groups.data(), static_cast<int>(c.groups.size())), c.vk)
        << c.what;
}

TEST(Keys, KeysymsTypeUtf16Text) {
  struct Case {
    unsigned long sym;
    std::u16string text;
  } cases[] = {
      {0x61, u"a"},   {0x41, u"A"},   {0x7e, u"~"},    {0xe9, u"é"},    {0x6c6, u"ф"},     {0x6e6, u"Ф"},
      {0x6c0, u"ю"},  {0x6e0, u"Ю"},  {0x6df, u"ъ"},   {0x6ff, u"Ъ"},   {0x6a3, u"ё"},     {0x6b3, u"Ё"},
      {0x6a6, u"і"},  {0x6ad, u"ґ"},  {0x6b0, u"№"},   {0x20ac, u"€"},  {0x10020ac, u"€"}, {0x101f600, u"\U0001F600"},
      {0xffb1, u"1"}, {0xffae, u"."}, {0xff0d, u"\r"}, {0xff09, u"\t"}, {0xff08, u"\b"},   {0xff1b, u"\x1b"},
      {0xffbe, u""},  {0xffe1, u""},  {0xffff, u""},   {0x0, u""},      {0x100d800, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOfKeysym(c.sym), c.text) << std::hex << c.sym;
}

TEST(Keys, ControlTypesOnlyControlCharacters) {
  EXPECT_EQ(TypedText(0x6c6, 'A', true, false), u"\x01");  // Ctrl+A in a Cyrillic layout too
  EXPECT_EQ(TypedText(0x7a, 'Z', true, false), u"\x1a");
  EXPECT_EQ(TypedText(0x5b, 0xDB, true, false), u"\x1b");
  EXPECT_EQ(TypedText(0xff0d, 0x0D, true, false), u"\n");
  EXPECT_EQ(TypedText(0x31, '1', true, false), u"");
  EXPECT_EQ(TypedText(0x6c6, 'A', true, true), u"ф");  // Ctrl+Alt types as the plain key
  EXPECT_EQ(TypedText(0x6c6, 'A', false, true), u"ф");
}

}  // namespace
