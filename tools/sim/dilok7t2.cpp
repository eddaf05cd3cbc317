#include "tools/sim/dilok7t2.h"

namespace sim {

Dilok7t2Unit::Dilok7t2Unit(std::uint8_t address, int firmware) : address(address), firmware(firmware) {}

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

}  // namespace sim
