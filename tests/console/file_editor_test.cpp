#include "tests/console/support/main_window_fixture.h"

#include "console/RedaktorSMS.h"
#include "tools/pty_peer.h"
#include "tools/sim/simulator.h"

namespace console::test {
namespace {

TEST(FileText, TakenFromTheReplyBetweenTheTags) {
  struct Case {
    const char16_t *reply, *tag;
    const char* text;
  } cases[] = {
      {u"$LTVf<sms>+7916;on\r</sms>", u"<sms>", "+7916;on\r"},
      {u"$LTVf<options>a=1\rb=<2>\r</options>", u"<options>", "a=1\rb=<2>\r"},  // "<" in the file survives
      {u"$LTVf<sms>text cut off<", u"<sms>", "text cut off<"},                  // no closing tag: all of it
      {u"$LTVF<sms>x</sms>", u"<sms>", "x"},
      {u"$LTVf<restart>1", u"<restart>", "restart>1"},  // "restart": the reply without its first six characters
      {u"no tag at all", u"<sms>", "no tag at all"},
      {u"", u"<sms>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(tekstFaila(c.reply, c.tag)), c.text) << u8(c.reply);
}

class FileEditorTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Form7 = new TForm7(nullptr);
    Form7->AfterConstruction();
  }
  void TearDown() override {
    Form7->Free();
    MainWindowTest::TearDown();
  }
};

TEST_F(FileEditorTest, NothingWithoutAControllerAndAWarningWithoutAName) {
  Form7->sComboBox1->SetText(u"sms");
  Form7->sButton1->Click();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(u8(podgotovlennaya_komanda), "");
  SozdatLTR(u"89161234567");
  Form7->sComboBox1->SetText(u"");
  Form7->Show();
  for (auto* button : {Form7->sButton1, Form7->sButton2}) {
    messages.clear();
    beeps.clear();
    button->SetFocus();
    button->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Укажите имя файла"});
    EXPECT_EQ(beeps, std::vector<win::UINT>{0x10});
    EXPECT_TRUE(Form7->sComboBox1->Focused()) << "left in the name box";
    EXPECT_EQ(u8(podgotovlennaya_komanda), "");
    EXPECT_EQ(kod_stranitsy, stranitsa::Redaktor);
  }
}

TEST_F(FileEditorTest, ReadsAndWritesAFileThroughTheLink) {
  sim::Simulator s;
  s.WithController([](sim::Controller& c) {
    c.blocks["<options>"] = "a=1\rlimit<5\r";
    return 0;
  });
  s.Start();
  simulator = &s;
  tools::UsePorts({s.PortPath()});
  CreateLink();
  Form1->sComboBox1->SetItemIndex(0);
  Form1->sMaskEdit1->SetText(u"9161234567");
  Form1->sButton1->Click();
  ASSERT_TRUE(RunUntil([] { return Form2->algoritm == 2 && !Form2->zanayt; }));

  Form7->sComboBox1->SetText(u"options");
  Form7->sButton1->Click();
  EXPECT_EQ(u8(teg_faila), "<options>");
  EXPECT_EQ(u8(podgotovlennaya_komanda), "!LTVf<options>");
  ASSERT_TRUE(RunUntil([] { return !Form7->sRichEdit1->Text().empty(); }));
  // The reply is assembled up to its last LF on page 6; the "<" inside the file is kept.
  EXPECT_EQ(u8(Form7->sRichEdit1->Text()), "a=1\rlimit<5\r");
  ASSERT_TRUE(RunUntil([] { return !Form2->zanayt; }));

  // Typed with CR LF, sent with CR only.
  Form7->sRichEdit1->SetText(u"a=2\r\nlimit<6\r\n");
  Form7->sButton2->Click();
  EXPECT_EQ(u8(podgotovlennaya_komanda), "!LTVF<options>a=2\rlimit<6\r</options>");
  ASSERT_TRUE(RunUntil(
      [&] { return s.WithController([](sim::Controller& c) { return c.blocks["<options>"] == "a=2\rlimit<6\r"; }); }));
  ASSERT_TRUE(RunUntil([] { return rtl::Pos(u"Файл изменён", Form1->sMemo1->Text()) > 0; }));
  s.Stop();
}

}  // namespace
}  // namespace console::test
