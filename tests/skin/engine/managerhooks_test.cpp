// The default manager's watch over the process: the hot window under the mouse and its 100 ms check, the
// application window's messages (live preview from a skin editor, repaint requests) and the preview record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/forms/containers.h"
#include "platform/win/winuser.h"
#include "tests/skin/engine/support/managerfixture.h"

using namespace skin;
using managertest::CommandForm;

namespace {

// A panel that records the library commands it gets.
class RecordingPanel : public forms::TPanel {
 public:
  explicit RecordingPanel(forms::TComponent* Owner) : forms::TPanel(Owner) {}
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == SM_ALPHACMD) Codes.push_back(AlphaCmdOf(Message));
    forms::TPanel::WndProc(Message);
  }
  std::vector<int> Codes;
};

class ManagerHooks : public managertest::ManagerTest {
 protected:
  // The screen point at the centre of a control.
  static win::POINT Centre(forms::TWinControl* c) {
    win::RECT r{};
    win::GetWindowRect(c->Handle(), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static win::LRESULT SendCopyData(win::WPARAM Id, const void* Data, win::DWORD Size) {
    win::COPYDATASTRUCT cds;
    cds.cbData = Size;
    cds.lpData = const_cast<void*>(Data);
    return win::SendMessageW(forms::Application->Handle(), win::WM_COPYDATA, Id, reinterpret_cast<win::LPARAM>(&cds));
  }
};

TEST_F(ManagerHooks, HotWindowStaysWhileTheMouseIsInItAndIsClearedAfterLeaving) {
  TsSkinManager* m = NewManager();
  auto* form = new CommandForm;
  form->SetBounds(100, 100, 300, 200);
  auto* panel = new RecordingPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 200, 150);
  auto* edit = new RecordingPanel(form);
  edit->SetParent(panel);
  edit->SetBounds(10, 10, 80, 24);
  form->Show();
  Pump();

  const win::POINT inEdit = Centre(edit);
  win::SetCursorPos(inEdit.x, inEdit.y);
  m->SetActiveControl(edit->Handle());
  EXPECT_EQ(m->ActiveControl(), edit->Handle());
  EXPECT_EQ(edit->Codes, std::vector<int>{skcMouseEnter});

  // The parent asks while the mouse is still within the edit: the edit stays hot.
  m->SetActiveControl(panel->Handle());
  EXPECT_EQ(m->ActiveControl(), edit->Handle());
  RunFor(250);
  EXPECT_EQ(m->ActiveControl(), edit->Handle());

  // Out of the edit, over the panel: the check clears it within 100 ms.
  win::SetCursorPos(inEdit.x, inEdit.y + 40);
  RunFor(100);
  EXPECT_EQ(m->ActiveControl(), nullptr);
  EXPECT_EQ(edit->Codes, (std::vector<int>{skcMouseEnter, skcMouseLeave}));
  EXPECT_TRUE(panel->Codes.empty());

  // Another window takes over directly.
  m->SetActiveControl(panel->Handle());
  m->SetActiveControl(edit->Handle());
  EXPECT_EQ(panel->Codes, (std::vector<int>{skcMouseEnter, skcMouseLeave}));
}

TEST_F(ManagerHooks, RepaintRequestInvalidatesEveryForm) {
  NewManager();
  auto* a = new CommandForm;
  auto* b = new CommandForm;
  a->HandleNeeded();
  b->HandleNeeded();
  win::SendMessageW(forms::Application->Handle(), WM_ACREPAINTALL, 0, 0);
  EXPECT_EQ(a->Codes, std::vector<int>{skcInvalidate});
  EXPECT_EQ(b->Codes, std::vector<int>{skcInvalidate});
}

TEST_F(ManagerHooks, CopyDataIsTakenOnlyWithTheEditorsIdAndMagic) {
  TsSkinManager* m = NewManager();
  auto record = std::make_unique<TacSkinEditorData>();
  std::memset(record.get(), 0, sizeof *record);
  record->Magic = acPreviewMagic;
  std::strcpy(record->SkinName, "Edited");

  EXPECT_EQ(SendCopyData(6, record.get(), sizeof *record), 0) << "another id is left to others";
  EXPECT_EQ(m->PreviewBuffer->Magic, 0);
  record->Magic = 0xA401;
  EXPECT_EQ(SendCopyData(acPreviewCopyDataId, record.get(), sizeof *record), 0);
  EXPECT_EQ(m->PreviewBuffer->Magic, 0);
  EXPECT_EQ(SendCopyData(acPreviewCopyDataId, nullptr, 0), 0);

  // A record shorter than the full size is taken as far as it goes; nothing beyond it is read.
  record->Magic = acPreviewMagic;
  const std::size_t shortSize = 4 + 3;
  auto shortRecord = std::make_unique<char[]>(shortSize);
  std::memcpy(shortRecord.get(), record.get(), shortSize);
  std::memset(m->PreviewBuffer->SkinName, 'x', sizeof m->PreviewBuffer->SkinName);
  SendCopyData(acPreviewCopyDataId, shortRecord.get(), shortSize);
  EXPECT_EQ(m->PreviewBuffer->Magic, acPreviewMagic);
  EXPECT_EQ(std::string(m->PreviewBuffer->SkinName), "Edi");
  EXPECT_EQ(m->PreviewBuffer->SkinDir[0], 0);
}

TEST_F(ManagerHooks, PreviewLoadsTheEditorsOptionsTextWholly) {
  TsSkinManager* m = NewManager();
  auto record = std::make_unique<TacSkinEditorData>();
  std::memset(record.get(), 0, sizeof *record);
  record->Magic = acPreviewMagic;
  std::strcpy(record->SkinName, "Edited");
  const std::u16string dir = TempFolder();
  const std::string dir8(dir.begin(), dir.end());
  std::strcpy(record->SkinDir, dir8.c_str());
  // The text fills the field to its last byte, without a terminating zero.
  std::string text = "[GLOBALINFO]\r\nVERSION=14.00\r\n;";
  const std::string tail = "\r\n[LAST]\r\nKEY=7";
  text.append(sizeof record->Data - text.size() - tail.size(), 'x');
  text += tail;
  ASSERT_EQ(text.size(), sizeof record->Data);
  std::memcpy(record->Data, text.data(), text.size());

  int after = 0;
  m->OnAfterChange = [&](rtl::TObject*) { ++after; };
  SendCopyData(acPreviewCopyDataId, record.get(), sizeof *record);
  Pump();  // the posted request applies it

  EXPECT_TRUE(acPreviewMode);
  EXPECT_EQ(acPreviewList, nullptr);
  EXPECT_EQ(m->SkinName(), u"Edited");
  EXPECT_EQ(m->SkinDirectory(), dir);
  EXPECT_EQ(m->SkinCommonInfo.OptionsDat->ReadString(u"LAST", u"KEY", u""), u"7");
  EXPECT_FALSE(m->NoAutoUpdate);
  EXPECT_EQ(after, 1) << "the name changes inside an update: one notice at its end";
  acPreviewMode = false;
}

// A windowless control that records the library commands performed on it.
class RecordingGraphic : public forms::TGraphicControl {
 public:
  explicit RecordingGraphic(forms::TComponent* Owner) : forms::TGraphicControl(Owner) {}
  void WndProc(forms::TMessage& Message) override {
    if (Message.Msg == SM_ALPHACMD) Codes.push_back(AlphaCmdOf(Message));
    forms::TGraphicControl::WndProc(Message);
  }
  std::vector<int> Codes;
};

TEST_F(ManagerHooks, HotGraphicControlHearsThatTheMouseLeftIt) {
  TsSkinManager* m = NewManager();
  auto* form = new CommandForm;
  form->SetBounds(100, 100, 300, 200);
  auto* button = new RecordingGraphic(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 60, 20);
  form->Show();
  Pump();
  win::POINT p{20, 20};
  win::ClientToScreen(form->Handle(), &p);
  win::SetCursorPos(p.x, p.y);
  m->SetActiveControl(form->Handle());
  m->SetActiveGraphControl(button);
  RunFor(250);
  EXPECT_TRUE(button->Codes.empty()) << "the mouse is still over it";

  win::SetCursorPos(p.x + 100, p.y + 50);  // still in the form, off the button
  RunFor(100);
  EXPECT_EQ(button->Codes, std::vector<int>{skcMouseLeave});

  // Clearing it keeps it while its skin data still sees the mouse above it.
  bool above = true;
  ManagerServices().MouseStillAbove = [&](forms::TGraphicControl*) { return above; };
  m->SetActiveGraphControl(nullptr);
  EXPECT_EQ(m->ActiveGraphControl(), button);
  above = false;
  m->SetActiveGraphControl(nullptr);
  EXPECT_EQ(m->ActiveGraphControl(), nullptr);
  ManagerServices().MouseStillAbove = nullptr;
}

// A control reaching past its parent's client area is under the mouse only where the parent shows it.
TEST_F(ManagerHooks, HotGraphicControlIsLeftWhereItsParentHidesIt) {
  TsSkinManager* m = NewManager();
  auto* form = new CommandForm;
  form->SetBounds(100, 100, 300, 200);
  auto* panel = new forms::TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 100, 100);
  auto* button = new RecordingGraphic(form);
  button->SetParent(panel);
  button->SetBounds(80, 10, 60, 20);
  form->Show();
  Pump();
  win::POINT p{110, 20};  // inside the button's bounds, past the panel's edge
  win::ClientToScreen(panel->Handle(), &p);
  win::SetCursorPos(p.x, p.y);
  m->SetActiveControl(form->Handle());
  m->SetActiveGraphControl(button);
  RunFor(200);
  EXPECT_EQ(button->Codes, std::vector<int>{skcMouseLeave});
}

TEST_F(ManagerHooks, SystemCommandsOfTheMainWindowAreNotedWhileSkinned) {
  TsSkinManager* m = NewManager();
  std::vector<win::UINT> passed;
  ManagerServices().FormAnimationMessage = [&](TsSkinManager*, forms::TMessage& Message) {
    passed.push_back(Message.Msg);
    return true;
  };
  auto send = [&](win::WPARAM command) {
    forms::TMessage msg{win::WM_SYSCOMMAND, command, 0, 0};
    return m->MainWindowHook(msg);
  };
  EXPECT_FALSE(send(win::SC_MINIMIZE)) << "without a skin the system handles it";
  EXPECT_EQ(m->ShowState, TShowAction::saIgnore);

  m->SkinCommonInfo.Active = true;
  EXPECT_TRUE(send(win::SC_MINIMIZE));
  EXPECT_EQ(m->ShowState, TShowAction::saMinimize);
  EXPECT_TRUE(send(win::SC_RESTORE));
  EXPECT_EQ(m->ShowState, TShowAction::saRestore);
  EXPECT_FALSE(send(win::SC_CLOSE));
  EXPECT_EQ(m->ShowState, TShowAction::saIgnore);
  EXPECT_EQ(passed.size(), 2u);

  forms::TMessage theme{0x031A, 0, 0, 0};
  EXPECT_TRUE(m->MainWindowHook(theme)) << "theme changes are swallowed";
  ManagerServices().FormAnimationMessage = nullptr;
  m->SkinCommonInfo.Active = false;
}

}  // namespace
