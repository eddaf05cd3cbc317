#include "console/Hooks.h"

#include <utility>

#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace console {

namespace {
ConsoleView* view = nullptr;

// What the hold keeps back from the view.
enum class Derzhit {
  Nichego,
  Okna,         // the view's windows, unpainted
  OknaIPlitki,  // and a rebuild asked
  Plitki,       // a rebuild, for a view whose windows were let go as it was replaced
};
bool Okna(Derzhit d) { return d == Derzhit::Okna || d == Derzhit::OknaIPlitki; }
bool Plitki(Derzhit d) { return d == Derzhit::OknaIPlitki || d == Derzhit::Plitki; }

// The hold of the view, changed only by ustanovit.
struct Uderzhanie {
  bool vkl = false;                    // what is asked of the view from now is held
  Derzhit derzhit = Derzhit::Nichego;  // what is held
};
Uderzhanie uderzhanie;

// What comes with a change of the hold besides the view following it.
enum class Povod {
  Net,
  Izmenenie,   // a change was held just now: the stall is timed from now
  Perestroit,  // a rebuild is asked and not held: it is done now
};

void Zastoi(win::HWND, win::UINT, win::UINT_PTR, win::DWORD);

// The one setter of the hold. The view follows what is held: its windows held or let go, the tiles rebuilt when a
// rebuild held is let go or one is asked unheld (before the windows are let go, so that they repaint once, with the
// new tiles). The stall timer runs while anything is held, timed anew at each change held.
void ustanovit(Uderzhanie novoe, Povod povod = Povod::Net) {
  static win::UINT_PTR taimer = 0;
  const Derzhit bylo = std::exchange(uderzhanie, novoe).derzhit, stalo = novoe.derzhit;
  if (Okna(stalo) && !Okna(bylo) && view) view->UderzhanieVida(true);
  if (stalo == Derzhit::Nichego) {
    if (taimer) win::KillTimer(nullptr, std::exchange(taimer, 0));
  } else if (povod == Povod::Izmenenie || !taimer) {
    taimer = win::SetTimer(nullptr, taimer, kUderzhanieMaxMs, Zastoi);
  }
  if ((povod == Povod::Perestroit || (Plitki(bylo) && !Plitki(stalo))) && view) view->PerestroitPlitki();
  if (Okna(bylo) && !Okna(stalo) && view) view->UderzhanieVida(false);
}

// A batch that stalls: what is held is done, and the hold stays as it was asked, for what comes next.
void Zastoi(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { ustanovit({uderzhanie.vkl, Derzhit::Nichego}); }

// A change held: the windows are held (again, after a stall) and the stall is timed from now.
void izmenenie(bool perestroit) {
  const bool plitki = perestroit || Plitki(uderzhanie.derzhit);
  ustanovit({true, plitki ? Derzhit::OknaIPlitki : Derzhit::Okna}, Povod::Izmenenie);
}

void zhurnal(Log log, const rtl::String& text) {
  if (view) view->Zhurnal(log, text);
}
}  // namespace

void ConsoleView::ZhurnalTeksty(Log log, std::span<const rtl::String> texts) {
  for (const rtl::String& text : texts) Zhurnal(log, text);
}

void ConsoleView::ZhurnalStroki(Log log, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) Zhurnal(log, rtl::AnsiToString(line));
}

void ConsoleView::UderzhanieVida(bool) {}

void setConsoleView(ConsoleView* v) {
  // A view going away takes its windows' hold with it; a rebuild held is done for the view that comes.
  if (Okna(uderzhanie.derzhit))
    ustanovit({uderzhanie.vkl, Plitki(uderzhanie.derzhit) ? Derzhit::Plitki : Derzhit::Nichego});
  view = v;
}
void v_zhurnal(const rtl::String& text) { zhurnal(Log::Sobytiya, text); }
void v_zhurnal_obmena(const rtl::String& text) { zhurnal(Log::Obmen, text); }
void v_zhurnal_ftp(const rtl::String& text) { v_zhurnal_ftp(std::span(&text, 1)); }
void v_zhurnal_ftp(std::span<const rtl::String> texts) {
  if (uderzhanie.vkl) izmenenie(false);
  if (view) view->ZhurnalTeksty(Log::Ftp, texts);
}
void v_zhurnal_ftp(std::span<const std::string_view> lines) {
  if (uderzhanie.vkl) izmenenie(false);
  if (view) view->ZhurnalStroki(Log::Ftp, lines);
}
void perestroit_plitki() {
  if (!uderzhanie.vkl) return ustanovit({}, Povod::Perestroit);  // with whatever is held
  izmenenie(true);
}

void uderzhanie_vida(bool on) { ustanovit({on, uderzhanie.derzhit}); }

void konec_uderzhaniya() { ustanovit({}); }

}  // namespace console
