#include <unistd.h>

#include <array>
#include <map>

#include "tests/console/support/main_window_fixture.h"

#include "console/BCPort.h"
#include "console/Hooks.h"
#include "console/Ob_Fr.h"
#include "console/OknaVidov.h"
#include "console/Razbor.h"
#include "console/RedFTP.h"
#include "platform/forms/stdctl.h"
#include "platform/gdi/gdi_internal.h"
#include "skin/controls/sMemo.h"
#include "skin/controls/sStatusBar.h"
#include "tools/pty_peer.h"
#include "tools/sim/simulator.h"

namespace console::test {
namespace {

TEST_F(MainWindowTest, LayoutStatusPanelsAndLamps) {
  EXPECT_EQ(u8(Form1->Caption()), "Тест ЛТР40 - 0.54");
  EXPECT_EQ(Form1->WindowState(), forms::TWindowState::wsMaximized);
  const int widths[] = {80, 24, 200, 50, 300, 24, 40, 50};
  auto* panels = Form1->sStatusBar1->Panels();
  ASSERT_EQ(panels->Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(panels->Items(i)->Width(), widths[i]) << i;
  for (auto [lamp, left] : {std::pair{Form1->lampa_svyazi, 82}, std::pair{Form1->lampa_ftp, 656}}) {
    EXPECT_EQ(lamp->Parent(), Form1->sStatusBar1);
    EXPECT_EQ(lamp->BoundsRect(), (forms::TRect{left, 3, left + 15, 18}));
    EXPECT_EQ(lamp->Shape(), forms::TShapeType::stCircle);
    EXPECT_EQ(lamp->Brush()->Color(), forms::clRed);
  }
  // The FTP window reaches its lamp and panels through the main window.
  ftp_status.lampa(forms::clLime);
  ftp_status.panel(7, u"a.mtc");
  EXPECT_EQ(Form1->lampa_ftp->Brush()->Color(), forms::clLime);
  EXPECT_EQ(u8(panels->Items(7)->Text()), "a.mtc");
  // The logs share the bottom panel by thirds.
  Form1->Show();
  Pump();
  const int w = Form1->sPanel2->ClientWidth();
  EXPECT_EQ(Form1->sMemo1->Width(), (2 * w + 3) / 6);
  EXPECT_EQ(Form1->sMemo3->Width(), (2 * w + 3) / 6);
  EXPECT_EQ(Form1->sMemo1->Width() + Form1->sMemo2->Width() + Form1->sMemo3->Width(), w);
}

// The top strip lays out to the window's width: wide enough, its controls stand where they are made, in one row;
// narrower, its groups (port; telephone and "Пуск"; repeats and time; the command buttons) wrap onto further rows,
// each row starting at the left margin, the panel growing by a row each time, so that nothing lies past the window's
// right edge and the window does not scroll sideways; the tiles take the room below it.
TEST_F(MainWindowTest, TheTopStripWrapsItsGroupsToTheWindowsWidth) {
  Form1->Show();
  Form1->SetWindowState(forms::TWindowState::wsNormal);
  Pump();
  forms::TWinControl* strip = Form1->sPanel1;
  const std::array<std::vector<forms::TControl*>, 4> groups = {{
      {Form1->sLabel1, Form1->sComboBox1},
      {Form1->sLabel2, Form1->sMaskEdit1, Form1->sButton1},
      {Form1->SpinEdit1, Form1->sLabel3, Form1->sLabel4, Form1->sCheckBox1},
      {Form1->sButton2, Form1->sButton3, Form1->sButton4, Form1->sButton5},
  }};
  const auto bounds = [](forms::TControl* c) { return std::vector<int>{c->Left(), c->Top(), c->Width(), c->Height()}; };
  std::map<forms::TControl*, forms::TPoint> made;  // where each control stands in the widest window
  const struct {
    int width;                // the window's client width
    std::array<int, 4> rows;  // each group's row
    int leftmost;             // of the groups after the first, the one starting a row at the left margin (-1: none)
  } cases[] = {{1200, {0, 0, 0, 0}, -1},
               {1040, {0, 0, 0, 0}, -1},
               {900, {0, 0, 0, 1}, 3},
               {600, {0, 0, 1, 1}, 2},
               {484, {0, 1, 2, 3}, 1}};  // its least: the status bar's
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Form1->SetClientWidth(c.width);
    Pump();
    ASSERT_EQ(Form1->ClientWidth(), c.width);
    if (c.rows[3] == 0) {  // where they are made
      EXPECT_EQ(bounds(Form1->sComboBox1), (std::vector<int>{48, 9, 96, 23}));
      EXPECT_EQ(bounds(Form1->sMaskEdit1), (std::vector<int>{288, 9, 140, 23}));
      EXPECT_EQ(bounds(Form1->SpinEdit1), (std::vector<int>{525, 9, 50, 23}));
      EXPECT_EQ(bounds(Form1->sCheckBox1), (std::vector<int>{668, 12, 16, 16}));
      EXPECT_EQ(bounds(Form1->sButton5), (std::vector<int>{955, 7, 75, 27}));
      EXPECT_EQ(Form1->sLabel4->Left(), 612);
      EXPECT_EQ(Form1->sLabel4->Top(), 13);
      for (const auto& g : groups)
        for (forms::TControl* k : g) made.try_emplace(k, forms::TPoint{k->Left(), k->Top()});
    }
    const int rows = *std::ranges::max_element(c.rows) + 1;
    EXPECT_EQ(strip->Height(), 41 + 34 * (rows - 1));
    EXPECT_EQ(Form1->sScrollBox1->Top(), strip->Height()) << "the tiles under the strip";
    EXPECT_FALSE(Form1->HorzScrollBar()->IsScrollBarVisible()) << "the window scrolls sideways";
    EXPECT_LE(Form1->HorzScrollBar()->Range(), Form1->ClientWidth());
    EXPECT_EQ(Form1->sPanel2->Width(), Form1->ClientWidth()) << "the logs not laid out to the window";
    std::vector<forms::TControl*> all;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      forms::TControl* first = groups[g].front();
      const int across = first->Left() - made.at(first).x;
      if (static_cast<int>(g) == c.leftmost) {
        EXPECT_EQ(first->Left(), 8) << "group " << g << " starts its row at the margin";
      }
      for (forms::TControl* k : groups[g]) {
        SCOPED_TRACE(u8(k->Name()) + " in group " + std::to_string(g));
        EXPECT_EQ(k->Parent(), strip);
        // A control keeps its place in its group: the group moves across and down as one.
        EXPECT_EQ(k->Left(), made.at(k).x + across);
        EXPECT_EQ(k->Top(), made.at(k).y + 34 * c.rows[g]);
        EXPECT_GE(k->Left(), 8);
        EXPECT_LE(k->Left() + k->Width(), strip->ClientWidth() - 8) << "past the window's right edge";
        EXPECT_LE(k->Top() + k->Height(), strip->ClientHeight());
        for (forms::TControl* o : all) {
          const forms::TRect a = k->BoundsRect(), b = o->BoundsRect();
          EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
              << "over " << u8(o->Name());
        }
        all.push_back(k);
      }
    }
  }
}

// Drawn for a denser screen, a field's caption ("Порт", "Номер телефона") keeps the gap it has at 96 to its field
// however wider its text measures than its room scaled; the controls after it move across with the field.
TEST_F(MainWindowTest, TheTopStripsCaptionsKeepTheirGapToTheirFieldsAtAnyDensity) {
  Form1->Show();
  Pump();
  const struct {
    forms::TControl *nadpis, *pole;
  } pary[] = {{Form1->sLabel1, Form1->sComboBox1}, {Form1->sLabel2, Form1->sMaskEdit1}};
  std::vector<int> zazory;
  for (const auto& p : pary) zazory.push_back(p.pole->Left() - (p.nadpis->Left() + p.nadpis->Width()));
  int drawnAt = 96;
  for (int ppi : {144, 192}) {
    SCOPED_TRACE(ppi);
    Form1->ChangeScale(ppi, drawnAt);
    drawnAt = ppi;
    Pump();
    for (std::size_t i = 0; i < std::size(pary); ++i) {
      SCOPED_TRACE(u8(pary[i].nadpis->Caption()));
      EXPECT_GE(pary[i].pole->Left(),
                pary[i].nadpis->Left() + pary[i].nadpis->Width() + forms::MulDiv(zazory[i], ppi, 96));
    }
    EXPECT_GE(Form1->sButton1->Left(), Form1->sMaskEdit1->Left() + Form1->sMaskEdit1->Width()) << "over the field";
    EXPECT_GE(Form1->SpinEdit1->Left(), Form1->sButton1->Left() + Form1->sButton1->Width());
  }
}

// At every density the window goes no smaller than its parts need at their least: made as small as it accepts, its
// narrowest part (the strip's rows at their least width, or the status bar with its panels given way, whichever is
// wider) fills its width, the strip's rows, a tile caption's height of the tile box, the splitter, the logs and the
// status bar its height, and it scrolls neither way.
TEST_F(MainWindowTest, TheWindowsLeastSizeIsWhatItsPartsNeedAtTheirLeast) {
  Form1->Show();
  Form1->SetWindowState(forms::TWindowState::wsNormal);
  Pump();
  int drawnAt = 96;
  for (int ppi : {96, 120, 144, 192}) {
    SCOPED_TRACE(ppi);
    if (ppi != drawnAt) Form1->ChangeScale(ppi, drawnAt);
    drawnAt = ppi;
    Form1->SetClientWidth(1);
    Form1->SetClientHeight(1);
    Pump();
    const forms::TDesignScale px{ppi};
    forms::TStatusPanels* panels = Form1->sStatusBar1->Panels();
    int bar = px(18);  // the size grip
    for (int i = 0; i < panels->Count(); ++i) bar += panels->Items(i)->Width();
    int strip = 0;
    for (int i = 0; i < Form1->sPanel1->ControlCount(); ++i)
      strip = std::max(strip, Form1->sPanel1->Controls(i)->BoundsRect().right + px(8));
    EXPECT_EQ(Form1->ClientWidth(), std::max(bar, strip));
    EXPECT_EQ(Form1->sScrollBox1->Height(), px(48)) << "the tile box not at its least";
    EXPECT_EQ(Form1->ClientHeight(), Form1->sPanel1->Height() + Form1->sScrollBox1->Height() +
                                         Form1->Splitter1->Height() + Form1->sPanel2->Height() +
                                         Form1->sStatusBar1->Height());
    EXPECT_FALSE(Form1->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(Form1->VertScrollBar()->IsScrollBarVisible());
  }
}

// The field at fault takes the focus once the message is read, as the button clicked held it.
TEST_F(MainWindowTest, PuskRefusesAShortPortOrAnIncompleteNumberAndChangesNothing) {
  Form1->Show();
  Pump();
  skin::TsComboBox* const port = Form1->sComboBox1;
  skin::TsMaskEdit* const number = Form1->sMaskEdit1;
  struct Case {
    const char16_t *port, *digits;
    const char* message;
    forms::TWinControl* focus;
  } cases[] = {
      {u"COM", u"9161234567", "Не выбран порт", port},
      {u"", u"9161234567", "Не выбран порт", port},
      {u"COM1", u"916123456", "Нет номера телефона", number},
      {u"COM1", u"", "Нет номера телефона", number},
      // Nine digits typed with a gap between them: the gap's blank fills the text to ten characters.
      {u"COM1", u"916 234567", "Нет номера телефона", number},
  };
  for (const Case& c : cases) {
    messages.clear();
    beeps.clear();
    port->SetText(c.port);
    number->SetText(c.digits);
    Form1->sButton1->SetFocus();
    Form1->sButton1->Click();
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << u8(c.port) << " " << u8(c.digits);
    EXPECT_EQ(beeps, std::vector<win::UINT>{0x10});
    EXPECT_EQ(spisok_ustroistv.Count(), 0);
    EXPECT_EQ(u8(Form1->sStatusBar1->Panels()->Items(0)->Text()), "");
    EXPECT_EQ(Form1->ActiveControl(), c.focus) << u8(c.port) << " " << u8(c.digits);
  }
}

TEST_F(MainWindowTest, PuskCutsTheportNameToSixAndMakesTheControllerTile) {
  Form1->sComboBox1->SetText(u"COM1234");
  Form1->sMaskEdit1->SetText(u"9161234567");
  Form1->sButton1->Click();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(u8(imya_porta.str()), "COM123");
  EXPECT_EQ(u8(Form1->sStatusBar1->Panels()->Items(0)->Text()), " COM123");
  EXPECT_EQ(u8(poluchit_parametr(1, 0)), "89161234567");
  ASSERT_EQ(Form1->plitki.size(), 1u);
  EXPECT_EQ(u8(Form1->plitki[0]->sPanel1->Caption()), "ЛТР - ");
}

TEST_F(MainWindowTest, RepeatsLeftFollowTheSpinEdit) {
  Form1->Show();
  Form1->SpinEdit1->SetValue(3);
  EXPECT_EQ(ostalos_povtorov, 2);
  // While a number is being typed, the repeats keep to the box's bounds, 1 to 100.
  for (auto [typed, left] : {std::pair{u"7", 6}, {u"", 0}, {u"0", 0}, {u"100", 99}, {u"500", 99}}) {
    Form1->SpinEdit1->SetText(typed);
    EXPECT_EQ(ostalos_povtorov, left) << u8(typed);
  }
}

// "Опрос" takes the set-time box as it stands when pressed, and only when there is a controller to call.
TEST_F(MainWindowTest, OprosTakesTheSetTimeBoxWhenThereIsAController) {
  Form1->sCheckBox1->SetChecked(true);
  Form1->sButton2->Click();
  EXPECT_FALSE(ustanovit_vremya);  // before "Пуск": nothing happens
  SozdatLTR(u"89161234567");
  for (bool box : {true, false, true}) {
    Form1->sCheckBox1->SetChecked(box);
    Form1->sButton2->Click();
    EXPECT_EQ(ustanovit_vremya, box);
  }
}

TEST_F(MainWindowTest, LogsKeepTheLast500LinesWithTheTime) {
  for (int i = 1; i <= 501; ++i) v_zhurnal(rtl::IntToStr(i));
  rtl::TStrings* lines = Form1->sMemo1->Lines();
  ASSERT_EQ(lines->Count(), 500);
  EXPECT_EQ(u8(lines->Strings(0)), "10:14:00 2");
  EXPECT_EQ(u8(lines->Strings(499)), "10:14:00 501");
  // A received buffer with line ends of its own still leaves at most 500 lines.
  v_zhurnal(u"a\r\nb\r\nc");
  EXPECT_EQ(lines->Count(), 500);
  EXPECT_EQ(u8(lines->Strings(499)), "c");
  // Each log gets its own lines.
  v_zhurnal_obmena(u"AT");
  v_zhurnal_ftp(u"ftp");
  EXPECT_EQ(u8(Form1->sMemo2->Lines()->Text()), "10:14:00 AT\r\n");
  EXPECT_EQ(u8(Form1->sMemo3->Lines()->Text()), "10:14:00 ftp\r\n");
}

// What the FTP log gathers while held (a backlog being read) leaves it as logging each at once would: the lines
// that can still show, a long one wrapped over the log's width, a text with line ends of its own, and what the
// log showed before pushed out as far as they push it.
TEST_F(MainWindowTest, LinesGatheredWhileHeldLeaveTheFtpLogAsLoggedAtOnce) {
  Form1->Show();
  const rtl::String dlinnaya(3000, u'ж');
  rtl::TStrings* log = Form1->sMemo3->Lines();
  const rtl::TDateTime start = rtl::Now();
  for (bool longFirst : {true, false}) {
    const auto logAll = [&] {
      const rtl::String texts[] = {dlinnaya, u"a\r\nb\rc"};
      if (longFirst) v_zhurnal_ftp(texts);
      for (int i = 1; i <= 700; ++i) v_zhurnal_ftp(rtl::IntToStr(i));
      if (!longFirst) v_zhurnal_ftp(texts);
      for (int i = 0; i < 20; ++i) {
        clk::Advance(400);  // stamps from 10:14:00 to 10:14:08
        v_zhurnal_ftp(u"s" + rtl::IntToStr(i));
      }
    };
    clk::SetVirtualLocalTime(start);
    Form1->sMemo3->Clear();
    logAll();
    const rtl::String atOnce = log->Text();
    const int count = log->Count();
    for (int before : {0, 499}) {
      Form1->sMemo3->Clear();
      for (int i = 0; i < before; ++i) v_zhurnal_ftp(u"prezhde");
      clk::SetVirtualLocalTime(start);
      uderzhanie_vida(true);
      logAll();
      EXPECT_EQ(log->Count(), before);
      konec_uderzhaniya();
      EXPECT_EQ(log->Count(), count) << longFirst << before;
      EXPECT_EQ(u8(log->Text()), u8(atOnce)) << longFirst << before;
    }
  }
}

// A held batch ahead of lines that fill the log to the last line still shows when the hold ends: a text's lines are
// counted as the log lays them out, whatever its line ends, and a line end that closes a text makes no line.
TEST_F(MainWindowTest, AHeldBatchAheadOfAFullLogOfTextsWithLineEndsStillShows) {
  Form1->Show();
  rtl::TStrings* log = Form1->sMemo3->Lines();
  for (const char16_t* end : {u"\r\n", u"\r", u"\n"}) {
    rtl::String text;  // TForm1::kStrokZhurnala - 1 lines, each ending in `end`
    for (int i = 1; i < TForm1::kStrokZhurnala; ++i) text += u"a" + rtl::String(end);
    const auto logAll = [&] {
      v_zhurnal_ftp(u"pervaya");
      v_zhurnal_ftp(text);
    };
    Form1->sMemo3->Clear();
    logAll();
    const rtl::String atOnce = log->Text();
    Form1->sMemo3->Clear();
    uderzhanie_vida(true);
    logAll();
    konec_uderzhaniya();
    EXPECT_EQ(log->Count(), TForm1::kStrokZhurnala);
    EXPECT_EQ(u8(log->Text()), u8(atOnce)) << u8(end);
  }
}

// A listing's names are logged in one go, as one call a name would leave the log: whatever their number, only the
// lines the log keeps are laid out, and a name wrapped over the log's width still counts as the lines it takes. The
// same for texts logged together (a request's outcome, a file's name and text).
TEST_F(MainWindowTest, NamesLoggedInOneGoLeaveTheLogAsOneByOne) {
  Form1->Show();
  Pump();
  const std::string wide(400, 'w');  // wraps over the log's width
  const struct {
    int before, names;
    bool wrapped;
  } cases[] = {{0, 0, false},    {0, 1, false},     {10, 489, false}, {10, 490, false},
               {10, 491, false}, {499, 500, false}, {0, 1200, false}, {300, 700, true}};
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < c.names; ++i)
      names.push_back((c.wrapped && i % 3 == 0 ? wide : std::string("dev1-")) + std::to_string(i) + ".mtc");
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<rtl::String> texts;
    for (std::string_view n : views) texts.push_back(rtl::AnsiToString(n));
    std::string oneByOne;
    enum { kOneByOne, kBytes, kTexts };
    for (int way : {kOneByOne, kBytes, kTexts}) {
      Form1->sMemo3->Clear();
      for (int i = 0; i < c.before; ++i) v_zhurnal_ftp(u"прежняя строка " + rtl::IntToStr(i));
      if (way == kBytes)
        v_zhurnal_ftp(std::span<const std::string_view>(views));
      else if (way == kTexts)
        v_zhurnal_ftp(std::span<const rtl::String>(texts));
      else
        for (const rtl::String& t : texts) Form1->Zhurnal(Log::Ftp, t);
      const std::string text = u8(Form1->sMemo3->Lines()->Text());
      if (way == kOneByOne)
        oneByOne = text;
      else
        EXPECT_TRUE(text == oneByOne) << way << ": " << c.before << " + " << c.names << ": the log begins \""
                                      << text.substr(0, 40) << "\", not \"" << oneByOne.substr(0, 40) << "\"";
    }
    EXPECT_LE(Form1->sMemo3->Lines()->Count(), TForm1::kStrokZhurnala);
  }
}

// Counts the paints of a control's window while it lives.
class Paints {
 public:
  explicit Paints(forms::TWinControl* c) : c_(c), old_(c->WindowProc) {
    c->WindowProc = [this](forms::TMessage& m) {
      n += m.Msg == win::WM_PAINT;
      old_(m);
    };
  }
  ~Paints() { c_->WindowProc = old_; }
  int n = 0;

 private:
  forms::TWinControl* c_;
  forms::TWndMethod old_;
};

// The FTP log and the status bar change at every file of a session; while more files of the session are due they
// are not repainted (the main thread would repaint them between each of the server's replies), but once as the
// backlog ends, however it ends, or stalls: the log then takes every line logged meanwhile, each stamped when it was
// logged. A single file, or a line logged outside a session, shows at once.
TEST_F(MainWindowTest, TheFtpLogAndStatusBarRepaintOnceForABacklogAndAtOnceForASingleFile) {
  Form1->Show();
  int files = 0, lines = 0, shownLines = 0;
  const auto name = [&] { return u"dev1-" + rtl::IntToStr(files) + u".mtc"; };
  rtl::String shown = name();
  ftp_status.panel(7, shown);
  Settle();
  Paints log(Form1->sMemo3), bar(Form1->sStatusBar1);
  // A file applied as the FTP window applies it: logged with its text, the tiles rebuilt, then the next file's name
  // shown as it is fetched.
  const auto file = [&](bool moreDue) {
    uderzhanie_vida(moreDue);
    const rtl::String texts[] = {rtl::String(), name(), u"$LTRT10120005"};
    v_zhurnal_ftp(texts);
    lines += 3;
    perestroit_plitki();
    ++files;
    if (moreDue) ftp_status.panel(7, shown = name());
    Settle();
  };
  const auto painted = [&](const char* when, bool logPainted, bool barPainted) {
    EXPECT_EQ(log.n > 0, logPainted) << when;
    EXPECT_EQ(bar.n > 0, barPainted) << when;
    log.n = bar.n = 0;
    EXPECT_EQ(u8(Form1->sStatusBar1->Panels()->Items(7)->Text()), u8(shown)) << when;
    if (logPainted) shownLines = lines;
    EXPECT_EQ(Form1->sMemo3->Lines()->Count(), shownLines) << when;
  };
  const auto end = [&] {  // the session's end, however it ends
    konec_uderzhaniya();
    Settle();
  };
  file(false);
  painted("a single file", true, false);
  end();
  painted("a single file's session", false, false);

  for (int i = 0; i < 5; ++i) {
    file(true);
    painted("a file of a backlog", false, false);
  }
  file(false);  // the last
  painted("the last file of a backlog", true, true);
  end();
  painted("after a backlog", false, false);

  // A backlog cut short (the server gone): its end repaints.
  file(true);
  file(true);
  v_zhurnal_ftp(u"Сесия закрыта, ошибка = 10054");
  ++lines;
  Settle();
  painted("before the cut", false, false);
  end();
  painted("a backlog cut short", true, true);

  // A backlog that stalls is repainted a second after the last change, and the hold goes on.
  file(true);
  const rtl::String stamp = rtl::TimeToStr(rtl::Now());
  clk::Advance(kUderzhanieMaxMs - 1);
  Settle();
  painted("before the stall", false, false);
  clk::Advance(1);
  Settle();
  painted("a stalled backlog", true, true);
  ASSERT_NE(rtl::TimeToStr(rtl::Now()), stamp);
  EXPECT_EQ(u8(Form1->sMemo3->Lines()->Strings(lines - 1)), u8(stamp + u" $LTRT10120005"));
  file(true);
  painted("after the stall", false, false);
  end();
  painted("after the stall, the end", true, true);

  // A line logged outside a session repaints at once.
  v_zhurnal_ftp(u"Соединение, ошибка = 0");
  ++lines;
  Settle();
  painted("outside a session", true, false);
}

// Every line of what went over the link shows on a line of its own in the traffic log, whichever line ends it
// came with (the controller's status lines end in a lone CR), and the log stays free of empty lines that the text
// did not hold.
TEST_F(MainWindowTest, TrafficLogShowsEachLineOfTheTextOnALineOfItsOwn) {
  const struct {
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {u"$LTRT00101500\r0001 N0123\r5004 N012.34\r", "10:14:00 $LTRT00101500\r\n0001 N0123\r\n5004 N012.34\r\n"},
      {u"at+clip=1\r", "10:14:00 at+clip=1\r\n"},
      {u"\r\nOK\r\n", "10:14:00 \r\nOK\r\n"},
      {u"a\nb\n\rc", "10:14:00 a\r\nb\r\n\r\nc\r\n"},
      {u"a\r\r\nb", "10:14:00 a\r\n\r\nb\r\n"},
      {u"", "10:14:00 \r\n"},
  };
  for (const auto& c : cases) {
    Form1->sMemo2->Clear();
    v_zhurnal_obmena(c.text);
    EXPECT_EQ(u8(Form1->sMemo2->Lines()->Text()), c.shown) << u8(c.text);
  }
}

// A modem that sends a long run of letters without a line end, while the traffic log is full: the log shows the run
// wrapped at its width (its head dropped, as the log keeps its last 500 lines), and the window goes on answering.
// The text work the run costs is bounded: each letter is measured for its wrap and drawn where it shows, a few times
// over, not once for every line the run wraps into as when every wrap measured the run's growing prefixes.
TEST_F(MainWindowTest, ALongRunFromTheModemShowsWrappedInTheFullTrafficLog) {
  tools::PtyPeer peer;
  tools::UsePorts({peer.SlavePath()});
  CreateLink();
  Form1->Show();
  Form1->sComboBox1->SetItemIndex(0);
  Form1->sMaskEdit1->SetText(u"9161234567");
  Form1->sButton1->Click();
  ASSERT_TRUE(Form2->BComPort1->Connected());  // the modem is being set up
  for (int i = 0; i < TForm1::kStrokZhurnala; ++i) v_zhurnal_obmena(u"at+gmm");
  Settle();

  constexpr std::size_t kRun = 32000;
  const std::uint64_t before = win::gdi::TextCharactersTaken();
  // A thousand letters at a time, each piece in the port's buffer before virtual time moves on, well within the
  // pause that ends a run: they come as one run.
  for (std::size_t sent = 0; sent < kRun; sent += 1000) {
    const rtl::Integer before = Form2->BComPort1->InBufCount();
    peer.Write(std::string(1000, 'A'));
    for (int i = 0; i < 20000 && Form2->BComPort1->InBufCount() < before + 1000; ++i) ::usleep(50);
    RunUntil([] { return false; }, 100);
  }
  skin::TsMemo* log = Form1->sMemo2;
  ASSERT_TRUE(RunUntil([&] { return log->Text().ends_with(u"AAA\r\n"); }));
  Settle();
  const std::uint64_t taken = win::gdi::TextCharactersTaken() - before;
  EXPECT_LT(taken, 4 * kRun);

  // The run's lines: each but the last as many letters as fit the log's width.
  const win::HWND h = log->Handle();
  win::RECT fr{};
  win::SendMessageW(h, forms::EM_GETRECT, 0, reinterpret_cast<win::LPARAM>(&fr));
  const win::HDC dc = win::GetDC(h);
  win::SelectObject(dc, reinterpret_cast<win::HGDIOBJ>(win::SendMessageW(h, win::WM_GETFONT, 0, 0)));
  const auto width = [&](std::size_t letters) {
    const rtl::String s(letters, u'A');
    win::SIZE size{};
    win::GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
  };
  rtl::TStrings* lines = log->Lines();
  const int count = lines->Count();
  EXPECT_EQ(count, TForm1::kStrokZhurnala);
  std::vector<rtl::String> run;
  for (int i = 0; i < count; ++i)
    if (lines->Strings(i).find_first_not_of(u'A') == rtl::String::npos) run.push_back(lines->Strings(i));
  ASSERT_GT(run.size(), 2u);
  const std::size_t n = run.front().size();
  EXPECT_LE(width(n), fr.right - fr.left);
  EXPECT_GT(width(n + 1), fr.right - fr.left);
  std::size_t shown = run.back().size();
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    EXPECT_EQ(run[i].size(), n) << i;
    shown += run[i].size();
  }
  // The whole run, or as much of its end as the log's lines hold (then they are all the run's).
  EXPECT_TRUE(shown == kRun || (shown < kRun && run.size() == static_cast<std::size_t>(count))) << shown;
  win::ReleaseDC(h, dc);

  // The window answers: the next line shows at the log's end, in view.
  v_zhurnal_obmena(u"OK");
  Settle();
  EXPECT_TRUE(lines->Strings(lines->Count() - 1).ends_with(u" OK"));
  const int first = static_cast<int>(win::SendMessageW(h, forms::EM_GETFIRSTVISIBLELINE, 0, 0));
  EXPECT_GT(first, lines->Count() - 50);
}

// A status message with the controller's line and devices of kinds 0, 1, 3, 5 and 6 (Дилок 7Т2 number 0A).
const char16_t kStatus[] = u"$LTRT00101500\r0001\r1002\r3003\r5005\r60A\r";

TEST_F(MainWindowTest, TilesWrapByTheScrollBoxWidthAndAreRebuiltByAStatusMessage) {
  SozdatLTR(u"89161234567");
  Form1->sScrollBox1->SetAlign(forms::TAlign::alNone);
  Form1->sScrollBox1->SetBounds(0, 41, 1000, 400);
  razbor_sostoyaniya(kStatus);
  ASSERT_EQ(Form1->plitki.size(), 6u);
  const forms::TPoint places[] = {{0, 0}, {314, 0}, {628, 0}, {0, 340}, {314, 340}, {628, 340}};
  for (int i = 0; i < 6; ++i) {
    TFrame2* t = Form1->plitki[i];
    EXPECT_EQ(t->Left(), places[i].x) << i;
    EXPECT_EQ(t->Top(), places[i].y) << i;
    EXPECT_EQ(t->Tag(), i);
    EXPECT_EQ(t->StringGrid1->Tag(), i);
    EXPECT_EQ(t->sPanel1->Tag(), i);
    EXPECT_EQ(u8(t->Name()), "MyFrame" + std::to_string(i + 1));
  }
  EXPECT_EQ(u8(Form1->plitki[1]->sPanel1->Caption()), "Дилок 7Т - 001");
  EXPECT_EQ(Form1->ryad_plitki, 2);
  EXPECT_EQ(Form1->kolonka_plitki, 3);
  // A status message without field devices leaves the controller's tile alone.
  razbor_sostoyaniya(u"$LTRT00101500\r");
  EXPECT_EQ(Form1->plitki.size(), 1u);
}

// As many tiles as the box's width holds share a row, and at least one: a box narrower than a tile shows its tiles
// one below the other from the top, none leaving its row empty for the next.
TEST_F(MainWindowTest, EachRowHoldsTheTilesTheBoxWidthTakesAndAtLeastOne) {
  SozdatLTR(u"89161234567");
  Form1->sScrollBox1->SetAlign(forms::TAlign::alNone);
  for (auto [width, columns] : {std::pair{200, 1}, {314, 1}, {627, 1}, {628, 2}, {942, 3}}) {
    Form1->sScrollBox1->SetBounds(0, 41, width, 400);
    razbor_sostoyaniya(kStatus);
    ASSERT_EQ(Form1->plitki.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Form1->plitki[i]->Left(), 314 * (i % columns)) << width << " " << i;
      EXPECT_EQ(Form1->plitki[i]->Top(), 340 * (i / columns)) << width << " " << i;
    }
    EXPECT_EQ(Form1->ryad_plitki, (6 + columns - 1) / columns) << width;
  }
}

// The tiles follow the window's width: made wider or narrower (maximised, restored, its border dragged), the window
// places the tiles it has again, in their order, in as many columns as the box now holds, just where a rebuild at
// that width puts them, and the box scrolls sideways only where a tile is wider than it. The tiles are moved, not
// made again; placed while the box is scrolled down, they keep their places in its content.
TEST_F(MainWindowTest, TilesReflowToTheBoxWidthAsARebuildPlacesThem) {
  SozdatLTR(u"89161234567");
  Form1->Show();
  Form1->SetWindowState(forms::TWindowState::wsNormal);
  // Narrower than its least width, as a window fitted to a work area narrower than that has its least size lowered:
  // its content, the box with it, keeps the least width it needs laid out.
  Form1->Constraints()->SetMinWidth(0);
  Form1->SetClientHeight(700);
  Form1->SetClientWidth(1300);
  Pump();
  razbor_sostoyaniya(kStatus);
  ASSERT_EQ(Form1->plitki.size(), 6u);
  forms::TScrollBox* box = Form1->sScrollBox1;
  // Where each tile stands in the box's content, and the row and column the next tile would take.
  const auto places = [&] {
    std::vector<forms::TPoint> p;
    for (TFrame2* t : Form1->plitki)
      p.push_back({t->Left() + box->HorzScrollBar()->Position(), t->Top() + box->VertScrollBar()->Position()});
    p.push_back({static_cast<int>(Form1->ryad_plitki), static_cast<int>(Form1->kolonka_plitki)});
    return p;
  };
  const struct {
    int width;      // the window's client width
    int columns;    // the tiles it holds in a row
    bool scrolled;  // the box scrolled to its bottom before the width changes
  } cases[] = {{700, 2, false}, {1300, 4, true}, {400, 1, true}, {1000, 3, false}, {200, 1, false}, {1300, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    if (c.scrolled) {
      box->VertScrollBar()->SetPosition(box->VertScrollBar()->Range());
      Pump();
      ASSERT_GT(box->VertScrollBar()->Position(), 0);
    }
    const std::vector<TFrame2*> tiles = Form1->plitki;
    Form1->SetClientWidth(c.width);
    Pump();
    EXPECT_EQ(Form1->plitki, tiles);
    const std::vector<forms::TPoint> reflowed = places();
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(reflowed[i].x, 314 * (i % c.columns)) << i;
      EXPECT_EQ(reflowed[i].y, 340 * (i / c.columns)) << i;
    }
    EXPECT_EQ(box->HorzScrollBar()->IsScrollBarVisible(), box->ClientWidth() < 314);
    EXPECT_EQ(box->VertScrollBar()->Range(), 340 * ((6 + c.columns - 1) / c.columns));
    Form1->perestroit_plitki();
    Pump();
    EXPECT_EQ(places(), reflowed);
  }
}

TEST_F(MainWindowTest, TileCellsAreColouredByStateAndAKindWithoutRowsShowsTwoEmptyRows) {
  Form1->Show();
  SozdatLTR(u"89161234567");
  dobavit_ustroistvo(kind::DilokKRE, u"004");
  // The controller's tile rows and the parameters they show.
  struct Row {
    int row, parametr, state;
    std::uint32_t colour;
  } rows[] = {{0, 3, 3, 0x00FF00}, {1, 1, 1, 0xFF0000}, {2, 2, 2, 0xC0C0C0}, {3, 4, 4, 0xFF00FF}};
  for (const Row& r : rows) zapisat_parametr(1, r.parametr, u"v", static_cast<rtl::Byte>(r.state));
  Form1->perestroit_plitki();
  forms::TStringGrid* grid = Form1->plitki[0]->StringGrid1;
  Settle();  // the grid learns its rows as it paints
  for (const Row& r : rows) {
    const forms::TRect value = grid->CellRect(1, r.row), caption = grid->CellRect(0, r.row);
    EXPECT_EQ(PixelAt(grid, value.right - 6, value.top + 6), r.colour) << "row " << r.row;
    EXPECT_EQ(PixelAt(grid, caption.right - 6, caption.top + 6), 0xFFFFFFu) << "row " << r.row;
  }
  zapolnit_plitku(0);
  EXPECT_EQ(grid->RowCount(), spisok_plitki.Count());
  EXPECT_EQ(Form1->plitki[1]->StringGrid1->RowCount(), 2);  // kind 4: no rows
}

// What the tiles show of a pasted status message and event list: a tile per device in the order the texts name
// them, each stamped with the time its text gave. (The picture of such tiles, whose rows are named by the device
// windows this library does not hold, is the program's golden main_window in both looks.)
TEST_F(MainWindowTest, TilesFromAPastedStatusAndEventList) {
  Form1->Show();
  Form1->sComboBox1->SetText(u"COM1");
  Form1->sMaskEdit1->SetText(u"9161234567");
  Form1->sButton1->Click();
  razobratTekstSoobshcheniya(u"$LTRT00101500\r\n0001\r\n1002\r\n3003\r\n5005\r\n61F\r\n");
  razobratTekstSoobshcheniya(u"101502LTR20\r\n1015030004\r\n");
  const struct {
    const char* caption;
    const char* time;
  } tiles[] = {{"ЛТР - ", "10:15:02"},        {"Дилок 7Т - 001", "10:15:00"}, {"Дилок ВЛ1 - 002", "10:15:00"},
               {"ЦИРН16 - 003", "10:15:00"},  {"ГЕЛТА - 005", "10:15:00"},    {"Дилок 7Т2 - 31", "10:15:00"},
               {"Дилок 7Т - 004", "10:15:03"}};
  ASSERT_EQ(Form1->plitki.size(), std::size(tiles));
  for (std::size_t i = 0; i < std::size(tiles); ++i) {
    EXPECT_EQ(u8(Form1->plitki[i]->sPanel1->Caption()), tiles[i].caption);
    zapolnit_plitku(static_cast<rtl::Integer>(i));
    ASSERT_GT(spisok_plitki.Count(), 0) << tiles[i].caption;
    EXPECT_EQ(u8(stroka_plitki(0).nazvanie), "Время") << tiles[i].caption;
    EXPECT_EQ(u8(stroka_plitki(0).data.str()), tiles[i].time) << tiles[i].caption;
  }
}

// A form standing for the window of one device kind: records that it was shown and closes as its loop starts.
struct OknoTesta : forms::TForm {
  explicit OknoTesta(int kod, std::vector<int>& shown) : forms::TForm(nullptr) {
    OnShow = [this, kod, &shown](rtl::TObject*) {
      shown.push_back(kod);
      win::PostMessageW(Handle(), win::WM_CLOSE, 0, 0);
    };
  }
};

TEST_F(MainWindowTest, DoubleClickOnATileOpensTheWindowOfItsKind) {
  std::vector<int> shown;
  std::vector<OknoTesta*> okna;
  for (int kod : {0, 1, 3, 5, 6, 9}) {
    okna.push_back(new OknoTesta(kod, shown));
    okna.back()->AfterConstruction();
    zaregistrirovatOknoVida(kod, okna.back());
  }
  Form1->Show();
  SozdatLTR(u"89161234567");
  for (int kod : {0, 1, 2, 3, 4, 5, 6}) dobavit_ustroistvo(kod, u"00" + rtl::IntToStr(kod));
  Form1->perestroit_plitki();
  Form1->sScrollBox1->SetBounds(0, 41, 1800, 800);  // every tile in view
  Form1->perestroit_plitki();
  struct Case {
    int tile;
    bool onPanel;
    std::vector<int> opens;
  } cases[] = {{0, false, {9}}, {1, true, {0}}, {2, false, {1}}, {3, true, {}},
               {4, false, {3}}, {5, false, {}}, {6, true, {5}},  {7, false, {6}}};
  for (const Case& c : cases) {
    shown.clear();
    TFrame2* tile = Form1->plitki[c.tile];
    tile->Update();
    DoubleClick(c.onPanel ? static_cast<forms::TControl*>(tile->sPanel1) : tile->StringGrid1, 20, 10);
    RunUntil([&] { return !shown.empty(); }, 1000);
    EXPECT_EQ(vybrannoe_ustroistvo, c.tile);
    EXPECT_EQ(shown, c.opens) << "tile " << c.tile;
  }
  for (int kod : {0, 1, 3, 5, 6, 9}) zaregistrirovatOknoVida(kod, nullptr);
  for (auto* o : okna) o->Free();
}

TEST_F(MainWindowTest, PuskOpensTheSimulatorPortAndOprosFillsTheControllerTile) {
  sim::Simulator s;
  s.WithController([](sim::Controller& c) {
    c.statusLines.push_back("0001");
    return 0;
  });
  s.Start();
  simulator = &s;
  tools::UsePorts({s.PortPath()});
  CreateLink();
  ASSERT_GE(Form1->sComboBox1->Items()->Count(), 1);
  // "Опрос" before "Пуск": there is no controller to call.
  Form1->sButton2->Click();
  Form1->sComboBox1->SetItemIndex(0);
  Form1->sMaskEdit1->SetText(u"9161234567");
  Form1->sButton1->Click();
  EXPECT_EQ(u8(Form1->sStatusBar1->Panels()->Items(0)->Text()), " COM1");
  ASSERT_TRUE(RunUntil([] { return Form2->algoritm == 2; }));
  EXPECT_EQ(Form1->lampa_svyazi->Brush()->Color(), forms::clLime);
  EXPECT_EQ(u8(poluchit_parametr(1, 1)), "н/д");
  Form1->sButton2->Click();
  ASSERT_TRUE(RunUntil([] { return Form1->plitki.size() == 2; }));
  EXPECT_NE(u8(poluchit_parametr(1, 1)), "н/д");
  EXPECT_EQ(u8(Form1->plitki[1]->sPanel1->Caption()), "Дилок 7Т - 001");
  s.Stop();
}

// Controls built in code finish their construction like streamed ones: their skin data leaves the loading state,
// so a skin found later would reach them.
TEST_F(MainWindowTest, SkinnedControlsBuiltInCodeAreLoaded) {
  Form1->sComboBox1->SetText(u"COM1");
  Form1->sMaskEdit1->SetText(u"9161234567");
  Form1->sButton1->Click();
  ASSERT_EQ(Form1->plitki.size(), 1u);
  const std::pair<const char*, skin::TsCommonData*> data[] = {
      {"top panel", Form1->sPanel1->SkinData()},
      {"bottom panel", Form1->sPanel2->SkinData()},
      {"phone edit", Form1->sMaskEdit1->SkinData()},
      {"status bar", Form1->sStatusBar1->SkinData()},
      {"tile panel", Form1->plitki[0]->sPanel1->SkinData()},
  };
  for (const auto& [name, d] : data) {
    ASSERT_NE(d, nullptr) << name;
    EXPECT_FALSE(d->Loading) << name;
  }
}

}  // namespace
}  // namespace console::test
