#include "devices/Soobshcheniya.h"

#include <array>

#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace devices {
namespace {

struct Para {
  const char16_t* key;
  const char16_t* ru;
};
constexpr std::array<Para, 11> kKnopki{{{u"Yes", u"Да"},
                                        {u"No", u"Нет"},
                                        {u"OK", u"OK"},
                                        {u"Cancel", u"Отмена"},
                                        {u"Abort", u"Прервать"},
                                        {u"Retry", u"Повтор"},
                                        {u"Ignore", u"Пропуск"},
                                        {u"All", u"Все"},
                                        {u"NoToAll", u"Нет Всем"},
                                        {u"YesToAll", u"Да Всем"},
                                        {u"Help", u"Помощь"}}};

// Titles by dialog type; the English side is whatever the library puts on that type.
constexpr std::array<std::pair<forms::TMsgDlgType, const char16_t*>, 4> kZagolovki{{
    {forms::TMsgDlgType::mtConfirmation, u"Подтвердите"},
    {forms::TMsgDlgType::mtInformation, u"Сообщение"},
    {forms::TMsgDlgType::mtWarning, u"Предупреждение"},
    {forms::TMsgDlgType::mtError, u"Ошибка"},
}};

OtvetDialoga& hook() {
  static OtvetDialoga h;
  return h;
}

// Explicit line breaks of the message; one in its last two characters does not count.
int strok(const String& text) {
  int n = 1;
  for (std::size_t p = 0; p + 2 < text.size(); ++p)
    if (text[p] == u'\r' && text[p + 1] == u'\n') ++n;
  return n;
}

// The offsets below are pixels at 96 per inch. The dialog is built at the screen's density, so on a denser screen
// they grow with it and the box keeps its proportions.
void razmestit(forms::TForm* d) {
  const int ppi = d->CurrentPPI();
  const forms::TDesignScale px{ppi};
  int n = 1, niz_metki = 0, niz_knopok = 0;
  for (int i = 0; i < d->ComponentCount(); ++i) {
    auto* c = dynamic_cast<forms::TControl*>(d->Components(i));
    if (!c) continue;
    if (c->Name() == u"Image") {  // the kind's icon
      c->SetTop(c->Top() - px(4));
      continue;
    }
    if (!dynamic_cast<forms::TWinControl*>(c)) {  // the message text
      n = strok(c->Caption());
      c->SetTop(c->Top() + px(n == 1 ? 2 : n == 2 ? -2 : -4));
      niz_metki = c->Top() + c->Height();
      continue;
    }
    String key = c->Caption();
    if (auto amp = key.find(u'&'); amp != String::npos) key.erase(amp, 1);
    key = rtl::UpperCase(udalit_simvol(key, u' '));
    for (const Para& p : kKnopki)
      if (key == rtl::UpperCase(String(p.key))) {
        c->SetCaption(p.ru);
        break;
      }
    c->SetTop(niz_metki + px(n == 1 ? 20 : n == 2 ? 12 : 10));
    niz_knopok = c->Top() + c->Height();
  }
  // At 96 the box is 42 pixels taller than the buttons' bottom: its caption and frame, and a margin under the
  // buttons. The caption and frame are the desktop's own at any density, so it is the margin that grows, inside the
  // client area.
  const int ramka_96 =
      win::GetSystemMetricsForDpi(win::SM_CYCAPTION, 96) + 2 * win::GetSystemMetricsForDpi(win::SM_CYFIXEDFRAME, 96);
  d->SetClientHeight(niz_knopok + px(42 - ramka_96));
}

void polozhit(forms::TForm* d) {
  const int sw = forms::Screen ? forms::Screen->Width() : 800, sh = forms::Screen ? forms::Screen->Height() : 600;
  forms::TCustomForm* f = forms::Screen ? forms::Screen->ActiveForm() : nullptr;
  int left, top;
  if (f && f->Visible()) {
    left = f->Left() + f->Width() / 2 - d->Width() / 2;
    top = f->Top() + f->Height() / 2 - d->Height() / 2;
    // Deliberate: clamped at 0 last: a box taller than the screen keeps its caption on it.
    top = std::max(0, std::min(top, sh - d->Height()));
    left = std::max(0, std::min(left, sw - d->Width()));
  } else {
    left = (sw - d->Width()) / 2;
    top = (sh - d->Height()) / 2;
  }
  d->SetPosition(forms::TPosition::poDesigned);
  d->SetBounds(left, top, d->Width(), d->Height());
}

}  // namespace

String udalit_simvol(const String& text, char16_t c) {
  String out;
  for (char16_t ch : text)
    if (ch != c) out += ch;
  return out;
}

void ustanovit_otvet_dialoga(OtvetDialoga h) { hook() = std::move(h); }

int pokazat_dialog(const String& text, forms::TMsgDlgType tip, forms::TMsgDlgButtons knopki) {
  forms::TForm* d = forms::CreateMessageDialog(text, tip, knopki);
  int result = 0;
  {
    rtl::ScopeExit osvobodit([d] { d->Free(); });
    const String caption = d->Caption();
    for (const auto& [t, ru] : kZagolovki)
      if (caption == forms::MsgDlgCaption(t)) {
        d->SetCaption(ru);
        break;
      }
    razmestit(d);
    polozhit(d);
    result = hook() ? hook()(d) : d->ShowModal();
  }
  if (forms::Application) forms::Application->ProcessMessages();
  return result;
}

void pokazat_soobshchenie(const String& text) {
  pokazat_dialog(text, forms::TMsgDlgType::mtInformation, {forms::TMsgDlgBtn::mbOK});
}

bool zaprosit_podtverzhdenie(const String& text) {
  return pokazat_dialog(text, forms::TMsgDlgType::mtConfirmation, forms::mbYesNo) == forms::mrYes;
}

}  // namespace devices
