#include "tools/sim/modem.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

constexpr std::uint64_t kNever = UINT64_MAX;
constexpr std::size_t kMaxLine = 512;  // a command line longer than this keeps its tail

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Whether the text after prefix is a non-empty list of digits and commas.
bool Arguments(const std::string& cmd, std::string_view prefix) {
  std::string_view args = std::string_view(cmd).substr(prefix.size());
  return !args.empty() &&
         std::all_of(args.begin(), args.end(), [](char c) { return (c >= '0' && c <= '9') || c == ','; });
}

const char* ResultText(DialResult r) {
  switch (r) {
    case DialResult::Connect: return "CONNECT 9600";
    case DialResult::Busy: return "BUSY";
    case DialResult::NoCarrier: return "NO CARRIER";
    case DialResult::NoDialtone: return "NO DIALTONE";
    case DialResult::Error: return "ERROR";
    case DialResult::Silent: break;
  }
  return "";
}

}  // namespace

void Modem::Receive(std::string_view bytes, std::uint64_t now) {
  if (silent) return;
  switch (state_) {
    case State::Data: DataBytes(bytes, now); break;
    case State::Dialling:
    case State::Answering: break;  // the call is being set up: typing is not looked at
    default: Command(bytes, now); break;
  }
}

void Modem::Command(std::string_view bytes, std::uint64_t now) {
  std::string echoed;
  for (char c : bytes) {
    if (echo_) echoed += c;
    if (c == '\r') {
      if (!echoed.empty()) hooks_.send(echoed, 0);
      echoed.clear();
      std::string line;
      line.swap(line_);
      Execute(line, now);
    } else if (c != '\n') {
      line_ += c;
      if (line_.size() > kMaxLine) line_.erase(0, line_.size() - kMaxLine);
    }
  }
  if (!echoed.empty()) hooks_.send(echoed, 0);
}

void Modem::Execute(const std::string& line, std::uint64_t now) {
  std::string lower = line;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.rfind("at");
  if (at == std::string::npos) return;
  std::string cmd = lower.substr(at);
  while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();

  auto scripted = atReplies_.find(cmd);
  if (scripted != atReplies_.end() && !scripted->second.empty()) {
    std::string result = std::move(scripted->second.front());
    scripted->second.pop_front();
    if (!result.empty()) Result(result);
    return;
  }
  if (cmd == "at") {
    Result("OK");
  } else if (cmd == "ate" || cmd == "ate0" || cmd == "ate1") {
    echo_ = cmd == "ate1";
    Result("OK");
  } else if (cmd == "at+gmm") {
    Result(model);
    Result("OK");
  } else if (StartsWith(cmd, "at+csns=") || StartsWith(cmd, "at+cbst=") || StartsWith(cmd, "ats0=")) {
    Result(Arguments(cmd, cmd.substr(0, cmd.find('=') + 1)) ? "OK" : "ERROR");
  } else if (cmd == "at+clip=0" || cmd == "at+clip=1") {
    clip_ = cmd.back() == '1';
    Result("OK");
  } else if (StartsWith(cmd, "atd") && state_ == State::Command) {
    dialled_ = line.substr(at + 3);
    std::erase_if(dialled_, [](char c) { return c == ';' || c == ' '; });
    pending_ = DialResult::Connect;
    if (!dials_.empty()) {
      pending_ = dials_.front();
      dials_.pop_front();
    }
    if (pending_ == DialResult::Silent) return;
    Enter(State::Dialling, now + dialDelayMs);
  } else if (cmd == "ata") {
    if (state_ != State::Ringing) return Result("NO CARRIER");
    Enter(State::Answering, now + answerDelayMs);
  } else if (cmd == "ath" || cmd == "ath0") {
    if (state_ == State::Online) EndCall();
    Enter(State::Command);
    Result("OK");
  } else if (cmd == "ato" && state_ == State::Online) {
    Enter(State::Data);
    lastData_ = now;
    Result("CONNECT 9600");
  } else {
    Result("ERROR");
  }
}

void Modem::DataBytes(std::string_view bytes, std::uint64_t now) {
  std::string pass;
  for (char c : bytes) {
    if (c == '+' && pluses_ < 3 && (pluses_ > 0 || now - lastData_ >= guardMs)) {
      ++pluses_;
    } else {
      pass.append(static_cast<std::size_t>(pluses_), '+');
      pluses_ = 0;
      pass += c;
    }
    lastData_ = now;
  }
  due_ = pluses_ == 3 ? now + guardMs : kNever;
  if (!pass.empty()) hooks_.data(pass);
}

void Modem::Tick(std::uint64_t now) {
  if (silent || now < due_) return;
  due_ = kNever;
  switch (state_) {
    case State::Dialling:
      Result(ResultText(pending_));
      if (pending_ == DialResult::Connect) {
        StartCall(false, now);
      } else {
        Enter(State::Command);
      }
      break;
    case State::Answering:
      Result("CONNECT 9600");
      StartCall(true, now);
      break;
    case State::Ringing:
      if (ringsLeft_-- <= 0) {
        Enter(State::Command);  // the caller gave up
        break;
      }
      Result("RING");
      if (clip_) Result("+CLIP: \"" + caller_ + "\",129,,,,0");
      due_ = now + ringInterval_;
      break;
    case State::Data:  // the guard time after "+++" passed in silence
      pluses_ = 0;
      Enter(State::Online);
      Result("OK");
      break;
    default: break;
  }
}

void Modem::Enter(State next, std::uint64_t due) {
  state_ = next;
  due_ = due;
}

std::uint64_t Modem::NextDeadline() const { return silent ? kNever : due_; }

void Modem::QueueDial(DialResult result, int times) {
  dials_.insert(dials_.end(), static_cast<std::size_t>(std::max(times, 0)), result);
}

void Modem::QueueAtReply(const std::string& command, std::string result) {
  atReplies_[command].push_back(std::move(result));
}

void Modem::Ring(std::string number, std::uint64_t now, int rings, std::uint32_t intervalMs) {
  if (state_ != State::Command) return;  // busy with a call: the caller hears the busy tone
  caller_ = std::move(number);
  ringsLeft_ = rings;
  ringInterval_ = intervalMs;
  Enter(State::Ringing, now);
}

void Modem::Restart() {
  if (state_ == State::Data || state_ == State::Online) EndCall();
  Enter(State::Command);
  echo_ = true;
  clip_ = false;
  line_.clear();
  Result("SYSSTART");
}

void Modem::DropCall() {
  if (state_ != State::Data && state_ != State::Online) return;
  EndCall();
  Result("NO CARRIER");
}

void Modem::DtrDropped() {
  if (state_ == State::Data || state_ == State::Online) {
    EndCall();
  } else if (state_ == State::Dialling || state_ == State::Answering) {
    Enter(State::Command);
  }
  line_.clear();
}

void Modem::Result(std::string_view code) {
  if (silent) return;  // switched off
  std::string framed = "\r\n";
  framed += code;
  framed += "\r\n";
  hooks_.send(framed, 0);
}

void Modem::StartCall(bool incoming, std::uint64_t now) {
  Enter(State::Data);
  lastData_ = now;
  pluses_ = 0;
  hooks_.connected(incoming);
}

void Modem::EndCall() {
  Enter(State::Command);
  pluses_ = 0;
  hooks_.ended();
}

}  // namespace sim
