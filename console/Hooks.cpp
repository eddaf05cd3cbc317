#include "console/Hooks.h"

#include <utility>

#include "platform/rtl/strings.h"
#include "platform/win/winuser.h"

namespace console {

namespace {
ConsoleView* view = nullptr;
bool derzhat = false;              // rebuilds are held
bool otlozheno = false;            // one was asked while held
win::UINT_PTR taimer_zastoya = 0;  // does a held rebuild once the batch has stalled

void perestroit() {
  otlozheno = false;
  if (taimer_zastoya) win::KillTimer(nullptr, std::exchange(taimer_zastoya, 0));
  if (view) view->PerestroitPlitki();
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

void setConsoleView(ConsoleView* v) { view = v; }
void v_zhurnal(const rtl::String& text) { zhurnal(Log::Sobytiya, text); }
void v_zhurnal_obmena(const rtl::String& text) { zhurnal(Log::Obmen, text); }
void v_zhurnal_ftp(const rtl::String& text) { zhurnal(Log::Ftp, text); }
void v_zhurnal_ftp(std::span<const rtl::String> texts) {
  if (view) view->ZhurnalTeksty(Log::Ftp, texts);
}
void v_zhurnal_ftp(std::span<const std::string_view> lines) {
  if (view) view->ZhurnalStroki(Log::Ftp, lines);
}
void perestroit_plitki() {
  if (!derzhat) return perestroit();
  otlozheno = true;
  taimer_zastoya = win::SetTimer(nullptr, taimer_zastoya, kOtlozhenieMaxMs,
                                 [](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { perestroit(); });
}

void otlozhit_perestroenie(bool on) { derzhat = on; }

void perestroit_otlozhennoe() {
  derzhat = false;
  if (otlozheno) perestroit();
}

}  // namespace console
