#pragma once
// Run-time binding of the crypto library. Every entry point is a process-wide pointer (f_<name>) filled from a
// table whose records carry the library version window they apply to; nothing links the library at build time.
// The library's own headers give the prototypes only. Besides the loader the unit holds the small routines over
// the bound functions that the certificate and socket code share: error texts, ASN.1 time and string
// conversion, the cipher selector.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/dh.h>
#include <openssl/dsa.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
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
// Deliberate: the 3.0 generation is accepted as well, since the platform offers no earlier one; its renamed and
// removed functions are bound through the aliases and stubs below, and the refusal text names both windows.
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
// A window opens with the release that brought the name. Deliberate: eight names came only with 1.1.1, though they sit
// among the 1.1.0 families: EC_GROUP_get_curve, EC_POINT_get_affine_coordinates, EC_POINT_set_affine_coordinates,
// EVP_sha512_224, EVP_sha512_256, OBJ_length, OBJ_get0_data and RAND_priv_bytes. A 1.1.0 file does not export them, so
// bound from 1.1.0 they would be reported missing and the whole file refused.
#define TMX_CRYPTO_ENTRIES(X, A)                                  \
  X(OpenSSL_version_num, kOssl110, kOsslMax)                      \
  X(OpenSSL_version, kOssl110, kOsslMax)                          \
  X(ERR_get_error, kOsslAny, kOsslMax)                            \
  X(ERR_peek_error, kOsslAny, kOsslMax)                           \
  X(ERR_peek_last_error, kOsslAny, kOsslMax)                      \
  X(ERR_error_string_n, kOsslAny, kOsslMax)                       \
  X(ERR_clear_error, kOsslAny, kOsslMax)                          \
  X(CONF_modules_unload, kOsslAny, kOsslMax)                      \
  X(EVP_CIPHER_CTX_reset, kOssl110, kOsslMax)                     \
  X(EVP_MD_CTX_new, kOssl110, kOsslMax)                           \
  X(EVP_MD_CTX_free, kOssl110, kOsslMax)                          \
  X(CRYPTO_free, kOsslAny, kOsslMax)                              \
  X(RAND_seed, kOsslAny, kOsslMax)                                \
  X(BIO_new, kOsslAny, kOsslMax)                                  \
  X(BIO_free, kOsslAny, kOsslMax)                                 \
  X(BIO_new_file, kOsslAny, kOsslMax)                             \
  X(BIO_new_mem_buf, kOsslAny, kOsslMax)                          \
  X(BIO_s_mem, kOsslAny, kOsslMax)                                \
  X(BIO_ctrl, kOsslAny, kOsslMax)                                 \
  X(BIO_read, kOsslAny, kOsslMax)                                 \
  X(BIO_write, kOsslAny, kOsslMax)                                \
  X(BIO_read_ex, kOssl111, kOsslMax)                              \
  X(BIO_new_bio_pair, kOsslAny, kOsslMax)                         \
  X(BIO_ctrl_pending, kOsslAny, kOsslMax)                         \
  X(BIO_ctrl_get_write_guarantee, kOsslAny, kOsslMax)             \
  X(BIO_ctrl_get_read_request, kOsslAny, kOsslMax)                \
  X(BIO_test_flags, kOsslAny, kOsslMax)                           \
  X(BIO_get_retry_reason, kOsslAny, kOsslMax)                     \
  X(ASN1_STRING_data, kOsslAny, kOsslMax)                         \
  X(ASN1_STRING_length, kOsslAny, kOsslMax)                       \
  X(ASN1_STRING_type, kOsslAny, kOsslMax)                         \
  X(ASN1_INTEGER_get, kOsslAny, kOsslMax)                         \
  X(ASN1_INTEGER_get_uint64, kOssl110, kOsslMax)                  \
  X(ASN1_INTEGER_set, kOsslAny, kOsslMax)                         \
  X(ASN1_item_d2i, kOsslAny, kOsslMax)                            \
  X(ASN1_item_free, kOsslAny, kOsslMax)                           \
  X(i2a_ASN1_OBJECT, kOsslAny, kOsslMax)                          \
  X(OBJ_nid2ln, kOsslAny, kOsslMax)                               \
  X(OBJ_nid2sn, kOsslAny, kOsslMax)                               \
  X(OBJ_obj2nid, kOsslAny, kOsslMax)                              \
  X(OPENSSL_sk_num, kOssl110, kOsslMax)                           \
  X(OPENSSL_sk_value, kOssl110, kOsslMax)                         \
  X(OPENSSL_sk_new_null, kOssl110, kOsslMax)                      \
  X(OPENSSL_sk_push, kOssl110, kOsslMax)                          \
  X(OPENSSL_sk_shift, kOssl110, kOsslMax)                         \
  X(OPENSSL_sk_free, kOssl110, kOsslMax)                          \
  X(OPENSSL_sk_pop_free, kOssl110, kOsslMax)                      \
  X(OPENSSL_sk_dup, kOssl110, kOsslMax)                           \
  X(X509_new, kOsslAny, kOsslMax)                                 \
  X(X509_dup, kOsslAny, kOsslMax)                                 \
  X(X509_free, kOsslAny, kOsslMax)                                \
  X(X509_CRL_dup, kOsslAny, kOsslMax)                             \
  X(X509_CRL_free, kOsslAny, kOsslMax)                            \
  X(X509_INFO_free, kOsslAny, kOsslMax)                           \
  X(PEM_X509_INFO_read_bio, kOsslAny, kOsslMax)                   \
  X(X509_NAME_oneline, kOsslAny, kOsslMax)                        \
  X(X509_get_subject_name, kOsslAny, kOsslMax)                    \
  X(X509_get_issuer_name, kOsslAny, kOsslMax)                     \
  X(X509_NAME_get_index_by_NID, kOsslAny, kOsslMax)               \
  X(X509_NAME_get_entry, kOsslAny, kOsslMax)                      \
  X(X509_NAME_ENTRY_get_data, kOsslAny, kOsslMax)                 \
  X(X509_get_serialNumber, kOsslAny, kOsslMax)                    \
  X(X509_digest, kOsslAny, kOsslMax)                              \
  X(X509_get0_notBefore, kOssl110, kOsslMax)                      \
  X(X509_get0_notAfter, kOssl110, kOsslMax)                       \
  X(X509_check_issued, kOsslAny, kOsslMax)                        \
  X(X509_get_signature_nid, kOssl110, kOsslMax)                   \
  X(X509_get_ext_count, kOsslAny, kOsslMax)                       \
  X(X509_get_ext, kOsslAny, kOsslMax)                             \
  X(X509_EXTENSION_get_object, kOsslAny, kOsslMax)                \
  X(X509_EXTENSION_get_critical, kOsslAny, kOsslMax)              \
  X(X509_EXTENSION_get_data, kOsslAny, kOsslMax)                  \
  X(X509V3_EXT_get, kOsslAny, kOsslMax)                           \
  X(X509V3_conf_free, kOsslAny, kOsslMax)                         \
  X(X509_check_host, kOssl102, kOsslMax)                          \
  X(X509_check_email, kOssl102, kOsslMax)                         \
  X(X509_check_ip_asc, kOssl102, kOsslMax)                        \
  X(X509_check_private_key, kOsslAny, kOsslMax)                   \
  X(X509_verify, kOsslAny, kOsslMax)                              \
  X(X509_get_pubkey, kOsslAny, kOsslMax)                          \
  X(X509_print, kOsslAny, kOsslMax)                               \
  X(X509_verify_cert_error_string, kOsslAny, kOsslMax)            \
  X(X509_STORE_add_cert, kOsslAny, kOsslMax)                      \
  X(X509_STORE_add_crl, kOsslAny, kOsslMax)                       \
  X(X509_STORE_get0_objects, kOssl110, kOsslMax)                  \
  X(X509_OBJECT_get0_X509, kOssl110, kOsslMax)                    \
  X(X509_STORE_CTX_get_error, kOsslAny, kOsslMax)                 \
  X(X509_STORE_CTX_get_error_depth, kOsslAny, kOsslMax)           \
  X(X509_STORE_CTX_get_current_cert, kOsslAny, kOsslMax)          \
  X(X509_STORE_CTX_get_ex_data, kOsslAny, kOsslMax)               \
  X(X509_VERIFY_PARAM_set_flags, kOsslAny, kOsslMax)              \
  X(X509_VERIFY_PARAM_set_depth, kOsslAny, kOsslMax)              \
  X(X509_VERIFY_PARAM_set_hostflags, kOssl102, kOsslMax)          \
  X(X509_VERIFY_PARAM_set1_host, kOssl102, kOsslMax)              \
  X(X509_VERIFY_PARAM_get0_peername, kOssl102, kOsslMax)          \
  X(d2i_X509_bio, kOsslAny, kOsslMax)                             \
  X(i2d_X509_bio, kOsslAny, kOsslMax)                             \
  X(PEM_write_bio_X509, kOsslAny, kOsslMax)                       \
  X(PEM_read_bio_PrivateKey, kOsslAny, kOsslMax)                  \
  X(PEM_write_bio_PKCS8PrivateKey, kOsslAny, kOsslMax)            \
  X(PEM_read_bio_PUBKEY, kOsslAny, kOsslMax)                      \
  X(PEM_write_bio_PUBKEY, kOsslAny, kOsslMax)                     \
  X(PEM_read_bio_DHparams, kOsslAny, kOsslMax)                    \
  X(DH_free, kOsslAny, kOsslMax)                                  \
  X(EC_KEY_new_by_curve_name, kOsslAny, kOsslMax)                 \
  X(EC_KEY_free, kOsslAny, kOsslMax)                              \
  X(EC_KEY_get0_group, kOsslAny, kOsslMax)                        \
  X(EC_GROUP_get_curve_name, kOsslAny, kOsslMax)                  \
  X(EVP_PKEY_free, kOsslAny, kOsslMax)                            \
  X(EVP_PKEY_up_ref, kOssl110, kOsslMax)                          \
  A(EVP_PKEY_base_id, EVP_PKEY_get_base_id, kOsslAny)             \
  A(EVP_PKEY_bits, EVP_PKEY_get_bits, kOsslAny)                   \
  A(EVP_PKEY_security_bits, EVP_PKEY_get_security_bits, kOssl110) \
  X(EVP_PKEY_get0_EC_KEY, kOssl110, kOsslMax)                     \
  X(EVP_PKEY_print_private, kOsslAny, kOsslMax)                   \
  X(EVP_PKEY_print_public, kOsslAny, kOsslMax)                    \
  X(EVP_sha1, kOsslAny, kOsslMax)                                 \
  X(EVP_enc_null, kOsslAny, kOsslMax)                             \
  X(EVP_aes_128_cbc, kOsslAny, kOsslMax)                          \
  X(EVP_aes_128_cfb128, kOsslAny, kOsslMax)                       \
  X(EVP_aes_128_ecb, kOsslAny, kOsslMax)                          \
  X(EVP_aes_128_ofb, kOsslAny, kOsslMax)                          \
  X(EVP_aes_128_gcm, kOsslAny, kOsslMax)                          \
  X(EVP_aes_128_ocb, kOssl110, kOsslMax)                          \
  X(EVP_aes_128_ccm, kOsslAny, kOsslMax)                          \
  X(EVP_aes_192_cbc, kOsslAny, kOsslMax)                          \
  X(EVP_aes_192_cfb128, kOsslAny, kOsslMax)                       \
  X(EVP_aes_192_ecb, kOsslAny, kOsslMax)                          \
  X(EVP_aes_192_ofb, kOsslAny, kOsslMax)                          \
  X(EVP_aes_192_gcm, kOsslAny, kOsslMax)                          \
  X(EVP_aes_192_ocb, kOssl110, kOsslMax)                          \
  X(EVP_aes_192_ccm, kOsslAny, kOsslMax)                          \
  X(EVP_aes_256_cbc, kOsslAny, kOsslMax)                          \
  X(EVP_aes_256_cfb128, kOsslAny, kOsslMax)                       \
  X(EVP_aes_256_ecb, kOsslAny, kOsslMax)                          \
  X(EVP_aes_256_ofb, kOsslAny, kOsslMax)                          \
  X(EVP_aes_256_gcm, kOsslAny, kOsslMax)                          \
  X(EVP_aes_256_ocb, kOssl110, kOsslMax)                          \
  X(EVP_aes_256_ccm, kOsslAny, kOsslMax)                          \
  X(EVP_bf_cbc, kOsslAny, kOsslMax)                               \
  X(EVP_bf_cfb64, kOsslAny, kOsslMax)                             \
  X(EVP_bf_ecb, kOsslAny, kOsslMax)                               \
  X(EVP_bf_ofb, kOsslAny, kOsslMax)                               \
  X(EVP_chacha20, kOssl110, kOsslMax)                             \
  X(EVP_des_ede3_cbc, kOsslAny, kOsslMax)                         \
  X(EVP_des_ede3_cfb64, kOsslAny, kOsslMax)                       \
  X(EVP_des_ede3_ecb, kOsslAny, kOsslMax)                         \
  X(EVP_des_ede3_ofb, kOsslAny, kOsslMax)                         \
  X(d2i_PKCS12_bio, kOsslAny, kOsslMax)                           \
  X(i2d_PKCS12_bio, kOsslAny, kOsslMax)                           \
  X(PKCS12_parse, kOsslAny, kOsslMax)                             \
  X(PKCS12_create, kOsslAny, kOsslMax)                            \
  X(PKCS12_free, kOsslAny, kOsslMax)                              \
  X(OSSL_PROVIDER_try_load, kOssl300, kOsslMax)                   \
  X(OSSL_PROVIDER_unload, kOssl300, kOsslMax)                     \
  X(PEM_read_bio_PKCS7, kOsslAny, kOsslMax)                       \
  X(d2i_PKCS7_bio, kOsslAny, kOsslMax)                            \
  X(PEM_write_bio_PKCS7, kOsslAny, kOsslMax)                      \
  X(i2d_PKCS7_bio, kOsslAny, kOsslMax)                            \
  X(PKCS7_new, kOsslAny, kOsslMax)                                \
  X(PKCS7_free, kOsslAny, kOsslMax)                               \
  X(PKCS7_set_type, kOsslAny, kOsslMax)                           \
  X(PKCS7_content_new, kOsslAny, kOsslMax)                        \
  X(PKCS7_add_certificate, kOsslAny, kOsslMax)                    \
  X(ASN1_INTEGER_free, kOsslAny, kOsslMax)                        \
  X(ASN1_INTEGER_cmp, kOsslAny, kOsslMax)                         \
  X(ASN1_INTEGER_to_BN, kOsslAny, kOsslMax)                       \
  X(ASN1_INTEGER_get_int64, kOssl110, kOsslMax)                   \
  X(ASN1_INTEGER_set_int64, kOssl110, kOsslMax)                   \
  X(ASN1_INTEGER_set_uint64, kOssl110, kOsslMax)                  \
  X(ASN1_STRING_new, kOsslAny, kOsslMax)                          \
  X(ASN1_STRING_set, kOsslAny, kOsslMax)                          \
  X(ASN1_STRING_type_new, kOsslAny, kOsslMax)                     \
  X(ASN1_STRING_cmp, kOsslAny, kOsslMax)                          \
  X(ASN1_STRING_print, kOsslAny, kOsslMax)                        \
  X(ASN1_STRING_print_ex, kOsslAny, kOsslMax)                     \
  X(ASN1_STRING_get0_data, kOssl110, kOsslMax)                    \
  X(ASN1_TIME_free, kOsslAny, kOsslMax)                           \
  X(ASN1_TIME_adj, kOsslAny, kOsslMax)                            \
  X(ASN1_TIME_check, kOsslAny, kOsslMax)                          \
  X(ASN1_TIME_to_generalizedtime, kOsslAny, kOsslMax)             \
  X(ASN1_TIME_diff, kOssl102, kOsslMax)                           \
  X(ASN1_OBJECT_new, kOsslAny, kOsslMax)                          \
  X(ASN1_OBJECT_free, kOsslAny, kOsslMax)                         \
  X(BIO_new_fp, kOsslAny, kOsslMax)                               \
  X(BIO_new_fd, kOsslAny, kOsslMax)                               \
  X(BIO_s_socket, kOsslAny, kOsslMax)                             \
  X(BIO_s_bio, kOsslAny, kOsslMax)                                \
  X(BIO_f_buffer, kOsslAny, kOsslMax)                             \
  X(BIO_push, kOsslAny, kOsslMax)                                 \
  X(BIO_free_all, kOsslAny, kOsslMax)                             \
  X(BIO_gets, kOsslAny, kOsslMax)                                 \
  X(BIO_puts, kOsslAny, kOsslMax)                                 \
  X(BIO_snprintf, kOsslAny, kOsslMax)                             \
  X(BIO_indent, kOsslAny, kOsslMax)                               \
  X(BIO_ctrl_reset_read_request, kOsslAny, kOsslMax)              \
  X(BIO_ptr_ctrl, kOsslAny, kOsslMax)                             \
  X(BIO_set_flags, kOsslAny, kOsslMax)                            \
  X(BIO_clear_flags, kOsslAny, kOsslMax)                          \
  X(BIO_next, kOsslAny, kOsslMax)                                 \
  X(BIO_up_ref, kOssl110, kOsslMax)                               \
  X(BIO_write_ex, kOssl111, kOsslMax)                             \
  X(BN_new, kOsslAny, kOsslMax)                                   \
  X(BN_free, kOsslAny, kOsslMax)                                  \
  X(BN_copy, kOsslAny, kOsslMax)                                  \
  X(BN_dup, kOsslAny, kOsslMax)                                   \
  X(BN_num_bits, kOsslAny, kOsslMax)                              \
  X(BN_bin2bn, kOsslAny, kOsslMax)                                \
  X(BN_bn2bin, kOsslAny, kOsslMax)                                \
  X(BN_hex2bn, kOsslAny, kOsslMax)                                \
  X(BN_dec2bn, kOsslAny, kOsslMax)                                \
  X(BN_set_word, kOsslAny, kOsslMax)                              \
  X(BN_cmp, kOsslAny, kOsslMax)                                   \
  X(BN_CTX_free, kOsslAny, kOsslMax)                              \
  X(BN_CTX_start, kOsslAny, kOsslMax)                             \
  X(BN_CTX_get, kOsslAny, kOsslMax)                               \
  X(BN_GENCB_new, kOssl110, kOsslMax)                             \
  X(BN_GENCB_free, kOssl110, kOsslMax)                            \
  X(BN_GENCB_get_arg, kOssl110, kOsslMax)                         \
  X(BN_GENCB_set, kOssl110, kOsslMax)                             \
  X(BN_GENCB_call, kOssl110, kOsslMax)                            \
  X(CRYPTO_malloc, kOsslAny, kOsslMax)                            \
  X(CRYPTO_realloc, kOsslAny, kOsslMax)                           \
  X(CRYPTO_zalloc, kOssl110, kOsslMax)                            \
  X(CRYPTO_get_ex_new_index, kOsslAny, kOsslMax)                  \
  X(CRYPTO_get_ex_data, kOsslAny, kOsslMax)                       \
  X(CRYPTO_free_ex_index, kOssl110, kOsslMax)                     \
  X(CRYPTO_new_ex_data, kOsslAny, kOsslMax)                       \
  X(CRYPTO_dup_ex_data, kOsslAny, kOsslMax)                       \
  X(CRYPTO_THREAD_lock_new, kOssl110, kOsslMax)                   \
  X(CRYPTO_THREAD_write_lock, kOssl110, kOsslMax)                 \
  X(CRYPTO_THREAD_read_lock, kOssl110, kOsslMax)                  \
  X(CRYPTO_THREAD_unlock, kOssl110, kOsslMax)                     \
  X(CRYPTO_THREAD_lock_free, kOssl110, kOsslMax)                  \
  X(CRYPTO_THREAD_get_current_id, kOssl110, kOsslMax)             \
  X(CRYPTO_THREAD_compare_id, kOssl110, kOsslMax)                 \
  X(DH_new, kOsslAny, kOsslMax)                                   \
  X(DH_size, kOsslAny, kOsslMax)                                  \
  X(DH_generate_key, kOsslAny, kOsslMax)                          \
  X(DH_check, kOsslAny, kOsslMax)                                 \
  X(DH_check_pub_key, kOsslAny, kOsslMax)                         \
  X(DH_get0_pqg, kOssl110, kOsslMax)                              \
  X(DH_set0_pqg, kOssl110, kOsslMax)                              \
  X(DH_get0_key, kOssl110, kOsslMax)                              \
  X(DH_set0_key, kOssl110, kOsslMax)                              \
  X(DH_security_bits, kOssl110, kOsslMax)                         \
  X(DH_set_length, kOssl110, kOsslMax)                            \
  X(DSA_new, kOsslAny, kOsslMax)                                  \
  X(DSA_size, kOsslAny, kOsslMax)                                 \
  X(DSA_generate_parameters_ex, kOsslAny, kOsslMax)               \
  X(DSA_sign, kOsslAny, kOsslMax)                                 \
  X(DSA_dup_DH, kOsslAny, kOsslMax)                               \
  X(DSA_get0_pqg, kOssl110, kOsslMax)                             \
  X(DSA_set0_pqg, kOssl110, kOsslMax)                             \
  X(DSA_get0_key, kOssl110, kOsslMax)                             \
  X(DSA_set0_key, kOssl110, kOsslMax)                             \
  X(DSA_bits, kOssl110, kOsslMax)                                 \
  X(DSA_security_bits, kOssl110, kOsslMax)                        \
  X(EC_GROUP_new_by_curve_name, kOsslAny, kOsslMax)               \
  X(EC_GROUP_get_degree, kOsslAny, kOsslMax)                      \
  X(EC_GROUP_get0_generator, kOsslAny, kOsslMax)                  \
  X(EC_get_builtin_curves, kOsslAny, kOsslMax)                    \
  X(EC_GROUP_get_curve, kOssl111, kOsslMax)                       \
  X(EC_GROUP_order_bits, kOssl110, kOsslMax)                      \
  X(EC_KEY_set_group, kOsslAny, kOsslMax)                         \
  X(EC_KEY_set_private_key, kOsslAny, kOsslMax)                   \
  X(EC_KEY_get0_public_key, kOsslAny, kOsslMax)                   \
  X(EC_KEY_generate_key, kOsslAny, kOsslMax)                      \
  X(EC_KEY_can_sign, kOssl110, kOsslMax)                          \
  X(EC_KEY_key2buf, kOssl110, kOsslMax)                           \
  X(EC_KEY_oct2key, kOssl110, kOsslMax)                           \
  X(EC_POINT_get_affine_coordinates, kOssl111, kOsslMax)          \
  X(EC_POINT_set_affine_coordinates, kOssl111, kOsslMax)          \
  X(ERR_get_error_line, kOsslAny, kOsslMax)                       \
  X(ERR_get_error_line_data, kOsslAny, kOsslMax)                  \
  X(ERR_peek_last_error_line, kOsslAny, kOsslMax)                 \
  X(ERR_reason_error_string, kOsslAny, kOsslMax)                  \
  X(ERR_print_errors, kOsslAny, kOsslMax)                         \
  X(ERR_set_mark, kOsslAny, kOsslMax)                             \
  X(EVP_aes_128_cfb8, kOsslAny, kOsslMax)                         \
  X(EVP_aes_128_ctr, kOsslAny, kOsslMax)                          \
  X(EVP_aes_192_ctr, kOsslAny, kOsslMax)                          \
  X(EVP_aes_256_ctr, kOsslAny, kOsslMax)                          \
  X(EVP_des_ede3, kOsslAny, kOsslMax)                             \
  X(EVP_chacha20_poly1305, kOssl110, kOsslMax)                    \
  X(EVP_md5, kOsslAny, kOsslMax)                                  \
  X(EVP_sha224, kOsslAny, kOsslMax)                               \
  X(EVP_sha256, kOsslAny, kOsslMax)                               \
  X(EVP_sha384, kOsslAny, kOsslMax)                               \
  X(EVP_sha512, kOsslAny, kOsslMax)                               \
  X(EVP_md_null, kOsslAny, kOsslMax)                              \
  X(EVP_sha512_224, kOssl111, kOsslMax)                           \
  X(EVP_sha512_256, kOssl111, kOsslMax)                           \
  X(EVP_sha3_224, kOssl111, kOsslMax)                             \
  X(EVP_sha3_256, kOssl111, kOsslMax)                             \
  X(EVP_sha3_384, kOssl111, kOsslMax)                             \
  X(EVP_sha3_512, kOssl111, kOsslMax)                             \
  X(EVP_shake128, kOssl111, kOsslMax)                             \
  X(EVP_shake256, kOssl111, kOsslMax)                             \
  X(EVP_blake2b512, kOssl110, kOsslMax)                           \
  X(EVP_blake2s256, kOssl110, kOsslMax)                           \
  X(EVP_CIPHER_CTX_new, kOsslAny, kOsslMax)                       \
  X(EVP_CIPHER_CTX_free, kOsslAny, kOsslMax)                      \
  X(EVP_CIPHER_CTX_set_key_length, kOsslAny, kOsslMax)            \
  X(EVP_CIPHER_CTX_ctrl, kOsslAny, kOsslMax)                      \
  X(EVP_EncryptInit_ex, kOsslAny, kOsslMax)                       \
  X(EVP_EncryptUpdate, kOsslAny, kOsslMax)                        \
  X(EVP_EncryptFinal_ex, kOsslAny, kOsslMax)                      \
  X(EVP_DecryptInit_ex, kOsslAny, kOsslMax)                       \
  X(EVP_DecryptUpdate, kOsslAny, kOsslMax)                        \
  X(EVP_DecryptFinal_ex, kOsslAny, kOsslMax)                      \
  X(EVP_CipherInit_ex, kOsslAny, kOsslMax)                        \
  X(EVP_CipherFinal_ex, kOsslAny, kOsslMax)                       \
  X(EVP_DigestInit_ex, kOsslAny, kOsslMax)                        \
  X(EVP_DigestUpdate, kOsslAny, kOsslMax)                         \
  X(EVP_DigestFinal_ex, kOsslAny, kOsslMax)                       \
  X(EVP_Digest, kOsslAny, kOsslMax)                               \
  X(EVP_MD_CTX_copy_ex, kOsslAny, kOsslMax)                       \
  X(EVP_MD_CTX_reset, kOssl110, kOsslMax)                         \
  X(EVP_DigestSignInit, kOsslAny, kOsslMax)                       \
  X(EVP_DigestSignFinal, kOsslAny, kOsslMax)                      \
  X(EVP_DigestVerifyInit, kOsslAny, kOsslMax)                     \
  X(EVP_DigestVerifyFinal, kOsslAny, kOsslMax)                    \
  X(EVP_DigestSign, kOssl111, kOsslMax)                           \
  X(EVP_DigestVerify, kOssl111, kOsslMax)                         \
  X(EVP_SignFinal, kOsslAny, kOsslMax)                            \
  X(EVP_get_cipherbyname, kOsslAny, kOsslMax)                     \
  X(EVP_get_digestbyname, kOsslAny, kOsslMax)                     \
  X(EVP_BytesToKey, kOsslAny, kOsslMax)                           \
  X(EVP_DecodeBlock, kOsslAny, kOsslMax)                          \
  A(EVP_MD_size, EVP_MD_get_size, kOsslAny)                       \
  A(EVP_MD_type, EVP_MD_get_type, kOsslAny)                       \
  A(EVP_CIPHER_nid, EVP_CIPHER_get_nid, kOsslAny)                 \
  A(EVP_CIPHER_block_size, EVP_CIPHER_get_block_size, kOsslAny)   \
  A(EVP_CIPHER_key_length, EVP_CIPHER_get_key_length, kOsslAny)   \
  A(EVP_CIPHER_iv_length, EVP_CIPHER_get_iv_length, kOsslAny)     \
  A(EVP_PKEY_id, EVP_PKEY_get_id, kOsslAny)                       \
  A(EVP_PKEY_size, EVP_PKEY_get_size, kOsslAny)                   \
  X(EVP_PKEY_new, kOsslAny, kOsslMax)                             \
  X(EVP_PKEY_set1_RSA, kOsslAny, kOsslMax)                        \
  X(EVP_PKEY_set1_DSA, kOsslAny, kOsslMax)                        \
  X(EVP_PKEY_get1_DSA, kOsslAny, kOsslMax)                        \
  X(EVP_PKEY_get1_DH, kOsslAny, kOsslMax)                         \
  X(EVP_PKEY_get1_EC_KEY, kOsslAny, kOsslMax)                     \
  X(EVP_PKEY_get0_RSA, kOssl110, kOsslMax)                        \
  X(EVP_PKEY_get0_DSA, kOssl110, kOsslMax)                        \
  X(EVP_PKEY_get0_DH, kOssl110, kOsslMax)                         \
  X(EVP_PKEY_cmp, kOsslAny, kOsslMax)                             \
  X(EVP_PKEY_missing_parameters, kOsslAny, kOsslMax)              \
  X(EVP_PKEY_CTX_new, kOsslAny, kOsslMax)                         \
  X(EVP_PKEY_CTX_new_id, kOsslAny, kOsslMax)                      \
  X(EVP_PKEY_CTX_ctrl, kOsslAny, kOsslMax)                        \
  X(EVP_PKEY_keygen_init, kOsslAny, kOsslMax)                     \
  X(EVP_PKEY_keygen, kOsslAny, kOsslMax)                          \
  X(EVP_PKEY_paramgen, kOsslAny, kOsslMax)                        \
  X(EVP_PKEY_sign, kOsslAny, kOsslMax)                            \
  X(EVP_PKEY_verify_init, kOsslAny, kOsslMax)                     \
  X(EVP_PKEY_encrypt_init, kOsslAny, kOsslMax)                    \
  X(EVP_PKEY_decrypt_init, kOsslAny, kOsslMax)                    \
  X(EVP_PKEY_decrypt, kOsslAny, kOsslMax)                         \
  X(EVP_PKEY_derive_set_peer, kOsslAny, kOsslMax)                 \
  X(GENERAL_NAME_new, kOsslAny, kOsslMax)                         \
  X(GENERAL_NAME_free, kOsslAny, kOsslMax)                        \
  X(GENERAL_NAMES_free, kOsslAny, kOsslMax)                       \
  X(HMAC, kOsslAny, kOsslMax)                                     \
  X(OBJ_txt2obj, kOsslAny, kOsslMax)                              \
  X(OBJ_obj2txt, kOsslAny, kOsslMax)                              \
  X(OBJ_txt2nid, kOsslAny, kOsslMax)                              \
  X(OBJ_sn2nid, kOsslAny, kOsslMax)                               \
  X(OBJ_ln2nid, kOsslAny, kOsslMax)                               \
  X(OBJ_length, kOssl111, kOsslMax)                               \
  X(OBJ_get0_data, kOssl111, kOsslMax)                            \
  X(OPENSSL_sk_new, kOssl110, kOsslMax)                           \
  X(OPENSSL_sk_insert, kOssl110, kOsslMax)                        \
  X(OPENSSL_sk_delete, kOssl110, kOsslMax)                        \
  X(OPENSSL_sk_delete_ptr, kOssl110, kOsslMax)                    \
  X(OPENSSL_sk_find, kOssl110, kOsslMax)                          \
  X(OPENSSL_sk_set, kOssl110, kOsslMax)                           \
  X(OPENSSL_sk_pop, kOssl110, kOsslMax)                           \
  X(OPENSSL_sk_unshift, kOssl110, kOsslMax)                       \
  X(OPENSSL_sk_zero, kOssl110, kOsslMax)                          \
  X(OPENSSL_sk_sort, kOssl110, kOsslMax)                          \
  X(OPENSSL_sk_is_sorted, kOssl110, kOsslMax)                     \
  X(OPENSSL_sk_set_cmp_func, kOssl110, kOsslMax)                  \
  X(PEM_read_bio_X509, kOsslAny, kOsslMax)                        \
  X(PEM_read_bio_X509_AUX, kOsslAny, kOsslMax)                    \
  X(PEM_read_bio_X509_CRL, kOsslAny, kOsslMax)                    \
  X(PEM_write_bio_X509_CRL, kOsslAny, kOsslMax)                   \
  X(PEM_write_bio_RSAPrivateKey, kOsslAny, kOsslMax)              \
  X(PEM_write_bio_RSAPublicKey, kOsslAny, kOsslMax)               \
  X(PEM_read_bio_RSA_PUBKEY, kOsslAny, kOsslMax)                  \
  X(PEM_write_bio_PrivateKey, kOsslAny, kOsslMax)                 \
  X(PEM_write_bio_PKCS8PrivateKey_nid, kOsslAny, kOsslMax)        \
  X(PEM_write_bio_Parameters, kOsslAny, kOsslMax)                 \
  X(PEM_read_bio_PKCS8, kOsslAny, kOsslMax)                       \
  X(PKCS12_new, kOsslAny, kOsslMax)                               \
  X(PKCS12_set_mac, kOsslAny, kOsslMax)                           \
  X(PKCS12_gen_mac, kOsslAny, kOsslMax)                           \
  X(PKCS12_add_cert, kOsslAny, kOsslMax)                          \
  X(PKCS12_add_safe, kOsslAny, kOsslMax)                          \
  X(PKCS12_add_safes, kOsslAny, kOsslMax)                         \
  X(PKCS12_pack_p7encdata, kOsslAny, kOsslMax)                    \
  X(PKCS12_unpack_p7encdata, kOsslAny, kOsslMax)                  \
  X(PKCS12_pack_authsafes, kOsslAny, kOsslMax)                    \
  X(PKCS12_mac_present, kOssl110, kOsslMax)                       \
  X(PKCS12_PBE_add, kOsslAny, kOsslMax)                           \
  X(i2d_PKCS12, kOsslAny, kOsslMax)                               \
  X(PKCS7_sign, kOsslAny, kOsslMax)                               \
  X(PKCS7_encrypt, kOsslAny, kOsslMax)                            \
  X(PKCS7_get0_signers, kOsslAny, kOsslMax)                       \
  X(PKCS7_set_content, kOsslAny, kOsslMax)                        \
  X(PKCS7_dup, kOsslAny, kOsslMax)                                \
  X(i2d_PKCS7, kOsslAny, kOsslMax)                                \
  X(RAND_bytes, kOsslAny, kOsslMax)                               \
  X(RAND_pseudo_bytes, kOsslAny, kOsslMax)                        \
  X(RAND_status, kOsslAny, kOsslMax)                              \
  X(RAND_priv_bytes, kOssl111, kOsslMax)                          \
  X(RSA_new, kOsslAny, kOsslMax)                                  \
  X(RSA_free, kOsslAny, kOsslMax)                                 \
  X(RSA_size, kOsslAny, kOsslMax)                                 \
  X(RSA_check_key, kOsslAny, kOsslMax)                            \
  X(RSA_public_encrypt, kOsslAny, kOsslMax)                       \
  X(RSA_private_encrypt, kOsslAny, kOsslMax)                      \
  X(RSA_sign, kOsslAny, kOsslMax)                                 \
  X(RSA_verify, kOsslAny, kOsslMax)                               \
  X(RSA_flags, kOsslAny, kOsslMax)                                \
  X(RSA_blinding_off, kOsslAny, kOsslMax)                         \
  X(RSAPublicKey_dup, kOsslAny, kOsslMax)                         \
  X(RSA_print, kOsslAny, kOsslMax)                                \
  X(RSA_get0_key, kOssl110, kOsslMax)                             \
  X(RSA_set0_key, kOssl110, kOsslMax)                             \
  X(RSA_get0_factors, kOssl110, kOsslMax)                         \
  X(RSA_set0_factors, kOssl110, kOsslMax)                         \
  X(RSA_get0_crt_params, kOssl110, kOsslMax)                      \
  X(RSA_set0_crt_params, kOssl110, kOsslMax)                      \
  X(RSA_bits, kOssl110, kOsslMax)                                 \
  X(RSA_security_bits, kOssl110, kOsslMax)                        \
  X(RSA_get0_engine, kOssl110, kOsslMax)                          \
  X(RSA_get0_multi_prime_factors, kOssl111, kOsslMax)             \
  X(RSA_get0_multi_prime_crt_params, kOssl111, kOsslMax)          \
  X(RSA_set0_multi_prime_params, kOssl111, kOsslMax)              \
  X(RSA_get_multi_prime_extra_count, kOssl111, kOsslMax)          \
  X(RSA_get_version, kOssl111, kOsslMax)                          \
  X(RSA_generate_multi_prime_key, kOssl111, kOsslMax)             \
  X(i2d_RSAPrivateKey, kOsslAny, kOsslMax)                        \
  X(d2i_RSAPublicKey, kOsslAny, kOsslMax)                         \
  X(d2i_RSA_PUBKEY, kOsslAny, kOsslMax)                           \
  X(d2i_RSAPrivateKey_bio, kOsslAny, kOsslMax)                    \
  X(i2d_RSAPrivateKey_bio, kOsslAny, kOsslMax)                    \
  X(X509_set_version, kOsslAny, kOsslMax)                         \
  X(X509_set_issuer_name, kOsslAny, kOsslMax)                     \
  X(X509_set_subject_name, kOsslAny, kOsslMax)                    \
  X(X509_sign, kOsslAny, kOsslMax)                                \
  X(X509_time_adj_ex, kOsslAny, kOsslMax)                         \
  X(X509_cmp_time, kOsslAny, kOsslMax)                            \
  X(X509_issuer_name_cmp, kOsslAny, kOsslMax)                     \
  X(X509_issuer_name_hash, kOsslAny, kOsslMax)                    \
  X(X509_subject_name_hash, kOsslAny, kOsslMax)                   \
  X(X509_check_trust, kOsslAny, kOsslMax)                         \
  X(X509_check_ip, kOssl102, kOsslMax)                            \
  X(X509_add_ext, kOsslAny, kOsslMax)                             \
  X(X509_get_ext_by_NID, kOsslAny, kOsslMax)                      \
  X(X509_get_ext_d2i, kOsslAny, kOsslMax)                         \
  X(X509_get0_pubkey, kOssl110, kOsslMax)                         \
  X(X509_getm_notBefore, kOssl110, kOsslMax)                      \
  X(X509_getm_notAfter, kOssl110, kOsslMax)                       \
  X(X509_set1_notBefore, kOssl110, kOsslMax)                      \
  X(X509_set1_notAfter, kOssl110, kOsslMax)                       \
  X(X509_get0_signature, kOssl102, kOsslMax)                      \
  X(X509_set_ex_data, kOsslAny, kOsslMax)                         \
  X(X509_print_ex, kOsslAny, kOsslMax)                            \
  X(X509_verify_cert, kOsslAny, kOsslMax)                         \
  X(X509_NAME_free, kOsslAny, kOsslMax)                           \
  X(X509_NAME_cmp, kOsslAny, kOsslMax)                            \
  X(X509_NAME_print_ex, kOsslAny, kOsslMax)                       \
  X(X509_NAME_add_entry_by_txt, kOsslAny, kOsslMax)               \
  X(X509_NAME_get_text_by_NID, kOsslAny, kOsslMax)                \
  X(X509_NAME_ENTRY_get_object, kOsslAny, kOsslMax)               \
  X(X509_NAME_ENTRY_free, kOsslAny, kOsslMax)                     \
  X(X509_EXTENSION_free, kOsslAny, kOsslMax)                      \
  X(X509_EXTENSION_dup, kOsslAny, kOsslMax)                       \
  X(X509_EXTENSION_set_critical, kOsslAny, kOsslMax)              \
  X(X509_EXTENSION_set_object, kOsslAny, kOsslMax)                \
  X(X509V3_EXT_print, kOsslAny, kOsslMax)                         \
  X(X509V3_get_d2i, kOsslAny, kOsslMax)                           \
  X(X509_CRL_get0_lastUpdate, kOssl110, kOsslMax)                 \
  X(X509_CRL_get0_nextUpdate, kOssl110, kOsslMax)                 \
  X(X509_CRL_get_issuer, kOssl110, kOsslMax)                      \
  X(d2i_X509_CRL, kOsslAny, kOsslMax)                             \
  X(i2d_X509_CRL, kOsslAny, kOsslMax)                             \
  X(i2d_X509_CRL_bio, kOsslAny, kOsslMax)                         \
  X(X509_REQ_get_subject_name, kOssl110, kOsslMax)                \
  X(X509_LOOKUP_hash_dir, kOsslAny, kOsslMax)                     \
  X(X509_LOOKUP_ctrl, kOsslAny, kOsslMax)                         \
  X(X509_LOOKUP_by_subject, kOsslAny, kOsslMax)                   \
  X(X509_load_crl_file, kOsslAny, kOsslMax)                       \
  X(X509_load_cert_crl_file, kOsslAny, kOsslMax)                  \
  X(X509_STORE_new, kOsslAny, kOsslMax)                           \
  X(X509_STORE_free, kOsslAny, kOsslMax)                          \
  X(X509_STORE_set_flags, kOsslAny, kOsslMax)                     \
  X(X509_STORE_set_trust, kOsslAny, kOsslMax)                     \
  X(X509_STORE_set_depth, kOsslAny, kOsslMax)                     \
  X(X509_STORE_load_locations, kOsslAny, kOsslMax)                \
  X(X509_STORE_up_ref, kOssl110, kOsslMax)                        \
  X(X509_STORE_get0_param, kOssl110, kOsslMax)                    \
  X(X509_STORE_set_verify_cb, kOsslAny, kOsslMax)                 \
  X(X509_STORE_lock, kOssl110, kOsslMax)                          \
  X(X509_STORE_unlock, kOssl110, kOsslMax)                        \
  X(X509_STORE_CTX_new, kOsslAny, kOsslMax)                       \
  X(X509_STORE_CTX_free, kOsslAny, kOsslMax)                      \
  X(X509_STORE_CTX_init, kOsslAny, kOsslMax)                      \
  X(X509_STORE_CTX_cleanup, kOsslAny, kOsslMax)                   \
  X(X509_STORE_CTX_set_cert, kOsslAny, kOsslMax)                  \
  X(X509_STORE_CTX_set_flags, kOsslAny, kOsslMax)                 \
  X(X509_STORE_CTX_set_trust, kOsslAny, kOsslMax)                 \
  X(X509_STORE_CTX_set_depth, kOsslAny, kOsslMax)                 \
  X(X509_STORE_CTX_get1_chain, kOsslAny, kOsslMax)                \
  X(X509_STORE_CTX_get0_param, kOsslAny, kOsslMax)                \
  X(X509_STORE_CTX_set0_param, kOsslAny, kOsslMax)                \
  X(X509_STORE_CTX_get0_current_issuer, kOsslAny, kOsslMax)       \
  X(X509_STORE_CTX_set_verify_cb, kOsslAny, kOsslMax)             \
  X(X509_STORE_CTX_get0_chain, kOssl110, kOsslMax)                \
  X(X509_STORE_CTX_get0_cert, kOssl110, kOsslMax)                 \
  X(X509_STORE_CTX_set0_trusted_stack, kOssl110, kOsslMax)        \
  X(X509_STORE_CTX_get0_untrusted, kOssl110, kOsslMax)            \
  X(X509_VERIFY_PARAM_new, kOsslAny, kOsslMax)                    \
  X(X509_VERIFY_PARAM_inherit, kOsslAny, kOsslMax)                \
  X(X509_VERIFY_PARAM_set1_name, kOsslAny, kOsslMax)              \
  X(X509_VERIFY_PARAM_clear_flags, kOsslAny, kOsslMax)            \
  X(X509_VERIFY_PARAM_set_purpose, kOsslAny, kOsslMax)            \
  X(X509_VERIFY_PARAM_set_time, kOsslAny, kOsslMax)               \
  X(X509_VERIFY_PARAM_add0_policy, kOsslAny, kOsslMax)            \
  X(X509_VERIFY_PARAM_get0_name, kOsslAny, kOsslMax)              \
  X(X509_VERIFY_PARAM_add1_host, kOssl102, kOsslMax)              \
  X(X509_VERIFY_PARAM_set1_email, kOssl102, kOsslMax)             \
  X(X509_VERIFY_PARAM_set1_ip, kOssl102, kOsslMax)                \
  X(X509_VERIFY_PARAM_set1_ip_asc, kOssl102, kOsslMax)            \
  X(X509_VERIFY_PARAM_set_auth_level, kOssl110, kOsslMax)         \
  X(X509_VERIFY_PARAM_get_auth_level, kOssl110, kOsslMax)         \
  X(X509_OBJECT_new, kOssl110, kOsslMax)                          \
  X(X509_OBJECT_free, kOssl110, kOsslMax)                         \
  X(X509_OBJECT_get_type, kOssl110, kOsslMax)                     \
  X(X509_OBJECT_get0_X509_CRL, kOssl110, kOsslMax)                \
  X(X509_OBJECT_up_ref_count, kOssl110, kOsslMax)                 \
  X(X509_OBJECT_retrieve_by_subject, kOsslAny, kOsslMax)          \
  X(X509_OBJECT_idx_by_subject, kOsslAny, kOsslMax)               \
  X(d2i_X509, kOsslAny, kOsslMax)                                 \
  X(i2d_X509, kOsslAny, kOsslMax)                                 \
  X(i2d_X509_NAME, kOsslAny, kOsslMax)                            \
  X(i2d_X509_AUX, kOsslAny, kOsslMax)                             \
  X(d2i_PrivateKey, kOsslAny, kOsslMax)                           \
  X(i2d_PrivateKey, kOsslAny, kOsslMax)                           \
  X(d2i_PUBKEY, kOsslAny, kOsslMax)                               \
  X(i2d_PUBKEY, kOsslAny, kOsslMax)                               \
  X(i2d_PUBKEY_bio, kOsslAny, kOsslMax)                           \
  X(d2i_PrivateKey_bio, kOsslAny, kOsslMax)                       \
  X(d2i_AutoPrivateKey, kOsslAny, kOsslMax)                       \
  X(d2i_PKCS8_PRIV_KEY_INFO, kOsslAny, kOsslMax)                  \
  X(d2i_PKCS8_PRIV_KEY_INFO_bio, kOsslAny, kOsslMax)              \
  X(d2i_PKCS8PrivateKey_bio, kOsslAny, kOsslMax)                  \
  X(i2d_PKCS8PrivateKey_bio, kOsslAny, kOsslMax)                  \
  X(i2d_X509_EXTENSION, kOsslAny, kOsslMax)                       \
  X(i2d_ASN1_OBJECT, kOsslAny, kOsslMax)                          \
  X(d2i_ASN1_INTEGER, kOsslAny, kOsslMax)                         \
  X(d2i_GENERAL_NAMES, kOsslAny, kOsslMax)                        \
  X(i2d_GENERAL_NAMES, kOsslAny, kOsslMax)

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
  X(UI_set_result, kOsslAny, kOsslMax)                \
  X(ENGINE_load_public_key, kOsslAny, kOsslMax)       \
  X(ENGINE_load_ssl_client_cert, kOsslAny, kOsslMax)  \
  X(UI_OpenSSL, kOsslAny, kOsslMax)                   \
  X(UI_free, kOsslAny, kOsslMax)                      \
  X(UI_new, kOsslAny, kOsslMax)                       \
  X(UI_new_method, kOsslAny, kOsslMax)                \
  X(UI_set_ex_data, kOsslAny, kOsslMax)

// Functions the 1.1.0 generation renamed: R(variable of the new name, name up to 1.0.2).
#define TMX_CRYPTO_102_NAMES(R)           \
  R(OpenSSL_version, SSLeay_version)      \
  R(OPENSSL_sk_num, sk_num)               \
  R(OPENSSL_sk_value, sk_value)           \
  R(OPENSSL_sk_new_null, sk_new_null)     \
  R(OPENSSL_sk_push, sk_push)             \
  R(OPENSSL_sk_shift, sk_shift)           \
  R(OPENSSL_sk_free, sk_free)             \
  R(OPENSSL_sk_pop_free, sk_pop_free)     \
  R(OPENSSL_sk_dup, sk_dup)               \
  R(EVP_MD_CTX_new, EVP_MD_CTX_create)    \
  R(EVP_MD_CTX_free, EVP_MD_CTX_destroy)  \
  R(OPENSSL_sk_new, sk_new)               \
  R(OPENSSL_sk_insert, sk_insert)         \
  R(OPENSSL_sk_delete, sk_delete)         \
  R(OPENSSL_sk_delete_ptr, sk_delete_ptr) \
  R(OPENSSL_sk_find, sk_find)             \
  R(OPENSSL_sk_set, sk_set)               \
  R(OPENSSL_sk_pop, sk_pop)               \
  R(OPENSSL_sk_unshift, sk_unshift)       \
  R(OPENSSL_sk_zero, sk_zero)             \
  R(OPENSSL_sk_sort, sk_sort)             \
  R(OPENSSL_sk_is_sorted, sk_is_sorted)   \
  R(OPENSSL_sk_set_cmp_func, sk_set_cmp_func)

// The 1.0.2 generation's thread identity callback; its CRYPTO_THREADID record is opaque here.
using TSslThreadIdCallback = void (*)(void* id);

// Functions of the 1.0.2 generation only, with their prototypes there (the later headers no longer declare
// them): P(name, result, parameters). From 1.1.0 they are stubbed or aliased after binding.
// Deliberate: ERR_remove_thread_state is one of them although later files still export it: from 1.1.0 the library frees
// each thread's error state by itself and the function does nothing, so only the 1.0.2 generation's unload calls it,
// and a later file built without its deprecated functions lacks it; bound there, it would refuse that file.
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
  P(X509_STORE_CTX_get_chain, OPENSSL_STACK*, (X509_STORE_CTX * ctx))                       \
  P(X509_STORE_CTX_trusted_stack, void, (X509_STORE_CTX * ctx, OPENSSL_STACK * chain))

// The engine table's function of the 1.0.2 generation only.
#define TMX_CRYPTO_ENGINE_102_ONLY(P) P(ENGINE_cleanup, void, ())

// Functions of the 1.x generations that 3.0 removed, with their prototypes there.
#define TMX_CRYPTO_1X_ONLY(P) \
  P(FIPS_mode, int, ())       \
  P(FIPS_mode_set, int, (int onoff))

#define TMX_DECLARE_ENTRY(name, lo, hi) inline decltype(&::name) f_##name = nullptr;
#define TMX_DECLARE_ALIAS(oldName, newName, lo) inline decltype(&::newName) f_##oldName = nullptr;
// Table records: a renamed function is looked up by its old name up to the 1.x generation, by the new one after.
#define TMX_ENTRY_RECORD(name, lo, hi) {reinterpret_cast<void**>(&f_##name), #name, lo, hi},
#define TMX_ALIAS_RECORDS(oldName, newName, lo)                        \
  {reinterpret_cast<void**>(&f_##oldName), #oldName, lo, kOssl1xLast}, \
      {reinterpret_cast<void**>(&f_##oldName), #newName, kOssl300, kOsslMax},
#define TMX_DECLARE_102_ONLY(name, result, params) inline result(*f_##name) params = nullptr;
#define TMX_102_ONLY_RECORD(name, result, params) {reinterpret_cast<void**>(&f_##name), #name, kOsslAny, kOssl102Last},
#define TMX_1X_ONLY_RECORD(name, result, params) {reinterpret_cast<void**>(&f_##name), #name, kOsslAny, kOssl1xLast},
#define TMX_102_NAME_RECORD(variable, oldName) \
  {reinterpret_cast<void**>(&f_##variable), #oldName, kOsslAny, kOssl102Last},
// Older interfaces the library marks as deprecated are bound on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TMX_CRYPTO_ENTRIES(TMX_DECLARE_ENTRY, TMX_DECLARE_ALIAS)
TMX_CRYPTO_ENGINE_ENTRIES(TMX_DECLARE_ENTRY)
TMX_CRYPTO_102_ONLY(TMX_DECLARE_102_ONLY)
TMX_CRYPTO_ENGINE_102_ONLY(TMX_DECLARE_102_ONLY)
TMX_CRYPTO_1X_ONLY(TMX_DECLARE_102_ONLY)
#pragma GCC diagnostic pop

extern std::vector<TSslEntryPoint> LibCryptoEntryPoints;
extern std::vector<TSslEntryPoint> LibCryptoEngineEntryPoints;

// ---- library files and settings ---------------------------------------------------------------------------------
// The crypto library files of the newer generations, tried in this order; then the older generation's file.
// The TLS library loaded with it is its pair (see SslPairedLibraryName).
// Deliberate: the files go by the platform's shared-object names, not by the other platform's library names,
// and a list of newer names is tried where one newer name would find no file of the generation installed.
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
