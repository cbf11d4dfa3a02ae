// Real endpoints behind the UART: a pseudo-terminal as a tty device, a socket as fd:N, the standard
// streams of a child, and the mapping of UART line settings to termios.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "pc/endpoints.h"
#include "pc/line_termios.h"
#include "pc/machine.h"
#include "pc/monotonic_clock.h"
#include "pc/uart.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/pty.h"

namespace {

using testing_support::Pty;

constexpr uint16_t kBase = 0x3F8;
constexpr uint16_t kLsr = kBase + 5;
constexpr uint16_t kMsr = kBase + 6;
constexpr uint16_t kMcr = kBase + 4;
constexpr int kTimeoutMs = 5000;

// A machine whose COM1 is the endpoint `name`, serviced on every call.
struct Endpoint {
  explicit Endpoint(std::string name, int64_t serviceIntervalUs = 0) {
    pc::MachineSetup setup;
    setup.console = &console;
    setup.serviceIntervalUs = serviceIntervalUs;
    setup.openLine = [name](int com) { return pc::OpenEndpoint(com, name); };
    machine = std::make_unique<pc::Machine>(setup);
  }

  // Sends every byte as the door does: wait for THRE, write THR. While THRE is clear, `whileFull`
  // runs (the test reads the far side). False when THRE never came back.
  bool Send(std::string_view bytes, const std::function<void()>& whileFull = {}) {
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    for (char c : bytes) {
      while (!(machine->PortIn(kLsr) & pc::kLsrTransmitEmpty)) {
        if (whileFull) whileFull();
        if (pc::MonotonicMs() > deadline) return false;
      }
      machine->PortOut(kBase, static_cast<uint8_t>(c));
    }
    return true;
  }

  // Takes `n` bytes from the receiver by polling LSR (no interrupts).
  std::string Receive(size_t n) {
    std::string got;
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    while (got.size() < n && pc::MonotonicMs() < deadline) {
      if (machine->PortIn(kLsr) & pc::kLsrDataReady)
        got.push_back(static_cast<char>(machine->PortIn(kBase)));
    }
    return got;
  }

  // Polls MSR until DCD is low; false on timeout.
  bool WaitForCarrierLoss() {
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    while (pc::MonotonicMs() < deadline) {
      if (!(machine->PortIn(kMsr) & pc::kMsrDcd)) return true;
    }
    return false;
  }

  pc::MemoryConsole console;
  std::unique_ptr<pc::Machine> machine;
};

const std::string kAwkwardBytes("a\nb\r\nc\r\x00\x03\x11\x13\x1a\x7f\xcd\xff", 16);

TEST(PtyEndpoint, BytesPassBothWaysUnchangedWithoutEcho) {
  Pty pty;
  Endpoint port(pty.slavePath());
  port.machine->PortOut(kMcr, 0x0B);
  EXPECT_EQ(port.machine->PortIn(kMsr) & (pc::kMsrDcd | pc::kMsrCts), pc::kMsrDcd | pc::kMsrCts);

  ASSERT_TRUE(port.Send(kAwkwardBytes));
  std::string arrived;
  const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
  while (arrived.size() < kAwkwardBytes.size() && pc::MonotonicMs() < deadline) {
    port.machine->PortIn(kLsr);  // lets the machine hand its queue on
    arrived += pty.ReadSome(10);
  }
  EXPECT_EQ(arrived, kAwkwardBytes) << "no LF to CR LF, nothing added or lost";

  pty.Write(kAwkwardBytes);
  EXPECT_EQ(port.Receive(kAwkwardBytes.size()), kAwkwardBytes) << "no CR to LF, no signal keys";
  EXPECT_EQ(pty.ReadFor(100), "") << "nothing echoed";
}

TEST(PtyEndpoint, HangUpOfTheFarSideDropsTheCarrier) {
  Pty pty;
  Endpoint port(pty.slavePath());
  EXPECT_NE(port.machine->PortIn(kMsr) & pc::kMsrDcd, 0);
  pty.Write("x");
  EXPECT_EQ(port.Receive(1), "x");
  pty.CloseMaster();
  EXPECT_TRUE(port.WaitForCarrierLoss());
  EXPECT_TRUE(port.Send("after")) << "sending to nobody neither blocks nor spins";
}

TEST(PtyEndpoint, NothingIsDroppedWhenEitherSideIsSlow) {
  Pty pty;
  Endpoint port(pty.slavePath(), /*serviceIntervalUs=*/-1);
  std::string big;
  for (int i = 0; i < 60000; ++i) big.push_back(static_cast<char>('A' + i % 26));
  std::string arrived;
  ASSERT_TRUE(port.Send(big, [&] { arrived += pty.ReadSome(0); }));
  const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
  while (arrived.size() < big.size() && pc::MonotonicMs() < deadline) {
    port.machine->PortIn(kLsr);
    arrived += pty.ReadSome(1);
  }
  EXPECT_EQ(arrived.size(), big.size());
  EXPECT_TRUE(arrived == big);

  // Far more than the endpoint's queue waits in the kernel until the program reads it.
  const std::string typed = big.substr(0, 3000);
  pty.Write(typed);
  EXPECT_TRUE(port.Receive(typed.size()) == typed);
}

TEST(PtyEndpoint, OpeningKeepsTheLineFormatAndClearsHupcl) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.master(), &before), 0);
  before.c_cflag |= HUPCL;
  cfsetospeed(&before, B4800);
  cfsetispeed(&before, B4800);
  ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &before), 0);
  Endpoint port(pty.slavePath());
  port.machine->PortIn(kMsr);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B4800);
  EXPECT_EQ(after.c_cflag & (CSIZE | CSTOPB | PARENB), before.c_cflag & (CSIZE | CSTOPB | PARENB));
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(after.c_oflag & OPOST, 0u);
}

// The baud-lock utility's register sequence for `divisor` and `lcr`.
void LockLine(pc::Machine& machine, uint16_t divisor, uint8_t lcr) {
  machine.DisableInterrupts();
  machine.PortIn(kLsr);
  machine.PortIn(kBase);
  machine.PortOut(kBase + 3, lcr);
  machine.PortOut(kBase + 3, machine.PortIn(kBase + 3) | 0x80);
  machine.PortOut(kBase, static_cast<uint8_t>(divisor & 0xFF));
  machine.PortOut(kBase + 1, static_cast<uint8_t>(divisor >> 8));
  machine.PortOut(kBase + 3, machine.PortIn(kBase + 3) & 0x7F);
  machine.PortOut(kMcr, 0x0B);
  machine.EnableInterrupts();
}

TEST(PtyEndpoint, LineSettingsReachTheDeviceAndOutliveTheProgram) {
  Pty pty;
  {
    Endpoint port(pty.slavePath());
    LockLine(*port.machine, 48, 0x1A | pc::kLcrTwoStopBits);  // 2400 E 7 2
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_NE(after.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);

  {
    Endpoint port(pty.slavePath());
    LockLine(*port.machine, 7, 0x03);  // 16457 bps: no B-constant
  }
  const int slave = pty.OpenSlave();
  ASSERT_GE(slave, 0);
  EXPECT_EQ(pc::ReadBitRate(slave), 16457u);
  close(slave);
}

TEST(LineTermios, SettingsMapToFlagsAndSpeed) {
  struct Case {
    pc::LineSettings settings;
    tcflag_t flags;
    uint32_t bitsPerSecond;
    speed_t speed;  // 0: termios2 with BOTHER
  };
  using pc::Parity;
  const Case cases[] = {
      {{384, 8, Parity::kNone, false}, CS8, 300, B300},
      {{12, 8, Parity::kNone, false}, CS8, 9600, B9600},
      {{1, 8, Parity::kNone, false}, CS8, 115200, B115200},
      {{2, 8, Parity::kNone, false}, CS8, 57600, B57600},
      {{1047, 8, Parity::kNone, false}, CS8, 110, B110},
      {{48, 7, Parity::kEven, false}, CS7 | PARENB, 2400, B2400},
      {{96, 7, Parity::kOdd, false}, CS7 | PARENB | PARODD, 1200, B1200},
      {{6, 8, Parity::kMark, false}, CS8 | PARENB | CMSPAR | PARODD, 19200, B19200},
      {{3, 8, Parity::kSpace, true}, CS8 | PARENB | CMSPAR | CSTOPB, 38400, B38400},
      {{2304, 5, Parity::kNone, true}, CS5 | CSTOPB, 50, B50},
      {{7, 6, Parity::kNone, false}, CS6, 16457, 0},
      {{5, 8, Parity::kNone, false}, CS8, 23040, 0},
  };
  for (const Case& c : cases) {
    const pc::TermiosLine line = pc::MapLineSettings(c.settings);
    EXPECT_EQ(line.cflagSet, c.flags) << c.settings.divisor;
    EXPECT_TRUE(line.setSpeed);
    EXPECT_EQ(line.bitsPerSecond, c.bitsPerSecond) << c.settings.divisor;
    EXPECT_EQ(line.standardSpeed, c.speed) << c.settings.divisor;
    EXPECT_EQ(line.cflagClear & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | HUPCL),
              CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | HUPCL);
  }
  EXPECT_FALSE(pc::MapLineSettings({0, 8, pc::Parity::kNone, false}).setSpeed)
      << "a divisor never written leaves the speed alone";
}

TEST(SocketEndpoint, FdLineCarriesBytesAndThePeersCloseDropsTheCarrier) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Endpoint port("fd:" + std::to_string(pair[0]));
  port.machine->PortOut(kMcr, 0x0B);
  ASSERT_TRUE(port.Send(kAwkwardBytes));
  port.machine->PortIn(kLsr);
  std::string arrived;
  char buffer[64];
  const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
  while (arrived.size() < kAwkwardBytes.size() && pc::MonotonicMs() < deadline) {
    port.machine->PortIn(kLsr);
    const ssize_t n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) arrived.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(arrived, kAwkwardBytes);
  ASSERT_EQ(send(pair[1], kAwkwardBytes.data(), kAwkwardBytes.size(), 0),
            static_cast<ssize_t>(kAwkwardBytes.size()));
  EXPECT_EQ(port.Receive(kAwkwardBytes.size()), kAwkwardBytes);
  close(pair[1]);
  EXPECT_TRUE(port.WaitForCarrierLoss());
  close(pair[0]);
}

// A program plugs the socket its BBS handed down into COM1 by the endpoint's name, where nothing
// answers as configured: the bytes go both ways as BULV_COM1 would have them.
TEST(SocketEndpoint, ASocketPluggedInByNameCarriesTheCaller) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  setup.serviceIntervalUs = 0;
  setup.openLine = [](int) -> std::unique_ptr<pc::Line> { return nullptr; };
  pc::Machine machine(setup);
  ASSERT_TRUE(machine.PlugIntoComPort(1, "fd:" + std::to_string(pair[0])));
  machine.PortOut(kMcr, 0x0B);
  EXPECT_NE(machine.PortIn(kMsr) & pc::kMsrDcd, 0);
  machine.PortOut(kBase, 'h');
  std::string arrived;
  char buffer[8];
  const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
  while (arrived.empty() && pc::MonotonicMs() < deadline) {
    machine.PortIn(kLsr);
    const ssize_t n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) arrived.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(arrived, "h");
  close(pair[1]);
  close(pair[0]);
}

TEST(SocketEndpoint, DroppingDtrClosesTheConnectionAfterTheLastBytes) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Endpoint port("fd:" + std::to_string(pair[0]));
  port.machine->PortOut(kMcr, 0x0B);
  ASSERT_TRUE(port.Send("bye"));
  port.machine->PortOut(kMcr, 0x0A);
  EXPECT_EQ(port.machine->PortIn(kMsr) & pc::kMsrDcd, 0);
  std::string arrived;
  char buffer[64];
  ssize_t n;
  while ((n = recv(pair[1], buffer, sizeof buffer, 0)) > 0)
    arrived.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(n, 0) << "the peer sees the end of the stream";
  EXPECT_EQ(arrived, "bye");
  close(pair[1]);
}

// Everything the peer of a socketpair can read within `ms`.
std::string ReceiveFor(int fd, int ms, pc::Machine& machine) {
  std::string got;
  char buffer[256];
  const int64_t deadline = pc::MonotonicMs() + ms;
  while (pc::MonotonicMs() < deadline) {
    machine.PortIn(kLsr);  // lets the machine hand its queue on
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(TelnetEndpoint, NegotiatesKeepsCommandsFromTheKeysAndDoublesZeroFF) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Endpoint port("telnet:" + std::to_string(pair[0]));
  port.machine->PortOut(kMcr, 0x0B);
  const std::string greeting =
      Bytes({255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0, 255, 253, 3});
  EXPECT_EQ(ReceiveFor(pair[1], 200, *port.machine), greeting) << "the door asks first";

  // The client's answers and requests, a window size report and keys between them.
  const std::string fromClient =
      Bytes({255, 253, 1,  255, 253, 3,   255, 251, 0,    255, 251, 31,  'a', 255, 250,  31,  0,
             80,  0,   87, 255, 240, 'b', 255, 255, '\r', 0,   255, 251, 24,  'c', '\r', '\n'});
  ASSERT_EQ(send(pair[1], fromClient.data(), fromClient.size(), 0),
            static_cast<ssize_t>(fromClient.size()));
  EXPECT_EQ(port.Receive(6), Bytes({'a', 'b', 255, '\r', 'c', '\r'}));
  EXPECT_EQ(ReceiveFor(pair[1], 200, *port.machine), Bytes({255, 254, 31, 255, 254, 24}))
      << "window size and terminal type refused, the answers to the door's requests unanswered";
  EXPECT_EQ(port.machine->PortIn(kLsr) & pc::kLsrDataReady, 0) << "no other byte reached the door";

  ASSERT_TRUE(port.Send(Bytes({'x', 255, 'y'})));
  EXPECT_EQ(ReceiveFor(pair[1], 200, *port.machine), Bytes({'x', 255, 255, 'y'}));

  close(pair[1]);
  EXPECT_TRUE(port.WaitForCarrierLoss()) << "a closed socket is a lost carrier";
  close(pair[0]);
}

// Captures what the code under test writes on standard error.
class StderrCapture {
 public:
  StderrCapture() {
    EXPECT_EQ(pipe(pipe_), 0);
    saved_ = dup(2);
    dup2(pipe_[1], 2);
  }
  std::string Take() {
    dup2(saved_, 2);
    close(pipe_[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(n));
    close(pipe_[0]);
    close(saved_);
    return text;
  }

 private:
  int pipe_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(EndpointErrors, UnopenableEndpointIsReportedOnceAndHasNoCarrier) {
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {"/nonexistent/ttyS9", "No such file or directory"},
      {"/dev/null", "Inappropriate ioctl for device"},
      {"fd:abc", "Bad file descriptor"},
      {"fd:987", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    StderrCapture capture;
    {
      Endpoint port(c.name);
      EXPECT_EQ(port.machine->PortIn(kMsr) & (pc::kMsrDcd | pc::kMsrCts), 0) << c.name;
      port.machine->PortIn(kMsr);
    }
    const std::string text = capture.Take();
    EXPECT_NE(text.find("COM1"), std::string::npos) << text;
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
}

TEST(EndpointNames, BulvComVariablesNameTheEndpoints) {
  unsetenv("BULV_COM2");
  EXPECT_EQ(pc::EndpointName(2), "/dev/ttyS1");
  setenv("BULV_COM2", "stdio", 1);
  EXPECT_EQ(pc::EndpointName(2), "stdio");
  setenv("BULV_COM2", "", 1);
  EXPECT_EQ(pc::EndpointName(2), "/dev/ttyS1");
  unsetenv("BULV_COM2");
  EXPECT_EQ(pc::EndpointName(4), "/dev/ttyS3");
}

// A child that talks to its caller on stdio: says '+' once its port is open, echoes each byte in
// upper case, writes to the local screen (which must stay silent), drops DTR on 'd' and ends with 3
// once the carrier is gone.
testing_support::ChildSetup StreamsOn(int fd) {
  testing_support::ChildSetup setup;
  setup.stdinFd = fd;
  setup.stdoutFd = fd;
  return setup;
}

// Reads from the socket until `n` bytes or its end; empty on a 5 s silence.
std::string ReceiveFrom(int fd, size_t n, ssize_t* last = nullptr) {
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string got;
  char buffer[64];
  ssize_t result = 0;
  while (got.size() < n && (result = recv(fd, buffer, sizeof buffer, 0)) > 0) {
    got.append(buffer, static_cast<size_t>(result));
  }
  if (last) *last = result;
  return got;
}

int StdioEchoChild() {
  setenv("BULV_COM1", "stdio", 1);
  pc::MachineSetup setup;
  setup.handleSignals = true;
  pc::Machine machine(setup);
  machine.PortOut(kMcr, 0x0B);
  for (const char c : std::string("LOCAL")) machine.ScreenWrite(static_cast<uint8_t>(c));
  machine.PortOut(kBase, '+');  // ready: the line is open (and raw)
  for (;;) {
    if (!(machine.PortIn(kMsr) & pc::kMsrDcd)) machine.Exit(3);
    if (!(machine.PortIn(kLsr) & pc::kLsrDataReady)) continue;
    const uint8_t byte = machine.PortIn(kBase);
    if (byte == 'd') {
      machine.PortOut(kMcr, 0x0A);
      continue;
    }
    while (!(machine.PortIn(kLsr) & pc::kLsrTransmitEmpty)) {
    }
    machine.PortOut(kBase, static_cast<uint8_t>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte));
  }
}

TEST(StdioEndpoint, ChildOnASocketpairEchoesAndEndsWhenThePeerCloses) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  testing_support::Child child(StreamsOn(pair[1]), StdioEchoChild);
  close(pair[1]);
  const std::string typed = "hello\r\n";
  ASSERT_EQ(send(pair[0], typed.data(), typed.size(), 0), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(ReceiveFrom(pair[0], typed.size() + 1), "+HELLO\r\n")
      << "bytes typed ahead wait for the port; the local screen's output goes nowhere near them";
  close(pair[0]);
  EXPECT_EQ(child.Wait(kTimeoutMs), 3);
}

TEST(StdioEndpoint, DroppingDtrClosesTheStandardStreams) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  testing_support::Child child(StreamsOn(pair[1]), StdioEchoChild);
  close(pair[1]);
  ASSERT_EQ(send(pair[0], "ad", 2, 0), 2);
  ssize_t last = 0;
  EXPECT_EQ(ReceiveFrom(pair[0], 100, &last), "+A");
  EXPECT_EQ(last, 0) << "end of stream, not a timeout";
  EXPECT_EQ(child.Wait(kTimeoutMs), 3);
  close(pair[0]);
}

TEST(StdioEndpoint, CookedTerminalIsRawWhileTheDoorRunsAndRestoredAfter) {
  Pty pty;
  const int slave = pty.OpenSlave();
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u) << "a fresh pseudo-terminal is cooked";
  testing_support::Child child(StreamsOn(slave), StdioEchoChild);
  close(slave);
  ASSERT_TRUE(pty.ReadUntil("+", kTimeoutMs));
  pty.Write("ab\x03\r");
  const auto echoed = pty.ReadUntil("\r", kTimeoutMs);
  ASSERT_TRUE(echoed);
  EXPECT_EQ(*echoed, "AB\x03\r") << "no local echo, Ctrl-C is a byte, CR stays CR";
  termios during{};
  ASSERT_EQ(tcgetattr(pty.master(), &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
  pty.Write("d");
  EXPECT_EQ(child.Wait(kTimeoutMs), 3);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace

namespace {

TEST(StdioEndpoint, HangupSignalIsALostCarrier) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  testing_support::Child child(StreamsOn(pair[1]), StdioEchoChild);
  close(pair[1]);
  EXPECT_EQ(ReceiveFrom(pair[0], 1), "+");
  kill(child.pid(), SIGHUP);
  EXPECT_EQ(child.Wait(kTimeoutMs), 3) << "the door ends as on a lost carrier, not by the signal";
  close(pair[0]);
}

}  // namespace
