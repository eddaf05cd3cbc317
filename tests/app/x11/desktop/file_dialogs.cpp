// The file dialogs as a user meets them: the Дилок 7Т2 window's buttons that load settings from a file and save them
// to one bring up the platform's open and save dialogs, titled in Russian on the server, with Russian labels and
// buttons that show their texts whole, fields in the window colour, and Esc leaves them without a file. A file is
// chosen there with the mouse and the keys, and what the folder then holds is checked byte for byte.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "devices/Dilok7t2.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/edits.h"
#include "platform/forms/lists.h"
#include "platform/forms/menus.h"
#include "platform/rtl/strings.h"
#include "tests/app/x11/support/desktop.h"

namespace xtest {
namespace {

std::string Utf8(const rtl::String& s) { return rtl::StringToUtf8(s); }

// 0xRRGGBB of a colour as the platform gives it (0x00BBGGRR).
std::uint32_t Rgb(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// How wide a text is in the font of a control.
int TextWidth(forms::TControl* c, const rtl::String& text) {
  forms::TBitmap measure;
  measure.Canvas()->Font()->Assign(c->Font());
  return measure.Canvas()->TextWidth(text);
}

TEST_P(Desktop, TheDilok7T2FileDialogsAreRussianAndShowTheirTextsWhole) {
  devices::TForm9* dk72 = devices::Form9;
  const rtl::String stored = devices::otvet_ustavok;
  devices::otvet_ustavok = u"00:1103040000";  // something to save, so that "Сохранить" asks where
  const struct {
    const char* button;
    forms::TControl* speed;
    forms::TOpenDialog* dialog;
    const char* title;
    const char* ok;
  } cases[] = {
      {"Открыть", dk72->sSpeedButton[4], dk72->OpenDialog1, "Открыть", "&Открыть"},
      {"Сохранить", dk72->sSpeedButton[3], dk72->SaveDialog1, "Сохранить как", "&Сохранить"},
  };
  // Clicks and keys go where the server shows windows: a window is acted on once the manager shows it and it is
  // the active one.
  auto up = [&](forms::TForm* f) {
    return f && f->Visible() && win::GetActiveWindow() == f->Handle() && peer.Viewable(peer.WindowOf(f->Handle()));
  };
  const bool shown = WhileOpen(
      [&] { dk72->ShowModal(); }, [&] { return up(dk72); },
      [&] {
        const forms::TRect tab = dk72->sPageControl1->TabRect(0);  // "Уставки", where the two buttons are
        Click(At(dk72->sPageControl1, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
        ASSERT_TRUE(SettleUntil([&] { return dk72->sPageControl1->ActivePage() == dk72->tabUstavki; }));
        for (const auto& c : cases) {
          SCOPED_TRACE(c.button);
          const bool open = WhileOpen(
              [&] { Click(Centre(c.speed)); }, [&] { return up(c.dialog->Dialog()); },
              [&] {
                forms::TForm* d = c.dialog->Dialog();
                EXPECT_EQ(Utf8(d->Caption()), c.title);
                EXPECT_NE(peer.WindowOf(d->Handle()), 0u) << "no window titled \"" << c.title << "\" on the server";
                std::vector<std::string> buttons;
                for (int i = 0; i < d->ControlCount(); ++i) {
                  forms::TControl* control = d->Controls(i);
                  const rtl::String text = forms::StripHotkey(control->Caption());
                  if (text.empty() || text.find(u'/') != rtl::String::npos) continue;  // not the folder's path
                  SCOPED_TRACE(Utf8(text));
                  // A label left-aligned in its box, a button's text centred in it with a few pixels each side.
                  const bool button = dynamic_cast<forms::TButton*>(control) != nullptr;
                  if (button) buttons.push_back(Utf8(control->Caption()));
                  EXPECT_LE(TextWidth(control, text) + (button ? 8 : 0), control->Width()) << "the text is cut off";
                  // And nothing of the window sits over it.
                  for (int j = 0; j < d->ControlCount(); ++j) {
                    forms::TControl* other = d->Controls(j);
                    if (other == control || !other->Visible()) continue;
                    const bool apart = other->Left() >= control->Left() + TextWidth(control, text) ||
                                       other->Left() + other->Width() <= control->Left() ||
                                       other->Top() >= control->Top() + control->Height() ||
                                       other->Top() + other->Height() <= control->Top();
                    EXPECT_TRUE(apart) << "covered by " << Utf8(other->Name());
                  }
                }
                EXPECT_EQ(buttons, (std::vector<std::string>{c.ok, "Отмена"}));
                // The file name and the list are fields to fill and choose in, in the window colour.
                Pass(1000);  // the dialog's show animation over
                for (const char16_t* name : {u"FileNameEdit", u"FileList"}) {
                  auto* field = static_cast<forms::TControl*>(d->FindComponent(name));
                  ASSERT_NE(field, nullptr);
                  const win::POINT p = At(field, field->ClientWidth() - 6, field->ClientHeight() / 2);
                  EXPECT_EQ(Screen({p.x, p.y, p.x + 1, p.y + 1}).Pixel(0, 0), Rgb(win::GetSysColor(win::COLOR_WINDOW)))
                      << Utf8(name);
                }
                Key("Escape");
              });
          EXPECT_TRUE(open) << "the dialog did not come up";
          EXPECT_TRUE(SettleUntil([&] { return !c.dialog->Dialog(); })) << "Esc did not close the dialog";
        }
        dk72->Close();
      });
  devices::otvet_ustavok = stored;
  EXPECT_TRUE(shown);
}

// ---- Choosing the file with the mouse and the keys ------------------------------------------------------------------

namespace fs = std::filesystem;

// A folder of the test's own; every file below it by its path from the folder, with its bytes (a folder: "/").
class Files {
 public:
  Files() : root_(fs::temp_directory_path() / ("ltr40-dialog-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~Files() { fs::remove_all(root_); }
  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  rtl::String Path() const { return rtl::Utf8ToString(root_.string()); }
  std::map<std::string, std::string> All() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      const std::string name = fs::relative(e.path(), root_).string();
      if (e.is_directory()) {
        all[name] = "/";
        continue;
      }
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      all[name] = bytes.str();
    }
    return all;
  }

 private:
  fs::path root_;
};

// The saved settings reply (the stored one without its first two characters).
const std::string kSaved = ":1103040000";

class FileChoice : public Desktop {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    dk72 = devices::Form9;
    stored_ = devices::otvet_ustavok;
    devices::otvet_ustavok = u"00" + rtl::Utf8ToString(kSaved);
  }
  void TearDown() override {
    devices::otvet_ustavok = stored_;
    Desktop::TearDown();
  }
  bool Up(forms::TForm* f) {
    return f && f->Visible() && win::GetActiveWindow() == f->Handle() && peer.Viewable(peer.WindowOf(f->Handle()));
  }
  // Runs `act` in the dialog that the "Уставки" tab's save (or open) button brings up.
  void InDialog(bool save, const std::function<void(forms::TForm*)>& act) {
    forms::TOpenDialog* dialog = save ? static_cast<forms::TOpenDialog*>(dk72->SaveDialog1) : dk72->OpenDialog1;
    const bool shown =
        WhileOpen([&] { dk72->ShowModal(); }, [&] { return Up(dk72); },
                  [&] {
                    const forms::TRect tab = dk72->sPageControl1->TabRect(0);
                    Click(At(dk72->sPageControl1, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
                    ASSERT_TRUE(SettleUntil([&] { return dk72->sPageControl1->ActivePage() == dk72->tabUstavki; }));
                    const bool open = WhileOpen([&] { Click(Centre(dk72->sSpeedButton[save ? 3 : 4])); },
                                                [&] { return Up(dialog->Dialog()); },
                                                [&] {
                                                  forms::TForm* d = dialog->Dialog();
                                                  act(d);
                                                  // A failed step leaves it open: it is closed, not waited for.
                                                  if (d->ModalResult() == forms::mrNone)
                                                    d->SetModalResult(forms::mrCancel);
                                                });
                    EXPECT_TRUE(open) << "the dialog did not come up";
                    EXPECT_TRUE(SettleUntil([&] { return !dialog->Dialog(); })) << "the dialog stayed open";
                    dk72->Close();
                  });
    EXPECT_TRUE(shown);
  }
  // Runs `press`, and answers the question box it brings up with `answer` (IDYES, IDNO); the box's text.
  std::string Answer(const std::function<void()>& press, int answer) {
    std::string text;
    const bool asked = WhileOpen(
        press,
        [&] {
          const win::HWND box = win::GetActiveWindow();
          return box && win::GetDlgItem(box, answer) && peer.Viewable(peer.WindowOf(box));
        },
        [&] {
          const win::HWND box = win::GetActiveWindow();
          win::WCHAR buf[512] = {};
          win::GetWindowTextW(win::GetDlgItem(box, 0xFFFF), buf, 512);
          text = rtl::StringToUtf8(buf);
          win::RECT r{};
          win::GetWindowRect(win::GetDlgItem(box, answer), &r);
          Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        });
    EXPECT_TRUE(asked) << "no question came up";
    return text;
  }
  static forms::TListBox* List(forms::TForm* d) { return static_cast<forms::TListBox*>(d->FindComponent(u"FileList")); }
  static forms::TEdit* Field(forms::TForm* d) { return static_cast<forms::TEdit*>(d->FindComponent(u"FileNameEdit")); }
  static forms::TControl* Ok(forms::TForm* d) { return static_cast<forms::TControl*>(d->FindComponent(u"OK")); }
  static forms::TControl* Folder(forms::TForm* d) { return static_cast<forms::TControl*>(d->FindComponent(u"Folder")); }
  static bool InView(forms::TListBox* list, const std::string& row) {
    const forms::TRect r = list->ItemRect(list->Items()->IndexOf(rtl::Utf8ToString(row)));
    return r.top >= 0 && r.bottom <= list->ClientHeight();
  }
  // The middle of the list's row showing `row`, once it is scrolled into view.
  static win::POINT Row(forms::TListBox* list, const std::string& row) {
    EXPECT_TRUE(InView(list, row)) << row << " is not in view";
    const forms::TRect r = list->ItemRect(list->Items()->IndexOf(rtl::Utf8ToString(row)));
    return At(list, 40, (r.top + r.bottom) / 2);
  }
  static win::RECT LabelArea(forms::TForm* d) {
    const win::POINT p = At(Folder(d), 0, 0);
    return {p.x, p.y, p.x + Folder(d)->Width(), p.y + Folder(d)->Height()};
  }
  static void Type(const std::string& text) {
    Xdo({"type", "--delay", "30", text});
    Settle();
  }

  devices::TForm9* dk72 = nullptr;
  Files files;

 private:
  rtl::String stored_;
};

// The field reads a name, a file is clicked in the list, the user moves into a folder with the mouse and types a
// name of their own, editing it with the keys: the reply is saved under that name in that folder, and no other file
// is touched. The folder label follows, and a name given beforehand starts selected.
TEST_P(FileChoice, SavesUnderTheTypedNameInTheFolderReachedByTheMouse) {
  files.Put("old.txt", "old bytes");
  files.Put("other.txt", "other bytes");
  files.Put("archive/kept.txt", "kept bytes");
  std::map<std::string, std::string> expected = files.All();
  dk72->SaveDialog1->SetFileName(files.Path() + u"/new.txt");
  Picture moved;  // the folder's label as the screen shows it after the move
  InDialog(true, [&](forms::TForm* d) {
    forms::TEdit* field = Field(d);
    EXPECT_EQ(field->Text(), u"new.txt");
    EXPECT_EQ(field->SelLength(), 7) << "the name given beforehand is not selected";
    Click(Row(List(d), "old.txt"));
    EXPECT_EQ(field->Text(), u"old.txt") << "a click on a file does not name it in the field";
    DoubleClick(Row(List(d), "[archive]"));
    EXPECT_EQ(field->Text(), u"old.txt") << "a click on a folder named a file";
    EXPECT_EQ(Folder(d)->Caption(), files.Path() + u"/archive");
    EXPECT_NE(List(d)->Items()->IndexOf(u"kept.txt"), -1) << "the list does not show the folder";
    Pass(1000);
    moved = Screen(LabelArea(d));
    // Into the field with the mouse, then the keys a user edits with.
    Click(At(field, field->ClientWidth() - 4, field->ClientHeight() / 2));
    EXPECT_TRUE(field->Focused()) << "a click does not give the field the focus";
    Key("ctrl+a");
    Type("draft");
    Key("Home");
    Key("Delete");
    Key("End");
    Type("s");
    Key("Left");
    Key("Left");
    Key("BackSpace");
    EXPECT_EQ(field->Text(), u"rats") << "the keys do not edit the field";
    // The caret goes where the field is clicked, and a drag selects.
    const int y = field->ClientHeight() / 2, left = 2;
    Click(At(field, left + TextWidth(field, u"ra"), y));
    Type("x");
    EXPECT_EQ(field->Text(), u"raxts") << "the caret is not where the field was clicked";
    Key("BackSpace");
    Drag(At(field, left + TextWidth(field, u"r"), y), At(field, left + TextWidth(field, u"rat") + 1, y));
    EXPECT_EQ(field->SelText(), u"at") << "a drag does not select";
    // Tab goes round the field, the list, the filter and the buttons.
    std::vector<std::string> round;
    for (int i = 0; i < 5; ++i) {
      Key("Tab");
      round.push_back(rtl::StringToUtf8(d->ActiveControl() ? d->ActiveControl()->Name() : u"-"));
    }
    EXPECT_EQ(round, (std::vector<std::string>{"FileList", "FilterList", "OK", "Cancel", "FileNameEdit"}));
    EXPECT_EQ(field->Text(), u"rats");
    Click(Centre(Ok(d)));
  });
  expected["archive/rats.txt"] = kSaved;
  EXPECT_EQ(files.All(), expected);

  // Opened again, the dialog starts in that folder: its label shows what it showed after the move.
  InDialog(true, [&](forms::TForm* d) {
    EXPECT_EQ(Folder(d)->Caption(), files.Path() + u"/archive");
    Pass(1000);
    const Picture fresh = Screen(LabelArea(d));
    EXPECT_TRUE(fresh.bgra == moved.bgra) << "the label showed another folder after the move";
    Key("Escape");
  });
}

// Files past the eleventh are reached by the scroll bar and by the wheel. A file chosen there is replaced only after
// "Да" to the question naming it (the program's save dialog asks without being told to); "Нет" leaves it as it was
// and the dialog open. A double-click asks the same.
TEST_P(FileChoice, ReachesFilesPastTheEleventhAndAsksBeforeReplacingOne) {
  auto name = [](int i) { return std::string(i < 10 ? "f0" : "f") + std::to_string(i) + ".txt"; };
  for (int i = 1; i <= 20; ++i) files.Put(name(i), "file " + std::to_string(i));
  std::map<std::string, std::string> expected = files.All();
  dk72->SaveDialog1->SetFileName(files.Path() + u"/new.txt");
  InDialog(true, [&](forms::TForm* d) {
    forms::TListBox* list = List(d);
    ASSERT_FALSE(InView(list, "f18.txt"));
    // The scroll bar's trough under its thumb pages down.
    const win::POINT trough = At(list, list->ClientWidth() + 8, list->ClientHeight() - 24);
    for (int i = 0; i < 3 && !InView(list, "f18.txt"); ++i) Click(trough);
    ASSERT_TRUE(InView(list, "f18.txt")) << "the scroll bar does not scroll the list";
    Click(Row(list, "f18.txt"));
    EXPECT_EQ(Field(d)->Text(), u"f18.txt");
    const std::string question = Answer([&] { Click(Centre(Ok(d))); }, win::IDNO);
    EXPECT_EQ(question, "Файл «f18.txt» уже существует. Заменить его?");
    EXPECT_EQ(files.All(), expected) << "\"Нет\" replaced the file";
    EXPECT_TRUE(d->Visible()) << "\"Нет\" closed the dialog";
    // Back to the top and down again with the wheel.
    Turn(Centre(list), -10);
    ASSERT_EQ(list->TopIndex(), 0) << "the wheel does not scroll the list";
    Turn(Centre(list), 4);
    ASSERT_TRUE(InView(list, "f19.txt")) << "the wheel does not scroll the list";
    EXPECT_EQ(Answer([&] { DoubleClick(Row(list, "f19.txt")); }, win::IDYES),
              "Файл «f19.txt» уже существует. Заменить его?");
  });
  expected["f19.txt"] = kSaved;
  EXPECT_EQ(files.All(), expected);
}

// A folder longer than the list, reached from a short one by Backspace and by a double-click, shows its scroll bar
// at once, as it does after a turn of the wheel: a user without a wheel sees the way to the names below. Back in
// the short folder the bar is gone.
TEST_P(FileChoice, ALongFolderShowsItsScrollBarAtOnce) {
  for (int i = 1; i <= 20; ++i) files.Put((i < 10 ? "f0" : "f") + std::to_string(i) + ".txt", "file");
  files.Put("short/a.txt", "a");
  dk72->SaveDialog1->SetFileName(files.Path() + u"/short/new.txt");
  InDialog(true, [&](forms::TForm* d) {
    forms::TListBox* list = List(d);
    auto bar = [&] { return (win::GetWindowLongW(list->Handle(), win::GWL_STYLE) & win::WS_VSCROLL) != 0; };
    // What the screen shows right of the list's items, the pointer resting on them.
    auto shown = [&] {
      MoveTo(At(list, 20, list->ClientHeight() / 2));
      Pass(1000);
      win::RECT w{};
      win::GetWindowRect(list->Handle(), &w);
      const win::POINT from = At(list, list->ClientWidth(), 0), to = At(list, 0, list->ClientHeight());
      return Screen({from.x, from.y, w.right, to.y});
    };
    auto expectBar = [&](const char* how) {
      SCOPED_TRACE(how);
      ASSERT_EQ(Folder(d)->Caption(), files.Path());
      ASSERT_TRUE(bar()) << "the long folder has no scroll bar";
      const Picture before = shown();
      Turn(Centre(list), 2);
      Turn(Centre(list), -2);
      ASSERT_EQ(list->TopIndex(), 0);
      EXPECT_TRUE(shown().bgra == before.bgra) << "the scroll bar shows only after a turn of the wheel";
    };
    ASSERT_FALSE(bar()) << "the short folder has a scroll bar";
    Click(Row(list, "a.txt"));  // the list takes the keys
    Key("BackSpace");
    expectBar("Backspace");
    DoubleClick(Row(list, "[short]"));
    ASSERT_EQ(Folder(d)->Caption(), files.Path() + u"/short");
    EXPECT_FALSE(bar());
    DoubleClick(Row(list, "[..]"));
    expectBar("double-click");
    Key("Escape");
  });
}

INSTANTIATE_TEST_SUITE_P(Looks, FileChoice, ::testing::Values(Look::Opus, Look::Standard),
                         [](const ::testing::TestParamInfo<Look>& i) { return NameOf(i.param); });

}  // namespace
}  // namespace xtest
