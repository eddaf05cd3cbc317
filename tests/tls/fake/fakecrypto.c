/* A stand-in crypto library for the loader's tests: it reports a version the test chooses and exports only a
   few of the names the loader looks for. */
static unsigned long version = 0x1010117FUL;

void fake_set_version(unsigned long v) { version = v; }
unsigned long OpenSSL_version_num(void) { return version; }
unsigned long SSLeay(void) { return version; }
int ERR_get_error(void) { return 0; }
int sk_num(void) { return 1; }
int OPENSSL_sk_num(void) { return 2; }
