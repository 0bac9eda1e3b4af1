#pragma once

#include <chrono>

// A socket listening on 127.0.0.1, at a port the system chose. The kernel
// accepts connections into its backlog, so a client is connected and then
// hears nothing unless the test answers: a server that never says a word.
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 8);  // a failure is a std::runtime_error
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return listener_; }
  int port() const { return port_; }
  // Whether a client connected within `limit`; it is kept connected.
  bool accepted(std::chrono::milliseconds limit);

 private:
  int listener_ = -1, client_ = -1, port_ = 0;
};
