#include "tests/tls/support/tlspeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>

#include "platform/rtl/clock.h"

TlsPeer::TlsPeer(X509* cert, EVP_PKEY* key, Script script) {
  // The library writes through plain write(2): a client that closed first must not stop the test program.
  ::signal(SIGPIPE, SIG_IGN);
  ctx_ = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx_, cert);
  SSL_CTX_use_PrivateKey(ctx_, key);
  SSL_CTX_set_options(ctx_, SSL_OP_ALLOW_CLIENT_RENEGOTIATION);  // servers refuse it by default
  listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listen_, 1);
  socklen_t len = sizeof a;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this, script] {
    rtl::clock::ThreadScope scope;
    int fd = ::accept(listen_, nullptr, nullptr);
    timeval tv{10, 0};  // a client that stops answering ends the peer instead of hanging the test
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1)
      script(ssl, *this);
    else
      acceptFailed = true;
    SSL_free(ssl);
    ::close(fd);
    done = true;
  });
}

TlsPeer::~TlsPeer() {
  thread_.join();
  ::close(listen_);
  SSL_CTX_free(ctx_);
}

std::string TlsPeer::ReadExactly(SSL* ssl, std::size_t n) {
  std::string got;
  char buf[8192];
  while (got.size() < n) {
    int r = SSL_read(ssl, buf, sizeof buf);
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

bool TlsPeer::ReadCloseNotify(SSL* ssl) {
  char c;
  int r = SSL_read(ssl, &c, 1);
  return r == 0 && SSL_get_error(ssl, r) == SSL_ERROR_ZERO_RETURN;
}

std::string TlsPeer::ReadRaw(int fd, std::size_t n) {
  std::string got;
  char buf[256];
  while (got.size() < n) {
    ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

void TlsPeer::SendRaw(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
