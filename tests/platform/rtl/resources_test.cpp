// Resources the build embeds into this test program (see CMakeLists.txt beside it) and the stream over them.
#include "platform/rtl/resources.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/files.h"
#include "tests/platform/rtl/support/rtl_fixture.h"

namespace rtl {
namespace {

const std::string kGreeting(
    "Embedded bytes\0\xff\x01"
    "end",
    20);

TEST(ResourcesTest, AnEmbeddedFileIsFoundByNameInAnyLetterCase) {
  for (const char16_t* name : {u"Greeting", u"GREETING", u"greeting"}) {
    win::HRSRC res = win::FindResourceW(nullptr, name, win::RT_RCDATA);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(win::FindResourceW(HInstance, name, win::RT_RCDATA), res);
    ASSERT_EQ(win::SizeofResource(nullptr, res), kGreeting.size());
    const auto* data = static_cast<const char*>(win::LockResource(win::LoadResource(nullptr, res)));
    EXPECT_EQ(std::string(data, kGreeting.size()), kGreeting);
  }
  TResourceStream stream(HInstance, u"greeting", win::RT_RCDATA);
  EXPECT_EQ(stream.Size(), Int64(kGreeting.size()));
  std::string read(kGreeting.size(), '\0');
  stream.ReadBuffer(read.data(), Int64(read.size()));
  EXPECT_EQ(read, kGreeting);
  rtl_test::ExpectRaises<EStreamError>([&] { stream.WriteBuffer("x", 1); },
                                       u"Запись в поток ресурса невозможна: он только для чтения");

  TResourceStream empty(HInstance, u"Empty", win::RT_RCDATA);
  EXPECT_EQ(empty.Size(), 0);
}

TEST(ResourcesTest, WhatTheProgramDoesNotHoldIsNotFound) {
  struct Case {
    win::HINSTANCE module;
    win::LPCWSTR name, type;
    Cardinal error;
  } cases[] = {
      {nullptr, u"Missing", win::RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, u"Greet", win::RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},  // no prefix match
      {nullptr, win::MAKEINTRESOURCEW(1), win::RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, u"Greeting", win::MAKEINTRESOURCEW(2), ERROR_RESOURCE_TYPE_NOT_FOUND},  // a bitmap
      {reinterpret_cast<win::HINSTANCE>(0x1001), u"Greeting", win::RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(win::FindResourceW(c.module, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(win::SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(win::LoadResource(nullptr, nullptr), nullptr);
  rtl_test::ExpectRaises<EResNotFound>([] { TResourceStream s(HInstance, u"Missing", win::RT_RCDATA); },
                                       u"Ресурс Missing не найден");
}

}  // namespace
}  // namespace rtl
