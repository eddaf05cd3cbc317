#pragma once
// The modem and the controller behind it, served on a serial device: by default a new pseudo-terminal whose
// slave the console opens as a COM port (tools::UsePorts), or an existing device.
//
// On its own pseudo-terminal it sees the console come and go (the slave's opens and closes): when the last
// opener closes it, the modem takes it as DTR dropped, as a modem does (a call ends, the settings stay) and what the
// console had not read yet is lost with the line, so the next program to open the port meets the modem idle.
//
// Run it on its own thread with Start(): the thread is registered with the platform clock and blocks only in
// PollUntil, with its next due output as the deadline, so on the virtual clock with auto-advance time moves to
// the moment the simulator's next bytes are due and never while it has bytes to read or is working. Or step it
// from the test thread with Pump(). Every delay (modem result, controller think time, scripted chunk gaps) runs
// on the platform clock.
//
// Scripting: WithModem / WithController give locked access to the two state machines (dial results, AT replies,
// SYSSTART, NO CARRIER; settings, status lines, handlers, event lists); QueueReply shapes the controller's next
// replies (delayed, cut, split, corrupted, doubled, replaced, withheld); SendRaw puts any bytes on the line.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/pty_peer.h"
#include "tools/sim/controller.h"
#include "tools/sim/modem.h"

namespace sim {

// How one controller reply goes out; scripts are used one per reply, in the order queued.
struct ReplyScript {
  std::optional<std::string> text;        // sent instead of the reply (unframed: "$LTRVERROR")
  bool silent = false;                    // no reply at all
  bool badChecksum = false;               // wrong checksum digits
  bool lowerHex = false;                  // checksum digits in lower case
  std::string before, after;              // noise around the framed reply
  std::size_t cutAt = std::string::npos;  // only this many bytes go out (noise included)
  int copies = 1;                         // sent this many times back to back
  std::uint32_t delayMs = 0;              // extra delay before the first byte
  std::vector<std::size_t> chunks;        // sizes of the leading chunks; the rest is one more chunk
  std::uint32_t chunkDelayMs = 0;         // gap between chunks
};

enum class Direction { In, Out };  // In: from the console; Out: to the console
struct Entry {
  std::uint64_t ms;  // platform clock
  Direction dir;
  std::string bytes;
};

struct Options {
  std::string port;                  // device to serve; empty: a new pseudo-terminal
  std::uint32_t replyDelayMs = 100;  // the controller's time to answer a command
  bool keepTranscript = true;        // false: entries only go to OnEntry (long manual runs)
};

class Simulator {
 public:
  explicit Simulator(Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The device the console opens (the pty slave, or the --port device).
  const std::string& PortPath() const { return path_; }

  void Start();
  void Stop();
  // Reads what came, runs what is due and writes what is due, without blocking.
  void Pump();

  template <class F>
  auto WithModem(F f) {
    Wake waker(*this);
    std::lock_guard lk(m_);
    return f(modem_);
  }
  template <class F>
  auto WithController(F f) {
    Wake waker(*this);
    std::lock_guard lk(m_);
    return f(controller_);
  }
  void QueueReply(ReplyScript script);
  // An incoming call from the controller's number; once answered the controller sends its own message.
  void Ring(std::string number, int rings = 3, std::uint32_t intervalMs = 5000);
  void SendRaw(std::string_view bytes, std::uint32_t delayMs = 0);
  // The device goes away (a cable pulled): the line is closed and nothing more is read or written.
  void Vanish();

  std::vector<Entry> Transcript() const;
  std::string TranscriptText() const;  // one line per entry: time, "<" (in) or ">" (out), escaped bytes
  // Called, under the simulator's lock, for each entry as it is recorded (the executable prints them).
  void OnEntry(std::function<void(const Entry&)> f);
  // Whether everything queued for the console has been written.
  bool Idle() const;

 private:
  struct Wake {
    explicit Wake(Simulator& s) : s(s) {}
    ~Wake() { s.Notify(); }
    Simulator& s;
  };
  struct Pending {
    std::uint64_t due;
    std::string bytes;
  };
  void Notify();
  void Run();
  void WatchOpeners();
  void Enqueue(std::string_view bytes, std::uint32_t delayMs);
  void SendReply(std::string text);
  void Record(Direction dir, std::string bytes);
  std::uint64_t Deadline() const;

  Options options_;
  std::optional<tools::PtyPeer> pty_;
  int fd_ = -1;
  bool ownFd_ = false;
  std::string path_;
  int wake_[2] = {-1, -1};
  int openers_fd_ = -1;  // inotify on the pseudo-terminal's slave: its opens and closes
  int openers_ = 0;      // programs holding the slave open (the simulator's own hold not counted)

  mutable std::mutex m_;
  Modem modem_;
  Controller controller_;
  std::deque<ReplyScript> scripts_;
  std::deque<Pending> out_;
  std::uint64_t lastDue_ = 0;
  std::vector<Entry> transcript_;
  std::function<void(const Entry&)> onEntry_;

  std::thread thread_;
  bool stop_ = false;
  bool gone_ = false;  // the device hung up or vanished
};

std::string Escape(std::string_view bytes);  // CR, LF and non-printable bytes as \r, \n, \xHH

}  // namespace sim
