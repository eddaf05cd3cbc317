// Push, check, radio and speed buttons driven by injected mouse and keys.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/forms/buttons.h"
#include "platform/forms/containers.h"
#include "platform/forms/imglist.h"
#include "tests/platform/forms/support/ctlfixture.h"

using namespace forms;

namespace {

using ctltest::ClickAt;
using ctltest::MouseAt;

class Buttons : public ctltest::ControlTest {};

TEST_F(Buttons, PushButtonClicksByMouseSpaceEnterAndEsc) {
  TForm* form = NewForm();
  auto* ok = Put<TButton>(form, 10, 10, 75, 25, u"OK");
  auto* cancel = Put<TButton>(form, 100, 10, 75, 25, u"Cancel");
  auto* check = Put<TCheckBox>(form, 10, 50, 100, 17, u"Check");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  int ok_clicks = 0, cancel_clicks = 0;
  ok->OnClick = [&](TObject*) { ++ok_clicks; };
  cancel->OnClick = [&](TObject*) { ++cancel_clicks; };
  Pump();

  ClickAt(ok, 20, 10);
  EXPECT_EQ(ok_clicks, 1);
  EXPECT_EQ(form->ModalResult(), mrOk);
  form->SetModalResult(mrNone);

  // Press inside, release outside: no click.
  Drag(cancel, 10, 10, 200, 100);
  EXPECT_EQ(cancel_clicks, 0);

  struct Case {
    TWinControl* focus;
    int vk;
    int ok, cancel;
  } cases[] = {
      {check, win::VK_RETURN, 1, 0},   // the default button answers Enter from another control
      {check, win::VK_ESCAPE, 0, 1},   // the cancel button answers Esc
      {cancel, win::VK_RETURN, 0, 1},  // a focused button is the default one while it has the focus
      {cancel, win::VK_SPACE, 0, 1},   // space clicks the focused button
  };
  for (const Case& c : cases) {
    ok_clicks = cancel_clicks = 0;
    c.focus->SetFocus();
    Pump();
    Key(c.vk, 0, c.vk == win::VK_SPACE ? u" " : u"");
    EXPECT_EQ(ok_clicks, c.ok) << c.vk;
    EXPECT_EQ(cancel_clicks, c.cancel) << c.vk;
  }
  EXPECT_EQ(win::SendMessageW(cancel->Handle(), win::WM_GETDLGCODE, 0, 0) & win::DLGC_DEFPUSHBUTTON,
            win::DLGC_DEFPUSHBUTTON);
  check->SetFocus();
  Pump();
  EXPECT_TRUE(ok->Active());
  EXPECT_FALSE(cancel->Active());
}

TEST_F(Buttons, BitmapButtonKinds) {
  TForm* form = NewForm();
  auto* ok = Put<TBitBtn>(form, 10, 10, 90, 25);
  ok->SetKind(TBitBtnKind::bkOK);
  EXPECT_EQ(ok->Caption(), u"OK");
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_TRUE(ok->Default());
  EXPECT_FALSE(ok->Glyph()->Empty());
  EXPECT_EQ(ok->NumGlyphs(), 2);
  EXPECT_NE(win::SendMessageW(ok->Handle(), BM_GETIMAGE, 0, 0), 0);
  // Focused, it is the active default button and still draws itself.
  ok->SetFocus();
  Pump();
  EXPECT_TRUE(ok->Active());
  EXPECT_EQ(win::GetWindowLongW(ok->Handle(), win::GWL_STYLE) & win::BS_TYPEMASK, win::BS_OWNERDRAW);
  // An own glyph makes the button a custom one.
  TBitmap own;
  own.SetSize(16, 16);
  ok->SetGlyph(&own);
  EXPECT_EQ(ok->Kind(), TBitBtnKind::bkCustom);
  EXPECT_EQ(ok->NumGlyphs(), 1);
  // A close button closes its form rather than firing OnClick.
  auto* close = Put<TBitBtn>(form, 110, 10, 90, 25);
  close->SetKind(TBitBtnKind::bkClose);
  int clicks = 0;
  close->OnClick = [&](TObject*) { ++clicks; };
  bool closed = false;
  form->OnClose = [&](TObject*, TCloseAction& a) {
    closed = true;
    a = TCloseAction::caNone;
  };
  Pump();
  ClickAt(close, 10, 10);
  EXPECT_TRUE(closed);
  EXPECT_EQ(clicks, 0);
}

TEST_F(Buttons, PushButtonWithAnImage) {
  TForm* form = NewForm();
  auto* b = Put<TButton>(form, 10, 10, 100, 30, u"Go");
  TImageList images(nullptr);
  images.SetWidth(16);
  images.SetHeight(16);
  TBitmap red;
  red.SetSize(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 16, 16});
  images.Add(&red, nullptr);
  b->SetImages(&images);
  b->SetImageIndex(0);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  Pump();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(win::GetWindowLongPtrW(b->Handle(), win::GWL_STYLE) & win::BS_TYPEMASK, win::BS_OWNERDRAW);
  win::HDC dc = win::GetDC(b->Handle());
  EXPECT_EQ(win::GetPixel(dc, 10, 15), win::RGB(255, 0, 0));  // the image at the left
  EXPECT_NE(win::GetPixel(dc, 90, 15), win::RGB(255, 0, 0));
  win::ReleaseDC(b->Handle(), dc);
  ClickAt(b, 50, 15);
  EXPECT_EQ(clicks, 1);
  // Without images it is the platform's push button again.
  b->SetImages(nullptr);
  EXPECT_EQ(win::GetWindowLongPtrW(b->Handle(), win::GWL_STYLE) & win::BS_TYPEMASK, win::BS_PUSHBUTTON);
}

TEST_F(Buttons, CheckBoxCyclesThroughItsStates) {
  TForm* form = NewForm();
  auto* box = Put<TCheckBox>(form, 10, 10, 120, 17, u"Box");
  std::vector<TCheckBoxState> seen;
  box->OnClick = [&](TObject*) { seen.push_back(box->State()); };
  Pump();
  using S = TCheckBoxState;
  struct Case {
    bool allow_grayed;
    std::vector<S> states;  // after each of three clicks
  } cases[] = {{false, {S::cbChecked, S::cbUnchecked, S::cbChecked}},
               {true, {S::cbGrayed, S::cbChecked, S::cbUnchecked}}};
  for (const Case& c : cases) {
    box->SetState(S::cbUnchecked);
    seen.clear();
    box->SetAllowGrayed(c.allow_grayed);
    for (int i = 0; i < 3; ++i) ClickAt(box, 5, 8);
    EXPECT_EQ(seen, c.states) << c.allow_grayed;
    EXPECT_EQ(win::SendMessageW(box->Handle(), win::BM_GETCHECK, 0, 0), static_cast<win::LRESULT>(c.states.back()));
  }
  // Space toggles the focused box; code fires OnClick; BM_SETCHECK changes the state quietly.
  box->SetAllowGrayed(false);
  box->SetState(S::cbUnchecked);
  seen.clear();
  box->SetFocus();
  Key(win::VK_SPACE, 0, u" ");
  EXPECT_EQ(seen, std::vector<S>{S::cbChecked});
  box->SetChecked(false);
  EXPECT_EQ(seen.size(), 2u);
  box->SetChecked(false);
  EXPECT_EQ(seen.size(), 2u);
  win::SendMessageW(box->Handle(), win::BM_SETCHECK, 1, 0);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(win::SendMessageW(box->Handle(), win::BM_GETSTATE, 0, 0) & 3, 1);
}

TEST_F(Buttons, RadioButtonsUncheckTheirSiblingsOnly) {
  TForm* form = NewForm();
  auto* a = Put<TRadioButton>(form, 10, 10, 100, 17, u"A");
  auto* b = Put<TRadioButton>(form, 10, 30, 100, 17, u"B");
  auto* panel = Put<TPanel>(form, 150, 10, 150, 60);
  auto* c = Put<TRadioButton>(panel, 5, 5, 100, 17, u"C");
  int clicks_a = 0, clicks_b = 0;
  a->OnClick = [&](TObject*) { ++clicks_a; };
  b->OnClick = [&](TObject*) { ++clicks_b; };
  Pump();
  a->SetChecked(true);
  c->SetChecked(true);
  EXPECT_EQ(clicks_a, 1);
  ClickAt(b, 5, 8);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(c->Checked());  // another parent: another group
  EXPECT_EQ(clicks_b, 1);
  EXPECT_EQ(clicks_a, 1);  // unchecking fires nothing
  ClickAt(b, 5, 8);        // clicking the checked one keeps it checked without a second event
  EXPECT_TRUE(b->Checked());
  EXPECT_EQ(clicks_b, 1);
  EXPECT_TRUE(b->TabStop());
  EXPECT_FALSE(a->TabStop());
  // Press on A, release outside: nothing changes.
  Drag(a, 5, 8, 300, 200);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  // Arrow keys move within the group and check the button they reach.
  b->SetFocus();
  Pump();
  Key(win::VK_UP);
  EXPECT_TRUE(a->Focused());
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(clicks_a, 2);
}

// Tab reaches a group of radio buttons once: at its chosen button, or at its first one that can take the focus while
// none is chosen, choosing nothing; the arrow keys then move round the group and choose, and space chooses.
TEST_F(Buttons, TabReachesARadioGroupAndArrowsChooseInIt) {
  TForm* form = NewForm();
  auto* before = Put<TButton>(form, 10, 10, 75, 25, u"Before");
  TRadioButton* radios[] = {Put<TRadioButton>(form, 10, 40, 100, 17, u"R0"),
                            Put<TRadioButton>(form, 10, 60, 100, 17, u"R1"),
                            Put<TRadioButton>(form, 10, 80, 100, 17, u"R2")};
  auto* after = Put<TButton>(form, 10, 110, 75, 25, u"After");
  Pump();
  constexpr int kBefore = -1, kAfter = 3, kNone = -1;
  const unsigned shift = display::kShift;
  struct Case {
    const char* what;
    int chosen;    // the button chosen beforehand
    int disabled;  // a button that cannot take the focus
    int from;      // where the focus starts
    std::vector<std::pair<int, unsigned>> keys;
    int focused;  // where it ends
    int chosenAfter;
  } cases[] = {
      {"none chosen: Tab lands on the first", kNone, kNone, kBefore, {{win::VK_TAB, 0}}, 0, kNone},
      {"none chosen: Shift+Tab lands on the first", kNone, kNone, kAfter, {{win::VK_TAB, shift}}, 0, kNone},
      {"none chosen: one stop", kNone, kNone, kBefore, {{win::VK_TAB, 0}, {win::VK_TAB, 0}}, kAfter, kNone},
      {"one chosen: Tab lands on it", 1, kNone, kBefore, {{win::VK_TAB, 0}}, 1, 1},
      {"one chosen: Shift+Tab lands on it", 2, kNone, kAfter, {{win::VK_TAB, shift}}, 2, 2},
      {"none chosen, the first disabled", kNone, 0, kBefore, {{win::VK_TAB, 0}}, 1, kNone},
      {"the chosen one disabled", 0, 0, kAfter, {{win::VK_TAB, shift}}, 1, 0},
      {"Down chooses the next", kNone, kNone, kBefore, {{win::VK_TAB, 0}, {win::VK_DOWN, 0}}, 1, 1},
      {"Up goes round to the last", kNone, kNone, kBefore, {{win::VK_TAB, 0}, {win::VK_UP, 0}}, 2, 2},
      {"Right goes round to the first", 2, kNone, kBefore, {{win::VK_TAB, 0}, {win::VK_RIGHT, 0}}, 0, 0},
      {"arrows pass a disabled one", kNone, 1, kBefore, {{win::VK_TAB, 0}, {win::VK_DOWN, 0}}, 2, 2},
      {"space chooses", kNone, kNone, kBefore, {{win::VK_TAB, 0}, {win::VK_SPACE, 0}}, 0, 0},
      {"Tab leaves after a choice",
       kNone,
       kNone,
       kBefore,
       {{win::VK_TAB, 0}, {win::VK_DOWN, 0}, {win::VK_TAB, 0}},
       kAfter,
       1},
  };
  const auto at = [&](int i) -> TWinControl* {
    if (i == kBefore) return before;
    return i == kAfter ? static_cast<TWinControl*>(after) : radios[i];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) {
      radios[i]->SetChecked(i == c.chosen);
      radios[i]->SetEnabled(i != c.disabled);
    }
    at(c.from)->SetFocus();
    Pump();
    for (const auto& [key, mods] : c.keys) Key(key, mods);
    Pump();
    EXPECT_EQ(form->ActiveControl(), at(c.focused));
    EXPECT_TRUE(at(c.focused)->Focused());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(radios[i]->Checked(), i == c.chosenAfter) << i;
  }
}

TEST_F(Buttons, RadioGroupItemIndex) {
  TForm* form = NewForm();
  auto* group = Put<TRadioGroup>(form, 10, 10, 200, 120, u"Group");
  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  group->Items()->Add(u"One");
  group->Items()->Add(u"Two");
  group->Items()->Add(u"Three");
  Pump();
  EXPECT_EQ(group->ItemIndex(), -1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(group->Buttons(i)->Checked());

  struct Case {
    int set, index, clicks;
  } cases[] = {{1, 1, 1}, {1, 1, 0}, {-1, -1, 0}, {7, 2, 1}, {-5, -1, 0}};
  for (const Case& c : cases) {
    clicks = 0;
    group->SetItemIndex(c.set);
    EXPECT_EQ(group->ItemIndex(), c.index) << c.set;
    EXPECT_EQ(clicks, c.clicks) << c.set;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(group->Buttons(i)->Checked(), i == c.index) << c.set << " " << i;
  }
  clicks = 0;
  TRadioButton* third = group->Buttons(2);
  ClickAt(third, 5, third->Height() / 2);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);

  // Arrow keys move the choice within the group, each move an OnClick.
  clicks = 0;
  third->SetFocus();
  Pump();
  Key(win::VK_UP);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(group->Buttons(1)->Focused());

  // Two columns: the second half of the items goes right.
  group->SetColumns(2);
  EXPECT_LT(group->Buttons(0)->Left(), group->Buttons(2)->Left());
  EXPECT_EQ(group->Buttons(0)->Left(), group->Buttons(1)->Left());
  // Fewer items: the index follows.
  group->Items()->Delete(2);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(group->Buttons(2), nullptr);
  // Items replaced by index rename their buttons and keep the choice.
  group->Items()->SetStrings(0, u"Renamed");
  EXPECT_EQ(group->Buttons(0)->Caption(), u"Renamed");
  EXPECT_EQ(group->ItemIndex(), 1);
  // A disabled group takes no clicks.
  group->SetEnabled(false);
  ClickAt(group->Buttons(0), 5, group->Buttons(0)->Height() / 2);
  EXPECT_EQ(group->ItemIndex(), 1);
  group->SetEnabled(true);
  // A button freed by other code leaves the group's list; the group goes on.
  group->Buttons(1)->Free();
  EXPECT_EQ(group->Buttons(1), nullptr);
  group->SetItemIndex(0);
  group->SetColumns(1);
  EXPECT_TRUE(group->Buttons(0)->Checked());
}

TEST_F(Buttons, DisabledContainerBlocksItsChildren) {
  TForm* form = NewForm();
  auto* box = Put<TGroupBox>(form, 10, 10, 200, 100, u"Editor");
  auto* check = Put<TCheckBox>(box, 10, 30, 120, 17, u"Active");
  Pump();
  box->SetEnabled(false);
  Pump();
  ClickAt(check, 5, 8);
  EXPECT_FALSE(check->Checked());
  EXPECT_FALSE(check->CanFocus());
  box->SetEnabled(true);
  Pump();
  ClickAt(check, 5, 8);
  EXPECT_TRUE(check->Checked());
}

TEST_F(Buttons, SpeedButtonsOfAGroup) {
  TForm* form = NewForm();
  auto* a = Put<TSpeedButton>(form, 10, 10, 23, 22);
  auto* b = Put<TSpeedButton>(form, 40, 10, 23, 22);
  auto* plain = Put<TSpeedButton>(form, 70, 10, 23, 22);
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  int clicks = 0;
  plain->OnClick = [&](TObject*) { ++clicks; };
  Pump();
  ClickAt(a, 5, 5);
  EXPECT_TRUE(a->Down());
  ClickAt(b, 5, 5);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  ClickAt(b, 5, 5);  // the last one down stays down without AllowAllUp
  EXPECT_TRUE(b->Down());
  a->SetAllowAllUp(true);  // shared by the group
  EXPECT_TRUE(b->AllowAllUp());
  ClickAt(b, 5, 5);
  EXPECT_FALSE(b->Down());
  ClickAt(plain, 5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(plain->Down());
  plain->SetDown(true);  // ungrouped buttons never stay down
  EXPECT_FALSE(plain->Down());
  Drag(plain, 5, 5, 60, 60);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(plain->FState, TButtonState::bsUp);

  // A flat transparent button shows its parent; an opaque one its own colour.
  auto* panel = Put<TPanel>(form, 10, 60, 100, 40);
  panel->SetColor(clRed);
  panel->SetBevelOuter(TPanelBevel::bvNone);
  auto* flat = Put<TSpeedButton>(panel, 10, 5, 23, 22);
  flat->SetFlat(true);
  win::UpdateWindow(form->Handle());
  win::HDC dc = win::GetDC(panel->Handle());
  EXPECT_EQ(win::GetPixel(dc, 20, 15), win::RGB(255, 0, 0));
  flat->SetTransparent(false);
  flat->SetColor(clBlue);
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(win::GetPixel(dc, 20, 15), win::RGB(0, 0, 255));
  win::ReleaseDC(panel->Handle(), dc);
}

TEST_F(Buttons, LabelSizesToItsCaptionAndFocusesItsControl) {
  TForm* form = NewForm();
  auto* label = Put<TLabel>(form, 10, 10, 10, 10);
  auto* box = Put<TCheckBox>(form, 10, 40, 100, 17, u"Box");
  label->SetCaption(u"&Name");
  int one_line = label->Height();
  EXPECT_GT(label->Width(), 20);
  EXPECT_GT(one_line, 8);
  label->SetCaption(u"&Name and a much longer text");
  int wide = label->Width();
  label->SetWordWrap(true);
  label->SetWidth(wide / 2);
  label->SetCaption(label->Caption() + u" ");
  EXPECT_EQ(label->Width(), wide / 2);
  EXPECT_GT(label->Height(), one_line);

  label->SetFocusControl(box);
  auto* button = Put<TButton>(form, 10, 70, 75, 25, u"&Go");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  button->SetFocus();
  Pump();
  Key('N', display::kAlt, u"n");  // Alt plus the label's accelerator
  EXPECT_TRUE(box->Focused());
  Key('G', display::kAlt, u"g");  // clicks without taking the focus
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, u'n', 0), 1);
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(form->Perform(CM_DIALOGCHAR, u'x', 0), 0);
  box->Free();
  EXPECT_EQ(label->FocusControl(), nullptr);
}

// Scaled with its window to twice the density while its font stays as it was measured in (a font of the screen's
// density already), an auto-sized label keeps to its caption; one that does not auto-size scales its box.
TEST_F(Buttons, AnAutoSizedLabelScaledWithItsWindowKeepsToItsCaption) {
  TForm* form = NewForm();
  for (const bool autoSize : {true, false}) {
    SCOPED_TRACE(autoSize ? "auto-sized" : "fixed");
    auto* label = Put<TLabel>(form, 10, 10, 10, 10);
    label->SetAutoSize(autoSize);
    label->SetCaption(u"Устройство");
    const TRect before = label->BoundsRect();
    label->ChangeScale(192, 96);
    EXPECT_EQ(label->Left(), 2 * before.left);
    EXPECT_EQ(label->Top(), 2 * before.top);
    EXPECT_EQ(label->Width(), (autoSize ? 1 : 2) * (before.right - before.left));
    EXPECT_EQ(label->Height(), (autoSize ? 1 : 2) * (before.bottom - before.top));
  }
}

TEST_F(Buttons, AcceleratorChars) {
  struct Case {
    const char16_t* caption;
    Char accel;
  } cases[] = {{u"&Open", u'O'}, {u"Save &as", u'A'},    {u"A && B", 0},
               {u"&& &x", u'X'}, {u"Файл &поиск", u'П'}, {u"End&", 0}};
  for (const Case& c : cases) EXPECT_EQ(stdpaint::AccelOf(c.caption), c.accel) << int(&c - cases);
}

}  // namespace
