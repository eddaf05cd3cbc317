#pragma once
// The four text-protocol field devices behind the controller's relay: each keeps its settings per device number,
// answers reads with them, applies writes and acknowledges them, and answers the Дилок 7Т commands (start, stop,
// reset, status, statistics). Unknown numbers get factory settings on first use.
#include <map>
#include <string>

#include "tools/sim/controller.h"
#include "tools/sim/dilok7t2.h"

namespace sim {

struct FieldDevices {
  // Дилок 7Т: the settings reply data (reply positions 6 to 67) and the pump state.
  std::map<std::string, std::string> dk7;
  std::map<std::string, bool> dk7Running;
  // ГЕЛТА: per number, channels "1".."8" (type, unit, four limits: 23 characters) and "9" (eight digits).
  std::map<std::string, std::map<char, std::string>> gelta;
  // Дилок ВЛ1: reply positions 6 to 26.
  std::map<std::string, std::string> vl;
  // ЦИРН16: sixteen digits.
  std::map<std::string, std::string> cirn;
  // Refuse writes (acknowledge with "N" in place of the letter) for these device numbers.
  std::map<std::string, bool> refuse;

  // The Дилок 7Т status data (reply positions 6 to 46) for its current state.
  std::string Dk7Status(const std::string& number);
};

// Registers the devices' handlers; state must outlive the controller's use of them.
void AddFieldDevices(Controller& c, FieldDevices& state);

// Every field device the console has a window for, as ltr40-sim serves them: the four above and the Дилок 7Т2
// units.
struct AllFieldDevices : FieldDevices {
  Dilok7t2Units dk72;
};
void AddAllFieldDevices(Controller& c, AllFieldDevices& state);

}  // namespace sim
