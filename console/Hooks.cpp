#include "console/Hooks.h"

#include <utility>

#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace console {

namespace {
ConsoleView* view = nullptr;
bool derzhat = false;              // rebuilds and repaints are held
bool otlozheno = false;            // a rebuild was asked while held
bool okna = false;                 // the view's windows are held unpainted
win::UINT_PTR taimer_zastoya = 0;  // does what is held once the batch has stalled

// What the hold kept is done: the tiles rebuilt when a rebuild is asked (or was, while held), and the windows
// held repainted.
void otpustit(bool perestroit) {
  if (taimer_zastoya) win::KillTimer(nullptr, std::exchange(taimer_zastoya, 0));
  perestroit |= std::exchange(otlozheno, false);
  if (view && perestroit) view->PerestroitPlitki();
  if (std::exchange(okna, false) && view) view->DerzhatOtrisovku(false);
}

// A change under the hold: the windows are held (again, after a stall) and the stall is timed from now.
void derzhat_izmenenie() {
  if (!std::exchange(okna, true) && view) view->DerzhatOtrisovku(true);
  taimer_zastoya = win::SetTimer(nullptr, taimer_zastoya, kOtlozhenieMaxMs,
                                 [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { otpustit(false); });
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

void ConsoleView::DerzhatOtrisovku(bool) {}

void setConsoleView(ConsoleView* v) {
  // A view going away takes its windows' hold with it.
  if (std::exchange(okna, false) && view) view->DerzhatOtrisovku(false);
  view = v;
}
void v_zhurnal(const rtl::String& text) { zhurnal(Log::Sobytiya, text); }
void v_zhurnal_obmena(const rtl::String& text) { zhurnal(Log::Obmen, text); }
void v_zhurnal_ftp(const rtl::String& text) { v_zhurnal_ftp(std::span(&text, 1)); }
void v_zhurnal_ftp(std::span<const rtl::String> texts) {
  if (derzhat) derzhat_izmenenie();
  if (view) view->ZhurnalTeksty(Log::Ftp, texts);
}
void v_zhurnal_ftp(std::span<const std::string_view> lines) {
  if (derzhat) derzhat_izmenenie();
  if (view) view->ZhurnalStroki(Log::Ftp, lines);
}
void perestroit_plitki() {
  if (!derzhat) return otpustit(true);
  otlozheno = true;
  derzhat_izmenenie();
}

void otlozhit_perestroenie(bool on) { derzhat = on; }

void perestroit_otlozhennoe() {
  derzhat = false;
  otpustit(false);
}

}  // namespace console
