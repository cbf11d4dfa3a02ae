#include "tests/support/machine/socket_caller.h"

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace testing_support {

SocketCaller::SocketCaller(int receiveBufferBytes) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    ADD_FAILURE() << "socket: " << strerror(errno);
    return;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool listening =
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  if (listening) {
    callerSide_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (callerSide_ >= 0 && receiveBufferBytes > 0) {
      setsockopt(callerSide_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes,
                 sizeof receiveBufferBytes);
    }
    if (callerSide_ >= 0 &&
        connect(callerSide_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      doorSide_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
  }
  close(listener);
  EXPECT_GE(doorSide_, 0) << "no loopback connection: " << strerror(errno);
}

SocketCaller::~SocketCaller() {
  CloseDoorSide();
  Close();
}

void SocketCaller::CloseDoorSide() {
  if (doorSide_ >= 0) close(doorSide_);
  doorSide_ = -1;
}

void SocketCaller::Close() {
  if (callerSide_ >= 0) close(callerSide_);
  callerSide_ = -1;
}

void SocketCaller::Write(std::string_view bytes) {
  const ssize_t n = send(callerSide_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  EXPECT_EQ(n, static_cast<ssize_t>(bytes.size())) << strerror(errno);
}

long SocketCaller::WriteWhatFits(std::string_view bytes) {
  const ssize_t n = send(callerSide_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<long>(n);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

Connection::Arrival SocketCaller::Receive(int timeoutMs) {
  if (callerSide_ < 0) return Arrival::kEnded;
  pollfd in{callerSide_, POLLIN, 0};
  if (poll(&in, 1, timeoutMs) <= 0) return Arrival::kNothing;
  char buffer[4096];
  const ssize_t n = recv(callerSide_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n > 0) {
    pending().append(buffer, static_cast<size_t>(n));
    return Arrival::kBytes;
  }
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) return Arrival::kEnded;
  return Arrival::kNothing;
}

}  // namespace testing_support
