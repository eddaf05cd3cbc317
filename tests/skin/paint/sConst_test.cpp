#include "skin/paint/sConst.h"

#include <gtest/gtest.h>

#include "platform/forms/controls.h"
#include "platform/win/winuser.h"
#include "skin/paint/acntTypes.h"

namespace skin {
namespace {

class Constants : public ::testing::Test {
 protected:
  void SetUp() override { StartConstants(); }
  void TearDown() override { StopConstants(); }
};

TEST_F(Constants, CaptionsComeFromTheSystemStringTablesWithTheirSuffixes) {
  struct Case {
    const String* caption;
    const char16_t* want;
  };
  const Case cases[] = {
      {&CaptionOK, u"ОК"},
      {&CaptionCancel, u"Отмена"},
      {&CaptionHelp, u"&Справка"},
      {&CaptionClose, u"Закрыть"},
      {&CaptionAddToCustomColors, u"Добавить в набор"},
      {&CaptionDefineColors, u"Определить цвет"},
      {&CaptionAdditionalColors, u"Дополнительные цвета:"},  // the system text gets ":" without a blank
      {&CaptionDecimal, u"Десятичный - "},
      {&CaptionRoot, u"Корень:"},
      {&CaptionRestore, u"Восстановить"},
      {&CaptionSize, u"Размер"},
      {&CaptionMove, u"Переместить"},
      {&CaptionMaximize, u"Развернуть"},
      {&CaptionMinimize, u"Свернуть"},
      {&CaptionFileOpen, u"Открытие файла"},
      {&CaptionSelectDirectory, u"Выбор папки"},
      {&CaptionRed, u"Красный:"},
      {&CaptionGreen, u"Зеленый:"},
      {&CaptionBlue, u"Синий:"},
      {&CaptionColor, u"Цвет"},
      {&CaptionFont, u"Шрифт"},
      {&CaptionFontColor, u"Цвет шрифта:"},
      // The shell's string under the create caption's id is the "define colors" text: the library's own word is
      // shown instead.
      {&CaptionCreate, u"Create"},
      {&CaptionCalculator, u"Calculator"},
      {&CaptionHex, u"Hex - "},
      {&CaptionInvalidDate, u"Invalid date"},
      {&CaptionAvailableStyles, u"Available styles"},
      {&CaptionInternal, u"(internal)"},
      {&CaptionSkinDirectory, u"Directory with skins:"},
      {&CaptionSelectSkin, u"Select skin"},
      {&CaptionSkinPreview, u"Skin preview"},
      {&MessageFrameAdapterPlacement, u"TsFrameAdapter adapter must be placed on the handled frame"},
  };
  for (const Case& c : cases) EXPECT_EQ(*c.caption, c.want);
}

TEST_F(Constants, LoadDllStringTakesTheFallbackOnlyFromALoadedLibrary) {
  win::HMODULE comdlg = win::LoadLibraryW(u"comdlg32.dll");
  ASSERT_NE(comdlg, nullptr);
  String caption = u"before";
  // A library that lacks the string: the fallback, unchanged (no suffix added).
  LoadDllStringDef(caption, comdlg, 31999, u":", u"Red :");
  EXPECT_EQ(caption, u"Red :");
  // A found string gets the suffix.
  LoadDllStringDef(caption, comdlg, 1049, u":", u"Red :");
  EXPECT_EQ(caption, u"Красный:");
  LoadDllStringDef(caption, comdlg, 1049, nullptr, u"Red :");
  EXPECT_EQ(caption, u"Красный");
  win::FreeLibrary(comdlg);
  // A library that could not be loaded (colorui on a system without it) leaves the caption as it was.
  String missing;
  LoadDllStringDef(missing, win::LoadLibraryW(u"no-such-library.dll"), 1810, nullptr, u"Add to custom colors set");
  EXPECT_EQ(missing, u"");
}

TEST_F(Constants, StartUpValuesAndShutdown) {
  EXPECT_EQ(OSMajorVersion, 8);  // the platform reports 10.0: every version from 6.2 on counts as 8
  EXPECT_EQ(ScrollArrowWidth, win::GetSystemMetrics(win::SM_CXHSCROLL));
  EXPECT_GT(ScrollArrowWidth, 0);
  EXPECT_EQ(ThirdPartyDefaults[1], u"TButton");
  for (std::size_t i = 0; i < ThirdPartyDefaults.size(); ++i)
    if (i != 1) {
      EXPECT_EQ(ThirdPartyDefaults[i], u" ") << i;
    }
  StopConstants();
  EXPECT_EQ(CaptionOK, u"");
  EXPECT_EQ(CaptionCalculator, u"");
  EXPECT_EQ(ThirdPartyDefaults[1], u"");
  // A width already known is kept.
  int width = ScrollArrowWidth;
  ScrollArrowWidth = 5;
  InitScrollArrowWidth();
  EXPECT_EQ(ScrollArrowWidth, 5);
  ScrollArrowWidth = width;
}

TEST(SkipSkinTag, AComponentIsLeftAloneOnlyWhenItsTagHoldsEveryBit) {
  struct Case {
    int skipTag, tag;
    bool skipped;
  };
  const int saved = SkipSkinTag;
  for (const Case& c : {Case{256, 256, true}, Case{256, 257, true}, Case{256, 1, false}, Case{256, 0, false},
                        Case{256, 512, false}, Case{0x0300, 0x0100, false}, Case{0x0300, 0x0F00, true}}) {
    SkipSkinTag = c.skipTag;
    EXPECT_EQ(SkipSkinning(c.tag), c.skipped) << c.skipTag << " " << c.tag;
  }
  SkipSkinTag = saved;
}

// A control whose loading state the test sets.
class LoadingControl : public forms::TControl {
 public:
  LoadingControl() : forms::TControl(nullptr) {}
  void SetLoading(bool On) { SetState(rtl::csLoading, On); }
};

TEST(Padding, AChangedSideCallsTheEventWithTheControlUnlessItIsLoading) {
  LoadingControl control;
  std::vector<rtl::TObject*> calls;
  TacPadding padding(&control, [&calls](rtl::TObject* Sender) { calls.push_back(Sender); });
  EXPECT_EQ(padding.Left() + padding.Top() + padding.Right() + padding.Bottom(), 0);

  padding.SetLeft(4);
  padding.SetTop(3);
  padding.SetRight(2);
  padding.SetBottom(1);
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], &control);
  EXPECT_EQ(padding.Left(), 4);
  EXPECT_EQ(padding.Top(), 3);
  EXPECT_EQ(padding.Right(), 2);
  EXPECT_EQ(padding.Bottom(), 1);

  padding.SetLeft(4);  // unchanged: no event
  EXPECT_EQ(calls.size(), 4u);

  control.SetLoading(true);
  padding.SetLeft(9);  // stored, but no event while loading
  EXPECT_EQ(padding.Left(), 9);
  EXPECT_EQ(calls.size(), 4u);
  control.SetLoading(false);
  padding.SetLeft(10);
  EXPECT_EQ(calls.size(), 5u);
}

}  // namespace
}  // namespace skin
