// Every window of the assembled program, as built, holds its texts: a caption fits its control (button, check
// box, radio button, group box), a label stays inside its parent, and no text-bearing control lies over a
// sibling. Measured with each control's own font through the platform's text metrics, so a narrower layout or
// a wider stand-in font shows up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "console/Kontroller.h"
#include "console/Ob_Fr.h"
#include "console/Unit1.h"
#include "console/Upravlenie_Spiskom.h"
#include "devices/Dilok7t.h"
#include "platform/forms/comctrls.h"
#include "platform/forms/containers.h"
#include "platform/forms/edits.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/strings.h"
#include "skin/controls/sButton.h"
#include "tests/app/unit/support/started_app.h"

namespace {

using Windows = apptest::StartedApp;

// The width of the caption's longest line in the control's font.
int TextWidth(forms::TControl* c, const rtl::String& text) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, c->Font()->Handle());
  int widest = 0;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find_first_of(u"\r\n", from);
    if (end == rtl::String::npos) end = text.size();
    win::SIZE sz{};
    win::GetTextExtentPoint32W(dc, text.data() + from, static_cast<int>(end - from), &sz);
    widest = std::max(widest, static_cast<int>(sz.cx));
    from = text.find_first_not_of(u"\r\n", end);
    if (from == rtl::String::npos) break;
  }
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return widest;
}

// The lines DrawText breaks the text into within that width, in the control's font.
int Lines(forms::TControl* c, const rtl::String& text, int width) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, c->Font()->Handle());
  win::TEXTMETRICW tm{};
  win::GetTextMetricsW(dc, &tm);
  win::RECT r{0, 0, width, 0};
  win::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r,
                 win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_EXPANDTABS);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return (r.bottom - r.top) / std::max(1, static_cast<int>(tm.tmHeight));
}

bool HasText(forms::TControl* c) {
  return dynamic_cast<forms::TLabel*>(c) || dynamic_cast<forms::TButtonControl*>(c) ||
         dynamic_cast<forms::TCustomGroupBox*>(c);
}

std::string Name(forms::TControl* c) {
  std::string text = rtl::StringToUtf8(c->Caption());
  return "\"" + text + "\" (" + std::to_string(c->Left()) + "," + std::to_string(c->Top()) + " " +
         std::to_string(c->Width()) + "x" + std::to_string(c->Height()) + ")";
}

// The room the control leaves its caption: the button's face less its bevel, a check mark's box and gap, the
// group frame's indent on both sides.
int Room(forms::TControl* c) {
  if (dynamic_cast<forms::TCheckBox*>(c) || dynamic_cast<forms::TRadioButton*>(c)) return c->Width() - 17;
  if (dynamic_cast<forms::TCustomGroupBox*>(c)) return c->Width() - 16;
  if (dynamic_cast<forms::TButtonControl*>(c)) return c->Width() - 8;
  return c->Width();
}

void Check(forms::TWinControl* parent, const std::string& where, std::ostringstream& out) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    forms::TControl* c = parent->Controls(i);
    if (!c->Visible() && !dynamic_cast<forms::TTabSheet*>(c)) continue;  // every page, not just the one shown
    if (HasText(c) && !c->Caption().empty()) {
      const int w = TextWidth(c, c->Caption());
      if (w > Room(c)) out << where << ": " << Name(c) << " needs " << w << " px\n";
      // A skinned button breaks its caption at the right of its text rectangle, which runs from the content
      // margin to the width less two margins: one line is all it shows.
      if (auto* b = dynamic_cast<skin::TsButton*>(c);
          b && Lines(c, c->Caption(), b->Width() - 3 * b->ContentMargin()) > 1)
        out << where << ": " << Name(c) << " breaks its caption into lines\n";
    }
    // A scroll box shows what lies beyond its edge by scrolling; any other parent cuts it off. An empty label
    // shows nothing.
    const bool pustaya = dynamic_cast<forms::TLabel*>(c) && c->Caption().empty();
    if (!pustaya && !dynamic_cast<forms::TScrollBox*>(parent) && c->Align() == forms::TAlign::alNone &&
        (c->Left() < 0 || c->Top() < 0 || c->Left() + c->Width() > parent->ClientWidth() ||
         c->Top() + c->Height() > parent->ClientHeight()))
      out << where << ": " << Name(c) << " leaves its parent " << Name(parent) << "\n";
    for (int j = i + 1; j < parent->ControlCount(); ++j) {
      forms::TControl* d = parent->Controls(j);
      if (!d->Visible() || !(HasText(c) || HasText(d))) continue;
      if (c->Align() != forms::TAlign::alNone || d->Align() != forms::TAlign::alNone) continue;
      forms::TRect a = c->BoundsRect(), b = d->BoundsRect();
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        out << where << ": " << Name(c) << " overlaps " << Name(d) << "\n";
    }
    // An edit's own parts (a spin edit's buttons) are the edit's affair.
    if (auto* w = dynamic_cast<forms::TWinControl*>(c); w && !dynamic_cast<forms::TCustomEdit*>(c))
      Check(w, where, out);
  }
}

TEST_F(Windows, EveryWindowHoldsItsTexts) {
  std::ostringstream out;
  for (int i = 0; i < forms::Application->ComponentCount(); ++i) {
    auto* f = dynamic_cast<forms::TCustomForm*>(forms::Application->Components(i));
    if (!f) continue;
    Check(f, rtl::StringToUtf8(f->Caption()), out);
  }
  EXPECT_EQ(out.str(), "");
}

// The tiles of the controller and of Дилок 7Т units in their longest states: every caption and value fits its
// 145-pixel column, drawn 3 pixels in.
TEST_F(Windows, TilesHoldTheirTexts) {
  console::SozdatLTR(u"89001234567");
  console::zapisat_parametr(1, 3, u"Снят с охраны", 0);
  // clang-format off
  for (const char16_t* s : {u"0001 U001200130014220221222123411112222333301A0",   // "Авария по напряжениям"
                            u"0002 N001200130014220221222123411112222333301A0",   // "Двигатель работает"
                            u"0003 S00120013001422022122212341111222233330\xADA"})  // "Откл. по сухому ходу",
                                                                                 // barbotage "Вкл, без аварии, д сухой."
    devices::Rszbor_DK7(s, u"10:00:00");
  // clang-format on
  console::Form1->perestroit_plitki();
  std::ostringstream out;
  for (console::TFrame2* t : console::Form1->plitki) {
    forms::TStringGrid* g = t->StringGrid1;
    console::zapolnit_plitku(g->Tag());
    for (int r = 0; r < console::spisok_plitki.Count(); ++r) {
      const console::Pr_par& row = console::stroka_plitki(r);
      const rtl::String texts[2] = {row.nazvanie, row.data.str()};
      for (int c = 0; c < 2; ++c)
        if (3 + TextWidth(g, texts[c]) > g->ColWidths(c))
          out << rtl::StringToUtf8(t->sPanel1->Caption()) << ": \"" << rtl::StringToUtf8(texts[c]) << "\" needs "
              << 3 + TextWidth(g, texts[c]) << " px\n";
    }
  }
  EXPECT_EQ(out.str(), "");
  EXPECT_GE(console::Form1->plitki.size(), 4u);
}

}  // namespace
