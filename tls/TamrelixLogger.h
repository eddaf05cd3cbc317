#pragma once
// The debug-line sink that sockets, the FTP client and the TLS layer can be linked to. Lines go to an event
// handler, a log file (UTF-8, or UTF-16LE with the byte-order mark FF FE) and the debugger output, optionally
// behind a time stamp. Several components, possibly in several threads, may share one logger: every
// operation runs under its lock.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace tmx {

// The platform's debugger output: one line on the standard error stream here.
void OutputDebugText(const rtl::String& text);

enum class TLogOption : std::uint8_t {
  loDestEvent,
  loDestFile,
  loDestOutDebug,
  loAddStamp,
  loWsockErr,
  loWsockInfo,
  loWsockDump,
  loSslErr,
  loSslInfo,
  loSslDevel,
  loSslDump,
  loProtSpecErr,
  loProtSpecInfo,
  loProtSpecDump,
};

// A set of TLogOption (16 bits).
class TLogOptions {
 public:
  constexpr TLogOptions() = default;
  constexpr TLogOptions(std::initializer_list<TLogOption> options) {
    for (auto o : options) Include(o);
  }
  constexpr bool Contains(TLogOption o) const { return bits_ & Bit(o); }
  constexpr void Include(TLogOption o) { bits_ = std::uint16_t(bits_ | Bit(o)); }
  constexpr void Exclude(TLogOption o) { bits_ = std::uint16_t(bits_ & ~Bit(o)); }
  constexpr std::uint16_t Bits() const { return bits_; }
  constexpr bool operator==(const TLogOptions&) const = default;

 private:
  static constexpr std::uint16_t Bit(TLogOption o) { return std::uint16_t(1u << static_cast<unsigned>(o)); }
  std::uint16_t bits_ = 0;
};

enum class TLogFileOption { lfoAppend = 0, lfoOverwrite = 1 };
enum class TLogFileEncoding { lfeUtf8 = 0, lfeUtf16 = 1 };

using TTmxLogEvent = std::function<void(rtl::TObject* Sender, TLogOption LogOption, const rtl::String& Msg)>;

class ELoggerException : public rtl::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ELoggerException"; }
};

class TTmxLogger : public rtl::TComponent {
 public:
  explicit TTmxLogger(rtl::TComponent* AOwner);
  ~TTmxLogger() override;

  // Writes one line to every chosen destination. Filtering by class is the callers' task.
  void DoDebugLog(rtl::TObject* Sender, TLogOption LogOption, const rtl::String& Msg);
  void OpenLogFile();
  void CloseLogFile();
  void FreeNotification(rtl::TComponent* AComponent);
  void RemoveFreeNotification(rtl::TComponent* AComponent);

  rtl::String TimeStampFormatString = u"hh:nn:ss:zzz";
  rtl::String TimeStampSeparator = u" ";
  TLogFileEncoding LogFileEncoding = TLogFileEncoding::lfeUtf8;  // for a new or overwritten file

  const rtl::String& LogFileName() const { return FLogFileName; }
  void SetLogFileName(const rtl::String& Value);  // a different name closes the open file
  TLogFileOption LogFileOption() const { return FLogFileOption; }
  void SetLogFileOption(TLogFileOption Value);  // takes effect at the next open
  TLogOptions LogOptions() const { return FLogOptions; }
  void SetLogOptions(TLogOptions Value);
  void SetOnTmxLogEvent(TTmxLogEvent Value);

 private:
  rtl::String TimeStamp() const;
  void OpenFileUnlocked();
  void CloseFileUnlocked();
  void WriteToFile(const rtl::String& Text);

  TLogOptions FLogOptions;
  TTmxLogEvent FOnTmxLogEvent;
  rtl::String FLogFileName;
  std::unique_ptr<rtl::TFileStream> FLogFile;
  TLogFileOption FLogFileOption = TLogFileOption::lfoAppend;
  TLogFileEncoding FLogFileInternalEnc = TLogFileEncoding::lfeUtf8;  // what the open file really uses
  mutable std::recursive_mutex FLock;                                // re-entrant: an event handler may log again
};

}  // namespace tmx
