#pragma once
// A listening socket on 127.0.0.1 that never answers: the kernel completes the TCP handshake, nobody reads
// or writes. A client connecting to port() waits until its own timeout.

namespace harvelo::test {

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace harvelo::test
