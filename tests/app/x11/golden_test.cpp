// What a person sees of the console, read back from an X server: every window and the states the mouse and keys
// give the controls, in the skin "Opus" and in the standard look, each compared with a reviewed picture.
//
// The program runs on its own Xvfb (started here, so that the pointer this test moves and the windows it reads
// back share the screen with no other test), on the virtual clock from a fixed morning; input goes through the X
// server with xdotool. Pictures live in tests/app/golden/<look>/<scenario>.png;
//   LTR_UPDATE_GOLDEN=1 <build>/tests/app/app_x11_golden_test
// writes them instead of comparing (regenerate on purpose, then look at every picture before committing it);
// LTR_GOLDEN_ONLY=<parts of names, separated by commas> runs only the scenarios whose names contain one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/Kontroller.h"
#include "console/Peremennie.h"
#include "console/Razbor.h"
#include "console/RedFTP.h"
#include "console/RedaktorSMS.h"
#include "console/Unit1.h"
#include "console/Unit10.h"
#include "console/Upravlenie_Spiskom.h"
#include "console/ltr40.h"
#include "devices/CIRN16.h"
#include "devices/Dilok7t.h"
#include "devices/Dilok7t2.h"
#include "devices/GELTA.h"
#include "devices/Soobshcheniya.h"
#include "devices/Ustavri_VL.h"
#include "platform/display/display.h"
#include "platform/rtl/strings.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "skin/paint/acPNG.h"
#include "tests/app/x11/support/desktop.h"

namespace {

namespace fs = std::filesystem;
using console::Form1;

// A picture matches when no more than kDifferingShare of its pixels differ by more than kChannelTolerance in any
// channel (font rasterisation and blending may round differently on another machine).
constexpr int kChannelTolerance = 8;
constexpr double kDifferingShare = 0.002;
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int kAnimationMs = 600;   // platform time let pass before a shot: the skin's fades and showing animations end
constexpr int kGiveUpSeconds = 10;  // of real time, for a scenario whose window, box or state never comes up

using xtest::At;
using xtest::Centre;
using xtest::Click;
using xtest::Key;
using xtest::MoveTo;
using xtest::Pass;
using xtest::Picture;
using xtest::Screen;
using xtest::Settle;
using xtest::WindowArea;
using xtest::Xdo;

const auto* const kPrivateX =
    ::testing::AddGlobalTestEnvironment(new xtest::PrivateServer(kScreenWidth, kScreenHeight, false));

// ---- What to crop ---------------------------------------------------------------------------------------------------

win::RECT WindowArea(forms::TWinControl* f) { return WindowArea(f->Handle()); }
// A control and `margin` pixels around it, on the screen.
win::RECT Around(forms::TControl* c, int margin) {
  const win::POINT p = At(c, 0, 0);
  return {p.x - margin, p.y - margin, p.x + c->Width() + margin, p.y + c->Height() + margin};
}
// The area from a point of the screen, `w` wide and `h` high, `back` pixels up and left of it.
win::RECT From(win::POINT p, int w, int h, int back = 16) {
  return {p.x - back, p.y - back, p.x - back + w, p.y - back + h};
}

// The right end of a window's caption, where its caption buttons are.
win::RECT CaptionButtons(forms::TWinControl* f) {
  const win::RECT r = WindowArea(f);
  return {r.right - 120, r.top, r.right, r.top + 36};
}

// ---- Pictures -------------------------------------------------------------------------------------------------------

// A PNG read by the skin library's own reader, as 32-bit rows.
std::optional<Picture> Read(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  auto* bmp = new forms::TBitmap;
  Picture p;
  try {
    skin::LoadBitmapFromPngFile(bmp, rtl::Utf8ToString(path.string()));
    p.width = bmp->Width();
    p.height = bmp->Height();
    for (int y = 0; y < p.height; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(bmp->ScanLine(y));
      p.bgra.insert(p.bgra.end(), row, row + static_cast<std::size_t>(p.width) * 4);
    }
  } catch (...) {
    p = {};
  }
  delete bmp;
  return p;
}

bool Updating() {
  const char* u = std::getenv("LTR_UPDATE_GOLDEN");
  return u && *u == '1';
}
fs::path GoldenPath(const std::string& look, const std::string& name) {
  return fs::path(LTR_TEST_DIR).parent_path() / "golden" / look / (name + ".png");
}

::testing::AssertionResult MatchesGolden(const Picture& actual, const fs::path& golden, const std::string& look,
                                         const std::string& name) {
  if (actual.bgra.empty()) return ::testing::AssertionFailure() << "nothing of " << name << " is on the screen";
  if (Updating())
    return actual.Write(golden.string()) ? ::testing::AssertionSuccess()
                                         : ::testing::AssertionFailure() << "cannot write " << golden;
  const std::optional<Picture> want = Read(golden);
  if (!want || want->bgra.empty()) return ::testing::AssertionFailure() << "cannot read " << golden;
  const fs::path out = fs::path(LTR_BINARY_DIR) / "golden-failures" / look;
  int differing = 0;
  Picture diff = actual;
  const bool sameSize = want->width == actual.width && want->height == actual.height;
  if (sameSize)
    for (std::size_t i = 0; i < actual.bgra.size(); i += 4) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(actual.bgra[i + c] - want->bgra[i + c]));
      const bool off = worst > kChannelTolerance;
      differing += off;
      // The difference picture: differing pixels red over a faded copy of the actual one.
      for (int c = 0; c < 3; ++c)
        diff.bgra[i + c] = off ? (c == 2 ? 255 : 0) : static_cast<std::uint8_t>(192 + actual.bgra[i + c] / 4);
    }
  const double share = sameSize ? static_cast<double>(differing) / (actual.width * actual.height) : 1.0;
  if (sameSize && share <= kDifferingShare) return ::testing::AssertionSuccess();
  actual.Write((out / (name + ".actual.png")).string());
  if (sameSize) diff.Write((out / (name + ".diff.png")).string());
  auto failure = ::testing::AssertionFailure() << name << " (" << look << ") differs from " << golden << ": ";
  if (!sameSize)
    failure << "size " << actual.width << "x" << actual.height << ", golden " << want->width << "x" << want->height;
  else
    failure << differing << " pixels (" << share * 100 << "%) differ by more than " << kChannelTolerance;
  return failure << "; see " << out / (name + ".actual.png");
}

// ---- The program, its data and its look ---------------------------------------------------------------------------

// A status message: the controller's line, then a whole line of each field device, so that every tile shows a
// state a reference picture can be read by (a Дилок 7Т with its motor running, currents, voltages and counters;
// a Дилок ВЛ1, a ЦИРН16, a ГЕЛТА and a Дилок 7Т2 at address 1F, as the README's lines give them).
const char16_t* const kStatus =
    u"$LTRT00101500\r\n0001 N012301180120380381379045612340042010501 0\r\n1002 11006720160800NS\r\n"
    u"3003 2010101010101010101010101010102\r\n"
    u"5005 N012.34M-12.34o123456E000000e000000m0001.5N-001.0X0000000012102011203000\r\n"
    u"61F 000001B0099009A00980ED80EE20ECE00E600370064E2400001C9200043010101010000000001000000000F003C00030005000A000A"
    u"01000005000A0000001E\r\n";

class Console {
 public:
  void Start() {
    console_.Start(xtest::Look::Standard);
    Fill();
  }
  void Stop() { console_.Stop(); }

  // The look for the next scenarios: "opus" loads the skin as the main window's manager does, "standard" has none.
  void Look(const std::string& look) {
    console_.SetLook(look == "standard" ? xtest::Look::Standard : xtest::Look::Opus);
  }
  bool Skinned() const { return console_.Skinned(); }

 private:
  // Tiles of every device kind with values, three logs with lines.
  void Fill() {
    Form1->sComboBox1->SetItemIndex(0);
    Form1->sMaskEdit1->SetText(u"9161234567");
    console::SozdatLTR(u"89161234567");  // what "Пуск" does before it dials
    console::razobratTekstSoobshcheniya(kStatus);
    console::razobratTekstSoobshcheniya(u"101502LTR20\r\n1015030004\r\n");
    console::zapisat_parametr(1, 1, u"Авария", 1);
    console::zapisat_parametr(1, 2, u"снята", 2);
    console::zapisat_parametr(1, 3, u"10:15:03", 3);
    console::zapisat_parametr(1, 4, u"есть", 4);
    for (int i = 1; i <= 40; ++i) {
      Form1->Zhurnal(console::Log::Sobytiya,
                     u"Событие " + rtl::IntToStr(i) + u": опрос устройства 00" + rtl::IntToStr(i % 7));
      Form1->Zhurnal(console::Log::Obmen, u"> $LTRT001015" + rtl::IntToStr(i) + u"  < 0001 N0123");
      if (i % 4 == 0) Form1->Zhurnal(console::Log::Ftp, u"FTP: передан файл log" + rtl::IntToStr(i) + u".txt");
    }
    Form1->sScrollBox1->Invalidate();
    Settle();
  }

  xtest::Console console_;
};
Console* gConsole = nullptr;

// ---- Scenarios ------------------------------------------------------------------------------------------------------

// A scenario opens something as the operator does (open may run a modal loop: the window, the box or the menu
// it opens), then, while that is open, shoot puts it into the state to see and answers the area to compare; close
// puts away what open brought up (from inside that loop, so it only asks the loop to end).
struct Scenario {
  std::string name;
  std::function<bool()> ready;  // when to shoot, inside whatever loop open runs; none: once open has returned
  std::function<void()> open;
  std::function<win::RECT()> shoot;
  std::function<void()> close;
};

// Closes the active window as its close box would (a modal form answers mrCancel, a box its cancel answer).
void CloseActive() { win::PostMessageW(win::GetActiveWindow(), win::WM_CLOSE, 0, 0); }
void Nothing() {}

bool gOpened = false;      // open has returned
int gTopLevelsBefore = 0;  // visible top-level windows before the scenario opened anything
int VisibleTopLevels();
// Ready once open has brought up a window, a box, a menu or a list.
bool NewWindow() { return VisibleTopLevels() > gTopLevelsBefore; }
// Ready once a control or a tracking loop holds the mouse (a button kept down).
bool Held() { return win::GetCapture() != nullptr; }
// Lets go of the mouse away from the console, without handling what follows here: a tracking loop running around
// the shot takes the input itself.
void LetGo() { Xdo({"mousemove", "5", "1070", "mouseup", "1"}); }

// The device whose tile was double-clicked: its window opens modally, as a double click on the tile opens it.
std::function<void()> OpenDevice(int index) {
  return [index] {
    console::vybrannoe_ustroistvo = index;
    Form1->upravlenie();
  };
}
// A window of a modal form showing one of its pages.
std::function<win::RECT()> Page(forms::TForm* form, forms::TPageControl* pages, int index) {
  return [form, pages, index] {
    EXPECT_TRUE(form->Visible()) << rtl::StringToUtf8(form->Caption()) << " did not open";
    if (pages) pages->SetActivePageIndex(index);
    Settle();
    return WindowArea(form);
  };
}
std::function<win::RECT()> Whole(forms::TForm* form) { return Page(form, nullptr, 0); }

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> s;
  auto* main = Form1;
  s.push_back({"main_window", nullptr, Nothing, [main] { return WindowArea(main); }, Nothing});

  // The windows, each opened from the console as the operator opens it.
  auto* ltr = console::Form3;
  for (int i = 0; i < ltr->sPageControl1->PageCount(); ++i)
    s.push_back({"controller_page" + std::to_string(i), NewWindow, OpenDevice(0), Page(ltr, ltr->sPageControl1, i),
                 CloseActive});
  s.push_back({"dilok7t", NewWindow, OpenDevice(1), Whole(devices::Form5), CloseActive});
  s.push_back({"dilok_vl1", NewWindow, OpenDevice(2), Whole(devices::Form8), CloseActive});
  s.push_back({"cirn16", NewWindow, OpenDevice(3), Whole(devices::F_CIRN16), CloseActive});
  auto* gelta = devices::Form4;
  for (int i = 0; i < (gelta->stranitsy ? gelta->stranitsy->PageCount() : 1); ++i)
    s.push_back(
        {"gelta_page" + std::to_string(i), NewWindow, OpenDevice(4), Page(gelta, gelta->stranitsy, i), CloseActive});
  auto* dk72 = devices::Form9;
  for (int i = 0; i < dk72->sPageControl1->PageCount(); ++i)
    s.push_back({"dilok7t2_page" + std::to_string(i), NewWindow, OpenDevice(5), Page(dk72, dk72->sPageControl1, i),
                 CloseActive});
  s.push_back({"ftp", NewWindow, [main] { main->sButton3->Click(); }, Whole(console::Form6), CloseActive});
  s.push_back({"text_dialog", NewWindow, [main] { main->sButton5->Click(); }, Whole(console::Form10), CloseActive});
  s.push_back({"file_editor", NewWindow, [] { console::Form7->Show(); }, Whole(console::Form7),
               [] { console::Form7->Hide(); }});

  // Boxes: the FTP settings' warning about a missing address, and a unit command's confirmation.
  s.push_back({"warning_box", NewWindow,
               [] {
                 console::Form6->sEdit1->SetText(u"");
                 console::Form6->sButton1Click(nullptr);
               },
               [] { return WindowArea(win::GetActiveWindow()); }, CloseActive});
  s.push_back({"confirmation_box", NewWindow,
               [] { devices::zaprosit_podtverzhdenie(u"Вы действительно хотите передать команду \"Пуск\" ?"); },
               [] { return WindowArea(win::GetActiveWindow()); }, CloseActive});

  // Menus, a drop-down list and a hint, opened with the mouse and keys.
  s.push_back({"system_menu", NewWindow, [] { Key("alt+space"); },
               [main] { return From(At(main, 0, 0), 320, 300, 40); }, [] { win::EndMenu(); }});
  s.push_back({"caption_popup_menu", NewWindow, [main] { Click(At(main, 600, -12), 3); },
               [main] { return From(At(main, 600, -12), 320, 300); }, [] { win::EndMenu(); }});
  s.push_back({"combo_list", NewWindow, [main] { Click(At(main->sComboBox1, main->sComboBox1->Width() - 6, 6)); },
               [main] { return From(At(main->sComboBox1, 0, 0), 240, 200, 8); }, [] { Key("Escape"); }});
  s.push_back({"hint", nullptr,
               [main] {
                 MoveTo(Centre(main->SpinEdit1));
                 Pass(1000);
               },
               [main] { return From(Centre(main->SpinEdit1), 200, 110, 30); },
               [] {
                 MoveTo({5, 1070});
               }});

  // States of controls the mouse and keys produce, cropped to the control and its surroundings.
  auto* button = main->sButton4;  // "Отбой": nothing happens without a link
  s.push_back({"button_hover", nullptr,
               [button] {
                 MoveTo(Centre(button));
                 Pass(400);
               },
               [button] { return Around(button, 6); },
               [] {
                 MoveTo({5, 1070});
               }});
  s.push_back({"button_pressed", nullptr,
               [button] {
                 MoveTo(Centre(button));
                 Xdo({"mousedown", "1"});
                 Pass(400);
               },
               [button] { return Around(button, 6); },
               [] {
                 MoveTo({5, 1070});
                 Xdo({"mouseup", "1"});
                 Settle();
               }});
  auto* ftp = console::Form6;
  const auto closeBox = [ftp] {
    win::RECT r = WindowArea(ftp);
    return win::POINT{r.right - 14, r.top + 14};
  };
  s.push_back({"caption_button_hover", nullptr,
               [ftp, closeBox] {
                 ftp->Show();
                 Settle();
                 MoveTo(closeBox());
                 Pass(400);
               },
               [ftp] { return CaptionButtons(ftp); },
               [ftp] {
                 MoveTo({5, 1070});
                 ftp->Hide();
               }});
  s.push_back({"caption_button_pressed", [] { return Held() || gOpened; },
               [ftp, closeBox] {
                 ftp->Show();
                 Settle();
                 MoveTo(closeBox());
                 Xdo({"mousedown", "1"});
                 Settle();  // the standard look's tracking loop runs here until the button is let go
               },
               [ftp] { return CaptionButtons(ftp); },
               [ftp] {
                 LetGo();
                 ftp->Hide();
               }});
  auto* check = main->sCheckBox1;
  s.push_back({"check_box_checked", nullptr,
               [check] {
                 Click(Centre(check));
                 MoveTo({5, 1070});
               },
               [check] { return Around(check, 6); }, [check] { check->SetChecked(false); }});
  s.push_back({"check_box_grayed", nullptr, [check] { check->SetState(forms::TCheckBoxState::cbGrayed); },
               [check] { return Around(check, 6); }, [check] { check->SetChecked(false); }});
  auto* edit = main->sMaskEdit1;
  s.push_back({"edit_focused", nullptr,
               [edit] {
                 Click(At(edit, 4, edit->Height() / 2));
                 MoveTo({5, 1070});
               },
               [edit] { return Around(edit, 6); }, [main] { main->sButton4->SetFocus(); }});
  auto* memo = main->sMemo1;
  const auto thumb = [memo] { return At(memo, memo->ClientWidth() + 8, 17 + 6); };
  s.push_back({"scroll_thumb_dragged",
               [memo] {
                 // The pointer reaches its place before the tracking loop has taken the move: wait for the text
                 // to follow the thumb.
                 return Held() && memo->Perform(forms::EM_GETFIRSTVISIBLELINE, 0, 0) > 0;
               },
               [memo, thumb] {
                 memo->Perform(win::WM_VSCROLL, win::SB_TOP, 0);  // the thumb right under the up arrow
                 Settle();
                 MoveTo(thumb());
                 // Pressed and moved at once: the scroll bar's tracking loop takes the move itself.
                 Xdo({"mousedown", "1", "mousemove", std::to_string(thumb().x), std::to_string(thumb().y + 40)});
                 Settle();
               },
               [memo] { return Around(memo, 4); }, LetGo});
  s.push_back({"form_restored", nullptr, [main] { main->SetWindowState(forms::TWindowState::wsNormal); },
               [main] { return WindowArea(main); },
               [main] { main->SetWindowState(forms::TWindowState::wsMaximized); }});
  s.push_back({"form_maximised_by_double_click", nullptr,
               [main] {
                 main->SetWindowState(forms::TWindowState::wsNormal);
                 Settle();
                 MoveTo(At(main, main->ClientWidth() / 2, -10));
                 Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
                 Settle();
               },
               [main] { return WindowArea(main); },
               [main] {
                 MoveTo({5, 1070});
                 main->SetWindowState(forms::TWindowState::wsMaximized);
               }});
  return s;
}

// ---- The runner -----------------------------------------------------------------------------------------------------

class Golden : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    gConsole = new Console;
    gConsole->Start();
  }
  static void TearDownTestSuite() {
    gConsole->Stop();
    delete gConsole;
    gConsole = nullptr;
  }
};

// Whether LTR_GOLDEN_ONLY, when set, names the scenario (by a part of its name, several separated by commas).
bool Chosen(const std::string& name) {
  const char* only = std::getenv("LTR_GOLDEN_ONLY");
  if (!only) return true;
  std::string parts = only;
  for (std::size_t at = 0; at <= parts.size();) {
    const std::size_t end = std::min(parts.find(',', at), parts.size());
    if (end > at && name.find(parts.substr(at, end - at)) != std::string::npos) return true;
    at = end + 1;
  }
  return false;
}

int VisibleTopLevels() {
  int n = 0;
  win::EnumWindows(
      [](win::HWND w, win::LPARAM p) {
        if (win::IsWindowVisible(w)) ++*reinterpret_cast<int*>(p);
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&n));
  return n;
}

// Every scenario in one look: opened, shot from inside whatever loop it runs, compared, closed. A thread keeps
// posting "shoot now" while the scenario runs, so that the shot is taken inside a modal loop too, once what open
// brings up is on the screen (a message posted only once would be taken before the input that opens a menu).
void RunScenarios(const std::string& look) {
  gConsole->Look(look);
  if (look == "opus") {
    ASSERT_TRUE(gConsole->Skinned()) << "the skin Opus was not loaded";
  }
  std::vector<std::string> missing;
  for (const Scenario& sc : Scenarios()) {
    if (!Chosen(sc.name)) continue;
    SCOPED_TRACE(sc.name);
    bool shot = false;
    gOpened = false;
    std::atomic<bool> stop{false};
    gTopLevelsBefore = VisibleTopLevels();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
    const win::HWND helper = forms::AllocateHWnd([&](forms::TMessage& m) {
      if (m.Msg != win::WM_USER || shot) return;
      const bool ready = sc.ready ? sc.ready() : gOpened;
      if (!ready && std::chrono::steady_clock::now() < giveUp) return;
      shot = true;
      stop = true;
      if (!ready) {  // put away whatever did come up, so that the next scenarios still run
        ADD_FAILURE() << sc.name << " never came up";
        sc.close();
        win::EndMenu();
        return;
      }
      Pass(kAnimationMs);
      const win::RECT area = sc.shoot();
      Settle();
      const Picture actual = Screen(area);
      const fs::path golden = GoldenPath(look, sc.name);
      if (!Updating() && !fs::exists(golden))
        missing.push_back(sc.name);
      else
        EXPECT_TRUE(MatchesGolden(actual, golden, look, sc.name));
      sc.close();
    });
    std::thread poster([&] {
      while (!stop) {
        win::PostMessageW(helper, win::WM_USER, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    sc.open();
    gOpened = true;
    while (!shot) Settle();
    stop = true;
    poster.join();
    Settle();
    forms::DeallocateHWnd(helper);
  }
  if (!missing.empty()) {
    std::string names;
    for (auto& n : missing) names += " " + n;
    GTEST_SKIP() << "no golden picture yet (" << look << "):" << names
                 << "; write them with LTR_UPDATE_GOLDEN=1 and review them";
  }
}

TEST_P(Golden, EveryWindowAndStateMatchesItsPicture) { RunScenarios(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Looks, Golden, ::testing::Values("standard", "opus"));

}  // namespace
