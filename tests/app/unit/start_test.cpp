#include <gtest/gtest.h>

#include "console/Port.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t2.h"
#include "platform/rtl/strings.h"
#include "tests/app/unit/support/started_app.h"

namespace {

using StartUp = apptest::StartedApp;

TEST_F(StartUp, CreatesTheElevenWindowsInOrderWithTheirCaptionsAndTheTitle) {
  EXPECT_EQ(rtl::StringToUtf8(forms::Application->Title()), "Тест ЛТР40  - 0.53");
  EXPECT_EQ(forms::Application->MainForm(), console::Form1);
  const char* captions[] = {"Тест ЛТР40 - 0.54",
                            "Редактор файлов",
                            "",
                            "ЛТР40",
                            "ГЕЛТА",
                            "Дилок 7т",
                            "Соеденение с FTP сервером",
                            "Уставки Дилок ВЛ1",
                            "ЦИРН16",
                            "Дилок7т2",
                            "Разбор текстового сообщения"};
  std::vector<forms::TCustomForm*> forms;
  for (int i = 0; i < forms::Application->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<forms::TCustomForm*>(forms::Application->Components(i))) forms.push_back(f);
  ASSERT_EQ(forms.size(), 11u);
  for (int i = 0; i < 11; ++i) {
    if (i == 2) {
      EXPECT_EQ(forms[i], console::Form2);  // the link window: never shown, its caption is its own affair
      continue;
    }
    EXPECT_EQ(rtl::StringToUtf8(forms[i]->Caption()), captions[i]) << i;
  }
  EXPECT_EQ(forms[1], console::Form7);
  EXPECT_EQ(forms[10], console::Form10);
  // The link window filled the port list while the main window already existed.
  ASSERT_EQ(console::Form1->sComboBox1->Items()->Count(), 1);
  EXPECT_EQ(rtl::StringToUtf8(console::Form1->sComboBox1->Items()->Strings(0)), "COM1");
}

// "Пуск" in the assembled program: the controller from the typed number, every page that keeps replies of the
// previous controller emptied (controller window, file editor, ЦИРН16, Дилок 7Т2 replies), the tiles rebuilt and
// the port opened.
TEST_F(StartUp, PuskClearsEveryWindowOfThePreviousControllerAndOpensThePort) {
  console::Form3->mVersia->Lines()->Add(u"1.0");
  console::Form7->sRichEdit1->SetText(u"<users>old</users>");
  devices::F_CIRN16->kanaly[3]->SetItemIndex(1);
  devices::otvet_ustavok = u"~01old";
  devices::otvet_yustirovki = u"~01old";
  console::Form1->sComboBox1->SetItemIndex(0);
  console::Form1->sMaskEdit1->SetText(u"9001234567");
  console::Form1->sButton1->Click();
  EXPECT_EQ(rtl::StringToUtf8(console::poluchit_parametr(1, 0)), "89001234567");
  EXPECT_EQ(console::Form3->mVersia->Lines()->Count(), 0);
  EXPECT_EQ(console::Form7->sRichEdit1->Text(), u"");
  EXPECT_EQ(devices::F_CIRN16->kanaly[3]->ItemIndex(), -1);
  EXPECT_TRUE(devices::otvet_ustavok.empty());
  EXPECT_TRUE(devices::otvet_yustirovki.empty());
  EXPECT_EQ(console::Form1->plitki.size(), 1u);
  EXPECT_TRUE(console::Form2->BComPort1->Connected());
}

}  // namespace
