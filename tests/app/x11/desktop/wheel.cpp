// The mouse wheel as a user turns it: it scrolls what is under the pointer, or the nearest box holding it that
// scrolls, whichever control has the focus; over a combo box or a spin edit the user is not working in it changes
// no value.
#include <functional>
#include <string>

#include "console/Hooks.h"
#include "console/Ob_Fr.h"
#include "console/Razbor.h"
#include "console/Unit1.h"
#include "devices/Dilok7t2.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using console::Form1;

int FirstLine(forms::TControl* memo) {
  return static_cast<int>(
      win::SendMessageW(static_cast<forms::TWinControl*>(memo)->Handle(), forms::EM_GETFIRSTVISIBLELINE, 0, 0));
}

struct Scrolled {
  const char* what;
  std::function<win::POINT()> at;  // where the pointer is
  std::function<int()> position;   // how far it is scrolled
  int notches;                     // to turn: away from its end
};

// Two notches and back: what is under the pointer scrolls and returns; nothing else moves.
void TurnOver(const Scrolled& s, const std::vector<Scrolled>& all) {
  SCOPED_TRACE(s.what);
  std::vector<int> before;
  for (const Scrolled& o : all) before.push_back(o.position());
  Turn(s.at(), s.notches);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const int moved = all[i].position() - before[i];
    if (&all[i] == &s)
      EXPECT_TRUE(s.notches > 0 ? moved > 0 : moved < 0) << "moved by " << moved;
    else
      EXPECT_EQ(moved, 0) << all[i].what << " scrolled instead";
  }
  Turn(s.at(), -s.notches);
  EXPECT_EQ(s.position(), before[&s - all.data()]);
}

using Wheel = Desktop;

TEST_P(Wheel, ScrollsWhatIsUnderThePointerInTheMainWindow) {
  console::razobratTekstSoobshcheniya(xtest::kStatusOfEachKind);
  for (int i = 1; i <= 60; ++i) Form1->Zhurnal(console::Log::Sobytiya, u"Событие " + rtl::IntToStr(i));
  Settle();
  std::string tiles;
  for (console::TFrame2* t : Form1->plitki) tiles += " [" + rtl::StringToUtf8(t->sPanel1->Caption()) + "]";
  ASSERT_EQ(Form1->plitki.size(), 5u) << tiles;
  Form1->sMaskEdit1->SetFocus();  // the caret stays in the phone number meanwhile
  Settle();

  forms::TStringGrid* dk7 = Form1->plitki[0]->StringGrid1;  // more rows than it shows
  forms::TStringGrid* cirn = Form1->plitki[2]->StringGrid1;
  skin::TsScrollBox* box = Form1->sScrollBox1;
  const std::vector<Scrolled> all = {
      {"the Дилок 7Т tile", [dk7] { return Centre(dk7); }, [dk7] { return dk7->TopRow(); }, 2},
      {"the ЦИРН16 tile", [cirn] { return Centre(cirn); }, [cirn] { return cirn->TopRow(); }, 2},
      {"the event log", [] { return Centre(Form1->sMemo1); }, [] { return FirstLine(Form1->sMemo1); }, -2},
      // Below the last tile of the second row: the box itself.
      {"the tile box", [box] { return At(box, box->ClientWidth() - 40, box->ClientHeight() - 20); },
       [box] { return box->VertScrollBar()->Position(); }, 2},
  };
  ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible()) << "the tiles fit: nothing to scroll";
  for (const Scrolled& s : all) TurnOver(s, all);
  EXPECT_TRUE(Form1->sMaskEdit1->Focused());

  // Values of controls the user is not in stay; in the spin edit the user works in, the wheel counts.
  const std::string port = rtl::StringToUtf8(Form1->sComboBox1->Text());
  const rtl::Int64 repeats = Form1->SpinEdit1->Value();
  Turn(Centre(Form1->sComboBox1), 1);
  Turn(Centre(Form1->SpinEdit1), -1);
  EXPECT_EQ(rtl::StringToUtf8(Form1->sComboBox1->Text()), port);
  EXPECT_EQ(Form1->SpinEdit1->Value(), repeats);
  Click(Centre(Form1->SpinEdit1));
  Turn(Centre(Form1->SpinEdit1), -1);
  EXPECT_EQ(Form1->SpinEdit1->Value(), repeats + 1);
}

// The settings of the Дилок 7Т2: a column of labels, edits, combo boxes and check boxes in a scroll box.
TEST_P(Wheel, ScrollsTheDilok7t2Settings) {
  devices::TForm9* dk72 = devices::Form9;
  dk72->Show();
  dk72->sPageControl1->SetActivePageIndex(0);  // "Уставки"
  ASSERT_TRUE(SettleUntil([&] { return dk72->Visible(); }));
  auto* box = static_cast<forms::TScrollBox*>(dk72->sEdit[2]->Parent());
  ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  auto position = [box] { return box->VertScrollBar()->Position(); };

  dk72->sButton[1]->SetFocus();  // "Прочитать", outside the box
  Settle();
  // Over a label: the box scrolls, though the focus is elsewhere.
  Turn(At(box, 100, 40), 2);
  EXPECT_GT(position(), 0);
  Turn(At(box, 100, 40), -2);
  EXPECT_EQ(position(), 0);

  // Over an edit the user types in, and over a combo box the user is not in: the box scrolls; the choice stays.
  const struct {
    const char* what;
    forms::TControl* c;
  } over[] = {{"edit", dk72->sEdit[2]}, {"combo box", dk72->sComboBox1}};
  dk72->sEdit[2]->SetFocus();
  for (const auto& [what, c] : over) {
    SCOPED_TRACE(what);
    const int choice = dk72->sComboBox1->ItemIndex();
    box->VertScrollBar()->SetPosition(0);
    box->VertScrollBar()->SetPosition(c->Top() - box->ClientHeight() / 2);  // the control in the middle
    Settle();
    const int before = position();
    const int notches = before > 0 ? -1 : 1;  // towards where the box can go
    Turn(Centre(c), notches);
    EXPECT_EQ(position() < before, notches < 0);
    EXPECT_NE(position(), before);
    EXPECT_EQ(dk72->sComboBox1->ItemIndex(), choice);
  }
  dk72->Close();
  Settle();
}

INSTANTIATE_TEST_SUITE_P(Looks, Wheel, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
