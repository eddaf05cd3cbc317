#include "tools/sim/field_devices.h"

namespace sim {
namespace {

// Fields 1-13 (three digits each), 14 to 21, the unread position 59, field 22: a three-phase pump on a 1.00 MPa
// pressure sensor.
const std::string kDk7Factory = std::string("100050080020005420340100020060100030050") + "05" + "1" + "3" + "10" +
                                "15" + "100" + "20" + "1" + "0" + "00001234";
const std::string kGeltaChannel =
    "2"
    "00"
    "010.0"
    "000.0"
    "009.0"
    "001.0";  // 4-20 mA, unit "A"
// Two 4-20 mA sensors of 1.00 MPa: limits 0.80 and 0.20 MPa, 0.60 and 0.10 MPa.
const std::string kVlFactory =
    "1"
    "100"
    "672"
    "288"
    "1"
    "100"
    "544"
    "224"
    "0";

std::string& Dk7(FieldDevices& s, const std::string& n) {
  auto [it, fresh] = s.dk7.try_emplace(n, kDk7Factory);
  (void)fresh;
  return it->second;
}

}  // namespace

std::string FieldDevices::Dk7Status(const std::string& n) {
  const bool on = dk7Running[n];
  return std::string("N") + (on ? "012301180120" : "000000000000") + "380381379" + "0456" + "1234" + "0042" + "0105" +
         "0" + "\x8D" + "0";
}

void AddFieldDevices(Controller& c, FieldDevices& s) {
  c.OnDevice("#DK7", [&s](Controller&, std::string_view num, std::string_view body) -> std::optional<std::string> {
    const std::string n(num);
    std::string& u = Dk7(s, n);
    if (body.empty()) return n + "N";
    const char letter = body[0];
    const bool refuse = s.refuse[n];
    switch (letter) {
      case 'u': return n + "u" + u;
      case 't': return n + "t" + "000100020003";
      case 'T': return n + "T" + s.Dk7Status(n);
      case 'W':
      case 'w':
      case 'r':
        if (!refuse && letter != 'r') s.dk7Running[n] = letter == 'W';
        return n + letter + (refuse ? "N" : "Y");
      case 'I':
        if (body.size() != 9) return n + "N";
        if (!refuse) u.replace(54, 8, body.substr(1));
        return n + "I";
      case 'U': {
        // Field positions in the data (0-based) and lengths, fields 1..21.
        static const int pos[21] = {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 41, 42, 43, 45, 47, 50, 52};
        static const int len[21] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1, 1, 2, 2, 3, 2, 1};
        if (body.size() < 3) return n + "N";
        const int f = std::stoi(std::string(body.substr(1, 2)));
        if (f < 1 || f > 21 || body.size() != std::size_t(3 + len[f - 1])) return n + "N";
        if (refuse) return n + "UN";
        const std::string v(body.substr(3));
        u.replace(pos[f - 1], len[f - 1], v);
        if (f == 8 && v == "010") s.dk7Running[n] = true;
        if (f == 8 && v == "050") s.dk7Running[n] = false;
        return n + "U";
      }
      default: return n + "N";
    }
  });
  c.OnDevice("#GLT", [&s](Controller&, std::string_view num, std::string_view body) -> std::optional<std::string> {
    const std::string n(num);
    auto& g = s.gelta[n];
    if (body.size() < 2 || body[1] < '1' || body[1] > '9') return n + "N";
    const char ch = body[1];
    if (!g.count(ch)) g[ch] = ch == '9' ? "00000000" : kGeltaChannel;
    if (body[0] == 'u') return n + "u" + ch + g[ch];
    if (body[0] != 'U' || body.size() != (ch == '9' ? 10u : 25u)) return n + "N";
    if (s.refuse[n]) return n + "N";
    g[ch] = std::string(body.substr(2));
    return n + "U";
  });
  c.OnDevice("#VLN", [&s](Controller&, std::string_view num, std::string_view body) -> std::optional<std::string> {
    const std::string n(num);
    auto [it, fresh] = s.vl.try_emplace(n, kVlFactory);
    (void)fresh;
    std::string& v = it->second;
    if (body.empty()) return n + "N";
    switch (body[0]) {
      case 'u': return n + "u" + v;
      case 'B':
        if (body.size() != 2) return n + "N";
        v[20] = body[1];
        return n + "B";
      case 'D': {  // channel, type, range
        if (body.size() != 6 || (body[1] != '1' && body[1] != '2')) return n + "N";
        const std::size_t o = body[1] == '1' ? 0 : 10;
        v.replace(o, 4, body.substr(2, 4));
        return n + "D";
      }
      case 'W': {  // channel, maximum, minimum
        if (body.size() != 8 || (body[1] != '1' && body[1] != '2')) return n + "N";
        const std::size_t o = body[1] == '1' ? 4 : 14;
        v.replace(o, 6, body.substr(2, 6));
        return n + "W";
      }
      default: return n + "N";
    }
  });
  c.OnDevice("#CRN", [&s](Controller&, std::string_view num, std::string_view body) -> std::optional<std::string> {
    const std::string n(num);
    auto [it, fresh] = s.cirn.try_emplace(n, "1111000000000000");  // four inputs in use
    (void)fresh;
    std::string& v = it->second;
    if (body == "u") return n + "u" + v;
    if (body.size() != 4 || body[0] != 'U') return n + "N";
    const int k = std::stoi(std::string(body.substr(1, 2)));
    if (k < 1 || k > 16) return n + "N";
    v[k - 1] = body[3];
    return n + "U";
  });
}

void AddAllFieldDevices(Controller& c, AllFieldDevices& state) {
  AddFieldDevices(c, state);
  state.dk72.Attach(c);
}

}  // namespace sim
