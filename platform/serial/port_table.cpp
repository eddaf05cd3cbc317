#include "platform/serial/port_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/rtl/strings.h"

namespace serial {
namespace {

std::mutex table_mutex;
bool table_read = false;
std::vector<PortEntry> table;

bool IsCharDevice(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A ttyS device is a real UART when its sysfs type is a known UART (not PORT_UNKNOWN, 0).
bool IsRealUart(const std::string& name) {
  std::ifstream type("/sys/class/tty/" + name + "/type");
  int value = 0;
  return type >> value && value != 0;
}

// The devices /dev/<prefix>N, by N.
std::vector<std::string> Numbered(const std::string& prefix, bool uart) {
  std::vector<std::pair<long, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 6)
      continue;
    if (!IsCharDevice("/dev/" + name) || (uart && !IsRealUart(name))) continue;
    found.emplace_back(std::stol(digits), "/dev/" + name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(f.second);
  return paths;
}

void ReadLocked() {
  table.clear();
  std::vector<std::string> devices;
  const char* scan = std::getenv("LTR40_SERIAL_SCAN");
  if (!scan || std::string(scan) != "0") {
    for (auto [prefix, uart] : {std::pair{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}}) {
      auto found = Numbered(prefix, uart);
      devices.insert(devices.end(), found.begin(), found.end());
    }
  }
  if (const char* extra = std::getenv("LTR40_SERIAL_PORTS")) {
    std::string list = extra;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::string path = list.substr(start, end - start);
      if (!path.empty() && std::find(devices.begin(), devices.end(), path) == devices.end()) devices.push_back(path);
      start = end + 1;
    }
  }
  for (std::size_t i = 0; i < devices.size(); ++i)
    table.push_back({u"COM" + rtl::IntToStr(static_cast<int>(i + 1)), devices[i]});
  table_read = true;
}

}  // namespace

std::vector<PortEntry> Ports() {
  std::lock_guard g(table_mutex);
  if (!table_read) ReadLocked();
  return table;
}

void RefreshPorts() {
  std::lock_guard g(table_mutex);
  ReadLocked();
}

std::string DeviceOf(const rtl::String& name) {
  rtl::String n = name;
  if (n.size() > 4 && n.compare(0, 4, u"\\\\.\\") == 0) n = n.substr(4);
  for (const auto& entry : Ports())
    if (rtl::SameText(entry.name, n)) return entry.device;
  return {};
}

}  // namespace serial
