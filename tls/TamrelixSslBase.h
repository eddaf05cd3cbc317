#pragma once
// Common ancestor of the TLS components: one user of the loaded TLS libraries per initialised component, the
// last library error, pass-phrase conversion, a debug-log link and library errors raised as exceptions. Beside
// it, the routines that open files as library streams and read PEM items into stacks.
#include "platform/rtl/classes.h"
#include "tls/TamrelixLogger.h"
#include "tls/TamrelixSSLEAY.h"

namespace tmx {

class ESslContextException : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  const char* ClassName() const override { return "ESslContextException"; }
};
class EX509Exception : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  const char* ClassName() const override { return "EX509Exception"; }
};
class ESslEngineError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  const char* ClassName() const override { return "ESslEngineError"; }
};
class EOpenSslError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  const char* ClassName() const override { return "EOpenSslError"; }
};

String ObjectHex(const void* Obj);  // eight upper-case hex digits

class TSslBaseComponent : public rtl::TComponent {
 public:
  explicit TSslBaseComponent(rtl::TComponent* AOwner);
  ~TSslBaseComponent() override;

  void InitializeSsl();
  void FinalizeSsl();
  AnsiString PasswordConvert(const String& PW) const;

  unsigned long LastSslError() const { return FLastSslError; }
  const String& LastSslErrMsg() const { return FLastSslErrMsg; }
  bool IsSslInitialized() const { return FSslInitialized; }
  bool SslPWUtf8() const { return FSslPWUtf8; }
  void SetSslPWUtf8(bool Value) { FSslPWUtf8 = Value; }

  TTmxLogger* TmxLogger() const { return FTmxLogger; }
  // Joins the logger's free-notification list, so that the link is cleared when the logger goes first.
  virtual void SetTmxLogger(TTmxLogger* Value);
  virtual void WriteDebugLog(TLogOption Option, const String& Text);
  virtual bool LogOptionEnabled(TLogOption Option) const;
  // A progress line, written only while the logger has loSslInfo.
  void LogSslInfo(const String& Text);
  // Records the oldest queued library error and raises E with CR LF + [Text + " - "] + its text + CR LF.
  template <class E>
  [[noreturn]] void RaiseSslError(const String& Text) {
    throw E(StoreLibraryError(Text));
  }

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
  String StoreLibraryError(const String& Text);
  // Every queued library error as a debug line each (loSslErr); leaves the queue empty.
  void LogSslErrors(const String& Prefix);

  bool FSslInitialized = false;
  unsigned long FLastSslError = 0;
  String FLastSslErrMsg;
  bool FSslPWUtf8 = false;
  TTmxLogger* FTmxLogger = nullptr;
};

enum class TInfoKind { Certificates, Crls };

BIO* OpenFileBio(const String& FileName, int Mode);  // 0 "r+b", 1 "w+", 2 "rb", 3 "w+b"
OPENSSL_STACK* ReadInfoStack(BIO* Bio, TInfoKind Kind, const String& Name);
OPENSSL_STACK* LoadCertStackFromFile(const String& FileName, TInfoKind Kind);
OPENSSL_STACK* LoadCertStackFromText(const String& Text, TInfoKind Kind);
// Frees a stack read above together with its items.
void FreeInfoStack(OPENSSL_STACK* Stack, TInfoKind Kind);
String X509SubjectOneLine(X509* Cert);
String CrlfToCommaList(const String& Text);
BIO* MemBioFromText(const AnsiString& Text);
AnsiString ReadAllBio(BIO* Bio);
// True when the text carries a PEM begin or end line.
bool HasPemMarkers(const String& Text);

// Frees the BIO it holds (if any) when the scope ends.
struct BioGuard {
  BIO* b;
  ~BioGuard() {
    if (b) f_BIO_free(b);
  }
};

}  // namespace tmx
