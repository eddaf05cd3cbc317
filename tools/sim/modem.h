#pragma once
// The GSM modem: AT command mode, dialling and answering circuit-switched data calls, the "+++" escape with guard
// times, and the result codes framed CR LF as a modem sends them. Time is given by the caller (platform clock,
// milliseconds); the modem never blocks: what it sends goes out through Hooks::send with a delay.
//
// Command mode echoes what it receives until "ate0". A line is executed at CR from its last "at" on (so the
// "+++" the console sends before "ath" when no call is up does no harm); a line without "at" is ignored, an
// unknown command answers ERROR. In a data call every byte goes to the controller, except an escape: one second
// of silence, "+++", one second of silence, then "OK" and online command mode ("ath" ends the call, "ato"
// resumes it).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace sim {

enum class DialResult { Connect, Busy, NoCarrier, NoDialtone, Error, Silent };

class Modem {
 public:
  struct Hooks {
    std::function<void(std::string_view bytes, std::uint32_t delayMs)> send;  // to the console
    std::function<void(std::string_view bytes)> data;                         // call data to the controller
    std::function<void(bool incoming)> connected;                             // a data call is up
    std::function<void()> ended;                                              // the call is over
  };
  enum class State { Command, Dialling, Ringing, Answering, Data, Online };

  explicit Modem(Hooks hooks) : hooks_(std::move(hooks)) {}

  void Receive(std::string_view bytes, std::uint64_t now);
  void Tick(std::uint64_t now);        // runs what is due
  std::uint64_t NextDeadline() const;  // when Tick has something to do (kNever: nothing)

  // ---- scripting ----
  void QueueDial(DialResult result, int times = 1);
  // The next time the command (lower case, as typed after its last "at": "at+cbst=71,0,1") comes, answer the
  // result code instead ("" answers nothing).
  void QueueAtReply(const std::string& command, std::string result);
  // An incoming call: RING (and +CLIP when enabled) every intervalMs, rings times, until answered with "ata".
  void Ring(std::string number, std::uint64_t now, int rings = 3, std::uint32_t intervalMs = 5000);
  void Restart();   // power cycle: drops the call, forgets its settings, sends SYSSTART (unless silent)
  void DropCall();  // the far end hangs up: NO CARRIER
  // The terminal let go of the line (DTR dropped): a call up or being set up ends, a half-typed command is
  // forgotten; the settings (echo, caller identity) stay, as a modem keeps them between programs.
  void DtrDropped();

  State state() const { return state_; }
  bool echo() const { return echo_; }
  bool clip() const { return clip_; }
  const std::string& lastDialled() const { return dialled_; }

  bool silent = false;                 // ignores everything (a modem that is off)
  std::uint32_t dialDelayMs = 1000;    // from "atd" to the result
  std::uint32_t answerDelayMs = 1000;  // from "ata" to CONNECT
  std::uint32_t guardMs = 1000;        // escape guard time
  std::string model = "GSM DATA MODEM";

 private:
  void Command(std::string_view bytes, std::uint64_t now);
  void Execute(const std::string& line, std::uint64_t now);
  void DataBytes(std::string_view bytes, std::uint64_t now);
  void Result(std::string_view code);
  void StartCall(bool incoming, std::uint64_t now);
  void EndCall();
  // The one place state_ changes. Each state's deadline starts with it: the dial result, the answer, the next
  // ring; nothing due (kNever) in the others until an escape's guard time starts one in Data.
  void Enter(State next, std::uint64_t due = UINT64_MAX);

  Hooks hooks_;
  State state_ = State::Command;
  bool echo_ = true;
  bool clip_ = false;
  std::string line_;
  std::string dialled_;
  std::deque<DialResult> dials_;
  std::map<std::string, std::deque<std::string>> atReplies_;
  std::uint64_t due_ = UINT64_MAX;  // dial result, answer, next ring, or end of the escape guard
  DialResult pending_ = DialResult::Connect;
  std::string caller_;
  int ringsLeft_ = 0;
  std::uint32_t ringInterval_ = 0;
  std::uint64_t lastData_ = 0;  // when the last byte of the call came from the console
  int pluses_ = 0;              // escape characters held back
};

}  // namespace sim
