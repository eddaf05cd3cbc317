#include "tls/TamrelixLogger.h"

#include <cstdio>

#include "platform/rtl/dates.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {
namespace {

using Locked = std::lock_guard<std::recursive_mutex>;

}  // namespace

void OutputDebugText(const rtl::String& text) {
  std::string line = rtl::StringToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

TTmxLogger::TTmxLogger(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TTmxLogger::~TTmxLogger() { CloseLogFile(); }

void TTmxLogger::DoDebugLog(rtl::TObject* Sender, TLogOption LogOption, const rtl::String& Msg) {
  Locked lock(FLock);
  if (ComponentState() & rtl::csDestroying) return;
  bool stamp = FLogOptions.Contains(TLogOption::loAddStamp);
  auto text = [&] { return stamp ? TimeStamp() + TimeStampSeparator + Msg : Msg; };
  if (FLogOptions.Contains(TLogOption::loDestEvent) && FOnTmxLogEvent) FOnTmxLogEvent(Sender, LogOption, text());
  if (FLogOptions.Contains(TLogOption::loDestOutDebug)) OutputDebugText(text());
  if (FLogOptions.Contains(TLogOption::loDestFile)) WriteToFile(text() + u"\r\n");
}

void TTmxLogger::OpenLogFile() {
  Locked lock(FLock);
  OpenFileUnlocked();
}

void TTmxLogger::CloseLogFile() {
  Locked lock(FLock);
  CloseFileUnlocked();
}

void TTmxLogger::FreeNotification(rtl::TComponent* AComponent) {
  Locked lock(FLock);
  rtl::TComponent::FreeNotification(AComponent);
}

void TTmxLogger::RemoveFreeNotification(rtl::TComponent* AComponent) {
  Locked lock(FLock);
  rtl::TComponent::RemoveFreeNotification(AComponent);
}

void TTmxLogger::SetLogFileName(const rtl::String& Value) {
  Locked lock(FLock);
  if (Value == FLogFileName) return;
  FLogFileName = Value;
  CloseFileUnlocked();
}

void TTmxLogger::SetLogFileOption(TLogFileOption Value) {
  Locked lock(FLock);
  FLogFileOption = Value;
}

void TTmxLogger::SetLogOptions(TLogOptions Value) {
  Locked lock(FLock);
  FLogOptions = Value;
}

void TTmxLogger::SetOnTmxLogEvent(TTmxLogEvent Value) {
  Locked lock(FLock);
  FOnTmxLogEvent = std::move(Value);
}

rtl::String TTmxLogger::TimeStamp() const { return rtl::FormatDateTime(TimeStampFormatString, rtl::Now()); }

void TTmxLogger::OpenFileUnlocked() {
  CloseFileUnlocked();
  if (FLogFileName.empty()) throw ELoggerException(u"File name empty");
  try {
    if (!rtl::FileExists(FLogFileName)) rtl::TFileStream(FLogFileName, rtl::fmCreate);
    FLogFile = std::make_unique<rtl::TFileStream>(FLogFileName, rtl::fmOpenReadWrite | rtl::fmShareDenyWrite);
  } catch (const rtl::EStreamError& e) {
    throw ELoggerException(e.Message());
  }
  static const std::uint8_t bom[2] = {0xFF, 0xFE};
  std::uint8_t head[2] = {};
  int got = 0;
  if (FLogFileOption == TLogFileOption::lfoOverwrite) {
    FLogFile->SetSize(0);
  } else {
    got = FLogFile->Read(head, 2);
  }
  if (got == 0) {
    FLogFileInternalEnc = LogFileEncoding;
    FLogFile->Seek(0, rtl::soBeginning);
    if (FLogFileInternalEnc == TLogFileEncoding::lfeUtf16) FLogFile->WriteBuffer(bom, 2);
  } else {
    FLogFileInternalEnc =
        (got == 2 && head[0] == bom[0] && head[1] == bom[1]) ? TLogFileEncoding::lfeUtf16 : TLogFileEncoding::lfeUtf8;
  }
  FLogFile->Seek(0, rtl::soEnd);
}

void TTmxLogger::CloseFileUnlocked() { FLogFile.reset(); }

void TTmxLogger::WriteToFile(const rtl::String& Text) {
  if (!FLogFile) OpenFileUnlocked();
  if (FLogFileInternalEnc == TLogFileEncoding::lfeUtf16) {
    std::string bytes;
    for (rtl::Char c : Text) {
      bytes += char(c & 0xFF);
      bytes += char(c >> 8);
    }
    FLogFile->WriteBuffer(bytes.data(), static_cast<rtl::Integer>(bytes.size()));
  } else {
    std::string bytes = rtl::StringToUtf8(Text);
    FLogFile->WriteBuffer(bytes.data(), static_cast<rtl::Integer>(bytes.size()));
  }
}

}  // namespace tmx
