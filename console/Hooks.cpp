#include "console/Hooks.h"

#include "platform/rtl/strings.h"

namespace console {

namespace {
ConsoleView* view = nullptr;

void zhurnal(Log log, const rtl::String& text) {
  if (view) view->Zhurnal(log, text);
}
}  // namespace

void ConsoleView::ZhurnalStroki(Log log, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) Zhurnal(log, rtl::AnsiToString(line));
}

void setConsoleView(ConsoleView* v) { view = v; }
void v_zhurnal(const rtl::String& text) { zhurnal(Log::Sobytiya, text); }
void v_zhurnal_obmena(const rtl::String& text) { zhurnal(Log::Obmen, text); }
void v_zhurnal_ftp(const rtl::String& text) { zhurnal(Log::Ftp, text); }
void v_zhurnal_ftp(std::span<const std::string_view> lines) {
  if (view) view->ZhurnalStroki(Log::Ftp, lines);
}
void perestroit_plitki() {
  if (view) view->PerestroitPlitki();
}

}  // namespace console
