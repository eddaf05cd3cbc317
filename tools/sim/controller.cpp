#include "tools/sim/controller.h"

#include <cstdio>

#include "platform/rtl/clock.h"
#include "platform/rtl/dates.h"

namespace sim {

namespace {

constexpr std::size_t kMaxLine = 64 * 1024;  // longer than any block or file the console writes

std::uint8_t Sum(std::string_view text) {
  std::uint8_t sum = 0;
  for (char c : text) sum = static_cast<std::uint8_t>(sum + static_cast<unsigned char>(c));
  return sum;
}

// "LTR" or "LTV" when the text starts with "!" or "$" and names a family, else "LTR".
std::string FamilyOf(std::string_view text) {
  if (text.size() >= 4 && text.substr(1, 2) == "LT" && (text[3] == 'R' || text[3] == 'V'))
    return std::string(text.substr(1, 3));
  return "LTR";
}

// Two decimal digits at pos, or -1.
int Digits2(std::string_view s, std::size_t pos) {
  if (pos + 2 > s.size()) return -1;
  int v = 0;
  for (std::size_t i = pos; i < pos + 2; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

std::string Checksum(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::uint8_t sum = Sum(text);
  return {kHex[sum >> 4], kHex[sum & 15]};
}

std::string Frame(std::string_view text, char end) {
  std::string out(text);
  out += Checksum(text);
  out += end;
  return out;
}

std::string ModbusFrame(const std::vector<std::uint8_t>& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = ":";
  std::uint8_t sum = 0;
  auto put = [&](std::uint8_t b) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (std::uint8_t b : bytes) {
    put(b);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  put(static_cast<std::uint8_t>(0x100 - sum));
  return out;
}

bool ChecksumOk(std::string_view text) {
  if (text.size() < 3) return false;  // at least one character under the sum
  return text.substr(text.size() - 2) == Checksum(text.substr(0, text.size() - 2));
}

Controller::Controller() {
  phones.fill(std::string(13, '0'));
  AddDefaults();
}

void Controller::On(std::string prefix, Handler handler) { handlers_[std::move(prefix)] = std::move(handler); }

void Controller::OnDevice(std::string prefix, DeviceHandler handler) {
  devices_[std::move(prefix)] = std::move(handler);
}

void Controller::AddSetting(const std::string& readPrefix, const std::string& writePrefix, std::string initial) {
  values[readPrefix] = std::move(initial);
  On(readPrefix,
     [readPrefix](Controller& c, std::string_view) { return "$" + readPrefix.substr(1) + c.values[readPrefix]; });
  On(writePrefix, [readPrefix](Controller& c, std::string_view text) {
    c.values[readPrefix] = std::string(text.substr(readPrefix.size()));
    return "$" + std::string(text.substr(1));
  });
}

std::vector<std::string> Controller::Receive(std::string_view bytes) {
  std::vector<std::string> replies;
  for (char c : bytes) {
    if (c != '\n') {
      line_ += c;
      if (line_.size() > kMaxLine) line_.erase(0, line_.size() - kMaxLine);  // no end in sight: keep the tail
      continue;
    }
    std::size_t start = line_.find('!');
    if (start != std::string::npos && line_.compare(start, 3, "!#:") == 0 &&
        line_.find('\n', start) == std::string::npos) {
      line_ += c;  // the Modbus frame's own CR LF: the controller's checksum and LF follow
      continue;
    }
    std::string line;
    line.swap(line_);
    if (start == std::string::npos) continue;  // noise, or the CR of a repeat
    std::string_view framed = std::string_view(line).substr(start);
    std::optional<std::string> reply;
    if (!ChecksumOk(framed)) {
      ++checksumErrors;
      reply = "$" + FamilyOf(framed) + "K";
    } else {
      std::string_view text = framed.substr(0, framed.size() - 2);
      commands.emplace_back(text);
      reply = Execute(text);
    }
    if (reply) replies.push_back(std::move(*reply));
  }
  return replies;
}

std::optional<std::string> Controller::Execute(std::string_view text) {
  for (std::size_t len = text.size(); len > 0; --len) {
    auto it = handlers_.find(text.substr(0, len));
    if (it != handlers_.end()) return it->second(*this, text);
  }
  return "$" + FamilyOf(text) + "N";  // no such command
}

std::optional<std::string> Controller::Relay(std::string_view text) {
  // "!" + "#" + prefix(3) + number(3) + body + two digits + CR, or "!#" + a Modbus ASCII frame
  std::string_view inner = text.substr(1);
  if (inner.substr(0, 2) == "#:") return RelayModbus(inner.substr(1));
  if (inner.empty() || inner.back() != '\r' || !ChecksumOk(inner.substr(0, inner.size() - 1))) return "$~S";
  inner = inner.substr(0, inner.size() - 3);
  if (inner.size() < 7) return "$~N";
  auto it = devices_.find(inner.substr(0, 4));
  if (it == devices_.end()) return "$~N";
  std::optional<std::string> reply = it->second(*this, inner.substr(4, 3), inner.substr(7));
  return reply ? "$~" + *reply : std::string("$~S");
}

std::optional<std::string> Controller::RelayModbus(std::string_view frame) {
  // ":" + hex pairs (address .. data, LRC) + CR LF
  if (frame.size() < 7 || frame.substr(frame.size() - 2) != "\r\n" || frame.size() % 2 != 1) return "$~S";
  std::vector<std::uint8_t> bytes;
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i + 2 < frame.size(); i += 2) {
    int hi = HexDigit(frame[i]), lo = HexDigit(frame[i + 1]);
    if (hi < 0 || lo < 0) return "$~S";
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    sum = static_cast<std::uint8_t>(sum + bytes.back());
  }
  if (sum != 0 || !modbus_) return "$~S";  // a unit ignores a frame whose LRC does not match
  bytes.pop_back();
  std::optional<std::vector<std::uint8_t>> answer = modbus_(*this, bytes);
  return answer ? "$~" + ModbusFrame(*answer) : std::string("$~S");
}

std::optional<std::string> Controller::Block(std::string_view text) {
  // "!LTVf<tag>" reads; "!LTVF<tag>" + text + "</tag>" writes (with nothing after the tag it reads too).
  std::string head(text.substr(0, 5));
  std::string_view rest = text.substr(5);
  std::size_t close = rest.find('>');
  if (rest.empty() || rest[0] != '<' || close == std::string_view::npos) return "$" + FamilyOf(text) + "N";
  std::string tag(rest.substr(0, close + 1));
  std::string end = "</" + tag.substr(1);
  std::string_view body = rest.substr(close + 1);
  if (head[4] == 'F' && !body.empty()) {
    std::size_t stop = body.find(end);
    blocks[tag] = std::string(body.substr(0, stop));
  }
  return "$" + head.substr(1) + tag + blocks[tag] + end;
}

std::string Controller::StatusReply() const {
  rtl::Word y, mo, d, h, mi, s, ms;
  rtl::DecodeDateTime(Now(), y, mo, d, h, mi, s, ms);
  std::string out = "$" + statusFamily + "T" + guard + power + Two(h) + Two(mi) + Two(s) + "\r";
  for (const auto& line : statusLines) out += line + "\r";
  return out;
}

rtl::TDateTime Controller::Now() const { return rtl::clock::LocalNow() + clockOffset_; }

void Controller::SetClock(rtl::TDateTime t) { clockOffset_ = t - rtl::clock::LocalNow(); }

void Controller::QueueEventList(std::vector<std::string> payloads) {
  if (!payloads.empty()) eventLists_.push_back(std::move(payloads));
}

std::string Controller::OnAnsweredCall() {
  if (eventLists_.empty()) return StatusReply();
  packets_ = std::move(eventLists_.front());
  eventLists_.pop_front();
  packetSent_ = 0;
  return *NextPacket(0);
}

std::optional<std::string> Controller::NextPacket(int acked) {
  if (acked != packetSent_ || packetSent_ >= static_cast<int>(packets_.size())) {
    if (acked == packetSent_) packets_.clear();  // the last packet was acknowledged: the list is delivered
    return std::nullopt;
  }
  ++packetSent_;
  return "$LTR" + std::to_string(packets_.size()) + std::to_string(packetSent_) + packets_[packetSent_ - 1];
}

void Controller::AddDefaults() {
  On("!LTRT", [](Controller& c, std::string_view) { return c.StatusReply(); });
  // Time of day "!LTRt" + hhmmss; date and time "!LTVD" + yyMMddhhmmss.
  On("!LTRt", [](Controller& c, std::string_view text) -> std::optional<std::string> {
    rtl::TDateTime t;
    // a missing digit reads as -1, which no time accepts
    if (!rtl::TryEncodeTime(Digits2(text, 5), Digits2(text, 7), Digits2(text, 9), 0, t)) return "$LTRN";
    c.SetClock(static_cast<double>(static_cast<long long>(c.Now())) + t);
    return "$LTRt";
  });
  On("!LTVD", [](Controller& c, std::string_view text) -> std::optional<std::string> {
    rtl::TDateTime d, t;
    int yy = Digits2(text, 5), mo = Digits2(text, 7), dd = Digits2(text, 9);
    int h = Digits2(text, 11), mi = Digits2(text, 13), s = Digits2(text, 15);
    if (yy < 0 || mo < 0 || dd < 0 || h < 0 || mi < 0 || s < 0 || !rtl::TryEncodeDate(2000 + yy, mo, dd, d) ||
        !rtl::TryEncodeTime(h, mi, s, 0, t))
      return "$LTVN";
    c.SetClock(d + t);
    return "$LTVD";
  });
  On("!LTRO", [](Controller& c, std::string_view text) -> std::optional<std::string> {
    if (text.size() < 6 || (text[5] != '0' && text[5] != '1')) return "$LTRN";
    int flags = c.guard - '0';
    c.guard = static_cast<char>('0' + (text[5] == '1' ? (flags | 2) : (flags & 1)));
    return "$LTRO" + std::string(1, text[5]);
  });
  On("!LTVW", [](Controller&, std::string_view text) -> std::optional<std::string> {
    bool ok = text.size() == 7 && text[5] >= '0' && text[5] <= '7' && (text[6] == '0' || text[6] == '1');
    return "$" + std::string(text.substr(1)) + (ok ? "Y" : "N");
  });
  On("!LTRV", [](Controller& c, std::string_view) { return "$LTRV" + c.version; });
  On("!LTRI", [](Controller&, std::string_view) { return std::string("$LTRI"); });
  On("!LTVb", [](Controller&, std::string_view) { return std::string("$LTVbY"); });
  for (const char* prefix : {"!LTVf", "!LTVF"})
    On(prefix, [](Controller& c, std::string_view text) { return c.Block(text); });
  On("!#", [](Controller& c, std::string_view text) { return c.Relay(text); });
  for (int n = 1; n <= 9; ++n)
    On("!LTR" + std::to_string(n), [n](Controller& c, std::string_view text) -> std::optional<std::string> {
      if (text.size() != 6 || text[5] != 'Y') return "$LTRN";
      return c.NextPacket(n);
    });
  // Telephone list: read all five slots (separated by CR), write one slot per command.
  On("!LTRf", [](Controller& c, std::string_view) {
    std::string out = "$LTRf";
    for (std::size_t k = 0; k < c.phones.size(); ++k) out += (k ? "\r" : "") + c.phones[k];
    return out;
  });
  On("!LTRF", [](Controller& c, std::string_view text) -> std::optional<std::string> {
    if (text.size() != 19 || text[5] < '1' || text[5] > '5') return "$LTRN";
    c.phones[static_cast<std::size_t>(text[5] - '1')] = std::string(text.substr(6));
    return "$" + std::string(text.substr(1));
  });
  for (char k = '1'; k <= '5'; ++k) AddSetting(std::string("!LTVu") + k, std::string("!LTVU") + k, "");  // permissions
  AddSetting("!LTVr", "!LTVR", "000000");    // operating mode flags
  AddSetting("!LTRe", "!LTRE", "0600500");   // poll period and reply pause
  AddSetting("!LTRa", "!LTRA", "005");       // level time-out
  AddSetting("!LTRx", "!LTRX", "0");         // pump control
  AddSetting("!LTRw", "!LTRW", "00000000");  // outputs
  // Polled devices: count, five-character entries (kind, number, speed), "V", one control flag per entry.
  AddSetting("!LTRc", "!LTRC", "00V");
  AddChecked("!LTRC", [](std::string_view data) {
    int n = Digits2(data, 0);
    return n >= 0 && data.size() == 2 + 6 * std::size_t(n) + 1 && data[2 + 5 * std::size_t(n)] == 'V';
  });
  // Block and guard of a configured device: "!LTRb" + 1/0 + kind + number, "!LTRo" + 1/0 + "0" + number (Дилок 7Т
  // only); the reply repeats the flag, or "N" when no such device is configured.
  for (const char* prefix : {"!LTRb", "!LTRo"})
    On(prefix, [prefix](Controller& c, std::string_view text) -> std::optional<std::string> {
      if (text.size() != 10 || (text[5] != '0' && text[5] != '1')) return "$LTRN";
      const std::string& konf = c.values["!LTRc"];
      const std::string entry(text.substr(6, 4));
      const bool allowed = prefix[4] == 'b' || entry[0] == '0';
      int n = Digits2(konf, 0);
      bool present = false;
      for (int i = 0; allowed && i < n && 2 + 5 * std::size_t(i + 1) <= konf.size(); ++i)
        present = present || konf.compare(2 + 5 * std::size_t(i), 4, entry) == 0;
      return "$" + std::string(text.substr(1, 4)) + (present ? text[5] : 'N');
    });
  // The pump-drive pages: fixed-position digit texts of 79 and 35 characters.
  AddSetting("!LTRm", "!LTRM", std::string(79, '0'));
  AddChecked("!LTRM", [](std::string_view data) { return data.size() == 79; });
  AddSetting("!LTRp", "!LTRP", std::string(20, '0') + "1" + std::string(14, '0'));  // channel 1
  AddChecked("!LTRP", [](std::string_view data) { return data.size() == 35; });
}

void Controller::AddChecked(const std::string& writePrefix, std::function<bool(std::string_view data)> valid) {
  auto it = handlers_.find(writePrefix);
  if (it == handlers_.end()) return;
  Handler store = it->second;
  it->second = [store, valid, writePrefix](Controller& c, std::string_view text) -> std::optional<std::string> {
    if (!valid(text.substr(writePrefix.size()))) return "$" + FamilyOf(text) + "N";
    return store(c, text);
  };
}

}  // namespace sim
