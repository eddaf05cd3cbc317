// The console used from the keyboard: Esc leaves the text dialog and the file editor wherever their focus is, on
// the first opening too; what is typed into a field is what is kept, in the layout of the moment.
#include <cstdlib>
#include <string>
#include <vector>

#include "console/Kontroller.h"
#include "console/RedFTP.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/ltr40.h"
#include "devices/GELTA.h"
#include "devices/Ustavri_VL.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

using Keyboard = Desktop;

// "Текст" opened from the main window again and again, Esc pressed with the focus where the dialog starts (on the
// first opening, the memo), in the memo after typing, and on each button: every time the dialog closes as "Отмена"
// does.
TEST_P(Keyboard, EscClosesTheTextDialogOnEveryOpening) {
  console::TForm10* dialog = console::Form10;
  const struct {
    const char* what;
    const char* text;  // typed into the memo (clicked first) before Esc
    int tabs;          // then Tab pressed so often: to "ОК", to "Отмена"
  } openings[] = {{"first opening, the focus where it starts", nullptr, 0},
                  {"second opening, the focus where it starts", nullptr, 0},
                  {"in the memo after typing", "$LTRT", 0},
                  {"on \"ОК\"", "$LTRT", 1},
                  {"on \"Отмена\"", "$LTRT", 2}};
  for (const auto& o : openings) {
    SCOPED_TRACE(o.what);
    forms::TModalResult closedBy = forms::mrNone;
    const auto up = [&] {
      return dialog->Visible() && win::GetActiveWindow() == dialog->Handle() &&
             peer.Viewable(peer.WindowOf(dialog->Handle()));
    };
    const auto escape = [&] {
      if (o.text) {
        Click(Centre(dialog->sMemo1));
        Xdo({"type", o.text});
      }
      for (int i = 0; i < o.tabs; ++i) Key("Tab");
      Settle();
      Key("Escape");
      closedBy = dialog->ModalResult();
      if (closedBy == forms::mrNone) dialog->SetModalResult(forms::mrOk);  // not closed: closed otherwise
    };
    const bool opened = WhileOpen([] { Click(Centre(console::Form1->sButton5)); }, up, escape);
    ASSERT_TRUE(opened) << "the dialog did not come up";
    EXPECT_EQ(closedBy, forms::mrCancel) << "Esc left the dialog open";
    ASSERT_TRUE(SettleUntil([&] { return !dialog->Visible(); }));
  }
}

// The file editor left with Esc as with its "Выход", wherever the user was: in the name box, in the text after typing
// (a text of many lines keeps Esc for itself) and on a button. With the name box's list open, Esc first closes only
// the list, as it does in any window.
TEST_P(Keyboard, EscLeavesTheFileEditorWhereverItsFocusIs) {
  console::TForm7* editor = console::Form7;
  const struct {
    const char* what;
    bool inText;  // clicked into the text, else into the name box
    int tabs;     // then Tab pressed so often
    bool listOpen;
  } cases[] = {{"in the name box", false, 0, false},
               {"in the text after typing", true, 0, false},
               {"on \"Прочитать\"", false, 1, false},
               {"in the name box with its list open", false, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WhileModal(
        editor, [&] { editor->ShowModal(); },
        [&] {
          forms::TWinControl* field = c.inText ? static_cast<forms::TWinControl*>(editor->sRichEdit1)
                                               : static_cast<forms::TWinControl*>(editor->sComboBox1);
          Click(At(field, Scaled(6), Scaled(8)));
          Xdo({"type", c.inText ? "line" : "sms"});
          for (int i = 0; i < c.tabs; ++i) Key("Tab");
          if (c.listOpen) {
            Key("alt+Down");
            ASSERT_TRUE(editor->sComboBox1->DroppedDown()) << "the list did not open";
            Key("Escape");
            EXPECT_FALSE(editor->sComboBox1->DroppedDown()) << "Esc left the list open";
            EXPECT_EQ(editor->ModalResult(), forms::mrNone) << "Esc closed the editor over its open list";
          }
          Key("Escape");
          EXPECT_EQ(editor->ModalResult(), forms::mrCancel) << "Esc left the editor open";
        });
  }
}

// Longer texts than the FTP settings keep, typed into every field: each field stops at what its setting keeps, so
// that what the user sees is what "ОК" stores.
TEST_P(Keyboard, TheFtpFieldsTakeNoMoreThanTheirSettingsKeep) {
  console::TForm6* ftp = console::Form6;
  ftp->Show();
  ASSERT_TRUE(SettleUntil([&] { return ftp->Visible(); }));
  const std::string typed(120, '7');
  skin::TsEdit* fields[] = {ftp->sEdit1, ftp->sEdit2, ftp->sEdit3, ftp->sEdit4, ftp->sEdit5, ftp->sEdit6};
  for (skin::TsEdit* f : fields) {
    Click(Centre(f));
    Xdo({"type", "--delay", "2", typed});
  }
  Settle();
  const auto& kept = console::nastroiki_ftp;
  const std::pair<skin::TsEdit*, const std::string*> stored[] = {
      {ftp->sEdit1, &kept.adres.s}, {ftp->sEdit2, &kept.port.s},  {ftp->sEdit3, &kept.papka.s},
      {ftp->sEdit4, &kept.login.s}, {ftp->sEdit5, &kept.parol.s}, {ftp->sEdit6, &kept.imya_ustroistva.s}};
  std::vector<std::string> shown;
  for (const auto& [field, value] : stored) shown.push_back(rtl::StringToUtf8(field->Text()));
  Click(Centre(ftp->sButton1));  // "ОК"
  ASSERT_TRUE(SettleUntil([&] { return !ftp->Visible(); }));
  for (std::size_t i = 0; i < std::size(stored); ++i) {
    EXPECT_EQ(*stored[i].second, shown[i]) << "field " << i + 1 << " was cut on \"ОК\"";
    EXPECT_FALSE(shown[i].empty());
  }
}

// With no window manager (or just after one ended) the server gives the keys to whatever window the pointer is in.
// Typed into a console window then, they reach its focused field, the window becoming the active one as a click
// makes it; typed over another program's window or over the bare screen they do not, and the console has no active
// window once the pointer has left it.
TEST_P(Keyboard, WithoutAManagerTheKeysFollowThePointer) {
  console::TForm6* ftp = console::Form6;
  const win::HWND main = console::Form1->Handle();
  win::ShowWindow(main, win::SW_RESTORE);  // a part of the bare screen shows
  ftp->Show();
  ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(main) && ftp->Visible(); }));
  Click(Centre(ftp->sEdit1));
  ASSERT_TRUE(SettleUntil([&] { return win::GetActiveWindow() == ftp->Handle(); }));
  const win::SIZE screen{win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  const auto bare = [&] {
    for (int y = 10; y < screen.cy; y += 20)
      for (int x = 10; x < screen.cx; x += 20)
        if (!peer.TopAt({x, y})) return win::POINT{x, y};
    return win::POINT{-1, -1};
  };
  const win::POINT corner = bare();
  ASSERT_GE(corner.x, 0) << "no bare screen shows";
  MoveTo(corner);  // the console's windows lose the keys as the manager ends
  PrivateServer::Running()->EndManager();
  rtl::ScopeExit again([] { PrivateServer::Running()->StartManager(); });
  peer.FocusFollowsPointer();
  const unsigned long other = peer.OpenWindow({corner.x, corner.y, corner.x + 60, corner.y + 40}, "other");
  const win::POINT elsewhere = bare(), overOther{corner.x + 5, corner.y + 5}, field = Centre(ftp->sEdit1);
  ASSERT_GE(elsewhere.x, 0) << "no bare screen shows";
  const struct {
    const char* where;
    win::POINT at;
    bool reaches;
  } steps[] = {{"over another program's window", overOther, false},
               {"over the field", field, true},
               {"over the bare screen", elsewhere, false},
               {"over the field again", field, true},
               {"over another program's window again", overOther, false}};
  char typed = '1';
  for (const auto& s : steps) {
    SCOPED_TRACE(s.where);
    const std::string before = rtl::StringToUtf8(ftp->sEdit1->Text());
    MoveTo(s.at);
    Xdo({"type", std::string(1, typed)});
    const std::string want = s.reaches ? before + typed : before;
    EXPECT_TRUE(SettleUntil([&] { return rtl::StringToUtf8(ftp->sEdit1->Text()) == want; }, 20))
        << "the field holds \"" << rtl::StringToUtf8(ftp->sEdit1->Text()) << "\"";
    EXPECT_EQ(win::GetActiveWindow(), s.reaches ? ftp->Handle() : nullptr);
    ++typed;
  }
  peer.Close(other);
  ftp->Hide();
}

// The keyboard's layouts changed while the console runs, as a desktop's layout settings do (one Latin layout, then a
// Cyrillic and a Latin one, the group switched between them): what is typed into a field and into the telephone
// number follows the layout of the moment, with no restart; the number takes the digits of either layout and no
// letter of either.
TEST_P(Keyboard, TypingFollowsTheLayoutsSetWhileTheConsoleRuns) {
  const auto layouts = [](const char* list) {
    return std::system((std::string("setxkbmap -layout ") + list).c_str()) == 0;
  };
  ASSERT_TRUE(layouts("us"));
  rtl::ScopeExit back([&] {
    peer.LockGroup(0);
    layouts("us");
  });
  // As a user does, the window is opened once the main window has come up and taken the focus, and the keys wait
  // for the click to give the field the focus.
  Pass(500);
  console::TForm6* ftp = console::Form6;
  ftp->Show();
  ASSERT_TRUE(TakesKeys(ftp));
  skin::TsEdit* field = ftp->sEdit4;
  Click(Centre(field));
  ASSERT_TRUE(SettleUntil([&] { return win::GetFocus() == field->Handle(); }));
  field->SetText(u"");
  const struct {
    const char* layouts;  // set before the keys, when given
    int group;
    std::vector<std::string> keys;
    const char* holds;  // the field's text afterwards
  } steps[] = {{nullptr, 0, {"a", "b"}, "ab"},
               {"ru,us", 0, {"Cyrillic_ef", "Cyrillic_ve"}, "abфв"},
               {nullptr, 1, {"c", "d"}, "abфвcd"},
               {nullptr, 0, {"Cyrillic_ya"}, "abфвcdя"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.holds);
    if (s.layouts) {
      ASSERT_TRUE(layouts(s.layouts));
    }
    peer.LockGroup(s.group);
    std::vector<std::string> args{"key"};
    args.insert(args.end(), s.keys.begin(), s.keys.end());
    Xdo(args);
    EXPECT_TRUE(SettleUntil([&] { return rtl::StringToUtf8(field->Text()) == s.holds; }, 20))
        << "the field holds \"" << rtl::StringToUtf8(field->Text()) << "\"";
  }
  ftp->Hide();

  skin::TsMaskEdit* number = console::Form1->sMaskEdit1;
  Click(Centre(number));
  Key("Home");
  peer.LockGroup(1);
  Xdo({"key", "9", "1", "6", "1", "2"});
  peer.LockGroup(0);
  Xdo({"key", "3", "Cyrillic_ef", "4", "5", "6", "7"});
  EXPECT_TRUE(SettleUntil([&] { return rtl::StringToUtf8(number->Text()) == "9161234567"; }, 20))
      << "the number holds \"" << rtl::StringToUtf8(number->Text()) << "\"";
}

// The Дилок ВЛ1 window walked by Tab from its first field: the fields of each channel, the alarm type, then the choice
// of what to write (reached while none of it is chosen, at its first button, choosing nothing), then the buttons, as
// they lie on the window. The arrow keys then choose round the choice; Tab leaves it, Shift+Tab comes back to the
// chosen button.
TEST_P(Keyboard, TabAndArrowsReachTheChoiceOfWhatToWriteInTheVl1Window) {
  devices::TForm8* vl = devices::Form8;
  const auto& k = vl->kanaly;
  const std::vector<forms::TWinControl*> walk = {
      k[0].edinitsy, k[0].tip, k[0].predel,    k[0].maks,  k[0].min,       k[1].edinitsy,  k[1].tip,    k[1].predel,
      k[1].maks,     k[1].min, vl->tip_avarii, k[0].vybor, vl->bUstanovit, vl->bProchitat, vl->bVykhod, k[0].edinitsy};
  forms::TWinControl* choice[] = {k[0].vybor, k[1].vybor, vl->vybor_avarii};
  const struct {
    const char* key;
    forms::TWinControl* lands;
    forms::TWinControl* chosen;  // the one chosen afterwards, if any
  } arrows[] = {{"Down", k[1].vybor, k[1].vybor},          {"Down", vl->vybor_avarii, vl->vybor_avarii},
                {"Down", k[0].vybor, k[0].vybor},          {"Up", vl->vybor_avarii, vl->vybor_avarii},
                {"Tab", vl->bUstanovit, vl->vybor_avarii}, {"shift+Tab", vl->vybor_avarii, vl->vybor_avarii}};
  const auto chosen = [&] {
    for (forms::TWinControl* c : choice)
      if (static_cast<skin::TsRadioButton*>(c)->Checked()) return c;
    return static_cast<forms::TWinControl*>(nullptr);
  };
  WhileModal(
      vl, [&] { vl->ShowModal(); },
      [&] {
        ASSERT_TRUE(TakesKeys(vl));
        walk.front()->SetFocus();
        Settle();
        ASSERT_EQ(vl->ActiveControl(), walk.front());
        for (std::size_t i = 1; i < walk.size(); ++i) {
          SCOPED_TRACE("Tab " + std::to_string(i));
          Key("Tab");
          Settle();
          EXPECT_EQ(vl->ActiveControl(), walk[i]);
          EXPECT_TRUE(walk[i]->Focused());
          EXPECT_EQ(chosen(), nullptr) << "Tab chose what to write";
        }
        vl->tip_avarii->SetFocus();
        Key("Tab");
        Settle();
        ASSERT_EQ(vl->ActiveControl(), k[0].vybor);
        for (const auto& a : arrows) {
          SCOPED_TRACE(a.key);
          Key(a.key);
          Settle();
          EXPECT_EQ(vl->ActiveControl(), a.lands);
          EXPECT_TRUE(a.lands->Focused());
          EXPECT_EQ(chosen(), a.chosen);
        }
        vl->Close();
      });
}

// A device window's button that needs a choice of radio buttons none of which is made says so and brings the focus
// to the choice's first button, choosing nothing, where the arrow keys choose.
TEST_P(Keyboard, AMissingChoiceBringsTheFocusToIt) {
  console::SozdatLTR(u"89001234567");  // the controller to call, as "Пуск" makes it
  devices::TForm8* vl = devices::Form8;
  devices::TForm4* gelta = devices::Form4;
  const struct {
    const char* what;
    forms::TCustomForm* window;
    forms::TWinControl* button;
    const char* says;
    skin::TsRadioButton* first;
  } cases[] = {
      {"Дилок ВЛ1, \"Установить\"", vl, vl->bUstanovit, "Не выбран параметр для установки", vl->kanaly[0].vybor},
      {"ГЕЛТА, \"Прочитать\"", gelta, gelta->bProchitat, "Не выбран канал", gelta->kanal->GetButtons(0)},
      {"ГЕЛТА, \"Установить\"", gelta, gelta->bUstanovit, "Не выбран канал.", gelta->kanal->GetButtons(0)}};
  std::vector<std::string> said;
  forms::SetMessageDlgHook([&](forms::TForm*, const rtl::String& text, forms::TMsgDlgType, forms::TMsgDlgButtons) {
    said.push_back(rtl::StringToUtf8(text));
    return 1;
  });
  rtl::ScopeExit unhook([] { forms::SetMessageDlgHook(nullptr); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    said.clear();
    WhileModal(
        c.window, [&] { c.window->ShowModal(); },
        [&] {
          ASSERT_TRUE(TakesKeys(c.window));
          c.button->SetFocus();
          Key("Return");
          Settle();
          EXPECT_EQ(said, std::vector<std::string>{c.says});
          EXPECT_EQ(c.window->ActiveControl(), c.first);
          EXPECT_TRUE(c.first->Focused());
          EXPECT_FALSE(c.first->Checked());
        });
  }
}

// Enter on a line of the controller's list of permission replies does what a double-click does: the line, made the
// matching write command, goes to the edit below.
TEST_P(Keyboard, EnterOnAPermissionReplyTakesItIntoTheEdit) {
  console::TForm3* ltr = console::Form3;
  WhileModal(
      ltr, [&] { ltr->ShowModal(); },
      [&] {
        for (forms::TWinControl* p = ltr->lbRazresheniya->Parent(); p; p = p->Parent())
          if (auto* page = dynamic_cast<skin::TsTabSheet*>(p)) ltr->sPageControl1->SetActivePage(page);
        ltr->lbRazresheniya->Items()->Add(u"$LTRu1234");
        ltr->lbRazresheniya->SetItemIndex(0);
        ltr->lbRazresheniya->SetFocus();
        Settle();
        Key("Return");
        Settle();
        EXPECT_EQ(rtl::StringToUtf8(ltr->edRazreshenie->Text()), "!LTRU1234");
        ltr->Close();
      });
}

// Tab over the controller's pages of wells as they lie. The wells page: down the left column of choices, then the
// system and the levels in the middle, then the telephones on the right. The six-wells page: the top row (the wells,
// then both sensors), the telephone numbers and the levels down the left, then the inputs and the two boxes below
// them down the right.
TEST_P(Keyboard, TabFollowsTheControllerPagesOfWellsAsTheyLie) {
  console::TForm3* ltr = console::Form3;
  const struct {
    skin::TsTabSheet* page;
    forms::TWinControl *from, *to;
  } steps[] = {{ltr->tsSkvazhiny, ltr->rgDatchik->GetButtons(0), ltr->rgSistema->GetButtons(0)},
               {ltr->tsSkvazhiny, ltr->meUrovni[4], ltr->cbSmsSkv[0]},
               {ltr->tsShest, ltr->cbSkv6[5], ltr->meDatchik6[0]},
               {ltr->tsShest, ltr->cbAktiv6[1], ltr->meTel6[0]},
               {ltr->tsShest, ltr->meTel6[4], ltr->edNizh6[0]},
               {ltr->tsShest, ltr->edAvarVerh6, ltr->cbVhody6[0]},
               {ltr->tsShest, ltr->cbVhody6[6], ltr->cbRotaciya6},
               {ltr->tsShest, ltr->cbRotaciya6, ltr->cbSms6}};
  WhileModal(
      ltr, [&] { ltr->ShowModal(); },
      [&] {
        for (skin::TsRadioGroup* g : {ltr->rgDatchik, ltr->rgSistema}) g->SetItemIndex(0);
        for (const auto& s : steps) {
          ltr->sPageControl1->SetActivePage(s.page);
          s.from->SetFocus();
          Settle();
          Key("Tab");
          Settle();
          EXPECT_EQ(ltr->ActiveControl(), s.to)
              << "Tab from " << rtl::StringToUtf8(s.from->Caption()) << " on " << rtl::StringToUtf8(s.page->Caption());
        }
        ltr->Close();
      });
}

INSTANTIATE_TEST_SUITE_P(Looks, Keyboard, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
