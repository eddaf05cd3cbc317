#pragma once
// Certificates for the TLS tests, made with the library linked into the test program: keys, a CA, an
// intermediate and leaves with chosen names, validity windows and issuers, written as PEM files into a folder
// of their own per test program.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

namespace certs {

struct Cert {
  X509* x509 = nullptr;
  EVP_PKEY* key = nullptr;
};

struct CertRecipe {
  std::vector<std::pair<std::string, std::string>> subject;  // {"CN", "host"}, {"O", "Org"}, ...
  std::vector<std::string> san;                              // "DNS:*.example.test", "IP:127.0.0.1", "email:a@b"
  long fromDays = -1, toDays = 365;                          // validity relative to now, in days
  bool ca = false;
  long serial = 1;
  std::vector<std::pair<std::string, std::string>>
      extraExt;  // {"1.2.3.4", "DER:04:02:68:69"}, {"certificatePolicies", ...}
};

EVP_PKEY* NewRsaKey(int bits = 2048);
// Signs with issuer's key; a null issuer makes the certificate self-signed.
Cert Make(const CertRecipe& recipe, const Cert* issuer, EVP_PKEY* key = nullptr);
void Free(Cert& c);

// A fresh folder under the system temp folder, removed by the caller (RemoveDir).
std::string TempDir(const std::string& tag);
void RemoveDir(const std::string& dir);
std::string Pem(X509* cert);
std::string KeyPem(EVP_PKEY* key, const char* password = nullptr);  // PKCS#8, AES-256 when a password is given
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
std::u16string U(const std::string& s);

}  // namespace certs
