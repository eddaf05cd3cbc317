#pragma once
// A TLS server on its own thread, written directly against the library, for the socket tests. It blocks in plain
// socket calls, which the virtual clock counts as work, so time does not move while the peer is busy.
#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class TlsPeer {
 public:
  using Script = std::function<void(SSL*, TlsPeer&)>;
  // Listens on a free loopback port at once; the script runs on the first accepted connection after its
  // handshake succeeded.
  TlsPeer(X509* cert, EVP_PKEY* key, Script script);
  ~TlsPeer();
  std::string Port() const { return std::to_string(port_); }
  static std::string ReadExactly(SSL* ssl, std::size_t n);  // until n bytes arrived or the connection ends
  static bool ReadCloseNotify(SSL* ssl);                    // the next read finds the peer's close notification
  static std::string ReadRaw(int fd, std::size_t n);        // plain bytes from the socket itself
  static void SendRaw(int fd, const std::string& bytes);

  std::string received;
  bool closeNotifyReceived = false;
  bool acceptFailed = false;
  std::atomic<bool> done{false};

 private:
  SSL_CTX* ctx_;
  int listen_;
  int port_;
  std::thread thread_;
};
