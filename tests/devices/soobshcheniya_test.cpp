// Russian message boxes: titles and button captions translated, the buttons placed by the number of text lines,
// the dialog centred on the active window and kept on the screen, and the answers through the test hook.
#include <gtest/gtest.h>

#include "devices/Soobshcheniya.h"
#include "platform/display/headless/headless.h"
#include "platform/rtl/strings.h"

namespace devices::test {
namespace {

using forms::TMsgDlgBtn;
using forms::TMsgDlgType;

std::string u8(const rtl::String& s) { return rtl::StringToUtf8(s); }

struct Snimok {
  std::string caption;
  std::vector<std::string> buttons;
  int icon_top = 0, label_top = 0, label_bottom = 0, button_top = 0, button_bottom = 0, left = 0, top = 0, width = 0,
      height = 0;
};

class SoobshcheniyaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display::Headless();
    ustanovit_otvet_dialoga([this](forms::TForm* d) {
      Snimok s;
      s.caption = u8(d->Caption());
      for (int i = 0; i < d->ComponentCount(); ++i) {
        auto* c = dynamic_cast<forms::TControl*>(d->Components(i));
        if (!c) continue;
        if (c->Name() == u"Image") {
          s.icon_top = c->Top();
        } else if (dynamic_cast<forms::TWinControl*>(c)) {
          s.buttons.push_back(u8(c->Caption()));
          s.button_top = c->Top();
          s.button_bottom = c->Top() + c->Height();
        } else {
          s.label_top = c->Top();
          s.label_bottom = c->Top() + c->Height();
        }
      }
      s.left = d->Left(), s.top = d->Top(), s.width = d->Width(), s.height = d->Height();
      shots.push_back(s);
      return answer;
    });
  }
  void TearDown() override { ustanovit_otvet_dialoga(nullptr); }

  std::vector<Snimok> shots;
  int answer = forms::mrYes;
};

TEST_F(SoobshcheniyaTest, TitlesAndButtonsInRussian) {
  pokazat_dialog(u"x", TMsgDlgType::mtConfirmation, forms::mbYesNo);
  pokazat_soobshchenie(u"x");
  pokazat_dialog(u"x", TMsgDlgType::mtWarning,
                 {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                  TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbAll, TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll,
                  TMsgDlgBtn::mbHelp});
  pokazat_dialog(u"x", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0].caption, "Подтвердите");
  EXPECT_EQ(shots[0].buttons, (std::vector<std::string>{"Да", "Нет"}));
  EXPECT_EQ(shots[1].caption, "Сообщение");
  EXPECT_EQ(shots[1].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(shots[2].caption, "Предупреждение");
  EXPECT_EQ(shots[2].buttons, (std::vector<std::string>{"OK", "Отмена", "Прервать", "Повтор", "Пропуск", "Все",
                                                        "Нет Всем", "Да Всем", "Помощь"}));
  EXPECT_EQ(shots[3].caption, "Ошибка");
}

// The platform puts the icon and the text at one height; the text moves by its lines, the icon up by 4 pixels.
TEST_F(SoobshcheniyaTest, ButtonsAndIconPlacedByTheTextsLines) {
  struct Case {
    const char16_t* text;
    int gap, icon_above_text;
  } cases[] = {{u"одна строка", 20, 6},
               {u"две\r\nстроки", 12, 2},
               {u"три\r\nстроки\r\nтекста", 10, 0},
               {u"перенос в конце\r\n", 20, 6}};
  for (const Case& c : cases) {
    shots.clear();
    pokazat_soobshchenie(c.text);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].button_top - shots[0].label_bottom, c.gap) << u8(c.text);
    EXPECT_EQ(shots[0].label_top - shots[0].icon_top, c.icon_above_text) << u8(c.text);
    EXPECT_EQ(shots[0].height, shots[0].button_bottom + 42);
  }
}

TEST_F(SoobshcheniyaTest, CentredOnTheScreenWithoutAnActiveWindow) {
  pokazat_soobshchenie(u"x");
  const Snimok& s = shots.at(0);
  EXPECT_EQ(s.left, (forms::Screen->Width() - s.width) / 2);
  EXPECT_EQ(s.top, (forms::Screen->Height() - s.height) / 2);
}

TEST_F(SoobshcheniyaTest, CentredOnTheActiveWindowAndKeptOnTheScreen) {
  auto* f = new forms::TForm(nullptr);
  f->AfterConstruction();
  f->SetBounds(forms::Screen->Width() - 100, 100, 400, 300);
  f->Show();
  pokazat_soobshchenie(u"x");
  if (forms::Screen->ActiveForm() == f) {
    const Snimok& s = shots.at(0);
    EXPECT_EQ(s.left, forms::Screen->Width() - s.width) << "pulled back onto the screen";
    EXPECT_EQ(s.top, 100 + 150 - s.height / 2);
  } else {
    ADD_FAILURE() << "the shown form did not become active";
  }
  f->Free();
}

TEST_F(SoobshcheniyaTest, ConfirmationIsTrueOnlyForYes) {
  for (auto [a, want] :
       {std::pair{int(forms::mrYes), true}, {int(forms::mrNo), false}, {int(forms::mrCancel), false}}) {
    answer = a;
    EXPECT_EQ(zaprosit_podtverzhdenie(u"?"), want) << a;
  }
}

TEST(UdalitSimvol, RemovesEveryOccurrence) {
  EXPECT_EQ(udalit_simvol(u"Yes to &All", u' '), u"Yesto&All");
  EXPECT_EQ(udalit_simvol(u"", u' '), u"");
  EXPECT_EQ(udalit_simvol(u"aaa", u'a'), u"");
}

}  // namespace
}  // namespace devices::test
