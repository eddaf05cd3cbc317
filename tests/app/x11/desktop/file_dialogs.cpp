// The file dialogs as a user meets them: the Дилок 7Т2 window's buttons that load settings from a file and save them
// to one bring up the platform's open and save dialogs, titled in Russian on the server, with Russian labels and
// buttons that show their texts whole, fields in the window colour, and Esc leaves them without a file.
#include <cstdint>
#include <string>

#include "devices/Dilok7t2.h"
#include "platform/forms/dialogs.h"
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
                  const win::POINT p = At(field, field->Width() - 6, field->Height() / 2);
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

}  // namespace
}  // namespace xtest
