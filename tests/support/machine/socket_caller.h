#pragma once
// The caller's end of a TCP connection on the loopback interface, read as a Connection; doorSide()
// is the other end, the socket a BBS accepts and hands down to the door it starts.

#include <string_view>

#include "tests/support/machine/connection.h"

namespace testing_support {

class SocketCaller final : public Connection {
 public:
  // Fails the test (and leaves doorSide() at -1) when no connection can be had. A receive buffer
  // size other than 0 is set on the caller's side before it connects: a caller who stops reading
  // then fills it soon.
  explicit SocketCaller(int receiveBufferBytes = 0);
  ~SocketCaller() override;
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  int doorSide() const { return doorSide_; }
  void CloseDoorSide();  // once the door has its copy: the BBS keeps none
  void Write(std::string_view bytes) override;
  // Sends what the connection takes now, without waiting: how many bytes went, 0 when it is full,
  // -1 once the door has closed it.
  long WriteWhatFits(std::string_view bytes);
  void Close();  // the caller hangs up

 private:
  Arrival Receive(int timeoutMs) override;  // kEnded once the door has closed the connection

  int callerSide_ = -1;
  int doorSide_ = -1;
};

}  // namespace testing_support
