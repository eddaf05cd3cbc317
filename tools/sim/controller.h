#pragma once
// The ЛТР40 controller as the console meets it inside a data call: framed command lines in, framed "$" replies
// out, and the settings the commands read and write.
//
// A command line is "!" + text + two upper-case hex digits of the 8-bit sum of the bytes before them + LF; a
// repeated line may carry a CR in front (the CR the console appends after the LF of a repeat), and anything
// before the first "!" is dropped. A line whose checksum does not match is not executed: the controller answers
// "K" in the family the line names (LTR when it names none), and the console sends its command again.
//
// Handlers are found by the longest registered prefix of the command text (checksum removed): "!LTRT" for the
// status request, "!LTVf" for block reads, "!#" for relayed field-device frames. Adding a command is one On()
// call; a handler returns the reply text beginning with "$" (the controller frames it) or nothing.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

namespace sim {

// Two upper-case hexadecimal digits of the 8-bit sum of the bytes.
std::string Checksum(std::string_view text);
// text + Checksum(text) + end.
std::string Frame(std::string_view text, char end = '\n');
// Whether text ends in the exact two upper-case digits of the sum of the bytes before them.
bool ChecksumOk(std::string_view text);

class Controller;
// text: the command without checksum and LF ("!LTRA005"). Returns the reply text without checksum ("$LTRA005").
using Handler = std::function<std::optional<std::string>(Controller&, std::string_view text)>;
// A relayed field-device frame: prefix "#DK7", number "001", body the command letters and data after the number
// (inner checksum and CR removed). Returns the device's part of the reply, after "$~" ("001u..."); nothing makes
// the controller report the device as silent ("$~S").
using DeviceHandler =
    std::function<std::optional<std::string>(Controller&, std::string_view number, std::string_view body)>;

// A relayed Modbus ASCII request: the bytes from the address to the last data byte (LRC checked and removed).
// Returns the unit's answer in the same form (the controller adds ":" and the LRC); nothing: the unit is silent.
using ModbusHandler =
    std::function<std::optional<std::vector<std::uint8_t>>(Controller&, const std::vector<std::uint8_t>& request)>;
// ":" + the bytes as upper-case hex pairs + the LRC pair (two's complement of their 8-bit sum); no CR LF.
std::string ModbusFrame(const std::vector<std::uint8_t>& bytes);

class Controller {
 public:
  Controller();

  // Feeds bytes of the data call; returns the replies (unframed) to the complete lines among them, in order.
  std::vector<std::string> Receive(std::string_view bytes);
  // The message the controller sends on its own when a call it placed is answered: the first packet of a queued
  // event list, else a status reply.
  std::string OnAnsweredCall();
  // Drops a partly received line (the call ended).
  void Reset() { line_.clear(); }

  void On(std::string prefix, Handler handler);
  void OnDevice(std::string prefix, DeviceHandler handler);  // "#DK7", "#GLT", ...
  // Modbus ASCII units behind "!#:" lines. Such a line carries the frame's own CR LF before the controller's
  // checksum, so its first LF does not end it; the answer comes back as "$~" + ModbusFrame(answer).
  void OnModbus(ModbusHandler handler) { modbus_ = std::move(handler); }
  // A setting read with readPrefix ("!LTRa") and written with writePrefix ("!LTRA" + value): the write stores
  // its data and echoes it, the read answers the stored value.
  void AddSetting(const std::string& readPrefix, const std::string& writePrefix, std::string initial);
  // Makes the write handler of writePrefix answer "N" (no such command) to data that is not valid.
  void AddChecked(const std::string& writePrefix, std::function<bool(std::string_view data)> valid);

  // The status reply ("$LTRT" + guard + power + hhmmss + CR + the extra lines, each + CR).
  std::string StatusReply() const;
  // Controller clock (the platform's local time shifted by the offset the console set).
  rtl::TDateTime Now() const;
  void SetClock(rtl::TDateTime t);
  // Queues an event list sent as packets "$LTR" + count + number + payload when the controller's own call is
  // answered; each acknowledgement "!LTR<n>Y" brings the next packet.
  void QueueEventList(std::vector<std::string> payloads);

  // ---- state, read and changed freely by tests and handlers ----
  char guard = '0';  // status character 5: "0".."3" (2 = guard off, 1 = door open)
  char power = '0';  // status character 6: "0" normal
  std::string statusFamily = "LTR";
  std::vector<std::string> statusLines;       // further status lines (devices, "CTRL", "OUT", ...), CR added
  std::map<std::string, std::string> values;  // settings by read prefix ("!LTRa" -> "005")
  std::map<std::string, std::string> blocks;  // blocks by tag ("<ftp>" -> text between the tags)
  std::string version = "LTR40 v1.0";
  // Telephone slots 1..5: "8" + ten digits + SMS flag + CSD flag ("0000000000000" for an empty slot).
  std::array<std::string, 5> phones;
  std::vector<std::string> commands;  // every command line received with a good checksum (checksum removed)
  int checksumErrors = 0;

 private:
  std::optional<std::string> Execute(std::string_view text);
  std::optional<std::string> Relay(std::string_view text);
  std::optional<std::string> RelayModbus(std::string_view frame);
  std::optional<std::string> Block(std::string_view text);
  std::optional<std::string> NextPacket(int acked);
  void AddDefaults();

  std::string line_;
  std::map<std::string, Handler, std::less<>> handlers_;
  std::map<std::string, DeviceHandler, std::less<>> devices_;
  ModbusHandler modbus_;
  double clockOffset_ = 0;            // days
  std::vector<std::string> packets_;  // the event list being sent
  int packetSent_ = 0;                // number of the last packet sent
  std::deque<std::vector<std::string>> eventLists_;
};

}  // namespace sim
