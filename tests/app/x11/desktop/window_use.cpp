// What a user meets using the console's windows with the mouse and the keys: a window cannot be dragged smaller
// than its controls need; Esc leaves a device window as it leaves any dialog; Tab through a long list of settings
// keeps the field it reaches in view; an input error leaves the focus in its field; a password typed is not shown.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/Kontroller.h"
#include "console/Ob_Fr.h"
#include "console/RedFTP.h"
#include "console/RedaktorSMS.h"
#include "console/Unit10.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
#include "devices/GELTA.h"
#include "devices/Ustavri_VL.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

std::string Size(const win::RECT& r) {
  return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// A window's corner dragged far up and to the left, then down and to the right: it stops at the size it opened with
// (its controls stand where they fill that size, and a smaller window would hide buttons the operator needs), and
// grows again as the user wants. A smaller size the window manager gives is refused too, and the screen shows the
// whole window again. So for the controller window, each device window whose controls stand in place and the two
// dialogs with a text to edit.
TEST_P(Desktop, AWindowIsNotDraggedSmallerThanItsDesignSize) {
  forms::TCustomForm* const windows[] = {console::Form3,    devices::Form4, devices::Form5, devices::Form8,
                                         devices::F_CIRN16, console::Form7, console::Form10};
  for (forms::TCustomForm* f : windows) {
    SCOPED_TRACE(rtl::StringToUtf8(f->Caption()));
    WhileModal(
        f, [&] { f->ShowModal(); },
        [&] {
          const win::HWND h = f->Handle();
          const win::RECT opened = WindowArea(h);
          Drag({opened.right - 3, opened.bottom - 3}, {opened.left + 40, opened.top + 40});
          EXPECT_TRUE(SettleUntil([&] { return Size(WindowArea(h)) == Size(opened); }))
              << Size(WindowArea(h)) << ", opened " << Size(opened);
          EXPECT_EQ(f->Width(), opened.right - opened.left);
          EXPECT_EQ(f->Height(), opened.bottom - opened.top);
          // Nor by the window manager (as a keyboard resize or a tiling command asks it).
          const unsigned long x = peer.WindowOf(h);
          ASSERT_NE(x, 0u);
          Xdo({"windowsize", std::to_string(x), "200", "100"});
          Pass(100);
          EXPECT_TRUE(SettleUntil([&] {
            return Size(WindowArea(h)) == Size(opened) && Size(peer.ScreenRect(x)) == Size(opened);
          })) << Size(WindowArea(h))
              << ", shown " << Size(peer.ScreenRect(x)) << ", opened " << Size(opened);
          // and the screen shows all of it again, not the part the manager's smaller size kept with black beyond
          int differ = -1;
          EXPECT_TRUE(SettleUntil([&] { return (differ = DifferingFromImage(h)) == 0; }, 100))
              << differ << " pixels of the screen differ from the window's picture";
          Pass(1000);  // not a double-click on the border
          Drag({opened.right - 3, opened.bottom - 3}, {opened.right + 37, opened.bottom + 17});
          EXPECT_TRUE(SettleUntil([&] {
            const win::RECT now = WindowArea(h);
            return now.right - now.left == opened.right - opened.left + 40 &&
                   now.bottom - now.top == opened.bottom - opened.top + 20;
          })) << Size(WindowArea(h))
              << ", opened " << Size(opened);
        });
  }
}

// A dialog with a text to edit, made larger (maximised), gives the room to the text: its box keeps its margins to
// every edge of the window, and the buttons below it stay at the window's bottom right corner.
TEST_P(Desktop, ADialogWithATextGivesItTheRoomItIsGiven) {
  const struct {
    forms::TCustomForm* window;
    forms::TControl* text;
    std::vector<forms::TControl*> belowRight;  // the buttons below the text
  } cases[] = {
      {console::Form7, console::Form7->sRichEdit1, {}},
      {console::Form10, console::Form10->sMemo1, {console::Form10->sButton1, console::Form10->sButton2}},
  };
  // How far the control's right and bottom edges lie from the client area's.
  const auto margins = [](forms::TCustomForm* f, forms::TControl* c) {
    return std::to_string(f->ClientWidth() - c->Left() - c->Width()) + "," +
           std::to_string(f->ClientHeight() - c->Top() - c->Height());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.window->Caption()));
    WhileModal(
        c.window, [&] { c.window->ShowModal(); },
        [&] {
          const win::HWND h = c.window->Handle();
          const int width = c.text->Width(), height = c.text->Height();
          std::vector<std::string> before;
          for (forms::TControl* b : c.belowRight) before.push_back(margins(c.window, b));
          const std::string textBefore = margins(c.window, c.text);
          win::ShowWindow(h, win::SW_MAXIMIZE);
          ASSERT_TRUE(SettleUntil([&] { return win::IsZoomed(h); }));
          Pass(500);
          EXPECT_EQ(margins(c.window, c.text), textBefore);
          EXPECT_GT(c.text->Width(), width);
          EXPECT_GT(c.text->Height(), height);
          for (std::size_t i = 0; i < c.belowRight.size(); ++i)
            EXPECT_EQ(margins(c.window, c.belowRight[i]), before[i]) << rtl::StringToUtf8(c.belowRight[i]->Caption());
          win::ShowWindow(h, win::SW_RESTORE);
        });
  }
}

// Where a control lies on the screen: its bounds in its parent's client area.
win::RECT Area(forms::TControl* c) {
  const forms::TPoint p = c->Parent()->ClientToScreen({c->Left(), c->Top()});
  return {p.x, p.y, p.x + c->Width(), p.y + c->Height()};
}
bool Inside(const win::RECT& inner, const win::RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
bool Overlap(const win::RECT& a, const win::RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The main window, restored, made as small as a user can (its corner dragged up and to the left, or the window
// manager asked for 300 x 200, also after the logs were dragged taller by their splitter): it stops where the top
// strip's rows hold every control whole, the tile box still shows a tile's caption, and the logs (their height kept)
// and the status bar lie below, covering nothing.
TEST_P(Desktop, TheMainWindowIsNotMadeSmallerThanItsStripAndLogsNeed) {
  using console::Form1;
  console::SozdatLTR(u"89161234567");  // a tile to see in the box
  Form1->PerestroitPlitki();
  const win::HWND h = Form1->Handle();
  const unsigned long x = peer.WindowOf(h);
  ASSERT_NE(x, 0u);
  const struct {
    const char* way;
    std::function<void(const win::RECT&)> shrink;
    int logsTaller = 0;  // the splitter dragged up by this much first
  } ways[] = {
      {"dragged",
       [](const win::RECT& r) {
         Drag({r.right - 3, r.bottom - 3}, {r.left + 300, r.top + 200});
       }},
      {"sized by the manager",
       [x](const win::RECT&) {
         Xdo({"windowsize", std::to_string(x), "300", "200"});
       }},
      {"sized by the manager, the logs taller",
       [x](const win::RECT&) {
         Xdo({"windowsize", std::to_string(x), "300", "200"});
       },
       Scaled(120)},
  };
  const int designLogs = Form1->sPanel2->Height();
  std::string least;
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    win::ShowWindow(h, win::SW_RESTORE);
    ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(h); }));
    Form1->SetBounds(Scaled(40), Scaled(40), Scaled(900), Scaled(620));
    ASSERT_TRUE(SettleUntil([&] { return WindowArea(h).right == Scaled(940); }));
    const win::RECT placed = WindowArea(h);
    if (w.logsTaller) {
      const win::RECT bar = Area(Form1->Splitter1);
      const int middle = (bar.left + bar.right) / 2, from = (bar.top + bar.bottom) / 2;
      Drag({middle, from}, {middle, from - w.logsTaller});
      ASSERT_TRUE(SettleUntil([&] { return Area(Form1->Splitter1).top < bar.top; })) << "the splitter did not move";
      Pass(1000);  // not a double-click on the window's border
    }
    const int logsHeight = Form1->sPanel2->Height();
    Pass(1000);  // not a double-click on the border
    w.shrink(placed);
    Pass(100);
    EXPECT_TRUE(SettleUntil([&] {
      const win::RECT now = WindowArea(h);
      return Size(now) != Size(placed) && Size(peer.ScreenRect(x)) == Size(now);
    })) << Size(WindowArea(h))
        << ", shown " << Size(peer.ScreenRect(x)) << ", placed " << Size(placed);
    const win::RECT now = WindowArea(h);
    EXPECT_GT(now.right - now.left, 300);
    EXPECT_GT(now.bottom - now.top, 200);
    if (least.empty()) least = Size(now);
    if (!w.logsTaller) {
      EXPECT_EQ(Size(now), least) << "the other way stopped elsewhere";
    }

    const win::RECT strip = Area(Form1->sPanel1), logs = Area(Form1->sPanel2);
    const win::RECT below[] = {Area(Form1->Splitter1), logs, Area(Form1->sStatusBar1)};
    const forms::TPoint client = Form1->ClientToScreen({0, 0});
    const win::RECT inClient = {client.x, client.y, client.x + Form1->ClientWidth(), client.y + Form1->ClientHeight()};
    for (int i = 0; i < Form1->sPanel1->ControlCount(); ++i) {
      forms::TControl* c = Form1->sPanel1->Controls(i);
      if (!c->Visible() || c == Form1->sLabel3) continue;  // its text empty until a link is set up
      const std::string name = "control " + std::to_string(i) + " \"" + rtl::StringToUtf8(c->Caption()) + "\" at " +
                               TextOf(Area(c)) + ", the strip at " + TextOf(strip);
      EXPECT_TRUE(Inside(Area(c), strip) && Inside(Area(c), inClient)) << name << " is cut";
      for (const win::RECT& b : below) EXPECT_FALSE(Overlap(Area(c), b)) << name << " is covered at " << TextOf(b);
    }
    EXPECT_EQ(logs.bottom - logs.top, logsHeight) << "the logs gave way";
    ASSERT_FALSE(Form1->plitki.empty());
    const forms::TPoint box = Form1->sScrollBox1->ClientToScreen({0, 0});
    const win::RECT boxClient = {box.x, box.y, box.x + Form1->sScrollBox1->ClientWidth(),
                                 box.y + Form1->sScrollBox1->ClientHeight()};
    EXPECT_GE(boxClient.bottom, Area(Form1->plitki[0]->sPanel1).bottom) << "the box hides the tiles' captions";
  }
  Form1->sPanel2->SetHeight(designLogs);
}

// The main window laid out for twice the density while it runs (as the skin's scaling does), on a work area lower
// than its least size there: made as small as it goes, its strip still holds every control whole across, and the
// window goes down to the work area's height, as a window fitted to a smaller work area does.
TEST_P(Desktop, TheMainWindowLaidOutDenserStillFitsALowWorkArea) {
  using console::Form1;
  const win::HWND h = Form1->Handle();
  const unsigned long panel = peer.OpenPanel(win::GetSystemMetrics(win::SM_CYSCREEN) - Scaled(700));
  ASSERT_TRUE(SettleUntil([] { return ProgramWorkArea().bottom - ProgramWorkArea().top == Scaled(700); }))
      << TextOf(ProgramWorkArea());
  win::ShowWindow(h, win::SW_RESTORE);
  ASSERT_TRUE(SettleUntil([&] { return !win::IsZoomed(h); }));
  Form1->SetBounds(Scaled(40), Scaled(40), Scaled(600), Scaled(500));
  ASSERT_TRUE(SettleUntil([&] { return WindowArea(h).right == Scaled(640); }));
  const int ppi = Form1->CurrentPPI();
  Form1->sSkinManager1->UpdateScale(Form1, ppi, ppi * 2);
  ASSERT_EQ(Form1->CurrentPPI(), ppi * 2);
  Pass(1000);
  // The window has grown past the panel, over its lower corner: the window manager is asked.
  Xdo({"windowsize", std::to_string(peer.WindowOf(h)), "300", "200"});
  Pass(100);
  EXPECT_TRUE(SettleUntil([&] { return WindowArea(h).bottom - WindowArea(h).top <= Scaled(700); }))
      << "the window stops at " << Size(WindowArea(h)) << " on a work area " << Scaled(700) << " high";
  const win::RECT strip = Area(Form1->sPanel1);
  for (int i = 0; i < Form1->sPanel1->ControlCount(); ++i) {
    forms::TControl* c = Form1->sPanel1->Controls(i);
    if (c == Form1->sLabel3) continue;
    EXPECT_TRUE(Area(c).left >= strip.left && Area(c).right <= strip.right)
        << "control " << i << " \"" << rtl::StringToUtf8(c->Caption()) << "\" at " << TextOf(Area(c))
        << " is cut, the strip at " << TextOf(strip);
  }
  peer.Close(panel);
}

// Esc in a device window presses its "Выход", as it presses the Cancel button of a dialog: the window closes,
// whichever of its fields has the focus.
TEST_P(Desktop, EscLeavesEachDeviceWindowAsItLeavesADialog) {
  const struct {
    forms::TCustomForm* window;
    forms::TWinControl* field;  // where the user was typing
  } cases[] = {
      {devices::Form4, devices::Form4->predely[0]},
      {devices::Form5, devices::Form5->edits[5]},
      {devices::Form8, devices::Form8->kanaly[1].maks},
      {devices::F_CIRN16, nullptr},  // its first list, closed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.window->Caption()));
    WhileModal(
        c.window, [&] { c.window->ShowModal(); },
        [&] {
          if (c.field) Click(At(c.field, 4, c.field->Height() / 2));
          Key("Escape");
          EXPECT_EQ(c.window->ModalResult(), forms::mrCancel);
        });
  }
}

// "Установить" with one field wrong: once the user closes the error's message with Enter, the focus is in that
// field of the device window, where he types the correction.
TEST_P(Desktop, AnInputErrorLeavesTheFocusInItsField) {
  console::SozdatLTR(u"89161234567");  // a controller to write through
  devices::TForm4* gelta = devices::Form4;
  devices::TForm5* dk7 = devices::Form5;
  devices::TForm8* vl = devices::Form8;
  devices::TForm9* dk72 = devices::Form9;
  const struct {
    forms::TCustomForm* window;
    std::function<void()> fill;  // what the user has put in
    forms::TControl* write;
    forms::TWinControl* field;  // the one that is wrong
  } cases[] = {
      {gelta,
       [gelta] {
         gelta->kanal->SetItemIndex(1);
         gelta->tip_datchika->SetItemIndex(2);
         const char16_t* limits[] = {u"+10.0", u"+00.0", u"-5.0", u"+09.5"};
         for (int i = 0; i < 4; ++i) gelta->predely[i]->SetText(limits[i]);
       },
       gelta->bUstanovit, gelta->predely[2]},
      {dk7, [dk7] { dk7->edits[13]->SetText(u"1"); }, dk7->bUstanovit, dk7->edits[13]},
      {vl,
       [vl] {
         vl->kanaly[0].vybor->SetChecked(true);
         vl->kanaly[0].tip->SetItemIndex(1);
         vl->kanaly[0].predel->SetText(u"100");
         vl->kanaly[0].maks->SetText(u"080");
       },
       vl->bUstanovit, vl->kanaly[0].min},
      // A setting low in the list, below the window's edge until the focus scrolls it into view.
      {dk72,
       [dk72] {
         dk72->sPageControl1->SetActivePage(dk72->tabUstavki);
         devices::ustavki_DK72.fill(u"1");
         dk72->pokazat_ustavki();
         dk72->sComboBox2->SetItemIndex(-1);
       },
       dk72->sButton[2], dk72->sComboBox2},
      {dk72,
       [dk72] {
         dk72->sPageControl1->SetActivePage(dk72->tabSchetchiki);
         dk72->sEdit[53]->SetText(u"x");
       },
       dk72->sButton[13], dk72->sEdit[53]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.window->Caption()));
    forms::TCustomForm* box = nullptr;
    const int steps = WhileRunning(
        [&] { c.window->ShowModal(); },
        {{[&] { return c.window->Visible(); },
          [&] {
            c.fill();
            Click(Centre(c.write));
          }},
         {[&] {
            box = forms::Screen->ActiveForm();
            return box && box != c.window && peer.Viewable(peer.WindowOf(box->Handle()));
          },
          [&] { Key("Return"); }},
         // The box closed, the click's handling goes on to the focus: then nothing (the window's activation, the
         // box's going) takes it away again.
         {[&] { return forms::Screen->ActiveForm() == c.window && c.field->Focused(); },
          [&] {
            Pass(200);
            EXPECT_EQ(c.window->ActiveControl(), c.field);
            EXPECT_TRUE(c.field->Focused());
            c.window->SetModalResult(forms::mrCancel);
          }}});
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(c.window->Visible());
  }
  console::ochistit_model();  // the model the program starts with, for the tests after this one
}

// The Дилок 7Т2 calibration buttons come out for the six letters of the key typed with Ctrl held down throughout,
// whichever field has the focus; Ctrl let go and pressed again on the way starts the letters over.
TEST_P(Desktop, TheCalibrationKeyTypedWithCtrlHeldOpensTheCalibrationButtons) {
  devices::TForm9* f = devices::Form9;
  rtl::ScopeExit closed([] { devices::rezhim_yustirovki = false; });
  auto type = [](const std::vector<std::string>& runs) {
    for (const std::string& run : runs) {
      Xdo({"keydown", "ctrl"});
      for (char c : run) Key(std::string(1, c));
      Xdo({"keyup", "ctrl"});
      Settle();
    }
  };
  WhileModal(
      f, [&] { f->ShowModal(); },
      [&] {
        f->sPageControl1->SetActivePage(f->tabYustirovka);
        Click(At(f->sEdit[55], 6, f->sEdit[55]->Height() / 2));
        ASSERT_FALSE(f->sButton[18]->Visible());
        type({"rtb", "nas"});
        EXPECT_FALSE(devices::rezhim_yustirovki) << "Ctrl pressed again started the letters over";
        type({"rtbnas"});
        EXPECT_TRUE(devices::rezhim_yustirovki);
        EXPECT_TRUE(f->sButton[18]->Visible());
        EXPECT_TRUE(f->sPanel4->Visible());
      });
}

// Tab and Shift+Tab through the Дилок 7Т2 settings, longer than the window: each field the focus reaches is
// scrolled into the list's view, where the user sees what he types.
TEST_P(Desktop, TabScrollsTheFieldItReachesIntoView) {
  devices::TForm9* f = devices::Form9;
  WhileModal(
      f, [&] { f->ShowModal(); },
      [&] {
        const forms::TRect tab = f->sPageControl1->TabRect(0);  // "Уставки"
        Click(At(f->sPageControl1, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        forms::TWinControl* box = f->sEdit[1]->Parent();
        int bottom = 0;
        for (int i = 0; i < box->ControlCount(); ++i)
          bottom = std::max(bottom, box->Controls(i)->Top() + box->Controls(i)->Height());
        ASSERT_LT(box->ClientHeight(), bottom) << "the list fits the window: nothing to scroll";
        Click(At(f->sEdit[1], 6, f->sEdit[1]->Height() / 2));
        ASSERT_EQ(f->ActiveControl(), f->sEdit[1]);
        int walked = 0;
        for (const char* key : {"Tab", "shift+Tab"}) {
          for (int i = 0; i < 60; ++i) {
            Key(key);
            forms::TWinControl* now = f->ActiveControl();
            ASSERT_NE(now, nullptr);
            if (now->Parent() != box) break;  // out of the list, to the buttons below it
            ++walked;
            EXPECT_GE(now->Top(), 0) << key << " " << i;
            EXPECT_LE(now->Top() + now->Height(), box->ClientHeight()) << key << " " << i;
          }
        }
        EXPECT_GT(walked, 40);
      });
}

// The FTP account's password is typed unseen: the field shows that something was typed, and the same whatever
// was typed (of one length); "ОК" keeps the password itself.
TEST_P(Desktop, TheFtpPasswordIsTypedUnseen) {
  console::TForm6* f = console::Form6;
  WhileModal(
      f, [&] { f->ShowModal(); },
      [&] {
        auto type = [](skin::TsEdit* edit, const std::string& text) {
          Click(At(edit, 6, edit->Height() / 2));
          Key("ctrl+a");
          Xdo({"type", "--delay", "20", text});
          Settle();
          ASSERT_EQ(rtl::StringToUtf8(edit->Text()), text);
        };
        // What the password field shows with the focus elsewhere (in the device name's field).
        auto shown = [&] {
          Click(At(f->sEdit6, 6, f->sEdit6->Height() / 2));
          Settle();
          return Screen(WindowArea(f->sEdit5->Handle())).bgra;
        };
        type(f->sEdit1, "127.0.0.1");
        type(f->sEdit2, "21");
        type(f->sEdit4, "pump");
        type(f->sEdit6, "PUMP1");
        const auto empty = shown();
        type(f->sEdit5, "secret7");
        const auto secret = shown();
        type(f->sEdit5, "Zq0Wm1X");
        EXPECT_TRUE(shown() == secret) << "the field shows what was typed";
        EXPECT_TRUE(secret != empty) << "the field shows nothing of what was typed";
        Click(Centre(f->sButton1));  // "ОК"
        EXPECT_EQ(f->ModalResult(), forms::mrOk);
      });
  EXPECT_EQ(console::nastroiki_ftp.parol.s, "Zq0Wm1X");
}

}  // namespace
}  // namespace xtest
