#include "tools/sim/dilok7t2.h"

#include <algorithm>
#include <string_view>

namespace sim {

Dilok7t2Unit::Dilok7t2Unit(std::uint8_t address, int firmware) : address(address), firmware(firmware) {}

void Dilok7t2Unit::FactorySettings() {
  // П01..П36 in order (П34..П36 only in the newer map): a 25 A pump on a 1.0 MPa pressure and a 10 m level sensor.
  static const std::uint16_t kP[36] = {1, 25, 35, 5, 110, 5, 420, 340, 10, 1000, 150, 400, 1000, 20,   80, 1,  1,  0,
                                       0, 0,  15, 3, 60,  5, 10,  10,  0,  1,    1,   0,   0,    1600, 5,  60, 30, 0};
  const int p01 = NewMap() ? 3 : 0, link = NewMap() ? 0 : 33;
  for (int i = 0; i < SettingsCount() - 3; ++i) holding[p01 + i] = kP[i];
  holding[link] = 2;  // 9600 bit/s
  holding[link + 1] = address;
  holding[link + 2] = 1234;  // password
  auto put32 = [this](int reg, std::uint32_t v) {
    holding[reg] = static_cast<std::uint16_t>(v);
    holding[reg + 1] = static_cast<std::uint16_t>(v >> 16);
  };
  put32(MeterBase(), 123456);           // m³ of water
  put32(MeterBase() + 2, 1234 * 3600);  // motor hours, in seconds
  put32(84, 456789);                    // 4567.89 kW·h
  static const std::uint16_t kCalibration[10] = {1002, 998, 1001, 1000, 999, 1003, 512, 515, 2048, 2050};
  for (int i = 0; i < 10; ++i) holding[CalibrationBase() + i] = kCalibration[i];
  holding[86] = 2;  // dead zone, %
  // Statistics: extreme currents, voltages (tenths), pressure (hundredths) and level (tenths), guard closed; one
  // dry-run stop and one overcurrent of phase A in the error buffer and the error register.
  static const std::uint16_t kStatistics[20] = {152,  149,  155,  98,   101,  97,  0,   0,  0,  4010,
                                                3980, 4040, 3620, 3650, 3600, 412, 135, 85, 18, 0};
  for (int i = 0; i < 20; ++i) input[36 + i] = kStatistics[i];
  input[56] = 17 << 8 | 4;
  input[66] = 1 << 3;
  input[67] = 1 << 0;
  Mirror();
}

void Dilok7t2Unit::Mirror() {
  for (int i = 0; i < 4; ++i) input[10 + i] = holding[MeterBase() + i];
  input[68] = holding[84];
  input[69] = holding[85];
}

std::optional<std::vector<std::uint8_t>> Dilok7t2Unit::Answer(const std::vector<std::uint8_t>& q) {
  if (q.size() < 2 || q[0] != address) return std::nullopt;
  const std::uint8_t fn = q[1];
  auto refuse = [&](std::uint8_t code) { return std::vector<std::uint8_t>{address, std::uint8_t(fn | 0x80), code}; };
  if (forceException) {
    std::uint8_t code = *forceException;
    forceException.reset();
    return refuse(code);
  }
  if (fn != 3 && fn != 4 && fn != 6 && fn != 16) return refuse(1);
  if (q.size() < 6) return refuse(3);
  const int first = q[2] << 8 | q[3];
  const int second = q[4] << 8 | q[5];
  if (fn == 6) {
    if (q.size() != 6) return refuse(3);
    if (first >= kRegistrov) return refuse(2);
    holding[first] = static_cast<std::uint16_t>(second);
    if (first == 58 && second == 1) {
      for (int i = 36; i < 68; ++i) input[i] = 0;
      ++clears;
    }
    if (first == ResetRegister() && second == 1) ++resets;
    Mirror();
    return q;
  }
  const int count = second;
  if (count == 0 || count > 125) return refuse(3);
  if (first + count > kRegistrov) return refuse(2);
  if (fn == 16) {
    if (q.size() != 7 + 2u * count || q[6] != 2 * count) return refuse(3);
    for (int i = 0; i < count; ++i) holding[first + i] = static_cast<std::uint16_t>(q[7 + 2 * i] << 8 | q[8 + 2 * i]);
    Mirror();
    return std::vector<std::uint8_t>(q.begin(), q.begin() + 6);
  }
  if (q.size() != 6) return refuse(3);
  if (fn == 3)
    for (int r = 78; r <= 80; ++r)
      if (first <= r && r < first + count) calibrations.push_back(r);
  const auto& file = fn == 3 ? holding : input;
  std::vector<std::uint8_t> a = {address, fn, std::uint8_t(2 * count)};
  for (int i = 0; i < count; ++i) {
    a.push_back(static_cast<std::uint8_t>(file[first + i] >> 8));
    a.push_back(static_cast<std::uint8_t>(file[first + i]));
  }
  return a;
}

void Dilok7t2Unit::Attach(Controller& controller) {
  controller.OnModbus([this](Controller&, const std::vector<std::uint8_t>& q) { return Answer(q); });
}

namespace {

int HexValue(std::string_view digits) {
  int v = 0;
  for (char c : digits) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return digits.empty() ? -1 : v;
}

// The firmware version of the unit at this address in the controller's status lines, 0 when none gives it.
int ReportedFirmware(const Controller& c, std::uint8_t address) {
  for (const std::string& line : c.statusLines)
    if (line.size() >= 3 && line[0] == '6' && HexValue(std::string_view(line).substr(1, 2)) == address)
      return line.size() >= 11 ? std::max(HexValue(std::string_view(line).substr(7, 4)), 0) : 0;
  return 0;
}

}  // namespace

void Dilok7t2Units::Attach(Controller& controller) {
  controller.OnModbus(
      [this](Controller& c, const std::vector<std::uint8_t>& q) -> std::optional<std::vector<std::uint8_t>> {
        if (q.empty()) return std::nullopt;
        auto it = units.find(q[0]);
        if (it == units.end()) {
          it = units.emplace(q[0], Dilok7t2Unit(q[0], ReportedFirmware(c, q[0]))).first;
          it->second.FactorySettings();
        }
        return it->second.Answer(q);
      });
}

}  // namespace sim
