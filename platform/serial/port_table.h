#pragma once
// The machine's serial ports under the platform's names. The devices found at first use get COM1, COM2, ... in
// a stable order: the real UARTs among /dev/ttyS* (those whose sysfs "type" is not 0: the kernel creates
// placeholders for absent ones), then /dev/ttyUSB*, then /dev/ttyACM*, each by number. Then every path of the
// environment variable LTR40_SERIAL_PORTS (colon-separated, e.g. a pseudo-terminal's slave) gets the next COM
// number. LTR40_SERIAL_SCAN=0 leaves the devices of the machine out (tests that need a known list).
#include <string>
#include <vector>

#include "platform/rtl/types.h"

namespace serial {

struct PortEntry {
  rtl::String name;    // "COM1"
  std::string device;  // "/dev/ttyS0"
};

// The table, read on first use.
std::vector<PortEntry> Ports();
// Reads the devices and the environment again (tests that change LTR40_SERIAL_PORTS).
void RefreshPorts();
// The device of a COM name ("COM3", "\\.\COM3", any case); empty when there is none.
std::string DeviceOf(const rtl::String& name);

}  // namespace serial
