#pragma once
// Run-time binding of the TLS library, the process-wide load and unload of both library files with their use
// count, and the name tables of protocol versions, alerts and handshake messages.
#include <openssl/ssl.h>

#include "tls/TamrelixLIBEAY.h"

namespace tmx {

#define TMX_SSL_ENTRIES(X, A)                                      \
  X(BIO_f_ssl, kOsslAny, kOsslMax)                                 \
  X(TLS_method, kOssl110, kOsslMax)                                \
  X(TLS_client_method, kOssl110, kOsslMax)                         \
  X(TLS_server_method, kOssl110, kOsslMax)                         \
  X(SSL_CTX_new, kOsslAny, kOsslMax)                               \
  X(SSL_CTX_free, kOsslAny, kOsslMax)                              \
  X(SSL_CTX_ctrl, kOsslAny, kOsslMax)                              \
  X(SSL_CTX_callback_ctrl, kOsslAny, kOsslMax)                     \
  X(SSL_CTX_get_options, kOssl110, kOsslMax)                       \
  X(SSL_CTX_set_options, kOssl110, kOsslMax)                       \
  X(SSL_CTX_clear_options, kOssl110, kOsslMax)                     \
  X(SSL_CTX_set_security_level, kOssl110, kOsslMax)                \
  X(SSL_CTX_get_security_level, kOssl110, kOsslMax)                \
  X(SSL_CTX_set_cipher_list, kOsslAny, kOsslMax)                   \
  X(SSL_CTX_set_verify, kOsslAny, kOsslMax)                        \
  X(SSL_CTX_set_verify_depth, kOsslAny, kOsslMax)                  \
  X(SSL_CTX_get_verify_mode, kOsslAny, kOsslMax)                   \
  X(SSL_CTX_load_verify_locations, kOsslAny, kOsslMax)             \
  X(SSL_CTX_set_default_verify_paths, kOsslAny, kOsslMax)          \
  X(SSL_CTX_use_certificate, kOsslAny, kOsslMax)                   \
  X(SSL_CTX_use_certificate_chain_file, kOsslAny, kOsslMax)        \
  X(SSL_CTX_use_PrivateKey, kOsslAny, kOsslMax)                    \
  X(SSL_CTX_use_PrivateKey_file, kOsslAny, kOsslMax)               \
  X(SSL_CTX_check_private_key, kOsslAny, kOsslMax)                 \
  X(SSL_CTX_get0_certificate, kOssl102, kOsslMax)                  \
  X(SSL_CTX_get0_privatekey, kOssl102, kOsslMax)                   \
  X(SSL_CTX_get_cert_store, kOsslAny, kOsslMax)                    \
  X(SSL_CTX_set_session_id_context, kOsslAny, kOsslMax)            \
  X(SSL_CTX_set_timeout, kOsslAny, kOsslMax)                       \
  X(SSL_CTX_set_ex_data, kOsslAny, kOsslMax)                       \
  X(SSL_CTX_get_ex_data, kOsslAny, kOsslMax)                       \
  X(SSL_CTX_sess_set_new_cb, kOsslAny, kOsslMax)                   \
  X(SSL_CTX_sess_set_get_cb, kOsslAny, kOsslMax)                   \
  X(SSL_CTX_sess_set_remove_cb, kOsslAny, kOsslMax)                \
  X(SSL_CTX_set_default_passwd_cb, kOsslAny, kOsslMax)             \
  X(SSL_CTX_set_default_passwd_cb_userdata, kOsslAny, kOsslMax)    \
  X(SSL_CTX_add_client_CA, kOsslAny, kOsslMax)                     \
  X(SSL_CTX_set_client_CA_list, kOsslAny, kOsslMax)                \
  X(SSL_CTX_set_client_cert_cb, kOsslAny, kOsslMax)                \
  X(SSL_CTX_get_client_cert_cb, kOsslAny, kOsslMax)                \
  X(SSL_CTX_set_alpn_protos, kOssl102, kOsslMax)                   \
  X(SSL_CTX_set_alpn_select_cb, kOssl102, kOsslMax)                \
  X(SSL_load_client_CA_file, kOsslAny, kOsslMax)                   \
  X(SSL_new, kOsslAny, kOsslMax)                                   \
  X(SSL_free, kOsslAny, kOsslMax)                                  \
  X(SSL_get_cipher_list, kOsslAny, kOsslMax)                       \
  X(SSL_set_ex_data, kOsslAny, kOsslMax)                           \
  X(SSL_get_ex_data, kOsslAny, kOsslMax)                           \
  X(SSL_get_ex_data_X509_STORE_CTX_idx, kOsslAny, kOsslMax)        \
  X(SSL_set_session, kOsslAny, kOsslMax)                           \
  X(SSL_get_session, kOsslAny, kOsslMax)                           \
  X(SSL_get1_session, kOsslAny, kOsslMax)                          \
  X(SSL_SESSION_free, kOsslAny, kOsslMax)                          \
  X(SSL_SESSION_get_id, kOsslAny, kOsslMax)                        \
  X(SSL_ctrl, kOsslAny, kOsslMax)                                  \
  X(SSL_callback_ctrl, kOsslAny, kOsslMax)                         \
  X(SSL_get0_param, kOssl102, kOsslMax)                            \
  X(SSL_set_connect_state, kOsslAny, kOsslMax)                     \
  X(SSL_set_accept_state, kOsslAny, kOsslMax)                      \
  X(SSL_set_session_id_context, kOsslAny, kOsslMax)                \
  X(SSL_set_bio, kOsslAny, kOsslMax)                               \
  X(SSL_set_info_callback, kOsslAny, kOsslMax)                     \
  X(SSL_set_msg_callback, kOsslAny, kOsslMax)                      \
  X(SSL_state_string_long, kOsslAny, kOsslMax)                     \
  X(SSL_alert_type_string_long, kOsslAny, kOsslMax)                \
  X(SSL_alert_desc_string_long, kOsslAny, kOsslMax)                \
  X(SSL_get_error, kOsslAny, kOsslMax)                             \
  X(SSL_get_options, kOssl110, kOsslMax)                           \
  X(SSL_set_options, kOssl110, kOsslMax)                           \
  X(SSL_clear_options, kOssl110, kOsslMax)                         \
  X(SSL_get_verify_result, kOsslAny, kOsslMax)                     \
  X(SSL_get_version, kOsslAny, kOsslMax)                           \
  X(SSL_version, kOsslAny, kOsslMax)                               \
  X(SSL_get_current_cipher, kOsslAny, kOsslMax)                    \
  X(SSL_CIPHER_get_name, kOsslAny, kOsslMax)                       \
  X(SSL_CIPHER_get_bits, kOsslAny, kOsslMax)                       \
  X(SSL_CIPHER_description, kOsslAny, kOsslMax)                    \
  A(SSL_get_peer_certificate, SSL_get1_peer_certificate, kOsslAny) \
  X(SSL_get_SSL_CTX, kOsslAny, kOsslMax)                           \
  X(SSL_set_SSL_CTX, kOsslAny, kOsslMax)                           \
  X(SSL_get_servername, kOsslAny, kOsslMax)                        \
  X(SSL_renegotiate, kOsslAny, kOsslMax)                           \
  X(SSL_renegotiate_pending, kOsslAny, kOsslMax)                   \
  X(SSL_session_reused, kOssl110, kOsslMax)                        \
  X(SSL_get_ciphers, kOsslAny, kOsslMax)                           \
  X(SSL_get_client_ciphers, kOssl110, kOsslMax)                    \
  X(SSL_get1_supported_ciphers, kOssl110, kOsslMax)                \
  X(SSL_get0_alpn_selected, kOssl102, kOsslMax)                    \
  X(SSL_set_shutdown, kOsslAny, kOsslMax)                          \
  X(SSL_get_shutdown, kOsslAny, kOsslMax)                          \
  X(SSL_shutdown, kOsslAny, kOsslMax)                              \
  X(SSL_get_state, kOssl110, kOsslMax)                             \
  X(BIO_new_ssl, kOsslAny, kOsslMax)                               \
  X(BIO_new_ssl_connect, kOsslAny, kOsslMax)                       \
  X(BIO_new_buffer_ssl_connect, kOsslAny, kOsslMax)                \
  X(BIO_ssl_copy_session_id, kOsslAny, kOsslMax)                   \
  X(BIO_ssl_shutdown, kOsslAny, kOsslMax)                          \
  X(d2i_SSL_SESSION, kOsslAny, kOsslMax)                           \
  X(i2d_SSL_SESSION, kOsslAny, kOsslMax)                           \
  X(SSL_CTX_get0_param, kOssl102, kOsslMax)                        \
  X(SSL_CTX_set1_param, kOssl102, kOsslMax)                        \
  X(SSL_select_next_proto, kOssl102, kOsslMax)                     \
  X(SSL_set1_param, kOssl102, kOsslMax)                            \
  X(SSL_set_alpn_protos, kOssl102, kOsslMax)                       \
  X(SSL_CTX_set_security_callback, kOssl110, kOsslMax)             \
  X(SSL_CTX_get0_security_ex_data, kOssl110, kOsslMax)             \
  X(SSL_CTX_set0_security_ex_data, kOssl110, kOsslMax)             \
  X(SSL_get_security_level, kOssl110, kOsslMax)                    \
  X(SSL_set_security_level, kOssl110, kOsslMax)                    \
  X(SSL_set_security_callback, kOssl110, kOsslMax)                 \
  X(SSL_get0_security_ex_data, kOssl110, kOsslMax)                 \
  X(SSL_set0_security_ex_data, kOssl110, kOsslMax)                 \
  X(SSL_CIPHER_get_version, kOsslAny, kOsslMax)                    \
  X(SSL_CIPHER_get_id, kOsslAny, kOsslMax)                         \
  X(SSL_CTX_get_client_CA_list, kOsslAny, kOsslMax)                \
  X(SSL_CTX_get_timeout, kOsslAny, kOsslMax)                       \
  X(SSL_CTX_get_verify_depth, kOsslAny, kOsslMax)                  \
  X(SSL_CTX_get_verify_callback, kOsslAny, kOsslMax)               \
  X(SSL_CTX_set_cert_store, kOsslAny, kOsslMax)                    \
  X(SSL_CTX_set_info_callback, kOsslAny, kOsslMax)                 \
  X(SSL_CTX_set_msg_callback, kOsslAny, kOsslMax)                  \
  X(SSL_CTX_set_quiet_shutdown, kOsslAny, kOsslMax)                \
  X(SSL_CTX_use_certificate_file, kOsslAny, kOsslMax)              \
  X(SSL_CTX_use_certificate_ASN1, kOsslAny, kOsslMax)              \
  X(SSL_CTX_add_session, kOsslAny, kOsslMax)                       \
  X(SSL_CTX_remove_session, kOsslAny, kOsslMax)                    \
  X(SSL_CTX_flush_sessions, kOsslAny, kOsslMax)                    \
  X(SSL_CTX_set_cert_verify_callback, kOsslAny, kOsslMax)          \
  X(SSL_CTX_set_trust, kOsslAny, kOsslMax)                         \
  X(SSL_CTX_set_purpose, kOsslAny, kOsslMax)                       \
  X(SSL_SESSION_get_time, kOsslAny, kOsslMax)                      \
  X(SSL_SESSION_set_time, kOsslAny, kOsslMax)                      \
  X(SSL_SESSION_get_timeout, kOsslAny, kOsslMax)                   \
  X(SSL_SESSION_set_timeout, kOsslAny, kOsslMax)                   \
  X(SSL_SESSION_print, kOsslAny, kOsslMax)                         \
  X(SSL_SESSION_set1_id_context, kOsslAny, kOsslMax)               \
  X(SSL_get_peer_cert_chain, kOsslAny, kOsslMax)                   \
  X(SSL_get_certificate, kOsslAny, kOsslMax)                       \
  X(SSL_get_privatekey, kOsslAny, kOsslMax)                        \
  X(SSL_pending, kOsslAny, kOsslMax)                               \
  X(SSL_read, kOsslAny, kOsslMax)                                  \
  X(SSL_write, kOsslAny, kOsslMax)                                 \
  X(SSL_peek, kOsslAny, kOsslMax)                                  \
  X(SSL_do_handshake, kOsslAny, kOsslMax)                          \
  X(SSL_connect, kOsslAny, kOsslMax)                               \
  X(SSL_accept, kOsslAny, kOsslMax)                                \
  X(SSL_clear, kOsslAny, kOsslMax)                                 \
  X(SSL_get_verify_mode, kOsslAny, kOsslMax)

// The TLS library's engine entry point (a table of its own, as the library may be built without engines).
#define TMX_SSL_ENGINE_ENTRIES(X) X(SSL_CTX_set_client_cert_engine, kOsslAny, kOsslMax)

// Functions of the TLS library's 1.0.2 generation only (see TMX_CRYPTO_102_ONLY): its initialisation, its
// handshake state and the fifteen fixed-version methods. From 1.1.0 they are stubbed or aliased after binding.
#define TMX_SSL_102_ONLY(P)                       \
  P(SSL_library_init, int, ())                    \
  P(SSL_load_error_strings, void, ())             \
  P(SSL_state, int, (const SSL* ssl))             \
  P(SSLv3_method, const SSL_METHOD*, ())          \
  P(SSLv3_client_method, const SSL_METHOD*, ())   \
  P(SSLv3_server_method, const SSL_METHOD*, ())   \
  P(SSLv23_method, const SSL_METHOD*, ())         \
  P(SSLv23_client_method, const SSL_METHOD*, ())  \
  P(SSLv23_server_method, const SSL_METHOD*, ())  \
  P(TLSv1_method, const SSL_METHOD*, ())          \
  P(TLSv1_client_method, const SSL_METHOD*, ())   \
  P(TLSv1_server_method, const SSL_METHOD*, ())   \
  P(TLSv1_1_method, const SSL_METHOD*, ())        \
  P(TLSv1_1_client_method, const SSL_METHOD*, ()) \
  P(TLSv1_1_server_method, const SSL_METHOD*, ()) \
  P(TLSv1_2_method, const SSL_METHOD*, ())        \
  P(TLSv1_2_client_method, const SSL_METHOD*, ()) \
  P(TLSv1_2_server_method, const SSL_METHOD*, ())

TMX_SSL_ENTRIES(TMX_DECLARE_ENTRY, TMX_DECLARE_ALIAS)
TMX_SSL_102_ONLY(TMX_DECLARE_102_ONLY)
TMX_SSL_ENGINE_ENTRIES(TMX_DECLARE_ENTRY)

extern std::vector<TSslEntryPoint> LibSslEntryPoints;
extern std::vector<TSslEntryPoint> LibSslEngineEntryPoints;

extern String GSSLEAY_DLL_FileName, GSSLEAY_DLL_FileVersion, GSSLEAY_DLL_FileDescription;
extern win::HMODULE GSSLEAY_DLL_Handle;
extern int SslLoadCount;

bool LoadLibSsl();
// Loads and initialises both library files on first use; every call adds one user. Raises on failure.
void LoadSslLibraries();
// One user less; the last one frees both files.
void UnloadSslLibraries();

long SslCtxSetMode(SSL_CTX* Ctx, long Mode);
long SslCtxSetEcdhAuto(SSL_CTX* Ctx, bool OnOff);

// The session's option word: SSL_get_options from 1.1.0; the 1.0.2 generation has it only through its control.
std::uint64_t SslGetOptions(const SSL* Ssl);
// Moves a session to another library context (a server choosing one by the host name asked for): the old
// context's options come off the session, the new one's go on. Below 1.1.0 through the option controls.
void SslMoveToContext(SSL* Ssl, SSL_CTX* Ctx);
// The library's report of a resumed session (1 when resumed): SSL_session_reused from 1.1.0, the control below.
int SslSessionReusedReport(SSL* Ssl);

enum class TSslHandshakeState : int { TLS_ST_Before = 0, TLS_ST_OK = 1, InProgress = 3 };
// The library's handshake state; on the 1.0.2 generation its state bits mapped onto the values above (any
// handshake under way gives InProgress). 1 = the handshake is complete (TLS_ST_OK).
int SslGetHandshakeState(const SSL* Ssl);

struct TLitLookups {
  int Code;
  const char16_t* Text;
};
String LookupName(const TLitLookups* Table, int Count, int Code);
String SslVersionName(int Code);
String SslAlertName(int Code);
String SslHandshakeName(int Code);
// The name of a handshake state (SslGetHandshakeState); the number for one not known.
String SslHandshakeStateName(int State);

// Process-wide: when true every renegotiation below TLS 1.3 is refused.
extern bool DisallowTlsRenegotiation;

}  // namespace tmx
