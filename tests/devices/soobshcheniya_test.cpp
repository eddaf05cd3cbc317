// Russian message boxes: titles and button captions translated, the buttons placed by the number of text lines,
// the dialog centred on the active window and kept on the screen, and the answers through the test hook. The layout
// is checked at the densities of common desktops, each in a run of this program of its own (the density is the
// process's for the whole run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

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
      height = 0, client_height = 0;
};

// The density this run was started at; 96 unless given.
int Plotnost() {
  const char* v = std::getenv("LTR_PPI");
  return v ? std::atoi(v) : 96;
}
int px(int n) { return forms::MulDiv(n, Plotnost(), 96); }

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
      s.client_height = d->ClientHeight();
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

// The platform puts the icon and the text at one height; the text moves by its lines, the icon up by 4 pixels. The
// pixels are those of 96 per inch, grown with the density; under the buttons a margin of 13 at 96 (the box 42 taller
// than them with its caption and frame) stays inside the client area.
TEST_F(SoobshcheniyaTest, ButtonsAndIconPlacedByTheTextsLines) {
  struct Case {
    const char16_t* text;
    int gap, text_moved;
  } cases[] = {{u"одна строка", 20, 2},
               {u"две\r\nстроки", 12, -2},
               {u"три\r\nстроки\r\nтекста", 10, -4},
               {u"перенос в конце\r\n", 20, 2}};
  for (const Case& c : cases) {
    shots.clear();
    pokazat_soobshchenie(c.text);
    ASSERT_EQ(shots.size(), 1u);
    const Snimok& s = shots[0];
    EXPECT_EQ(s.button_top - s.label_bottom, px(c.gap)) << u8(c.text);
    EXPECT_EQ(s.label_top - s.icon_top, px(c.text_moved) + px(4)) << u8(c.text);
    EXPECT_EQ(s.client_height - s.button_bottom, px(13)) << u8(c.text);
    if (Plotnost() == 96) {
      EXPECT_EQ(s.height, s.button_bottom + 42);
    }
  }
}

TEST(SoobshcheniyaPlotnost, LaidOutAtTheDensitiesOfCommonDesktops) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (int ppi : {96, 120, 144, 192}) {
    const std::string run = "LTR40_HEADLESS=1 LTR_PPI=" + std::to_string(ppi) + " '" + self +
                            "' --gtest_filter=SoobshcheniyaTest.ButtonsAndIconPlacedByTheTextsLines 2>&1";
    FILE* out = ::popen(run.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[4096];
    while (std::size_t got = std::fread(buf, 1, sizeof buf, out)) text.append(buf, got);
    const int status = ::pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "at " << ppi << " per inch:\n" << text;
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
    // A box taller than the screen keeps its caption on the screen, its foot going below.
    rtl::String dlinnyi;
    for (int i = 0; i < 200; ++i) dlinnyi += u"строка\r\n";
    pokazat_soobshchenie(dlinnyi);
    const Snimok& v = shots.at(1);
    ASSERT_GT(v.height, forms::Screen->Height());
    EXPECT_EQ(v.top, 0);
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
