/*
 * Opens a loopback TCP listener on a port the kernel picks and lets a test wait for a client to
 * connect. The accepted socket stays open until destruction, so the client stays connected.
 */
#include "support/LoopbackListener.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener(int backlog) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The zeroed address has port 0, so bind picks a free port. getsockname then overwrites
  // `address` with the bound port, which the constructor reads last.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, backlog) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::string why = std::strerror(errno);
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1: " + why);
  }
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (client_ >= 0) ::close(client_);
  ::close(listener_);
}

bool LoopbackListener::accepted(std::chrono::milliseconds limit) {
  pollfd ready{listener_, POLLIN, 0};
  // A timeout and a poll error both count as no client. Only one ready descriptor goes on to
  // accept.
  if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return false;
  client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  return client_ >= 0;
}
