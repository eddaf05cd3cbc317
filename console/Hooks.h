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
  // Appends a line for each text, as a call of Zhurnal for each would, except that the whole batch carries one time
  // stamp, taken when it is logged.
  virtual void ZhurnalTeksty(Log log, std::span<const rtl::String> texts);
  // Appends a line for each line of bytes in the system code page, as a call of Zhurnal for each would, except that
  // the whole batch carries one time stamp, taken when it is logged.
  virtual void ZhurnalStroki(Log log, std::span<const std::string_view> lines);
  virtual void PerestroitPlitki() = 0;  // rebuilds every tile from the model
  // The hold of the view (see uderzhanie_vida). On: the FTP log gathers the lines logged to it and the status bar
  // takes its changes without repainting; off: the log takes the gathered lines at once, each with the stamp of
  // when it was logged, and both repaint once. Calls come in pairs.
  virtual void UderzhanieVida(bool on);
};

void setConsoleView(ConsoleView* view);  // nullptr detaches

void v_zhurnal(const rtl::String& text);
void v_zhurnal_obmena(const rtl::String& text);
void v_zhurnal_ftp(const rtl::String& text);
// Texts logged at one moment (a request's outcome, a file's name and text): one change of the log for them all.
void v_zhurnal_ftp(std::span<const rtl::String> texts);
// Lines of bytes in the system code page (names as the FTP server listed them), converted only when a log keeps them.
void v_zhurnal_ftp(std::span<const std::string_view> lines);
void perestroit_plitki();

// The hold of the view. A batch of texts applied one after another (a backlog of state files read in one FTP
// session) shows only its last state, and a rebuild of every tile, or a repaint of the FTP log and the status bar
// (both change at every file, and the main thread goes idle, so paints, between the server's replies), costs the
// main thread more than a text's parse. While the hold is on, a rebuild asked is only noted, the log gathers its
// lines and the status bar takes its changes unpainted, from the first line logged or rebuild asked. Turned off,
// it keeps what it holds until the next rebuild asked, which does it with everything held: a batch's last text is
// applied unheld and repainted once. konec_uderzhaniya turns it off and does what is held now; so does a batch
// that stalls: once nothing has been logged or asked for kUderzhanieMaxMs, what is held is done (when the thread's
// timers get their turn) and the hold stays on, for what comes next.
void uderzhanie_vida(bool on);
void konec_uderzhaniya();
constexpr unsigned kUderzhanieMaxMs = 1000;

}  // namespace console
