#include "tests/sysop/bbs_door.h"

#include <errno.h>
#include <glob.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/machine/monotonic_clock.h"

namespace sysop_tests {
namespace {

using testing_support::NowMs;

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// libfaketime, preloaded into the wrapper and thereby into bulv, which the wrapper execs.
std::string FakeTimeLibrary() {
  glob_t found{};
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    path = found.gl_pathv[0];
  } else if (access("/usr/lib/faketime/libfaketime.so.1", R_OK) == 0) {
    path = "/usr/lib/faketime/libfaketime.so.1";
  }
  globfree(&found);
  return path;
}

}  // namespace

std::string ChainTxt(std::string_view alias, bool remote) {
  return Lines({"7", alias, "Alice Smith", "", "34", "F", "10485760000", "12/21/26", "80", "24",
                "50", "0", "0", "1", remote ? "1" : "0", "3540", "/sbbs/text/", "/sbbs/data/",
                "/sbbs/data/logs/20261222.log", "115200", "1", "Cedar Hollow BBS", "The Sysop",
                "0", "0", "0", "0", "0", "0", "8N1"});
}

std::string CallInfoBbs(std::string_view name, bool remote) {
  return Lines({name, "9", "Springfield, OR", "", "0", "NONE", "ANSI", "0", "0", "12/22/26",
                "60", "12:00", "", "", "", "", "", "", "", "0", "50", "12/22/26", "12/31/99",
                "60", "0", "0", "Y", remote ? "REMOTE" : "LOCAL", "", "", ""});
}

testing_support::ProcessSetup DoorThroughWrapper(const std::string& gameDirectory,
                                                 const std::string& switchText,
                                                 const std::string& drop) {
  const std::string fakeTime = FakeTimeLibrary();
  EXPECT_FALSE(fakeTime.empty()) << "libfaketime is not installed (Debian package faketime)";
  testing_support::ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {std::string(BULV_SOURCE_DIR) + "/scripts/bulv-door.sh", gameDirectory, switchText,
                drop};
  setup.workingDirectory = "/";
  setup.env = {"BULV=" + std::string(BULV_BINARY_DIR) + "/bulv",
               "LD_PRELOAD=" + fakeTime,
               "FAKETIME=@" + std::string(kFakeNow),
               "ASAN_OPTIONS=verify_asan_link_order=0",
               "LC_ALL=C",
               "TERM=ansi"};
  setup.unsetEnv = {"BULV_COM1", "BULV_COM2", "BULV_COM3", "BULV_COM4", "LANG", "LANGUAGE"};
  setup.captureStderr = true;
  return setup;
}

void MakeCooked(int fd) {
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  t.c_iflag |= ICRNL | IXON | BRKINT;
  t.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ECHOE | ECHOK | ICANON | ISIG | IEXTEN;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1c;
  t.c_cc[VSUSP] = 0x1a;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VSTART] = 0x11;
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// ---- SocketCaller ----

SocketCaller::SocketCaller() {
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

std::optional<std::string> SocketCaller::ReadUntil(std::string_view text, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    const size_t at = pending_.find(text);
    if (at != std::string::npos) {
      std::string upTo = pending_.substr(0, at + text.size());
      pending_.erase(0, at + text.size());
      return upTo;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0 || callerSide_ < 0) return std::nullopt;
    pollfd in{callerSide_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = recv(callerSide_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      pending_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return std::nullopt;  // the door closed the connection
    }
  }
}

}  // namespace sysop_tests
