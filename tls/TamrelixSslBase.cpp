#include "tls/TamrelixSslBase.h"

#include <cstdio>

#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace tmx {

String ObjectHex(const void* Obj) {
  return rtl::IntToHex(static_cast<rtl::Cardinal>(reinterpret_cast<std::uintptr_t>(Obj)), 8);
}

TSslBaseComponent::TSslBaseComponent(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

TSslBaseComponent::~TSslBaseComponent() {
  FinalizeSsl();
  SetTmxLogger(nullptr);
}

void TSslBaseComponent::InitializeSsl() {
  if (FSslInitialized) return;
  LogSslInfo(ObjectHex(this) + u" LoadSSL");
  LoadSslLibraries();
  FSslInitialized = true;
}

void TSslBaseComponent::FinalizeSsl() {
  if (!FSslInitialized) return;
  UnloadSslLibraries();
  FSslInitialized = false;
}

AnsiString TSslBaseComponent::PasswordConvert(const String& PW) const {
  if (SslLibraryVersion >= kOssl110 && FSslPWUtf8) return rtl::StringToUtf8(PW);
  return rtl::StringToAnsi(PW);
}

void TSslBaseComponent::SetTmxLogger(TTmxLogger* Value) {
  if (Value == FTmxLogger) return;
  if (FTmxLogger) FTmxLogger->RemoveFreeNotification(this);
  if (Value) Value->FreeNotification(this);
  FTmxLogger = Value;
}

void TSslBaseComponent::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
  rtl::TComponent::Notification(AComponent, Operation);
  if (Operation == rtl::opRemove && AComponent == FTmxLogger) FTmxLogger = nullptr;
}

void TSslBaseComponent::WriteDebugLog(TLogOption Option, const String& Text) {
  if (FTmxLogger) FTmxLogger->DoDebugLog(this, Option, Text);
}

void TSslBaseComponent::LogSslInfo(const String& Text) {
  if (LogOptionEnabled(TLogOption::loSslInfo)) WriteDebugLog(TLogOption::loSslInfo, Text);
}

bool TSslBaseComponent::LogOptionEnabled(TLogOption Option) const {
  return FTmxLogger && static_cast<unsigned>(Option) <= 15 && FTmxLogger->LogOptions().Contains(Option);
}

String TSslBaseComponent::StoreLibraryError(const String& Text) {
  FLastSslError = f_ERR_peek_error();
  FLastSslErrMsg = rtl::AnsiToString(LastOpenSslErrorText(false));
  if (!Text.empty()) FLastSslErrMsg = Text + u" - " + FLastSslErrMsg;
  return u"\r\n" + FLastSslErrMsg + u"\r\n";
}

void TSslBaseComponent::LogSslErrors(const String& Prefix) {
  bool log = LogOptionEnabled(TLogOption::loSslErr);
  for (unsigned long code = f_ERR_get_error(); code != 0; code = f_ERR_get_error())
    if (log) WriteDebugLog(TLogOption::loSslErr, Prefix + OpenSslErrorText(code));
}

// ---- files and PEM items ---------------------------------------------------------------------------------------

namespace {
String Quoted(const String& s) { return u"\"" + s + u"\""; }
}  // namespace

BIO* OpenFileBio(const String& FileName, int Mode) {
  if (FileName.empty()) throw ESslContextException(u"File name not specified");
  if (Mode == 0 || Mode == 2) {
    rtl::Int64 size = rtl::FileSize(FileName);
    if (size < 0) throw ESslContextException(u"File not found " + Quoted(FileName));
    if (size < 16) throw ESslContextException(u"File empty " + Quoted(FileName));
  }
  const char* mode = Mode == 0 ? "r+b" : Mode == 2 ? "rb" : Mode == 3 ? "w+b" : "w+";
  BIO* bio = f_BIO_new_file(rtl::StringToUtf8(FileName).c_str(), mode);
  if (!bio) throw ESslContextException(u"Error on opening file " + Quoted(FileName));
  return bio;
}

OPENSSL_STACK* ReadInfoStack(BIO* Bio, TInfoKind Kind, const String& Name) {
  if (!Bio) return nullptr;
  f_BIO_ctrl(Bio, BIO_CTRL_RESET, 0, nullptr);
  STACK_OF(X509_INFO)* infos = f_PEM_X509_INFO_read_bio(Bio, nullptr, nullptr, nullptr);
  if (!infos) throw ESslContextException(u"Error reading info file " + Quoted(Name));
  auto* raw = reinterpret_cast<OPENSSL_STACK*>(infos);
  OPENSSL_STACK* result = nullptr;
  if (f_OPENSSL_sk_num(raw) > 0) {
    result = f_OPENSSL_sk_new_null();
    if (!result) {
      f_OPENSSL_sk_pop_free(raw, reinterpret_cast<void (*)(void*)>(f_X509_INFO_free));
      throw ESslContextException(u"Error creating Stack");
    }
  }
  while (f_OPENSSL_sk_num(raw) > 0) {
    auto* info = static_cast<X509_INFO*>(f_OPENSSL_sk_shift(raw));
    if (Kind == TInfoKind::Certificates && info->x509) f_OPENSSL_sk_push(result, f_X509_dup(info->x509));
    if (Kind == TInfoKind::Crls && info->crl) f_OPENSSL_sk_push(result, f_X509_CRL_dup(info->crl));
    f_X509_INFO_free(info);
  }
  f_OPENSSL_sk_free(raw);
  return result;
}

OPENSSL_STACK* LoadCertStackFromFile(const String& FileName, TInfoKind Kind) {
  BioGuard bio{OpenFileBio(FileName, 2)};
  return ReadInfoStack(bio.b, Kind, FileName);
}

bool HasPemMarkers(const String& Text) {
  return Text.find(u"-----BEGIN ") != String::npos || Text.find(u"-----END ") != String::npos;
}

BIO* MemBioFromText(const AnsiString& Text) { return f_BIO_new_mem_buf(Text.data(), static_cast<int>(Text.size())); }

OPENSSL_STACK* LoadCertStackFromText(const String& Text, TInfoKind Kind) {
  if (!HasPemMarkers(Text)) throw ESslContextException(u"Expected Base64 encoded PEM certificates");
  AnsiString bytes = rtl::StringToAnsi(Text);
  BioGuard bio{MemBioFromText(bytes)};
  return ReadInfoStack(bio.b, Kind, u"Lines");
}

void FreeInfoStack(OPENSSL_STACK* Stack, TInfoKind Kind) {
  if (!Stack) return;
  auto fr = Kind == TInfoKind::Certificates ? reinterpret_cast<void (*)(void*)>(f_X509_free)
                                            : reinterpret_cast<void (*)(void*)>(f_X509_CRL_free);
  f_OPENSSL_sk_pop_free(Stack, fr);
}

String X509SubjectOneLine(X509* Cert) {
  if (!Cert) return {};
  char buf[512] = {};
  f_X509_NAME_oneline(f_X509_get_subject_name(Cert), buf, sizeof buf);
  return rtl::AnsiToString(buf);
}

String CrlfToCommaList(const String& Text) {
  String out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') {
      out += u", ";
      ++i;
    } else {
      out += Text[i];
    }
  }
  return out;
}

AnsiString ReadAllBio(BIO* Bio) {
  AnsiString out;
  char buf[4096];
  for (int n; (n = f_BIO_read(Bio, buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

}  // namespace tmx
