#pragma once
// Run-time binding of the crypto library. Every entry point is a process-wide pointer (f_<name>) filled from a
// table whose records carry the library version window they apply to; nothing links the library at build time.
// The library's own headers give the prototypes only. Besides the loader the unit holds the small routines over
// the bound functions that the certificate and socket code share: error texts, ASN.1 time and string
// conversion, the cipher selector.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/dh.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ui.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/dates.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "platform/win/winuser.h"

namespace tmx {

using rtl::AnsiString;
using rtl::String;

class ETmxLibeayException : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  const char* ClassName() const override { return "ETmxLibeayException"; }
};
class ETmxSsleayException : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  const char* ClassName() const override { return "ETmxSsleayException"; }
};

// Library version windows, in the library's packed form.
constexpr std::uint32_t kOsslAny = 0x0000000F;
constexpr std::uint32_t kOsslMax = 0xFFFFFFFF;
constexpr std::uint32_t kOssl102 = 0x10002000;
constexpr std::uint32_t kOssl102Last = 0x10002FFF;
constexpr std::uint32_t kOssl110 = 0x1010000F;
constexpr std::uint32_t kOssl111 = 0x1010100F;
constexpr std::uint32_t kOssl300 = 0x30000000;
constexpr std::uint32_t kOssl1xLast = 0x2FFFFFFF;  // names that the 3.0 generation renamed end here

// Accepted crypto library versions: the 1.0.2 and 1.1.x generations, and the 3.0 generation this system runs on.
constexpr std::uint32_t kSslMinVersion = 0x10002000;
constexpr std::uint32_t kSslMaxVersion1x = 0x10101FFF;
constexpr std::uint32_t kSslMaxVersion = 0x30FFFFFF;

struct TSslEntryPoint {
  void** Variable;
  const char* Name;
  std::uint32_t MinVersion, MaxVersion;
};

// Entry points of the crypto library: X(name, lowest version, highest version). A name that changed between
// generations has one record per name with disjoint windows, both filling the variable of the first name.
#define TMX_CRYPTO_ENTRIES(X, A)                         \
  X(OpenSSL_version_num, kOssl110, kOsslMax)             \
  X(OpenSSL_version, kOssl110, kOsslMax)                 \
  X(ERR_get_error, kOsslAny, kOsslMax)                   \
  X(ERR_peek_error, kOsslAny, kOsslMax)                  \
  X(ERR_peek_last_error, kOsslAny, kOsslMax)             \
  X(ERR_error_string_n, kOsslAny, kOsslMax)              \
  X(ERR_clear_error, kOsslAny, kOsslMax)                 \
  X(CONF_modules_unload, kOsslAny, kOsslMax)             \
  X(EVP_CIPHER_CTX_reset, kOssl110, kOsslMax)            \
  X(EVP_MD_CTX_new, kOssl110, kOsslMax)                  \
  X(EVP_MD_CTX_free, kOssl110, kOsslMax)                 \
  X(CRYPTO_free, kOsslAny, kOsslMax)                     \
  X(RAND_seed, kOsslAny, kOsslMax)                       \
  X(BIO_new, kOsslAny, kOsslMax)                         \
  X(BIO_free, kOsslAny, kOsslMax)                        \
  X(BIO_new_file, kOsslAny, kOsslMax)                    \
  X(BIO_new_mem_buf, kOsslAny, kOsslMax)                 \
  X(BIO_s_mem, kOsslAny, kOsslMax)                       \
  X(BIO_ctrl, kOsslAny, kOsslMax)                        \
  X(BIO_read, kOsslAny, kOsslMax)                        \
  X(BIO_write, kOsslAny, kOsslMax)                       \
  X(BIO_read_ex, kOssl111, kOsslMax)                     \
  X(BIO_new_bio_pair, kOsslAny, kOsslMax)                \
  X(BIO_ctrl_pending, kOsslAny, kOsslMax)                \
  X(BIO_ctrl_get_write_guarantee, kOsslAny, kOsslMax)    \
  X(BIO_ctrl_get_read_request, kOsslAny, kOsslMax)       \
  X(BIO_test_flags, kOsslAny, kOsslMax)                  \
  X(BIO_get_retry_reason, kOsslAny, kOsslMax)            \
  X(ASN1_STRING_data, kOsslAny, kOsslMax)                \
  X(ASN1_STRING_length, kOsslAny, kOsslMax)              \
  X(ASN1_STRING_type, kOsslAny, kOsslMax)                \
  X(ASN1_INTEGER_get, kOsslAny, kOsslMax)                \
  X(ASN1_INTEGER_get_uint64, kOssl110, kOsslMax)         \
  X(ASN1_INTEGER_set, kOsslAny, kOsslMax)                \
  X(ASN1_item_d2i, kOsslAny, kOsslMax)                   \
  X(ASN1_item_free, kOsslAny, kOsslMax)                  \
  X(i2a_ASN1_OBJECT, kOsslAny, kOsslMax)                 \
  X(OBJ_nid2ln, kOsslAny, kOsslMax)                      \
  X(OBJ_nid2sn, kOsslAny, kOsslMax)                      \
  X(OBJ_obj2nid, kOsslAny, kOsslMax)                     \
  X(OPENSSL_sk_num, kOssl110, kOsslMax)                  \
  X(OPENSSL_sk_value, kOssl110, kOsslMax)                \
  X(OPENSSL_sk_new_null, kOssl110, kOsslMax)             \
  X(OPENSSL_sk_push, kOssl110, kOsslMax)                 \
  X(OPENSSL_sk_shift, kOssl110, kOsslMax)                \
  X(OPENSSL_sk_free, kOssl110, kOsslMax)                 \
  X(OPENSSL_sk_pop_free, kOssl110, kOsslMax)             \
  X(OPENSSL_sk_dup, kOssl110, kOsslMax)                  \
  X(X509_new, kOsslAny, kOsslMax)                        \
  X(X509_dup, kOsslAny, kOsslMax)                        \
  X(X509_free, kOsslAny, kOsslMax)                       \
  X(X509_CRL_dup, kOsslAny, kOsslMax)                    \
  X(X509_CRL_free, kOsslAny, kOsslMax)                   \
  X(X509_INFO_free, kOsslAny, kOsslMax)                  \
  X(PEM_X509_INFO_read_bio, kOsslAny, kOsslMax)          \
  X(X509_NAME_oneline, kOsslAny, kOsslMax)               \
  X(X509_get_subject_name, kOsslAny, kOsslMax)           \
  X(X509_get_issuer_name, kOsslAny, kOsslMax)            \
  X(X509_NAME_get_index_by_NID, kOsslAny, kOsslMax)      \
  X(X509_NAME_get_entry, kOsslAny, kOsslMax)             \
  X(X509_NAME_ENTRY_get_data, kOsslAny, kOsslMax)        \
  X(X509_get_serialNumber, kOsslAny, kOsslMax)           \
  X(X509_digest, kOsslAny, kOsslMax)                     \
  X(X509_get0_notBefore, kOssl110, kOsslMax)             \
  X(X509_get0_notAfter, kOssl110, kOsslMax)              \
  X(X509_check_issued, kOsslAny, kOsslMax)               \
  X(X509_get_signature_nid, kOssl110, kOsslMax)          \
  X(X509_get_ext_count, kOsslAny, kOsslMax)              \
  X(X509_get_ext, kOsslAny, kOsslMax)                    \
  X(X509_EXTENSION_get_object, kOsslAny, kOsslMax)       \
  X(X509_EXTENSION_get_critical, kOsslAny, kOsslMax)     \
  X(X509_EXTENSION_get_data, kOsslAny, kOsslMax)         \
  X(X509V3_EXT_get, kOsslAny, kOsslMax)                  \
  X(X509V3_conf_free, kOsslAny, kOsslMax)                \
  X(X509_check_host, kOssl102, kOsslMax)                 \
  X(X509_check_email, kOssl102, kOsslMax)                \
  X(X509_check_ip_asc, kOssl102, kOsslMax)               \
  X(X509_check_private_key, kOsslAny, kOsslMax)          \
  X(X509_verify, kOsslAny, kOsslMax)                     \
  X(X509_get_pubkey, kOsslAny, kOsslMax)                 \
  X(X509_print, kOsslAny, kOsslMax)                      \
  X(X509_verify_cert_error_string, kOsslAny, kOsslMax)   \
  X(X509_STORE_add_cert, kOsslAny, kOsslMax)             \
  X(X509_STORE_add_crl, kOsslAny, kOsslMax)              \
  X(X509_STORE_get0_objects, kOssl110, kOsslMax)         \
  X(X509_OBJECT_get0_X509, kOssl110, kOsslMax)           \
  X(X509_STORE_CTX_get_error, kOsslAny, kOsslMax)        \
  X(X509_STORE_CTX_get_error_depth, kOsslAny, kOsslMax)  \
  X(X509_STORE_CTX_get_current_cert, kOsslAny, kOsslMax) \
  X(X509_STORE_CTX_get_ex_data, kOsslAny, kOsslMax)      \
  X(X509_VERIFY_PARAM_set_flags, kOsslAny, kOsslMax)     \
  X(X509_VERIFY_PARAM_set_depth, kOsslAny, kOsslMax)     \
  X(X509_VERIFY_PARAM_set_hostflags, kOssl102, kOsslMax) \
  X(X509_VERIFY_PARAM_set1_host, kOssl102, kOsslMax)     \
  X(X509_VERIFY_PARAM_get0_peername, kOssl102, kOsslMax) \
  X(d2i_X509_bio, kOsslAny, kOsslMax)                    \
  X(i2d_X509_bio, kOsslAny, kOsslMax)                    \
  X(PEM_write_bio_X509, kOsslAny, kOsslMax)              \
  X(PEM_read_bio_PrivateKey, kOsslAny, kOsslMax)         \
  X(PEM_write_bio_PKCS8PrivateKey, kOsslAny, kOsslMax)   \
  X(PEM_read_bio_PUBKEY, kOsslAny, kOsslMax)             \
  X(PEM_write_bio_PUBKEY, kOsslAny, kOsslMax)            \
  X(PEM_read_bio_DHparams, kOsslAny, kOsslMax)           \
  X(DH_free, kOsslAny, kOsslMax)                         \
  X(EC_KEY_new_by_curve_name, kOsslAny, kOsslMax)        \
  X(EC_KEY_free, kOsslAny, kOsslMax)                     \
  X(EC_KEY_get0_group, kOsslAny, kOsslMax)               \
  X(EC_GROUP_get_curve_name, kOsslAny, kOsslMax)         \
  X(EVP_PKEY_free, kOsslAny, kOsslMax)                   \
  X(EVP_PKEY_up_ref, kOssl110, kOsslMax)                 \
  A(EVP_PKEY_base_id, EVP_PKEY_get_base_id)              \
  A(EVP_PKEY_bits, EVP_PKEY_get_bits)                    \
  A(EVP_PKEY_security_bits, EVP_PKEY_get_security_bits)  \
  X(EVP_PKEY_get0_EC_KEY, kOssl110, kOsslMax)            \
  X(EVP_PKEY_print_private, kOsslAny, kOsslMax)          \
  X(EVP_PKEY_print_public, kOsslAny, kOsslMax)           \
  X(EVP_sha1, kOsslAny, kOsslMax)                        \
  X(EVP_enc_null, kOsslAny, kOsslMax)                    \
  X(EVP_aes_128_cbc, kOsslAny, kOsslMax)                 \
  X(EVP_aes_128_cfb128, kOsslAny, kOsslMax)              \
  X(EVP_aes_128_ecb, kOsslAny, kOsslMax)                 \
  X(EVP_aes_128_ofb, kOsslAny, kOsslMax)                 \
  X(EVP_aes_128_gcm, kOsslAny, kOsslMax)                 \
  X(EVP_aes_128_ocb, kOssl110, kOsslMax)                 \
  X(EVP_aes_128_ccm, kOsslAny, kOsslMax)                 \
  X(EVP_aes_192_cbc, kOsslAny, kOsslMax)                 \
  X(EVP_aes_192_cfb128, kOsslAny, kOsslMax)              \
  X(EVP_aes_192_ecb, kOsslAny, kOsslMax)                 \
  X(EVP_aes_192_ofb, kOsslAny, kOsslMax)                 \
  X(EVP_aes_192_gcm, kOsslAny, kOsslMax)                 \
  X(EVP_aes_192_ocb, kOssl110, kOsslMax)                 \
  X(EVP_aes_192_ccm, kOsslAny, kOsslMax)                 \
  X(EVP_aes_256_cbc, kOsslAny, kOsslMax)                 \
  X(EVP_aes_256_cfb128, kOsslAny, kOsslMax)              \
  X(EVP_aes_256_ecb, kOsslAny, kOsslMax)                 \
  X(EVP_aes_256_ofb, kOsslAny, kOsslMax)                 \
  X(EVP_aes_256_gcm, kOsslAny, kOsslMax)                 \
  X(EVP_aes_256_ocb, kOssl110, kOsslMax)                 \
  X(EVP_aes_256_ccm, kOsslAny, kOsslMax)                 \
  X(EVP_bf_cbc, kOsslAny, kOsslMax)                      \
  X(EVP_bf_cfb64, kOsslAny, kOsslMax)                    \
  X(EVP_bf_ecb, kOsslAny, kOsslMax)                      \
  X(EVP_bf_ofb, kOsslAny, kOsslMax)                      \
  X(EVP_chacha20, kOssl110, kOsslMax)                    \
  X(EVP_des_ede3_cbc, kOsslAny, kOsslMax)                \
  X(EVP_des_ede3_cfb64, kOsslAny, kOsslMax)              \
  X(EVP_des_ede3_ecb, kOsslAny, kOsslMax)                \
  X(EVP_des_ede3_ofb, kOsslAny, kOsslMax)                \
  X(d2i_PKCS12_bio, kOsslAny, kOsslMax)                  \
  X(i2d_PKCS12_bio, kOsslAny, kOsslMax)                  \
  X(PKCS12_parse, kOsslAny, kOsslMax)                    \
  X(PKCS12_create, kOsslAny, kOsslMax)                   \
  X(PKCS12_free, kOsslAny, kOsslMax)                     \
  X(OSSL_PROVIDER_try_load, kOssl300, kOsslMax)          \
  X(OSSL_PROVIDER_unload, kOssl300, kOsslMax)            \
  X(PEM_read_bio_PKCS7, kOsslAny, kOsslMax)              \
  X(d2i_PKCS7_bio, kOsslAny, kOsslMax)                   \
  X(PEM_write_bio_PKCS7, kOsslAny, kOsslMax)             \
  X(i2d_PKCS7_bio, kOsslAny, kOsslMax)                   \
  X(PKCS7_new, kOsslAny, kOsslMax)                       \
  X(PKCS7_free, kOsslAny, kOsslMax)                      \
  X(PKCS7_set_type, kOsslAny, kOsslMax)                  \
  X(PKCS7_content_new, kOsslAny, kOsslMax)               \
  X(PKCS7_add_certificate, kOsslAny, kOsslMax)

// Engine and user-interface entry points (a table of their own, as the library may be built without them).
#define TMX_CRYPTO_ENGINE_ENTRIES(X)                  \
  X(ENGINE_by_id, kOsslAny, kOsslMax)                 \
  X(ENGINE_ctrl_cmd_string, kOsslAny, kOsslMax)       \
  X(ENGINE_finish, kOsslAny, kOsslMax)                \
  X(ENGINE_free, kOsslAny, kOsslMax)                  \
  X(ENGINE_init, kOsslAny, kOsslMax)                  \
  X(ENGINE_load_builtin_engines, kOsslAny, kOsslMax)  \
  X(ENGINE_load_private_key, kOsslAny, kOsslMax)      \
  X(ENGINE_register_all_complete, kOsslAny, kOsslMax) \
  X(ENGINE_set_default, kOsslAny, kOsslMax)           \
  X(UI_create_method, kOsslAny, kOsslMax)             \
  X(UI_destroy_method, kOsslAny, kOsslMax)            \
  X(UI_get_ex_data, kOsslAny, kOsslMax)               \
  X(UI_method_set_reader, kOsslAny, kOsslMax)         \
  X(UI_set_result, kOsslAny, kOsslMax)

// Functions the 1.1.0 generation renamed: R(variable of the new name, name up to 1.0.2).
#define TMX_CRYPTO_102_NAMES(R)        \
  R(OpenSSL_version, SSLeay_version)   \
  R(OPENSSL_sk_num, sk_num)            \
  R(OPENSSL_sk_value, sk_value)        \
  R(OPENSSL_sk_new_null, sk_new_null)  \
  R(OPENSSL_sk_push, sk_push)          \
  R(OPENSSL_sk_shift, sk_shift)        \
  R(OPENSSL_sk_free, sk_free)          \
  R(OPENSSL_sk_pop_free, sk_pop_free)  \
  R(OPENSSL_sk_dup, sk_dup)            \
  R(EVP_MD_CTX_new, EVP_MD_CTX_create) \
  R(EVP_MD_CTX_free, EVP_MD_CTX_destroy)

// The 1.0.2 generation's thread identity callback; its CRYPTO_THREADID record is opaque here.
using TSslThreadIdCallback = void (*)(void* id);

// Functions of the 1.0.2 generation only, with their prototypes there (the later headers no longer declare
// them): P(name, result, parameters). From 1.1.0 they are stubbed or aliased after binding.
#define TMX_CRYPTO_102_ONLY(P)                                                              \
  P(CRYPTO_lock, void, (int mode, int type, const char* file, int line))                    \
  P(CRYPTO_add_lock, int, (int* pointer, int amount, int type, const char* file, int line)) \
  P(CRYPTO_num_locks, int, ())                                                              \
  P(CRYPTO_set_locking_callback, void, (void (*)(int, int, const char*, int)))              \
  P(CRYPTO_set_id_callback, void, (unsigned long (*)()))                                    \
  P(CRYPTO_set_dynlock_create_callback, void, (void* (*)(const char*, int)))                \
  P(CRYPTO_set_dynlock_lock_callback, void, (void (*)(int, void*, const char*, int)))       \
  P(CRYPTO_set_dynlock_destroy_callback, void, (void (*)(void*, const char*, int)))         \
  P(CRYPTO_cleanup_all_ex_data, void, ())                                                   \
  P(CRYPTO_THREADID_set_numeric, void, (void* id, unsigned long value))                     \
  P(CRYPTO_THREADID_set_pointer, void, (void* id, void* pointer))                           \
  P(CRYPTO_THREADID_set_callback, int, (TSslThreadIdCallback callback))                     \
  P(CRYPTO_THREADID_get_callback, TSslThreadIdCallback, ())                                 \
  P(CRYPTO_THREADID_current, void, (void* id))                                              \
  P(CRYPTO_THREADID_cmp, int, (const void* a, const void* b))                               \
  P(CRYPTO_THREADID_cpy, void, (void* dest, const void* src))                               \
  P(CRYPTO_THREADID_hash, unsigned long, (const void* id))                                  \
  P(ERR_load_crypto_strings, void, ())                                                      \
  P(ERR_free_strings, void, ())                                                             \
  P(ERR_remove_thread_state, void, (const void* id))                                        \
  P(EVP_CIPHER_CTX_init, void, (EVP_CIPHER_CTX * ctx))                                      \
  P(EVP_CIPHER_CTX_cleanup, int, (EVP_CIPHER_CTX * ctx))                                    \
  P(EVP_cleanup, void, ())                                                                  \
  P(RAND_cleanup, void, ())                                                                 \
  P(ENGINE_cleanup, void, ())                                                               \
  P(X509_STORE_CTX_get_chain, OPENSSL_STACK*, (X509_STORE_CTX * ctx))                       \
  P(X509_STORE_CTX_trusted_stack, void, (X509_STORE_CTX * ctx, OPENSSL_STACK * chain))

#define TMX_DECLARE_ENTRY(name, lo, hi) inline decltype(&::name) f_##name = nullptr;
#define TMX_DECLARE_ALIAS(oldName, newName) inline decltype(&::newName) f_##oldName = nullptr;
// Table records: a renamed function is looked up by its old name up to the 1.x generation, by the new one after.
#define TMX_ENTRY_RECORD(name, lo, hi) {reinterpret_cast<void**>(&f_##name), #name, lo, hi},
#define TMX_ALIAS_RECORDS(oldName, newName)                                  \
  {reinterpret_cast<void**>(&f_##oldName), #oldName, kOsslAny, kOssl1xLast}, \
      {reinterpret_cast<void**>(&f_##oldName), #newName, kOssl300, kOsslMax},
#define TMX_DECLARE_102_ONLY(name, result, params) inline result(*f_##name) params = nullptr;
#define TMX_102_ONLY_RECORD(name, result, params) {reinterpret_cast<void**>(&f_##name), #name, kOsslAny, kOssl102Last},
#define TMX_102_NAME_RECORD(variable, oldName) \
  {reinterpret_cast<void**>(&f_##variable), #oldName, kOsslAny, kOssl102Last},
// Older interfaces the library marks as deprecated are bound on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TMX_CRYPTO_ENTRIES(TMX_DECLARE_ENTRY, TMX_DECLARE_ALIAS)
TMX_CRYPTO_ENGINE_ENTRIES(TMX_DECLARE_ENTRY)
TMX_CRYPTO_102_ONLY(TMX_DECLARE_102_ONLY)
#pragma GCC diagnostic pop

extern std::vector<TSslEntryPoint> LibCryptoEntryPoints;
extern std::vector<TSslEntryPoint> LibCryptoEngineEntryPoints;

// ---- library files and settings ---------------------------------------------------------------------------------
// The crypto library files of the newer generations, tried in this order; then the older generation's file.
// The TLS library loaded with it is its pair (see SslPairedLibraryName).
extern std::vector<String> GLIBEAY_DLL_Names;
extern String GLIBEAY_DLL_OldName;
extern String GLIBEAY_DLL_LoadedName;  // the one of these names the crypto library was loaded by
extern String GLIBEAY_DLL_FileName;    // full path once loaded
extern String SslLibraryFolder;        // prefixed to every file name; empty: the system's search order
extern bool SslIgnoreNewLibraries, SslIgnoreOldLibraries;
extern bool SslCheckSignature, SslCheckSignatureStrict;
extern win::HMODULE GLIBEAY_DLL_Handle;
extern std::uint32_t SslLibraryVersion;  // the crypto library's packed version; 0 while none was read

// Signature check of a library file: (file name, hash only, lifetime signing, out text) -> trust result. Nil
// lets every file pass; nothing in this system sets one, since the platform has no trust check for library files.
using TSslSignatureCheck = int (*)(const String&, bool, bool, String&);
extern TSslSignatureCheck SslSignatureCheck;

// Fills the variables of the in-window records from the module; the result lists each missing name followed
// by a comma (empty when everything in window was found).
String BindSslEntryPoints(win::HMODULE Module, const std::vector<TSslEntryPoint>& Table, int LastIndex);
bool LoadLibCrypto();
void CheckSslLibrarySignature(const String& FileName);
String ModuleFileName(win::HMODULE Module);
// Takes the place of functions a library generation removed: does nothing and returns 0.
int SslRemovedFunctionStub();
template <class Fn>
void StubRemovedFunction(Fn& Variable) {
  // Called through the removed function's own type; the stub ignores the arguments the caller passes. (The
  // detour through the generic function type is how the conversion is spelled without a warning.)
  Variable = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(&SslRemovedFunctionStub));
}
// The TLS library that belongs to a crypto library file: its name with the last "crypto" changed to "ssl", so
// that "libcrypto.so.1.1" pairs with "libssl.so.1.1".
String SslPairedLibraryName(const String& CryptoName);

// ---- shared routines -------------------------------------------------------------------------------------------
int SslErrorReason(unsigned long ErrCode);  // the low 12 bits
String OpenSslErrorText(unsigned long ErrCode);
AnsiString LastOpenSslErrorText(bool Dump);  // the oldest queued error; with Dump every queued one, CR LF apart
String X509VerifyErrorText(long ErrCode);
// An ASN.1 integer (a serial number) as a signed 64-bit number; -1 when it does not fit, the complaint cleared.
std::int64_t Asn1IntegerToInt64(const ASN1_INTEGER* Int);
// The number of the certificate's signature algorithm; NID_undef when the library does not know it.
int X509SignatureNid(X509* Cert);
const ASN1_TIME* X509NotBefore(X509* Cert);
const ASN1_TIME* X509NotAfter(X509* Cert);
bool Asn1TimeToDateTime(const ASN1_TIME* Asn1Time, rtl::TDateTime& DT);
String Asn1StringToUnicode(const ASN1_STRING* Str);
String BmpStringToUnicode(const unsigned char* Data, int Len);
EVP_PKEY* Tmx_Ssl_EVP_PKEY_IncRefCnt(EVP_PKEY* Key);
const EVP_CIPHER* SslCipherByIndex(int Index);
rtl::TDateTime AddHoursToDateTime(int Hours, rtl::TDateTime DT);
rtl::TDateTime AddMinutesToDateTime(int Minutes, rtl::TDateTime DT);

// Typed access to the library's untyped stacks.
int SkNum(const void* Stack);
void* SkValue(const void* Stack, int Index);

}  // namespace tmx
