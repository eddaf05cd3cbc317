#pragma once
// A Дилок 7Т2 pump-protection unit behind the controller's relay: Modbus ASCII functions 3 and 4 (read holding
// and input registers), 6 (write one) and 16 (write several) on a register file laid out by its firmware
// generation (below 27: settings block 0..35, meters 40..43, calibration 44..53, command 57, reset 59; from 27:
// block 0..38 with RS-485 speed, address and password in front, meters 64..67, calibration 68..77, command 81,
// reset 83). Registers 58 (clear statistics), 78..80 (automatic calibrations, run by reading them), 84..85
// (energy meter) and 86 (dead zone) are the same in both. The input registers mirror the meters (10..13 and
// 68..69) and hold the statistics block 36..67.
//
// Exception replies as a unit gives them: function | 0x80 with code 1 (function not supported), 2 (register
// outside the file) or 3 (count of 0 or above 125, or a byte count that does not match). Frames for another
// address get no answer.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tools/sim/controller.h"

namespace sim {

class Dilok7t2Unit {
 public:
  static constexpr int kRegistrov = 90;

  Dilok7t2Unit(std::uint8_t address, int firmware);

  // The registers of a unit as commissioned on a pump: settings, meters, calibration, dead zone and statistics.
  void FactorySettings();

  std::optional<std::vector<std::uint8_t>> Answer(const std::vector<std::uint8_t>& request);
  // Makes this unit the controller's Modbus handler.
  void Attach(Controller& controller);

  bool NewMap() const { return firmware >= 27; }
  int SettingsCount() const { return NewMap() ? 39 : 36; }
  int MeterBase() const { return NewMap() ? 64 : 40; }
  int CalibrationBase() const { return NewMap() ? 68 : 44; }
  int CommandRegister() const { return NewMap() ? 81 : 57; }
  int ResetRegister() const { return NewMap() ? 83 : 59; }

  std::uint8_t address;
  int firmware;
  std::array<std::uint16_t, kRegistrov> holding{};
  std::array<std::uint16_t, kRegistrov> input{};
  std::vector<int> calibrations;               // registers 80, 79, 78 in the order their reads ran a calibration
  int resets = 0, clears = 0;                  // full resets and statistics clears done
  std::optional<std::uint8_t> forceException;  // the next request is refused with this code

 private:
  void Mirror();  // input meters from the holding meters
};

// The Дилок 7Т2 units on the controller's device line, one per Modbus address, each made with factory settings on
// its first request. A unit's firmware is the version its line in the controller's status reports (hexadecimal,
// characters 8..11 of a line "6" + address), so it answers in the register map the console chose from that line;
// with no version there it is 0, which the console too serves with the older map.
class Dilok7t2Units {
 public:
  // Makes these units the controller's Modbus handler; they must outlive the controller's use of them.
  void Attach(Controller& controller);

  std::map<std::uint8_t, Dilok7t2Unit> units;
};

}  // namespace sim
