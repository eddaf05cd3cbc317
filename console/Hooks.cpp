#include "console/Hooks.h"

#include "platform/rtl/strings.h"

namespace console {

namespace {
ConsoleView* view = nullptr;

void zhurnal(Log log, const rtl::String& text) {
  if (view) view->Zhurnal(log, text);
}
}  // namespace

void setConsoleView(ConsoleView* v) { view = v; }
void v_zhurnal(const rtl::String& text) { zhurnal(Log::Sobytiya, text); }
void v_zhurnal_obmena(const rtl::String& text) { zhurnal(Log::Obmen, text); }
void v_zhurnal_ftp(const rtl::String& text) { zhurnal(Log::Ftp, text); }
void v_zhurnal_ftp(std::string_view bytes) {
  if (view) view->Zhurnal(Log::Ftp, rtl::AnsiToString(bytes));
}
void perestroit_plitki() {
  if (view) view->PerestroitPlitki();
}

}  // namespace console
