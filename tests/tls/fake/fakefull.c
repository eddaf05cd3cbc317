/* A stand-in library file of a chosen generation that exports every name the loader binds (the rest are the
   generated empty stand-ins). The functions the tests watch record their calls in order. Built twice, as a
   crypto library file and as its paired TLS library file; each file keeps its own record. */
#include <stdio.h>
#include <string.h>

static unsigned long version = 0x1000207FUL;
static int init_result = 1;
static int handshake_state = 0;
static char calls[1024];
static int method_objects[6];

static void note(const char* text) {
  size_t used = strlen(calls), n = strlen(text);
  if (used + n + 2 > sizeof calls) return;
  memcpy(calls + used, text, n);
  calls[used + n] = ',';
  calls[used + n + 1] = 0;
}

static unsigned seed; /* the last seed given, when it was four bytes */
void RAND_seed(const void* buf, int num) {
  if (num == 4) memcpy(&seed, buf, 4);
}
unsigned full_seed(void) { return seed; }

void full_set_version(unsigned long v) { version = v; }
void full_set_init_result(int r) { init_result = r; }
void full_set_state(int s) { handshake_state = s; }
const char* full_calls(void) { return calls; }
void full_clear_calls(void) { calls[0] = 0; }

unsigned long OpenSSL_version_num(void) { return version; }
unsigned long SSLeay(void) { return version; }

int SSL_library_init(void) {
  note("SSL_library_init");
  return init_result;
}
void SSL_load_error_strings(void) { note("SSL_load_error_strings"); }
int SSL_state(const void* ssl) { return ssl ? handshake_state : -1; }
const void* SSLv23_method(void) { return &method_objects[0]; }
const void* SSLv23_client_method(void) { return &method_objects[1]; }
const void* SSLv23_server_method(void) { return &method_objects[2]; }
const void* TLS_method(void) { return &method_objects[3]; }
const void* TLS_client_method(void) { return &method_objects[4]; }
const void* TLS_server_method(void) { return &method_objects[5]; }

void CRYPTO_lock(int mode, int type, const char* file, int line) {
  char text[128];
  snprintf(text, sizeof text, "CRYPTO_lock(%d %d %s %d)", mode, type, file, line);
  note(text);
}
void ERR_remove_thread_state(const void* id) { note(id ? "ERR_remove_thread_state(id)" : "ERR_remove_thread_state"); }
void CONF_modules_unload(int all) { note(all == 1 ? "CONF_modules_unload(1)" : "CONF_modules_unload"); }
void ENGINE_cleanup(void) { note("ENGINE_cleanup"); }
void ERR_free_strings(void) { note("ERR_free_strings"); }
void EVP_cleanup(void) { note("EVP_cleanup"); }
void CRYPTO_cleanup_all_ex_data(void) { note("CRYPTO_cleanup_all_ex_data"); }

/* The 1.0.2 generation reads a session's options and its reuse through the library's control; a number and an
   object's number are read from the records the caller passes (a long, an int). */
static long ctrl_answers[128];
void full_set_ctrl(int cmd, long answer) {
  if (cmd >= 0 && cmd < 128) ctrl_answers[cmd] = answer;
}
long SSL_ctrl(void* ssl, int cmd, long larg, void* parg) {
  char text[64];
  snprintf(text, sizeof text, "SSL_ctrl(%d %ld)", cmd, larg);
  note(text);
  return cmd >= 0 && cmd < 128 ? ctrl_answers[cmd] : 0;
}
/* A session record of the tests holds its library context first; a context record is its option word. */
void* SSL_get_SSL_CTX(void* const* ssl) { return *ssl; }
void* SSL_set_SSL_CTX(void** ssl, void* ctx) {
  note("SSL_set_SSL_CTX");
  return *ssl = ctx;
}
long SSL_CTX_ctrl(long* ctx, int cmd, long larg, void* parg) {
  char text[64];
  snprintf(text, sizeof text, "SSL_CTX_ctrl(%d %ld)", cmd, larg);
  note(text);
  return cmd == 32 ? (*ctx |= larg) : 0;
}
long ASN1_INTEGER_get(const long* a) {
  note("ASN1_INTEGER_get");
  return a ? *a : 0;
}
void ERR_clear_error(void) { note("ERR_clear_error"); }
int OBJ_obj2nid(const int* o) {
  note("OBJ_obj2nid");
  return o ? *o : 0;
}

/* A key record of the tests: the generation's own first fields, then its size and its EC structure, which is
   the curve's number (and its own group). */
struct fake_key {
  int type, save_type, references, bits;
  int* ec;
};
int EVP_PKEY_base_id(const struct fake_key* k) { return k->type; }
int EVP_PKEY_bits(const struct fake_key* k) { return k->bits; }
int* EVP_PKEY_get1_EC_KEY(struct fake_key* k) {
  note("EVP_PKEY_get1_EC_KEY");
  return k->ec;
}
void EC_KEY_free(int* ec) { note("EC_KEY_free"); }
const int* EC_KEY_get0_group(const int* ec) { return ec; }
int EC_GROUP_get_curve_name(const int* group) { return *group; }
const char* OBJ_nid2ln(int nid) {
  static char name[32];
  snprintf(name, sizeof name, "curve %d", nid);
  return name;
}
