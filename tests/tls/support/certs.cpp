#include "certs.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace certs {

EVP_PKEY* NewRsaKey(int bits) { return EVP_RSA_gen(bits); }

namespace {

void AddExt(X509* cert, X509* issuer, const std::string& name, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, name.c_str(), value.c_str());
  if (!ext) {
    ASN1_OBJECT* obj = OBJ_txt2obj(name.c_str(), 1);
    ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_undef, value.c_str());
    if (!ext && obj) {
      // An object the library does not know: raw octets after "DER:" as the extension's data.
      std::string hex = value.substr(4);
      std::string bytes;
      for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
      ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, 0, os);
      ASN1_OCTET_STRING_free(os);
    }
    ASN1_OBJECT_free(obj);
  }
  if (!ext) throw std::runtime_error("bad extension " + name);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

Cert Make(const CertRecipe& recipe, const Cert* issuer, EVP_PKEY* key) {
  Cert c;
  c.key = key ? key : NewRsaKey();
  if (key) EVP_PKEY_up_ref(key);
  c.x509 = X509_new();
  X509_set_version(c.x509, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c.x509), recipe.serial);
  X509_gmtime_adj(X509_getm_notBefore(c.x509), recipe.fromDays * 86400L);
  X509_gmtime_adj(X509_getm_notAfter(c.x509), recipe.toDays * 86400L);
  X509_set_pubkey(c.x509, c.key);
  X509_NAME* name = X509_get_subject_name(c.x509);
  for (auto& [k, v] : recipe.subject)
    X509_NAME_add_entry_by_txt(name, k.c_str(), MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(v.c_str()), -1,
                               -1, 0);
  X509* issuerCert = issuer ? issuer->x509 : c.x509;
  X509_set_issuer_name(c.x509, X509_get_subject_name(issuerCert));
  AddExt(c.x509, issuerCert, "basicConstraints", recipe.ca ? "critical,CA:TRUE" : "CA:FALSE");
  AddExt(c.x509, issuerCert, "subjectKeyIdentifier", "hash");
  if (issuer) AddExt(c.x509, issuerCert, "authorityKeyIdentifier", "keyid");
  if (recipe.ca) AddExt(c.x509, issuerCert, "keyUsage", "critical,keyCertSign,cRLSign");
  if (!recipe.san.empty()) {
    std::string s;
    for (auto& e : recipe.san) s += (s.empty() ? "" : ",") + e;
    AddExt(c.x509, issuerCert, "subjectAltName", s);
  }
  for (auto& [k, v] : recipe.extraExt) AddExt(c.x509, issuerCert, k, v);
  X509_sign(c.x509, issuer ? issuer->key : c.key, EVP_sha256());
  return c;
}

void Free(Cert& c) {
  X509_free(c.x509);
  EVP_PKEY_free(c.key);
  c = {};
}

std::string TempDir(const std::string& tag) {
  auto dir = std::filesystem::temp_directory_path() / ("ltr-tls-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

void RemoveDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::string Pem(X509* cert) {
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, cert);
  char* p = nullptr;
  long n = BIO_get_mem_data(b, &p);
  std::string s(p, n);
  BIO_free(b);
  return s;
}

std::string KeyPem(EVP_PKEY* key, const char* password) {
  BIO* b = BIO_new(BIO_s_mem());
  if (password)
    PEM_write_bio_PKCS8PrivateKey(b, key, EVP_aes_256_cbc(), password, static_cast<int>(strlen(password)), nullptr,
                                  nullptr);
  else
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* p = nullptr;
  long n = BIO_get_mem_data(b, &p);
  std::string s(p, n);
  BIO_free(b);
  return s;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace certs
