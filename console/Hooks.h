#pragma once
// What the model needs from the main window: its three logs and the rebuild of the device tiles. The main
// window installs its implementation; until then (and in tests without one) the calls do nothing.
#include <span>
#include <string_view>

#include "platform/rtl/types.h"

namespace console {

enum class Log { Sobytiya, Obmen, Ftp };  // event log, traffic log, FTP log

class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  virtual void Zhurnal(Log log, const rtl::String& text) = 0;  // appends one time-stamped line
  // Appends a line for each line of bytes in the system code page, as a call of Zhurnal for each would, except that
  // the whole batch carries one time stamp, taken when it is logged.
  virtual void ZhurnalStroki(Log log, std::span<const std::string_view> lines);
  virtual void PerestroitPlitki() = 0;  // rebuilds every tile from the model
};

void setConsoleView(ConsoleView* view);  // nullptr detaches

void v_zhurnal(const rtl::String& text);
void v_zhurnal_obmena(const rtl::String& text);
void v_zhurnal_ftp(const rtl::String& text);
// Lines of bytes in the system code page (names as the FTP server listed them), converted only when a log keeps them.
void v_zhurnal_ftp(std::span<const std::string_view> lines);
void perestroit_plitki();

}  // namespace console
